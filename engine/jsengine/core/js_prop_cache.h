// Remembered named-property lookups: the interpreter's fast path for
// property reads and writes at one instruction.
//
// A lookup is remembered by the shapes it went through (the receiver, then
// each prototype followed) as their identities, the key, and the slot it
// ended at. The same identities on the same key give the same slot, since a
// shape's identity changes with any change of its entries, their flags or
// its prototype (js_shape_renew_id); so an entry never needs to be found
// and dropped when something changes, it just stops matching. An entry
// holds no reference: a freed shape's identity is never handed out again
// (when the identities wrap around, every table and every function's own
// entries are forgotten first).
//
// A field instruction (get_field_site, get_field2_site, put_field_site)
// names its own entry in its function's table (JSFunctionBytecode::
// field_sites), made with the code: the lookup it did last, checked first
// and found without a search, which is all a site that meets one shape
// needs (or shapes that hold an own key in one slot: the misses' same-slot
// check, js_prop_cache_get_miss).
// Behind it, and for the other readers (instanceof, native code), the
// runtime's table, bounded in size and placed by the address of the
// instruction's operand, gives each instruction a set of JS_PROP_CACHE_WAYS
// entries (up to that many shapes at a site that meets several, newest
// first). Sites that share an entry or a set by chance only miss more often:
// an entry is checked against the key and the shapes, never trusted for its
// place.
//
// Each fast path answers only when the general routine would give the same
// result without running any code (no accessor, no exotic or stored object
// on the way); otherwise it declines and the general routine runs. No entry
// is ever made through an object that does not leave the key to its shape
// (prop_cache_plain): an object's identity word carries its kind bits, so
// an object whose word matches an entry's is plain for the entry's key, and
// a hit needs no look at the kind bits of its own. Reads from strings,
// numbers and booleans are the one exception: their lookups start at the
// realm's String.prototype (a String wrapper, opaque only for index keys),
// Number.prototype or Boolean.prototype and are kept under its identity
// with both kind bits set, a word no object carries, so that no read or
// write of an object ever takes them (js_prop_cache_get_miss).
#pragma once

#include <stddef.h>
#include <string.h>

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/dvjs_engine.h"

// objects on the way: the receiver and up to this many prototypes minus one
#define JS_PROP_CACHE_DEPTH 5
// entries of one set: the shapes a site keeps at once
#define JS_PROP_CACHE_WAYS 4
// Sets of the table, JS_PROP_CACHE_WAYS entries each. They start few, so
// that a small program pays little memory, and double (up to the most)
// when many of the entries written push out those of another site, which
// means sites share sets (a site that meets many shapes pushes out its own),
// as long as the table, weighed with a context's table of global bindings,
// stays within a twentieth of the memory in use.
#define JS_PROP_CACHE_MIN_SETS 128
#define JS_PROP_CACHE_MAX_SETS 4096
// entries written, per property set, between two looks at the clashes
#define JS_PROP_CACHE_GROW_FILLS 8
// Entries of the second table, placed by the first shape's identity and the
// key alone: a site that meets more shapes than its set holds (one
// constructor shared by many classes, a method called on objects of many
// kinds) finds its lookups there.
#define JS_PROP_CACHE_SHARED_BITS 12
// a full set learns one in this many of its lookups found in the second table
#define JS_PROP_CACHE_SHARED_LEARN 8

