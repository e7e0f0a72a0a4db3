/*
 * Replaces a range of the document by text as part of an undo step. insert_text_action opens the
 * step and passes the selection to insert_typed_text, which first tries to grow the last typing or
 * to add a table row. Otherwise it removes the range, finds or makes a place where text may stand,
 * and inserts line by line, splitting or cloning the enclosing block at each break. The bookmark
 * `t` carries the position through these stages, and the formatting that was pending is laid over
 * the inserted range last.
 */
#include "engine/html/behaviors/editing/html_typed_text.h"

#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/editing/html_actions_stack.h"
#include "engine/html/behaviors/editing/html_edit_check.h"
#include "engine/html/behaviors/editing/html_edit_events.h"
#include "engine/html/behaviors/editing/html_edit_ops.h"
#include "engine/html/behaviors/editing/html_insert_row.h"
#include "engine/html/behaviors/editing/html_pending_spans.h"
#include "engine/html/behaviors/editing/html_remove_range.h"
#include "engine/html/behaviors/editing/html_span_format.h"
#include "engine/html/behaviors/editing/html_undo_stack.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/view/html_view.h"

namespace html {
namespace behavior {

namespace {

int model_of(const element* e) { return tag::type_of(e->tag); }
bool is_list(const element* e) { return is_list_tag(e->tag.val()); }
element* element_of(const bookmark& p) { return p.node->nearest_element(); }

// The lines of a text: a separator at the very end opens no further line.
std::vector<tool::slice<char16_t>> lines_of(tool::slice<char16_t> text) {
  // The result holds at least one line: empty text gives one empty line, and the caller reads
  // lines[0]. The text a, CR, LF, b, LF gives the lines a and b, the CR LF counting as one
  // separator.
  std::vector<tool::slice<char16_t>> out;
  uint32_t from = 0;
  for (uint32_t i = 0; i < text.length; ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    out.push_back(text(from, i));
    if (text[i] == u'\r' && i + 1 < text.length && text[i + 1] == u'\n') ++i;
    from = i + 1;
  }
  if (from < text.length || out.empty()) out.push_back(text(from, text.length));
  return out;
}

bool in_preformatted_block(view* v, editing_ctx& ctx, const bookmark& p) {
  if (!p.valid() || !ctx.is_caret_position(v, p)) return false;
  const element* tb = text_block_of(v, p.node);
  return tb && tb->tag.val() == tag::T_PRE;
}

// The block that takes the text at `p`, moving `p` out of tables, rows
// and lists onto the level beside them.
element* text_block_at(view* v, editing_ctx& ctx, bookmark& p, element* container) {
  // Each pass either answers or moves `p` out of the element and looks again from there; the guard
  // bounds the walk. `p` may have moved even when the answer is null.
  for (int guard = 0; p.valid() && guard < 1000; ++guard) {
    element* s = element_of(p);
    if (s == container) {
      if (!p.node->is_text()) p = ops::end_of(container);
      return container;
    }
    const int model = model_of(s);
    if (model == TAG_MODEL_TABLE || model == TAG_MODEL_SECTION || model == TAG_MODEL_ROW) {
      p = s->this_position(true);
      continue;
    }
    // A position leaves a list only from its very start or end, to the side it stands on. Between
    // two items there is no such side, and the answer is null with `p` left there.
    if ((model == TAG_MODEL_INLINE_BLOCK || model == TAG_MODEL_BLOCK || model == TAG_MODEL_CELL) && is_list(s)) {
      if (p.node.ptr() == s && s->is_start_position(p))
        p = s->this_position(false);
      else if (p.node.ptr() == s && s->is_end_position(p))
        p = s->this_position(true);
      else
        return nullptr;
      continue;
    }
    const int content = tag::content_model_of(s->tag);
    if ((model == TAG_MODEL_INLINE_BLOCK || model == TAG_MODEL_BLOCK || model == TAG_MODEL_CELL) &&
        (content == TAG_CONTENT_FLOW || content == TAG_CONTENT_INLINE))
      return s;
    if (model == TAG_MODEL_INLINE || model == TAG_MODEL_INLINE_BLOCK) return text_block_of(v, p.node);
    p = s->this_position(true);
  }
  return nullptr;
}

// Changes `p` only when it answers true. From the start or end of an element the position goes
// just before or behind that element, provided that the element it then stands in is a block
// container.
bool step_out_to_text_container(bookmark& p) {
  if (!p.node->is_element()) return false;
  element* e = static_cast<element*>(p.node.ptr());
  bookmark candidate;
  if (e->is_start_position(p))
    candidate = e->this_position(false);
  else if (e->is_end_position(p))
    candidate = e->this_position(true);
  else
    return false;
  if (!candidate.valid() || !is_block_container_tag(element_of(candidate)->tag.val())) return false;
  p = candidate;
  return true;
}

bool needs_text_block(view* v, editing_ctx& ctx, const bookmark& p) {
  if (ctx.is_caret_position(v, p) || !p.node->is_element()) return false;
  element* e = static_cast<element*>(p.node.ptr());
  if (!e->is_block_level(v) || ops::holds_inline_content(v, e)) return false;
  const element* parent = e->parent_element();
  node* prev = e->prev_sibling();
  const bool first = !e->prev_element_sibling() && (!prev || (prev->is_text() && prev->is_insignificant()));
  return !(first && parent && is_block_container_tag(parent->tag.val()));
}

// A new empty text at (e, k) or the text beside it: the position to type at.
bookmark text_at_slot(view* v, editing_ctx& ctx, action& act, element* e, int k) {
  // Reusing a neighbouring text avoids putting an empty one beside it; the text before the slot
  // wins over the one at it. Otherwise `k` is brought into range and an empty text goes in.
  if (k > 0 && k <= e->children.size() && e->children[k - 1]->is_text()) return ops::end_of(e->children[k - 1]);
  if (k >= 0 && k < e->children.size() && e->children[k]->is_text()) return ops::start_of(e->children[k]);
  tool::handle<html::text> empty = new html::text(tool::slice<char16_t>());
  ops::insert_node(v, ctx, act, e, tool::limit(k, 0, e->children.size()), empty);
  return ops::start_of(empty);
}

}  // namespace

element* nearest_block(element* e, element* until) {
  for (; e; e = e->parent_element()) {
    if (e == until) return until;
    const int model = model_of(e);
    if (model == TAG_MODEL_BLOCK || model == TAG_MODEL_CELL) return e;
  }
  return nullptr;
}

element* inline_container(element* e, element* until) {
  for (; e; e = e->parent_element()) {
    if (e == until) return e;
    const int model = model_of(e);
    if (model == TAG_MODEL_INLINE_BLOCK || model == TAG_MODEL_BLOCK || model == TAG_MODEL_CELL) {
      // A list ends the search with null, since text must not land directly in it; a block whose
      // content model is neither flow nor inline is passed over and the search goes on upwards.
      if (is_list(e)) return nullptr;
      const int content = tag::content_model_of(e->tag);
      if (content == TAG_CONTENT_FLOW || content == TAG_CONTENT_INLINE) return e;
    }
  }
  return nullptr;
}

tool::handle<element> sibling_block_for(const element* e) {
  int t = tag::T_P;
  if (e->tag.val() == tag::T_DD) t = tag::T_DT;
  if (e->tag.val() == tag::T_DT) t = tag::T_DD;
  if (e->tag.val() == tag::T_LI) t = tag::T_LI;
  return new element(tag_id(t));
}

bool insert_typed_text(view* v, undo_stack& history, pending_spans& pending, action& act, bookmark start, bookmark end,
                       tool::slice<char16_t> text) {
  history.cancel_composition(v);
  editing_ctx& ctx = history.context();
  element* root = ctx.root();
  if (!root || !start.valid() || !end.valid() || !start.node->is_descendant_of(root, false) ||
      !end.node->is_descendant_of(root, false))
    return false;
  // Growing the last typing is tried only for a plain caret in a text: pending formatting has to
  // be laid over the new text alone, which takes the long way below.
  if (start == end && start.node->is_text() && pending.is_empty() && ctx.is_caret_position(v, start)) {
    bookmark at = start;
    if (history.fold_typing(v, at, text)) return true;
  }
  if (start == end && (start.at_row_start() || start.at_row_end())) return insert_row(v, history, start);
  // Copied before the clearing, because the spans are applied only once the text is in place.
  const pending_spans chosen = pending;
  ctx.set_selection(v, bookmark(), bookmark());
  pending.clear();
  act.reason = text.length == 1 ? EDIT_REASON_NONE : EDIT_REASON_INSERT_TEXT;
  if (start != end) {
    if (end < start) swap(start, end);
    start = end = remove_range(v, ctx, act, start, end, false);
    EDIT_CHECK(start.valid());
  }
  bookmark t = start;
  const std::vector<tool::slice<char16_t>> lines = lines_of(text);
  if (in_preformatted_block(v, ctx, t)) {
    // Line breaks go in as LF between lines, so CR LF comes out as one LF and a final separator is
    // dropped.
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].length) ops::insert_text(v, ctx, act, t, lines[i]);
      if (i + 1 < lines.size()) ops::insert_text(v, ctx, act, t, tool::make_slice(u"\n"));
    }
  } else {
    const bool more = lines.size() > 1;
    if (t.node->is_br()) {
      element* br = static_cast<element*>(t.node.ptr());
      t = text_at_slot(v, ctx, act, br->parent_element(), br->index() + (t.after ? 1 : 0));
    }
    element* container = ctx.boundary_at(v, t);
    element* block = text_block_at(v, ctx, t, container);
    EDIT_CHECK(t.valid());
    if (step_out_to_text_container(t)) {
      EDIT_CHECK(t.node->is_element());
      t = text_at_slot(v, ctx, act, static_cast<element*>(t.node.ptr()), t.linear_pos());
    } else if (needs_text_block(v, ctx, t)) {
      element* e = static_cast<element*>(t.node.ptr());
      tool::handle<element> nb = sibling_block_for(e);
      tool::handle<html::text> empty = new html::text(tool::slice<char16_t>());
      nb->append_child(empty, nullptr);
      const int at = e->is_start_position(t) ? e->index() : e->index() + 1;
      ops::insert_node(v, ctx, act, e->parent_element(), at, nb);
      t = ops::start_of(empty);
    } else if (t.node->is_element()) {
      t = text_at_slot(v, ctx, act, static_cast<element*>(t.node.ptr()), t.linear_pos());
    } else if (more && block == container) {
      // The line loop splits up to the parent of the block it finds. With text directly in the
      // container that would split the container itself, so its content is first wrapped in one
      // block.
      EDIT_CHECK(t.node->is_text());
      element* p = t.node->parent_element();
      ops::wrap_nodes(v, ctx, act, container, 0, container->children.size(), sibling_block_for(p));
    }
    bookmark first = t;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].length) ops::insert_text(v, ctx, act, t, lines[i]);
      // Start of the new text, reckoned back from `t`, which stands behind it, before a split
      // moves `t` on: three characters typed at offset 4 leave `t` at 7, and 7 - 3 = 4.
      if (i == 0) first = t.node->is_text() ? bookmark(t.node, t.linear_pos() - int(lines[0].length), false) : t;
      if (i + 1 == lines.size()) break;
      element* c = inline_container(element_of(t), container);
      if (!c || !c->parent_element()) continue;
      bool split = false;
      bookmark tracked = t;
      bookmark at = t;
      ops::split_up_to(v, ctx, act, at, c->parent_element(), true, &split, &tracked, false);
      if (split) {
        // The text after the break starts the next block.
        element* next = c->next_element_sibling();
        t = next ? text_at_slot(v, ctx, act, next, 0) : tracked;
      } else {
        // Nothing was split, so a clone of the block is put behind it, with an empty text for the
        // next line to go into.
        tool::handle<element> nb = c->clone_element(true, false);
        tool::handle<html::text> empty = new html::text(tool::slice<char16_t>());
        nb->append_child(empty, nullptr);
        ops::insert_node(v, ctx, act, c->parent_element(), c->index() + 1, nb);
        t = ops::start_of(empty);
      }
    }
    // The cast to int matters: with an empty list the loop starts at -1 and does not run. The ends
    // each call hands back are carried over to the next one, and removal comes before application.
    for (int i = int(chosen.tag_lists_to_remove().length) - 1; i >= 0; --i) {
      bookmark s = first, e = t;
      remove_spans_from_range(v, ctx, act, s, e, chosen.tag_lists_to_remove()[i], span_attributes());
      first = s;
      t = e;
    }
    for (int i = int(chosen.tags_to_apply().length) - 1; i >= 0; --i) {
      bookmark s = first, e = t;
      apply_span_to_range(v, ctx, act, s, e, chosen.tags_to_apply()[i], span_attributes());
      first = s;
      t = e;
    }
  }
  if (v) v->update(true);
  // Caret behind the new text, no anchor: the selection dropped above is set again only now that
  // the changes are done.
  ctx.set_selection(v, t, bookmark());
  return true;
}

bool insert_text_action(view* v, undo_stack& history, pending_spans& pending, tool::slice<char16_t> text) {
  editing_ctx& ctx = history.context();
  // Without an anchor the range is collapsed at the caret, which makes start equal end and opens
  // the way to folding and row insertion.
  const bookmark anchor = ctx.anchor(), caret = ctx.caret();
  return history.transact(v, tool::make_slice(u"insert text"), [&](action& act) {
    return insert_typed_text(v, history, pending, act, anchor.valid() ? anchor : caret, caret, text);
  });
}

}  // namespace behavior
}  // namespace html
