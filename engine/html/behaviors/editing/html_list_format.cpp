/*
 * Turns the blocks of a range into list items, takes items out of their lists, and moves single
 * elements out one level. The public entry points cancel the composition, check the boundary and
 * open a history step; the _selection functions do the work inside it and return false to have it
 * taken back. Both rely on outdent_block, which picks the element's new tag and place and then
 * clears away emptied containers. Tree changes go through the recorded operations, and handles
 * keep elements alive while they are out of the tree.
 */
#include "engine/html/behaviors/editing/html_list_format.h"

#include "engine/html/behaviors/editing/html_actions_stack.h"
#include "engine/html/behaviors/editing/html_block_walk.h"
#include "engine/html/behaviors/editing/html_edit_ops.h"
#include "engine/html/behaviors/editing/html_undo_stack.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

bool has_tag(const element* e, int t) { return e && e->tag.val() == t; }

// With no element sibling on the side asked for, the adjacent child node decides: nothing there or
// insignificant text makes an edge. An LI with only white space around it in its UL is therefore
// both first and last.
bool is_edge(const element* e, bool last) {
  if (last ? e->next_element_sibling() : e->prev_element_sibling()) return false;
  const element* p = e->parent_element();
  const int i = e->index() + (last ? 1 : -1);
  if (!p || i < 0 || i >= p->children.size()) return true;
  const node* n = p->children[i];
  return n->is_text() && n->is_insignificant();
}

// The item of a list of the tag that holds the element, below the root.
element* item_of_list(element* e, element* root, tag_id list) {
  for (; e && e != root; e = e->parent_element()) {
    const element* p = e->parent_element();
    if (!p || p->tag.val() != list.val()) continue;
    if (list.val() == tag::T_DL ? has_tag(e, tag::T_DD) || has_tag(e, tag::T_DT) : has_tag(e, tag::T_LI)) return e;
  }
  return nullptr;
}

// The index is given in terms of the target's children and clamped after the removal, which may
// have changed their number. Giving the index of a child puts the element in front of that child.
void move_to(view* v, editing_ctx& ctx, action& act, element* e, element* into, int at) {
  const tool::handle<element> hold(e);
  ops::delete_node(v, ctx, act, e);
  ops::insert_node(v, ctx, act, into, tool::min(tool::max(0, at), into->children.size()), e);
}

// Nested-list move: e is an item of `parent`, a list inside the item
// `grand` of an outer list.
void leave_nested_list(view* v, editing_ctx& ctx, action& act, element* e, element* parent, element* grand) {
  element* outer = grand->parent_element();
  const tool::handle<node> new_list = ops::split_node(v, ctx, act, bookmark(parent, e->index(), true));
  EDIT_CHECK(new_list);
  const tool::handle<node> new_item = ops::split_node(v, ctx, act, bookmark(grand, new_list->index(), true));
  EDIT_CHECK(new_item);
  const tool::handle<element> hold(e);
  ops::delete_node(v, ctx, act, new_list);
  ops::delete_node(v, ctx, act, e);
  // The new item stands right behind the outer one, so its index is the place between the two.
  ops::insert_node(v, ctx, act, outer, new_item->index(), e);
  element* rest = static_cast<element*>(new_list.ptr());
  ops::insert_node(v, ctx, act, e, e->children.size(), rest);
  if (ops::is_blank_element(rest)) ops::delete_node(v, ctx, act, rest);
  element* item = static_cast<element*>(new_item.ptr());
  // The parent is tested first because an item that is already out of the tree needs no second
  // removal.
  if (item->parent_element() && ops::is_blank_element(item)) ops::delete_node(v, ctx, act, item);
}

}  // namespace

bool is_list_element(const element* e) { return e && is_list_tag(e->tag.val()); }
bool is_first_in_parent(const element* e) { return is_edge(e, false); }
bool is_last_in_parent(const element* e) { return is_edge(e, true); }

// A child whose tag has model 0 does not count as a block, the same as an inline one.
bool has_block_child(const element* e) {
  for (const tool::handle<node>& c : e->children) {
    if (!c->is_element()) continue;
    const int model = tag::type_of(static_cast<element*>(c.ptr())->tag);
    if (model != TAG_MODEL_INLINE && model != 0) return true;
  }
  return false;
}

// The parent is read before the deletion, which cuts the link to it. The climb ends at the first
// element that still has content, at the editing root, or at one that has no parent.
void remove_blank_ancestors(view* v, editing_ctx& ctx, action& act, element* x) {
  while (x && x != ctx.root() && x->parent_element() && ops::is_blank_element(x)) {
    element* up = x->parent_element();
    ops::delete_node(v, ctx, act, x);
    x = up;
  }
}

