// Writing properties: the walk for setters and read-only properties along
// the prototype chain, the fast element stores, the exotic handlers of
// classes, the creation of an own property on the receiver, and the store
// of compiled code into global variables. Every write takes over its value.
#include <math.h>

#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_persistent.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

// Stores a value by first finding out who decides about the key: the receiver's own property, a
// setter, handler or read-only property on the chain, or nobody, in which case the receiver gets a
// new property. JS_SetPropertyValue is the entry for computed keys; it writes integer keys
// straight into fast elements and sends the rest as atoms to JS_SetPropertyInternal, which does
// the walk. JS_SetGlobalVar tries the lexical bindings before it starts that walk on the global
// object. The value is consumed on success and failure alike, so callers must not free it again.
static JSValue obj_value(JSObject* p) { return JS_MKPTR(JS_TAG_OBJECT, p); }

// The setter gets a reference of its own because it may delete the property that holds it.
// Arguments are only borrowed by the call, so val is freed afterwards, and whatever the setter
// returns is dropped. Without a setter the flags choose between an exception and a quiet 0.
static int call_setter(JSContext* ctx, JSObject* setter, JSValueConst this_obj, JSValue val, int flags) {
  if (setter) {
    JSValue func = JS_DupValue(ctx, obj_value(setter));
    JSValue ret = JS_CallFree(ctx, func, this_obj, 1, &val);
    JS_FreeValue(ctx, val);
    if (JS_IsException(ret)) return -1;
    JS_FreeValue(ctx, ret);
    return 1;
  }
  JS_FreeValue(ctx, val);
  return JS_ThrowTypeErrorOrFalse(ctx, flags, "no setter for property");
}

// A write to a typed array at a numeric key it does not have. When the typed
// array is the receiver itself the value is converted for its side effects
// only; when it was met on the receiver's prototype chain the write succeeds
// without touching the value or the receiver (nothing is created there).
static int typed_array_store_nothing(JSContext* ctx, JSObject* p, JSObject* receiver, JSValue val) {
  if (p != receiver) {
    JS_FreeValue(ctx, val);
    return 1;
  }
  // BigInt arrays convert differently from the others: storing the Number 1 into one throws a
  // TypeError, even at a key that does not exist.
  if (p->class_id == JS_CLASS_BIG_INT64_ARRAY || p->class_id == JS_CLASS_BIG_UINT64_ARRAY) {
    int64_t v;
    if (JS_ToBigInt64Free(ctx, &v, val)) return -1;
  } else {
    val = JS_ToNumberFree(ctx, val);
    JS_FreeValue(ctx, val);
    // Testing val after the free is sound, since only the tag in the local copy is read.
    if (JS_IsException(val)) return -1;
  }
  return 1;
}

