// Label resolution and the peephole optimiser: the third pass over a
// function definition, which writes its final code. The function's
// prologue initialises its special variables; jumps get relative offsets
// in the shortest encoding that fits and chains of jumps go straight to
// their real targets; dead code after unconditional transfers goes; a
// fixed set of rules replaces common instruction sequences by shorter or
// faster ones; variable accesses, calls and small constants take their
// short opcodes; and the positions of line changes are collected for the
// line-number table. Jump sizes are chosen during the walk and improved by
// a shrinking pass once every address is known.
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/compiler/js_frame_arguments.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_memory.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

// ---- dead code and jump targets --------------------------------------------------------------------

int skip_dead_code(JSFunctionDef* s, const uint8_t* bc_buf, int bc_len, int pos, int* linep) {
  while (pos < bc_len) {
    int op = bc_buf[pos];
    const JSOpCode& oi = compile_opcode_info(op);
    if (op == OP_line_num) {
      *linep = static_cast<int>(get_u32(bc_buf + pos + 1));
    } else if (op == OP_label) {
      int label = static_cast<int>(get_u32(bc_buf + pos + 1));
      // code resumes at a label that something still jumps to
      if (update_label(s, label, 0) > 0) break;
      js_assert(s->label_slots[label].first_reloc == NULL);
    } else {
      switch (oi.fmt) {
        case OP_FMT_label:
        case OP_FMT_label_u16: update_label(s, static_cast<int>(get_u32(bc_buf + pos + 1)), -1); break;
        case OP_FMT_atom_label_u8:
        case OP_FMT_atom_label_u16: update_label(s, static_cast<int>(get_u32(bc_buf + pos + 5)), -1); [[fallthrough]];
        case OP_FMT_atom:
        case OP_FMT_atom_u8:
        case OP_FMT_atom_u16: JS_FreeAtom(s->ctx, get_u32(bc_buf + pos + 1)); break;
        default: break;
      }
    }
    pos += oi.size;
  }
  return pos < bc_len ? pos : bc_len;
}

// The label a jump to `label` really reaches, following gotos at most 10
// times, with the opcode found there: OP_return_undef for drops followed by
// it, OP_goto when the chain was cut. The reference moves to the result.
static int find_jump_target(JSFunctionDef* s, int label, int* pop, int* pline) {
  const uint8_t* buf = s->byte_code.buf;
  int len = static_cast<int>(s->byte_code.size);
  int op = OP_goto;
  update_label(s, label, -1);
  for (int i = 0; i < 10; i++) {
    js_assert(label >= 0 && label < s->label_count);
    int pos = s->label_slots[label].pos2;
    js_assert(pos >= 0);
    for (;;) {
      op = pos < len ? static_cast<int>(buf[pos]) : static_cast<int>(OP_invalid);
      if (op == OP_line_num || op == OP_label) {
        if (op == OP_line_num && pline) *pline = static_cast<int>(get_u32(buf + pos + 1));
        pos += 5;
        continue;
      }
      break;
    }
    if (op == OP_goto) {
      label = static_cast<int>(get_u32(buf + pos + 1));
      continue;
    }
    if (op == OP_drop) {
      // drops before a plain return do not matter
      while (pos < len && buf[pos] == OP_drop) pos++;
      if (pos < len && buf[pos] == OP_return_undef) op = OP_return_undef;
    }
    goto done;
  }
  op = OP_goto;  // a cycle or a very long chain: jump to where it stopped
done:
  *pop = op;
  update_label(s, label, +1);
  return label;
}

// Whether execution from pos reaches the label without running anything.
static bool code_has_label(const CodeContext* s, int pos, int label) {
  while (pos < s->bc_len) {
    int op = s->bc_buf[pos];
    if (op == OP_line_num) {
      pos += 5;
      continue;
    }
    if (op == OP_label) {
      if (static_cast<int>(get_u32(s->bc_buf + pos + 1)) == label) return true;
      pos += 5;
      continue;
    }
    if (op == OP_goto) return static_cast<int>(get_u32(s->bc_buf + pos + 1)) == label;
    break;
  }
  return false;
}

// Queues an operand of the output for patching once the label is placed.
// Entries of placed labels wait in *spare for the next jumps: a function's
// forward jumps are mostly placed soon, so a few entries serve them all.
static RelocEntry* add_reloc(JSContext* ctx, RelocEntry** spare, LabelSlot* ls, uint32_t addr, int size) {
  RelocEntry* re = *spare;
  if (re) {
    *spare = re->next;
  } else {
    re = static_cast<RelocEntry*>(js_malloc(ctx, sizeof(*re)));
    if (!re) return nullptr;
  }
  re->addr = addr;
  re->size = size;
  re->next = ls->first_reloc;
  ls->first_reloc = re;
  return re;
}

static void free_relocs(JSContext* ctx, JSFunctionDef* s) {
  for (int i = 0; i < s->label_count; i++) {
    LabelSlot* ls = &s->label_slots[i];
    for (RelocEntry *re = ls->first_reloc, *next; re; re = next) {
      next = re->next;
      js_free(ctx, re);
    }
    ls->first_reloc = nullptr;
  }
}

