// The tokenizer: token kinds and values, keywords and reserved words,
// numbers, strings, templates, regular expressions, comments, the
// look-ahead scanners, and the errors of each reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/jsengine/bytecode_dump.h"
#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

namespace {

using jstest::js_fixture;

// Operator kinds from TOK_MUL_ASSIGN to TOK_QUESTION_MARK_DOT.
const char* const op_text[] = {
    "*=",
    "/=",
    "%=",
    "+=",
    "-=",
    "<<=",
    ">>=",
    ">>>=",
    "&=",
    "^=",
    "|=",
    "^=(pow)",
    "**=",
    "&&=",
    "||=",
    "?"
    "?=",
    "--",
    "++",
    "<<",
    ">>",
    ">>>",
    "<",
    "<=",
    ">",
    ">=",
    "==",
    "===",
    "!=",
    "!==",
    "&&",
    "||",
    "^(pow)",
    "**",
    "=>",
    "...",
    "??",
    "?.",
};

// Each test renders the token stream as strings, so one vector comparison checks kinds, values,
// order and the point where reading stopped. Two tokens that render alike cannot be told apart
// through tokens(); tests that care about positions or atoms drive next_token themselves.
struct tokenizer_fixture : js_fixture {
  // The tokens of a text, one "kind:text" entry each, up to the end of
  // the input or the first error ("error:<message> @<line>").
  std::vector<std::string> tokens(const std::string& src, int js_mode = 0, int func_kind = 0, bool module = false) {
    JSParseState s;
    js_parse_init(ctx, &s, src.c_str(), src.size(), "t.js", 1);
    // The reader needs a current function, because whether words such as "let", "yield" and
    // "await" are reserved depends on its mode and kind as well as on the module flag.
    JSFunctionDef* fd = js_new_function_def(ctx, nullptr, true, false, "t.js", 1);
    fd->js_mode = static_cast<uint8_t>(js_mode);
    fd->func_kind = static_cast<uint8_t>(func_kind);
    fd->in_function_body = true;
    s.cur_func = fd;
    s.is_module = module;
    // HTML-like comments are switched off for modules, so "<!--" comes out there as separate
    // operator tokens.
    s.allow_html_comments = !module;
    std::vector<std::string> out;
    for (;;) {
      // take_error removes the pending exception from the context, so a failing text does not
      // disturb the next tokens() call. The line is the one the reader had reached, not the start
      // of a token.
      if (next_token(&s)) {
        out.push_back("error:" + jstest::take_error(ctx) + " @" + std::to_string(s.line_num));
        break;
      }
      if (s.token.val == TOK_EOF) break;
      out.push_back(text(&s));
    }
    // next_token releases the token before it, so only the last one, here the end of input or the
    // failed read, is left to free.
    free_token(&s, &s.token);
    js_free_function_def(ctx, fd);
    return out;
  }

  std::string name(JSAtom atom) {
    const char* c = JS_AtomToCString(ctx, atom);
    std::string r = c ? c : "?";
    JS_FreeCString(ctx, c);
    return r;
  }

