// The String built-ins through scripts: String objects and their index
// properties, the statics, the iterator, and the String.prototype methods.
// Each case's completion value (as text) or its error ("!Name: message").
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/jsengine/builtin_case_table.h"

#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::script_case;

// Scripts of one test share their globals: units, defined during set-up, is still there when the
// cases run. A variable left by one case is therefore visible to the next, which is why the cases
// set their variables before using them.
class string_builtin_test : public jstest::builtin_fixture {
 protected:
  // The base set-up comes before the first use of value(). The helper script ends in 0 because a
  // function declaration gives no completion value of its own, so the answer "0" shows that the
  // script ran to its end. If the assertion fails, the test body is not run and the cases do not
  // fail one by one for want of units.
  void SetUp() override {
    builtin_fixture::SetUp();
    // units(s): the code units of s in hexadecimal, joined by spaces
    ASSERT_EQ(value("function units(s) { var r = ''; for (var i = 0; i < s.length; i++)"
                    " r += (i ? ' ' : '') + s.charCodeAt(i).toString(16); return r; } 0"),
              "0");
  }
};

// Out-of-range reads differ by method: at gives undefined, charAt the empty string and charCodeAt
// NaN. Only at counts a negative index from the end. codePointAt joins a pair when it starts on
// the high half, so d83d de00 is 128512 at index 0, while index 1 gives the low half alone, 56832.
TEST_F(string_builtin_test, reading_units_and_code_points) {
  // A doubled backslash leaves the escape to the script; a single one puts the character itself
  // into the source text. In the appended text the y sits at index 299, so 'a' is at 300, 'b' at
  // 301, and 302 is the first index past the end. The huge and negative indexes must fail the
  // range check without wrapping. Indexes that are not integers are converted first: 1.9 and true
  // become 1, and '2' becomes 2.
  const script_case cases[] = {
      {"'abc'.at(-1) + '|' + 'abc'.at(3) + '|' + 'abc'.at(0)", "c|undefined|a"},
      {"'abc'.charAt(-1) === '' && 'abc'.charAt(1) === 'b'", "true"},
      {"'abc'.charCodeAt(5) + '|' + 'abc'.charCodeAt(1) + '|' + 'abc'.charCodeAt()", "NaN|98|97"},
      {"'abc'.codePointAt(5) + '|' + '\\ud83d\\ude00'.codePointAt(0) + '|' + '\\ud83d\\ude00'.codePointAt(1)",
       "undefined|128512|56832"},
      {"'\\ud83d'.codePointAt(0) + '|' + '\\ud83dx'.codePointAt(0)", "55357|55357"},
      {"'a'.concat(1, null, undefined, {toString() { return 'o'; }})", "a1nullundefinedo"},
      {"'a'.concat({toString() { throw new Error('x'); }})", "!Error: x"},
      {"String.prototype.charAt.call(null, 0)", "!TypeError: null or undefined are forbidden"},
      {"String.prototype.at.call(undefined)", "!TypeError: null or undefined are forbidden"},
      {"String.prototype.charAt.call(12345, 2)", "3"},
      // integer indexes at and past both ends, of a text grown by appends
      // (its characters in a shared store) and of a 16-bit text
      {"var t = 'x'.repeat(299) + 'y'; t += 'a'; t += 'b'; [t.charCodeAt(300), t.charAt(301), t.charCodeAt(302),"
       " t.charAt(302) === '', t.charCodeAt(-1), t.charAt(-1) === '', t.charCodeAt(2147483647), t.charAt(0)].join()",
       "97,b,NaN,true,NaN,true,NaN,x"},
      {"var w = 'a\u0101\uffff'; [w.charCodeAt(1), w.charCodeAt(2), w.charAt(1) === '\u0101', w.charCodeAt(1.9),"
       " w.charCodeAt('2'), units(w.charAt(true)), w.charCodeAt(-2147483648), units(w.at(-1))].join()",
       "257,65535,true,257,65535,101,NaN,ffff"},
  };
  run_cases(cases);
}

// Start positions are clamped to the text, so an empty needle searched from 10 in 'abc' is found
// at 3. For lastIndexOf a NaN position means the end of the text, while -5 becomes 0. The second
// argument of endsWith is the end of the part looked at: 'abc' cut at 2 is 'ab', which ends with
// 'b'.
TEST_F(string_builtin_test, index_of_includes_starts_and_ends) {
  // A true Symbol.match marks an argument as a regular expression, and it is refused. A false
  // value such as 0 lets the object through to toString, and an error thrown by the getter reaches
  // the caller unchanged. In the mixed-width search the second 'ab' starts at index 4, because the
  // first starts at 1, before the given position 2.
  const script_case cases[] = {
      {"'aXa'.lastIndexOf('a', NaN) + '|' + 'aXa'.lastIndexOf('a', -5) + '|' + 'aXa'.lastIndexOf('a', 1.9)", "2|0|0"},
      {"'abc'.indexOf('', 10) + '|' + 'abc'.indexOf('c', -4) + '|' + 'abc'.indexOf('abcd')", "3|2|-1"},
      {"'abcabc'.indexOf('bc', 2) + '|' + 'abcabc'.lastIndexOf('bc') + '|' + 'abc'.lastIndexOf('')", "4|4|3"},
      // a 16-bit string searched for an 8-bit needle and the reverse
      {"'\\u0101ab\\u0101ab'.indexOf('ab', 2) + '|' + 'xxab'.indexOf('\\u0101') + '|' +"
       " 'x\\u0101y'.includes('\\u0101y')",
       "4|-1|true"},
      {"'abc'.endsWith('b', 2) + '|' + 'abc'.startsWith('c', 5) + '|' + 'abc'.startsWith('c', 2) + '|' +"
       " 'abc'.endsWith('abc', undefined) + '|' + 'abc'.includes('c', 3)",
       "true|false|true|true|false"},
      {"'abc'.includes({[Symbol.match]: true})", "!TypeError: regex not supported"},
      {"'abc'.startsWith({[Symbol.match]: 0, toString() { return 'ab'; }})", "true"},
      {"'abc'.endsWith({get [Symbol.match]() { throw new RangeError('m'); }})", "!RangeError: m"},
      {"String.prototype.includes.call(null, 'a')", "!TypeError: null or undefined are forbidden"},
  };
  run_cases(cases);
}

