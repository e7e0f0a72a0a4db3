/*
 * Keeps child lists and the children's back links (parent, owner, index) in step for trees that
 * are never laid out. Adding a child writes its links and pushes it on the list; removal unlinks
 * it first and then resets its parent. Both hold a handle across the change, since the list may
 * own the last reference. Fragments hand over their whole list at once, either to an element they
 * are appended to or, for templates, by taking the element's list.
 */
#include "engine/html/dom/html_fragment.h"

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/layout/html_floats_ctx.h"

namespace html {

detached_element::detached_element(tag_id t) : element(t) {}

bool detached_element::attach_self(element* p, int32_t at) {
  node::attach(p, at);
  return false;  // no style or layout reset, and nothing below to re-attach
}

// A null node or one that would form a loop is refused with false. A fragment appended to a plain
// detached element is emptied first, and its nodes go in through append_children.
bool detached_element::append_child(node* n, view* v) {
  if (!n) return false;
  if (!is_fragment_root() && n->is_fragment_root()) {
    if (!TOOL_ASSERT(!would_loop(this, n))) return false;
    tool::array<tool::handle<node>> list;
    n->take_children(list);
    return append_children(list, nullptr);
  }
  if (!TOOL_ASSERT(!would_loop(this, n))) return false;
  const tool::handle<node> keep(n);
  if (element* old = n->parent_element(); old && n->is_connected()) old->unlink_child(n);
  // The size is read before the push, so it is the slot the node is about to take: with three
  // children present, index 3.
  n->attach(this, children.size());
  children.push(n);
  flags.bits &= ~EF_CHILDREN_NUMBERED;
  return true;
}

// Nothing shown, so the view hears of nothing.
bool detached_element::insert_children(int32_t at, tool::slice<tool::handle<node>> nodes, view* v) {
  return element::insert_children(at, nodes, nullptr);
}

void detached_element::remove_child(node* child, bool clear_link, view* v) {
  if (!child || child->parent_element() != this) {
    TOOL_REPORT("child->parent == this");
    return;
  }
  const tool::handle<node> keep(child);
  unlink_child(child);
  // Out of the list, the child no longer points at it as its parent.
  child->drop_owner();
  child->parent = clear_link ? nullptr : get_document();
}

void detached_element::remove_children(view* v) {
  // Works on a copy because remove_child edits `children` during the loop.
  const tool::array<tool::handle<node>> list = children.copy();
  for (int i = list.size() - 1; i >= 0; --i) remove_child(list[i], false, v);
}

tool::handle<element> detached_element::shallow_clone(bool with_attributes) const {
  tool::handle<element> e = new detached_element(tag);
  if (with_attributes) {
    e->attributes = attributes;
    e->state = state;
  }
  return e;
}

document_fragment::document_fragment() : detached_element(tag_id(tag::T_FRAGMENT)) { flags.bits |= EF_IS_SYNTHETIC; }

document_fragment::~document_fragment() = default;

bool document_fragment::take_children(tool::array<tool::handle<node>>& out) {
  const tool::array<tool::handle<node>> list = children.take();
  out = list;
  for (const tool::handle<node>& c : list) c->unlink();
  return true;
}

// Unlike the detached element's clone, this one leaves the state behind and copies attributes
// only.
tool::handle<element> document_fragment::shallow_clone(bool with_attributes) const {
  tool::handle<element> e = new document_fragment;
  if (with_attributes) e->attributes = attributes;
  return e;
}

tool::handle<document_fragment> make_template_content(element* e) {
  tool::handle<fragment_holder> holder = new fragment_holder;
  tool::handle<document_fragment> f = new document_fragment;
  f->parent = e;
  f->owner = e;
  f->slot = index_outside;
  f->children = std::move(e->children);
  note_float_geometry_change();
  // The list was moved whole, so its nodes still name `e` as parent and owner until this loop
  // redirects them; three children get indexes 0, 1 and 2.
  for (int i = 0; i < f->children.size(); ++i) {
    node* c = f->children[i];
    c->parent = f.ptr();
    c->owner = f.ptr();
    c->set_index(i);
  }
  e->flags.bits &= ~EF_CHILDREN_NUMBERED;
  f->flags.bits &= ~EF_CHILDREN_NUMBERED;
  holder->fragment = f;
  e->kept_extras().push(holder.ptr());
  return f;
}

}  // namespace html
