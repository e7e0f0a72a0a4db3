// The big-number runtime between the number library and the rest of the
// engine: big integers from machine integers and their canonical form,
// conversions of any value to big integers and big decimals, the
// from_string, binary_arith and compare entries of the numeric-operation
// tables, the BigFloat function, the rounding-mode argument, power of two
// numbers, the postfix step, and the runtime side of operator overloading
// (the global Operators function, operator numbering, pair lookup).
#include <math.h>
#include <stddef.h>

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/builtins/js_builtin_operators.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_number.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_interp.h"
#include "engine/jsengine/interpreter/js_operators.h"

// This is 2^53 - 1 = 9007199254740991, the largest n for which both n and n + 1 are exact in a
// double. JS_CompactBigInt1 uses it as an inclusive bound on both sides.
#define MAX_SAFE_INTEGER ((int64_t(1) << 53) - 1)

// ---- records of big-number values -------------------------------------------------------------------

static JSBigFloat* bf_block_of(JSValueConst val) { return static_cast<JSBigFloat*>(JS_VALUE_GET_PTR(val)); }

// The three getters return a pointer into the value's own block without checking its tag, so the
// caller must have tested the tag and must keep the value alive while it uses the pointer. Big
// integers and big floats share one block type; big decimals have their own.
bf_t* JS_GetBigInt(JSValueConst val) { return &bf_block_of(val)->num; }
bf_t* JS_GetBigFloat(JSValueConst val) { return &bf_block_of(val)->num; }
bfdec_t* JS_GetBigDecimal(JSValueConst val) { return &static_cast<JSBigDecimal*>(JS_VALUE_GET_PTR(val))->num; }

bool js_is_big_int(JSValueConst val) { return JS_VALUE_GET_TAG(val) == JS_TAG_BIG_INT; }
bool js_is_big_float(JSValueConst val) { return JS_VALUE_GET_TAG(val) == JS_TAG_BIG_FLOAT; }
bool js_is_big_decimal(JSValueConst val) { return JS_VALUE_GET_TAG(val) == JS_TAG_BIG_DECIMAL; }

// ---- canonical form ---------------------------------------------------------------------------------------

JSValue JS_CompactBigInt1(JSContext* ctx, JSValue val, bool convert_to_safe_integer) {
  // Takes over the reference in val and gives back one reference. Values of other tags, exceptions
  // included, pass through untouched, so a result can be handed in before it is checked.
  if (JS_VALUE_GET_TAG(val) != JS_TAG_BIG_INT) return val;
  JSBigFloat* p = bf_block_of(val);
  int64_t v;
  // With conversion on, 9007199254740991 becomes a plain number while 9007199254740992 stays a big
  // integer. A value that does not fit 64 bits makes bf_get_int64 return non-zero and also stays
  // big.
  if (convert_to_safe_integer && bf_get_int64(&v, &p->num, 0) == 0 && v >= -MAX_SAFE_INTEGER && v <= MAX_SAFE_INTEGER) {
    JS_FreeValue(ctx, val);
    return JS_NewInt64(ctx, v);
  }
  // Big integers have no negative zero, but the number library can produce one, for instance from
  // 0 times -5. Clearing the sign here keeps a single form of zero.
  if (p->num.expn == BF_EXP_ZERO && p->num.sign) {
    // only a fresh value may be changed in place
    js_assert(p->header.ref_count == 1);
    p->num.sign = 0;
  }
  return val;
}

// In math mode small results turn back into plain numbers; otherwise the result keeps its big
// integer type.
JSValue JS_CompactBigInt(JSContext* ctx, JSValue val) { return JS_CompactBigInt1(ctx, val, is_math_mode(ctx)); }

// ---- text to big integers -------------------------------------------------------------------------------

JSValue JS_StringToBigInt(JSContext* ctx, JSValue val) {
  // Consumes val. Text that is no integer literal gives NaN instead of an exception, which leaves
  // the choice of error to the caller; an exception here means that getting the text or reading it
  // failed.
  const char* str = JS_ToCString(ctx, val);
  JS_FreeValue(ctx, val);
  if (!str) return JS_EXCEPTION;
  const char* p = str + skip_spaces(str);
  JSValue res;
  // Empty or all-blank text counts as zero.
  if (*p == '\0') {
    res = JS_NewBigInt64(ctx, 0);
  } else {
    int flags = ATOD_INT_ONLY | ATOD_ACCEPT_BIN_OCT | ATOD_TYPE_BIG_INT;
    if (is_math_mode(ctx)) flags |= ATOD_MODE_BIGINT;
    res = js_atof(ctx, p, &p, 0, flags);
    // The reader moved p to the first character it did not use. Blanks may follow the literal, so
    // "12 " is accepted, but anything else left over, as in "12x", turns the result into NaN.
    p += skip_spaces(p);
    if (!JS_IsException(res) && *p != '\0') {
      JS_FreeValue(ctx, res);
      res = JS_NAN;
    }
  }
  // p points into str, so the text may be released only after the last look at p.
  JS_FreeCString(ctx, str);
  return res;
}

