// Modules: the module records that the compiler fills from import and export
// declarations, the loading of module names through the host's normaliser
// and loader, the creation of module functions and variables, linking,
// export resolution, evaluation in dependency order, namespace objects,
// import.meta, dynamic import() and the public entries of native modules.
// The record layout is described beside its declaration in js_module.h.
#include "engine/jsengine/interpreter/js_module.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_funclist.h"
#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_memory.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

static JSValue js_get_module_ns(JSContext* ctx, JSModuleDef* m);

// ---- records ---------------------------------------------------------------------------------------

JSModuleDef* js_new_module_def(JSContext* ctx, JSAtom name) {
  JSModuleDef* m = static_cast<JSModuleDef*>(js_mallocz(ctx, sizeof(JSModuleDef)));
  if (!m) {
    JS_FreeAtom(ctx, name);
    return nullptr;
  }
  m->ref_count = 1;
  m->module_name = name;
  m->module_ns = JS_UNDEFINED;
  m->func_obj = JS_UNDEFINED;
  m->eval_exception = JS_UNDEFINED;
  m->meta_obj = JS_UNDEFINED;
  list_add_tail(&m->link, &ctx->loaded_modules);
  return m;
}

// Frees a record whatever its reference count. Records that requested it
// forget it and must resolve again, so that no record keeps a pointer to a
// freed one (a failed load frees records that others may already name).
static void free_module_record(JSContext* ctx, JSModuleDef* m);

void js_free_module_def(JSContext* ctx, JSModuleDef* m) {
  list_head* el;
  list_for_each(el, &ctx->loaded_modules) {
    JSModuleDef* m1 = list_entry(el, JSModuleDef, link);
    if (m1 == m) continue;
    for (int i = 0; i < m1->req_module_entries_count; i++) {
      if (m1->req_module_entries[i].module == m) {
        m1->req_module_entries[i].module = nullptr;
        m1->resolved = false;
      }
    }
  }
  free_module_record(ctx, m);
}

// Frees a record; the records that name it are the caller's business.
static void free_module_record(JSContext* ctx, JSModuleDef* m) {
  JS_FreeAtom(ctx, m->module_name);
  for (int i = 0; i < m->req_module_entries_count; i++) JS_FreeAtom(ctx, m->req_module_entries[i].module_name);
  js_free(ctx, m->req_module_entries);
  for (int i = 0; i < m->export_entries_count; i++) {
    JSExportEntry* me = &m->export_entries[i];
    if (me->export_type == JS_EXPORT_TYPE_LOCAL) free_var_ref(ctx->rt, me->u.local.var_ref);
    JS_FreeAtom(ctx, me->export_name);
    JS_FreeAtom(ctx, me->local_name);
  }
  js_free(ctx, m->export_entries);
  js_free(ctx, m->star_export_entries);
  for (int i = 0; i < m->import_entries_count; i++) JS_FreeAtom(ctx, m->import_entries[i].import_name);
  js_free(ctx, m->import_entries);
  JS_FreeValue(ctx, m->module_ns);
  JS_FreeValue(ctx, m->func_obj);
  JS_FreeValue(ctx, m->eval_exception);
  JS_FreeValue(ctx, m->meta_obj);
  list_del(&m->link);
  js_free(ctx, m);
}

void js_free_modules(JSContext* ctx, JSFreeModuleEnum flag) {
  list_head *el, *el1;
  list_for_each_safe(el, el1, &ctx->loaded_modules) {
    JSModuleDef* m = list_entry(el, JSModuleDef, link);
    bool free_it = flag == JS_FREE_MODULE_ALL || (flag == JS_FREE_MODULE_NOT_RESOLVED && !m->resolved) ||
                   (flag == JS_FREE_MODULE_NOT_EVALUATED && !m->evaluated);
    // a record whose evaluation is running stays: its frame uses it
    if (free_it && flag != JS_FREE_MODULE_ALL && m->eval_mark) free_it = false;
    if (free_it && flag == JS_FREE_MODULE_ALL) {
      // every record goes: none needs to forget the others
      free_module_record(ctx, m);
    } else if (free_it) {
      // the list may lose other entries while this one is freed: restart
      js_free_module_def(ctx, m);
      el1 = ctx->loaded_modules.next;
    }
  }
}

void js_mark_modules(JSRuntime* rt, JSContext* ctx, JS_MarkFunc* mark_func) {
  list_head* el;
  list_for_each(el, &ctx->loaded_modules) {
    JSModuleDef* m = list_entry(el, JSModuleDef, link);
    for (int i = 0; i < m->export_entries_count; i++) {
      JSExportEntry* me = &m->export_entries[i];
      if (me->export_type == JS_EXPORT_TYPE_LOCAL && me->u.local.var_ref) mark_func(rt, &me->u.local.var_ref->header);
    }
    JS_MarkValue(rt, m->module_ns, mark_func);
    JS_MarkValue(rt, m->func_obj, mark_func);
    JS_MarkValue(rt, m->eval_exception, mark_func);
    JS_MarkValue(rt, m->meta_obj, mark_func);
  }
}

// ---- compile-time entries --------------------------------------------------------------------------

int add_req_module_entry(JSContext* ctx, JSModuleDef* m, JSAtom module_name) {
  for (int i = 0; i < m->req_module_entries_count; i++) {
    if (m->req_module_entries[i].module_name == module_name) return i;
  }
  if (js_resize_array(ctx, reinterpret_cast<void**>(&m->req_module_entries), sizeof(JSReqModuleEntry),
                      &m->req_module_entries_size, m->req_module_entries_count + 1))
    return -1;
  JSReqModuleEntry* rme = &m->req_module_entries[m->req_module_entries_count++];
  rme->module_name = JS_DupAtom(ctx, module_name);
  rme->module = nullptr;
  return m->req_module_entries_count - 1;
}

static JSExportEntry* find_export_entry(JSContext*, JSModuleDef* m, JSAtom export_name) {
  for (int i = 0; i < m->export_entries_count; i++) {
    JSExportEntry* me = &m->export_entries[i];
    if (me->export_name == export_name) return me;
  }
  return nullptr;
}

// A new export entry (names referenced), or null: "duplicate exported name
// '%s'" through the parse state when given, else as a SyntaxError.
static JSExportEntry* add_export_entry2(JSContext* ctx, JSParseState* s, JSModuleDef* m, JSAtom local_name,
                                        JSAtom export_name, JSExportTypeEnum export_type) {
  if (find_export_entry(ctx, m, export_name)) {
    char buf1[ATOM_GET_STR_BUF_SIZE];
    if (s) {
      js_parse_error(s, "duplicate exported name '%s'", JS_AtomGetStr(ctx, buf1, sizeof(buf1), export_name));
    } else {
      JS_ThrowSyntaxErrorAtom(ctx, export_name, "duplicate exported name '%s'");
    }
    return nullptr;
  }
  if (js_resize_array(ctx, reinterpret_cast<void**>(&m->export_entries), sizeof(JSExportEntry), &m->export_entries_size,
                      m->export_entries_count + 1))
    return nullptr;
  JSExportEntry* me = &m->export_entries[m->export_entries_count++];
  memset(me, 0, sizeof(*me));
  me->local_name = JS_DupAtom(ctx, local_name);
  me->export_name = JS_DupAtom(ctx, export_name);
  me->export_type = export_type;
  return me;
}

JSExportEntry* add_export_entry(JSParseState* s, JSModuleDef* m, JSAtom local_name, JSAtom export_name,
                                JSExportTypeEnum export_type) {
  return add_export_entry2(s->ctx, s, m, local_name, export_name, export_type);
}

