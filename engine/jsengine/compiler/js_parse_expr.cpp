// Expressions: the precedence ladder from the comma expression down to
// primary expressions with the engine's extensions (__FILE__, __DIR__,
// __FUNC__, __LINE__, tagged array literals, the brace call, "@" strings,
// JSX elements), object and array literals, and assignment targets with
// destructuring patterns. Everything is emitted while it is read; an
// assignment target is made after the fact from the last emitted read.
#include "engine/jsengine/compiler/js_compiler.h"

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/compiler/js_bracket_scan.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

// The levels call each other in a circle: a bracket, an index or an argument inside
// js_parse_postfix_expr starts again at the comma or assignment level, so the lower levels have to
// be declared before the upper ones are defined.
static int js_parse_cond_expr(JSParseState* s, int parse_flags);
static int js_parse_coalesce_expr(JSParseState* s, int parse_flags);
static int js_parse_logical_and_or(JSParseState* s, int parse_flags);
static int js_parse_expr_binary(JSParseState* s, int level, int parse_flags);
static int js_parse_unary(JSParseState* s, int parse_flags);
static int js_parse_delete(JSParseState* s);
static int js_parse_postfix_expr(JSParseState* s, int parse_flags);
static int js_parse_object_literal(JSParseState* s);
static int js_parse_array_literal(JSParseState* s);

// ---- small emitters -------------------------------------------------------------------------------

static void emit_scope_get_var(JSParseState* s, JSAtom name, int scope) {
  // The layout is fixed: one opcode byte, a 4-byte atom, a 2-byte scope. get_lvalue,
  // js_parse_delete and the call code read the atom back at last_opcode_pos + 1 and the scope at
  // last_opcode_pos + 5, and others overwrite the opcode byte alone, so a change here has to be
  // made there too.
  emit_op(s, OP_scope_get_var);
  emit_atom(s, name);
  emit_u16(s, static_cast<uint16_t>(scope));
}

// The name operand is the null atom, written as a plain number because there is no reference to
// hold. The kind byte selects which error is raised when the instruction runs, so the surrounding
// code still compiles.
static void emit_throw_error(JSParseState* s, int kind) {
  emit_op(s, OP_throw_error);
  emit_u32(s, JS_ATOM_NULL);
  emit_u8(s, static_cast<uint8_t>(kind));
}

// Cuts the code back to before the last opcode, which must not be patched again.
static void remove_last_opcode(JSFunctionDef* fd) {
  // The operands disappear as raw bytes. An atom among them is not released here: the caller takes
  // over that reference, as get_lvalue does, or frees it, as js_parse_delete does.
  fd->byte_code.size = static_cast<size_t>(fd->last_opcode_pos);
  fd->last_opcode_pos = -1;
}

// Math mode is a bit of the function being compiled, so it can differ between functions. In these
// parsers it turns "%" and "%=" into OP_math_mod and lets a unary operand stand before the power
// operator.
static bool is_math_mode_fd(JSFunctionDef* fd) { return (fd->js_mode & JS_MODE_MATH) != 0; }

// ---- the comma, assignment and conditional levels --------------------------------------------------

int js_parse_expr_paren(JSParseState* s) {
  // Reading the brackets emits nothing of its own, so the last emitted read stays visible to the
  // code that patches it: "(a.b)()" still calls with a as this, and "(a) = 1" still finds a
  // target.
  if (js_parse_expect(s, '(')) return -1;
  if (js_parse_expr(s)) return -1;
  if (js_parse_expect(s, ')')) return -1;
  return 0;
}

int js_parse_expr(JSParseState* s) { return js_parse_expr2(s, PF_IN_ACCEPTED); }

int js_parse_expr2(JSParseState* s, int parse_flags) {
  // Becomes true after the first comma. A single expression must keep last_opcode_pos, since "(a)
  // = 1" is valid, while for "(a, b) = 1" the position is cleared and get_lvalue then finds no
  // read to convert.
  bool comma = false;
  for (;;) {
    if (js_parse_assign_expr2(s, parse_flags)) return -1;
    // a comma expression as a whole is never an assignment target
    if (comma) s->cur_func->last_opcode_pos = -1;
    if (s->token.val != ',') break;
    comma = true;
    if (next_token(s)) return -1;
    // The value to the left of the comma is not needed. Dropping it here leaves one value on the
    // stack at the end: "a, b, c" becomes a, drop, b, drop, c.
    emit_op(s, OP_drop);
  }
  return 0;
}

int js_parse_assign_expr(JSParseState* s) { return js_parse_assign_expr2(s, PF_IN_ACCEPTED); }

// "yield*": runs the inner iterator to its end, passing next, throw and
// return through.
static void emit_yield_star(JSParseState* s, bool is_async) {
  // Three slots for the iterator stay on the stack below the current value during the whole loop.
  // Both exits, the early return and label_next, therefore end in three OP_nip, which remove them
  // from under the result.
  int label_loop = new_label(s);
  int label_yield = new_label(s);
  int label_next = new_label(s);
  int label_return = new_label(s);
  int label_return1 = new_label(s);
  int label_throw = new_label(s);
  int label_throw1 = new_label(s);
  int label_throw2 = new_label(s);

  emit_op(s, is_async ? OP_for_await_of_start : OP_for_of_start);
  emit_op(s, OP_drop);  // drop the next method
  emit_op(s, OP_undefined);
  emit_op(s, OP_undefined);  // value to send

  // Each turn passes the value on top of the stack to the inner iterator and checks that the
  // answer is an object. OP_get_field2 keeps that object below its "done" flag, so it can still be
  // yielded or have its value read.
  emit_label(s, label_loop);
  emit_op(s, OP_iterator_next);
  if (is_async) emit_op(s, OP_await);
  emit_op(s, OP_iterator_check_object);
  emit_op(s, OP_get_field2);
  emit_atom(s, JS_ATOM_done);
  emit_goto(s, OP_if_true, label_next);

  emit_label(s, label_yield);
  // The async form unwraps the result and awaits its value before yielding. The plain form has not
  // touched the result object when OP_yield_star runs, so it is handed on whole.
  if (is_async) {
    emit_op(s, OP_get_field);
    emit_atom(s, JS_ATOM_value);
    emit_op(s, OP_await);
    emit_op(s, OP_async_yield_star);
  } else {
    emit_op(s, OP_yield_star);
  }
  // On resumption the top of the stack tells how the generator was resumed, with the sent value
  // below it. A falsy code means next: it is dropped and the loop goes on with the sent value.
  // Other codes go to label_return.
  emit_op(s, OP_dup);
  emit_goto(s, OP_if_true, label_return);
  emit_op(s, OP_drop);
  emit_goto(s, OP_goto, label_loop);

  emit_label(s, label_return);
  // The resume code is compared with 2: 2 goes to the throw part, and another truthy code falls
  // through to the return part. The comparison uses up the code, so both parts start with the sent
  // value on top.
  emit_op(s, OP_push_i32);
  emit_u32(s, 2);
  emit_op(s, OP_strict_eq);
  emit_goto(s, OP_if_true, label_throw);

  // return
  if (is_async) emit_op(s, OP_await);
  // The operand selects the call: 0 for return, 1 for throw, 2 for the closing call. The flag it
  // leaves is true when there was no such method; for return the sent value then becomes the
  // result directly at label_return1.
  emit_op(s, OP_iterator_call);
  emit_u8(s, 0);
  emit_goto(s, OP_if_true, label_return1);
  if (is_async) emit_op(s, OP_await);
  emit_op(s, OP_iterator_check_object);
  emit_op(s, OP_get_field2);
  emit_atom(s, JS_ATOM_done);
  // An inner iterator may refuse to finish and answer return with an unfinished result. That
  // result is yielded like one from next, and the loop continues.
  emit_goto(s, OP_if_false, label_yield);
  emit_op(s, OP_get_field);
  emit_atom(s, JS_ATOM_value);
  emit_label(s, label_return1);
  emit_op(s, OP_nip);
  emit_op(s, OP_nip);
  emit_op(s, OP_nip);
  emit_return(s, true);

  // throw
  emit_label(s, label_throw);
  emit_op(s, OP_iterator_call);
  emit_u8(s, 1);
  // Without a throw method control goes to label_throw1. With one, an unfinished result is
  // yielded, and a finished one ends the whole "yield*" normally at label_next, because the inner
  // iterator has handled the exception.
  emit_goto(s, OP_if_true, label_throw1);
  if (is_async) emit_op(s, OP_await);
  emit_op(s, OP_iterator_check_object);
  emit_op(s, OP_get_field2);
  emit_atom(s, JS_ATOM_done);
  emit_goto(s, OP_if_false, label_yield);
  emit_goto(s, OP_goto, label_next);

  // no throw method: close the iterator, then throw
  emit_label(s, label_throw1);
  emit_op(s, OP_iterator_call);
  emit_u8(s, 2);
  emit_goto(s, OP_if_true, label_throw2);
  if (is_async) emit_op(s, OP_await);
  emit_label(s, label_throw2);
  emit_throw_error(s, JS_THROW_ERROR_ITERATOR_THROW);

  emit_label(s, label_next);
  // Reached with a finished result object on top, from next or from throw. Its value becomes the
  // value of the "yield*" expression.
  emit_op(s, OP_get_field);
  emit_atom(s, JS_ATOM_value);
  emit_op(s, OP_nip);  // keep the final value
  emit_op(s, OP_nip);
  emit_op(s, OP_nip);
}

static int js_parse_yield(JSParseState* s, int parse_flags) {
  JSFunctionDef* fd = s->cur_func;
  bool is_star = false;
  // The kind is tested as a bit, so async generators pass as well. The in_function_body test then
  // refuses a yield in a parameter default, which is compiled before the body begins.
  if (!(fd->func_kind & JS_FUNC_GENERATOR)) return js_parse_error(s, "unexpected 'yield' keyword");
  if (!fd->in_function_body) return js_parse_error(s, "yield in default expression");
  if (next_token(s)) return -1;
  int t = s->token.val;
  // A yield without operand is recognised by what follows: a closing token, a separator or a line
  // break. "yield;" gives undefined, and in "yield" followed by a line break and "*x" the star is
  // not taken as "yield*".
  if (t != ';' && t != ')' && t != ']' && t != '}' && t != ',' && t != ':' && !s->got_lf) {
    if (t == '*') {
      is_star = true;
      if (next_token(s)) return -1;
    }
    if (js_parse_assign_expr2(s, parse_flags)) return -1;
  } else {
    emit_op(s, OP_undefined);
  }
  // Compared as a whole value and not as a bit, because the generator bit is common to both
  // generator kinds and the async one alone needs the extra awaits.
  bool is_async = fd->func_kind == JS_FUNC_ASYNC_GENERATOR;
  if (is_star) {
    emit_yield_star(s, is_async);
  } else {
    if (is_async) emit_op(s, OP_await);
    emit_op(s, OP_yield);
    // After resumption a flag lies above the sent value. False continues with that value as the
    // result of the yield; true means the generator was asked to return, so the value is returned
    // from here.
    int label_next = emit_goto(s, OP_if_false, -1);
    emit_return(s, true);
    emit_label(s, label_next);
  }
  return 0;
}

