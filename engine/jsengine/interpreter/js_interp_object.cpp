// The instructions on properties, objects, classes, with scopes, references
// and global variables that do more than one runtime call, and the
// operations they share with the built-ins: function names and home
// objects, private brands, the copy of own data properties, spreading into
// arrays, apply, instanceof and typeof.
#include "engine/jsengine/interpreter/js_interp_object.h"
#include "engine/jsengine/builtins/js_builtin_array.h"
#include "engine/jsengine/builtins/js_builtin_function.h"
#include "engine/jsengine/builtins/js_builtin_helpers.h"
#include "engine/jsengine/builtins/js_builtin_regexp.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_persistent.h"
#include "engine/jsengine/core/js_prop_cache.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_closure.h"
#include "engine/jsengine/interpreter/js_frame.h"
#include "engine/jsengine/interpreter/js_interp.h"
#include "engine/jsengine/interpreter/js_interp_iter.h"

// Carries out object-level instructions on the operand stack, where sp points one past the top,
// and backs several built-ins with the same code. Method and class definition share the naming and
// home-object helpers, and the brand check later finds a class's brand through the home object
// stored there. Global lookups search the lexical bindings in global_var_obj before global_obj. A
// declaration has to pass js_op_global_check_declare first, because js_op_global_declare quietly
// accepts a name that exists. The instanceof test chooses between a user-defined method and the
// ordinary prototype walk, which calls back into it for bound functions.
static JSValue obj_value(JSObject* p) { return JS_MKPTR(JS_TAG_OBJECT, p); }

// The magic number is compared along with the pointer, since one C function can serve several
// built-ins that differ just in magic. A null func matches nothing.
bool js_is_cfunction(JSContext*, JSValueConst val, const void* func, int magic) {
  if (JS_VALUE_GET_TAG(val) != JS_TAG_OBJECT || !func) return false;
  JSObject* p = JS_VALUE_GET_OBJ(val);
  return p->class_id == JS_CLASS_C_FUNCTION && p->u.cfunc.c_function.ptr == func && p->u.cfunc.magic == magic;
}

// ---- function names and home objects -----------------------------------------------------------------

// A function has a name when it has an own "name" that is not a plain
// data property, not a string, or a non-empty string. Only the own shape
// is searched.
static bool js_has_own_name(JSObject* p) {
  JSProperty* pr;
  JSShapeProperty* prs = find_own_property(&pr, p, JS_ATOM_name);
  if (!prs) return false;
  // An accessor counts as a name without being called, so this test runs no script.
  if ((prs->flags & JS_PROP_TMASK) != JS_PROP_NORMAL) return true;
  if (JS_VALUE_GET_TAG(pr->value) != JS_TAG_STRING) return true;
  // An empty string counts as no name, so the naming instructions may replace it.
  return JS_VALUE_GET_STRING(pr->value)->len != 0;
}

JSValue js_name_of_key(JSContext* ctx, JSAtom atom, int prefix) {
  JSValue name;
  if (JS_AtomGetKind(ctx, atom) == JS_ATOM_KIND_SYMBOL) {
    if (!JS_AtomSymbolHasDescription(ctx, atom)) {
      name = JS_AtomToString(ctx, JS_ATOM_empty_string);
    } else {
      JSValue desc = JS_AtomToString(ctx, atom);
      if (JS_IsException(desc)) return desc;
      // JS_ConcatString3 takes over the string in the middle, so neither desc here nor name below
      // is freed. A getter keyed by a symbol described as foo becomes "[foo]" and then "get
      // [foo]".
      name = JS_ConcatString3(ctx, "[", desc, "]");
    }
  } else {
    name = JS_AtomToString(ctx, atom);
  }
  if (JS_IsException(name) || prefix == 0) return name;
  return JS_ConcatString3(ctx, prefix == 1 ? "get " : "set ", name, "");
}

int js_op_set_function_name(JSContext* ctx, JSValueConst func, JSAtom atom) {
  // A missing name or a value that is not an object is no error: there is just nothing to name.
  if (atom == JS_ATOM_NULL || JS_VALUE_GET_TAG(func) != JS_TAG_OBJECT) return 0;
  if (js_has_own_name(JS_VALUE_GET_OBJ(func))) return 0;
  JSValue name = js_name_of_key(ctx, atom, 0);
  if (JS_IsException(name)) return -1;
  // The name is configurable but neither writable nor enumerable. The definition takes over the
  // name value.
  return JS_DefinePropertyValue(ctx, func, JS_ATOM_name, name, JS_PROP_CONFIGURABLE) < 0 ? -1 : 0;
}

int js_op_set_function_name_computed(JSContext* ctx, JSValueConst func, JSValueConst key) {
  // The key is converted even if the function turns out to have a name, so a conversion that
  // throws fails the instruction either way. The caller keeps both func and key.
  JSAtom atom = JS_ValueToAtom(ctx, key);
  if (atom == JS_ATOM_NULL) return -1;
  int ret = 0;
  if (JS_VALUE_GET_TAG(func) == JS_TAG_OBJECT && !js_has_own_name(JS_VALUE_GET_OBJ(func))) {
    JSValue name = js_name_of_key(ctx, atom, 0);
    if (JS_IsException(name))
      ret = -1;
    else if (JS_DefinePropertyValue(ctx, func, JS_ATOM_name, name, JS_PROP_CONFIGURABLE) < 0)
      ret = -1;
  }
  JS_FreeAtom(ctx, atom);
  return ret;
}

static void js_set_home_object_raw(JSContext* ctx, JSObject* p, JSValueConst home) {
  // a home object takes the place of a held shape: such a function's
  // constructions are remembered by its code
  JSObject* old = js_func_home_object(p);
  // The home field is one word that holds either a home object or a held shape, so both readings
  // must be taken before the store. The old holder is released after it, when the field no longer
  // refers to it. A home that is not an object stores 0.
  JSShape* held = js_func_held_shape(p);
  p->u.func.home = JS_VALUE_GET_TAG(home) == JS_TAG_OBJECT
                       ? reinterpret_cast<uintptr_t>(JS_VALUE_GET_OBJ(JS_DupValue(ctx, home)))
                       : 0;
  if (old) JS_FreeValue(ctx, obj_value(old));
  if (held) js_free_shape(ctx->rt, held);
}

void js_op_set_home_object(JSContext* ctx, JSValueConst func, JSValueConst home) {
  if (JS_VALUE_GET_TAG(func) != JS_TAG_OBJECT) return;
  JSObject* p = JS_VALUE_GET_OBJ(func);
  if (!js_class_has_bytecode(p->class_id)) return;
  // Functions whose bytecode does not ask for a home object are left alone, so they keep no extra
  // reference to the object they were defined on.
  JSFunctionBytecode* b = p->u.func.function_bytecode;
  if (b && b->need_home_object) js_set_home_object_raw(ctx, p, home);
}

