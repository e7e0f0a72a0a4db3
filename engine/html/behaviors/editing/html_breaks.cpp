/*
 * Splits blocks and puts new paragraphs, line breaks or a ready-made element at the caret. The
 * commands run their work in a transact callback: the selection goes first, then the tree around
 * the remaining caret picks the edit. Both insert_break and split_paragraph can reach
 * break_in_action, which tries its cases in a fixed order, so an earlier case hides a later one.
 * Tree changes go through the recording ops. Pending updates are flushed before the caret is
 * walked or set, and a callback that answers false fails its step.
 */
#include "engine/html/behaviors/editing/html_breaks.h"

#include "engine/html/behaviors/editing/html_actions_stack.h"
#include "engine/html/behaviors/editing/html_block_walk.h"
#include "engine/html/behaviors/editing/html_edit_ops.h"
#include "engine/html/behaviors/editing/html_indent.h"
#include "engine/html/behaviors/editing/html_insert_row.h"
#include "engine/html/behaviors/editing/html_remove_range.h"
#include "engine/html/behaviors/editing/html_span_format.h"
#include "engine/html/behaviors/editing/html_typed_text.h"
#include "engine/html/behaviors/editing/html_undo_stack.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

// The containers a break does not split: the run after the caret moves
// into a new P inside them instead.
bool is_break_container(const element* e) {
  // Built once, on the first call, so that later calls compare plain symbol values instead of
  // looking names up.
  static const tool::array<int> tags = [] {
    tool::array<int> out;
    for (const char* n : {"td", "th", "blockquote", "caption", "address", "fieldset", "legend", "ol", "ul", "dl",
                          "menu", "dir", "pre", "table"})
      out.push(tag::symbol_of(tool::make_slice(n), true).val());
    return out;
  }();
  for (int t : tags)
    if (e->tag.val() == t) return true;
  return false;
}

// Judged by the tag's model alone, not by layout: insert_element asks this about an element that
// need not be in the tree yet.
bool is_block_level_tag(tag_id t) {
  const int model = tag::type_of(t);
  return model == TAG_MODEL_BLOCK || model == TAG_MODEL_TABLE || model == TAG_MODEL_SECTION || model == TAG_MODEL_ROW ||
         model == TAG_MODEL_CELL;
}

element* element_of(const bookmark& p) {
  return p.node->is_element() ? static_cast<element*>(p.node.ptr()) : p.node->parent_element();
}

element* block_level_of(view* v, node* n) {
  if (n->is_element() && static_cast<element*>(n)->is_block_level(v)) return static_cast<element*>(n);
  return n->find_parent(v);
}

bool is_table_row(const node* n) { return n->is_element() && static_cast<const element*>(n)->tag.val() == tag::T_TR; }

// The selection removed first, in the step: the caret it leaves.
bookmark remove_selection(view* v, editing_ctx& ctx, action& act, bookmark start, bookmark end) {
  // A collapsed caret passes through with nothing recorded. A selection made backwards has its
  // ends swapped, so that remove_range gets them in document order.
  if (start == end) return start;
  if (end < start) std::swap(start, end);
  return remove_range(v, ctx, act, start, end, false);
}

// A new block beside B (as its first or last child when B is the root),
// holding an empty text where the caret can stand.
tool::handle<element> add_following_block(view* v, editing_ctx& ctx, action& act, element* b, bool after) {
  tool::handle<element> n = sibling_block_for(b);
  n->append_child(new html::text(tool::slice<char16_t>()), nullptr);
  // A sibling of the root would lie outside the edited content, so there the new block goes
  // inside. Elsewhere, with b at index 2, a following block lands at 3 and a preceding one at 2,
  // which pushes b to 3.
  if (b == ctx.root() || !b->parent_element()) {
    ops::insert_node(v, ctx, act, b, after ? b->children.size() : 0, n);
  } else {
    element* parent = b->parent_element();
    ops::insert_node(v, ctx, act, parent, b->index() + (after ? 1 : 0), n);
  }
  return n;
}

