// BigInt: the arbitrary-precision integers of the language. A big integer
// is a binary big float used with unbounded precision, so every operation
// here is exact; results pass through compaction (no negative zero; in
// math mode a safe integer becomes an ordinary number). This file holds
// the text, unary and binary entries of the runtime's bigint_ops table,
// the BigInt function with its statics and prototype, and the installer.
#include <math.h>

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/builtins/js_builtin_operators.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_number.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_operators.h"

// Converts, computes with and prints big integers, both for the interpreter and for scripts.
// Operators arrive through the function pointers that JS_InitBigInt puts in the runtime's table;
// script calls arrive through the property lists on the constructor and the prototype. Arithmetic
// on either route allocates result values, turns the operands into bf_t records, computes at
// BF_PREC_INF, releases the records, and then either throws from the status or compacts the
// result. The unary and binary entries take over their operands and must release them on each
// path, whereas the script functions borrow argv and duplicate a value before converting it.
#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

// A big integer holding +0, or JS_EXCEPTION.
static JSValue new_bigint(JSContext* ctx) { return JS_NewBigInt(ctx); }

// ---- text ------------------------------------------------------------------------------------------

static JSValue js_bigint_to_text(JSContext* ctx, JSValueConst val, int radix) {
  const bf_t* a = JS_GetBigInt(val);
  // a negative zero prints as 0
  if (bf_is_zero(a)) return JS_NewString(ctx, "0");
  size_t len;
  // Zero digits after the point together with BF_FMT_FRAC ask for the integer digits alone, so 255
  // in radix 16 gives "ff". The buffer comes from the context's bf allocator and has to go back
  // through bf_free once the string holds its own copy.
  char* buf = bf_ftoa(&len, a, radix, 0, BF_RNDZ | BF_FMT_FRAC | BF_FMT_JS_STYLE);
  if (!buf) return JS_ThrowOutOfMemory(ctx);
  JSValue res = JS_NewStringLen(ctx, buf, len);
  bf_free(ctx->bf_ctx, buf);
  return res;
}

// The table entry carries no radix, so 10 is fixed here. The value stays with the caller, unlike
// the operands of the arithmetic entries.
static JSValue js_bigint_to_string_op(JSContext* ctx, JSValueConst val) { return js_bigint_to_text(ctx, val, 10); }

// ---- operators ---------------------------------------------------------------------------------------

static int js_bigint_unary_op(JSContext* ctx, JSValue* pres, int op, JSValue op1) {
  *pres = JS_UNDEFINED;
  // The language makes unary plus on a bigint a TypeError; math mode lets it through as a plain
  // copy. Testing before any allocation leaves only op1 to release.
  if (op == OP_plus && !is_math_mode(ctx)) {
    JS_FreeValue(ctx, op1);
    JS_ThrowTypeError(ctx, "bigint argument with unary +");
    return -1;
  }
  JSValue res = new_bigint(ctx);
  if (JS_IsException(res)) {
    JS_FreeValue(ctx, op1);
    return -1;
  }
  bf_t a_s;
  // The conversion consumes op1 even when it fails, so from here on only res and the record need
  // releasing.
  bf_t* a = JS_ToBigIntFree(ctx, &a_s, op1);
  if (!a) {
    JS_FreeValue(ctx, res);
    return -1;
  }
  bf_t* r = JS_GetBigInt(res);
  int status;
  switch (op) {
    case OP_inc:
    case OP_dec: status = bf_add_si(r, a, op == OP_inc ? 1 : -1, BF_PREC_INF, BF_RNDZ); break;
    case OP_plus: status = bf_set(r, a); break;
    case OP_neg:
      status = bf_set(r, a);
      // Flipping the sign of zero leaves a negative zero in r, which the compaction below removes.
      bf_neg(r);
      break;
    case OP_not:
      // ~x = -x - 1
      status = bf_add_si(r, a, 1, BF_PREC_INF, BF_RNDZ);
      // For x = 5 the sum is 6 and the result -6. For x = -1 the sum is 0, and again compaction
      // clears the sign.
      bf_neg(r);
      break;
    default: js_abort();
  }
  // Releasing the record before the status test covers success and failure alike.
  JS_FreeBigInt(ctx, a, &a_s);
  if (status) {
    JS_FreeValue(ctx, res);
    js_throw_bignum_status(ctx, status);
    return -1;
  }
  *pres = JS_CompactBigInt(ctx, res);
  return 0;
}

