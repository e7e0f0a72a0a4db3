// The elements' own scrollbars end to end: a page of overflowing boxes laid
// out and painted by the headless view, then driven with the mouse as a
// platform window drives it, on the view's injected clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "tests/support/view_painting.h"
#include "tests/support/xgl_surface.h"

namespace {

using html::pointi;
using html::scrollbar;

std::string pages_dir() {
  const char* src = std::getenv("DRAVIN_SOURCE_DIR");
  return std::string(src ? src : ".") + "/tests/html/data/view_pages";
}

// A window's view: elements show their scrollbars.
class scrolling_view : public html::headless_view {
 public:
  using html::headless_view::headless_view;
  bool shows_scrollbars() override { return true; }
};

// scrolling.html: "box" (120 x 100, overflow auto) holds content 400 high,
// so it shows a vertical bar only; "wide" (120 x 60, overflow scroll) below
// it shows both bars, its content 480 wide.
class Scrollbars : public ::testing::Test {
 public:
  void SetUp() override {
    html::names_and_styles_init(true);
    v = new scrolling_view(html::sizei(W, H));
    v->fixture_folder = tool::ustring(tool::string(pages_dir().c_str()));
    ASSERT_TRUE(v->load_file("scrolling.html"));
    paint();
    box = el("box");
    ASSERT_NE(box, nullptr);
    bar = box->v_scrollbar();
    ASSERT_NE(bar, nullptr);
  }
  void TearDown() override {
    if (v) {
      v->kill_all_element_timers();
      v->graphics = nullptr;
      v->set_doc(nullptr);
    }
  }
  html::element* el(const char* id) { return v->doc()->find_by_id(tool::ustring(tool::string(id))); }
  void paint(const char* png = nullptr) {
    test::paint_view(v.ptr(), surface, W, H);
    if (png) shot = surface->write_png(png);
  }
  bool mouse(uint32_t cmd, int x, int y, uint32_t buttons = 0, uint32_t keys = 0) {
    return test::send_mouse(v.ptr(), cmd, x, y, buttons, keys);
  }
  void advance(uint64_t ms) {
    v->clock->advance(ms);
    v->pump();
  }
  int scroll_y() { return box->scroll_pos().y; }
  // The bar's box in view coordinates (the box lies at the view's origin).
  html::recti bar_box() { return bar->get_box(); }

