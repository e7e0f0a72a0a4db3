// Promises, async functions and async generators: the order in which their
// jobs run (a table of scripts and what they print once every job has run),
// the rejection tracker, and the native side (functions with data slots,
// JS_NewPromise).
#include <string>
#include <vector>

#include "tests/jsengine/script_support.h"

#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

// One row of a job-order table. The script and its jobs share one output text, and that text must
// equal expected exactly, newlines included, so a row checks order as well as values. The members
// are pointers to string literals, which live for the whole program, so gtest can copy rows
// freely.
struct job_snippet {
  const char* name;
  const char* src;
  const char* expected;  // printed lines; "!Name: message" when the script or a job threw
};

// Both tables below feed this one fixture. Each row is a test of its own and gets its own fixture
// object, so changes a script makes to a promise or a constructor do not reach the next row.
class JobOrder : public jstest::script_fixture, public ::testing::WithParamInterface<job_snippet> {
 protected:
  // Runs the script, then every pending job.
  std::string run_all(const std::string& src) {
    // Nothing queued has run when run returns: its result covers only the synchronous part of the
    // script. That is why "sync" comes before the reactions in the expected texts.
    std::string out = run(src);
    // When the script completes, run returns the same text that printed holds, so a difference
    // means an error was reported. The jobs queued before the throw are then left alone, and the
    // row compares the error text.
    if (out != printed) return out;  // the script itself threw
    std::string error;
    // A negative result means a job threw. Only the first line of the error is kept, so that a
    // stack trace after it cannot make the expected text depend on positions; with no newline,
    // find gives npos and substr takes the whole text. Output printed before the failure stays in
    // front of the "!", and no newline is added after the message.
    if (dvjs_run::drain_jobs(rt, &error) < 0) return printed + "!" + error.substr(0, error.find('\n'));
    return printed;
  }
};

TEST_P(JobOrder, PrintsInOrder) {
  const job_snippet& s = GetParam();
  // A rejected promise that nobody handles does not show up here by itself, so rows about
  // rejections print from a handler. The script is added to the failure message because the row
  // name alone does not show what ran.
  EXPECT_EQ(run_all(s.src), s.expected) << s.src;
}

// The row's name becomes the last part of the test name. gtest accepts only letters, digits and
// underscores there and needs the names within one instantiation to be unique, so a new row must
// keep to both.
std::string name_of(const ::testing::TestParamInfo<job_snippet>& info) { return info.param.name; }

