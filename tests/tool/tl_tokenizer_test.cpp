// The stream and word tokenizers and the list and block readers.
#include "engine/tool/tl_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using tool::stream_tokenizer;
using tool::word_tokenizer;

// Characters of a text, then 0.
class text_stream : public tool::instream<char16_t> {
 public:
  explicit text_stream(std::u16string text) : instream(tool::ustring()), _text(std::move(text)) {}
  // At the end the position stays put, so repeated reads keep returning 0 and position() never
  // exceeds the text length. The Callbacks test relies on this when it expects 7 for both the last
  // character and the end of input.
  char16_t get_char() override { return _pos < _text.size() ? _text[_pos++] : char16_t(0); }
  // Counts characters handed out, including one the tokenizer has read and then pushed back, so it
  // can run ahead of the token border by one.
  size_t position() const { return _pos; }

 private:
  std::u16string _text;
  size_t _pos = 0;
};

using token = std::pair<int, std::u16string>;

// Collects kind and text until next() returns 0. An error token has a nonzero kind, so it would be
// listed and reading would go on.
std::vector<token> tokens_of(const std::u16string& text, bool dash_in_names = false) {
  text_stream in(text);
  stream_tokenizer t(in, dash_in_names);
  std::vector<token> out;
  for (int k = t.next(); k != 0; k = t.next()) {
    const tool::slice<char16_t> s = t.text();
    // A token without text may have a null start, which must not reach the string constructor. The
    // u"" fallback is enough because such a token is expected to have length 0.
    out.emplace_back(k, std::u16string(s.start ? s.start : u"", s.length));
  }
  return out;
}

// Kinds outside this list are the characters themselves: in the table below ',' and '~' come back
// as their own codes with empty text.
constexpr int NUM = stream_tokenizer::T_NUMBER, UNIT = stream_tokenizer::T_NUMBER_UNIT,
              STR = stream_tokenizer::T_STRING, NAME = stream_tokenizer::T_NAME, COMMENT = stream_tokenizer::T_COMMENT,
              OP = stream_tokenizer::T_OPERATOR, OPEN = stream_tokenizer::T_OPEN_PAREN,
              CLOSE = stream_tokenizer::T_CLOSE_PAREN, ERR = stream_tokenizer::T_ERROR,
              ISLAND = stream_tokenizer::T_ISLAND_END;

// The rows fix where one token stops and the next begins. In "1.2.3" the second point ends the
// number 1.2 and becomes an operator. In "2e-3em" the exponent takes "e-3" and the rest is the
// unit, while "0x1Fg" gives a hexadecimal number and a separate name. A string drops its quotes
// and resolves escapes, with the unknown "\q" becoming "q", and one cut off by the end of input
// still counts as a string.
TEST(StreamTokenizer, Tokens) {
  struct row {
    std::u16string text;
    bool dashes;
    std::vector<token> tokens;
  } rows[] = {
      {u"12px", false, {{UNIT, u"12px"}}},
      {u"1.5e3", false, {{NUM, u"1.5e3"}}},
      {u"0.5", false, {{NUM, u"0.5"}}},
      {u"0x1Fg", false, {{NUM, u"0x1F"}, {NAME, u"g"}}},
      {u"1.2.3", false, {{NUM, u"1.2"}, {OP, u"."}, {NUM, u"3"}}},
      {u"2e-3em", false, {{UNIT, u"2e-3em"}}},
      {u"#main-nav", false, {{NAME, u"#main-nav"}}},
      {u"a-b", false, {{NAME, u"a"}, {OP, u"-"}, {NAME, u"b"}}},
      {u"a-b", true, {{NAME, u"a-b"}}},
      {u"a += b", false, {{NAME, u"a"}, {OP, u"+="}, {NAME, u"b"}}},
      {u"f(x]);", false, {{NAME, u"f"}, {OPEN, u""}, {NAME, u"x"}, {OP, u"]"}, {CLOSE, u""}, {OP, u";"}}},
      {u"$el @at _u", false, {{NAME, u"$el"}, {NAME, u"@at"}, {NAME, u"_u"}}},
      {u"\"a\\tb\\\"c\\qd\" 'x'", false, {{STR, u"a\tb\"cqd"}, {STR, u"x"}}},
      {u"'open", false, {{STR, u"open"}}},
      {u"// note\nx", false, {{COMMENT, u"// note"}, {NAME, u"x"}}},
      {u"/* a\n*/y", false, {{COMMENT, u"/* a\n*/"}, {NAME, u"y"}}},
      {u"/*never", false, {{COMMENT, u"/*never"}}},
      {u"a/b", false, {{NAME, u"a"}, {OP, u"/"}, {NAME, u"b"}}},
      {u"x \uFFFF y", false, {{NAME, u"x"}, {ISLAND, u""}, {NAME, u"y"}}},
      {u"a , ~", false, {{NAME, u"a"}, {',', u""}, {'~', u""}}},
      {u"  \t\n ", false, {}},
  };
  // The message narrows each 16-bit character to a byte, so a row containing U+FFFF is labelled
  // only approximately. The comparison itself uses the full text.
  for (const row& r : rows)
    EXPECT_EQ(tokens_of(r.text, r.dashes), r.tokens) << std::string(r.text.begin(), r.text.end());
}

