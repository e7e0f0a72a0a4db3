// The least size a row, wrap or stack flow may give a box: where the
// flexible distribution starts a box's content item from.
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"

namespace html {

namespace {

// One of width, min-width and max-width (or the heights) as the least size:
// the keywords through the content sizes, a share as the content's least
// size, any other length in pixels against the base.
struct size_reader {
  view* v;
  element* e;
  bool horizontal;
  gool::geom::size_t<int> base;
  int least;  // min-content width, or the content height
  int most;   // max-content width, or the largest content height
  bool scrolls;

  int natural() {
    const tool::int_v n = horizontal ? e->natural_width(v) : e->natural_height(v);
    return n.is_defined() ? n._v : least;
  }
  int read(const length_v& l) {
    if (l.is_keyword(LK_AUTO)) return natural();
    if (l.is_keyword(LK_MIN_CONTENT)) return least;
    if (l.is_keyword(LK_MAX_CONTENT)) return most;
    if (l.unit == unit_type::sp) return scrolls ? 0 : least;
    pixels px(v, e, l, base);
    return horizontal ? px.width() : px.height();
  }
};

int least_size(view* v, element* e, size_reader& r, const length_v& size, const length_v& min, const length_v& max,
               const tool::int_v& forced, int overflow, int inner) {
  int w = overflow <= 0 ? r.least : 0;
  int declared = -1;
  if (forced.is_defined())
    w = declared = forced._v;
  else if (size.is_defined())
    w = declared = r.read(size);
  w = tool::max(w, inner);
  if (min.is_defined()) {
    const int m = r.read(min);
    if (m >= declared) w = m;
  }
  if (max.is_defined() && !max.is_none()) {
    const int m = r.read(max);
    if (m < w) w = m;
  }
  if (overflow == -1) w = tool::max(w, r.least);
  return w;
}

}  // namespace

int element::used_min_width(view* v, int base_width) {
  const style& s = used_style_of(v, this);
  ensure_layout(v);
  if (ldata.ptr() == null_layout_data()) return 0;
  const int overflow = style_code(s.overflow_x);
  size_reader r{
      v, this, true, gool::geom::size_t<int>(base_width, 0), min_content_width(v), max_content_width(v), overflow > 0};
  const tool::int_v forced = size_overrides() ? size_overrides()->width : tool::int_v();
  return least_size(v, this, r, s.width, s.min_width, s.max_width, forced, overflow, ldata->inner_width_extra());
}

int element::used_min_height(view* v, gool::geom::size_t<int> base) {
  const style& s = used_style_of(v, this);
  ensure_layout(v);
  if (ldata.ptr() == null_layout_data()) return 0;
  const int overflow = style_code(s.overflow_y);
  size_reader r{v, this, false, base, min_content_height(v), max_content_height(v), overflow > 0};
  const tool::int_v forced = size_overrides() ? size_overrides()->height : tool::int_v();
  return least_size(v, this, r, s.height, s.min_height, s.max_height, forced, overflow, ldata->inner_height());
}

}  // namespace html

namespace html {

int element::preferred_width(view* v) {
  const style& s = used_style_of(v, this);
  ensure_layout(v);
  if (size_overrides() && size_overrides()->width.is_defined()) return size_overrides()->width._v;
  if (s.width.is_keyword(LK_MIN_CONTENT)) return min_content_width(v);
  if (s.width.is_keyword(LK_MAX_CONTENT)) return max_content_width(v);
  const gool::geom::size_t<int> room(available_width(v), available_height(v));
  return used_width(v, room);
}

int element::preferred_height(view* v) {
  const style& s = used_style_of(v, this);
  ensure_layout(v);
  if (size_overrides() && size_overrides()->height.is_defined()) return size_overrides()->height._v;
  if (s.height.is_keyword(LK_MIN_CONTENT)) return min_content_height(v);
  if (s.height.is_keyword(LK_MAX_CONTENT)) return max_content_height(v);
  return used_height(v, gool::geom::size_t<int>());
}

}  // namespace html
