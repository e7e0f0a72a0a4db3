// The "richtext" editor and the "selectable" area in a laid-out, painted
// headless view, driven by keys, characters, compositions, commands and the
// mouse as a platform window drives them: loads with selection marks and
// the content style, the key and command tables, composition, the modified
// state, caret timers and the mouse selections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/html_content_style.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/behaviors/html_ctl_htmlarea.h"
#include "engine/html/behaviors/html_ctl_richtext.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_clipboard.h"
#include "engine/html/events/html_clipboard_access.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_headless_view.h"
#include "tests/support/view_painting.h"

namespace {

using html::bookmark;
using html::pointi;
using html::behavior::htmlarea_ctl;
using html::behavior::richtext_ctl;

std::string narrow(const tool::ustring& s) { return std::string(tool::string(s).c_str()); }
std::string markup_of(const html::element* e) {
  const tool::array<uint8_t> b = html::view::content_markup(e);
  return std::string(reinterpret_cast<const char*>(b.head()), size_t(b.size()));
}

class RichText : public test::painted_page<400, 260> {
 public:
  void SetUp() override {
    html::names_init(true);
    html::behavior::init_htmlarea_behavior();
    html::behavior::init_richtext_behavior();
    ASSERT_TRUE(open("richtext.html"));
    rt_el = el("rt");
    ASSERT_NE(rt_el, nullptr);
    rt = dynamic_cast<richtext_ctl*>(rt_el->behaviors.ptr());
    ASSERT_NE(rt, nullptr);
    area = dynamic_cast<htmlarea_ctl*>(el("area")->behaviors.ptr());
    ASSERT_NE(area, nullptr);
    paint();
  }
  // The markup of the content document's body.
  std::string body() { return rt->body ? markup_of(rt->body) : std::string("<no body>"); }
  void load(const std::string& markup) {
    ASSERT_TRUE(rt->load_content(*v, rt_el, "about:blank",
                                 tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(markup.data()), markup.size()),
                                 tool::string()));
    paint();
  }
  void focus() {
    v->set_focus_element(rt_el, 0, false);
    paint();
  }
  bool key(uint32_t code, uint32_t keys = 0) {
    const bool handled = v->on_key(0, code, keys, tool::int_v());
    paint();
    return handled;
  }
  bool chars(const char16_t* s) {
    bool all = true;
    for (; *s; ++s) all = v->on_key(2, *s, 0, tool::int_v()) && all;
    paint();
    return all;
  }
  // The selected text of the editor, first to last, and whether the caret
  // is the later end.
  std::string selected(htmlarea_ctl* on) { return narrow(on->selected_text(v.ptr())); }
  int query(const char16_t* name) {
    tool::value out;
    if (!html::query_command(v.ptr(), rt_el, rt_el, tool::ustring(name), tool::value(), out)) return -1;
    return out.get_int(-1);
  }
  bool exec(const char16_t* name, const tool::value& p = tool::value()) {
    return html::exec_command(v.ptr(), rt_el, rt_el, tool::ustring(name), p);
  }
  // A view point on the character at `index` of the first text of `block`.
  pointi point_in(html::element* block, int index) {
    html::node* t = block->children[0];
    const html::recti r = bookmark(t, index, false).caret_rect(v.ptr());
    return pointi(r.left() + 2, (r.top() + r.bottom()) / 2);
  }
  bool mouse(uint32_t cmd, pointi p, uint32_t buttons = 0, uint32_t keys = 0) {
    return test::send_mouse(v.ptr(), cmd, p.x, p.y, buttons, keys);
  }
  // Presses in quick succession, as the window sends them: the second as
  // a double click, which the view makes a triple click at the third.
  void clicks(pointi p, int count, uint32_t keys = 0) {
    mouse(2, p, 0, keys);
    for (int i = 0; i < count; ++i) {
      v->clock->advance(1);
      mouse(i == 1 ? 5 : 4, p, 1, keys);
      mouse(3, p, 1, keys);
    }
    v->clock->advance(1000);
    paint();
  }
  void double_click(pointi p, uint32_t keys = 0) { clicks(p, 2, keys); }

  html::element* rt_el = nullptr;
  richtext_ctl* rt = nullptr;
  htmlarea_ctl* area = nullptr;
};

