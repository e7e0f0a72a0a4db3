#include "engine/html/dom/html_element.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_class_words.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_fragment.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_event_target.h"
#include "engine/html/events/html_subscription.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

using dravin_test::check_tree;
using html::element;
using html::node;

const char* const loop_report = "!would_loop(this, n)";

// A sequence of edits of one small tree, checked after every step: the
// child lists, the tree's invariants (parents, indexes, element indexes,
// one list per node, no loops) and the reports of refused edits.
TEST(ElementEdits, SequenceKeepsTheTreeWhole) {
  dravin_test::dom_fixture f;
  element* root = f.el("R");
  element* other = f.el("S");
  element *a = f.el("a"), *b = f.el("b"), *c = f.el("c"), *x = f.el("x");
  node *t1 = f.tx("t1"), *t2 = f.tx("t2");
  struct step {
    const char* why;
    std::function<void()> run;
    const char* root_kids;
    const char* other_kids;
    size_t loop_reports;
  } steps[] = {
      {"appends go to the end in order",
       [&] {
         root->append_child(a, nullptr);
         root->append_child(b, nullptr);
         root->append_child(c, nullptr);
       },
       "a b c", "", 0},
      {"inserts at the front and in the middle shift the rest",
       [&] {
         root->insert_child(0, t1, nullptr);
         root->insert_child(2, t2, nullptr);
       },
       "t1 a t2 b c", "", 0},
      {"a move forward within one list leaves no copy behind", [&] { root->insert_child(1, c, nullptr); },
       "t1 c a t2 b", "", 0},
      {"a move backward accounts for the slot it left", [&] { root->insert_child(4, c, nullptr); }, "t1 a t2 c b", "",
       0},
      {"appending a child that is already last keeps it last", [&] { root->append_child(b, nullptr); }, "t1 a t2 c b",
       "", 0},
      {"an element appended to itself is refused", [&] { a->append_child(a, nullptr); }, "t1 a t2 c b", "", 1},
      {"an ancestor appended below its descendant is refused",
       [&] {
         a->append_child(x, nullptr);
         x->append_child(root, nullptr);
         x->append_child(a, nullptr);
         x->insert_child(0, root, nullptr);
       },
       "t1 a t2 c b", "", 3},
      {"a node moved to another parent leaves its old list", [&] { other->append_child(b, nullptr); }, "t1 a t2 c", "b",
       0},
      {"a list inserted past the end is clamped and moves each node",
       [&] {
         const tool::handle<node> list[] = {b, t1};
         root->insert_children(99, tool::slice<tool::handle<node>>(list, 2), nullptr);
       },
       "a t2 c b t1", "", 0},
      {"a list holding an ancestor is refused as a whole",
       [&] {
         const tool::handle<node> list[] = {t2, root};
         x->insert_children(0, tool::slice<tool::handle<node>>(list, 2), nullptr);
       },
       "a t2 c b t1", "", 1},
      {"a one-node list lying in the old parent's own list moves that node",
       [&] {
         other->append_child(t1, nullptr);
         root->insert_children(1, other->children, nullptr);
       },
       "a t1 t2 c b", "", 0},
      {"removing every child empties the list", [&] { root->remove_children(nullptr); }, "", "", 0},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.why);
    dravin_test::report_recorder rec;
    s.run();
    EXPECT_EQ(f.kids(root), s.root_kids);
    EXPECT_EQ(f.kids(other), s.other_kids);
    EXPECT_EQ(rec.count(loop_report), s.loop_reports);
    EXPECT_EQ(rec.size(), s.loop_reports);
    EXPECT_EQ(check_tree(root), "");
    EXPECT_EQ(check_tree(other), "");
    EXPECT_EQ(check_tree(a), "");
  }
  // Nodes taken out keep no parent that does not list them.
  for (node* n : {static_cast<node*>(a), static_cast<node*>(b), t1, t2}) EXPECT_FALSE(n->is_connected());
}

// Element indexes count element children only, and are brought up to date
// lazily after edits.
TEST(ElementEdits, ElementIndexIsRefreshedLazily) {
  dravin_test::dom_fixture f;
  element* root = f.el("R");
  node* t1 = f.tx("t1");
  element* e1 = f.el("e1");
  node* t2 = f.tx("t2");
  element* e2 = f.el("e2");
  for (node* n : {t1, static_cast<node*>(e1), t2, static_cast<node*>(e2)}) root->append_child(n, nullptr);
  EXPECT_EQ(root->first_element_child(), e1);  // numbers the list
  EXPECT_EQ(e1->index(), 1);
  EXPECT_EQ(e2->index(), 3);
  EXPECT_EQ(e1->numbered_element_index(), 0);
  EXPECT_EQ(e2->numbered_element_index(), 1);
  EXPECT_EQ(e1->next_element_sibling(), e2);
  EXPECT_EQ(e2->prev_element_sibling(), e1);
  EXPECT_EQ(t1->next_sibling(), e1);
  EXPECT_EQ(e2->next_sibling(), nullptr);
  EXPECT_EQ(t1->prev_sibling(), nullptr);
  // An element moved to the front: numbers are stale until asked for.
  root->insert_child(0, e2, nullptr);
  EXPECT_EQ(root->first_element_child(), e2);
  EXPECT_EQ(e2->numbered_element_index(), 0);
  EXPECT_EQ(e1->numbered_element_index(), 1);
  EXPECT_EQ(e1->index(), 2);
  EXPECT_EQ(check_tree(root), "");
  // A detached node has no siblings even while its index is stale.
  e1->detach(true, nullptr);
  e1->set_index(1);
  EXPECT_EQ(e1->next_sibling(), nullptr);
  EXPECT_EQ(e1->prev_sibling(), nullptr);
}