// indexOf and includes agree with a scan one unit at a time on 8-bit
// text: every length to 41, the unit at every position, starts around it,
// units above 0x7F and a unit no 8-bit text holds; replace's search for
// '$' in a long replacement.
TEST_F(string_builtin_test, searches_in_8_bit_text_agree_with_a_scan_unit_by_unit) {
  // Each text is p times 'a', then the unit t, then n - p times 'b', so its length is n + 1.
  // Disagreements are collected in bad as JSON, which puts the failing text, needle and start
  // straight into the failure message; a passing run leaves it empty. What remains comes from the
  // two replace calls: '$$' gives one dollar, making a$[$], and in '$&$' the last dollar has
  // nothing after it and stays, making a$ before the other 32 letters.
  EXPECT_EQ(value("function scan(s, c, from) { for (var i = Math.max(from, 0); i < s.length; i++)"
                  " if (s.charCodeAt(i) == c) return i; return -1; }"
                  " var bad = ''; for (var n = 0; n <= 40; n++) for (var p = 0; p <= n; p++)"
                  " for (var t of ['x', '\\xe9', '\\xff']) { var s = 'a'.repeat(p) + t + 'b'.repeat(n - p);"
                  " for (var q of [t, '\\u0101', 'b']) for (var from of [0, p, p + 1, s.length]) {"
                  " var want = scan(s, q.charCodeAt(0), from);"
                  " if (s.indexOf(q, from) != want || s.includes(q, from) != (want >= 0))"
                  " bad += JSON.stringify([s, q, from]); } }"
                  " bad + 'a$b'.replace('b', '[$$]') + ('a'.repeat(33) + '$').replace('a', '$&$')"),
            "a$[$]a$" + std::string(32, 'a') + "$");
}

// When the argument has a method under the matching symbol, that method does the work and its
// result is returned as it is. The receiver is handed over before any conversion, so a receiver of
// 5 still has the type number. A null receiver is rejected with a different message from the one
// charAt or includes gives, and the tables compare messages exactly.
TEST_F(string_builtin_test, match_search_and_match_all_delegate_through_symbols) {
  // matchAll looks at flags only for an argument that Symbol.match marks as a regular expression.
  // 'gy' contains g and passes, 'y' does not, and null flags fail earlier, when they are to be
  // converted to text.
  const script_case cases[] = {
      {"String.prototype.match.call(null, 'a')", "!TypeError: cannot convert to object"},
      {"String.prototype.search.call(undefined, 'a')", "!TypeError: cannot convert to object"},
      // the method of the symbol gets the pattern as this and the unconverted receiver
      {"var r = {}; r[Symbol.match] = function (s) { return [this === r, typeof s].join(); };"
       "String.prototype.match.call(5, r)",
       "true,number"},
      {"var r = {[Symbol.search](s) { return 's:' + s; }}; 'xy'.search(r)", "s:xy"},
      {"var r = {[Symbol.matchAll](s) { return 'all:' + s; }, [Symbol.match]: true, flags: 'gy'}; 'q'.matchAll(r)",
       "all:q"},
      {"'q'.matchAll({[Symbol.match]: true, flags: 'y', [Symbol.matchAll]() {}})",
       "!TypeError: regexp must have the 'g' flag"},
      {"'q'.matchAll({[Symbol.match]: true, flags: null, [Symbol.matchAll]() {}})",
       "!TypeError: cannot convert to object"},
  };
  run_cases(cases);
}

// A plain string becomes a pattern without the ignore-case flag, so 'xAx' has no match for 'a'.
// matchAll goes on past the first match: the hits in 'xaxa' are at 1 and 3, and their sum is 4.
TEST_F(string_builtin_test, string_patterns_become_regular_expressions) {
  const script_case cases[] = {
      {"var n = 0; for (var m of 'xaxa'.matchAll('a')) n += m.index; n", "4"},
      {"'xaxa'.search('a') + '|' + 'xAx'.match('a') + '|' + 'xax'.match('a').index", "1|null|1"},
  };
  run_cases(cases);
}

