#include "engine/html/markup/html_istream.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/tool/tl_ustring.h"

namespace {

// A view of bytes that outlive the stream (a literal or a named string).
tool::slice<unsigned char> bytes_of(const std::string& s) {
  return tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(s.data()), uint32_t(s.size()));
}
tool::slice<unsigned char> bytes_of(std::string&&) = delete;
template <size_t N> tool::slice<unsigned char> bytes_of(const char (&s)[N]) {
  return tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(s), uint32_t(N - 1));
}

tool::array<unsigned char> array_of(const std::string& s) {
  tool::array<unsigned char> a;
  a.push(bytes_of(s));
  return a;
}

// Everything the stream hands out, as UTF-16.
std::u16string read_all(html::istream& in) {
  std::u16string out;
  while (char16_t c = in.get_char()) out += c;
  return out;
}

std::string url_of(const html::istream& in) { return tool::to_utf8(in.url).c_str(); }

TEST(Istream, MarksChooseTheEncoding) {
  const struct {
    const char* why;
    std::string bytes;
    int32_t code_page;
    std::u16string text;
  } rows[] = {
      {"a UTF-8 mark is skipped",
       std::string("\xef\xbb\xbf"
                   "a\xe2\x82\xac"),
       65001, u"a€"},
      {"a UTF-16LE mark is skipped",
       std::string("\xff\xfe"
                   "a\0\xac\x20",
                   6),
       65002, u"a€"},
      {"a zero byte first, then a non-zero one: UTF-16BE without a mark", std::string("\0a\x20\xac", 4), 65003, u"a€"},
      {"UTF-16BE drops a final odd byte", std::string("\0a\0", 3), 65003, u"a"},
      {"no mark: the system page, read as UTF-8", "a\xe2\x82\xac", 0, u"a€"},
      {"no mark, a four-byte character comes out as its two surrogates", "\xf0\x9f\x98\x80", 0, u"😀"},
  };
  for (const auto& r : rows) {
    html::istream in(bytes_of(r.bytes), tool::ustring(u"t"));
    EXPECT_EQ(in.code_page, r.code_page) << r.why;
    EXPECT_EQ(read_all(in), r.text) << r.why;
  }
}

TEST(Istream, LineEndsAndLines) {
  const std::string text = "a\r\nb\rc\nd\r\r\ne";
  html::istream in(bytes_of(text), tool::ustring(u"t"), true);
  std::u16string out;
  std::vector<int> lines;
  while (char16_t c = in.get_char()) {
    out += c;
    lines.push_back(in.line);
  }
  // CR LF is one LF; a lone CR stays; every LF counts a line.
  EXPECT_EQ(out, u"a\nb\rc\nd\r\ne");
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 2, 2, 2, 3, 3, 3, 4, 4}));
  // What was handed out is recorded.
  EXPECT_EQ(std::u16string(in.recorded.c_str(), size_t(in.recorded.length())), out);
}

TEST(Istream, CharsetDeclarations) {
  // Without a mark a declaration takes effect, once.
  const std::string cyr = "\xcf\xf0\xe8\xcf\xf0\xe8";
  html::istream in(bytes_of(cyr), tool::ustring(u"t"));
  in.set_charset(tool::make_slice("nonsense"));  // unknown: no change
  EXPECT_EQ(in.code_page, 0);
  in.set_charset(tool::make_slice("Windows-1251"));
  EXPECT_EQ(in.code_page, 1251);
  EXPECT_EQ(in.decoder, html::char_decoder_single_byte);
  EXPECT_EQ(in.get_char(), u'П');
  in.set_charset(tool::make_slice("koi8-r"));  // fixed already
  EXPECT_EQ(read_all(in), u"риПри");
  // A mark fixes the encoding against a later declaration.
  html::istream marked(bytes_of("\xef\xbb\xbf\xd0\x9f"), tool::ustring(u"t"));
  marked.set_charset(tool::make_slice("windows-1251"));
  EXPECT_EQ(marked.code_page, 65001);
  EXPECT_EQ(read_all(marked), u"П");
  // A multi-byte page gets the code-page decoder.
  html::istream sjis(bytes_of("\x82\xa0"), tool::ustring(u"t"));
  sjis.set_charset(tool::make_slice("shift_jis"));
  EXPECT_EQ(sjis.decoder, html::char_decoder_code_page);
  EXPECT_EQ(read_all(sjis), u"あ");
}

