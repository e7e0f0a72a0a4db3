// Progress bars and meters painted by the headless view from the master
// sheet: the bar fills the share the behavior publishes from the left of
// the element's content, in the accent colour (a meter in its own), and an
// indeterminate one is filled across in the light accent.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/forms/html_ctl_progress.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "tests/support/view_painting.h"
#include "tests/support/xgl_surface.h"

namespace {

using html::recti;

class ProgressPaint : public test::painted_page<240, 120> {
 public:
  void SetUp() override {
    html::names_and_styles_init(true);
    html::behavior::init_progress_behavior();
    ASSERT_TRUE(open("progress.html"));
  }
  // The element's content along the middle row of its border box (a
  // border of one pixel each side).
  recti inner(const char* id) {
    const recti b = el(id)->box_pos_in(v.ptr(), 5);
    return recti(b.left() + 1, b.top() + 1, b.right() - 1, b.bottom() - 1);
  }
  // How many pixels of the middle row the bar covers: those that are not
  // the white of the empty field.
  int filled(const char* id) {
    const recti r = inner(id);
    const int y = (r.top() + r.bottom()) / 2;
    int n = 0;
    for (int x = r.left(); x < r.right(); ++x) {
      const gool::argb c = surface->pixel(x, y);
      if (c.r < 245 || c.g < 245 || c.b < 245) ++n;
    }
    return n;
  }
  // Whether the bar's first pixel is saturated (the accent, a meter's
  // colour) rather than the light tint of a busy bar.
  bool saturated(const char* id) {
    const recti r = inner(id);
    const gool::argb c = surface->pixel(r.left(), (r.top() + r.bottom()) / 2);
    const int hi = std::max({int(c.r), int(c.g), int(c.b)}), lo = std::min({int(c.r), int(c.g), int(c.b)});
    return hi - lo > 100;
  }
};

TEST_F(ProgressPaint, TheBarFillsItsShare) {
  struct row {
    const char* id;
    double share;
    bool saturated;
    const char* why;
  } rows[] = {
      {"p75", 0.75, true, "3 of 4"},
      {"p25", 0.25, true, "a quarter of the maximum 1"},
      {"p0", 0, false, "a maximum alone: nothing done"},
      {"full", 1, true, "a value past the maximum fills it"},
      {"busy", 1, false, "indeterminate: across, in the light tint"},
      {"m60", 0.6, true, "a meter draws its share too"},
  };
  for (const row& r : rows) {
    const int width = inner(r.id).width();
    ASSERT_GT(width, 100) << r.id;
    EXPECT_NEAR(filled(r.id), r.share * width, 1.0) << r.why;
    if (r.share > 0) EXPECT_EQ(saturated(r.id), r.saturated) << r.why;
  }
}

// A value set on the element moves the bar at the next painting.
TEST_F(ProgressPaint, ANewValueMovesTheBar) {
  v->set_element_value(el("p25"), tool::value(0.5), 0);
  v->pump();
  paint();
  EXPECT_NEAR(filled("p25"), 0.5 * inner("p25").width(), 1.0);
}

}  // namespace
