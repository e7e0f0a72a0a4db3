// Property lists: the static member tables of native classes and their
// installation, lazily made properties, native function objects, global
// constructors and the constructor/prototype link.
#include <stdio.h>

#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_funclist.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_module.h"

static JSValue obj_value(JSObject* p) { return JS_MKPTR(JS_TAG_OBJECT, p); }

// A hook for the cycle analysis of a constructor and its prototype; the
// engine keeps no such flag, so it does nothing.
static void set_cycle_flag(JSContext*, JSValueConst) {}

// ---- lazy properties ---------------------------------------------------------------------------

// id 0: the "prototype" object of a function, linked back by "constructor"
static JSValue js_instantiate_prototype(JSContext* ctx, JSObject* p) {
  JSValue obj = JS_NewObject(ctx);
  if (JS_IsException(obj)) return JS_EXCEPTION;
  JSValue this_val = obj_value(p);
  set_cycle_flag(ctx, obj);
  set_cycle_flag(ctx, this_val);
  if (JS_DefinePropertyValue(ctx, obj, JS_ATOM_constructor, JS_DupValue(ctx, this_val),
                             JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  return obj;
}

// id 2: a member of a property list
static JSValue js_instantiate_list_item(JSContext* ctx, const JSCFunctionListEntry* e) {
  switch (e->def_type) {
    case JS_DEF_CFUNC:
      return JS_NewCFunction2(ctx, e->u.func.cfunc.generic, e->name, e->u.func.length,
                              static_cast<JSCFunctionEnum>(e->u.func.cproto), e->magic);
    case JS_DEF_PROP_STRING: return JS_NewAtomString(ctx, e->u.str);
    case JS_DEF_OBJECT: {
      JSValue obj = JS_NewObject(ctx);
      if (JS_IsException(obj)) return obj;
      JS_SetPropertyFunctionList(ctx, obj, e->u.prop_list.tab, e->u.prop_list.len);
      return obj;
    }
    default:
      // the tables are fixed at build time: another kind is a broken table
      js_assert(e->def_type == JS_DEF_CFUNC || e->def_type == JS_DEF_PROP_STRING || e->def_type == JS_DEF_OBJECT);
      return JS_EXCEPTION;
  }
}

JSValue js_autoinit_instantiate(JSContext* realm, JSObject* p, JSAtom, int id, void* opaque) {
  switch (id) {
    case JS_AUTOINIT_ID_PROTOTYPE: return js_instantiate_prototype(realm, p);
    case JS_AUTOINIT_ID_PROP: return js_instantiate_list_item(realm, static_cast<const JSCFunctionListEntry*>(opaque));
    case JS_AUTOINIT_ID_MODULE_NS:
      // an `export * as ns from` name: the namespace of that module
      return js_module_ns_autoinit(realm, opaque);
    case JS_AUTOINIT_ID_BOUND_NAME: return js_bound_function_name(realm, p->u.bound_function);
    default:
      js_assert(id == JS_AUTOINIT_ID_PROTOTYPE || id == JS_AUTOINIT_ID_PROP || id == JS_AUTOINIT_ID_MODULE_NS);
      return JS_EXCEPTION;
  }
}

uintptr_t js_autoinit_make(JSContext* ctx, int id, void* opaque) {
  js_assert(id >= 0 && id <= 3);
  uintptr_t word;
  if (opaque) {
    auto* rec = static_cast<JSAutoInitRecord*>(js_malloc(ctx, sizeof(JSAutoInitRecord)));
    if (!rec) return 0;
    rec->realm = JS_DupContext(ctx);
    rec->opaque = opaque;
    word = reinterpret_cast<uintptr_t>(rec);
  } else {
    word = reinterpret_cast<uintptr_t>(JS_DupContext(ctx));
  }
  // contexts and records are blocks of the allocator, aligned past the bits
  js_assert((word & JS_AUTOINIT_WORD_BITS) == 0);
  return word | (opaque ? JS_AUTOINIT_BOXED : 0) | static_cast<uintptr_t>(id);
}

void js_autoinit_free(JSRuntime* rt, uintptr_t word) {
  void* block = reinterpret_cast<void*>(word & ~static_cast<uintptr_t>(JS_AUTOINIT_WORD_BITS));
  if (word & JS_AUTOINIT_BOXED) {
    auto* rec = static_cast<JSAutoInitRecord*>(block);
    JSContext* realm = rec->realm;
    js_free_rt(rt, rec);
    JS_FreeContext(realm);
  } else {
    JS_FreeContext(static_cast<JSContext*>(block));
  }
}

int JS_DefineAutoInitProperty(JSContext* ctx, JSValueConst this_obj, JSAtom prop, JSAutoInitIDEnum id, void* opaque,
                              int flags) {
  if (JS_VALUE_GET_TAG(this_obj) != JS_TAG_OBJECT) return 0;
  JSObject* p = JS_VALUE_GET_OBJ(this_obj);
  // a lazy property never hides an existing own property
  js_assert(find_own_property1(p, prop) == NULL);
  // the word first: a failure then leaves the object as it was
  uintptr_t word = js_autoinit_make(ctx, id, opaque);
  if (!word) return -1;
  JSProperty* pr = add_property(ctx, p, prop, (flags & JS_PROP_C_W_E) | JS_PROP_AUTOINIT);
  if (!pr) {
    js_autoinit_free(ctx->rt, word);
    return -1;
  }
  pr->init = word;
  return 1;
}

// ---- property lists ----------------------------------------------------------------------------------

static JSAtom find_atom(JSContext* ctx, const char* name) {
  if (*name != '[') return JS_NewAtom(ctx, name);
  // "[Symbol.xxx]" names a well-known symbol by its description
  size_t len = strlen(name);
  for (JSAtom atom = JS_ATOM_Symbol_toPrimitive; atom <= JS_ATOM_Symbol_tag; atom++) {
    JSAtomStruct* p = ctx->rt->atom_array[atom];
    if (p->len == len - 2 && !p->is_wide_char && memcmp(js_str8(p), name + 1, len - 2) == 0)
      return JS_DupAtom(ctx, atom);
  }
  // the tables are fixed at build time: an unknown symbol is a broken table
  js_assert(!"a list entry names an unknown well-known symbol");
  return JS_ATOM_NULL;
}

// The attributes of a function installed under the two symbols whose
// properties are not writable.
static int symbol_function_flags(JSAtom atom, int prop_flags) {
  if (atom == JS_ATOM_Symbol_toPrimitive) return JS_PROP_CONFIGURABLE;
  if (atom == JS_ATOM_Symbol_hasInstance) return 0;
  return prop_flags;
}

static int JS_InstantiateFunctionListItem(JSContext* ctx, JSValueConst obj, JSAtom atom,
                                          const JSCFunctionListEntry* e) {
  int prop_flags = e->prop_flags;
  JSValue val;
  switch (e->def_type) {
    case JS_DEF_ALIAS: {
      JSAtom atom1 = find_atom(ctx, e->u.alias.name);
      switch (e->u.alias.base) {
        case -1: val = JS_GetProperty(ctx, obj, atom1); break;
        case 0: val = JS_GetProperty(ctx, ctx->global_obj, atom1); break;
        case 1: val = JS_GetProperty(ctx, ctx->class_proto[JS_CLASS_ARRAY], atom1); break;
        default:
          js_assert(e->u.alias.base >= -1 && e->u.alias.base <= 1);
          val = JS_UNDEFINED;
          break;
      }
      JS_FreeAtom(ctx, atom1);
      prop_flags = symbol_function_flags(atom, prop_flags);
      break;
    }
    case JS_DEF_CFUNC:
      prop_flags = symbol_function_flags(atom, prop_flags);
      JS_DefineAutoInitProperty(ctx, obj, atom, JS_AUTOINIT_ID_PROP, const_cast<JSCFunctionListEntry*>(e), prop_flags);
      return 0;
    case JS_DEF_PROP_STRING:
    case JS_DEF_OBJECT:
      JS_DefineAutoInitProperty(ctx, obj, atom, JS_AUTOINIT_ID_PROP, const_cast<JSCFunctionListEntry*>(e), prop_flags);
      return 0;
    case JS_DEF_CGETSET:
    case JS_DEF_CGETSET_MAGIC: {
      char buf[64];
      JSValue getter = JS_UNDEFINED, setter = JS_UNDEFINED;
      if (e->u.getset.get.generic) {
        snprintf(buf, sizeof(buf), "get %s", e->name);
        getter =
            JS_NewCFunction2(ctx, e->u.getset.get.generic, buf, 0,
                             e->def_type == JS_DEF_CGETSET_MAGIC ? JS_CFUNC_getter_magic : JS_CFUNC_getter, e->magic);
      }
      if (e->u.getset.set.generic) {
        snprintf(buf, sizeof(buf), "set %s", e->name);
        setter =
            JS_NewCFunction2(ctx, e->u.getset.set.generic, buf, 1,
                             e->def_type == JS_DEF_CGETSET_MAGIC ? JS_CFUNC_setter_magic : JS_CFUNC_setter, e->magic);
      }
      JS_DefinePropertyGetSet(ctx, obj, atom, getter, setter, prop_flags);
      return 0;
    }
    case JS_DEF_PROP_INT32: val = JS_NewInt32(ctx, e->u.i32); break;
    case JS_DEF_PROP_INT64: val = JS_NewInt64(ctx, e->u.i64); break;
    case JS_DEF_PROP_DOUBLE:
      val = __JS_NewFloat64(ctx, e->u.f64);  // always the float form
      break;
    case JS_DEF_PROP_UNDEFINED: val = JS_UNDEFINED; break;
    default: js_assert(e->def_type <= JS_DEF_ALIAS); return 0;
  }
  JS_DefinePropertyValue(ctx, obj, atom, val, prop_flags);
  return 0;
}

void JS_SetPropertyFunctionList(JSContext* ctx, JSValueConst obj, const JSCFunctionListEntry* tab, int len) {
  for (int i = 0; i < len; i++) {
    const JSCFunctionListEntry* e = &tab[i];
    JSAtom atom = find_atom(ctx, e->name);
    if (atom == JS_ATOM_NULL) continue;  // out of memory, already thrown
    JS_InstantiateFunctionListItem(ctx, obj, atom, e);
    JS_FreeAtom(ctx, atom);
  }
}

// ---- native functions and constructors -------------------------------------------------------------------

JSValue JS_NewCFunction(JSContext* ctx, JSCFunction* func, const char* name, int length) {
  return JS_NewCFunction2(ctx, func, name, length, JS_CFUNC_generic, 0);
}

JSValue JS_GetCFunctionData(JSContext* ctx, JSValueConst func, int index) {
  if (JS_VALUE_GET_TAG(func) != JS_TAG_OBJECT) return JS_UNDEFINED;
  JSObject* p = JS_VALUE_GET_OBJ(func);
  if (p->class_id != JS_CLASS_C_FUNCTION_DATA || !p->u.c_function_data_record) return JS_UNDEFINED;
  JSDataFunctionRecord* s = p->u.c_function_data_record;
  if (index < 0 || index >= s->data_len) return JS_UNDEFINED;
  return JS_DupValue(ctx, s->data[index]);
}

void JS_SetConstructor2(JSContext* ctx, JSValueConst func_obj, JSValueConst proto, int proto_flags, int ctor_flags) {
  JS_DefinePropertyValue(ctx, func_obj, JS_ATOM_prototype, JS_DupValue(ctx, proto), proto_flags);
  JS_DefinePropertyValue(ctx, proto, JS_ATOM_constructor, JS_DupValue(ctx, func_obj), ctor_flags);
  set_cycle_flag(ctx, func_obj);
  set_cycle_flag(ctx, proto);
}

void JS_SetConstructor(JSContext* ctx, JSValueConst func_obj, JSValueConst proto) {
  JS_SetConstructor2(ctx, func_obj, proto, 0, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
}

void JS_NewGlobalCConstructor2(JSContext* ctx, JSValue func_obj, const char* name, JSValueConst proto) {
  JS_DefinePropertyValueStr(ctx, ctx->global_obj, name, JS_DupValue(ctx, func_obj),
                            JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  JS_SetConstructor(ctx, func_obj, proto);
  JS_FreeValue(ctx, func_obj);
}

JSValue JS_NewGlobalCConstructor(JSContext* ctx, const char* name, JSCFunction* func, int length, JSValueConst proto) {
  JSValue func_obj = JS_NewCFunction2(ctx, func, name, length, JS_CFUNC_constructor_or_func, 0);
  if (JS_IsException(func_obj)) return func_obj;
  JS_DupValue(ctx, func_obj);  // kept through the installation
  JS_NewGlobalCConstructor2(ctx, func_obj, name, proto);
  // Held by the global object and the prototype; when neither could take
  // it (out of memory) it goes now, and the caller is told.
  bool held = JS_VALUE_GET_OBJ(func_obj)->header.ref_count > 1;
  JS_FreeValue(ctx, func_obj);
  return held ? func_obj : JS_EXCEPTION;
}

JSValue JS_NewGlobalCConstructorOnly(JSContext* ctx, const char* name, JSCFunction* func, int length,
                                     JSValueConst proto) {
  JSValue func_obj = JS_NewCFunction2(ctx, func, name, length, JS_CFUNC_constructor, 0);
  if (JS_IsException(func_obj)) return func_obj;
  JS_NewGlobalCConstructor2(ctx, func_obj, name, proto);
  return func_obj;
}

JS_BOOL JS_IsSameFunction(JSContext* ctx, JSValueConst a, JSValueConst b) {
  if (!JS_IsFunction(ctx, a) || !JS_IsFunction(ctx, b)) return false;
  // the first word of the class data: the compiled function of a script
  // function, the owning context of a native function, the bound record
  return JS_VALUE_GET_OBJ(a)->u.opaque == JS_VALUE_GET_OBJ(b)->u.opaque;
}
