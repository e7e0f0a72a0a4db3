// Boxes in their coordinate spaces and the walks up the layout ancestors:
// the nearest box that clips, the first one a visitor takes, and scrolling
// a target into sight within an ancestor.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "tests/support/floats_fixture.h"
#include "tests/support/pixel_view.h"

namespace {

using dravin_test::own_style;

// Accepts the element whose fixture name is given.
struct name_visitor : html::layout_visitor {
  name_visitor(dravin_test::dom_fixture& dom, std::string name) : dom(dom), name(std::move(name)) {}
  bool accept(html::element* e) override { return dom.name_of(e) == name; }
  dravin_test::dom_fixture& dom;
  std::string name;
};

// doc > owner (200 wide) > a (at 10,20) > b (at 5,5) > c (at 0,30, 40 x 40,
// margin 2).
struct AncestorsTest : ::testing::Test {
  dravin_test::floats_fixture f;
  tool::handle<html::document> doc = new html::document(tool::string("file:///a.htm"), html::tag::T_HTML);
  html::element* a;
  html::element* b;
  html::element* c;
  AncestorsTest() {
    doc->append_child(f.owner, nullptr);
    own_style(f.owner).display = 3;
    a = f.box(f.owner, "a", 180, 300, 0, {10, 20});
    b = f.box(a, "b", 100, 200, 0, {5, 5});
    c = f.box(b, "c", 40, 40, 2, {0, 30});
  }
};

TEST_F(AncestorsTest, MarginBoxInEachSpace) {
  a->ldata->scroll_pos = {0, 15};
  struct row {
    int mode;
    gool::geom::rect_t<int> expected;
    const char* why;
  };
  const row rows[] = {
      {0, {-2, -2, 42, 42}, "around a box origin at (0, 0): the margins outside it"},
      {1, {-2, 28, 42, 72}, "at the stored position in the layout parent"},
      {2, {-2, 28, 42, 72}, "the placed position is the stored one for a plain element"},
      {4, {13, 38, 57, 82}, "in the view: every ancestor's position, less a's scroll offset of 15"},
  };
  for (const row& r : rows) EXPECT_EQ(c->content_pos_in(&f.v, r.mode), r.expected) << r.why;
}

TEST_F(AncestorsTest, OverflowAncestor) {
  struct row {
    int a_overflow_x, a_overflow_y;
    bool b_popup;
    bool include_self;
    const char* expected;
    const char* why;
  };
  const row rows[] = {
      {0, 0, false, false, "doc", "nothing clips: the document"},
      {0, 1, false, false, "a", "a clips vertically"},
      {3, 0, false, false, "a", "the larger of the two axes counts"},
      {-1, 0, false, false, "doc", "overflow none does not clip"},
      {0, 2, true, false, "b", "a popup is nearer than the scrolling a"},
      {0, 2, false, true, "c", "asked to include itself, c answers itself"},
  };
  for (const row& r : rows) {
    html::style& s = own_style(a);
    s.display = 3;
    s.overflow_x = r.a_overflow_x;
    s.overflow_y = r.a_overflow_y;
    b->state.set_popup(r.b_popup);
    html::element* got = c->overflow_ancestor(&f.v, r.include_self);
    EXPECT_EQ(got == doc.ptr() ? std::string("doc") : f.dom.name_of(got), r.expected) << r.why;
  }
}

TEST_F(AncestorsTest, FindAndVisitLayoutAncestors) {
  struct row {
    const char* accept;
    bool include_self;
    const char* found;
    const char* why;
  };
  const row rows[] = {
      {"a", false, "a", "the nearest accepted ancestor"},
      {"c", false, "doc", "c itself is not offered: none accepted gives the topmost"},
      {"c", true, "c", "offered when asked"},
      {"nobody", true, "doc", "none accepted: the topmost layout ancestor"},
  };
  for (const row& r : rows) {
    name_visitor vis(f.dom, r.accept);
    html::element* got = c->find_layout_ancestor(vis, r.include_self);
    EXPECT_EQ(got == doc.ptr() ? std::string("doc") : f.dom.name_of(got), r.found) << r.why;
  }
  // A visit answers the first accepted element, else the topmost's view.
  name_visitor b_only(f.dom, "b");
  EXPECT_EQ(c->visit_layout_ancestors(b_only, true), reinterpret_cast<uintptr_t>(b));
  name_visitor none(f.dom, "nobody");
  EXPECT_EQ(c->visit_layout_ancestors(none, true), reinterpret_cast<uintptr_t>(doc->get_view()));
}

TEST_F(AncestorsTest, ScrollToViewAligns) {
  // a shows 100 pixels of its content; c's margin box spans 33..77 in a.
  // Every layout on the way is valid: nothing is laid out again.
  a->ldata->dim = {180, 100};
  for (html::element* e : {f.owner, a, b, c}) f.settle(e);
  struct row {
    int overflow_y;
    int start_y;
    int alignment;
    bool moved;
    int expected_y;
    const char* why;
  };
  const row rows[] = {
      {3, 0, 0, false, 0, "already in sight: no move"},
      {3, 60, 0, true, 33, "above the client box: the least move brings its top in"},
      {3, 0, 1, true, 33, "aligned to the start"},
      {3, 0, 2, true, 5, "aligned to the middle: (100 - 44) / 2 above it"},
      {3, 0, 3, false, 0, "aligned to the end: the offset would go below 0"},
      {0, 60, 1, false, 60, "a box that does not scroll never moves"},
  };
  for (const row& r : rows) {
    html::style& s = own_style(a);
    s.overflow_y = r.overflow_y;
    s.display = 3;
    // declared, so that laying a out again (the walk brings every layout up
    // to date) keeps the 100 pixels it shows
    s.height = dravin_test::len("100px");
    a->ldata->kept_sb().requested_y = a->ldata->kept_sb().y = r.start_y;
    const bool moved = a->scroll_to_view(&f.v, c, 0, r.alignment, false);
    EXPECT_EQ(moved, r.moved) << r.why;
    EXPECT_EQ(a->stored_scroll_pos().y, r.expected_y) << r.why;
  }
}

// Whatever the caller's manner, the content stays within its range: c
// asked to stand in the middle of a box whose content (b, 5..85) fits
// leaves it where it is.
TEST_F(AncestorsTest, ScrollToViewKeepsTheContentWithinItsRange) {
  struct row {
    int b_height;
    bool flag;
    int expected_y;
    const char* why;
  };
  const row rows[] = {
      {80, false, 0, "content that fits does not scroll"},
      {80, true, 0, "nor with the caller's flag, which names a manner, not an overscroll"},
  };
  for (const row& r : rows) {
    a->ldata->dim = {180, 100};
    b->ldata->dim = {100, r.b_height};
    html::style& s = own_style(a);
    s.overflow_y = 3;
    s.display = 3;
    s.height = dravin_test::len("100px");
    for (html::element* e : {f.owner, a, b, c}) f.settle(e);
    a->ldata->kept_sb().requested_y = a->ldata->kept_sb().y = 0;
    a->scroll_to_view(&f.v, c, 0, 2, r.flag);
    EXPECT_EQ(a->scroll_pos().y, r.expected_y) << r.why;
  }
}

TEST_F(AncestorsTest, AttributeOrStyleVariable) {
  c->attributes.set(tool::make_slice("aria-label"), tool::ustring(u"from the attribute").chars());
  c->set_style_variable(&f.v, gool::symbol_of(tool::string("aria-label")), tool::value(tool::ustring(u"hidden")), true);
  b->set_style_variable(&f.v, gool::symbol_of(tool::string("aria-label")), tool::value(tool::ustring(u"from style")),
                        true);
  struct row {
    html::element* e;
    bool found;
    const char16_t* text;
    const char* why;
  };
  const row rows[] = {
      {c, true, u"from the attribute", "the attribute comes before the style"},
      {b, true, u"from style", "without the attribute the style variable"},
      {a, false, u"", "neither: nothing"},
  };
  for (const row& r : rows) {
    tool::ustring out;
    EXPECT_EQ(r.e->get_attr_or_style(tool::make_slice("aria-label"), out), r.found) << r.why;
    EXPECT_TRUE(out == tool::ustring(r.text)) << r.why;
  }
}

}  // namespace