// ---- methods, getters and setters -------------------------------------------------------------------

// Defines a method, getter or setter named by the atom on obj; the method
// value is taken over.
static int js_define_method_atom(JSContext* ctx, JSValueConst obj, JSAtom atom, JSValue method, int op_flags) {
  // The low two bits tell a plain method from a getter or setter, and enumerability is a separate
  // bit. JS_PROP_HAS_ENUMERABLE is set in either case, so without that bit the property is
  // explicitly made non-enumerable.
  int kind = op_flags & 3;
  int flags = JS_PROP_HAS_CONFIGURABLE | JS_PROP_CONFIGURABLE | JS_PROP_HAS_ENUMERABLE | JS_PROP_THROW;
  if (op_flags & OP_DEFINE_METHOD_ENUMERABLE) flags |= JS_PROP_ENUMERABLE;
  JSValue value = JS_UNDEFINED, getter = JS_UNDEFINED, setter = JS_UNDEFINED;
  int prefix = 0;
  switch (kind) {
    case OP_DEFINE_METHOD_GETTER:
      getter = method;
      // Just the getter half is marked as present, so a setter already defined under the same key
      // survives, and the same holds the other way round for a setter.
      flags |= JS_PROP_HAS_GET;
      prefix = 1;
      break;
    case OP_DEFINE_METHOD_SETTER:
      setter = method;
      flags |= JS_PROP_HAS_SET;
      prefix = 2;
      break;
    default:
      value = method;
      flags |= JS_PROP_HAS_VALUE | JS_PROP_HAS_WRITABLE | JS_PROP_WRITABLE;
      break;
  }
  int ret = -1;
  JSValue name = js_name_of_key(ctx, atom, prefix);
  // The name and the home object are set before the method becomes reachable through obj. A getter
  // for size is named "get size" here.
  if (!JS_IsException(name) && JS_DefinePropertyValue(ctx, method, JS_ATOM_name, name, JS_PROP_CONFIGURABLE) >= 0) {
    js_op_set_home_object(ctx, method, obj);
    ret = JS_DefineProperty(ctx, obj, atom, value, getter, setter, flags) < 0 ? -1 : 0;
  }
  // JS_DefineProperty does not take over its values, so this one release serves success and
  // failure alike.
  JS_FreeValue(ctx, method);
  return ret;
}

int js_op_define_method(JSContext* ctx, JSValueConst obj, JSAtom atom, JSValue method, int op_flags) {
  return js_define_method_atom(ctx, obj, atom, method, op_flags);
}

int js_op_define_method_computed(JSContext* ctx, JSValueConst obj, JSValue key, JSValue method, int op_flags) {
  JSAtom atom = JS_ValueToAtom(ctx, key);
  JS_FreeValue(ctx, key);
  if (atom == JS_ATOM_NULL) {
    // js_define_method_atom would have taken over the method, but it is not reached, so the method
    // is released here.
    JS_FreeValue(ctx, method);
    return -1;
  }
  int ret = js_define_method_atom(ctx, obj, atom, method, op_flags);
  JS_FreeAtom(ctx, atom);
  return ret;
}

// ---- classes -----------------------------------------------------------------------------------------

int js_op_define_class(JSContext* ctx, JSValue* sp, JSAtom class_name, int class_flags, JSVarRef** cur_var_refs,
                       JSStackFrame* sf, bool is_computed_name) {
  // The stack holds the parent class and the constructor's bytecode, which become the constructor
  // and its prototype object. With a computed name the key lies one slot below them, at sp[-3],
  // and stays there.
  JSValue parent_class = sp[-2];
  JSValue bfunc = sp[-1];
  // All four start as undefined so that the failure path can release them, however far the work
  // got.
  JSValue parent_proto = JS_UNDEFINED, ctor_parent = JS_UNDEFINED;
  JSValue proto = JS_UNDEFINED, ctor = JS_UNDEFINED;
  JSFunctionBytecode* b;

  if (class_flags & JS_DEFINE_CLASS_HAS_HERITAGE) {
    if (JS_IsNull(parent_class)) {
      // With "extends null" instances inherit from nothing, yet the constructor itself still
      // inherits from Function.prototype.
      parent_proto = JS_NULL;
      ctor_parent = JS_DupValue(ctx, ctx->function_proto);
    } else if (!JS_IsConstructor(ctx, parent_class)) {
      JS_ThrowTypeError(ctx, "parent class must be constructor");
      goto fail;
    } else {
      // Reading the prototype may run script and can throw. Both null and an object are accepted.
      parent_proto = JS_GetProperty(ctx, parent_class, JS_ATOM_prototype);
      if (JS_IsException(parent_proto)) goto fail;
      if (!JS_IsNull(parent_proto) && !JS_IsObject(parent_proto)) {
        JS_ThrowTypeError(ctx, "parent prototype must be an object or null");
        goto fail;
      }
      // For class B extends A, B.prototype inherits from A.prototype, and B itself inherits from
      // A, which makes A's static members visible on B.
      ctor_parent = JS_DupValue(ctx, parent_class);
    }
  } else {
    parent_proto = JS_DupValue(ctx, ctx->class_proto[JS_CLASS_OBJECT]);
    ctor_parent = JS_DupValue(ctx, ctx->function_proto);
  }

  proto = JS_NewObjectProto(ctx, parent_proto);
  if (JS_IsException(proto)) goto fail;

  b = static_cast<JSFunctionBytecode*>(JS_VALUE_GET_PTR(bfunc));
  // the compiler makes class constructors of the normal kind only
  js_assert(b->func_kind == JS_FUNC_NORMAL);
  ctor = JS_NewObjectProtoClass(ctx, ctor_parent, JS_CLASS_BYTECODE_FUNCTION);
  if (JS_IsException(ctor)) goto fail;
  // the stack's reference to the record passes to the constructor
  sp[-1] = JS_UNDEFINED;
  // The failure path releases bfunc, so it is blanked together with the stack slot. From here
  // js_closure2 answers for the bytecode, even if it fails.
  bfunc = JS_UNDEFINED;
  ctor = js_closure2(ctx, ctor, b, cur_var_refs, sf);
  if (JS_IsException(ctor)) goto fail;
  // Uses the raw setter, so the constructor gets its home object whether or not its bytecode asks
  // for one.
  js_set_home_object_raw(ctx, JS_VALUE_GET_OBJ(ctor), proto);
  JS_SetConstructorBit(ctx, ctor, true);

  if (JS_DefinePropertyValue(ctx, ctor, JS_ATOM_length, JS_NewInt32(ctx, b->defined_arg_count), JS_PROP_CONFIGURABLE) <
      0)
    goto fail;
  if (is_computed_name) {
    // Naming comes after the closure exists and can run script through the key's conversion, so it
    // can fail with the constructor already made.
    if (js_op_set_function_name_computed(ctx, ctor, sp[-3]) < 0) goto fail;
  } else {
    if (js_op_set_function_name(ctx, ctor, class_name) < 0) goto fail;
  }
  // The constructor and the prototype object each hold a counted reference to the other, while the
  // local references move to the stack on success.
  if (JS_DefinePropertyValue(ctx, proto, JS_ATOM_constructor, JS_DupValue(ctx, ctor),
                             JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE | JS_PROP_THROW) < 0)
    goto fail;
  // No attribute flag is given, so a class's prototype property cannot be written, reconfigured or
  // enumerated.
  if (JS_DefinePropertyValue(ctx, ctor, JS_ATOM_prototype, JS_DupValue(ctx, proto), JS_PROP_THROW) < 0) goto fail;

  // The new constructor and prototype now belong to the stack, so just the parent references and
  // the old parent slot are released.
  JS_FreeValue(ctx, parent_proto);
  JS_FreeValue(ctx, ctor_parent);
  JS_FreeValue(ctx, sp[-2]);
  sp[-2] = ctor;
  sp[-1] = proto;
  return 0;

fail:
  // Releases whatever was reached. If bfunc is still set, it is the reference from sp[-1], so it
  // is released once through the local. Both slots are then blanked to keep the unwinding from
  // releasing them again.
  JS_FreeValue(ctx, parent_proto);
  JS_FreeValue(ctx, ctor_parent);
  JS_FreeValue(ctx, proto);
  JS_FreeValue(ctx, ctor);
  JS_FreeValue(ctx, bfunc);
  JS_FreeValue(ctx, sp[-2]);
  sp[-2] = JS_UNDEFINED;
  sp[-1] = JS_UNDEFINED;
  return -1;
}

