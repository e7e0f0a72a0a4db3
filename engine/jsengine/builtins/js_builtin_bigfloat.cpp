// BigFloat and BigFloatEnv: binary floating-point numbers of selectable
// precision and exponent width. Arithmetic rounds to a floating-point
// environment: the context's current one (fp_env) or a BigFloatEnv object
// passed as the last argument of a BigFloat function. Only those functions
// accumulate status bits into the environment they used; operators,
// constants, parsing and conversions drop them and only turn an allocation
// failure into the out-of-memory error.
#include <math.h>

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_number.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

// Works only on true arrays such as the function tables below; on a pointer it would divide the
// pointer's size by the element's and give a wrong count.
#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

// the status bits an environment accumulates
#define FLOAT_ENV_STATUS_MASK \
  (BF_ST_INVALID_OPERATION | BF_ST_DIVIDE_BY_ZERO | BF_ST_OVERFLOW | BF_ST_UNDERFLOW | BF_ST_INEXACT)
// The exponent-width bits at their place inside a flags word, used to carry that setting over from
// an environment or to clear it before a new width is stored.
#define EXP_BITS_FIELD (BF_EXP_BITS_MASK << BF_EXP_BITS_SHIFT)
// The widest exponent field a script may ask for, and the one used when a precision is given
// without a width.
#define FLOAT_ENV_EXP_BITS_MAX 29
#define FLOAT_ENV_PREC_MIN 2

// A number record viewed from a value (JS_ToBigFloat): the value's own
// record, or one built in buf that release_view deletes.
static void release_view(bf_t* a, bf_t* buf) {
  // The address tells who owns the digits. A record outside buf belongs to the value it was viewed
  // from and goes away with that value, so deleting it here would free it twice.
  if (a == buf) bf_delete(buf);
}

// A new big float holding zero, its record in *pr; JS_EXCEPTION after the
// out-of-memory error.
static JSValue new_bigfloat(JSContext* ctx, bf_t** pr) {
  // *pr points into the returned value and is no separate allocation: it stays usable while the
  // value is alive, and freeing the value frees the record too.
  JSValue val = JS_NewBigFloat(ctx);
  *pr = JS_IsException(val) ? nullptr : JS_GetBigFloat(val);
  return val;
}

// The result of an operation that drops its status: the value, or the
// out-of-memory error (the value released).
static JSValue check_no_memory(JSContext* ctx, JSValue val, int status) {
  // Only this bit matters here; inexact, overflow and the other bits pass through with the value
  // kept. Callers that accumulate status must do so themselves before or after this call.
  if (status & BF_ST_NO_MEMORY) {
    JS_FreeValue(ctx, val);
    return JS_ThrowOutOfMemory(ctx);
  }
  return val;
}

// Accepts a primitive big float or a BigFloat object wrapping one, and returns a new reference
// that the caller must free. BigFloat.prototype is a plain object, so calling its methods on
// itself ends in the TypeError.
static JSValue js_this_bigfloat(JSContext* ctx, JSValueConst this_val) {
  if (JS_VALUE_GET_TAG(this_val) == JS_TAG_BIG_FLOAT) return JS_DupValue(ctx, this_val);
  if (JS_VALUE_GET_TAG(this_val) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(this_val);
    // The slot's tag is tested as well as the class, because callers pass the result straight to
    // JS_GetBigFloat, which needs a big float.
    if (p->class_id == JS_CLASS_BIG_FLOAT && JS_VALUE_GET_TAG(p->u.object_data) == JS_TAG_BIG_FLOAT)
      return JS_DupValue(ctx, p->u.object_data);
  }
  return JS_ThrowTypeError(ctx, "not a bigfloat");
}

// The environment argument argv[index] when argc reaches it, else the
// context's environment; null after "BigFloatEnv object expected".
static JSFloatEnvState* env_argument(JSContext* ctx, int argc, JSValueConst* argv, int index) {
  // The count of arguments decides, not their value: an explicit undefined in the last position
  // counts as given and is refused instead of falling back to the context. The pointer belongs to
  // the context or to the argument object, so callers don't free it.
  if (argc <= index) return &ctx->fp_env;
  return static_cast<JSFloatEnvState*>(JS_GetOpaque2(ctx, argv[index], JS_CLASS_FLOAT_ENV));
}

// ---- text ------------------------------------------------------------------------------------------

static bool radix_is_pow2(int radix) { return (radix & (radix - 1)) == 0; }

// Shared by toString, toFixed, toPrecision, toExponential and the runtime's to-string entry. The
// format bits in flags decide what prec means: unused for the free format, digits after the point
// for BF_FMT_FRAC, significant digits for BF_FMT_FIXED. val1 stays owned by the caller.
static JSValue js_bigfloat_to_text(JSContext* ctx, JSValueConst val1, int radix, limb_t prec, bf_flags_t flags) {
  JSValue val = JS_ToNumeric(ctx, val1);
  if (JS_IsException(val)) return val;
  // The view may be val's own record, so val must stay alive until the text has been made.
  bf_t buf, *a = JS_ToBigFloat(ctx, &buf, val);
  if (!a) {
    JS_FreeValue(ctx, val);
    return JS_EXCEPTION;
  }
  // a zero is printed without its sign
  int saved_sign = a->sign;
  // This may write into a record shared with other holders of the same big float, so the sign
  // saved above has to be put back before the function returns.
  if (bf_is_zero(a)) a->sign = 0;
  flags |= BF_FMT_JS_STYLE;
  char* str = nullptr;
  size_t len = 0;
  if ((flags & BF_FTOA_FORMAT_MASK) == BF_FMT_FREE_MIN) {
    // A binary number has a finite expansion in bases 2, 4, 8, 16 and 32, so it is printed
    // exactly. In base 10 or 3 the shortest form depends on a precision, which the other branch
    // chooses.
    if (radix_is_pow2(radix)) {
      str = bf_ftoa(&len, a, radix, BF_PREC_INF, flags);
    } else {
      // the shortest text that reads back to the value at its own precision
      limb_t rprec;
      // Only the exponent width and the subnormal setting are taken from the environment. Its
      // rounding mode is left out, so the text doesn't change with a directed mode such as RNDU.
      bf_flags_t rflags;
      int tag = JS_VALUE_GET_TAG(val);
      if (tag == JS_TAG_BIG_FLOAT || tag == JS_TAG_BIG_INT) {
        rprec = ctx->fp_env.prec;
        rflags = ctx->fp_env.flags & (BF_FLAG_SUBNORMAL | EXP_BITS_FIELD);
      } else {
        // Any other numeric value prints by the rules of an IEEE double: 53 bits of precision, 11
        // exponent bits, subnormals allowed.
        rprec = 53;
        rflags = bf_set_exp_bits(11) | BF_FLAG_SUBNORMAL;
      }
      // Rounding is done on a copy because a may be the value's own record. A big float with more
      // bits than the context's precision is therefore printed as rounded to that precision. If
      // either step runs out of memory, str stays null and the error is raised below.
      bf_t b;
      bf_init(ctx->bf_ctx, &b);
      if (!(bf_set(&b, a) & BF_ST_NO_MEMORY) && !(bf_round(&b, rprec, rflags | BF_RNDN) & BF_ST_NO_MEMORY))
        str = bf_ftoa(&len, &b, radix, rprec, flags | rflags);
      bf_delete(&b);
    }
  } else {
    str = bf_ftoa(&len, a, radix, prec, flags);
  }
  // Must come before release_view, which may delete the record being written.
  a->sign = saved_sign;
  release_view(a, &buf);
  JS_FreeValue(ctx, val);
  if (!str) return JS_ThrowOutOfMemory(ctx);
  JSValue ret = JS_NewStringLen(ctx, str, len);
  // The text was allocated through the bignum context, so it is returned there once the string has
  // been built from it.
  bf_free(ctx->bf_ctx, str);
  return ret;
}