// An empty pattern matches before each character and once at the end, so 'ab' gives -a-b- with
// replaceAll, while replace stops after the first match. Matches do not overlap: 'aaaa' holds 'aa'
// twice. A string pattern has no groups, so $1 and $<n> stay as written, while $&, $` and $' stand
// for the match, the text before it and the text after it.
TEST_F(string_builtin_test, replace_and_replace_all_with_string_patterns) {
  // A replacement function gets the match, its position and the whole text: for 'xaxa' that is a,
  // 1 and xaxa, placed between the leading x and the remaining xa. With replaceAll the positions 1
  // and 3 show that they refer to the original text and not to the result built so far. A thrown
  // value that is not an error object appears as "!" and its text.
  const script_case cases[] = {
      {"'ab'.replaceAll('', '-') + '|' + 'ab'.replace('', '-') + '|' + ''.replaceAll('', '-')", "-a-b-|-ab|-"},
      {"'aaa'.replace('a', '$&$&') + '|' + 'abc'.replace('b', '$1') + '|' + 'abc'.replace('b', '$<n>')",
       "aaaa|a$1c|a$<n>c"},
      {"'abc'.replace('b', \"[$`|$'|$$]\") + '|' + 'abc'.replace('x', 'y')", "a[a|c|$]c|abc"},
      {"'a.b.c'.replaceAll('.', '$&$&') + '|' + 'aaaa'.replaceAll('aa', 'b')", "a..b..c|bb"},
      {"'xaxa'.replace('a', function () { return [].slice.call(arguments).join('/'); })",
       "x"
       "a/1/xaxax"
       "a"},
      {"'xaxa'.replaceAll('a', (m, p) => p)", "x1x3"},
      {"String.prototype.replace.call(null, 'a', 'b')", "!TypeError: cannot convert to object"},
      {"'q'.replaceAll({[Symbol.match]: true, flags: 'i'}, '')", "!TypeError: regexp must have the 'g' flag"},
      {"var r = {[Symbol.replace](s, v) { return [this === r, s, v].join(); }}; 'ab'.replace(r, 7)", "true,ab,7"},
      // conversions in order: this, the pattern, then the replacement
      {"var log = []; function o(n) { return {toString() { log.push(n); return n; }}; }"
       "String.prototype.replace.call(o('t'), o('p'), o('r')); log.join()",
       "t,p,r"},
      {"'ab'.replace('a', {toString() { throw new SyntaxError('r'); }})", "!SyntaxError: r"},
      {"'ab'.replace('a', () => { throw 'cb'; })", "!cb"},
  };
  run_cases(cases);
}

// The limit is reduced to an unsigned 32-bit number: -1 becomes 4294967295 and cuts nothing, while
// 4294967297 becomes 1 and keeps one piece. A limit of 0 gives an empty array.
TEST_F(string_builtin_test, split_by_strings) {
  // The empty text is the edge case: split by '' it has no pieces, but split by ',' it is one
  // empty piece. Without a separator the whole text is the single piece. Separators at the ends or
  // side by side leave empty pieces, so 'abab' split by 'ab' gives three of them.
  const script_case cases[] = {
      {"JSON.stringify('a,b,c'.split(',', 2)) + JSON.stringify('a,b,c'.split(','))",
       "[\"a\",\"b\"][\"a\",\"b\",\"c\"]"},
      {"JSON.stringify(''.split('')) + JSON.stringify(''.split(',')) + JSON.stringify('ab'.split())",
       "[][\"\"][\"ab\"]"},
      {"JSON.stringify('ab'.split(',', 0)) + JSON.stringify('abc'.split('')) + JSON.stringify('abc'.split('', 2))",
       "[][\"a\",\"b\",\"c\"][\"a\",\"b\"]"},
      {"JSON.stringify(',a,,b,'.split(',')) + JSON.stringify('abab'.split('ab'))",
       "[\"\",\"a\",\"\",\"b\",\"\"][\"\",\"\",\"\"]"},
      {"JSON.stringify('a,b'.split(',', -1)) + JSON.stringify('a,b'.split(',', 4294967297))", "[\"a\",\"b\"][\"a\"]"},
      {"String.prototype.split.call(undefined, ',')", "!TypeError: cannot convert to object"},
      {"var s = {[Symbol.split](o, l) { return o + '/' + l; }}; 'xy'.split(s, 3)", "xy/3"},
      // the limit is converted before the separator
      {"var log = []; 'a'.split({toString() { log.push('sep'); return ','; }},"
       " {valueOf() { log.push('lim'); return 1; }}); log.join()",
       "lim,sep"},
  };
  run_cases(cases);
}

// The three methods treat odd ranges differently. substr takes a start and a length, so -3 and 2
// on 'abcdef' start at index 3 and give 'de'. substring turns negative numbers and NaN into 0 and
// swaps its bounds when they are reversed, so 2 and 0 give 'ab'. slice counts negative bounds from
// the end and does not swap, so 2 and 1 give the empty string.
TEST_F(string_builtin_test, substring_substr_and_slice) {
  const script_case cases[] = {
      {"'abcdef'.substr(-3, 2) + '|' + 'abcdef'.substr(2) + '|' + 'abcdef'.substr(-10, 2) + '|' +"
       " 'abc'.substr(1, -1) + '|'",
       "de|cdef|ab||"},
      {"'abc'.substring(2, 0) + '|' + 'abc'.substring(-1, 9) + '|' + 'abc'.substring(NaN, 1)", "ab|abc|a"},
      {"'abc'.slice(2, 1) + '|' + 'abc'.slice(-2) + '|' + 'abc'.slice(0, -1) + '|' + 'abc'.slice(-9, Infinity)",
       "|bc|ab|abc"},
      // a substring of a 16-bit string that fits in 8 bits behaves the same
      {"var s = 'ab\\u0100'.slice(0, 2); s + s.length + (s === 'ab')", "ab2true"},
  };
  run_cases(cases);
}

