// Defining and redefining own properties, creating new ones, deleting
// them, private class fields and the listing of own keys in the standard
// order (integer indexes, then strings, then symbols).
#include <math.h>

#include "engine/jsengine/builtins/js_builtin_proxy.h"
#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_exotic.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_persistent.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

// Turns property definitions into changes of an object's shape entries and slots, and handles the
// rarer cases where a key lives elsewhere: array elements, typed-array elements and exotic
// handlers. JS_DefineProperty redefines a key the object already has and passes a missing one to
// JS_CreateProperty; the shorthands below wrap these two and mostly differ in which arguments they
// consume. Deletion unlinks an entry but leaves a hole, so every walk over a shape skips null
// atoms. The usual results are 1 for done, 0 for refused and -1 with an exception pending. A shape
// entry and its slot share one index, and a change may replace the shape, so entry pointers are
// refreshed after each update.
static JSValue obj_value(JSObject* p) { return JS_MKPTR(JS_TAG_OBJECT, p); }

// Works out the attributes a definition asks for: those the descriptor names come from flags, the
// others from def_flags. Each HAS bit shifted down lands on its attribute's own bit and so forms
// the mask. With only "writable: false" given and JS_PROP_C_W_E as default, the result is
// configurable and enumerable but not writable.
static int get_prop_flags(int flags, int def_flags) {
  int mask = (flags >> JS_PROP_HAS_SHIFT) & JS_PROP_C_W_E;
  return (flags & mask) | (def_flags & ~mask);
}

// Tells whether a property with prop_flags accepts the descriptor in flags. A configurable one
// accepts all. Otherwise the descriptor may not make it configurable, flip its enumerability,
// switch between accessor and data, or make a read-only value writable again. Making a writable
// one read-only passes. Values and functions are not compared here; JS_DefineProperty does that
// itself once this test has passed.
bool check_define_prop_flags(int prop_flags, int flags) {
  if (!(prop_flags & JS_PROP_CONFIGURABLE)) {
    if ((flags & (JS_PROP_HAS_CONFIGURABLE | JS_PROP_CONFIGURABLE)) ==
        (JS_PROP_HAS_CONFIGURABLE | JS_PROP_CONFIGURABLE))
      return false;
    if ((flags & JS_PROP_HAS_ENUMERABLE) && (flags & JS_PROP_ENUMERABLE) != (prop_flags & JS_PROP_ENUMERABLE))
      return false;
    if (flags & (JS_PROP_HAS_VALUE | JS_PROP_HAS_WRITABLE | JS_PROP_HAS_GET | JS_PROP_HAS_SET)) {
      bool has_accessor = (flags & (JS_PROP_HAS_GET | JS_PROP_HAS_SET)) != 0;
      bool is_getset = (prop_flags & JS_PROP_TMASK) == JS_PROP_GETSET;
      if (has_accessor != is_getset) return false;  // no change between accessor and data
      if (!has_accessor && !is_getset && !(prop_flags & JS_PROP_WRITABLE) &&
          (flags & (JS_PROP_HAS_WRITABLE | JS_PROP_WRITABLE)) == (JS_PROP_HAS_WRITABLE | JS_PROP_WRITABLE))
        return false;
    }
  }
  return true;
}

// Null stands for "no function" on one side of an accessor pair, so undefined given as a getter or
// setter ends up as null.
static JSObject* function_or_null(JSContext* ctx, JSValueConst v) {
  return JS_IsFunction(ctx, v) ? JS_VALUE_GET_OBJ(v) : nullptr;
}

static void free_object_ptr(JSContext* ctx, JSObject* p) {
  if (p) JS_FreeValue(ctx, obj_value(p));
}

// The pair takes its own reference to each function, and the caller keeps its own. Either side may
// be null. When memory runs out, null is returned before any count has changed.
JSAccessorPair* js_new_accessor_pair(JSContext* ctx, JSObject* getter, JSObject* setter) {
  auto* pair = static_cast<JSAccessorPair*>(js_malloc(ctx, sizeof(JSAccessorPair)));
  if (!pair) return nullptr;
  if (getter) JS_DupValue(ctx, obj_value(getter));
  if (setter) JS_DupValue(ctx, obj_value(setter));
  pair->getter = getter;
  pair->setter = setter;
  return pair;
}

// Releases the pair together with the references js_new_accessor_pair took, so it must be called
// once for a pair and only after no slot points at it.
void js_free_accessor_pair(JSRuntime* rt, JSAccessorPair* pair) {
  // the pair goes first: releasing a function may run code, and the pair
  // is no longer any slot's
  JSObject* getter = pair->getter;
  JSObject* setter = pair->setter;
  js_free_rt(rt, pair);
  if (getter) JS_FreeValueRT(rt, obj_value(getter));
  if (setter) JS_FreeValueRT(rt, obj_value(setter));
}

