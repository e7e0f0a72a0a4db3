/*
 * Deletes what lies between two document positions, heals the cut and answers a caret to go on
 * from. remove_range orders the ends and then empties the root, trims a single node, or splits the
 * tree at both ends so that the doomed part becomes whole nodes. The end is split before the
 * start, and the start position then doubles as the seam that join_at closes. Changes to the
 * document go through ops with the one action. finish_removal runs last, except where the range is
 * empty or lies outside the root.
 */
#include "engine/html/behaviors/editing/html_remove_range.h"

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/editing/html_edit_check.h"
#include "engine/html/behaviors/editing/html_edit_ops.h"
#include "engine/html/behaviors/editing/html_node_action.h"
#include "engine/html/behaviors/editing/html_undo_action.h"
#include "engine/html/dom/html_common_ancestors.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/view/html_view.h"

namespace html {
namespace behavior {

namespace {

// Every child is white-space text (no children: empty too).
bool is_empty_element(const element* e) {
  // An element child makes the answer false even when it is empty itself, so a line break or an
  // image keeps its parent from counting as empty.
  for (const tool::handle<node>& c : e->children) {
    if (!c->is_text()) return false;
    for (char16_t ch : static_cast<const html::text*>(c.ptr())->chars)
      if (!tool::is_space(ch)) return false;
  }
  return true;
}

// No children, or one that is an empty text or an element without
// children.
bool is_content_empty(const element* root) {
  const int n = root->children.size();
  if (n == 0) return true;
  if (n > 1) return false;
  const node* c = root->children[0];
  // White space counts as content here, unlike in is_empty_element: a root holding one text of a
  // single space is not empty.
  if (c->is_text()) return static_cast<const html::text*>(c)->length() == 0;
  return c->is_element() && static_cast<const element*>(c)->children.size() == 0;
}

void dump_block(view* v, const char* label, const element* e) {
  if (v && v->is_debug_mode() && e) e->debug_print(label);
}

element* block_of(view* v, node* n) { return n->nearest_block_level(v); }

}  // namespace

bool same_attributes(const attribute_bag& a, const attribute_bag& b) {
  if (a.size() != b.size()) return false;
  // Compared slot by slot, so bags holding the same attributes in a different order count as
  // different.
  for (int i = a.size() - 1; i >= 0; --i)
    if (!(a.items[i] == b.items[i])) return false;
  return true;
}

bool can_merge(node* left, node* right) {
  if (left->is_text() && right->is_text()) return true;
  if (!left->is_element() || !right->is_element()) return false;
  // Only the left one is asked, since join_at moves the right one's children into it and deletes
  // the right one.
  if (left->is_caret_atomic()) return false;
  const element* l = static_cast<element*>(left);
  const element* r = static_cast<element*>(right);
  // Blocks pass as well as inline elements. This is also how a split heals: two halves with the
  // same tag and attributes fuse again once the part between them is gone.
  return l->tag.val() == r->tag.val() && same_attributes(l->attributes, r->attributes);
}

bookmark edit_context::remove_whole_node(node* n) {
  element* p = n->parent_element();
  EDIT_CHECK(p);
  if (n->is_text() && p->children.size() == 1 && p->is_block_level(v))
    return ops::delete_text(v, ctx, act, static_cast<html::text*>(n), 0, -1);
  bookmark caret = ops::delete_node(v, ctx, act, n);
  element* last = p;
  // Climbs through inline parents that hold nothing but white space. For a p holding b holding i
  // holding "x", removing the text deletes i, then b, and stops at p because it is a block; `last`
  // is then p.
  while (p && is_empty_element(p) && !p->is_block_level(v)) {
    element* grand = p->parent_element();
    if (!grand) break;
    caret = ops::delete_node(v, ctx, act, p);
    last = grand;
    // Stops before p becomes the boundary element, which the climb must not delete.
    if (grand == ctx.boundary_at(v, caret)) break;
    p = grand;
  }
  // A parent left with no children at all gets an empty text for the caret to stand in. One that
  // still holds white space keeps it, and the caret from the last deletion stands.
  if (last && last->parent_element() && is_empty_element(last) && last->children.size() == 0) {
    tool::handle<html::text> empty = new html::text(tool::slice<char16_t>());
    ops::insert_node(v, ctx, act, last, 0, empty);
    caret = ops::start_of(empty);
  }
  return caret;
}

element* split_to_common_base(view* v, editing_ctx& ctx, action& act, bookmark& start, bookmark& end, bool lift) {
  start.node->normalize_position(start);
  end.node->normalize_position(end);
  if (end < start) swap(start, end);
  element* root_s = ctx.boundary_at(v, start);
  element* root_e = ctx.boundary_at(v, end);
  // A range reaching from one content boundary into another throws here, before the tree is
  // touched.
  EDIT_CHECK((root_s == root_e) && root_e);
  node* c = common_ancestor(start.node->nearest_element(), end.node->nearest_element());
  element* base = c && c->is_element() ? static_cast<element*>(c) : nullptr;
  EDIT_CHECK(base);
  // With "abc" in a b inside a p and only "b" selected, the base would be the b element. Lifting
  // makes it the p, so b itself is split in three and its middle part can be handled as one child
  // of the p.
  if (lift && start.node->parent_element() == end.node->parent_element() && start.node->parent_element() == base &&
      base != root_s && base->parent_element())
    base = base->parent_element();
  EDIT_CHECK(base->is_descendant_of(root_s, true));
  // The end goes first because a split at the start adds nodes in front of it. The second call is
  // handed `end` as well, so that it can be kept in step; the checks below rely on both ends now
  // standing in one element.
  ops::split_up_to(v, ctx, act, end, base, true, nullptr, nullptr, end.after);
  ops::split_up_to(v, ctx, act, start, base, false, nullptr, &end, start.after);
  EDIT_CHECK(start.node == end.node);
  EDIT_CHECK(start.node->is_element());
  return base;
}

void remove_nodes_between(view* v, editing_ctx& ctx, action& act, element* container, const bookmark& start,
                          const bookmark& end) {
  // Collecting is kept apart from deleting because the positions are compared against the tree as
  // it stands, and a deletion during the walk would change what they are compared with.
  tool::array<node*> found;
  tool::array<node*> pending;
  for (int i = container->children.size() - 1; i >= 0; --i) pending.push(container->children[i]);
  while (pending.size()) {
    node* n = pending.pop();
    const bool own = n == start.node.ptr() || n == end.node.ptr();
    if (!own && start < ops::start_of(n) && ops::end_of(n) < end) {
      // The subtree goes with its node, so it is not searched. Other elements are opened, which is
      // how one that is cut by an end loses just its parts inside the range.
      found.push(n);
      continue;
    }
    if (n->is_element()) {
      const element* e = static_cast<element*>(n);
      for (int i = e->children.size() - 1; i >= 0; --i) pending.push(e->children[i]);
    }
  }
  // The last first: a removal joins the texts on either side of it, and
  // the text on its right may be one still to be removed.
  for (int i = found.size() - 1; i >= 0; --i) ops::delete_node(v, ctx, act, found[i]);
}

bookmark join_at(view* v, editing_ctx& ctx, action& act, element* parent, int index, bookmark* tracked,
                 bool prefer_forward) {
  for (;;) {
    const int count = parent->children.size();
    // `index` names the gap before that child: at 0 there is no left neighbour, at the child count
    // no right one.
    node* left = index > 0 && index <= count ? parent->children[index - 1].ptr() : nullptr;
    node* right = index >= 0 && index < count ? parent->children[index].ptr() : nullptr;
    if (!left && !right) {
      if (v) v->add_to_update(parent, UPDATE_RELAYOUT);
      return ops::start_of(parent);
    }
    if (!right) return ops::end_of(left);
    if (!left) return ops::start_of(right);
    if (!can_merge(left, right)) return prefer_forward ? ops::start_of(right) : ops::end_of(left);
    if (left->is_element()) {
      element* l = static_cast<element*>(left);
      element* r = static_cast<element*>(right);
      dump_block(v, "left", l);
      dump_block(v, "right", r);
      const node_list moved = r->children.copy();
      // The old child count of the left element is where the moved children begin, so it is the
      // next seam. Joining a b holding "ab" with a b holding "cd" gives one b with two texts and
      // index 1; the next round merges those texts.
      const int at = l->children.size();
      if (moved.size()) {
        ops::delete_nodes(v, ctx, act, r, 0, moved.size());
        ops::insert_nodes_at(v, ctx, act, l, at, moved);
      }
      ops::delete_node(v, ctx, act, r);
      parent = l;
      index = at;
      continue;
    }
    if (left->is_text()) {
      html::text* l = static_cast<html::text*>(left);
      // Taken before the insertion, so it marks the old end: "ab" and "cd" become "abcd" with the
      // caret at 2. The insertion gets its own copy of the position, which it may move.
      const bookmark caret = ops::end_of(l);
      const tool::array<char16_t> more = static_cast<html::text*>(right)->chars;
      if (more.size()) {
        bookmark at = caret;
        ops::insert_text(v, ctx, act, at, more);
      }
      ops::delete_node(v, ctx, act, right);
      return caret;
    }
    return bookmark(parent, index, false);
  }
}

bookmark finish_removal(view* v, editing_ctx& ctx, action& act, bookmark pos, bool flag) {
  element* root = ctx.root();
  EDIT_CHECK(root);
  if (is_content_empty(root)) {
    if (root->children.size()) ops::delete_nodes(v, ctx, act, root, 0, root->children.size());
    // The line the engine makes for an emptied editor is its own, as the
    // first one was: its tags are no part of the content's markup.
    tool::handle<element> line = new element(tag::T_TEXT);
    line->set_state(ui_state(STATE_CONTENT_EDITABLE | STATE_SYNTHETIC));
    tool::handle<html::text> empty = new html::text(tool::slice<char16_t>());
    // The text is attached before the line enters the document, so the one insertion recorded
    // below brings in both.
    line->append_child(empty, nullptr);
    ops::insert_node(v, ctx, act, root, 0, line);
    return ops::start_of(empty);
  }
  if (v) v->add_to_update(root, UPDATE_RELAYOUT);
  // A position the caret cannot take is moved one character one way and, if that lands in a text,
  // one character back, so it ends close to the cut. The last two moves are fallbacks, each tried
  // only while the position is still unusable.
  if (pos.valid() && !ctx.is_caret_position(v, pos)) {
    ctx.move_caret(v, pos, flag ? CARET_PREV_CHAR : CARET_NEXT_CHAR);
    if (pos.node && pos.node->is_text()) ctx.move_caret(v, pos, flag ? CARET_NEXT_CHAR : CARET_PREV_CHAR);
    if (!ctx.is_caret_position(v, pos)) ctx.move_caret(v, pos, CARET_PREV_CHAR);
    if (!ctx.is_caret_position(v, pos)) ctx.move_caret(v, pos, CARET_FORWARD_STEP);
  }
  return pos;
}

bookmark remove_range(view* v, editing_ctx& ctx, action& act, bookmark start, bookmark end, bool prefer_forward) {
  if (start == end) return start;
  if (end < start) swap(start, end);
  bookmark result = start;
  element* root = ctx.root();
  EDIT_CHECK(root);
  bookmark root_start = ops::start_of(root);
  bookmark root_end = root->children.size() ? bookmark(root, root->children.size(), false) : root_start;
  // Normalised copies serve the comparison with the root's edges; the branches below go on with
  // the ends as they were given.
  bookmark s = start, e = end;
  s.node->normalize_position(s);
  e.node->normalize_position(e);
  edit_context ec{v, ctx, act};
  const bool covers_root = s == root_start && e == root_end;
  if (covers_root) {
    // `result` still names the old start, but with the root now childless finish_removal answers
    // with the start of its new empty text instead.
    ops::delete_nodes(v, ctx, act, root, 0, root->children.size());
  } else if (start.node == end.node) {
    node* n = start.node;
    if (n->is_text()) {
      html::text* t = static_cast<html::text*>(n);
      // In a text of length 4, the range 0 to 4 removes the node and perhaps its inline parents,
      // while 1 to 3 deletes two characters and keeps the node.
      if (start.linear_pos() <= 0 && end.linear_pos() >= t->length())
        result = ec.remove_whole_node(t);
      else
        result = ops::delete_text(v, ctx, act, t, start.linear_pos(), end.linear_pos());
    } else {
      element* el = static_cast<element*>(n);
      if (start.linear_pos() < 1 && end.linear_pos() >= el->children.size())
        result = ec.remove_whole_node(el);
      else
        ops::delete_nodes(v, ctx, act, el, start.linear_pos(), end.linear_pos());
    }
  } else {
    node* common = common_ancestor(start.node, end.node);
    // An invalid bookmark tells the caller that nothing was removed, as no split has happened yet.
    if (!common || !common->is_descendant_of(root, true)) return bookmark();
    if (start.node->is_text() && end.node->is_text()) {
      element* tbs = block_of(v, start.node);
      element* tbe = block_of(v, end.node);
      // True when one block encloses the whole range, so no blocks need joining and the cut can be
      // closed inside the base.
      if (tbs && tbe && common->is_descendant_of(tbs, true) && common->is_descendant_of(tbe, true)) {
        element* base = split_to_common_base(v, ctx, act, start, end, true);
        if (!base->is_descendant_of(root, true)) return bookmark();
        if (start.linear_pos() != end.linear_pos())
          ops::delete_nodes(v, ctx, act, base, start.linear_pos(), end.linear_pos());
        // The deletion closes the gap at the start index, so what stood before and after the range
        // now meets there.
        result = join_at(v, ctx, act, base, start.linear_pos(), nullptr, prefer_forward);
      } else if (tbs && tbe) {
        ops::split_up_to(v, ctx, act, end, tbe, true, nullptr, nullptr, end.after);
        ops::split_up_to(v, ctx, act, start, tbs, false, nullptr, &end, start.after);
        dump_block(v, "first", tbs);
        dump_block(v, "second", tbe);
        EDIT_CHECK(end.node == tbe);
        const int from = end.linear_pos();
        // What follows the end is taken out first and held in this list, since its block is
        // deleted further down. With "ab|cd" and "ef|gh" in two paragraphs the tail is "gh"; put
        // in after "ab" and joined, it leaves one paragraph "abgh" with the caret at 2.
        node_list tail;
        if (from < tbe->children.size()) {
          tail = node_list(tool::slice<tool::handle<node>>(tbe->children)(from, tbe->children.size()));
          ops::delete_nodes(v, ctx, act, tbe, from, tbe->children.size());
        }
        element* scope = common->parent_element() ? common->parent_element() : static_cast<element*>(common);
        remove_nodes_between(v, ctx, act, scope, start, end);
        const int at = start.linear_pos();
        if (tail.size()) ops::insert_nodes_at(v, ctx, act, tbs, at, tail);
        // Deletes the last block and then the parents this leaves blank, such as a list whose only
        // item was joined away. The common ancestor stays: when the last block is itself that
        // ancestor, it encloses the first one and the loop does not run.
        for (node* n = tbe; n && n != common && n->parent_element();) {
          element* p = n->parent_element();
          ops::delete_node(v, ctx, act, n);
          n = ops::is_blank_element(p) ? p : nullptr;
        }
        tbs->drop_layout(v);
        result = join_at(v, ctx, act, tbs, at, nullptr, prefer_forward);
      }
    } else if (common->is_element()) {
      // At least one end stands on an element rather than in a text. Both sides are cut up to the
      // common ancestor and its children in between go.
      element* c = static_cast<element*>(common);
      ops::split_up_to(v, ctx, act, end, c, end.after, nullptr, nullptr, end.after);
      ops::split_up_to(v, ctx, act, start, c, start.after, nullptr, &end, start.after);
      if (start.linear_pos() < end.linear_pos())
        ops::delete_nodes(v, ctx, act, c, start.linear_pos(), end.linear_pos());
      c->drop_layout(v);
      result = join_at(v, ctx, act, c, start.linear_pos(), nullptr, prefer_forward);
    }
  }
  return finish_removal(v, ctx, act, result, !prefer_forward);
}

}  // namespace behavior
}  // namespace html
