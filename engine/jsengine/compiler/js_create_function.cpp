// Bytecode function creation: the recursive driver that turns a tree of
// function definitions into bytecode function records (children first, so
// that their captures are in place when the parent's variables are
// resolved; a child's own code is made at its first run), the verification of the operand-stack depth along every path
// of the final code, and the encoding of the line-number table.
#include <stddef.h>
#include <string.h>

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_memory.h"
#include "engine/jsengine/core/js_prop_cache.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

// ---- the line-number table ----------------------------------------------------------------------

// One byte covers a line change of -1 to 3 after at most 50 bytes of code:
// (line change + 1) + position change * 5 + 1; anything else is a 0 byte,
// the position change (unsigned LEB128) and the line change (signed).
#define PC2LINE_BASE (-1)
#define PC2LINE_RANGE 5
#define PC2LINE_OP_FIRST 1
#define PC2LINE_DIFF_PC_MAX ((255 - PC2LINE_OP_FIRST) / PC2LINE_RANGE)

void compute_pc2line_info(JSFunctionDef* s) {
  if ((s->js_mode & JS_MODE_STRIP) || !s->line_number_slots) return;
  uint32_t last_pc = 0;
  int last_line_num = s->line_num;
  for (int i = 0; i < s->line_number_count; i++) {
    uint32_t pc = s->line_number_slots[i].pc;
    int line_num = s->line_number_slots[i].line_num;
    if (line_num < 0) continue;
    int diff_pc = static_cast<int>(pc - last_pc);
    int diff_line = line_num - last_line_num;
    if (diff_line == 0 || diff_pc < 0) continue;
    if (diff_line >= PC2LINE_BASE && diff_line < PC2LINE_BASE + PC2LINE_RANGE && diff_pc <= PC2LINE_DIFF_PC_MAX) {
      dbuf_putc(&s->pc2line,
                static_cast<uint8_t>((diff_line - PC2LINE_BASE) + diff_pc * PC2LINE_RANGE + PC2LINE_OP_FIRST));
    } else {
      dbuf_putc(&s->pc2line, 0);
      dbuf_put_leb128(&s->pc2line, static_cast<uint32_t>(diff_pc));
      dbuf_put_sleb128(&s->pc2line, diff_line);
    }
    last_pc = pc;
    last_line_num = line_num;
  }
}

// ---- the stack check ------------------------------------------------------------------------------

