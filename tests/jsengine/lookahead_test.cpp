// The parser's bracket look-ahead and its memory of answers: a bracket that
// an enclosing look-ahead has already read through is answered from memory,
// so every form whose parse rests on a look-ahead (arrow heads, destructuring
// targets, rest elements, the kind of a for statement, no line break before
// "=>") must read the same whether or not brackets enclose it.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/jsengine/compiler/js_bracket_scan.h"
#include "engine/jsengine/compiler/js_skip_memo.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"
#include "tests/jsengine/builtin_case_table.h"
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
    {"var s = ''; for (var k in { ';': 1, b: function () { return 1; } }) s += k; return s;", ";b"},
    {"var s = ''; for (var k in { a: `${1};` }) s += k; return s;", "a"},
    {"var n = 0; for (var i = 0x1; i < 0b11; i++) n++; return n;", "2"},
    // parameter expressions, from an "=" in the list
    {"function f(a, b = () => a) { var a = 2; return [a, b()].join(); } return f(1);", "2,1"},
    {"function f(a, { b } = { b: a }) { var a = 3; return a + b; } return f(1);", "4"},
    {"function f(a /* = */, b) { var a; return f.length + a + b; } return f(1, 2);", "5"},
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

// A parenthesised expression whose text cannot be a parameter list is read
// without the look-ahead; followed by "=>" it still fails with the error the
// parameters' reading gives (the first line of each row is the text's own
// test, the expected error that of "x = (<group>) => 1").
struct group_row {
  const char* group;
  bool cannot_be_parameters;
  const char* arrow_error;
};

const group_row group_rows[] = {
    {"function(){}", true, "missing formal parameter"},
    // the group's own error comes after the parameters' one in the text
    {"function(){ a b }", true, "missing formal parameter"},
    {"1", true, "missing formal parameter"},
    {"'s'", true, "missing formal parameter"},
    {"`t`", true, "missing formal parameter"},
    {"!a", true, "missing formal parameter"},
    {"(a)", true, "missing formal parameter"},
    {"(a, b)", true, "missing formal parameter"},
    {"new X", true, "missing formal parameter"},
    {"typeof a", true, "missing formal parameter"},
    {"class {}", true, "missing formal parameter"},
    {"function(){}.x", true, "missing formal parameter"},
    {"a.b", true, "expecting ','"},
    {"a(b c)", true, "expecting ','"},
    {"a ? b : c", true, "expecting ','"},
    {"a || b", true, "expecting ','"},
    {"a/*c*/.b", true, "expecting ','"},
    {"a.b\n", true, "expecting ','"},
    {"async.x", true, "expecting ','"},
    {"this.x /}/", true, "unexpected token in expression: '}'"},
    // names a parameter list may begin with, words the mode may reserve,
    // and text the simple view does not read
    {"a", false, "ok"},
    {"a, b", false, "ok"},
    {"a = 1", false, "ok"},
    {"a => a", false, "expecting ','"},
    {"...a", false, "ok"},
    {"[a]", false, "ok"},
    {"{a}", false, "ok"},
    {"a ...b", false, "expecting ','"},
    {"a - b", false, "expecting ','"},
    {"a < b", false, "expecting ','"},
    {"let.x", false, "expecting ','"},
    {"yield.x", false, "expecting ','"},
    {"await.x", false, "expecting ','"},
    {"static.x", false, "expecting ','"},
    {"-a", false, "missing formal parameter"},
    {"\\u0061.b", false, "expecting ','"},
    {"/* c */ a.b", true, "expecting ','"},
    {"<!-- c\n a", false, "ok"},
};

TEST_F(lookahead, groups_that_cannot_be_parameters_keep_their_errors) {
  for (const group_row& row : group_rows) {
    const std::string g = row.group;
    EXPECT_EQ(js_text_opens_no_parameter_list(reinterpret_cast<const uint8_t*>(row.group)), row.cannot_be_parameters)
        << g;
    std::string error = compile_error(ctx, "x = (" + g + ") => 1");
    error = error.substr(0, error.rfind(" @"));
    const std::string expected = row.arrow_error;
    EXPECT_EQ(error, expected == "ok" ? expected : "SyntaxError: " + expected) << g;
  }
  // the same group without "=>", or with a line break before it, reads as an
  // expression; the "=>" after a line break fails where it stands
  EXPECT_EQ(value("var a = {b: 2}, X = function () { this.k = 3; }; [(a.b), (a.b + 1), (new X).k, (typeof a)].join()"),
            "2,3,3,object");
  EXPECT_EQ(compile_error(ctx, "x = (a.b)\n=> 1"), "SyntaxError: unexpected token in expression: '=>' @2");
  EXPECT_EQ(compile_error(ctx, "x = (function(){ a b })"), "SyntaxError: expecting ';' @1");
}