int add_star_export_entry(JSContext* ctx, JSModuleDef* m, int req_module_idx) {
  if (js_resize_array(ctx, reinterpret_cast<void**>(&m->star_export_entries), sizeof(int32_t),
                      &m->star_export_entries_size, m->star_export_entries_count + 1))
    return -1;
  m->star_export_entries[m->star_export_entries_count++] = req_module_idx;
  return 0;
}

// The closure variable of s named var_name, -1 when there is none, -2
// with the out-of-memory error pending.
static int find_closure_var(JSContext* ctx, JSFunctionDef* s, JSAtom var_name) {
  int i = first_closure_var(ctx, s, var_name);
  if (i < 0) return -2;
  return i < s->closure_var_count ? i : -1;
}

int add_import(JSParseState* s, JSModuleDef* m, JSAtom local_name, JSAtom import_name) {
  JSContext* ctx = s->ctx;
  JSFunctionDef* fd = s->cur_func;
  if (local_name == JS_ATOM_arguments || local_name == JS_ATOM_eval) return js_parse_error(s, "invalid import binding");
  if (local_name != JS_ATOM_default) {
    int idx = find_closure_var(ctx, fd, local_name);
    if (idx == -2) return -1;
    if (idx >= 0) return js_parse_error(s, "duplicate import binding");
  }
  // a namespace import is a variable of the module itself; a named import
  // is bound to the exporter's variable when the module is linked
  bool is_local = import_name == JS_ATOM__star_;
  int var_idx =
      add_closure_var(ctx, fd, is_local, false, m->import_entries_count, local_name, true, true, JS_VAR_NORMAL);
  if (var_idx < 0) return -1;
  if (js_resize_array(ctx, reinterpret_cast<void**>(&m->import_entries), sizeof(JSImportEntry), &m->import_entries_size,
                      m->import_entries_count + 1))
    return -1;
  JSImportEntry* mi = &m->import_entries[m->import_entries_count++];
  memset(mi, 0, sizeof(*mi));
  mi->import_name = JS_DupAtom(ctx, import_name);
  mi->var_idx = var_idx;
  return 0;
}

int add_module_variables(JSContext* ctx, JSFunctionDef* s) {
  js_assert(s->is_eval && s->module);
  // the closure variables so far are the imported bindings
  int import_var_count = s->closure_var_count;
  // the top-level declarations become variables of the module record
  for (int i = 0; i < s->global_var_count; i++) {
    JSGlobalVar* hf = &s->global_vars[i];
    if (add_closure_var(ctx, s, true, false, i, hf->var_name, hf->is_const, hf->is_lexical, JS_VAR_NORMAL) < 0)
      return -1;
  }
  JSModuleDef* m = s->module;
  for (int i = 0; i < m->export_entries_count; i++) {
    JSExportEntry* me = &m->export_entries[i];
    if (me->export_type != JS_EXPORT_TYPE_LOCAL) continue;
    int idx = find_closure_var(ctx, s, me->local_name);
    if (idx == -2) return -1;
    if (idx < 0) {
      JS_ThrowSyntaxErrorAtom(ctx, me->local_name, "exported variable '%s' does not exist");
      return -1;
    }
    if (idx < import_var_count) {
      // An imported binding exported again is a re-export of the binding
      // of the other module (or of its namespace), so that two ways to the
      // same binding are not ambiguous.
      for (int j = 0; j < m->import_entries_count; j++) {
        JSImportEntry* mi = &m->import_entries[j];
        if (mi->var_idx != idx) continue;
        JSAtom name = JS_DupAtom(ctx, mi->import_name);
        JS_FreeAtom(ctx, me->local_name);
        me->local_name = name;
        me->export_type = JS_EXPORT_TYPE_INDIRECT;
        me->u.req_module_idx = mi->req_module_idx;
        break;
      }
      continue;
    }
    me->u.local.var_idx = idx;
  }
  return 0;
}

// ---- native modules --------------------------------------------------------------------------------

JSModuleDef* JS_NewCModule(JSContext* ctx, const char* name_str, JSModuleInitFunc* func) {
  JSAtom name = JS_NewAtom(ctx, name_str);
  if (name == JS_ATOM_NULL) return nullptr;
  JSModuleDef* m = js_new_module_def(ctx, name);
  if (!m) return nullptr;
  m->init_func = func;
  return m;
}

int JS_AddModuleExport(JSContext* ctx, JSModuleDef* m, const char* export_name) {
  JSAtom name = JS_NewAtom(ctx, export_name);
  if (name == JS_ATOM_NULL) return -1;
  JSExportEntry* me = add_export_entry2(ctx, nullptr, m, JS_ATOM_NULL, name, JS_EXPORT_TYPE_LOCAL);
  JS_FreeAtom(ctx, name);
  return me ? 0 : -1;
}

int JS_AddModuleExportList(JSContext* ctx, JSModuleDef* m, const JSCFunctionListEntry* tab, int len) {
  for (int i = 0; i < len; i++) {
    if (JS_AddModuleExport(ctx, m, tab[i].name)) return -1;
  }
  return 0;
}

int JS_SetModuleExport(JSContext* ctx, JSModuleDef* m, const char* export_name, JSValue val) {
  JSAtom name = JS_NewAtom(ctx, export_name);
  if (name == JS_ATOM_NULL) {
    JS_FreeValue(ctx, val);
    return -1;
  }
  JSExportEntry* me = find_export_entry(ctx, m, name);
  JS_FreeAtom(ctx, name);
  if (!me || me->export_type != JS_EXPORT_TYPE_LOCAL || !me->u.local.var_ref) {
    JS_FreeValue(ctx, val);
    return -1;
  }
  set_value(ctx, me->u.local.var_ref->pvalue, val);
  return 0;
}

int JS_SetModuleExportList(JSContext* ctx, JSModuleDef* m, const JSCFunctionListEntry* tab, int len) {
  for (int i = 0; i < len; i++) {
    const JSCFunctionListEntry* e = &tab[i];
    JSValue val;
    switch (e->def_type) {
      case JS_DEF_CFUNC:
        val = JS_NewCFunction2(ctx, e->u.func.cfunc.generic, e->name, e->u.func.length,
                               static_cast<JSCFunctionEnum>(e->u.func.cproto), e->magic);
        break;
      case JS_DEF_PROP_STRING: val = JS_NewString(ctx, e->u.str); break;
      case JS_DEF_PROP_INT32: val = JS_NewInt32(ctx, e->u.i32); break;
      case JS_DEF_PROP_INT64: val = JS_NewInt64(ctx, e->u.i64); break;
      case JS_DEF_PROP_DOUBLE: val = __JS_NewFloat64(ctx, e->u.f64); break;
      case JS_DEF_OBJECT:
        val = JS_NewObject(ctx);
        if (!JS_IsException(val)) JS_SetPropertyFunctionList(ctx, val, e->u.prop_list.tab, e->u.prop_list.len);
        break;
      default:
        // the tables are fixed at build time: another kind is a broken table
        js_assert(e->def_type == JS_DEF_CFUNC || e->def_type == JS_DEF_PROP_STRING ||
                  e->def_type == JS_DEF_PROP_INT32 || e->def_type == JS_DEF_PROP_INT64 ||
                  e->def_type == JS_DEF_PROP_DOUBLE || e->def_type == JS_DEF_OBJECT);
        return -1;
    }
    if (JS_IsException(val)) return -1;
    if (JS_SetModuleExport(ctx, m, e->name, val)) return -1;
  }
  return 0;
}

