// BigDecimal: decimal floating-point numbers of arbitrary precision. The
// operators compute with them exactly (an inexact quotient or remainder is
// an error); the static functions compute exactly or, given an options
// object, rounded to a number of significant or fraction digits in a named
// rounding mode.
#include <string.h>

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_operators.h"

// Operators reach this code through the runtime's table of numeric operations, scripts through a
// constructor, static functions and prototype methods. The static functions share one worker that
// picks the operation by a selector and reads optional rounding settings after the operands. The
// methods that take a digit count unwrap the receiver, check the count, then choose a rounding
// mode and meet in js_bigdecimal_to_text. Throughout, a bfdec_t pointer is borrowed from the
// JSValue that holds it, so that value is released only once the arithmetic or formatting is done.
#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

// The precision and flags of a decimal operation: significant digits, or
// fraction digits with BF_FLAG_POINT_PREC; the rounding mode in bits 0-2.
struct JSDecimalOptions {
  // Counts significant digits or, with BF_FLAG_POINT_PREC in flags, digits after the point:
  // 123.456 rounded half-up to 2 gives 120 in the first case and 123.46 in the second.
  int64_t prec;
  bf_flags_t flags;
};

// Accepts a primitive or its wrapper object and returns a new reference that the caller must free.
// The class id is checked before object_data is read, because u is a union whose meaning depends
// on the class.
static JSValue js_this_bigdecimal(JSContext* ctx, JSValueConst this_val) {
  if (JS_VALUE_GET_TAG(this_val) == JS_TAG_BIG_DECIMAL) return JS_DupValue(ctx, this_val);
  if (JS_VALUE_GET_TAG(this_val) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(this_val);
    if (p->class_id == JS_CLASS_BIG_DECIMAL && JS_VALUE_GET_TAG(p->u.object_data) == JS_TAG_BIG_DECIMAL)
      return JS_DupValue(ctx, p->u.object_data);
  }
  return JS_ThrowTypeError(ctx, "not a bigdecimal");
}

// Ties under "half-up" go away from zero, so -2.5 becomes -3, while "half-even" gives -2. "down"
// cuts toward zero and "floor" goes toward minus infinity, which differ only for negative numbers.
static const struct {
  const char* name;
  int mode;
} js_decimal_rounding_modes[] = {
    {"floor", BF_RNDD}, {"ceiling", BF_RNDU},   {"down", BF_RNDZ},
    {"up", BF_RNDA},    {"half-even", BF_RNDN}, {"half-up", BF_RNDNA},
};

// The rounding mode named by val (ToString, matched exactly); -1 after
// TypeError "invalid rounding mode".
static int js_decimal_rounding_mode(JSContext* ctx, JSValueConst val) {
  size_t len;
  const char* str = JS_ToCStringLen(ctx, &len, val);
  if (!str) return -1;
  int mode = -1;
  // strcmp stops at the first NUL, so a string with an embedded NUL is rejected here: "down"
  // followed by NUL and "x" has len 6 but strlen 4, and would otherwise match "down".
  if (strlen(str) == len) {
    for (const auto& m : js_decimal_rounding_modes) {
      if (strcmp(str, m.name) == 0) {
        mode = m.mode;
        break;
      }
    }
  }
  JS_FreeCString(ctx, str);
  if (mode < 0) JS_ThrowTypeError(ctx, "invalid rounding mode");
  return mode;
}

// Takes ownership of val, so callers must not free it afterwards, even on failure. The accepted
// range is min to BF_PREC_MAX inclusive, which keeps BF_PREC_INF from being requested by a script.
static int read_digit_count(JSContext* ctx, int64_t* pres, JSValue val, int64_t min) {
  int ret = JS_ToInt64SatFree(ctx, pres, val);
  if (ret) return ret;
  if (*pres < min || *pres > static_cast<int64_t>(BF_PREC_MAX)) {
    JS_ThrowTypeError(ctx, "invalid precision");
    return -1;
  }
  return 0;
}

