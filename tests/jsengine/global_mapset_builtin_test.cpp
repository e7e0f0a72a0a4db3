// The global functions (number parsing, URI coding, escape, the clock) and
// the keyed collections Map, Set, WeakMap and WeakSet.
#include <algorithm>

#include "tests/jsengine/builtin_case_table.h"

#include "engine/jsengine/builtins/js_builtin_mapset.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::script_case;

// Checks script-visible results by running tables of source text paired with the expected result
// as text, where a leading "!" marks an error that must be thrown, written as its name and
// message. What a script cannot see, such as how many records a weak collection still holds or how
// keys spread over buckets, is read from the native map state behind a global variable. Such
// checks run a script first, so that its var leaves the collection on the global object, and then
// fetch it by name. Values fetched that way are owned references and are freed after the last
// read.
class global_mapset_test : public jstest::builtin_fixture {
 protected:
  // The live record count of the collection held by the global `name`.
  uint32_t record_count(const char* name) {
    // The global must hold a collection: nothing here checks the tag or the class, and map_state
    // is one member of a union, so another kind of object would be read as garbage.
    JSValue obj = JS_GetPropertyStr(ctx, ctx->global_obj, name);
    JSObject* p = JS_VALUE_GET_OBJ(obj);
    uint32_t n = p->u.map_state->record_count;
    // Released only after the count is copied out, because p borrows the object through this
    // reference.
    JS_FreeValue(ctx, obj);
    return n;
  }
};

// Parsing stops at the first character that does not fit and keeps what it has, so '1e3' gives 1
// and '1_000' gives 1; with no digit at all the result is NaN, as for '0x'. A radix outside 2 to
// 36 gives NaN, while '11' in radix 36 is 1 * 36 + 1 = 37. The 0x prefix counts with radix 16 or
// none, so with radix 10 '0x1f' ends at the x and gives 0. Negative zero prints as 0, hence the
// division that turns it into -Infinity.
TEST_F(global_mapset_test, number_parsing) {
  const script_case cases[] = {
      {"parseInt(' -0x1A')", "-26"},
      {"parseInt('0x')", "NaN"},
      {"parseInt('-0x')", "NaN"},
      {"parseInt('1e3')", "1"},
      {"parseInt('010')", "10"},
      {"parseInt('0b11')", "0"},
      {"parseInt('1', 1) + ' ' + parseInt('1', 37) + ' ' + parseInt('11', 36)", "NaN NaN 37"},
      {"parseInt('12', 0) + ' ' + parseInt('ff', 16) + ' ' + parseInt('0xff', 16) + ' ' + parseInt('0x1f', 10)",
       "12 255 255 0"},
      {"1 / parseInt('-0')", "-Infinity"},
      {"parseInt('\\u00a0\\u2028\\ufeff 42abc')", "42"},
      {"parseInt('') + ' ' + parseInt('z') + ' ' + parseInt('1_000')", "NaN NaN 1"},
      {"parseInt({ toString() { throw new RangeError('s'); } })", "!RangeError: s"},
      {"parseFloat('-Infinityx')", "-Infinity"},
      {"parseFloat('.5') + ' ' + parseFloat('.') + ' ' + parseFloat('1e') + ' ' + parseFloat('0x10')", "0.5 NaN 1 0"},
      {"parseFloat('  3.25e+2xyz') + ' ' + parseFloat('5.') + ' ' + parseFloat('1e-')", "325 5 1"},
      {"parseFloat('infinity') + ' ' + parseFloat('+Infinity')", "NaN Infinity"},
      {"[isNaN('x'), isNaN('1'), isNaN(undefined), isFinite('1'), isFinite(Infinity), isFinite(null)].join()",
       "true,false,true,true,false,true"},
  };
  run_cases(cases);
}

