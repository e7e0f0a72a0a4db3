// The sizes a container asks of an element: min-content and max-content,
// the least size it may be given, the width it wants, the largest it may
// grow to, the room its frame takes and whether it needs scrolling.
#include "engine/html/dom/html_behavior.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// The one reference fills both axes of the size, so a width computed here cannot depend on the
// container's height. px_y takes a full size instead, because its callers may know both.
int px_x(view* v, element* e, const length_v& l, int reference) {
  return pixel_width(v, e, l, gool::geom::size_t<int>(reference, reference));
}
int px_y(view* v, element* e, const length_v& l, gool::geom::size_t<int> reference) {
  return pixel_height(v, e, l, reference);
}

// The min-content (max-content) width, measured when not known yet; 0 when
// the layout cannot tell.
int measured_min_w(view* v, element* e) {
  // Measuring happens only while the cached value is undefined; later calls read the cache. ldata
  // is used unchecked here, so every path into this helper runs ensure_layout first.
  if (!e->ldata->dim_min.x.is_defined()) e->calc_intrinsic_widths(v);
  return e->ldata->dim_min.x.val();
}
int measured_max_w(view* v, element* e) {
  if (!e->ldata->dim_max.x.is_defined()) e->calc_intrinsic_widths(v);
  return e->ldata->dim_max.x.val();
}

// One of width, min-width and max-width as a width: the keywords through
// the intrinsic widths, a share as undefined, anything else in pixels
// against the reference. `intrinsic` is false when "auto" found no
// intrinsic width.
tool::int_v width_value(view* v, element* e, const length_v& l, int reference, bool& intrinsic_missing) {
  // Cleared on entry because max_width_limit passes the same variable to several calls in a row.
  intrinsic_missing = false;
  if (l.is_keyword(LK_AUTO)) {
    int w = 0;
    if (e->intrinsic_width_of(v, w)) return w;
    intrinsic_missing = true;
    return tool::int_v();
  }
  if (l.is_keyword(LK_MIN_CONTENT)) return measured_min_w(v, e);
  if (l.is_keyword(LK_MAX_CONTENT)) return measured_max_w(v, e);
  // An undefined result means the length gives no figure of its own; callers then keep the value
  // they already have.
  if (l.unit == unit_type::sp) return tool::int_v();
  return px_x(v, e, l, reference);
}

int overflow_code(const tool::int_v& o) { return style_code(o); }

}  // namespace

// On failure `out` is left untouched, so a caller that starts it at 0 still holds 0 and can fall
// back to a content measurement.
bool element::intrinsic_width_of(view* v, int& out) {
  const tool::int_v w = get_intrinsic_width(v);
  if (!w.is_defined()) return false;
  out = w._v;
  return true;
}

bool element::intrinsic_height_of(view* v, int& out) {
  const tool::int_v h = get_intrinsic_height(v);
  if (!h.is_defined()) return false;
  out = h._v;
  return true;
}

// The first behavior in the chain that answers decides, so their order matters. Without a view
// none is asked and the width stays undefined.
tool::int_v element::behavior_width(view* v) {
  int w = 0;
  for (ctl* b = behaviors.ptr(); b && v; b = b->next.ptr())
    if (b->get_intrinsic_width(*v, this, w)) return w;
  return tool::int_v();
}

tool::int_v element::behavior_height(view* v) {
  int h = 0;
  for (ctl* b = behaviors.ptr(); b && v; b = b->next.ptr())
    if (b->get_intrinsic_height(*v, this, h)) return h;
  return tool::int_v();
}

bool element::has_horizontal_text_overflow(view* v) {
  const style& s = used_style_of(v, this);
  const int ox = style_code(s.overflow_x), ws = style_code(s.white_space);
  if ((ox != 1 && ox != 4) || ws == 0 || ws == 3 || style_code(s.text_overflow) == 0) return false;
  const layout_data* d = ldata.ptr();
  // Nothing is measured here: an unknown max-content width counts as no overflow. With a
  // max-content width of 300, a box 200 wide overflows and one exactly 300 wide does not.
  return d && d->dim_max.x.is_defined() && d->dim.x < d->dim_max.x._v;
}

bool element::has_vertical_text_overflow(view* v) {
  const style& s = used_style_of(v, this);
  if (style_code(s.overflow_y) != 1 || style_code(s.white_space) == 1 || style_code(s.text_overflow) == 0) return false;
  const layout_data* d = ldata.ptr();
  // The vertical test compares with dim_min.y, the height the content needs at the current width,
  // where the horizontal one uses dim_max.x, the width of the unwrapped content.
  return d && d->dim_min.y.is_defined() && d->dim.y < d->dim_min.y._v;
}

// Needs ldata to be present; get_scroll_geometry returns early without it. That caller also
// stretches the extent to at least the client box, so content that fits compares equal and gives
// false, while an extent of 500 in a client width of 480 gives true.
bool element::needs_h_scroll(view* v, const scroll_geometry& g) {
  const int o = style_code(used_style_of(v, this).overflow_x);
  if (!is_built_in(ldata->sb().hsb()) && !(o >= 2 && o <= 5)) return false;
  return g.extent.width() > g.client.x;
}

