#include "engine/html/dom/html_node.h"

#include <gtest/gtest.h>

#include "engine/html/dom/html_common_ancestors.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

using html::element;
using html::node;

// A node of no kind: what a plain node answers.
struct plain_node : node {
  tool::handle<node> clone() const override { return new plain_node; }
  html::bookmark first_position() const override { return html::bookmark(); }
  html::bookmark last_position() const override { return html::bookmark(); }
  bool is_start_position(const html::bookmark&) const override { return true; }
  bool is_end_position(const html::bookmark&) const override { return true; }
  void clamp_position(html::bookmark&) const override {}
  bool advance_position(html::bookmark&, char16_t&) const override { return false; }
  bool retreat_position(html::bookmark&, char16_t&) const override { return false; }
  bool move_position(html::view*, html::bookmark&, int, tool::array<char16_t>*) override { return false; }
  void emit(html::ostream&, const html::emit_marks*) const override {}
  void debug_print(const char*) const override {}
};

TEST(Node, FreshNodesAndTheirIds) {
  html::names_and_styles_init(true);
  tool::handle<node> a = new plain_node, b = new html::text(tool::slice<char16_t>());
  EXPECT_EQ(a->index(), -1);
  EXPECT_EQ(a->parent_element(), nullptr);
  EXPECT_EQ(a->layout_parent(), nullptr);
  EXPECT_TRUE(a->script_object.is_void());
  EXPECT_LT(a->uid, -1000);
  EXPECT_LT(b->uid, a->uid);  // each node's id is below every earlier one
  EXPECT_EQ(a->node_type(), 0);
  EXPECT_TRUE(a->node_name().is_empty());
  EXPECT_TRUE(a->is_collapsed());
  EXPECT_FALSE(a->is_visible());
  EXPECT_FALSE(a->is_connected());
  EXPECT_EQ(a->find_by_uid(a->uid), a.ptr());
  EXPECT_EQ(a->find_by_uid(b->uid), nullptr);
  EXPECT_TRUE(a->is_same(a));
  {
    dravin_test::report_recorder rec;
    a->set_text(tool::make_slice(u"x"), nullptr);  // a plain node has no text
    EXPECT_TRUE(rec.only("false"));
  }
  EXPECT_TRUE(a->get_text().is_empty());
}

// remove_from with an element that is not the parent clears only the owner.
TEST(Node, RemoveFromAndUnlink) {
  dravin_test::dom_fixture f;
  element *p = f.el("p"), *other = f.el("other"), *wrapper = f.el("wrapper");
  node* t = f.tx("t");
  p->append_child(t, nullptr);
  t->set_owner(wrapper);
  t->remove_from(other);
  EXPECT_EQ(t->parent_element(), p);
  EXPECT_EQ(t->index(), 0);
  EXPECT_EQ(t->owner.ptr(), nullptr);
  t->remove_from(p);
  EXPECT_EQ(t->parent_element(), nullptr);
  EXPECT_EQ(t->index(), -1);
  p->children.clear();
  p->append_child(t, nullptr);
  EXPECT_EQ(t->unlink(), t);
  EXPECT_EQ(t->parent_element(), nullptr);
  EXPECT_EQ(t->index(), -1);
}

// A node wrapped by a synthetic element is laid out by it: its layout
// parent is the wrapper while its parent stays the DOM parent, so the two
// ancestor walks disagree.
TEST(Node, OwnerAndParentWalksDiffer) {
  dravin_test::dom_fixture f;
  element *p = f.el("p"), *wrapper = f.keep("w", html::create_element(html::tag::T_TEXT).ptr());
  node* t = f.tx("t");
  p->append_child(t, nullptr);
  EXPECT_TRUE(wrapper->is_synthetic());
  t->set_owner(wrapper);
  EXPECT_EQ(t->layout_parent(), wrapper);
  EXPECT_EQ(t->parent_element(), p);
  EXPECT_EQ(t->layout_element(), wrapper);
  EXPECT_EQ(t->nearest_element(), p);
  EXPECT_TRUE(t->is_inside(wrapper, false));
  EXPECT_FALSE(t->is_descendant_of(wrapper, false));
  EXPECT_TRUE(t->is_descendant_of(p, false));
  EXPECT_TRUE(t->is_descendant_of(t, true));
  EXPECT_FALSE(t->is_descendant_of(t, false));
  // Dropping a synthetic element's owner link drops its children's too.
  wrapper->children.push(t);  // as a wrapper lists what it lays out
  wrapper->set_owner(p);
  wrapper->drop_owner();
  EXPECT_EQ(t->owner.ptr(), nullptr);
  EXPECT_EQ(wrapper->owner.ptr(), nullptr);
  wrapper->children.clear();
}

