// Class, namespace and module registration.
#include "engine/xdomjs/xclass.h"

#include <cstring>

#include "engine/tool/tl_assert.h"
#include "engine/xdomjs/xjs_handles.h"

namespace dvjs {

// The prototype is owned here until `JS_SetClassProto` takes it over, so every path has to end in
// that call or free it. The constructor's reference goes to the caller, who must free it.
JSValue register_class(JSContext* ctx, const class_spec& spec, JSValueConst target) {
  JS_NewClassID(spec.id);
  // a second registration in the same runtime is refused and shares the first
  JS_NewClass(JS_GetRuntime(ctx), *spec.id, spec.def);

  JSValue proto = JS_NewObject(ctx);
  if (JS_IsException(proto)) return proto;
  if (spec.proto_count) JS_SetPropertyFunctionList(ctx, proto, spec.proto_funcs, spec.proto_count);
  if (spec.operator_count) JS_SetOperators(ctx, proto, spec.operator_funcs, spec.operator_count);
  // The parent's prototype is looked up in this context, so the parent has to be registered here
  // first; otherwise the new prototype keeps the default one above it.
  if (spec.parent) {
    hvalue parent(JS_GetClassProto(ctx, spec.parent));
    TOOL_ASSERT(JS_IsObject(parent));
    if (JS_IsObject(parent)) JS_SetPrototype(ctx, proto, parent);
  }
  if (!spec.ctor) {
    JS_SetClassProto(ctx, *spec.id, proto);
    return JS_UNDEFINED;
  }
  // `publish_name` changes only the property under which scripts find the constructor; the
  // function's own name stays the class name.
  const char* name = spec.publish_name ? spec.publish_name : spec.def->class_name;
  JSValue ctor = JS_NewCFunction2(ctx, spec.ctor, spec.def->class_name, spec.ctor_length, spec.ctor_kind, 0);
  if (JS_IsException(ctor)) {
    JS_FreeValue(ctx, proto);
    return ctor;
  }
  hvalue global;
  if (JS_IsUndefined(target)) global = hvalue(JS_GetGlobalObject(ctx));
  JSValueConst where = JS_IsUndefined(target) ? JSValueConst(global) : target;
  // Defining the property consumes one reference, hence the duplicate: the original is still
  // needed below and as the answer.
  JS_DefinePropertyValueStr(ctx, where, name, JS_DupValue(ctx, ctor), spec.flags);
  if (spec.static_count) JS_SetPropertyFunctionList(ctx, ctor, spec.static_funcs, spec.static_count);
  // This links constructor and prototype to each other while the prototype is still owned here;
  // the next call gives that reference away.
  JS_SetConstructor(ctx, ctor, proto);
  JS_SetClassProto(ctx, *spec.id, proto);
  return ctor;
}

bool register_namespace(JSContext* ctx, const char* name, const JSCFunctionListEntry* tab, int count) {
  JSValue obj = JS_NewObject(ctx);
  if (JS_IsException(obj)) return false;
  JS_SetPropertyFunctionList(ctx, obj, tab, count);
  hvalue global(JS_GetGlobalObject(ctx));
  // The object's reference is consumed whether or not the definition succeeds, so nothing is freed
  // here. An exception (-1) counts as false.
  return JS_DefinePropertyValueStr(ctx, global, name, obj, JS_PROP_CONFIGURABLE) > 0;
}

namespace {

// The table of each module made here, found by the module's name when the
// engine runs its initialiser (a name always stands for one binding's
// table). Modules are few and fixed, so a short list serves.
struct module_table {
  const char* name;
  const JSCFunctionListEntry* tab;
  int count;
  bool with_default;
};
thread_local tool::array<module_table> module_tables;

// The engine passes only the module, so its name is the key back to the table. The exports set
// here must be the ones `register_module` declared, "default" included.
int init_module(JSContext* ctx, JSModuleDef* m) {
  const hatom name(JS_GetModuleName(ctx, m));
  const atom_name text_of_name(ctx, name);
  const char* text = text_of_name.c_str();
  for (const module_table& t : module_tables) {
    if (strcmp(t.name, text) != 0) continue;
    if (JS_SetModuleExportList(ctx, m, t.tab, t.count) < 0) return -1;
    if (t.with_default) {
      JSValue obj = JS_NewObject(ctx);
      if (JS_IsException(obj)) return -1;
      JS_SetPropertyFunctionList(ctx, obj, t.tab, t.count);
      if (JS_SetModuleExport(ctx, m, "default", obj) < 0) return -1;
    }
    return 0;
  }
  return -1;
}

}  // namespace

JSModuleDef* register_module(JSContext* ctx, const char* name, const JSCFunctionListEntry* tab, int count,
                             bool with_default) {
  JSModuleDef* m = JS_NewCModule(ctx, name, init_module);
  if (!m) return nullptr;
  JS_AddModuleExportList(ctx, m, tab, count);
  if (with_default) JS_AddModuleExport(ctx, m, "default");
  // Another context on the thread that registers the same name gets its own module but shares this
  // entry. The entry keeps the bare pointers, which therefore must outlive the thread's use of the
  // module.
  for (const module_table& t : module_tables)
    if (strcmp(t.name, name) == 0) return m;
  module_tables.push(module_table{name, tab, count, with_default});
  return m;
}

// Taking the prototype from `new.target` makes script subclasses work: for `class B extends A`,
// `new B` gives an object with B's prototype and A's class id.
JSValue construct_object(JSContext* ctx, JSValueConst new_target, JSClassID id) {
  JSValue proto = JS_GetPropertyStr(ctx, new_target, "prototype");
  if (JS_IsException(proto)) return proto;
  JSValue obj = JS_NewObjectProtoClass(ctx, proto, id);
  JS_FreeValue(ctx, proto);
  return obj;
}

JSValue new_class_object(JSContext* ctx, JSClassID id, const char* class_name) {
  if (!id || !JS_IsRegisteredClass(JS_GetRuntime(ctx), id))
    return JS_ThrowInternalError(ctx, "%s is not registered", class_name);
  return JS_NewObjectClass(ctx, int(id));
}

}  // namespace dvjs
