// Proxy objects: the Proxy constructor, Proxy.revocable and the thirteen
// internal operations of a proxy. Each operation looks its trap up on the
// handler, forwards to the target when the trap is absent, and otherwise
// checks the trap's answer against the target before trusting it.
#include "engine/jsengine/builtins/js_builtin_proxy.h"
#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_exotic.h"
#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

// Reads the union without checking the class, so the object passed in has to be a proxy already.
static JSProxyData* proxy_data_of(JSValueConst obj) { return JS_VALUE_GET_OBJ(obj)->u.proxy_data; }

// Throws and returns -1, so an operation with an int result can return this call directly.
// js_proxy_get ignores the -1 and returns JS_EXCEPTION itself.
static int proxy_fail(JSContext* ctx, const char* what) {
  JS_ThrowTypeError(ctx, "proxy: inconsistent %s", what);
  return -1;
}

// Calls trap(target, key, extra...) with the handler as this; the key atom
// becomes a string or a symbol. Takes over the trap.
static JSValue proxy_call_trap_key(JSContext* ctx, JSValue method, JSProxyData* s, JSAtom prop, int extra_count,
                                   JSValueConst* extra) {
  // Once called, this function owns the trap, so the early exit has to free it. Otherwise
  // JS_CallFree releases it.
  JSValue prop_val = JS_AtomToValue(ctx, prop);
  if (JS_IsException(prop_val)) {
    JS_FreeValue(ctx, method);
    return JS_EXCEPTION;
  }
  // Two of the four slots are taken by target and key, so extra_count can be at most 2. The set
  // trap uses both, for value and receiver; the define trap uses one, for the descriptor object.
  JSValueConst args[4] = {s->target, prop_val, JS_UNDEFINED, JS_UNDEFINED};
  for (int i = 0; i < extra_count; i++) args[2 + i] = extra[i];
  JSValue ret = JS_CallFree(ctx, method, s->handler, 2 + extra_count, args);
  JS_FreeValue(ctx, prop_val);
  return ret;
}

// ---- own properties --------------------------------------------------------------------------------

static int js_proxy_get_own_property(JSContext* ctx, JSPropertyDescriptor* pdesc, JSValueConst obj, JSAtom prop) {
  // Shows the pattern the operations below share. get_proxy_method yields null when an exception
  // is already pending, and leaves method undefined when the handler has no such trap. Otherwise
  // method is an owned reference that must reach JS_CallFree or JS_FreeValue on each path.
  JSValue method;
  JSProxyData* s = get_proxy_method(ctx, &method, obj, JS_ATOM_getOwnPropertyDescriptor);
  if (!s) return -1;
  if (JS_IsUndefined(method)) return JS_GetOwnProperty(ctx, pdesc, s->target, prop);
  JSValue trap_result = proxy_call_trap_key(ctx, method, s, prop, 0, nullptr);
  if (JS_IsException(trap_result)) return -1;
  // A trap may answer undefined for an absent property or an object describing it. Null, numbers
  // and other primitives are refused.
  if (!JS_IsUndefined(trap_result) && !JS_IsObject(trap_result)) {
    JS_FreeValue(ctx, trap_result);
    return proxy_fail(ctx, "getOwnPropertyDescriptor");
  }
  // The target's property goes into a local descriptor, so the caller's pdesc stays untouched
  // until the trap's answer has passed the checks.
  JSPropertyDescriptor target_desc;
  int target_res = JS_GetOwnProperty(ctx, &target_desc, s->target, prop);
  if (target_res < 0) {
    JS_FreeValue(ctx, trap_result);
    return -1;
  }
  // From here on just the flags matter, so the target's values are released at once. Zero flags
  // stand for an absent property, and target_res tells that apart from a property whose flags are
  // all clear.
  int target_flags = 0;
  if (target_res) {
    target_flags = target_desc.flags;
    js_free_desc(ctx, &target_desc);
  }
  // The trap may hide a property the target has, but only a configurable one on an extensible
  // target. If the target lacks the property too, there is nothing to contradict.
  if (JS_IsUndefined(trap_result)) {
    if (!target_res) return 0;
    if (!(target_flags & JS_PROP_CONFIGURABLE)) return proxy_fail(ctx, "getOwnPropertyDescriptor");
    int ext = JS_IsExtensible(ctx, s->target);
    if (ext < 0) return -1;
    if (!ext) return proxy_fail(ctx, "getOwnPropertyDescriptor");
    return 0;
  }
  // Asked before the answer is converted, because both steps can run script (a target that is
  // itself a proxy, getters on the answer), which makes their order observable.
  int ext = JS_IsExtensible(ctx, s->target);
  if (ext < 0) {
    JS_FreeValue(ctx, trap_result);
    return -1;
  }
  JSPropertyDescriptor result_desc;
  int ret = js_obj_to_desc(ctx, &result_desc, trap_result);
  JS_FreeValue(ctx, trap_result);
  if (ret < 0) return -1;
  // The presence of a getter or setter field decides the kind, even when its value is undefined.
  bool is_accessor = (result_desc.flags & (JS_PROP_HAS_GET | JS_PROP_HAS_SET)) != 0;
  bool valid;
  if (target_res) {
    // compare as a complete descriptor of its kind; values are not compared
    int flags1 = result_desc.flags | JS_PROP_HAS_CONFIGURABLE | JS_PROP_HAS_ENUMERABLE;
    flags1 |= is_accessor ? (JS_PROP_HAS_GET | JS_PROP_HAS_SET) : (JS_PROP_HAS_VALUE | JS_PROP_HAS_WRITABLE);
    valid = check_define_prop_flags(target_flags, flags1);
  } else {
    // The target has no such property, so reporting one is acceptable only while the target could
    // still gain it.
    valid = ext != 0;
  }
  // Reporting non-configurable is a lasting promise, so the target's property must exist and be
  // non-configurable too. A data property may also not be reported read-only while the target's is
  // writable: for a target with writable true and configurable false, the answer writable false,
  // configurable false fails the last clause and throws.
  if (valid && !(result_desc.flags & JS_PROP_CONFIGURABLE)) {
    valid = target_res && !(target_flags & JS_PROP_CONFIGURABLE) &&
            ((result_desc.flags & JS_PROP_WRITABLE) || is_accessor || !(target_flags & JS_PROP_WRITABLE));
  }
  if (!valid) {
    js_free_desc(ctx, &result_desc);
    return proxy_fail(ctx, "getOwnPropertyDescriptor");
  }
  // A null pdesc means the caller asks only whether the property exists, so the converted values
  // are freed. Otherwise their references move into pdesc and must not be freed here.
  if (pdesc) {
    // The mask drops the HAS bits, which say which fields were given, and keeps the attributes.
    // JS_PROP_GETSET then marks an accessor, for which writable has no meaning and is cleared.
    pdesc->flags = (result_desc.flags & JS_PROP_C_W_E) | (is_accessor ? JS_PROP_GETSET : 0);
    if (is_accessor) pdesc->flags &= ~JS_PROP_WRITABLE;
    pdesc->value = result_desc.value;
    pdesc->getter = result_desc.getter;
    pdesc->setter = result_desc.setter;
  } else {
    js_free_desc(ctx, &result_desc);
  }
  return 1;
}