int js_parse_assign_expr2(JSParseState* s, int parse_flags) {
  JSContext* ctx = s->ctx;
  int opcode, scope, label, op;
  JSAtom name = JS_ATOM_NULL, name0 = JS_ATOM_NULL;

  // Yield is handled at this level because its operand is an assignment expression. It is
  // therefore not accepted as an operand of a binary operator unless it is in brackets.
  if (s->token.val == TOK_YIELD) return js_parse_yield(s, parse_flags);

  // the first name, to name an anonymous function assigned to it
  if (s->token.val == TOK_IDENT) name0 = js_take_atom(ctx->rt, s->token.u.ident.atom);
  // The first token has to be remembered before this call, which reads past it. PF_ARROW_FUNC is
  // added here because an arrow function can start an assignment expression; the lower levels take
  // the flag away again for right operands, so "a + x => x" does not form an arrow.
  if (js_parse_cond_expr(s, parse_flags | PF_ARROW_FUNC)) goto fail;

  op = s->token.val;
  // The range test and the table below depend on the compound assignment tokens being numbered
  // without gaps, from TOK_MUL_ASSIGN to TOK_POW_ASSIGN.
  if (op == '=' || (op >= TOK_MUL_ASSIGN && op <= TOK_POW_ASSIGN)) {
    if (next_token(s)) goto fail;
    // Turns the read just emitted into a target. A compound operator also needs the old value, so
    // keep is set for everything but "=". From here on name is a reference owned by this function
    // until put_lvalue takes it.
    if (get_lvalue(s, &opcode, &scope, &name, &label, nullptr, op != '=', op) < 0) goto fail;
    // The right side is read by the same function, which makes assignment group to the right: "a =
    // b = 1" stores 1 in b first and then stores the value that assignment left.
    if (js_parse_assign_expr2(s, parse_flags)) {
      JS_FreeAtom(ctx, name);
      goto fail;
    }
    if (op == '=') {
      // An anonymous function gets the target's name only for a plain variable that was also the
      // first token. "f = function() {}" is named; "(f) = function() {}" starts with a bracket, so
      // name0 is null and no name is set.
      if (opcode == OP_get_ref_value && name == name0) set_object_name(s, name);
    } else {
      // Indexed by distance from TOK_MUL_ASSIGN, so the entries must stay in token order. For "+="
      // the distance is 3, which selects OP_add. The last two entries serve the two spellings of
      // the power assignment.
      static const uint8_t assign_opcodes[] = {
          OP_mul, OP_div, OP_mod, OP_add, OP_sub, OP_shl, OP_sar, OP_shr, OP_and, OP_xor, OP_or,
          OP_pow,  // the math-mode power assignment
          OP_pow,
      };
      int bin_op = assign_opcodes[op - TOK_MUL_ASSIGN];
      if (bin_op == OP_mod && is_math_mode_fd(s->cur_func)) bin_op = OP_math_mod;
      emit_op(s, static_cast<uint8_t>(bin_op));
    }
    // The assigned value stays on the stack as the value of the expression. The name reference
    // goes with this call, so it is not freed afterwards.
    put_lvalue(s, opcode, scope, name, label, PUT_LVALUE_KEEP_TOP, false);
  } else if (op >= TOK_LAND_ASSIGN && op <= TOK_DOUBLE_QUESTION_MARK_ASSIGN) {
    int depth_lvalue;
    if (next_token(s)) goto fail;
    if (get_lvalue(s, &opcode, &scope, &name, &label, &depth_lvalue, true, op) < 0) goto fail;
    // The old value is tested on a copy, because it is itself the result when the assignment is
    // skipped. For "a.b ||= c" the stack holds a and the old value: a true value jumps to label1
    // with both still there.
    emit_op(s, OP_dup);
    if (op == TOK_DOUBLE_QUESTION_MARK_ASSIGN) emit_op(s, OP_is_undefined_or_null);
    int label1 = emit_goto(s, op == TOK_LOR_ASSIGN ? OP_if_true : OP_if_false, -1);
    emit_op(s, OP_drop);
    if (js_parse_assign_expr2(s, parse_flags)) {
      JS_FreeAtom(ctx, name);
      goto fail;
    }
    if (opcode == OP_get_ref_value && name == name0) set_object_name(s, name);
    // The new value is copied below the target's parts, since the store that follows uses up the
    // parts and the upper copy. For "a.b ||= c", depth 1, OP_insert2 turns "a c" into "c a c" and
    // the store leaves c. get_lvalue reports depths 1 to 3.
    switch (depth_lvalue) {
      case 1: emit_op(s, OP_insert2); break;
      case 2: emit_op(s, OP_insert3); break;
      case 3: emit_op(s, OP_insert4); break;
      default: js_abort();
    }
    put_lvalue(s, opcode, scope, name, label, PUT_LVALUE_NOKEEP_DEPTH, false);
    // The assigning path has already consumed the target's parts, so it must jump over the
    // removals below. Both paths meet at label2 with exactly one value.
    int label2 = emit_goto(s, OP_goto, -1);
    emit_label(s, label1);
    // the target's parts are not needed when nothing is assigned
    for (; depth_lvalue > 0; depth_lvalue--) emit_op(s, OP_nip);
    emit_label(s, label2);
  }
  js_drop_atom(ctx->rt, name0);
  return 0;

fail:
  js_drop_atom(ctx->rt, name0);
  return -1;
}

static int js_parse_cond_expr(JSParseState* s, int parse_flags) {
  if (js_parse_coalesce_expr(s, parse_flags)) return -1;
  if (s->token.val == '?') {
    if (next_token(s)) return -1;
    int label1 = emit_goto(s, OP_if_false, -1);
    // The middle operand stands between "?" and ":", so "in" is accepted there even in a for head.
    // The last operand has no closing token and inherits the caller's restriction on "in".
    if (js_parse_assign_expr(s)) return -1;
    if (js_parse_expect(s, ':')) return -1;
    int label2 = emit_goto(s, OP_goto, -1);
    emit_label(s, label1);
    if (js_parse_assign_expr2(s, parse_flags & PF_IN_ACCEPTED)) return -1;
    emit_label(s, label2);
  }
  return 0;
}

static int js_parse_coalesce_expr(JSParseState* s, int parse_flags) {
  if (js_parse_logical_and_or(s, parse_flags)) return -1;
  if (s->token.val == TOK_DOUBLE_QUESTION_MARK) {
    int label1 = new_label(s);
    for (;;) {
      if (next_token(s)) return -1;
      emit_op(s, OP_dup);
      emit_op(s, OP_is_undefined_or_null);
      emit_goto(s, OP_if_false, label1);
      emit_op(s, OP_drop);
      // the right operand is not an "||" chain
      if (js_parse_expr_binary(s, 8, parse_flags & ~PF_ARROW_FUNC)) return -1;
      if (s->token.val != TOK_DOUBLE_QUESTION_MARK) break;
    }
    emit_label(s, label1);
  }
  return 0;
}

// The rest of a chain of op ("&&" or "||") after its first operand, each
// operand of "||" an "&&" chain of its own; an operand of "&&" is read up to
// the binary operators. A "??" after the chain cannot mix with it.
static int js_parse_logical_chain(JSParseState* s, int op, int parse_flags) {
  // The label is the common exit of this chain. A nested "&&" chain has a label of its own, so a
  // false value inside it ends that chain alone and is then tested by the surrounding "||".
  int label1 = new_label(s);
  for (;;) {
    if (next_token(s)) return -1;
    // The copy is consumed by the jump and the original stays as the result when the chain stops
    // early, so "a && b" gives a itself and not a boolean. When the chain goes on, the original is
    // dropped.
    emit_op(s, OP_dup);
    emit_goto(s, op == TOK_LAND ? OP_if_false : OP_if_true, label1);
    emit_op(s, OP_drop);
    if (js_parse_expr_binary(s, 8, parse_flags & ~PF_ARROW_FUNC)) return -1;
    // In "a || b && c" the operand read so far is b when "&&" appears. The nested chain takes b
    // from the stack as its first operand and leaves the value of "b && c" in its place.
    if (op == TOK_LOR && s->token.val == TOK_LAND && js_parse_logical_chain(s, TOK_LAND, parse_flags & ~PF_ARROW_FUNC))
      return -1;
    if (s->token.val != op) {
      if (s->token.val == TOK_DOUBLE_QUESTION_MARK) return js_parse_error(s, "cannot mix ?? with && or ||");
      break;
    }
  }
  emit_label(s, label1);
  return 0;
}

// An "||" chain of "&&" chains, read in one frame up to the binary
// operators of the first operand: most expressions have neither operator.
static int js_parse_logical_and_or(JSParseState* s, int parse_flags) {
  // The first operand alone still has PF_ARROW_FUNC. A leading "&&" chain is finished first, and
  // its value is then the first operand of a following "||" chain, so "a && b || c" groups as "(a
  // && b) || c".
  if (js_parse_expr_binary(s, 8, parse_flags)) return -1;
  if (s->token.val == TOK_LAND && js_parse_logical_chain(s, TOK_LAND, parse_flags)) return -1;
  if (s->token.val == TOK_LOR && js_parse_logical_chain(s, TOK_LOR, parse_flags)) return -1;
  return 0;
}

// The level of a binary operator token (1 binds tightest, 8 is "|") and
// its opcode; 0 when the token is no binary operator here.
static int binary_operator_level(JSParseState* s, int parse_flags, int* opcode) {
  // The power operator is absent from this table because it binds tighter than level 1 and groups
  // to the right; js_parse_unary reads it. When 0 is returned opcode is not set and must not be
  // used.
  switch (s->token.val) {
    case '*': *opcode = OP_mul; return 1;
    case '/': *opcode = OP_div; return 1;
    case '%': *opcode = is_math_mode_fd(s->cur_func) ? OP_math_mod : OP_mod; return 1;
    case '+': *opcode = OP_add; return 2;
    case '-': *opcode = OP_sub; return 2;
    case TOK_SHL: *opcode = OP_shl; return 3;
    case TOK_SAR: *opcode = OP_sar; return 3;
    case TOK_SHR: *opcode = OP_shr; return 3;
    case '<': *opcode = OP_lt; return 4;
    case '>': *opcode = OP_gt; return 4;
    case TOK_LTE: *opcode = OP_lte; return 4;
    case TOK_GTE: *opcode = OP_gte; return 4;
    case TOK_INSTANCEOF: *opcode = OP_instanceof; return 4;
    case TOK_IN:
      // Without PF_IN_ACCEPTED "in" does not count as an operator. The expression ends before it,
      // and the token stays for the caller, such as the head of a for-in loop.
      if (!(parse_flags & PF_IN_ACCEPTED)) return 0;
      *opcode = OP_in;
      return 4;
    case TOK_EQ: *opcode = OP_eq; return 5;
    case TOK_NEQ: *opcode = OP_neq; return 5;
    case TOK_STRICT_EQ: *opcode = OP_strict_eq; return 5;
    case TOK_STRICT_NEQ: *opcode = OP_strict_neq; return 5;
    case '&': *opcode = OP_and; return 6;
    case '^': *opcode = OP_xor; return 7;
    case '|': *opcode = OP_or; return 8;
    default: return 0;
  }
}

// The operators of levels 1 to `level`, left to right within a level, each
// right operand read up to the operators that bind tighter than its own
// (one call per operand, not one per level).
static int js_parse_expr_binary(JSParseState* s, int level, int parse_flags) {
  // For "a + b * c - d" at level 8: a is read, "+" is level 2, so its right side is read at level
  // 1 and takes "b * c". The "-" is too weak for that call and comes back here, after add has been
  // emitted, giving "(a + b * c) - d".
  if (js_parse_unary(s, (parse_flags & PF_ARROW_FUNC) | PF_POW_ALLOWED)) return -1;
  for (;;) {
    int opcode;
    int op_level = binary_operator_level(s, parse_flags, &opcode);
    // An operator weaker than this call may take is left as the current token for the outer call.
    // Comparing with level on each turn keeps operators of equal level grouped to the left.
    if (op_level == 0 || op_level > level) return 0;
    if (next_token(s)) return -1;
    // Reading the right side one level tighter stops it before an operator of the same level.
    // Nothing in the table is tighter than level 1, so there the right side is a single unary
    // expression.
    if (op_level > 1) {
      if (js_parse_expr_binary(s, op_level - 1, parse_flags & ~PF_ARROW_FUNC)) return -1;
    } else {
      if (js_parse_unary(s, PF_POW_ALLOWED)) return -1;
    }
    emit_op(s, static_cast<uint8_t>(opcode));
  }
}

// ---- unary operators ---------------------------------------------------------------------------------

