// RegExp objects from scripts: construction, flags and source, exec and its
// lastIndex rules, the symbol methods behind the String methods, the match
// iterator, and the interrupt of a runaway match.
#include "tests/jsengine/builtin_case_table.h"

#include <map>
#include <vector>

#include "engine/jsengine/builtins/js_builtin_regexp.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::script_case;

class regexp_builtin_test : public jstest::builtin_fixture {
 protected:
  // Each case as it stands, then with exec replaced by a wrapper of the
  // built-in one, which sends every RegExp the general way.
  template <size_t N> void run_both_ways(const script_case (&cases)[N]) {
    run_cases(cases);
    const std::string general =
        "var __exec = RegExp.prototype.exec; RegExp.prototype.exec = function (s) { return __exec.call(this, s); };";
    for (const script_case& c : cases)
      EXPECT_EQ(value(general + " try { " + c.src + " } finally { RegExp.prototype.exec = __exec; }"), c.expected)
          << "the general way: " << c.src;
  }
};

TEST_F(regexp_builtin_test, construction_flags_and_source) {
  const script_case cases[] = {
      // every line terminator is escaped in the source, so that it reads
      // back as a literal, also one that followed a backslash
      {"var s = new RegExp('a\\u2028b\\u2029').source; s + ' ' + eval('/' + s + '/').test('a\\u2028b\\u2029')",
       "a\\u2028b\\u2029 true"},
      {"var s = new RegExp('\\\\\\n\\\\\\u2028').source; s + ' ' + eval('/' + s + '/').test('\\n\\u2028')",
       "\\n\\u2028 true"},
      {"new RegExp('a', 'gg')", "!SyntaxError: invalid regular expression flags"},
      {"new RegExp('a', 'd')", "!SyntaxError: invalid regular expression flags"},
      {"new RegExp('a', 'g\\u0000')", "!SyntaxError: invalid regular expression flags"},
      {"new RegExp('(')", "!SyntaxError: expecting ')'"},
      {"var r = /a/g; [RegExp(r) === r, new RegExp(r) !== r, RegExp(r, 'i') !== r].join()", "true,true,true"},
      {"var r = /a/g; r.constructor = Object; RegExp(r) === r", "false"},
      // a copy without flags keeps the source and the program; new flags recompile
      {"var r = /a+/gi; var c = new RegExp(r); [c.source, c.flags, c.lastIndex, new RegExp(r, 'y').flags].join()",
       "a+,gi,0,y"},
      // an object that says it is a RegExp gives its source and flags
      {"var o = { source: 'x.', flags: 'i', [Symbol.match]: true }; var r = new RegExp(o);"
       " [r.source, r.flags, r.test('XY')].join()",
       "x.,i,true"},
      {"[new RegExp().source, RegExp.prototype.source, new RegExp('/').source, new RegExp('[/]').source,"
       " new RegExp('\\n\\r').source, new RegExp('\\\\/').source, new RegExp('[]/').source].join(' ')",
       "(?:) (?:) \\/ [/] \\n\\r \\/ []\\/"},
      {"[RegExp.prototype.global, RegExp.prototype.flags === '', RegExp.prototype.toString()].join()", ",true,/(?:)/"},
      {"/a/gimsuy.flags + ' ' + String(/a\\/b/y) + ' ' + [/a/s.dotAll, /a/.dotAll, /a/y.sticky].join()",
       "gimsuy /a\\/b/y true,false,true"},
      // flags reads the six properties in order through ordinary access
      {"var log = []; var o = {}; ['sticky','unicode','dotAll','multiline','ignoreCase','global'].forEach("
       "function(k) { Object.defineProperty(o, k, { get: function() { log.push(k); return k.length > 6; } }); });"
       " Object.getOwnPropertyDescriptor(RegExp.prototype, 'flags').get.call(o) + ' ' + log.join()",
       "imu global,ignoreCase,multiline,dotAll,unicode,sticky"},
      {"Object.getOwnPropertyDescriptor(RegExp.prototype, 'global').get.call({})",
       "!TypeError: RegExp object expected"},
      {"Object.getOwnPropertyDescriptor(RegExp.prototype, 'source').get.call(1)", "!TypeError: not an object"},
      {"RegExp.prototype.toString.call({ source: 'q', flags: 'z' })", "/q/z"},
      {"RegExp.prototype.exec.call({}, 'a')", "!TypeError: RegExp object expected"},
      {"var d = Object.getOwnPropertyDescriptor(/a/, 'lastIndex'); [d.writable, d.enumerable, d.configurable].join()",
       "true,false,false"},
      {"[RegExp.length, RegExp.prototype.exec.length, RegExp[Symbol.species] === RegExp,"
       " RegExp.prototype[Symbol.split].length, RegExp.prototype.compile.length].join()",
       "2,1,true,2,2"},
      // compile swaps source and program and resets lastIndex
      {"var r = /a/g; r.lastIndex = 3; var s = r.compile('b+', 'i'); [s === r, r.source, r.flags, r.lastIndex,"
       " r.test('BB')].join()",
       "true,b+,i,0,true"},
      {"/a/.compile(/b/g, 'i')", "!TypeError: flags must be undefined"},
      {"var r = /a/; r.compile(/b/g); r.flags + r.source", "gb"},
      {"class R extends RegExp {} var r = new R('a', 'g'); [r instanceof R, r.flags, r.exec('ba').index].join()",
       "true,g,1"},
  };
  run_cases(cases);
}

