// Position paths: a position kept as child indexes below a root, and what
// it resolves to once the tree under the root has changed.
#include "engine/html/dom/html_position_path.h"

#include <gtest/gtest.h>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "tests/support/markup_support.h"

namespace {

using namespace html;

class PositionPath : public ::testing::Test {
 protected:
  void SetUp() override { doc = dravin_test::parse("<div id=r><p id=a>ab<b id=b>cd</b></p><p id=c>x</p></div>"); }
  element* el(const char* id) { return doc->find_by_id(tool::ustring(id)); }
  tool::handle<document> doc;
};

TEST_F(PositionPath, EntriesAreIndexesBelowTheRoot) {
  position_path p;
  p.set(bookmark(el("b")->children[0], 1, true), el("r"));
  // The paragraph (child 0), the B (child 1), its text (child 0), offset 1
  // with the after-flag.
  const int expected[] = {0 << 1, 1 << 1, 0 << 1, (1 << 1) | 1};
  EXPECT_EQ(p.entries, tool::array<int>(tool::slice<int>(expected)));
  EXPECT_EQ(p.resolve(el("r")), bookmark(el("b")->children[0], 1, true));
  p.set(bookmark(), el("r"));
  EXPECT_TRUE(p.is_empty());
  EXPECT_FALSE(p.resolve(el("r")).valid());
}

TEST_F(PositionPath, AStalePathStopsAtTheLastElementItReaches) {
  position_path p;
  p.set(bookmark(el("b")->children[0], 1, false), el("r"));
  element* a = el("a");
  // The B (child 1 of the paragraph) goes: the walk stops at the paragraph
  // and answers its own place.
  a->children[1]->detach(true, nullptr);
  EXPECT_EQ(p.resolve(el("r")), a->this_position(false));
}

TEST_F(PositionPath, ThePathWalksThroughElementsOnly) {
  position_path p;
  p.entries.push(0 << 1);
  p.entries.push(0 << 1);
  p.entries.push(0 << 1);
  p.entries.push(0);
  // Child 0 of the paragraph is the text "ab": no element to walk into.
  EXPECT_FALSE(p.resolve(el("r")).valid());
}

}  // namespace