static int js_parse_unary(JSParseState* s, int parse_flags) {
  // The power flags decide what happens to "**" after the operand: PF_POW_ALLOWED reads it,
  // PF_POW_FORBIDDEN makes it an error outside math mode, and with neither it is left for the
  // caller.
  JSFunctionDef* fd;
  int op, opcode, scope, label;
  JSAtom name;

  switch (s->token.val) {
    case '+':
    case '-':
    case '!':
    case '~':
    case TOK_VOID:
      op = s->token.val;
      if (next_token(s)) return -1;
      // The operand is read with "**" forbidden, so "-a ** 2" is refused where the base would be
      // unclear. "(-a) ** 2" passes, because the bracket is a primary expression of its own.
      if (js_parse_unary(s, PF_POW_FORBIDDEN)) return -1;
      switch (op) {
        case '-': emit_op(s, OP_neg); break;
        case '+': emit_op(s, OP_plus); break;
        case '!': emit_op(s, OP_lnot); break;
        case '~': emit_op(s, OP_not); break;
        case TOK_VOID:
          emit_op(s, OP_drop);
          emit_op(s, OP_undefined);
          break;
        default: js_abort();
      }
      // The operand's own call has already dealt with a following "**", so the test at the end
      // must not look for it a second time.
      parse_flags = 0;
      break;
    case TOK_DEC:
    case TOK_INC:
      op = s->token.val;
      if (next_token(s)) return -1;
      // With no power flag the operand leaves "**" alone, and parse_flags stays as the caller gave
      // it. "++a ** 2" therefore reads as "(++a) ** 2".
      if (js_parse_unary(s, 0)) return -1;
      if (get_lvalue(s, &opcode, &scope, &name, &label, nullptr, true, op)) return -1;
      // Works as long as OP_dec and OP_inc lie as far apart, and in the same order, as TOK_DEC and
      // TOK_INC. The postfix form makes the same assumption about OP_post_dec and OP_post_inc.
      emit_op(s, static_cast<uint8_t>(OP_dec + op - TOK_DEC));
      put_lvalue(s, opcode, scope, name, label, PUT_LVALUE_KEEP_TOP, false);
      break;
    case TOK_TYPEOF:
      if (next_token(s)) return -1;
      if (js_parse_unary(s, PF_POW_FORBIDDEN)) return -1;
      // an undeclared name gives "undefined" rather than an error
      fd = s->cur_func;
      // Just the opcode byte is replaced, which requires both instructions to have the same
      // operands. It applies when the operand ended in a plain variable read, so "typeof a.b"
      // still fails for an undeclared a.
      if (get_prev_opcode(fd) == OP_scope_get_var) fd->byte_code.buf[fd->last_opcode_pos] = OP_scope_get_var_undef;
      emit_op(s, OP_typeof);
      parse_flags = 0;
      break;
    case TOK_DELETE:
      if (js_parse_delete(s)) return -1;
      parse_flags = 0;
      break;
    case TOK_AWAIT:
      // Tested as a bit, so async generators may await as well. The second test keeps await out of
      // parameter defaults.
      if (!(s->cur_func->func_kind & JS_FUNC_ASYNC)) return js_parse_error(s, "unexpected 'await' keyword");
      if (!s->cur_func->in_function_body) return js_parse_error(s, "await in default expression");
      if (next_token(s)) return -1;
      if (js_parse_unary(s, PF_POW_FORBIDDEN)) return -1;
      emit_op(s, OP_await);
      parse_flags = 0;
      break;
    default:
      // Brace calls are enabled on this path alone. js_parse_left_hand_side_expr and the callee of
      // "new" do not pass PF_BRACE_CALL, so there a "{" after the name is left for other uses.
      if (js_parse_postfix_expr(s, (parse_flags & PF_ARROW_FUNC) | PF_POSTFIX_CALL | PF_BRACE_CALL)) return -1;
      // After a line break "++" or "--" belongs to the next statement, so "a", a line break and
      // "++b" does not increment a.
      if (!s->got_lf && (s->token.val == TOK_DEC || s->token.val == TOK_INC)) {
        op = s->token.val;
        if (get_lvalue(s, &opcode, &scope, &name, &label, nullptr, true, op)) return -1;
        // This leaves the old value with the changed one above it. The store takes the upper one,
        // and PUT_LVALUE_KEEP_SECOND leaves the old one as the result of "a++".
        emit_op(s, static_cast<uint8_t>(OP_post_dec + op - TOK_DEC));
        put_lvalue(s, opcode, scope, name, label, PUT_LVALUE_KEEP_SECOND, false);
        if (next_token(s)) return -1;
      }
      break;
  }
  if (parse_flags & (PF_POW_ALLOWED | PF_POW_FORBIDDEN)) {
    if (s->token.val == TOK_POW || s->token.val == TOK_MATH_POW) {
      // in math mode a negated base is accepted: -2**2 is -(2**2)
      if (!is_math_mode_fd(s->cur_func) && (parse_flags & PF_POW_FORBIDDEN)) {
        JS_ThrowSyntaxError(s->ctx, "unparenthesized unary expression can't appear on the left-hand side of '**'");
        return -1;
      }
      if (next_token(s)) return -1;
      // The exponent is read by this same function with "**" allowed, which groups to the right:
      // "2 ** 3 ** 2" is 2 ** 9, that is 512. It also lets an exponent carry a sign, as in "2 **
      // -1".
      if (js_parse_unary(s, PF_POW_ALLOWED)) return -1;
      emit_op(s, OP_pow);
    }
  }
  return 0;
}

static int js_parse_delete(JSParseState* s) {
  JSFunctionDef* fd = s->cur_func;
  JSAtom name;
  if (next_token(s)) return -1;
  if (js_parse_unary(s, PF_POW_FORBIDDEN)) return -1;
  // The operand has been emitted as an ordinary read, and the last instruction tells what kind it
  // was. Removing or patching that instruction turns the read into a deletion while the code for
  // its object stays in place.
  switch (get_prev_opcode(fd)) {
    case OP_get_field: {
      // For "delete a.b" the read of b is cut off, which leaves a on the stack. The name is then
      // pushed as a value because OP_delete takes its key from the stack. It must be converted
      // before the atom is released.
      name = get_u32(fd->byte_code.buf + fd->last_opcode_pos + 1);
      remove_last_opcode(fd);
      JSValue val = JS_AtomToValue(s->ctx, name);
      JS_FreeAtom(s->ctx, name);  // the removed instruction held it
      if (JS_IsException(val)) return -1;
      int ret = emit_push_const(s, val, true);
      JS_FreeValue(s->ctx, val);
      if (ret) return -1;
      emit_op(s, OP_delete);
      break;
    }
    case OP_get_array_el:
      remove_last_opcode(fd);
      emit_op(s, OP_delete);
      break;
    case OP_get_super_value:
      // Deleting a super property is an error at run time and not at compile time, so the object
      // and key are still evaluated before the throw.
      remove_last_opcode(fd);
      emit_throw_error(s, JS_THROW_ERROR_DELETE_SUPER);
      break;
    case OP_scope_get_var:
      // The name is read without taking a reference, because the instruction stays and keeps its
      // atom. Outside strict mode the opcode byte is exchanged for the deleting form.
      name = get_u32(fd->byte_code.buf + fd->last_opcode_pos + 1);
      if (name == JS_ATOM_this || name == JS_ATOM_new_target) goto ret_true;
      if (fd->js_mode & JS_MODE_STRICT) return js_parse_error(s, "cannot delete a direct reference in strict mode");
      fd->byte_code.buf[fd->last_opcode_pos] = OP_scope_delete_var;
      break;
    case OP_scope_get_private_field: return js_parse_error(s, "cannot delete a private class field");
    default:
    ret_true:
      // An operand that is not a reference, such as the call in "delete f()", is still evaluated
      // for its effects. Its value is then replaced by true.
      emit_op(s, OP_drop);
      emit_op(s, OP_push_true);
      break;
  }
  return 0;
}

// ---- primary and postfix expressions ---------------------------------------------------------------------

static void optional_chain_test(JSParseState* s, int* poptional_chaining_label, int drop_count) {
  // The label is made at the first "?." and shared by the rest of the chain, so in "a?.b.c" an
  // undefined a skips ".c" as well. js_parse_postfix_expr places it after the last suffix.
  if (*poptional_chaining_label < 0) *poptional_chaining_label = new_label(s);
  emit_op(s, OP_dup);
  emit_op(s, OP_is_undefined_or_null);
  int label_next = emit_goto(s, OP_if_false, -1);
  // drop_count is the number of slots the chain holds at this point: 1 for a plain value, 2 when a
  // method lies above its object. In "a.b?.()" both a and the function go, so the exit holds a
  // single undefined like the normal path.
  for (int i = 0; i < drop_count; i++) emit_op(s, OP_drop);
  emit_op(s, OP_undefined);
  emit_goto(s, OP_goto, *poptional_chaining_label);
  emit_label(s, label_next);
}

static bool has_with_scope(JSFunctionDef* s, int scope_level) {
  // Goes outwards through the enclosing functions. In each parent the search starts at the scope
  // where the inner function stands, so a "with" elsewhere in the parent does not count.
  while (s) {
    if (find_var_on_chain(s, JS_ATOM__with_, scope_level, false, nullptr) >= 0) return true;
    scope_level = s->parent_scope_level;
    s = s->parent;
  }
  return false;
}

// The directory part of a file name: up to and including its last "/" or
// "\" before the first "?" or "#"; empty when there is none.
static JSValue file_dir_value(JSContext* ctx, const char* filename) {
  if (!filename) filename = "";
  // The search ends at the first "?" or "#", so a slash behind it is ignored: "app/main.js?x=a/b"
  // gives "app/". A null file name is treated as an empty one.
  size_t limit = strcspn(filename, "?#");
  size_t len = 0;
  for (size_t i = 0; i < limit; i++) {
    if (filename[i] == '/' || filename[i] == '\\') len = i + 1;
  }
  return JS_NewStringLen(ctx, filename, len);
}

static int emit_push_value(JSParseState* s, JSValue val) {
  // Takes over val in both outcomes. A failed creation arrives as an exception value and becomes
  // -1, which lets callers write the creating call directly as the argument.
  if (JS_IsException(val)) return -1;
  int ret = emit_push_const(s, val, false);
  JS_FreeValue(s->ctx, val);
  return ret;
}

static int js_parse_primary_regexp(JSParseState* s) {
  JSContext* ctx = s->ctx;
  if (!ctx->compile_regexp) return js_parse_error(s, "RegExp are not supported");
  // the current token is "/" or "/=", which holds no value
  if (js_parse_regexp(s)) return -1;
  if (emit_push_const(s, s->token.u.regexp.body, false)) return -1;
  // The pattern is compiled now, so a bad pattern is reported while the script is compiled and not
  // when the literal runs. Pattern text and compiled form are both pushed, and OP_regexp makes the
  // object from the two.
  JSValue str = ctx->compile_regexp(ctx, s->token.u.regexp.body, s->token.u.regexp.flags);
  if (JS_IsException(str)) {
    int backtrace_flags = 0;
    if (s->cur_func && s->cur_func->backtrace_barrier) backtrace_flags = JS_BACKTRACE_FLAG_SINGLE_LEVEL;
    // The exception is given the file and the line of the literal. A backtrace barrier on the
    // current function limits the trace to a single level.
    build_backtrace(ctx, ctx->rt->current_exception, s->filename, s->token.line_num, backtrace_flags);
    return -1;
  }
  int ret = emit_push_const(s, str, false);
  JS_FreeValue(ctx, str);
  if (ret) return -1;
  emit_op(s, OP_regexp);
  // The next token is read last because the body and flags used above live in the current token.
  return next_token(s);
}

// A parenthesised expression whose text cannot be a parameter list, read
// without a look-ahead over the whole bracket (for a large wrapped program
// that look-ahead is a second reading of all of it). When the unit fails
// anyway, on "=>" after the bracket or on an error inside it, the answer the
// look-ahead would have given is taken after all: where it names "=>", the
// bracket is read again as an arrow's parameters, which fails, so that the
// error is the one their reading gives. The code emitted meanwhile goes with
// the failed unit.
static int js_parse_group_of_no_parameters(JSParseState* s) {
  JSParsePos open, after;
  js_parse_get_pos(s, &open);
  // An error inside a nested function can leave s->cur_func pointing at that function. The saved
  // pointer is put back before the text is read again.
  JSFunctionDef* fd = s->cur_func;
  const bool failed = js_parse_expr_paren(s) != 0;
  // The usual case ends here. An "=>" that stands on a later line than the bracket is not treated
  // as making it a parameter list, so that case also returns normally.
  if (!failed && (s->token.val != TOK_ARROW || s->last_line_num != s->token.line_num)) return 0;
  js_parse_get_pos(s, &after);
  // The pending exception is taken out of the context, since the second reading may raise one of
  // its own. It is either freed, when the arrow reading replaces it, or thrown again at the end.
  JSValue inner_error = failed ? JS_GetException(s->ctx) : JS_NULL;
  s->cur_func = fd;
  if (js_parse_seek_token(s, &open) == 0 && js_parse_skip_parens_token(s, nullptr, true) == TOK_ARROW) {
    JS_FreeValue(s->ctx, inner_error);
    if (js_parse_function_decl(s, JS_PARSE_FUNC_ARROW, JS_FUNC_NORMAL, JS_ATOM_NULL, s->token.ptr, s->token.line_num))
      return -1;
    // not reached: a text that cannot be a parameter list fails as one
    return js_parse_error(s, "missing formal parameter");
  }
  if (!failed) {
    // the look-ahead does not see the "=>" as following the bracket: the
    // parse goes on from it as it would have
    return js_parse_seek_token(s, &after);
  }
  // Discards whatever the look-ahead may have left pending, so that the first error is the one
  // reported.
  JS_FreeValue(s->ctx, JS_GetException(s->ctx));
  JS_Throw(s->ctx, inner_error);
  return -1;
}