TEST_F(regexp_builtin_test, exec_results_and_last_index) {
  const script_case cases[] = {
      {"JSON.stringify(Object.keys(/a/.exec('a')))", "[\"0\",\"groups\",\"index\",\"input\"]"},
      {"var m = /(?<y>b)|(?<x>a)/.exec('a'); [Object.getPrototypeOf(m.groups), m.groups.x, m.groups.y,"
       " 'y' in m.groups, m.length].join()",
       ",a,,true,3"},
      {"var m = /b(c)?(d)/.exec('xbd'); [m.index, m.input, m[1], m[2], m.groups].join('|')", "1|xbd||d|"},
      // non-global: lastIndex is read and converted but not used or changed
      {"var n = 0, r = /a/; r.lastIndex = { valueOf() { n++; return 5; } }; var m = r.exec('aa');"
       " [m.index, n, typeof r.lastIndex].join()",
       "0,1,object"},
      {"var r = /a/g; r.lastIndex = 9; [r.exec('aa'), r.lastIndex].join()", ",0"},
      {"var r = /a/g; [r.exec('aba').index, r.lastIndex, r.exec('aba').index, r.lastIndex, r.exec('aba'),"
       " r.lastIndex].join()",
       "0,1,2,3,,0"},
      // lastIndex read as ToLength of whatever it holds: a negative
      // integer, a fraction, a number past 2^31, a string, an object (which
      // the write after the match lets go of)
      {"var r = /a/g; r.lastIndex = -5; [r.exec('ba').index, r.lastIndex].join()", "1,2"},
      {"var r = /a/g; r.lastIndex = 1.9; [r.exec('aaa').index, r.lastIndex].join()", "1,2"},
      {"var r = /a/g; r.lastIndex = 2 ** 33; [r.exec('a'), r.lastIndex].join()", ",0"},
      {"var r = /a/g; r.lastIndex = '2'; [r.exec('aaa').index, r.lastIndex, typeof r.lastIndex].join()", "2,3,number"},
      {"var r = /a/g; r.lastIndex = { valueOf() { return 1; } }; [r.exec('aa').index, r.lastIndex].join()", "1,2"},
      {"var r = /a/g; r.exec('xa'); var n = r.lastIndex; r.lastIndex = 0; [n, r.exec('xa').index, r.test('xa'),"
       " r.lastIndex].join()",
       "2,1,false,0"},
      // the text converted when it is not a string: a number, null, none,
      // an object (whose conversion may throw), an array
      {"var o = { toString() { return 'ax'; } }; [/2/.exec(123).index, /l/.test(null), /d/.test(),"
       " /x/.exec(o).index, /x/g.exec(o).input, /^1,2$/.test([1, 2])].join()",
       "1,true,true,1,ax,true"},
      {"/a/.exec({ toString() { throw new Error('text'); } })", "!Error: text"},
      // sticky: the match must start at lastIndex
      {"var r = /a/y; r.lastIndex = 1; [r.test('ba'), r.lastIndex, r.test('ba'), r.lastIndex].join()",
       "true,2,false,0"},
      {"var r = /b/y; [r.test('ab'), r.lastIndex].join()", "false,0"},
      // a frozen lastIndex makes the write throw
      {"var r = /a/g; Object.defineProperty(r, 'lastIndex', { writable: false }); r.exec('a')",
       "!TypeError: 'lastIndex' is read-only"},
      // a failed or skipped attempt writes 0, and only a global or sticky one
      {"var r = Object.freeze(/a/g); r.exec('b')", "!TypeError: 'lastIndex' is read-only"},
      {"var r = /a/y; r.lastIndex = 5; Object.freeze(r); r.test('a')", "!TypeError: 'lastIndex' is read-only"},
      {"var r = Object.freeze(/a/); [r.exec('ba').index, r.exec('b'), r.lastIndex].join()", "1,,0"},
      // a lastIndex that is not an integer is freed when the match writes over it
      {"var r = /b/g; r.lastIndex = 'xyz'.repeat(2); var m = r.exec('ab'); r.lastIndex = [2]; [m.index, r.exec('ab'),"
       " r.lastIndex, typeof r.lastIndex].join()",
       "1,,0,number"},
      // unicode: a pair is one character; without u the halves are separate
      {"[/^.$/u.test('\\u{1F600}'), /^.$/.test('\\u{1F600}'), /\\u{1F600}/u.exec('x\\u{1F600}').index,"
       " /\\ud83d/.test('\\u{1F600}'), /\\ud83d/u.test('\\u{1F600}')].join()",
       "true,false,1,true,false"},
      {"var r = /\\ude00/gu; r.lastIndex = 1; r.exec('\\ud83d\\ude00')", "null"},
      {"[/(?<=\\$)\\d+/.exec('cost $42')[0], /(?<!\\$)\\b\\d+/.exec('$4 7')[0], /(?<=(a)(b))c/.exec('abc')[1]].join()",
       "42,7,a"},
      {"[/(a)\\1/i.test('aA'), /(?<q>['\"]).*?\\k<q>/.exec('say \"hi\" now')[0], /\\1(a)/.exec('a')[0]].join('|')",
       "true|\"hi\"|a"},
      // case folding: ASCII and beyond, with and without u
      {"[/ſ/i.test('s'), /ſ/iu.test('s'), /\\u212a/i.test('k'), /\\u212a/iu.test('k'), /σ/i.test('Σ'),"
       " /[a-z]/i.test('Q')].join()",
       "false,true,false,true,true,true"},
      {"[/^b$/m.test('a\\nb'), /a.b/.test('a\\nb'), /a.b/s.test('a\\nb')].join()", "true,false,true"},
      {"RegExp.prototype.test.call({ exec() { return 1; } }, 'x')",
       "!TypeError: RegExp exec method must return an object or null"},
      {"RegExp.prototype.test.call({ exec() { return {}; } }, 'x')", "true"},
  };
  run_cases(cases);
}

