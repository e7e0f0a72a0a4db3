// Scripts through the eval entry and the interpreter: a table of snippets
// and what they print (or the error they end with), grouped by the
// behaviour they pin down.
#include <string>
#include <vector>

#include "tests/jsengine/script_support.h"

#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

// One row of a snippet table. It is a plain aggregate of pointers to string literals, so the
// tables fill it by position: name, script, expected text. Swapping two fields still compiles,
// since all three have the same type. Copies of a row stay valid because the literals live as long
// as the program.
struct snippet {
  // Becomes the last part of the test's name through name_of, so GoogleTest's rules for parameter
  // names apply: not empty, only letters, digits and underscores, and no duplicate within one
  // table. The same name in two tables is allowed, because each table has its own prefix.
  const char* name;
  // Adjacent literals join with nothing between them, so a script split over several needs its own
  // space or "\n" at the seam. A "\n" also starts a new script line, while a mere seam in the C++
  // source does not. Helpers such as print, sym and protoOf are not part of the language; the
  // scripts rely on the fixture to supply them.
  const char* src;
  // print puts one space between its arguments and a newline after the last, so print(1, 2) is
  // written here as "1 2\n". An error row has no newline at the end and no backtrace. A thrown
  // value that is no Error object shows as its text alone: throw 'plain' gives "!plain".
  const char* expected;  // the printed lines; "!Name: message" ends with an error
};

// Adds a table row to the script fixture. WithParamInterface is mixed in rather than TestWithParam
// because script_fixture already serves as a GoogleTest fixture by itself (see ManyDeclarations
// and Lines), and TestWithParam would bring in a second Test base. The tables below share this one
// class, so a new group needs a table and an instantiation but no new test body.
class Snippets : public jstest::script_fixture, public ::testing::WithParamInterface<snippet> {};

// The single body behind the snippet tables: GoogleTest runs it once per row, with a new fixture
// object each time, and a failing row does not keep the others from running.
TEST_P(Snippets, PrintExpected) {
  const snippet& s = GetParam();
  // The whole result is compared, so an extra printed line or a missing final newline fails the
  // row just as a wrong value does. The script is added to the failure message because the
  // parameter itself has no readable printed form.
  EXPECT_EQ(run(s.src), s.expected) << s.src;
}

// GoogleTest calls this while it registers the tests. The first scope row, for example, becomes
// Scopes/Snippets.PrintExpected/closure_per_iteration, which a filter can select. Without it the
// rows would be numbered from 0, and inserting a row would rename the ones after it.
std::string name_of(const ::testing::TestParamInfo<snippet>& info) { return info.param.name; }

// ---- scopes and closures --------------------------------------------------------------------------