// The quick reading of a literal's bracket against the look-ahead scan: a
// table of texts with the answer each must give, then every "{" and "[" of a
// corpus read both ways in four modes, where the quick reading may only say
// "no '='" when the scan says so too.
struct quick_row {
  const char* text;
  bool not_assigned;
};

const quick_row quick_rows[] = {
    {"{a: 1, b: [2]} + 1", true},
    {"{a, b} = o", false},
    {"[a, b] == c", true},
    {"[a, b] => c", true},
    {"{a} \n = o", false},
    {"{a} /* c */ = o", false},
    {"{a} // c\n = o", false},
    {"{a: '}'} = o", false},
    {"{a: 'x\\'}'} + 1", true},
    {"{a: `${'}'}`} = o", false},
    {"{a: `x${ {b: [1]} }y`} + 1", true},
    {"{a: /}/} = o", false},
    {"{a: /[/]}/} + 1", true},
    {"{a: typeof /}/} = o", false},
    {"{a: x.return /}/} = o", false},
    // after a name, ")", "++" and a number a "/" divides
    {"{a: x /}/ 1} = o", true},
    {"{a: name /}/ 1} = o", true},
    {"{a: (x) /}/ 1} = o", true},
    {"{a: b++ /}/ 1} = o", true},
    {"{a: 1 /}/ 1} = o", true},
    {"{a: this /}/ 1} = o", true},
    // a mismatched bracket ends the scan without "="
    {"{a: (]} = o", true},
    {"{a: `${ ) }`} = o", true},
    // what the simple view does not read
    {"{a: let /}/} + 1", false},
    {"{a: await /}/} + 1", false},
    {"{a: <!-- }\n} + 1", false},
    {"{a: x --> 0} + 1", false},
    {"{\\u0061: 1} + 1", false},
    {"{a: #p} + 1", false},
    {"{a: 'é', é: 1} + 1", false},
    {"{a: 1.x} + 1", false},
    {"{a: 'open} + 1", false},
    {"{a: 1 /* open} + 1", false},
};

// The scan's answer from the bracket at `pos`, read in the given mode, and
// its bits in *pbits.
int scan_answer(JSContext* ctx, const std::string& text, size_t pos, int js_mode, int func_kind, int* pbits = nullptr) {
  JSParseState s;
  js_parse_init(ctx, &s, text.c_str(), text.size(), "t.js", 1);
  JSFunctionDef* fd = js_new_function_def(ctx, nullptr, true, false, "t.js", 1);
  fd->js_mode = static_cast<uint8_t>(js_mode);
  fd->func_kind = static_cast<uint8_t>(func_kind);
  fd->in_function_body = true;
  s.cur_func = fd;
  s.allow_html_comments = true;
  s.buf_ptr = s.buf_start + pos;
  int bits = 0;
  int tok = next_token(&s) ? -1 : js_parse_skip_parens_token(&s, &bits, false);
  if (pbits) *pbits = bits;
  if (tok == -1) JS_FreeValue(ctx, JS_GetException(ctx));
  free_token(&s, &s.token);
  js_parse_end(&s);
  js_free_function_def(ctx, fd);
  return tok;
}

// A program of the repository, a corpus for the quick readings.
std::string program_text() {
  std::ifstream program(std::string(DVJS_PROGRAMS_DIR) + "/ledger.js");
  std::stringstream text;
  text << program.rdbuf();
  return text.str();
}

// The modes the scan reads a corpus in: strictness and the kinds of function.
const int scan_modes[][2] = {
    {0, JS_FUNC_NORMAL}, {JS_MODE_STRICT, JS_FUNC_NORMAL}, {0, JS_FUNC_GENERATOR}, {0, JS_FUNC_ASYNC}};

