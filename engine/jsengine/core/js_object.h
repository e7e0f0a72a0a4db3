// Objects (js_object.cpp): the property slot, the object record with its
// class union, the kind bits kept beside the shape identity, slots kept in the
// record's own block, object creation and the prototype change. Every place
// that gives an object another shape or changes its flags keeps shape_id in
// step (js_object_sync_shape_id, js_object_sync_kind).
#pragma once

#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/dvjs_engine.h"

struct JSPersistentRecord;
struct JSString;

struct JSVarRef;
struct JSFunctionBytecode;
struct JSTypedArray;
struct JSMapRecord;

// The getter and the setter of an accessor property, a block of its own
// that the property's slot points to, so that a slot stays one word: made
// when the property becomes an accessor, freed when it is deleted, becomes
// data again or its object goes (free_property).
struct JSAccessorPair {
  JSObject* getter;  // null when none
  JSObject* setter;
};

// A lazy property's word: its realm (held), the lazy-init id in the low 2
// bits and, when the property has an opaque of its own, the JS_AUTOINIT_BOXED
// bit, the rest then pointing to a JSAutoInitRecord that holds the realm and
// the opaque (js_autoinit_make). Most lazy properties (every function's
// prototype) have none and take no block.
struct JSAutoInitRecord {
  JSContext* realm;
  void* opaque;
};
#define JS_AUTOINIT_BOXED 4
#define JS_AUTOINIT_WORD_BITS 7

union JSProperty {
  JSValue value;
  JSAccessorPair* getset;
  JSVarRef* var_ref;
  uintptr_t init;
};
static_assert(sizeof(JSProperty) == sizeof(JSValue), "a slot is one word");

// the data of a RegExp object: its source and its compiled program
struct JSRegExpRecord {
  JSString* pattern;
  JSString* bytecode;
};

struct JSObject {
  JSGCObjectHeader header;
  uint16_t class_id;
  uint8_t extensible : 1;
  uint8_t free_mark : 1;  // being freed by the collector: not live
  uint8_t is_exotic : 1;
  uint8_t fast_array : 1;
  uint8_t is_constructor : 1;
  uint8_t is_uncatchable_error : 1;
  uint8_t is_HTMLDDA : 1;
  // Some shape has held the object as its prototype (set then, never
  // cleared): a change of its identity word moves the runtime's prototype
  // epoch on (js_object_sync_shape_id).
  uint8_t is_prototype : 1;
  // The slots the record's own block has room for, while the slots are
  // there (js_object_slots_inline): at least the shape's prop_size.
  uint8_t inline_room;
  // The identity of the shape (shape->id), kept beside the flags so that a
  // remembered lookup is checked without reading the shape: every change of
  // the shape or of its identity while this object holds it is copied here
  // (js_object_sync_shape_id).
  uint32_t shape_id;
  JSShape* shape;
  JSProperty* prop;
  // not null: the object is stored; read by every remembered lookup, so it
  // sits in the object's first line
  JSPersistentRecord* persistent;
  JSMapRecord* first_weak_ref;
  union {
    void* opaque;
    struct JSBoundFunction* bound_function;
    struct JSDataFunctionRecord* c_function_data_record;
    struct JSForInIterator* for_in_iterator;
    struct JSArrayBuffer* array_buffer;
    JSTypedArray* typed_array;  // DataView
    struct JSFloatEnvState* float_env;
    struct JSOperatorSet* operator_set;
    struct JSMapState* map_state;
    struct JSMapIteratorData* map_iterator_data;
    struct JSArrayIteratorData* array_iterator_data;
    struct JSRegExpStringIteratorData* regexp_string_iterator_data;
    struct JSGeneratorRecord* generator_data;
    struct JSProxyData* proxy_data;
    struct JSAsyncFunctionRecord* async_function_data;
    JSValue object_data;  // Number, String, Boolean, Symbol, Date, BigInt, BigFloat, BigDecimal
    struct {
      union {
        uint32_t size;
        JSTypedArray* typed_array;
      } u1;
      union {
        JSValue* values;
        void* ptr;
        uint8_t* uint8_ptr;
      } u;
      uint32_t count;
      uint32_t marker;  // Array only: the host's word (JS_SetArrayMarker), 0 when none
    } array;            // Array, Arguments, typed arrays
    struct {
      JSFunctionBytecode* function_bytecode;
      JSVarRef** var_refs;
      // A method's home object (super, private names) or, in a function
      // without one, the empty shape, held, that `new` on it last started
      // its object from, told apart by JS_FUNC_HELD_SHAPE in the low bit;
      // 0 for neither. Read through js_func_home_object and
      // js_func_held_shape.
      uintptr_t home;
    } func;
    struct {
      JSContext* realm;
      JSCFunctionType c_function;
      // the arguments a call passes at least (missing ones undefined): the
      // declared length, raised to the fixed arguments the kind reads
      uint8_t length;
      uint8_t cproto;
      int16_t magic;
    } cfunc;
    JSRegExpRecord regexp;
  } u;
};