const snippet scope_snippets[] = {
    {"closure_per_iteration",
     "var fs = []; for (let i = 0; i < 3; i++) fs[i] = () => i; print(fs[0](), fs[1](), fs[2]());\n"
     "var gs = []; for (var j = 0; j < 3; j++) gs[j] = () => j; print(gs[0](), gs[2]());",
     "0 1 2\n3 3\n"},
    {"closure_for_in_of_binding",
     "var fs = []; for (let k in {a: 1, b: 2}) fs[fs.length] = () => k; print(fs[0](), fs[1]());", "a b\n"},
    {"closures_share_a_variable",
     "function mk() { var n = 0; return [function () { return ++n; }, function () { return n; }]; }\n"
     "var p = mk(); p[0](); p[0](); print(p[1]());",
     "2\n"},
    {"closure_sees_parameter_writes",
     "function f(a, b) { var g = () => a + b; a = 10; return g(); } print(f(1), f(1, 2));", "NaN 12\n"},
    {"tdz_direct", "try { x; let x = 1; } catch (e) { print(e.name, e.message); }",
     "ReferenceError x is not initialized\n"},
    {"tdz_through_closure",
     "function f() { return y; } try { f(); } catch (e) { print(e.message); } let y = 2; print(f());",
     "y is not initialized\n2\n"},
    {"tdz_in_block", "{ try { z = 3; } catch (e) { print(e.message); } let z; print(z); }",
     "z is not initialized\nundefined\n"},
    {"const_assignment", "const c = 1; try { c = 2; } catch (e) { print(e.name, e.message); } print(c);",
     "TypeError 'c' is read-only\n1\n"},
    {"global_let_redeclared_by_var", "let gl = 1; eval('var gl = 2');", "!SyntaxError: redeclaration of 'gl'"},
    {"sloppy_assignment_creates_global", "function f() { created = 5; } f(); print(created);", "5\n"},
    {"strict_assignment_to_undeclared", "'use strict'; try { undeclared = 1; } catch (e) { print(e.name, e.message); }",
     "ReferenceError 'undeclared' is not defined\n"},
    {"missing_global", "nothing_here;", "!ReferenceError: 'nothing_here' is not defined"},
    {"typeof_missing_global", "print(typeof nothing_here);", "undefined\n"},
    {"sloppy_this_is_global", "function f() { return this; } print(f() === eval('this'));", "true\n"},
    {"strict_this_unchanged", "function f() { 'use strict'; return this; } print(f(), typeof f.call);",
     "undefined function\n"},
    {"with_scope", "var o = {p: 1}; var p = 'outer'; with (o) { p = p + 1; q = 5; } print(o.p, p, o.q, q);",
     "2 outer undefined 5\n"},
    {"with_unscopables",
     "var o = {v: 'inner'}; o[sym.unscopables] = {v: true}; var v = 'outer'; with (o) { print(v); }", "outer\n"},
    {"with_function_call_this", "var o = {n: 7, f: function () { return this.n; }}; with (o) { print(f()); }", "7\n"},
    {"direct_eval_sees_locals", "function f() { var loc = 41; return eval('loc + 1'); } print(f());", "42\n"},
    {"indirect_eval_is_global",
     "var loc = 'g'; function f() { var loc = 'l'; var e = eval; return e('loc'); } print(f());", "g\n"},
    {"eval_of_non_string", "print(eval(5), eval());", "5 undefined\n"},
};
// ValuesIn takes the length from the array, so adding a row to the table is enough to add a test.
// The with_scope row shows how such a result comes about: inside the with block p resolves to o.p,
// which goes from 1 to 2 while the outer p keeps its string; q is found neither on o nor outside,
// so the sloppy assignment creates a global q of 5 and o.q stays undefined.
INSTANTIATE_TEST_SUITE_P(Scopes, Snippets, ::testing::ValuesIn(scope_snippets), name_of);

// ---- many declarations in one scope ---------------------------------------------------------------

// Declarations and accesses find a name among tens of thousands in its
// scope by an index, not a walk of the scope; these would take seconds each
// with a walk. Each case puts "@" where the declarations go.
using ManyDeclarations = jstest::script_fixture;

