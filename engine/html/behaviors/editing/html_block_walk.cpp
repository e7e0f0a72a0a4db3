#include "engine/html/behaviors/editing/html_block_walk.h"

#include <unordered_set>

#include "engine/html/behaviors/editing/html_actions_stack.h"
#include "engine/html/behaviors/editing/html_edit_ops.h"
#include "engine/html/behaviors/editing/html_editing_ctx.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_node.h"
#include "engine/html/style/html_used_style.h"

namespace html::behavior {

namespace {

element* up_of(const node* n, bool by_owner) { return by_owner ? n->layout_parent() : n->parent_element(); }

// The nearest block-level element holding the node, the root when the
// walk reaches it first.
element* block_holding(view* v, node* n, element* root, bool by_owner) {
  element* e = n->is_element() ? static_cast<element*>(n) : up_of(n, by_owner);
  for (; e; e = up_of(e, by_owner)) {
    if (e == root) return e;
    if (e->is_block_level(v)) return e;
  }
  return root;
}

// The next node in document order below the root; with `into` the first
// child of an element comes next.
node* next_node(node* n, element* root, bool into) {
  if (into && n->is_element()) {
    element* e = static_cast<element*>(n);
    if (e->children.size()) return e->children[0];
  }
  while (n && n != root) {
    element* p = n->parent_element();
    if (!p) return nullptr;
    const int i = n->index();
    if (i >= 0 && i + 1 < p->children.size()) return p->children[i + 1];
    n = p;
  }
  return nullptr;
}

// The first node after a position, in document order.
node* first_after(const bookmark& at, element* root) {
  node* n = at.node;
  if (!n->is_element()) return next_node(n, root, false);
  element* e = static_cast<element*>(n);
  const int i = at.linear_pos();
  if (i >= 0 && i < e->children.size()) return e->children[i];
  return next_node(e, root, false);
}

}  // namespace

element* block_container_of(node* n, bool by_owner) {
  if (!n) return nullptr;
  if (n->is_element()) {
    element* e = static_cast<element*>(n);
    if (e->is_block_container() || (e->is_styled() && e->c_style->is_collapsed()) || !up_of(e, by_owner)) return e;
  }
  return n->nearest_block_container(by_owner);
}

bool each_block(view* v, editing_ctx& ctx, bookmark start, bookmark end, const block_visitor& visit, bool by_owner) {
  if (!start.valid() || !end.valid()) return false;
  if (end < start) std::swap(start, end);
  element* root = ctx.root();
  element* last = block_holding(v, start.node, root, by_owner);
  bool skip = false;
  if (visit(last, skip)) return true;
  node* n = skip && last != root ? next_node(last, root, false) : first_after(start, root);
  while (n && n->this_position(false) < end) {
    element* block = nullptr;
    if (n->is_element() && static_cast<element*>(n)->is_block_level(v)) block = static_cast<element*>(n);
    // A run of loose inline content is announced by its first node.
    if (!block && by_owner) {
      element* owner = n->layout_parent();
      if (owner && owner != n->parent_element() && owner != last && owner->is_anonymous()) block = owner;
    }
    if (!block) {
      n = next_node(n, root, true);
      continue;
    }
    skip = false;
    last = block;
    if (visit(block, skip)) return true;
    n = skip ? next_node(n, root, false) : next_node(n, root, true);
  }
  element* tail = block_holding(v, end.node, root, by_owner);
  if (tail != last) {
    skip = false;
    return visit(tail, skip);
  }
  return false;
}

namespace {

node* text_inside(node* n, bool last) {
  if (n->is_text()) return n;
  if (!n->is_element()) return nullptr;
  const element* e = static_cast<const element*>(n);
  for (int i = 0; i < e->children.size(); ++i)
    if (node* t = text_inside(e->children[last ? e->children.size() - 1 - i : i], last)) return t;
  return nullptr;
}

}  // namespace

bookmark first_text_position(node* n) {
  node* t = text_inside(n, false);
  return t ? ops::start_of(t) : ops::start_of(n);
}

bookmark last_text_position(node* n) {
  node* t = text_inside(n, true);
  return ops::end_of(t ? t : n);
}

bool in_one_boundary(view* v, editing_ctx& ctx, const bookmark& start, const bookmark& end) {
  return start.valid() && end.valid() && ctx.boundary_at(v, start) == ctx.boundary_at(v, end);
}

bool is_movable_block(editing_ctx& ctx, const element* e) {
  if (!e || e == ctx.root() || is_content_boundary(e)) return false;
  const int model = tag::type_of(e->tag);
  return model != TAG_MODEL_TABLE && model != TAG_MODEL_SECTION && model != TAG_MODEL_ROW && model != TAG_MODEL_CELL;
}

bool has_inline_content_only(view* v, const element* e) {
  for (const tool::handle<node>& c : e->children)
    if (c->is_element() && static_cast<element*>(c.ptr())->is_block_level(v)) return false;
  return true;
}

void drop_nested_elements(element_list& list) {
  std::unordered_set<const element*> all, seen;
  for (const tool::handle<element>& e : list) all.insert(e.ptr());
  element_list kept;
  for (const tool::handle<element>& e : list) {
    bool inside = !seen.insert(e.ptr()).second;
    // Both chains: the tree the steps edit, and the layout's owners.
    for (const element* x = e->parent_element(); x && !inside; x = x->parent_element()) inside = all.count(x) != 0;
    for (const element* x = e->layout_parent(); x && !inside; x = x->layout_parent()) inside = all.count(x) != 0;
    if (!inside) kept.push(e);
  }
  list = kept;
}

}  // namespace html::behavior
