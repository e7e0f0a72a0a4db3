// The grammar and code generation of the expression language
// (tl_eval_parser.h); the lexer is in tl_eval_lexer.cpp.
#include "engine/tool/eval/tl_eval_parser.h"

#include "engine/tool/eval/tl_eval_builtins.h"
#include "engine/tool/eval/tl_eval_bytecode.h"
#include "engine/tool/tl_endian.h"

namespace tool::eval {

// An expression that is parsed but whose last load may not be emitted yet. Holding that load back
// lets "a.b" become either a read or the target of "=". A null fetch means the value is already in
// the accumulator; a null store means it cannot be assigned to.
struct parser::operand {
  int datum = 0;
  emitter fetch = nullptr;    // loads the value into the accumulator
  emitter store = nullptr;    // stores the accumulator into it
  emitter prepare = nullptr;  // runs before the right side of an assignment
  void clear() { *this = operand(); }
};

namespace {

using operand_emitter = void (*)(parser&, int);

// Clears the emitter before calling it, so running the same operand twice loads its value once. A
// null emitter does nothing.
void run(parser& p, operand_emitter& e, int datum) {
  if (!e) return;
  const operand_emitter f = e;
  e = nullptr;
  f(p, datum);
}

void emit_with(parser& p, int opcode, int operand) {
  p.emit(opcode);
  p.emit_int(operand);
}

// --- literal values ------------------------------------------------------------------------
value number_value(slice<char16_t> text) {
  if (!text.contains(u'.')) {
    // Whole numbers up to 2147483647 become int; 2147483648 ends above the limit and is read as a
    // double below. The limit in the loop also keeps n from overflowing.
    int64_t n = 0;
    uint32_t i = 0;
    for (; i < text.length && n <= 0x7FFFFFFF; ++i) n = n * 10 + (text.start[i] - u'0');
    if (i == text.length && n <= 0x7FFFFFFF) return value(int(n));
  }
  bool read = false;
  slice<char16_t> t = text;
  return value(parse_double(t, read));
}

// The unit spellings that make a length; anything else after the number
// leaves the literal undefined.
bool is_length_unit(slice<char16_t> unit) {
  static const char16_t* const units[] = {u"%",  u"%%",  u"*",   u"ch", u"cm", u"dip",  u"em",
                                          u"ex", u"fx",  u"in",  u"mm", u"px", u"pt",   u"pc",
                                          u"pr", u"ppx", u"rem", u"vw", u"vh", u"vmin", u"vmax"};
  for (const char16_t* u : units)
    if (unit == make_slice(u)) return true;
  return false;
}

value length_value(slice<char16_t> text) {
  slice<char16_t> t = text;
  bool read = false;
  // parse_double moves t past the number, so the unit is what remains: "10px" leaves "px".
  const double number = parse_double(t, read);
  if (!read || !is_length_unit(t)) return value();
  value v = parse_units(number, t, true);
  return v.type() == value::t_length ? v : value();
}

// The leading number in seconds; "10ms" (the text "10m") is in
// milliseconds.
value duration_value(slice<char16_t> text) {
  slice<char16_t> t = text;
  bool read = false;
  const double number = parse_double(t, read);
  if (t == make_slice(u"m")) return value::make_duration(number, value::unit_ms);
  return value::make_duration(number, value::unit_s);
}

// 'c' is the code of c; '^c' the code with bit 31 set; of two other
// characters the second counts; anything else is 0.
value char_value(slice<char16_t> text) {
  if (text.length == 1) return value(int(text.start[0]));
  if (text.length == 2) {
    const uint32_t c = text.start[1];
    return value(int(text.start[0] == u'^' ? (c | 0x80000000u) : c));
  }
  return value(0);
}

// Keeps the nesting depth of the recursive descent bounded.
class nesting_guard {
 public:
  nesting_guard(int& depth, int limit, int line) : _depth(depth) {
    if (++_depth > limit) {
      // A constructor that throws gets no destructor call, so the level is taken back by hand.
      --_depth;
      throw parse_error(PE_TOO_DEEP, line + 1);
    }
  }
  ~nesting_guard() { --_depth; }

