// Remembered property and global variable lookups, and arguments objects
// built from kept shapes: every script runs its reading or writing site
// several times, changes what the site met, and runs it again; the answers
// are the ones the general routines give.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_prop_cache.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_method_reads.h"
#include "tests/jsengine/function_dump.h"
#include "tests/jsengine/script_support.h"

namespace {

class PropCache : public jstest::script_fixture {
 protected:
  // The completion value of src run by the global eval, so that its
  // global variables can be deleted.
  std::string global_value(const char* src) {
    JSValue text = JS_NewString(ctx, src);
    JS_SetPropertyStr(ctx, ctx->global_obj, "caseText", text);
    return value("(0, eval)(caseText)");
  }
  // What src prints with the global otherRd, the function other_src gives
  // in a second context of the runtime.
  std::string run_beside_other_realm(const char* other_src, const char* src) {
    JSContext* other = JS_NewContext(rt);
    if (!other) return "no context";
    JSValue f = JS_Eval(other, other_src, strlen(other_src), "<other>", JS_EVAL_TYPE_GLOBAL);
    if (JS_VALUE_GET_TAG(f) != JS_TAG_OBJECT) {
      JS_FreeValue(other, f);
      JS_FreeContext(other);
      return "no function";
    }
    JS_SetPropertyStr(ctx, ctx->global_obj, "otherRd", f);
    std::string out = run(src);
    JS_FreeContext(other);
    return out;
  }
  // The first field entry of the script function the global name holds
  // (kept by the global), or null.
  const JSPropCacheEntry* first_site(const char* name) {
    JSValue f = JS_GetPropertyStr(ctx, ctx->global_obj, name);
    const JSPropCacheEntry* e = nullptr;
    if (JS_VALUE_GET_TAG(f) == JS_TAG_OBJECT && JS_VALUE_GET_OBJ(f)->class_id == JS_CLASS_BYTECODE_FUNCTION)
      e = JS_VALUE_GET_OBJ(f)->u.func.function_bytecode->field_sites;
    JS_FreeValue(ctx, f);
    return e;
  }
  // The code of the script function the global name holds (kept by the
  // global), or null.
  JSFunctionBytecode* code_of(const char* name) {
    JSValue f = JS_GetPropertyStr(ctx, ctx->global_obj, name);
    JSFunctionBytecode* b = nullptr;
    if (JS_VALUE_GET_TAG(f) == JS_TAG_OBJECT && JS_VALUE_GET_OBJ(f)->class_id == JS_CLASS_BYTECODE_FUNCTION)
      b = JS_VALUE_GET_OBJ(f)->u.func.function_bytecode;
    JS_FreeValue(ctx, f);
    return b;
  }
  // Runs a script whose function big(o, p, q) reads o.z count times, then
  // rest (which closes the function and calls it): the function's code when
  // the script prints out, else null.
  JSFunctionBytecode* run_big(int count, const char* rest, const char* out) {
    std::string src = "function big(o, p, q) { var r = [];";
    for (int i = 0; i < count; i++) src += "o.z;";
    src += rest;
    std::string printed = run(src.c_str());
    EXPECT_EQ(printed, out);
    return printed == out ? code_of("big") : nullptr;
  }
  // The identity word of the object the global name holds (0 for none).
  uint32_t identity_of(const char* name) {
    JSValue v = JS_GetPropertyStr(ctx, ctx->global_obj, name);
    uint32_t id = JS_VALUE_GET_TAG(v) == JS_TAG_OBJECT ? prop_cache_shape_id(JS_VALUE_GET_OBJ(v)) : 0;
    JS_FreeValue(ctx, v);
    return id;
  }
};

struct script_case {
  const char* src;
  const char* expected;
};

// A remembered lookup stops matching whenever what it went through changes.
const script_case invalidation_cases[] = {
    // a prototype method replaced by a getter
    {"function P() {} P.prototype.m = function () { return 'p'; }; var o = new P(), r = [];"
     "function rd(x) { return x.m(); } for (var i = 0; i < 3; i++) r.push(rd(o));"
     "Object.defineProperty(P.prototype, 'm', { get() { return function () { return 'getter'; }; } });"
     "r.push(rd(o)); r.join()",
     "p,p,p,getter"},
    // an own property deleted, then added again
    {"var r = []; function rd(x) { return x.a; } var o = { a: 1, b: 2 }; for (var i = 0; i < 3; i++) r.push(rd(o));"
     "delete o.a; r.push(rd(o)); o.a = 3; r.push(rd(o)); r.join()",
     "1,1,1,,3"},
    // the prototype changed, and a property of the old one changed
    {"var base = { v: 'base' }, r = []; var o = Object.create(base); function rd(x) { return x.v; }"
     "for (var i = 0; i < 3; i++) r.push(rd(o)); Object.setPrototypeOf(o, { v: 'other' }); r.push(rd(o));"
     "base.v = 'changed'; r.push(rd(Object.create(base))); r.join()",
     "base,base,base,other,changed"},
    // a proxy put on the chain
    {"var target = { v: 1 }, r = []; var o = Object.create(target); function rd(x) { return x.v; }"
     "for (var i = 0; i < 3; i++) r.push(rd(o));"
     "Object.setPrototypeOf(o, new Proxy(target, { get(t, k) { return 'trap'; } })); r.push(rd(o)); r.join()",
     "1,1,1,trap"},
    // a proxy whose shape is the one of an empty object with the same prototype
    {"var r = []; function rd(x) { return x.v; } var plain = Object.create(null); r.push(rd(plain), rd(plain));"
     "var p = new Proxy(Object.create(null), { get() { return 'trap'; } }); Object.setPrototypeOf(p, null);"
     "r.push(rd(p)); r.join()",
     ",,trap"},
    // a frozen object refuses the write the site did before
    {"'use strict'; var o = { a: 1 }, r = []; function wr(x, v) { x.a = v; } for (var i = 0; i < 3; i++) wr(o, i);"
     "r.push(o.a); Object.freeze(o); try { wr(o, 9); r.push('no error'); } catch (e) { r.push(e instanceof TypeError); "
     "}"
     "r.push(o.a); r.join()",
     "2,true,2"},
    // two shapes at one site, then a prototype gaining a property they read
    {"function A() { this.x = 1; this.y = 2; } function B() { this.x = 'b'; this.y = 'c'; } var r = [];"
     "function rd(o) { return o.x + o.y; } var list = [new A(), new B(), new A(), new B()];"
     "for (var i = 0; i < list.length; i++) r.push(rd(list[i])); A.prototype.z = 5; r.push(rd(new A())); r.join()",
     "3,bc,3,bc,3"},
    // a shape shared by two constructors: one object turned into an accessor
    {"function A() { this.x = 1; } function B() { this.x = 2; } B.prototype = A.prototype;"
     "var a = new A(), b = new B(), r = []; function rd(o) { return o.x; } function wr(o, v) { o.x = v; }"
     "wr(a, 7); r.push(rd(a), rd(b)); Object.defineProperty(b, 'x', { get() { return 'g'; } });"
     "r.push(rd(a), rd(b)); wr(a, 8); wr(b, 9); r.push(rd(a), rd(b)); r.join()",
     "7,2,7,g,8,g"},
    // one constructor shared by many classes: the site meets more shapes
    // than its set holds, then a prototype turns the method into a getter
    {"function make() { return function () { this.init(); }; } var r = [], cs = [];"
     "for (var k = 0; k < 6; k++) { var C = make(); C.prototype.init = (function (k) { return function () { this.k = "
     "k; }; })(k);"
     "  cs.push(C); } for (var n = 0; n < 3; n++) for (var k = 0; k < 6; k++) r.push(new cs[k]().k);"
     "Object.defineProperty(cs[2].prototype, 'init', { get() { return function () { this.k = 'g'; }; } });"
     "for (var k = 0; k < 6; k++) r.push(new cs[k]().k); r.slice(12).join()",
     "0,1,2,3,4,5,0,1,g,3,4,5"},
    // four classes taking turns at one site (as many as its set holds):
    // then the third one's prototype gains a getter for the method and the
    // fourth one's object loses its own property
    {"var cs = [], r = []; for (var k = 0; k < 4; k++) { var C = new Function('this.k' + k + ' = 0; this.v = ' + k);"
     "  C.prototype.m = function () { return this.v; }; cs.push(new C()); }"
     "function rd(o) { return o.m() + ':' + o.v; } for (var n = 0; n < 3; n++) for (var k = 0; k < 4; k++) rd(cs[k]);"
     "Object.defineProperty(Object.getPrototypeOf(cs[2]), 'm', { get() { return function () { return 'g'; }; } });"
     "delete cs[3].v; for (var k = 0; k < 4; k++) r.push(rd(cs[k])); r.join()",
     "0:0,1:1,g:2,undefined:undefined"},
    // a site meeting many shapes writes, then one of them is frozen and
    // another loses the property
    {"'use strict'; var objs = [], r = []; for (var k = 0; k < 6; k++) { var o = {}; o['p' + k] = k; o.v = 0; "
     "objs.push(o); }"
     "function wr(o, v) { o.v = v; } for (var n = 0; n < 3; n++) for (var k = 0; k < 6; k++) wr(objs[k], n);"
     "Object.freeze(objs[1]); delete objs[4].v; for (var k = 0; k < 6; k++) { try { wr(objs[k], 'w'); "
     "r.push(objs[k].v); }"
     "  catch (e) { r.push(e.name); } } r.join()",
     "w,TypeError,w,w,w,w"},
    // objects built alike one after another, each dropped before the next:
    // the kept shapes still answer for a property added to the prototype
    {"function P() { this.a = 1; this.b = 2; } var r = []; function rd(o) { return o.a + o.b + (o.c || 0); }"
     "for (var i = 0; i < 4; i++) r.push(rd(new P())); P.prototype.c = 10; r.push(rd(new P()));"
     "var q = new P(); delete q.a; r.push(rd(q)); r.join()",
     "3,3,3,3,13,NaN"},
    // an absent property, then one on Object.prototype, then absent again
    {"var r = []; function rd(o) { return o.missing; } var o = {}; for (var i = 0; i < 3; i++) r.push(rd(o));"
     "Object.prototype.missing = 'now'; r.push(rd(o)); delete Object.prototype.missing; r.push(rd(o)); r.join()",
     ",,,now,"},
    // a site meeting an array, an object and a string
    {"var r = []; function rd(o) { return o.length; } var a = [1, 2]; r.push(rd(a), rd(a)); a.push(3); r.push(rd(a));"
     "r.push(rd({ length: 'own' })); r.push(rd('str')); r.join()",
     "2,2,3,own,3"},
    // an object that grows in place while a site reads it
    {"var o = {}, r = []; function rd(x) { return x.k3; } for (var i = 0; i < 6; i++) { o['k' + i] = i; r.push(rd(o)); "
     "}"
     "r.join()",
     ",,,3,3,3"},
    // A site that adds a property to new objects: then the prototype gains
    // a setter for it, a read-only one, a getter-only one, and loses it.
    {"'use strict'; function P(v) { this.x = v; } var r = [];"
     "for (var i = 0; i < 3; i++) r.push(Object.keys(new P(i)).join() + new P(i).x);"
     "Object.defineProperty(P.prototype, 'x', { set(v) { r.push('set' + v); }, configurable: true });"
     "var a = new P(7); r.push(Object.keys(a).length);"
     "Object.defineProperty(P.prototype, 'x', { value: 'ro', writable: false, configurable: true });"
     "try { new P(8); r.push('no error'); } catch (e) { r.push(e.name); }"
     "Object.defineProperty(P.prototype, 'x', { get() { return 'g'; }, configurable: true });"
     "try { new P(9); r.push('no error'); } catch (e) { r.push(e.name); }"
     "delete P.prototype.x; r.push(new P(10).x); r.join()",
     "x0,x1,x2,set7,0,TypeError,TypeError,10"},
    // ... the receivers become non-extensible, or a proxy joins the chain
    {"'use strict'; function add(o) { o.n = 1; return o.n; } var r = [];"
     "for (var i = 0; i < 3; i++) r.push(add({}));"
     "try { add(Object.preventExtensions({})); r.push('no error'); } catch (e) { r.push(e.name); }"
     "var seen = []; var pr = new Proxy({}, { set(t, k, v, rc) { seen.push(k); return true; } });"
     "var o = Object.create(pr); r.push(String(add(o)), seen.join()); r.push(add({})); r.join()",
     "1,1,1,TypeError,undefined,n,1"},
    // ... a writable data property up the chain is shadowed, until it is
    // made read-only; one shape shared by objects of two constructors
    {"var base = { v: 'base' }; function mk() { var o = Object.create(base); o.v = 'own'; return o; } var r = [];"
     "for (var i = 0; i < 3; i++) r.push(mk().v + base.v);"
     "Object.defineProperty(base, 'v', { writable: false }); r.push(mk().v);"
     "function A() { this.s = 'a'; } function B() { this.s = 'b'; } B.prototype = A.prototype;"
     "r.push(new A().s, new B().s, new A().s); Object.defineProperty(A.prototype, 's', { set(v) { r.push('S' + v); } "
     "});"
     "new B(); r.join()",
     "ownbase,ownbase,ownbase,base,a,b,a,Sb"},
    // instanceof on script functions: a prototype replaced, a getter on
    // the prototype of the constructor, a proxy in the chain, a custom
    // Symbol.hasInstance
    {"function C() {} var c = new C(), r = []; function is(o, f) { return o instanceof f; }"
     "for (var i = 0; i < 3; i++) r.push(is(c, C)); C.prototype = {}; r.push(is(c, C), is(new C(), C));"
     "var px = new Proxy(Object.create(C.prototype), { getPrototypeOf(t) { r.push('trap'); return C.prototype; } });"
     "r.push(is(Object.create(px), C));"
     "Object.defineProperty(C, Symbol.hasInstance, { value: function () { return 'custom'; } }); r.push(is({}, C));"
     "function D() {} Object.setPrototypeOf(D, { [Symbol.hasInstance]() { return 0; } });"
     "r.push(is(new D(), D)); r.join()",
     "true,true,true,false,true,trap,true,true,false"},
    // ... one site meeting two constructors and primitives, a prototype
    // that stops being an object (an error for objects only), a bound
    // function, a class, an inherited prototype property
    {"function A() {} function B() {} class K {} var r = []; function is(o, f) { try { return o instanceof f; }"
     "  catch (e) { return e.name; } } var a = new A(), b = new B();"
     "for (var i = 0; i < 3; i++) r.push(is(a, A), is(b, A), is(b, B), is(1, A), is(null, B));"
     "A.prototype = 5; r.push(is(a, A), is('s', A)); A.prototype = B.prototype; r.push(is(b, A));"
     "var bound = B.bind(null); r.push(is(b, bound), is(new K(), K), is(a, K));"
     "var F = function () {}; Object.setPrototypeOf(F, Object.assign(Object.create(Function.prototype), { x: 1 }));"
     "r.push(is(new F(), F)); r.slice(10).join()",
     "true,false,true,false,false,TypeError,false,true,true,true,false,true"},
    // an array that stops being a fast one at a site that read its named
    // properties (and an index key through the same kind of site)
    {"var a = [1, 2, 3]; a.tag = 't'; var r = []; function rd(x) { return x.tag + x.length + x['1']; }"
     "for (var i = 0; i < 3; i++) r.push(rd(a)); a[100000] = 4; delete a[0];"
     "Object.defineProperty(a, 1, { get() { return 'g'; } }); r.push(rd(a)); r.join()",
     "t32,t32,t32,t100001g"},
};

TEST_F(PropCache, ChangesReachEveryRememberedProperty) {
  for (auto& c : invalidation_cases) EXPECT_EQ(global_value(c.src), c.expected) << c.src;
}

// `instanceof` against a script function whose identity was seen to read
// the built-in Symbol.hasInstance as a fixed property of its prototype and
// its own "prototype" as data answers from the function alone: each row
// warms one site, then meets what must take the general routine.
const script_case instanceof_identity_cases[] = {
    // Symbol.hasInstance of the function's own, there from the start (the
    // built-in one read first, so that the prototype holds it)
    {"var builtin = Function.prototype[Symbol.hasInstance];"
     "function F() {} Object.defineProperty(F, Symbol.hasInstance, { value: function (v) { return v === 1; } });"
     "var r = []; function is(o, f) { return o instanceof f; } for (var i = 0; i < 3; i++) r.push(is(new F(), F), "
     "is(1, F)); r.join()",
     "false,true,false,true,false,true"},
    // the built-in method on the function's prototype as a writable
    // property, then as a configurable one, each then given another value
    {"var r = []; function is(o, f) { return o instanceof f; } [{ writable: true }, { configurable: true }]"
     ".forEach(function (flags) { function F() {} var mid = Object.create(Function.prototype);"
     "  Object.defineProperty(mid, Symbol.hasInstance, Object.assign({ value: Function.prototype[Symbol.hasInstance] }"
     ", flags)); Object.setPrototypeOf(F, mid); for (var i = 0; i < 3; i++) r.push(is(new F(), F), is({}, F));"
     "  Object.defineProperty(mid, Symbol.hasInstance, { value: function () { return 'other'; } }); r.push(is({}, F)); "
     "}); r.join()",
     "true,false,true,false,true,false,true,true,false,true,false,true,false,true"},
    // another fixed method on the function's prototype: a script
    // function, a built-in one
    {"var r = []; function is(o, f) { return o instanceof f; }"
     "[function (v) { return v === 2; }, Array.isArray].forEach(function (m) { function F() {}"
     "  var mid = Object.create(Function.prototype); Object.defineProperty(mid, Symbol.hasInstance, { value: m });"
     "  Object.setPrototypeOf(F, mid); for (var i = 0; i < 3; i++) r.push(is(new F(), F), is(2, F), is([], F)); });"
     "r.join()",
     "false,true,false,false,true,false,false,true,false,false,false,true,false,false,true,false,false,true"},
    // a method's "prototype" as a getter (counted), a method without one
    {"var m = ({ m() {} }).m, k = ({ k() {} }).k, n = 0, r = [];"
     "Object.defineProperty(m, 'prototype', { get() { n++; return Array.prototype; } });"
     "function is(o, f) { try { return o instanceof f; } catch (e) { return e.message; } }"
     "for (var i = 0; i < 3; i++) r.push(is([], m), is({}, m), is({}, k), is(1, k)); r.push(n); r.join()",
     "true,false,operand 'prototype' property is not an object,false,true,false,operand 'prototype' property is not "
     "an object,false,true,false,operand 'prototype' property is not an object,false,6"},
    // "prototype" given a primitive, then an object again; then the
    // function given another prototype, then a method of its own
    {"function F() {} var r = []; function is(o, f) { try { return o instanceof f; } catch (e) { return e.message; } }"
     "var o = new F(); for (var i = 0; i < 3; i++) r.push(is(o, F)); F.prototype = 5; r.push(is(o, F), is('s', F));"
     "F.prototype = Array.prototype; r.push(is([], F), is(o, F));"
     "Object.setPrototypeOf(F, { [Symbol.hasInstance]() { return 'up'; } }); r.push(is(o, F));"
     "Object.setPrototypeOf(F, Function.prototype); r.push(is([], F));"
     "Object.defineProperty(F, Symbol.hasInstance, { value: function () { return false; } }); r.push(is([], F));"
     "r.join()",
     "true,true,true,operand 'prototype' property is not an object,false,true,false,true,true,false"},
    // proxies on the left (answering, throwing, revoked) and as the
    // constructor (answering, revoked), a bound function, a subclass whose
    // parent gains a method
    {"function F() {} var r = []; function is(o, f) { try { return o instanceof f; } catch (e) {"
     "  return typeof e === 'string' ? 'thrown ' + e : e.name; } } var o = new F();"
     "for (var i = 0; i < 3; i++) r.push(is(o, F));"
     "r.push(is(new Proxy({}, { getPrototypeOf() { r.push('trap'); return F.prototype; } }), F));"
     "r.push(is(new Proxy({}, { getPrototypeOf() { throw 'boom'; } }), F));"
     "var rv = Proxy.revocable({}, {}); rv.revoke(); r.push(is(rv.proxy, F));"
     "r.push(is(o, new Proxy(F, { get(t, k) { r.push(typeof k); return Reflect.get(t, k); } })));"
     "var rc = Proxy.revocable(F, {}); rc.revoke(); r.push(is(o, rc.proxy), is(o, F.bind(null)));"
     "class G extends F {} for (var i = 0; i < 3; i++) r.push(is(new G(), G), is(o, G));"
     "Object.defineProperty(F, Symbol.hasInstance, { value: function () { return true; } }); r.push(is({}, G));"
     "r.join()",
     "true,true,true,trap,true,thrown boom,TypeError,symbol,string,true,TypeError,true,true,false,true,false,true,"
     "false,true"},
};

TEST_F(PropCache, InstanceofByTheFunctionsIdentitySeesEveryChange) {
  for (auto& c : instanceof_identity_cases) EXPECT_EQ(global_value(c.src), c.expected) << c.src;
}

// When the identities wrap around, what instanceof remembered in a code is
// forgotten: the numbered-again shapes may reuse its identity.
TEST_F(PropCache, AWrapAroundForgetsWhatInstanceofRemembered) {
  EXPECT_EQ(run("function F() {} function is(o) { return o instanceof F; } var o = new F(); is(o); is(o);"), "");
  JSValue f = JS_GetPropertyStr(ctx, ctx->global_obj, "F");
  ASSERT_EQ(JS_VALUE_GET_TAG(f), JS_TAG_OBJECT);
  JSFunctionBytecode* b = JS_VALUE_GET_OBJ(f)->u.func.function_bytecode;
  EXPECT_EQ(b->instanceof_fn_shape_id, JS_VALUE_GET_OBJ(f)->shape_id);
  rt->shape_id_last = JS_SHAPE_ID_LIMIT - 1;
  EXPECT_EQ(run("var fresh = { wrapsTheIdentities: 1 };"), "");
  EXPECT_EQ(b->instanceof_fn_shape_id, 0u);
  EXPECT_EQ(run("print(is(o), is({}), is(o));"), "true false true\n");
  JS_FreeValue(ctx, f);
}

// Reads and additions whose lookup ends past the receiver take the object
// it ended at without walking the chain while no prototype has changed:
// each row warms a site, then changes an object in the middle or at the
// end of its chain.
const script_case holder_cases[] = {
    // a method two prototypes up, shadowed by the middle one, then by the
    // first one, then found up the chain again
    {"function A() {} A.prototype.m = function () { return 'a'; }; function B() {}"
     "B.prototype = Object.create(A.prototype); function C() {} C.prototype = Object.create(B.prototype);"
     "var o = new C(), r = []; function rd(x) { return x.m(); } for (var i = 0; i < 3; i++) r.push(rd(o));"
     "B.prototype.m = function () { return 'b'; }; r.push(rd(o)); C.prototype.m = function () { return 'c'; };"
     "r.push(rd(o)); delete C.prototype.m; delete B.prototype.m; r.push(rd(o)); r.join()",
     "a,a,a,b,c,a"},
    // a getter installed on the prototype in between, then that prototype
    // given another prototype and the getter removed
    {"function A() {} A.prototype.m = 'a'; function B() {} B.prototype = Object.create(A.prototype);"
     "var o = new B(), r = []; function rd(x) { return x.m; } for (var i = 0; i < 3; i++) r.push(rd(o));"
     "Object.defineProperty(B.prototype, 'm', { get() { return 'getter'; }, configurable: true }); r.push(rd(o));"
     "Object.setPrototypeOf(B.prototype, { m: 'other' }); delete B.prototype.m; r.push(rd(o)); r.join()",
     "a,a,a,getter,other"},
    // a chain made by setting prototypes only: the object in between gains
    // the property
    {"var top = { v: 'top' }, mid = {}, r = []; var o = Object.create(null); Object.setPrototypeOf(o, mid);"
     "Object.setPrototypeOf(mid, top); function rd(x) { return x.v; } for (var i = 0; i < 3; i++) r.push(rd(o));"
     "mid.v = 'mid'; r.push(rd(o)); r.join()",
     "top,top,top,mid"},
    // a proxy put in the middle of the chain
    {"var top = { v: 1 }, r = []; var mid = Object.create(top); var o = Object.create(mid);"
     "function rd(x) { return x.v; } for (var i = 0; i < 3; i++) r.push(rd(o));"
     "Object.setPrototypeOf(mid, new Proxy(top, { get(t, k) { return 'trap'; } })); r.push(rd(o)); r.join()",
     "1,1,1,trap"},
    // the end of the chain frozen (a write below it fails), then a getter on
    // the object in between
    {"'use strict'; var top = { v: 'top' }, r = []; var mid = Object.create(top); var o = Object.create(mid);"
     "function rd(x) { return x.v; } function wr(x) { try { x.v = 'own'; return x.v; } catch (e) { return e.name; } }"
     "for (var i = 0; i < 3; i++) r.push(rd(o)); Object.freeze(top); r.push(rd(o), wr(Object.create(mid)));"
     "Object.defineProperty(mid, 'v', { get() { return 'g'; } }); r.push(rd(o), wr(Object.create(mid))); r.join()",
     "top,top,top,top,TypeError,g,TypeError"},
    // a string's read through String.prototype of what Object.prototype
    // holds: a value, a getter, nothing
    {"var r = []; function rd(s) { return s.extra; } for (var i = 0; i < 3; i++) r.push(rd('str'));"
     "Object.prototype.extra = 'obj'; r.push(rd('str'));"
     "Object.defineProperty(Object.prototype, 'extra', { get() { return 'got' + typeof this; }, configurable: true });"
     "r.push(rd('str'), rd(1)); delete Object.prototype.extra; r.push(rd('str')); r.join()",
     ",,,obj,gotobject,gotobject,"},
    // instanceof's read of Symbol.hasInstance through the constructor's
    // own prototype
    {"function F() {} var mid = Object.create(Function.prototype); Object.setPrototypeOf(F, mid); var r = [];"
     "function is(o, f) { return o instanceof f; } for (var i = 0; i < 3; i++) r.push(is(new F(), F), is({}, F));"
     "Object.defineProperty(mid, Symbol.hasInstance, { value: function () { return true; } }); r.push(is({}, F));"
     "r.join()",
     "true,false,true,false,true,false,true"},
    // one site meeting six shapes of one prototype, which then takes
    // another prototype and loses the property
    {"function P() {} P.prototype.k = 'p'; var objs = []; for (var n = 0; n < 6; n++) { var o = new P();"
     "  o['own' + n] = n; objs.push(o); } var r = []; function rd(x) { return x.k; }"
     "for (var t = 0; t < 3; t++) for (var n = 0; n < 6; n++) rd(objs[n]);"
     "Object.setPrototypeOf(P.prototype, { k: 'up' }); delete P.prototype.k;"
     "for (var n = 0; n < 6; n++) r.push(rd(objs[n])); r.join()",
     "up,up,up,up,up,up"},
    // an addition under two prototypes: the upper one gains a setter,
    // then the lower one a read-only property
    {"'use strict'; function A() {} function B() {} B.prototype = Object.create(A.prototype); var r = [];"
     "function mk(v) { var o = new B(); try { o.x = v; } catch (e) { r.push(e.name); } return o; }"
     "for (var i = 0; i < 3; i++) r.push(Object.keys(mk(i)).join());"
     "Object.defineProperty(A.prototype, 'x', { set(v) { r.push('set' + v); }, configurable: true });"
     "r.push(Object.keys(mk(7)).length); Object.defineProperty(B.prototype, 'x', { value: 'ro', writable: false });"
     "r.push(mk(8).x); r.join()",
     "x,x,x,set7,0,TypeError,ro"},
    // a constructor that only stores, built along its remembered shapes:
    // the prototype of its prototype gains a setter, its prototype a
    // read-only property, and the setter goes again
    {"var base = {}, r = []; function P(a, b) { this.a = a; this.b = b; } P.prototype = Object.create(base);"
     "for (var i = 0; i < 3; i++) r.push(Object.keys(new P(i, i)).join());"
     "Object.defineProperty(base, 'a', { set(v) { r.push('set' + v); }, configurable: true });"
     "r.push(Object.keys(new P(5, 6)).join()); Object.defineProperty(P.prototype, 'b', { value: 'ro', writable: false "
     "});"
     "var q = new P(7, 8); r.push(Object.keys(q).join() + ':' + q.b); delete base.a;"
     "r.push(Object.keys(new P(9, 9)).join()); r.join()",
     "a,b,a,b,a,b,set5,b,set7,:ro,a"},
};

TEST_F(PropCache, ChainChangesReachReadsThatNameTheirHolder) {
  for (auto& c : holder_cases) EXPECT_EQ(global_value(c.src), c.expected) << c.src;
}

// Additions a site remembers with the shape they lead to: each row warms
// the adding sites, then changes what an addition must see.
const script_case addition_cases[] = {
    // three sites adding different keys to objects of one shape, taking
    // turns while the objects live: the shapes made last from it are the
    // other sites'
    {"function A(o) { o.a = 1; return o; } function B(o) { o.b = 2; return o; } function C(o) { o.c = 3; return o; }"
     "var kept = []; for (var i = 0; i < 4; i++) kept.push(A({}), B({}), C({})); kept.push(B(A({})), A(B({})));"
     "kept.map(function (o) { return JSON.stringify(o); }).slice(9).join()",
     "{\"a\":1},{\"b\":2},{\"c\":3},{\"a\":1,\"b\":2},{\"b\":2,\"a\":1}"},
    // while the shape an addition leads to lives, a receiver of the same
    // shape that is not extensible (strict code throws, sloppy code drops
    // the write), then a sealed and a frozen one
    {"function add(o) { 'use strict'; o.n = 1; return o; } function put(o) { o.n = 2; return o; }"
     "var kept = [add({}), add({}), put({}), put({})], r = [];"
     "try { add(Object.preventExtensions({})); r.push('no error'); } catch (e) { r.push(e.name); }"
     "r.push(Object.keys(put(Object.preventExtensions({}))).length, Object.keys(put(Object.seal({}))).length);"
     "try { add(Object.freeze({})); r.push('no error'); } catch (e) { r.push(e.name); }"
     "r.push(add({}).n, put({}).n); r.join()",
     "TypeError,0,0,TypeError,1,2"},
    // fields of literals and classes are defined, whatever the prototype
    // holds (a setter, a read-only property); a repeated key and an
    // instance that is not extensible take the general way
    {"var r = []; Object.defineProperty(Object.prototype, 'lit', { set(v) { r.push('setter'); }, configurable: true });"
     "Object.defineProperty(Object.prototype, 'ro', { value: 'ro', writable: false, configurable: true });"
     "for (var i = 0; i < 3; i++) { var o = { lit: i, ro: i, lit2: i }; r.push(o.lit + o.ro + o.lit2, "
     "Object.keys(o).join()); }"
     "delete Object.prototype.lit; delete Object.prototype.ro; r.push(JSON.stringify({ a: 1, a: 2, b: 3 }));"
     "class B { constructor(x) { if (x) Object.preventExtensions(this); } } class C extends B { f = 1; g = 2; }"
     "r.push(Object.keys(new C(false)).join()); try { new C(true); r.push('no error'); } catch (e) { r.push(e.name); "
     "}"
     "r.slice(4).join()",
     "6,lit,ro,lit2,{\"a\":2,\"b\":3},f,g,TypeError"},
    // objects growing one key at a time past their first slots and past
    // the room in their own block, every value read back
    {"function mk(n) { var o = {}; for (var k = 0; k < n; k++) o['k' + k] = k * 10; return o; }"
     "function P(a, b, c, d, e, f, g, h, i, j) { this.a = a; this.b = b; this.c = c; this.d = d; this.e = e;"
     "  this.f = f; this.g = g; this.h = h; this.i = i; this.j = j; } var r = [];"
     "for (var n = 0; n < 3; n++) { var o = mk(12); var p = new P(1, 2, 3, 4, 5, 6, 7, 8, 9, 'ten');"
     "  r.push(o.k0 + o.k2 + o.k8 + o.k11, Object.keys(o).length, p.a + p.c + p.h + p.i, p.j); }"
     "r.slice(8).join()",
     "210,12,21,ten"},
    // properties shadowing writable ones of the prototype, then one made a
    // setter and another read-only, and a prototype that gains the key later
    {"'use strict'; function V(x, y) { this.x = x; this.y = y; this.z = 0; } V.prototype = { x: 0, y: 0 };"
     "var r = []; for (var i = 0; i < 3; i++) { var v = new V(i, -i); r.push(v.x + v.y, Object.keys(v).join()); }"
     "Object.defineProperty(V.prototype, 'x', { set(v) { r.push('set' + v); } });"
     "r.push(Object.keys(new V(5, 6)).join()); Object.defineProperty(V.prototype, 'y', { writable: false });"
     "try { new V(7, 8); r.push('no error'); } catch (e) { r.push(e.name); }"
     "Object.defineProperty(V.prototype, 'y', { writable: true });"
     "Object.defineProperty(V.prototype, 'z', { get() { return 'g'; } });"
     "try { new V(1, 1); r.push('no error'); } catch (e) { r.push(e.name); } r.slice(6).join()",
     "set5,y,z,set7,TypeError,set1,TypeError"},
    // the end of the chain gains a setter, and a chain deeper than the
    // lookups go
    {"function add(o, v) { o.q = v; return o; } var base = {}, r = []; var deep = base;"
     "for (var k = 0; k < 6; k++) deep = Object.create(deep);"
     "for (var i = 0; i < 3; i++) r.push(add({}, i).q, add(Object.create(deep), i).q);"
     "Object.defineProperty(Object.prototype, 'q', { set(v) { r.push('O' + v); }, configurable: true });"
     "add({}, 'a'); add(Object.create(deep), 'b'); delete Object.prototype.q;"
     "Object.defineProperty(base, 'q', { set(v) { r.push('B' + v); }, configurable: true });"
     "r.push(add({}, 'c').q); add(Object.create(deep), 'd'); r.slice(6).join()",
     "Oa,Ob,c,Bd"},
    // the shapes the site led to all go, then objects are built again; an
    // object with a shape of its own (a key deleted) and a wrapper object of
    // the same prototype as a plain one take the same additions
    {"function P() { this.a = 1; this.b = 2; } var r = [];"
     "for (var i = 0; i < 3; i++) r.push(JSON.stringify(new P())); gc(); r.push(JSON.stringify(new P()));"
     "var o = new P(); delete o.a; P.call(o); r.push(JSON.stringify(o));"
     "function tag(x) { x.t = 'T'; return x; } var w = new Boolean(true); tag(Object.create(Boolean.prototype));"
     "tag(Object.create(Boolean.prototype)); r.push(tag(w).t, w.valueOf(), Object.keys(w).join()); r.slice(3).join()",
     "{\"a\":1,\"b\":2},{\"b\":2,\"a\":1},T,true,t"},
};

TEST_F(PropCache, AdditionsSeeEveryChange) {
  define_gc();
  for (auto& c : addition_cases) EXPECT_EQ(global_value(c.src), c.expected) << c.src;
}

// The adding site's own entry names the shape its addition leads to, so
// that objects built alike take it from there: under a short prototype
// chain, and under one that fills every identity of the entry (the
// receiver and four prototypes), where the name lives in the entry's slot.
TEST_F(PropCache, AnAdditionsEntryNamesTheShapeItLeadsTo) {
  struct row {
    const char* src;
    int depth;
  };
  const row rows[] = {
      {"function P(v) { this.v = v; }", 3},  // the object, P.prototype, Object.prototype
      {"function P(v) { this.v = v; } P.prototype = Object.create(Object.create({}));", 5},
  };
  for (const row& r : rows) {
    EXPECT_EQ(run(std::string(r.src) + " var a = new P(1), b = new P(2), c = new P(3); print(a.v + b.v + c.v);"),
              "6\n");
    JSValue ctor = JS_GetPropertyStr(ctx, ctx->global_obj, "P");
    JSValue c = JS_GetPropertyStr(ctx, ctx->global_obj, "c");
    ASSERT_EQ(JS_VALUE_GET_TAG(ctor), JS_TAG_OBJECT);
    ASSERT_EQ(JS_VALUE_GET_TAG(c), JS_TAG_OBJECT);
    JSFunctionBytecode* b = JS_VALUE_GET_OBJ(ctor)->u.func.function_bytecode;
    ASSERT_EQ(b->field_site_count, 1u);
    const JSPropCacheEntry& e = b->field_sites[0];
    EXPECT_TRUE(e.found & JS_PROP_CACHE_ADD) << r.src;
    EXPECT_EQ(e.depth, r.depth) << r.src;
    EXPECT_EQ(prop_cache_next_id(&e), JS_VALUE_GET_OBJ(c)->shape->id) << r.src;
    EXPECT_EQ(JS_VALUE_GET_OBJ(c)->shape->parent->last_child, JS_VALUE_GET_OBJ(c)->shape) << r.src;
    JS_FreeValue(ctx, c);
    JS_FreeValue(ctx, ctor);
  }
  // objects that took the remembered shape under the deep chain read and
  // write as any other, and a setter put on the way later is seen
  EXPECT_EQ(run("var m = []; for (var i = 0; i < 4; i++) m.push(new P(i)); var q = Object.getPrototypeOf(P.prototype);"
                "Object.defineProperty(q, 'v', { set(x) { this.w = 'set' + x; }, configurable: true });"
                "var s = new P(9); print(m.map(o => o.v).join(), JSON.stringify(s), Object.keys(m[3]).join());"),
            "0,1,2,3 {\"w\":\"set9\"} v\n");
}

// Additions under a chain longer than an entry names: the object, K's
// prototype and c1 to c6, then Object.prototype with its one accessor; c3
// has a getter of another name and c5 a writable `u`. Both sites remember
// their additions (`u` shadowing c5's), and each row then changes
// something above the named part, where only the walk of the rest sees it,
// and adds again.
const script_case long_chain_cases[] = {
    // nothing changed: the shapes the additions lead to are taken again
    {"", "0,1,2,3,4,5 v,u 3"},
    // a setter of the key put on the last prototype but one, then a
    // read-only property of it on the one below
    {"Object.defineProperty(c6, 'v', { set(x) { this.s = 'set' + x; }, configurable: true }); add(9);"
     "delete c6.v; Object.defineProperty(c5, 'v', { value: 'ro', writable: false }); add(10);"
     "m.slice(6).map(o => JSON.stringify(o)).join(' ')",
     "{\"s\":\"set9\",\"u\":9} {\"u\":10}"},
    // the read-only property seen in strict code as the error it is
    {"Object.defineProperty(c6, 'v', { value: 'ro' }); try { sadd(1); } catch (e) { r.push(e.name); } r.join()",
     "TypeError"},
    // Object.prototype gaining a setter of the key
    {"Object.defineProperty(Object.prototype, 'v', { set(x) { this.s = x; }, configurable: true }); add(7);"
     "delete Object.prototype.v; Object.keys(m[6]).join()",
     "s,u"},
    // a proxy put in the chain above the named part
    {"var seen = []; Object.setPrototypeOf(c5, new Proxy(c6, { set(t, k, v, rc) { seen.push(k); return "
     "Reflect.set(t, k, v, rc); } })); add(8); seen.join() + ' ' + m[6].v",
     "v 8"},
    // a prototype replaced by one whose key is an accessor
    {"Object.setPrototypeOf(c6, { set v(x) { this.s = -x; } }); add(5); m[6].s + ' ' + ('v' in m[6] && "
     "!m[6].hasOwnProperty('v'))",
     "-5 true"},
    // frozen prototypes: their writable data turns read-only
    {"Object.freeze(c5); add(4); JSON.stringify(m[6])", "{\"v\":4}"},
    {"c6.v = 0; Object.freeze(c6); add(4); JSON.stringify(m[6])", "{\"u\":4}"},
    // a receiver that is not extensible, and one that is a proxy
    {"var x = Object.preventExtensions(new K()); put(x, 1); var y = new Proxy(new K(), {}); put(y, 2);"
     "Object.keys(x).length + ' ' + y.v",
     "0 2"},
    // the additions go on after a prototype elsewhere changed (the chain is
    // checked again, and still adds), then after a setter of the key went
    // on the last prototype: the next addition calls it
    {"var other = {}; Object.create(other); other.w = 1; add(11); add(12);"
     "Object.defineProperty(c6, 'v', { set(x) { this.s = 'set' + x; }, configurable: true }); add(13); add(14);"
     "m.slice(6).map(o => JSON.stringify(o)).join(' ')",
     "{\"v\":11,\"u\":11} {\"v\":12,\"u\":12} {\"s\":\"set13\",\"u\":13} {\"s\":\"set14\",\"u\":14}"},
    // the last prototype holds the key as writable data, which a new
    // adding site's first addition shadows: a read of a new object, first
    // at its site, finds the prototype's value, not the addition's entry
    {"c6.v = 'up'; function put2(o) { o.v = 1; } var a = new K(); put2(a); function rd(o) { return o.v; }"
     "var n = new K(); rd(n) + ' ' + rd(n) + ' ' + a.v",
     "up up 1"},
};

TEST_F(PropCache, AdditionsUnderLongChainsSeeEveryChangeAbove) {
  const char* setup =
      "var c6 = Object.create(Object.prototype), c5 = Object.create(c6), c4 = Object.create(c5),"
      "  c3 = Object.create(c4), c2 = Object.create(c3), c1 = Object.create(c2); c5.u = 0;"
      "Object.defineProperty(c3, 'g', { get() { return 1; } });"
      "function K() {} K.prototype = Object.create(c1); K.prototype.m = function () {};"
      "function put(o, x) { o.v = x; o.u = x; }"
      "function sput(o, x) { 'use strict'; o.v = x; }"
      "var m = [], r = []; function add(x) { var o = new K(); put(o, x); m.push(o); }"
      "function sadd(x) { var o = new K(); sput(o, x); m.push(o); }"
      "for (var i = 0; i < 6; i++) add(i);";
  for (const script_case& c : long_chain_cases) {
    std::string src = std::string(setup) + c.src;
    if (!*c.src) src += "m.map(o => o.v).join() + ' ' + Object.keys(m[5]).join() + ' ' + m[3].u";
    EXPECT_EQ(global_value(src.c_str()), c.expected) << c.src;
    if (*c.src) continue;
    // each site remembered its addition under the long chain, with the
    // shape it leads to
    JSValue put = JS_GetPropertyStr(ctx, ctx->global_obj, "put");
    JSValue list = JS_GetPropertyStr(ctx, ctx->global_obj, "m");
    JSValue last = JS_GetPropertyUint32(ctx, list, 5);
    ASSERT_EQ(JS_VALUE_GET_TAG(put), JS_TAG_OBJECT);
    ASSERT_EQ(JS_VALUE_GET_TAG(last), JS_TAG_OBJECT);
    JSFunctionBytecode* b = JS_VALUE_GET_OBJ(put)->u.func.function_bytecode;
    ASSERT_EQ(b->field_site_count, 2u);
    const JSShape* shapes[2] = {JS_VALUE_GET_OBJ(last)->shape->parent, JS_VALUE_GET_OBJ(last)->shape};
    for (int k = 0; k < 2; k++) {
      const JSPropCacheEntry& e = b->field_sites[k];
      EXPECT_EQ(e.found, JS_PROP_CACHE_ADD) << k;
      EXPECT_EQ(e.depth, JS_PROP_CACHE_DEPTH) << k;
      EXPECT_EQ(e.ids[JS_PROP_CACHE_DEPTH - 1], JS_PROP_CACHE_LONG_CHAIN) << k;
      ASSERT_TRUE(shapes[k]);
      EXPECT_EQ(prop_cache_next_id(&e), shapes[k]->id) << k;
    }
    JS_FreeValue(ctx, last);
    JS_FreeValue(ctx, list);
    JS_FreeValue(ctx, put);
  }
}

// Sites that meet more shapes than their set holds: their reads and
// additions are found in the table by shape, past the set.
const script_case crowded_site_cases[] = {
    // one read site, eight kinds of objects: the key own (in another slot
    // each time), two and three objects up, and nowhere; then a prototype
    // changes its value, another turns it into a getter, one object gains
    // it and another loses it
    {"var base = { v: 'b2' }, mid = Object.create(base), objs = [], r = [];"
     "for (var k = 0; k < 8; k++) {"
     "  var C = new Function('n', 'this.p' + k + ' = n;' + (k % 4 == 0 ? 'this.v = [n, ' + k + '];' : ''));"
     "  C.prototype = k % 4 == 1 ? Object.create(base) : k % 4 == 2 ? Object.create(mid)"
     "    : k % 4 == 3 ? Object.create(null) : {};"
     "  objs.push(new C(k)); }"
     "function rd(o) { var v = o.v; return v === undefined ? '-' : String(v); }"
     "for (var n = 0; n < 4; n++) for (var k = 0; k < 8; k++) r.push(rd(objs[k])); var first = r.slice(24).join(' ');"
     "base.v = 'B'; Object.defineProperty(mid, 'v', { get() { return 'g'; } }); objs[3].v = 'own'; delete objs[4].v;"
     "r = []; for (var k = 0; k < 8; k++) r.push(rd(objs[k])); first + ' | ' + r.join(' ')",
     "0,0 b2 b2 - 4,4 b2 b2 - | 0,0 B g own - B g -"},
    // twelve adding sites under a chain longer than an entry names, each
    // meeting three kinds of objects built in turn, whose slots grow on
    // the way: every value is where its key says
    {"var c = Object.prototype; for (var k = 0; k < 7; k++) c = Object.create(c);"
     "function K() {} K.prototype = c; function L() {} L.prototype = c;"
     "function fill(o, n) { o.f0 = n; o.f1 = 'a' + n; o.f2 = [n]; o.f3 = n + 3; o.f4 = { n: n }; o.f5 = n + 5;"
     "  o.f6 = n + 6; o.f7 = 'h' + n; o.f8 = n + 8; o.f9 = n + 9; o.f10 = n + 10; o.f11 = 'l' + n; return o; }"
     "function back(o, n) { o.f11 = 'L' + n; o.f10 = n; o.f9 = n; o.f8 = n; o.f7 = n; o.f6 = n; o.f5 = [n]; return o; }"
     "var m = []; for (var i = 0; i < 6; i++) m.push(fill(new K(), i * 100), back(new L(), i), fill(new L(), -i));"
     "m.map(function (o) { return Object.keys(o).map(function (k) { var v = o[k];"
     "  return typeof v == 'object' ? JSON.stringify(v) : v; }).join(); }).slice(15).join(' | ')",
     "500,a500,[500],503,{\"n\":500},505,506,h500,508,509,510,l500 | L5,5,5,5,5,5,[5] | "
     "-5,a-5,[-5],-2,{\"n\":-5},0,1,h-5,3,4,5,l-5"},
};

TEST_F(PropCache, SitesMeetingManyShapesAnswerFromTheTableByShape) {
  for (auto& c : crowded_site_cases) EXPECT_EQ(global_value(c.src), c.expected) << c.src;
  // the read site's own entry takes a lookup found past its set: every
  // set is made full of entries that match nothing (no object's identity
  // word is 0), so the last read is found in the table by shape only
  JSValue rd = JS_GetPropertyStr(ctx, ctx->global_obj, "rd");
  ASSERT_EQ(JS_VALUE_GET_TAG(rd), JS_TAG_OBJECT);
  JSFunctionBytecode* b = JS_VALUE_GET_OBJ(rd)->u.func.function_bytecode;
  ASSERT_EQ(b->field_site_count, 1u);
  EXPECT_EQ(run("var last = objs[7]; print(rd(objs[0]), rd(objs[5]));"), "0,0 B\n");
  size_t entries = JS_PROP_CACHE_WAYS * (static_cast<size_t>(rt->prop_cache_mask) + 1);
  for (size_t i = 0; i < entries; i++) {
    rt->prop_cache[i].atom = JS_ATOM_length;
    rt->prop_cache[i].ids[0] = 0;
  }
  EXPECT_EQ(run("print(rd(last));"), "-\n");
  JSValue last = JS_GetPropertyStr(ctx, ctx->global_obj, "last");
  ASSERT_EQ(JS_VALUE_GET_TAG(last), JS_TAG_OBJECT);
  EXPECT_EQ(b->field_sites[0].ids[0], prop_cache_shape_id(JS_VALUE_GET_OBJ(last)));
  JS_FreeValue(ctx, last);
  JS_FreeValue(ctx, rd);
}

// A site's own entry answers for an object of another shape that holds
// the key as a data property in the entry's slot too (then naming that
// shape): each row's site meets one kind of object first, then others
// that differ in what that slot holds.
const script_case same_slot_cases[] = {
    // the key in the same slot under two constructors, in turn
    {"function A(v) { this.a = 0; this.x = v; } function B(v) { this.b = 0; this.x = v; }"
     "function rd(o) { return o.x; } [rd(new A(1)), rd(new B(2)), rd(new A(3)), rd(new B(4))].join()",
     "1,2,3,4"},
    // another key in the slot, the key in another one, a shape with fewer
    // slots, a proxy
    {"function rd(o) { return o.x; } [rd({ a: 0, b: 0, c: 0, x: 1 }), rd({ a: 0, b: 0, c: 0, y: 2 }),"
     "rd({ x: 3, a: 0, b: 0, c: 4 }), rd({ x: 5 }), rd(new Proxy({ a: 0, b: 0, c: 0, x: 6 }, { get() { return 'trap'; }"
     "}))].join()",
     "1,,3,5,trap"},
    // an entry that found the key on a prototype, and one that found it
    // nowhere, then objects holding it in that slot
    {"function rd(o) { return o.x; } function rn(o) { return o.x; } var c = Object.create({ x: 'up' });"
     "[rd(c), rd({ x: 'own' }), rn(Object.create(null)), rn({ x: 'own' })].join()",
     "up,own,,own"},
    // a getter in the slot
    {"function rd(o) { return o.x; } var g = { a: 0 };"
     "Object.defineProperty(g, 'x', { get() { return 'got'; }, enumerable: true }); [rd({ a: 0, x: 1 }), rd(g)].join()",
     "1,got"},
    // writes: a read-only property in the slot, a setter, an array's length
    {"'use strict'; function wr(o, v) { o.x = v; } var a = { a: 0, x: 1 }, f = Object.freeze({ a: 0, x: 2 }); wr(a, 5);"
     "var r = [a.x]; try { wr(f, 6); r.push('no error'); } catch (e) { r.push(e.name); } r.push(f.x); r.join()",
     "5,TypeError,2"},
    {"function wr(o, v) { o.x = v; } var a = { a: 0, x: 1 }, s = { a: 0 }, seen = [];"
     "Object.defineProperty(s, 'x', { set(v) { seen.push(v); }, enumerable: true }); wr(a, 5); wr(s, 6);"
     "a.x + ' ' + seen.join() + ' ' + Object.getOwnPropertyDescriptor(s, 'x').value",
     "5 6 undefined"},
    {"function wr(o, v) { o.length = v; } var p = { length: 3 }, arr = [1, 2, 3]; wr(p, 1); wr(arr, 1);"
     "p.length + ' ' + arr.length + ' ' + arr[1] + ' ' + Object.keys(arr).join()",
     "1 1 undefined 0"},
    // a read site's entry, which says nothing of writing, taken for a
    // writable property and then a write there
    {"function rd(o) { return o.x; } function wr(o, v) { o.x = v; }"
     "var f = Object.freeze({ a: 0, x: 1 }), w = { a: 0, x: 2 };"
     "rd(f); rd(w); wr(w, 3); wr(f, 4); [rd(f), rd(w)].join()",
     "1,3"},
};

TEST_F(PropCache, SitesAnswerForOtherShapesWithTheKeyInTheSameSlot) {
  for (auto& c : same_slot_cases) EXPECT_EQ(global_value(c.src), c.expected) << c.src;
  // the entry names the shape it last answered for
  EXPECT_EQ(run("function A(v) { this.a = 0; this.x = v; } function B(v) { this.b = v; this.x = v; }"
                "function rd(o) { return o.x; } var a = new A(1), b = new B(2); print(rd(a), rd(b));"),
            "1 2\n");
  JSValue rd = JS_GetPropertyStr(ctx, ctx->global_obj, "rd");
  JSValue b = JS_GetPropertyStr(ctx, ctx->global_obj, "b");
  ASSERT_EQ(JS_VALUE_GET_TAG(rd), JS_TAG_OBJECT);
  ASSERT_EQ(JS_VALUE_GET_TAG(b), JS_TAG_OBJECT);
  const JSPropCacheEntry& e = JS_VALUE_GET_OBJ(rd)->u.func.function_bytecode->field_sites[0];
  EXPECT_EQ(e.ids[0], prop_cache_shape_id(JS_VALUE_GET_OBJ(b)));
  EXPECT_EQ(e.slot, 1u);
  JS_FreeValue(ctx, b);
  JS_FreeValue(ctx, rd);
}

// A site that answered for a second kind of object holding its key in the
// same slot tries that first at its next miss: each row's site meets two
// such kinds (A, B), then one object whose slot holds something else.
#define SAME_SLOT_KINDS "function A(v) { this.a = 0; this.x = v; } function B(v) { this.b = 0; this.x = v; }"
#define SAME_SLOT_READ SAME_SLOT_KINDS "function rd(o) { return o.x; } rd(new A(1)); rd(new B(2));"
#define SAME_SLOT_WRITE SAME_SLOT_KINDS "function wr(o, v) { 'use strict'; o.x = v; } wr(new A(1), 1); wr(new B(2), 2);"
const script_case same_slot_first_cases[] = {
    // another key in the slot, the key in another slot, fewer slots
    {SAME_SLOT_READ "String(rd({ c: 0, y: 3 }))", "undefined"},
    {SAME_SLOT_READ "rd({ x: 4, c: 0 })", "4"},
    {SAME_SLOT_READ "String(rd({}))", "undefined"},
    // the key on the prototype, a getter in the slot, a proxy
    {SAME_SLOT_READ "var o = Object.create({ x: 'up' }); o.c = 0; o.y = 1; rd(o)", "up"},
    {SAME_SLOT_READ "var g = { c: 0 }; Object.defineProperty(g, 'x', { get() { return 'got'; }, enumerable: true });"
                    "rd(g)",
     "got"},
    {SAME_SLOT_READ "rd(new Proxy(new A(5), { get() { return 'trap'; } }))", "trap"},
    // a site marked on read-only properties, whose entry says nothing of
    // writing, then a getter in the slot
    {SAME_SLOT_KINDS "function rd(o) { return o.x; } rd(Object.freeze(new A(1))); rd(Object.freeze(new B(2)));"
                     "var g = { c: 0 }; Object.defineProperty(g, 'x', { get() { return 'got'; } }); rd(g)",
     "got"},
    // writes: a read-only property in the slot, a setter, an array's length
    {SAME_SLOT_WRITE "var f = Object.freeze({ c: 0, x: 2 }); var r; try { wr(f, 6); r = 'no error'; }"
                     "catch (e) { r = e.name; } r + f.x",
     "TypeError2"},
    {SAME_SLOT_WRITE "var s = { c: 0 }, seen = []; Object.defineProperty(s, 'x', { set(v) { seen.push(v); },"
                     "enumerable: true }); wr(s, 6); seen.join() + ' ' + Object.getOwnPropertyDescriptor(s, 'x').value",
     "6 undefined"},
    {"function wr(o, v) { o.length = v; } var p = { length: 3 }, q = Object.create(null), arr = [1, 2, 3];"
     "q.length = 4; wr(p, 1); wr(q, 2); wr(arr, 1); p.length + ' ' + q.length + ' ' + arr.length + ' ' + "
     "Object.keys(arr).join()",
     "1 2 1 0"},
};
#undef SAME_SLOT_WRITE
#undef SAME_SLOT_READ
#undef SAME_SLOT_KINDS

TEST_F(PropCache, ASiteThatAnsweredForAnotherShapeChecksTheSlotFirstNextTime) {
  for (auto& c : same_slot_first_cases) EXPECT_EQ(global_value(c.src), c.expected) << c.src;
  // the answer found at a miss marks the entry, whose next miss checks the
  // slot before anything else (answering for a, which the set holds); a
  // miss where the slot holds something else forgets the mark
  EXPECT_EQ(run("function A(v) { this.a = 0; this.x = v; } function B(v) { this.b = v; this.x = v; }"
                "function rd(o) { return o.x; } var c = { x: 0 }, a = new A(1), b = new B(2);"
                "print(rd(c), rd(a), rd(b), rd(a));"),
            "0 1 2 1\n");
  const JSPropCacheEntry* e = first_site("rd");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ids[0], identity_of("a"));
  EXPECT_TRUE(e->found & JS_PROP_CACHE_SAME_SLOT);
  EXPECT_EQ(run("print(rd(c));"), "0\n");
  EXPECT_FALSE(e->found & JS_PROP_CACHE_SAME_SLOT);
}

