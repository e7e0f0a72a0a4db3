// Object creation and class data: new objects from shapes, the class
// union's opaque and object data, prototypes and the object tests.
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/builtins/js_builtin_buffer.h"
#include "engine/jsengine/builtins/js_builtin_proxy.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_ctor_stores.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_persistent.h"
#include "engine/jsengine/core/js_prop_cache.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/core/js_size_class.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_ctor_forward.h"

JSProperty* js_object_resize_slots(JSContext* ctx, JSObject* p, uint32_t old_size, uint32_t new_size) {
  if (!js_object_slots_inline(p)) {
    // slots made with room for the shape the object is expected to reach
    // (or a block the allocator rounded up) grow in place
    if (new_size > old_size && sizeof(JSProperty) * new_size <= js_malloc_usable_size_rt(ctx->rt, p->prop))
      return p->prop;
    auto* slots = static_cast<JSProperty*>(js_realloc(ctx, p->prop, sizeof(JSProperty) * new_size));
    if (slots) p->prop = slots;
    return slots;
  }
  if (new_size <= old_size || new_size <= p->inline_room) return p->prop;
  auto* slots = static_cast<JSProperty*>(js_malloc(ctx, sizeof(JSProperty) * new_size));
  if (!slots) return nullptr;
  memcpy(slots, p->prop, sizeof(JSProperty) * old_size);
  p->prop = slots;
  return slots;
}

JSValue JS_NewObjectFromShape(JSContext* ctx, JSShape* sh, JSClassID class_id) {
  return js_new_object_from_shape_room(ctx, sh, class_id, sh->prop_size);
}

static JSValue new_object_of_class(JSContext* ctx, JSShape* sh, JSClassID class_id, uint32_t room);

// A plain object with its slots in its own block (every instance of a
// constructor and every literal that fits): no class data to set up, no
// second block, so the path stays a block take and a few stores. sh has at
// most JS_OBJECT_INLINE_SLOTS slots. Always inline: constructions take it
// without a call.
// plain: the object stays of JS_CLASS_OBJECT, its slots over the class
// union (js_plain_object_slots); else the caller gives it its class, the
// union cleared and the slots after it, extra_bytes more following them
// in the block (the caller's).
// clamped: room already lies between sh's size and JS_OBJECT_INLINE_SLOTS.
template <bool plain = true, bool clamped = false>
__attribute__((always_inline)) static inline JSValue new_plain_object(JSContext* ctx, JSShape* sh, uint32_t room,
                                                                      size_t extra_bytes = 0) {
  if (!clamped) room = min_uint32(max_uint32(room, sh->prop_size), JS_OBJECT_INLINE_SLOTS);
  JSObject* p = static_cast<JSObject*>(js_new_gc_block(
      ctx, plain ? js_plain_object_bytes(room) : sizeof(JSObject) + sizeof(JSProperty) * room + extra_bytes));
  if (!p) {
    js_free_shape(ctx->rt, sh);
    return JS_EXCEPTION;
  }
  p->class_id = JS_CLASS_OBJECT;
  p->extensible = 1;
  p->free_mark = 0;
  p->is_exotic = 0;
  p->fast_array = 0;
  p->is_constructor = 0;
  p->is_uncatchable_error = 0;
  p->is_HTMLDDA = 0;
  p->is_prototype = 0;
  p->inline_room = static_cast<uint8_t>(room);
  p->first_weak_ref = nullptr;
  if (!plain) memset(&p->u, 0, sizeof(p->u));
  p->persistent = nullptr;
  p->shape = sh;
  p->shape_id = sh->id;  // the kind of an ordinary object: no bits
  p->prop = plain ? js_plain_object_slots(p) : js_object_inline_slots(p);
  p->header.ref_count = 1;
  js_gc_list_add(ctx->rt, &p->header, JS_GC_OBJ_TYPE_JS_OBJECT);
  return JS_MKPTR(JS_TAG_OBJECT, p);
}

JSValue js_new_object_from_shape_room(JSContext* ctx, JSShape* sh, JSClassID class_id, uint32_t room) {
  if (__builtin_expect(
          class_id != JS_CLASS_OBJECT || sh->prop_size > JS_OBJECT_INLINE_SLOTS || room > JS_OBJECT_INLINE_SLOTS, 0))
    return new_object_of_class(ctx, sh, class_id, room);
  return new_plain_object(ctx, sh, room);
}

JSValue js_new_object_of_dataless_class_extra(JSContext* ctx, JSShape* sh, JSClassID class_id, size_t extra_bytes) {
  if (__builtin_expect(sh->prop_size > JS_OBJECT_INLINE_SLOTS, 0)) {
    js_assert(extra_bytes == 0);
    return new_object_of_class(ctx, sh, class_id, sh->prop_size);
  }
  JSValue val = new_plain_object<false>(ctx, sh, sh->prop_size, extra_bytes);
  if (JS_IsException(val)) return val;
  JSObject* p = JS_VALUE_GET_OBJ(val);
  p->class_id = static_cast<uint16_t>(class_id);
  if (ctx->rt->class_array[class_id].exotic) {
    p->is_exotic = 1;
    js_object_sync_kind(ctx->rt, p);
  }
  return val;
}

