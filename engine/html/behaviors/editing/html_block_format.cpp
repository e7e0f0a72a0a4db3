#include "engine/html/behaviors/editing/html_block_format.h"

#include "engine/html/behaviors/editing/html_block_walk.h"
#include "engine/html/behaviors/editing/html_edit_ops.h"
#include "engine/html/behaviors/editing/html_list_format.h"
#include "engine/html/behaviors/editing/html_remove_range.h"
#include "engine/html/behaviors/editing/html_undo_stack.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

void in_order(bookmark& start, bookmark& end) {
  if (end < start) std::swap(start, end);
}

}  // namespace

bool wrap_range_in_element(view* v, editing_ctx& ctx, action& act, bookmark& start, bookmark& end, element* wrapper) {
  element* base = split_to_common_base(v, ctx, act, start, end, false);
  if (!start.node->is_element() || start.node != end.node || start.after || !end.after || start.node.ptr() != base)
    return false;
  if (v) v->refresh(ctx.root(), true);
  base->drop_layout(v);
  base->normalize_position(end);
  ops::wrap_nodes(v, ctx, act, base, start.linear_pos(), end.linear_pos(), wrapper);
  if (v) v->flush_updates();
  start = first_text_position(wrapper);
  end = last_text_position(wrapper);
  return true;
}

void apply_block_to_element(view* v, editing_ctx& ctx, action& act, element* e, tag_id t, bool single) {
  const tool::handle<element> hold(e);
  element* prev = e->prev_element_sibling();
  if (prev && prev->tag.val() == t.val()) {
    ops::delete_node(v, ctx, act, e);
    ops::insert_node(v, ctx, act, prev, prev->children.size(), e);
    return;
  }
  if (e->is_text_block() && e->tag.val() != t.val() && single) {
    ops::change_tag(v, ctx, act, e, t);
    return;
  }
  element* parent = e->parent_element();
  EDIT_CHECK(parent);
  const int at = e->index();
  const tool::handle<element> wrapper = new element(t);
  ops::delete_node(v, ctx, act, e);
  ops::insert_node(v, ctx, act, parent, tool::min(at, parent->children.size()), wrapper);
  ops::insert_node(v, ctx, act, wrapper, 0, e);
}

bool apply_block(view* v, undo_stack& history, bookmark start, bookmark end, tag_id t) {
  history.cancel_composition(v);
  if (!start.valid() || !end.valid()) return false;
  editing_ctx& ctx = history.context();
  element* boundary = ctx.boundary_at(v, start);
  if (boundary != ctx.boundary_at(v, end)) return false;
  in_order(start, end);
  if (block_container_of(start.node, false) == boundary) {
    return history.transact(v, tool::make_slice(u"wrap block"), [&](action& act) {
      const tool::handle<element> wrapper = new element(t);
      if (!wrap_range_in_element(v, ctx, act, start, end, wrapper)) return false;
      ctx.set_selection(v, end, start);
      return true;
    });
  }
  element_list elements;
  each_block(
      v, ctx, start, end,
      [&](element* block, bool& skip) {
        element* e = block_container_of(block, false);
        if (is_movable_block(ctx, e) && e->is_descendant_of(boundary, false)) {
          skip = true;
          elements.push(e);
        }
        return false;
      },
      false);
  drop_nested_elements(elements);
  if (!elements.size()) return false;
  return history.transact(v, tool::make_slice(u"apply block"), [&](action& act) {
    for (const tool::handle<element>& e : elements) apply_block_to_element(v, ctx, act, e, t, elements.size() == 1);
    return true;
  });
}

element* reset_block_element(view* v, editing_ctx& ctx, action& act, element* e, tag_id t) {
  element* c = e->parent_element();
  element* g = c ? c->parent_element() : nullptr;
  if (!c || !g) return nullptr;
  const tool::handle<element> hold(e);
  const tool::handle<element> first_parent(c);
  tag_id n = e->tag;
  if (e->tag.val() == t.val()) {
    c = e;
    g = e->parent_element();
    n = tag_id(tag::T_P);
  } else if (c->tag.val() == t.val()) {
    n = tag_id(tag::T_P);
  }
  // An element of the tag stays where it stands; a child of one leaves it
  // for the grandparent, after, before or where it was.
  if (c != e) {
    const bool last = is_last_in_parent(e), first = !last && is_first_in_parent(e);
    const int former = e->index();
    ops::delete_node(v, ctx, act, e);
    const int at = last ? c->index() + 1 : first ? c->index() : former;
    ops::insert_node(v, ctx, act, g, tool::min(tool::max(0, at), g->children.size()), e);
  }
  if (n.val() != e->tag.val()) ops::change_tag(v, ctx, act, e, n);
  for (element* x = first_parent; x && x != ctx.root() && x->parent_element() && ops::is_blank_element(x);) {
    element* up = x->parent_element();
    ops::delete_node(v, ctx, act, x);
    x = up;
  }
  return e;
}

