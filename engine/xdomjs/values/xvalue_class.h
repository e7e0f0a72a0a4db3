// What the script value classes (Duration, Angle, Length, Point, Size, Rect,
// Color) share: their property-table entries, the object a constructor
// fills, the constructor body over a native that works the record out of
// the arguments, and the checked number conversions their arithmetic needs.
//
// A value object holds a copy of its record (`box<T>`, xconv.h) and never
// changes; every operation makes a new object.
#pragma once

#include <cstdint>

#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xwrap.h"

// A read-only accessor, enumerable and configurable.
#define DVJS_VALUE_GETTER(n, fn)                                                           \
  {                                                                                        \
    JS_DEF_ENTRY_(n, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE, JS_DEF_CGETSET, 0), .u = { \
      .getset = {{.getter = fn}, {.setter = nullptr}}                                      \
    }                                                                                      \
  }
// The class's [Symbol.toStringTag], configurable only.
#define DVJS_TO_STRING_TAG(text) JS_PROP_STRING_DEF("[Symbol.toStringTag]", text, JS_PROP_CONFIGURABLE)

namespace dvjs {

// The object a value-class constructor fills: with new.target, of its
// "prototype" (an exception reading it is answered as is); called as a
// plain function, of the class's registered prototype.
JSValue new_value_object(JSContext* ctx, JSValueConst new_target, JSClassID id);

// A constructor whose native `Make` works the record out of the arguments
// and throws om::error when it cannot; the error is raised in the script
// and the started object released.
template <class T, JSClassID* Id, T (*Make)(xcontext&, int, JSValueConst*)>
JSValue js_value_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  JSValue obj = new_value_object(ctx, new_target, *Id);
  if (JS_IsException(obj)) return obj;
  xcontext c(ctx);
  try {
    const T v = Make(c, argc, argv);
    JS_SetOpaque(obj, new T(v));
    return obj;
  } catch (om::error& e) {
    JS_FreeValue(ctx, obj);
    return e.raise(ctx);
  }
}

// Registers a value class: its prototype table and operator set, and its
// constructor (of the kind given) with the statics, published on `parent`
// (the global object when undefined).
void register_value_class(JSContext* ctx, JSClassID* id, const JSClassDef* def, const JSCFunctionListEntry* proto,
                          int proto_count, const JSCFunctionListEntry* statics, int static_count,
                          const JSCFunctionListEntry* ops, int op_count, JSCFunction* ctor, JSCFunctionEnum kind,
                          JSValueConst parent);
template <size_t P, size_t S, size_t O>
void register_value_class(JSContext* ctx, JSClassID* id, const JSClassDef* def, const JSCFunctionListEntry (&proto)[P],
                          const JSCFunctionListEntry (&statics)[S], const JSCFunctionListEntry (&ops)[O],
                          JSCFunction* ctor, JSCFunctionEnum kind, JSValueConst parent = JS_UNDEFINED) {
  register_value_class(ctx, id, def, proto, int(P), statics, int(S), ops, int(O), ctor, kind, parent);
}

// x truncated toward zero when the result fits a signed 32-bit integer;
// NaN, the infinities and numbers out of range give `otherwise`.
int32_t truncate_or(double x, int32_t otherwise);
// The low 8 bits of x's integer part (x truncated toward zero, then taken
// modulo 256, so 300 gives 44 and -2 gives 254); NaN and the infinities
// give 0.
uint8_t low_byte(double x);

// A double narrowed to single precision; numbers beyond the float range
// become the infinity of their sign, NaN stays NaN.
float narrow(double x);

// A number as C's printf writes it in the "C" locale: "%.<precision>g"
// (1e-07, 1e+06, 0.333) and "%f" (six decimals; -0 keeps its sign).
tool::string format_g(double x, int precision = 6);
tool::string format_f(double x);

}  // namespace dvjs