// A line feed and the end of input differ: "'open" in the table above is a string, but a quote
// left open at a line feed is T_ERROR. The next token is then the name made from "cd".
TEST(StreamTokenizer, LineFeedInAStringIsAnError) {
  text_stream in(u"'ab\ncd'");
  stream_tokenizer t(in, false);
  EXPECT_EQ(t.next(), ERR);
  EXPECT_EQ(t.next(), NAME);  // reading goes on after the line feed
}

TEST(StreamTokenizer, CommentsEndAtAnIsland) {
  EXPECT_EQ(tokens_of(u"// x\uFFFFy"), (std::vector<token>{{COMMENT, u"// x"}, {NAME, u"y"}}));
  EXPECT_EQ(tokens_of(u"/* x\uFFFFy"), (std::vector<token>{{COMMENT, u"/* x"}, {NAME, u"y"}}));
}

TEST(StreamTokenizer, Callbacks) {
  text_stream in(u"ab (12)");
  stream_tokenizer t(in, false);
  // Position plus the reported number gives the token border. For "ab" the start is 1 - 1 = 0 and
  // the end 3 - 1 = 2, the space having been read and pushed back. For "(" the end is 4 + 0 = 4.
  // There is one more end than there are starts, because the last next(), which returns 0, also
  // reports an end at 7.
  std::vector<std::pair<size_t, int>> starts, ends;
  t.on_token_start = [&](int d) { starts.emplace_back(in.position(), d); };
  t.on_token_end = [&](int d) { ends.emplace_back(in.position(), d); };
  while (t.next() != 0) {
  }
  // Each start is reported with the first character read and pushed back.
  EXPECT_EQ(starts, (std::vector<std::pair<size_t, int>>{{1, -1}, {4, -1}, {5, -1}, {7, -1}}));
  // A token ended by a character that was pushed back reports -1.
  EXPECT_EQ(ends, (std::vector<std::pair<size_t, int>>{{3, -1}, {4, 0}, {7, -1}, {7, 0}, {7, 0}}));
}

// One character can be pushed back, and pushing 0 leaves the lookahead empty. read_color takes the
// first digit as an argument, so the caller must already have read it. It stops after six digits,
// leaving "d" unread although that is a hexadecimal digit too, and it accepts a shorter run such
// as "f0", leaving ";" for next().
TEST(StreamTokenizer, LookaheadAndColours) {
  text_stream in(u"a1b2c3d4");
  stream_tokenizer t(in, false);
  EXPECT_FALSE(t.has_lookahead());
  t.push_back(u'x');
  EXPECT_TRUE(t.has_lookahead());
  EXPECT_EQ(t.get_char(), u'x');
  t.push_back(0);
  EXPECT_FALSE(t.has_lookahead());
  EXPECT_EQ(t.read_color(t.get_char()), stream_tokenizer::T_COLOR);
  EXPECT_EQ(std::u16string(t.text().start, t.text().length), u"a1b2c3");
  EXPECT_EQ(t.get_char(), u'd');
  text_stream short_in(u"f0;");
  stream_tokenizer s(short_in, false);
  EXPECT_EQ(s.read_color(s.get_char()), stream_tokenizer::T_COLOR);
  EXPECT_EQ(std::u16string(s.text().start, s.text().length), u"f0");
  EXPECT_EQ(s.next(), OP);
}