namespace {

element_list reset_targets(view* v, editing_ctx& ctx, bookmark start, bookmark end, tag_id t) {
  element_list found;
  each_block(
      v, ctx, start, end,
      [&](element* block, bool&) {
        element* stop = ctx.boundary_of(v, block);
        for (element* x = block; x && x != stop; x = x->parent_element())
          if (x->tag.val() == t.val() && is_movable_block(ctx, x)) {
            found.push(x);
            break;
          }
        return false;
      },
      false);
  drop_nested_elements(found);
  return found;
}

}  // namespace

bool range_in_block(view* v, editing_ctx& ctx, bookmark start, bookmark end, tag_id t) {
  return reset_targets(v, ctx, start, end, t).size() > 0;
}

bool reset_block(view* v, undo_stack& history, bookmark start, bookmark end, tag_id t) {
  history.cancel_composition(v);
  editing_ctx& ctx = history.context();
  if (!in_one_boundary(v, ctx, start, end)) return false;
  in_order(start, end);
  const element_list items = reset_targets(v, ctx, start, end, t);
  if (!items.size()) return false;
  return history.transact(v, tool::make_slice(u"reset block"), [&](action& act) {
    for (int i = items.size() - 1; i >= 0; --i) reset_block_element(v, ctx, act, items[i], t);
    return true;
  });
}

bool morph_blocks(view* v, editing_ctx& ctx, action* act, tag_id t, bool apply) {
  element_list targets;
  each_block(
      v, ctx, ctx.anchor(), ctx.caret(),
      [&](element* block, bool& skip) {
        element* e = block_container_of(block, true);
        if (e && e->is_text_block() && has_inline_content_only(v, e) &&
            (is_movable_block(ctx, e) || e == ctx.boundary_of(v, e))) {
          skip = true;
          if (e->tag.val() != t.val() && !(targets.size() && targets.last() == e)) targets.push(e);
        }
        return false;
      },
      true);
  if (!apply) return targets.size() > 0;
  EDIT_CHECK(act);
  for (int i = targets.size() - 1; i >= 0; --i) {
    element* e = targets[i];
    element* b = ctx.boundary_of(v, e);
    if (e == b) {
      const tool::handle<element> wrapper = new element(t);
      const tool::array<tool::handle<node>> moved = e->children.copy();
      ops::delete_nodes(v, ctx, *act, e, 0, e->children.size());
      ops::insert_node(v, ctx, *act, e, 0, wrapper);
      ops::insert_nodes_at(v, ctx, *act, wrapper, 0, moved);
    } else if (e->is_anonymous()) {
      const tool::array<tool::handle<node>> moved = e->children.copy();
      if (!moved.size()) continue;
      element* p = moved[0]->parent_element();
      EDIT_CHECK(p);
      const int at = moved[0]->index();
      const tool::handle<element> wrapper = new element(t);
      for (int k = moved.size() - 1; k >= 0; --k) ops::delete_node(v, ctx, *act, moved[k]);
      ops::insert_node(v, ctx, *act, p, at, wrapper);
      ops::insert_nodes_at(v, ctx, *act, wrapper, 0, moved);
    } else {
      ops::change_tag(v, ctx, *act, e, t);
    }
  }
  if (v) v->flush_updates();
  return true;
}

bool morph_blocks_step(view* v, undo_stack& history, tag_id t) {
  history.cancel_composition(v);
  return history.transact(v, tool::make_slice(u"morph blocks"),
                          [&](action& act) { return morph_blocks(v, history.context(), &act, t, true); });
}

bool pull_element(view* v, undo_stack& history, element* e) {
  history.cancel_composition(v);
  if (!e || !e->parent_element()) return false;
  tool::ustring name(u"pull <");
  name += tool::ustring(tag::symbol_name(e->tag)).chars();
  name += tool::make_slice(u"> element");
  editing_ctx& ctx = history.context();
  const tool::handle<element> hold(e);
  return history.transact(v, name.chars(), [&](action& act) {
    const std::pair<bookmark, bookmark> range = ops::unwrap_element(v, ctx, act, e);
    if (v) v->flush_updates();
    bookmark first = range.first, last = range.second;
    if (first.node && first.node->is_element()) first = first_text_position(first.node);
    if (last.node && last.node->is_element()) last = last_text_position(last.node);
    ctx.set_selection(v, last, first);
    return true;
  });
}

}  // namespace html::behavior