  // Renders the current token without taking ownership. The prefix names the kind; operators and
  // single characters have none. An identifier gets a trailing "\" if it was written with an
  // escape and "!" if it is reserved, so an escaped "if" gives "id:if\!".
  std::string text(JSParseState* s) {
    const JSToken& t = s->token;
    switch (t.val) {
      case TOK_NUMBER: {
        char nb[64];
        // Integers and doubles print with different formats but the same digits for whole values,
        // so 1.5e3 gives "num:1500" however it is stored. Any other tag is shown by number rather
        // than read as a double.
        if (JS_VALUE_GET_TAG(t.u.num.val) == JS_TAG_INT)
          snprintf(nb, sizeof(nb), "%d", JS_VALUE_GET_INT(t.u.num.val));
        else if (JS_IsNumber(t.u.num.val))
          snprintf(nb, sizeof(nb), "%.17g", JS_VALUE_GET_FLOAT64(t.u.num.val));
        else
          snprintf(nb, sizeof(nb), "<tag %d>", JS_VALUE_GET_TAG(t.u.num.val));
        return std::string("num:") + nb;
      }
      case TOK_STRING: return "str:" + jstest::utf8(ctx, t.u.str.str);
      case TOK_TEMPLATE: return "tpl:" + jstest::utf8(ctx, t.u.str.str) + (t.u.str.sep == '`' ? "`" : "${");
      case TOK_IDENT:
        return "id:" + name(t.u.ident.atom) + (t.u.ident.has_escape ? "\\" : "") + (t.u.ident.is_reserved ? "!" : "");
      case TOK_PRIVATE_NAME: return "priv:" + name(t.u.ident.atom);
      default:
        // Keywords carry their atom, so the name is printed from it instead of from a table here.
        if (t.val >= TOK_FIRST_KEYWORD && t.val <= TOK_LAST_KEYWORD) return "kw:" + name(t.u.ident.atom);
        // The table is indexed by distance from the first operator kind, so TOK_MUL_ASSIGN gives
        // entry 0, "*=". It must hold one entry per kind in enum order; a kind added in between
        // without its text shifts all the later names.
        if (t.val >= TOK_MUL_ASSIGN && t.val <= TOK_QUESTION_MARK_DOT) return op_text[t.val - TOK_MUL_ASSIGN];
        // The count constructor keeps a zero byte as a one-character string, which zero_bytes
        // relies on.
        if (t.val >= 0 && t.val < 128) return std::string(1, static_cast<char>(t.val));
        return "kind:" + std::to_string(t.val);
    }
  }
};

using strings = std::vector<std::string>;

TEST_F(tokenizer_fixture, token_kinds_keep_their_numbers) {
  // the parser computes with these
  EXPECT_EQ(TOK_NUMBER, -128);
  // The values checked here are spread over the keyword range, so a kind inserted or removed
  // between two of them shows up as a shifted number.
  EXPECT_EQ(TOK_PRIVATE_NAME, -85);
  EXPECT_EQ(TOK_IF, -80);
  EXPECT_EQ(TOK_FILE, -54);
  EXPECT_EQ(TOK_YIELD, -35);
  EXPECT_EQ(TOK_AWAIT, -34);
}

TEST_F(tokenizer_fixture, operators_by_longest_match) {
  // Each operator here has shorter operators as prefixes: ">>>=" must not stop at ">", ">>" or
  // ">>>". Having names between them also shows that each one ends where it should.
  EXPECT_EQ(tokens("a>>>=b>>=c>>>d>>e>=f"),
            (strings{"id:a", ">>>=", "id:b", ">>=", "id:c", ">>>", "id:d", ">>", "id:e", ">=", "id:f"}));
  EXPECT_EQ(tokens("!== != ! === == => = ** **= * *="),
            (strings{"!==", "!=", "!", "===", "==", "=>", "=", "**", "**=", "*", "*="}));
  EXPECT_EQ(tokens("&&= && &= & ||= || |= | ?"
                   "?= ?? ?. ? ..."),
            (strings{"&&=", "&&", "&=", "&", "||=", "||", "|=", "|",
                     "?"
                     "?=",
                     "??", "?.", "?", "..."}));
  // Outside math mode "^^=" and "^^" are the same kinds as "^=" and "^", which is why those texts
  // appear twice in the expected list.
  EXPECT_EQ(tokens("<<= << <= < ++ += + -- -= - %= % /= / ^= ^^= ^^ ^ @ ~"),
            (strings{"<<=", "<<", "<=", "<", "++", "+=", "+", "--", "-=", "-",
                     "%=",  "%",  "/=", "/", "^=", "^=", "^", "^",  "@",  "~"}));
}

TEST_F(tokenizer_fixture, question_dot_before_a_digit_is_a_conditional) {
  // With a digit after "?." the reader takes only "?", and the dot then starts the number .5.
  // Otherwise "a?.5:1" would lose its conditional.
  EXPECT_EQ(tokens("a?.5:1"), (strings{"id:a", "?", "num:0.5", ":", "num:1"}));
  EXPECT_EQ(tokens("a?.b"), (strings{"id:a", "?.", "id:b"}));
}

TEST_F(tokenizer_fixture, math_mode_power_and_xor) {
  // Math mode turns "^" into the power operator and leaves "^^" for exclusive or; the "(pow)"
  // entries in the table make the two kinds visible.
  EXPECT_EQ(tokens("a^b ^= c^^d ^^= x", JS_MODE_MATH),
            (strings{"id:a", "^(pow)", "id:b", "^=(pow)", "id:c", "^", "id:d", "^=", "id:x"}));
  EXPECT_EQ(tokens("a^b ^= c^^d ^^= x"), (strings{"id:a", "^", "id:b", "^=", "id:c", "^", "id:d", "^=", "id:x"}));
}

TEST_F(tokenizer_fixture, numbers) {
  // The legacy form 017 is octal because all its digits are below 8: 1 * 8 + 7 = 15.
  EXPECT_EQ(tokens("0 1_000 0x1F 0o17 0b101 1.5e3 .25 017"),
            (strings{"num:0", "num:1000", "num:31", "num:15", "num:5", "num:1500", "num:0.25", "num:15"}));
  // a literal runs into no identifier character
  EXPECT_EQ(tokens("10instanceof x"), (strings{"error:SyntaxError: invalid number literal @1"}));
  // The "i" directly after the digit is the error; the reader does not split the text into a
  // number and the keyword "in".
  EXPECT_EQ(tokens("3in x"), (strings{"error:SyntaxError: invalid number literal @1"}));
  EXPECT_EQ(tokens("0x"), (strings{"error:SyntaxError: invalid number literal @1"}));
  // A separator has to stand between two digits, so a second one in a row makes the literal
  // invalid.
  EXPECT_EQ(tokens("1__0"), (strings{"error:SyntaxError: invalid number literal @1"}));
  // legacy octal literals only in sloppy code
  EXPECT_EQ(tokens("08", JS_MODE_STRICT),
            (strings{"error:SyntaxError: octal literals are deprecated in strict mode @1"}));
  EXPECT_EQ(tokens("01", JS_MODE_STRICT),
            (strings{"error:SyntaxError: octal literals are deprecated in strict mode @1"}));
  // In sloppy code a digit of 8 or 9 makes the whole literal decimal.
  EXPECT_EQ(tokens("08"), (strings{"num:8"}));
  EXPECT_EQ(tokens("1_000", JS_MODE_STRICT), (strings{"num:1000"}));
}

// Plain decimal integers are read without the general conversion, to the
// same values: the forms around them (legacy octal, fractions, exponents,
// separators, suffixes, more digits than an int holds, math mode) still
// take the conversion.
TEST_F(tokenizer_fixture, plain_integers_read_as_the_conversion_reads_them) {
  struct row {
    const char* src;
    int js_mode;
    strings expected;
  };
  // The rows sit on both sides of each limit. 2147483647 is the largest 32-bit int and 2147483648
  // no longer fits one; 010 is octal 8 but 09 is decimal 9; "5..x" is the number "5." followed by
  // a member access. U+00E9 is a letter and spoils the number before it, while U+00A0 is a space
  // and ends it.
  const row rows[] = {
      {"0 7 42 123456789", 0, {"num:0", "num:7", "num:42", "num:123456789"}},
      {"1234567890 2147483647 2147483648 99999999999",
       0,
       {"num:1234567890", "num:2147483647", "num:2147483648", "num:99999999999"}},
      {"010 09 0", 0, {"num:8", "num:9", "num:0"}},
      {"1.5 2. 3.e1 5..x", 0, {"num:1.5", "num:2", "num:30", "num:5", ".", "id:x"}},
      {"1e3 1E3 1_0 0x10", 0, {"num:1000", "num:1000", "num:10", "num:16"}},
      {"12/3,4)5]6;7}", 0, {"num:12", "/", "num:3", ",", "num:4", ")", "num:5", "]", "num:6", ";", "num:7", "}"}},
      {"7\\u0061", 0, {"num:7", "id:a\\"}},
      {"7 12", JS_MODE_MATH, {"num:7", "num:12"}},
      {"12in x", 0, {"error:SyntaxError: invalid number literal @1"}},
      {"1$", 0, {"error:SyntaxError: invalid number literal @1"}},
      {"1\u00e9", 0, {"error:SyntaxError: invalid number literal @1"}},
      {"1\u00a0+2", 0, {"num:1", "+", "num:2"}},
  };
  for (const row& r : rows) EXPECT_EQ(tokens(r.src, r.js_mode), r.expected) << r.src;
}

// A host unit hook: "px" after a number gives the number times 100.
static int px_hook(JSContext* ctx, double num, const char** pp, JSValue* pval) {
  // Returning 0 with the position untouched says that the suffix is not handled, and the reader
  // goes on with its ordinary checks.
  if (strncmp(*pp, "px", 2) != 0) return 0;
  *pp += 2;
  *pval = JS_NewFloat64(ctx, num * 100);
  // A result of 1 goes with a moved position and a stored value, so for "12px" the reader
  // continues after the "x" with 1200.
  return 1;
}

TEST_F(tokenizer_fixture, unit_suffixes_go_through_the_host_hook) {
  // Without a hook the "p" is just an identifier character after a number.
  EXPECT_EQ(tokens("12px"), (strings{"error:SyntaxError: invalid number literal @1"}));
  JS_SetNumberSuffixHook(rt, px_hook);
  // The check for a following identifier character also runs after the hook: in "4pxx" the hook
  // takes "px" and the remaining "x" makes the literal invalid.
  EXPECT_EQ(tokens("12px 3 4pxx"), (strings{"num:1200", "num:3", "error:SyntaxError: invalid number literal @1"}));
  JS_SetNumberSuffixHook(rt, nullptr);
}

TEST_F(tokenizer_fixture, identifiers_and_escapes) {
  EXPECT_EQ(tokens("a\\u0069f \\u0069f if"), (strings{"id:aif\\", "id:if\\!", "kw:if"}));
  EXPECT_EQ(tokens("$x _y \\u{62}z"), (strings{"id:$x", "id:_y", "id:bz\\"}));
  // U+200C may continue a name but not start one, so it is an unexpected character after the
  // space.
  EXPECT_EQ(tokens("caf\xC3\xA9 \xE2\x80\x8Cx"),
            (strings{"id:caf\xC3\xA9", "error:SyntaxError: unexpected character @1"}));
  // A backslash that begins no Unicode escape comes out as a character token of its own, and
  // reading goes on after it.
  EXPECT_EQ(tokens("\\x"), (strings{"\\", "id:x"}));
  // names read straight from the source, ended by punctuation and by the end
  EXPECT_EQ(tokens("ab9.c_$(x)y"), (strings{"id:ab9", ".", "id:c_$", "(", "id:x", ")", "id:y"}));
  // names longer than the fixed buffer
  std::string longname(300, 'n');
  // The second name ends in a two-byte letter, so the text already collected has to survive both
  // the growth past the buffer and the change to non-ASCII reading.
  EXPECT_EQ(tokens(longname + " " + longname + "\xC3\xA9"), (strings{"id:" + longname, "id:" + longname + "\xC3\xA9"}));
}

TEST_F(tokenizer_fixture, reserved_words_depend_on_the_code) {
  EXPECT_EQ(tokens("let yield await static"), (strings{"id:let", "id:yield", "id:await", "id:static"}));
  // Strict mode reserves "let", "yield" and "static" but not "await"; that one depends on an async
  // function or a module, as the next cases show.
  EXPECT_EQ(tokens("let yield await static", JS_MODE_STRICT), (strings{"kw:let", "kw:yield", "id:await", "kw:static"}));
  EXPECT_EQ(tokens("yield await", 0, JS_FUNC_GENERATOR), (strings{"kw:yield", "id:await"}));
  EXPECT_EQ(tokens("yield await", 0, JS_FUNC_ASYNC), (strings{"id:yield", "kw:await"}));
  EXPECT_EQ(tokens("await", 0, 0, true), (strings{"kw:await"}));
  EXPECT_EQ(tokens("__FILE__ __DIR__ __FUNC__ __LINE__ super implements"),
            (strings{"kw:__FILE__", "kw:__DIR__", "kw:__FUNC__", "kw:__LINE__", "kw:super", "id:implements"}));
}

TEST_F(tokenizer_fixture, private_names) {
  EXPECT_EQ(tokens("#x #\\u0061b"), (strings{"priv:#x", "priv:#ab"}));
  EXPECT_EQ(tokens("#1"), (strings{"error:SyntaxError: invalid first character of private name @1"}));
}

TEST_F(tokenizer_fixture, strings_and_their_escapes) {
  // The three numeric escapes give A, B and C, and an escape without a meaning, "\q", gives the
  // character itself.
  EXPECT_EQ(tokens("'a\\'b' \"c\\\"d\" '\\x41\\u0042\\u{43}\\n' '\\q'"),
            (strings{"str:a'b", "str:c\"d", "str:ABC\n", "str:q"}));
  // "\101" is octal, 1 * 64 + 0 * 8 + 1 = 65, the letter A. The expected zero byte is appended by
  // count because a C string would end at it.
  EXPECT_EQ(tokens("'\\101\\0'"), (strings{"str:A" + std::string(1, '\0')}));
  // "\0" is allowed in strict code as long as no digit follows it; "\08" is therefore refused as
  // an octal escape.
  EXPECT_EQ(tokens("'\\0' '\\08'", JS_MODE_STRICT),
            (strings{"str:" + std::string(1, '\0'),
                     "error:SyntaxError: octal escape sequences are not allowed in strict mode @1"}));
  EXPECT_EQ(tokens("'\\9'", JS_MODE_STRICT),
            (strings{"error:SyntaxError: malformed escape sequence in string literal @1"}));
  EXPECT_EQ(tokens("'\\x4'"), (strings{"error:SyntaxError: malformed escape sequence in string literal @1"}));
  EXPECT_EQ(tokens("'ab"), (strings{"error:SyntaxError: unexpected end of string @1"}));
  // A bare line break ends the literal with the same error as the end of the input.
  EXPECT_EQ(tokens("'a\nb'"), (strings{"error:SyntaxError: unexpected end of string @1"}));
  EXPECT_EQ(tokens("'\xFF'"), (strings{"error:SyntaxError: invalid UTF-8 sequence @1"}));
  // a backslash before a line break continues the string and counts the line
  EXPECT_EQ(tokens("'a\\\nb' x\n'c\\\r\nd' 'e\\\xE2\x80\xA8"
                   "f'"),
            (strings{"str:ab", "id:x", "str:cd", "str:ef"}));
  EXPECT_EQ(jstest::compile_error(ctx, "'a\\\nb';\n'c\\\r\nd';\nnew.target"),
            "SyntaxError: new.target only allowed within functions @5");
  // in a template the part reader counts the lines
  EXPECT_EQ(jstest::compile_error(ctx, "`a\\\nb`;\nnew.target"),
            "SyntaxError: new.target only allowed within functions @3");
}

TEST_F(tokenizer_fixture, strings_read_in_runs) {
  // Plain characters are taken a run at a time: runs before, between and
  // after every other kind of character, runs longer than the buffer's
  // first room, and runs appended to text that already needed 16 bits.
  const std::string run(70, 'r');
  // The row that starts with U+4E00 makes the text 16 bits wide at once, so both runs of 70 plain
  // characters after it must be widened when appended. The runs of 210 characters and the escaped
  // quote between two runs cover growth and joining.
  const struct {
    std::string src;
    strings want;
  } rows[] = {
      {"'' \"\"", {"str:", "str:"}},
      {"'plain text'", {"str:plain text"}},
      {"\"it's\" 'say \"hi\"'", {"str:it's", "str:say \"hi\""}},
      {"'ab\\ncd' '\\x41bc' 'ab\\x43'", {"str:ab\ncd", "str:Abc", "str:abC"}},
      {"'a\tb\tc'", {"str:a\tb\tc"}},
      {"'caf\xC3\xA9 au lait'", {"str:caf\xC3\xA9 au lait"}},
      {"'\xE4\xB8\x80" + run + "\\u4E8C" + run + "'", {"str:\xE4\xB8\x80" + run + "\xE4\xBA\x8C" + run}},
      {"'" + run + "\\'" + run + "'", {"str:" + run + "'" + run}},
      {"'" + run + run + run + "'", {"str:" + run + run + run}},
      {"'$a${b}' x", {"str:$a${b}", "id:x"}},
      {"'ab\\\ncd' x", {"str:abcd", "id:x"}},
      {"'abc", {"error:SyntaxError: unexpected end of string @1"}},
      {"'abc\\", {"error:SyntaxError: unexpected end of string @1"}},
      {"'" + run + "\n'", {"error:SyntaxError: unexpected end of string @1"}},
      {"'" + run + "\xFF'", {"error:SyntaxError: invalid UTF-8 sequence @1"}},
  };
  // The source is added to the message, since every row fails on the same line.
  for (const auto& row : rows) EXPECT_EQ(tokens(row.src), row.want) << row.src;

  // the end of the text given stops a run, also before a quote past it
  const char text[] = "'abc' + 1";
  JSParseState s;
  // A length of 4 covers only "'abc"; the closing quote lies in memory just past it and must not
  // be seen.
  js_parse_init(ctx, &s, text, 4, "t.js", 1);
  EXPECT_EQ(next_token(&s), -1);
  // This message has no "@1" because the line is added by tokens(), which is not used here.
  EXPECT_EQ(jstest::take_error(ctx), "SyntaxError: unexpected end of string");
  free_token(&s, &s.token);

  // a template's cooked parts: "$" without "{" is plain, a part ends at "${"
  const std::string tagged = "((s) => s.join('|'))`a$b${0}c\\u0041$${1}" + run + "`";
  // The tag function joins the cooked parts with "|", so the result shows where each part was cut:
  // "a$b", then "cA$", whose last "$" stands before a "${", then the run.
  JSValue v = JS_Eval(ctx, tagged.c_str(), tagged.size(), "t.js", JS_EVAL_TYPE_GLOBAL);
  ASSERT_TRUE(JS_IsString(v)) << jstest::take_error(ctx);
  EXPECT_EQ(jstest::utf8(ctx, v), "a$b|cA$|" + run);
  JS_FreeValue(ctx, v);
}

// Fixing the atoms first and reading the names afterwards shows that the reader finds existing
// entries instead of making its own.
TEST_F(tokenizer_fixture, names_are_the_table_atoms) {
  // a name read from the source is the atom the table gives for its text,
  // whatever its length and characters
  std::string src;
  std::vector<std::string> names;
  for (size_t len = 1; len <= 40; len++) {
    std::string name;
    // The six characters repeat, so the names cover a lower-case and an upper-case letter, "_",
    // "$" and a digit at many positions. Each length from 1 to 40 also gets a twin that differs
    // only in its last character, which a lookup comparing too few characters would confuse.
    for (size_t i = 0; i < len; i++) name += "aZ_$9q"[i % 6];
    names.push_back(name);
    names.push_back(name.substr(0, len - 1) + "X");
  }
  std::vector<JSAtom> held;
  for (const std::string& n : names) {
    // The atoms are held for the whole test, so each stays in the table at a fixed number while
    // the source is read.
    held.push_back(JS_NewAtomLen(ctx, n.data(), n.size()));
    src += n + " ";
  }
  JSParseState s;
  js_parse_init(ctx, &s, src.c_str(), src.size(), "t.js", 1);
  for (size_t i = 0; i < names.size(); i++) {
    ASSERT_EQ(next_token(&s), 0);
    ASSERT_EQ(s.token.val, TOK_IDENT) << names[i];
    EXPECT_EQ(s.token.u.ident.atom, held[i]) << names[i];
  }
  // Reading the end of the input also releases the last name, which the counts below depend on.
  ASSERT_EQ(next_token(&s), 0);
  EXPECT_EQ(s.token.val, TOK_EOF);
  // the tokens took and gave back a count of each atom: only ours is left
  for (JSAtom a : held) {
    // Constant atoms are not reference counted, so there is no count to compare for them.
    if (!__JS_AtomIsConst(a)) {
      EXPECT_EQ(rt->atom_array[a]->header.ref_count, 1);
    }
  }
  free_token(&s, &s.token);
  for (JSAtom a : held) JS_FreeAtom(ctx, a);
}

TEST_F(tokenizer_fixture, zero_bytes) {
  // a zero byte inside the source is a character token, not the end
  std::string src("a");
  src += '\0';
  src += "b";
  // tokens() passes the length along, so the zero byte is inside the text and is not taken for its
  // terminator.
  std::vector<std::string> t = tokens(src);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[1], std::string(1, '\0'));
}