static bool is_nan_value(JSValueConst val) {
  return JS_VALUE_GET_TAG(val) == JS_TAG_FLOAT64 && isnan(JS_VALUE_GET_FLOAT64(val));
}

JSValue JS_StringToBigIntErr(JSContext* ctx, JSValue val) {
  val = JS_StringToBigInt(ctx, val);
  // NaN is the marker JS_StringToBigInt uses for bad text. It holds no reference, so nothing is
  // released before the throw; an exception is not a float and is passed on.
  if (is_nan_value(val)) return JS_ThrowSyntaxError(ctx, "invalid bigint literal");
  return val;
}

JSValue js_string_to_bigint(JSContext* ctx, const char* buf, int radix, int flags, slimb_t*) {
  JSValue val = JS_NewBigInt(ctx);
  if (JS_IsException(val)) return val;
  // Infinite precision keeps every digit, so running out of memory is the one status tested. The
  // math-mode choice below comes from the caller's flags, not from the context.
  int status = bf_atof(JS_GetBigInt(val), buf, nullptr, radix, BF_PREC_INF, BF_RNDZ);
  if (status & BF_ST_NO_MEMORY) {
    JS_FreeValue(ctx, val);
    return JS_ThrowOutOfMemory(ctx);
  }
  return JS_CompactBigInt1(ctx, val, (flags & ATOD_MODE_BIGINT) != 0);
}

JSValue js_string_to_bigdecimal(JSContext* ctx, const char* buf, int, int, slimb_t*) {
  JSValue val = JS_NewBigDecimal(ctx);
  if (JS_IsException(val)) return val;
  // The radix and flags of the common signature are ignored because a decimal literal is always
  // base 10. The digits are kept exactly.
  int status = bfdec_atof(JS_GetBigDecimal(val), buf, nullptr, BF_PREC_INF, BF_RNDZ | BF_PARSE_NO_NAN_INF);
  if (status & BF_ST_NO_MEMORY) {
    JS_FreeValue(ctx, val);
    return JS_ThrowOutOfMemory(ctx);
  }
  return val;
}

// ---- values to big integers ------------------------------------------------------------------------------

bf_t* JS_ToBigIntFree(JSContext* ctx, bf_t* buf, JSValue val) {
  // Consumes val and returns either buf, filled in here, or a pointer into the big integer's own
  // block. The caller must give the result and buf to JS_FreeBigInt, which tells the two cases
  // apart. Strings and objects are converted first and then go round the loop again.
  for (;;) {
    int tag = JS_VALUE_GET_TAG(val);
    switch (tag) {
      case JS_TAG_INT:
      case JS_TAG_NULL:
      case JS_TAG_UNDEFINED:
        // Outside math mode only booleans, big integers, and strings or objects that lead to them
        // convert; a plain 5 is a TypeError there, while true gives 1.
        if (!is_math_mode(ctx)) goto refused;
        [[fallthrough]];
      case JS_TAG_BOOL:
        bf_init(ctx->bf_ctx, buf);
        // null and undefined carry a zero payload
        if (bf_set_si(buf, tag == JS_TAG_INT || tag == JS_TAG_BOOL ? JS_VALUE_GET_INT(val) : 0)) goto no_memory;
        return buf;
      case JS_TAG_FLOAT64: {
        double d = JS_VALUE_GET_FLOAT64(val);
        // In math mode a fraction is dropped towards zero: 2.7 gives 2 and -2.7 gives -2. NaN and
        // the infinities have no integer and are refused.
        if (!is_math_mode(ctx) || !isfinite(d)) goto refused;
        bf_init(ctx->bf_ctx, buf);
        if (bf_set_float64(buf, d) || (bf_rint(buf, BF_RNDZ) & BF_ST_NO_MEMORY)) goto no_memory;
        return buf;
      }
      case JS_TAG_BIG_INT:
        // the value's reference lives on until JS_FreeBigInt
        return JS_GetBigInt(val);
      case JS_TAG_BIG_FLOAT: {
        const bf_t* a = JS_GetBigFloat(val);
        if (!is_math_mode(ctx) || !bf_is_finite(a)) goto refused;
        bf_init(ctx->bf_ctx, buf);
        // The rounding needs a copy, since the big float may be shared with other holders. Once
        // the copy exists the original reference can go.
        int status = bf_set(buf, a);
        if (!status) status = bf_rint(buf, BF_RNDZ);
        JS_FreeValue(ctx, val);
        if (status & BF_ST_NO_MEMORY) {
          bf_delete(buf);
          JS_ThrowOutOfMemory(ctx);
          return nullptr;
        }
        return buf;
      }
      case JS_TAG_STRING:
        // In math mode the parsed result may have been compacted to a plain number, so it goes
        // through the switch again instead of being read as a big integer block.
        val = JS_StringToBigIntErr(ctx, val);
        if (JS_IsException(val)) return nullptr;
        continue;
      case JS_TAG_OBJECT:
        val = JS_ToPrimitiveFree(ctx, val, HINT_NUMBER);
        if (JS_IsException(val)) return nullptr;
        continue;
      default: goto refused;
    }
  }
refused:
  JS_FreeValue(ctx, val);
  JS_ThrowTypeError(ctx, "cannot convert to bigint");
  return nullptr;
// Only tags without a reference count jump here, so there is no val to release, just the
// half-built record.
no_memory:
  bf_delete(buf);
  JS_ThrowOutOfMemory(ctx);
  return nullptr;
}

