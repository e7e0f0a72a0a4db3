// The realm of a new context and the Object, Function, Error, Symbol and
// Reflect built-ins, through scripts: each case's completion value (as text)
// or its error ("!Name: message").
#include <cstring>

#include "tests/jsengine/builtin_case_table.h"

#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::script_case;

// Evaluates scripts against a fresh realm and compares their completion text with the expected
// text, one group of built-ins for each test. The set-up defines a few script helpers first, and
// the tables then use them to turn lists and symbols into text. Nearly all tests pass a table to
// run_cases; the one about two contexts calls the engine's C interface itself, since it has to
// create and free a second context. Much of what is checked is order, such as the order of keys,
// of descriptor reads and of argument checks, so a harmless looking reordering in the engine can
// fail a case.
class realm_test : public jstest::builtin_fixture {
 protected:
  // str exists because '' + v throws a TypeError for a symbol, so list([1, Symbol('s')]) can give
  // "1,Symbol(s)". iter starts a new count each time its iterator is requested, so the same object
  // can be iterated again.
  void SetUp() override {
    // The base set-up has to run first, because value() evaluates in the context that it prepares.
    // The script after it ends in 0, as function declarations alone leave no value to compare, and
    // a failed assertion in SetUp keeps the test body from running without its helpers.
    builtin_fixture::SetUp();
    // str(v): v as text, a symbol included; list(a): the elements of an
    // array-like joined by ","; iter(a): an iterable over an array-like
    // (the Array and String built-ins come later)
    ASSERT_EQ(value("function str(v) { return typeof v === 'symbol' ? v.toString() : '' + v; }"
                    "function list(a) { var s = ''; for (var i = 0; i < a.length; i++)"
                    " s += (i ? ',' : '') + str(a[i]); return s; }"
                    "function iter(a) { var it = {}; it[Symbol.iterator] = function () { var i = 0;"
                    " return {next: function () { return i < a.length ? {value: a[i++], done: false}"
                    " : {value: undefined, done: true}; }}; }; return it; } 0"),
              "0");
  }
};

// ---- the realm -----------------------------------------------------------------------------------------

TEST_F(realm_test, function_prototype_and_its_poisoned_accessors) {
  // The descriptor case joins four results: typeof d.get is "function", configurable is true,
  // enumerable is false, and the setters of caller and arguments are the same function. Reading
  // caller gives undefined for a plain sloppy function and throws for arrows, strict functions,
  // methods and native functions. Assigning to it throws even for the sloppy one.
  const script_case cases[] = {
      {"Object.getPrototypeOf(Function.prototype) === Object.prototype", "true"},
      {"Function.prototype(1, 2)", "undefined"},
      {"Function.prototype.length + '|' + Function.prototype.name + '|'", "0||"},
      {"var d = Object.getOwnPropertyDescriptor(Function.prototype, 'caller');"
       "typeof d.get + d.configurable + d.enumerable + (d.set === "
       "Object.getOwnPropertyDescriptor(Function.prototype, 'arguments').set)",
       "functiontruefalsetrue"},
      {"(function () {}).caller", "undefined"},
      {"(function () {}).arguments", "undefined"},
      {"(() => 1).caller", "!TypeError: invalid property access"},
      {"(function () { 'use strict'; }).caller", "!TypeError: invalid property access"},
      {"Object.caller", "!TypeError: invalid property access"},
      {"({m() {}}).m.arguments", "!TypeError: invalid property access"},
      {"(function () {}).caller = 1", "!TypeError: invalid property access"},
      // the thrower is frozen
      {"var t = Object.getOwnPropertyDescriptor(Function.prototype, 'caller').set;"
       "Object.isFrozen(t) + '|' + t.name + '|' + t.length",
       "true||0"},
  };
  // The bars in these scripts make empty strings visible: "0||" means length 0 and an empty name,
  // and "true||0" shows a frozen thrower whose name is empty too.
  run_cases(cases);
}

// Pins the shape of the global object down to property flags and creation order, which scripts can
// observe through Object.getOwnPropertyNames.
TEST_F(realm_test, errors_constructors_and_the_global_object) {
  // One call, new C(iter([]), 'm'), has to suit every constructor in the loop: AggregateError
  // needs an iterable first, while the others just turn that object into their message. The
  // expected length is therefore 2 for AggregateError alone. 'Assertion failed' holds a space, so
  // it can only be reached as globalThis['Assertion failed'].
  const script_case cases[] = {
      {"var names = ['EvalError', 'RangeError', 'ReferenceError', 'SyntaxError', 'TypeError', 'URIError',"
       " 'InternalError', 'AggregateError', 'Assertion failed'], s = '';"
       "for (var i = 0; i < names.length; i++) { var C = globalThis[names[i]];"
       " s += (Object.getPrototypeOf(C) === Error) + ':' + C.length + ':' + new C(iter([]), 'm').name + ';'; } s",
       "true:1:EvalError;true:1:RangeError;true:1:ReferenceError;true:1:SyntaxError;true:1:TypeError;"
       "true:1:URIError;true:1:InternalError;true:2:AggregateError;true:1:Assertion failed;"},
      {"new globalThis['Assertion failed']('x') instanceof Error", "true"},
      {"var n = Object.getOwnPropertyNames(globalThis), s = ''; for (var i = 0; i < 12; i++) s += n[i] + ',';"
       " s",
       "Object,Function,Error,EvalError,RangeError,ReferenceError,SyntaxError,TypeError,URIError,"
       "InternalError,AggregateError,Assertion failed,"},
      {"globalThis === this", "true"},
      {"var d = Object.getOwnPropertyDescriptor(globalThis, 'globalThis'); '' + d.writable + d.enumerable + "
       "d.configurable",
       "truefalsetrue"},
      {"var d = Object.getOwnPropertyDescriptor(globalThis, 'Object'); '' + d.writable + d.enumerable + "
       "d.configurable",
       "truefalsetrue"},
      {"undefined = 1; NaN = 1; Infinity = 1; '' + undefined + NaN + Infinity", "undefinedNaNInfinity"},
      {"var d = Object.getOwnPropertyDescriptor(globalThis, 'NaN'); '' + d.writable + d.configurable", "falsefalse"},
      {"eval === globalThis.eval && eval('1 + 1')", "2"},
      {"typeof GeneratorFunction + typeof AsyncFunction + typeof TypedArray", "undefinedundefinedundefined"},
      {"typeof Reflect + ':' + Object.prototype.toString.call(Reflect)", "object:[object Reflect]"},
  };
  // Assigning to undefined, NaN and Infinity does nothing in sloppy code, as they are not
  // writable, and the script goes on to read the old values. The typeof case shows that
  // GeneratorFunction and its like are not global names.
  run_cases(cases);
}

