// Typed arrays: the abstract %TypedArray% with from and of, the eleven
// concrete constructors, the view record, the accessors and iterators of
// %TypedArray%.prototype, the creation helpers, and the realm installer of
// the buffer classes.
#include <string.h>

#include "engine/jsengine/builtins/js_builtin_array.h"
#include "engine/jsengine/builtins/js_builtin_buffer.h"
#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_exotic.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_interp_iter.h"

// Builds typed array objects as views on array buffers and installs their constructors and
// prototypes in a realm. The shared constructor sorts its first argument into a length, a buffer,
// another typed array or a general object, and these paths end in js_typed_array_attach, which
// links object and buffer. Script can run during conversions, property reads and prototype lookups
// and may detach a buffer, so the code tests for detachment again after such steps. The from, of
// and species helpers go through a constructor supplied by script and check what it returns. The
// installer must run after the Array prototype exists.
#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

// ---- view records ------------------------------------------------------------------------------------

int js_typed_array_attach(JSContext* ctx, JSValueConst obj, JSValue buffer, uint32_t offset, uint32_t len) {
  // Takes over the caller's reference to buffer: it is kept in the record on success and released
  // on failure. Callers therefore free only obj when this returns -1. The range is not checked
  // here, so it must already fit the buffer.
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  JSObject* pbuffer = JS_VALUE_GET_OBJ(buffer);
  JSArrayBuffer* abuf = pbuffer->u.array_buffer;
  JSTypedArray* ta = static_cast<JSTypedArray*>(js_malloc(ctx, sizeof(*ta)));
  if (!ta) {
    JS_FreeValue(ctx, buffer);
    return -1;
  }
  int shift = typed_array_size_log2(p->class_id);
  ta->obj = p;
  ta->buffer = pbuffer;
  ta->offset = offset;
  // The record holds the length in bytes while u.array.count holds elements. Three Float32
  // elements give 3 << 2 = 12 here and a count of 3.
  ta->length = len << shift;
  // The buffer lists its views, so they can be reached from the buffer.
  list_add_tail(&ta->link, &abuf->array_list);
  p->u.array.u1.typed_array = ta;
  p->u.array.count = len;
  // The data pointer is cached with the offset already added, so it is valid only while the buffer
  // keeps this storage.
  p->u.array.u.ptr = abuf->data + offset;
  return 0;
}

int js_typed_array_require(JSContext* ctx, JSValueConst obj) { return validate_typed_array(ctx, obj); }

// ---- accessors -----------------------------------------------------------------------------------------

JSValue js_typed_array_get_length(JSContext* ctx, JSValueConst this_val) {
  JSObject* p = get_typed_array(ctx, this_val, false);
  if (!p) return JS_EXCEPTION;
  // This is the element count, not the byte length kept in the view record.
  return JS_NewInt32(ctx, static_cast<int32_t>(p->u.array.count));
}

JSValue js_typed_array_get_buffer(JSContext* ctx, JSValueConst this_val, int is_dataview) {
  JSObject* p = get_typed_array(ctx, this_val, is_dataview != 0);
  if (!p) return JS_EXCEPTION;
  // There is no detachment test here, so the buffer object is returned even after it was detached.
  // The duplicate gives the caller its own reference.
  return JS_DupValue(ctx, JS_MKPTR(JS_TAG_OBJECT, p->u.typed_array->buffer));
}

JSValue js_typed_array_get_byteLength(JSContext* ctx, JSValueConst this_val, int is_dataview) {
  JSObject* p = get_typed_array(ctx, this_val, is_dataview != 0);
  if (!p) return JS_EXCEPTION;
  // The two kinds of view differ once the buffer is detached: a DataView throws, while a typed
  // array reports 0.
  if (typed_array_is_detached(ctx, p)) {
    if (is_dataview) return JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
    return JS_NewInt32(ctx, 0);
  }
  return JS_NewUint32(ctx, p->u.typed_array->length);
}

JSValue js_typed_array_get_byteOffset(JSContext* ctx, JSValueConst this_val, int is_dataview) {
  JSObject* p = get_typed_array(ctx, this_val, is_dataview != 0);
  if (!p) return JS_EXCEPTION;
  // The record still holds the old offset after detachment, so the test must come before it is
  // read.
  if (typed_array_is_detached(ctx, p)) {
    if (is_dataview) return JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
    return JS_NewInt32(ctx, 0);
  }
  return JS_NewUint32(ctx, p->u.typed_array->offset);
}

