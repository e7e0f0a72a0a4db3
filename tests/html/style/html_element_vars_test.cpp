// An element's own style variables: a changed value restyles (a colour) or
// re-measures (anything else); an unchanged one asks for nothing.
#include <gtest/gtest.h>

#include <vector>

#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_value.h"
#include "tests/support/test_view.h"

namespace {

using namespace html;

struct vars_case {
  const char* why;
  tool::value first;  // set before the step, when defined
  tool::value value;  // the step's value
  bool restyle_only;
  bool changed;   // the answer
  int relayouts;  // request_update(5) asked
  int restyles;   // restyle_now asked
};

TEST(ElementStyleVariables, OneVariable) {
  const tool::value red = tool::value::make_color(0xFF0000FFu);
  const vars_case cases[] = {
      // A size may change with a number: the subtree is measured again.
      {"number", tool::value(), tool::value(12), false, true, 1, 0},
      // Setting the held value again is no change at all.
      {"same number", tool::value(12), tool::value(12), false, false, 0, 0},
      // A colour changes no size: a restyle is enough.
      {"colour", tool::value(), red, false, true, 0, 1},
      // The caller may know that only a restyle is needed.
      {"restyle only", tool::value(), tool::value(7), true, true, 0, 1},
  };
  for (const vars_case& c : cases) {
    SCOPED_TRACE(c.why);
    tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
    tool::handle<element> e = new element(tag::T_DIV);
    const gool::symbol name("gap");
    if (!c.first.is_undefined()) e->set_style_variable(v, name, c.first, false);
    v->requests.clear();
    v->restyles.clear();
    v->refreshes.clear();
    EXPECT_EQ(e->set_style_variable(v, name, c.value, c.restyle_only), c.changed);
    int relayouts = 0;
    for (const auto& r : v->requests) relayouts += (r.e == e.ptr() && r.kind == UPDATE_RELAYOUT);
    EXPECT_EQ(relayouts, c.relayouts);
    EXPECT_EQ(int(v->restyles.size()), c.restyles);
    EXPECT_EQ(v->refreshes.empty(), !c.changed);
    tool::value held;
    ASSERT_TRUE(own_style_vars(e, false) && own_style_vars(e, false)->find(name, held));
    EXPECT_TRUE(held == c.value);
  }
}

TEST(ElementStyleVariables, SeveralVariables) {
  const tool::value red = tool::value::make_color(0xFF0000FFu);
  struct set_case {
    const char* why;
    bool colour_b;  // whether "b" changes to a colour rather than a number
    bool changed;
    int update_kind;  // the request_update kind asked
  };
  const set_case cases[] = {
      // Only colours changed: restyle and repaint.
      {"colours only", true, true, UPDATE_REPAINT},
      // One changed value that is no colour re-measures the subtree.
      {"a number among them", false, true, UPDATE_RELAYOUT},
  };
  for (const set_case& c : cases) {
    SCOPED_TRACE(c.why);
    tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
    tool::handle<element> e = new element(tag::T_DIV);
    named_value_map values;
    values.set(gool::symbol("a"), red);
    values.set(gool::symbol("b"), c.colour_b ? red : tool::value(3));
    EXPECT_EQ(e->set_style_variables(v, values), c.changed);
    ASSERT_EQ(v->requests.size(), 1u);
    EXPECT_EQ(v->requests[0].kind, c.update_kind);
    EXPECT_EQ(v->restyles.size(), c.colour_b ? 1u : 0u);
    // The same values again change nothing, and count as colours only.
    v->requests.clear();
    v->refreshes.clear();
    EXPECT_FALSE(e->set_style_variables(v, values));
    ASSERT_EQ(v->requests.size(), 1u);
    EXPECT_EQ(v->requests[0].kind, UPDATE_REPAINT);
    EXPECT_TRUE(v->refreshes.empty());
  }
}

}  // namespace