// Rows for promises and their combinators. In the row that resolves with a promise, the queue
// starts as a1 and the job that calls then on the inner promise. a1 queues a2, the then call
// queues the outer promise's resolution, a2 queues a3, and that resolution queues b: hence a1, a2,
// a3, b. In the finally row, the callback that throws rejects its derived promise at once, while
// the two that return normally first wait on another promise, so "o over" comes before "f 1" and
// "r 2".
const job_snippet promise_snippets[] = {
    {"reactions_run_in_registration_order_after_the_script",
     "var p = Promise.resolve(1); p.then(v => print('a', v)); p.then(v => print('b', v)); print('sync');",
     "sync\na 1\nb 1\n"},
    {"then_on_settled_promise_queues_before_a_later_settlement",
     "var r; var p1 = new Promise(res => { r = res; }); var p2 = Promise.resolve();\n"
     "p1.then(() => print('p1')); p2.then(() => print('p2')); r();",
     "p2\np1\n"},
    {"resolving_with_a_promise_takes_two_extra_jobs",
     "Promise.resolve().then(() => print('a1')).then(() => print('a2')).then(() => print('a3'));\n"
     "new Promise(res => res(Promise.resolve())).then(() => print('b'));",
     "a1\na2\na3\nb\n"},
    {"thenable_getter_sync_then_call_in_a_job",
     "var obj = { get then() { print('get'); return function (res) { print('call'); res(5); }; } };\n"
     "new Promise(r => { r(obj); print('resolved'); }).then(v => print('v', v)); print('sync');",
     "get\nresolved\nsync\ncall\nv 5\n"},
    {"first_resolution_wins",
     "new Promise((res, rej) => { res(1); res(2); rej(3); }).then(v => print('value', v), e => print('no'));",
     "value 1\n"},
    {"self_resolution_rejects",
     "var r; var p = new Promise(res => { r = res; }); r(p);\n"
     "p.catch(e => print(e.name, e.message));",
     "TypeError promise self resolution\n"},
    {"throwing_then_getter_rejects",
     "var o = { get then() { throw 'bad'; } }; Promise.resolve(o).catch(e => print('rejected', e));\n"
     "Promise.resolve({then: 4}).then(v => print('plain', v.then));",
     "rejected bad\nplain 4\n"},
    {"executor_throw_rejects", "new Promise(() => { throw 'x'; }).catch(e => print('caught', e));", "caught x\n"},
    {"non_callable_handlers_pass_through",
     "Promise.resolve(3).then(5).then(v => print('v', v)); Promise.reject(4).then(null, 'x').catch(e => print('e', "
     "e));",
     "v 3\ne 4\n"},
    {"then_on_plain_object", "try { Promise.prototype.then.call({}); } catch (e) { print(e.message); }",
     "Promise object expected\n"},
    {"catch_calls_then_of_any_object",
     "var o = { then(a, b) { print(typeof a, typeof b); return 'r'; } };\n"
     "print(Promise.prototype.catch.call(o, function () {}));",
     "undefined function\nr\n"},
    {"constructor_needs_new_and_a_function",
     "try { Promise(function () {}); } catch (e) { print(e.message); }\n"
     "try { new Promise(1); } catch (e) { print(e.message); }",
     "must be called with new\nnot a function\n"},
    {"finally_passes_values_and_reasons_through",
     "Promise.resolve(1).finally(() => 9).then(v => print('f', v));\n"
     "Promise.reject(2).finally(() => print('cleanup')).catch(e => print('r', e));\n"
     "Promise.resolve(3).finally(() => { throw 'over'; }).catch(e => print('o', e));",
     "cleanup\no over\nf 1\nr 2\n"},
    {"finally_with_species_undefined_uses_the_intrinsic_promise",
     "var p = Promise.resolve(6); p.constructor = undefined;\n"
     "p.finally(() => print('ran')).then(v => print('v', v));",
     "ran\nv 6\n"},
    {"all_fulfils_in_index_order",
     "var a = {};\n"
     "a[sym.iterator] = function* () { yield Promise.resolve(1); yield 2; yield new Promise(r => r(3)); };\n"
     "Promise.all(a).then(v => print(v.length, v[0], v[1], v[2]));\n"
     "var e = {}; e[sym.iterator] = function* () {}; Promise.all(e).then(v => print('empty', v.length));",
     "empty 0\n3 1 2 3\n"},
    {"all_rejects_with_the_first_rejection",
     "var a = {}; a[sym.iterator] = function* () { yield 1; yield Promise.reject('no'); };\n"
     "Promise.all(a).then(v => print('yes'), e => print('rejected', e));",
     "rejected no\n"},
    {"allSettled_objects_in_order",
     "var a = {}; a[sym.iterator] = function* () { yield Promise.reject(1); yield 2; };\n"
     "Promise.allSettled(a).then(v => { for (var i = 0; i < 2; i++) { var s = ''; for (var k in v[i]) s += k + '=' + "
     "v[i][k] + ' '; print(s); } });",
     "status=rejected reason=1 \nstatus=fulfilled value=2 \n"},
    {"any_of_nothing_rejects_with_an_empty_aggregate",
     "var e = {}; e[sym.iterator] = function* () {};\n"
     "Promise.any(e).catch(err => print(err.name, err.errors.length,\n"
     "                                  Object.prototype.hasOwnProperty.call(err, 'message')));",
     "AggregateError 0 false\n"},
    {"any_takes_the_first_fulfilment",
     "var a = {}; a[sym.iterator] = function* () { yield Promise.reject(1); yield Promise.resolve(2); };\n"
     "Promise.any(a).then(v => print('any', v));",
     "any 2\n"},
    {"race_settles_with_the_first",
     "var a = {}; a[sym.iterator] = function* () { yield new Promise(() => {}); yield Promise.resolve('fast'); };\n"
     "Promise.race(a).then(v => print('race', v));",
     "race fast\n"},
    {"combinators_need_an_object_this_and_a_working_capability",
     "try { Promise.all.call(1, {}); } catch (e) { print(e.message); }\n"
     "try { Promise.all.call(function (ex) {}, {}); } catch (e) { print(e.message); }\n"
     "Promise.all(5).catch(e => print(e.message));",
     "not an object\nnot a function\nvalue is not iterable\n"},
    {"element_function_counts_once_and_allSettled_sides_separately",
     "function Fake(ex) { ex(v => print('resolved', v.length, typeof v[0] == 'object' ? v[0].status + ':' + "
     "('value' in v[0] ? v[0].value : v[0].reason) : v[0]), e => print('rejected')); }\n"
     "Fake.resolve = v => ({ then(ok, bad) { ok(v); ok(v + 1); bad(v); } });\n"
     "var a = {}; a[sym.iterator] = function* () { yield 7; };\n"
     "Promise.all.call(Fake, a); Promise.allSettled.call(Fake, a);",
     "rejected\nresolved 1 7\nresolved 1 rejected:7\n"},
    {"capability_executor_called_twice",
     "function C(ex) { ex(function () {}, function () {}); try { ex(1, 2); } catch (e) { print(e.message); } }\n"
     "Promise.resolve.call(C, 1); print('ok');",
     "resolving function already set\nok\n"},
    {"species_must_be_a_constructor",
     "var p = Promise.resolve(); p.constructor = {}; p.constructor[Symbol.species] = 5;\n"
     "try { p.then(); } catch (e) { print(e.message); }\n"
     "p.constructor = 1; try { p.then(); } catch (e) { print(e.message); }",
     "not a constructor\nnot an object\n"},
};
// The prefix keeps these tests apart from the Async ones, which use the same fixture and test
// body. A single row can be selected as Promises/JobOrder.PrintsInOrder/first_resolution_wins.
INSTANTIATE_TEST_SUITE_P(Promises, JobOrder, ::testing::ValuesIn(promise_snippets), name_of);

