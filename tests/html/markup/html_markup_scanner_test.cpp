/*
 * Feeds short markup texts to html::markup_scanner and checks the tokens it returns, one
 * get_token() call at a time. scan() turns a whole text into a single line of token kinds and
 * payloads, which the table tests compare. Tests that need the scanner's state between tokens
 * drive it directly: refused entity values, raw text, fragment marks and the token callbacks. The
 * payload accessors describe the token just returned, so they are read before the next
 * get_token().
 */
#include "engine/html/markup/html_markup_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/markup/html_istream.h"
#include "engine/tool/tl_ustring.h"

namespace {

std::string utf8(tool::slice<char16_t> s) { return tool::to_utf8(s).c_str(); }

// token_eof has no name here because scan() leaves its loop before asking for one. A kind that is
// not listed prints as "?", which makes a comparison fail visibly instead of passing unnoticed.
const char* token_name(int t) {
  switch (t) {
    case html::token_error: return "error";
    case html::token_tag_start: return "start";
    case html::token_tag_end: return "end";
    case html::token_head_end: return "head-end";
    case html::token_empty_end: return "empty-end";
    case html::token_attribute: return "attr";
    case html::token_text: return "text";
    case html::token_comment: return "comment";
    case html::token_data: return "data";
    case html::token_pi: return "pi";
    case html::token_word: return "word";
    case html::token_space: return "space";
    case html::token_doctype: return "doctype";
    case html::token_entity_decl: return "entity";
    default: return "?";
  }
}

// The tokens of a text, one "kind[payload]" per token, joined by " | ".
std::string scan(const std::string& markup, bool words = false, std::vector<std::string>* declared = nullptr) {
  html::istream in(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())),
      tool::ustring(u"t"));
  // Left empty unless the caller wants declarations. That choice changes the tokens too: without a
  // definer "<!ENTITY x>" is read as an ordinary start tag.
  html::entity_definer_fn definer;
  if (declared)
    definer = [declared](tool::slice<char> name, tool::slice<char16_t> value) {
      declared->push_back(std::string(name.start, name.length) + "=" + utf8(value));
    };
  html::markup_scanner s(&in, nullptr, definer);
  std::string out;
  for (;;) {
    const int t = s.get_token(words);
    // Only the end of the input ends the loop. An error token is written like any other and
    // scanning goes on, which is how "x</p " can give "text[x] | error" and then stop.
    if (t == html::token_eof) break;
    if (!out.empty()) out += " | ";
    out += token_name(t);
    switch (t) {
      case html::token_tag_start:
      case html::token_tag_end: out += "[" + std::string(s.tag_name().start, s.tag_name().length) + "]"; break;
      case html::token_attribute:
        out += "[" + std::string(s.attr_name().start, s.attr_name().length) + "=" + utf8(s.value()) + "]";
        break;
      // These kinds print their bare name; the kinds that fall to the default print value() as
      // their payload.
      case html::token_head_end:
      case html::token_empty_end:
      case html::token_error:
      case html::token_entity_decl: break;
      default: out += "[" + utf8(s.value()) + "]";
    }
  }
  return out;
}

