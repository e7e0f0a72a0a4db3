/*
 * Checks how expressions in CSS are evaluated against an element: text is compiled into a conduit,
 * html::eval_expression runs it for one element, and the result is compared as dumped text.
 * Attributes and states come from a small parsed document, sizes and behavior methods from a test
 * service object, and lengths turn into pixels through a test evaluator. The service object and
 * the evaluator are installed through global setters, so the fixture puts them in place before a
 * test and gives back the previous ones afterwards. A test that installs services of its own has
 * to put the fixture's back before its object goes out of scope.
 */
#include "engine/html/style/html_calc_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_length.h"
#include "engine/tool/eval/tl_eval_parser.h"
#include "tests/support/css_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using html::length_v;
using html::unit_type;

// Pixels of a length for the tests: px as they are, percentages of the
// base, em at 10 pixels.
float test_pixels(html::view*, html::element*, const length_v& l, int base, bool) {
  // The number of a length is kept in thousandths: 3em arrives as 3000, n is 3.0 and the result is
  // 30 pixels.
  const double n = double(l.num()) / 1000.0;
  switch (l.unit) {
    case unit_type::px:
    case unit_type::ppx: return float(n);
    // With the base of 40 that the Results test passes, 50% gives 40 * 50 / 100 = 20.
    case unit_type::pr: return float(base * n / 100.0);
    case unit_type::em: return float(n * 10.0);
    // Units not listed count as 0, so a test that needs another one has to add its case here.
    default: return 0;
  }
}

// An element 200 by 100 pixels with content sizes 50/150 and 30/60, a
// 16x8 foreground image, and the method "answer" giving 42.
class test_services : public html::cssx::element_services {
 public:
  // The two axes have different sizes, so an expression that asks for the wrong one shows in the
  // result.
  bool declared_size(html::view*, html::element*, bool horizontal, int& out) override {
    out = horizontal ? 200 : 100;
    return true;
  }
  bool content_size(html::view*, html::element*, bool horizontal, bool max, int& out) override {
    out = horizontal ? (max ? 150 : 50) : (max ? 60 : 30);
    return true;
  }
  bool image_size(html::view*, html::element*, bool foreground, bool horizontal, int& out) override {
    // False means there is no such image, and out is left alone; the expression then gives
    // undefined.
    if (!foreground) return false;
    out = horizontal ? 16 : 8;
    return true;
  }
  bool call_method(html::view*, html::element*, const char* name, int, const tool::value*, tool::value& out) override {
    // False means the element has no such method. The call to nowhere() in a later test relies on
    // this to end as a runtime error.
    if (std::string(name) != "answer") return false;
    out = tool::value(42);
    return true;
  }
};

class CalcEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    view = new dravin_test::test_view;
    // The attributes of the first paragraph have one type each: integer, length, string and
    // boolean. The second paragraph is there for self:index, which needs a sibling to count.
    doc = dravin_test::parse("<div><p id=first n=12 w=12px s=abc t=true>x</p><p id=second>y</p></div>", view);
    doc->set_view(view);
    previous_eval = html::get_pixel_evaluator();
    html::set_pixel_evaluator(&test_pixels);
    previous_services = html::cssx::set_element_services(&services);
  }
  void TearDown() override {
    // The installed services are a member of this fixture, so the global pointer must leave them
    // before the fixture is destroyed.
    html::set_pixel_evaluator(previous_eval);
    html::cssx::set_element_services(previous_services);
  }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  tool::handle<tool::eval::conduit> compile(const std::u16string& text) {
    tool::handle<tool::eval::conduit> c = new tool::eval::conduit;
    // The name and the line given here are what a runtime error reports: they come back as
    // "calc.css(7)" in the message.
    tool::eval::parser p(c, tool::string("calc.css"), 7);
    p.compile_program(tool::slice<char16_t>(text.data(), uint32_t(text.size())));
    return c;
  }

  test_services services;
  html::pixel_evaluator previous_eval = nullptr;
  html::cssx::element_services* previous_services = nullptr;
  tool::handle<dravin_test::test_view> view;
  tool::handle<html::document> doc;
};

