// The bounds of what the "lottie" player hands to the animation library.
// The library builds every layer of every precomposition instance, and
// every copy of every repeater, before it draws, and walks precompositions
// by recursion on the calling thread: a few kilobytes of JSON can ask it
// for billions of objects or a nesting deeper than the thread's stack. The
// player measures each document first (lottie_measure) and refuses one
// past a bound (lottie_fits); a refused document is never parsed by the
// library and the animation shown stays. A page reads the bounds through
// the player's "limits" property.
//
// Measure: `depth` is the longest chain of precomposition layers (ty 0)
// through the assets they name (refId), the root's layers at depth 0; a
// reference back into its own chain (which the library skips) counts
// nothing. `objects` counts the layers the library builds with every
// precomposition expanded, each layer weighted by the copies its shapes
// make (a chain past the depth bound is counted down to the bound only):
// a shape list's weight is the sum of its items' (a group's the
// weight of its own list, any other shape 1) times the copies ("c", the
// largest value it takes) of each repeater in the list. JSON nesting
// deeper than lottie_max_json_depth is itself past the bounds. Text that
// is no JSON object measures as nothing and fits (the library refuses
// it).
//
// Costs: one pass over the text, memory in the layers and assets (not in
// the shapes' values); recursion at most lottie_max_json_depth deep. Any
// thread; no state.
#pragma once

#include <cstdint>
#include <string>

namespace html::behavior {

inline constexpr uint32_t lottie_max_depth = 64;
inline constexpr uint64_t lottie_max_objects = 100000;
inline constexpr uint32_t lottie_max_json_depth = 256;

struct lottie_measure {
  uint32_t depth = 0;
  uint64_t objects = 0;  // saturated at a little past lottie_max_objects
  bool json_too_deep = false;
};

lottie_measure lottie_measure_of(const std::string& json);
// Whether a document of the measure is within every bound.
bool lottie_fits(const lottie_measure& m);

}  // namespace html::behavior
