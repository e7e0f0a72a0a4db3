// Reading properties: the walk along the prototype chain with getters,
// closure variables, lazy properties, fast arrays, typed arrays, string
// values and the exotic handlers of classes; own-property descriptors and
// the has-property test.
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_exotic.h"
#include "engine/jsengine/core/js_funclist.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_persistent.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

// Looks a key up in an object's own shape, then in its elements or class handlers, then moves to
// the prototype, until something answers. JS_GetPropertyInternal keeps the receiver apart from the
// object being searched, so an inherited getter still runs with the original this. The string and
// integer entry points make an atom and end there, except that integer keys on fast arrays are
// served by js_get_fast_array_element without one. JS_HasProperty repeats the own-property test of
// JS_GetOwnPropertyInternal up the chain. JS_AutoInitProperty turns a lazy slot into a plain one,
// after which the lookup is repeated.
JSValue JS_GetPrototypePrimitive(JSContext* ctx, JSValueConst val) {
  switch (JS_VALUE_GET_TAG(val)) {
    case JS_TAG_INT:
    case JS_TAG_FLOAT64: return ctx->class_proto[JS_CLASS_NUMBER];
    case JS_TAG_BOOL: return ctx->class_proto[JS_CLASS_BOOLEAN];
    case JS_TAG_STRING: return ctx->class_proto[JS_CLASS_STRING];
    case JS_TAG_SYMBOL: return ctx->class_proto[JS_CLASS_SYMBOL];
    case JS_TAG_BIG_FLOAT: return ctx->class_proto[JS_CLASS_BIG_FLOAT];
    case JS_TAG_BIG_INT: return ctx->class_proto[JS_CLASS_BIG_INT];
    case JS_TAG_BIG_DECIMAL: return ctx->class_proto[JS_CLASS_BIG_DECIMAL];
    default: return JS_NULL;
  }
}

// A class may have no handlers at all, so callers test the result for null before they use it.
static const JSClassExoticMethods* class_exotic(JSContext* ctx, JSObject* p) {
  return ctx->rt->class_array[p->class_id].exotic;
}

static JSValue obj_value(JSObject* p) { return JS_MKPTR(JS_TAG_OBJECT, p); }

// Calls a getter (or gives undefined without one) with this_obj as this.
static JSValue call_getter(JSContext* ctx, JSObject* getter, JSValueConst this_obj) {
  if (!getter) return JS_UNDEFINED;
  // a reference of its own: the getter may remove the property that holds it
  JSValue func = JS_DupValue(ctx, obj_value(getter));
  return JS_CallFree(ctx, func, this_obj, 0, nullptr);
}