// Whether the proxy was revoked while a trap ran; throws when it was.
static bool proxy_revoked_now(JSContext* ctx, JSProxyData* s) {
  // The return value doubles as "an exception is pending", so callers go straight to their error
  // path on true.
  if (!s->is_revoked) return false;
  JS_ThrowTypeErrorRevokedProxy(ctx);
  return true;
}

// An index from atoms to their positions in a key list, so that checking a
// trap's key list against the target stays linear however long both are.
namespace {
// An open-addressing table that stores positions rather than atoms, so find and add need the same
// tab the entries were added from. It owns slots, but has no destructor: free has to be called by
// hand.
struct KeyIndex {
  // The offset of one keeps position 0 apart from an empty slot: tab[0] is stored as 1 and read
  // back as 1 - 1.
  int32_t* slots = nullptr;  // position + 1, 0 for an empty slot
  uint32_t mask = 0;

  // Picks a power of two at least twice the count, so that masking can replace a modulo and at
  // least half the slots stay empty. Five keys need 10 slots and get 16, with mask 15; no keys
  // still get 8. On false an exception is pending.
  bool init(JSContext* ctx, uint32_t count) {
    uint64_t size = 8;
    while (size < uint64_t(count) * 2) size *= 2;
    // The mask has 32 bits, so 2^32 slots, with mask 0xFFFFFFFF, is the largest table it can
    // describe. Sizes are computed in 64 bits so that doubling cannot wrap.
    if (size > (uint64_t(1) << 32)) {
      JS_ThrowOutOfMemory(ctx);
      return false;
    }
    // The zero fill is what makes each slot start out empty.
    slots = static_cast<int32_t*>(js_mallocz(ctx, sizeof(slots[0]) * size));
    mask = static_cast<uint32_t>(size - 1);
    return slots != nullptr;
  }
  void free(JSContext* ctx) {
    if (slots) js_free(ctx, slots);
  }
  // Unsigned multiplication wraps modulo 2^32; callers mask the result down to a slot number.
  static uint32_t hash(JSAtom atom) { return atom * 0x9E3779B1u; }
  // the position of atom in tab, or -1
  int find(const JSPropertyEnum* tab, JSAtom atom) const {
    // Linear probing that wraps round at the end of the table. It stops because init leaves empty
    // slots; in a full table a search for an absent atom would never end.
    for (uint32_t h = hash(atom) & mask; slots[h]; h = (h + 1) & mask)
      if (tab[slots[h] - 1].atom == atom) return slots[h] - 1;
    return -1;
  }
  // adds tab[pos]; false when its atom is already there
  bool add(const JSPropertyEnum* tab, int pos) {
    // The probe that looks for a duplicate ends at the first empty slot, which is then where the
    // new position goes.
    uint32_t h = hash(tab[pos].atom) & mask;
    for (; slots[h]; h = (h + 1) & mask)
      if (tab[slots[h] - 1].atom == tab[pos].atom) return false;
    slots[h] = pos + 1;
    return true;
  }
};
}  // namespace