// The malformed rows each break a different UTF-8 rule: C0 80 is an overlong form, ED A0 80
// encodes a surrogate, F4 90 80 80 gives 0x110000, just past the last code point 0x10FFFF, F8
// starts no valid sequence, 80 is a continuation byte without a lead, and 41 after C3 is no
// continuation. A sequence cut short reports the missing % instead, and a bad or absent digit
// reports the hex digit.
TEST_F(global_mapset_test, uri_coding) {
  // decodeURI leaves escapes of reserved characters exactly as written, lower-case digits
  // included, where decodeURIComponent turns them into characters. unescape never throws: an
  // incomplete escape is copied through, so '%u0041%41%4' becomes AA%4. The clock row tests only a
  // multiple and a lower bound, so it does not depend on when it runs.
  const script_case cases[] = {
      {"decodeURI('%3B%2f%23')", "%3B%2f%23"},
      {"decodeURIComponent('%3B%2f%23')", ";/#"},
      {"decodeURI('%41%e2%82%ac%F0%9F%98%80') === 'A\\u20ac\\ud83d\\ude00'", "true"},
      {"decodeURIComponent('%C0%80')", "!URIError: malformed UTF-8"},
      {"decodeURIComponent('%ED%A0%80')", "!URIError: malformed UTF-8"},
      {"decodeURIComponent('%F4%90%80%80')", "!URIError: malformed UTF-8"},
      {"decodeURIComponent('%F8%80%80%80')", "!URIError: malformed UTF-8"},
      {"decodeURIComponent('%80')", "!URIError: malformed UTF-8"},
      {"decodeURIComponent('%C3%41')", "!URIError: malformed UTF-8"},
      {"decodeURIComponent('%E2%82')", "!URIError: expecting %"},
      {"decodeURIComponent('%E2%82x%AC')", "!URIError: expecting %"},
      {"decodeURIComponent('%E2%82%G0')", "!URIError: expecting hex digit"},
      {"decodeURIComponent('%G0')", "!URIError: expecting hex digit"},
      {"decodeURIComponent('%4')", "!URIError: expecting hex digit"},
      {"encodeURIComponent(';/?:@&=+$,#') + ' ' + encodeURI(';/?:@&=+$,#')",
       "%3B%2F%3F%3A%40%26%3D%2B%24%2C%23 ;/?:@&=+$,#"},
      {"encodeURIComponent(\"-_.!~*'()azAZ09 \")", "-_.!~*'()azAZ09%20"},
      {"encodeURI('\\u00e9\\u20ac\\ud83d\\ude00\\u007f')", "%C3%A9%E2%82%AC%F0%9F%98%80%7F"},
      {"encodeURI('\\udc00')", "!URIError: invalid character"},
      {"encodeURI('a\\ud800')", "!URIError: expecting surrogate pair"},
      {"encodeURIComponent('\\ud800a')", "!URIError: expecting surrogate pair"},
      {"escape('a b\\u0100@*_+-./\\u00ff')", "a%20b%u0100@*_+-./%FF"},
      {"unescape('%u0041%41%4')", "AA%4"},
      {"unescape('%u004') + unescape('%u00zz') + unescape('%') + unescape('%u0062c')", "%u004%u00zz%bc"},
      {"unescape(escape('\\u1234x\\u00e9 ')) === '\\u1234x\\u00e9 '", "true"},
      {"__date_clock() % 1000 === 0 && __date_clock() > 1.6e15", "true"},
  };
  run_cases(cases);
}

// The three flags print in the order writable, enumerable, configurable: NaN is fixed, while a
// global function can be replaced or deleted but is not listed by enumeration. The numbers after
// them are the functions' length properties.
TEST_F(global_mapset_test, global_table_attributes) {
  const script_case cases[] = {
      {"var d = Object.getOwnPropertyDescriptor(globalThis, 'NaN'); [d.writable, d.enumerable, d.configurable].join()",
       "false,false,false"},
      {"var d = Object.getOwnPropertyDescriptor(globalThis, 'parseInt');"
       " [d.writable, d.enumerable, d.configurable, parseInt.length, parseFloat.length].join()",
       "true,false,true,2,1"},
      {"decodeURIComponent.name + ' ' + encodeURIComponent.length + ' ' + __date_clock.length",
       "decodeURIComponent 1 0"},
  };
  run_cases(cases);
}