element* outdent_block(view* v, editing_ctx& ctx, action& act, element* e) {
  element* parent = e->parent_element();
  element* grand = parent ? parent->parent_element() : nullptr;
  if (!parent || !grand) return nullptr;
  const tool::handle<element> hold(e);
  // Cleaning up has to start at the innermost container, but parent may be moved up to the
  // grandparent below, so the original is held separately.
  const tool::handle<element> start_parent(parent);
  if (has_tag(e, tag::T_BLOCKQUOTE)) {
    // Its own content goes out one level.
    if (e->is_text_block() || !has_block_child(e))
      ops::change_tag(v, ctx, act, e, tag_id(tag::T_P));
    else
      ops::unwrap_element(v, ctx, act, e);
    remove_blank_ancestors(v, ctx, act, start_parent);
    return e;
  }
  // The order of the tests matters: the first match decides the tag. Leaving a BLOCKQUOTE gives a
  // P whatever the element was, and content leaving an LI becomes an LI itself. Without a match
  // the element keeps its tag.
  int t = e->tag.val();
  if (has_tag(parent, tag::T_BLOCKQUOTE)) {
    t = tag::T_P;
  } else if (has_tag(parent, tag::T_LI)) {
    t = tag::T_LI;
  } else if (has_tag(e, tag::T_LI) && is_list_element(grand)) {
    t = tag::T_LI;
  } else if (has_tag(e, tag::T_LI) && is_list_element(grand->parent_element())) {
    leave_nested_list(v, ctx, act, e, parent, grand);
    remove_blank_ancestors(v, ctx, act, start_parent);
    return e;
  } else if (has_tag(e, tag::T_LI)) {
    t = has_block_child(e) ? tag::T_DIV : tag::T_P;
  } else if (has_tag(grand, tag::T_DD) || has_tag(grand, tag::T_DT)) {
    t = has_tag(grand, tag::T_DD) ? tag::T_DT : tag::T_DD;
    // The element stands in a container inside a DD or DT and must leave that DD or DT too, so
    // both levels shift up by one before the move.
    parent = grand;
    grand = grand->parent_element();
    if (!grand) return nullptr;
  } else if (has_tag(parent, tag::T_DD)) {
    t = tag::T_DT;
  } else if (has_tag(parent, tag::T_DT)) {
    t = tag::T_DD;
  } else if (has_tag(e, tag::T_DD) || has_tag(e, tag::T_DT)) {
    t = tag::T_P;
  }
  // An only child is both last and first; being tested as last, it goes behind the parent, which
  // is then removed if blank.
  if (is_last_in_parent(e)) {
    ops::delete_node(v, ctx, act, e);
    ops::insert_node(v, ctx, act, grand, parent->index() + 1, e);
  } else if (is_first_in_parent(e)) {
    move_to(v, ctx, act, e, grand, parent->index());
  } else {
    // e stands inside `parent` (or deeper, below a DD or DT): the parent
    // is split before the child that holds it.
    element* child = e;
    while (child && child->parent_element() != parent) child = child->parent_element();
    EDIT_CHECK(child);
    // For children A, e and C the split leaves A in the parent and e and C in the right half.
    // Placing e at the right half's index puts it between the two.
    const tool::handle<node> right = ops::split_node(v, ctx, act, bookmark(parent, child->index(), false));
    if (right) move_to(v, ctx, act, e, grand, right->index());
  }
  if (t != e->tag.val()) ops::change_tag(v, ctx, act, e, tag_id(t));
  remove_blank_ancestors(v, ctx, act, start_parent);
  return e;
}