// the lookup ended at a data property (not at the end of the chain)
#define JS_PROP_CACHE_FOUND 1
// ... and it is the receiver's own writable data property
#define JS_PROP_CACHE_WRITABLE 2
// A write there adds an own property to the receiver (a plain extensible
// object): nothing on the way has the key, or the object that ends the
// lookup holds it as a writable data property (JS_PROP_CACHE_FOUND).
#define JS_PROP_CACHE_ADD 4
// A site's own entry (never a table's) that answered at a miss for an
// object of another shape holding its key in its slot (the misses' same-
// slot check, js_prop_cache_get_miss): its next miss of the first shape
// goes straight to that check, without a look at the set, until the check
// fails once (prop_cache_lookup).
#define JS_PROP_CACHE_SAME_SLOT 8
// A site's own entry that more than one instruction names (those past the
// operand's range, or read code that numbers its sites so): the lookups of
// different keys would meet in it, while a site's own entry is matched on
// the first shape alone (prop_cache_lookup), so it never takes one and its
// instructions go by their sets. Its identities stay 0, which no object's
// word is, and the mark outlives the entries' clearing.
#define JS_PROP_CACHE_SHARED_SITE 16
// An addition's entry keeps the identity of the shape the addition led to
// (0 when unknown), so that the next addition takes that shape straight
// from the receiver's: in its last identity, which no lookup compares, when
// it checks fewer objects than JS_PROP_CACHE_DEPTH (the inline path,
// prop_cache_add), else in its slot when nothing on the way has the key (no
// read takes the slot of such an entry; the miss takes the shape then,
// without a search) (prop_cache_next_id).
#define JS_PROP_CACHE_NEXT_SHAPE (JS_PROP_CACHE_DEPTH - 1)
// An addition under a chain longer than an entry can name checks the
// receiver and the prototypes up to the last identity, which holds this
// (no object's identity word is 0, so no walk of the identities ever
// matches the entry), and then that each object from there to the end of
// the chain is plain for the key and holds no property an addition would
// meet but writable data (js_shape.h, adds_fact). Its slot keeps the next
// shape. Once that check passed, the entry keeps the prototype epoch with
// no holder: while the epoch stands the receiver's shape pins the whole
// chain as checked, so the next addition needs no walk, and a read that
// meets the entry finds no holder and looks for itself (the chain may hold
// the key as writable data, which the addition shadows and a read sees).
#define JS_PROP_CACHE_LONG_CHAIN 0u

// The key and the first shape's identity lead, side by side, so that a
// lookup compares both as one 64-bit word (prop_cache_key).
struct JSPropCacheEntry {
  JSAtom atom;  // JS_ATOM_NULL for a free entry
  uint32_t ids[JS_PROP_CACHE_DEPTH];
  uint8_t depth;  // objects checked, 1 to JS_PROP_CACHE_DEPTH
  uint8_t found;  // JS_PROP_CACHE_FOUND, _WRITABLE, _ADD and _SAME_SLOT
  uint16_t site;  // low bits of the instruction's position, to tell sites apart
  uint32_t slot;  // the slot in the last object checked
  // An entry past the receiver (depth above 1) names the object its
  // lookup ended at, and the runtime's prototype epoch when that was last
  // known: while the epoch stands no prototype changed its identity word,
  // so the receiver's shape (which pins its prototype) pins the whole
  // chain, and a read or an addition takes the holder without walking it.
  // Other entries keep 0, an epoch the runtime never has: the receiver's
  // own. An addition under a chain longer than the identities name keeps
  // the epoch its whole chain was last checked at and no holder.
  uint64_t epoch;
  JSObject* holder;
};
static_assert(offsetof(JSPropCacheEntry, ids) == sizeof(JSAtom), "the key and the first identity make one word");

// The identity an addition's entry keeps of the shape it led to, and its
// setting: at every depth for an addition that found nothing on the way,
// so that receivers under prototype chains that fill the entry add without
// a miss too.
static inline uint32_t prop_cache_next_id(const JSPropCacheEntry* e) {
  if (e->depth < JS_PROP_CACHE_DEPTH) return e->ids[JS_PROP_CACHE_NEXT_SHAPE];
  return (e->found & JS_PROP_CACHE_FOUND) ? 0 : e->slot;
}
static inline void prop_cache_set_next_id(JSPropCacheEntry* e, uint32_t id) {
  if (e->depth < JS_PROP_CACHE_DEPTH)
    e->ids[JS_PROP_CACHE_NEXT_SHAPE] = id;
  else if (!(e->found & JS_PROP_CACHE_FOUND))
    e->slot = id;
}

// An entry that matches no lookup: the site of readers without one.
inline constexpr JSPropCacheEntry prop_cache_no_site{};

// Gives b a table of count field entries (1 to JS_FIELD_SITES_MAX), all
// free; -1 when out of memory (the exception is pending).
int js_field_sites_alloc(JSContext* ctx, JSFunctionBytecode* b, uint32_t count);

// The entry of the field instruction whose operand (the atom, then the
// entry's number) is at pc, in the table of the function running it.
static inline JSPropCacheEntry* prop_cache_site(JSPropCacheEntry* sites, const uint8_t* pc) {
  uint16_t k;
  memcpy(&k, pc + 4, sizeof(k));
  return &sites[k];
}

// Forgets the lookups of b's entries (a released function has none).
void js_field_sites_clear(JSFunctionBytecode* b);
// Marks b's entry k as named by more than one instruction
// (JS_PROP_CACHE_SHARED_SITE); js_field_sites_alloc marks the last entry
// of a table as long as the operand's range itself.
void js_field_site_share(JSFunctionBytecode* b, uint32_t k);

