#include "engine/html/dom/html_node_model.h"

#include <gtest/gtest.h>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "tests/support/css_fixture.h"
#include "tests/support/markup_support.h"

namespace {

// The first element of the parsed markup.
html::element* first_in_body(html::document* d) { return d->first_element_child(); }

TEST(NodeMatch, Table) {
  struct row {
    const char* a;
    const char* b;
    bool same;
    const char* why;
  } rows[] = {
      {"<div class=x title=t>a</div>", "<div class=y>a</div>", true, "attributes other than the keys do not count"},
      {"<div id=k>a</div>", "<div>a</div>", false, "a key on one side only"},
      {"<div>a</div>", "<div>b</div>", false, "texts differ"},
      {"<div>a</div>", "<p>a</p>", false, "tags differ"},
      {"<div><!--x--></div>", "<div><!--y--></div>", true, "comments carry no text for the match"},
      {"<div><b></b><i></i></div>", "<div><b></b></div>", false, "child counts differ"},
      {"<div><b></b><i></i></div>", "<div><b></b><u></u></div>", false, "a later child pair differs"},
      {"<select><option value=1></option></select>", "<select><option value=2></option></select>", false,
       "an OPTION's value is its key"},
      {"<div value=1></div>", "<div value=2></div>", true, "a DIV's value is no key"},
      {"<div name=n key=k></div>", "<div key=k></div>", true, "key wins over name"},
  };
  for (const row& r : rows) {
    tool::handle<html::document> da = dravin_test::parse(r.a), db = dravin_test::parse(r.b);
    html::element *a = first_in_body(da), *b = first_in_body(db);
    ASSERT_TRUE(a && b) << r.why;
    EXPECT_EQ(html::node_match(a, b), r.same) << r.why;
    EXPECT_EQ(a->is_same_structure(b), r.same) << r.why;
  }
}

TEST(NodeModel, NeutralAnswersForOtherKinds) {
  tool::handle<html::document> d = dravin_test::parse("<button name=n value=v>t</button>");
  html::element* b = first_in_body(d);
  html::node* t = b->first_child();
  EXPECT_EQ(html::node_model::kind(b), 1);
  EXPECT_EQ(html::node_model::kind(t), 3);
  EXPECT_EQ(dravin_test::u8(html::node_model::key(b)), "v");  // a BUTTON's value before its name
  EXPECT_EQ(html::node_model::tag(t), 0);
  EXPECT_TRUE(html::node_model::key(t).is_empty());
  EXPECT_EQ(html::node_model::child_count(t), 0);
  EXPECT_EQ(html::node_model::child_at(b, 1), nullptr);
  EXPECT_EQ(html::node_model::child_at(b, -1), nullptr);
  EXPECT_EQ(html::node_model::child_at(nullptr, 0), nullptr);
  EXPECT_EQ(dravin_test::u8(html::node_model::text(t)), "t");
}

}  // namespace