// Checks that a lookup among 40000 names still gives the result the scope chain demands: inner
// bindings hide outer ones, and forbidden redeclarations are refused. Nothing here measures time;
// a slow lookup would show only as a slow test. The scripts share one fixture, so what one leaves
// in the global scope is there for the next.
TEST_F(ManyDeclarations, FoundInScopeChainOrder) {
  // A script template with a hole for the generated declarations.
  struct many_case {
    const char* why;
    // Put in front of each generated declaration. "const" works like the other two because each
    // declaration has an initializer.
    const char* kind;  // "let", "const", "var"
    // Needs an "@", since the result of the search for it is used unchecked: without one,
    // std::string::replace throws std::out_of_range. Only the first "@" is replaced, so a second
    // would reach the engine as script text.
    const char* src;
    // Same notation as snippet::expected.
    const char* expected;
  };
  // Each variable holds its own index, so a lookup that lands on the wrong name shows in the
  // result: v0 + v39999 must be 39999, and v1 + v39998 as well. Order matters in one place: the
  // redeclaring script is refused before it runs and so leaves no bindings, whereas the const
  // script after it leaves v0 to v39999 in the global scope. The other way round, the names would
  // already exist and the clash would no longer lie within one script.
  const many_case cases[] = {
      {"function scope: the first and the last of the run", "let", "function f() { @ return v0 + v39999; } print(f());",
       "39999\n"},
      // (before the next case, whose global lexicals stay in the context)
      {"a global lexical redeclared", "let", "@ let v39999;",
       "!SyntaxError: invalid redefinition of lexical identifier"},
      {"global lexicals, read from a closure", "const", "@ function g() { return v1 + v39998; } print(g());",
       "39999\n"},
      {"block scope with a closure over both ends", "let", "{ @ var h = () => v0 + ':' + v39999; } print(h());",
       "0:39999\n"},
      {"function vars", "var", "function f() { @ v20000 += 1; return v20000; } print(f());", "20001\n"},
      {"an inner declaration shadows across the big scope", "let",
       "function f() { let x = 'outer'; { @ { let x = 'inner'; var g = () => x; } } return x + g(); } print(f());",
       "outerinner\n"},
      {"a with object before the run still comes first", "let",
       "function f() { @ with ({v5: 'obj'}) { return v5; } } print(f());", "obj\n"},
      {"a catch parameter shadows a name of the run", "let",
       "function f() { @ try { throw 'c'; } catch (v7) { return v7; } } print(f());", "c\n"},
      {"a lexical redeclared at the end of the run", "let", "function f() { @ let v0; }",
       "!SyntaxError: invalid redefinition of lexical identifier"},
      {"a var over a lexical of the run", "let", "function f() { @ { var v3; } }",
       "!SyntaxError: invalid redefinition of lexical identifier"},
      {"a lexical over a var of the run in a nested block", "var", "function f() { @ { let q; } let v9; }",
       "!SyntaxError: invalid redefinition of a variable"},
  };
  // A failed expectation is recorded and the loop goes on, so one run reports the outcome of the
  // later rows too.
  for (const many_case& c : cases) {
    // Built anew for each row because the keyword differs from row to row.
    std::string decls;
    // The rows depend on this count: they name v39999 as the last variable and expect sums made
    // from it. With a smaller count those names would be missing; with a larger one v39999 would
    // no longer be the end of the run.
    for (int i = 0; i < 40000; i++)
      decls += std::string(c.kind) + " v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    // A copy, since the template is a literal and cannot be edited in place.
    std::string src = c.src;
    // Exactly one character, the "@", gives way to the 40000 lines; the script text around it
    // stays as it is.
    src.replace(src.find('@'), 1, decls);
    // The row's description goes into the message instead of the script, which is far too long to
    // print: a line such as "let v39999 = 39999;" takes 20 bytes with its newline, so the whole
    // comes to several hundred kilobytes.
    EXPECT_EQ(run(src), c.expected) << c.why;
  }
}

// ---- control flow and exceptions -------------------------------------------------------------------

