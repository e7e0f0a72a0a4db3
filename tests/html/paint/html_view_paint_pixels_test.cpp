// The headless view end to end: a page of its fixture folder loaded through
// the request delivery, laid out and painted by the view into an ARGB32
// image by the vector back end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_headless_view.h"
#include "tests/support/xgl_surface.h"

namespace {

std::string pages_dir() {
  const char* src = std::getenv("DRAVIN_SOURCE_DIR");
  return std::string(src ? src : ".") + "/tests/html/data/view_pages";
}

bool is(gool::argb p, int r, int g, int b) { return p.r == r && p.g == g && p.b == b && p.a == 255; }

// stacked.html: a blue positioned block 60 pixels high holding a green
// block in the flow (20 x 20), a red box of z-index -1 (40 x 40) under it
// and a black box of z-index 1 (10 x 10) over what follows the flow.
TEST(HeadlessViewPaint, AFixturePageLoadsLaysOutAndPaintsIntoAnImage) {
  const int W = 120, H = 80;
  html::names_init(true);
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(W, H));
  v->fixture_folder = tool::ustring(tool::string(pages_dir().c_str()));
  ASSERT_TRUE(v->load_file("stacked.html"));
  ASSERT_NE(v->doc(), nullptr);
  test::xgl_surface s(W, H);
  v->graphics = s.gfx.ptr();
  v->invalidate(html::recti(0, 0, W, H));
  v->paint(nullptr, true);
  v->graphics = nullptr;
  const std::string png = s.write_png("headless_stacked");
  struct probe {
    int x, y, r, g, b;
    const char* why;
  } probes[] = {
      {5, 5, 0, 255, 0, "the flow block covers the negative box"},
      {30, 10, 255, 0, 0, "the negative box shows beside it, over the owner's background"},
      {30, 30, 255, 0, 0, "and below it"},
      {5, 25, 0, 0, 0, "the positive box sits where it would have started, over everything"},
      {60, 30, 0, 0, 255, "the owner's background"},
      {60, 70, 255, 255, 255, "the page below the owner"},
  };
  for (const probe& p : probes) {
    const gool::argb got = s.pixel(p.x, p.y);
    EXPECT_TRUE(is(got, p.r, p.g, p.b)) << p.why << " at " << p.x << "," << p.y << ": " << int(got.r) << ","
                                        << int(got.g) << "," << int(got.b) << "," << int(got.a) << " (" << png << ")";
  }
  EXPECT_TRUE(v->take_invalid_area().empty());
  v->set_doc(nullptr);
}

} // namespace
