// Angle: factories, members, operators and registration.
#include "engine/xdomjs/values/xangle.h"

#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/values/xvalue_class.h"

namespace dvjs {

namespace {

// Degrees per radian and radians per gradian, as single-precision numbers.
constexpr float deg_per_rad = 57.29578f;
// Gradians times this give radians, while deg_per_rad works the other way round: 90 degrees are 90
// / 57.29578, about 1.5708 radians.
constexpr float rad_per_grad = 0.015707962f;

// An unknown unit prints as "rad", in step with the default branches of angle_quantity and
// make_angle.
const char* unit_name(uint32_t unit) {
  switch (unit) {
    case tool::value::unit_deg: return "deg";
    case tool::value::unit_grad: return "grad";
    case tool::value::unit_turn: return "turn";
    default: return "rad";
  }
}

angle_value rad(xcontext&, float q) { return make_angle(q, tool::value::unit_rad); }
angle_value deg(xcontext&, float q) { return make_angle(q, tool::value::unit_deg); }
angle_value grad(xcontext&, float q) { return make_angle(q, tool::value::unit_grad); }
angle_value turn(xcontext&, float q) { return make_angle(q, tool::value::unit_turn); }

// The text is worked out from the stored radians, not kept from the input, so it can show
// single-precision rounding. toJSON uses this function as well.
tool::string to_string(xcontext&, angle_value a) {
  return format_g(double(angle_quantity(a))) + tool::string(unit_name(a.unit));
}
// Gives radians whatever the unit is: 180deg gives about 3.14159 here, though its quantity is
// about 180.
double value_of(xcontext&, angle_value a) { return double(a.radians); }
tool::string units(xcontext&, angle_value a) { return tool::string(unit_name(a.unit)); }
double quantity(xcontext&, angle_value a) { return double(angle_quantity(a)); }

// --- operators ---------------------------------------------------------------------------------
angle_value op_add(xcontext&, angle_value a, angle_value b) { return angle_value{a.radians + b.radians, a.unit}; }
// Like op_add, works on radians and keeps the left operand's unit: 1turn - 90deg is 6.2832 -
// 1.5708 = 4.7124 radians, a quantity of about 0.75 in turns.
angle_value op_sub(xcontext&, angle_value a, angle_value b) { return angle_value{a.radians - b.radians, a.unit}; }
angle_value op_mul(xcontext&, angle_value a, float x) { return angle_value{a.radians * x, a.unit}; }
angle_value op_div(xcontext&, angle_value a, float x) {
  // Refuses both zeros and other divisors closer to zero than 0.0000001. NaN fails both
  // comparisons, so it passes and gives NaN radians.
  if (x > -0.0000001f && x < 0.0000001f) throw om::range_error("divisor is too small");
  return angle_value{a.radians / x, a.unit};
}
// Compares the stored floats exactly and ignores the unit, so angles reached through different
// roundings can differ in the last bit.
bool op_eq(xcontext&, angle_value a, angle_value b) { return a.radians == b.radians; }
bool op_lt(xcontext&, angle_value a, angle_value b) { return a.radians < b.radians; }
angle_value op_pos(xcontext&, angle_value a) { return a; }
angle_value op_neg(xcontext&, angle_value a) { return angle_value{-a.radians, a.unit}; }
// The step is one display unit, so the radians are converted, changed by 1 and converted back:
// 45deg becomes 46deg, and 0.25turn becomes 1.25turn.
angle_value op_inc(xcontext&, angle_value a) { return make_angle(angle_quantity(a) + 1.0f, a.unit); }
angle_value op_dec(xcontext&, angle_value a) { return make_angle(angle_quantity(a) - 1.0f, a.unit); }

angle_value construct(xcontext& c, int argc, JSValueConst* argv) {
  if (argc != 2) throw om::type_error("Angle needs two arguments: a number and a unit");
  const float n = c.from_js<float>(argv[0]);
  const tool::string unit = c.from_js<tool::string>(argv[1]);
  // The position in this table becomes the unit number given to make_angle, so the order has to
  // match the tool::value unit constants. Names are matched with exact case, so "DEG" is refused.
  static const char* const names[] = {"rad", "deg", "grad", "turn"};
  for (uint32_t u = 0; u < 4; ++u)
    if (unit == names[u]) return make_angle(n, u);
  throw om::type_error(tool::string::format("unknown angle unit: %s", unit.c_str()).c_str());
}

const JSCFunctionListEntry proto_funcs[] = {
    JS_CFUNC_DEF("toString", 0, js_method<&to_string>),  JS_CFUNC_DEF("toJSON", 1, js_method<&to_string>),
    JS_CFUNC_DEF("valueOf", 0, js_method<&value_of>),    DVJS_VALUE_GETTER("units", js_getter<&units>),
    DVJS_VALUE_GETTER("quantity", js_getter<&quantity>), DVJS_TO_STRING_TAG("Angle"),
};
const JSCFunctionListEntry static_funcs[] = {
    JS_CFUNC_DEF("rad", 1, js_function<&rad>),
    JS_CFUNC_DEF("deg", 1, js_function<&deg>),
    JS_CFUNC_DEF("grad", 1, js_function<&grad>),
    JS_CFUNC_DEF("turn", 1, js_function<&turn>),
};
const JSCFunctionListEntry operator_funcs[] = {
    JS_CFUNC_DEF("+", 2, js_function<&op_add>),   JS_CFUNC_DEF("-", 2, js_function<&op_sub>),
    JS_CFUNC_DEF("*", 2, js_function<&op_mul>),   JS_CFUNC_DEF("/", 2, js_function<&op_div>),
    JS_CFUNC_DEF("==", 2, js_function<&op_eq>),   JS_CFUNC_DEF("<", 2, js_function<&op_lt>),
    JS_CFUNC_DEF("pos", 1, js_function<&op_pos>), JS_CFUNC_DEF("neg", 1, js_function<&op_neg>),
    JS_CFUNC_DEF("++", 1, js_function<&op_inc>),  JS_CFUNC_DEF("--", 1, js_function<&op_dec>),
};

}  // namespace

// Undoes make_angle with the same constants. Turns go by way of degrees: 3.1416 radians are about
// 180 degrees, then 0.5.
float angle_quantity(const angle_value& a) {
  switch (a.unit) {
    case tool::value::unit_deg: return a.radians * deg_per_rad;
    case tool::value::unit_grad: return a.radians / rad_per_grad;
    case tool::value::unit_turn: return (a.radians * deg_per_rad) / 360.0f;
    default: return a.radians;
  }
}

angle_value make_angle(float q, uint32_t unit) {
  switch (unit) {
    case tool::value::unit_deg: return angle_value{q / deg_per_rad, unit};
    case tool::value::unit_grad: return angle_value{q * rad_per_grad, unit};
    case tool::value::unit_turn: return angle_value{(360.0f * q) / deg_per_rad, unit};
    default: return angle_value{q, unit};
  }
}

angle_value angle_from_value(JSContext* ctx, JSValueConst v) {
  if (JS_IsString(v)) {
    const tool::ustring text = from_js<tool::ustring>(ctx, v);
    const tool::value parsed = tool::parse_number(text.chars(), true);
    // The parser's number is stored as radians directly, without make_angle; the parsed unit just
    // goes along for display.
    if (parsed.type() == tool::value::t_angle) return angle_value{narrow(parsed._d()), parsed.units()};
    return angle_value();
  }
  // An Angle is copied together with its unit, while a bare number further down becomes radians: 2
  // gives 2rad.
  if (angle_value* a = unbox<angle_value>(v, class_ids::angle)) return *a;
  if (JS_IsNumber(v)) return angle_value{from_js<float>(ctx, v), tool::value::unit_rad};
  throw om::type_error("Cannot coerce the value to angle");
}

template <> angle_value from_js<angle_value>(JSContext* ctx, JSValueConst v) { return angle_from_value(ctx, v); }
template <> JSValue to_js<angle_value>(JSContext* ctx, const angle_value& v) { return box(ctx, class_ids::angle, v); }

void init_angle_class(JSContext* ctx) {
  static const JSClassDef def = {"Angle", box_finalizer<angle_value>, nullptr, nullptr, nullptr};
  // With JS_CFUNC_constructor, QuickJS throws a TypeError when Angle is called without "new".
  register_value_class(ctx, &class_ids::angle, &def, proto_funcs, static_funcs, operator_funcs,
                       &js_value_constructor<angle_value, &class_ids::angle, &construct>, JS_CFUNC_constructor);
}

}  // namespace dvjs
