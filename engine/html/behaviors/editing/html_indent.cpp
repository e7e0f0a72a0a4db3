/*
 * Moves the blocks of a selected range one level in or out and answers whether such a command
 * applies. The range functions check the boundary, put the ends in order, collect the outermost
 * blocks and only then open a history step in which each block is changed through recorded
 * operations. Indenting is done here, by nesting, retagging or quoting, while moving out is left
 * to outdent_block. The can_ checks collect blocks the same way but change nothing.
 */
#include "engine/html/behaviors/editing/html_indent.h"

#include "engine/html/behaviors/editing/html_block_walk.h"
#include "engine/html/behaviors/editing/html_edit_ops.h"
#include "engine/html/behaviors/editing/html_list_format.h"
#include "engine/html/behaviors/editing/html_undo_stack.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

bool has_tag(const element* e, int t) { return e && e->tag.val() == t; }

// The outermost blocks of the range: their block containers, or the blocks
// themselves.
element_list outer_blocks(view* v, editing_ctx& ctx, bookmark start, bookmark end, bool containers) {
  element_list out;
  each_block(
      v, ctx, start, end,
      [&](element* block, bool& skip) {
        element* e = containers ? block_container_of(block, false) : block;
        if (is_movable_block(ctx, e)) out.push(e);
        skip = true;
        return false;
      },
      false);
  drop_nested_elements(out);
  return out;
}

// With items A and B in a UL, indenting B appends it to the list that ends A, or to a new UL made
// at A's end. A first item has no LI before it and is left as it is. The handle keeps the element
// alive between its removal and its insertion, when no parent holds it.
void indent_element(view* v, editing_ctx& ctx, action& act, bool single, element* e) {
  const tool::handle<element> hold(e);
  if (has_tag(e, tag::T_LI)) {
    element* prev = e->prev_element_sibling();
    if (!has_tag(prev, tag::T_LI)) return;
    element* last = prev->last_element_child();
    // The nested list takes the tag of the list the item leaves.
    const tag_id list_tag = prev->parent_element()->tag;
    ops::delete_node(v, ctx, act, e);
    element* target = last;
    if (!is_list_element(last)) {
      const tool::handle<element> made = new element(list_tag);
      ops::insert_node(v, ctx, act, prev, prev->children.size(), made);
      target = made;
    }
    ops::insert_node(v, ctx, act, target, target->children.size(), e);
    return;
  }
  if (e->is_text_block() && !has_tag(e, tag::T_BLOCKQUOTE) && single) {
    ops::change_tag(v, ctx, act, e, tag_id(tag::T_BLOCKQUOTE));
    return;
  }
  element* parent = e->parent_element();
  EDIT_CHECK(parent);
  // The index is read before the removal, since the element has no place afterwards. It is clamped
  // because a removal can also join the texts on both sides and so shorten the child list by more
  // than one.
  const int at = e->index();
  const tool::handle<element> quote = new element(tag_id(tag::T_BLOCKQUOTE));
  ops::delete_node(v, ctx, act, e);
  ops::insert_node(v, ctx, act, parent, tool::min(at, parent->children.size()), quote);
  ops::insert_node(v, ctx, act, quote, 0, e);
}

}  // namespace

// True does not mean that something changed: a DD and the first item of a list come back true
// untouched. The single flag lets a lone text block be retagged in place, where one of several is
// wrapped.
bool indent_block(view* v, editing_ctx& ctx, action& act, element* e, bool single) {
  if (has_tag(e, tag::T_DD)) return true;
  if (has_tag(e, tag::T_DT)) return ops::change_tag(v, ctx, act, e, tag_id(tag::T_DD));
  indent_element(v, ctx, act, single, e);
  return true;
}

