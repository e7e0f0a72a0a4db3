// The two area layers of an element's box: the background under the
// border and the content, the foreground over the content. Each stacks a
// colour, an image and a gradient in the box its clip property selects,
// shaped by the border shape or the corner radii.
//
// Square boxes are filled as rectangles. A rounded box fills its colour
// and gradient as antialiased paths; a clip layer on the rounded shape is
// opened only when an image must be clipped to it.
#include "engine/gool/gool_application.h"
#include "engine/gool/gool_brush.h"
#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_layer.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/paint/html_gradient_brush.h"
#include "engine/html/paint/html_layer_filters.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

using point = gool::geom::point_t<int>;
using rect = gool::geom::rect_t<int>;

bool has_record(const element* e) { return e->ldata && e->ldata.ptr() != element::null_layout_data(); }

bool fills(const gool::color_v& c) { return c.is_defined() && !c.is_transparent(); }
bool has_gradient(const tool::handle<gradient>& g) { return g && g->type() != 0; }
bool has_filters(const tool::handle<filter_list>& f) { return f && f->items.size() > 0; }

bool supports_filters(view* v) {
  gool::application* a = v ? v->get_app() : nullptr;
  return a && a->supports_filters();
}

// The box a clip code selects, in the element's own coordinates: 1 the
// padding box, 2 the margin box, 3 the dimension box, anything else the
// border box.
rect clip_box(const layout_data& d, int code) {
  rect r(0, 0, d.dim.x, d.dim.y);
  if (code == 3) return r;
  r.p1 -= point(d.outer_padding.left, d.outer_padding.top);
  r.p2 += point(d.outer_padding.right, d.outer_padding.bottom);
  if (code == 1) return r;
  r.p1 -= point(d.outer_border.left, d.outer_border.top);
  r.p2 += point(d.outer_border.right, d.outer_border.bottom);
  if (code == 2) {
    r.p1 -= point(d.margin.left, d.margin.top);
    r.p2 += point(d.margin.right, d.margin.bottom);
  }
  return r;
}

rect moved(rect r, point by) {
  r.p1 += by;
  r.p2 += by;
  return r;
}

gool::geom::rect_t<float> to_float(const rect& r) {
  return gool::geom::rect_t<float>(float(r.p1.x), float(r.p1.y), float(r.p2.x), float(r.p2.y));
}

rect truncated(const gool::geom::rect_t<float>& r) { return rect(int(r.p1.x), int(r.p1.y), int(r.p2.x), int(r.p2.y)); }

tool::handle<gool::path> new_path(view* v, gool::graphics* gx) {
  tool::handle<gool::path> p;
  if (gool::application* a = v ? v->get_app() : nullptr) p = a->create_path();
  if (!p && gx) p = gx->create_path();
  return p;
}

// A style whose box hides what lies below it: opaque and filled with an
// opaque colour.
bool opaque_box(const style& s) {
  const int opacity = s.opacity.is_defined() ? s.opacity.val() : 255;
  return opacity >= 255 && s.background_color.is_defined() && s.background_color.to_argb().a == 255;
}

// The element's backdrop: what lies below it from the nearest ancestor
// that isolates it (opaque, translucent or filtered), drawn into a layer
// over the rectangle with the element's backdrop filter.
void render_backdrop(view* v, gool::graphics* gx, element* e, const rect& r) {
  if (!v || !e) return;
  element* root = v->doc();
  for (element* a = e->layout_parent(); a; a = a->layout_parent()) {
    root = a;
    const style& as = used_style_of(v, a);
    const int opacity = as.opacity.is_defined() ? as.opacity.val() : 255;
    if (opacity <= 0) return;
    if (opaque_box(as) || opacity < 255 || has_filters(as.filter) || has_filters(as.backdrop_filter)) break;
  }
  if (!TOOL_ASSERT(root)) return;
  const style& s = used_style_of(v, e);
  const bool was = gx->backdrop;
  gx->backdrop = true;
  {
    const gool::layer l(gx, to_float(r), 255, backdrop_filter(v, e, s.backdrop_filter));
    root->draw(v, gx, root->view_position(v), DRAW_APART);
  }
  gx->backdrop = was;
}

}  // namespace

bool style::has_background() const {
  return fills(background_color) || style_field::is_set(background.image) || has_gradient(background_gradient) ||
         has_filters(backdrop_filter);
}

