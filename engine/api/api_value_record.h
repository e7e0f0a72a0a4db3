// The host's value record (dv_value) and the engine's tool::value are one
// layout: a 32-bit type, 32-bit units and a 64-bit payload word. Entries
// reach the engine's value through these views, never by copying fields, so
// reference-counted payloads are shared with the host's record.
#pragma once

#include <cstddef>
#include <new>

#include "engine/tool/tl_value.h"
#include "sdk/include/dravin_api.h"

namespace dravin::api {

static_assert(sizeof(dv_value) == sizeof(tool::value) && alignof(dv_value) == alignof(tool::value),
              "the host's value record is the engine's value");
static_assert(offsetof(dv_value, t) == 0 && offsetof(dv_value, u) == 4 && offsetof(dv_value, d) == 8);

inline tool::value& as_value(dv_value* v) { return *std::launder(reinterpret_cast<tool::value*>(v)); }
inline const tool::value& as_value(const dv_value* v) { return *std::launder(reinterpret_cast<const tool::value*>(v)); }
// Whether the record is of a kind the engine knows. A record of any other
// kind code (never initialised, or overwritten) is refused by every entry
// that reads or replaces it: its payload word could be anything, and
// releasing or copying it would reach memory it does not own.
inline bool is_known(const dv_value* v) { return v->t <= tool::value::max_type; }
// Every one of the host's n records is of a known kind (none: true).
inline bool all_known(const dv_value* v, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!is_known(v + i)) return false;
  return true;
}
// A host's array of records as the engine's values.
inline tool::slice<tool::value> as_values(const dv_value* v, size_t n) {
  return tool::slice<tool::value>(n ? &as_value(v) : nullptr, n);
}

}  // namespace dravin::api
