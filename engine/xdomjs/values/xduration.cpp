// Duration: factories, members, operators and registration.
#include "engine/xdomjs/values/xduration.h"

#include <cmath>

#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/values/xvalue_class.h"

namespace dvjs {

namespace {

// A count worked out in wide arithmetic, kept within 0..2^31-1.
uint32_t clamp_count(int64_t n) {
  // Sums and differences arrive as 64-bit values, because two counts near 2^31 would overflow
  // 32-bit arithmetic before these limits could be applied.
  if (n < 0) return 0;
  return n > INT32_MAX ? uint32_t(INT32_MAX) : uint32_t(n);
}

// A count from a double: truncated toward zero, at least 0; NaN gives 0 and
// a number beyond the range the largest count.
uint32_t count_of(double x) {
  // The negated test also catches NaN, for which every comparison is false. Casting NaN or a
  // double of -1 or less to unsigned would be undefined.
  if (!(x > 0)) return 0;
  // Tested before the cast below, which is undefined for a double that does not fit the target
  // type.
  if (x >= 2147483647.0) return uint32_t(INT32_MAX);
  return uint32_t(x);
}

duration_value make_ms(double n) { return duration_value{count_of(std::trunc(n)), tool::value::unit_ms}; }
// The count is kept in milliseconds whatever the unit: 1.5 gives 1500, and 0.0015 gives 1.5,
// truncated to 1. The unit matters for display and for `quantity`.
duration_value make_s(double n) { return duration_value{count_of(std::trunc(n * 1000.0)), tool::value::unit_s}; }

duration_value ms(xcontext&, double n) { return make_ms(n); }
duration_value s(xcontext&, double n) { return make_s(n); }

tool::string to_string(xcontext&, duration_value d) { return duration_text(d); }
// The value is in milliseconds even for a Duration written in seconds, while `quantity` follows
// the unit: 1.5s has the value 1500 and the quantity 1.5.
int value_of(xcontext&, duration_value d) { return int32_t(d.milliseconds); }
tool::string units(xcontext&, duration_value d) { return tool::string(d.unit == tool::value::unit_ms ? "ms" : "s"); }
double quantity(xcontext&, duration_value d) {
  return d.unit == tool::value::unit_ms ? double(d.milliseconds) : double(d.milliseconds) / 1000.0;
}

// --- operators ---------------------------------------------------------------------------------
duration_value op_add(xcontext&, duration_value a, duration_value b) {
  // The left operand decides the unit: 1s + 500ms prints as "1.5s", 500ms + 1s as "1500ms". A sum
  // beyond the range stops at the largest count.
  return duration_value{clamp_count(int64_t(int32_t(a.milliseconds)) + int32_t(b.milliseconds)), a.unit};
}
duration_value op_sub(xcontext&, duration_value a, duration_value b) {
  // 300ms - 1s works out as -700 and is clamped to 0ms.
  return duration_value{clamp_count(int64_t(int32_t(a.milliseconds)) - int32_t(b.milliseconds)), a.unit};
}
// The product and the quotient are truncated; NaN and out-of-range results
// give 0.
duration_value scaled(duration_value a, double x) {
  // A product beyond the range therefore becomes 0, whereas op_add stops at the largest count. A
  // negative factor also ends at 0, through the test below.
  const int32_t n = truncate_or(x, 0);
  return duration_value{n < 0 ? 0u : uint32_t(n), a.unit};
}
duration_value op_mul(xcontext&, duration_value a, double x) { return scaled(a, double(a.milliseconds) * x); }
duration_value op_div(xcontext&, duration_value a, double x) {
  // Both signs of a near-zero divisor raise the range error. NaN fails both comparisons, passes on
  // to `scaled` and gives 0.
  if (x > -0.0001 && x < 0.0001) throw om::range_error("divisor is too small");
  return scaled(a, double(a.milliseconds) / x);
}
// The unit plays no part, so 1s == 1000ms holds although the two print differently.
bool op_eq(xcontext&, duration_value a, duration_value b) { return a.milliseconds == b.milliseconds; }
bool op_lt(xcontext&, duration_value a, duration_value b) { return a.milliseconds < b.milliseconds; }
duration_value op_pos(xcontext&, duration_value a) { return a; }

duration_value construct(xcontext& c, int argc, JSValueConst* argv) {
  if (argc != 2) throw om::type_error("Duration needs two arguments: a number and a unit");
  // The number is converted before the unit is read, so when both are bad the number's error is
  // the one raised.
  const double n = c.from_js<double>(argv[0]);
  const tool::string unit = c.from_js<tool::string>(argv[1]);
  if (unit == "ms") return make_ms(n);
  if (unit == "s") return make_s(n);
  throw om::type_error(tool::string::format("unknown duration unit: %s", unit.c_str()).c_str());
}

// toJSON shares the function of toString; the key that JSON passes to it is not used.
const JSCFunctionListEntry proto_funcs[] = {
    JS_CFUNC_DEF("toString", 0, js_method<&to_string>),  JS_CFUNC_DEF("toJSON", 1, js_method<&to_string>),
    JS_CFUNC_DEF("valueOf", 0, js_method<&value_of>),    DVJS_VALUE_GETTER("units", js_getter<&units>),
    DVJS_VALUE_GETTER("quantity", js_getter<&quantity>), DVJS_TO_STRING_TAG("Duration"),
};
const JSCFunctionListEntry static_funcs[] = {
    JS_CFUNC_DEF("ms", 1, js_function<&ms>),
    JS_CFUNC_DEF("s", 1, js_function<&s>),
};
const JSCFunctionListEntry operator_funcs[] = {
    JS_CFUNC_DEF("+", 2, js_function<&op_add>),   JS_CFUNC_DEF("-", 2, js_function<&op_sub>),
    JS_CFUNC_DEF("*", 2, js_function<&op_mul>),   JS_CFUNC_DEF("/", 2, js_function<&op_div>),
    JS_CFUNC_DEF("==", 2, js_function<&op_eq>),   JS_CFUNC_DEF("<", 2, js_function<&op_lt>),
    JS_CFUNC_DEF("pos", 1, js_function<&op_pos>),
};

}  // namespace

duration_value duration_of_seconds(double seconds, uint32_t unit) {
  // Single precision costs long spans their last milliseconds: 100000.25 seconds gives 100000248
  // here, while `make_s`, working in double, gives 100000250.
  const float ms = narrow(seconds) * 1000.0f;
  return duration_value{count_of(std::trunc(double(ms))), unit == tool::value::unit_s ? 0u : 1u};
}

tool::string duration_text(const duration_value& d) {
  const int32_t n = int32_t(d.milliseconds);
  if (d.unit == tool::value::unit_ms) return tool::string::format("%dms", n);
  // 1500 splits into 1 whole second and 500 thousandths.
  const int64_t whole = int64_t(n) / 1000;
  int64_t frac = int64_t(n) % 1000;
  // An integer zero cannot carry a minus sign, so a negative count of less than one second gets it
  // as separate text; otherwise `whole` prints its own.
  const char* sign = n < 0 && whole == 0 ? "-" : "";
  if (frac < 0) frac = -frac;
  if (frac == 0) return tool::string::format("%s%llds", sign, (long long)whole);
  // Three digits are written out so that leading zeros survive: 1050 leaves 50, which becomes
  // "050", is trimmed to "05" and prints as "1.05s".
  char digits[4] = {char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10), 0};
  // Trailing zeros are cut by moving the terminator forward. The first digit is left alone, so a
  // digit follows the decimal point.
  for (int i = 2; i > 0 && digits[i] == '0'; --i) digits[i] = 0;
  return tool::string::format("%s%lld.%ss", sign, (long long)whole, digits);
}