static int js_proxy_get_own_property_names(JSContext* ctx, JSPropertyEnum** ptab, uint32_t* plen, JSValueConst obj) {
  JSValue method;
  JSProxyData* s = get_proxy_method(ctx, &method, obj, JS_ATOM_ownKeys);
  if (!s) return -1;
  if (JS_IsUndefined(method))
    return JS_GetOwnPropertyNames(ctx, ptab, plen, s->target, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK);
  // Unlike the keyed traps, ownKeys receives the target alone, so the address of the field serves
  // as a one-element argument array.
  JSValue prop_array = JS_CallFree(ctx, method, s->handler, 1, static_cast<JSValueConst*>(&s->target));
  if (JS_IsException(prop_array)) return -1;
  // These start out empty because the fail label releases them all, whichever step jumps there.
  JSPropertyEnum* tab = nullptr;
  uint32_t len = 0, i, target_len = 0;
  JSPropertyEnum* target_tab = nullptr;
  KeyIndex index;
  int ext;
  if (!JS_IsObject(prop_array)) {
    JS_ThrowTypeErrorNotAnObject(ctx);
    goto fail;
  }
  if (js_get_length32(ctx, &len, prop_array)) goto fail;
  if (len > 0) {
    tab = static_cast<JSPropertyEnum*>(js_mallocz(ctx, sizeof(tab[0]) * len));
    if (!tab) {
      // The cleanup passes len to JS_FreePropertyEnum along with tab, so the length must not claim
      // entries for a table that was never allocated.
      len = 0;
      goto fail;
    }
  }
  // Reading the elements can fail halfway, and the cleanup then walks all len entries. Those not
  // yet reached must hold the null atom.
  for (i = 0; i < len; i++) tab[i].atom = JS_ATOM_NULL;
  for (i = 0; i < len; i++) {
    JSValue val = JS_GetPropertyUint32(ctx, prop_array, i);
    if (JS_IsException(val)) goto fail;
    // Keys are not converted: a trap that returns the number 1 gets a TypeError, while the string
    // "1" is accepted.
    if (!JS_IsString(val) && !JS_IsSymbol(val)) {
      JS_FreeValue(ctx, val);
      JS_ThrowTypeError(ctx, "proxy: properties must be strings or symbols");
      goto fail;
    }
    // The atom is a reference of its own, so the value can be released before the atom is checked.
    // From the store into tab on, the table owns the atom.
    JSAtom atom = JS_ValueToAtom(ctx, val);
    JS_FreeValue(ctx, val);
    if (atom == JS_ATOM_NULL) goto fail;
    tab[i].atom = atom;
    tab[i].is_enumerable = false;  // used below as the "seen" mark
  }
  if (!index.init(ctx, len)) goto fail;
  // Filling the index also finds duplicates, since add refuses an atom that is already there. The
  // complete index then serves the lookups below.
  for (i = 0; i < len; i++) {
    if (!index.add(tab, static_cast<int>(i))) {
      JS_ThrowTypeError(ctx, "proxy: duplicate property");
      goto fail;
    }
  }
  ext = JS_IsExtensible(ctx, s->target);
  if (ext < 0) goto fail;
  // The target may itself be a proxy whose traps run script, and that script can revoke this
  // proxy. The check is therefore repeated before each further use of the target.
  if (proxy_revoked_now(ctx, s)) goto fail;
  if (JS_GetOwnPropertyNamesInternal(ctx, &target_tab, &target_len, JS_VALUE_GET_OBJ(s->target),
                                     JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK))
    goto fail;
  for (i = 0; i < target_len; i++) {
    if (proxy_revoked_now(ctx, s)) goto fail;
    JSPropertyDescriptor desc;
    // A key listed a moment ago may be gone by now if script ran in between. Then res is 0 and the
    // key counts as configurable.
    int res = JS_GetOwnPropertyInternal(ctx, &desc, JS_VALUE_GET_OBJ(s->target), target_tab[i].atom);
    if (res < 0) goto fail;
    bool non_configurable = false;
    if (res) {
      non_configurable = !(desc.flags & JS_PROP_CONFIGURABLE);
      js_free_desc(ctx, &desc);
    }
    // A non-configurable target key must always be reported. On a non-extensible target each key
    // must be, since the two key sets have to match exactly. Configurable keys of an extensible
    // target may be left out.
    if (non_configurable || !ext) {
      int idx = index.find(tab, target_tab[i].atom);
      if (idx < 0) {
        JS_ThrowTypeError(ctx, "proxy: target property must be present in proxy ownKeys");
        goto fail;
      }
      if (!ext) tab[idx].is_enumerable = true;
    }
  }
  // With each target key found and marked, an unmarked entry is one the trap invented. For a
  // non-extensible target with keys a and b, the answer [a, b, c] leaves c unmarked and throws,
  // while [a] already failed above on b.
  if (!ext) {
    for (i = 0; i < len; i++) {
      if (!tab[i].is_enumerable) {
        JS_ThrowTypeError(ctx, "proxy: property not present in target were returned by non extensible proxy");
        goto fail;
      }
    }
  }
  // The marks must not leak out, where the field would be read as real enumerability.
  for (i = 0; i < len; i++) tab[i].is_enumerable = false;
  index.free(ctx);
  JS_FreePropertyEnum(ctx, target_tab, target_len);
  // Ownership of tab and its atoms passes to the caller here; the index, the target's list and the
  // trap's array were just temporaries.
  JS_FreeValue(ctx, prop_array);
  *ptab = tab;
  *plen = len;
  return 0;
fail:
  index.free(ctx);
  JS_FreePropertyEnum(ctx, target_tab, target_len);
  JS_FreePropertyEnum(ctx, tab, len);
  JS_FreeValue(ctx, prop_array);
  return -1;
}