void JS_FreeBigInt(JSContext* ctx, bf_t* a, bf_t* buf) {
  // Equal pointers mean the caller's local record was filled, and only its digits are released.
  // Otherwise a lies inside a counted block.
  if (a == buf) {
    bf_delete(a);
  } else {
    // Steps back from the num member to the start of its block, so that the reference kept by
    // JS_ToBigIntFree can be dropped as an ordinary value.
    JSBigFloat* p = reinterpret_cast<JSBigFloat*>(reinterpret_cast<uint8_t*>(a) - offsetof(JSBigFloat, num));
    JS_FreeValue(ctx, JS_MKPTR(JS_TAG_BIG_INT, p));
  }
}

JSValue JS_ToBigIntCtorFree(JSContext* ctx, JSValue val) {
  // The explicit conversion, stricter than JS_ToBigIntFree in math mode: numbers with a fraction
  // are refused instead of truncated, and null and undefined are a TypeError in either mode. It
  // consumes val and returns a value, not a record.
  for (;;) {
    switch (JS_VALUE_GET_TAG(val)) {
      case JS_TAG_INT:
      case JS_TAG_BOOL: return JS_NewBigInt64(ctx, JS_VALUE_GET_INT(val));
      case JS_TAG_BIG_INT: return val;
      case JS_TAG_FLOAT64:
      case JS_TAG_BIG_FLOAT: {
        bf_t a_s;
        const bf_t* a;
        if (JS_VALUE_GET_TAG(val) == JS_TAG_FLOAT64) {
          bf_init(ctx->bf_ctx, &a_s);
          if (bf_set_float64(&a_s, JS_VALUE_GET_FLOAT64(val))) {
            bf_delete(&a_s);
            return JS_ThrowOutOfMemory(ctx);
          }
          a = &a_s;
        } else {
          a = JS_GetBigFloat(val);
        }
        JSValue res = JS_UNDEFINED;
        int status = 0;
        // Remembered in a flag because a is no longer valid once the source has been released, and
        // the error is thrown only after that.
        bool finite = bf_is_finite(a);
        if (finite) {
          res = JS_NewBigInt(ctx);
          if (!JS_IsException(res)) {
            status = bf_set(JS_GetBigInt(res), a);
            if (!status) status = bf_rint(JS_GetBigInt(res), BF_RNDZ);
          }
        }
        // Both possible sources are released before any outcome is examined, so each exit below
        // has only res left to care for.
        if (a == &a_s) bf_delete(&a_s);
        JS_FreeValue(ctx, val);
        if (!finite) return JS_ThrowRangeError(ctx, "cannot convert NaN or Infinity to bigint");
        if (JS_IsException(res)) return res;
        if (status & BF_ST_NO_MEMORY) {
          JS_FreeValue(ctx, res);
          return JS_ThrowOutOfMemory(ctx);
        }
        // Rounding to an integer reports inexact when it dropped a fraction: 2.0 passes and gives
        // 2, while 2.5 becomes 2 with this status and is refused.
        if (status & BF_ST_INEXACT) {
          JS_FreeValue(ctx, res);
          return JS_ThrowRangeError(ctx, "cannot convert to bigint: not an integer");
        }
        return JS_CompactBigInt(ctx, res);
      }
      case JS_TAG_BIG_DECIMAL:
        // A decimal is turned into text and read again by the string case, so one with a fraction
        // ends as a SyntaxError, not the RangeError a float gets.
        val = JS_ToStringFree(ctx, val);
        if (JS_IsException(val)) return val;
        continue;
      case JS_TAG_STRING: return JS_StringToBigIntErr(ctx, val);
      case JS_TAG_OBJECT:
        val = JS_ToPrimitiveFree(ctx, val, HINT_NUMBER);
        if (JS_IsException(val)) return val;
        continue;
      default: JS_FreeValue(ctx, val); return JS_ThrowTypeError(ctx, "cannot convert to bigint");
    }
  }
}

