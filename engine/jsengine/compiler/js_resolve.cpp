// Variable and closure resolution: the second pass over a function
// definition. The parser writes every named access as a scope opcode
// carrying the name and the scope where it stood; once the function and
// all functions nested in it are parsed, this pass rewrites each one into
// a local, argument or closure access, a guarded lookup through with
// objects and eval variable objects, or a global access. It also turns
// scope entries and exits into initialisation and closing of variables,
// emits the hoisted definitions and the global declarations, resolves
// private class names, drops compile-time leftovers and counts the jumps
// and line markers for label resolution.
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

// ---- emission helpers ----------------------------------------------------------------------------

// Appends an atom operand holding a new reference; an atom that cannot be
// written is nobody's and is released at once.
// The variable objects of sloppy code in a closure: a scan of the closure
// for a declared name stops at the first of them.
static const JSAtom variable_object_names[] = {JS_ATOM__var_, JS_ATOM__arg_var_};

static void put_atom(JSContext* ctx, DynBuf* bc, JSAtom atom) {
  JSAtom a = JS_DupAtom(ctx, atom);
  if (dbuf_put_u32(bc, a)) JS_FreeAtom(ctx, a);
}

static void put_op_atom(JSContext* ctx, DynBuf* bc, int op, JSAtom atom) {
  dbuf_putc(bc, static_cast<uint8_t>(op));
  put_atom(ctx, bc, atom);
}

static void put_op_u16(DynBuf* bc, int op, int v) {
  dbuf_putc(bc, static_cast<uint8_t>(op));
  dbuf_put_u16(bc, static_cast<uint16_t>(v));
}

static void put_line_num(DynBuf* bc, int line) {
  dbuf_putc(bc, OP_line_num);
  dbuf_put_u32(bc, static_cast<uint32_t>(line));
}

// The throw that replaces a write to a constant.
static void put_throw_read_only(JSContext* ctx, DynBuf* bc, JSAtom name) {
  put_op_atom(ctx, bc, OP_throw_error, name);
  dbuf_putc(bc, JS_THROW_VAR_RO);
}

void js_copy_code_failed(JSContext* ctx, const uint8_t* p) {
  switch (compile_opcode_info(p[0]).fmt) {
    case OP_FMT_atom:
    case OP_FMT_atom_u8:
    case OP_FMT_atom_u16:
    case OP_FMT_atom_label_u8:
    case OP_FMT_atom_label_u16: JS_FreeAtom(ctx, get_u32(p + 1)); break;
    default: break;
  }
}

// ---- the instruction matcher ---------------------------------------------------------------------

bool code_match_at(CodeContext* s, int pos, ...) {
  const uint8_t* tab = s->bc_buf;
  int line_num = -1;
  bool ret = false;
  va_list ap;
  va_start(ap, pos);
  for (;;) {
    int op1 = va_arg(ap, int);
    if (op1 == -1) {
      s->pos = pos;
      s->line_num = line_num;
      ret = true;
      break;
    }
    int op;
    for (;;) {
      if (pos < 0 || pos >= s->bc_len) goto done;
      op = tab[pos];
      int len = compile_opcode_info(op).size;
      if (pos + len > s->bc_len) goto done;
      if (op != OP_line_num) break;
      line_num = static_cast<int>(get_u32(tab + pos + 1));
      pos += len;
    }
    if (static_cast<unsigned>(op1) > 0xFF) {
      // a choice: one opcode per byte, a zero byte never matches
      bool found = false;
      for (int k = 0; k < 4; k++) {
        int choice = static_cast<int>((static_cast<unsigned>(op1) >> (8 * k)) & 0xFF);
        if (choice != 0 && choice == op) {
          found = true;
          break;
        }
      }
      if (!found) goto done;
      s->op = op;
    } else if (op != op1) {
      goto done;
    }
    const JSOpCode& oi = compile_opcode_info(op);
    const uint8_t* operand = tab + pos + 1;
    pos += oi.size;
    switch (oi.fmt) {
      case OP_FMT_loc8:
      case OP_FMT_u8: {
        int idx = static_cast<int>(get_u8(operand));
        int arg = va_arg(ap, int);
        if (arg == -1)
          s->idx = idx;
        else if (arg != idx)
          goto done;
        break;
      }
      case OP_FMT_u16:
      case OP_FMT_npop:
      case OP_FMT_loc:
      case OP_FMT_arg:
      case OP_FMT_var_ref: {
        int idx = static_cast<int>(get_u16(operand));
        int arg = va_arg(ap, int);
        if (arg == -1)
          s->idx = idx;
        else if (arg != idx)
          goto done;
        break;
      }
      case OP_FMT_u32:
      case OP_FMT_i32:
      case OP_FMT_const:
      case OP_FMT_label: s->label = static_cast<int>(get_u32(operand)); break;
      case OP_FMT_label_u16:
        s->label = static_cast<int>(get_u32(operand));
        s->val = static_cast<int>(get_u16(operand + 4));
        break;
      case OP_FMT_atom: s->atom = get_u32(operand); break;
      case OP_FMT_atom_u8:
        s->atom = get_u32(operand);
        s->val = static_cast<int>(get_u8(operand + 4));
        break;
      case OP_FMT_atom_u16:
        s->atom = get_u32(operand);
        s->val = static_cast<int>(get_u16(operand + 4));
        break;
      case OP_FMT_atom_label_u8:
        s->atom = get_u32(operand);
        s->label = static_cast<int>(get_u32(operand + 4));
        s->val = static_cast<int>(get_u8(operand + 8));
        break;
      default: break;
    }
  }
done:
  va_end(ap);
  return ret;
}

// The position of the instruction that a jump to the label really reaches
// in the parser's code: line markers and labels are passed over and gotos
// followed, at most 20 times.
static int get_label_pos(JSFunctionDef* s, int label) {
  const uint8_t* buf = s->byte_code.buf;
  int len = static_cast<int>(s->byte_code.size);
  int pos = 0;
  for (int i = 0; i < 20; i++) {
    pos = s->label_slots[label].pos;
    js_assert(pos >= 0);
    for (;;) {
      if (pos >= len) return pos;
      int op = buf[pos];
      if (op == OP_line_num || op == OP_label) {
        pos += 5;
        continue;
      }
      if (op != OP_goto || pos + 5 > len) return pos;
      label = static_cast<int>(get_u32(buf + pos + 1));
      break;
    }
  }
  return pos;
}

// ---- scopes, eval and the argument scope -----------------------------------------------------------

bool is_var_in_arg_scope(const JSVarDef* vd) {
  return vd->var_name == JS_ATOM_home_object || vd->var_name == JS_ATOM_this_active_func ||
         vd->var_name == JS_ATOM_new_target || vd->var_name == JS_ATOM_this || vd->var_name == JS_ATOM__arg_var_ ||
         vd->var_kind == JS_VAR_FUNCTION_NAME;
}

// Every variable visible from the scope lives in a closure cell, so that
// eval code called there can reach it.
static void mark_eval_captured_variables(JSFunctionDef* s, int scope_level) {
  for (int idx = s->scopes[scope_level].first; idx >= 0;) {
    JSVarDef* vd = &s->vars[idx];
    vd->is_captured = true;
    idx = vd->scope_next;
  }
}

