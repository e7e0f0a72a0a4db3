// The intrinsic widths of a block: the narrowest width its content takes
// without overflowing (min-content) and the width it takes when nothing
// wraps (max-content), over its in-flow children and its floats, for the
// block's box (its inner border and padding included).
#include <optional>

#include "engine/html/layout/html_block.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// A length that needs no container to be measured in pixels.
bool definite(const short_length& l) {
  return l.is_defined() && l.unit != unit_type::keyword && l.unit != unit_type::sp && l.unit != unit_type::pr &&
         l.unit != unit_type::expression;
}

}  // namespace

int min_width_bound(view* v, element* e) {
  const style& rec = used_style_of(v, e);
  const layout_values& s = rec.layout();
  using L = layout_values;
  const short_length width = s.length(L::WIDTH), min_width = s.length(L::MIN_WIDTH), max_width = s.length(L::MAX_WIDTH);
  // A picture whose width or maximum width is a percentage of its
  // container gives way to a narrow one whatever its own width: its least
  // width is its least content width (none), as its intrinsic widths say.
  const bool gives_way =
      e->layout_type() == flow_image && (width.unit == unit_type::pr || s.length(L::MAX_WIDTH).unit == unit_type::pr);
  int w = definite(width) && !gives_way ? pixel_reader(v, e, s).width(width, rec, L::WIDTH) : e->min_content_width(v);
  // A maximum width holds the least width as it holds the widest: content
  // that cannot wrap overflows the box, which keeps to it.
  if (definite(max_width)) w = tool::min(w, pixel_reader(v, e, s).width(max_width, rec, L::MAX_WIDTH));
  w = tool::max(w, e->ldata->inner_width_extra());
  if (definite(min_width)) w = tool::max(w, pixel_reader(v, e, s).width(min_width, rec, L::MIN_WIDTH));
  return w;
}

int max_width_bound(view* v, element* e) {
  const style& rec = used_style_of(v, e);
  const layout_values& s = rec.layout();
  using L = layout_values;
  const short_length width = s.length(L::WIDTH), min_width = s.length(L::MIN_WIDTH), max_width = s.length(L::MAX_WIDTH);
  int w = definite(width) ? pixel_reader(v, e, s).width(width, rec, L::WIDTH) : e->max_content_width(v);
  if (definite(max_width)) w = tool::min(w, pixel_reader(v, e, s).width(max_width, rec, L::MAX_WIDTH));
  w = tool::max(w, e->ldata->inner_width_extra());
  if (definite(min_width)) w = tool::max(w, pixel_reader(v, e, s).width(min_width, rec, L::MIN_WIDTH));
  return w;
}

void block::widen_by_child(view* v, element* c, int& mn, int& mx, int& row) {
  ++children_laid_out;
  c->ensure_layout(v);
  if (used_style_of(v, c).layout().is_collapsed()) return;
  c->measure_horizontal_edges(v, gool::geom::size_t<int>());
  // a child shown as a popup lies outside the block, as in its flow
  if (c->is_out_of_flow(v) || c->is_in_popup()) return;
  const int extra = c->ldata->outer_left() + c->ldata->outer_right();
  mn = tool::max(mn, min_width_bound(v, c) + extra);
  const int widest = max_width_bound(v, c) + extra;
  if (c->float_side(v) != 0) {
    if (used_style_of(v, c).layout().clear != 0) row = 0;
    row += widest;
    mx = tool::max(mx, row);
  } else {
    row = 0;
    mx = tool::max(mx, widest);
  }
}

void block::calc_intrinsic_widths(view* v) {
  layout_data& d = block_data();
  if (&d != ldata.ptr()) return;
  if (d.dim_min.x.is_defined() && d.dim_max.x.is_defined()) return;
  d.dim_min.y = tool::int_v();
  d.dim_max.y = tool::int_v();
  const bfc_scope scope(v, this);

  int n = d.children.size();
  int mn = 0, mx = 0;
  // Floats one after another stand side by side when nothing wraps: their
  // widest widths add up until a box in the flow, or a float that clears,
  // starts a new row.
  int row = 0;
  for (int i = 0; i < n; ++i) {
    if (d.children.size() != n) {
      // A child's layout changed the list: measure it again from the top.
      mn = mx = row = 0;
      n = d.children.size();
      i = -1;
      continue;
    }
    widen_by_child(v, d.children[i].ptr(), mn, mx, row);
  }
  set_intrinsic_widths(v, mn, mx);
}

namespace {

// The edges of a laid-out box, put back after a measure that reads them
// without its container.
struct edges_kept {
  tool::handle<html::layout_data> l;
  frame4<int32_t> margin, outer_padding, inner_padding;
  frame4<int16_t> outer_border, inner_border;
  explicit edges_kept(html::layout_data* d)
      : l(d && d != element::null_layout_data() ? d : nullptr),
        margin(d->margin),
        outer_padding(d->outer_padding),
        inner_padding(d->inner_padding),
        outer_border(d->outer_border),
        inner_border(d->inner_border) {}
  ~edges_kept() {
    if (!l) return;
    l->margin = margin;
    l->outer_padding = outer_padding;
    l->inner_padding = inner_padding;
    l->outer_border = outer_border;
    l->inner_border = inner_border;
  }
  edges_kept(const edges_kept&) = delete;
  edges_kept& operator=(const edges_kept&) = delete;
};

}  // namespace

void block::widen_by_laid_out_child(view* v, element* c, int& mn, int& mx, int& row) {
  if (!c->ldata) return widen_by_child(v, c, mn, mx, row);
  const edges_kept kept(c->ldata.ptr());
  widen_by_child(v, c, mn, mx, row);
}

void block::set_intrinsic_widths(view* v, int mn, int mx, bool laid_out) {
  const layout_values& s = used_style_of(v, this).layout();
  layout_data& d = block_data();
  if (&d != ldata.ptr()) return;
  std::optional<edges_kept> kept;
  if (laid_out) kept.emplace(&d);
  if (d.floats()) {
    mn = tool::max(mn, d.floats()->min_content_width(v));
    mx = tool::max(mx, d.floats()->max_content_width(v));
  }
  mx = tool::max(mx, mn);

  int extra = 0;
  if (s.sizing(true) != 0 || s.sizing(false) != 0) {
    const element* p = parent_element();
    const gool::geom::size_t<int> base = p ? p->dim() : v ? v->get_client_size() : gool::geom::size_t<int>();
    measure_horizontal_edges(v, base);
    measure_vertical_edges(v, base);
    extra = d.inner_width_extra();
  }
  d.dim_min.x = mn + extra;
  d.dim_max.x = mx + extra;
}

}  // namespace html