// Symbol.tag and Symbol.operatorSet are not part of ECMAScript, yet they are listed with the
// standard symbols, so the list here follows the engine and not the language standard.
TEST_F(realm_test, unscopables_and_well_known_symbols) {
  // The first case returns the key list only if the object has a null prototype, since && would
  // otherwise give false. In the last case three steps up are needed from a generator object: to
  // the prototype of its function, to the shared generator prototype, and then to the iterator
  // prototype. Its method returns its this value unchanged, so calling it on 5 gives 5.
  const script_case cases[] = {
      {"var u = Object.getPrototypeOf([])[Symbol.unscopables];"
       " Object.getPrototypeOf(u) === null && list(Object.keys(u))",
       "copyWithin,entries,fill,find,findIndex,findLast,findLastIndex,flat,flatMap,includes,keys,values"},
      {"var d = Object.getOwnPropertyDescriptor(Object.getPrototypeOf([]), Symbol.unscopables);"
       "'' + d.writable + d.enumerable + d.configurable",
       "falsefalsetrue"},
      {"var d = Object.getOwnPropertyDescriptor(Symbol, 'iterator'); '' + d.writable + d.enumerable + "
       "d.configurable",
       "falsefalsefalse"},
      {"typeof Symbol.tag + typeof Symbol.operatorSet + str(Symbol.tag)", "symbolsymbolSymbol(Symbol.tag)"},
      {"list(Object.getOwnPropertyNames(Symbol))",
       "length,name,prototype,for,keyFor,toPrimitive,iterator,match,matchAll,replace,search,split,"
       "toStringTag,isConcatSpreadable,hasInstance,species,unscopables,asyncIterator,operatorSet,tag"},
      // %IteratorPrototype%[Symbol.iterator] returns this
      {"var ip = Object.getPrototypeOf(Object.getPrototypeOf(Object.getPrototypeOf((function* () {})())));"
       "ip[Symbol.iterator].call(5) + ':' + (Object.getPrototypeOf(ip) === Object.prototype)",
       "5:true"},
  };
  run_cases(cases);
}

// Two contexts of one runtime get their own prototypes and global objects.
TEST_F(realm_test, contexts_of_one_runtime_have_their_own_realm) {
  // Created on the fixture's runtime, so both contexts share one heap and may differ only in their
  // realm.
  JSContext* other = JS_NewContext(rt);
  // Fatal on failure, because the lines below read fields through this pointer.
  ASSERT_NE(other, nullptr);
  // Compares the addresses of the two objects. Equal addresses would mean that a script in one
  // context could change Object.prototype for the other.
  EXPECT_NE(JS_VALUE_GET_OBJ(other->class_proto[JS_CLASS_OBJECT]), JS_VALUE_GET_OBJ(ctx->class_proto[JS_CLASS_OBJECT]));
  EXPECT_NE(JS_VALUE_GET_OBJ(other->global_obj), JS_VALUE_GET_OBJ(ctx->global_obj));
  // The comparison binds tighter than &&, so the script yields "function" if the literal's
  // prototype is this context's own Object.prototype, and false otherwise.
  const char* src = "Object.getPrototypeOf({}) === Object.prototype && typeof Reflect.get";
  // value() works on the fixture's context, so this script is evaluated directly. The length given
  // leaves out the terminating zero.
  JSValue v = JS_Eval(other, src, strlen(src), "o.js", JS_EVAL_TYPE_GLOBAL);
  EXPECT_EQ(jstest::utf8(other, v), "function");
  // The result of JS_Eval belongs to the caller, and converting it to text did not use it up. It
  // has to be released while its context still exists.
  JS_FreeValue(other, v);
  // The test made this context, so the test must free it; the fixture only knows its own. Left
  // alive, it would keep a whole realm of objects in the shared runtime.
  JS_FreeContext(other);
}

// ---- Object ---------------------------------------------------------------------------------------------

