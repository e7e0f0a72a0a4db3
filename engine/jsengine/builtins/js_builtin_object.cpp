// The Object constructor, its static functions and Object.prototype, and
// js_object_define_properties. Property reads, writes, definitions,
// prototypes, extensibility and own-key lists are the runtime's services; for
// a proxy they end in its traps.
#include "engine/jsengine/builtins/js_builtin_object.h"
#include "engine/jsengine/builtins/js_builtin_helpers.h"
#include "engine/jsengine/builtins/js_builtin_proxy.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_interp_iter.h"
#include "engine/jsengine/interpreter/js_interp_object.h"

// Implements the script-visible Object function as thin C functions that two tables attach to the
// constructor and to the shared Object prototype. Most functions check or convert their arguments,
// hand the work to a runtime service and turn its negative, zero or positive result into an
// exception, a boolean or an object. A magic argument lets one function serve several names, or
// both Object and Reflect. State is not kept between calls. References are counted by hand, so
// each exit path has to release the objects, atoms, descriptors and key tables it still holds,
// which is why many functions end in shared cleanup labels.
#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

// ---- descriptor maps --------------------------------------------------------------------------------

// Defines on obj the properties of a descriptor map (Object.create,
// Object.defineProperties); 0 or -1.
static int js_object_define_properties(JSContext* ctx, JSValueConst obj, JSValueConst properties) {
  // The target is tested before the map is converted or read, so a primitive target fails without
  // running any getter of the map.
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) {
    JS_ThrowTypeErrorNotAnObject(ctx);
    return -1;
  }
  JSValue props = JS_ToObject(ctx, properties);
  if (JS_IsException(props)) return -1;
  // tab and len are set before the first goto because the cleanup at done tests tab even when the
  // key list could not be built.
  JSPropertyEnum* tab = nullptr;
  uint32_t len = 0;
  int ret = -1;
  // Enumerable own keys of both kinds are taken, strings and symbols; inherited or non-enumerable
  // entries of the map are ignored.
  if (JS_GetOwnPropertyNamesInternal(ctx, &tab, &len, JS_VALUE_GET_OBJ(props),
                                     JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) < 0)
    goto done;
  // each descriptor is defined as soon as it is read: a later invalid one
  // leaves the earlier properties defined
  for (uint32_t i = 0; i < len; i++) {
    // An ordinary property read, so a getter in the map runs here and may throw; the entries
    // defined by then stay on obj.
    JSValue desc = JS_GetProperty(ctx, props, tab[i].atom);
    if (JS_IsException(desc)) goto done;
    int r = JS_DefinePropertyDesc(ctx, obj, tab[i].atom, desc, JS_PROP_THROW);
    // The descriptor is released before the result is tested, so the failing and the succeeding
    // path both drop it exactly once.
    JS_FreeValue(ctx, desc);
    if (r < 0) goto done;
  }
  ret = 0;
done:
  if (tab) JS_FreePropertyEnum(ctx, tab, len);
  JS_FreeValue(ctx, props);
  return ret;
}

// ---- the constructor ------------------------------------------------------------------------------

static JSValue js_object_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  // Object(x) arrives with new_target undefined and new Object(x) with this very function, and
  // both go on to the conversion below. With class A extends Object, super(x) arrives with A: a
  // fresh object is created for A and x is ignored.
  if (!JS_IsUndefined(new_target) && !js_same_value(ctx, new_target, JS_GetActiveFunction(ctx)))
    return js_create_from_ctor(ctx, new_target, JS_CLASS_OBJECT);  // called through super()
  // Null and undefined have to be caught here, since JS_ToObject throws for them: Object(null)
  // gives a new empty object.
  if (argc == 0 || JS_IsUndefined(argv[0]) || JS_IsNull(argv[0])) return JS_NewObject(ctx);
  return JS_ToObject(ctx, argv[0]);
}

// ---- static functions -----------------------------------------------------------------------------

