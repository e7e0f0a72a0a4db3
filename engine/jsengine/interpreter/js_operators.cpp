// The operators on values: every operand combination that the
// interpreter's inline integer and float cases leave over. Conversions,
// strings, objects (with their overloaded operators when operator sets
// exist) and the three big-number types, which are reached only through
// the runtime's numeric-operation tables.
//
// The two-operand routines take the operand-stack pointer: the left
// operand is the second slot from the top, the right one the top slot.
// Both are consumed; the result goes to the left slot. After an exception
// both slots hold undefined.
#include <math.h>

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/builtins/js_builtin_operators.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_interp.h"
#include "engine/jsengine/interpreter/js_operators.h"

// 2^53 - 1 = 9007199254740991, the largest magnitude up to which a double represents each integer
// exactly; math mode moves integer products beyond it to the big-integer table.
#define MAX_SAFE_INTEGER ((int64_t(1) << 53) - 1)

// Booleans and null are left out on purpose: js_operator_loose_eq turns a boolean into an integer
// first, and null must not equal 0.
static bool js_tag_is_numeric(int tag) {
  return tag == JS_TAG_INT || tag == JS_TAG_FLOAT64 || tag == JS_TAG_BIG_INT || tag == JS_TAG_BIG_FLOAT ||
         tag == JS_TAG_BIG_DECIMAL;
}

static bool tag_is_big_number(int tag) {
  return tag == JS_TAG_BIG_INT || tag == JS_TAG_BIG_FLOAT || tag == JS_TAG_BIG_DECIMAL;
}

// Several status bits can be set at once, so the order of the tests decides which error is
// reported. A status with none of the tested bits is reported as an overflow, so call this only
// after a failure.
JSValue js_throw_bignum_status(JSContext* ctx, int status) {
  if (status & BF_ST_NO_MEMORY) return JS_ThrowOutOfMemory(ctx);
  if (status & BF_ST_DIVIDE_BY_ZERO) return JS_ThrowRangeError(ctx, "division by zero");
  if (status & BF_ST_INVALID_OPERATION) return JS_ThrowRangeError(ctx, "invalid operation");
  return JS_ThrowRangeError(ctx, "integer overflow");
}

// Shared by the integer and the float case of OP_pow, so 2 ** 3 gives the same answer whichever
// way the operands are stored.
double js_math_pow(double a, double b) { return js_pow(a, b); }

// The numeric-operation table of the widest big-number type among two
// operands: decimal before float before integer.
static const JSNumericOperations* bignum_ops_of(JSRuntime* rt, int tag1, int tag2) {
  // The order of the tests is the precedence: a BigInt with a BigDecimal goes to the decimal
  // table, a BigInt with a plain number to the integer table. Callers make sure that at least one
  // tag is a big-number type.
  if (tag1 == JS_TAG_BIG_DECIMAL || tag2 == JS_TAG_BIG_DECIMAL) return &rt->bigdecimal_ops;
  if (tag1 == JS_TAG_BIG_FLOAT || tag2 == JS_TAG_BIG_FLOAT) return &rt->bigfloat_ops;
  return &rt->bigint_ops;
}

static const JSNumericOperations* bignum_ops_of_tag(JSRuntime* rt, int tag) { return bignum_ops_of(rt, tag, tag); }

// The compare entry of a table. A table whose type was never installed has
// none; comparing such a value is refused like its other operations.
static int bignum_compare(JSContext* ctx, const JSNumericOperations* ops, int op, JSValue op1, JSValue op2) {
  // The operands are consumed on this path too, so callers treat them as gone whatever the
  // outcome. The result is -1 for an exception, 0 for false and any other value for true.
  if (!ops->compare) {
    JS_FreeValue(ctx, op1);
    JS_FreeValue(ctx, op2);
    JS_ThrowTypeError(ctx, "unsupported operation");
    return -1;
  }
  return ops->compare(ctx, op, op1, op2);
}

// Releases nothing: callers must have freed or handed over both operands before, otherwise a
// reference leaks. Clearing the slots keeps the interpreter's cleanup from releasing them a second
// time.
static int fail2(JSValue* sp) {
  sp[-2] = JS_UNDEFINED;
  sp[-1] = JS_UNDEFINED;
  return -1;
}