  static constexpr int W = 200, H = 200;
  tool::handle<scrolling_view> v;
  std::unique_ptr<test::xgl_surface> surface;
  std::string shot;
  html::element* box = nullptr;
  scrollbar* bar = nullptr;
};

// The bar's parts from the default style set: 12-pixel buttons at both
// ends, a slider sized by the page over the range, the client box narrowed
// by the bar.
TEST_F(Scrollbars, PartsAreLaidOutFromTheDefaultStyleSet) {
  EXPECT_EQ(bar_box(), html::recti(108, 0, 120, 100));
  EXPECT_EQ(box->client_rect(v.ptr()).width(), 108);
  EXPECT_EQ(bar->prev_length, 12);
  EXPECT_EQ(bar->next_length, 12);
  EXPECT_EQ(bar->min, 0);
  EXPECT_EQ(bar->max, 399);
  EXPECT_EQ(bar->page, 100);
  EXPECT_EQ(bar->slider_start, 12);
  EXPECT_EQ(bar->slider_length, (100 - 24) * 100 / 399);
  EXPECT_EQ(bar->hit_test(pointi(110, 5)), scrollbar::PART_PREV);
  EXPECT_EQ(bar->hit_test(pointi(110, 20)), scrollbar::PART_SLIDER);
  EXPECT_EQ(bar->hit_test(pointi(110, 60)), scrollbar::PART_NEXT_PAGE);
  EXPECT_EQ(bar->hit_test(pointi(110, 95)), scrollbar::PART_NEXT);
  // "auto" on the horizontal axis with content that fits: no bar.
  EXPECT_EQ(box->h_scrollbar(), nullptr);
  // "scroll" shows both, the vertical one with a disabled slider.
  html::element* wide = el("wide");
  ASSERT_NE(wide->h_scrollbar(), nullptr);
  ASSERT_NE(wide->v_scrollbar(), nullptr);
  EXPECT_EQ(wide->h_scrollbar()->get_box(), html::recti(0, 48, 108, 60));
  EXPECT_EQ(wide->v_scrollbar()->get_box(), html::recti(108, 0, 120, 48));
  EXPECT_EQ(wide->v_scrollbar()->part_state(scrollbar::PART_NEXT), scrollbar::STATE_DISABLED_PART);
  EXPECT_EQ(wide->h_scrollbar()->part_state(scrollbar::PART_NEXT), scrollbar::STATE_NORMAL);
}

// A press on the down arrow scrolls one step (a tenth of the viewport) at
// once, repeats on the mouse ticks while held over it, stops when the
// pointer leaves it and ends with the release, which gives up the capture.
TEST_F(Scrollbars, ArrowStepsAndRepeatsWhileHeld) {
  mouse(2, 114, 95);
  EXPECT_TRUE(mouse(4, 114, 95, 1));
  EXPECT_EQ(scroll_y(), 10);
  EXPECT_EQ(v->get_capture(), box);
  EXPECT_TRUE(v->capture_is_for_part());
  EXPECT_EQ(bar->part_state(scrollbar::PART_NEXT), scrollbar::STATE_PRESSED);
  advance(400);
  EXPECT_EQ(scroll_y(), 10);  // the first tick waits a little longer
  advance(10);
  EXPECT_EQ(scroll_y(), 20);
  advance(60);
  EXPECT_EQ(scroll_y(), 30);
  // Off the arrow (still on the bar's track) the ticks do nothing.
  mouse(2, 114, 60, 1);
  advance(60);
  EXPECT_EQ(scroll_y(), 30);
  EXPECT_TRUE(mouse(3, 114, 60, 1));
  EXPECT_EQ(v->get_capture(), nullptr);
  EXPECT_FALSE(bar->pressed);
  advance(200);
  EXPECT_EQ(scroll_y(), 30);
  // The up arrow steps back; it stops at the start.
  for (int i = 0; i < 5; ++i) {
    mouse(4, 114, 5, 1);
    mouse(3, 114, 5, 1);
  }
  EXPECT_EQ(scroll_y(), 0);
}

// A press on the track pages by the viewport toward the pointer; the last
// page stops at the end of the content.
TEST_F(Scrollbars, TrackPages) {
  mouse(4, 114, 80, 1);
  EXPECT_EQ(scroll_y(), 100);
  mouse(3, 114, 80, 1);
  for (int i = 0; i < 4; ++i) {
    mouse(4, 114, 85, 1);
    mouse(3, 114, 85, 1);
  }
  EXPECT_EQ(scroll_y(), 300);  // 400 of content less the 100 shown
  paint();
  // The slider reached the end of the track; a press above it pages back.
  EXPECT_EQ(bar->slider_start + bar->slider_length, 100 - 12);
  mouse(4, 114, 20, 1);
  mouse(3, 114, 20, 1);
  EXPECT_EQ(scroll_y(), 200);
}

// The horizontal bar of a box lower in the page: the pointer reaches it in
// the box's own coordinates, and its arrows step along x.
TEST_F(Scrollbars, HorizontalBarOfALowerBox) {
  html::element* wide = el("wide");
  mouse(4, 100, 154, 1);
  mouse(3, 100, 154, 1);
  EXPECT_EQ(wide->scroll_pos().x, 10);
  mouse(4, 5, 154, 1);
  mouse(3, 5, 154, 1);
  EXPECT_EQ(wide->scroll_pos().x, 0);
  EXPECT_EQ(scroll_y(), 0);  // the other box did not move
}

// Dragging the slider maps its offset to the position; past either end it
// stops at the track's ends, the first and the last positions.
TEST_F(Scrollbars, SliderDragMapsAndClamps) {
  const int grab = bar->slider_start + 2;
  mouse(4, 114, grab, 1);
  EXPECT_EQ(scroll_y(), 0);
  EXPECT_EQ(bar->grip, 2);
  struct step {
    int y, position;
    const char* why;
  } steps[] = {
      {grab + 10, 10 * 300 / (76 - bar->slider_length) + 1, "ten pixels down the track, rounded"},
      {grab + 500, 300, "far past the end: the last position"},
      {grab - 500, 0, "far past the start: the first"},
  };
  for (const step& s : steps) {
    mouse(2, 114, s.y, 1);
    EXPECT_NEAR(scroll_y(), s.position, 1) << s.why;
  }
  // Held still on the slider, the ticks never repeat anything.
  const int held = scroll_y();
  advance(600);
  EXPECT_EQ(scroll_y(), held);
  // Off the bar altogether the drag goes on: the capture keeps the pointer.
  mouse(2, 40, grab + 20, 1);
  EXPECT_GT(scroll_y(), 0);
  // Released outside the element: the bar still hears the release.
  mouse(2, 150, 190, 1);
  mouse(3, 150, 190, 1);
  EXPECT_EQ(v->get_capture(), nullptr);
  EXPECT_FALSE(bar->pressed);
}

// Shift with a press on the track centres the slider on the pointer at
// once (a position, not a page).
TEST_F(Scrollbars, ShiftPressCentresTheSlider) {
  mouse(4, 114, 56, 1, html::KEY_STATE_SHIFT);
  mouse(3, 114, 56, 1, html::KEY_STATE_SHIFT);
  paint();
  EXPECT_NEAR(bar->slider_start + bar->slider_length / 2, 56, 1);
  EXPECT_NE(scroll_y(), 100);  // not paged
  EXPECT_GT(scroll_y(), 100);
}

// Over a bar the cursor is the stock arrow whatever the element's style
// says; a press on the bar focuses the element and leaves it without the
// "active" state.
TEST_F(Scrollbars, CursorFocusAndNoActiveState) {
  box->c_style->cursor = gool::cursor::stock(3);
  mouse(2, 40, 40);
  EXPECT_EQ(v->cursor.ptr(), gool::cursor::stock(3));
  mouse(2, 114, 40);
  EXPECT_EQ(v->cursor.ptr(), gool::cursor::stock(0));
  mouse(4, 114, 95, 1);
  EXPECT_EQ(v->focus_element.ptr(), box);
  EXPECT_FALSE(box->state & html::STATE_ACTIVE);
  mouse(3, 114, 95, 1);
  EXPECT_FALSE(box->state & html::STATE_ACTIVE);
}

// The painted bar: the track colour of the default set beside the content,
// the slider's darker grey where the slider lies, the content narrowed.
TEST_F(Scrollbars, BarsArePainted) {
  paint("scrollbars_painted");
  auto grey = [&](int x, int y) {
    const gool::argb p = surface->pixel(x, y);
    return int(p.r) * 1000000 + int(p.g) * 1000 + int(p.b);
  };
  const int track = grey(114, 80), slider = grey(114, 20), content = grey(100, 50);
  EXPECT_EQ(track, 245247250) << shot;   // button-scrollbar #f5f7fa
  EXPECT_EQ(slider, 200201204) << shot;  // slider-scrollbar #c8c9cc
  EXPECT_EQ(content, 255) << shot;       // the box's blue, not covered
  // The wide box's corner is painted in the track colour.
  EXPECT_EQ(grey(114, 100 + 54), 245247250) << shot;
}

// The overlay indicator takes no room; it widens 100 ms after the pointer
// moved onto it, in ten steps of 16 ms, and shrinks back 2 s after the
// pointer left the element.
TEST_F(Scrollbars, IndicatorWidensAndShrinks) {
  html::element* over = el("over");
  auto* ind = dynamic_cast<html::scrollbar_indicator*>(over->v_scrollbar());
  ASSERT_NE(ind, nullptr);
  EXPECT_EQ(over->client_rect(v.ptr()).width(), 120);
  EXPECT_EQ(ind->get_box(), html::recti(104, 0, 120, 40));  // the view's metric
  mouse(2, 60, 170);
  mouse(2, 115, 162);
  EXPECT_NE(ind->hot_part, 0);
  advance(90);
  EXPECT_EQ(ind->expansion, 0);
  advance(10);
  EXPECT_EQ(ind->expansion, 1);
  for (int i = 0; i < 12; ++i) advance(16);
  EXPECT_EQ(ind->expansion, 10);
  EXPECT_EQ(ind->expansion_delta, 0);
  // Wide, over the black box, in the built-in look: white, the slider
  // under the pointer at alpha 248, the track at 43.
  paint("indicator_wide");
  const gool::argb slider = surface->pixel(114, 163), track = surface->pixel(110, 198);
  EXPECT_NEAR(int(slider.r), 248, 2) << shot;
  EXPECT_NEAR(int(track.r), 43, 2) << shot;
  // Leaving the element starts the shrinking after two seconds.
  mouse(2, 60, 20);
  advance(1990);
  EXPECT_EQ(ind->expansion, 10);
  advance(10);
  EXPECT_EQ(ind->expansion, 9);
  for (int i = 0; i < 12; ++i) advance(16);
  EXPECT_EQ(ind->expansion, 0);
}

// The document's own bar: a page taller than the window shows it along the
// window's right edge, painted over the page, and it scrolls the page.
TEST(DocumentScrollbar, ShownPaintedAndWorking) {
  html::names_and_styles_init(true);
  tool::handle<scrolling_view> v = new scrolling_view(html::sizei(200, 300));
  v->fixture_folder = tool::ustring(tool::string(pages_dir().c_str()));
  ASSERT_TRUE(v->load_file("long.html"));
  test::xgl_surface s(200, 300);
  v->graphics = s.gfx.ptr();
  v->invalidate(html::recti(0, 0, 200, 300));
  v->paint(nullptr, true);
  const std::string png = s.write_png("document_scrollbar");
  html::element* root = v->doc();
  ASSERT_NE(root->v_scrollbar(), nullptr);
  EXPECT_EQ(root->v_scrollbar()->get_box(), html::recti(188, 0, 200, 300));
  const gool::argb track = s.pixel(194, 200);
  EXPECT_EQ(int(track.r) * 1000000 + int(track.g) * 1000 + int(track.b), 245247250) << png;
  EXPECT_EQ(int(s.pixel(100, 200).b), 255) << png;
  v->cursor_position = pointi(194, 295);
  v->on_mouse(4, 1, 0, pointi(194, 295), 4);
  v->on_mouse(3, 1, 0, pointi(194, 295), 4);
  EXPECT_EQ(root->scroll_pos().y, 30);
  v->graphics = nullptr;
  v->kill_all_element_timers();
  v->set_doc(nullptr);
}

// The bar object on its own (no element, so no part styles: buttons as
// long as the bar is thick).
TEST(ScrollbarParts, Geometry) {
  struct row {
    const char* why;
    int length, min, max, page;
    int prev, next, slider_length, slider_start;
  } rows[] = {
      {"shorter than its buttons: they share it, prev the smaller half", 21, 0, 100, 10, 10, 11, 0, 0},
      {"the slider does not fit the free track: hidden, start at the thickness", 40, 0, 10, 100, 16, 16, 0, 16},
      {"min = max: no slider", 100, 5, 5, 10, 16, 16, 0, 0},
      {"a slider sized by the page over the range", 116, 0, 99, 50, 16, 16, 42, 16},
  };
  for (const row& r : rows) {
    tool::handle<scrollbar> b = new scrollbar(true);
    b->set_box(html::recti(0, 0, 16, r.length));
    b->set_range(nullptr, nullptr, r.min, r.max, r.page, 1);
    b->layout(nullptr, nullptr);
    EXPECT_EQ(b->prev_length, r.prev) << r.why;
    EXPECT_EQ(b->next_length, r.next) << r.why;
    EXPECT_EQ(b->slider_length, r.slider_length) << r.why;
    EXPECT_EQ(b->slider_start, r.slider_start) << r.why;
  }
  tool::handle<scrollbar> b = new scrollbar(true);
  b->set_range(nullptr, nullptr, 5, 5, 10, 1);
  for (int part = 0; part < 8; ++part)
    EXPECT_EQ(b->part_state(part),
              part == scrollbar::PART_CORNER ? scrollbar::STATE_NORMAL : scrollbar::STATE_DISABLED_PART);
}

// Positions: held within the range, moved in by a narrower range, and read
// back as set on a reversed bar too.
TEST(ScrollbarParts, Positions) {
  for (bool reversed : {false, true}) {
    tool::handle<scrollbar> b = new scrollbar(true, reversed);
    b->set_range(nullptr, nullptr, 0, 399, 100, 10);
    EXPECT_EQ(b->get_position(), reversed ? 300 : 0);
    b->set_position(nullptr, 120, false);
    EXPECT_EQ(b->get_position(), 120) << reversed;
    b->set_position(nullptr, 1000, false);
    EXPECT_EQ(b->get_position(), 300) << reversed;
    b->set_position(nullptr, -40, true);
    EXPECT_EQ(b->get_position(), -40) << "unclamped";
    b->set_position(nullptr, 250, false);
    b->set_range(nullptr, nullptr, 0, 199, 100, 10);
    // A narrower range moves the position in; a reversed bar counts from
    // the end and keeps its distance from it.
    EXPECT_EQ(b->get_position(), reversed ? 50 : 100) << reversed;
  }
}

}  // namespace