TEST_F(tokenizer_fixture, template_parts) {
  // A template token holds the raw text, so the backslash and the "n" are still two characters;
  // escapes are decoded later, by the parser. The "${" shows which delimiter ended the part.
  EXPECT_EQ(tokens("`a\\n${"), (strings{"tpl:a\\n${"}));
  // CR LF becomes a single LF even in the raw text.
  EXPECT_EQ(tokens("`x\r\ny`"), (strings{"tpl:x\ny`"}));
  EXPECT_EQ(tokens("`abc"), (strings{"error:SyntaxError: unexpected end of string @1"}));
}

TEST_F(tokenizer_fixture, comments_and_lines) {
  EXPECT_EQ(tokens("a /* x\ny */ b // c\nd"), (strings{"id:a", "id:b", "id:d"}));
  EXPECT_EQ(tokens("/* open"), (strings{"error:SyntaxError: unexpected end of comment @1"}));
  // "<!--" hides the rest of its line anywhere, but "-->" does so only as the first thing on a
  // line; the next case has it in mid-line, where it is "--" and ">".
  EXPECT_EQ(tokens("a <!-- hidden\nb\n--> hidden too\nc"), (strings{"id:a", "id:b", "id:c"}));
  EXPECT_EQ(tokens("x --> y"), (strings{"id:x", "--", ">", "id:y"}));
  EXPECT_EQ(tokens("<!-- x", 0, 0, true), (strings{"<", "!", "--", "id:x"}));
  // U+2028 ends a line; non-ASCII space is skipped
  EXPECT_EQ(tokens("a\xE2\x80\xA8\xC2\xA0"
                   "b"),
            (strings{"id:a", "id:b"}));
}

