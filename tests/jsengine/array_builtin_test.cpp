// The Array constructor, its statics, Array.prototype and the array
// iterator, run as scripts: holes, array-likes, proxies, very long lengths,
// the engine's own accessors and the persistence hook of the mutators.
#include "tests/jsengine/builtin_case_table.h"

#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_persistent.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::builtin_fixture;
using jstest::script_case;

class ArrayBuiltin : public builtin_fixture {};

// keys and length of an array, so holes show
constexpr const char* shape_fn =
    "function shape(a) { return Object.keys(a).join('|') + '#' + a.length + ':' + a.join(); }";

TEST_F(ArrayBuiltin, ConstructorAndStatics) {
  ASSERT_EQ(value(shape_fn), "undefined");
  static const script_case cases[] = {
      {"shape(new Array(3))", "#3:,,"},
      // a length given at construction leaves no elements, which come later
      {"var a = Array(3); a.push(1); a[5] = 2; shape(a) + ' ' + shape(Array(2).concat([7]))", "3|5#6:,,,1,,2 2#3:,,7"},
      {"class B extends Array {} var b = new B(2); b.push('x');"
       " var r = Reflect.construct(Array, [1], Object); (b instanceof B) + ' ' + shape(b) + ' ' + Array.isArray(r)"
       " + ' ' + r.length + ' ' + (Object.getPrototypeOf(r) === Object.prototype)",
       "true 2#3:,,x true 1 true"},
      {"var a = Array(4294967295); a.length + ' ' + (() => { try { a.push(1); } catch (e) { return e.name; } })()",
       "4294967295 RangeError"},
      {"shape(Array(3).map(x => x)) + ' ' + shape([1, 2, 3].filter(x => x > 1))", "#3:,, 0|1#2:2,3"},
      {"new Array(-1)", "!RangeError: invalid array length"},
      {"new Array(1.5)", "!RangeError: invalid array length"},
      {"new Array(4294967296)", "!RangeError: invalid array length"},
      {"shape(new Array('3'))", "0#1:3"},
      {"shape(Array(2, 3))", "0|1#2:2,3"},
      {"Array.length + ':' + Array.name", "1:Array"},
      {"Array.isArray([]) + ',' + Array.isArray(new Proxy([], {})) + ',' + Array.isArray({length: 0})",
       "true,true,false"},
      {"var r = Proxy.revocable([], {}); r.revoke(); Array.isArray(r.proxy)", "!TypeError: revoked proxy"},
      {"shape(Array.from({length: 2, 0: 'a'}))", "0|1#2:a,"},
      {"Array.from(new Set([1, 2]), x => x * 2).join()", "2,4"},
      {"Array.from([1], null)", "!TypeError: not a function"},
      {"Array.from('ab').join()", "a,b"},
      {"function F() {} var o = Array.of.call(F, 1, 2);"
       " Array.isArray(o) + ':' + (o instanceof F) + ':' + Object.keys(o).join() + ':' + o.length",
       "false:true:0,1,length:2"},
      {"shape(Array.of(7, 8))", "0|1#2:7,8"},
      {"Array[Symbol.species] === Array", "true"},
      // a closing iterator when the mapping throws
      {"var closed = 0; var it = {[Symbol.iterator]() { return {next() { return {value: 1, done: false}; },"
       " return() { closed++; return {}; }}; }};"
       " try { Array.from(it, () => { throw 1; }); } catch (e) {} closed",
       "1"},
  };
  run_cases(cases);
}

// An unshift, or a splice that inserts more than it deletes, moves the
// elements of a plain fast array towards its end in one block (the array
// stays fast); every other array takes the writes one by one. Each script
// runs on an array and on a proxy of one (which only the general writes
// reach), and both must end alike.
TEST_F(ArrayBuiltin, GrowingMovesAgreeWithTheWritesOneByOne) {
  ASSERT_EQ(value(shape_fn), "undefined");
  // a plain array stays fast (before any case below puts index properties
  // on the prototypes)
  ASSERT_EQ(value("var a = [1, 2, 3]; a.splice(1, 0, 'x', 'y'); a.unshift(0); shape(a)"), "0|1|2|3|4|5#6:0,1,x,y,2,3");
  JSValue a = JS_GetPropertyStr(ctx, ctx->global_obj, "a");
  EXPECT_TRUE(JS_VALUE_GET_OBJ(a)->fast_array);
  JS_FreeValue(ctx, a);
  const char* cases[] = {
      "var r = a.splice(1, 1, 'x', 'y', 'z'); shape(a) + '/' + shape(r)",
      "a.unshift('u', 'v') + '/' + shape(a)",
      "a.splice(0, 0, 'x'); a.splice(4, 0, 'e'); a.unshift(0); shape(a)",
      "a.length = 5; a.splice(1, 0, 'x'); shape(a)",  // holes at the end stay holes
      "Object.preventExtensions(a); try { a.unshift(0); } catch (e) { r0 = e.name; } r0 + shape(a)",
      "Object.defineProperty(a, 'length', { writable: false }); try { a.splice(0, 0, 1, 2); } catch (e) { r0 = e.name; "
      "}"
      " r0 + shape(a)",
      "Object.defineProperty(Array.prototype, 4, { set(v) { log.push(v); }, configurable: true });"
      " a.splice(0, 0, 'x', 'y'); delete Array.prototype[4]; shape(a) + '/' + log",  // a setter on the way
      "Object.defineProperty(Object.prototype, 3, { set(v) { log.push(v); }, configurable: true });"
      " a.unshift('u'); delete Object.prototype[3]; shape(a) + '/' + log",
  };
  for (const char* c : cases) {
    std::string body = std::string("var log = [], r0 = ''; ") + c;
    std::string plain = value("var a = [1, 2, 3]; " + body);
    std::string proxied = value("var a = new Proxy([1, 2, 3], {}); " + body);
    EXPECT_EQ(plain, proxied) << c;
  }
}