bool element::needs_v_scroll(view* v, const scroll_geometry& g) {
  const int o = style_code(used_style_of(v, this).overflow_y);
  if (!is_built_in(ldata->sb().vsb()) && !(o >= 2 && o <= 5)) return false;
  return g.extent.height() > g.client.y;
}

namespace {
// Margins, paddings and used borders of two sides, each evaluated as a
// width with a zero base.
int frame_of(view* v, element* e, int side_a, int side_b) {
  const style& s = used_style_of(v, e);
  int sum = 0;
  for (int side : {side_a, side_b})
    sum +=
        px_x(v, e, s.margin[side], 0) + px_x(v, e, s.outer_padding(side), 0) + px_x(v, e, s.used_border_width(side), 0);
  return sum;
}
}  // namespace

int element::horizontal_frame(view* v) { return frame_of(v, this, 0, 2); }
int element::vertical_frame(view* v) { return frame_of(v, this, 1, 3); }

int element::outer_width(view* v) {
  // A floating element adds nothing to the outer width, not even its margins.
  if (float_kind(v) != 0) return 0;
  return horizontal_frame(v) + used_width(v, gool::geom::size_t<int>());
}

int element::min_content_width(view* v) {
  get_style(v);
  ensure_layout(v);
  return measured_min_w(v, this);
}

int element::max_content_width(view* v) {
  get_style(v);
  ensure_layout(v);
  const int mn = measured_min_w(v, this);
  const int mx = measured_max_w(v, this);
  // The maximum is never reported below the minimum: a min-content width of 120 with a max-content
  // width the layout cannot tell (0) gives 120.
  return mx > mn ? mx : mn;
}

int element::min_content_height(view* v) {
  get_style(v);
  ensure_layout(v);
  // A content height exists only for a given width, so an unknown one is obtained by setting the
  // present width again. This is the full set_width: size overrides apply, the view is told of a
  // changed width, and the measurement may be postponed, in which case the value can still be
  // undefined and reads as 0.
  if (!ldata->dim_min.y.is_defined()) set_width(v, ldata->dim.x);
  return ldata->dim_min.y.val();
}

int element::max_content_height(view* v) {
  get_style(v);
  ensure_layout(v);
  if (!ldata->dim_max.y.is_defined()) set_width(v, ldata->dim.x);
  const int mn = ldata->dim_min.y.val();
  const int mx = ldata->dim_max.y.val();
  return mx > mn ? mx : mn;
}

// Builds the least width in steps that can only raise it: the declared width if asked for, the
// floor from the layout data, min-width, then the content. With width 100px, min-width 150px and a
// floor below both, the result is 150; if a known min-content width of 180 also counts, it is 180.
int element::min_layout_width(view* v, bool use_declared) {
  const style& s = used_style_of(v, this);
  ensure_layout(v);
  int w = 0;
  if (use_declared && s.width.is_defined()) {
    if (s.width.is_keyword(LK_AUTO)) {
      // "auto" prefers an intrinsic width and falls back to the min-content width only when there
      // is none.
      if (!intrinsic_width_of(v, w)) w = min_content_width(v);
    } else if (s.width.is_keyword(LK_MIN_CONTENT)) {
      w = min_content_width(v);
    } else if (s.width.is_keyword(LK_MAX_CONTENT)) {
      w = max_content_width(v);
    } else {
      w = px_x(v, this, s.width, 0);
    }
  }
  w = tool::max(w, ldata->inner_width_extra());
  if (s.min_width.is_defined()) {
    int m;
    if (s.min_width.is_keyword(LK_MIN_CONTENT))
      m = min_content_width(v);
    else if (s.min_width.is_keyword(LK_MAX_CONTENT))
      m = max_content_width(v);
    else
      m = px_x(v, this, s.min_width, 0);
    if (m > w) w = m;
  }
  // The content's least width counts only for a negative overflow code, and only if already known;
  // an unknown one is not measured for this.
  if (overflow_code(s.overflow_x) < 0 && ldata->dim_min.x.is_defined()) return tool::max(w, ldata->dim_min.x._v);
  return w;
}

int element::min_layout_height(view* v, bool use_declared) {
  const style& s = used_style_of(v, this);
  ensure_layout(v);
  int h = 0;
  const gool::geom::size_t<int> zero;
  if (use_declared && s.height.is_defined()) {
    if (s.height.is_keyword(LK_AUTO)) {
      if (!intrinsic_height_of(v, h)) h = min_content_height(v);
    } else if (s.height.is_keyword(LK_MIN_CONTENT)) {
      h = min_content_height(v);
    } else if (s.height.is_keyword(LK_MAX_CONTENT)) {
      h = max_content_height(v);
    } else {
      h = px_y(v, this, s.height, zero);
    }
  }
  h = tool::max(h, ldata->inner_height());
  if (s.min_height.is_defined()) {
    int m;
    if (s.min_height.is_keyword(LK_MIN_CONTENT))
      m = min_content_height(v);
    else if (s.min_height.is_keyword(LK_MAX_CONTENT))
      m = max_content_height(v);
    else
      m = px_y(v, this, s.min_height, zero);  // "auto" counts 0
    if (m > h) h = m;
  }
  if (overflow_code(s.overflow_y) < 0 && ldata->dim_min.y.is_defined()) return tool::max(h, ldata->dim_min.y._v);
  return h;
}

