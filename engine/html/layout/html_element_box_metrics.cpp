// The element's box sums and limits from its used style: the paddings and
// borders outside the dimension box, the declared sizes and their bounds
// with the intrinsic keywords, the scrollbars its record holds, and
// bringing a whole subtree's layouts into being.
#include <climits>

#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

enum : int { SIDE_LEFT = 0, SIDE_TOP = 1, SIDE_RIGHT = 2, SIDE_BOTTOM = 3 };
constexpr int NO_LIMIT = INT_MAX;

int side_px(view* v, element* e, const length_v& l) { return l.is_defined() ? pixels(v, e, l).width() : 0; }

// The paddings and borders of the two sides of an axis.
int frame_of(view* v, element* e, int first, int second, bool collapsed) {
  const style& s = used_style_of(v, e);
  const int padding = side_px(v, e, s.outer_padding(first)) + side_px(v, e, s.outer_padding(second));
  const int b1 = side_px(v, e, s.used_border_width(first));
  const int b2 = side_px(v, e, s.used_border_width(second));
  if (!collapsed) return padding + b1 + b2;
  return padding + b1 / 2 + (b2 - b2 / 2);
}

enum class axis { width, height };

// A box length: unset gives `unset`; the intrinsic keywords the element's
// intrinsic sizes; anything else its pixels (widths against `base`).
template <class Unset> int length_px(view* v, element* e, const length_v& l, axis a, Unset unset) {
  if (!l.is_defined()) return unset();
  e->ensure_layout(v);
  const bool w = a == axis::width;
  if (l.is_keyword(LK_MIN_CONTENT)) return w ? e->min_content_width(v) : e->min_content_height(v);
  if (l.is_keyword(LK_MAX_CONTENT)) return w ? e->max_content_width(v) : e->max_content_height(v);
  if (!w) return pixels(v, e, l).height();
  gool::geom::size_t<int> base;
  if (const element* p = e->parent_element())
    base = p->ldata ? p->ldata->dim : base;
  else if (v)
    base = v->get_client_size();
  return pixels(v, e, l, base).width();
}

}  // namespace

bool element::ensure_layout_deep(view* v) {
  tool::array<tool::handle<element>> todo;
  todo.push(this);
  while (todo.size()) {
    const tool::handle<element> e = todo[todo.size() - 1];
    todo.remove(todo.size() - 1, 1);
    e->ensure_layout(v);
    tool::array<tool::handle<element>> kids;
    e->collect_layout_children(kids);
    // Last first, so that the stack hands them out in document order.
    for (int i = kids.size() - 1; i >= 0; --i)
      if (kids[i]) todo.push(kids[i]);
  }
  return false;
}

int element::padding_border_width(view* v) { return frame_of(v, this, SIDE_LEFT, SIDE_RIGHT, false); }
int element::padding_border_height(view* v) { return frame_of(v, this, SIDE_TOP, SIDE_BOTTOM, false); }
int element::padding_border_width_for(view* v, bool collapsed) {
  return frame_of(v, this, SIDE_LEFT, SIDE_RIGHT, collapsed);
}
int element::padding_border_height_for(view* v, bool collapsed) {
  return frame_of(v, this, SIDE_TOP, SIDE_BOTTOM, collapsed);
}

int element::min_width_px(view* v) {
  return length_px(v, this, used_style_of(v, this).min_width, axis::width, [] { return 0; });
}

int element::max_width_px(view* v) {
  return length_px(v, this, used_style_of(v, this).max_width, axis::width, [] { return NO_LIMIT; });
}

int element::width_px(view* v) {
  if (size_overrides && size_overrides->width.is_defined()) return size_overrides->width.val();
  return length_px(v, this, used_style_of(v, this).width, axis::width, [&] { return min_width_px(v); });
}

int element::min_height_px(view* v) {
  return length_px(v, this, used_style_of(v, this).min_height, axis::height, [] { return 0; });
}

int element::max_height_px(view* v) {
  return length_px(v, this, used_style_of(v, this).max_height, axis::height, [] { return NO_LIMIT; });
}

int element::height_px(view* v) {
  if (size_overrides && size_overrides->height.is_defined()) return size_overrides->height.val();
  return length_px(v, this, used_style_of(v, this).height, axis::height,
                   [&] { return tool::max(min_content_height(v), min_height_px(v)); });
}

bool element::has_horizontal_scrollbar(view* v) const {
  const layout_data* d = ldata.ptr();
  return d && d->sb.hsb() != nullptr;
}

bool element::has_vertical_scrollbar(view* v) const {
  const layout_data* d = ldata.ptr();
  return d && d->sb.vsb() != nullptr;
}

}  // namespace html