// push, pop and shift on a plain fast array without holes at its end work
// on its element vector; every other array takes the general steps. Each
// script runs on an array and on a proxy of one (which only the general
// steps reach): results, thrown errors, setters met on the way and the
// array left behind must agree, and the plain array must stay fast.
TEST_F(ArrayBuiltin, DirectPushAndPopAgreeWithTheGeneralSteps) {
  ASSERT_EQ(value(shape_fn), "undefined");
  // the direct steps keep the array fast, as the general ones do
  ASSERT_EQ(value("var a = [1, 2, 3]; a.push(4, 5); a.pop(); a.shift(); a.push(6); shape(a)"), "0|1|2|3#4:2,3,4,6");
  JSValue a = JS_GetPropertyStr(ctx, ctx->global_obj, "a");
  EXPECT_TRUE(JS_VALUE_GET_OBJ(a)->fast_array);
  JS_FreeValue(ctx, a);
  // the element counts, prototypes' index keys and lengths the direct steps
  // test, against their expected results
  static const script_case rows[] = {
      {"var a = []; [a.pop(), a.shift(), a.length, a.push(), a.length].join()", ",,0,0,0"},
      {"var a = [1, 2]; a.length = 4; [a.pop(), a.length, a.push(7), a[2], 2 in a].join()", ",3,4,,false"},
      {"var a = [1]; Object.defineProperty(a, 'length', {writable: false}); try { a.pop(); } catch (e) {"
       " r = e.name; } r + ':' + a.length + ':' + (0 in a)",
       "TypeError:1:false"},
      {"var a = [1]; Object.defineProperty(a, 'length', {writable: false}); try { a.push(2); } catch (e) {"
       " r = e.name; } r + ':' + shape(a)",
       "TypeError:0#1:1"},
  };
  run_cases(rows);
  const char* cases[] = {
      "a.push(4, 5) + '/' + a.push() + '/' + shape(a)",
      "a.pop() + '/' + a.shift() + '/' + a.pop() + '/' + a.pop() + '/' + a.shift() + '/' + shape(a)",
      "var o = {}; a.push(o); (a.pop() === o) + '/' + shape(a)",
      "Array.prototype.push.apply(a, a); a.push(...a) + '/' + shape(a)",  // its own elements as arguments
      "for (var i = 0; i < 40; i++) a.push(i); for (var i = 0; i < 30; i++) a.shift(); a.pop() + shape(a)",
      "a.length = 5; a.push(9) + '/' + shape(a)",  // holes at the end stay holes
      "a.length = 5; a.pop() + '/' + a.shift() + '/' + shape(a)",
      "a.length = 2; a.push('x') + '/' + a.pop() + '/' + shape(a)",
      "Object.preventExtensions(a); try { a.push(0); } catch (e) { r0 = e.name; } r0 + a.pop() + shape(a)",
      "Object.defineProperty(a, 'length', { writable: false });"
      " try { a.push(0); } catch (e) { r0 = e.name; } try { a.pop(); } catch (e) { r0 += e.name; } r0 + shape(a)",
      "Object.defineProperty(a, 'length', { writable: false });"
      " try { a.shift(); } catch (e) { r0 = e.name; } r0 + shape(a)",
      "Object.freeze(a); try { a.push(0); } catch (e) { r0 = e.name; } try { a.pop(); } catch (e) { r0 += e.name; }"
      " r0 + shape(a)",
      "Object.defineProperty(Array.prototype, 4, { set(v) { log.push(v); }, configurable: true });"
      " a.push('x', 'y', 'z'); delete Array.prototype[4]; shape(a) + '/' + log",  // a setter on the way
      "Object.defineProperty(Object.prototype, 3, { set(v) { log.push(v); }, configurable: true });"
      " a.push('u'); delete Object.prototype[3]; shape(a) + '/' + log",
      "Object.defineProperty(Array.prototype, 3, { value: 'p', writable: false, configurable: true });"
      " try { a.push('u'); } catch (e) { r0 = e.name; } finally { delete Array.prototype[3]; } r0 + shape(a)",
  };
  for (const char* c : cases) {
    std::string body = std::string("var log = [], r0 = ''; ") + c;
    std::string plain = value("var a = [1, 2, 3]; " + body);
    std::string proxied = value("var a = new Proxy([1, 2, 3], {}); " + body);
    EXPECT_EQ(plain, proxied) << c;
    EXPECT_NE(plain.substr(0, 1), "!") << c << ": " << plain;
  }
}

// Arrays made by this realm's Array, without or with `new`, take its
// Array.prototype; another new.target or another realm's Array gives the
// prototype its "prototype" names.
TEST_F(ArrayBuiltin, ConstructedArraysTakeThePrototypeOfTheirNewTarget) {
  JSContext* other = JS_NewContext(rt);
  ASSERT_NE(other, nullptr);
  JSValue other_global = JS_GetGlobalObject(other);
  JSValue other_array = JS_GetPropertyStr(other, other_global, "Array");
  JS_FreeValue(other, other_global);
  JS_SetPropertyStr(ctx, ctx->global_obj, "OtherArray", other_array);
  static const script_case cases[] = {
      {"var a = new Array(); [Object.getPrototypeOf(a) === Array.prototype, Array.isArray(a), a.length].join()",
       "true,true,0"},
      {"[Object.getPrototypeOf(Array()) === Array.prototype, Array(3).length, new Array(1, 2).join()].join()",
       "true,3,1,2"},
      {"function F() {} F.prototype = {k: 1}; var a = Reflect.construct(Array, [], F);"
       " [Object.getPrototypeOf(a) === F.prototype, Array.isArray(a), a.k].join()",
       "true,true,1"},
      {"class A extends Array {} var a = new A(); [a instanceof A, a.length, a.push(1), a.length].join()",
       "true,0,1,1"},
      {"var a = new OtherArray(); [Object.getPrototypeOf(a) === OtherArray.prototype,"
       " Object.getPrototypeOf(a) === Array.prototype].join()",
       "true,false"},
      {"[Object.getPrototypeOf(Reflect.construct(Array, [], OtherArray)) === OtherArray.prototype,"
       " Object.getPrototypeOf(Reflect.construct(OtherArray, [], Array)) === Array.prototype].join()",
       "true,true"},
      {"var d = Object.getOwnPropertyDescriptor(Array, 'prototype'); [d.writable, d.configurable].join()",
       "false,false"},
      {"Array.prototype = {}; Object.getPrototypeOf(new Array()) === Object.getOwnPropertyDescriptor(Array,"
       " 'prototype').value",
       "true"},
  };
  run_cases(cases);
  value("OtherArray = a = undefined");
  JS_FreeContext(other);
}

