// Proxy objects: forwarding, trap calls, the invariant checks of each
// operation (through the language operations and Object, and through
// Reflect over the same cases), revocation, call and construct.
#include "tests/jsengine/builtin_case_table.h"

#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::script_case;

// Runs short scripts in an engine context and compares each completion value, as text, with the
// text a table expects. Most tests hand a list of script and result pairs to run_cases, while the
// invariant tests walk a table of their own and join a set-up to an operation before each
// evaluation. The scripts of one test share a global scope and run in order, so a later script can
// read variables and classes that an earlier one declared. The last tests leave the tables and
// look at very long or endless proxy chains, two of them with help from the runtime's interrupt
// handler or its stack limit.
class proxy_test : public jstest::builtin_fixture {};

// One invariant: a set-up, the operation through the language or Object
// with its outcome, and the same operation through Reflect with its outcome.
struct invariant_case {
  // Joined directly in front of the operation and evaluated with it as one script, so it has to
  // end with a semicolon. It declares its names with var because the rows run one after another in
  // the same global scope, where a second let p would be a redeclaration error.
  const char* setup;
  // The last expression gives the result. Where the call would return the proxy itself, the text
  // often ends in "; 1", so an operation that wrongly succeeds shows up as a plain 1 and not as
  // the text of an object.
  const char* op;
  // The whole text is compared. A leading "!" stands for a thrown error with its name and message,
  // so a reworded engine message needs the same change here.
  const char* expected;
  // Not always the same arguments as op: several rows use the second slot for the accepting side
  // of the rule. With the trap that returns true over frozen, defining a as 2 through Object is
  // refused, while defining a as 1 through Reflect matches the target and passes.
  const char* reflect_op;
  // Differs from expected mostly where a trap answers false. Reflect hands that back as "false",
  // where Object.defineProperty or Object.setPrototypeOf throws. An answer that contradicts the
  // target throws through both.
  const char* reflect_expected;
};

// Targets: `frozen` holds a = 1 not writable, not configurable; `sealed_w`
// holds w = 1 writable but not configurable; `getless` has a
// non-configurable accessor g without getter and s without setter; `closed`
// is not extensible and holds c = 1 (configurable).
const char* const targets =
    "var frozen = {}; Object.defineProperty(frozen, 'a', {value: 1});"
    "var sealed_w = {}; Object.defineProperty(sealed_w, 'w', {value: 1, writable: true});"
    "var getless = {}; Object.defineProperty(getless, 'g', {set: function(v) {}});"
    "Object.defineProperty(getless, 's', {get: function() { return 1; }});"
    "var closed = {c: 1}; Object.preventExtensions(closed); void 0";