// Script objects: void until the host stores one; the release hook drops
// it when the node lets go of its context or dies.
std::vector<uint64_t> released;
void record_release(uint64_t w) { released.push_back(w); }

TEST(Node, ScriptObjectIsReleasedThroughTheHostHook) {
  html::names_and_styles_init(true);
  html::script_value::release_hook = &record_release;
  released.clear();
  {
    tool::handle<node> t = new html::text(tool::make_slice(u"x"));
    html::script_value out;
    EXPECT_FALSE(t->get_expando(nullptr, out));
    t->script_object.set(0x1234);
    t->release_context(nullptr);
    EXPECT_TRUE(t->script_object.is_void());
    t->script_object.set(0x5678);
  }
  html::script_value::release_hook = nullptr;
  EXPECT_EQ(released, (std::vector<uint64_t>{0x1234, 0x5678}));
}

}  // namespace

namespace {

TEST(Node, CommonAncestorAndParent) {
  dravin_test::dom_fixture f;
  element *r = f.el("r"), *a = f.el("a"), *b = f.el("b");
  node *ta = f.tx("ta"), *tb = f.tx("tb");
  r->append_child(a, nullptr);
  r->append_child(b, nullptr);
  a->append_child(ta, nullptr);
  b->append_child(tb, nullptr);
  element* loose = f.el("loose");
  const struct {
    node *x, *y, *ancestor;
    element* parent;
  } rows[] = {
      {ta, tb, r, r},                 // cousins meet at the root
      {ta, a, a, a},                  // a node and its own parent
      {ta, ta, ta, a},                // the same node: itself, and its parent
      {ta, loose, nullptr, nullptr},  // separate trees
      {r, r, r, nullptr},             // a root has no parent
  };
  for (const auto& row : rows) {
    EXPECT_EQ(html::common_ancestor(row.x, row.y), row.ancestor) << f.name_of(row.x) << f.name_of(row.y);
    EXPECT_EQ(html::common_parent_element(row.x, row.y), row.parent) << f.name_of(row.x) << f.name_of(row.y);
  }
  EXPECT_EQ(html::common_parent_element(nullptr, nullptr), nullptr);
}

// An owner link (a popup shown at another element) takes the place of the
// parent for the owner-or-parent searches only.
TEST(Node, CommonAncestorsOverOwnerLinks) {
  dravin_test::dom_fixture f;
  element *r = f.el("r"), *a = f.el("a"), *b = f.el("b"), *pop = f.el("pop");
  node* tb = f.tx("tb");
  r->append_child(a, nullptr);
  r->append_child(b, nullptr);
  a->append_child(pop, nullptr);
  b->append_child(tb, nullptr);
  pop->set_owner(b);
  const struct {
    node *x, *y, *parent_links, *parent, *owner_links;
    element* element_ancestor;
  } rows[] = {
      {pop, tb, r, r, b, b},           // the owner meets the cousin's parent
      {pop, pop, pop, a, pop, b},      // the same node: itself, its parent, its owner
      {pop, a, a, a, r, r},            // the parent is no ancestor by the owner link
      {r, r, r, nullptr, r, nullptr},  // a root has neither
  };
  for (const auto& row : rows) {
    const std::string at = f.name_of(row.x) + "/" + f.name_of(row.y);
    EXPECT_EQ(html::common_ancestor(row.x, row.y), row.parent_links) << at;
    EXPECT_EQ(html::common_parent(row.x, row.y), row.parent) << at;
    EXPECT_EQ(html::common_owner_ancestor(row.x, row.y), row.owner_links) << at;
    EXPECT_EQ(html::common_element_ancestor(row.x, row.y), row.element_ancestor) << at;
  }
  // Disjoint trees share nothing; the layout search needs the view that
  // shows both nodes.
  element* loose = f.el("loose");
  EXPECT_EQ(html::common_owner_ancestor(pop, loose), nullptr);
  EXPECT_EQ(html::common_element_ancestor(pop, loose), nullptr);
  EXPECT_EQ(html::common_layout_ancestor(nullptr, pop, tb), nullptr);
  pop->set_owner(nullptr);
}

}  // namespace
