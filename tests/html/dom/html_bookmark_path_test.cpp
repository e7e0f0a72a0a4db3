// Stored bookmark paths followed back from their root, before and after
// the tree changed under them.
#include "engine/html/dom/html_bookmark.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/dom_fixture.h"

namespace {

struct BookmarkPath : ::testing::Test {
  dravin_test::dom_fixture f;
  // top: root: a (t1 "abcd", b (t2 "xy")), c
  html::element* top = f.el("top");
  html::element* root = f.el("root");
  html::element* a = f.el("a");
  html::element* b = f.el("b");
  html::element* c = f.el("c");
  html::text* t1 = f.tx("t1", u"abcd");
  html::text* t2 = f.tx("t2", u"xy");
  void SetUp() override {
    top->append_child(root, nullptr);
    root->append_child(a, nullptr);
    root->append_child(c, nullptr);
    a->append_child(t1, nullptr);
    a->append_child(b, nullptr);
    b->append_child(t2, nullptr);
  }
  tool::array<int> path_of(const html::bookmark& bm) {
    tool::array<int> p;
    bm.path(p, root);
    return p;
  }
  std::string resolve(const tool::array<int>& p) { return f.position(html::resolve_bookmark_path(p, root)); }
};

TEST_F(BookmarkPath, LeadsBackToTheSamePosition) {
  const html::bookmark marks[] = {{t2, 1, true}, {t1, 0, false}, {c, 0, true}, {root, 1, false}};
  for (const html::bookmark& bm : marks) EXPECT_EQ(resolve(path_of(bm)), f.position(bm));
  EXPECT_EQ(resolve(tool::array<int>()), "empty");
}

// After removals the path ends before the last node on it that is still
// there; it never leaves the tree.
TEST_F(BookmarkPath, AfterRemovals) {
  const tool::array<int> in_t2 = path_of(html::bookmark(t2, 1, false));  // 0 2 0 2
  const tool::array<int> in_c = path_of(html::bookmark(c, 0, false));    // 2 0
  const tool::array<int> in_t1 = path_of(html::bookmark(t1, 3, true));   // 0 0 7
  b->remove_child(t2, true, nullptr);
  EXPECT_EQ(resolve(in_t2), "a,1,b") << "b has no child 0: the place before b";
  a->remove_child(b, true, nullptr);
  EXPECT_EQ(resolve(in_t2), "root,0,b") << "a has no child 1: the place before a";
  root->remove_child(c, true, nullptr);
  EXPECT_EQ(resolve(in_c), "top,0,b") << "the root's child 1 is gone: the place before the root";
  EXPECT_EQ(resolve(in_t1), "t1,3,a") << "an untouched path resolves as before";
  tool::array<int> negative = in_t1;
  negative[0] = -2;
  EXPECT_EQ(resolve(negative), "top,0,b");
  // A step down from a text has nothing to step into.
  tool::array<int> too_deep = in_t1;
  too_deep.insert(2, 0);
  EXPECT_EQ(resolve(too_deep), "empty");
}

}  // namespace
