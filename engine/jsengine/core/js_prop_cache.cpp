// The runtime's table of remembered property lookups and its misses.
#include "engine/jsengine/core/js_prop_cache.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_ctor_stores.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/dvjs_engine.h"

// The entries of a table with the given number of property sets.
static size_t table_entries(uint32_t sets) { return JS_PROP_CACHE_WAYS * static_cast<size_t>(sets); }

// The memory of the remembered lookups with the given number of sets that
// the table's bound weighs: the table and, beside it, a context's table of
// global bindings (js_global_cache.h).
static size_t remembered_bytes(uint32_t sets) {
  return sizeof(JSPropCacheEntry) * table_entries(sets) + sizeof(JSContext::global_cache);
}

int js_field_sites_alloc(JSContext* ctx, JSFunctionBytecode* b, uint32_t count) {
  b->field_sites = static_cast<JSPropCacheEntry*>(js_mallocz(ctx, sizeof(JSPropCacheEntry) * count));
  b->field_site_count = b->field_sites ? count : 0;
  if (!b->field_sites) return -1;
  // the instructions past the operand's range all name the last entry
  if (count == JS_FIELD_SITES_MAX) js_field_site_share(b, count - 1);
  return 0;
}

void js_field_site_share(JSFunctionBytecode* b, uint32_t k) { b->field_sites[k].found = JS_PROP_CACHE_SHARED_SITE; }

void js_field_sites_clear(JSFunctionBytecode* b) {
  for (uint32_t k = 0; k < b->field_site_count; k++) {
    bool shared = b->field_sites[k].found & JS_PROP_CACHE_SHARED_SITE;
    b->field_sites[k] = JSPropCacheEntry{};
    if (shared) js_field_site_share(b, k);
  }
  b->ctor_fn_shape_id = 0;
  b->instanceof_fn_shape_id = 0;
  // a constructor's memo names identities too
  if (b->ctor_stores != JS_CTOR_STORES_UNKNOWN && b->ctor_stores != JS_CTOR_STORES_NONE)
    js_ctor_memo(b, js_ctor_stores_count(b->ctor_stores))->last_id = 0;
}

int js_prop_cache_init(JSRuntime* rt) {
  rt->prop_cache = static_cast<JSPropCacheEntry*>(
      js_mallocz_rt(rt, sizeof(JSPropCacheEntry) * table_entries(JS_PROP_CACHE_MIN_SETS)));
  rt->prop_cache_mask = JS_PROP_CACHE_MIN_SETS - 1;
  rt->prop_cache_fills = 0;
  rt->prop_cache_clashes = 0;
  rt->prop_cache_shared_hits = 0;
  rt->prop_cache_shared =
      static_cast<JSPropCacheEntry*>(js_mallocz_rt(rt, sizeof(JSPropCacheEntry) << JS_PROP_CACHE_SHARED_BITS));
  return rt->prop_cache && rt->prop_cache_shared ? 0 : -1;
}

void js_prop_cache_free(JSRuntime* rt) {
  js_free_rt(rt, rt->prop_cache);
  rt->prop_cache = nullptr;
  js_free_rt(rt, rt->prop_cache_shared);
  rt->prop_cache_shared = nullptr;
}

void js_prop_cache_clear(JSRuntime* rt) {
  if (rt->prop_cache) memset(rt->prop_cache, 0, sizeof(JSPropCacheEntry) * table_entries(rt->prop_cache_mask + 1));
  if (rt->prop_cache_shared) memset(rt->prop_cache_shared, 0, sizeof(JSPropCacheEntry) << JS_PROP_CACHE_SHARED_BITS);
}

// Gives the table the number of property sets, every entry forgotten; a
// table that cannot be allocated stays as it is.
static void resize(JSRuntime* rt, uint32_t sets) {
  auto* table = static_cast<JSPropCacheEntry*>(js_mallocz_rt(rt, sizeof(JSPropCacheEntry) * table_entries(sets)));
  if (!table) return;
  js_free_rt(rt, rt->prop_cache);
  rt->prop_cache = table;
  rt->prop_cache_mask = sets - 1;
}

void js_prop_cache_trim(JSRuntime* rt) {
  uint32_t sets = rt->prop_cache_mask + 1;
  if (sets > JS_PROP_CACHE_MIN_SETS && remembered_bytes(sets) * 20 > rt->malloc_state.malloc_size)
    resize(rt, JS_PROP_CACHE_MIN_SETS);
}