// Array called or constructed as itself makes this realm's plain array;
// any other new.target gives the prototype its "prototype" names.
TEST_F(ArrayBuiltin, ArraysTakeThePrototypeTheirNewTargetNames) {
  static const script_case cases[] = {
      {"var d = Object.getOwnPropertyDescriptor(Array, 'prototype'); d.writable + ',' + d.configurable", "false,false"},
      {"var a = new Array(3), b = Array(1, 2); [protoOf(a) === Array.prototype, a.length, Object.keys(a).length,"
       " protoOf(b) === Array.prototype, b.join(), Array.isArray(b)].join()",
       "true,3,0,true,1,2,true"},
      {"var a = new Array(2); a.push(1); a[0] = 0; a.join() + '/' + Object.keys(a)", "0,,1/0,2"},
      {"class B extends Array {} var b = new B(2); (b instanceof B) + ',' + b.length + ',' + Array.isArray(b)",
       "true,2,true"},
      {"function F() {} F.prototype = {tag: 'f'}; var a = Reflect.construct(Array, [2], F);"
       " a.tag + ',' + a.length + ',' + Array.isArray(a)",
       "f,2,true"},
      {"var a = Reflect.construct(Array, [], Object); (protoOf(a) === Object.prototype) + ',' + Array.isArray(a)",
       "true,true"},
      {"function G() {} G.prototype = 1; protoOf(Reflect.construct(Array, [], G)) === Array.prototype", "true"},
      {"new Array(-1)", "!RangeError: invalid array length"},
  };
  run_cases(cases);
}

// splice and unshift move a fast array's elements as a block; the result,
// and every element's reference count (the fixture's leak check and the
// sanitizers), agree with the general moves a proxy takes: moves by one,
// by up to 32 and by more, moves that overlap and moves that do not.
TEST_F(ArrayBuiltin, BlockMovesAgreeWithTheGeneralMoves) {
  const char* moves[] = {
      "a.splice(5, 1)",
      "a.splice(5, 0, 'x')",
      "a.unshift('u', 'v')",
      "a.splice(2, 3, 'x')",
      "a.splice(2, 1, 'x', 'y', 'z')",
      "a.splice(0, 32)",
      "a.splice(0, 40)",
      "a.splice(1, 0, ...a.slice(0, 33))",
      "a.splice(60, 38)",
      "a.splice(90, 9, 'x')",
      "a.shift()",
      "a.splice(0, 99)",
  };
  for (const char* m : moves) {
    std::string body = std::string("for (var i = 0; i < 100; i++) a[i] = {i}; var r = ") + m +
                       "; a.map(o => typeof o == 'object' ? o.i : o).join() + '/' + JSON.stringify(r)";
    std::string plain = value("var a = []; " + body);
    std::string proxied = value("var a = new Proxy([], {}); " + body);
    EXPECT_EQ(plain, proxied) << m;
    EXPECT_EQ(plain.substr(0, 1) == "!", false) << m;
    value("a = r = undefined");
  }
}

TEST_F(ArrayBuiltin, BuildingAndChanging) {
  ASSERT_EQ(value(shape_fn), "undefined");
  static const script_case cases[] = {
      {"var a = [1, 2, 3]; [a.at(-1), a.at(3), a.at(-4), a.at('1')].join()", "3,,,2"},
      {"[[].first, [].last].join() + ':' + [].first", ",:undefined"},
      {"var a = []; a.last = 5; shape(a)", "0#1:5"},
      {"var a = [1, 2]; a.first = 0; a.last = 9; shape(a)", "0|1#2:0,9"},
      {"Object.getOwnPropertyDescriptor(Array.prototype, 'first').get.call('abc')", "a"},
      {"var d = Object.getOwnPropertyDescriptor(Array.prototype, 'last');"
       " d.enumerable + ':' + d.get.length + ':' + d.set.length",
       "false:0:1"},
      {"var a = [1, 2, 3]; a.shift() + '/' + shape(a)", "1/0|1#2:2,3"},
      {"var a = [1, , 3]; a.shift() + '/' + shape(a)", "1/1#2:,3"},
      {"var a = [1, 2]; a.pop() + '/' + a.pop() + '/' + a.pop() + '/' + shape(a)", "2/1/undefined/#0:"},
      {"var o = {length: 2, 0: 'x', 1: 'y'}; Array.prototype.shift.call(o) + '/' + Object.keys(o) + o.length + o[0]",
       "x/0,length1y"},
      {"shape([1, 2, 3, 4, 5].copyWithin(1, 0, 3))", "0|1|2|3|4#5:1,1,2,3,5"},
      {"shape([1, 2, 3, 4, 5].copyWithin(0, 3))", "0|1|2|3|4#5:4,5,3,4,5"},
      {"shape([1, , 3].copyWithin(0, 1))", "1|2#3:,3,3"},
      {"shape([1, , 3].reverse())", "0|2#3:3,,1"},
      {"shape([1, 2, 3, 4].reverse())", "0|1|2|3#4:4,3,2,1"},
      {"var o = {length: 3, 0: 'a'}; Array.prototype.reverse.call(o); Object.keys(o).join()", "2,length"},
      {"var a = [1, 2]; var r = a.splice(1, 0, 'x'); shape(a) + '/' + shape(r)", "0|1|2#3:1,x,2/#0:"},
      {"var a = [1, 2, 3, 4]; var r = a.splice(1, 2); shape(a) + '/' + shape(r)", "0|1#2:1,4/0|1#2:2,3"},
      {"var a = [1, 2, 3]; var r = a.splice(-1); shape(a) + '/' + shape(r)", "0|1#2:1,2/0#1:3"},
      {"var a = [1, 2, 3]; a.splice().length + '/' + shape(a)", "0/0|1|2#3:1,2,3"},
      {"shape([1, , 3].slice(0, 2))", "0#2:1,"},
      {"shape([1, 2, 3].slice(-2))", "0|1#2:2,3"},
      {"shape(Array.prototype.slice.call({length: 3, 1: 'b'}, 1))", "0#2:b,"},
      {"var a = [1]; var r = a.concat(2, [3, [4]]); r.length + ':' + r[3].length + ':' + r.join()", "4:1:1,2,3,4"},
      {"shape([1, , 2].concat([, 3]))", "0|2|4#5:1,,2,,3"},
      {"var o = {length: 2, 0: 'p', 1: 'q', [Symbol.isConcatSpreadable]: true}; [0].concat(o).join()", "0,p,q"},
      {"var a = [1]; a[Symbol.isConcatSpreadable] = false; [0].concat(a).length", "2"},
      {"[1].concat({length: 2 ** 53 - 1, [Symbol.isConcatSpreadable]: true})", "!TypeError: Array loo long"},
      {"Array.prototype.push.call({length: 2 ** 53 - 1}, 1)", "!TypeError: Array loo long"},
      {"var o = {length: 2 ** 53 - 1}; Array.prototype.push.call(o); o.length === 2 ** 53 - 1", "true"},
      {"Array.prototype.splice.call({length: 2 ** 53 - 1}, 0, 0, 1)", "!TypeError: Array loo long"},
      {"var a = [1, 2]; a.push(3, 4) + '/' + a.unshift(0) + '/' + shape(a)", "4/5/0|1|2|3|4#5:0,1,2,3,4"},
      {"var a = [, 2]; a.unshift(1); shape(a)", "0|2#3:1,,2"},
      {"shape([1, 2, 3, 4].fill(0, 1, -1))", "0|1|2|3#4:1,0,0,4"},
      {"shape(new Array(2).fill(7))", "0|1#2:7,7"},
      // species: a derived class keeps its class through slice and map
      {"class A extends Array {} var x = new A(1, 2, 3);"
       " (x.slice(1) instanceof A) + ',' + (x.map(v => v) instanceof A) + ',' + (x.concat() instanceof A)",
       "true,true,true"},
      {"var a = [1, 2]; a.constructor = {[Symbol.species]: null}; Array.isArray(a.slice())", "true"},
      {"var a = [1, 2]; a.constructor = {[Symbol.species]: {}}; a.slice()", "!TypeError: not a constructor"},
      // a getter that makes the array slow in the middle of a copy
      {"var a = [1, 2, 3, 4]; Object.defineProperty(a, 1, {get() { a.length = 2; return 'g'; }});"
       " shape(a.slice())",
       "0|1#4:1,g,,"},
  };
  run_cases(cases);
}

