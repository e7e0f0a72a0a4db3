// Statements and declarations: blocks and scopes, var/let/const, the
// control statements, labels with break and continue over the break
// stack, return, switch, throw, try, with, debugger, expression
// statements, and the top level of a script.
#include "engine/jsengine/compiler/js_bracket_scan.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"
#include "engine/jsengine/interpreter/js_module.h"

static int js_parse_statement(JSParseState* s);
static int js_parse_block(JSParseState* s);
static int js_parse_statement_or_decl(JSParseState* s, int decl_mask);

// ---- the break stack and scopes ------------------------------------------------------------

void push_break_entry(JSFunctionDef* fd, BlockEnv* be, JSAtom label_name, int label_break, int label_cont,
                      int drop_count) {
  // The entry is a BlockEnv in the caller's stack frame, linked at the head of fd->top_break, so
  // pushes and pops must nest. label_name is stored without a new reference; the caller keeps the
  // atom until the pop. A label of -1 means that break or continue has no target here. drop_count
  // is the number of stack values the construct keeps while its body runs.
  be->prev = fd->top_break;
  fd->top_break = be;
  be->label_name = label_name;
  be->label_break = label_break;
  be->label_cont = label_cont;
  be->drop_count = drop_count;
  be->label_finally = -1;
  be->scope_level = fd->scope_level;
  be->has_iterator = false;
}

void pop_break_entry(JSFunctionDef* fd) { fd->top_break = fd->top_break->prev; }

// Opens a scope inside the current one and returns its number, or -1 after an error. Numbers are
// given in the order of opening, so a parent has a smaller number than its children; close_scopes
// relies on that. With no current function it does nothing and returns 0.
int push_scope(JSParseState* s) {
  JSFunctionDef* fd = s->cur_func;
  if (!fd) return 0;
  int scope = fd->scope_count;
  // the scope number is a 16-bit operand of OP_enter_scope and OP_leave_scope
  if (scope > 0xFFFF) {
    JS_ThrowInternalError(s->ctx, "too many scopes");
    return -1;
  }
  if (fd->scope_count + 1 > fd->scope_size) {
    // Grows by half, but at least to what is needed: a full table of 4 becomes 6, a full table of
    // 1 becomes 2. The slack the allocator reports is added afterwards.
    int new_size = max_int(fd->scope_count + 1, fd->scope_size * 3 / 2);
    size_t slack;
    JSVarScope* new_buf;
    // The first table is an array belonging to the function record, which cannot be given to
    // realloc; its entries are copied to a new block instead.
    if (fd->scopes == fd->def_scope_array) {
      new_buf = static_cast<JSVarScope*>(js_realloc2(s->ctx, nullptr, new_size * sizeof(*fd->scopes), &slack));
      if (!new_buf) return -1;
      memcpy(new_buf, fd->scopes, fd->scope_count * sizeof(*fd->scopes));
    } else {
      new_buf = static_cast<JSVarScope*>(js_realloc2(s->ctx, fd->scopes, new_size * sizeof(*fd->scopes), &slack));
      if (!new_buf) return -1;
    }
    new_size += static_cast<int>(slack / sizeof(*new_buf));
    fd->scopes = new_buf;
    fd->scope_size = new_size;
  }
  fd->scope_count++;
  fd->scopes[scope].parent = fd->scope_level;
  fd->scopes[scope].first = fd->scope_first;
  emit_op(s, OP_enter_scope);
  emit_u16(s, static_cast<uint16_t>(scope));
  return fd->scope_level = scope;
}

// Closes the innermost scope for both the generated code and the parser. The parser goes back to
// the parent scope, and scope_first is looked up anew for that level.
void pop_scope(JSParseState* s) {
  JSFunctionDef* fd = s->cur_func;
  if (!fd) return;
  int scope = fd->scope_level;
  emit_op(s, OP_leave_scope);
  emit_u16(s, static_cast<uint16_t>(scope));
  fd->scope_level = fd->scopes[scope].parent;
  fd->scope_first = get_first_lexical_var(fd, fd->scope_level);
}

// Emits the leave opcodes from scope up to, but not including, scope_stop. fd->scope_level stays
// as it was: the path being generated leaves the scopes while the parser goes on inside them. With
// scope 5 in 3 in 2 and scope_stop 2, it emits leaves for 5 and 3.
static void close_scopes(JSParseState* s, int scope, int scope_stop) {
  while (scope > scope_stop) {
    emit_op(s, OP_leave_scope);
    emit_u16(s, static_cast<uint16_t>(scope));
    scope = s->cur_func->scopes[scope].parent;
  }
}

// Lets a statement whose body yields no value complete with undefined rather than with the value
// of the statement before it: the script 1; while (false) 2; gives undefined. Does nothing in code
// without a completion value.
static void set_eval_ret_undefined(JSParseState* s) {
  if (s->cur_func->eval_ret_idx >= 0) {
    emit_op(s, OP_undefined);
    emit_op(s, OP_put_loc);
    emit_u16(s, static_cast<uint16_t>(s->cur_func->eval_ret_idx));
  }
}

// ---- break, continue and return -----------------------------------------------------------------

static int emit_break(JSParseState* s, JSAtom name, bool is_cont) {
  // Walks the break stack outwards and emits, level by level, what leaving a construct needs:
  // scope leaves, the iterator close or drops, and the call of its finally code. The walk ends at
  // the first entry that has a target of the wanted kind and, if a label was given, its name.
  // Scopes are left before that test because the target expects the scope level stored in its
  // entry.
  int scope_level = s->cur_func->scope_level;
  for (BlockEnv* top = s->cur_func->top_break; top; top = top->prev) {
    close_scopes(s, scope_level, top->scope_level);
    scope_level = top->scope_level;
    if (is_cont && top->label_cont != -1 && (name == JS_ATOM_NULL || top->label_name == name)) {
      emit_goto(s, OP_goto, top->label_cont);
      return 0;
    }
    if (!is_cont && top->label_break != -1 && (name == JS_ATOM_NULL || top->label_name == name)) {
      emit_goto(s, OP_goto, top->label_break);
      return 0;
    }
    // leaving this construct
    int i = 0;
    // Closing the iterator takes three values off the stack, so counting starts at 3: a for-of
    // entry has drop_count 3 and needs no further drops, while a for-in entry has 1 and gets one.
    if (top->has_iterator) {
      emit_op(s, OP_iterator_close);
      i += 3;
    }
    for (; i < top->drop_count; i++) emit_op(s, OP_drop);
    if (top->label_finally != -1) {
      emit_op(s, OP_undefined);  // keeps the stack depth of the subroutine call
      emit_goto(s, OP_gosub, top->label_finally);
      emit_op(s, OP_drop);
    }
  }
  if (name == JS_ATOM_NULL) {
    if (is_cont) return js_parse_error(s, "continue must be inside loop");
    return js_parse_error(s, "break must be inside loop or switch");
  }
  return js_parse_error(s, "break/continue label not found");
}