// The entry of the second table that remembers the lookup of atom from p,
// or null.
static const JSPropCacheEntry* shared_find(JSRuntime* rt, JSObject* p, JSAtom atom) {
  const JSPropCacheEntry* e = prop_cache_shared_entry(rt, prop_cache_shape_id(p), atom);
  return e->atom == atom && e->ids[0] == prop_cache_shape_id(p) ? e : nullptr;
}

static void remember(JSRuntime* rt, JSPropCacheEntry* site, const uint8_t* pc, JSPropCacheEntry* set,
                     JSPropCacheEntry e, bool shared = false);

// The set learns a lookup found in the second table (learn_shared): out
// of line, so that a hit that only copies the entry saves no registers;
// true, for the hit to return.
[[gnu::noinline]] static bool learn_in_set(JSRuntime* rt, JSPropCacheEntry* site, const uint8_t* pc,
                                           JSPropCacheEntry* set, const JSPropCacheEntry* se) {
  remember(rt, site, pc, set, *se, true);
  return true;
}

// A site whose lookup was found in the second table learns it when its set
// has room, and otherwise once in JS_PROP_CACHE_SHARED_LEARN times: a site
// meeting more shapes than its set holds would only push its own entries
// around, while one whose set is full of shapes it no longer meets still
// learns the new one before long.
// The site's own entry always takes the lookup: it is the one checked first.
// True, for the caller's hit to return.
static inline bool learn_shared(JSRuntime* rt, JSPropCacheEntry* site, const uint8_t* pc, const JSPropCacheEntry* se) {
  JSPropCacheEntry* set = prop_cache_set(rt, pc);
  if (set[JS_PROP_CACHE_WAYS - 1].atom == JS_ATOM_NULL ||
      ++rt->prop_cache_shared_hits % JS_PROP_CACHE_SHARED_LEARN == 0)
    return learn_in_set(rt, site, pc, set, se);
  if (site) *site = *se;
  return true;
}

// The slot of atom among the own properties of p, or -1.
static int own_slot(JSObject* p, JSAtom atom) {
  JSShapeProperty* prs = find_own_property1(p, atom);
  return prs ? static_cast<int>(prs - get_shape_prop(p->shape)) : -1;
}

// The newest entry is the site's own (when it has one) and goes first in
// the set, the others moving down one place, the last one out, so a site
// that meets a few shapes keeps them all. A property lookup goes to the
// second table as well, unless it was just found there (shared).
static void remember(JSRuntime* rt, JSPropCacheEntry* site, const uint8_t* pc, JSPropCacheEntry* set,
                     JSPropCacheEntry e, bool shared) {
  e.site = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pc));
  if (site) *site = e;
  const int last = JS_PROP_CACHE_WAYS - 1;
  if (!shared) *prop_cache_shared_entry(rt, e.ids[0], e.atom) = e;
  // the table grows when at least a quarter of the entries written push
  // out those of another site
  if (set[last].atom != JS_ATOM_NULL && set[last].site != e.site) rt->prop_cache_clashes++;
  uint32_t sets = rt->prop_cache_mask + 1;
  if (++rt->prop_cache_fills >= JS_PROP_CACHE_GROW_FILLS * sets) {
    bool crowded = rt->prop_cache_clashes * 4 >= rt->prop_cache_fills;
    rt->prop_cache_fills = 0;
    rt->prop_cache_clashes = 0;
    // the doubled table (weighed with a context's global bindings) stays
    // within a twentieth of the memory in use
    size_t doubled = remembered_bytes(2 * sets);
    if (crowded && sets < JS_PROP_CACHE_MAX_SETS && doubled * 20 <= rt->malloc_state.malloc_size) {
      resize(rt, 2 * sets);
      return;  // the set is gone with the old table
    }
  }
  for (int k = last; k > 0; k--) set[k] = set[k - 1];
  set[0] = e;
}

JSValue js_prop_cache_read(JSContext* ctx, const void* site, JSValueConst obj, JSAtom atom) {
  const uint8_t* pc = static_cast<const uint8_t*>(site);
  JSValue val;
  if (prop_cache_get(ctx->rt, &prop_cache_no_site, pc, obj, atom, &val) ||
      js_prop_cache_get_miss(ctx, nullptr, pc, obj, atom, &val))
    return val;
  return JS_GetProperty(ctx, obj, atom);
}