// A P holding one space beside a block-level element.
bookmark add_spaced_paragraph(view* v, editing_ctx& ctx, action& act, element* at, bool after) {
  element* parent = at->parent_element();
  // Without a parent there is no side to insert at; the check throws before this function records
  // anything.
  EDIT_CHECK(parent);
  const tool::handle<element> p = new element(tag_id(tag::T_P));
  p->append_child(new html::text(tool::ustring(u" ")), nullptr);
  ops::insert_node(v, ctx, act, parent, at->index() + (after ? 1 : 0), p);
  return first_text_position(p);
}

}  // namespace

bookmark break_position(view* v, element* root, const bookmark& p) {
  element* e = element_of(p);
  if (!e) return bookmark();
  // The caret cannot stand inside an atomic element, so the break applies before or after it, as
  // at_end tells. The root is exempt, since a place beside it is outside the editor.
  if (e->is_caret_atomic() && e != root) return e->this_position(p.at_end());
  const int t = e->tag.val();
  if (t == tag::T_TBODY || t == tag::T_THEAD || t == tag::T_TFOOT) return bookmark();
  return p;
}

bool is_pre_caret_position(view* v, editing_ctx& ctx, const bookmark& p) {
  if (!p.valid() || !ctx.is_caret_position(v, p)) return false;
  // The text block itself must be the PRE; one further up the tree does not count.
  element* tb = text_block_of(v, p.node);
  return tb && tb->tag.val() == tag::T_PRE;
}

element* empty_text_block_at(view* v, const bookmark& p) {
  if (!p.valid()) return nullptr;
  element* tb = text_block_of(v, p.node);
  if (!tb) return nullptr;
  // At a BR, comments and white space beside it are tolerated, because is_blank_element overlooks
  // them.
  if (p.node->is_br()) return ops::is_blank_element(tb) ? tb : nullptr;
  if (!p.node->is_text()) return nullptr;
  if (tb->children.size() != 1 || tb->children[0].ptr() != p.node.ptr()) return nullptr;
  const html::text* t = static_cast<html::text*>(p.node.ptr());
  // As the sole child, "" and " " count as empty, while two spaces do not.
  return t->length() == 0 || (t->length() == 1 && tool::is_space(t->chars[0])) ? tb : nullptr;
}

// For a cell holding "ab", an inline B and a TABLE, with the caret after "a": the split gives "a",
// "b", B, TABLE and p at 1. The run is then i = 1 up to j = 3, and the cell ends as "a", P("b",
// B), TABLE.
element* break_block(view* v, editing_ctx& ctx, action& act, element* e, bookmark& p) {
  ops::split_up_to(v, ctx, act, p, e, false, nullptr, nullptr, p.after);
  EDIT_CHECK(p.node.ptr() == e);
  e->normalize_position(p);
  const int i = tool::min(tool::max(0, p.linear_pos()), e->children.size());
  int j = i;
  while (j < e->children.size()) {
    node* c = e->children[j];
    if (c->is_element() && static_cast<element*>(c)->is_block_level(v)) break;
    ++j;
  }
  if (v && v->is_debug_mode()) e->debug_print("break_block");
  // The handles are copied before the deletion, as they keep the nodes alive while no child list
  // holds them.
  const tool::array<tool::handle<node>> moved(tool::slice<tool::handle<node>>(e->children)(i, j));
  if (i < j) ops::delete_nodes(v, ctx, act, e, i, j);
  // The run moves by recorded steps, so that undo and redo never find a
  // node in two child lists.
  const tool::handle<element> para = new element(tag_id(tag::T_P));
  // With no run to move, the P still needs a text for the caret to stand in.
  if (!moved.size()) para->append_child(new html::text(tool::slice<char16_t>()), nullptr);
  ops::insert_node(v, ctx, act, e, i, para);
  if (moved.size()) ops::insert_nodes_at(v, ctx, act, para, 0, moved);
  p = para->start_position(v);
  return para;
}

