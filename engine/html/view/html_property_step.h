// One animated CSS property: its context (the from, current and to values
// and its timing) and the step that advances it to a point in time.
// Transitions and keyframe animations keep one context per property and
// step each at every tick.
//
// Progress: elapsed <= delay gives 0; elapsed >= delay + duration gives 1
// and marks the context done (elapsed is then held at delay + duration);
// in between p = (elapsed - delay) / duration, eased as ease(p, 0, 1, 1),
// or mirrored as 1 - f(1 - p) when the easing's kind byte is set.
//
// The current value, by the first rule that fits: done gives `to`; the
// image frame numbers move by trunc((to - from) * t); "visibility",
// "display" and "position" switch once t passes 0.5; transform lists move
// step by step; lengths of differing units meet in "ppx" (a "*" on one
// side makes the other 0 "*"), and units that cannot be blended ("ex",
// keywords, the box percentages) switch at t >= 0.99999; colours blend
// through the argb rule (premultiplied when the alphas differ);
// gradients and shadow chains move stop by stop and link by link; two
// images cross-fade through a morphing image; integers and enumerations
// take `to` from the first step (an undefined end gives the other);
// strings switch after t = 0; anything else blends as a float.
//
// Times are the view's 64-bit milliseconds, so nothing here wraps. Costs:
// one step is constant work for scalars, linear in the stops, links or
// transforms of lists; it allocates only when it converts units.
#pragma once

#include <cstdint>

#include "engine/gool/gool_types.h"
#include "engine/html/style/html_style_parts.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_value.h"

namespace html {

class element;
class gradient;
class shadow_def;
class style;
class transforms;
class view;

struct property_ctx {
  uint32_t property = 0;
  uint32_t duration = 0;  // milliseconds
  uint32_t delay = 0;     // milliseconds
  // What a reversed retarget replaced; undefined while nothing is saved.
  tool::int_v saved_duration, saved_delay;
  uint64_t elapsed = 0;  // milliseconds since the animator's start, as last stepped
  bool done = false;
  ease::ease_function easing;
  tool::value from, current, to;
  tool::handle<transforms> from_transforms, to_transforms, current_transforms;
};

// The eased progress of the context at `elapsed`; updates elapsed and done.
float property_progress(property_ctx& ctx, uint64_t elapsed);
// Advances the context to `elapsed`: progress, then the current value (and
// the current transforms).
void step_property(property_ctx& ctx, view* v, element* e, uint64_t elapsed);

// The colour between two style colours at t (currentcolor resolved for the
// element).
gool::color_v morph_color(view* v, element* e, const gool::color_v& from, const gool::color_v& to, double t);
// Moves every link of `current` between the matching links of `from` and
// `to`: its colour by morph_color, its four lengths by length_v::morph;
// its kind stays. The chains must be compatible (shadows_compatible).
void morph_shadow(shadow_def* current, view* v, element* e, const shadow_def* from, const shadow_def* to, double t);
// Both present, the same kind at every link and the same number of links.
bool shadows_compatible(const shadow_def* a, const shadow_def* b);
// Both present, of one kind and with as many colour stops.
bool gradients_compatible(const gradient* a, const gradient* b);
// The length in "ppx" for the element, measured against the box the
// property refers to (the background or foreground area, the inner box
// for corner radii, none for widths and heights); "ppx" stays as it is.
void to_ppx(view* v, tool::value& length, element* e, uint32_t property);

}  // namespace html