// The walk of a read found in neither table: the first one at its site,
// or one the second table lost. p is the first object, id the word its
// entry is kept by (p's own, for a receiver p already known to be plain
// for the key). Out of line, so that the shared table's hits
// (js_prop_cache_get_miss) save no registers.
[[gnu::noinline]] static bool get_walk(JSRuntime* rt, JSPropCacheEntry* site, const uint8_t* pc, JSObject* p,
                                       uint32_t id, JSAtom atom, JSValue* pval) {
  JSPropCacheEntry e{};
  e.atom = atom;
  for (;;) {
    bool room = e.depth < JS_PROP_CACHE_DEPTH;
    if (room) e.ids[e.depth] = id;
    e.depth++;
    int slot = own_slot(p, atom);
    if (slot >= 0) {
      uint32_t flags = get_shape_prop(p->shape)[slot].flags;
      if ((flags & JS_PROP_TMASK) != JS_PROP_NORMAL) return false;
      *pval = JS_DupValue(nullptr, p->prop[slot].value);
      if (room) {
        e.slot = static_cast<uint32_t>(slot);
        e.found = JS_PROP_CACHE_FOUND;
        if (e.depth > 1) {
          e.epoch = rt->proto_epoch;
          e.holder = p;
        }
        if (e.depth == 1 && (flags & (JS_PROP_WRITABLE | JS_PROP_LENGTH)) == JS_PROP_WRITABLE)
          e.found |= JS_PROP_CACHE_WRITABLE;
        remember(rt, site, pc, prop_cache_set(rt, pc), e);
      }
      return true;
    }
    JSObject* last = p;
    p = p->shape->proto;
    if (!p) {
      *pval = JS_UNDEFINED;
      if (room && e.depth > 1) {
        e.epoch = rt->proto_epoch;
        e.holder = last;
      }
      if (room) remember(rt, site, pc, prop_cache_set(rt, pc), e);
      return true;
    }
    if (!prop_cache_plain(p, atom)) return false;
    id = prop_cache_shape_id(p);
  }
}

// A read from a string, a number or a boolean of a key it does not own
// finds what the realm's prototype of its kind and that one's chain hold
// for it (prop_cache_primitive_proto). String.prototype is a String wrapper,
// whose exotic part answers index keys only, and the other two are not
// exotic, so every key read here lives in their shapes. Their lookups are
// kept under the prototype's identity with both kind bits set, a word no
// object carries (an object is opaque, indexed or neither): no read from
// an object takes such an entry, and no write meets one. Out of line:
// objects never come here.
[[gnu::noinline]] static bool get_miss_primitive(JSContext* ctx, JSPropCacheEntry* site, const uint8_t* pc,
                                                 JSValueConst obj, JSAtom atom, JSValue* pval) {
  JSObject* sp = prop_cache_primitive_proto(ctx, obj, atom);
  if (!sp) return false;
  JSRuntime* rt = ctx->rt;
  uint32_t id = prop_cache_shape_id(sp) | JS_OBJECT_ID_KINDS;
  uint64_t key = prop_cache_primitive_key(sp, atom);
  const JSPropCacheEntry* e =
      site && prop_cache_key(site) == key ? site : prop_cache_find_key(prop_cache_set(rt, pc), key);
  bool shared = false;
  if (!e) {
    const JSPropCacheEntry* se = prop_cache_shared_entry(rt, id, atom);
    if (prop_cache_key(se) == key) {
      e = se;
      shared = true;
    }
  }
  if (e) {
    if (JSObject* holder = e->depth > 1 ? prop_cache_read_holder(rt, e, sp) : sp) {
      *pval = (e->found & JS_PROP_CACHE_FOUND) ? prop_cache_dup(holder->prop[e->slot].value) : JS_UNDEFINED;
      if (shared) return learn_shared(rt, site, pc, e);
      if (site && e != site) *site = *e;
      return true;
    }
  }
  return get_walk(rt, site, pc, sp, id, atom, pval);
}