// ---- private brands ------------------------------------------------------------------------------------

static JSAtom js_symbol_atom(JSContext* ctx, JSValueConst sym) {
  // No reference is taken on the atom, so it can be used just as long as the symbol is alive. That
  // is why js_op_add_brand releases its brand last.
  return static_cast<JSAtom>(js_get_atom_index(ctx->rt, static_cast<JSAtomStruct*>(JS_VALUE_GET_PTR(sym))));
}

int js_op_check_brand(JSContext* ctx, JSValueConst obj, JSValueConst func) {
  if (JS_VALUE_GET_TAG(func) != JS_TAG_OBJECT) goto not_obj;
  {
    JSObject* pf = JS_VALUE_GET_OBJ(func);
    // The brand is reached from the running method: its home object carries the symbol under
    // Private_brand, and an accepted object has an own property keyed by that symbol.
    if (!js_class_has_bytecode(pf->class_id) || !js_func_home_object(pf)) goto not_obj;
    JSProperty* pr;
    JSShapeProperty* prs = find_own_property(&pr, js_func_home_object(pf), JS_ATOM_Private_brand);
    if (!prs) {
      JS_ThrowTypeError(ctx, "expecting <brand> private field");
      return -1;
    }
    JSValue brand = pr->value;
    if (JS_VALUE_GET_TAG(brand) != JS_TAG_SYMBOL || JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) goto not_obj;
    // Own properties alone count. An object that merely inherits from a branded instance is
    // refused, and so is a plain object passed as this to a method that uses private methods.
    if (!find_own_property1(JS_VALUE_GET_OBJ(obj), js_symbol_atom(ctx, brand))) {
      JS_ThrowTypeError(ctx, "invalid brand on object");
      return -1;
    }
    return 0;
  }
not_obj:
  JS_ThrowTypeErrorNotAnObject(ctx);
  return -1;
}

int js_op_add_brand(JSContext* ctx, JSValueConst obj, JSValueConst home_obj) {
  if (JS_VALUE_GET_TAG(home_obj) != JS_TAG_OBJECT) {
    JS_ThrowTypeErrorNotAnObject(ctx);
    return -1;
  }
  JSValue brand;
  JSProperty* pr;
  JSShapeProperty* prs = find_own_property(&pr, JS_VALUE_GET_OBJ(home_obj), JS_ATOM_Private_brand);
  if (!prs) {
    // the first instance: the class gets its brand symbol
    brand = JS_NewSymbolFromAtom(ctx, JS_ATOM_brand, JS_ATOM_TYPE_PRIVATE);
    if (JS_IsException(brand)) return -1;
    // One reference goes into the home object and the other stays for the rest of this function.
    // Later instances find the same symbol, so all instances made with one home object share a
    // brand.
    if (JS_DefinePropertyValue(ctx, home_obj, JS_ATOM_Private_brand, JS_DupValue(ctx, brand), JS_PROP_C_W_E) < 0) {
      JS_FreeValue(ctx, brand);
      return -1;
    }
  } else {
    brand = JS_DupValue(ctx, pr->value);
  }
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) {
    JS_FreeValue(ctx, brand);
    JS_ThrowTypeErrorNotAnObject(ctx);
    return -1;
  }
  // The brand goes into the object's own property table, as private fields
  // do: an ordinary definition would reach a proxy's defineProperty trap and
  // hand the private symbol to the script, and the brand test (which reads
  // the own table) would then not find it. A brand already there stays.
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  JSAtom brand_atom = js_symbol_atom(ctx, brand);
  JSProperty* bpr;
  int ret = 0;
  if (!find_own_property(&bpr, p, brand_atom)) {
    // The presence of the key is what js_op_check_brand tests. The new slot is still given
    // undefined so that it holds a valid value.
    bpr = add_property(ctx, p, brand_atom, JS_PROP_C_W_E);
    if (!bpr)
      ret = -1;
    else
      bpr->value = JS_UNDEFINED;
  }
  JS_FreeValue(ctx, brand);
  return ret;
}

// ---- regular-expression literals ------------------------------------------------------------------

JSValue js_op_regexp_literal(JSContext* ctx, JSValue pattern, JSValue bc) {
  // a literal's object takes the realm's RegExp prototype
  return js_regexp_literal_object(ctx, JS_UNDEFINED, pattern, bc);
}

// ---- spreading into an array under construction ------------------------------------------------------

