// The one-pass parser: golden first-phase bytecode of small programs, the
// syntax errors with their lines, and the behaviour of expressions,
// assignment targets, statements, functions, directives and classes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/jsengine/bytecode_dump.h"
#include "tests/jsengine/js_test_support.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/files.h"
#include "tests/support/report_recorder.h"

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

namespace {

using jstest::compile_code;
using jstest::compile_error;
using jstest::js_fixture;

// The code of a compilation with the common frame of a script removed:
// the first "enter_scope 1" and the closing "get_loc 0; return".
std::string body(JSContext* ctx, const std::string& src, int flags = 0) {
  // compile_code yields either the listing or, when the source does not compile, the error text.
  // Error text matches neither the head nor the tail, so it passes through unchanged and shows up
  // in the failing comparison.
  std::string code = compile_code(ctx, src, flags);
  // Both strings include the separator towards the rest of the listing, so what is left neither
  // starts nor ends with a stray "; ".
  const std::string head = "enter_scope 1; ", tail = "; get_loc 0; return";
  if (code.compare(0, head.size(), head) == 0) code.erase(0, head.size());
  // The size check has to come first: for a listing shorter than the tail the unsigned subtraction
  // would wrap and compare would throw out_of_range.
  if (code.size() >= tail.size() && code.compare(code.size() - tail.size(), tail.size(), tail) == 0)
    code.erase(code.size() - tail.size());
  return code;
}

// ---- golden first-phase bytecode --------------------------------------------------------

struct golden_case {
  // Base name of a file pair in the golden directory: name.js holds the source and name.bc the
  // expected dump.
  const char* name;
  // The script name handed to the compiler, not a file that is opened. It matters where the source
  // asks for its own name or directory, so the extensions case uses a URL-like name with a slash
  // behind the question mark.
  const char* filename;
};

// A new row needs its .js file in place first, since an empty source fails the test. The .bc file
// can then be produced by an update run.
const golden_case golden_cases[] = {
    {"destructuring_object", "test.js"},
    {"destructuring_array", "test.js"},
    {"destructuring_params", "test.js"},
    {"optional_chaining", "test.js"},
    {"class_private", "test.js"},
    {"class_derived", "test.js"},
    {"class_expression", "test.js"},
    {"generator", "test.js"},
    {"async", "test.js"},
    {"tagged_array", "test.js"},
    {"brace_call", "test.js"},
    {"template", "test.js"},
    {"switch", "test.js"},
    {"try_finally", "test.js"},
    {"for_loops", "test.js"},
    {"labels", "test.js"},
    {"assignments", "test.js"},
    {"spread_calls", "test.js"},
    {"extensions", "this://app/views/main.js?x=a/b"},
    {"with_eval", "test.js"},
    {"block_functions", "test.js"},
};

TEST_F(js_fixture, golden_first_phase_bytecode) {
  std::string dir = dravin_test::source_dir();
  if (dir.empty()) GTEST_SKIP() << "DRAVIN_SOURCE_DIR is not set";
  dir += "/tests/jsengine/golden/";
  // The presence of the variable is what counts, so setting it to an empty value or to 0 also
  // rewrites the golden files.
  bool update = getenv("DRAVIN_UPDATE_GOLDEN") != nullptr;
  for (const golden_case& c : golden_cases) {
    std::string src = dravin_test::read_text_file(dir + c.name + ".js");
    ASSERT_FALSE(src.empty()) << c.name;
    // The result is a definition the caller must free, or null with the exception left pending in
    // the context, which take_error then turns into the failure message.
    JSFunctionDef* fd = jstest::compile_source(ctx, src, 0, c.filename);
    ASSERT_NE(fd, nullptr) << c.name << ": " << jstest::take_error(ctx);
    std::string dump = jstest::dump_function_def(ctx, fd);
    // The dump is an independent string, so the definition can go before the comparison and both
    // the update path and the compare path leave nothing behind.
    js_free_function_def(ctx, fd);
    std::string golden_path = dir + c.name + ".bc";
    if (update) {
      // The temporary stream is flushed and closed at the end of this statement. Binary mode keeps
      // the newlines as dumped on every platform. An update run compares nothing for this case and
      // goes on to the next one.
      std::ofstream(golden_path, std::ios::binary) << dump;
      continue;
    }
    EXPECT_EQ(dump, dravin_test::read_text_file(golden_path)) << c.name;
  }
}

// ---- syntax errors and their lines --------------------------------------------------------

struct error_case {
  // Compiled as a complete program of its own, so no declaration carries over from one row to the
  // next.
  const char* src;
  const char* expected;  // "Name: message @line"
  // 0 compiles the text as a script; JS_EVAL_TYPE_MODULE compiles it as a module, which changes
  // for instance the treatment of await and the wording of redefinition errors.
  int flags;
};

const error_case error_cases[] = {
    // tokenizer
    {"\n'abc", "SyntaxError: unexpected end of string @2", 0},
    {"a\n\n\xC2\xB6", "SyntaxError: unexpected character @3", 0},
    {"/* x", "SyntaxError: unexpected end of comment @1", 0},
    {"#1", "SyntaxError: invalid first character of private name @1", 0},
    {"'use strict';\n010", "SyntaxError: octal literals are deprecated in strict mode @2", 0},
    {"1x", "SyntaxError: invalid number literal @1", 0},
    {"'\\xZZ'", "SyntaxError: malformed escape sequence in string literal @1", 0},
    {"'use strict'; '\\1'", "SyntaxError: octal escape sequences are not allowed in strict mode @1", 0},
    {"`${a b}`", "SyntaxError: expected '}' after template expression @1", 0},
    {"(1", "SyntaxError: expecting ')' @1", 0},
    {"if (1) x y", "SyntaxError: expecting ';' @1", 0},
    {"var \\u0069f = 1", "SyntaxError: 'if' is a reserved identifier @1", 0},
    {"enum X {}", "SyntaxError: unsupported keyword: enum @1", 0},
    {"\nextends", "SyntaxError: unsupported keyword: extends @2", 0},
    {"export default 1", "SyntaxError: unsupported keyword: export @1", 0},
    // expressions
    {"new.target", "SyntaxError: new.target only allowed within functions @1", 0},
    {"function f() { new.foo }", "SyntaxError: expecting target @1", 0},
    {"function f() { class A { x = arguments } }",
     "SyntaxError: 'arguments' identifier is not allowed in class field initializer @1", 0},
    {"new import('x')", "SyntaxError: invalid use of 'import()' @1", 0},
    {"import.foo", "SyntaxError: meta expected @1", 0},
    {"import.meta", "SyntaxError: import.meta only valid in module code @1", 0},
    {"function f() { super() }", "SyntaxError: super() is only valid in a derived class constructor @1", 0},
    {"class A { m() { super; } }", "SyntaxError: invalid use of 'super' @1", 0},
    {"function f() { super.x }", "SyntaxError: 'super' is only valid in a method @1", 0},
    {"x = )", "SyntaxError: unexpected token in expression: ')' @1", 0},
    {"x = \n\n>>>=", "SyntaxError: unexpected token in expression: '>>>=' @3", 0},
    {"a?.b`t`", "SyntaxError: template literal cannot appear in an optional chain @1", 0},
    {"class A { #x; m() { super.#x } }", "SyntaxError: private class field forbidden after super @1", 0},
    {"a.(b)", "SyntaxError: expecting field name @1", 0},
    {"await x", "SyntaxError: unexpected 'await' keyword @1", JS_EVAL_TYPE_MODULE},
    {"async function f(a = await 1) {}", "SyntaxError: await in default expression @1", 0},
    {"a ?? b || c", "SyntaxError: expecting ';' @1", 0},
    {"a || b ?? c", "SyntaxError: cannot mix ?? with && or || @1", 0},
    {"a && b\n?? c", "SyntaxError: cannot mix ?? with && or || @2", 0},
    {"a || b && c ?? d", "SyntaxError: cannot mix ?? with && or || @1", 0},
    {"a && b || c\n&& d\n?? e", "SyntaxError: cannot mix ?? with && or || @3", 0},
    {"a || x => 1", "SyntaxError: expecting ';' @1", 0},
    {"a && (x) => 1", "SyntaxError: expecting ';' @1", 0},
    {"'use strict'; yield", "SyntaxError: unexpected 'yield' keyword @1", 0},
    {"function* g(a = yield) {}", "SyntaxError: yield in default expression @1", 0},
    {"({__proto__: 1, __proto__: 2})", "SyntaxError: duplicate __proto__ property name @1", 0},
    {"({get 1: 2})", "SyntaxError: invalid property name @1", 0},
    {"({a b})", "SyntaxError: expecting '}' @1", 0},
    {"'use strict'; delete x", "SyntaxError: cannot delete a direct reference in strict mode @1", 0},
    {"class A { #x; m() { delete this.#x } }", "SyntaxError: cannot delete a private class field @1", 0},
    {"-2 ** 2", "SyntaxError: unparenthesized unary expression can't appear on the left-hand side of '**' @-1", 0},
    {"typeof a ** 2", "SyntaxError: unparenthesized unary expression can't appear on the left-hand side of '**' @-1",
     0},
    // assignment targets and destructuring
    {"this = 1", "SyntaxError: invalid assignment left-hand side @1", 0},
    {"new.target = 1", "SyntaxError: new.target only allowed within functions @1", 0},
    {"function f() { new.target = 1 }", "SyntaxError: invalid assignment left-hand side @1", 0},
    {"'use strict'; eval = 1", "SyntaxError: invalid lvalue in strict mode @1", 0},
    {"'use strict'; arguments++", "SyntaxError: invalid lvalue in strict mode @1", 0},
    {"1++", "SyntaxError: invalid increment/decrement operand @1", 0},
    {"--f()", "SyntaxError: invalid increment/decrement operand @1", 0},
    {"for (f() in o);", "SyntaxError: invalid for in/of left hand-side @1", 0},
    {"(a, b) = 1", "SyntaxError: invalid assignment left-hand side @1", 0},
    {"[f()] = c", "SyntaxError: invalid destructuring target @1", 0},
    {"[a + b] = c", "SyntaxError: expecting ',' @1", 0},
    {"({a: 1} = c)", "SyntaxError: invalid destructuring target @1", 0},
    {"({...rest, a} = o)", "SyntaxError: assignment rest property must be last @1", 0},
    {"[a, ...] = x", "SyntaxError: missing binding pattern... @1", 0},
    {"[...[a] = []] = x", "SyntaxError: rest element cannot have a default value @1", 0},
    {"[...a, b] = x", "SyntaxError: rest element must be the last one @1", 0},
    {"function f({a}, {a}) {}", "SyntaxError: duplicate parameter names not allowed in this context @1", 0},
    {"var {\"a\" b} = o", "SyntaxError: expecting ':' @1", 0},
    {"'use strict'; let {eval} = o", "SyntaxError: invalid destructuring target @1", 0},
    {"let [1] = o", "SyntaxError: invalid destructuring target @1", 0},
    // statements
    {"a: a: ;", "SyntaxError: duplicate label name @1", 0},
    {"a: { continue a; }", "SyntaxError: break/continue label not found @1", 0},
    {"while (x) { continue b; }", "SyntaxError: break/continue label not found @1", 0},
    {"if (x) function* g() {}", "SyntaxError: function declarations can't appear in single-statement context @1", 0},
    {"while (x) function f() {}", "SyntaxError: function declarations can't appear in single-statement context @1", 0},
    {"'use strict'; if (x) function f() {}",
     "SyntaxError: function declarations can't appear in single-statement context @1", 0},
    {"if (x) let y = 1;", "SyntaxError: lexical declarations can't appear in single-statement context @1", 0},
    {"while (x) class A {}", "SyntaxError: class declarations can't appear in single-statement context @1", 0},
    {"return 1", "SyntaxError: return not in a function @1", 0},
    {"throw\n1", "SyntaxError: line terminator not allowed after throw @2", 0},
    {"for await (x of y);", "SyntaxError: for await is only valid in asynchronous functions @1", JS_EVAL_TYPE_MODULE},
    {"function f() { for await (x of y); }", "SyntaxError: expecting '(' @1", 0},
    {"for (let x = 1 in o);", "SyntaxError: a declaration in the head of a for-in loop can't have an initializer @1",
     0},
    {"'use strict'; for (var x = 1 in o);",
     "SyntaxError: a declaration in the head of a for-in loop can't have an initializer @1", 0},
    {"for (var [x] = 1 in o);", "SyntaxError: a declaration in the head of a for-in loop can't have an initializer @1",
     0},
    {"for (var x = 1 of o);", "SyntaxError: a declaration in the head of a for-of loop can't have an initializer @1",
     0},
    {"for (x y);", "SyntaxError: expected 'of' or 'in' in for control expression @1", 0},
    {"async function f() { for await (x in y); }", "SyntaxError: 'for await' loop should be used with 'of' @1", 0},
    {"var 1;", "SyntaxError: variable name expected @1", 0},
    {"for (var 1 of x);", "SyntaxError: variable name expected @1", 0},
    {"break;", "SyntaxError: break must be inside loop or switch @1", 0},
    {"continue;", "SyntaxError: continue must be inside loop @1", 0},
    {"switch (x) { case 1: continue; }", "SyntaxError: continue must be inside loop @1", 0},
    {"switch (x) { default: default: }", "SyntaxError: duplicate default @1", 0},
    {"switch (x) { f(); }", "SyntaxError: invalid switch statement @1", 0},
    {"try {} catch (1) {}", "SyntaxError: identifier expected @1", 0},
    {"try {}\nx", "SyntaxError: expecting catch or finally @2", 0},
    {"'use strict'; with (o) {}", "SyntaxError: invalid keyword: with @1", 0},
    {"let let = 1", "SyntaxError: 'let' is not a valid lexical identifier @1", 0},
    {"const x;", "SyntaxError: missing initializer for const variable @1", 0},
    {"'use strict'; var eval;", "SyntaxError: invalid variable name in strict mode @1", 0},
    {"let undefined;", "SyntaxError: invalid lexical variable name @1", 0},
    {"do x; until (y)", "SyntaxError: expecting 'while' @1", 0},
    // functions and directives
    {"function () {}", "SyntaxError: function name expected @1", 0},
    {"function f(1) {}", "SyntaxError: missing formal parameter @1", 0},
    {"function f {}", "SyntaxError: expecting '(' @1", 0},
    {"function f(...a, b) {}", "SyntaxError: expecting ')' @1", 0},
    {"({ get x(a) {} })", "SyntaxError: invalid number of arguments for getter or setter @1", 0},
    {"({ set x() {} })", "SyntaxError: invalid number of arguments for getter or setter @1", 0},
    {"function f(a = 1) { 'use strict' }",
     "SyntaxError: \"use strict\" not allowed in function with default or destructuring parameter @1", 0},
    {"function eval() { 'use strict' }", "SyntaxError: invalid function name in strict code @1", 0},
    {"function f(eval) { 'use strict' }", "SyntaxError: invalid argument name in strict code @1", 0},
    {"function f(a, a) { 'use strict' }", "SyntaxError: duplicate argument names not allowed in this context @1", 0},
    {"(a, a) => 1", "SyntaxError: duplicate argument names not allowed in this context @1", 0},
    {"({ m(a, a) {} })", "SyntaxError: duplicate argument names not allowed in this context @1", 0},
    {"let f = 1; a: function f() {}", "SyntaxError: invalid redefinition of global identifier @1", 0},
    {"let f;\nfunction f() {}", "SyntaxError: invalid redefinition of global identifier in module code @2",
     JS_EVAL_TYPE_MODULE},
    {"function* g() { function yield() {} }", "SyntaxError: function name expected @1", 0},
    {"(function* yield() {})", "SyntaxError: 'yield' is a reserved identifier @1", 0},
    {"(async function await() {})", "SyntaxError: 'await' is a reserved identifier @1", 0},
    // classes
    {"class {}", "SyntaxError: class statement requires a name @1", 0},
    {"class A { get constructor() {} }", "SyntaxError: invalid method name @1", 0},
    {"class A { static prototype() {} }", "SyntaxError: invalid method name @1", 0},
    {"class A { #constructor() {} }", "SyntaxError: invalid method name @1", 0},
    {"class A { constructor = 1 }", "SyntaxError: invalid field name @1", 0},
    {"class A { prototype; }", "SyntaxError: invalid field name @1", 0},
    {"class A {\n constructor() {}\n constructor() {} }", "SyntaxError: property constructor appears more than once @3",
     0},
    {"class A { #x; #x; }", "SyntaxError: private class field is already defined @1", 0},
    {"class A { #m() {} #m() {} }", "SyntaxError: private class field is already defined @1", 0},
    {"class A { get #x() {} static set #x(v) {} }", "SyntaxError: private class field is already defined @1", 0},
    {"class A { get #x() {} get #x() {} }", "SyntaxError: private class field is already defined @1", 0},
    {"class A { static { } }", "SyntaxError: invalid property name @1", 0},
    {"class A { x y }", "SyntaxError: expecting ';' @1", 0},
    {"let A; class A {}", "SyntaxError: invalid redefinition of lexical identifier @1", 0},
    {"class A { m() { with (o) {} } }", "SyntaxError: invalid keyword: with @1", 0},
    // declarations (function definitions)
    {"{ let a; var a; }", "SyntaxError: invalid redefinition of lexical identifier @1", 0},
    {"function f() { { var a; let a; } }", "SyntaxError: invalid redefinition of a variable @1", 0},
    {"{ var a; let a; }", "SyntaxError: invalid redefinition of global identifier @1", 0},
    {"function f() { { var a; } let a; }", "SyntaxError: invalid redefinition of a variable @1", 0},
    {"'use strict'; { function f() {} function f() {} }", "SyntaxError: invalid redefinition of lexical identifier @1",
     0},
    {"try {} catch (e) { let e; }", "SyntaxError: invalid redefinition of lexical identifier @1", 0},
    {"function f(a) { let a; }", "SyntaxError: invalid redefinition of parameter name @1", 0},
    {"let x;\nvar x;", "SyntaxError: invalid redefinition of lexical identifier @2", 0},
    {"let x; let x;", "SyntaxError: invalid redefinition of lexical identifier @1", 0},
};

// The whole message is compared, so rewording an error in the parser breaks its row here even when
// the syntax is still rejected.
TEST_F(js_fixture, syntax_errors_with_their_lines) {
  for (const error_case& c : error_cases) EXPECT_EQ(compile_error(ctx, c.src, c.flags), c.expected) << c.src;
}

TEST_F(js_fixture, lines_count_from_the_first_line) {
  EXPECT_EQ(compile_error(ctx, "a;\nb;\nnew.target", 0, 40),
            "SyntaxError: new.target only allowed within functions @42");
}

// Many of these forms are near neighbours of rejected rows in error_cases. A function as the body
// of an if, a duplicate parameter and a repeated block function all compile here but fail once the
// code is strict, so both lists must be kept in step.
TEST_F(js_fixture, accepted_forms) {
  const char* sources[] = {
      "a: { break a; }",
      "if (x) function f() {}",
      "a: function f() {}",
      "function f(a, a) {}",
      "let = 5",
      "let\n[a] = b",
      "for (var x = 1 in o);",
      "try {} catch (e) { { let e; } }",
      "function f(a) { function a() {} }",
      "{ function f() {} function f() {} }",
      "({__proto__: a, ['__proto__']: b})",
      "({get: 1, set(v) {}, async: 2, async *g() {}})",
      "class A { get #x() {} set #x(v) {} }",
      "class A { static; static = 2; }",
      "class A { 'constructor'() {} }",
      "delete this; delete 1",
      "(-2) ** 2; 2 ** -2",
      "typeof undeclared; typeof (undeclared)",
      "var yield, await, let, static",
      "function f() { return 010 }; 010",
      "x = { if: 1, class: 2, new: 3 }.class",
      "async\nfunction f() {}",
      "var a = async; async(1)",
      "a ?? b ?? c; (a || b) ?? c",
  };
  // compile_error answers "ok" when the source compiles, which lets one string comparison serve
  // for success and for failure.
  for (const char* src : sources) EXPECT_EQ(compile_error(ctx, src), "ok") << src;
  // The directive has to take effect before the rest of the body is tokenized, because 010 is a
  // legal number in the sloppy function of the list above and is refused here.
  EXPECT_EQ(compile_error(ctx, "function f() { 'use strict'; return 010 }"),
            "SyntaxError: octal literals are deprecated in strict mode @1");
}

// ---- expressions ------------------------------------------------------------------------

TEST_F(js_fixture, operator_precedence_and_associativity) {
  // Stack code shows the grouping directly: operands appear in source order and the operators in
  // the order they are applied.
  struct row {
    // For "2 ** 3 ** 2" all three numbers are pushed before the first pow, so the right pair is
    // computed first: 3 ** 2 is 9 and 2 ** 9 is 512. Left grouping would give 64 and would place a
    // pow between the pushes.
    const char* src;
    // The closing "put_loc 0" stores the statement's value in the local that a script returns. In
    // "a && b || c" a false a jumps to L0 with its copy still on the stack, and the "||" there
    // tests that same value again; a true value then skips c by jumping to L1. Chains of one
    // operator share a single label, as "a || b || c && d && e" shows with L0.
    const char* code;
  } rows[] = {
      {"a + b * c", "scope_get_var \"a\",1; scope_get_var \"b\",1; scope_get_var \"c\",1; mul; add; put_loc 0"},
      {"a - b - c", "scope_get_var \"a\",1; scope_get_var \"b\",1; sub; scope_get_var \"c\",1; sub; put_loc 0"},
      {"2 ** 3 ** 2", "push_i32 2; push_i32 3; push_i32 2; pow; pow; put_loc 0"},
      {"a | b ^ c & d",
       "scope_get_var \"a\",1; scope_get_var \"b\",1; scope_get_var \"c\",1; scope_get_var \"d\",1; "
       "and; xor; or; put_loc 0"},
      {"a < b == c in d",
       "scope_get_var \"a\",1; scope_get_var \"b\",1; lt; scope_get_var \"c\",1; "
       "scope_get_var \"d\",1; in; eq; put_loc 0"},
      {"a << b >> c >>> d",
       "scope_get_var \"a\",1; scope_get_var \"b\",1; shl; scope_get_var \"c\",1; sar; "
       "scope_get_var \"d\",1; shr; put_loc 0"},
      {"a = b = c",
       "scope_make_ref \"a\",L0,1; scope_make_ref \"b\",L1,1; scope_get_var \"c\",1; label L1; "
       "insert3; put_ref_value; label L0; insert3; put_ref_value; put_loc 0"},
      {"a ? b : c",
       "scope_get_var \"a\",1; if_false L0; scope_get_var \"b\",1; goto L1; label L0; "
       "scope_get_var \"c\",1; label L1; put_loc 0"},
      {"a, b", "scope_get_var \"a\",1; drop; scope_get_var \"b\",1; put_loc 0"},
      {"a && b || c",
       "scope_get_var \"a\",1; dup; if_false L0; drop; scope_get_var \"b\",1; label L0; dup; "
       "if_true L1; drop; scope_get_var \"c\",1; label L1; put_loc 0"},
      {"a || b && c",
       "scope_get_var \"a\",1; dup; if_true L0; drop; scope_get_var \"b\",1; dup; if_false L1; drop; "
       "scope_get_var \"c\",1; label L1; label L0; put_loc 0"},
      {"a || b || c && d && e",
       "scope_get_var \"a\",1; dup; if_true L0; drop; scope_get_var \"b\",1; dup; if_true L0; drop; "
       "scope_get_var \"c\",1; dup; if_false L1; drop; scope_get_var \"d\",1; dup; if_false L1; drop; "
       "scope_get_var \"e\",1; label L1; label L0; put_loc 0"},
      {"a && b && c || d",
       "scope_get_var \"a\",1; dup; if_false L0; drop; scope_get_var \"b\",1; dup; if_false L0; drop; "
       "scope_get_var \"c\",1; label L0; dup; if_true L1; drop; scope_get_var \"d\",1; label L1; put_loc 0"},
      {"(a || b) && c",
       "scope_get_var \"a\",1; dup; if_true L0; drop; scope_get_var \"b\",1; label L0; dup; if_false L1; drop; "
       "scope_get_var \"c\",1; label L1; put_loc 0"},
      {"a ?? b",
       "scope_get_var \"a\",1; dup; is_undefined_or_null; if_false L0; drop; scope_get_var \"b\",1; "
       "label L0; put_loc 0"},
      {"!a; ~a; -a; +a; void a",
       "scope_get_var \"a\",1; lnot; put_loc 0; scope_get_var \"a\",1; not; put_loc 0; "
       "scope_get_var \"a\",1; neg; put_loc 0; scope_get_var \"a\",1; plus; put_loc 0; "
       "scope_get_var \"a\",1; drop; undefined; put_loc 0"},
      {"x %= 2",
       "scope_make_ref \"x\",L0,1; get_ref_value; push_i32 2; mod; label L0; insert3; put_ref_value; "
       "put_loc 0"},
  };
  for (const row& r : rows) EXPECT_EQ(body(ctx, r.src), r.code) << r.src;
}

// Under the directive "^" becomes the power operator, "^^" takes over exclusive or, "%" compiles
// to math_mod and "-a ** b" is accepted as -(a ** b), seen as pow followed by neg.
TEST_F(js_fixture, math_mode) {
  // The extension must be on before the source is compiled, because the directive is evaluated by
  // the parser and not when the code runs.
  JS_EnableBignumExt(ctx, 1);
  EXPECT_EQ(body(ctx, "'use math'; -a ** b; a % b; a ^ b; a ^^ b; x ^= y"),
            "push_atom_value \"use math\"; put_loc 0; scope_get_var \"a\",1; scope_get_var \"b\",1; pow; neg; "
            "put_loc 0; scope_get_var \"a\",1; scope_get_var \"b\",1; math_mod; put_loc 0; scope_get_var \"a\",1; "
            "scope_get_var \"b\",1; pow; put_loc 0; scope_get_var \"a\",1; scope_get_var \"b\",1; xor; put_loc 0; "
            "scope_make_ref \"x\",L0,1; get_ref_value; scope_get_var \"y\",1; pow; label L0; insert3; put_ref_value; "
            "put_loc 0");
  // without the context's extension the directive does nothing
  JS_EnableBignumExt(ctx, 0);
  // The same context is used again, so this also shows that the switch takes effect per
  // compilation and that no math mode is left over from the previous one.
  EXPECT_EQ(compile_error(ctx, "'use math'; -a ** b"),
            "SyntaxError: unparenthesized unary expression can't appear on the left-hand side of '**' @-1");
}

TEST_F(js_fixture, typeof_and_delete) {
  // A bare name, with or without parentheses, is read by the variant that yields undefined for an
  // undeclared name, since typeof must not throw there. In "typeof x.y" the name is the object of
  // a member access, so the ordinary read stays.
  EXPECT_EQ(body(ctx, "typeof x; typeof (x); typeof x.y"),
            "scope_get_var_undef \"x\",1; typeof; put_loc 0; scope_get_var_undef \"x\",1; typeof; put_loc 0; "
            "scope_get_var \"x\",1; get_field \"y\"; typeof; put_loc 0");
  // The operand is compiled first and its last read is then turned into a deletion: a name becomes
  // scope_delete_var, a member becomes its key followed by delete. Anything else is evaluated,
  // dropped and replaced by true.
  EXPECT_EQ(body(ctx, "delete x; delete a.b; delete a[0]; delete this; delete 1"),
            "scope_delete_var \"x\",1; put_loc 0; scope_get_var \"a\",1; push_atom_value \"b\"; delete; put_loc 0; "
            "scope_get_var \"a\",1; push_i32 0; delete; put_loc 0; scope_get_var \"this\",0; drop; push_true; "
            "put_loc 0; push_i32 1; drop; push_true; put_loc 0");
  // Deleting a super property is not a syntax error. It compiles, and the method throws when that
  // point is reached.
  JSFunctionDef* fd = jstest::compile_source(ctx, "({ m() { delete super.x } })");
  ASSERT_NE(fd, nullptr);
  // The object literal creates a single function, so the first child is m. The pointer is
  // borrowed: the child belongs to the tree and goes away when the outer definition is freed.
  JSFunctionDef* m = list_entry(fd->child_list.next, JSFunctionDef, link);
  EXPECT_EQ(jstest::dump_code(ctx, m),
            "enter_scope 1; scope_get_var \"this\",0; scope_get_var \"<home_object>\",0; get_super; "
            "push_atom_value \"x\"; throw_error <null>,3; drop; return_undef");
  js_free_function_def(ctx, fd);
}

// These rows fix where the operand of new ends, which calls count as a direct eval, and how an
// object literal directly after an expression becomes its argument.
TEST_F(js_fixture, calls_new_and_direct_eval) {
  struct row {
    // In "new a.b.c" the whole member chain is the constructor, while in "new a.b(1).c" the
    // argument list ends the new expression and ".c" is read from the finished object.
    const char* src;
    // Only a call through the plain name eval gets the eval instruction, or apply_eval with a
    // spread argument. "(0, eval)(x)", "eval?.(x)" and "a?.eval(x)" compile to ordinary calls.
    // Method calls read with get_field2 or get_array_el2, which leave the object on the stack for
    // call_method.
    const char* code;
  } rows[] = {
      {"new a.b.c", "scope_get_var \"a\",1; get_field \"b\"; get_field \"c\"; dup; call_constructor 0; put_loc 0"},
      {"new a.b(1).c",
       "scope_get_var \"a\",1; get_field \"b\"; dup; push_i32 1; call_constructor 1; "
       "get_field \"c\"; put_loc 0"},
      {"eval(x)", "scope_get_var \"eval\",1; scope_get_var \"x\",1; eval 1,1; put_loc 0"},
      {"a?.eval(x)",
       "scope_get_var \"a\",1; dup; is_undefined_or_null; if_false L1; drop; undefined; goto L0; "
       "label L1; get_field2 \"eval\"; scope_get_var \"x\",1; call_method 1; label L0; put_loc 0"},
      {"(0, eval)(x)", "push_i32 0; drop; scope_get_var \"eval\",1; scope_get_var \"x\",1; call 1; put_loc 0"},
      {"eval?.(x)",
       "scope_get_var \"eval\",1; dup; is_undefined_or_null; if_false L1; drop; undefined; goto L0; "
       "label L1; scope_get_var \"x\",1; call 1; label L0; put_loc 0"},
      {"eval(...a)",
       "scope_get_var \"eval\",1; array_from 0; push_i32 0; scope_get_var \"a\",1; append; drop; "
       "apply_eval 1; put_loc 0"},
      {"a[b](c,)",
       "scope_get_var \"a\",1; scope_get_var \"b\",1; get_array_el2; scope_get_var \"c\",1; "
       "call_method 1; put_loc 0"},
      {"f {a: 1}; g()",
       "scope_get_var \"f\",1; object; push_i32 1; define_field \"a\"; call 1; put_loc 0; "
       "scope_get_var \"g\",1; call 0; put_loc 0"},
      {"f()\n{ a: 1 }", "scope_get_var \"f\",1; call 0; object; push_i32 1; define_field \"a\"; call 1; put_loc 0"},
      // the argument is the literal alone: a following "(" calls the result
      {"f {a: 1} (2)",
       "scope_get_var \"f\",1; object; push_i32 1; define_field \"a\"; call 1; push_i32 2; call 1; "
       "put_loc 0"},
  };
  for (const row& r : rows) EXPECT_EQ(body(ctx, r.src), r.code) << r.src;
  // a block on the next line is read as the argument of a brace call
  EXPECT_EQ(compile_error(ctx, "f()\n{ let a = 1 }"), "SyntaxError: expecting '}' @2");
  // the heritage of a class is not a brace call
  EXPECT_EQ(compile_error(ctx, "class A extends B { m() {} }"), "ok");
}

// A pattern nested beyond what the look-ahead can see is reported as that
// limit, wherever the pattern stands; one level less still compiles.
TEST_F(js_fixture, pattern_nesting_limit_is_reported) {
  // The nested pattern is placed between head and tail, which covers declarations, loop heads,
  // arrow and function parameters, and a pattern inside an array assignment.
  static const struct {
    const char* head;
    const char* tail;
  } forms[] = {
      {"let ", " = [];"}, {"var ", " = [];"},      {"for (let ", " of []);"},
      {"(", " = []);"},   {"function f(", ") {}"}, {"x = [", " = []];"},
  };
  for (const auto& f : forms) {
    // Several heads bring an opening bracket of their own: "x = [" with 254 more reaches 255,
    // which is still accepted. 254 is thus the largest depth that every form can take, and 300 is
    // beyond the limit for all of them.
    for (int depth : {254, 300}) {
      // Depth 2 would give "[[a]]"; the brackets always balance, so any error comes from the depth
      // and not from a missing bracket.
      std::string pattern = std::string(depth, '[') + "a" + std::string(depth, ']');
      EXPECT_EQ(compile_error(ctx, f.head + pattern + f.tail),
                depth < 255 ? "ok" : "SyntaxError: brackets nested more than 255 deep in a pattern @1")
          << f.head << depth;
    }
  }
  // a deep literal that is no pattern is not affected
  EXPECT_EQ(compile_error(ctx, "x = " + std::string(300, '[') + std::string(300, ']') + ";"), "ok");
}

// Deep enough to pass the stack limit in every build: an optimised build's
// frames are small enough that 20,000 signs ("--" 10,000 times) still fit.
TEST_F(js_fixture, deep_nesting_is_a_syntax_error) {
  // The openers take different recursive paths through the parser: parentheses, array and object
  // literals, arrow bodies, function bodies, unary operators and the conditional. None of them is
  // ever closed, so a parser that reached the end of the text would report a different error.
  for (std::string open : {"(", "[", "({a:", "x=>", "function f(){", "-", "a?b:"}) {
    std::string src;
    // The "-" opener is tokenized in pairs as "--", which leaves 100,000 levels from 200,000
    // signs.
    for (int i = 0; i < 200000; i++) src += open;
    EXPECT_EQ(compile_error(ctx, src), "SyntaxError: stack overflow @1") << open;
  }
}

TEST_F(js_fixture, async_as_a_name_and_as_a_kind) {
  // The line break makes the second async a statement of its own, and "x => 1" then starts a new
  // statement as an ordinary arrow function. That is why a read of the variable async appears
  // before the closure.
  EXPECT_EQ(body(ctx, "async(1); async\nx => 1"),
            "scope_get_var \"async\",1; push_i32 1; call 1; put_loc 0; scope_get_var \"async\",1; put_loc 0; "
            "fclosure #0; set_name <null>; put_loc 0");
  // a line break after async makes it a name
  EXPECT_EQ(compile_error(ctx, "async\n(x) => 1"), "SyntaxError: expecting ';' @2");
  // an async function expression called at once is not an arrow
  EXPECT_EQ(body(ctx, "x = async function () {}(1)"),
            "scope_make_ref \"x\",L0,1; fclosure #0; set_name <null>; push_i32 1; call 1; label L0; insert3; "
            "put_ref_value; put_loc 0");
  // Both arrow forms are covered, with a parenthesised list and with a bare parameter, because the
  // parser has to recognise the kind before it knows that an arrow follows.
  JSFunctionDef* fd = jstest::compile_source(ctx, "async (a) => a; async b => b");
  ASSERT_NE(fd, nullptr);
  list_head* el;
  list_for_each(el, &fd->child_list) {
    JSFunctionDef* f = list_entry(el, JSFunctionDef, link);
    // Kind and type are independent fields: the kind says async, the type says arrow, and code
    // that looks at one of them must not assume the other.
    EXPECT_EQ(f->func_kind, JS_FUNC_ASYNC);
    EXPECT_EQ(f->func_type, JS_PARSE_FUNC_ARROW);
  }
  js_free_function_def(ctx, fd);
}

TEST_F(js_fixture, too_many_call_arguments) {
  // The first argument is written here and the loop adds 65,534 more, which makes 65,535, the
  // largest count a 16-bit operand can hold. The second call below adds one more and must be
  // refused rather than wrap to 0.
  std::string src = "f(0";
  for (int i = 1; i < 65535; i++) src += ",0";
  EXPECT_EQ(compile_error(ctx, src + ")"), "ok");
  EXPECT_EQ(compile_error(ctx, src + ",0)"), "SyntaxError: Too many call arguments @1");
}

TEST_F(js_fixture, array_literals) {
  // The trailing comma after 39 adds no element, so the literal has exactly 40.
  std::string forty = "[";
  for (int i = 0; i < 40; i++) forty += std::to_string(i) + ",";
  forty += "]";
  std::string code = body(ctx, forty);
  // The first 32 values are gathered on the stack and turned into an array at once. From index 32
  // on, each value is stored separately, which keeps the stack depth of a long literal bounded.
  EXPECT_NE(code.find("push_i32 31; array_from 32; push_i32 32; define_field 32;"), std::string::npos) << code;
  EXPECT_NE(code.find("push_i32 39; define_field 39; put_loc 0"), std::string::npos) << code;
  // The hole at index 1 stores nothing, so the array made from one value would have length 1. The
  // length is therefore written explicitly as 2; the last comma is only a trailing one.
  EXPECT_EQ(body(ctx, "[1, , ]"), "push_i32 1; array_from 1; dup; push_i32 2; put_field \"length\"; put_loc 0");
  // After a spread the next index is known only at run time, so it stays on the stack beside the
  // array. The hole advances it with inc, and its final value is written as the length.
  EXPECT_EQ(body(ctx, "[...a, , ]"),
            "array_from 0; push_i32 0; scope_get_var \"a\",1; append; inc; dup1; put_field \"length\"; put_loc 0");
  // A name followed later by a colon could look like a tag. The "?" makes it a conditional, and
  // the literal must come out as a plain array of one element.
  EXPECT_EQ(body(ctx, "[a ? b : c]"),
            "scope_get_var \"a\",1; if_false L0; scope_get_var \"b\",1; goto L1; label L0; scope_get_var \"c\",1; "
            "label L1; array_from 1; put_loc 0");
  // A tag is accepted only in front of the first element, so here the colon after y is an error.
  EXPECT_EQ(compile_error(ctx, "[x, y: 2]"), "SyntaxError: expecting ']' @1");
  // The tag does not count as an element: the array is built from the two numbers, and the tag is
  // then stored as a property from the constant pool.
  EXPECT_EQ(body(ctx, "[point: 1, 2]"),
            "push_i32 1; push_i32 2; array_from 2; push_const #0; define_field \"tag\"; put_loc 0");
}

TEST_F(js_fixture, object_literals) {
  // get, set and async are keywords only when a property name follows. Before ":" they are plain
  // names, and "set(v)" is a method called set. The second operand of define_method tells the
  // kinds apart: 4 for a method here, and in the next literal 5 for a getter and 6 for a setter.
  EXPECT_EQ(body(ctx, "({get: 1, set(v) {}, async: 2, async *g() {}, x, ...y, [k]: f})"),
            "object; push_i32 1; define_field \"get\"; fclosure #0; set_name <null>; define_method \"set\",4; "
            "push_i32 2; define_field \"async\"; fclosure #1; set_name <null>; define_method \"g\",4; "
            "scope_get_var \"x\",1; define_field \"x\"; scope_get_var \"y\",1; null; copy_data_properties 6; drop; "
            "drop; scope_get_var \"k\",1; scope_get_var \"f\",1; define_array_el; drop; put_loc 0");
  // A computed name is evaluated and left on the stack before its closure is made, and
  // define_method_computed then uses it. The key 1 is kept as a number, while the quoted 'd' is
  // treated like a plain name.
  EXPECT_EQ(body(ctx, "({get a() {}, set [b](v) {}, 1: c, 'd': e})"),
            "object; fclosure #0; set_name <null>; define_method \"a\",5; scope_get_var \"b\",1; fclosure #1; "
            "set_name <null>; define_method_computed 6; scope_get_var \"c\",1; define_field 1; "
            "scope_get_var \"e\",1; define_field \"d\"; put_loc 0");
  // The plain __proto__ key sets the prototype instead of defining a property. The function under
  // f is named while compiling, whereas the class under [k] can take its name only from the key
  // found at run time, hence set_class_name just before the store.
  EXPECT_EQ(body(ctx, "({__proto__: a, f: function () {}, [k]: class {}})"),
            "object; scope_get_var \"a\",1; set_proto; fclosure #0; set_name \"f\"; define_field \"f\"; "
            "scope_get_var \"k\",1; enter_scope 2; undefined; enter_scope 3; push_const #1; "
            "define_class_computed \"\",0; undefined; scope_put_var_init \"<class_fields_init>\",3; drop; "
            "leave_scope 3; leave_scope 2; set_class_name 22; define_array_el; drop; put_loc 0");
}

TEST_F(js_fixture, names_of_anonymous_functions) {
  // "set_name <null>" is what remains when a function gets no name, as for the member target o.g.
  // The last statement also shows how a declaration differs from an assignment: it has no value to
  // keep, so nop stands where an assignment has insert3.
  EXPECT_EQ(body(ctx, "f = function () {}; o.g = () => 1; var h = function () {}"),
            "scope_make_ref \"f\",L0,1; fclosure #0; set_name \"f\"; label L0; insert3; put_ref_value; put_loc 0; "
            "scope_get_var \"o\",1; fclosure #1; set_name <null>; insert2; put_field \"g\"; put_loc 0; "
            "scope_make_ref \"h\",L1,1; fclosure #2; set_name \"h\"; label L1; nop; put_ref_value");
  // the innermost assignment names the function
  EXPECT_EQ(body(ctx, "a = b = function () {}"),
            "scope_make_ref \"a\",L0,1; scope_make_ref \"b\",L1,1; fclosure #0; set_name \"b\"; label L1; insert3; "
            "put_ref_value; label L0; insert3; put_ref_value; put_loc 0");
  // a name is given only when the target is the first name of the expression
  EXPECT_EQ(body(ctx, "(a) = function () {}"),
            "scope_make_ref \"a\",L0,1; fclosure #0; set_name <null>; label L0; insert3; put_ref_value; put_loc 0");
}

TEST_F(js_fixture, engine_extensions) {
  // __LINE__, __FILE__ and __DIR__ are replaced by constants during compilation, so they can be
  // checked in the constant pool without running any code.
  JSFunctionDef* fd =
      jstest::compile_source(ctx, "x = __LINE__;\n\n__LINE__ + __FILE__ + __DIR__", 0, "dir\\sub/f.js#a/b");
  ASSERT_NE(fd, nullptr);
  // This has to stop the test when it fails, because the lines below index the pool up to 3.
  ASSERT_EQ(fd->cpool_count, 4);
  EXPECT_EQ(JS_VALUE_GET_INT(fd->cpool[0]), 1);
  EXPECT_EQ(JS_VALUE_GET_INT(fd->cpool[1]), 3);
  EXPECT_EQ(jstest::utf8(ctx, fd->cpool[2]), "dir\\sub/f.js#a/b");
  // Both kinds of slash count as separators and the last one is kept. The search ends at the "#",
  // otherwise the slash in "a/b" would extend the directory past the file name.
  EXPECT_EQ(jstest::utf8(ctx, fd->cpool[3]), "dir\\sub/");
  js_free_function_def(ctx, fd);
  // a name without a separator has an empty directory
  fd = jstest::compile_source(ctx, "__DIR__", 0, "main.js?x=a/b");
  ASSERT_NE(fd, nullptr);
  // The slash in this name comes after the "?", so it belongs to the query and is not taken for a
  // directory separator.
  EXPECT_EQ(jstest::utf8(ctx, fd->cpool[0]), "");
  js_free_function_def(ctx, fd);
}

TEST_F(js_fixture, new_target_import_and_super) {
  JSFunctionDef* fd = jstest::compile_source(ctx, "function f() { return new.target }");
  ASSERT_NE(fd, nullptr);
  JSFunctionDef* f = list_entry(fd->child_list.next, JSFunctionDef, link);
  // new.target is read like a variable at scope 0, so a later phase can resolve it the way it
  // resolves other names, including from nested functions.
  EXPECT_EQ(jstest::dump_code(ctx, f), "enter_scope 1; scope_get_var \"new.target\",0; return");
  js_free_function_def(ctx, fd);
  // A module has no completion value: expression results are dropped and the code ends in
  // return_undef. The whole listing is compared here because body would only strip its head.
  EXPECT_EQ(compile_code(ctx, "import.meta; import('m')", JS_EVAL_TYPE_MODULE),
            "enter_scope 1; special_object 6; drop; push_atom_value \"m\"; import; drop; return_undef");
  // Await at the top level is refused even in a module. compile_code returns the error text in
  // place of the listing, so the same comparison works.
  EXPECT_EQ(compile_code(ctx, "x = await y", JS_EVAL_TYPE_MODULE), "SyntaxError: unexpected 'await' keyword @1");
}

// ---- assignment targets --------------------------------------------------------------------

TEST_F(js_fixture, assignment_targets_keep_their_parts) {
  // These targets have parts of their own, an object and perhaps a key, which must be evaluated
  // once although they serve both a read and a write.
  struct row {
    // For "x.y++" with the value 5, get_field2 and post_inc leave object, 5, 6. perm3 reorders
    // this to 5, object, 6, and put_field consumes the upper two, so the old value 5 is the
    // result.
    const char* src;
    // In "a[i()] += 1" the key is converted once and dup2 copies object and key, so i is called a
    // single time. The array pattern stands before its source, so the code jumps ahead to evaluate
    // d and then back to the pattern. The operand of for_of_next equals the parts lying above the
    // iterator: 1 for a.b, 2 for c[0].
    const char* code;
  } rows[] = {
      {"x.y++", "scope_get_var \"x\",1; get_field2 \"y\"; post_inc; perm3; put_field \"y\"; put_loc 0"},
      {"a[i()] += 1",
       "scope_get_var \"a\",1; scope_get_var \"i\",1; call 0; to_propkey2; dup2; get_array_el; "
       "push_i32 1; add; insert3; put_array_el; put_loc 0"},
      {"x--", "scope_make_ref \"x\",L0,1; get_ref_value; post_dec; label L0; perm4; put_ref_value; put_loc 0"},
      {"[a.b, c[0]] = d",
       "goto L0; label L1; dup; for_of_start; scope_get_var \"a\",1; for_of_next 1; drop; "
       "put_field \"b\"; scope_get_var \"c\",1; push_i32 0; to_propkey2; for_of_next 2; drop; "
       "put_array_el; iterator_close; goto L2; label L0; scope_get_var \"d\",1; goto L1; "
       "label L2; put_loc 0"},
  };
  for (const row& r : rows) EXPECT_EQ(body(ctx, r.src), r.code) << r.src;
  // A super target has three parts: this, the object that super refers to, and the key. The
  // compound form duplicates all three with dup3, so k is read once.
  JSFunctionDef* fd = jstest::compile_source(ctx, "class A extends B { m() { super.x = 1; super[k] += 2; } }");
  ASSERT_NE(fd, nullptr);
  JSFunctionDef* m = nullptr;
  list_head* el;
  list_for_each(el, &fd->child_list) {
    JSFunctionDef* c = list_entry(el, JSFunctionDef, link);
    // The method is found by its type and not by its position, because a class can add function
    // definitions of its own to the list.
    if (c->func_type == JS_PARSE_FUNC_METHOD) m = c;
  }
  ASSERT_NE(m, nullptr);
  // The drop after each store is there because an ordinary function has no completion value,
  // unlike a script, which would store the result in local 0.
  EXPECT_EQ(jstest::dump_code(ctx, m),
            "enter_scope 1; scope_get_var \"this\",0; scope_get_var \"<home_object>\",0; get_super; "
            "push_atom_value \"x\"; to_propkey; push_i32 1; insert4; put_super_value; drop; "
            "scope_get_var \"this\",0; scope_get_var \"<home_object>\",0; get_super; scope_get_var \"k\",1; "
            "to_propkey; dup3; get_super_value; push_i32 2; add; insert4; put_super_value; drop; return_undef");
  js_free_function_def(ctx, fd);
}

// The code without the nops a moved piece left behind, and their count.
std::pair<std::string, int> without_nops(const std::string& code) {
  // The listing is copied so that the caller's text stays whole and the pieces can be erased in
  // place.
  std::string r = code;
  int n = 0;
  // The 5 is the length of "nop; " with its separator, so the remaining instructions stay properly
  // separated. The count advances once per erased nop.
  for (size_t p; (p = r.find("nop; ")) != std::string::npos; n++) r.erase(p, 5);
  return {r, n};
}

TEST_F(js_fixture, for_in_of_targets) {
  // the target code runs where the loop jumps back to
  auto [code, nops] = without_nops(body(ctx, "for (a.b of c);"));
  // The first goto skips the assignment, because no value exists before for_of_next has run. When
  // a value is there, if_false jumps back to L3, where a is read, swapped below the value and
  // assigned through put_field.
  EXPECT_EQ(code,
            "undefined; put_loc 0; enter_scope 2; goto L4; label L4; scope_get_var \"c\",2; leave_scope 2; "
            "for_of_start; goto L0; label L3; scope_get_var \"a\",2; swap; put_field \"b\"; goto L1; label L1; "
            "leave_scope 2; label L0; for_of_next 0; if_false L3; drop; label L2; iterator_close; leave_scope 2");
  // The assignment was first emitted in front of the iterated expression and then moved. The bytes
  // it occupied are overwritten with one-byte nops, so their number is the total size of the five
  // moved instructions, 23, and offsets behind them do not shift.
  EXPECT_EQ(nops, 5 + 7 + 1 + 5 + 5);  // label, scope_get_var, swap, put_field, goto
}

// ---- statements --------------------------------------------------------------------------

TEST_F(js_fixture, scope_numbers_fit_their_operand) {
  // the body is scope 1: 65,534 blocks take scopes 2 to 65,535
  std::string blocks;
  // The block contains an empty statement because "{}" alone opens no scope, as the completion
  // value test below shows for the body of its if.
  for (int i = 0; i < 65534; i++) blocks += "{;}";
  EXPECT_EQ(compile_error(ctx, blocks), "ok");
  // The extra block would need scope 65,536, which no longer fits 16 bits. It must be refused
  // here, since a wrapped number would make names resolve in the wrong scope.
  EXPECT_EQ(compile_error(ctx, blocks + "{;}"), "InternalError: too many scopes @-1");
}

TEST_F(js_fixture, completion_values_of_scripts) {
  // The if statement first resets local 0 to undefined, so the script yields undefined and not the
  // 1 of the statement before it.
  EXPECT_EQ(body(ctx, "1; if (true) {}"),
            "push_i32 1; put_loc 0; enter_scope 2; undefined; put_loc 0; push_true; "
            "if_false L0; label L0; leave_scope 2");
  // debugger leaves local 0 alone. The full listing is compared, which also shows the frame that
  // body normally removes.
  EXPECT_EQ(compile_code(ctx, "debugger"), "enter_scope 1; debugger; get_loc 0; return");
}

TEST_F(js_fixture, return_inside_loops_and_finally) {
  // Both ways of leaving early are in one function: a return out of a for-of loop, and a return
  // out of a try block with a finally part.
  JSFunctionDef* fd =
      jstest::compile_source(ctx, "function f() { for (const x of y) return 1; try { return 2 } finally { g() } }");
  ASSERT_NE(fd, nullptr);
  JSFunctionDef* f = list_entry(fd->child_list.next, JSFunctionDef, link);
  std::string code = jstest::dump_code(ctx, f);
  // the iterator is closed before the value is returned
  EXPECT_NE(code.find("push_i32 1; iterator_close_return; iterator_close; return;"), std::string::npos) << code;
  // finally runs before the function returns
  EXPECT_NE(code.find("push_i32 2; nip; gosub L"), std::string::npos) << code;
  js_free_function_def(ctx, fd);
}

// ---- functions and directives -----------------------------------------------------------------

TEST_F(js_fixture, declared_lengths_of_functions) {
  struct row {
    const char* src;
    // The length counts the parameters before the first one that has a default or is a rest
    // parameter. In "f(a, {b}, [c] = [], d)" a and {b} count, [c] has a default and ends the
    // counting, and d is no longer included, which gives 2.
    int length;
  } rows[] = {
      {"function f(a, b = 1, c) {}", 1},         {"function f(...a) {}", 0}, {"function f(...[a]) {}", 0},
      {"function f(a, {b}, [c] = [], d) {}", 2}, {"(a, b) => 1", 2},         {"x => 1", 1},
  };
  for (const row& r : rows) {
    JSFunctionDef* fd = jstest::compile_source(ctx, r.src);
    ASSERT_NE(fd, nullptr) << r.src;
    JSFunctionDef* f = list_entry(fd->child_list.next, JSFunctionDef, link);
    // The count is taken from the definition itself, so no closure has to be created to see the
    // length.
    EXPECT_EQ(f->defined_arg_count, r.length) << r.src;
    js_free_function_def(ctx, fd);
  }
}

// A directive is recognised by its source form and by how its statement ends, not merely by the
// value of the string.
TEST_F(js_fixture, directives) {
  struct row {
    const char* src;
    // An escape inside the string disqualifies it although the value is the same. A line break
    // ends the statement before "x", but before "+ 1" the expression goes on and is no directive.
    // The math row expects 0 because this context does not have the extension enabled.
    int mode;  // of the function f
  } rows[] = {
      {"function f() { 'use strict' }", JS_MODE_STRICT},
      {"function f() { 'use strict'; }", JS_MODE_STRICT},
      {"function f() { 'a'; \"use strict\"; x }", JS_MODE_STRICT},
      {"function f() { 'use strict' + 1 }", 0},
      {"function f() { 'use\\x20strict' }", 0},
      {"function f() { 'use strict'\n+ 1 }", 0},
      {"function f() { 'use strict'\nx }", JS_MODE_STRICT},
      {"function f() { x; 'use strict' }", 0},
      {"function f() { 'use strip' }", JS_MODE_STRIP},
      {"function f() { 'use math' }", 0},
  };
  for (const row& r : rows) {
    JSFunctionDef* fd = jstest::compile_source(ctx, r.src);
    ASSERT_NE(fd, nullptr) << r.src;
    // The mode is read from the inner function, so the rows also show that a directive in its body
    // reaches its own definition.
    JSFunctionDef* f = list_entry(fd->child_list.next, JSFunctionDef, link);
    EXPECT_EQ(f->js_mode, r.mode) << r.src;
    js_free_function_def(ctx, fd);
  }
  // the directive applies to the function's own name and parameters
  EXPECT_EQ(compile_error(ctx, "function arguments() { 'use strict' }"),
            "SyntaxError: invalid function name in strict code @1");
  // the directive strings are compiled again as expression statements
  EXPECT_EQ(compile_code(ctx, "'a'; 'b'"),
            "enter_scope 1; push_atom_value \"a\"; put_loc 0; push_atom_value \"b\"; put_loc 0; get_loc 0; return");
}

TEST_F(js_fixture, strip_mode_keeps_no_source) {
  // Here stripping is requested by the caller for the whole compilation, and no child definition,
  // including those a class creates, may hold a copy of its source text.
  JSFunctionDef* fd = jstest::compile_source(ctx, "function f() {} class C {}", JS_EVAL_FLAG_STRIP);
  ASSERT_NE(fd, nullptr);
  list_head* el;
  list_for_each(el, &fd->child_list) { EXPECT_EQ(list_entry(el, JSFunctionDef, link)->source, nullptr); }
  js_free_function_def(ctx, fd);
  // Here a directive in the script asks for it. It reaches f because a new definition takes over
  // the mode its parent has at that moment.
  fd = jstest::compile_source(ctx, "'use strip'; function f() { return 1 }");
  ASSERT_NE(fd, nullptr);
  EXPECT_EQ(list_entry(fd->child_list.next, JSFunctionDef, link)->source, nullptr);
  js_free_function_def(ctx, fd);
}

TEST_F(js_fixture, block_functions_get_a_var_binding_in_sloppy_code) {
  // Only a plain function in a block also becomes visible as a variable of the enclosing function.
  // The async one stays local to its block.
  JSFunctionDef* fd = jstest::compile_source(ctx, "function g() { { function f() {} } { async function h() {} } }");
  ASSERT_NE(fd, nullptr);
  JSFunctionDef* g = list_entry(fd->child_list.next, JSFunctionDef, link);
  // Both atoms are references owned by the test and are released below. The checks in between use
  // EXPECT, so a failure does not skip the release.
  JSAtom f = JS_NewAtom(ctx, "f"), h = JS_NewAtom(ctx, "h");
  // find_var gives the index of a variable of the function, or a negative number when there is
  // none.
  EXPECT_GE(find_var(ctx, g, f), 0);
  EXPECT_LT(find_var(ctx, g, h), 0);
  JS_FreeAtom(ctx, f);
  JS_FreeAtom(ctx, h);
  js_free_function_def(ctx, fd);
}

TEST_F(js_fixture, translation_context_stays_inside_functions) {
  // The hook returns its argument unchanged, with a new reference because the caller takes
  // ownership of the result. This test needs only the presence of a hook, not a real translation.
  JSValue hook =
      jstest::cfunc(ctx, [](JSContext* c, JSValueConst, int, JSValueConst* argv) { return JS_DupValue(c, argv[0]); });
  // The field is assigned directly and the runtime takes no reference of its own, so the test must
  // keep the value alive for as long as it is installed.
  rt->jsx_translate_text = hook;
  ASSERT_EQ(compile_error(ctx, "/*@outer*/ function f() { /*@inner*/ }"), "ok");
  // With a hook present the context is put back at the end of the function, so the comment inside
  // f does not leak into the code after it.
  EXPECT_STREQ(rt->translation_context, "outer");
  // without a hook the context comment of a function stays set
  rt->jsx_translate_text = JS_UNDEFINED;
  JS_FreeValue(ctx, hook);
  ASSERT_EQ(compile_error(ctx, "function f() { /*@inner*/ }"), "ok");
  EXPECT_STREQ(rt->translation_context, "inner");
}

// ---- function definitions and variables ---------------------------------------------------------

struct funcdef_fixture : js_fixture {
  // The definition under test, owned by the fixture. Definitions created with it as parent are
  // released together with it, so tests do not free those themselves.
  JSFunctionDef* fd = nullptr;
  // Parse state over an empty source. No text is parsed: the tests call the emitter and the
  // definition functions directly and use it to carry the current function and line.
  JSParseState s;
  void SetUp() override {
    // The base has to run first, since it provides the context that the next two calls need.
    js_fixture::SetUp();
    js_parse_init(ctx, &s, "", 0, "t.js", 1);
    fd = js_new_function_def(ctx, nullptr, false, false, "t.js", 1);
    // The emit functions write to the current function of the parse state, so without this
    // assignment they would have no buffer to write to.
    s.cur_func = fd;
  }
  void TearDown() override {
    // The order is the reverse of the setup: the definition, then the test's atoms, and last the
    // base with the context that both releases need.
    if (fd) js_free_function_def(ctx, fd);
    for (JSAtom a : atoms) JS_FreeAtom(ctx, a);
    js_fixture::TearDown();
  }
  // an atom held until the end of the test
  JSAtom atom(const char* name) {
    // Calling this twice with one name stores two references, and both are released, so the counts
    // stay balanced without any lookup.
    atoms.push_back(JS_NewAtom(ctx, name));
    return atoms.back();
  }
  // a new empty definition in place of the current one
  void restart() {
    // The old definition takes its bytecode with it. The parse state must be pointed at the new
    // one at once, because its current function would otherwise refer to freed memory.
    js_free_function_def(ctx, fd);
    fd = js_new_function_def(ctx, nullptr, false, false, "t.js", 1);
    s.cur_func = fd;
  }
  // References held by the test itself, independent of those that definitions take for their
  // variables.
  std::vector<JSAtom> atoms;
};

TEST_F(funcdef_fixture, new_definitions_start_empty) {
  // -1 means "none" for the index fields here, since 0 is a valid index or position.
  EXPECT_EQ(fd->parent_cpool_idx, -1);
  EXPECT_EQ(fd->last_opcode_pos, -1);
  // Scope 0 exists from the start and lives in an array inside the definition, so small functions
  // need no separate allocation for their scopes.
  EXPECT_EQ(fd->scope_count, 1);
  EXPECT_EQ(fd->scopes, fd->def_scope_array);
  EXPECT_EQ(fd->body_scope, -1);
  EXPECT_EQ(fd->eval_ret_idx, -1);
  EXPECT_EQ(fd->home_object_var_idx, -1);
  JSFunctionDef* child = js_new_function_def(ctx, fd, false, true, "t.js", 7);
  fd->js_mode = JS_MODE_STRICT;
  JSFunctionDef* child2 = js_new_function_def(ctx, fd, false, true, "t.js", 8);
  // The mode is copied when the child is created. Making the parent strict afterwards does not
  // change a child that already exists, so the parser must set the mode before it creates nested
  // functions.
  EXPECT_EQ(child->js_mode, 0);
  EXPECT_EQ(child2->js_mode, JS_MODE_STRICT);
  EXPECT_EQ(child2->line_num, 8);
  EXPECT_EQ(child2->last_opcode_line_num, 8);
  // Children are appended in order of creation. Other tests rely on this when they take the first
  // entry of the list as the first function in the source.
  EXPECT_EQ(child->link.next, &child2->link);
}

TEST_F(funcdef_fixture, var_declarations) {
  // a second var declaration returns the first one's index
  int a = define_var(&s, fd, atom("a"), JS_VAR_DEF_VAR);
  // Returning the same index keeps repeated var declarations from using up further local
  // variables.
  EXPECT_EQ(define_var(&s, fd, atom("a"), JS_VAR_DEF_VAR), a);
  // "arguments" becomes the arguments binding of a function that has one
  fd->has_arguments_binding = true;
  // The general var declaration and the implicit binding must agree on one variable, otherwise the
  // name would be stored in one slot and read from another.
  int args = define_var(&s, fd, JS_ATOM_arguments, JS_VAR_DEF_VAR);
  EXPECT_EQ(fd->arguments_var_idx, args);
  // a var of a parameter's name is the parameter
  int p = add_arg(ctx, fd, atom("p"));
  // The offset bit marks the result as a parameter index, so one int can carry both kinds. A
  // caller must test for it before using the number as an index into vars.
  EXPECT_EQ(define_var(&s, fd, atom("p"), JS_VAR_DEF_VAR), p | ARGUMENT_VAR_OFFSET);
}

TEST_F(funcdef_fixture, scopes_chain_their_variables) {
  // Scope 0 already exists, so this opens scope 1, and the numbers continue from there.
  push_scope(&s);
  int x = define_var(&s, fd, atom("x"), JS_VAR_DEF_LET);
  push_scope(&s);
  int y = define_var(&s, fd, atom("y"), JS_VAR_DEF_CONST);
  // The first variable of an inner scope links on to the innermost variable outside it. A lookup
  // can therefore follow one chain outwards without visiting the scopes themselves.
  EXPECT_EQ(fd->vars[y].scope_next, x);
  EXPECT_TRUE(fd->vars[y].is_const);
  // find_lexical_decl follows that chain outwards and finds x, while find_var_in_scope looks at
  // the given scope alone and reports -1.
  EXPECT_EQ(find_lexical_decl(ctx, fd, atom("x"), false), x);
  EXPECT_EQ(find_var_in_scope(ctx, fd, atom("x"), fd->scope_level), -1);
  // the fifth scope moves the scopes off the built-in array
  push_scope(&s);
  push_scope(&s);
  // The array moves when it grows, so a pointer into it must not be kept across push_scope; scope
  // numbers stay valid.
  EXPECT_NE(fd->scopes, fd->def_scope_array);
  // Scope 4 was opened inside 3, 2 and 1, so the relation holds over several levels, but only from
  // the inner to the outer scope.
  EXPECT_TRUE(is_child_scope(ctx, fd, 4, 1));
  EXPECT_FALSE(is_child_scope(ctx, fd, 1, 4));
  pop_scope(&s);
  pop_scope(&s);
  pop_scope(&s);
  // Back in scope 1, the head of the chain is x again. Popping restores the outer head and leaves
  // the variables themselves in place.
  EXPECT_EQ(fd->scope_first, x);
  pop_scope(&s);
  EXPECT_EQ(fd->scope_first, -1);
  // Leaving names the scope that is being closed, so the markers nest exactly and later phases can
  // pair them by number.
  EXPECT_EQ(jstest::dump_code(ctx, fd),
            "enter_scope 1; enter_scope 2; enter_scope 3; enter_scope 4; leave_scope 4; leave_scope 3; "
            "leave_scope 2; leave_scope 1");
}

TEST_F(funcdef_fixture, closure_variables_are_shared_along_the_chain) {
  // Each definition is nested in the one before, so a variable of the outermost function has to be
  // handed through f1 and f2 to reach f3.
  JSFunctionDef* f1 = js_new_function_def(ctx, fd, false, false, "t.js", 1);
  JSFunctionDef* f2 = js_new_function_def(ctx, f1, false, false, "t.js", 1);
  JSFunctionDef* f3 = js_new_function_def(ctx, f2, false, false, "t.js", 1);
  int v = add_var(ctx, fd, atom("v"));
  // Asking for f3 adds the entry in f1 first, then in f2 and f3, because an inner function can
  // capture only what its parent already holds.
  int i3 = get_closure_var(ctx, f3, fd, false, v, atom("v"), false, true, JS_VAR_NORMAL);
  EXPECT_EQ(i3, 0);
  ASSERT_EQ(f1->closure_var_count, 1);
  ASSERT_EQ(f2->closure_var_count, 1);
  ASSERT_EQ(f3->closure_var_count, 1);
  // Only f1 captures a real local variable, as its direct parent owns v. The other two refer to
  // the closure variable of the function around them.
  EXPECT_TRUE(f1->closure_var[0].is_local);
  EXPECT_FALSE(f2->closure_var[0].is_local);
  EXPECT_FALSE(f3->closure_var[0].is_local);
  EXPECT_EQ(f1->closure_var[0].var_idx, v);
  // a second use adds nothing
  EXPECT_EQ(get_closure_var(ctx, f3, fd, false, v, atom("v"), false, true, JS_VAR_NORMAL), 0);
  EXPECT_EQ(f3->closure_var_count, 1);
}

TEST_F(funcdef_fixture, limits_of_the_index_spaces) {
  JSAtom a = atom("v");
  // One atom serves for all entries, since add_var does not look for duplicates. Avoiding them is
  // the task of callers such as define_var.
  for (int i = 0; i < JS_MAX_LOCAL_VARS; i++) ASSERT_EQ(add_var(ctx, fd, a), i);
  EXPECT_EQ(add_var(ctx, fd, a), -1);
  EXPECT_EQ(jstest::take_error(ctx), "InternalError: too many local variables");
  // The refused call must leave the count alone, so the definition can still be freed and used.
  EXPECT_EQ(fd->var_count, JS_MAX_LOCAL_VARS);
  // Parameters are counted apart from local variables: the full range is available here although
  // the local variables are already exhausted.
  for (int i = 0; i < JS_MAX_LOCAL_VARS; i++) ASSERT_EQ(add_arg(ctx, fd, a), i);
  EXPECT_EQ(add_arg(ctx, fd, a), -1);
  EXPECT_EQ(jstest::take_error(ctx), "InternalError: too many arguments");
  for (int i = 0; i < JS_MAX_LOCAL_VARS; i++)
    ASSERT_EQ(add_closure_var(ctx, fd, true, false, i, a, false, false, JS_VAR_NORMAL), i);
  EXPECT_EQ(add_closure_var(ctx, fd, true, false, 0, a, false, false, JS_VAR_NORMAL), -1);
  EXPECT_EQ(jstest::take_error(ctx), "InternalError: too many closure variables");
}

// ---- the emitter -----------------------------------------------------------------------------

TEST_F(funcdef_fixture, jumps_after_a_transfer_are_dropped) {
  // After a return nothing can be reached until a label is placed. The jump to a new label is
  // therefore neither emitted nor given a label, and both calls answer -1, which lets a caller
  // pass the result straight on.
  emit_op(&s, OP_return_undef);
  size_t size = fd->byte_code.size;
  EXPECT_EQ(emit_goto(&s, OP_goto, -1), -1);
  EXPECT_EQ(emit_label(&s, -1), -1);
  EXPECT_EQ(fd->byte_code.size, size);
  // An existing label is always emitted, because some jump may lead to it, and the code behind it
  // counts as reachable again.
  int label = emit_label(&s, new_label(&s));
  // The result is the position of the label's operand, one byte behind its opcode, and not the
  // position of the instruction.
  EXPECT_EQ(label, static_cast<int>(size) + 1);
  EXPECT_TRUE(js_is_live_code(&s));
  int l2 = emit_goto(&s, OP_if_false, -1);
  // Passing -1 in reachable code creates the label, and the jump itself is its first reference.
  EXPECT_EQ(fd->label_slots[l2].ref_count, 1);
  // update_label adds the given difference and returns the new count. At 0 no jump uses the label
  // any more.
  EXPECT_EQ(update_label(fd, l2, -1), 0);
}

TEST_F(funcdef_fixture, line_markers_follow_the_last_token) {
  // This equals the line of the definition, so the first two instructions need no marker.
  s.last_line_num = 1;
  emit_op(&s, OP_null);
  emit_op(&s, OP_drop);
  // The marker is written before the next instruction and only when the line differs from the last
  // one written. It takes 5 bytes, from offset 2 to 6, so null follows at 7, and the drop on the
  // same line adds no second marker.
  s.last_line_num = 3;
  emit_op(&s, OP_null);
  emit_op(&s, OP_drop);
  EXPECT_EQ(jstest::dump_function_def(ctx, fd),
            "function <null> line=1 kind=0 type=0 mode=0 args=0 length=0\n"
            "    0  null\n    1  drop\n    2  line_num 3\n    7  null\n    8  drop\n");
}

TEST_F(funcdef_fixture, constants_as_atoms_or_in_the_pool) {
  JSValue str = JS_NewString(ctx, "name");
  JSValue num_str = JS_NewString(ctx, "12");
  // The last argument allows the short form with an atom in the instruction. The result is a
  // status, 0 for success, and not an index.
  EXPECT_EQ(emit_push_const(&s, str, true), 0);
  EXPECT_EQ(emit_push_const(&s, num_str, true), 0);  // an integer atom goes to the pool
  // The same string goes to the pool when the short form is not allowed, and gets entry 1 since
  // "12" already took entry 0.
  EXPECT_EQ(emit_push_const(&s, str, false), 0);
  EXPECT_EQ(jstest::dump_code(ctx, fd), "push_atom_value \"name\"; push_const #0; push_const #1");
  // The definition holds its own references to the constants, so the test gives up the ones it
  // created.
  JS_FreeValue(ctx, str);
  JS_FreeValue(ctx, num_str);
}

TEST(emitter_helpers, short_integer_pushes) {
  struct row {
    // The values sit on both sides of each limit: 7 is the last with an opcode of its own, 127 the
    // last for one byte and 32767 the last for two.
    int32_t v;
    int op;
    // Opcode and operand together: 1 byte without an operand, then 2, 3 and 5 for operands of 8,
    // 16 and 32 bits.
    size_t len;
  } rows[] = {{-1, OP_push_minus1, 1},  {7, OP_push_7, 1},       {8, OP_push_i8, 2},
              {-128, OP_push_i8, 2},    {127, OP_push_i8, 2},    {128, OP_push_i16, 3},
              {-32768, OP_push_i16, 3}, {32767, OP_push_i16, 3}, {32768, OP_push_i32, 5}};
  for (const row& r : rows) {
    DynBuf b;
    dbuf_init(&b);
    push_short_int(&b, r.v);
    // The size is asserted before the first byte is read, so an empty buffer stops the test here.
    ASSERT_EQ(b.size, r.len) << r.v;
    EXPECT_EQ(b.buf[0], r.op) << r.v;
    dbuf_free(&b);
  }
}

TEST(emitter_helpers, short_variable_accesses) {
  struct row {
    // For variables idx is the index, for OP_call it is the number of arguments.
    int op, idx;
    // Small indexes are folded into the opcode. Index 200 has a one-byte form for get_loc but not
    // for get_arg, which needs the 16-bit operand. 300 is 0x012C and is stored low byte first.
    // close_loc has no short form at all, even for index 1.
    std::vector<uint8_t> bytes;
  } rows[] = {
      {OP_get_loc, 2, {OP_get_loc2}},
      {OP_put_arg, 3, {OP_put_arg3}},
      {OP_set_var_ref, 0, {OP_set_var_ref0}},
      {OP_call, 1, {OP_call1}},
      {OP_get_arg, 200, {OP_get_arg, 200, 0}},
      {OP_get_loc, 200, {OP_get_loc8, 200}},
      {OP_set_loc, 300, {OP_set_loc, 0x2C, 0x01}},
      {OP_call, 5, {OP_call, 5, 0}},
      {OP_close_loc, 1, {OP_close_loc, 1, 0}},
  };
  for (const row& r : rows) {
    DynBuf b;
    dbuf_init(&b);
    put_short_code(&b, r.op, r.idx);
    EXPECT_EQ(std::vector<uint8_t>(b.buf, b.buf + b.size), r.bytes) << r.op << " " << r.idx;
    dbuf_free(&b);
  }
}

TEST(emitter_helpers, byte_swap_walks_final_code) {
  // final code: short opcodes read with the short numbering
  const uint8_t code[] = {OP_push_i32, 1, 2,       3, 4, OP_get_loc0, OP_push_i16, 5,        6, OP_with_get_var,
                          1,           2, 3,       4, 5, 6,           7,           8,        9, OP_call_method,
                          1,           0, OP_eval, 1, 2, 3,           4,           OP_goto8, 3};
  // A copy is changed, so the untouched code remains available for the comparison after the second
  // swap.
  uint8_t buf[sizeof(code)];
  memcpy(buf, code, sizeof(code));
  // The swap has to step over instructions by their size and reverse every operand by its own
  // width; opcodes and one-byte operands stay as they are.
  bc_byte_swap(buf, sizeof(buf));
  // with_get_var shows the mixed case: its two 32-bit operands are reversed separately and the
  // final byte 9 stays. eval has two 16-bit operands, which must not be treated as one of 32 bits.
  const uint8_t swapped[] = {OP_push_i32, 4, 3,       2, 1, OP_get_loc0, OP_push_i16, 6,        5, OP_with_get_var,
                             4,           3, 2,       1, 8, 7,           6,           5,        9, OP_call_method,
                             0,           1, OP_eval, 2, 1, 4,           3,           OP_goto8, 3};
  EXPECT_EQ(memcmp(buf, swapped, sizeof(buf)), 0);
  // Opcodes never move, so a second pass finds the same instruction limits and restores the bytes
  // exactly.
  bc_byte_swap(buf, sizeof(buf));
  EXPECT_EQ(memcmp(buf, code, sizeof(buf)), 0);
  // the instruction sizes add up exactly to the length
  size_t pos = 0;
  while (pos < sizeof(code)) pos += short_opcode_info(code[pos]).size;
  // A wrong size for any opcode in the sample would make the walk end beyond the array and miss
  // this equality.
  EXPECT_EQ(pos, sizeof(code));
  // the disassembler reads final code with the short numbering
  const uint8_t final_code[] = {OP_push_i8, 5,    OP_if_false8, 2,        OP_get_loc8,         7,
                                OP_goto16,  0xFB, 0xFF,         OP_call2, OP_push_empty_string};
  // Jump distances count from the operand, not from the opcode. if_false8 at 2 has its operand at
  // 3, and 3 + 2 gives 5. goto16 at 6 has its operand at 7, and the bytes FB FF are -5, which
  // gives 2.
  EXPECT_EQ(jstest::dump_final_code(nullptr, final_code, sizeof(final_code)),
            "0 push_i8 5\n2 if_false8 ->5\n4 get_loc8 7\n6 goto16 ->2\n9 call2\n10 push_empty_string\n");
}

TEST_F(funcdef_fixture, stores_of_assignment_targets) {
  struct row {
    // The instruction that would read the target. It tells put_lvalue which store to emit and how
    // many parts of the target lie on the stack.
    int opcode;
    // KEEP_TOP leaves the new value as the result, KEEP_SECOND the old one as a postfix operator
    // needs it. With NOKEEP_BOTTOM the value lies beneath the target's parts and is brought up
    // first: swap past one part, rot3l past two, rot4l past three.
    PutLValueEnum mode;
    const char* code;
  } rows[] = {
      {OP_get_field, PUT_LVALUE_KEEP_TOP, "insert2; put_field \"p\""},
      {OP_get_field, PUT_LVALUE_KEEP_SECOND, "perm3; put_field \"p\""},
      {OP_get_field, PUT_LVALUE_NOKEEP_BOTTOM, "swap; put_field \"p\""},
      {OP_get_array_el, PUT_LVALUE_NOKEEP, "nop; put_array_el"},
      {OP_get_array_el, PUT_LVALUE_NOKEEP_BOTTOM, "rot3l; put_array_el"},
      {OP_get_super_value, PUT_LVALUE_KEEP_SECOND, "perm5; put_super_value"},
      {OP_get_super_value, PUT_LVALUE_NOKEEP_BOTTOM, "rot4l; put_super_value"},
      {OP_scope_get_private_field, PUT_LVALUE_NOKEEP_DEPTH, "scope_put_private_field \"p\",2"},
  };
  for (const row& r : rows) {
    // The dump covers the whole definition, so without a fresh one the code of earlier rows would
    // appear in front.
    restart();
    // Only stores by name carry an atom. It is created directly and not through atom(), because
    // the emitted instruction takes over this reference.
    JSAtom name =
        r.opcode == OP_get_field || r.opcode == OP_scope_get_private_field ? JS_NewAtom(ctx, "p") : JS_ATOM_NULL;
    put_lvalue(&s, r.opcode, 2, name, -1, r.mode, false);
    EXPECT_EQ(jstest::dump_code(ctx, fd), r.code) << r.code;
  }
  restart();
  // The last argument marks the first store to a lexical variable, which must use the initialising
  // instruction and not an ordinary assignment.
  put_lvalue(&s, OP_scope_get_var, 3, JS_NewAtom(ctx, "v"), -1, PUT_LVALUE_NOKEEP, true);
  EXPECT_EQ(jstest::dump_code(ctx, fd), "scope_put_var_init \"v\",3");
}

// ---- failures in the middle of a compilation ------------------------------------------------------

TEST(compiler_memory, every_allocation_failure_is_clean) {
  // The source touches as many kinds of syntax as possible, since each construct has its own
  // allocations and its own way of cleaning up after one of them fails. New syntax should be added
  // here as well.
  const char* src =
      "class A extends B { #x = 1; static s = [1, ...t]; get y() { return this.#x } }\n"
      "function* g({a, b: [c] = []}, ...d) { for (const e of d) yield* e; try { x } catch { } finally { } }\n"
      "var o = { m() { return `a${1}b` }, [k]: 2, ...p }; label: for (let i = 0; i < 2; i++) continue label;\n"
      "switch (q) { case 1: break; default: } with (o) f?.(z); tag`x${y}`; [t: 1];\n"
      "async function h(p, ...r) { for await (const v of p) await v; return r?.[0] ?? (u ||= `${r}`); }";
  // The capture starts before the runtime exists and is read after it is gone, so anything printed
  // while the runtime is freed is caught too.
  jstest::output_capture output;
  // No failure is simulated while the runtime and the context are created; both are needed intact
  // for all the runs.
  jstest::test_allocator::fail_after = -1;
  JSRuntime* rt = JS_NewRuntime2(jstest::test_allocator::table(), nullptr);
  ASSERT_NE(rt, nullptr);
  JSContext* ctx = JS_NewContext(rt);
  ASSERT_NE(ctx, nullptr);
  // The sweep compiles the same source again and again with the failure at different allocations.
  // One context serves all runs, so damage left by one failed run can also surface in a later one.
  const long runs = dravin_test::allocation_failure_sweep(
      jstest::test_allocator::fail_after, 5000, 400, 7, [&](long) { return jstest::compile_source(ctx, src); },
      [&](long, JSFunctionDef* fd, bool) {
        // A run either yields a definition or leaves an exception pending. Whichever it is has to
        // be released here, or it would be counted as a leak at the end.
        if (fd) {
          js_free_function_def(ctx, fd);
        } else {
          JS_FreeValue(ctx, JS_GetException(ctx));
        }
      });
  EXPECT_GT(runs, 100);  // the compilation needs many allocations: each was made to fail
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  EXPECT_EQ(output.text, "");
  // The count is meaningful only after context and runtime are gone, as both hold blocks of this
  // allocator until then.
  EXPECT_EQ(jstest::test_allocator::live_blocks, 0);
}

}  // namespace
