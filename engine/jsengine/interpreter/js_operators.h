// The operator slow paths (js_operators.cpp) behind the interpreter's inline
// cases.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

// The operator slow paths: the operands on the operand stack below sp (two,
// or one for the unary forms), consumed; the result in the first operand's
// slot; -1 with the slots cleared after an exception.
JSValue js_throw_bignum_status(JSContext* ctx, int status);
double js_math_pow(double a, double b);
int js_operator_add(JSContext* ctx, JSValue* sp);
int js_operator_arith(JSContext* ctx, JSValue* sp, int op);
int js_operator_bitwise(JSContext* ctx, JSValue* sp, int op);
int js_operator_ushr(JSContext* ctx, JSValue* sp);
int js_operator_compare(JSContext* ctx, JSValue* sp, int op);
int js_operator_loose_eq(JSContext* ctx, JSValue* sp, bool is_neq);
int js_operator_unary(JSContext* ctx, JSValue* sp, int op);
int js_operator_not(JSContext* ctx, JSValue* sp);
// v -> old new, through ToNumeric and the unary path.
int js_operator_post_step(JSContext* ctx, JSValue* sp, int op);
// Strict equality of two consumed values.
bool js_strict_equal(JSContext* ctx, JSValue op1, JSValue op2);