bool style::needs_parent_background() const {
  const gool::color_v& c = background_color;
  if (c.is_undefined() || c.is_current()) return true;
  return c.to_argb().a != 255;
}

bool style::has_foreground() const {
  return fills(foreground_color) || style_field::is_set(foreground.image) || has_gradient(foreground_gradient);
}

bool element::gives_background_to_canvas(view* v) {
  document* d = v ? v->doc() : nullptr;
  if (!d || !(this == d || is_body())) return false;
  element* body = nullptr;
  return root_background_gives_way(v, d, &body) && (this == d || this == body);
}

void element::draw_background(view* v, gool::graphics* gx, point at) {
  if (!gx || !has_record(this)) return;
  const tool::handle<style> s(get_style(v));
  if (!s) return;
  // The boxes of the background passes are drawn once: inside the
  // background's shape when there is a background, else after it. When
  // the body's background takes the canvas (html_view_paint.cpp), neither
  // the root of the view's document nor that body draws one of its own.
  if (s->has_background() && !gives_background_to_canvas(v)) {
    const rect area = moved(clip_box(*ldata, style_code(s->background.clip)), at);
    s->paint_background(v, gx, area, this, at);
  } else if (has_pseudo_boxes(v, -1)) {
    draw_pseudo_boxes(v, gx, at, -1);
  }
}

void element::draw_foreground(view* v, gool::graphics* gx, point at) {
  if (!gx || !has_record(this)) return;
  const tool::handle<style> s(get_style(v));
  if (!s) return;
  if (s->has_foreground() || has_foreground(v) || behaviors) {
    const rect area = moved(clip_box(*ldata, style_code(s->foreground.clip)), at);
    s->paint_foreground(v, gx, area, this, at);
  }
  if (ldata->floats()) ldata->floats()->draw(v, gx, content_origin(v, at));
  if (has_pseudo_boxes(v, 1)) draw_pseudo_boxes(v, gx, at, 1);
}

void style::paint_background(view* v, gool::graphics* gx, const rect& area, element* e, point origin) const {
  tool::handle<gool::path> shape;
  rect inner = area;
  if (border_shape) {
    gool::application* a = v ? v->get_app() : nullptr;
    shape = border_shape->get_path(a, area.size(), area.p1);
  } else {
    make_box_clip(v, gx, area, inner, shape, e);
  }
  const bool boxes = e && e->has_pseudo_boxes(v, 0);
  if (!shape) {
    paint_background_rect(v, gx, area, e);
    if (boxes) e->draw_pseudo_boxes(v, gx, origin, 0);
    return;
  }
  if (boxes) {
    // The boxes at zero lie inside the background's shape.
    const gool::layer clip(gx, shape.ptr(), 255);
    paint_background_rect(v, gx, area, e);
    e->draw_pseudo_boxes(v, gx, origin, 0);
    return;
  }
  if (!paint_background_path(v, gx, shape, e)) {
    const gool::layer clip(gx, shape.ptr(), 255);
    paint_background_rect(v, gx, area, e);
  }
}

