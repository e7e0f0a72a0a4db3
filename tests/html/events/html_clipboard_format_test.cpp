// The "HTML Format" payload: its bytes as written (header offsets, markers,
// the source line), its header as read back, the item and the fragment a
// payload gives, and markup escaping of text. The offsets are checked
// against an independent oracle: the positions of the parts found in the
// written bytes themselves.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/events/html_clipboard_format.h"

namespace {

using namespace html::clipboard;

std::string str(const tool::array<uint8_t>& a) {
  return std::string(reinterpret_cast<const char*>(a.head()), a.length());
}
tool::slice<uint8_t> bytes(const std::string& s) {
  return tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), uint32_t(s.size()));
}
tool::slice<char> chars(const std::string& s) { return tool::slice<char>(s.data(), uint32_t(s.size())); }

// The header field's 8 digits as written.
std::string field(const std::string& payload, const std::string& key) {
  const size_t at = payload.find(key + ":");
  return at == std::string::npos ? std::string() : payload.substr(at + key.size() + 1, 8);
}
int number(const std::string& payload, const std::string& key) { return std::stoi(field(payload, key)); }

class HtmlFormat : public ::testing::Test {
 protected:
  std::string make(const std::string& markup, const std::string& url) {
    tool::array<uint8_t> out;
    make_html_format(bytes(markup), chars(url), out);
    return str(out);
  }
};

// The 8-byte markup without markers and without URL: 168 bytes, laid out
// part by part.
TEST_F(HtmlFormat, EightByteMarkupGivesTheKnownLayout) {
  const std::string p = make("<b>x</b>", "");
  ASSERT_EQ(p.size(), 168u);
  EXPECT_EQ(
      p.substr(0, 97),
      "Version:1.0\r\nStartHTML:00000109\r\nEndHTML:00000168\r\nStartFragment:00000135\r\nEndFragment:00000143\r\n");
  EXPECT_EQ(p.substr(97), "SourceUrl:\r\n<html><!--StartFragment--><b>x</b><!--EndFragment--></html>");
  // the oracle: where the parts are in the bytes
  EXPECT_EQ(size_t(number(p, "StartHTML")), p.find("<html>"));
  EXPECT_EQ(size_t(number(p, "StartFragment")), p.find("<b>x</b>")) << "points past the marker, at the markup";
  EXPECT_EQ(size_t(number(p, "EndFragment")), p.find("<!--EndFragment-->"));
  EXPECT_EQ(p.substr(number(p, "StartFragment"), number(p, "EndFragment") - number(p, "StartFragment")), "<b>x</b>");
}

// Markup with markers of its own, URLs, and what cannot be described.
TEST_F(HtmlFormat, MarkersUrlsAndRefusals) {
  struct Row {
    const char* why;
    std::string markup, url;
    std::string document;  // "" for an empty payload
  } rows[] = {
      {"both markers: wrapped only in <html>", "a<!--StartFragment-->b<!--EndFragment-->c", "",
       "<html>a<!--StartFragment-->b<!--EndFragment-->c</html>"},
      {"only the start marker: no payload", "a<!--StartFragment-->b", "", ""},
      {"an end marker alone is markup", "a<!--EndFragment-->b", "",
       "<html><!--StartFragment-->a<!--EndFragment-->b<!--EndFragment--></html>"},
      {"the URL on its line", "<i>u</i>", "https://example.org/a?b=1",
       "<html><!--StartFragment--><i>u</i><!--EndFragment--></html>"},
      {"UTF-8 passes as it is", "\xC3\xA9\xF0\x9F\x98\x80", "",
       "<html><!--StartFragment-->\xC3\xA9\xF0\x9F\x98\x80<!--EndFragment--></html>"},
  };
  for (const Row& r : rows) {
    const std::string p = make(r.markup, r.url);
    if (r.document.empty()) {
      EXPECT_EQ(p, "") << r.why;
      continue;
    }
    ASSERT_FALSE(p.empty()) << r.why;
    EXPECT_EQ(p.substr(97, 10 + r.url.size() + 2), "SourceUrl:" + r.url + "\r\n") << r.why;
    EXPECT_EQ(p.substr(number(p, "StartHTML")), r.document) << r.why;
    EXPECT_EQ(size_t(number(p, "EndHTML")), p.size()) << r.why;
    const size_t marker = p.find("<!--StartFragment-->");
    EXPECT_EQ(size_t(number(p, "StartFragment")), marker + 20) << r.why;
    EXPECT_EQ(size_t(number(p, "EndFragment")), p.find("<!--EndFragment-->", marker)) << r.why;
  }
}