// Runs of reads (a variable, an argument, a closure variable or this,
// then one name after another) are read through the remembered lookups in
// one step: each row warms its sites, changes something on the way, and
// reads again.
const script_case read_run_cases[] = {
    // a local, an argument, a closure variable and this, three names deep
    {"var r = []; function P() { this.a = { b: { c: 'this' } }; } P.prototype.rd = function () { return this.a.b.c; };"
     "function loc() { var o = { a: { b: { c: 'loc' } } }; return o.a.b.c; } function arg(o) { return o.a.b.c; }"
     "function mk(o) { return function () { return o.a.b.c; }; } var cl = mk({ a: { b: { c: 'closure' } } });"
     "var p = new P(); for (var i = 0; i < 3; i++) r.push(loc(), arg({ a: { b: { c: i } } }), cl(), p.rd());"
     "r.slice(8).join()",
     "loc,2,closure,this"},
    // an object in the middle replaced, and one in the middle reshaped
    {"var r = []; var o = { a: { b: { c: 1 } } }; function rd(x) { return x.a.b.c; } for (var i = 0; i < 3; i++) "
     "r.push(rd(o));"
     "o.a = { b: { c: 2 } }; r.push(rd(o)); o.a.b = { z: 0, c: 3 }; r.push(rd(o)); delete o.a.b.z; r.push(rd(o));"
     "o.a.b.c = 4; r.push(rd(o)); r.join()",
     "1,1,1,2,3,3,4"},
    // a getter, a proxy and a primitive in the middle end the run there
    {"var r = [], n = 0; var o = { a: { b: { c: 1 } } }; function rd(x) { return x.a.b.c; } for (var i = 0; i < 3; "
     "i++) rd(o);"
     "Object.defineProperty(o.a, 'b', { get() { n++; return { c: 'got' }; } }); r.push(rd(o), rd(o), n);"
     "o.a = new Proxy({}, { get(t, k) { return { c: 'trap:' + String(k) }; } }); r.push(rd(o));"
     "o.a = { b: 'str' }; r.push(String(rd(o))); o.a = { b: { c: { d: 1 } } }; r.push(typeof rd(o)); r.join()",
     "got,got,2,trap:b,undefined,object"},
    // a name missing at the end, in the middle, and on a prototype later
    {"var r = []; var base = {}; var o = { a: Object.create(base) }; function rd(x) { return x.a.b; }"
     "function rd2(x) { try { return x.a.b.c; } catch (e) { return e.name; } } for (var i = 0; i < 3; i++) "
     "r.push(rd(o), rd2(o));"
     "base.b = { c: 'proto' }; r.push(rd(o).c, rd2(o)); delete base.b; r.push(rd(o), rd2(o)); r.slice(4).join()",
     ",TypeError,proto,proto,,TypeError"},
    // the value read last is kept alive after its holders go
    {"var r = []; function rd(x) { return x.a.b; } for (var i = 0; i < 3; i++) { var v = rd({ a: { b: { n: i } } });"
     "  r.push(v.n); } var kept = rd({ a: { b: [1, 2, 3] } }); gc(); r.push(kept.join('')); r.join()",
     "0,1,2,123"},
    // a read whose result is written back into the variable it started from
    {"var r = []; function walk(n) { var k = 0; while (n) { n = n.next; k++; } return k; }"
     "var list = null; for (var i = 0; i < 5; i++) list = { next: list, v: i }; for (var i = 0; i < 3; i++) "
     "r.push(walk(list));"
     "list.next.next = null; r.push(walk(list)); r.join()",
     "5,5,5,2"},
    // runs whose reads end at a key no object on the way has, at a
    // prototype's slot, and at a prototype's slot after the prototype
    // changed, read again from the same entries
    {"var r = [], P = { p: 'proto' }; function rd(x) { return [x.a.none, x.a.p, x.a.b.none]; }"
     "var o = { a: Object.create(P) }; o.a.b = {}; for (var i = 0; i < 3; i++) r.push(rd(o).join('/'));"
     "P.p = 'changed'; r.push(rd(o).join('/')); Object.setPrototypeOf(o.a, { p: 'other', none: 'found' });"
     "r.push(rd(o).join('/')); r.join()",
     "/proto/,/proto/,/proto/,/changed/,found/other/"},
};