#define JS_FUNC_HELD_SHAPE \
  uintptr_t { 1 }
// The home object of a function with script code, or null.
static inline JSObject* js_func_home_object(const JSObject* f) {
  // a mask in place of a branch: the interpreter's loop reads it
  uintptr_t home = f->u.func.home;
  return reinterpret_cast<JSObject*>(home & ((home & JS_FUNC_HELD_SHAPE) - 1));
}
// The empty shape a function with script code holds for its constructions,
// or null (none yet, or a home object in its place).
static inline JSShape* js_func_held_shape(const JSObject* f) {
  return (f->u.func.home & JS_FUNC_HELD_SHAPE) ? reinterpret_cast<JSShape*>(f->u.func.home - JS_FUNC_HELD_SHAPE)
                                               : nullptr;
}

// The object's copy of its shape's identity carries, in its top bits, how
// remembered named lookups may treat the object, so that the compare of the
// identity also tells the kind: shape identities stay below
// JS_SHAPE_ID_LIMIT, and two objects of one shape but of different kinds
// never compare equal.
// Named lookups belong to the general routine: stored, or exotic for more
// than the index keys of a fast Array or Arguments object.
#define JS_OBJECT_ID_OPAQUE (1u << 31)
// A fast Array or Arguments object: its index keys are the general routine's.
#define JS_OBJECT_ID_INDEXED (1u << 30)
#define JS_OBJECT_ID_KINDS (JS_OBJECT_ID_OPAQUE | JS_OBJECT_ID_INDEXED)
#define JS_SHAPE_ID_LIMIT JS_OBJECT_ID_INDEXED

// The kind bits of p from its flags.
static inline uint32_t js_object_id_kind(const JSObject* p) {
  if (p->persistent) return JS_OBJECT_ID_OPAQUE;
  if (!p->is_exotic) return 0;
  if (p->fast_array && (p->class_id == JS_CLASS_ARRAY || p->class_id == JS_CLASS_ARGUMENTS))
    return JS_OBJECT_ID_INDEXED;
  return JS_OBJECT_ID_OPAQUE;
}

// A prototype's identity word changed (its shape, the shape's identity or
// its kind): every remembered read that found its holder past the receiver
// checks its chain again before it trusts the holder it names
// (js_prop_cache.h, prop_cache_read_holder). 64 bits: the epoch never comes
// round to one an entry was filled at.
static inline void js_object_id_changed(JSRuntime* rt, const JSObject* p) {
  if (p->is_prototype) rt->proto_epoch++;
}
// After the object took another shape or its shape took another identity.
static inline void js_object_sync_shape_id(JSRuntime* rt, JSObject* p) {
  p->shape_id = (p->shape_id & JS_OBJECT_ID_KINDS) | p->shape->id;
  js_object_id_changed(rt, p);
}
// After a change of the flags the kind bits are made from (stored or not,
// exotic, fast array).
static inline void js_object_sync_kind(JSRuntime* rt, JSObject* p) {
  p->shape_id = (p->shape_id & ~JS_OBJECT_ID_KINDS) | js_object_id_kind(p);
  js_object_id_changed(rt, p);
}
// A shape takes proto (which may be null) as its prototype.
static inline void js_object_mark_prototype(JSObject* proto) {
  if (proto) proto->is_prototype = 1;
}

