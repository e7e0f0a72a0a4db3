// Markup and pictures pasted into a rich-text editor of a page that a
// window runs (a headless view whose updates go through a real update
// queue, whose loader lists every request the page sends, with the
// process's own clipboard). Markup once in the editor loads nothing - no
// behavior its elements could take from the editor's own style set, no
// link followed, no form submitted - while the same markup in the page
// itself does, which shows that the requests are seen. A picture goes in
// as an IMG unless it declares more pixels than a paste takes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "engine/html/behaviors/editing/html_paste_bound.h"
#include "engine/html/events/html_clipboard_access.h"
#include "engine/html/events/html_edit_commands.h"
#include "platform/clipboard/pl_clipboard.h"
#include "tests/support/control_page.h"

namespace {

using html::element;

// The editor's "pasteimage" and "pasterefused" as the page hears them.
class paste_listener : public html::ctl {
 public:
  tool::string get_behavior_name() const override { return "paste-listener"; }
  bool on_behavior_event(html::view&, html::element*, html::event_behavior& evt) override {
    if (evt.is_sinking()) return false;
    if (evt.event_code() == html::EVENT_PASTE_IMAGE) ++images;
    if (evt.event_code() == html::EVENT_PASTE_REFUSED)
      refused.push_back(
          std::to_string(uint64_t(evt.data.get_item(tool::value(tool::ustring(u"size"))).get_double(0))) + "/" +
          std::to_string(uint64_t(evt.data.get_item(tool::value(tool::ustring(u"limit"))).get_double(0))));
    return false;
  }
  int images = 0;
  std::vector<std::string> refused;
};

// A PNG of the size: its signature and header, then an end (its pixels
// are never read: the size decides first).
std::vector<uint8_t> png_header(uint32_t width, uint32_t height) {
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
  for (int c : {1, 0, 0, 0, 0, 0, 0, 0, 0}) b.push_back(uint8_t(c));  // depth, kinds, interlace, CRC
  for (int c : {0, 0, 0, 0, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82}) b.push_back(uint8_t(c));  // IEND
  return b;
}

// Another program's PNG on the clipboard, as its bytes.
void offer_png(const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  ASSERT_TRUE(h);
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  EXPECT_TRUE(SetClipboardData(html::clipboard::png_format_id(), h));
  CloseClipboard();
}

class PastedContent : public dravin_test::ControlPage {
 public:
  // The markup inserted at the editor's caret, as a paste of markup does.
  bool paste(const std::string& markup) {
    element* rt = el("#c");
    EXPECT_TRUE(rt);
    if (!rt) return false;
    const bool done = html::exec_command(v, rt, rt, tool::ustring(u"edit:insert-html"),
                                         tool::value(tool::utf8_to_ustring(tool::make_slice(markup.c_str()))));
    settle();
    return done;
  }
  // Whether any element of the editor's content has a behavior.
  std::string behaviors_inside() {
    std::string found;
    element* rt = el("#c");
    tool::array<tool::handle<element>> all;
    html::find_all(v, all, rt, tool::make_slice(u"*"), false);
    for (const tool::handle<element>& e : all)
      if (e.ptr() != rt && e->behaviors) found += std::string(html::tag::symbol_name(e->tag).c_str()) + " ";
    return found;
  }
  // The requests the page sent, but for the pictures' data: URLs.
  std::string sent() {
    std::string s;
    for (const std::string& line : v->sent)
      if (line.rfind("GET data:", 0) != 0) s += line + "; ";
    return s;
  }
};

// A paragraph whose style would make it a frame or an editor of its
// source: inside an element of an unknown name, and that inside two more,
// it is still inside the editor's style set, so that it takes none of the
// editor's own rules (the set's root rules gave it the editor's behavior,
// which loaded its source into it). The editor's focus restyles its
// content after the paste, as a click does.
TEST_F(PastedContent, AParagraphTakesNoBehaviorWhateverItIsIn) {
  const char* const carriers[] = {
      "<p style=\"behavior: frame\" src=\"http://forms.test/frame.htm\">MARK</p>",
      "<p style=\"behavior: richtext\" src=\"http://forms.test/richtext.htm\">MARK</p>",
      "<p src=\"http://forms.test/source.htm\">MARK</p>",
  };
  const char* const wrappers[][2] = {{"", ""}, {"<foo>", "</foo>"}, {"<foo><bar><baz>", "</baz></bar></foo>"}};
  for (const char* carrier : carriers)
    for (const auto& w : wrappers) {
      const std::string markup = std::string(w[0]) + carrier + w[1];
      SCOPED_TRACE(markup);
      show(page_of("<richtext id=c style='width: 300px; height: 200px'><p>text</p></richtext>"));
      click_at(el("#c"));
      ASSERT_TRUE(paste(markup));
      html::element* rt = el("#c");
      v->set_focus_element(nullptr, 0, false);
      settle();
      v->set_focus_element(rt, 0, false);
      v->restyle_now(rt);
      settle();
      EXPECT_EQ(behaviors_inside(), "");
      EXPECT_EQ(sent(), "");
      tool::value value;
      rt->get_value_through_view(v, value, 0);
      EXPECT_NE(tool::to_utf8(value.to_string()).chars().index_of(tool::make_slice("MARK")), -1);
    }
  // The control: the page's own paragraph of that style loads its source.
  show(page_of("<p style=\"behavior: frame\" src=\"http://forms.test/frame.htm\">MARK</p>"));
  EXPECT_NE(sent().find("GET http://forms.test/frame.htm"), std::string::npos) << sent();
}

// Links and forms of the editor's content load no document, by the mouse
// or the keyboard, while those of the page do.
TEST_F(PastedContent, LinksAndFormsLoadNothing) {
  const std::string parts =
      "<p><a id=link href=\"http://forms.test/link.htm\">a link to follow</a></p>"
      "<form action=\"http://forms.test/form.htm\"><input name=a value=1>"
      "<button id=go type=submit role=default-button>go</button></form>";
  show(page_of("<div id=page>" + parts + "</div>"));
  click_at(el("#page #link"));
  click_at(el("#page #go"));
  EXPECT_NE(sent().find("GET http://forms.test/link.htm"), std::string::npos) << sent();
  EXPECT_NE(sent().find("GET http://forms.test/form.htm a=1"), std::string::npos) << sent();

  show(page_of("<richtext id=c style='width: 300px; height: 200px'><p>text</p></richtext>"));
  click_at(el("#c"));
  ASSERT_TRUE(paste(parts));
  ASSERT_TRUE(el("#c #link") && el("#c #go"));
  click_at(el("#c #link"));
  key("Enter");
  click_at(el("#c #go"));
  EXPECT_EQ(sent(), "");
}

// After a paste the caret stands where it may, at the end of what came in:
// blocks pasted between blocks at the top of the editor have no caret
// place behind them, so it goes to the end of their last text, and an
// inline element's end takes it too. Typing and the next paste go on
// there without a click.
TEST_F(PastedContent, TheCaretStaysWhereItMayStand) {
  show(page_of("<richtext id=c style='width: 300px; height: 200px'><p>text</p></richtext>"));
  element* rt = el("#c");
  ASSERT_TRUE(rt);
  click_at(rt);
  auto value = [&] {
    tool::value out;
    rt->get_value_through_view(v, out, 0);
    return std::string(tool::to_utf8(out.to_string()).c_str());
  };
  ASSERT_TRUE(paste("<p>one</p><p>two</p>"));
  type("xy");
  EXPECT_EQ(value(), "<p>text</p><p>one</p><p>twoxy</p>");
  ASSERT_TRUE(paste("<p>three</p>"));
  ASSERT_TRUE(paste("<i>four</i>"));
  type("z");
  EXPECT_EQ(value(), "<p>text</p><p>one</p><p>twoxy</p><p>three<i>fourz</i></p>");
}

// A picture on the clipboard goes in as an IMG with a data: source when
// nobody takes "pasteimage": a PNG as the bytes offered, a bitmap written
// as PNG. One that declares more pixels than max_paste_pixels is refused
// whole with "pasterefused" in pixels, before anything decodes it.
TEST_F(PastedContent, PicturesGoInAsImagesWithinTheBound) {
  show(page_of("<richtext id=c style='width: 300px; height: 200px'><p>text</p></richtext>"));
  element* rt = el("#c");
  ASSERT_TRUE(rt);
  paste_listener* heard = new paste_listener;
  rt->append_behavior(v, heard);
  click_at(rt);
  auto value = [&] {
    tool::value out;
    rt->get_value_through_view(v, out, 0);
    return std::string(tool::to_utf8(out.to_string()).c_str());
  };
  auto count = [](const std::string& s, const std::string& what) {
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  };
  auto paste_clipboard = [&] {
    const bool done = html::exec_command(v, rt, rt, html::edit_command::paste(), tool::value());
    settle();
    return done;
  };

  // A bitmap this process placed (a DIB): written as PNG.
  tool::handle<gool::bitmap> bm = new gool::bitmap(gool::sizei(3, 2), true, true);
  html::clipboard::put_image(bm);
  EXPECT_TRUE(paste_clipboard());
  EXPECT_EQ(count(value(), "<img src=\"data:image/png;base64,iVBORw0KGgo"), 1) << value();
  EXPECT_EQ(heard->images, 1);

  // Another program's PNG goes in as its bytes...
  const std::vector<uint8_t> one_pixel = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
      0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff,
      0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  offer_png(one_pixel);
  EXPECT_TRUE(paste_clipboard());
  EXPECT_EQ(count(value(), "<img src=\"data:image/png;base64,"), 2) << value();
  EXPECT_EQ(count(value(),
                  "<img src=\"data:image/png;base64,"
                  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==\""),
            1)
      << value();
  EXPECT_TRUE(heard->refused.empty());

  // ...but one pixel row past the bound is refused whole, the editor as it
  // was.
  ASSERT_EQ(uint64_t(1u << 13) * (1u << 12), html::behavior::max_paste_pixels);
  const std::string before = value();
  for (const auto& size : {std::pair<uint32_t, uint32_t>(1u << 13, (1u << 12) + 1), {11000, 11000}}) {
    offer_png(png_header(size.first, size.second));
    EXPECT_FALSE(paste_clipboard());
    EXPECT_EQ(value(), before);
  }
  EXPECT_EQ(heard->refused, (std::vector<std::string>{"33562624/33554432", "121000000/33554432"}));
  EXPECT_EQ(heard->images, 2);
  EXPECT_EQ(sent(), "");
}

}  // namespace