// The form used for implicit conversion: base 10 and the shortest digits, the same as toString
// without arguments.
static JSValue js_bigfloat_to_string_op(JSContext* ctx, JSValueConst val) {
  return js_bigfloat_to_text(ctx, val, 10, 0, BF_RNDN | BF_FMT_FREE_MIN);
}

// The from-string entry of the big-float table: a literal (ATOD_ACCEPT_SUFFIX)
// is read exactly with its decimal exponent returned; other texts at the
// context's precision.
static JSValue js_string_to_bigfloat(JSContext* ctx, const char* buf, int radix, int flags, slimb_t* pexponent) {
  bf_t* a;
  JSValue val = new_bigfloat(ctx, &a);
  if (JS_IsException(val)) return val;
  int status;
  // No precision limit applies on this path, so the digits of a literal are not tied to the
  // environment in force while it is parsed. js_bigfloat_scale10 is the counterpart that
  // multiplies a mantissa by its power of ten, rounding to the precision in force when it runs.
  if ((flags & ATOD_ACCEPT_SUFFIX) && pexponent) {
    status = bf_atof2(a, pexponent, buf, nullptr, radix, BF_PREC_INF, BF_RNDZ | BF_PARSE_RETURN_EXP);
  } else {
    status = bf_atof(a, buf, nullptr, radix, ctx->fp_env.prec, ctx->fp_env.flags);
  }
  return check_no_memory(ctx, val, status);
}

// ---- the operation entries of bigfloat_ops ---------------------------------------------------------------

static int js_bigfloat_unary_op(JSContext* ctx, JSValue* pres, int op, JSValue op1) {
  *pres = JS_UNDEFINED;
  // Refused before anything is allocated, so op1 is the only thing to release.
  if (op == OP_plus && !is_math_mode(ctx)) {
    JS_FreeValue(ctx, op1);
    JS_ThrowTypeError(ctx, "bigfloat argument with unary +");
    return -1;
  }
  bf_t* r;
  JSValue res = new_bigfloat(ctx, &r);
  if (JS_IsException(res)) {
    JS_FreeValue(ctx, op1);
    return -1;
  }
  bf_t buf, *a = JS_ToBigFloat(ctx, &buf, op1);
  if (!a) {
    JS_FreeValue(ctx, res);
    JS_FreeValue(ctx, op1);
    return -1;
  }
  int status;
  switch (op) {
    // Negation and unary plus copy the operand with all its bits, while increment and decrement
    // round to the context's precision. At 53 bits, 2^60 + 1 therefore comes out as 2^60.
    case OP_neg:
      status = bf_set(r, a);
      bf_neg(r);
      break;
    case OP_inc:
    case OP_dec: status = bf_add_si(r, a, op == OP_inc ? 1 : -1, ctx->fp_env.prec, ctx->fp_env.flags); break;
    default:  // unary plus in math mode
      status = bf_set(r, a);
      break;
  }
  // The order matters: a may point into op1, so op1 is freed only after the result has been
  // computed and the view released.
  release_view(a, &buf);
  JS_FreeValue(ctx, op1);
  res = check_no_memory(ctx, res, status);
  if (JS_IsException(res)) return -1;
  *pres = res;
  return 0;
}

// Rounds the product straight to the double format, with 53 bits, 11 exponent bits and subnormals,
// so that bf_get_float64 finds a value that already fits. Rounding first to a wider precision and
// then to a double could give a different last bit.
static JSValue js_bigfloat_scale10_to_double(JSContext* ctx, const bf_t* a, int64_t exponent) {
  bf_t r;
  bf_init(ctx->bf_ctx, &r);
  int status = bf_mul_pow_radix(&r, a, 10, exponent, 53, bf_set_exp_bits(11) | BF_RNDN | BF_FLAG_SUBNORMAL);
  double d = 0;
  if (!(status & BF_ST_NO_MEMORY)) bf_get_float64(&r, &d, BF_RNDN);
  bf_delete(&r);
  // status is tested again after the cleanup so that r is deleted on both paths; d is still 0 in
  // the failing case and isn't returned.
  if (status & BF_ST_NO_MEMORY) return JS_ThrowOutOfMemory(ctx);
  return __JS_NewFloat64(ctx, d);
}

