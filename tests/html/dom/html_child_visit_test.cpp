// Visiting children and behaviors: the order of each member, where it
// stops, and the two-pass visit meeting each node once whatever marks its
// nodes carry and whatever the callback removes.
#include "engine/html/dom/html_child_visit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/dom_fixture.h"
#include "tests/support/listed_element.h"

namespace {

using html::element;

// A behavior that only has a name.
class named : public html::ctl {
 public:
  explicit named(const char* n) : name(n) {}
  tool::string get_behavior_name() const override { return name; }
  tool::string name;
};

class ChildVisit : public ::testing::Test, public dravin_test::dom_fixture {
 protected:
  // A parent with the element children a, b, c and a text between them.
  dravin_test::listed_element* parent_abc() {
    dravin_test::listed_element* p = keep("p", new dravin_test::listed_element());
    for (const char* n : {"a", "b", "c"}) {
      p->append_child(el(n), nullptr);
      p->append_child(tx(std::string("t") + n), nullptr);
    }
    return p;
  }
  // The element last kept under the name.
  element* el_of(const std::string& n) {
    for (auto it = held.rbegin(); it != held.rend(); ++it)
      if (name_of(*it) == n) return static_cast<element*>(it->ptr());
    return nullptr;
  }
  // The names the visit met, in order.
  template <class V> std::string met(element* e, V visit, const char* stop_at = "") {
    std::string out;
    visit(e, [&](element* c) {
      out += (out.empty() ? "" : " ") + name_of(c);
      return name_of(c) == stop_at;
    });
    return out;
  }
};

TEST_F(ChildVisit, OrdersAndStops) {
  dravin_test::listed_element* p = parent_abc();
  element* w = el("w");  // a wrapper that is no child of p
  p->layout.push(w);
  p->layout.push(el_of("c"));
  p->layout.push(el_of("a"));
  auto layout = [](element* e, auto f) { return html::each_layout_child(e, f); };
  auto backwards = [](element* e, auto f) { return html::each_layout_child_backwards(e, f); };
  auto dom = [](element* e, auto f) { return html::each_element_child(e, f); };
  auto both = [](element* e, auto f) { return html::each_layout_then_element_child(e, f); };
  struct row {
    const char* stop;
    std::string layout, backwards, dom, both;
  } rows[] = {
      {"", "w c a", "a c w", "a b c", "w c a b"},
      {"c", "w c", "a c", "a b c", "w c"},
      {"b", "w c a", "a c w", "a b", "w c a b"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(met(p, layout, r.stop), r.layout) << r.stop;
    EXPECT_EQ(met(p, backwards, r.stop), r.backwards) << r.stop;
    EXPECT_EQ(met(p, dom, r.stop), r.dom) << r.stop;
    EXPECT_EQ(met(p, both, r.stop), r.both) << r.stop;
  }
  // Whether the visit stopped is the answer.
  EXPECT_TRUE(html::each_layout_then_element_child(p, [&](element* c) { return name_of(c) == "b"; }));
  EXPECT_FALSE(html::each_layout_then_element_child(p, [](element*) { return false; }));
}

TEST_F(ChildVisit, NoChildrenNoCall) {
  dravin_test::listed_element* p = keep("p", new dravin_test::listed_element());
  int calls = 0;
  auto count = [&](element*) { return ++calls, true; };
  EXPECT_FALSE(html::each_layout_child(p, count));
  EXPECT_FALSE(html::each_layout_child_backwards(p, count));
  EXPECT_FALSE(html::each_element_child(p, count));
  EXPECT_FALSE(html::each_layout_then_element_child(p, count));
  EXPECT_EQ(calls, 0);
}

// A child that an earlier visit met among the layout children and that is
// no longer one carries that visit's mark: the DOM pass meets it. So does a
// child whose stale mark equals the marker the next visit will take.
TEST_F(ChildVisit, StaleMarksDoNotHideChildren) {
  dravin_test::listed_element* p = parent_abc();
  p->layout.push(el_of("a"));
  p->layout.push(el_of("b"));
  auto both = [](element* e, auto f) { return html::each_layout_then_element_child(e, f); };
  EXPECT_EQ(met(p, both), "a b c");
  p->layout.clear();
  p->layout.push(el_of("c"));
  EXPECT_EQ(met(p, both), "c a b");
  // The counter is the process's; one visit runs at a time here, so the
  // next marker is the one after this.
  const uint32_t now = html::new_visit_marker();
  el_of("a")->visit_mark = now + 1;
  el_of("b")->visit_mark = now + 1;
  EXPECT_EQ(met(p, both), "c a b");
}

// The layout passes walk their collected list: a child removed by the
// callback is still met (and still alive) when its turn comes; the DOM pass
// reads the list again, so a removal shortens it.
TEST_F(ChildVisit, RemovalsByTheCallback) {
  dravin_test::listed_element* p = parent_abc();
  p->layout.push(el_of("a"));
  p->layout.push(el_of("b"));
  std::string out;
  html::each_layout_then_element_child(p, [&](element* c) {
    out += name_of(c) + " ";
    if (name_of(c) == "a") {
      p->remove_child(el_of("b"), true, nullptr);
      p->remove_child(el_of("c"), true, nullptr);
      drop(el_of("b"));
      p->layout.clear();
    }
    return false;
  });
  EXPECT_EQ(out, "a b ");
  EXPECT_EQ(kids(p), "a ta tb tc");

  dravin_test::listed_element* q = parent_abc();
  out.clear();
  html::each_element_child(q, [&](element* c) {
    out += name_of(c) + " ";
    if (name_of(c) == "a") q->remove_child(q->children[q->children.size() - 2], true, nullptr);
    return false;
  });
  EXPECT_EQ(out, "a b ");
}

TEST_F(ChildVisit, BehaviorSnapshot) {
  element* e = el("e");
  tool::handle<html::ctl> first = new named("one"), second = new named("two");
  e->behaviors = first;
  first->next = second;
  std::string out;
  // The callback unlinks the rest of the chain: the snapshot still holds it.
  EXPECT_FALSE(html::each_behavior(e, [&](html::ctl* b) {
    out += b->get_behavior_name().c_str();
    first->next = nullptr;
    return false;
  }));
  EXPECT_EQ(out, "onetwo");
  EXPECT_TRUE(html::each_behavior(e, [](html::ctl*) { return true; }));
  e->behaviors = nullptr;
  EXPECT_FALSE(html::each_behavior(e, [](html::ctl*) { return true; }));
}

}  // namespace
