/*
 * Runs the tree walkers over one small fixed tree and compares the order in which they hand out
 * elements. The fixture's run drives a walker to its end and joins the names it yields, so a whole
 * walk is checked as one string such as "abc". The walker tests vary the starting point, the
 * filters and the direction, and then try roots that have no element children. The stepping
 * helpers are called directly, one step at a time, and the node variants among them do stop at
 * texts and comments.
 */
#include "engine/html/dom/html_walkers.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_text.h"
#include "tests/support/dom_fixture.h"

namespace {

using html::element;

// root > (a > (b), c), with text and comments between the elements that no
// walker may hand out.
struct tree : dravin_test::dom_fixture {
  // The order of the appends fixes the expected strings. a ends up with two child nodes, the
  // comment k and the element b, and root with four.
  tree() {
    root = el("root");
    a = el("a");
    b = el("b", html::tag::T_SPAN);
    c = el("c", html::tag::T_SPAN);
    root->append_child(tx("t0"), nullptr);
    root->append_child(a, nullptr);
    a->append_child(keep("k", new html::comment(tool::make_slice(u"k"))), nullptr);
    a->append_child(b, nullptr);
    root->append_child(tx("t1"), nullptr);
    root->append_child(c, nullptr);
  }
  // Calls the walker until it answers false. Setting skip after a name has been added affects the
  // following step, which then passes over that element's descendants. The requires test lets
  // walkers without a skip member use the same loop.
  template <class W> std::string run(W& w, const char* skip_after = nullptr) {
    std::string out;
    element* e = nullptr;
    while (w(e)) {
      out += name_of(e);
      if constexpr (requires { w.skip; }) {
        if (skip_after && name_of(e) == skip_after) w.skip = true;
      }
    }
    return out;
  }
  element *root, *a, *b, *c;
};

bool is_span(void*, element* e) { return e->tag.val() == html::tag::T_SPAN; }
// Picks out a alone: b and c are spans, and the child count of 2 includes the comment.
bool is_a(void*, element* e) { return e->tag.val() == html::tag::T_DIV && e->children.size() == 2; }
// As an accept filter this lets nothing through; as an exclude filter it drops nothing, yet still
// makes the walk a filtered one.
bool never(void*, element*) { return false; }

TEST(Walkers, EachElementAndEachChild) {
  tree t;
  html::each_element all(t.root);
  EXPECT_EQ(t.run(all), "abc");
  EXPECT_EQ(t.run(all), "abc");  // a finished walk starts over
  html::each_element skipping(t.root);
  EXPECT_EQ(t.run(skipping, "a"), "ac");  // b, below a, passed over
  html::each_element from(t.root);
  from.current = t.a;
  EXPECT_EQ(t.run(from), "bc");  // a walk may start after a given element
  html::each_child kids(t.root);
  EXPECT_EQ(t.run(kids), "ac");
  html::each_child preset(t.root);
  preset.current = t.c;
  EXPECT_EQ(t.run(preset), "c");  // a preset child is handed out first
}

// Filtered walks: pruning, accepting, skipping below a match, mirroring.
TEST(Walkers, FilteredElements) {
  tree t;
  const struct {
    const char* why;
    html::element_filter accept, prune;
    bool skip_matched, forward;
    const char* expected;
  } rows[] = {
      {"no filter: every element", nullptr, nullptr, false, true, "abc"},
      {"accept descends into what it refuses", is_span, nullptr, false, true, "bc"},
      {"prune drops a subtree even where accept would take it", nullptr, is_a, false, true, "c"},
      {"skip-matched passes over a match's descendants", nullptr, nullptr, true, true, "ac"},
      {"nothing accepted", never, nullptr, false, true, ""},
      {"mirrored: parents first, children last to first", nullptr, nullptr, false, false, "cab"},
      {"mirrored with a filter", is_span, nullptr, false, false, "cb"},
  };
  for (const auto& r : rows) {
    html::each_filtered_element w(nullptr, t.root, r.accept, r.prune, r.skip_matched);
    // Set before the first step. Mirrored, root's last child c comes first, then a, then b below
    // it: "cab".
    w.forward = r.forward;
    EXPECT_EQ(t.run(w), r.expected) << r.why;
  }
  // Children filtered by accept and exclude.
  html::each_filtered_child spans(nullptr, t.root, is_span, nullptr);
  // b is a span too, but it is a grandchild of root and a child walk does not go down to it.
  EXPECT_EQ(t.run(spans), "c");
  html::each_filtered_child not_spans(nullptr, t.root, nullptr, is_span);
  EXPECT_EQ(t.run(not_spans), "a");
  html::each_filtered_child after_a(nullptr, t.root, nullptr, never);
  after_a.current = t.a;  // with a filter, a preset child is where the walk starts after
  EXPECT_EQ(t.run(after_a), "c");
  html::each_filtered_child plain(nullptr, t.root, nullptr, nullptr);
  EXPECT_EQ(t.run(plain), "ac");
}

// The root itself is not handed out: b is a span and would pass is_span, yet its walk is empty.
TEST(Walkers, RootWithoutElementChildren) {
  tree t;
  html::each_element e(t.b);
  html::each_child c(t.b);
  html::each_filtered_element fe(nullptr, t.b, nullptr, nullptr, false);
  html::each_filtered_child fc(nullptr, t.b, is_span, nullptr);
  EXPECT_EQ(t.run(e) + t.run(c) + t.run(fe) + t.run(fc), "");
  element* leaf = t.el("leaf");
  leaf->append_child(t.tx("only-text"), nullptr);
  html::each_element text_only(leaf);
  EXPECT_EQ(t.run(text_only), "");
}

TEST(Walkers, SteppingHelpers) {
  tree t;
  EXPECT_EQ(html::next_element(t.root, t.a), t.b);
  EXPECT_EQ(html::next_element(t.root, t.b), t.c);
  EXPECT_EQ(html::next_element_after(t.root, t.a), t.c);
  EXPECT_EQ(html::next_element_after(t.root, t.c), nullptr);
  EXPECT_EQ(html::next_element_after(t.a, t.b), nullptr);  // never leaves the root
  // Backward steps follow the mirrored walk, not reversed document order: from c to a, and only
  // then down to b.
  EXPECT_EQ(html::prev_element(t.root, t.c), t.a);
  EXPECT_EQ(html::prev_element(t.root, t.a), t.b);
  // Before b there is only a comment, and before its parent a only a text, so no element is left.
  EXPECT_EQ(html::prev_element_before(t.root, t.b), nullptr);
  EXPECT_EQ(t.name_of(html::next_node_after(t.root, t.b)), "t1");  // climbs out of a
  EXPECT_EQ(t.name_of(html::prev_node_before(t.root, t.b)), "k");
  EXPECT_EQ(html::next_node_after(t.root, t.c), nullptr);
}

}  // namespace
