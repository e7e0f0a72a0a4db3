// The view's highlighter: moving the highlight between elements (what is
// repainted, what answers), and its picture painted over the element's
// outer box through the vector back end.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/behaviors/html_highlighted_ctl.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_headless_view.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"
#include "tests/support/view_painting.h"
#include "tests/support/xgl_surface.h"

namespace {

using html::recti;

// The names of the element's behaviors, in chain order.
std::string behavior_names(html::element* e) {
  std::string s;
  for (html::ctl* b = e->behaviors; b; b = b->next) s += std::string(b->get_behavior_name().c_str()) + ";";
  return s;
}

// The elements repainted since the last look, as "a;" or "b;" each.
std::string repainted(dravin_test::test_view* v, html::element* a, html::element* b) {
  std::string s;
  for (const auto& c : v->refreshes) s += c.e == a ? "a;" : c.e == b ? "b;" : "?;";
  v->refreshes.clear();
  return s;
}

TEST(Highlighter, MovesBetweenElements) {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view();
  tool::handle<html::document> d = dravin_test::parse("<p id=a>a</p><p id=b>b</p>", v);
  v->set_doc(d);
  tool::handle<dravin_test::test_view> other_view = new dravin_test::test_view();
  tool::handle<html::document> other = dravin_test::parse("<p id=c>c</p>", other_view);
  other_view->set_doc(other);
  html::element* a = d->find_by_id(u"a");
  html::element* b = d->find_by_id(u"b");
  html::element* c = other->find_by_id(u"c");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(v->highlighted_element(), nullptr);

  struct row {
    const char* why;
    html::element* target;
    bool answer;
    html::element* after;
    const char* repainted;  // the old element first, then the new one
  } rows[] = {
      {"the first highlight", a, true, a, "a;"},
      {"the same element again: detached and attached, repainted twice", a, true, a, "a;a;"},
      {"another element: the old one is repainted first", b, true, b, "a;b;"},
      {"an element of another view takes the highlight off", c, false, nullptr, "b;"},
      {"nothing to take off", nullptr, false, nullptr, ""},
      {"back on", b, true, b, "b;"},
      {"null takes it off and repaints the old element", nullptr, false, nullptr, "b;"},
  };
  v->refreshes.clear();
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(v->highlight_element(r.target), r.answer);
    EXPECT_EQ(v->highlighted_element(), r.after);
    EXPECT_EQ(repainted(v.ptr(), a, b), r.repainted);
    // only the highlighted element carries the behavior, once
    EXPECT_EQ(behavior_names(a), r.after == a ? "highlighter;" : "");
    EXPECT_EQ(behavior_names(b), r.after == b ? "highlighter;" : "");
    EXPECT_EQ(behavior_names(c), "");
  }
  // one highlighter for the view's life
  html::element_highlighter* h = v->highlighter.ptr();
  v->highlight_element(a);
  v->highlight_element(b);
  EXPECT_EQ(v->highlighter.ptr(), h);
  EXPECT_EQ(h->get_ctl_type(), 1);
  EXPECT_FALSE(h->is_atomic(b));
  v->highlight_element(nullptr);
  other_view->set_doc(nullptr);
  v->set_doc(nullptr);
}

class HighlighterPaint : public test::painted_page<200, 140> {};

TEST_F(HighlighterPaint, ThePictureCoversTheOuterBox) {
  ASSERT_TRUE(open("highlight.html"));
  html::element* a = el("a");
  const recti border = a->box_pos_in(v.ptr(), 5);
  ASSERT_EQ(border.width(), 80);  // 60 + 2 x (6 + 4)
  struct probe {
    const char* where;
    int x, y;
    bool tinted;  // under the picture
  } probes[] = {
      {"the margin, left", border.left() - 5, border.top() + 10, true},
      {"the margin, top-left corner", border.left() - 9, border.top() - 9, true},
      {"the content", border.left() + 30, border.top() + 15, true},
      {"the padding", border.left() + 6, border.top() + 15, true},
      {"outside the margin", border.left() - 14, border.top() + 10, false},
      {"below the margin", border.left() + 30, border.bottom() + 12, false},
  };
  // Before: white everywhere the probes look.
  for (const probe& p : probes) {
    const gool::argb c = surface->pixel(p.x, p.y);
    EXPECT_TRUE(c.r == 255 && c.g == 255 && c.b == 255) << p.where;
  }
  ASSERT_TRUE(v->highlight_element(a));
  paint();
  for (const probe& p : probes) {
    const gool::argb c = surface->pixel(p.x, p.y);
    // the picture is a translucent yellow: red stays, blue drops
    EXPECT_EQ(c.r, 255) << p.where;
    if (p.tinted)
      EXPECT_LT(c.b, 200) << p.where;
    else
      EXPECT_EQ(c.b, 255) << p.where;
  }
  // The element's own border is still drawn, under the picture.
  const gool::argb edge = surface->pixel(border.left() + 1, border.top() + 15);
  EXPECT_GT(edge.b, edge.r);
  v->highlight_element(nullptr);
  paint();
  for (const probe& p : probes) EXPECT_EQ(surface->pixel(p.x, p.y).b, 255) << p.where;
}

}  // namespace
