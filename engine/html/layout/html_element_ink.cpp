// What an element reaches beyond its border box: the area its painting may
// touch (outline, shadows, list marker room, pseudo-element boxes,
// stacking items, transforms), the area that answers the mouse, and where
// its foreground image is drawn.
#include "engine/gool/gool_image.h"
#include "engine/html/base/html_mul_div.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

using point = gool::geom::point_t<int>;
using rect = gool::geom::rect_t<int>;
using size = gool::geom::size_t<int>;

enum : int { DISPLAY_LIST_ITEM = 5 };
enum : int { REPEAT_NONE = 0, REPEAT_X = 2, REPEAT_Y = 3 };
enum : int { EDGE_LEFT = 0, EDGE_TOP = 1, EDGE_RIGHT = 2, EDGE_BOTTOM = 3 };

bool has_record(const element* e) { return e && e->ldata && e->ldata.ptr() != element::null_layout_data(); }

// A length on a zero base, 0 when it is not set.
int length_w(view* v, element* e, const length_v& l) { return l.is_defined() ? pixels(v, e, l).width() : 0; }
int length_h(view* v, element* e, const length_v& l) { return l.is_defined() ? pixels(v, e, l).height() : 0; }

// Grows r so that it also holds p.
void hold(rect& r, point p) {
  r.p1.x = tool::min(r.p1.x, p.x);
  r.p1.y = tool::min(r.p1.y, p.y);
  r.p2.x = tool::max(r.p2.x, p.x);
  r.p2.y = tool::max(r.p2.y, p.y);
}

bool has_outline(const style& s) { return s.outline_style.is_defined() && s.outline_style.val() != 0; }

// The outline's reach around r: inflated by the offset rule, then by the
// width + 1, then by the shifts along each axis.
void add_outline(view* v, element* e, const style& s, rect& r, int extra) {
  r.inflate(2 * length_w(v, e, s.outline_offset) + extra);
  r.inflate(length_w(v, e, s.outline_width) + 1);
  r.inflate(size(length_w(v, e, s.outline_shift_x), length_h(v, e, s.outline_shift_y)));
}

// The first width that is not zero, at least 10: the room an outside list
// marker takes beside the item.
int marker_room(const layout_data& item, const layout_data& parent, bool rtl) {
  auto start = [rtl](const auto& f) { return int(rtl ? f.right : f.left); };
  for (int w : {start(item.margin), start(parent.margin), start(parent.outer_padding), start(item.outer_padding)})
    if (w != 0) return tool::max(w, 10);
  return 10;
}

}  // namespace

rect element::ink_rect(view* v, int space) {
  if (!has_record(this)) return rect();
  const tool::handle<layout_data> record(ldata);
  const layout_data& d = *record;
  const style& s = used_style_of(v, this);
  const rect box = box_pos_in(v, space);
  rect r = box;
  r.p1.x += tool::min(0, d.margin.left);
  r.p1.y += tool::min(0, d.margin.top);
  r.p2.x -= tool::min(0, d.margin.right);
  r.p2.y -= tool::min(0, d.margin.bottom);
  rect r0 = r;

  if (has_outline(s)) add_outline(v, this, s, r, 30);

  for (const shadow_def* sh = s.box_shadow.ptr(); sh; sh = sh->next.ptr()) {
    const int blur = tool::max(0, length_w(v, this, sh->blur));
    const int spread = length_w(v, this, sh->spread);
    if (blur + spread <= 0) continue;
    // The spread widens the shadow as the blur does: both reach the ink.
    rect shadow = box;
    shadow.inflate(blur + tool::max(0, spread));
    shadow += point(length_w(v, this, sh->offset_x), length_h(v, this, sh->offset_y));
    r |= shadow;
  }

  if (style_code(s.background.clip) == BOX_MARGIN || style_code(s.foreground.clip) == BOX_MARGIN)
    r |= content_pos_in(v, space);

  if (style_code(s.display) == DISPLAY_LIST_ITEM && has_record(parent_element())) {
    const bool rtl = (uint64_t(state) & STATE_RTL) != 0;
    const int m = marker_room(d, *parent_element()->ldata, rtl);
    if (rtl)
      r.p2.x += m;
    else
      r.p1.x -= m;
  }

  if (css_content* pc = generated_content.ptr())
    for (element* pseudo : {pc->marker.ptr(), pc->shade.ptr()}) {
      if (!pseudo) continue;
      layout_pseudo_box(v, pseudo);
      if (has_record(pseudo)) r |= pseudo->box_pos_in(v, SPACE_PARENT) + box.p1;
    }

  if (d.zctx_has_items()) {
    rect items = record->zctx.bounds(v, this);
    if (!items.empty()) {
      // The items' offsets are from the dimension box's corner.
      items += origin_in(v, space).p1;
      r0 |= items;
    }
    r |= r0;
  }

  if (s.transforms && s.transforms->items.size() > 0) {
    gool::affine_mtx m;
    if (get_transform(v, m, point())) {
      const rect untransformed = r;
      for (point c : {untransformed.p1, point(untransformed.p2.x, untransformed.p1.y),
                      point(untransformed.p1.x, untransformed.p2.y), untransformed.p2}) {
        const gool::geom::point_t<float> q = m.apply(gool::geom::point_t<float>(float(c.x), float(c.y)));
        hold(r, point(trunc_to_int(q.x), trunc_to_int(q.y)));
      }
      r.inflate(2);
    }
  }
  return r;
}