// Works in two halves: the switch emits the primary expression, and the loop adds suffixes, often
// by rewriting the instruction emitted last. call_type carries a pending "new" or "super" from the
// first half to the "(" that completes it.
static int js_parse_postfix_expr(JSParseState* s, int parse_flags) {
  JSContext* ctx = s->ctx;
  FuncCallType call_type = FUNC_CALL_NORMAL;
  // False while the callee of "new" is read. For "new a.b(1)" the inner call reads "a.b" and stops
  // at "(", and the outer call then takes the bracket as the constructor's arguments.
  bool accept_lparen = (parse_flags & PF_POSTFIX_CALL) != 0;
  int optional_chaining_label = -1;
  JSAtom name;

  switch (s->token.val) {
    case TOK_NUMBER: {
      JSValue val = s->token.u.num.val;
      // Small integers go directly into the instruction as 32 bits; other numbers go through
      // emit_push_const.
      if (JS_VALUE_GET_TAG(val) == JS_TAG_INT) {
        emit_op(s, OP_push_i32);
        emit_u32(s, static_cast<uint32_t>(JS_VALUE_GET_INT(val)));
      } else if (JS_VALUE_GET_TAG(val) == JS_TAG_BIG_FLOAT) {
        // mantissa and decimal exponent, scaled at run time
        if (emit_push_const(s, val, false) < 0) return -1;
        emit_op(s, OP_push_i32);
        emit_u32(s, static_cast<uint32_t>(s->token.u.num.exponent));
        emit_op(s, OP_mul_pow10);
      } else {
        if (emit_push_const(s, val, false) < 0) return -1;
      }
      if (next_token(s)) return -1;
      break;
    }
    case TOK_TEMPLATE:
      if (js_parse_template(s, 0, nullptr)) return -1;
      break;
    case TOK_STRING:
      if (emit_push_const(s, s->token.u.str.str, true)) return -1;
      if (next_token(s)) return -1;
      break;
    case TOK_DIV_ASSIGN:
      // The tokenizer has already consumed both characters of "/=". Moving back by two puts the
      // scan on the opening slash, so that "=" becomes part of the pattern, as in "/=a/".
      s->buf_ptr -= 2;
      if (js_parse_primary_regexp(s)) return -1;
      break;
    case '/':
      s->buf_ptr--;
      if (js_parse_primary_regexp(s)) return -1;
      break;
    case '(': {
      // The cheap look at the text comes first. When the bracket cannot be a parameter list, this
      // avoids the look-ahead over its contents, which nested brackets would repeat at each depth.
      if ((parse_flags & PF_ARROW_FUNC) && js_text_opens_no_parameter_list(s->buf_ptr)) {
        if (js_parse_group_of_no_parameters(s)) return -1;
        break;
      }
      // -1: the look-ahead failed with its error pending
      int next = (parse_flags & PF_ARROW_FUNC) ? js_parse_skip_parens_token(s, nullptr, true) : 0;
      if (next == -1) return -1;
      // The look-ahead reports the token after the matching bracket. Without PF_ARROW_FUNC it is
      // not made, and the bracket is read as a plain group.
      if (next == TOK_ARROW) {
        if (js_parse_function_decl(s, JS_PARSE_FUNC_ARROW, JS_FUNC_NORMAL, JS_ATOM_NULL, s->token.ptr,
                                   s->token.line_num))
          return -1;
      } else {
        if (js_parse_expr_paren(s)) return -1;
      }
      break;
    }
    case TOK_FUNCTION:
      if (js_parse_function_decl(s, JS_PARSE_FUNC_EXPR, JS_FUNC_NORMAL, JS_ATOM_NULL, s->token.ptr, s->token.line_num))
        return -1;
      break;
    case TOK_CLASS:
      if (js_parse_class(s, true, JS_PARSE_EXPORT_NONE)) return -1;
      break;
    case TOK_NULL:
      if (next_token(s)) return -1;
      emit_op(s, OP_null);
      break;
    case TOK_THIS:
      if (next_token(s)) return -1;
      emit_scope_get_var(s, JS_ATOM_this, 0);
      break;
    case TOK_FALSE:
      if (next_token(s)) return -1;
      emit_op(s, OP_push_false);
      break;
    case TOK_TRUE:
      if (next_token(s)) return -1;
      emit_op(s, OP_push_true);
      break;
    case TOK_FILE:
      if (next_token(s)) return -1;
      if (emit_push_value(s, JS_NewString(ctx, s->filename ? s->filename : ""))) return -1;
      break;
    case TOK_DIR:
      if (next_token(s)) return -1;
      if (emit_push_value(s, file_dir_value(ctx, s->filename))) return -1;
      break;
    case TOK_FUNC: {
      if (next_token(s)) return -1;
      // The name comes from the function being compiled. Code in a function without a name gets
      // the text "<anonymous>".
      JSAtom fname = s->cur_func->func_name;
      JSValue v = fname != JS_ATOM_NULL ? JS_AtomToString(ctx, fname) : JS_NewString(ctx, "<anonymous>");
      if (emit_push_value(s, v)) return -1;
      break;
    }
    case TOK_LINE:
      if (next_token(s)) return -1;
      if (emit_push_value(s, JS_NewInt32(ctx, s->line_num))) return -1;
      break;
    case TOK_IDENT: {
      if (s->token.u.ident.is_reserved) return js_parse_error_reserved_identifier(s);
      // The tests run from cheap to costly: the flag, a look at the text, then a real peek at the
      // next token. Most names are not followed by "=>", so they do not reach the last one.
      if ((parse_flags & PF_ARROW_FUNC) && js_text_may_give_arrow(s->buf_ptr) && peek_token(s, true) == TOK_ARROW) {
        if (js_parse_function_decl(s, JS_PARSE_FUNC_ARROW, JS_FUNC_NORMAL, JS_ATOM_NULL, s->token.ptr,
                                   s->token.line_num))
          return -1;
      } else if (token_is_pseudo_keyword(s, JS_ATOM_async) && peek_token(s, true) != '\n') {
        const uint8_t* source_ptr = s->token.ptr;
        int source_line_num = s->token.line_num;
        if (next_token(s)) return -1;
        if (s->token.val == TOK_FUNCTION) {
          if (js_parse_function_decl(s, JS_PARSE_FUNC_EXPR, JS_FUNC_ASYNC, JS_ATOM_NULL, source_ptr, source_line_num))
            return -1;
          break;
        }
        // an async arrow: "(" whose group, or a name, is followed by "=>"
        int next = 0;
        if (parse_flags & PF_ARROW_FUNC) {
          if (s->token.val == '(') {
            next = js_parse_skip_parens_token(s, nullptr, true);
            if (next == -1) return -1;
          } else if (s->token.val == TOK_IDENT && !s->token.u.ident.is_reserved) {
            next = peek_token(s, true);
          }
        }
        if (next == TOK_ARROW) {
          if (js_parse_function_decl(s, JS_PARSE_FUNC_ARROW, JS_FUNC_ASYNC, JS_ATOM_NULL, source_ptr, source_line_num))
            return -1;
        } else {
          // "async" is an ordinary name here
          emit_scope_get_var(s, JS_ATOM_async, s->cur_func->scope_level);
        }
      } else {
        if (s->token.u.ident.atom == JS_ATOM_arguments && !s->cur_func->arguments_allowed)
          return js_parse_error(s, "'arguments' identifier is not allowed in class field initializer");
        // next_token replaces the current token, so the name needs a reference of its own first.
        // emit_atom_take then hands that reference to the instruction, which is why it is freed
        // here only on failure.
        name = js_take_atom(ctx->rt, s->token.u.ident.atom);
        // read the next token first, so that the access gets this line
        if (next_token(s)) {
          JS_FreeAtom(ctx, name);
          return -1;
        }
        emit_op(s, OP_scope_get_var);
        emit_atom_take(s, name);
        emit_u16(s, static_cast<uint16_t>(s->cur_func->scope_level));
      }
      break;
    }
    case '{':
    case '[': {
      int skip_bits;
      // "[a, b]" alone is a literal, while "[a, b] = c" is a pattern, and the difference shows
      // only after the closing bracket. The scan also notes whether "..." occurs, which spares the
      // pattern parser a scan of its own.
      int next = js_parse_skip_for_assignment(s, &skip_bits);
      if (next == -1) return -1;
      if (next == '=') {
        if (js_parse_destructuring_element(s, 0, false, false, (skip_bits & SKIP_HAS_ELLIPSIS) != 0, true) < 0)
          return -1;
      } else if (s->token.val == '{') {
        if (js_parse_object_literal(s)) return -1;
      } else {
        if (js_parse_array_literal(s)) return -1;
      }
      break;
    }
    case '<':
      if (js_parse_jsx(s, 0)) return -1;
      break;
    case '@':
      if (next_token(s)) return -1;
      if (js_parse_translated_string(s)) return -1;
      break;
    case TOK_NEW:
      if (next_token(s)) return -1;
      if (s->token.val == '.') {
        if (next_token(s)) return -1;
        if (!token_is_pseudo_keyword(s, JS_ATOM_target)) return js_parse_error(s, "expecting target");
        if (!s->cur_func->new_target_allowed) return js_parse_error(s, "new.target only allowed within functions");
        if (next_token(s)) return -1;
        emit_scope_get_var(s, JS_ATOM_new_target, 0);
      } else {
        // With no flags the inner call takes properties and indexes but leaves "(" alone. Setting
        // accept_lparen afterwards lets the loop below read the arguments even when this call was
        // itself made without it.
        if (js_parse_postfix_expr(s, 0)) return -1;
        accept_lparen = true;
        if (s->token.val != '(') {
          // new without arguments
          emit_op(s, OP_dup);
          emit_op(s, OP_call_constructor);
          emit_u16(s, 0);
        } else {
          call_type = FUNC_CALL_NEW;
        }
      }
      break;
    case TOK_IMPORT:
      if (next_token(s)) return -1;
      if (s->token.val == '.') {
        if (next_token(s)) return -1;
        if (!token_is_pseudo_keyword(s, JS_ATOM_meta)) return js_parse_error(s, "meta expected");
        if (!s->is_module) return js_parse_error(s, "import.meta only valid in module code");
        if (next_token(s)) return -1;
        emit_op(s, OP_special_object);
        emit_u8(s, OP_SPECIAL_OBJECT_IMPORT_META);
      } else {
        if (js_parse_expect(s, '(')) return -1;
        // Refuses "new import(...)": the callee of "new" is read without accept_lparen.
        if (!accept_lparen) return js_parse_error(s, "invalid use of 'import()'");
        if (js_parse_assign_expr(s)) return -1;
        if (js_parse_expect(s, ')')) return -1;
        emit_op(s, OP_import);
      }
      break;
    case TOK_SUPER:
      if (next_token(s)) return -1;
      if (s->token.val == '(') {
        if (!s->cur_func->super_call_allowed)
          return js_parse_error(s, "super() is only valid in a derived class constructor");
        call_type = FUNC_CALL_SUPER_CTOR;
      } else if (s->token.val == '.' || s->token.val == '[') {
        if (!s->cur_func->super_allowed) return js_parse_error(s, "'super' is only valid in a method");
        // Pushes this and then the object the lookup starts from. A following name or index adds
        // the key, which gives the three slots used up by OP_get_super_value.
        emit_scope_get_var(s, JS_ATOM_this, 0);
        emit_scope_get_var(s, JS_ATOM_home_object, 0);
        emit_op(s, OP_get_super);
      } else {
        return js_parse_error(s, "invalid use of 'super'");
      }
      break;
    default:
      return js_parse_error(s, "unexpected token in expression: '%.*s'", static_cast<int>(s->buf_ptr - s->token.ptr),
                            reinterpret_cast<const char*>(s->token.ptr));
  }

  for (;;) {
    JSFunctionDef* fd = s->cur_func;
    bool has_optional_chain = false;
    bool brace_call = false;
    int opcode, arg_count, drop_count;

    if (s->token.val == TOK_QUESTION_MARK_DOT) {
      if (next_token(s)) return -1;
      has_optional_chain = true;
      if (s->token.val == '(' && accept_lparen) goto parse_func_call;
      if (s->token.val == '[') goto parse_array_access;
      goto parse_property;
    } else if (s->token.val == TOK_TEMPLATE && call_type == FUNC_CALL_NORMAL) {
      // Tagged templates are refused once a "?." has occurred in the chain, as in "a?.b" followed
      // by a template.
      if (optional_chaining_label >= 0) return js_parse_error(s, "template literal cannot appear in an optional chain");
      call_type = FUNC_CALL_TEMPLATE;
      goto parse_func_call2;
    } else if (s->token.val == '{' && (parse_flags & PF_BRACE_CALL) && call_type == FUNC_CALL_NORMAL) {
      // f {a: 1}: a call whose one argument starts at the brace
      brace_call = true;
      goto parse_func_call2;
    } else if (s->token.val == '(' && accept_lparen) {
    parse_func_call:
      if (next_token(s)) return -1;
      if (call_type == FUNC_CALL_NORMAL) {
      parse_func_call2:
        // The last read is rewritten so that it also leaves its object. For "a.b(1)" OP_get_field
        // becomes OP_get_field2, which leaves a and the function, and OP_call_method uses a as
        // this. The variable opcode remembers the kind of read and selects the call instruction
        // further down.
        switch (opcode = get_prev_opcode(fd)) {
          case OP_get_field:
            fd->byte_code.buf[fd->last_opcode_pos] = OP_get_field2;
            drop_count = 2;
            break;
          case OP_scope_get_private_field:
            fd->byte_code.buf[fd->last_opcode_pos] = OP_scope_get_private_field2;
            drop_count = 2;
            break;
          case OP_get_array_el:
            fd->byte_code.buf[fd->last_opcode_pos] = OP_get_array_el2;
            drop_count = 2;
            break;
          case OP_scope_get_var: {
            JSAtom fname = get_u32(fd->byte_code.buf + fd->last_opcode_pos + 1);
            int scope = static_cast<int>(get_u16(fd->byte_code.buf + fd->last_opcode_pos + 5));
            // Only a plain "eval(...)" is direct and sees the local scope. "eval?.()" and a
            // template call are ordinary calls of the same function.
            if (fname == JS_ATOM_eval && call_type == FUNC_CALL_NORMAL && !has_optional_chain) {
              opcode = OP_eval;  // a direct eval
            } else if (has_with_scope(fd, scope)) {
              // inside "with" the call needs the object as this
              opcode = OP_scope_get_ref;
              fd->byte_code.buf[fd->last_opcode_pos] = static_cast<uint8_t>(opcode);
            }
            drop_count = 1;
            break;
          }
          case OP_get_super_value:
            // this is already on the stack
            fd->byte_code.buf[fd->last_opcode_pos] = OP_get_array_el;
            opcode = OP_get_array_el;
            drop_count = 2;
            break;
          case OP_fclosure:
          case OP_set_name:
            // a function expression called where it is made
            if (fd->last_closure_def && (fd->last_opcode_pos == fd->last_closure_pos ||
                                         (opcode == OP_set_name && fd->last_opcode_pos == fd->last_closure_pos + 5)))
              fd->last_closure_def->runs_at_once = true;
            opcode = OP_invalid;
            drop_count = 1;
            break;
          default:
            opcode = OP_invalid;
            drop_count = 1;
            break;
        }
        // The test comes after the rewriting, because drop_count has to match what the changed
        // read leaves on the stack.
        if (has_optional_chain) optional_chain_test(s, &optional_chaining_label, drop_count);
      } else {
        opcode = OP_invalid;
      }

      if (call_type == FUNC_CALL_TEMPLATE) {
        if (js_parse_template(s, 1, &arg_count)) return -1;
        goto emit_func_call;
      } else if (brace_call) {
        // the argument is the object literal alone: what follows it
        // (a "(" in "f {a: 1} (2)") applies to the call's result
        if (js_parse_object_literal(s)) return -1;
        arg_count = 1;
        goto emit_func_call;
      } else if (call_type == FUNC_CALL_SUPER_CTOR) {
        // The parent constructor is found through the function now running, by taking its
        // prototype. The new-target of the current call is passed on, so the object is created for
        // the class that was actually instantiated.
        emit_scope_get_var(s, JS_ATOM_this_active_func, 0);
        emit_op(s, OP_get_super);
        emit_scope_get_var(s, JS_ATOM_new_target, 0);
      } else if (call_type == FUNC_CALL_NEW) {
        emit_op(s, OP_dup);  // the new-target is the function itself
      }

      arg_count = 0;
      while (s->token.val != ')') {
        // The count is written as a 16-bit operand, so 65535 is the largest number of arguments
        // that fits.
        if (arg_count >= 65535) return js_parse_error(s, "Too many call arguments");
        // Arguments before the "..." are already on the stack. They are gathered into an array
        // below and the rest is added to it, so a call without spread does not build an array.
        if (s->token.val == TOK_ELLIPSIS) break;
        if (js_parse_assign_expr(s)) return -1;
        arg_count++;
        if (s->token.val == ')') break;
        if (js_parse_expect(s, ',')) return -1;  // a trailing comma is accepted
      }
      if (s->token.val == TOK_ELLIPSIS) {
        // the arguments become an array
        emit_op(s, OP_array_from);
        emit_u16(s, static_cast<uint16_t>(arg_count));
        emit_op(s, OP_push_i32);
        emit_u32(s, static_cast<uint32_t>(arg_count));
        for (;;) {
          if (s->token.val == TOK_ELLIPSIS) {
            if (next_token(s)) return -1;
            if (js_parse_assign_expr(s)) return -1;
            emit_op(s, OP_append);
          } else {
            if (js_parse_assign_expr(s)) return -1;
            emit_op(s, OP_define_array_el);
            emit_op(s, OP_inc);
          }
          if (s->token.val == ')') break;
          if (js_parse_expect(s, ',')) return -1;
          if (s->token.val == ')') break;
        }
        if (next_token(s)) return -1;
        emit_op(s, OP_drop);  // the index
        // Must treat the same kinds of read as the switch for plain calls below, since both depend
        // on the stack layout chosen when the read was rewritten.
        switch (opcode) {
          case OP_get_field:
          case OP_scope_get_private_field:
          case OP_get_array_el:
          case OP_scope_get_ref:
            emit_op(s, OP_perm3);  // obj func array -> func obj array
            emit_op(s, OP_apply);
            emit_u16(s, call_type == FUNC_CALL_NEW);
            break;
          case OP_eval:
            emit_op(s, OP_apply_eval);
            emit_u16(s, static_cast<uint16_t>(fd->scope_level));
            fd->has_eval_call = true;
            break;
          default:
            if (call_type == FUNC_CALL_SUPER_CTOR) {
              emit_op(s, OP_apply);
              emit_u16(s, 1);
              // The constructed object becomes this and is also the value of "super(...)". Field
              // initializers are emitted after the store because they work on this, which has no
              // value before it.
              emit_op(s, OP_dup);
              emit_op(s, OP_scope_put_var_init);
              emit_atom(s, JS_ATOM_this);
              emit_u16(s, 0);
              emit_class_field_init(s);
            } else if (call_type == FUNC_CALL_NEW) {
              emit_op(s, OP_perm3);
              emit_op(s, OP_apply);
              emit_u16(s, 1);
            } else {
              emit_op(s, OP_undefined);  // func array -> func undefined array
              emit_op(s, OP_swap);
              emit_op(s, OP_apply);
              emit_u16(s, 0);
            }
            break;
        }
      } else {
        if (next_token(s)) return -1;
      emit_func_call:
        switch (opcode) {
          case OP_get_field:
          case OP_scope_get_private_field:
          case OP_get_array_el:
          case OP_scope_get_ref:
            emit_op(s, OP_call_method);
            emit_u16(s, static_cast<uint16_t>(arg_count));
            break;
          case OP_eval:
            emit_op(s, OP_eval);
            // A direct eval carries the argument count and the scope level, so that names in its
            // text can be resolved from here. has_eval_call marks the function because that text
            // can reach its variables by name.
            emit_u16(s, static_cast<uint16_t>(arg_count));
            emit_u16(s, static_cast<uint16_t>(fd->scope_level));
            fd->has_eval_call = true;
            break;
          default:
            if (call_type == FUNC_CALL_SUPER_CTOR) {
              emit_op(s, OP_call_constructor);
              emit_u16(s, static_cast<uint16_t>(arg_count));
              emit_op(s, OP_dup);
              emit_op(s, OP_scope_put_var_init);
              emit_atom(s, JS_ATOM_this);
              emit_u16(s, 0);
              emit_class_field_init(s);
            } else if (call_type == FUNC_CALL_NEW) {
              emit_op(s, OP_call_constructor);
              emit_u16(s, static_cast<uint16_t>(arg_count));
            } else {
              emit_op(s, OP_call);
              emit_u16(s, static_cast<uint16_t>(arg_count));
            }
            break;
        }
      }
      // The pending "new" or "super" is used up by one bracket. In "new f(1)(2)" the second
      // bracket is an ordinary call of the constructed object.
      call_type = FUNC_CALL_NORMAL;
    } else if (s->token.val == '.') {
      if (next_token(s)) return -1;
    parse_property:
      if (s->token.val == TOK_PRIVATE_NAME) {
        if (get_prev_opcode(fd) == OP_get_super) return js_parse_error(s, "private class field forbidden after super");
        if (has_optional_chain) optional_chain_test(s, &optional_chaining_label, 1);
        emit_op(s, OP_scope_get_private_field);
        emit_atom(s, s->token.u.ident.atom);
        emit_u16(s, static_cast<uint16_t>(fd->scope_level));
      } else {
        if (!token_is_ident(s->token.val)) return js_parse_error(s, "expecting field name");
        // A super read takes its key from the stack, so the name is pushed as a value instead of
        // being an operand of the instruction.
        if (get_prev_opcode(fd) == OP_get_super) {
          JSValue val = JS_AtomToValue(ctx, s->token.u.ident.atom);
          if (JS_IsException(val)) return -1;
          int ret = emit_push_const(s, val, true);
          JS_FreeValue(ctx, val);
          if (ret) return -1;
          emit_op(s, OP_get_super_value);
        } else {
          if (has_optional_chain) optional_chain_test(s, &optional_chaining_label, 1);
          emit_op(s, OP_get_field);
          emit_atom(s, s->token.u.ident.atom);
        }
      }
      if (next_token(s)) return -1;
    } else if (s->token.val == '[') {
    parse_array_access:
      // Has to be read before the index expression, whose code replaces the last instruction.
      // Otherwise "super[x]" could not be told from "a[x]".
      int prev_op = get_prev_opcode(fd);
      if (has_optional_chain) optional_chain_test(s, &optional_chaining_label, 1);
      if (next_token(s)) return -1;
      if (js_parse_expr(s)) return -1;
      if (js_parse_expect(s, ']')) return -1;
      emit_op(s, prev_op == OP_get_super ? OP_get_super_value : OP_get_array_el);
    } else {
      break;
    }
  }
  // The shared exit of the "?." tests. On either path one value is on the stack: the result of the
  // chain or undefined.
  if (optional_chaining_label >= 0) emit_label(s, optional_chaining_label);
  return 0;
}

