// Conversions (js_conv.cpp): the primitive hints, ToPrimitive, ToNumber,
// ToNumeric and the integer forms, ToObject, the strict, same-value and
// same-value-zero tests, and the mode tests of the running code. A routine
// whose name ends in Free consumes its value.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

enum {
  HINT_STRING = 0,
  HINT_NUMBER = 1,
  HINT_NONE = 2,
  HINT_FORCE_ORDINARY = 0x10,  // skip Symbol.toPrimitive
};
enum JSToNumberHintEnum {
  TON_FLAG_NUMBER,   // big numbers are refused
  TON_FLAG_NUMERIC,  // big numbers pass through
};
enum JSStrictEqModeEnum {
  JS_EQ_STRICT,
  JS_EQ_SAME_VALUE,
  JS_EQ_SAME_VALUE_ZERO,
};

bool is_strict_mode(JSContext* ctx);
bool is_math_mode(JSContext* ctx);
JSValue JS_ToPrimitiveFree(JSContext* ctx, JSValue val, int hint);
JSValue JS_ToNumberFree(JSContext* ctx, JSValue val);
JSValue JS_ToNumericFree(JSContext* ctx, JSValue val);
JSValue JS_ToNumeric(JSContext* ctx, JSValueConst val);
int JS_ToFloat64Free(JSContext* ctx, double* pres, JSValue val);
int JS_ToInt32Free(JSContext* ctx, int32_t* pres, JSValue val);
int JS_ToUint32Free(JSContext* ctx, uint32_t* pres, JSValue val);
int JS_ToInt32Sat(JSContext* ctx, int* pres, JSValueConst val);
int JS_ToInt32Clamp(JSContext* ctx, int* pres, JSValueConst val, int min, int max, int min_offset);
int JS_ToInt64SatFree(JSContext* ctx, int64_t* pres, JSValue val);
int JS_ToInt64Sat(JSContext* ctx, int64_t* pres, JSValueConst val);
int JS_ToInt64Clamp(JSContext* ctx, int64_t* pres, JSValueConst val, int64_t min, int64_t max, int64_t neg_offset);
int JS_ToLengthFree(JSContext* ctx, int64_t* plen, JSValue val);
int JS_ToUint8ClampFree(JSContext* ctx, int32_t* pres, JSValue val);
int JS_ToBoolFree(JSContext* ctx, JSValue val);
JSValue JS_ToObjectFree(JSContext* ctx, JSValue val);
JSValue JS_ToLocaleStringFree(JSContext* ctx, JSValue val);
JSValue JS_ToQuotedStringFree(JSContext* ctx, JSValue val);
int skip_spaces(const char* pc);
bool lre_is_space(int c);
bool js_strict_eq2(JSContext* ctx, JSValue op1, JSValue op2, JSStrictEqModeEnum eq_mode);
bool js_same_value(JSContext* ctx, JSValueConst op1, JSValueConst op2);
bool js_same_value_zero(JSContext* ctx, JSValueConst op1, JSValueConst op2);
int js_strict_eq_slow(JSContext* ctx, JSValue* sp, bool is_neq);
int JS_ToBigInt64Free(JSContext* ctx, int64_t* pres, JSValue val);
