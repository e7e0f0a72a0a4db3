// Function definitions: the compile-time record of one function, script,
// module or eval body, its parameters, local variables, scopes, closure
// variables, global declarations and labels, the redefinition rules of
// declarations, and the release of a whole definition tree.
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_memory.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

// Creates, fills and releases the compile-time record of a function. Variables and global
// declarations are appended to growable arrays, each with a name index kept in step, so item i of
// the index describes entry i of the array. Scopes hold chains of variables linked through
// scope_next, newest first, and look-ups walk the index and filter by scope. define_var applies
// the redefinition rules with these look-ups before it appends anything. Results are plain local
// indexes, or carry ARGUMENT_VAR_OFFSET or GLOBAL_VAR_OFFSET for parameters and globals; negative
// means none or failure.
static void* js_dbuf_realloc_rt(void* opaque, void* ptr, size_t size) {
  return js_realloc_rt(static_cast<JSRuntime*>(opaque), ptr, size);
}

// The opaque pointer must be the runtime, not the context, because the callback casts it back to
// JSRuntime.
void js_dbuf_init(JSContext* ctx, DynBuf* s) { dbuf_init2(s, ctx->rt, js_dbuf_realloc_rt); }

// Raises only the capacity; s->size and the contents stay. A request at or below the current
// capacity does nothing, so this never shrinks a buffer.
void js_dbuf_reserve(DynBuf* s, size_t size) {
  if (size <= s->allocated_size || s->error) return;
  uint8_t* buf = static_cast<uint8_t*>(s->realloc_func(s->opaque, s->buf, size));
  if (!buf) return;  // the appends grow it as usual (and fail there)
  s->buf = buf;
  s->allocated_size = size;
}

void js_dbuf_fit(DynBuf* s) {
  // An empty buffer is skipped because a reallocation to zero bytes may free the block and return
  // null, which the test below would take for a failure and so keep a stale pointer.
  if (s->size == 0 || s->size >= s->allocated_size || s->error) return;
  uint8_t* buf = static_cast<uint8_t*>(s->realloc_func(s->opaque, s->buf, s->size));
  if (!buf) return;  // the larger buffer stays as it was
  s->buf = buf;
  s->allocated_size = s->size;
}

// Only fields whose empty value is not zero are set by hand, as the record starts zeroed. A nested
// definition takes over the parent's mode and its scope level at this moment, so it must be
// created while the parent stands at the scope that contains it.
JSFunctionDef* js_new_function_def(JSContext* ctx, JSFunctionDef* parent, bool is_eval, bool is_func_expr,
                                   const char* filename, int line_num) {
  JSFunctionDef* fd = static_cast<JSFunctionDef*>(js_mallocz(ctx, sizeof(*fd)));
  if (!fd) return nullptr;
  fd->ctx = ctx;
  init_list_head(&fd->child_list);
  fd->parent = parent;
  fd->parent_cpool_idx = -1;
  if (parent) {
    // Appending at the tail keeps children in creation order. From here on the record belongs to
    // the parent's tree and is released with it.
    list_add_tail(&fd->link, &parent->child_list);
    fd->js_mode = parent->js_mode;
    fd->parent_scope_level = parent->scope_level;
  }
  fd->is_eval = is_eval;
  fd->is_func_expr = is_func_expr;
  js_dbuf_init(ctx, &fd->byte_code);
  fd->last_opcode_pos = -1;
  fd->func_name = JS_ATOM_NULL;
  // -1 means "no such variable": 0 is a valid index, so leaving these zeroed would make them all
  // name the first local.
  fd->var_object_idx = -1;
  fd->arg_var_object_idx = -1;
  fd->arguments_var_idx = -1;
  fd->arguments_arg_idx = -1;
  fd->func_var_idx = -1;
  fd->eval_ret_idx = -1;
  fd->this_var_idx = -1;
  fd->new_target_var_idx = -1;
  fd->this_active_func_var_idx = -1;
  fd->home_object_var_idx = -1;

  // The first scopes live inside the record itself, so small functions need no separate
  // allocation. Scope 0 exists from the start, with an empty chain and no parent.
  fd->scopes = fd->def_scope_array;
  fd->scope_size = 4;
  fd->scope_count = 1;
  fd->scopes[0].first = -1;
  fd->scopes[0].parent = -1;
  fd->scope_level = 0;
  fd->scope_first = -1;
  fd->body_scope = -1;

  // a nested function comes from its parent's source text
  fd->filename = parent ? JS_DupAtom(ctx, parent->filename) : JS_NewAtom(ctx, filename ? filename : "");
  fd->line_num = line_num;
  fd->last_opcode_line_num = line_num;
  js_dbuf_init(ctx, &fd->pc2line);
  // This check comes after both buffers are initialised, so the release function can run on the
  // half-built record: its arrays are still null and their counts zero.
  if (fd->filename == JS_ATOM_NULL) {
    js_free_function_def(ctx, fd);
    return nullptr;
  }
  return fd;
}