// ---- values to big decimals ------------------------------------------------------------------------------

static JSValue new_bigdecimal_si(JSContext* ctx, int64_t v) {
  JSValue res = JS_NewBigDecimal(ctx);
  if (JS_IsException(res)) return res;
  // Setting an integer is exact, so a non-zero status can only mean that memory ran out.
  if (bfdec_set_si(JS_GetBigDecimal(res), v)) {
    JS_FreeValue(ctx, res);
    return JS_ThrowOutOfMemory(ctx);
  }
  return res;
}

JSValue JS_ToBigDecimalFree(JSContext* ctx, JSValue val, bool allow_null_or_undefined) {
  for (;;) {
    switch (JS_VALUE_GET_TAG(val)) {
      case JS_TAG_BIG_DECIMAL: return val;
      case JS_TAG_INT:
      case JS_TAG_BOOL: return new_bigdecimal_si(ctx, JS_VALUE_GET_INT(val));
      case JS_TAG_NULL:
        // js_compare_bigdecimal passes true here, so null compares as 0.
        if (!allow_null_or_undefined) goto refused;
        return new_bigdecimal_si(ctx, 0);
      case JS_TAG_UNDEFINED: {
        if (!allow_null_or_undefined) goto refused;
        JSValue res = JS_NewBigDecimal(ctx);
        // As NaN, undefined makes every ordered or equality comparison false.
        if (!JS_IsException(res)) bfdec_set_nan(JS_GetBigDecimal(res));
        return res;
      }
      // Going through text keeps the digits the number prints with: the double 0.1 becomes the
      // decimal 0.1, not the long exact expansion of its binary value.
      case JS_TAG_FLOAT64:
      case JS_TAG_BIG_INT:
      case JS_TAG_BIG_FLOAT:
        // these reach decimals through their text
        val = JS_ToStringFree(ctx, val);
        if (JS_IsException(val)) return val;
        continue;
      case JS_TAG_STRING: {
        const char* str = JS_ToCString(ctx, val);
        JS_FreeValue(ctx, val);
        if (!str) return JS_EXCEPTION;
        const char* p = str + skip_spaces(str);
        JSValue res;
        if (*p == '\0') {
          res = JS_NewBigDecimal(ctx);
        } else {
          res = js_atof(ctx, p, &p, 0, ATOD_TYPE_BIG_DECIMAL);
          p += skip_spaces(p);
          // a text that is no decimal literal (NaN from the reader) is refused too
          if (!JS_IsException(res) && (*p != '\0' || JS_VALUE_GET_TAG(res) != JS_TAG_BIG_DECIMAL)) {
            JS_FreeValue(ctx, res);
            res = JS_ThrowSyntaxError(ctx, "invalid bigdecimal literal");
          }
        }
        JS_FreeCString(ctx, str);
        return res;
      }
      case JS_TAG_OBJECT:
        val = JS_ToPrimitiveFree(ctx, val, HINT_NUMBER);
        if (JS_IsException(val)) return val;
        continue;
      default: goto refused;
    }
  }
refused:
  JS_FreeValue(ctx, val);
  return JS_ThrowTypeError(ctx, "cannot convert to bigdecimal");
}

// ---- number-record views ----------------------------------------------------------------------------------