// Every example of the tokenizer's syntax, with the tokens it gives.
TEST(MarkupScanner, EventTable) {
  const struct {
    const char* why;
    const char* markup;
    const char* tokens;
  } rows[] = {
      {"a lone < before a space is text of its own", "a < b", "text[a ] | text[<] | text[ b]"},
      {"<!--> does not close the comment", "<!-->x-->y", "comment[>x] | text[y]"},
      {"DOCTYPE keeps its leading space, in either case", "<!DOCTYPE html><!doctype html>",
       "doctype[ html] | doctype[ html]"},
      {"CDATA outside raw text is a data token", "<![CDATA[x<y]]>", "data[x<y]"},
      {"a quote right after an unfinished reference is text", "<p title='a&b'>x'>",
       "start[p] | attr[title=a&b'>x] | head-end"},
      {"decimal and hexadecimal references", "&#65;&#x41;&#150;", "text[AA\xe2\x80\x93]"},
      {"upper-case X is no hexadecimal reference", "&#X41;", "text[&#X41;]"},
      {"a name of one letter gives ?", "&a;", "text[?]"},
      {"a named reference; an unknown one comes back as written", "&amp;&lt;&nosuch;", "text[&<&nosuch;]"},
      {"an unfinished reference takes the < along: no tag", "a &b<c", "text[a &b<c]"},
      {"the end of input inside a reference drops it", "x&am", "text[x]"},
      {"what follows an end tag's name up to > is passed over", "</p >x</b\n>y</i class=z>",
       "end[p] | text[x] | end[b] | text[y] | end[i]"},
      {"an end tag cut off by the end of input", "x</p ", "text[x] | error"},
      {"shorthands: class twice, id twice", "<input.a.b#x#y>",
       "start[input] | attr[class=a] | attr[class=b] | attr[id=x] | attr[id=y] | head-end"},
      {"every shorthand", "<input#user.wide|text(login)>",
       "start[input] | attr[id=user] | attr[class=wide] | attr[type=text] | attr[name=login] | head-end"},
      {"! is a type shorthand too; parentheses nest", "<b!x(a(b)c)>",
       "start[b] | attr[type=x] | attr[name=a(b)c] | head-end"},
      {"the output shorthand", "<(total)>", "start[output] | attr[name=total] | head-end"},
      {"empty and ordinary ends of a start tag", "<br><br/>", "start[br] | head-end | start[br] | empty-end"},
      {"only white space and > end an unquoted value: slashes stay in it", "<a href=/a/b.htm title=x/>",
       "start[a] | attr[href=/a/b.htm] | attr[title=x/] | head-end"},
      {"an unquoted value ends at a tab, a line feed and >", "<option value=docs/readme\tb=1\nc=2/3>",
       "start[option] | attr[value=docs/readme] | attr[b=1] | attr[c=2/3] | head-end"},
      {"a / after a space still ends the head as an empty tag", "<img src=a/b.png />",
       "start[img] | attr[src=a/b.png] | empty-end"},
      {"quoted values keep > and newlines and decode references", "<a t=\"1>\n&amp;2\" u='x'>",
       "start[a] | attr[t=1>\n&2] | attr[u=x] | head-end"},
      {"an attribute without a value, one with spaces around =", "<i checked x = 1>",
       "start[i] | attr[checked=] | attr[x=1] | head-end"},
      {"names keep their case; <!foo> is a start tag", "<DiV><!foo>", "start[DiV] | head-end | start[!foo] | head-end"},
      {"< before a digit is text", "1<2", "text[1] | text[<] | text[2]"},
      {"processing instructions", "<?xml v?>", "pi[xml v]"},
      {"an end tag", "</Div>", "end[Div]"},
      {"the first character of an unquoted value is not decoded", "<a b=&amp;&amp;>",
       "start[a] | attr[b=&amp;&] | head-end"},
      // Plain text is read in runs: each of these ends a run or passes
      // through one unchanged.
      {"text around references, line feeds and other characters", "ab&amp;cd\nef\xc3\xa9gh&#65;i<b>",
       "text[ab&cd\nef\xc3\xa9ghAi] | start[b] | head-end"},
      {"control characters, a tab and DEL stay in the text", "a\tb\x01c\x7f<i>",
       "text[a\tb\x01c\x7f] | start[i] | head-end"},
  };
  for (const auto& r : rows) EXPECT_EQ(scan(r.markup), r.tokens) << r.why;
}

// A long text is read whole, whatever the length of the runs it is read
// in: plain characters with a reference, a line feed or a non-ASCII
// character at every place around the lengths of a run.
TEST(MarkupScanner, LongTexts) {
  // The lengths stand just below, at and just above 256, and 600 is longer than two runs of 256.
  for (const size_t length : {size_t(255), size_t(256), size_t(257), size_t(600)}) {
    // The empty string is the control case, a text with nothing odd in it.
    for (const char* const odd : {"&amp;", "\n", "\xc3\xa9", ""}) {
      for (const size_t at : {size_t(0), size_t(1), size_t(255), size_t(256), length - 1}) {
        // With length 255 the offset 256 lies past the end, where std::string::insert would throw.
        // An offset equal to the length is still valid and appends.
        if (at > length) continue;
        std::string plain(length, 'x');
        // Every seventh character becomes a letter that varies with its place (a, h, o, v, c and
        // so on), so a run that was lost, repeated or swapped changes the text and not just its
        // length.
        for (size_t i = 0; i < length; i += 7) plain[i] = char('a' + i % 26);
        std::string markup = plain, text = plain;
        markup.insert(at, odd);
        // The reference decodes to a single "&", while the other strings come through unchanged.
        // The conversion to std::string makes this a comparison of characters; two const char
        // pointers would compare addresses.
        text.insert(at, std::string(odd) == "&amp;" ? "&" : odd);
        EXPECT_EQ(scan(markup + "<b>"), "text[" + text + "] | start[b] | head-end") << length << " " << at;
      }
    }
  }
}

TEST(MarkupScanner, WordMode) {
  // The reference in "c&amp;d" is decoded without splitting the word, and white space keeps its
  // exact characters, so joining the payloads gives the text back.
  EXPECT_EQ(scan("ab  c&amp;d\t<i>", true), "word[ab] | space[  ] | word[c&d] | space[\t] | start[i] | head-end");
}