// Whether the operator set of an object may handle an operator with this
// other operand: one side is an object and the other is not one of the
// values listed as excluded.
static bool overload_candidate(JSContext* ctx, JSValueConst op1, JSValueConst op2, bool strings_excluded) {
  // With overloading switched off, objects go straight to the ordinary conversions and no operator
  // set is looked up.
  if (!ctx->allow_operator_overloading) return false;
  int tag1 = JS_VALUE_GET_TAG(op1), tag2 = JS_VALUE_GET_TAG(op2);
  // Only addition excludes strings, because object + "x" has to end in concatenation; for the
  // other operators a string is a valid partner of an overloading object.
  auto excluded = [strings_excluded](int tag) {
    return tag == JS_TAG_NULL || tag == JS_TAG_UNDEFINED || (strings_excluded && tag == JS_TAG_STRING);
  };
  return (tag1 == JS_TAG_OBJECT && !excluded(tag2)) || (tag2 == JS_TAG_OBJECT && !excluded(tag1));
}

// 1 with the result in sp[-2] (both operands released), 0 when not
// handled, -1 on an exception (slots cleared).
static int try_overload_binary(JSContext* ctx, JSValue* sp, int op, bool is_numeric, int hint) {
  JSValue res;
  // The operands are only lent to this call. The slots still own them afterwards, which is why a
  // result of 0 can fall through to the generic conversion with both values intact.
  int ret = js_overload_binary(ctx, &res, sp[-2], sp[-1], op, is_numeric, hint);
  if (ret < 0) {
    JS_FreeValue(ctx, sp[-2]);
    JS_FreeValue(ctx, sp[-1]);
    return fail2(sp);
  }
  if (ret == 0) return 0;
  JS_FreeValue(ctx, sp[-2]);
  JS_FreeValue(ctx, sp[-1]);
  sp[-2] = res;
  sp[-1] = JS_UNDEFINED;
  return 1;
}

static int try_overload_unary(JSContext* ctx, JSValue* sp, int op) {
  if (!ctx->allow_operator_overloading) return 0;
  // The same contract as try_overload_binary, for the top slot alone: 1 when handled, 0 when the
  // operand is left untouched, -1 with the slot cleared.
  JSValue res;
  int ret = js_overload_unary(ctx, &res, sp[-1], op);
  if (ret < 0) {
    JS_FreeValue(ctx, sp[-1]);
    sp[-1] = JS_UNDEFINED;
    return -1;
  }
  if (ret == 0) return 0;
  JS_FreeValue(ctx, sp[-1]);
  sp[-1] = res;
  return 1;
}

// Converts both operand slots with ToNumeric, the left one first; 0, or
// -1 with the slots cleared.
static int to_numeric2(JSContext* ctx, JSValue* sp) {
  JSValue op1 = JS_ToNumericFree(ctx, sp[-2]);
  if (JS_IsException(op1)) {
    // The failed conversion has already released the left operand, so only the right one is still
    // owned here; fail2 then wipes the stale left slot.
    JS_FreeValue(ctx, sp[-1]);
    return fail2(sp);
  }
  // Stored before the right side is converted: that conversion can run script code and throw, and
  // the slot must by then hold the live value, not the released one.
  sp[-2] = op1;
  JSValue op2 = JS_ToNumericFree(ctx, sp[-1]);
  if (JS_IsException(op2)) {
    JS_FreeValue(ctx, sp[-2]);
    return fail2(sp);
  }
  sp[-1] = op2;
  return 0;
}

// Same order and cleanup as to_numeric2, but strings survive, so the caller can still choose
// between text and number semantics. Left before right is observable when both objects have
// conversion methods.
static int to_primitive2(JSContext* ctx, JSValue* sp, int hint) {
  JSValue op1 = JS_ToPrimitiveFree(ctx, sp[-2], hint);
  if (JS_IsException(op1)) {
    JS_FreeValue(ctx, sp[-1]);
    return fail2(sp);
  }
  sp[-2] = op1;
  JSValue op2 = JS_ToPrimitiveFree(ctx, sp[-1], hint);
  if (JS_IsException(op2)) {
    JS_FreeValue(ctx, sp[-2]);
    return fail2(sp);
  }
  sp[-1] = op2;
  return 0;
}

// The binary entry of a big-number table; the result replaces the left
// operand.
static int bignum_binary(JSContext* ctx, const JSNumericOperations* ops, int op, JSValue* sp) {
  JSValue op1 = sp[-2], op2 = sp[-1];
  // The table entry takes over both operands, whether it succeeds or fails. Emptying the slots
  // first means a failure can return at once with nothing left to release.
  sp[-2] = JS_UNDEFINED;
  sp[-1] = JS_UNDEFINED;
  JSValue res;
  if (ops->binary_arith(ctx, op, &res, op1, op2)) return -1;
  sp[-2] = res;
  return 0;
}

// Valid only for integer and float tags; big numbers must be sent to their table before this is
// called, since any other tag is read as a float payload.
static double number_of(JSValueConst v) {
  return JS_VALUE_GET_TAG(v) == JS_TAG_INT ? JS_VALUE_GET_INT(v) : JS_VALUE_GET_FLOAT64(v);
}