// Lengths are limited below 2 ** 30: 'ab' repeated 2 ** 29 times would have exactly that many
// units and is refused. An empty text or an empty filler cannot grow the result, so those cases
// return normally even with a huge count.
TEST_F(string_builtin_test, repeat_and_pad) {
  // The filler is repeated and then cut to the room left: three missing characters filled from
  // '12' are 121. An undefined filler means spaces, and a target no longer than the text returns
  // the text as it was. Padding the 8-bit 'a' with a 16-bit filler must widen the result.
  const script_case cases[] = {
      {"'abc'.repeat(0) === '' && 'ab'.repeat(3) === 'ababab' && 'x'.repeat(4) === 'xxxx'", "true"},
      {"'abc'.repeat(-1)", "!RangeError: invalid repeat count"},
      {"'abc'.repeat(Infinity)", "!RangeError: invalid repeat count"},
      {"''.repeat(2147483647).length", "0"},
      {"'ab'.repeat(2 ** 29)", "!InternalError: string too long"},
      {"units('\\u0101b'.repeat(2))", "101 62 101 62"},
      {"'abc'.padStart(2) + '|' + 'abc'.padEnd(6, '12') + '|' + 'abc'.padStart(6, '12') + '|' + 'abc'.padStart(5)",
       "abc|abc121|121abc|  abc"},
      {"'abc'.padStart(10, '') + '|' + 'abc'.padEnd(5, undefined) + '|' + 'a'.padEnd(4, '\\u0101')",
       "abc|abc  |a\u0101\u0101\u0101"},
      {"'a'.padStart(2 ** 30)", "!InternalError: string too long"},
      {"'a'.padStart(2 ** 30, '')", "a"},
  };
  run_cases(cases);
}

// White space here includes the no-break space, the byte order mark, the line separator and the
// ideographic space. Printing through JSON makes the blanks left on the untrimmed side visible.
TEST_F(string_builtin_test, trims) {
  // trimLeft and trimRight are the same function objects as trimStart and trimEnd, which is why
  // the name read through trimLeft is trimStart.
  const script_case cases[] = {
      {"JSON.stringify([' \\t a b \\n\\u00a0'.trimStart(), ' a \\ufeff'.trimEnd(), '\\u2028 a\\u3000'.trim()])",
       "[\"a b \\n\u00a0\",\" a\",\"a\"]"},
      {"' \\n\\t '.trim() === '' && ' '.trimEnd() === ''", "true"},
      {"String.prototype.trimLeft === String.prototype.trimStart &&"
       " String.prototype.trimRight === String.prototype.trimEnd",
       "true"},
      {"String.prototype.trimLeft.name + '|' + String.prototype.trim.length", "trimStart|0"},
  };
  run_cases(cases);
}

// A capital sigma becomes the final form 3c2 when a cased letter stands before it and none
// follows; otherwise it becomes 3c3. Looking ahead skips the full stop and the combining accent,
// so the B after them still counts as following, whereas a space ends the word.
TEST_F(string_builtin_test, case_conversion_and_final_sigma) {
  // One unit may turn into two, so a result can be longer than its source: the sharp s becomes 53
  // 53, 149 becomes 2bc 4e and 130 becomes 69 307.
  const script_case cases[] = {
      {"units('\\u03a3'.toLowerCase())", "3c3"},
      {"units('A\\u03a3'.toLowerCase()) + '|' + units('A\\u03a3 b'.toLowerCase())", "61 3c2|61 3c2 20 62"},
      {"units('A\\u03a3B'.toLowerCase()) + '|' + units('A\\u03a3.\\u0301B'.toLowerCase())",
       "61 3c3 62|61 3c3 2e 301 62"},
      // case-ignorable code points before the sigma are skipped
      {"units('A.\\u03a3'.toLowerCase()) + '|' + units(' \\u03a3'.toLowerCase())", "61 2e 3c2|20 3c3"},
      {"units('\\u00df\\u0149'.toUpperCase()) + '|' + units('\\u0130'.toLowerCase())", "53 53 2bc 4e|69 307"},
      // code points above U+FFFF go through as pairs; lone surrogates stay
      {"units('\\ud801\\udc00\\ud801'.toLowerCase()) + '|' + units('\\ud801\\udc28'.toUpperCase())",
       "d801 dc28 d801|d801 dc00"},
      {"'aBc'.toLocaleUpperCase() + 'DeF'.toLocaleLowerCase() + ''.toUpperCase()", "ABCdef"},
      {"String.prototype.toUpperCase.call(null)", "!TypeError: null or undefined are forbidden"},
  };
  run_cases(cases);
}

// The pair 1e9b 323 tells the four forms apart. Decomposing puts the dot below (323) ahead of the
// dot above (307), the compatibility forms also turn the long s (17f) into a plain s (73), and
// NFKC then composes the three into 1e69. The musical note stays decomposed even under NFC, so two
// surrogate pairs come out where one went in.
TEST_F(string_builtin_test, normalize_forms_and_names) {
  // Without an argument, or with undefined, the form is NFC. Names must match exactly in case and
  // length; the one with a NUL behind NFC shows that the comparison may not stop at a terminator.
  const script_case cases[] = {
      {"units('\\u1e9b\\u0323'.normalize('NFC')) + '|' + units('\\u1e9b\\u0323'.normalize('NFD'))",
       "1e9b 323|17f 323 307"},
      {"units('\\u1e9b\\u0323'.normalize('NFKC')) + '|' + units('\\u1e9b\\u0323'.normalize('NFKD'))",
       "1e69|73 323 307"},
      {"units('e\\u0301'.normalize()) + '|' + units('e\\u0301'.normalize(undefined))", "e9|e9"},
      {"units('\\ud834\\udd5e'.normalize('NFC')) + '|' + units(''.normalize())", "d834 dd57 d834 dd65|"},
      {"'a'.normalize('nfc')", "!RangeError: bad normalization form"},
      {"'a'.normalize('NFC ')", "!RangeError: bad normalization form"},
      {"'a'.normalize('NFC\\0')", "!RangeError: bad normalization form"},
      {"'a'.normalize('NF')", "!RangeError: bad normalization form"},
      {"String.prototype.normalize.length", "0"},
  };
  run_cases(cases);
}