bool apply_list_to_selection(view* v, editing_ctx& ctx, action& act, bookmark start, bookmark end, tag_id list,
                             const attribute_bag& atts) {
  // Cells are kept apart because they cannot become items themselves; they are used only when the
  // range gives no block that can be moved.
  element_list blocks, cells;
  each_block(
      v, ctx, start, end,
      [&](element* block, bool& skip) {
        element* c = block_container_of(block, false);
        if (!c || c == ctx.root()) return false;
        const int model = tag::type_of(c->tag);
        if ((model == TAG_MODEL_BLOCK || model == TAG_MODEL_TABLE) && is_movable_block(ctx, c)) {
          blocks.push(c);
          skip = true;
        } else if (model == TAG_MODEL_CELL) {
          cells.push(c);
          skip = true;
        }
        return false;
      },
      false);
  drop_nested_elements(blocks);
  if (!blocks.size()) {
    if (!cells.size()) return false;
    for (const tool::handle<element>& c : cells)
      blocks.push(ops::wrap_nodes_in(v, ctx, act, c, 0, c->children.size(), tag_id(tag::T_P), attribute_bag()));
  }
  // Items leave their old lists before any neighbour is looked up, since these moves change the
  // siblings and parents read below. An item that came out of a nested list may still be an LI
  // afterwards.
  for (int i = blocks.size() - 1; i >= 0; --i) {
    element* e = blocks[i];
    if (has_tag(e, tag::T_LI) || has_tag(e, tag::T_DT) || has_tag(e, tag::T_DD)) outdent_block(v, ctx, act, e);
  }
  element* first = blocks.first();
  element* last = blocks.last();
  element* target = nullptr;
  int k = 0;
  // Only a direct element sibling with the same tag is joined. A list in front takes the blocks at
  // its end, so k starts at its child count; one behind takes them from 0. The attributes passed
  // in go to a new list only.
  if (element* before = first->prev_element_sibling(); before && before->tag.val() == list.val()) {
    target = before;
    k = before->children.size();
  } else if (element* after = last->next_element_sibling(); after && after->tag.val() == list.val()) {
    target = after;
  } else {
    const tool::handle<element> made = new element(list);
    made->attributes = atts;
    // An item moved up goes into a list nested in the item before it -
    // unless that is a block of the selection itself, which the list is
    // about to take.
    element* prev = first->prev_element_sibling();
    bool prev_taken = false;
    for (const tool::handle<element>& b : blocks) prev_taken = prev_taken || b.ptr() == prev;
    if (has_tag(first, tag::T_LI) && prev && !prev_taken) {
      ops::insert_node(v, ctx, act, prev, prev->children.size(), made);
    } else {
      element* p = first->parent_element();
      EDIT_CHECK(p);
      ops::insert_node(v, ctx, act, p, first->index(), made);
    }
    target = made;
  }
  // A list that ended up inside a block it would take (the moves out of
  // other lists can put it there) refuses the step, which is then taken
  // back whole.
  for (const tool::handle<element>& e : blocks)
    if (target->is_descendant_of(e, true)) return false;
  // The blocks leave last first, so that each removal shifts no sibling
  // still to go; then they enter the list in order.
  for (int i = blocks.size() - 1; i >= 0; --i) ops::delete_node(v, ctx, act, blocks[i]);
  if (target->parent_element() == nullptr) return false;
  // Taking the blocks out may have shortened the target's child list, so the insertion place is
  // limited again.
  k = tool::min(k, target->children.size());
  for (const tool::handle<element>& e : blocks) {
    ops::insert_node(v, ctx, act, target, tool::min(k, target->children.size()), e);
    ++k;
    int t = tag::T_LI;
    // The position in the whole list decides, not the position in the selection: blocks appended
    // behind a DT and a DD get element indexes 2 and 3 and become DT and DD.
    if (list.val() == tag::T_DL) t = e->element_index() % 2 == 0 ? tag::T_DT : tag::T_DD;
    if (e->tag.val() != t) ops::change_tag(v, ctx, act, e, tag_id(t));
  }
  return true;
}

// A block counts when an item of such a list holds it at any depth below the root. Moving out last
// to first keeps the order, as in unindent_range.
bool remove_list_from_selection(view* v, editing_ctx& ctx, action& act, bookmark start, bookmark end, tag_id list) {
  element_list items;
  each_block(
      v, ctx, start, end,
      [&](element* block, bool& skip) {
        if (item_of_list(block, ctx.root(), list) && is_movable_block(ctx, block)) {
          items.push(block);
          skip = true;
        }
        return false;
      },
      false);
  if (!items.size()) return false;
  drop_nested_elements(items);
  for (int i = items.size() - 1; i >= 0; --i) outdent_block(v, ctx, act, items[i]);
  return true;
}

bool range_in_list(view* v, editing_ctx& ctx, bookmark start, bookmark end, tag_id list) {
  return each_block(
      v, ctx, start, end, [&](element* block, bool&) { return item_of_list(block, ctx.root(), list) != nullptr; },
      false);
}

// The result is false both for a range across boundaries, where no step is opened, and for a step
// that found nothing to turn into a list.
bool apply_list(view* v, undo_stack& history, bookmark start, bookmark end, tag_id list, const attribute_bag& atts) {
  history.cancel_composition(v);
  if (!in_one_boundary(v, history.context(), start, end)) return false;
  return history.transact(v, tool::make_slice(u"apply list"), [&](action& act) {
    return apply_list_to_selection(v, history.context(), act, start, end, list, atts);
  });
}

bool remove_list(view* v, undo_stack& history, bookmark start, bookmark end, tag_id list) {
  history.cancel_composition(v);
  if (!in_one_boundary(v, history.context(), start, end)) return false;
  return history.transact(v, tool::make_slice(u"remove list"), [&](action& act) {
    return remove_list_from_selection(v, history.context(), act, start, end, list);
  });
}

}  // namespace html::behavior