// Taking a child out moves its followers down and keeps their indexes and
// element indexes current (a text node leaves the element indexes alone),
// so the list stays numbered; an append numbers only what it added.
TEST(ElementEdits, RemovalKeepsTheFollowersNumbered) {
  dravin_test::dom_fixture f;
  element* root = f.el("R");
  element *e1 = f.el("e1"), *e2 = f.el("e2"), *e3 = f.el("e3");
  node *t1 = f.tx("t1"), *t2 = f.tx("t2");
  for (node* n : {static_cast<node*>(e1), t1, static_cast<node*>(e2), t2, static_cast<node*>(e3)})
    root->append_child(n, nullptr);
  root->number_children();
  const struct {
    node* removed;
    const char* kids;
    int e2_index, e2_element_index, e3_element_index;
  } steps[] = {
      {e1, "t1 e2 t2 e3", 1, 0, 1},
      {t1, "e2 t2 e3", 0, 0, 1},
      {t2, "e2 e3", 0, 0, 1},
  };
  for (const auto& s : steps) {
    s.removed->detach(true, nullptr);
    EXPECT_EQ(f.kids(root), s.kids);
    EXPECT_TRUE(root->flags.bits & html::EF_CHILDREN_NUMBERED) << s.kids;
    EXPECT_EQ(e2->index(), s.e2_index) << s.kids;
    EXPECT_EQ(e2->numbered_element_index(), s.e2_element_index) << s.kids;
    EXPECT_EQ(e3->numbered_element_index(), s.e3_element_index) << s.kids;
    EXPECT_EQ(check_tree(root), "") << s.kids;
  }
  root->append_child(e1, nullptr);
  EXPECT_EQ(e1->index(), 2);
  EXPECT_EQ(root->last_element_child()->element_index(), 2);
  EXPECT_EQ(check_tree(root), "");
}

// An insert into a numbered list numbers its elements from the first place
// it changed and leaves the list numbered, so that a list built by inserts
// (an editor's paste of thousands of paragraphs) is not numbered again
// from its start whenever an element index is asked for.
TEST(ElementEdits, InsertsKeepTheListNumbered) {
  const struct {
    const char* what;
    int at;
    const char* moved;  // a child of the list moved, else two new ones
    const char* kids;
  } rows[] = {
      {"new ones at the front", 0, nullptr, "n1 n2 e1 t1 e2 t2 e3"},
      {"new ones between", 3, nullptr, "e1 t1 e2 n1 n2 t2 e3"},
      {"new ones at the end", 5, nullptr, "e1 t1 e2 t2 e3 n1 n2"},
      {"a later one moved forward", 1, "e3", "e1 e3 t1 e2 t2"},
      {"an earlier one moved back", 4, "e1", "t1 e2 t2 e1 e3"},
      {"the first one moved to the end", 5, "e1", "t1 e2 t2 e3 e1"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    dravin_test::dom_fixture f;
    element* root = f.el("R");
    for (const char* name : {"e1", "t1", "e2", "t2", "e3"})
      root->append_child(name[0] == 'e' ? static_cast<node*>(f.el(name)) : f.tx(name), nullptr);
    root->number_children();
    tool::array<tool::handle<node>> list;
    if (r.moved) {
      for (const tool::handle<node>& c : root->children)
        if (f.name_of(c) == r.moved) list.push(c);
    } else {
      list.push(f.el("n1"));
      list.push(f.el("n2"));
    }
    ASSERT_TRUE(root->insert_children(r.at, list, nullptr));
    EXPECT_EQ(f.kids(root), r.kids);
    EXPECT_TRUE(root->flags.bits & html::EF_CHILDREN_NUMBERED);
    int elements = 0;
    for (int i = 0; i < root->children.size(); ++i) {
      node* c = root->children[i];
      EXPECT_EQ(c->index(), i) << f.name_of(c);
      if (c->is_element()) EXPECT_EQ(static_cast<element*>(c)->numbered_element_index(), elements++) << f.name_of(c);
    }
    EXPECT_EQ(check_tree(root), "");
  }
}

// The positions a child list derives from slot numbers against the list's
// bases, checked against a plain model of the lists (a vector per parent)
// after every edit of a long pseudo-random sequence: appends, inserts at
// the front, middle and end, removals from either side, moves within a
// list and between lists, elements and texts mixed. Each step compares
// every index and, while the list is numbered, every element index with
// the model before anything asks the list to number itself.
TEST(ElementEdits, ChildPositionsFollowThePlainModel) {
  dravin_test::dom_fixture f;
  element* parents[] = {f.el("P"), f.el("Q")};
  std::vector<node*> pool;
  for (int i = 0; i < 14; ++i)
    pool.push_back(i % 3 == 2 ? static_cast<node*>(f.tx("t" + std::to_string(i)))
                              : static_cast<node*>(f.el("e" + std::to_string(i))));
  std::vector<node*> model[2];
  auto owner_of = [&](node* n) -> int {
    for (int p = 0; p < 2; ++p)
      for (node* c : model[p])
        if (c == n) return p;
    return -1;
  };
  auto take_out = [&](node* n) {
    for (auto& m : model)
      for (size_t i = 0; i < m.size(); ++i)
        if (m[i] == n) {
          m.erase(m.begin() + long(i));
          return;
        }
  };
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int step = 0; step < 600; ++step) {
    node* n = pool[next(uint32_t(pool.size()))];
    const int to = int(next(2));
    element* p = parents[to];
    const uint32_t kind = next(6);
    std::string what;
    if (kind == 0 && owner_of(n) >= 0) {
      what = "detach";
      take_out(n);
      n->detach(true, nullptr);
    } else if (kind == 1 && !model[to].empty()) {
      // the first child out, as a queue is emptied
      what = "first out";
      node* first = model[to].front();
      take_out(first);
      first->detach(true, nullptr);
    } else if (kind == 2) {
      what = "append";
      take_out(n);
      model[to].push_back(n);
      p->append_child(n, nullptr);
    } else {
      // an insert at the front, the end or between (a node of this list
      // that stood before the slot lands one place earlier)
      const int at = int(next(uint32_t(model[to].size() + 1)));
      what = "insert at " + std::to_string(at);
      int from = -1;
      if (owner_of(n) == to)
        for (size_t i = 0; i < model[to].size(); ++i)
          if (model[to][i] == n) from = int(i);
      take_out(n);
      const int lands = from >= 0 && from < at ? at - 1 : at;
      model[to].insert(model[to].begin() + lands, n);
      p->insert_child(at, n, nullptr);
    }
    if (step % 7 == 3) parents[to]->number_children();
    for (int q = 0; q < 2; ++q) {
      const element* e = parents[q];
      ASSERT_EQ(e->children.size(), int(model[q].size())) << step << " " << what;
      int elements = 0;
      const bool numbered = e->flags.bits & html::EF_CHILDREN_NUMBERED;
      for (size_t i = 0; i < model[q].size(); ++i) {
        node* c = model[q][i];
        ASSERT_EQ(e->children[int(i)].ptr(), c) << step << " " << what;
        ASSERT_EQ(c->index(), int(i)) << step << " " << what << " " << f.name_of(c);
        if (!c->is_element()) continue;
        if (numbered) {
          ASSERT_EQ(static_cast<element*>(c)->numbered_element_index(), elements) << step << " " << what;
        }
        ++elements;
      }
    }
    for (node* c : pool) {
      if (owner_of(c) < 0) {
        ASSERT_EQ(c->index(), -1) << step << " " << what;
      }
    }
  }
  for (element* p : parents) EXPECT_EQ(check_tree(p), "");
}