// Keys compare by value and not by representation: 0.5 + 0.5 finds the entry stored under 1, NaN
// finds NaN, and -0 is stored as +0, which dividing 1 by the key shows. A string, a number and an
// object are otherwise distinct keys, and a second object literal never matches the first. In the
// joined results undefined appears as an empty field.
TEST_F(global_mapset_test, keys_and_basic_operations) {
  // The constructor fills a set through whatever add the prototype holds at that time: with the
  // replaced add, new Set([1, 2]) only sums 1 + 2 into n, and a value that is not callable is an
  // error. A null or undefined source gives an empty collection.
  const script_case cases[] = {
      {"var m = new Map([[1, 'a']]); m.get(0.5 + 0.5) + m.has(1.0)", "atrue"},
      {"var m = new Map(); m.set(0, 'z'); m.get(-0) + (1 / m.keys().next().value)", "zInfinity"},
      {"var m = new Map(); m.set(-0, 1); 1 / m.keys().next().value", "Infinity"},
      {"new Map([[NaN, 'n']]).get(0 / 0)", "n"},
      {"var m = new Map(); var o = {}; m.set('1', 's').set(1, 'n').set(o, 'o').set(true, 'b');"
       " [m.get('1'), m.get(1), m.get(o), m.get({}), m.get(true), m.size].join()",
       "s,n,o,,b,4"},
      {"var s = new Set(); s.add(1); s.add(1); s.add(2); s.size", "2"},
      {"var m = new Map([[1, 1], [2, 2]]); [m.delete(1), m.delete(1), m.size, m.has(2)].join()", "true,false,1,true"},
      {"var m = new Map(); for (var i = 0; i < 1000; i++) m.set('k' + i, i); for (var i = 0; i < 1000; i += 2)"
       " m.delete('k' + i); var ok = true;"
       " for (var i = 0; i < 1000; i++) ok = ok && (m.get('k' + i) === (i % 2 ? i : undefined));"
       " ok + ' ' + m.size",
       "true 500"},
      {"var m = new Map([[1, 1]]); m.set(1, 2) === m && m.get(1)", "2"},
      {"var m = new Map([[1, 1]]); m.clear(); m.size + ' ' + m.has(1) + ' ' + m.clear()", "0 false undefined"},
      {"Map.prototype.get.call(new Set(), 1)", "!TypeError: Map object expected"},
      {"Set.prototype.add.call(new Map(), 1)", "!TypeError: Set object expected"},
      {"Object.getOwnPropertyDescriptor(Map.prototype, 'size').get.call(new Set())", "!TypeError: Map object expected"},
      {"Map()", "!TypeError: must be called with new"},
      {"new Map([1])", "!TypeError: not an object"},
      {"var s = Set.prototype.add; Set.prototype.add = 1; try { new Set([1]); } finally { Set.prototype.add = s; }",
       "!TypeError: set/add is not a function"},
      {"var n = 0; Set.prototype.add = function(v) { n += v; }; new Set([1, 2]); delete Set.prototype.add; n", "3"},
      {"new Map(null).size + new Set(undefined).size", "0"},
      {"class M extends Map { constructor() { super([[1, 2]]); } } var m = new M(); m.get(1) + ' ' + (m instanceof M)",
       "2 true"},
  };
  run_cases(cases);
}