bool break_in_action(view* v, editing_ctx& ctx, action& act, bookmark start, bookmark end) {
  bookmark p = remove_selection(v, ctx, act, start, end);
  if (!p.valid()) return false;
  element* root = ctx.root();
  p = break_position(v, root, p);
  if (!p.valid()) return false;
  element* b = block_level_of(v, p.node);
  // The block has to lie within its own content boundary, itself included; otherwise nothing is
  // broken and the step fails.
  if (!b || !b->is_descendant_of(ctx.boundary_of(v, b), true)) return false;
  // Where the break made a new block (or moved one) the caret goes to its
  // first caret position; a split puts it at the end of the left part, and
  // the forward step takes it into the right one.
  bool placed = false;
  element* emptied = nullptr;
  auto place_in = [&](element* e) {
    p = first_text_position(e);
    placed = true;
  };
  if (is_pre_caret_position(v, ctx, p) && ops::insert_text(v, ctx, act, p, tool::make_slice(u"\n"))) {
    // The inserted line feed has already moved p behind itself, so no forward step may follow.
    placed = true;
  } else if ((emptied = empty_text_block_at(v, p)) && outdent_for_break(v, ctx, act, emptied)) {
    // An outdent that answers false falls through to the cases below, which then treat the block
    // as an ordinary empty one.
    place_in(emptied);
  } else if (p == b->end_position(v) || p == b->start_position(v)) {
    // The end is asked first: in a block whose start and end coincide, the new block goes after
    // it.
    place_in(add_following_block(v, ctx, act, b, p == b->end_position(v)));
  } else if (p == b->last_caret_position(v) || empty_text_block_at(v, p) || p == b->first_caret_position(v)) {
    // These compare caret positions instead of raw ends, which can differ, for example when the
    // text sits inside inline elements. An empty block again counts as its end.
    const bool after = p == b->last_caret_position(v) || empty_text_block_at(v, p);
    if (is_break_container(b))
      place_in(break_block(v, ctx, act, b, p));
    else if (!(b->is_horizontal_flow() && !b->is_text_block()))  // a row of blocks takes no new one
      place_in(add_following_block(v, ctx, act, b, after));
  } else if (p.node->is_element() && static_cast<element*>(p.node.ptr())->is_block_level(v) &&
             (p.node->is_start_position(p) || p.node->is_end_position(p))) {
    p = add_spaced_paragraph(v, ctx, act, static_cast<element*>(p.node.ptr()), p.node->is_end_position(p));
    placed = true;
  } else if (is_break_container(b)) {
    place_in(break_block(v, ctx, act, b, p));
  } else if (b != ctx.boundary_of(v, b)) {
    // Reached with the caret in the middle of a block that is no break container. A block that is
    // itself the boundary is left whole and the caret just steps forward.
    const tool::handle<node> right = ops::split_element_at(v, ctx, act, p, b);
    if (right && right->is_element()) {
      element* r = static_cast<element*>(right.ptr());
      r->ensure_layout(v);
      // The caret goes to the end of the left part: the forward step takes
      // it into the right one.
      p = last_text_position(b);
      // A right part that opens with a block, or with insignificant white space, has no line of
      // its own for the caret. A T_TEXT element is put first to supply one.
      if (!r->is_text_block() && r->children.size() && is_block_container_tag(r->tag.val())) {
        node* first = r->children[0];
        const bool blank_text = first->is_text() && first->is_insignificant();
        // Both answers are taken before the deletion below, since first may leave the tree there.
        const bool block = first->is_element() && static_cast<element*>(first)->is_block_level(v);
        if (blank_text) ops::delete_node(v, ctx, act, first);
        if (blank_text || block) {
          const tool::handle<element> line = new element(tag_id(tag::T_TEXT));
          ops::insert_node(v, ctx, act, r, 0, line);
          p = line->this_position(false);
        }
      }
    }
  }
  if (v) v->flush_updates();
  // The forward step is skipped when the caret was already placed; otherwise it would slip past
  // the new spot. If the step finds no stop, the selection stays as it was, yet the break counts
  // as done.
  if (placed || ctx.move_caret(v, p, CARET_FORWARD_STEP)) ctx.set_selection(v, p, bookmark());
  return true;
}

bool insert_break(view* v, undo_stack& history, bookmark start, bookmark end) {
  if (start == end && start.valid() && is_table_row(start.node)) return insert_row(v, history, start);
  history.cancel_composition(v);
  return history.transact(v, tool::make_slice(u"insert break"),
                          [&](action& act) { return break_in_action(v, history.context(), act, start, end); });
}