// Releases the nested definitions first, recursively. Each one unlinks itself from child_list as
// it goes, which is why the loop uses the safe form that fetches the next element beforehand. It
// also works on a subtree, since the record leaves its parent's list at the end.
void js_free_function_def(JSContext* ctx, JSFunctionDef* fd) {
  list_head *el, *el1;
  list_for_each_safe(el, el1, &fd->child_list) { js_free_function_def(ctx, list_entry(el, JSFunctionDef, link)); }

  // The atoms held by the code are found by walking its instructions, so this must come before the
  // buffer is freed. The flag tells the walk which instruction encoding the buffer holds.
  js_free_code_atoms(ctx->rt, fd->byte_code.buf, fd->byte_code.size, fd->use_short_opcodes);
  dbuf_free(&fd->byte_code);
  js_free(ctx, fd->jump_slots);
  js_free(ctx, fd->label_slots);
  js_free(ctx, fd->line_number_slots);

  for (int i = 0; i < fd->cpool_count; i++) JS_FreeValue(ctx, fd->cpool[i]);
  js_free(ctx, fd->cpool);

  JS_FreeAtom(ctx, fd->func_name);
  for (int i = 0; i < fd->var_count; i++) js_drop_atom(ctx->rt, fd->vars[i].var_name);
  js_free(ctx, fd->vars);
  js_name_index_free(ctx, &fd->var_index);
  for (int i = 0; i < fd->arg_count; i++) js_drop_atom(ctx->rt, fd->args[i].var_name);
  js_free(ctx, fd->args);
  for (int i = 0; i < fd->global_var_count; i++) JS_FreeAtom(ctx, fd->global_vars[i].var_name);
  js_free(ctx, fd->global_vars);
  js_name_index_free(ctx, &fd->global_index);
  for (int i = 0; i < fd->closure_var_count; i++) js_drop_atom(ctx->rt, fd->closure_var[i].var_name);
  js_free(ctx, fd->closure_var);
  js_name_index_free(ctx, &fd->closure_name_index);
  js_name_index_free(ctx, &fd->closure_key_index);

  // The table is a separate allocation only once it has outgrown the room in the record; freeing
  // the embedded array would hand the allocator a pointer into the middle of fd.
  if (fd->scopes != fd->def_scope_array) js_free(ctx, fd->scopes);

  JS_FreeAtom(ctx, fd->filename);
  dbuf_free(&fd->pc2line);
  js_free(ctx, fd->source);

  // A root definition is in no list, so its link was never set up and must not be removed.
  if (fd->parent) list_del(&fd->link);
  js_free(ctx, fd);
}

// ---- variables ---------------------------------------------------------------------------------------

int add_var(JSContext* ctx, JSFunctionDef* fd, JSAtom name) {
  if (fd->var_count >= JS_MAX_LOCAL_VARS) {
    JS_ThrowInternalError(ctx, "too many local variables");
    return -1;
  }
  // Both steps that can fail come before var_count is raised. If the index cannot take the name,
  // the array merely has spare room, and index item n still belongs to vars[n].
  if (js_resize_array(ctx, reinterpret_cast<void**>(&fd->vars), sizeof(fd->vars[0]), &fd->var_size,
                      fd->var_count + 1) ||
      js_name_index_add(ctx, &fd->var_index, name))
    return -1;
  JSVarDef* vd = &fd->vars[fd->var_count++];
  // Grown array memory is not cleared. The zeroes also put the variable in scope 0 and off any
  // chain, which is what a plain var needs.
  memset(vd, 0, sizeof(*vd));
  vd->var_name = JS_DupAtom(ctx, name);
  vd->func_pool_idx = -1;
  return fd->var_count - 1;
}