// A list taken from the front moves its bases instead of renumbering; at
// the highest base it renumbers from zero, positions unchanged.
TEST(ElementEdits, FrontRemovalsMoveTheBase) {
  dravin_test::dom_fixture f;
  element* root = f.el("R");
  std::vector<element*> kids;
  for (int i = 0; i < 6; ++i) {
    kids.push_back(f.el("k" + std::to_string(i)));
    root->append_child(kids.back(), nullptr);
  }
  root->number_children();
  kids[0]->detach(true, nullptr);
  EXPECT_EQ(root->children.base(), 1);
  EXPECT_EQ(root->children.element_base(), 1);
  EXPECT_EQ(kids[1]->index(), 0);
  EXPECT_EQ(kids[5]->numbered_element_index(), 4);
  // Near the limit: the slots move with the bases, as a long-lived queue
  // would have them.
  const int32_t high = html::max_child_base - 1;
  root->children.set_bases(high, high);
  for (int i = 0; i < root->children.size(); ++i) {
    root->children[i]->slot = high + i;
    static_cast<element*>(root->children[i].ptr())->flags.element_slot = high + i;
  }
  kids[1]->detach(true, nullptr);
  EXPECT_EQ(root->children.base(), 0);  // renumbered from zero
  EXPECT_EQ(kids[2]->slot, 0);
  EXPECT_EQ(kids[2]->index(), 0);
  EXPECT_EQ(kids[5]->index(), 3);
  EXPECT_EQ(kids[5]->numbered_element_index(), 3);
  EXPECT_EQ(check_tree(root), "");
}

// A synthetic element never numbers its children: the nodes it wraps keep
// the indexes of their own parents' lists.
TEST(ElementEdits, SyntheticElementKeepsStaleIndexes) {
  dravin_test::dom_fixture f;
  element* p = f.el("p");
  element* wrapper = f.keep("w", html::create_element(html::tag::T_TEXT).ptr());
  node *t1 = f.tx("t1"), *t2 = f.tx("t2");
  p->append_child(t1, nullptr);
  p->append_child(t2, nullptr);
  wrapper->children.push(t2);  // a wrapper lists what it lays out
  t2->set_owner(wrapper);
  wrapper->number_children();
  EXPECT_EQ(t2->index(), 1);  // still its place in p
  EXPECT_FALSE(wrapper->flags.bits & html::EF_CHILDREN_NUMBERED);
  wrapper->children.clear();
}

// Callers' errors are reported and change nothing.
TEST(ElementEdits, CallersErrorsAreReported) {
  dravin_test::dom_fixture f;
  element *p = f.el("p"), *q = f.el("q");
  node* t = f.tx("t");
  q->append_child(t, nullptr);
  const struct {
    const char* why;
    std::function<void()> run;
    const char* report;
  } rows[] = {
      {"removing a node that is not a child", [&] { p->unlink_child(t); }, "child->parent == this"},
      {"attaching an element to itself", [&] { p->attach(p, 0); }, "p != this"},
      {"an element without a tag", [&] { tool::handle<element> e = new element(html::tag_id()); }, "tag.is_defined()"},
  };
  for (const auto& r : rows) {
    dravin_test::report_recorder rec;
    r.run();
    EXPECT_TRUE(rec.only(r.report)) << r.why;
  }
  EXPECT_EQ(f.kids(q), "t");
  EXPECT_EQ(t->index(), 0);
  EXPECT_EQ(p->parent_element(), nullptr);
}

// A child refers to its parent weakly: the link reads null once the parent
// is gone, and the child lives on while someone holds it.
TEST(ElementEdits, WeakParentReadsNullOnceParentDies) {
  html::names_and_styles_init(true);
  tool::handle<node> kid = new html::text(tool::make_slice(u"k"));
  {
    tool::handle<element> p = new element(html::tag_id(html::tag::T_P));
    p->append_child(kid, nullptr);
    EXPECT_EQ(kid->parent_element(), p.ptr());
    EXPECT_EQ(kid->_ref_cntr, 2);
  }
  EXPECT_EQ(kid->parent_element(), nullptr);
  EXPECT_EQ(kid->index(), -1);
  EXPECT_EQ(kid->_ref_cntr, 1);
  EXPECT_FALSE(kid->is_connected());
}

