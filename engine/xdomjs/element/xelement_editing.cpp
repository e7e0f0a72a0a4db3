// Element members that add, move, remove, replace, swap, wrap and unwrap
// nodes. Every refusal comes before the tree changes.
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/style/html_first_style_wait.h"
#include "engine/html/view/html_view.h"
#include "engine/xdomjs/element/xelement_members.h"
#include "engine/xdomjs/xparty.h"

namespace dvjs {

namespace {

using node_handle = tool::handle<html::node>;

[[noreturn]] void refuse(const char* text) { throw om::type_error(text); }

// A node to insert into `target`: present, leaving no parent the script
// does not reach (xparty.h), and neither the target nor one of its
// ancestors (the tree would close into a loop). A node without
// children is no one's ancestor: the walk up the target's chain is made
// only for one with children (a chain built by script, each new element
// appended into the one before, walks nothing).
html::node* insertable(xcontext& c, html::node* n, html::element* target) {
  if (!n) refuse("Node expected");
  refuse_unreached_parent(c, n);
  const bool may_hold = n->is_element() && static_cast<html::element*>(n)->children.size() > 0;
  if (n == target || (may_hold && target->is_descendant_of(n, true)))
    refuse("node is the element or one of its ancestors");
  return n;
}

node_handle inserted(html::node* n) { return n->is_document_fragment() ? node_handle() : node_handle(n); }

node_handle insert_near(xcontext& c, html::element* self, html::node* n, html::node* ref, int shift) {
  html::element* ce = editable_content(c, self);
  insertable(c, n, ce);
  const node_handle keep(n);
  if (ref && html::is_child_of(ref, self) && ref != n) {
    // The node leaves its place before the reference's index is read; a
    // first style that waits keeps waiting over that step where the new
    // parent gives the record the old one gave, as for an append.
    html::element* moved = n->is_element() && !n->is_fragment_root() ? static_cast<html::element*>(n) : nullptr;
    const html::first_style_move moving(ce, moved, c.get_view());
    html::take_out_for_move(n, c.get_view());
    ce->insert_child_beside(ref, shift != 0, n, c.get_view());
  } else {
    ce->append_child(n, c.get_view());
  }
  return inserted(n);
}

}  // namespace

html::element* editable_content(xcontext& c, html::element* e) {
  html::element* ce = html::content_element(e, c.get_view());
  if (!ce) refuse("operation disabled");
  return ce;
}

taken_out::~taken_out() {
  if (noted) host->let_go_removed(false);
}

void taken_out::note(html::node* n) {
  if (!host || !n) return;
  host->note_removed(n);
  noted = true;
}

void taken_out::note_children(html::element* e) {
  for (const node_handle& n : e->children)
    if (n->is_element() || (!n->script_object.is_void() && !n->script_object.is_undefined())) note(n);
}

node_handle element_append_child(xcontext& c, element_ref self, html::node* n) {
  html::element* ce = editable_content(c, self);
  insertable(c, n, ce);
  const node_handle keep(n);
  ce->append_child(n, c.get_view());
  return inserted(n);
}

node_handle element_insert_before(xcontext& c, element_ref self, html::node* n, html::node* ref) {
  return insert_near(c, self, n, ref, 0);
}

node_handle element_insert_after(xcontext& c, element_ref self, html::node* n, html::node* ref) {
  return insert_near(c, self, n, ref, 1);
}

void element_remove_child(xcontext& c, element_ref self, html::node* n) {
  html::element* ce = html::content_element(self, c.get_view());
  if (!n || !html::is_child_of(n, ce)) refuse("node is not a child of the element");
  taken_out out(c);
  out.note(n);
  n->detach(true, c.get_view());
}

node_handle element_replace_child(xcontext& c, element_ref self, html::node* n, html::node* old) {
  html::element* ce = editable_content(c, self);
  if (!n || !old || !html::is_child_of(n, ce) || !html::is_child_of(old, ce)) return node_handle();
  if (n == old) return node_handle(n);
  const node_handle keep(old);
  taken_out out(c);
  out.note(old);
  html::replace_child(ce, old, n, c.get_view());
  return keep;
}

bool element_replace_children(xcontext& c, element_ref self, tool::array<node_handle> nodes) {
  html::element* ce = editable_content(c, self);
  for (const node_handle& n : nodes) insertable(c, n, ce);
  taken_out out(c);
  out.note_children(ce);
  for (const node_handle& n : nodes) n->detach(false, c.get_view());
  html::clear_children(ce, c.get_view());
  if (nodes.size()) ce->insert_children(0, nodes, c.get_view());
  return false;
}

node_handle element_replace_with(xcontext& c, element_ref self, html::node* n) {
  html::element* e = self;
  html::element* p = e->parent_element();
  if (!p || !html::is_child_of(e, p)) refuse("operation disabled");
  refuse_unreached_parent(c, e);
  if (!n) return node_handle();
  if (n == e) return node_handle(n);
  refuse_unreached_parent(c, n);
  if (p->is_descendant_of(n, true)) refuse("node is the element or one of its ancestors");
  const node_handle keep(n);
  taken_out out(c);
  out.note(e);
  html::replace_child(p, e, n, c.get_view());
  return keep;
}

bool element_swap_with(xcontext& c, element_ref self, html::element* other) {
  if (!other) return false;
  refuse_unreached_parent(c, self);
  refuse_unreached_parent(c, other);
  if (!html::swap_with(self, other, c.get_view())) refuse("swapWith: incompatible locations");
  return true;
}

bool element_wrap_nodes(xcontext& c, element_ref self, html::node* first, html::node* last, html::element* wrapper) {
  html::element* e = self;
  html::view* v = c.get_view();
  e->request_relayout(v);
  if (!wrapper || !first || !last) refuse("wrong parameters");
  refuse_unreached_parent(c, wrapper);
  if (!html::is_child_of(first, e) || !html::is_child_of(last, e)) refuse("nodes shall belong to the element");
  int i = first->index(), j = last->index();
  if (j < i) std::swap(i, j);
  tool::array<node_handle> range;
  for (int k = i; k <= j; ++k) range.push(e->children[k]);
  // the wrapper must stand outside the element's line of ancestors and the
  // wrapped range, or the tree would close into a loop
  if (e->is_descendant_of(wrapper, true)) refuse("wrong parameters");
  for (const node_handle& n : range)
    if (wrapper->is_descendant_of(n, true)) refuse("wrong parameters");
  const tool::handle<html::element> keep(wrapper);
  for (int k = range.size() - 1; k >= 0; --k) range[k]->detach(false, nullptr);
  for (const node_handle& n : range) wrapper->append_child(n, nullptr);
  e->insert_child(i, wrapper, v);
  return true;
}

bool element_unwrap(xcontext& c, element_ref self) {
  html::element* e = self;
  const tool::handle<html::element> p(e->parent_element());
  if (!p || !html::is_child_of(e, p)) refuse("operation disabled");
  refuse_unreached_parent(c, e);
  const int at = e->index() < 0 ? 0 : e->index();
  const tool::handle<html::element> keep(e);
  tool::array<node_handle> kids = e->children.copy();
  taken_out out(c);
  out.note(e);
  for (const node_handle& n : kids) n->unlink();
  e->children.clear();
  e->detach(true, c.get_view());
  if (kids.size()) p->insert_children(at, kids, c.get_view());
  return true;
}

bool element_clear(xcontext& c, element_ref self) {
  html::element* ce = editable_content(c, self);
  taken_out out(c);
  out.note_children(ce);
  html::clear_children(ce, c.get_view());
  return true;
}

}  // namespace dvjs
