// Where positions stand in the view: the caret metrics of the text block
// that lays a position out, the caret bar and glyph box they give, and the
// boxes of ranges and of whole nodes built from them.
#include "engine/html/dom/html_bookmark.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_range_walk.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

using rect = gool::geom::rect_t<int>;

// The text block that lays out the position's node: the node itself when a
// position between an element's children names the block, else the
// nearest block container or row through owners.
element* caret_container(const bookmark& bm) {
  html::node* n = bm.node.ptr();
  element* e = n->is_element() ? static_cast<element*>(n) : n->parent_element();
  if (!e) return nullptr;
  if (e->is_text_block()) return e;
  return e->layout_container(true);
}

// A rectangle of the metrics' element in view coordinates. The flow's
// measures are in the element's content (less its scroll offset, as the
// text block answers its own caret rectangles); the element-wide form is
// in view coordinates already.
rect in_view(view* v, const caret_metrics& k, rect r) {
  if (k.source != 0) return r;
  r -= k.elem->content_scroll_offset();
  r += k.elem->view_position(v);
  return r;
}

}  // namespace

bool bookmark::get_caret_metrics(html::view* v, html::caret_metrics& out) const {
  if (!TOOL_ASSERT(valid())) return false;
  element* c = caret_container(*this);
  // A block may lay its text out by a class of its own (is_text_block
  // without being the flow's text block): it has no flow metrics.
  text_block* tb = c && c->is_text_block() ? dynamic_cast<text_block*>(c) : nullptr;
  return tb && tb->get_caret_metrics(v, *this, out);
}

gool::geom::rect_t<int> bookmark::caret_rect(html::view* v) const {
  html::caret_metrics k;
  if (get_caret_metrics(v, k) && k.elem) return in_view(v, k, k.bar_rect());
  // Such a block answers its caret rectangles itself, in its content.
  element* c = valid() ? caret_container(*this) : nullptr;
  if (!c || !c->is_text_block() || dynamic_cast<text_block*>(c)) return rect();
  k.source = 0;
  k.elem = c;
  return in_view(v, k, c->caret_rect(v, *this));
}

gool::geom::rect_t<int> bookmark::glyph_rect(html::view* v) const {
  html::caret_metrics k;
  if (!get_caret_metrics(v, k) || !k.elem) return rect();
  return in_view(v, k, rect(k.left, k.top, k.right, k.bottom));
}

gool::geom::rect_t<int> range_box(html::view* v, const bookmark& start, const bookmark& end) {
  rect out;
  each_in_range walk(start, end, true);
  bookmark p;
  while (walk(p))
    if (p.at_edge(v)) out |= p.glyph_rect(v);
  return out;
}

gool::geom::rect_t<int> node::content_box(view* v) const {
  const element* p = parent_element();
  if (!p || !p->is_visible_to(v, nullptr)) return rect();
  return range_box(v, start_position(v), end_position(v));
}

gool::geom::rect_t<int> element::content_box(view* v) const {
  if (!is_block_container()) return node::content_box(v);
  return outline_rect(v) + view_position(v);
}

}  // namespace html