// The built-ins that fill their result one element after the other define
// each element as the general definition does, whatever array the species
// gives: existing elements overwritten, a longer length cut, a prototype's
// setter ignored, a result that cannot grow refused.
TEST_F(ArrayBuiltin, FilledResultsDefineTheirElementsAsTheGeneralWayWould) {
  ASSERT_EQ(value(shape_fn), "undefined");
  ASSERT_EQ(value("function gives(make) { var c = [1, 2]; c.constructor = {[Symbol.species]: make}; return c; }"),
            "undefined");
  static const script_case cases[] = {
      {"shape([1, 2, 3, 4].slice(1, 3))", "0|1#2:2,3"},
      {"var a = [1, 2, 3, 4, 5]; shape(a.splice(1, 2)) + ' ' + shape(a)", "0|1#2:2,3 0|1|2#3:1,4,5"},
      {"shape([1, 2, 3].map(function (x) { return x * 2; })) + ' ' + shape([1, 2, 3].filter(function (x) {"
       " return x != 2; }))",
       "0|1|2#3:2,4,6 0|1#2:1,3"},
      {"shape(Array.from(new Set([3, 4]))) + ' ' + shape(Array.of(5, 6)) + ' ' + shape([1, , 3].slice())",
       "0|1#2:3,4 0|1#2:5,6 0|2#3:1,,3"},
      {"shape(gives(function () { return [9, 9, 9]; }).slice())", "0|1#2:1,2"},
      {"shape(gives(function () { return new Array(5); }).slice())", "0|1#2:1,2"},
      {"var r = []; r.x = 1; var s = gives(function () { return r; }).slice(); (s === r) + ' ' + shape(s)",
       "true 0|1|x#2:1,2"},
      {"gives(function () { return Object.preventExtensions([]); }).slice()", "!TypeError: object is not extensible"},
      {"gives(function () { var r = []; Object.defineProperty(r, 'length', {writable: false}); return r; }).slice()",
       "!TypeError: 'length' is read-only"},
      // a fast source into a new result in one copy: the elements held by
      // both, a result grown past its first room, results that are not
      // new and empty or whose length is short
      {"var a = [{}, {}, {}]; var b = a.slice(1); a[1].x = 1; a.length = 0; b[0].x + ',' + shape(b)",
       "1,0|1#2:[object Object],[object Object]"},
      {"var a = []; for (var i = 0; i < 1000; i++) a.push(i); var b = a.slice(10, 990);"
       " b.length + ',' + b[0] + ',' + b[979] + ',' + Object.keys(b).length",
       "980,10,989,980"},
      {"var c = [1, 2, 3]; c.constructor = {[Symbol.species]: function () { return c; }}; shape(c.slice(1))",
       "0|1|constructor#2:2,3"},
      {"shape(gives(function () { return []; }).slice()) + ' ' + shape(gives(function () { return new Array(1); })"
       ".slice())",
       "0|1#2:1,2 0|1#2:1,2"},
      {"Object.defineProperty(Array.prototype, 0, {set: function (v) { throw new Error('setter'); },"
       " configurable: true}); try { shape([5, 6].slice()) + ' ' + shape([7].map(function (x) { return x; }))"
       " } finally { delete Array.prototype[0]; }",
       "0|1#2:5,6 0#1:7"},
  };
  run_cases(cases);
}

