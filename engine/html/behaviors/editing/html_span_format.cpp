/*
 * Puts formatting elements around a range and unwraps matching ones, or changes the pending
 * choices when the caret is collapsed. apply_span and remove_spans read the selection and run a
 * range form over it, or over each cell of a table selection. The range forms go block by block,
 * because a wrapper must stay inside one text block. In each block split_to_common_base turns the
 * range into whole children of one element, which are then wrapped or searched for spans. The
 * bookmarks passed by reference carry the new ends back, and the selection is set from them at the
 * end.
 */
#include "engine/html/behaviors/editing/html_span_format.h"

#include <vector>

#include "engine/html/behaviors/editing/html_edit_check.h"
#include "engine/html/behaviors/editing/html_edit_ops.h"
#include "engine/html/behaviors/editing/html_remove_range.h"
#include "engine/html/behaviors/editing/html_undo_stack.h"
#include "engine/html/dom/html_common_ancestors.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {
namespace behavior {

namespace {

// Block-level elements that merely hold inline content count too, so loose text beside other
// blocks is not passed over.
bool is_text_block_element(view* v, element* e) {
  return e->is_text_block() || (e->is_block_level(v) && ops::holds_inline_content(v, e));
}

// The first (last) text of an element's subtree: its start (end) is the
// first (last) caret position in it; the element's own edge without one.
bookmark first_caret_in(element* e) {
  tool::array<node*> pending;
  pending.push(e);
  while (pending.size()) {
    node* n = pending.pop();
    if (n->is_text()) return ops::start_of(n);
    if (!n->is_element()) continue;
    const element* el = static_cast<element*>(n);
    // Pushed last to first, so that the stack hands them out in document order and the first text
    // popped is the first in the subtree.
    for (int i = el->children.size() - 1; i >= 0; --i) pending.push(el->children[i]);
  }
  return ops::start_of(e);
}

bookmark last_caret_in(element* e) {
  tool::array<node*> pending;
  pending.push(e);
  while (pending.size()) {
    node* n = pending.pop();
    if (n->is_text()) return ops::end_of(n);
    if (!n->is_element()) continue;
    const element* el = static_cast<element*>(n);
    // The mirror image of first_caret_in: pushed first to last, so the last child is popped first.
    for (int i = 0; i < el->children.size(); ++i) pending.push(el->children[i]);
  }
  return ops::end_of(e);
}

// The text blocks below `common` in document order from `first` on, never
// descending into one.
std::vector<element*> text_blocks_from(view* v, element* common, element* first) {
  std::vector<element*> out;
  bool started = false;
  tool::array<element*> pending;
  pending.push(common);
  while (pending.size()) {
    element* e = pending.pop();
    if (e == first) started = true;
    // `common` itself is opened even when it is a text block, so it is never in the result.
    if (e != common && is_text_block_element(v, e)) {
      if (started) out.push_back(e);
      continue;
    }
    for (int i = e->children.size() - 1; i >= 0; --i)
      if (e->children[i]->is_element()) pending.push(static_cast<element*>(e->children[i].ptr()));
  }
  return out;
}

// has_value plays no part here; it only decides how strictly is_matching_span compares.
attribute_bag bag_of(const span_attributes& atts) {
  attribute_bag bag;
  for (const span_attribute& a : atts) bag.set(a.name, a.value);
  return bag;
}

void post_state_change(view* v, element* owner) {
  if (!v || !owner) return;
  event_behavior evt(owner, owner, EVENT_STATE_CHANGE, 0);
  v->post_event(evt, true);
}

// Both ends stand in the base, the start before a child and the end after
// one: the range is whole children of the base.
bool spans_children(const bookmark& s, const bookmark& e, const element* base) {
  return s.node->is_element() && s.node.ptr() == base && e.node.ptr() == base && !s.after && e.after;
}

}  // namespace

element* text_block_of(view* v, node* n) {
  if (element* tb = n->text_block_container()) return tb;
  // Loose inline content among the blocks of a cell or a division belongs
  // to that element: spans go around it there as in any text block.
  for (element* e = n->parent_element(); e; e = e->parent_element())
    if (e->is_block_level(v) || !e->parent_element()) return e;
  return nullptr;
}

bool is_matching_span(const element* e, tool::slice<tag_id> tags, const span_attributes& atts) {
  bool listed = false;
  for (const tag_id& t : tags) listed = listed || t.val() == e->tag.val();
  // An empty tag list matches nothing, whatever the attributes.
  if (!listed) return false;
  for (const span_attribute& a : atts) {
    const tool::ustring* value = e->attributes.value_of(a.name);
    // With b and strong listed and class "x" asked for, a b with class "x" and an id matches,
    // while a b without a class does not. If has_value is false, carrying the attribute is enough.
    if (!value || (a.has_value && !(*value == a.value))) return false;
  }
  return true;
}

bool wrap_span_in_text_block(view* v, editing_ctx& ctx, action& act, bookmark& start, bookmark& end, tag_id t,
                             const span_attributes& atts) {
  // No lift: the wrapper goes inside the shared parent, so formatting part of an existing span
  // nests within it and does not cut it up.
  element* base = split_to_common_base(v, ctx, act, start, end, false);
  // A false answer comes after the split, so the tree and both bookmarks may already have changed.
  if (!spans_children(start, end, base)) return false;
  if (v) v->refresh_area(ctx.root(), gool::geom::rect_t<int>());
  base->drop_layout(v);
  // Turns "after child n" into "before child n + 1", which makes the end an exclusive index. For
  // "bc" selected in "abcd" the split gives three texts, and the range 1 to 2 wraps the middle
  // one.
  end.node->normalize_position(end);
  if (start.pos.val() >= end.pos.val()) return false;
  element* w = ops::wrap_nodes_in(v, ctx, act, base, start.pos.val(), end.pos.val(), t, bag_of(atts));
  if (v) v->update(false);
  // The ends move to caret positions inside the wrapper, so a following command starts from within
  // the new span.
  start = first_caret_in(w);
  end = last_caret_in(w);
  return true;
}

bool apply_span_to_range(view* v, editing_ctx& ctx, action& act, bookmark& start, bookmark& end, tag_id t,
                         const span_attributes& atts) {
  EDIT_CHECK(start.valid() && end.valid());
  element* tb_start = text_block_of(v, start.node);
  element* tb_end = text_block_of(v, end.node);
  EDIT_CHECK(tb_start && tb_end);
  if (tb_start == tb_end) {
    // The answer of the wrapping is dropped: a range with nothing to wrap still counts as handled.
    wrap_span_in_text_block(v, ctx, act, start, end, t, atts);
    return true;
  }
  element* common = common_parent_element(start.node->nearest_element(), end.node->nearest_element());
  if (!common) common = start.node->nearest_element();
  // The ranges are all worked out before the first wrap, since each wrap splits nodes and moves
  // the ends it is given. From the middle of paragraph 1 to the middle of paragraph 3 they are:
  // start to the end of 1, all of 2, the beginning of 3 to end.
  std::vector<std::pair<bookmark, bookmark>> ranges;
  for (element* block : text_blocks_from(v, common, tb_start)) {
    const bool holds_end = end.node->is_descendant_of(block, true);
    ranges.push_back({start.node->is_descendant_of(block, true) ? start : first_caret_in(block),
                      holds_end ? end : last_caret_in(block)});
    if (holds_end) break;
  }
  // Cleared so that the loop can tell the first range, whose new start becomes the start of the
  // whole. `end` is overwritten on each pass and so finishes at the last range's new end.
  start = bookmark();
  for (auto& [s, e] : ranges) {
    EDIT_CHECK(s.valid() && e.valid());
    end = e;
    wrap_span_in_text_block(v, ctx, act, s, end, t, atts);
    if (!start.valid()) start = s;
  }
  return true;
}

void unwrap_matching_spans(view* v, editing_ctx& ctx, action& act, element* e, bookmark& start, bookmark& end,
                           tool::slice<tag_id> tags, const span_attributes& atts) {
  // When the element itself matches, it alone is unwrapped and its content is not searched.
  if (is_matching_span(e, tags, atts)) {
    const auto ends = ops::unwrap_element(v, ctx, act, e);
    start = ends.first;
    end = ends.second;
    return;
  }
  // The children in the range, the last first, at every depth; an explicit
  // list of the elements still being visited keeps deep trees off the stack.
  struct frame {
    element* el;
    int next, low;
  };
  start.node->normalize_position(start);
  end.node->normalize_position(end);
  std::vector<frame> frames{{e, end.pos.val() - 1, start.pos.val()}};
  // Going from the last child down keeps the remaining indexes right: unwrapping child 3 puts its
  // content at 3 and beyond, while children 0 to 2 stay where they are.
  while (!frames.empty()) {
    frame& f = frames.back();
    if (f.next < f.low || f.next >= f.el->children.size()) {
      frames.pop_back();
      continue;
    }
    // The index is lowered before the child is handled, so what an unwrapped span leaves in its
    // place is not visited again.
    node* c = f.el->children[f.next--];
    if (!c->is_element()) continue;
    element* child = static_cast<element*>(c);
    if (is_matching_span(child, tags, atts)) {
      const auto ends = ops::unwrap_element(v, ctx, act, child);
      start = ends.first;
      end = ends.second;
      continue;
    }
    // The two bookmarks double as working positions: normalised, they give the index range of all
    // the child's children for the next frame.
    start = ops::start_of(child);
    end = ops::end_of(child);
    start.node->normalize_position(start);
    end.node->normalize_position(end);
    // This may move the vector's storage, so `f` must not be used after it.
    frames.push_back({child, end.pos.val() - 1, start.pos.val()});
  }
}

bool remove_spans_in_text_block(view* v, editing_ctx& ctx, action& act, element* block, bookmark& start, bookmark& end,
                                tool::slice<tag_id> tags, const span_attributes& atts) {
  bookmark s = start, e = end;
  const auto inside = [&](node* n) {
    // The walk stops below the block, so the block itself never counts as a span.
    for (element* x = n->nearest_element(); x && x != block; x = x->parent_element())
      if (is_matching_span(x, tags, atts)) return true;
    return false;
  };
  // The elements of the block in document order.
  std::vector<element*> elements;
  tool::array<element*> pending;
  pending.push(block);
  while (pending.size()) {
    element* x = pending.pop();
    if (x != block) elements.push_back(x);
    for (int i = x->children.size() - 1; i >= 0; --i)
      if (x->children[i]->is_element()) pending.push(static_cast<element*>(x->children[i].ptr()));
  }
  const bool start_inside = inside(s.node);
  const bool end_inside = inside(e.node);
  bool found = start_inside;
  // An end outside any span is drawn in to the nearest one within the range. With "ab", a b
  // holding "cd", and "ef" in a paragraph, a selection from the middle of "ab" to the middle of
  // "ef" shrinks to exactly "cd", and the plain text around it is not split.
  if (!start_inside)
    for (element* x : elements)
      if (s < ops::start_of(x) && ops::start_of(x) < e && inside(x)) {
        s = first_caret_in(x);
        found = true;
        break;
      }
  if (end_inside)
    found = true;
  else
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
      if (ops::end_of(*it) < e && s < ops::end_of(*it) && inside(*it)) {
        e = last_caret_in(*it);
        found = true;
        break;
      }
  // Nothing has been split so far, so a block without matching spans leaves the tree as it was.
  if (!found) return false;
  // Ends that crossed while moving onto spans leave nothing to unwrap.
  if (!(s < e)) return false;
  // The lift matters here: with "d" selected in a b holding "cde", the b is cut into three and
  // only the middle one is unwrapped. Without it the base would be the b itself and the whole of
  // it would lose its formatting.
  element* base = split_to_common_base(v, ctx, act, s, e, true);
  if (!spans_children(s, e, base)) return false;
  if (v) v->refresh_area(ctx.root(), gool::geom::rect_t<int>());
  base->drop_layout(v);
  s.node->normalize_position(s);
  e.node->normalize_position(e);
  unwrap_matching_spans(v, ctx, act, base, s, e, tags, atts);
  // An end that stood outside the spans was only moved on the copy, so the caller's bookmark keeps
  // its place.
  if (start_inside) start = s;
  if (end_inside) end = e;
  if (v) v->update(false);
  return true;
}

bool remove_spans_from_range(view* v, editing_ctx& ctx, action& act, bookmark& start, bookmark& end,
                             tool::slice<tag_id> tags, const span_attributes& atts) {
  element* tb_start = text_block_of(v, start.node);
  element* tb_end = text_block_of(v, end.node);
  if (tb_start && tb_start == tb_end) {
    remove_spans_in_text_block(v, ctx, act, tb_start, start, end, tags, atts);
    return true;
  }
  element* common = common_parent_element(start.node->nearest_element(), end.node->nearest_element());
  // With no common parent or no block at the start there is nothing to walk, and the command still
  // counts as handled.
  if (!common || !tb_start) return true;
  for (element* block : text_blocks_from(v, common, tb_start)) {
    const bool holds_start = start.node->is_descendant_of(block, true);
    const bool holds_end = end.node->is_descendant_of(block, true);
    // Worked out block by block on copies; just the block holding an original end writes that end
    // back.
    bookmark s = holds_start ? start : first_caret_in(block);
    bookmark e = holds_end ? end : last_caret_in(block);
    remove_spans_in_text_block(v, ctx, act, block, s, e, tags, atts);
    if (holds_start) start = s;
    if (holds_end) {
      end = e;
      break;
    }
  }
  return true;
}

bool apply_span_at_caret(view* v, element* owner, pending_spans& pending, tag_id t) {
  if (pending.applies_any(tool::slice<tag_id>(&t, 1))) return false;
  // Opposite choices cancel out: if a removal of this tag is pending, dropping it is enough and no
  // tag is added.
  if (!pending.cancel_list_to_remove(t)) pending.add_tag_to_apply(t);
  post_state_change(v, owner);
  return true;
}

bool remove_spans_at_caret(view* v, element* owner, pending_spans& pending, tool::slice<tag_id> tags) {
  if (pending.removes_any(tags)) return false;
  // The same in reverse: a pending tag from the list is withdrawn, and the removal is recorded
  // only if there was none.
  if (!pending.cancel_tag_to_apply(tags)) pending.add_tag_list_to_remove(tags);
  post_state_change(v, owner);
  return true;
}

namespace {

// The ordered selection, or false at a collapsed caret.
bool selected_range(editing_ctx& ctx, bookmark& s, bookmark& e) {
  s = ctx.anchor();
  e = ctx.caret();
  // Only a valid caret equal to the anchor counts as collapsed. With an invalid end the answer is
  // true, and apply_span_to_range then throws on its check.
  if (e.valid() && s == e) return false;
  if (s.valid() && e.valid() && e < s) swap(s, e);
  return true;
}

// The cells of the owner's selection when it is a block of table cells
// over more than one row or column, in the selection's order; else none.
tool::array<tool::handle<element>> selected_cells(view* v, element* owner) {
  selection_ctx* sel = owner ? owner->get_selection() : nullptr;
  if (!sel || !sel->caret.valid() || sel->update_kind(v) != SELECTION_CELLS || !sel->table) return {};
  // The bounds are inclusive, so rows 1 to 1 with columns 2 to 2 are a single cell, which is
  // treated as an ordinary range.
  if (!(sel->rows.second > sel->rows.first || sel->columns.second > sel->columns.first)) return {};
  return sel->selected;
}

// Runs the range form over each selected cell's content, first to last
// caret position, or over the ordered selection; the selection then runs
// from the first range's new start to the last one's new end.
template <class F> void over_cells_or_range(view* v, undo_stack& history, bookmark s, bookmark e, const F& form) {
  editing_ctx& ctx = history.context();
  const tool::array<tool::handle<element>> cells = selected_cells(v, history.owner());
  if (cells.size()) {
    // Cleared so that the first cell's new start is the one kept, while `e` is replaced by each
    // cell in turn.
    s = bookmark();
    for (const tool::handle<element>& cell : cells) {
      bookmark first = cell->first_caret_position_inside(v);
      e = cell->last_caret_position_inside(v);
      form(first, e);
      if (!s.valid()) s = first;
    }
  } else {
    form(s, e);
  }
  // The caret comes first and the anchor second, so a selection made backwards runs forwards
  // afterwards.
  ctx.set_selection(v, e, s);
}

}  // namespace

bool apply_span(view* v, undo_stack& history, pending_spans& pending, action& act, tag_id t,
                const span_attributes& atts) {
  // Done before the selection is read, so the ends come from the document as the cancelled
  // composition leaves it.
  history.cancel_composition(v);
  editing_ctx& ctx = history.context();
  bookmark s, e;
  if (!selected_range(ctx, s, e)) {
    // The pending state is given the tag alone, so attributes would be lost at a collapsed caret.
    TOOL_ASSERT(atts.size() == 0);
    return apply_span_at_caret(v, history.owner(), pending, t);
  }
  over_cells_or_range(v, history, s, e,
                      [&](bookmark& a, bookmark& b) { apply_span_to_range(v, ctx, act, a, b, t, atts); });
  return true;
}

bool remove_spans(view* v, undo_stack& history, pending_spans& pending, action& act, tool::slice<tag_id> tags,
                  const span_attributes& atts) {
  history.cancel_composition(v);
  editing_ctx& ctx = history.context();
  bookmark s, e;
  // Here too only the tags are passed on; `atts` has no effect at a collapsed caret.
  if (!selected_range(ctx, s, e)) return remove_spans_at_caret(v, history.owner(), pending, tags);
  over_cells_or_range(v, history, s, e,
                      [&](bookmark& a, bookmark& b) { remove_spans_from_range(v, ctx, act, a, b, tags, atts); });
  return true;
}

}  // namespace behavior
}  // namespace html