TEST_F(lookahead, a_quick_reading_never_misses_an_assignment) {
  for (const quick_row& row : quick_rows) {
    EXPECT_EQ(js_bracket_quick_not_assigned(reinterpret_cast<const uint8_t*>(row.text), nullptr, nullptr),
              row.not_assigned)
        << row.text;
  }
  std::string corpus;
  for (const quick_row& row : quick_rows) corpus += std::string(row.text) + ";\n";
  const std::string program = program_text();
  ASSERT_GT(program.size(), 1000u);
  corpus += program;
  int quick_answers = 0, brackets = 0;
  for (size_t pos = 0; pos < corpus.size(); pos++) {
    if (corpus[pos] != '{' && corpus[pos] != '[') continue;
    brackets++;
    // the notes for the brackets inside must hold as answers of their own
    std::vector<const uint8_t*> noted;
    auto note = [](void* opaque, const uint8_t* open) {
      static_cast<std::vector<const uint8_t*>*>(opaque)->push_back(open);
    };
    const auto* base = reinterpret_cast<const uint8_t*>(corpus.c_str());
    bool quick = js_bracket_quick_not_assigned(base + pos, note, &noted);
    quick_answers += quick;
    for (const uint8_t* inner : noted)
      EXPECT_TRUE(js_bracket_quick_not_assigned(inner, nullptr, nullptr)) << corpus.substr(inner - base, 60);
    if (!quick) continue;
    for (const auto& mode : scan_modes)
      EXPECT_NE(scan_answer(ctx, corpus, pos, mode[0], mode[1]), '=') << corpus.substr(pos, 60) << " mode " << mode[0];
  }
  // most literals of a program are answered quickly
  EXPECT_GT(quick_answers, brackets / 2);
}

// The quick reading of what stands inside a bracket against the scan's
// bits: where it reads to the matching bracket, a ";" directly inside is the
// scan's own unless a literal might end the scan early, and a list without
// an "=" character has no "=" token. A table of texts with their readings,
// then every "(" of a corpus read both ways in four modes.
TEST_F(lookahead, a_quick_reading_of_the_inside_agrees_with_the_scan) {
  struct row {
    const char* text;
    const char* reading;  // "-" none, else ";" "=" "?" for semicolon, equals sign, odd literal
  };
  const row rows[] = {
      {"(a, b)", ""},
      {"(a /* = */, b // =\n)", ""},
      {"(a, b = 1)", "="},
      {"(a == b)", "="},
      {"(var i = 0; i < n; i++)", ";="},
      {"(var i = 01; i < n; i++)", ";=?"},
      {"(k in {';': 1})", ""},
      {"(k in {a: function () { return 1; }})", ""},
      {"(k of [`${1};`])", ""},
      {"(x = '\\n'; ;)", ";=?"},
      {"(x = 'é'; ;)", ";=?"},
      {"(x = /a\\/b/; ;)", ";=?"},
      {"(x = 1.5; ;)", ";=?"},
      {"(a b 08n; ;)", ";?"},
      {"(x = y /= 2; ;)", ";="},
      {"(a]", "-"},
      {"(a; 'open)", "-"},
      {"(a <!-- b\n)", "-"},
  };
  for (const row& r : rows) {
    JSBracketInside inside;
    std::string reading = "-";
    if (js_bracket_quick_inside(reinterpret_cast<const uint8_t*>(r.text), &inside))
      reading =
          std::string(inside.semicolon ? ";" : "") + (inside.equals_sign ? "=" : "") + (inside.odd_literal ? "?" : "");
    EXPECT_EQ(reading, r.reading) << r.text;
  }
  std::string corpus;
  for (const row& r : rows) corpus += std::string(r.text) + ";\n";
  corpus += program_text();
  int read = 0, parens = 0;
  for (size_t pos = 0; pos < corpus.size(); pos++) {
    if (corpus[pos] != '(') continue;
    parens++;
    JSBracketInside inside;
    if (!js_bracket_quick_inside(reinterpret_cast<const uint8_t*>(corpus.c_str()) + pos, &inside)) continue;
    read++;
    for (const auto& mode : scan_modes) {
      int bits = 0;
      scan_answer(ctx, corpus, pos, mode[0], mode[1], &bits);
      if (!inside.odd_literal)
        EXPECT_EQ(inside.semicolon, (bits & SKIP_HAS_SEMI) != 0) << corpus.substr(pos, 60) << " mode " << mode[0];
      if (!inside.equals_sign) EXPECT_EQ(bits & SKIP_HAS_ASSIGNMENT, 0) << corpus.substr(pos, 60);
    }
  }
  EXPECT_GT(read, parens / 2);
}

