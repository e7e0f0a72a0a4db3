// Writing first-phase bytecode: the emission primitives with their line
// markers, labels and the constant pool, the helpers of the opcode table
// (short encodings, naming a just-made function or class, the store half
// of an assignment target, operand byte swapping) and the parser's
// look-ahead without a token buffer.
#include "engine/jsengine/compiler/js_compiler.h"

#include "engine/jsengine/compiler/js_bracket_scan.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_memory.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

// ---- emission primitives ---------------------------------------------------------------------

// emit_op with a line marker first or a growth of the code: out of line,
// so that the usual opcode is written without saving registers.
[[gnu::noinline]] void emit_op_marked(JSParseState* s, uint8_t val) {
  JSFunctionDef* fd = s->cur_func;
  DynBuf* bc = &fd->byte_code;
  // A function's code starts with room for most functions' whole code
  // (the growths by half from a small buffer moved it several times); its
  // parse gives back what it did not use (js_dbuf_fit).
  if (bc->allocated_size == 0) js_dbuf_reserve(bc, JS_FUNC_CODE_FIRST_ROOM);
  // a line marker whenever the line of the last token read changes
  if (fd->last_opcode_line_num != s->last_line_num) {
    dbuf_putc(bc, OP_line_num);
    dbuf_put_u32(bc, static_cast<uint32_t>(s->last_line_num));
    fd->last_opcode_line_num = s->last_line_num;
  }
  fd->last_opcode_pos = static_cast<int>(bc->size);
  dbuf_putc(bc, val);
}

void emit_atom_take(JSParseState* s, JSAtom atom) {
  // an atom that could not be written is nobody's
  if (dbuf_put_u32(&s->cur_func->byte_code, atom)) JS_FreeAtom(s->ctx, atom);
}

void emit_atom(JSParseState* s, JSAtom name) { emit_atom_take(s, js_take_atom(s->ctx->rt, name)); }

int new_label(JSParseState* s) {
  int label = new_label_fd(s->cur_func, -1);
  // a label that cannot be made fails the function like a failed append
  if (label < 0) s->cur_func->byte_code.error = 1;
  return label;
}

int emit_label(JSParseState* s, int label) {
  if (label < 0) return -1;
  emit_op(s, OP_label);
  emit_u32(s, static_cast<uint32_t>(label));
  JSFunctionDef* fd = s->cur_func;
  fd->label_slots[label].pos = static_cast<int>(fd->byte_code.size);
  return static_cast<int>(fd->byte_code.size) - 4;
}

int emit_goto(JSParseState* s, int opcode, int label) {
  if (!js_is_live_code(s)) return -1;
  if (label < 0) {
    label = new_label(s);
    if (label < 0) return -1;
  }
  emit_op(s, static_cast<uint8_t>(opcode));
  emit_u32(s, static_cast<uint32_t>(label));
  s->cur_func->label_slots[label].ref_count++;
  return label;
}

int get_prev_opcode(JSFunctionDef* fd) {
  // after a failed append the code is incomplete and is not looked at
  if (fd->last_opcode_pos < 0 || dbuf_error(&fd->byte_code)) return OP_invalid;
  return fd->byte_code.buf[fd->last_opcode_pos];
}

bool js_is_live_code(JSParseState* s) {
  switch (get_prev_opcode(s->cur_func)) {
    case OP_tail_call:
    case OP_tail_call_method:
    case OP_return:
    case OP_return_undef:
    case OP_return_async:
    case OP_throw:
    case OP_throw_error:
    case OP_goto:
    case OP_goto8:
    case OP_goto16:
    case OP_ret: return false;
    default: return true;
  }
}

int cpool_add(JSParseState* s, JSValue val) {
  JSFunctionDef* fd = s->cur_func;
  if (js_resize_array(s->ctx, reinterpret_cast<void**>(&fd->cpool), sizeof(fd->cpool[0]), &fd->cpool_size,
                      fd->cpool_count + 1)) {
    JS_FreeValue(s->ctx, val);
    return -1;
  }
  fd->cpool[fd->cpool_count++] = val;
  return fd->cpool_count - 1;
}