// A trap's answer is held against the real target after the trap has run. For sealed_w, claiming
// success for writable: false fails because the target's w is still writable, yet a claim of value
// 3 passes since a writable property may change its value. For closed, has may deny 'nothing',
// which the target lacks, but not c, which an object that is not extensible must go on reporting.
// Rows with a plain target such as {x: 1} show that configurable properties leave the trap more
// freedom.
const invariant_case invariants[] = {
    // getOwnPropertyDescriptor
    {"var p = new Proxy(frozen, {getOwnPropertyDescriptor: function() { return undefined; }});",
     "Object.getOwnPropertyDescriptor(p, 'a')", "!TypeError: proxy: inconsistent getOwnPropertyDescriptor",
     "Reflect.getOwnPropertyDescriptor(p, 'a')", "!TypeError: proxy: inconsistent getOwnPropertyDescriptor"},
    {"var p = new Proxy({}, {getOwnPropertyDescriptor: function() { return 1; }});",
     "Object.getOwnPropertyDescriptor(p, 'x')", "!TypeError: proxy: inconsistent getOwnPropertyDescriptor",
     "Reflect.getOwnPropertyDescriptor(p, 'x')", "!TypeError: proxy: inconsistent getOwnPropertyDescriptor"},
    {"var p = new Proxy({x: 1}, {getOwnPropertyDescriptor: function() { return {value: 2, configurable: false}; }});",
     "Object.getOwnPropertyDescriptor(p, 'x')", "!TypeError: proxy: inconsistent getOwnPropertyDescriptor",
     "Reflect.getOwnPropertyDescriptor(p, 'x')", "!TypeError: proxy: inconsistent getOwnPropertyDescriptor"},
    {"var p = new Proxy(closed, {getOwnPropertyDescriptor: function() { return {value: 5, configurable: true}; }});",
     "Object.getOwnPropertyDescriptor(p, 'zz')", "!TypeError: proxy: inconsistent getOwnPropertyDescriptor",
     "Reflect.getOwnPropertyDescriptor(p, 'zz')", "!TypeError: proxy: inconsistent getOwnPropertyDescriptor"},
    {"var p = new Proxy({x: 1}, {getOwnPropertyDescriptor: function(t, k) {"
     " return {value: k + '!', writable: false, enumerable: true, configurable: true}; }});",
     "var d = Object.getOwnPropertyDescriptor(p, 'x'); [d.value, d.writable, d.enumerable].join()", "x!,false,true",
     "var d = Reflect.getOwnPropertyDescriptor(p, 'x'); d.value", "x!"},
    // ownKeys
    {"var p = new Proxy({}, {ownKeys: function() { return ['a', 'a']; }});", "Object.keys(p)",
     "!TypeError: proxy: duplicate property", "Reflect.ownKeys(p)", "!TypeError: proxy: duplicate property"},
    {"var p = new Proxy({}, {ownKeys: function() { return [1]; }});", "Object.keys(p)",
     "!TypeError: proxy: properties must be strings or symbols", "Reflect.ownKeys(p)",
     "!TypeError: proxy: properties must be strings or symbols"},
    {"var p = new Proxy(closed, {ownKeys: function() { return ['c', 'x']; }});", "Object.keys(p)",
     "!TypeError: proxy: property not present in target were returned by non extensible proxy", "Reflect.ownKeys(p)",
     "!TypeError: proxy: property not present in target were returned by non extensible proxy"},
    {"var p = new Proxy(closed, {ownKeys: function() { return []; }});", "Object.keys(p)",
     "!TypeError: proxy: target property must be present in proxy ownKeys", "Reflect.ownKeys(p)",
     "!TypeError: proxy: target property must be present in proxy ownKeys"},
    {"var p = new Proxy(frozen, {ownKeys: function() { return []; }});", "Object.getOwnPropertyNames(p)",
     "!TypeError: proxy: target property must be present in proxy ownKeys", "Reflect.ownKeys(p)",
     "!TypeError: proxy: target property must be present in proxy ownKeys"},
    {"var p = new Proxy({}, {ownKeys: function() { return 5; }});", "Object.getOwnPropertyNames(p)",
     "!TypeError: not an object", "Reflect.ownKeys(p)", "!TypeError: not an object"},
    {"var p = new Proxy({b: 1}, {ownKeys: function() { return ['z', 'b']; }});", "Object.getOwnPropertyNames(p).join()",
     "z,b", "Reflect.ownKeys(p).join()", "z,b"},
    // long key lists are checked whole: every target key found, a duplicate
    // far from its first, a symbol beside a string of its description
    {"var t = {}; for (var i = 0; i < 50000; i++) t['k' + i] = i; Object.preventExtensions(t);"
     " var p = new Proxy(t, {ownKeys: function() { return Reflect.ownKeys(t).reverse(); }});",
     "var k = Object.keys(p); k.length + k[0]", "50000k49999", "Reflect.ownKeys(p)[49999]", "k0"},
    {"var p = new Proxy({}, {ownKeys: function() { var k = []; for (var i = 0; i < 50000; i++) k.push('k' + i);"
     " k.push('k0'); return k; }});",
     "Object.keys(p)", "!TypeError: proxy: duplicate property", "Reflect.ownKeys(p)",
     "!TypeError: proxy: duplicate property"},
    {"var s = Symbol('a'); var p = new Proxy({}, {ownKeys: function() { return ['a', s]; }});",
     "Object.getOwnPropertyNames(p).join()", "a", "Reflect.ownKeys(p).length", "2"},
    // deleteProperty
    {"var p = new Proxy(frozen, {deleteProperty: function() { return true; }});", "delete p.a",
     "!TypeError: proxy: inconsistent deleteProperty", "Reflect.deleteProperty(p, 'a')",
     "!TypeError: proxy: inconsistent deleteProperty"},
    {"var p = new Proxy(closed, {deleteProperty: function() { return true; }});", "delete p.c",
     "!TypeError: proxy: inconsistent deleteProperty", "Reflect.deleteProperty(p, 'c')",
     "!TypeError: proxy: inconsistent deleteProperty"},
    {"var p = new Proxy({x: 1}, {deleteProperty: function() { return false; }});", "delete p.x", "false",
     "Reflect.deleteProperty(p, 'x')", "false"},
    // defineProperty
    {"var p = new Proxy(sealed_w, {defineProperty: function() { return true; }});",
     "Object.defineProperty(p, 'w', {writable: false}); 1", "!TypeError: proxy: inconsistent defineProperty",
     "Reflect.defineProperty(p, 'w', {writable: false})", "!TypeError: proxy: inconsistent defineProperty"},
    {"var p = new Proxy(sealed_w, {defineProperty: function() { return true; }});",
     "Object.defineProperty(p, 'w', {value: 3, writable: true}) === p", "true",
     "Reflect.defineProperty(p, 'w', {value: 3})", "true"},
    {"var p = new Proxy(frozen, {defineProperty: function() { return true; }});",
     "Object.defineProperty(p, 'a', {value: 2}); 1", "!TypeError: proxy: inconsistent defineProperty",
     "Reflect.defineProperty(p, 'a', {value: 1})", "true"},
    {"var p = new Proxy({}, {defineProperty: function() { return true; }});",
     "Object.defineProperty(p, 'n', {value: 1, configurable: false}); 1",
     "!TypeError: proxy: inconsistent defineProperty", "Reflect.defineProperty(p, 'n', {value: 1})", "true"},
    {"var p = new Proxy(closed, {defineProperty: function() { return true; }});",
     "Object.defineProperty(p, 'n', {value: 1}); 1", "!TypeError: proxy: inconsistent defineProperty",
     "Reflect.defineProperty(p, 'n', {value: 1})", "!TypeError: proxy: inconsistent defineProperty"},
    {"var p = new Proxy({x: 1}, {defineProperty: function() { return true; }});",
     "Object.defineProperty(p, 'x', {value: 1, configurable: false}); 1",
     "!TypeError: proxy: inconsistent defineProperty", "Reflect.defineProperty(p, 'x', {get: undefined})", "true"},
    {"var p = new Proxy({}, {defineProperty: function() { return false; }});",
     "Object.defineProperty(p, 'x', {value: 1}); 1", "!TypeError: proxy: defineProperty exception",
     "Reflect.defineProperty(p, 'x', {value: 1})", "false"},
    {"var seen; var p = new Proxy({}, {defineProperty: function(t, k, d) {"
     " seen = Object.keys(d).join(); return true; }});",
     "Object.defineProperty(p, 'x', {configurable: true, value: 1, enumerable: false}); seen",
     "value,enumerable,configurable",
     "Reflect.defineProperty(p, 'x', {enumerable: true, writable: true, value: 2}); seen", "value,writable,enumerable"},
    // has
    {"var p = new Proxy(frozen, {has: function() { return false; }});", "'a' in p",
     "!TypeError: proxy: inconsistent has", "Reflect.has(p, 'a')", "!TypeError: proxy: inconsistent has"},
    {"var p = new Proxy(closed, {has: function() { return false; }});", "'c' in p",
     "!TypeError: proxy: inconsistent has", "Reflect.has(p, 'c')", "!TypeError: proxy: inconsistent has"},
    {"var p = new Proxy(closed, {has: function() { return false; }});", "'nothing' in p", "false",
     "Reflect.has(p, 'nothing')", "false"},
    // get
    {"var p = new Proxy(frozen, {get: function() { return 2; }});", "p.a", "!TypeError: proxy: inconsistent get",
     "Reflect.get(p, 'a')", "!TypeError: proxy: inconsistent get"},
    {"var p = new Proxy(frozen, {get: function() { return 1; }});", "p.a", "1", "Reflect.get(p, 'a')", "1"},
    {"var p = new Proxy(getless, {get: function() { return 1; }});", "p.g", "!TypeError: proxy: inconsistent get",
     "Reflect.get(p, 'g')", "!TypeError: proxy: inconsistent get"},
    {"var h = {get: function(t, k, r) { return [this === h, k, r === p].join(); }}; var p = new Proxy({}, h);", "p.foo",
     "true,foo,true", "Reflect.get(p, 'foo', 7)", "true,foo,false"},
    // set
    {"var p = new Proxy({}, {set: function() { return false; }});", "(function() { 'use strict'; p.x = 1; })()",
     "!TypeError: proxy: cannot set property", "Reflect.set(p, 'x', 1)", "false"},
    {"var p = new Proxy({}, {set: function() { return false; }});", "p.x = 1; 'no error'", "no error",
     "Reflect.set(p, 'x', 1, {})", "false"},
    {"var p = new Proxy(frozen, {set: function() { return true; }});", "p.a = 2; 1",
     "!TypeError: proxy: inconsistent set", "Reflect.set(p, 'a', 1)", "true"},
    {"var p = new Proxy(getless, {set: function() { return true; }});", "p.s = 2; 1",
     "!TypeError: proxy: inconsistent set", "Reflect.set(p, 's', 2)", "!TypeError: proxy: inconsistent set"},
    // getPrototypeOf, setPrototypeOf
    {"var p = new Proxy({}, {getPrototypeOf: function() { return 5; }});", "Object.getPrototypeOf(p)",
     "!TypeError: proxy: inconsistent prototype", "Reflect.getPrototypeOf(p)",
     "!TypeError: proxy: inconsistent prototype"},
    {"var p = new Proxy(closed, {getPrototypeOf: function() { return null; }});", "Object.getPrototypeOf(p)",
     "!TypeError: proxy: inconsistent prototype", "Reflect.getPrototypeOf(p)",
     "!TypeError: proxy: inconsistent prototype"},
    {"var q = {}; var p = new Proxy({}, {getPrototypeOf: function() { return q; }});", "Object.getPrototypeOf(p) === q",
     "true", "Reflect.getPrototypeOf(p) === q", "true"},
    {"var p = new Proxy({}, {setPrototypeOf: function() { return false; }});", "Object.setPrototypeOf(p, null)",
     "!TypeError: proxy: bad prototype", "Reflect.setPrototypeOf(p, null)", "false"},
    {"var p = new Proxy(closed, {setPrototypeOf: function() { return true; }});", "Object.setPrototypeOf(p, null); 1",
     "!TypeError: proxy: inconsistent prototype", "Reflect.setPrototypeOf(p, Object.prototype)", "true"},
    // isExtensible, preventExtensions
    {"var p = new Proxy({}, {isExtensible: function() { return false; }});", "Object.isExtensible(p)",
     "!TypeError: proxy: inconsistent isExtensible", "Reflect.isExtensible(p)",
     "!TypeError: proxy: inconsistent isExtensible"},
    {"var p = new Proxy({}, {preventExtensions: function() { return true; }});", "Object.preventExtensions(p); 1",
     "!TypeError: proxy: inconsistent preventExtensions", "Reflect.preventExtensions(p)",
     "!TypeError: proxy: inconsistent preventExtensions"},
    {"var p = new Proxy({}, {preventExtensions: function() { return false; }});", "Object.isExtensible(p)", "true",
     "Reflect.preventExtensions(p)", "false"},
};

