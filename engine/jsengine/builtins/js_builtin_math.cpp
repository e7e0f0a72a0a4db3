// The global Math object: min and max with their integer fast path, the
// bit-level round, the xorshift64* random generator of each context and
// the C library's functions behind the rest.
#include <math.h>

#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_operators.h"

// ---- min and max ---------------------------------------------------------------------------------

// Both zeros: AND of the bits keeps +0 for max, OR keeps -0 for min.
static double js_double_max(double a, double b) {
  // a == 0 is true for -0 as well, and C leaves open which zero fmax returns for a mixed pair, so
  // zeros are settled on the sign bit. For +0 and -0 the AND clears bit 63 and yields +0; only two
  // negative zeros keep it set.
  if (a == 0 && b == 0) {
    uint64_t ua, ub;
    memcpy(&ua, &a, 8);
    memcpy(&ub, &b, 8);
    ua &= ub;
    memcpy(&a, &ua, 8);
    return a;
  }
  return fmax(a, b);
}

static double js_double_min(double a, double b) {
  // Mirror of the max case: one -0 is enough for the OR to set bit 63, so min(+0, -0) is -0 in
  // either argument order.
  if (a == 0 && b == 0) {
    uint64_t ua, ub;
    memcpy(&ua, &a, 8);
    memcpy(&ub, &b, 8);
    ua |= ub;
    memcpy(&a, &ua, 8);
    return a;
  }
  return fmin(a, b);
}

// magic 0: min, 1: max
static JSValue js_math_min_max(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
  bool is_max = magic != 0;
  // With no arguments the result is the identity of the operation: any number beats -Infinity in
  // max and +Infinity in min.
  if (argc == 0) return __JS_NewFloat64(ctx, is_max ? -INFINITY : INFINITY);
  int i;
  double r;
  // While the arguments are int-tagged they need neither conversion nor NaN and signed-zero
  // handling, so a plain compare is enough.
  if (JS_VALUE_GET_TAG(argv[0]) == JS_TAG_INT) {
    int32_t a = JS_VALUE_GET_INT(argv[0]);
    for (i = 1; i < argc; i++) {
      if (JS_VALUE_GET_TAG(argv[i]) != JS_TAG_INT) break;
      int32_t b = JS_VALUE_GET_INT(argv[i]);
      a = is_max ? (a > b ? a : b) : (a < b ? a : b);
    }
    if (i == argc) return JS_NewInt32(ctx, a);
    // A non-int argument ended the fast path, and i still points at it. For max(3, 7, 2.5) the
    // loop stops at i = 2 with a = 7, and the double loop resumes there with r = 7.0, so no
    // argument is skipped or converted twice.
    r = a;
  } else {
    if (JS_ToFloat64(ctx, &r, argv[0])) return JS_EXCEPTION;
    i = 1;
  }
  for (; i < argc; i++) {
    double b;
    // a NaN result still converts the later arguments
    if (JS_ToFloat64(ctx, &b, argv[i])) return JS_EXCEPTION;
    // NaN has to be handled before the helpers, because fmax and fmin drop a NaN operand:
    // fmax(NaN, 1) is 1. Once r is NaN it stays NaN.
    if (!isnan(r)) {
      if (isnan(b))
        r = b;
      else
        r = is_max ? js_double_max(r, b) : js_double_min(r, b);
    }
  }
  return JS_NewFloat64(ctx, r);
}

// ---- number-to-number functions ------------------------------------------------------------------

static double js_fabs(double d) { return fabs(d); }
static double js_floor(double d) { return floor(d); }
static double js_ceil(double d) { return ceil(d); }
static double js_trunc(double d) { return trunc(d); }
static double js_sqrt(double d) { return sqrt(d); }
static double js_acos(double d) { return acos(d); }
static double js_asin(double d) { return asin(d); }
static double js_atan(double d) { return atan(d); }
static double js_atan2(double y, double x) { return atan2(y, x); }
static double js_cos(double d) { return cos(d); }
static double js_exp(double d) { return exp(d); }
static double js_log(double d) { return log(d); }
static double js_sin(double d) { return sin(d); }
static double js_tan(double d) { return tan(d); }
static double js_cosh(double d) { return cosh(d); }
static double js_sinh(double d) { return sinh(d); }
static double js_tanh(double d) { return tanh(d); }
static double js_acosh(double d) { return acosh(d); }
static double js_asinh(double d) { return asinh(d); }
static double js_atanh(double d) { return atanh(d); }
static double js_expm1(double d) { return expm1(d); }
static double js_log1p(double d) { return log1p(d); }
static double js_log2(double d) { return log2(d); }
static double js_log10(double d) { return log10(d); }
static double js_cbrt(double d) { return cbrt(d); }
// The narrowing cast does the rounding to single precision; widening back is exact. For example
// 0.1 becomes 0.10000000149011612.
static double js_fround(double d) { return static_cast<double>(static_cast<float>(d)); }