// a >> n (n > 0) rounded toward minus infinity. A count at or beyond the
// magnitude's bit length gives 0 or -1 directly, so huge counts never
// meet the exponent range.
static int bigint_shift_right(bf_t* r, const bf_t* a, slimb_t n) {
  // For a nonzero value expn is the bit length of the magnitude: 5 is binary 101, so expn is 3.
  // Shifting by 3 or more leaves a magnitude below 1, which floors to 0 for 5 and to -1 for -5.
  // Zero is tested separately because its expn is not a bit length.
  if (bf_is_zero(a) || n >= a->expn) {
    if (bf_is_zero(a) || !a->sign) {
      bf_set_zero(r, 0);
      return 0;
    }
    return bf_set_si(r, -1);
  }
  int status = bf_set(r, a);
  if (status) return status;
  // The scaling may leave a fraction, which bf_rint then floors: -5 >> 1 passes through -2.5 to
  // -3, where truncation would give -2.
  bf_mul_2exp(r, -n, BF_PREC_INF, BF_RNDZ);
  // Dropping a fraction reports an inexact result, which is normal for a shift, so that bit must
  // not reach the caller as an error.
  return bf_rint(r, BF_RNDD) & (BF_ST_OVERFLOW | BF_ST_NO_MEMORY);
}

// Math-mode division and negative powers: BigInt's own operator set, else
// a big float at the context's precision.
static int bigint_math_mode_fallback(JSContext* ctx, int op, JSValue* pres, JSValue op1, JSValue op2) {
  if (JS_IsObject(ctx->class_proto[JS_CLASS_BIG_INT])) {
    // A nonzero return means the operator set settled the matter, with a value in pres or, if
    // negative, with an exception. Zero means no operator matched, and the operands are still
    // needed for the big float path.
    int ret = js_overload_binary_own(ctx, pres, ctx->class_proto[JS_CLASS_BIG_INT], op1, op2, op);
    if (ret != 0) {
      JS_FreeValue(ctx, op1);
      JS_FreeValue(ctx, op2);
      return ret < 0 ? -1 : 0;
    }
  }
  JSValue res = JS_NewBigFloat(ctx);
  bf_t a_s, b_s;
  const bf_t* a = nullptr;
  const bf_t* b = nullptr;
  int status = 0;
  // Each step runs only if the one before it worked, so a null a or b afterwards means an
  // exception is already pending.
  if (!JS_IsException(res)) a = JS_ToBigFloat(ctx, &a_s, op1);
  if (a) b = JS_ToBigFloat(ctx, &b_s, op2);
  if (a && b) {
    if (op == OP_div)
      status = bf_div(JS_GetBigFloat(res), a, b, ctx->fp_env.prec, ctx->fp_env.flags);
    else
      status = bf_pow(JS_GetBigFloat(res), a, b, ctx->fp_env.prec, ctx->fp_env.flags | BF_POW_JS_STYLE);
  }
  bool ok = a && b;
  // Only a record that was filled in locally is deleted here; otherwise the pointer refers to
  // storage this function does not own. The operands are freed after the computation because such
  // a record may live inside them.
  if (a == &a_s) bf_delete(&a_s);
  if (b == &b_s) bf_delete(&b_s);
  JS_FreeValue(ctx, op1);
  JS_FreeValue(ctx, op2);
  // For a floating result an inexact status is expected, as in 1 / 3, so only a lack of memory
  // fails. When ok is false the failed step has thrown already, and no second error is raised.
  if (!ok || (status & BF_ST_NO_MEMORY)) {
    JS_FreeValue(ctx, res);
    if (ok) JS_ThrowOutOfMemory(ctx);
    *pres = JS_UNDEFINED;
    return -1;
  }
  *pres = res;
  return 0;
}