namespace {

// What the scan does after an instruction of final code.
enum StackScanKind : uint8_t {
  SCAN_NEXT,     // goes on to the next instruction
  SCAN_NPOP,     // pops the 16-bit count after the opcode more, goes on
  SCAN_IF32,     // jumps by the 32-bit offset after the opcode or goes on (conditions, catch)
  SCAN_IF8,      // the same by an 8-bit offset
  SCAN_GOSUB,    // as SCAN_IF32; the target also finds its return address
  SCAN_WITH1,    // jumps by the 32-bit offset after the atom with one value more, or goes on
  SCAN_WITH2,    // the same with two values more
  SCAN_WITH_M1,  // the same with one value less
  SCAN_GOTO32,   // jumps by the offset after the opcode
  SCAN_GOTO16,
  SCAN_GOTO8,
  SCAN_END,  // ends its path (return, throw, tail call, ret)
  SCAN_INVALID,
};

struct StackScanOp {
  uint8_t size;
  uint8_t n_pop;
  int8_t delta;  // n_push - n_pop
  uint8_t kind;  // StackScanKind
};
static_assert(sizeof(StackScanOp) == 4, "one load an instruction");

constexpr StackScanOp scan_op(int op, int size, int n_pop, int n_push, int fmt) {
  StackScanOp e{static_cast<uint8_t>(size), static_cast<uint8_t>(n_pop), static_cast<int8_t>(n_push - n_pop),
                SCAN_NEXT};
  switch (op) {
    case OP_invalid: e.kind = SCAN_INVALID; break;
    case OP_tail_call:
    case OP_tail_call_method:
    case OP_return:
    case OP_return_undef:
    case OP_return_async:
    case OP_throw:
    case OP_throw_error:
    case OP_ret: e.kind = SCAN_END; break;
    case OP_goto: e.kind = SCAN_GOTO32; break;
    case OP_goto16: e.kind = SCAN_GOTO16; break;
    case OP_goto8: e.kind = SCAN_GOTO8; break;
    case OP_if_true8:
    case OP_if_false8: e.kind = SCAN_IF8; break;
    case OP_if_true:
    case OP_if_false:
    case OP_catch: e.kind = SCAN_IF32; break;
    case OP_gosub: e.kind = SCAN_GOSUB; break;
    case OP_with_get_var:
    case OP_with_delete_var: e.kind = SCAN_WITH1; break;
    case OP_with_make_ref:
    case OP_with_get_ref:
    case OP_with_get_ref_undef: e.kind = SCAN_WITH2; break;
    case OP_with_put_var: e.kind = SCAN_WITH_M1; break;
    default:
      if (fmt == OP_FMT_npop || fmt == OP_FMT_npop_u16) {
        e.kind = SCAN_NPOP;
      } else if (fmt == OP_FMT_npopx) {
        // call0 to call3: the count is the opcode's
        e.n_pop = static_cast<uint8_t>(n_pop + op - OP_call0);
        e.delta = static_cast<int8_t>(e.delta - (op - OP_call0));
      }
      break;
  }
  return e;
}

// Indexed by the opcodes of final code: the run-time and short opcodes.
constexpr StackScanOp stack_scan_ops[OP_COUNT] = {
#define FMT(f)
#define DEF(id, size, n_pop, n_push, f) scan_op(OP_##id, size, n_pop, n_push, OP_FMT_##f),
#define def(id, size, n_pop, n_push, f)
#include "engine/jsengine/compiler/js_opcode.h"
};

// The target of the jump at pos, a kind from SCAN_IF32 to SCAN_GOTO8,
// and the depth it arrives with when the instruction leaves depth.
[[gnu::always_inline]] inline int64_t jump_target(const uint8_t* buf, int pos, const StackScanOp& e, int depth,
                                                  int* target_depth) {
  switch (e.kind) {
    case SCAN_IF8:
    case SCAN_GOTO8: *target_depth = depth; return pos + 1 + static_cast<int64_t>(get_i8(buf + pos + 1));
    case SCAN_GOTO16: *target_depth = depth; return pos + 1 + static_cast<int64_t>(get_i16(buf + pos + 1));
    case SCAN_GOSUB: *target_depth = depth + 1; return pos + 1 + static_cast<int64_t>(get_i32(buf + pos + 1));
    case SCAN_WITH1:
    case SCAN_WITH2:
    case SCAN_WITH_M1:
      *target_depth = depth + (e.kind == SCAN_WITH1 ? 1 : e.kind == SCAN_WITH2 ? 2 : -1);
      return pos + 5 + static_cast<int64_t>(get_i32(buf + pos + 5));
    default: *target_depth = depth; return pos + 1 + static_cast<int64_t>(get_i32(buf + pos + 1));
  }
}

struct StackSizeState {
  int bc_len;
  int stack_len_max;
  uint16_t* stack_level_tab;  // 0xFFFF: no depth recorded yet
  int* pc_stack;              // positions still to explore
  int pc_stack_len;
  int pc_stack_size;
};

// A successor at pos with the depth; op is the instruction whose successor
// it is (for the messages).
int ss_check(JSContext* ctx, StackSizeState* s, int64_t pos, int op, int stack_len) {
  if (pos < 0 || pos >= s->bc_len) {
    JS_ThrowInternalError(ctx, "bytecode buffer overflow (op=%d, pc=%lld)", op, static_cast<long long>(pos));
    return -1;
  }
  if (stack_len > s->stack_len_max) {
    s->stack_len_max = stack_len;
    if (s->stack_len_max > JS_STACK_SIZE_MAX) {
      JS_ThrowInternalError(ctx, "stack overflow (op=%d, pc=%d)", op, static_cast<int>(pos));
      return -1;
    }
  }
  uint16_t& level = s->stack_level_tab[pos];
  if (level != 0xFFFF) {
    // reached before: every path must arrive with the same depth
    if (level != stack_len) {
      JS_ThrowInternalError(ctx, "inconsistent stack size: %d %d (pc=%d)", level, stack_len, static_cast<int>(pos));
      return -1;
    }
    return 0;
  }
  level = static_cast<uint16_t>(stack_len);
  if (js_resize_array(ctx, reinterpret_cast<void**>(&s->pc_stack), sizeof(s->pc_stack[0]), &s->pc_stack_size,
                      s->pc_stack_len + 1))
    return -1;
  s->pc_stack[s->pc_stack_len++] = static_cast<int>(pos);
  return 0;
}

}  // namespace

int stack_size_by_search(JSContext* ctx, const uint8_t* bc_buf, int bc_len, int* pstack_size) {
  StackSizeState s1, *s = &s1;
  s->bc_len = bc_len;
  s->stack_len_max = 0;
  s->pc_stack = nullptr;
  s->pc_stack_len = 0;
  s->pc_stack_size = 0;
  s->stack_level_tab = static_cast<uint16_t*>(
      js_malloc(ctx, sizeof(s->stack_level_tab[0]) * static_cast<size_t>(max_int(s->bc_len, 1))));
  if (!s->stack_level_tab) {
    *pstack_size = 0;
    return -1;
  }
  for (int i = 0; i < s->bc_len; i++) s->stack_level_tab[i] = 0xFFFF;

  if (ss_check(ctx, s, 0, OP_invalid, 0)) goto fail;
  while (s->pc_stack_len > 0) {
    int pos = s->pc_stack[--s->pc_stack_len];
  next_instruction:
    int stack_len = s->stack_level_tab[pos];
    int op = bc_buf[pos];
    if (op == 0 || op >= OP_COUNT) {
      JS_ThrowInternalError(ctx, "invalid opcode (op=%d, pc=%d)", op, pos);
      goto fail;
    }
    const StackScanOp& e = stack_scan_ops[op];
    int pos_next = pos + e.size;
    if (pos_next > s->bc_len) {
      JS_ThrowInternalError(ctx, "bytecode buffer overflow (op=%d, pc=%d)", op, pos);
      goto fail;
    }
    int n_pop = e.n_pop;
    int delta = e.delta;
    // calls by a count after the opcode pop a variable number of arguments
    if (e.kind == SCAN_NPOP) {
      int more = static_cast<int>(get_u16(bc_buf + pos + 1));
      n_pop += more;
      delta -= more;
    }
    if (stack_len < n_pop) {
      JS_ThrowInternalError(ctx, "stack underflow (op=%d, pc=%d)", op, pos);
      goto fail;
    }
    stack_len += delta;
    if (stack_len > s->stack_len_max) {
      s->stack_len_max = stack_len;
      if (s->stack_len_max > JS_STACK_SIZE_MAX) {
        JS_ThrowInternalError(ctx, "stack overflow (op=%d, pc=%d)", op, pos);
        goto fail;
      }
    }
    if (e.kind == SCAN_END) continue;
    if (e.kind >= SCAN_IF32 && e.kind < SCAN_END) {
      int target_depth;
      int64_t target = jump_target(bc_buf, pos, e, stack_len, &target_depth);
      if (ss_check(ctx, s, target, op, target_depth)) goto fail;
      if (e.kind >= SCAN_GOTO32) continue;
    }
    if (pos_next < s->bc_len && s->stack_level_tab[pos_next] == 0xFFFF) {
      // a successor not reached before: ss_check would push it last and the
      // loop take it next, so it is read at once
      s->stack_level_tab[pos_next] = static_cast<uint16_t>(stack_len);
      pos = pos_next;
      goto next_instruction;
    }
    if (ss_check(ctx, s, pos_next, op, stack_len)) goto fail;
  }
  js_free(ctx, s->stack_level_tab);
  js_free(ctx, s->pc_stack);
  *pstack_size = s->stack_len_max;
  return 0;

fail:
  js_free(ctx, s->stack_level_tab);
  js_free(ctx, s->pc_stack);
  *pstack_size = 0;
  return -1;
}

