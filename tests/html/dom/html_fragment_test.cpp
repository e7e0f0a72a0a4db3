#include "engine/html/dom/html_fragment.h"

#include <gtest/gtest.h>

#include "engine/html/dom/html_element_extras.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

using dravin_test::check_tree;
using html::document_fragment;
using html::element;

TEST(Fragment, Kinds) {
  html::names_and_styles_init(true);
  tool::handle<document_fragment> f = new document_fragment;
  EXPECT_EQ(f->node_type(), 11);
  EXPECT_EQ(f->tag.val(), html::tag::T_FRAGMENT);
  EXPECT_TRUE(f->is_synthetic());
  EXPECT_TRUE(f->is_document_fragment());
  EXPECT_TRUE(f->is_fragment_root());
  EXPECT_EQ(std::string(f->to_string().c_str()), "DocumentFragment");
  EXPECT_EQ(f->layout_type(), 18);
  EXPECT_TRUE(tool::is_of_class<html::detached_element>(f));
  EXPECT_TRUE(f->class_name() == tool::make_slice("document_fragment"));
  tool::handle<element> host = new element(html::tag::T_DIV);
  f->parent = host.ptr();
  f->set_index(0);
  EXPECT_FALSE(f->is_connected());  // even with a parent
}

// Appending a fragment moves its children, in order, and leaves it empty;
// a fragment receiving a fragment takes the fragment itself.
TEST(Fragment, AppendingMovesTheChildren) {
  dravin_test::dom_fixture f;
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  element* target = f.el("target");
  document_fragment* frag = f.keep("frag", new document_fragment);
  for (const char* n : {"x", "y", "z"}) frag->append_child(f.el(n), nullptr);
  EXPECT_EQ(f.kids(frag), "x y z");
  target->append_child(frag, nullptr);
  EXPECT_EQ(f.kids(target), "x y z");
  EXPECT_EQ(frag->children.size(), 0);
  EXPECT_EQ(check_tree(target), "");
  document_fragment* outer = f.keep("outer", new document_fragment);
  frag->append_child(f.el("w"), nullptr);
  outer->append_child(frag, v);
  EXPECT_EQ(f.kids(outer), "frag");
  EXPECT_EQ(f.kids(frag), "w");
  // A detached element receives the children, and the view hears nothing.
  tool::handle<html::detached_element> d = new html::detached_element(html::tag::T_DIV);
  f.keep("d", d.ptr());
  d->append_child(frag, v);
  EXPECT_EQ(f.kids(d), "w");
  EXPECT_TRUE(v->updates.empty() && v->notes.empty());
  // A fragment whose children hold the receiver is refused.
  document_fragment* loop = f.keep("loop", new document_fragment);
  element* holder = f.el("holder");
  element* inner = f.el("inner");
  loop->append_child(holder, nullptr);
  holder->append_child(inner, nullptr);
  {
    dravin_test::report_recorder rec;
    EXPECT_FALSE(inner->append_child(loop, nullptr));
    EXPECT_EQ(rec.size(), 1u);
  }
  EXPECT_EQ(f.kids(loop), "holder");
}

// A detached element renumbers at once when a child goes, and its attach
// touches nothing below it.
TEST(DetachedElement, RemovalRenumbersAtOnce) {
  dravin_test::dom_fixture f;
  html::detached_element* d = f.keep("d", new html::detached_element(html::tag::T_UL));
  element *a = f.el("a"), *b = f.el("b"), *c = f.el("c");
  for (element* e : {a, b, c}) d->append_child(e, nullptr);
  d->remove_child(b, true, nullptr);
  EXPECT_EQ(f.kids(d), "a c");
  EXPECT_EQ(c->index(), 1);
  EXPECT_EQ(b->index(), -1);
  EXPECT_EQ(b->parent_element(), nullptr);
  EXPECT_EQ(check_tree(d), "");
  a->set_state(html::STATE_CHECKED);
  tool::handle<html::style> s = new html::style;
  d->c_style = s;
  d->state = html::STATE_HOVER;
  element* host = f.el("host");
  host->append_child(d, nullptr);
  EXPECT_EQ(d->c_style.ptr(), s.ptr());    // no style reset
  EXPECT_EQ(d->state, html::STATE_HOVER);  // no state clearing
  EXPECT_EQ(d->parent_element(), host);
}

// A closed template's content: a fragment at index -2 that took over the
// template's children, held in the template's extra data.
TEST(Fragment, TemplateContent) {
  dravin_test::dom_fixture f;
  element* tpl = f.el("tpl", html::tag::T_TEMPLATE);
  tpl->append_child(f.el("p"), nullptr);
  tpl->append_child(f.tx("t"), nullptr);
  tool::handle<document_fragment> content = html::make_template_content(tpl);
  f.keep("content", content.ptr());
  EXPECT_EQ(tpl->children.size(), 0);
  EXPECT_EQ(f.kids(content), "p t");
  EXPECT_EQ(content->parent_element(), tpl);
  EXPECT_EQ(content->owner.ptr(), tpl);
  EXPECT_EQ(content->index(), -2);
  EXPECT_FALSE(content->is_connected());
  EXPECT_EQ(content->children[1]->index(), 1);
  EXPECT_EQ(content->children[1]->layout_parent(), content.ptr());
  EXPECT_EQ(html::fragment_of(tpl), content.ptr());
  EXPECT_EQ(check_tree(content), "");
  EXPECT_EQ(check_tree(tpl), "");
}

}  // namespace
