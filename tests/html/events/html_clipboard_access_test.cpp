// The engine's clipboard functions over the store of this process (no
// display): text with its control characters, file-list blocks as other
// programs write them (byte tables, short and unterminated ones), links
// with a group descriptor, HTML payloads, the reading of everything into a
// set and the placing of a set, and the sequence number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/html/events/html_clipboard_access.h"
#include "engine/html/events/html_clipboard_format.h"
#include "engine/tool/tl_ustring.h"
#include "platform/clipboard/pl_clipboard.h"
#include "platform/window/pl_window.h"

namespace {

using namespace html::clipboard;

std::string u8(const tool::ustring& s) { return std::string(tool::to_utf8(s.chars()).c_str()); }

class ClipboardAccess : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::set_headless(true); }
  void SetUp() override { empty(); }

  // Places raw bytes under a format, as another program would.
  static void place(UINT format, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!bytes.empty())
      memcpy(GlobalLock(h), bytes.data(), bytes.size());
    else
      GlobalLock(h);
    GlobalUnlock(h);
    SetClipboardData(format, h);
    CloseClipboard();
  }
  static std::vector<uint8_t> wide(const std::u16string& s) {
    std::vector<uint8_t> out;
    for (char16_t c : s) {
      out.push_back(uint8_t(c));
      out.push_back(uint8_t(c >> 8));
    }
    return out;
  }
};

// Text up to its zero unit, control characters but tab, CR and LF as '?';
// both text formats are placed and text is reported once.
TEST_F(ClipboardAccess, TextRoundTrip) {
  const std::u16string text =
      u"a\tb\r\nc\x0C"
      u"d\u00E9\U0001F600";
  put_text(tool::slice<char16_t>(text.data(), uint32_t(text.size())));
  tool::ustring got;
  ASSERT_TRUE(get_text(got));
  EXPECT_EQ(u8(got), "a\tb\r\nc?d\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  int texts = 0;
  enum_formats([&](item_format k) {
    texts += k == FORMAT_TEXT;
    return true;
  });
  EXPECT_EQ(texts, 1) << "CF_TEXT and CF_UNICODETEXT report the kind once";

  place(CF_UNICODETEXT, wide(u"up to\0here"));
  ASSERT_TRUE(get_text(got));
  EXPECT_EQ(u8(got), "up to");
  // the 8-bit form alone: UTF-8, the system page
  place(CF_TEXT, {'x', 0xC3, 0xA9, 0x01, 0});
  ASSERT_TRUE(get_text(got));
  EXPECT_EQ(u8(got), "x\xC3\xA9?");
  // an unterminated block ends with the block
  place(CF_UNICODETEXT, wide(u"no end"));
  ASSERT_TRUE(get_text(got));
  EXPECT_EQ(u8(got), "no end");
  empty();
  EXPECT_FALSE(get_text(got));
}

// File lists as blocks: the 20-byte header's first-name offset, names of
// UTF-16 up to a zero unit, an empty name at the end; nothing is read past
// the block.
TEST_F(ClipboardAccess, FileListBlocks) {
  auto header = [](uint32_t first) {
    std::vector<uint8_t> b(20, 0);
    b[0] = uint8_t(first);
    b[16] = 1;
    return b;
  };
  auto join = [&](std::vector<uint8_t> a, const std::u16string& names) {
    std::vector<uint8_t> w = wide(names);
    a.insert(a.end(), w.begin(), w.end());
    return a;
  };
  const std::u16string long_name = u"/" + std::u16string(300, u'n');  // longer than 260 units
  struct Row {
    const char* why;
    std::vector<uint8_t> block;
    bool read;
    std::vector<std::string> paths;
  } rows[] = {
      {"two names and the end", join(header(20), std::u16string(u"/a/b\0/c d\0\0", 11)), true, {"/a/b", "/c d"}},
      {"a name of 301 units is not cut",
       join(header(20), long_name + u'\0' + u'\0'),
       true,
       {std::string(u8(tool::ustring(long_name.c_str())))}},
      {"names after a larger offset",
       join(join(header(24), std::u16string(u"xx", 2)), std::u16string(u"/z\0\0", 4)),
       true,
       {"/z"}},
      {"a last name without its zero unit is dropped", join(header(20), std::u16string(u"/a\0/b", 5)), true, {"/a"}},
      {"an offset past the block", join(header(200), std::u16string(u"/a\0\0", 4)), true, {}},
      {"a block shorter than the header", std::vector<uint8_t>(12, 0), false, {}},
  };
  for (const Row& r : rows) {
    place(CF_HDROP, r.block);
    tool::array<tool::ustring> got;
    EXPECT_EQ(get_files(got), r.read) << r.why;
    std::vector<std::string> paths;
    for (const tool::ustring& p : got) paths.push_back(u8(p));
    EXPECT_EQ(paths, r.paths) << r.why;
  }
}

// Paths go in as they are, a file URL as its decoded path; the block is the
// 20-byte header and the names.
TEST_F(ClipboardAccess, SetFilesWritesTheBlock) {
  tool::array<tool::ustring> in;
  in.push(tool::ustring(u"/home/u/a\\b.txt"));
  in.push(tool::ustring(u"file:///tmp/with%20space"));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  set_files(in);
  CloseClipboard();
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_HDROP);
  ASSERT_NE(h, nullptr);
  const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(h));
  const std::vector<uint8_t> block(p, p + GlobalSize(h));
  GlobalUnlock(h);
  CloseClipboard();
  std::vector<uint8_t> want = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  const std::vector<uint8_t> names = wide(std::u16string(u"/home/u/a\\b.txt\0/tmp/with space\0\0", 33));
  want.insert(want.end(), names.begin(), names.end());
  EXPECT_EQ(block, want) << "no '\\' rewriting, the URL decoded";
}