static JSValue js_typed_array_get_toStringTag(JSContext* ctx, JSValueConst this_val) {
  // This getter gives undefined for a foreign receiver instead of throwing, so script can use it
  // to probe whether a value is a typed array.
  if (JS_VALUE_GET_TAG(this_val) != JS_TAG_OBJECT) return JS_UNDEFINED;
  JSObject* p = JS_VALUE_GET_OBJ(this_val);
  if (!js_class_is_typed_array(p->class_id)) return JS_UNDEFINED;
  return JS_AtomToString(ctx, ctx->rt->class_array[p->class_id].class_name);
}

// values (1), keys (0), entries (2)
static JSValue js_typed_array_iterate(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic) {
  // The receiver is validated when the iterator is made. The iterator itself is the one arrays
  // use.
  if (validate_typed_array(ctx, this_val)) return JS_EXCEPTION;
  return js_create_array_iterator(ctx, this_val, argc, argv, magic);
}

// ---- creation helpers ----------------------------------------------------------------------------------

// new ctor(...argv), checked to be a live typed array long enough for a length argument
static JSValue js_typed_array_create(JSContext* ctx, JSValueConst ctor, int argc, JSValueConst* argv) {
  JSValue ret = JS_CallConstructor(ctx, ctor, argc, argv);
  if (JS_IsException(ret)) return ret;
  if (validate_typed_array(ctx, ret)) goto fail;
  // A single argument is taken as the requested length. Calls with more arguments, such as a
  // buffer with offset and length, skip this test.
  if (argc == 1) {
    int64_t len;
    // The conversion consumes its operand, so it gets a duplicate of the borrowed argument.
    if (JS_ToLengthFree(ctx, &len, JS_DupValue(ctx, argv[0]))) goto fail;
    // A longer result is accepted: asked for 4 elements, a constructor may return 6 but not 3.
    if (JS_VALUE_GET_OBJ(ret)->u.array.count < len) {
      JS_ThrowTypeError(ctx, "TypedArray length is too small");
      goto fail;
    }
  }
  return ret;
fail:
  JS_FreeValue(ctx, ret);
  return JS_EXCEPTION;
}

// Declared early because the species helper calls it before its definition.
static JSValue js_typed_array_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv,
                                          int class_id);

JSValue js_typed_array_species_create(JSContext* ctx, JSValueConst exemplar, int argc, JSValueConst* argv) {
  JSObject* p = get_typed_array(ctx, exemplar, false);
  if (!p) return JS_EXCEPTION;
  // The result is undefined when the default constructor applies. The array is then built directly
  // with the exemplar's own class, without a script-visible constructor call or the checks on its
  // result.
  JSValue ctor = js_buffer_species_constructor(ctx, exemplar);
  if (JS_IsException(ctor)) return ctor;
  if (JS_IsUndefined(ctor)) return js_typed_array_constructor(ctx, JS_UNDEFINED, argc, argv, p->class_id);
  JSValue ret = js_typed_array_create(ctx, ctor, argc, argv);
  JS_FreeValue(ctx, ctor);
  return ret;
}

// ---- constructors --------------------------------------------------------------------------------------

static JSValue js_typed_array_base_constructor(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return JS_ThrowTypeError(ctx, "cannot be called");
}