rect element::place_rect(view* v, int space) {
  if (!has_record(this)) return rect();
  const style& s = used_style_of(v, this);
  const rect b = box_pos_in(v, space);
  rect r = b;
  if (has_outline(s)) {
    r.inflate(2 * length_w(v, this, s.outline_offset) + 1);
    r.inflate(length_w(v, this, s.outline_width) + 1);
    r += point(length_w(v, this, s.outline_shift_x), length_h(v, this, s.outline_shift_y));
    r |= b;
  }
  const sides<length_v>& hm = s.hit_margin;
  if (hm[EDGE_LEFT].is_defined() || hm[EDGE_TOP].is_defined() || hm[EDGE_RIGHT].is_defined() ||
      hm[EDGE_BOTTOM].is_defined())
    r = rect(b.p1.x - length_w(v, this, hm[EDGE_LEFT]), b.p1.y - length_h(v, this, hm[EDGE_TOP]),
             b.p2.x + length_w(v, this, hm[EDGE_RIGHT]), b.p2.y + length_h(v, this, hm[EDGE_BOTTOM]));
  if (css_content* pc = generated_content.ptr())
    for (element* pseudo : {pc->marker.ptr(), pc->shade.ptr()}) {
      if (!pseudo) continue;
      layout_pseudo_box(v, pseudo);
      if (has_record(pseudo)) r |= pseudo->place_rect(v, SPACE_PARENT) + origin_in(v, space).p1;
    }
  return r;
}

namespace {

bool is_auto_or_unset(const length_v& l) { return !l.is_defined() || l.is_keyword(LK_AUTO); }

// w / a and h * a rounded to the nearest (halves up), held in range.
int by_aspect(double value) { return trunc_to_int(value + 0.5); }

}  // namespace

rect element::foreground_area(view* v, const image_layer& layer) {
  // The element's own image first, else the layer's, as painting takes them.
  gool::image* img = get_fore_image(v);
  if (!img) img = layer.image.image();
  if (!img) return rect();
  const rect q = pos_in(v, SPACE_OWN);
  const size client = v ? v->get_client_size() : size();
  const bool attached = layer.attachment.is_defined() && layer.attachment.val() != 0;
  const rect s = attached ? rect(client) : q;
  const int t = tag.val();
  const rect ref = (t == tag::T_HTML || t == tag::T_BODY) ? rect(client) : q;

  const size natural = img->dimension();
  int w = natural.x, h = natural.y;
  // An image with a zero side has no usable aspect: it sizes as a square.
  const double a = (natural.x > 0 && natural.y > 0) ? double(natural.x) / double(natural.y) : 1.0;
  if (!(is_auto_or_unset(layer.width) && is_auto_or_unset(layer.height))) {
    const double b = ref.height() != 0 ? double(ref.width()) / double(ref.height()) : 1.0;
    if (layer.width.is_keyword(LK_COVER)) {
      if (b < a)
        h = ref.height(), w = by_aspect(h * a);
      else
        w = ref.width(), h = by_aspect(w / a);
    } else if (layer.width.is_keyword(LK_CONTAIN)) {
      if (b < a)
        w = ref.width(), h = by_aspect(w / a);
      else
        h = ref.height(), w = by_aspect(h * a);
    } else {
      const gool::geom::size_t<int> ppi = v ? v->get_ppi() : gool::geom::size_t<int>(96, 96);
      auto axis = [&](const length_v& l, int own, int res, bool horizontal) {
        if (l.is_keyword(LK_UI_SCALE)) return trunc_to_int(double(own) * res / 96);
        if (is_auto_or_unset(l) || l.flex_weight() > 0) return own;
        return horizontal ? pixels(v, this, l, ref.size()).width() : pixels(v, this, l, ref.size()).height();
      };
      w = axis(layer.width, w, ppi.x, true);
      h = axis(layer.height, h, ppi.y, false);
      if (is_auto_or_unset(layer.width))
        w = by_aspect(h * a);
      else if (is_auto_or_unset(layer.height))
        h = by_aspect(w / a);
    }
  }

  const size image_size(w, h);
  auto offset = [&](const length_v& first, const length_v& second, int box, int extent, bool horizontal) {
    auto px = [&](const length_v& l) {
      image_position_pixels p(v, this, l, s.size(), image_size);
      return horizontal ? p.width() : p.height();
    };
    const bool has_first = !is_auto_or_unset(first), has_second = !is_auto_or_unset(second);
    if (has_first) return px(first);
    if (has_second) return box - px(second) - extent;
    return 0;
  };
  point at(offset(layer.position[EDGE_LEFT], layer.position[EDGE_RIGHT], s.width(), w, true),
           offset(layer.position[EDGE_TOP], layer.position[EDGE_BOTTOM], s.height(), h, false));
  at += s.p1 - q.p1;

  const int repeat = layer.repeat.is_defined() ? (layer.repeat.val() & 0xF) : REPEAT_NONE;
  switch (repeat) {
    case REPEAT_NONE: {
      rect r(q.p1 + at, image_size);
      if (attached) r &= ref;
      return r;
    }
    case REPEAT_X: {
      rect r(q.p1.x, q.p1.y + at.y, q.p2.x, q.p1.y + at.y + h);
      return r &= s;
    }
    case REPEAT_Y: {
      rect r(q.p1.x + at.x, q.p1.y, q.p1.x + at.x + w, q.p2.y);
      return r &= s;
    }
    default: return q;
  }
}

}  // namespace html