static int js_proxy_delete_property(JSContext* ctx, JSValueConst obj, JSAtom prop) {
  JSValue method;
  JSProxyData* s = get_proxy_method(ctx, &method, obj, JS_ATOM_deleteProperty);
  if (!s) return -1;
  // Forwarded with flags 0, and a falsy trap answer likewise gives 0 below, which leaves it to the
  // caller to treat a refused deletion as an error.
  if (JS_IsUndefined(method)) return JS_DeleteProperty(ctx, s->target, prop, 0);
  JSValue ret = proxy_call_trap_key(ctx, method, s, prop, 0, nullptr);
  if (JS_IsException(ret)) return -1;
  if (!JS_ToBoolFree(ctx, ret)) return 0;
  JSPropertyDescriptor desc;
  int res = JS_GetOwnProperty(ctx, &desc, s->target, prop);
  if (res < 0) return -1;
  // The trap claims success, yet the target may still have the property. That is tolerated only if
  // the property is configurable and the target extensible; otherwise the proxy would report as
  // gone something that is fixed on the target.
  if (res) {
    // This releases the values held by the descriptor. The flags are plain bits in the local
    // struct and are still read on the next line.
    js_free_desc(ctx, &desc);
    if (!(desc.flags & JS_PROP_CONFIGURABLE)) return proxy_fail(ctx, "deleteProperty");
    int ext = JS_IsExtensible(ctx, s->target);
    if (ext < 0) return -1;
    if (!ext) return proxy_fail(ctx, "deleteProperty");
  }
  return 1;
}