// A return leaves all enclosing constructs, so the whole break stack is walked, innermost first,
// to close iterators and call finally code. hasval tells whether the value is on top of the stack,
// and is set once undefined had to be pushed. Drops are collected in drop_count and emitted only
// before a finally call; what remains at the end is left to the return opcode.
void emit_return(JSParseState* s, bool hasval) {
  JSFunctionDef* fd = s->cur_func;
  int drop_count = 0;
  for (BlockEnv* top = fd->top_break; top; top = top->prev) {
    if (top->has_iterator) {
      // the number of values above the iterator is not known after a yield:
      // the closing opcode finds it
      if (!hasval) {
        emit_op(s, OP_undefined);
        hasval = true;
      }
      emit_op(s, OP_iterator_close_return);
      if (fd->func_kind == JS_FUNC_ASYNC_GENERATOR) {
        emit_op(s, OP_drop);  // the catch offset
        emit_op(s, OP_drop);  // the next method
        // The return method is called by hand so that its result can be awaited. If there is one,
        // the call replaces iterator and method by a result, which is checked and awaited. If not,
        // the drop at label_next removes the missing method's value. Both paths meet with one
        // value above the return value, and the last drop removes it.
        emit_op(s, OP_get_field2);
        emit_atom(s, JS_ATOM_return);
        emit_op(s, OP_dup);
        emit_op(s, OP_is_undefined_or_null);
        int label_next = emit_goto(s, OP_if_true, -1);
        emit_op(s, OP_call_method);
        emit_u16(s, 0);
        emit_op(s, OP_iterator_check_object);
        emit_op(s, OP_await);
        int label_next2 = emit_goto(s, OP_goto, -1);
        emit_label(s, label_next);
        emit_op(s, OP_drop);
        emit_label(s, label_next2);
        emit_op(s, OP_drop);
      } else {
        emit_op(s, OP_iterator_close);
      }
      // Cancels the 3 that the entry's drop_count adds next: iterator, next method and catch
      // offset are already gone. Drops pending from inner constructs are forgotten too, since the
      // closing code has removed what lay above the iterator.
      drop_count = -3;
    }
    drop_count += top->drop_count;
    if (top->label_finally != -1) {
      // For return 5 in a try block, one OP_nip removes the catch offset from below the 5, which
      // then stays under the return address while the finally code runs.
      for (; drop_count > 0; drop_count--) emit_op(s, hasval ? OP_nip : OP_drop);
      drop_count = 0;
      if (!hasval) {
        emit_op(s, OP_undefined);  // the subroutine keeps the value below its return address
        hasval = true;
      }
      emit_goto(s, OP_gosub, top->label_finally);
    }
  }
  if (fd->is_derived_class_constructor) {
    // an object result is returned as it is; anything else returns this
    int label_return = -1;
    if (hasval) {
      emit_op(s, OP_check_ctor_return);
      label_return = emit_goto(s, OP_if_false, -1);
      emit_op(s, OP_drop);
    }
    emit_op(s, OP_scope_get_var);
    emit_atom(s, JS_ATOM_this);
    emit_u16(s, 0);
    emit_label(s, label_return);
    emit_op(s, OP_return);
  } else if (fd->func_kind != JS_FUNC_NORMAL) {
    if (!hasval)
      emit_op(s, OP_undefined);
    else if (fd->func_kind == JS_FUNC_ASYNC_GENERATOR)
      emit_op(s, OP_await);
    emit_op(s, OP_return_async);
  } else {
    emit_op(s, hasval ? OP_return : OP_return_undef);
  }
}

// ---- declarations ------------------------------------------------------------------------------------

int js_define_var(JSParseState* s, JSAtom name, int tok) {
  // tok is the declaring keyword and decides both the early errors and the kind of variable: the
  // name let is refused for let and const but not for var. Storing a value is up to the caller.
  JSFunctionDef* fd = s->cur_func;
  JSVarDefEnum var_def_type;
  if (name == JS_ATOM_yield && (fd->func_kind & JS_FUNC_GENERATOR))
    return js_parse_error(s, "yield is a reserved identifier");
  if ((name == JS_ATOM_arguments || name == JS_ATOM_eval) && (fd->js_mode & JS_MODE_STRICT))
    return js_parse_error(s, "invalid variable name in strict mode");
  if ((name == JS_ATOM_let || name == JS_ATOM_undefined) && (tok == TOK_LET || tok == TOK_CONST))
    return js_parse_error(s, "invalid lexical variable name");
  switch (tok) {
    case TOK_LET: var_def_type = JS_VAR_DEF_LET; break;
    case TOK_CONST: var_def_type = JS_VAR_DEF_CONST; break;
    case TOK_VAR: var_def_type = JS_VAR_DEF_VAR; break;
    case TOK_CATCH: var_def_type = JS_VAR_DEF_CATCH; break;
    default: js_abort();
  }
  if (define_var(s, fd, name, var_def_type) < 0) return -1;
  if (s->export_var_names && fd->module && tok != TOK_CATCH) {
    if (!add_export_entry(s, fd->module, name, name, JS_EXPORT_TYPE_LOCAL)) return -1;
  }
  return 0;
}

static int js_parse_var2(JSParseState* s, int parse_flags, int tok);

int js_parse_var(JSParseState* s, int parse_flags, int tok, bool export_flag) {
  // a declared name, destructured ones included, is exported under its own name
  bool saved_export = s->export_var_names;
  // Saved and restored because declarations nest: in export let f = function () { var x; }, g; the
  // inner js_parse_var clears the flag for x, and it must be set again for g.
  s->export_var_names = export_flag;
  int ret = js_parse_var2(s, parse_flags, tok);
  s->export_var_names = saved_export;
  return ret;
}

