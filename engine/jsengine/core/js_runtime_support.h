// Runtime and compiler support (js_runtime_support.cpp): the negative-number
// key test, big-number blocks for the code reader, and the code writer's
// index of written objects.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

struct JSBigFloat;

// True for a negative number key: -0, -Infinity, negative integers and big
// numbers (a big int zero is not negative).

bool js_is_negative_number(JSContext* ctx, JSValueConst val);
// A big-number block holding +0 with one reference; null after the
// out-of-memory error. The compiled-code reader fills it with a constant.
JSBigFloat* js_new_bignum_block(JSContext* ctx);
// The compiled-code writer's index of the objects it has written: an
// object's number is its position; a hash over the pointers finds it.
struct JSObjectListEntry {
  JSObject* obj;
  uint32_t hash_next;  // next entry of the same bucket, UINT32_MAX ends
};
struct JSObjectList {
  JSObjectListEntry* object_tab;
  uint32_t object_count;
  uint32_t object_size;
  uint32_t* hash_table;  // UINT32_MAX marks an empty bucket
  uint32_t hash_size;    // 0 while empty, else a power of two of at least 4
};
void js_object_list_init(JSObjectList* s);
int js_object_list_add(JSContext* ctx, JSObjectList* s, JSObject* obj);
int js_object_list_find(JSContext* ctx, JSObjectList* s, JSObject* obj);
void js_object_list_end(JSContext* ctx, JSObjectList* s);