TEST_F(realm_test, object_class_names_and_tags) {
  // Object.__getClass and Object.prototype.toString disagree on purpose in places. For new
  // Proxy([], {}) the first gives Object and the second [object Array], while a proxy over a
  // function gives Function in the first even after it has been revoked. For primitives __getClass
  // returns an empty string, which leaves only the three bars.
  const script_case cases[] = {
      {"Object.__getClass(1) + '|' + Object.__getClass('s') + '|' + Object.__getClass(undefined) + '|'", "|||"},
      {"var a = [[], new (class A {})(), function () {}, new Error(), Object(1), Object('s'), Object(true),"
       " Object(Symbol()), (function () { return arguments; })(), new Proxy(function () {}, {}),"
       " new Proxy([], {})], r = []; for (var i = 0; i < a.length; i++) r[i] = Object.__getClass(a[i]); list(r)",
       "Array,Object,Function,Error,Number,String,Boolean,Symbol,Arguments,Function,Object"},
      {"var r = Proxy.revocable(function () {}, {}); r.revoke(); Object.__getClass(r.proxy)", "Function"},
      {"var ts = Object.prototype.toString; ts.call(null) + ts.call(undefined) + ts.call([]) +"
       " ts.call(class {}) + ts.call((function () { return arguments; })()) + ts.call(new Error()) +"
       " ts.call(Object(Symbol())) + ts.call(1) + ts.call({})",
       "[object Null][object Undefined][object Array][object Function][object Arguments][object Error]"
       "[object Symbol][object Number][object Object]"},
      {"var o = {}; o[Symbol.toStringTag] = 'Mine'; str(o)", "[object Mine]"},
      {"var o = []; o[Symbol.toStringTag] = 7; str(Object.prototype.toString.call(o))", "[object Array]"},
      {"Object.prototype.toString.call(new Proxy([], {}))", "[object Array]"},
      {"({toString() { return 'ts'; }}).toLocaleString()", "ts"},
  };
  // A Symbol.toStringTag property counts only if it is a string: 'Mine' replaces the built-in tag,
  // while 7 is ignored and the array keeps [object Array].
  run_cases(cases);
}

// A descriptor may be any object, even one with getters, so reading its fields runs script code
// and the order of the reads can be observed.
TEST_F(realm_test, object_descriptors) {
  // The first case defines its getters in the order set, get, value and so on, but the log starts
  // with configurable, so the order comes from the engine and not from the object. The inner
  // function gives each getter its own n; with the shared loop variable all would log the same
  // name. The error is logged last, after all six reads.
  const script_case cases[] = {
      // the fields of a descriptor object are read in this order, then the
      // mixed descriptor is refused
      {"var log = [], d = {}; var names = ['set', 'get', 'value', 'enumerable', 'writable', 'configurable'];"
       "for (var i = 0; i < names.length; i++) (function (n) { Object.defineProperty(d, n, {enumerable: true,"
       " get: function () { log[log.length] = n; return n === 'value' ? 1 : undefined; }}); })(names[i]);"
       "try { Object.defineProperty({}, 'x', d); } catch (e) { log[log.length] = e.message; } list(log)",
       "configurable,writable,enumerable,value,get,set,cannot have setter/getter and value or writable"},
      {"var o = {}; try { Object.defineProperties(o, {a: {value: 1}, b: {get: 1}}); } catch (e) {"
       " var m = e.message; } o.a + ' ' + m",
       "1 invalid getter"},
      {"Object.defineProperty({}, 'x', {get() {}, value: 1})",
       "!TypeError: cannot have setter/getter and value or writable"},
      {"Object.defineProperty(1, 'x', {})", "!TypeError: not an object"},
      {"list(Object.keys(Object.getOwnPropertyDescriptor({a: 1}, 'a')))", "value,writable,enumerable,configurable"},
      {"list(Object.keys(Object.getOwnPropertyDescriptor({get a() { return 1; }}, 'a')))",
       "get,set,enumerable,configurable"},
      {"Object.getOwnPropertyDescriptor({}, 'a')", "undefined"},
      {"Object.getOwnPropertyDescriptor('abc', 'length').value", "3"},
      {"var s = Symbol('s'), o = {b: 1, 2: 0, a: 2}; o[s] = 3; var ds = Object.getOwnPropertyDescriptors(o);"
       "list(Reflect.ownKeys(ds)) + '|' + ds[s].value",
       "2,b,a,Symbol(s)|3"},
      {"var o = {}; Object.defineProperty(o, 'h', {value: 1}); list(Object.keys(o)) + '|' +"
       " list(Object.getOwnPropertyNames(o))",
       "|h"},
      {"var s = Symbol('q'), o = {x: 1}; o[s] = 2; str(Object.getOwnPropertySymbols(o)[0])", "Symbol(q)"},
  };
  // Own keys are listed with integer keys first, then strings in order of creation, then symbols.
  // An object created with b, 2, a and a symbol thus gives "2,b,a,Symbol(s)". A property defined
  // without enumerable is missing from Object.keys but present in getOwnPropertyNames.
  run_cases(cases);
}