// The special variables of a function with a this binding that eval code
// may name.
static int add_this_variables(JSContext* ctx, JSFunctionDef* fd) {
  if (fd->this_var_idx < 0 && (fd->this_var_idx = add_var_this(ctx, fd)) < 0) return -1;
  if (fd->new_target_var_idx < 0 && (fd->new_target_var_idx = add_var(ctx, fd, JS_ATOM_new_target)) < 0) return -1;
  if (fd->is_derived_class_constructor && fd->this_active_func_var_idx < 0 &&
      (fd->this_active_func_var_idx = add_var(ctx, fd, JS_ATOM_this_active_func)) < 0)
    return -1;
  if (fd->has_home_object && fd->home_object_var_idx < 0 &&
      (fd->home_object_var_idx = add_var(ctx, fd, JS_ATOM_home_object)) < 0)
    return -1;
  return 0;
}

int add_eval_variables(JSContext* ctx, JSFunctionDef* s) {
  // The arguments binding comes before the variable object: an eval's
  // "var arguments" finds the function's binding first, as it finds the
  // function's other variables, instead of making a new one beside it.
  bool has_arguments_binding = s->has_arguments_binding;
  if (has_arguments_binding) {
    if (add_arguments_var(ctx, s) < 0) return -1;
    // a binding in the argument scope too, so that an eval there cannot redefine it
    if (s->has_parameter_expressions && !(s->js_mode & JS_MODE_STRICT) && add_arguments_arg(ctx, s) < 0) return -1;
  }
  // in sloppy code the declarations of the eval code go to a variable object
  if (!s->is_eval && !(s->js_mode & JS_MODE_STRICT)) {
    if ((s->var_object_idx = add_var(ctx, s, JS_ATOM__var_)) < 0) return -1;
    if (s->has_parameter_expressions && (s->arg_var_object_idx = add_var(ctx, s, JS_ATOM__arg_var_)) < 0) return -1;
  }
  bool has_this_binding = s->has_this_binding;
  if (has_this_binding && add_this_variables(ctx, s)) return -1;
  if (s->is_func_expr && s->func_name != JS_ATOM_NULL && add_func_var(ctx, s, s->func_name) < 0) return -1;

  // The closure receives every variable of the enclosing functions, ordered
  // by scope; this holds only because nothing was captured before.
  js_assert(s->is_eval || s->closure_var_count == 0);

  JSFunctionDef* fd = s;
  for (;;) {
    int scope_level = fd->parent_scope_level;
    fd = fd->parent;
    if (!fd) break;
    if (!has_this_binding && fd->has_this_binding) {
      if (add_this_variables(ctx, fd)) return -1;
      has_this_binding = true;
    }
    if (!has_arguments_binding && fd->has_arguments_binding) {
      if (add_arguments_var(ctx, fd) < 0) return -1;
      has_arguments_binding = true;
    }
    if (fd->is_func_expr && fd->func_name != JS_ATOM_NULL && add_func_var(ctx, fd, fd->func_name) < 0) return -1;

    // the lexical variables in scope where the function was defined
    int scope_idx = fd->scopes[scope_level].first;
    while (scope_idx >= 0) {
      JSVarDef* vd = &fd->vars[scope_idx];
      vd->is_captured = true;
      if (get_closure_var(ctx, s, fd, false, scope_idx, vd->var_name, vd->is_const, vd->is_lexical,
                          static_cast<JSVarKindEnum>(vd->var_kind)) < 0)
        return -1;
      scope_idx = vd->scope_next;
    }
    if (scope_idx != ARGUMENT_LEVEL_END) {
      // parameters and var-level locals
      for (int i = 0; i < fd->arg_count; i++) {
        JSVarDef* vd = &fd->args[i];
        if (vd->var_name != JS_ATOM_NULL &&
            get_closure_var(ctx, s, fd, true, i, vd->var_name, false, vd->is_lexical, JS_VAR_NORMAL) < 0)
          return -1;
      }
      for (int i = 0; i < fd->var_count; i++) {
        JSVarDef* vd = &fd->vars[i];
        // the completion value of the script is not the eval's business
        if (vd->scope_level == 0 && vd->var_name != JS_ATOM__ret_ && vd->var_name != JS_ATOM_NULL &&
            get_closure_var(ctx, s, fd, false, i, vd->var_name, false, vd->is_lexical, JS_VAR_NORMAL) < 0)
          return -1;
      }
    } else {
      // defined in the argument scope: only what lives there is visible
      for (int i = 0; i < fd->var_count; i++) {
        JSVarDef* vd = &fd->vars[i];
        if (vd->scope_level == 0 && is_var_in_arg_scope(vd) &&
            get_closure_var(ctx, s, fd, false, i, vd->var_name, false, vd->is_lexical, JS_VAR_NORMAL) < 0)
          return -1;
      }
    }
    if (fd->is_eval) {
      // eval code is the top of its tree: its own closure comes last
      for (int idx = 0; idx < fd->closure_var_count; idx++) {
        JSClosureVar* cv = &fd->closure_var[idx];
        if (get_closure_var2(ctx, s, fd, false, cv->is_arg, idx, cv->var_name, cv->is_const, cv->is_lexical,
                             static_cast<JSVarKindEnum>(cv->var_kind)) < 0)
          return -1;
      }
    }
  }
  return 0;
}

// ---- hoisted definitions and global declarations ---------------------------------------------------

// At the entry of the body scope: the hoisted functions of parameters and
// var-level locals, then the global declarations of script and eval code.
static void instantiate_hoisted_definitions(JSContext* ctx, JSFunctionDef* s, DynBuf* bc) {
  for (int i = 0; i < s->arg_count; i++) {
    JSVarDef* vd = &s->args[i];
    if (vd->func_pool_idx >= 0) {
      dbuf_putc(bc, OP_fclosure);
      dbuf_put_u32(bc, static_cast<uint32_t>(vd->func_pool_idx));
      put_op_u16(bc, OP_put_arg, i);
    }
  }
  for (int i = 0; i < s->var_count; i++) {
    JSVarDef* vd = &s->vars[i];
    if (vd->scope_level == 0 && vd->func_pool_idx >= 0) {
      dbuf_putc(bc, OP_fclosure);
      dbuf_put_u32(bc, static_cast<uint32_t>(vd->func_pool_idx));
      put_op_u16(bc, OP_put_loc, i);
    }
  }

  // A module first only defines its variables and functions and returns, so
  // that cyclic imports see the exported functions before the body runs.
  int label_next = -1;
  if (s->module) {
    label_next = new_label_fd(s, -1);
    if (label_next < 0) {
      bc->error = 1;
    } else {
      dbuf_putc(bc, OP_push_this);
      dbuf_putc(bc, OP_if_false);
      dbuf_put_u32(bc, static_cast<uint32_t>(label_next));
      update_label(s, label_next, 1);
      s->jump_size++;
    }
  }

  for (int i = 0; i < s->global_var_count; i++) {
    JSGlobalVar* hf = &s->global_vars[i];
    int has_closure = 0;
    int idx = 0;
    bool force_init = hf->force_init;
    // eval code: the closure holds the enclosing variables and variable object
    idx = first_closure_var(ctx, s, hf->var_name, variable_object_names, 2);
    if (idx < 0) {
      bc->error = 1;
      idx = s->closure_var_count;
    }
    for (; idx < s->closure_var_count; idx++) {
      JSClosureVar* cv = &s->closure_var[idx];
      if (cv->var_name == hf->var_name) {
        has_closure = 2;
        force_init = false;
        break;
      }
      if (cv->var_name == JS_ATOM__var_ || cv->var_name == JS_ATOM__arg_var_) {
        put_op_u16(bc, OP_get_var_ref, idx);
        has_closure = 1;
        force_init = true;
        break;
      }
    }
    if (!has_closure) {
      int flags = s->eval_type != JS_EVAL_TYPE_GLOBAL ? JS_PROP_CONFIGURABLE : 0;
      if (hf->cpool_idx >= 0 && !hf->is_lexical) {
        // a global function definition
        dbuf_putc(bc, OP_fclosure);
        dbuf_put_u32(bc, static_cast<uint32_t>(hf->cpool_idx));
        put_op_atom(ctx, bc, OP_define_func, hf->var_name);
        dbuf_putc(bc, static_cast<uint8_t>(flags));
        JS_FreeAtom(ctx, hf->var_name);
        continue;
      }
      if (hf->is_lexical) {
        flags |= DEFINE_GLOBAL_LEX_VAR;
        if (!hf->is_const) flags |= JS_PROP_WRITABLE;
      }
      put_op_atom(ctx, bc, OP_define_var, hf->var_name);
      dbuf_putc(bc, static_cast<uint8_t>(flags));
    }
    if (hf->cpool_idx >= 0 || force_init) {
      if (hf->cpool_idx >= 0) {
        dbuf_putc(bc, OP_fclosure);
        dbuf_put_u32(bc, static_cast<uint32_t>(hf->cpool_idx));
        if (hf->var_name == JS_ATOM__default_) put_op_atom(ctx, bc, OP_set_name, JS_ATOM_default);
      } else {
        dbuf_putc(bc, OP_undefined);
      }
      if (has_closure == 2) {
        put_op_u16(bc, OP_put_var_ref, idx);
      } else if (has_closure == 1) {
        put_op_atom(ctx, bc, OP_define_field, hf->var_name);
        dbuf_putc(bc, OP_drop);
      } else {
        put_op_atom(ctx, bc, OP_put_var, hf->var_name);
      }
    }
    JS_FreeAtom(ctx, hf->var_name);
  }

  if (s->module && label_next >= 0) {
    dbuf_putc(bc, OP_return_undef);
    dbuf_putc(bc, OP_label);
    dbuf_put_u32(bc, static_cast<uint32_t>(label_next));
    s->label_slots[label_next].pos2 = static_cast<int>(bc->size);
  }

  js_free(ctx, s->global_vars);
  js_name_index_free(ctx, &s->global_index);
  s->global_vars = nullptr;
  s->global_var_count = 0;
  s->global_var_size = 0;
}

