// The Array Iterator and String Iterator records, their creation, the Array
// Iterator's step, and js_create_array (an array of given values).
#include "engine/jsengine/builtins/js_builtin_array.h"
#include "engine/jsengine/builtins/js_builtin_helpers.h"
#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_exotic.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

// A new array holding new references of the values.
static JSValue js_create_array(JSContext* ctx, int count, JSValueConst* values) {
  JSValue obj = JS_NewArray(ctx);
  if (JS_IsException(obj)) return obj;
  for (int i = 0; i < count; i++) {
    // The duplicated reference passes to the array with the call, so a failure releases just the
    // half-filled array; the caller's values keep their own references.
    if (JS_CreateDataPropertyIndex(ctx, obj, i, JS_DupValue(ctx, values[i]), 0) < 0) {
      JS_FreeValue(ctx, obj);
      return JS_EXCEPTION;
    }
  }
  return obj;
}

// magic bits 0-1: the kind (keys, values, entries); bit 2: a String Iterator
JSValue js_create_array_iterator(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int magic) {
  // Example: magic 5 is 4 + 1, a String Iterator of kind 1 (values); magic 2 is an Array Iterator
  // of kind 2 (entries).
  int class_id = (magic & 4) ? JS_CLASS_STRING_ITERATOR : JS_CLASS_ARRAY_ITERATOR;
  // An Array Iterator holds the object form here, which js_array_iterator_next relies on when it
  // takes the object pointer without checking the tag.
  JSValue iterated =
      class_id == JS_CLASS_STRING_ITERATOR ? JS_ToStringCheckObject(ctx, this_val) : JS_ToObject(ctx, this_val);
  if (JS_IsException(iterated)) return iterated;
  JSValue obj = JS_NewObjectClass(ctx, class_id);
  if (JS_IsException(obj)) {
    JS_FreeValue(ctx, iterated);
    return obj;
  }
  // Until JS_SetOpaque below, the new object knows nothing of the iterated value, so each failure
  // path has to release both.
  JSArrayIteratorData* it = static_cast<JSArrayIteratorData*>(js_malloc(ctx, sizeof(*it)));
  if (!it) {
    JS_FreeValue(ctx, iterated);
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  it->iterated = iterated;
  it->kind = magic & 3;
  it->index = 0;
  JS_SetOpaque(obj, it);
  return obj;
}

JSValue js_array_iterator_next(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int* pdone, int) {
  JSArrayIteratorData* it = static_cast<JSArrayIteratorData*>(JS_GetOpaque2(ctx, this_val, JS_CLASS_ARRAY_ITERATOR));
  *pdone = false;
  if (!it) return JS_EXCEPTION;
  // Undefined marks an iterator that has finished. It stays finished even if the array grows
  // afterwards.
  if (JS_IsUndefined(it->iterated)) {
    *pdone = true;
    return JS_UNDEFINED;
  }
  // The length is read anew at each step, so elements appended during the iteration are still
  // visited and a shortened array ends it early. A typed array gives its element count directly,
  // after the check for a detached buffer.
  uint32_t len;
  JSObject* p = JS_VALUE_GET_OBJ(it->iterated);
  if (js_class_is_typed_array(p->class_id)) {
    if (typed_array_is_detached(ctx, p)) return JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
    len = p->u.array.count;
  } else if (js_get_length32(ctx, &len, it->iterated)) {
    return JS_EXCEPTION;
  }
  if (it->index >= len) {
    // exhausted: the iterated object is let go now
    JS_FreeValue(ctx, it->iterated);
    it->iterated = JS_UNDEFINED;
    *pdone = true;
    return JS_UNDEFINED;
  }
  // The index moves on before the element is read: a getter that throws or calls next again does
  // not get the same index a second time.
  uint32_t idx = it->index++;
  JSValue num = JS_NewUint32(ctx, idx);
  if (it->kind == JS_ITERATOR_KIND_KEY) return num;
  JSValue val = JS_GetPropertyUint32(ctx, it->iterated, idx);
  if (JS_IsException(val) || it->kind == JS_ITERATOR_KIND_VALUE) return val;
  // The pair borrows both values and js_create_array takes its own references, so val is released
  // afterwards whether or not the entry could be made. The number needs no release.
  JSValueConst pair[2] = {num, val};
  JSValue entry = js_create_array(ctx, 2, pair);
  JS_FreeValue(ctx, val);
  return entry;
}

// The Array Iterator prototype (this also links the iterator functions in:
// the interpreter refers to them weakly).
static const JSCFunctionListEntry js_array_iterator_proto_funcs[] = {
    JS_ITERATOR_NEXT_DEF("next", 0, js_array_iterator_next, 0),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Array Iterator", JS_PROP_CONFIGURABLE),
};

void js_init_array_iterator(JSContext* ctx) {
  // ctx->iterator_proto has to be set before this runs, as the new prototype inherits from it.
  ctx->class_proto[JS_CLASS_ARRAY_ITERATOR] = JS_NewObjectProto(ctx, ctx->iterator_proto);
  JS_SetPropertyFunctionList(
      ctx, ctx->class_proto[JS_CLASS_ARRAY_ITERATOR], js_array_iterator_proto_funcs,
      static_cast<int>(sizeof(js_array_iterator_proto_funcs) / sizeof(js_array_iterator_proto_funcs[0])));
}
