// The contexts' remembered global bindings: the misses and the clearing.
#include "engine/jsengine/core/js_global_cache.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_shape.h"

JSValue* js_global_cache_miss(JSContext* ctx, JSAtom atom, bool write) {
  if (!prop_cache_is_object(ctx->global_var_obj) || !prop_cache_is_object(ctx->global_obj)) return nullptr;
  JSObject* scope = JS_VALUE_GET_OBJ(ctx->global_var_obj);
  JSObject* holder = scope;
  JSGlobalCacheEntry e{};
  e.atom = atom;
  e.scope_id = prop_cache_shape_id(scope);
  JSShapeProperty* prs = find_own_property1(scope, atom);
  if (!prs) {
    holder = JS_VALUE_GET_OBJ(ctx->global_obj);
    // a global object that keeps the name elsewhere than in its shape
    // answers through the general routine
    if (!prop_cache_plain(holder, atom)) return nullptr;
    prs = find_own_property1(holder, atom);
    if (!prs) return nullptr;
    e.global_id = prop_cache_shape_id(holder);
  }
  uint32_t slot = static_cast<uint32_t>(prs - get_shape_prop(holder->shape));
  if ((prs->flags & JS_PROP_TMASK) != JS_PROP_NORMAL) return nullptr;
  // a binding in its dead zone is not remembered: the general routine throws
  if (holder == scope && JS_IsUninitialized(scope->prop[slot].value)) return nullptr;
  // an array's length is never written straight (the global object is no
  // array, but its flags say what a write needs)
  bool writable = (prs->flags & (JS_PROP_WRITABLE | JS_PROP_LENGTH)) == JS_PROP_WRITABLE;
  if (write && !writable) return nullptr;
  e.read_only = writable ? 0 : 1;
  e.value = &holder->prop[slot].value;
  // the new entry goes first; the set never holds one key twice (a key
  // found again replaces its own entry), so a lookup stops at the first
  JSGlobalCacheEntry* set = global_cache_set(ctx, atom);
  if (global_cache_key(&set[0]) != global_cache_key(&e)) set[1] = set[0];
  set[0] = e;
  return e.value;
}

void js_global_cache_clear(JSRuntime* rt) {
  list_head* el;
  list_for_each(el, &rt->context_list) {
    JSContext* ctx = list_entry(el, JSContext, link);
    memset(ctx->global_cache, 0, sizeof(ctx->global_cache));
  }
}