// A descriptor object with the requested members, in the order get, set,
// value, writable, enumerable, configurable.
static JSValue proxy_desc_object(JSContext* ctx, JSValueConst val, JSValueConst getter, JSValueConst setter,
                                 int flags) {
  JSValue obj = JS_NewObject(ctx);
  if (JS_IsException(obj)) return obj;
  // The HAS bits decide which members appear, so a definition with just a value gives the trap an
  // object with value alone. Values are duplicated because the define call takes over the
  // reference it gets, while val, getter and setter are borrowed.
  if (flags & JS_PROP_HAS_GET &&
      JS_DefinePropertyValue(ctx, obj, JS_ATOM_get, JS_DupValue(ctx, getter), JS_PROP_C_W_E) < 0)
    goto fail;
  if (flags & JS_PROP_HAS_SET &&
      JS_DefinePropertyValue(ctx, obj, JS_ATOM_set, JS_DupValue(ctx, setter), JS_PROP_C_W_E) < 0)
    goto fail;
  if (flags & JS_PROP_HAS_VALUE &&
      JS_DefinePropertyValue(ctx, obj, JS_ATOM_value, JS_DupValue(ctx, val), JS_PROP_C_W_E) < 0)
    goto fail;
  if (flags & JS_PROP_HAS_WRITABLE &&
      JS_DefinePropertyValue(ctx, obj, JS_ATOM_writable, JS_NewBool(ctx, flags & JS_PROP_WRITABLE), JS_PROP_C_W_E) < 0)
    goto fail;
  if (flags & JS_PROP_HAS_ENUMERABLE &&
      JS_DefinePropertyValue(ctx, obj, JS_ATOM_enumerable, JS_NewBool(ctx, flags & JS_PROP_ENUMERABLE), JS_PROP_C_W_E) <
          0)
    goto fail;
  if (flags & JS_PROP_HAS_CONFIGURABLE &&
      JS_DefinePropertyValue(ctx, obj, JS_ATOM_configurable, JS_NewBool(ctx, flags & JS_PROP_CONFIGURABLE),
                             JS_PROP_C_W_E) < 0)
    goto fail;
  return obj;
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

static int js_proxy_define_own_property(JSContext* ctx, JSValueConst obj, JSAtom prop, JSValueConst val,
                                        JSValueConst getter, JSValueConst setter, int flags) {
  JSValue method;
  JSProxyData* s = get_proxy_method(ctx, &method, obj, JS_ATOM_defineProperty);
  if (!s) return -1;
  if (JS_IsUndefined(method)) return JS_DefineProperty(ctx, s->target, prop, val, getter, setter, flags);
  JSValue desc_obj = proxy_desc_object(ctx, val, getter, setter, flags);
  if (JS_IsException(desc_obj)) {
    // proxy_call_trap_key would have released the trap, but it is not reached on this path.
    JS_FreeValue(ctx, method);
    return -1;
  }
  JSValueConst extra[1] = {desc_obj};
  JSValue ret = proxy_call_trap_key(ctx, method, s, prop, 1, extra);
  JS_FreeValue(ctx, desc_obj);
  if (JS_IsException(ret)) return -1;
  // Depending on flags, a refusal by the trap becomes a TypeError or a plain 0.
  if (!JS_ToBoolFree(ctx, ret)) return JS_ThrowTypeErrorOrFalse(ctx, flags, "proxy: defineProperty exception");
  // True only when configurable was given and is false. A definition that leaves it out has both
  // bits clear and does not count.
  bool setting_not_configurable =
      (flags & (JS_PROP_HAS_CONFIGURABLE | JS_PROP_CONFIGURABLE)) == JS_PROP_HAS_CONFIGURABLE;
  JSPropertyDescriptor desc;
  int res = JS_GetOwnProperty(ctx, &desc, s->target, prop);
  if (res < 0) return -1;
  int ext = JS_IsExtensible(ctx, s->target);
  if (ext < 0) {
    if (res) js_free_desc(ctx, &desc);
    return -1;
  }
  // The trap reported a new property that the target does not have. That cannot hold on a
  // non-extensible target, nor may the property be non-configurable, since the target has none to
  // back the promise.
  if (!res) {
    if (!ext || setting_not_configurable) return proxy_fail(ctx, "defineProperty");
    return 1;
  }
  // The definition must be one the target's property would accept. In addition, configurable false
  // may not be reported while the target's property is still configurable.
  bool ok =
      check_define_prop_flags(desc.flags, flags) && !((desc.flags & JS_PROP_CONFIGURABLE) && setting_not_configurable);
  if (ok) {
    if (flags & (JS_PROP_HAS_GET | JS_PROP_HAS_SET)) {
      // Only a non-configurable accessor has a fixed getter and setter, so only then must the
      // given functions be the same ones. A function that was not given is not compared.
      if ((desc.flags & (JS_PROP_GETSET | JS_PROP_CONFIGURABLE)) == JS_PROP_GETSET) {
        if ((flags & JS_PROP_HAS_GET) && !js_same_value(ctx, getter, desc.getter)) ok = false;
        if ((flags & JS_PROP_HAS_SET) && !js_same_value(ctx, setter, desc.setter)) ok = false;
      }
    } else if (flags & JS_PROP_HAS_VALUE) {
      // All three bits clear means a data property that is neither configurable nor writable, so
      // its value is final. With 1 on the target, a trap that accepts value 2 is refused, and
      // value 1 passes.
      if ((desc.flags & (JS_PROP_GETSET | JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE)) == 0 &&
          !js_same_value(ctx, val, desc.value))
        ok = false;
    }
    // a writable non-configurable data property cannot be reported as made
    // read-only
    if ((desc.flags & (JS_PROP_GETSET | JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE)) == JS_PROP_WRITABLE &&
        (flags & (JS_PROP_HAS_WRITABLE | JS_PROP_WRITABLE)) == JS_PROP_HAS_WRITABLE)
      ok = false;
  }
  // Freed only now, because the comparisons above read the getter, setter and value it holds.
  js_free_desc(ctx, &desc);
  if (!ok) return proxy_fail(ctx, "defineProperty");
  return 1;
}

// ---- has, get, set ---------------------------------------------------------------------------------

static int js_proxy_has(JSContext* ctx, JSValueConst obj, JSAtom prop) {
  JSValue method;
  JSProxyData* s = get_proxy_method(ctx, &method, obj, JS_ATOM_has);
  if (!s) return -1;
  if (JS_IsUndefined(method)) return JS_HasProperty(ctx, s->target, prop);
  JSValue ret = proxy_call_trap_key(ctx, method, s, prop, 0, nullptr);
  if (JS_IsException(ret)) return -1;
  int res = JS_ToBoolFree(ctx, ret);
  // A true answer needs no check, even for a property the target lacks. Only a denial can
  // contradict the target: by hiding a non-configurable property, or any own property of a
  // non-extensible target.
  if (!res) {
    JSPropertyDescriptor desc;
    int res2 = JS_GetOwnProperty(ctx, &desc, s->target, prop);
    if (res2 < 0) return -1;
    if (res2) {
      js_free_desc(ctx, &desc);
      if (!(desc.flags & JS_PROP_CONFIGURABLE)) return proxy_fail(ctx, "has");
      int ext = JS_IsExtensible(ctx, s->target);
      if (ext < 0) return -1;
      if (!ext) return proxy_fail(ctx, "has");
    }
  }
  return res;
}

static JSValue js_proxy_get(JSContext* ctx, JSValueConst obj, JSAtom prop, JSValueConst receiver) {
  JSValue method;
  JSProxyData* s = get_proxy_method(ctx, &method, obj, JS_ATOM_get);
  if (!s) return JS_EXCEPTION;
  // The original receiver is passed on instead of the target, so a getter found there runs with
  // the object the read started from as this.
  if (JS_IsUndefined(method)) return JS_GetPropertyInternal(ctx, s->target, prop, receiver, false);
  JSValueConst extra[1] = {receiver};
  JSValue ret = proxy_call_trap_key(ctx, method, s, prop, 1, extra);
  if (JS_IsException(ret)) return ret;
  JSPropertyDescriptor desc;
  int res = JS_GetOwnProperty(ctx, &desc, s->target, prop);
  if (res < 0) {
    JS_FreeValue(ctx, ret);
    return JS_EXCEPTION;
  }
  if (res) {
    bool ok = true;
    // Two kinds of target property bind the answer. A read-only, non-configurable data property
    // must yield its own value, and a non-configurable accessor without a getter must yield
    // undefined. In other cases the trap may return what it likes.
    if ((desc.flags & (JS_PROP_GETSET | JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE)) == 0) {
      ok = js_same_value(ctx, desc.value, ret);
    } else if ((desc.flags & (JS_PROP_GETSET | JS_PROP_CONFIGURABLE)) == JS_PROP_GETSET) {
      ok = !(JS_IsUndefined(desc.getter) && !JS_IsUndefined(ret));
    }
    js_free_desc(ctx, &desc);
    if (!ok) {
      JS_FreeValue(ctx, ret);
      proxy_fail(ctx, "get");
      return JS_EXCEPTION;
    }
  }
  return ret;
}

static int js_proxy_set(JSContext* ctx, JSValueConst obj, JSAtom prop, JSValueConst val, JSValueConst receiver,
                        int flags) {
  JSValue method;
  JSProxyData* s = get_proxy_method(ctx, &method, obj, JS_ATOM_set);
  if (!s) return -1;
  if (JS_IsUndefined(method))
    return JS_SetPropertyInternal(ctx, s->target, prop, JS_DupValue(ctx, val), receiver, flags);
  JSValueConst extra[2] = {val, receiver};
  JSValue ret = proxy_call_trap_key(ctx, method, s, prop, 2, extra);
  if (JS_IsException(ret)) return -1;
  // A falsy answer means the assignment was refused; flags decide whether that throws or gives 0.
  if (!JS_ToBoolFree(ctx, ret)) return JS_ThrowTypeErrorOrFalse(ctx, flags, "proxy: cannot set property");
  JSPropertyDescriptor desc;
  int res = JS_GetOwnProperty(ctx, &desc, s->target, prop);
  if (res < 0) return -1;
  if (res) {
    bool ok = true;
    // The trap claims the value was stored. For a read-only, non-configurable data property that
    // is believable only if the value equals the current one, and for a non-configurable accessor
    // only if it has a setter.
    if ((desc.flags & (JS_PROP_GETSET | JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE)) == 0) {
      ok = js_same_value(ctx, desc.value, val);
    } else if ((desc.flags & (JS_PROP_GETSET | JS_PROP_CONFIGURABLE)) == JS_PROP_GETSET) {
      ok = !JS_IsUndefined(desc.setter);
    }
    js_free_desc(ctx, &desc);
    if (!ok) return proxy_fail(ctx, "set");
  }
  return 1;
}

// ---- prototype and extensibility -------------------------------------------------------------------

JSValue js_proxy_get_prototype(JSContext* ctx, JSValueConst obj) {
  JSValue method;
  JSProxyData* s = get_proxy_method(ctx, &method, obj, JS_ATOM_getPrototypeOf);
  if (!s) return JS_EXCEPTION;
  // This operation and the three after it are not in js_proxy_exotic_methods. They have external
  // linkage and are called by name.
  if (JS_IsUndefined(method)) return JS_GetPrototype(ctx, s->target);
  JSValue ret = JS_CallFree(ctx, method, s->handler, 1, static_cast<JSValueConst*>(&s->target));
  if (JS_IsException(ret)) return ret;
  if (!JS_IsNull(ret) && !JS_IsObject(ret)) goto fail;
  {
    int ext = JS_IsExtensible(ctx, s->target);
    if (ext < 0) {
      JS_FreeValue(ctx, ret);
      return JS_EXCEPTION;
    }
    // An extensible target may change its prototype, so any object or null is accepted. A
    // non-extensible one has a fixed prototype, and the answer must match it.
    if (!ext) {
      JSValue proto1 = JS_GetPrototype(ctx, s->target);
      if (JS_IsException(proto1)) {
        JS_FreeValue(ctx, ret);
        return JS_EXCEPTION;
      }
      // Compares identity through pointer and tag together, so that null and an object are told
      // apart by their tags as well.
      bool same =
          JS_VALUE_GET_PTR(proto1) == JS_VALUE_GET_PTR(ret) && JS_VALUE_GET_TAG(proto1) == JS_VALUE_GET_TAG(ret);
      JS_FreeValue(ctx, proto1);
      if (!same) goto fail;
    }
  }
  return ret;
fail:
  JS_FreeValue(ctx, ret);
  return JS_ThrowTypeError(ctx, "proxy: inconsistent prototype");
}

// Returns 1 when the prototype was set, 0 when the trap refused and throw_flag is false, and -1
// with an exception pending. A successful answer on a non-extensible target is accepted only if
// proto_val already is its prototype.
int js_proxy_set_prototype(JSContext* ctx, JSValueConst obj, JSValueConst proto_val, bool throw_flag) {
  JSValue method;
  JSProxyData* s = get_proxy_method(ctx, &method, obj, JS_ATOM_setPrototypeOf);
  if (!s) return -1;
  if (JS_IsUndefined(method)) return JS_SetPrototypeInternal(ctx, s->target, proto_val, throw_flag);
  JSValueConst args[2] = {s->target, proto_val};
  JSValue ret = JS_CallFree(ctx, method, s->handler, 2, args);
  if (JS_IsException(ret)) return -1;
  if (!JS_ToBoolFree(ctx, ret)) {
    if (throw_flag) {
      JS_ThrowTypeError(ctx, "proxy: bad prototype");
      return -1;
    }
    return 0;
  }
  int ext = JS_IsExtensible(ctx, s->target);
  if (ext < 0) return -1;
  if (!ext) {
    JSValue proto1 = JS_GetPrototype(ctx, s->target);
    if (JS_IsException(proto1)) return -1;
    bool same = JS_VALUE_GET_PTR(proto1) == JS_VALUE_GET_PTR(proto_val) &&
                JS_VALUE_GET_TAG(proto1) == JS_VALUE_GET_TAG(proto_val);
    JS_FreeValue(ctx, proto1);
    if (!same) {
      JS_ThrowTypeError(ctx, "proxy: inconsistent prototype");
      return -1;
    }
  }
  return 1;
}

int js_proxy_is_extensible(JSContext* ctx, JSValueConst obj) {
  JSValue method;
  JSProxyData* s = get_proxy_method(ctx, &method, obj, JS_ATOM_isExtensible);
  if (!s) return -1;
  if (JS_IsUndefined(method)) return JS_IsExtensible(ctx, s->target);
  JSValue ret = JS_CallFree(ctx, method, s->handler, 1, static_cast<JSValueConst*>(&s->target));
  if (JS_IsException(ret)) return -1;
  int res = JS_ToBoolFree(ctx, ret);
  int res2 = JS_IsExtensible(ctx, s->target);
  if (res2 < 0) return -1;
  // No leeway here: the trap must report exactly what the target reports, so in effect it can only
  // observe the question or throw.
  if (res != res2) return proxy_fail(ctx, "isExtensible");
  return res;
}

int js_proxy_prevent_extensions(JSContext* ctx, JSValueConst obj) {
  JSValue method;
  JSProxyData* s = get_proxy_method(ctx, &method, obj, JS_ATOM_preventExtensions);
  if (!s) return -1;
  if (JS_IsUndefined(method)) return JS_PreventExtensions(ctx, s->target);
  JSValue ret = JS_CallFree(ctx, method, s->handler, 1, static_cast<JSValueConst*>(&s->target));
  if (JS_IsException(ret)) return -1;
  int res = JS_ToBoolFree(ctx, ret);
  // Claiming success requires that the target really is non-extensible by now, so the trap has to
  // have prevented extensions on it itself. A falsy answer is passed on unchecked.
  if (res) {
    int res2 = JS_IsExtensible(ctx, s->target);
    if (res2 < 0) return -1;
    if (res2) return proxy_fail(ctx, "preventExtensions");
  }
  return res;
}

// ---- call and construct ----------------------------------------------------------------------------

static JSValue js_proxy_call_constructor(JSContext* ctx, JSValueConst func_obj, JSValueConst new_target, int argc,
                                         JSValueConst* argv) {
  JSValue method;
  JSProxyData* s = get_proxy_method(ctx, &method, func_obj, JS_ATOM_construct);
  if (!s) return JS_EXCEPTION;
  // Checked before the trap is used, so a construct trap cannot make a plain target constructible.
  // method may hold a trap by now and must be freed.
  if (!JS_IsConstructor(ctx, s->target)) {
    JS_FreeValue(ctx, method);
    return JS_ThrowTypeError(ctx, "not a constructor");
  }
  if (JS_IsUndefined(method)) return JS_CallConstructor2(ctx, s->target, new_target, argc, argv);
  // Packs the arguments from index 0 on into one array, since the trap takes them as a single
  // value.
  JSValue arg_array = js_build_rest(ctx, 0, argc, argv);
  if (JS_IsException(arg_array)) {
    JS_FreeValue(ctx, method);
    return JS_EXCEPTION;
  }
  JSValueConst args[3] = {s->target, arg_array, new_target};
  JSValue ret = JS_CallFree(ctx, method, s->handler, 3, args);
  JS_FreeValue(ctx, arg_array);
  // The result of new must be an object, so a primitive returned by the trap is an error here, not
  // something to be replaced.
  if (!JS_IsException(ret) && !JS_IsObject(ret)) {
    JS_FreeValue(ctx, ret);
    return JS_ThrowTypeErrorNotAnObject(ctx);
  }
  return ret;
}

static JSValue js_proxy_call(JSContext* ctx, JSValueConst func_obj, JSValueConst this_obj, int argc, JSValueConst* argv,
                             int flags) {
  // For a construct call, the this_obj slot carries new.target, which is why it is passed on in
  // that position.
  if (flags & JS_CALL_FLAG_CONSTRUCTOR) return js_proxy_call_constructor(ctx, func_obj, this_obj, argc, argv);
  JSValue method;
  JSProxyData* s = get_proxy_method(ctx, &method, func_obj, JS_ATOM_apply);
  if (!s) return JS_EXCEPTION;
  // Uses the answer recorded when the proxy was created. The test comes before the forwarding, so
  // a proxy for a non-callable target throws with or without an apply trap.
  if (!s->is_func) {
    JS_FreeValue(ctx, method);
    return JS_ThrowTypeError(ctx, "not a function");
  }
  if (JS_IsUndefined(method)) return JS_Call(ctx, s->target, this_obj, argc, argv);
  JSValue arg_array = js_build_rest(ctx, 0, argc, argv);
  if (JS_IsException(arg_array)) {
    JS_FreeValue(ctx, method);
    return JS_EXCEPTION;
  }
  JSValueConst args[3] = {s->target, this_obj, arg_array};
  JSValue ret = JS_CallFree(ctx, method, s->handler, 3, args);
  JS_FreeValue(ctx, arg_array);
  return ret;
}

// ---- constructor and revocation --------------------------------------------------------------------

static JSValue js_proxy_constructor(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  // argc is ignored, so both argument slots must be there to read. Proxy and revocable are both
  // registered with a length of 2.
  JSValueConst target = argv[0], handler = argv[1];
  if (!JS_IsObject(target) || !JS_IsObject(handler)) return JS_ThrowTypeErrorNotAnObject(ctx);
  // The proxy gets no prototype of its own; questions about its prototype go through
  // js_proxy_get_prototype.
  JSValue obj = JS_NewObjectProtoClass(ctx, JS_NULL, JS_CLASS_PROXY);
  if (JS_IsException(obj)) return obj;
  JSProxyData* s = static_cast<JSProxyData*>(js_malloc(ctx, sizeof(*s)));
  if (!s) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  s->target = JS_DupValue(ctx, target);
  s->handler = JS_DupValue(ctx, handler);
  // Callability and constructibility are copied from the target once, here, and do not consult the
  // handler.
  s->is_func = JS_IsFunction(ctx, target);
  s->is_revoked = 0;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  p->u.proxy_data = s;
  p->is_constructor = JS_IsConstructor(ctx, target);
  return obj;
}

// func_data[0] belongs to this one revoke function and persists between calls. It holds the proxy
// until the first call and null afterwards, which makes further calls do nothing.
static JSValue js_proxy_revoke(JSContext* ctx, JSValueConst, int, JSValueConst*, int, JSValue* func_data) {
  JSValue obj = func_data[0];
  if (!JS_IsNull(obj)) {
    // the proxy keeps its target and handler until it is freed
    proxy_data_of(obj)->is_revoked = 1;
    // The slot is cleared before the release, which may drop the last reference to the proxy, so
    // that it never holds a freed object.
    func_data[0] = JS_NULL;
    JS_FreeValue(ctx, obj);
  }
  return JS_UNDEFINED;
}

static JSValue js_proxy_revocable(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  JSValue proxy_obj = js_proxy_constructor(ctx, JS_UNDEFINED, argc, argv);
  if (JS_IsException(proxy_obj)) return proxy_obj;
  // The revoke function keeps its own reference to the proxy in its data, separate from the one in
  // proxy_obj that is handed to the result object below.
  JSValue revoke_obj = JS_NewCFunctionData(ctx, js_proxy_revoke, 0, 0, 1, static_cast<JSValueConst*>(&proxy_obj));
  JSValue obj = JS_UNDEFINED;
  if (JS_IsException(revoke_obj)) goto fail;
  obj = JS_NewObject(ctx);
  if (JS_IsException(obj)) goto fail;
  if (JS_DefinePropertyValue(ctx, obj, JS_ATOM_proxy, proxy_obj, JS_PROP_C_W_E) < 0) {
    // The define call takes over the value even when it fails, so the variable is reset to keep
    // the fail label from freeing it a second time. The same holds for revoke_obj below.
    proxy_obj = JS_UNDEFINED;
    goto fail;
  }
  proxy_obj = JS_UNDEFINED;
  if (JS_DefinePropertyValue(ctx, obj, JS_ATOM_revoke, revoke_obj, JS_PROP_C_W_E) < 0) {
    revoke_obj = JS_UNDEFINED;
    goto fail;
  }
  return obj;
fail:
  JS_FreeValue(ctx, proxy_obj);
  JS_FreeValue(ctx, revoke_obj);
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// ---- installer -------------------------------------------------------------------------------------

static const JSClassExoticMethods js_proxy_exotic_methods = {
    js_proxy_get_own_property,
    js_proxy_get_own_property_names,
    js_proxy_delete_property,
    js_proxy_define_own_property,
    js_proxy_has,
    js_proxy_get,
    js_proxy_set,
};

static const JSCFunctionListEntry js_proxy_funcs[] = {
    JS_CFUNC_DEF("revocable", 2, js_proxy_revocable),
};

void JS_InitProxy(JSContext* ctx) {
  JSRuntime* rt = ctx->rt;
  // The class belongs to the runtime and is registered once, while the constructor below is
  // created for each context that is initialised.
  if (!JS_IsRegisteredClass(rt, JS_CLASS_PROXY)) {
    JSClassDef def = {"Object", js_proxy_finalizer, js_proxy_mark, js_proxy_call, &js_proxy_exotic_methods};
    JS_NewClass1(rt, JS_CLASS_PROXY, &def, JS_ATOM_Object);
  }
  JSValue obj = JS_NewCFunction2(ctx, js_proxy_constructor, "Proxy", 2, JS_CFUNC_constructor, 0);
  if (JS_IsException(obj)) return;
  JS_SetConstructorBit(ctx, obj, true);
  // The count is written out and has to match the number of entries in js_proxy_funcs.
  JS_SetPropertyFunctionList(ctx, obj, js_proxy_funcs, 1);
  // The global takes over the reference to the constructor. Leaving out the enumerable bit keeps
  // Proxy out of for-in over the global object.
  JS_DefinePropertyValue(ctx, ctx->global_obj, JS_ATOM_Proxy, obj, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
}
