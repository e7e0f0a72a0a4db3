// The CSS token stream: the three tokenizers, escapes, comments, raw
// function texts, HTML comment markers and line counting.
#include "engine/html/css/html_css_istream.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/css_fixture.h"

namespace {

using html::selector_source;
namespace ct = html::css_token;

enum class tokenizer { selector, selector_letters, selector_spaces, value, name };

std::string kind_name(int t) {
  switch (t) {
    case ct::error: return "error";
    case ct::white_space: return "ws";
    case ct::name: return "name";
    case ct::hash_name: return "hash";
    case ct::colon_name: return "colon";
    case ct::double_colon_name: return "dcolon";
    case ct::dot_name: return "dot";
    case ct::at_name: return "at";
    case ct::string: return "str";
    case ct::integer: return "int";
    case ct::dimension: return "dim";
    case ct::real: return "real";
    case ct::duration: return "dur";
    case ct::angle: return "angle";
    case ct::resolution: return "res";
    case ct::includes_op: return "~=";
    case ct::percent_op: return "%=";
    case ct::dash_op: return "|=";
    case ct::prefix_op: return "^=";
    case ct::suffix_op: return "$=";
    case ct::substring_op: return "*=";
    case ct::equal_op: return "==";
    case ct::url: return "url";
    case ct::path: return "path";
    case ct::icon: return "icon";
    case ct::calc: return "calc";
    case ct::function: return "fn";
    case ct::color: return "color";
    case ct::selector: return "sel";
    case ct::library: return "lib";
    case ct::important: return "important";
    case ct::variable: return "var";
    case ct::attr: return "attr";
    default: return std::string(1, char(t));
  }
}

int next(selector_source& s, tokenizer k) {
  switch (k) {
    case tokenizer::selector: return s.get_token(true, false);
    case tokenizer::selector_letters: return s.get_token(true, true);
    case tokenizer::selector_spaces: return s.get_token(false, false);
    case tokenizer::value: return s.get_value_token();
    default: return s.get_name_token();
  }
}

// Every token of the text: "kind:text" for compound kinds, the character
// for single ones, "error" for errors.
std::string tokens(tokenizer k, const std::u16string& text) {
  selector_source s(tool::slice<char16_t>(text.data(), uint32_t(text.size())), tool::string("t.css"), 1);
  std::string out;
  for (int guard = 0; guard < 200; ++guard) {
    const int t = next(s, k);
    if (t == ct::end_of_text) return out;
    if (!out.empty()) out += " ";
    out += kind_name(t);
    const bool has_text = t >= 256 && !(t >= ct::includes_op && t <= ct::equal_op) && t != ct::important;
    if (has_text) out += ":" + dravin_test::u8(s.token_text());
  }
  return out + " ...";
}

struct token_case {
  tokenizer k;
  const char16_t* text;
  const char* expected;
};

TEST(CssTokens, SelectorTokenizer) {
  const token_case cases[] = {
      // The parts of a compound selector.
      {tokenizer::selector, u"div#a.b[c]:hover", "name:div hash:a dot:b [ name:c ] colon:hover"},
      {tokenizer::selector, u"a::before > p + q ~ r, *", "name:a dcolon:before > name:p + name:q ~ name:r , *"},
      // Every attribute operator, and the characters without "=".
      {tokenizer::selector, u"~= |= ^= $= *= %= == = ~ | ^ $ * %", "~= |= ^= $= *= %= == = ~ | ^ $ * %"},
      // Digits stop at anything else; a name never starts with "-".
      {tokenizer::selector, u"12abc -a", "int:12 name:abc - name:a"},
      // Letters only: the "2n+1" of an nth argument splits up.
      {tokenizer::selector_letters, u"2n+1 -n+3 odd", "int:2 name:n + int:1 - name:n + int:3 name:odd"},
      {tokenizer::selector, u"n2", "name:n2"},
      {tokenizer::selector_letters, u"n2", "name:n int:2"},
      // An "@" without a name, empty "#" and "." names, a ":" without one.
      {tokenizer::selector, u"@media @ 1 # . : x", "at:media @ int:1 hash: dot: error name:x"},
      // HTML comment markers and comments vanish.
      {tokenizer::selector, u"<!-- a --> /* c */ b // rest\nc", "name:a name:b name:c"},
      {tokenizer::selector, u"< - / ;", "< - / error"},
      // Strings keep their escapes decoded, without the quotes.
      {tokenizer::selector, u"'it\\'s' \"a\\\"b\\\\\"", "str:it's str:a\"b\\"},
      // Without skipping, a run of white space is one token.
      {tokenizer::selector_spaces, u"a  \t\nb", "name:a ws name:b"},
  };
  for (const token_case& c : cases)
    EXPECT_EQ(tokens(c.k, c.text), c.expected) << dravin_test::u8(tool::make_slice(c.text));
}

TEST(CssTokens, ValueTokenizer) {
  const token_case cases[] = {
      // Numbers with length units, "*" alone, and units as prefixes.
      {tokenizer::value, u"12px 1.5em 50% 2* * 10# 3vmin 4%%",
       "dim:12px dim:1.5em dim:50% dim:2* dim:* dim:10# dim:3vmin dim:4%%"},
      {tokenizer::value, u"10s 250ms 45deg 1.5turn 100grad 1rad 300dpi",
       "dur:10s dur:250ms angle:45deg angle:1.5turn angle:100grad angle:1rad res:300dpi"},
      // A second point ends a number; "e" needs a sign to be an exponent.
      {tokenizer::value, u"1.2.3 1e+5 1e5 .5", "real:1.2 real:.3 int:1e+5 int:1 name:e5 real:.5"},
      // Signs: with digits a number, alone an integer token.
      {tokenizer::value, u"-5 +5 - + -x --y", "int:-5 int:+5 int:- int:+ name:-x name:--y"},
      // "." joins the parts of a name; "~" is a name of its own.
      {tokenizer::value, u"a.b ~ x", "name:a.b name:~ name:x"},
      // Colours take 3 to 8 hex digits.
      {tokenizer::value, u"#fff #11223344 #123456789 #12 x", "color:#fff color:#11223344 error error name:x"},
      // A hash is one word: hex digits that letters go on from are no
      // colour, and the ";" after a word that is none stays a token.
      {tokenizer::value, u"#00fg00 #abc-x #12; # ;#fff;", "error error error ; error ; color:#fff ;"},
      // url() and path(): quoted, or raw with nested parentheses.
      {tokenizer::value, u"url( 'a b.png' ) url(x(y).png ) path(M 0 0)", "url:a b.png url:x(y).png  path:M 0 0"},
      {tokenizer::value, u"url('a' x)", "error name:x )"},
      {tokenizer::value, u"calc(1 + (2*3)) icon(a(b)) selector(li:hover) library( x )",
       "calc:1 + (2*3) icon:a(b) sel:li:hover lib: x "},
      // selector() takes the text up to the first ")".
      {tokenizer::value, u"selector(a(b) c)", "sel:a(b name:c )"},
      // Any other function is its name; "(" must leave three characters.
      {tokenizer::value, u"rgb(1,2,3)", "fn:rgb int:1 , int:2 , int:3 )"},
      {tokenizer::value, u"f(a", "name:f error name:a"},
      {tokenizer::value, u"Url(x)", "fn:Url name:x )"},
      // !important, and marks that are not.
      {tokenizer::value, u"!important ! important !foo x", "important error name:important error name:x"},
      {tokenizer::value, u"@const @ ; { } , /", "at:const @ ; { } , /"},
      {tokenizer::value, u"'open", "error"},
      {tokenizer::value, u". x", "error name:x"},
      // Comments between values; a "/" too close to the end is no comment.
      {tokenizer::value, u"a/*x*/b/**/c //", "name:a name:b name:c / /"},
  };
  for (const token_case& c : cases)
    EXPECT_EQ(tokens(c.k, c.text), c.expected) << dravin_test::u8(tool::make_slice(c.text));
}

TEST(CssTokens, NameTokenizer) {
  const token_case cases[] = {
      {tokenizer::name, u"color: red !important;", "name:color : name:red error name:important ;"},
      // Variables in both forms, and attribute declarations.
      {tokenizer::name, u"--main: var(x) attr(y) var(--z)", "var:main : var:x attr:y var:--z"},
      {tokenizer::name, u"var( x) attr(y", "error name:x ) error"},
      // "!" may follow the first character of a name.
      {tokenizer::name, u"a!b @mix(1)", "name:a!b at:mix ( error )"},
      {tokenizer::name, u"/* c */ x 'q'", "name:x error name:q error"},
      {tokenizer::name, u"{ } ( ) , : ;", "{ } ( ) , : ;"},
  };
  for (const token_case& c : cases)
    EXPECT_EQ(tokens(c.k, c.text), c.expected) << dravin_test::u8(tool::make_slice(c.text));
}

TEST(CssTokens, Escapes) {
  struct escape_case {
    const char16_t* text;
    std::u16string name;
  } cases[] = {
      // The whole code point of up to six hex digits.
      {u"\\1F600 x", u"\U0001F600"},
      // The white space after a hex escape is not part of it.
      {u"a\\41-b c", u"aA-b"},
      {u"\\10FFFF", u"\U0010FFFF"},
      // 0, surrogates and values beyond Unicode decode to U+FFFD.
      {u"\\0", u"\uFFFD"},
      {u"\\D800", u"\uFFFD"},
      {u"\\110000", u"\uFFFD"},
      // A seventh hex digit is an ordinary character.
      {u"\\0000411", u"A1"},
      // "n", "r", "t" are control characters; other letters stand for themselves.
      {u"a\\nb", u"a\nb"},
      {u"\\u\\x", u"ux"},
  };
  for (const escape_case& c : cases) {
    const std::u16string text(c.text);
    selector_source s(tool::slice<char16_t>(text.data(), uint32_t(text.size())), tool::string(), 1);
    ASSERT_EQ(s.get_token(true, false), ct::name) << dravin_test::u8(tool::make_slice(c.text));
    const tool::slice<char16_t> got = s.token_text();
    EXPECT_EQ(std::u16string(got.start, got.length), c.name) << dravin_test::u8(tool::make_slice(c.text));
  }
  // A backslash at the end of the text escapes nothing.
  const std::u16string tail(u"\\");
  selector_source s(tool::slice<char16_t>(tail.data(), 1), tool::string(), 1);
  EXPECT_EQ(s.get_token(true, false), ct::error);
  EXPECT_EQ(s.get_token(true, false), ct::end_of_text);
}

TEST(CssTokens, LinesAndUnget) {
  const std::u16string text(u"a\n/* x\ny */ b\n'p\nq' url(r\ns)\nc");
  selector_source s(tool::slice<char16_t>(text.data(), uint32_t(text.size())), tool::string(), 10);
  EXPECT_EQ(s.get_value_token(), ct::name);
  EXPECT_EQ(s.get_line(), 10);
  EXPECT_EQ(s.get_value_token(), ct::name);  // b, after a comment over two lines
  EXPECT_EQ(s.token_start_line(), 12);
  EXPECT_EQ(s.get_value_token(), ct::string);  // spans lines 13-14
  EXPECT_EQ(s.token_start_line(), 13);
  EXPECT_EQ(s.get_line(), 14);
  // Going back restores the line where the token started.
  s.unget();
  EXPECT_EQ(s.get_line(), 13);
  EXPECT_EQ(s.get_value_token(), ct::string);
  EXPECT_EQ(s.get_value_token(), ct::url);  // a raw text over two lines
  EXPECT_EQ(s.get_line(), 15);
  EXPECT_EQ(s.get_value_token(), ct::name);
  EXPECT_EQ(s.token_start_line(), 16);
  EXPECT_EQ(s.get_value_token(), ct::end_of_text);
  // The end of the text stays the end.
  EXPECT_EQ(s.get_value_token(), ct::end_of_text);
}

TEST(CssTokens, ReadUntilAndComments) {
  const std::u16string text(u"ab\ncd;ef}gh");
  selector_source s(tool::slice<char16_t>(text.data(), uint32_t(text.size())), tool::string(), 1);
  tool::slice<char16_t> got = s.read_until(u";}");
  EXPECT_EQ(dravin_test::u8(got), "ab\ncd");
  EXPECT_EQ(s.get_line(), 2);
  EXPECT_EQ(dravin_test::u8(s.read_until(u";}")), "ef");
  // No stop character before the end: empty, at the end.
  EXPECT_EQ(s.read_until(u";").length, 0u);
  EXPECT_TRUE(s.at_end());

  // An unterminated block comment stops on the last character.
  const std::u16string open(u"/* abc");
  selector_source c(tool::slice<char16_t>(open.data(), uint32_t(open.size())), tool::string(), 1);
  EXPECT_FALSE(c.skip_comment());
  EXPECT_EQ(c.position(), open.data() + open.size() - 1);
}

TEST(CssTokens, HugeInputs) {
  // A long identifier, a long string and a long run of comments are read in
  // one piece, without recursion per comment.
  std::u16string name(200000, u'a');
  std::u16string comments;
  for (int i = 0; i < 100000; ++i) comments += u"/**/ ";
  const std::u16string text = name + u" '" + std::u16string(100000, u'x') + u"' " + comments + u"z";
  selector_source s(tool::slice<char16_t>(text.data(), uint32_t(text.size())), tool::string(), 1);
  EXPECT_EQ(s.get_token(true, false), ct::name);
  EXPECT_EQ(s.token_text().length, 200000u);
  EXPECT_EQ(s.get_token(true, false), ct::string);
  EXPECT_EQ(s.token_text().length, 100000u);
  EXPECT_EQ(s.get_token(true, false), ct::name);
  EXPECT_EQ(dravin_test::u8(s.token_text()), "z");
}

}  // namespace