// Records that the code from pc on belongs to the line.
static void add_pc2line_info(JSFunctionDef* s, uint32_t pc, int line_num) {
  if (s->line_number_slots && s->line_number_count < s->line_number_size &&
      pc >= static_cast<uint32_t>(s->line_number_last_pc) && line_num != s->line_number_last) {
    s->line_number_slots[s->line_number_count].pc = pc;
    s->line_number_slots[s->line_number_count].line_num = line_num;
    s->line_number_count++;
    s->line_number_last_pc = static_cast<int>(pc);
    s->line_number_last = line_num;
  }
}

// ---- the pass ----------------------------------------------------------------------------------------

namespace {

// The walk's output and line state.
struct LabelState {
  JSContext* ctx;
  JSFunctionDef* s;
  DynBuf out;
  int line_num;

  uint32_t size() const { return static_cast<uint32_t>(out.size); }
  // every instruction written notes the current line first
  void mark() { add_pc2line_info(s, size(), line_num); }
  // the line of the last marker a matched sequence skipped
  void take_line(const CodeContext& cc) {
    if (cc.line_num >= 0) line_num = cc.line_num;
  }
  // an atom operand taken over from the input
  void put_atom(JSAtom atom) {
    if (dbuf_put_u32(&out, atom)) JS_FreeAtom(ctx, atom);
  }
  // A named read or write (get_field, get_field2, put_field) in its final
  // form: the atom taken over, then the instruction's own entry of the
  // function's lookup table. Past the operand's range the remaining sites
  // share the last entry, which is only slower: an entry is checked against
  // the key and the shapes before it is used.
  void put_field_site(int op, JSAtom atom) {
    dbuf_putc(&out, static_cast<uint8_t>(op == OP_get_field    ? OP_get_field_site
                                         : op == OP_get_field2 ? OP_get_field2_site
                                                               : OP_put_field_site));
    put_atom(atom);
    dbuf_put_u16(&out, static_cast<uint16_t>(s->field_site_count < JS_FIELD_SITES_MAX ? s->field_site_count
                                                                                      : JS_FIELD_SITES_MAX - 1));
    if (s->field_site_count < JS_FIELD_SITES_MAX) s->field_site_count++;
  }
  void fail() { out.error = 1; }
  // the patched entries of placed labels, for the next jumps
  RelocEntry* spare_relocs = nullptr;