JSValue JS_GetModuleExportValue(JSContext* ctx, JSModuleDef* m, const char* name) {
  JSAtom atom = JS_NewAtom(ctx, name);
  if (atom == JS_ATOM_NULL) return JS_EXCEPTION;
  JSValue ret = JS_UNDEFINED;
  for (int i = 0; i < m->export_entries_count; i++) {
    JSExportEntry* me = &m->export_entries[i];
    if (me->export_type == JS_EXPORT_TYPE_LOCAL && me->local_name == atom) {
      if (me->u.local.var_ref) ret = JS_DupValue(ctx, *me->u.local.var_ref->pvalue);
      break;
    }
  }
  JS_FreeAtom(ctx, atom);
  return ret;
}

JSAtom JS_GetModuleName(JSContext* ctx, JSModuleDef* m) { return JS_DupAtom(ctx, m->module_name); }

JSValue JS_GetImportMeta(JSContext* ctx, JSModuleDef* m) {
  if (JS_IsUndefined(m->meta_obj)) {
    JSValue obj = JS_NewObjectProto(ctx, JS_NULL);
    if (JS_IsException(obj)) return obj;
    m->meta_obj = obj;
  }
  return JS_DupValue(ctx, m->meta_obj);
}

// ---- names and loading -----------------------------------------------------------------------------

char* js_default_module_normalize_name(JSContext* ctx, const char* base_name, const char* name) {
  if (name[0] != '.') return js_strdup(ctx, name);
  const char* p = strrchr(base_name, '/');
  size_t len = p ? static_cast<size_t>(p - base_name) : 0;
  size_t cap = len + strlen(name) + 2;
  char* filename = static_cast<char*>(js_malloc(ctx, cap));
  if (!filename) return nullptr;
  memcpy(filename, base_name, len);
  filename[len] = '\0';

  const char* r = name;
  for (;;) {
    if (r[0] == '.' && r[1] == '/') {
      r += 2;
    } else if (r[0] == '.' && r[1] == '.' && r[2] == '/') {
      // the last element of the result goes, unless it is empty or a dot form
      if (filename[0] == '\0') break;
      char* q = strrchr(filename, '/');
      q = q ? q + 1 : filename;
      if (!strcmp(q, ".") || !strcmp(q, "..")) break;
      if (q > filename) q--;
      *q = '\0';
      r += 3;
    } else {
      break;
    }
  }
  if (filename[0] != '\0') pstrcat(filename, static_cast<int>(cap), "/");
  pstrcat(filename, static_cast<int>(cap), r);
  return filename;
}

static JSModuleDef* js_find_loaded_module(JSContext* ctx, JSAtom name) {
  list_head* el;
  list_for_each(el, &ctx->loaded_modules) {
    JSModuleDef* m = list_entry(el, JSModuleDef, link);
    if (m->module_name == name) return m;
  }
  return nullptr;
}

// The record of a module name (normalised against base_cname unless it is
// null), loaded through the host's loader when not yet loaded; null with
// an exception pending.
static JSModuleDef* js_host_resolve_imported_module(JSContext* ctx, const char* base_cname, const char* cname1) {
  JSRuntime* rt = ctx->rt;
  char* cname;
  if (!base_cname) {
    cname = const_cast<char*>(cname1);
  } else if (rt->module_normalize_func) {
    cname = rt->module_normalize_func(ctx, base_cname, cname1, rt->module_loader_opaque);
  } else {
    cname = js_default_module_normalize_name(ctx, base_cname, cname1);
  }
  if (!cname) return nullptr;
  auto release = [&]() {
    if (cname != cname1) js_free(ctx, cname);
  };

  JSAtom module_name = JS_NewAtom(ctx, cname);
  if (module_name == JS_ATOM_NULL) {
    release();
    return nullptr;
  }
  JSModuleDef* m = js_find_loaded_module(ctx, module_name);
  JS_FreeAtom(ctx, module_name);
  if (m) {
    release();
    return m;
  }
  if (!rt->module_loader_func) {
    JS_ThrowReferenceError(ctx, "could not load module '%s'", cname);
    release();
    return nullptr;
  }
  m = rt->module_loader_func(ctx, cname, rt->module_loader_opaque);
  release();
  return m;
}

static JSModuleDef* js_host_resolve_imported_module_atom(JSContext* ctx, JSAtom base_module_name, JSAtom module_name1) {
  const char* base_cname = JS_AtomToCString(ctx, base_module_name);
  if (!base_cname) return nullptr;
  const char* cname = JS_AtomToCString(ctx, module_name1);
  if (!cname) {
    JS_FreeCString(ctx, base_cname);
    return nullptr;
  }
  JSModuleDef* m = js_host_resolve_imported_module(ctx, base_cname, cname);
  JS_FreeCString(ctx, base_cname);
  JS_FreeCString(ctx, cname);
  return m;
}

// The walks over a module graph keep their path in a list of their own
// instead of recursing once per level of imports, so that a chain of
// thousands of modules loads, links and runs on any native stack.
struct ModuleWalkFrame {
  JSModuleDef* m;
  int next;  // the next requested module to visit
};

struct ModuleWalk {
  JSContext* ctx;
  ModuleWalkFrame* frames = nullptr;
  int size = 0;
  int count = 0;

  explicit ModuleWalk(JSContext* c) : ctx(c) {}
  ModuleWalk(const ModuleWalk&) = delete;
  ModuleWalk& operator=(const ModuleWalk&) = delete;
  ~ModuleWalk() { js_free(ctx, frames); }

  // 0, or -1 with the out-of-memory error pending
  int push(JSModuleDef* m) {
    if (js_resize_array(ctx, reinterpret_cast<void**>(&frames), sizeof(frames[0]), &size, count + 1)) return -1;
    frames[count++] = {m, 0};
    return 0;
  }
  bool empty() const { return count == 0; }
  ModuleWalkFrame& top() { return frames[count - 1]; }
  // The module on top when it has a requested module left to visit, with
  // that module's index in *index; null when all were visited.
  JSModuleDef* next_request(int* index) {
    ModuleWalkFrame& f = top();
    if (f.next >= f.m->req_module_entries_count) return nullptr;
    *index = f.next++;
    return f.m;
  }
  // For walks with nothing to do once a module's requests are visited: the
  // next request of the innermost module with one left, the finished
  // modules dropped; null when the walk is done.
  JSModuleDef* next_open_request(int* index) {
    for (; !empty(); count--) {
      if (JSModuleDef* m = next_request(index)) return m;
    }
    return nullptr;
  }
};

static int js_resolve_module_walk(JSContext* ctx, ModuleWalk& walk) {
  int i;
  while (JSModuleDef* mm = walk.next_open_request(&i)) {
    JSModuleDef* m1 = js_host_resolve_imported_module_atom(ctx, mm->module_name, mm->req_module_entries[i].module_name);
    if (!m1) return -1;
    // the loader may have freed records; this one is still listed
    mm->req_module_entries[i].module = m1;
    if (!m1->resolved) {
      m1->resolved = true;
      if (walk.push(m1)) return -1;
    }
  }
  return 0;
}

int js_resolve_module(JSContext* ctx, JSModuleDef* m) {
  if (m->resolved) return 0;
  ModuleWalk walk(ctx);
  m->resolved = true;
  if (walk.push(m)) return -1;
  ctx->module_resolve_walks++;
  int ret = js_resolve_module_walk(ctx, walk);
  ctx->module_resolve_walks--;
  if (ret < 0) {
    // The modules on the path to the failure that were loaded for it (no
    // one else holds them, nothing was made of them) go, so that a later
    // import loads them again. The first is the caller's.
    while (walk.count > 1) {
      JSModuleDef* m1 = walk.frames[--walk.count].m;
      if (m1->ref_count == 1 && !m1->func_created && !m1->instantiated && !m1->evaluated) js_free_module_def(ctx, m1);
    }
  }
  return ret;
}

