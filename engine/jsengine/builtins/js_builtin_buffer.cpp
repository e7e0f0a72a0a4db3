// ArrayBuffer and SharedArrayBuffer: the constructors, isView, the byteLength
// getter, slice, and the engine's byte comparison of two buffers.
#include <string.h>

#include "engine/jsengine/builtins/js_builtin_array.h"
#include "engine/jsengine/builtins/js_builtin_buffer.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_exotic.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

// Creates, copies, measures and compares raw byte buffers for scripts. The plain and shared
// classes use the same byteLength and slice functions; the property lists pass a class id as
// magic, which checks the receiver and, in slice, picks the class of the new buffer. The state
// lives in a JSArrayBuffer record that script code may detach, so slice tests the flag again after
// calling out. js_init_array_buffers connects the functions to a context.
#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

// C = obj.constructor[Symbol.species]; undefined when either is absent
JSValue js_buffer_species_constructor(JSContext* ctx, JSValueConst obj) {
  // Both property reads can run script code, so a caller must recheck its buffer afterwards. The
  // result is a new reference, or undefined, which tells the caller to use the default
  // constructor.
  JSValue ctor = JS_GetProperty(ctx, obj, JS_ATOM_constructor);
  if (JS_IsException(ctor) || JS_IsUndefined(ctor)) return ctor;
  if (!JS_IsObject(ctor)) {
    JS_FreeValue(ctx, ctor);
    return JS_ThrowTypeErrorNotAnObject(ctx);
  }
  JSValue species = JS_GetProperty(ctx, ctor, JS_ATOM_Symbol_species);
  JS_FreeValue(ctx, ctor);
  if (JS_IsException(species)) return species;
  // A null species counts as absent, while a null constructor property was already refused above
  // as not an object.
  if (JS_IsUndefined(species) || JS_IsNull(species)) return JS_UNDEFINED;
  if (!JS_IsConstructor(ctx, species)) {
    JS_FreeValue(ctx, species);
    return JS_ThrowTypeError(ctx, "not a constructor");
  }
  return species;
}

JSArrayBuffer* js_array_buffer_record(JSContext* ctx, JSValueConst obj) {
  if (JS_VALUE_GET_TAG(obj) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(obj);
    // The record is borrowed from the object and lives no longer than it does. A detached buffer
    // passes as well, so callers have to test that flag themselves.
    if (p->class_id == JS_CLASS_ARRAY_BUFFER || p->class_id == JS_CLASS_SHARED_ARRAY_BUFFER) return p->u.array_buffer;
  }
  JS_ThrowTypeErrorInvalidClass(ctx, JS_CLASS_ARRAY_BUFFER);
  return nullptr;
}

static JSValue js_array_buffer_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  uint64_t len;
  // A missing length is converted as undefined, which gives 0 and so an empty buffer.
  if (JS_ToIndex(ctx, &len, argc > 0 ? argv[0] : JS_UNDEFINED)) return JS_EXCEPTION;
  return js_array_buffer_constructor2(ctx, new_target, len, JS_CLASS_ARRAY_BUFFER);
}

static JSValue js_array_buffer_isView(JSContext*, JSValueConst, int argc, JSValueConst* argv) {
  if (argc > 0 && JS_VALUE_GET_TAG(argv[0]) == JS_TAG_OBJECT) {
    JSClassID id = JS_VALUE_GET_OBJ(argv[0])->class_id;
    // The range test depends on the order of the class ids: any id placed between these two counts
    // as a view, and a view class placed outside them would be missed.
    if (id >= JS_CLASS_UINT8C_ARRAY && id <= JS_CLASS_DATAVIEW) return JS_TRUE;
  }
  return JS_FALSE;
}

static JSValue js_array_buffer_get_byteLength(JSContext* ctx, JSValueConst this_val, int class_id) {
  // The class must match exactly, so the ArrayBuffer getter throws on a SharedArrayBuffer and the
  // other way round.
  JSArrayBuffer* abuf = static_cast<JSArrayBuffer*>(JS_GetOpaque2(ctx, this_val, class_id));
  if (!abuf) return JS_EXCEPTION;
  // a detached buffer keeps byte_length 0
  return JS_NewUint32(ctx, static_cast<uint32_t>(abuf->byte_length));
}

static JSValue js_array_buffer_slice(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv,
                                     int class_id) {
  JSArrayBuffer* abuf = static_cast<JSArrayBuffer*>(JS_GetOpaque2(ctx, this_val, class_id));
  if (!abuf) return JS_EXCEPTION;
  if (abuf->detached) return JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
  int64_t len = abuf->byte_length, first, final_pos;
  // A negative position counts from the end, and the outcome is clamped to 0..len. With 10 bytes,
  // slice(-4, 8) gives first = 6 and final_pos = 8, so 2 bytes are copied; slice(8, 3) would give
  // -5, which count turns into 0.
  if (JS_ToInt64Clamp(ctx, &first, argc > 0 ? argv[0] : JS_UNDEFINED, 0, len, len)) return JS_EXCEPTION;
  final_pos = len;
  if (argc > 1 && !JS_IsUndefined(argv[1])) {
    if (JS_ToInt64Clamp(ctx, &final_pos, argv[1], 0, len, len)) return JS_EXCEPTION;
  }
  int64_t count = final_pos - first > 0 ? final_pos - first : 0;
  JSValue ctor = js_buffer_species_constructor(ctx, this_val);
  if (JS_IsException(ctor)) return ctor;
  JSValue result;
  if (JS_IsUndefined(ctor)) {
    result = js_array_buffer_constructor2(ctx, JS_UNDEFINED, static_cast<uint64_t>(count), class_id);
  } else {
    JSValue arg = JS_NewInt64(ctx, count);
    result = JS_CallConstructor(ctx, ctor, 1, &arg);
    JS_FreeValue(ctx, ctor);
    JS_FreeValue(ctx, arg);
  }
  if (JS_IsException(result)) return result;
  // A species constructor may return anything, so class, identity, detachment and size are tested
  // before a byte is written. No script code runs between these tests and the copy, and that must
  // stay so for them to hold.
  JSArrayBuffer* nbuf = static_cast<JSArrayBuffer*>(JS_GetOpaque2(ctx, result, class_id));
  if (!nbuf) goto fail;
  if (JS_SameValue(ctx, result, this_val)) {
    JS_ThrowTypeError(ctx, "cannot use identical ArrayBuffer");
    goto fail;
  }
  if (nbuf->detached) {
    JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
    goto fail;
  }
  // A larger buffer is accepted and its extra bytes are left alone; a smaller one would be written
  // past its end.
  if (nbuf->byte_length < count) {
    JS_ThrowTypeError(ctx, "new ArrayBuffer is too small");
    goto fail;
  }
  // the species constructor may have detached this buffer
  if (abuf->detached) {
    JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
    goto fail;
  }
  // The source range fits, because first + count equals final_pos here and that was clamped to
  // len.
  if (count > 0) memcpy(nbuf->data, abuf->data + first, static_cast<size_t>(count));
  return result;
fail:
  JS_FreeValue(ctx, result);
  return JS_EXCEPTION;
}

