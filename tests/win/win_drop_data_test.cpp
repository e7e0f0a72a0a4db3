// Data of a drag between programs: each MIME payload read into the
// clipboard data set, with what other programs may send malformed or too
// large refused whole, and the types and bytes a drag of the engine offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tool/tl_ustring.h"
#include "engine/win/win_drop_data.h"

namespace {

using html::clipboard::data;

// The length comes from size(), so zero bytes inside a payload are passed on as content instead of
// ending it. A temporary string given here lives to the end of the full expression, which covers
// the read call it is used in.
tool::slice<uint8_t> bytes_of(const std::string& s) {
  return tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), uint32_t(s.size()));
}

// Writes the low byte first whatever the byte order of the host: the mark U+FEFF becomes FF FE,
// and '<' becomes 3C 00. Units are copied one by one with no check of pairs, so the lone surrogate
// of a row below reaches the reader intact.
std::string utf16le(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

// Goes through c_str(), so the result ends at the first zero byte of the UTF-8 form.
std::string narrow(const tool::ustring& s) { return std::string(tool::to_utf8(s).c_str()); }

// One payload is read per row. A refused row must answer false and leave the set empty; an
// accepted one must yield exactly the expected kind, after which one field of the item is compared
// with the row's text.
TEST(DropData, PayloadsBecomeItemsOrAreRefused) {
  // 8 + 5000 + 2 = 5010 characters, more than a path buffer of 4096 bytes could hold.
  const std::string long_path = "file:///" + std::string(5000, 'd') + "/f";
  struct Case {
    const char* why;
    const char* type;
    std::string payload;
    uint32_t kind;      // 0: refused
    std::string shown;  // text, HTML, caption, first file URL or JSON
    // Compared in the file rows alone; the default lets the other rows leave it out.
    int files = 0;
  } cases[] = {
      {"UTF-8 text, up to its first zero byte", "text/plain;charset=utf-8",
       std::string("gr\xC3\xBC\xC3\x9F"
                   "e\0x",
                   8),
       html::clipboard::FORMAT_TEXT,
       "gr\xC3\xBC\xC3\x9F"
       "e"},
      {"malformed UTF-8 is refused", "UTF8_STRING", "a\xFF", 0, ""},
      {"HTML as UTF-16 with its byte-order mark", "text/html", utf16le(u"\xFEFF<b>x</b>"), html::clipboard::FORMAT_HTML,
       "<b>x</b>"},
      {"UTF-16 of an odd length is refused", "text/html", std::string("\xFF\xFE<\0b", 5), 0, ""},
      {"a link's caption is HTML-escaped", "text/x-moz-url", utf16le(u"http://a.test/\na<b"),
       html::clipboard::FORMAT_LINK, "a&lt;b"},
      {"a link without caption is named by its URL", "text/x-moz-url", utf16le(u"http://a.test/"),
       html::clipboard::FORMAT_LINK, "http://a.test/"},
      {"a link without URL is refused", "text/x-moz-url", utf16le(u"\ncaption"), 0, ""},
      {"a lone surrogate is refused", "text/x-moz-url", utf16le(u"http://a/\n\xD800"), 0, ""},
      {"files, comments skipped", "text/uri-list", "# from a file manager\r\nfile:///tmp/a%20b\r\nfile:///c\r\n",
       html::clipboard::FORMAT_FILES, "file:///tmp/a%20b", 2},
      {"a long path is taken whole, never cut", "text/uri-list", long_path + "\r\n", html::clipboard::FORMAT_FILES,
       long_path, 1},
      {"an escape that decodes to a zero byte is refused", "text/uri-list", "file:///x%00y\r\n", 0, ""},
      {"an escape cut at the end of the bytes is refused", "text/uri-list", "file:///x%2", 0, ""},
      {"bytes outside printable ASCII are refused", "text/uri-list", "file:///a b\r\n", 0, ""},
      {"a list of web addresses makes a link of the first", "text/uri-list", "http://a.test/\r\nhttp://b.test/\r\n",
       html::clipboard::FORMAT_LINK, "http://a.test/"},
      {"an empty list is refused", "text/uri-list", "# nothing\r\n", 0, ""},
      {"JSON is kept as its bytes", "application/json", "{\"a\":1}", html::clipboard::FORMAT_JSON, "{\"a\":1}"},
      {"JSON that is not UTF-8 is refused", "application/json", "{\"a\":\"\xC0\"}", 0, ""},
      {"a PNG without its signature is refused", "image/png", "GIF89a....", 0, ""},
      {"an unknown type is refused", "application/x-other", "x", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A new set for each row, so an item left by an earlier row cannot satisfy the checks on
    // formats() or empty().
    tool::handle<data> d = new data();
    EXPECT_EQ(mswin::read_drop_payload(*d, tool::make_slice(c.type), bytes_of(c.payload)), c.kind != 0);
    // A false answer is not enough: nothing read before the refusal may stay behind in the set.
    if (!c.kind) {
      EXPECT_TRUE(d->empty());
      continue;
    }
    // Stops the test here on a mismatch, because the branches below dereference the item of this
    // kind without a null check. Equality also rules out a second kind added beside the expected
    // one.
    ASSERT_EQ(d->formats(), c.kind);
    switch (c.kind) {
      case html::clipboard::FORMAT_TEXT:
        EXPECT_EQ(narrow(d->get_as<html::clipboard::text_item>(c.kind)->text), c.shown);
        break;
      case html::clipboard::FORMAT_HTML:
        EXPECT_EQ(std::string(d->get_as<html::clipboard::html_item>(c.kind)->html.c_str()), c.shown);
        break;
      case html::clipboard::FORMAT_LINK:
        // The caption also tells which address was taken: for the list of two web addresses it
        // must be the first one.
        EXPECT_EQ(narrow(d->get_as<html::clipboard::link_item>(c.kind)->caption), c.shown);
        break;
      case html::clipboard::FORMAT_FILES: {
        auto* f = d->get_as<html::clipboard::file_item>(c.kind);
        // Checked before urls[0] is read. The row with a comment line has three lines and must
        // count 2.
        ASSERT_EQ(f->urls.length(), c.files);
        // The URL is compared in its escaped form: a%20b stays a%20b, although escapes are
        // examined for the refusals.
        EXPECT_EQ(narrow(f->urls[0]), c.shown);
        break;
      }
      case html::clipboard::FORMAT_JSON: {
        auto& b = d->get_as<html::clipboard::json_item>(c.kind)->bytes;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.head()), size_t(b.length())), c.shown);
        break;
      }
    }
  }
}