static JSValue js_object_create(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  JSValueConst proto = argv[0];
  // Null is a legal prototype and gives an object without one; undefined is refused, so
  // Object.create() throws.
  if (!JS_IsObject(proto) && !JS_IsNull(proto)) return JS_ThrowTypeError(ctx, "not a prototype");
  JSValue obj = JS_NewObjectProto(ctx, proto);
  if (JS_IsException(obj)) return JS_EXCEPTION;
  // Only undefined means "no properties". Null is passed on and throws when the map is converted.
  // argc is not consulted, so a missing second argument has to arrive as undefined.
  if (!JS_IsUndefined(argv[1]) && js_object_define_properties(ctx, obj, argv[1]) < 0) {
    // The half-built object is still owned here and has not been handed to the script, so a bad
    // descriptor discards it whole.
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  return obj;
}

JSValue js_object_getPrototypeOf(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int magic) {
  JSValueConst val = argv[0];
  if (JS_VALUE_GET_TAG(val) != JS_TAG_OBJECT) {
    // Object.getPrototypeOf answers a primitive's wrapper prototype;
    // Reflect refuses every primitive
    if (magic || JS_IsUndefined(val) || JS_IsNull(val)) return JS_ThrowTypeErrorNotAnObject(ctx);
  }
  // No wrapper object is made for a primitive: Object.getPrototypeOf(5) reaches this line with the
  // number itself and answers Number.prototype.
  return JS_GetPrototype(ctx, val);
}

static JSValue js_object_setPrototypeOf(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  // The final true asks for a thrown error when the change is refused, so a negative result is the
  // one failure tested.
  if (JS_SetPrototypeInternal(ctx, argv[0], argv[1], true) < 0) return JS_EXCEPTION;
  // The arguments are borrowed, so returning one needs a reference of its own.
  return JS_DupValue(ctx, argv[0]);
}

// With magic 0 a refused definition throws and success returns the object; with magic 1 the
// outcome is returned as a boolean. Redefining a property of a frozen object to another value
// therefore throws from Object.defineProperty and gives false from Reflect.defineProperty. Errors
// raised on the way, such as an invalid descriptor, are exceptions in both.
JSValue js_object_defineProperty(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int magic) {
  JSValueConst obj = argv[0];
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return JS_ThrowTypeErrorNotAnObject(ctx);
  // Converting the key can run script code and throw; JS_ATOM_null is not involved, JS_ATOM_NULL
  // is the failure mark. The atom is released right after the definition, before the result is
  // examined.
  JSAtom atom = JS_ValueToAtom(ctx, argv[1]);
  if (atom == JS_ATOM_NULL) return JS_EXCEPTION;
  int ret = JS_DefinePropertyDesc(ctx, obj, atom, argv[2], magic ? 0 : JS_PROP_THROW);
  JS_FreeAtom(ctx, atom);
  if (ret < 0) return JS_EXCEPTION;
  if (magic) return JS_NewBool(ctx, ret);
  return JS_DupValue(ctx, obj);
}

static JSValue js_object_defineProperties(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  if (js_object_define_properties(ctx, argv[0], argv[1]) < 0) return JS_EXCEPTION;
  return JS_DupValue(ctx, argv[0]);
}

static JSValue js_object_getOwnPropertyNames(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  // Without JS_GPN_ENUM_ONLY non-enumerable names are listed too: for the array [7] the result is
  // "0" and "length", where Object.keys gives just "0".
  return JS_GetOwnPropertyNames2(ctx, argv[0], JS_GPN_STRING_MASK, JS_ITERATOR_KIND_KEY);
}

static JSValue js_object_getOwnPropertySymbols(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  return JS_GetOwnPropertyNames2(ctx, argv[0], JS_GPN_SYMBOL_MASK, JS_ITERATOR_KIND_KEY);
}

// keys (0), values (1) and entries (2)
static JSValue js_object_keys(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int kind) {
  // kind is handed on unchanged, so the magic values in the function table have to be the
  // JS_ITERATOR_KIND constants. For {a: 1} they select ["a"], [1] or [["a", 1]].
  return JS_GetOwnPropertyNames2(ctx, argv[0], JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY, kind);
}

JSValue js_object_isExtensible(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int magic) {
  JSValueConst obj = argv[0];
  // A primitive has no extensibility to ask about: Object.isExtensible(5) is false, while the
  // Reflect form throws.
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return magic ? JS_ThrowTypeErrorNotAnObject(ctx) : JS_FALSE;
  int ret = JS_IsExtensible(ctx, obj);
  if (ret < 0) return JS_EXCEPTION;
  return JS_NewBool(ctx, ret);
}

JSValue js_object_preventExtensions(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int magic) {
  JSValueConst obj = argv[0];
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) {
    if (magic) return JS_ThrowTypeErrorNotAnObject(ctx);
    // Object.preventExtensions hands a primitive back unchanged rather than rejecting it.
    return JS_DupValue(ctx, obj);
  }
  int ret = JS_PreventExtensions(ctx, obj);
  if (ret < 0) return JS_EXCEPTION;
  // A result of 0 means the object refused. Reflect reports that as false; the Object form has to
  // turn it into an exception on the next line, since its return value is the object and could not
  // show the refusal.
  if (magic) return JS_NewBool(ctx, ret);
  if (!ret) return JS_ThrowTypeError(ctx, "proxy preventExtensions handler returned false");
  return JS_DupValue(ctx, obj);
}