// The search starts at obj and the write lands on this_obj; Reflect.set with a separate receiver
// makes them differ. Throughout, p is the receiver, or null for a primitive, and p1 is the object
// being examined. Each exit has to consume val exactly once, either by storing it, by passing it
// to something that takes it, or by freeing it.
int JS_SetPropertyInternal(JSContext* ctx, JSValueConst obj, JSAtom prop, JSValue val, JSValueConst this_obj,
                           int flags) {
  JSObject *p, *p1;
  JSShapeProperty* prs;
  JSProperty* pr;
  JSPropertyDescriptor desc;
  int ret;

  switch (JS_VALUE_GET_TAG(this_obj)) {
    case JS_TAG_OBJECT:
      p = JS_VALUE_GET_OBJ(this_obj);
      // marked modified even when the write is then refused
      if (js_persistent_modify_rule(ctx, p) < 0) {
        JS_FreeValue(ctx, val);
        return -1;
      }
      if (JS_VALUE_GET_TAG(obj) == JS_TAG_OBJECT) {
        p1 = JS_VALUE_GET_OBJ(obj);
        // Only when both are the same object may the own property be overwritten directly.
        // Otherwise obj is treated as the first prototype, and the receiver's own property is
        // checked after the walk.
        if (p1 == p) goto own_lookup;
      } else {
        p1 = get_proto_obj(JS_GetPrototypePrimitive(ctx, obj));
      }
      goto prototype_lookup;
    case JS_TAG_NULL:
      JS_FreeValue(ctx, val);
      JS_ThrowTypeErrorAtom(ctx, "cannot set property '%s' of null", prop);
      return -1;
    case JS_TAG_UNDEFINED:
      JS_FreeValue(ctx, val);
      JS_ThrowTypeErrorAtom(ctx, "cannot set property '%s' of undefined", prop);
      return -1;
    default:
      // A primitive receiver can still trigger a setter found on its prototype; with no object to
      // hold a new property, creation is refused after the loop.
      p = nullptr;
      if (JS_VALUE_GET_TAG(obj) == JS_TAG_OBJECT)
        p1 = JS_VALUE_GET_OBJ(obj);
      else
        p1 = get_proto_obj(JS_GetPrototypePrimitive(ctx, obj));
      goto prototype_lookup;
  }

own_lookup:
  // the receiver's own property
  prs = find_own_property(&pr, p1, prop);
  if (prs) {
    // One comparison covers three conditions: the type bits are zero, so it is a plain value, it
    // is writable, and it is not an array's length.
    if ((prs->flags & (JS_PROP_TMASK | JS_PROP_WRITABLE | JS_PROP_LENGTH)) == JS_PROP_WRITABLE) {
      set_value(ctx, &pr->value, val);
      return 1;
    } else if (prs->flags & JS_PROP_LENGTH) {
      js_assert(p->class_id == JS_CLASS_ARRAY);
      js_assert(prop == JS_ATOM_length);
      // Setting the length may have to drop elements, so it cannot be a plain store. A read-only
      // length comes here as well, because this branch does not look at the writable bit.
      return set_array_length(ctx, p, val, flags);
    } else if ((prs->flags & JS_PROP_TMASK) == JS_PROP_GETSET) {
      return call_setter(ctx, pr->getset->setter, this_obj, val, flags);
    } else if ((prs->flags & JS_PROP_TMASK) == JS_PROP_VARREF) {
      // The exports of a module cannot be assigned through its namespace object, even though the
      // variable behind them may be writable inside the module.
      if (p1->class_id == JS_CLASS_MODULE_NS) goto read_only_prop;
      // The store goes to the shared variable, so closures that captured it see the new value.
      set_value(ctx, pr->var_ref->pvalue, val);
      return 1;
    } else if ((prs->flags & JS_PROP_TMASK) == JS_PROP_AUTOINIT) {
      if (JS_AutoInitProperty(ctx, p1, prop, pr, prs)) {
        JS_FreeValue(ctx, val);
        return -1;
      }
      goto own_lookup;
    } else {
      goto read_only_prop;
    }
  }

  // An object's shape has already been searched when its exotic part is examined here. The first
  // object comes from own_lookup or enters at prototype_lookup below, and later ones pass through
  // that same search.
  for (;;) {
    if (p1->is_exotic) {
      if (p1->fast_array) {
        if (__JS_AtomIsTaggedInt(prop)) {
          uint32_t idx = __JS_AtomToUInt32(prop);
          if (idx < p1->u.array.count) {
            // This does not loop back: an int key below the count is stored by the fast path of
            // JS_SetPropertyValue.
            if (p1 == p) return JS_SetPropertyValue(ctx, this_obj, JS_NewInt32(ctx, idx), val, flags);
            // An element of a prototype counts as a writable data property, so the search stops
            // and the receiver gets its own.
            break;
          } else if (js_class_is_typed_array(p1->class_id)) {
            return typed_array_store_nothing(ctx, p1, p, val);
          }
        } else if (js_class_is_typed_array(p1->class_id)) {
          ret = JS_AtomIsNumericIndex(ctx, prop);
          // A 0 means the key is an ordinary name and the walk continues with the prototype.
          if (ret != 0) {
            if (ret < 0) {
              JS_FreeValue(ctx, val);
              return -1;
            }
            return typed_array_store_nothing(ctx, p1, p, val);
          }
        }
      } else {
        const JSClassExoticMethods* em = ctx->rt->class_array[p1->class_id].exotic;
        if (em) {
          // The handler decides the whole write and only borrows val, which is why val is freed
          // here after the call.
          if (em->set_property) {
            // the handler may free a prototype that nothing else holds
            JSValue obj1 = JS_DupValue(ctx, obj_value(p1));
            ret = em->set_property(ctx, obj1, prop, val, this_obj, flags);
            JS_FreeValue(ctx, obj1);
            JS_FreeValue(ctx, val);
            return ret;
          }
          if (em->get_own_property) {
            JSValue obj1 = JS_DupValue(ctx, obj_value(p1));
            ret = em->get_own_property(ctx, &desc, obj1, prop);
            JS_FreeValue(ctx, obj1);
            if (ret < 0) {
              JS_FreeValue(ctx, val);
              return ret;
            }
            if (ret) {
              if (desc.flags & JS_PROP_GETSET) {
                JSObject* setter = JS_IsUndefined(desc.setter) ? nullptr : JS_VALUE_GET_OBJ(desc.setter);
                // The setter is still owned by the descriptor, so both accessors are released only
                // after the call. The value has been consumed by call_setter.
                ret = call_setter(ctx, setter, this_obj, val, flags);
                JS_FreeValue(ctx, desc.getter);
                JS_FreeValue(ctx, desc.setter);
                return ret;
              }
              // Only the flags matter from here on; the old value was returned as a reference and
              // has to be released.
              JS_FreeValue(ctx, desc.value);
              if (!(desc.flags & JS_PROP_WRITABLE)) goto read_only_prop;
              if (p1 == p) {
                // Passing JS_PROP_HAS_VALUE alone changes the value and leaves the attributes as
                // they are. JS_DefineProperty does not take val over, hence the free.
                ret = JS_DefineProperty(ctx, this_obj, prop, val, JS_UNDEFINED, JS_UNDEFINED, JS_PROP_HAS_VALUE);
                JS_FreeValue(ctx, val);
                return ret;
              }
              break;
            }
          }
        }
      }
    }
    p1 = p1->shape->proto;
  prototype_lookup:
    if (!p1) break;
  retry:
    prs = find_own_property(&pr, p1, prop);
    if (prs) {
      if ((prs->flags & JS_PROP_TMASK) == JS_PROP_GETSET) {
        return call_setter(ctx, pr->getset->setter, this_obj, val, flags);
      } else if ((prs->flags & JS_PROP_TMASK) == JS_PROP_AUTOINIT) {
        if (JS_AutoInitProperty(ctx, p1, prop, pr, prs)) {
          JS_FreeValue(ctx, val);
          return -1;
        }
        // The property is now a plain one, so the second look judges it by its writable flag.
        goto retry;
      } else if (!(prs->flags & JS_PROP_WRITABLE)) {
        goto read_only_prop;
      }
      // a writable data property on a prototype decides: the receiver gets
      // its own, whatever prototypes further up hold
      break;
    }
  }

  // creation on the receiver
  if (flags & JS_PROP_NO_ADD) {
    // Strict-mode assignment to an undeclared global ends here, with a ReferenceError in place of
    // a new property.
    JS_FreeValue(ctx, val);
    JS_ThrowReferenceErrorNotDefined(ctx, prop);
    return -1;
  }
  if (!p) {
    JS_FreeValue(ctx, val);
    return JS_ThrowTypeErrorOrFalse(ctx, flags, "not an object");
  }
  // When the write started at the receiver itself, its own properties were already searched
  // without a match, so only extensibility is left to check.
  if (JS_VALUE_GET_TAG(obj) == JS_TAG_OBJECT && JS_VALUE_GET_OBJ(obj) == p) {
    if (!p->extensible) {
      JS_FreeValue(ctx, val);
      return JS_ThrowTypeErrorOrFalse(ctx, flags, "object is not extensible");
    }
    if (!p->is_exotic) {
      pr = add_property(ctx, p, prop, JS_PROP_C_W_E);
      if (!pr) {
        JS_FreeValue(ctx, val);
        return -1;
      }
      // The new slot takes over the reference, so val is not freed on this path.
      pr->value = val;
      return 1;
    }
    // With 3 elements, key 3 is appended to the fast storage, while key 7 would leave a gap and is
    // created by the general call below.
    if (p->class_id == JS_CLASS_ARRAY && p->fast_array && __JS_AtomIsTaggedInt(prop) &&
        __JS_AtomToUInt32(prop) == p->u.array.count)
      return add_fast_array_element(ctx, p, val, flags);
  } else {
    // the write started at a prototype: the receiver's own property decides
    ret = JS_GetOwnPropertyInternal(ctx, &desc, p, prop);
    if (ret < 0) {
      JS_FreeValue(ctx, val);
      return ret;
    }
    if (ret) {
      // An accessor on the receiver is not called: the write began elsewhere and looked for a data
      // property to update.
      if (desc.flags & JS_PROP_GETSET) {
        JS_FreeValue(ctx, desc.getter);
        JS_FreeValue(ctx, desc.setter);
        JS_FreeValue(ctx, val);
        return JS_ThrowTypeErrorOrFalse(ctx, flags, "setter is forbidden");
      }
      JS_FreeValue(ctx, desc.value);
      // Namespace objects are refused by class because their exports can appear writable in the
      // descriptor.
      if (!(desc.flags & JS_PROP_WRITABLE) || p->class_id == JS_CLASS_MODULE_NS) goto read_only_prop;
      ret = JS_DefineProperty(ctx, this_obj, prop, val, JS_UNDEFINED, JS_UNDEFINED, JS_PROP_HAS_VALUE);
      JS_FreeValue(ctx, val);
      return ret;
    }
    // only a new property needs an extensible receiver: an existing writable
    // one is updated above whatever the receiver's extensibility
    if (!p->extensible) {
      JS_FreeValue(ctx, val);
      return JS_ThrowTypeErrorOrFalse(ctx, flags, "object is not extensible");
    }
  }
  // A property created by assignment is configurable, writable and enumerable. The HAS bits mark
  // each attribute as given explicitly.
  ret = JS_CreateProperty(ctx, p, prop, val, JS_UNDEFINED, JS_UNDEFINED,
                          flags | JS_PROP_HAS_VALUE | JS_PROP_HAS_ENUMERABLE | JS_PROP_HAS_WRITABLE |
                              JS_PROP_HAS_CONFIGURABLE | JS_PROP_C_W_E);
  JS_FreeValue(ctx, val);
  return ret;

read_only_prop:
  JS_FreeValue(ctx, val);
  return JS_ThrowTypeErrorReadOnly(ctx, flags, prop);
}