// ---- export resolution -----------------------------------------------------------------------------

enum JSResolveResultEnum {
  JS_RESOLVE_RES_EXCEPTION = -1,
  JS_RESOLVE_RES_FOUND = 0,
  JS_RESOLVE_RES_NOT_FOUND,
  JS_RESOLVE_RES_CIRCULAR,
  JS_RESOLVE_RES_AMBIGUOUS,
  JS_RESOLVE_RES_STARS,  // (within a search) the star exports are next
};

struct JSResolveEntry {
  JSModuleDef* module;
  JSAtom name;
};

// The (module, name) pairs one resolution has passed, in order, with an
// open-addressed table of their positions: a resolution through a long
// chain of re-exports checks each step for a cycle at constant cost.
struct JSResolveState {
  JSResolveEntry* array;
  int size;
  int count;
  int* slots;  // an entry's position, -1 free; slot_count a power of two
  int slot_count;
};

static uint32_t resolve_entry_hash(const JSModuleDef* m, JSAtom name) {
  uint64_t h = (reinterpret_cast<uintptr_t>(m) >> 4) * 0x9E3779B97F4A7C15ull ^ name * 0x85EBCA6Bu;
  return static_cast<uint32_t>(h ^ h >> 29);
}

static int find_resolve_entry(JSResolveState* s, JSModuleDef* m, JSAtom name) {
  if (!s->slot_count) return -1;
  uint32_t mask = static_cast<uint32_t>(s->slot_count - 1);
  for (uint32_t h = resolve_entry_hash(m, name) & mask;; h = (h + 1) & mask) {
    int i = s->slots[h];
    if (i < 0) return -1;
    if (s->array[i].module == m && s->array[i].name == name) return i;
  }
}

// Appends a pair not yet in the state: 0, or -1 with the out-of-memory
// error pending.
static int add_resolve_entry(JSContext* ctx, JSResolveState* s, JSModuleDef* m, JSAtom name) {
  if (js_resize_array(ctx, reinterpret_cast<void**>(&s->array), sizeof(JSResolveEntry), &s->size, s->count + 1))
    return -1;
  if ((s->count + 1) * 2 > s->slot_count) {
    int slot_count = s->slot_count ? s->slot_count * 2 : 16;
    int* slots = static_cast<int*>(js_realloc(ctx, s->slots, sizeof(int) * static_cast<size_t>(slot_count)));
    if (!slots) return -1;
    s->slots = slots;
    s->slot_count = slot_count;
    for (int k = 0; k < slot_count; k++) slots[k] = -1;
    uint32_t mask = static_cast<uint32_t>(slot_count - 1);
    for (int i = 0; i < s->count; i++) {
      uint32_t h = resolve_entry_hash(s->array[i].module, s->array[i].name) & mask;
      while (slots[h] >= 0) h = (h + 1) & mask;
      slots[h] = i;
    }
  }
  uint32_t mask = static_cast<uint32_t>(s->slot_count - 1);
  uint32_t h = resolve_entry_hash(m, name) & mask;
  while (s->slots[h] >= 0) h = (h + 1) & mask;
  s->slots[h] = s->count;
  JSResolveEntry* re = &s->array[s->count++];
  re->module = m;
  re->name = JS_DupAtom(ctx, name);
  return 0;
}

// Follows `name` from `*pm` through the modules that re-export it by
// name, recording each (module, name) on the way: FOUND with the record and
// entry that define it, NOT_FOUND, CIRCULAR, EXCEPTION, or STARS when the
// module reached (left in *pm, *pname) does not list it and its star
// exports must be searched.
static JSResolveResultEnum js_resolve_export_named(JSContext* ctx, JSResolveState* s, JSModuleDef** pm, JSAtom* pname,
                                                   JSModuleDef** res_m, JSExportEntry** res_me) {
  for (;;) {
    JSModuleDef* m = *pm;
    JSAtom name = *pname;
    if (find_resolve_entry(s, m, name) >= 0) return JS_RESOLVE_RES_CIRCULAR;
    if (add_resolve_entry(ctx, s, m, name) < 0) return JS_RESOLVE_RES_EXCEPTION;
    JSExportEntry* me = find_export_entry(ctx, m, name);
    if (!me) return name == JS_ATOM_default ? JS_RESOLVE_RES_NOT_FOUND : JS_RESOLVE_RES_STARS;
    if (me->export_type == JS_EXPORT_TYPE_LOCAL || me->local_name == JS_ATOM__star_) {
      *res_m = m;
      *res_me = me;
      return JS_RESOLVE_RES_FOUND;
    }
    *pm = m->req_module_entries[me->u.req_module_idx].module;
    *pname = me->local_name;
  }
}

// A module whose star exports are being searched for a name, with what
// they gave so far.
struct JSResolveStarFrame {
  JSModuleDef* m;
  JSAtom name;
  int next_star;
  JSModuleDef* res_m;
  JSExportEntry* res_me;
};

// Resolves an export through re-exports and star exports. The star exports
// nest as deep as the modules do, so the search keeps its own list of the
// modules whose stars it is searching instead of recursing.
static JSResolveResultEnum js_resolve_export1(JSContext* ctx, JSModuleDef** pmodule, JSExportEntry** pme,
                                              JSModuleDef* m, JSAtom export_name, JSResolveState* s) {
  *pme = nullptr;
  *pmodule = nullptr;
  JSResolveStarFrame* frames = nullptr;
  int size = 0;
  int count = 0;
  JSModuleDef* found_m = nullptr;
  JSExportEntry* found_me = nullptr;
  JSResolveResultEnum ret;
  for (;;) {
    // a search of `export_name` from `m`
    ret = js_resolve_export_named(ctx, s, &m, &export_name, &found_m, &found_me);
    if (ret == JS_RESOLVE_RES_STARS) {
      if (js_resize_array(ctx, reinterpret_cast<void**>(&frames), sizeof(frames[0]), &size, count + 1)) {
        ret = JS_RESOLVE_RES_EXCEPTION;
        break;
      }
      frames[count++] = {m, export_name, 0, nullptr, nullptr};
    }
    // hand finished searches to the frames that asked for them until one
    // has a star export left to search
    bool next = false;
    while (!next) {
      if (ret != JS_RESOLVE_RES_STARS) {
        if (count == 0 || ret == JS_RESOLVE_RES_AMBIGUOUS || ret == JS_RESOLVE_RES_EXCEPTION) goto done;
        JSResolveStarFrame* f = &frames[count - 1];
        if (ret == JS_RESOLVE_RES_FOUND) {
          if (f->res_me) {
            bool same;
            if (f->res_me->local_name == JS_ATOM__star_ && found_me->local_name == JS_ATOM__star_) {
              // two namespace re-exports of one module are one binding
              same = f->res_m->req_module_entries[f->res_me->u.req_module_idx].module ==
                     found_m->req_module_entries[found_me->u.req_module_idx].module;
            } else {
              same = f->res_m == found_m && f->res_me->local_name == found_me->local_name;
            }
            if (!same) {
              ret = JS_RESOLVE_RES_AMBIGUOUS;
              goto done;
            }
          } else {
            f->res_m = found_m;
            f->res_me = found_me;
          }
        }
        ret = JS_RESOLVE_RES_STARS;
      }
      JSResolveStarFrame* f = &frames[count - 1];
      if (f->next_star < f->m->star_export_entries_count) {
        m = f->m->req_module_entries[f->m->star_export_entries[f->next_star++]].module;
        export_name = f->name;
        next = true;
      } else {
        found_m = f->res_m;
        found_me = f->res_me;
        ret = found_me ? JS_RESOLVE_RES_FOUND : JS_RESOLVE_RES_NOT_FOUND;
        count--;
      }
    }
  }
done:
  js_free(ctx, frames);
  if (ret == JS_RESOLVE_RES_FOUND) {
    *pmodule = found_m;
    *pme = found_me;
  }
  return ret;
}