// The descriptor object of an own property of obj, undefined when there is
// none.
static JSValue js_own_property_descriptor(JSContext* ctx, JSValueConst obj, JSAtom atom) {
  JSPropertyDescriptor desc;
  // desc is filled only when the result is positive. The two early returns therefore leave it
  // alone, and every path after them must release it.
  int res = JS_GetOwnPropertyInternal(ctx, &desc, JS_VALUE_GET_OBJ(obj), atom);
  if (res < 0) return JS_EXCEPTION;
  if (!res) return JS_UNDEFINED;
  JSValue ret = JS_NewObject(ctx);
  if (JS_IsException(ret)) goto fail;
  // An accessor yields get and set, a data property value and writable, never a mix. For the
  // property a of {a: 1} the result is {value: 1, writable: true, enumerable: true, configurable:
  // true}.
  if (desc.flags & JS_PROP_GETSET) {
    // JS_DefinePropertyValue takes over the value it is given, while js_free_desc later releases
    // the descriptor's own references; the duplicate keeps the two apart.
    if (JS_DefinePropertyValue(ctx, ret, JS_ATOM_get, JS_DupValue(ctx, desc.getter), JS_PROP_C_W_E) < 0 ||
        JS_DefinePropertyValue(ctx, ret, JS_ATOM_set, JS_DupValue(ctx, desc.setter), JS_PROP_C_W_E) < 0)
      goto fail;
  } else {
    if (JS_DefinePropertyValue(ctx, ret, JS_ATOM_value, JS_DupValue(ctx, desc.value), JS_PROP_C_W_E) < 0 ||
        JS_DefinePropertyValue(ctx, ret, JS_ATOM_writable, JS_NewBool(ctx, desc.flags & JS_PROP_WRITABLE),
                               JS_PROP_C_W_E) < 0)
      goto fail;
  }
  if (JS_DefinePropertyValue(ctx, ret, JS_ATOM_enumerable, JS_NewBool(ctx, desc.flags & JS_PROP_ENUMERABLE),
                             JS_PROP_C_W_E) < 0 ||
      JS_DefinePropertyValue(ctx, ret, JS_ATOM_configurable, JS_NewBool(ctx, desc.flags & JS_PROP_CONFIGURABLE),
                             JS_PROP_C_W_E) < 0)
    goto fail;
  js_free_desc(ctx, &desc);
  return ret;
fail:
  js_free_desc(ctx, &desc);
  // ret may be the exception value when the object itself could not be made; it carries no
  // reference, so releasing it does nothing.
  JS_FreeValue(ctx, ret);
  return JS_EXCEPTION;
}

JSValue js_object_getOwnPropertyDescriptor(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int magic) {
  JSValue obj;
  if (magic) {
    if (JS_VALUE_GET_TAG(argv[0]) != JS_TAG_OBJECT) return JS_ThrowTypeErrorNotAnObject(ctx);
    // The duplicate gives this branch a reference to own, like the one JS_ToObject returns in the
    // other, so that a single release at the end fits both.
    obj = JS_DupValue(ctx, argv[0]);
  } else {
    obj = JS_ToObject(ctx, argv[0]);
    if (JS_IsException(obj)) return obj;
  }
  // Preset to the exception so that a failed key conversion falls through to the release of obj
  // and returns the right result.
  JSValue ret = JS_EXCEPTION;
  JSAtom atom = JS_ValueToAtom(ctx, argv[1]);
  if (atom != JS_ATOM_NULL) {
    ret = js_own_property_descriptor(ctx, obj, atom);
    JS_FreeAtom(ctx, atom);
  }
  JS_FreeValue(ctx, obj);
  return ret;
}

static JSValue js_object_getOwnPropertyDescriptors(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  // The key list and the descriptors are read from this one converted object, so a string argument
  // reports its index properties and length from a single wrapper.
  JSValue obj = JS_ToObject(ctx, argv[0]);
  if (JS_IsException(obj)) return obj;
  JSPropertyEnum* tab = nullptr;
  uint32_t len = 0;
  JSValue r = JS_EXCEPTION;
  if (JS_GetOwnPropertyNamesInternal(ctx, &tab, &len, JS_VALUE_GET_OBJ(obj), JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK) <
      0)
    goto done;
  r = JS_NewObject(ctx);
  if (JS_IsException(r)) goto done;
  for (uint32_t i = 0; i < len; i++) {
    JSValue desc = js_own_property_descriptor(ctx, obj, tab[i].atom);
    // desc needs no release on any path: undefined and the exception value hold no reference, and
    // an object is taken over by the definition that follows.
    if (JS_IsException(desc)) goto fail;
    // a property that vanished meanwhile is left out
    if (!JS_IsUndefined(desc) && JS_DefinePropertyValue(ctx, r, tab[i].atom, desc, JS_PROP_C_W_E) < 0) goto fail;
  }
  // Steps over the failure block, which would discard the finished result, but still runs the
  // cleanup of the key table and obj.
  goto done;
fail:
  JS_FreeValue(ctx, r);
  r = JS_EXCEPTION;
done:
  if (tab) JS_FreePropertyEnum(ctx, tab, len);
  JS_FreeValue(ctx, obj);
  return r;
}