// A node taken out of a document keeps the document as its parent, with
// index -1, which reads as not connected.
TEST(ElementEdits, NodeRemovedFromADocumentKeepsIt) {
  dravin_test::dom_fixture f;
  tool::handle<html::document> d = new html::document(tool::string("file:///a.htm"), html::tag::T_HTML);
  element* body = f.el("body", html::tag::T_BODY);
  element* p = f.el("p", html::tag::T_P);
  d->append_child(body, nullptr);
  body->append_child(p, nullptr);
  EXPECT_TRUE(p->is_connected());
  EXPECT_EQ(p->get_document(), d.ptr());
  EXPECT_TRUE(p->detach(false, nullptr));
  EXPECT_EQ(p->parent_element(), d.ptr());
  EXPECT_EQ(p->index(), -1);
  EXPECT_FALSE(p->is_connected());
  EXPECT_EQ(p->get_document(), d.ptr());
  EXPECT_EQ(f.kids(body), "");
  EXPECT_TRUE(p->detach(true, nullptr));
  EXPECT_EQ(p->parent_element(), nullptr);
  EXPECT_FALSE(p->detach(true, nullptr));  // nothing to leave
  EXPECT_EQ(check_tree(d), "");
}

// What the view hears of edits: an update of kind 5 and a change note,
// unless an open batch of edits absorbs the change.
TEST(ElementEdits, ViewHearsOfEditsOutsideABatch) {
  dravin_test::dom_fixture f;
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> d = new html::document(tool::string("file:///a.htm"), html::tag::T_HTML);
  d->set_view(v);
  element* body = f.el("body", html::tag::T_BODY);
  d->append_child(body, v);
  ASSERT_EQ(v->updates.size(), 1u);
  EXPECT_EQ(v->updates[0].e, d.ptr());
  EXPECT_EQ(v->updates[0].kind, html::UPDATE_RELAYOUT);
  ASSERT_EQ(v->notes.size(), 1u);
  EXPECT_EQ(v->notes[0].kind, int(html::CHANGE_CHILDREN_ADDED));
  v->clear_calls();
  v->open_batch(d);
  body->append_child(f.tx("t"), v);
  EXPECT_TRUE(v->updates.empty());
  EXPECT_TRUE(v->notes.empty());
  EXPECT_EQ(v->batch_mask, uint32_t(html::CHANGE_CHILDREN_ADDED));
  v->open_batch(nullptr);
  body->append_child(f.tx("u"), nullptr);  // without a view: the tree only
  EXPECT_TRUE(v->updates.empty());
  element* q = f.el("q");
  body->append_child(q, nullptr);
  body->append_child(f.el("q3"), nullptr);
  q->detach(false, v);  // the view takes the parent's update: the next sibling is restyled
  EXPECT_EQ(f.kids(body), "t u q3");
  EXPECT_EQ(check_tree(d), "");
}

// Attaching resets an element's layout, style and unkept state, across
// the whole subtree; state set through the state services survives.
TEST(ElementEdits, AttachResetsTheSubtree) {
  dravin_test::dom_fixture f;
  element *root = f.el("R"), *a = f.el("a"), *b = f.el("b"), *c = f.el("c");
  a->append_child(b, nullptr);
  b->append_child(c, nullptr);
  b->state = html::STATE_HOVER;       // not marked as initialised: dropped
  c->set_state(html::STATE_CHECKED);  // kept
  c->flags.bits |= html::EF_CONTEXT_RELEASED;
  tool::handle<html::style> s = new html::style;
  b->c_style = s;
  root->append_child(a, nullptr);
  EXPECT_EQ(b->state, 0u);
  EXPECT_EQ(c->state, html::STATE_CHECKED);
  EXPECT_EQ(b->c_style.ptr(), html::null_style());
  EXPECT_FALSE(c->flags.bits & html::EF_CONTEXT_RELEASED);
  // Setting "checked" clears "unchecked", and the reverse.
  c->set_state(html::STATE_UNCHECKED);
  EXPECT_EQ(c->state, html::STATE_UNCHECKED);
  EXPECT_EQ(check_tree(root), "");
}

// A subtree wider than the walk keeps on its stack is reset and linked
// whole: every element below the attached one, at every depth.
TEST(ElementEdits, AttachResetsAWideSubtree) {
  dravin_test::dom_fixture f;
  element *root = f.el("R"), *top = f.el("t");
  tool::handle<html::style> s = new html::style;
  std::vector<element*> all;
  for (int i = 0; i < 40; ++i) {
    element* mid = f.el("m");
    element* leaf = f.el("l");
    mid->append_child(leaf, nullptr);
    mid->append_child(f.tx("x"), nullptr);
    top->append_child(mid, nullptr);
    all.push_back(mid);
    all.push_back(leaf);
  }
  for (element* e : all) e->c_style = s;
  root->append_child(top, nullptr);
  for (element* e : all) EXPECT_EQ(e->c_style.ptr(), html::null_style());
  EXPECT_EQ(check_tree(root), "");
}