TEST_F(PropCache, RunsOfReadsSeeEveryChange) {
  define_gc();
  for (auto& c : read_run_cases) EXPECT_EQ(global_value(c.src), c.expected) << c.src;
  // the read that fails after a run reports its own line
  EXPECT_EQ(run("function rd(x) {\n  return x.a\n    .b\n    .c;\n}\nvar o = { a: { b: { c: 1 } } };\n"
                "for (var i = 0; i < 3; i++) rd(o);\ntry { rd({ a: {} }); } catch (e) {\n"
                "  print(e.name, /test.js:(\\d+)/.exec(e.stack)[1]); }"),
            "TypeError 4\n");
}

// A method whose body only reads a value is told apart at its first method
// call once it has its code (a nested function's is made at its first run,
// so the rows call twice); any other body runs as code.
TEST_F(PropCache, MethodsThatOnlyReadAreToldApart) {
  struct row {
    const char* body;  // of m, called as o.m(0)
    bool reads;
  };
  const row rows[] = {
      {"function () { return this.a; }", true},
      {"function () { return this.b.c; }", true},
      {"function () { return this.list.length; }", true},
      {"function (i) { return this.list[i]; }", true},
      {"function () { return true; }", true},
      {"function () { return -1; }", true},
      {"function () { return 100; }", true},
      {"function () {}", true},
      {"() => 7", true},
      {"function () { return 1000; }", false},  // a constant of the 16-bit push
      {"function () { return 'x'; }", false},
      {"function () { return this; }", false},
      {"function () { return this.a + 1; }", false},
      {"function (i) { return this.list[i + 1]; }", false},
      {"function (i, j) { return this.list[j]; }", false},
      {"function () { return this['a']; }", false},
      {"function () { return this.m2(); }", false},
      {"function () { return arguments.length; }", false},
      {"function () { 'use strict'; return this.a; }", true},
      {"function* () { return 1; }", false},
      {"async function () { return 1; }", false},
      {"class { }", false},
      {"function () { var g = this.a; return g; }", false},
      // the method of a value read, called on it
      {"function () { return this.b.m3(); }", true},
      {"function (i) { return this.b.m3(i); }", true},
      {"function (i, j) { return this.b.m3(j); }", false},
      {"function (i) { return this.b.m3(i, i); }", false},
      {"function () { var x = this.b.m3(); return x; }", false},
  };
  for (const row& r : rows) {
    std::string src = std::string("(function () { var o = { a: 1, b: { c: 2, m3() {} }, list: [5], m: ") + r.body +
                      ", m2() {} }; for (let i = 0; i < 2; i++) try { o.m(0); } catch (e) {} return o.m; })()";
    JSValue m = JS_Eval(ctx, src.c_str(), src.size(), "<t>", JS_EVAL_TYPE_GLOBAL);
    ASSERT_TRUE(JS_IsObject(m)) << r.body;
    // generators and async functions are functions of classes of their own
    const JSObject* p = static_cast<const JSObject*>(JS_VALUE_GET_PTR(m));
    uint32_t kind = p->u.func.function_bytecode->method_reads & 0xff;
    EXPECT_EQ(kind == JS_METHOD_READS_BODY || kind == JS_METHOD_READS_FORWARD, r.reads) << r.body;
    JS_FreeValue(ctx, m);
  }
}