// The results of slice, splice, map, filter and concat on an Array of this
// realm are made without a call to its species getter or constructor while
// Array's own species is the built-in getter; anything else the species
// look-up could see is still asked: a replaced getter (called once per
// result), a data property, a species inherited once Array's own is gone,
// another constructor.
TEST_F(ArrayBuiltin, ThisRealmsArraySpeciesIsKnownWithoutItsCalls) {
  ASSERT_EQ(value("class B extends Array {} var d = Object.getOwnPropertyDescriptor(Array, Symbol.species);"
                  " function kinds(a) { return [a.slice(1), a.splice(0, 1), a.map(x => x), a.filter(x => x),"
                  " a.concat([5])].map(r => (r instanceof B ? 'B' : Array.isArray(r) ? 'A' : '?') + r.length)"
                  ".join(); }"),
            "undefined");
  static const script_case cases[] = {
      {"kinds([1, 2, 3])", "A2,A1,A2,A2,A3"},
      {"protoOf([1, 2].slice()) === Array.prototype", "true"},
      {"var n = 0; Object.defineProperty(Array, Symbol.species, {get() { n++; return this; }, configurable: true});"
       " try { kinds([1, 2, 3]) + ' ' + n } finally { Object.defineProperty(Array, Symbol.species, d); }",
       "A2,A1,A2,A2,A3 6"},
      {"Object.defineProperty(Array, Symbol.species, {get() { return B; }, configurable: true});"
       " try { kinds([1, 2, 3]) } finally { Object.defineProperty(Array, Symbol.species, d); }",
       "B2,B1,B2,B2,B3"},
      {"Object.defineProperty(Array, Symbol.species, {value: B, configurable: true});"
       " try { kinds([1, 2, 3]) } finally { Object.defineProperty(Array, Symbol.species, d); }",
       "B2,B1,B2,B2,B3"},
      {"delete Array[Symbol.species]; Object.defineProperty(Function.prototype, Symbol.species,"
       " {get() { return B; }, configurable: true}); try { kinds([1, 2, 3]) } finally {"
       " delete Function.prototype[Symbol.species]; Object.defineProperty(Array, Symbol.species, d); }",
       "B2,B1,B2,B2,B3"},
      {"var a = [1, 2, 3]; a.constructor = B; kinds(a)", "B2,B1,B2,B2,B3"},
      // "constructor" read after the reads above were remembered: changed
      // where the arrays find it, made a getter, found further up
      {"var r; Array.prototype.constructor = B; try { r = kinds([1, 2, 3]); } finally {"
       " Array.prototype.constructor = Array; } r + ' ' + kinds([1, 2, 3])",
       "B2,B1,B2,B2,B3 A2,A1,A2,A2,A3"},
      {"var c = 0, cd = Object.getOwnPropertyDescriptor(Array.prototype, 'constructor');"
       " Object.defineProperty(Array.prototype, 'constructor', {get() { c++; return B; }, configurable: true});"
       " try { kinds([1, 2, 3]) + ' ' + c } finally { Object.defineProperty(Array.prototype, 'constructor', cd); }",
       "B2,B1,B2,B2,B3 6"},  // the five results and the map over them
      {"var cd = Object.getOwnPropertyDescriptor(Array.prototype, 'constructor'), oc = Object.prototype.constructor;"
       " delete Array.prototype.constructor; Object.prototype.constructor = B; try { kinds([1, 2, 3]) } finally {"
       " Object.prototype.constructor = oc; Object.defineProperty(Array.prototype, 'constructor', cd); }",
       "B2,B1,B2,B2,B3"},
      {"Object.defineProperty(Array, Symbol.species, Object.getOwnPropertyDescriptor(Map, Symbol.species));"
       " try { kinds([1, 2, 3]) } finally { Object.defineProperty(Array, Symbol.species, d); }",
       "A2,A1,A2,A2,A3"},
      {"kinds([1, 2, 3]) + ' ' + (Object.getOwnPropertyDescriptor(Array, Symbol.species).get === d.get)",
       "A2,A1,A2,A2,A3 true"},
  };
  run_cases(cases);
  // one step for the slice's own call: neither the getter nor the
  // constructor is called
  auto steps_of = [&](const std::string& src) {
    ctx->interrupt_counter = 1 << 30;
    EXPECT_EQ(value(src), "undefined") << src;
    return (1 << 30) - ctx->interrupt_counter;
  };
  EXPECT_EQ(steps_of("var a = [1, 2]; a.slice(); a.slice(); a.slice(); undefined") -
                steps_of("var a = [1, 2]; a.slice(); undefined"),
            2);
  ctx->interrupt_counter = JS_INTERRUPT_COUNTER_INIT;
}

// push onto a fast array adds each element as the general write would:
// its length grows, a length longer than the elements, a read-only length
// (also with nothing to push), an array that cannot grow, a prototype that
// takes the index by a setter or a proxy's trap.
TEST_F(ArrayBuiltin, PushAppendsAsTheGeneralWriteWould) {
  ASSERT_EQ(value(shape_fn), "undefined");
  static const script_case cases[] = {
      {"var a = [1]; a.push(2, {}) + ' ' + a.push() + ' ' + shape(a)", "3 3 0|1|2#3:1,2,[object Object]"},
      {"var a = []; for (var i = 0; i < 100; i++) a.push(i, -i); a.length + ',' + a[150] + ',' + a[199]", "200,75,-99"},
      {"var a = [1]; a.length = 3; a.push(4) + ' ' + shape(a)", "4 0|3#4:1,,,4"},
      {"var a = [1]; Object.defineProperty(a, 'length', {writable: false}); a.push(2)",
       "!TypeError: 'length' is read-only"},
      {"var a = [1]; Object.defineProperty(a, 'length', {writable: false}); a.push()",
       "!TypeError: 'length' is read-only"},
      {"var a = Object.preventExtensions([1]); try { a.push(2) } catch (e) { e.message + ' ' + shape(a) }",
       "object is not extensible 0#1:1"},
      {"var seen; Object.defineProperty(Array.prototype, 1, {set(v) { seen = v; }, configurable: true});"
       " try { var a = [0]; a.push(5) + ' ' + seen + ' ' + a.hasOwnProperty(1) } finally {"
       " delete Array.prototype[1]; }",
       "2 5 false"},
      {"var trapped; var a = [1]; Object.setPrototypeOf(a, new Proxy([], {set(t, k, v) { trapped = k + '=' + v;"
       " return true; }})); a.push(2) + ' ' + trapped + ' ' + a.hasOwnProperty(1)",
       "2 1=2 false"},
      {"class B extends Array {} var b = new B(); b.push(1, 2) + ' ' + (b instanceof B) + ' ' + b.join()",
       "2 true 1,2"},
  };
  run_cases(cases);
}

// Appends take the direct way under a prototype chain remembered as
// taking no index key; each row appends (learning the chain) and then
// changes one object of it, after which a push, an index write and an
// unshift on a one-element array must meet what the change put there.
TEST_F(ArrayBuiltin, AppendsMeetAChangedPrototypeChain) {
  ASSERT_EQ(value(shape_fn), "undefined");
  // what the changes meet is kept in strings: an array's own appends would
  // meet them too
  ASSERT_EQ(value("var seen = '', saved = Object.getPrototypeOf(Array.prototype);"
                  " function learn() { var w = []; w.push(1); w[1] = 2; return shape(w); }"
                  " function appends() { var r = '';"
                  "   for (var f of [a => a.push('p'), a => { a[1] = 'i'; }, a => a.unshift('u')]) {"
                  "     var a = [0]; try { f(a); } catch (e) { r += e.name + ' '; } r += shape(a) + ' '; }"
                  "   var s = seen; seen = ''; return r + '/ ' + s; }"),
            "undefined");
  static const script_case cases[] = {
      {"learn() + ' ' + appends()", "0|1#2:1,2 0|1#2:0,p 0|1#2:0,i 0|1#2:u,0 / "},
      {"learn(); Object.defineProperty(Object.prototype, 1, {set(v) { seen += v + ';'; }, configurable: true});"
       " try { appends() } finally { delete Object.prototype[1]; }",
       "0#2:0, 0#1:0 0#2:u, / p;i;0;"},
      {"learn(); Object.defineProperty(Array.prototype, 1, {set(v) { seen += v + ';'; }, configurable: true});"
       " try { appends() } finally { delete Array.prototype[1]; }",
       "0#2:0, 0#1:0 0#2:u, / p;i;0;"},
      // read-only: the push and the unshift's move throw, the sloppy write is dropped
      {"learn(); Object.defineProperty(Object.prototype, 1, {value: 'ro', configurable: true});"
       " try { appends() } finally { delete Object.prototype[1]; }",
       "TypeError 0#1:0 0#1:0 TypeError 0#1:0 / "},
      {"learn(); Object.setPrototypeOf(Array.prototype, Object.create(saved, {1: {set(v) { seen += v + ';'; }}}));"
       " try { appends() } finally { Object.setPrototypeOf(Array.prototype, saved); }",
       "0#2:0, 0#1:0 0#2:u, / p;i;0;"},
      {"learn(); Object.setPrototypeOf(Array.prototype, new Proxy(saved, {set(t, k, v) { seen += k + '=' + v + ';';"
       " return true; }})); try { appends() } finally { Object.setPrototypeOf(Array.prototype, saved); }",
       "0#2:0, 0#1:0 0#2:u, / 1=p;1=i;1=0;"},
      // the chain as it was, learnt again
      {"learn() + ' ' + appends()", "0|1#2:1,2 0|1#2:0,p 0|1#2:0,i 0|1#2:u,0 / "},
  };
  run_cases(cases);
}

