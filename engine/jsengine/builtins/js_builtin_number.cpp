// The Number and Boolean built-ins: their constructors, Number's static
// functions and constants, and the methods of Number.prototype and
// Boolean.prototype. Number text comes from js_dtoa; each method fixes the
// radix, digit count and format it asks for.
#include <math.h>

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_number.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

// ---- this values ---------------------------------------------------------------------------------

static JSValue js_this_number(JSContext* ctx, JSValueConst this_val) {
  // Nothing is coerced: a string such as "5" as the this value throws a TypeError. Only a number
  // or a Number object holding one is accepted.
  if (JS_IsNumber(this_val)) return JS_DupValue(ctx, this_val);
  if (JS_VALUE_GET_TAG(this_val) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(this_val);
    // The class is tested first because it tells that u holds object_data; other classes may use
    // that storage differently.
    if (p->class_id == JS_CLASS_NUMBER && JS_IsNumber(p->u.object_data)) return p->u.object_data;
  }
  return JS_ThrowTypeError(ctx, "not a number");
}

// 0 or 1, -1 after throwing
static int js_this_boolean(JSContext* ctx, JSValueConst this_val) {
  if (JS_VALUE_GET_TAG(this_val) == JS_TAG_BOOL) return JS_VALUE_GET_BOOL(this_val);
  if (JS_VALUE_GET_TAG(this_val) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(this_val);
    // Same order as for numbers: the class check has to come before object_data is read.
    if (p->class_id == JS_CLASS_BOOLEAN && JS_VALUE_GET_TAG(p->u.object_data) == JS_TAG_BOOL)
      return JS_VALUE_GET_BOOL(p->u.object_data);
  }
  JS_ThrowTypeError(ctx, "not a boolean");
  return -1;
}

// The double of the this value of a Number.prototype method; -1 on exception.
static int js_this_float64(JSContext* ctx, double* pd, JSValueConst this_val) {
  JSValue val = js_this_number(ctx, this_val);
  if (JS_IsException(val)) return -1;
  // JS_ToFloat64Free consumes val, so it must not be freed again here.
  return JS_ToFloat64Free(ctx, pd, val);
}

int js_read_radix(JSContext* ctx, JSValueConst val) {
  int radix;
  // The saturating conversion matters for the range check: 2^32 + 10 becomes the largest int and
  // is rejected, where a wrapping conversion would turn it into a valid 10. Callers can use -1 as
  // the error mark because no radix is negative.
  if (JS_ToInt32Sat(ctx, &radix, val)) return -1;
  if (radix < 2 || radix > 36) {
    JS_ThrowRangeError(ctx, "radix must be between 2 and 36");
    return -1;
  }
  return radix;
}

// ---- constructors --------------------------------------------------------------------------------

static JSValue js_number_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  JSValue val;
  if (argc == 0) {
    // Number() is 0, unlike Number(undefined), which takes the conversion path and gives NaN.
    val = JS_NewInt32(ctx, 0);
  } else {
    // ToNumeric lets big number values through, where a plain conversion to number would throw on
    // a BigInt. The switch then brings them down to an ordinary number.
    val = JS_ToNumeric(ctx, argv[0]);
    if (JS_IsException(val)) return val;
    switch (JS_VALUE_GET_TAG(val)) {
      case JS_TAG_BIG_INT:
      case JS_TAG_BIG_FLOAT: {
        double d;
        // Rounds to the nearest double. The value is read out of val before val is freed on the
        // next line, and this order has to stay.
        bf_get_float64(&static_cast<JSBigFloat*>(JS_VALUE_GET_PTR(val))->num, &d, BF_RNDN);
        JS_FreeValue(ctx, val);
        val = JS_NewFloat64(ctx, d);
        break;
      }
      case JS_TAG_BIG_DECIMAL:
        // A decimal takes the way through its text. Each of the two steps consumes its input, so
        // on failure there is nothing left to free.
        val = JS_ToStringFree(ctx, val);
        if (JS_IsException(val)) return val;
        val = JS_ToNumberFree(ctx, val);
        if (JS_IsException(val)) return val;
        break;
      default: break;
    }
  }
  // An undefined new_target means a plain call, Number(x), which returns the primitive; with new
  // the primitive is wrapped in an object.
  if (JS_IsUndefined(new_target)) return val;
  JSValue obj = js_create_from_ctor(ctx, new_target, JS_CLASS_NUMBER);
  // On success the object takes over val. If creating it failed, val is still owned here and has
  // to be released.
  if (!JS_IsException(obj))
    JS_SetObjectData(ctx, obj, val);
  else
    JS_FreeValue(ctx, val);
  return obj;
}