// Defines or redefines one own property. val, getter and setter are borrowed: whatever is stored
// gets a new reference. The HAS bits of flags say which fields the descriptor really has, so an
// absent field leaves an existing property's attribute alone, while for a new property it means
// false or undefined.
int JS_DefineProperty(JSContext* ctx, JSValueConst this_obj, JSAtom prop, JSValueConst val, JSValueConst getter,
                      JSValueConst setter, int flags) {
  if (JS_VALUE_GET_TAG(this_obj) != JS_TAG_OBJECT) {
    JS_ThrowTypeErrorNotAnObject(ctx);
    return -1;
  }
  JSObject* p = JS_VALUE_GET_OBJ(this_obj);
  JSRuntime* rt = ctx->rt;
  // A stored object is loaded before its properties are looked at, and
  // marked for the commit as an assignment or a deletion would be.
  if (p->persistent && js_persistent_modify_rule(ctx, p) < 0) return -1;

// The look-up starts again here after a step that moved or remade the property: a lazy one that
// was just made, or array elements that became shape entries. Each such step removes its own
// cause, as the property is no longer lazy or the array no longer fast, so the loop ends.
redo_prop_update:
  JSProperty* pr;
  JSShapeProperty* prs = find_own_property(&pr, p, prop);
  if (prs) {
    // the array length: the value is first turned into a length
    if ((prs->flags & JS_PROP_LENGTH) && (flags & JS_PROP_HAS_VALUE)) {
      // Converting first means a value that is no valid length fails before the array is touched.
      // Defining length as the string "3" goes on from here with the number 3.
      uint32_t array_length;
      if (JS_ToArrayLengthFree(ctx, &array_length, JS_DupValue(ctx, val), false)) return -1;
      val = JS_NewUint32(ctx, array_length);  // a number: nothing to release
      // the conversion may have run code that changed the object
      prs = find_own_property(&pr, p, prop);
      js_assert(prs != NULL);
    }
    // Tested before any change is made, so a refused definition leaves the property as it was.
    if (!check_define_prop_flags(prs->flags, flags)) goto not_configurable;

    if ((prs->flags & JS_PROP_TMASK) == JS_PROP_AUTOINIT) {
      // a lazy property is made before it is redefined
      if (JS_AutoInitProperty(ctx, p, prop, pr, prs)) return -1;
      goto redo_prop_update;
    }

    if (flags & (JS_PROP_HAS_VALUE | JS_PROP_HAS_WRITABLE | JS_PROP_HAS_GET | JS_PROP_HAS_SET)) {
      if (flags & (JS_PROP_HAS_GET | JS_PROP_HAS_SET)) {
        JSObject* new_getter = (flags & JS_PROP_HAS_GET) ? function_or_null(ctx, getter) : nullptr;
        JSObject* new_setter = (flags & JS_PROP_HAS_SET) ? function_or_null(ctx, setter) : nullptr;
        if ((prs->flags & JS_PROP_TMASK) != JS_PROP_GETSET) {
          // a data property becomes an accessor: its pair is made before
          // anything changes, so that running out of memory changes nothing
          JSAccessorPair* pair = js_new_accessor_pair(ctx, nullptr, nullptr);
          if (!pair) return -1;
          // The update may give the object another shape, so prs is passed by address and points
          // into the current shape afterwards. pr points at the slot and stays in use.
          if (js_shape_prepare_update(ctx, p, &prs)) {
            js_free_accessor_pair(rt, pair);
            return -1;
          }
          if ((prs->flags & JS_PROP_TMASK) == JS_PROP_VARREF)
            free_var_ref(rt, pr->var_ref);
          else
            JS_FreeValue(ctx, pr->value);
          // Only these two attributes carry over. An accessor has no writable bit, and the old
          // kind bits must go before JS_PROP_GETSET is set.
          prs->flags = (prs->flags & (JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE)) | JS_PROP_GETSET;
          js_shape_note_kind(p->shape, JS_PROP_GETSET);
          pr->getset = pair;
        } else if (!(prs->flags & JS_PROP_CONFIGURABLE)) {
          // A fixed accessor accepts only the functions it already has. A side the descriptor does
          // not mention is not compared, so repeating just the same getter succeeds.
          if ((flags & JS_PROP_HAS_GET) && new_getter != pr->getset->getter) goto not_configurable;
          if ((flags & JS_PROP_HAS_SET) && new_setter != pr->getset->setter) goto not_configurable;
        }
        // both functions stored before either old one is released, so that
        // a release never sees the pair half changed
        JSAccessorPair* pair = pr->getset;
        JSObject* old_getter = nullptr;
        JSObject* old_setter = nullptr;
        if (flags & JS_PROP_HAS_GET) {
          old_getter = pair->getter;
          if (new_getter) JS_DupValue(ctx, obj_value(new_getter));
          pair->getter = new_getter;
        }
        if (flags & JS_PROP_HAS_SET) {
          old_setter = pair->setter;
          if (new_setter) JS_DupValue(ctx, obj_value(new_setter));
          pair->setter = new_setter;
        }
        free_object_ptr(ctx, old_getter);
        free_object_ptr(ctx, old_setter);
      } else {
        if ((prs->flags & JS_PROP_TMASK) == JS_PROP_GETSET) {
          // an accessor becomes a data property
          if (js_shape_prepare_update(ctx, p, &prs)) return -1;
          JSAccessorPair* pair = pr->getset;
          // The new data property starts read-only and undefined, the defaults for fields the
          // descriptor leaves out; the code further down then applies what it does give.
          // Redefining a configurable accessor with only "value: 1" therefore yields a read-only
          // 1. The slot is overwritten before the pair is freed, since releasing a function may
          // run code that looks at this object.
          prs->flags &= ~(JS_PROP_TMASK | JS_PROP_WRITABLE);
          pr->value = JS_UNDEFINED;
          js_free_accessor_pair(rt, pair);
        } else if ((prs->flags & JS_PROP_TMASK) == JS_PROP_NORMAL &&
                   (prs->flags & (JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE)) == 0 && (flags & JS_PROP_HAS_VALUE)) {
          // a frozen value accepts only itself
          if (!js_same_value(ctx, val, pr->value)) goto not_configurable;
          // Nothing is left to change: check_define_prop_flags has already refused any differing
          // attribute for a property that is not configurable.
          return 1;
        }
        if ((prs->flags & JS_PROP_TMASK) == JS_PROP_VARREF) {
          if (flags & JS_PROP_HAS_VALUE) {
            if (p->class_id == JS_CLASS_MODULE_NS) {
              // an export of a module namespace cannot change its value
              if (!js_same_value(ctx, val, *pr->var_ref->pvalue)) goto not_configurable;
            }
            // The value lives in the variable the slot refers to, not in the slot, so the write
            // goes through pvalue and whoever else holds the same reference sees it.
            set_value(ctx, pr->var_ref->pvalue, JS_DupValue(ctx, val));
          }
          if ((flags & (JS_PROP_HAS_WRITABLE | JS_PROP_WRITABLE)) == JS_PROP_HAS_WRITABLE) {
            // an export of a module namespace stays writable and bound
            if (p->class_id == JS_CLASS_MODULE_NS) goto not_configurable;
            // no longer writable: the property stops being a reference
            if (js_shape_prepare_update(ctx, p, &prs)) return -1;
            // The value gets its own reference before the variable reference is dropped, because
            // that drop may release the last holder of it.
            JSValue val1 = JS_DupValue(ctx, *pr->var_ref->pvalue);
            free_var_ref(rt, pr->var_ref);
            pr->value = val1;
            prs->flags &= ~(JS_PROP_TMASK | JS_PROP_WRITABLE);
          }
        } else if (prs->flags & JS_PROP_LENGTH) {
          // The new length is applied before the writable bit is cleared, so "value: 2, writable:
          // false" in one descriptor does both. prs is looked up again because shortening the
          // array may have changed its shape. The outcome of setting the length is what the caller
          // gets, even when the flag was changed too.
          int res = 1;
          if (flags & JS_PROP_HAS_VALUE) res = set_array_length(ctx, p, JS_DupValue(ctx, val), flags);
          if ((flags & (JS_PROP_HAS_WRITABLE | JS_PROP_WRITABLE)) == JS_PROP_HAS_WRITABLE) {
            // the length is always the first entry; it keeps its length flag
            prs = get_shape_prop(p->shape);
            if (js_update_property_flags(ctx, p, &prs, prs->flags & ~JS_PROP_WRITABLE)) return -1;
          }
          return res;
        } else {
          if (flags & JS_PROP_HAS_VALUE) set_value(ctx, &pr->value, JS_DupValue(ctx, val));
          if (flags & JS_PROP_HAS_WRITABLE) {
            if (js_update_property_flags(ctx, p, &prs, (prs->flags & ~JS_PROP_WRITABLE) | (flags & JS_PROP_WRITABLE)))
              return -1;
          }
        }
      }
    }
    // Only the attributes the descriptor names are replaced. With JS_PROP_HAS_ENUMERABLE set and
    // JS_PROP_ENUMERABLE clear, a configurable enumerable property loses just the enumerable bit.
    // Writable is left out of the mask, as the branches above have dealt with it.
    int mask = 0;
    if (flags & JS_PROP_HAS_CONFIGURABLE) mask |= JS_PROP_CONFIGURABLE;
    if (flags & JS_PROP_HAS_ENUMERABLE) mask |= JS_PROP_ENUMERABLE;
    if (js_update_property_flags(ctx, p, &prs, (prs->flags & ~mask) | (flags & mask))) return -1;
    return 1;
  }

  // not an own property yet
  if (p->fast_array) {
    // Elements of a fast array are held in its vector and have no shape entry, so the look-up
    // above misses them and they are handled here.
    if (p->class_id == JS_CLASS_ARRAY) {
      if (__JS_AtomIsTaggedInt(prop) && __JS_AtomToUInt32(prop) < p->u.array.count) {
        uint32_t idx = __JS_AtomToUInt32(prop);
        // An existing element has all three attributes, so absent ones default to set. "value: 5"
        // alone keeps the array fast, while "enumerable: false" cannot be expressed in the vector
        // and forces the conversion.
        if (get_prop_flags(flags, JS_PROP_C_W_E) == JS_PROP_C_W_E && !(flags & (JS_PROP_HAS_GET | JS_PROP_HAS_SET))) {
          if (flags & JS_PROP_HAS_VALUE) set_value(ctx, &p->u.array.u.values[idx], JS_DupValue(ctx, val));
          return 1;
        }
        // an element with other attributes: the array gives up its vector
        if (convert_fast_array_to_array(ctx, p)) return -1;
        goto redo_prop_update;
      }
    } else if (js_class_is_typed_array(p->class_id)) {
      uint32_t idx;
      // A key that is not a tagged integer may still be a number in string form, and such a key
      // must not become an ordinary property. Each one that reaches this point is refused: "1.5"
      // as not an integer, "-1" as negative, "-0" through its sign bit, and a whole number too
      // large for a tagged atom as out of bounds. A key such as "name" goes on to be created
      // normally.
      if (!__JS_AtomIsTaggedInt(prop)) {
        JSValue num = JS_AtomIsNumericIndex1(ctx, prop);
        if (JS_IsUndefined(num)) goto create;  // not a numeric key
        if (JS_IsException(num)) return -1;
        double d;
        JS_ToFloat64Free(ctx, &d, num);
        if (!isfinite(d) || d != trunc(d))
          return JS_ThrowTypeErrorOrFalse(ctx, flags, "non integer index in typed array");
        if (d < 0 || signbit(d)) return JS_ThrowTypeErrorOrFalse(ctx, flags, "negative index in typed array");
        return JS_ThrowTypeErrorOrFalse(ctx, flags, "out-of-bound index in typed array");
      }
      idx = __JS_AtomToUInt32(prop);
      if (idx >= p->u.array.count) return JS_ThrowTypeErrorOrFalse(ctx, flags, "out-of-bound index in typed array");
      // Elements of a typed array are writable, enumerable and configurable data and cannot be
      // anything else. A descriptor that omits an attribute passes, and one that turns an
      // attribute off is refused.
      if ((flags & (JS_PROP_HAS_GET | JS_PROP_HAS_SET)) || get_prop_flags(flags, JS_PROP_C_W_E) != JS_PROP_C_W_E)
        return JS_ThrowTypeErrorOrFalse(ctx, flags, "invalid descriptor flags");
      // The store goes through the ordinary element write, which consumes the value it is handed,
      // hence the extra reference to the borrowed val. Without a value in the descriptor there is
      // nothing to do.
      if (flags & JS_PROP_HAS_VALUE)
        return JS_SetPropertyValue(ctx, this_obj, JS_NewInt32(ctx, static_cast<int32_t>(idx)), JS_DupValue(ctx, val),
                                   flags);
      return 1;
    }
  }
create:
  return JS_CreateProperty(ctx, p, prop, val, getter, setter, flags);

// The flags decide whether the caller gets an exception or a plain false.
not_configurable:
  return JS_ThrowTypeErrorOrFalse(ctx, flags, "property is not configurable");
}

