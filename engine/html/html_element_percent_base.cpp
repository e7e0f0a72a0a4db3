// The sizes an element's percentages refer to. A percentage of a child is
// of its parent's base; the base walks up through the ancestors until it
// meets a definite size, a percentage it can resolve, or a box laid out
// independently of its container.
#include "engine/html/html_layout_data.h"
#include "engine/html/html_pixels.h"
#include "engine/html/html_used_style.h"
#include "engine/html/html_view.h"

namespace html {

namespace {

// Keywords ("auto", "none", content sizes) are no size to take a base
// from; definite lengths are.
bool is_fixed_length(const length_v& l) { return l.is_defined() && l.unit != unit_type::keyword && l.is_definite(); }

// One axis of the base: `horizontal` picks width, min-width and max-width
// against widths, else the height trio against heights.
int percent_base(view* v, element* e, bool horizontal) {
  const layout_data* d = e->ldata.ptr();
  element* parent = e->layout_parent();
  const int own = d ? (horizontal ? d->dim.x : d->dim.y) : 0;
  if (!parent) return own;
  e->flags.layout_bits |= horizontal ? LF_PERCENT_WIDTH_BASE : LF_PERCENT_HEIGHT_BASE;
  const style& s = used_style_of(v, e);
  const length_v& size = horizontal ? s.width : s.height;
  const length_v& min = horizontal ? s.min_width : s.min_height;
  const length_v& max = horizontal ? s.max_width : s.max_height;
  // The parent's base, computed once at its first use.
  bool have_parent_base = false;
  int parent_base = 0;
  auto base_of_parent = [&] {
    if (!have_parent_base) {
      parent_base = percent_base(v, parent, horizontal);
      have_parent_base = true;
    }
    return parent_base;
  };
  auto px = [&](const length_v& l, int base) {
    pixels p(v, e, l, gool::geom::size_t<int>(base, base));
    return horizontal ? p.width() : p.height();
  };
  int r;
  if (size.unit == unit_type::pr) {
    r = px(size, base_of_parent());
  } else if (is_fixed_length(size)) {
    r = px(size, 0);
  } else {
    const bool measured = d && (horizontal ? d->dim_min.x : d->dim_min.y).is_defined();
    r = own != 0 && measured && e->is_independent_box(v) ? own : base_of_parent();
  }
  if (min.is_defined() && min.unit != unit_type::keyword) r = tool::max(r, px(min, base_of_parent()));
  if (max.is_defined() && max.unit != unit_type::keyword) r = tool::min(r, px(max, base_of_parent()));
  return r;
}

} // namespace

int element::percent_base_width(view* v) { return percent_base(v, this, true); }
int element::percent_base_height(view* v) { return percent_base(v, this, false); }

int element::available_width(view* v) {
  if (element* p = layout_parent()) return p->percent_base_width(v);
  return v ? v->get_client_size().x : 0;
}

int element::available_height(view* v) {
  if (element* p = layout_parent()) return p->percent_base_height(v);
  return v ? v->get_client_size().y : 0;
}

} // namespace html