// Fills opts from a script object and returns 0, or -1 with an exception pending. Properties are
// read in a fixed order that getters can observe: roundingMode, maximumSignificantDigits,
// maximumFractionDigits. The rounding mode is required, since a missing one converts to the string
// "undefined", which matches no name.
static int js_decimal_options(JSContext* ctx, JSDecimalOptions* opts, JSValueConst obj) {
  if (!JS_IsObject(obj)) {
    JS_ThrowTypeError(ctx, "not an object");
    return -1;
  }
  JSValue val = JS_GetPropertyStr(ctx, obj, "roundingMode");
  if (JS_IsException(val)) return -1;
  int mode = js_decimal_rounding_mode(ctx, val);
  JS_FreeValue(ctx, val);
  if (mode < 0) return -1;
  opts->flags = mode;
  bool has_prec = false;
  val = JS_GetPropertyStr(ctx, obj, "maximumSignificantDigits");
  if (JS_IsException(val)) return -1;
  if (!JS_IsUndefined(val)) {
    if (read_digit_count(ctx, &opts->prec, val, 1)) return -1;
    has_prec = true;
  }
  val = JS_GetPropertyStr(ctx, obj, "maximumFractionDigits");
  if (JS_IsException(val)) return -1;
  if (!JS_IsUndefined(val)) {
    // Exactly one of the two digit limits may be given. On this path val has not been handed to
    // read_digit_count, so it must be freed here.
    if (has_prec) {
      JS_FreeValue(ctx, val);
      JS_ThrowTypeError(ctx, "cannot provide both maximumSignificantDigits and maximumFractionDigits");
      return -1;
    }
    // Zero is allowed here, unlike for significant digits, and rounds to an integer.
    if (read_digit_count(ctx, &opts->prec, val, 0)) return -1;
    opts->flags |= BF_FLAG_POINT_PREC;
    has_prec = true;
  }
  if (!has_prec) {
    JS_ThrowTypeError(ctx, "precision must be present");
    return -1;
  }
  return 0;
}

// ---- text ------------------------------------------------------------------------------------------

static JSValue js_bigdecimal_to_text(JSContext* ctx, JSValueConst val, limb_t prec, bf_flags_t flags) {
  bfdec_t* a = JS_ToBigDecimal(ctx, val);
  if (!a) return JS_EXCEPTION;
  // a zero is printed without its sign
  int saved_sign = a->sign;
  // The sign is changed in the value itself, which other references may share, so it is put back
  // right after formatting and before the failure check can return.
  if (bfdec_is_zero(a)) a->sign = 0;
  size_t len;
  char* str = bfdec_ftoa(&len, a, prec, flags | BF_FMT_JS_STYLE);
  a->sign = saved_sign;
  if (!str) return JS_ThrowOutOfMemory(ctx);
  JSValue ret = JS_NewStringLen(ctx, str, len);
  bf_free(ctx->bf_ctx, str);
  return ret;
}

static JSValue js_bigdecimal_to_string_op(JSContext* ctx, JSValueConst val) {
  return js_bigdecimal_to_text(ctx, val, 0, BF_RNDZ | BF_FMT_FREE);
}

// ---- the operation entries of bigdecimal_ops -------------------------------------------------------------

static int js_bigdecimal_unary_op(JSContext* ctx, JSValue* pres, int op, JSValue op1) {
  *pres = JS_UNDEFINED;
  // Outside math mode, unary plus on a big decimal is a TypeError; negation, increment and
  // decrement work in both modes.
  if (op == OP_plus && !is_math_mode(ctx)) {
    JS_FreeValue(ctx, op1);
    JS_ThrowTypeError(ctx, "bigdecimal argument with unary +");
    return -1;
  }
  // a points into op1, so op1 stays alive until the result is computed. This function owns op1 and
  // frees it on every path, and *pres stays undefined unless the call succeeds.
  bfdec_t* a = JS_ToBigDecimal(ctx, op1);
  if (!a) {
    JS_FreeValue(ctx, op1);
    return -1;
  }
  JSValue res = JS_NewBigDecimal(ctx);
  if (JS_IsException(res)) {
    JS_FreeValue(ctx, op1);
    return -1;
  }
  bfdec_t* r = JS_GetBigDecimal(res);
  int status;
  switch (op) {
    case OP_neg:
      status = bfdec_set(r, a);
      bfdec_neg(r);
      break;
    case OP_inc:
    case OP_dec: status = bfdec_add_si(r, a, op == OP_inc ? 1 : -1, BF_PREC_INF, BF_RNDZ); break;
    default:  // unary plus in math mode
      status = bfdec_set(r, a);
      break;
  }
  JS_FreeValue(ctx, op1);
  if (status) {
    JS_FreeValue(ctx, res);
    js_throw_bignum_status(ctx, status);
    return -1;
  }
  *pres = res;
  return 0;
}