// --- word tokenizer ---------------------------------------------------------------------------

std::vector<std::pair<int, std::string>> words_of(word_tokenizer& w) {
  std::vector<std::pair<int, std::string>> out;
  for (int k = w.next(); k != 0; k = w.next())
    out.emplace_back(
        k, k == word_tokenizer::T_DELIMITER ? std::string(1, w.delimiter()) : std::string(w.token_text().c_str()));
  return out;
}

// The kinds are written as numbers: 1 is a delimiter, 2 a word and 3 a quoted string. By default a
// space separates words silently while a line feed is a delimiter, and a quote of the other sort
// inside a string is plain text.
TEST(WordTokenizer, Defaults) {
  word_tokenizer w(tool::make_slice("a b,'c d';\"e'f\"= g\n"));
  EXPECT_EQ(words_of(w),
            (std::vector<std::pair<int, std::string>>{
                {2, "a"}, {2, "b"}, {1, ","}, {3, "c d"}, {1, ";"}, {3, "e'f"}, {1, "="}, {2, "g"}, {1, "\n"}}));
}

// delimiter() already shows ';' after the word "ab", yet the ';' still arrives as its own token.
// An opening quote ends a word in the same way. Once the end is reached, unread() does not bring
// back the last string.
TEST(WordTokenizer, WordsEndAtDelimitersAndQuotes) {
  word_tokenizer w(tool::make_slice("ab;cd'ef'"));
  EXPECT_EQ(w.next(), 2);
  EXPECT_EQ(w.delimiter(), ';');  // the delimiter that ended the word
  EXPECT_EQ(w.next(), 1);
  EXPECT_EQ(w.next(), 2);
  EXPECT_EQ(std::string(w.token_text().c_str()), "cd");
  EXPECT_EQ(w.delimiter(), '\'');
  EXPECT_EQ(w.next(), 3);
  EXPECT_EQ(w.next(), 0);
  w.unread();
  EXPECT_EQ(w.next(), 0);
}

TEST(WordTokenizer, CaseModesAndEscapes) {
  word_tokenizer up(tool::make_slice("Ab 'cD"), word_tokenizer::CASE_UPPER);
  EXPECT_EQ(up.next(), 2);
  EXPECT_EQ(std::string(up.token_text().c_str()), "AB");
  EXPECT_EQ(up.next(), 2);  // an unterminated string is a word, kept as written
  EXPECT_EQ(std::string(up.token_text().c_str()), "cD");
  word_tokenizer low(tool::make_slice("'QuOtEd'"), word_tokenizer::CASE_LOWER);
  EXPECT_EQ(low.next(), 3);
  EXPECT_EQ(std::string(low.token_text().c_str()), "quoted");
  // Escaping the comma and the space keeps them inside one word, "a,b c". The later unescaped
  // space ends that word, and the last comma is a delimiter.
  word_tokenizer esc(tool::make_slice("a\\,b\\ c ,"));
  esc.set_escape('\\');
  EXPECT_EQ(words_of(esc), (std::vector<std::pair<int, std::string>>{{2, "a,b c"}, {1, ","}}));
  word_tokenizer sets(tool::make_slice("x|y z"));
  sets.set_delimiters("|");
  // With no white space characters set, the space is ordinary text, so "y z" stays one word.
  sets.set_white_space("");
  sets.set_quotes("");
  EXPECT_EQ(words_of(sets), (std::vector<std::pair<int, std::string>>{{2, "x"}, {1, "|"}, {2, "y z"}}));
}

// A line comment takes its line feed with it, so no delimiter token appears between "b" and "d". A
// block comment separates "d" from "f". Slashes inside quotes are text, and with both switches
// left at their defaults "a//b" is a single word.
TEST(WordTokenizer, Comments) {
  word_tokenizer w(tool::make_slice("a /* x */ b//c\nd/*e*/f 'g//h'"));
  w.line_comments = true;
  w.block_comments = true;
  EXPECT_EQ(words_of(w),
            (std::vector<std::pair<int, std::string>>{{2, "a"}, {2, "b"}, {2, "d"}, {2, "f"}, {3, "g//h"}}));
  word_tokenizer off(tool::make_slice("a//b"));
  EXPECT_EQ(words_of(off), (std::vector<std::pair<int, std::string>>{{2, "a//b"}}));
}