TEST_F(RichText, SourceLoadsWithItsMarksTheContentStyleAndNothingOfItsOwn) {
  EXPECT_EQ(body(), "<p>alpha beta gamma</p>");
  EXPECT_EQ(selected(rt), "beta");
  EXPECT_LT(rt->caret(), rt->anchor()) << "the caret at U+0086, the anchor at U+0087";
  html::element* p = rt->body->first_element_child();
  ASSERT_NE(p, nullptr);
  // The content style sets the size; the document's own sheet (red) and
  // script (which would replace the body) do nothing.
  const html::style& s = html::used_style_of(v.ptr(), p);
  EXPECT_FALSE(s.color.is_defined() && s.color.to_argb().r == 255 && s.color.to_argb().g == 0);
  EXPECT_FALSE(rt->is_modified());
  EXPECT_EQ(rt->undo_count(), 0);
}

TEST_F(RichText, SelectionMarksOfLoadedMarkup) {
  struct row {
    const char* markup;
    const char* text;
    int caret, anchor;  // offsets in the text; -1: no anchor
  };
  const row rows[] = {
      {"<p>x\xC2\x86" "abc\xC2\x87y</p>", "xabcy", 1, 4},
      {"<p>x\xC2\x87" "abc\xC2\x86y</p>", "xabcy", 4, 1},
      {"<p>xab\xC2\x86" "cy</p>", "xabcy", 3, -1},
      {"<p>x\xC2\x87" "abcy</p>", "xabcy", 1, -1},
      {"<p>xabcy</p>", "xabcy", 0, -1},
  };
  for (const row& r : rows) {
    load(r.markup);
    html::element* p = rt->body->first_element_child();
    ASSERT_NE(p, nullptr) << r.markup;
    ASSERT_EQ(p->children.size(), 1) << r.markup;
    html::text* t = static_cast<html::text*>(p->children[0].ptr());
    EXPECT_EQ(narrow(tool::ustring(t->chars.head(), t->chars.size())), r.text) << r.markup;
    EXPECT_EQ(rt->caret().node.ptr(), t) << r.markup;
    EXPECT_EQ(rt->caret().linear_pos(), r.caret) << r.markup;
    if (r.anchor < 0)
      EXPECT_EQ(rt->anchor(), rt->caret()) << r.markup;
    else
      EXPECT_EQ(rt->anchor().linear_pos(), r.anchor) << r.markup;
  }
  load("");
  ASSERT_EQ(rt->body->children.size(), 1) << "an empty document gets a first block";
  html::element* first = rt->body->first_element_child();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->tag.val(), html::tag::T_TEXT);
  EXPECT_EQ(rt->caret(), bookmark(first, 0, false));
}

TEST_F(RichText, TypingBoldUndoAndRedo) {
  load("<p>alpha beta</p>");
  focus();
  ASSERT_TRUE(exec(u"navigate:end"));
  EXPECT_TRUE(chars(u"xyz"));
  EXPECT_EQ(body(), "<p>alpha betaxyz</p>");
  EXPECT_EQ(rt->undo_count(), 1) << "a typed run is one step";
  EXPECT_TRUE(rt->is_modified());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(key(259)) << "Backspace";
  EXPECT_EQ(body(), "<p>alpha beta</p>");
  EXPECT_EQ(rt->undo_count(), 2) << "a run of Backspaces is one step";
  EXPECT_TRUE(chars(u" gamma"));
  EXPECT_EQ(body(), "<p>alpha beta gamma</p>");
  const int typed = rt->undo_count();
  // Double click on "beta", then Ctrl+B.
  html::element* p = rt->body->first_element_child();
  const pointi at = point_in(p, 7);
  double_click(at);
  EXPECT_EQ(selected(rt), "beta");
  EXPECT_TRUE(key('B', 1));
  EXPECT_EQ(body(), "<p>alpha <b>beta</b> gamma</p>");
  EXPECT_EQ(query(u"format:toggle-span:b|strong"), 1);
  EXPECT_TRUE(key('Z', 1));
  EXPECT_EQ(body(), "<p>alpha beta gamma</p>");
  EXPECT_EQ(query(u"format:toggle-span:b|strong"), 0);
  EXPECT_TRUE(key('Y', 1));
  EXPECT_EQ(body(), "<p>alpha <b>beta</b> gamma</p>");
  for (int i = 0; i < typed + 1; ++i) EXPECT_TRUE(key('Z', 1));
  EXPECT_EQ(body(), "<p>alpha beta</p>");
  EXPECT_FALSE(rt->is_modified());
  EXPECT_EQ(query(u"edit:undo"), 2);
  EXPECT_EQ(query(u"edit:redo"), 0);
}

}  // namespace
