// Unit literals of script source: a number written with a unit, as style
// sheets write them, becomes a value object. Lengths (10px, 1.5em, 50vw,
// 10pct ...) become Length objects, durations (300ms, 2s) Duration
// objects and angles (45deg, 1rad, 100grad, 0.5turn) Angle objects.
//
// The runtime holder installs `number_unit_hook` in every runtime; the
// number reader asks it when a letter follows a number's digits, before
// its own big-number suffixes, so a unit wins over a suffix that begins
// the same way ("10mm" is millimetres, "10m" stays a big decimal). The hook
// matches case-sensitively by prefix, never reads past the text's
// terminator, and answers 0 for letters it does not know: the number
// reader then rejects them itself.
#pragma once

#include "engine/html/style/html_length.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_slice.h"
#include "engine/xdomjs/xconv.h"

namespace dvjs {

// The number of characters of the length unit the text begins with (0 for
// none); the unit's code is written only on a match. Units are tried in a
// fixed order and the first prefix wins ("pct" before "pc").
int parse_length_unit(tool::slice<char> text, html::unit_type& unit);

// Durations of literals: whole milliseconds truncated toward zero; a
// negative count, NaN or a count beyond 32 bits gives 0.
duration_value literal_duration_ms(double ms);
duration_value literal_duration_s(double s);

// The runtime's number-unit hook: 1 when a unit followed the number (the
// position moved past it and `out` holds a new object), else 0 with
// nothing changed.
int number_unit_hook(JSContext* ctx, double number, const char** position, JSValue* out);

}  // namespace dvjs