// A string read as a big integer literal (white space around it allowed,
// the empty text is 0n), or the float NaN when it is none; the string is
// released.
static JSValue string_to_bigint(JSContext* ctx, JSValue str) { return JS_StringToBigInt(ctx, str); }

// ---- one operand ----------------------------------------------------------------------------------------

int js_operator_unary(JSContext* ctx, JSValue* sp, int op) {
  JSValue op1 = sp[-1];
  double d;
  // A float needs neither an overload lookup nor a conversion and goes directly to the float code
  // below.
  if (JS_VALUE_GET_TAG(op1) != JS_TAG_FLOAT64) {
    if (JS_VALUE_GET_TAG(op1) == JS_TAG_OBJECT) {
      int r = try_overload_unary(ctx, sp, op);
      // The helper's 1 means "handled", while this function reports success as 0.
      if (r != 0) return r > 0 ? 0 : -1;
    }
    op1 = JS_ToNumericFree(ctx, op1);
    if (JS_IsException(op1)) {
      sp[-1] = JS_UNDEFINED;
      return -1;
    }
    sp[-1] = op1;
    switch (JS_VALUE_GET_TAG(op1)) {
      case JS_TAG_INT: {
        // Widened to 64 bits so that the edges cannot overflow: 2147483647 + 1 gives 2147483648,
        // and negating -2147483648 gives 2147483648.
        int64_t v = JS_VALUE_GET_INT(op1);
        switch (op) {
          case OP_inc: v++; break;
          case OP_dec: v--; break;
          case OP_plus: break;
          case OP_neg:
            // An integer has no negative zero, so -0 has to be produced as a float; otherwise 1 /
            // -x for x = 0 would yield Infinity in place of -Infinity.
            if (v == 0) {
              sp[-1] = __JS_NewFloat64(ctx, -0.0);
              return 0;
            }
            v = -v;
            break;
          default: js_abort();
        }
        sp[-1] = JS_NewInt64(ctx, v);
        return 0;
      }
      case JS_TAG_BIG_INT:
      case JS_TAG_BIG_FLOAT:
      case JS_TAG_BIG_DECIMAL: {
        const JSNumericOperations* ops = bignum_ops_of_tag(ctx->rt, JS_VALUE_GET_TAG(op1));
        JSValue res;
        // unary_arith consumes op1, so the slot must not refer to it any more if the call fails.
        sp[-1] = JS_UNDEFINED;
        if (ops->unary_arith(ctx, &res, op, op1)) return -1;
        sp[-1] = res;
        return 0;
      }
      // The conversion produced a float, for example from the string "1.5"; it joins the float
      // code below.
      default: break;
    }
  }
  d = JS_VALUE_GET_FLOAT64(op1);
  // In math mode a float holding a safe integer is treated as an integer and computed by the
  // big-integer table; fractions and larger values keep float arithmetic.
  if (is_math_mode(ctx) && is_safe_integer(d)) {
    JSValue res;
    sp[-1] = JS_UNDEFINED;
    if (ctx->rt->bigint_ops.unary_arith(ctx, &res, op, op1)) return -1;
    sp[-1] = res;
    return 0;
  }
  switch (op) {
    case OP_inc: d++; break;
    case OP_dec: d--; break;
    case OP_plus: break;
    case OP_neg: d = -d; break;
    default: js_abort();
  }
  sp[-1] = __JS_NewFloat64(ctx, d);
  return 0;
}

int js_operator_post_step(JSContext* ctx, JSValue* sp, int op) { return js_post_inc_slow(ctx, sp, op); }

int js_operator_not(JSContext* ctx, JSValue* sp) {
  JSValue op1 = sp[-1];
  if (JS_VALUE_GET_TAG(op1) == JS_TAG_OBJECT) {
    int r = try_overload_unary(ctx, sp, OP_not);
    if (r != 0) return r > 0 ? 0 : -1;
  }
  op1 = JS_ToNumericFree(ctx, op1);
  if (JS_IsException(op1)) {
    sp[-1] = JS_UNDEFINED;
    return -1;
  }
  // Outside math mode everything but a BigInt is reduced to 32 bits first: ~5 is -6, and
  // ~4294967301 is also -6 because the value wraps to 5. Math mode and BigInts use the big-integer
  // table, which is not limited to 32 bits.
  if (!is_math_mode(ctx) && JS_VALUE_GET_TAG(op1) != JS_TAG_BIG_INT) {
    int32_t v;
    sp[-1] = JS_UNDEFINED;
    if (JS_ToInt32Free(ctx, &v, op1)) return -1;
    sp[-1] = JS_NewInt32(ctx, ~v);
    return 0;
  }
  JSValue res;
  sp[-1] = JS_UNDEFINED;
  if (ctx->rt->bigint_ops.unary_arith(ctx, &res, OP_not, op1)) return -1;
  sp[-1] = res;
  return 0;
}