// Large collections stay a hash table: every key kind spreads over a
// power-of-two bucket count, so chains stay short (the number keys 0..9,999
// used to land in 64 buckets, and buckets past a power of two were never
// reached).
TEST_F(global_mapset_test, LargeCollectionsKeepShortChains) {
  const struct {
    const char* keys;  // the i-th key of the collection
    const char* why;
  } cases[] = {
      {"i", "small integers: their doubles differ only in the high word"},
      {"i * 1024", "multiples of a power of two"},
      {"i + 0.5", "doubles"},
      {"'k' + i", "strings differing in their last characters"},
      {"({ n: i })", "objects"},
  };
  for (const auto& c : cases) {
    // The key expression is pasted in twice, once to store and once to look up, so a lookup must
    // match a freshly computed key. Objects skip the lookup because each evaluation makes a new
    // object that is equal to no stored key.
    std::string src = std::string("var m = new Map(); for (var i = 0; i < 20000; i++) m.set(") + c.keys +
                      ", i); var ok = true; if (typeof (" + c.keys +
                      ") != 'object')"
                      " for (var i = 0; i < 20000; i++) ok = ok && m.get(" +
                      c.keys + ") === i; ok";
    // A failed assertion leaves the test here, before any reference is taken, so nothing has to be
    // freed on that path.
    ASSERT_EQ(value(src.c_str()), "true") << c.why;
    JSValue obj = JS_GetPropertyStr(ctx, ctx->global_obj, "m");
    // Borrowed from obj, so it must not be used after the JS_FreeValue at the end of the turn.
    JSMapState* s = JS_VALUE_GET_OBJ(obj)->u.map_state;
    // A power of two has a single bit set, so masking it with itself minus one gives 0: 16 & 15 is
    // 0, but 12 & 11 is 8.
    EXPECT_EQ(s->bucket_count & (s->bucket_count - 1), 0u) << c.why;
    uint32_t longest = 0, used = 0;
    for (uint32_t b = 0; b < s->bucket_count; b++) {
      uint32_t n = 0;
      list_head* el;
      list_for_each(el, &s->buckets[b]) n++;
      longest = std::max(longest, n);
      used += n != 0;
    }
    // With 20000 distinct keys this also means at least 1667 buckets are in use; 64 buckets would
    // average over 312 keys each.
    EXPECT_LE(longest, 12u) << c.why;
    // Catches a hash that never reaches part of the table even when the chains it does build stay
    // within the limit.
    EXPECT_GE(used, s->bucket_count / 2) << c.why;
    JS_FreeValue(ctx, obj);
  }
}

TEST_F(global_mapset_test, iteration_is_live) {
  const script_case cases[] = {
      // deleting the visited entry and adding it again visits it again at the end
      {"var log = []; var m = new Map([['a', 1], ['b', 2], ['c', 3]]);"
       " m.forEach(function(v, k, o) { log.push(k + v); if (k == 'a' && v == 1) { o.delete('a'); o.set('a', 9); } });"
       " log.join()",
       "a1,b2,c3,a9"},
      {"var log = []; var m = new Map([[1, 1], [2, 2], [3, 3]]);"
       " m.forEach(function(v, k, o) { log.push(k); if (k == 1) o.delete(2); }); log.join()",
       "1,3"},
      {"var r = []; var s = new Set(['x']);"
       " s.forEach(function(a, b, c) { r.push([a, b, c === s, this.t].join()); }, {t: 7});"
       " r.join()",
       "x,x,true,7"},
      {"new Map().forEach(1)", "!TypeError: not a function"},
      {"var m = new Map([[1, 1], [2, 2]]); var n = 0; try { m.forEach(function() { n++; throw new Error('e'); }); }"
       " catch (e) { } m.delete(1); n + ' ' + m.size",
       "1 1"},
      {"var m = new Map([[1, 1]]); var it = m.keys(); m.clear(); JSON.stringify(it.next())", "{\"done\":true}"},
      {"var m = new Map(); var it = m.entries(); m.set('k', 'v'); var a = it.next(); var b = it.next(); m.set(2, 2);"
       " JSON.stringify([a, b, it.next()])",
       "[{\"value\":[\"k\",\"v\"],\"done\":false},{\"done\":true},{\"done\":true}]"},
      {"var m = new Map([[1, 'a'], [2, 'b'], [3, 'c']]); var it = m.values(); it.next(); m.delete(1); m.delete(2);"
       " JSON.stringify(it.next())",
       "{\"value\":\"c\",\"done\":false}"},
      {"var s = new Set([5]); var e = s.entries().next().value; e[0] + ',' + e[1] + ',' + e.length", "5,5,2"},
      {"var s = new Set([1, 2]); var r = ''; for (var v of s) { r += v; if (v == 1) s.add(3); } r", "123"},
      {"var r = ''; for (var e of new Map([[1, 'a'], [2, 'b']])) r += e[0] + e[1]; r", "1a2b"},
      {"[Set.prototype.keys === Set.prototype.values, Set.prototype[Symbol.iterator] === Set.prototype.values,"
       " Map.prototype[Symbol.iterator] === Map.prototype.entries].join()",
       "true,true,true"},
      {"var it = new Map().keys(); Object.getPrototypeOf(Object.getPrototypeOf(it))[Symbol.iterator].call(it) === it",
       "true"},
      {"Object.getPrototypeOf(new Map().keys()).next.call(new Set().values())",
       "!TypeError: Map Iterator object expected"},
      {"Map.prototype.keys.call(new Set())", "!TypeError: Map object expected"},
      {"[Object.prototype.toString.call(new Map().keys()), Object.prototype.toString.call(new Set().values()),"
       " Object.prototype.toString.call(new WeakSet()), Object.prototype.toString.call(new WeakMap())].join()",
       "[object Map Iterator],[object Set Iterator],[object WeakSet],[object WeakMap]"},
      {"[Map[Symbol.species] === Map, Set[Symbol.species] === Set, 'species' in WeakMap, Map.length, Set.name,"
       " WeakSet.name].join()",
       "true,true,false,0,Set,WeakSet"},
  };
  run_cases(cases);
}

