// Element geometry on a laid-out view at 96 and 192 dpi: the bounding
// rectangle and the offset and client accessors with the DIP mode on and
// off, and the box parts against the relative-to names.
#include "engine/xdomjs/xelement_geometry.h"

#include <gtest/gtest.h>

#include "engine/html/dom/html_element.h"
#include "tests/support/script_page.h"
#include "tests/support/view_painting.h"

namespace {

using dravin_test::script_page;

// #a: a positioned box of 100 x 50 CSS px with padding 5, border 2 and
// margin 3 at (10, 20); its border box starts at (13, 23) and is 114 x 64.
const char* geometry_fixture =
    "<html><body style='margin: 0'><div id=a style='position: absolute; left: 10px; top: 20px; width: 100px;"
    " height: 50px; padding: 5px; border: 2px solid black; margin: 3px'><div id=in style='height: 10px'></div></div>"
    "</body></html>";

// Laid out at the resolution, with the DIP mode as given.
struct laid_out_page {
  laid_out_page(int dpi, bool dip_mode) : p(geometry_fixture) {
    p.v->set_app(xgl::app_instance());
    p.v->dpi_scaled = dip_mode ? 1 : 0;
    p.v->set_ppi(gool::geom::size_t<int>(dpi, dpi));
    test::paint_view(p.v, surface, 800, 600);
    p.bind("a=#a inner=#in");
  }
  std::string rect(const std::string& expr) {
    return p.eval("(() => { const r = " + expr + "; return [r.left, r.top, r.right, r.bottom].join() })()");
  }
  script_page p;
  std::unique_ptr<test::xgl_surface> surface;
};

TEST(ElementGeometry, BoundingRectAndAccessorsByDipMode) {
  const struct {
    int dpi;
    bool dip_mode;
    const char* bounding;  // getBoundingClientRect: always DIPs
    const char* offsets;   // offsetLeft, offsetTop, offsetWidth, offsetHeight
    const char* client;    // clientLeft, clientTop, clientWidth, clientHeight: the inner box here
  } cases[] = {
      {96, true, "13,23,127,87", "13,23,114,64", "2,2,100,50"},
      {192, true, "13,23,127,87", "13,23,114,64", "2,2,100,50"},
      // CSS px are device pixels: the rectangle still converts, the accessors do not
      {96, false, "13,23,127,87", "13,23,114,64", "2,2,100,50"},
      {192, false, "6.5,11.5,63.5,43.5", "13,23,114,64", "2,2,100,50"},
  };
  for (const auto& c : cases) {
    laid_out_page lp(c.dpi, c.dip_mode);
    EXPECT_EQ(lp.rect("a.getBoundingClientRect()"), c.bounding) << c.dpi << " " << c.dip_mode;
    EXPECT_EQ(lp.p.eval("[a.offsetLeft, a.offsetTop, a.offsetWidth, a.offsetHeight].join()"), c.offsets)
        << c.dpi << " " << c.dip_mode;
    EXPECT_EQ(lp.p.eval("[a.clientLeft, a.clientTop, a.clientWidth, a.clientHeight].join()"), c.client)
        << c.dpi << " " << c.dip_mode;
    EXPECT_EQ(lp.p.eval("inner.offsetParent === a && a.offsetParent === document"), "true");
    EXPECT_EQ(lp.p.eval("a.getBoundingClientRect() !== a.getBoundingClientRect()"), "true");
  }
}

TEST(ElementGeometry, BoxPartsRelativeTo) {
  const struct {
    const char* call;
    const char* at96;
    const char* at192;
  } cases[] = {
      {"a.box()", "0,0,100,50", "0,0,100,50"},
      {"a.box(undefined)", "0,0,100,50", "0,0,100,50"},
      {"a.box('inner', 'nope')", "0,0,100,50", "0,0,100,50"},
      {"a.box('inner', a)", "0,0,100,50", "0,0,100,50"},
      {"a.box('nope')", "0,0,0,0", "0,0,0,0"},
      {"a.box('padding')", "-5,-5,105,55", "-5,-5,105,55"},
      {"a.box('border')", "-7,-7,107,57", "-7,-7,107,57"},
      {"a.box('margin')", "-10,-10,110,60", "-10,-10,110,60"},
      {"a.box('inner', 'window')", "20,30,120,80", "20,30,120,80"},
      {"a.box('border', 'document')", "13,23,127,87", "13,23,127,87"},
      {"a.box('border', 'this')", "-7,-7,107,57", "-7,-7,107,57"},
      // the screen answers device pixels unless asked otherwise
      {"a.box('border', 'screen')", "13,23,127,87", "26,46,254,174"},
      {"a.box('border', 'screen', false)", "13,23,127,87", "13,23,127,87"},
      {"a.box('border', 'window', true)", "13,23,127,87", "26,46,254,174"},
      // into the local space of another element
      {"inner.box('inner', a)", "0,0,100,10", "0,0,100,10"},
      {"a.box('inner', inner)", "0,0,100,50", "0,0,100,50"},
  };
  for (int dpi : {96, 192}) {
    laid_out_page lp(dpi, true);
    for (const auto& c : cases) EXPECT_EQ(lp.rect(c.call), dpi == 96 ? c.at96 : c.at192) << dpi << " " << c.call;
  }
}

}  // namespace