TEST_F(ArrayBuiltin, SearchingAndIterating) {
  ASSERT_EQ(value(shape_fn), "undefined");
  static const script_case cases[] = {
      {"[NaN].includes(NaN) + ',' + [NaN].indexOf(NaN)", "true,-1"},
      {"[, 1].includes(undefined) + ',' + [, 1].indexOf(undefined)", "true,-1"},
      {"[1, 2, 1].lastIndexOf(1, -2) + ',' + [1, 2, 1].lastIndexOf(1, -5)", "0,-1"},
      {"[1, 2, 1].indexOf(1, 1) + ',' + [1, 2, 1].includes(2, -1) + ',' + [].indexOf(1, {valueOf() { throw 1; }})",
       "2,false,-1"},
      {"[0].includes(-0) + ',' + [-0].indexOf(0)", "true,0"},
      {"var t; Array.prototype.find.call('ab', (x, i, o) => { t = typeof o; return true; }) + t", "astring"},
      {"[1, 2, 3].findLast(x => x < 3) + ',' + [1, 2, 3].findLastIndex(x => x < 3)", "2,1"},
      {"[1, 2].find(x => x > 5) + ',' + [1, 2].findIndex(x => x > 5)", "undefined,-1"},
      {"[1].find(null)", "!TypeError: not a function"},
      {"var n = 0; [1, , 3].forEach(() => n++); n", "2"},
      {"shape([1, , 3].map(x => x * 2))", "0|2#3:2,,6"},
      {"[1, 2, 3, 4].filter(x => x % 2).join() + ':' + [1, 2].every(x => x > 0) + ':' + [1, 2].some(x => x > 1)",
       "1,3:true:true"},
      {"[].every(x => false) + ',' + [].some(x => true)", "true,false"},
      {"[].reduce((a, b) => a + b)", "!TypeError: empty array"},
      {"[, ,].reduce((a, b) => a + b)", "!TypeError: empty array"},
      {"var called = 0; [].reduce(() => called++, 0) + ',' + called", "0,0"},
      {"[1, 2, 3].reduceRight((a, b) => '' + a + b)", "321"},
      {"[, 1, , 2].reduce((a, b, i) => a + ':' + b + '@' + i)", "1:2@3"},
      {"[1, null, undefined, 2].join()", "1,,,2"},
      {"[1, 2].join(undefined) + ' ' + [1, 2].join('-') + ' ' + [1, 2].toLocaleString('-')", "1,2 1-2 1,2"},
      {"[{toLocaleString() { return 'L'; }}, null].toLocaleString()", "L,"},
      {"Array.prototype.toString.call({join: 1})", "[object Object]"},
      // the fallback is the built-in function, not what Object.prototype holds now
      {"var saved = Object.prototype.toString; Object.prototype.toString = () => 'replaced';"
       " var r = Array.prototype.toString.call({join: 1, [Symbol.toStringTag]: 'T'}) + ','"
       " + Array.prototype.toString.call(Object.assign([], {join: 0}));"
       " Object.prototype.toString = saved; r",
       "[object T],[object Array]"},
      {"Array.prototype.toString.call({join() { return 'J'; }})", "J"},
      {"var a = [1]; a.push(a); a.join()", "!InternalError: stack overflow"},
      {"[1, [2, [3, [4]]]].flat(Infinity).join('|')", "1|2|3|4"},
      {"var f = [1, [2, [3]]].flat(-1); f.length + ':' + Array.isArray(f[1])", "2:true"},
      {"[1, [2, [3]]].flat().length", "3"},
      {"shape([1, , [2, , 3]].flat())", "0|1|2#3:1,2,3"},
      {"[1, 2].flatMap(x => [x, [x * 10]]).length + ':' + [1, 2].flatMap(x => [x, x * 10]).join()", "4:1,10,2,20"},
      {"[1].flatMap()", "!TypeError: not a function"},
      {"var a = [1]; a.push(a); a.flat(Infinity)", "!InternalError: stack overflow"},
  };
  run_cases(cases);
}

TEST_F(ArrayBuiltin, Sorting) {
  ASSERT_EQ(value(shape_fn), "undefined");
  static const script_case cases[] = {
      {"shape([10, 9, 1].sort())", "0|1|2#3:1,10,9"},
      {"var a = [3, undefined, , 1]; a.sort(); shape(a) + ':' + (2 in a) + ':' + (3 in a)", "0|1|2#4:1,3,,:true:false"},
      {"[5, 1, 4].sort((a, b) => a - b).join()", "1,4,5"},
      {"[5, 1, 4].sort((a, b) => b - a).join()", "5,4,1"},
      {"var a = []; for (var i = 0; i < 100; i++) a.push({k: i % 3, i});"
       " a.sort((x, y) => x.k - y.k); a.every((v, j) => j == 0 || a[j - 1].k < v.k ||"
       " (a[j - 1].k == v.k && a[j - 1].i < v.i))",
       "true"},
      {"['b', 'a', 'c'].sort(() => 0).join()", "b,a,c"},
      {"var a = [3, 1, 2]; try { a.sort(() => { throw new Error('cmp'); }); } catch (e) { a.join() + ' ' + e.message }",
       "3,1,2 cmp"},
      {"var o = {}; var calls = 0; [o, o].sort(() => { calls++; return 0; }); calls", "0"},
      {"[1].sort(1)", "!TypeError: not a function"},
      {"[2, 1].sort(undefined).join()", "1,2"},
      {"[1, 10, 2].sort((a, b) => a < b ? -1 : a > b ? 1 : NaN).join()", "1,2,10"},
      {"var o = {length: 3, 0: 'c', 2: 'a'}; Array.prototype.sort.call(o); Object.keys(o).join() + ':' + o[0] + o[1]",
       "0,1,length:ac"},
      {"var a = []; for (var i = 0; i < 1000; i++) a.push((i * 7919) % 1000);"
       " a.sort((x, y) => x - y); a.every((v, j) => v === j)",
       "true"},
      // every index below the length is written: a value that stayed in
      // place but came from the prototype or a getter becomes an own one
      {"Array.prototype[1] = 10; var a = [3, , 1]; a.sort((x, y) => x - y); delete Array.prototype[1];"
       " shape(a) + ':' + a.hasOwnProperty(1)",
       "0|1|2#3:1,3,10:true"},
      {"var w = []; var o = {length: 2, get 0() { return 1; }, set 0(v) { w.push(v); }, 1: 2};"
       " Array.prototype.sort.call(o); w.join()",
       "1"},
  };
  run_cases(cases);
}

