// The text area laid out and painted by the headless view and driven with
// the mouse as a platform window drives it: the caret where it is drawn,
// placed by clicks, selections by dragging, double clicks and Shift, and the
// caret kept in sight while typing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/editors/html_ctl_edit.h"
#include "engine/html/behaviors/editors/html_ctl_textarea.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_clipboard.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/view_painting.h"
#include "tests/support/xgl_surface.h"

namespace {

using html::pointi;
using html::behavior::textarea_ctl;

class TextAreaPointer : public test::painted_page<320, 140> {
 public:
  void SetUp() override {
    html::names_and_styles_init(true);
    html::behavior::init_text_inputs();
    ASSERT_TRUE(open("text_area.html"));
    ta = el("ta");
    ASSERT_NE(ta, nullptr);
    ed = dynamic_cast<textarea_ctl*>(ta->behaviors.ptr());
    ASSERT_NE(ed, nullptr);
  }
  bool mouse(uint32_t cmd, int x, int y, uint32_t buttons = 0, uint32_t keys = 0) {
    return test::send_mouse(v.ptr(), cmd, x, y, buttons, keys);
  }
  std::string selection() { return std::to_string(ed->selection_start()) + ".." + std::to_string(ed->selection_end()); }
  std::string selected() {
    const tool::slice<char16_t> t = ed->text_chars();
    std::u16string u(t.start + ed->selection_start(), t.start + ed->selection_end());
    return std::string(tool::string(tool::ustring(u.c_str())).c_str());
  }
  // A point on the character at `index` of "ta" (view coordinates): a pixel
  // right of the caret bar before it, halfway down the bar.
  pointi point_of(int index) {
    const html::recti bar = ta->caret_bar_rect(v.ptr(), ed->position_at_index(index));
    return ta->view_position(v.ptr()) + pointi(bar.left() + 1, (bar.top() + bar.bottom()) / 2);
  }
  void click(pointi p, uint32_t keys = 0, uint32_t button = 1) {
    mouse(2, p.x, p.y, 0, keys);
    mouse(4, p.x, p.y, button, keys);
    mouse(3, p.x, p.y, button, keys);
    v->clock->advance(1000);  // no double click with the next one
  }
  void advance(uint64_t ms) {
    v->clock->advance(ms);
    v->pump();
  }
  static bool dark(gool::argb c) { return c.r < 100 && c.g < 100 && c.b < 100; }
  // A pixel of the last picture; white outside it.
  gool::argb pixel(int x, int y) {
    if (x < 0 || y < 0 || x >= W || y >= H) return gool::argb(255, 255, 255, 255);
    return surface->pixel(x, y);
  }
  // The caret's bar at `index` shows in the last picture: its column is
  // dark all along (no glyph stem is as long as the bar).
  bool caret_drawn(int index) {
    const html::recti bar = ta->caret_bar_rect(v.ptr(), ed->position_at_index(index)) + ta->view_position(v.ptr());
    for (int y = bar.top(); y < bar.bottom(); ++y)
      if (!dark(pixel(bar.left(), y))) return false;
    return true;
  }
  // The selection's fill from the style (a saturated accent), not the
  // field's white nor the text's black.
  bool is_selection_fill(pointi p) {
    const gool::argb c = pixel(p.x, p.y);
    return !(c.r > 230 && c.g > 230 && c.b > 230) && !dark(c);
  }