// An undefined result means no limit could be given. Min-width can raise a limit but never creates
// one by itself.
tool::int_v element::max_width_limit(view* v, int reference) {
  const style& s = used_style_of(v, this);
  ensure_layout(v);
  tool::int_v r;
  bool missing = false;
  if (size_overrides() && size_overrides()->width.is_defined())
    r = size_overrides()->width;
  else if (s.width.is_defined())
    r = width_value(v, this, s.width, reference, missing);
  if (s.max_width.is_defined()) {
    const tool::int_v m = width_value(v, this, s.max_width, reference, missing);
    if (!m.is_defined()) return r;  // no intrinsic width, or a share
    // An undefined r counts as 0 here, so a max-width of 300px without any width gives 300.
    r = tool::max(r.val(), m._v);
  }
  if (r.is_defined() && s.min_width.is_defined()) {
    const tool::int_v m = width_value(v, this, s.min_width, reference, missing);
    if (!m.is_defined()) return r;
    r = tool::max(r._v, m._v);
  }
  return r;
}

tool::int_v element::max_height_limit(view* v, gool::geom::size_t<int> reference) {
  const style& rec = used_style_of(v, this);
  const layout_values& s = rec.layout();
  ensure_layout(v);
  tool::int_v r;
  const int_v_pair& mn = ldata->dim_min;
  const int_v_pair& mx = ldata->dim_max;
  using L = layout_values;
  auto px = [&](const short_length& l, int slot) { return pixel_reader(v, this, s).height(l, rec, slot, reference); };
  const short_length height = s.length(L::HEIGHT), max_height = s.length(L::MAX_HEIGHT),
                     min_height = s.length(L::MIN_HEIGHT);
  if (size_overrides() && size_overrides()->height.is_defined()) {
    r = size_overrides()->height;
  } else if (height.is_defined()) {
    int h = 0;
    if (height.is_keyword(LK_AUTO)) {
      // Without an intrinsic height "auto" leaves r undefined, unlike in min_layout_height, which
      // falls back to the content height.
      if (intrinsic_height_of(v, h)) r = h;
    } else if (height.is_keyword(LK_MIN_CONTENT)) {
      // Content heights are taken as the last layout left them, with no measuring, so an unknown
      // one leaves r undefined.
      r = mn.y;
    } else if (height.is_keyword(LK_MAX_CONTENT)) {
      r = mx.y;
    } else if (!height.is_share()) {
      r = px(height, L::HEIGHT);
    }
  }
  if (max_height.is_defined()) {
    int m;
    if (max_height.is_keyword(LK_MIN_CONTENT))
      m = mn.y.val();
    else if (max_height.is_keyword(LK_MAX_CONTENT))
      m = mx.y.val();
    else if (max_height.is_share())
      return r;
    else
      m = px(max_height, L::MAX_HEIGHT);  // "auto" counts 0
    r = tool::max(r.val(), m);
  }
  if (r.is_defined() && min_height.is_defined()) {
    int m = 0;
    if (min_height.is_keyword(LK_AUTO)) {
      if (!intrinsic_height_of(v, m)) return r;
    } else if (min_height.is_keyword(LK_MIN_CONTENT)) {
      m = mn.y.val();
    } else if (min_height.is_keyword(LK_MAX_CONTENT)) {
      m = mx.y.val();
    } else if (min_height.is_share()) {
      return r;
    } else {
      m = px(min_height, L::MIN_HEIGHT);
    }
    r = tool::max(r._v, m);
  }
  return r;
}

int element::shrink_to_fit_width(view* v, int available) {
  const style& s = used_style_of(v, this);
  ensure_layout(v);
  // A declared width settles the matter, unless it is "auto" or a share, which depend on the
  // content or the container and go on to the fitting below.
  if (s.width.is_defined() && !s.width.is_keyword(LK_AUTO) && s.width.unit != unit_type::sp) {
    bool missing = false;
    const tool::int_v w = width_value(v, this, s.width, available, missing);
    if (w.is_defined()) return w._v;
  }
  // With a min-content width of 80 and a max-content width of 300, 200 available gives 200, 500
  // gives 300, and 50 gives 80: the content's minimum wins over the room.
  return tool::max(min_content_width(v), tool::min(available, max_content_width(v)));
}

int element::shrink_to_fit_height(view* v, int width) {
  ensure_layout(v);
  // No clamping between content heights takes place here; used_height decides alone, given the
  // width and a height of 0.
  return used_height(v, gool::geom::size_t<int>(width, 0));
}

}  // namespace html
