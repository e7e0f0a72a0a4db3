// Modules (js_module.cpp): the module record and its entries, its creation,
// release, marking, resolution and evaluation, the namespace objects,
// import.meta and import().
#pragma once

#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/dvjs_engine.h"

struct JSVarRef;

// Modules: the import.meta object of the running code's module (TypeError
// "import.meta not supported in this context" outside one) and import().
JSValue js_import_meta(JSContext* ctx);
JSValue js_dynamic_import(JSContext* ctx, JSValueConst specifier);

// A module record (JSModuleDef) is one allocation, reference-counted like the
// blocks of the pointer tags (a module value, tag JS_TAG_MODULE, holds one
// reference; the context's list holds the first, so a value's release never
// frees the record), linked into the context's `loaded_modules` in creation
// order. Records are freed only by js_free_modules. Its fields, in order:
//   ref_count            starts at 1
//   module_name          the normalised name (atom); for compiled sources the file name
//   link                 membership in ctx->loaded_modules
//   req_module_entries   one per distinct module name imported or re-exported from:
//                        {module_name atom, module record, null until resolved}
//   export_entries       {u.local {var_idx: closure variable of the module function,
//                        var_ref: the module variable, null until linked} |
//                        u.req_module_idx for re-exports; export_type local (0) or
//                        indirect (1); local_name (for a re-export the name in the
//                        other module, "*" for `export * as ns from`); export_name}
//   star_export_entries  indexes into req_module_entries (`export * from`)
//   import_entries       {var_idx: closure variable receiving the binding,
//                        import_name ("*" for a namespace import), req_module_idx}
//   module_ns            the namespace object, undefined until first asked for
//   func_obj             the module function's bytecode, then its function object;
//                        undefined after evaluation
//   init_func            native modules only: fills the exports at evaluation
//   resolved, func_created, instantiated, evaluated   progress flags, each step once
//   eval_mark            set while the module is being evaluated (cuts cycles)
//   names_visited        set while the export names of a namespace are gathered
//   eval_has_exception, eval_exception   the evaluation threw that value
//   meta_obj             the import.meta object, undefined until first asked for
// The arrays carry a count and an allocated size each (js_resize_array).

enum JSExportTypeEnum {
  JS_EXPORT_TYPE_LOCAL,
  JS_EXPORT_TYPE_INDIRECT,
};

struct JSReqModuleEntry {
  JSAtom module_name;
  JSModuleDef* module;  // null until resolved
};

struct JSExportEntry {
  union {
    struct {
      int var_idx;        // closure variable of the module function
      JSVarRef* var_ref;  // the module variable, null until created
    } local;
    int req_module_idx;  // re-exports
  } u;
  JSExportTypeEnum export_type;
  JSAtom local_name;
  JSAtom export_name;
};

struct JSImportEntry {
  int var_idx;  // the closure variable that receives the binding
  JSAtom import_name;
  int req_module_idx;
};

struct JSModuleDef {
  int ref_count;
  JSAtom module_name;
  list_head link;

  JSReqModuleEntry* req_module_entries;
  int req_module_entries_count;
  int req_module_entries_size;

  JSExportEntry* export_entries;
  int export_entries_count;
  int export_entries_size;

  int32_t* star_export_entries;
  int star_export_entries_count;
  int star_export_entries_size;

  JSImportEntry* import_entries;
  int import_entries_count;
  int import_entries_size;

  JSValue module_ns;
  JSValue func_obj;
  JSModuleInitFunc* init_func;
  uint8_t resolved;
  uint8_t func_created;
  uint8_t instantiated;
  uint8_t evaluated;
  uint8_t eval_mark;
  uint8_t eval_has_exception;
  uint8_t names_visited;  // set while a namespace's names are gathered
  JSValue eval_exception;
  JSValue meta_obj;
};

// which records js_free_modules frees
enum JSFreeModuleEnum {
  JS_FREE_MODULE_ALL,
  JS_FREE_MODULE_NOT_RESOLVED,
  JS_FREE_MODULE_NOT_EVALUATED,
};

JSModuleDef* js_new_module_def(JSContext* ctx, JSAtom name);
// Frees one record whatever its reference count; records that requested it
// forget it and resolve again.
void js_free_module_def(JSContext* ctx, JSModuleDef* m);
void js_free_modules(JSContext* ctx, JSFreeModuleEnum flag);
void js_mark_modules(JSRuntime* rt, JSContext* ctx, JS_MarkFunc* mark_func);
int js_resolve_module(JSContext* ctx, JSModuleDef* m);
// Evaluates a module value (consumed): its graph is created, linked and
// evaluated; a failure frees the records not yet evaluated.
JSValue js_evaluate_module_value(JSContext* ctx, JSValue module_val);
// The exotic hooks of namespace objects: an export is present even while
// its binding is uninitialized.
extern const JSClassExoticMethods js_module_ns_exotic_methods;
// The value of lazy-property id 1: the namespace of the module in opaque.
JSValue js_module_ns_autoinit(JSContext* ctx, void* opaque);
