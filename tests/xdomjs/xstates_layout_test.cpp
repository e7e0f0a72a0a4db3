// Element.State members that need a laid-out view: clipping by scrolling
// containers.
#include "engine/xdomjs/element/xstates.h"

#include <gtest/gtest.h>

#include "engine/html/dom/html_element.h"
#include "tests/support/script_page.h"
#include "tests/support/view_painting.h"

namespace {

using dravin_test::script_page;

TEST(StateLayout, OccludedByClippingContainers) {
  const struct {
    const char* id;
    int expected;
  } cases[] = {
      {"inside", 0},  // shown whole
      {"half", 8},    // cut at the bottom
      {"out", 15},    // nothing left
      {"free", 0},    // no clipping container
      {"wide", 4},    // cut on the right
  };
  script_page p(
      "<html><body style='margin: 0'><div id=box style='overflow: hidden; height: 100px; width: 100px'>"
      "<div id=inside style='height: 40px'></div><div style='height: 40px'></div>"
      "<div id=half style='height: 40px'></div><div id=out style='height: 40px'></div>"
      "<div id=wide style='height: 1px; width: 300px; margin-top: -150px'></div></div>"
      "<div id=free style='height: 10px'></div></body></html>");
  p.v->set_app(xgl::app_instance());
  std::unique_ptr<test::xgl_surface> surface;
  test::paint_view(p.v, surface, 400, 300);
  for (const auto& c : cases)
    EXPECT_EQ(p.eval(std::string("document.$('#") + c.id + "').state.occluded"), std::to_string(c.expected)) << c.id;
}

}  // namespace