// Allocates the runtime's tables (empty); -1 when out of memory.
int js_prop_cache_init(JSRuntime* rt);
void js_prop_cache_free(JSRuntime* rt);
// Forgets every remembered lookup.
void js_prop_cache_clear(JSRuntime* rt);
// After a collection: a grown table that is now more than a twentieth of
// the memory in use goes back to its first size (forgotten).
void js_prop_cache_trim(JSRuntime* rt);

// The identity of p's shape with p's kind bits, read from the object (the
// word a lookup compares). Builds with checks confirm that the copy was kept.
static inline uint32_t prop_cache_shape_id(const JSObject* p) {
#ifndef NDEBUG
  js_assert((p->shape_id & ~JS_OBJECT_ID_KINDS) == p->shape->id);
  js_assert((p->shape_id & JS_OBJECT_ID_KINDS) == js_object_id_kind(p));
#endif
  return p->shape_id;
}

// Whether the object whose identity word is id leaves the named property
// atom to its shape: neither opaque, nor indexed with an index key. The
// indexed bit, moved onto the atom's index tag, survives only for an index
// key; either then stands in the opaque bit's place.
static inline bool prop_cache_kind_fits(uint32_t id, JSAtom atom) {
  static_assert(JS_OBJECT_ID_INDEXED << 1 == JS_OBJECT_ID_OPAQUE && JS_ATOM_TAG_INT == JS_OBJECT_ID_OPAQUE,
                "the kind bits line up with the atom's index tag");
  return ((id | ((id << 1) & atom)) & JS_OBJECT_ID_OPAQUE) == 0;
}

// An object whose named (non-index) properties all live in its shape: not
// stored, and not exotic but for the index keys of a fast Array or
// Arguments object (told by the kind bits of its identity word).
static inline bool prop_cache_plain(const JSObject* p, JSAtom atom) {
  return prop_cache_kind_fits(prop_cache_shape_id(p), atom);
}

// The set number of an operand position: operands of one function are at
// least five bytes apart, so neighbouring sites fall in different sets; the
// higher bits are folded in because functions start at equally aligned
// addresses and their first sites would share sets otherwise.
static inline uintptr_t prop_cache_hash(const uint8_t* pc) {
  uintptr_t a = reinterpret_cast<uintptr_t>(pc);
  return (a >> 2) ^ (a >> 9);
}

// The set of the instruction whose operand is at pc.
static inline JSPropCacheEntry* prop_cache_set(JSRuntime* rt, const uint8_t* pc) {
  return &rt->prop_cache[(prop_cache_hash(pc) & rt->prop_cache_mask) * JS_PROP_CACHE_WAYS];
}

// An object word: bits 63..48 hold the object tag.
static inline bool prop_cache_is_object(JSValueConst v) { return (v >> 48) == JS_TAG_OBJECT; }

// The key and first identity of an entry as one word (the atom in the low
// half, as the entry lays them out on this little-endian machine).
static inline uint64_t prop_cache_key(const JSPropCacheEntry* e) {
  uint64_t k;
  memcpy(&k, e, sizeof(k));
  return k;
}

// The entry of the set whose key and first identity are key (as
// prop_cache_key gives them), or null.
static inline const JSPropCacheEntry* prop_cache_find_key(const JSPropCacheEntry* set, uint64_t key) {
  for (int k = 0; k < JS_PROP_CACHE_WAYS; k++)
    if (prop_cache_key(&set[k]) == key) return &set[k];
  return nullptr;
}

// The entry of the set whose first shape is p's, or null.
static inline const JSPropCacheEntry* prop_cache_find(const JSPropCacheEntry* set, const JSObject* p, JSAtom atom) {
  return prop_cache_find_key(set, static_cast<uint64_t>(prop_cache_shape_id(p)) << 32 | atom);
}

// The entry that answers the lookup of atom from p: the site's own whose
// first shape is p's, else one of the set of the instruction whose operand
// is at pc whose first shape is p's; null when none, and at once for a
// site marked JS_PROP_CACHE_SAME_SLOT, whose miss checks p's slots first.
// Nothing else is tried here: a site that meets a few shapes, each in the
// set, pays one bit test for the same-slot check, and the interpreter's
// loop, which inlines this at every field instruction, keeps its registers.
// The site's own entry is compared on the first shape alone: only its own
// instruction, of its one key, fills it (an entry that several name is
// JS_PROP_CACHE_SHARED_SITE and stays empty), a free one names no shape,
// and a read from a primitive names a word no object carries, so the key
// is read from the code only when the set is searched.
static inline const JSPropCacheEntry* prop_cache_lookup(JSRuntime* rt, const JSPropCacheEntry* site, const uint8_t* pc,
                                                        const JSObject* p, JSAtom atom) {
  if (__builtin_expect(site->ids[0] == prop_cache_shape_id(p), 1)) {
#ifndef NDEBUG
    js_assert(site->atom == atom);
#endif
    return site;
  }
  if (site->found & JS_PROP_CACHE_SAME_SLOT) return nullptr;
  return prop_cache_find(prop_cache_set(rt, pc), p, atom);
}