// Such a method answers without a frame while its reads are remembered
// and plain: each row warms the call sites, then changes what the body
// meets (an accessor, a proxy, a prototype, a delete, a frozen object, an
// element past the end, a getter that throws); the answers are the ones
// the body's own instructions give.
const script_case method_read_cases[] = {
    // a field that becomes a getter on the prototype, then on the object
    {"var r = [], n = 0; function C() {} C.prototype.v = 1; C.prototype.get = function () { return this.v; };"
     "var c = new C(); for (var i = 0; i < 3; i++) r.push(c.get());"
     "Object.defineProperty(C.prototype, 'v', { get() { n++; return 'proto getter'; }, configurable: true });"
     "r.push(c.get()); Object.defineProperty(c, 'v', { get() { n++; return 'own getter'; } }); r.push(c.get(), n);"
     "r.join()",
     "1,1,1,proto getter,own getter,2"},
    // a proxy as this, a frozen object, an object of another shape
    {"var r = []; var m = { get() { return this.v.w; } }; var o = Object.create(m); o.v = { w: 'a' };"
     "for (var i = 0; i < 3; i++) r.push(o.get());"
     "var p = new Proxy(o, { get(t, k) { r.push('trap ' + String(k)); return t[k]; } }); r.push(p.get());"
     "var f = Object.freeze(Object.assign(Object.create(m), { v: { w: 'frozen' } })); r.push(f.get());"
     "var q = Object.create(m); q.x = 0; q.v = Object.create({ w: 'inherited' }); r.push(q.get()); r.slice(3).join()",
     "trap get,trap v,a,frozen,inherited"},
    // the prototype changed, the field deleted, then the holder's value
    {"var r = []; function A() { this.elms = [1, 2]; } A.prototype.size = function () { return this.elms.length; };"
     "var a = new A(); for (var i = 0; i < 3; i++) r.push(a.size());"
     "Object.setPrototypeOf(a, { size: A.prototype.size, elms: 'four' }); r.push(a.size());"
     "a.elms = { first: 0, length: 'own length' }; r.push(a.size()); delete a.elms; r.push(a.size());"
     "delete Object.getPrototypeOf(a).elms; try { a.size(); r.push('no error'); } catch (e) { r.push(e.name); }"
     "a.elms = new Uint8Array(6); r.push(a.size()); a.elms = Object.defineProperty([], 'x', { value: 1 });"
     "a.elms.length = 9; r.push(a.size()); r.slice(3).join()",
     "2,own length,4,TypeError,6,9"},
    // elements past the end, from the prototype, a missing index and a key
    // of another kind
    {"var r = []; var c = { elms: ['x', 'y'], at(i) { return this.elms[i]; } };"
     "for (var i = 0; i < 3; i++) r.push(c.at(1)); r.push(String(c.at(2)), String(c.at()), c.at('1'));"
     "Array.prototype[2] = 'proto'; r.push(c.at(2)); delete Array.prototype[2];"
     "c.elms = { 1: 'object' }; r.push(c.at(1)); c.elms = 'str'; r.push(c.at(2)); r.slice(3).join()",
     "undefined,undefined,y,proto,object,r"},
    // a getter on the way that throws, caught by the caller; a primitive
    // this; an argument list longer than the parameters
    {"var r = []; var m = { rd(a) { return this.a.b; } }; var o = Object.create(m); o.a = { b: 1 };"
     "for (var i = 0; i < 3; i++) r.push(o.rd(1, 2, 3));"
     "o.a = { get b() { throw new Error('thrown'); } };"
     "try { o.rd(); r.push('no error'); } catch (e) { r.push(e.message); }"
     "Number.prototype.rd = m.rd; Number.prototype.a = { b: 'number' }; r.push((5).rd());"
     "delete Number.prototype.rd; delete Number.prototype.a; r.slice(3).join()",
     "thrown,number"},
    // a method that calls the method of a value it read: the inner one
    // reads, then runs code, then is a getter's value, then reads through
    // a proxy; a forwarding chain and a cycle of forwarding methods
    {"var r = []; var inner = { elms: [1, 2, 3], size() { return this.elms.length; }, at(i) { return this.elms[i]; } };"
     "var outer = { v: inner, size() { return this.v.size(); }, at(i) { return this.v.at(i); } };"
     "for (var i = 0; i < 3; i++) r.push(outer.size(), outer.at(i));"
     "inner.size = function () { r.push('ran'); return 'code'; }; r.push(outer.size());"
     "Object.defineProperty(inner, 'at', { get() { r.push('getter'); return function (i) { return 'got' + i; }; } });"
     "r.push(outer.at(1)); outer.v = new Proxy({ elms: [7], size: inner.size, at(i) { return this.elms[i]; } },"
     "  { get(t, k) { r.push('trap ' + String(k)); return t[k]; } }); r.push(outer.at(0));"
     "var top = { w: outer, at(i) { return this.w.at(i); } }; outer.v = { elms: [9], at(i) { return this.elms[i]; } };"
     "r.push(top.at(0));"
     "var a = { f() { return this.b.f(); } }; var b = { f() { return this.a.f(); } }; a.b = b; b.a = a;"
     "try { a.f(); r.push('no error'); } catch (e) { r.push(e.name); } r.slice(6).join()",
     "ran,code,getter,got1,trap at,trap elms,7,9,InternalError"},
    // methods that give a constant, or nothing, called on anything
    {"var r = []; var o = { t() { return true; }, n() { return -1; }, e() {} }; for (var i = 0; i < 3; i++)"
     "r.push(o.t(), o.n(), String(o.e())); String.prototype.t = o.t; r.push('abc'.t(), o.n(1, 2));"
     "delete String.prototype.t; r.slice(6).join()",
     "true,-1,undefined,true,-1"},
};

