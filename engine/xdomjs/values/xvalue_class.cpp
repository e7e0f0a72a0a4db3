// The shared pieces of the script value classes.
#include "engine/xdomjs/values/xvalue_class.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace dvjs {

// An undefined new_target means the object is made by native code and not by a script's `new`, so
// it gets the class's registered prototype. Otherwise new_target is passed on to construct_object.
JSValue new_value_object(JSContext* ctx, JSValueConst new_target, JSClassID id) {
  if (JS_IsUndefined(new_target)) return JS_NewObjectClass(ctx, int(id));
  return construct_object(ctx, new_target, id);
}

void register_value_class(JSContext* ctx, JSClassID* id, const JSClassDef* def, const JSCFunctionListEntry* proto,
                          int proto_count, const JSCFunctionListEntry* statics, int static_count,
                          const JSCFunctionListEntry* ops, int op_count, JSCFunction* ctor, JSCFunctionEnum kind,
                          JSValueConst parent) {
  class_spec spec{id, def};
  spec.proto_funcs = proto;
  spec.proto_count = proto_count;
  spec.static_funcs = statics;
  spec.static_count = static_count;
  spec.operator_funcs = ops;
  spec.operator_count = op_count;
  spec.ctor = ctor;
  spec.ctor_kind = kind;
  JSValue r = register_class(ctx, spec, parent);
  // The outcome is not reported to the caller. On failure the pending exception is fetched, which
  // clears it from the context, and then freed; on success the returned reference is freed.
  if (JS_IsException(r))
    JS_FreeValue(ctx, JS_GetException(ctx));
  else
    JS_FreeValue(ctx, r);
}

int32_t truncate_or(double x, int32_t otherwise) {
  // The open bounds sit one past the int range on the low side, so -2147483648.5 still truncates
  // to the minimum. The negated test also sends NaN to `otherwise`.
  if (!(x > -2147483649.0 && x < 2147483648.0)) return otherwise;
  return int32_t(x);
}

// Converting a double beyond the float range is undefined in C++, so such values become infinities
// explicitly; NaN passes through.
float narrow(double x) {
  constexpr double top = 3.4028234663852886e38;  // the largest float
  if (x > top) return std::numeric_limits<float>::infinity();
  if (x < -top) return -std::numeric_limits<float>::infinity();
  return float(x);
}

// Wraps modulo 256 after truncation: 257.9 gives 1. fmod keeps the sign, so -1 stays -1 and the
// added 256 makes it 255.
uint8_t low_byte(double x) {
  if (!std::isfinite(x)) return 0;
  double m = std::fmod(std::trunc(x), 256.0);
  if (m < 0) m += 256.0;
  return uint8_t(m);
}

tool::string format_g(double x, int precision) {
  char buf[64];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, precision);
  // to_chars writes no terminator, so the length comes from the end pointer.
  return tool::string(buf, uint32_t(r.ptr - buf));
}

tool::string format_f(double x) {
  // the widest double in fixed notation with six decimals fits in 330
  char buf[400];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 6);
  return tool::string(buf, uint32_t(r.ptr - buf));
}

}  // namespace dvjs