TEST_F(tokenizer_fixture, line_numbers_of_tokens) {
  JSParseState s;
  // Counting starts at 10: "a" is on 10, "b" on 11, the two breaks in the comment put "c" on 13,
  // and the lone CR puts "d" on 14. The template also starts on 14 and its own break puts "e" on
  // 15.
  const char* src = "a\r\nb /*\n\n*/ c\rd `x\ny` e";
  js_parse_init(ctx, &s, src, strlen(src), "t.js", 10);
  std::vector<int> lines;
  std::vector<bool> lfs;
  while (next_token(&s) == 0 && s.token.val != TOK_EOF) {
    lines.push_back(s.token.line_num);
    lfs.push_back(s.got_lf);
  }
  free_token(&s, &s.token);
  // CR LF and a lone CR are one line each; a template counts its own lines
  EXPECT_EQ(lines, (std::vector<int>{10, 11, 13, 14, 14, 15}));
  // A break inside a comment counts as one between tokens, so it is set for "c"; a break inside
  // the template does not, so "e" has none before it.
  EXPECT_EQ(lfs, (std::vector<bool>{false, true, true, true, false, false}));
}

TEST_F(tokenizer_fixture, translation_context_comments) {
  // A comment with "@" right after its opening stores its text in the runtime, where it outlasts
  // the call. The steps below therefore build on each other and cannot be reordered.
  tokens("a /*@menu*/ b");
  EXPECT_STREQ(rt->translation_context, "menu");
  tokens("/*@*/");
  EXPECT_STREQ(rt->translation_context, "");
  std::string long_text(300, 'k');
  tokens("/*@" + long_text + "*/");
  // Only the first 255 of the 300 characters are kept.
  EXPECT_EQ(std::string(rt->translation_context), long_text.substr(0, 255));
  // The space before "@" makes this an ordinary comment, so the text stored before must still be
  // there.
  tokens("/* @not a context */");
  EXPECT_EQ(std::string(rt->translation_context), long_text.substr(0, 255));
}