// The exclusive state pairs, set and cleared.
TEST(ElementState, ExclusivePairs) {
  using namespace html;
  struct {
    ui_state before, set, clear, after;
  } rows[] = {
      {STATE_EXPANDED, STATE_COLLAPSED, 0, STATE_COLLAPSED},  // setting one drops the other
      {STATE_RTL, STATE_LTR, 0, STATE_LTR},
      {STATE_CONTENT_NON_EDITABLE, STATE_CONTENT_EDITABLE, 0, STATE_CONTENT_EDITABLE},
      {STATE_EXPANDED, 0, STATE_EXPANDED, STATE_COLLAPSED},  // no longer expanded: collapsed
      {STATE_COLLAPSED, 0, STATE_COLLAPSED, STATE_EXPANDED},
      {STATE_EXPANDED, 0, STATE_EXPANDED | STATE_COLLAPSED, 0},  // both cleared: neither
      {STATE_HOVER | STATE_FOCUS, 0, STATE_HOVER, STATE_FOCUS},  // other bits clear alone
  };
  for (const auto& r : rows) {
    dravin_test::dom_fixture f;
    element* e = f.el("e");
    e->state = r.before;
    if (r.set) e->set_state(r.set);
    if (r.clear) e->clear_state(r.clear);
    EXPECT_EQ(e->state, r.after) << std::hex << r.before << " " << r.set << " " << r.clear;
  }
}

// An element re-stamped as a layout class keeps everything it had; only the
// theme cache, the positioned parent and the optional word start over.
TEST(ElementReclass, KeepsIdentityLinksAndContent) {
  dravin_test::dom_fixture f;
  sh::init();
  element* root = f.el("R");
  element* e = f.el("e", html::tag::T_SECTION);
  element* kid = f.el("kid");
  root->append_child(e, nullptr);
  e->append_child(kid, nullptr);
  e->append_child(f.tx("t"), nullptr);
  e->attributes.set(html::ATTR_ID, tool::ustring(u"main"));
  e->set_state(html::STATE_EXPANDED);
  e->lang_cache = u"en";
  e->theme_cache = u"dark";
  e->positioned_parent = root;
  e->optional_word = 7;
  const tool::weak_handle<element> weak(e);
  const int32_t uid = e->uid;
  const uint32_t sh = e->handle();
  const int32_t refs = e->_ref_cntr;
  ASSERT_NE(sh, 0u);

  html::block* b = html::reclass_as<html::block>(e);
  EXPECT_EQ(static_cast<element*>(b), e);
  EXPECT_TRUE(tool::is_of_class<html::block>(b));
  EXPECT_TRUE(tool::is_of_class<element>(b));
  EXPECT_TRUE(b->class_name() == tool::make_slice("block"));
  EXPECT_EQ(b->uid, uid);
  EXPECT_EQ(b->handle(), sh);
  EXPECT_EQ(node::resolve(sh), static_cast<node*>(b));
  EXPECT_EQ(b->_ref_cntr, refs);
  EXPECT_EQ(weak.ptr(), static_cast<element*>(b));
  EXPECT_EQ(b->tag.val(), html::tag::T_SECTION);
  EXPECT_TRUE(b->attributes.get(html::ATTR_ID) == u"main");
  EXPECT_EQ(b->state, html::STATE_EXPANDED);
  EXPECT_TRUE(b->lang_cache == u"en");
  EXPECT_TRUE(b->theme_cache.is_empty());
  EXPECT_EQ(b->positioned_parent.ptr(), nullptr);
  EXPECT_FALSE(b->optional_word.is_defined());
  EXPECT_EQ(f.kids(b), "kid t");
  EXPECT_EQ(kid->parent_element(), b);
  EXPECT_EQ(b->parent_element(), root);
  EXPECT_EQ(check_tree(root), "");
}

// A chain a million elements deep, built and walked and released in code,
// with no call per level on the stack.
TEST(ElementDeepTree, MillionLevelsBuiltWalkedAndReleased) {
  html::names_and_styles_init(true);
  const int depth = 1000000;
  tool::handle<element> top = new element(html::tag_id(html::tag::T_DIV));
  top->attributes.set(html::ATTR_LANG, tool::ustring(u"EN-gb"));
  element* deepest = top;
  for (int i = 1; i < depth; ++i) {
    element* e = new element(html::tag_id(html::tag::T_DIV));
    deepest->append_child(e, nullptr);
    deepest = e;
  }
  deepest->append_child(new html::text(tool::make_slice(u"leaf")), nullptr);
  EXPECT_TRUE(deepest->get_lang() == u"en-gb");  // inherited over the whole chain
  EXPECT_TRUE(deepest->is_descendant_of(top, false));
  EXPECT_TRUE(top->get_text() == u"leaf");
  EXPECT_EQ(top->find_by_uid(deepest->uid), deepest);
  // Re-attaching the chain walks the whole subtree.
  tool::handle<element> holder = new element(html::tag_id(html::tag::T_BODY));
  holder->append_child(top, nullptr);
  EXPECT_EQ(top->parent_element(), holder.ptr());
  {
    dravin_test::report_recorder rec;
    deepest->append_child(holder, nullptr);  // refused: the holder is an ancestor
    EXPECT_TRUE(rec.only(loop_report));
  }
  top = nullptr;
  holder = nullptr;  // the whole chain goes
}

// Cloning copies tag, attributes, the state a copy may keep and the
// subtree; the copy is detached and structurally equal.
TEST(ElementClone, DeepCopyIsEqualAndDetached) {
  dravin_test::dom_fixture f;
  element* root = f.el("R", html::tag::T_UL);
  element* li = f.el("li", html::tag::T_LI);
  root->attributes.set(html::ATTR_CLASS, tool::ustring(u"menu big"));
  root->set_state(html::STATE_EXPANDED | html::STATE_DISABLED);
  root->append_child(li, nullptr);
  li->append_child(f.tx("t", u"one"), nullptr);
  li->append_child(f.keep("c", new html::comment(tool::make_slice(u"note"))), nullptr);
  tool::handle<node> copy = root->clone();
  element* ce = static_cast<element*>(copy.ptr());
  EXPECT_TRUE(root->is_equal_node(copy));
  EXPECT_EQ(ce->parent_element(), nullptr);
  EXPECT_EQ(ce->state, html::STATE_DISABLED) << "an expanded state is the source's own";
  EXPECT_EQ(check_tree(ce), "");
  EXPECT_TRUE(static_cast<element*>(ce->children[0].ptr())->children[1]->is_comment());
  EXPECT_TRUE(ce->get_text() == u"one");  // a comment is no text of its element
  static_cast<html::text*>(static_cast<element*>(ce->children[0].ptr())->children[0].ptr())
      ->set_text(tool::make_slice(u"two"), nullptr);
  EXPECT_FALSE(root->is_equal_node(copy));
  EXPECT_EQ(std::string(root->to_string().c_str()), "Element(ul.menu.big)");
  EXPECT_EQ(std::string(root->describe().c_str()), "ul.menu big");
}

