// Transitions of a computed style: the shorthands a transition stands for,
// the effect names, the pool of animated effects and the reader of the
// "transition" declaration.
//
// A transition names a property (or, alone in a declaration, a visual
// effect such as "blend"), then durations and an easing in any order: the
// first duration is the duration, every later one the delay (so "1s 2s 3s"
// has the delay 3s); a later easing replaces an earlier one; without one
// the easing is quad-out (ease::transition_default). Times are stored in
// whole milliseconds, truncated; negative and NaN times give 0, times past
// the 32-bit range the largest.
//
// Property names are looked up, never registered: a transition of a name
// the registry does not know, of "transition" itself, or with an easing
// that names no curve (the none value included) is dropped on its own; the
// other transitions of a comma list stay. Effects are recognised only when
// the declaration holds one transition; in a comma list an effect name is
// an unknown property and drops out.
//
// Effects are interned in one process-wide pool under the global mutex
// (tool::global_mutex), so equal effects are one shared object; everything
// else runs on the UI thread.
#pragma once

#include <functional>

#include "engine/html/style/html_style_parts.h"
#include "engine/html/style/html_style_record.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_value.h"

namespace html {

// Calls `each` once per longhand a transition of the shorthand `id`
// stands for, in the table's order, and answers true; for any other id
// (a longhand, or a shorthand of no row such as "border-style") calls it
// once with `id` and answers false. "border" gives the colours and widths
// of the four sides, "font" font-size, line-height and color.
bool transition_longhands(int id, const std::function<void(int)>& each);

// Effect codes: 1 "blend", 2 "blend-atop", 3-6 "slide-top", "-bottom",
// "-left", "-right", 7-10 "slide-over-top" ... "-right", 11-14
// "remove-top" ... "-right", 15-18 "scroll-top" ... "-right". Exact
// names; false, `code` unchanged, for any other.
bool effect_code_from_name(const char* name, int32_t& code);

// The pooled effect equal to `e` (a copy of it when the pool has none),
// taken under the global mutex.
tool::handle<animated_effect> intern_effect(const animated_effect& e);

// Whole milliseconds of a time in seconds: truncated, 0 for negative and
// NaN, the largest unsigned value past the range.
uint32_t milliseconds_of(double seconds);

// The record's transition definition, ready to change: made when missing
// or when it is the shared empty one, copied when another holder shares it.
transition_def& own_transitions(style& s);

// A "transition" declaration: the record's effect and definition are
// cleared; the none value alone installs the shared empty definition
// (transition_def::none_instance); a comma list adds each group that
// parses as a property transition; otherwise the whole list is one
// transition, or one effect.
void parse_transition(style& s, tool::slice<tool::value> values);

// One transition into `item`: true when it is a property transition to
// add; false when malformed, or when `s` is given and the name is an
// effect, which then becomes the record's pooled effect (its out phase the
// same easing and duration).
bool parse_transition_item(transition_item& item, tool::slice<tool::value> values, style* s);

// The name (the first value, which must be a string) and the timing of
// one transition; false for an empty list, a first value that is no
// string or an easing that names no curve.
bool parse_transition_timing(tool::string& name, transition_item& item, tool::slice<tool::value> values);

}  // namespace html
