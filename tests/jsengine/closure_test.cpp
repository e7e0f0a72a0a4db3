// Closures: the own properties every new function object gets (their order,
// attributes and values, for each kind of function, for the first closure
// of a code and the ones made after it), and the variables closures capture
// (shared with the frame and with each other, alive after the frame ends,
// one per iteration for let, in generators and async functions).
#include <string>

#include "tests/jsengine/script_support.h"

namespace {

class Closures : public jstest::script_fixture {
 protected:
  // What the script printed, its promise jobs run to the end.
  std::string run_all(const char* src) {
    run(src);  // leaves its output in printed
    JSContext* job_ctx;
    while (JS_ExecutePendingJob(rt, &job_ctx) > 0) {
    }
    return printed;
  }
};

// describe(f): the own keys of f in order with their attributes (w, e, c; o
// for an object value), then its name, its length, and whether it
// constructs. Each row makes its function three times through one maker, so
// that the first closure of a code and the next ones are compared.
const char* const describe_src =
    "function attrs(o) { return Reflect.ownKeys(o).map(function (k) {"
    "  var d = Object.getOwnPropertyDescriptor(o, k);"
    "  return String(k) + ':' + (d.writable ? 'w' : '') + (d.enumerable ? 'e' : '') + (d.configurable ? 'c' : '')"
    "    + (typeof d.value == 'object' ? 'o' : ''); }).join(' '); }\n"
    "function constructs(f) { try { Reflect.construct(String, [], f); return 'new'; } catch (e) { return 'call'; } }\n"
    "function describe(f) {"
    "  return attrs(f) + ' | ' + JSON.stringify(f.name) + ' ' + f.length + ' ' + constructs(f); }\n"
    "function thrice(mk) { var a = mk(), b = mk(), c = mk(); var da = describe(a);"
    "  if (describe(b) !== da || describe(c) !== da) return 'differ: ' + da + ' / ' + describe(b);"
    "  if (a === b) return 'same object'; return da; }\n";

TEST_F(Closures, OwnPropertiesInOrderWithTheirAttributes) {
  struct row {
    const char* maker;  // returns a new function each call
    const char* expected;
  };
  const row rows[] = {
      {"function () { return function f(a, b) {}; }", "length:c name:c prototype:wo | \"f\" 2 new"},
      {"function () { return function (a, b = 1, c) {}; }", "length:c name:c prototype:wo | \"\" 1 new"},
      {"function () { return function (...r) {}; }", "length:c name:c prototype:wo | \"\" 0 new"},
      {"function () { var g = function (x) {}; return g; }", "length:c name:c prototype:wo | \"g\" 1 new"},
      {"function () { var g; g = function (x) {}; return g; }", "length:c name:c prototype:wo | \"g\" 1 new"},
      {"function () { var g = function h() {}; return g; }", "length:c name:c prototype:wo | \"h\" 0 new"},
      {"function () { return (x, y) => x; }", "length:c name:c | \"\" 2 call"},
      {"function () { var a = () => 0; return a; }", "length:c name:c | \"a\" 0 call"},
      {"function () { return { m(x) {} }.m; }", "length:c name:c | \"m\" 1 call"},
      {"function () { return { m: function () {} }.m; }", "length:c name:c prototype:wo | \"m\" 0 new"},
      {"function () { return { 7: function () {}, 'a b': () => 0 }[7]; }",
       "length:c name:c prototype:wo | \"7\" 0 new"},
      {"function () { return { 'a b': () => 0 }['a b']; }", "length:c name:c | \"a b\" 0 call"},
      {"function () { return { ['k' + 1]: function () {} }.k1; }", "length:c name:c prototype:wo | \"k1\" 0 new"},
      {"function () { var s = Symbol('d'); var o = { [s]: function () {} }; return o[s]; }",
       "length:c name:c prototype:wo | \"[d]\" 0 new"},
      {"function () { var s = Symbol(); var o = { [s]: () => 0 }; return o[s]; }", "length:c name:c | \"\" 0 call"},
      {"function () { return Object.getOwnPropertyDescriptor({ get p() { return 1; } }, 'p').get; }",
       "length:c name:c | \"get p\" 0 call"},
      {"function () { return function* g(a) {}; }", "length:c name:c prototype:wo | \"g\" 1 call"},
      {"function () { var g = function* () {}; return g; }", "length:c name:c prototype:wo | \"g\" 0 call"},
      {"function () { return async function af(a, b) {}; }", "length:c name:c | \"af\" 2 call"},
      {"function () { var af = async () => 0; return af; }", "length:c name:c | \"af\" 0 call"},
      {"function () { return async function* ag() {}; }", "length:c name:c prototype:wo | \"ag\" 0 call"},
      {"function () { return class K { m() {} }; }", "length:c name:c prototype:o | \"K\" 0 new"},
      {"function () { return class { static name() {} }; }", "length:c name:wc prototype:o | undefined 0 new"},
      {"function () { return new Function('a', 'b', 'return a'); }",
       "length:c name:c prototype:wo | \"anonymous\" 2 new"},
  };
  ASSERT_EQ(run(describe_src), "");
  for (const row& r : rows) {
    EXPECT_EQ(run(std::string("print(thrice(") + r.maker + "));"), std::string(r.expected) + "\n") << r.maker;
  }
}

// The prototype made at its first read names its own function and is one
// per closure; a generator's prototype object is one per closure with the
// generator prototype behind it. Changing one closure's properties (its
// first one included, whose shape later closures start from) leaves the
// others as made.
TEST_F(Closures, PrototypesAndChangesStayWithTheirClosure) {
  const char* const rows[][2] = {
      {"function mk() { return function () {}; } var a = mk(), b = mk();"
       "print(a.prototype.constructor === a, b.prototype.constructor === b, a.prototype !== b.prototype,"
       " Object.getPrototypeOf(a.prototype) === Object.prototype, Object.keys(a.prototype).length);",
       "true true true true 0\n"},
      {"function mk() { return function* () {}; } var a = mk(), b = mk();"
       "var G = Object.getPrototypeOf(function* () {}).prototype;"
       "print(a.prototype !== b.prototype, Object.getPrototypeOf(a.prototype) === G,"
       " a.prototype.constructor === G.constructor);",
       "true true true\n"},
      {"function mk() { return function (x) {}; } var a = mk(); print(delete a.prototype); delete a.name; a.extra = 1;"
       "Object.defineProperty(a, 'name', { value: 'n', enumerable: true }); var b = mk();"
       "print(Object.getOwnPropertyNames(a).join(), a.name, Object.getOwnPropertyNames(b).join(), b.name === '',"
       " Object.getOwnPropertyDescriptor(b, 'name').enumerable);",
       "false\nlength,prototype,extra,name n length,name,prototype true false\n"},
      {"function mk() { return function () {}; } var a = mk(), b = mk(); delete a.length; delete a.name;"
       "a.prototype = 5; print(a.length, a.name, a.prototype, b.length, JSON.stringify(b.name), typeof b.prototype,"
       " Object.getOwnPropertyNames(a).join());",
       "0  5 0 \"\" object prototype\n"},
      {"function mk() { return function () {}; } var a = mk();"
       "Object.defineProperty(a, 'prototype', { writable: false }); var b = mk(); b.prototype = 7;"
       "print(Object.getOwnPropertyDescriptor(a, 'prototype').writable, b.prototype, typeof a.prototype);",
       "false 7 object\n"},
      {"function mk() { return () => 0; } var a = mk(); Object.freeze(a); var b = mk(); b.x = 1;"
       "print(Object.isFrozen(a), Object.isFrozen(b), b.x, Object.isExtensible(b));",
       "true false 1 true\n"},
  };
  for (const auto& r : rows) EXPECT_EQ(run(r[0]), r[1]) << r[0];
}

// Captured variables: one variable seen and changed through every closure
// and its own frame, before and after the frame returns; a fresh one per
// iteration for let; parameters, the arguments object and nested closures;
// generator and async frames that suspend and resume between the reads.
TEST_F(Closures, CapturedVariablesAreSharedAndOutliveTheirFrame) {
  const char* const rows[][2] = {
      {"function mk() { var n = 0; var inc = function () { return ++n; }, get = () => n;"
       " inc(); n += 10; return [inc, get, function () { return n; }]; }"
       "var p = mk(), q = mk(); p[0](); print(p[1](), p[2](), q[1]());",
       "12 12 11\n"},
      {"function mk(a, b) { var f = () => a + b, g = (x) => { a = x; }; g(5); b = 1; return [f, g]; }"
       "var p = mk(1, 2); print(p[0]()); p[1](7); print(p[0]());",
       "6\n8\n"},
      {"function mk(a) { var f = () => a; arguments[0] = 9; return f; } print(mk(1)());", "9\n"},
      {"function mk(a) { 'use strict'; var f = () => a; arguments[0] = 9; return f; } print(mk(1)());", "1\n"},
      {"var fs = []; for (let i = 0; i < 3; i++) { fs.push(() => i, function (v) { i = v; }); }"
       "fs[3](20); print(fs[0](), fs[2](), fs[4]());",
       "0 20 2\n"},
      {"var fs = []; for (let i = 0, j = 10; i < 3; i++, j--) fs.push(() => i + ':' + j);"
       "print(fs.map(f => f()).join());",
       "0:10,1:9,2:8\n"},
      {"var fs = []; for (const k of ['a', 'b']) { let m = k + k; fs.push(() => k + m); } print(fs[0](), fs[1]());",
       "aaa bbb\n"},
      {"var fs = []; for (var i = 0; i < 3; i++) { let j = i; fs.push(() => j * 10 + i); } print(fs[0](), fs[2]());",
       "3 23\n"},
      {"function outer() { var x = 1; function mid() { var y = 2; return function () { return ++x + y++; }; }"
       " var a = mid(), b = mid(); return [a, b, () => x]; }"
       "var p = outer(); print(p[0](), p[0](), p[1](), p[2]());",
       "4 6 6 4\n"},
      {"function* g() { var n = 0; var f = () => n; while (true) { n++; yield f; } }"
       "var it = g(); var f1 = it.next().value; var f2 = it.next().value; print(f1(), f2(), f1 === f2);"
       "it.return(); print(f1());",
       "2 2 true\n2\n"},
      {"function* g() { for (let i = 0; i < 3; i++) yield () => i; }"
       "print([...g()].map(f => f()).join());",
       "0,1,2\n"},
      {"var fs = []; async function a() { let v = 1; fs.push(() => v); await null; v = 2; fs.push(() => v); await null;"
       " v = 3; } a().then(() => print(fs[0](), fs[1](), fs.length)); print(fs[0](), fs.length);",
       "1 1\n3 3 2\n"},
      {"function mk() { var n = 0; try { return () => n; } finally { n = 5; } } print(mk()());", "5\n"},
      {"function mk() { var a = 1, b = 2, c = 3, d = 4, e = 5; return function () { return a + b + c + d + e; }; }"
       "var f = mk(), g = mk(); for (var i = 0; i < 20; i++) f['p' + i] = i; delete f.p3;"
       "print(f(), g(), f.p19, Object.keys(f).length, Object.keys(g).length);",
       "15 15 19 19 0\n"},
      {"var names = []; for (var i = 0; i < 70; i++) names.push('v' + i);"
       "var mk = new Function('var ' + names.map(function (n, i) { return n + ' = ' + i; }).join(', ') +"
       " '; return [function () { return ' + names.join(' + ') + '; }, function (x) { v69 = x; }];');"
       "var p = mk(), q = mk(); p[1](0); p[0].extra = 1; print(p[0](), q[0](), p[0].extra);",
       "2346 2415 1\n"},
      {"function mk() { var r = []; for (var i = 0; i < 200; i++) { var a = i, b = i * 2;"
       " r.push(function () { return a + b + i; }); } return r; } var r = mk(); print(r[0](), r[199]());",
       "797 797\n"},
  };
  for (const auto& r : rows) EXPECT_EQ(run_all(r[0]), r[1]) << r[0];
}

// A closure that runs out of memory while it takes its references (the
// first of its frame, making each; the next, sharing all but one) fails
// with "out of memory" and drops the references it took: each limit a few
// bytes above the last fails somewhere else on the way, up to the one where
// both closures are made, and the leak report at the end holds nothing.
TEST_F(Closures, RunningOutOfMemoryWhileCapturingDropsWhatWasTaken) {
  ASSERT_EQ(
      run_all("var names = []; for (var i = 0; i < 70; i++) names.push('v' + i);"
              "var mk = new Function('var w = 1, ' + names.map(function (n, i) { return n + ' = ' + i; }).join(', ')"
              " + '; var f = function () { return ' + names.join(' + ') + '; };'"
              " + ' return [f, function () { return f() + w + ' + names.join(' + ') + '; }];');"),
      "");
  int failed = 0;
  JSValue r = jstest::call_with_growing_limit(ctx, "mk", 0, nullptr, &failed);
  ASSERT_FALSE(JS_IsException(r));
  JS_SetPropertyStr(ctx, ctx->global_obj, "r", r);
  // a reference per variable for each closure: at least one failure each
  EXPECT_GT(failed, 71);
  EXPECT_EQ(run_all("print(r[0](), r[1]());"), "2415 4831\n");
}

// Closures whose captured variables hold themselves or each other (cycles
// through the references after their frames ended), with closures made
// before and after the first of their kind, are kept while reachable across
// collections and freed with their references once not: the leak report at
// the runtime's end holds nothing.
TEST_F(Closures, CapturedCyclesSurviveCollectionsUntilUnreachable) {
  const char* make =
      "function mk(k) { var self = function () { return self === f && k; }; var f = self;"
      "  var other = () => [n, self]; var n = k * 2; for (var i = 0; i < 3; i++) self['x' + i] = i; return self; }"
      "var kept = []; for (var i = 0; i < 40; i++) { var c = mk(i); if (i % 8 == 0) kept.push(c); }";
  ASSERT_EQ(run_all(make), "");
  JS_RunGC(rt);
  EXPECT_EQ(run_all("print(kept.map(function (f) { return f(); }).join(), kept[4].x2);"), "0,8,16,24,32 2\n");
  ASSERT_EQ(run_all("kept = null;"), "");
  JS_RunGC(rt);
  EXPECT_EQ(run_all("print(typeof mk(3), mk(5)());"), "function 5\n");
}

// Cycles an ending frame leaves in its captured variables (a function that
// calls itself or its siblings by name) are freed with the frame when
// nothing else holds them, and kept when anything outside still reaches
// them, also through another function of the same frame; what is kept is
// the collector's to free once dropped. Each row calls f 50 times with the
// collector held back and counts the objects left.
TEST_F(Closures, CyclesAnEndingFrameLeavesAreFreedWithIt) {
  enum fate { freed, kept, collected };  // collected: garbage the frame cannot see as such
  std::string many_vars, many_sum;       // more captured variables than the look takes
  for (int i = 0; i < 70; i++) {
    many_vars += "var v" + std::to_string(i) + " = n; ";
    many_sum += " + v" + std::to_string(i);
  }
  struct row {
    std::string f;
    const char* check;  // prints what the calls returned or left
    const char* expected;
    fate what;
  };
  const row rows[] = {
      {"function f(n) { function loop(i) { return i ? loop(i - 1) + 1 : 0; } return loop(n); }",
       "print(out.slice(0, 5).join())", "1,0,1,2,3", freed},
      {"function f(n) { var loop = function (i, a) { return i ? loop(i - 1, a + i) : a; }; return loop(n, 0); }",
       "print(out.slice(0, 5).join())", "1,0,1,3,6", freed},
      {"function f(n) { function ev(i) { return i ? od(i - 1) : 1; } function od(i) { return i ? ev(i - 1) : 0; }"
       " return ev(n); }",
       "print(out.slice(0, 5).join())", "0,1,0,1,0", freed},
      // reassigned: the earlier functions die by their counts, the last one with the frame
      {"function f(n) { var s = 0, l; for (var j = 0; j < 3; j++) { l = function (i) { return i ? l(i - 1) + j : 0; };"
       " s += l(n); } return s; }",
       "print(out.slice(0, 5).join())", "3,0,3,6,9", freed},
      // a function only an uncaptured slot held: the slots go before the look
      {"function f(n) { var g = function (i) { return i ? g(i - 1) + 2 : 0; }; var h = function () { return g(n); };"
       " return h(); }",
       "print(out.slice(0, 5).join())", "2,0,2,4,6", freed},
      {"function f(n) { var a = arguments; function loop(i) { return i ? loop(i - 1) : a[0]; } return loop(n); }",
       "print(out.slice(0, 5).join())", "1,0,1,2,3", freed},
      {"function f(n) { function loop(i) { return i ? loop(i - 1) + 1 : n; } return loop; }",
       "print(out[1](2), out[4](1), out[50](0))", "2 4 1", kept},
      {"function f(n) { function loop(i) { return i ? loop(i - 1) : n; } keep.push(loop); return n; }",
       "print(keep.length, keep[3](2), keep[50](5))", "51 2 1", kept},
      // held through another function of the frame, which alone is held from outside
      {"function f(n) { function loop(i) { return i ? loop(i - 1) : helper(); } function helper() { return n * 10; }"
       " function run() { return loop(2); } return run; }",
       "print(out[2](), out[3](), out[50]())", "10 20 10", kept},
      // the hold passed on along a chain: run, loop, helper, last, n
      {"function f(n) { function loop(i) { return i ? loop(i - 1) : helper(); } function helper() { return last() + 1; "
       "}"
       " function last() { return n; } function run() { return loop(2); } return run; }",
       "print(out[2](), out[3](), out[50]())", "2 3 2", kept},
      {"function f(n) { function loop(i) { return i ? loop(i - 1) : n; }"
       " return { run: function () { return loop(3); } }; }",
       "print(out[1].run(), out[50].run())", "0 1", kept},
      // the frame's one function, held through its variable by a function held from outside
      {"function f(n) { var g = function (i) { return i + n; }; keep.push(function () { return g; }); return g(1); }",
       "print(keep.length, keep[2]()(1), keep[50]()(2))", "51 2 3", kept},
      {"function f(n) { var fs = [function (i) { return i ? fs[1](i - 1) : n; }, function (i) { return fs[0](i); }];"
       " return fs[1]; }",
       "print(out[4](3), out[5](1))", "3 0", kept},
      // past the look's bounds: every reference is the collector's at once
      {"function f(n) { " + many_vars + "function loop(i) { return i ? loop(i - 1) : 0" + many_sum +
           "; } return loop; }",
       "print(out[2](2), out[3](1))", "70 140", kept},
      // the function holds itself through a property: not the frame's to free
      {"function f(n) { function loop(i) { return i ? loop(i - 1) : loop.base; } loop.base = n; loop.self = loop;"
       " return loop(n); }",
       "print(out.slice(0, 5).join())", "1,0,1,2,3", collected},
      // made by a frame that ended before: the call's frame sees no cycle of its own
      {"function f(n) { var t = function () { var loop = function (i) { return i ? loop(i - 1) : n; }; return loop; };"
       " return t()(n); }",
       "print(out.slice(0, 5).join())", "1,0,1,2,3", collected},
  };
  size_t threshold = rt->malloc_gc_threshold;
  for (const auto& r : rows) {
    JS_SetGCThreshold(rt, SIZE_MAX);  // no collection between the counts
    ASSERT_EQ(run(std::string("var keep = [];") + r.f + "var out = [f(1)];"), "") << r.f;
    JSMemoryUsage before, after;
    JS_ComputeMemoryUsage(rt, &before);
    ASSERT_EQ(run("for (var i = 0; i < 50; i++) out.push(f(i % 4));"), "") << r.f;
    JS_ComputeMemoryUsage(rt, &after);
    int64_t left = after.obj_count - before.obj_count;
    if (r.what == freed)
      EXPECT_LE(left, 1) << r.f;
    else
      EXPECT_GE(left, 50) << r.f;
    EXPECT_EQ(run(r.check), std::string(r.expected) + "\n") << r.f;
    if (r.what == collected) {
      JS_RunGC(rt);
      JS_ComputeMemoryUsage(rt, &after);
      EXPECT_LE(after.obj_count - before.obj_count, 1) << r.f;
    }
    ASSERT_EQ(run("out = keep = null;"), "");
    if (r.what == kept) {
      // the references that outlived their frame are on the collector's list
      JS_RunGC(rt);
      JS_ComputeMemoryUsage(rt, &after);
      EXPECT_LE(after.obj_count - before.obj_count, 1) << r.f;
    }
  }
  JS_SetGCThreshold(rt, threshold);
  JS_RunGC(rt);
}

// An inner function that calls itself by name dies with the frame that
// made it, and its object may serve the next closure of its code: only
// while nothing about it differs from a new closure's. Each row changes the
// first closure (twist), which still dies with its frame, and reads the
// same on the closures the next two calls make (probe): the value a new
// closure gives, then each time again.
TEST_F(Closures, AClosureThatDiedWithItsFrameServesTheNextOnlyAsNew) {
  struct row {
    const char* twist;  // on l, the frame's closure, before it is called
    const char* probe;  // of l, what the function returns
    const char* expected;
  };
  const row rows[] = {
      {"l.x = 1", "'x' in l", "true false false"},
      {"Object.defineProperty(l, 'length', { value: 9 })", "l.length", "9 1 1"},
      {"Object.defineProperty(l, 'name', { value: 'other' })", "l.name", "other loop loop"},
      {"delete l.name", "l.name", " loop loop"},
      {"seen.push(l.prototype)", "l.prototype === seen[0]", "true false false"},
      {"Object.preventExtensions(l)", "Object.isExtensible(l)", "false true true"},
      {"Object.freeze(l)", "Object.isFrozen(l)", "true false false"},
      {"held.set(l, 1)", "held.has(l)", "true false false"},
      {"l.call = 0", "typeof l.call", "number function function"},
  };
  ASSERT_EQ(run("var seen = [], held = new WeakMap();"), "");
  for (const auto& r : rows) {
    std::string src =
        std::string("var f = new Function(\"twist\", \"function loop(i) { return i ? loop(i - 1) : 0; }") +
        " var l = loop; if (twist) { " + r.twist + " } loop(3); return " + r.probe +
        ";\"); print(f(true), f(false), f(false));";
    EXPECT_EQ(run(src), std::string(r.expected) + "\n") << r.twist;
  }
}

// A frame with captured variables releases every slot it ends with in the
// same step as its references (its locals, the arguments it copied, what its
// operand stack holds at the end), also past the bounds of the cycle look:
// nothing else walks them afterwards. Each row's f makes objects only such
// slots hold; 50 calls with the collector held back must leave none.
TEST_F(Closures, AnEndingFrameWithCapturedVariablesReleasesEverySlot) {
  std::string many_vars, many_sum;  // more captured variables than the look takes
  for (int i = 0; i < 70; i++) {
    many_vars += "var v" + std::to_string(i) + " = n; ";
    many_sum += (i ? " + v" : "v") + std::to_string(i);
  }
  const std::string rows[] = {
      // an uncaptured local beside the captured ones
      "function f(n) { var q = { n: n }, c = n; function g() { return c + 1; } return g() ? q.n : -1; }",
      // past the look's bounds
      "function f(n) { " + many_vars + "var q = { n: n }; function g() { return " + many_sum +
          "; } return g() >= 0 ? q.n : -1; }",
      // arguments copied (fewer passed than declared), one of them captured
      "function h(a, b, c) { function g() { return b; } return g() === undefined ? a.n : -1; }"
      " function f(n) { return h({ n: n }); }",
      // the operand stack holds the callee and its argument at a tail return
      "function f(n) { function g(x) { return x.k === n ? x.k : -1; } return g({ k: n }); }",
      // a throw out of the frame
      "function h(n) { var q = [n]; function g() { return q; } g(); throw { n: n }; }"
      " function f(n) { try { h(n); } catch (e) { return e.n; } }",
  };
  size_t threshold = rt->malloc_gc_threshold;
  for (const std::string& f : rows) {
    JS_SetGCThreshold(rt, SIZE_MAX);  // no collection between the counts
    ASSERT_EQ(run(f + "var out = [f(1)];"), "") << f;
    JSMemoryUsage before, after;
    JS_ComputeMemoryUsage(rt, &before);
    ASSERT_EQ(run("for (var i = 0; i < 50; i++) out.push(f(i % 4));"), "") << f;
    JS_ComputeMemoryUsage(rt, &after);
    EXPECT_LE(after.obj_count - before.obj_count, 1) << f;
    EXPECT_EQ(run("print(out.slice(0, 5).join())"), "1,0,1,2,3\n") << f;
    ASSERT_EQ(run("out = null;"), "");
  }
  JS_SetGCThreshold(rt, threshold);
  JS_RunGC(rt);
}

}  // namespace