// Adds prop as a new own property. The caller must already know that p has no such property, since
// no look-up is made here and a second entry of the key would break the shape. val, getter and
// setter stay the caller's. JS_DefineProperty ends here for keys it did not find.
int JS_CreateProperty(JSContext* ctx, JSObject* p, JSAtom prop, JSValueConst val, JSValueConst getter,
                      JSValueConst setter, int flags) {
  bool slow_array_index = false;  // an element of an Array out of the fast state
  if (p->is_exotic) {
    if (p->class_id == JS_CLASS_ARRAY) {
      uint32_t idx;
      if (p->fast_array) {
        if (__JS_AtomIsTaggedInt(prop)) {
          idx = __JS_AtomToUInt32(prop);
          // Only the index right after the last element can join the vector. With three elements,
          // index 3 is appended; index 5 would leave a gap, so the array is converted and its
          // length becomes 6.
          if (idx == p->u.array.count) {
            if (!p->extensible) goto not_extensible;
            if (flags & (JS_PROP_HAS_GET | JS_PROP_HAS_SET)) goto convert_to_array;
            // The default is 0 here, unlike for an existing element: attributes missing from the
            // descriptor of a new property count as false. A bare "value: 1" on a new index
            // therefore takes the array out of its fast state.
            if (get_prop_flags(flags, 0) != JS_PROP_C_W_E) goto convert_to_array;
            return add_fast_array_element(ctx, p, (flags & JS_PROP_HAS_VALUE) ? JS_DupValue(ctx, val) : JS_UNDEFINED,
                                          flags);
          }
          goto convert_to_array;
        } else if (JS_AtomIsArrayIndex(ctx, &idx, prop)) {
        convert_to_array:
          if (convert_fast_array_to_array(ctx, p)) return -1;
          goto generic_array;
        }
      } else if (JS_AtomIsArrayIndex(ctx, &idx, prop)) {
      generic_array:
        slow_array_index = true;
        // an index at or beyond the length makes the array longer
        JSValue* plen = &p->prop[0].value;
        uint32_t len;
        JS_ToUint32(ctx, &len, *plen);
        // The sum is made in 64 bits so that the largest index cannot wrap to 0 and look smaller
        // than the length. Index 7 on an array of length 5 gives a new length of 8, and a
        // read-only length refuses the element.
        if (static_cast<uint64_t>(idx) + 1 > len) {
          JSShapeProperty* pslen = get_shape_prop(p->shape);
          if (!(pslen->flags & JS_PROP_WRITABLE)) return JS_ThrowTypeErrorReadOnly(ctx, flags, JS_ATOM_length);
          len = idx + 1;
          set_value(ctx, plen, JS_NewUint32(ctx, len));
        }
      }
    } else if (js_class_is_typed_array(p->class_id)) {
      // A positive answer means a numeric key, which a typed array does not take as an ordinary
      // property; a negative one means an exception is pending. Zero lets other string keys and
      // symbols through.
      int ret = JS_AtomIsNumericIndex(ctx, prop);
      if (ret != 0) {
        if (ret < 0) return -1;
        return JS_ThrowTypeErrorOrFalse(ctx, flags, "cannot create numeric index in typed array");
      }
    } else if (!(flags & JS_PROP_NO_EXOTIC)) {
      // The class's handler is asked first and its answer is final unless it is
      // JS_EXOTIC_NOT_HANDLED. In that case the property is added as to a plain object, but
      // extensibility is asked through JS_IsExtensible, as a class may decide it otherwise than by
      // the object's bit. Callers pass JS_PROP_NO_EXOTIC to skip all of this.
      const JSClassExoticMethods* em = ctx->rt->class_array[p->class_id].exotic;
      if (em) {
        if (em->define_own_property) {
          int ret = em->define_own_property(ctx, obj_value(p), prop, val, getter, setter, flags);
          if (ret != JS_EXOTIC_NOT_HANDLED) return ret;
        }
        int ret = JS_IsExtensible(ctx, obj_value(p));
        if (ret < 0) return -1;
        if (!ret) goto not_extensible;
      }
    }
  }

  if (!p->extensible) {
  not_extensible:
    return JS_ThrowTypeErrorOrFalse(ctx, flags, "object is not extensible");
  }

  int prop_flags;
  if (flags & (JS_PROP_HAS_GET | JS_PROP_HAS_SET))
    prop_flags = (flags & (JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE)) | JS_PROP_GETSET;
  else
    prop_flags = flags & JS_PROP_C_W_E;
  // an accessor's pair is made first: running out of memory then adds nothing
  JSAccessorPair* pair = nullptr;
  if (flags & (JS_PROP_HAS_GET | JS_PROP_HAS_SET)) {
    JSObject* g = (flags & JS_PROP_HAS_GET) ? function_or_null(ctx, getter) : nullptr;
    JSObject* s = (flags & JS_PROP_HAS_SET) ? function_or_null(ctx, setter) : nullptr;
    pair = js_new_accessor_pair(ctx, g, s);
    if (!pair) return -1;
  }
  JSProperty* pr = add_property(ctx, p, prop, prop_flags);
  if (!pr) {
    // No slot took the pair, so it is released here along with the references it holds.
    if (pair) js_free_accessor_pair(ctx->rt, pair);
    return -1;
  }
  if (pair) {
    pr->getset = pair;
  } else {
    // add_property gives a slot without a value, so it must be filled even when the descriptor has
    // none.
    pr->value = (flags & JS_PROP_HAS_VALUE) ? JS_DupValue(ctx, val) : JS_UNDEFINED;
  }
  // Done last, once the new element's slot holds its value; pr is not used after this, as the
  // elements may move back into a vector.
  if (slow_array_index) js_array_regain_fast(ctx, p);
  return 1;
}