// Loops whose trip count comes from a script's length poll the host's
// interrupt handler, so that a runaway call can be stopped; a join whose
// separators alone are too long fails before it visits any index.
TEST_F(ArrayBuiltin, LongLoopsCanBeInterrupted) {
  static int polls;
  JS_SetInterruptHandler(
      rt, [](JSRuntime*, void*) { return ++polls >= 3 ? 1 : 0; }, nullptr);
  const char* loops[] = {
      "var o = {length: 2 ** 32 - 1}; Array.prototype.indexOf.call(o, 1)",
      "var o = {length: 2 ** 32 - 1}; Array.prototype.includes.call(o, 1)",
      "var o = {length: 2 ** 32 - 1}; Array.prototype.lastIndexOf.call(o, 1)",
      "var o = {length: 2 ** 32 - 1}; Array.prototype.reverse.call(o)",
      "var o = {length: 2 ** 32 - 1}; Array.prototype.sort.call(o)",
      "var o = {length: 2 ** 32 - 1}; Array.prototype.fill.call(o, 1)",
      "var o = {length: 2 ** 32 - 1}; Array.prototype.copyWithin.call(o, 1, 0)",
      "var o = {length: 2 ** 32 - 1}; Array.prototype.splice.call(o, 0, 1)",
      "var o = {length: 2 ** 32 - 1}; Array.prototype.unshift.call(o, 1)",
      "var o = {length: 2 ** 32 - 1}; Array.prototype.join.call(o, '')",
      "var o = {length: 2 ** 32 - 1}; Array.from(o)",
      "String.raw({raw: {length: 2 ** 32 - 1}}, '')",
  };
  for (const char* src : loops) {
    polls = 0;
    EXPECT_EQ(value(src), "!InternalError: interrupted") << src;
  }
  JS_SetInterruptHandler(rt, nullptr, nullptr);
  EXPECT_EQ(value("new Array(2 ** 32 - 1).join()"), "!InternalError: string too long");
  EXPECT_EQ(value("Array.prototype.join.call({length: 2 ** 32 + 2}, ', ')"), "!InternalError: string too long");
  EXPECT_EQ(value("Array.prototype.join.call({length: 3, 2: 'x'}, '')"), "x");
}

TEST_F(ArrayBuiltin, Iterators) {
  static const script_case cases[] = {
      {"var a = [1, 2]; var r = []; for (var v of a) { r.push(v); if (v < 4) a.push(v + 2); } r.join()", "1,2,3,4,5"},
      {"var a = [1]; var it = a.values(); it.next(); var d = it.next().done; a.push(2); d + ',' + it.next().done",
       "true,true"},
      {"var e = [...['a', 'b'].entries()]; e.length + ':' + e[0].join() + ':' + e[1].join()", "2:0,a:1,b"},
      {"[...[, , 1].keys()].join()", "0,1,2"},
      {"[...[, 'x'].values()].length + ':' + [...[, 'x'].values()][0]", "2:undefined"},
      {"var n = 0; var o = {length: 2 ** 32 + 1, get 0() { n++; return 'z'; }};"
       " [...Array.prototype.values.call(o)].join() + n",
       "z1"},
      {"Array.prototype[Symbol.iterator] === Array.prototype.values", "true"},
      {"var it = [].values(); Object.prototype.toString.call(it) + ':' + Object.getPrototypeOf(it).next.length",
       "[object Array Iterator]:0"},
      {"var next = [].values().next; next.call(new Map().entries())", "!TypeError: Array Iterator object expected"},
      {"var next = [].values().next; next.call({})", "!TypeError: Array Iterator object expected"},
      {"Array.prototype.values.call(null)", "!TypeError: cannot convert to object"},
      {"var ip = Object.getPrototypeOf(Object.getPrototypeOf([].values())); ip[Symbol.iterator].call(5) === 5", "true"},
      {"var it = Array.prototype.keys.call('ab'); it.next().value + ',' + it.next().value + ',' + it.next().done",
       "0,1,true"},
  };
  run_cases(cases);
}

TEST_F(ArrayBuiltin, TablesAndProxies) {
  static const script_case cases[] = {
      {"Object.getOwnPropertyNames(Array.prototype).length", "38"},  // the 37 names and length
      {"var p = Array.prototype; [p.push.length, p.slice.length, p.splice.length, p.flat.length, p.keys.length,"
       " p.toLocaleString.length, p.copyWithin.length].join()",
       "1,2,2,0,0,0,2"},
      {"Object.keys(Array.prototype[Symbol.unscopables]).join()",
       "copyWithin,entries,fill,find,findIndex,findLast,findLastIndex,flat,flatMap,includes,keys,values"},
      {"var d = Object.getOwnPropertyDescriptor(Array, Symbol.species); d.set + ':' + d.configurable",
       "undefined:true"},
      // every read and write goes through the proxy's traps
      {"var log = []; var p = new Proxy([1, 2, 3], {get(t, k, r) { if (typeof k == 'string') log.push(k);"
       " return Reflect.get(t, k, r); }});"
       " Array.prototype.includes.call(p, 3); log.join()",
       "length,0,1,2"},
      {"var p = new Proxy([3, 1, 2], {}); Array.prototype.sort.call(p); Array.prototype.join.call(p)", "1,2,3"},
      {"var p = new Proxy([1, 2], {}); [0].concat(p).join()", "0,1,2"},
      {"var p = new Proxy([1, 2, 3], {}); Array.prototype.reverse.call(p); Array.from(p).join()", "3,2,1"},
      {"var big = {length: 2 ** 53 + 10, [2 ** 53 - 2]: 'end'}; Array.prototype.at.call(big, -1)", "end"},
      {"Array.prototype.lastIndexOf.call({length: 2 ** 53 - 1, [2 ** 53 - 2]: 7}, 7)", "9007199254740990"},
      {"Array.prototype.findLastIndex.call({length: 2 ** 53 - 1, [2 ** 53 - 2]: 7}, x => x === 7)", "9007199254740990"},
  };
  run_cases(cases);
}