  // The instructions that the uses of `arguments` reading the frame
  // replace (js_frame_arguments.h), in code order, and the next of them.
  const JSFrameArgumentUses* arg_uses = nullptr;
  int next_arg_use = 0;
  // Whether the instruction at pos is one of them (nothing is written).
  bool is_arg_use(int pos) const {
    for (int i = next_arg_use; i < arg_uses->count && arg_uses->items[i].pos <= pos; i++)
      if (arg_uses->items[i].pos == pos) return true;
    return false;
  }
  // Whether the instruction at pos is one of them; if so, what takes its
  // place is written: nothing for a read of the local or a copy, the use
  // with the arguments local as its operand.
  bool put_arg_use(const uint8_t* bc_buf, int pos) {
    // (the entries of dead code that was skipped go with it)
    while (next_arg_use < arg_uses->count && arg_uses->items[next_arg_use].pos < pos) next_arg_use++;
    if (next_arg_use == arg_uses->count || arg_uses->items[next_arg_use].pos != pos) return false;
    int use_op = arg_uses->items[next_arg_use++].op;
    if (use_op != OP_nop) {
      if (bc_buf[pos] == OP_get_field) JS_FreeAtom(ctx, get_u32(bc_buf + pos + 1));
      mark();
      dbuf_putc(&out, static_cast<uint8_t>(use_op));
      dbuf_put_u16(&out, static_cast<uint16_t>(s->arguments_var_idx));
    }
    return true;
  }
};

// Appends a jump slot; the table was sized by the resolution pass's count.
JumpSlot* new_jump_slot(JSFunctionDef* s) {
  if (s->jump_count >= s->jump_size) {
    // a count that fell short: grow rather than write past the table
    if (js_resize_array(s->ctx, reinterpret_cast<void**>(&s->jump_slots), sizeof(s->jump_slots[0]), &s->jump_size,
                        s->jump_count + 1))
      return nullptr;
  }
  return &s->jump_slots[s->jump_count++];
}

// The longest output that `input` bytes of input can become: a field
// access grows from 5 bytes to 7 with its site number, and nothing else
// the pass writes is longer than what it came from.
int forward_output_bound(int input) { return input + (2 * input + 4) / 5; }

// Writes a jump to the label in its shortest form; p is the jump's position
// in the input (for the distance estimate of a forward jump).
void write_jump(LabelState* st, int op, int label, int p) {
  JSFunctionDef* s = st->s;
  DynBuf* bc = &st->out;
  js_assert(label >= 0 && label < s->label_count);
  LabelSlot* ls = &s->label_slots[label];
  JumpSlot* jp = new_jump_slot(s);
  if (!jp) {
    st->fail();
    return;
  }
  jp->op = op;
  jp->size = 4;
  jp->pos = static_cast<int>(st->size()) + 1;
  jp->label = label;
  bool short_form = op == OP_if_false || op == OP_if_true || op == OP_goto;
  if (ls->addr == -1) {
    // forward: the output's distance is not known yet, only bounded by the
    // input's. Most instructions come out no longer than they went in, but
    // a field access takes its site number (5 bytes in, 7 out), so the
    // output may be up to 7/5 of the input: the short forms are taken only
    // when that bound fits, and shrink_jumps shrinks the others once every
    // address is known.
    int diff = forward_output_bound(ls->pos2 - p - 1);
    if (diff < 128 && short_form) {
      jp->size = 1;
      jp->op = op + (OP_if_false8 - OP_if_false);
      dbuf_putc(bc, static_cast<uint8_t>(jp->op));
      dbuf_putc(bc, 0);
      if (!add_reloc(st->ctx, &st->spare_relocs, ls, st->size() - 1, 1)) st->fail();
      return;
    }
    if (diff < 32768 && op == OP_goto) {
      jp->size = 2;
      jp->op = OP_goto16;
      dbuf_putc(bc, OP_goto16);
      dbuf_put_u16(bc, 0);
      if (!add_reloc(st->ctx, &st->spare_relocs, ls, st->size() - 2, 2)) st->fail();
      return;
    }
  } else {
    int diff = ls->addr - static_cast<int>(st->size()) - 1;
    if (diff == static_cast<int8_t>(diff) && short_form) {
      jp->size = 1;
      jp->op = op + (OP_if_false8 - OP_if_false);
      dbuf_putc(bc, static_cast<uint8_t>(jp->op));
      dbuf_putc(bc, static_cast<uint8_t>(diff));
      return;
    }
    if (diff == static_cast<int16_t>(diff) && op == OP_goto) {
      jp->size = 2;
      jp->op = OP_goto16;
      dbuf_putc(bc, OP_goto16);
      dbuf_put_u16(bc, static_cast<uint16_t>(diff));
      return;
    }
  }
  dbuf_putc(bc, static_cast<uint8_t>(op));
  dbuf_put_u32(bc, static_cast<uint32_t>(ls->addr - static_cast<int>(st->size())));
  if (ls->addr == -1 && !add_reloc(st->ctx, &st->spare_relocs, ls, st->size() - 4, 4)) st->fail();
}

// Places a label at the current output position and patches the operands
// that waited for it.
void place_label(LabelState* st, int label) {
  JSFunctionDef* s = st->s;
  js_assert(label >= 0 && label < s->label_count);
  LabelSlot* ls = &s->label_slots[label];
  js_assert(ls->addr == -1);
  ls->addr = static_cast<int>(st->size());
  for (RelocEntry *re = ls->first_reloc, *next; re; re = next) {
    next = re->next;
    int diff = ls->addr - static_cast<int>(re->addr);
    // after a failed append the positions are not to be trusted
    if (!dbuf_error(&st->out)) {
      uint8_t* p = st->out.buf + re->addr;
      switch (re->size) {
        case 4: put_u32(p, static_cast<uint32_t>(diff)); break;
        case 2:
          js_assert(diff == static_cast<int16_t>(diff));
          put_u16(p, static_cast<uint32_t>(diff));
          break;
        case 1:
          js_assert(diff == static_cast<int8_t>(diff));
          put_u8(p, static_cast<uint32_t>(diff));
          break;
      }
    }
    re->next = st->spare_relocs;
    st->spare_relocs = re;
  }
  ls->first_reloc = nullptr;
}

// Now that every address is known, 32-bit jumps that fit take 8 or 16
// bits; the code after each shrunk operand moves down.
void shrink_jumps(JSFunctionDef* s, DynBuf* bc) {
  bool changed = false;
  for (int i = 0; i < s->jump_count; i++) {
    JumpSlot* jp = &s->jump_slots[i];
    int op = jp->op;
    int delta;
    if (op == OP_goto16)
      delta = 1;
    else if (op == OP_if_false || op == OP_if_true || op == OP_goto)
      delta = 3;
    else
      continue;
    int pos = jp->pos;
    int diff = s->label_slots[jp->label].addr - pos;
    if (diff >= -128 && diff <= 127 + delta) {
      jp->size = 1;
      jp->op = op == OP_goto16 ? OP_goto8 : op + (OP_if_false8 - OP_if_false);
    } else if (diff == static_cast<int16_t>(diff) && op == OP_goto) {
      jp->size = 2;
      jp->op = OP_goto16;
      delta = 2;
    } else {
      continue;
    }
    bc->buf[pos - 1] = static_cast<uint8_t>(jp->op);
    memmove(bc->buf + pos + jp->size, bc->buf + pos + jp->size + delta, bc->size - pos - jp->size - delta);
    bc->size -= delta;
    changed = true;
    for (int j = 0; j < s->label_count; j++) {
      if (s->label_slots[j].addr > pos) s->label_slots[j].addr -= delta;
    }
    for (int j = i + 1; j < s->jump_count; j++) {
      if (s->jump_slots[j].pos > pos) s->jump_slots[j].pos -= delta;
    }
    for (int j = 0; j < s->line_number_count; j++) {
      if (s->line_number_slots[j].pc > static_cast<uint32_t>(pos)) s->line_number_slots[j].pc -= delta;
    }
  }
  if (!changed) return;
  for (int i = 0; i < s->jump_count; i++) {
    JumpSlot* jp = &s->jump_slots[i];
    int diff = s->label_slots[jp->label].addr - jp->pos;
    uint8_t* p = bc->buf + jp->pos;
    switch (jp->size) {
      case 1: put_u8(p, static_cast<uint32_t>(diff)); break;
      case 2: put_u16(p, static_cast<uint32_t>(diff)); break;
      case 4: put_u32(p, static_cast<uint32_t>(diff)); break;
    }
  }
}

// Stores the top of the stack into a special variable.
void put_special_object(DynBuf* bc, int kind) {
  dbuf_putc(bc, OP_special_object);
  dbuf_putc(bc, static_cast<uint8_t>(kind));
}

// The rules that turn a read of a local into an update of it, when the
// value is not used: x++, x--, ++x, --x (step) and x += "text" (add_text),
// x += n (add_int), x += y of a local, argument or closure variable
// (add_slot). cc holds the match.
enum class LocalUpdate { none, step, add_text, add_int, add_slot };
LocalUpdate match_local_update(CodeContext* cc, int pos, int idx) {
  if (code_match(cc, pos, M2(OP_post_dec, OP_post_inc), OP_put_loc, idx, OP_drop, -1) ||
      code_match(cc, pos, M2(OP_dec, OP_inc), OP_dup, OP_put_loc, idx, OP_drop, -1))
    return LocalUpdate::step;
  if (code_match(cc, pos, OP_push_atom_value, OP_add, OP_dup, OP_put_loc, idx, OP_drop, -1))
    return LocalUpdate::add_text;
  if (code_match(cc, pos, OP_push_i32, OP_add, OP_dup, OP_put_loc, idx, OP_drop, -1)) return LocalUpdate::add_int;
  if (code_match(cc, pos, M3(OP_get_loc, OP_get_arg, OP_get_var_ref), -1, OP_add, OP_dup, OP_put_loc, idx, OP_drop, -1))
    return LocalUpdate::add_slot;
  return LocalUpdate::none;
}

// Whether `this` is the prologue's last store (write_prologue's order).
bool prologue_ends_with_this(const JSFunctionDef* s, bool frame_arguments) {
  return s->this_var_idx >= 0 && !s->is_derived_class_constructor && !(s->arguments_var_idx >= 0 && !frame_arguments) &&
         s->func_var_idx < 0 && s->var_object_idx < 0 && s->arg_var_object_idx < 0;
}

// The prologue: the special variables that the function uses (an arguments
// object only when its uses need one from the start). With this_read_next
// the store of `this` (the last one) also keeps it on the stack, for the
// body's first instruction that would read it back.
void write_prologue(JSFunctionDef* s, DynBuf* bc, bool frame_arguments, bool this_read_next) {
  if (s->home_object_var_idx >= 0) {
    put_special_object(bc, OP_SPECIAL_OBJECT_HOME_OBJECT);
    put_short_code(bc, OP_put_loc, s->home_object_var_idx);
  }
  if (s->this_active_func_var_idx >= 0) {
    put_special_object(bc, OP_SPECIAL_OBJECT_THIS_FUNC);
    put_short_code(bc, OP_put_loc, s->this_active_func_var_idx);
  }
  if (s->new_target_var_idx >= 0) {
    put_special_object(bc, OP_SPECIAL_OBJECT_NEW_TARGET);
    put_short_code(bc, OP_put_loc, s->new_target_var_idx);
  }
  if (s->this_var_idx >= 0) {
    if (s->is_derived_class_constructor) {
      // this exists only once super() returned
      dbuf_putc(bc, OP_set_loc_uninitialized);
      dbuf_put_u16(bc, static_cast<uint16_t>(s->this_var_idx));
    } else {
      dbuf_putc(bc, OP_push_this);
      put_short_code(bc, this_read_next ? OP_set_loc : OP_put_loc, s->this_var_idx);
    }
  }
  if (s->arguments_var_idx >= 0 && !frame_arguments) {
    bool mapped = !(s->js_mode & JS_MODE_STRICT) && s->has_simple_parameter_list;
    put_special_object(bc, mapped ? OP_SPECIAL_OBJECT_MAPPED_ARGUMENTS : OP_SPECIAL_OBJECT_ARGUMENTS);
    if (s->arguments_arg_idx >= 0) put_short_code(bc, OP_set_loc, s->arguments_arg_idx);
    put_short_code(bc, OP_put_loc, s->arguments_var_idx);
  }
  if (s->func_var_idx >= 0) {
    put_special_object(bc, OP_SPECIAL_OBJECT_THIS_FUNC);
    put_short_code(bc, OP_put_loc, s->func_var_idx);
  }
  if (s->var_object_idx >= 0) {
    put_special_object(bc, OP_SPECIAL_OBJECT_VAR_OBJECT);
    put_short_code(bc, OP_put_loc, s->var_object_idx);
  }
  if (s->arg_var_object_idx >= 0) {
    put_special_object(bc, OP_SPECIAL_OBJECT_VAR_OBJECT);
    put_short_code(bc, OP_put_loc, s->arg_var_object_idx);
  }
}

}  // namespace