TEST_F(regexp_builtin_test, match_search_and_match_all) {
  const script_case cases[] = {
      {"JSON.stringify('aaa'.match(/a*?/g))", "[\"\",\"\",\"\",\"\"]"},
      {"JSON.stringify(['abcb'.match(/b/g), 'x'.match(/b/g), 'abc'.match(/b/).index])", "[[\"b\",\"b\"],null,1]"},
      // empty matches step over a whole pair in unicode mode
      {"'\\u{1F600}\\u{1F600}'.match(/(?:)/gu).length + ',' + '\\u{1F600}'.match(/(?:)/g).length", "3,3"},
      {"var r = /(?:)/gu; r.lastIndex = 1; r[Symbol.replace]('\\ud83d\\ude00', '-') === '-\\ud83d\\ude00-'", "true"},
      {"var r = /b/g; r.lastIndex = 3; ['abc'.search(r), r.lastIndex].join()", "1,3"},
      {"['abc'.search(/z/), 'abc'.search('c'), 'a.c'.search('.')].join()", "-1,2,0"},
      {"JSON.stringify([...'a1b2'.matchAll(/\\d/g)].map(m => m[0] + m.index))", "[\"11\",\"23\"]"},
      {"var it = /\\d/[Symbol.matchAll]('a1b2'); var a = it.next(), b = it.next();"
       " [a.value[0], a.done, b.value, b.done].join()",
       "1,false,,true"},
      {"'ab'.matchAll(/a/)", "!TypeError: regexp must have the 'g' flag"},
      {"[...'a\\u{1F600}'.matchAll(/(?:)/gu)].length", "3"},
      {"var it = 'a'.matchAll(/a/g); [Object.prototype.toString.call(it), typeof it[Symbol.iterator],"
       " Object.getPrototypeOf(Object.getPrototypeOf(it)) === Object.getPrototypeOf("
       "Object.getPrototypeOf([][Symbol.iterator]()))].join()",
       "[object RegExp String Iterator],function,true"},
      {"var it = 'a'.matchAll(/a/g); it.next.call({})", "!TypeError: RegExp String Iterator object expected"},
      // matchAll copies lastIndex into the matcher it makes through species
      {"var r = /a/g; r.lastIndex = 2; [...'aaaa'.matchAll(r)].map(m => m.index).join() + ' ' + r.lastIndex", "2,3 2"},
      {"var r = /a/g; r.constructor = { [Symbol.species]: function(src, f) { return /b/g; } };"
       " [...'ab'.matchAll(r)][0].index",
       "1"},
  };
  run_cases(cases);
}

TEST_F(regexp_builtin_test, replace) {
  const script_case cases[] = {
      {"'x-y'.replace(/(-)/g, '[$1$2]')", "x[-$2]y"},
      {"'abc'.replace(/b/, \"[$$|$&|$`|$'|$0|$]\")", "a[$|b|a|c|$0|$]c"},
      {"'abcdefghijkl'.replace(/(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)/, '$11-$10-$01-$1x')", "k-j-a-axl"},
      {"'ab'.replace(/(a)/, '$11')", "a1b"},
      {"'2024-05'.replace(/(?<y>\\d+)-(?<m>\\d+)/, '$<m>/$<y>$<zz>|$<y')", "05/2024|$<y"},
      {"'ab'.replace(/(a)/, '$<x>')", "$<x>b"},
      {"'aXbX'.replace(/X/g, '') + ' ' + 'XX'.replace(/X/g, '') + ' ' + 'aXbX'.replace(/X/, '')", "ab  abX"},
      {"'a1b22'.replace(/\\d+/g, function(m, p, s) { return '<' + m + p + s.length + '>'; })", "a<115>b<2235>"},
      {"'xay'.replace(/(?<n>a)(z)?/, function() { return JSON.stringify([].slice.call(arguments)); })",
       "x[\"a\",\"a\",null,1,\"xay\",{\"n\":\"a\"}]y"},
      {"'aaa'.replace(/a*?/g, '-')", "-a-a-a-"},
      // the deleting path still honours lastIndex resets and sticky starts
      {"var r = /a/gy; r.lastIndex = 5; ['aab'.replace(r, ''), r.lastIndex].join()", "b,0"},
      // an overridden exec takes the general path
      {"var r = /X/g; var n = 0; r.exec = function(s) { n++; return RegExp.prototype.exec.call(this, s); };"
       " ['aXbX'.replace(r, ''), n].join()",
       "ab,3"},
      // results with a bogus index and length are clamped and still replaced
      {"var r = { flags: '', exec() { return { length: 1, 0: 'q', index: 99 }; } };"
       " RegExp.prototype[Symbol.replace].call(r, 'abc', 'Z')",
       "abcZ"},
      {"'aaaa'.replaceAll(/a/g, 'b') + ' ' + 'a.a'.replaceAll('.', '!')", "bbbb a!a"},
      {"'a'.replaceAll(/a/, 'b')", "!TypeError: regexp must have the 'g' flag"},
      {"RegExp.prototype[Symbol.replace].call(1, 'a', 'b')", "!TypeError: not an object"},
  };
  run_cases(cases);
}

