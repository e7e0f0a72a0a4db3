// Child-list edits against a view: range removal, text and markup writes,
// the release of an element's view context and what the view forgets of an
// element that leaves it; and random sequences of every edit, the tree
// checked after each step.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_fragment.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_style_record.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

using dravin_test::check_tree;
using html::element;
using html::node;

// A view that counts the releases it hears of.
class release_view : public dravin_test::test_view {
 public:
  void on_element_releasing(element* e) override { releasing.push_back(e); }
  void on_element_released(element* e) override { released.push_back(e); }
  std::vector<element*> releasing, released;
};

// Records the mouse events an element is offered and its detach.
class mouse_log : public html::ctl {
 public:
  explicit mouse_log(std::vector<std::string>* log, const char* who) : ctl(0xFFFF), log(log), who(who) {}
  bool on_mouse(html::view&, element*, html::event_mouse& evt) override {
    log->push_back(who + (":" + std::to_string(evt.code_word & 0xFFFF)) + ":" + evt.target->describe().c_str());
    return false;
  }
  void detach(html::view&, element*) override { log->push_back(who + std::string(":detach")); }
  std::vector<std::string>* log;
  std::string who;
};

class ElementRelease : public ::testing::Test {
 public:
  void SetUp() override {
    v = new release_view;
    doc = dravin_test::parse("<div id=box><p id=a>a<b id=inner>i</b></p><p id=b>b</p></div>");
    doc->set_view(v);
    v->root_doc = doc;
  }
  void TearDown() override { doc->set_view(nullptr); }
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  bool queued(element* e, html::update_kind kind) const {
    for (const auto& c : v->updates)
      if (c.e == e && c.kind == kind) return true;
    return false;
  }

  tool::handle<release_view> v;
  tool::handle<html::document> doc;
};

// Range removal: [from, min(to, count)), nothing for a start outside the
// list or an empty range; every removed child is unlinked for good.
TEST(ElementRangeRemoval, Rows) {
  const struct {
    int from, to;
    const char* left;
  } rows[] = {
      {1, 99, "a"},      {4, 9, "a b c d"}, {-1, 2, "a b c d"}, {0, 4, ""},
      {2, 2, "a b c d"}, {3, 1, "a b c d"}, {1, 3, "a d"},      {0, 1, "b c d"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.from) + ".." + std::to_string(r.to));
    dravin_test::dom_fixture f;
    element* root = f.el("R");
    std::vector<node*> kids = {f.el("a"), f.tx("b"), f.el("c"), f.el("d")};
    for (node* k : kids) root->append_child(k, nullptr);
    root->remove_children(r.from, r.to, nullptr);
    EXPECT_EQ(f.kids(root), r.left);
    EXPECT_EQ(check_tree(root), "");
    for (node* k : kids)
      if (!html::is_child_of(k, root)) {
        EXPECT_EQ(k->parent_element(), nullptr) << f.name_of(k);
        EXPECT_EQ(k->index(), -1) << f.name_of(k);
      }
  }
}

// A script holding an old child after the content was replaced by text sees
// it unlinked; taking it out again leaves the new text where it is.
TEST(ElementTextContent, OldChildrenAreUnlinked) {
  dravin_test::dom_fixture f;
  element* root = f.el("R");
  element* a = f.el("a");
  node* t = f.tx("t", u"x");
  root->append_child(a, nullptr);
  root->append_child(t, nullptr);
  root->set_text_content(nullptr, tool::make_slice(u"new"));
  EXPECT_EQ(a->parent_element(), nullptr);
  EXPECT_EQ(a->index(), -1);
  EXPECT_EQ(t->parent_element(), nullptr);
  EXPECT_FALSE(a->detach(true, nullptr));
  ASSERT_EQ(root->children.size(), 1);
  EXPECT_EQ(root->get_text_value(nullptr), u"new");
  EXPECT_EQ(check_tree(root), "");
  // An empty text still leaves exactly one (empty) text child.
  root->set_text_content(nullptr, tool::slice<char16_t>());
  ASSERT_EQ(root->children.size(), 1);
  EXPECT_TRUE(root->children[0]->is_text());
  EXPECT_EQ(root->get_text_value(nullptr), u"");
}