// Objects of every other class, or with more slots than a block holds:
// room slots past JS_OBJECT_INLINE_SLOTS (or a shape that has more) are a
// block of their own from the start, with room for at least room slots.
static JSValue new_object_of_class(JSContext* ctx, JSShape* sh, JSClassID class_id, uint32_t room) {
  bool inline_slots = sh->prop_size <= JS_OBJECT_INLINE_SLOTS && room <= JS_OBJECT_INLINE_SLOTS;
  uint32_t slots = max_uint32(room, sh->prop_size);
  room = inline_slots ? min_uint32(slots, JS_OBJECT_INLINE_SLOTS) : 0;
  size_t inline_bytes = sizeof(JSProperty) * room;
  static_assert(sizeof(JSObject) + sizeof(JSProperty) * JS_OBJECT_INLINE_SLOTS <= JS_BLOCK_MAX,
                "an object block is a small block");
  JSObject* p = static_cast<JSObject*>(js_new_gc_block(ctx, sizeof(JSObject) + inline_bytes));
  if (!p) {
    js_free_shape(ctx->rt, sh);
    return JS_EXCEPTION;
  }
  p->class_id = static_cast<uint16_t>(class_id);
  p->extensible = 1;
  p->free_mark = 0;
  p->is_exotic = 0;
  p->fast_array = 0;
  p->is_constructor = 0;
  p->is_uncatchable_error = 0;
  p->is_HTMLDDA = 0;
  p->is_prototype = 0;
  p->inline_room = static_cast<uint8_t>(room);
  p->first_weak_ref = nullptr;
  memset(&p->u, 0, sizeof(p->u));  // the class data starts empty
  p->persistent = nullptr;
  p->shape = sh;
  p->shape_id = sh->id;  // an ordinary object's kind until the class sets its flags
  p->prop =
      inline_slots ? js_object_inline_slots(p) : static_cast<JSProperty*>(js_malloc(ctx, sizeof(JSProperty) * slots));
  if (!p->prop) {
    js_free(ctx, p);
    js_free_shape(ctx->rt, sh);
    return JS_EXCEPTION;
  }

  switch (class_id) {
    case JS_CLASS_OBJECT: break;
    case JS_CLASS_ARRAY: {
      p->is_exotic = 1;
      p->fast_array = 1;
      p->u.array.u.values = nullptr;
      p->u.array.count = 0;
      p->u.array.u1.size = 0;
      p->u.array.marker = 0;
      // the length property is always the first one
      JSProperty* pr;
      if (sh == ctx->array_shape || sh == ctx->regexp_result_shape) {
        pr = &p->prop[0];
      } else {
        pr = add_property(ctx, p, JS_ATOM_length, JS_PROP_WRITABLE | JS_PROP_LENGTH);
        if (!pr) {
          js_object_free_slots(ctx->rt, p);
          js_free_shape(ctx->rt, p->shape);
          js_free(ctx, p);
          return JS_EXCEPTION;
        }
      }
      pr->value = JS_NewInt32(ctx, 0);
      break;
    }
    case JS_CLASS_C_FUNCTION: p->prop[0].value = JS_UNDEFINED; break;
    case JS_CLASS_ARGUMENTS:
    case JS_CLASS_UINT8C_ARRAY:
    case JS_CLASS_INT8_ARRAY:
    case JS_CLASS_UINT8_ARRAY:
    case JS_CLASS_INT16_ARRAY:
    case JS_CLASS_UINT16_ARRAY:
    case JS_CLASS_INT32_ARRAY:
    case JS_CLASS_UINT32_ARRAY:
    case JS_CLASS_BIG_INT64_ARRAY:
    case JS_CLASS_BIG_UINT64_ARRAY:
    case JS_CLASS_FLOAT32_ARRAY:
    case JS_CLASS_FLOAT64_ARRAY:
      p->is_exotic = 1;
      p->fast_array = 1;
      p->u.array.u.ptr = nullptr;
      p->u.array.count = 0;
      break;
    case JS_CLASS_DATAVIEW:
      p->u.array.u.ptr = nullptr;
      p->u.array.count = 0;
      break;
    case JS_CLASS_NUMBER:
    case JS_CLASS_STRING:
    case JS_CLASS_BOOLEAN:
    case JS_CLASS_SYMBOL:
    case JS_CLASS_DATE:
    case JS_CLASS_BIG_INT:
    case JS_CLASS_BIG_FLOAT:
    case JS_CLASS_BIG_DECIMAL: p->u.object_data = JS_UNDEFINED; goto set_exotic;
    case JS_CLASS_REGEXP:
      p->u.regexp.pattern = nullptr;
      p->u.regexp.bytecode = nullptr;
      goto set_exotic;
    default:
    set_exotic:
      if (ctx->rt->class_array[class_id].exotic) p->is_exotic = 1;
      break;
  }
  js_object_sync_kind(ctx->rt, p);
  p->header.ref_count = 1;
  add_gc_object(ctx->rt, &p->header, JS_GC_OBJ_TYPE_JS_OBJECT);
  return JS_MKPTR(JS_TAG_OBJECT, p);
}

// The room the last object made from the empty shape sh grew to: the slots
// of the newest shapes made one from the other from sh (each adds one
// entry, and a shape past JS_SHAPE_PARENT_MAX_PROPS entries makes no
// child, so the walk is short), as far as JS_OBJECT_GROWN_SLOTS_MAX. An
// object made with that room takes the slots of its constructor's last
// object at once, in its own block or, past JS_OBJECT_INLINE_SLOTS, in one
// block of their own, instead of moving them at every growth.
static uint32_t grown_room(const JSShape* sh) {
  uint32_t room = sh->prop_size;
  for (const JSShape* c = sh->last_child; c && c->prop_size <= JS_OBJECT_GROWN_SLOTS_MAX; c = c->last_child)
    room = c->prop_size;
  return room;
}