namespace {

// Starts of code that only backward jumps reach, with their depth; more
// than fit are left to the search.
constexpr int STACK_SCAN_SEEDS = 32;

struct StackScan {
  const uint8_t* buf;
  int len;
  uint16_t* levels;
  int max_depth = 0;
  int pending = 0;  // forward targets the scan has not yet reached
  int seed_count = 0;
  int seed_pos[STACK_SCAN_SEEDS];
  int seed_depth[STACK_SCAN_SEEDS];

  // The depth after the instruction at pos entered with depth, or -1 where
  // it pops more than the stack holds, holds more than a function may or is
  // cut short by the end of the code.
  int after(int pos, const StackScanOp& e, int depth) {
    if (pos + e.size > len) return -1;
    int n_pop = e.n_pop;
    int delta = e.delta;
    if (e.kind == SCAN_NPOP) {
      int more = static_cast<int>(get_u16(buf + pos + 1));
      n_pop += more;
      delta -= more;
    }
    if (depth < n_pop) return -1;
    depth += delta;
    if (depth > max_depth) {
      max_depth = depth;
      if (depth > JS_STACK_SIZE_MAX) return -1;
    }
    return depth;
  }

  // A jump arriving at target with depth d, from pos. A target passed
  // before must have d; a later one records d (or checks an earlier
  // jump's); one passed before without a depth becomes a seed.
  bool jump(int64_t target, int d, int pos) {
    if (target < 0 || target >= len || d < 0) return false;
    if (d > max_depth) {
      max_depth = d;
      if (d > JS_STACK_SIZE_MAX) return false;
    }
    uint16_t& level = levels[target];
    if (level != 0xFFFF) return level == d;
    if (target > pos) {
      level = static_cast<uint16_t>(d);
      pending++;
      return true;
    }
    if (seed_count == STACK_SCAN_SEEDS) return false;
    seed_pos[seed_count] = static_cast<int>(target);
    seed_depth[seed_count++] = d;
    return true;
  }

  // Follows the code from a seed until it meets an instruction with a depth
  // (which must be d) or a path's end; new targets become seeds.
  bool follow(int pos, int d) {
    for (;;) {
      if (pos >= len) return false;
      uint16_t& level = levels[pos];
      if (level != 0xFFFF) return level == d;
      level = static_cast<uint16_t>(d);
      const StackScanOp& e = stack_scan_ops[buf[pos]];
      if (e.kind == SCAN_INVALID) return false;
      d = after(pos, e, d);
      if (d < 0) return false;
      if (e.kind >= SCAN_IF32 && e.kind < SCAN_END) {
        int td;
        int64_t target = jump_target(buf, pos, e, d, &td);
        // every target is behind this scan's start or not yet reached
        if (!jump(target, td, len)) return false;
        if (e.kind >= SCAN_GOTO32) return true;
      } else if (e.kind == SCAN_END) {
        return true;
      }
      pos += e.size;
    }
  }
};

}  // namespace

int stack_size_by_scan(const uint8_t* bc_buf, int bc_len, uint16_t* levels) {
  StackScan s;
  s.buf = bc_buf;
  s.len = bc_len;
  s.levels = levels;
  if (bc_len <= 0) return -1;
  int pos = 0;
  int depth = 0;
  for (;;) {
    // the depth at pos is known and pos is inside the code
    const StackScanOp* e;
    for (;;) {
      e = &stack_scan_ops[bc_buf[pos]];
      uint16_t level = levels[pos];
      if (level != 0xFFFF) {
        // a forward jump's target
        if (level != depth) return -1;
        s.pending--;
      }
      levels[pos] = static_cast<uint16_t>(depth);
      if (e->kind != SCAN_NEXT) break;
      if (depth < e->n_pop) return -1;
      depth += e->delta;
      if (depth > s.max_depth) {
        s.max_depth = depth;
        if (depth > JS_STACK_SIZE_MAX) return -1;
      }
      pos += e->size;
      // the instruction goes on past the end, or the end cuts it short
      if (pos >= bc_len) return -1;
    }
    if (e->kind == SCAN_INVALID) return -1;
    depth = s.after(pos, *e, depth);
    if (depth < 0) return -1;
    if (e->kind >= SCAN_IF32 && e->kind < SCAN_END) {
      int target_depth;
      int64_t target = jump_target(bc_buf, pos, *e, depth, &target_depth);
      if (!s.jump(target, target_depth, pos)) return -1;
    }
    pos += e->size;
    if (e->kind < SCAN_GOTO32) {
      if (pos >= bc_len) return -1;
      continue;
    }
    // past a path's end: dead code, or code that a later jump reaches
    while (pos < bc_len && levels[pos] == 0xFFFF) pos += stack_scan_ops[bc_buf[pos]].size;
    if (pos >= bc_len) break;
    depth = levels[pos];  // a forward jump's target: the loop above checks in
  }
  // a target inside an instruction or past the code's last instruction
  if (s.pending != 0) return -1;
  while (s.seed_count > 0) {
    s.seed_count--;
    if (!s.follow(s.seed_pos[s.seed_count], s.seed_depth[s.seed_count])) return -1;
  }
  return s.max_depth;
}