static double js_math_sign(double a) {
  // NaN, +0 and -0 are their own result, so the argument is returned as it is, with the sign of a
  // zero intact.
  if (isnan(a) || a == 0.0) return a;
  return a < 0 ? -1 : 1;
}

// Rounds halves toward +Infinity on the bits, keeping the sign of x.
static double js_math_round_half_up(double a) {
  uint64_t u;
  memcpy(&u, &a, 8);
  // The biased exponent picks the case: below 1023 means |a| < 1, and from 1075 on there are no
  // fraction bits left (or the value is infinite or NaN), so a passes through unchanged. Working
  // on the bits avoids the error of floor(a + 0.5), which turns 0.49999999999999994 into 1; here
  // its exponent 1021 gives 0.
  int e = static_cast<int>((u >> 52) & 0x7ff);
  uint64_t sign = u >> 63;
  if (e < 1023) {
    // |a| < 1: ±1 from 0.5 on, except -0.5 which rounds up to -0
    if (e == 1022 && u != 0xbfe0000000000000ull)
      u = (sign << 63) | (static_cast<uint64_t>(1023) << 52);
    else
      u = sign << 63;
  } else if (e < 1075) {
    // one is the mantissa bit worth 1. Adding half of it and clearing everything below rounds to
    // nearest; subtracting the sign makes negative halves fall short of the carry. With 2.5, e is
    // 1024 and one is 2^51: the sum carries into that bit and gives 3, while -2.5 stays just under
    // it and gives -2. A carry out of the mantissa raises the exponent correctly, as in 3.5 to 4.
    uint64_t one = static_cast<uint64_t>(1) << (1075 - e);
    u += (one >> 1) - sign;
    u &= ~(one - 1);
  }
  memcpy(&a, &u, 8);
  return a;
}

// ---- the other functions -------------------------------------------------------------------------

static JSValue js_math_hypot(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  double r = 0;
  if (argc > 0) {
    if (JS_ToFloat64(ctx, &r, argv[0])) return JS_EXCEPTION;
    // The pairwise loop would not run for a single argument, so the sign has to be removed here:
    // hypot(-3) is 3.
    if (argc == 1) {
      r = fabs(r);
    } else {
      for (int i = 1; i < argc; i++) {
        double b;
        if (JS_ToFloat64(ctx, &b, argv[i])) return JS_EXCEPTION;
        // Folds from the left, so hypot(3, 4, 12) goes through 5 to 13. The C function avoids
        // overflow in the squares and returns Infinity for an infinite operand even when the other
        // is NaN, so the loop must not stop early at NaN.
        r = hypot(r, b);
      }
    }
  }
  return JS_NewFloat64(ctx, r);
}

static JSValue js_math_imul(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  uint32_t a, b;
  if (JS_ToUint32(ctx, &a, argv[0])) return JS_EXCEPTION;
  if (JS_ToUint32(ctx, &b, argv[1])) return JS_EXCEPTION;
  // The product is taken unsigned because it then wraps modulo 2^32, where signed overflow would
  // be undefined. 0xffffffff times 5 leaves 0xfffffffb, which is -5.
  return JS_NewInt32(ctx, static_cast<int32_t>(a * b));
}

static JSValue js_math_clz32(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  uint32_t a;
  if (JS_ToUint32(ctx, &a, argv[0])) return JS_EXCEPTION;
  // Zero has no set bit to find and is answered here, without calling the helper; 1 gives 31.
  return JS_NewInt32(ctx, a == 0 ? 32 : clz32(a));
}

// xorshift64*
static uint64_t js_random_next(uint64_t* pstate) {
  // The state must never be zero, since the shifts and XORs map zero to itself. The multiplication
  // scrambles only the returned value; the state keeps x from before it.
  uint64_t x = *pstate;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  *pstate = x;
  return x * 0x2545F4914F6CDD1Dull;
}

static JSValue js_math_random(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  // The top 52 bits of the output become the mantissa under exponent 0x3ff, which makes a double
  // in [1, 2). Subtracting 1 then gives [0, 1), so 1 itself is never returned.
  uint64_t v = (js_random_next(&ctx->random_state) >> 12) | (static_cast<uint64_t>(0x3ff) << 52);
  double d;
  memcpy(&d, &v, 8);
  return __JS_NewFloat64(ctx, d - 1.0);
}

static void js_random_seed(JSContext* ctx) {
  js_timeval tv;
  js_gettimeofday(&tv, nullptr);
  uint64_t seed = static_cast<uint64_t>(tv.tv_sec) * 1000000 + static_cast<uint64_t>(tv.tv_usec);
  // Zero would lock the generator at zero, hence the replacement by 1.
  ctx->random_state = seed ? seed : 1;
}