// Puts the new variable at the head of the current scope's chain. With scope_first at 3 and a new
// index 5, vars[5].scope_next becomes 3 and both the scope's first and scope_first become 5.
int add_scope_var(JSContext* ctx, JSFunctionDef* fd, JSAtom name, JSVarKindEnum var_kind) {
  int idx = add_var(ctx, fd, name);
  if (idx >= 0) {
    JSVarDef* vd = &fd->vars[idx];
    vd->var_kind = var_kind;
    vd->scope_level = fd->scope_level;
    vd->scope_next = fd->scope_first;
    fd->scopes[fd->scope_level].first = idx;
    fd->scope_first = idx;
    // Index look-ups accept a variable as a member of its scope only with this flag; without it
    // find_var_on_chain and find_lexical_decl would pass it by.
    fd->var_index.flags[idx] |= VAR_ON_CHAIN;
  }
  return idx;
}

int add_arg(JSContext* ctx, JSFunctionDef* fd, JSAtom name) {
  if (fd->arg_count >= JS_MAX_LOCAL_VARS) {
    JS_ThrowInternalError(ctx, "too many arguments");
    return -1;
  }
  // Parameters have no name index; find_arg scans them. Duplicate names are accepted here and each
  // gets its own entry.
  if (js_resize_array(ctx, reinterpret_cast<void**>(&fd->args), sizeof(fd->args[0]), &fd->arg_size, fd->arg_count + 1))
    return -1;
  JSVarDef* vd = &fd->args[fd->arg_count++];
  memset(vd, 0, sizeof(*vd));
  vd->var_name = JS_DupAtom(ctx, name);
  vd->func_pool_idx = -1;
  return fd->arg_count - 1;
}

// Can be called repeatedly: the local is added only when none is recorded yet, and a failed add
// leaves func_var_idx negative, so a later call tries again.
int add_func_var(JSContext* ctx, JSFunctionDef* fd, JSAtom name) {
  int idx = fd->func_var_idx;
  if (idx < 0 && (idx = add_var(ctx, fd, name)) >= 0) {
    fd->func_var_idx = idx;
    fd->vars[idx].var_kind = JS_VAR_FUNCTION_NAME;
    if (fd->js_mode & JS_MODE_STRICT) fd->vars[idx].is_const = true;
  }
  return idx;
}

int add_arguments_var(JSContext* ctx, JSFunctionDef* fd) {
  int idx = fd->arguments_var_idx;
  if (idx < 0 && (idx = add_var(ctx, fd, JS_ATOM_arguments)) >= 0) fd->arguments_var_idx = idx;
  return idx;
}

// Links the variable into the argument scope whatever scope is current, so add_scope_var cannot be
// used. That scope must already exist. Returns 0 both when it adds the variable and when one of
// that name is already there, -1 only on failure.
int add_arguments_arg(JSContext* ctx, JSFunctionDef* fd) {
  if (fd->arguments_arg_idx < 0 && find_var_in_scope(ctx, fd, JS_ATOM_arguments, ARGUMENT_LEVEL) < 0) {
    int idx = add_var(ctx, fd, JS_ATOM_arguments);
    if (idx < 0) return -1;
    JSVarDef* vd = &fd->vars[idx];
    vd->scope_next = fd->scopes[ARGUMENT_LEVEL].first;
    fd->scopes[ARGUMENT_LEVEL].first = idx;
    vd->scope_level = ARGUMENT_LEVEL;
    vd->is_lexical = true;
    fd->var_index.flags[idx] |= VAR_ON_CHAIN;
    fd->arguments_arg_idx = idx;
  }
  return 0;
}

// Adds a new local at each call and does not record it in this_var_idx; guarding against a second
// one and storing the index are up to the caller.
int add_var_this(JSContext* ctx, JSFunctionDef* fd) {
  int idx = add_var(ctx, fd, JS_ATOM_this);
  // in a derived class constructor this is unset until super() returns
  if (idx >= 0 && fd->is_derived_class_constructor) fd->vars[idx].is_lexical = true;
  return idx;
}