// Reads the declarators after the keyword. name is held from JS_DupAtom to the end of its
// declarator, so errors in between leave through var_error, while the destructuring branch holds
// nothing and returns directly.
static int js_parse_var2(JSParseState* s, int parse_flags, int tok) {
  JSContext* ctx = s->ctx;
  JSFunctionDef* fd = s->cur_func;
  JSAtom name = JS_ATOM_NULL;

  for (;;) {
    if (s->token.val == TOK_IDENT) {
      if (s->token.u.ident.is_reserved) return js_parse_error_reserved_identifier(s);
      name = JS_DupAtom(ctx, s->token.u.ident.atom);
      if (name == JS_ATOM_let && (tok == TOK_LET || tok == TOK_CONST)) {
        js_parse_error(s, "'let' is not a valid lexical identifier");
        goto var_error;
      }
      if (next_token(s)) goto var_error;
      if (js_define_var(s, name, tok)) goto var_error;
      if (s->token.val == '=') {
        if (next_token(s)) goto var_error;
        if (tok == TOK_VAR) {
          // through a reference, so that an assignment inside "with" goes to the object
          int opcode, scope, label;
          JSAtom name1;
          emit_op(s, OP_scope_get_var);
          emit_atom(s, name);
          emit_u16(s, static_cast<uint16_t>(fd->scope_level));
          if (get_lvalue(s, &opcode, &scope, &name1, &label, nullptr, false, '=') < 0) goto var_error;
          if (js_parse_assign_expr2(s, parse_flags)) {
            // name1 is a reference separate from name; it is freed here because put_lvalue, which
            // takes part in its use otherwise, is not reached.
            JS_FreeAtom(ctx, name1);
            goto var_error;
          }
          set_object_name(s, name);
          put_lvalue(s, opcode, scope, name1, label, PUT_LVALUE_NOKEEP, false);
        } else {
          if (js_parse_assign_expr2(s, parse_flags)) goto var_error;
          set_object_name(s, name);
          emit_op(s, OP_scope_put_var_init);
          emit_atom(s, name);
          emit_u16(s, static_cast<uint16_t>(fd->scope_level));
        }
      } else {
        if (tok == TOK_CONST) {
          js_parse_error(s, "missing initializer for const variable");
          goto var_error;
        }
        // let x; stores undefined at this point, from which x may be read. var x; emits nothing,
        // so an earlier value survives, as in var x = 1; var x;.
        if (tok == TOK_LET) {
          emit_op(s, OP_undefined);
          emit_op(s, OP_scope_put_var_init);
          emit_atom(s, name);
          emit_u16(s, static_cast<uint16_t>(fd->scope_level));
        }
      }
      JS_FreeAtom(ctx, name);
      name = JS_ATOM_NULL;
    } else {
      int skip_bits;
      int next = 0;
      if (s->token.val == '[' || s->token.val == '{') {
        // The look-ahead finds the token after the closing bracket; a pattern declared here needs
        // an initializer, so anything but = is an error. skip_bits is read only when next is =,
        // which implies that this call was made.
        next = js_parse_skip_parens_token(s, &skip_bits, false);
        if (next == -1) return -1;
      }
      if (next == '=') {
        emit_op(s, OP_undefined);
        if (js_parse_destructuring_element(s, tok, false, true, (skip_bits & SKIP_HAS_ELLIPSIS) != 0, true) < 0)
          return -1;
      } else {
        return js_parse_target_error(s, "variable name expected");
      }
    }
    if (s->token.val != ',') break;
    if (next_token(s)) return -1;
  }
  return 0;

var_error:
  JS_FreeAtom(ctx, name);
  return -1;
}

// Decides whether a let that arrived as an identifier starts a declaration: 1 yes, 0 no, -1 after
// an error. It reads one token ahead and seeks back, so the caller still finds let as the current
// token. With let and x on two lines, a block gets a declaration, but the body of a while gets the
// expression let, followed by the statement x.
static int is_let(JSParseState* s, int decl_mask) {
  int res = 0;
  if (token_is_pseudo_keyword(s, JS_ATOM_let)) {
    JSParsePos pos;
    js_parse_get_pos(s, &pos);
    if (next_token(s)) {
      res = -1;
    } else if (s->token.val == '[') {
      res = 1;  // "let [" always declares
    } else if (s->token.val == '{' || (s->token.val == TOK_IDENT && !s->token.u.ident.is_reserved) ||
               s->token.val == TOK_LET || s->token.val == TOK_YIELD || s->token.val == TOK_AWAIT) {
      // on another line it may be a name followed by an inserted semicolon
      if (s->last_line_num == s->token.line_num || (decl_mask & DECL_MASK_OTHER)) res = 1;
    }
    if (js_parse_seek_token(s, &pos)) res = -1;
  }
  return res;
}

// The tests run from cheap to dear: the raw text after the name is looked at first, and the next
// token is read only if a colon may follow.
static bool is_label(JSParseState* s) {
  return s->token.val == TOK_IDENT && !s->token.u.ident.is_reserved && js_text_may_give_char(s->buf_ptr, ':') &&
         peek_token(s, false) == ':';
}

// ---- loops ------------------------------------------------------------------------------------------

// Moves the code between two positions to the end of the code (leaving
// nops in its place), with the labels placed inside it: loop heads keep
// the update or target code where the loop jumps back to.
static void move_code_to_end(JSFunctionDef* fd, int from, int to, int first_label) {
  // With from 10, to 30 and 100 bytes of code, the 20 bytes are copied to 100..119, offset is 90
  // and a label at 15 moves to 105; a label at 30 stays, as it belongs to the code behind the
  // chunk. Jumps need no change because they name labels by number. first_label must not be later
  // than the first label placed in the chunk.
  DynBuf* bc = &fd->byte_code;
  int chunk_size = to - from;
  int offset = static_cast<int>(bc->size) - from;
  // A failed append leaves the code where it is; check_code_buffers reports the buffer's error
  // once parsing is done.
  if (dbuf_put_self(bc, static_cast<size_t>(from), static_cast<size_t>(chunk_size))) return;
  // The nops keep the code behind the hole at its position, so labels placed there stay valid.
  memset(bc->buf + from, OP_nop, static_cast<size_t>(chunk_size));
  // the moved code ends with a jump
  fd->last_opcode_pos = static_cast<int>(bc->size) - 5;
  for (int i = first_label; i < fd->label_count; i++) {
    LabelSlot* ls = &fd->label_slots[i];
    if (ls->pos >= from && ls->pos < to) ls->pos += offset;
  }
}