// Accepts calls, but neither arrow functions nor brace calls. The pattern parser uses it to read a
// target such as "a.b" or "f().c".
int js_parse_left_hand_side_expr(JSParseState* s) { return js_parse_postfix_expr(s, PF_POSTFIX_CALL); }

// ---- object and array literals ----------------------------------------------------------------------------

int js_parse_property_name(JSParseState* s, JSAtom* pname, bool allow_method, bool allow_var, bool allow_private) {
  // Returns the property type or -1. On success the name belongs to the caller, and a null atom
  // means a computed key whose value is on the stack. On failure the name is null and an error is
  // pending.
  JSContext* ctx = s->ctx;
  bool is_private = false;
  bool is_non_reserved_ident = false;
  int prop_type = PROP_TYPE_IDENT;
  JSAtom name = JS_ATOM_NULL;

  if (allow_method) {
    if (token_is_pseudo_keyword(s, JS_ATOM_get) || token_is_pseudo_keyword(s, JS_ATOM_set)) {
      // get x() / set x(v), unless the word is the name itself
      name = JS_DupAtom(ctx, s->token.u.ident.atom);
      if (next_token(s)) goto fail1;
      // The token after the word decides: "{get: 1}", "{get}" and "{get() {}}" have a property
      // called get, while "{get x() {}}" has an accessor called x. The word is consumed by then,
      // so the code jumps past the part that reads a name.
      if (s->token.val == ':' || s->token.val == ',' || s->token.val == '}' || s->token.val == '(') {
        is_non_reserved_ident = true;
        goto ident_found;
      }
      prop_type = name == JS_ATOM_set ? PROP_TYPE_SET : PROP_TYPE_GET;
      JS_FreeAtom(ctx, name);
      name = JS_ATOM_NULL;
    } else if (s->token.val == '*') {
      if (next_token(s)) goto fail;
      prop_type = PROP_TYPE_STAR;
    } else if (token_is_pseudo_keyword(s, JS_ATOM_async) && peek_token(s, true) != '\n') {
      name = JS_DupAtom(ctx, s->token.u.ident.atom);
      if (next_token(s)) goto fail1;
      if (s->token.val == ':' || s->token.val == ',' || s->token.val == '}' || s->token.val == '(') {
        is_non_reserved_ident = true;
        goto ident_found;
      }
      JS_FreeAtom(ctx, name);
      name = JS_ATOM_NULL;
      if (s->token.val == '*') {
        if (next_token(s)) goto fail;
        prop_type = PROP_TYPE_ASYNC_STAR;
      } else {
        prop_type = PROP_TYPE_ASYNC;
      }
    }
  }

  if (token_is_ident(s->token.val)) {
    // only a non-reserved identifier may be a shorthand variable
    is_non_reserved_ident = s->token.val == TOK_IDENT && !s->token.u.ident.is_reserved;
    name = JS_DupAtom(ctx, s->token.u.ident.atom);
    if (next_token(s)) goto fail1;
  ident_found:
    if (is_non_reserved_ident && prop_type == PROP_TYPE_IDENT && allow_var) {
      // A name without ":" stands for a variable, except before "(" when methods are allowed. This
      // covers "{a}" and also "{a = 1}", where a pattern then reads the default value.
      if (!(s->token.val == ':' || (s->token.val == '(' && allow_method))) prop_type = PROP_TYPE_VAR;
    }
  } else if (s->token.val == TOK_STRING) {
    name = JS_ValueToAtom(ctx, s->token.u.str.str);
    if (name == JS_ATOM_NULL) goto fail;
    if (next_token(s)) goto fail1;
  } else if (s->token.val == TOK_NUMBER) {
    JSValue val = s->token.u.num.val;
    if (JS_VALUE_GET_TAG(val) == JS_TAG_BIG_FLOAT) {
      // The literal is stored as a mantissa with a decimal exponent. As a key it has to become an
      // ordinary number first, so that it gives the same name as an equal number computed at run
      // time.
      JSBigFloat* p = static_cast<JSBigFloat*>(JS_VALUE_GET_PTR(val));
      val = ctx->rt->bigfloat_ops.mul_pow10_to_float64(ctx, &p->num, s->token.u.num.exponent);
      if (JS_IsException(val)) goto fail;
      name = JS_ValueToAtom(ctx, val);
      JS_FreeValue(ctx, val);
    } else {
      name = JS_ValueToAtom(ctx, val);
    }
    if (name == JS_ATOM_NULL) goto fail;
    if (next_token(s)) goto fail1;
  } else if (s->token.val == '[') {
    if (next_token(s)) goto fail;
    // The key expression is emitted here, ahead of the value or method, so it lies below that
    // value on the stack and is evaluated before it.
    if (js_parse_expr(s)) goto fail;
    if (js_parse_expect(s, ']')) goto fail;
    name = JS_ATOM_NULL;  // computed: the key is on the stack
  } else if (s->token.val == TOK_PRIVATE_NAME && allow_private) {
    name = JS_DupAtom(ctx, s->token.u.ident.atom);
    if (next_token(s)) goto fail1;
    is_private = true;
  } else {
    goto invalid_prop;
  }
  // After "get", "set", "*" or "async" only a method can follow, so "{get x: 1}" is refused here
  // and callers may rely on the "(".
  if (prop_type != PROP_TYPE_IDENT && prop_type != PROP_TYPE_VAR && s->token.val != '(') {
    JS_FreeAtom(ctx, name);
  invalid_prop:
    js_parse_error(s, "invalid property name");
    goto fail;
  }
  *pname = name;
  return prop_type | (is_private ? PROP_TYPE_PRIVATE : 0);

fail1:
  JS_FreeAtom(ctx, name);
fail:
  *pname = JS_ATOM_NULL;
  return -1;
}

