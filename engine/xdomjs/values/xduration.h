// The script class Duration: a span of whole milliseconds (never negative)
// that remembers whether it was written in seconds or milliseconds, which
// decides how it prints. Every script context registers it on its global
// object; numeric literals such as 300ms or 1.5s make Duration objects.
// JSON writes it as its text ("300ms", toJSON).
//
// Its one coercion (`duration_from_value`) serves `this`, arguments and
// operator operands: a Duration, a number of milliseconds, or a text the
// value parser reads as a duration ("300ms", "1.5s"; other text gives 0ms).
// Operators: + - with Durations, * / with a number, == and < (the engine
// derives the other comparisons) and unary +.
#pragma once

#include "engine/xdomjs/xconv.h"

namespace dvjs {

class xcontext;

// Registers Duration in the context (global constructor, statics "ms" and
// "s", prototype and operator set).
void init_duration_class(JSContext* ctx);

// Throws om::type_error "Cannot coerce the value to duration" for a value
// that is no string, number or Duration.
duration_value duration_from_value(JSContext* ctx, JSValueConst v);

// A native duration value's span: the seconds narrowed to single
// precision, times 1000, truncated (NaN and negative spans give 0, spans
// beyond the count's range its largest count), shown in `unit`.
duration_value duration_of_seconds(double seconds, uint32_t unit);

// The text form: "300ms", or seconds with up to three decimals ("1.5s").
tool::string duration_text(const duration_value& d);

template <> duration_value from_js<duration_value>(JSContext* ctx, JSValueConst v);
template <> JSValue to_js<duration_value>(JSContext* ctx, const duration_value& v);

}  // namespace dvjs