static JSResolveResultEnum js_resolve_export(JSContext* ctx, JSModuleDef** pmodule, JSExportEntry** pme, JSModuleDef* m,
                                             JSAtom export_name) {
  JSResolveState s1 = {nullptr, 0, 0, nullptr, 0};
  JSResolveResultEnum ret = js_resolve_export1(ctx, pmodule, pme, m, export_name, &s1);
  for (int i = 0; i < s1.count; i++) JS_FreeAtom(ctx, s1.array[i].name);
  js_free(ctx, s1.array);
  js_free(ctx, s1.slots);
  return ret;
}

static void js_resolve_export_throw_error(JSContext* ctx, JSResolveResultEnum res, JSModuleDef* m, JSAtom export_name) {
  char buf1[ATOM_GET_STR_BUF_SIZE];
  char buf2[ATOM_GET_STR_BUF_SIZE];
  switch (res) {
    case JS_RESOLVE_RES_EXCEPTION:
    case JS_RESOLVE_RES_FOUND: break;
    case JS_RESOLVE_RES_CIRCULAR:
      JS_ThrowSyntaxError(ctx, "circular reference when looking for export '%s' in module '%s'",
                          JS_AtomGetStr(ctx, buf1, sizeof(buf1), export_name),
                          JS_AtomGetStr(ctx, buf2, sizeof(buf2), m->module_name));
      break;
    case JS_RESOLVE_RES_AMBIGUOUS:
      JS_ThrowSyntaxError(ctx, "export '%s' in module '%s' is ambiguous",
                          JS_AtomGetStr(ctx, buf1, sizeof(buf1), export_name),
                          JS_AtomGetStr(ctx, buf2, sizeof(buf2), m->module_name));
      break;
    default:
      JS_ThrowSyntaxError(ctx, "Could not find export '%s' in module '%s'",
                          JS_AtomGetStr(ctx, buf1, sizeof(buf1), export_name),
                          JS_AtomGetStr(ctx, buf2, sizeof(buf2), m->module_name));
      break;
  }
}

// ---- namespaces ------------------------------------------------------------------------------------

enum ExportedNameEntryEnum {
  EXPORTED_NAME_AMBIGUOUS,
  EXPORTED_NAME_NORMAL,
  EXPORTED_NAME_DELAYED,
};

struct ExportedNameEntry {
  JSAtom export_name;
  ExportedNameEntryEnum export_type;
  union {
    JSExportEntry* me;    // while the names are gathered
    JSVarRef* var_ref;    // a normal name
    JSModuleDef* module;  // a delayed name: its namespace comes on first access
  } u;
};

struct GetExportNamesState {
  JSModuleDef** modules;
  int modules_size;
  int modules_count;
  ExportedNameEntry* exported_names;
  int exported_names_size;
  int exported_names_count;
};

static int find_exported_name(GetExportNamesState* s, JSAtom name) {
  for (int i = 0; i < s->exported_names_count; i++) {
    if (s->exported_names[i].export_name == name) return i;
  }
  return -1;
}

// Adds the export names of one module (those reached through a star
// export leave out "default"); 0 when it was visited before or its names
// are added, -1 with an exception.
static int add_exported_names(JSContext* ctx, GetExportNamesState* s, JSModuleDef* m, bool from_star, bool* visited) {
  *visited = m->names_visited;
  if (*visited) return 0;
  if (js_resize_array(ctx, reinterpret_cast<void**>(&s->modules), sizeof(s->modules[0]), &s->modules_size,
                      s->modules_count + 1))
    return -1;
  s->modules[s->modules_count++] = m;
  m->names_visited = true;

  for (int i = 0; i < m->export_entries_count; i++) {
    JSExportEntry* me = &m->export_entries[i];
    if (from_star && me->export_name == JS_ATOM_default) continue;
    int j = find_exported_name(s, me->export_name);
    if (j < 0) {
      if (js_resize_array(ctx, reinterpret_cast<void**>(&s->exported_names), sizeof(s->exported_names[0]),
                          &s->exported_names_size, s->exported_names_count + 1))
        return -1;
      ExportedNameEntry* en = &s->exported_names[s->exported_names_count++];
      en->export_name = me->export_name;
      // a local export reached directly needs no resolution
      en->u.me = (from_star || me->export_type != JS_EXPORT_TYPE_LOCAL) ? nullptr : me;
    } else {
      s->exported_names[j].u.me = nullptr;
    }
  }
  return 0;
}

// The export names of a module and, depth first, of the modules its star
// exports name; the walk keeps its own path, as star exports nest as deep
// as the modules do.
static int get_exported_names(JSContext* ctx, GetExportNamesState* s, JSModuleDef* m) {
  ModuleWalk walk(ctx);
  bool visited;
  if (add_exported_names(ctx, s, m, false, &visited) < 0 || walk.push(m)) return -1;
  while (!walk.empty()) {
    ModuleWalkFrame& f = walk.top();
    if (f.next >= f.m->star_export_entries_count) {
      walk.count--;
      continue;
    }
    JSModuleDef* m1 = f.m->req_module_entries[f.m->star_export_entries[f.next++]].module;
    if (add_exported_names(ctx, s, m1, true, &visited) < 0) return -1;
    if (!visited && walk.push(m1)) return -1;
  }
  return 0;
}

// The variable behind a local export: the entry's own once linked, else
// the exporting module function's.
static JSVarRef* export_var_ref(JSModuleDef* m, JSExportEntry* me) {
  if (me->u.local.var_ref) return me->u.local.var_ref;
  if (!JS_IsObject(m->func_obj)) return nullptr;
  JSObject* p = JS_VALUE_GET_OBJ(m->func_obj);
  return p->u.func.var_refs ? p->u.func.var_refs[me->u.local.var_idx] : nullptr;
}

static int exported_names_cmp(const void* p1, const void* p2, void* opaque) {
  JSContext* ctx = static_cast<JSContext*>(opaque);
  const ExportedNameEntry* me1 = static_cast<const ExportedNameEntry*>(p1);
  const ExportedNameEntry* me2 = static_cast<const ExportedNameEntry*>(p2);
  JSValue str1 = JS_AtomToString(ctx, me1->export_name);
  JSValue str2 = JS_AtomToString(ctx, me2->export_name);
  int ret = 0;
  if (!JS_IsException(str1) && !JS_IsException(str2))
    ret = js_string_compare(ctx, JS_VALUE_GET_STRING(str1), JS_VALUE_GET_STRING(str2));
  JS_FreeValue(ctx, str1);
  JS_FreeValue(ctx, str2);
  return ret;
}

JSValue js_module_ns_autoinit(JSContext* ctx, void* opaque) {
  return js_get_module_ns(ctx, static_cast<JSModuleDef*>(opaque));
}