static int js_parse_object_literal(JSParseState* s) {
  JSAtom name = JS_ATOM_NULL;
  bool has_proto = false;

  if (next_token(s)) goto fail;
  // The new object stays on the stack, and each property's code uses up its value and leaves the
  // object on top for the next one.
  emit_op(s, OP_object);
  while (s->token.val != '}') {
    // Saved before the name is read, so that a method's source range starts at its first word,
    // such as "get" or "async".
    const uint8_t* start_ptr = s->token.ptr;
    int start_line = s->token.line_num;
    if (s->token.val == TOK_ELLIPSIS) {
      if (next_token(s)) return -1;
      if (js_parse_assign_expr(s)) return -1;
      emit_op(s, OP_null);  // no exclusion list
      emit_op(s, OP_copy_data_properties);
      // Packs three stack distances counted from the top: the target in the low two bits, the
      // source from bit 2, the exclusion list from bit 5. The stack is object, source, null, so
      // the distances are 2, 1 and 0.
      emit_u8(s, 2 | (1 << 2) | (0 << 5));
      emit_op(s, OP_drop);  // the exclusion list
      emit_op(s, OP_drop);  // the source
    } else {
      int prop_type = js_parse_property_name(s, &name, true, true, false);
      if (prop_type < 0) goto fail;
      if (prop_type == PROP_TYPE_VAR) {
        // {x} is {x: x}
        emit_scope_get_var(s, name, s->cur_func->scope_level);
        emit_op(s, OP_define_field);
        emit_atom(s, name);
      } else if (s->token.val == '(') {
        bool is_getset = prop_type == PROP_TYPE_GET || prop_type == PROP_TYPE_SET;
        JSParseFunctionEnum func_type;
        JSFunctionKindEnum func_kind = JS_FUNC_NORMAL;
        int op_flags;
        if (is_getset) {
          func_type = prop_type == PROP_TYPE_GET ? JS_PARSE_FUNC_GETTER : JS_PARSE_FUNC_SETTER;
          op_flags = prop_type == PROP_TYPE_GET ? OP_DEFINE_METHOD_GETTER : OP_DEFINE_METHOD_SETTER;
        } else {
          func_type = JS_PARSE_FUNC_METHOD;
          op_flags = OP_DEFINE_METHOD_METHOD;
          if (prop_type == PROP_TYPE_STAR)
            func_kind = JS_FUNC_GENERATOR;
          else if (prop_type == PROP_TYPE_ASYNC)
            func_kind = JS_FUNC_ASYNC;
          else if (prop_type == PROP_TYPE_ASYNC_STAR)
            func_kind = JS_FUNC_ASYNC_GENERATOR;
        }
        if (js_parse_function_decl(s, func_type, func_kind, JS_ATOM_NULL, start_ptr, start_line)) goto fail;
        // A null name means that the key is on the stack below the function, so the computed form
        // of the instruction is used, which has no name operand.
        if (name == JS_ATOM_NULL) {
          emit_op(s, OP_define_method_computed);
        } else {
          emit_op(s, OP_define_method);
          emit_atom(s, name);
        }
        emit_u8(s, static_cast<uint8_t>(op_flags | OP_DEFINE_METHOD_ENUMERABLE));
      } else {
        if (js_parse_expect(s, ':')) goto fail;
        if (js_parse_assign_expr(s)) goto fail;
        if (name == JS_ATOM_NULL) {
          // The key lies below the value, so an anonymous function is named from it at run time.
          // OP_define_array_el leaves object and key in place, and the following drop removes the
          // key.
          set_object_name_computed(s);
          emit_op(s, OP_define_array_el);
          emit_op(s, OP_drop);
        } else if (name == JS_ATOM___proto__) {
          if (has_proto) {
            js_parse_error(s, "duplicate __proto__ property name");
            goto fail;
          }
          emit_op(s, OP_set_proto);
          has_proto = true;
        } else {
          set_object_name(s, name);
          emit_op(s, OP_define_field);
          emit_atom(s, name);
        }
      }
      JS_FreeAtom(s->ctx, name);
      // Cleared because the fail path frees name. Without this an error in the next property would
      // release the same reference twice.
      name = JS_ATOM_NULL;
    }
    if (s->token.val != ',') break;
    if (next_token(s)) goto fail;
  }
  if (js_parse_expect(s, '}')) goto fail;
  return 0;

fail:
  JS_FreeAtom(s->ctx, name);
  return -1;
}

static int js_parse_array_literal(JSParseState* s) {
  JSContext* ctx = s->ctx;
  JSAtom tag = JS_ATOM_NULL;
  uint32_t idx = 0;
  bool need_length = false;

  if (next_token(s)) return -1;
  // [name: ...] gives the array an own property "tag"
  if (s->token.val == TOK_IDENT && !s->token.u.ident.is_reserved && js_text_may_give_char(s->buf_ptr, ':') &&
      peek_token(s, false) == ':') {
    tag = JS_DupAtom(ctx, s->token.u.ident.atom);
    if (next_token(s) || next_token(s)) goto fail;
  }

  // up to 32 leading elements are built on the stack
  while (s->token.val != ']' && idx < 32) {
    if (s->token.val == ',' || s->token.val == TOK_ELLIPSIS) break;
    if (js_parse_assign_expr(s)) goto fail;
    idx++;
    if (s->token.val == ',') {
      if (next_token(s)) goto fail;
    } else if (s->token.val != ']') {
      // Neither a comma nor the end follows, so the literal is malformed. The check for "]" at the
      // end reports it.
      goto done;
    }
  }
  emit_op(s, OP_array_from);
  emit_u16(s, static_cast<uint16_t>(idx));

  // further elements and holes by index
  while (s->token.val != ']' && idx < 0x7fffffff) {
    if (s->token.val == TOK_ELLIPSIS) break;
    // A hole defines nothing and so does not lengthen the array. The flag stays set only if the
    // last entry was a hole: "[1,,]" defines index 0, counts up to 2 and then writes length 2,
    // while in "[1,,3]" defining index 2 gives the length by itself.
    need_length = true;
    if (s->token.val != ',') {
      if (js_parse_assign_expr(s)) goto fail;
      emit_op(s, OP_define_field);
      emit_u32(s, __JS_AtomFromUInt32(idx));
      need_length = false;
    }
    idx++;
    if (s->token.val == ',') {
      if (next_token(s)) goto fail;
    } else if (s->token.val != ']') {
      goto done;
    }
  }
  if (s->token.val == TOK_ELLIPSIS) {
    // Behind a "..." the position depends on how many values the iterable gives, so from here on
    // the index is kept on the stack at run time.
    emit_op(s, OP_push_i32);
    emit_u32(s, idx);
    while (s->token.val != ']') {
      if (s->token.val == TOK_ELLIPSIS) {
        if (next_token(s)) goto fail;
        if (js_parse_assign_expr(s)) goto fail;
        emit_op(s, OP_append);
        need_length = false;
      } else {
        need_length = true;
        if (s->token.val != ',') {
          if (js_parse_assign_expr(s)) goto fail;
          emit_op(s, OP_define_array_el);
          need_length = false;
        }
        // Also done for a hole, which has to take up a position without defining an element.
        emit_op(s, OP_inc);
      }
      if (s->token.val != ',') break;
      if (next_token(s)) goto fail;
    }
    if (need_length) {
      // "length" is not configurable: it is written, not defined
      emit_op(s, OP_dup1);
      // The stack is array, array, index. Writing the index as length uses up the upper two and
      // leaves the array; without a trailing hole dropping the index is enough.
      emit_op(s, OP_put_field);
      emit_atom(s, JS_ATOM_length);
    } else {
      emit_op(s, OP_drop);  // the index
    }
  } else if (need_length) {
    emit_op(s, OP_dup);
    emit_op(s, OP_push_i32);
    emit_u32(s, idx);
    emit_op(s, OP_put_field);
    emit_atom(s, JS_ATOM_length);
  }
done:
  if (tag != JS_ATOM_NULL) {
    // The word in front of the colon was kept as an atom and is stored as a string once the array
    // is on top of the stack. emit_push_value frees the string, so only the atom is left to
    // release.
    JSValue tag_str = JS_AtomToString(ctx, tag);
    if (emit_push_value(s, tag_str)) goto fail;
    emit_op(s, OP_define_field);
    emit_atom(s, JS_ATOM_tag);
    JS_FreeAtom(ctx, tag);
    tag = JS_ATOM_NULL;
  }
  return js_parse_expect(s, ']');

fail:
  JS_FreeAtom(ctx, tag);
  return -1;
}

