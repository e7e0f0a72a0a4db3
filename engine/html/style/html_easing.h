// The engine's easing vocabulary: the curves, the table of their names,
// the cubic-bezier curve and the conversion of a style or script value
// into an easing record (ease::ease_function, html_style_parts.h).
//
// Names (exact, letter case matters): "none" and "inherit" jump to the end
// (two functions with one formula, so that "inherit" is known by its
// pointer); "linear"; "ease" is quad-in-out, "ease-in" cubic-in,
// "ease-out" cubic-out, "ease-in-out" cubic-in-out; the families quad,
// cubic, quart, quint, sine, expo, circ, elastic, back, x-back, xx-back and
// bounce, each with "-in", "-out" and "-in-out" (43 names). Back curves
// overshoot by s = 1.70158, x-back by twice and xx-back by three times
// that. "cubic-bezier(x1, y1, x2, y2)" is a function value, not a name.
//
// Curves compute in 32-bit floats (sqrt, pow, sin, cos in double, rounded
// back); they allocate nothing and are meant to run once per animated
// property per frame. The name table is built once, on the first parse, on
// the UI thread.
#pragma once

#include "engine/html/style/html_style_parts.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_value.h"

namespace html {

namespace ease {
// The record of a value, never failing: a name of the table (its curve, or
// null for another name), a "cubic-bezier" function value of exactly four
// numbers (integers, floats or 64-bit integers; any other count or kind is
// null). The none value and every other value give the null record. The
// reversed flag is 0.
ease_function parse(const tool::value& v);
// The cubic-bezier curve with these control points, not reversed. Equal x
// and y pairs (x1 == y1 and x2 == y2) make the diagonal; otherwise x(s) = t
// is solved by at most four Newton rounds from s = t, stopping where the
// slope is 0.
ease_function cubic_bezier_function(const ease_params& p);
// The quad-out curve: what a transition that names no usable easing plays.
ease_function transition_default();
// The eased progress of t (0..1) as the animators evaluate a record:
// reversed when the flag says so; t itself for a null record.
float apply(const ease_function& f, float t);
}  // namespace ease

// One keyword of a (value, name) table, compared without case: "inherit"
// gives `inherit_value`; no match leaves `out` alone and answers false.
struct keyword_entry {
  int value;
  const char16_t* name;
};
bool enum_value_from_keyword(tool::slice<char16_t> text, tool::slice<keyword_entry> table, int inherit_value, int& out);

}  // namespace html