// The search starts at obj, while this_obj is what a getter or handler receives. If the prototype
// of obj holds a getter, the loop misses once, moves up and calls that getter with this_obj, not
// with the prototype. The result is a reference the caller must free.
JSValue JS_GetPropertyInternal(JSContext* ctx, JSValueConst obj, JSAtom prop, JSValueConst this_obj,
                               JS_BOOL throw_ref_error) {
  JSObject* p;
  int tag = JS_VALUE_GET_TAG(obj);
  if (tag != JS_TAG_OBJECT) {
    switch (tag) {
      case JS_TAG_NULL: return JS_ThrowTypeErrorAtom(ctx, "cannot read property '%s' of null", prop);
      case JS_TAG_UNDEFINED: return JS_ThrowTypeErrorAtom(ctx, "cannot read property '%s' of undefined", prop);
      case JS_TAG_EXCEPTION: return JS_EXCEPTION;
      case JS_TAG_STRING: {
        JSString* p1 = JS_VALUE_GET_STRING(obj);
        if (__JS_AtomIsTaggedInt(prop)) {
          uint32_t idx = __JS_AtomToUInt32(prop);
          // The string "abc" answers keys 0 to 2 itself; key 3 leaves the switch and is looked up
          // on String.prototype like an ordinary name.
          if (idx < p1->len) return js_new_string_char(ctx, static_cast<uint16_t>(string_get(p1, idx)));
        } else if (prop == JS_ATOM_length) {
          return JS_NewInt32(ctx, p1->len);
        }
        break;
      }
      default: break;
    }
    // the other keys of a primitive are read from its wrapper's prototype
    p = get_proto_obj(JS_GetPrototypePrimitive(ctx, obj));
    if (!p) return JS_UNDEFINED;
  } else {
    p = JS_VALUE_GET_OBJ(obj);
  }

  // only the first object is loaded from its storage
  if (js_persistent_read_rule(ctx, p) < 0) return JS_EXCEPTION;

  for (;;) {
    JSProperty* pr;
    JSShapeProperty* prs = find_own_property(&pr, p, prop);
    if (prs) {
      switch (prs->flags & JS_PROP_TMASK) {
        case JS_PROP_NORMAL: return JS_DupValue(ctx, pr->value);
        case JS_PROP_GETSET: return call_getter(ctx, pr->getset->getter, this_obj);
        case JS_PROP_VARREF: {
          // The value lives in a variable shared with closures, so it is read through the pointer
          // at each access. A variable still in its dead zone throws here, which keeps the
          // internal marker from reaching script.
          JSValue val = *pr->var_ref->pvalue;
          if (JS_IsUninitialized(val)) return JS_ThrowReferenceErrorUninitialized(ctx, prs->atom);
          return JS_DupValue(ctx, val);
        }
        case JS_PROP_AUTOINIT:
          // Once the value is made the type bits say normal, so the next turn ends in the first
          // case. Both pr and prs may be stale after the call and have to be fetched anew.
          if (JS_AutoInitProperty(ctx, p, prop, pr, prs)) return JS_EXCEPTION;
          continue;  // look up the same object again
      }
    }
    if (p->is_exotic) {
      // Fast elements have no entry in the shape, which is why the lookup above missed them and
      // the index has to be tested here.
      if (p->fast_array) {
        if (__JS_AtomIsTaggedInt(prop)) {
          uint32_t idx = __JS_AtomToUInt32(prop);
          // With a count of 3, key 2 is read here, while key 5 on a plain array goes on to the
          // prototype.
          if (idx < p->u.array.count) return JS_GetPropertyUint32(ctx, obj_value(p), idx);
          // a numeric key never reaches a typed array's prototypes
          if (js_class_is_typed_array(p->class_id)) return JS_UNDEFINED;
        } else if (js_class_is_typed_array(p->class_id)) {
          // Strings such as "1.5" or "-0" are numeric keys without being tagged integers. A result
          // of 0 means an ordinary name, which does continue up the chain.
          int ret = JS_AtomIsNumericIndex(ctx, prop);
          if (ret != 0) {
            if (ret < 0) return JS_EXCEPTION;
            return JS_UNDEFINED;
          }
        }
      } else {
        const JSClassExoticMethods* em = class_exotic(ctx, p);
        if (em) {
          // This handler's answer is final, even when it is undefined, so the prototypes are not
          // walked from here. The own-property handler below speaks for this object alone, and a 0
          // from it lets the walk go on.
          if (em->get_property) {
            // the handler may free a prototype that nothing else holds
            JSValue obj1 = JS_DupValue(ctx, obj_value(p));
            JSValue val = em->get_property(ctx, obj1, prop, this_obj);
            JS_FreeValue(ctx, obj1);
            return val;
          }
          if (em->get_own_property) {
            JSPropertyDescriptor desc;
            JSValue obj1 = JS_DupValue(ctx, obj_value(p));
            int ret = em->get_own_property(ctx, &desc, obj1, prop);
            JS_FreeValue(ctx, obj1);
            if (ret < 0) return JS_EXCEPTION;
            if (ret) {
              // The descriptor owns its references: the setter is not needed and is released, and
              // JS_CallFree releases the getter after the call. A plain value is handed to the
              // caller together with its reference.
              if (desc.flags & JS_PROP_GETSET) {
                JS_FreeValue(ctx, desc.setter);
                return JS_CallFree(ctx, desc.getter, this_obj, 0, nullptr);
              }
              return desc.value;
            }
          }
        }
      }
    }
    p = p->shape->proto;
    if (!p) break;
  }
  // Only running off the end of the chain can raise this error. The earlier exits, such as a
  // numeric key a typed array lacks, give undefined whatever the flag says.
  if (throw_ref_error) return JS_ThrowReferenceErrorNotDefined(ctx, prop);
  return JS_UNDEFINED;
}