int js_op_append(JSContext* ctx, JSValue* sp) {
  // arr pos iterable -> arr pos'
  if (JS_VALUE_GET_TAG(sp[-2]) != JS_TAG_INT) {
    JS_ThrowInternalError(ctx, "invalid index for append");
    return -1;
  }
  JSValueConst arr = sp[-3];
  JSValueConst iterable = sp[-1];
  int64_t pos = JS_VALUE_GET_INT(sp[-2]);

  JSValue method = JS_GetProperty(ctx, iterable, JS_ATOM_Symbol_iterator);
  if (JS_IsException(method)) return -1;
  // The shortcut below needs the built-in method here and the built-in next further down. If
  // script has replaced either one, its code has to run, so the general loop is used.
  bool is_array_iterator = js_is_cfunction(ctx, method, reinterpret_cast<const void*>(js_create_array_iterator), 1);
  JS_FreeValue(ctx, method);

  JSValue iterator = js_get_iterator(ctx, iterable, false);
  if (JS_IsException(iterator)) return -1;
  JSValue next = JS_GetProperty(ctx, iterator, JS_ATOM_next);
  if (JS_IsException(next)) {
    JS_FreeValue(ctx, iterator);
    return -1;
  }

  if (is_array_iterator && js_is_cfunction(ctx, next, reinterpret_cast<const void*>(js_array_iterator_next), 0) &&
      js_is_fast_array(ctx, iterable)) {
    uint32_t len;
    if (js_get_length32(ctx, &len, iterable)) goto exception;
    JSObject* p = JS_VALUE_GET_OBJ(iterable);
    // An array whose length is 5 but which holds 3 dense elements still has to yield five values,
    // so it goes through the iterator.
    if (len == p->u.array.count) {
      // an untouched dense array: its elements, without the iterator
      for (uint32_t i = 0; i < len; i++) {
        // The source array keeps its elements, so each one is duplicated for the definition to
        // take over.
        if (JS_DefinePropertyValueInt64(ctx, arr, pos++, JS_DupValue(ctx, p->u.array.u.values[i]),
                                        JS_PROP_C_W_E | JS_PROP_THROW) < 0)
          goto exception;
      }
      goto done;
    }
  }
  for (;;) {
    JS_BOOL done;
    JSValue value = JS_IteratorNext(ctx, iterator, next, 0, nullptr, &done);
    if (JS_IsException(value)) goto exception;
    if (done) {
      JS_FreeValue(ctx, value);
      break;
    }
    // The definition takes over the value, including when it fails, so the error path does not
    // release it.
    if (JS_DefinePropertyValueInt64(ctx, arr, pos++, value, JS_PROP_C_W_E | JS_PROP_THROW) < 0) goto exception;
  }
done:
  // The iterable is popped and the position replaced, while arr stays in place. For [1, ...[7, 8]]
  // the position starts at 1, the values go to indexes 1 and 2, and 3 is left on the stack.
  JS_FreeValue(ctx, iterator);
  JS_FreeValue(ctx, next);
  JS_FreeValue(ctx, sp[-1]);
  sp[-2] = JS_NewInt64(ctx, pos);
  return 0;

exception:
  // The true argument tells the close that an error is pending. The iterator and next are local
  // references and are dropped here, while the three stack slots stay as they were for the
  // unwinding.
  JS_IteratorClose(ctx, iterator, true);
  JS_FreeValue(ctx, iterator);
  JS_FreeValue(ctx, next);
  return -1;
}

// ---- copying own data properties ------------------------------------------------------------------------

int JS_CopyDataProperties(JSContext* ctx, JSValueConst target, JSValueConst source, JSValueConst excluded,
                          bool setprop) {
  // Spreading null or undefined is not an error: nothing is copied and the call succeeds.
  if (JS_VALUE_GET_TAG(source) != JS_TAG_OBJECT) return 0;
  JSObject* p = JS_VALUE_GET_OBJ(source);
  JSObject* pexcl = JS_VALUE_GET_TAG(excluded) == JS_TAG_OBJECT ? JS_VALUE_GET_OBJ(excluded) : nullptr;

  // A class that lists its own keys itself may change them while they are
  // copied: every key is listed, and its enumerability asked just before
  // its copy.
  const JSClassExoticMethods* em = ctx->rt->class_array[p->class_id].exotic;
  bool ask_each = p->is_exotic && em && em->get_own_property_names;
  int gpn_flags = JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK;
  if (!ask_each) gpn_flags |= JS_GPN_ENUM_ONLY;

  JSPropertyEnum* tab;
  uint32_t len;
  if (JS_GetOwnPropertyNamesInternal(ctx, &tab, &len, p, gpn_flags)) return -1;
  int ret = -1;
  for (uint32_t i = 0; i < len; i++) {
    JSAtom atom = tab[i].atom;
    if (pexcl) {
      // Skipping happens before the value is read, so an excluded key does not run its getter. For
      // {a, ...rest} the excluded object has an own a, and rest goes without it.
      int r = JS_GetOwnPropertyInternal(ctx, nullptr, pexcl, atom);
      if (r < 0) goto done;
      if (r) continue;
    }
    if (ask_each) {
      JSPropertyDescriptor desc;
      int r = JS_GetOwnPropertyInternal(ctx, &desc, p, atom);
      if (r < 0) goto done;
      // The key was listed but is gone by now, for example removed by a getter that ran for an
      // earlier key.
      if (!r) continue;
      // The values in the descriptor are released first; its flags are a plain number and can
      // still be read afterwards.
      js_free_desc(ctx, &desc);
      if (!(desc.flags & JS_PROP_ENUMERABLE)) continue;
    }
    {
      // An ordinary read, so a getter on the source runs and its result is what gets copied.
      JSValue val = JS_GetProperty(ctx, source, atom);
      if (JS_IsException(val)) goto done;
      // With setprop the target's setters run and its read-only properties matter. Otherwise a
      // fresh data property is defined over whatever is there. Both calls take over val.
      int r = setprop ? JS_SetProperty(ctx, target, atom, val)
                      : JS_DefinePropertyValue(ctx, target, atom, val, JS_PROP_C_W_E);
      if (r < 0) goto done;
    }
  }
  // Reached after every key was handled. The jumps to done leave ret at -1, and keys copied before
  // the failure stay on the target.
  ret = 0;
done:
  JS_FreePropertyEnum(ctx, tab, len);
  return ret;
}

int js_op_copy_data_properties(JSContext* ctx, JSValue* sp, int mask) {
  // The mask packs three distances from the stack top: bits 0 and 1 for the target, 2 to 4 for the
  // source, 5 to 7 for the excluded keys. A mask of 6 gives 2, 1 and 0, so the target is sp[-3],
  // the source sp[-2] and the excluded object sp[-1]. Nothing is popped.
  JSValueConst target = sp[-1 - (mask & 3)];
  JSValueConst source = sp[-1 - ((mask >> 2) & 7)];
  JSValueConst excluded = sp[-1 - ((mask >> 5) & 7)];
  return JS_CopyDataProperties(ctx, target, source, excluded, false);
}

// ---- with scopes and references --------------------------------------------------------------------------