int compute_stack_size(JSContext* ctx, JSFunctionDef* fd, int* pstack_size) {
  int bc_len = static_cast<int>(fd->byte_code.size);
  const uint8_t* bc_buf = fd->byte_code.buf;
  if (bc_len > 0) {
    // most functions' code is short enough for the levels to stay on this
    // frame: no allocation for them (the compiler's recursion over nested
    // functions never holds more than one such table at a time)
    uint16_t local_levels[JS_STACK_SCAN_LOCAL_LEVELS];
    uint16_t* levels = local_levels;
    if (bc_len > JS_STACK_SCAN_LOCAL_LEVELS) {
      levels = static_cast<uint16_t*>(js_malloc(ctx, sizeof(uint16_t) * static_cast<size_t>(bc_len)));
      if (!levels) {
        *pstack_size = 0;
        return -1;
      }
    }
    memset(levels, 0xFF, sizeof(uint16_t) * static_cast<size_t>(bc_len));
    int size = stack_size_by_scan(bc_buf, bc_len, levels);
    if (levels != local_levels) js_free(ctx, levels);
    if (size >= 0) {
      *pstack_size = size;
      return 0;
    }
  }
  return stack_size_by_search(ctx, bc_buf, bc_len, pstack_size);
}

// ---- the driver -------------------------------------------------------------------------------------

// Rebuilds the scope chains from the variables: each scope's own variables
// newest first, followed by the chain of the enclosing scope. The argument
// scope's chain ends with ARGUMENT_LEVEL_END.
static void link_scope_chains(JSFunctionDef* fd) {
  for (int scope = 0; scope < fd->scope_count; scope++) fd->scopes[scope].first = -1;
  if (fd->has_parameter_expressions) fd->scopes[ARGUMENT_LEVEL].first = ARGUMENT_LEVEL_END;
  for (int idx = 0; idx < fd->var_count; idx++) {
    JSVarDef* vd = &fd->vars[idx];
    vd->scope_next = fd->scopes[vd->scope_level].first;
    fd->scopes[vd->scope_level].first = idx;
    fd->var_index.flags[idx] |= VAR_ON_CHAIN;
  }
  for (int scope = 2; scope < fd->scope_count; scope++) {
    JSVarScope* sd = &fd->scopes[scope];
    if (sd->first < 0 && sd->parent >= 0) sd->first = fd->scopes[sd->parent].first;
  }
  for (int idx = 0; idx < fd->var_count; idx++) {
    JSVarDef* vd = &fd->vars[idx];
    if (vd->scope_next < 0 && vd->scope_level > 1) {
      int parent = fd->scopes[vd->scope_level].parent;
      if (parent >= 0) vd->scope_next = fd->scopes[parent].first;
    }
  }
}

static size_t align8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

// Moves the definition's debug part (file name, first line, source text)
// into the record; the line table is the code's and comes with it.
static void take_debug(JSFunctionDef* fd, JSFunctionBytecode* b) {
  if (fd->js_mode & JS_MODE_STRIP) {
    JS_FreeAtom(fd->ctx, fd->filename);
  } else {
    b->has_debug = true;
    b->debug.filename = fd->filename;
    b->debug.line_num = fd->line_num;
    b->debug.source = fd->source;
    b->debug.source_len = fd->source_len;
    fd->source = nullptr;
    fd->source_len = 0;
  }
  fd->filename = JS_ATOM_NULL;
}

// The flags a record takes from its definition.
static void take_flags(JSContext* ctx, JSFunctionDef* fd, JSFunctionBytecode* b) {
  b->header.ref_count = 1;
  b->func_name = fd->func_name;
  fd->func_name = JS_ATOM_NULL;
  b->defined_arg_count = static_cast<uint16_t>(fd->defined_arg_count);
  b->has_prototype = fd->has_prototype;
  b->has_simple_parameter_list = fd->has_simple_parameter_list;
  b->js_mode = fd->js_mode;
  b->is_derived_class_constructor = fd->is_derived_class_constructor;
  b->func_kind = fd->func_kind;
  b->need_home_object = fd->home_object_var_idx >= 0 || fd->need_home_object;
  b->new_target_allowed = fd->new_target_allowed;
  b->super_call_allowed = fd->super_call_allowed;
  b->super_allowed = fd->super_allowed;
  b->arguments_allowed = fd->arguments_allowed;
  b->backtrace_barrier = fd->backtrace_barrier;
  b->realm = JS_DupContext(ctx);
}