TEST_F(regexp_builtin_test, split) {
  const script_case cases[] = {
      {"JSON.stringify('ab'.split(/(x)?/))", "[\"a\",null,\"b\"]"},
      {"JSON.stringify(['abc'.split(/b/, 1), 'abc'.split(/b/, 0), ''.split(/a/), ''.split(/(?:)/)])",
       "[[\"a\"],[],[\"\"],[]]"},
      {"JSON.stringify('a1b22c'.split(/(\\d)+/))", "[\"a\",\"1\",\"b\",\"2\",\"c\"]"},
      {"JSON.stringify('abc'.split(/(?:)/))", "[\"a\",\"b\",\"c\"]"},
      {"'\\u{1F600}x'.split(/(?:)/u).length + ',' + '\\u{1F600}x'.split(/(?:)/).length", "2,3"},
      {"JSON.stringify('a,b,c'.split(/,/, 2))", "[\"a\",\"b\"]"},
      // split makes a sticky splitter through species and leaves the original alone
      {"var seen; var r = /-/; r.constructor = { [Symbol.species]: function(src, f) { seen = f;"
       " return new RegExp(src, f); } }; 'a-b'.split(r).join() + ' ' + seen + ' ' + r.flags",
       "a,b y "},
      {"var r = /-/; r.constructor = { [Symbol.species]: 1 }; 'a'.split(r)", "!TypeError: not a constructor"},
      {"var r = /-/; r.constructor = 1; 'a'.split(r)", "!TypeError: not an object"},
  };
  run_cases(cases);
}