// Rows for async functions, async generators and for await. In the first row, f runs up to its
// first await inside the call, so the queue starts as the resumption of f, then p1. Printing f2
// queues the next resumption behind p1, and p1 queues p2 behind that: f2, p1, f3, p2. Awaiting a
// native promise costs one job as well, so "after await" precedes "a". Generator requests made
// before any job runs are answered one by one, so four next calls on a body with two yields and a
// return give 1, 2, 3 and then undefined.
const job_snippet async_snippets[] = {
    {"async_function_and_reactions_interleave",
     "async function f() { print('f1'); await null; print('f2'); await null; print('f3'); }\n"
     "f(); Promise.resolve().then(() => print('p1')).then(() => print('p2')); print('sync');",
     "f1\nsync\nf2\np1\nf3\np2\n"},
    {"await_of_a_native_promise_takes_one_job",
     "async function f() { await Promise.resolve(); print('after await'); }\n"
     "f(); Promise.resolve().then(() => print('a')).then(() => print('b'));",
     "after await\na\nb\n"},
    {"async_without_await_still_settles_through_a_job",
     "async function f() { print('body'); return 1; } f().then(v => print('then', v)); print('sync');",
     "body\nsync\nthen 1\n"},
    {"awaiting_a_rejection_throws_at_the_await",
     "async function f() { try { await Promise.reject(new Error('x')); } catch (e) { print('caught', e.message); }"
     " return 2; }\n"
     "f().then(v => print('done', v));",
     "caught x\ndone 2\n"},
    {"uncaught_error_rejects_the_promise",
     "async function f() { throw new TypeError('t'); } f().catch(e => print(e.name, e.message)); print('sync');",
     "sync\nTypeError t\n"},
    {"failed_await_set_up_is_not_caught_by_the_body",
     "var p = Promise.resolve(1); Object.defineProperty(p, 'constructor', { get() { throw 'ctor'; } });\n"
     "async function f() { try { await p; } catch (e) { print('body caught'); } return 'end'; }\n"
     "f().then(v => print('fulfilled', v), e => print('rejected', e));",
     "rejected ctor\n"},
    {"await_a_thenable", "async function f() { var v = await { then(r) { r(42); } }; print('got', v); } f();",
     "got 42\n"},
    {"async_generator_requests_settle_in_call_order",
     "async function* g() { yield 1; yield 2; return 3; }\n"
     "var it = g(); for (var i = 0; i < 4; i++) it.next().then(r => print(r.value, r.done));",
     "1 false\n2 false\n3 true\nundefined true\n"},
    {"async_generator_awaits_inside_the_body",
     "async function* g() { var x = await Promise.resolve(10); yield x + 1; }\n"
     "var it = g(); it.next().then(r => print(r.value, r.done)); it.next().then(r => print(r.value, r.done));\n"
     "print('sync');",
     "sync\n11 false\nundefined true\n"},
    {"async_generator_throw_on_a_fresh_one_skips_the_body",
     "async function* g() { print('body'); yield 1; }\n"
     "var it = g(); it.throw('e').catch(e => print('rejected', e)); it.next().then(r => print(r.value, r.done));",
     "rejected e\nundefined true\n"},
    {"async_generator_return_waits_for_its_operand",
     "async function* g() {}\n"
     "var it = g(); it.next().then(r => print('n1', r.done));\n"
     "it.return(Promise.resolve(7)).then(r => print('ret', r.value, r.done));\n"
     "it.next().then(r => print('n2', r.value, r.done));\n"
     "it.return(Promise.reject('r')).catch(e => print('rej', e));",
     "n1 true\nret 7 true\nn2 undefined true\nrej r\n"},
    {"async_generator_body_error_rejects_then_completes",
     "async function* g() { yield 1; throw 'boom'; }\n"
     "var it = g(); for (var i = 0; i < 3; i++) it.next().then(r => print(r.value, r.done), e => print('err', e));",
     "1 false\nerr boom\nundefined true\n"},
    {"async_generator_method_on_another_value_rejects",
     "async function* g() {} var proto = protoOf(protoOf(g()));\n"
     "proto.next.call({}).catch(e => print(e.name, e.message));",
     "TypeError not an AsyncGenerator object\n"},
    {"async_generator_return_at_a_yield_runs_finally",
     "async function* g() { try { yield 1; yield 2; } finally { print('cleanup'); } }\n"
     "var it = g(); it.next().then(r => { print(r.value); return it.return(5); }).then(r => print(r.value, r.done));",
     "1\ncleanup\n5 true\n"},
    {"for_await_over_a_sync_iterable_of_promises",
     "var src = {}; src[sym.iterator] = function* () { yield Promise.resolve('a'); yield 'b'; };\n"
     "async function f() { for await (var x of src) print(x); print('end'); } f();",
     "a\nb\nend\n"},
    {"iterator_acquisition_errors",
     "async function f(o) { try { for await (var x of o); } catch (e) { print(e.name, e.message); } }\n"
     "var a = {}; a[Symbol.asyncIterator] = 5; f(a);\n"
     "var b = {}; b[Symbol.iterator] = 5; f(b);\n"
     "var c = {}; c[Symbol.asyncIterator] = () => 3; f(c);\n"
     "try { for (var y of {}); } catch (e) { print(e.message); }",
     "TypeError value is not iterable\nTypeError not a function\nTypeError not an object\nvalue is not iterable\n"},
    {"for_await_over_an_async_generator",
     "async function* g() { yield 1; yield 2; }\n"
     "async function f() { var s = 0; for await (var x of g()) s += x; print('sum', s); } f();",
     "sum 3\n"},
    {"async_from_sync_without_return_or_throw",
     "var sync = { next() { return { value: 1, done: false }; } };\n"
     "var src = {}; src[sym.iterator] = () => sync;\n"
     "async function* g() { yield* src; }\n"
     "var it = g(); it.next().then(r => print('next', r.value, r.done));\n"
     "it.return(9).then(r => print('return', r.value, r.done));",
     "next 1 false\nreturn 9 true\n"},
    {"async_from_sync_throw_without_a_throw_method_rejects_with_the_value",
     "var sync = { next() { return { value: 1, done: false }; } };\n"
     "var src = {}; src[sym.iterator] = () => sync;\n"
     "async function* g() { yield* src; }\n"
     "var it = g(); it.next(); it.throw('t').then(r => print('no'), e => print('thrown', e));",
     "thrown t\n"},
};
// Row names need to be unique only within this table, since the Async prefix separates them from
// the promise rows.
INSTANTIATE_TEST_SUITE_P(Async, JobOrder, ::testing::ValuesIn(async_snippets), name_of);