// Does not look for an existing entry; get_closure_var2 does that first. The two closure indexes
// are not touched here, as they catch up at their next look-up. var_idx is kept in 16 bits and
// must fit them.
int add_closure_var(JSContext* ctx, JSFunctionDef* s, bool is_local, bool is_arg, int var_idx, JSAtom var_name,
                    bool is_const, bool is_lexical, JSVarKindEnum var_kind) {
  if (s->closure_var_count >= JS_MAX_LOCAL_VARS) {
    JS_ThrowInternalError(ctx, "too many closure variables");
    return -1;
  }
  if (js_resize_array(ctx, reinterpret_cast<void**>(&s->closure_var), sizeof(s->closure_var[0]), &s->closure_var_size,
                      s->closure_var_count + 1))
    return -1;
  JSClosureVar* cv = &s->closure_var[s->closure_var_count++];
  cv->is_local = is_local;
  cv->is_arg = is_arg;
  cv->is_const = is_const;
  cv->is_lexical = is_lexical;
  cv->var_kind = var_kind;
  cv->var_idx = static_cast<uint16_t>(var_idx);
  cv->var_name = JS_DupAtom(ctx, var_name);
  return s->closure_var_count - 1;
}

// The key of a closure variable in closure_key_index: what it captures.
static JSAtom closure_key(int var_idx, bool is_arg, bool is_local) {
  // The two flags take the low bits, so different captures get different keys: variable 5 as a
  // local parameter gives 5 * 4 + 2 + 1 = 23, and the same one not local gives 22.
  return static_cast<JSAtom>(var_idx) << 2 | static_cast<JSAtom>(is_arg) << 1 | static_cast<JSAtom>(is_local);
}

// Adds the closure variables appended since its last use to one index. Each
// index is brought up to the list only by its own look-ups: most functions
// search their closure by what a variable captures, few (eval code and the
// global declarations) by name.
static int index_closure_names(JSContext* ctx, JSFunctionDef* s) {
  // The index's own count marks where to resume: with 20 closure variables and 18 indexed, only
  // items 18 and 19 are added.
  for (JSNameIndex* ix = &s->closure_name_index; ix->count < s->closure_var_count;) {
    if (js_name_index_add(ctx, ix, s->closure_var[ix->count].var_name)) return -1;
  }
  return 0;
}
static int index_closure_keys(JSContext* ctx, JSFunctionDef* s) {
  // What an entry captures must not change once it is indexed here, or its key would go stale.
  for (JSNameIndex* ix = &s->closure_key_index; ix->count < s->closure_var_count;) {
    const JSClosureVar* cv = &s->closure_var[ix->count];
    if (js_name_index_add(ctx, ix, closure_key(cv->var_idx, cv->is_arg, cv->is_local))) return -1;
  }
  return 0;
}

// The few closure entries of most functions are searched in order; past
// that many, through the key index.
constexpr int CLOSURE_SCAN_MAX = 16;

// The first item named `name` in the order of the list, -1 none.
static int oldest_named(const JSNameIndex* ix, JSAtom name) {
  int found = -1;
  // The walk goes from newest to oldest, so the last item visited has the lowest index: items 2, 7
  // and 9 are seen as 9, 7, 2 and the result is 2.
  for (int i = js_name_index_newest(ix, name); i >= 0; i = js_name_index_older(ix, i)) found = i;
  return found;
}

// The first closure entry of s that captures what the key names: -1 none,
// -2 with the out-of-memory error pending.
static int find_closure_key(JSContext* ctx, JSFunctionDef* s, int var_idx, bool is_arg, bool is_local) {
  // The scan and the index both yield the first match, so crossing the limit from 16 to 17 entries
  // changes only the cost, and that the look-up can then run out of memory.
  if (s->closure_var_count <= CLOSURE_SCAN_MAX) {
    for (int i = 0; i < s->closure_var_count; i++) {
      const JSClosureVar* cv = &s->closure_var[i];
      if (cv->var_idx == var_idx && cv->is_arg == is_arg && cv->is_local == is_local) return i;
    }
    return -1;
  }
  if (index_closure_keys(ctx, s) < 0) return -2;
  return oldest_named(&s->closure_key_index, closure_key(var_idx, is_arg, is_local));
}

