// Shapes (js_shape.cpp): the key layout an object's slots follow, with its
// prototype and an identity renewed by every change (the remembered lookups
// compare identities), the runtime's table of shared shapes, and the routines
// that add, find and change entries. A shape block holds its hash buckets
// before the record and its entries after it.
#pragma once

#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/dvjs_engine.h"

struct JSObject;
union JSProperty;

struct JSShapeProperty {
  uint32_t hash_next : 26;  // 1-based index of the next older entry of the bucket
  uint32_t flags : 6;       // JS_PROP_XXX
  JSAtom atom;              // JS_ATOM_NULL for a deleted entry
};

struct JSShape {
  JSGCObjectHeader header;  // kind JS_GC_OBJ_TYPE_SHAPE
  uint8_t is_hashed;        // in the runtime's shape table: shared, never changed in place
  uint8_t has_small_array_index;
  // What an addition made below this shape's object on a prototype chain
  // meets in it (js_prop_cache.cpp), worked out when first asked and
  // forgotten with the identity: JS_SHAPE_ADDS_UNKNOWN, or whether every
  // entry is a writable data property (which an addition shadows) but none
  // (JS_SHAPE_ADDS_ALL), but adds_other (JS_SHAPE_ADDS_ONE), or not
  // (JS_SHAPE_ADDS_SOME). Kept in room the record leaves unused.
  uint8_t adds_fact;
  // Nonzero once an entry may be other than a plain data property (an
  // accessor, a variable reference, a property made at its first read),
  // never cleared while the shape lives: at zero, the collector's walks and
  // an object's end take every slot as a value without reading the
  // entries' kinds. Copied with the record (clones, growth, compaction).
  uint8_t has_special_slots;
  uint32_t hash;
  uint32_t prop_hash_mask;
  int prop_size;
  int prop_count;  // deleted entries included
  int deleted_prop_count;
  // Identity of the shape's content among live shapes: renewed by every
  // change of its entries, their flags or its prototype, so that a
  // remembered lookup naming it still holds (see js_prop_cache.h).
  uint32_t id;
  JSAtom adds_other;  // the one entry of JS_SHAPE_ADDS_ONE
  JSShape* shape_hash_next;
  JSObject* proto;
  // The shared shape this one was made from by adding its last entry,
  // held: objects built the same way then find every shape on their way in
  // the table instead of making and dropping one per object. Null for a
  // shape made otherwise.
  JSShape* parent;
  // Not held: the newest shape whose parent this one is, while it still
  // is, so that objects built alike take their next shape without a search
  // of the table. Cleared when that shape lets go of its parent.
  JSShape* last_child;
  // Not held, the same for the newest before last_child, so that objects
  // of two kinds built from one shape in turn (two object literals, two
  // constructors sharing a prototype) both find their next shape.
  JSShape* prior_child;
  // followed by prop_size JSShapeProperty entries
};

enum JSShapeAddsFact : uint8_t {
  JS_SHAPE_ADDS_UNKNOWN,
  JS_SHAPE_ADDS_ALL,
  JS_SHAPE_ADDS_ONE,
  JS_SHAPE_ADDS_SOME,
};
static_assert(sizeof(JSShape) == 96, "the facts of an addition take room the record leaves unused");

static inline JSShapeProperty* get_shape_prop(JSShape* sh) { return reinterpret_cast<JSShapeProperty*>(sh + 1); }
// Notes in sh an entry given the flags prop_flags (has_special_slots).
static inline void js_shape_note_kind(JSShape* sh, uint32_t prop_flags) {
  if ((prop_flags & JS_PROP_TMASK) != JS_PROP_NORMAL) sh->has_special_slots = 1;
}
// Bucket h of the key table is the word h + 1 positions before the record.
static inline uint32_t* prop_hash_end(JSShape* sh) { return reinterpret_cast<uint32_t*>(sh); }

#define JS_PROP_INITIAL_SIZE 2
// Shared shapes with fewer entries than this make a new shape for an added
// entry and hold the one they came from (JSShape::parent); larger ones, like
// objects used as tables, change in place when they are the only user.
#define JS_SHAPE_PARENT_MAX_PROPS 32
#define JS_PROP_INITIAL_HASH_SIZE 4
#define JS_SHAPE_INITIAL_HASH_BITS 4

int init_shape_hash(JSRuntime* rt);
JSShape* js_new_shape2(JSContext* ctx, JSObject* proto, int hash_size, int prop_size);
JSShape* js_new_shape(JSContext* ctx, JSObject* proto);