// The entry of the second table for a first shape identity and a key.
static inline JSPropCacheEntry* prop_cache_shared_entry(JSRuntime* rt, uint32_t id, JSAtom atom) {
  uint32_t h = (id * 0x9e3779b1u) ^ (atom * 0x85ebca6bu);
  return &rt->prop_cache_shared[h >> (32 - JS_PROP_CACHE_SHARED_BITS)];
}

// The object that ends the lookup entry e remembers from p (whose shape
// is the entry's first), or null when a prototype's shape differs. The
// identities pin each prototype link, so the walk needs no null check, and
// their kind bits, so a prototype that matches is plain for the key.
static inline JSObject* prop_cache_holder(const JSPropCacheEntry* e, JSObject* p) {
  for (uint32_t k = 1; k < e->depth; k++) {
    p = p->shape->proto;
    if (prop_cache_shape_id(p) != e->ids[k]) return nullptr;
  }
  return p;
}

// The object that ends the read entry e remembers from p, as
// prop_cache_holder finds it: the named holder while the prototype epoch
// stands, else the walk, which names the holder anew when it matches.
static inline JSObject* prop_cache_read_holder(JSRuntime* rt, const JSPropCacheEntry* e, JSObject* p) {
  if (e->epoch == rt->proto_epoch) return e->holder;
  JSObject* holder = prop_cache_holder(e, p);
  if (holder && e->epoch) {
    // entries with an epoch are writable ones: the tables' and the sites'
    auto* w = const_cast<JSPropCacheEntry*>(e);
    w->epoch = rt->proto_epoch;
    w->holder = holder;
  }
  return holder;
}

// A new reference to a value read through the table, always inline: the
// interpreter's hot reads would otherwise call out for the count.
[[gnu::always_inline]] static inline JSValue prop_cache_dup(JSValue v) {
  if (JS_VALUE_HAS_REF_COUNT(v)) static_cast<JSRefCountHeader*>(JS_VALUE_GET_PTR(v))->ref_count++;
  return v;
}

// Whether p holds atom in the slot of the site's own entry, an entry of
// an own data property (a writable one for a writing entry) of atom: as a
// property of that kind, with p plain for the key. The key's place in p's
// shape is its place among p's slots, and it is there at most once.
static inline bool prop_cache_slot_holds(const JSPropCacheEntry* site, const JSObject* p, JSAtom atom) {
  if (!prop_cache_plain(p, atom)) return false;
  JSShape* sh = p->shape;
  if (site->slot >= static_cast<uint32_t>(sh->prop_count)) return false;
  const JSShapeProperty* prs = &get_shape_prop(sh)[site->slot];
  if (prs->atom != atom) return false;
  if (site->found & JS_PROP_CACHE_WRITABLE)
    return (prs->flags & (JS_PROP_TMASK | JS_PROP_WRITABLE | JS_PROP_LENGTH)) == JS_PROP_WRITABLE;
  return (prs->flags & JS_PROP_TMASK) == JS_PROP_NORMAL;
}

// A marked site's read (JS_PROP_CACHE_SAME_SLOT) of an object of another
// shape holding its key in its slot: true with the value, the entry then
// naming p's shape. A mark is given only to an entry of an own data
// property of the key, and every entry that takes the site's place comes
// unmarked, so only the slot is checked.
static inline bool prop_cache_get_marked(JSPropCacheEntry* site, JSValueConst obj, JSAtom atom, JSValue* pval) {
  if (!(site->found & JS_PROP_CACHE_SAME_SLOT) || !prop_cache_is_object(obj)) return false;
  const JSObject* p = JS_VALUE_GET_OBJ(obj);
  if (!prop_cache_slot_holds(site, p, atom)) return false;
  site->ids[0] = prop_cache_shape_id(p);
  *pval = prop_cache_dup(p->prop[site->slot].value);
  return true;
}