bf_t* JS_ToBigFloat(JSContext* ctx, bf_t* buf, JSValueConst val) {
  // Borrows val and never consumes it. The result is either buf, which the caller must delete, or
  // a pointer into val's block, which it must not; the callers compare the pointer with their
  // local record to decide.
  switch (JS_VALUE_GET_TAG(val)) {
    case JS_TAG_INT:
    case JS_TAG_BOOL:
    case JS_TAG_NULL:
      bf_init(ctx->bf_ctx, buf);
      if (bf_set_si(buf, JS_VALUE_GET_INT(val))) goto no_memory;
      return buf;
    case JS_TAG_FLOAT64:
      bf_init(ctx->bf_ctx, buf);
      if (bf_set_float64(buf, JS_VALUE_GET_FLOAT64(val))) goto no_memory;
      return buf;
    case JS_TAG_BIG_INT:
    // Works for both tags because a big integer lives in the same block type, so no copy is
    // needed.
    case JS_TAG_BIG_FLOAT: return JS_GetBigFloat(val);
    default:
      // Everything else, undefined, strings and objects included, becomes NaN without a conversion
      // or an error. Callers must convert such operands beforehand if their value matters.
      bf_init(ctx->bf_ctx, buf);
      bf_set_nan(buf);
      return buf;
  }
no_memory:
  bf_delete(buf);
  JS_ThrowOutOfMemory(ctx);
  return nullptr;
}

bfdec_t* JS_ToBigDecimal(JSContext* ctx, JSValueConst val) {
  // There is no conversion here: an operand that is not already a big decimal is a TypeError. The
  // pointer is borrowed from val.
  if (JS_VALUE_GET_TAG(val) == JS_TAG_BIG_DECIMAL) return JS_GetBigDecimal(val);
  JS_ThrowTypeError(ctx, "bigdecimal expected");
  return nullptr;
}

// ---- big floats and big decimals: two operands ---------------------------------------------------------------

int js_binary_arith_bigfloat(JSContext* ctx, int op, JSValue* pres, JSValue op1, JSValue op2) {
  bf_t a_s, b_s;
  const bf_t *a, *b = nullptr;
  // Consumes op1 and op2 on every path. Returns 0 with the result in *pres, or -1 with an
  // exception pending and *pres undefined.
  JSValue res = JS_NewBigFloat(ctx);
  *pres = JS_UNDEFINED;
  if (JS_IsException(res)) goto fail;
  a = JS_ToBigFloat(ctx, &a_s, op1);
  if (!a) goto fail;
  b = JS_ToBigFloat(ctx, &b_s, op2);
  if (!b) {
    if (a == &a_s) bf_delete(&a_s);
    goto fail;
  }
  {
    bf_t* r = JS_GetBigFloat(res);
    // Precision and rounding come from the context's floating-point environment, unlike the
    // decimal version, which computes without a precision limit.
    limb_t prec = ctx->fp_env.prec;
    bf_flags_t flags = ctx->fp_env.flags;
    int status;
    switch (op) {
      case OP_add: status = bf_add(r, a, b, prec, flags); break;
      case OP_sub: status = bf_sub(r, a, b, prec, flags); break;
      case OP_mul: status = bf_mul(r, a, b, prec, flags); break;
      case OP_div: status = bf_div(r, a, b, prec, flags); break;
      // The two remainders differ for negative operands: -7 by 3 gives -1 when the quotient is cut
      // towards zero, and 2 in the Euclidean form, which is never negative.
      case OP_mod: status = bf_rem(r, a, b, prec, flags, BF_RNDZ); break;
      case OP_math_mod: status = bf_rem(r, a, b, prec, flags, BF_DIVREM_EUCLIDEAN); break;
      // The flag makes 1 or -1 to an infinite power NaN, the same rule js_pow applies to doubles.
      case OP_pow: status = bf_pow(r, a, b, prec, flags | BF_POW_JS_STYLE); break;
      default: js_abort();
    }
    if (a == &a_s) bf_delete(&a_s);
    if (b == &b_s) bf_delete(&b_s);
    JS_FreeValue(ctx, op1);
    JS_FreeValue(ctx, op2);
    // the other statuses (inexact, overflow, division by zero) leave a
    // defined result: an infinity, a zero or NaN
    if (status & BF_ST_NO_MEMORY) {
      JS_FreeValue(ctx, res);
      JS_ThrowOutOfMemory(ctx);
      return -1;
    }
    *pres = res;
    return 0;
  }
fail:
  JS_FreeValue(ctx, res);
  JS_FreeValue(ctx, op1);
  JS_FreeValue(ctx, op2);
  return -1;
}