// The language forms add rules of their own on top of the trap. A set trap that returns false
// throws only in strict code, so one row wraps the assignment in a strict function and expects a
// TypeError, while the next assigns in sloppy code and reaches 'no error'.
TEST_F(proxy_test, invariant_table_through_operations_and_object) {
  // Stops the test if the targets cannot be built, as every row that names one would then fail for
  // the wrong reason. The script ends in void 0, which makes its result "undefined" and not the
  // object that Object.preventExtensions returns.
  ASSERT_EQ(value(targets), "undefined");
  // The rows share the four targets, which works because the traps placed over them answer without
  // changing them. A new row whose trap really deletes or defines something on frozen, sealed_w,
  // getless or closed would alter the outcome of the rows after it, so it should bring its own
  // target.
  for (const invariant_case& c : invariants)
    EXPECT_EQ(value(std::string(c.setup) + c.op), c.expected) << c.setup << c.op;
}

TEST_F(proxy_test, invariant_table_through_reflect) {
  // Built again because this test starts from its own fixture object and cannot count on globals
  // made by the other test.
  ASSERT_EQ(value(targets), "undefined");
  // In the row with 50000 keys the trap returns the target's keys reversed. Object.keys(p)
  // therefore starts with k49999 and index 49999 of Reflect.ownKeys(p) is k0, which shows that the
  // trap's order is kept. In the row with a string 'a' and a symbol described as 'a', the two are
  // different keys, so the list has length 2.
  for (const invariant_case& c : invariants)
    EXPECT_EQ(value(std::string(c.setup) + c.reflect_op), c.reflect_expected) << c.setup << c.reflect_op;
}

