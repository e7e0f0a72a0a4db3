// Operator sets (js_builtin_operators.cpp): the set record with its own
// operators and those of pairs with other sets, and the lookups the
// interpreter and the big numbers call. -1 exception, 0 not handled,
// 1 handled.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

// the overloadable operators: 14 binary, 5 unary
#define JS_OVOP_COUNT 19
#define JS_OVOP_BINARY_COUNT 14

struct JSOperatorPairEntry {
  uint32_t serial;  // the other set's serial
  JSObject* ops[JS_OVOP_BINARY_COUNT];
};

struct JSOperatorPairTable {
  int count;
  JSOperatorPairEntry* tab;
};

struct JSOperatorSet {
  uint32_t serial;
  int is_primitive;
  JSObject* own_ops[JS_OVOP_COUNT];
  JSOperatorPairTable left_ops;
  JSOperatorPairTable right_ops;
};

// Operator sets: -1 exception, 0 not handled, 1 handled (*pres set).
int js_overload_binary(JSContext* ctx, JSValue* pres, JSValueConst left, JSValueConst right, int op, bool is_numeric,
                       int hint);
int js_overload_unary(JSContext* ctx, JSValue* pres, JSValueConst operand, int op);

// A new OperatorSet object: argv[0] holds the own operators, each further
// argument a pair description ({left: T, ...} or {right: T, ...});
// is_primitive marks the default sets of the primitive types.
JSValue js_operator_set_new(JSContext* ctx, int argc, JSValueConst* argv, bool is_primitive);
// The own function of operator op (an opcode) of the set found on holder,
// called with both operands converted by ToNumeric: -1 exception, 0 not
// handled, 1 handled (*pres set).
int js_overload_binary_own(JSContext* ctx, JSValue* pres, JSValueConst holder, JSValueConst op1, JSValueConst op2,
                           int op);