// ---- table ---------------------------------------------------------------------------------------

static const JSCFunctionListEntry js_math_funcs[] = {
    JS_CFUNC_MAGIC_DEF("min", 2, js_math_min_max, 0),
    JS_CFUNC_MAGIC_DEF("max", 2, js_math_min_max, 1),
    JS_CFUNC_SPECIAL_DEF("abs", 1, f_f, js_fabs),
    JS_CFUNC_SPECIAL_DEF("floor", 1, f_f, js_floor),
    JS_CFUNC_SPECIAL_DEF("ceil", 1, f_f, js_ceil),
    JS_CFUNC_SPECIAL_DEF("round", 1, f_f, js_math_round_half_up),
    JS_CFUNC_SPECIAL_DEF("sqrt", 1, f_f, js_sqrt),
    JS_CFUNC_SPECIAL_DEF("acos", 1, f_f, js_acos),
    JS_CFUNC_SPECIAL_DEF("asin", 1, f_f, js_asin),
    JS_CFUNC_SPECIAL_DEF("atan", 1, f_f, js_atan),
    JS_CFUNC_SPECIAL_DEF("atan2", 2, f_f_f, js_atan2),
    JS_CFUNC_SPECIAL_DEF("cos", 1, f_f, js_cos),
    JS_CFUNC_SPECIAL_DEF("exp", 1, f_f, js_exp),
    JS_CFUNC_SPECIAL_DEF("log", 1, f_f, js_log),
    JS_CFUNC_SPECIAL_DEF("pow", 2, f_f_f, js_math_pow),
    JS_CFUNC_SPECIAL_DEF("sin", 1, f_f, js_sin),
    JS_CFUNC_SPECIAL_DEF("tan", 1, f_f, js_tan),
    JS_CFUNC_SPECIAL_DEF("trunc", 1, f_f, js_trunc),
    JS_CFUNC_SPECIAL_DEF("sign", 1, f_f, js_math_sign),
    JS_CFUNC_SPECIAL_DEF("cosh", 1, f_f, js_cosh),
    JS_CFUNC_SPECIAL_DEF("sinh", 1, f_f, js_sinh),
    JS_CFUNC_SPECIAL_DEF("tanh", 1, f_f, js_tanh),
    JS_CFUNC_SPECIAL_DEF("acosh", 1, f_f, js_acosh),
    JS_CFUNC_SPECIAL_DEF("asinh", 1, f_f, js_asinh),
    JS_CFUNC_SPECIAL_DEF("atanh", 1, f_f, js_atanh),
    JS_CFUNC_SPECIAL_DEF("expm1", 1, f_f, js_expm1),
    JS_CFUNC_SPECIAL_DEF("log1p", 1, f_f, js_log1p),
    JS_CFUNC_SPECIAL_DEF("log2", 1, f_f, js_log2),
    JS_CFUNC_SPECIAL_DEF("log10", 1, f_f, js_log10),
    JS_CFUNC_SPECIAL_DEF("cbrt", 1, f_f, js_cbrt),
    JS_CFUNC_DEF("hypot", 2, js_math_hypot),
    JS_CFUNC_DEF("random", 0, js_math_random),
    JS_CFUNC_SPECIAL_DEF("fround", 1, f_f, js_fround),
    JS_CFUNC_DEF("imul", 2, js_math_imul),
    JS_CFUNC_DEF("clz32", 1, js_math_clz32),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Math", JS_PROP_CONFIGURABLE),
    JS_PROP_DOUBLE_DEF("E", 2.718281828459045, 0),
    JS_PROP_DOUBLE_DEF("LN10", 2.302585092994046, 0),
    JS_PROP_DOUBLE_DEF("LN2", 0.6931471805599453, 0),
    JS_PROP_DOUBLE_DEF("LOG2E", 1.4426950408889634, 0),
    JS_PROP_DOUBLE_DEF("LOG10E", 0.4342944819032518, 0),
    JS_PROP_DOUBLE_DEF("PI", 3.141592653589793, 0),
    JS_PROP_DOUBLE_DEF("SQRT1_2", 0.7071067811865476, 0),
    JS_PROP_DOUBLE_DEF("SQRT2", 1.4142135623730951, 0),
};
// The count is repeated as a literal in js_math_obj below, so adding or removing an entry means
// changing both numbers.
static_assert(sizeof(js_math_funcs) / sizeof(js_math_funcs[0]) == 44, "the Math table has 44 entries");

static const JSCFunctionListEntry js_math_obj[] = {
    JS_OBJECT_DEF("Math", js_math_funcs, 44, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE),
};

void js_init_math(JSContext* ctx) {
  // Gives this context's generator its nonzero state before Math.random becomes reachable through
  // the global object.
  js_random_seed(ctx);
  JS_SetPropertyFunctionList(ctx, ctx->global_obj, js_math_obj, 1);
}