// A plain RegExp (own lastIndex only, the built-in prototype methods and
// flag getters) is run directly by replace, split, test and the flags
// getter, and its result arrays are made from a kept shape. Each case runs
// that way and again with an exec that only forwards to the built-in one,
// which turns every direct path off: both give the expected text. The cases
// that change the prototype or the RegExp check that the direct paths see
// it and step aside.
TEST_F(regexp_builtin_test, direct_paths_answer_as_the_general_way) {
  const script_case cases[] = {
      {"'abcabc'.replace(/b/g, 'X')", "aXcaXc"},
      {"'abcabc'.replace(/b/, \"[$&$`$'$$]\")", "a[bacabc$]cabc"},
      {"'a1b22c333'.replace(/(\\d)(\\d)?/g, function (m, a, b, pos, s) { return '<' + [m, a, b, pos, "
       "s.length].join('|') + '>'; })",
       "a<1|1||1|9>b<22|2|2|3|9>c<33|3|3|6|9><3|3||8|9>"},
      // lastIndex: a global RegExp ends at 0 (and is 0 when the function
      // runs), a non-global one is read and kept
      {"var re = /x*/g; re.lastIndex = 5; var r = 'abc'.replace(re, '-'); [r, re.lastIndex].join()", "-a-b-c-,0"},
      {"var re = /b/; re.lastIndex = 7; var r = 'abcb'.replace(re, 'Q'); [r, re.lastIndex].join()", "aQcb,7"},
      {"var re = /b/g, seen = []; var r = 'abcb'.replace(re, function () { seen.push(re.lastIndex); return 'z'; });"
       " [r, seen, re.lastIndex].join()",
       "azcz,0,0,0"},
      // the reset comes before the function runs and stores +0 over any number
      {"var re = /b/g; re.lastIndex = 2.5; var r = 'abcb'.replace(re, function () { re.lastIndex = 'q'; return 'z'; });"
       " [r, re.lastIndex].join()",
       "azcz,q"},
      {"var re = /b/g; re.lastIndex = -0.5; ['abcb'.replace(re, 'x'), re.lastIndex, 1 / re.lastIndex].join()",
       "axcx,0,Infinity"},
      {"var re = /a/; var n = 0; re.lastIndex = { valueOf() { n++; return 0; } }; ['aa'.replace(re, 'b'), n].join()",
       "ba,1"},
      {"var re = /a/g; var n = 0; re.lastIndex = { valueOf() { n++; return 0; } }; ['aa'.replace(re, 'b'), n].join()",
       "bb,0"},
      {"var re = /b/g; Object.freeze(re); 'abc'.replace(re, 'x')", "!TypeError: 'lastIndex' is read-only"},
      {"var re = /b/y; re.lastIndex = 1; ['abcb'.replace(re, 'x'), re.lastIndex].join()", "axcb,2"},
      {"'\\u{1F600}a'.replace(/(?:)/gu, '-')", "-\U0001F600-a-"},
      {"JSON.stringify('ab'.replace(/(a)|(b)/g, function () { return JSON.stringify([].slice.call(arguments)); }))",
       "\"[\\\"a\\\",\\\"a\\\",null,0,\\\"ab\\\"][\\\"b\\\",null,\\\"b\\\",1,\\\"ab\\\"]\""},
      {"'x'.replace(/$/g, 'E') + 'text with needle'.replace(/ne+dle/, 'pin')", "xEtext with pin"},
      {"'\\u0100abc\\u0100'.replace(/\\u0100a/g, '#')", "#bc\u0100"},
      {"'aXbX'.replace(/x/gi, function (m) { return m.toLowerCase(); })", "axbx"},
      // no match gives the text back; a result longer than the text, a
      // 16-bit replacement into 8-bit text, 16-bit text
      {"var re = /q/g; re.lastIndex = 2; var t = 'abc' + 'def'; [t.replace(re, 'x') === t, re.lastIndex].join()",
       "true,0"},
      {"'aaa'.replace(/a/g, 'bbbb') + ' ' + 'abc'.replace(/b/, '\\u0100').charCodeAt(1) + ' ' +"
       " '\\u0101a\\u0101'.replace(/a/, 'zz')",
       "bbbbbbbbbbbb 256 \u0101zz\u0101"},
      // more matches than the first room for their places holds
      {"'a'.repeat(100).replace(/a/g, 'bc').length + ' ' + 'xab'.repeat(40).replace(/(a)(b)/g, '$2$1').slice(-7) +"
       " ' ' + 'a'.repeat(50).replace(/(a)/g, function (m, g, i) { return i % 10 ? '' : g + i; })",
       "200 axbaxba a0a10a20a30a40"},
      // a conversion that throws before anything runs
      {"RegExp.prototype[Symbol.replace].call(/a/, { toString() { throw new Error('text'); } }, 'b')", "!Error: text"},
      {"'a'.replace(/a/, { toString() { throw new Error('replacement'); } })", "!Error: replacement"},
      // a replacement that throws stops the replace
      {"var n = 0; 'aaa'.replace(/a/g, function () { if (++n == 2) throw new Error('two'); return 'b'; })",
       "!Error: two"},
      // split: pieces, captures, limits, empty matches, sticky RegExps
      {"JSON.stringify(['a,b,,c'.split(/,/), 'a1b2c3'.split(/(\\d)/), 'abc'.split(/(?:)/), ''.split(/x/), "
       "''.split(/(?:)/)])",
       "[[\"a\",\"b\",\"\",\"c\"],[\"a\",\"1\",\"b\",\"2\",\"c\",\"3\",\"\"],[\"a\",\"b\",\"c\"],[\"\"],[]]"},
      {"JSON.stringify(['a,b,c,d'.split(/,/, 2), 'a,b,c'.split(/(,)/, 2), 'aXbxc'.split(/x/i), 'a b  "
       "c'.split(/\\s*/)])",
       "[[\"a\",\"b\"],[\"a\",\",\"],[\"a\",\"b\",\"c\"],[\"a\",\"b\",\"c\"]]"},
      {"var re = /,/g; re.lastIndex = 3; var r = 'a,b,c'.split(re); JSON.stringify([r, re.lastIndex, "
       "'a,b,c'.split(/,/y)])",
       "[[\"a\",\"b\",\"c\"],3,[\"a\",\"b\",\"c\"]]"},
      {"JSON.stringify(['test'.split(/(t)?/), 'abcdef'.split(/(?=c)/), 'a\\u0100b'.split(/\\u0100/)])",
       "[[\"\",\"t\",\"e\",null,\"s\",\"t\",\"\"],[\"ab\",\"cdef\"],[\"a\",\"b\"]]"},
      {"var n = 0; 'a,b'.split(/,/, { valueOf() { n++; return 5; } }).join() + n", "a,b1"},
      // exec results and test: the kept shape gives the same keys, also
      // after a result was changed
      {"var m = /(a)(b)?/.exec('xab'); JSON.stringify([m, m.index, m.input, m.groups, Object.keys(m), m.length])",
       "[[\"ab\",\"a\",\"b\"],1,\"xab\",null,[\"0\",\"1\",\"2\",\"groups\",\"index\",\"input\"],3]"},
      {"var m = /(a)(b)?/.exec('xab'); m.push('c'); m.push('d'); m.unshift('z'); JSON.stringify([m, m.length])",
       "[[\"z\",\"ab\",\"a\",\"b\",\"c\",\"d\"],6]"},
      {"var m = /(?<x>a)/.exec('a'); JSON.stringify([m.groups.x, Object.keys(m)])",
       "[\"a\",[\"0\",\"1\",\"groups\",\"index\",\"input\"]]"},
      {"var m = /a/.exec('a'); m.extra = 1; delete m.index; var m2 = /b/.exec('b'); JSON.stringify([Object.keys(m), "
       "Object.keys(m2), m2.index])",
       "[[\"0\",\"groups\",\"input\",\"extra\"],[\"0\",\"groups\",\"index\",\"input\"],0]"},
      {"var re = /a/g, r = []; while (re.test('aXaXa')) r.push(re.lastIndex); [r, re.lastIndex].join()", "1,3,5,0"},
      {"var re = /a/y; re.lastIndex = 1; [re.test('ba'), re.lastIndex, re.test('ba'), re.lastIndex].join()",
       "true,2,false,0"},
      {"var a = /a/, b = /a/g; a.lastIndex = 9; b.lastIndex = 9; [a.test('a'), a.lastIndex, b.test('a'), "
       "b.lastIndex].join()",
       "true,9,false,0"},
      {"String(RegExp.prototype.flags) + /a/g.flags + /x/gimsuy.flags", "ggimsuy"},
      // an own exec, an own flags, a subclass: the general way
      {"var re = /a/; re.exec = function () { return null; }; [re.test('a'), 'abc'.replace(re, 'Q')].join()",
       "false,abc"},
      {"var re = /a/g; Object.defineProperty(re, 'flags', { value: 'y' }); re.flags", "y"},
      {"class R extends RegExp { exec(s) { return super.exec(s + s); } } new R('b').test('a') + 'a,b'.split(new "
       "R(',')).join('|')",
       "falsea|b"},
      // the prototype changed under a direct path: a flag getter, exec,
      // Symbol.match, the species of RegExp
      {"var d = Object.getOwnPropertyDescriptor(RegExp.prototype, 'global');"
       " Object.defineProperty(RegExp.prototype, 'global', { get() { return false; }, configurable: true });"
       " var r = ['aXa'.replace(/a/g, 'b'), /a/g.flags]; Object.defineProperty(RegExp.prototype, 'global', d);"
       " r.push('aXa'.replace(/a/g, 'b')); r.join()",
       "bXa,,bXb"},
      {"var ex = RegExp.prototype.exec; RegExp.prototype.exec = function () { return null; };"
       " var r = ['abc'.replace(/b/g, 'x'), /b/.test('b')]; RegExp.prototype.exec = ex;"
       " r.push('abc'.replace(/b/g, 'x'), /b/.test('b')); r.join()",
       "abc,false,axc,true"},
      // ... after a direct run: the slots are told unchanged from what was
      // found before, a value, a getter, a value made a getter, the species
      // getter of RegExp
      {"var a = 'abc'.replace(/b/g, 'x'); var ex = RegExp.prototype.exec;"
       " RegExp.prototype.exec = function () { return null; }; var r = [a, 'abc'.replace(/b/g, 'x')];"
       " RegExp.prototype.exec = ex; r.push('abc'.replace(/b/g, 'x')); r.join()",
       "axc,abc,axc"},
      {"var a = 'aXa'.replace(/a/g, 'b'); var d = Object.getOwnPropertyDescriptor(RegExp.prototype, 'global');"
       " Object.defineProperty(RegExp.prototype, 'global', { get() { return false; } });"
       " var r = [a, 'aXa'.replace(/a/g, 'b')]; Object.defineProperty(RegExp.prototype, 'global', d);"
       " r.push('aXa'.replace(/a/g, 'b')); r.join()",
       "bXb,bXa,bXb"},
      {"var a = 'abc'.replace(/b/g, 'x'); var ex = RegExp.prototype.exec;"
       " Object.defineProperty(RegExp.prototype, 'exec', { get() { return function () { return null; }; } });"
       " var r = [a, 'abc'.replace(/b/g, 'x')];"
       " Object.defineProperty(RegExp.prototype, 'exec', { value: ex, writable: true });"
       " r.push('abc'.replace(/b/g, 'x')); r.join()",
       "axc,abc,axc"},
      {"var d = Object.getOwnPropertyDescriptor(RegExp, Symbol.species), n = 0; var a = 'a,b'.split(/,/).join('|');"
       " Object.defineProperty(RegExp, Symbol.species, { get() { n++; return RegExp; } });"
       " var r = [a, 'a,b'.split(/,/).join('|'), n]; Object.defineProperty(RegExp, Symbol.species, d);"
       " r.push('a,b'.split(/,/).join('|'), n); r.join()",
       "a|b,a|b,1,a|b,1"},
      {"var m = RegExp.prototype[Symbol.match]; var n = 0; RegExp.prototype[Symbol.match] = function (s) { n++; return "
       "m.call(this, s); };"
       " var r = 'a,b'.split(/,/).join('|'); RegExp.prototype[Symbol.match] = m; r + n",
       "a|b0"},
      {"var d = Object.getOwnPropertyDescriptor(RegExp, Symbol.species);"
       " Object.defineProperty(RegExp, Symbol.species, { get() { return function () { return /b/y; }; }, configurable: "
       "true });"
       " var r = 'a,b,c'.split(/,/).join('|'); Object.defineProperty(RegExp, Symbol.species, d); r + ' ' + "
       "'a,b'.split(/,/).join('|')",
       "a,|,c a|b"},
      {"var re = /,/; re.constructor = function () { return /b/y; }; re.constructor[Symbol.species] = re.constructor;"
       " 'a,b,c'.split(re).join('|')",
       "a,|,c"},
      // lastIndex made read-only, or not a number
      {"var re = /a/g; Object.defineProperty(re, 'lastIndex', { writable: false }); re.test('a')",
       "!TypeError: 'lastIndex' is read-only"},
      {"var re = /a/; re.lastIndex = '1'; [re.test('a'), typeof re.lastIndex].join()", "true,string"},
  };
  run_both_ways(cases);
}