// Takes one more reference to sh (inline: every construction takes one).
static inline JSShape* js_dup_shape(JSShape* sh) {
  sh->header.ref_count++;
  return sh;
}
JSShape* find_hashed_shape_proto(JSRuntime* rt, JSObject* proto);
int resize_properties(JSContext* ctx, JSShape** psh, JSObject* p, uint32_t count);
int compact_properties(JSContext* ctx, JSObject* p);
int add_shape_property(JSContext* ctx, JSShape** psh, JSObject* p, JSAtom atom, int prop_flags);
JSProperty* add_property(JSContext* ctx, JSObject* p, JSAtom prop, int prop_flags);

// child, whose parent is sh, becomes the newest shape made from sh.
static inline void js_shape_name_child(JSShape* sh, JSShape* child) {
  if (sh->last_child == child) return;
  if (sh->last_child)
    sh->prior_child = sh->last_child;
  else if (sh->prior_child == child)
    sh->prior_child = nullptr;
  sh->last_child = child;
}

// Whether c, a shape made from sh (a shared one) and named by it, is the
// one the table would give for sh adding atom with prop_flags: its parent sh
// lends it sh's entries, and being shared it has not changed since.
static inline bool js_shape_adds(const JSShape* sh, const JSShape* c, JSAtom atom, int prop_flags) {
  if (!c || !c->is_hashed || c->proto != sh->proto || c->prop_count != sh->prop_count + 1) return false;
  js_assert(c->parent == sh);
  const JSShapeProperty& added = reinterpret_cast<const JSShapeProperty*>(c + 1)[sh->prop_count];
  return added.atom == atom && added.flags == static_cast<uint32_t>(prop_flags);
}

// One of the two shapes last made from sh (a shared one) when it adds atom
// with prop_flags, named the newest, or null. sh has no entry of atom when
// one is found: every addition comes after a look that found none, and
// neither shape changed since.
static inline JSShape* js_shape_repeated_addition(JSShape* sh, JSAtom atom, int prop_flags) {
  if (js_shape_adds(sh, sh->last_child, atom, prop_flags)) return sh->last_child;
  if (!js_shape_adds(sh, sh->prior_child, atom, prop_flags)) return nullptr;
  JSShape* c = sh->prior_child;
  js_shape_name_child(sh, c);
  return c;
}
JSShapeProperty* find_own_property(JSProperty** ppr, JSObject* p, JSAtom atom);
JSShapeProperty* find_own_property1(JSObject* p, JSAtom atom);
int js_shape_prepare_update(JSContext* ctx, JSObject* p, JSShapeProperty** pprs);
// Gives sh a fresh identity; its old one no longer matches any remembered lookup.
void js_shape_renew_id(JSRuntime* rt, JSShape* sh);
int js_update_property_flags(JSContext* ctx, JSObject* p, JSShapeProperty** pprs, int flags);
void set_value(JSContext* ctx, JSValue* pval, JSValue new_val);
void free_property(JSRuntime* rt, JSProperty* pr, int prop_flags);
// A shape block: the key-table buckets (padded to 8 bytes at their front),
// the record, then the entries.
static inline size_t shape_hash_bytes(size_t hash_size) { return (hash_size * sizeof(uint32_t) + 7) & ~size_t(7); }
static inline size_t get_shape_size(size_t hash_size, size_t prop_size) {
  return shape_hash_bytes(hash_size) + sizeof(JSShape) + prop_size * sizeof(JSShapeProperty);
}
static inline void* get_alloc_from_shape(JSShape* sh) {
  return reinterpret_cast<uint8_t*>(sh) - shape_hash_bytes(sh->prop_hash_mask + 1);
}
static inline JSShape* get_shape_from_alloc(void* sh_alloc, size_t hash_size) {
  return reinterpret_cast<JSShape*>(static_cast<uint8_t*>(sh_alloc) + shape_hash_bytes(hash_size));
}

// The release of a reference to a shape, inline: objects give theirs back
// at every free, and most shapes outlive them. The last reference frees the
// shape (js_free_shape0), its prototype reference and its parent's.
// A shape made from another one may instead stay a while, held by the
// runtime (JSRuntime::kept_shapes), for the next objects built alike.
void js_free_shape0(JSRuntime* rt, JSShape* sh);
// Lets go of the shapes the runtime keeps (a collection, the runtime's end).
void js_shape_release_kept(JSRuntime* rt);
static inline void js_free_shape(JSRuntime* rt, JSShape* sh) {
  if (--sh->header.ref_count == 0) js_free_shape0(rt, sh);
}