// A new object of the prototype proto_val; sized: with the room the last
// one made from the same shape grew to.
static JSValue new_object_of_proto(JSContext* ctx, JSValueConst proto_val, JSClassID class_id, bool sized) {
  js_assert(class_id < static_cast<JSClassID>(ctx->rt->class_count));
  JSObject* proto = get_proto_obj(proto_val);
  // An array of the realm's own prototype (the Array constructor, and the
  // arrays map, filter, slice, splice and concat make through it) takes
  // the shape every literal starts from, length included, which the search
  // of the shape table and the addition of length would end at.
  if (class_id == JS_CLASS_ARRAY && ctx->array_shape && ctx->array_shape->proto == proto)
    return JS_NewObjectFromShape(ctx, js_dup_shape(ctx->array_shape), JS_CLASS_ARRAY);
  // objects of one prototype start from one shared empty shape
  JSShape* sh = find_hashed_shape_proto(ctx->rt, proto);
  if (sh) {
    sh = js_dup_shape(sh);
  } else {
    sh = js_new_shape(ctx, proto);
    if (!sh) return JS_EXCEPTION;
  }
  return js_new_object_from_shape_room(ctx, sh, class_id, sized ? grown_room(sh) : sh->prop_size);
}

JSValue JS_NewObjectProtoClass(JSContext* ctx, JSValueConst proto_val, JSClassID class_id) {
  return new_object_of_proto(ctx, proto_val, class_id, false);
}

JSValue JS_NewObjectClass(JSContext* ctx, int class_id) {
  js_assert(class_id >= 0 && class_id < ctx->rt->class_count);
  return JS_NewObjectProtoClass(ctx, ctx->class_proto[class_id], class_id);
}

JSValue JS_NewObjectProto(JSContext* ctx, JSValueConst proto) {
  return JS_NewObjectProtoClass(ctx, proto, JS_CLASS_OBJECT);
}

void js_object_shape_renew(JSContext* ctx) {
  JSShape* sh = nullptr;
  if (JSObject* proto = get_proto_obj(ctx->class_proto[JS_CLASS_OBJECT])) {
    sh = find_hashed_shape_proto(ctx->rt, proto);
    if (sh) {
      js_dup_shape(sh);
    } else if (!(sh = js_new_shape(ctx, proto))) {
      // without it objects search the table, which is slower but the same
      JS_FreeValue(ctx, JS_GetException(ctx));
    }
  }
  if (ctx->object_shape) js_free_shape(ctx->rt, ctx->object_shape);
  ctx->object_shape = sh;
}

JSValue JS_NewObject(JSContext* ctx) {
  if (JSShape* sh = ctx->object_shape) return new_plain_object(ctx, js_dup_shape(sh), sh->prop_size);
  return JS_NewObjectProtoClass(ctx, ctx->class_proto[JS_CLASS_OBJECT], JS_CLASS_OBJECT);
}

JSValue JS_NewArray(JSContext* ctx) {
  JSShape* sh = ctx->array_shape;
  if (!sh) return JS_NewObjectProtoClass(ctx, ctx->class_proto[JS_CLASS_ARRAY], JS_CLASS_ARRAY);
  if (__builtin_expect(sh->prop_size > JS_OBJECT_INLINE_SLOTS, 0))
    return JS_NewObjectFromShape(ctx, js_dup_shape(sh), JS_CLASS_ARRAY);
  // Every array literal and most arrays the built-ins return start here:
  // the realm's array shape holds only "length", in the object's own
  // block, so the array is the plain object's path and the fields of an
  // empty fast array, without the general path's look at the class.
  JSValue val = new_plain_object<false>(ctx, js_dup_shape(sh), sh->prop_size);
  if (JS_IsException(val)) return val;
  JSObject* p = JS_VALUE_GET_OBJ(val);
  p->class_id = JS_CLASS_ARRAY;
  p->is_exotic = 1;
  p->fast_array = 1;
  // the class union was cleared: no elements, count, size or marker
  p->prop[0].value = JS_NewInt32(ctx, 0);
  js_object_sync_kind(ctx->rt, p);
  return val;
}

JSValue JS_NewError(JSContext* ctx) { return JS_NewObjectClass(ctx, JS_CLASS_ERROR); }

JSValue JS_NewDate(JSContext* ctx, double epoch_ms) {
  JSValue obj = JS_NewObjectClass(ctx, JS_CLASS_DATE);
  if (JS_IsException(obj)) return obj;
  JS_SetObjectData(ctx, obj, JS_NewFloat64(ctx, epoch_ms));
  return obj;
}

// A plain object keeps no opaque: its slots may lie over the class union.
void JS_SetOpaque(JSValue obj, void* opaque) {
  if (JS_VALUE_GET_TAG(obj) == JS_TAG_OBJECT && JS_VALUE_GET_OBJ(obj)->class_id != JS_CLASS_OBJECT)
    JS_VALUE_GET_OBJ(obj)->u.opaque = opaque;
}

int JS_SetArrayMarker(JSValueConst obj, uint32_t marker) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return -1;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  if (p->class_id != JS_CLASS_ARRAY) return -1;
  p->u.array.marker = marker;
  return 0;
}

uint32_t JS_GetArrayMarker(JSValueConst obj) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return 0;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  return p->class_id == JS_CLASS_ARRAY ? p->u.array.marker : 0;
}

void* JS_GetOpaque(JSValueConst obj, JSClassID class_id) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return nullptr;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  if (p->class_id != class_id || class_id == JS_CLASS_OBJECT) return nullptr;
  return p->u.opaque;
}

void* JS_GetOpaque2(JSContext* ctx, JSValueConst obj, JSClassID class_id) {
  void* p = JS_GetOpaque(obj, class_id);
  if (!p) JS_ThrowTypeErrorInvalidClass(ctx, class_id);
  return p;
}

JSClassID JS_GetClassID(JSValueConst obj, void** popaque) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) {
    if (popaque) *popaque = nullptr;
    return 0;
  }
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  if (popaque) *popaque = p->class_id != JS_CLASS_OBJECT ? p->u.opaque : nullptr;
  return p->class_id;
}