static JSValue js_build_module_ns(JSContext* ctx, JSModuleDef* m) {
  JSValue obj = JS_NewObjectProtoClass(ctx, JS_NULL, JS_CLASS_MODULE_NS);
  if (JS_IsException(obj)) return obj;
  JSObject* p = JS_VALUE_GET_OBJ(obj);

  GetExportNamesState s1 = {};
  GetExportNamesState* s = &s1;
  int ret = get_exported_names(ctx, s, m);
  for (int i = 0; i < s->modules_count; i++) s->modules[i]->names_visited = false;
  js_free(ctx, s->modules);
  if (ret) goto fail;

  // resolve every name that is not a direct local export
  for (int i = 0; i < s->exported_names_count; i++) {
    ExportedNameEntry* en = &s->exported_names[i];
    if (en->u.me) {
      en->export_type = EXPORTED_NAME_NORMAL;
      en->u.var_ref = export_var_ref(m, en->u.me);
      continue;
    }
    JSModuleDef* res_m;
    JSExportEntry* res_me;
    JSResolveResultEnum res = js_resolve_export(ctx, &res_m, &res_me, m, en->export_name);
    if (res != JS_RESOLVE_RES_FOUND) {
      if (res != JS_RESOLVE_RES_AMBIGUOUS) {
        js_resolve_export_throw_error(ctx, res, m, en->export_name);
        goto fail;
      }
      en->export_type = EXPORTED_NAME_AMBIGUOUS;
    } else if (res_me->local_name == JS_ATOM__star_) {
      en->export_type = EXPORTED_NAME_DELAYED;
      en->u.module = res_m->req_module_entries[res_me->u.req_module_idx].module;
    } else {
      en->export_type = EXPORTED_NAME_NORMAL;
      en->u.var_ref = export_var_ref(res_m, res_me);
    }
  }

  // the keys in code-unit order
  rqsort(s->exported_names, s->exported_names_count, sizeof(s->exported_names[0]), exported_names_cmp, ctx);

  for (int i = 0; i < s->exported_names_count; i++) {
    ExportedNameEntry* en = &s->exported_names[i];
    switch (en->export_type) {
      case EXPORTED_NAME_NORMAL: {
        JSVarRef* var_ref = en->u.var_ref;
        if (!var_ref) {
          // the module was never linked: the export has no variable yet
          JS_ThrowReferenceErrorUninitialized(ctx, en->export_name);
          goto fail;
        }
        JSProperty* pr = add_property(ctx, p, en->export_name, JS_PROP_ENUMERABLE | JS_PROP_WRITABLE | JS_PROP_VARREF);
        if (!pr) goto fail;
        var_ref->header.ref_count++;
        pr->var_ref = var_ref;
        break;
      }
      case EXPORTED_NAME_DELAYED:
        if (JS_DefineAutoInitProperty(ctx, obj, en->export_name, JS_AUTOINIT_ID_MODULE_NS, en->u.module,
                                      JS_PROP_ENUMERABLE | JS_PROP_WRITABLE) < 0)
          goto fail;
        break;
      default: break;
    }
  }
  js_free(ctx, s->exported_names);
  s->exported_names = nullptr;

  JS_DefinePropertyValue(ctx, obj, JS_ATOM_Symbol_toStringTag, JS_AtomToString(ctx, JS_ATOM_Module), 0);
  p->extensible = false;
  return obj;
fail:
  js_free(ctx, s->exported_names);
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

static JSValue js_get_module_ns(JSContext* ctx, JSModuleDef* m) {
  if (JS_IsUndefined(m->module_ns)) {
    JSValue val = js_build_module_ns(ctx, m);
    if (JS_IsException(val)) return JS_EXCEPTION;
    m->module_ns = val;
  }
  return JS_DupValue(ctx, m->module_ns);
}

// ---- module functions and linking ------------------------------------------------------------------

static JSVarRef* js_create_module_var(JSContext* ctx, bool is_lexical) {
  JSVarRef* var_ref = static_cast<JSVarRef*>(js_malloc(ctx, sizeof(JSVarRef)));
  if (!var_ref) return nullptr;
  var_ref->header.ref_count = 1;
  var_ref->header.mark = 0;
  var_ref->is_detached = 1;
  var_ref->is_arg = 0;
  var_ref->var_idx = 0;
  var_ref->value = is_lexical ? JS_UNINITIALIZED : JS_UNDEFINED;
  var_ref->pvalue = &var_ref->value;
  add_gc_object(ctx->rt, &var_ref->header, JS_GC_OBJ_TYPE_VAR_REF);
  return var_ref;
}

// The function object of a script module: its variables local to the
// module are fresh module variables; imported ones are bound when linking.
static int js_create_module_bytecode_function(JSContext* ctx, JSModuleDef* m) {
  JSValue bfunc = m->func_obj;
  JSValue func_obj = JS_NewObjectProtoClass(ctx, ctx->function_proto, JS_CLASS_BYTECODE_FUNCTION);
  if (JS_IsException(func_obj)) return -1;
  JSFunctionBytecode* b = static_cast<JSFunctionBytecode*>(JS_VALUE_GET_PTR(bfunc));
  JSObject* p = JS_VALUE_GET_OBJ(func_obj);
  p->u.func.function_bytecode = b;
  b->header.ref_count++;
  p->u.func.home = 0;
  p->u.func.var_refs = nullptr;
  if (b->closure_var_count) {
    JSVarRef** var_refs = static_cast<JSVarRef**>(js_mallocz(ctx, sizeof(JSVarRef*) * b->closure_var_count));
    if (!var_refs) goto fail;
    p->u.func.var_refs = var_refs;
    for (int i = 0; i < b->closure_var_count; i++) {
      const JSClosureVar* cv = &b->closure_var[i];
      if (cv->is_local) {
        JSVarRef* var_ref = js_create_module_var(ctx, cv->is_lexical);
        if (!var_ref) goto fail;
        var_refs[i] = var_ref;
      }
    }
  }
  m->func_obj = func_obj;
  JS_FreeValue(ctx, bfunc);
  return 0;
fail:
  JS_FreeValue(ctx, func_obj);
  return -1;
}

// The variables of one module record (a script module's function object,
// a native module's exported variables).
static int js_create_module_vars(JSContext* ctx, JSModuleDef* m) {
  if (m->init_func) {
    // a native module: one variable per export
    for (int i = 0; i < m->export_entries_count; i++) {
      JSExportEntry* me = &m->export_entries[i];
      if (me->export_type == JS_EXPORT_TYPE_LOCAL && !me->u.local.var_ref) {
        me->u.local.var_ref = js_create_module_var(ctx, false);
        if (!me->u.local.var_ref) return -1;
      }
    }
  } else if (JS_VALUE_GET_TAG(m->func_obj) == JS_TAG_FUNCTION_BYTECODE) {
    if (js_create_module_bytecode_function(ctx, m)) return -1;
  }
  m->func_created = true;
  return 0;
}

static int js_create_module_function(JSContext* ctx, JSModuleDef* m) {
  if (m->func_created) return 0;
  ModuleWalk walk(ctx);
  if (js_create_module_vars(ctx, m) < 0 || walk.push(m)) return -1;
  int i;
  while (JSModuleDef* mm = walk.next_open_request(&i)) {
    JSModuleDef* m1 = mm->req_module_entries[i].module;
    if (!m1) {
      // a requested module that was freed after a failed load
      if (js_resolve_module(ctx, mm) < 0) return -1;
      m1 = mm->req_module_entries[i].module;
    }
    if (!m1->func_created) {
      if (js_create_module_vars(ctx, m1) < 0 || walk.push(m1)) return -1;
    }
  }
  return 0;
}

// A requested module of a record, loaded again (with its functions) when a
// failed load freed the record it had.
static JSModuleDef* js_requested_module(JSContext* ctx, JSModuleDef* m, int i) {
  JSModuleDef* m1 = m->req_module_entries[i].module;
  if (m1) return m1;
  if (js_resolve_module(ctx, m) < 0) return nullptr;
  m1 = m->req_module_entries[i].module;
  if (js_create_module_function(ctx, m1) < 0) return nullptr;
  return m1;
}

// Links one record whose requested modules are linked: its re-exports
// resolve, its imports are bound, its hoisted functions are defined.
static int js_link_module_record(JSContext* ctx, JSModuleDef* m) {
  // the re-exports must resolve
  for (int i = 0; i < m->export_entries_count; i++) {
    JSExportEntry* me = &m->export_entries[i];
    if (me->export_type == JS_EXPORT_TYPE_INDIRECT && me->local_name != JS_ATOM__star_) {
      JSModuleDef* m1 = m->req_module_entries[me->u.req_module_idx].module;
      JSModuleDef* res_m;
      JSExportEntry* res_me;
      JSResolveResultEnum ret = js_resolve_export(ctx, &res_m, &res_me, m1, me->local_name);
      if (ret != JS_RESOLVE_RES_FOUND) {
        js_resolve_export_throw_error(ctx, ret, m, me->export_name);
        return -1;
      }
    }
  }

  if (m->init_func) return 0;  // a native module has no imports
  if (!JS_IsObject(m->func_obj)) return 0;

  JSObject* p = JS_VALUE_GET_OBJ(m->func_obj);
  JSVarRef** var_refs = p->u.func.var_refs;
  for (int i = 0; i < m->import_entries_count; i++) {
    JSImportEntry* mi = &m->import_entries[i];
    JSModuleDef* m1 = m->req_module_entries[mi->req_module_idx].module;
    if (mi->import_name == JS_ATOM__star_) {
      JSValue val = js_get_module_ns(ctx, m1);
      if (JS_IsException(val)) return -1;
      set_value(ctx, &var_refs[mi->var_idx]->value, val);
      continue;
    }
    JSModuleDef* res_m;
    JSExportEntry* res_me;
    JSResolveResultEnum ret = js_resolve_export(ctx, &res_m, &res_me, m1, mi->import_name);
    if (ret != JS_RESOLVE_RES_FOUND) {
      js_resolve_export_throw_error(ctx, ret, m1, mi->import_name);
      return -1;
    }
    JSVarRef* var_ref;
    if (res_me->local_name == JS_ATOM__star_) {
      // a binding of `export * as ns from`: the namespace of that module
      JSModuleDef* m2 = res_m->req_module_entries[res_me->u.req_module_idx].module;
      JSValue val = js_get_module_ns(ctx, m2);
      if (JS_IsException(val)) return -1;
      var_ref = js_create_module_var(ctx, true);
      if (!var_ref) {
        JS_FreeValue(ctx, val);
        return -1;
      }
      set_value(ctx, &var_ref->value, val);
    } else {
      var_ref = export_var_ref(res_m, res_me);
      if (!var_ref) {
        JS_ThrowReferenceErrorUninitialized(ctx, mi->import_name);
        return -1;
      }
      var_ref->header.ref_count++;
    }
    free_var_ref(ctx->rt, var_refs[mi->var_idx]);
    var_refs[mi->var_idx] = var_ref;
  }

  // the exported variables stay with the record
  for (int i = 0; i < m->export_entries_count; i++) {
    JSExportEntry* me = &m->export_entries[i];
    if (me->export_type == JS_EXPORT_TYPE_LOCAL && !me->u.local.var_ref) {
      JSVarRef* var_ref = var_refs[me->u.local.var_idx];
      var_ref->header.ref_count++;
      me->u.local.var_ref = var_ref;
    }
  }

  // the first call only defines the hoisted functions
  JSValue ret_val = JS_Call(ctx, m->func_obj, JS_TRUE, 0, nullptr);
  if (JS_IsException(ret_val)) return -1;
  JS_FreeValue(ctx, ret_val);
  return 0;
}

// Links a module and, first, every module it requests (each once).
static int js_link_module(JSContext* ctx, JSModuleDef* m) {
  if (m->instantiated) return 0;
  ModuleWalk walk(ctx);
  m->instantiated = true;
  if (walk.push(m)) return -1;
  while (!walk.empty()) {
    int i;
    JSModuleDef* mm = walk.next_request(&i);
    if (mm) {
      JSModuleDef* m1 = js_requested_module(ctx, mm, i);
      if (!m1) return -1;
      if (!m1->instantiated) {
        m1->instantiated = true;
        if (walk.push(m1)) return -1;
      }
      continue;
    }
    mm = walk.top().m;
    walk.count--;
    if (js_link_module_record(ctx, mm) < 0) return -1;
  }
  return 0;
}

// Creates the functions of a module graph and links it (each step runs
// once per record); 0 or -1.
static int js_link_module_graph(JSContext* ctx, JSModuleDef* m) {
  if (js_create_module_function(ctx, m) < 0) return -1;
  return js_link_module(ctx, m);
}

// ---- evaluation ------------------------------------------------------------------------------------

// Runs one record whose requested modules ran: its namespace, or the
// exception, which the record keeps and throws again to later importers.
static JSValue js_evaluate_module_record(JSContext* ctx, JSModuleDef* m) {
  JSValue ret_val;
  if (m->init_func) {
    ret_val = m->init_func(ctx, m) < 0 ? JS_EXCEPTION : JS_UNDEFINED;
  } else {
    JSValue func_obj = m->func_obj;
    m->func_obj = JS_UNDEFINED;
    ret_val = JS_CallFree(ctx, func_obj, JS_UNDEFINED, 0, nullptr);
    if (!JS_IsException(ret_val)) {
      JS_FreeValue(ctx, ret_val);
      ret_val = js_get_module_ns(ctx, m);
    }
  }
  if (JS_IsException(ret_val)) {
    m->eval_has_exception = true;
    m->eval_exception = JS_GetException(ctx);
    // the value stays pending for the caller as well
    JS_Throw(ctx, JS_DupValue(ctx, m->eval_exception));
  }
  m->eval_mark = false;
  m->evaluated = true;
  return ret_val;
}

// Evaluates a linked module after the modules it requests (each once; a
// module met again on its own path is a cycle and is not waited for). On an
// exception the modules on the path are left unevaluated.
static JSValue js_evaluate_module(JSContext* ctx, JSModuleDef* m) {
  if (m->eval_mark) return JS_UNDEFINED;  // a cycle
  if (m->evaluated) {
    if (m->eval_has_exception) return JS_Throw(ctx, JS_DupValue(ctx, m->eval_exception));
    return JS_UNDEFINED;
  }
  ModuleWalk walk(ctx);
  m->eval_mark = true;
  if (walk.push(m)) {
    m->eval_mark = false;
    return JS_EXCEPTION;
  }
  while (!walk.empty()) {
    int i;
    JSModuleDef* mm = walk.next_request(&i);
    if (mm) {
      JSModuleDef* m1 = js_requested_module(ctx, mm, i);
      // (a module loaded again here is linked before it runs)
      if (!m1 || js_link_module(ctx, m1) < 0) goto fail;
      if (m1->eval_mark) continue;
      if (m1->evaluated) {
        if (m1->eval_has_exception) {
          JS_Throw(ctx, JS_DupValue(ctx, m1->eval_exception));
          goto fail;
        }
        continue;
      }
      m1->eval_mark = true;
      if (walk.push(m1)) {
        m1->eval_mark = false;
        goto fail;
      }
      continue;
    }
    mm = walk.top().m;
    walk.count--;
    JSValue ret_val = js_evaluate_module_record(ctx, mm);
    if (JS_IsException(ret_val)) goto fail;
    if (walk.empty()) return ret_val;
    JS_FreeValue(ctx, ret_val);
  }
  return JS_UNDEFINED;
fail:
  for (int i = 0; i < walk.count; i++) walk.frames[i].m->eval_mark = false;
  return JS_EXCEPTION;
}

JSValue js_evaluate_module_value(JSContext* ctx, JSValue module_val) {
  JSModuleDef* m = static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(module_val));
  // the context's list keeps the record
  JS_FreeValue(ctx, module_val);
  if (js_link_module_graph(ctx, m) < 0) {
    js_free_modules(ctx, JS_FREE_MODULE_NOT_EVALUATED);
    return JS_EXCEPTION;
  }
  JSValue ret_val = js_evaluate_module(ctx, m);
  if (JS_IsException(ret_val)) {
    js_free_modules(ctx, JS_FREE_MODULE_NOT_EVALUATED);
    return JS_EXCEPTION;
  }
  return ret_val;
}