// sp[-2] mantissa, sp[-1] decimal exponent: the mantissa times 10^exponent
// replaces the mantissa; the interpreter pops the exponent slot.
static int js_bigfloat_scale10(JSContext* ctx, JSValue* sp) {
  bf_t* r;
  JSValue res = new_bigfloat(ctx, &r);
  if (JS_IsException(res)) return -1;
  bf_t buf, *a = JS_ToBigFloat(ctx, &buf, sp[-2]);
  if (!a) {
    JS_FreeValue(ctx, res);
    return -1;
  }
  int64_t e;
  int ret;
  if (JS_VALUE_GET_TAG(sp[-1]) == JS_TAG_BIG_INT) {
    // With flags 0 an exponent outside the int64 range is clamped to the nearest bound instead of
    // wrapping, so a huge exponent keeps its sign.
    bf_get_int64(&e, JS_GetBigInt(sp[-1]), 0);
    ret = 0;
  } else {
    ret = JS_ToInt64(ctx, &e, sp[-1]);
  }
  if (ret) {
    release_view(a, &buf);
    JS_FreeValue(ctx, res);
    return -1;
  }
  int status = bf_mul_pow_radix(r, a, 10, e, ctx->fp_env.prec, ctx->fp_env.flags);
  release_view(a, &buf);
  res = check_no_memory(ctx, res, status);
  if (JS_IsException(res)) return -1;
  // The old operands are released only now that nothing can fail any more. The exponent slot
  // becomes undefined so that the interpreter's pop has no reference left to drop.
  JS_FreeValue(ctx, sp[-2]);
  JS_FreeValue(ctx, sp[-1]);
  sp[-2] = res;
  sp[-1] = JS_UNDEFINED;
  return 0;
}

// ---- BigFloat's constants and functions --------------------------------------------------------------

enum {
  CONST_PI,
  CONST_LN2,
  CONST_MIN_VALUE,
  CONST_MAX_VALUE,
  CONST_EPSILON,
};

// Computed anew on each read from the context's current precision and flags, so BigFloat.PI read
// inside a setPrec callback has that callback's precision. The bits of each step are joined with
// |= so that an allocation failure in an early step still reaches check_no_memory.
static JSValue js_bigfloat_get_const(JSContext* ctx, JSValueConst this_val, int magic) {
  bf_t* r;
  JSValue val = new_bigfloat(ctx, &r);
  if (JS_IsException(val)) return val;
  limb_t prec = ctx->fp_env.prec;
  bf_flags_t flags = ctx->fp_env.flags;
  // Half the span of the exponent field. With 11 exponent bits this is 1 << 10 = 1024, the bound
  // of a double.
  slimb_t e_range = slimb_t(1) << (bf_get_exp_bits(flags) - 1);
  int status = 0;
  switch (magic) {
    case CONST_PI: status = bf_const_pi(r, prec, flags); break;
    case CONST_LN2: status = bf_const_log2(r, prec, flags); break;
    case CONST_MIN_VALUE: {
      // The smallest normal number is 2^(2 - e_range), and subnormals reach prec - 1 binary places
      // lower. For 53 bits and 11 exponent bits: 2 - 1024 = -1022, then -1022 - 52 = -1074, which
      // is Number.MIN_VALUE.
      slimb_t e = 2 - e_range;
      if (flags & BF_FLAG_SUBNORMAL) e -= static_cast<slimb_t>(prec) - 1;
      status = bf_set_ui(r, 1);
      status |= bf_mul_2exp(r, e, BF_PREC_INF, BF_RNDZ);
      break;
    }
    case CONST_MAX_VALUE:
      // Builds 2^prec - 1, a mantissa of prec one bits, and shifts it to the top of the range. For
      // a double this is (2^53 - 1) * 2^971, since 1024 - 53 = 971. The steps run without a
      // precision limit so that the subtraction stays exact.
      status = bf_set_ui(r, 1);
      status |= bf_mul_2exp(r, static_cast<slimb_t>(prec), BF_PREC_INF, BF_RNDZ);
      status |= bf_add_si(r, r, -1, BF_PREC_INF, BF_RNDZ);
      status |= bf_mul_2exp(r, e_range - static_cast<slimb_t>(prec), BF_PREC_INF, BF_RNDZ);
      break;
    default:  // CONST_EPSILON
      // The gap between 1 and the next larger number, 2^(1 - prec); at 53 bits that is 2^-52.
      status = bf_set_ui(r, 1);
      status |= bf_mul_2exp(r, 1 - static_cast<slimb_t>(prec), BF_PREC_INF, BF_RNDZ);
      break;
  }
  return check_no_memory(ctx, val, status);
}