// A link with a group descriptor: its first name less ".url" is the
// caption; a bare URL block gives its text as caption and its URL form.
TEST_F(ClipboardAccess, Links) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  auto add = [](UINT f, const std::vector<uint8_t>& b) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, b.size());
    memcpy(GlobalLock(h), b.data(), b.size());
    GlobalUnlock(h);
    SetClipboardData(f, h);
  };
  std::vector<uint8_t> url = wide(std::u16string(u"https://example.org/\0", 21));
  add(url_format_id(), url);
  std::vector<uint8_t> group(4 + 592, 0);
  group[0] = 1;
  const std::vector<uint8_t> name = wide(std::u16string(u"Example.url\0", 12));
  std::copy(name.begin(), name.end(), group.begin() + 76);
  add(file_group_descriptor_format_id(), group);
  CloseClipboard();
  tool::ustring u, caption;
  ASSERT_TRUE(get_link(u, caption));
  EXPECT_EQ(u8(u), "https://example.org/");
  EXPECT_EQ(u8(caption), "Example");

  place(url_format_id(), wide(std::u16string(u"/tmp/a b\0", 9)));
  ASSERT_TRUE(get_link(u, caption));
  EXPECT_EQ(u8(u), "file:///tmp/a%20b");
  EXPECT_EQ(u8(caption), "/tmp/a b");

  // a group descriptor too short for its first name is not read
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  add(url_format_id(), url);
  add(file_group_descriptor_format_id(), std::vector<uint8_t>(80, 0x41));
  CloseClipboard();
  ASSERT_TRUE(get_link(u, caption));
  EXPECT_EQ(u8(caption), "https://example.org/");
}

// A set placed and read back; bare markup goes out as a payload, and an
// empty set empties the clipboard and answers false.
TEST_F(ClipboardAccess, PutDataAndGetData) {
  tool::handle<data> d = new data();
  d->add(new text_item(tool::ustring(u"plain")));
  d->add(new html_item(tool::string("<b>bold</b>"), tool::string("http://src/")));
  tool::handle<file_item> files = new file_item();
  files->urls.push(tool::ustring(u"file:///tmp/f%231.txt"));
  d->add(files);
  d->add(new link_item(tool::ustring(u"c"), tool::ustring(u"http://l/")));
  ASSERT_TRUE(put_data(d));
  EXPECT_EQ(available_formats(), uint32_t(FORMAT_TEXT | FORMAT_HTML | FORMAT_FILES)) << "links are not placed";

  tool::array<uint8_t> payload;
  ASSERT_TRUE(get_html(payload));
  html_format_header h;
  ASSERT_TRUE(parse_html_format(payload, h)) << "bare markup is wrapped as a payload";
  EXPECT_EQ(std::string(h.source_url.c_str()), "http://src/");
  tool::array<uint8_t> fragment;
  tool::string url;
  ASSERT_TRUE(get_html_fragment(fragment, url));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fragment.head()), fragment.length()), "<b>bold</b>");

  tool::handle<data> back = get_data(-1);
  ASSERT_EQ(back->items.length(), 3);
  EXPECT_EQ(back->items[0]->format, uint32_t(FORMAT_FILES)) << "the reverse of the clipboard's order";
  EXPECT_EQ(back->items[2]->format, uint32_t(FORMAT_TEXT));
  EXPECT_EQ(u8(back->get_as<text_item>(FORMAT_TEXT)->text), "plain");
  EXPECT_EQ(std::string(back->get_as<html_item>(FORMAT_HTML)->html.c_str()),
            "<html><!--StartFragment--><b>bold</b><!--EndFragment--></html>");
  ASSERT_EQ(back->get_as<file_item>(FORMAT_FILES)->urls.length(), 1);
  EXPECT_EQ(u8(back->get_as<file_item>(FORMAT_FILES)->urls[0]), "file:///tmp/f%231.txt");
  EXPECT_EQ(get_data(FORMAT_TEXT)->items.length(), 1) << "the mask picks";

  tool::handle<data> none = new data();
  EXPECT_FALSE(put_data(none));
  EXPECT_EQ(available_formats(), 0u);
  EXPECT_TRUE(get_data(-1)->empty());
}

// Text as markup, and the sequence number moving with every change.
TEST_F(ClipboardAccess, TextAsHtmlAndSequence) {
  const uint32_t before = sequence_number();
  put_text(tool::make_slice(u"<a & b>"));
  EXPECT_NE(sequence_number(), before);
  tool::array<uint8_t> out;
  ASSERT_TRUE(get_text_as_html(out));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.head()), out.length()), "&lt;a &amp; b&gt;");
  // the clipboard is held by one opener at a time
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr));
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
  CloseClipboard();
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(RegisterClipboardFormatW(u"html format"), html_format_id()) << "names in any letter case";
}

}  // namespace