// The target is written first but must run after each step. The code therefore ends up in this
// order: object expression, start, jump to label_cont; label_next, target, jump to label_body;
// body; label_cont, step, and back to label_next while there are values. The target code is
// generated at pos_next and moved once the object expression has been compiled.
static int js_parse_for_in_of(JSParseState* s, JSAtom label_name, bool is_async) {
  JSContext* ctx = s->ctx;
  JSFunctionDef* fd = s->cur_func;
  JSAtom var_name = JS_ATOM_NULL;
  bool has_initializer = false, is_for_of = false, has_destructuring = false;
  int tok, tok1, opcode, scope;
  BlockEnv break_entry;

  int block_scope_level = fd->scope_level;
  int label_cont = new_label(s);
  int label_body = new_label(s);
  int label_break = new_label(s);
  int label_next = new_label(s);

  // the scope of the lexical variables of the head
  if (push_scope(s) < 0) return -1;
  push_break_entry(fd, &break_entry, label_name, label_break, label_cont, 1);
  // push_break_entry has stored the head's own scope. The outer level replaces it so that break
  // and continue leave the head scope too, as the normal path does before label_cont.
  break_entry.scope_level = block_scope_level;

  int label_expr = emit_goto(s, OP_goto, -1);
  int pos_next = static_cast<int>(fd->byte_code.size);
  emit_label(s, label_next);

  tok = s->token.val;
  switch (is_let(s, DECL_MASK_OTHER)) {
    case 1: tok = TOK_LET; break;
    case 0: break;
    default: return -1;
  }
  if (tok == TOK_VAR || tok == TOK_LET || tok == TOK_CONST) {
    if (next_token(s)) return -1;
    if (!(s->token.val == TOK_IDENT && !s->token.u.ident.is_reserved)) {
      if (s->token.val == '[' || s->token.val == '{') {
        if (js_parse_destructuring_element(s, tok, false, true, -1, false) < 0) return -1;
        has_destructuring = true;
      } else {
        return js_parse_error(s, "variable name expected");
      }
    } else {
      var_name = JS_DupAtom(ctx, s->token.u.ident.atom);
      if (next_token(s) || js_define_var(s, var_name, tok)) goto fail;
      emit_op(s, (tok == TOK_CONST || tok == TOK_LET) ? OP_scope_put_var_init : OP_scope_put_var);
      emit_atom(s, var_name);
      emit_u16(s, static_cast<uint16_t>(fd->scope_level));
    }
  } else {
    int skip_bits;
    tok1 = 0;
    // Tells the pattern in for ([a, b] of x) from the member expression in for ([a, b].c of x):
    // the pattern is followed directly by in or of.
    if (s->token.val == '[' || s->token.val == '{') {
      tok1 = js_parse_skip_parens_token(s, &skip_bits, false);
      if (tok1 == -1) return -1;
    }
    if (tok1 == TOK_IN || tok1 == TOK_OF) {
      if (js_parse_destructuring_element(s, 0, false, true, (skip_bits & SKIP_HAS_ELLIPSIS) != 0, true) < 0) return -1;
    } else {
      int lvalue_label;
      JSAtom lvalue_name;
      if (js_parse_left_hand_side_expr(s)) return -1;
      if (get_lvalue(s, &opcode, &scope, &lvalue_name, &lvalue_label, nullptr, false, TOK_FOR)) return -1;
      // At run time the step has pushed the value before the target's object and key are
      // evaluated, so the value lies below them and the store needs the bottom form.
      put_lvalue(s, opcode, scope, lvalue_name, lvalue_label, PUT_LVALUE_NOKEEP_BOTTOM, false);
    }
  }
  // This jump must be the last instruction before pos_expr, since move_code_to_end expects its
  // chunk to end with one.
  emit_goto(s, OP_goto, label_body);

  {
    int pos_expr = static_cast<int>(fd->byte_code.size);
    emit_label(s, label_expr);
    if (s->token.val == '=') {
      // evaluated before the object (for-in with a var in sloppy code)
      has_initializer = true;
      if (next_token(s) || js_parse_assign_expr2(s, 0)) goto fail;
      if (var_name != JS_ATOM_NULL) {
        emit_op(s, OP_scope_put_var);
        emit_atom(s, var_name);
        emit_u16(s, static_cast<uint16_t>(fd->scope_level));
      }
    }
    JS_FreeAtom(ctx, var_name);
    var_name = JS_ATOM_NULL;

    if (token_is_pseudo_keyword(s, JS_ATOM_of)) {
      // From here on break and return in the body must close the iterator. The count rises from 1,
      // the enumeration state of for-in, to 3: iterator, next method and catch offset.
      break_entry.has_iterator = is_for_of = true;
      break_entry.drop_count += 2;
      if (has_initializer) goto initializer_error;
    } else if (s->token.val == TOK_IN) {
      if (is_async) return js_parse_error(s, "'for await' loop should be used with 'of'");
      if (has_initializer && (tok != TOK_VAR || (fd->js_mode & JS_MODE_STRICT) || has_destructuring)) {
      initializer_error:
        return js_parse_error(s, "a declaration in the head of a for-%s loop can't have an initializer",
                              is_for_of ? "of" : "in");
      }
    } else {
      return js_parse_error(s, "expected 'of' or 'in' in for control expression");
    }
    if (next_token(s)) return -1;
    // The grammar differs: for (x in a, b) is valid, for (x of a, b) is not.
    if (is_for_of) {
      if (js_parse_assign_expr(s)) return -1;
    } else {
      if (js_parse_expr(s)) return -1;
    }
    // closures of the head see the variables before the first iteration
    close_scopes(s, fd->scope_level, block_scope_level);
    if (is_for_of)
      emit_op(s, is_async ? OP_for_await_of_start : OP_for_of_start);
    else
      emit_op(s, OP_for_in_start);
    emit_goto(s, OP_goto, label_cont);
    if (js_parse_expect(s, ')')) return -1;

    // the target code goes where the loop jumps back to
    move_code_to_end(fd, pos_next, pos_expr, label_cont);
  }

  emit_label(s, label_body);
  if (js_parse_statement(s)) return -1;
  close_scopes(s, fd->scope_level, block_scope_level);
  emit_label(s, label_cont);
  if (is_for_of) {
    if (is_async) {
      // iterator, next method, catch offset: call next and await its result
      emit_op(s, OP_dup3);
      emit_op(s, OP_drop);
      emit_op(s, OP_call_method);
      emit_u16(s, 0);
      emit_op(s, OP_await);
      emit_op(s, OP_iterator_get_value_done);
    } else {
      emit_op(s, OP_for_of_next);
      emit_u8(s, 0);
    }
  } else {
    emit_op(s, OP_for_in_next);
  }
  // Consumes the done flag. While values come, control goes to label_next with the value on the
  // stack, where the target code stores it; at the end it falls through with a spare value. For of
  // over [7, 8] takes the jump with 7 and 8 and falls through on the third step.
  emit_goto(s, OP_if_false, label_next);
  emit_op(s, OP_drop);  // the value of the last step
  // A break arrives here with the loop's own values still on the stack, just as the normal end
  // does after the drop, so one instruction cleans up for both.
  emit_label(s, label_break);
  emit_op(s, is_for_of ? OP_iterator_close : OP_drop);
  pop_break_entry(fd);
  pop_scope(s);
  return 0;

fail:
  JS_FreeAtom(ctx, var_name);
  return -1;
}