// Whether the site's own entry, which found atom as an own data property
// (a writable one for a writing entry) in some slot, answers for p, of
// another shape, because p holds atom as such a property in that slot too
// (slot_holds): objects of many kinds built alike (a base constructor's
// fields stored first under many subclasses) keep a field in one slot, and
// a site meeting more of their shapes than its set holds reads them all
// through the one entry.
static bool slot_fits(const JSPropCacheEntry* site, const JSObject* p, JSAtom atom) {
  return site->atom == atom &&
         (site->found & ~(JS_PROP_CACHE_WRITABLE | JS_PROP_CACHE_SAME_SLOT)) == JS_PROP_CACHE_FOUND &&
         site->depth == 1 && prop_cache_slot_holds(site, p, atom);
}

// The misses' first check, for a site's own entry whose first shape is not
// p's: when the entry answers for p (slot_fits), it names p's shape, which
// it fits as it stands (it claims no more than p's property gives), so that
// the next objects of p's kind find it first, and is marked
// JS_PROP_CACHE_SAME_SLOT, so that its next miss comes here without a look
// at the set; a failure takes the mark away. Sites meeting shapes that
// keep the key in different slots find them in their set and never come
// here, and the check stays out of the inline path, whose few instructions
// every hit runs.
[[gnu::always_inline]] static inline bool same_slot(JSPropCacheEntry* site, const JSObject* p, JSAtom atom) {
  if (!slot_fits(site, p, atom)) {
    site->found &= ~JS_PROP_CACHE_SAME_SLOT;
    return false;
  }
  site->ids[0] = prop_cache_shape_id(p);
  site->found |= JS_PROP_CACHE_SAME_SLOT;
  return true;
}

static bool get_miss_rest(JSContext* ctx, JSPropCacheEntry* site, const uint8_t* pc, JSValueConst obj, JSAtom atom,
                          JSValue* pval);

// A marked site's miss (the next kind of object its field is read from,
// in a run of objects of many kinds that keep it in one slot) is answered
// first, by the check the interpreter's field read makes itself before it
// calls here (prop_cache_get_marked), which needs none of the registers
// the rest of the miss saves; anything else, a failed check included
// (which takes the mark away), goes to the rest.
bool js_prop_cache_get_miss(JSContext* ctx, JSPropCacheEntry* site, const uint8_t* pc, JSValueConst obj, JSAtom atom,
                            JSValue* pval) {
#ifndef NDEBUG
  if (site && (site->found & JS_PROP_CACHE_SAME_SLOT) && prop_cache_is_object(obj))
    js_assert(slot_fits(site, JS_VALUE_GET_OBJ(obj), atom) == prop_cache_slot_holds(site, JS_VALUE_GET_OBJ(obj), atom));
#endif
  // an entry that several instructions name takes no lookup
  if (site && (site->found & JS_PROP_CACHE_SHARED_SITE)) site = nullptr;
  if (site && prop_cache_get_marked(site, obj, atom, pval)) return true;
  return get_miss_rest(ctx, site, pc, obj, atom, pval);
}

// The rest of a read's miss, out of line (js_prop_cache_get_miss).
[[gnu::noinline]] static bool get_miss_rest(JSContext* ctx, JSPropCacheEntry* site, const uint8_t* pc, JSValueConst obj,
                                            JSAtom atom, JSValue* pval) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return get_miss_primitive(ctx, site, pc, obj, atom, pval);
  JSRuntime* rt = ctx->rt;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  if (site) {
    // an object of another shape holding the key where the site's own
    // entry found it (plain for the key, which the check tests)
    bool marked = site->found & JS_PROP_CACHE_SAME_SLOT;
    if (same_slot(site, p, atom)) {
      *pval = prop_cache_dup(p->prop[site->slot].value);
      return true;
    }
    // the lookup of a marked site left its set unread
    if (const JSPropCacheEntry* e = marked ? prop_cache_find(prop_cache_set(rt, pc), p, atom) : nullptr) {
      if (JSObject* holder = e->depth > 1 ? prop_cache_read_holder(rt, e, p) : p) {
        *pval = (e->found & JS_PROP_CACHE_FOUND) ? prop_cache_dup(holder->prop[e->slot].value) : JS_UNDEFINED;
        return true;
      }
    }
  }
  if (!prop_cache_plain(p, atom)) return false;
  if (const JSPropCacheEntry* se = shared_find(rt, p, atom)) {
    JSObject* holder = se->depth > 1 ? prop_cache_read_holder(rt, se, p) : p;
    if (holder) {
      *pval = (se->found & JS_PROP_CACHE_FOUND) ? prop_cache_dup(holder->prop[se->slot].value) : JS_UNDEFINED;
      return learn_shared(rt, site, pc, se);
    }
  }
  return get_walk(rt, site, pc, p, prop_cache_shape_id(p), atom, pval);
}