// Moves count entries of a definition's array into the record's block at
// offset (*dst stays null for none) and frees the definition's array.
template <class T> static void move_array(JSContext* ctx, T** src, int* count, int* size, T** dst, int* dst_count,
                                          uint8_t* block, size_t offset) {
  *dst_count = *count;
  if (*count) {
    *dst = reinterpret_cast<T*>(block + offset);
    memcpy(*dst, *src, static_cast<size_t>(*count) * sizeof(T));
  }
  js_free(ctx, *src);
  *src = nullptr;
  *count = *size = 0;
}

// Moves the constant pool and the closure variables of the definition into
// the record at the offsets given.
static void take_pools(JSFunctionDef* fd, JSFunctionBytecode* b, uint8_t* block, size_t cpool_offset,
                       size_t closure_var_offset, bool keep_names) {
  JSContext* ctx = fd->ctx;
  move_array(ctx, &fd->cpool, &fd->cpool_count, &fd->cpool_size, &b->cpool, &b->cpool_count, block, cpool_offset);
  if (!keep_names) {
    // names that nothing reads at run time
    for (int i = 0; i < fd->closure_var_count; i++) {
      JS_FreeAtom(ctx, fd->closure_var[i].var_name);
      fd->closure_var[i].var_name = JS_ATOM_NULL;
    }
  }
  move_array(ctx, &fd->closure_var, &fd->closure_var_count, &fd->closure_var_size, &b->closure_var,
             &b->closure_var_count, block, closure_var_offset);
  js_name_index_free(ctx, &fd->closure_name_index);
  js_name_index_free(ctx, &fd->closure_key_index);
}

// The variable definitions, the line table, the stack depth, the field
// sites and the code of the definition into b, whose code is laid out at
// byte_code_offset of block and its definitions at vardefs_offset (kept
// where keep_vardefs). 0, or -1 with the error pending.
static int take_code(JSFunctionDef* fd, JSFunctionBytecode* b, uint8_t* block, size_t vardefs_offset,
                     size_t byte_code_offset, bool keep_vardefs, int stack_size) {
  JSContext* ctx = fd->ctx;
  if (fd->field_site_count && js_field_sites_alloc(ctx, b, static_cast<uint32_t>(fd->field_site_count))) return -1;
  b->byte_code_buf = block + byte_code_offset;
  b->byte_code_len = static_cast<int>(fd->byte_code.size);
  if (fd->byte_code.size) memcpy(b->byte_code_buf, fd->byte_code.buf, fd->byte_code.size);
  dbuf_free(&fd->byte_code);
  js_dbuf_init(ctx, &fd->byte_code);

  if (fd->arg_count + fd->var_count > 0) {
    if (!keep_vardefs) {
      // names that nothing reads at run time
      for (int i = 0; i < fd->var_count; i++) JS_FreeAtom(ctx, fd->vars[i].var_name);
      for (int i = 0; i < fd->arg_count; i++) JS_FreeAtom(ctx, fd->args[i].var_name);
    } else {
      b->vardefs = reinterpret_cast<JSVarDef*>(block + vardefs_offset);
      if (fd->arg_count) memcpy(b->vardefs, fd->args, fd->arg_count * sizeof(JSVarDef));
      if (fd->var_count) memcpy(b->vardefs + fd->arg_count, fd->vars, fd->var_count * sizeof(JSVarDef));
    }
    b->var_count = static_cast<uint16_t>(fd->var_count);
    b->arg_count = static_cast<uint16_t>(fd->arg_count);
    js_free(ctx, fd->args);
    js_free(ctx, fd->vars);
    js_name_index_free(ctx, &fd->var_index);
    fd->args = nullptr;
    fd->vars = nullptr;
    fd->arg_count = fd->arg_size = 0;
    fd->var_count = fd->var_size = 0;
  }
  b->stack_size = static_cast<uint16_t>(stack_size);

  if (!(fd->js_mode & JS_MODE_STRIP)) {
    // the table keeps its buffer when it cannot shrink
    uint8_t* buf =
        static_cast<uint8_t*>(js_realloc_rt(ctx->rt, fd->pc2line.buf, max_int(static_cast<int>(fd->pc2line.size), 1)));
    b->debug.pc2line_buf = buf ? buf : fd->pc2line.buf;
    b->debug.pc2line_len = static_cast<int>(fd->pc2line.size);
  } else {
    dbuf_free(&fd->pc2line);
  }
  js_dbuf_init(ctx, &fd->pc2line);
  return 0;
}

// The passes after variable resolution: labels and the peephole
// optimiser, the stack depth and the line table. 0, or -1 with the error
// pending.
static int finish_code(JSContext* ctx, JSFunctionDef* fd, int* stack_size) {
  if (resolve_labels(ctx, fd)) return -1;
  if (compute_stack_size(ctx, fd, stack_size) < 0) return -1;
  // Code that stays on the function's first line has an empty line table,
  // which must still exist: a missing table means "no line information".
  if (!(fd->js_mode & JS_MODE_STRIP) && !fd->pc2line.buf) dbuf_realloc(&fd->pc2line, 1);
  if (dbuf_error(&fd->pc2line)) {
    JS_ThrowOutOfMemory(ctx);
    return -1;
  }
  return 0;
}

static size_t vardefs_size(const JSFunctionDef* fd, bool keep_vardefs) {
  return keep_vardefs ? (fd->arg_count + fd->var_count) * sizeof(JSVarDef) : 0;
}

