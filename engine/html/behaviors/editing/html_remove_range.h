// html::behavior::remove_range and its parts: the removal of everything
// between two positions of an editable document, recorded into the action
// being built (html_edit_ops.h), answering where the caret belongs after
// it.
//
// Blocks the range cuts through are joined: what is left of the last block
// moves into the first, and like neighbours that meet at the cut merge (two
// texts always; two elements of one tag and equal attributes unless the
// left one is one unit for editing). With prefer-forward the caret takes
// the right side of a join that cannot merge, else the left. The editing
// root is never left empty: it then receives a TEXT element holding one
// empty text.
//
// The range must not cross content boundaries (editing_ctx::boundary_at):
// the callers refuse such ranges first; failed checks throw edit_failure.
// A dump of the blocks joined goes to the debug output only while the
// view's diagnostics are on. UI thread only.
#pragma once

#include "engine/html/behaviors/editing/html_editing_ctx.h"
#include "engine/html/dom/html_attributes.h"
#include "engine/html/dom/html_bookmark.h"

namespace html {

class element;
class node;
class view;

namespace behavior {

class action;

// The arguments of one removal, for the parts that remove nodes.
struct edit_context {
  view* v;
  editing_ctx& ctx;
  action& act;
  // Removes the node and the inline ancestors it leaves empty; answers
  // the caret. A text that is the only child of a block keeps its node:
  // its characters go instead.
  bookmark remove_whole_node(node* n);
};

bookmark remove_range(view* v, editing_ctx& ctx, action& act, bookmark start, bookmark end, bool prefer_forward);
// Splits the tree around both positions (updated in place) so that both
// stand in one element, the base, which it answers. With `lift` a shared
// parent that is not the boundary is split as well.
element* split_to_common_base(view* v, editing_ctx& ctx, action& act, bookmark& start, bookmark& end, bool lift);
// Removes each node below the container that lies wholly between the two
// positions (their own nodes excepted), the last first.
void remove_nodes_between(view* v, editing_ctx& ctx, action& act, element* container, const bookmark& start,
                          const bookmark& end);
// Merges the children that meet at (parent, index), again and again while
// the merged ones meet further children; answers the caret there.
bookmark join_at(view* v, editing_ctx& ctx, action& act, element* parent, int index, bookmark* tracked,
                 bool prefer_forward);
bool can_merge(node* left, node* right);
bool same_attributes(const attribute_bag& a, const attribute_bag& b);
// Keeps the editing root non-empty and moves the position onto a caret
// position (flag: not prefer-forward).
bookmark finish_removal(view* v, editing_ctx& ctx, action& act, bookmark pos, bool flag);

}  // namespace behavior
}  // namespace html