// Primitives are treated differently by each entry point: Object.setPrototypeOf(1, {}) returns 1
// untouched, undefined as the first argument throws, and a primitive as the new prototype throws
// as well.
TEST_F(realm_test, object_creation_and_prototypes) {
  // An object that is not extensible refuses a new prototype but accepts the one it already has,
  // since nothing would change. Making a inherit from b when b already inherits from a would close
  // a loop and is refused. Assigning 5 to __proto__ is silently ignored, unlike the same value
  // given to Object.setPrototypeOf.
  const script_case cases[] = {
      {"Object.create(1)", "!TypeError: not a prototype"},
      {"var o = Object.create(null, {a: {value: 5, enumerable: true}}); Object.getPrototypeOf(o) + ' ' + o.a",
       "null 5"},
      {"Object.setPrototypeOf(1, {})", "1"},
      {"Object.setPrototypeOf({}, 1)", "!TypeError: not an object"},
      {"Object.setPrototypeOf(undefined, {})", "!TypeError: not an object"},
      {"var a = {}, b = Object.create(a); Object.setPrototypeOf(a, b)", "!TypeError: circular prototype chain"},
      {"Object.setPrototypeOf(Object.preventExtensions({}), {})", "!TypeError: object is not extensible"},
      {"var p = {}, o = Object.preventExtensions(Object.create(p)); Object.setPrototypeOf(o, p) === o", "true"},
      {"Object.getPrototypeOf(1) === Number.prototype", "true"},
      {"Object.getPrototypeOf(null)", "!TypeError: not an object"},
      {"var o = {}; o.__proto__ = Object.getPrototypeOf([]);"
       " '' + Object.getPrototypeOf([]).isPrototypeOf(o) + (({}).__proto__ === "
       "Object.prototype)",
       "truetrue"},
      {"var o = {}; o.__proto__ = 5; Object.getPrototypeOf(o) === Object.prototype", "true"},
      {"Object.getOwnPropertyDescriptor(Object.prototype, '__proto__').set.call(undefined, {})",
       "!TypeError: not an object"},
      {"(1).__proto__ === Number.prototype", "true"},
      {"var o = Object(null); Object.getPrototypeOf(o) === Object.prototype", "true"},
      {"typeof Object(1) + ' ' + (Object(1) instanceof Number)", "object true"},
      {"class B extends Object { constructor() { super(); this.k = 1; } } var b = new B();"
       " '' + (b instanceof B) + b.k",
       "true1"},
      {"Object.prototype.isPrototypeOf.call(Object.getPrototypeOf([]), [])", "true"},
      {"Object.prototype.isPrototypeOf(1)", "false"},
      {"Object.prototype.isPrototypeOf.call(null, {})", "!TypeError: cannot convert to object"},
  };
  // The order of checks shows in isPrototypeOf: an argument that is not an object gives false
  // straight away, while a null this value throws once the argument is an object.
  run_cases(cases);
}

// These scripts run in sloppy code, so a refused write or delete is silent and the value read
// afterwards has to show that it was refused.
TEST_F(realm_test, object_integrity_levels) {
  // For the sealed object, o.a = 2 works, delete o.a and o.b = 1 do not, and the text is
  // "2undefinedtruefalse". An empty object that is not extensible already counts as frozen,
  // because it has no property that could break the rule, but {a: 1} does not. Freezing an
  // accessor keeps its getter and setter and only clears configurable.
  const script_case cases[] = {
      {"var o = {a: 1}; Object.seal(o); o.a = 2; delete o.a; o.b = 1;"
       " '' + o.a + o.b + Object.isSealed(o) + Object.isFrozen(o)",
       "2undefinedtruefalse"},
      {"var o = Object.freeze({a: 1}); o.a = 2; '' + o.a + Object.isFrozen(o)", "1true"},
      {"var g = function () { return 1; }, s = function (v) {}, o = {};"
       "Object.defineProperty(o, 'x', {get: g, set: s, configurable: true}); Object.freeze(o);"
       "var d = Object.getOwnPropertyDescriptor(o, 'x'); '' + (d.get === g) + (d.set === s) + d.configurable",
       "truetruefalse"},
      {"'' + Object.freeze(1) + Object.isFrozen(1) + Object.isSealed('x') + Object.isExtensible(1)", "1truetruefalse"},
      {"Object.preventExtensions(2)", "2"},
      {"Object.isFrozen(Object.preventExtensions({}))", "true"},
      {"Object.isFrozen(Object.preventExtensions({a: 1}))", "false"},
      // the keys are examined before extensibility is asked
      {"var log = [], t = Object.freeze({a: 1}), h = {};"
       "h.ownKeys = function (t) { log[log.length] = 'ownKeys'; return Reflect.ownKeys(t); };"
       "h.getOwnPropertyDescriptor = function (t, k) { log[log.length] = 'gopd'; "
       "return Reflect.getOwnPropertyDescriptor(t, k); };"
       "h.isExtensible = function (t) { log[log.length] = 'isExtensible'; return Reflect.isExtensible(t); };"
       "Object.isFrozen(new Proxy(t, h)) + ':' + list(log)",
       "true:ownKeys,gopd,isExtensible"},
      {"Object.preventExtensions(new Proxy({}, {preventExtensions() { return false; }}))",
       "!TypeError: proxy preventExtensions handler returned false"},
      {"Reflect.preventExtensions(new Proxy({}, {preventExtensions() { return false; }}))", "false"},
  };
  // The proxy with a logging handler is frozen all the way through, so each step is reached: one
  // ownKeys call, one descriptor read for the single key a, and isExtensible last. A key that was
  // still writable or configurable would settle the answer earlier.
  run_cases(cases);
}

