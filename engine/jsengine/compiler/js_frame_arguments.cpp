// Functions that make no arguments object: the test over the resolved code
// and the list of the instructions that replace the uses of `arguments`.
#include "engine/jsengine/compiler/js_frame_arguments.h"

#include <string.h>

#include <algorithm>

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

// Whether the instruction is a plain step of straight-line code: it takes
// exactly its popped values and leaves its pushed ones, and the next
// instruction is the only one that can follow it (an exception leaves the
// frame's value stack behind anyway).
static bool runs_straight_on(int op, const JSOpCode& oi) {
  switch (oi.fmt) {
    case OP_FMT_label:
    case OP_FMT_label_u16:
    case OP_FMT_atom_label_u8:
    case OP_FMT_atom_label_u16: return false;  // labels, jumps, with-lookups
    default: break;
  }
  switch (op) {
    case OP_invalid:
    case OP_return:
    case OP_return_undef:
    case OP_return_async:
    case OP_throw:
    case OP_throw_error:
    case OP_ret:
    case OP_tail_call:
    case OP_tail_call_method:
    case OP_eval:
    case OP_apply_eval:
    // instructions that reach into the stack below their own operands or
    // suspend the frame
    case OP_copy_data_properties:
    case OP_for_in_start:
    case OP_for_of_start:
    case OP_for_await_of_start:
    case OP_for_in_next:
    case OP_for_of_next:
    case OP_iterator_check_object:
    case OP_iterator_get_value_done:
    case OP_iterator_close:
    case OP_iterator_close_return:
    case OP_iterator_next:
    case OP_iterator_call:
    case OP_initial_yield:
    case OP_yield:
    case OP_yield_star:
    case OP_async_yield_star:
    case OP_await: return false;
    default: return true;
  }
}

// The instruction that takes the value a read of the local at `pos` pushed,
// and what it becomes; -1 when the value goes anywhere else. The walk keeps
// the number of stack entries from that value up: the first instruction
// that pops it is its use.
static int use_of_read(const uint8_t* buf, int len, int pos, int* use_op) {
  int depth = 1;
  for (pos += compile_opcode_info(OP_get_loc).size; pos < len;) {
    int op = buf[pos];
    const JSOpCode& oi = compile_opcode_info(op);
    if (op != OP_line_num) {
      if (!runs_straight_on(op, oi)) return -1;
      int n_pop = oi.n_pop;
      if (oi.fmt == OP_FMT_npop || oi.fmt == OP_FMT_npop_u16) n_pop += static_cast<int>(get_u16(buf + pos + 1));
      if (n_pop >= depth) {
        if (op == OP_get_field && depth == 1 && get_u32(buf + pos + 1) == JS_ATOM_length)
          *use_op = OP_get_arguments_length;
        else if (op == OP_get_array_el && depth == 2)
          *use_op = OP_get_argument;
        else if (op == OP_call_method && depth == 1 && get_u16(buf + pos + 1) == 2)
          *use_op = OP_apply_arguments;
        else
          return -1;
        return pos;
      }
      depth += oi.n_push - n_pop;
    }
    pos += oi.size;
  }
  return -1;
}

// The function's own shape: what rules the plan out before any use is
// looked at.
static bool may_read_frame_arguments(JSContext* ctx, JSFunctionDef* s, bool mapped) {
  int idx = s->arguments_var_idx;
  if (idx < 0 || ctx->debug_mode || s->has_eval_call || s->arguments_arg_idx >= 0 || s->func_kind != JS_FUNC_NORMAL ||
      s->vars[idx].is_captured)
    return false;
  if (!mapped) {
    for (int i = 0; i < s->arg_count; i++)
      if (s->args[i].is_captured) return false;
  }
  return true;
}

namespace {

// The arguments local and the locals that only ever hold its value: each
// written once, `var a = arguments`, in the code every call runs first (no
// label or jump before it, so nothing runs ahead of it or comes back to
// before it), and read only after it.
struct ArgumentNames {
  static constexpr int kMaxCopies = 4;
  int local;
  int copy_var[kMaxCopies];
  int copy_def[kMaxCopies];  // the position of the copy's read of the arguments local
  int copies = 0;