int emit_push_const(JSParseState* s, JSValueConst val, bool as_atom) {
  if (as_atom && JS_VALUE_GET_TAG(val) == JS_TAG_STRING) {
    JSAtom atom = JS_NewAtomStr(s->ctx, JS_VALUE_GET_STRING(JS_DupValue(s->ctx, val)));
    if (atom == JS_ATOM_NULL) return -1;
    if (!__JS_AtomIsTaggedInt(atom)) {
      emit_op(s, OP_push_atom_value);
      emit_atom_take(s, atom);
      return 0;
    }
  }
  int idx = cpool_add(s, JS_DupValue(s->ctx, val));
  if (idx < 0) return -1;
  emit_op(s, OP_push_const);
  emit_u32(s, static_cast<uint32_t>(idx));
  return 0;
}

// ---- helpers of the opcode table -----------------------------------------------------------------

void push_short_int(DynBuf* bc_out, int32_t val) {
  if (val >= -1 && val <= 7) {
    dbuf_putc(bc_out, static_cast<uint8_t>(OP_push_0 + val));
  } else if (val == static_cast<int8_t>(val)) {
    dbuf_putc(bc_out, OP_push_i8);
    dbuf_putc(bc_out, static_cast<uint8_t>(val));
  } else if (val == static_cast<int16_t>(val)) {
    dbuf_putc(bc_out, OP_push_i16);
    dbuf_put_u16(bc_out, static_cast<uint16_t>(val));
  } else {
    dbuf_putc(bc_out, OP_push_i32);
    dbuf_put_u32(bc_out, static_cast<uint32_t>(val));
  }
}

void put_short_code(DynBuf* bc_out, int op, int idx) {
  if (idx < 4) {
    int short_op = -1;
    switch (op) {
      case OP_get_loc: short_op = OP_get_loc0; break;
      case OP_put_loc: short_op = OP_put_loc0; break;
      case OP_set_loc: short_op = OP_set_loc0; break;
      case OP_get_arg: short_op = OP_get_arg0; break;
      case OP_put_arg: short_op = OP_put_arg0; break;
      case OP_set_arg: short_op = OP_set_arg0; break;
      case OP_get_var_ref: short_op = OP_get_var_ref0; break;
      case OP_put_var_ref: short_op = OP_put_var_ref0; break;
      case OP_set_var_ref: short_op = OP_set_var_ref0; break;
      case OP_call: short_op = OP_call0; break;
      default: break;
    }
    if (short_op >= 0) {
      dbuf_putc(bc_out, static_cast<uint8_t>(short_op + idx));
      return;
    }
  } else if (idx < 256) {
    int short_op = op == OP_get_loc   ? OP_get_loc8
                   : op == OP_put_loc ? OP_put_loc8
                   : op == OP_set_loc ? OP_set_loc8
                                      : -1;
    if (short_op >= 0) {
      dbuf_putc(bc_out, static_cast<uint8_t>(short_op));
      dbuf_putc(bc_out, static_cast<uint8_t>(idx));
      return;
    }
  }
  dbuf_putc(bc_out, static_cast<uint8_t>(op));
  dbuf_put_u16(bc_out, static_cast<uint16_t>(idx));
}

// The OP_define_class that an OP_set_class_name at last_opcode_pos refers to.
static int class_define_pos(JSFunctionDef* fd) {
  return fd->last_opcode_pos + 1 - static_cast<int>(get_u32(fd->byte_code.buf + fd->last_opcode_pos + 1));
}