TEST_F(ArrayBuiltin, TypedArrayForms) {
  static const script_case cases[] = {
      {"var t = new Uint8Array([1, 2, 3]); t.map(x => x * 2).join() + ':' + (t.map(x => x) instanceof Uint8Array)",
       "2,4,6:true"},
      {"var t = new Uint8Array([1, 2, 3]); var f = t.filter(x => x & 1); f.join() + ':' + (f instanceof Uint8Array)",
       "1,3:true"},
      {"new Int8Array([1, 2, 3]).reduceRight((a, b) => '' + a + b)", "321"},
      {"new Int8Array(0).reduce((a, b) => a)", "!TypeError: empty array"},
      {"Uint8Array.prototype.every.call([1], x => x)", "!TypeError: not a TypedArray"},
      {"[...new Uint8Array([5, 6]).entries()].join('|')", "0,5|1,6"},
  };
  run_cases(cases);
  // an iterator whose buffer is detached between two steps
  ASSERT_EQ(value("var t = new Uint8Array(2); var it = t.values(); it.next().value"), "0");
  JSValue buf = JS_GetPropertyStr(ctx, ctx->global_obj, "t");
  JSValue ab = JS_GetPropertyStr(ctx, buf, "buffer");
  JS_DetachArrayBuffer(ctx, ab);
  JS_FreeValue(ctx, ab);
  JS_FreeValue(ctx, buf);
  EXPECT_EQ(value("it.next()"), "!TypeError: ArrayBuffer is detached");
  EXPECT_EQ(value("t.every(x => true)"), "!TypeError: ArrayBuffer is detached");
}

// a stand-in of the storage that counts loads
int loads = 0;
uint32_t elements_at_load = 0;  // what a fast array held when it was loaded
int load_stub(JSContext*, JSValueConst obj) {
  loads++;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  if (p->class_id == JS_CLASS_ARRAY && p->fast_array) elements_at_load = p->u.array.count;
  JS_SetPersistentStatus(obj, JS_PERSISTENT_LOADED);
  return 1;
}
int release_stub(JSRuntime* rt, JSObject*, JSValueConst obj) {
  JS_SetPersistentRT(rt, obj, nullptr, nullptr, 0);
  return 0;
}

TEST_F(ArrayBuiltin, MutatorsLoadAStoredArrayAndMarkItModified) {
  JSPersistentStorageHooks hooks = {0, load_stub, release_stub, nullptr};
  JS_SetPersistentStorageHooks(&hooks);
  int storage_tag = 0;
  struct method_case {
    const char* call;
    int status;
  };
  static const method_case cases[] = {
      {"a.pop()", JS_PERSISTENT_MODIFIED},
      {"a.shift()", JS_PERSISTENT_MODIFIED},
      {"a.push(2)", JS_PERSISTENT_MODIFIED},
      {"a.splice(0, 0)", JS_PERSISTENT_MODIFIED},
      {"a.copyWithin(0, 0, 0)", JS_PERSISTENT_MODIFIED},
      {"a.sort()", JS_PERSISTENT_MODIFIED},
      {"a.slice()", JS_PERSISTENT_LOADED},
      {"a.pop()", JS_PERSISTENT_MODIFIED},
      {"a.shift()", JS_PERSISTENT_MODIFIED},
      {"a.splice(0, 0)", JS_PERSISTENT_MODIFIED},
      {"a.copyWithin(0, 0, 0)", JS_PERSISTENT_MODIFIED},
      {"a.sort()", JS_PERSISTENT_MODIFIED},
      {"a.slice()", JS_PERSISTENT_LOADED},
      {"a.push(2)", JS_PERSISTENT_MODIFIED},
      {"a.push()", JS_PERSISTENT_MODIFIED},
  };
  for (const method_case& c : cases) {
    loads = 0;
    JSValue arr = JS_NewArray(ctx);
    JS_SetPropertyUint32(ctx, arr, 0, JS_NewInt32(ctx, 1));
    ASSERT_EQ(JS_SetPersistent(ctx, arr, &storage_tag, nullptr, JS_PERSISTENT_NOT_LOADED), 1);
    JS_SetPropertyStr(ctx, ctx->global_obj, "a", arr);
    EXPECT_NE(value(c.call).substr(0, 1), "!") << c.call;
    EXPECT_EQ(loads, 1) << c.call;
    EXPECT_EQ(js_is_persistent(arr, nullptr, nullptr), c.status) << c.call;
    value("a = undefined");
  }
  // reverse swaps a fast array's elements without property writes; a loaded
  // stored array must still come out marked modified
  {
    JSValue arr = JS_NewArray(ctx);
    JS_SetPropertyUint32(ctx, arr, 0, JS_NewInt32(ctx, 1));
    JS_SetPropertyUint32(ctx, arr, 1, JS_NewInt32(ctx, 2));
    ASSERT_EQ(JS_SetPersistent(ctx, arr, &storage_tag, nullptr, JS_PERSISTENT_LOADED), 1);
    JS_SetPropertyStr(ctx, ctx->global_obj, "a", arr);
    EXPECT_EQ(value("a.reverse().join()"), "2,1");
    EXPECT_EQ(js_is_persistent(arr, nullptr, nullptr), JS_PERSISTENT_MODIFIED);
    value("a = undefined");
  }
  // an empty stored array as the result a built-in fills from its first
  // element on: loaded before its first element is defined
  {
    loads = 0;
    elements_at_load = 99;
    JSValue arr = JS_NewArray(ctx);
    ASSERT_EQ(JS_SetPersistent(ctx, arr, &storage_tag, nullptr, JS_PERSISTENT_NOT_LOADED), 1);
    JS_SetPropertyStr(ctx, ctx->global_obj, "a", arr);
    EXPECT_EQ(value("Array.of.call(function () { return a; }, 7, 8).join()"), "7,8");
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(elements_at_load, 0u);
    EXPECT_EQ(js_is_persistent(arr, nullptr, nullptr), JS_PERSISTENT_MODIFIED);
    value("a = undefined");
  }
  JS_RunGC(rt);
  JS_SetPersistentStorageHooks(nullptr);
}

}  // namespace