namespace {

// A new bar and what a new range does to the position it had.
TEST(ScrollbarParts, DefaultsAndRangeClamping) {
  tool::handle<scrollbar> fresh = new scrollbar(false);
  EXPECT_FALSE(fresh->vertical);
  EXPECT_EQ(fresh->min, 0);
  EXPECT_EQ(fresh->max, 100);
  EXPECT_EQ(fresh->page, 10);
  EXPECT_EQ(fresh->step, 1);
  EXPECT_TRUE(fresh->stored_position.is_undefined());
  EXPECT_TRUE(fresh->box.empty());
  for (int part = 0; part < 8; ++part) EXPECT_FALSE(fresh->parts[part]) << part;
  struct row {
    int pos, min, max, page, want;
    const char* why;
  } rows[] = {
      {50, 0, 100, 10, 50, "inside the range: kept"},
      {95, 0, 100, 10, 91, "beyond max - page + 1: back to it"},
      {3, 10, 100, 10, 10, "below min: up to it"},
      {50, 0, 20, 30, 0, "a page larger than the range: min"},
  };
  for (const row& r : rows) {
    tool::handle<scrollbar> b = new scrollbar(true);
    b->set_position(nullptr, r.pos, true);
    b->set_range(nullptr, nullptr, r.min, r.max, r.page, 1);
    EXPECT_EQ(b->get_position(), r.want) << r.why;
  }
}

}  // namespace