  // the copy that the position writes, or -1
  int copy_at(int pos) const {
    for (int i = 0; i < copies; i++)
      if (copy_def[i] == pos) return i;
    return -1;
  }
  int copy_of(int var) const {
    for (int i = 0; i < copies; i++)
      if (copy_var[i] == var) return i;
    return -1;
  }
};

void find_copies(const JSFunctionDef* s, const uint8_t* buf, int len, ArgumentNames* names) {
  for (int pos = 0; pos < len; pos += compile_opcode_info(buf[pos]).size) {
    int op = buf[pos];
    if (!runs_straight_on(op, compile_opcode_info(op))) return;
    if (op != OP_get_loc || static_cast<int>(get_u16(buf + pos + 1)) != names->local) continue;
    int next = pos + compile_opcode_info(OP_get_loc).size;
    if (next >= len || buf[next] != OP_put_loc) continue;
    int var = static_cast<int>(get_u16(buf + next + 1));
    const JSVarDef& vd = s->vars[var];
    if (var == names->local || vd.is_captured || vd.is_lexical || vd.is_const || names->copy_of(var) >= 0 ||
        names->copies == ArgumentNames::kMaxCopies)
      continue;  // left as a use of its own, which turns the plan down
    names->copy_var[names->copies] = var;
    names->copy_def[names->copies] = pos;
    names->copies++;
  }
}

}  // namespace

// Appends a pair: a read and what replaces its use.
static bool add_use_pair(JSContext* ctx, JSFrameArgumentUses* uses, JSFrameArgumentUse read, JSFrameArgumentUse use) {
  if (uses->count + 2 > uses->size) {
    int size = uses->size * 2;
    auto* items = static_cast<JSFrameArgumentUse*>(js_malloc_rt(ctx->rt, sizeof(JSFrameArgumentUse) * size));
    if (!items) return false;
    memcpy(items, uses->items, sizeof(JSFrameArgumentUse) * uses->count);
    if (uses->items != uses->own) js_free_rt(ctx->rt, uses->items);
    uses->items = items;
    uses->size = size;
  }
  uses->items[uses->count++] = read;
  uses->items[uses->count++] = use;
  return true;
}

bool js_find_frame_argument_uses(JSContext* ctx, JSFunctionDef* s, JSFrameArgumentUses* uses) {
  bool mapped = !(s->js_mode & JS_MODE_STRICT) && s->has_simple_parameter_list;
  if (!may_read_frame_arguments(ctx, s, mapped)) return false;
  const uint8_t* buf = s->byte_code.buf;
  const int len = static_cast<int>(s->byte_code.size);
  ArgumentNames names;
  names.local = s->arguments_var_idx;
  find_copies(s, buf, len, &names);

  // every instruction that names one of them is a read with a use of the
  // forms above, or a copy's one write
  for (int pos = 0; pos < len; pos += compile_opcode_info(buf[pos]).size) {
    int op = buf[pos];
    const JSOpCode& oi = compile_opcode_info(op);
    if (oi.fmt == OP_FMT_atom_label_u8 || oi.fmt == OP_FMT_atom_label_u16) goto refuse;  // with
    if (oi.fmt == OP_FMT_loc) {
      int var = static_cast<int>(get_u16(buf + pos + 1));
      int copy = var == names.local ? -1 : names.copy_of(var);
      if (var != names.local && copy < 0) continue;
      if (copy >= 0 && op == OP_put_loc && pos == names.copy_def[copy] + 3) continue;  // taken with its read
      if (op != OP_get_loc || (copy >= 0 && pos < names.copy_def[copy])) goto refuse;
      bool ok;
      if (var == names.local && names.copy_at(pos) >= 0) {
        // the copy goes with its write
        ok = add_use_pair(ctx, uses, {pos, OP_nop}, {pos + 3, OP_nop});
      } else {
        int use_op;
        int use_pos = use_of_read(buf, len, pos, &use_op);
        ok = use_pos >= 0 && add_use_pair(ctx, uses, {pos, OP_nop}, {use_pos, use_op});
      }
      if (!ok) goto refuse;
    } else if (op == OP_make_loc_ref) {
      int var = static_cast<int>(get_u16(buf + pos + 5));
      if (var == names.local || names.copy_of(var) >= 0) goto refuse;
    } else if (!mapped && (op == OP_put_arg || op == OP_set_arg || op == OP_make_arg_ref)) {
      goto refuse;  // the unmapped object would keep the values as passed
    }
  }
  // a read inside another's key puts its pair between the other's two
  std::sort(uses->items, uses->items + uses->count,
            [](const JSFrameArgumentUse& a, const JSFrameArgumentUse& b) { return a.pos < b.pos; });
  return true;
refuse:
  js_free_frame_argument_uses(ctx, uses);
  return false;
}

void js_free_frame_argument_uses(JSContext* ctx, JSFrameArgumentUses* uses) {
  if (uses->items != uses->own) js_free_rt(ctx->rt, uses->items);
  uses->items = uses->own;
  uses->size = JSFrameArgumentUses::kOwnSize;
  uses->count = 0;
}