// The text value: a single text child's characters unchanged, else the
// subtree's text, else nothing.
TEST(ElementTextContent, TextValueRows) {
  const struct {
    const char* markup;
    const char16_t* text;
  } rows[] = {
      {"<div>  two  spaces </div>", u"  two  spaces "},
      {"<div>a<b>b</b>c<i><u>d</u></i></div>", u"abcd"},
      {"<div></div>", u""},
      {"<div><br></div>", u"\r\n"},
  };
  for (const auto& r : rows) {
    tool::handle<html::document> d = dravin_test::parse(r.markup);
    EXPECT_EQ(d->first_element_child()->get_text_value(nullptr), tool::ustring(r.text)) << r.markup;
  }
}

// The text of a subtree: a BR is CR LF, "alt" stands for the element
// whatever it holds, comments give nothing; an atomic element holding
// elements (a SELECT) gives its value unless every element is descended
// into, one holding only text (a BUTTON) its text.
TEST(ElementTextContent, SubtreeTextRows) {
  const struct {
    const char* markup;
    const char16_t* text;      // get_text: atomic elements as units
    const char16_t* all_text;  // every element descended into
  } rows[] = {
      {"<div>a<br>b</div>", u"a\r\nb", u"a\r\nb"},
      {"<div>x<img alt='pic'>y</div>", u"xpicy", u"xpicy"},
      {"<div><span alt=''>hidden</span>z</div>", u"z", u"z"},
      {"<div><select value=v2><option>one</option><option>two</option></select></div>", u"v2", u"onetwo"},
      {"<div><button>press</button></div>", u"press", u"press"},
      {"<div>a<!-- note -->b</div>", u"ab", u"ab"},
  };
  for (const auto& r : rows) {
    tool::handle<html::document> d = dravin_test::parse(r.markup);
    element* div = d->first_element_child();
    EXPECT_EQ(div->get_text(), tool::ustring(r.text)) << r.markup;
    EXPECT_EQ(div->get_text_value(nullptr), tool::ustring(r.all_text)) << r.markup;
  }
}

// The search by id meets an element's pseudo-elements, not what they hold.
TEST(ElementTextContent, FindByUidReachesPseudoElementsOnly) {
  tool::handle<html::document> d = dravin_test::parse("<div><p>x</p></div>");
  element* host = d->first_element_child()->first_element_child();
  tool::handle<html::css_content> gc = new html::css_content;
  gc->before = new element(html::tag_id(html::tag::T_SPAN));
  tool::handle<element> inside = new element(html::tag_id(html::tag::T_B));
  gc->before->append_child(inside, nullptr);
  host->set_generated_content(gc);
  EXPECT_EQ(d->find_by_uid(gc->before->uid), gc->before.ptr());
  EXPECT_EQ(d->find_by_uid(inside->uid), nullptr);
  EXPECT_EQ(d->find_by_uid(host->first_child()->uid), host->first_child());
  EXPECT_EQ(d->find_by_uid(0), nullptr);
  host->set_generated_content(nullptr);
}

// The same characters change nothing and queue nothing; others lay the
// parent out again.
TEST(ElementTextContent, EqualTextQueuesNothing) {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> d = dravin_test::parse("<p>same</p>");
  d->set_view(v);
  v->root_doc = d;
  html::text* t = static_cast<html::text*>(d->first_element_child()->first_child());
  EXPECT_FALSE(t->replace_characters(tool::make_slice(u"same"), v));
  t->set_node_value(tool::make_slice(u"same"), v);
  EXPECT_TRUE(v->updates.empty());
  EXPECT_TRUE(t->replace_characters(tool::make_slice(u"other"), v));
  ASSERT_EQ(v->updates.size(), 1u);
  EXPECT_EQ(v->updates[0].e, d->first_element_child());
  d->set_view(nullptr);
}