// ---- definition shorthands ---------------------------------------------------------------------------

int JS_DefinePropertyValue(JSContext* ctx, JSValueConst this_obj, JSAtom prop, JSValue val, int flags) {
  // Names every attribute, so on an existing property the bits missing from flags are cleared, not
  // kept: flags of 0 make it read-only, hidden from enumeration and fixed. val is consumed
  // whatever the result, and JS_DefineProperty has taken its own reference if it stored the value.
  int ret = JS_DefineProperty(
      ctx, this_obj, prop, val, JS_UNDEFINED, JS_UNDEFINED,
      flags | JS_PROP_HAS_VALUE | JS_PROP_HAS_CONFIGURABLE | JS_PROP_HAS_WRITABLE | JS_PROP_HAS_ENUMERABLE);
  JS_FreeValue(ctx, val);
  return ret;
}

// js_define_field past a remembered shape that needs no larger slots.
[[gnu::noinline]] static int define_field_other(JSContext* ctx, JSValueConst obj, JSAtom prop, JSValue val) {
  // Handles a plain object whose field needs a new shape or more slots. val moves into the slot
  // without a change of its count. A key that exists already, an exotic or stored object, one that
  // is not extensible, or a value that is no object goes to the full definition, which also raises
  // the errors.
  if (JS_VALUE_GET_TAG(obj) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(obj);
    // neither exotic nor stored (the kind bits), so the definition is the
    // creation of an ordinary data property
    if ((p->shape_id & JS_OBJECT_ID_KINDS) == 0 && p->extensible && !find_own_property1(p, prop)) {
      JSProperty* pr = add_property(ctx, p, prop, JS_PROP_C_W_E);
      if (!pr) {
        JS_FreeValue(ctx, val);
        return -1;
      }
      pr->value = val;
      return 1;
    }
  }
  return JS_DefinePropertyValue(ctx, obj, prop, val, JS_PROP_C_W_E | JS_PROP_THROW);
}

int js_define_field(JSContext* ctx, JSValueConst obj, JSAtom prop, JSValue val) {
  // An object literal's fields mostly take the shapes the last ones of its
  // kind took. Such a shape's parent has no entry of the key, so neither the
  // own-key look nor, while the slots need not grow, any call is needed.
  if (JS_VALUE_GET_TAG(obj) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(obj);
    JSShape* sh = p->shape;
    // The kind bits rule out exotic and stored objects with one test, which leaves only
    // extensibility to check before the shape may be followed.
    if ((p->shape_id & JS_OBJECT_ID_KINDS) == 0 && p->extensible && sh->is_hashed) {
      JSShape* c = js_shape_repeated_addition(sh, prop, JS_PROP_C_W_E);
      // Equal sizes mean the object's slots need not be reallocated. That is why the result of
      // js_object_take_child_shape is used below without a null test: it fails only when it has to
      // grow the slots. A larger shape takes the other path, where running out of memory is
      // handled.
      if (c && c->prop_size == sh->prop_size) {
#ifndef NDEBUG
        js_assert(!find_own_property1(p, prop));
#endif
        js_object_take_child_shape(ctx, p, c)->value = val;
        return 1;
      }
    }
  }
  return define_field_other(ctx, obj, prop, val);
}

int JS_DefinePropertyValueStr(JSContext* ctx, JSValueConst this_obj, const char* prop, JSValue val, int flags) {
  // val is released even when the atom cannot be made, so the caller gives it up in every case.
  // The atom is needed only during the call, as the property keeps its own reference.
  JSAtom atom = JS_NewAtom(ctx, prop);
  if (atom == JS_ATOM_NULL) {
    JS_FreeValue(ctx, val);
    return -1;
  }
  int ret = JS_DefinePropertyValue(ctx, this_obj, atom, val, flags);
  JS_FreeAtom(ctx, atom);
  return ret;
}

int JS_DefinePropertyValueValue(JSContext* ctx, JSValueConst this_obj, JSValue prop, JSValue val, int flags) {
  // Both prop and val are consumed. The key is released as soon as it has been converted, whether
  // or not that worked, since only the atom is used afterwards.
  JSAtom atom = JS_ValueToAtom(ctx, prop);
  JS_FreeValue(ctx, prop);
  if (atom == JS_ATOM_NULL) {
    JS_FreeValue(ctx, val);
    return -1;
  }
  int ret = JS_DefinePropertyValue(ctx, this_obj, atom, val, flags);
  JS_FreeAtom(ctx, atom);
  return ret;
}