// Takes over op1 and op2 and returns 0 with the value in pres, or -1 with an exception pending.
// There are three ways out: the common tail after the switch, math_mode, which hands both operands
// on, and fail. Each must release exactly what is still held at that point.
static int js_bigint_binary_op(JSContext* ctx, int op, JSValue* pres, JSValue op1, JSValue op2) {
  *pres = JS_UNDEFINED;
  bf_t a_s, b_s;
  bf_t* a = nullptr;
  bf_t* b = nullptr;
  JSValue res = new_bigint(ctx);
  if (JS_IsException(res)) goto fail;
  // The conversions consume duplicates, because the math_mode exit still needs the original
  // operands.
  a = JS_ToBigIntFree(ctx, &a_s, JS_DupValue(ctx, op1));
  if (!a) goto fail;
  b = JS_ToBigIntFree(ctx, &b_s, JS_DupValue(ctx, op2));
  if (!b) goto fail;
  {
    bf_t* r = JS_GetBigInt(res);
    int status;
    switch (op) {
      case OP_add: status = bf_add(r, a, b, BF_PREC_INF, BF_RNDZ); break;
      case OP_sub: status = bf_sub(r, a, b, BF_PREC_INF, BF_RNDZ); break;
      case OP_mul: status = bf_mul(r, a, b, BF_PREC_INF, BF_RNDZ); break;
      case OP_div:
        // Math mode wants 1 / 2 as a fraction rather than 0, so it leaves the integer path before
        // anything is computed.
        if (is_math_mode(ctx)) goto math_mode;
        {
          bf_t rem_s;
          bf_init(ctx->bf_ctx, &rem_s);
          // The quotient truncates toward zero, so -7 / 2 gives -3. The remainder is a by-product
          // that is thrown away.
          status = bf_divrem(r, &rem_s, a, b, BF_PREC_INF, BF_RNDZ, BF_RNDZ);
          bf_delete(&rem_s);
        }
        break;
      // The two operators differ for a negative dividend: -7 by 3 gives -1 for OP_mod, which
      // follows the dividend's sign, and 2 for OP_math_mod, which is never negative.
      case OP_mod:
      case OP_math_mod:
        // a zero divisor is an invalid operation; out of memory counts too
        status = bf_rem(r, a, b, BF_PREC_INF, BF_RNDZ, op == OP_mod ? BF_RNDZ : BF_DIVREM_EUCLIDEAN) &
                 (BF_ST_INVALID_OPERATION | BF_ST_NO_MEMORY);
        break;
      case OP_pow:
        // A power such as 2 ** -1 is a fraction: math mode computes it as a big float, and
        // otherwise the invalid status throws in the common tail. The zero test keeps a negative
        // zero exponent out of this branch.
        if (b->sign && !bf_is_zero(b)) {
          if (is_math_mode(ctx)) goto math_mode;
          status = BF_ST_INVALID_OPERATION;
        } else {
          status = bf_pow(r, a, b, BF_PREC_INF, BF_RNDZ | BF_POW_JS_STYLE);
        }
        break;
      case OP_shl:
      case OP_sar: {
        int v;
        bf_get_int32(&v, b, 0);  // saturating
        // INT32_MIN has no positive counterpart in 32 bits, so it is moved by one before OP_sar
        // negates it. From then on a positive v shifts left and a negative v shifts right for both
        // operators: 8 >> -2 gets v = 2 and gives 32.
        if (v == INT32_MIN) v = INT32_MIN + 1;
        if (op == OP_sar) v = -v;
        if (v >= 0) {
          status = bf_set(r, a);
          if (!status) status = bf_mul_2exp(r, v, BF_PREC_INF, BF_RNDZ);
        } else {
          // A saturated count stays cheap on this side, since the helper answers 0 or -1 without
          // scaling once the count reaches the bit length.
          status = bigint_shift_right(r, a, -static_cast<slimb_t>(v));
        }
        break;
      }
      // The logic operations read a negative operand as two's complement with endless sign bits,
      // so -1 & 255 is 255.
      case OP_and: status = bf_logic_and(r, a, b); break;
      case OP_or: status = bf_logic_or(r, a, b); break;
      case OP_xor: status = bf_logic_xor(r, a, b); break;
      default: js_abort();
    }
    JS_FreeBigInt(ctx, a, &a_s);
    JS_FreeBigInt(ctx, b, &b_s);
    JS_FreeValue(ctx, op1);
    JS_FreeValue(ctx, op2);
    if (status) {
      JS_FreeValue(ctx, res);
      js_throw_bignum_status(ctx, status);
      return -1;
    }
    *pres = JS_CompactBigInt(ctx, res);
    return 0;
  }
// The records and the unused result go first, since the fallback converts op1 and op2 afresh. It
// also takes both operands over, so they must not be freed here.
math_mode:
  JS_FreeBigInt(ctx, a, &a_s);
  JS_FreeBigInt(ctx, b, &b_s);
  JS_FreeValue(ctx, res);
  return bigint_math_mode_fallback(ctx, op, pres, op1, op2);
fail:
  // No test for b is needed, because each jump to this label happens while b is still null.
  if (a) JS_FreeBigInt(ctx, a, &a_s);
  JS_FreeValue(ctx, res);
  JS_FreeValue(ctx, op1);
  JS_FreeValue(ctx, op2);
  return -1;
}

