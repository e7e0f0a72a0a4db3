// The big-number runtime (js_bigint.cpp, js_builtin_bigint.cpp): the
// per-runtime numeric-operation tables that the operators dispatch big numbers
// through, the number records inside big-integer, big-float and big-decimal
// blocks, their conversions and canonical forms. Values are consumed where a
// routine's name ends in Free or its comment says so.
#pragma once

#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/dvjs_engine.h"

struct JSOperatorPairTable;

struct JSContext;
struct JSObject;
struct JSOperatorPairTable;

struct JSNumericOperations {
  JSValue (*to_string)(JSContext* ctx, JSValueConst val);
  JSValue (*from_string)(JSContext* ctx, const char* buf, int radix, int flags, slimb_t* pexponent);
  int (*unary_arith)(JSContext* ctx, JSValue* pres, int op, JSValue op1);
  int (*binary_arith)(JSContext* ctx, int op, JSValue* pres, JSValue op1, JSValue op2);
  int (*compare)(JSContext* ctx, int op, JSValue op1, JSValue op2);
  JSValue (*mul_pow10_to_float64)(JSContext* ctx, const bf_t* a, int64_t exponent);
  int (*mul_pow10)(JSContext* ctx, JSValue* sp);
};

// Fills every entry but compare with the refusing entries.
void set_dummy_numeric_ops(JSNumericOperations* ops);

// The number record inside a big integer, big float or big decimal block
// (no reference taken).
bf_t* JS_GetBigInt(JSValueConst val);
bf_t* JS_GetBigFloat(JSValueConst val);
bfdec_t* JS_GetBigDecimal(JSValueConst val);
bool js_is_big_int(JSValueConst val);
bool js_is_big_float(JSValueConst val);
bool js_is_big_decimal(JSValueConst val);
// The canonical form of a fresh big integer (consumed): a negative zero
// loses its sign; with convert on, a value within +-(2^53 - 1) becomes an
// ordinary number. JS_CompactBigInt converts exactly in math mode.
JSValue JS_CompactBigInt1(JSContext* ctx, JSValue val, bool convert_to_safe_integer);
JSValue JS_CompactBigInt(JSContext* ctx, JSValue val);
// Text (consumed string) to a big integer: JS_NAN when the text is not a
// big integer literal; the Err form throws SyntaxError "invalid bigint
// literal" instead.
JSValue JS_StringToBigInt(JSContext* ctx, JSValue val);
JSValue JS_StringToBigIntErr(JSContext* ctx, JSValue val);
// Operand form: the record of the value (consumed) - the value's own one
// or one built in buf; null after throwing. Release with JS_FreeBigInt.
bf_t* JS_ToBigIntFree(JSContext* ctx, bf_t* buf, JSValue val);
void JS_FreeBigInt(JSContext* ctx, bf_t* a, bf_t* buf);
// The conversion of BigInt(x) (value consumed).
JSValue JS_ToBigIntCtorFree(JSContext* ctx, JSValue val);
// To big decimal (value consumed); allow_null_or_undefined reads null as 0
// and undefined as NaN.
JSValue JS_ToBigDecimalFree(JSContext* ctx, JSValue val, bool allow_null_or_undefined);
// Number-record views: JS_ToBigFloat answers the value's own record or one
// set into buf (the caller deletes a record built in buf); null after
// throwing. JS_ToBigDecimal answers a big decimal's record, else throws
// TypeError "bigdecimal expected" and answers null.
bf_t* JS_ToBigFloat(JSContext* ctx, bf_t* buf, JSValueConst val);
bfdec_t* JS_ToBigDecimal(JSContext* ctx, JSValueConst val);
// from_string entries of bigint_ops and bigdecimal_ops
JSValue js_string_to_bigint(JSContext* ctx, const char* buf, int radix, int flags, slimb_t* pexponent);
JSValue js_string_to_bigdecimal(JSContext* ctx, const char* buf, int radix, int flags, slimb_t* pexponent);
// binary_arith and compare entries of bigfloat_ops and bigdecimal_ops
// (bigint_ops shares js_compare_bigfloat)
int js_binary_arith_bigfloat(JSContext* ctx, int op, JSValue* pres, JSValue op1, JSValue op2);
int js_binary_arith_bigdecimal(JSContext* ctx, int op, JSValue* pres, JSValue op1, JSValue op2);
int js_compare_bigfloat(JSContext* ctx, int op, JSValue op1, JSValue op2);
int js_compare_bigdecimal(JSContext* ctx, int op, JSValue op1, JSValue op2);
// 0..6, or -1 after RangeError "invalid rounding mode"
int js_bigfloat_get_rnd_mode(JSContext* ctx, JSValueConst val);
// The BigFloat function (called, never constructed).
JSValue js_bigfloat_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv);
// The global Operators function and the constructor it returns.
JSValue js_global_operators(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// The overloadable-operator index (0..18) of an operator opcode.
int get_ovop_from_opcode(int op);
// The function of operator op (0..13) in the row of the other set's
// serial; the first matching row answers, null when none.
JSObject* find_binary_op(const JSOperatorPairTable* def, uint32_t operator_index, int op);
// OP_post_inc / OP_post_dec: sp[-1] becomes ToNumeric of itself, sp[0] the
// stepped value; the caller then advances sp by one.
int js_post_inc_slow(JSContext* ctx, JSValue* sp, int op);
// ** of two numbers
double js_pow(double a, double b);

// big-number blocks of tags 13 to 15
struct JSBigFloat {
  JSRefCountHeader header;
  bf_t num;
};
struct JSBigDecimal {
  JSRefCountHeader header;
  bfdec_t num;
};

// ** of two big decimals: the exponent must be a non-negative integer of
// 32 bits; returns the library status.
int js_bfdec_pow(bfdec_t* r, const bfdec_t* a, const bfdec_t* b);