// A behavior that takes the text or the markup ends the write.
TEST_F(ElementRelease, BehaviorsTakeTextAndMarkupFirst) {
  class taker : public html::ctl {
   public:
    taker() : ctl(0) {}
    bool set_text(html::view&, element*, tool::slice<char16_t> t) override {
      text = tool::ustring(t);
      return true;
    }
    bool get_text(html::view&, element*, tool::ustring& out) override {
      out = u"shown";
      return true;
    }
    bool set_html(html::view&, element*, tool::slice<unsigned char> b) override { return ++markup, true; }
    tool::ustring text;
    int markup = 0;
  };
  element* a = el("a");
  taker* t = new taker;
  a->behaviors = t;
  a->assign_text(v, tool::make_slice(u"typed"));
  EXPECT_EQ(t->text, u"typed");
  const unsigned char bytes[] = "<i>x</i>";
  EXPECT_TRUE(a->assign_html(v, tool::slice<unsigned char>(bytes, 8)));
  EXPECT_EQ(t->markup, 1);
  EXPECT_EQ(a->get_text_value(v), u"shown");
  EXPECT_EQ(a->children.size(), 2) << "the children stayed";
  a->behaviors = nullptr;
  EXPECT_TRUE(a->assign_html(v, tool::slice<unsigned char>(bytes, 8)));
  EXPECT_EQ(dravin_test::dump(a), "<p id=\"a\"><i>\"x\"</i></p>");
  a->assign_text(v, tool::make_slice(u"plain"));
  EXPECT_EQ(dravin_test::dump(a), "<p id=\"a\">\"plain\"</p>");
}

// The release runs once for the element and its subtree, detaches the
// behaviors, lets go of the styles; attaching again makes it releasable.
TEST_F(ElementRelease, RunsOncePerAttachment) {
  element* a = el("a");
  element* inner = el("inner");
  std::vector<std::string> log;
  a->behaviors = new mouse_log(&log, "a");
  const tool::handle<element> keep(a);
  a->c_style = new html::style;
  a->release_view_context(v);
  a->release_view_context(v);
  EXPECT_EQ(v->releasing, (std::vector<element*>{a, inner}));
  EXPECT_EQ(v->released, (std::vector<element*>{inner, a}));
  EXPECT_EQ(log, std::vector<std::string>{"a:detach"});
  EXPECT_FALSE(a->behaviors);
  EXPECT_EQ(a->c_style.ptr(), html::null_style());
  // Removal finds it released already; a new attachment clears the mark.
  a->detach(true, v);
  EXPECT_EQ(v->releasing.size(), 2u);
  el("box")->append_child(a, v);
  a->release_view_context(v);
  EXPECT_EQ(v->releasing.size(), 4u);
  // Without a view nothing is released.
  element* b = el("b");
  b->release_view_context(nullptr);
  EXPECT_FALSE(b->flags.layout_bits & html::LF_VIEW_RELEASED);
}

// Removal for good releases the context; a detach of an element that is
// referenced elsewhere does not, and keeps its state for the next
// attachment; one taken out for good starts without state.
TEST_F(ElementRelease, DetachKeepsStateRemoveDoesNot) {
  element* box = el("box");
  const tool::handle<element> a(el("a"));
  a->state.set_checked(true);
  a->detach(false, v);
  EXPECT_TRUE(v->releasing.empty());
  EXPECT_EQ(a->parent_element(), doc.ptr()) << "a detached node knows its document";
  box->append_child(a, v);
  EXPECT_TRUE(a->state.is_checked());
  a->detach(true, v);
  EXPECT_EQ(v->releasing.size(), 2u);
  EXPECT_EQ(a->parent_element(), nullptr);
  box->append_child(a, v);
  EXPECT_FALSE(a->state.is_checked());
  EXPECT_EQ(check_tree(doc), "");
}

// Removing the hovered element: a mouse leave with it as the target, sinking
// from the root then bubbling, and the parent becomes the hovered element.
TEST_F(ElementRelease, RemovingTheHoveredElementLeavesIt) {
  element* box = el("box");
  const tool::handle<element> a(el("a"));
  std::vector<std::string> log;
  box->behaviors = new mouse_log(&log, "box");
  a->behaviors = new mouse_log(&log, "a");
  a->state |= 0x2;  // hover
  v->set_hover_element(a);
  a->detach(true, v);
  const std::vector<std::string> want = {"box:32769:p#a", "a:32769:p#a", "a:1:p#a", "box:1:p#a", "a:detach"};
  EXPECT_EQ(log, want);
  EXPECT_EQ(v->get_hover_element(), box);
  EXPECT_TRUE(queued(box, html::UPDATE_RELAYOUT));
}

