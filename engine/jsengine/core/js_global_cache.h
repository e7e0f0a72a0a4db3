// Remembered global variable lookups: the fast path of the instructions
// that read and write a global variable by name (get_var, get_var_undef,
// put_var).
//
// A global name resolves first in the context's lexical scope (the
// top-level let, const and class bindings, ctx->global_var_obj), then on
// the global object. Each context keeps its own table of the bindings its
// code reached (JSContext::global_cache), placed by the name's atom: every
// instruction naming one global shares the entry of that binding, so one
// miss serves all of them, and a realm never sees another's bindings.
//
// An entry names the lexical scope's shape identity when it was made and,
// for a property of the global object, that object's identity. A shape's
// identity changes with any change of its entries, their flags or its
// prototype, so a declaration, a deletion, a redefinition as an accessor or
// as read-only, or a new lexical binding that hides a global property makes
// the entry stop matching: nothing is ever searched for and dropped. The
// entry keeps the address of the binding's value: an object's slots move
// only when it takes another shape or its shape grows, which renews its
// identity word, and a growth that fails for want of memory leaves them
// where they were (resize_properties). A lexical binding is remembered only
// once initialised, and a read through its entry checks the value again,
// so a read in its dead zone takes the general routine, which throws.
// Entries hold no reference (both objects live as long as the context);
// when the identities wrap around, every context's table is forgotten
// (js_global_cache_clear, from js_shape_renew_id).
//
// Costs: a hit reads one set of two entries, compares the name and the
// scope's identity as one word and, for a global object property, that
// object's identity, and reads the value where the entry points, without
// a look at either object's slots; a write also tests the entry's
// read-only flag. A miss
// looks the name up among the two objects' own properties and remembers it
// in the set's first place (the other moving to the second, the second
// dropped); a name that needs more than a plain data property (an accessor,
// a lazy or exotic property, an absent name) is not remembered and the
// general routine runs every time.
#pragma once

#include <stdint.h>
#include <string.h>

#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_prop_cache.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

// The name and scope identity of an entry as one word (the atom in the low
// half, as the entry lays them out on this little-endian machine).
static inline uint64_t global_cache_key(const JSGlobalCacheEntry* e) {
  static_assert(offsetof(JSGlobalCacheEntry, scope_id) == sizeof(JSAtom), "the name and the scope make one word");
  uint64_t k;
  memcpy(&k, e, sizeof(k));
  return k;
}

// The first entry of the set of atom in ctx's table.
static inline JSGlobalCacheEntry* global_cache_set(JSContext* ctx, JSAtom atom) {
  return &ctx->global_cache[(atom & (JS_GLOBAL_CACHE_SETS - 1)) * JS_GLOBAL_CACHE_WAYS];
}

// The slot of the global variable atom as ctx's code sees it, remembered:
// the lexical scope's own binding when initialised, or the global object's
// own data property behind a scope without that name; for a write, a
// writable one only. Null when nothing remembered matches (the general
// routine, or js_global_cache_miss, runs).
static inline JSValue* js_global_cache_slot(JSContext* ctx, JSAtom atom, bool write) {
  static_assert(JS_GLOBAL_CACHE_WAYS == 2, "a lookup checks two entries");
#ifndef NDEBUG
  js_assert(prop_cache_is_object(ctx->global_var_obj));
#endif
  JSObject* scope = JS_VALUE_GET_OBJ(ctx->global_var_obj);
  const JSGlobalCacheEntry* e = global_cache_set(ctx, atom);
  uint64_t key = static_cast<uint64_t>(prop_cache_shape_id(scope)) << 32 | atom;
  if (global_cache_key(e) != key && global_cache_key(++e) != key) return nullptr;
  if (write && e->read_only) return nullptr;
  if (e->global_id == 0) return JS_IsUninitialized(*e->value) ? nullptr : e->value;
  if (prop_cache_shape_id(JS_VALUE_GET_OBJ(ctx->global_obj)) != e->global_id) return nullptr;
  return e->value;
}

// The slot js_global_cache_slot gives, looked up and remembered; null when
// more than a plain data property may be involved (or, for a write, the
// binding is read-only), which leaves the work to the general routine.
JSValue* js_global_cache_miss(JSContext* ctx, JSAtom atom, bool write);

// Forgets every context's remembered bindings (the shape identities they
// name are about to be handed out again).
void js_global_cache_clear(JSRuntime* rt);