// ---- the BigInt function -------------------------------------------------------------------------------

static JSValue js_bigint_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  // BigInt(5) arrives with new_target undefined; new BigInt(5) carries a constructor there and
  // throws.
  if (!JS_IsUndefined(new_target)) return JS_ThrowTypeError(ctx, "not a constructor");
  return JS_ToBigIntCtorFree(ctx, JS_DupValue(ctx, argc > 0 ? argv[0] : JS_UNDEFINED));
}

// Gives the bigint behind a method's receiver as a new reference that the caller must free: the
// primitive itself, or the value stored in a wrapper object. The stored value's tag is tested too,
// so a wrapper that holds no bigint ends in the TypeError.
static JSValue js_this_bigint(JSContext* ctx, JSValueConst this_val) {
  if (JS_VALUE_GET_TAG(this_val) == JS_TAG_BIG_INT) return JS_DupValue(ctx, this_val);
  if (JS_VALUE_GET_TAG(this_val) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(this_val);
    if (p->class_id == JS_CLASS_BIG_INT && JS_VALUE_GET_TAG(p->u.object_data) == JS_TAG_BIG_INT)
      return JS_DupValue(ctx, p->u.object_data);
  }
  return JS_ThrowTypeError(ctx, "not a bigint");
}

// A converted argument as a record (released with JS_FreeBigInt); null
// after throwing.
static bf_t* bigint_arg(JSContext* ctx, bf_t* buf, JSValueConst val) {
  return JS_ToBigIntFree(ctx, buf, JS_DupValue(ctx, val));
}

// A fresh result, or JS_EXCEPTION after the status error.
static JSValue bigint_result(JSContext* ctx, JSValue res, int status) {
  // Any nonzero bit counts as an error, so callers must first mask out harmless bits such as
  // inexact.
  if (status) {
    JS_FreeValue(ctx, res);
    return js_throw_bignum_status(ctx, status);
  }
  return JS_CompactBigInt(ctx, res);
}