// Tells the loop kinds apart before any of the head is compiled: a semicolon directly inside the
// brackets means the three-part loop, and anything else goes to js_parse_for_in_of. for await
// leaves bits at 0 and so goes there as well.
static int js_parse_for(JSParseState* s, JSAtom label_name) {
  JSFunctionDef* fd = s->cur_func;
  BlockEnv break_entry;
  int bits = 0;
  bool is_async = false;

  if (next_token(s)) return -1;
  set_eval_ret_undefined(s);
  if (s->token.val == '(') {
    // the kind of loop, from a ";" directly inside the brackets: a quick
    // reading of the text tells it where no literal might end the
    // look-ahead early
    JSBracketInside inside;
    if (!js_check_stack_overflow(s->ctx->rt, 4096) && js_bracket_quick_inside(s->token.ptr, &inside) &&
        !inside.odd_literal) {
      bits = inside.semicolon ? SKIP_HAS_SEMI : 0;
      s->last_ptr = s->token.ptr;  // as the look-ahead's return to the bracket leaves it
    } else if (js_parse_skip_parens_token(s, &bits, false) == -1) {
      return -1;
    }
  } else if (s->token.val == TOK_AWAIT) {
    if (!(fd->func_kind & JS_FUNC_ASYNC)) return js_parse_error(s, "for await is only valid in asynchronous functions");
    is_async = true;
    if (next_token(s)) return -1;
  }
  if (js_parse_expect(s, '(')) return -1;
  if (!(bits & SKIP_HAS_SEMI)) return js_parse_for_in_of(s, label_name, is_async);

  int block_scope_level = fd->scope_level;
  if (push_scope(s) < 0) return -1;
  int tok = s->token.val;
  if (tok != ';') {
    switch (is_let(s, DECL_MASK_OTHER)) {
      case 1: tok = TOK_LET; break;
      case 0: break;
      default: return -1;
    }
    if (tok == TOK_VAR || tok == TOK_LET || tok == TOK_CONST) {
      if (next_token(s)) return -1;
      if (js_parse_var(s, 0, tok, false)) return -1;
    } else {
      if (js_parse_expr2(s, 0)) return -1;
      emit_op(s, OP_drop);
    }
    // closures made by the initializer keep this first set of bindings
    close_scopes(s, fd->scope_level, block_scope_level);
  }
  if (js_parse_expect(s, ';')) return -1;

  int label_test = new_label(s);
  int label_cont = new_label(s);
  int label_body = new_label(s);
  int label_break = new_label(s);
  push_break_entry(fd, &break_entry, label_name, label_break, label_cont, 0);

  if (s->token.val == ';') {
    label_test = label_body;  // no test
  } else {
    emit_label(s, label_test);
    if (js_parse_expr(s)) return -1;
    emit_goto(s, OP_if_false, label_break);
  }
  if (js_parse_expect(s, ';')) return -1;

  int pos_cont = 0;
  if (s->token.val == ')') {
    // The entry is already on the break stack, so its copy of the label must change along with the
    // local one; a continue in the body reads it from there.
    break_entry.label_cont = label_cont = label_test;  // no update
  } else {
    // The update stands between test and body at this point, and the first pass must not run it.
    emit_goto(s, OP_goto, label_body);
    pos_cont = static_cast<int>(fd->byte_code.size);
    emit_label(s, label_cont);
    if (js_parse_expr(s)) return -1;
    emit_op(s, OP_drop);
    if (label_test != label_body) emit_goto(s, OP_goto, label_test);
  }
  if (js_parse_expect(s, ')')) return -1;

  int pos_body = static_cast<int>(fd->byte_code.size);
  emit_label(s, label_body);
  if (js_parse_statement(s)) return -1;
  // every iteration gets its own bindings
  close_scopes(s, fd->scope_level, block_scope_level);

  // Test and update: the update chunk is moved here and its own jump returns to the test. Test
  // alone: label_cont equals label_test, so the jump goes to the test. Update alone: the update
  // stands right before the body and runs into it, so the jump goes back to the update. Neither:
  // the three labels are the same and the body repeats.
  if (label_test != label_body && label_cont != label_test) {
    // the update code goes after the body
    move_code_to_end(fd, pos_cont, pos_body, label_cont);
  } else {
    emit_goto(s, OP_goto, label_cont);
  }
  emit_label(s, label_break);
  pop_break_entry(fd);
  pop_scope(s);
  return 0;
}

// ---- switch and try ----------------------------------------------------------------------------------

static int js_parse_switch(JSParseState* s, JSAtom label_name) {
  // The switch value stays on the stack for the whole statement, hence drop_count 1. The entry has
  // no continue label, so a continue inside passes on to an outer loop and drops the value on its
  // way. Tests and statements come out in source order; label_case is the pending jump of the last
  // failed test, waiting for the next one.
  JSFunctionDef* fd = s->cur_func;
  BlockEnv break_entry;
  if (next_token(s)) return -1;
  set_eval_ret_undefined(s);
  if (js_parse_expr_paren(s)) return -1;
  if (push_scope(s) < 0) return -1;
  int label_break = new_label(s);
  push_break_entry(fd, &break_entry, label_name, label_break, -1, 1);
  if (js_parse_expect(s, '{')) return -1;

  int default_label_pos = -1;
  int label_case = -1;  // the pending next-case label
  while (s->token.val != '}') {
    if (s->token.val == TOK_CASE) {
      int label1 = -1;
      // In case 1: A; case 2: B; this jump leads from the end of A past the test of 2 into B.
      if (label_case >= 0) label1 = emit_goto(s, OP_goto, -1);  // statements fall over the tests
      emit_label(s, label_case);
      label_case = -1;
      for (;;) {
        // a run of case clauses shares one match target
        if (next_token(s)) return -1;
        emit_op(s, OP_dup);
        if (js_parse_expr(s)) return -1;
        if (js_parse_expect(s, ':')) return -1;
        emit_op(s, OP_strict_eq);
        // In case 1: case 2: A the test of 1 jumps to A on a match and otherwise falls into the
        // test of 2. The last test of a run is the other way round: it jumps away on a mismatch
        // and falls into A, where label1 is set.
        if (s->token.val == TOK_CASE) {
          label1 = emit_goto(s, OP_if_true, label1);
        } else {
          label_case = emit_goto(s, OP_if_false, -1);
          emit_label(s, label1);
          break;
        }
      }
    } else if (s->token.val == TOK_DEFAULT) {
      if (next_token(s)) return -1;
      if (js_parse_expect(s, ':')) return -1;
      if (default_label_pos >= 0) return js_parse_error(s, "duplicate default");
      // entering the switch jumps over the default's statements to the first test
      if (label_case < 0) label_case = emit_goto(s, OP_goto, -1);
      // a placeholder label, set at the end of the switch
      emit_op(s, OP_label);
      emit_u32(s, 0);
      default_label_pos = static_cast<int>(fd->byte_code.size) - 4;
    } else {
      // The first case or default sets label_case, so a negative value means a statement ahead of
      // any clause.
      if (label_case < 0) return js_parse_error(s, "invalid switch statement");
      if (js_parse_statement_or_decl(s, DECL_MASK_ALL)) return -1;
    }
  }
  if (js_parse_expect(s, '}')) return -1;
  // In default: D; case 1: A; the switch enters by a jump to the test of 1. When that fails, its
  // pending label is bound to the placeholder before D, and control runs from D on into A. The
  // buffer's error state is checked first because after a dropped append the recorded position may
  // not be in the code.
  if (default_label_pos >= 0 && label_case >= 0 && !dbuf_error(&fd->byte_code)) {
    // no case matched: continue at the default's statements
    put_u32(fd->byte_code.buf + default_label_pos, static_cast<uint32_t>(label_case));
    fd->label_slots[label_case].pos = default_label_pos + 4;
  } else {
    emit_label(s, label_case);
  }
  emit_label(s, label_break);
  emit_op(s, OP_drop);  // the switch value
  pop_break_entry(fd);
  pop_scope(s);
  return 0;
}