// An object made with room for at most this many property slots gets them
// in its own block, right after the record: one allocation (and one
// release) serves both. Slots that grow past the room move to a block of
// their own and stay there; slots that shrink stay where they are. A block
// of slots of their own grows in place while it has room (one made for
// more slots than the shape has, or one the allocator rounded up).
// The room is as large as an object of any class can have and still be a
// small block (js_object.cpp checks it): most objects a program builds in
// numbers (a parser's nodes, a compiler's symbols) hold 9 to 20 fields,
// and each read of one whose slots lie in a block of their own waits for
// a second line of memory.
#define JS_OBJECT_INLINE_SLOTS 24
// The most slots a constructor's object is made with ahead of its
// additions, from what its last object grew to (js_object.cpp, grown_room):
// a prediction that fails costs no more than this.
#define JS_OBJECT_GROWN_SLOTS_MAX 64
// A plain object (JS_CLASS_OBJECT) has no class data, so the slots of one
// made on the plain path (js_new_object_from_shape_room, constructions)
// lie over the class union instead of after it: a pair of slots takes a
// block of 96 bytes, not 128. Such an object's union is never read: its
// opaque reads as null and is not written (JS_SetOpaque, JS_GetClassID).
// Objects of every other class keep their slots after the record.
static inline JSProperty* js_object_inline_slots(JSObject* p) { return reinterpret_cast<JSProperty*>(p + 1); }
static inline JSProperty* js_plain_object_slots(JSObject* p) { return reinterpret_cast<JSProperty*>(&p->u); }
static inline bool js_object_slots_inline(JSObject* p) {
  return p->prop == js_plain_object_slots(p) || p->prop == js_object_inline_slots(p);
}
// The block of a plain object of room slots over its class union; never
// less than a record, which a dying object's collector may still clear.
static inline size_t js_plain_object_bytes(uint32_t room) {
  size_t bytes = offsetof(JSObject, u) + sizeof(JSProperty) * room;
  return bytes < sizeof(JSObject) ? sizeof(JSObject) : bytes;
}

// The bytes after the slots of an object's own block: the extra bytes it
// was made with (js_new_object_of_dataless_class_extra), which the slots
// never grow into. A function object made so keeps its closure variable
// references there; a function's var_refs elsewhere are a block of their own.
static inline void* js_object_block_extra(JSObject* p) { return js_object_inline_slots(p) + p->inline_room; }
// The slots of p resized from old_size to new_size entries, the first
// min(old_size, new_size) kept; null when out of memory (p->prop unchanged).
JSProperty* js_object_resize_slots(JSContext* ctx, JSObject* p, uint32_t old_size, uint32_t new_size);
// Releases p's slots (not their values); the record's own slots go with the
// record. Inline: every freed object asks it.
static inline void js_object_free_slots(JSRuntime* rt, JSObject* p) {
  if (!js_object_slots_inline(p)) js_free_rt(rt, p->prop);
}
// p takes c as its shape, where p's shape names c among its two newest
// children (last_child, prior_child), its slots grown as c needs: c's new
// slot, or null when out of memory (nothing changed). c holds p's old shape
// as its parent, so the object's reference to it is never the last.
static inline JSProperty* js_object_take_child_shape(JSContext* ctx, JSObject* p, JSShape* c) {
  JSShape* sh = p->shape;
  if (c->prop_size != sh->prop_size && !js_object_resize_slots(ctx, p, sh->prop_size, c->prop_size)) return nullptr;
#ifndef NDEBUG
  js_assert(c->parent == sh && sh->header.ref_count > 1);
#endif
  sh->header.ref_count--;
  c->header.ref_count++;
  p->shape = c;
  js_object_sync_shape_id(ctx->rt, p);
  return &p->prop[c->prop_count - 1];
}

#define JS_VALUE_GET_OBJ(v) (static_cast<JSObject*>(JS_VALUE_GET_PTR(v)))

static inline JSObject* get_proto_obj(JSValueConst proto_val) {
  return JS_VALUE_GET_TAG(proto_val) == JS_TAG_OBJECT ? JS_VALUE_GET_OBJ(proto_val) : nullptr;
}