void set_object_name(JSParseState* s, JSAtom name) {
  JSFunctionDef* fd = s->cur_func;
  int opcode = get_prev_opcode(fd);
  if (opcode == OP_set_name) {
    // the anonymous name written after a function expression holds no reference
    fd->byte_code.size = static_cast<size_t>(fd->last_opcode_pos);
    fd->last_opcode_pos = -1;
    emit_op(s, OP_set_name);
    emit_atom(s, name);
  } else if (opcode == OP_set_class_name) {
    int define_class_pos = class_define_pos(fd);
    js_assert(fd->byte_code.buf[define_class_pos] == OP_define_class);
    uint8_t* operand = fd->byte_code.buf + define_class_pos + 1;
    JS_FreeAtom(s->ctx, get_u32(operand));
    put_u32(operand, JS_DupAtom(s->ctx, name));
    fd->last_opcode_pos = -1;
  }
}

void set_object_name_computed(JSParseState* s) {
  JSFunctionDef* fd = s->cur_func;
  int opcode = get_prev_opcode(fd);
  if (opcode == OP_set_name) {
    fd->byte_code.size = static_cast<size_t>(fd->last_opcode_pos);
    fd->last_opcode_pos = -1;
    emit_op(s, OP_set_name_computed);
  } else if (opcode == OP_set_class_name) {
    int define_class_pos = class_define_pos(fd);
    js_assert(fd->byte_code.buf[define_class_pos] == OP_define_class);
    fd->byte_code.buf[define_class_pos] = OP_define_class_computed;
  }
}

void put_lvalue(JSParseState* s, int opcode, int scope, JSAtom name, int label, PutLValueEnum special, bool is_let) {
  // first the stack shuffle that the mode needs around the target's parts
  switch (opcode) {
    case OP_get_field:
    case OP_scope_get_private_field:
      switch (special) {
        case PUT_LVALUE_NOKEEP:
        case PUT_LVALUE_NOKEEP_DEPTH: break;
        case PUT_LVALUE_KEEP_TOP: emit_op(s, OP_insert2); break;
        case PUT_LVALUE_KEEP_SECOND: emit_op(s, OP_perm3); break;
        case PUT_LVALUE_NOKEEP_BOTTOM: emit_op(s, OP_swap); break;
        default: js_abort();
      }
      break;
    case OP_get_array_el:
    case OP_get_ref_value:
      if (opcode == OP_get_ref_value) {
        JS_FreeAtom(s->ctx, name);
        emit_label(s, label);  // the write-back point of the reference
      }
      switch (special) {
        case PUT_LVALUE_NOKEEP:
          emit_op(s, OP_nop);  // a place the resolution pass may fill
          break;
        case PUT_LVALUE_NOKEEP_DEPTH: break;
        case PUT_LVALUE_KEEP_TOP: emit_op(s, OP_insert3); break;
        case PUT_LVALUE_KEEP_SECOND: emit_op(s, OP_perm4); break;
        case PUT_LVALUE_NOKEEP_BOTTOM: emit_op(s, OP_rot3l); break;
        default: js_abort();
      }
      break;
    case OP_get_super_value:
      switch (special) {
        case PUT_LVALUE_NOKEEP:
        case PUT_LVALUE_NOKEEP_DEPTH: break;
        case PUT_LVALUE_KEEP_TOP: emit_op(s, OP_insert4); break;
        case PUT_LVALUE_KEEP_SECOND: emit_op(s, OP_perm5); break;
        case PUT_LVALUE_NOKEEP_BOTTOM: emit_op(s, OP_rot4l); break;
        default: js_abort();
      }
      break;
    default: break;
  }

  // then the store; the name's reference moves into the instruction
  switch (opcode) {
    case OP_scope_get_var:
      js_assert(special == PUT_LVALUE_NOKEEP || special == PUT_LVALUE_NOKEEP_DEPTH);
      emit_op(s, is_let ? OP_scope_put_var_init : OP_scope_put_var);
      emit_atom_take(s, name);
      emit_u16(s, static_cast<uint16_t>(scope));
      break;
    case OP_get_field:
      emit_op(s, OP_put_field);
      emit_atom_take(s, name);
      break;
    case OP_scope_get_private_field:
      emit_op(s, OP_scope_put_private_field);
      emit_atom_take(s, name);
      emit_u16(s, static_cast<uint16_t>(scope));
      break;
    case OP_get_array_el: emit_op(s, OP_put_array_el); break;
    case OP_get_ref_value: emit_op(s, OP_put_ref_value); break;
    case OP_get_super_value: emit_op(s, OP_put_super_value); break;
    default: js_abort();
  }
}