duration_value duration_from_value(JSContext* ctx, JSValueConst v) {
  if (JS_IsString(v)) {
    const tool::ustring text = from_js<tool::ustring>(ctx, v);
    const tool::value parsed = tool::parse_number(text.chars(), true);
    if (parsed.type() == tool::value::t_duration) return duration_of_seconds(parsed._d(), parsed.units());
    return duration_value();
  }
  if (duration_value* d = unbox<duration_value>(v, class_ids::duration)) return *d;
  if (JS_IsNumber(v)) {
    const int n = from_js<int>(ctx, v);
    // A bare number counts as milliseconds, and a negative one becomes 0.
    return duration_value{n < 0 ? 0u : uint32_t(n), tool::value::unit_ms};
  }
  throw om::type_error("Cannot coerce the value to duration");
}

template <> duration_value from_js<duration_value>(JSContext* ctx, JSValueConst v) {
  return duration_from_value(ctx, v);
}
template <> JSValue to_js<duration_value>(JSContext* ctx, const duration_value& v) {
  return box(ctx, class_ids::duration, v);
}

void init_duration_class(JSContext* ctx) {
  static const JSClassDef def = {"Duration", box_finalizer<duration_value>, nullptr, nullptr, nullptr};
  // JS_CFUNC_constructor makes the engine demand `new`; a plain call Duration(1, "s") throws.
  register_value_class(ctx, &class_ids::duration, &def, proto_funcs, static_funcs, operator_funcs,
                       &js_value_constructor<duration_value, &class_ids::duration, &construct>, JS_CFUNC_constructor);
}

}  // namespace dvjs