static JSValue js_object_is(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  // SameValue differs from === in two cases: NaN equals NaN, and +0 differs from -0.
  return JS_NewBool(ctx, js_same_value(ctx, argv[0], argv[1]));
}

static JSValue js_object_assign(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  // The converted target is what gets returned, so a primitive target comes back as its wrapper
  // object; null and undefined throw.
  JSValue target = JS_ToObject(ctx, argv[0]);
  if (JS_IsException(target)) return target;
  for (int i = 1; i < argc; i++) {
    // Null and undefined sources are skipped before JS_ToObject, which would throw for them:
    // Object.assign({}, null, {a: 1}) gives {a: 1}.
    if (JS_IsNull(argv[i]) || JS_IsUndefined(argv[i])) continue;
    JSValue source = JS_ToObject(ctx, argv[i]);
    if (JS_IsException(source)) goto fail;
    // Sources are copied in argument order, so for equal keys the last one wins: {a: 1} followed
    // by {a: 2} leaves a as 2. When a later source fails, what was already copied stays on the
    // target.
    int r = JS_CopyDataProperties(ctx, target, source, JS_UNDEFINED, true);
    JS_FreeValue(ctx, source);
    if (r < 0) goto fail;
  }
  return target;
fail:
  JS_FreeValue(ctx, target);
  return JS_EXCEPTION;
}

// seal (0) and freeze (1); the realm set-up freezes its thrower with it
JSValue js_object_seal(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int freeze_flag) {
  JSValueConst obj = argv[0];
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return JS_DupValue(ctx, obj);
  // Extensions are blocked before the keys are listed, so that an ordinary object cannot gain a
  // property that the loop below would miss.
  int res = JS_PreventExtensions(ctx, obj);
  if (res < 0) return JS_EXCEPTION;
  if (!res) return JS_ThrowTypeError(ctx, "proxy preventExtensions handler returned false");
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  JSPropertyEnum* tab;
  uint32_t len;
  // Returns directly instead of going to fail: tab has no initial value and must not be released
  // unless this call succeeded.
  if (JS_GetOwnPropertyNamesInternal(ctx, &tab, &len, p, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK) < 0)
    return JS_EXCEPTION;
  for (uint32_t i = 0; i < len; i++) {
    JSAtom prop = tab[i].atom;
    // Naming configurable as present without setting JS_PROP_CONFIGURABLE means "make it false".
    // Attributes not named keep their state, so sealing leaves writable properties writable.
    int desc_flags = JS_PROP_HAS_CONFIGURABLE | JS_PROP_THROW;
    if (freeze_flag) {
      JSPropertyDescriptor desc;
      res = JS_GetOwnPropertyInternal(ctx, &desc, p, prop);
      if (res < 0) goto fail;
      if (res) {
        // Writable is cleared only where it is set, because naming it turns the request into a
        // data descriptor, which does not fit an accessor. Freezing {a: 1, get b() {...}} names it
        // for a and not for b.
        if (desc.flags & JS_PROP_WRITABLE) desc_flags |= JS_PROP_HAS_WRITABLE;
        js_free_desc(ctx, &desc);
      }
    }
    // The three undefined arguments are placeholders: no flag marks a value, getter or setter as
    // present, so the existing ones are kept. JS_PROP_THROW turns a refusal into an exception,
    // which ends the loop with the earlier keys already changed.
    if (JS_DefineProperty(ctx, obj, prop, JS_UNDEFINED, JS_UNDEFINED, JS_UNDEFINED, desc_flags) < 0) goto fail;
  }
  JS_FreePropertyEnum(ctx, tab, len);
  return JS_DupValue(ctx, obj);
fail:
  JS_FreePropertyEnum(ctx, tab, len);
  return JS_EXCEPTION;
}

// isSealed (0) and isFrozen (1): the keys are examined before extensibility
// is asked
static JSValue js_object_isSealed(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int is_frozen) {
  JSValueConst obj = argv[0];
  // A primitive has no properties that could be changed, so it counts as both sealed and frozen.
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return JS_TRUE;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  JSPropertyEnum* tab;
  uint32_t len;
  if (JS_GetOwnPropertyNamesInternal(ctx, &tab, &len, p, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK) < 0)
    return JS_EXCEPTION;
  int res;
  for (uint32_t i = 0; i < len; i++) {
    JSPropertyDescriptor desc;
    res = JS_GetOwnPropertyInternal(ctx, &desc, p, tab[i].atom);
    if (res < 0) goto fail;
    if (res) {
      js_free_desc(ctx, &desc);
      // One property that can still change settles the answer without looking at the rest. The
      // writable test applies to isFrozen alone: a sealed {a: 1} passes isSealed and fails
      // isFrozen. Reading the flags after the release is fine, since they are a plain number and
      // not a reference.
      if ((desc.flags & JS_PROP_CONFIGURABLE) || (is_frozen && (desc.flags & JS_PROP_WRITABLE))) {
        JS_FreePropertyEnum(ctx, tab, len);
        return JS_FALSE;
      }
    }
  }
  JS_FreePropertyEnum(ctx, tab, len);
  // Reached when no key spoke against it, which includes an object with no keys: {} is extensible
  // and gives false, and the same object after preventExtensions gives true for both questions.
  res = JS_IsExtensible(ctx, obj);
  if (res < 0) return JS_EXCEPTION;
  return JS_NewBool(ctx, !res);
fail:
  JS_FreePropertyEnum(ctx, tab, len);
  return JS_EXCEPTION;
}