// Between two 8-bit texts the result is -1, 0 or 1: 'a' against 'c' gives -1 although the units
// differ by 2. Once a 16-bit text takes part, the result is the difference of the first units that
// differ: 98 - 257 is -159. Callers can rely on the sign alone.
TEST_F(string_builtin_test, locale_compare_quote_and_html) {
  // The HTML methods wrap the text in a tag, and those with an attribute write a double quote in
  // its value as &quot;. They refuse a missing argument or null instead of printing it, while big
  // ignores the argument it is given.
  const script_case cases[] = {
      {"'ab'.localeCompare('ab') + '|' + 'ab'.localeCompare('abc') + '|' + 'abc'.localeCompare('ab') + '|' +"
       " 'a'.localeCompare('c')",
       "0|-1|1|-1"},
      {"'\\u0101'.localeCompare('\\u0103') + '|' + 'b'.localeCompare('\\u0101')", "-2|-159"},
      {"'a\"\\n\\u0001\\ud800\\\\'.__quote()", "\"a\\\"\\n\\u0001\\ud800\\\\\""},
      {"'x'.anchor('a\"b') + 'x'.big(1) + 'x'.bold() + 'x'.fixed() + 'x'.fontsize(7)",
       "<a name=\"a&quot;b\">x</a><big>x</big><b>x</b><tt>x</tt><font size=\"7\">x</font>"},
      {"'x'.link()", "!TypeError: null or undefined are forbidden"},
      {"'x'.fontcolor(null)", "!TypeError: null or undefined are forbidden"},
      {"'x'.sub() + 'x'.sup() + 'x'.strike() + 'x'.small() + 'x'.italics() + 'x'.blink() + 'x'.link('u')",
       "<sub>x</sub><sup>x</sup><strike>x</strike><small>x</small><i>x</i><blink>x</blink><a href=\"u\">x</a>"},
      // the receiver is converted before the argument
      {"var log = []; String.prototype.anchor.call({toString() { log.push('t'); return 't'; }},"
       " {toString() { log.push('a'); return 'a'; }}); log.join()",
       "t,a"},
  };
  run_cases(cases);
}

// Texts built by appends share growing character stores: every value keeps
// the characters it had whatever is appended to it or to a string sharing
// its store later. `big` is 300 characters, past the length where appends
// start sharing.
TEST_F(string_builtin_test, AppendedStringsKeepTheirValues) {
  // The final y marks where the shared base ends, so a slice of the last few characters shows both
  // the border and what was appended after it.
  ASSERT_EQ(value("var big = 'x'.repeat(299) + 'y'; big.length"), "300");
  // In the branching case b takes the room behind a, so c must get its own copy; writing '2' in
  // place would turn b from y01 into y02. The same happens again with d and e behind b. Appending
  // the euro sign moves 8-bit text to 16-bit units, and the later 'b' must be stored in that
  // width. The number case has 257 digits before e-250, about 1.1 million, just above the bound.
  // The JSON text has 200 ones and a final 2, hence 201 elements.
  const script_case cases[] = {
      // an older value stays as it was after the text it was taken from grows
      {"var s = big + 'a'; var t = s; s += 'b'; s += 'c'; t.slice(-3) + '|' + s.slice(-3) + '|' + t.length",
       "xya|abc|301"},
      // two appends to the same value: the second cannot use the shared room
      {"var a = big + '0'; var b = a + '1'; var c = a + '2'; var d = b + '3'; var e = b + '4';"
       " [a, b, c, d, e].map(function (v) { return v.slice(-3); }).join()",
       "xy0,y01,y02,013,014"},
      // a wide character appended to 8-bit text, then 8-bit text to wide
      {"var w = big + 'a'; w += '\u20ac'; w += 'b'; units(w.slice(-4)) + '|' + w.length", "79 61 20ac 62|303"},
      {"var w = big + '\u0101'; w += 'a'; w += '\u0102'; units(w.slice(-3))", "101 61 102"},
      // store strings as property keys, map keys, numbers and pattern input
      {"var k = big + 'k'; k += '1'; var o = {}; o[k] = 1; k += '2'; o[k] = 2;"
       " o[big + 'k1'] + '|' + o[big + 'k12'] + '|' + Object.keys(o).length",
       "1|2|2"},
      {"var k = big + 'k'; k += 'm'; var m = new Map([[k, 7]]); k += 'n'; m.get(big + 'km') + '|' + m.has(k)",
       "7|false"},
      {"var n = '1'.repeat(255) + '2'; n += '3'; n += 'e-250'; (Number(n) > 1e6) + '|' + (n == n + '')", "true|true"},
      {"var r = big + 'q'; r += 'ab'; r += 'c'; /y(q.*)$/.exec(r)[1] + '|' + r.indexOf('qabc')", "qabc|300"},
      {"var j = '[' + '1,'.repeat(200); j += '2'; j += ']'; JSON.parse(j).length", "201"},
      // comparison and equality against flat copies
      {"var p = big + 'p'; p += 'z'; (p === big + 'pz') + '|' + (p < big + 'q') + '|' + (p > big)", "true|true|true"},
  };
  run_cases(cases);
}