// ---- resolving one access -----------------------------------------------------------------------

// The state of the resolution of one function: its output and whether a
// variable or a closure entry could not be made (the error is pending).
// How an access resolved when it needed no run-time test: a local or
// argument of the function, one of its closure variables, or a global.
enum ResolvedKind : uint8_t { RESOLVED_NONE, RESOLVED_LOCAL, RESOLVED_CLOSURE, RESOLVED_GLOBAL };

// The accesses of one function already resolved, by name and scope. A name
// read from one scope resolves alike every time: the scope chains are fixed
// by then, and the pass adds a variable or a closure entry only for the name
// it was asked for, which the next search of that name finds again. So a
// repeated access skips the walk through this function's and its parents'
// scopes and the closure entries of every function in between. An access
// that tests a with object or a variable object, or that throws for a write
// to a constant, is not kept: it is searched again each time.
struct ResolveMemo {
  static constexpr int SLOT_BITS = 7;
  static constexpr int SLOTS = 1 << SLOT_BITS;
  struct Slot {
    JSAtom name;
    int scope;
    int idx;  // the local (ARGUMENT_VAR_OFFSET on arguments) or closure variable
    ResolvedKind kind;
  };
  uint64_t filled[SLOTS / 64] = {};  // the slots written in this pass
  Slot slots[SLOTS];

  // One slot per name and scope; a later pair that lands there replaces it.
  static int slot_of(JSAtom name, int scope) {
    uint32_t h = static_cast<uint32_t>(name) * 0x9E3779B1u + static_cast<uint32_t>(scope) * 0x85EBCA77u;
    return static_cast<int>(h >> (32 - SLOT_BITS));
  }
  const Slot* find(JSAtom name, int scope) const {
    int i = slot_of(name, scope);
    if (!(filled[i >> 6] >> (i & 63) & 1)) return nullptr;
    const Slot* e = &slots[i];
    return e->name == name && e->scope == scope ? e : nullptr;
  }
  void keep(JSAtom name, int scope, ResolvedKind kind, int idx) {
    int i = slot_of(name, scope);
    filled[i >> 6] |= uint64_t{1} << (i & 63);
    slots[i] = {name, scope, idx, kind};
  }
};

struct ResolveOutput {
  DynBuf* bc;
  bool failed;
  ResolveMemo* memo;
};

// The with opcode that performs the access on an object.
static int get_with_scope_opcode(int op) {
  if (op == OP_scope_get_var_undef) return OP_with_get_var;
  return op - OP_scope_get_var + OP_with_get_var;
}

// With the object on the stack: the access on the object, which jumps to
// label_done when the object has the property and otherwise drops it.
static void var_object_test(JSContext* ctx, JSFunctionDef* s, JSAtom var_name, int op, DynBuf* bc, int* plabel_done,
                            bool is_with) {
  int label = new_label_fd(s, *plabel_done);
  if (label < 0) {
    bc->error = 1;  // out of memory: the pass fails at its end
    return;
  }
  *plabel_done = label;
  put_op_atom(ctx, bc, get_with_scope_opcode(op), var_name);
  dbuf_put_u32(bc, static_cast<uint32_t>(label));
  dbuf_putc(bc, is_with);
  update_label(s, label, 1);
  s->jump_size++;
}

// this, new.target, this.active_func and the home object of a function with
// a this binding, created on first use; -1 when not one of them or not here.
static int resolve_pseudo_var(JSContext* ctx, JSFunctionDef* s, JSAtom var_name, ResolveOutput* out) {
  if (!s->has_this_binding) return -1;
  int* pidx;
  switch (var_name) {
    case JS_ATOM_home_object: pidx = &s->home_object_var_idx; break;
    case JS_ATOM_this_active_func: pidx = &s->this_active_func_var_idx; break;
    case JS_ATOM_new_target: pidx = &s->new_target_var_idx; break;
    case JS_ATOM_this: pidx = &s->this_var_idx; break;
    default: return -1;
  }
  if (*pidx < 0) {
    *pidx = var_name == JS_ATOM_this ? add_var_this(ctx, s) : add_var(ctx, s, var_name);
    if (*pidx < 0) out->failed = true;
  }
  return *pidx;
}

// A write-back point that a direct store can replace: an OP_label then one
// of the four stack shuffles (or nop) directly followed by OP_put_ref_value.
static bool can_opt_put_ref_value(const JSFunctionDef* s, int pos) {
  if (pos < 5 || pos + 1 >= static_cast<int>(s->byte_code.size)) return false;
  int opcode = s->byte_code.buf[pos];
  return s->byte_code.buf[pos + 1] == OP_put_ref_value &&
         (opcode == OP_insert3 || opcode == OP_perm4 || opcode == OP_nop || opcode == OP_rot3l);
}

// A reference to a local, argument or closure variable that is read and
// written back only: the read is emitted here and the write-back point of
// the input is patched into a direct store.
static int optimize_scope_make_ref(JSFunctionDef* s, DynBuf* bc, LabelSlot* ls, int pos_next, int get_op, int var_idx) {
  uint8_t* bc_buf = s->byte_code.buf;
  if (pos_next < static_cast<int>(s->byte_code.size) && bc_buf[pos_next] == OP_get_ref_value) {
    put_op_u16(bc, get_op, var_idx);
    pos_next++;
  }
  // the label (now unreferenced) makes room for the store
  int label_pos = ls->pos;
  int pos = label_pos - 5;
  js_assert(bc_buf[pos] == OP_label);
  int end_pos = label_pos + 2;
  if (bc_buf[label_pos] == OP_insert3) bc_buf[pos++] = OP_dup;
  bc_buf[pos] = static_cast<uint8_t>(get_op + 1);
  put_u16(bc_buf + pos + 1, static_cast<uint32_t>(var_idx));
  pos += 3;
  while (pos < end_pos) bc_buf[pos++] = OP_nop;
  return pos_next;
}