// An element leaving the stacking context that lists it queues the owner
// for a resize; a released owner hears nothing.
TEST_F(ElementRelease, StackingOwnerHearsOfTheRemoval) {
  element* box = el("box");
  const tool::handle<element> a(el("a"));
  element* b = el("b");
  a->set_stacking_owner(box);
  b->set_stacking_owner(a);
  a->detach(true, v);
  EXPECT_TRUE(queued(box, html::UPDATE_RESIZE));
  EXPECT_EQ(a->stacking_owner(), nullptr);
  v->updates.clear();
  b->detach(true, v);
  EXPECT_FALSE(queued(a, html::UPDATE_RESIZE));
}

// Random sequences of every edit, with and without a view: after each step
// every list is whole (parents, indexes after refresh, element indexes), a
// node sits in one list at most, no element contains itself, and a node
// outside every list carries no index.
void random_edits(bool with_view, unsigned seed) {
  SCOPED_TRACE("seed " + std::to_string(seed) + (with_view ? " with a view" : " without a view"));
  dravin_test::report_recorder rec;
  tool::handle<release_view> v = with_view ? new release_view : nullptr;
  tool::handle<html::document> doc = dravin_test::parse("<div id=root></div>");
  if (v) {
    doc->set_view(v);
    v->root_doc = doc;
  }
  element* root = doc->first_element_child();
  std::vector<tool::handle<node>> pool;
  std::mt19937 rng(seed);
  auto pick = [&](size_t n) { return size_t(rng() % n); };
  auto any_element = [&]() -> element* {
    std::vector<element*> els{root};
    for (auto& n : pool)
      if (n->is_element()) els.push_back(static_cast<element*>(n.ptr()));
    return els[pick(els.size())];
  };
  for (int i = 0; i < 12; ++i)
    pool.push_back(i % 3 ? tool::handle<node>(new element(html::tag_id(html::tag::T_DIV)))
                         : tool::handle<node>(new html::text(tool::ustring(u"t"))));
  for (int step = 0; step < 400; ++step) {
    element* target = any_element();
    node* n = pool[pick(pool.size())];
    const int at = int(pick(size_t(target->children.size() + 3))) - 1;
    const int op = int(pick(8));
    switch (op) {
      case 0: target->insert_child(at, n, v); break;
      case 1: target->append_child(n, v); break;
      case 2: {
        tool::handle<html::document_fragment> frag = new html::document_fragment;
        for (int k = 0; k < 2; ++k) {
          tool::handle<node> extra = new element(html::tag_id(html::tag::T_SPAN));
          pool.push_back(extra);
          frag->append_child(extra, nullptr);
        }
        target->insert_child(at, frag, v);
        EXPECT_EQ(frag->children.size(), 0);
        break;
      }
      case 3: target->remove_children(at, at + int(pick(3)), v); break;
      case 4: n->detach(false, v); break;
      case 5: n->detach(true, v); break;
      case 6: {
        tool::ustring t(u"set");
        target->set_text_content(v, t.chars());
        break;
      }
      case 7:
        if (v && target->get_document()) {
          const unsigned char bytes[] = "<b>x</b>y";
          target->assign_html(v, tool::slice<unsigned char>(bytes, 9));
        } else {
          const tool::handle<node> list[] = {n, pool[pick(pool.size())]};
          target->insert_children(at, tool::slice<tool::handle<node>>(list, 2), v);
        }
        break;
    }
    SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op));
    // Every tree is whole, and no node is in two lists.
    std::set<const node*> listed;
    std::vector<element*> roots{root};
    for (auto& p : pool)
      if (p->is_element() && !html::is_child_of(p, p->parent_element()))
        roots.push_back(static_cast<element*>(p.ptr()));
    for (element* r : roots) {
      ASSERT_EQ(check_tree(r), "");
      std::vector<const element*> pending{r};
      while (!pending.empty()) {
        const element* e = pending.back();
        pending.pop_back();
        for (const auto& c : e->children) {
          ASSERT_TRUE(listed.insert(c.ptr()).second) << "a node in two lists";
          if (c->is_element()) pending.push_back(static_cast<const element*>(c.ptr()));
        }
      }
    }
    for (auto& p : pool)
      if (!listed.count(p.ptr())) EXPECT_EQ(p->index(), -1) << "an unlisted node keeps an index";
    if (::testing::Test::HasFailure()) return;
  }
  if (v) doc->set_view(nullptr);
}

TEST(ElementEdits, RandomSequencesKeepEveryListWhole) {
  for (unsigned seed : {1u, 2u, 3u, 17u, 99u}) {
    random_edits(false, seed);
    random_edits(true, seed);
  }
}

}  // namespace