static void swap_bytes(uint8_t* p, int n) {
  for (int i = 0; i < n / 2; i++) {
    uint8_t t = p[i];
    p[i] = p[n - 1 - i];
    p[n - 1 - i] = t;
  }
}

void bc_byte_swap(uint8_t* bc_buf, int bc_len) {
  for (int pos = 0; pos < bc_len;) {
    const JSOpCode& oi = short_opcode_info(bc_buf[pos]);
    uint8_t* p = bc_buf + pos + 1;
    switch (oi.fmt) {
      case OP_FMT_u16:
      case OP_FMT_i16:
      case OP_FMT_label16:
      case OP_FMT_npop:
      case OP_FMT_loc:
      case OP_FMT_arg:
      case OP_FMT_var_ref: swap_bytes(p, 2); break;
      case OP_FMT_npop_u16:
        swap_bytes(p, 2);
        swap_bytes(p + 2, 2);
        break;
      case OP_FMT_u32:
      case OP_FMT_i32:
      case OP_FMT_const:
      case OP_FMT_label:
      case OP_FMT_atom:
      case OP_FMT_atom_u8: swap_bytes(p, 4); break;
      case OP_FMT_atom_u16:
      case OP_FMT_label_u16:
        swap_bytes(p, 4);
        swap_bytes(p + 4, 2);
        break;
      case OP_FMT_atom_label_u8:
        swap_bytes(p, 4);
        swap_bytes(p + 4, 4);
        break;
      case OP_FMT_atom_label_u16:
        swap_bytes(p, 4);
        swap_bytes(p + 4, 4);
        swap_bytes(p + 8, 2);
        break;
      default: break;
    }
    if (oi.size == 0) break;
    pos += oi.size;
  }
}

// ---- look-ahead ----------------------------------------------------------------------------------------

void js_parse_get_pos(JSParseState* s, JSParsePos* sp) {
  sp->last_line_num = s->last_line_num;
  sp->line_num = s->token.line_num;
  sp->ptr = s->token.ptr;
  sp->got_lf = s->got_lf;
}

int js_parse_seek_token(JSParseState* s, const JSParsePos* sp) {
  s->token.line_num = sp->last_line_num;
  s->line_num = sp->line_num;
  s->buf_ptr = sp->ptr;
  s->got_lf = sp->got_lf;
  int ret = next_token(s);
  // the token is read again from its own first character, so reading it
  // crossed no line break: the saved flag still describes it
  s->got_lf = sp->got_lf;
  return ret;
}

int peek_token(JSParseState* s, bool no_line_terminator) {
  const uint8_t* p = s->buf_ptr;
  return simple_next_token(&p, no_line_terminator);
}

// Whether a "/" after a token of this kind starts a regular expression.
static bool is_regexp_allowed(int tok) {
  switch (tok) {
    case TOK_NUMBER:
    case TOK_STRING:
    case TOK_REGEXP:
    case TOK_DEC:
    case TOK_INC:
    case TOK_NULL:
    case TOK_FALSE:
    case TOK_TRUE:
    case TOK_THIS:
    case ')':
    case ']':
    case '}':
    case TOK_IDENT: return false;
    default: return true;
  }
}

int js_parse_target_error(JSParseState* s, const char* msg) {
  if (s->skip_limit_hit)
    return js_parse_error(s, "brackets nested more than %d deep in a pattern", JS_SKIP_PARENS_MAX - 1);
  return js_parse_error(s, "%s", msg);
}

static bool is_open_bracket(int tok) { return tok == '(' || tok == '[' || tok == '{'; }

// Answers are kept by offset in the source; text of the compiler's own,
// made for a while at any address, has none.
static bool in_source(const JSParseState* s, const uint8_t* p) { return p >= s->buf_start && p < s->source_end; }