// `s += t` and `s = s + t` store the sum back into the slot the text was
// read from, so a text held only there grows in place: every other holder
// (a second variable, the caller, an arguments object, a closure, a
// different target of the sum) keeps the value it had. The parts come from
// an array so that the compiler keeps the general addition.
TEST_F(string_builtin_test, AppendsStoredBackKeepOtherHoldersValues) {
  // Script variables stay defined for the cases below. P[3] is the wide part, which forces 8-bit
  // text to change its width in the middle of a run of appends.
  ASSERT_EQ(value("var big = 'x'.repeat(299) + 'y'; var P = ['a', 'b', 'c', '\u20ac']; big.length"), "300");
  // Tracing the third case: s starts with 301 characters, the two sums have 302 and 303, and n is
  // 605. Where the right operand assigns s, the left operand has already been read, so the result
  // still has 303 characters and does not start from 'z'. An arguments object in sloppy mode
  // follows its parameter and shows abc, whereas in strict mode it keeps the text passed in,
  // ending in ya. In the generator, keep stays at 301 while two steps bring s to 303.
  const script_case cases[] = {
      // locals of each store form: the first four, later ones, a kept sum
      {"(function () { var s = big; s += P[0]; var keep = s; s += P[1]; s = s + P[2];"
       " return keep.slice(-2) + '|' + s.slice(-4); })()",
       "ya|yabc"},
      {"(function () { var a, b, c, d, e, s = big + P[0]; s += P[1]; var keep = s; s += P[2];"
       " return keep.slice(-3) + '|' + s.slice(-4) + '|' + keep.length; })()",
       "yab|yabc|302"},
      {"(function () { var s = big + P[0]; var n = (s += P[1]).length; var keep = s; n += (s += P[2]).length;"
       " return keep.slice(-2) + '|' + s.slice(-2) + '|' + n; })()",
       "ab|bc|605"},
      // the sum stored into another variable leaves the operand as it was
      {"(function () { var s = big + P[0]; s += P[1]; var u; u = s + P[2]; var w = s + P[3];"
       " return s.slice(-2) + '|' + u.slice(-3) + '|' + units(w.slice(-2)) + '|' + s.length; })()",
       "ab|abc|62 20ac|302"},
      // the variable read again inside the right operand
      {"(function () { var s = big + P[0], keep; s += P[1]; s += (keep = s, P[2]);"
       " return keep.slice(-2) + '|' + s.slice(-3); })()",
       "ab|abc"},
      {"(function () { var s = big + P[0]; s += P[1]; var old = s; s = s + (s = 'z', P[2]);"
       " return old.slice(-2) + '|' + s.slice(-3) + '|' + s.length; })()",
       "ab|abc|303"},
      // parameters: the caller's text, mapped and unmapped arguments
      {"function app(s) { s += P[1]; s += P[2]; return s; } var c = big + P[0]; c += P[1];"
       " app(c).slice(-4) + '|' + c.slice(-2)",
       "abbc|ab"},
      {"function mapped(s) { var a = arguments; s += P[1]; s += P[2]; return a[0].slice(-3) + '|' + s.slice(-3); }"
       " mapped(big + P[0])",
       "abc|abc"},
      {"function unmapped(s) { 'use strict'; var a = arguments; s += P[1]; s += P[2];"
       " return a[0].slice(-2) + '|' + s.slice(-3); } unmapped(big + P[0])",
       "ya|abc"},
      // closure variables, with a second closure holding an older value
      {"(function () { var s = big + P[0], kept = []; function add(p) { s += p; } function keep() { kept.push(s); }"
       " add(P[1]); keep(); add(P[2]); add(P[3]); keep();"
       " return kept.map(function (v) { return units(v.slice(-3)); }).join() + '|' + s.length; })()",
       "79 61 62,62 63 20ac|304"},
      {"(function () { let s = big + P[0]; let f = function () { return s; }; s += P[1]; const k = f(); s += P[2];"
       " return k.slice(-2) + '|' + f().slice(-3); })()",
       "ab|abc"},
      // a generator's frame between its steps
      {"function* g() { var s = big + P[0]; var keep = s; while (true) { s += P[1]; yield keep.length + ':' +"
       " s.length; } } var it = g(); it.next(); it.next().value",
       "301:303"},
  };
  run_cases(cases);
}

// The characters of a String object are enumerable properties that can be neither written nor
// deleted. Redefining one with the value it already has succeeds, since nothing changes; another
// value or another attribute is refused. Indexes past the end are ordinary properties, and
// deleting one that does not exist answers true.
TEST_F(string_builtin_test, string_objects_and_their_indexes) {
  // Object.keys gives 0125: three characters and the assigned 5. The 6 is missing because
  // defineProperty makes a property non-enumerable unless told otherwise. String called as a
  // function accepts a symbol, but as a constructor it refuses one. With Reflect.construct the
  // prototype comes from the third argument, while the text and its length still work.
  const script_case cases[] = {
      {"var d = Object.getOwnPropertyDescriptor(new String('abc'), 1);"
       "[d.value, d.enumerable, d.writable, d.configurable].join()",
       "b,true,false,false"},
      {"var s = new String('abc'); Object.defineProperty(s, 1, {value: 'b'}); s[1]", "b"},
      {"Object.defineProperty(new String('abc'), 1, {value: 'x'})", "!TypeError: property is not configurable"},
      {"Object.defineProperty(new String('abc'), 1, {enumerable: false})", "!TypeError: property is not configurable"},
      {"var s = new String('abc'); [delete s[1], delete s[5], s[1]].join()", "false,true,b"},
      {"'use strict'; var s = new String('abc'); s[0] = 'z'", "!TypeError: '0' is read-only"},
      {"var s = new String('abc'); s[5] = 'q'; Object.defineProperty(s, 6, {value: 1}); [s[5], s[6],"
       " Object.keys(s).join('')].join()",
       "q,1,0125"},
      {"var s = new String('ab'); Object.getOwnPropertyNames(s).join() + '|' + s.length + '|' +"
       " Object.getOwnPropertyDescriptor(s, 'length').writable",
       "0,1,length|2|false"},
      {"Object.prototype.toString.call(String.prototype) + String.prototype.length +"
       " (String.prototype.valueOf() === '')",
       "[object String]0true"},
      {"String() === '' && String(Symbol('d')) === 'Symbol(d)' && String(12) === '12'", "true"},
      {"new String(Symbol('d'))", "!TypeError: cannot convert symbol to string"},
      {"function F() {} F.prototype = Object.create(String.prototype);"
       "var s = Reflect.construct(String, ['q'], F); (protoOf(s) === F.prototype) + s.toString() + s.length",
       "trueq1"},
  };
  run_cases(cases);
}