int JS_SetObjectData(JSContext* ctx, JSValueConst obj, JSValue val) {
  if (JS_VALUE_GET_TAG(obj) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(obj);
    switch (p->class_id) {
      case JS_CLASS_NUMBER:
      case JS_CLASS_STRING:
      case JS_CLASS_BOOLEAN:
      case JS_CLASS_SYMBOL:
      case JS_CLASS_DATE:
      case JS_CLASS_BIG_INT:
      case JS_CLASS_BIG_FLOAT:
      case JS_CLASS_BIG_DECIMAL:
        JS_FreeValue(ctx, p->u.object_data);
        p->u.object_data = val;
        return 0;
    }
  }
  JS_FreeValue(ctx, val);
  if (!JS_IsException(obj)) JS_ThrowTypeError(ctx, "invalid object type");
  return -1;
}

int js_proxy_isArray(JSContext* ctx, JSValueConst obj) {
  JSProxyData* s = static_cast<JSProxyData*>(JS_GetOpaque(obj, JS_CLASS_PROXY));
  if (!s) return 0;
  // a chain of proxies cannot exhaust the native stack
  if (js_check_stack_overflow(ctx->rt, 0)) {
    JS_ThrowStackOverflow(ctx);
    return -1;
  }
  if (s->is_revoked) {
    JS_ThrowTypeErrorRevokedProxy(ctx);
    return -1;
  }
  return JS_IsArray(ctx, s->target);
}

int JS_IsArray(JSContext* ctx, JSValueConst val) {
  if (JS_VALUE_GET_TAG(val) != JS_TAG_OBJECT) return 0;
  JSObject* p = JS_VALUE_GET_OBJ(val);
  if (p->class_id == JS_CLASS_PROXY) return js_proxy_isArray(ctx, val);
  return p->class_id == JS_CLASS_ARRAY;
}

int JS_IsExtensible(JSContext* ctx, JSValueConst obj) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return 0;
  if (JS_VALUE_GET_OBJ(obj)->class_id == JS_CLASS_PROXY) return js_proxy_is_extensible(ctx, obj);
  return JS_VALUE_GET_OBJ(obj)->extensible;
}

int JS_IsSolelyHeld(JSContext* ctx, JSValueConst obj) {
  (void)ctx;
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return 0;
  const JSObject* p = JS_VALUE_GET_OBJ(obj);
  return p->header.ref_count == 1 && !p->free_mark && !p->first_weak_ref && !p->persistent;
}

int JS_IsUnobservedInstance(JSContext* ctx, JSValueConst obj) {
  if (!JS_IsSolelyHeld(ctx, obj)) return 0;
  const JSObject* p = JS_VALUE_GET_OBJ(obj);
  if (!p->extensible) return 0;
  if (p->class_id >= static_cast<uint32_t>(ctx->rt->class_count)) return 0;
  const JSShape* sh = p->shape;
  const JSValue proto = ctx->class_proto[p->class_id];
  return sh && sh->prop_count == 0 && JS_VALUE_GET_TAG(proto) == JS_TAG_OBJECT && sh->proto == JS_VALUE_GET_OBJ(proto);
}

JS_BOOL JS_IsFunction(JSContext* ctx, JSValueConst val) {
  if (JS_VALUE_GET_TAG(val) != JS_TAG_OBJECT) return 0;
  JSObject* p = JS_VALUE_GET_OBJ(val);
  switch (p->class_id) {
    case JS_CLASS_C_FUNCTION:
    case JS_CLASS_BYTECODE_FUNCTION: return 1;
    case JS_CLASS_PROXY: return p->u.proxy_data ? p->u.proxy_data->is_func : 0;
    default: return ctx->rt->class_array[p->class_id].call != nullptr;
  }
}

int JS_ThisTimeValue(JSContext* ctx, double* valp, JSValueConst this_val) {
  if (JS_VALUE_GET_TAG(this_val) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(this_val);
    if (p->class_id == JS_CLASS_DATE && JS_IsNumber(p->u.object_data)) {
      JSValue v = p->u.object_data;
      *valp = JS_VALUE_GET_TAG(v) == JS_TAG_INT ? JS_VALUE_GET_INT(v) : JS_VALUE_GET_FLOAT64(v);
      return 0;
    }
  }
  JS_ThrowTypeError(ctx, "not a Date object");
  return -1;
}

JS_BOOL JS_IsDate(JSContext* ctx, JSValueConst val, double* pvalue) {
  if (JS_VALUE_GET_TAG(val) != JS_TAG_OBJECT) return 0;
  JSObject* p = JS_VALUE_GET_OBJ(val);
  if (p->class_id != JS_CLASS_DATE || !JS_IsNumber(p->u.object_data)) return 0;
  double d;
  JS_ThisTimeValue(ctx, &d, val);
  if (pvalue) *pvalue = d;
  return 1;
}

