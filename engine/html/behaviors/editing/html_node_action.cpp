/*
 * Carries out and reverts single recorded changes to the document tree. An action works with the
 * nodes and indexes stored in it, so redo and undo must run with the tree in the state the
 * opposite call left, which means undoing in reverse order. Insertions and removals also tell the
 * context; splitting, wrapping and retagging do not. Tag and attribute changes receive the state
 * to set as an argument, so one routine can serve both directions.
 */
#include "engine/html/behaviors/editing/html_node_action.h"

#include "engine/html/behaviors/editing/html_edit_ops.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"

namespace html {
namespace behavior {

namespace {

// A null view is accepted: the tree still changes, only no relayout is requested.
void update(view* v, element* e) {
  if (v && e) v->add_to_update(e, UPDATE_RELAYOUT);
}

}  // namespace

// --- insertion and removal -------------------------------------------------------------------

void insert_node::redo(view* v, editing_ctx& ctx) {
  parent->insert_child(index, node, v);
  ctx.nodes_inserted(parent, index, 1);
}

void insert_node::undo(view* v, editing_ctx& ctx) {
  ctx.nodes_removed(parent, index, 1);
  node->detach(true, v);
}

void insert_nodes::redo(view* v, editing_ctx& ctx) {
  parent->insert_children(index, nodes, v);
  ctx.nodes_inserted(parent, index, nodes.size());
}

void insert_nodes::undo(view* v, editing_ctx& ctx) {
  ctx.nodes_removed(parent, index, nodes.size());
  // Last first, so the nodes still in place keep their indexes.
  for (int i = nodes.size() - 1; i >= 0; --i) nodes[i]->detach(true, v);
}

void delete_node::redo(view* v, editing_ctx& ctx) {
  node->detach(true, v);
  ctx.nodes_removed(node, index, 1);
  // With the node gone, its former neighbours are adjacent. Deleting an image between the texts
  // "ab" and "cd" at index 1 joins the text at index 0 with the next one into "abcd".
  if (join_position.is_defined() && index > 0 && index - 1 < parent->children.size())
    ops::join_next(v, parent->children[index - 1]);
}

void delete_node::undo(view* v, editing_ctx& ctx) {
  // The joined text is cut before the node returns; inserted first, the node would end up behind
  // the cut-off part.
  if (join_position.is_defined() && joined && index > 0 && index - 1 < parent->children.size())
    ops::split_into(v, parent->children[index - 1], join_position.val(), joined);
  parent->insert_child(index, node, v);
  ctx.nodes_inserted(node, index, 1);
}

void delete_nodes_range::redo(view* v, editing_ctx& ctx) {
  ops::take_out(parent, first, end, true, v);
  ctx.nodes_removed(parent, first, end - first);
}

void delete_nodes_range::undo(view* v, editing_ctx& ctx) {
  parent->insert_children(first, nodes, v);
  ctx.nodes_inserted(parent, first, end - first);
}

// --- structure -------------------------------------------------------------------------------

void split_node::redo(view* v, editing_ctx& ctx) { ops::split_into(v, node, position, right); }

void split_node::undo(view* v, editing_ctx& ctx) { ops::join_next(v, node); }

void wrap_nodes::redo(view* v, editing_ctx& ctx) {
  // The list is copied first, as taking the range out empties those places in the parent. Wrapping
  // 1 to 3 of a, b, c, d gives a, the wrapper with b and c, then d.
  const node_list moved(node_list(tool::slice<tool::handle<node>>(parent->children)(first, end)));
  ops::take_out(parent, first, end, false, nullptr);
  for (const tool::handle<html::node>& n : moved) wrapper->append_child(n, nullptr);
  parent->insert_child(first, wrapper, v);
  update(v, wrapper);
  update(v, parent);
}

void wrap_nodes::undo(view* v, editing_ctx& ctx) {
  const node_list moved = wrapper->children.copy();
  wrapper->detach(false, nullptr);
  ops::take_out(wrapper, 0, wrapper->children.size(), false, nullptr);
  parent->insert_children(first, moved, v);
}

void unwrap_element::redo(view* v, editing_ctx& ctx) {
  element->drop_layout(nullptr);
  ops::take_out(element, 0, element->children.size(), true, nullptr);
  element->detach(true, nullptr);
  // The stored children are used because the element's own list is empty by now. Undo finds them
  // again as the same number of nodes from index on.
  parent->insert_children(index, children, nullptr);
  update(v, parent);
}

void unwrap_element::undo(view* v, editing_ctx& ctx) {
  ops::take_out(parent, index, index + children.size(), true, nullptr);
  parent->insert_child(index, element, nullptr);
  element->insert_children(0, children, nullptr);
  update(v, parent);
}

// --- tags and attributes ---------------------------------------------------------------------

void morph_element::apply(view* v, tag_id t) {
  element->tag = t;
  // Style depends on the tag, so the old style is dropped before the relayout is requested.
  element->reset_style();
  if (v) {
    event_behavior evt(element, element, EVENT_CONTENT_CHANGE, content_change_tag_reason);
    v->post_event(evt, false);
  }
  update(v, element);
}

// Absence is a state of its own, distinct from an empty value, so an attribute that was not there
// before can be taken away again.
void change_attr::apply(view* v, bool present, const tool::ustring& value) {
  if (present)
    element->attributes.set(name, value);
  else
    element->attributes.remove(name);
  update(v, element);
}

void attributes_changed::apply(view* v, const attribute_bag& list) {
  element->attributes = list;
  update(v, element);
}

}  // namespace behavior
}  // namespace html