// What a copy keeps of its source's state: link, disabled, read-only,
// synthetic and the editing bits; never checked, expanded, hover or focus.
// A synthetic element's copy is synthetic; every copy keeps its state when
// attached.
TEST(ElementClone, StateMaskAndSyntheticFlag) {
  const struct {
    uint64_t state, kept;
  } rows[] = {
      {html::STATE_CHECKED, 0},
      {html::STATE_DISABLED, html::STATE_DISABLED},
      {html::STATE_LINK | html::STATE_READ_ONLY | html::STATE_EXPANDED, html::STATE_LINK | html::STATE_READ_ONLY},
      {0x2 | 0x8 | 0x8000, 0x8000},  // hover and focus go, synthetic stays
      {uint64_t(0x6000006) << 32 | uint64_t(0x1) << 32, uint64_t(0x6000006) << 32},
  };
  dravin_test::dom_fixture f;
  element* host = f.el("host");
  for (const auto& r : rows) {
    element* e = f.el("e");
    e->set_state(r.state);
    e->append_child(f.el("kid"), nullptr);
    static_cast<element*>(e->children[0].ptr())->set_state(r.state);
    tool::handle<element> copy = e->clone_element(true, true);
    EXPECT_EQ(uint64_t(copy->state), r.kept) << std::hex << r.state;
    EXPECT_EQ(uint64_t(static_cast<element*>(copy->children[0].ptr())->state), r.kept) << std::hex << r.state;
    host->append_child(copy, nullptr);
    EXPECT_EQ(uint64_t(copy->state), r.kept) << "attaching keeps it";
  }
  tool::handle<element> made = html::create_element(html::tag_id(html::tag::T_DIV));
  EXPECT_TRUE(made->clone_element(false, false)->is_synthetic());
  EXPECT_FALSE(f.el("plain")->clone_element(false, false)->is_synthetic());
}

// The inherited language and theme: the element's own attribute, the
// layout parent's, or for a popup its owner's; cached once found.
TEST(ElementInherited, LangAndTheme) {
  dravin_test::dom_fixture f;
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> d = new html::document(tool::string("file:///a.htm"), html::tag::T_HTML);
  d->set_view(v);
  d->attributes.set(html::ATTR_LANG, tool::ustring(u"DE"));
  d->attributes.set(html::ATTR_THEME, tool::ustring(u"dark"));
  element *body = f.el("body", html::tag::T_BODY), *owner = f.el("owner"), *popup = f.el("popup");
  owner->attributes.set(html::ATTR_LANG, tool::ustring(u"fr"));
  owner->attributes.set(html::ATTR_THEME, tool::ustring(u"light"));
  d->append_child(body, nullptr);
  body->append_child(owner, nullptr);
  body->append_child(popup, nullptr);
  popup->state |= html::STATE_POPUP;
  v->popup_owners[popup] = owner;
  // A popup with a parent: the language of its owner, the theme of its
  // layout parent.
  EXPECT_TRUE(popup->get_lang() == u"fr");
  EXPECT_TRUE(popup->get_theme() == u"dark");
  EXPECT_TRUE(body->get_lang() == u"de");  // lower-cased
  EXPECT_TRUE(body->lang_cache == u"de");
  // Without a view a popup answers an empty language.
  element* orphan = f.el("orphan");
  orphan->state |= html::STATE_POPUP;
  EXPECT_TRUE(orphan->get_lang().is_empty());
  EXPECT_TRUE(f.el("bare")->get_lang().is_empty());
}

// Where no element names a theme or a language, the answer "none" is
// cached as well: a chain built one child at a time, each child asking as
// it arrives (as its first style does), asks the view once, not once per
// level (which made deep chains built by script quadratic).
TEST(ElementInherited, NoAnswerIsCachedAlongADeepChain) {
  dravin_test::dom_fixture f;
  struct counting_view : dravin_test::test_view {
    tool::ustring get_theme() override {
      ++asked;
      return tool::ustring();
    }
    int asked = 0;
  };
  tool::handle<counting_view> v = new counting_view;
  tool::handle<html::document> d = new html::document(tool::string("file:///a.htm"), html::tag::T_HTML);
  d->set_view(v);
  element* body = f.el("body", html::tag::T_BODY);
  d->append_child(body, nullptr);
  element *deepest = body, *top = nullptr;
  const int depth = 5000;
  for (int i = 0; i < depth; ++i) {
    element* e = new element(html::tag_id(html::tag::T_DIV));
    deepest->append_child(e, nullptr);
    deepest = e;
    if (!top) top = e;
    ASSERT_TRUE(deepest->get_theme().is_empty());
    ASSERT_TRUE(deepest->get_lang() == v->get_lang());
  }
  v->asked = 0;
  EXPECT_TRUE(deepest->get_theme().is_empty());
  EXPECT_EQ(v->asked, 0) << "answered from the cache";
  // a theme set above is seen again once the chain forgets its caches, as
  // an attribute change makes it
  html::set_attr(top, html::symbol_v(html::ATTR_THEME), tool::ustring(u"Dark"), nullptr);
  EXPECT_TRUE(deepest->get_theme() == u"dark");
  d->set_view(nullptr);
}