// Finds the earliest entry that bears the name or one of the stop names. With the name at 4 and a
// stop at 2 the result is 2, so the caller must check which it got. Returns closure_var_count when
// there is none, -1 on failure.
int first_closure_var(JSContext* ctx, JSFunctionDef* s, JSAtom name, const JSAtom* stops, int stop_count) {
  if (index_closure_names(ctx, s) < 0) return -1;
  int first = s->closure_var_count;
  for (int k = -1; k < stop_count; k++) {
    int i = oldest_named(&s->closure_name_index, k < 0 ? name : stops[k]);
    if (i >= 0 && i < first) first = i;
  }
  return first;
}

int get_closure_var2(JSContext* ctx, JSFunctionDef* s, JSFunctionDef* fd, bool is_local, bool is_arg, int var_idx,
                     JSAtom var_name, bool is_const, bool is_lexical, JSVarKindEnum var_kind) {
  // fd must be a proper ancestor of s, or the recursion runs off the top of the parent chain. For
  // C inside B inside A, a use in C of A's local 3 first gives B an entry with is_local true and
  // index 3; C's entry then holds the index of B's entry, with is_local false.
  if (fd != s->parent) {
    // every function between the owner and the user keeps its own entry
    var_idx = get_closure_var2(ctx, s->parent, fd, is_local, is_arg, var_idx, var_name, is_const, is_lexical, var_kind);
    if (var_idx < 0) return -1;
    is_local = false;
  }
  int found = find_closure_key(ctx, s, var_idx, is_arg, is_local);
  // An existing capture is shared rather than repeated, and the -2 of a failed look-up becomes the
  // usual -1.
  if (found != -1) return found < 0 ? -1 : found;
  return add_closure_var(ctx, s, is_local, is_arg, var_idx, var_name, is_const, is_lexical, var_kind);
}

int get_closure_var(JSContext* ctx, JSFunctionDef* s, JSFunctionDef* fd, bool is_arg, int var_idx, JSAtom var_name,
                    bool is_const, bool is_lexical, JSVarKindEnum var_kind) {
  return get_closure_var2(ctx, s, fd, true, is_arg, var_idx, var_name, is_const, is_lexical, var_kind);
}

// ---- look-ups --------------------------------------------------------------------------------------------

int find_arg(JSContext* ctx, JSFunctionDef* fd, JSAtom name) {
  // Scanning backwards lets the last of duplicate parameters win: for (a, a) the result is index
  // 1, tagged with ARGUMENT_VAR_OFFSET.
  for (int i = fd->arg_count; i-- > 0;) {
    if (fd->args[i].var_name == name) return i | ARGUMENT_VAR_OFFSET;
  }
  return -1;
}

int find_var(JSContext* ctx, JSFunctionDef* fd, JSAtom name) {
  // Only scope 0 counts, so block variables of the same name are skipped. Locals are tried before
  // parameters and hide them.
  for (int i = js_name_index_newest(&fd->var_index, name); i >= 0; i = js_name_index_older(&fd->var_index, i)) {
    if (fd->vars[i].scope_level == 0) return i;
  }
  return find_arg(ctx, fd, name);
}

int find_var_in_scope(JSContext* ctx, JSFunctionDef* fd, JSAtom name, int scope_level) {
  for (int idx = fd->scopes[scope_level].first; idx >= 0;) {
    JSVarDef* vd = &fd->vars[idx];
    // scope_next may lead on into an enclosing scope's variables; the change of level marks the
    // end of this scope.
    if (vd->scope_level != scope_level) break;
    if (vd->var_name == name) return idx;
    idx = vd->scope_next;
  }
  return -1;
}

// The pointer goes into the global_vars array, so it is valid only until the next add_global_var,
// which may move the array.
JSGlobalVar* find_global_var(JSFunctionDef* fd, JSAtom name) {
  // the first declaration of the name: the oldest item
  int found = -1;
  for (int i = js_name_index_newest(&fd->global_index, name); i >= 0; i = js_name_index_older(&fd->global_index, i))
    found = i;
  return found >= 0 ? &fd->global_vars[found] : nullptr;
}

