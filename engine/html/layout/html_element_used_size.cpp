// The used width and height of an element: how large its box is given the
// size of its container. Every flow asks this of a child before placing
// it. The answer starts from the element's content (shrink to fit across,
// the content height down), then takes the declared size, a forced size
// of the view, a behavior's intrinsic size, and is finally held between
// the declared minimum and maximum - the minimum winning when they cross.
// A replaced box whose content has a ratio (a picture) and whose width is
// "auto" takes its width from that ratio under the limits of both axes
// (html_replaced_size.h), its height then following the width it got.
#include "engine/html/layout/html_block_table.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_layout_pass.h"
#include "engine/html/layout/html_replaced_size.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

#include <climits>

namespace html {

namespace {

// A height of the element's packed values in pixels, for the ratio of a
// replaced box: undefined for "auto", "none", another keyword, a share
// and a percentage of a containing block whose height follows its
// content.
tool::int_v ratio_height(view* v, element* e, const style& rec, int slot) {
  const layout_values& s = rec.layout();
  const short_length l = s.length(slot);
  if (l.is_undefined() || l.unit == unit_type::keyword || l.is_share()) return tool::int_v();
  int base = 0;
  if (l.unit == unit_type::pr) {
    element* p = e->layout_parent();
    const tool::int_v h = p ? p->definite_content_height(v) : tool::int_v(v ? v->get_client_size().y : 0);
    if (!h.is_defined()) return tool::int_v();
    base = h._v;
  }
  return pixel_reader(v, e, s).height(l, rec, slot, gool::geom::size_t<int>(0, base));
}

}  // namespace

tool::int_v element::natural_width(view* v) {
  const tool::int_v b = behavior_width(v);
  return b.is_defined() ? b : get_intrinsic_width(v);
}

tool::int_v element::natural_height(view* v) {
  const tool::int_v b = behavior_height(v);
  return b.is_defined() ? b : get_intrinsic_height(v);
}

int element::used_width(view* v, gool::geom::size_t<int> container) {
  const style& rec = used_style_of(v, this);
  const layout_values& s = rec.layout();
  ensure_layout(v);
  layout_data* d = ldata.ptr();
  if (!d->dim_min.x.is_defined()) calc_intrinsic_widths(v);
  const int min_w = d->dim_min.x.val(), max_w = d->dim_max.x.val();
  using L = layout_values;
  const auto px = [&](const short_length& l, int slot) {
    return pixel_reader(v, this, s).width(l, rec, slot, container);
  };
  const short_length width = s.length(L::WIDTH), min_width = s.length(L::MIN_WIDTH), max_width = s.length(L::MAX_WIDTH);

  // Shrink to fit: the max-content width when it fits the room the
  // container leaves, never below the min-content width.
  const int room = available_width(v) - d->outer_left() - d->outer_right();
  int w = tool::max(min_w, tool::min(max_w, room));
  int lo = 0, hi = INT_MAX;

  if (size_overrides() && size_overrides()->width.is_defined()) {
    w = size_overrides()->width._v;
  } else if (width.is_defined()) {
    if (width.is_keyword(LK_AUTO)) {
      const tool::int_v b = natural_width(v);
      if (b.is_defined()) w = b._v;
    } else if (width.is_keyword(LK_MIN_CONTENT)) {
      w = min_w;
    } else if (width.is_keyword(LK_MAX_CONTENT)) {
      w = max_w;
    } else if (width.is_share()) {
      // The flow shares the free width; a float takes no more than its
      // content wants.
      if (s.float_code != 0) hi = max_w;
    } else {
      w = px(width, L::WIDTH);
    }
  }

  if (min_width.is_defined()) {
    tool::int_v b;
    if (min_width.is_keyword(LK_AUTO)) b = natural_width(v);
    if (b.is_defined())
      lo = b._v;
    else if (min_width.is_keyword(LK_AUTO) || min_width.is_keyword(LK_MIN_CONTENT))
      lo = min_w;
    else if (min_width.is_keyword(LK_MAX_CONTENT))
      lo = max_w;
    else
      lo = px(min_width, L::MIN_WIDTH);
  }

  // "none" sets no limit.
  if (max_width.is_defined() && !max_width.is_none()) {
    if (max_width.is_keyword(LK_AUTO))
      hi = available_width(v);
    else if (max_width.is_keyword(LK_MAX_CONTENT))
      hi = max_w;
    else if (max_width.is_keyword(LK_MIN_CONTENT))
      hi = min_w;
    else
      hi = px(max_width, L::MAX_WIDTH);
  }

  // A replaced box whose content has a ratio of its own takes the limits
  // of its height into its width as well.
  gool::geom::size_t<int> natural;
  const bool auto_width = width.is_undefined() || width.is_keyword(LK_AUTO);
  if (auto_width && !(size_overrides() && size_overrides()->width.is_defined()) && natural_ratio(v, natural)) {
    const short_length height = s.length(L::HEIGHT);
    replaced_limits limits;
    limits.min_width = lo;
    if (hi != INT_MAX) limits.max_width = hi;
    const tool::int_v min_h = ratio_height(v, this, rec, L::MIN_HEIGHT);
    if (min_h.is_defined()) limits.min_height = min_h._v;
    limits.max_height = ratio_height(v, this, rec, L::MAX_HEIGHT);
    if (height.is_undefined() || height.is_keyword(LK_AUTO)) return constrained_replaced_size(natural, limits).x;
    // A height given: the width follows the height it is held to.
    const tool::int_v given = ratio_height(v, this, rec, L::HEIGHT);
    if (given.is_defined()) {
      int used_h = tool::max(given._v, limits.min_height);
      if (limits.max_height.is_defined())
        used_h = tool::min(used_h, tool::max(limits.max_height._v, limits.min_height));
      const int from_h = int((int64_t(used_h) * natural.x + natural.y / 2) / natural.y);
      return tool::max(tool::min(from_h, hi), lo);
    }
  }

  if (s.overflow_x == -1) w = tool::max(w, min_w);
  return tool::max(tool::min(w, hi), lo);
}

int element::used_height(view* v, gool::geom::size_t<int> container) { return used_height(v, container, true); }

int element::used_height(view* v, gool::geom::size_t<int> container, bool definite_height) {
  const style& rec = used_style_of(v, this);
  const layout_values& s = rec.layout();
  ensure_layout(v);
  layout_data* d = ldata.ptr();
  if (!d->dim_min.x.is_defined()) calc_intrinsic_widths(v);
  if (!d->dim_min.y.is_defined()) {
    const layout_pass pass(v);
    layout_width(v, d->dim.x);
  }
  const int content_h = d->dim_min.y.val(), max_h = d->dim_max.y.val();
  using L = layout_values;
  // A table's box holds its captions beside the grid, which alone its
  // heights size: the captions' heights come on top of a given one.
  int captions = 0;
  if (is_table())
    if (const block_table::layout_data* td = static_cast<const block_table*>(this)->table_data())
      captions = td->caption_top + td->caption_bottom;
  const auto px = [&](const short_length& l, int slot) {
    return pixel_reader(v, this, s).height(l, rec, slot, container) + captions;
  };
  const short_length height = s.length(L::HEIGHT), min_height = s.length(L::MIN_HEIGHT),
                     max_height = s.length(L::MAX_HEIGHT);
  const int oy = s.overflow_y;
  // A percentage of a height that follows the content would be circular.
  const auto unresolved = [&](const short_length& l) { return !definite_height && l.unit == unit_type::pr; };

  int h = content_h;
  int hi = INT_MAX;
  // The box never gets lower than its own inner borders and paddings.
  int lo = d->inner_top() + d->inner_bottom();

  if (size_overrides() && size_overrides()->height.is_defined()) {
    h = size_overrides()->height._v;
  } else if (height.is_defined()) {
    tool::int_v b;
    if (height.is_keyword(LK_AUTO) || unresolved(height)) b = natural_height(v);
    if (b.is_defined()) {
      h = b._v;
    } else if (height.is_keyword(LK_AUTO) || height.is_keyword(LK_MIN_CONTENT) || unresolved(height)) {
      h = content_h;
    } else if (height.is_keyword(LK_MAX_CONTENT)) {
      h = max_h;
    } else if (height.is_share()) {
      // A box that scrolls measures nothing here: the flow's share of the
      // free height gives it its height.
      h = oy == 0 || oy == -1 ? content_h : 0;
      if (s.float_code != 0) hi = max_h;
    } else {
      h = px(height, L::HEIGHT);
    }
  }

  if (min_height.is_defined() && !unresolved(min_height)) {
    tool::int_v b;
    if (min_height.is_keyword(LK_AUTO)) b = natural_height(v);
    if (b.is_defined())
      lo = b._v;
    else if (min_height.is_keyword(LK_AUTO) || min_height.is_keyword(LK_MIN_CONTENT))
      lo = content_h;
    else if (min_height.is_keyword(LK_MAX_CONTENT))
      lo = max_h;
    else
      lo = px(min_height, L::MIN_HEIGHT);
  }

  if (max_height.is_defined() && !max_height.is_none() && !unresolved(max_height)) {
    if (max_height.is_keyword(LK_AUTO) || max_height.is_keyword(LK_MAX_CONTENT))
      hi = max_h;
    else if (max_height.is_keyword(LK_MIN_CONTENT))
      hi = content_h;
    else
      hi = px(max_height, L::MAX_HEIGHT);
  }

  if (oy == -1) h = tool::max(h, content_h);
  return tool::limit(h, lo, hi);
}

bool element::is_independent_box(view* v) const {
  if (state.is_popup()) return true;
  if (size_overrides() && (size_overrides()->width.is_defined() || size_overrides()->height.is_defined())) return true;
  return is_layout_boundary(v);
}

}  // namespace html