// Copies another typed array into a fresh buffer, so the two never share storage.
static JSValue js_typed_array_from_typed(JSContext* ctx, JSValueConst new_target, JSValueConst src, int class_id) {
  JSObject* src_p = JS_VALUE_GET_OBJ(src);
  int shift = typed_array_size_log2(class_id);
  JSValue obj = js_create_from_ctor(ctx, new_target, class_id);
  if (JS_IsException(obj)) return obj;
  // Creating obj may have run script through the prototype lookup, so the source is tested after
  // it and its length is read only then.
  if (typed_array_is_detached(ctx, src_p)) {
    JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
    goto fail;
  }
  {
    // The length is widened before the shift: 5 elements for a Float64 target ask for 5 << 3 = 40
    // bytes.
    uint32_t len = src_p->u.array.count;
    JSValue buffer =
        js_array_buffer_constructor2(ctx, JS_UNDEFINED, static_cast<uint64_t>(len) << shift, JS_CLASS_ARRAY_BUFFER);
    if (JS_IsException(buffer)) goto fail;
    // The source is tested again after the allocation, before its data pointer is used.
    if (typed_array_is_detached(ctx, src_p)) {
      JS_FreeValue(ctx, buffer);
      JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
      goto fail;
    }
    if (js_typed_array_attach(ctx, obj, buffer, 0, len)) goto fail;
    JSObject* p = JS_VALUE_GET_OBJ(obj);
    // Equal classes share one element format, so the bytes are copied as they are. Any other pair
    // goes element by element to convert values: 300 from a Uint16Array becomes 44 in a
    // Uint8Array. Signed and unsigned arrays of one width also take the slow path.
    if (src_p->class_id == class_id) {
      memcpy(p->u.array.u.ptr, src_p->u.array.u.ptr, static_cast<size_t>(len) << shift);
    } else {
      for (uint32_t i = 0; i < len; i++) {
        JSValue val = JS_GetPropertyUint32(ctx, src, i);
        if (JS_IsException(val)) goto fail;
        // The setter consumes val even when it fails, so there is nothing more to release for it.
        if (JS_SetPropertyUint32(ctx, obj, i, val) < 0) goto fail;
      }
    }
  }
  return obj;
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

static JSValue js_typed_array_from_object(JSContext* ctx, JSValueConst new_target, JSValueConst src, int class_id) {
  int shift = typed_array_size_log2(class_id);
  // These three start as undefined so that the fail label can release them whichever step went
  // wrong. The method isn't covered there and is freed right after its call.
  JSValue provider = JS_UNDEFINED, iter = JS_UNDEFINED, next_method = JS_UNDEFINED, method;
  int64_t len;
  JSValue obj = js_create_from_ctor(ctx, new_target, class_id);
  if (JS_IsException(obj)) return obj;
  method = JS_GetProperty(ctx, src, JS_ATOM_Symbol_iterator);
  if (JS_IsException(method)) goto fail;
  // Without an iterator method the source is read as an array-like, through its length and
  // indexes. The duplicate lets both paths release provider in the same way.
  if (JS_IsUndefined(method) || JS_IsNull(method)) {
    if (js_get_length64(ctx, &len, src)) goto fail;
    provider = JS_DupValue(ctx, src);
  } else {
    iter = JS_Call(ctx, method, src, 0, nullptr);
    JS_FreeValue(ctx, method);
    if (JS_IsException(iter)) goto fail;
    if (!JS_IsObject(iter)) {
      JS_ThrowTypeErrorNotAnObject(ctx);
      goto fail;
    }
    next_method = JS_GetProperty(ctx, iter, JS_ATOM_next);
    if (JS_IsException(next_method)) goto fail;
    // The buffer can't be sized until the number of values is known, so the iterator is drained
    // into a temporary array first. When the loop ends, len is that number.
    provider = JS_NewArray(ctx);
    if (JS_IsException(provider)) goto fail;
    for (len = 0;; len++) {
      int done;
      JSValue val = JS_IteratorNext(ctx, iter, next_method, 0, nullptr, &done);
      if (JS_IsException(val)) goto fail;
      if (done) break;
      if (JS_DefinePropertyValueInt64(ctx, provider, len, val, JS_PROP_C_W_E | JS_PROP_THROW) < 0) goto fail;
    }
  }
  // An array-like may claim a length up to 2^53 - 1. This bound keeps the cast to uint32_t below
  // exact.
  if (len > INT32_MAX) {
    JS_ThrowRangeError(ctx, "invalid array buffer length");
    goto fail;
  }
  {
    JSValue buffer =
        js_array_buffer_constructor2(ctx, JS_UNDEFINED, static_cast<uint64_t>(len) << shift, JS_CLASS_ARRAY_BUFFER);
    if (JS_IsException(buffer)) goto fail;
    if (js_typed_array_attach(ctx, obj, buffer, 0, static_cast<uint32_t>(len))) goto fail;
  }
  // Both paths meet here and read from provider. Getters on an array-like and value conversions
  // can run script between elements.
  for (int64_t i = 0; i < len; i++) {
    JSValue val = JS_GetPropertyInt64(ctx, provider, i);
    if (JS_IsException(val)) goto fail;
    if (JS_SetPropertyInt64(ctx, obj, i, val) < 0) goto fail;
  }
  JS_FreeValue(ctx, provider);
  JS_FreeValue(ctx, iter);
  JS_FreeValue(ctx, next_method);
  return obj;
fail:
  JS_FreeValue(ctx, provider);
  JS_FreeValue(ctx, iter);
  JS_FreeValue(ctx, next_method);
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// One function serves the concrete classes, with class_id arriving as the function's magic. It
// prepares buffer, offset and len, then creates the object and attaches the view. Typed array and
// general object sources are handed to their own helpers.
static JSValue js_typed_array_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv,
                                          int class_id) {
  int shift = typed_array_size_log2(class_id);
  int size = 1 << shift;
  JSValueConst arg0 = argc > 0 ? argv[0] : JS_UNDEFINED;
  JSValue buffer;
  uint64_t offset = 0, len;
  // A non-object is a length, and a missing argument converts to 0 and gives an empty array. An
  // index is at most 2^53 - 1, so shifting it by up to 3 stays within 64 bits.
  if (!JS_IsObject(arg0)) {
    if (JS_ToIndex(ctx, &len, arg0)) return JS_EXCEPTION;
    buffer = js_array_buffer_constructor2(ctx, JS_UNDEFINED, len << shift, JS_CLASS_ARRAY_BUFFER);
    if (JS_IsException(buffer)) return buffer;
  } else {
    JSObject* p = JS_VALUE_GET_OBJ(arg0);
    if (p->class_id == JS_CLASS_ARRAY_BUFFER || p->class_id == JS_CLASS_SHARED_ARRAY_BUFFER) {
      JSArrayBuffer* abuf = p->u.array_buffer;
      // The conversion may run script that detaches the buffer, so the detachment test follows it.
      if (JS_ToIndex(ctx, &offset, argc > 1 ? argv[1] : JS_UNDEFINED)) return JS_EXCEPTION;
      if (abuf->detached) return JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
      // The size is a power of two, so the mask gives the remainder: offset 6 with 4-byte elements
      // leaves 2 and is refused. An offset equal to the byte length is allowed and gives an empty
      // view.
      if ((offset & (size - 1)) != 0 || offset > static_cast<uint64_t>(abuf->byte_length))
        return JS_ThrowRangeError(ctx, "invalid offset");
      if (argc < 3 || JS_IsUndefined(argv[2])) {
        // Without a length the view runs to the end of the buffer, which must divide evenly. With
        // 12 bytes, offset 4 and 4-byte elements, len is (12 - 4) >> 2 = 2; a 10-byte buffer is
        // refused.
        if ((abuf->byte_length & (size - 1)) != 0) return JS_ThrowRangeError(ctx, "invalid length");
        len = (abuf->byte_length - offset) >> shift;
      } else {
        if (JS_ToIndex(ctx, &len, argv[2])) return JS_EXCEPTION;
        // Converting the length may also have run script, so detachment is tested a second time
        // before the byte length is used.
        if (abuf->detached) return JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
        // len is at most 2^53 - 1: compare without shifting it out of range
        if (len > static_cast<uint64_t>(abuf->byte_length - offset) >> shift)
          return JS_ThrowRangeError(ctx, "invalid length");
      }
      // The duplicate gives this path an owned reference, as the new buffer has in the length
      // path, so the code below can treat both alike.
      buffer = JS_DupValue(ctx, arg0);
    } else if (js_class_is_typed_array(p->class_id)) {
      return js_typed_array_from_typed(ctx, new_target, arg0, class_id);
    } else {
      return js_typed_array_from_object(ctx, new_target, arg0, class_id);
    }
  }
  JSValue obj = js_create_from_ctor(ctx, new_target, class_id);
  if (JS_IsException(obj)) {
    JS_FreeValue(ctx, buffer);
    return obj;
  }
  // the prototype lookup may run script: the view must still fit a live buffer
  JSArrayBuffer* abuf = JS_VALUE_GET_OBJ(buffer)->u.array_buffer;
  if (abuf->detached) {
    JS_FreeValue(ctx, buffer);
    JS_FreeValue(ctx, obj);
    return JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
  }
  // A failed attach has already released buffer, so only obj is left to free.
  if (js_typed_array_attach(ctx, obj, buffer, static_cast<uint32_t>(offset), static_cast<uint32_t>(len))) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  return obj;
}

// ---- from and of -------------------------------------------------------------------------------------

static JSValue js_typed_array_from(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValueConst items = argc > 0 ? argv[0] : JS_UNDEFINED;
  JSValueConst map_fn = JS_UNDEFINED, this_arg = JS_UNDEFINED;
  JSValue provider = JS_UNDEFINED, result = JS_UNDEFINED, iter = JS_UNDEFINED, next_method = JS_UNDEFINED;
  JSValue len_val, method;
  int64_t len;
  bool mapping = argc > 1 && !JS_IsUndefined(argv[1]);
  if (mapping) {
    map_fn = argv[1];
    // The map function is checked before the source is touched, so a bad one fails without running
    // the source's iterator.
    if (!JS_IsFunction(ctx, map_fn)) return JS_ThrowTypeError(ctx, "not a function");
    if (argc > 2) this_arg = argv[2];
  }
  method = JS_GetProperty(ctx, items, JS_ATOM_Symbol_iterator);
  if (JS_IsException(method)) return method;
  if (!JS_IsUndefined(method)) {
    JS_FreeValue(ctx, method);
    // the iterator method is read a second time when the iteration starts
    iter = js_get_iterator(ctx, items, false);
    if (JS_IsException(iter)) goto fail;
    next_method = JS_GetProperty(ctx, iter, JS_ATOM_next);
    if (JS_IsException(next_method)) goto fail;
    // The values are collected first because the result's constructor needs the length. The map
    // function therefore starts only after the iterator has finished.
    provider = JS_NewArray(ctx);
    if (JS_IsException(provider)) goto fail;
    for (int64_t k = 0;; k++) {
      int done;
      JSValue val = JS_IteratorNext(ctx, iter, next_method, 0, nullptr, &done);
      if (JS_IsException(val)) goto fail_close;
      if (done) break;
      if (JS_DefinePropertyValueInt64(ctx, provider, k, val, JS_PROP_C_W_E | JS_PROP_THROW) < 0) goto fail_close;
    }
  } else {
    // A source without an iterator method is treated as an array-like object.
    provider = JS_ToObject(ctx, items);
    if (JS_IsException(provider)) goto fail;
  }
  if (js_get_length64(ctx, &len, provider)) goto fail;
  len_val = JS_NewInt64(ctx, len);
  // The result comes from the constructor that from was called on, so subclasses work. The helper
  // has checked that it holds at least len elements, so the loop below stays in range.
  result = js_typed_array_create(ctx, this_val, 1, &len_val);
  JS_FreeValue(ctx, len_val);
  if (JS_IsException(result)) goto fail;
  for (int64_t k = 0; k < len; k++) {
    JSValue v = JS_GetPropertyInt64(ctx, provider, k);
    if (JS_IsException(v)) goto fail;
    if (mapping) {
      // The array only borrows v, which is released after the call and replaced by the mapped
      // value.
      JSValueConst args[2] = {v, JS_NewInt64(ctx, k)};
      JSValue mapped = JS_Call(ctx, map_fn, this_arg, 2, args);
      JS_FreeValue(ctx, v);
      JS_FreeValue(ctx, args[1]);
      if (JS_IsException(mapped)) goto fail;
      v = mapped;
    }
    if (JS_SetPropertyInt64(ctx, result, k, v) < 0) goto fail;
  }
  JS_FreeValue(ctx, provider);
  JS_FreeValue(ctx, iter);
  JS_FreeValue(ctx, next_method);
  return result;
fail_close:
  // Reached when the iteration stops early, so the iterator can clean up. Control then falls
  // through to the common release, which later failures enter directly.
  if (!JS_IsUndefined(iter)) JS_IteratorClose(ctx, iter, true);
fail:
  JS_FreeValue(ctx, provider);
  JS_FreeValue(ctx, iter);
  JS_FreeValue(ctx, next_method);
  JS_FreeValue(ctx, result);
  return JS_EXCEPTION;
}

static JSValue js_typed_array_of(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValue len = JS_NewInt32(ctx, argc);
  // The argument count is passed as the length, so of(7, 8) asks the constructor for 2 elements.
  JSValue obj = js_typed_array_create(ctx, this_val, 1, &len);
  if (JS_IsException(obj)) return obj;
  for (int k = 0; k < argc; k++) {
    // The setter consumes its value while argv is only borrowed, hence the duplicate.
    if (JS_SetPropertyUint32(ctx, obj, static_cast<uint32_t>(k), JS_DupValue(ctx, argv[k])) < 0) {
      JS_FreeValue(ctx, obj);
      return JS_EXCEPTION;
    }
  }
  return obj;
}

// ---- tables and the installer ------------------------------------------------------------------------

static const JSCFunctionListEntry js_typed_array_base_funcs[] = {
    JS_CFUNC_DEF("from", 1, js_typed_array_from),
    JS_CFUNC_DEF("of", 0, js_typed_array_of),
    JS_CGETSET_DEF("[Symbol.species]", js_get_this, nullptr),
};

// The magic 0 on the buffer and byte accessors selects the typed array form rather than the
// DataView one. The iterator symbol is an alias, so it is the same function as values.
static const JSCFunctionListEntry js_typed_array_base_proto_accessors[] = {
    JS_CGETSET_DEF("length", js_typed_array_get_length, nullptr),
    JS_CGETSET_MAGIC_DEF("buffer", js_typed_array_get_buffer, nullptr, 0),
    JS_CGETSET_MAGIC_DEF("byteLength", js_typed_array_get_byteLength, nullptr, 0),
    JS_CGETSET_MAGIC_DEF("byteOffset", js_typed_array_get_byteOffset, nullptr, 0),
    JS_CFUNC_MAGIC_DEF("values", 0, js_typed_array_iterate, 1),
    JS_ALIAS_DEF("[Symbol.iterator]", "values"),
    JS_CFUNC_MAGIC_DEF("keys", 0, js_typed_array_iterate, 0),
    JS_CFUNC_MAGIC_DEF("entries", 0, js_typed_array_iterate, 2),
    JS_CGETSET_DEF("[Symbol.toStringTag]", js_typed_array_get_toStringTag, nullptr),
};

void JS_InitTypedArrays(JSContext* ctx) {
  // 1-2: the buffer classes
  js_init_array_buffers(ctx);

  // 3: %TypedArray%.prototype with its table, and toString shared with Array
  JSValue typed_array_base_proto = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, typed_array_base_proto, js_typed_array_base_proto_accessors,
                             countof(js_typed_array_base_proto_accessors));
  // Adds further prototype methods that are defined outside this table.
  js_typed_array_add_methods(ctx, typed_array_base_proto);
  // The function is read from Array.prototype, so both prototypes hold the same object and the
  // Array class must be set up before this.
  JSValue array_to_string = JS_GetProperty(ctx, ctx->class_proto[JS_CLASS_ARRAY], JS_ATOM_toString);
  JS_DefinePropertyValue(ctx, typed_array_base_proto, JS_ATOM_toString, array_to_string,
                         JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);

  // 4: %TypedArray%, which cannot be called or constructed
  JSValue typed_array_base_func =
      JS_NewCFunction2(ctx, js_typed_array_base_constructor, "TypedArray", 0, JS_CFUNC_constructor_or_func, 0);
  JS_SetPropertyFunctionList(ctx, typed_array_base_func, js_typed_array_base_funcs, countof(js_typed_array_base_funcs));
  // Links function and prototype both ways, so it needs both to exist.
  JS_SetConstructor(ctx, typed_array_base_func, typed_array_base_proto);

  // 5: the concrete constructors, with %TypedArray% as their prototype
  for (int class_id = JS_CLASS_UINT8C_ARRAY; class_id <= JS_CLASS_FLOAT64_ARRAY; class_id++) {
    char buf[ATOM_GET_STR_BUF_SIZE];
    const char* name = JS_AtomGetStr(ctx, buf, sizeof(buf), ctx->rt->class_array[class_id].class_name);
    // Each concrete prototype inherits from the shared one, where the accessors and iterators are
    // found.
    JSValue proto = JS_NewObjectProto(ctx, typed_array_base_proto);
    // The class table keeps this reference, so proto isn't released in the loop.
    ctx->class_proto[class_id] = proto;
    JSValue bytes = JS_NewInt32(ctx, 1 << typed_array_size_log2(class_id));
    // The value is defined on both the prototype and the constructor. The duplicate goes here, and
    // the second definition below consumes the original.
    JS_DefinePropertyValueStr(ctx, proto, "BYTES_PER_ELEMENT", JS_DupValue(ctx, bytes), 0);
    JSCFunctionType ft;
    // The union lets a constructor that takes a magic be passed as a generic function pointer; the
    // function type given below tells the engine how to call it.
    ft.constructor_magic = js_typed_array_constructor;
    JSValue func =
        JS_NewCFunction3(ctx, ft.generic, name, 3, JS_CFUNC_constructor_magic, class_id, typed_array_base_func);
    JS_DefinePropertyValueStr(ctx, func, "BYTES_PER_ELEMENT", bytes, 0);
    JS_NewGlobalCConstructor2(ctx, func, name, proto);
  }

  // 6: %TypedArray% is not a global
  JS_FreeValue(ctx, typed_array_base_proto);
  // These were the installer's own references. The concrete prototypes and constructors keep the
  // two objects alive through their prototype links.
  JS_FreeValue(ctx, typed_array_base_func);

  // 7: DataView
  js_init_dataview(ctx);
}