int JS_SetPrototypeInternal(JSContext* ctx, JSValueConst obj, JSValueConst proto_val, bool throw_flag) {
  int obj_tag = JS_VALUE_GET_TAG(obj);
  if (throw_flag) {
    if (obj_tag == JS_TAG_NULL || obj_tag == JS_TAG_UNDEFINED) goto not_obj;
  } else {
    if (obj_tag != JS_TAG_OBJECT) goto not_obj;
  }
  JSObject* proto;
  if (JS_VALUE_GET_TAG(proto_val) != JS_TAG_OBJECT) {
    if (JS_VALUE_GET_TAG(proto_val) != JS_TAG_NULL) {
    not_obj:
      JS_ThrowTypeErrorNotAnObject(ctx);
      return -1;
    }
    proto = nullptr;
  } else {
    proto = JS_VALUE_GET_OBJ(proto_val);
  }
  if (throw_flag && obj_tag != JS_TAG_OBJECT) return 1;  // a primitive: nothing to do

  JSObject* p = JS_VALUE_GET_OBJ(obj);
  if (p->class_id == JS_CLASS_PROXY) return js_proxy_set_prototype(ctx, obj, proto_val, throw_flag);
  // A stored object's class is part of its record: it is loaded first (the
  // load sets the prototype of its class) and marked for the next commit.
  if (p->persistent && js_persistent_modify_rule(ctx, p) < 0) return -1;
  if (p->shape->proto == proto) return 1;
  if (!p->extensible) {
    if (throw_flag) {
      JS_ThrowTypeError(ctx, "object is not extensible");
      return -1;
    }
    return 0;
  }
  if (proto) {
    // refuse a cycle
    for (JSObject* p1 = proto; p1; p1 = p1->shape->proto) {
      if (p1 == p) {
        if (throw_flag) {
          JS_ThrowTypeError(ctx, "circular prototype chain");
          return -1;
        }
        return 0;
      }
    }
    JS_DupValue(ctx, proto_val);
  }
  if (js_shape_prepare_update(ctx, p, nullptr)) {
    if (proto) JS_FreeValue(ctx, proto_val);
    return -1;
  }
  JSShape* sh = p->shape;
  if (sh->proto) JS_FreeValue(ctx, JS_MKPTR(JS_TAG_OBJECT, sh->proto));
  // the hash is not recomputed: the shape is no longer in the table
  sh->proto = proto;
  js_object_mark_prototype(proto);
  return 1;
}

int JS_SetPrototype(JSContext* ctx, JSValueConst obj, JSValueConst proto_val) {
  return JS_SetPrototypeInternal(ctx, obj, proto_val, true);
}

uint8_t* JS_GetArrayBuffer(JSContext* ctx, size_t* psize, JSValueConst obj) {
  if (JS_VALUE_GET_TAG(obj) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(obj);
    if ((p->class_id == JS_CLASS_ARRAY_BUFFER || p->class_id == JS_CLASS_SHARED_ARRAY_BUFFER) && p->u.array_buffer) {
      JSArrayBuffer* abuf = p->u.array_buffer;
      if (abuf->detached) {
        JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
        *psize = 0;
        return nullptr;
      }
      *psize = abuf->byte_length;
      return abuf->data;
    }
  }
  JS_ThrowTypeErrorInvalidClass(ctx, JS_CLASS_ARRAY_BUFFER);
  *psize = 0;
  return nullptr;
}

// ---- objects made for a constructor --------------------------------------------------------------

// The realm whose class prototypes serve a constructor without a usable
// "prototype"; null after "revoked proxy".
static JSContext* js_ctor_realm(JSContext* ctx, JSValueConst ctor) {
  if (JS_VALUE_GET_TAG(ctor) != JS_TAG_OBJECT) return ctx;
  JSObject* p = JS_VALUE_GET_OBJ(ctor);
  switch (p->class_id) {
    case JS_CLASS_C_FUNCTION: return p->u.cfunc.realm;
    case JS_CLASS_BYTECODE_FUNCTION:
    case JS_CLASS_GENERATOR_FUNCTION:
    case JS_CLASS_ASYNC_FUNCTION:
    case JS_CLASS_ASYNC_GENERATOR_FUNCTION: return p->u.func.function_bytecode->realm;
    case JS_CLASS_BOUND_FUNCTION: return js_ctor_realm(ctx, p->u.bound_function->func_obj);
    case JS_CLASS_PROXY: {
      JSProxyData* s = p->u.proxy_data;
      if (!s) return ctx;
      if (s->is_revoked) {
        JS_ThrowTypeErrorRevokedProxy(ctx);
        return nullptr;
      }
      return js_ctor_realm(ctx, s->target);
    }
    default: return ctx;
  }
}

// The "prototype" of a constructor: most often its own data property, read
// directly (neither an exotic nor a stored object has its keys in its
// shape alone); otherwise read as any property is.
static JSValue ctor_prototype(JSContext* ctx, JSValueConst ctor) {
  if (JS_VALUE_GET_TAG(ctor) == JS_TAG_OBJECT) {
    JSObject* f = JS_VALUE_GET_OBJ(ctor);
    JSProperty* pr;
    JSShapeProperty* prs;
    if ((f->shape_id & JS_OBJECT_ID_KINDS) == 0 && (prs = find_own_property(&pr, f, JS_ATOM_prototype)) &&
        (prs->flags & JS_PROP_TMASK) == JS_PROP_NORMAL)
      return JS_DupValue(ctx, pr->value);
  }
  alignas(8) static const uint8_t site[8] = {};
  return js_prop_cache_read(ctx, site, ctor, JS_ATOM_prototype);
}

JSValue js_create_from_ctor(JSContext* ctx, JSValueConst ctor, int class_id) {
  JSValue proto;
  if (JS_IsUndefined(ctor)) {
    proto = JS_DupValue(ctx, ctx->class_proto[class_id]);
  } else {
    proto = ctor_prototype(ctx, ctor);
    if (JS_IsException(proto)) return proto;
    if (!JS_IsObject(proto)) {
      JS_FreeValue(ctx, proto);
      JSContext* realm = js_ctor_realm(ctx, ctor);
      if (!realm) return JS_EXCEPTION;
      proto = JS_DupValue(ctx, realm->class_proto[class_id]);
    }
  }
  // The instances of one constructor mostly grow alike: a plain one gets
  // the room the last one made grew to. Other objects (literals, maps)
  // share their empty shape with objects of every kind.
  JSValue obj = new_object_of_proto(ctx, proto, class_id, class_id == JS_CLASS_OBJECT);
  JS_FreeValue(ctx, proto);
  return obj;
}