// The last argument, 40, is the base for bare percentages, while width() starts from the declared
// size: width(50%) is half of 200, but 50% is half of 40. In the expected text a ppx suffix marks
// a length and a bare number is an integer.
TEST_F(CalcEnv, Results) {
  struct calc_case {
    const char* why;
    std::u16string text;
    const char* id;
    bool horizontal;
    std::string result;
  };
  const std::vector<calc_case> cases = {
      {"width with a percentage factor", u"width(50%)", "first", true, "100ppx"},
      {"an integer is no factor", u"width(2)", "first", true, "200ppx"},
      {"a float is", u"height(0.5)", "first", true, "50ppx"},
      {"min-content-height and intrinsic-height agree", u"min-content-height() + intrinsic-height()", "first", true,
       "60"},
      {"max-content-width", u"max-content-width()", "first", true, "150"},
      {"foreground image size", u"foreground-image-width()", "first", true, "16ppx"},
      {"no background image: undefined", u"background-image-height()", "first", true, "undefined"},
      {"text-width gives null", u"text-width()", "first", true, "null"},
      {"an integer attribute", u"self::n + 1", "first", true, "13"},
      {"an attribute with a unit is a length", u"self::w", "first", true, "12ppx"},
      {"a float result is truncated", u"7 / 2", "first", true, "3"},
      {"a length result in em converts through the evaluator", u"3em", "first", true, "30ppx"},
      {"a percentage is of the vertical base when not horizontal", u"50%", "first", false, "20ppx"},
      {"the first element child has index 1", u"self:index", "first", true, "1"},
      {"the second 2", u"self:index", "second", true, "2"},
      {"a state flag", u"self:hover ? 5 # 6", "first", true, "6"},
      {"a behavior method", u"answer()", "first", true, "42"},
  };
  for (const calc_case& c : cases) {
    SCOPED_TRACE(c.why);
    dravin_test::debug_capture diag;
    const tool::value v = html::eval_expression(el(c.id), view, compile(c.text), c.horizontal, 40);
    EXPECT_EQ(dravin_test::dump(v), c.result);
    // The message is built only when the check has failed, and then there is a first line to read.
    EXPECT_TRUE(diag.lines.empty()) << diag.lines[0];
  }
}

TEST_F(CalcEnv, AttributesAreTyped) {
  html::cssx::calc_env env(view, el("first"), true, 0);
  const struct {
    const char16_t* name;
    const char* value;
  } cases[] = {{u"n", "12"}, {u"w", "12px"}, {u"s", "\"abc\""}, {u"t", "true"}, {u"missing", "undefined"}};
  for (const auto& c : cases) {
    tool::value v;
    // A missing attribute still returns true, with undefined as its value, unlike the unknown
    // state below, which returns false.
    EXPECT_TRUE(env.get_attribute(tool::make_slice(c.name), v));
    EXPECT_EQ(dravin_test::dump(v), c.value) << dravin_test::u8(c.name);
  }
  tool::value out;
  EXPECT_FALSE(env.set_attribute(tool::make_slice(u"n"), tool::value(1)));  // read only
  EXPECT_FALSE(env.get_state(tool::make_slice(u"no-such-state"), out));
  // A name with a unit beyond one byte is no method name.
  EXPECT_FALSE(env.call(tool::make_slice(u"answ\u0165r"), 0, nullptr, out));
}

TEST_F(CalcEnv, SelfReferenceAndErrors) {
  // An expression under evaluation for an element gives undefined when it
  // is asked for again by the same element.
  struct recursing : test_services {
    CalcEnv* t;
    tool::eval::conduit* c;
    std::string inner;
    // Runs in the middle of evaluating width() and evaluates the same conduit for the same element
    // again. The inner call has to end at once with undefined; the 10 set afterwards lets the
    // outer one finish as 10ppx.
    bool declared_size(html::view* v, html::element* e, bool, int& out) override {
      inner = dravin_test::dump(html::eval_expression(e, v, c, true, 0));
      out = 10;
      return true;
    }
  } r;
  tool::handle<tool::eval::conduit> c = compile(u"width()");
  r.t = this;
  r.c = c;
  html::cssx::set_element_services(&r);
  EXPECT_EQ(dravin_test::dump(html::eval_expression(el("first"), view, c, true, 0)), "10ppx");
  EXPECT_EQ(r.inner, "undefined");
  // r is local to the test, and TearDown runs only after it is gone, so the fixture's services go
  // back here.
  html::cssx::set_element_services(&services);
  // A runtime error: one line on the expression channel, and 0.
  dravin_test::debug_capture diag;
  EXPECT_EQ(dravin_test::dump(html::eval_expression(el("first"), view, compile(u"nowhere()"), true, 0)), "0");
  // ASSERT, because the checks below read the first line.
  ASSERT_EQ(diag.lines.size(), 1u);
  // rfind with position 0 tests whether the line starts with this text.
  EXPECT_EQ(diag.lines[0].rfind("1 2 ", 0), 0u) << diag.lines[0];
  EXPECT_NE(diag.lines[0].find("at (calc.css(7))"), std::string::npos) << diag.lines[0];
  // Without a view there is nothing to evaluate against.
  EXPECT_EQ(dravin_test::dump(html::eval_expression(el("first"), nullptr, c, true, 0)), "undefined");
}

}  // namespace