int JS_DefinePropertyValueInt64(JSContext* ctx, JSValueConst this_obj, int64_t idx, JSValue val, int flags) {
  return JS_DefinePropertyValueValue(ctx, this_obj, JS_NewInt64(ctx, idx), val, flags);
}

int JS_DefinePropertyValueUint32(JSContext* ctx, JSValueConst this_obj, uint32_t idx, JSValue val, int flags) {
  return JS_DefinePropertyValueValue(ctx, this_obj, JS_NewUint32(ctx, idx), val, flags);
}

int JS_CreateDataPropertyIndex(JSContext* ctx, JSValueConst this_obj, int64_t idx, JSValue val, int flags) {
  // The built-ins that fill a new array one element after the other (slice,
  // splice, map, filter, from, ...) append to the end of a fast one as the
  // general definition would at last, without the key's conversion and
  // look-ups on the way.
  if (JS_VALUE_GET_TAG(this_obj) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(this_obj);
    // The index must equal the number of elements: with two present, index 2 is appended, while
    // index 1 or 4 takes the general path. A stored object goes there too, because it has to be
    // loaded and marked as modified first. No attributes are needed here, as an element of a fast
    // array has all three; the general path adds them explicitly.
    if (p->class_id == JS_CLASS_ARRAY && p->fast_array && p->extensible && !p->persistent && idx == p->u.array.count)
      return add_fast_array_element(ctx, p, val, flags);
  }
  return JS_DefinePropertyValueValue(ctx, this_obj, JS_NewInt64(ctx, idx), val, flags | JS_PROP_C_W_E);
}

int JS_DefinePropertyGetSet(JSContext* ctx, JSValueConst this_obj, JSAtom prop, JSValue getter, JSValue setter,
                            int flags) {
  // Both sides are named, so passing undefined for one clears that side of an existing accessor.
  // getter and setter are consumed whatever the result.
  int ret =
      JS_DefineProperty(ctx, this_obj, prop, JS_UNDEFINED, getter, setter,
                        flags | JS_PROP_HAS_GET | JS_PROP_HAS_SET | JS_PROP_HAS_CONFIGURABLE | JS_PROP_HAS_ENUMERABLE);
  JS_FreeValue(ctx, getter);
  JS_FreeValue(ctx, setter);
  return ret;
}

// Reads a descriptor object into d. On success d owns references to the value and the functions,
// which the caller drops with js_free_desc; on failure d is left unwritten and nothing needs
// freeing. Inherited fields count as well, and each read may run script code, so the order of the
// reads is visible to scripts.
int js_obj_to_desc(JSContext* ctx, JSPropertyDescriptor* d, JSValueConst desc) {
  if (JS_VALUE_GET_TAG(desc) != JS_TAG_OBJECT) {
    JS_ThrowTypeErrorNotAnObject(ctx);
    return -1;
  }
  JSValue val = JS_UNDEFINED, getter = JS_UNDEFINED, setter = JS_UNDEFINED;
  int flags = 0;
  // each attribute is read only when the object has it
  static const struct {
    JSAtom atom;
    int has_flag;
    int flag;
  } attrs[3] = {{JS_ATOM_configurable, JS_PROP_HAS_CONFIGURABLE, JS_PROP_CONFIGURABLE},
                {JS_ATOM_writable, JS_PROP_HAS_WRITABLE, JS_PROP_WRITABLE},
                {JS_ATOM_enumerable, JS_PROP_HAS_ENUMERABLE, JS_PROP_ENUMERABLE}};
  for (const auto& a : attrs) {
    int ret = JS_HasProperty(ctx, desc, a.atom);
    if (ret < 0) goto fail;
    if (ret) {
      JSValue prop = JS_GetProperty(ctx, desc, a.atom);
      if (JS_IsException(prop)) goto fail;
      // Presence and truth are recorded apart. "writable: 0" sets JS_PROP_HAS_WRITABLE without
      // JS_PROP_WRITABLE, which asks for a read-only property, while a missing field sets neither
      // and asks for no change.
      flags |= a.has_flag;
      if (JS_ToBoolFree(ctx, prop)) flags |= a.flag;
    }
  }
  {
    int ret = JS_HasProperty(ctx, desc, JS_ATOM_value);
    if (ret < 0) goto fail;
    if (ret) {
      flags |= JS_PROP_HAS_VALUE;
      val = JS_GetProperty(ctx, desc, JS_ATOM_value);
      if (JS_IsException(val)) goto fail;
    }
    ret = JS_HasProperty(ctx, desc, JS_ATOM_get);
    if (ret < 0) goto fail;
    if (ret) {
      flags |= JS_PROP_HAS_GET;
      getter = JS_GetProperty(ctx, desc, JS_ATOM_get);
      if (JS_IsException(getter)) goto fail;
      // undefined is a valid getter and means the side has none; any other value that cannot be
      // called is refused.
      if (!JS_IsUndefined(getter) && !JS_IsFunction(ctx, getter)) {
        JS_ThrowTypeError(ctx, "invalid getter");
        goto fail;
      }
    }
    ret = JS_HasProperty(ctx, desc, JS_ATOM_set);
    if (ret < 0) goto fail;
    if (ret) {
      flags |= JS_PROP_HAS_SET;
      setter = JS_GetProperty(ctx, desc, JS_ATOM_set);
      if (JS_IsException(setter)) goto fail;
      if (!JS_IsUndefined(setter) && !JS_IsFunction(ctx, setter)) {
        JS_ThrowTypeError(ctx, "invalid setter");
        goto fail;
      }
    }
  }
  // A property is either data or an accessor. enumerable and configurable fit both kinds, so only
  // value and writable clash with get and set.
  if ((flags & (JS_PROP_HAS_SET | JS_PROP_HAS_GET)) && (flags & (JS_PROP_HAS_VALUE | JS_PROP_HAS_WRITABLE))) {
    JS_ThrowTypeError(ctx, "cannot have setter/getter and value or writable");
    goto fail;
  }
  d->flags = flags;
  d->value = val;
  d->getter = getter;
  d->setter = setter;
  return 0;
fail:
  // a failed read left the exception value, which needs no release
  JS_FreeValue(ctx, val);
  JS_FreeValue(ctx, getter);
  JS_FreeValue(ctx, setter);
  return -1;
}

int JS_DefinePropertyDesc(JSContext* ctx, JSValueConst this_obj, JSAtom prop, JSValueConst desc, int flags) {
  JSPropertyDescriptor d;
  if (js_obj_to_desc(ctx, &d, desc) < 0) return -1;
  // The caller's flags, such as the one asking for an exception on refusal, are joined to those
  // read from the object.
  int ret = JS_DefineProperty(ctx, this_obj, prop, d.value, d.getter, d.setter, d.flags | flags);
  js_free_desc(ctx, &d);
  return ret;
}

// ---- deletion ---------------------------------------------------------------------------------------------

