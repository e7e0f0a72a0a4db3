// The used width and height of an element: how large its box is given the
// size of its container. Every flow asks this of a child before placing
// it. The answer starts from the element's content (shrink to fit across,
// the content height down), then takes the declared size, a forced size
// of the view, a behavior's intrinsic size, and is finally held between
// the declared minimum and maximum - the minimum winning when they cross.
#include "engine/html/html_layout_data.h"
#include "engine/html/html_pixels.h"
#include "engine/html/html_used_style.h"
#include "engine/html/html_view.h"

#include <climits>

namespace html {

namespace {

bool is_flexible(const length_v& l) { return l.unit == unit_type::sp; }

} // namespace

tool::int_v element::natural_width(view* v) {
  const tool::int_v b = behavior_width(v);
  return b.is_defined() ? b : get_intrinsic_width(v);
}

tool::int_v element::natural_height(view* v) {
  const tool::int_v b = behavior_height(v);
  return b.is_defined() ? b : get_intrinsic_height(v);
}

int element::used_width(view* v, gool::geom::size_t<int> container) {
  const style& s = used_style_of(v, this);
  ensure_layout(v);
  layout_data* d = ldata.ptr();
  if (!d->dim_min.x.is_defined()) calc_intrinsic_widths(v);
  const int min_w = d->dim_min.x.val(), max_w = d->dim_max.x.val();
  const auto px = [&](const length_v& l) { return pixel_width(v, this, l, container); };

  // Shrink to fit: the max-content width when it fits the room the
  // container leaves, never below the min-content width.
  const int room = available_width(v) - d->outer_left() - d->outer_right();
  int w = tool::max(min_w, tool::min(max_w, room));
  int lo = 0, hi = INT_MAX;

  if (size_overrides && size_overrides->width.is_defined()) {
    w = size_overrides->width._v;
  } else if (s.width.is_defined()) {
    if (s.width.is_keyword(LK_AUTO)) {
      const tool::int_v b = natural_width(v);
      if (b.is_defined()) w = b._v;
    } else if (s.width.is_keyword(LK_MIN_CONTENT)) {
      w = min_w;
    } else if (s.width.is_keyword(LK_MAX_CONTENT)) {
      w = max_w;
    } else if (is_flexible(s.width)) {
      // The flow shares the free width; a float takes no more than its
      // content wants.
      if (float_kind(v) != 0) hi = max_w;
    } else {
      w = px(s.width);
    }
  }

  if (s.min_width.is_defined()) {
    tool::int_v b;
    if (s.min_width.is_keyword(LK_AUTO)) b = natural_width(v);
    if (b.is_defined()) lo = b._v;
    else if (s.min_width.is_keyword(LK_AUTO) || s.min_width.is_keyword(LK_MIN_CONTENT)) lo = min_w;
    else if (s.min_width.is_keyword(LK_MAX_CONTENT)) lo = max_w;
    else lo = px(s.min_width);
  }

  // "none" sets no limit.
  if (s.max_width.is_defined() && !s.max_width.is_none()) {
    if (s.max_width.is_keyword(LK_AUTO)) hi = available_width(v);
    else if (s.max_width.is_keyword(LK_MAX_CONTENT)) hi = max_w;
    else if (s.max_width.is_keyword(LK_MIN_CONTENT)) hi = min_w;
    else hi = px(s.max_width);
  }

  if (style_code(s.overflow_x) == -1) w = tool::max(w, min_w);
  return tool::max(tool::min(w, hi), lo);
}

int element::used_height(view* v, gool::geom::size_t<int> container) {
  const style& s = used_style_of(v, this);
  ensure_layout(v);
  layout_data* d = ldata.ptr();
  if (!d->dim_min.x.is_defined()) calc_intrinsic_widths(v);
  if (!d->dim_min.y.is_defined()) layout_width(v, d->dim.x);
  const int content_h = d->dim_min.y.val(), max_h = d->dim_max.y.val();
  const auto px = [&](const length_v& l) { return pixel_height(v, this, l, container); };
  const int oy = style_code(s.overflow_y);

  int h = content_h;
  int hi = INT_MAX;
  // The box never gets lower than its own inner borders and paddings.
  int lo = d->inner_top() + d->inner_bottom();

  if (size_overrides && size_overrides->height.is_defined()) {
    h = size_overrides->height._v;
  } else if (s.height.is_defined()) {
    tool::int_v b;
    if (s.height.is_keyword(LK_AUTO)) b = natural_height(v);
    if (b.is_defined()) {
      h = b._v;
    } else if (s.height.is_keyword(LK_AUTO) || s.height.is_keyword(LK_MIN_CONTENT)) {
      h = content_h;
    } else if (s.height.is_keyword(LK_MAX_CONTENT)) {
      h = max_h;
    } else if (is_flexible(s.height)) {
      // A box that scrolls measures nothing here: the flow's share of the
      // free height gives it its height.
      h = oy == 0 || oy == -1 ? content_h : 0;
      if (float_kind(v) != 0) hi = max_h;
    } else {
      h = px(s.height);
    }
  }

  if (s.min_height.is_defined()) {
    tool::int_v b;
    if (s.min_height.is_keyword(LK_AUTO)) b = natural_height(v);
    if (b.is_defined()) lo = b._v;
    else if (s.min_height.is_keyword(LK_AUTO) || s.min_height.is_keyword(LK_MIN_CONTENT)) lo = content_h;
    else if (s.min_height.is_keyword(LK_MAX_CONTENT)) lo = max_h;
    else lo = px(s.min_height);
  }

  if (s.max_height.is_defined() && !s.max_height.is_none()) {
    if (s.max_height.is_keyword(LK_AUTO) || s.max_height.is_keyword(LK_MAX_CONTENT)) hi = max_h;
    else if (s.max_height.is_keyword(LK_MIN_CONTENT)) hi = content_h;
    else hi = px(s.max_height);
  }

  if (oy == -1) h = tool::max(h, content_h);
  return tool::limit(h, lo, hi);
}

bool element::is_independent_box(view* v) const {
  if (state.is_popup()) return true;
  if (size_overrides && (size_overrides->width.is_defined() || size_overrides->height.is_defined())) return true;
  return is_layout_boundary(v);
}

} // namespace html
