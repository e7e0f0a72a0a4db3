/*
 * Answers the editing code's position questions with defaults: whether the caret may stand at a
 * bookmark, and which table cell or body limits an edit there. A bookmark is first resolved to its
 * nearest element, whose parents are then climbed.
 */
#include "engine/html/behaviors/editing/html_editing_ctx.h"

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/editing/html_actions_stack.h"
#include "engine/html/dom/html_element.h"

namespace html {
namespace behavior {

bool is_content_boundary(const element* e) {
  return e && (e->tag.val() == tag::T_BODY || tag::type_of(e->tag) == TAG_MODEL_CELL);
}

bool node_caret_position(view* v, const bookmark& bm) {
  if (!bm.valid()) return false;
  node* n = bm.node;
  if (n->is_text()) return n->is_boundary_position(v, bm);
  if (!n->is_element()) return false;
  return (n->is_start_position(bm) || n->is_end_position(bm)) && n->is_caret_atomic();
}

bool editing_ctx::is_caret_position(view* v, const bookmark& bm) { return node_caret_position(v, bm); }

element* editing_ctx::boundary_of(view* v, element* e) {
  if (!e) return nullptr;
  element* r = root();
  // An element outside the root still gets the root: its nearest cell or body fails the descendant
  // test, or the parents run out.
  for (element* at = e; at; at = at->parent_element()) {
    if (at == r) return r;
    if (is_content_boundary(at)) return at->is_descendant_of(r, false) ? at : r;
  }
  return r;
}

element* editing_ctx::boundary_at(view* v, const bookmark& bm) {
  if (!bm.valid()) return root();
  return boundary_of(v, bm.node->nearest_element());
}

}  // namespace behavior
}  // namespace html