// Many of these functions run script code in the middle of their work, through getters, setters,
// iterators or key conversion, so the cases check what happens when that code throws or changes
// the object.
TEST_F(realm_test, object_copies_and_listings) {
  // In the Object.fromEntries case the iterator gives ['k', 1] and then 5, which is not an entry.
  // The function must throw and also call the iterator's return method once, hence "not an object
  // 1". In the Object.values case the getter of a deletes b while the list is being built, so the
  // result is "1,3" and not a list with undefined in the middle.
  const script_case cases[] = {
      {"var t = Object.assign({a: 1}, null, {b: 2}, undefined, {2: 0}); list(Object.keys(t))", "2,a,b"},
      {"var t = {set x(v) { throw new RangeError('no'); }}; Object.assign(t, {x: 1})", "!RangeError: no"},
      {"var log = [], t = {set x(v) { log[log.length] = 'set ' + v; }}; Object.assign(t, {x: 1}); list(log)", "set 1"},
      {"typeof Object.assign(1)", "object"},
      {"Object.assign(null)", "!TypeError: cannot convert to object"},
      // a getter that removes a later key: that key is skipped
      {"var o = {get a() { delete this.b; return 1; }, b: 2, c: 3}; list(Object.values(o))", "1,3"},
      {"var e = Object.entries({x: 1, y: 2}); e.length + list(e[0]) + list(e[1])", "2x,1y,2"},
      {"var o = Object.fromEntries(iter([['a', 1], ['b', 2]])); o.a + o.b", "3"},
      {"var closed = 0, it = {}; it[Symbol.iterator] = function () { var n = 0; return {"
       " next: function () { n++; return {done: n > 2, value: n === 1 ? ['k', 1] : 5}; },"
       " return: function () { closed++; return {}; }}; };"
       "try { Object.fromEntries(it); } catch (e) { var m = e.message; } m + ' ' + closed",
       "not an object 1"},
      {"Object.hasOwn({a: 1}, 'a') + ' ' + Object.hasOwn({a: 1}, 'toString')", "true false"},
      // hasOwn converts the object first, hasOwnProperty the key first
      {"var log = []; try { Object.hasOwn(null, {toString() { log[log.length] = 'key'; return 'k'; }}); }"
       " catch (e) { log[log.length] = e.name; } list(log)",
       "TypeError"},
      {"var log = []; try { Object.prototype.hasOwnProperty.call(null, {toString() { log[log.length] = 'key';"
       " return 'k'; }}); } catch (e) { log[log.length] = e.name; } list(log)",
       "key,TypeError"},
      {"var o = {a: 1}; Object.defineProperty(o, 'h', {value: 1}); '' + o.propertyIsEnumerable('a') +"
       " o.propertyIsEnumerable('h') + o.propertyIsEnumerable('z')",
       "truefalsefalse"},
      {"'' + Object.is(NaN, NaN) + Object.is(0, -0) + Object.is('a', 'a')", "truefalsetrue"},
      {"var o = {}; o.valueOf() === o", "true"},
  };
  // Object.assign skips null and undefined as sources but refuses null as the target. It writes
  // with ordinary assignment, so a setter on the target runs, and what that setter throws reaches
  // the caller.
  run_cases(cases);
}

// The lookups return only functions, so typeof tells a found accessor from a missing one without
// running it.
TEST_F(realm_test, object_legacy_accessors) {
  // A getter made with __defineGetter__ is enumerable and configurable and has no setter, which
  // gives "7truetrueundefined". The lookups climb the prototype chain, so g and s are found on p
  // through o, but asking for a getter of s gives undefined because that accessor has only a
  // setter.
  const script_case cases[] = {
      {"var o = {}; o.__defineGetter__('x', function () { return 7; }); var d = "
       "Object.getOwnPropertyDescriptor(o, 'x'); '' + o.x + d.enumerable + d.configurable + typeof d.set",
       "7truetrueundefined"},
      {"var o = {}; o.__defineSetter__('y', function (v) { this.v = v; }); o.y = 3; o.v", "3"},
      {"({}).__defineGetter__('x', 1)", "!TypeError: not a function"},
      {"var p = {get g() { return 1; }, set s(v) {}}, o = Object.create(p);"
       "typeof o.__lookupGetter__('g') + typeof o.__lookupSetter__('s') + typeof o.__lookupGetter__('s') +"
       " typeof o.__lookupGetter__('nothing')",
       "functionfunctionundefinedundefined"},
      // the first own property decides, even a data property
      {"var p = {get g() { return 1; }}, o = Object.create(p); o.g2 = 0; Object.defineProperty(o, 'g',"
       " {value: 5}); typeof o.__lookupGetter__('g')",
       "undefined"},
  };
  // In the last case o has its own data property g, which hides the accessor further up. The walk
  // must stop at it and answer undefined and not carry on to p.
  run_cases(cases);
}

// ---- Function --------------------------------------------------------------------------------------------

TEST_F(realm_test, bound_functions) {
  // The length of a bound function is the target's length less the number of bound arguments, and
  // never below 0: two parameters with one bound argument give 1, and with three bound arguments
  // 0. A length of 2.7 is cut to 2, and the string '3' counts as 0. The case with -2147483648 and
  // two bound arguments guards the subtraction: in 32 bits it would wrap round to 2147483646.
  const script_case cases[] = {
      {"function f(a, b) { return [this, a, b]; } var g = f.bind(1, 2); g.length + ' ' + g.name", "1 bound f"},
      {"function f(a, b) {} f.bind(null, 1, 2, 3).length", "0"},
      {"function f() {} Object.defineProperty(f, 'length', {value: Infinity}); f.bind(null, 1).length", "Infinity"},
      {"function f() {} Object.defineProperty(f, 'length', {value: -Infinity}); f.bind().length", "0"},
      {"function f() {} Object.defineProperty(f, 'length', {value: 2.7}); f.bind(null).length", "2"},
      {"function f() {} Object.defineProperty(f, 'length', {value: '3'}); f.bind().length", "0"},
      {"function f() {} Object.defineProperty(f, 'length', {value: -2147483648}); f.bind(null, 1, 2).length", "0"},
      {"function f() {} delete f.length; f.bind().length", "0"},
      {"function f() {} Object.defineProperty(f, 'name', {value: 5}); '[' + f.bind().name + ']'", "[bound ]"},
      {"function f() {} Object.setPrototypeOf(f, null);"
       " Object.getPrototypeOf(Function.prototype.bind.call(f)) === Function.prototype",
       "true"},
      {"var d = Object.getOwnPropertyDescriptor(function f(a) {}.bind(), 'length');"
       " '' + d.writable + d.enumerable + d.configurable",
       "falsefalsetrue"},
      {"function f(a, b) { return this + a + b; } f.bind(10, 1)(2)", "13"},
      {"function P(x) { this.x = x; } var B = P.bind(null, 4), o = new B(); '' + o.x + (o instanceof P) +"
       " (o instanceof B)",
       "4truetrue"},
      {"new ((() => 1).bind())()", "!TypeError: not a constructor"},
      {"Function.prototype.bind.call(1)", "!TypeError: not a function"},
  };
  // When a bound function is constructed, the bound this value is ignored but the bound arguments
  // still apply, so x is 4. instanceof with B on the right asks the target P, as the bound
  // function has no prototype of its own.
  run_cases(cases);
}

