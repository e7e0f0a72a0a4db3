// tool::eval::parser: the expression language's lexer and one-pass
// compiler.
//
// The language: numbers, lengths ("10px", "50%", "5*"), durations ("2s"),
// strings, character literals, names, "@name" constants, url(...) and the
// operators below (lowest precedence first), with programs of statements
// and lists of alternatives:
//   statement   e = e, e -> f (walks e, calling f for each item)
//   conditional c ? a # b
//   logical     || or, && and (short circuit, the deciding operand is the value)
//   range       a .. b
//   bitwise     |, &
//   relational  < <= > >= == != like
//   additive    + -
//   multiplying * / %  (the right operand of / and % is a whole product:
//                       8 / 2 * 2 is 2)
//   power       ^ (right-grouping)
//   unary       ! - +
//   postfix     x.name, x.name(args), x:state, x::attribute
//   primary     literals, names, calls f(args), template calls $f(text <expr> text),
//               (statements), @(params) body, return e
// "-" is a name character: a-b is one name, a - b a subtraction.
//
// There is no syntax tree: each grammar routine writes code as it recognises
// its construct into the conduit (tl_eval_conduit.h), in the bytecode of
// tl_eval_bytecode.h. Every name is a process-wide id (tl_eval_names.h);
// a name becomes a variable of the innermost function by its first
// assignment, and reads before that go to the host.
//
// Errors throw tool::eval::parse_error (tl_eval_errors.h) and end the
// compilation; the conduit's code is then incomplete and must not be run.
// Nesting is bounded, so hostile text ends in an error, not a stack
// overflow.
#pragma once

#include <cstdint>

#include "engine/tool/eval/tl_conduit.h"
#include "engine/tool/eval/tl_eval_errors.h"
#include "engine/tool/eval/tl_eval_names.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace tool::eval {

// Token codes: a single-character token is its own character code; longer
// tokens have codes from 256.
enum token_code : int {
  T_END = 0,
  T_NUMBER = 256,
  T_LENGTH = 257,
  T_STRING = 258,
  T_CHAR = 260,
  T_CONST = 261,
  T_NAME = 262,
  T_TRUE = 263,
  T_FALSE = 264,
  T_NULL = 265,
  T_CANCEL = 266,
  T_SELF = 267,
  T_ARROW = 268,
  T_LE = 269,
  T_GE = 270,
  T_EQ = 271,
  T_NE = 272,
  T_FUNCTION = 274,
  T_AND = 275,
  T_OR = 276,
  T_RETURN = 277,
  T_ATTR = 278,
  T_RANGE = 279,
  T_DURATION = 280,
  T_ANGLE = 281,  // never produced
  T_LIKE = 282,
};

// What messages print for a token code: "<eof>", "number", "->", ..., the
// character itself for a single-character token, "<?>" for codes that no
// token has.
ustring token_display(int token);

class parser {
 public:
  // The deepest nesting of parentheses, function literals, arguments and
  // right-grouping operators that compiles.
  static constexpr int max_nesting = 200;

  // Compiles into `c`, whose source URL becomes `url`. Lines are counted
  // from `first_line`. `resolver` answers "@name" constants; without one
  // every constant is unknown.
  parser(conduit* c, const string& url, int first_line, const_resolver* resolver = nullptr);
  ~parser();
  parser(const parser&) = delete;
  parser& operator=(const parser&) = delete;

  // A program: statements separated by "," up to ";" (consumed) or the end
  // of the text. Returns the text after the lexer's final position.
  slice<char16_t> compile_program(slice<char16_t> text);
  // A list of alternatives separated by ","; its value is the first that
  // tests true, else the last. It ends at the first token that is not ","
  // (read, so the returned rest begins after it).
  slice<char16_t> compile_expression_list(slice<char16_t> text);

  // --- lexer -------------------------------------------------------------------------------
  // The next token; its characters stay in token_text() until the next call.
  int next_token();
  // Stores one token that the next next_token() returns; 0 is ignored.
  void push_back(int token);
  // Template text up to the end, a "<" (not consumed) or the ")" that
  // closes the call (not consumed); `depth` counts the open parentheses and
  // starts at 1 for a call. Returns T_STRING.
  int read_raw(int& depth);
  slice<char16_t> token_text() const { return _token; }
  // The lexer's line counter.
  int line() const { return _line; }

  // --- emitter -----------------------------------------------------------------------------
  // Appends an opcode, preceded by a BC_LINE record when the line changed.
  void emit(int opcode);
  // Appends a 32-bit operand; returns its offset.
  int emit_int(int32_t v);
  // Writes `target` into each placeholder of a chain (each holds the offset
  // of the previous one, 0 ending it).
  void patch(int chain, int target);
  int code_size() const { return _conduit->code.size(); }

 private:
  friend struct parser_names;

  struct scope {
    scope* outer = nullptr;
    array<int> names;  // the variables, in order of declaration
    int find(int id) const { return names.get_index(id); }
  };

  // The expression just parsed. Each emitter runs at most once; an operand
  // without fetch has its value in the accumulator already.
  struct operand;
  using emitter = void (*)(parser&, int);

  // Lexer pieces.
  int lex();
  int read_name(const char16_t* start);
  int read_number();
  void read_quoted(char16_t quote);
  bool at(char16_t c) const { return _current < _end && *_current == c; }
  [[noreturn]] void fail(int code, slice<char16_t> a = slice<char16_t>(), slice<char16_t> b = slice<char16_t>());
  [[noreturn]] void unexpected(int token);
  void expect(int token, const char16_t* required);

  // Grammar.
  void reset(slice<char16_t> text);
  slice<char16_t> rest() const;
  void statement(operand& o);
  void conditional(operand& o);
  void then_part(operand& o);
  void assignment(operand& target, void (parser::*rhs)(operand&));
  void logical(operand& o, void (parser::*operand_of)(operand&), int token, int jump);
  void or_expr(operand& o);
  void and_expr(operand& o);
  void range_expr(operand& o);
  void bit_or(operand& o);
  void bit_and(operand& o);
  void relational(operand& o);
  void additive(operand& o);
  void multiplicative(operand& o);
  void power(operand& o);
  void unary(operand& o);
  void postfix(operand& o);
  void primary(operand& o);
  void name_primary(operand& o);
  void call(int id);
  void template_call(int id);
  void function_literal(operand& o);
  int arguments(bool raw_first);
  void binary(operand& left, void (parser::*right)(operand&), int opcode);
  void constant(operand& o, const value& v);
  // Scopes.
  bool lookup(int id, int& address) const;

  handle<conduit> _conduit;
  const char16_t* _begin = nullptr;
  const char16_t* _current = nullptr;
  const char16_t* _end = nullptr;
  int _line;
  int _last_line = -1;
  array<char16_t> _token;
  int _pushed = 0;
  scope _root;
  scope* _scope;
  const_resolver* _resolver;
  int _nesting = 0;
};

}  // namespace tool::eval