int js_binary_arith_bigdecimal(JSContext* ctx, int op, JSValue* pres, JSValue op1, JSValue op2) {
  *pres = JS_UNDEFINED;
  JSValue res = JS_NewBigDecimal(ctx);
  const bfdec_t *a, *b;
  int status;
  if (JS_IsException(res)) goto fail;
  // a and b point into op1 and op2, so the operands must stay alive until the operation is done;
  // there are no local records to delete.
  a = JS_ToBigDecimal(ctx, op1);
  if (!a) goto fail;
  b = JS_ToBigDecimal(ctx, op2);
  if (!b) goto fail;
  {
    bfdec_t* r = JS_GetBigDecimal(res);
    switch (op) {
      case OP_add: status = bfdec_add(r, a, b, BF_PREC_INF, BF_RNDZ); break;
      case OP_sub: status = bfdec_sub(r, a, b, BF_PREC_INF, BF_RNDZ); break;
      case OP_mul: status = bfdec_mul(r, a, b, BF_PREC_INF, BF_RNDZ); break;
      case OP_div: status = bfdec_div(r, a, b, BF_PREC_INF, BF_RNDZ); break;
      case OP_mod: status = bfdec_rem(r, a, b, BF_PREC_INF, BF_RNDZ, BF_RNDZ); break;
      case OP_math_mod: status = bfdec_rem(r, a, b, BF_PREC_INF, BF_RNDZ, BF_DIVREM_EUCLIDEAN); break;
      case OP_pow: status = js_bfdec_pow(r, a, b); break;
      default: js_abort();
    }
  }
  JS_FreeValue(ctx, op1);
  JS_FreeValue(ctx, op2);
  // Any status is an error here, not just lack of memory. With unlimited precision 1 / 8 gives
  // 0.125, but 1 / 3 has no finite decimal form and throws.
  if (status) {
    JS_FreeValue(ctx, res);
    js_throw_bignum_status(ctx, status);
    return -1;
  }
  *pres = res;
  return 0;
fail:
  JS_FreeValue(ctx, res);
  JS_FreeValue(ctx, op1);
  JS_FreeValue(ctx, op2);
  return -1;
}

// lt, lte, gt and gte as two "less" forms with the operands swapped for
// the greater ones; every comparison with NaN is false
template <typename T, typename Cmp> static int compare_records(int op, const T* a, const T* b, Cmp cmp) {
  // Swapping operands matters because cmp returns 2 for NaN: testing cmp(a, b) > 0 would make NaN
  // > 1 true, while cmp(b, a) < 0 tests 2 < 0 and is false. For 5 > 3, cmp(3, 5) is negative and
  // the answer is 1. OP_neq has no case and aborts.
  switch (op) {
    case OP_lt: return cmp(a, b) < 0;
    case OP_lte: return cmp(a, b) <= 0;
    case OP_gt: return cmp(b, a) < 0;
    case OP_gte: return cmp(b, a) <= 0;
    case OP_eq: return cmp(a, b) == 0;
    default: js_abort();
  }
}

int js_compare_bigfloat(JSContext* ctx, int op, JSValue op1, JSValue op2) {
  bf_t a_s, b_s;
  // Returns 1 or 0, or -1 with an exception pending, and consumes both operands. If the first view
  // fails the second is not attempted; b is then null, so the untouched b_s is not deleted.
  const bf_t* a = JS_ToBigFloat(ctx, &a_s, op1);
  const bf_t* b = a ? JS_ToBigFloat(ctx, &b_s, op2) : nullptr;
  int res = -1;
  // bf_cmp answers 2 for an unordered pair, which no test below accepts
  if (a && b) res = compare_records(op, a, b, bf_cmp);
  if (a == &a_s) bf_delete(&a_s);
  if (b == &b_s) bf_delete(&b_s);
  JS_FreeValue(ctx, op1);
  JS_FreeValue(ctx, op2);
  return res;
}

int js_compare_bigdecimal(JSContext* ctx, int op, JSValue op1, JSValue op2) {
  // A failed conversion has already consumed its own operand, so each error path releases only the
  // other one.
  op1 = JS_ToBigDecimalFree(ctx, op1, true);
  if (JS_IsException(op1)) {
    JS_FreeValue(ctx, op2);
    return -1;
  }
  op2 = JS_ToBigDecimalFree(ctx, op2, true);
  if (JS_IsException(op2)) {
    JS_FreeValue(ctx, op1);
    return -1;
  }
  int res = compare_records(op, JS_GetBigDecimal(op1), JS_GetBigDecimal(op2), bfdec_cmp);
  JS_FreeValue(ctx, op1);
  JS_FreeValue(ctx, op2);
  return res;
}