// asUintN (magic 0) and asIntN (magic 1): x modulo 2^bits, as unsigned or
// as signed two's complement.
static JSValue js_bigint_asUintN(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int asIntN) {
  uint64_t bits;
  // The bit count is converted before the bigint. Both conversions can run script code or throw,
  // so scripts can observe this order.
  if (JS_ToIndex(ctx, &bits, argv[0])) return JS_EXCEPTION;
  JSValue res = new_bigint(ctx);
  if (JS_IsException(res)) return res;
  bf_t a_s;
  bf_t* a = bigint_arg(ctx, &a_s, argc > 1 ? argv[1] : JS_UNDEFINED);
  if (!a) {
    JS_FreeValue(ctx, res);
    return JS_EXCEPTION;
  }
  bf_t* r = JS_GetBigInt(res);
  bf_t mask_s;
  bf_init(ctx->bf_ctx, &mask_s);
  int status = 0;
  if (bits == 0) {
    bf_set_zero(r, 0);
  } else if (bits >= (uint64_t(1) << 28)) {
    // wider than any integer the exponent range allows: x is its own
    // residue (unsigned: only when not negative)
    if (asIntN || !a->sign || bf_is_zero(a)) {
      status = bf_set(r, a);
    } else {
      // The residue of a negative x would be 2^bits + x, a number about as wide as bits itself, so
      // it is reported as an overflow.
      status = BF_ST_OVERFLOW;
    }
  } else {
    // mask = 2^bits - 1; r = x AND mask
    status |= bf_set_ui(&mask_s, 1);
    // With bits = 8 the mask goes from 1 to 256 to 255. The AND then turns x = 300 into 44 and x =
    // -1 into 255.
    status |= bf_mul_2exp(&mask_s, static_cast<slimb_t>(bits), BF_PREC_INF, BF_RNDZ);
    status |= bf_add_si(&mask_s, &mask_s, -1, BF_PREC_INF, BF_RNDZ);
    status |= bf_logic_and(r, a, &mask_s);
    if (asIntN) {
      // r >= 2^(bits-1): r -= 2^bits
      bf_set_ui(&mask_s, 1);
      bf_mul_2exp(&mask_s, static_cast<slimb_t>(bits) - 1, BF_PREC_INF, BF_RNDZ);
      // The mask now holds the weight of the sign bit. With bits = 8, r = 255 is at least 128, so
      // 256 is subtracted and -1 results, while r = 127 stays. The unsigned comparison is enough
      // because r cannot be negative after the AND.
      if (bf_cmpu(r, &mask_s) >= 0) {
        bf_mul_2exp(&mask_s, 1, BF_PREC_INF, BF_RNDZ);
        status |= bf_sub(r, r, &mask_s, BF_PREC_INF, BF_RNDZ);
      }
    }
    status &= BF_ST_NO_MEMORY;
  }
  bf_delete(&mask_s);
  JS_FreeBigInt(ctx, a, &a_s);
  return bigint_result(ctx, res, status);
}

// tdiv, fdiv, cdiv, ediv and their ...rem forms: magic = rounding mode of
// the quotient, + 16 for the [quotient, remainder] pair.
static JSValue js_bigint_div(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
  bf_t a_s, b_s;
  bf_t* a = bigint_arg(ctx, &a_s, argv[0]);
  if (!a) return JS_EXCEPTION;
  bf_t* b = bigint_arg(ctx, &b_s, argc > 1 ? argv[1] : JS_UNDEFINED);
  if (!b) {
    JS_FreeBigInt(ctx, a, &a_s);
    return JS_EXCEPTION;
  }
  JSValue q = new_bigint(ctx);
  JSValue r = new_bigint(ctx);
  JSValue res = JS_EXCEPTION;
  if (!JS_IsException(q) && !JS_IsException(r)) {
    // The low four bits of magic select the rounding. For -7 by 2, tdiv and cdiv give -3 with
    // remainder -1, fdiv and ediv give -4 with remainder 1. For 7 by -2, fdiv gives -4 with
    // remainder -1, but ediv gives -3 with remainder 1.
    int status = bf_divrem(JS_GetBigInt(q), JS_GetBigInt(r), a, b, BF_PREC_INF, BF_RNDZ, magic & 0xf);
    // a zero divisor is an invalid operation
    status &= BF_ST_INVALID_OPERATION | BF_ST_NO_MEMORY;
    if (status) {
      js_throw_bignum_status(ctx, status);
    } else {
      q = JS_CompactBigInt(ctx, q);
      r = JS_CompactBigInt(ctx, r);
      if (magic & 16) {
        res = JS_NewArray(ctx);
        if (!JS_IsException(res) && (JS_DefinePropertyValueUint32(ctx, res, 0, q, JS_PROP_C_W_E) < 0 ||
                                     JS_DefinePropertyValueUint32(ctx, res, 1, r, JS_PROP_C_W_E) < 0)) {
          JS_FreeValue(ctx, res);
          res = JS_EXCEPTION;
        }
        q = JS_UNDEFINED;
        r = JS_UNDEFINED;
      } else {
        res = q;
        // The quotient now belongs to res, and clearing q keeps the common release below from
        // freeing it.
        q = JS_UNDEFINED;
      }
    }
  }
  JS_FreeValue(ctx, q);
  JS_FreeValue(ctx, r);
  JS_FreeBigInt(ctx, a, &a_s);
  JS_FreeBigInt(ctx, b, &b_s);
  return res;
}