static JSValue js_boolean_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  bool b = argc > 0 && JS_ToBool(ctx, argv[0]);
  if (JS_IsUndefined(new_target)) return JS_NewBool(ctx, b);
  JSValue obj = js_create_from_ctor(ctx, new_target, JS_CLASS_BOOLEAN);
  // No release is needed on the failure path, since a boolean holds no reference.
  if (!JS_IsException(obj)) JS_SetObjectData(ctx, obj, JS_NewBool(ctx, b));
  return obj;
}

// ---- Number statics ------------------------------------------------------------------------------

static JSValue js_number_isNaN(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  // Unlike the global isNaN, a value that is not a number is answered with false and never
  // converted, so Number.isNaN("abc") is false.
  if (!JS_IsNumber(argv[0])) return JS_FALSE;
  double d;
  if (JS_ToFloat64(ctx, &d, argv[0])) return JS_EXCEPTION;
  return JS_NewBool(ctx, isnan(d));
}

static JSValue js_number_isFinite(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  if (!JS_IsNumber(argv[0])) return JS_FALSE;
  double d;
  if (JS_ToFloat64(ctx, &d, argv[0])) return JS_EXCEPTION;
  return JS_NewBool(ctx, isfinite(d));
}

// 1 for a finite integral number, 0 for anything else, -1 on exception
static int js_number_is_integer(JSContext* ctx, JSValueConst val) {
  if (!JS_IsNumber(val)) return 0;
  double d;
  if (JS_ToFloat64(ctx, &d, val)) return -1;
  // The finite test is needed because floor(Infinity) equals Infinity and would pass as integral.
  // 5.0 and -0 give 1, 5.5 gives 0.
  return isfinite(d) && floor(d) == d;
}

static JSValue js_number_isInteger(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  int ret = js_number_is_integer(ctx, argv[0]);
  if (ret < 0) return JS_EXCEPTION;
  return JS_NewBool(ctx, ret);
}

static JSValue js_number_isSafeInteger(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  if (!JS_IsNumber(argv[0])) return JS_FALSE;
  double d;
  if (JS_ToFloat64(ctx, &d, argv[0])) return JS_EXCEPTION;
  // The limit is 2^53 - 1. From 2^53 on neighbouring integers share a double (2^53 + 1 is stored
  // as 2^53), so the value no longer identifies one integer.
  return JS_NewBool(ctx, isfinite(d) && floor(d) == d && fabs(d) <= 9007199254740991.0);
}

// Number.morph(a, b, t): the point at t (clamped to [0, 1]) between a and b.
static JSValue js_number_morph(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  double a, b, t;
  if (JS_ToFloat64(ctx, &a, argv[0])) return JS_EXCEPTION;
  if (JS_ToFloat64(ctx, &b, argv[1])) return JS_EXCEPTION;
  if (JS_ToFloat64(ctx, &t, argv[2])) return JS_EXCEPTION;
  // A NaN t fails both comparisons and carries through to a NaN result.
  if (t < 0)
    t = 0;
  else if (t > 1)
    t = 1;
  // Weighting both ends, rather than adding t * (b - a) to a, hits finite end points exactly: t =
  // 1 leaves b. morph(10, 20, 0.25) is 7.5 + 5 = 12.5.
  return JS_NewFloat64(ctx, (1 - t) * a + b * t);
}

// ---- Number.prototype ----------------------------------------------------------------------------

static JSValue js_number_valueOf(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return js_this_number(ctx, this_val);
}