TEST_F(PropCache, MethodsThatOnlyReadSeeEveryChange) {
  for (auto& c : method_read_cases) EXPECT_EQ(global_value(c.src), c.expected) << c.src;
  // a read that fails in such a method reports the method's own line
  EXPECT_EQ(run("var o = { size() {\n  return this.elms\n    .length;\n} };\no.elms = [];\n"
                "for (var i = 0; i < 3; i++) o.size();\ndelete o.elms;\ntry { o.size(); } catch (e) {\n"
                "  print(e.name, /test.js:(\\d+)/.exec(e.stack)[1]); }"),
            "TypeError 3\n");
}

// Global variables: the global object's properties and the lexical scope's
// bindings, with the errors of the general routine.
const script_case global_cases[] = {
    // a global variable deleted, then made again
    {"var gv = 1, r = []; function rd() { return gv; } for (var i = 0; i < 3; i++) r.push(rd()); gv = 2; r.push(rd());"
     "delete globalThis.gv; try { rd(); } catch (e) { r.push(e.name); } globalThis.gv = 'back'; r.push(rd()); r.join()",
     "1,1,1,2,ReferenceError,back"},
    // a global turned into an accessor
    {"var r = []; var g2 = 1; function rd() { return g2; } r.push(rd(), rd());"
     "Object.defineProperty(globalThis, 'g2', { get() { return 'getter'; } }); r.push(rd()); r.join()",
     "1,1,getter"},
    // a global made read-only: the write is dropped (sloppy code)
    {"var r = []; globalThis.g3 = 'obj'; function rd() { return g3; } function wr(v) { g3 = v; } r.push(rd(), rd());"
     "wr('w1'); r.push(rd()); Object.defineProperty(globalThis, 'g3', { writable: false }); wr('w2'); r.push(rd());"
     "r.join()",
     "obj,obj,w1,w1"},
    // a name read before it exists (typeof, then a read that throws), then
    // made; a strict write before and after
    {"var r = []; function ty() { return typeof g4; } function rd() { try { return g4; } catch (e) { return e.name; } }"
     "function ws(v) { 'use strict'; try { g4 = v; return 'ok'; } catch (e) { return e.name; } }"
     "r.push(ty(), ty(), rd(), rd(), ws(1), ws(1)); globalThis.g4 = 'made'; r.push(ty(), rd(), ws('s'), rd(), rd());"
     "r.join()",
     "undefined,undefined,ReferenceError,ReferenceError,ReferenceError,ReferenceError,string,made,ok,s,s"},
    // read-only in strict code, then writable again
    {"var r = []; globalThis.g5 = 1; function ws(v) { 'use strict'; try { g5 = v; return g5; } catch (e) {"
     "return e.name; } } r.push(ws(2), ws(3)); Object.defineProperty(globalThis, 'g5', { writable: false });"
     "r.push(ws(4), ws(4)); Object.defineProperty(globalThis, 'g5', { writable: true }); r.push(ws(5), ws(6));"
     "r.join()",
     "2,3,TypeError,TypeError,5,6"},
};