// String.prototype.replace with a RegExp takes the RegExp's Symbol.replace
// as a property read finds it: the built-in one runs at once, in its own
// native frame, and anything else (replaced, an own property, a getter,
// arguments the method would convert) is read and called.
TEST_F(regexp_builtin_test, string_replace_finds_the_symbol_method) {
  const script_case cases[] = {
      // replaced after a direct run, then given back
      {"var a = 'abc'.replace(/b/g, 'x'), f = RegExp.prototype[Symbol.replace];"
       " RegExp.prototype[Symbol.replace] = function (s, r) { return 'own:' + s + '|' + r; };"
       " var r = [a, 'abc'.replace(/b/g, 'x')]; RegExp.prototype[Symbol.replace] = f;"
       " r.push('abc'.replace(/b/g, 'x')); r.join()",
       "axc,own:abc|x,axc"},
      // an own method, a getter on the prototype (read once a call)
      {"var re = /b/; re[Symbol.replace] = function () { return 'mine'; }; 'abc'.replace(re, 'x')", "mine"},
      {"var f = RegExp.prototype[Symbol.replace], n = 0;"
       " Object.defineProperty(RegExp.prototype, Symbol.replace, { get() { n++; return f; }, configurable: true });"
       " var r = ['abc'.replace(/b/, 'x'), 'abc'.replace(/c/g, 'y'), n];"
       " Object.defineProperty(RegExp.prototype, Symbol.replace, { value: f, writable: true, configurable: true });"
       " r.join()",
       "axc,aby,2"},
      // a this or a replacement the method converts
      {"var n = 0, t = { toString() { n++; return 'a1b'; } };"
       " [String.prototype.replace.call(t, /1/, 'x'), 'a1'.replace(/1/, 2), 'a1'.replace(/1/, { toString() {"
       " return 'o'; } }), n].join()",
       "axb,a2,ao,1"},
      // the method's frame in a backtrace, and deep recursion through it
      {"function names(s) { return s.split('\\n').map(function (l) { return l.trim().split(' ')[1]; }).join('|'); }"
       " 'a'.replace(/a/, function f() { return names(new Error().stack); })",
       "f|[Symbol.replace]|replace|<script>|"},
      {"try { (function r() { return 'a'.replace(/a/, r); })(); } catch (e) { String(e) }",
       "InternalError: stack overflow"},
  };
  run_both_ways(cases);
}

