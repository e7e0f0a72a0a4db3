// Paints whose cost the page chooses, through the headless view and the
// vector back end, on both sides of their bounds: right below a bound the
// page is drawn whole; past it the element is drawn more simply or without
// the part past the bound, and one diagnostic names the element and the
// bound. Pages are made here, as small generators.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/html/paint/html_paint_bounds.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/markup_support.h"
#include "tests/support/view_painting.h"

namespace {

int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  // The search goes on one character after a match, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

// Repeats a layer as a comma-separated CSS list: joined("a", 3) is "a, a, a", and n = 0 gives an
// empty string.
std::string joined(const std::string& item, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? ", " : "") + item;
  return out;
}

// What paint_page hands back. The surface outlives the view that was painted on it, so the checks
// can read pixels after the page is closed; pixel() needs a surface to be there.
struct painted {
  std::unique_ptr<test::xgl_surface> surface;
  std::string said;
  gool::argb pixel(int x, int y) { return surface->pixel(x, y); }
};

// The page painted in a w x h headless view; what the diagnostics said.
painted paint_page(const std::string& body, int w, int h, const std::string& png) {
  html::names_and_styles_init(true);
  painted out;
  dravin_test::diagnostics said;
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(w, h));
  v->set_app(xgl::app_instance());
  const std::string page =
      "<html><head><style>body { margin: 0; background: white }</style></head><body>" + body + "</body></html>";
  // The name given to the document here comes back in the diagnostics, so the texts expected in
  // the rows must change along with it.
  EXPECT_TRUE(v->load_document_bytes(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(page.data()), uint32_t(page.size())),
      tool::string("file:///site/bounds.htm")));
  test::paint_view(v.ptr(), out.surface, w, h);
  out.surface->write_png(png);
  test::close_view_page(v.ptr());
  // Read after the page is closed, so that anything said while closing counts as well.
  out.said = said.text();
  return out;
}

// Strong red only: a quarter of red over white, about (255, 191, 191), fails here but passes
// tinted() below, while pure red passes both.
bool reddish(gool::argb p) { return p.r > 150 && p.g < 120 && p.b < 120; }
// Red over white, however faint.
bool tinted(gool::argb p) { return p.r > 240 && p.g < 235 && p.g + 8 >= p.b && p.b + 8 >= p.g; }

struct row {
  const char* name;
  std::string below, past;  // the page right below its bound and past it
  int w, h;
  const char* said;  // the diagnostic's words past the bound
  // What the picture must show: right below (drawn whole) and past.
  std::function<void(painted&)> check_below, check_past;
};

TEST(PaintBounds, RightBelowTheBoundDrawnWholePastItOneDiagnostic) {
  // The paragraph's margin leaves x = 10 outside the text, where only the blur reaches. A few
  // layers leave a faint tint there; many drawn over one another build up to strong red, which
  // shows that the layers before the bound were kept.
  auto text_shadow = [](int layers) {
    return "<p id=t style='font: 40px sans-serif; margin: 20px; color: black; text-shadow: " +
           joined("0 0 30px red", layers) + "'>Shadows</p>";
  };
  // The box spans (40, 40)-(140, 100), so the pixel checked at (30, 70) is ten to its left, at
  // mid-height.
  auto box_shadow = [](int layers) {
    return "<div id=b style='width: 100px; height: 60px; margin: 40px; background: white; box-shadow: " +
           joined("0 0 300px red", layers) + "'></div>";
  };
  // The box begins at x = 300. Blurred, that edge is a mix of red and white; unfiltered, x = 302
  // is plain red and x = 297 plain white.
  auto filter = [](int steps) {
    std::string list;
    for (int i = 0; i < steps; ++i) list += " blur(6px)";
    return "<div id=f style='width: 400px; height: 600px; margin-left: 300px; background: red; filter:" + list +
           "'></div>";
  };
  // With "20 20" the dash covers x from 0 to 20 and the gap 20 to 40, hence the checks at 10 and
  // 30. A single number serves as dash and gap alike: 0.0001 makes 400 / 0.0002 = 2000000 dashes,
  // past the bound, and they cover half the line, so red over white leaves green near 128.
  auto dashes = [](const char* pattern) {
    return std::string(
               "<svg width=400 height=100 viewBox='0 0 400 100'><path id=d fill=none stroke=red "
               "stroke-width=20 stroke-dasharray='") +
           pattern + "' d='M0 50 L400 50'/></svg>";
  };
  const row rows[] = {
      {"text_shadow", text_shadow(3), text_shadow(3000), 400, 100,
       "element <p[0] #t> in file:///site/bounds.htm: its text-shadow passes the bound of 4194304 blurred pixels a "
       "run of text; the layers past the bound are left out",
       [](painted& p) { EXPECT_TRUE(tinted(p.pixel(10, 50))) << "the blurred shadow beside the text"; },
       [](painted& p) { EXPECT_TRUE(reddish(p.pixel(10, 50))) << "the first layers still drawn"; }},
      {"box_shadow", box_shadow(10), box_shadow(1000), 600, 400,
       "element <div[0] #b> in file:///site/bounds.htm: its box-shadow passes the bound of 33554432 shadow pixels; "
       "the shadows past the bound are left out",
       [](painted& p) { EXPECT_TRUE(tinted(p.pixel(30, 70))) << "the shadows beside the box"; },
       [](painted& p) { EXPECT_TRUE(tinted(p.pixel(30, 70))) << "the first shadows still drawn"; }},
      {"filter", filter(1), filter(60), 1000, 700,
       "element <div[0] #f> in file:///site/bounds.htm: its filter passes the bound of 134217728 pixel steps; the "
       "layer is drawn unfiltered",
       [](painted& p) {
         const gool::argb edge = p.pixel(300, 300);
         EXPECT_GT(edge.g, 40) << "a blurred edge";
         EXPECT_LT(edge.g, 220);
       },
       [](painted& p) {
         EXPECT_TRUE(reddish(p.pixel(302, 300))) << "a sharp edge: drawn unfiltered";
         EXPECT_EQ(p.pixel(297, 300).g, 255);
       }},
      {"dashes", dashes("20 20"), dashes("0.0001"), 400, 100,
       "element <path[0] #d> in file:///site/bounds.htm: its dashed stroke passes the bound of 1048576 dashes; the "
       "stroke is drawn solid, faded by the dashes' share",
       [](painted& p) {
         EXPECT_TRUE(reddish(p.pixel(10, 50))) << "a dash";
         EXPECT_EQ(p.pixel(30, 50).g, 255) << "a gap";
       },
       [](painted& p) {
         const gool::argb half = p.pixel(30, 50);
         EXPECT_NEAR(half.g, 128, 12) << "solid at half strength";
         EXPECT_EQ(half.r, 255);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    painted below = paint_page(r.below, r.w, r.h, std::string("paint_bounds_") + r.name + "_below");
    // Looks for the words common to all the bounds, so a diagnostic about some other bound fails
    // the page too.
    EXPECT_EQ(below.said.find("passes the bound"), std::string::npos) << below.said;
    r.check_below(below);
    painted past = paint_page(r.past, r.w, r.h, std::string("paint_bounds_") + r.name + "_past");
    // Two counts: the expected text comes once, and no other bound is reported beside it.
    EXPECT_EQ(count_of(past.said, r.said), 1) << past.said;
    EXPECT_EQ(count_of(past.said, "passes the bound"), 1) << past.said;
    r.check_past(past);
  }
}

}  // namespace
