// Constructors whose body only stores values into fields of this: `this.x =
// x; this.next = null;` and nothing else. `new` on such a function can give
// the object its final shape and fill its slots at once, without a frame,
// when every store's remembered addition still holds (js_object.cpp,
// js_construct_script): the object is new and unseen, no store can run
// code or fail, so nothing could tell the two apart.
//
// A recognised body is, in final code: `push_this`, the store of this into
// its local (`set_loc*`, which keeps it on the stack for the first store,
// or `put_loc*`), an optional `check_ctor`, then one to
// JS_OBJECT_INLINE_SLOTS stores, each a read of this's local (but for the
// first after `set_loc*`), a value and `put_field_site`, and `return_undef`.
// A value is a parameter (`get_arg*`) or a constant without a reference
// count (`undefined`, `null`, the booleans, the small integer pushes).
#pragma once

#include <stdint.h>

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_prop_cache.h"
#include "engine/jsengine/dvjs_engine.h"

// JSFunctionBytecode::ctor_stores before the first construction looked
#define JS_CTOR_STORES_UNKNOWN 0u
// ... and when the body is anything else
#define JS_CTOR_STORES_NONE 1u

// One store of such a body, read once from the code: the key, the number
// of the instruction's field entry and the value, a parameter (arg) or,
// when arg is JS_CTOR_STORE_CONSTANT, the constant.
#define JS_CTOR_STORE_CONSTANT 0xffff
struct JSCtorStore {
  JSValue constant;
  JSAtom atom;
  uint16_t site;
  uint16_t arg;
};

// What the last construction by the stores found, kept after the stores:
// the identity of the shape it ended at (0: none) when every shape on its
// way was the newest made from the one before, and the identities of the
// prototypes every store's addition was checked against (ids[1] up to
// ids[depth - 1], as an entry names them; the deepest store's). A later
// construction that walks as many newest shapes from its start shape to a
// shape of that identity, under prototypes of those identities, meets
// additions that all still hold: a shape's identity names its entries, and
// a prototype's names everything an addition meets there (no identity is
// handed out twice until they wrap around, when js_field_sites_clear
// forgets this too).
struct JSCtorMemo {
  uint32_t last_id;
  uint32_t depth;
  uint32_t ids[JS_PROP_CACHE_DEPTH];
  // the runtime's prototype epoch when the prototypes last matched ids:
  // while it stands they still do (js_object_id_changed)
  uint64_t epoch;
  // the room of the objects made along that way while the shape it ended
  // at has no child (0: not known), the same at each such construction
  uint32_t room;
};

// What the body of b is (JS_CTOR_STORES_NONE, or the count of its stores in
// bits 8 and up), read from the code; for such a body, its stores follow
// the function's field entries in their block (js_ctor_stores), grown for
// them, and then its memo (js_ctor_memo), empty at first. Kept in b->ctor_stores; a block that cannot grow leaves the
// body taken as any other. Called once, at the first construction, when no frame of b can be running (such a body calls
// nothing).
uint32_t js_ctor_stores_make(JSContext* ctx, JSFunctionBytecode* b);

// The same test without the stores (b untouched).
uint32_t js_ctor_stores_of(const JSFunctionBytecode* b);

static inline uint32_t js_ctor_stores_count(uint32_t stores) { return stores >> 8; }

// The stores of b, when b->ctor_stores counts some.
static inline const JSCtorStore* js_ctor_stores(const JSFunctionBytecode* b) {
  return reinterpret_cast<const JSCtorStore*>(b->field_sites + b->field_site_count);
}

// The memo of b's count stores (js_ctor_stores_count(b->ctor_stores)).
static inline JSCtorMemo* js_ctor_memo(const JSFunctionBytecode* b, uint32_t count) {
  return reinterpret_cast<JSCtorMemo*>(reinterpret_cast<JSCtorStore*>(b->field_sites + b->field_site_count) + count);
}

// The value a store gives for a call with argc arguments argv (not counted).
static inline JSValue js_ctor_store_value(const JSCtorStore* st, int argc, JSValueConst* argv) {
  if (st->arg == JS_CTOR_STORE_CONSTANT) return st->constant;
  return st->arg < argc ? argv[st->arg] : JS_UNDEFINED;
}