// Computes a to the power b without a precision limit and returns a status rather than throwing.
// The exponent is copied because bfdec_rint rounds in place and b must stay unchanged.
int js_bfdec_pow(bfdec_t* r, const bfdec_t* a, const bfdec_t* b) {
  bfdec_t t;
  bfdec_init(b->ctx, &t);
  int status = bfdec_set(&t, b);
  // A nonzero status from bfdec_rint means that rounding changed the exponent: 2.5 becomes 2 and
  // is refused, while 3 passes unchanged and reaches bfdec_pow_ui. An exponent of -1 is an integer
  // but is refused by the sign test.
  if (!status) {
    // the exponent must be an integer of 32 bits and not negative
    if (bfdec_rint(&t, BF_RNDZ)) {
      status = BF_ST_INVALID_OPERATION;
    } else {
      int e;
      status = bfdec_get_int32(&e, &t);
      if (!status) status = e < 0 ? BF_ST_INVALID_OPERATION : bfdec_pow_ui(r, a, static_cast<limb_t>(e));
    }
  }
  bfdec_delete(&t);
  return status;
}

// ---- BigDecimal and its functions ----------------------------------------------------------------

static JSValue js_bigdecimal_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  // Callable only as a plain function; new BigDecimal() throws. An omitted argument skips
  // conversion, whereas an explicit undefined goes through it. The argument is duplicated because
  // the conversion consumes its reference.
  if (!JS_IsUndefined(new_target)) return JS_ThrowTypeError(ctx, "not a constructor");
  if (argc == 0) return JS_NewBigDecimal(ctx);
  return JS_ToBigDecimalFree(ctx, JS_DupValue(ctx, argv[0]), false);
}

// Selectors passed as the magic value of js_bigdecimal_fn. A new operation needs its own case
// there, since an unlisted value falls into the rounding branch, and one with a single operand
// must also be added to the op_count test.
enum {
  DEC_ROUND = 3,
  DEC_SQRT = 5,
  DEC_MOD = 17,
  DEC_ADD = 20,
  DEC_SUB = 21,
  DEC_MUL = 22,
  DEC_DIV = 23,
};

// ToNumeric of v, which must then be a big decimal; *pval holds it.
static bfdec_t* decimal_operand(JSContext* ctx, JSValue* pval, JSValueConst v) {
  *pval = JS_ToNumeric(ctx, v);
  if (JS_IsException(*pval)) return nullptr;
  return JS_ToBigDecimal(ctx, *pval);
}

// Converts the operands from left to right, then reads the options, then computes. For example,
// dividing 1 by 3 with "half-up" and 3 significant digits gives 0.333. The variables are declared
// up front because C++ forbids a goto that jumps past an initialization.
static JSValue js_bigdecimal_fn(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic) {
  int op_count = (magic == DEC_ROUND || magic == DEC_SQRT) ? 1 : 2;
  JSValue vals[2] = {JS_UNDEFINED, JS_UNDEFINED}, res = JS_EXCEPTION;
  bfdec_t* ops[2] = {nullptr, nullptr};
  JSDecimalOptions opts = {static_cast<int64_t>(BF_PREC_INF), BF_RNDZ};
  bfdec_t* r;
  int status;
  for (int i = 0; i < op_count; i++) {
    ops[i] = decimal_operand(ctx, &vals[i], i < argc ? argv[i] : JS_UNDEFINED);
    if (!ops[i]) goto done;
  }
  // The options follow the operands, at index 2 for add and index 1 for round. Presence is judged
  // by argc, so an explicit undefined in that place is a TypeError; without options the precision
  // is infinite.
  if (argc > op_count && js_decimal_options(ctx, &opts, argv[op_count])) goto done;
  res = JS_NewBigDecimal(ctx);
  if (JS_IsException(res)) goto done;
  r = JS_GetBigDecimal(res);
  switch (magic) {
    case DEC_ADD: status = bfdec_add(r, ops[0], ops[1], opts.prec, opts.flags); break;
    case DEC_SUB: status = bfdec_sub(r, ops[0], ops[1], opts.prec, opts.flags); break;
    case DEC_MUL: status = bfdec_mul(r, ops[0], ops[1], opts.prec, opts.flags); break;
    case DEC_DIV: status = bfdec_div(r, ops[0], ops[1], opts.prec, opts.flags); break;
    // The final BF_RNDZ truncates the quotient, so the remainder takes the sign of the dividend:
    // -7 mod 3 uses quotient -2 and gives -1. The mode in opts.flags rounds only the result.
    case DEC_MOD: status = bfdec_rem(r, ops[0], ops[1], opts.prec, opts.flags, BF_RNDZ); break;
    case DEC_SQRT: status = bfdec_sqrt(r, ops[0], opts.prec, opts.flags); break;
    default:  // DEC_ROUND
      status = bfdec_set(r, ops[0]);
      // Rounding works on the copy, so it is skipped when the copy ran out of memory.
      if (!(status & BF_ST_NO_MEMORY)) status |= bfdec_round(r, opts.prec, opts.flags);
      break;
  }
  // inexact and underflowing results stand; the other statuses are errors
  status &= BF_ST_NO_MEMORY | BF_ST_DIVIDE_BY_ZERO | BF_ST_INVALID_OPERATION | BF_ST_OVERFLOW;
  if (status) {
    JS_FreeValue(ctx, res);
    res = js_throw_bignum_status(ctx, status);
  }
// Operands not yet converted are still undefined, and res is still an exception if the work
// stopped early, so each exit can share this cleanup.
done:
  JS_FreeValue(ctx, vals[0]);
  JS_FreeValue(ctx, vals[1]);
  return res;
}