TEST_F(PropCache, GlobalVariablesFollowTheirBindings) {
  for (auto& c : global_cases) EXPECT_EQ(global_value(c.src), c.expected) << c.src;
  // a lexical binding before its declaration, after it, and a constant
  EXPECT_EQ(run("var r = []; function rd() { try { return lx; } catch (e) { return e.name; } }\n"
                "function wr(v) { try { lx = v; return 'ok'; } catch (e) { return e.name; } }\n"
                "r.push(rd(), wr(1));\n"
                "let lx = 'lex';\n"
                "r.push(rd(), rd(), wr('w'), rd());\n"
                "const cx = 1; function wc() { try { cx = 2; return 'ok'; } catch (e) { return e.name; } }\n"
                "r.push(wc(), wc(), cx);\n"
                "print(r.join());"),
            "ReferenceError,ReferenceError,lex,lex,ok,w,TypeError,TypeError,1\n");
  // a lexical binding declared later hides the global object's property
  EXPECT_EQ(run("globalThis.hid = 'object'; function rh() { return hid; } var before = [rh(), rh()];"), "");
  EXPECT_EQ(run("let hid = 'lexical'; print(before.concat(rh()).join());"), "object,object,lexical\n");
}

// When the shape identities wrap around, the live shapes are numbered
// again and nothing remembered before matches by chance.
TEST_F(PropCache, IdentitiesWrapAroundSafely) {
  EXPECT_EQ(run("function A() { this.a = 1; } function rd(o) { return o.a; } var x = new A(); rd(x); rd(x);"), "");
  rt->shape_id_last = JS_SHAPE_ID_LIMIT - 3;
  EXPECT_EQ(run("var r = [rd(x)]; for (var i = 0; i < 20; i++) r.push(rd({ a: i })); delete x.a; r.push(rd(x));"
                "print(r.slice(0, 3).join(), r[20], r[21]);"),
            "1,0,1 19 undefined\n");
  EXPECT_LT(rt->shape_id_last, 1000000u);
}

// When the identities wrap around, the functions' own entries are
// forgotten with the runtime's tables: the shapes numbered again reuse the
// identities those entries name, at other slots.
TEST_F(PropCache, AWrapAroundForgetsEveryFunctionsOwnEntries) {
  EXPECT_EQ(run("function A() { this.a = 1; } function rd(o) { return o.a; } var x = new A(); rd(x); rd(x);"), "");
  JSValue rd = JS_GetPropertyStr(ctx, ctx->global_obj, "rd");
  ASSERT_EQ(JS_VALUE_GET_TAG(rd), JS_TAG_OBJECT);
  JSFunctionBytecode* b = JS_VALUE_GET_OBJ(rd)->u.func.function_bytecode;
  ASSERT_EQ(b->field_site_count, 1u);
  EXPECT_NE(b->field_sites[0].atom, static_cast<JSAtom>(JS_ATOM_NULL));
  rt->shape_id_last = JS_SHAPE_ID_LIMIT - 1;
  EXPECT_EQ(run("var fresh = { wrapsTheIdentities: 1 };"), "");
  EXPECT_LT(rt->shape_id_last, 1000000u);
  EXPECT_EQ(b->field_sites[0].atom, static_cast<JSAtom>(JS_ATOM_NULL));
  EXPECT_EQ(run("print(rd(x), rd({ b: 2, a: 3 }), rd(x));"), "1 3 1\n");
  JS_FreeValue(ctx, rd);
}

// Many sites crowd the table, which grows while the program is large and
// goes back to its first size once the program's memory is gone; the
// answers stay right across both. Each object has a shape of its own, so
// every site's first lookup misses the table of lookups by shape and fills
// its set, wherever the allocator puts the functions.
TEST_F(PropCache, TableGrowsWithManySitesAndShrinksAfter) {
  EXPECT_EQ(run("var fs = [], objs = [];"
                "for (var i = 0; i < 3000; i++) { fs.push(new Function('o', 'return o.a' + (i % 7) + ' + o.b;'));"
                "  var o = { b: i }; o['a' + (i % 7)] = 1; o['k' + i] = 0; objs.push(o); }"
                "var t = 0; for (var k = 0; k < 3; k++) for (var i = 0; i < 3000; i++) t += fs[i](objs[i]);"
                "print(t);"),
            "13504500\n");
  EXPECT_GT(rt->prop_cache_mask + 1, static_cast<uint32_t>(JS_PROP_CACHE_MIN_SETS));
  EXPECT_EQ(run("fs = objs = null;"), "");
  JS_RunGC(rt);
  EXPECT_EQ(rt->prop_cache_mask + 1, static_cast<uint32_t>(JS_PROP_CACHE_MIN_SETS));
  EXPECT_EQ(run("print([{ a: 2 }, { a: 3 }].map(function (o) { return o.a; }).join());"), "2,3\n");
}

// Every field instruction names an entry of its own, numbered in the order
// of the code, whichever rewrite of the final code wrote it; the compiler's
// own field forms never remain.
TEST_F(PropCache, EachFieldInstructionNamesItsOwnEntry) {
  struct row {
    const char* src;
    size_t sites;
  };
  const row rows[] = {
      {"function f(o) { return o.a.b.c; }", 3},
      {"function f(o) { o.x += 1; }", 2},  // a read kept for the write
      {"function f(o) { o.n++; }", 2},     // the increment whose value is dropped
      {"function f(o) { return o.n--; }", 2},
      {"function f(o, v) { o.a = o.b = v; }", 2},  // an assignment whose value is used
      {"function f(o) { return o?.a?.b; }", 2},
      {"function f(o) { return o.length + o.m(); }", 1},  // length has its own instruction
      {"function f(o) { return o[0] + o[1]; }", 0},
  };
  for (const row& r : rows) {
    JSValue fun = jstest::compile_function(ctx, r.src);
    ASSERT_FALSE(JS_IsException(fun)) << r.src << ": " << jstest::take_error(ctx);
    JSFunctionBytecode* b = jstest::function_named(ctx, fun, "f");
    ASSERT_NE(b, nullptr) << r.src;
    std::vector<int> positions = jstest::field_site_positions(b);
    EXPECT_EQ(positions.size(), r.sites) << r.src;
    EXPECT_EQ(b->field_site_count, r.sites) << r.src;
    EXPECT_EQ(b->field_sites == nullptr, r.sites == 0) << r.src;
    for (size_t k = 0; k < positions.size(); k++) EXPECT_EQ(jstest::field_site_of(b, positions[k]), int(k)) << r.src;
    std::string code = jstest::final_code(ctx, b);
    EXPECT_EQ(code.find("_field \""), std::string::npos) << code;
    EXPECT_EQ(code.find("_field2 \""), std::string::npos) << code;
    JS_FreeValue(ctx, fun);
  }
}