// fromCharCode drops the fraction and keeps the low 16 bits: 65.9 is A, 65536 + 66 is B, -1 is
// ffff and -65535 is 1. fromCodePoint does not wrap: after conversion to a number, a negative
// value, a fraction, NaN or a value above 10ffff is an error.
TEST_F(string_builtin_test, statics_and_to_string) {
  // String.raw puts a substitution between two neighbouring pieces. With three pieces and one
  // value the second gap stays empty, giving a1bc; with two pieces the values after the first are
  // ignored, giving x1y. Any object with a length and indexes serves as raw. toString and valueOf
  // accept a string or a String object and do not convert other receivers, so 5 is refused.
  const script_case cases[] = {
      {"String.fromCharCode(65.9, 65536 + 66) + String.fromCharCode() + '|' + units(String.fromCharCode(-1))",
       "AB|ffff"},
      // one integer: the code unit's string, either width
      {"[66 + 65536, 0x100, 0, -65535, 0xe9].map(function (c) { return units(String.fromCharCode(c)); }).join('|') +"
       " '|' + (String.fromCharCode(97) === 'a') + (String.fromCharCode(0x3b1) === '\\u03b1')",
       "42|100|0|1|e9|truetrue"},
      {"units(String.fromCodePoint(0x1f600, 97)) + '|' + String.fromCodePoint('65', 66.0)", "d83d de00 61|AB"},
      {"String.fromCodePoint(-1)", "!RangeError: invalid code point"},
      {"String.fromCodePoint(1.5)", "!RangeError: invalid code point"},
      {"String.fromCodePoint(0x110000)", "!RangeError: invalid code point"},
      {"String.fromCodePoint(NaN)", "!RangeError: invalid code point"},
      {"String.fromCodePoint({valueOf() { throw new EvalError('v'); }})", "!EvalError: v"},
      {"String.raw({raw: ['a', 'b', 'c']}, 1) + '|' + String.raw({raw: {length: 2, 0: 'x', 1: 'y'}}, 1, 2, 3)",
       "a1bc|x1y"},
      {"String.raw`a\\n${1}b` + '|' + String.raw({raw: []}, 1) + '|'", "a\\n1b||"},
      {"String.raw({})", "!TypeError: cannot convert to object"},
      {"String.prototype.toString.call(5)", "!TypeError: not a string"},
      {"String.prototype.valueOf.call(new String('w')) + String.prototype.toString.call('v')", "wv"},
      {"String.prototype.toString.call({})", "!TypeError: not a string"},
      {"String.fromCharCode.length + String.fromCodePoint.length + String.raw.length + String.length", "4"},
  };
  run_cases(cases);
}

// Iteration goes by code points: a surrogate pair comes out as one item of two units, and a lone
// surrogate as an item of its own.
TEST_F(string_builtin_test, string_iterator) {
  // The iterator's prototype inherits from the same object as that of array iterators. The second
  // and third call of next both report done, so a finished iterator stays finished; join prints
  // the undefined value as nothing, which leaves the two commas side by side.
  const script_case cases[] = {
      {"var r = []; for (var c of 'a\\ud83d\\ude00\\ud800b') r.push(units(c)); r.join('|')", "61|d83d de00|d800|62"},
      {"var it = 'ab'[Symbol.iterator](); var p = Object.getPrototypeOf(it);"
       "[p[Symbol.toStringTag], Object.getPrototypeOf(p) === Object.getPrototypeOf([][Symbol.iterator]().__proto__)]"
       ".join()",
       "String Iterator,true"},
      {"var it = 'a'[Symbol.iterator](); var a = it.next(), b = it.next(), c = it.next();"
       "[a.value, a.done, b.value, b.done, c.done].join()",
       "a,false,,true,true"},
      {"var it = 'a'[Symbol.iterator](); it.next.call({})", "!TypeError: String Iterator object expected"},
      {"String.prototype[Symbol.iterator].call(null)", "!TypeError: null or undefined are forbidden"},
  };
  run_cases(cases);
}