// JS_PROP_THROW turns a refused write, such as one to a read-only property, into an exception
// instead of a quiet 0.
int JS_SetProperty(JSContext* ctx, JSValueConst this_obj, JSAtom prop, JSValue val) {
  return JS_SetPropertyInternal(ctx, this_obj, prop, val, this_obj, JS_PROP_THROW);
}

int JS_SetPropertyStr(JSContext* ctx, JSValueConst this_obj, const char* prop, JSValue val) {
  JSAtom atom = JS_NewAtom(ctx, prop);
  if (atom == JS_ATOM_NULL) {
    // The caller has given val away by calling, so it is freed even though nothing was stored.
    JS_FreeValue(ctx, val);
    return -1;
  }
  int ret = JS_SetProperty(ctx, this_obj, atom, val);
  JS_FreeAtom(ctx, atom);
  return ret;
}

// The walk behind js_fast_append_allowed: no prototype may intercept an
// integer key. A chain of exactly two that passes is remembered.
bool js_fast_append_walk(JSContext* ctx, JSObject* p) {
  int depth = 0;
  // The walk starts above the array itself, whose own state the caller has to judge.
  for (JSObject* p1 = p->shape->proto; p1; p1 = p1->shape->proto) {
    if (p1->class_id == JS_CLASS_ARRAY) {
      if (!p1->fast_array) return false;
    } else if (p1->class_id == JS_CLASS_OBJECT) {
      if (p1->shape->has_small_array_index) return false;
    } else {
      return false;
    }
    depth++;
  }
  // An ordinary array has exactly two prototypes, Array.prototype and Object.prototype, so this is
  // the common case. A walk that fails or finds another depth leaves the remembered pair as it
  // was.
  if (depth == 2) {
    const JSObject* proto = p->shape->proto;
    ctx->append_chain_ids[0] = proto->shape_id;
    ctx->append_chain_ids[1] = proto->shape->proto->shape_id;
  }
  return true;
}