// What the passes after variable resolution read of a nested function's
// definition, packed into one block while its code waits for its first run.
// The definition itself (several hundred bytes, with the growth room of its
// arrays) is freed as soon as its variables are resolved, so that a function
// that never runs costs about what its final code would. What the code itself
// tells is not kept: each label's place and count of jumps, the number of
// jumps and of line markers are read back from it at the first run.
struct JSWaitingCode {
  int byte_code_len;
  int label_count;
  int line_num;
  // the definition's special variables, each its index plus one (0: none);
  // an index is below the 16-bit count of locals or arguments
  uint16_t var_object_idx;
  uint16_t arg_var_object_idx;
  uint16_t arguments_var_idx;
  uint16_t arguments_arg_idx;
  uint16_t func_var_idx;
  uint16_t this_var_idx;
  uint16_t new_target_var_idx;
  uint16_t this_active_func_var_idx;
  uint16_t home_object_var_idx;
  uint16_t arg_count;
  uint16_t var_count;
  uint8_t js_mode;
  uint8_t func_kind;
  bool has_simple_parameter_list;
  bool is_derived_class_constructor;
  bool has_eval_call;
  // then the arguments' and the locals' definitions, and the code
  // (compile-time numbering)
};

namespace {

JSVarDef* waiting_vardefs(JSWaitingCode* w) { return reinterpret_cast<JSVarDef*>(w + 1); }
uint8_t* waiting_byte_code(JSWaitingCode* w) {
  return reinterpret_cast<uint8_t*>(waiting_vardefs(w) + w->arg_count + w->var_count);
}

static_assert(alignof(JSVarDef) <= alignof(JSWaitingCode), "the parts of the block follow one another unpadded");

uint16_t waiting_index(int idx) {
  js_assert(idx >= -1 && idx < 0xffff);
  return static_cast<uint16_t>(idx + 1);
}
int definition_index(uint16_t idx) { return static_cast<int>(idx) - 1; }

// Reads back from the code of the variable pass what the label pass needs
// beside it: each label's place (just after its label instruction) and its
// count of jumps, the number of jumps and of line markers.
void read_labels_back(JSFunctionDef* fd) {
  const uint8_t* buf = fd->byte_code.buf;
  size_t len = fd->byte_code.size;
  for (size_t pos = 0; pos < len;) {
    int op = buf[pos];
    const JSOpCode& oi = compile_opcode_info(op);
    if (op == OP_label) {
      int label = static_cast<int>(get_u32(buf + pos + 1));
      js_assert(label >= 0 && label < fd->label_count);
      fd->label_slots[label].pos2 = static_cast<int>(pos) + 5;
    } else if (op == OP_line_num) {
      fd->line_number_size++;
    } else {
      int operand = -1;
      switch (oi.fmt) {
        case OP_FMT_label:
        case OP_FMT_label_u16: operand = 1; break;
        case OP_FMT_atom_label_u8:
        case OP_FMT_atom_label_u16: operand = 5; break;
        default: break;
      }
      if (operand > 0) {
        int label = static_cast<int>(get_u32(buf + pos + operand));
        js_assert(label >= 0 && label < fd->label_count);
        fd->label_slots[label].ref_count++;
        fd->jump_size++;
      }
    }
    pos += oi.size;
  }
}

// Moves what the later passes read out of fd into a new block; fd keeps the
// rest. Null (fd unchanged) for want of memory.
JSWaitingCode* take_waiting_code(JSFunctionDef* fd) {
  JSContext* ctx = fd->ctx;
  size_t size = sizeof(JSWaitingCode) + static_cast<size_t>(fd->arg_count + fd->var_count) * sizeof(JSVarDef) +
                fd->byte_code.size;
  JSWaitingCode* w = static_cast<JSWaitingCode*>(js_malloc(ctx, size));
  if (!w) return nullptr;
  w->byte_code_len = static_cast<int>(fd->byte_code.size);
  w->label_count = fd->label_count;
  w->line_num = fd->line_num;
  w->var_object_idx = waiting_index(fd->var_object_idx);
  w->arg_var_object_idx = waiting_index(fd->arg_var_object_idx);
  w->arguments_var_idx = waiting_index(fd->arguments_var_idx);
  w->arguments_arg_idx = waiting_index(fd->arguments_arg_idx);
  w->func_var_idx = waiting_index(fd->func_var_idx);
  w->this_var_idx = waiting_index(fd->this_var_idx);
  w->new_target_var_idx = waiting_index(fd->new_target_var_idx);
  w->this_active_func_var_idx = waiting_index(fd->this_active_func_var_idx);
  w->home_object_var_idx = waiting_index(fd->home_object_var_idx);
  w->arg_count = static_cast<uint16_t>(fd->arg_count);
  w->var_count = static_cast<uint16_t>(fd->var_count);
  w->js_mode = fd->js_mode;
  w->func_kind = fd->func_kind;
  w->has_simple_parameter_list = fd->has_simple_parameter_list;
  w->is_derived_class_constructor = fd->is_derived_class_constructor;
  w->has_eval_call = fd->has_eval_call;

  // the names, the atoms of the code and the code move to the block
  JSVarDef* defs = waiting_vardefs(w);
  if (fd->arg_count) memcpy(defs, fd->args, static_cast<size_t>(fd->arg_count) * sizeof(JSVarDef));
  if (fd->var_count) memcpy(defs + fd->arg_count, fd->vars, static_cast<size_t>(fd->var_count) * sizeof(JSVarDef));
  js_free(ctx, fd->args);
  js_free(ctx, fd->vars);
  fd->args = fd->vars = nullptr;
  fd->arg_count = fd->arg_size = fd->var_count = fd->var_size = 0;
  if (fd->byte_code.size) memcpy(waiting_byte_code(w), fd->byte_code.buf, fd->byte_code.size);
  dbuf_free(&fd->byte_code);
  js_dbuf_init(ctx, &fd->byte_code);
  return w;
}

// A copy of the array, each name with a reference more; false for want of
// memory (nothing kept).
bool copy_vardefs(JSContext* ctx, const JSVarDef* src, int count, JSVarDef** dst, int* dst_count, int* dst_size) {
  if (!count) return true;
  *dst = static_cast<JSVarDef*>(js_malloc(ctx, static_cast<size_t>(count) * sizeof(JSVarDef)));
  if (!*dst) return false;
  memcpy(*dst, src, static_cast<size_t>(count) * sizeof(JSVarDef));
  for (int i = 0; i < count; i++) JS_DupAtom(ctx, src[i].var_name);
  *dst_count = *dst_size = count;
  return true;
}

// A definition for the passes after variable resolution, made from w, which
// is left as it is: an attempt that fails (for want of memory, or a stack
// deeper than code may have) only frees its definition, and the next run
// tries again. Null for want of memory.
JSFunctionDef* waiting_def(JSContext* ctx, JSWaitingCode* w) {
  JSFunctionDef* fd = static_cast<JSFunctionDef*>(js_mallocz(ctx, sizeof(JSFunctionDef)));
  if (!fd) return nullptr;
  fd->ctx = ctx;
  init_list_head(&fd->child_list);
  fd->func_name = JS_ATOM_NULL;
  fd->filename = JS_ATOM_NULL;
  fd->scopes = fd->def_scope_array;
  fd->scope_size = 4;
  js_dbuf_init(ctx, &fd->byte_code);
  js_dbuf_init(ctx, &fd->pc2line);
  fd->line_num = w->line_num;
  fd->var_object_idx = definition_index(w->var_object_idx);
  fd->arg_var_object_idx = definition_index(w->arg_var_object_idx);
  fd->arguments_var_idx = definition_index(w->arguments_var_idx);
  fd->arguments_arg_idx = definition_index(w->arguments_arg_idx);
  fd->func_var_idx = definition_index(w->func_var_idx);
  fd->eval_ret_idx = -1;
  fd->this_var_idx = definition_index(w->this_var_idx);
  fd->new_target_var_idx = definition_index(w->new_target_var_idx);
  fd->this_active_func_var_idx = definition_index(w->this_active_func_var_idx);
  fd->home_object_var_idx = definition_index(w->home_object_var_idx);
  fd->js_mode = w->js_mode;
  fd->func_kind = w->func_kind;
  fd->has_simple_parameter_list = w->has_simple_parameter_list;
  fd->is_derived_class_constructor = w->is_derived_class_constructor;
  fd->has_eval_call = w->has_eval_call;

  const JSVarDef* defs = waiting_vardefs(w);
  if (!copy_vardefs(ctx, defs, w->arg_count, &fd->args, &fd->arg_count, &fd->arg_size) ||
      !copy_vardefs(ctx, defs + w->arg_count, w->var_count, &fd->vars, &fd->var_count, &fd->var_size))
    goto fail;
  if (w->label_count) {
    fd->label_slots = static_cast<LabelSlot*>(js_malloc(ctx, sizeof(LabelSlot) * static_cast<size_t>(w->label_count)));
    if (!fd->label_slots) goto fail;
    for (int i = 0; i < w->label_count; i++) fd->label_slots[i] = {0, -1, -1, -1, nullptr};
    fd->label_count = fd->label_size = w->label_count;
  }
  if (dbuf_put(&fd->byte_code, waiting_byte_code(w), static_cast<size_t>(w->byte_code_len))) goto fail;
  js_dup_code_atoms(ctx, fd->byte_code.buf, fd->byte_code.size);
  read_labels_back(fd);
  return fd;
fail:
  js_free_function_def(ctx, fd);
  return nullptr;
}

}  // namespace