int js_op_with(JSContext* ctx, int opcode, JSValue* sp, JSAtom atom, bool is_with, bool* pfound) {
  JSValue obj = sp[-1];
  *pfound = false;
  int ret = JS_HasProperty(ctx, obj, atom);
  if (ret < 0) return -1;
  if (ret && is_with) {
    // In a with statement, a name listed in the object's Symbol.unscopables is treated as absent.
    int r = js_has_unscopable(ctx, obj, atom);
    if (r < 0) return -1;
    if (r) ret = 0;
  }
  // Returning 0 with *pfound still false means the name is not in this scope. The stack is
  // untouched, so the search can go on outside it.
  if (!ret) return 0;
  switch (opcode) {
    case OP_with_get_var: {  // o -> v
      JSValue val = JS_GetProperty(ctx, obj, atom);
      if (JS_IsException(val)) return -1;
      JS_FreeValue(ctx, obj);
      sp[-1] = val;
      break;
    }
    case OP_with_put_var: {  // v o ->
      JSValue val = sp[-2];
      // The store takes over the value even when it fails, so its slot is blanked first. The
      // object's slot is blanked before the error test for the same reason: the unwinding must not
      // release either a second time.
      sp[-2] = JS_UNDEFINED;
      int r = JS_SetPropertyInternal(ctx, obj, atom, val, obj, JS_PROP_THROW_STRICT);
      JS_FreeValue(ctx, obj);
      sp[-1] = JS_UNDEFINED;
      if (r < 0) return -1;
      break;
    }
    case OP_with_delete_var: {  // o -> b
      // No throw flag is passed, so a property that cannot be deleted gives false here and not an
      // error.
      int r = JS_DeleteProperty(ctx, obj, atom, 0);
      if (r < 0) return -1;
      JS_FreeValue(ctx, obj);
      sp[-1] = JS_NewBool(ctx, r);
      break;
    }
    case OP_with_make_ref: {  // o -> o name
      // The object stays in its slot and the name is pushed above it, the pair that
      // js_op_get_ref_value and js_op_put_ref_value work on.
      JSValue name = JS_AtomToString(ctx, atom);
      if (JS_IsException(name)) return -1;
      sp[0] = name;
      break;
    }
    case OP_with_get_ref: {  // o -> o v
      JSValue val = JS_GetProperty(ctx, obj, atom);
      if (JS_IsException(val)) return -1;
      sp[0] = val;
      break;
    }
    case OP_with_get_ref_undef: {  // o -> undefined v
      JSValue val = JS_GetProperty(ctx, obj, atom);
      if (JS_IsException(val)) return -1;
      JS_FreeValue(ctx, obj);
      // The value is pushed as for OP_with_get_ref, but undefined replaces the object below it, so
      // the scope object is not passed on.
      sp[-1] = JS_UNDEFINED;
      sp[0] = val;
      break;
    }
  }
  *pfound = true;
  return 0;
}