int delete_property(JSContext* ctx, JSObject* p, JSAtom atom) {
  // marked modified whether or not the property exists or may go
  if (js_persistent_modify_rule(ctx, p) < 0) return -1;
// Reached again once a fast array's elements have become shape entries; the walk then finds the
// element like any other property.
redo:
  JSShape* sh = p->shape;
  // The bucket table lies in front of the shape's entries and is indexed backwards. With a mask of
  // 7, atom 13 falls in bucket 5, read at offset -6. Links are positions counted from 1 with 0 as
  // the end of the chain, so a link of 3 means the entry at index 2.
  uint32_t h1 = atom & sh->prop_hash_mask;
  uint32_t h = prop_hash_end(sh)[-static_cast<int64_t>(h1) - 1];
  JSShapeProperty* lpr = nullptr;
  while (h != 0) {
    JSShapeProperty* pr = &get_shape_prop(sh)[h - 1];
    if (pr->atom == atom) {
      if (!(pr->flags & JS_PROP_CONFIGURABLE)) return 0;
      // a private shape; the previous entry of the chain is found again by
      // its position
      ptrdiff_t lpr_idx = lpr ? lpr - get_shape_prop(sh) : 0;
      if (js_shape_prepare_update(ctx, p, &pr)) return -1;
      // The update may have put the object on a different shape, so sh, and lpr below, must be
      // taken from the new one before the chain is relinked.
      sh = p->shape;
      if (lpr) {
        lpr = get_shape_prop(sh) + lpr_idx;
        lpr->hash_next = pr->hash_next;
      } else {
        prop_hash_end(sh)[-static_cast<int64_t>(h1) - 1] = pr->hash_next;
      }
      sh->deleted_prop_count++;
      JSProperty* pr1 = &p->prop[h - 1];
      free_property(ctx->rt, pr1, pr->flags);
      JS_FreeAtom(ctx, pr->atom);
      // The entry stays as a hole with a null atom, so the slots after it keep their positions.
      // The old flags are needed by free_property to tell what kind of content the slot holds,
      // which is why they are cleared only now.
      pr->flags = 0;
      pr->atom = JS_ATOM_NULL;
      pr1->value = JS_UNDEFINED;
      // Holes are squeezed out once there are at least 8 and they make up half of the entries.
      // With 10 entries that takes 8 deletions, with 40 it takes 20, so the cost of moving the
      // slots is spread over many deletions.
      if (sh->deleted_prop_count >= 8 &&
          sh->deleted_prop_count >= static_cast<int>(static_cast<unsigned>(sh->prop_count) / 2)) {
        // only an optimisation: a failure leaves the holes and must not
        // leave an exception behind a successful deletion
        if (compact_properties(ctx, p) < 0) JS_FreeValue(ctx, JS_GetException(ctx));
      }
      return 1;
    }
    lpr = pr;
    h = pr->hash_next;
  }

  if (p->is_exotic) {
    if (p->fast_array) {
      uint32_t idx;
      if (JS_AtomIsArrayIndex(ctx, &idx, atom) && idx < p->u.array.count) {
        if (p->class_id == JS_CLASS_ARRAY || p->class_id == JS_CLASS_ARGUMENTS) {
          if (idx == p->u.array.count - 1) {
            // the last element: the array stays fast with a trailing hole
            JS_FreeValue(ctx, p->u.array.u.values[idx]);
            p->u.array.count = idx;
            return 1;
          }
          if (convert_fast_array_to_array(ctx, p)) return -1;
          goto redo;
        }
        return 0;  // typed-array elements cannot be deleted
      }
    } else {
      const JSClassExoticMethods* em = ctx->rt->class_array[p->class_id].exotic;
      if (em && em->delete_property) return em->delete_property(ctx, obj_value(p), atom);
    }
  }
  // A key the object does not have counts as deleted.
  return 1;
}

int JS_DeleteProperty(JSContext* ctx, JSValueConst obj, JSAtom prop, int flags) {
  // A primitive gets a temporary wrapper, which is released before the result is examined. A
  // refusal becomes an exception only if flags ask for one outright, or ask for it in strict code
  // and the running code is strict; otherwise the caller sees 0.
  JSValue obj1 = JS_ToObject(ctx, obj);
  if (JS_IsException(obj1)) return -1;
  int res = delete_property(ctx, JS_VALUE_GET_OBJ(obj1), prop);
  JS_FreeValue(ctx, obj1);
  if (res != 0) return res;
  if ((flags & JS_PROP_THROW) || ((flags & JS_PROP_THROW_STRICT) && is_strict_mode(ctx))) {
    JS_ThrowTypeError(ctx, "could not delete property");
    return -1;
  }
  return 0;
}

int JS_DeletePropertyInt64(JSContext* ctx, JSValueConst obj, int64_t idx, int flags) {
  // An index in this range is encoded in the atom itself, so there is no reference to release.
  // Negative and larger ones need a real atom, which is freed after the call.
  if (idx >= 0 && idx <= JS_ATOM_MAX_INT)
    return JS_DeleteProperty(ctx, obj, __JS_AtomFromUInt32(static_cast<uint32_t>(idx)), flags);
  JSAtom prop = JS_NewAtomInt64(ctx, idx);
  if (prop == JS_ATOM_NULL) return -1;
  int res = JS_DeleteProperty(ctx, obj, prop, flags);
  JS_FreeAtom(ctx, prop);
  return res;
}

int JS_PreventExtensions(JSContext* ctx, JSValueConst obj) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return 0;
  // A proxy answers through its handler. For any other object the bit is simply cleared, and a
  // value that is no object gives 0 without an exception.
  if (JS_VALUE_GET_OBJ(obj)->class_id == JS_CLASS_PROXY) return js_proxy_prevent_extensions(ctx, obj);
  JS_VALUE_GET_OBJ(obj)->extensible = 0;
  return 1;
}

// ---- private fields ----------------------------------------------------------------------------------------

// The object and the atom of a private name, or null after throwing.
static JSObject* private_field_target(JSContext* ctx, JSValueConst obj, JSValueConst name, JSAtom* patom) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) {
    JS_ThrowTypeErrorNotAnObject(ctx);
    return nullptr;
  }
  if (JS_VALUE_GET_TAG(name) != JS_TAG_SYMBOL) {
    JS_ThrowTypeErrorNotASymbol(ctx);
    return nullptr;
  }
  // the symbol's own atom; no reference is taken
  *patom = js_get_atom_index(ctx->rt, static_cast<JSAtomStruct*>(JS_VALUE_GET_PTR(name)));
  return JS_VALUE_GET_OBJ(obj);
}

// Adds a private field straight to the object's shape, under the symbol's atom. Neither
// extensibility nor exotic handlers are consulted, so a proxy's traps do not see it and an object
// closed to extensions still accepts it. Defining the same name twice throws. Returns 0 on
// success, unlike the 1 of the public definitions, and consumes val on every path.
int JS_DefinePrivateField(JSContext* ctx, JSValueConst obj, JSValueConst name, JSValue val) {
  JSAtom prop;
  JSObject* p = private_field_target(ctx, obj, name, &prop);
  if (!p) goto fail;
  {
    JSProperty* pr;
    if (find_own_property(&pr, p, prop)) {
      JS_ThrowTypeErrorAtom(ctx, "private class field '%s' already exists", prop);
      goto fail;
    }
    pr = add_property(ctx, p, prop, JS_PROP_C_W_E);
    if (!pr) goto fail;
    pr->value = val;
    return 0;
  }
fail:
  JS_FreeValue(ctx, val);
  return -1;
}