const snippet control_snippets[] = {
    {"finally_runs_after_return",
     "var log = ''; function f() { try { log += 't'; return 'r'; } finally { log += 'f'; } } print(f(), log);",
     "r tf\n"},
    {"finally_overrides_return", "function f() { try { return 1; } finally { return 2; } } print(f());", "2\n"},
    {"finally_after_throw",
     "var log = ''; function f() { try { throw 'x'; } catch (e) { log += 'c' + e; return 1; } finally { log += 'F'; } }"
     "\nprint(f(), log);",
     "1 cxF\n"},
    {"throw_through_finally",
     "var log = ''; try { try { throw 'e'; } finally { log += 'f'; } } catch (e) { log += e; } print(log);", "fe\n"},
    {"finally_with_break",
     "var r = ''; for (var i = 0; i < 3; i++) { try { if (i == 1) break; r += i; } finally { r += 'f'; } } print(r);",
     "0ff\n"},
    {"nested_finally_order",
     "var r = ''; function f() { try { try { return 'v'; } finally { r += 1; } } finally { r += 2; } }"
     " print(f(), r);",
     "v 12\n"},
    {"labelled_break_continue",
     "var out = ''; outer: for (var a = 0; a < 3; a++) { for (var b = 0; b < 3; b++) {"
     " if (b == 1) continue outer; if (a == 2) break outer; out += a + '' + b + ','; } } print(out);",
     "00,10,\n"},
    {"labelled_block", "lbl: { print(1); break lbl; } print(2);", "1\n2\n"},
    {"switch_fallthrough",
     "function f(x) { var r = ''; switch (x) { case 1: r += 'a'; case 2: r += 'b'; break; default: r += 'd'; }"
     " return r; } print(f(1), f(2), f(3));",
     "ab b d\n"},
    {"do_while_and_comma", "var n = 0; do { n++; } while (n < 5); print(n, (1, 2));", "5 2\n"},
    {"catch_without_binding", "try { throw 1; } catch { print('caught'); }", "caught\n"},
    {"uncaught_value", "throw 'plain';", "!plain"},
    {"getter_throw_caught", "try { ({ get x() { throw 'boom'; } }).x; } catch (e) { print(e); }", "boom\n"},
    {"call_non_function", "try { (1)(); } catch (e) { print(e.name, e.message); }", "TypeError not a function\n"},
    {"call_plain_object", "var o = {}; try { o(); } catch (e) { print(e.message); }", "not a function\n"},
    {"derived_ctor_returns_number",
     "class A {} class B extends A { constructor() { super(); return 1; } } try { new B(); } catch (e) {"
     " print(e.name, e.message); }",
     "TypeError derived class constructor must return an object or undefined\n"},
    {"class_ctor_without_new", "class K {} try { K(); } catch (e) { print(e.message); }",
     "class constructors must be invoked with 'new'\n"},
    {"recursion", "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); } print(fib(20));", "6765\n"},
    {"deep_recursion_overflows",
     "function d(n) { return d(n + 1) + 1; } try { d(0); } catch (e) { print(e.name, e.message); }",
     "InternalError stack overflow\n"},
    {"tail_position_call", "function f(n) { if (n == 0) return 'done'; return f(n - 1); } print(f(100));", "done\n"},
    {"more_arguments_than_declared", "function f(a) { return a; } print(f(1, 2, 3), f());", "1 undefined\n"},
};
// Two rows worth tracing. In finally_with_break the first round appends "0" and "f"; in the second
// the break leaves the try, but the finally block still appends its "f", giving "0ff". In
// nested_finally_order the value 'v' is held while the inner block appends 1 and the outer 2;
// print reads r after f() has returned, and since r began as a string the digits join to "12"
// rather than add up to 3.
INSTANTIATE_TEST_SUITE_P(Control, Snippets, ::testing::ValuesIn(control_snippets), name_of);

// ---- iteration -----------------------------------------------------------------------------------------

// An iterable over 0 .. n-1 whose return method records that it ran.
#define RANGE_ITERABLE                                                                            \
  "var closed = 0; function range(n) { var i = 0; var o = {}; o[sym.iterator] = function () {"    \
  " return { next: function () { return i < n ? { value: i++, done: false } : { done: true }; }," \
  " return: function () { closed++; return {}; } }; }; return o; }\n"

// The rows that begin with RANGE_ITERABLE have its text joined in front by the compiler; it ends
// in a newline, so their own code starts on a fresh line. Its counter tells the two ways out of a
// loop apart: running to the end leaves closed at 0, while a break or a throw in the body must
// call the iterator's return method once and make it 1.
const snippet iteration_snippets[] = {
    {"for_in_order", "var o = {b: 1, a: 2, 2: 3, 1: 4}; var k = ''; for (var p in o) k += p + ','; print(k);",
     "1,2,b,a,\n"},
    {"for_in_over_null", "for (var k in null) print('never'); for (var k in void 0) print('never'); print('ok');",
     "ok\n"},
    {"for_in_deleted_not_visited",
     "var o = {a: 1, b: 2, c: 3}; var s = ''; for (var k in o) { s += k; delete o.c; } print(s);", "ab\n"},
    {"for_in_added_not_visited", "var o = {a: 1}; var s = ''; for (var k in o) { s += k; o.z = 1; } print(s);", "a\n"},
    {"for_in_inherited_once",
     "function F() { this.own = 1; this.both = 2; } F.prototype.inh = 3; F.prototype.both = 4;"
     " var s = ''; for (var k in new F()) s += k + ','; print(s);",
     "own,both,inh,\n"},
    {"for_in_array_indexes", "var a = [10, 20, 30]; var s = ''; for (var k in a) s += k + typeof k; print(s);",
     "0string1string2string\n"},
    {"for_of_custom", RANGE_ITERABLE "var s = 0; for (var v of range(4)) s += v; print(s, closed);", "6 0\n"},
    {"for_of_break_closes", RANGE_ITERABLE "for (var v of range(4)) if (v == 1) break; print(closed);", "1\n"},
    {"for_of_throw_closes", RANGE_ITERABLE "try { for (var v of range(4)) throw 'x'; } catch (e) { print(e, closed); }",
     "x 1\n"},
    {"for_of_not_iterable", "try { for (var v of {}) ; } catch (e) { print(e.name, e.message); }",
     "TypeError value is not iterable\n"},
    {"spread_call", RANGE_ITERABLE "function f(a, b, c) { return a + b + c; } print(f(...range(3)));", "3\n"},
    {"spread_array_literal", RANGE_ITERABLE "var a = [9, ...range(3), 8]; print(a.length, a[1], a[3], a[4]);",
     "5 0 2 8\n"},
    {"array_destructuring", RANGE_ITERABLE "var [x, , y, ...r] = range(5); print(x, y, r.length, r[1]);", "0 2 2 4\n"},
    {"array_rest_exhausted", RANGE_ITERABLE "var [p, ...q] = range(1); print(p, q.length);", "0 0\n"},
    {"object_destructuring_rest", "var {q, ...others} = {q: 1, r: 2, s: 3}; print(q, others.r, others.s, others.q);",
     "1 2 3 undefined\n"},
};
// In array_destructuring, range(5) yields 0 to 4: x takes 0, the hole uses up 1, y takes 2 and the
// rest array gets 3 and 4, so its length is 2 and r[1] is 4. In for_in_order the integer keys come
// first in rising order, then the string keys in the order they were added, hence "1,2,b,a,".
INSTANTIATE_TEST_SUITE_P(Iteration, Snippets, ::testing::ValuesIn(iteration_snippets), name_of);