void js_waiting_code_free(JSRuntime* rt, JSWaitingCode* w) {
  const JSVarDef* defs = waiting_vardefs(w);
  for (int i = 0; i < w->arg_count + w->var_count; i++) js_drop_atom(rt, defs[i].var_name);
  js_free_code_atoms(rt, waiting_byte_code(w), static_cast<size_t>(w->byte_code_len), false);
  js_free_rt(rt, w);
}

// The record of a nested function whose code waits for its first run: its
// variables are resolved (its captures are in its closure variables and
// marked in its parents), its constant pool holds its children, and its
// waiting code keeps what the later passes read; the definition is freed.
static JSValue create_lazy_record(JSContext* ctx, JSFunctionDef* fd) {
  bool strip = (fd->js_mode & JS_MODE_STRIP) != 0;
  size_t function_size = strip ? offsetof(JSFunctionBytecode, debug) : sizeof(JSFunctionBytecode);
  size_t cpool_offset = align8(function_size);
  function_size = cpool_offset + fd->cpool_count * sizeof(JSValue);
  size_t closure_var_offset = align8(function_size);
  function_size = closure_var_offset + fd->closure_var_count * sizeof(JSClosureVar);
  JSFunctionBytecode* b = static_cast<JSFunctionBytecode*>(js_mallocz(ctx, function_size));
  JSWaitingCode* w = b ? take_waiting_code(fd) : nullptr;
  if (!w) {
    js_free(ctx, b);
    js_free_function_def(ctx, fd);
    return JS_EXCEPTION;
  }
  uint8_t* block = reinterpret_cast<uint8_t*>(b);
  take_flags(ctx, fd, b);
  take_pools(fd, b, block, cpool_offset, closure_var_offset, !strip || fd->has_eval_call);
  take_debug(fd, b);
  b->waiting_code = w;
  add_gc_object(ctx->rt, &b->header, JS_GC_OBJ_TYPE_FUNCTION_BYTECODE);
  js_free_function_def(ctx, fd);  // unlinks it from its parent
  return JS_MKPTR(JS_TAG_FUNCTION_BYTECODE, b);
}