bool indent_range(view* v, undo_stack& history, bookmark start, bookmark end) {
  history.cancel_composition(v);
  editing_ctx& ctx = history.context();
  if (!in_one_boundary(v, ctx, start, end)) return false;
  if (end < start) std::swap(start, end);
  // The list holds the blocks before the item moves detach them from their
  // lists, so the order of the walk stays.
  const element_list elements = outer_blocks(v, ctx, start, end, true);
  if (!elements.size()) return false;
  history.transact(v, tool::make_slice(u"indent"), [&](action& act) {
    for (const tool::handle<element>& e : elements) indent_block(v, ctx, act, e, elements.size() == 1);
    return true;
  });
  return true;
}

bool unindent_range(view* v, undo_stack& history, bookmark start, bookmark end) {
  history.cancel_composition(v);
  editing_ctx& ctx = history.context();
  if (!in_one_boundary(v, ctx, start, end)) return false;
  if (end < start) std::swap(start, end);
  const element_list items = outer_blocks(v, ctx, start, end, false);
  if (!items.size()) return false;
  // Only the first block is tested here; can_unindent puts stricter conditions to each of them.
  if (ctx.boundary_of(v, items[0]) == items[0]->parent_element()) return false;
  return history.transact(v, tool::make_slice(u"unindent"), [&](action& act) {
    // Last to first keeps the order with fewer splits. With B and C of the list A, B, C selected,
    // C goes out behind the list; B is then the last item and lands between the list and C.
    for (int i = items.size() - 1; i >= 0; --i) outdent_block(v, ctx, act, items[i]);
    return true;
  });
}

element* outdent_for_break(view* v, editing_ctx& ctx, action& act, element* e) {
  element* parent = e->parent_element();
  // outdent_block needs a grandparent to move into, so an element without one is turned down
  // before its tags are looked at.
  if (!parent || !parent->parent_element()) return nullptr;
  const bool item = has_tag(e, tag::T_LI) && is_list_element(parent);
  const bool term = (has_tag(e, tag::T_DT) || has_tag(e, tag::T_DD)) && has_tag(parent, tag::T_DL);
  if (item || term || has_tag(parent, tag::T_BLOCKQUOTE)) return outdent_block(v, ctx, act, e);
  return nullptr;
}

// Narrower than indent_range, which also quotes plain blocks and turns a DT into a DD.
bool can_indent(view* v, editing_ctx& ctx, bookmark anchor, bookmark caret) {
  if (!in_one_boundary(v, ctx, anchor, caret)) return false;
  const element_list list = outer_blocks(v, ctx, anchor, caret, true);
  if (!list.size()) return false;
  for (const tool::handle<element>& e : list)
    if (!has_tag(e, tag::T_LI) || e->element_index() == 0) return false;
  return true;
}

bool can_unindent(view* v, editing_ctx& ctx, bookmark anchor, bookmark caret) {
  if (!in_one_boundary(v, ctx, anchor, caret)) return false;
  const element_list list = outer_blocks(v, ctx, anchor, caret, false);
  if (!list.size()) return false;
  element* root = ctx.boundary_of(v, list[0]);
  // An LI in a UL in BODY passes, as neither the item nor its parent is the boundary; a P directly
  // in BODY fails.
  for (const tool::handle<element>& e : list)
    if (e == root || e->parent_element() == root || ctx.boundary_of(v, e) != root) return false;
  return true;
}

bool blocks_share_parent(view* v, editing_ctx& ctx, bookmark anchor, bookmark caret) {
  bool result = false;
  element* first_parent = nullptr;
  // Kept apart from first_parent so that a null layout parent still counts as the first one met.
  // With no text block in the range the result stays false.
  bool met = false;
  each_block(
      v, ctx, anchor, caret,
      [&](element* block, bool& skip) {
        if (!block->is_text_block()) return false;
        skip = true;
        element* up = block->layout_parent();
        if (!met) {
          met = true;
          first_parent = up;
          result = true;
          return false;
        }
        if (up != first_parent) {
          result = false;
          return true;
        }
        return false;
      },
      false);
  return result;
}

}  // namespace html::behavior