// ---- numbers and operators ---------------------------------------------------------------------------

const snippet operator_snippets[] = {
    {"integer_overflow_to_float", "print(2147483647 + 1, -2147483648 - 1, 65536 * 65536, -(-2147483648));",
     "2147483648 -2147483649 4294967296 2147483648\n"},
    {"increment_overflow", "var i = 2147483647; i++; var j = -2147483648; j--; print(i, j);",
     "2147483648 -2147483649\n"},
    {"negative_zero", "print(1 / (0 * -5), 1 / -0, 1 / -(0), -0 === 0);", "-Infinity -Infinity -Infinity true\n"},
    {"remainders", "print(7 % 0, -7 % 2, 7 % -2, 5.5 % 2);", "NaN -1 1 1.5\n"},
    {"division", "print(5 / 2, 6 / 3, 1 / 3);", "2.5 2 0.3333333333333333\n"},
    {"shifts", "print(-1 >>> 0, 1 << 33, -8 >> 1, 1 << 31);", "4294967295 2 -4 -2147483648\n"},
    {"bitwise", "print(5 & 3, 5 | 3, 5 ^ 3, ~5, ~'5', 2.7 | 0);", "1 7 6 -6 -6 2\n"},
    {"power", "print(2 ** 10, (-2) ** 2, 2 ** -1, 1 ** (1/0));", "1024 4 0.5 NaN\n"},
    {"unary_minus_pow_is_syntax_error", "eval('-2 ** 2');",
     "!SyntaxError: unparenthesized unary expression can't appear on the left-hand side of '**'"},
    {"addition_mixed", "print(1 + '2', '1' + 2 + 3, 1 + 2 + '3', 1 + null, 1 + true, 0.1 + 0.2);",
     "12 123 33 1 2 0.30000000000000004\n"},
    {"string_comparison", "print('abc' < 'abd', 'a' < 'ab', 'b' > 'ab', '10' < '9', 10 < '9');",
     "true true true true false\n"},
    {"loose_equality",
     "print(null == void 0, null == 0, '1' == 1, 0 == '', true == 1, 'x' == { toString() { return 'y'; } }, void 0 == "
     "null);",
     "true false true true true false true\n"},
    {"strict_equality", "var o = {}; print(o === o, {} === {}, 1 === 1.0, 'a' === 'a', null === void 0);",
     "true false true true false\n"},
    {"comparisons_drive_branches",
     "var s = ''; for (var x = 0.5; x < 3; x += 1) s += x + ','; var n = 0 / 0; if (n < 1 || n >= 1) s += 'nan';"
     " if (1.5 > 1 && 2 >= 2.0 && -0 <= 0) s += 'ok'; for (var i = 0; i < 5; i++) { if (i === 2) continue;"
     " if (i == 4) break; s += i; } if ('b' > 'a') s += '!'; print(s, 1 < 2.5, 3 >= 3.5, 2 === 2, 2 != 2);",
     "0.5,1.5,2.5,ok013! true false true false\n"},
    {"nan_comparisons", "var n = 0 / 0; print(n == n, n != n, n < 1, n >= 1);", "false true false false\n"},
    {"object_to_primitive",
     "var o = { valueOf: function () { return 5; }, toString: function () { return 'T'; } };"
     " print(o + 1, o * 2, o > 4, o == 5);",
     "6 10 true true\n"},
    {"symbol_to_primitive", "var o = {}; o[sym.toPrimitive] = function (h) { return h; }; print(o + '', o * 1);",
     "default NaN\n"},
    {"typeof_values",
     "print(typeof null, typeof 1, typeof 1.5, typeof 's', typeof undefined, typeof function(){}, typeof {},"
     " typeof true, typeof sym.iterator);",
     "object number number string undefined function object boolean symbol\n"},
    {"in_operator", "var o = {a: 1}; print('a' in o, 'b' in o); try { 'a' in 1; } catch (e) { print(e.message); }",
     "true false\ninvalid 'in' operand\n"},
    {"instanceof_operator",
     "class A {} class B extends A { constructor() { super(); } } var b = new B(); print(b instanceof B, b instanceof "
     "A, {} instanceof A);"
     " try { b instanceof 1; } catch (e) { print(e.message); }",
     "true true false\ninvalid 'instanceof' right operand\n"},
    {"instanceof_has_instance",
     "var C = {}; C[sym.hasInstance] = function (v) { return v === 5; }; print(5 instanceof C, 6 instanceof C);",
     "true false\n"},
    {"instanceof_bad_prototype",
     "function F() {} F.prototype = 5; print(1 instanceof F); try { ({}) instanceof F; } catch (e) {"
     " print(e.message); }",
     "false\noperand 'prototype' property is not an object\n"},
    {"delete_operator", "var o = {x: 1}; print(delete o.x, 'x' in o, delete o.y);", "true false true\n"},
    {"compound_assignment",
     "var a = 5; a += 2; a -= 1; a *= 3; a /= 2; a %= 5; a **= 2; a <<= 2; a >>= 1; a |= 1; a &= 7; a ^= 2; print(a);",
     "3\n"},
    {"string_append_in_loop", "var s = ''; for (var i = 0; i < 1000; i++) s += 'ab'; print(s.length);", "2000\n"},
    {"postfix_conversions", "var s = '5'; var t = s++; print(t, typeof t, s); var u = null; u--; print(u);",
     "5 number 6\n-1\n"},
    {"logical_and_nullish",
     "var n = null; n ?\?= 7; var z = 0; z ||= 3; var y = 1; y &&= 9; print(n, z, y, null ?? 'd');", "7 3 9 d\n"},
    {"optional_chaining", "var o = null; print(o?.x, o?.[1], ({a: {b: 2}}).a?.b, o?.f());",
     "undefined undefined 2 undefined\n"},
};
// The backslash in "?\?=" of logical_and_nullish must stay: without it the three characters form a
// C++ trigraph, which a compiler that honours trigraphs turns into "#"; the script itself receives
// a plain nullish assignment. In compound_assignment a runs through 7, 6, 18, 9, 4, 16, 64, 32,
// 33, 1 and 3, so a mistake in an early operator usually carries through to the printed value. In
// shifts, 1 << 33 gives 2 because the count is taken modulo 32.
INSTANTIATE_TEST_SUITE_P(Operators, Snippets, ::testing::ValuesIn(operator_snippets), name_of);