// A function with more field instructions than the operand can name: the
// ones past its range share the last entry, and each still answers for its
// own key and shapes (the two objects hold a and b in opposite slots).
TEST_F(PropCache, SitesPastTheOperandsRangeShareTheLastEntry) {
  JSFunctionBytecode* b = run_big(
      JS_FIELD_SITES_MAX,
      "r.push(p.a, q.a, p.b, q.b); q.a = 'w' + q.a; p.b = 'v' + p.b; r.push(q.a, p.b); return r.join(); }"
      "var o = { z: 0 }; print(big(o, { a: 1, b: 2 }, { b: 3, a: 4 }), big(o, { a: 5, b: 6 }, { b: 7, a: 8 }));",
      "1,4,2,3,w4,v2 5,8,6,7,w8,v6\n");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->field_site_count, static_cast<uint32_t>(JS_FIELD_SITES_MAX));
  std::vector<int> positions = jstest::field_site_positions(b);
  ASSERT_GT(positions.size(), static_cast<size_t>(JS_FIELD_SITES_MAX));
  EXPECT_EQ(jstest::field_site_of(b, positions[JS_FIELD_SITES_MAX - 2]), JS_FIELD_SITES_MAX - 2);
  for (size_t k = JS_FIELD_SITES_MAX - 1; k < positions.size(); k++)
    EXPECT_EQ(jstest::field_site_of(b, positions[k]), JS_FIELD_SITES_MAX - 1);
}

// The shared last entry is matched on its first shape alone like every
// site's own, so it must never take a lookup: it stays empty through the
// calls, and its mark outlives the forgetting of the function's entries
// (as the identities' wrap-around does), after which each read and write
// still answers for its own key (the two objects hold a and b in opposite
// slots, read first in one order, then in the other).
TEST_F(PropCache, TheSharedLastEntryTakesNoLookupEvenAfterTheEntriesAreForgotten) {
  // the first call makes the function's code and its table
  JSFunctionBytecode* b =
      run_big(JS_FIELD_SITES_MAX - 1,
              "r.push(p.a, p.b, q.a, q.b); p.b = p.a + 'x'; q.a = q.b + 'y'; r.push(p.b, q.a); return r.join(); }"
              "var o = { z: 0 }; print(big(o, { b: 5, a: 6 }, { a: 7, b: 8 }));",
              "6,5,7,8,6x,8y\n");
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->field_site_count, static_cast<uint32_t>(JS_FIELD_SITES_MAX));
  const JSPropCacheEntry& last = b->field_sites[JS_FIELD_SITES_MAX - 1];
  struct row {
    bool forget;  // the function's entries are forgotten before the call
    const char* call;
    const char* out;
  };
  const row rows[] = {
      {false, "print(big(o, { a: 1, b: 2 }, { b: 3, a: 4 }));", "1,2,4,3,1x,3y\n"},
      {false, "print(big(o, { b: 5, a: 6 }, { a: 7, b: 8 }));", "6,5,7,8,6x,8y\n"},
      {true, "print(big(o, { a: 1, b: 2 }, { b: 3, a: 4 }));", "1,2,4,3,1x,3y\n"},
      {false, "print(big(o, { b: 5, a: 6 }, { a: 7, b: 8 }));", "6,5,7,8,6x,8y\n"},
  };
  for (const row& r : rows) {
    if (r.forget) js_field_sites_clear(b);
    EXPECT_EQ(run(r.call), r.out) << r.call;
    EXPECT_NE(last.found & JS_PROP_CACHE_SHARED_SITE, 0) << r.call;
    EXPECT_EQ(last.atom, static_cast<JSAtom>(JS_ATOM_NULL)) << r.call;
    EXPECT_EQ(last.ids[0], 0u) << r.call;
  }
}

// A hit reads the slot without looking at the object's kind bits again, so
// no entry anywhere may name an object that does not leave the key to its
// shape. Sites read and write named properties of exotic objects (a slow
// array, a string wrapper, a typed array, mapped arguments) beside plain
// ones; the answers are the general routine's, and every entry made, in the
// functions' own tables, the runtime's sets and the table by shape, names
// only plain objects on its way.
TEST_F(PropCache, NoEntryNamesAnObjectThatIsNotPlain) {
  EXPECT_EQ(run("function wr(o, v) { o.tag = v; } function rd(o) { return o.tag; }"
                "function up(o) { o.count = (o.count | 0) + 1; return o.count; }"
                "var slow = [1, 2]; slow[100000] = 3; var str = new String('ab'); var ta = new Uint8Array(2);"
                "var args = (function (a) { return arguments; })(1); delete args[0];"
                "var objs = [slow, str, ta, args, { tag: 0 }, Object.create({ tag: 'p' })], r = [];"
                "for (var n = 0; n < 3; n++) for (var k = 0; k < objs.length; k++) {"
                "  wr(objs[k], 'v' + n + k); r.push(rd(objs[k]), up(objs[k])); }"
                "print(r.slice(24).join());"),
            "v20,3,v21,3,v22,3,v23,3,v24,3,v25,3\n");
  auto fits_all = [](const JSPropCacheEntry& e) {
    if (e.atom == JS_ATOM_NULL) return true;
    for (int k = 0; k < e.depth && k < JS_PROP_CACHE_DEPTH; k++)
      if (!prop_cache_kind_fits(e.ids[k], e.atom)) return false;
    return true;
  };
  size_t entries = JS_PROP_CACHE_WAYS * (static_cast<size_t>(rt->prop_cache_mask) + 1);
  const JSPropCacheEntry* sets = rt->prop_cache;
  size_t used = 0;
  for (size_t i = 0; i < entries; i++) {
    EXPECT_TRUE(fits_all(sets[i])) << "set entry " << i << " atom " << sets[i].atom;
    used += sets[i].atom != JS_ATOM_NULL;
  }
  for (size_t i = 0; i < (size_t{1} << JS_PROP_CACHE_SHARED_BITS); i++)
    EXPECT_TRUE(fits_all(rt->prop_cache_shared[i])) << "shared entry " << i;
  for (const char* name : {"wr", "rd", "up"}) {
    JSValue f = JS_GetPropertyStr(ctx, ctx->global_obj, name);
    ASSERT_EQ(JS_VALUE_GET_TAG(f), JS_TAG_OBJECT) << name;
    JSFunctionBytecode* b = JS_VALUE_GET_OBJ(f)->u.func.function_bytecode;
    for (uint32_t i = 0; i < b->field_site_count; i++) EXPECT_TRUE(fits_all(b->field_sites[i])) << name << " " << i;
    JS_FreeValue(ctx, f);
  }
  EXPECT_GT(used, 0u);  // the plain objects' lookups were remembered
}

// Reads from strings of keys they do not own are remembered through the
// realm's String.prototype: each row warms its sites, changes something on
// the way, and reads again; the string's own keys (the indices, "length")
// keep their meaning, and a site that meets strings, String objects and
// plain objects tells each apart.
const script_case string_read_cases[] = {
    // a method replaced, then put back
    {"var r = []; function rd(s) { return s.charCodeAt(0); } for (var i = 0; i < 3; i++) r.push(rd('a'));"
     "var orig = String.prototype.charCodeAt; String.prototype.charCodeAt = function () { return 'mine:' + this; };"
     "r.push(rd('b')); String.prototype.charCodeAt = orig; r.push(rd('c')); r.join()",
     "97,97,97,mine:b,99"},
    // a key further up, shadowed by String.prototype, then gone from both
    {"var r = []; function rd(s) { return s.tag; } r.push(rd('x')); Object.prototype.tag = 'o';"
     "for (var i = 0; i < 3; i++) r.push(rd('x')); String.prototype.tag = 's'; r.push(rd('x'));"
     "delete String.prototype.tag; r.push(rd('x')); delete Object.prototype.tag; r.push(rd('x')); r.join()",
     ",o,o,o,s,o,"},
    // a data property that becomes a getter, which sees the string itself
    {"var r = []; function rd(s) { return s.kind; } String.prototype.kind = 'data';"
     "for (var i = 0; i < 3; i++) r.push(rd('ab'));"
     "Object.defineProperty(String.prototype, 'kind', { get() { 'use strict'; return typeof this + this.length; },"
     "  configurable: true }); r.push(rd('abc')); delete String.prototype.kind; r.push(rd('abc')); r.join()",
     "data,data,data,string3,"},
    // String.prototype given another prototype, then its own back
    {"var r = []; function rd(s) { return String(s.via); } Object.prototype.via = 'object';"
     "for (var i = 0; i < 3; i++) r.push(rd('s')); Object.setPrototypeOf(String.prototype, { via: 'other' });"
     "r.push(rd('s')); Object.setPrototypeOf(String.prototype, Object.prototype); r.push(rd('s'));"
     "delete Object.prototype.via; r.push(rd('s')); r.join()",
     "object,object,object,other,object,undefined"},
    // one site meets strings, String objects, plain objects and objects
    // made from String.prototype; a String object's own key shadows
    {"var r = []; function rd(x) { return x.m; } String.prototype.m = 'sp'; var so = new String('b');"
     "var xs = ['a', so, { m: 'o' }, Object.create(String.prototype), 'cd'];"
     "for (var i = 0; i < 3; i++) for (var k = 0; k < xs.length; k++) r.push(rd(xs[k]));"
     "so.m = 'own'; String.prototype.m = 'sp2'; for (var k = 0; k < xs.length; k++) r.push(rd(xs[k]));"
     "delete String.prototype.m; r.push(rd('e'), rd(so)); r.slice(10).join()",
     "sp,sp,o,sp,sp,sp2,own,o,sp2,sp2,,own"},
    // the string's own keys beside remembered reads of String.prototype,
    // which owns a "length" of its own and, given one, an index key
    {"var r = []; function rd(s) { var { length, 1: c, at } = s; return length + c + typeof at + s.at(-1); }"
     "String.prototype[1] = 'p'; for (var i = 0; i < 3; i++) r.push(rd('xyz')); r.push(rd('ab'), rd('a'));"
     "delete String.prototype[1]; r.push(rd('a'), String.prototype.length); r.join()",
     "3yfunctionz,3yfunctionz,3yfunctionz,2bfunctionb,1pfunctiona,NaNfunctiona,0"},
};

// Method calls on strings, numbers and booleans read the method where the
// site's own entry remembers it, and `s.charCodeAt(i)` with the built-in
// method and an integer index is answered without the call: each row warms
// its site, changes what the read or the call meets, and calls again.
const script_case primitive_method_cases[] = {
    // the built-in charCodeAt replaced by another function, then put back
    {"var r = []; function cc(s, i) { return s.charCodeAt(i); } for (var k = 0; k < 3; k++) r.push(cc('ab', 1));"
     "var orig = String.prototype.charCodeAt; String.prototype.charCodeAt = function (i) { return 'own' + i; };"
     "r.push(cc('ab', 1)); String.prototype.charCodeAt = orig; r.push(cc('ab', 0)); r.join()",
     "98,98,98,own1,97"},
    // indices the built-in converts or refuses: past the end, negative,
    // fractional, a string, missing
    {"function cc(s, i) { return s.charCodeAt(i); } var r = [];"
     "for (var k = 0; k < 3; k++) r.push(cc('abc', 2), cc('abc', 3), cc('abc', -1), cc('abc', 1.5), cc('abc', '1'),"
     " cc('abc')); r.slice(12).join()",
     "99,NaN,NaN,98,98,97"},
    // an index whose conversion runs code, called each time
    {"var n = 0, o = { valueOf() { n++; return 1; } }; function cc(s, i) { return s.charCodeAt(i); }"
     "var r = []; for (var k = 0; k < 3; k++) r.push(cc('xyz', o)); r.push(n); r.join()",
     "121,121,121,3"},
    // the method behind a getter: every call reads it again
    {"var n = 0, orig = String.prototype.charCodeAt; function cc(s) { return s.charCodeAt(0); } var r = [cc('a')];"
     "Object.defineProperty(String.prototype, 'charCodeAt', { get() { n++; return orig; }, configurable: true });"
     "r.push(cc('b'), cc('c')); Object.defineProperty(String.prototype, 'charCodeAt', { value: orig,"
     " writable: true, configurable: true }); r.push(cc('d'), n); r.join()",
     "97,98,99,100,2"},
    // the built-in called on objects and on another primitive kind: their
    // own conversions, not a string's units
    {"var f = String.prototype.charCodeAt; var o = { c: f, toString() { return 'pq'; } };"
     "Number.prototype.c = f; function cc(x) { return x.c(1); } var r = [];"
     "for (var k = 0; k < 3; k++) r.push(cc(o), cc(45)); delete Number.prototype.c; r.join()",
     "113,53,113,53,113,53"},
    // a string's own property shadowing the method: a String object
    {"function cc(s) { return s.charCodeAt(0); } var so = new String('m'); var r = [cc('m'), cc(so)];"
     "so.charCodeAt = function () { return 'own'; }; r.push(cc(so), cc('m')); r.join()",
     "109,109,own,109"},
    // methods of numbers and booleans replaced after the site warmed
    {"function ts(x) { return x.toString(); } var r = []; for (var k = 0; k < 3; k++) r.push(ts(7), ts(true));"
     "Number.prototype.toString = function () { return 'n'; }; Boolean.prototype.toString = function () {"
     " return 'b'; }; r.push(ts(7), ts(1.5), ts(false)); r.join()",
     "7,true,7,true,7,true,n,n,b"},
};