// Neither iterator ever reports done, so construction can end only by the failure: an entry that
// is not an object in the first row, a throwing add in the second. The iterator's return() must
// then run exactly once, and the original error must still be the one that reaches the catch.
TEST_F(global_mapset_test, constructor_closes_iterator_on_failure) {
  const script_case cases[] = {
      {"var closed = 0; var iter = { [Symbol.iterator]() { var i = 0; return { next() { i++;"
       " return i == 1 ? {value: [1, 2], done: false} : {value: 5, done: false}; },"
       " return() { closed++; return {}; } }; } };"
       " try { new Map(iter); } catch (e) { closed + ' ' + e.message }",
       "1 not an object"},
      {"var closed = 0; var iter = { [Symbol.iterator]() { return { next() { return {value: 1, done: false}; },"
       " return() { closed++; return {}; } }; } }; WeakSet.prototype.add = function() { throw new Error('x'); };"
       " try { new WeakSet(iter); } catch (e) { delete WeakSet.prototype.add; closed + ' ' + e.message }",
       "1 x"},
  };
  run_cases(cases);
}

// Storing under a primitive throws, while has, get and delete with one simply find nothing.
TEST_F(global_mapset_test, weak_collections) {
  const script_case cases[] = {
      {"new WeakMap().set('s', 1)", "!TypeError: not an object"},
      {"new WeakSet().add(1)", "!TypeError: not an object"},
      {"var w = new WeakMap(); [w.has('s'), w.get('s'), w.delete('s')].join()", "false,,false"},
      {"var w = new WeakSet(); var o = {}; [w.add(o) === w, w.has(o), w.delete(o), w.has(o)].join()",
       "true,true,true,false"},
      {"var w = new WeakMap(); var k = {}; w.set(k, 1); w.set(k, 2); w.get(k)", "2"},
      {"'clear' in WeakMap.prototype || 'size' in WeakSet.prototype || 'forEach' in WeakMap.prototype", "false"},
  };
  run_cases(cases);
  // an entry goes when its key object is freed; the map keeps working
  ASSERT_EQ(value("var wm = new WeakMap(); (function() { var k = {}; wm.set(k, 1); })(); 'ok'"), "ok");
  // No collection runs before this: the key's reference count reaches zero when the function
  // returns, and that alone must remove the record.
  EXPECT_EQ(record_count("wm"), 0u);
  ASSERT_EQ(value("var k2 = {}; wm.set(k2, 5); wm.get(k2)"), "5");
  // The global k2 still holds the key, so its record stays.
  EXPECT_EQ(record_count("wm"), 1u);
  // a value that refers to its own key keeps the key alive
  ASSERT_EQ(value("var ws = new WeakMap(); (function() { var k = {}; ws.set(k, {k: k}); })(); 'ok'"), "ok");
  // The map holds the value and the value holds the key, so with ws still reachable from the
  // global object even a full collection must leave the record.
  JS_RunGC(rt);
  EXPECT_EQ(record_count("ws"), 1u);
  ASSERT_EQ(value("ws = null; 'ok'"), "ok");
  // From here record_count can no longer be used on ws, which holds null; the step only has to
  // complete with the map's last outside reference gone.
  JS_RunGC(rt);
}

}  // namespace
