// A text block's answers to the mouse and the caret: the flow's searches
// and caret geometry brought into the element's coordinates.
#include "engine/html/layout/text/html_text_block.h"

#include "engine/html/dom/html_text.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

using point = gool::geom::point_t<int>;

element* text_block::find_child_element_at(view* v, point inner, hit_mode mode, hit_flag flag) {
  tflow::text_flow& f = get_flow(v);
  if (node* n = f.element_at(v, inner, mode, flag))
    return n->is_element() ? static_cast<element*>(n) : n->parent_element();
  // An inline box the flow's pieces do not reach (a box taller than its
  // line, say) still answers where it lies.
  return element::find_child_element_at(v, inner, mode, flag);
}

bookmark text_block::position_at(view* v, point at, bool exact) {
  if (!has_valid_layout()) remeasure(v, false);
  if (exact && !subtree_element_at(v, at, HIT_ANY, HIT_EXACT)) return bookmark();
  if (has_only_empty_text()) return bookmark(children[0].ptr(), 0, false);
  // An empty block (a new paragraph of an editor) has its one place for
  // the caret at its content's start.
  if (children.size() == 0) return bookmark(this, 0, false);
  tflow::text_flow& f = get_flow(v);
  return f.hit_test(v, at + content_scroll_offset());
}

bool element_caret_metrics(view* v, element* e, const bookmark& q, caret_metrics& k) {
  const gool::geom::rect_t<int> b = e->box_pos_in(v, SPACE_VIEW);
  k.x1 = float(b.left());
  k.x2 = float(b.right());
  k.glyph_top = b.top();
  k.glyph_bottom = b.bottom();
  k.line = 0;
  k.left = b.left();
  k.top = b.top();
  k.right = b.right();
  k.bottom = b.bottom();
  k.line_top = 0;
  k.line_bottom = 10;
  k.after = q.valid() && q.node.ptr() == e && e->is_end_position(q);
  k.elem = e;
  k.source = 1;
  return true;
}

gool::geom::rect_t<int> caret_metrics::bar_rect() const {
  float w = 1.0f;
  if (elem)
    if (view* v = elem->get_view()) w = v->to_pixels(1.0f, 1.0f).x;
  const float c = vertical ? y : x1;
  const int32_t e1 = at_element ? line_top : glyph_top, e2 = at_element ? line_bottom : glyph_bottom;
  return gool::geom::rect_t<int>(int(c + 0.5f), e1, int(c + 0.5f + w), e2);
}

void caret_metrics::move_by(int dx, int dy) {
  x1 += float(dx);
  x2 += float(dx);
  // The bar of a vertical line stands at y across the page, as x1 does.
  y += float(dx);
  glyph_top += dy;
  glyph_bottom += dy;
  line_top += dy;
  line_bottom += dy;
  left += dx;
  right += dx;
  top += dy;
  bottom += dy;
}

bool text_block::get_caret_metrics(view* v, const bookmark& q, caret_metrics& k) {
  if (!has_valid_layout()) return false;
  tflow::text_flow& f = get_flow(v);
  if (f.runs.size() == 0) {
    element_caret_metrics(v, this, q, k);
    k.x2 = k.x1;
    k.right = k.left;
    return true;
  }
  if (!q.valid() || !q.node->is_inside(this, true)) return element_caret_metrics(v, this, q, k);
  // A caret at a block the editor moves over as one unit (a button, a
  // field) stands at the element as a whole: its own text is no place for
  // it.
  if (q.node.ptr() == this && is_caret_atomic()) return element_caret_metrics(v, this, q, k);
  f.caret_rect(v, this, q, k);
  k.elem = this;
  return true;
}

gool::geom::rect_t<int> text_block::caret_rect(view* v, const bookmark& bm) {
  caret_metrics k;
  if (!get_caret_metrics(v, bm, k)) return gool::geom::rect_t<int>();
  gool::geom::rect_t<int> r(k.left, k.top, k.right, k.bottom);
  if (k.source == 0) r -= content_scroll_offset();
  return r;
}

gool::geom::rect_t<int> text_block::caret_bar_rect(view* v, const bookmark& bm) {
  caret_metrics k;
  if (!get_caret_metrics(v, bm, k)) return gool::geom::rect_t<int>();
  gool::geom::rect_t<int> r = k.bar_rect();
  if (k.source == 0) r -= content_scroll_offset();
  return r;
}

bool text_block::is_caret_stop(view* v, const bookmark& bm) { return get_flow(v).is_caret_position(v, bm); }

bool text_block::move_caret(view* v, bookmark& q, int code, tool::array<char16_t>* chars) {
  if (q.node.ptr() == this) return move_position(v, q, code, chars);
  // The moves by lines need the lines: a key that comes before the block's
  // next layout (just after an edit or a click) finds them measured.
  if (!has_valid_layout()) remeasure(v, false);
  return get_flow(v).move_caret(v, this, q, code, chars);
}

bool text_block::contains_position(view* v, const bookmark& q) {
  if (is_br()) return false;
  return get_flow(v).contains_bookmark(q);
}

}  // namespace html
