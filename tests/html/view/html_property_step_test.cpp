// One animated property advanced to a point in time: progress around the
// delay, the value rules by kind (switched keywords, lengths of differing
// units, colours, integers, strings), the mirrored easing, and the
// cross-fading image a transition of a picture shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_morphing_image.h"
#include "engine/html/base/html_names.h"
#include "engine/html/style/html_easing.h"
#include "engine/html/style/html_length.h"
#include "engine/html/view/html_property_step.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/test_view.h"

namespace {

using tool::value;
using vu = tool::value::unit_type_length;

html::property_ctx context(uint32_t property, value from, value to, uint32_t duration = 1000, uint32_t delay = 0,
                           const char* easing = "linear") {
  html::property_ctx c;
  c.property = property;
  c.duration = duration;
  c.delay = delay;
  c.easing = html::ease::parse(value(easing));
  c.from = from;
  c.to = to;
  c.current = from;
  return c;
}

struct PropertyStep : ::testing::Test {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
  html::element* e = nullptr;
  void SetUp() override {
    doc = dravin_test::parse("<div style='width:300px'><div id=e style='width:200px; height:50px'></div></div>");
    v->set_doc(doc);
    doc->ensure_subtree_styles(v);
    doc->set_height(v, doc->set_width(v, 800));
    e = doc->find_by_id(u"e");
  }
  void TearDown() override {
    v->set_doc(nullptr);
    doc->set_view(nullptr);
  }
  std::string at(html::property_ctx c, uint64_t elapsed) {
    html::step_property(c, v, e, elapsed);
    return tool::string(c.current.to_string()).c_str();
  }
};

TEST_F(PropertyStep, ProgressAroundTheDelay) {
  struct row {
    uint64_t elapsed;
    float want;
    bool done;
    const char* why;
  } rows[] = {
      {0, 0.0f, false, "before the delay"},
      {100, 0.0f, false, "exactly at the delay: nothing yet"},
      {101, 1.0f / 1000.0f, false, "one millisecond later: the eased 1/duration"},
      {600, 0.5f, false, "halfway"},
      {1100, 1.0f, true, "the end"},
      {5000, 1.0f, true, "past the end, elapsed held at delay + duration"},
  };
  for (const row& r : rows) {
    html::property_ctx c = context(html::CSS_OPACITY, value(0.0), value(1.0), 1000, 100);
    EXPECT_FLOAT_EQ(html::property_progress(c, r.elapsed), r.want) << r.why;
    EXPECT_EQ(c.done, r.done) << r.why;
    if (r.done) EXPECT_EQ(c.elapsed, 1100u) << r.why;
  }
}

TEST_F(PropertyStep, ValuesByKind) {
  const value px10 = value::make_length(10, vu::px), px30 = value::make_length(30, vu::px);
  struct row {
    html::property_ctx ctx;
    uint64_t elapsed;
    const char* want;
    const char* why;
  } rows[] = {
      {context(html::CSS_DISPLAY, value("block"), value("none")), 500, "block", "display keeps from at exactly 0.5"},
      {context(html::CSS_DISPLAY, value("block"), value("none")), 501, "none", "and switches at 501 ms"},
      {context(html::CSS_WIDTH, px10, px30), 250, "15px", "pixels blend"},
      {context(html::CSS_WIDTH, value::make_length(50, vu::pr), px30), 500, "90ppx",
       "50% of the 300 px container meets 30px in device pixels"},
      {context(html::CSS_WIDTH, value::make_length(1, vu::sp), px30), 500, "0.5*", "a share runs to 0*"},
      {context(html::CSS_WIDTH, value::make_length(1, vu::sp), px30), 1000, "30px", "done: the to value"},
      {context(html::CSS_WIDTH, value::make_length(2, vu::ex), value::make_length(4, vu::ex)), 999, "2ex",
       "ex is switched, not blended"},
      {context(html::CSS_HEIGHT, value::make_length(2, vu::ex), value::make_length(4, vu::ex), 100000), 99998, "2ex",
       "still the start just under t = 0.99999"},
      {context(html::CSS_HEIGHT, value::make_length(2, vu::ex), value::make_length(4, vu::ex), 100000), 99999, "4ex",
       "switched at t = 0.99999"},
      {context(html::CSS_TAB_SIZE, value(), value(5)), 1, "5", "an integer from undefined is the end at once"},
      {context(html::CSS_TAB_SIZE, value(2), value(5)), 0, "2", "an integer keeps from at 0"},
      {context(html::CSS_TAB_SIZE, value(2), value(5)), 1, "5", "and takes to after it"},
      {context(html::CSS_OPACITY, value(0.25), value(0.75)), 500, "0.5", "numbers blend as floats"},
      {context(html::CSS_BACKGROUND_IMAGE_FRAME, value(0), value(9)), 500, "4", "frame numbers truncate"},
      {context(html::CSS_FONT_FAMILY, value(u"a"), value(u"b")), 1, "b", "strings switch after 0"},
  };
  for (row& r : rows) EXPECT_EQ(at(r.ctx, r.elapsed), r.want) << r.why;
}

TEST_F(PropertyStep, ColoursWithDifferentAlphaBlendPremultiplied) {
  // Transparent white into opaque black: premultiplied, the white carries
  // no weight, so halfway is a half-transparent black, not a grey.
  html::property_ctx c =
      context(html::CSS_BACKGROUND_COLOR, value::make_color(gool::color_v(gool::argb(255, 255, 255, 0)).word()),
              value::make_color(gool::color_v(gool::argb(0, 0, 0, 255)).word()));
  html::step_property(c, v, e, 500);
  const gool::argb got = gool::color_v(c.current).to_argb();
  EXPECT_EQ(got.a, 127);
  EXPECT_EQ(got.r, 0);
  EXPECT_EQ(got.g, 0);
  EXPECT_EQ(got.b, 0);
  // Equal alphas move only the colour channels.
  c = context(html::CSS_COLOR, value::make_color(gool::color_v(gool::argb(0, 0, 200, 255)).word()),
              value::make_color(gool::color_v(gool::argb(100, 0, 0, 255)).word()));
  html::step_property(c, v, e, 250);
  const gool::argb q = gool::color_v(c.current).to_argb();
  EXPECT_EQ(std::vector<int>({q.r, q.g, q.b, q.a}), std::vector<int>({25, 0, 150, 255}));
}

TEST_F(PropertyStep, AMirroredEasingRunsTheMatchingCurve) {
  for (float p : {0.1f, 0.3f, 0.5f, 0.8f}) {
    html::property_ctx in = context(html::CSS_OPACITY, value(0.0), value(1.0), 1000, 0, "cubic-in");
    html::property_ctx out = context(html::CSS_OPACITY, value(0.0), value(1.0), 1000, 0, "cubic-out");
    in.easing.reversed = 1;
    const uint64_t ms = uint64_t(p * 1000);
    EXPECT_NEAR(html::property_progress(in, ms), html::property_progress(out, ms), 1e-5) << p;
    html::property_ctx lin = context(html::CSS_OPACITY, value(0.0), value(1.0));
    lin.easing.reversed = 1;
    EXPECT_NEAR(html::property_progress(lin, ms), p, 1e-5) << "linear stays linear";
  }
}

TEST_F(PropertyStep, AMorphingImageCrossFades) {
  tool::handle<gool::bitmap> a = new gool::bitmap(gool::sizei(10, 40), true, true);
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(30, 20), true, true);
  tool::handle<gool::morphing_image> m = new gool::morphing_image(a, b);
  EXPECT_EQ(m->dimension(), gool::sizei(30, 40)) << "the larger width and the larger height";
  struct row {
    float progress;
    const char* want;
  } rows[] = {
      {0.0f, "255 0"}, {0.5f, "128 127"}, {1.0f, "0 255"}, {-2.0f, "255 0"}, {7.0f, "0 255"},
  };
  for (const row& r : rows) {
    dravin_test::recording_graphics gx;
    m->set(a, b, r.progress);
    m->draw(&gx, gool::recti(0, 0, 30, 40), gool::recti(0, 0, 30, 40), 77);
    std::string got;
    for (const std::string& line : gx.calls("draw_image"))
      got += (got.empty() ? "" : " ") + line.substr(line.rfind(' ') + 1);
    EXPECT_EQ(got, r.want) << r.progress;
  }
  m->set(nullptr, b, 0.5f);
  EXPECT_EQ(m->dimension(), gool::sizei(30, 20)) << "an absent image counts 0 x 0";
}

}  // namespace
