// What kind of box an element makes: inline or block, table part or not,
// displayed, visible up to an ancestor, a formatting root. Every answer is
// read from the element's used style for the view.
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_airborn.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

thread_local element* layer_root = nullptr;

bool styled_for(view* v, const element* e) { return &used_style_of(v, e) != null_style(); }

// Before the element has a used style its tag's layout type stands for the
// display: block-like tags are block-level, inline-block tags atomic.
bool tag_block_level(const element* e) {
  switch (tag::type_of(e->tag)) {
    case tag::TYPE_BLOCK:
    case tag::TYPE_TABLE:
    case tag::TYPE_ROW_GROUP:
    case tag::TYPE_ROW:
    case tag::TYPE_CELL: return true;
    default: return false;
  }
}

// The element's own visibility as the walks test it: a visible style, or
// a popup whatever its style says.
bool shown(view* v, const element* e) { return used_style_of(v, e).layout().visibility == 0 || e->state.is_popup(); }

bool opaque(view* v, const element* e) {
  if (!shown(v, e)) return false;
  const opacity_v o = used_style_of(v, e).opacity;
  return !o.is_defined() || o._v != 0;
}

bool displayed(view* v, const element* e) { return !used_style_of(v, e).layout().is_collapsed(); }

// The walk from the element up through owners and parents: true when the
// test holds at every element before the ancestor, a popup or (for the
// opacity walk) the layer being drawn.
template <class Test>
bool holds_up_to(view* v, const element* from, const element* ancestor, bool stop_at_layer, Test test) {
  tool::handle<element> cur(const_cast<element*>(from));
  while (cur) {
    if (cur.ptr() == ancestor || cur->state.is_popup()) return true;
    if (stop_at_layer && cur.ptr() == layer_root) return true;
    if (!test(v, cur.ptr())) return false;
    cur = cur->layout_parent();
  }
  return true;
}

}  // namespace

element* element::current_layer_root() { return layer_root; }
void element::set_current_layer_root(element* e) { layer_root = e; }

int element::float_kind(view* v) const { return used_style_of(v, this).layout().float_code; }

int element::float_side(view* v) const { return used_style_of(v, this).layout().float_side(); }

bool element::is_out_of_flow(view* v) const {
  // A lifted element is out of the flow unless its record says the flow
  // keeps its place.
  if (const airborn_ctx* a = airborn(); a && a->kind != AIRBORN_IN_FLOW) return true;
  const int p = used_style_of(v, this).layout().position;
  return p >= 2 && p <= 4;
}

bool element::flows_inline(view* v) const {
  if (!styled_for(v, this)) return !tag_block_level(this);
  return kw::display(used_style_of(v, this).layout().display) == kw::display::inline_ && float_kind(v) == 0 &&
         !is_out_of_flow(v);
}

style* element::mark_style(view* v, node*, uint32_t mark_value) {
  const mark_set marks = mark_set_of_id(mark_value);
  if (marks.is_empty()) return used_style(v);
  const tool::handle<style> s = compute_style_for_marks(v, marks);
  return s ? s.ptr() : used_style(v);
}

namespace {

// How deep the search for a block inside nested inline boxes goes: deeper
// than any page's inline markup, short of the tree builder's nesting.
constexpr int split_search_depth = 32;

bool splits_at(view* v, const element* e, int depth);

// A child that puts a block in the flow of the inline that holds it.
bool breaks_inline(view* v, const node* n, int depth) {
  if (!n->is_element()) return false;
  const element* k = static_cast<const element*>(n);
  const layout_values& ks = used_style_of(v, k).layout();
  if (ks.is_collapsed() || ks.float_code != 0 || k->is_out_of_flow(v)) return false;
  switch (kw::display(ks.display)) {
    case kw::display::block:
    case kw::display::list_item:
    case kw::display::table: return true;
    case kw::display::inline_: return splits_at(v, k, depth + 1);
    default: return false;
  }
}

bool splits_at(view* v, const element* e, int depth) {
  if (depth > split_search_depth || !styled_for(v, e)) return false;
  const layout_values& s = used_style_of(v, e).layout();
  // A relative inline splits as a static one does: its offsets move its
  // parts and the blocks between them (element::split_inline_shift).
  if (kw::display(s.display) != kw::display::inline_ || (s.position != 0 && s.position != 1) || s.flow != 0 ||
      !e->flows_inline(v))
    return false;
  const css_content* pc = e->generated_content();
  if (pc && pc->generated) return false;
  for (const tool::handle<node>& c : e->children)
    if (breaks_inline(v, c.ptr(), depth)) return true;
  // A ::before or ::after displayed as a block splits the inline as a
  // child block does.
  if (pc && ((pc->before && breaks_inline(v, pc->before.ptr(), depth)) ||
             (pc->after && breaks_inline(v, pc->after.ptr(), depth))))
    return true;
  return false;
}

// Whether a block in the flow stands after c (before it, without `after`)
// in the content of p, which holds c as a child, as its ::before or
// ::after or as the text its "content" makes. The content runs ::before,
// the children, ::after: a ::before displayed as a block stands before
// every child and the ::after, one of ::after after them all.
bool block_beside(view* v, const element* p, const node* c, bool after) {
  const css_content* pc = p->generated_content();
  const element* first = pc ? pc->before.ptr() : nullptr;
  const element* last = pc ? pc->after.ptr() : nullptr;
  // The generated text is the whole of its element's content.
  if (pc && c == pc->generated.ptr()) return false;
  const int count = p->children.size();
  int at;
  if (first && c == first)
    at = -1;
  else if (last && c == last)
    at = count;
  else {
    at = c->index();
    if (at < 0 || at >= count || p->children[at].ptr() != c) return false;
  }
  if (after) {
    for (int i = at + 1; i < count; ++i)
      if (breaks_inline(v, p->children[i].ptr(), 0)) return true;
    return last && c != last && breaks_inline(v, last, 0);
  }
  for (int i = at - 1; i >= 0; --i)
    if (breaks_inline(v, p->children[i].ptr(), 0)) return true;
  return first && c != first && breaks_inline(v, first, 0);
}

}  // namespace