// Consumes prop and val. Returns 1 for a store, 0 for a refusal that does not throw, and -1 for an
// exception. Typed array writes report 1 even if the index no longer exists once the value has
// been converted.
int JS_SetPropertyValue(JSContext* ctx, JSValueConst this_obj, JSValue prop, JSValue val, int flags) {
  if (JS_VALUE_GET_TAG(this_obj) == JS_TAG_OBJECT && JS_VALUE_GET_TAG(prop) == JS_TAG_INT) {
    JSObject* p = JS_VALUE_GET_OBJ(this_obj);
    uint32_t idx = static_cast<uint32_t>(JS_VALUE_GET_INT(prop));
    switch (p->class_id) {
      case JS_CLASS_ARRAY:
        // a stored array is loaded and marked modified first: a change
        // written here unmarked would never be saved
        if (p->persistent && js_persistent_modify_rule(ctx, p) < 0) {
          JS_FreeValue(ctx, val);
          return -1;
        }
        // The count is read only now because loading the array above can change it.
        if (idx < p->u.array.count) {
          set_value(ctx, &p->u.array.u.values[idx], val);
          return 1;
        }
        // Only the key right after the last element can be appended, and only if no prototype
        // could intercept it; otherwise the general walk must decide.
        if (idx == p->u.array.count && js_fast_append_allowed(ctx, p))
          return add_fast_array_element(ctx, p, val, flags);
        break;
      case JS_CLASS_ARGUMENTS:
        if (idx < p->u.array.count) {
          set_value(ctx, &p->u.array.u.values[idx], val);
          return 1;
        }
        // Arguments objects are never extended here; a key at or past the count goes through the
        // general path.
        break;
      case JS_CLASS_UINT8C_ARRAY: {
        int32_t v;
        // Clamping means 300 is stored as 255 and -5 as 0.
        if (JS_ToUint8ClampFree(ctx, &v, val)) return -1;
        // the conversion may have detached or shrunk the array
        if (idx < p->u.array.count) p->u.array.u.uint8_ptr[idx] = static_cast<uint8_t>(v);
        return 1;
      }
      case JS_CLASS_INT8_ARRAY:
      case JS_CLASS_UINT8_ARRAY: {
        int32_t v;
        // Signed and unsigned arrays share this code because the stored bits are the same: 300
        // keeps its low byte, 44, in both.
        if (JS_ToInt32Free(ctx, &v, val)) return -1;
        if (idx < p->u.array.count) p->u.array.u.uint8_ptr[idx] = static_cast<uint8_t>(v);
        return 1;
      }
      case JS_CLASS_INT16_ARRAY:
      case JS_CLASS_UINT16_ARRAY: {
        int32_t v;
        if (JS_ToInt32Free(ctx, &v, val)) return -1;
        if (idx < p->u.array.count) {
          // Only the low 16 bits are kept, so 70000 becomes 4464.
          uint16_t v16 = static_cast<uint16_t>(v);
          memcpy(p->u.array.u.uint8_ptr + idx * 2, &v16, 2);
        }
        return 1;
      }
      case JS_CLASS_INT32_ARRAY:
      case JS_CLASS_UINT32_ARRAY: {
        int32_t v;
        if (JS_ToInt32Free(ctx, &v, val)) return -1;
        // The index is widened before the multiplication: 1073741824 times 4 would wrap to 0 in 32
        // bits.
        if (idx < p->u.array.count) memcpy(p->u.array.u.uint8_ptr + static_cast<size_t>(idx) * 4, &v, 4);
        return 1;
      }
      case JS_CLASS_BIG_INT64_ARRAY:
      case JS_CLASS_BIG_UINT64_ARRAY: {
        int64_t v;
        // A Number is not accepted here; it fails with a TypeError and the element stays
        // unchanged.
        if (JS_ToBigInt64Free(ctx, &v, val)) return -1;
        if (idx < p->u.array.count) memcpy(p->u.array.u.uint8_ptr + static_cast<size_t>(idx) * 8, &v, 8);
        return 1;
      }
      case JS_CLASS_FLOAT32_ARRAY: {
        double d;
        if (JS_ToFloat64Free(ctx, &d, val)) return -1;
        if (idx < p->u.array.count) {
          float f = static_cast<float>(d);
          memcpy(p->u.array.u.uint8_ptr + static_cast<size_t>(idx) * 4, &f, 4);
        }
        return 1;
      }
      case JS_CLASS_FLOAT64_ARRAY: {
        double d;
        if (JS_ToFloat64Free(ctx, &d, val)) return -1;
        if (idx < p->u.array.count) memcpy(p->u.array.u.uint8_ptr + static_cast<size_t>(idx) * 8, &d, 8);
        return 1;
      }
      default: break;
    }
  }
  // Everything the fast cases did not settle arrives here with prop and val still owned. The key
  // is freed as soon as its atom exists.
  JSAtom atom = JS_ValueToAtom(ctx, prop);
  JS_FreeValue(ctx, prop);
  if (atom == JS_ATOM_NULL) {
    JS_FreeValue(ctx, val);
    return -1;
  }
  int ret = JS_SetPropertyInternal(ctx, this_obj, atom, val, this_obj, flags);
  JS_FreeAtom(ctx, atom);
  return ret;
}