// --- readers ------------------------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> items(const tool::dictionary<tool::string, tool::string>& d) {
  std::vector<std::pair<std::string, std::string>> out;
  for (int i = 0; i < d.size(); ++i) out.emplace_back(d.key(i).c_str(), d.value(i).c_str());
  return out;
}

// A false result does not empty the dictionary: in "a:1; b : two words" the second word is the
// fault, but both pairs are kept, b with "two". Empty text and stray semicolons are accepted, and
// a repeated name keeps the later value. Quotes have no meaning here, so "'x y'" breaks at the
// space, whereas \x01 escapes the ";" after it.
TEST(Readers, NarrowList) {
  using list = std::vector<std::pair<std::string, std::string>>;
  struct row {
    const char* text;
    bool ok;
    list pairs;
  } rows[] = {
      {"a:1;b:2", true, {{"a", "1"}, {"b", "2"}}},
      {"a:1; b : two words", false, {{"a", "1"}, {"b", "two"}}},
      {"a:;b", false, {}},
      {"", true, {}},
      {";;a : x;", true, {{"a", "x"}}},
      {"a:1;a:2", true, {{"a", "2"}}},
      {"a:'x y'", false, {{"a", "'x"}}},
      {"a:\x01;b", true, {{"a", ";b"}}},
      {"{a:1}", false, {}},
  };
  for (const row& r : rows) {
    tool::dictionary<tool::string, tool::string> d;
    EXPECT_EQ(tool::parse_name_value_list(tool::string(r.text), d), r.ok) << r.text;
    EXPECT_EQ(items(d), r.pairs) << r.text;
  }
}

// Unlike the narrow reader, this one understands both sorts of quotes, so a value may contain a
// space. Names are looked up as narrow strings while values stay wide.
TEST(Readers, WideList) {
  tool::dictionary<tool::string, tool::ustring> d;
  EXPECT_TRUE(tool::parse_name_value_list(tool::ustring(u"a:'x y'; b: \"\u00E9\"; c: z"), d));
  ASSERT_EQ(d.size(), 3);
  EXPECT_EQ(std::u16string(d[tool::string("a")].c_str()), u"x y");
  EXPECT_EQ(std::u16string(d[tool::string("b")].c_str()), u"\u00E9");
  EXPECT_EQ(std::u16string(d[tool::string("c")].c_str()), u"z");
}

TEST(Readers, NamedBlock) {
  // The settings must be in place before parse_named_block starts reading. White space between the
  // words of a value is lost, which turns "10 px" into "10px".
  auto read = [](const char* text, tool::string& name, tool::dictionary<tool::string, tool::string>& d) {
    word_tokenizer w(tool::make_slice(text));
    w.set_delimiters(";:{}");
    w.set_white_space(" \t\r\n");
    w.set_quotes("");
    w.set_escape('\x01');
    return w.parse_named_block(name, d);
  };
  tool::string name;
  tool::dictionary<tool::string, tool::string> d;
  EXPECT_TRUE(read("box { w: 10 px; c: red }", name, d));
  EXPECT_EQ(std::string(name.c_str()), "box");
  EXPECT_EQ(items(d), (std::vector<std::pair<std::string, std::string>>{{"w", "10px"}, {"c", "red"}}));
  tool::dictionary<tool::string, tool::string> e;
  EXPECT_FALSE(read("box { w: 10", name, e));  // the text ends before "}"
  EXPECT_EQ(items(e), (std::vector<std::pair<std::string, std::string>>{{"w", "10"}}));
  // f serves three reads and must still be empty at the end: a missing "{" and a missing name
  // fail, while a block holding just ";" succeeds without adding a pair.
  tool::dictionary<tool::string, tool::string> f;
  EXPECT_FALSE(read("box w: 1 }", name, f));
  EXPECT_FALSE(read("{ }", name, f));
  EXPECT_TRUE(read("empty { ; }", name, f));
  EXPECT_EQ(f.size(), 0);
}

}  // namespace