// The answer a scan from the current token would give, when an earlier scan
// read through this bracket in the same lexical context. The parse state is
// left as the scan's return to the bracket would leave it.
static bool recall_skip(JSParseState* s, int* pbits, bool no_line_terminator, int* ptok) {
  if (!is_open_bracket(s->token.val) || !in_source(s, s->token.ptr)) return false;
  // near the stack limit the scan's own reading would fail: let it
  if (js_check_stack_overflow(s->ctx->rt, 4096)) return false;
  const JSSkipMemoAnswer* a =
      js_skip_memo_find(&s->skip_memo, static_cast<size_t>(s->token.ptr - s->buf_start), js_lexical_context(s));
  if (!a) return false;
  if (pbits) *pbits = a->bits;
  *ptok = no_line_terminator && a->line_break ? '\n' : a->tok;
  s->last_ptr = s->token.ptr;
  return true;
}

// Keeps the quick reading's answer for a bracket inside the one it read.
static void note_not_assigned(void* opaque, const uint8_t* open) {
  auto* s = static_cast<JSParseState*>(opaque);
  JSSkipMemoAnswer a{TOK_EOF, 0, false};
  js_skip_memo_add(s->ctx, &s->skip_memo, static_cast<size_t>(open - s->buf_start), JS_SKIP_MEMO_QUICK_CONTEXT, a);
}

int js_parse_skip_for_assignment(JSParseState* s, int* pbits) {
  int tok;
  if (recall_skip(s, pbits, false, &tok)) return tok;
  if (!js_check_stack_overflow(s->ctx->rt, 4096)) {
    const bool kept = in_source(s, s->token.ptr);
    if ((kept && js_skip_memo_find(&s->skip_memo, static_cast<size_t>(s->token.ptr - s->buf_start),
                                   JS_SKIP_MEMO_QUICK_CONTEXT)) ||
        js_bracket_quick_not_assigned(s->token.ptr, kept ? note_not_assigned : nullptr, s)) {
      if (pbits) *pbits = 0;
      s->last_ptr = s->token.ptr;
      return TOK_EOF;
    }
  }
  return js_parse_skip_parens_token(s, pbits, false);
}