// ---- two operands -------------------------------------------------------------------------------------------

int js_operator_add(JSContext* ctx, JSValue* sp) {
  JSValue op1 = sp[-2], op2 = sp[-1];
  int tag1 = JS_VALUE_GET_TAG(op1), tag2 = JS_VALUE_GET_TAG(op2);
  if (tag1 == JS_TAG_FLOAT64 && tag2 == JS_TAG_FLOAT64) {
    // The right slot keeps its plain float; it holds no reference, so there is nothing to release.
    sp[-2] = __JS_NewFloat64(ctx, JS_VALUE_GET_FLOAT64(op1) + JS_VALUE_GET_FLOAT64(op2));
    return 0;
  }
  if (tag1 == JS_TAG_OBJECT || tag2 == JS_TAG_OBJECT) {
    // Overloads must be tried before to_primitive2, which replaces the objects and would lose
    // their operator sets.
    if (overload_candidate(ctx, op1, op2, true)) {
      int r = try_overload_binary(ctx, sp, OP_add, false, HINT_NONE);
      if (r != 0) return r > 0 ? 0 : -1;
    }
    if (to_primitive2(ctx, sp, HINT_NONE)) return -1;
    // The conversion replaced the slots, so the local copies and tags are stale and must be read
    // again.
    op1 = sp[-2];
    op2 = sp[-1];
    tag1 = JS_VALUE_GET_TAG(op1);
    tag2 = JS_VALUE_GET_TAG(op2);
  }
  // Tested after objects became primitives and before any numeric conversion: one string is
  // enough, so 1 + "2" is "12" and not 3.
  if (tag1 == JS_TAG_STRING || tag2 == JS_TAG_STRING) {
    // Concatenation consumes both operands even when it fails, so the failure path only clears the
    // slots.
    JSValue res = JS_ConcatStrings(ctx, op1, op2);
    if (JS_IsException(res)) return fail2(sp);
    sp[-2] = res;
    sp[-1] = JS_UNDEFINED;
    return 0;
  }
  if (to_numeric2(ctx, sp)) return -1;
  op1 = sp[-2];
  op2 = sp[-1];
  tag1 = JS_VALUE_GET_TAG(op1);
  tag2 = JS_VALUE_GET_TAG(op2);
  if (tag1 == JS_TAG_INT && tag2 == JS_TAG_INT) {
    // The sum is formed in 64 bits: 2147483647 + 1 becomes 2147483648 and does not wrap.
    sp[-2] = JS_NewInt64(ctx, static_cast<int64_t>(JS_VALUE_GET_INT(op1)) + JS_VALUE_GET_INT(op2));
    return 0;
  }
  if (tag_is_big_number(tag1) || tag_is_big_number(tag2))
    return bignum_binary(ctx, bignum_ops_of(ctx->rt, tag1, tag2), OP_add, sp);
  double d1 = number_of(op1), d2 = number_of(op2);
  // Math mode adds integral values as big integers; if either side is fractional or outside the
  // safe range, the sum stays a float.
  if (is_math_mode(ctx) && is_safe_integer(d1) && is_safe_integer(d2))
    return bignum_binary(ctx, &ctx->rt->bigint_ops, OP_add, sp);
  sp[-2] = __JS_NewFloat64(ctx, d1 + d2);
  return 0;
}