// The same for a global variable.
static int optimize_scope_make_global_ref(JSContext* ctx, JSFunctionDef* s, DynBuf* bc, LabelSlot* ls, int pos_next,
                                          JSAtom var_name) {
  uint8_t* bc_buf = s->byte_code.buf;
  bool is_strict = (s->js_mode & JS_MODE_STRICT) != 0;
  // strict code fails on an undeclared global before the right-hand side runs
  if (is_strict) put_op_atom(ctx, bc, OP_check_var, var_name);
  if (pos_next < static_cast<int>(s->byte_code.size) && bc_buf[pos_next] == OP_get_ref_value) {
    put_op_atom(ctx, bc, OP_get_var, var_name);
    pos_next++;
  }
  int label_pos = ls->pos;
  int pos = label_pos - 5;
  js_assert(bc_buf[pos] == OP_label);
  int end_pos = label_pos + 2;
  int op = bc_buf[label_pos];
  if (is_strict) {
    if (op != OP_nop) {
      switch (op) {
        case OP_insert3: op = OP_insert2; break;
        case OP_perm4: op = OP_perm3; break;
        case OP_rot3l: op = OP_swap; break;
        default: js_abort();
      }
      bc_buf[pos++] = static_cast<uint8_t>(op);
    }
    bc_buf[pos] = OP_put_var_strict;
  } else {
    if (op == OP_insert3) bc_buf[pos++] = OP_dup;
    bc_buf[pos] = OP_put_var;
  }
  put_u32(bc_buf + pos + 1, JS_DupAtom(ctx, var_name));
  pos += 5;
  while (pos < end_pos) bc_buf[pos++] = OP_nop;
  return pos_next;
}

static bool is_write_access(int op) { return op == OP_scope_put_var || op == OP_scope_make_ref; }

// A throw-away reference for a function expression's own name: a compound
// assignment to it changes nothing.
static void put_dummy_reference(JSContext* ctx, DynBuf* bc, int get_op, int idx, JSAtom var_name) {
  dbuf_putc(bc, OP_object);
  put_op_u16(bc, get_op, idx);
  put_op_atom(ctx, bc, OP_define_field, var_name);
  put_op_atom(ctx, bc, OP_push_atom_value, var_name);
}

// The access through closure variable idx of s; returns the next position.
static int emit_closure_access(JSContext* ctx, JSFunctionDef* s, JSAtom var_name, int op, DynBuf* bc, LabelSlot* ls,
                               int pos_next, int label_done, int idx) {
  const JSClosureVar* cv = &s->closure_var[idx];
  if (is_write_access(op) && cv->is_const) {
    put_throw_read_only(ctx, bc, var_name);
    return pos_next;
  }
  int get_op = cv->is_lexical ? OP_get_var_ref_check : OP_get_var_ref;
  switch (op) {
    case OP_scope_make_ref:
      if (cv->var_kind == JS_VAR_FUNCTION_NAME) {
        put_dummy_reference(ctx, bc, get_op, idx, var_name);
      } else if (label_done == -1 && can_opt_put_ref_value(s, ls->pos)) {
        pos_next = optimize_scope_make_ref(s, bc, ls, pos_next, get_op, idx);
      } else {
        put_op_atom(ctx, bc, OP_make_var_ref_ref, var_name);
        dbuf_put_u16(bc, static_cast<uint16_t>(idx));
      }
      break;
    case OP_scope_get_ref: dbuf_putc(bc, OP_undefined); [[fallthrough]];
    case OP_scope_get_var_undef:
    case OP_scope_get_var: put_op_u16(bc, get_op, idx); break;
    case OP_scope_put_var: put_op_u16(bc, cv->is_lexical ? OP_put_var_ref_check : OP_put_var_ref, idx); break;
    case OP_scope_put_var_init:
      // a lexical this is set only once
      put_op_u16(bc, cv->is_lexical && var_name == JS_ATOM_this ? OP_put_var_ref_check_init : OP_put_var_ref, idx);
      break;
    case OP_scope_delete_var: dbuf_putc(bc, OP_push_false); break;
    default: js_abort();
  }
  return pos_next;
}

// The access to local or parameter var_idx of s (ARGUMENT_VAR_OFFSET marks
// a parameter); returns the next position.
static int emit_local_access(JSContext* ctx, JSFunctionDef* s, JSAtom var_name, int op, DynBuf* bc, LabelSlot* ls,
                             int pos_next, int label_done, int var_idx) {
  bool is_arg = (var_idx & ARGUMENT_VAR_OFFSET) != 0;
  int idx = is_arg ? var_idx - ARGUMENT_VAR_OFFSET : var_idx;
  const JSVarDef* vd = is_arg ? nullptr : &s->vars[idx];
  if (is_write_access(op) && vd && vd->is_const) {
    // only a function expression's own name in strict code gets here
    put_throw_read_only(ctx, bc, var_name);
    return pos_next;
  }
  int get_op = is_arg ? OP_get_arg : vd->is_lexical ? OP_get_loc_check : OP_get_loc;
  switch (op) {
    case OP_scope_make_ref:
      if (vd && vd->var_kind == JS_VAR_FUNCTION_NAME) {
        put_dummy_reference(ctx, bc, get_op, idx, var_name);
      } else if (label_done == -1 && can_opt_put_ref_value(s, ls->pos)) {
        pos_next = optimize_scope_make_ref(s, bc, ls, pos_next, get_op, idx);
      } else {
        put_op_atom(ctx, bc, is_arg ? OP_make_arg_ref : OP_make_loc_ref, var_name);
        dbuf_put_u16(bc, static_cast<uint16_t>(idx));
      }
      break;
    case OP_scope_get_ref: dbuf_putc(bc, OP_undefined); [[fallthrough]];
    case OP_scope_get_var_undef:
    case OP_scope_get_var: put_op_u16(bc, get_op, idx); break;
    case OP_scope_put_var:
      put_op_u16(bc, is_arg ? OP_put_arg : vd->is_lexical ? OP_put_loc_check : OP_put_loc, idx);
      break;
    case OP_scope_put_var_init:
      put_op_u16(bc,
                 is_arg                                       ? OP_put_arg
                 : vd->is_lexical && var_name == JS_ATOM_this ? OP_put_loc_check_init
                                                              : OP_put_loc,
                 idx);
      break;
    case OP_scope_delete_var: dbuf_putc(bc, OP_push_false); break;
    default: js_abort();
  }
  return pos_next;
}

// The global access of a name that no scope declares.
static int emit_global_access(JSContext* ctx, JSFunctionDef* s, JSAtom var_name, int op, DynBuf* bc, LabelSlot* ls,
                              int pos_next, int label_done) {
  switch (op) {
    case OP_scope_make_ref:
      if (label_done == -1 && can_opt_put_ref_value(s, ls->pos))
        pos_next = optimize_scope_make_global_ref(ctx, s, bc, ls, pos_next, var_name);
      else
        put_op_atom(ctx, bc, OP_make_var_ref, var_name);
      break;
    case OP_scope_get_ref:
      dbuf_putc(bc, OP_undefined);
      put_op_atom(ctx, bc, OP_get_var, var_name);
      break;
    case OP_scope_get_var_undef:
    case OP_scope_get_var:
    case OP_scope_put_var: put_op_atom(ctx, bc, OP_get_var_undef + (op - OP_scope_get_var_undef), var_name); break;
    case OP_scope_put_var_init: put_op_atom(ctx, bc, OP_put_var_init, var_name); break;
    case OP_scope_delete_var: put_op_atom(ctx, bc, OP_delete_var, var_name); break;
    default: js_abort();
  }
  return pos_next;
}