static JSValue js_array_buffer_compare(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  if (argc < 1) return JS_ThrowTypeError(ctx, "ArrayBuffer expected");
  size_t len_a = 0, len_b = 0;
  uint8_t* a = JS_GetArrayBuffer(ctx, &len_a, this_val);
  // The second buffer is fetched only after the first succeeded, so a single pending exception has
  // to be cleared below.
  uint8_t* b = a ? JS_GetArrayBuffer(ctx, &len_b, argv[0]) : nullptr;
  if (!a || !b) {
    // the class or detachment error gives way to one plain message
    JS_FreeValue(ctx, JS_GetException(ctx));
    return JS_ThrowTypeError(ctx, "ArrayBuffer expected");
  }
  // Length decides before content: one byte holding 9 sorts before two bytes holding 1 and 2,
  // which is not dictionary order.
  if (len_a != len_b) return JS_NewInt32(ctx, len_a < len_b ? -1 : 1);
  int r = len_a ? memcmp(a, b, len_a) : 0;
  // memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1.
  return JS_NewInt32(ctx, (r > 0) - (r < 0));
}

// The species getter is what js_buffer_species_constructor finds when a script has not put its own
// in place.
static const JSCFunctionListEntry js_array_buffer_funcs[] = {
    JS_CFUNC_DEF("isView", 1, js_array_buffer_isView),
    JS_CGETSET_DEF("[Symbol.species]", js_get_this, nullptr),
};

static const JSCFunctionListEntry js_shared_array_buffer_funcs[] = {
    JS_CGETSET_DEF("[Symbol.species]", js_get_this, nullptr),
};

static const JSCFunctionListEntry js_array_buffer_proto_funcs[] = {
    JS_CGETSET_MAGIC_DEF("byteLength", js_array_buffer_get_byteLength, nullptr, JS_CLASS_ARRAY_BUFFER),
    JS_CFUNC_MAGIC_DEF("slice", 2, js_array_buffer_slice, JS_CLASS_ARRAY_BUFFER),
    JS_CFUNC_DEF("compare", 1, js_array_buffer_compare),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "ArrayBuffer", JS_PROP_CONFIGURABLE),
};

// These entries pass the shared class id, so slice on a shared buffer demands a shared result.
// There is no compare method in this list.
static const JSCFunctionListEntry js_shared_array_buffer_proto_funcs[] = {
    JS_CGETSET_MAGIC_DEF("byteLength", js_array_buffer_get_byteLength, nullptr, JS_CLASS_SHARED_ARRAY_BUFFER),
    JS_CFUNC_MAGIC_DEF("slice", 2, js_array_buffer_slice, JS_CLASS_SHARED_ARRAY_BUFFER),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "SharedArrayBuffer", JS_PROP_CONFIGURABLE),
};

// Steps 1 and 2 of the typed-array installer: the two buffer classes.
void js_init_array_buffers(JSContext* ctx) {
  ctx->class_proto[JS_CLASS_ARRAY_BUFFER] = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_ARRAY_BUFFER], js_array_buffer_proto_funcs,
                             countof(js_array_buffer_proto_funcs));
  // The constructor-only form refuses a call without new, so js_array_buffer_constructor can pass
  // new_target on untested. The prototype is filled first because it is handed over here.
  JSValue ctor = JS_NewGlobalCConstructorOnly(ctx, "ArrayBuffer", js_array_buffer_constructor, 1,
                                              ctx->class_proto[JS_CLASS_ARRAY_BUFFER]);
  JS_SetPropertyFunctionList(ctx, ctor, js_array_buffer_funcs, countof(js_array_buffer_funcs));

  ctx->class_proto[JS_CLASS_SHARED_ARRAY_BUFFER] = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_SHARED_ARRAY_BUFFER], js_shared_array_buffer_proto_funcs,
                             countof(js_shared_array_buffer_proto_funcs));
  ctor = JS_NewGlobalCConstructorOnly(ctx, "SharedArrayBuffer", js_shared_array_buffer_constructor, 1,
                                      ctx->class_proto[JS_CLASS_SHARED_ARRAY_BUFFER]);
  JS_SetPropertyFunctionList(ctx, ctor, js_shared_array_buffer_funcs, countof(js_shared_array_buffer_funcs));
}