// Covers subtraction, multiplication, division, both remainders and power. Integers, big numbers
// and floats each have their own path; until a path stores its result the slots keep the operands,
// which is what lets the jumps to handle_bigint work.
int js_operator_arith(JSContext* ctx, JSValue* sp, int op) {
  JSValue op1 = sp[-2], op2 = sp[-1];
  int tag1 = JS_VALUE_GET_TAG(op1), tag2 = JS_VALUE_GET_TAG(op2);
  // Declared without initialisers at the top because the jump to handle_float may not skip an
  // initialised declaration.
  double d1, d2, r;
  if (tag1 == JS_TAG_FLOAT64 && tag2 == JS_TAG_FLOAT64) {
    d1 = JS_VALUE_GET_FLOAT64(op1);
    d2 = JS_VALUE_GET_FLOAT64(op2);
    goto handle_float;
  }
  if (overload_candidate(ctx, op1, op2, false)) {
    int ret = try_overload_binary(ctx, sp, op, true, HINT_NONE);
    if (ret != 0) return ret > 0 ? 0 : -1;
  }
  if (to_numeric2(ctx, sp)) return -1;
  op1 = sp[-2];
  op2 = sp[-1];
  tag1 = JS_VALUE_GET_TAG(op1);
  tag2 = JS_VALUE_GET_TAG(op2);
  if (tag1 == JS_TAG_INT && tag2 == JS_TAG_INT) {
    int32_t v1 = JS_VALUE_GET_INT(op1), v2 = JS_VALUE_GET_INT(op2);
    int64_t v;
    switch (op) {
      case OP_sub: v = static_cast<int64_t>(v1) - v2; break;
      case OP_mul:
        v = static_cast<int64_t>(v1) * v2;
        // A product of two 32-bit values fits in 64 bits, so the range test itself cannot
        // overflow. For example 2147483647 * 2147483647 is about 4.6e18, above the limit of about
        // 9.0e15, and is computed again by the big-integer table.
        if (is_math_mode(ctx) && (v < -MAX_SAFE_INTEGER || v > MAX_SAFE_INTEGER)) goto handle_bigint;
        // A zero product with a negative factor is negative zero: for 0 * -5 the OR has its sign
        // bit set and the result is the float -0.
        if (v == 0 && (v1 | v2) < 0) {
          sp[-2] = __JS_NewFloat64(ctx, -0.0);
          return 0;
        }
        break;
      case OP_div:
        if (is_math_mode(ctx)) goto handle_bigint;
        // Dividing as doubles gives 1 / 0 = Infinity and 0 / 0 = NaN, where an integer division
        // would be undefined.
        sp[-2] = __JS_NewFloat64(ctx, static_cast<double>(v1) / v2);
        return 0;
      case OP_mod:
        // fmod handles what the integer remainder cannot: a zero divisor gives NaN, and a negative
        // dividend with remainder zero, such as -4 % 2, gives -0. It also keeps -2147483648 % -1
        // away from the overflowing integer operation.
        if (v1 < 0 || v2 <= 0) {
          sp[-2] = JS_NewFloat64(ctx, fmod(v1, v2));
          return 0;
        }
        v = v1 % v2;
        break;
      case OP_math_mod:
        // Unlike OP_mod, a zero divisor throws a RangeError here. Both operands are plain
        // integers, so clearing the slots needs no release.
        if (v2 == 0) {
          js_throw_bignum_status(ctx, BF_ST_DIVIDE_BY_ZERO);
          return fail2(sp);
        }
        v = static_cast<int64_t>(v1) % v2;
        // Adding the divisor's magnitude moves the remainder into 0..|v2|-1: for -7 and 3, -1
        // becomes 2, and for -7 and -3 it is 2 as well. The negation is done in 64 bits because
        // -(-2147483648) does not fit in 32.
        if (v < 0) v += v2 < 0 ? -static_cast<int64_t>(v2) : v2;
        break;
      case OP_pow:
        if (is_math_mode(ctx)) goto handle_bigint;
        sp[-2] = JS_NewFloat64(ctx, js_math_pow(v1, v2));
        return 0;
      default: js_abort();
    }
    sp[-2] = JS_NewInt64(ctx, v);
    return 0;
  }
  if (tag_is_big_number(tag1) || tag_is_big_number(tag2))
    return bignum_binary(ctx, bignum_ops_of(ctx->rt, tag1, tag2), op, sp);
  d1 = number_of(op1);
  d2 = number_of(op2);
handle_float:
  // Reached from the float shortcut as well as from mixed operands; the slots still hold the
  // values, so handle_bigint can pass them on.
  if (is_math_mode(ctx) && is_safe_integer(d1) && is_safe_integer(d2)) goto handle_bigint;
  switch (op) {
    case OP_sub: r = d1 - d2; break;
    case OP_mul: r = d1 * d2; break;
    case OP_div: r = d1 / d2; break;
    case OP_mod: r = fmod(d1, d2); break;
    case OP_math_mod:
      // the Euclidean remainder: from 0 up to the divisor's magnitude
      d2 = fabs(d2);
      r = fmod(d1, d2);
      // fmod takes the dividend's sign: for -7.5 and 2 it yields -1.5, which becomes 0.5.
      if (r < 0) r += d2;
      break;
    case OP_pow: r = js_math_pow(d1, d2); break;
    default: js_abort();
  }
  sp[-2] = __JS_NewFloat64(ctx, r);
  return 0;
handle_bigint:
  return bignum_binary(ctx, &ctx->rt->bigint_ops, op, sp);
}