// The empty shape, held, that `new f()` starts its object from when f's
// prototype is proto. Closures of one code mostly have a prototype each, so
// a function holds the shape itself; one with a home object (a class
// constructor, whose code is its own) leaves it to its code. The held shape
// stays hashed and empty (an object that takes it shares it, so a change
// makes a new one), but the prototype may have moved on: then the shape is
// looked up again and replaces the held one. Null when out of memory.
static __attribute__((noinline)) JSShape* ctor_shape_for(JSContext* ctx, JSObject* f, JSFunctionBytecode* b,
                                                         JSObject* proto) {
  uintptr_t home = f->u.func.home;
  bool own = home == 0 || (home & JS_FUNC_HELD_SHAPE);
  JSShape* old = own ? js_func_held_shape(f) : b->ctor_shape;
  if (old && old->proto == proto && old->is_hashed) return old;
  JSShape* sh = find_hashed_shape_proto(ctx->rt, proto);
  if (sh) {
    js_dup_shape(sh);
  } else {
    sh = js_new_shape(ctx, proto);
    if (!sh) return nullptr;
  }
  if (own)
    f->u.func.home = reinterpret_cast<uintptr_t>(sh) | JS_FUNC_HELD_SHAPE;
  else
    b->ctor_shape = sh;
  if (old) js_free_shape(ctx->rt, old);
  return sh;
}

// Whether the entry at slot of f's shape is f's own "prototype" as a plain
// data property, which the slot then holds (an entry names its key once,
// and a deleted one no key), on a function that keeps its keys in its shape.
static bool prototype_at(JSObject* f, uint32_t slot) {
  if ((f->shape_id & JS_OBJECT_ID_KINDS) != 0 || slot >= static_cast<uint32_t>(f->shape->prop_count)) return false;
  const JSShapeProperty* prs = &get_shape_prop(f->shape)[slot];
  return prs->atom == JS_ATOM_prototype && (prs->flags & JS_PROP_TMASK) == JS_PROP_NORMAL;
}

// The held empty shape the object of `new f()` (f of code b, its own
// new.target) starts from, inline in the construction, its only caller.
// Null when anything else makes the object: then *obj is that object (or
// JS_EXCEPTION).
[[gnu::always_inline]] static inline JSShape* ctor_start_shape(JSContext* ctx, JSObject* f, JSFunctionBytecode* b,
                                                               JSValue* obj) {
  JSProperty* pr;
  if (f->shape_id == b->ctor_fn_shape_id) {
    pr = &f->prop[b->ctor_proto_slot];
  } else if (prototype_at(f, b->ctor_proto_slot)) {
    // Closures of one code whose "prototype" was made (at its first read)
    // or replaced have a shape each, but mostly "prototype" at the same
    // slot: constructions that alternate between them find it without a
    // search.
    b->ctor_fn_shape_id = f->shape_id;
    pr = &f->prop[b->ctor_proto_slot];
  } else {
    JSShapeProperty* prs;
    if ((f->shape_id & JS_OBJECT_ID_KINDS) != 0 || !(prs = find_own_property(&pr, f, JS_ATOM_prototype)) ||
        (prs->flags & JS_PROP_TMASK) != JS_PROP_NORMAL) {
      *obj = js_create_from_ctor(ctx, JS_MKPTR(JS_TAG_OBJECT, f), JS_CLASS_OBJECT);
      return nullptr;
    }
    b->ctor_fn_shape_id = f->shape_id;
    b->ctor_proto_slot = static_cast<uint32_t>(pr - f->prop);
  }
  if (JS_VALUE_GET_TAG(pr->value) != JS_TAG_OBJECT) {
    *obj = js_create_from_ctor(ctx, JS_MKPTR(JS_TAG_OBJECT, f), JS_CLASS_OBJECT);
    return nullptr;
  }
  JSObject* proto = JS_VALUE_GET_OBJ(pr->value);
  // A function with a held shape for this prototype makes its object
  // at once; anything else goes through the refresh.
  uintptr_t home = f->u.func.home;
  JSShape* sh = reinterpret_cast<JSShape*>(home - JS_FUNC_HELD_SHAPE);
  if (__builtin_expect(!(home & JS_FUNC_HELD_SHAPE) || sh->proto != proto || !sh->is_hashed, 0)) {
    sh = ctor_shape_for(ctx, f, b, proto);
    if (!sh) *obj = JS_EXCEPTION;
  }
  return sh;
}

// The object of `new f()` made from its start shape sh.
[[gnu::always_inline]] static inline JSValue ctor_object(JSContext* ctx, JSShape* sh) {
  uint32_t room = grown_room(sh);
  if (__builtin_expect(sh->prop_size > JS_OBJECT_INLINE_SLOTS || room > JS_OBJECT_INLINE_SLOTS, 0))
    return new_object_of_class(ctx, js_dup_shape(sh), JS_CLASS_OBJECT, room);
  return new_plain_object(ctx, js_dup_shape(sh), room);
}

// The object a constructor that only stores makes (construct_by_stores):
// shape s, its room (clamped as new_plain_object clamps it), its count
// slots the values of the stores st.
[[gnu::always_inline]] static inline JSValue object_of_stores(JSContext* ctx, JSShape* s, uint32_t room, uint32_t count,
                                                              const JSCtorStore* st, int argc, JSValueConst* argv) {
  if (js_poll_interrupts(ctx)) return JS_EXCEPTION;
  JSValue obj = new_plain_object<true, true>(ctx, js_dup_shape(s), room);
  if (JS_IsException(obj)) return obj;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  for (uint32_t i = 0; i < count; i++) p->prop[i].value = JS_DupValue(ctx, js_ctor_store_value(&st[i], argc, argv));
  return obj;
}