// ---- assignment targets ---------------------------------------------------------------------------------------

int get_lvalue(JSParseState* s, int* popcode, int* pscope, JSAtom* pname, int* plabel, int* pdepth, bool keep,
               int tok) {
  // Assignments are recognised after their left side has been emitted as a read. That read is
  // removed here, and what stays on the stack are the parts the store needs. The caller emits the
  // new value and then calls put_lvalue with the outputs of this function.
  JSFunctionDef* fd = s->cur_func;
  int scope = 0, label = -1, depth;
  JSAtom name = JS_ATOM_NULL;

  int opcode = get_prev_opcode(fd);
  switch (opcode) {
    case OP_scope_get_var:
      name = get_u32(fd->byte_code.buf + fd->last_opcode_pos + 1);
      scope = static_cast<int>(get_u16(fd->byte_code.buf + fd->last_opcode_pos + 5));
      if ((name == JS_ATOM_arguments || name == JS_ATOM_eval) && (fd->js_mode & JS_MODE_STRICT))
        return js_parse_error(s, "invalid lvalue in strict mode");
      // Both are emitted as scoped variable reads, so they have to be refused by name.
      if (name == JS_ATOM_this || name == JS_ATOM_new_target) goto invalid_lvalue;
      depth = 2;  // a reference: object and key
      break;
    case OP_get_field:
      name = get_u32(fd->byte_code.buf + fd->last_opcode_pos + 1);
      depth = 1;
      break;
    case OP_scope_get_private_field:
      name = get_u32(fd->byte_code.buf + fd->last_opcode_pos + 1);
      scope = static_cast<int>(get_u16(fd->byte_code.buf + fd->last_opcode_pos + 5));
      depth = 1;
      break;
    case OP_get_array_el: depth = 2; break;
    case OP_get_super_value: depth = 3; break;
    default:
    invalid_lvalue:
      // tok names the construct that wanted a target and serves to choose the message. A cleared
      // last_opcode_pos, as after "(a, b)", also ends up here.
      if (tok == TOK_FOR) return js_parse_target_error(s, "invalid for in/of left hand-side");
      if (tok == TOK_INC || tok == TOK_DEC) return js_parse_error(s, "invalid increment/decrement operand");
      if (tok == '[' || tok == '{') return js_parse_target_error(s, "invalid destructuring target");
      return js_parse_target_error(s, "invalid assignment left-hand side");
  }
  // the read goes; its name reference passes to the caller
  remove_last_opcode(fd);

  if (opcode == OP_scope_get_var) {
    // The variable is resolved into a reference before the right side runs, so evaluating that
    // side cannot change where the value goes. The instruction refers to the label, hence the
    // extra count in update_label.
    label = new_label(s);
    if (label < 0) {
      JS_FreeAtom(s->ctx, name);
      return -1;
    }
    emit_op(s, OP_scope_make_ref);
    emit_atom(s, name);
    emit_u32(s, static_cast<uint32_t>(label));
    emit_u16(s, static_cast<uint16_t>(scope));
    update_label(fd, label, 1);
    if (keep) emit_op(s, OP_get_ref_value);
    // Reported even when the value was not read. Callers compare with this opcode to recognise a
    // plain variable, for example when naming an anonymous function.
    opcode = OP_get_ref_value;
  } else if (keep) {
    switch (opcode) {
      case OP_get_field:
        emit_op(s, OP_get_field2);
        emit_atom(s, name);
        break;
      case OP_scope_get_private_field:
        emit_op(s, OP_scope_get_private_field2);
        emit_atom(s, name);
        emit_u16(s, static_cast<uint16_t>(scope));
        break;
      case OP_get_array_el:
        // The key is converted once and then duplicated with its object, one pair for the read and
        // one for the store. Without that, "a[k] += 1" would run a key object's conversion twice.
        emit_op(s, OP_to_propkey2);
        emit_op(s, OP_dup2);
        emit_op(s, OP_get_array_el);
        break;
      case OP_get_super_value:
        emit_op(s, OP_to_propkey);
        emit_op(s, OP_dup3);
        emit_op(s, OP_get_super_value);
        break;
      default: js_abort();
    }
  } else {
    // Nothing is read for a simple assignment, but the key is still converted at this point,
    // before the code of the right side.
    if (opcode == OP_get_array_el)
      emit_op(s, OP_to_propkey2);
    else if (opcode == OP_get_super_value)
      emit_op(s, OP_to_propkey);
  }

  *popcode = opcode;
  *pscope = scope;
  *pname = name;
  *plabel = label;
  if (pdepth) *pdepth = depth;
  return 0;
}

static int js_parse_check_duplicate_parameter(JSParseState* s, JSAtom name) {
  JSFunctionDef* fd = s->cur_func;
  // Names bound by parameter patterns are variables and not arguments, so both lists are searched.
  // "function f(a, {a}) {}" is found in the first one.
  for (int i = 0; i < fd->arg_count; i++) {
    if (fd->args[i].var_name == name) goto duplicate;
  }
  for (int i = 0; i < fd->var_count; i++) {
    if (fd->vars[i].var_name == name) goto duplicate;
  }
  return 0;
duplicate:
  return js_parse_error(s, "duplicate parameter names not allowed in this context");
}

static JSAtom js_parse_destructuring_var(JSParseState* s, int tok, bool is_arg) {
  // In strict mode "eval" and "arguments" cannot be bound. A null result means that an error is
  // pending; otherwise the caller owns the returned name.
  if (!(s->token.val == TOK_IDENT && !s->token.u.ident.is_reserved) ||
      ((s->cur_func->js_mode & JS_MODE_STRICT) &&
       (s->token.u.ident.atom == JS_ATOM_eval || s->token.u.ident.atom == JS_ATOM_arguments))) {
    js_parse_target_error(s, "invalid destructuring target");
    return JS_ATOM_NULL;
  }
  JSAtom name = JS_DupAtom(s->ctx, s->token.u.ident.atom);
  if ((is_arg && js_parse_check_duplicate_parameter(s, name)) || next_token(s)) {
    JS_FreeAtom(s->ctx, name);
    return JS_ATOM_NULL;
  }
  return name;
}

static void js_emit_spread_code(JSParseState* s, int depth) {
  // the iterator's remaining values become an array
  emit_op(s, OP_array_from);
  // Starts with an empty array and the index 0, both above the iterator and above the depth slots
  // of a target already on the stack.
  emit_u16(s, 0);
  emit_op(s, OP_push_i32);
  emit_u32(s, 0);
  int label_rest_next = new_label(s);
  int label_rest_done = new_label(s);
  emit_label(s, label_rest_next);
  emit_op(s, OP_for_of_next);
  // The operand tells how far below the top the iterator lies: two slots for array and index, plus
  // the target's parts. For a target like "a.b" depth is 1 and the operand is 3.
  emit_u8(s, static_cast<uint8_t>(2 + depth));
  emit_goto(s, OP_if_true, label_rest_done);
  emit_op(s, OP_define_array_el);
  emit_op(s, OP_inc);
  emit_goto(s, OP_goto, label_rest_next);
  emit_label(s, label_rest_done);
  // At the end of the iteration the unused value and the index lie above the array. The two drops
  // leave the array as the value to store.
  emit_op(s, OP_drop);
  emit_op(s, OP_drop);
}

// The default value of a pattern element: used when the value is undefined.
static int js_parse_element_default(JSParseState* s, int opcode, JSAtom var_name) {
  emit_op(s, OP_dup);
  emit_op(s, OP_undefined);
  // Compared strictly with undefined, so null, 0 and an empty string keep their value and the
  // default expression is not evaluated.
  emit_op(s, OP_strict_eq);
  int label_hasval = emit_goto(s, OP_if_false, -1);
  if (next_token(s)) return -1;
  emit_op(s, OP_drop);
  if (js_parse_assign_expr(s)) return -1;
  // The opcode shows whether the target is a plain name. In that case an anonymous function used
  // as the default is named after it, as in "{f = function() {}}".
  if (opcode == OP_scope_get_var || opcode == OP_get_ref_value) set_object_name(s, var_name);
  emit_label(s, label_hasval);
  return 0;
}

// Adds a named key of the source to the exclusion object of a rest element.
static void emit_exclude_named(JSParseState* s, JSAtom prop_name) {
  emit_op(s, OP_swap);  // excl src -> src excl
  // The exclusion object serves as a set of keys, so null is stored as a filler value.
  emit_op(s, OP_null);
  emit_op(s, OP_define_field);
  emit_atom(s, prop_name);
  emit_op(s, OP_swap);
}

// Adds a computed key (on the stack) to the exclusion object.
static void emit_exclude_computed(JSParseState* s) {
  emit_op(s, OP_perm3);  // excl src prop -> src excl prop
  emit_op(s, OP_null);
  emit_op(s, OP_define_array_el);
  emit_op(s, OP_perm3);  // -> excl src prop
}