TEST(Istream, IncludesSpliceAndResume) {
  html::istream in(bytes_of("ab\ncd"), tool::ustring(u"file:///d.htm"));
  EXPECT_EQ(in.get_char(), u'a');
  in.push_include("file:///d.htm", "file:///p.htm", array_of("\xef\xbb\xbfX\nY"));
  EXPECT_EQ(url_of(in), "file:///p.htm");
  EXPECT_EQ(in.line, 1);
  EXPECT_EQ(in.include_depth(), 1);
  EXPECT_EQ(in.get_char(), u'X');
  EXPECT_EQ(in.get_char(), u'\n');
  EXPECT_EQ(in.line, 2);
  EXPECT_EQ(in.get_char(), u'Y');
  // The included bytes ran out: the including text goes on where it
  // stopped, at its own line.
  EXPECT_EQ(in.get_char(), u'b');
  EXPECT_EQ(url_of(in), "file:///d.htm");
  EXPECT_EQ(in.line, 1);
  EXPECT_EQ(in.code_page, 0);  // the included mark held only for the include
  EXPECT_EQ(read_all(in), u"\ncd");
  EXPECT_EQ(in.include_depth(), 0);
}

TEST(Istream, IncludeCyclesAndDepth) {
  // The document itself, or an input an include interrupted, reads the
  // error paragraph, its URL escaped.
  html::istream in(bytes_of(""), tool::ustring(u"file:///d.htm"));
  in.push_include("file:///d<x>.htm", "file:///d<x>.htm", array_of("never"));
  EXPECT_EQ(read_all(in), u"<p style='color:red'>ERROR: cyclic INCLUDE of url file:///d&lt;x&gt;.htm</p>");
  html::istream nested(bytes_of(""), tool::ustring(u"file:///d.htm"));
  nested.push_include("file:///d.htm", "file:///a.htm", array_of("a"));
  nested.push_include("file:///d.htm", "file:///b.htm", array_of("b"));
  // a.htm is not the input being read now (b.htm is): it was interrupted.
  nested.push_include("file:///d.htm", "file:///b.htm", array_of("b again"));
  EXPECT_EQ(read_all(nested), u"b againba");
  html::istream cyc(bytes_of(""), tool::ustring(u"file:///d.htm"));
  cyc.push_include("file:///d.htm", "file:///a.htm", array_of(""));
  cyc.push_include("file:///d.htm", "file:///b.htm", array_of(""));
  cyc.push_include("file:///d.htm", "file:///a.htm", array_of("no"));
  EXPECT_EQ(read_all(cyc), u"<p style='color:red'>ERROR: cyclic INCLUDE of url file:///a.htm</p>");
  // Distinct URLs end at the depth bound.
  html::istream deep(bytes_of(""), tool::ustring(u"file:///d.htm"));
  for (int i = 0; i <= html::istream::max_include_depth; ++i) {
    const std::string u = "file:///" + std::to_string(i) + ".htm";
    deep.push_include("file:///d.htm", tool::string(u.c_str()),
                      array_of(i < html::istream::max_include_depth ? "" : "x"));
  }
  EXPECT_EQ(read_all(deep), u"<p style='color:red'>ERROR: INCLUDE of url file:///32.htm nested too deep</p>");
  // Includes one after the other end at the count bound, which a rewind
  // starts afresh: documents that include the next ones several times each
  // would otherwise multiply without end.
  html::istream many(bytes_of(""), tool::ustring(u"file:///d.htm"));
  for (int i = 0; i < html::istream::max_includes; ++i) {
    many.push_include("file:///d.htm", "file:///p.htm", array_of("p"));
    ASSERT_EQ(read_all(many), u"p");
  }
  many.push_include("file:///d.htm", "file:///p.htm", array_of("p"));
  EXPECT_EQ(read_all(many), u"<p style='color:red'>ERROR: INCLUDE of url file:///p.htm is one too many</p>");
  many.rewind();
  many.push_include("file:///d.htm", "file:///p.htm", array_of("p"));
  EXPECT_EQ(read_all(many), u"p");
}

TEST(Istream, Rewind) {
  html::istream in(bytes_of("\xef\xbb\xbfxy"), tool::ustring(u"file:///d.htm"));
  EXPECT_EQ(in.get_char(), u'x');
  in.push_include("file:///d.htm", "file:///p.htm", array_of("p"));
  EXPECT_EQ(in.get_char(), u'p');
  in.rewind();
  EXPECT_EQ(in.include_depth(), 0);
  EXPECT_EQ(url_of(in), "file:///d.htm");
  EXPECT_EQ(in.line, 1);
  EXPECT_EQ(in.code_page, 65001);
  EXPECT_EQ(read_all(in), u"xy");
}

}  // namespace