static JSGlobalVar* find_lexical_global_var(JSFunctionDef* fd, JSAtom name) {
  JSGlobalVar* hf = find_global_var(fd, name);
  return hf && hf->is_lexical ? hf : nullptr;
}

// The scope a chain continues in after `scope`: while parsing, every scope
// continues in its parent; once linked, the var scope (0) and the argument
// scope (1) end their chains (with no parameter expressions scope 1 is the
// body, whose chain then leaves out the var scope).
static int next_chain_scope(const JSFunctionDef* fd, int scope, bool linked) {
  return linked && scope <= ARGUMENT_LEVEL ? -1 : fd->scopes[scope].parent;
}

// The chain visits the scopes innermost first and each scope's variables
// newest first, so the first match is the newest candidate in the innermost
// scope that has one.
int find_var_on_chain(const JSFunctionDef* fd, JSAtom name, int scope_level, bool linked, int* pend) {
  const JSNameIndex* ix = &fd->var_index;
  int newest = js_name_index_newest(ix, name);
  // A name the function does not declare (a global, a captured variable)
  // is the usual case: the chain is walked only for where it ends, and that
  // matters only after a parameter list with expressions.
  const bool end_matters = pend && linked && fd->has_parameter_expressions;
  // Without a declared name, and with no need for the end of the chain, the walk over the scopes
  // is saved altogether.
  if (newest < 0 && !end_matters) {
    if (pend) *pend = -1;
    return -1;
  }
  int last = scope_level;
  for (int scope = scope_level; scope >= 0; scope = next_chain_scope(fd, scope, linked)) {
    last = scope;
    if (newest < 0) continue;
    for (int i = newest; i >= 0; i = js_name_index_older(ix, i)) {
      // The level alone is not enough: a plain var from add_var also has level 0 but is on no
      // chain, and must not be found here.
      if (fd->vars[i].scope_level == scope && (ix->flags[i] & VAR_ON_CHAIN)) return i;
    }
  }
  // Written only when nothing matched; after a match *pend keeps whatever the caller had in it.
  if (pend) *pend = end_matters && last == ARGUMENT_LEVEL ? ARGUMENT_LEVEL_END : -1;
  return -1;
}

// Searches from the current scope outwards for a lexical declaration. Catch parameters count only
// on request: a let must see them, while a var inside the catch block may reuse the name.
int find_lexical_decl(JSContext* ctx, JSFunctionDef* fd, JSAtom name, bool check_catch_var) {
  const JSNameIndex* ix = &fd->var_index;
  int newest = js_name_index_newest(ix, name);
  for (int scope = fd->scope_level; scope >= 0 && newest >= 0; scope = fd->scopes[scope].parent) {
    for (int i = newest; i >= 0; i = js_name_index_older(ix, i)) {
      JSVarDef* vd = &fd->vars[i];
      if (vd->scope_level == scope && (ix->flags[i] & VAR_ON_CHAIN) &&
          (vd->is_lexical || (vd->var_kind == JS_VAR_CATCH && check_catch_var)))
        return i;
    }
  }
  // Top-level lexical declarations of a global eval are kept in global_vars, not vars, so the walk
  // above cannot meet them. The result then says only that there is one, not which.
  if (fd->is_eval && fd->eval_type == JS_EVAL_TYPE_GLOBAL) {
    if (find_lexical_global_var(fd, name)) return GLOBAL_VAR_OFFSET;
  }
  return -1;
}

// A scope counts as its own child, so the test also holds for equal scopes; a negative scope gives
// false.
bool is_child_scope(JSContext* ctx, JSFunctionDef* fd, int scope, int parent_scope) {
  while (scope >= 0) {
    if (scope == parent_scope) return true;
    scope = fd->scopes[scope].parent;
  }
  return false;
}

static int find_var_in_child_scope(JSContext* ctx, JSFunctionDef* fd, JSAtom name, int scope_level) {
  // the first declared: the oldest match
  int found = -1;
  for (int i = js_name_index_newest(&fd->var_index, name); i >= 0; i = js_name_index_older(&fd->var_index, i)) {
    JSVarDef* vd = &fd->vars[i];
    // a var variable keeps the scope of its declaration in scope_next
    if (vd->scope_level == 0 && is_child_scope(ctx, fd, vd->scope_next, scope_level)) found = i;
  }
  return found;
}

