// Generators: the next/return/throw protocol over the suspended frame,
// finally blocks on return, delegation with yield*, and the prototypes.
#include <string>

#include "tests/jsengine/script_support.h"

namespace {

// One table row: a script and the exact text it has to print. The members are bare pointers that
// own nothing, which works because the rows are built from string literals; text made at run time
// would have to outlive the tests.
struct snippet {
  // Becomes the last part of the test's name, so it has to be unique in the table and use only
  // ASCII letters, digits and underscores; googletest stops the whole test program on a duplicate
  // or malformed name.
  const char* name;
  // A row that calls r() has to start with R, which literal concatenation pastes in front of the
  // row's own text. print, protoOf and sym are used without being declared, so they have to exist
  // before the script runs.
  const char* src;
  // One print call gives one line with its arguments joined by spaces, so four r() results in a
  // single print read "1 false 2 false 3 true undefined true". No row expects the "!" form: errors
  // meant to happen are caught inside the script, and one that escapes shows up as a mismatch.
  const char* expected;  // printed lines; "!Name: message" when the script threw
};

// WithParamInterface only adds GetParam(), so the googletest base class has to come from
// script_fixture.
class Generators : public jstest::script_fixture, public ::testing::WithParamInterface<snippet> {};

// Runs once for each row on a newly constructed fixture object, so a failing row does not keep the
// later ones from running.
TEST_P(Generators, PrintExpected) {
  const snippet& s = GetParam();
  // The order of the lines is part of the check: "cleanup" before "9 true" shows that the finally
  // block ran inside it.return(9), before its result was handed back. The source is added to the
  // failure message because the printed text alone does not show which step went wrong.
  EXPECT_EQ(run(s.src), s.expected) << s.src;
}

// Without this, googletest would label the rows by index, and inserting one would rename those
// after it.
std::string name_of(const ::testing::TestParamInfo<snippet>& info) { return info.param.name; }

// r(x): "value done" of an iterator result
#define R "function r(x) { return x.value + ' ' + x.done; }\n"

// Some results depend on state left by the previous call. In finally_may_yield_during_return,
// return(9) enters the finally block and stops at its yield, giving "f false"; the 9 stays
// pending, and the following next() prints "after" and then completes with "9 true". In
// running_generator_cannot_be_resumed, the inner it.next() throws inside the body, which does not
// catch it, so the generator is finished before reaching yield 1 and the last next() gives
// "undefined true".
const snippet generator_snippets[] = {
    {"yields_then_returns",
     R "function* g() { yield 1; yield 2; return 3; } var it = g();\n"
       "print(r(it.next()), r(it.next()), r(it.next()), r(it.next()));",
     "1 false 2 false 3 true undefined true\n"},
    {"parameter_errors_surface_from_the_call",
     "function* g(a = (() => { throw new Error('param'); })()) { print('body'); }\n"
     "try { g(); print('created'); } catch (e) { print('call threw', e.message); }",
     "call threw param\n"},
    {"first_next_argument_is_ignored",
     R "function* g() { print('start'); var x = yield 1; print('got', x); } var it = g();\n"
       "print(r(it.next('ignored'))); print(r(it.next('second')));",
     "start\n1 false\ngot second\nundefined true\n"},
    {"return_and_throw_on_a_fresh_generator_skip_the_body",
     R "function* g() { print('body'); yield 1; }\n"
       "var a = g(); print(r(a.return(5)), r(a.next()));\n"
       "var b = g(); try { b.throw('e'); } catch (e) { print('thrown', e); } print(r(b.next()));",
     "5 true undefined true\nthrown e\nundefined true\n"},
    {"throw_at_a_yield_is_caught_by_the_body",
     R "function* g() { try { yield 1; } catch (e) { print('caught', e); } yield 2; }\n"
       "var it = g(); it.next(); print(r(it.throw('boom')));",
     "caught boom\n2 false\n"},
    {"return_runs_finally_blocks",
     R "function* g() { try { yield 1; yield 2; } finally { print('cleanup'); } }\n"
       "var it = g(); it.next(); print(r(it.return(9))); print(r(it.next()));",
     "cleanup\n9 true\nundefined true\n"},
    {"finally_may_yield_during_return",
     R "function* g() { try { yield 1; } finally { yield 'f'; print('after'); } }\n"
       "var it = g(); it.next(); print(r(it.return(9))); print(r(it.next()));",
     "f false\nafter\n9 true\n"},
    {"body_error_completes_the_generator",
     R "function* g() { yield 1; throw new Error('x'); } var it = g(); it.next();\n"
       "try { it.next(); } catch (e) { print(e.message); } print(r(it.next()));",
     "x\nundefined true\n"},
    {"completed_generator_rows",
     R "function* g() {} var it = g(); it.next();\n"
       "print(r(it.next()), r(it.return(3))); try { it.throw('t'); } catch (e) { print('thrown', e); }",
     "undefined true 3 true\nthrown t\n"},
    {"running_generator_cannot_be_resumed",
     R "var it; function* g() { it.next(); yield 1; } it = g();\n"
       "try { it.next(); } catch (e) { print(e.name, e.message); } print(r(it.next()));",
     "TypeError cannot invoke a running generator\nundefined true\n"},
    {"methods_need_a_generator",
     "function* g() {} var proto = protoOf(protoOf(g()));\n"
     "try { proto.next.call({}); } catch (e) { print(e.name, e.message); }",
     "TypeError not a generator\n"},
    {"delegation_hands_out_inner_results_unchanged",
     "var res = { value: 'x', done: false };\n"
     "var inner = { next() { return res; } }; inner[sym.iterator] = function () { return this; };\n"
     "function* g() { yield* inner; } var it = g(); print(it.next() === res);",
     "true\n"},
    {"throw_during_delegation_goes_to_the_inner_iterator",
     "var inner = { next() { return { value: 1, done: false }; },\n"
     "  throw(v) { print('inner throw', v); return { value: 't', done: true }; } };\n"
     "inner[sym.iterator] = function () { return this; };\n"
     "function* g() { var x = yield* inner; print('delegate done', x); return 'end'; }\n"
     "var it = g(); it.next(); var res = it.throw('e'); print(res.value, res.done);",
     "inner throw e\ndelegate done t\nend true\n"},
    {"return_during_delegation_closes_the_inner_iterator",
     "var inner = { next() { return { value: 1, done: false }; },\n"
     "  return(v) { print('inner return', v); return { value: v, done: true }; } };\n"
     "inner[sym.iterator] = function () { return this; };\n"
     "function* g() { try { yield* inner; } finally { print('outer finally'); } }\n"
     "var it = g(); it.next(); var res = it.return(4); print(res.value, res.done);",
     "inner return 4\nouter finally\n4 true\n"},
    {"delegation_to_a_generator",
     "function* a() { var x = yield 1; print('a got', x); return 'ra'; }\n"
     "function* b() { var y = yield* a(); print('b got', y); yield 2; }\n"
     "var it = b(); var s = ''; for (var v of it) s += v + ';'; print(s);",
     "a got undefined\nb got ra\n1;2;\n"},
    {"for_of_break_closes_the_generator",
     "function* g() { try { yield 1; yield 2; } finally { print('closed'); } }\n"
     "for (var v of g()) { print(v); break; }",
     "1\nclosed\n"},
    {"prototype_chain_and_tags",
     "function* g() {} var GP = protoOf(g.prototype); var GFP = protoOf(g);\n"
     "print(GP[Symbol.toStringTag], GFP[Symbol.toStringTag], GFP.prototype === GP, GP.constructor === GFP);\n"
     "print(typeof g, GFP.constructor.name, GFP.constructor.length, protoOf(GFP.constructor) === Function);\n"
     "var it = g(); print(typeof GeneratorFunction, it[Symbol.iterator]() === it);\n"
     "print(GP.next.length, GP.next.name, GP.return.name, GP.throw.name);",
     "Generator GeneratorFunction true true\nfunction GeneratorFunction 1 true\nundefined true\n1 next return throw\n"},
    {"async_prototypes",
     "async function f() {} async function* ag() {} var AFP = protoOf(f); var AGFP = protoOf(ag);\n"
     "var AGP = AGFP.prototype; var AIP = protoOf(AGP);\n"
     "print(AFP[Symbol.toStringTag], AGFP[Symbol.toStringTag], AGP[Symbol.toStringTag]);\n"
     "print(AFP.constructor.name, AGFP.constructor.name, AGP.constructor === AGFP);\n"
     "print(AIP[Symbol.asyncIterator].call(5), protoOf(ag.prototype) === AGP, typeof AsyncFunction);",
     "AsyncFunction AsyncGeneratorFunction AsyncGenerator\nAsyncFunction AsyncGeneratorFunction true\n"
     "5 true undefined\n"},
};
// A new row in the table needs no other registration. Each one can be run alone through a filter,
// for example Protocol/Generators.PrintExpected/yields_then_returns.
INSTANTIATE_TEST_SUITE_P(Protocol, Generators, ::testing::ValuesIn(generator_snippets), name_of);

}  // namespace