int js_parse_skip_parens_token(JSParseState* s, int* pbits, bool no_line_terminator) {
  char state[JS_SKIP_PARENS_MAX];
  size_t level = 0;
  JSParsePos pos;
  int last_tok = TOK_EOF, tok = TOK_EOF;
  int tok_len, bits = 0;
  // Every bracket read through is answered for later scans from it: where
  // it opened, what stood directly inside, the translation comments before it.
  const uint8_t* open_ptr[JS_SKIP_PARENS_MAX];
  int open_bits[JS_SKIP_PARENS_MAX];
  uint32_t open_comments[JS_SKIP_PARENS_MAX];
  size_t closed = 0;  // the level of the bracket the current token closed, 0 none
  uint32_t context = js_lexical_context(s);

  if (recall_skip(s, pbits, no_line_terminator, &tok)) return tok;
  // a translation comment read ahead must not stand as the runtime's
  // context for the text before it: the parse sets it again in order
  char* translation_context = s->ctx->rt->translation_context;
  char context_before[sizeof(s->ctx->rt->translation_context)];
  const uint32_t comments_before = s->translation_comments;
  memcpy(context_before, translation_context, sizeof(context_before));
  js_parse_get_pos(s, &pos);
  open_ptr[level] = nullptr;
  open_bits[level] = 0;
  open_comments[level] = 0;
  state[level++] = 0;  // sentinel
  for (;;) {
    closed = 0;
    switch (s->token.val) {
      case '(':
      case '[':
      case '{':
        if (level >= sizeof(state)) {
          s->skip_limit_hit = true;
          goto done;
        }
        open_ptr[level] = s->token.ptr;
        open_bits[level] = 0;
        open_comments[level] = s->translation_comments;
        state[level++] = static_cast<char>(s->token.val);
        break;
      case ')':
        if (state[--level] != '(') goto done;
        closed = level;
        break;
      case ']':
        if (state[--level] != '[') goto done;
        closed = level;
        break;
      case '}': {
        char c = state[--level];
        if (c == '`') {
          // the rest of the template after a substitution
          open_bits[level - 1] |= open_bits[level] & SKIP_HAS_ASSIGNMENT;
          free_token(s, &s->token);
          s->got_lf = false;
          s->last_line_num = s->token.line_num;
          if (js_parse_template_part(s, s->buf_ptr)) goto scan_error;
          goto handle_template;
        }
        if (c != '{') goto done;
        closed = level;
        break;
      }
      case TOK_TEMPLATE:
      handle_template:
        if (s->token.u.str.sep != '`') {
          if (level >= sizeof(state)) goto done;
          // a substitution: bits seen inside belong to the enclosing bracket
          open_ptr[level] = nullptr;
          open_bits[level] = 0;
          state[level++] = '`';
        }
        break;
      case TOK_EOF: goto done;
      case ';':
        if (level == 2) bits |= SKIP_HAS_SEMI;
        open_bits[level - 1] |= SKIP_HAS_SEMI;
        break;
      case TOK_ELLIPSIS:
        if (level == 2) bits |= SKIP_HAS_ELLIPSIS;
        open_bits[level - 1] |= SKIP_HAS_ELLIPSIS;
        break;
      case '=':
        bits |= SKIP_HAS_ASSIGNMENT;
        open_bits[level - 1] |= SKIP_HAS_ASSIGNMENT;
        break;
      case TOK_DIV_ASSIGN: tok_len = 2; goto parse_regexp;
      case '/':
        tok_len = 1;
      parse_regexp:
        if (is_regexp_allowed(last_tok)) {
          s->buf_ptr -= tok_len;
          if (js_parse_regexp(s)) goto scan_error;
        }
        break;
      default: break;
    }
    // the previous kind only serves the regular-expression test
    if (s->token.val == TOK_IDENT &&
        (token_is_pseudo_keyword(s, JS_ATOM_of) || token_is_pseudo_keyword(s, JS_ATOM_yield)))
      last_tok = TOK_OF;
    else
      last_tok = s->token.val;
    if (next_token(s)) goto scan_error;
    if (closed) {
      // an assignment anywhere inside counts for every enclosing bracket
      if (closed > 1) open_bits[closed - 1] |= open_bits[closed] & SKIP_HAS_ASSIGNMENT;
      if (open_ptr[closed] && in_source(s, open_ptr[closed]) && open_comments[closed] == s->translation_comments) {
        const int after = token_is_pseudo_keyword(s, JS_ATOM_of) ? TOK_OF : s->token.val;
        if (after == static_cast<int16_t>(after)) {  // every token fits; another value is not kept
          JSSkipMemoAnswer a;
          a.tok = static_cast<int16_t>(after);
          a.bits = static_cast<uint8_t>(open_bits[closed]);
          a.line_break = s->last_line_num != s->token.line_num;
          js_skip_memo_add(s->ctx, &s->skip_memo, static_cast<size_t>(open_ptr[closed] - s->buf_start), context, a);
        }
      }
    }
    if (level <= 1) {
      tok = s->token.val;
      if (token_is_pseudo_keyword(s, JS_ATOM_of)) tok = TOK_OF;
      if (no_line_terminator && s->last_line_num != s->token.line_num) tok = '\n';
      break;
    }
  }
  goto done;

scan_error:
  // a text the tokenizer rejects ends the scan like the end of the input;
  // the real parse reports the fault when it reaches it
  JS_FreeValue(s->ctx, JS_GetException(s->ctx));
  tok = TOK_EOF;
done:
  if (s->translation_comments != comments_before) memcpy(translation_context, context_before, sizeof(context_before));
  if (pbits) *pbits = bits;
  if (js_parse_seek_token(s, &pos)) return -1;
  return tok;
}