// Skips empty scopes, so the result is the head of the nearest non-empty chain, from the given
// scope outwards.
int get_first_lexical_var(JSFunctionDef* fd, int scope) {
  while (scope >= 0) {
    int idx = fd->scopes[scope].first;
    if (idx >= 0) return idx;
    scope = fd->scopes[scope].parent;
  }
  return -1;
}

// Appends without looking for an earlier declaration, so repeated names give several entries. The
// entry's memory is not cleared: a field added to the type needs its initial value set here.
JSGlobalVar* add_global_var(JSContext* ctx, JSFunctionDef* s, JSAtom name) {
  if (js_resize_array(ctx, reinterpret_cast<void**>(&s->global_vars), sizeof(s->global_vars[0]), &s->global_var_size,
                      s->global_var_count + 1) ||
      js_name_index_add(ctx, &s->global_index, name))
    return nullptr;
  JSGlobalVar* hf = &s->global_vars[s->global_var_count++];
  hf->cpool_idx = -1;
  hf->force_init = false;
  hf->is_lexical = false;
  hf->is_const = false;
  hf->scope_level = s->scope_level;
  hf->var_name = JS_DupAtom(ctx, name);
  return hf;
}

// ---- declarations ------------------------------------------------------------------------------------------

int define_var(JSParseState* s, JSFunctionDef* fd, JSAtom name, JSVarDefEnum var_def_type) {
  JSContext* ctx = s->ctx;
  int idx;

  switch (var_def_type) {
    case JS_VAR_DEF_WITH:
      idx = add_scope_var(ctx, fd, name, JS_VAR_NORMAL);
      fd->has_with_object = true;
      break;

    case JS_VAR_DEF_LET:
    case JS_VAR_DEF_CONST:
    case JS_VAR_DEF_FUNCTION_DECL:
    case JS_VAR_DEF_NEW_FUNCTION_DECL:
      idx = find_lexical_decl(ctx, fd, name, true);
      if (idx >= 0) {
        if (idx < GLOBAL_VAR_OFFSET) {
          // A match in an outer scope is ordinary shadowing and is allowed, except for a catch
          // parameter exactly two levels up: with e caught in scope 4, let e in scope 6 is
          // refused.
          JSVarDef* vd = &fd->vars[idx];
          if (vd->scope_level == fd->scope_level) {
            // in the same scope only sloppy function declarations may repeat
            if ((fd->js_mode & JS_MODE_STRICT) || var_def_type != JS_VAR_DEF_FUNCTION_DECL ||
                vd->var_kind != JS_VAR_FUNCTION_DECL)
              return js_parse_error(s, "invalid redefinition of lexical identifier");
          } else if (vd->var_kind == JS_VAR_CATCH && vd->scope_level + 2 == fd->scope_level) {
            // the block directly inside the catch clause
            return js_parse_error(s, "invalid redefinition of lexical identifier");
          }
        } else if (fd->scope_level == fd->body_scope) {
          // The name is already a top-level lexical declaration. Only another one at the body
          // scope clashes; a nested block may shadow it.
          return js_parse_error(s, "invalid redefinition of lexical identifier");
        }
      }
      // Function declarations are exempt, since a function in the body may take the name of a
      // parameter, whereas let and const may not.
      if (var_def_type != JS_VAR_DEF_FUNCTION_DECL && var_def_type != JS_VAR_DEF_NEW_FUNCTION_DECL &&
          fd->scope_level == fd->body_scope && find_arg(ctx, fd, name) >= 0)
        return js_parse_error(s, "invalid redefinition of parameter name");
      if (find_var_in_child_scope(ctx, fd, name, fd->scope_level) >= 0)
        return js_parse_error(s, "invalid redefinition of a variable");
      // Where vars are global they are recorded in global_vars, out of reach of the previous
      // check, so the same hoisting conflict is tested again with the scope stored in the
      // declaration.
      if (fd->is_global_var) {
        JSGlobalVar* hf = find_global_var(fd, name);
        if (hf && is_child_scope(ctx, fd, hf->scope_level, fd->scope_level))
          return js_parse_error(s, "invalid redefinition of global identifier");
      }
      // Only declarations at the body scope become global entries; a let inside a block of the
      // same script is an ordinary scoped local.
      if (fd->is_eval && (fd->eval_type == JS_EVAL_TYPE_GLOBAL || fd->eval_type == JS_EVAL_TYPE_MODULE) &&
          fd->scope_level == fd->body_scope) {
        JSGlobalVar* hf = add_global_var(ctx, fd, name);
        if (!hf) return -1;
        hf->is_lexical = true;
        hf->is_const = var_def_type == JS_VAR_DEF_CONST;
        idx = GLOBAL_VAR_OFFSET;
      } else {
        JSVarKindEnum var_kind = var_def_type == JS_VAR_DEF_FUNCTION_DECL       ? JS_VAR_FUNCTION_DECL
                                 : var_def_type == JS_VAR_DEF_NEW_FUNCTION_DECL ? JS_VAR_NEW_FUNCTION_DECL
                                                                                : JS_VAR_NORMAL;
        idx = add_scope_var(ctx, fd, name, var_kind);
        if (idx >= 0) {
          fd->vars[idx].is_lexical = true;
          fd->vars[idx].is_const = var_def_type == JS_VAR_DEF_CONST;
        }
      }
      break;

    case JS_VAR_DEF_CATCH: idx = add_scope_var(ctx, fd, name, JS_VAR_CATCH); break;

    case JS_VAR_DEF_VAR:
      // Passing false lets catch (e) { var e; } through, while a let or const on the way out to
      // the function's scope is an error.
      if (find_lexical_decl(ctx, fd, name, false) >= 0)
        return js_parse_error(s, "invalid redefinition of lexical identifier");
      if (fd->is_global_var) {
        // find_lexical_decl consults global_vars only for a global eval, so a module's lexical
        // declaration in the same scope has to be checked here.
        JSGlobalVar* hf = find_global_var(fd, name);
        if (hf && hf->is_lexical && hf->scope_level == fd->scope_level && fd->eval_type == JS_EVAL_TYPE_MODULE)
          return js_parse_error(s, "invalid redefinition of lexical identifier");
        if (!add_global_var(ctx, fd, name)) return -1;
        idx = GLOBAL_VAR_OFFSET;
      } else {
        idx = find_var(ctx, fd, name);
        // A repeated var, or one named like a parameter, declares nothing new and yields the
        // existing variable or tagged parameter.
        if (idx >= 0) break;
        idx = add_var(ctx, fd, name);
        if (idx >= 0) {
          // An explicit var arguments becomes the arguments local itself, so add_arguments_var
          // later reuses it instead of adding a second.
          if (name == JS_ATOM_arguments && fd->has_arguments_binding) fd->arguments_var_idx = idx;
          // A var is on no chain, which leaves scope_next free to keep the declaring scope;
          // find_var_in_child_scope depends on it.
          fd->vars[idx].scope_next = fd->scope_level;
        }
      }
      break;

    default: js_abort();
  }
  return idx;
}