// A remembered read of atom from obj at the instruction at pc (whose own
// entry is site): true with the value.
static inline bool prop_cache_get(JSRuntime* rt, const JSPropCacheEntry* site, const uint8_t* pc, JSValueConst obj,
                                  JSAtom atom, JSValue* pval) {
  if (!prop_cache_is_object(obj)) return false;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  const JSPropCacheEntry* e = prop_cache_lookup(rt, site, pc, p, atom);
  if (!e || (e->depth > 1 && !(p = prop_cache_read_holder(rt, e, p)))) return false;
  *pval = (e->found & JS_PROP_CACHE_FOUND) ? prop_cache_dup(p->prop[e->slot].value) : JS_UNDEFINED;
  return true;
}

// The realm's prototype a named read of atom from the primitive v starts
// at, when it is one the remembered lookups may take: a key other than an
// index read from a string (but for its own "length"), a number or a
// boolean, through the realm's String.prototype, Number.prototype or
// Boolean.prototype while that one is not stored (its first read then
// loads it). Null for anything else, which the general routine reads.
static inline JSObject* prop_cache_primitive_proto(JSContext* ctx, JSValueConst v, JSAtom atom) {
  if (__JS_AtomIsTaggedInt(atom)) return nullptr;
  // each made with the base objects, before any code runs
  JSObject* p;
  if (JS_VALUE_HAS_TAG(v, JS_TAG_STRING)) {
    if (atom == JS_ATOM_length) return nullptr;
    p = JS_VALUE_GET_OBJ(ctx->class_proto[JS_CLASS_STRING]);
  } else if (JS_VALUE_HAS_TAG(v, JS_TAG_INT) || JS_VALUE_GET_TAG(v) == JS_TAG_FLOAT64) {
    p = JS_VALUE_GET_OBJ(ctx->class_proto[JS_CLASS_NUMBER]);
  } else if (JS_VALUE_HAS_TAG(v, JS_TAG_BOOL)) {
    p = JS_VALUE_GET_OBJ(ctx->class_proto[JS_CLASS_BOOLEAN]);
  } else {
    return nullptr;
  }
  return p->persistent ? nullptr : p;
}

// The key a read of atom from a primitive whose lookup starts at the
// prototype sp is remembered under: sp's identity with both kind bits set,
// a word no object carries (see the header's first lines).
static inline uint64_t prop_cache_primitive_key(const JSObject* sp, JSAtom atom) {
  return static_cast<uint64_t>(prop_cache_shape_id(sp) | JS_OBJECT_ID_KINDS) << 32 | atom;
}

// A remembered read of atom from the primitive v through the site's own
// entry alone (a method of a string, a number or a boolean read where it
// was read last): true with the value. The miss (js_prop_cache_get_miss)
// looks further and fills the site.
static inline bool prop_cache_get_primitive(JSContext* ctx, const JSPropCacheEntry* site, JSValueConst v, JSAtom atom,
                                            JSValue* pval) {
  JSObject* sp = prop_cache_primitive_proto(ctx, v, atom);
  if (!sp || prop_cache_key(site) != prop_cache_primitive_key(sp, atom)) return false;
  JSObject* holder = site->depth > 1 ? prop_cache_read_holder(ctx->rt, site, sp) : sp;
  if (!holder) return false;
  *pval = (site->found & JS_PROP_CACHE_FOUND) ? prop_cache_dup(holder->prop[site->slot].value) : JS_UNDEFINED;
  return true;
}

// The slot the lookup entry e (whose first shape is p's) ends at, unread:
// the data property's value, or a slot holding undefined when the chain
// has none. Null when a prototype's shape differs.
static inline const JSValue* prop_cache_entry_slot(JSRuntime* rt, const JSPropCacheEntry* e, JSObject* p) {
  static const JSValue absent = JS_UNDEFINED;
  if (e->depth > 1 && !(p = prop_cache_read_holder(rt, e, p))) return nullptr;
  const JSValue* slot = (e->found & JS_PROP_CACHE_FOUND) ? &p->prop[e->slot].value : &absent;
  // a slot of an object is never null: told to the compiler, the callers'
  // test of the answer goes with the misses alone, not with every hit
  if (!slot) __builtin_unreachable();
  return slot;
}

// The slot a remembered read of atom from obj at pc ends at, unread (as
// prop_cache_entry_slot gives it); null when nothing matches.
static inline const JSValue* prop_cache_peek(JSRuntime* rt, const JSPropCacheEntry* site, const uint8_t* pc,
                                             JSValueConst obj, JSAtom atom) {
  if (!prop_cache_is_object(obj)) return nullptr;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  const JSPropCacheEntry* e = prop_cache_lookup(rt, site, pc, p, atom);
  return e ? prop_cache_entry_slot(rt, e, p) : nullptr;
}