int resolve_labels(JSContext* ctx, JSFunctionDef* s) {
  const uint8_t* bc_buf = s->byte_code.buf;
  int bc_len = static_cast<int>(s->byte_code.size);
  CodeContext cc;
  cc.bc_buf = bc_buf;
  cc.bc_len = bc_len;

  if (s->jump_size) {
    s->jump_slots = static_cast<JumpSlot*>(js_mallocz(ctx, sizeof(*s->jump_slots) * s->jump_size));
    if (!s->jump_slots) return -1;
  }
  if (s->line_number_size && !(s->js_mode & JS_MODE_STRIP)) {
    s->line_number_slots =
        static_cast<LineNumberSlot*>(js_mallocz(ctx, sizeof(*s->line_number_slots) * s->line_number_size));
    if (!s->line_number_slots) return -1;
    s->line_number_last = s->line_num;
    s->line_number_last_pc = 0;
  }

  LabelState st;
  st.ctx = ctx;
  st.s = s;
  js_dbuf_init(ctx, &st.out);
  js_dbuf_reserve(&st.out, static_cast<size_t>(bc_len));
  st.line_num = s->line_num;
  DynBuf* bc = &st.out;

  JSFrameArgumentUses arg_uses;
  bool frame_arguments = s->arguments_var_idx >= 0 && js_find_frame_argument_uses(ctx, s, &arg_uses);
  st.arg_uses = &arg_uses;
  // Methods mostly start by reading `this`: the prologue's store of it
  // keeps the value for that read in place of the read (unless a named
  // read follows, which the read of the local makes without a reference).
  int body_start = 0;
  bool this_read_next = prologue_ends_with_this(s, frame_arguments) &&
                        !code_match(&cc, 0, OP_get_loc, s->this_var_idx, OP_get_field, -1) &&
                        code_match(&cc, 0, OP_get_loc, s->this_var_idx, -1);
  if (this_read_next) {
    st.take_line(cc);
    body_start = cc.pos;
  }
  write_prologue(s, bc, frame_arguments, this_read_next);  // no line is recorded for it

  int pos_next;
  for (int pos = body_start; pos < bc_len; pos = pos_next) {
    int op = bc_buf[pos];
    int len = compile_opcode_info(op).size;
    pos_next = pos + len;
    int label, val, op1;
    switch (op) {
      case OP_line_num:
        st.line_num = static_cast<int>(get_u32(bc_buf + pos + 1));
        // a debugger attached to the context steps by these markers
        if (ctx->debug_mode) goto no_change;
        break;

      case OP_label: place_label(&st, static_cast<int>(get_u32(bc_buf + pos + 1))); break;

      case OP_push_i32:
        val = get_i32(bc_buf + pos + 1);
        if (val != 0 && val != INT32_MIN) {
          // a negated literal
          if (code_match(&cc, pos_next, OP_neg, OP_drop, -1)) {
            st.take_line(cc);
            pos_next = cc.pos;
            break;
          }
          if (code_match(&cc, pos_next, OP_neg, -1)) {
            st.take_line(cc);
            st.mark();
            push_short_int(bc, -val);
            pos_next = cc.pos;
            break;
          }
        }
        if (code_match(&cc, pos_next, OP_drop, -1)) {
          st.take_line(cc);
          pos_next = cc.pos;
          break;
        }
        if (code_match(&cc, pos_next, M2(OP_if_false, OP_if_true), -1)) {
          val = val != 0;
          goto has_constant_test;
        }
        st.mark();
        push_short_int(bc, val);
        break;

      case OP_push_const:
      case OP_fclosure: {
        uint32_t idx = get_u32(bc_buf + pos + 1);
        if (idx < 256) {
          st.mark();
          dbuf_putc(bc, static_cast<uint8_t>(op == OP_push_const ? OP_push_const8 : OP_fclosure8));
          dbuf_putc(bc, static_cast<uint8_t>(idx));
          break;
        }
        goto no_change;
      }

      case OP_push_atom_value: {
        JSAtom atom = get_u32(bc_buf + pos + 1);
        if (code_match(&cc, pos_next, OP_drop, -1)) {
          JS_FreeAtom(ctx, atom);
          st.take_line(cc);
          pos_next = cc.pos;
          break;
        }
        if (atom == JS_ATOM_empty_string) {
          JS_FreeAtom(ctx, atom);
          st.mark();
          dbuf_putc(bc, OP_push_empty_string);
          break;
        }
        goto no_change;
      }

      case OP_undefined:
        if (code_match(&cc, pos_next, OP_drop, -1)) {
          st.take_line(cc);
          pos_next = cc.pos;
          break;
        }
        if (code_match(&cc, pos_next, OP_return, -1)) {
          st.take_line(cc);
          st.mark();
          dbuf_putc(bc, OP_return_undef);
          pos_next = cc.pos;
          break;
        }
        if (code_match(&cc, pos_next, M2(OP_if_false, OP_if_true), -1)) {
          val = 0;
          goto has_constant_test;
        }
        [[fallthrough]];
      case OP_null: {
        int is_op = op == OP_undefined ? OP_is_undefined : OP_is_null;
        if (code_match(&cc, pos_next, OP_strict_eq, -1)) {
          st.take_line(cc);
          st.mark();
          dbuf_putc(bc, static_cast<uint8_t>(is_op));
          pos_next = cc.pos;
          break;
        }
        if (code_match(&cc, pos_next, OP_strict_neq, M2(OP_if_false, OP_if_true), -1)) {
          st.take_line(cc);
          st.mark();
          dbuf_putc(bc, static_cast<uint8_t>(is_op));
          pos_next = cc.pos;
          label = cc.label;
          op = cc.op == OP_if_false ? OP_if_true : OP_if_false;
          goto has_label;
        }
        if (op == OP_undefined) goto no_change;
        [[fallthrough]];
      }
      case OP_push_false:
      case OP_push_true:
        if (code_match(&cc, pos_next, M2(OP_if_false, OP_if_true), -1)) {
          val = op == OP_push_true;
          goto has_constant_test;
        }
        goto no_change;

      has_constant_test:
        st.take_line(cc);
        pos_next = cc.pos;
        if (val == (cc.op == OP_if_true ? 1 : 0)) {
          // the jump is always taken
          op = OP_goto;
          label = cc.label;
          goto has_goto;
        }
        // never taken: the test goes
        update_label(s, cc.label, -1);
        break;

      case OP_drop:
        // nothing to drop before a plain return (the return comes next)
        if (code_match(&cc, pos_next, OP_return_undef, -1)) break;
        goto no_change;

      case OP_dup:
        if (code_match(&cc, pos_next, M3(OP_put_loc, OP_put_arg, OP_put_var_ref), -1, -1)) {
          int put_op = cc.op;
          int idx = cc.idx;
          int store_op = put_op + 1;  // the set form keeps the value
          st.take_line(cc);
          pos_next = cc.pos;
          int later_line = -1;
          if (code_match(&cc, pos_next, OP_drop, -1)) {
            st.take_line(cc);
            store_op = put_op;
            pos_next = cc.pos;
            if (code_match(&cc, pos_next, put_op - 1, idx, -1)) {
              // the value read back: the set form after all
              later_line = cc.line_num;
              store_op = put_op + 1;
              pos_next = cc.pos;
            }
          }
          st.mark();
          put_short_code(bc, store_op, idx);
          if (later_line >= 0) st.line_num = later_line;
          break;
        }
        goto no_change;

      case OP_insert2:
        if (code_match(&cc, pos_next, M2(OP_put_field, OP_put_var_strict), OP_drop, -1)) {
          st.take_line(cc);
          st.mark();
          if (cc.op == OP_put_field)
            st.put_field_site(cc.op, cc.atom);
          else {
            dbuf_putc(bc, static_cast<uint8_t>(cc.op));
            st.put_atom(cc.atom);
          }
          pos_next = cc.pos;
          break;
        }
        goto no_change;

      case OP_call:
      case OP_call_method: {
        if (st.arg_uses->count && st.put_arg_use(bc_buf, pos)) break;
        int argc = static_cast<int>(get_u16(bc_buf + pos + 1));
        if (code_match(&cc, pos_next, OP_return, -1)) {
          // a call whose result is returned reuses the frame
          st.take_line(cc);
          st.mark();
          put_short_code(bc, op == OP_call ? OP_tail_call : OP_tail_call_method, argc);
          pos_next = skip_dead_code(s, bc_buf, bc_len, cc.pos, &st.line_num);
          break;
        }
        st.mark();
        put_short_code(bc, op, argc);
        break;
      }

      case OP_return:
      case OP_return_undef:
      case OP_return_async:
      case OP_throw:
      case OP_throw_error:
        st.mark();
        js_copy_code(ctx, bc, bc_buf + pos, len);
        pos_next = skip_dead_code(s, bc_buf, bc_len, pos_next, &st.line_num);
        break;

      case OP_get_array_el:
        if (st.arg_uses->count && st.put_arg_use(bc_buf, pos)) break;
        goto no_change;

      case OP_get_field:
        if (st.arg_uses->count && st.put_arg_use(bc_buf, pos)) break;
        if (get_u32(bc_buf + pos + 1) == JS_ATOM_length) {
          st.mark();
          dbuf_putc(bc, OP_get_length);
          break;
        }
        [[fallthrough]];
      case OP_get_field2:
      case OP_put_field:
        st.mark();
        st.put_field_site(op, get_u32(bc_buf + pos + 1));
        break;

      case OP_get_loc: {
        if (st.arg_uses->count && st.put_arg_use(bc_buf, pos)) break;
        int idx = static_cast<int>(get_u16(bc_buf + pos + 1));
        if (idx < 256) {
          LocalUpdate update = match_local_update(&cc, pos_next, idx);
          if (update == LocalUpdate::step) {
            st.take_line(cc);
            st.mark();
            dbuf_putc(bc, cc.op == OP_inc || cc.op == OP_post_inc ? OP_inc_loc : OP_dec_loc);
            dbuf_putc(bc, static_cast<uint8_t>(idx));
            pos_next = cc.pos;
            break;
          }
          if (update == LocalUpdate::add_text) {
            st.take_line(cc);
            st.mark();
            if (cc.atom == JS_ATOM_empty_string) {
              JS_FreeAtom(ctx, cc.atom);
              dbuf_putc(bc, OP_push_empty_string);
            } else {
              dbuf_putc(bc, OP_push_atom_value);
              st.put_atom(cc.atom);
            }
            dbuf_putc(bc, OP_add_loc);
            dbuf_putc(bc, static_cast<uint8_t>(idx));
            pos_next = cc.pos;
            break;
          }
          if (update == LocalUpdate::add_int) {
            st.take_line(cc);
            st.mark();
            push_short_int(bc, cc.label);
            dbuf_putc(bc, OP_add_loc);
            dbuf_putc(bc, static_cast<uint8_t>(idx));
            pos_next = cc.pos;
            break;
          }
          if (update == LocalUpdate::add_slot) {
            st.take_line(cc);
            st.mark();
            put_short_code(bc, cc.op, cc.idx);
            dbuf_putc(bc, OP_add_loc);
            dbuf_putc(bc, static_cast<uint8_t>(idx));
            pos_next = cc.pos;
            break;
          }
          // two locals read in a row, unless the second read is a use of
          // `arguments` or starts an update of its own
          if (code_match(&cc, pos_next, OP_get_loc, -1, -1) && cc.idx < 256) {
            CodeContext second = cc;
            if (!st.is_arg_use(second.pos - 3) &&
                match_local_update(&cc, second.pos, second.idx) == LocalUpdate::none) {
              st.take_line(second);
              st.mark();
              dbuf_putc(bc, OP_get_loc_loc);
              dbuf_putc(bc, static_cast<uint8_t>(idx));
              dbuf_putc(bc, static_cast<uint8_t>(second.idx));
              pos_next = second.pos;
              break;
            }
          }
        }
        st.mark();
        put_short_code(bc, op, idx);
        break;
      }

      case OP_put_loc:
      case OP_put_arg:
      case OP_put_var_ref: {
        if (op == OP_put_loc && st.arg_uses->count && st.put_arg_use(bc_buf, pos)) break;
        int idx = static_cast<int>(get_u16(bc_buf + pos + 1));
        if (code_match(&cc, pos_next, op - 1, idx, -1)) {
          // a store read back at once
          st.take_line(cc);
          st.mark();
          put_short_code(bc, op + 1, idx);
          pos_next = cc.pos;
          break;
        }
        st.mark();
        put_short_code(bc, op, idx);
        break;
      }

      case OP_get_arg:
      case OP_get_var_ref:
        st.mark();
        put_short_code(bc, op, static_cast<int>(get_u16(bc_buf + pos + 1)));
        break;

      case OP_lnot:
        // a jump on !c is the opposite jump on c (both take c's truth)
        if (code_match(&cc, pos_next, M2(OP_if_false, OP_if_true), -1)) {
          st.take_line(cc);
          op = cc.op == OP_if_false ? OP_if_true : OP_if_false;
          pos = cc.pos - compile_opcode_info(cc.op).size;
          pos_next = cc.pos;
          goto conditional_jump;
        }
        goto no_change;

      case OP_if_false:
      case OP_if_true:
      conditional_jump:
        label = find_jump_target(s, static_cast<int>(get_u32(bc_buf + pos + 1)), &op1, nullptr);
        if (code_has_label(&cc, pos_next, label)) {
          // both ways lead to the next instruction: only the test value goes
          update_label(s, label, -1);
          st.mark();
          dbuf_putc(bc, OP_drop);
          break;
        }
        if (code_match(&cc, pos_next, OP_goto, -1)) {
          // if (!c) goto l1; goto l2; l1: -> if (c) goto l2; l1:
          int goto_end = cc.pos;
          int goto_line = cc.line_num;
          int goto_label = cc.label;
          if (code_has_label(&cc, goto_end, label)) {
            if (goto_line >= 0) st.line_num = goto_line;
            pos_next = goto_end;
            update_label(s, label, -1);
            label = goto_label;
            op = op == OP_if_false ? OP_if_true : OP_if_false;
          }
        }
        goto has_label;

      case OP_goto:
        label = static_cast<int>(get_u32(bc_buf + pos + 1));
      has_goto : {
        int line1 = -1;
        label = find_jump_target(s, label, &op1, &line1);
        if (code_has_label(&cc, pos_next, label)) {
          // a jump to the next instruction
          update_label(s, label, -1);
          break;
        }
        if (op1 == OP_return || op1 == OP_return_undef || op1 == OP_throw) {
          // a jump to a return or throw is that return or throw
          update_label(s, label, -1);
          st.mark();
          dbuf_putc(bc, static_cast<uint8_t>(op1));
          pos_next = skip_dead_code(s, bc_buf, bc_len, pos_next, &st.line_num);
          break;
        }
        goto has_label;
      }

      case OP_catch:
      case OP_gosub:
        label = static_cast<int>(get_u32(bc_buf + pos + 1));
      has_label:
        st.mark();
        if (op == OP_goto) pos_next = skip_dead_code(s, bc_buf, bc_len, pos_next, &st.line_num);
        write_jump(&st, op, label, pos);
        break;

      case OP_with_get_var:
      case OP_with_put_var:
      case OP_with_delete_var:
      case OP_with_make_ref:
      case OP_with_get_ref:
      case OP_with_get_ref_undef: {
        JSAtom atom = get_u32(bc_buf + pos + 1);
        int is_with = bc_buf[pos + 9];
        label = find_jump_target(s, static_cast<int>(get_u32(bc_buf + pos + 5)), &op1, nullptr);
        js_assert(label >= 0 && label < s->label_count);
        LabelSlot* ls = &s->label_slots[label];
        st.mark();
        JumpSlot* jp = new_jump_slot(s);
        if (jp) {
          jp->op = op;
          jp->size = 4;
          jp->pos = static_cast<int>(st.size()) + 5;
          jp->label = label;
        } else {
          st.fail();
        }
        dbuf_putc(bc, static_cast<uint8_t>(op));
        st.put_atom(atom);
        dbuf_put_u32(bc, static_cast<uint32_t>(ls->addr - static_cast<int>(st.size())));
        if (ls->addr == -1 && !add_reloc(ctx, &st.spare_relocs, ls, st.size() - 4, 4)) st.fail();
        dbuf_putc(bc, static_cast<uint8_t>(is_with));
        break;
      }

      case OP_to_propkey:
      case OP_to_propkey2:
        // a key stored with a value whose evaluation cannot run code is
        // converted by the store itself
        if (code_match(&cc, pos_next, M3(OP_get_loc, OP_get_arg, OP_get_var_ref), -1, OP_put_array_el, -1) ||
            code_match(&cc, pos_next, M3(OP_push_i32, OP_push_const, OP_push_atom_value), OP_put_array_el, -1) ||
            code_match(&cc, pos_next, M4(OP_undefined, OP_null, OP_push_true, OP_push_false), OP_put_array_el, -1))
          break;
        goto no_change;

      case OP_post_dec:
      case OP_post_inc: {
        int inc_op = op == OP_post_dec ? OP_dec : OP_inc;
        // the old value is not used
        if (code_match(&cc, pos_next, M3(OP_put_loc, OP_put_arg, OP_put_var_ref), -1, OP_drop, -1)) {
          st.take_line(cc);
          int put_op = cc.op;
          int idx = cc.idx;
          pos_next = cc.pos;
          if (code_match(&cc, pos_next, put_op - 1, idx, -1)) {
            st.take_line(cc);
            put_op++;  // put_x(n) get_x(n) -> set_x(n)
            pos_next = cc.pos;
          }
          st.mark();
          dbuf_putc(bc, static_cast<uint8_t>(inc_op));
          put_short_code(bc, put_op, idx);
          break;
        }
        if (code_match(&cc, pos_next, OP_perm3, M2(OP_put_field, OP_put_var_strict), OP_drop, -1)) {
          st.take_line(cc);
          st.mark();
          dbuf_putc(bc, static_cast<uint8_t>(inc_op));
          if (cc.op == OP_put_field)
            st.put_field_site(cc.op, cc.atom);
          else {
            dbuf_putc(bc, static_cast<uint8_t>(cc.op));
            st.put_atom(cc.atom);
          }
          pos_next = cc.pos;
          break;
        }
        if (code_match(&cc, pos_next, OP_perm4, OP_put_array_el, OP_drop, -1)) {
          st.take_line(cc);
          st.mark();
          dbuf_putc(bc, static_cast<uint8_t>(inc_op));
          dbuf_putc(bc, OP_put_array_el);
          pos_next = cc.pos;
          break;
        }
        goto no_change;
      }

      case OP_typeof:
        // typeof x == "undefined" and typeof x == "function"
        if (code_match(&cc, pos_next, OP_push_atom_value, M4(OP_strict_eq, OP_strict_neq, OP_eq, OP_neq), -1)) {
          JSAtom atom = cc.atom;
          int is_op = atom == JS_ATOM_undefined  ? OP_typeof_is_undefined
                      : atom == JS_ATOM_function ? OP_typeof_is_function
                                                 : -1;
          if (is_op < 0) goto no_change;
          bool is_eq = cc.op == OP_strict_eq || cc.op == OP_eq;
          int line1 = cc.line_num;
          int test_end = cc.pos;
          if (is_eq) {
            if (line1 >= 0) st.line_num = line1;
            st.mark();
            dbuf_putc(bc, static_cast<uint8_t>(is_op));
            JS_FreeAtom(ctx, atom);
            pos_next = test_end;
            break;
          }
          if (code_match(&cc, test_end, OP_if_false, -1)) {
            st.take_line(cc);
            st.mark();
            dbuf_putc(bc, static_cast<uint8_t>(is_op));
            JS_FreeAtom(ctx, atom);
            pos_next = cc.pos;
            label = cc.label;
            op = OP_if_true;
            goto has_label;
          }
        }
        goto no_change;

      default:
      no_change:
        st.mark();
        js_copy_code(ctx, bc, bc_buf + pos, len);
        break;
    }
  }

  if (arg_uses.items != arg_uses.own) js_free_frame_argument_uses(ctx, &arg_uses);

  for (RelocEntry *re = st.spare_relocs, *next; re; re = next) {
    next = re->next;
    js_free(ctx, re);
  }
  bool failed = dbuf_error(bc) != 0;
  if (failed) {
    free_relocs(ctx, s);
  } else {
    for (int i = 0; i < s->label_count; i++) js_assert(s->label_slots[i].first_reloc == NULL);
    shrink_jumps(s, bc);
  }

  js_free(ctx, s->jump_slots);
  s->jump_slots = nullptr;
  s->jump_size = 0;
  s->jump_count = 0;
  js_free(ctx, s->label_slots);
  s->label_slots = nullptr;
  s->label_size = 0;
  s->label_count = 0;
  if (!failed) compute_pc2line_info(s);
  js_free(ctx, s->line_number_slots);
  s->line_number_slots = nullptr;
  s->line_number_size = 0;
  s->line_number_count = 0;

  // the input's atoms all moved to the output or were released
  dbuf_free(&s->byte_code);
  s->byte_code = st.out;
  s->use_short_opcodes = true;
  if (failed) {
    JS_ThrowOutOfMemory(ctx);
    return -1;
  }
  return 0;
}