// An empty handler must be invisible to the script, and a handler that is present must be called
// with the right arguments. The constructor's own checks are here too, since they fail before any
// operation is tried.
TEST_F(proxy_test, forwarding_traps_and_constructor) {
  // In the first case the array elements are evaluated from left to right, so their order matters:
  // p.b = 2 has landed in t, 'a' in p is asked while a still exists, then delete p.a removes it
  // from t and the last test gives false. In the cycle case all three variables are cleared,
  // because a global that still pointed at the proxy or the revoke function would keep the cycle
  // alive.
  const script_case cases[] = {
      // no traps: every operation reaches the target
      {"var t = {a: 1}; var p = new Proxy(t, {}); p.b = 2; [p.a, t.b, 'a' in p, delete p.a, 'a' in t].join()",
       "1,2,true,true,false"},
      // a null trap counts as absent; a trap that is not callable fails when used
      {"new Proxy({a: 1}, {get: null}).a", "1"},
      {"new Proxy({}, {get: 5}).a", "!TypeError: not a function"},
      // traps see the target, the key and the receiver, with the handler as this
      {"var h = {get: function(t, k, r) { return [this === h, t === tt, k, r === pp].join(); }};"
       "var tt = {}; var pp = new Proxy(tt, h); pp.key",
       "true,true,key,true"},
      {"Proxy({}, {})", "!TypeError: must be called with new"},
      {"new Proxy(1, {})", "!TypeError: not an object"},
      {"new Proxy({}, null)", "!TypeError: not an object"},
      {"Object.prototype.hasOwnProperty.call(Proxy, 'prototype')", "false"},
      {"[Proxy.length, Proxy.name, Proxy.revocable.length].join()", "2,Proxy,2"},
      // a handler and a revoke function that refer back to their proxy are
      // collected (the fixture's leak report checks it)
      {"var h = {}; var cyc = new Proxy({}, h); h.self = cyc; var rc = Proxy.revocable({}, {}); rc.keep = rc;"
       " cyc = rc = h = undefined; 'ok'",
       "ok"},
      // a proxy may wrap a revoked proxy
      {"var r = Proxy.revocable({}, {}); r.revoke(); typeof new Proxy(r.proxy, {})", "object"},
  };
  // A get trap of 5 is accepted by the constructor and fails only when p.a or the like needs it,
  // whereas a target of 1 or a null handler is refused at once.
  run_cases(cases);
}