 private:
  int& _depth;
};

}  // namespace

// The guard lives to the end of the enclosing block, so it must stand before the recursive call it
// counts. Without it, deeply nested input could exhaust the native stack.
#define NESTED nesting_guard nest_(_nesting, max_nesting, _line)

// --- construction -------------------------------------------------------------------------------
parser::parser(conduit* c, const string& url, int first_line, const_resolver* resolver)
    : _conduit(c), _line(first_line), _scope(&_root), _resolver(resolver) {
  if (c) c->source_url = url;
}

parser::~parser() = default;

// --- emitter ------------------------------------------------------------------------------------
void parser::emit(int opcode) {
  array<unsigned char>& code = _conduit->code;
  // A line record of five bytes may precede the opcode, so one emit adds one or six bytes. Take
  // offsets from code_size() or emit_int instead of computing them.
  if (_line != _last_line) {
    code.push(uint8_t(BC_LINE));
    push_le32(code, uint32_t(_line));
    _last_line = _line;
  }
  code.push(uint8_t(opcode));
}

int parser::emit_int(int32_t v) {
  const int at = code_size();
  push_le32(_conduit->code, uint32_t(v));
  return at;
}

void parser::patch(int chain, int target) {
  uint8_t* code = _conduit->code.head();
  // Unfilled jump operands form a list inside the code: each holds the offset of the one before
  // it, and 0 ends the list. With operands at 10, 20 and 30, `chain` is 30, the operand at 30
  // holds 20, the one at 20 holds 10, and the one at 10 holds 0. Offset 0 is free for this because
  // an opcode precedes each operand.
  while (chain > 0 && chain + 4 <= code_size()) {
    const int next = read_operand(code + chain);
    put_le32(code + chain, uint32_t(target));
    chain = next;
  }
}

// --- errors ------------------------------------------------------------------------------------
void parser::fail(int code, slice<char16_t> a, slice<char16_t> b) { throw parse_error(code, _line + 1, a, b); }

void parser::unexpected(int token) { fail(PE_UNEXPECTED_TOKEN, token_display(token)); }

void parser::expect(int token, const char16_t* required) {
  const int t = next_token();
  if (t != token) fail(PE_REQUIRED_TOKEN, token_display(t), make_slice(required));
}

// --- scopes ------------------------------------------------------------------------------------
bool parser::lookup(int id, int& address) const {
  int depth = 0;
  for (const scope* s = _scope; s; s = s->outer, ++depth) {
    const int index = s->find(id);
    if (index >= 0) {
      // The high 16 bits say how many scopes to go outwards, the low 16 bits give the index there.
      // The second variable of the directly enclosing function is 0x10001.
      address = (depth << 16) | index;
      return true;
    }
  }
  return false;
}

namespace {
void fetch_const(parser& p, int index) { emit_with(p, BC_CONST, index); }
void fetch_opcode(parser& p, int opcode) { p.emit(opcode); }
// Saves the object, which is in the accumulator, before the right side of an assignment overwrites
// it.
void fetch_push(parser& p, int) { p.emit(BC_PUSH); }
void fetch_prop(parser& p, int id) { emit_with(p, BC_GET_PROP, id); }
void store_prop(parser& p, int id) { emit_with(p, BC_SET_PROP, id); }
void fetch_state(parser& p, int id) { emit_with(p, BC_GET_STATE, id); }
void store_state(parser& p, int id) { emit_with(p, BC_SET_STATE, id); }
void fetch_attr(parser& p, int id) { emit_with(p, BC_GET_ATTR, id); }
void store_attr(parser& p, int id) { emit_with(p, BC_SET_ATTR, id); }
}  // namespace

// Names are emitted through members: they look at the scopes.
struct parser_names {
  static void fetch(parser& p, int id) {
    // The name is looked up when the load is emitted, not when it is parsed. In "x = x + 1" with a
    // new x, the right x is emitted before the store declares the variable, so it becomes a
    // BC_GET_NAME, which asks the environment.
    int address = 0;
    if (p.lookup(id, address))
      emit_with(p, BC_GET_VAR, address);
    else
      emit_with(p, BC_GET_NAME, id);
  }
  static void store(parser& p, int id) {
    int address = 0;
    // Assigning to a name found in no scope declares it in the innermost one; a name found in an
    // outer scope is written there. The limit keeps the index within the low 16 bits of an
    // address.
    if (!p.lookup(id, address)) {
      if (p._scope->names.size() >= 0x10000) p.fail(PE_TOO_MANY_VARIABLES);
      address = p._scope->names.push(id);
    }
    emit_with(p, BC_SET_VAR, address);
  }
};

// --- programs and lists ---------------------------------------------------------------------------
void parser::reset(slice<char16_t> text) {
  _begin = _current = text.start;
  _end = text.start + text.length;
  _token.clear();
  _pushed = 0;
  // No line is recorded yet for this text, so its first opcode gets a line record. The conduit's
  // code is not cleared and _line is not reset: a further text is appended and its lines count on.
  _last_line = -1;
  _nesting = 0;
  _root.names.clear();
  _scope = &_root;
}

slice<char16_t> parser::rest() const { return slice<char16_t>(_current, uint32_t(_end - _current)); }

slice<char16_t> parser::compile_program(slice<char16_t> text) {
  reset(text);
  emit(BC_ENTER);
  // A placeholder: the number of variables is known once the body is compiled, and is written over
  // this zero.
  const int count_at = emit_int(0);
  for (;;) {
    int t = next_token();
    if (t == u';' || t == T_END) break;
    if (t == u',') continue;
    push_back(t);
    operand o;
    statement(o);
    run(*this, o.fetch, o.datum);
    t = next_token();
    if (t == u',') continue;
    if (t == u';' || t == T_END) break;
    unexpected(t);
  }
  put_le32(_conduit->code.head() + count_at, uint32_t(_root.names.size()));
  emit(BC_RETURN);
  return rest();
}

// The expressions are alternatives: the first true value jumps to the end and is the result, and
// if none is true the last value is.
slice<char16_t> parser::compile_expression_list(slice<char16_t> text) {
  reset(text);
  emit(BC_ENTER);
  const int count_at = emit_int(0);
  int chain = 0;
  for (;;) {
    operand o;
    or_expr(o);
    run(*this, o.fetch, o.datum);
    const int t = next_token();
    if (t != u',') {
      push_back(t);
      break;
    }
    emit(BC_JUMP_IF_TRUE);
    chain = emit_int(chain);
  }
  patch(chain, code_size());
  put_le32(_conduit->code.head() + count_at, uint32_t(_root.names.size()));
  emit(BC_RETURN);
  return rest();
}

// --- statements ------------------------------------------------------------------------------------
void parser::assignment(operand& target, void (parser::*rhs)(operand&)) {
  // An expression that went through an operator has lost its store, so "a + b = 1" fails here. So
  // does "a = b = 1", because the first assignment cleared the target; "a = (b = 1)" compiles.
  if (!target.store) fail(PE_NOT_LVALUE);
  // For "a.b = 5" the object is already in the accumulator; what follows is push, load 5,
  // BC_SET_PROP b.
  run(*this, target.prepare, target.datum);
  operand v;
  (this->*rhs)(v);
  run(*this, v.fetch, v.datum);
  run(*this, target.store, target.datum);
  target.clear();  // the value is in the accumulator, and no longer assignable
}

void parser::statement(operand& o) {
  conditional(o);
  for (;;) {
    const int t = next_token();
    if (t == u'=') {
      assignment(o, &parser::conditional);
    } else if (t == T_ARROW) {
      // BC_ENUM runs with the left value on the stack and the function in the accumulator.
      run(*this, o.fetch, o.datum);
      emit(BC_PUSH);
      operand f;
      const int n = next_token();
      if (n == T_NAME) {
        f.datum = name_id(_token);
        f.fetch = &parser_names::fetch;
        run(*this, f.fetch, f.datum);
      } else if (n == T_FUNCTION) {
        NESTED;
        function_literal(f);
      } else {
        fail(PE_REQUIRED_TOKEN, token_display(n),
             make_slice(u"function name or function declaration: '(' params ')' statement "));
      }
      emit(BC_ENUM);
      o.clear();
    } else {
      push_back(t);
      return;
    }
  }
}

void parser::conditional(operand& o) {
  or_expr(o);
  for (;;) {
    int t = next_token();
    if (t != u'?') {
      push_back(t);
      return;
    }
    run(*this, o.fetch, o.datum);
    emit(BC_JUMP_IF_FALSE);
    const int on_false = emit_int(0);
    operand a;
    then_part(a);
    run(*this, a.fetch, a.datum);
    t = next_token();
    if (t == u'#') {
      emit(BC_JUMP);
      const int to_end = emit_int(0);
      patch(on_false, code_size());
      NESTED;
      operand b;
      // The recursion groups to the right: "a ? b # c ? d # e" is "a ? b # (c ? d # e)".
      conditional(b);
      run(*this, b.fetch, b.datum);
      patch(to_end, code_size());
    } else {
      push_back(t);
      // Without "#", a false condition skips the then part and its own value stays as the result.
      patch(on_false, code_size());
    }
    o.clear();
  }
}

// Lets the then part assign without parentheses, as in "c ? x = 1 # 0". The right side is an
// or_expr, not a conditional, so a "?" or "#" after it is left to the caller.
void parser::then_part(operand& o) {
  or_expr(o);
  for (;;) {
    const int t = next_token();
    if (t != u'=') {
      push_back(t);
      return;
    }
    assignment(o, &parser::or_expr);
  }
}

// --- operators ------------------------------------------------------------------------------------
void parser::binary(operand& left, void (parser::*right)(operand&), int opcode) {
  // For "2 + 3" the code is load 2, push, load 3, BC_ADD: the operator finds the left value on the
  // stack and the right one in the accumulator.
  run(*this, left.fetch, left.datum);
  emit(BC_PUSH);
  operand r;
  (this->*right)(r);
  run(*this, r.fetch, r.datum);
  emit(opcode);
  left.clear();
}

// Operands joined by a logical operator: each but the last jumps to the end
// when it decides the outcome, so the value is the deciding operand.
void parser::logical(operand& o, void (parser::*operand_of)(operand&), int token, int jump) {
  (this->*operand_of)(o);
  int t = next_token();
  // Without the operator the operand goes back untouched, so a plain name reaches statement()
  // still assignable.
  if (t != token) {
    push_back(t);
    return;
  }
  int chain = 0;
  do {
    run(*this, o.fetch, o.datum);
    emit(jump);
    // In "a || b || c" the jumps after a and b are linked and later patched together to the point
    // after c.
    chain = emit_int(chain);
    (this->*operand_of)(o);
    t = next_token();
  } while (t == token);
  push_back(t);
  run(*this, o.fetch, o.datum);
  patch(chain, code_size());
  o.clear();
}

void parser::or_expr(operand& o) { logical(o, &parser::and_expr, T_OR, BC_JUMP_IF_TRUE); }
void parser::and_expr(operand& o) { logical(o, &parser::range_expr, T_AND, BC_JUMP_IF_FALSE); }

void parser::range_expr(operand& o) {
  bit_or(o);
  const int t = next_token();
  if (t == T_RANGE)
    binary(o, &parser::bit_or, BC_RANGE);
  else
    push_back(t);
}

void parser::bit_or(operand& o) {
  bit_and(o);
  for (;;) {
    const int t = next_token();
    if (t != u'|') {
      push_back(t);
      return;
    }
    binary(o, &parser::bit_and, BC_BIT_OR);
  }
}

void parser::bit_and(operand& o) {
  // Comparisons bind tighter than "&" and "|", as in C: "a & b == c" is "a & (b == c)".
  relational(o);
  for (;;) {
    const int t = next_token();
    if (t != u'&') {
      push_back(t);
      return;
    }
    binary(o, &parser::relational, BC_BIT_AND);
  }
}

void parser::relational(operand& o) {
  additive(o);
  for (;;) {
    const int t = next_token();
    int op;
    switch (t) {
      case u'<': op = BC_LT; break;
      case T_LE: op = BC_LE; break;
      case u'>': op = BC_GT; break;
      case T_GE: op = BC_GE; break;
      case T_EQ: op = BC_EQ; break;
      case T_NE: op = BC_NE; break;
      case T_LIKE: op = BC_LIKE; break;
      default: push_back(t); return;
    }
    binary(o, &parser::additive, op);
  }
}

void parser::additive(operand& o) {
  multiplicative(o);
  for (;;) {
    const int t = next_token();
    if (t == u'+')
      binary(o, &parser::multiplicative, BC_ADD);
    else if (t == u'-')
      binary(o, &parser::multiplicative, BC_SUB);
    else {
      push_back(t);
      return;
    }
  }
}

// The right operand of "/" and "%" is a whole product: a / b * c is
// a / (b * c).
void parser::multiplicative(operand& o) {
  power(o);
  for (;;) {
    const int t = next_token();
    if (t == u'*') {
      binary(o, &parser::power, BC_MUL);
    } else if (t == u'/' || t == u'%') {
      // "12 / 2 * 3" is 12 / 6, that is 2, while "2 * 6 / 3" is (2 * 6) / 3, that is 4.
      NESTED;
      binary(o, &parser::multiplicative, t == u'/' ? BC_DIV : BC_MOD);
    } else {
      push_back(t);
      return;
    }
  }
}

void parser::power(operand& o) {
  unary(o);
  const int t = next_token();
  if (t == u'^') {
    // Groups to the right: "2 ^ 3 ^ 2" is 2 ^ 9, that is 512. A sign binds tighter, so "-2 ^ 2"
    // squares -2.
    NESTED;
    binary(o, &parser::power, BC_POW);
  } else {
    push_back(t);
  }
}

void parser::unary(operand& o) {
  const int t = next_token();
  if (t != u'!' && t != u'-' && t != u'+') {
    push_back(t);
    postfix(o);
    return;
  }
  // One prefix operator is taken, so a second needs parentheses, as in "!(!a)". It applies after
  // member access: "!a.b" negates a.b. "+" emits no opcode, but its result is no longer
  // assignable.
  postfix(o);
  run(*this, o.fetch, o.datum);
  if (t == u'!')
    emit(BC_NOT);
  else if (t == u'-')
    emit(BC_NEG);
  o.clear();
}

void parser::postfix(operand& o) {
  primary(o);
  for (;;) {
    const int t = next_token();
    if (t != u'.' && t != u':' && t != T_ATTR) {
      push_back(t);
      return;
    }
    const int n = next_token();
    if (n != T_NAME) unexpected(n);
    const int id = name_id(_token);
    // The object is loaded now, but the access to its member waits in `o`, since a later "=" turns
    // it into a store.
    run(*this, o.fetch, o.datum);
    if (t == u'.') {
      const int p = next_token();
      if (p == u'(') {
        emit(BC_PUSH);
        const int argc = arguments(false);
        emit(BC_CALL);
        emit_int(id);
        emit_int(argc);
        o.clear();
        continue;
      }
      push_back(p);
      o = operand{id, &fetch_prop, &store_prop, &fetch_push};
    } else if (t == u':') {
      o = operand{id, &fetch_state, &store_state, &fetch_push};
    } else {
      o = operand{id, &fetch_attr, &store_attr, &fetch_push};
    }
  }
}

// --- primaries --------------------------------------------------------------------------------------
void parser::constant(operand& o, const value& v) {
  const int index = _conduit->constants.intern(v);
  o = operand{index, &fetch_const, nullptr, nullptr};
}

void parser::primary(operand& o) {
  const int t = next_token();
  switch (t) {
    case T_NUMBER: constant(o, number_value(_token)); return;
    case T_LENGTH: constant(o, length_value(_token)); return;
    case T_DURATION: constant(o, duration_value(_token)); return;
    case T_STRING: constant(o, value(slice<char16_t>(_token))); return;
    case T_CHAR: constant(o, char_value(_token)); return;
    case T_CONST: {
      value v;
      // Without a resolver, each "@name" is unknown. The value is fixed in the conduit's constants
      // here, and the compiled code loads it from there.
      if (!_resolver || !_resolver->resolve(_token, v)) fail(PE_UNKNOWN_CONSTANT, _token);
      constant(o, v);
      return;
    }
    case T_TRUE: o = operand{BC_TRUE, &fetch_opcode}; return;
    case T_FALSE: o = operand{BC_FALSE, &fetch_opcode}; return;
    case T_NULL: o = operand{BC_UNDEFINED, &fetch_opcode}; return;
    case T_CANCEL: o = operand{BC_CANCEL, &fetch_opcode}; return;
    case T_SELF: o = operand{BC_SELF, &fetch_opcode}; return;
    case T_NAME: name_primary(o); return;
    case T_FUNCTION: {
      NESTED;
      function_literal(o);
      return;
    }
    case u'(': {
      NESTED;
      // Holds statements separated by commas, and the last value is the result. Extra commas are
      // skipped, and "()" is undefined.
      bool any = false;
      int n;
      for (;;) {
        n = next_token();
        if (n == u',') continue;
        if (n == u')') break;
        push_back(n);
        operand s;
        statement(s);
        run(*this, s.fetch, s.datum);
        any = true;
        n = next_token();
        if (n != u',') break;
      }
      if (n != u')') fail(PE_REQUIRED_TOKEN, token_display(n), make_slice(u")"));
      if (!any) emit(BC_UNDEFINED);
      o.clear();
      return;
    }
    case T_RETURN: {
      const int n = next_token();
      // Given back in both cases: a terminator belongs to the enclosing construct, and another
      // token begins the returned statement.
      push_back(n);
      if (n == u',' || n == u';' || n == u')' || n == T_END) {
        emit(BC_UNDEFINED);
      } else {
        NESTED;
        operand s;
        statement(s);
        run(*this, s.fetch, s.datum);
      }
      emit(BC_RETURN);
      o.clear();
      return;
    }
    default: unexpected(t);
  }
}

void parser::name_primary(operand& o) {
  // A copy, because reading the next token clears _token.
  const ustring text{slice<char16_t>(_token)};
  const int id = name_id(text);
  const int t = next_token();
  if (t != u'(') {
    push_back(t);
    o = operand{id, &parser_names::fetch, &parser_names::store, nullptr};
    return;
  }
  if (text == u"url") {
    // Nothing beyond "(" has been read yet, so the argument can be taken as characters up to ")".
    // Read as tokens, a "//" in it would start a comment.
    _token.clear();
    read_quoted(u')');
    constant(o, url_value(_token));
    return;
  }
  if (text.length() && text[0] == u'$')
    template_call(id);
  else
    call(id);
  o.clear();
}

void parser::call(int id) {
  emit(BC_ENV);
  int address = 0;
  const bool variable = lookup(id, address);
  // The first argument is the environment, unless the name is a variable in scope: then its value
  // replaces the environment in the accumulator before the push.
  if (variable) emit_with(*this, BC_GET_VAR, address);
  emit(BC_PUSH);
  const bool raw = !variable && (id == ID_VAR || id == ID_LENGTH || id == ID_COLOR);
  const int argc = arguments(raw);
  emit(BC_CALL);
  emit_int(id);
  emit_int(argc);
}

int parser::arguments(bool raw_first) {
  // Counts the value the caller pushes before the arguments: "f(a, b)" gives 3 and "f()" gives 1.
  int argc = 1;
  int t = next_token();
  if (t == u')') return argc;
  for (;;) {
    operand a;
    if (raw_first && argc == 1) {
      // var(--name): the token's characters, not an expression.
      slice<char16_t> name = _token;
      if (name.starts_with(make_slice(u"--"))) name = name(2u);
      constant(a, value(name));
    } else {
      push_back(t);
      NESTED;
      // Comparisons and logical operators in an argument need parentheses of their own, as in
      // "f((a < b))".
      additive(a);
    }
    run(*this, a.fetch, a.datum);
    emit(BC_PUSH);
    ++argc;
    t = next_token();
    if (t == u')') return argc;
    if (t != u',') unexpected(t);
    t = next_token();
  }
}

// $name(text <expr> text ...): one string argument, the raw texts and the
// values of the expressions joined in order.
void parser::template_call(int id) {
  emit(BC_ENV);
  emit(BC_PUSH);
  int depth = 1;
  // Has to follow the "(" directly, before another next_token, or the lexer would take the text
  // apart and drop its spaces.
  read_raw(depth);
  operand piece;
  constant(piece, value(slice<char16_t>(_token)));
  run(*this, piece.fetch, piece.datum);
  for (;;) {
    int t = next_token();
    if (t == u')') break;
    if (t != u'<') unexpected(t);
    // The accumulator holds the text joined so far. For "$f(a<x>b)" the code is load "a", push,
    // load x, BC_ADD, push, load "b", BC_ADD.
    emit(BC_PUSH);
    {
      NESTED;
      operand e;
      // An additive expression stops before ">", which closes the insertion here; a comparison
      // needs parentheses.
      additive(e);
      run(*this, e.fetch, e.datum);
    }
    emit(BC_ADD);
    t = next_token();
    if (t != u'>') unexpected(t);
    read_raw(depth);
    emit(BC_PUSH);
    constant(piece, value(slice<char16_t>(_token)));
    run(*this, piece.fetch, piece.datum);
    emit(BC_ADD);
  }
  emit(BC_PUSH);
  emit(BC_CALL);
  emit_int(id);
  emit_int(2);
}

void parser::function_literal(operand& o) {
  scope s;
  s.outer = _scope;
  for (;;) {
    const int t = next_token();
    if (t == u')') break;
    if (t == u',') continue;
    if (t != T_NAME) fail(PE_REQUIRED_TOKEN, token_display(t), make_slice(u"')'"));
    // Parameters take the first indexes of the scope; variables the body declares follow them.
    s.names.push(name_id(_token));
  }
  // The body lies in the middle of the enclosing code, which must jump over it. "@(a) a + 1"
  // becomes BC_JUMP to the closure, BC_ENTER 1, the body, BC_RETURN, and then BC_CLOSURE with the
  // offset of the entry.
  emit(BC_JUMP);
  const int skip = emit_int(0);
  // Taken before the emit, so that a line record written ahead of BC_ENTER belongs to the
  // function.
  const int entry = code_size();
  emit(BC_ENTER);
  const int count_at = emit_int(0);
  {
    // `s` is a local: without this, an error thrown in the body would leave _scope pointing at a
    // destroyed object.
    auto restore = on_scope_exit([this, outer = s.outer] { _scope = outer; });
    _scope = &s;
    operand body;
    // The body is one statement, so a "," after it belongs to the caller; several statements need
    // parentheses.
    statement(body);
    run(*this, body.fetch, body.datum);
  }
  put_le32(_conduit->code.head() + count_at, uint32_t(s.names.size()));
  emit(BC_RETURN);
  patch(skip, code_size());
  emit(BC_CLOSURE);
  emit_int(entry);
  o.clear();
}

}  // namespace tool::eval