// The object of the stores as object_of_stores makes it: shape s, reached
// from its start shape sh by its count stores st (newest: each the newest
// made from the one before). JS_UNINITIALIZED when s is not what the body
// would leave (the body then runs). While s ends the newest shapes from sh
// and has no child, the room is its size whatever else changes: it goes in
// memo, and the next construction along the same way takes it without the
// reckoning while s still has no child.
[[gnu::always_inline]] static inline JSValue object_by_stores(JSContext* ctx, JSShape* sh, JSShape* s, bool newest,
                                                              JSCtorMemo* memo, uint32_t count, const JSCtorStore* st,
                                                              int argc, JSValueConst* argv) {
  // The room the body's object would start with (grown_room): when the
  // last shape ends the walk of the newest shapes from sh, its own size.
  uint32_t room =
      newest && (!s->last_child || s->last_child->prop_size > JS_OBJECT_INLINE_SLOTS) ? s->prop_size : grown_room(sh);
  room = min_uint32(max_uint32(room, sh->prop_size), JS_OBJECT_INLINE_SLOTS);
  if (static_cast<uint32_t>(s->prop_count) != count || static_cast<uint32_t>(s->prop_size) > room)
    return JS_UNINITIALIZED;
  if (newest && !s->last_child) memo->room = room;
  return object_of_stores(ctx, s, room, count, st, argc, argv);
}

// The object of `new f()` (sh its start shape) when each store of the body
// (b->ctor_stores, js_ctor_stores.h) finds its own entry remembering the
// addition from the shape the object has at that store (the key, an
// addition to a plain object, the prototypes on the way unchanged, the
// shape it leads to): the object takes the last of those shapes and its
// slots at once, as the body would have left it, without a frame (the
// body's step is still counted). JS_UNINITIALIZED otherwise (the body then
// runs and renews the entries). Out of line: other constructions pay
// nothing for it.
static __attribute__((noinline)) JSValue construct_by_stores(JSContext* ctx, JSFunctionBytecode* b, JSShape* sh,
                                                             int argc, JSValueConst* argv) {
  uint32_t stores = b->ctor_stores;
  if (stores == JS_CTOR_STORES_UNKNOWN) {
    stores = js_ctor_stores_make(ctx, b);
    if (stores == JS_CTOR_STORES_NONE) return JS_UNINITIALIZED;
  }
  uint32_t count = js_ctor_stores_count(stores);
  const JSCtorStore* st = js_ctor_stores(b);
  JSCtorMemo* memo = js_ctor_memo(b, count);
  JSShape* s = sh;
  // whether every shape on the way is the newest made from the one before
  bool newest = true;
  if (memo->last_id) {
    // the last construction's way, if it is still the newest shapes'
    for (uint32_t i = 0; i < count && s; i++) s = s->last_child;
    if (s && s->id == memo->last_id) {
      // the start shape pins its prototype, the epoch the rest of the chain
      if (memo->epoch == ctx->rt->proto_epoch) goto made;
      const JSObject* q = sh->proto;
      uint32_t k = 1;
      for (; k < memo->depth && prop_cache_shape_id(q) == memo->ids[k]; k++) q = q->shape->proto;
      if (k == memo->depth) {
        memo->epoch = ctx->rt->proto_epoch;
        goto made;
      }
    }
    s = sh;
  }
  {
    const JSPropCacheEntry* deepest = nullptr;
    for (uint32_t i = 0; i < count; i++) {
      const JSPropCacheEntry* e = &b->field_sites[st[i].site];
      // the shape's identity is the whole word of a plain object
      if (prop_cache_key(e) != (static_cast<uint64_t>(s->id) << 32 | st[i].atom) ||
          (e->found & (JS_PROP_CACHE_ADD | JS_PROP_CACHE_WRITABLE)) != JS_PROP_CACHE_ADD ||
          e->depth >= JS_PROP_CACHE_DEPTH)
        return JS_UNINITIALIZED;
      const JSObject* q = s->proto;
      for (uint32_t k = 1; k < e->depth; k++, q = q->shape->proto)
        if (prop_cache_shape_id(q) != e->ids[k]) return JS_UNINITIALIZED;
      JSShape* next = prop_cache_next_shape(s, e->ids[JS_PROP_CACHE_NEXT_SHAPE]);
      if (!next) return JS_UNINITIALIZED;
      newest &= next == s->last_child;
      if (!deepest || e->depth > deepest->depth) deepest = e;
      s = next;
    }
    // every store's prototypes are the start shape's, the deepest names them all
    memo->last_id = newest ? s->id : 0;
    // no room known for this way until its checks pass
    memo->room = 0;
    memo->depth = deepest->depth;
    memcpy(memo->ids, deepest->ids, sizeof(memo->ids));
    memo->epoch = ctx->rt->proto_epoch;
  }
made:
  return object_by_stores(ctx, sh, s, newest, memo, count, st, argc, argv);
}

// The construction of `new f()` along the way its last one remembered
// (construct_by_stores), inline in js_construct_script while that way is
// still the newest shapes' from sh and no prototype changed since it was
// checked; JS_UNINITIALIZED otherwise (construct_by_stores then looks at
// the entries).
[[gnu::always_inline]] static inline JSValue construct_along_memo(JSContext* ctx, JSFunctionBytecode* b, JSShape* sh,
                                                                  int argc, JSValueConst* argv) {
  uint32_t stores = b->ctor_stores;
  if (stores == JS_CTOR_STORES_UNKNOWN) return JS_UNINITIALIZED;
  uint32_t count = js_ctor_stores_count(stores);
  const JSCtorStore* st = js_ctor_stores(b);
  const JSCtorMemo* memo = js_ctor_memo(b, count);
  if (!memo->last_id || memo->epoch != ctx->rt->proto_epoch) return JS_UNINITIALIZED;
  JSShape* s = sh;
  for (uint32_t i = 0; i < count && s; i++) s = s->last_child;
  if (!s || s->id != memo->last_id) return JS_UNINITIALIZED;
  // the same shapes: their counts matched, and the room holds while s has
  // no child (else construct_by_stores reckons it)
  if (!memo->room || s->last_child) return JS_UNINITIALIZED;
  return object_of_stores(ctx, s, memo->room, count, st, argc, argv);
}

