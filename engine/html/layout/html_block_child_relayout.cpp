// A child of a vertical block laid out again alone where it stands: a
// paragraph typed into keeps its box, so the block and the paragraphs
// after it keep theirs, and an edit costs the paragraph it changes.
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

bool has_floats(const html::layout_data& d) { return d.floats() && !d.floats()->is_empty(); }

// A block of the default flow whose own record and list of children are
// laid out and set up, with no floats and no vertical "*" shares; when
// `top`, a document or a layout boundary of the vertical flow too, with
// any floats and shares: only its max-content width is asked of it, which
// the greatest of its children's sets as a block's does, and nothing above
// it hears of that.
block* settled_block(view* v, element* b, bool top = false) {
  if (!b || !b->is_block_class()) return nullptr;
  const int flow = b->layout_type();
  const bool end = top && (b->is_document() || b->is_layout_boundary(v));
  if (flow != flow_default && !(end && flow == flow_vertical)) return nullptr;
  block* k = static_cast<block*>(b);
  if (!k->has_valid_layout() || !(k->flags.bits & EF_LAYOUT_SET_UP) || k->ldata.ptr() != &k->block_data())
    return nullptr;
  const block::layout_data& d = k->block_data();
  if (!end && (has_floats(d) || d.vertical_distribution)) return nullptr;
  return k;
}

// A block-level box in its parent's flow: not floated, positioned, in a
// popup or a layout boundary, its DOM parent its layout parent.
bool plain_in_flow(view* v, element* c) {
  return c->ldata && c->ldata.ptr() != element::null_layout_data() && c->float_side(v) == 0 && !c->is_positioned(v) &&
         !c->is_out_of_flow(v) && !c->is_in_popup() && c->is_block_level(v) && !c->is_inline_level(v) &&
         !c->is_layout_boundary(v) && c->parent_element() == c->layout_parent();
}

// The inner extra the block adds to its children's intrinsic widths
// (html_block_intrinsics.cpp).
int intrinsic_extra(view* v, block* b) {
  const layout_values& s = used_style_of(v, b).layout();
  return s.sizing(true) != 0 || s.sizing(false) != 0 ? b->block_data().inner_width_extra() : 0;
}

int outer_x(const html::layout_data& d) { return d.outer_left() + d.outer_right(); }

// Whether a block's measure, the greatest of its children's, stays when
// one child that gave `before` now gives `now`.
bool keeps(int now, int before, int measure) { return now <= measure && (before < measure || now == before); }

// Takes a child's new share `now` (before: `before`) of the intrinsic width
// (min-content when `min`, else max-content) of block b, and of the blocks
// above it as b's own share changes: each keeps its measure, or takes the
// greater share, up to a block whose share stays (a given width), a layout
// boundary or the document. False when a measure would shrink, when a
// block above is no plain block in the flow, or when a scrolling block's
// content, laid out at least at its min-content width, would widen.
bool raise_measure(view* v, block* b, int now, int before, bool min) {
  for (block* a = b; a;) {
    block::layout_data& ad = a->block_data();
    tool::int_v& measure = min ? ad.dim_min.x : ad.dim_max.x;
    const int extra = intrinsic_extra(v, a);
    if (keeps(now, before, measure.val() - extra)) return true;
    if (now < measure.val() - extra) return false;
    if (min && !a->is_document() && used_style_of(v, a).layout().overflow_x >= 2 && now > ad.layout_dim.x) return false;
    if (a->is_document() || a->is_layout_boundary(v)) {
      measure = now + extra;
      return true;
    }
    block* up = settled_block(v, a->layout_parent(), true);
    if (!up || !plain_in_flow(v, a)) return false;
    const auto share = [&] { return (min ? min_width_bound(v, a) : max_width_bound(v, a)) + outer_x(ad); };
    before = share();
    measure = now + extra;
    now = share();
    if (now == before) return true;
    a = up;
  }
  return true;
}

}  // namespace