// Looks at own properties only: a private field is not inherited, and a missing one throws where
// an ordinary read would give undefined. The caller owns the returned reference.
JSValue JS_GetPrivateField(JSContext* ctx, JSValueConst obj, JSValueConst name) {
  JSAtom prop;
  JSObject* p = private_field_target(ctx, obj, name, &prop);
  if (!p) return JS_EXCEPTION;
  JSProperty* pr;
  if (!find_own_property(&pr, p, prop)) return JS_ThrowTypeErrorPrivateNotFound(ctx, prop);
  return JS_DupValue(ctx, pr->value);
}

// Changes an existing private field and does not create one; a missing name throws. val is
// consumed in every case, by the slot on success and by the release at the end on failure.
int JS_SetPrivateField(JSContext* ctx, JSValueConst obj, JSValueConst name, JSValue val) {
  JSAtom prop;
  JSObject* p = private_field_target(ctx, obj, name, &prop);
  if (!p) goto fail;
  {
    JSProperty* pr;
    if (!find_own_property(&pr, p, prop)) {
      JS_ThrowTypeErrorPrivateNotFound(ctx, prop);
      goto fail;
    }
    set_value(ctx, &pr->value, val);
    return 0;
  }
fail:
  JS_FreeValue(ctx, val);
  return -1;
}

// ---- own keys -------------------------------------------------------------------------------------------------

void JS_FreePropertyEnum(JSContext* ctx, JSPropertyEnum* tab, uint32_t len) {
  // A null table is accepted, which lets JS_GetOwnPropertyNames2 use one exit path even when the
  // listing itself failed.
  if (!tab) return;
  for (uint32_t i = 0; i < len; i++) JS_FreeAtom(ctx, tab[i].atom);
  js_free(ctx, tab);
}

int JS_GetOwnPropertyNamesInternal(JSContext* ctx, JSPropertyEnum** ptab, uint32_t* plen, JSObject* p, int flags) {
  *ptab = nullptr;
  *plen = 0;
  // A stored object must have its properties loaded before its shape can be counted.
  if (js_persistent_read_rule(ctx, p) < 0) return -1;

  uint32_t num_keys_count = 0, str_keys_count = 0, sym_keys_count = 0, exotic_keys_count = 0;
  uint32_t exotic_count = 0;
  JSPropertyEnum* tab_exotic = nullptr;
  uint32_t num_key;
  JSShape* sh = p->shape;
  JSShapeProperty* prs;
  int i;

  // count pass over the shape
  for (i = 0, prs = get_shape_prop(sh); i < sh->prop_count; i++, prs++) {
    JSAtom atom = prs->atom;
    if (atom == JS_ATOM_NULL) continue;
    bool is_enumerable = (prs->flags & JS_PROP_ENUMERABLE) != 0;
    int kind = JS_AtomGetKind(ctx, atom);
    // The low bits of flags select kinds of key, each at the position given by the atom's kind: a
    // key of kind k is listed only when bit k is set.
    if ((!(flags & JS_GPN_ENUM_ONLY) || is_enumerable) && ((flags >> kind) & 1) != 0) {
      // A module export whose variable has not been initialised yet throws once its enumerability
      // matters; a plain listing of names does not look at the value.
      if ((prs->flags & JS_PROP_TMASK) == JS_PROP_VARREF && (flags & (JS_GPN_SET_ENUM | JS_GPN_ENUM_ONLY))) {
        if (JS_IsUninitialized(*p->prop[i].var_ref->pvalue)) {
          JS_ThrowReferenceErrorUninitialized(ctx, prs->atom);
          return -1;
        }
      }
      if (JS_AtomIsArrayIndex(ctx, &num_key, atom))
        num_keys_count++;
      else if (kind == JS_ATOM_KIND_STRING)
        str_keys_count++;
      else
        sym_keys_count++;
    }
  }

  // the exotic part
  if (p->is_exotic) {
    if (p->fast_array) {
      // Elements in the vector have no shape entries, so they are added by number. They are string
      // keys to a script, hence the test of the string bit.
      if (flags & JS_GPN_STRING_MASK) num_keys_count += p->u.array.count;
    } else if (p->class_id == JS_CLASS_STRING) {
      if (flags & JS_GPN_STRING_MASK) num_keys_count += js_string_obj_get_length(ctx, obj_value(p));
    } else {
      const JSClassExoticMethods* em = ctx->rt->class_array[p->class_id].exotic;
      if (em && em->get_own_property_names) {
        // The handler gives a table of its own with a reference to each atom. Both must be
        // released, or handed on, on every way out.
        if (em->get_own_property_names(ctx, &tab_exotic, &exotic_count, obj_value(p))) return -1;
        for (uint32_t k = 0; k < exotic_count; k++) {
          JSAtom atom = tab_exotic[k].atom;
          int kind = JS_AtomGetKind(ctx, atom);
          if (((flags >> kind) & 1) == 0) continue;
          bool is_enumerable = false;
          // Asking a handler for each descriptor is costly and may run code, so it is done only
          // when the caller wants enumerability. A key the handler listed but no longer finds
          // counts as not enumerable.
          if (flags & (JS_GPN_SET_ENUM | JS_GPN_ENUM_ONLY)) {
            JSPropertyDescriptor desc;
            int res = JS_GetOwnPropertyInternal(ctx, &desc, p, atom);
            if (res < 0) {
              JS_FreePropertyEnum(ctx, tab_exotic, exotic_count);
              return -1;
            }
            if (res) {
              is_enumerable = (desc.flags & JS_PROP_ENUMERABLE) != 0;
              js_free_desc(ctx, &desc);
            }
            tab_exotic[k].is_enumerable = is_enumerable;
          }
          if (!(flags & JS_GPN_ENUM_ONLY) || is_enumerable) exotic_keys_count++;
        }
      }
    }
  }

  // one table at its exact size, filled in place by category
  uint32_t atom_count = num_keys_count + str_keys_count + sym_keys_count + exotic_keys_count;
  // At least one entry is allocated, so an object without keys still gives a real table that can
  // be told from a failed allocation.
  JSPropertyEnum* tab_atom = static_cast<JSPropertyEnum*>(js_malloc(ctx, sizeof(tab_atom[0]) * max_int(atom_count, 1)));
  if (!tab_atom) {
    JS_FreePropertyEnum(ctx, tab_exotic, exotic_count);
    return -1;
  }
  // Each category fills its own region, placed by the counts from the first pass. With 2 index
  // keys, 3 strings and 1 symbol the regions start at 0, 2 and 5, and an exotic handler's keys
  // follow from 6.
  uint32_t num_index = 0;
  uint32_t str_index = num_keys_count;
  uint32_t sym_index = str_index + str_keys_count;
  bool num_sorted = true;
  sh = p->shape;
  for (i = 0, prs = get_shape_prop(sh); i < sh->prop_count; i++, prs++) {
    JSAtom atom = prs->atom;
    if (atom == JS_ATOM_NULL) continue;
    bool is_enumerable = (prs->flags & JS_PROP_ENUMERABLE) != 0;
    int kind = JS_AtomGetKind(ctx, atom);
    if ((!(flags & JS_GPN_ENUM_ONLY) || is_enumerable) && ((flags >> kind) & 1) != 0) {
      uint32_t j;
      if (JS_AtomIsArrayIndex(ctx, &num_key, atom)) {
        j = num_index++;
        // Index keys kept in the shape come in order of creation, so their region has to be
        // sorted. Elements of a vector or a string are produced in ascending order and need that
        // only when such shape keys come before them.
        num_sorted = false;
      } else if (kind == JS_ATOM_KIND_STRING) {
        j = str_index++;
      } else {
        j = sym_index++;
      }
      tab_atom[j].atom = JS_DupAtom(ctx, atom);
      tab_atom[j].is_enumerable = is_enumerable;
    }
  }

  if (p->is_exotic) {
    uint32_t len = 0;
    if (p->fast_array) {
      if (flags & JS_GPN_STRING_MASK) len = p->u.array.count;
    } else if (p->class_id == JS_CLASS_STRING) {
      if (flags & JS_GPN_STRING_MASK) len = js_string_obj_get_length(ctx, obj_value(p));
    }
    for (uint32_t k = 0; k < len; k++) {
      JSAtom atom = JS_NewAtomUInt32(ctx, k);
      if (atom == JS_ATOM_NULL) {
        JS_FreePropertyEnum(ctx, tab_atom, num_index);
        JS_FreePropertyEnum(ctx, tab_exotic, exotic_count);
        return -1;
      }
      tab_atom[num_index].atom = atom;
      tab_atom[num_index].is_enumerable = true;
      num_index++;
    }
    // the handler's keys that pass, in its order
    for (uint32_t k = 0; k < exotic_count; k++) {
      JSAtom atom = tab_exotic[k].atom;
      bool is_enumerable = tab_exotic[k].is_enumerable;
      int kind = JS_AtomGetKind(ctx, atom);
      if ((!(flags & JS_GPN_ENUM_ONLY) || is_enumerable) && ((flags >> kind) & 1) != 0) {
        // The handler's reference moves into the result instead of being counted again, and the
        // atoms of keys left out are freed. Afterwards only the handler's table itself remains to
        // be released.
        tab_atom[sym_index].atom = atom;
        tab_atom[sym_index].is_enumerable = is_enumerable;
        sym_index++;
      } else {
        JS_FreeAtom(ctx, atom);
      }
    }
    js_free(ctx, tab_exotic);
  }

  // Both passes must select exactly the same keys, or the regions would overlap or keep unfilled
  // entries. A change to the test in one pass needs the same change in the other.
  js_assert(num_index == num_keys_count);
  js_assert(str_index == num_keys_count + str_keys_count);
  js_assert(sym_index == atom_count);

  // only the index keys of the shape can be out of order
  if (num_keys_count != 0 && !num_sorted) rqsort(tab_atom, num_keys_count, sizeof(tab_atom[0]), num_keys_cmp, ctx);
  *ptab = tab_atom;
  *plen = atom_count;
  return 0;
}