// magic 1: toLocaleString, always in radix 10
static JSValue js_number_toString(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic) {
  double d;
  // The this value is checked before the radix, so a wrong receiver throws its TypeError even when
  // the radix is bad too.
  if (js_this_float64(ctx, &d, this_val)) return JS_EXCEPTION;
  int radix = 10;
  // With magic set the arguments are not looked at, so toLocaleString(2) still prints decimal. An
  // explicit undefined counts as no radix.
  if (!magic && argc > 0 && !JS_IsUndefined(argv[0])) {
    radix = js_read_radix(ctx, argv[0]);
    if (radix < 0) return JS_EXCEPTION;
  }
  return js_dtoa(ctx, d, radix, 0, JS_DTOA_VAR_FORMAT);
}

static JSValue js_number_toFixed(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  double d;
  if (js_this_float64(ctx, &d, this_val)) return JS_EXCEPTION;
  int f;
  // An undefined argument converts to 0 digits, so toFixed() rounds to an integer.
  if (JS_ToInt32Sat(ctx, &f, argv[0])) return JS_EXCEPTION;
  if (f < 0 || f > 100) return JS_ThrowRangeError(ctx, "invalid number of digits");
  // Comes after the range check, so a bad digit count throws even for huge values. Infinity also
  // leaves here, while NaN fails the comparison and goes on to js_dtoa.
  if (fabs(d) >= 1e21) return JS_ToStringFree(ctx, JS_NewFloat64(ctx, d));
  return js_dtoa(ctx, d, 10, f, JS_DTOA_FRAC_FORMAT);
}

static JSValue js_number_toExponential(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  double d;
  if (js_this_float64(ctx, &d, this_val)) return JS_EXCEPTION;
  int f;
  if (JS_ToInt32Sat(ctx, &f, argv[0])) return JS_EXCEPTION;
  // The order of these checks is visible to scripts: the argument is converted first and may
  // throw, then a non-finite value returns its text, and only then is the range checked.
  // Infinity.toExponential(200) is therefore "Infinity", not a RangeError.
  if (!isfinite(d)) return JS_ToStringFree(ctx, JS_NewFloat64(ctx, d));
  // Tests the argument and not f, because undefined has already become 0 in f and would look like
  // a request for no fraction digits.
  if (JS_IsUndefined(argv[0])) return js_dtoa(ctx, d, 10, 0, JS_DTOA_VAR_FORMAT | JS_DTOA_FORCE_EXP);
  if (f < 0 || f > 100) return JS_ThrowRangeError(ctx, "invalid number of digits");
  // The fixed format counts significant digits, so the one before the point is added: 12345 with f
  // = 2 asks for 3 digits and gives 1.23e+4.
  return js_dtoa(ctx, d, 10, f + 1, JS_DTOA_FIXED_FORMAT | JS_DTOA_FORCE_EXP);
}

static JSValue js_number_toPrecision(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  double d;
  if (js_this_float64(ctx, &d, this_val)) return JS_EXCEPTION;
  // Has to come before the conversion: undefined would become 0 and fail the range check below.
  if (JS_IsUndefined(argv[0])) return JS_ToStringFree(ctx, JS_NewFloat64(ctx, d));
  int p;
  if (JS_ToInt32Sat(ctx, &p, argv[0])) return JS_EXCEPTION;
  // As in toExponential, NaN and the infinities return their text before the range of p is
  // checked.
  if (!isfinite(d)) return JS_ToStringFree(ctx, JS_NewFloat64(ctx, d));
  if (p < 1 || p > 100) return JS_ThrowRangeError(ctx, "invalid number of digits");
  // p is the total of significant digits, not those after the point: 123.456 with p = 4 gives
  // 123.5.
  return js_dtoa(ctx, d, 10, p, JS_DTOA_FIXED_FORMAT);
}

// ---- Boolean.prototype ---------------------------------------------------------------------------

static JSValue js_boolean_toString(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  int b = js_this_boolean(ctx, this_val);
  // js_this_boolean has already thrown; without this test -1 would count as true below.
  if (b < 0) return JS_EXCEPTION;
  return JS_AtomToString(ctx, b ? JS_ATOM_true : JS_ATOM_false);
}

static JSValue js_boolean_valueOf(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  int b = js_this_boolean(ctx, this_val);
  if (b < 0) return JS_EXCEPTION;
  return JS_NewBool(ctx, b);
}

// ---- tables --------------------------------------------------------------------------------------