// With tok 0 the elements are existing targets; otherwise tok is the declaring keyword. hasval
// says that the value is already on the stack, and it is consumed. Without it the value comes from
// the initializer, and a copy stays as the result. Returns 1 if an initializer was read, 0 if not,
// -1 on error.
int js_parse_destructuring_element(JSParseState* s, int tok, bool is_arg, bool hasval, int has_ellipsis,
                                   bool allow_initializer) {
  JSFunctionDef* fd = s->cur_func;
  int label_parse, label_assign, label_done, label_lvalue, depth_lvalue;
  int opcode, scope, tok1, skip_bits;
  size_t start_addr, assign_addr;
  bool parse_ref = false;
  JSAtom prop_name = JS_ATOM_NULL, var_name = JS_ATOM_NULL;

  if (has_ellipsis < 0) {
    // find out whether an object pattern holds a rest element
    if (js_parse_skip_parens_token(s, &skip_bits, false) == -1) return -1;
    has_ellipsis = (skip_bits & SKIP_HAS_ELLIPSIS) != 0;
  }

  // The pattern is read before its initializer but has to run after it. For "[a] = b" the code
  // jumps to label_parse, evaluates b, jumps back to label_assign, stores into a and then jumps to
  // label_done.
  label_parse = new_label(s);
  label_assign = new_label(s);
  // start_addr and assign_addr enclose the test or jump emitted below, so that it can be blanked
  // out if no initializer follows.
  start_addr = fd->byte_code.size;
  if (hasval) {
    // an undefined value takes the initializer
    emit_op(s, OP_dup);
    emit_op(s, OP_undefined);
    emit_op(s, OP_strict_eq);
    parse_ref = emit_goto(s, OP_if_true, label_parse) >= 0;
    emit_label(s, label_assign);
  } else {
    parse_ref = emit_goto(s, OP_goto, label_parse) >= 0;
    emit_label(s, label_assign);
    emit_op(s, OP_dup);  // the value stays as the expression's value
  }
  assign_addr = fd->byte_code.size;

  if (s->token.val == '{') {
    if (next_token(s)) return -1;
    // Done before any property is read, so an undefined or null source fails even for an empty
    // pattern.
    emit_op(s, OP_to_object);
    if (has_ellipsis) {
      // the exclusion object lies below the source
      emit_op(s, OP_object);
      emit_op(s, OP_swap);
    }
    while (s->token.val != '}') {
      label_lvalue = -1;
      depth_lvalue = 0;
      if (s->token.val == TOK_ELLIPSIS) {
        if (!has_ellipsis) {
          JS_ThrowInternalError(s->ctx, "unexpected ellipsis token");
          return -1;
        }
        if (next_token(s)) return -1;
        if (tok) {
          var_name = js_parse_destructuring_var(s, tok, is_arg);
          if (var_name == JS_ATOM_NULL) return -1;
          opcode = OP_scope_get_var;
          scope = fd->scope_level;
        } else {
          if (js_parse_left_hand_side_expr(s)) return -1;
          if (get_lvalue(s, &opcode, &scope, &var_name, &label_lvalue, &depth_lvalue, false, '{')) return -1;
        }
        // A rest element takes what the earlier ones left over, so nothing may follow it, not even
        // a comma.
        if (s->token.val != '}') {
          js_parse_error(s, "assignment rest property must be last");
          goto var_error;
        }
        emit_op(s, OP_object);  // the target
        emit_op(s, OP_copy_data_properties);
        // Above the exclusion object and the source lie the target's parts and the new object, so
        // the distances are 0 for the new object, depth + 1 for the source and depth + 2 for the
        // exclusions. With depth 2 the operand is 0 | 3 << 2 | 4 << 5, which is 140.
        emit_u8(s, static_cast<uint8_t>(0 | ((depth_lvalue + 1) << 2) | ((depth_lvalue + 2) << 5)));
        goto set_val;
      }
      {
        int prop_type = js_parse_property_name(s, &prop_name, false, true, false);
        if (prop_type < 0) return -1;
        opcode = OP_scope_get_var;
        scope = fd->scope_level;
        if (prop_type == PROP_TYPE_IDENT) {
          if (js_parse_expect(s, ':')) goto prop_error;
          tok1 = 0;
          if (s->token.val == '[' || s->token.val == '{') {
            // Gives the token after the closing bracket. A comma, "=" or "}" means a nested
            // pattern; with something else, as in "{a: [b].c}", the bracket merely begins an
            // ordinary target expression.
            tok1 = js_parse_skip_parens_token(s, &skip_bits, false);
            if (tok1 == -1) goto prop_error;
          }
          if (tok1 == ',' || tok1 == '=' || tok1 == '}') {
            // a nested pattern
            if (prop_name == JS_ATOM_NULL) {
              if (has_ellipsis) {
                emit_op(s, OP_to_propkey);  // converted once
                emit_exclude_computed(s);
              }
              emit_op(s, OP_get_array_el2);
            } else {
              if (has_ellipsis) emit_exclude_named(s, prop_name);
              emit_op(s, OP_get_field2);
              emit_atom(s, prop_name);
            }
            JS_FreeAtom(s->ctx, prop_name);
            prop_name = JS_ATOM_NULL;
            // The property value is on the stack, so hasval is true and the nested pattern
            // consumes it, leaving the source on top for the next property.
            if (js_parse_destructuring_element(s, tok, is_arg, true, (skip_bits & SKIP_HAS_ELLIPSIS) != 0, true) < 0)
              return -1;
            if (s->token.val == '}') break;
            if (js_parse_expect(s, ',')) return -1;
            continue;
          }
          if (prop_name == JS_ATOM_NULL) {
            emit_op(s, OP_to_propkey2);
            // The key has already been converted, so the exclusion entry and the later read use
            // the same key and the conversion runs once.
            if (has_ellipsis) emit_exclude_computed(s);
            emit_op(s, OP_dup1);  // source prop -> source prop source prop... value read below
          } else {
            if (has_ellipsis) emit_exclude_named(s, prop_name);
            emit_op(s, OP_dup);  // source -> source source
          }
          if (tok) {
            var_name = js_parse_destructuring_var(s, tok, is_arg);
            if (var_name == JS_ATOM_NULL) goto prop_error;
            opcode = OP_scope_get_var;
            scope = fd->scope_level;
          } else {
            // The target is evaluated before the property is read. Its parts therefore end up
            // above the source copy and have to be moved below it before the read.
            if (js_parse_left_hand_side_expr(s)) goto prop_error;
          lvalue:
            if (get_lvalue(s, &opcode, &scope, &var_name, &label_lvalue, &depth_lvalue, false, '{')) goto prop_error;
            // the target's parts go below the source copy
            if (prop_name == JS_ATOM_NULL) {
              // For a computed key the stack is source, source, key, then the parts. With one part
              // p, OP_rot3r turns "source key p" into "p source key", so the read puts the value
              // directly above p, as the store expects.
              switch (depth_lvalue) {
                case 1: emit_op(s, OP_rot3r); break;
                case 2: emit_op(s, OP_swap2); break;
                case 3:
                  emit_op(s, OP_rot5l);
                  emit_op(s, OP_rot5l);
                  break;
              }
            } else {
              switch (depth_lvalue) {
                // A named property has just the source copy to bring back to the top, past one,
                // two or three parts.
                case 1: emit_op(s, OP_swap); break;
                case 2: emit_op(s, OP_rot3l); break;
                case 3: emit_op(s, OP_rot4l); break;
              }
            }
          }
          if (prop_name == JS_ATOM_NULL) {
            emit_op(s, OP_get_array_el);
          } else {
            emit_op(s, OP_get_field);
            emit_atom(s, prop_name);
          }
        } else {
          // the shorthand {name}
          if (is_arg && js_parse_check_duplicate_parameter(s, prop_name)) goto prop_error;
          if ((fd->js_mode & JS_MODE_STRICT) && (prop_name == JS_ATOM_eval || prop_name == JS_ATOM_arguments)) {
            js_parse_error(s, "invalid destructuring target");
            goto prop_error;
          }
          if (has_ellipsis) emit_exclude_named(s, prop_name);
          if (!tok || tok == TOK_VAR) {
            // an assignment through a reference (also inside "with")
            emit_op(s, OP_dup);
            // Emits an ordinary read of the variable so that get_lvalue, reached by the jump, can
            // turn it into a reference like any other target.
            emit_scope_get_var(s, prop_name, fd->scope_level);
            goto lvalue;
          }
          // prop_name is freed below while var_name goes on to put_lvalue, so the second use needs
          // a reference of its own.
          var_name = JS_DupAtom(s->ctx, prop_name);
          emit_op(s, OP_get_field2);
          emit_atom(s, prop_name);
        }
        JS_FreeAtom(s->ctx, prop_name);
        prop_name = JS_ATOM_NULL;
      }
    set_val:
      if (tok) {
        if (js_define_var(s, var_name, tok)) goto var_error;
        scope = fd->scope_level;
      }
      if (s->token.val == '=') {
        if (js_parse_element_default(s, opcode, var_name)) goto var_error;
      }
      // The last argument is true for let and const, where the store initializes the binding
      // instead of assigning to it. The name reference passes to put_lvalue, so var_name is
      // cleared for the error path.
      put_lvalue(s, opcode, scope, var_name, label_lvalue, PUT_LVALUE_NOKEEP_DEPTH, tok == TOK_CONST || tok == TOK_LET);
      var_name = JS_ATOM_NULL;
      if (s->token.val == '}') break;
      if (js_parse_expect(s, ',')) return -1;
    }
    emit_op(s, OP_drop);                    // the source
    if (has_ellipsis) emit_op(s, OP_drop);  // the exclusion object
    if (next_token(s)) return -1;
  } else if (s->token.val == '[') {
    BlockEnv block_env;
    bool has_spread = false;
    if (next_token(s)) return -1;
    // a return from a generator inside a default value closes the iterator
    push_break_entry(fd, &block_env, JS_ATOM_NULL, -1, -1, 2);
    block_env.has_iterator = true;
    // An array pattern works through the iterator of its source and not through indexes, so any
    // iterable can be taken apart. The iterator stays on the stack until OP_iterator_close.
    emit_op(s, OP_for_of_start);
    while (s->token.val != ']') {
      if (s->token.val == TOK_ELLIPSIS) {
        if (next_token(s)) return -1;
        if (s->token.val == ',' || s->token.val == ']') return js_parse_error(s, "missing binding pattern...");
        has_spread = true;
      }
      if (s->token.val == ',') {
        // a hole
        emit_op(s, OP_for_of_next);
        // A hole still advances the iterator. Both the value and the done flag are then thrown
        // away.
        emit_u8(s, 0);
        emit_op(s, OP_drop);
        emit_op(s, OP_drop);
        goto next_element;
      }
      tok1 = 0;
      if (s->token.val == '[' || s->token.val == '{') {
        tok1 = js_parse_skip_parens_token(s, &skip_bits, false);
        if (tok1 == -1) return -1;
      }
      if (tok1 == ',' || tok1 == '=' || tok1 == ']') {
        if (has_spread) {
          if (tok1 == '=') return js_parse_error(s, "rest element cannot have a default value");
          js_emit_spread_code(s, 0);
        } else {
          emit_op(s, OP_for_of_next);
          emit_u8(s, 0);
          // Only the done flag is removed. An exhausted iterator leaves undefined as the value,
          // which lets a default in the pattern take effect.
          emit_op(s, OP_drop);
        }
        if (js_parse_destructuring_element(s, tok, is_arg, true, (skip_bits & SKIP_HAS_ELLIPSIS) != 0, true) < 0)
          return -1;
      } else {
        int enum_depth = 0;
        label_lvalue = -1;
        if (tok) {
          var_name = js_parse_destructuring_var(s, tok, is_arg);
          if (var_name == JS_ATOM_NULL) return -1;
          if (js_define_var(s, var_name, tok)) goto var_error;
          opcode = OP_scope_get_var;
          scope = fd->scope_level;
        } else {
          if (js_parse_left_hand_side_expr(s)) return -1;
          // The target's parts are put on the stack before the next value is fetched, so
          // OP_for_of_next needs their number to find the iterator below them.
          if (get_lvalue(s, &opcode, &scope, &var_name, &label_lvalue, &enum_depth, false, '[')) return -1;
        }
        if (has_spread) {
          js_emit_spread_code(s, enum_depth);
        } else {
          emit_op(s, OP_for_of_next);
          emit_u8(s, static_cast<uint8_t>(enum_depth));
          emit_op(s, OP_drop);
          if (s->token.val == '=') {
            if (js_parse_element_default(s, opcode, var_name)) goto var_error;
          }
        }
        put_lvalue(s, opcode, scope, var_name, label_lvalue, PUT_LVALUE_NOKEEP_DEPTH,
                   tok == TOK_CONST || tok == TOK_LET);
        var_name = JS_ATOM_NULL;
      }
    next_element:
      if (s->token.val == ']') break;
      // The spread has used up the iterator, so a further element could not receive a value.
      if (has_spread) return js_parse_error(s, "rest element must be the last one");
      if (js_parse_expect(s, ',')) return -1;
    }
    // The pattern may stop before the iterator is finished, as "[a] = g()" does after one value,
    // so the iterator has to be told to close.
    emit_op(s, OP_iterator_close);
    pop_break_entry(fd);
    if (next_token(s)) return -1;
  } else {
    return js_parse_error(s, "invalid assignment syntax");
  }

  if (s->token.val == '=' && allow_initializer) {
    // Jumps over the initializer once the pattern's stores are done. The initializer's own code
    // ends with a jump back to label_assign.
    label_done = emit_goto(s, OP_goto, -1);
    if (next_token(s)) return -1;
    emit_label(s, label_parse);
    if (hasval) emit_op(s, OP_drop);  // the undefined value that was tested
    if (js_parse_assign_expr(s)) return -1;
    emit_goto(s, OP_goto, label_assign);
    emit_label(s, label_done);
    return 1;
  }
  // Without a value on the stack the initializer is the only source of one, so a pattern lacking
  // both cannot be compiled.
  if (!hasval) return js_parse_error(s, "too complicated destructuring expression");
  // no initializer: the test is not needed
  if (!dbuf_error(&fd->byte_code)) memset(fd->byte_code.buf + start_addr, OP_nop, assign_addr - start_addr);
  // The blanked range contained the jump to label_parse, and that label is not placed on this
  // path. The reference counted for the jump has to be given back.
  if (parse_ref) update_label(fd, label_parse, -1);
  return 0;

prop_error:
  JS_FreeAtom(s->ctx, prop_name);
  return -1;
var_error:
  JS_FreeAtom(s->ctx, var_name);
  return -1;
}
