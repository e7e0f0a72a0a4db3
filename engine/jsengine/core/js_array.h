// Arrays (js_array.cpp): fast arrays and the length rules, argument lists
// built from array-likes, the length reads and the generic sort's slots.
#pragma once

#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

struct JSString;

// The elements 0 to length - 1 of the array-like array_arg as the values
// (new references) of a call that spreads them, in a new block; null with
// the exception pending when array_arg is no object, holds more than 65536
// elements or a read throws. free_arg_list releases them and the block.
JSValue* build_arg_list(JSContext* ctx, uint32_t* plen, JSValueConst array_arg);
void free_arg_list(JSContext* ctx, JSValue* tab, uint32_t len);
// The same into buf, the caller's room for buf_len values, when they fit
// (else a new block): most calls spread a few values, and a block taken and
// given back costs more than the copies. free_arg_list_in releases what it
// gave with the same buf.
JSValue* build_arg_list_in(JSContext* ctx, uint32_t* plen, JSValueConst array_arg, JSValue* buf, uint32_t buf_len);
void free_arg_list_in(JSContext* ctx, JSValue* tab, uint32_t len, const JSValue* buf);

int JS_ToArrayLengthFree(JSContext* ctx, uint32_t* plen, JSValue val, bool is_array_ctor);
int set_array_length(JSContext* ctx, JSObject* p, JSValue val, int flags);
int add_fast_array_element(JSContext* ctx, JSObject* p, JSValue val, int flags);
// Whether an element written at the end of the fast array p is appended
// directly: p is extensible and its prototypes are fast arrays or plain
// objects without index properties (no setter or read-only element there).
// A chain of two prototypes found so is remembered in ctx by their identity
// words, which pin each one's entries, kind and prototype, so that the
// arrays under it (nearly every array: Array.prototype, Object.prototype)
// are answered with two compares; any other chain, and that one after any
// change of either object, is walked.
bool js_fast_append_walk(JSContext* ctx, JSObject* p);
static inline bool js_fast_append_allowed(JSContext* ctx, JSObject* p) {
  if (!p->fast_array || !p->extensible) return false;
  const JSObject* proto = p->shape->proto;
  // no object's identity word is 0, the memo's value while none is known
  if (proto && proto->shape_id == ctx->append_chain_ids[0] && proto->shape->proto->shape_id == ctx->append_chain_ids[1])
    return true;
  return js_fast_append_walk(ctx, p);
}
int expand_fast_array(JSContext* ctx, JSObject* p, uint32_t new_len);
int convert_fast_array_to_array(JSContext* ctx, JSObject* p);
// After an element was added to the Array p that left the fast state:
// when its own properties are now exactly its writable length and the
// elements 0 to length - 1, all plain enumerable, configurable and writable
// data, and its prototype is the one new arrays have, p takes the fast
// vector again (an array filled from the top down, or a hole filled last).
// Costs one look at the shape's counts, and a walk of the shape only when
// they fit; a walk that finds the array unfit is not repeated before the
// shape has doubled (a slow array keeps that bound in its unused vector
// size), so additions stay amortised constant. Never fails: without memory
// for the vector the array stays as it is.
void js_array_regain_fast(JSContext* ctx, JSObject* p);
int JS_TryGetPropertyInt64(JSContext* ctx, JSValueConst obj, int64_t idx, JSValue* pval);
int JS_isConcatSpreadable(JSContext* ctx, JSValueConst obj);
bool js_is_fast_array(JSContext* ctx, JSValueConst obj);
int js_get_length32(JSContext* ctx, uint32_t* pres, JSValueConst obj);
int js_get_length64(JSContext* ctx, int64_t* pres, JSValueConst obj);
// a slot of the generic array sort
struct ValueSlot {
  JSValue val;
  JSString* str;  // the cached string form, null until needed
  int64_t pos;    // position before sorting
};
struct array_sort_context {
  JSContext* ctx;
  int exception;
  int has_method;
  JSValueConst method;
};
int js_array_cmp_generic(const void* a, const void* b, void* opaque);