// A replace's result is made in a block of the size it comes to where a
// string replacement tells it (the text itself when the replacement is a
// function or names parts of the match), not grown from nothing: the rows'
// texts are far past the small blocks, so each growth is a reallocation of
// the runtime's allocator (their 16 matches fit the first room for their
// places).
TEST(regexp_replace_memory, results_are_made_at_their_size) {
  jstest::output_capture output;
  long live_before = jstest::test_allocator::live_blocks;
  JSRuntime* rt = JS_NewRuntime2(jstest::test_allocator::table(), nullptr);
  ASSERT_NE(rt, nullptr);
  JSContext* ctx = JS_NewContext(rt);
  ASSERT_NE(ctx, nullptr);
  const char* defs =
      "var text = ('a'.repeat(399) + 'b').repeat(16), wide = ('\\u0101'.repeat(399) + 'b').repeat(16);"
      "function f() { return 'c'; }"
      "var replaces = [function () { return text.replace(/b/g, 'ccc'); },"         // longer
      " function () { return text.replace(/b/g, ''); },"                           // shorter
      " function () { var re = /b/g; re.own = 1; return text.replace(re, ''); },"  // the general way deletes
      " function () { return text.replace(/a/, 'x'); },"                           // one match
      " function () { return wide.replace(/b/g, 'cc'); },"                         // 16-bit text: widens once
      " function () { return text.replace(/b/g, f); },"                            // a function: the text's size
      " function () { return text.replace(/(b)/g, '$1$1'); },"                     // names a part: grows once
      " function () { return text.replace(/b/g, '\u0100'); }];";                   // widens once
  JSValue r = JS_Eval(ctx, defs, strlen(defs), "defs.js", JS_EVAL_TYPE_GLOBAL);
  ASSERT_FALSE(JS_IsException(r));
  JS_FreeValue(ctx, r);
  struct row {
    uint32_t length;
    uint32_t unit;  // where the first replacement starts
    long growths;   // at most
  };
  const row rows[] = {{6432, 'c', 0}, {6384, 'a', 0}, {6384, 'a', 0}, {6400, 'b', 0},
                      {6416, 'c', 1}, {6400, 'c', 0}, {6416, 'b', 1}, {6400, 0x100, 1}};
  JSValue replaces = JS_GetPropertyStr(ctx, ctx->global_obj, "replaces");
  for (uint32_t i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
    JSValue fn = JS_GetPropertyUint32(ctx, replaces, i);
    long before = jstest::test_allocator::growths;
    JSValue s = JS_Call(ctx, fn, JS_UNDEFINED, 0, nullptr);
    long grown = jstest::test_allocator::growths - before;
    ASSERT_TRUE(JS_IsString(s)) << i;
    JSString* p = JS_VALUE_GET_STRING(s);
    EXPECT_EQ(static_cast<uint32_t>(p->len), rows[i].length) << i;
    EXPECT_EQ(static_cast<uint32_t>(string_get(p, 399)), rows[i].unit) << i;
    EXPECT_LE(grown, rows[i].growths) << i;
    JS_FreeValue(ctx, s);
    JS_FreeValue(ctx, fn);
  }
  JS_FreeValue(ctx, replaces);
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  EXPECT_EQ(output.text, "");
  EXPECT_EQ(jstest::test_allocator::live_blocks, live_before);
}

// The runtime keeps the hints of the programs a loop runs in turn, as many
// as a set of its table holds, and pushes out the one its set used least
// lately; each program gets its own hints whatever was pushed out (each
// program's needle is its own, so another's hints would make its own text
// fail to match).
TEST_F(regexp_builtin_test, hints_of_programs_run_in_turn) {
  ASSERT_EQ(value("var res = []; for (var i = 0; i < 1500; i++) res.push(new RegExp('q' + i + 'z')); res.length"),
            "1500");
  // the programs by the set they go to: one set with a program more than it holds
  std::map<int, std::vector<int>> by_set;
  JSValue global = JS_GetGlobalObject(ctx);
  JSValue res = JS_GetPropertyStr(ctx, global, "res");
  JS_FreeValue(ctx, global);
  for (int i = 0; i < 1500; i++) {
    JSValue rx = JS_GetPropertyUint32(ctx, res, static_cast<uint32_t>(i));
    by_set[js_regexp_hint_set(JS_VALUE_GET_OBJ(rx)->u.regexp.bytecode)].push_back(i);
    JS_FreeValue(ctx, rx);
  }
  JS_FreeValue(ctx, res);
  std::vector<int> p;
  for (const auto& [set, programs] : by_set)
    if (programs.size() > JS_REGEXP_HINT_WAYS) p = programs;
  ASSERT_GT(p.size(), size_t{JS_REGEXP_HINT_WAYS});
  // program k's own text matches, the next one's does not
  auto run = [&](int k) {
    std::string own = std::to_string(p[k]), next = std::to_string(p[(k + 1) % p.size()]);
    return value("[res[" + own + "].test('xxq" + own + "zxx'), res[" + own + "].test('xxq" + next + "zxx')].join()");
  };
  struct step {
    int program;
    int scans;  // programs looked at by its two runs
  };
  const step steps[] = {
      // four in turn three times: each looked at once
      {0, 1},
      {1, 1},
      {2, 1},
      {3, 1},
      {0, 0},
      {1, 0},
      {2, 0},
      {3, 0},
      {0, 0},
      {1, 0},
      {2, 0},
      {3, 0},
      // a fifth pushes out the one used least lately (1), not one used since
      {0, 0},
      {4, 1},
      {0, 0},
      {3, 0},
      {2, 0},
      // and 1 pushes out 4, the least lately used now
      {1, 1},
      {0, 0},
      {4, 1},
  };
  for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); i++) {
    uint64_t before = js_regexp_hint_scans(rt);
    EXPECT_EQ(run(steps[i].program), "true,false") << "step " << i;
    EXPECT_EQ(js_regexp_hint_scans(rt) - before, static_cast<uint64_t>(steps[i].scans)) << "step " << i;
  }
}