JSValue js_construct_script(JSContext* ctx, JSValueConst func_obj, JSValueConst new_target, int argc,
                            JSValueConst* argv, int flags) {
  JSObject* p = JS_VALUE_GET_OBJ(func_obj);
  JSValue obj;
  if (JS_VALUE_GET_PTR(new_target) == p && JS_VALUE_GET_TAG(new_target) == JS_TAG_OBJECT) {
    JSFunctionBytecode* b = p->u.func.function_bytecode;
    if (JSShape* sh = ctor_start_shape(ctx, p, b, &obj)) {
      if (b->ctor_stores != JS_CTOR_STORES_NONE) {
        JSValue ret = construct_along_memo(ctx, b, sh, argc, argv);
        if (JS_IsUninitialized(ret)) ret = construct_by_stores(ctx, b, sh, argc, argv);
        if (!JS_IsUninitialized(ret)) return ret;
      }
      obj = ctor_object(ctx, sh);
    }
  } else {
    obj = js_create_from_ctor(ctx, new_target, JS_CLASS_OBJECT);
  }
  if (JS_IsException(obj)) return JS_EXCEPTION;
  // a body that only hands its arguments to a method of the object runs
  // without the loop while what it reads runs no code
  JSValue ret = JS_UNINITIALIZED;
  if (JSFunctionBytecode* b = p->u.func.function_bytecode;
      b->ctor_forward != JS_CTOR_FORWARD_NONE && ctor_forward_of(b) != JS_CTOR_FORWARD_NONE)
    ret = js_ctor_forward_run(ctx, func_obj, obj, new_target, argc, argv, flags);
  if (JS_IsUninitialized(ret)) ret = JS_CallInternal(ctx, func_obj, obj, new_target, argc, argv, flags);
  if (JS_VALUE_GET_TAG(ret) == JS_TAG_OBJECT || JS_IsException(ret)) {
    JS_FreeValue(ctx, obj);
    return ret;
  }
  JS_FreeValue(ctx, ret);
  return obj;
}

// ---- array buffers -------------------------------------------------------------------------------------

void js_array_buffer_free(JSRuntime* rt, void*, void* ptr) { js_free_rt(rt, ptr); }

JSValue js_array_buffer_constructor3(JSContext* ctx, JSValueConst new_target, uint64_t len, JSClassID class_id,
                                     uint8_t* buf, JSFreeArrayBufferDataFunc* free_func, void* opaque,
                                     bool alloc_flag) {
  JSRuntime* rt = ctx->rt;
  JSValue obj = js_create_from_ctor(ctx, new_target, class_id);
  if (JS_IsException(obj)) return obj;
  if (len > INT32_MAX) {
    JS_ThrowRangeError(ctx, "invalid array buffer length");
    goto fail;
  }
  {
    JSArrayBuffer* abuf = static_cast<JSArrayBuffer*>(js_malloc(ctx, sizeof(*abuf)));
    if (!abuf) goto fail;
    abuf->byte_length = static_cast<int>(len);
    abuf->detached = false;
    abuf->shared = class_id == JS_CLASS_SHARED_ARRAY_BUFFER;
    init_list_head(&abuf->array_list);
    abuf->opaque = opaque;
    abuf->free_func = free_func;
    if (alloc_flag) {
      size_t size = len > 0 ? static_cast<size_t>(len) : 1;
      if (class_id == JS_CLASS_SHARED_ARRAY_BUFFER && rt->sab_funcs.sab_alloc) {
        abuf->data = static_cast<uint8_t*>(rt->sab_funcs.sab_alloc(rt->sab_funcs.sab_opaque, size));
        if (abuf->data) memset(abuf->data, 0, len);
      } else {
        abuf->data = static_cast<uint8_t*>(js_mallocz_rt(rt, size));
      }
      if (!abuf->data) {
        js_free(ctx, abuf);
        JS_ThrowOutOfMemory(ctx);
        goto fail;
      }
      if (buf) memcpy(abuf->data, buf, len);
    } else {
      if (class_id == JS_CLASS_SHARED_ARRAY_BUFFER && rt->sab_funcs.sab_dup)
        rt->sab_funcs.sab_dup(rt->sab_funcs.sab_opaque, buf);
      abuf->data = buf;
    }
    JS_SetOpaque(obj, abuf);
    return obj;
  }
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

JSValue js_array_buffer_constructor2(JSContext* ctx, JSValueConst new_target, uint64_t len, JSClassID class_id) {
  return js_array_buffer_constructor3(ctx, new_target, len, class_id, nullptr, js_array_buffer_free, nullptr, true);
}

JSValue JS_NewArrayBuffer(JSContext* ctx, uint8_t* buf, size_t len, JSFreeArrayBufferDataFunc* free_func, void* opaque,
                          JS_BOOL is_shared) {
  return js_array_buffer_constructor3(ctx, JS_UNDEFINED, len,
                                      is_shared ? JS_CLASS_SHARED_ARRAY_BUFFER : JS_CLASS_ARRAY_BUFFER, buf, free_func,
                                      opaque, false);
}

JSValue JS_NewArrayBufferCopy(JSContext* ctx, const uint8_t* buf, size_t len) {
  return js_array_buffer_constructor3(ctx, JS_UNDEFINED, len, JS_CLASS_ARRAY_BUFFER, const_cast<uint8_t*>(buf),
                                      js_array_buffer_free, nullptr, true);
}