// ---- BigDecimal.prototype ------------------------------------------------------------------------

static JSValue js_bigdecimal_toString(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValue val = js_this_bigdecimal(ctx, this_val);
  if (JS_IsException(val)) return val;
  return JS_ToStringFree(ctx, val);
}

static JSValue js_bigdecimal_valueOf(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return js_this_bigdecimal(ctx, this_val);
}

// The digit count of a text method (min..BF_PREC_MAX, else RangeError
// "invalid number of digits") read by the caller; the rounding mode is
// half-up unless a second argument is present.
static int read_text_rounding(JSContext* ctx, int argc, JSValueConst* argv) {
  // A second argument counts as present even when it is undefined, which then fails as an unknown
  // mode name.
  if (argc > 1) return js_decimal_rounding_mode(ctx, argv[1]);
  return BF_RNDNA;
}

static bool digits_in_range(JSContext* ctx, int64_t digits, int64_t min) {
  if (digits < min || digits > static_cast<int64_t>(BF_PREC_MAX)) {
    JS_ThrowRangeError(ctx, "invalid number of digits");
    return false;
  }
  return true;
}

// Formats with exactly the requested number of fraction digits. Because the value is decimal,
// 1.005 with 2 digits is a true tie and gives "1.01" by default. The digit count is checked before
// the rounding mode is read, which settles which error appears when both are bad.
static JSValue js_bigdecimal_toFixed(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValue val = js_this_bigdecimal(ctx, this_val), ret = JS_EXCEPTION;
  if (JS_IsException(val)) return val;
  int64_t digits;
  int rnd;
  if (JS_ToInt64Sat(ctx, &digits, argc > 0 ? argv[0] : JS_UNDEFINED)) goto done;
  if (!digits_in_range(ctx, digits, 0)) goto done;
  rnd = read_text_rounding(ctx, argc, argv);
  if (rnd < 0) goto done;
  ret = js_bigdecimal_to_text(ctx, val, static_cast<limb_t>(digits), rnd | BF_FMT_FRAC);
done:
  JS_FreeValue(ctx, val);
  return ret;
}

