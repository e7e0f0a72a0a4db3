// Calls (js_call.cpp): the records of bound functions and native functions
// with data, the call entry of every function (JS_CallInternal, run by the
// interpreter), construction, the call handlers of the native classes, the
// iterator steps and the small helpers the built-ins share.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

struct JSRegExpRecord;
struct JSString;

// A bound function's "name" is "bound " name_depth times before name_base:
// kept in this form and made into its string only when read, so that
// binding a bound function again and again stores each name in O(1)
// instead of the whole growing text.
struct JSBoundFunction {
  JSValue func_obj;
  JSValue this_val;
  JSValue name_base;    // a string
  uint32_t name_depth;  // at least 1
  int argc;
  JSValue argv[];
};
// The string of a bound function's name (JS_EXCEPTION when it cannot be made).
JSValue js_bound_function_name(JSContext* ctx, JSBoundFunction* bf);

struct JSDataFunctionRecord {
  JSCFunctionData* func;
  uint8_t length;
  int data_len;
  int16_t magic;
  JSValue data[];
};

JSValue JS_CallInternal(JSContext* caller_ctx, JSValueConst func_obj, JSValueConst this_obj, JSValueConst new_target,
                        int argc, JSValueConst* argv, int flags);
JSValue JS_CallConstructorInternal(JSContext* ctx, JSValueConst func_obj, JSValueConst new_target, int argc,
                                   JSValueConst* argv, int flags);
JSValue js_call_c_function(JSContext* ctx, JSValueConst func_obj, JSValueConst this_obj, int argc, JSValueConst* argv,
                           int flags);
JSValue js_call_bound_function(JSContext* ctx, JSValueConst func_obj, JSValueConst this_obj, int argc,
                               JSValueConst* argv, int flags);
JSValue js_c_function_data_call(JSContext* ctx, JSValueConst func_obj, JSValueConst this_val, int argc,
                                JSValueConst* argv, int flags);

JSValue JS_IteratorNext2(JSContext* ctx, JSValueConst enum_obj, JSValueConst method, int argc, JSValueConst* argv,
                         int* pdone);
JSValue js_build_rest(JSContext* ctx, int first, int argc, JSValueConst* argv);
int js_iterator_get_value_done(JSContext* ctx, JSValue* sp);
JSObject* get_typed_array(JSContext* ctx, JSValueConst this_val, bool is_dataview);
JSRegExpRecord* js_get_regexp(JSContext* ctx, JSValueConst obj, bool throw_error);

int64_t floor_div64(int64_t a, int64_t b);
int string_get_month(JSString* sp, int p, const char* month_names, int count);
bool is_safe_integer(double d);
void put_u64(uint8_t* tab, uint64_t val);