int js_operator_bitwise(JSContext* ctx, JSValue* sp, int op) {
  if (overload_candidate(ctx, sp[-2], sp[-1], false)) {
    int ret = try_overload_binary(ctx, sp, op, true, HINT_NONE);
    if (ret != 0) return ret > 0 ? 0 : -1;
  }
  if (to_numeric2(ctx, sp)) return -1;
  int tag1 = JS_VALUE_GET_TAG(sp[-2]), tag2 = JS_VALUE_GET_TAG(sp[-1]);
  // Math mode sends every pair to the big-integer table, so neither the 32-bit wrap nor the
  // mixed-type error below applies there.
  if (is_math_mode(ctx)) return bignum_binary(ctx, &ctx->rt->bigint_ops, op, sp);
  if (tag1 == JS_TAG_BIG_INT || tag2 == JS_TAG_BIG_INT) {
    if (tag1 == JS_TAG_BIG_INT && tag2 == JS_TAG_BIG_INT) return bignum_binary(ctx, &ctx->rt->bigint_ops, op, sp);
    // A BigInt mixed with another number is refused, not converted, so 1n & 1 throws a TypeError.
    JS_FreeValue(ctx, sp[-2]);
    JS_FreeValue(ctx, sp[-1]);
    JS_ThrowTypeError(ctx, "both operands must be bigint");
    return fail2(sp);
  }
  int32_t v1, v2;
  JSValue op1 = sp[-2], op2 = sp[-1];
  // Both conversions below consume their operand, so the slots are emptied first and each early
  // return leaves them undefined.
  sp[-2] = sp[-1] = JS_UNDEFINED;
  if (JS_ToInt32Free(ctx, &v1, op1)) {
    // The left conversion failed and released its own operand; the right one has not been touched
    // yet and would leak.
    JS_FreeValue(ctx, op2);
    return -1;
  }
  if (JS_ToInt32Free(ctx, &v2, op2)) return -1;
  sp[-2] = JS_NewInt32(ctx, js_int32_bitwise(op, v1, v2));
  return 0;
}

// Overloads are not consulted here: objects are simply converted to numbers.
int js_operator_ushr(JSContext* ctx, JSValue* sp) {
  if (to_numeric2(ctx, sp)) return -1;
  int tag1 = JS_VALUE_GET_TAG(sp[-2]), tag2 = JS_VALUE_GET_TAG(sp[-1]);
  if (!is_math_mode(ctx) && (tag1 == JS_TAG_BIG_INT || tag2 == JS_TAG_BIG_INT)) {
    JS_FreeValue(ctx, sp[-2]);
    JS_FreeValue(ctx, sp[-1]);
    JS_ThrowTypeError(ctx, "bigint operands are forbidden for >>>");
    return fail2(sp);
  }
  uint32_t v1, v2;
  JSValue op1 = sp[-2], op2 = sp[-1];
  sp[-2] = sp[-1] = JS_UNDEFINED;
  if (JS_ToUint32Free(ctx, &v1, op1)) {
    JS_FreeValue(ctx, op2);
    return -1;
  }
  if (JS_ToUint32Free(ctx, &v2, op2)) return -1;
  // Only the low five bits of the count are used, so a shift by 33 shifts by 1; a C++ shift by 32
  // or more would be undefined. The result is unsigned: -1 >>> 0 is 4294967295, which does not fit
  // an int32.
  sp[-2] = JS_NewUint32(ctx, v1 >> (v2 & 31));
  return 0;
}

static bool compare_result(int op, int cmp) {
  switch (op) {
    case OP_lt: return cmp < 0;
    case OP_lte: return cmp <= 0;
    case OP_gt: return cmp > 0;
    default: return cmp >= 0;
  }
}

// Kept apart from compare_result because NaN has no three-way order: with a NaN on either side all
// four comparisons must be false.
static bool compare_doubles(int op, double d1, double d2) {
  switch (op) {
    case OP_lt: return d1 < d2;
    case OP_lte: return d1 <= d2;
    case OP_gt: return d1 > d2;
    default: return d1 >= d2;
  }
}

// Types whose order can be taken directly from the stored number: true < 2 compares 1 with 2.
// Undefined is missing because it has to become NaN through to_numeric2.
static bool tag_is_simple_number(int tag) {
  return tag == JS_TAG_INT || tag == JS_TAG_BOOL || tag == JS_TAG_NULL || tag == JS_TAG_FLOAT64;
}