// A receiver the general routine would add a property to directly.
static bool can_add(const JSObject* p) { return p->class_id == JS_CLASS_OBJECT && !p->is_exotic && p->extensible; }

// The new own property atom of p with the value val, as the general routine
// adds it; false (val left) when it cannot be made.
static bool add_own(JSContext* ctx, JSObject* p, JSAtom atom, JSValue val) {
  JSProperty* pr = add_property(ctx, p, atom, JS_PROP_C_W_E);
  if (!pr) {
    JS_FreeValue(ctx, JS_GetException(ctx));  // the general routine tries again and throws
    return false;
  }
  pr->value = val;
  return true;
}

// The identity an addition's entry keeps of the shape p took on adding a
// property to the shape old (one of its two newest): 0 when p's shape
// is not one the next addition can take from old (a shape of its own, or
// one found in the shape table only). Only a shape made from old holds it,
// so old is read only once p's shape is known to hold it.
static uint32_t next_shape_id(const JSShape* old, const JSObject* p) {
  const JSShape* sh = p->shape;
  return sh->parent == old && (old->last_child == sh || old->prior_child == sh) ? sh->id : 0;
}

// Whether an addition below the entry's object shadows it as it stands: a
// writable data property, or a writable lazy one (made, when first read,
// into a data property with the same flags; the general routine makes it
// on the way, which nothing can tell from making it later).
static bool shadowed_as_is(uint32_t flags) {
  uint32_t kind = flags & JS_PROP_TMASK;
  return (flags & JS_PROP_WRITABLE) && (kind == JS_PROP_NORMAL || kind == JS_PROP_AUTOINIT);
}

// What an addition made below an object of shape sh meets in it, worked
// out once for each identity: entries shadowed as they stand, and anything
// else (a setter, a read-only property), which is the general routine's.
// Prototypes keep their methods as writable data, and the built-in ones
// hold one accessor or a few, so one other entry is named.
static JSShapeAddsFact adds_fact(JSShape* sh) {
  if (sh->adds_fact != JS_SHAPE_ADDS_UNKNOWN) return static_cast<JSShapeAddsFact>(sh->adds_fact);
  JSShapeAddsFact fact = JS_SHAPE_ADDS_ALL;
  const JSShapeProperty* prs = get_shape_prop(sh);
  for (int i = 0; i < sh->prop_count; i++) {
    if (prs[i].atom == JS_ATOM_NULL || shadowed_as_is(prs[i].flags)) continue;
    if (fact == JS_SHAPE_ADDS_ONE) {
      fact = JS_SHAPE_ADDS_SOME;
      break;
    }
    fact = JS_SHAPE_ADDS_ONE;
    sh->adds_other = prs[i].atom;
  }
  sh->adds_fact = fact;
  return fact;
}

// Whether a write of atom to a plain extensible object whose chain goes on
// at q would add an own property as far as q and every object above it
// are concerned, without a search of their properties.
[[gnu::always_inline]] static inline bool chain_adds(JSObject* q, JSAtom atom) {
  for (; q; q = q->shape->proto) {
    if (!prop_cache_plain(q, atom)) return false;
    JSShapeAddsFact fact = adds_fact(q->shape);
    if (fact == JS_SHAPE_ADDS_SOME || (fact == JS_SHAPE_ADDS_ONE && q->shape->adds_other == atom)) return false;
  }
  return true;
}

// Whether the remembered addition e (matched on p's shape) still holds for
// p: its identities match, and for an entry under a long chain the rest of
// the chain adds too, which the entry then keeps as its epoch's fact (a
// table entry or a site's own; the receiver's shape pins the chain while
// no prototype changes its identity word).
[[gnu::always_inline]] static inline bool addition_holds(JSRuntime* rt, const JSPropCacheEntry* e, JSObject* p,
                                                         JSAtom atom) {
  if (e->depth < JS_PROP_CACHE_DEPTH || e->ids[JS_PROP_CACHE_DEPTH - 1] != JS_PROP_CACHE_LONG_CHAIN)
    return e->depth == 1 || prop_cache_read_holder(rt, e, p);
  if (e->epoch == rt->proto_epoch) return true;
  for (uint32_t k = 1; k < JS_PROP_CACHE_DEPTH - 1; k++) {
    p = p->shape->proto;
    if (prop_cache_shape_id(p) != e->ids[k]) return false;
  }
  if (!chain_adds(p->shape->proto, atom)) return false;
  const_cast<JSPropCacheEntry*>(e)->epoch = rt->proto_epoch;
  return true;
}

