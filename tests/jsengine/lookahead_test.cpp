// The parser's bracket look-ahead and its memory of answers: a bracket that
// an enclosing look-ahead has already read through is answered from memory,
// so every form whose parse rests on a look-ahead (arrow heads, destructuring
// targets, rest elements, the kind of a for statement, no line break before
// "=>") must read the same whether or not brackets enclose it.
#include <string>

#include "engine/jsengine/compiler/js_skip_memo.h"
#include "tests/jsengine/bytecode_dump.h"
#include "tests/jsengine/script_support.h"

namespace {

using jstest::compile_error;

// Wrappings of a function body: alone, then inside brackets that the parser
// scans ahead through before it reaches the body (an array literal, an
// object literal, a parenthesised arrow, a destructuring default).
const char* const wrappings[][2] = {
    {"(function () { ", " })()"},
    {"[{ k: [(function () { ", " })()] }][0].k[0]"},
    {"((() => ({ v: (function () { ", " })() }))()).v"},
    {"(function () { var { w = (function () { ", " })() } = {}; return w; })()"},
};

struct body_row {
  const char* body;
  const char* value;
};

const body_row body_rows[] = {
    // the kind of a for statement: semicolons directly inside its brackets
    {"var s = 0; for (var i = 0; i < 3; i++) s += i; return s;", "3"},
    {"var s = ''; for (var k of [function () { a; b; }]) s += typeof k; return s;", "function"},
    {"var s = ''; for (var k in { x: 1, y: 2 }) s += k; return s;", "xy"},
    {"for (let [k, v] of [[1, 2]]) return k + v;", "3"},
    {"var n = 0; for (var [i, j] = [0, 4]; i < j; i++) n++; return n;", "4"},
    // destructuring targets and rest elements
    {"var a = 1, b = 2; [a, b] = [b, a]; return a + ',' + b;", "2,1"},
    {"var o = { p: 1, q: 2, r: 3 }, p, rest; ({ p, ...rest } = o); return p + ':' + Object.keys(rest).join('');",
     "1:qr"},
    {"var { p, ...rest } = { p: 1, q: [...'ab'] }; return p + rest.q.join('');", "1ab"},
    {"var [x, ...ys] = [1, 2, 3]; return ys.length;", "2"},
    {"var f = ({ a, b: [c, ...d] }) => a + c + d.length; return f({ a: 1, b: [2, 3, 4] });", "5"},
    // arrow heads and plain parentheses
    {"return ((a, b) => a * b)(6, 7);", "42"},
    {"var f = (x) => x + 1; return f(1);", "2"},
    {"return (function (a) { return (a); })(5) + (1, 2);", "7"},
    {"var g = (a = (b) => b * 3) => a(2); return g();", "6"},
    // template substitutions with brackets of their own
    {"return `${(x => x * 2)(4)}`;", "8"},
    {"return `a${ { k: 1 }.k }b${ [2][0] }c`;", "a1b2c"},
    // a regular expression holding a closing bracket
    {"var r = (/[)\\]}]/).source; return (r => r.length)(r);", "6"},
};

class lookahead : public jstest::script_fixture {};

TEST_F(lookahead, forms_read_the_same_inside_enclosing_brackets) {
  for (const body_row& row : body_rows) {
    for (const auto& w : wrappings) {
      std::string src = std::string(w[0]) + row.body + w[1];
      EXPECT_EQ(value(src), row.value) << src;
    }
  }
}

// Errors that only the look-ahead's answer reveals stay errors, with the
// same message and line, wherever the form stands.
TEST_F(lookahead, errors_are_the_same_inside_enclosing_brackets) {
  const char* bodies[] = {
      "var f = (x)\n=> x;",          "var f = (a, b)\n=> a;",  "for (var k of [0]; ;) ;",
      "'use strict'; return (010);", "({ a, ...b, c } = {});",
  };
  for (const char* body : bodies) {
    std::string alone = compile_error(ctx, std::string("(function () { ") + body + " })()");
    ASSERT_NE(alone, "ok") << body;
    for (const auto& w : wrappings) {
      std::string src = std::string(w[0]) + body + w[1];
      EXPECT_EQ(compile_error(ctx, src), alone) << src;
    }
  }
}

// A bracket read through in one lexical context is read again in another:
// outside an async function "await" is a name and "/" after it divides, so
// the enclosing scan reads "'/) + '" as a string, closes the bracket at the
// next ")" and sees "=>"; inside the function "/'/" is a regular expression,
// the bracket closes at the first ")" and is no arrow head.
TEST_F(lookahead, another_lexical_context_reads_the_bracket_again) {
  EXPECT_EQ(value("var out; var g = (function () { return async function () { return (await /'/) + ')=>'; }; });"
                  "g()().then(function (r) { out = r; }); 0"),
            "0");
  ASSERT_EQ(dvjs_run::drain_jobs(rt, nullptr), 0);
  EXPECT_EQ(value("out"), "/'/)=>");
  // a legacy octal is an error in strict code only
  EXPECT_EQ(compile_error(ctx, "([function () { 'use strict'; return (010); }])"),
            compile_error(ctx, "(function () { 'use strict'; return (010); })"));
  EXPECT_EQ(compile_error(ctx, "([function () { return (010); }])"), "ok");
}

// A JSX variable binding is compiled from text the compiler makes for it in
// a block of its own; two bindings of one length get the same block, so an
// answer kept by offset there would answer the second from the first's text.
TEST_F(lookahead, text_of_the_compilers_own_keeps_no_answers) {
  EXPECT_EQ(compile_error(ctx, "<p var={[a][00]}/>; <p var={[a]=[b]}/>"), "ok");
  EXPECT_EQ(compile_error(ctx, "<p var={(a)[0]}/>; <p var={(a)=>b}/>"), compile_error(ctx, "<p var={(a)=>b}/>"));
}

TEST_F(lookahead, the_memory_finds_what_it_kept_by_position_and_context) {
  JSSkipMemo m{};
  EXPECT_EQ(js_skip_memo_find(&m, 0, 0), nullptr);
  // enough answers to grow the table several times; position 0 included
  for (size_t pos = 0; pos < 1000; pos++) {
    JSSkipMemoAnswer a{static_cast<int>(pos), static_cast<int>(pos % 8), pos % 3 == 0};
    js_skip_memo_add(ctx, &m, pos * 7, static_cast<uint32_t>(pos % 2), a);
  }
  EXPECT_EQ(m.count, 1000u);
  for (size_t pos = 0; pos < 1000; pos++) {
    const JSSkipMemoAnswer* a = js_skip_memo_find(&m, pos * 7, static_cast<uint32_t>(pos % 2));
    ASSERT_NE(a, nullptr) << pos;
    EXPECT_EQ(a->tok, static_cast<int>(pos));
    EXPECT_EQ(a->bits, static_cast<int>(pos % 8));
    EXPECT_EQ(a->line_break, pos % 3 == 0);
    // the other context, and a position between two kept ones, find nothing
    EXPECT_EQ(js_skip_memo_find(&m, pos * 7, static_cast<uint32_t>(1 - pos % 2)), nullptr);
    EXPECT_EQ(js_skip_memo_find(&m, pos * 7 + 3, static_cast<uint32_t>(pos % 2)), nullptr);
  }
  // the same key again replaces its answer
  js_skip_memo_add(ctx, &m, 14, 0, JSSkipMemoAnswer{-5, 1, false});
  EXPECT_EQ(m.count, 1000u);
  EXPECT_EQ(js_skip_memo_find(&m, 14, 0)->tok, -5);
  js_skip_memo_free(ctx, &m);
  EXPECT_EQ(js_skip_memo_find(&m, 14, 0), nullptr);
}

}  // namespace