// Where a walk of fd's chain from scope_level for var_name may start: the
// variable it would stop at, or the chain's end; the chain's head when a
// with statement's object on the chain must be tested on the way.
static int skip_to_name(const JSFunctionDef* fd, JSAtom var_name, int scope_level) {
  if (fd->has_with_object && find_var_on_chain(fd, JS_ATOM__with_, scope_level, true, nullptr) >= 0)
    return fd->scopes[scope_level].first;
  int end;
  int idx = find_var_on_chain(fd, var_name, scope_level, true, &end);
  return idx >= 0 ? idx : end;
}

// Resolves one scope access of s that no earlier access resolved; returns
// the position where the walk of the input continues.
static int search_scope_var(JSContext* ctx, JSFunctionDef* s, JSAtom var_name, int scope_level, int op,
                            ResolveOutput* out, LabelSlot* ls, int pos_next) {
  DynBuf* bc = out->bc;
  const int access_scope = scope_level;
  ResolvedKind resolved = RESOLVED_NONE;
  int resolved_idx = -1;
  int label_done = -1;
  bool is_pseudo_var = var_name == JS_ATOM_home_object || var_name == JS_ATOM_this_active_func ||
                       var_name == JS_ATOM_new_target || var_name == JS_ATOM_this;
  int var_idx = -1;
  int idx;

  // the scopes of this function
  for (idx = skip_to_name(s, var_name, scope_level); idx >= 0;) {
    JSVarDef* vd = &s->vars[idx];
    if (vd->var_name == var_name) {
      if (is_write_access(op) && vd->is_const) {
        put_throw_read_only(ctx, bc, var_name);
        goto done;
      }
      var_idx = idx;
      break;
    }
    if (vd->var_name == JS_ATOM__with_ && !is_pseudo_var) {
      put_op_u16(bc, OP_get_loc, idx);
      var_object_test(ctx, s, var_name, op, bc, &label_done, true);
    }
    idx = vd->scope_next;
  }
  {
    bool is_arg_scope = idx == ARGUMENT_LEVEL_END;
    if (var_idx < 0) {
      // in the argument scope the body's variables are not visible
      if (!is_arg_scope) var_idx = find_var(ctx, s, var_name);
      if (var_idx < 0 && is_pseudo_var) var_idx = resolve_pseudo_var(ctx, s, var_name, out);
      if (var_idx < 0 && var_name == JS_ATOM_arguments && s->has_arguments_binding) {
        var_idx = add_arguments_var(ctx, s);
        if (var_idx < 0) out->failed = true;
      }
      if (var_idx < 0 && s->is_func_expr && var_name == s->func_name) {
        var_idx = add_func_var(ctx, s, var_name);
        if (var_idx < 0) out->failed = true;
      }
    }
    if (var_idx >= 0) {
      pos_next = emit_local_access(ctx, s, var_name, op, bc, ls, pos_next, label_done, var_idx);
      resolved = RESOLVED_LOCAL;
      resolved_idx = var_idx;
      goto done;
    }

    // the variable objects of sloppy functions that call eval
    if (!is_pseudo_var) {
      if (!is_arg_scope && s->var_object_idx >= 0) {
        put_op_u16(bc, OP_get_loc, s->var_object_idx);
        var_object_test(ctx, s, var_name, op, bc, &label_done, false);
      }
      if (s->arg_var_object_idx >= 0) {
        put_op_u16(bc, OP_get_loc, s->arg_var_object_idx);
        var_object_test(ctx, s, var_name, op, bc, &label_done, false);
      }
    }
  }

  // the enclosing functions, innermost first
  JSFunctionDef* fd;
  for (fd = s; fd->parent;) {
    scope_level = fd->parent_scope_level;
    fd = fd->parent;
    for (idx = skip_to_name(fd, var_name, scope_level); idx >= 0;) {
      JSVarDef* vd = &fd->vars[idx];
      if (vd->var_name == var_name) {
        if (is_write_access(op) && vd->is_const) {
          put_throw_read_only(ctx, bc, var_name);
          goto done;
        }
        var_idx = idx;
        break;
      }
      if (vd->var_name == JS_ATOM__with_ && !is_pseudo_var) {
        vd->is_captured = true;
        int cidx = get_closure_var(ctx, s, fd, false, idx, vd->var_name, false, false, JS_VAR_NORMAL);
        if (cidx >= 0) {
          put_op_u16(bc, OP_get_var_ref, cidx);
          var_object_test(ctx, s, var_name, op, bc, &label_done, true);
        } else {
          out->failed = true;
        }
      }
      idx = vd->scope_next;
    }
    bool is_arg_scope = idx == ARGUMENT_LEVEL_END;
    if (var_idx >= 0) break;
    if (!is_arg_scope) {
      var_idx = find_var(ctx, fd, var_name);
      if (var_idx >= 0) break;
    }
    if (is_pseudo_var) {
      var_idx = resolve_pseudo_var(ctx, fd, var_name, out);
      if (var_idx >= 0) break;
    }
    if (var_name == JS_ATOM_arguments && fd->has_arguments_binding) {
      var_idx = add_arguments_var(ctx, fd);
      if (var_idx < 0) out->failed = true;
      break;
    }
    if (fd->is_func_expr && fd->func_name == var_name) {
      var_idx = add_func_var(ctx, fd, var_name);
      if (var_idx < 0) out->failed = true;
      break;
    }
    // its variable objects
    if (!is_pseudo_var) {
      int objs[2] = {is_arg_scope ? -1 : fd->var_object_idx, fd->arg_var_object_idx};
      for (int obj_idx : objs) {
        if (obj_idx < 0) continue;
        JSVarDef* vd = &fd->vars[obj_idx];
        vd->is_captured = true;
        int cidx = get_closure_var(ctx, s, fd, false, obj_idx, vd->var_name, false, false, JS_VAR_NORMAL);
        if (cidx < 0) {
          out->failed = true;
          continue;
        }
        put_op_u16(bc, OP_get_var_ref, cidx);
        var_object_test(ctx, s, var_name, op, bc, &label_done, false);
      }
    }
    if (fd->is_eval) break;  // eval code is the top of its tree
  }

  // the closure of eval code: the variables visible where eval was called
  if (var_idx < 0 && fd->is_eval) {
    static const JSAtom dynamic_scope_names[] = {JS_ATOM__var_, JS_ATOM__arg_var_, JS_ATOM__with_};
    int first = first_closure_var(ctx, fd, var_name, dynamic_scope_names, 3);
    if (first < 0) {
      out->failed = true;
      first = fd->closure_var_count;
    }
    for (int idx1 = first; idx1 < fd->closure_var_count; idx1++) {
      JSClosureVar* cv = &fd->closure_var[idx1];
      if (var_name == cv->var_name) {
        int cidx = idx1;
        if (fd != s) {
          cidx = get_closure_var2(ctx, s, fd, false, cv->is_arg, idx1, cv->var_name, cv->is_const, cv->is_lexical,
                                  static_cast<JSVarKindEnum>(cv->var_kind));
        }
        if (cidx >= 0) {
          pos_next = emit_closure_access(ctx, s, var_name, op, bc, ls, pos_next, label_done, cidx);
          resolved = RESOLVED_CLOSURE;
          resolved_idx = cidx;
          goto done;
        }
        out->failed = true;
        break;
      }
      if ((cv->var_name == JS_ATOM__var_ || cv->var_name == JS_ATOM__arg_var_ || cv->var_name == JS_ATOM__with_) &&
          !is_pseudo_var) {
        bool is_with = cv->var_name == JS_ATOM__with_;
        int cidx = idx1;
        if (fd != s) cidx = get_closure_var2(ctx, s, fd, false, false, idx1, cv->var_name, false, false, JS_VAR_NORMAL);
        if (cidx < 0) {
          out->failed = true;
          continue;
        }
        put_op_u16(bc, OP_get_var_ref, cidx);
        var_object_test(ctx, s, var_name, op, bc, &label_done, is_with);
      }
    }
  }

  if (var_idx >= 0) {
    // found in an enclosing function: captured through every function between
    int cidx;
    if (var_idx & ARGUMENT_VAR_OFFSET) {
      int arg_idx = var_idx - ARGUMENT_VAR_OFFSET;
      fd->args[arg_idx].is_captured = true;
      cidx = get_closure_var(ctx, s, fd, true, arg_idx, var_name, false, false, JS_VAR_NORMAL);
    } else {
      JSVarDef* vd = &fd->vars[var_idx];
      vd->is_captured = true;
      cidx = get_closure_var(ctx, s, fd, false, var_idx, var_name, vd->is_const, vd->is_lexical,
                             static_cast<JSVarKindEnum>(vd->var_kind));
    }
    if (cidx >= 0) {
      pos_next = emit_closure_access(ctx, s, var_name, op, bc, ls, pos_next, label_done, cidx);
      resolved = RESOLVED_CLOSURE;
      resolved_idx = cidx;
      goto done;
    }
    out->failed = true;
  }

  pos_next = emit_global_access(ctx, s, var_name, op, bc, ls, pos_next, label_done);
  resolved = RESOLVED_GLOBAL;

done:
  // every dynamic check of the access jumps here once it found the name
  if (label_done >= 0) {
    dbuf_putc(bc, OP_label);
    dbuf_put_u32(bc, static_cast<uint32_t>(label_done));
    s->label_slots[label_done].pos2 = static_cast<int>(bc->size);
  } else if (resolved != RESOLVED_NONE && !out->failed) {
    out->memo->keep(var_name, access_scope, resolved, resolved_idx);
  }
  return pos_next;
}