// ---- running modules from the host and from scripts --------------------------------------------------

JSModuleDef* JS_RunModule(JSContext* ctx, const char* basename, const char* filename) {
  JSModuleDef* m = js_host_resolve_imported_module(ctx, basename, filename);
  if (!m) return nullptr;
  if (js_resolve_module(ctx, m) < 0) {
    js_free_modules(ctx, JS_FREE_MODULE_NOT_RESOLVED);
    return nullptr;
  }
  m->ref_count++;
  JSValue ret = JS_EvalFunction(ctx, JS_MKPTR(JS_TAG_MODULE, m));
  if (JS_IsException(ret)) return nullptr;
  JS_FreeValue(ctx, ret);
  return m;
}

JSValue JS_ImportModule(JSContext* ctx, const char* name) {
  JSAtom base = JS_GetScriptOrModuleName(ctx, 1);
  const char* base_cname = nullptr;
  if (base != JS_ATOM_NULL) {
    base_cname = JS_AtomToCString(ctx, base);
    JS_FreeAtom(ctx, base);
    if (!base_cname) return JS_UNDEFINED;
  }
  JSModuleDef* m = JS_RunModule(ctx, base_cname, name);
  if (base_cname) JS_FreeCString(ctx, base_cname);
  if (!m) return JS_UNDEFINED;
  JSValue ns = js_get_module_ns(ctx, m);
  return JS_IsException(ns) ? JS_UNDEFINED : ns;
}

