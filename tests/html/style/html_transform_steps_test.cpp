// Rotation and translation steps as matrices for an element.
#include "engine/html/style/html_transform_steps.h"

#include <gtest/gtest.h>

#include <limits>

#include <cairo.h>

#include <cmath>
#include <string>

#include "engine/html/css/html_css_istream.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/style/html_element_context.h"
#include "tests/support/css_fixture.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"

namespace {

using dravin_test::percent;
using html::length_v;
using U = html::unit_type;

// Gives each test an element of 100 x 40 with a layout, so that percentages have something to
// resolve against. Members are built in the order they are declared and e comes from dom, so dom
// has to stand before it.
struct TransformStepsTest : ::testing::Test {
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  html::element* e = dom.el("e");
  void SetUp() override {
    dravin_test::own_style(e);
    e->ensure_layout(&v);
    e->set_dim({100, 40});
  }
  // Applies one step alone: it is folded into an identity matrix, and the result maps the point.
  // The context is made anew for each call and is gone when the call returns.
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
  // In the second row (100, 20) lies (50, 0) from the origin (50, 20). The quarter turn makes that
  // (0, 50), so the point lands on (50, 70).
  const row rows[] = {
      {html::x_rotation(quarter, percent(50), percent(50)),
       {50, 20},
       {50, 20},
       "the origin (50%, 50%) of 100x40 stays"},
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

// The text form writes whole degrees; an angle no int holds is written at
// the int's end, NaN as 0, instead of an undefined conversion.
TEST_F(TransformStepsTest, RotationTextOfAnyAngle) {
  struct {
    float radians;
    const char* text;
  } rows[] = {
      {float(-M_PI / 4), "rotate(-45)"},
      {1e30f, "rotate(2147483647)"},
      {-1e30f, "rotate(-2147483648)"},
      {std::numeric_limits<float>::quiet_NaN(), "rotate(0)"},
      {std::numeric_limits<float>::infinity(), "rotate(2147483647)"},
  };
  for (auto& r : rows) {
    tool::ustring out;
    html::x_rotation(r.radians, length_v(), length_v()).to_string(out);
    EXPECT_EQ(dravin_test::u8(out), r.text) << r.radians;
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
  // The steps must be separate objects and still compare equal by value. Were they shared, the
  // write to the copy's x below would change the original list too.
  EXPECT_NE(copy->items[0].ptr(), list->items[0].ptr());
  EXPECT_TRUE(*copy == *list);
  static_cast<html::x_translation*>(copy->items[0].ptr())->x = length_v(5, U::px);
  EXPECT_FALSE(*copy == *list);
  EXPECT_EQ(static_cast<html::x_translation*>(list->items[0].ptr())->x, length_v(1, U::px));
}

}  // namespace

namespace {

tool::value css_value(const std::string& text) {
  tool::value v;
  const tool::ustring t{tool::string(text.c_str())};
  EXPECT_TRUE(html::value_from_text(nullptr, t.chars(), v)) << text;
  return v;
}

// A declaration's transform list as the reader of declarations leaves it.
tool::handle<html::transforms> transforms_of(const std::string& text) {
  // Stays null and is returned when the value list does not read. parse_transform_list can give
  // null as well, so a caller cannot tell the two failures apart.
  tool::handle<html::transforms> out;
  tool::array<tool::value> values;
  const tool::ustring t{tool::string(text.c_str())};
  html::selector_source s(t.chars(), tool::string(), 1);
  uint8_t important = 0;
  if (!html::parse_value_list(nullptr, tool::string(), s, values, important, nullptr, 0)) return out;
  return html::parse_transform_list(values);
}

// Keeps two cases without steps apart: no list at all gives "null", and a list with nothing in it
// gives "none".
std::string steps_text(const html::transforms* list) {
  if (!list) return "null";
  std::string out;
  for (const tool::handle<html::transform_t>& t : list->items) {
    tool::ustring step;
    out += (out.empty() ? "" : " ") + dravin_test::u8(t->to_string(step));
  }
  return out.empty() ? "none" : out;
}

// The same steps made with cairo, in the element's pixels (the element is
// 100 x 40, so 50% is 50 across and 20 down).
struct cairo_step {
  char kind;  // t translate, s scale, r rotate (radians, about ox, oy), k skew, m matrix
  // The meaning depends on kind: a move, a scale and a skew use a and b; a turn has its angle in a
  // and its centre in b and c; a matrix uses all six. Fields left out of the braces are 0.
  double a, b, c, d, e, f;
};
cairo_matrix_t cairo_of(std::initializer_list<cairo_step> steps) {
  cairo_matrix_t m;
  cairo_matrix_init_identity(&m);
  for (const cairo_step& s : steps) {
    cairo_matrix_t step;
    switch (s.kind) {
      case 't': cairo_matrix_init_translate(&step, s.a, s.b); break;
      case 's': cairo_matrix_init_scale(&step, s.a, s.b); break;
      case 'r': {
        cairo_matrix_t turn;
        cairo_matrix_init_translate(&step, s.b, s.c);
        cairo_matrix_init_rotate(&turn, s.a);
        // Cairo's multiply applies its first operand first, so the turn comes before the move to
        // (b, c). The translate below then puts the move by (-b, -c) ahead of both: a point is
        // shifted to the centre, turned and shifted back. Cairo allows the result to overwrite an
        // operand.
        cairo_matrix_multiply(&step, &turn, &step);
        cairo_matrix_translate(&step, -s.b, -s.c);
        break;
      }
      // The arguments run xx, yx, xy, yy, so the y skew stands before the x skew: x becomes x +
      // tan(a) * y, and y becomes tan(b) * x + y.
      case 'k': cairo_matrix_init(&step, 1, std::tan(s.b), std::tan(s.a), 1, 0, 0); break;
      default: cairo_matrix_init(&step, s.a, s.b, s.c, s.d, s.e, s.f); break;
    }
    // the later step acts first on the points
    cairo_matrix_multiply(&m, &step, &m);
  }
  return m;
}

TEST_F(TransformStepsTest, ListsReadFromDeclarations) {
  const double deg = M_PI / 180;
  struct row {
    const char* text;
    const char* steps;  // the steps' texts; "null" for no list
    cairo_matrix_t oracle;
  };
  const row rows[] = {
      {"translate(10px, 20px)", "translate(10px,20px)", cairo_of({{'t', 10, 20}})},
      {"translate(10px 20px)", "translate(10px,20px)", cairo_of({{'t', 10, 20}})},
      {"translate(10px)", "translate(10px,0px)", cairo_of({{'t', 10, 0}})},
      {"translate(50%, 50%)", "translate(50%,50%)", cairo_of({{'t', 50, 20}})},
      {"scale(2)", "scale(2.000000,2.000000)", cairo_of({{'s', 2, 2}})},
      {"scale(2, 0.5)", "scale(2.000000,0.500000)", cairo_of({{'s', 2, 0.5}})},
      {"rotate(45)", "rotate(45)", cairo_of({{'r', 45 * deg, 0, 0}})},
      {"rotate(45deg)", "rotate(45)", cairo_of({{'r', 45 * deg, 0, 0}})},
      {"rotate(0.5turn)", "rotate(180)", cairo_of({{'r', M_PI, 0, 0}})},
      {"rotate(30deg, 10px, 20px)", "rotate(30)", cairo_of({{'r', 30 * deg, 10, 20}})},
      {"skew(10deg)", "skew(10,10)", cairo_of({{'k', 10 * deg, 10 * deg}})},
      {"skew(10deg, 20deg)", "skew(10,20)", cairo_of({{'k', 10 * deg, 20 * deg}})},
      {"matrix(1, 0.5, -0.5, 1, 5, 6)", "matrix(1.000000,0.500000,-0.500000,1.000000,5.000000,6.000000)",
       cairo_of({{'m', 1, 0.5, -0.5, 1, 5, 6}})},
      {"translate(10px, 5px) rotate(90deg) scale(2, 3)", "translate(10px,5px) rotate(90) scale(2.000000,3.000000)",
       cairo_of({{'t', 10, 5}, {'r', 90 * deg, 0, 0}, {'s', 2, 3}})},
      {"scale(2) translate(10px, 5px) skew(10deg) matrix(1, 0, 0, 1, 3, 4)",
       "scale(2.000000,2.000000) translate(10px,5px) skew(10,10) "
       "matrix(1.000000,0.000000,0.000000,1.000000,3.000000,4.000000)",
       cairo_of({{'s', 2, 2}, {'t', 10, 5}, {'k', 10 * deg, 10 * deg}, {'m', 1, 0, 0, 1, 3, 4}})},
      {"none", "none", cairo_of({})},
      // the whole list is dropped
      {"rotate(30deg, 10px)", "null", {}},
      {"scale(2, x)", "null", {}},
      {"matrix(1, 0, 0, 1, 5)", "null", {}},
      {"Translate(1px)", "null", {}},
      {"translate(1px) 5px", "null", {}},
      {"translate(red)", "null", {}},
  };
  html::element_context ctx(&v, e, nullptr);
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    const tool::handle<html::transforms> list = transforms_of(r.text);
    EXPECT_EQ(steps_text(list), r.steps);
    if (!list) continue;
    // as the painter folds them: the last step acts first
    gool::affine_mtx m;
    // Each step is folded into the matrix of the steps after it. For translate(10px, 5px)
    // rotate(90deg) scale(2, 3) the point (7, 3) is scaled to (14, 9), turned to (-9, 14) and
    // moved to (1, 19).
    for (int i = list->items.size() - 1; i >= 0; --i) m = list->items[i]->apply(e, &ctx, m);
    // The three points are not on one line, so agreement on all of them settles the whole affine
    // matrix, its linear part and its move.
    for (const gool::geom::point_t<float> p : {gool::geom::point_t<float>{0, 0}, {7, 3}, {100, 40}}) {
      double x = p.x, y = p.y;
      cairo_matrix_transform_point(&r.oracle, &x, &y);
      const gool::geom::point_t<float> got = m.apply(p);
      EXPECT_NEAR(got.x, x, 1e-3);
      EXPECT_NEAR(got.y, y, 1e-3);
    }
    // the text read back gives an equal list
    std::string text;
    for (const tool::handle<html::transform_t>& t : list->items) {
      tool::ustring step;
      text += " " + dravin_test::u8(t->to_string(step));
    }
    // A list without steps leaves the text empty instead of "none", so there is nothing to read
    // back.
    if (list->items.size()) {
      const tool::handle<html::transforms> again = transforms_of(text);
      ASSERT_TRUE(again);
      // Compared by text and not by ==, because the text of a turn has no origin: rotate(30deg,
      // 10px, 20px) is written as rotate(30).
      EXPECT_EQ(steps_text(again), r.steps);
    }
  }
  // No values give no list, whereas the word none gives a list without steps.
  EXPECT_FALSE(html::parse_transform_list(tool::slice<tool::value>()));
  const tool::value rotate = css_value("rotate(45)");
  const tool::handle<html::transforms> one = html::parse_transform_list(tool::slice<tool::value>(&rotate, 1));
  ASSERT_TRUE(one);
  // A number without a unit counts as degrees, and the step keeps radians: 45 * pi / 180 is
  // 0.785398.
  EXPECT_NEAR(static_cast<html::x_rotation*>(one->items[0].ptr())->angle, 0.785398f, 1e-6f);
}

}  // namespace

namespace {

TEST_F(TransformStepsTest, NeutralAndInterpolatedSteps) {
  html::element_context ctx(&v, e, nullptr);
  const tool::handle<html::transforms> from = transforms_of(
      "translate(10px, 50%) rotate(90deg, 5px, 5px) scale(3) "
      "skew(20deg) matrix(2, 0, 0, 2, 1, 1)");
  ASSERT_TRUE(from);
  // the neutral list changes no point, and is compatible with its source
  const tool::handle<html::transforms> zero = from->neutral();
  // Compatible lists have the same kinds of step in the same order, whatever their values. The two
  // lists at the end of the test fail this by their length and by their first step.
  EXPECT_TRUE(zero->compatible(*from));
  EXPECT_EQ(steps_text(zero),
            "translate(0px,0px) rotate(0) scale(1.000000,1.000000) skew(0,0) "
            "matrix(1.000000,0.000000,0.000000,1.000000,0.000000,0.000000)");
  gool::affine_mtx m;
  for (int i = zero->items.size() - 1; i >= 0; --i) m = zero->items[i]->apply(e, &ctx, m);
  const gool::geom::point_t<float> p = m.apply({7, 3});
  EXPECT_FLOAT_EQ(p.x, 7);
  EXPECT_FLOAT_EQ(p.y, 3);
  // halfway from neutral: half of each angle, factor and move (50% of a
  // 40 high box is 20); the matrix keeps its own values
  const tool::handle<html::transforms> half = zero->clone();
  // interpolate writes into the step it is called on and reads zero and from, so half is a clone
  // and both ends stay as they are. The scale goes from 1 to 3 and is 2 halfway; the turn goes
  // from 0 to 90 degrees and is 45.
  for (int i = 0; i < half->items.size(); ++i)
    half->items[i]->interpolate(e, &ctx, *zero->items[i], *from->items[i], 0.5);
  EXPECT_EQ(steps_text(half),
            "translate(5px,10px) rotate(45) scale(2.000000,2.000000) skew(10,10) "
            "matrix(1.000000,0.000000,0.000000,1.000000,0.000000,0.000000)");
  // The origin is not blended: the source turns about (5px, 5px), but the halfway step keeps the
  // undefined origin of the neutral one.
  EXPECT_EQ(static_cast<html::x_rotation*>(half->items[1].ptr())->origin_x.is_undefined(), true);
  EXPECT_FALSE(from->compatible(*transforms_of("translate(1px) rotate(1deg)")));
  EXPECT_FALSE(from->compatible(*transforms_of("scale(1) rotate(1deg) scale(3) skew(20deg) matrix(1, 0, 0, 1, 0, 0)")));
}

}  // namespace