// Arguments are text, radix and environment, converted in that order; the first one that fails
// decides the error.
static JSValue js_bigfloat_parseFloat(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  const char* str = JS_ToCString(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (!str) return JS_EXCEPTION;
  int radix = 0;
  // Declared here without initializers because C++ doesn't allow goto fail to jump over an
  // initialization.
  JSFloatEnvState* env;
  bf_t* r;
  JSValue val;
  int status;
  if (argc > 1 && JS_ToInt32(ctx, &radix, argv[1])) goto fail;
  // 0 is let through to bf_atof as "no radix given"; an undefined argument also converts to 0. The
  // values 1 and 37 raise the RangeError.
  if (radix != 0 && (radix < 2 || radix > 36)) {
    JS_ThrowRangeError(ctx, "radix must be between 2 and 36");
    goto fail;
  }
  env = env_argument(ctx, argc, argv, 2);
  if (!env) goto fail;
  val = new_bigfloat(ctx, &r);
  if (JS_IsException(val)) goto fail;
  // a text that is not a number leaves NaN
  status = bf_atof(r, str, nullptr, radix, env->prec, env->flags);
  JS_FreeCString(ctx, str);
  return check_no_memory(ctx, val, status);
fail:
  JS_FreeCString(ctx, str);
  return JS_EXCEPTION;
}

// magic 0 isFinite, 1 isNaN: false for anything but a big float
static JSValue js_bigfloat_is(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic) {
  JSValueConst v = argc > 0 ? argv[0] : JS_UNDEFINED;
  // The argument isn't converted, so an ordinary number NaN or a BigFloat wrapper object gives
  // false for both questions.
  if (JS_VALUE_GET_TAG(v) != JS_TAG_BIG_FLOAT) return JS_FALSE;
  const bf_t* a = JS_GetBigFloat(v);
  return JS_NewBool(ctx, magic ? bf_is_nan(a) : bf_is_finite(a));
}

// Selectors carried as the magic number of the function tables. FLOOR, CEIL, ROUND and TRUNC must
// stay consecutive and in this order, because js_bigfloat_unary_fn uses their distance from
// MATH_FLOOR as an array index.
enum {
  MATH_ABS = 0,
  MATH_FLOOR = 1,
  MATH_CEIL = 2,
  MATH_ROUND = 3,
  MATH_TRUNC = 4,
  MATH_SQRT = 5,
  MATH_FPROUND = 6,
  MATH_ACOS = 7,
  MATH_ASIN = 8,
  MATH_ATAN = 9,
  MATH_ATAN2 = 10,
  MATH_COS = 11,
  MATH_EXP = 12,
  MATH_LOG = 13,
  MATH_POW = 14,
  MATH_SIN = 15,
  MATH_TAN = 16,
  MATH_FMOD = 17,
  MATH_REM = 18,
  MATH_SIGN = 19,
  MATH_ADD = 20,
  MATH_SUB = 21,
  MATH_MUL = 22,
  MATH_DIV = 23,
};

// ToNumeric of v viewed as a number record (values other than numbers and
// binary big numbers read as NaN); *pval holds the converted value.
static bf_t* numeric_argument(JSContext* ctx, JSValue* pval, bf_t* buf, JSValueConst v) {
  *pval = JS_ToNumeric(ctx, v);
  // On a null return nothing is left for the caller to free. On success the caller must release
  // the view first and free *pval after it, since the record may live inside *pval.
  if (JS_IsException(*pval)) return nullptr;
  bf_t* a = JS_ToBigFloat(ctx, buf, *pval);
  if (!a) {
    JS_FreeValue(ctx, *pval);
    *pval = JS_UNDEFINED;
  }
  return a;
}

// One argument, then an optional environment. The argument is converted first, which may run
// script, and the environment's settings are read only afterwards, so changes made during the
// conversion count.
static JSValue js_bigfloat_unary_fn(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic) {
  JSValue xval;
  bf_t buf, *a = numeric_argument(ctx, &xval, &buf, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (!a) return JS_EXCEPTION;
  JSFloatEnvState* env = env_argument(ctx, argc, argv, 1);
  bf_t* r;
  JSValue res = env ? new_bigfloat(ctx, &r) : JS_EXCEPTION;
  if (JS_IsException(res)) {
    release_view(a, &buf);
    JS_FreeValue(ctx, xval);
    return JS_EXCEPTION;
  }
  limb_t prec = env->prec;
  bf_flags_t flags = env->flags;
  int status = 0;
  bool accumulate = true;
  switch (magic) {
    case MATH_ABS:
      // Copied in full and not rounded to the environment. Clearing the sign also turns -0 into 0.
      status = bf_set(r, a);
      r->sign = 0;
      accumulate = false;
      break;
    case MATH_FLOOR:
    case MATH_CEIL:
    case MATH_ROUND:
    case MATH_TRUNC: {
      // In the order of the selectors FLOOR, CEIL, ROUND, TRUNC. For -2.5 they give -3, -2, -3 and
      // -2: round takes ties away from zero, unlike Math.round, which gives -2.
      static const int modes[4] = {BF_RNDD, BF_RNDU, BF_RNDNA, BF_RNDZ};
      // The full value is copied and then cut to an integer, so the environment's precision and
      // rounding mode play no part; the environment only collects the status.
      status = bf_set(r, a);
      if (!(status & BF_ST_NO_MEMORY)) status |= bf_rint(r, modes[magic - MATH_FLOOR]);
      break;
    }
    case MATH_FPROUND:
      // The one selector whose whole purpose is rounding: the argument is brought to the
      // environment's precision, exponent range and rounding mode.
      status = bf_set(r, a);
      if (!(status & BF_ST_NO_MEMORY)) status |= bf_round(r, prec, flags);
      break;
    case MATH_SQRT: status = bf_sqrt(r, a, prec, flags); break;
    case MATH_ACOS: status = bf_acos(r, a, prec, flags); break;
    case MATH_ASIN: status = bf_asin(r, a, prec, flags); break;
    case MATH_ATAN: status = bf_atan(r, a, prec, flags); break;
    case MATH_COS: status = bf_cos(r, a, prec, flags); break;
    case MATH_EXP: status = bf_exp(r, a, prec, flags); break;
    case MATH_LOG: status = bf_log(r, a, prec, flags); break;
    case MATH_SIN: status = bf_sin(r, a, prec, flags); break;
    case MATH_TAN: status = bf_tan(r, a, prec, flags); break;
    // Also catches a selector that has no case above, so a new table entry needs its own case or
    // it silently returns the sign.
    default:  // MATH_SIGN: NaN and zeros as they are, else +1 or -1
      if (bf_is_nan(a) || bf_is_zero(a)) {
        status = bf_set(r, a);
      } else {
        status = bf_set_si(r, a->sign ? -1 : 1);
      }
      accumulate = false;
      break;
  }
  release_view(a, &buf);
  JS_FreeValue(ctx, xval);
  // Bits are added and never removed here, so a flag stays raised until clearStatus or its setter
  // clears it. An operation that ran out of memory leaves the environment untouched.
  if (accumulate && !(status & BF_ST_NO_MEMORY)) env->status |= status & FLOAT_ENV_STATUS_MASK;
  return check_no_memory(ctx, res, status);
}

// Two operands, then an optional environment. res starts as the exception, and failures after the
// first operand skip the computation and share the cleanup at the end.
static JSValue js_bigfloat_binary_fn(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic) {
  JSValue aval, bval = JS_UNDEFINED, res = JS_EXCEPTION;
  bf_t abuf, bbuf, *b = nullptr, *r;
  bf_t* a = numeric_argument(ctx, &aval, &abuf, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (!a) return JS_EXCEPTION;
  b = numeric_argument(ctx, &bval, &bbuf, argc > 1 ? argv[1] : JS_UNDEFINED);
  // Looked up only when both operands converted, so an earlier error isn't followed by a second
  // one.
  JSFloatEnvState* env = b ? env_argument(ctx, argc, argv, 2) : nullptr;
  if (env) res = new_bigfloat(ctx, &r);
  if (!JS_IsException(res)) {
    limb_t prec = env->prec;
    bf_flags_t flags = env->flags;
    int status;
    switch (magic) {
      case MATH_ATAN2: status = bf_atan2(r, a, b, prec, flags); break;
      // The flag selects JavaScript's power rules, where 1 raised to NaN or to an infinity is NaN
      // instead of 1.
      case MATH_POW: status = bf_pow(r, a, b, prec, flags | BF_POW_JS_STYLE); break;
      // The two remainders differ in how the quotient is rounded. For 5 and 3, fmod truncates 1.67
      // to 1 and gives 2, while remainder rounds it to 2 and gives -1.
      case MATH_FMOD: status = bf_rem(r, a, b, prec, flags, BF_RNDZ); break;
      case MATH_REM: status = bf_rem(r, a, b, prec, flags, BF_RNDN); break;
      case MATH_ADD: status = bf_add(r, a, b, prec, flags); break;
      case MATH_SUB: status = bf_sub(r, a, b, prec, flags); break;
      case MATH_MUL: status = bf_mul(r, a, b, prec, flags); break;
      default:  // MATH_DIV
        status = bf_div(r, a, b, prec, flags);
        break;
    }
    if (!(status & BF_ST_NO_MEMORY)) env->status |= status & FLOAT_ENV_STATUS_MASK;
    res = check_no_memory(ctx, res, status);
  }
  // If the second conversion failed, b is null and bval holds undefined or the exception marker,
  // neither of which owns memory, so freeing bval below is harmless.
  if (b) release_view(b, &bbuf);
  release_view(a, &abuf);
  JS_FreeValue(ctx, aval);
  JS_FreeValue(ctx, bval);
  return res;
}

// ---- BigFloat.prototype ----------------------------------------------------------------------------

static JSValue js_bigfloat_toString(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValue val = js_this_bigfloat(ctx, this_val);
  if (JS_IsException(val)) return val;
  int radix = 10;
  // An explicit undefined counts as absent here, so toString(undefined) prints in base 10.
  if (argc > 0 && !JS_IsUndefined(argv[0])) {
    radix = js_read_radix(ctx, argv[0]);
    if (radix < 0) {
      JS_FreeValue(ctx, val);
      return JS_EXCEPTION;
    }
  }
  JSValue ret = js_bigfloat_to_text(ctx, val, radix, 0, BF_RNDN | BF_FMT_FREE_MIN);
  JS_FreeValue(ctx, val);
  return ret;
}

static JSValue js_bigfloat_valueOf(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return js_this_bigfloat(ctx, this_val);
}

// The rounding mode and radix arguments of the text methods: a present
// second argument (even undefined) is read as a mode, a present third one
// as a radix. 0, or -1 after throwing.
static int read_mode_and_radix(JSContext* ctx, int argc, JSValueConst* argv, int* prnd, int* pradix) {
  *prnd = BF_RNDNA;
  *pradix = 10;
  // The default mode set above takes ties away from zero: 2.5 with toFixed(0) prints 3, while
  // passing BigFloatEnv.RNDN picks the even neighbour and prints 2.
  if (argc > 1) {
    *prnd = js_bigfloat_get_rnd_mode(ctx, argv[1]);
    if (*prnd < 0) return -1;
  }
  if (argc > 2) {
    *pradix = js_read_radix(ctx, argv[2]);
    if (*pradix < 0) return -1;
  }
  return 0;
}

// digits counts places after the point. It is range-checked even for NaN and infinities, unlike in
// toExponential and toPrecision.
static JSValue js_bigfloat_toFixed(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValue val = js_this_bigfloat(ctx, this_val), ret = JS_EXCEPTION;
  if (JS_IsException(val)) return val;
  int64_t digits;
  int rnd, radix;
  if (JS_ToInt64Sat(ctx, &digits, argc > 0 ? argv[0] : JS_UNDEFINED)) goto done;
  // The conversion clamps instead of wrapping, so an oversized count such as Infinity is caught
  // here. The check must come before the cast to the unsigned limb_t, which would turn -1 into a
  // huge count.
  if (digits < 0 || digits > static_cast<int64_t>(BF_PREC_MAX)) {
    JS_ThrowRangeError(ctx, "invalid number of digits");
    goto done;
  }
  if (read_mode_and_radix(ctx, argc, argv, &rnd, &radix)) goto done;
  ret = js_bigfloat_to_text(ctx, val, radix, static_cast<limb_t>(digits), rnd | BF_FMT_FRAC);
done:
  JS_FreeValue(ctx, val);
  return ret;
}

// Needs a value tagged as a big float; callers pass what js_this_bigfloat returned.
static bool bigfloat_is_finite(JSValueConst val) { return bf_is_finite(JS_GetBigFloat(val)); }

static JSValue js_bigfloat_toExponential(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValue val = js_this_bigfloat(ctx, this_val), ret = JS_EXCEPTION;
  if (JS_IsException(val)) return val;
  int64_t digits;
  int rnd, radix;
  JSValueConst arg = argc > 0 ? argv[0] : JS_UNDEFINED;
  if (JS_ToInt64Sat(ctx, &digits, arg)) goto done;
  // Tested after the count has been converted but before its range is checked, so
  // toExponential(-1) on an infinity returns its text and throws no RangeError.
  if (!bigfloat_is_finite(val)) {
    ret = JS_ToString(ctx, val);
  } else if (JS_IsUndefined(arg)) {
    // Without a count, the shortest digits are printed in exponent form, and the mode and radix
    // arguments are not read.
    ret = js_bigfloat_to_text(ctx, val, 10, 0, BF_RNDN | BF_FMT_FREE_MIN | BF_FMT_FORCE_EXP);
  } else {
    if (digits < 0 || digits > static_cast<int64_t>(BF_PREC_MAX)) {
      JS_ThrowRangeError(ctx, "invalid number of digits");
      goto done;
    }
    if (read_mode_and_radix(ctx, argc, argv, &rnd, &radix)) goto done;
    // The argument counts digits after the point, but BF_FMT_FIXED counts all significant digits,
    // hence the 1 for the leading digit: toExponential(2) asks for 3.
    ret = js_bigfloat_to_text(ctx, val, radix, static_cast<limb_t>(digits) + 1, rnd | BF_FMT_FIXED | BF_FMT_FORCE_EXP);
  }
done:
  JS_FreeValue(ctx, val);
  return ret;
}

static JSValue js_bigfloat_toPrecision(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValue val = js_this_bigfloat(ctx, this_val), ret = JS_EXCEPTION;
  if (JS_IsException(val)) return val;
  int64_t precision;
  int rnd, radix;
  JSValueConst arg = argc > 0 ? argv[0] : JS_UNDEFINED;
  // Tested before the conversion, which would turn undefined into 0 and end in the range error
  // below.
  if (JS_IsUndefined(arg)) {
    ret = JS_ToString(ctx, this_val);
    goto done;
  }
  if (JS_ToInt64Sat(ctx, &precision, arg)) goto done;
  if (!bigfloat_is_finite(val)) {
    ret = JS_ToString(ctx, this_val);
    goto done;
  }
  // The count covers all significant digits, so 0 is refused here although toFixed and
  // toExponential accept it.
  if (precision < 1 || precision > static_cast<int64_t>(BF_PREC_MAX)) {
    JS_ThrowRangeError(ctx, "invalid number of digits");
    goto done;
  }
  if (read_mode_and_radix(ctx, argc, argv, &rnd, &radix)) goto done;
  ret = js_bigfloat_to_text(ctx, val, radix, static_cast<limb_t>(precision), rnd | BF_FMT_FIXED);
done:
  JS_FreeValue(ctx, val);
  return ret;
}

// The number after each name is the function's length property. It leaves out optional arguments
// such as the rounding mode and radix, which the functions find through argc.
static const JSCFunctionListEntry js_bigfloat_proto_funcs[] = {
    JS_CFUNC_DEF("toString", 0, js_bigfloat_toString),           JS_CFUNC_DEF("valueOf", 0, js_bigfloat_valueOf),
    JS_CFUNC_DEF("toPrecision", 1, js_bigfloat_toPrecision),     JS_CFUNC_DEF("toFixed", 1, js_bigfloat_toFixed),
    JS_CFUNC_DEF("toExponential", 1, js_bigfloat_toExponential),
};

// The constants are getters without setters because their values follow the current environment. A
// selector must be paired with the handler that has a case for it: in the wrong one it would fall
// into the default branch and compute a sign or a quotient.
static const JSCFunctionListEntry js_bigfloat_funcs[] = {
    JS_CGETSET_MAGIC_DEF("PI", js_bigfloat_get_const, nullptr, CONST_PI),
    JS_CGETSET_MAGIC_DEF("LN2", js_bigfloat_get_const, nullptr, CONST_LN2),
    JS_CGETSET_MAGIC_DEF("MIN_VALUE", js_bigfloat_get_const, nullptr, CONST_MIN_VALUE),
    JS_CGETSET_MAGIC_DEF("MAX_VALUE", js_bigfloat_get_const, nullptr, CONST_MAX_VALUE),
    JS_CGETSET_MAGIC_DEF("EPSILON", js_bigfloat_get_const, nullptr, CONST_EPSILON),
    JS_CFUNC_DEF("parseFloat", 1, js_bigfloat_parseFloat),
    JS_CFUNC_MAGIC_DEF("isFinite", 1, js_bigfloat_is, 0),
    JS_CFUNC_MAGIC_DEF("isNaN", 1, js_bigfloat_is, 1),
    JS_CFUNC_MAGIC_DEF("abs", 1, js_bigfloat_unary_fn, MATH_ABS),
    JS_CFUNC_MAGIC_DEF("fpRound", 1, js_bigfloat_unary_fn, MATH_FPROUND),
    JS_CFUNC_MAGIC_DEF("floor", 1, js_bigfloat_unary_fn, MATH_FLOOR),
    JS_CFUNC_MAGIC_DEF("ceil", 1, js_bigfloat_unary_fn, MATH_CEIL),
    JS_CFUNC_MAGIC_DEF("round", 1, js_bigfloat_unary_fn, MATH_ROUND),
    JS_CFUNC_MAGIC_DEF("trunc", 1, js_bigfloat_unary_fn, MATH_TRUNC),
    JS_CFUNC_MAGIC_DEF("sqrt", 1, js_bigfloat_unary_fn, MATH_SQRT),
    JS_CFUNC_MAGIC_DEF("acos", 1, js_bigfloat_unary_fn, MATH_ACOS),
    JS_CFUNC_MAGIC_DEF("asin", 1, js_bigfloat_unary_fn, MATH_ASIN),
    JS_CFUNC_MAGIC_DEF("atan", 1, js_bigfloat_unary_fn, MATH_ATAN),
    JS_CFUNC_MAGIC_DEF("atan2", 2, js_bigfloat_binary_fn, MATH_ATAN2),
    JS_CFUNC_MAGIC_DEF("cos", 1, js_bigfloat_unary_fn, MATH_COS),
    JS_CFUNC_MAGIC_DEF("exp", 1, js_bigfloat_unary_fn, MATH_EXP),
    JS_CFUNC_MAGIC_DEF("log", 1, js_bigfloat_unary_fn, MATH_LOG),
    JS_CFUNC_MAGIC_DEF("pow", 2, js_bigfloat_binary_fn, MATH_POW),
    JS_CFUNC_MAGIC_DEF("sin", 1, js_bigfloat_unary_fn, MATH_SIN),
    JS_CFUNC_MAGIC_DEF("tan", 1, js_bigfloat_unary_fn, MATH_TAN),
    JS_CFUNC_MAGIC_DEF("sign", 1, js_bigfloat_unary_fn, MATH_SIGN),
    JS_CFUNC_MAGIC_DEF("add", 2, js_bigfloat_binary_fn, MATH_ADD),
    JS_CFUNC_MAGIC_DEF("sub", 2, js_bigfloat_binary_fn, MATH_SUB),
    JS_CFUNC_MAGIC_DEF("mul", 2, js_bigfloat_binary_fn, MATH_MUL),
    JS_CFUNC_MAGIC_DEF("div", 2, js_bigfloat_binary_fn, MATH_DIV),
    JS_CFUNC_MAGIC_DEF("fmod", 2, js_bigfloat_binary_fn, MATH_FMOD),
    JS_CFUNC_MAGIC_DEF("remainder", 2, js_bigfloat_binary_fn, MATH_REM),
};

// ---- BigFloatEnv ---------------------------------------------------------------------------------------

static int read_precision(JSContext* ctx, int64_t* pprec, JSValueConst v) {
  if (JS_ToInt64Sat(ctx, pprec, v)) return -1;
  if (*pprec < FLOAT_ENV_PREC_MIN || *pprec > static_cast<int64_t>(BF_PREC_MAX)) {
    JS_ThrowRangeError(ctx, "invalid precision");
    return -1;
  }
  return 0;
}

// Same contract as read_precision, for the width of the exponent field; out-of-range numbers are
// clamped by the conversion and then refused.
static int read_exp_bits(JSContext* ctx, int* pbits, JSValueConst v) {
  if (JS_ToInt32Sat(ctx, pbits, v)) return -1;
  if (*pbits < BF_EXP_BITS_MIN || *pbits > FLOAT_ENV_EXP_BITS_MAX) {
    JS_ThrowRangeError(ctx, "invalid number of exponent bits");
    return -1;
  }
  return 0;
}

static JSValue js_float_env_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  limb_t prec;
  bf_flags_t flags;
  // Without a precision the new environment starts as a copy of the context's precision and flags,
  // subnormals included. It is a snapshot: later changes to the context don't reach it.
  if (argc < 1 || JS_IsUndefined(argv[0])) {
    prec = ctx->fp_env.prec;
    flags = ctx->fp_env.flags;
  } else {
    int64_t p;
    if (read_precision(ctx, &p, argv[0])) return JS_EXCEPTION;
    prec = static_cast<limb_t>(p);
    // nearest rounding, the widest default exponent field, no subnormals
    flags = BF_RNDN | bf_set_exp_bits(FLOAT_ENV_EXP_BITS_MAX);
  }
  if (argc > 1 && !JS_IsUndefined(argv[1])) {
    int rnd = js_bigfloat_get_rnd_mode(ctx, argv[1]);
    if (rnd < 0) return JS_EXCEPTION;
    // Only the mode bits are replaced, so new BigFloatEnv(undefined, mode) keeps the current
    // precision and exponent width.
    flags = (flags & ~BF_RND_MASK) | rnd;
  }
  // Created after all arguments have been read, so a conversion error has nothing to release.
  JSValue obj = JS_NewObjectClass(ctx, JS_CLASS_FLOAT_ENV);
  if (JS_IsException(obj)) return obj;
  JSFloatEnvState* env = static_cast<JSFloatEnvState*>(js_mallocz(ctx, sizeof(JSFloatEnvState)));
  if (!env) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  env->prec = prec;
  env->flags = flags;
  // The status starts clear even when the other settings were copied from the context.
  env->status = 0;
  // From here on the record is reached through the object, which is how JS_GetOpaque2 finds it in
  // the accessors and in env_argument.
  JS_SetOpaque(obj, env);
  return obj;
}

// magic 0 prec, 1 expBits of the context's environment
static JSValue js_float_env_get_current(JSContext* ctx, JSValueConst this_val, int magic) {
  // Returned as a 64-bit integer because a precision may exceed the int32 range.
  if (magic == 0) return JS_NewInt64(ctx, static_cast<int64_t>(ctx->fp_env.prec));
  return JS_NewInt32(ctx, bf_get_exp_bits(ctx->fp_env.flags));
}

// Runs func with the context's environment set to prec bits, expBits
// exponent bits, nearest rounding and subnormals; the precision and flags
// come back whether func returned or threw.
static JSValue js_float_env_setPrec(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValueConst func = argc > 0 ? argv[0] : JS_UNDEFINED;
  int64_t prec;
  int exp_bits = FLOAT_ENV_EXP_BITS_MAX;
  // Both settings are checked before the context is touched, so a bad argument leaves the
  // environment as it was.
  if (read_precision(ctx, &prec, argc > 1 ? argv[1] : JS_UNDEFINED)) return JS_EXCEPTION;
  if (argc > 2 && !JS_IsUndefined(argv[2]) && read_exp_bits(ctx, &exp_bits, argv[2])) return JS_EXCEPTION;
  // Held in locals, so nested setPrec calls unwind in the right order. The status isn't saved:
  // bits raised while func runs stay in the context's environment.
  limb_t saved_prec = ctx->fp_env.prec;
  bf_flags_t saved_flags = ctx->fp_env.flags;
  ctx->fp_env.prec = static_cast<limb_t>(prec);
  ctx->fp_env.flags = BF_RNDN | BF_FLAG_SUBNORMAL | bf_set_exp_bits(exp_bits);
  // Called without arguments and with undefined as this. The settings hold only until this call
  // returns: an async function that awaits continues later under whatever environment is then
  // current.
  JSValue ret = JS_Call(ctx, func, JS_UNDEFINED, 0, nullptr);
  ctx->fp_env.prec = saved_prec;
  ctx->fp_env.flags = saved_flags;
  return ret;
}

// Negative so that they can't collide with the status masks, which are positive and travel through
// the same magic parameter of the accessors below.
enum {
  ENV_PREC = -1,
  ENV_EXP_BITS = -2,
  ENV_RND_MODE = -3,
  ENV_SUBNORMAL = -4,
};

static JSValue js_float_env_proto_get(JSContext* ctx, JSValueConst this_val, int magic) {
  // Throws for any other receiver, including BigFloatEnv.prototype itself, which is a plain object
  // without a record.
  JSFloatEnvState* env = static_cast<JSFloatEnvState*>(JS_GetOpaque2(ctx, this_val, JS_CLASS_FLOAT_ENV));
  if (!env) return JS_EXCEPTION;
  switch (magic) {
    case ENV_PREC: return JS_NewInt64(ctx, static_cast<int64_t>(env->prec));
    case ENV_EXP_BITS: return JS_NewInt32(ctx, bf_get_exp_bits(env->flags));
    // The number can be compared with the constants on the constructor, such as BigFloatEnv.RNDZ.
    case ENV_RND_MODE: return JS_NewInt32(ctx, env->flags & BF_RND_MASK);
    case ENV_SUBNORMAL: return JS_NewBool(ctx, (env->flags & BF_FLAG_SUBNORMAL) != 0);
    default:  // a status bit
      return JS_NewBool(ctx, (env->status & static_cast<unsigned>(magic)) != 0);
  }
}

// Each value is converted and checked before the record is written, so a failing assignment leaves
// the environment unchanged. Changes affect only this object, not the context's environment.
static JSValue js_float_env_proto_set(JSContext* ctx, JSValueConst this_val, JSValueConst val, int magic) {
  JSFloatEnvState* env = static_cast<JSFloatEnvState*>(JS_GetOpaque2(ctx, this_val, JS_CLASS_FLOAT_ENV));
  if (!env) return JS_EXCEPTION;
  switch (magic) {
    case ENV_PREC: {
      int64_t prec;
      if (read_precision(ctx, &prec, val)) return JS_EXCEPTION;
      env->prec = static_cast<limb_t>(prec);
      break;
    }
    case ENV_EXP_BITS: {
      int bits;
      if (read_exp_bits(ctx, &bits, val)) return JS_EXCEPTION;
      // The old width must be cleared first, or its bits would mix with the new ones.
      env->flags = (env->flags & ~EXP_BITS_FIELD) | bf_set_exp_bits(bits);
      break;
    }
    case ENV_RND_MODE: {
      int rnd = js_bigfloat_get_rnd_mode(ctx, val);
      if (rnd < 0) return JS_EXCEPTION;
      env->flags = (env->flags & ~BF_RND_MASK) | rnd;
      break;
    }
    case ENV_SUBNORMAL: {
      int b = JS_ToBool(ctx, val);
      if (b < 0) return JS_EXCEPTION;
      if (b)
        env->flags |= BF_FLAG_SUBNORMAL;
      else
        env->flags &= ~BF_FLAG_SUBNORMAL;
      break;
    }
    // The magic number is the mask of one status bit. A script can raise or clear that flag alone,
    // whereas clearStatus resets them all.
    default: {
      int b = JS_ToBool(ctx, val);
      if (b < 0) return JS_EXCEPTION;
      if (b)
        env->status |= static_cast<unsigned>(magic);
      else
        env->status &= ~static_cast<unsigned>(magic);
      break;
    }
  }
  return JS_UNDEFINED;
}

static JSValue js_float_env_clearStatus(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSFloatEnvState* env = static_cast<JSFloatEnvState*>(JS_GetOpaque2(ctx, this_val, JS_CLASS_FLOAT_ENV));
  if (!env) return JS_EXCEPTION;
  env->status = 0;
  return JS_UNDEFINED;
}

// Properties of the constructor itself: prec and expBits show the context's environment and are
// read-only, since setPrec is the way to change it for the length of a call. The limits match the
// checks in read_precision and read_exp_bits.
static const JSCFunctionListEntry js_float_env_funcs[] = {
    JS_CGETSET_MAGIC_DEF("prec", js_float_env_get_current, nullptr, 0),
    JS_CGETSET_MAGIC_DEF("expBits", js_float_env_get_current, nullptr, 1),
    JS_CFUNC_DEF("setPrec", 2, js_float_env_setPrec),
    JS_PROP_INT32_DEF("RNDN", BF_RNDN, 0),
    JS_PROP_INT32_DEF("RNDZ", BF_RNDZ, 0),
    JS_PROP_INT32_DEF("RNDU", BF_RNDU, 0),
    JS_PROP_INT32_DEF("RNDD", BF_RNDD, 0),
    JS_PROP_INT32_DEF("RNDNA", BF_RNDNA, 0),
    JS_PROP_INT32_DEF("RNDA", BF_RNDA, 0),
    JS_PROP_INT32_DEF("RNDF", BF_RNDF, 0),
    JS_PROP_INT32_DEF("precMin", FLOAT_ENV_PREC_MIN, 0),
    JS_PROP_INT64_DEF("precMax", BF_PREC_MAX, 0),
    JS_PROP_INT32_DEF("expBitsMin", BF_EXP_BITS_MIN, 0),
    JS_PROP_INT32_DEF("expBitsMax", FLOAT_ENV_EXP_BITS_MAX, 0),
};

// The first four entries pass a negative selector, the next five a status mask; both kinds go
// through the same getter and setter.
static const JSCFunctionListEntry js_float_env_proto_funcs[] = {
    JS_CGETSET_MAGIC_DEF("prec", js_float_env_proto_get, js_float_env_proto_set, ENV_PREC),
    JS_CGETSET_MAGIC_DEF("expBits", js_float_env_proto_get, js_float_env_proto_set, ENV_EXP_BITS),
    JS_CGETSET_MAGIC_DEF("rndMode", js_float_env_proto_get, js_float_env_proto_set, ENV_RND_MODE),
    JS_CGETSET_MAGIC_DEF("subnormal", js_float_env_proto_get, js_float_env_proto_set, ENV_SUBNORMAL),
    JS_CGETSET_MAGIC_DEF("invalidOperation", js_float_env_proto_get, js_float_env_proto_set, BF_ST_INVALID_OPERATION),
    JS_CGETSET_MAGIC_DEF("divideByZero", js_float_env_proto_get, js_float_env_proto_set, BF_ST_DIVIDE_BY_ZERO),
    JS_CGETSET_MAGIC_DEF("overflow", js_float_env_proto_get, js_float_env_proto_set, BF_ST_OVERFLOW),
    JS_CGETSET_MAGIC_DEF("underflow", js_float_env_proto_get, js_float_env_proto_set, BF_ST_UNDERFLOW),
    JS_CGETSET_MAGIC_DEF("inexact", js_float_env_proto_get, js_float_env_proto_set, BF_ST_INEXACT),
    JS_CFUNC_DEF("clearStatus", 0, js_float_env_clearStatus),
};

// Connects big floats to the engine: the operation table first, then the two classes with their
// prototypes and constructors.
void JS_InitBigFloat(JSContext* ctx) {
  // The table belongs to the runtime, so contexts sharing a runtime share it; initializing another
  // one stores the same functions again.
  JSNumericOperations* ops = &ctx->rt->bigfloat_ops;
  ops->to_string = js_bigfloat_to_string_op;
  ops->from_string = js_string_to_bigfloat;
  ops->unary_arith = js_bigfloat_unary_op;
  ops->binary_arith = js_binary_arith_bigfloat;
  ops->compare = js_compare_bigfloat;
  ops->mul_pow10_to_float64 = js_bigfloat_scale10_to_double;
  ops->mul_pow10 = js_bigfloat_scale10;

  // The prototype has to exist before the constructor is made, because it is handed over to be
  // linked with it.
  ctx->class_proto[JS_CLASS_BIG_FLOAT] = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_BIG_FLOAT], js_bigfloat_proto_funcs,
                             countof(js_bigfloat_proto_funcs));
  JSValue ctor =
      JS_NewGlobalCConstructor(ctx, "BigFloat", js_bigfloat_constructor, 1, ctx->class_proto[JS_CLASS_BIG_FLOAT]);
  JS_SetPropertyFunctionList(ctx, ctor, js_bigfloat_funcs, countof(js_bigfloat_funcs));

  ctx->class_proto[JS_CLASS_FLOAT_ENV] = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_FLOAT_ENV], js_float_env_proto_funcs,
                             countof(js_float_env_proto_funcs));
  // Registered through the constructor-only variant, unlike BigFloat, which may also be called as
  // a plain function to convert a value.
  ctor = JS_NewGlobalCConstructorOnly(ctx, "BigFloatEnv", js_float_env_constructor, 1,
                                      ctx->class_proto[JS_CLASS_FLOAT_ENV]);
  JS_SetPropertyFunctionList(ctx, ctor, js_float_env_funcs, countof(js_float_env_funcs));
}