// ---- objects, functions and classes -----------------------------------------------------------------------

const snippet object_snippets[] = {
    {"class_getters_setters_statics",
     "class C { constructor() { this._v = 1; } get v() { return this._v * 10; } set v(x) { this._v = x; }"
     " static s() { return 'st'; } } var c = new C(); c.v = 4; print(c.v, C.s());",
     "40 st\n"},
    {"class_inheritance_super",
     "class A { constructor(n) { this.n = n; } hi() { return 'A' + this.n; } }"
     " class B extends A { constructor(n) { super(n + 1); } hi() { return 'B' + super.hi(); } } print(new B(1).hi());",
     "BA2\n"},
    {"class_private_fields",
     "class P { #x = 3; #m() { return this.#x * 2; } get x() { return this.#m(); } inc() { this.#x++; return this.#x; "
     "} }"
     " var p = new P(); print(p.x, p.inc());",
     "6 4\n"},
    {"private_field_missing",
     "class P { #x = 1; static read(o) { return o.#x; } } try { P.read({}); } catch (e) { print(e.name, e.message); }",
     "TypeError private class field '#x' does not exist\n"},
    {"private_method_brand",
     "class P { #m() { return 1; } static call(o) { return o.#m(); } } print(P.call(new P()));"
     " try { P.call({}); } catch (e) { print(e.message); }",
     "1\ninvalid brand on object\n"},
    {"class_fields", "class F { a = 1; b = this.a + 1; static s = 'S'; } var f = new F(); print(f.a, f.b, F.s);",
     "1 2 S\n"},
    {"class_null_heritage",
     "class N extends null {} print(protoOf(N.prototype), protoOf(N) === protoOf(function(){}));", "null true\n"},
    {"class_bad_heritage", "try { class X extends 5 {} } catch (e) { print(e.message); }",
     "parent class must be constructor\n"},
    {"class_heritage_bad_prototype",
     "function P() {} P.prototype = 5; try { class X extends P {} } catch (e) { print(e.message); }",
     "parent prototype must be an object or null\n"},
    {"function_names",
     "var f = function () {}; var o = { m() {}, get g() { return 1; }, [sym.iterator]() {} }; var a = () => 1;"
     " class K {} print(f.name, o.m.name, a.name, K.name, (function () {}).name === '');",
     "f m a K true\n"},
    {"method_name_from_symbol", "var o = { [sym.iterator]() {} }; print(o[sym.iterator].name);", "[Symbol.iterator]\n"},
    {"function_length",
     "function f(a, b = 1, c) {} function g(...r) {} print(f.length, g.length, ((x, y) => 1).length);", "1 0 2\n"},
    {"arguments_mapped",
     "function f(a, b) { a = 9; arguments[1] = 8; return [arguments[0], b, arguments.length, arguments[2]]; }"
     " var r = f(1, 2, 3); print(r[0], r[1], r[2], r[3]);",
     "9 8 3 3\n"},
    {"arguments_unmapped_strict",
     "function f(a) { 'use strict'; a = 9; return arguments[0]; } print(f(1));"
     " function g() { 'use strict'; try { return arguments.callee; } catch (e) { return e.name; } } print(g());",
     "1\nTypeError\n"},
    {"arguments_callee_mapped", "function f() { return arguments.callee === f; } print(f());", "true\n"},
    {"arguments_fewer_than_declared", "function f(a, b, c) { return arguments.length + ':' + c; } print(f(1));",
     "1:undefined\n"},
    {"rest_parameters",
     "function f(a, b, ...r) { return r.length; } function g(...r) { return r[1]; } print(f(1), f(1, 2, 3, 4), g(5, "
     "6));",
     "0 2 6\n"},
    {"object_literal_forms",
     "var k = 'dyn'; var o = { a: 1, [k + '1']: 2, get g() { return 3; }, __proto__: { inh: 4 } };"
     " print(o.a, o.dyn1, o.g, o.inh);",
     "1 2 3 4\n"},
    {"object_spread", "var o = {a: 1, b: 2}; var p = {...o, b: 3}; print(p.a, p.b);", "1 3\n"},
    {"new_target", "function F() { return new.target === F; } print(new F() instanceof F, F());", "true false\n"},
    {"constructor_returns_object", "function F() { this.a = 1; return {b: 2}; } var o = new F(); print(o.a, o.b);",
     "undefined 2\n"},
    {"getter_setter_on_prototype_chain",
     "var base = { set v(x) { this._v = x * 2; }, get v() { return this._v; } }; var o = { __proto__: base }; o.v = 3;"
     " print(o.v);",
     "6\n"},
    {"property_reads_through_the_chain",
     "var base = { own: 'b', get acc() { return 'g' + this.own; } }; var o = { __proto__: base, own: 'o' };"
     " function F() {} F.prototype.m = function () { return 'm'; }; var f = new F(); var q = { __proto__: [7, 8] };"
     " print(o.own, o.acc, o.none, base.own, f.m(), F.prototype.m === f.m, q.length, q.none, 'str'.length);",
     "o go undefined b m true 2 undefined 3\n"},
    {"setter_missing_sloppy_and_strict",
     "var o = { get g() { return 1; } }; o.g = 2; print(o.g);"
     " (function () { 'use strict'; try { o.g = 3; } catch (e) { print(e.message); } })();",
     "1\nno setter for property\n"},
};
// In arguments_mapped the link works both ways: a = 9 shows up in arguments[0], and writing
// arguments[1] changes b to 8, while the third argument has no parameter but still counts in the
// length. The strict variant expects the opposite, the old value 1. In
// getter_setter_on_prototype_chain the setter found on base runs with o as its receiver, so o.v =
// 3 stores 6 on o itself.
INSTANTIATE_TEST_SUITE_P(Objects, Snippets, ::testing::ValuesIn(object_snippets), name_of);