// Function.prototype.apply treats a missing, null or undefined argument list as empty, while
// Reflect.apply demands an object, so the two cannot share that check.
TEST_F(realm_test, function_call_apply_and_text) {
  // f.call() passes undefined, but f is sloppy and sees the global object, so the first case is
  // false even with a strict caller. A length of 2 ** 32 + 5 has 5 in its low 32 bits; if only
  // those were used, the call would run with five arguments and no error, so the limit has to be
  // tested on the full value.
  const script_case cases[] = {
      {"function f() { return this === undefined && arguments.length; } "
       "(function () { 'use strict'; return f.call(); })()",
       "false"},
      {"function f(a, b) { 'use strict'; return str(this) + a + b; } f.call('t', 1, 2)", "t12"},
      {"Function.prototype.call.call(1)", "!TypeError: not a function"},
      {"function f() { return arguments.length; } f.apply(null, undefined) + f.apply(null, null) +"
       " f.apply(null, {length: 2})",
       "2"},
      {"Reflect.apply(function () {}, null, undefined)", "!TypeError: not a object"},
      {"Reflect.apply(function () {}, null)", "!TypeError: not a object"},
      {"(function () {}).apply(null, {length: 70000})", "!InternalError: too many arguments"},
      // a length beyond 2^32 is not cut to its low 32 bits
      {"(function () { return arguments.length; }).apply(null, {length: 2 ** 32 + 5})",
       "!InternalError: too many arguments"},
      {"Reflect.apply(function () {}, null, {length: 2 ** 32 + 5})", "!InternalError: too many arguments"},
      {"Reflect.construct(function () {}, {length: 2 ** 32 + 5})", "!InternalError: too many arguments"},
      {"(function () {}).apply(null, 1)", "!TypeError: not a object"},
      {"Object.keys.toString()", "function keys() {\n    [native code]\n}"},
      {"function f(a) { return a; } f.toString()", "function f(a) { return a; }"},
      {"(function () { 'use strip'; return function* gen() {}; })().toString()",
       "function *gen() {\n    [native code]\n}"},
      {"(function () { 'use strip'; return async function af() {}; })().toString()",
       "async function af() {\n    [native code]\n}"},
      {"(function f() {}).bind().toString()", "function bound f() {\n    [native code]\n}"},
      {"Function.prototype.toString.call({})", "!TypeError: not a function"},
      {"var d = Object.getOwnPropertyDescriptor(Function.prototype, Symbol.hasInstance);"
       " '' + d.writable + d.enumerable + d.configurable",
       "falsefalsefalse"},
      {"function F() {} Function.prototype[Symbol.hasInstance].call(F, new F())", "true"},
      {"'' + Function.prototype[Symbol.hasInstance].call({}, {})", "false"},
      {"function f() {}\nf.fileName + ':' + f.lineNumber + ':' + Object.keys.fileName", "test.js:1:undefined"},
      {"\nvar g = function () {};\ng.lineNumber", "2"},
  };
  // Functions compiled under 'use strip' have no source text to show, so toString falls back to
  // the form used for native functions. The fileName case depends on the name test.js under which
  // the fixture evaluates scripts, and the one beginning with a line break shows that lines are
  // counted from 1.
  run_cases(cases);
}

// The constructors build source text from their arguments, so text in one argument could change
// the meaning of the whole unless the parameters and the body are also checked on their own.
TEST_F(realm_test, function_constructors) {
  // In the cases with ran, the text would be valid once joined and would set ran to 1 while the
  // function is being created; the 0 in the result proves that nothing ran. Looking for a closing
  // bracket would not be enough as a check, because the default value `)` is a legal parameter and
  // must be accepted. With '//' as the last parameter, a line break has to follow the list, or the
  // comment would swallow the closing bracket.
  const script_case cases[] = {
      {"Function('a', 'b', 'return a + b')(1, 2)", "3"},
      {"new Function('a, b', 'return a * b')(3, 4)", "12"},
      {"typeof Function()() + Function().length", "undefined0"},
      // the parameters and the body are joined as they are
      {"Function('a', 'b', '//', 'return 1')(1)", "1"},
      {"Function('return this')() === globalThis", "true"},
      {"Function('a', 'return a +')", "!SyntaxError: unexpected token in expression: '}'"},
      // each part must stand on its own: text that closes the function early
      // (and would run what follows) or spans both parts is refused
      {"var ran = 0; try { Function('}); ran = 1; (function(){'); } catch (e) { '' + ran + e.name + ': ' + e.message }",
       "0SyntaxError: invalid function body"},
      {"var ran = 0; try { Function('a) {}; ran = 1; (function(b', ''); } catch (e) { '' + ran + e.message }",
       "0invalid parameter list"},
      {"Function('/*', '*/){')", "!SyntaxError: invalid parameter list"},
      {"Function('a', '/*')", "!SyntaxError: unexpected end of comment"},
      {"Function('x = `)`', 'function g() { return x; } return g()')()", ")"},
      {"Function('a = function(b) { return b; }', 'return a(7)')()", "7"},
      {"var AF = Object.getPrototypeOf(async function () {}).constructor; AF('}); (function(){')",
       "!SyntaxError: invalid function body"},
      {"Function({toString() { return 'x'; }}, 'return x')(9)", "9"},
      {"Object.getPrototypeOf(Function()) === Function.prototype", "true"},
      {"class F extends Function { constructor(b) { super(b); } } var f = new F('return 4');"
       " '' + f() + (f instanceof F)",
       "4true"},
      {"var GF = Object.getPrototypeOf(function* () {}).constructor;"
       "GF === Function ? 'none' : '' + (Object.getPrototypeOf(GF) === Function) + GF.length +"
       " typeof GF('yield 1')().next",
       "true1function"},
  };
  // The last case prints 'none' if generator functions have no constructor of their own, so such
  // an engine fails with a readable result. Otherwise it checks that this constructor inherits
  // from Function and that what it builds is a real generator with a next method.
  run_cases(cases);
}