JSValue JS_GetProperty(JSContext* ctx, JSValueConst this_obj, JSAtom prop) {
  return JS_GetPropertyInternal(ctx, this_obj, prop, this_obj, false);
}

JSValue JS_GetPropertyStr(JSContext* ctx, JSValueConst this_obj, const char* prop) {
  JSAtom atom = JS_NewAtom(ctx, prop);
  // A null atom means that making the key failed, and the exception is already pending.
  if (atom == JS_ATOM_NULL) return JS_EXCEPTION;
  JSValue ret = JS_GetProperty(ctx, this_obj, atom);
  JS_FreeAtom(ctx, atom);
  return ret;
}

JSValue JS_GetTagProperty(JSContext* ctx, JSValueConst obj) { return JS_GetProperty(ctx, obj, JS_ATOM_tag); }

// The element of a fast Array, Arguments or typed array, or false when the
// key or the object does not allow the fast path.
static bool js_get_fast_array_element(JSContext* ctx, JSObject* p, uint32_t idx, JSValue* pval) {
  // A negative key arrives as a large unsigned number, -1 as 4294967295, so this one comparison
  // refuses it too.
  if (idx >= p->u.array.count) return false;  // non-fast arrays keep a count of 0
  switch (p->class_id) {
    case JS_CLASS_ARRAY:
    case JS_CLASS_ARGUMENTS: *pval = JS_DupValue(ctx, p->u.array.u.values[idx]); return true;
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
    case JS_CLASS_FLOAT64_ARRAY: {
      // The reader table is indexed by the distance from the first typed array class, so its order
      // must match the class ids. Element 5 of a Float64Array has shift 3 and lies at byte 40; the
      // index is widened first so that the shift cannot wrap at 32 bits.
      int shift = typed_array_size_log2(p->class_id);
      *pval = js_typed_array_readers[p->class_id - JS_CLASS_UINT8C_ARRAY](
          ctx, p->u.array.u.uint8_ptr + (static_cast<size_t>(idx) << shift));
      return true;
    }
    default: return false;
  }
}

// Takes over prop, but only borrows this_obj. The fast path has nothing to free because an int
// value carries no reference; other keys are released once the atom exists.
JSValue JS_GetPropertyValue(JSContext* ctx, JSValueConst this_obj, JSValue prop) {
  if (JS_VALUE_GET_TAG(this_obj) == JS_TAG_OBJECT && JS_VALUE_GET_TAG(prop) == JS_TAG_INT) {
    JSValue val;
    if (js_get_fast_array_element(ctx, JS_VALUE_GET_OBJ(this_obj), static_cast<uint32_t>(JS_VALUE_GET_INT(prop)), &val))
      return val;
  }
  JSAtom atom = JS_ValueToAtom(ctx, prop);
  JS_FreeValue(ctx, prop);
  if (atom == JS_ATOM_NULL) return JS_EXCEPTION;
  JSValue ret = JS_GetProperty(ctx, this_obj, atom);
  JS_FreeAtom(ctx, atom);
  return ret;
}

JSValue JS_GetPropertyUint32(JSContext* ctx, JSValueConst this_obj, uint32_t idx) {
  return JS_GetPropertyValue(ctx, this_obj, JS_NewUint32(ctx, idx));
}