static JSValue js_bigdecimal_toExponential(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValue val = js_this_bigdecimal(ctx, this_val), ret = JS_EXCEPTION;
  if (JS_IsException(val)) return val;
  int64_t digits;
  int rnd;
  JSValueConst arg = argc > 0 ? argv[0] : JS_UNDEFINED;
  if (JS_ToInt64Sat(ctx, &digits, arg)) goto done;
  // Without a digit count, the number's own digits are printed in exponent form and a rounding
  // mode argument is ignored.
  if (JS_IsUndefined(arg)) {
    ret = js_bigdecimal_to_text(ctx, val, 0, BF_RNDN | BF_FMT_FREE_MIN | BF_FMT_FORCE_EXP);
    goto done;
  }
  if (!digits_in_range(ctx, digits, 0)) goto done;
  rnd = read_text_rounding(ctx, argc, argv);
  if (rnd < 0) goto done;
  // The format counts significant digits, so one is added for the digit before the point: 1234.5
  // with 2 fraction digits uses 3 and gives 1.23e+3.
  ret = js_bigdecimal_to_text(ctx, val, static_cast<limb_t>(digits) + 1, rnd | BF_FMT_FIXED | BF_FMT_FORCE_EXP);
done:
  JS_FreeValue(ctx, val);
  return ret;
}

static JSValue js_bigdecimal_toPrecision(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValue val = js_this_bigdecimal(ctx, this_val), ret = JS_EXCEPTION;
  if (JS_IsException(val)) return val;
  int64_t precision;
  int rnd;
  JSValueConst arg = argc > 0 ? argv[0] : JS_UNDEFINED;
  // JS_ToStringFree consumes val, so this path returns directly; going through done would free it
  // twice.
  if (JS_IsUndefined(arg)) return JS_ToStringFree(ctx, val);
  if (JS_ToInt64Sat(ctx, &precision, arg)) goto done;
  if (!digits_in_range(ctx, precision, 1)) goto done;
  rnd = read_text_rounding(ctx, argc, argv);
  if (rnd < 0) goto done;
  ret = js_bigdecimal_to_text(ctx, val, static_cast<limb_t>(precision), rnd | BF_FMT_FIXED);
done:
  JS_FreeValue(ctx, val);
  return ret;
}

static const JSCFunctionListEntry js_bigdecimal_proto_funcs[] = {
    JS_CFUNC_DEF("toString", 0, js_bigdecimal_toString),           JS_CFUNC_DEF("valueOf", 0, js_bigdecimal_valueOf),
    JS_CFUNC_DEF("toPrecision", 1, js_bigdecimal_toPrecision),     JS_CFUNC_DEF("toFixed", 1, js_bigdecimal_toFixed),
    JS_CFUNC_DEF("toExponential", 1, js_bigdecimal_toExponential),
};

// The lengths 2 and 1 count only the operands, leaving out the optional options object.
static const JSCFunctionListEntry js_bigdecimal_funcs[] = {
    JS_CFUNC_MAGIC_DEF("add", 2, js_bigdecimal_fn, DEC_ADD),
    JS_CFUNC_MAGIC_DEF("sub", 2, js_bigdecimal_fn, DEC_SUB),
    JS_CFUNC_MAGIC_DEF("mul", 2, js_bigdecimal_fn, DEC_MUL),
    JS_CFUNC_MAGIC_DEF("div", 2, js_bigdecimal_fn, DEC_DIV),
    JS_CFUNC_MAGIC_DEF("mod", 2, js_bigdecimal_fn, DEC_MOD),
    JS_CFUNC_MAGIC_DEF("round", 1, js_bigdecimal_fn, DEC_ROUND),
    JS_CFUNC_MAGIC_DEF("sqrt", 1, js_bigdecimal_fn, DEC_SQRT),
};

void JS_InitBigDecimal(JSContext* ctx) {
  // This table belongs to the runtime and is shared by its contexts, while the prototype and
  // constructor below are made for each context.
  JSNumericOperations* ops = &ctx->rt->bigdecimal_ops;
  ops->to_string = js_bigdecimal_to_string_op;
  ops->from_string = js_string_to_bigdecimal;
  ops->unary_arith = js_bigdecimal_unary_op;
  ops->binary_arith = js_binary_arith_bigdecimal;
  ops->compare = js_compare_bigdecimal;

  // The prototype must exist before the constructor is created, because it is passed to that call.
  ctx->class_proto[JS_CLASS_BIG_DECIMAL] = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_BIG_DECIMAL], js_bigdecimal_proto_funcs,
                             countof(js_bigdecimal_proto_funcs));
  JSValue ctor =
      JS_NewGlobalCConstructor(ctx, "BigDecimal", js_bigdecimal_constructor, 1, ctx->class_proto[JS_CLASS_BIG_DECIMAL]);
  JS_SetPropertyFunctionList(ctx, ctor, js_bigdecimal_funcs, countof(js_bigdecimal_funcs));
}