TEST(DropData, BoundsHoldForLargePayloads) {
  tool::handle<data> d = new data();
  std::string many;
  // The <= makes max_drop_files + 1 entries, one more than the bound.
  for (int i = 0; i <= mswin::max_drop_files; ++i) many += "file:///a\n";
  EXPECT_FALSE(mswin::read_drop_payload(*d, tool::make_slice("text/uri-list"), bytes_of(many)));
  // One byte over the bound and plain ASCII, so the size is the sole ground for refusing it.
  std::string huge(size_t(mswin::max_drop_bytes) + 1, 'a');
  EXPECT_FALSE(mswin::read_drop_payload(*d, tool::make_slice("text/plain"), bytes_of(huge)));
  EXPECT_TRUE(d->empty());
}

TEST(DropData, ImagesDecodeAndTextReplacesText) {
  static const uint8_t png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                                0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                                0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
                                0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
                                0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  tool::handle<data> d = new data();
  ASSERT_TRUE(mswin::read_drop_payload(*d, tool::make_slice("image/png"), tool::slice<uint8_t>(png, sizeof png)));
  auto* img = d->get_as<html::clipboard::image_item>(html::clipboard::FORMAT_IMAGE);
  ASSERT_TRUE(img && img->image);
  // The item keeps the encoded bytes beside the decoded image, at their full length.
  EXPECT_EQ(img->png.length(), int(sizeof png));
  // a truncated image does not decode
  tool::handle<data> cut = new data();
  // The first 40 bytes still include the whole 8-byte PNG signature, so this refusal has to come
  // from a later step than the signature check.
  EXPECT_FALSE(mswin::read_drop_payload(*cut, tool::make_slice("image/png"), tool::slice<uint8_t>(png, 40)));
  // one item per kind: the later text replaces the earlier
  mswin::read_drop_payload(*d, tool::make_slice("text/plain"), bytes_of("first"));
  mswin::read_drop_payload(*d, tool::make_slice("text/plain;charset=utf-8"), bytes_of("second"));
  // Two items are the image read above and one text: both text type names lead to the same kind.
  EXPECT_EQ(d->items.length(), 2);
  EXPECT_EQ(narrow(d->get_as<html::clipboard::text_item>(html::clipboard::FORMAT_TEXT)->text), "second");
}

// A drag out offers the types of its items in order, each type once, and
// renders each: a link as the URL and caption in UTF-16, files as a list.
TEST(DropData, DragsOfferTheirItemsTypes) {
  tool::handle<data> d = new data();
  d->add(new html::clipboard::text_item(tool::ustring(u"hi")));
  d->add(new html::clipboard::link_item(tool::ustring(u"Cap"), tool::ustring(u"http://a.test/")));
  auto types = mswin::drag_types(*d);
  std::vector<std::string> names;
  for (auto& t : types) names.emplace_back(t.c_str());
  // The text item gives the first three names and the link the last two.
  EXPECT_EQ(names, (std::vector<std::string>{"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "text/x-moz-url",
                                             "text/uri-list"}));
  // Reused for each rendering, which must replace the contents: after the link's 36 bytes, the
  // text "hi" has to leave a length of 2.
  tool::array<uint8_t> out;
  ASSERT_TRUE(mswin::render_drag_payload(*d, tool::make_slice("text/x-moz-url"), out));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.head()), size_t(out.length())),
            utf16le(u"http://a.test/\nCap"));
  ASSERT_TRUE(mswin::render_drag_payload(*d, tool::make_slice("UTF8_STRING"), out));
  EXPECT_EQ(out.length(), 2);
  // The set holds no JSON item, so there is nothing to render for this type.
  EXPECT_FALSE(mswin::render_drag_payload(*d, tool::make_slice("application/json"), out));
  auto* files = new html::clipboard::file_item();
  files->urls.push(tool::ustring(u"file:///a"));
  files->urls.push(tool::ustring(u"file:///b%20c"));
  d->add(files);
  // The link can be rendered as a list too, as the types above show. With both items in the set,
  // the list must hold the two files and not the link's URL.
  ASSERT_TRUE(mswin::render_drag_payload(*d, tool::make_slice("text/uri-list"), out));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.head()), size_t(out.length())),
            "file:///a\r\nfile:///b%20c\r\n");
  // and what is written reads back
  tool::handle<data> back = new data();
  ASSERT_TRUE(mswin::read_drop_payload(*back, tool::make_slice("text/uri-list"),
                                       tool::slice<uint8_t>(out.head(), uint32_t(out.length()))));
  // The line end after the last file must not read back as a third, empty entry.
  EXPECT_EQ(back->get_as<html::clipboard::file_item>(html::clipboard::FORMAT_FILES)->urls.length(), 2);
}

}  // namespace