bool split_paragraph(view* v, undo_stack& history, bookmark start, bookmark end) {
  if (start == end && start.valid() && is_table_row(start.node)) return insert_row(v, history, start);
  history.cancel_composition(v);
  editing_ctx& ctx = history.context();
  return history.transact(v, tool::make_slice(u"split paragraph"), [&](action& act) {
    bookmark p = remove_selection(v, ctx, act, start, end);
    if (!p.valid()) return false;
    // The container is looked up after the removal, because the removal may have changed the
    // blocks around the caret.
    element* k = inline_container(element_of(p), ctx.root());
    if (!k || !k->is_descendant_of(ctx.root(), true)) return false;
    // A paragraph-like block breaks as Enter does, in this step and at the
    // position the removal left.
    if (is_paragraph_tag(k->tag.val())) return break_in_action(v, ctx, act, p, p);
    element* made = nullptr;
    // At either edge nothing has to move, so an empty P becomes the last or first child of k. When
    // both edges are the same position, it goes last.
    if (p == k->last_caret_position(v) || p == k->first_caret_position(v)) {
      const bool last = p == k->last_caret_position(v);
      const tool::handle<element> para = new element(tag_id(tag::T_P));
      para->append_child(new html::text(tool::slice<char16_t>()), nullptr);
      ops::insert_node(v, ctx, act, k, last ? k->children.size() : 0, para);
      made = para;
    } else {
      made = break_block(v, ctx, act, k, p);
    }
    if (v) v->flush_updates();
    ctx.set_selection(v, first_text_position(made), bookmark());
    return true;
  });
}

bool insert_soft_break(view* v, undo_stack& history, bookmark start, bookmark end) {
  editing_ctx& ctx = history.context();
  // Only the start decides, before any selection is removed. The composition is cancelled in this
  // branch because insert_element does it for the other one.
  if (is_pre_caret_position(v, ctx, start)) {
    history.cancel_composition(v);
    return history.transact(v, tool::make_slice(u"insert text"), [&](action& act) {
      bookmark p = remove_selection(v, ctx, act, start, end);
      if (!p.valid() || !ops::insert_text(v, ctx, act, p, tool::make_slice(u"\n"))) return false;
      if (v) v->flush_updates();
      ctx.set_selection(v, p, bookmark());
      return true;
    });
  }
  const tool::handle<element> br = new element(tag_id(tag::T_BR));
  return insert_element(v, history, start, end, br);
}

bool insert_element(view* v, undo_stack& history, bookmark start, bookmark end, element* e) {
  history.cancel_composition(v);
  // Keeps the element alive through a refusal, when no tree has taken it over.
  const tool::handle<element> hold(e);
  editing_ctx& ctx = history.context();
  return history.transact(v, tool::make_slice(u"insert element"), [&](action& act) {
    bookmark p = remove_selection(v, ctx, act, start, end);
    if (!p.valid()) return false;
    element* target = nullptr;
    if (is_block_level_tag(e->tag)) {
      // The nearest container of blocks: a paragraph around the caret is
      // split, the element goes between its halves.
      target = block_container_of(p.node, false);
      // With the caret in a P inside a DIV, the P is found first and the climb goes on to the DIV,
      // so that the split below cuts the P. The climb stops at the boundary, which must not be
      // split.
      while (target && target->is_text_block() && target != ctx.boundary_of(v, target) && target->parent_element())
        target = block_container_of(target->parent_element(), false);
    } else {
      target = p.node->parent_element();
    }
    if (!target || !target->is_descendant_of(ctx.root(), true)) return false;
    // Afterwards p stands in target between the two halves, which is the slot the element takes.
    ops::split_up_to(v, ctx, act, p, target, false, nullptr, nullptr, p.after);
    EDIT_CHECK(p.node.ptr() == target);
    target->normalize_position(p);
    ops::insert_node(v, ctx, act, target, tool::min(p.linear_pos(), target->children.size()), e);
    p = e->last_caret_position(v);
    if (v) v->flush_updates();
    // The element may offer no caret stop of its own, so the caret moves on to the next one. This
    // has to follow the flush.
    if (!ctx.is_caret_position(v, p)) ctx.move_caret(v, p, CARET_FORWARD_STEP);
    ctx.set_selection(v, p, bookmark());
    return true;
  });
}

}  // namespace html::behavior