// The kind of a for statement and the parameter expressions, taken from a
// quick reading, keep the errors the scan's answers gave: a literal the
// tokenizer rejects before the ";" ends the scan there, which makes the
// statement a for-in or for-of one.
TEST_F(lookahead, quick_readings_keep_the_errors_of_the_scan) {
  struct row {
    const char* src;
    const char* error;
  };
  const row rows[] = {
      {"for (a b 08n; ;) ;", "SyntaxError: expected 'of' or 'in' in for control expression @1"},
      {"for (a b '\\u{110000}'; ;) ;", "SyntaxError: expected 'of' or 'in' in for control expression @1"},
      {"for (a b; ;) ;", "SyntaxError: expecting ';' @1"},
      {"for (a\nb 1; ;) ;", "SyntaxError: expecting ';' @2"},
      {"for (var k in {';': 1}\n;) ;", "SyntaxError: expecting ';' @1"},
      {"function f(a, b c) {}", "SyntaxError: expecting ',' @1"},
      {"function f(a,\n'b') {}", "SyntaxError: missing formal parameter @2"},
      {"function f(a = 1) { 'use strict'; }",
       "SyntaxError: \"use strict\" not allowed in function with default or destructuring parameter @1"},
  };
  for (const row& r : rows) EXPECT_EQ(compile_error(ctx, r.src), r.error) << r.src;
}

// A name followed by "=>" or ":" is told from its next byte where that
// settles it, else by the token reading: blanks and comments may stand
// between, and a line break ends an arrow head but not a label.
TEST_F(lookahead, a_name_before_an_arrow_or_a_colon) {
  const jstest::script_case cases[] = {
      {"var f = x=>x + 1; f(1)", "2"},
      {"var f = x => x + 1; f(1)", "2"},
      {"var f = x\t=> x + 1; f(1)", "2"},
      {"var f = x /* c */ => x + 1; f(1)", "2"},
      {"var f = x/* c */=> x + 1; f(1)", "2"},
      {"var f = x // c\n => x; f(1)", "!SyntaxError: unexpected token in expression: '=>'"},
      {"var x = 1; [x == 1, x ? 2 : 3, x/2, x = 4].join()", "true,2,0.5,4"},
      {"var n = 0; a: for (;;) { n++; break a; } n", "1"},
      {"var n = 0; a : for (;;) { n++; break a; } n", "1"},
      {"var n = 0; a /* c */ : for (;;) { n++; break a; } n", "1"},
      {"var n = 0; a/* c */: for (;;) { n++; break a; } n", "1"},
      {"var u = 1; [[t/* c */: 1].tag, [u/2].length].join()", "t,1"},
      {"var n = 0; a\n: for (;;) { n++; break a; } n", "1"},
      {"var n = 0; a // c\n: for (;;) { n++; break a; } n", "1"},
      {"var u = 1; [[t: 1, 2].tag, [t /* c */ : 3].tag, [t\t: 4].tag, [u, 5].tag].join()", "t,t,t,"},
      // the spaces and line terminators outside ASCII: no-break space,
      // byte-order mark, ideographic space, line separator
      {"var f = x\u00a0=> x + 1; f(1)", "2"},
      {"var f = x\ufeff=> x + 1; f(1)", "2"},
      {"var f = (x)\u3000=> x + 1; f(1)", "2"},
      {"var f = x\u2028=> x; f(1)", "!SyntaxError: unexpected token in expression: '=>'"},
      {"var n = 0; a\u00a0: for (;;) { n++; break a; } n", "1"},
      {"var n = 0; a\u2028: for (;;) { n++; break a; } n", "1"},
      {"var g = async\u00a0x => x; typeof g(1)", "object"},
      {"async\u00a0function h() {} typeof h", "function"},
      {"var async = 1; async\u2028function h() {} typeof h", "function"},
      {"var \u00e9t\u00e9 = 2, f = x => \u00e9t\u00e9 + x; f(1)", "3"},
  };
  for (const auto& c : cases) EXPECT_EQ(value(c.src), c.expected) << c.src;
}

// The notes name only the brackets inside that the parser may ask about: a
// "{" or "[" right after ")" or "]" (blanks and comments between) is a
// body, a block or an index, never a literal, and is not kept. Each row
// marks the brackets noted with "^".
TEST_F(lookahead, a_quick_reading_notes_only_brackets_that_may_be_literals) {
  struct row {
    const char* text;
    const char* marks;
  };
  const row rows[] = {
      {"{a: function (x) { return [1]; }, b: x => ({c: 2})}", "                          ^                ^"},
      {"{a: f()[0], b: g() [1], c: [2]}", "                           ^"},
      {"{a: [[4]][0], b: function (x) /* c */ {}, c: {d: 5}}", "    ^^                                       ^"},
  };
  for (const row& r : rows) {
    std::string noted(strlen(r.text), ' ');
    struct capture {
      const uint8_t* base;
      std::string* noted;
    } c{reinterpret_cast<const uint8_t*>(r.text), &noted};
    auto note = [](void* opaque, const uint8_t* open) {
      auto* k = static_cast<capture*>(opaque);
      (*k->noted)[static_cast<size_t>(open - k->base)] = '^';
    };
    EXPECT_TRUE(js_bracket_quick_not_assigned(c.base, note, &c)) << r.text;
    noted.erase(noted.find_last_not_of(' ') + 1);
    EXPECT_EQ(noted, r.marks) << r.text;
  }
}