TEST(MarkupScanner, EntityDeclarations) {
  std::vector<std::string> declared;
  const struct {
    const char* markup;
    const char* tokens;
  } rows[] = {
      {"<!ENTITY me \"Dr. &amp; Co\">", "entity"},
      {"<!entity  a 'x'  >", "entity"},
      {"<!ENTITY >", "text[<!ENTITY >]"},                              // no name
      {"<!ENTITY n \"v\" junk>", "text[<!ENTITY n vj] | text[unk>]"},  // not well formed
      {"<!ENTITY n \"v>", "text[<!ENTITY n \"v>]"},                    // a > inside the value
  };
  // All rows share one declared list, so the check after the loop also proves that the three
  // malformed declarations defined nothing.
  for (const auto& r : rows) EXPECT_EQ(scan(r.markup, false, &declared), r.tokens) << r.markup;
  // Values reach the definer already decoded: "Dr. &amp; Co" arrives as "Dr. & Co".
  EXPECT_EQ(declared, (std::vector<std::string>{"me=Dr. & Co", "a=x"}));
  // Without a definer <!ENTITY is a start tag like any other.
  EXPECT_EQ(scan("<!ENTITY x>"), "start[!ENTITY] | attr[x=] | head-end");
}

TEST(MarkupScanner, EntityValuesAreBounded) {
  std::vector<std::string> declared;
  // One unit more than the bound allows.
  const std::string big(html::markup_scanner::max_entity_value + 1, 'x');
  const std::string markup = "<!ENTITY big \"" + big + "\"><!ENTITY ok \"1\">";
  html::istream in(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())),
      tool::ustring(u"t"));
  html::markup_scanner s(&in, nullptr, [&](tool::slice<char> n, tool::slice<char16_t> v) {
    declared.push_back(std::string(n.start, n.length) + "=" + utf8(v));
  });
  // A value that is too long comes back as an error token with entity_refused set and the entity's
  // name in tag_name(), so a caller can report which one it was. The definer is not called for it.
  EXPECT_EQ(s.get_token(), html::token_error);
  EXPECT_TRUE(s.entity_refused);
  EXPECT_EQ(std::string(s.tag_name().start, s.tag_name().length), "big");
  // The scanner has passed the whole refused declaration, so the next one is read normally and
  // clears the flag.
  EXPECT_EQ(s.get_token(), html::token_entity_decl);
  EXPECT_FALSE(s.entity_refused);
  EXPECT_EQ(declared, (std::vector<std::string>{"ok=1"}));
}

TEST(MarkupScanner, RawText) {
  const std::string markup = "a<![CDATA[</script>]]>&amp;</SCRIPT >b</Script>rest";
  html::istream in(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())),
      tool::ustring(u"t"));
  html::markup_scanner s(&in);
  // CDATA hides the terminator and is unwrapped; references stay; a space
  // inside the end tag keeps it from ending the text.
  ASSERT_TRUE(s.scan_raw_text(tool::make_slice(u"</script>")));
  EXPECT_EQ(utf8(s.value()), "a</script>&amp;</SCRIPT >b");
  // Normal scanning resumes directly after the terminator, which is part of neither the raw text
  // nor the next token.
  EXPECT_EQ(s.get_token(), html::token_text);
  EXPECT_EQ(utf8(s.value()), "rest");
  // The end of the input: no terminator found.
  EXPECT_FALSE(s.scan_raw_text(tool::make_slice(u"</style>")));
}

TEST(MarkupScanner, FragmentMarkersAndCallbacks) {
  // C2 86 and C2 87 are the UTF-8 forms of U+0086 and U+0087, the start and end marks. The literal
  // is split because a hexadecimal escape takes all hex digits that follow, and "cd" would
  // otherwise be read as part of the first mark.
  const std::string markup =
      "ab\xc2\x86"
      "cd\xc2\x87<i\xc2\x86>";
  html::istream in(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())),
      tool::ustring(u"t"));
  html::markup_scanner s(&in);
  std::vector<int> starts, ends;
  s.on_token_start = [&](int32_t o) { starts.push_back(o); };
  s.on_token_end = [&](int32_t o) { ends.push_back(o); };
  ASSERT_EQ(s.get_token(), html::token_text);
  // The marks never come out; their places in the text are kept.
  EXPECT_EQ(utf8(s.value()), "abcd");
  // Offsets count the text without its marks: the start mark stood after "ab", so 2, and the end
  // mark after "abcd", so 4.
  EXPECT_EQ(s.take_fragment_start_offset().val(), 2);
  EXPECT_EQ(s.take_fragment_end_offset().val(), 4);
  // Taking an offset also resets it, so a second call finds it undefined.
  EXPECT_FALSE(s.take_fragment_start_offset().is_defined());
  EXPECT_EQ(s.get_token(), html::token_tag_start);
  EXPECT_EQ(s.get_token(), html::token_head_end);
  // A mark outside text leaves its flag for the tree builder.
  EXPECT_TRUE(s.take_fragment_start_seen());
  EXPECT_FALSE(s.take_fragment_start_seen());
  // The text ended on a pushed-back <; the tag opened at -1 and so did the
  // attribute scan of its head.
  EXPECT_EQ(starts, (std::vector<int>{-1, -1}));
  // The callbacks do not come in pairs: three tokens were read here, with two starts and three
  // ends.
  EXPECT_EQ(ends, (std::vector<int>{-1, -1, 0}));
}

}  // namespace