TEST_F(tokenizer_fixture, error_tokens_and_messages) {
  // E2 82 is the start of a three-byte sequence cut off by the end of the input; it is reported
  // instead of being read past.
  EXPECT_EQ(tokens("a \xE2\x82"), (strings{"id:a", "error:SyntaxError: unexpected character @1"}));
  EXPECT_EQ(tokens("\n\n\xC2\xB6"), (strings{"error:SyntaxError: unexpected character @3"}));
}

TEST_F(tokenizer_fixture, stack_overflow_is_a_syntax_error) {
  // With a limit of one byte the first stack check fails, so next_token must turn that into an
  // error. The default is put back because the runtime is still in use afterwards.
  JS_SetMaxStackSize(rt, 1);
  EXPECT_EQ(tokens("a"), (strings{"error:SyntaxError: stack overflow @1"}));
  JS_SetMaxStackSize(rt, JS_DEFAULT_STACK_SIZE);
}

// Every token leaves the same state whichever reader takes it: the previous
// token's end and line, the line break between them, its own start and end.
// Brackets, separators, dots, "=" and plain names follow each kind of token
// (names, keywords, strings, numbers, templates, operators, private names)
// and stand before what continues or ends them ("...", ".5", "==", "=>", an
// escape, a non-ASCII letter).
TEST_F(tokenizer_fixture, each_token_leaves_the_reader_state_it_describes) {
  struct row {
    const char* src;
    strings texts;
  };
  const row rows[] = {
      {"f(a,b);x[0]={y:1}",
       {"id:f", "(", "id:a", ",", "id:b", ")", ";", "id:x", "[", "num:0", "]", "=", "{", "id:y", ":", "num:1", "}"}},
      {"a.b...c.5 .x", {"id:a", ".", "id:b", "...", "id:c", "num:0.5", ".", "id:x"}},
      {"a=b==c===d=>e=\n(", {"id:a", "=", "id:b", "==", "id:c", "===", "id:d", "=>", "id:e", "=", "("}},
      {"'s'(\"t\")1,`u`;this.x\n{if(y)}",
       {"str:s", "(", "str:t", ")", "num:1", ",", "tpl:u`", ";", "kw:this", ".", "id:x", "{", "kw:if", "(", "id:y", ")",
        "}"}},
      {"a+=(b)\n~c?:d", {"id:a", "+=", "(", "id:b", ")", "~", "id:c", "?", ":", "id:d"}},
      {"ab\\u0063 d\xC3\xA9 $_9;\n\n_z", {"id:abc\\", "id:d\xC3\xA9", "id:$_9", ";", "id:_z"}},
      {"x /*\n*/ y // c\n]", {"id:x", "id:y", "]"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.src);
    JSParseState s;
    const std::string src = r.src;
    js_parse_init(ctx, &s, src.c_str(), src.size(), "t.js", 1);
    JSFunctionDef* fd = js_new_function_def(ctx, nullptr, true, false, "t.js", 1);
    fd->in_function_body = true;
    s.cur_func = fd;
    // Positions are compared as byte offsets into the source, so they can be used to cut
    // substrings from it.
    const auto at = [&](const uint8_t* p) { return static_cast<size_t>(p - s.buf_start); };
    strings texts;
    size_t prev_end = 0;
    int prev_line = 1;
    while (next_token(&s) == 0 && s.token.val != TOK_EOF) {
      texts.push_back(text(&s));
      SCOPED_TRACE(texts.back());
      const size_t start = at(s.token.ptr), end = at(s.buf_ptr);
      EXPECT_EQ(at(s.last_ptr), prev_end);
      EXPECT_EQ(s.last_line_num, prev_line);
      ASSERT_LE(prev_end, start);
      ASSERT_LT(start, end);
      const std::string gap = src.substr(prev_end, start - prev_end);
      EXPECT_EQ(s.got_lf, gap.find('\n') != std::string::npos);
      // Counting only LF is enough because the rows use no other line terminator; a row with CR or
      // U+2028 would need another way to count.
      EXPECT_EQ(s.token.line_num, 1 + static_cast<int>(std::count(src.begin(), src.begin() + start, '\n')));
      EXPECT_EQ(s.line_num, 1 + static_cast<int>(std::count(src.begin(), src.begin() + end, '\n')));
      // the token's text is what it covers
      const std::string own = src.substr(start, end - start);
      const std::string& t = texts.back();
      // Escaped names are left out because their decoded text differs from what the source says.
      if (t.rfind("id:", 0) == 0 && t.back() != '\\') {
        EXPECT_EQ("id:" + own, t);
      }
      // Texts of at most three characters without a colon are the operators and punctuation, whose
      // rendering is also their spelling. The ":" token is skipped along with the prefixed kinds.
      if (t.size() <= 3 && t.find(':') == std::string::npos) {
        EXPECT_EQ(own, t);
      }
      prev_end = end;
      // The line remembered is where the token starts, since that is what last_line_num must
      // report for it.
      prev_line = s.token.line_num;
    }
    // The loop also ends on an error, so this tells a complete read from one that broke off.
    EXPECT_EQ(s.token.val, TOK_EOF);
    free_token(&s, &s.token);
    js_free_function_def(ctx, fd);
    EXPECT_EQ(texts, r.texts);
  }
  // each reader reports a stack overflow, the token before it released
  JS_SetMaxStackSize(rt, 1);
  for (const char* src : {"(", ".", "=", "_a"})
    EXPECT_EQ(tokens(src), (strings{"error:SyntaxError: stack overflow @1"}));
  JS_SetMaxStackSize(rt, JS_DEFAULT_STACK_SIZE);
}

// ---- the quick scanner and the look-ahead routines ------------------------------------

TEST(simple_next_token, classifies_the_next_token) {
  // This scanner works on a bare pointer, without a parse state. Only "import" and "export" move
  // the position, by their six bytes; for other results the caller's pointer stays where it was,
  // even when spaces, comments or line breaks were skipped.
  struct row {
    const char* src;
    bool no_lf;
    int kind;
    int consumed;  // bytes the position moved
  } rows[] = {
      {"  => x", false, TOK_ARROW, 0},
      {"in x", false, TOK_IN, 0},
      {"inx", false, TOK_IDENT, 0},
      {"of", false, TOK_OF, 0},
      {"function(", false, TOK_FUNCTION, 0},
      {"functions", false, TOK_IDENT, 0},
      {"import x", false, TOK_IMPORT, 6},
      {"export", false, TOK_EXPORT, 6},
      {"\n (", false, '(', 0},
      {"\n (", true, '\n', 0},
      {"// c\n(", false, '(', 0},
      {"// c\n(", true, '\n', 0},
      {"/* a\n */ (", true, '\n', 0},
      {"/* a */ (", true, '(', 0},
      {"/* open", false, 0, 0},
      {"/x", false, '/', 0},
      {"=x", false, '=', 0},
      {"\xC3\xA9", false, TOK_IDENT, 0},
      {"\xC2\xA0x", false, TOK_IDENT, 0},  // the lead byte read as a code point
      {"\xD7x", false, 0xD7, 0},
  };
  for (const row& r : rows) {
    // The pointer is set anew for each row because the call may move it.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(r.src);
    EXPECT_EQ(simple_next_token(&p, r.no_lf), r.kind) << r.src;
    EXPECT_EQ(p - reinterpret_cast<const uint8_t*>(r.src), r.consumed) << r.src;
  }
}

// Keeps one parse state open across several calls, so a test can look ahead and then check that
// nothing moved. A non-null fd means that the state is live and has to be released.
struct lookahead_fixture : js_fixture {
  JSParseState s;
  JSFunctionDef* fd = nullptr;
  void start(const char* src) {
    js_parse_init(ctx, &s, src, strlen(src), "t.js", 1);
    fd = js_new_function_def(ctx, nullptr, true, false, "t.js", 1);
    s.cur_func = fd;
    ASSERT_EQ(next_token(&s), 0);
  }
  void TearDown() override {
    // The token and the parse state are released before the function definition and the base
    // fixture's teardown, because they still use the context.
    if (fd) {
      free_token(&s, &s.token);
      js_parse_end(&s);
      js_free_function_def(ctx, fd);
    }
    js_fixture::TearDown();
  }
};

TEST_F(lookahead_fixture, skip_parens_reports_the_token_after_the_group) {
  struct row {
    const char* src;
    int tok;
    int bits;
  } rows[] = {
      {"(a, b) => a", TOK_ARROW, 0},
      {"(a = 1) => a", TOK_ARROW, SKIP_HAS_ASSIGNMENT},
      {"[...a] = b", '=', SKIP_HAS_ELLIPSIS},
      {"(a; b; c) x", TOK_IDENT, SKIP_HAS_SEMI},
      {"(x of y)", TOK_EOF, 0},
      {"{a: [1, (2)], b: `t${ {c} }u`} of", TOK_OF, 0},
      {"(a / b / c) x", TOK_IDENT, 0},
      {"(x = /[)]/) y", TOK_IDENT, SKIP_HAS_ASSIGNMENT},
      {"(a ]", TOK_EOF, 0},
      {"(a", TOK_EOF, 0},
      {"((a)\n) => 1", TOK_ARROW, 0},
  };
  for (const row& r : rows) {
    start(r.src);
    // Starting from -1 shows that the scan writes the bits even when the answer is 0.
    int bits = -1;
    const uint8_t* ptr = s.token.ptr;
    EXPECT_EQ(js_parse_skip_parens_token(&s, &bits, false), r.tok) << r.src;
    EXPECT_EQ(bits, r.bits) << r.src;
    // the parse position is the one before
    EXPECT_EQ(s.token.ptr, ptr) << r.src;
    // Every row starts with its bracket, so the current token must still be that character.
    EXPECT_EQ(s.token.val, r.src[0]) << r.src;
    // a second scan from the same bracket is answered alike
    EXPECT_EQ(js_parse_skip_parens_token(&s, &bits, false), r.tok) << r.src;
    EXPECT_EQ(bits, r.bits) << r.src;
    free_token(&s, &s.token);
    js_parse_end(&s);
    // The row is released by hand so that start() can set the state up again; clearing fd keeps
    // TearDown from freeing it a second time.
    js_free_function_def(ctx, fd);
    fd = nullptr;
  }
}

TEST_F(lookahead_fixture, no_line_terminator_reports_a_line_break) {
  start("(a)\n=> 1");
  // The break between ")" and "=>" is reported only on request, which lets the parser refuse an
  // arrow on a new line. The bits may be left out with a null pointer.
  EXPECT_EQ(js_parse_skip_parens_token(&s, nullptr, true), '\n');
  EXPECT_EQ(js_parse_skip_parens_token(&s, nullptr, false), TOK_ARROW);
}

TEST_F(lookahead_fixture, a_scan_that_meets_a_bad_token_stops_without_an_error) {
  // The C++ escape puts a real line break inside the quotes, so the scan meets an unfinished
  // string.
  start("(a, '\n') => 1");
  EXPECT_EQ(js_parse_skip_parens_token(&s, nullptr, false), TOK_EOF);
  // A look-ahead is only a guess, so its error must be dropped; if it stayed pending, a later step
  // would fail for a reason the parser never reported.
  EXPECT_FALSE(jstest::exception_pending(ctx));
}

TEST_F(lookahead_fixture, peek_and_positions_restore_the_state) {
  start("async\nfunction f() {}");
  // Peeking leaves "async" as the current token, so the same break can be reported once and
  // skipped the next time.
  EXPECT_EQ(peek_token(&s, true), '\n');
  EXPECT_EQ(peek_token(&s, false), TOK_FUNCTION);
  ASSERT_EQ(next_token(&s), 0);
  EXPECT_TRUE(s.got_lf);
  JSParsePos pos;
  // The position is taken while "function" is the current token, and the two reads after it move
  // on through "f" to "(".
  js_parse_get_pos(&s, &pos);
  ASSERT_EQ(next_token(&s), 0);
  ASSERT_EQ(next_token(&s), 0);
  EXPECT_EQ(s.token.val, '(');
  // Seeking reads the token again, and the break before it and the line of the token before that,
  // 1 for "async", must come back with it.
  ASSERT_EQ(js_parse_seek_token(&s, &pos), 0);
  EXPECT_EQ(s.token.val, TOK_FUNCTION);
  EXPECT_TRUE(s.got_lf);
  EXPECT_EQ(s.token.line_num, 2);
  EXPECT_EQ(s.last_line_num, 1);
}

// ---- regular expressions and templates through the parser -------------------------------

// A regular-expression compiler that answers "flags:body" as the program.
static JSValue fake_compile_regexp(JSContext* ctx, JSValueConst pattern, JSValueConst flags) {
  std::string p = jstest::utf8(ctx, pattern), f = jstest::utf8(ctx, flags);
  // One pattern is made to fail, so that the path of the compiler's own error can be tested.
  if (p == "(") return JS_ThrowSyntaxError(ctx, "unbalanced");
  return JS_NewString(ctx, (f + ":" + p).c_str());
}

TEST_F(js_fixture, regular_expression_or_division) {
  // a context without the RegExp built-ins has no compile hook
  ctx->compile_regexp = nullptr;
  EXPECT_EQ(jstest::compile_error(ctx, "x = /a/"), "SyntaxError: RegExp are not supported @1");
  ctx->compile_regexp = fake_compile_regexp;
  // After an operand a slash divides, so this must give two div operations and no regexp.
  EXPECT_EQ(jstest::compile_code(ctx, "a / b / c"),
            "enter_scope 1; scope_get_var \"a\",1; scope_get_var \"b\",1; div; scope_get_var \"c\",1; div; "
            "put_loc 0; get_loc 0; return");
  // Neither the slash in the class nor the escaped one ends the body. The two constants are the
  // pattern and the compiled program.
  EXPECT_EQ(jstest::compile_code(ctx, "x = /[/]a\\/b/gi"),
            "enter_scope 1; scope_make_ref \"x\",L0,1; push_const #0; push_const #1; regexp; label L0; "
            "insert3; put_ref_value; put_loc 0; get_loc 0; return");
  // The tokenizer takes "/=" as one operator, so the parser has to start the body at the "=" and
  // not after it. With no flags the program is ":=x".
  JSFunctionDef* fd = jstest::compile_source(ctx, "(/=x/)");
  ASSERT_NE(fd, nullptr);
  EXPECT_EQ(jstest::utf8(ctx, fd->cpool[0]), "=x");
  EXPECT_EQ(jstest::utf8(ctx, fd->cpool[1]), ":=x");
  js_free_function_def(ctx, fd);
  EXPECT_EQ(jstest::compile_error(ctx, "x = /a\nb/"), "SyntaxError: unexpected line terminator in regexp @1");
  EXPECT_EQ(jstest::compile_error(ctx, "x = /a\\"), "SyntaxError: unexpected end of regexp @1");
  EXPECT_EQ(jstest::compile_error(ctx, "x = /\xFF/"), "SyntaxError: invalid UTF-8 sequence @1");
  // the compiler's own error keeps its kind and gets the position
  EXPECT_EQ(jstest::compile_error(ctx, "\n\nx = /(/"), "SyntaxError: unbalanced @3");
}

TEST_F(js_fixture, template_literals_nest) {
  // A template becomes a concat call on its first part, with expressions and later parts as
  // arguments. The inner one, "b" with c and "d", is complete before "e" is pushed, so each call
  // has two arguments.
  EXPECT_EQ(jstest::compile_code(ctx, "`a${`b${c}d`}e`"),
            "enter_scope 1; push_atom_value \"a\"; get_field2 \"concat\"; push_atom_value \"b\"; "
            "get_field2 \"concat\"; scope_get_var \"c\",1; push_atom_value \"d\"; call_method 2; "
            "push_atom_value \"e\"; call_method 2; put_loc 0; get_loc 0; return");
  // The empty first part stays, as concat needs a string to be called on, but the empty last part
  // is dropped, which leaves one argument.
  EXPECT_EQ(jstest::compile_code(ctx, "`${x}`"),
            "enter_scope 1; push_atom_value \"\"; get_field2 \"concat\"; scope_get_var \"x\",1; call_method 1; "
            "put_loc 0; get_loc 0; return");
  EXPECT_EQ(jstest::compile_error(ctx, "`a${b c}`"), "SyntaxError: expected '}' after template expression @1");
  // An untagged template has no use for a part without cooked text, so a bad escape is an error
  // here.
  EXPECT_EQ(jstest::compile_error(ctx, "`\\01`"), "SyntaxError: malformed escape sequence in string literal @1");
}

TEST_F(js_fixture, tagged_templates_keep_raw_and_cooked_parts) {
  JSFunctionDef* fd = jstest::compile_source(ctx, "tag`a\\n${x}\\unicode`");
  ASSERT_NE(fd, nullptr);
  // The template object still belongs to the constant pool and is not freed below, unlike the four
  // values read from properties.
  JSValue obj = fd->cpool[0];
  JSValue raw = JS_GetPropertyStr(ctx, obj, "raw");
  JSValue raw1 = JS_GetPropertyUint32(ctx, raw, 1);
  JSValue cooked0 = JS_GetPropertyUint32(ctx, obj, 0);
  JSValue cooked1 = JS_GetPropertyUint32(ctx, obj, 1);
  EXPECT_EQ(jstest::utf8(ctx, cooked0), "a\n");
  EXPECT_TRUE(JS_IsUndefined(cooked1));  // an invalid escape only loses the cooked text
  EXPECT_EQ(jstest::utf8(ctx, raw1), "\\unicode");
  // both arrays are sealed
  EXPECT_EQ(JS_IsExtensible(ctx, obj), 0);
  EXPECT_EQ(JS_IsExtensible(ctx, raw), 0);
  // Masking the flags demands that both bits are off: the length can be neither written nor
  // reconfigured.
  EXPECT_EQ(jstest::own_flags(obj, JS_ATOM_length) & (JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE), 0);
  // The call has two arguments, the template object from the constant pool and the value of x.
  EXPECT_EQ(jstest::dump_code(ctx, fd),
            "enter_scope 1; scope_get_var \"tag\",1; push_const #0; scope_get_var \"x\",1; call 2; put_loc 0; "
            "get_loc 0; return");
  JS_FreeValue(ctx, raw);
  JS_FreeValue(ctx, raw1);
  JS_FreeValue(ctx, cooked0);
  JS_FreeValue(ctx, cooked1);
  js_free_function_def(ctx, fd);
}

}  // namespace