int js_operator_compare(JSContext* ctx, JSValue* sp, int op) {
  if (overload_candidate(ctx, sp[-2], sp[-1], false)) {
    // The hint asks objects for a number first, unlike addition and equality, which state no
    // preference.
    int ret = try_overload_binary(ctx, sp, op, false, HINT_NUMBER);
    if (ret != 0) return ret > 0 ? 0 : -1;
  }
  if (to_primitive2(ctx, sp, HINT_NUMBER)) return -1;
  JSValue op1 = sp[-2], op2 = sp[-1];
  int tag1 = JS_VALUE_GET_TAG(op1), tag2 = JS_VALUE_GET_TAG(op2);
  bool res;
  // Two strings compare as text, so "10" < "9" is true; a single string goes on to the numeric
  // paths.
  if (tag1 == JS_TAG_STRING && tag2 == JS_TAG_STRING) {
    res = compare_result(op, js_string_compare(ctx, JS_VALUE_GET_STRING(op1), JS_VALUE_GET_STRING(op2)));
    JS_FreeValue(ctx, op1);
    JS_FreeValue(ctx, op2);
    goto done;
  }
  if (tag_is_simple_number(tag1) && tag_is_simple_number(tag2)) {
    double d1 = tag1 == JS_TAG_FLOAT64 ? JS_VALUE_GET_FLOAT64(op1) : JS_VALUE_GET_INT(op1);
    double d2 = tag2 == JS_TAG_FLOAT64 ? JS_VALUE_GET_FLOAT64(op2) : JS_VALUE_GET_INT(op2);
    res = compare_doubles(op, d1, d2);
    goto done;
  }
  if (((tag1 == JS_TAG_BIG_INT && tag2 == JS_TAG_STRING) || (tag1 == JS_TAG_STRING && tag2 == JS_TAG_BIG_INT)) &&
      !is_math_mode(ctx)) {
    // the string side read as a big integer literal; anything else compares false
    JSValue* pstr = tag1 == JS_TAG_STRING ? &sp[-2] : &sp[-1];
    // The string is consumed whatever the outcome, so its slot is cleared before the exception
    // test; the shared cleanup then frees only the BigInt.
    JSValue v = string_to_bigint(ctx, *pstr);
    *pstr = JS_UNDEFINED;
    if (JS_IsException(v)) {
      JS_FreeValue(ctx, sp[-2]);
      JS_FreeValue(ctx, sp[-1]);
      return fail2(sp);
    }
    *pstr = v;
    // The text was no integer literal, so there is no order: both 1n < "abc" and 1n >= "abc" are
    // false.
    if (JS_VALUE_GET_TAG(v) != JS_TAG_BIG_INT) {
      JS_FreeValue(ctx, sp[-2]);
      JS_FreeValue(ctx, sp[-1]);
      res = false;
      goto done;
    }
  } else if (to_numeric2(ctx, sp)) {
    return -1;
  }
  op1 = sp[-2];
  op2 = sp[-1];
  tag1 = JS_VALUE_GET_TAG(op1);
  tag2 = JS_VALUE_GET_TAG(op2);
  if (tag_is_big_number(tag1) || tag_is_big_number(tag2)) {
    // The comparison consumes the operands; on an exception the slots are already undefined and -1
    // can be returned directly.
    sp[-2] = sp[-1] = JS_UNDEFINED;
    int r = bignum_compare(ctx, bignum_ops_of(ctx->rt, tag1, tag2), op, op1, op2);
    if (r < 0) return -1;
    res = r != 0;
  } else {
    res = compare_doubles(op, number_of(op1), number_of(op2));
  }
// The slots are overwritten without a release, so each path that jumps or falls through to here
// must have consumed its operands or hold plain numbers.
done:
  sp[-2] = JS_NewBool(ctx, res);
  sp[-1] = JS_UNDEFINED;
  return 0;
}

// An object marked as equal to undefined (a host's document.all).
static bool js_is_undefined_like(JSValueConst v) {
  return JS_VALUE_GET_TAG(v) == JS_TAG_OBJECT && JS_VALUE_GET_OBJ(v)->is_HTMLDDA;
}