// Resolves one scope access of s; returns the position where the walk of
// the input continues. In line in the pass: most accesses repeat one.
static inline int resolve_scope_var(JSContext* ctx, JSFunctionDef* s, JSAtom var_name, int scope_level, int op,
                                    ResolveOutput* out, LabelSlot* ls, int pos_next) {
  const ResolveMemo::Slot* e = out->memo->find(var_name, scope_level);
  if (!e) return search_scope_var(ctx, s, var_name, scope_level, op, out, ls, pos_next);
  switch (e->kind) {
    case RESOLVED_LOCAL: return emit_local_access(ctx, s, var_name, op, out->bc, ls, pos_next, -1, e->idx);
    case RESOLVED_CLOSURE: return emit_closure_access(ctx, s, var_name, op, out->bc, ls, pos_next, -1, e->idx);
    default: return emit_global_access(ctx, s, var_name, op, out->bc, ls, pos_next, -1);
  }
}

// ---- private class names ------------------------------------------------------------------------------

// A private name along the whole scope chain from scope_level.
static int find_private_name_in_chain(JSFunctionDef* fd, JSAtom name, int scope_level) {
  return find_var_on_chain(fd, name, scope_level, true, nullptr);
}

// Looks a private name up from s outwards; the index of its local in s
// (*pis_ref false) or of the closure variable of s that reaches it
// (*pis_ref true), or -1 with the error pending.
static int resolve_scope_private_field1(JSContext* ctx, bool* pis_ref, int* pvar_kind, JSFunctionDef* s,
                                        JSAtom var_name, int scope_level) {
  JSFunctionDef* fd = s;
  bool is_ref = false;
  int idx;
  for (;;) {
    idx = find_private_name_in_chain(fd, var_name, scope_level);
    if (idx >= 0) break;
    scope_level = fd->parent_scope_level;
    if (!fd->parent) {
      if (fd->is_eval) {
        // eval code: the private names visible where eval was called
        int first = first_closure_var(ctx, fd, var_name);
        if (first < 0) return -1;
        for (int i = first; i < fd->closure_var_count; i++) {
          JSClosureVar* cv = &fd->closure_var[i];
          if (cv->var_name != var_name) continue;
          int cidx = i;
          if (fd != s) {
            cidx = get_closure_var2(ctx, s, fd, false, cv->is_arg, i, cv->var_name, cv->is_const, cv->is_lexical,
                                    static_cast<JSVarKindEnum>(cv->var_kind));
            if (cidx < 0) return -1;
          }
          *pis_ref = true;
          *pvar_kind = cv->var_kind;
          return cidx;
        }
      }
      JS_ThrowSyntaxErrorAtom(ctx, var_name, "undefined private field '%s'");
      return -1;
    }
    fd = fd->parent;
    is_ref = true;
  }
  JSVarDef* vd = &fd->vars[idx];
  *pvar_kind = vd->var_kind;
  if (is_ref) {
    // closed at the end of its class scope like any captured variable, so
    // that each evaluation of the class keeps its own names
    vd->is_captured = true;
    idx = get_closure_var(ctx, s, fd, false, idx, var_name, true, true, JS_VAR_NORMAL);
    if (idx < 0) return -1;
  }
  *pis_ref = is_ref;
  return idx;
}

static void put_private_read(DynBuf* bc, bool is_ref, int idx) {
  put_op_u16(bc, is_ref ? OP_get_var_ref : OP_get_loc, idx);
}

static int resolve_scope_private_field(JSContext* ctx, JSFunctionDef* s, JSAtom var_name, int scope_level, int op,
                                       DynBuf* bc) {
  bool is_ref;
  int var_kind;
  int idx = resolve_scope_private_field1(ctx, &is_ref, &var_kind, s, var_name, scope_level);
  if (idx < 0) return -1;
  js_assert(var_kind != JS_VAR_NORMAL);
  switch (op) {
    case OP_scope_get_private_field:
    case OP_scope_get_private_field2:
      switch (var_kind) {
        case JS_VAR_PRIVATE_FIELD:
          if (op == OP_scope_get_private_field2) dbuf_putc(bc, OP_dup);
          put_private_read(bc, is_ref, idx);
          dbuf_putc(bc, OP_get_private_field);
          break;
        case JS_VAR_PRIVATE_METHOD:
          put_private_read(bc, is_ref, idx);
          dbuf_putc(bc, OP_check_brand);
          if (op != OP_scope_get_private_field2) dbuf_putc(bc, OP_nip);
          break;
        case JS_VAR_PRIVATE_GETTER:
        case JS_VAR_PRIVATE_GETTER_SETTER:
          if (op == OP_scope_get_private_field2) dbuf_putc(bc, OP_dup);
          put_private_read(bc, is_ref, idx);
          dbuf_putc(bc, OP_check_brand);
          put_op_u16(bc, OP_call_method, 0);
          break;
        case JS_VAR_PRIVATE_SETTER: put_throw_read_only(ctx, bc, var_name); break;
        default: js_abort();
      }
      break;
    case OP_scope_put_private_field:
      switch (var_kind) {
        case JS_VAR_PRIVATE_FIELD:
          put_private_read(bc, is_ref, idx);
          dbuf_putc(bc, OP_put_private_field);
          break;
        case JS_VAR_PRIVATE_METHOD:
        case JS_VAR_PRIVATE_GETTER: put_throw_read_only(ctx, bc, var_name); break;
        case JS_VAR_PRIVATE_SETTER:
        case JS_VAR_PRIVATE_GETTER_SETTER: {
          JSAtom setter_name = get_private_setter_name(ctx, var_name);
          if (setter_name == JS_ATOM_NULL) return -1;
          idx = resolve_scope_private_field1(ctx, &is_ref, &var_kind, s, setter_name, scope_level);
          JS_FreeAtom(ctx, setter_name);
          if (idx < 0) return -1;
          js_assert(var_kind == JS_VAR_PRIVATE_SETTER);
          // obj value -> obj value setter -> the call setter.call(obj, value)
          put_private_read(bc, is_ref, idx);
          dbuf_putc(bc, OP_swap);
          dbuf_putc(bc, OP_rot3r);
          dbuf_putc(bc, OP_check_brand);
          dbuf_putc(bc, OP_rot3l);
          put_op_u16(bc, OP_call_method, 1);
          dbuf_putc(bc, OP_drop);
          break;
        }
        default: js_abort();
      }
      break;
    default: js_abort();
  }
  return 0;
}