TEST_F(PropCache, MethodCallsOnPrimitivesFollowTheirPrototypes) {
  for (auto& c : primitive_method_cases) EXPECT_EQ(global_value(c.src), c.expected) << c.src;
  // a charCodeAt of another realm answers as this one's
  EXPECT_EQ(run_beside_other_realm("String.prototype.charCodeAt",
                                   "String.prototype.cc = otherRd; function cc(s) { return s.cc(1); }"
                                   "print(cc('ab'), cc('ab'), cc('a'));"),
            "98 98 NaN\n");
}

TEST_F(PropCache, StringReadsFollowStringPrototype) {
  for (auto& c : string_read_cases) EXPECT_EQ(global_value(c.src), c.expected) << c.src;
  // the read site's own entry holds the lookup, under String.prototype's
  // identity with both kind bits, which no object's identity word carries
  EXPECT_EQ(run("function rdm(s) { return s.charAt; } rdm('a'); print(rdm('b') === String.prototype.charAt);"),
            "true\n");
  JSValue rdm = JS_GetPropertyStr(ctx, ctx->global_obj, "rdm");
  ASSERT_EQ(JS_VALUE_GET_TAG(rdm), JS_TAG_OBJECT);
  JSFunctionBytecode* b = JS_VALUE_GET_OBJ(rdm)->u.func.function_bytecode;
  ASSERT_EQ(b->field_site_count, 1u);
  const JSObject* sp = JS_VALUE_GET_OBJ(ctx->class_proto[JS_CLASS_STRING]);
  EXPECT_EQ(b->field_sites[0].ids[0], sp->shape->id | JS_OBJECT_ID_KINDS);
  EXPECT_EQ(b->field_sites[0].depth, 1);
  JS_FreeValue(ctx, rdm);
  // the string's own keys are left to the general routine, whatever
  // String.prototype holds for them; other keys answer from it
  EXPECT_EQ(run("String.prototype[1] = 'p'; String.prototype[9] = 'q';"), "");
  static const uint8_t operand[8] = {};
  JSValue str = JS_NewString(ctx, "xyz");
  const struct {
    JSAtom atom;
    bool answered;
    bool function;  // the value answered: a function, else undefined
  } keys[] = {
      {JS_ATOM_length, false, false},            // the string's own
      {JS_NewAtomUInt32(ctx, 1), false, false},  // an index below its length
      {JS_NewAtomUInt32(ctx, 9), false, false},  // past the end: the general routine reads the prototype
      {JS_NewAtom(ctx, "charAt"), true, true},   // on String.prototype
      {JS_NewAtom(ctx, "absentKey"), true, false},
  };
  for (const auto& k : keys) {
    JSPropCacheEntry own{};
    JSValue val = JS_UNDEFINED;
    bool answered = js_prop_cache_get_miss(ctx, &own, operand, str, k.atom, &val);
    EXPECT_EQ(answered, k.answered) << k.atom;
    EXPECT_EQ(own.atom, answered ? k.atom : JS_ATOM_NULL) << k.atom;
    if (answered) EXPECT_EQ(k.function ? JS_IsFunction(ctx, val) : JS_IsUndefined(val), true) << k.atom;
    JS_FreeValue(ctx, val);
    JS_FreeAtom(ctx, k.atom);
  }
  JS_FreeValue(ctx, str);
  // a function reads through its own realm's String.prototype, whichever
  // realm the string came from
  EXPECT_EQ(run_beside_other_realm("String.prototype.whose = 'other'; (function (s) { return s.whose; })",
                                   "String.prototype.whose = 'this'; function rdw(s) { return s.whose; } var r = [];"
                                   "for (var i = 0; i < 3; i++) r.push(rdw('s'), otherRd('s' + i)); print(r.join());"),
            "this,other,this,other,this,other\n");
}

// Reads from numbers and booleans are remembered through the realm's
// Number.prototype and Boolean.prototype, as those from strings are; each
// row warms its sites, changes something on the way and reads again.
const script_case number_boolean_read_cases[] = {
    // a method replaced, then put back
    {"var r = []; function rd(n) { return n.toString(16); } for (var i = 0; i < 3; i++) r.push(rd(255), rd(0.5));"
     "var orig = Number.prototype.toString; Number.prototype.toString = function () { return 'mine:' + (this + 0); };"
     "r.push(rd(1), rd(2.5)); Number.prototype.toString = orig; r.push(rd(16)); r.join()",
     "ff,0.8,ff,0.8,ff,0.8,mine:1,mine:2.5,10"},
    {"var r = []; function rd(b) { return b.toString(); } for (var i = 0; i < 3; i++) r.push(rd(true), rd(false));"
     "var orig = Boolean.prototype.toString; Boolean.prototype.toString = function () { return 'B' + (this == true); };"
     "r.push(rd(true)); Boolean.prototype.toString = orig; r.push(rd(false)); r.join()",
     "true,false,true,false,true,false,Btrue,false"},
    // one site meets each kind of primitive, wrappers, plain objects and
    // Number.prototype itself; each prototype's key shadows Object.prototype's
    {"var r = []; function rd(x) { return x.m; } Object.prototype.m = 'o'; String.prototype.m = 's';"
     "Number.prototype.m = 'n'; Boolean.prototype.m = 'b';"
     "var xs = ['a', 1, 1.5, true, new Number(2), {}, Object.create(Number.prototype), NaN, -0, false,"
     " Number.prototype];"
     "for (var i = 0; i < 3; i++) for (var k = 0; k < xs.length; k++) r.push(rd(xs[k]));"
     "Number.prototype.m = 'n2'; delete Boolean.prototype.m; for (var k = 0; k < xs.length; k++) r.push(rd(xs[k]));"
     "delete Object.prototype.m; delete String.prototype.m; delete Number.prototype.m;"
     "r.push(String(rd(7)), String(rd(true))); r.slice(22).join()",
     "s,n,n,b,n,o,n,n,n,b,n,s,n2,n2,o,n2,o,n2,n2,n2,o,n2,undefined,undefined"},
    // a data property that becomes a getter, which sees the primitive itself
    {"var r = []; function rd(n) { return n.kind; } Number.prototype.kind = 'data';"
     "for (var i = 0; i < 3; i++) r.push(rd(4)); var g = { get() { 'use strict'; return typeof this + this; },"
     " configurable: true }; Object.defineProperty(Number.prototype, 'kind', g); r.push(rd(4), rd(0.5));"
     "Object.defineProperty(Boolean.prototype, 'kind', g); r.push(rd(true)); delete Number.prototype.kind;"
     "delete Boolean.prototype.kind; r.push(rd(4), rd(true)); r.join()",
     "data,data,data,number4,number0.5,booleantrue,,"},
    // Number.prototype given another prototype, then its own back
    {"var r = []; function rd(n) { return String(n.via); } Object.prototype.via = 'object';"
     "for (var i = 0; i < 3; i++) r.push(rd(1)); Object.setPrototypeOf(Number.prototype, { via: 'other' });"
     "r.push(rd(2)); Object.setPrototypeOf(Number.prototype, Object.prototype); r.push(rd(3));"
     "delete Object.prototype.via; r.push(rd(4)); r.join()",
     "object,object,object,other,object,undefined"},
    // index keys on the prototypes, read through the general routine
    {"Number.prototype[0] = 'z'; Boolean.prototype[1] = 'y'; function rd(x, k) { return x[k]; }"
     "var r = [rd(5, 0), rd(5.5, 0), rd(true, 1), rd(5, 1), (5)[0]]; delete Number.prototype[0];"
     "delete Boolean.prototype[1]; r.push(rd(5, 0), true[1]); r.join()",
     "z,z,y,,z,,"},
};

TEST_F(PropCache, NumberAndBooleanReadsFollowTheirPrototypes) {
  for (auto& c : number_boolean_read_cases) EXPECT_EQ(global_value(c.src), c.expected) << c.src;
  // the site's own entry holds the lookup under the prototype's identity
  // with both kind bits
  EXPECT_EQ(run("function rdn(n) { return n.toFixed; } function rdb(b) { return b.valueOf; } rdn(1); rdb(true);"
                "print(rdn(2.5) === Number.prototype.toFixed, rdb(false) === Boolean.prototype.valueOf);"),
            "true true\n");
  const struct {
    const char* fn;
    int class_id;
  } sites[] = {{"rdn", JS_CLASS_NUMBER}, {"rdb", JS_CLASS_BOOLEAN}};
  for (const auto& site : sites) {
    JSValue f = JS_GetPropertyStr(ctx, ctx->global_obj, site.fn);
    ASSERT_EQ(JS_VALUE_GET_TAG(f), JS_TAG_OBJECT);
    JSFunctionBytecode* b = JS_VALUE_GET_OBJ(f)->u.func.function_bytecode;
    ASSERT_EQ(b->field_site_count, 1u);
    const JSObject* proto = JS_VALUE_GET_OBJ(ctx->class_proto[site.class_id]);
    EXPECT_EQ(b->field_sites[0].ids[0], proto->shape->id | JS_OBJECT_ID_KINDS) << site.fn;
    EXPECT_EQ(b->field_sites[0].depth, 1) << site.fn;
    JS_FreeValue(ctx, f);
  }
  // which reads the miss answers: named keys of numbers and booleans, not
  // index keys, undefined or null
  static const uint8_t operand[8] = {};
  JSAtom to_string = JS_NewAtom(ctx, "toString"), index = JS_NewAtomUInt32(ctx, 0);
  const struct {
    JSValue v;
    JSAtom atom;
    bool answered;
  } reads[] = {
      {JS_NewInt32(ctx, 5), to_string, true}, {JS_NewFloat64(ctx, 2.5), to_string, true}, {JS_TRUE, to_string, true},
      {JS_NewInt32(ctx, 5), index, false},    {JS_UNDEFINED, to_string, false},           {JS_NULL, to_string, false},
  };
  for (const auto& rd : reads) {
    JSPropCacheEntry own{};
    JSValue val = JS_UNDEFINED;
    bool answered = js_prop_cache_get_miss(ctx, &own, operand, rd.v, rd.atom, &val);
    EXPECT_EQ(answered, rd.answered) << rd.v << " " << rd.atom;
    if (answered) EXPECT_TRUE(JS_IsFunction(ctx, val)) << rd.v;
    JS_FreeValue(ctx, val);
  }
  JS_FreeAtom(ctx, to_string);
  JS_FreeAtom(ctx, index);
  // a function reads through its own realm's Number.prototype
  EXPECT_EQ(run_beside_other_realm("Number.prototype.whose = 'other'; (function (n) { return n.whose; })",
                                   "Number.prototype.whose = 'this'; function rdw(n) { return n.whose; } var r = [];"
                                   "for (var i = 0; i < 3; i++) r.push(rdw(i), otherRd(i + 0.5)); print(r.join());"),
            "this,other,this,other,this,other\n");
}

// Arguments objects after the first of a kind start from its kept shape.
TEST_F(PropCache, ArgumentsFromKeptShapesMatchTheFirst) {
  EXPECT_EQ(
      run("function f() { return arguments; } function g(a, b) { a = 5; arguments[1] = 'b'; return [arguments, b]; }"
          "function h(a) { 'use strict'; a = 2; return arguments; } var out = [];"
          "for (var k = 0; k < 3; k++) {"
          "  var x = f(1, 2, 3); out.push([x.length, x[2], x.callee === f, Object.keys(x).join(), "
          "[...x].join()].join(' '));"
          "  var y = g(1, 2, 3); out.push([y[0].length, y[0][0], y[1], y[0].callee === g,"
          "                                Object.getOwnPropertyNames(y[0]).join()].join(' '));"
          "  var z = g(7); out.push([z[0].length, z[0][0], z[0][1], Object.getOwnPropertyNames(z[0]).join()].join(' "
          "'));"
          "  var w = h(1, 9); var thrown; try { w.callee; thrown = false; } catch (e) { thrown = e instanceof "
          "TypeError; }"
          "  out.push([w.length, w[0], w[1], thrown, Object.getOwnPropertyNames(w).join()].join(' '));"
          "  out.push(f().length);"
          "}"
          "print(out.slice(0, 5).join('|')); print(out.slice(0, 5).join() === out.slice(5, 10).join() &&"
          "                                     out.slice(5, 10).join() === out.slice(10).join());"),
      "3 3 true 0,1,2 1,2,3|3 5 b true 0,1,2,length,callee|1 5 b 0,1,length,callee|"
      "2 1 9 true 0,1,length,callee|0\ntrue\n");
}

}  // namespace