// A write of atom that the receiver p (without that own property) would
// take as a new property: walks the prototypes as the general routine does
// and remembers the walk (under a long chain, when the rest of the chain
// adds as chain_adds says).
static bool add_miss(JSContext* ctx, JSPropCacheEntry* site, const uint8_t* pc, JSObject* p, JSAtom atom, JSValue val) {
  if (!can_add(p)) return false;
  JSPropCacheEntry e{};
  e.atom = atom;
  e.found = JS_PROP_CACHE_ADD;
  e.ids[0] = prop_cache_shape_id(p);
  int depth = 1;
  JSObject* last = p;  // the object the walk ends at
  for (JSObject* q = p->shape->proto; q; q = q->shape->proto) {
    if (!prop_cache_plain(q, atom)) return false;
    if (depth < JS_PROP_CACHE_DEPTH) e.ids[depth] = prop_cache_shape_id(q);
    depth++;
    last = q;
    int slot = own_slot(q, atom);
    if (slot >= 0) {
      // a writable data property is shadowed; anything else is the
      // general routine's (a setter, a read-only or lazy property)
      uint32_t flags = get_shape_prop(q->shape)[slot].flags;
      if ((flags & (JS_PROP_TMASK | JS_PROP_WRITABLE)) != JS_PROP_WRITABLE) return false;
      e.found |= JS_PROP_CACHE_FOUND;
      e.slot = static_cast<uint32_t>(slot);
      break;
    }
  }
  bool room = depth <= JS_PROP_CACHE_DEPTH;
  if (!room) {
    JSObject* q = p;
    for (int k = 1; k < JS_PROP_CACHE_DEPTH; k++) q = q->shape->proto;
    if (chain_adds(q, atom)) {
      room = true;
      depth = JS_PROP_CACHE_DEPTH;
      e.found = JS_PROP_CACHE_ADD;
      e.ids[JS_PROP_CACHE_DEPTH - 1] = JS_PROP_CACHE_LONG_CHAIN;
    }
  }
  e.depth = static_cast<uint8_t>(room ? depth : 0);
  // an addition under a long chain checks on past the identities it names
  bool long_chain = depth == JS_PROP_CACHE_DEPTH && e.ids[JS_PROP_CACHE_DEPTH - 1] == JS_PROP_CACHE_LONG_CHAIN;
  if (room && depth > 1) {
    e.epoch = ctx->rt->proto_epoch;
    e.holder = long_chain ? nullptr : last;
  }
  const JSShape* old = p->shape;
  bool added = add_own(ctx, p, atom, val);
  if (added) prop_cache_set_next_id(&e, next_shape_id(old, p));
  if (added && room) remember(ctx->rt, site, pc, prop_cache_set(ctx->rt, pc), e);
  return added;
}

// Adds atom to p (a plain extensible object that the remembered addition
// e holds for) by the shape e names: 1 when done (val consumed), 0 when
// that shape is not one p can take, -1 when out of memory (val left: the
// general routine tries again and throws).
static int add_by_entry(JSContext* ctx, const JSPropCacheEntry* e, JSObject* p, JSValue val) {
  JSShape* next = prop_cache_next_shape(p->shape, prop_cache_next_id(e));
  if (!next) return 0;
  if (JSProperty* pr = js_object_take_child_shape(ctx, p, next)) {
    pr->value = val;
    return 1;
  }
  JS_FreeValue(ctx, JS_GetException(ctx));
  return -1;
}

// A remembered addition ae that holds for p (js_prop_cache_put_miss), where
// the inline path could not take it, out of line.
[[gnu::noinline]] static bool add_as_remembered(JSContext* ctx, JSPropCacheEntry* site, JSObject* p, JSAtom atom,
                                                JSValue val, const JSPropCacheEntry* ae) {
  // an entry that fills every identity names its next shape in its slot,
  // which the inline path does not read: the shape is taken here
  if (ae->depth >= JS_PROP_CACHE_DEPTH) {
    if (int done = add_by_entry(ctx, ae, p, val)) return done > 0;
  }
  // the shape made from p's last went to another addition: the site's
  // own entry follows the one this addition leads to
  const JSShape* old = p->shape;
  bool added = add_own(ctx, p, atom, val);
  if (added && ae == site) prop_cache_set_next_id(site, next_shape_id(old, p));
  return added;
}