// ---- labels ------------------------------------------------------------------------------------------------

int new_label_fd(JSFunctionDef* fd, int label) {
  // A label that already exists is passed back unchanged, so callers can hand in either one they
  // hold or a negative number to get a new one.
  if (label < 0) {
    // the array grows by more than one slot: most labels find room
    if (fd->label_count >= fd->label_size &&
        js_resize_array(fd->ctx, reinterpret_cast<void**>(&fd->label_slots), sizeof(fd->label_slots[0]),
                        &fd->label_size, fd->label_count + 1))
      return -1;
    label = fd->label_count++;
    LabelSlot* ls = &fd->label_slots[label];
    // A new label has no references; uses must be counted through update_label. Positions start at
    // -1 because 0 is a valid offset.
    ls->ref_count = 0;
    ls->pos = -1;
    ls->pos2 = -1;
    ls->addr = -1;
    ls->first_reloc = nullptr;
  }
  return label;
}

// Returns the new count, so a caller that drops a reference can tell when none is left. Dropping
// more than were taken trips the assertion.
int update_label(JSFunctionDef* s, int label, int delta) {
  js_assert(label >= 0 && label < s->label_count);
  LabelSlot* ls = &s->label_slots[label];
  ls->ref_count += delta;
  js_assert(ls->ref_count >= 0);
  return ls->ref_count;
}
