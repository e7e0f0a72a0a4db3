// The script class Angle: an angle in radians (single precision) that
// remembers the unit it was written in - rad, deg, grad or turn - which
// decides how it prints and what `quantity` reports. Every script context
// registers it on its global object; literals such as 45deg make Angles.
// JSON writes it as its text ("45deg", toJSON).
//
// Its coercion (`angle_from_value`) takes an Angle, a number of radians or
// a text the value parser reads as an angle ("45deg"; other text gives
// 0rad). Operators: + - with Angles, * / with a number, == <, unary + -,
// ++ and -- (one unit of the angle's own kind).
#pragma once

#include "engine/xdomjs/xconv.h"

namespace dvjs {

// Registers Angle in the context.
void init_angle_class(JSContext* ctx);

// Throws om::type_error "Cannot coerce the value to angle" for a value
// that is no string, number or Angle.
angle_value angle_from_value(JSContext* ctx, JSValueConst v);

// The angle in its display unit, and an angle of a quantity in a unit
// (single precision; an unknown unit works as radians).
float angle_quantity(const angle_value& a);
angle_value make_angle(float quantity, uint32_t unit);

template <> angle_value from_js<angle_value>(JSContext* ctx, JSValueConst v);
template <> JSValue to_js<angle_value>(JSContext* ctx, const angle_value& v);

}  // namespace dvjs