// ---- the rejection tracker ---------------------------------------------------------------------------

class RejectionTracker : public jstest::script_fixture {
 protected:
  // The base set-up runs before rt is used. The fixture passes itself as the opaque pointer, so it
  // has to stay alive for as long as the runtime can report a rejection.
  void SetUp() override {
    jstest::script_fixture::SetUp();
    JS_SetHostPromiseRejectionTracker(rt, track, this);
  }
  // A static function, because the engine takes a plain function pointer and hands the fixture
  // back through opaque. The engine calls it with is_handled false when a promise is rejected with
  // no handler attached, and with true when such a promise gets its first handler later. The
  // reason is borrowed for the call, so it is turned into text here and not freed.
  static void track(JSContext* ctx, JSValueConst, JSValueConst reason, JS_BOOL is_handled, void* opaque) {
    auto* self = static_cast<RejectionTracker*>(opaque);
    self->calls.push_back((is_handled ? "handled " : "unhandled ") + jstest::utf8(ctx, reason));
  }
  // The reports in the order they came, such as "unhandled a". They add up over several runs
  // within one test until the test clears them.
  std::vector<std::string> calls;
};

TEST_F(RejectionTracker, SeesUnhandledThenHandled) {
  // The report comes during the run itself, at the moment of rejection; no job has been drained
  // yet.
  EXPECT_EQ(run("var p = Promise.reject('a');"), "");
  EXPECT_EQ(calls, (std::vector<std::string>{"unhandled a"}));
  EXPECT_EQ(run("p.then(null, () => {}); p.catch(() => {});"), "");
  // Two handlers were attached but only one "handled" entry follows: the first one marks the
  // promise as handled, and the later catch changes nothing for the tracker.
  EXPECT_EQ(calls, (std::vector<std::string>{"unhandled a", "handled a"}));
  // a handler attached before the rejection: the tracker never hears of it
  calls.clear();
  EXPECT_EQ(run("var r; var q = new Promise((_, rej) => { r = rej; }); q.catch(() => {}); r('b');"), "");
  // This also runs the reactions that the earlier then and catch left queued. Their handlers
  // return normally, so the derived promises are fulfilled and add no report.
  EXPECT_EQ(dvjs_run::drain_jobs(rt, nullptr), 0);
  EXPECT_TRUE(calls.empty());
  // the derived promise of a then without a rejection handler is rejected
  // unhandled in its turn, from a job
  EXPECT_EQ(run("Promise.reject('c').then(() => {});"), "");
  // Attaching any reaction counts as handling, even a then with only a fulfilment callback, so the
  // original promise is already reported as handled before a job runs.
  EXPECT_EQ(calls, (std::vector<std::string>{"unhandled c", "handled c"}));
  EXPECT_EQ(dvjs_run::drain_jobs(rt, nullptr), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"unhandled c", "handled c", "unhandled c"}));
}