int JS_GetOwnPropertyNames(JSContext* ctx, JSPropertyEnum** ptab, uint32_t* plen, JSValueConst obj, int flags) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) {
    JS_ThrowTypeErrorNotAnObject(ctx);
    return -1;
  }
  return JS_GetOwnPropertyNamesInternal(ctx, ptab, plen, JS_VALUE_GET_OBJ(obj), flags);
}

JSValue JS_GetOwnPropertyNames2(JSContext* ctx, JSValueConst obj1, int flags, int kind) {
  JSPropertyEnum* tab = nullptr;
  uint32_t len = 0;
  JSValue r = JS_UNDEFINED;
  JSValue obj = JS_ToObject(ctx, obj1);
  if (JS_IsException(obj)) return JS_EXCEPTION;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  // The listing is taken without the enumerable filter, which is applied later, when each key's
  // turn comes: reading one value may run a getter that deletes or hides a key further on.
  if (JS_GetOwnPropertyNamesInternal(ctx, &tab, &len, p, flags & ~JS_GPN_ENUM_ONLY)) goto exception;
  r = JS_NewArray(ctx);
  if (JS_IsException(r)) goto exception;
  {
    int64_t j = 0;
    for (uint32_t i = 0; i < len; i++) {
      JSAtom atom = tab[i].atom;
      if (flags & JS_GPN_ENUM_ONLY) {
        // the key may have vanished or stopped being enumerable meanwhile
        JSPropertyDescriptor desc;
        int res = JS_GetOwnPropertyInternal(ctx, &desc, p, atom);
        if (res < 0) goto exception;
        if (!res) continue;
        js_free_desc(ctx, &desc);
        if (!(desc.flags & JS_PROP_ENUMERABLE)) continue;
      }
      JSValue val;
      switch (kind) {
        case 1:  // values
          val = JS_GetProperty(ctx, obj, atom);
          if (JS_IsException(val)) goto exception;
          break;
        case 2: {  // [key, value] pairs
          val = JS_NewArray(ctx);
          if (JS_IsException(val)) goto exception;
          JSValue key = JS_AtomToValue(ctx, atom);
          // The half-built pair is not in the result yet, so it has to be released on its own
          // before the common exit. The key and the value need no such care, as storing them
          // consumes them even on failure.
          if (JS_IsException(key)) goto exception1;
          if (JS_CreateDataPropertyIndex(ctx, val, 0, key, JS_PROP_THROW) < 0) goto exception1;
          {
            JSValue value = JS_GetProperty(ctx, obj, atom);
            if (JS_IsException(value)) goto exception1;
            if (JS_CreateDataPropertyIndex(ctx, val, 1, value, JS_PROP_THROW) < 0) goto exception1;
          }
          break;
        exception1:
          JS_FreeValue(ctx, val);
          goto exception;
        }
        default:  // keys
          val = JS_AtomToValue(ctx, atom);
          if (JS_IsException(val)) goto exception;
          break;
      }
      // j advances only for keys that are kept, so skipped ones leave no gaps and each element is
      // appended to the end of the fast array.
      if (JS_CreateDataPropertyIndex(ctx, r, j++, val, 0) < 0) goto exception;
    }
  }
  goto done;
exception:
  // r may still be undefined or the exception value here, and neither holds a reference, so one
  // release serves every failure.
  JS_FreeValue(ctx, r);
  r = JS_EXCEPTION;
done:
  JS_FreePropertyEnum(ctx, tab, len);
  JS_FreeValue(ctx, obj);
  return r;
}