int js_bytecode_make_code_slow(JSContext*, JSFunctionBytecode* b) {
  JSWaitingCode* w = b->waiting_code;
  // the code belongs to the function's realm whoever calls it first
  JSContext* ctx = b->realm;
  JSFunctionDef* fd = waiting_def(ctx, w);
  if (!fd) {
    JS_ThrowOutOfMemory(ctx);
    return -1;
  }
  int stack_size;
  bool keep_vardefs = !(fd->js_mode & JS_MODE_STRIP) || fd->has_eval_call;
  int ret = -1;
  if (finish_code(ctx, fd, &stack_size) == 0) {
    size_t byte_code_offset = align8(vardefs_size(fd, keep_vardefs));
    size_t block_size = byte_code_offset + fd->byte_code.size;
    uint8_t* block = static_cast<uint8_t*>(js_malloc(ctx, block_size ? block_size : 1));
    if (block) {
      if (take_code(fd, b, block, 0, byte_code_offset, keep_vardefs, stack_size) == 0) {
        // the block starts with the definitions where they are kept
        js_assert(b->vardefs ? reinterpret_cast<uint8_t*>(b->vardefs) == block : b->byte_code_buf == block);
        b->code_apart = 1;
        ret = 0;
      } else {
        // take_code fails before it moves anything
        b->byte_code_buf = nullptr;
        b->byte_code_len = 0;
        js_free(ctx, block);
      }
    }
  }
  js_free_function_def(ctx, fd);
  if (ret == 0) {
    js_waiting_code_free(ctx->rt, w);
    b->waiting_code = nullptr;
  }
  return ret;
}

// Children first: a child's variable resolution marks what it captures in
// its parents before their own. nested: fd is a child, whose code may wait
// for its first run.
static JSValue create_function(JSContext* ctx, JSFunctionDef* fd, bool nested) {
  int stack_size;
  link_scope_chains(fd);

  // a function that calls eval directly keeps every variable the eval may name
  if (fd->has_eval_call && add_eval_variables(ctx, fd)) goto fail;
  // a module's top-level variables live in the module record's cells
  if (fd->module && add_module_variables(ctx, fd)) goto fail;

  {
    list_head *el, *el1;
    list_for_each_safe(el, el1, &fd->child_list) {
      JSFunctionDef* fd1 = list_entry(el, JSFunctionDef, link);
      int cpool_idx = fd1->parent_cpool_idx;
      js_assert(cpool_idx >= 0);
      JSValue func_obj = create_function(ctx, fd1, true);  // unlinks fd1
      if (JS_IsException(func_obj)) goto fail;
      // the slot the parser reserved for it
      JS_FreeValue(ctx, fd->cpool[cpool_idx]);
      fd->cpool[cpool_idx] = func_obj;
    }
  }

  if (resolve_variables(ctx, fd)) goto fail;
  if (nested && !fd->runs_at_once) return create_lazy_record(ctx, fd);
  if (finish_code(ctx, fd, &stack_size)) goto fail;

  {
    // one block: the record (without its debug part when stripped), the
    // constant pool, the variable definitions, the closure variables, the code
    bool strip = (fd->js_mode & JS_MODE_STRIP) != 0;
    bool keep_vardefs = !strip || fd->has_eval_call;
    size_t function_size = strip ? offsetof(JSFunctionBytecode, debug) : sizeof(JSFunctionBytecode);
    size_t cpool_offset = align8(function_size);
    function_size = cpool_offset + fd->cpool_count * sizeof(JSValue);
    size_t vardefs_offset = align8(function_size);
    function_size = vardefs_offset + vardefs_size(fd, keep_vardefs);
    size_t closure_var_offset = align8(function_size);
    function_size = closure_var_offset + fd->closure_var_count * sizeof(JSClosureVar);
    size_t byte_code_offset = function_size;
    function_size += fd->byte_code.size;

    JSFunctionBytecode* b = static_cast<JSFunctionBytecode*>(js_mallocz(ctx, function_size));
    if (!b) goto fail;
    uint8_t* block = reinterpret_cast<uint8_t*>(b);
    if (take_code(fd, b, block, vardefs_offset, byte_code_offset, keep_vardefs, stack_size)) {
      js_free(ctx, b);
      goto fail;
    }
    take_flags(ctx, fd, b);
    take_pools(fd, b, block, cpool_offset, closure_var_offset, keep_vardefs);
    take_debug(fd, b);
    add_gc_object(ctx->rt, &b->header, JS_GC_OBJ_TYPE_FUNCTION_BYTECODE);
    js_free_function_def(ctx, fd);  // unlinks it from its parent
    return JS_MKPTR(JS_TAG_FUNCTION_BYTECODE, b);
  }

fail:
  js_free_function_def(ctx, fd);
  return JS_EXCEPTION;
}

JSValue js_create_function(JSContext* ctx, JSFunctionDef* fd) { return create_function(ctx, fd, false); }