// sqrt (magic 0) and sqrtrem (magic 1): the floor of the square root and
// the remainder a - root^2.
static JSValue js_bigint_sqrt(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int with_rem) {
  bf_t a_s;
  bf_t* a = bigint_arg(ctx, &a_s, argv[0]);
  if (!a) return JS_EXCEPTION;
  JSValue root = new_bigint(ctx);
  JSValue rem = new_bigint(ctx);
  JSValue res = JS_EXCEPTION;
  if (!JS_IsException(root) && !JS_IsException(rem)) {
    // an inexact root is not an error
    int status = bf_sqrtrem(JS_GetBigInt(root), JS_GetBigInt(rem), a) & ~BF_ST_INEXACT;
    if (status) {
      js_throw_bignum_status(ctx, status);
    } else {
      root = JS_CompactBigInt(ctx, root);
      rem = JS_CompactBigInt(ctx, rem);
      // For 17 the root is 4 and the remainder 1. Plain sqrt computes the remainder as well and
      // lets the common release drop it.
      if (with_rem) {
        res = JS_NewArray(ctx);
        if (!JS_IsException(res) && (JS_DefinePropertyValueUint32(ctx, res, 0, root, JS_PROP_C_W_E) < 0 ||
                                     JS_DefinePropertyValueUint32(ctx, res, 1, rem, JS_PROP_C_W_E) < 0)) {
          JS_FreeValue(ctx, res);
          res = JS_EXCEPTION;
        }
        root = JS_UNDEFINED;
        rem = JS_UNDEFINED;
      } else {
        res = root;
        root = JS_UNDEFINED;
      }
    }
  }
  JS_FreeValue(ctx, root);
  JS_FreeValue(ctx, rem);
  JS_FreeBigInt(ctx, a, &a_s);
  return res;
}

// floorLog2 (magic 0): the position of the highest set bit, -1 for zero
// and negative values; ctz (magic 1): the position of the lowest set bit,
// -1 for zero.
static JSValue js_bigint_op1(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int magic) {
  bf_t a_s;
  bf_t* a = bigint_arg(ctx, &a_s, argv[0]);
  if (!a) return JS_EXCEPTION;
  int64_t res;
  if (magic == 0) {
    // A positive value lies from 2^(expn-1) up to but not including 2^expn, so its top bit is at
    // expn - 1: 8 has expn 4 and gives 3.
    res = (a->sign || bf_is_zero(a)) ? -1 : a->expn - 1;
  } else {
    // 12 is binary 1100 and gives 2. The sign plays no part, so -12 gives 2 as well.
    res = bf_is_zero(a) ? -1 : bf_get_exp_min(a);
  }
  JS_FreeBigInt(ctx, a, &a_s);
  return JS_NewBigInt64(ctx, res);
}

static JSValue js_bigint_toString(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  // A wrong receiver throws before the radix argument is read. The value is a new reference, so
  // each later return has to free it.
  JSValue val = js_this_bigint(ctx, this_val);
  if (JS_IsException(val)) return val;
  int radix = 10;
  if (argc > 0 && !JS_IsUndefined(argv[0])) {
    radix = js_read_radix(ctx, argv[0]);
    if (radix < 0) {
      JS_FreeValue(ctx, val);
      return JS_EXCEPTION;
    }
  }
  JSValue res = js_bigint_to_text(ctx, val, radix);
  JS_FreeValue(ctx, val);
  return res;
}

