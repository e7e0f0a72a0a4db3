// ArrayBuffer, SharedArrayBuffer, the typed arrays and DataView.
#include "tests/jsengine/builtin_case_table.h"

#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::script_case;

// The fixture adds two global helpers to the script context of its base class. With them a case
// can detach a buffer at a chosen moment, even in the middle of a built-in call, and can build a
// typed array from an object that has a length and indexed elements but no iterator.
class buffer_test : public jstest::builtin_fixture {
 protected:
  void SetUp() override {
    // The base class has to run first, because the helpers are installed through ctx and its
    // global object.
    builtin_fixture::SetUp();
    // detach(buffer) detaches as an embedder would; A(...) makes an
    // array-like (construction without the iterator path)
    JSValue detach = JS_NewCFunction(
        ctx,
        [](JSContext* c, JSValueConst, int, JSValueConst* argv) {
          JS_DetachArrayBuffer(c, argv[0]);
          return JS_UNDEFINED;
        },
        "detach", 1);
    // The call takes over the reference to the function, so it is not freed here. The property is
    // writable and configurable but not enumerable, like the standard globals.
    JS_DefinePropertyValueStr(ctx, ctx->global_obj, "detach", detach, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    // The trailing 'ok' gives the script a value to compare. As this is an ASSERT in SetUp, a
    // failure stops the test body from running without A, which would otherwise turn into a string
    // of misleading errors.
    ASSERT_EQ(value("function A() { var o = {length: arguments.length};"
                    " for (var i = 0; i < arguments.length; i++) o[i] = arguments[i]; return o; } 'ok'"),
              "ok");
  }
};

// Besides plain lengths and slices, the cases follow slice through a constructor supplied by
// Symbol.species, whose result can't be relied on. It may return the source buffer itself, return
// one smaller than the slice (1 byte where 2 are needed), or detach the source while it runs. Each
// is refused with its own message, and the last one shows that the source has to be checked again
// after the constructor returns.
TEST_F(buffer_test, array_buffer) {
  // Each row is a script and its expected result as text. A leading '!' means that the script must
  // throw, and what follows is the thrown value as a string, error name included. Some rows join
  // several answers into one string; undefined joins as nothing, so two adjacent commas, or one at
  // the end, mark an undefined answer.
  const script_case cases[] = {
      {"new ArrayBuffer(0).byteLength", "0"},
      {"new ArrayBuffer(2147483648)", "!RangeError: invalid array buffer length"},
      {"new ArrayBuffer(-1)", "!RangeError: invalid array index"},
      {"ArrayBuffer(1)", "!TypeError: must be called with new"},
      {"var u = new Uint8Array(A(1,2,3,4,5,6,7,8)); new Uint8Array(u.buffer.slice(-2)).join()", "7,8"},
      {"new ArrayBuffer(8).slice(5, 2).byteLength", "0"},
      {"var b = new ArrayBuffer(8); b.constructor = {[Symbol.species]: function() { return b; }}; b.slice(0)",
       "!TypeError: cannot use identical ArrayBuffer"},
      {"var b = new ArrayBuffer(8); b.constructor = {[Symbol.species]: function() { return new ArrayBuffer(1); }};"
       " b.slice(0, 2)",
       "!TypeError: new ArrayBuffer is too small"},
      {"var b = new ArrayBuffer(8); b.constructor = {[Symbol.species]: function(n) { detach(b);"
       " return new ArrayBuffer(n); }}; b.slice(0, 2)",
       "!TypeError: ArrayBuffer is detached"},
      {"ArrayBuffer.prototype.slice.call(new SharedArrayBuffer(2))", "!TypeError: ArrayBuffer object expected"},
      {"new SharedArrayBuffer(3).slice(1).byteLength + ' ' + (new SharedArrayBuffer(3).slice(1) instanceof"
       " SharedArrayBuffer)",
       "2 true"},
      {"function B() { return new Uint8Array(A.apply(null, arguments)).buffer; }"
       " [B(1,2).compare(B(1,2,0)), B(2).compare(B(1,5)), B(1,3).compare(B(1,2)), B(1,2).compare(B(1,2)),"
       " B(200).compare(B(100))].join()",
       "-1,-1,1,0,1"},
      {"new ArrayBuffer(1).compare(new Uint8Array(1))", "!TypeError: ArrayBuffer expected"},
      {"new ArrayBuffer(1).compare()", "!TypeError: ArrayBuffer expected"},
      {"var d = new ArrayBuffer(1); detach(d); new ArrayBuffer(1).compare(d)", "!TypeError: ArrayBuffer expected"},
      {"new ArrayBuffer(1).compare(new SharedArrayBuffer(1))", "0"},
      {"[ArrayBuffer.isView(new DataView(new ArrayBuffer(1))), ArrayBuffer.isView(new Int8Array(1)),"
       " ArrayBuffer.isView(new ArrayBuffer(1)), ArrayBuffer.isView(1), ArrayBuffer.isView()].join()",
       "true,true,false,false,false"},
      {"Object.prototype.toString.call(new SharedArrayBuffer(1)) + ArrayBuffer[Symbol.species].name",
       "[object SharedArrayBuffer]ArrayBuffer"},
  };
  // The compare rows fix an order that looks at the length before the contents: the single byte 2
  // comes before the pair 1,5 although 2 is greater than 1. Only buffers of equal length are
  // decided by their bytes, taken as unsigned, so 200 comes after 100. An ordinary and a shared
  // buffer may be compared with each other, but a view or a detached buffer is rejected.
  run_cases(cases);
}

// A detached buffer shows differently through the two kinds of view. A typed array answers plain
// property reads with 0 or undefined, while a DataView throws even for its byteLength, though it
// still returns its buffer. Most typed array methods throw when they are called on an array that
// is already detached.
TEST_F(buffer_test, detaching) {
  // Several rows detach from inside valueOf, after the method has accepted the array but before it
  // touches the elements. The methods that write, fill and copyWithin, must notice this and throw,
  // since the storage is gone by then. The ones that only read finish with what a missing element
  // gives: at returns undefined, includes(undefined) is true, and indexOf(0) is -1.
  const script_case cases[] = {
      {"var b = new ArrayBuffer(8), t = new Int16Array(b, 2), v = new DataView(b); detach(b);"
       " [b.byteLength, t.length, t.byteLength, t.byteOffset, t[0], v.buffer === b].join()",
       "0,0,0,0,,true"},
      {"var b = new ArrayBuffer(8), v = new DataView(b, 1); detach(b); v.getInt8(0)",
       "!TypeError: ArrayBuffer is detached"},
      {"var b = new ArrayBuffer(8), v = new DataView(b, 1); detach(b); v.setInt8(0, 1)",
       "!TypeError: ArrayBuffer is detached"},
      {"var b = new ArrayBuffer(8), v = new DataView(b, 1); detach(b); v.byteLength",
       "!TypeError: ArrayBuffer is detached"},
      {"var b = new ArrayBuffer(8); detach(b); b.slice(0)", "!TypeError: ArrayBuffer is detached"},
      {"var b = new ArrayBuffer(8); detach(b); new Int8Array(b)", "!TypeError: ArrayBuffer is detached"},
      {"var b = new ArrayBuffer(8); detach(b); new DataView(b)", "!TypeError: ArrayBuffer is detached"},
      {"var t = new Int8Array(4); detach(t.buffer); t.fill(1)", "!TypeError: ArrayBuffer is detached"},
      {"var t = new Int8Array(4); t.fill({valueOf() { detach(t.buffer); return 1; }})",
       "!TypeError: ArrayBuffer is detached"},
      {"var t = new Int8Array(4); t.copyWithin(0, {valueOf() { detach(t.buffer); return 1; }})",
       "!TypeError: ArrayBuffer is detached"},
      {"var t = new Int8Array(2); [t.includes(undefined, {valueOf() { detach(t.buffer); return 0; }}),"
       " t.indexOf(0)].join()",
       "!TypeError: ArrayBuffer is detached"},
      {"var t = new Int8Array(2); t.includes(undefined, {valueOf() { detach(t.buffer); return 0; }})", "true"},
      {"var t = new Int8Array(2); t.indexOf(0, {valueOf() { detach(t.buffer); return 0; }})", "-1"},
      {"var t = new Int8Array(A(1,2,3)); t.sort(function(a, b) { detach(t.buffer); return a - b; })",
       "!TypeError: ArrayBuffer is detached"},
      {"var t = new Int8Array(A(1,2,3)); var n = {toLocaleString() { detach(t.buffer); return 'x'; }};"
       " Number.prototype.toLocaleString = function() { return n.toLocaleString(); }; t.toLocaleString()",
       "x,,"},
      {"var t = new Int8Array(4); t.at({valueOf() { detach(t.buffer); return 0; }})", "undefined"},
  };
  // In the toLocaleString row the first element's conversion detaches the buffer and returns 'x'.
  // The length was taken as 3 beforehand, so the remaining two elements read as undefined and add
  // only their separators, giving 'x,,'. The row that joins includes with indexOf throws for
  // another reason: its second call starts on an array that is already detached.
  run_cases(cases);
}

// The constructor accepts a length, a buffer, another typed array, an iterable or an array-like
// object, and the rows take each of these routes. A copy made from a typed array has its own
// buffer, so writing to the copy leaves the source alone. An object with Symbol.iterator goes
// through the iterator, and one without it, such as those from A, is read by length and index. The
// abstract parent constructor is not a global and refuses both a plain call and new.
TEST_F(buffer_test, construction) {
  // Conversions differ by element type. The clamped kind limits to 0 to 255 and rounds ties to the
  // even neighbour, so 1.5 and 2.5 both become 2 and 254.5 stays 254, while NaN becomes 0. The
  // other integer kinds wrap: 300 is stored as 300 - 256 = 44 in a Uint8Array, and 200 as 200 -
  // 256 = -56 in an Int8Array. Float32Array keeps the nearest single, so 1.1 reads back as
  // 1.100000023841858.
  const script_case cases[] = {
      {"new Uint8ClampedArray(A(1.5, 2.5, -1, 300, NaN, 254.5, 0.5000001)).join()", "2,2,0,255,0,254,1"},
      {"new Uint8Array(A(300, -1)).join() + ' ' + new Int8Array(A(200)).join() + ' ' + new Uint32Array(A(-1)).join()",
       "44,255 -56 4294967295"},
      {"new Float32Array(A(1.1))[0]", "1.100000023841858"},
      {"new Int16Array(new ArrayBuffer(8), 1)", "!RangeError: invalid offset"},
      {"new Int16Array(new ArrayBuffer(7))", "!RangeError: invalid length"},
      {"new Int16Array(new ArrayBuffer(8), 2, 4)", "!RangeError: invalid length"},
      {"new Int16Array(new ArrayBuffer(8), 8).length", "0"},
      {"new Int16Array(new ArrayBuffer(8), 10)", "!RangeError: invalid offset"},
      {"var t = new Int16Array(new ArrayBuffer(8), 2, 2); [t.length, t.byteOffset, t.byteLength].join()", "2,2,4"},
      {"new Int8Array(-1)", "!RangeError: invalid array index"},
      {"new Int8Array(2147483648)", "!RangeError: invalid array buffer length"},
      {"new Float64Array(new Int8Array(A(-3, 4))).join()", "-3,4"},
      {"var s = new Int8Array(A(1, 2)), t = new Int8Array(s); t[0] = 9; s.join() + ' ' + (t.buffer !== s.buffer)",
       "1,2 true"},
      {"new BigInt64Array(new Float64Array(1))", "!TypeError: cannot convert to bigint"},
      {"new Int32Array({length: 2, 0: '7', 1: {valueOf() { return 8; }}}).join()", "7,8"},
      {"new Int8Array({[Symbol.iterator]() { return 1; }})", "!TypeError: not an object"},
      {"var i = 0; new Int8Array({[Symbol.iterator]() { return {next() {"
       " return i < 3 ? {value: ++i, done: false} : {done: true}; }}; }}).join()",
       "1,2,3"},
      {"var t = new Int8Array([1, 2, 300]); [...t.entries()].join(';') + ' ' + [...t.keys()] + ' ' +"
       " [...t] + ' ' + (t[Symbol.iterator] === t.values)",
       "0,1;1,2;2,44 0,1,2 1,2,44 true"},
      {"var t = new Int8Array(1); detach(t.buffer); t.values()", "!TypeError: ArrayBuffer is detached"},
      {"Object.getPrototypeOf(Int8Array)()", "!TypeError: cannot be called"},
      {"new (Object.getPrototypeOf(Int8Array))()", "!TypeError: cannot be called"},
      {"Int8Array(1)", "!TypeError: must be called with new"},
      {"'use strict'; Uint8Array.BYTES_PER_ELEMENT = 3", "!TypeError: 'BYTES_PER_ELEMENT' is read-only"},
      {"[Uint8Array.BYTES_PER_ELEMENT, Float64Array.prototype.BYTES_PER_ELEMENT, Int16Array.length,"
       " Object.getPrototypeOf(Int16Array).name, typeof TypedArray].join()",
       "1,8,3,TypedArray,undefined"},
      {"Object.prototype.toString.call(new Int32Array(1)) + ' ' + Object.getOwnPropertyDescriptor("
       "Object.getPrototypeOf(Int8Array.prototype), Symbol.toStringTag).get.call({})",
       "[object Int32Array] undefined"},
      {"Object.getPrototypeOf(Int8Array.prototype).toString === Array.prototype.toString", "true"},
      {"class M extends Uint16Array {} var m = new M(2); (m instanceof M) + ' ' + m.length", "true 2"},
  };
  // For 16-bit elements the byte offset must be even and must not pass the end of the buffer. Over
  // 8 bytes, offset 8 gives an empty array and offset 10 is refused. Without an explicit length
  // the remaining bytes must divide evenly, which 7 do not. With one, offset 2 and 4 elements
  // would need 2 + 4 * 2 = 10 bytes, so that is a length error, not an offset error.
  run_cases(cases);
}

// A numeric key the typed array does not have: written on the array itself
// the value is still converted; met on a receiver's prototype chain the write
// succeeds with no conversion and nothing created anywhere.
TEST_F(buffer_test, writes_at_missing_indexes) {
  // The counter n in valueOf shows whether a conversion took place. The three direct writes bring
  // it to 3, and the array still has only the keys 0 and 1. In the second row Reflect.set is given
  // a separate receiver: keys 100 and '1.5' report success and do nothing, while the valid index 1
  // becomes an ordinary property of r that holds the object unconverted, so n stays 0.
  const script_case cases[] = {
      {"var n = 0, v = {valueOf() { n++; return 1; }}, t = new Int8Array(2); t[5] = v; t['1.5'] = v; t['-0'] = v;"
       " n + ' ' + Object.keys(t)",
       "3 0,1"},
      {"var n = 0, v = {valueOf() { n++; return 1; }}, t = new Int8Array(2), r = {};"
       " [Reflect.set(t, 100, v, r), Reflect.set(t, '1.5', v, r), Reflect.set(t, 1, v, r), n, Object.keys(r)].join()",
       "true,true,true,0,1"},
      {"var n = 0, v = {valueOf() { n++; return 1; }}, t = new Int8Array(1);"
       " var o = Object.create(t), a = Object.setPrototypeOf([], t); o[1] = v; o[-1] = v; a[1] = v;"
       " [n, Object.keys(o).length, a.length, Object.keys(t)].join()",
       "0,0,0,0"},
      // a valid index met on the prototype chain creates the property on the receiver
      {"var t = new Int8Array(1), o = Object.create(t); o[0] = 7; o.hasOwnProperty(0) + ' ' + t[0]", "true 0"},
  };
  // The third row repeats the prototype case with an Array as receiver. Writing a[1] would
  // normally raise its length to 2, but the typed array on its prototype chain ends the write
  // first, so the length stays 0.
  run_cases(cases);
}

// The element and length instructions' own paths against the general
// routine (Reflect.get and Reflect.set): every kind, numbers at the edges of
// each conversion, keys in and out of bounds, a detached buffer. The twin
// arrays' bytes and every read must agree; a length read must end where the
// general lookup ends (own, shadowed or replaced "length", other prototypes).
TEST_F(buffer_test, element_instructions_answer_as_the_general_routine) {
  // Each round writes one array through a[k] = v and its twin through Reflect.set, then compares
  // the error name, the raw bytes and the reads. Object.is tells -0 from 0 and treats NaN as equal
  // to itself. Of the keys, 3 is the last valid index and 4 the first one past the end. Number
  // values make BigInt64Array throw, which has to happen on both sides. The total also shows that
  // no loop was cut short: 10 kinds, 25 values, 5 keys, 2 buffer states and 5 reads make 12500, to
  // be updated when a list changes.
  EXPECT_EQ(value(R"(
    function put(a, k, v) { a[k] = v; }
    function get(a, k) { return a[k]; }
    function outcome(f) { try { f(); return 'ok'; } catch (e) { return e.name; } }
    var kinds = [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array, Uint32Array,
                 Float32Array, Float64Array, BigInt64Array];
    var values = [0, -0, 1, -1, 127, 128, 255, 256, 1.5, 2.5, -1.5, 255.5, 65535, 65536, 2147483647, -2147483648,
                  4294967295, 4294967296, 1e300, -1e-300, 3.4028235677973366e38, 16777217, NaN, Infinity, -Infinity];
    var keys = [0, 3, 4, -1, 2147483647], bad = [], checked = 0;
    for (var K of kinds) for (var v of values) for (var k of keys) for (var detached of [false, true]) {
      var a = new K(4), b = new K(4);
      if (detached) { detach(a.buffer); detach(b.buffer); }
      var wa = outcome(() => put(a, k, v)), wb = outcome(() => Reflect.set(b, k, v));
      var ba = detached ? '' : new Uint8Array(a.buffer).join(), bb = detached ? '' : new Uint8Array(b.buffer).join();
      if (wa !== wb || ba !== bb) bad.push(K.name + ' ' + v + ' @' + k + ': ' + wa + ' ' + ba + ' / ' + wb + ' ' + bb);
      for (var r of keys) {
        var x = get(a, r), y = Reflect.get(a, r);
        if (!Object.is(x, y)) bad.push(K.name + ' read @' + r + ': ' + x + ' / ' + y);
        checked++;
      }
    }
    bad.length ? bad.slice(0, 5).join('; ') : 'agree ' + checked;
  )"),
            "agree 12500");
  // The same receivers are read in four passes while the place that supplies length changes. A
  // length put on Float32Array.prototype may alter only that kind's answer. A new getter on the
  // shared parent prototype must reach every typed array that still inherits from it, and must
  // leave alone those with their own length or another prototype. The last pass puts the saved
  // descriptor back and must equal the first, so an answer remembered from an earlier pass would
  // show up. Object(c) is there because Reflect.get rejects the primitive 'str'.
  EXPECT_EQ(value(R"(
    function len(a) { return a.length; }
    var base = Object.getPrototypeOf(Int8Array.prototype);
    var builtin = Object.getOwnPropertyDescriptor(base, 'length');
    var own = new Int16Array(3); Object.defineProperty(own, 'length', { value: 'own' });
    var orphan = Object.setPrototypeOf(new Int8Array(2), null);
    var proxied = Object.setPrototypeOf(new Int8Array(2), new Proxy({}, { get(t, k) { return 'proxy ' + String(k); } }));
    var plain = Object.setPrototypeOf(new Int8Array(2), { length: 'plain' });
    var gone = new Float64Array(8); detach(gone.buffer);
    var cases = [new Uint8Array(5), new Float32Array(7), new Uint32Array(new ArrayBuffer(16), 4), own, orphan, proxied,
                 plain, gone, new Int8Array(10).subarray(2, 5), [1, 2], 'str'];
    var rows = [];
    function pass(label) {
      rows.push(label + ': ' + cases.map(c => { var x = len(c), y = Reflect.get(Object(c), 'length');
        return Object.is(x, y) ? String(x) : x + ' / ' + y; }).join());
    }
    pass('built-in');
    Object.defineProperty(Float32Array.prototype, 'length', { value: 'kind', configurable: true });
    pass('kind');
    delete Float32Array.prototype.length;
    Object.defineProperty(base, 'length', { get() { return 'replaced'; }, configurable: true });
    pass('replaced');
    Object.defineProperty(base, 'length', builtin);
    pass('restored');
    rows.join('\n');
  )"),
            "built-in: 5,7,3,own,undefined,proxy length,plain,0,3,2,3\n"
            "kind: 5,kind,3,own,undefined,proxy length,plain,0,3,2,3\n"
            "replaced: replaced,replaced,replaced,own,undefined,proxy length,plain,replaced,replaced,2,3\n"
            "restored: 5,7,3,own,undefined,proxy length,plain,0,3,2,3");
}

// The element read instruction against the general read on every kind of
// receiver the instruction tells apart (Arrays with holes and past their
// count, arguments objects, every typed kind, a detached buffer, strings,
// plain objects) and keys that are no int32 (-0, 1.5, 2 ** 32, NaN, text),
// with getters on the prototypes that a hole or a missing index reaches and
// a typed array never does.
TEST_F(buffer_test, element_reads_answer_as_the_general_read_on_every_receiver) {
  // The general read runs first and the getter calls it causes are counted apart; the instruction
  // must then cause the same number again, so the total is twice that count. Index 5 reaches its
  // getter once, from the array with a hole. Index 6 does so five times: from that array, the two
  // arguments objects, the string and the plain object. That makes 6, doubled to 12. The other
  // total is 19 receivers times 14 keys, 266. Both getters are deleted before the result is put
  // together, because they sit on prototypes that other code reads through.
  EXPECT_EQ(value(R"(
    function get(a, k) { return a[k]; }
    function args() { return arguments; }
    var reads = 0;
    Object.defineProperty(Array.prototype, 5, { get() { reads++; return 'proto5'; }, configurable: true });
    Object.defineProperty(Object.prototype, 6, { get() { reads++; return 'obj6'; }, configurable: true });
    var gone = new Int32Array(4); detach(gone.buffer);
    var shadowed = new Uint8Array([9, 8, 7]);
    Object.setPrototypeOf(shadowed, { 1: 'no', 9: 'no' });
    var receivers = [[1, , 3], [1.5, 'x', {}, null, undefined, 6, 7], args(4, 5), args(),
                     new Int8Array([-1, 2]), new Uint8Array([255, 1]), new Uint8ClampedArray([300, -5]),
                     new Int16Array([-32768, 7]), new Uint16Array([65535]), new Int32Array([-2147483648, 1]),
                     new Uint32Array([4294967295, 2147483648, 5]), new Float32Array([0.1, -0, NaN]),
                     new Float64Array([-0, 1e300, Infinity]), new BigInt64Array([-5n, 6n]),
                     new BigUint64Array([2n ** 64n - 1n, 3n]), gone, shadowed, 'abc', { 0: 'own', length: 1 }];
    var keys = [0, 1, 2, 3, 5, 6, 9, -1, -0, 1.5, 2 ** 32, NaN, '1', 2147483647];
    var bad = [], checked = 0, expected_reads = 0;
    for (var r of receivers) for (var k of keys) {
      var before = reads, y = Reflect.get(Object(r), k);
      expected_reads += reads - before;
      var x = get(r, k);
      if (!Object.is(x, y)) bad.push(Object.prototype.toString.call(r) + ' @' + String(k) + ': ' + x + ' / ' + y);
      checked++;
    }
    delete Array.prototype[5];
    delete Object.prototype[6];
    bad.length ? bad.slice(0, 5).join('; ') : 'agree ' + checked + ', getters ' + reads + ' = ' + 2 * expected_reads;
  )"),
            "agree 266, getters 12 = 12");
}

// Both functions create their result through the constructor they are called on, so the result has
// to be checked: it must be a typed array and at least as long as the number of items. In the
// rows, C returns one element where two are needed, and a plain object is no typed array at all.
TEST_F(buffer_test, from_and_of) {
  // The mapping function receives value, index and the given this. For the array-like with a gap
  // at index 1 that is 1 * 10 + 0 + 0.5 = 10.5, then 0 + 1 + 0.5 = 1.5 for the missing value, then
  // 3 * 10 + 2 + 0.5 = 32.5. The gap is visited, not skipped. The mapped values are converted to
  // the element type afterwards.
  const script_case cases[] = {
      {"Int8Array.of(1, 2, 300).join()", "1,2,44"},
      {"Float64Array.from({length: 3, 0: 1, 2: 3}, function(v, k) { return (v || 0) * 10 + k + this.x; }, {x: 0.5})"
       ".join()",
       "10.5,1.5,32.5"},
      {"Int8Array.from(A(1), 1)", "!TypeError: not a function"},
      {"var reads = 0, src = {get [Symbol.iterator]() { reads++; var i = 0; return function() { return {next() {"
       " return i < 2 ? {value: ++i, done: false} : {done: true}; }}; }; }};"
       " Int8Array.from(src).join() + ' ' + reads",
       "1,2 2"},
      {"function C(n) { return new Int8Array(1); } Int8Array.of.call(C, 1, 2)",
       "!TypeError: TypedArray length is too small"},
      {"Int8Array.of.call(function() { return {}; }, 1)", "!TypeError: not a TypedArray"},
  };
  run_cases(cases);
}

// Methods that share storage are told apart from those that copy. A subarray writes through to its
// parent, while slice, map and filter return arrays of their own. When set copies between
// overlapping parts of one buffer, the result must be as if the source had been read in full
// first: 1,2,3,4 moved up by one gives 1,1,2,3,4, where a simple forward loop would spread the
// first 1 over everything.
TEST_F(buffer_test, methods) {
  // Searches compare by value without converting the wanted one to the element type, so -1 is not
  // found in a Uint8Array holding 255, nor 1.1 in a Float32Array, which stores a slightly
  // different number; 0.5 is exact and is found. NaN is found by includes but not by indexOf. For
  // lastIndexOf a negative start counts from the end: -2 with three elements starts at index 1,
  // and -5 with two lies before the array, giving -1. An explicit NaN counts as 0, while a missing
  // start means the last element.
  const script_case cases[] = {
      {"var t = new Int8Array(A(1, 2, 3)); [t.at(-1), t.at(3), t.at(0)].join()", "3,,1"},
      {"var t = new Int8Array(4); t.set(A(1, 2), 3)", "!RangeError: invalid array length"},
      {"var t = new Int8Array(4); t.set(A(1), -1)", "!RangeError: invalid array length"},
      {"var b = new Uint8Array(A(1, 2, 3, 4, 5)); var t = new Uint8Array(b.buffer, 1, 4);"
       " t.set(new Uint8Array(b.buffer, 0, 4)); b.join()",
       "1,1,2,3,4"},
      {"var t = new Int16Array(4); t.set(new Float32Array(A(1.5, -2)), 1); t.join()", "0,1,-2,0"},
      {"new Int8Array(2).fill(1.5).join() + ' ' + new Uint8ClampedArray(1).fill(2.5).join()", "1,1 2"},
      {"var log = []; new Int8Array(4).fill({valueOf() { log.push('v'); return 1; }},"
       " {valueOf() { log.push('s'); return 1; }}).join() + ' ' + log.join()",
       "0,1,1,1 v,s"},
      {"new Float64Array(4).fill(0.5, -2).join() + ' ' + new Uint32Array(3).fill(-1, 1, 2).join()",
       "0,0,0.5,0.5 0,4294967295,0"},
      {"new Int8Array(A(1, 2, 3, 4, 5)).copyWithin(0, 3).join()", "4,5,3,4,5"},
      {"new Int16Array(A(1, 2, 3, 4, 5)).copyWithin(1, 0, 3).join()", "1,1,2,3,5"},
      {"var t = new Int8Array(A(5, 6, 7, 6)); [t.find(v => v > 5), t.findIndex(v => v > 5), t.findLast(v => v < 7),"
       " t.findLastIndex(v => v > 9), t.find(v => v > 9)].join()",
       "6,1,6,-1,"},
      {"new Int8Array(1).find(1)", "!TypeError: not a function"},
      {"[new Int32Array(A(1, 2)).indexOf(1.5), new Float64Array(A(0, NaN)).indexOf(NaN),"
       " new Float64Array(A(0, NaN)).includes(NaN), new Float32Array(A(0, NaN)).includes(NaN),"
       " new Float64Array(A(1, 0)).indexOf(-0), new Int8Array(A(-1)).lastIndexOf(-1),"
       " new Uint8Array(A(255)).indexOf(-1), new Int8Array(A(5, 7)).indexOf(7, 1),"
       " new Float32Array(A(1.1)).indexOf(1.1), new Float32Array(A(0.5)).indexOf(0.5)].join()",
       "-1,-1,true,true,1,0,-1,1,-1,0"},
      {"[new Int8Array(A(3, 3)).lastIndexOf(3, -5), new Int8Array(A(3, 3)).lastIndexOf(3, NaN),"
       " new Int8Array(A(3, 3)).lastIndexOf(3, 0), new Int8Array(A(3, 3)).lastIndexOf(3),"
       " new Int16Array(A(3, 4, 3)).lastIndexOf(3, -2), new Int8Array(0).includes(undefined)].join()",
       "-1,0,0,1,0,false"},
      {"var z = new DataView(new ArrayBuffer(8)).getBigInt64(0); var t = new BigInt64Array(2); t[1] = z;"
       " [new Float64Array(1).indexOf(z), t.indexOf(z), t.includes(0)].join()",
       "-1,0,false"},
      {"new Int8Array(A(1, 2)).join() + ' ' + new Int8Array(A(1, 2)).join('-') + ' ' + new Int8Array(0).join()",
       "1,2 1-2 "},
      {"new Int8Array(A(1, 2, 3)).reverse().join() + ' ' + new Float64Array(A(1.5, 2.5)).reverse().join()",
       "3,2,1 2.5,1.5"},
      {"var t = new Int16Array(A(1, 2, 3, 4)), s = t.subarray(1, -1); s[0] = 9;"
       " [s.length, s.byteOffset, s.buffer === t.buffer, t.join()].join()",
       "2,2,true,1,9,3,4"},
      {"var t = new Int16Array(A(1, 2, 3, 4)); t.slice(-3, 3).join() + ' ' + (t.slice(1).buffer !== t.buffer)",
       "2,3 true"},
      {"var t = new Int8Array(A(-1, 2)); t.constructor = {[Symbol.species]: Float32Array}; t.slice(0).join() + ' '"
       " + Object.prototype.toString.call(t.slice(0))",
       "-1,2 [object Float32Array]"},
      {"var t = new Float64Array(A(NaN, 1, -0, 0, -1)).sort(); t.join() + ' ' + Object.is(t[1], -0)",
       "-1,0,0,1,NaN true"},
      {"new Uint32Array(A(4294967295, 1, 2147483648)).sort().join() + ' ' + new Int8Array(A(5, -3, 0)).sort().join()",
       "1,2147483648,4294967295 -3,0,5"},
      {"var t = new Int8Array(A(3, 1, 2, 1)); t.sort(function(a, b) { return 0; }).join()", "3,1,2,1"},
      {"var t = new Int8Array(A(3, 1, 2)); t.sort(function(a, b) { return b - a; }).join()", "3,2,1"},
      {"var t = new Int8Array(A(3, 1, 2)); try { t.sort(function() { throw 1; }); } catch (e) {} t.join()", "3,1,2"},
      // the comparator's writes are overwritten by the sorted values
      {"var t = new Int32Array(A(5, 3, 9, 1)); t.sort(function(a, b) { t[0] = 100; return a - b; }); t.join()",
       "1,3,5,9"},
      {"new Int8Array(2).sort(1)", "!TypeError: not a function"},
      {"Int8Array.prototype.fill.call([], 1)", "!TypeError: not a TypedArray"},
      {"var t = new Uint8Array(A(1, 2)); t.map(v => v * 200).join() + ' ' + t.filter(v => v > 1).join() + ' ' +"
       " t.reduce((a, b) => a + b) + ' ' + t.every(v => v > 0)",
       "200,144 2 3 true"},
  };
  // The default sort is numeric, with -0 before 0 and NaN last, and reads unsigned elements as
  // unsigned, so 4294967295 comes after 2147483648. A comparator that returns 0 must keep the
  // original order. If it throws, the array must be left as it was, so nothing may be written back
  // before the last comparison is done. In the map row 2 * 200 = 400 wraps to 144, because the
  // result has the same element type as its source.
  run_cases(cases);
}

// Without a further argument a DataView works in big-endian order, and any truthy value there
// selects little-endian, as the row that passes 1 shows. The bytes 0x12, 0x34 thus read as 1234 or
// 3412.
TEST_F(buffer_test, dataview) {
  // Bounds are those of the view, not of its buffer. In 9 bytes a Float64 fits at offset 1 (1 + 8
  // = 9) but not at 2. A view of 4 bytes refuses an Int32 at offset 1, although the buffer has
  // room behind it.
  const script_case cases[] = {
      {"new DataView(new ArrayBuffer(8), 8).byteLength", "0"},
      {"new DataView(new ArrayBuffer(8), 9)", "!RangeError: invalid byteOffset"},
      {"new DataView(new ArrayBuffer(8), 4, 5)", "!RangeError: invalid byteLength"},
      {"new DataView({})", "!TypeError: ArrayBuffer object expected"},
      {"DataView.prototype.getInt8.call(new Int8Array(1), 0)", "!TypeError: DataView object expected"},
      {"var v = new DataView(new Uint8Array(A(0x12, 0x34)).buffer);"
       " [v.getUint16(0), v.getUint16(0, true), v.getInt16(0, 1)].map(x => x.toString(16)).join()",
       "1234,3412,3412"},
      {"var v = new DataView(new Uint8Array(A(255, 255, 255, 255)).buffer); v.getInt8(0) + ' ' + v.getUint32(0)"
       " + ' ' + v.getInt32(0)",
       "-1 4294967295 -1"},
      {"new DataView(new ArrayBuffer(9)).getFloat64(1)", "0"},
      {"new DataView(new ArrayBuffer(9)).getFloat64(2)", "!RangeError: out of bound"},
      {"new DataView(new ArrayBuffer(9), 2, 4).getInt32(1)", "!RangeError: out of bound"},
      {"var v = new DataView(new ArrayBuffer(4)); v.setInt16(0, 0x1234); v.getUint8(0).toString(16)", "12"},
      {"var v = new DataView(new ArrayBuffer(4)); v.setUint8(0, 257); v.getUint8(0)", "1"},
      {"var v = new DataView(new ArrayBuffer(4)); v.setFloat32(0, 1.1); v.getFloat32(0) === Math.fround(1.1)", "true"},
      {"new DataView(new ArrayBuffer(4)).getInt8(-1)", "!RangeError: invalid array index"},
      {"new DataView(new ArrayBuffer(8)).setBigInt64(0, 1)", "!TypeError: cannot convert to bigint"},
      {"var v = new DataView(new ArrayBuffer(4)); v.setInt8(9, {valueOf() { throw 'first'; }})", "!first"},
      {"var b = new ArrayBuffer(8), v = new DataView(b, 2, 4); [v.byteOffset, v.byteLength, v.buffer === b,"
       " Object.prototype.toString.call(v)].join()",
       "2,4,true,[object DataView]"},
  };
  // The setInt8 row fixes the order of the steps: the value is converted before the offset is
  // checked, so the exception from valueOf comes out and not the range error for offset 9.
  run_cases(cases);
}

// Every element type in both byte orders: a value written through the
// DataView reads back through a typed array in the machine's (little-endian)
// order, and the big-endian form is its byte reversal.
TEST_F(buffer_test, dataview_round_trips) {
  // The view starts at byte 3 and is accessed at 5, which is byte 8 of the buffer, where the typed
  // array begins; typed arrays need such an aligned start and a DataView does not. The sample
  // values are exactly representable in their types, so strict equality holds after the round
  // trip. Each type adds three answers.
  const script_case cases[] = {
      {"var out = []; [['Int8', Int8Array, -5], ['Uint8', Uint8Array, 200], ['Int16', Int16Array, -12345],"
       " ['Uint16', Uint16Array, 54321], ['Int32', Int32Array, -123456789], ['Uint32', Uint32Array, 3123456789],"
       " ['Float32', Float32Array, -1.5], ['Float64', Float64Array, Math.PI]].forEach(function(e) {"
       "  var b = new ArrayBuffer(16), v = new DataView(b, 3), t = new e[1](b, 8, 1);"
       "  var n = e[1].BYTES_PER_ELEMENT, bytes = new Uint8Array(b);"
       "  v['set' + e[0]](5, e[2], true); out.push(v['get' + e[0]](5, true) === e[2]);"
       "  v['set' + e[0]](5, e[2]); out.push(v['get' + e[0]](5) === e[2]);"
       "  var be = Array.prototype.slice.call(bytes, 8, 8 + n).join();"
       "  v['set' + e[0]](5, e[2], true);"
       "  var le = Array.prototype.slice.call(bytes, 8, 8 + n).reverse().join();"
       "  out.push(be === le && t[0] === e[2]); });"
       " out.every(x => x)",
       "true"},
      {"var v = new DataView(new ArrayBuffer(8)); v.setUint32(0, 1); v.setUint32(4, 2);"
       " var w = new DataView(new ArrayBuffer(16)), x = v.getBigInt64(0), y = v.getBigUint64(0, true);"
       " w.setBigInt64(0, x, true); w.setBigUint64(8, y);"
       " [typeof x, w.getUint32(0, true), w.getUint32(4, true), w.getUint32(8, true), w.getUint32(12, true)].join()",
       "bigint,2,1,2,1"},
      {"var v = new DataView(new ArrayBuffer(16)); v.setInt32(0, -1); v.setInt32(4, -1);"
       " v.setBigUint64(8, v.getBigUint64(0)); v.setBigInt64(8, v.getBigInt64(8, true), true);"
       " new Uint8Array(v.buffer).every(b => b === 255)",
       "true"},
  };
  // In the BigInt row the bytes are 0,0,0,1,0,0,0,2. Read big-endian that is 2^32 + 2, and written
  // little-endian its low word 2 comes first. Reading little-endian and writing big-endian
  // reverses the same bytes, so both halves give 2,1. In the last row the signed and unsigned
  // readings of eight 255 bytes are different numbers, yet must be written back as the same bytes.
  run_cases(cases);
}

}  // namespace