// The class name under which the value's class is registered; the empty
// string for a primitive.
static JSValue js_object___getClass(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  if (JS_VALUE_GET_TAG(argv[0]) != JS_TAG_OBJECT) return JS_AtomToString(ctx, JS_ATOM_empty_string);
  JSObject* p = JS_VALUE_GET_OBJ(argv[0]);
  // a proxy is callable exactly when its target was
  if (p->class_id == JS_CLASS_PROXY && p->u.proxy_data && p->u.proxy_data->is_func)
    return JS_AtomToString(ctx, JS_ATOM_Function);
  // The name comes from the class table alone; unlike toString, this function does not look at
  // Symbol.toStringTag.
  return JS_AtomToString(ctx, ctx->rt->class_array[p->class_id].class_name);
}

// Builds an object from an iterable of key and value pairs, read one at a time: [["a", 1], ["b",
// 2]] gives {a: 1, b: 2}. A repeated key overwrites the earlier value.
static JSValue js_object_fromEntries(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  JSValue obj = JS_NewObject(ctx);
  if (JS_IsException(obj)) return obj;
  JSValue iter = js_get_iterator(ctx, argv[0], false);
  if (JS_IsException(iter)) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  // The next method is read once and reused for the whole loop, so replacing it on the iterator
  // during the iteration has no effect.
  JSValue next_method = JS_GetProperty(ctx, iter, JS_ATOM_next);
  if (JS_IsException(next_method)) goto fail;
  for (;;) {
    int done;
    JSValue item = JS_IteratorNext(ctx, iter, next_method, 0, nullptr, &done);
    // When next itself fails the iterator is not closed; closing is for errors that arise here
    // while the iterator could still continue.
    if (JS_IsException(item)) goto fail;
    if (done) break;
    if (!JS_IsObject(item)) {
      JS_FreeValue(ctx, item);
      JS_ThrowTypeErrorNotAnObject(ctx);
      goto fail_close;
    }
    JSValue key = JS_GetPropertyUint32(ctx, item, 0);
    // If the key read failed, element 1 is not read at all. The exception value stands in for it,
    // so the single test below catches a failure of either read.
    JSValue value = JS_IsException(key) ? JS_EXCEPTION : JS_GetPropertyUint32(ctx, item, 1);
    // Both elements have been fetched with references of their own, so the pair can go before they
    // are checked.
    JS_FreeValue(ctx, item);
    if (JS_IsException(value)) {
      JS_FreeValue(ctx, key);
      goto fail_close;
    }
    // takes over key and value
    if (JS_DefinePropertyValueValue(ctx, obj, key, value, JS_PROP_C_W_E | JS_PROP_THROW) < 0) goto fail_close;
  }
  JS_FreeValue(ctx, next_method);
  JS_FreeValue(ctx, iter);
  return obj;
fail_close:
  // The true says that an exception is already pending, so that the original error is the one the
  // script sees. Control then falls into the common release.
  JS_IteratorClose(ctx, iter, true);
fail:
  JS_FreeValue(ctx, next_method);
  JS_FreeValue(ctx, iter);
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

static JSValue js_object_hasOwn(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  JSValue obj = JS_ToObject(ctx, argv[0]);
  if (JS_IsException(obj)) return obj;
  // The object is converted before the key, the reverse of hasOwnProperty: Object.hasOwn(null,
  // key) throws without running the key's conversion code.
  JSAtom atom = JS_ValueToAtom(ctx, argv[1]);
  if (atom == JS_ATOM_NULL) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  // Passing no descriptor asks for mere existence, so there is nothing to release afterwards.
  int ret = JS_GetOwnPropertyInternal(ctx, nullptr, JS_VALUE_GET_OBJ(obj), atom);
  JS_FreeAtom(ctx, atom);
  JS_FreeValue(ctx, obj);
  if (ret < 0) return JS_EXCEPTION;
  return JS_NewBool(ctx, ret);
}

// ---- Object.prototype ------------------------------------------------------------------------------

JSValue js_object_toString(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  // Null and undefined are answered first because JS_ToObject would throw for them.
  if (JS_IsNull(this_val)) return JS_NewString(ctx, "[object Null]");
  if (JS_IsUndefined(this_val)) return JS_NewString(ctx, "[object Undefined]");
  JSValue obj = JS_ToObject(ctx, this_val);
  if (JS_IsException(obj)) return obj;
  JSAtom atom;
  // Can fail as well as answer yes or no: for a revoked proxy it throws, hence the negative case.
  int is_array = JS_IsArray(ctx, obj);
  if (is_array < 0) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  if (is_array) {
    atom = JS_ATOM_Array;
  } else if (JS_IsFunction(ctx, obj)) {
    atom = JS_ATOM_Function;
  } else {
    JSObject* p = JS_VALUE_GET_OBJ(obj);
    switch (p->class_id) {
      case JS_CLASS_ERROR:
      case JS_CLASS_NUMBER:
      case JS_CLASS_STRING:
      case JS_CLASS_BOOLEAN:
      case JS_CLASS_ARGUMENTS:
      case JS_CLASS_MAPPED_ARGUMENTS:
      case JS_CLASS_DATE:
      // The atom is borrowed from the runtime's class table, so it stays valid after obj is
      // released and is not freed here.
      case JS_CLASS_REGEXP: atom = ctx->rt->class_array[p->class_id].class_name; break;
      default: atom = JS_ATOM_Object; break;
    }
  }
  // The tag, read last, overrides the built-in name if it is a string; any other value is dropped
  // in favour of atom. A Map instance ends in the default case as "Object", yet its prototype's
  // tag makes the result "[object Map]".
  JSValue tag = JS_GetProperty(ctx, obj, JS_ATOM_Symbol_toStringTag);
  JS_FreeValue(ctx, obj);
  if (JS_IsException(tag)) return JS_EXCEPTION;
  if (!JS_IsString(tag)) {
    JS_FreeValue(ctx, tag);
    tag = JS_AtomToString(ctx, atom);
  }
  // tag is not released here, since JS_ConcatString3 takes it over.
  return JS_ConcatString3(ctx, "[object ", tag, "]");
}

static JSValue js_object_toLocaleString(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  // Read from and called on this_val itself, not on a wrapper, so a primitive reaches its toString
  // as a primitive. JS_CallFree releases func.
  JSValue func = JS_GetProperty(ctx, this_val, JS_ATOM_toString);
  if (JS_IsException(func)) return func;
  return JS_CallFree(ctx, func, this_val, 0, nullptr);
}

static JSValue js_object_valueOf(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  // An object comes back as itself with a new reference, a primitive as its wrapper; null and
  // undefined throw.
  return JS_ToObject(ctx, this_val);
}

static JSValue js_object_hasOwnProperty(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  // The key is converted before this is, so when both conversions would throw, the key's error is
  // the one reported.
  JSAtom atom = JS_ValueToAtom(ctx, argv[0]);
  if (atom == JS_ATOM_NULL) return JS_EXCEPTION;
  JSValue obj = JS_ToObject(ctx, this_val);
  if (JS_IsException(obj)) {
    JS_FreeAtom(ctx, atom);
    return obj;
  }
  int ret = JS_GetOwnPropertyInternal(ctx, nullptr, JS_VALUE_GET_OBJ(obj), atom);
  JS_FreeAtom(ctx, atom);
  JS_FreeValue(ctx, obj);
  if (ret < 0) return JS_EXCEPTION;
  return JS_NewBool(ctx, ret);
}

static JSValue js_object_isPrototypeOf(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  JSValueConst v = argv[0];
  // Tested before this is converted, so a primitive argument gives false even when this is null.
  if (!JS_IsObject(v)) return JS_FALSE;
  JSValue obj = JS_ToObject(ctx, this_val);
  if (JS_IsException(obj)) return obj;
  JSValue v1 = JS_DupValue(ctx, v);
  JSValue res = JS_FALSE;
  uint32_t steps = 0;
  for (;;) {
    // JS_GetPrototypeFree consumes v1, so v1 must not be released after this call. The walk starts
    // at the prototype of v and not at v itself, which is why an ordinary object p is not its own
    // prototype: p.isPrototypeOf(p) is false.
    JSValue proto = JS_GetPrototypeFree(ctx, v1);
    if (JS_IsException(proto)) {
      res = JS_EXCEPTION;
      break;
    }
    if (JS_IsNull(proto)) break;
    if (JS_VALUE_GET_OBJ(proto) == JS_VALUE_GET_OBJ(obj)) {
      JS_FreeValue(ctx, proto);
      res = JS_TRUE;
      break;
    }
    v1 = proto;
    // Proxy traps can keep supplying further objects, so the chain need not end by itself. The
    // steps are counted across the loop, and a nonzero answer abandons the walk with an exception;
    // v1 is owned again by then and has to be released.
    if (js_prototype_step(ctx, &steps)) {
      JS_FreeValue(ctx, v1);
      res = JS_EXCEPTION;
      break;
    }
  }
  JS_FreeValue(ctx, obj);
  return res;
}

static JSValue js_object_propertyIsEnumerable(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  JSValue obj = JS_ToObject(ctx, this_val);
  if (JS_IsException(obj)) return obj;
  // Stays the exception if the key conversion or the lookup fails; a missing property turns it
  // into false, and inherited properties are not searched.
  JSValue res = JS_EXCEPTION;
  JSAtom atom = JS_ValueToAtom(ctx, argv[0]);
  if (atom != JS_ATOM_NULL) {
    JSPropertyDescriptor desc;
    int has = JS_GetOwnPropertyInternal(ctx, &desc, JS_VALUE_GET_OBJ(obj), atom);
    if (has >= 0) {
      res = JS_FALSE;
      if (has) {
        res = JS_NewBool(ctx, desc.flags & JS_PROP_ENUMERABLE);
        js_free_desc(ctx, &desc);
      }
    }
    JS_FreeAtom(ctx, atom);
  }
  JS_FreeValue(ctx, obj);
  return res;
}

static JSValue js_object_get___proto__(JSContext* ctx, JSValueConst this_val) {
  JSValue obj = JS_ToObject(ctx, this_val);
  if (JS_IsException(obj)) return obj;
  // Hands the reference to obj over, so no release follows.
  return JS_GetPrototypeFree(ctx, obj);
}

static JSValue js_object_set___proto__(JSContext* ctx, JSValueConst this_val, JSValueConst proto) {
  if (JS_IsUndefined(this_val) || JS_IsNull(this_val)) return JS_ThrowTypeErrorNotAnObject(ctx);
  // Assigning something that is neither an object nor null is ignored without an error: after
  // o.__proto__ = 5 the prototype is unchanged.
  if (!JS_IsObject(proto) && !JS_IsNull(proto)) return JS_UNDEFINED;
  if (JS_SetPrototypeInternal(ctx, this_val, proto, true) < 0) return JS_EXCEPTION;
  return JS_UNDEFINED;
}

// __defineGetter__ (0) and __defineSetter__ (1)
static JSValue js_object___defineGetter__(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv,
                                          int is_setter) {
  JSValue obj = JS_ToObject(ctx, this_val);
  if (JS_IsException(obj)) return obj;
  JSValue res = JS_EXCEPTION;
  // The function is checked before the key is converted, so a non-callable argument fails without
  // running the key's conversion code.
  if (!JS_IsFunction(ctx, argv[1])) {
    JS_ThrowTypeError(ctx, "not a function");
  } else {
    JSAtom atom = JS_ValueToAtom(ctx, argv[0]);
    if (atom != JS_ATOM_NULL) {
      // The property is made enumerable and configurable. Only the half being defined is marked as
      // present further down, so adding a setter to an existing accessor keeps its getter.
      int flags =
          JS_PROP_HAS_ENUMERABLE | JS_PROP_ENUMERABLE | JS_PROP_HAS_CONFIGURABLE | JS_PROP_CONFIGURABLE | JS_PROP_THROW;
      JSValueConst getter = JS_UNDEFINED, setter = JS_UNDEFINED;
      if (is_setter) {
        flags |= JS_PROP_HAS_SET;
        setter = argv[1];
      } else {
        flags |= JS_PROP_HAS_GET;
        getter = argv[1];
      }
      if (JS_DefineProperty(ctx, obj, atom, JS_UNDEFINED, getter, setter, flags) >= 0) res = JS_UNDEFINED;
      JS_FreeAtom(ctx, atom);
    }
  }
  JS_FreeValue(ctx, obj);
  return res;
}

// __lookupGetter__ (0) and __lookupSetter__ (1): the first own property found
// up the prototype chain decides
static JSValue js_object___lookupGetter__(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv,
                                          int is_setter) {
  JSValue obj = JS_ToObject(ctx, this_val);
  if (JS_IsException(obj)) return obj;
  JSAtom atom = JS_ValueToAtom(ctx, argv[0]);
  if (atom == JS_ATOM_NULL) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  JSValue res = JS_UNDEFINED;
  uint32_t steps = 0;
  for (;;) {
    JSPropertyDescriptor desc;
    int has = JS_GetOwnPropertyInternal(ctx, &desc, JS_VALUE_GET_OBJ(obj), atom);
    if (has < 0) {
      res = JS_EXCEPTION;
      break;
    }
    if (has) {
      // A data property also ends the search and leaves res undefined, so it hides an accessor of
      // the same name further up. An accessor that lacks the requested half gives undefined too.
      if (desc.flags & JS_PROP_GETSET) res = JS_DupValue(ctx, is_setter ? desc.setter : desc.getter);
      js_free_desc(ctx, &desc);
      break;
    }
    // The old reference is consumed and obj becomes the prototype, so each round holds one object.
    // When the walk ends on null or an exception, the common release below has nothing to count
    // down.
    obj = JS_GetPrototypeFree(ctx, obj);
    if (JS_IsException(obj)) {
      res = JS_EXCEPTION;
      break;
    }
    if (!JS_IsObject(obj)) break;
    if (js_prototype_step(ctx, &steps)) {
      res = JS_EXCEPTION;
      break;
    }
  }
  JS_FreeValue(ctx, obj);
  JS_FreeAtom(ctx, atom);
  return res;
}

// ---- tables ------------------------------------------------------------------------------------------

static const JSCFunctionListEntry js_object_funcs[] = {
    JS_CFUNC_DEF("create", 2, js_object_create),
    JS_CFUNC_MAGIC_DEF("getPrototypeOf", 1, js_object_getPrototypeOf, 0),
    JS_CFUNC_DEF("setPrototypeOf", 2, js_object_setPrototypeOf),
    JS_CFUNC_MAGIC_DEF("defineProperty", 3, js_object_defineProperty, 0),
    JS_CFUNC_DEF("defineProperties", 2, js_object_defineProperties),
    JS_CFUNC_DEF("getOwnPropertyNames", 1, js_object_getOwnPropertyNames),
    JS_CFUNC_DEF("getOwnPropertySymbols", 1, js_object_getOwnPropertySymbols),
    JS_CFUNC_MAGIC_DEF("keys", 1, js_object_keys, JS_ITERATOR_KIND_KEY),
    JS_CFUNC_MAGIC_DEF("values", 1, js_object_keys, JS_ITERATOR_KIND_VALUE),
    JS_CFUNC_MAGIC_DEF("entries", 1, js_object_keys, JS_ITERATOR_KIND_KEY_AND_VALUE),
    JS_CFUNC_MAGIC_DEF("isExtensible", 1, js_object_isExtensible, 0),
    JS_CFUNC_MAGIC_DEF("preventExtensions", 1, js_object_preventExtensions, 0),
    JS_CFUNC_MAGIC_DEF("getOwnPropertyDescriptor", 2, js_object_getOwnPropertyDescriptor, 0),
    JS_CFUNC_DEF("getOwnPropertyDescriptors", 1, js_object_getOwnPropertyDescriptors),
    JS_CFUNC_DEF("is", 2, js_object_is),
    JS_CFUNC_DEF("assign", 2, js_object_assign),
    JS_CFUNC_MAGIC_DEF("seal", 1, js_object_seal, 0),
    JS_CFUNC_MAGIC_DEF("freeze", 1, js_object_seal, 1),
    JS_CFUNC_MAGIC_DEF("isSealed", 1, js_object_isSealed, 0),
    JS_CFUNC_MAGIC_DEF("isFrozen", 1, js_object_isSealed, 1),
    JS_CFUNC_DEF("__getClass", 1, js_object___getClass),
    JS_CFUNC_DEF("fromEntries", 1, js_object_fromEntries),
    JS_CFUNC_DEF("hasOwn", 2, js_object_hasOwn),
};

// __proto__ is an accessor inherited from here, so an object created with a null prototype does
// not have it. The define and lookup rows pair up on one function each, with magic 1 choosing the
// setter.
static const JSCFunctionListEntry js_object_proto_funcs[] = {
    JS_CFUNC_DEF("toString", 0, js_object_toString),
    JS_CFUNC_DEF("toLocaleString", 0, js_object_toLocaleString),
    JS_CFUNC_DEF("valueOf", 0, js_object_valueOf),
    JS_CFUNC_DEF("hasOwnProperty", 1, js_object_hasOwnProperty),
    JS_CFUNC_DEF("isPrototypeOf", 1, js_object_isPrototypeOf),
    JS_CFUNC_DEF("propertyIsEnumerable", 1, js_object_propertyIsEnumerable),
    JS_CGETSET_DEF("__proto__", js_object_get___proto__, js_object_set___proto__),
    JS_CFUNC_MAGIC_DEF("__defineGetter__", 2, js_object___defineGetter__, 0),
    JS_CFUNC_MAGIC_DEF("__defineSetter__", 2, js_object___defineGetter__, 1),
    JS_CFUNC_MAGIC_DEF("__lookupGetter__", 1, js_object___lookupGetter__, 0),
    JS_CFUNC_MAGIC_DEF("__lookupSetter__", 1, js_object___lookupGetter__, 1),
};

// The Object prototype must already be in class_proto, as it is both linked to the new constructor
// and filled with the second table.
void js_init_object(JSContext* ctx) {
  JSValue obj = JS_NewGlobalCConstructor(ctx, "Object", js_object_constructor, 1, ctx->class_proto[JS_CLASS_OBJECT]);
  JS_SetPropertyFunctionList(ctx, obj, js_object_funcs, countof(js_object_funcs));
  JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_OBJECT], js_object_proto_funcs,
                             countof(js_object_proto_funcs));
}