// A change to the set of named methods has to change the count of 51 too. Properties under
// symbols, such as the iterator, are not part of it, since getOwnPropertyNames lists string names
// only.
TEST_F(string_builtin_test, prototype_table_shape) {
  // The digits in 111221011 are the length properties in the order of the names: at, indexOf and
  // padEnd have 1, replaceAll and substr 2, anchor 1, big 0, localeCompare and __quote 1.
  const script_case cases[] = {
      // the table's 49 names, normalize and constructor
      {"Object.getOwnPropertyNames(String.prototype).length", "51"},
      {"var d = Object.getOwnPropertyDescriptor(String.prototype, 'split');"
       "[d.writable, d.enumerable, d.configurable, String.prototype.split.length].join()",
       "true,false,true,2"},
      {"['at', 'indexOf', 'padEnd', 'replaceAll', 'substr', 'anchor', 'big', 'localeCompare', '__quote']"
       ".map(n => String.prototype[n].length).join('')",
       "111221011"},
      {"var d = Object.getOwnPropertyDescriptor(String.prototype, 'length'); [d.writable, d.configurable].join()",
       "false,true"},
  };
  run_cases(cases);
}

// Every line of the Unicode normalization conformance file, all four forms,
// through String.prototype.normalize (surrogate pairs in and out).
TEST_F(string_builtin_test, normalization_conformance_file) {
  // the package ships the file compressed
  std::string text;
  // Error output is discarded, so a missing file or tool shows up merely as empty text or a
  // failing exit status.
  if (FILE* f = popen("bzcat /usr/share/unicode/NormalizationTest.txt.bz2 2>/dev/null", "r")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
    // A failing status also throws away text already read, so a partly unpacked file is not taken
    // for the whole one.
    if (pclose(f) != 0) text.clear();
  }
  if (text.empty()) GTEST_SKIP() << "the unicode-data package is not installed";
  std::istringstream in(text);
  // A field is a list of hexadecimal code points separated by spaces; reading stops when no
  // further number can be read.
  auto to_utf16 = [](const std::string& field) {
    std::u16string s;
    std::istringstream ss(field);
    unsigned cp;
    while (ss >> std::hex >> cp) {
      // Code points from 0x10000 up take two units. For 1d15e the remainder is d15e: its upper
      // bits give 34 and so d834, its lower ten bits give 15e and so dd5e.
      if (cp >= 0x10000) {
        s += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        s += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        s += static_cast<char16_t>(cp);
      }
    }
    return s;
  };
  // The length counts 16-bit units, not code points. The caller owns the new string and has to
  // free it.
  auto make = [&](const std::u16string& s) { return js_new_string16_len(ctx, s.data(), static_cast<int>(s.size())); };
  // The value is borrowed and not freed here. A result that is not a string, such as an exception,
  // counts as a mismatch.
  auto same = [&](JSValueConst v, const std::u16string& want) {
    if (!JS_IsString(v)) return false;
    JSString* p = JS_VALUE_GET_STRING(v);
    // Comparing lengths first keeps the index within want in the loop below. Reading through
    // string_get works for 8-bit and 16-bit results alike.
    if (p->len != want.size()) return false;
    for (uint32_t i = 0; i < p->len; i++)
      if (static_cast<char16_t>(string_get(p, i)) != want[i]) return false;
    return true;
  };
  // The order matters: the index into this array also selects the expected column below.
  const char* forms[4] = {"NFC", "NFD", "NFKC", "NFKD"};
  JSValue names[4];
  // The four names are created once, reused as the argument of the calls and freed after the loop.
  for (int f = 0; f < 4; f++) names[f] = JS_NewString(ctx, forms[f]);
  JSAtom normalize = JS_NewAtom(ctx, "normalize");
  std::string line;
  int lines = 0, failures = 0;
  while (std::getline(in, line)) {
    // Blank lines, comments and the headings that start with @ carry no test data.
    if (line.empty() || line[0] == '#' || line[0] == '@') continue;
    std::vector<std::u16string> c;
    std::istringstream ls(line);
    std::string field;
    // Reading stops after five fields, so the remark that follows them on a line is left alone.
    for (int i = 0; i < 5 && std::getline(ls, field, ';'); i++) c.push_back(to_utf16(field));
    if (c.size() != 5) continue;
    lines++;
    // the sources and expected columns of each form (c1..c5 are c[0]..c[4])
    const int expect[4] = {1, 2, 3, 4};
    // Four forms times five source columns make 20 calls per line of data.
    for (int f = 0; f < 4; f++) {
      // NFC and NFD apply to c1..c3 and give c2/c3; on c4, c5 they give c4/c5.
      // NFKC and NFKD map all five columns to c4/c5.
      for (int src = 0; src < 5; src++) {
        int want = expect[f];
        // The exception for the last two columns: NFC of column 4 or 5 must give c[3], and NFD
        // must give c[4]. For NFKC and NFKD the table above already holds 3 and 4.
        if (f < 2 && src >= 3) want = f == 0 ? 3 : 4;
        JSValue s = make(c[src]);
        // The method is looked up on the string value itself, so the call takes the same way as
        // one from a script.
        JSValue r = JS_Invoke(ctx, s, normalize, 1, &names[f]);
        // The counter goes up only on a mismatch, because the right side of && is not evaluated
        // otherwise. The total covers the mismatches found, but only the first five are printed.
        // The source index is raised by one to match the file's numbering, which starts at 1.
        if (!same(r, c[want]) && ++failures <= 5) ADD_FAILURE() << forms[f] << " of column " << src + 1 << ": " << line;
        // Source and result are released in each round; with 20 calls a line, anything kept would
        // pile up quickly.
        JS_FreeValue(ctx, r);
        JS_FreeValue(ctx, s);
      }
    }
  }
  for (JSValue n : names) JS_FreeValue(ctx, n);
  JS_FreeAtom(ctx, normalize);
  // Guards against an empty success: if the lines were skipped or no longer parsed, there would be
  // no failures to count either.
  EXPECT_GT(lines, 19000);
  EXPECT_EQ(failures, 0);
}

}  // namespace