TEST_F(proxy_test, revocation) {
  // The first case creates r as a global and revokes it, and the following ones rely on that, so
  // it has to stay in front. It reads a before the revocation, which gives 1, and then calls
  // revoke a second time to show that this is harmless and returns undefined.
  const script_case cases[] = {
      {"var r = Proxy.revocable({a: 1}, {}); var before = r.proxy.a; r.revoke();"
       "[before, r.revoke() === undefined, Object.keys(r).join('/')].join()",
       "1,true,proxy/revoke"},
      {"r.proxy.a", "!TypeError: revoked proxy"},
      {"r.proxy.a = 1", "!TypeError: revoked proxy"},
      {"'a' in r.proxy", "!TypeError: revoked proxy"},
      {"delete r.proxy.a", "!TypeError: revoked proxy"},
      {"Object.keys(r.proxy)", "!TypeError: revoked proxy"},
      {"Object.getPrototypeOf(r.proxy)", "!TypeError: revoked proxy"},
      // the array test of JSON.stringify asks the proxy too
      {"JSON.stringify(r.proxy)", "!TypeError: revoked proxy"},
      {"var rf = Proxy.revocable(function() { return 1; }, {}); rf.revoke(); rf.proxy()", "!TypeError: revoked proxy"},
      // a trap that revokes its own proxy: the key check notices
      {"var rr = Proxy.revocable({}, {ownKeys: function() { rr.revoke(); return []; }}); Object.keys(rr.proxy)",
       "!TypeError: revoked proxy"},
  };
  // In the last case the trap's empty list would be a valid answer for an empty target. The error
  // arises because the proxy is checked again after the trap returns, when it no longer has a
  // target to compare the keys with.
  run_cases(cases);
}