// The same for a reader without an entry of its own: the set of the
// instruction whose operand is at pc only, with p an object.
static inline const JSValue* prop_cache_peek_set(JSRuntime* rt, const JSPropCacheEntry* set, JSObject* p, JSAtom atom) {
  const JSPropCacheEntry* e = prop_cache_find(set, p, atom);
  return e ? prop_cache_entry_slot(rt, e, p) : nullptr;
}

// The shape an addition of atom (JS_PROP_C_W_E) to an object of shape sh
// gives, as add_property would take it: one of the two newest shapes made
// from sh, which stay named while they hold sh as their parent (the links
// are cleared when they change or go), the one whose identity, renewed by
// any change, pins its entries. Null when neither is that one.
static inline JSShape* prop_cache_next_shape(const JSShape* sh, uint32_t next_id) {
  JSShape* next = sh->last_child;
  if (next && next->id == next_id) return next;
  next = sh->prior_child;
  return next && next->id == next_id ? next : nullptr;
}

// A remembered addition (e, matched on p's shape, is JS_PROP_CACHE_ADD):
// the prototypes on the way still lack the key or end at a writable data
// property of it (their identities say so, or the prototype epoch the
// entry was checked at), and the receiver is a plain extensible object, so
// the general routine would add the property and nothing else. The object
// takes the next shape, growing its slots as that shape needs, and val
// goes into the new slot: true when done (val consumed). An addition under
// a long chain whose epoch is gone is checked out of line (the miss).
static inline bool prop_cache_add(JSContext* ctx, const JSPropCacheEntry* e, JSObject* p, JSAtom atom, JSValue val) {
  if (p->class_id != JS_CLASS_OBJECT || !p->extensible) return false;
  JSShape* sh = p->shape;
  JSShape* next = prop_cache_next_shape(sh, prop_cache_next_id(e));
  if (!next) return false;
  if (e->depth > 1 && e->epoch != ctx->rt->proto_epoch && !prop_cache_read_holder(ctx->rt, e, p)) return false;
  JSProperty* pr = js_object_take_child_shape(ctx, p, next);
  if (!pr) return false;  // the general routine tries again and throws
  pr->value = val;
  return true;
}

// A remembered write of the own writable data property atom of obj, or a
// remembered addition of it: true when done (val consumed); false leaves
// val to the caller.
static inline bool prop_cache_put(JSContext* ctx, const JSPropCacheEntry* site, const uint8_t* pc, JSValueConst obj,
                                  JSAtom atom, JSValue val) {
  if (!prop_cache_is_object(obj)) return false;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  const JSPropCacheEntry* e = prop_cache_lookup(ctx->rt, site, pc, p, atom);
  if (!e) return false;
  if (!(e->found & JS_PROP_CACHE_WRITABLE)) {
    // an addition's entry is made for plain objects only: never a stored one
    return (e->found & JS_PROP_CACHE_ADD) && prop_cache_add(ctx, e, p, atom, val);
  }
  JSValue* pv = &p->prop[e->slot].value;
  JSValue old_val = *pv;
  *pv = val;
  JS_FreeValue(ctx, old_val);
  return true;
}

// A named read from native code through the table: site is the address of
// a static object of the reading place's own, standing for an instruction.
// The answer is the general routine's.
JSValue js_prop_cache_read(JSContext* ctx, const void* site, JSValueConst obj, JSAtom atom);

// The misses: each walks the chain as the remembered paths would, and
// remembers the walk for the next time when it was one, in the site's own
// entry (site, null for readers without one) and the instruction's set. A
// read gives true with the value; a write true when done (val consumed);
// false leaves the work to the general routine. A write that adds a
// property to a plain object is remembered too: the next one with the same
// shapes on the way adds it without looking again. A read from a string, a
// number or a boolean of a key it does not own (no index, nor a string's
// "length") is answered through ctx's prototype of its kind.
bool js_prop_cache_get_miss(JSContext* ctx, JSPropCacheEntry* site, const uint8_t* pc, JSValueConst obj, JSAtom atom,
                            JSValue* pval);
bool js_prop_cache_put_miss(JSContext* ctx, JSPropCacheEntry* site, const uint8_t* pc, JSValueConst obj, JSAtom atom,
                            JSValue val);