static JSValue js_dynamic_import_job(JSContext* ctx, int, JSValueConst* argv) {
  JSValueConst* resolving_funcs = argv;
  JSValueConst basename_val = argv[2];
  JSValueConst specifier = argv[3];
  const char* basename = nullptr;
  const char* filename = nullptr;
  JSModuleDef* m;
  JSValue ns, ret;

  if (!JS_IsString(basename_val)) {
    JS_ThrowTypeError(ctx, "no function filename for import()");
    goto exception;
  }
  basename = JS_ToCString(ctx, basename_val);
  if (!basename) goto exception;
  filename = JS_ToCString(ctx, specifier);
  if (!filename) goto exception;
  m = JS_RunModule(ctx, basename, filename);
  if (!m) goto exception;
  ns = js_get_module_ns(ctx, m);
  if (JS_IsException(ns)) goto exception;
  ret = JS_Call(ctx, resolving_funcs[0], JS_UNDEFINED, 1, &ns);
  JS_FreeValue(ctx, ret);
  JS_FreeValue(ctx, ns);
  JS_FreeCString(ctx, basename);
  JS_FreeCString(ctx, filename);
  return JS_UNDEFINED;

exception : {
  JSValue err = JS_GetException(ctx);
  ret = JS_Call(ctx, resolving_funcs[1], JS_UNDEFINED, 1, &err);
  JS_FreeValue(ctx, ret);
  JS_FreeValue(ctx, err);
  if (basename) JS_FreeCString(ctx, basename);
  if (filename) JS_FreeCString(ctx, filename);
  return JS_UNDEFINED;
}
}

// The file name of the running code that import() resolves against. Code
// compiled by eval has the name "<input>": the code that ran eval (the
// next frame out that is not eval code) is the one that imports.
static JSAtom js_import_referrer_name(JSContext* ctx) {
  JSAtom input = JS_NewAtom(ctx, "<input>");
  JSAtom name = JS_ATOM_NULL;
  for (JSStackFrame* sf = ctx->rt->current_stack_frame; sf; sf = sf->prev_frame) {
    JSFunctionBytecode* b = JS_GetFunctionBytecode(sf->cur_func);
    if (!b || !b->has_debug) break;
    if (b->debug.filename == input && sf->prev_frame) continue;
    name = JS_DupAtom(ctx, b->debug.filename);
    break;
  }
  JS_FreeAtom(ctx, input);
  return name;
}

JSValue js_dynamic_import(JSContext* ctx, JSValueConst specifier) {
  JSAtom basename = js_import_referrer_name(ctx);
  JSValue basename_val = basename == JS_ATOM_NULL ? JS_NULL : JS_AtomToString(ctx, basename);
  JS_FreeAtom(ctx, basename);
  if (JS_IsException(basename_val)) return basename_val;

  JSValue resolving_funcs[2];
  JSValue promise = JS_NewPromise(ctx, resolving_funcs);
  if (JS_IsException(promise)) {
    JS_FreeValue(ctx, basename_val);
    return promise;
  }
  JSValueConst args[4] = {resolving_funcs[0], resolving_funcs[1], basename_val, specifier};
  // a failure to queue the job leaves the promise pending with the error thrown
  int ret = JS_EnqueueJob(ctx, js_dynamic_import_job, 4, args);
  JS_FreeValue(ctx, basename_val);
  JS_FreeValue(ctx, resolving_funcs[0]);
  JS_FreeValue(ctx, resolving_funcs[1]);
  if (ret < 0) {
    JS_FreeValue(ctx, promise);
    return JS_EXCEPTION;
  }
  return promise;
}

JSValue js_import_meta(JSContext* ctx) {
  JSAtom filename = JS_GetScriptOrModuleName(ctx, 0);
  if (filename == JS_ATOM_NULL) goto fail;
  {
    JSModuleDef* m = js_find_loaded_module(ctx, filename);
    JS_FreeAtom(ctx, filename);
    if (!m) goto fail;
    return JS_GetImportMeta(ctx, m);
  }
fail:
  return JS_ThrowTypeError(ctx, "import.meta not supported in this context");
}

// ---- telling modules from scripts --------------------------------------------------------------------

JS_BOOL JS_DetectModule(const char* input, size_t) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(input);
  int tok = simple_next_token(&p, false);
  if (tok == TOK_EXPORT) return true;
  if (tok == TOK_IMPORT) {
    tok = simple_next_token(&p, false);
    return tok != '.' && tok != '(';
  }
  return false;
}

// ---- the exotic hooks of namespace objects -----------------------------------------------------------

// The has test of a namespace answers from its own keys alone (it has no
// prototype) and does not read the binding, so an export in its temporal
// dead zone is present.
static int js_module_ns_has(JSContext*, JSValueConst obj, JSAtom atom) {
  JSProperty* pr;
  return find_own_property(&pr, JS_VALUE_GET_OBJ(obj), atom) != nullptr;
}

const JSClassExoticMethods js_module_ns_exotic_methods = {
    nullptr, nullptr, nullptr, nullptr, js_module_ns_has, nullptr, nullptr,
};