// The finally code is compiled once, as a subroutine called with OP_gosub and left with OP_ret.
// Its callers put one value below the return address: undefined on a normal end or a jump, the
// result on a return, the exception before a rethrow. The stack depth inside is thus the same for
// all of them. Without a finally clause the subroutine is just OP_ret.
static int js_parse_try(JSParseState* s) {
  JSContext* ctx = s->ctx;
  JSFunctionDef* fd = s->cur_func;
  BlockEnv block_env;

  set_eval_ret_undefined(s);
  if (next_token(s)) return -1;
  int label_catch = new_label(s);
  int label_catch2 = new_label(s);
  int label_finally = new_label(s);
  int label_end = new_label(s);

  emit_goto(s, OP_catch, label_catch);
  // The entry has no break or continue target and one value to drop, the catch offset.
  // label_finally makes emit_break and emit_return call the subroutine on the way out. It is
  // popped right after the block, so that jumps in the finally code do not call that code again.
  push_break_entry(fd, &block_env, JS_ATOM_NULL, -1, -1, 1);
  block_env.label_finally = label_finally;
  if (js_parse_block(s)) return -1;
  pop_break_entry(fd);
  // If the end of the block cannot be reached, for example after a return, this exit is left out.
  if (js_is_live_code(s)) {
    emit_op(s, OP_drop);  // the catch offset
    emit_op(s, OP_undefined);
    emit_goto(s, OP_gosub, label_finally);
    emit_op(s, OP_drop);
    emit_goto(s, OP_goto, label_end);
  }

  if (s->token.val == TOK_CATCH) {
    if (next_token(s)) return -1;
    if (push_scope(s) < 0) return -1;  // the catch variable
    emit_label(s, label_catch);
    if (s->token.val == '{') {
      emit_op(s, OP_drop);  // the exception is not bound
    } else {
      if (js_parse_expect(s, '(')) return -1;
      if (!(s->token.val == TOK_IDENT && !s->token.u.ident.is_reserved)) {
        if (s->token.val == '[' || s->token.val == '{') {
          if (js_parse_destructuring_element(s, TOK_LET, false, true, -1, true) < 0) return -1;
        } else {
          return js_parse_error(s, "identifier expected");
        }
      } else {
        JSAtom name = JS_DupAtom(ctx, s->token.u.ident.atom);
        if (next_token(s) || js_define_var(s, name, TOK_CATCH) < 0) {
          JS_FreeAtom(ctx, name);
          return -1;
        }
        emit_op(s, OP_scope_put_var);
        emit_atom_take(s, name);
        emit_u16(s, static_cast<uint16_t>(fd->scope_level));
      }
      if (js_parse_expect(s, ')')) return -1;
    }
    emit_goto(s, OP_catch, label_catch2);
    if (push_scope(s) < 0) return -1;  // the catch block
    push_break_entry(fd, &block_env, JS_ATOM_NULL, -1, -1, 1);
    block_env.label_finally = label_finally;
    if (js_parse_block(s)) return -1;
    pop_break_entry(fd);
    pop_scope(s);
    pop_scope(s);
    if (js_is_live_code(s)) {
      emit_op(s, OP_drop);  // the catch offset
      emit_op(s, OP_undefined);
      emit_goto(s, OP_gosub, label_finally);
      emit_op(s, OP_drop);
      emit_goto(s, OP_goto, label_end);
    }
    // an exception in the catch block runs finally and goes on
    emit_label(s, label_catch2);
    emit_goto(s, OP_gosub, label_finally);
    emit_op(s, OP_throw);
  } else if (s->token.val == TOK_FINALLY) {
    // Without a catch clause the exception itself is the value below the return address, and it is
    // thrown again once the finally code returns.
    emit_label(s, label_catch);
    emit_goto(s, OP_gosub, label_finally);
    emit_op(s, OP_throw);
  } else {
    return js_parse_error(s, "expecting catch or finally");
  }

  emit_label(s, label_finally);
  if (s->token.val == TOK_FINALLY) {
    int saved_eval_ret_idx = -1;
    if (next_token(s)) return -1;
    // on the stack: the value and the return address
    push_break_entry(fd, &block_env, JS_ATOM_NULL, -1, -1, 2);
    if (fd->eval_ret_idx >= 0) {
      // finally changes the completion value only when it ends abruptly
      saved_eval_ret_idx = add_var(ctx, fd, JS_ATOM__ret_);
      if (saved_eval_ret_idx < 0) return -1;
      // try { 1 } finally { 2 } saves 1, lets 2 overwrite the result and then restores 1. A break
      // out of the finally block jumps past the restoring code, so there the block's own value
      // stays.
      emit_op(s, OP_get_loc);
      emit_u16(s, static_cast<uint16_t>(fd->eval_ret_idx));
      emit_op(s, OP_put_loc);
      emit_u16(s, static_cast<uint16_t>(saved_eval_ret_idx));
      set_eval_ret_undefined(s);
    }
    if (js_parse_block(s)) return -1;
    if (fd->eval_ret_idx >= 0) {
      emit_op(s, OP_get_loc);
      emit_u16(s, static_cast<uint16_t>(saved_eval_ret_idx));
      emit_op(s, OP_put_loc);
      emit_u16(s, static_cast<uint16_t>(fd->eval_ret_idx));
    }
    pop_break_entry(fd);
  }
  emit_op(s, OP_ret);
  emit_label(s, label_end);
  return 0;
}

// ---- statement dispatch ---------------------------------------------------------------------------------

static int js_parse_statement(JSParseState* s) { return js_parse_statement_or_decl(s, 0); }

// An empty block opens no scope. The loop has no test for the end of the input: there the
// statement parser fails, which ends it. The result is that of the step past the closing brace.
static int js_parse_block(JSParseState* s) {
  if (js_parse_expect(s, '{')) return -1;
  if (s->token.val != '}') {
    if (push_scope(s) < 0) return -1;
    for (;;) {
      if (js_parse_statement_or_decl(s, DECL_MASK_ALL)) return -1;
      if (s->token.val == '}') break;
    }
    pop_scope(s);
  }
  return next_token(s);
}