// Only 0 to INT32_MAX fits an int value and can use the fast path. Keys such as -1 or 2147483648
// are looked up by atom instead.
JSValue JS_GetPropertyInt64(JSContext* ctx, JSValueConst obj, int64_t idx) {
  if (idx >= 0 && idx <= INT32_MAX) return JS_GetPropertyValue(ctx, obj, JS_NewInt32(ctx, static_cast<int32_t>(idx)));
  JSAtom prop = JS_NewAtomInt64(ctx, idx);
  if (prop == JS_ATOM_NULL) return JS_EXCEPTION;
  JSValue val = JS_GetProperty(ctx, obj, prop);
  JS_FreeAtom(ctx, prop);
  return val;
}

// All three fields must hold valid values. JS_GetOwnPropertyInternal sets the ones it does not use
// to undefined, so its descriptors can be passed here whatever kind of property was found.
void js_free_desc(JSContext* ctx, JSPropertyDescriptor* desc) {
  JS_FreeValue(ctx, desc->getter);
  JS_FreeValue(ctx, desc->setter);
  JS_FreeValue(ctx, desc->value);
}

// Returns 1 when found, 0 when absent and -1 with a pending exception. With 1 the descriptor holds
// references the caller must free; with a null descriptor only existence is tested. Getters are
// not run, merely reported.
int JS_GetOwnPropertyInternal(JSContext* ctx, JSPropertyDescriptor* desc, JSObject* p, JSAtom prop) {
  if (js_persistent_read_rule(ctx, p) < 0) return -1;
  for (;;) {
    JSProperty* pr;
    JSShapeProperty* prs = find_own_property(&pr, p, prop);
    if (prs) {
      if (desc) {
        desc->flags = prs->flags & JS_PROP_C_W_E;
        desc->getter = JS_UNDEFINED;
        desc->setter = JS_UNDEFINED;
        desc->value = JS_UNDEFINED;
        switch (prs->flags & JS_PROP_TMASK) {
          case JS_PROP_GETSET:
            desc->flags |= JS_PROP_GETSET;
            if (JSObject* getter = pr->getset->getter) desc->getter = JS_DupValue(ctx, obj_value(getter));
            if (JSObject* setter = pr->getset->setter) desc->setter = JS_DupValue(ctx, obj_value(setter));
            break;
          case JS_PROP_VARREF: {
            JSValue val = *pr->var_ref->pvalue;
            if (JS_IsUninitialized(val)) {
              JS_ThrowReferenceErrorUninitialized(ctx, prs->atom);
              return -1;
            }
            desc->value = JS_DupValue(ctx, val);
            break;
          }
          case JS_PROP_AUTOINIT:
            // After this the slot is an ordinary value, so the repeated lookup fills the
            // descriptor through the default case.
            if (JS_AutoInitProperty(ctx, p, prop, pr, prs)) return -1;
            continue;
          default: desc->value = JS_DupValue(ctx, pr->value); break;
        }
      } else if ((prs->flags & JS_PROP_TMASK) == JS_PROP_VARREF) {
        // without a descriptor only the uninitialized variable is an error;
        // a lazy property stays unmade
        if (JS_IsUninitialized(*pr->var_ref->pvalue)) {
          JS_ThrowReferenceErrorUninitialized(ctx, prs->atom);
          return -1;
        }
      }
      return 1;
    }
    break;
  }
  // Reached only when the shape has no such key, so a property held in the shape wins over
  // elements and handlers.
  if (p->is_exotic) {
    if (p->fast_array) {
      if (__JS_AtomIsTaggedInt(prop)) {
        uint32_t idx = __JS_AtomToUInt32(prop);
        if (idx < p->u.array.count) {
          if (desc) {
            desc->flags = JS_PROP_ENUMERABLE | JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE;
            desc->getter = JS_UNDEFINED;
            desc->setter = JS_UNDEFINED;
            desc->value = JS_GetPropertyUint32(ctx, obj_value(p), idx);
            if (JS_IsException(desc->value)) return -1;
          }
          return 1;
        }
      }
    } else {
      const JSClassExoticMethods* em = class_exotic(ctx, p);
      // The handler gets the descriptor as it came, so it must cope with a null one:
      // JS_HasProperty passes null.
      if (em && em->get_own_property) return em->get_own_property(ctx, desc, obj_value(p), prop);
    }
  }
  return 0;
}