TEST_F(RejectionTracker, AsyncFunctionErrors) {
  EXPECT_EQ(run("async function f() { await null; throw 'late'; } f();"), "");
  // The function is suspended at its await and has not reached the throw, so there is nothing to
  // report until the jobs run. The error then rejects the promise f() returned, which has no
  // handler.
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(dvjs_run::drain_jobs(rt, nullptr), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"unhandled late"}));
}

// ---- the native side -----------------------------------------------------------------------------------

using PromiseNative = jstest::script_fixture;

TEST_F(PromiseNative, DataFunctionAndNewPromise) {
  // Plain integers carry no reference count, so the array needs no freeing afterwards.
  JSValue data[2] = {JS_NewInt32(ctx, 40), JS_NewInt32(ctx, 2)};
  JSValue f = JS_NewCFunctionData(
      ctx,
      [](JSContext* c, JSValueConst, int, JSValueConst*, int magic, JSValue* d) {
        // The slots are read as integers without a tag check, which holds only because both were
        // made with JS_NewInt32. The sum is 40 + 2 + 3 = 45, the 3 being the magic number.
        return JS_NewInt32(c, JS_VALUE_GET_INT(d[0]) + JS_VALUE_GET_INT(d[1]) + magic);
      },
      2, 3, 2, data);
  // Setting the property takes over the reference to f, so the test must not free it. The same
  // goes for np below.
  JS_SetPropertyStr(ctx, ctx->global_obj, "df", f);
  EXPECT_EQ(run("print(df(), df.length, '[' + df.name + ']');"), "45 2 []\n");

  // a promise made by native code, settled from native code
  JSValue funcs[2];
  // funcs receives the resolving function at index 0 and the rejecting one at index 1. The caller
  // owns both and has to free both, even though only the first is called.
  JSValue p = JS_NewPromise(ctx, funcs);
  ASSERT_FALSE(JS_IsException(p));
  JS_SetPropertyStr(ctx, ctx->global_obj, "np", p);
  // The promise is still pending, so the reaction is only recorded and the run prints nothing but
  // the prototype comparison.
  EXPECT_EQ(run("np.then(v => print('native', v)); print(protoOf(np) === Promise.prototype);"), "true\n");
  JSValue v = JS_NewInt32(ctx, 8);
  // Resolving queues the reaction and does not run it, so the handler prints only in the drain
  // below. The call's result is freed as any owned value is; the argument is an integer and needs
  // no release.
  JS_FreeValue(ctx, JS_Call(ctx, funcs[0], JS_UNDEFINED, 1, &v));
  JS_FreeValue(ctx, funcs[0]);
  JS_FreeValue(ctx, funcs[1]);
  EXPECT_EQ(dvjs_run::drain_jobs(rt, nullptr), 0);
  // Each run starts with an empty text, so the output of the first script is gone, while what jobs
  // print later is added to the last run's output.
  EXPECT_EQ(printed, "true\nnative 8\n");
}

// The script ends by clearing kept and it, so that the globals no longer hold the promise and the
// generator and only the references among the objects themselves could keep them.
TEST_F(PromiseNative, PendingCyclesAreCollected) {
  // an async function stopped forever at an await, a generator that holds
  // itself and a pending promise whose reaction holds it leave nothing
  // behind once collected (the fixture checks the leak report)
  EXPECT_EQ(run("async function f() { var self = f; await new Promise(() => {}); }\n"
                "var kept = f();\n"
                "function* g() { var me = it; yield me; } var it = g(); it.next();\n"
                "async function* ag() { await new Promise(() => {}); } ag().next();\n"
                "(function () { var q = new Promise(() => {}); q.then(() => q); })();\n"
                "kept = null; it = null;"),
            "");
  // Draining first makes sure no queued job still holds one of these objects when the collector
  // runs.
  EXPECT_EQ(dvjs_run::drain_jobs(rt, nullptr), 0);
  // Reference counting alone cannot free objects that refer to each other, so the cycle collector
  // has to be run explicitly here.
  JS_RunGC(rt);
}

}  // namespace