block::child_before block::child_state(view* v, element* c) {
  child_before was;
  block* b = c ? settled_block(v, c->layout_parent()) : nullptr;
  if (!b || !plain_in_flow(v, c) || !c->has_valid_layout()) return was;
  const html::layout_data& cl = *c->ldata;
  if (cl.dim.x <= 0 || cl.dim.y <= 0) return was;
  const int i = c->flags.layout_index;
  const block::layout_data& d = b->block_data();
  if (i < 0 || i >= d.children.size() || d.children[i].ptr() != c) return was;
  was.known = true;
  was.pos = cl.pos;
  was.dim = cl.dim;
  was.margin = cl.margin;
  was.edges = {cl.offset_x(), cl.offset_y(), cl.outer_right_inset(), cl.outer_bottom_inset()};
  was.height_fraction = cl.height_fraction;
  was.top_fraction = cl.top_fraction;
  int flex = 0;
  collect_top_margins(v, c, was.top_margin, flex);
  collect_bottom_margins(v, c, was.bottom_margin, flex);
  // Measuring the content may make the child's layout anew, and the record
  // read so far goes with it: its edges are taken first.
  const int extra = outer_x(cl);
  was.least = min_width_bound(v, c) + extra;
  was.most = max_width_bound(v, c) + extra;
  return was;
}

bool block::relayout_child_in_place(view* v, element* c, const child_before& was) {
  if (!was.known || !v) return false;
  block* b = settled_block(v, c->layout_parent());
  if (!b || !plain_in_flow(v, c)) return false;
  // The block must stand in its own parent's flow too: its first line's
  // baseline and its widths are not asked for elsewhere.
  if (!b->is_document() && !b->is_layout_boundary(v) && !plain_in_flow(v, b)) return false;
  const block::layout_data& d = b->block_data();
  const int i = c->flags.layout_index;
  c->ensure_layout(v);
  if (i < 0 || i >= d.children.size() || d.children[i].ptr() != c || !c->ldata || c->ldata.ptr() == null_layout_data())
    return false;
  html::layout_data& cl = *c->ldata;
  // A measure that makes the child's layout anew leaves `cl` behind: the
  // block is then laid out the common way.
  const html::layout_data* const record = c->ldata.ptr();
  const auto remade = [&] { return c->ldata.ptr() != record; };
  const style& cs = used_style_of(v, c);
  const int cw = d.layout_dim.x;
  const int ch = b->client_rect(v).height() - d.inner_height();
  const int w = calc_used_width(v, c, cs, gool::geom::size_t<int>(cw, ch), tool::int_v());
  if (remade()) return false;
  const auto same_margin = [](const frame4<int32_t>& a, const frame4<int32_t>& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  if (w != was.dim.x || !same_margin(cl.margin, was.margin)) return false;
  const child_before::edge_set edges = {cl.offset_x(), cl.offset_y(), cl.outer_right_inset(), cl.outer_bottom_inset()};
  if (edges != was.edges) return false;
  adjoining_margins top, bottom;
  int flex = 0;
  collect_top_margins(v, c, top, flex);
  collect_bottom_margins(v, c, bottom, flex);
  if (remade()) return false;
  if (top != was.top_margin || bottom != was.bottom_margin) return false;
  // The content's edges round from the exact top it had.
  cl.top_fraction = was.top_fraction;
  c->set_pos(was.pos);
  c->set_width(v, w);
  const int h = c->used_height_in_flow(v, cw);
  if (remade()) return false;
  if (h != was.dim.y || cl.height_fraction != was.height_fraction) return false;
  c->set_height(v, h);
  // Content that no longer fits the box reaches past it: the block's
  // overflow moves.
  const int content_least = min_width_bound(v, c), content_most = max_width_bound(v, c);
  if (remade() || content_least > w) return false;
  // The block's intrinsic widths: a greater min-content or max-content
  // width is the child's, and goes up the blocks whose widths do not follow
  // it; a smaller one keeps them when another child sets them.
  const int least = content_least + outer_x(cl);
  const int most = tool::max(least, content_most + outer_x(cl));
  if (!raise_measure(v, b, least, was.least, true) || !raise_measure(v, b, most, tool::max(was.least, was.most), false))
    return false;
  ++children_relaid_alone;
  v->refresh_area(c, gool::geom::rect_t<int>());
  return true;
}

}  // namespace html