int JS_GetOwnProperty(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) {
    JS_ThrowTypeErrorNotAnObject(ctx);
    return -1;
  }
  return JS_GetOwnPropertyInternal(ctx, desc, JS_VALUE_GET_OBJ(obj), prop);
}

// Answers 1, 0 or -1 for an exception. A value that is not an object gives 0 without an error, so
// callers that need a TypeError must check first.
int JS_HasProperty(JSContext* ctx, JSValueConst obj, JSAtom prop) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return 0;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  for (;;) {
    if (p->is_exotic) {
      const JSClassExoticMethods* em = class_exotic(ctx, p);
      // A handler may decline with JS_EXOTIC_NOT_HANDLED, and the object is then tested like any
      // other. Any other result, errors included, ends the walk.
      if (em && em->has_property) {
        JSValue obj1 = JS_DupValue(ctx, obj_value(p));
        int ret = em->has_property(ctx, obj1, prop);
        JS_FreeValue(ctx, obj1);
        if (ret != JS_EXOTIC_NOT_HANDLED) return ret;
      }
    }
    // the object may be freed by what the test runs
    JSValue obj1 = JS_DupValue(ctx, obj_value(p));
    int ret = JS_GetOwnPropertyInternal(ctx, nullptr, p, prop);
    JS_FreeValue(ctx, obj1);
    if (ret != 0) return ret;
    // A typed array also ends the search for numeric keys it lacks: with 4 elements, key 9 is
    // reported absent even if a prototype defines it.
    if (js_class_is_typed_array(p->class_id)) {
      ret = JS_AtomIsNumericIndex(ctx, prop);
      if (ret != 0) return ret < 0 ? -1 : 0;
    }
    p = p->shape->proto;
    if (!p) break;
  }
  return 0;
}

// ---- lazy properties ------------------------------------------------------------------------------

int JS_AutoInitProperty(JSContext* ctx, JSObject* p, JSAtom prop, JSProperty* pr, JSShapeProperty* prs) {
  // The type bits changed below live in the shape, which other objects may share, so this object
  // needs one it may modify.
  if (js_shape_prepare_update(ctx, p, &prs)) return -1;
  // An index is kept because making the value can run code that moves the property array and
  // leaves pr dangling.
  ptrdiff_t idx = pr - p->prop;
  // The slot is overwritten before the lazy record is released, so its word is saved first.
  uintptr_t word = pr->init;
  // made in the context the property was defined in, not the caller's
  JSValue val =
      js_autoinit_instantiate(js_autoinit_get_realm(pr), p, prop, js_autoinit_get_id(pr), js_autoinit_get_opaque(pr));
  // the object may have been reshaped meanwhile: find the slot again
  pr = &p->prop[idx];
  prs = &get_shape_prop(p->shape)[idx];
  // Clearing the type bits makes the property normal, which is what ends the repeated lookups in
  // the callers. The slot gets undefined at once so that it matches its new type even if making
  // the value failed.
  prs->flags &= ~JS_PROP_TMASK;
  pr->value = JS_UNDEFINED;
  js_autoinit_free(ctx->rt, word);
  // After a failure the property stays behind as plain undefined: a later read gives undefined and
  // does not try again.
  if (JS_IsException(val)) return -1;
  pr->value = val;
  return 0;
}