TEST_F(proxy_test, call_and_construct) {
  // Whether a proxy can be called or constructed depends on its target and not on its traps: an
  // apply trap over {} still gives "not a function". With f.call('me', 1, 2) the trap gets 'me' as
  // the this value and the arguments as an array of two, so args[1] is 2. A construct trap has to
  // return an object, and 1 is refused.
  const script_case cases[] = {
      {"var f = new Proxy(function(a, b) { return a + b; }, {}); f(1, 2)", "3"},
      {"var f = new Proxy(function() {}, {apply: function(t, self, args) {"
       " return [typeof t, self, args.length, args[1]].join(); }}); f.call('me', 1, 2)",
       "function,me,2,2"},
      {"new Proxy({}, {apply: function() { return 1; }})()", "!TypeError: not a function"},
      {"new (new Proxy({}, {construct: function() { return {}; }}))()", "!TypeError: not a constructor"},
      {"new (new Proxy(function() {}, {construct: function() { return 1; }}))()", "!TypeError: not an object"},
      {"function C(x) { this.x = x; } var P = new Proxy(C, {}); var o = new P(4); [o.x, o instanceof C].join()",
       "4,true"},
      {"var P2 = new Proxy(function() {}, {construct: function(t, args, nt) {"
       " return {n: args.length, same: nt === P2}; }}); var o2 = new P2(1, 2, 3); [o2.n, o2.same].join()",
       "3,true"},
      {"typeof new Proxy(function() {}, {})", "function"},
      {"typeof new Proxy({}, {})", "object"},
  };
  // Without a construct trap, new P(4) runs C with the proxy as new target. The prototype is then
  // read through P and is C.prototype, which makes o instanceof C true. With a trap, the third
  // argument is the proxy P2 itself.
  run_cases(cases);
}

// A class whose base constructor returns a proxy brands the proxy itself: the
// brand never reaches a trap (no private symbol leaks to the handler) and the
// private methods and accessors work through the proxy.
TEST_F(proxy_test, private_brand_stays_on_the_proxy) {
  // In the first case the base constructor returns a proxy, so this is that proxy in T and the
  // brand is put on it. The handler logs each key it is asked for: calling t.f() logs f, while #m
  // and #g add 1 and 2 without a log entry, hence "3,f". A brand that went through the
  // defineProperty trap would add "symbol" to the log.
  const script_case cases[] = {
      {"var seen = []; var h = {defineProperty: function(t, k, d) { seen.push(typeof k); return "
       "Reflect.defineProperty(t, k, d); },"
       " get: function(t, k, r) { seen.push(String(k)); return t[k]; }};"
       "class PB { constructor() { return new Proxy(this, h); } }"
       "class T extends PB { #m() { return 1; } get #g() { return 2; } f() { return this.#m() + this.#g; } }"
       "var t = new T(); [t.f(), seen.join('/')].join()",
       "3,f"},
      // a second brand of the same object changes nothing
      {"class B { constructor(o) { return o; } } class D extends B { #m() { return 5; } static c(o) { return o.#m(); } "
       "}"
       "var o = {}; new D(o); new D(o); [D.c(o), Object.getOwnPropertySymbols(o).length].join()",
       "5,0"},
      {"D.c(new Proxy(o, {}))", "!TypeError: invalid brand on object"},
  };
  // The last case needs D and o from the one before it. o carries the brand, but a new proxy
  // around o does not, and the check does not look through to the target, so D.c refuses it.
  run_cases(cases);
}