// toLocaleString: the decimal text (no locale-dependent grouping)
static JSValue js_bigint_toLocaleString(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  JSValue val = js_this_bigint(ctx, this_val);
  if (JS_IsException(val)) return val;
  JSValue res = js_bigint_to_text(ctx, val, 10);
  JS_FreeValue(ctx, val);
  return res;
}

static JSValue js_bigint_valueOf(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return js_this_bigint(ctx, this_val);
}

// The last column tells apart names that share a function. For js_bigint_div it joins a rounding
// mode with the pair flag, so a new mode must fit in the low four bits.
static const JSCFunctionListEntry js_bigint_funcs[] = {
    JS_CFUNC_MAGIC_DEF("asUintN", 2, js_bigint_asUintN, 0),
    JS_CFUNC_MAGIC_DEF("asIntN", 2, js_bigint_asUintN, 1),
    JS_CFUNC_MAGIC_DEF("tdiv", 2, js_bigint_div, BF_RNDZ),
    JS_CFUNC_MAGIC_DEF("fdiv", 2, js_bigint_div, BF_RNDD),
    JS_CFUNC_MAGIC_DEF("cdiv", 2, js_bigint_div, BF_RNDU),
    JS_CFUNC_MAGIC_DEF("ediv", 2, js_bigint_div, BF_DIVREM_EUCLIDEAN),
    JS_CFUNC_MAGIC_DEF("tdivrem", 2, js_bigint_div, BF_RNDZ | 16),
    JS_CFUNC_MAGIC_DEF("fdivrem", 2, js_bigint_div, BF_RNDD | 16),
    JS_CFUNC_MAGIC_DEF("cdivrem", 2, js_bigint_div, BF_RNDU | 16),
    JS_CFUNC_MAGIC_DEF("edivrem", 2, js_bigint_div, BF_DIVREM_EUCLIDEAN | 16),
    JS_CFUNC_MAGIC_DEF("sqrt", 1, js_bigint_sqrt, 0),
    JS_CFUNC_MAGIC_DEF("sqrtrem", 1, js_bigint_sqrt, 1),
    JS_CFUNC_MAGIC_DEF("floorLog2", 1, js_bigint_op1, 0),
    JS_CFUNC_MAGIC_DEF("ctz", 1, js_bigint_op1, 1),
};

static const JSCFunctionListEntry js_bigint_proto_funcs[] = {
    JS_CFUNC_DEF("toString", 0, js_bigint_toString),
    JS_CFUNC_DEF("toLocaleString", 0, js_bigint_toLocaleString),
    JS_CFUNC_DEF("valueOf", 0, js_bigint_valueOf),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "BigInt", JS_PROP_CONFIGURABLE),
};

void JS_InitBigInt(JSContext* ctx) {
  JSRuntime* rt = ctx->rt;
  // The table belongs to the runtime, so each context that runs this installer writes the same
  // pointers again.
  rt->bigint_ops.to_string = js_bigint_to_string_op;
  rt->bigint_ops.from_string = js_string_to_bigint;
  rt->bigint_ops.unary_arith = js_bigint_unary_op;
  rt->bigint_ops.binary_arith = js_bigint_binary_op;
  // Big integers use the big float representation, so the big float comparison serves them
  // unchanged.
  rt->bigint_ops.compare = js_compare_bigfloat;

  // The prototype must exist before the constructor, which receives it below.
  // bigint_math_mode_fallback also reads this slot when it looks for operators.
  ctx->class_proto[JS_CLASS_BIG_INT] = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_BIG_INT], js_bigint_proto_funcs,
                             countof(js_bigint_proto_funcs));
  JSValue ctor = JS_NewGlobalCConstructor(ctx, "BigInt", js_bigint_constructor, 1, ctx->class_proto[JS_CLASS_BIG_INT]);
  JS_SetPropertyFunctionList(ctx, ctor, js_bigint_funcs, countof(js_bigint_funcs));
}