int js_bigfloat_get_rnd_mode(JSContext* ctx, JSValueConst val) {
  int rnd_mode;
  // The conversion saturates, so a huge argument stays out of range instead of wrapping round to a
  // valid mode.
  if (JS_ToInt32Sat(ctx, &rnd_mode, val)) return -1;
  if (rnd_mode < BF_RNDN || rnd_mode > BF_RNDF) {
    JS_ThrowRangeError(ctx, "invalid rounding mode");
    return -1;
  }
  return rnd_mode;
}

// ---- the BigFloat function -------------------------------------------------------------------------------------

JSValue js_bigfloat_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  // BigFloat is a plain function: calling it with new is a TypeError.
  if (!JS_IsUndefined(new_target)) return JS_ThrowTypeError(ctx, "not a constructor");
  if (argc == 0) return JS_NewBigFloat(ctx);
  // argv is only borrowed, while the loop consumes val at each conversion, so it needs a reference
  // of its own.
  JSValue val = JS_DupValue(ctx, argv[0]);
  for (;;) {
    int tag = JS_VALUE_GET_TAG(val);
    switch (tag) {
      case JS_TAG_BIG_FLOAT: return val;
      case JS_TAG_INT:
      case JS_TAG_FLOAT64: {
        JSValue res = JS_NewBigFloat(ctx);
        if (JS_IsException(res)) return res;
        // Both settings are exact and are not rounded to the context's precision. NaN and the
        // infinities are accepted, unlike in the big integer conversions.
        int status = tag == JS_TAG_INT ? bf_set_si(JS_GetBigFloat(res), JS_VALUE_GET_INT(val))
                                       : bf_set_float64(JS_GetBigFloat(res), JS_VALUE_GET_FLOAT64(val));
        if (status) {
          JS_FreeValue(ctx, res);
          return JS_ThrowOutOfMemory(ctx);
        }
        return res;
      }
      // The reference held by val passes to the result, so nothing is released. As the block may
      // now be seen under two tags, neither holder may change it in place.
      case JS_TAG_BIG_INT:
        // the same record at full precision: the block is shared
        return JS_MKPTR(JS_TAG_BIG_FLOAT, JS_VALUE_GET_PTR(val));
      case JS_TAG_BIG_DECIMAL:
        val = JS_ToStringFree(ctx, val);
        if (JS_IsException(val)) return val;
        continue;
      case JS_TAG_STRING: {
        const char* str = JS_ToCString(ctx, val);
        JS_FreeValue(ctx, val);
        if (!str) return JS_EXCEPTION;
        const char* p = str + skip_spaces(str);
        JSValue res;
        if (*p == '\0') {
          res = JS_NewBigFloat(ctx);
        } else {
          res = js_atof(ctx, p, &p, 0, ATOD_ACCEPT_BIN_OCT | ATOD_TYPE_BIG_FLOAT | ATOD_ACCEPT_PREFIX_AFTER_SIGN);
          p += skip_spaces(p);
          // The tag test catches text the reader answered with NaN, and the character test catches
          // leftovers after a valid literal.
          if (!JS_IsException(res) && (*p != '\0' || JS_VALUE_GET_TAG(res) != JS_TAG_BIG_FLOAT)) {
            JS_FreeValue(ctx, res);
            res = JS_ThrowSyntaxError(ctx, "invalid bigfloat literal");
          }
        }
        JS_FreeCString(ctx, str);
        return res;
      }
      case JS_TAG_OBJECT:
        val = JS_ToPrimitiveFree(ctx, val, HINT_NUMBER);
        if (JS_IsException(val)) return val;
        continue;
      // Booleans, null and undefined end here, although JS_ToBigFloat accepts the first two as
      // operands.
      default: JS_FreeValue(ctx, val); return JS_ThrowTypeError(ctx, "cannot convert to bigfloat");
    }
  }
}

// ---- operator overloading: the runtime side --------------------------------------------------------------------

static JSValue js_dummy_operators_ctor(JSContext* ctx, JSValueConst new_target, int, JSValueConst*) {
  // The new object takes its prototype from new_target, so instances of a class extending the
  // returned function still reach the operator set through the prototype chain.
  return js_create_from_ctor(ctx, new_target, JS_CLASS_OBJECT);
}