// The right operand is checked first and may take over the whole decision through
// Symbol.hasInstance; only without such a method of its own does the walk along the prototype
// chain begin.
TEST_F(realm_test, instanceof_rules) {
  // With F.prototype set to 3, an object on the left throws, but 1 on the left gives false,
  // because a primitive is answered before the prototype property is read. A custom
  // Symbol.hasInstance is asked for primitives too, so 1 instanceof C can be true.
  const script_case cases[] = {
      {"({}) instanceof 1", "!TypeError: invalid 'instanceof' right operand"},
      {"({}) instanceof {}", "!TypeError: invalid 'instanceof' right operand"},
      {"function F() {} F.prototype = 3; ({}) instanceof F",
       "!TypeError: operand 'prototype' property is not an object"},
      {"function F() {} F.prototype = 3; 1 instanceof F", "false"},
      {"var C = {}; C[Symbol.hasInstance] = function (v) { return v === 1; }; '' + (1 instanceof C) +"
       " (2 instanceof C)",
       "truefalse"},
      {"'' + ([] instanceof Object) + (Object.create(null) instanceof Object)", "truefalse"},
      {"function F() {} var p = new Proxy(new F(), {}); p instanceof F", "true"},
  };
  // The proxy in the last case has no traps, so its prototype is that of the wrapped object and
  // the match with F succeeds.
  run_cases(cases);
}

// Properties made by the constructors are writable and configurable but not enumerable, so they
// stay out of Object.keys and for-in loops.
TEST_F(realm_test, error_objects) {
  // A message is converted to a string when the error is made, so new Error(1) holds text, and an
  // exception thrown by that conversion replaces the new error. Without a message no own property
  // is created. In the case with E the new target's prototype is 1, which cannot serve, so the
  // object falls back to TypeError.prototype.
  const script_case cases[] = {
      {"var e = new AggregateError(iter([1, 2]), 'm'); e.message + '|' + list(e.errors) + '|' + e.name",
       "m|1,2|AggregateError"},
      {"var d = Object.getOwnPropertyDescriptor(new AggregateError(iter([])), 'errors'); '' + d.writable + "
       "d.enumerable + d.configurable",
       "truefalsetrue"},
      {"new AggregateError(5)", "!TypeError: value is not iterable"},
      {"Object.getPrototypeOf(Error('x')) === Error.prototype && Error('x').message", "x"},
      {"Object.getPrototypeOf(RangeError()) === RangeError.prototype && RangeError().hasOwnProperty('message')",
       "false"},
      {"var d = Object.getOwnPropertyDescriptor(new Error(1), 'message'); typeof d.value + d.writable + "
       "d.enumerable + d.configurable",
       "stringtruefalsetrue"},
      {"new Error({toString() { throw new URIError('u'); }})", "!URIError: u"},
      {"typeof new Error('s').stack", "string"},
      {"new Error('x', {cause: 1}).hasOwnProperty('cause')", "false"},
      {"function E() {} E.prototype = 1; var e = Reflect.construct(TypeError, [], E);"
       " Object.getPrototypeOf(e) === TypeError.prototype",
       "true"},
      {"class MyErr extends Error { constructor(m) { super(m); } } var e = new MyErr('q');"
       " '' + (e instanceof MyErr) + e.message",
       "trueq"},
      {"Error.prototype.toString.call({name: '', message: 'm'})", "m"},
      {"Error.prototype.toString.call({message: 'm'})", "Error: m"},
      {"Error.prototype.toString.call({name: 'N'})", "N"},
      {"Error.prototype.toString.call(1)", "!TypeError: not an object"},
      {"str(new TypeError('t'))", "TypeError: t"},
  };
  // Error.prototype.toString works on any object: a missing name reads as Error, an empty name
  // leaves just the message, and an empty or missing message leaves just the name. The colon
  // appears only when both have text.
  run_cases(cases);
}

// ---- Symbol and Reflect --------------------------------------------------------------------------------