// decl_mask says which lexical, class and function declarations may stand here; var needs no
// permission. Loop bodies get 0, so while (x) class C {} is refused, while blocks pass
// DECL_MASK_ALL. label_name is held until done or fail, because the break entries refer to it
// without a reference of their own.
static int js_parse_statement_or_decl(JSParseState* s, int decl_mask) {
  JSContext* ctx = s->ctx;
  JSFunctionDef* fd = s->cur_func;
  JSAtom label_name = JS_ATOM_NULL;
  int tok;

  s->skip_limit_hit = false;
  if (is_label(s)) {
    label_name = JS_DupAtom(ctx, s->token.u.ident.atom);
    // A label must differ from those of the statements around it: a: { a: ; } is refused, but a: ;
    // a: ; is not, since the first entry has been popped by then. The search stays within the
    // function because the list hangs on fd.
    for (BlockEnv* be = fd->top_break; be; be = be->prev) {
      if (be->label_name == label_name) {
        js_parse_error(s, "duplicate label name");
        goto fail;
      }
    }
    if (next_token(s)) goto fail;
    if (js_parse_expect(s, ':')) goto fail;
    if (s->token.val != TOK_FOR && s->token.val != TOK_DO && s->token.val != TOK_WHILE) {
      // a labelled statement other than a loop: break leaves it
      BlockEnv break_entry;
      int label_break = new_label(s);
      push_break_entry(fd, &break_entry, label_name, label_break, -1, 0);
      int mask = 0;
      // In sloppy code a: function f() {} is allowed where the caller passes the flag, which is
      // handed on for a second label. The branches of an if pass DECL_MASK_FUNC alone, so if (x)
      // a: function f() {} is refused.
      if (!(fd->js_mode & JS_MODE_STRICT) && (decl_mask & DECL_MASK_FUNC_WITH_LABEL))
        mask = DECL_MASK_FUNC | DECL_MASK_FUNC_WITH_LABEL;
      if (js_parse_statement_or_decl(s, mask)) goto fail;
      emit_label(s, label_break);
      pop_break_entry(fd);
      goto done;
    }
    // the three loops take the label into their own entry
  }

  switch (tok = s->token.val) {
    case '{':
      if (js_parse_block(s)) goto fail;
      break;
    case TOK_RETURN:
      if (fd->is_eval) {
        js_parse_error(s, "return not in a function");
        goto fail;
      }
      if (next_token(s)) goto fail;
      // A line break ends the statement: return and 5 on two lines return undefined, and 5 becomes
      // a statement of its own.
      if (s->token.val != ';' && s->token.val != '}' && !s->got_lf) {
        if (js_parse_expr(s)) goto fail;
        emit_return(s, true);
      } else {
        emit_return(s, false);
      }
      if (js_parse_expect_semi(s)) goto fail;
      break;
    case TOK_THROW:
      if (next_token(s)) goto fail;
      if (s->got_lf) {
        js_parse_error(s, "line terminator not allowed after throw");
        goto fail;
      }
      if (js_parse_expr(s)) goto fail;
      emit_op(s, OP_throw);
      if (js_parse_expect_semi(s)) goto fail;
      break;
    case TOK_LET:
    case TOK_CONST:
    haslet:
      if (!(decl_mask & DECL_MASK_OTHER)) {
        js_parse_error(s, "lexical declarations can't appear in single-statement context");
        goto fail;
      }
      [[fallthrough]];
    case TOK_VAR:
      if (next_token(s)) goto fail;
      if (js_parse_var(s, PF_IN_ACCEPTED, tok, false)) goto fail;
      if (js_parse_expect_semi(s)) goto fail;
      break;
    case TOK_IF: {
      if (next_token(s)) goto fail;
      // a scope of its own, for a function declared as a branch
      if (push_scope(s) < 0) goto fail;
      set_eval_ret_undefined(s);
      if (js_parse_expr_paren(s)) goto fail;
      int label1 = emit_goto(s, OP_if_false, -1);
      int mask = (fd->js_mode & JS_MODE_STRICT) ? 0 : DECL_MASK_FUNC;
      if (js_parse_statement_or_decl(s, mask)) goto fail;
      if (s->token.val == TOK_ELSE) {
        int label2 = emit_goto(s, OP_goto, -1);
        if (next_token(s)) goto fail;
        emit_label(s, label1);
        if (js_parse_statement_or_decl(s, mask)) goto fail;
        // The false jump has been set at the start of the else branch; what is still pending is
        // the jump over that branch, and the common end sets it.
        label1 = label2;
      }
      emit_label(s, label1);
      pop_scope(s);
      break;
    }
    case TOK_WHILE: {
      BlockEnv break_entry;
      int label_cont = new_label(s);
      int label_break = new_label(s);
      push_break_entry(fd, &break_entry, label_name, label_break, label_cont, 0);
      if (next_token(s)) goto fail;
      set_eval_ret_undefined(s);
      emit_label(s, label_cont);
      if (js_parse_expr_paren(s)) goto fail;
      emit_goto(s, OP_if_false, label_break);
      if (js_parse_statement(s)) goto fail;
      emit_goto(s, OP_goto, label_cont);
      emit_label(s, label_break);
      pop_break_entry(fd);
      break;
    }
    case TOK_DO: {
      BlockEnv break_entry;
      int label_cont = new_label(s);
      int label_break = new_label(s);
      int label1 = new_label(s);
      push_break_entry(fd, &break_entry, label_name, label_break, label_cont, 0);
      if (next_token(s)) goto fail;
      emit_label(s, label1);
      set_eval_ret_undefined(s);
      if (js_parse_statement(s)) goto fail;
      // continue has to land at the test and not at the top of the body, hence a label apart from
      // label1.
      emit_label(s, label_cont);
      if (s->token.val != TOK_WHILE) {
        js_parse_error(s, "expecting '%s'", "while");
        goto fail;
      }
      if (next_token(s)) goto fail;
      if (js_parse_expr_paren(s)) goto fail;
      // The semicolon is optional here even on the same line, as in do f(); while (x) g();, which
      // js_parse_expect_semi would refuse.
      if (s->token.val == ';') {
        if (next_token(s)) goto fail;
      }
      emit_goto(s, OP_if_true, label1);
      emit_label(s, label_break);
      pop_break_entry(fd);
      break;
    }
    case TOK_FOR:
      if (js_parse_for(s, label_name)) goto fail;
      break;
    case TOK_BREAK:
    case TOK_CONTINUE: {
      bool is_cont = s->token.val == TOK_CONTINUE;
      if (next_token(s)) goto fail;
      JSAtom label_name1 = JS_ATOM_NULL;
      // A label must stand on the same line: break and a on two lines are a plain break and the
      // expression a. The atom is borrowed from the token, so emit_break has to run before
      // next_token replaces it.
      if (!s->got_lf && s->token.val == TOK_IDENT && !s->token.u.ident.is_reserved) label_name1 = s->token.u.ident.atom;
      if (emit_break(s, label_name1, is_cont)) goto fail;
      if (label_name1 != JS_ATOM_NULL) {
        if (next_token(s)) goto fail;
      }
      if (js_parse_expect_semi(s)) goto fail;
      break;
    }
    case TOK_SWITCH:
      if (js_parse_switch(s, label_name)) goto fail;
      break;
    case TOK_TRY:
      if (js_parse_try(s)) goto fail;
      break;
    case ';':
      if (next_token(s)) goto fail;
      break;
    case TOK_WITH: {
      if (fd->js_mode & JS_MODE_STRICT) {
        js_parse_error(s, "invalid keyword: with");
        goto fail;
      }
      if (next_token(s)) goto fail;
      if (js_parse_expr_paren(s)) goto fail;
      // The object expression is compiled before the scope opens, so its names are not looked up
      // in the object itself. The scope then gets a variable that holds the object for the lookups
      // of the body, and it is filled before the body starts.
      if (push_scope(s) < 0) goto fail;
      int with_idx = define_var(s, fd, JS_ATOM__with_, JS_VAR_DEF_WITH);
      if (with_idx < 0) goto fail;
      emit_op(s, OP_to_object);
      emit_op(s, OP_put_loc);
      emit_u16(s, static_cast<uint16_t>(with_idx));
      set_eval_ret_undefined(s);
      if (js_parse_statement(s)) goto fail;
      pop_scope(s);
      break;
    }
    case TOK_FUNCTION:
      // function declarations in single-statement contexts (legacy rules)
      if (!(decl_mask & DECL_MASK_FUNC)) goto func_decl_error;
      if (!(decl_mask & DECL_MASK_OTHER) && peek_token(s, false) == '*') goto func_decl_error;
      goto parse_func_var;
    case TOK_IDENT:
      if (s->token.u.ident.is_reserved) {
        js_parse_error_reserved_identifier(s);
        goto fail;
      }
      switch (is_let(s, decl_mask)) {
        // The current token is still an identifier, and js_parse_var needs the kind of
        // declaration, so tok is set before the jump.
        case 1: tok = TOK_LET; goto haslet;
        case 0: break;
        default: goto fail;
      }
      if (token_is_pseudo_keyword(s, JS_ATOM_async) && peek_token(s, true) == TOK_FUNCTION) {
        if (!(decl_mask & DECL_MASK_OTHER)) {
        func_decl_error:
          js_parse_error(s, "function declarations can't appear in single-statement context");
          goto fail;
        }
      parse_func_var:
        if (js_parse_function_decl(s, JS_PARSE_FUNC_VAR, JS_FUNC_NORMAL, JS_ATOM_NULL, s->token.ptr, s->token.line_num))
          goto fail;
        break;
      }
      goto hasexpr;
    case TOK_CLASS:
      if (!(decl_mask & DECL_MASK_OTHER)) {
        js_parse_error(s, "class declarations can't appear in single-statement context");
        goto fail;
      }
      if (js_parse_class(s, false, JS_PARSE_EXPORT_NONE)) goto fail;
      break;
    case TOK_DEBUGGER:
      emit_op(s, OP_debugger);  // on the line of the keyword
      if (next_token(s)) goto fail;
      if (js_parse_expect_semi(s)) goto fail;
      break;
    case TOK_ENUM:
    case TOK_EXPORT:
    case TOK_EXTENDS: js_unsupported_keyword(s, s->token.u.ident.atom); goto fail;
    default:
    hasexpr:
      if (js_parse_expr(s)) goto fail;
      if (fd->eval_ret_idx >= 0) {
        // the completion value of eval and script code
        emit_op(s, OP_put_loc);
        emit_u16(s, static_cast<uint16_t>(fd->eval_ret_idx));
      } else {
        emit_op(s, OP_drop);
      }
      if (js_parse_expect_semi(s)) goto fail;
      break;
  }
done:
  JS_FreeAtom(ctx, label_name);
  return 0;
fail:
  JS_FreeAtom(ctx, label_name);
  return -1;
}