  static constexpr int W = 320, H = 140;
  html::element* ta = nullptr;
  textarea_ctl* ed = nullptr;
};

// "ta" holds "alpha beta gamma\nsecond line here" at the view's top left;
// the positions below are where the layout puts a character index: the
// middle of its caret bar, a pixel right of its left edge.
TEST_F(TextAreaPointer, AClickPlacesTheCaretWhereItIsDrawn) {
  const pointi p6 = point_of(6);
  EXPECT_FALSE(caret_drawn(6)) << "no caret before the focus";
  click(p6);
  EXPECT_EQ(selection(), "6..6");
  EXPECT_EQ(v->get_focus_element(), ta);
  paint("text_area_caret");
  EXPECT_TRUE(caret_drawn(6)) << shot;
  EXPECT_FALSE(caret_drawn(5)) << shot;
  // The blink's other phase hides it; the next shows it again.
  advance(html::behavior::CARET_BLINK_MS);
  paint();
  EXPECT_FALSE(caret_drawn(6));
  advance(html::behavior::CARET_BLINK_MS);
  paint();
  EXPECT_TRUE(caret_drawn(6));
  // The second line, and beyond the end of a line: its end.
  click(point_of(20));
  EXPECT_EQ(selection(), "20..20");
  click(pointi(250, point_of(20).y));
  EXPECT_EQ(selection(), "33..33");
  click(pointi(250, point_of(3).y));
  EXPECT_EQ(selection(), "16..16");
}

TEST_F(TextAreaPointer, DraggingSelectsAndIsPainted) {
  const pointi from = point_of(0), to = point_of(10);
  mouse(2, from.x, from.y);
  mouse(4, from.x, from.y, 1);
  mouse(2, point_of(5).x, from.y, 1);
  EXPECT_EQ(selection(), "0..5");
  mouse(2, to.x, to.y, 1);
  mouse(3, to.x, to.y, 1);
  EXPECT_EQ(selection(), "0..10");
  EXPECT_EQ(selected(), "alpha beta");
  EXPECT_EQ(v->get_capture(), nullptr);
  paint("text_area_dragged");
  // The selection's fill behind "beta", none behind "gamma".
  EXPECT_TRUE(is_selection_fill(pointi(point_of(8).x, point_of(8).y + 5))) << shot;
  EXPECT_FALSE(is_selection_fill(pointi(point_of(13).x, point_of(13).y + 5))) << shot;
  // Dragging back past the anchor selects backwards from it.
  mouse(4, point_of(10).x, from.y, 1);
  mouse(2, point_of(2).x, from.y, 1);
  mouse(3, point_of(2).x, from.y, 1);
  EXPECT_EQ(selection(), "2..10");
  EXPECT_EQ(ed->index_of(ed->caret), 2);
}

TEST_F(TextAreaPointer, DoubleAndTripleClicksAndShift) {
  struct row {
    int at;
    uint32_t keys;
    bool triple;
    const char* selected;
    const char* why;
  };
  const row rows[] = {
      {8, 0, false, "beta ", "inside a word: the word and the spaces after it"},
      {6, 0, false, "beta ", "at a word's first character: that word, not the one before"},
      {19, 0, false, "second ", "on the second line"},
      {30, 0, false, "here", "the last word: up to the end"},
      {8, html::KEY_STATE_CONTROL, false, "alpha beta gamma", "with CONTROL: the line"},
      {25, 0, true, "second line here", "a triple click: the line"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const pointi p = point_of(r.at);
    click(p);
    v->clock->advance(1);
    mouse(5, p.x, p.y, 1, r.keys);
    mouse(3, p.x, p.y, 1, r.keys);
    if (r.triple) {
      mouse(4, p.x, p.y, 1, r.keys);
      mouse(3, p.x, p.y, 1, r.keys);
    }
    EXPECT_EQ(selected(), r.selected);
    v->clock->advance(1000);  // the next press is no triple click
  }
  // SHIFT extends from the anchor; a right click inside keeps the selection,
  // outside it moves the caret.
  click(point_of(6));
  click(point_of(23), html::KEY_STATE_SHIFT);
  EXPECT_EQ(selection(), "6..23");
  click(point_of(2), html::KEY_STATE_SHIFT);
  EXPECT_EQ(selection(), "2..6");
  click(point_of(4), 0, 2);
  EXPECT_EQ(selection(), "2..6");
  click(point_of(12), 0, 2);
  EXPECT_EQ(selection(), "12..12");
  // A press inside the selection that is released without moving collapses
  // it where it was released.
  click(point_of(0));
  click(point_of(10), html::KEY_STATE_SHIFT);
  click(point_of(3));
  EXPECT_EQ(selection(), "3..3");
}

// Typing at the end of a text area longer than its box keeps the caret in
// sight: the box scrolls so that the caret's bar lies inside the client
// area, line after line.
TEST_F(TextAreaPointer, TypingAtTheEndKeepsTheCaretInSight) {
  html::element* lg = el("long");
  auto* led = dynamic_cast<textarea_ctl*>(lg->behaviors.ptr());
  ASSERT_NE(led, nullptr);
  std::u16string lines;
  for (int i = 0; i < 20; ++i) lines += u"line " + std::u16string(1, char16_t(u'a' + i)) + u"\n";
  ASSERT_TRUE(led->set_text(*v, lg, tool::slice<char16_t>(lines.data(), uint32_t(lines.size()))));
  paint();
  const pointi at = lg->view_position(v.ptr()) + pointi(20, 10);
  click(at);
  EXPECT_EQ(lg->scroll_pos().y, 0);
  ASSERT_TRUE(led->move_caret(*v, html::behavior::MOVE_TEXT_END, false));
  for (const char16_t* typed : {u"x", u"\n", u"y", u"\n", u"\n", u"z"}) {
    SCOPED_TRACE(std::string(tool::string(tool::ustring(typed)).c_str()));
    ASSERT_TRUE(led->insert_text(*v, tool::slice<char16_t>(typed, 1)));
    paint();
    html::recti bar;
    ASSERT_TRUE(led->get_caret_rect(*v, lg, bar));
    const html::recti client = lg->client_rect(v.ptr());
    EXPECT_GT(lg->scroll_pos().y, 0);
    EXPECT_GE(bar.top(), client.top());
    EXPECT_LE(bar.bottom(), client.bottom());
  }
  paint("text_area_typed_at_end");
  // The caret is drawn on the last line, where the "z" went.
  const html::recti bar = lg->caret_bar_rect(v.ptr(), led->caret) + lg->view_position(v.ptr());
  EXPECT_TRUE(dark(pixel(bar.left(), (bar.top() + bar.bottom()) / 2))) << shot;
}

// Data dragged over the view from elsewhere: the text area is the element
// that takes text, and a drop inserts it once where it lands; data without
// text finds no taker.
TEST_F(TextAreaPointer, ADropThroughTheViewInsertsTextOnce) {
  const std::string before = std::string(tool::string(tool::ustring(ed->text_chars())).c_str());
  const pointi at = point_of(6);
  tool::handle<html::clipboard::data> markup_only(new html::clipboard::data());
  markup_only->add(new html::clipboard::html_item(tool::string("<b>b</b>"), tool::string()));
  uint32_t mode = 1;
  v->on_drag_enter(markup_only, mode, at, nullptr);
  EXPECT_FALSE(v->on_drag_over(markup_only, mode, at, nullptr));
  EXPECT_FALSE(v->on_drop(markup_only, mode, at, nullptr));
  v->on_drag_leave(nullptr);
  tool::handle<html::clipboard::data> d(new html::clipboard::data());
  d->add(new html::clipboard::text_item(tool::ustring(u"xy")));
  mode = 1;
  v->on_drag_enter(d, mode, at, nullptr);
  EXPECT_TRUE(v->on_drag_over(d, mode, at, nullptr));
  EXPECT_TRUE(v->on_drop(d, mode, at, nullptr));
  paint();
  const std::string after = std::string(tool::string(tool::ustring(ed->text_chars())).c_str());
  EXPECT_EQ(after, before.substr(0, 6) + "xy" + before.substr(6));
}

}  // namespace
