// The sizes an element's percentages refer to. A percentage of a child is
// of its parent's base; the base walks up through the ancestors until it
// meets a definite size, a percentage it can resolve, or a box laid out
// independently of its container.
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// Keywords ("auto", "none", content sizes) are no size to take a base
// from; definite lengths are (length_v::is_definite, by the unit alone).
bool is_fixed_length(const short_length& l) {
  switch (l.unit) {
    case unit_type::undefined:
    case unit_type::keyword:
    case unit_type::pr:
    case unit_type::sp:
    case unit_type::pr_width:
    case unit_type::pr_height: return false;
    default: return true;
  }
}

// One axis of the base: `horizontal` picks width, min-width and max-width
// against widths, else the height trio against heights.
int percent_base(view* v, element* e, bool horizontal) {
  const layout_data* d = e->ldata.ptr();
  element* parent = e->layout_parent();
  const int own = d ? (horizontal ? d->dim.x : d->dim.y) : 0;
  if (!parent) return own;
  e->flags.layout_bits |= horizontal ? LF_PERCENT_WIDTH_BASE : LF_PERCENT_HEIGHT_BASE;
  // The walk up the ancestors reads the packed copy of each style: the
  // three lengths of the axis, and the record only for a length that is
  // not whole.
  const style& s = used_style_of(v, e);
  const layout_values& lv = s.layout();
  using L = layout_values;
  const int size_slot = horizontal ? L::WIDTH : L::HEIGHT;
  const int min_slot = horizontal ? L::MIN_WIDTH : L::MIN_HEIGHT;
  const int max_slot = horizontal ? L::MAX_WIDTH : L::MAX_HEIGHT;
  const short_length size = lv.length(size_slot), min = lv.length(min_slot), max = lv.length(max_slot);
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
  pixel_reader reader(v, e);
  auto px = [&](const short_length& l, int slot, int base) {
    const gool::geom::size_t<int> box(base, base);
    return horizontal ? reader.width(l, s, slot, box) : reader.height(l, s, slot, box);
  };
  int r;
  if (size.unit == unit_type::pr) {
    r = px(size, size_slot, base_of_parent());
  } else if (is_fixed_length(size)) {
    r = px(size, size_slot, 0);
  } else {
    const bool measured = d && (horizontal ? d->dim_min.x : d->dim_min.y).is_defined();
    r = own != 0 && measured && e->is_independent_box(v) ? own : base_of_parent();
  }
  if (min.is_defined() && min.unit != unit_type::keyword) r = tool::max(r, px(min, min_slot, base_of_parent()));
  if (max.is_defined() && max.unit != unit_type::keyword) r = tool::min(r, px(max, max_slot, base_of_parent()));
  return r;
}

}  // namespace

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

}  // namespace html