// A proxy that is its own prototype makes an endless chain: the walks poll
// the host's interrupt handler, which can stop them.
TEST_F(proxy_test, endless_prototype_walks_can_be_interrupted) {
  // Static so that the lambda below can use it without a capture. Only a lambda that captures
  // nothing converts to the plain function pointer that the engine takes.
  static int polls;
  // A result other than zero stops the running script. The first two polls return 0 and the third
  // returns 1, so the walk must poll repeatedly and not just once at its start.
  JS_SetInterruptHandler(
      rt, [](JSRuntime*, void*) { return ++polls >= 3 ? 1 : 0; }, nullptr);
  // Each trap returns p, so the walk never meets Object.prototype or Array.prototype and never
  // reaches null. One script walks through instanceof and the other through isPrototypeOf.
  for (const char* src :
       {"var p = new Proxy({}, {getPrototypeOf: () => p}); p instanceof Object",
        "var p = new Proxy({}, {getPrototypeOf: () => p}); Object.prototype.isPrototypeOf.call(Array.prototype, p)"}) {
    // Without the reset the second script would be stopped at its very first poll, and would no
    // longer show that its walk goes on polling.
    polls = 0;
    // The third poll has to come before the walk reaches its own length limit, otherwise the
    // result would be the RangeError that the next test expects.
    EXPECT_EQ(value(src), "!InternalError: interrupted") << src;
  }
  // The count is now at three or more, so a handler left in place would stop anything that polls
  // on this runtime afterwards.
  JS_SetInterruptHandler(rt, nullptr, nullptr);
}

// Without a handler that stops them, the endless walks end with an error
// that scripts can catch, while a long chain that ends is walked whole.
TEST_F(proxy_test, endless_prototype_walks_end_with_a_range_error) {
  // The last case builds 5000 proxies, each answering with the one before, down to F.prototype.
  // The let gives each trap its own q; with var all traps would share the final value and the
  // chain would loop. The walk must follow all 5000 steps to find true, so the length limit has to
  // lie above that.
  const script_case cases[] = {
      {"var p = new Proxy({}, {getPrototypeOf: () => p}); p instanceof Object",
       "!RangeError: prototype chain too long"},
      {"var p = new Proxy({}, {getPrototypeOf: () => p}); Object.prototype.isPrototypeOf.call(Array.prototype, p)",
       "!RangeError: prototype chain too long"},
      {"var p = new Proxy({}, {getPrototypeOf: () => p}); ({}).__lookupGetter__.call(p, 'x')",
       "!RangeError: prototype chain too long"},
      {"var p = new Proxy({}, {getPrototypeOf: () => p});"
       "try { p instanceof Object; 'no error' } catch (e) { e instanceof RangeError }",
       "true"},
      {"function F() {} var p = F.prototype;"
       "for (var i = 0; i < 5000; i++) { let q = p; p = new Proxy({}, {getPrototypeOf: () => q}); }"
       "p instanceof F",
       "true"},
  };
  // The __lookupGetter__ case loops as well because the target has no own x, so each step moves on
  // to the prototype, which is p again.
  run_cases(cases);
}

TEST_F(proxy_test, long_proxy_chain_reports_stack_overflow) {
  // With empty handlers the read of x is passed from proxy to proxy, one nested call for each of
  // the 20000 levels. The engine has to notice that its stack is running out and throw, as the
  // process would otherwise crash.
  EXPECT_EQ(value("var p = {}; for (var i = 0; i < 20000; i++) p = new Proxy(p, {}); p.x"),
            "!InternalError: stack overflow");
}

}  // namespace