bool element::splits_around_block(view* v) const { return splits_at(v, this, 0); }

bool element::continues_past_block(view* v, const node* n, bool after) const {
  if (!n || !splits_around_block(v)) return false;
  for (const node* c = n; c && c != this; c = c->parent_element()) {
    const element* p = c->parent_element();
    if (!p) return false;
    if (block_beside(v, p, c, after)) return true;
  }
  return false;
}

bool element::is_inline_level(view* v) const {
  if (!styled_for(v, this)) return !tag_block_level(this);
  const layout_values& s = used_style_of(v, this).layout();
  switch (kw::display(s.display)) {
    case kw::display::inline_: return s.position <= 1;
    case kw::display::inline_block:
    case kw::display::inline_table: return true;
    default: return false;
  }
}

bool element::is_block_level(view* v) const {
  if (!styled_for(v, this)) return tag_block_level(this);
  switch (kw::display(used_style_of(v, this).layout().display)) {
    case kw::display::block:
    case kw::display::table:
    case kw::display::table_cell:
    case kw::display::list_item: return true;
    default: return float_kind(v) != 0 || is_out_of_flow(v);
  }
}

bool element::is_atomic_inline_in_view() const {
  view* v = get_view();
  return v && is_atomic_inline(v);
}

bool element::has_element_parent() const {
  const element* p = layout_parent();
  return p && p->is_element();
}

bool element::is_block_box(view* v) const {
  const layout_values& s = used_style_of(v, this).layout();
  if (!s.is_collapsed() && kw::display(s.display) != kw::display::inline_) return true;
  return float_kind(v) != 0 || is_out_of_flow(v);
}

bool element::is_table_row_display(view* v) const {
  const style& s = used_style_of(v, this);
  return keyword_code<kw::display>(s.display) == kw::display::table_row || style_code(s.flow.code) == 11;
}

bool element::is_table_display(view* v) const {
  const auto d = keyword_code<kw::display>(used_style_of(v, this).display);
  return d == kw::display::table || d == kw::display::inline_table;
}

bool element::is_inline_table_display(view* v) const {
  return keyword_code<kw::display>(used_style_of(v, this).display) == kw::display::inline_table;
}

bool element::is_table_cell_display(view* v) const {
  return keyword_code<kw::display>(used_style_of(v, this).display) == kw::display::table_cell;
}

bool element::is_visible_opaque(view* v) const { return opaque(v, this); }
bool element::is_displayed(view* v) const { return displayed(v, this); }

bool element::is_visible_to(view* v, element* ancestor) const { return holds_up_to(v, this, ancestor, false, shown); }

bool element::is_visible_in(view* v) const { return shown(v, this); }

bool element::collapses_white_space(view* v) const {
  return style_code(used_style_of(v, this).white_space) == int(kw::white_space::normal);
}
bool element::is_opaque_to(view* v, element* ancestor) const { return holds_up_to(v, this, ancestor, true, opaque); }
bool element::is_displayed_to(view* v, element* ancestor) const {
  return holds_up_to(v, this, ancestor, false, displayed);
}

bool element::is_formatting_root(view* v) const {
  switch (tag.val()) {
    case tag::T_HTML:
    case tag::T_BODY:
    case tag::T_FIELDSET:
    case tag::T_FRAGMENT: return true;
    default: break;
  }
  const layout_values& s = used_style_of(v, this).layout();
  if (tool::max(int(s.overflow_x), int(s.overflow_y)) > 0) return true;
  if (s.float_code != 0) return true;
  if (kw::display(s.display) == kw::display::inline_block) return true;
  if (state.is_popup()) return true;
  if (s.position > 0) return true;
  if (is_table_cell()) return true;
  const element* lp = layout_parent();
  if (!lp) return false;
  const int flow = used_style_of(v, lp).layout().flow;
  return flow != 0 && flow != 10;
}

}  // namespace html