// Payloads of 10^8 bytes and more cannot be described in 8 digits.
TEST_F(HtmlFormat, PayloadsThatNeedNineDigitsAreRefused) {
  const size_t overhead = make("", "").size() - 38;  // the fixed parts, markers aside
  const std::string just_below(max_payload_bytes - 1 - overhead - 38, 'x');
  EXPECT_EQ(make(just_below, "").size(), size_t(max_payload_bytes - 1));
  EXPECT_EQ(make(just_below + "x", ""), "") << "10^8 bytes";
}

// The header read back: the offsets and URL a payload was written with,
// keys in any letter case, URLs cut at a byte from 0x80 up.
TEST_F(HtmlFormat, HeaderReadsBack) {
  const std::string p = make("<p>q</p>", "file:///tmp/a.htm");
  html_format_header h;
  ASSERT_TRUE(parse_html_format(bytes(p), h));
  EXPECT_EQ(h.start_html, number(p, "StartHTML"));
  EXPECT_EQ(h.end_html, number(p, "EndHTML"));
  EXPECT_EQ(h.start_fragment, number(p, "StartFragment"));
  EXPECT_EQ(h.end_fragment, number(p, "EndFragment"));
  EXPECT_EQ(std::string(h.source_url.c_str()), "file:///tmp/a.htm");

  struct Row {
    const char* why;
    std::string header;
    bool complete;
    int start_html, end_fragment;
    std::string url;
  } rows[] = {
      {"keys in any case", "STARTHTML:100\r\nendHTML:200\r\nStartfragment:120\r\nENDFRAGMENT: +180\r\n<html>", true,
       100, 180, ""},
      {"a missing offset", "StartHTML:100\r\nEndHTML:200\r\nStartFragment:120\r\n", false, 100, 0, ""},
      {"no digits read as 0", "StartHTML:x\r\nEndHTML:200\r\nStartFragment:120\r\nEndFragment:180\r\n", false, 0, 180,
       ""},
      {"a URL cut before 0x80",
       "StartHTML:100\r\nEndHTML:200\r\nStartFragment:120\r\nEndFragment:180\r\nSourceUrl:http://a/\xC3\xA9z\r\n", true,
       100, 180, "http://a/"},
      {"the header ends where the document starts",
       "StartHTML:20\r\nEndHTML:200\r\nStartFragment:120\r\nEndFragment:180\r\n", false, 20, 0, ""},
      {"other keys are skipped", "Version:1.0\r\nFoo:bar\r\nSourceUrl:u\r\n", false, 0, 0, "u"},
  };
  for (const Row& r : rows) {
    html_format_header got;
    EXPECT_EQ(parse_html_format(bytes(r.header), got), r.complete) << r.why;
    EXPECT_EQ(got.start_html, r.start_html) << r.why;
    EXPECT_EQ(got.end_fragment, r.end_fragment) << r.why;
    EXPECT_EQ(std::string(got.source_url.c_str()), r.url) << r.why;
  }
}

// The item and the fragment of a payload, and of bytes without a header.
TEST_F(HtmlFormat, ItemAndFragment) {
  const std::string p = make("<b>x</b>", "http://s/");
  tool::handle<html_item> it = make_html_item(bytes(p));
  EXPECT_EQ(std::string(it->html.c_str()), "<html><!--StartFragment--><b>x</b><!--EndFragment--></html>");
  EXPECT_EQ(std::string(it->url.c_str()), "http://s/");
  tool::string url;
  EXPECT_EQ(str(fragment_of_payload(bytes(p), &url)), "<b>x</b>");
  EXPECT_EQ(std::string(url.c_str()), "http://s/");

  const std::string bare = "<i>no header</i>";
  tool::handle<html_item> plain = make_html_item(bytes(bare));
  EXPECT_EQ(std::string(plain->html.c_str()), bare) << "every byte kept";
  EXPECT_EQ(plain->url.length(), 0);
  EXPECT_EQ(str(fragment_of_payload(bytes(bare))), bare);

  // offsets past the end are clamped into the bytes
  const std::string cut = "StartHTML:60\r\nEndHTML:999\r\nStartFragment:70\r\nEndFragment:999\r\n<html>abcdefghijklmno";
  EXPECT_EQ(str(fragment_of_payload(bytes(cut))), cut.substr(70));
}

// Text as markup: the five entities, code points beyond the basic plane
// as one UTF-8 sequence, a lone surrogate as U+FFFD.
TEST_F(HtmlFormat, EscapedText) {
  struct Row {
    std::u16string text;
    std::string want;
  } rows[] = {
      {u"a\"b&c'd<e>f", "a&quot;b&amp;c&apos;d&lt;e&gt;f"},
      {u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBDx"},
  };
  for (const Row& r : rows) {
    tool::array<uint8_t> out;
    escape_html(tool::slice<char16_t>(r.text.data(), uint32_t(r.text.size())), out);
    EXPECT_EQ(str(out), r.want);
  }
}

}  // namespace