// ---- the pass ----------------------------------------------------------------------------------------

// What the pass does with each opcode of code under compilation. Most
// instructions go out as they are: they are gathered into runs copied at
// once, and the few that only count something or note their place are
// read inside a run. The others, in rewritten_opcodes, go through the
// pass's switch one by one.
enum ResolveStep : uint8_t { STEP_COPY, STEP_LINE, STEP_JUMP, STEP_LABEL, STEP_REWRITE };

// The opcodes the pass's switch has a case for.
static constexpr int rewritten_opcodes[] = {
    OP_eval,
    OP_apply_eval,
    OP_scope_get_var_undef,
    OP_scope_get_var,
    OP_scope_put_var,
    OP_scope_delete_var,
    OP_scope_get_ref,
    OP_scope_put_var_init,
    OP_scope_make_ref,
    OP_scope_get_private_field,
    OP_scope_get_private_field2,
    OP_scope_put_private_field,
    OP_gosub,
    OP_insert3,
    OP_goto,
    OP_tail_call,
    OP_tail_call_method,
    OP_return,
    OP_return_undef,
    OP_throw,
    OP_throw_error,
    OP_ret,
    OP_enter_scope,
    OP_leave_scope,
    OP_set_name,
    OP_dup,
    OP_nop,
    OP_set_class_name,
};

static constexpr ResolveStep resolve_step_of(int op) {
  switch (op) {
    case OP_line_num: return STEP_LINE;
    case OP_if_false:
    case OP_if_true:
    case OP_catch: return STEP_JUMP;
    case OP_label: return STEP_LABEL;
    default: break;
  }
  for (int r : rewritten_opcodes) {
    if (r == op) return STEP_REWRITE;
  }
  return STEP_COPY;
}

struct ResolveOpcode {
  uint8_t size;
  ResolveStep step;
};
// By the opcode byte of code under compilation, in the order of
// opcode_info: the run-time opcodes, the compile-time ones, then the short
// forms, which only final code holds (their numbers are those of the
// compile-time opcodes: they are copied).
static constexpr ResolveOpcode resolve_opcodes[OP_COUNT + (OP_TEMP_END - OP_TEMP_START)] = {
#define FMT(f)
#define DEF(id, size, n_pop, n_push, f) {size, OP_##id < OP_TEMP_START ? resolve_step_of(OP_##id) : STEP_COPY},
#define def(id, size, n_pop, n_push, f) {size, resolve_step_of(OP_##id)},
#include "engine/jsengine/compiler/js_opcode.h"
};

// Copies the instructions of bc_buf from start to end as they are. Their
// atom operands move with them; when the copy cannot be made they are
// released.
static void copy_code_run(JSContext* ctx, DynBuf* bc, const uint8_t* bc_buf, int start, int end) {
  if (!dbuf_put(bc, bc_buf + start, static_cast<size_t>(end - start))) return;
  for (int pos = start; pos < end; pos += resolve_opcodes[bc_buf[pos]].size) js_copy_code_failed(ctx, bc_buf + pos);
}