// Releasing a document's script objects asks the document for its view
// once, not once per element (each ask walked up to the document, which
// made closing a deep chain quadratic), reaches the bottom of a chain far
// deeper than the stack would take a call per level, and still takes the
// deepest element's global handlers out of the view's list.
TEST(ElementContextRelease, ADeepChainAsksTheDocumentForItsViewOnce) {
  dravin_test::dom_fixture f;
  struct counting_document : html::document {
    counting_document() : html::document(tool::string("file:///a.htm"), html::tag::T_HTML) {}
    html::view* get_view() const override {
      ++asked;
      return html::document::get_view();
    }
    mutable int asked = 0;
  };
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  v->global_handlers = new html::event_handler_list;
  tool::handle<counting_document> d = new counting_document;
  d->set_view(v);
  element* body = f.el("body", html::tag::T_BODY);
  d->append_child(body, nullptr);
  element* deepest = body;
  for (int i = 0; i < 200000; ++i) {
    element* e = new element(html::tag_id(html::tag::T_DIV));
    deepest->append_child(e, nullptr);
    deepest = e;
  }
  tool::handle<html::subscription> held = new html::subscription;
  held->owner = deepest;
  v->global_handlers->subscriptions.push(held);
  d->asked = 0;
  d->release_context(nullptr);
  EXPECT_EQ(d->asked, 1) << "the release walk hands the view down";
  EXPECT_TRUE(deepest->flags.bits & html::EF_CONTEXT_RELEASED);
  EXPECT_EQ(v->global_handlers->subscriptions.size(), 0) << "the deepest element's handler left the view's list";
  d->set_view(nullptr);
}

// A chain built one child at a time, each new element asked for its
// document as its first style asks (appendChild from script), takes a step
// a level: it walked every ancestor, which made building a deep chain cost
// its depth squared. The answers stay those of a walk across the edits that
// change them: a move to another document, a detach, an ancestor that dies
// under a child that lives on, and one that dies under a node hanging off
// it outside its child list.
TEST(NodeDocument, AChainBuiltByAppendingAsksAStepALevel) {
  dravin_test::dom_fixture f;
  static int asked = 0;
  struct counting_element : element {
    counting_element() : element(html::tag_id(html::tag::T_DIV)) {}
    bool is_document() const override {
      ++asked;
      return false;
    }
  };
  tool::handle<html::document> d = new html::document(tool::string("file:///a.htm"), html::tag::T_HTML);
  element* body = f.el("body", html::tag::T_BODY);
  d->append_child(body, nullptr);
  const int depth = 20000;
  std::vector<element*> chain;
  element* deepest = body;
  asked = 0;
  for (int i = 0; i < depth; ++i) {
    element* e = new counting_element;
    deepest->append_child(e, nullptr);
    deepest = e;
    chain.push_back(e);
    ASSERT_EQ(e->get_document(), d.ptr()) << "level " << i;
  }
  EXPECT_LE(asked, 3 * depth) << "a step a level, not a walk to the top";

  // a middle element moves to another document: its subtree follows
  tool::handle<html::document> other = new html::document(tool::string("file:///b.htm"), html::tag::T_HTML);
  element* middle = chain[depth / 2];
  const tool::handle<element> hold_middle(middle);
  middle->detach(false, nullptr);
  EXPECT_EQ(deepest->get_document(), d.ptr()) << "a removed node still knows its document";
  other->append_child(middle, nullptr);
  EXPECT_EQ(deepest->get_document(), other.ptr());
  EXPECT_EQ(chain[depth / 2 - 1]->get_document(), d.ptr());
  // taken out for good: no document
  middle->detach(true, nullptr);
  EXPECT_EQ(deepest->get_document(), nullptr);
  other->append_child(middle, nullptr);
  EXPECT_EQ(deepest->get_document(), other.ptr());

  // an ancestor dies while its descendant is held: the descendant has none
  const tool::handle<element> hold_deepest(deepest);
  EXPECT_EQ(deepest->get_document(), other.ptr());
  middle->detach(true, nullptr);
  EXPECT_EQ(deepest->get_document(), nullptr);
  other->append_child(middle, nullptr);
  EXPECT_EQ(deepest->get_document(), other.ptr());
  chain[depth - 2]->detach(true, nullptr);
  EXPECT_EQ(deepest->get_document(), nullptr);
  other->append_child(deepest, nullptr);
  EXPECT_EQ(deepest->get_document(), other.ptr());
  deepest->detach(true, nullptr);

  // a node that hangs off an element outside its child list (a template's
  // content) reads no parent once the element is gone, here one that hangs
  // off the document itself (as its popups do) and dies with no link written
  tool::handle<element> host = new element(html::tag_id(html::tag::T_DIV));
  host->parent = d.ptr();
  host->set_index(html::index_outside);
  tool::handle<element> hanging = new element(html::tag_id(html::tag::T_DIV));
  hanging->parent = host.ptr();
  hanging->set_index(html::index_outside);
  tool::handle<element> below = new element(html::tag_id(html::tag::T_DIV));
  hanging->append_child(below, nullptr);
  EXPECT_EQ(below->get_document(), d.ptr());
  host = nullptr;
  EXPECT_EQ(hanging->parent_element(), nullptr);
  EXPECT_EQ(below->get_document(), nullptr);
}