// A pattern compiled again with the same text and flags takes the program
// compiled before; any other text or flags, a pattern that fails, and a
// long one are compiled each time, and each RegExp keeps its own state.
TEST_F(regexp_builtin_test, programs_of_patterns_compiled_again) {
  struct row {
    const char* src;
    const char* expected;
    uint64_t compiles;
  };
  const std::string long_src = "var t = 'a'.repeat(" + std::to_string(JS_REGEXP_PROGRAM_MAX_PATTERN) +
                               ") + 'b'; [new RegExp(t).test(t), new RegExp(t).test(t.slice(1))].join()";
  const row rows[] = {
      // code evaluated again: its literal is compiled once
      {"[1, 2].map(function (k) { return eval('/x' + '+y/g; // ' + k).exec('axxy')[0]; }).join()", "xxy,xxy", 1},
      {"[new RegExp('q(r)').exec('qr')[1], new RegExp('q(r)').exec('qr')[1]].join()", "r,r", 1},
      // the flags tell programs apart, in either order
      {"[new RegExp('a', 'i').test('A'), new RegExp('a').test('A'), /a/i.test('A')].join()", "true,false,true", 2},
      {"[new RegExp('b').test('B'), new RegExp('b', 'i').test('B')].join()", "false,true", 2},
      // as do texts of one length and of 16-bit characters
      {"[new RegExp('ab').test('ab'), new RegExp('ac').test('ab'), new RegExp('ab').test('ac')].join()",
       "true,false,false", 2},
      {"[new RegExp('\u00e9\u4e00').test('\u00e9\u4e00'), new RegExp('\u00e9\u4e01').test('\u00e9\u4e00'),"
       " new RegExp('\u00e9\u4e00').test('x\u00e9\u4e00')].join()",
       "true,false,true", 2},
      // a failing pattern reports its error each time
      {"var e = []; for (var i = 0; i < 2; i++) try { new RegExp('a('); } catch (x) { e.push(x.name); } e.join()",
       "SyntaxError,SyntaxError", 2},
      {"var e = []; for (var i = 0; i < 2; i++) try { eval('/(?<n>a)(?<n>b)/'); } catch (x) { e.push(x.name); } "
       "e.join()",
       "SyntaxError,SyntaxError", 2},
      // two RegExps of one program keep their own lastIndex and source
      {"var a = new RegExp('o', 'g'), b = new RegExp('o', 'g'); a.exec('oo'); a.exec('oo');"
       " [a.lastIndex, b.lastIndex, b.exec('oo').index, a.source === b.source, a !== b].join()",
       "2,0,0,true,true", 1},
      // the compile method takes a kept program too, and its flags
      {"var r = /c/; r.compile('c', 'i'); [r.test('C'), new RegExp('c', 'i').test('C'), /c/.test('C')].join()",
       "true,true,false", 2},
      // a long pattern is not kept
      {long_src.c_str(), "true,false", 2},
      // many patterns push others out: each still matches its own text
      {"var ok = true; for (var k = 0; k < 2; k++) for (var i = 0; i < 600; i++)"
       " ok = ok && new RegExp('^p' + i + '$').test('p' + i) && !new RegExp('^p' + i + '$').test('p' + (i + 1));"
       " ok",
       "true", 0},
  };
  // each row's patterns are its own, so that no row finds another's programs
  for (const row& r : rows) {
    const uint64_t before = js_regexp_compiles(rt);
    EXPECT_EQ(value(r.src), r.expected) << r.src;
    if (r.compiles) EXPECT_EQ(js_regexp_compiles(rt) - before, r.compiles) << r.src;
  }
}

// The String methods still refuse a RegExp where a plain string is meant.
TEST_F(regexp_builtin_test, string_methods_refuse_patterns) {
  const script_case cases[] = {
      {"'abc'.includes(/b/)", "!TypeError: regex not supported"},
      {"'abc'.startsWith(/a/)", "!TypeError: regex not supported"},
      {"var r = /b/; r[Symbol.match] = false; 'a/b/c'.includes(r)", "true"},
  };
  run_cases(cases);
}

// A runaway pattern is stopped through the runtime's interrupt handler: the
// script cannot catch the stop, and the runtime stays usable afterwards. (22
// letters keep the run finite, so a missing poll fails rather than hangs.
// The text holds the "c" every match needs, so the run is not skipped.)
TEST_F(regexp_builtin_test, catastrophic_pattern_is_interrupted) {
  static int polls;
  const char* scripts[] = {
      "/(a+)+c/.exec('a'.repeat(22) + 'bc')",
      "('a'.repeat(22) + 'bc').replace(/(a+)+c/g, '')",  // the direct deleting path
      "('a'.repeat(22) + 'bc').replace(/(a+)+c/g, 'x')",
      "('a'.repeat(22) + 'bc').split(/(a+)+c/)",
  };
  for (const char* src : scripts) {
    polls = 0;
    JS_SetInterruptHandler(
        rt, [](JSRuntime*, void*) { return ++polls >= 3 ? 1 : 0; }, nullptr);
    EXPECT_EQ(run(std::string("var after = 0; try { ") + src + "; } catch (e) { print('caught'); } after = 1;"),
              "!InternalError: interrupted")
        << src;
    JS_SetInterruptHandler(rt, nullptr, nullptr);
    EXPECT_GE(polls, 3);
    EXPECT_EQ(value("[after, /(a+)+b/.test('aaab'), 'x1'.replace(/\\d/, 'y')].join()"), "0,true,xy") << src;
  }
}

}  // namespace
