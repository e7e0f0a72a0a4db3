// Exotic objects (js_exotic.cpp): proxy trap lookup, the String object's
// length, typed-array validity, length, element readers and sort
// comparisons, and the SharedArrayBuffer function.
#pragma once

#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/dvjs_engine.h"

struct JSProxyData;

// Null means an exception is pending; otherwise *pmethod is the caller's to free, and undefined
// when the handler has no such trap.
JSProxyData* get_proxy_method(JSContext* ctx, JSValue* pmethod, JSValueConst obj, JSAtom name);
int find_prop_key(const JSPropertyEnum* tab, int n, JSAtom atom);
uint32_t js_string_obj_get_length(JSContext* ctx, JSValueConst obj);
bool typed_array_is_detached(JSContext* ctx, JSObject* p);
int validate_typed_array(JSContext* ctx, JSValueConst this_val);
int typed_array_size_log2(JSClassID class_id);
int js_typed_array_get_length_internal(JSContext* ctx, JSValueConst obj);
JSValue js_typed_array_set_internal(JSContext* ctx, JSValueConst dst, JSValueConst src, JSValueConst off);
// Takes the element's address and returns a new value that the caller frees.
typedef JSValue (*TypedArrayElementReader)(JSContext* ctx, const void* ptr);
extern const TypedArrayElementReader js_typed_array_readers[JS_CLASS_FLOAT64_ARRAY - JS_CLASS_UINT8C_ARRAY + 1];
typedef int (*TypedArrayElementCompare)(const void* a, const void* b, void* opaque);
extern const TypedArrayElementCompare js_typed_array_comparators[JS_CLASS_FLOAT64_ARRAY - JS_CLASS_UINT8C_ARRAY + 1];
// State that js_TA_cmp_generic receives through opaque for one sort by a script comparator.
struct TA_sort_context {
  JSContext* ctx;
  // Must be 0 at the start. Check it after the sort: once set, the resulting order means nothing.
  int exception;
  JSValueConst array_ptr;
  JSValueConst cmp;
  TypedArrayElementReader getfun;
  // Start of the elements, valid only while the buffer stays attached.
  uint8_t* array_ptr_data;
  // In bytes, matching what getfun reads.
  int elt_size;
};
// a and b point to uint32_t indexes, unlike the table's comparators, which take element addresses.
int js_TA_cmp_generic(const void* a, const void* b, void* opaque);
int js_cmp_doubles(double x, double y);
JSValue js_shared_array_buffer_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv);
JSValue js_throw_type_error(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