JSValue js_global_operators(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  JSValue func = JS_UNDEFINED;
  JSValue proto = JS_NewObject(ctx);
  if (JS_IsException(proto)) return proto;
  JSValue opset = js_operator_set_new(ctx, argc, argv, false);
  if (JS_IsException(opset)) goto fail;
  // Defining the property consumes opset even on failure, which is why the fail path does not
  // release it.
  if (JS_DefinePropertyValue(ctx, proto, JS_ATOM_Symbol_operatorSet, opset, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) <
      0)
    goto fail;
  func = JS_NewCFunction2(ctx, js_dummy_operators_ctor, "Operators", 0, JS_CFUNC_constructor, 0);
  if (JS_IsException(func)) goto fail;
  // A duplicate goes in because proto is still needed below and is released at the end. With flags
  // 0 the prototype property can be neither rewritten nor reconfigured.
  if (JS_DefinePropertyValue(ctx, func, JS_ATOM_prototype, JS_DupValue(ctx, proto), 0) < 0) goto fail;
  if (JS_DefinePropertyValue(ctx, proto, JS_ATOM_constructor, JS_DupValue(ctx, func),
                             JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0)
    goto fail;
  JS_FreeValue(ctx, proto);
  return func;
fail:
  // func may still be undefined or an exception here; releasing either does nothing.
  JS_FreeValue(ctx, func);
  JS_FreeValue(ctx, proto);
  return JS_EXCEPTION;
}

int get_ovop_from_opcode(int op) {
  // Maps an opcode to its slot in an operator table, so the numbers must keep the order in which
  // the tables are filled. Equality and inequality share slot 12 and the four orderings share slot
  // 13, so the slot alone does not tell which comparison was asked for. Slots 14 to 18 are the
  // unary operators; any other opcode aborts.
  switch (op) {
    case OP_add: return 0;
    case OP_sub: return 1;
    case OP_mul: return 2;
    case OP_div: return 3;
    case OP_mod:
    case OP_math_mod: return 4;
    case OP_pow: return 5;
    case OP_or: return 6;
    case OP_and: return 7;
    case OP_xor: return 8;
    case OP_shl: return 9;
    case OP_sar: return 10;
    case OP_shr: return 11;
    case OP_eq:
    case OP_neq: return 12;
    case OP_lt:
    case OP_lte:
    case OP_gt:
    case OP_gte: return 13;
    case OP_plus: return 14;
    case OP_neg: return 15;
    case OP_inc: return 16;
    case OP_dec: return 17;
    case OP_not: return 18;
    default: js_abort();
  }
}

JSObject* find_binary_op(const JSOperatorPairTable* def, uint32_t operator_index, int op) {
  // A linear search for the entry with the other operand's serial; op is a slot number, not an
  // opcode. Null means there is no such entry, or that its slot is empty. The function is returned
  // without a new reference.
  for (int i = 0; i < def->count; i++) {
    if (def->tab[i].serial == operator_index) return def->tab[i].ops[op];
  }
  return nullptr;
}

// ---- postfix step and power -------------------------------------------------------------------------------------

int js_post_inc_slow(JSContext* ctx, JSValue* sp, int op) {
  // The old value is made numeric first, because a postfix expression yields the number and not
  // the original operand: "5"++ gives 5.
  JSValue op1 = JS_ToNumericFree(ctx, sp[-1]);
  if (JS_IsException(op1)) {
    // The conversion has consumed the old operand, so the slot must be overwritten or cleaning up
    // the stack would release it twice.
    sp[-1] = JS_UNDEFINED;
    return -1;
  }
  sp[-1] = op1;
  // The copy is the one stepped: passing sp + 1 makes sp[0] the operand of js_operator_unary.
  // Starting from 5, x++ leaves 5 in sp[-1] and 6 in sp[0].
  sp[0] = JS_DupValue(ctx, op1);
  // OP_post_dec - 2 is OP_dec, OP_post_inc - 2 is OP_inc
  return js_operator_unary(ctx, sp + 1, op - 2);
}

double js_pow(double a, double b) {
  // C's pow returns 1 for 1 to the power NaN and for 1 or -1 to an infinite power, where the
  // script language requires NaN.
  if (!isfinite(b) && fabs(a) == 1) return NAN;
  return pow(a, b);
}