// Makes an object without a prototype whose one property is backed by var_ref, so reads and writes
// through the object reach the variable itself. The reference to var_ref is taken over: the
// property owns it on success, and both failure paths release it.
JSValue js_op_make_var_ref_object(JSContext* ctx, JSAtom name, JSVarRef* var_ref) {
  JSValue obj = JS_NewObjectProto(ctx, JS_NULL);
  if (JS_IsException(obj)) {
    free_var_ref(ctx->rt, var_ref);
    return obj;
  }
  JSProperty* pr = add_property(ctx, JS_VALUE_GET_OBJ(obj), name, JS_PROP_WRITABLE | JS_PROP_VARREF);
  if (!pr) {
    free_var_ref(ctx->rt, var_ref);
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  pr->var_ref = var_ref;
  return obj;
}

static JSShapeProperty* find_lexical_global(JSContext* ctx, JSAtom atom, JSProperty** ppr) {
  // Top-level lexical bindings live in their own object, apart from the properties of global_obj.
  // The pointers returned reach into its property table and carry no reference, so they must not
  // be used after that table changes.
  if (JS_VALUE_GET_TAG(ctx->global_var_obj) != JS_TAG_OBJECT) return nullptr;
  return find_own_property(ppr, JS_VALUE_GET_OBJ(ctx->global_var_obj), atom);
}

int js_op_make_global_ref(JSContext* ctx, JSValue* sp, JSAtom atom) {
  JSProperty* pr;
  JSShapeProperty* prs = find_lexical_global(ctx, atom, &pr);
  JSValue obj;
  if (prs) {
    // A binding whose declaration has not run yet exists but holds the uninitialized mark, so "x =
    // 1; let x;" is refused here.
    if (JS_IsUninitialized(pr->value)) {
      JS_ThrowReferenceErrorUninitialized(ctx, atom);
      return -1;
    }
    // A constant is refused when the reference is made, before any value is stored through it.
    if (!(prs->flags & JS_PROP_WRITABLE)) return JS_ThrowTypeErrorReadOnly(ctx, JS_PROP_THROW, atom);
    obj = JS_DupValue(ctx, ctx->global_var_obj);
  } else {
    int ret = JS_HasProperty(ctx, ctx->global_obj, atom);
    if (ret < 0) return -1;
    // An unresolved name is not yet an error: undefined stands in for the object.
    // js_op_get_ref_value throws on it, while js_op_put_ref_value creates a global in sloppy code.
    obj = ret ? JS_DupValue(ctx, ctx->global_obj) : JS_UNDEFINED;
  }
  JSValue name = JS_AtomToValue(ctx, atom);
  if (JS_IsException(name)) {
    JS_FreeValue(ctx, obj);
    return -1;
  }
  sp[0] = obj;
  sp[1] = name;
  return 0;
}

int js_op_get_ref_value(JSContext* ctx, JSValue* sp) {
  // obj name -> obj name value
  JSAtom atom = JS_ValueToAtom(ctx, sp[-1]);
  if (atom == JS_ATOM_NULL) return -1;
  JSValue val;
  // The undefined left by js_op_make_global_ref marks a name that was not found.
  if (JS_IsUndefined(sp[-2]))
    val = JS_ThrowReferenceErrorNotDefined(ctx, atom);
  else
    val = JS_GetProperty(ctx, sp[-2], atom);
  JS_FreeAtom(ctx, atom);
  if (JS_IsException(val)) return -1;
  sp[0] = val;
  return 0;
}

int js_op_put_ref_value(JSContext* ctx, JSValue* sp) {
  // obj name value -> ; the three are released on every path
  JSValue obj = sp[-3], name = sp[-2], val = sp[-1];
  int ret = -1;
  JSAtom atom = JS_ValueToAtom(ctx, name);
  if (atom == JS_ATOM_NULL) {
    // No store happens on this path, so the value is released here. Further down
    // JS_SetPropertyInternal takes it over.
    JS_FreeValue(ctx, val);
  } else {
    int flags = JS_PROP_THROW_STRICT;
    bool strict = is_strict_mode(ctx);
    if (JS_IsUndefined(obj)) {
      // an unresolved name: a global property in sloppy code
      if (strict) {
        // The jump skips the store, so the value is released here as well, and ret is still -1.
        JS_FreeValue(ctx, val);
        JS_ThrowReferenceErrorNotDefined(ctx, atom);
        goto done;
      }
      obj = JS_DupValue(ctx, ctx->global_obj);
    } else if (strict) {
      // Strict code may not bring a property into being by assignment. If it was removed after the
      // reference was made, the store fails and does not add it again.
      flags |= JS_PROP_NO_ADD;
    }
    ret = JS_SetPropertyInternal(ctx, obj, atom, val, obj, flags) < 0 ? -1 : 0;
  done:
    JS_FreeAtom(ctx, atom);
  }
  // This is either the object from the stack or the extra reference to the global object taken
  // above. In the second case the slot held undefined, which needs no release.
  JS_FreeValue(ctx, obj);
  JS_FreeValue(ctx, name);
  return ret;
}

// ---- global variables ---------------------------------------------------------------------------------------

int js_op_global_exists(JSContext* ctx, JSAtom atom) {
  JSProperty* pr;
  // A lexical binding counts as existing even while it is uninitialized. The other result is that
  // of the property test: 1, 0 or -1.
  if (find_lexical_global(ctx, atom, &pr)) return 1;
  return JS_HasProperty(ctx, ctx->global_obj, atom);
}

JSValue js_op_global_get(JSContext* ctx, JSAtom atom, bool throw_ref_error) {
  JSProperty* pr;
  JSShapeProperty* prs = find_lexical_global(ctx, atom, &pr);
  if (prs && (prs->flags & JS_PROP_TMASK) == JS_PROP_NORMAL) {
    // Reading a let or const before its declaration has run throws, even when global_obj has a
    // property of the same name, because the lexical binding hides it.
    if (JS_IsUninitialized(pr->value)) return JS_ThrowReferenceErrorUninitialized(ctx, atom);
    return JS_DupValue(ctx, pr->value);
  }
  // A binding that is not a plain value cannot be copied from its slot, so it goes through the
  // general read.
  if (prs) return JS_GetProperty(ctx, ctx->global_var_obj, atom);
  // With throw_ref_error false a missing name reads as undefined.
  return JS_GetPropertyInternal(ctx, ctx->global_obj, atom, ctx->global_obj, throw_ref_error);
}

int js_op_global_check_declare(JSContext* ctx, JSAtom atom, int flags) {
  JSObject* g = JS_VALUE_GET_OBJ(ctx->global_obj);
  JSPropertyDescriptor desc;
  int ret = JS_GetOwnPropertyInternal(ctx, &desc, g, atom);
  if (ret < 0) return -1;
  // The flags are copied before the descriptor is released, and 0 stands for a property that does
  // not exist.
  int prop_flags = ret ? desc.flags : 0;
  if (ret) js_free_desc(ctx, &desc);
  if (flags & DEFINE_GLOBAL_LEX_VAR) {
    // A lexical declaration may hide a configurable property of the global object, but not a fixed
    // one, which is what an ordinary top-level var creates.
    if (ret && !(prop_flags & JS_PROP_CONFIGURABLE)) goto redeclaration;
  } else {
    if (!ret) {
      if (!g->extensible) goto cannot_define;
    } else if ((flags & DEFINE_GLOBAL_FUNC_VAR) && !(prop_flags & JS_PROP_CONFIGURABLE) &&
               ((prop_flags & JS_PROP_GETSET) ||
                (prop_flags & (JS_PROP_WRITABLE | JS_PROP_ENUMERABLE)) != (JS_PROP_WRITABLE | JS_PROP_ENUMERABLE))) {
      // A function declaration has to end as a writable, enumerable data property. Over a fixed
      // property that works just if it is one already, so a fixed accessor or a read-only value is
      // refused.
      goto cannot_define;
    }
  }
  {
    JSProperty* pr;
    // Applies to both kinds: "let x" clashes with an earlier "let x", and so does "var x".
    if (find_lexical_global(ctx, atom, &pr)) goto redeclaration;
  }
  return 0;
redeclaration:
  JS_ThrowSyntaxErrorVarRedeclaration(ctx, atom);
  return -1;
cannot_define:
  JS_ThrowTypeErrorAtom(ctx, "cannot define variable '%s'", atom);
  return -1;
}

int js_op_global_declare(JSContext* ctx, JSAtom atom, int flags) {
  JSValue target;
  JSValue value;
  int prop_flags;
  if (flags & DEFINE_GLOBAL_LEX_VAR) {
    target = ctx->global_var_obj;
    // The binding starts out uninitialized, which makes reads throw until its declaration runs.
    // Without JS_PROP_WRITABLE in flags it is created read-only, as a constant.
    value = JS_UNINITIALIZED;
    prop_flags = (flags & JS_PROP_WRITABLE) ? JS_PROP_C_W_E : JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE;
  } else {
    target = ctx->global_obj;
    value = JS_UNDEFINED;
    // A var is fixed unless the caller passes JS_PROP_CONFIGURABLE, which lets it be deleted
    // later.
    prop_flags = JS_PROP_WRITABLE | JS_PROP_ENUMERABLE | (flags & JS_PROP_CONFIGURABLE);
  }
  JSObject* p = JS_VALUE_GET_OBJ(target);
  int ret = JS_GetOwnPropertyInternal(ctx, nullptr, p, atom);
  if (ret < 0) return -1;
  // An existing property keeps its value, so a repeated "var x" does not reset x. A global object
  // that takes no new properties is not reported here; js_op_global_check_declare does that
  // beforehand.
  if (ret || !p->extensible) return 0;
  return JS_DefinePropertyValue(ctx, target, atom, value, prop_flags) < 0 ? -1 : 0;
}

int js_op_global_declare_function(JSContext* ctx, JSAtom atom, JSValue func, int flags) {
  JSObject* g = JS_VALUE_GET_OBJ(ctx->global_obj);
  JSPropertyDescriptor desc;
  int ret = JS_GetOwnPropertyInternal(ctx, &desc, g, atom);
  if (ret < 0) {
    JS_FreeValue(ctx, func);
    return -1;
  }
  int def_flags = JS_PROP_HAS_VALUE | JS_PROP_THROW;
  // A new or configurable property gets the full set of attributes. A fixed one has just its value
  // replaced, as its attributes can no longer change. The test of ret comes first because desc is
  // filled just when the property exists.
  if (!ret || (desc.flags & JS_PROP_CONFIGURABLE)) {
    def_flags |= JS_PROP_HAS_CONFIGURABLE | JS_PROP_HAS_WRITABLE | JS_PROP_HAS_ENUMERABLE | JS_PROP_WRITABLE |
                 JS_PROP_ENUMERABLE | (flags & JS_PROP_CONFIGURABLE);
  }
  if (ret) js_free_desc(ctx, &desc);
  ret = JS_DefineProperty(ctx, ctx->global_obj, atom, func, JS_UNDEFINED, JS_UNDEFINED, def_flags);
  // JS_DefineProperty does not take over func, so the reference this function received is released
  // whatever the result.
  JS_FreeValue(ctx, func);
  return ret < 0 ? -1 : 0;
}

// ---- delete, in, typeof ---------------------------------------------------------------------------------------

int js_op_delete(JSContext* ctx, JSValue* sp) {
  // obj key -> bool
  JSAtom atom = JS_ValueToAtom(ctx, sp[-1]);
  if (atom == JS_ATOM_NULL) return -1;
  // A property that cannot be deleted gives false in sloppy code and a TypeError in strict code.
  // The operands are released after success, so on an error they are still on the stack for the
  // unwinding.
  int ret = JS_DeleteProperty(ctx, sp[-2], atom, JS_PROP_THROW_STRICT);
  JS_FreeAtom(ctx, atom);
  if (ret < 0) return -1;
  JS_FreeValue(ctx, sp[-2]);
  JS_FreeValue(ctx, sp[-1]);
  sp[-2] = JS_NewBool(ctx, ret);
  return 0;
}

int js_op_in(JSContext* ctx, JSValue* sp) {
  // key obj -> bool
  if (JS_VALUE_GET_TAG(sp[-1]) != JS_TAG_OBJECT) {
    JS_ThrowTypeError(ctx, "invalid 'in' operand");
    return -1;
  }
  // The right operand was checked first, so "k in 5" throws without converting k, which could run
  // script.
  JSAtom atom = JS_ValueToAtom(ctx, sp[-2]);
  if (atom == JS_ATOM_NULL) return -1;
  int ret = JS_HasProperty(ctx, sp[-1], atom);
  JS_FreeAtom(ctx, atom);
  if (ret < 0) return -1;
  JS_FreeValue(ctx, sp[-2]);
  JS_FreeValue(ctx, sp[-1]);
  sp[-2] = JS_NewBool(ctx, ret);
  return 0;
}

JSAtom js_typeof_atom(JSContext* ctx, JSValueConst val) {
  // The results are predefined atoms, so the caller has no reference to release. Integers and
  // doubles have separate tags but share one answer, and null answers as an object.
  switch (JS_VALUE_GET_TAG(val)) {
    case JS_TAG_INT:
    case JS_TAG_FLOAT64: return JS_ATOM_number;
    case JS_TAG_BOOL: return JS_ATOM_boolean;
    case JS_TAG_UNDEFINED: return JS_ATOM_undefined;
    case JS_TAG_OBJECT: {
      JSObject* p = JS_VALUE_GET_OBJ(val);
      // Objects marked this way, as document.all is in browsers, report undefined although they
      // are objects.
      if (p->is_HTMLDDA) return JS_ATOM_undefined;
      return JS_IsFunction(ctx, val) ? JS_ATOM_function : JS_ATOM_object;
    }
    case JS_TAG_NULL: return JS_ATOM_object;
    case JS_TAG_STRING: return JS_ATOM_string;
    case JS_TAG_SYMBOL: return JS_ATOM_symbol;
    case JS_TAG_BIG_FLOAT: return JS_ATOM_bigfloat;
    case JS_TAG_BIG_INT: return JS_ATOM_bigint;
    case JS_TAG_BIG_DECIMAL: return JS_ATOM_bigdecimal;
    default: return JS_ATOM_unknown;
  }
}

JSValue js_op_typeof(JSContext* ctx, JSValueConst val) { return JS_AtomToString(ctx, js_typeof_atom(ctx, val)); }

// ---- apply and instanceof -----------------------------------------------------------------------------------

JSValue js_function_apply(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic) {
  if (!JS_IsFunction(ctx, this_val)) return JS_ThrowTypeError(ctx, "not a function");
  JSValueConst this_arg = argc > 0 ? argv[0] : JS_UNDEFINED;
  JSValueConst array_arg = argc > 1 ? argv[1] : JS_UNDEFINED;
  // Bit 0 of magic constructs instead of calling, with the first argument as the new target. With
  // magic 2 a missing list is not taken as an empty one and goes on to the list builder.
  if ((JS_IsUndefined(array_arg) || JS_IsNull(array_arg)) && magic != 2) {
    if (magic & 1) return JS_CallConstructor2(ctx, this_val, this_arg, 0, nullptr);
    return JS_Call(ctx, this_val, this_arg, 0, nullptr);
  }
  uint32_t len;
  JSValue buf[8];
  // The local buffer offers room for 8 arguments. It is passed again to free_arg_list_in, which
  // needs it to tell a list in the buffer from one allocated elsewhere.
  JSValue* tab = build_arg_list_in(ctx, &len, array_arg, buf, sizeof(buf) / sizeof(buf[0]));
  if (!tab) return JS_EXCEPTION;
  JSValue ret;
  if (magic & 1)
    ret = JS_CallConstructor2(ctx, this_val, this_arg, static_cast<int>(len), tab);
  else
    ret = JS_Call(ctx, this_val, this_arg, static_cast<int>(len), tab);
  free_arg_list_in(ctx, tab, len, buf);
  return ret;
}

int js_ordinary_instanceof(JSContext* ctx, JSValueConst val, JSValueConst obj) {
  if (!JS_IsFunction(ctx, obj)) return 0;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  // A bound function has no test of its own: the question goes to its target through the full
  // operator, so a Symbol.hasInstance on the target is honoured.
  if (p->class_id == JS_CLASS_BOUND_FUNCTION) return js_instanceof(ctx, val, p->u.bound_function->func_obj);
  // A primitive is not an instance of anything, and this is settled before the prototype is read,
  // so no getter runs for it.
  if (JS_VALUE_GET_TAG(val) != JS_TAG_OBJECT) return 0;
  alignas(8) static const uint8_t site[8] = {};
  JSValue proto = js_prop_cache_read(ctx, site, obj, JS_ATOM_prototype);
  if (JS_IsException(proto)) return -1;
  if (!JS_IsObject(proto)) {
    JS_FreeValue(ctx, proto);
    JS_ThrowTypeError(ctx, "operand 'prototype' property is not an object");
    return -1;
  }
  JSObject* proto1 = JS_VALUE_GET_OBJ(proto);
  JSObject* p1 = JS_VALUE_GET_OBJ(val);
  // A stored object gets its prototype when it is loaded.
  if (js_persistent_read_rule(ctx, p1) < 0) {
    JS_FreeValue(ctx, proto);
    return -1;
  }
  int ret;
  for (;;) {
    // The walk takes no references: val keeps the chain alive and proto keeps the object being
    // looked for.
    JSObject* p2 = p1->shape->proto;
    if (!p2) {
      // For an ordinary object no prototype means the end of the chain. A proxy also has none in
      // its shape and must be asked, which can run script.
      if (p1->class_id != JS_CLASS_PROXY) {
        ret = 0;
        break;
      }
      // a proxy answers through the prototype service
      JSValue obj1 = JS_DupValue(ctx, obj_value(p1));
      uint32_t steps = 0;
      for (;;) {
        // JS_GetPrototypeFree consumes obj1, so each round holds a single reference. From the
        // first proxy on, the rest of the chain is walked this way.
        JSValue obj2 = JS_GetPrototypeFree(ctx, obj1);
        if (JS_IsException(obj2)) {
          ret = -1;
          break;
        }
        if (!JS_IsObject(obj2)) {
          ret = 0;
          break;
        }
        if (JS_VALUE_GET_OBJ(obj2) == proto1) {
          JS_FreeValue(ctx, obj2);
          ret = 1;
          break;
        }
        obj1 = obj2;
        // Bounds the walk, since proxies can answer with one another without end.
        if (js_prototype_step(ctx, &steps)) {
          JS_FreeValue(ctx, obj1);
          ret = -1;
          break;
        }
      }
      break;
    }
    p1 = p2;
    // The comparison comes after the step up, so an object is not matched against itself:
    // F.prototype instanceof F is false in the usual case.
    if (p1 == proto1) {
      ret = 1;
      break;
    }
  }
  JS_FreeValue(ctx, proto);
  return ret;
}

// Whether the ordinary instanceof test of val against obj reads only data:
// obj a script function whose own prototype is a data property, val a
// primitive or an object whose prototype chain holds no proxy and no stored
// object.
static bool ordinary_test_runs_no_code(JSValueConst val, JSValueConst obj) {
  // The caller must have checked that obj is an object.
  JSObject* f = JS_VALUE_GET_OBJ(obj);
  if (f->class_id != JS_CLASS_BYTECODE_FUNCTION) return false;
  JSShapeProperty* prs = find_own_property1(f, JS_ATOM_prototype);
  // A missing own prototype would send the read up the chain, and an accessor would run its
  // getter.
  if (!prs || (prs->flags & JS_PROP_TMASK) != JS_PROP_NORMAL) return false;
  if (JS_VALUE_GET_TAG(val) != JS_TAG_OBJECT) return true;
  // A proxy can run a trap when asked for its prototype, and a stored object may have to be
  // loaded, so either one anywhere on the chain rules the shortcut out.
  for (JSObject* p = JS_VALUE_GET_OBJ(val); p; p = p->shape->proto)
    if (p->class_id == JS_CLASS_PROXY || p->persistent) return false;
  return true;
}

void js_instanceof_remember(JSObject* f) {
  // Records in the function's bytecode where its prototype property lies and for which shape
  // identity that holds. f must be a bytecode function, as its bytecode is used without a test.
  // Any condition that fails returns without touching an earlier record.
  JSObject* fp = f->shape->proto;
  if ((f->shape_id & JS_OBJECT_ID_KINDS) != 0 || !fp || fp->is_exotic || fp->persistent ||
      (fp->shape_id & JS_OBJECT_ID_KINDS) != 0 || find_own_property1(f, JS_ATOM_Symbol_hasInstance))
    return;
  JSProperty* pr;
  JSShapeProperty* prs = find_own_property(&pr, fp, JS_ATOM_Symbol_hasInstance);
  // a fixed property keeps its value while the prototype keeps it, and an
  // identity names one prototype
  if (!prs || (prs->flags & (JS_PROP_TMASK | JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE)) != JS_PROP_NORMAL ||
      JS_VALUE_GET_TAG(pr->value) != JS_TAG_OBJECT)
    return;
  // The inherited method must be the built-in one, as any other could give a different answer than
  // the prototype walk.
  const JSObject* h = JS_VALUE_GET_OBJ(pr->value);
  if (h->class_id != JS_CLASS_C_FUNCTION || h->u.cfunc.magic != 0 ||
      h->u.cfunc.c_function.generic != js_function_hasInstance)
    return;
  prs = find_own_property(&pr, f, JS_ATOM_prototype);
  // Just a plain data property can be read straight from its slot.
  if (!prs || (prs->flags & JS_PROP_TMASK) != JS_PROP_NORMAL) return;
  JSFunctionBytecode* b = f->u.func.function_bytecode;
  // Closures made from the same bytecode share this record, so the latest one stored wins, and the
  // identity tells which objects it fits.
  b->instanceof_fn_shape_id = f->shape_id;
  // The slot is an index into the function's property array: a property found at f->prop + 2 is
  // stored as 2.
  b->instanceof_proto_slot = static_cast<uint32_t>(pr - f->prop);
}

int JS_IsInstanceOf(JSContext* ctx, JSValueConst val, JSValueConst ctor) { return js_instanceof(ctx, val, ctor); }

int JS_CopyOwnDataProperties(JSContext* ctx, JSValueConst target, JSValueConst source, JSValueConst excluded,
                             JS_BOOL setprop) {
  return JS_CopyDataProperties(ctx, target, source, excluded, setprop != 0);
}

// Returns 1, 0 or -1 with the error pending. A Symbol.hasInstance method decides if there is one,
// and the prototype walk is used when it is null or undefined.
int js_instanceof(JSContext* ctx, JSValueConst val, JSValueConst obj) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) goto invalid;
  {
    alignas(8) static const uint8_t site[8] = {};
    JSValue method = js_prop_cache_read(ctx, site, obj, JS_ATOM_Symbol_hasInstance);
    if (JS_IsException(method)) return -1;
    if (js_is_cfunction(ctx, method, reinterpret_cast<const void*>(js_function_hasInstance), 0) &&
        ordinary_test_runs_no_code(val, obj)) {
      // the built-in method would answer the ordinary test, and nothing it
      // reads runs code that could see its frame
      JS_FreeValue(ctx, method);
      return js_ordinary_instanceof(ctx, val, obj);
    }
    if (!JS_IsUndefined(method) && !JS_IsNull(method)) {
      // The method is called with obj as this and val as its argument, and the call consumes the
      // method reference. Whatever it returns is reduced to true or false, and an exception comes
      // out as -1.
      JSValue ret = JS_CallFree(ctx, method, obj, 1, &val);
      return JS_ToBoolFree(ctx, ret);
    }
    // Without a method the right operand must at least be callable, so "x instanceof {}" ends in
    // the TypeError unless Symbol.hasInstance is supplied.
    if (!JS_IsFunction(ctx, obj)) goto invalid;
    return js_ordinary_instanceof(ctx, val, obj);
  }
invalid:
  JS_ThrowTypeError(ctx, "invalid 'instanceof' right operand");
  return -1;
}