// The rest of a write's miss (js_prop_cache_put_miss) when no remembered
// addition holds, out of line.
[[gnu::noinline]] static bool put_miss_rest(JSContext* ctx, JSPropCacheEntry* site, const uint8_t* pc, JSObject* p,
                                            JSAtom atom, JSValue val) {
  const JSPropCacheEntry* se = shared_find(ctx->rt, p, atom);
  // a site that meets more receivers than its set holds (a constructor
  // shared by many kinds of objects) finds their additions there
  if (se && (se->found & JS_PROP_CACHE_ADD) && can_add(p) && addition_holds(ctx->rt, se, p, atom)) {
    if (int done = add_by_entry(ctx, se, p, val)) {
      if (done > 0) learn_shared(ctx->rt, site, pc, se);
      return done > 0;
    }
  }
  if (se && (se->found & JS_PROP_CACHE_WRITABLE)) {
    learn_shared(ctx->rt, site, pc, se);
    set_value(ctx, &p->prop[se->slot].value, val);
    return true;
  }
  int slot = own_slot(p, atom);
  if (slot < 0) return add_miss(ctx, site, pc, p, atom, val);
  if ((get_shape_prop(p->shape)[slot].flags & (JS_PROP_TMASK | JS_PROP_WRITABLE | JS_PROP_LENGTH)) != JS_PROP_WRITABLE)
    return false;
  JSPropCacheEntry e{};
  e.atom = atom;
  e.depth = 1;
  e.found = JS_PROP_CACHE_FOUND | JS_PROP_CACHE_WRITABLE;
  e.slot = static_cast<uint32_t>(slot);
  e.ids[0] = prop_cache_shape_id(p);
  remember(ctx->rt, site, pc, prop_cache_set(ctx->rt, pc), e);
  JSValue* pv = &p->prop[slot].value;
  JSValue old_val = *pv;
  *pv = val;
  JS_FreeValue(ctx, old_val);
  return true;
}

bool js_prop_cache_put_miss(JSContext* ctx, JSPropCacheEntry* site, const uint8_t* pc, JSValueConst obj, JSAtom atom,
                            JSValue val) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return false;
  if (site && (site->found & JS_PROP_CACHE_SHARED_SITE)) site = nullptr;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  // an exotic or stored receiver takes its writes through its own hooks,
  // and no entry may be made for it (a read hitting one skips the check)
  if (!prop_cache_plain(p, atom)) return false;
  // the writes' own entries answer for other shapes as the reads' do: a
  // marked one first (its lookup left the set unread), else once the set
  // has no entry
  bool marked = site && (site->found & JS_PROP_CACHE_SAME_SLOT);
  if (marked && (site->found & JS_PROP_CACHE_WRITABLE) && same_slot(site, p, atom)) {
    set_value(ctx, &p->prop[site->slot].value, val);
    return true;
  }
  // a remembered addition: the same shapes on the way
  const JSPropCacheEntry* ae = prop_cache_lookup(ctx->rt, site ? site : &prop_cache_no_site, pc, p, atom);
  if (!ae && !marked && site && (site->found & JS_PROP_CACHE_WRITABLE) && same_slot(site, p, atom)) {
    set_value(ctx, &p->prop[site->slot].value, val);
    return true;
  }
  if (!ae || !(ae->found & JS_PROP_CACHE_ADD) || !can_add(p) || !addition_holds(ctx->rt, ae, p, atom))
    return put_miss_rest(ctx, site, pc, p, atom, val);
  // An addition under a chain that fills the entry (which the inline path
  // leaves here) takes the shape its slot names; when that shape keeps the
  // object's slots, nothing else is needed and nothing is called: a
  // compiler's nodes, built under long class chains, add most of their
  // fields so.
  if (ae->depth >= JS_PROP_CACHE_DEPTH) {
    JSShape* next = prop_cache_next_shape(p->shape, prop_cache_next_id(ae));
    if (next && next->prop_size == p->shape->prop_size) {
      js_object_take_child_shape(ctx, p, next)->value = val;
      return true;
    }
  }
  return add_as_remembered(ctx, site, p, atom, val, ae);
}