// ---- source elements and programs --------------------------------------------------------------------

int js_parse_source_element(JSParseState* s) {
  // Tested ahead of the statement parser because the two declare functions differently:
  // JS_PARSE_FUNC_STATEMENT here, JS_PARSE_FUNC_VAR in blocks and branches.
  if (s->token.val == TOK_FUNCTION ||
      (token_is_pseudo_keyword(s, JS_ATOM_async) && peek_token(s, true) == TOK_FUNCTION)) {
    return js_parse_function_decl(s, JS_PARSE_FUNC_STATEMENT, JS_FUNC_NORMAL, JS_ATOM_NULL, s->token.ptr,
                                  s->token.line_num);
  }
  // import and export declarations exist only at the top level of a module;
  // import( and import. begin expressions
  if (s->is_module && s->cur_func->module) {
    if (s->token.val == TOK_EXPORT) return js_parse_export(s);
    if (s->token.val == TOK_IMPORT) {
      int tok = peek_token(s, false);
      if (tok != '(' && tok != '.') return js_parse_import(s);
    }
  }
  return js_parse_statement_or_decl(s, DECL_MASK_ALL);
}

// Compiles a whole script or module into s->cur_func. The directives come first because they can
// make the code strict, and is_global_var is computed from js_mode. The completion variable must
// exist before the first statement, since statements test eval_ret_idx while they are compiled:
// the script 1; 2; stores 1, then 2, and returns 2.
int js_parse_program(JSParseState* s) {
  JSFunctionDef* fd = s->cur_func;
  if (next_token(s)) return -1;
  if (js_parse_directives(s)) return -1;
  fd->is_global_var =
      fd->eval_type == JS_EVAL_TYPE_GLOBAL || fd->eval_type == JS_EVAL_TYPE_MODULE || !(fd->js_mode & JS_MODE_STRICT);
  if (!s->is_module) {
    // the completion value of the script
    fd->eval_ret_idx = add_var(s->ctx, fd, JS_ATOM__ret_);
    if (fd->eval_ret_idx < 0) return -1;
  }
  while (s->token.val != TOK_EOF) {
    if (js_parse_source_element(s)) return -1;
  }
  if (!s->is_module) {
    emit_op(s, OP_get_loc);
    emit_u16(s, static_cast<uint16_t>(fd->eval_ret_idx));
    emit_op(s, OP_return);
  } else {
    emit_op(s, OP_return_undef);
  }
  return 0;
}

// Fails with the out-of-memory error when an append to any code buffer of
// the tree was dropped.
static int check_code_buffers(JSContext* ctx, JSFunctionDef* fd) {
  // The emit functions report no failed append to their callers, so it is noticed here, once for
  // the whole tree. The children are the functions nested in fd, and the recursion goes as deep as
  // they nest.
  if (dbuf_error(&fd->byte_code)) {
    JS_ThrowOutOfMemory(ctx);
    return -1;
  }
  list_head* el;
  list_for_each(el, &fd->child_list) {
    if (check_code_buffers(ctx, list_entry(el, JSFunctionDef, link))) return -1;
  }
  return 0;
}

// Compiles a script or module and returns its function definition, with the nested ones as
// children. The result belongs to the caller; nullptr means an error. The parser state lives in
// this frame and is ended after parsing, whether that succeeded or not.
JSFunctionDef* js_compile_to_function_def(JSContext* ctx, const char* input, size_t input_len, const char* filename,
                                          int eval_flags, int first_line) {
  JSParseState s1, *s = &s1;
  int eval_type = eval_flags & JS_EVAL_TYPE_MASK;
  if (eval_type == JS_EVAL_TYPE_DIRECT) {
    // direct eval compiles against a running function's variables
    JS_ThrowInternalError(ctx, "direct eval needs a calling function");
    return nullptr;
  }
  js_parse_init(ctx, s, input, input_len, filename, first_line);

  int js_mode = 0;
  if (eval_flags & JS_EVAL_FLAG_STRICT) js_mode |= JS_MODE_STRICT;
  if (eval_flags & JS_EVAL_FLAG_STRIP) js_mode |= JS_MODE_STRIP;
  // Module code is strict whatever the flags say.
  if (eval_type == JS_EVAL_TYPE_MODULE) js_mode |= JS_MODE_STRICT;

  JSFunctionDef* fd = js_new_function_def(ctx, nullptr, true, false, filename, 1);
  if (!fd) return nullptr;
  s->cur_func = fd;
  fd->eval_type = eval_type;
  fd->has_this_binding = true;
  fd->backtrace_barrier = (eval_flags & JS_EVAL_FLAG_BACKTRACE_BARRIER) != 0;
  fd->new_target_allowed = false;
  fd->super_call_allowed = false;
  fd->super_allowed = false;
  fd->arguments_allowed = true;
  fd->js_mode = static_cast<uint8_t>(js_mode);
  fd->func_name = eval_type == JS_EVAL_TYPE_MODULE   ? JS_ATOM__module_
                  : eval_type == JS_EVAL_TYPE_GLOBAL ? JS_ATOM__script_
                                                     : JS_ATOM__eval_;
  s->is_module = eval_type == JS_EVAL_TYPE_MODULE;
  // HTML-like comments belong to the script grammar and not to that of modules. The flag has to be
  // set before js_parse_program reads the first token.
  s->allow_html_comments = !s->is_module;

  // push_scope returns a scope number, so any value from 0 up is success; that is why the tests
  // compare with 0.
  int err = push_scope(s);
  if (err >= 0) {
    fd->body_scope = fd->scope_level;
    err = js_parse_program(s);
  }
  if (err >= 0) err = check_code_buffers(ctx, fd);
  // The last token read may still hold an atom or a value, so it is released after an error as
  // well as after success.
  free_token(s, &s->token);
  js_parse_end(s);
  if (err < 0) {
    js_free_function_def(ctx, fd);
    return nullptr;
  }
  return fd;
}