int resolve_variables(JSContext* ctx, JSFunctionDef* s) {
  uint8_t* bc_buf = s->byte_code.buf;
  int bc_len = static_cast<int>(s->byte_code.size);
  DynBuf bc_out;
  js_dbuf_init(ctx, &bc_out);
  js_dbuf_reserve(&bc_out, static_cast<size_t>(bc_len));
  ResolveMemo memo;
  ResolveOutput out = {&bc_out, false, &memo};
  CodeContext cc;
  cc.bc_buf = bc_buf;
  cc.bc_len = bc_len;
  int line_num = 0;
  int pos, pos_next;

  // run-time checks of the global declarations, before any code
  for (int i = 0; i < s->global_var_count; i++) {
    JSGlobalVar* hf = &s->global_vars[i];
    bool has_closure = false;
    int first = first_closure_var(ctx, s, hf->var_name, variable_object_names, 2);
    if (first < 0) {
      out.failed = true;
      first = s->closure_var_count;
    }
    for (int idx = first; idx < s->closure_var_count; idx++) {
      JSClosureVar* cv = &s->closure_var[idx];
      if (cv->var_name == hf->var_name) {
        has_closure = true;
        // a var of direct eval code may not redeclare a lexical variable of the caller
        if (s->eval_type == JS_EVAL_TYPE_DIRECT && cv->is_lexical) {
          put_op_atom(ctx, &bc_out, OP_throw_error, hf->var_name);
          dbuf_putc(&bc_out, JS_THROW_VAR_REDECL);
        }
        break;
      }
      if (cv->var_name == JS_ATOM__var_ || cv->var_name == JS_ATOM__arg_var_) {
        has_closure = true;
        break;
      }
    }
    if (!has_closure) {
      int flags = 0;
      if (hf->is_lexical) flags |= DEFINE_GLOBAL_LEX_VAR;
      if (hf->cpool_idx >= 0) flags |= DEFINE_GLOBAL_FUNC_VAR;
      put_op_atom(ctx, &bc_out, OP_check_define_var, hf->var_name);
      dbuf_putc(&bc_out, static_cast<uint8_t>(flags));
    }
  }

  for (pos = 0; pos < bc_len; pos = pos_next) {
    int op = bc_buf[pos];
    if (resolve_opcodes[op].step != STEP_REWRITE) {
      // a run of instructions that go out unchanged
      int start = pos;
      do {
        const ResolveOpcode& e = resolve_opcodes[op];
        switch (e.step) {
          case STEP_COPY: break;
          case STEP_LINE:
            line_num = static_cast<int>(get_u32(bc_buf + pos + 1));
            s->line_number_size++;
            break;
          case STEP_JUMP: s->jump_size++; break;
          case STEP_LABEL: {
            // its place in the output: just after the label instruction
            int label = static_cast<int>(get_u32(bc_buf + pos + 1));
            s->label_slots[label].pos2 = static_cast<int>(bc_out.size) + (pos - start) + 5;
            break;
          }
          case STEP_REWRITE: js_abort();
        }
        pos += e.size;
      } while (pos < bc_len && resolve_opcodes[op = bc_buf[pos]].step != STEP_REWRITE);
      copy_code_run(ctx, &bc_out, bc_buf, start, pos);
      pos_next = pos;
      continue;
    }
    int len = compile_opcode_info(op).size;
    pos_next = pos + len;
    // each opcode with a case here is in rewritten_opcodes
    switch (op) {
      case OP_eval:          // argument count, scope
      case OP_apply_eval: {  // scope
        int scope = static_cast<int>(get_u16(bc_buf + pos + 1 + (op == OP_eval ? 2 : 0)));
        mark_eval_captured_variables(s, scope);
        // the first variable visible at the call, plus one: the interpreter
        // finds the eval's variables from it (0: none; an empty argument
        // scope has no variable to start from either)
        int first = s->scopes[scope].first;
        dbuf_putc(&bc_out, static_cast<uint8_t>(op));
        if (op == OP_eval) dbuf_put_u16(&bc_out, static_cast<uint16_t>(get_u16(bc_buf + pos + 1)));
        dbuf_put_u16(&bc_out, static_cast<uint16_t>(first >= 0 ? first + 1 : 0));
        break;
      }

      case OP_scope_get_var_undef:
      case OP_scope_get_var:
      case OP_scope_put_var:
      case OP_scope_delete_var:
      case OP_scope_get_ref:
      case OP_scope_put_var_init: {
        JSAtom var_name = get_u32(bc_buf + pos + 1);
        int scope = static_cast<int>(get_u16(bc_buf + pos + 5));
        pos_next = resolve_scope_var(ctx, s, var_name, scope, op, &out, nullptr, pos_next);
        js_drop_atom(ctx->rt, var_name);
        break;
      }

      case OP_scope_make_ref: {
        JSAtom var_name = get_u32(bc_buf + pos + 1);
        int label = static_cast<int>(get_u32(bc_buf + pos + 5));
        int scope = static_cast<int>(get_u16(bc_buf + pos + 9));
        // the label only marks the write-back point
        update_label(s, label, -1);
        pos_next = resolve_scope_var(ctx, s, var_name, scope, op, &out, &s->label_slots[label], pos_next);
        js_drop_atom(ctx->rt, var_name);
        break;
      }

      case OP_scope_get_private_field:
      case OP_scope_get_private_field2:
      case OP_scope_put_private_field: {
        JSAtom var_name = get_u32(bc_buf + pos + 1);
        int scope = static_cast<int>(get_u16(bc_buf + pos + 5));
        if (resolve_scope_private_field(ctx, s, var_name, scope, op, &bc_out)) {
          // the rest goes unchanged so that every atom stays accounted for
          for (; pos < bc_len; pos += compile_opcode_info(bc_buf[pos]).size)
            js_copy_code(ctx, &bc_out, bc_buf + pos, compile_opcode_info(bc_buf[pos]).size);
          dbuf_free(&s->byte_code);
          s->byte_code = bc_out;
          return -1;
        }
        JS_FreeAtom(ctx, var_name);
        break;
      }

      case OP_gosub: {
        s->jump_size++;
        // a subroutine that only returns is an empty finally block
        int label = static_cast<int>(get_u32(bc_buf + pos + 1));
        if (code_match(&cc, s->label_slots[label].pos, OP_ret, -1)) {
          update_label(s, label, -1);
          break;
        }
        goto no_change;
      }

      case OP_insert3:
        if (code_match(&cc, pos_next, M2(OP_put_array_el, OP_put_ref_value), OP_drop, -1)) {
          // a store whose value is not used
          dbuf_putc(&bc_out, static_cast<uint8_t>(cc.op));
          pos_next = cc.pos;
          if (cc.line_num != -1 && cc.line_num != line_num) {
            line_num = cc.line_num;
            s->line_number_size++;
            put_line_num(&bc_out, line_num);
          }
          break;
        }
        goto no_change;

      case OP_goto: s->jump_size++; [[fallthrough]];
      case OP_tail_call:
      case OP_tail_call_method:
      case OP_return:
      case OP_return_undef:
      case OP_throw:
      case OP_throw_error:
      case OP_ret: {
        js_copy_code(ctx, &bc_out, bc_buf + pos, len);
        int line = -1;
        pos_next = skip_dead_code(s, bc_buf, bc_len, pos_next, &line);
        if (pos_next < bc_len && line >= 0 && line != line_num) {
          line_num = line;
          s->line_number_size++;
          put_line_num(&bc_out, line_num);
        }
        break;
      }

      case OP_enter_scope: {
        int scope = static_cast<int>(get_u16(bc_buf + pos + 1));
        if (scope == s->body_scope) instantiate_hoisted_definitions(ctx, s, &bc_out);
        for (int idx = s->scopes[scope].first; idx >= 0;) {
          JSVarDef* vd = &s->vars[idx];
          if (vd->scope_level != scope) break;
          if (idx != s->arguments_arg_idx) {
            if (vd->var_kind == JS_VAR_FUNCTION_DECL || vd->var_kind == JS_VAR_NEW_FUNCTION_DECL) {
              // a lexical function exists from the entry of its scope
              dbuf_putc(&bc_out, OP_fclosure);
              dbuf_put_u32(&bc_out, static_cast<uint32_t>(vd->func_pool_idx));
              put_op_u16(&bc_out, OP_put_loc, idx);
            } else {
              put_op_u16(&bc_out, OP_set_loc_uninitialized, idx);
            }
          }
          idx = vd->scope_next;
        }
        break;
      }

      case OP_leave_scope: {
        int scope = static_cast<int>(get_u16(bc_buf + pos + 1));
        for (int idx = s->scopes[scope].first; idx >= 0;) {
          JSVarDef* vd = &s->vars[idx];
          if (vd->scope_level != scope) break;
          // closures made in this scope keep the values of this pass
          if (vd->is_captured) put_op_u16(&bc_out, OP_close_loc, idx);
          idx = vd->scope_next;
        }
        break;
      }

      case OP_set_name:
        // a name left empty for an enclosing assignment that gave none
        if (get_u32(bc_buf + pos + 1) == JS_ATOM_NULL) break;
        goto no_change;

      case OP_dup:
        // a || b and a && b used as a condition: jump straight to the end of the chain
        if (code_match(&cc, pos_next, M2(OP_if_false, OP_if_true), OP_drop, -1)) {
          int lab0 = cc.label, lab1 = cc.label;
          int op1 = cc.op;
          int pos1 = cc.pos;
          int line1 = cc.line_num;
          int pos2;
          while (code_match(&cc, (pos2 = get_label_pos(s, lab1)), OP_dup, op1, OP_drop, -1)) lab1 = cc.label;
          if (code_match(&cc, pos2, op1, -1)) {
            s->jump_size++;
            update_label(s, lab0, -1);
            update_label(s, cc.label, +1);
            dbuf_putc(&bc_out, static_cast<uint8_t>(op1));
            dbuf_put_u32(&bc_out, static_cast<uint32_t>(cc.label));
            pos_next = pos1;
            if (line1 != -1 && line1 != line_num) {
              line_num = line1;
              s->line_number_size++;
              put_line_num(&bc_out, line_num);
            }
            break;
          }
        }
        goto no_change;

      case OP_nop:
      case OP_set_class_name: break;  // compile-time leftovers

      default:
      no_change:
        js_copy_code(ctx, &bc_out, bc_buf + pos, len);
        break;
    }
  }

  dbuf_free(&s->byte_code);
  s->byte_code = bc_out;
  if (dbuf_error(&s->byte_code)) {
    JS_ThrowOutOfMemory(ctx);
    return -1;
  }
  // a variable or closure entry could not be made: its error is pending
  if (out.failed) return -1;
  return 0;
}