int JS_SetPropertyUint32(JSContext* ctx, JSValueConst this_obj, uint32_t idx, JSValue val) {
  return JS_SetPropertyValue(ctx, this_obj, JS_NewUint32(ctx, idx), val, JS_PROP_THROW);
}

int JS_SetPropertyInt64(JSContext* ctx, JSValueConst this_obj, int64_t idx, JSValue val) {
  if (idx >= 0 && idx <= INT32_MAX)
    return JS_SetPropertyValue(ctx, this_obj, JS_NewInt32(ctx, static_cast<int32_t>(idx)), val, JS_PROP_THROW);
  JSAtom prop = JS_NewAtomInt64(ctx, idx);
  if (prop == JS_ATOM_NULL) {
    JS_FreeValue(ctx, val);
    return -1;
  }
  int res = JS_SetProperty(ctx, this_obj, prop, val);
  JS_FreeAtom(ctx, prop);
  return res;
}

// Lexical globals live in an object of their own and hide properties of the global object with the
// same name, so that object is searched first. Returns 0 on success and -1 on an exception, unlike
// the property setters above.
int JS_SetGlobalVar(JSContext* ctx, JSAtom prop, JSValue val, int flag) {
  if (JS_VALUE_GET_TAG(ctx->global_var_obj) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(ctx->global_var_obj);
    JSProperty* pr;
    JSShapeProperty* prs = find_own_property(&pr, p, prop);
    if (prs) {
      // mode 1 initialises a lexical variable
      if (flag != 1) {
        // This test comes before the read-only one, so assigning to a const in its dead zone gives
        // a ReferenceError, not a TypeError. Initialisation skips both tests, since such a
        // variable starts out uninitialised and a const is not writable.
        if (JS_IsUninitialized(pr->value)) {
          JS_FreeValue(ctx, val);
          JS_ThrowReferenceErrorUninitialized(ctx, prs->atom);
          return -1;
        }
        if (!(prs->flags & JS_PROP_WRITABLE)) {
          JS_FreeValue(ctx, val);
          return JS_ThrowTypeErrorReadOnly(ctx, JS_PROP_THROW, prop);
        }
      }
      set_value(ctx, &pr->value, val);
      return 0;
    }
  }
  int flags = JS_PROP_THROW_STRICT;
  // In strict mode an undeclared name must not be created by assignment; in sloppy mode it becomes
  // a property of the global object.
  if (is_strict_mode(ctx)) flags |= JS_PROP_NO_ADD;
  int ret = JS_SetPropertyInternal(ctx, ctx->global_obj, prop, val, ctx->global_obj, flags);
  // A write refused without an exception returns 0 from the walk and is reported as success, so
  // sloppy code carries on.
  return ret < 0 ? -1 : 0;
}
