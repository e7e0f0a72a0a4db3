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

// One of the height trio in pixels against a containing block of height
// `base`: undefined for a percentage when the base is.
tool::int_v height_against(view* v, element* e, const style& s, const short_length& l, int slot, tool::int_v base) {
  if (l.unit == unit_type::pr) {
    if (!base.is_defined()) return tool::int_v();
    return pixel_reader(v, e).height(l, s, slot, gool::geom::size_t<int>(0, base._v));
  }
  if (is_fixed_length(l)) return pixel_reader(v, e).height(l, s, slot, gool::geom::size_t<int>());
  return tool::int_v();
}

// The content height of e's containing block when it does not follow its
// content; the view's client height for the root.
tool::int_v containing_height(view* v, element* e) {
  if (element* parent = e->layout_parent()) return parent->definite_content_height(v);
  return tool::int_v(v ? v->get_client_size().y : 0);
}

}  // namespace

tool::int_v element::definite_content_height(view* v) {
  element* parent = layout_parent();
  // Lines take no height of their own: an inline box's children are in
  // the block that holds the lines. A block the engine made around inline
  // content beside blocks is no containing block either: what it holds
  // takes its percentages of the element that holds it.
  if (parent && (!is_block_box(v) || is_anonymous())) return parent->definite_content_height(v);
  const layout_data* d = ldata.ptr();
  const int inner = d ? d->inner_height() : 0;
  if (size_overrides() && size_overrides()->height.is_defined())
    return tool::max(0, size_overrides()->height._v - inner);
  const style& s = used_style_of(v, this);
  const layout_values& lv = s.layout();
  using L = layout_values;
  const short_length height = lv.length(L::HEIGHT), min = lv.length(L::MIN_HEIGHT), max = lv.length(L::MAX_HEIGHT);
  if (height.unit != unit_type::pr && !is_fixed_length(height)) return tool::int_v();
  // The containing block's, walked up only for a percentage of this box.
  const bool of_base = height.unit == unit_type::pr || min.unit == unit_type::pr || max.unit == unit_type::pr;
  const tool::int_v base = of_base ? containing_height(v, this) : tool::int_v();
  const tool::int_v h = height_against(v, this, s, height, L::HEIGHT, base);
  if (!h.is_defined()) return h;
  int r = h._v;
  const tool::int_v hi = height_against(v, this, s, max, L::MAX_HEIGHT, base);
  if (hi.is_defined()) r = tool::min(r, hi._v);
  const tool::int_v lo = height_against(v, this, s, min, L::MIN_HEIGHT, base);
  if (lo.is_defined()) r = tool::max(r, lo._v);
  return tool::max(0, r - inner);
}

int element::used_height_in_flow(view* v, int container_width) {
  const layout_values& lv = used_style_of(v, this).layout();
  using L = layout_values;
  // Only a percentage asks for the containing block's height.
  bool percent = false;
  for (int slot : {L::HEIGHT, L::MIN_HEIGHT, L::MAX_HEIGHT}) percent |= lv.length(slot).unit == unit_type::pr;
  if (!percent) return used_height(v, gool::geom::size_t<int>(container_width, 0));
  const tool::int_v base = containing_height(v, this);
  return used_height(v, gool::geom::size_t<int>(container_width, base.val()), base.is_defined());
}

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