// ---- line numbers and backtraces ---------------------------------------------------------------------------

using Lines = jstest::script_fixture;

// A script can start in the middle of a larger source, so the line reported must be the start line
// plus the offset within the script.
TEST_F(Lines, ErrorLineCountsFromTheFirstLine) {
  // The second argument is the number given to the script's first line. The faulty read stands on
  // the third line, so the frame must say 40 + 2 = 42; counting from zero or ignoring the start
  // would give 41, 43 or 3.
  std::string err = error_of("var a = 1;\nvar b = 2;\nnull.x;\n", 40);
  // Cuts the text at the first newline to get the message without its frames. If there were no
  // newline, find would return npos and substr would keep the whole text, so the check still works
  // on a bare message.
  EXPECT_EQ(err.substr(0, err.find('\n')), "TypeError: cannot read property 'x' of null");
  // Searches for the frame instead of comparing the full text, so this test depends on the line
  // number and not on the layout of the trace, which the next test covers.
  EXPECT_NE(err.find("at <script> (test.js:42)"), std::string::npos) << err;
}

// The frames must come innermost first, and each must show the line its function had reached, not
// the line where the function begins.
TEST_F(Lines, BacktraceListsEveryFrame) {
  std::string err = error_of("function inner() {\n  throw_it();\n}\nfunction outer() {\n  inner();\n}\nouter();\n");
  // Full equality also pins the indentation, the newline after the last frame and the absence of
  // further frames.
  EXPECT_EQ(err,
            "ReferenceError: 'throw_it' is not defined\n"
            "    at inner (test.js:2)\n"
            "    at outer (test.js:5)\n"
            "    at <script> (test.js:7)\n");
}

// A frame of a C function has no script line to show, yet it must keep its place in the trace
// above the script function that called it.
TEST_F(Lines, NativeFramesAreMarked) {
  // The lambda must not capture anything, since only then does it convert to the plain function
  // pointer the call takes. The name passed here is the one the trace prints; the last argument is
  // the declared number of parameters.
  JSValue thrower = JS_NewCFunction(
      ctx, [](JSContext* c, JSValueConst, int, JSValueConst*) { return JS_ThrowRangeError(c, "from native"); },
      "thrower", 0);
  // This has to come before the script runs, because the script looks thrower up as a global. The
  // value is handed over with the call, as usual for this family of functions, so the test does
  // not free it afterwards. The flags leave the property writable and configurable but not
  // enumerable.
  JS_DefinePropertyValueStr(ctx, ctx->global_obj, "thrower", thrower, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  std::string err = error_of("function f() {\n  thrower();\n}\nf();\n");
  // The native frame comes first, as the function that raised the error, with "native" where the
  // script frames give file and line.
  EXPECT_EQ(err,
            "RangeError: from native\n"
            "    at thrower (native)\n"
            "    at f (test.js:2)\n"
            "    at <script> (test.js:4)\n");
}

}  // namespace