TEST_F(realm_test, symbols) {
  // A symbol made without a description reports undefined, and one made with '' reports an empty
  // string, so the engine has to keep the two apart. keyFor gives undefined for Symbol.iterator,
  // because the well-known symbols are not in the registry.
  const script_case cases[] = {
      {"new Symbol()", "!TypeError: not a constructor"},
      {"'' + Symbol().description + '|' + Symbol('').description + '|' + Symbol(undefined).description",
       "undefined||undefined"},
      {"Symbol({toString() { return 'd'; }}).description", "d"},
      {"Symbol.for('k') === Symbol.for('k') && Symbol.keyFor(Symbol.for('k'))", "k"},
      {"Symbol.for('k') === Symbol('k')", "false"},
      {"'' + Symbol.keyFor(Symbol.iterator) + Symbol.keyFor(Symbol('k'))", "undefinedundefined"},
      {"Symbol.keyFor('k')", "!TypeError: not a symbol"},
      {"Symbol.prototype.toString.call({})", "!TypeError: not a symbol"},
      {"Symbol.prototype.toString.call(Object(Symbol('a'))) + Symbol().toString()", "Symbol(a)Symbol()"},
      {"var s = Symbol('v'); Object(s).valueOf() === s && Object(s)[Symbol.toPrimitive]('number') === s", "true"},
      {"var d = Object.getOwnPropertyDescriptor(Symbol.prototype, Symbol.toPrimitive);"
       "'' + d.writable + d.enumerable + d.configurable + Symbol.prototype[Symbol.toPrimitive].length",
       "falsefalsetrue1"},
      {"Symbol.prototype[Symbol.toStringTag] + Symbol.length", "Symbol0"},
      {"Symbol.prototype.description", "!TypeError: not a symbol"},
      {"Object.getOwnPropertyDescriptor(Symbol.prototype, 'description').get.call(1)", "!TypeError: not a symbol"},
  };
  // Symbol.prototype is an ordinary object and not a symbol wrapper, so reading description on it
  // throws. Object(Symbol('a')) is a wrapper, and the prototype methods unwrap it.
  run_cases(cases);
}

// Unlike their counterparts on Object, these functions refuse primitives as the target, and they
// report a refused change as false where Object would throw.
TEST_F(realm_test, reflect) {
  // The first two cases fix the order of checks in Reflect.construct: with both a bad new target
  // and a bad argument list, the new target is reported. Reflect.set writes to the receiver and
  // not to the object where the search began, so x lands on r while o.x stays undefined. An r that
  // is not extensible still takes the new value 2 for its own x, but refuses to gain y.
  const script_case cases[] = {
      {"Reflect.construct(function () {}, undefined, Object.keys)", "!TypeError: not a constructor"},
      {"Reflect.construct(function () {}, undefined)", "!TypeError: not a object"},
      {"function A() { this.nt = new.target; } function B() {} var o = Reflect.construct(A, [], B);"
       " '' + (o.nt === B) + (Object.getPrototypeOf(o) === B.prototype)",
       "truetrue"},
      {"Reflect.construct(() => 1, [])", "!TypeError: not a constructor"},
      {"var o = Object.freeze({a: 1}); Reflect.set(o, 'a', 2) + ' ' + o.a", "false 1"},
      {"var o = {}, r = {}; Reflect.set(o, 'x', 1, r); '' + o.x + r.x", "undefined1"},
      // a non-extensible receiver still takes a write to its own writable property
      {"var r = Object.preventExtensions({x: 1}); Reflect.set({}, 'x', 2, r) + ' ' + r.x +"
       " ' ' + Reflect.set({}, 'y', 3, r) + ' ' + r.y",
       "true 2 false undefined"},
      {"Reflect.defineProperty(Object.freeze({}), 'x', {value: 1})", "false"},
      {"Reflect.defineProperty({}, 'x', {value: 1})", "true"},
      {"Reflect.get(1, 'x')", "!TypeError: not an object"},
      {"var o = {get g() { return this.v; }}; Reflect.get(o, 'g', {v: 5})", "5"},
      {"var s = Symbol('s'), o = {b: 1, 1: 1, a: 1, 0: 1}; o[s] = 1; list(Reflect.ownKeys(o))", "0,1,b,a,Symbol(s)"},
      {"Reflect.ownKeys(1)", "!TypeError: not an object"},
      {"'' + Reflect.has({a: 1}, 'a') + Reflect.has(Object.create({p: 1}), 'p') + Reflect.has({}, 'z')",
       "truetruefalse"},
      {"var o = {}; Object.defineProperty(o, 'x', {value: 1}); Reflect.deleteProperty(o, 'x') + ' ' +"
       " Reflect.deleteProperty({y: 1}, 'y')",
       "false true"},
      {"Reflect.deleteProperty(1, 'x')", "!TypeError: not an object"},
      {"var a = {}, b = Object.create(a); '' + Reflect.setPrototypeOf(a, b) +"
       " Reflect.setPrototypeOf(Object.preventExtensions({}), {}) + Reflect.setPrototypeOf({}, null)",
       "falsefalsetrue"},
      {"Reflect.setPrototypeOf({}, 1)", "!TypeError: not an object"},
      {"Reflect.setPrototypeOf(1, {})", "!TypeError: not an object"},
      {"Reflect.getPrototypeOf(1)", "!TypeError: not an object"},
      {"Reflect.isExtensible(1)", "!TypeError: not an object"},
      {"Reflect.preventExtensions(1)", "!TypeError: not an object"},
      {"Reflect.getOwnPropertyDescriptor('s', 'length')", "!TypeError: not an object"},
      {"'' + Reflect.preventExtensions({}) + Reflect.isExtensible({})", "truetrue"},
      {"Reflect.apply(function (a, b) { return this + a + b; }, 1, [2, 3])", "6"},
      {"var d = Object.getOwnPropertyDescriptor(globalThis, 'Reflect'); '' + d.writable + d.enumerable +"
       " d.configurable + Reflect.apply.length + Reflect.construct.length + Reflect.set.length",
       "truefalsetrue323"},
  };
  // The last case ends in three function lengths, 3, 2 and 3, appended as text to the property
  // flags, which explains the "323" in its expected result.
  run_cases(cases);
}

}  // namespace