// A new object of the class with the shape sh (consumed: one reference
// passes to the object); its property slots are not set.
JSValue JS_NewObjectFromShape(JSContext* ctx, JSShape* sh, JSClassID class_id);
// Gives ctx->object_shape the shared empty shape of the realm's prototype of
// plain objects (class_proto[JS_CLASS_OBJECT]), held, in place of the one it
// held: whenever that prototype is set. Null without a prototype object or
// memory, when JS_NewObject searches the shape table instead.
void js_object_shape_renew(JSContext* ctx);
// The same with room for at least room slots in the object's own block
// (JS_NewObjectFromShape gives the shape's prop_size), as far as
// JS_OBJECT_INLINE_SLOTS: additions up to the room move nothing.
JSValue js_new_object_from_shape_room(JSContext* ctx, JSShape* sh, JSClassID class_id, uint32_t room);
// JS_NewObjectFromShape for a class whose objects carry no class data (the
// class union stays clear), such as mapped arguments objects, made one per
// call of their function: the plain object's path, then the class and its
// exotic flag. A class with class data of its own gets it cleared, for
// the caller to set before anything else runs (closures do).
// With extra: extra_bytes for the caller follow the slots in the object's
// own block (js_object_block_extra), which then has room for the shape's
// prop_size slots only; sh->prop_size is at most JS_OBJECT_INLINE_SLOTS and
// the whole within JS_BLOCK_MAX when extra_bytes is not 0.
JSValue js_new_object_of_dataless_class_extra(JSContext* ctx, JSShape* sh, JSClassID class_id, size_t extra_bytes);
static inline JSValue js_new_object_of_dataless_class(JSContext* ctx, JSShape* sh, JSClassID class_id) {
  return js_new_object_of_dataless_class_extra(ctx, sh, class_id, 0);
}

static inline JSContext* js_autoinit_get_realm(const JSProperty* pr) {
  uintptr_t w = pr->init;
  if (w & JS_AUTOINIT_BOXED)
    return reinterpret_cast<const JSAutoInitRecord*>(w & ~static_cast<uintptr_t>(JS_AUTOINIT_WORD_BITS))->realm;
  return reinterpret_cast<JSContext*>(w & ~static_cast<uintptr_t>(JS_AUTOINIT_WORD_BITS));
}
static inline int js_autoinit_get_id(const JSProperty* pr) { return static_cast<int>(pr->init & 3); }
static inline void* js_autoinit_get_opaque(const JSProperty* pr) {
  uintptr_t w = pr->init;
  if (!(w & JS_AUTOINIT_BOXED)) return nullptr;
  return reinterpret_cast<const JSAutoInitRecord*>(w & ~static_cast<uintptr_t>(JS_AUTOINIT_WORD_BITS))->opaque;
}
// The word of a lazy property made in ctx (held) with id and opaque, or 0
// when out of memory (nothing held then).
uintptr_t js_autoinit_make(JSContext* ctx, int id, void* opaque);
// Lets go of a lazy property's word: its realm and its record, if any.
void js_autoinit_free(JSRuntime* rt, uintptr_t word);

// An accessor's pair holding getter and setter (either may be null), each
// counted; null when out of memory (nothing counted then).
JSAccessorPair* js_new_accessor_pair(JSContext* ctx, JSObject* getter, JSObject* setter);
// Lets go of a pair's getter and setter and of the pair itself.
void js_free_accessor_pair(JSRuntime* rt, JSAccessorPair* pair);

int JS_SetPrototypeInternal(JSContext* ctx, JSValueConst obj, JSValueConst proto_val, bool throw_flag);

int js_proxy_isArray(JSContext* ctx, JSValueConst obj);

JSValue js_create_from_ctor(JSContext* ctx, JSValueConst ctor, int class_id);
// `new` of func_obj, a script function that is no derived class
// constructor (the caller has checked both), for new_target: the object
// made as js_create_from_ctor(ctx, new_target, JS_CLASS_OBJECT) makes it
// (when func_obj is its own new.target, with the "prototype" slot and the
// empty shape remembered in its code, so that a construction like the
// last costs no property or shape lookup), then the call with it; the
// result is the call's when that is an object or an exception, else the
// object made. Its arguments are those of JS_CallConstructorInternal, so
// that the general entry hands over with a jump.
JSValue js_construct_script(JSContext* ctx, JSValueConst func_obj, JSValueConst new_target, int argc,
                            JSValueConst* argv, int flags);
JSValue js_array_buffer_constructor3(JSContext* ctx, JSValueConst new_target, uint64_t len, JSClassID class_id,
                                     uint8_t* buf, JSFreeArrayBufferDataFunc* free_func, void* opaque, bool alloc_flag);
JSValue js_array_buffer_constructor2(JSContext* ctx, JSValueConst new_target, uint64_t len, JSClassID class_id);
void js_array_buffer_free(JSRuntime* rt, void* opaque, void* ptr);
