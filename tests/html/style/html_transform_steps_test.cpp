// Rotation and translation steps as matrices for an element.
#include "engine/html/style/html_transform_steps.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/html/style/html_element_context.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"

namespace {

using dravin_test::percent;
using html::length_v;
using U = html::unit_type;


struct TransformStepsTest : ::testing::Test {
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  html::element* e = dom.el("e");
  void SetUp() override {
    dravin_test::own_style(e);
    e->ensure_layout(&v);
    e->set_dim({100, 40});
  }
  gool::geom::point_t<float> map(const html::transform_t& t, gool::geom::point_t<float> p) {
    html::element_context ctx(&v, e, nullptr);
    return t.apply(e, &ctx, gool::affine_mtx()).apply(p);
  }
};

TEST_F(TransformStepsTest, RotationAboutItsOrigin) {
  const float quarter = float(M_PI / 2);
  struct row {
    html::x_rotation r;
    gool::geom::point_t<float> in, out;
    const char* why;
  };
  const row rows[] = {
      {html::x_rotation(quarter, percent(50), percent(50)), {50, 20}, {50, 20}, "the origin (50%, 50%) of 100x40 stays"},
      {html::x_rotation(quarter, percent(50), percent(50)), {100, 20}, {50, 70}, "and the rest turns about it"},
      {html::x_rotation(quarter, length_v(), length_v()), {100, 0}, {0, 100}, "without an origin: about (0, 0)"},
      {html::x_rotation(quarter, percent(50), length_v()), {100, 0}, {0, 100}, "half an origin counts as none"},
  };
  for (const row& r : rows) {
    const gool::geom::point_t<float> p = map(r.r, r.in);
    EXPECT_NEAR(p.x, r.out.x, 1e-3f) << r.why;
    EXPECT_NEAR(p.y, r.out.y, 1e-3f) << r.why;
  }
}

TEST_F(TransformStepsTest, TranslationInPixelsOfTheElement) {
  const gool::geom::point_t<float> p = map(html::x_translation(length_v(10, U::px), percent(50)), {1, 1});
  EXPECT_FLOAT_EQ(p.x, 11);
  EXPECT_FLOAT_EQ(p.y, 21);
}

TEST_F(TransformStepsTest, ClonedListsAreIndependent) {
  tool::handle<html::transforms> list = new html::transforms;
  list->items.push(new html::x_translation(length_v(1, U::px), length_v(2, U::px)));
  list->items.push(new html::x_rotation(1.0f, length_v(), length_v()));
  tool::handle<html::transforms> copy = list->clone();
  ASSERT_EQ(copy->items.size(), 2);
  EXPECT_NE(copy->items[0].ptr(), list->items[0].ptr());
  EXPECT_TRUE(*copy == *list);
  static_cast<html::x_translation*>(copy->items[0].ptr())->x = length_v(5, U::px);
  EXPECT_FALSE(*copy == *list);
  EXPECT_EQ(static_cast<html::x_translation*>(list->items[0].ptr())->x, length_v(1, U::px));
}

} // namespace