int js_operator_loose_eq(JSContext* ctx, JSValue* sp, bool is_neq) {
  bool res;
  // Each further round starts with at least one operand turned into a simpler type, so the loop
  // ends. For [5] == 5 the object becomes "5", and the next round compares 5 with 5.
  for (;;) {
    JSValue op1 = sp[-2], op2 = sp[-1];
    int tag1 = JS_VALUE_GET_TAG(op1), tag2 = JS_VALUE_GET_TAG(op2);
    if (js_tag_is_numeric(tag1) && js_tag_is_numeric(tag2)) {
      if (tag1 == JS_TAG_INT && tag2 == JS_TAG_INT) {
        res = JS_VALUE_GET_INT(op1) == JS_VALUE_GET_INT(op2);
      } else if (!tag_is_big_number(tag1) && !tag_is_big_number(tag2)) {
        // The double comparison supplies the special cases: NaN differs from itself, and 0 equals
        // -0.
        res = number_of(op1) == number_of(op2);
      } else {
        sp[-2] = sp[-1] = JS_UNDEFINED;
        int r = bignum_compare(ctx, bignum_ops_of(ctx->rt, tag1, tag2), OP_eq, op1, op2);
        if (r < 0) return -1;
        res = r != 0;
      }
      break;
    }
    if (tag1 == tag2) {
      if (tag1 == JS_TAG_OBJECT && overload_candidate(ctx, op1, op2, false)) {
        int ret = try_overload_binary(ctx, sp, is_neq ? OP_neq : OP_eq, false, HINT_NONE);
        if (ret < 0) return -1;
        // The operator passed already distinguishes == from !=, so this result must bypass the
        // inversion at the end.
        if (ret > 0) return 0;  // the set's answer is final
      }
      // js_strict_eq2 consumes both operands, so nothing is released afterwards.
      res = js_strict_eq2(ctx, op1, op2, JS_EQ_STRICT);
      break;
    }
    if ((tag1 == JS_TAG_NULL && tag2 == JS_TAG_UNDEFINED) || (tag2 == JS_TAG_NULL && tag1 == JS_TAG_UNDEFINED)) {
      res = true;
      break;
    }
    if ((tag1 == JS_TAG_STRING && js_tag_is_numeric(tag2)) || (tag2 == JS_TAG_STRING && js_tag_is_numeric(tag1))) {
      // Outside math mode the string is read as a BigInt rather than a float, so long digit
      // strings are compared without rounding: 9007199254740993n == "9007199254740993" is true.
      if ((tag1 == JS_TAG_BIG_INT || tag2 == JS_TAG_BIG_INT) && !is_math_mode(ctx)) {
        JSValue* pstr = tag1 == JS_TAG_STRING ? &sp[-2] : &sp[-1];
        JSValue v = string_to_bigint(ctx, *pstr);
        *pstr = JS_UNDEFINED;
        if (JS_IsException(v)) {
          JS_FreeValue(ctx, sp[-2]);
          JS_FreeValue(ctx, sp[-1]);
          return fail2(sp);
        }
        *pstr = v;
        // Text that is no integer literal equals no BigInt, so 1n == "x" is false and 1n != "x" is
        // true.
        if (JS_VALUE_GET_TAG(v) != JS_TAG_BIG_INT) {
          JS_FreeValue(ctx, sp[-2]);
          JS_FreeValue(ctx, sp[-1]);
          res = false;
          break;
        }
      } else if (to_numeric2(ctx, sp)) {
        return -1;
      }
      res = js_strict_eq2(ctx, sp[-2], sp[-1], JS_EQ_STRICT);
      break;
    }
    if (tag1 == JS_TAG_BOOL) {
      // A boolean becomes 0 or 1 and the pair is classified again: true == "1" turns into 1 == "1"
      // and then 1 == 1.
      sp[-2] = JS_NewInt32(ctx, JS_VALUE_GET_INT(op1));
      continue;
    }
    if (tag2 == JS_TAG_BOOL) {
      sp[-1] = JS_NewInt32(ctx, JS_VALUE_GET_INT(op2));
      continue;
    }
    if ((tag1 == JS_TAG_OBJECT && (js_tag_is_numeric(tag2) || tag2 == JS_TAG_STRING || tag2 == JS_TAG_SYMBOL)) ||
        (tag2 == JS_TAG_OBJECT && (js_tag_is_numeric(tag1) || tag1 == JS_TAG_STRING || tag1 == JS_TAG_SYMBOL))) {
      // Checked before the conversion to a primitive, while the object can still supply its
      // operator set.
      if (overload_candidate(ctx, op1, op2, false)) {
        int ret = try_overload_binary(ctx, sp, is_neq ? OP_neq : OP_eq, false, HINT_NONE);
        if (ret < 0) return -1;
        if (ret > 0) return 0;
      }
      if (to_primitive2(ctx, sp, HINT_NONE)) return -1;
      continue;
    }
    // Among the remaining pairs only an undefined-like object against null or undefined is equal;
    // the others, such as null == 0, are false.
    res = (js_is_undefined_like(op1) && (tag2 == JS_TAG_NULL || tag2 == JS_TAG_UNDEFINED)) ||
          (js_is_undefined_like(op2) && (tag1 == JS_TAG_NULL || tag1 == JS_TAG_UNDEFINED));
    JS_FreeValue(ctx, op1);
    JS_FreeValue(ctx, op2);
    break;
  }
  // The loop computes equality only and != inverts it here, so NaN != NaN comes out true.
  sp[-2] = JS_NewBool(ctx, res ^ is_neq);
  sp[-1] = JS_UNDEFINED;
  return 0;
}

// Consumes both operands, so a caller that still needs them must hold its own references.
bool js_strict_equal(JSContext* ctx, JSValue op1, JSValue op2) { return js_strict_eq2(ctx, op1, op2, JS_EQ_STRICT); }