// The kept quick answers of the brackets inside a literal and those of the
// scan live apart: a literal answered quickly, then a destructuring target
// of the same text in a bracket the scan reads, both read right.
TEST_F(lookahead, quick_and_scanned_answers_do_not_mix) {
  EXPECT_EQ(value("var o = {p: {q: 1}}, q; var r = [{p: {q}} = o, {p: {q: 2}}.p.q]; q + ',' + r[1]"), "1,2");
  EXPECT_EQ(value("var a, b; var t = {k: [[a, b] = [1, 2], [3, 4]]}; a + b + t.k[1][0]"), "6");
}

TEST_F(lookahead, the_memory_finds_what_it_kept_by_position_and_context) {
  JSSkipMemo m{};
  EXPECT_EQ(js_skip_memo_find(&m, 0, 0), nullptr);
  // enough answers to grow the table several times; position 0 included
  for (size_t pos = 0; pos < 1000; pos++) {
    JSSkipMemoAnswer a{static_cast<int16_t>(pos), static_cast<uint8_t>(pos % 8), pos % 3 == 0};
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

// The table is first made at a size read from the source's length, and an
// offset an entry cannot hold is neither kept nor found (as a key, offset
// 4 GiB - 1 would wrap to the free mark 0).
TEST_F(lookahead, the_memory_is_sized_from_the_source_and_keeps_offsets_below_4_gib) {
  const struct {
    size_t source_len;
    uint32_t first;
  } rows[] = {{0, 64},           {2048, 64},
              {2049, 128},       {32 * 1000, 1024},
              {32 * 1024, 1024}, {32 * 1024 + 1, 2048},
              {116000, 4096},    {size_t{1} << 30, 4096}};
  for (const auto& r : rows) {
    JSSkipMemo m;
    js_skip_memo_init(&m, r.source_len);
    EXPECT_EQ(m.entries, nullptr) << r.source_len;  // nothing allocated before the first answer
    js_skip_memo_add(ctx, &m, 5, 0, JSSkipMemoAnswer{-5, 1, false});
    EXPECT_EQ(m.capacity, r.first) << r.source_len;
    // it grows by doubling once half full
    for (uint32_t i = 1; i <= r.first / 2; i++) js_skip_memo_add(ctx, &m, 5 + i, 0, JSSkipMemoAnswer{-6, 0, true});
    EXPECT_EQ(m.capacity, r.first * 2) << r.source_len;
    ASSERT_NE(js_skip_memo_find(&m, 5, 0), nullptr);
    EXPECT_EQ(js_skip_memo_find(&m, 5, 0)->tok, -5);
    EXPECT_EQ(js_skip_memo_find(&m, 5 + r.first / 2, 0)->line_break, true);
    js_skip_memo_free(ctx, &m);
  }
  JSSkipMemo m;
  js_skip_memo_init(&m, 0);
  const size_t last = size_t{UINT32_MAX} - 1;
  js_skip_memo_add(ctx, &m, last, 3, JSSkipMemoAnswer{-7, 2, false});
  js_skip_memo_add(ctx, &m, last + 1, 3, JSSkipMemoAnswer{-8, 2, false});
  js_skip_memo_add(ctx, &m, last + 2 + 5, 3, JSSkipMemoAnswer{-9, 2, false});
  EXPECT_EQ(m.count, 1u);
  ASSERT_NE(js_skip_memo_find(&m, last, 3), nullptr);
  EXPECT_EQ(js_skip_memo_find(&m, last, 3)->tok, -7);
  EXPECT_EQ(js_skip_memo_find(&m, last + 1, 3), nullptr);
  EXPECT_EQ(js_skip_memo_find(&m, last + 2 + 5, 3), nullptr);  // would wrap onto offset 5
  js_skip_memo_add(ctx, &m, 5, 3, JSSkipMemoAnswer{-10, 0, false});
  EXPECT_EQ(js_skip_memo_find(&m, 5, 3)->tok, -10);
  EXPECT_EQ(js_skip_memo_find(&m, size_t{1} << 32 | 5, 3), nullptr);
  js_skip_memo_free(ctx, &m);
}

}  // namespace