static const JSCFunctionListEntry js_number_funcs[] = {
    JS_ALIAS_BASE_DEF("parseInt", "parseInt", 0),
    JS_ALIAS_BASE_DEF("parseFloat", "parseFloat", 0),
    JS_CFUNC_DEF("isNaN", 1, js_number_isNaN),
    JS_CFUNC_DEF("isFinite", 1, js_number_isFinite),
    JS_CFUNC_DEF("isInteger", 1, js_number_isInteger),
    JS_CFUNC_DEF("isSafeInteger", 1, js_number_isSafeInteger),
    JS_PROP_DOUBLE_DEF("MAX_VALUE", 1.7976931348623157e308, 0),
    JS_PROP_DOUBLE_DEF("MIN_VALUE", 5e-324, 0),
    JS_PROP_DOUBLE_DEF("NaN", NAN, 0),
    JS_PROP_DOUBLE_DEF("NEGATIVE_INFINITY", -INFINITY, 0),
    JS_PROP_DOUBLE_DEF("POSITIVE_INFINITY", INFINITY, 0),
    JS_PROP_DOUBLE_DEF("EPSILON", 2.220446049250313e-16, 0),
    JS_PROP_DOUBLE_DEF("MAX_SAFE_INTEGER", 9007199254740991.0, 0),
    JS_PROP_DOUBLE_DEF("MIN_SAFE_INTEGER", -9007199254740991.0, 0),
    JS_CFUNC_DEF("morph", 3, js_number_morph),
};

static const JSCFunctionListEntry js_number_proto_funcs[] = {
    JS_CFUNC_DEF("toExponential", 1, js_number_toExponential),
    JS_CFUNC_DEF("toFixed", 1, js_number_toFixed),
    JS_CFUNC_DEF("toPrecision", 1, js_number_toPrecision),
    JS_CFUNC_MAGIC_DEF("toString", 1, js_number_toString, 0),
    JS_CFUNC_MAGIC_DEF("toLocaleString", 0, js_number_toString, 1),
    JS_CFUNC_DEF("valueOf", 0, js_number_valueOf),
};

static const JSCFunctionListEntry js_boolean_proto_funcs[] = {
    JS_CFUNC_DEF("toString", 0, js_boolean_toString),
    JS_CFUNC_DEF("valueOf", 0, js_boolean_valueOf),
};

// Works only on a real array. On a pointer, sizeof would measure the pointer and give a wrong
// count.
#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

void js_init_number_boolean(JSContext* ctx) {
  // Number.prototype is itself a Number object holding 0
  ctx->class_proto[JS_CLASS_NUMBER] = JS_NewObjectProtoClass(ctx, ctx->class_proto[JS_CLASS_OBJECT], JS_CLASS_NUMBER);
  // Gives the prototype a value that js_this_number accepts, so calling valueOf on
  // Number.prototype itself returns 0 instead of throwing.
  JS_SetObjectData(ctx, ctx->class_proto[JS_CLASS_NUMBER], JS_NewInt32(ctx, 0));
  JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_NUMBER], js_number_proto_funcs,
                             countof(js_number_proto_funcs));
  // The prototype has to exist by now, as it is passed in to be tied to the constructor. The
  // returned constructor object then receives the static functions and constants.
  JSValue number_obj =
      JS_NewGlobalCConstructor(ctx, "Number", js_number_constructor, 1, ctx->class_proto[JS_CLASS_NUMBER]);
  JS_SetPropertyFunctionList(ctx, number_obj, js_number_funcs, countof(js_number_funcs));

  // Boolean.prototype is itself a Boolean object holding false
  ctx->class_proto[JS_CLASS_BOOLEAN] = JS_NewObjectProtoClass(ctx, ctx->class_proto[JS_CLASS_OBJECT], JS_CLASS_BOOLEAN);
  // Without this value js_this_boolean would reject Boolean.prototype as a receiver.
  JS_SetObjectData(ctx, ctx->class_proto[JS_CLASS_BOOLEAN], JS_NewBool(ctx, false));
  JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_BOOLEAN], js_boolean_proto_funcs,
                             countof(js_boolean_proto_funcs));
  // The result is not kept because Boolean has no static functions to attach.
  JS_NewGlobalCConstructor(ctx, "Boolean", js_boolean_constructor, 1, ctx->class_proto[JS_CLASS_BOOLEAN]);
}
