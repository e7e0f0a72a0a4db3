// Removing or moving a child with a view: the children left are restyled
// only when a selector styled them by their places (positional
// pseudo-classes, sibling combinators) and a positional test of theirs
// answers otherwise at the new place (a sibling combinator always counts),
// and then their styles follow the new places. A move within the list
// keeps the moved subtree's styles and layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_positional_restyle.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using html::element;

struct removal_row {
  const char* sheet;    // the rules of the page
  const char* removed;  // the id of the child taken out
  bool move;            // taken out to be inserted elsewhere, else for good
  bool restyled[2];     // whether each child left lost its style
};

class ChildRemoval : public ::testing::TestWithParam<removal_row> {
 public:
  void load(const char* sheet) {
    v = new dravin_test::test_view;
    v->set_client_size(html::sizei(400, 300));
    const std::string page =
        std::string("<style>") + sheet +
        "</style><div id=list><p id=a><i>a</i></p><p id=b>b</p><p id=c>c</p></div><div id=other></div>";
    doc = dravin_test::parse(page.c_str(), v);
    v->set_doc(doc);
    v->root_doc = doc;
    v->layout_document();
    v->clear_calls();
  }
  void TearDown() override {
    if (v) v->set_doc(nullptr);
  }
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  bool unstyled(const char* id) { return el(id)->c_style.ptr() == html::null_style(); }
  int width_of(const char* id) {
    const html::length_v w = html::used_style_of(v, el(id)).width;
    return w.is_defined() ? w.pixels_int_or(-1) : -1;
  }

  tool::handle<dravin_test::test_view> v;
  tool::handle<html::document> doc;
};

TEST_P(ChildRemoval, RestylesTheChildrenLeftOnlyWhenStyledByPosition) {
  const removal_row& row = GetParam();
  load(row.sheet);
  tool::handle<element> gone(el(row.removed));
  const char* left[2];
  int n = 0;
  for (const char* id : {"a", "b", "c"})
    if (std::string(id) != row.removed) left[n++] = id;
  ASSERT_FALSE(unstyled(left[0]));
  ASSERT_FALSE(unstyled(left[1]));
  if (row.move)
    el("other")->append_child(gone, v);
  else
    gone->detach(true, v);
  // The restyle waits for the next style read, which settles it first.
  html::settle_positional_styles();
  EXPECT_EQ(unstyled(left[0]), row.restyled[0]) << left[0];
  EXPECT_EQ(unstyled(left[1]), row.restyled[1]) << left[1];
}

INSTANTIATE_TEST_SUITE_P(Rows, ChildRemoval,
                         ::testing::Values(
                             // No rule looks at places: nothing left is restyled.
                             removal_row{"p { width: 5px }", "a", false, {false, false}},
                             removal_row{"p.x { width: 5px }", "c", false, {false, false}},
                             removal_row{"div > p { width: 5px }", "b", true, {false, false}},
                             // Positional pseudo-classes: the children whose answers turn.
                             removal_row{"p:nth-child(2) { width: 5px }", "a", false, {true, true}},
                             removal_row{"p:last-child { width: 5px }", "c", false, {false, true}},
                             removal_row{"p:first-of-type { width: 5px }", "a", true, {true, false}},
                             removal_row{"p:nth-child(odd) { width: 5px }", "c", false, {false, false}},
                             // Sibling combinators: every child they looked from.
                             removal_row{"p + p { width: 5px }", "b", false, {true, true}},
                             removal_row{"#a ~ p { width: 5px }", "a", false, {true, true}},
                             // A positional rule that only a nested element matched leaves the
                             // list alone.
                             removal_row{"i:first-child { width: 5px }", "a", false, {false, false}}));

// After the removal the styles follow the new places.
TEST_F(ChildRemoval, StylesFollowTheNewPlaces) {
  load("p:last-child { width: 7px } p:nth-child(2) { height: 3px }");
  EXPECT_EQ(width_of("c"), 7);
  EXPECT_EQ(width_of("b"), -1);
  EXPECT_TRUE(html::used_style_of(v, el("b")).height.is_defined());
  tool::handle<element> c(el("c"));
  c->detach(true, v);
  EXPECT_EQ(width_of("b"), 7) << "b is the last child now";
  tool::handle<element> a(el("a"));
  a->detach(true, v);
  EXPECT_EQ(width_of("b"), 7);
  EXPECT_FALSE(html::used_style_of(v, el("b")).height.is_defined()) << "b is the first child now";
}

// Moves within the list, each settled with no style resolved between them:
// a child kept at the first move because its answer stood (with its
// subtree) is asked again at the second, where its answer turns.
TEST_F(ChildRemoval, MovesWithinTheListAskEveryKeptChildAgain) {
  load("p:nth-child(odd) { width: 5px }");
  EXPECT_EQ(width_of("a"), 5);
  EXPECT_EQ(width_of("b"), -1);
  EXPECT_EQ(width_of("c"), 5);
  element* list = el("list");
  ASSERT_TRUE(el("a")->children[0]->is_element());
  const element* inner = static_cast<element*>(el("a")->children[0].ptr());
  ASSERT_FALSE(inner->c_style.ptr() == html::null_style());
  // a c b: a stays odd and keeps its styles, c and b turn.
  list->append_child(el("b"), v);
  html::settle_positional_styles();
  EXPECT_FALSE(unstyled("a"));
  EXPECT_FALSE(inner->c_style.ptr() == html::null_style());
  EXPECT_TRUE(unstyled("b"));
  EXPECT_TRUE(unstyled("c"));
  // c a b (a goes before b): a turns even with nothing resolved since the
  // last pass.
  tool::handle<html::node> moved[] = {el("a")};
  list->insert_children(2, tool::slice<tool::handle<html::node>>(moved, 1), v);
  html::settle_positional_styles();
  EXPECT_TRUE(unstyled("a"));
  EXPECT_EQ(width_of("c"), 5);
  EXPECT_EQ(width_of("a"), -1);
  EXPECT_EQ(width_of("b"), 5);
}

}  // namespace