void style::make_box_clip(view* v, gool::graphics* gx, const rect& box, rect& inner, tool::handle<gool::path>& path,
                          element* e) const {
  bool rounded = false;
  for (int c = 0; c < 4; ++c) {
    const length_v& h = border_radius[c * 2];
    const length_v& w = border_radius[c * 2 + 1];
    if (h.is_defined() && w.is_defined() && h.value != 0 && w.value != 0) rounded = true;
  }
  if (!rounded) {
    inner = box;
    return;
  }
  int radii[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  element_context ctx(v, e, const_cast<style*>(this));
  border_radii(&ctx, box.p2.x - box.p1.x, box.p2.y - box.p1.y, radii);
  path = new_path(v, gx);
  if (!path) return;
  const gool::sizef r[4] = {
      gool::sizef(float(radii[0]), float(radii[1])), gool::sizef(float(radii[2]), float(radii[3])),
      gool::sizef(float(radii[4]), float(radii[5])), gool::sizef(float(radii[6]), float(radii[7]))};
  path->add_rounded_rect(gool::pointf(float(box.p1.x), float(box.p1.y)),
                         gool::sizef(float(box.p2.x - box.p1.x), float(box.p2.y - box.p1.y)), r);
}

void style::paint_background_rect(view* v, gool::graphics* gx, const rect& r, element* e) const {
  if (has_filters(backdrop_filter) && supports_filters(v)) render_backdrop(v, gx, e, r);
  if (fills(background_color)) gx->fill_rect(background_color.to_argb(), r);
  draw_image_layer(v, gx, background, r, 0, e);
  if (has_gradient(background_gradient) && !r.empty()) {
    tool::handle<gool::brush> b;
    make_gradient_brush(b, v, r, e, background_gradient.ptr());
    if (b) gx->set_fill_brush(b, r);
  }
}

bool style::paint_background_path(view* v, gool::graphics* gx, gool::path* p, element* e) const {
  if (style_field::is_set(background.image)) return false;
  const rect bounds = truncated(p->bounds());
  if (has_filters(backdrop_filter) && supports_filters(v)) render_backdrop(v, gx, e, bounds);
  if (fills(background_color)) {
    const gool::graphics::state_guard guard(gx);
    gx->set_fill_color(background_color.to_argb());
    gx->draw_path(p, false, true);
  }
  if (has_gradient(background_gradient)) {
    const gool::graphics::state_guard guard(gx);
    tool::handle<gool::brush> b;
    make_gradient_brush(b, v, bounds, e, background_gradient.ptr());
    if (b) {
      gx->set_fill(b);
      gx->draw_path(p, false, true);
    }
  }
  return true;
}

void style::paint_foreground(view* v, gool::graphics* gx, const rect& area, element* e, point origin) const {
  auto content = [&](const rect& r) {
    if (fills(foreground_color)) gx->fill_rect(foreground_color.to_argb(), r);
    if (has_gradient(foreground_gradient)) {
      tool::handle<gool::brush> b;
      make_gradient_brush(b, v, area, e, foreground_gradient.ptr());
      if (b) gx->set_fill_brush(b, area);
    }
    draw_image_layer(v, gx, foreground, area, 1, e);
  };
  if (!foreground.clip.is_defined()) {
    content(area);
    return;
  }
  rect inner = area;
  tool::handle<gool::path> shape;
  make_box_clip(v, gx, area, inner, shape, e);
  if (shape) {
    const gool::layer clip(gx, shape.ptr(), 255);
    content(inner);
  } else {
    content(inner);
  }
}

namespace {

enum box_side : int { SIDE_LEFT = 0, SIDE_TOP = 1, SIDE_RIGHT = 2, SIDE_BOTTOM = 3 };

int side_pixels(view* v, element* e, const length_v& l, gool::geom::size_t<int> base, int side) {
  if (!l.is_defined()) return 0;
  pixels p(v, e, l, base);
  return side == SIDE_LEFT || side == SIDE_RIGHT ? p.width() : p.height();
}

// The rectangle less four side values (left, top, right, bottom).
rect deflated(const rect& r, const int by[4]) {
  return rect(r.p1.x + by[SIDE_LEFT], r.p1.y + by[SIDE_TOP], r.p2.x - by[SIDE_RIGHT], r.p2.y - by[SIDE_BOTTOM]);
}

}  // namespace

void style::draw_box_in_rect(view* v, gool::graphics* gx, const rect& r, element* e) const {
  int m[4];
  for (int i = 0; i < 4; ++i) m[i] = side_pixels(v, e, margin[i], r.size(), i);
  draw_box_layers(v, gx, deflated(r, m), e);
}

void style::draw_box_layers(view* v, gool::graphics* gx, const rect& r, element* e) const {
  if (!gx) return;
  int used[4], pad[4];
  bool any_border = false;
  for (int i = 0; i < 4; ++i) {
    used[i] = style_code(border_style[i]) == 0 ? 0 : side_pixels(v, e, border_width[i], r.size(), i);
    pad[i] = side_pixels(v, e, padding[i], r.size(), i);
    any_border = any_border || used[i] > 0;
  }
  rect area = r;
  switch (style_code(background.clip)) {
    case 1: area = deflated(r, used); break;
    case 3: area = deflated(deflated(r, pad), used); break;
    default: break;
  }
  paint_background(v, gx, area, e, r.p1);
  const rect widths(used[SIDE_LEFT], used[SIDE_TOP], used[SIDE_RIGHT], used[SIDE_BOTTOM]);
  if (box_shadow) draw_box_shadows(v, gx, r, widths, e);
  if (any_border) draw_borders(v, gx, r, widths, r.p1, e);
  paint_foreground(v, gx, r, e, r.p1);
}

}  // namespace html