// The structural predicates selector matching asks: children and siblings
// of a type, counted over element children only.
TEST(ElementSelectorPredicates, OfTypeAndPseudoKinds) {
  dravin_test::dom_fixture f;
  element* root = f.el("root");
  element *p1 = f.el("p1", html::tag::T_P), *d = f.el("d"), *p2 = f.el("p2", html::tag::T_P);
  element* span = f.el("span", html::tag::T_SPAN);
  root->append_child(f.tx("t0"), nullptr);
  root->append_child(p1, nullptr);
  root->append_child(d, nullptr);
  root->append_child(f.tx("t1"), nullptr);
  root->append_child(p2, nullptr);
  root->append_child(span, nullptr);
  struct row {
    element* e;
    bool first, last, only;
  } rows[] = {
      {p1, true, false, false},
      {p2, false, true, false},
      {d, true, true, true},
      {span, true, true, true},
  };
  for (const row& r : rows) {
    EXPECT_EQ(r.e->is_first_of_type(), r.first) << f.name_of(r.e);
    EXPECT_EQ(r.e->is_last_of_type(), r.last) << f.name_of(r.e);
    EXPECT_EQ(r.e->is_only_of_type(), r.only) << f.name_of(r.e);
  }
  // Without a parent none of them holds.
  EXPECT_FALSE(root->is_first_of_type() || root->is_last_of_type() || root->is_only_of_type());
  EXPECT_TRUE(root->has_one_child_of_type(html::tag::T_SPAN));
  EXPECT_FALSE(root->has_one_child_of_type(html::tag::T_P));
  EXPECT_TRUE(root->has_children_of_type(html::tag::T_P));
  EXPECT_FALSE(root->has_children_of_type(html::tag::T_IMG));

  struct kind_row {
    int tag;
    int kind;
  } kinds[] = {{html::tag::T_BEFORE, 0x1000000},
               {html::tag::T_AFTER, 0x2000000},
               {html::tag::T_MARKER, 0x4000000},
               {html::tag::T_SHADE, 0x8000000},
               {html::tag::T_DIV, 0}};
  for (const kind_row& k : kinds) {
    element* e = f.el("k" + std::to_string(k.tag), k.tag);
    EXPECT_EQ(e->pseudo_kind(), k.kind);
    EXPECT_EQ(e->is_pseudo_element(), k.kind != 0);
  }

  d->attributes.set(html::ATTR_CLASS, tool::ustring(u" a  bb\tc "));
  EXPECT_TRUE(html::class_list_contains(d, tool::make_slice(u"bb")));
  EXPECT_TRUE(html::class_list_contains(d, tool::make_slice(u"c")));
  EXPECT_FALSE(html::class_list_contains(d, tool::make_slice(u"b")));
  EXPECT_FALSE(html::class_list_contains(d, tool::slice<char16_t>()));
}

// Small element answers that other parts build on.
TEST(ElementAnswers, KindsSubscriptionsAndSharing) {
  dravin_test::dom_fixture f;
  element* root = f.el("R");
  element* br = f.el("br", html::tag::T_BR);
  EXPECT_TRUE(br->is_br());
  EXPECT_FALSE(root->is_br());
  EXPECT_TRUE(f.el("svg", html::tag::T_SVG)->is_svg());
  EXPECT_TRUE(f.el("tpl", html::tag::T_TEMPLATE)->is_template());
  EXPECT_TRUE(f.el("td", html::tag::T_TD)->is_table_cell());
  EXPECT_TRUE(element::is_geometry_attribute(html::ATTR_X));
  EXPECT_FALSE(element::is_geometry_attribute(html::ATTR_ID));
  EXPECT_EQ(std::string(root->node_name().c_str()), "div");
  EXPECT_TRUE(f.el("menu", html::tag::T_MENU)->is_popup_capable());
  EXPECT_FALSE(root->is_popup_capable());
  // Subscriptions to three behavior events, also in their sinking forms.
  const struct {
    int32_t group, code;
    uint32_t bit;
  } subs[] = {{0x100, 33, html::EF_WANTS_SIZE_CHANGE},
              {0x100, 32785, html::EF_WANTS_VISUAL_STATE_CHANGE},
              {0x100, 21, html::EF_WANTS_CONTENT_CHANGE},
              {1, 33, 0}};
  for (const auto& s : subs) {
    element* e = f.el("sub");
    e->note_subscription(s.group, s.code);
    EXPECT_EQ(e->flags.bits, s.bit) << s.code;
  }
  // Style sharing with the previous element sibling.
  element *s1 = f.el("s1", html::tag::T_P), *s2 = f.el("s2", html::tag::T_P);
  root->append_child(s1, nullptr);
  root->append_child(f.tx("gap"), nullptr);
  root->append_child(s2, nullptr);
  EXPECT_EQ(s2->find_shareable_style(), nullptr);  // the sibling has no style yet
  tool::handle<html::style> st = new html::style;
  s1->c_style = st;
  EXPECT_EQ(s2->find_shareable_style(), st.ptr());
  s2->attributes.set(html::ATTR_CLASS, tool::ustring(u"x"));
  EXPECT_EQ(s2->find_shareable_style(), nullptr);  // other attributes
  s2->attributes.remove(html::ATTR_CLASS);
  s1->flags.bits |= html::EF_NO_STYLE_SHARING;
  EXPECT_EQ(s2->find_shareable_style(), nullptr);
  // Emptiness: insignificant children only, unless a behavior decides.
  EXPECT_FALSE(root->query_behaviors());
  element* blank = f.el("blank");
  blank->append_child(f.tx("ws", u" \t\n"), nullptr);
  blank->append_child(f.keep("cm", new html::comment(tool::make_slice(u"c"))), nullptr);
  EXPECT_TRUE(blank->query_behaviors());
  struct full : html::ctl {
    bool is_empty(element*, bool& empty) override {
      empty = false;
      return true;
    }
  };
  blank->behaviors = new full;
  EXPECT_FALSE(blank->query_behaviors());
}

}  // namespace
