/*
 * Runs the searches through one routine, deepest_common, told by a links value which parent link
 * up() follows. The public functions settle equal nodes first, since two identical chains would
 * yield the node itself, and the element forms pass the result through as_element.
 */
#include "engine/html/dom/html_common_ancestors.h"

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

enum class links { parent, owner_or_parent, layout };

node* up(view* v, node* n, links how) {
  switch (how) {
    case links::parent: return n->parent_element();
    case links::owner_or_parent: return n->layout_parent();
    // Only this case reads the view, so searches over the other links pass null for it.
    case links::layout: return n->is_element() ? static_cast<element*>(n)->find_layout_parent(v) : n->layout_parent();
  }
  return nullptr;
}

// The chain of a node, the root first and the node last.
tool::array<node*> chain_of(view* v, node* n, links how) {
  tool::array<node*> rising;
  for (; n; n = up(v, n, how)) rising.push(n);
  tool::array<node*> down;
  for (int i = rising.size() - 1; i >= 0; --i) down.push(rising[i]);
  return down;
}

node* deepest_common(view* v, node* a, node* b, links how) {
  const tool::array<node*> ca = chain_of(v, a, how), cb = chain_of(v, b, how);
  node* r = nullptr;
  // Chains html, body, p and html, body, div, span leave r at body, as index 2 differs. If one
  // chain is the start of the other, its last node is the answer.
  for (int i = 0; i < ca.size() && i < cb.size() && ca[i] == cb[i]; ++i) r = ca[i];
  return r;
}

element* as_element(node* r) {
  if (!r || r->is_element()) return static_cast<element*>(r);
  TOOL_REPORT("r->is_element()");
  return r->get_document();
}

}  // namespace

node* common_ancestor(node* a, node* b) {
  if (a == b) return a;
  return deepest_common(nullptr, a, b, links::parent);
}

node* common_owner_ancestor(node* a, node* b) {
  if (a == b) return a;
  return deepest_common(nullptr, a, b, links::owner_or_parent);
}

node* common_parent(node* a, node* b) {
  if (a == b) return a ? a->parent_element() : nullptr;
  // For different nodes the answer can be an argument itself: when a is an ancestor of b, a is
  // returned, not its parent.
  return deepest_common(nullptr, a, b, links::parent);
}

element* common_parent_element(node* a, node* b) { return as_element(common_parent(a, b)); }

element* common_element_ancestor(node* a, node* b) {
  if (a == b) return a ? a->layout_parent() : nullptr;
  return as_element(deepest_common(nullptr, a, b, links::owner_or_parent));
}

element* common_layout_ancestor(view* v, node* a, node* b) {
  // Checked before equality, so the same node twice still gives null when another view shows it.
  if (!v || !a || !b || a->get_view() != v || b->get_view() != v) return nullptr;
  if (a == b) return a->layout_parent();
  return as_element(deepest_common(v, a, b, links::layout));
}

element* common_parent_with_flow(view* v, node* a, node* b, int flow) {
  // The walk begins at the common element, which may itself have the flow.
  for (element* e = common_parent_element(a, b); e; e = e->parent_element())
    if (used_style_of(v, e).layout().flow == flow) return e;
  return nullptr;
}

}  // namespace html
