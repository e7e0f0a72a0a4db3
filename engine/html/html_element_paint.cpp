// The element's painting entry and its layer sequence, the element's
// transform, the drawing of child boxes, and hit testing over the same
// boxes.
//
// The entry returns before any layout or drawing work for an element that
// is not drawn (a popup met while painting the document, an invisible or
// fully transparent element, a degenerate transform, an element the view
// leaves out of the painting such as a print view's other pages, its
// subtree included). Everything it sets on the graphics (the drawing
// context, the transform, the opacity and filter layer) is undone by
// scope objects on every way out.
#include <cmath>

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_layer.h"
#include "engine/html/html_animation.h"
#include "engine/html/html_behavior.h"
#include "engine/html/html_element_context.h"
#include "engine/html/html_floats_ctx.h"
#include "engine/html/html_layer_filters.h"
#include "engine/html/html_layout_data.h"
#include "engine/html/html_pixels.h"
#include "engine/html/html_style_parts.h"
#include "engine/html/html_trans_ctx.h"
#include "engine/html/html_used_style.h"
#include "engine/html/html_document.h"
#include "engine/html/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

using point = gool::geom::point_t<int>;
using rect = gool::geom::rect_t<int>;

thread_local element* drawing_now = nullptr;

// The border box around a box origin at `at`.
rect border_box(const layout_data& d, point at) {
  return rect(at.x - d.offset_x(), at.y - d.offset_y(), at.x + d.dim.x + d.outer_right_inset(),
              at.y + d.dim.y + d.outer_bottom_inset());
}

bool has_record(const element* e) { return e->ldata && e->ldata.ptr() != element::null_layout_data(); }

// Children painted and hit in the flow: floats belong to their formatting
// context's list, positioned boxes to the stacking layers.
bool in_flow(view* v, element* c) {
  return has_record(c) && c->float_kind(v) == 0 && style_code(used_style_of(v, c).position) == 0;
}

// Overflow visible in both directions (both codes below 1): the border
// is drawn before the content; otherwise after it, over the clipped
// content. The two tests are exact complements, so the border is drawn
// once.
bool overflow_visible(const style& s) { return style_code(s.overflow_x) < 1 && style_code(s.overflow_y) < 1; }

bool has_filters(const tool::handle<filter_list>& f) { return f && f->items.size() > 0; }

bool supports_filters(view* v) {
  gool::application* a = v ? v->get_app() : nullptr;
  return a && a->supports_filters();
}

// The drawing context of one element: the thread's current element and
// the graphics' style and element being drawn, put back on every exit.
struct drawing_context {
  drawing_context(gool::graphics* g, element* owner, const style* s)
      : gx(g), element_was(drawing_now), style_was(g->drawn_style), drawn_was(g->current_element) {
    drawing_now = owner;
    gx->drawn_style = s;
    gx->current_element = owner;
  }
  ~drawing_context() {
    drawing_now = element_was;
    gx->drawn_style = style_was;
    gx->current_element = drawn_was;
  }
  drawing_context(const drawing_context&) = delete;
  drawing_context& operator=(const drawing_context&) = delete;
  gool::graphics* gx;
  element* element_was;
  const style* style_was;
  element* drawn_was;
};

// Lays out an element whose layout is incomplete: an empty box takes the
// size it asks for in its parent's box first.
void complete_layout(view* v, element* e) {
  layout_data& d = *e->ldata;
  if (d.is_valid()) return;
  const float_box_watch watch(e);
  gool::geom::size_t<int> size = d.dim;
  if (size.x <= 0 || size.y <= 0) {
    element* p = e->layout_parent();
    if (!p) p = e->parent_element();
    const gool::geom::size_t<int> room = p && has_record(p) ? p->ldata->dim : gool::geom::size_t<int>();
    e->measure_horizontal_edges(v, room);
    e->measure_vertical_edges(v, room);
    size.x = e->used_width(v, room);
    size.y = e->used_height(v, room);
    d.dim = size;
  }
  e->set_width(v, size.x);
  e->set_height(v, size.y);
}

bool behaviors_draw(ctl* first, view* v, element* e, gool::graphics* gx, point at,
                    bool (ctl::*layer)(view*, element*, gool::graphics*, point)) {
  for (ctl* b = first; b; b = b->next.ptr())
    if ((b->*layer)(v, e, gx, at)) return true;
  return false;
}

} // namespace

bool behaviors_draw_background(ctl* first, view* v, element* e, gool::graphics* gx, point at) {
  return behaviors_draw(first, v, e, gx, at, &ctl::draw_background);
}
bool behaviors_draw_content(ctl* first, view* v, element* e, gool::graphics* gx, point at) {
  return behaviors_draw(first, v, e, gx, at, &ctl::draw_content);
}
bool behaviors_draw_foreground(ctl* first, view* v, element* e, gool::graphics* gx, point at) {
  return behaviors_draw(first, v, e, gx, at, &ctl::draw_foreground);
}
bool behaviors_draw_outline(ctl* first, view* v, element* e, gool::graphics* gx, point at) {
  return behaviors_draw(first, v, e, gx, at, &ctl::draw_outline);
}

element* element::current_drawing() { return drawing_now; }

bool view::is_popup_owner_root(gool::graphics* gx, element* e) {
  return e && gx && e->state.is_popup() && gx->painted_root && gx->painted_root == doc();
}

bool element::is_drawable(view* v) const {
  const style& s = used_style_of(v, this);
  // A popup is always visible; it is still not drawn when collapsed.
  if (s.is_collapsed() || (!state.is_popup() && !s.is_visible())) return false;
  return !s.opacity.is_defined() || s.opacity.val() > 0;
}

void element::draw(view* v, gool::graphics* gx, point at, int flag) {
  if (!gx) return;
  if (v && v->exclude_from_paint(gx, this)) return;
  if (v && v->is_popup_owner_root(gx, this)) return;
  const tool::handle<style> used(get_style(v));
  shown_style = c_style;
  if (!used || !is_drawable(v)) return;
  const style& s = *used;
  // An element with a backdrop filter is not painted into another
  // element's backdrop.
  if (gx->backdrop && has_filters(s.backdrop_filter)) return;

  element* owner = this;
  if (is_anonymous() && parent_element()) owner = parent_element();
  const drawing_context context(gx, owner, used.ptr());

  ensure_layout(v);
  if (!has_record(this)) return;
  gx->set_tag(uint32_t(uid));

  complete_layout(v, this);
  if (!ldata->is_valid()) debug_print("attempt to draw incomplete element");
  if (size_overrides && size_overrides->height.is_defined() && size_overrides->height.val() != ldata->dim.y)
    tool::assert_report("dim.y == airborn->dim.y", "html-drawing", __LINE__);

  const int opacity = s.opacity.is_defined() ? s.opacity.val() : 255;
  if (opacity <= 0) return;
  if (style_code(s.outline_style) != 0) gx->count_outline();

  gool::graphics::filter_fn content_filter;
  if (has_filters(s.filter) && supports_filters(v)) content_filter = element_filter(v, this, used);

  auto layer_step = [&]() {
    if (!content_filter && opacity >= 255) {
      paint_layers(v, gx, at, flag);
      return;
    }
    const rect r = border_box(*ldata, at);
    const gool::layer l(gx, gool::rectf(float(r.p1.x), float(r.p1.y), float(r.p2.x), float(r.p2.y)),
                        uint8_t(opacity > 255 ? 255 : opacity), content_filter);
    paint_layers(v, gx, at, flag);
  };

  if (s.transforms && s.transforms->items.size() > 0) {
    gool::affine_mtx m;
    if (!get_transform(v, m, at)) {
      layer_step();
      return;
    }
    // A degenerate transform (a scale by 0) leaves nothing to see.
    if (!(std::fabs(m.determinant()) > 1e-7f)) return;
    const gool::graphics::state_guard guard(gx);
    gx->apply_transform(m);
    layer_step();
    return;
  }
  layer_step();
}

void element::paint_layers(view* v, gool::graphics* gx, point at, int flag) {
  if (animations && animations->draw(v, gx, this, at)) return;
  const style& s = used_style_of(v, this);
  const bool rendering_set = s.image_rendering.is_defined();
  const int rendering_was = gx->image_interpolation();
  if (rendering_set) gx->set_image_interpolation(s.image_rendering.val());

  paint_background_phase(v, gx, at, flag);
  // A cached layer ("layer: force") is drawn as its content phase.
  paint_content_phase(v, gx, at, flag);
  paint_foreground_phase(v, gx, at, flag);

  if (rendering_set) gx->set_image_interpolation(rendering_was);
}

void element::paint_background_phase(view* v, gool::graphics* gx, point at, int flag) {
  const style& s = used_style_of(v, this);
  const bool taken = (behaviors && behaviors_draw_background(behaviors.ptr(), v, this, gx, at)) ||
                     ((flags.bits & EF_PAINTS_BACKGROUND) && v && v->paint_background_hook(gx, this, at));
  if (!taken) draw_background(v, gx, at);
  if (overflow_visible(s)) draw_border(v, gx, at);
}

void element::paint_content_phase(view* v, gool::graphics* gx, point at, int flag) {
  const style& s = used_style_of(v, this);
  const bool taken = (animations && animations->draw_content(v, gx, this, at)) ||
                     (behaviors && behaviors_draw_content(behaviors.ptr(), v, this, gx, at));
  if (!taken && !((flags.bits & EF_PAINTS_CONTENT) && v && v->paint_content_hook(gx, this, at))) {
    if (overflow_visible(s)) {
      draw_content(v, gx, at, flag);
    } else {
      const gool::graphics::layer_guard clip(gx, border_box(*ldata, at));
      draw_content(v, gx, at, flag);
    }
  }
  if (!overflow_visible(s)) draw_border(v, gx, at);
}

void element::paint_foreground_phase(view* v, gool::graphics* gx, point at, int flag) {
  const bool taken = (behaviors && behaviors_draw_foreground(behaviors.ptr(), v, this, gx, at)) ||
                     ((flags.bits & EF_PAINTS_FOREGROUND) && v && v->paint_foreground_hook(gx, this, at));
  if (!taken) draw_foreground(v, gx, at);
  const style& s = used_style_of(v, this);
  if (style_code(s.display) == 5 && s.list_style_type.is_defined()) draw_list_item_marker(v, gx, at);
  if (behaviors) behaviors_draw_outline(behaviors.ptr(), v, this, gx, at);
  if ((flags.bits & EF_PAINTS_OUTLINE) && v) v->paint_outline_hook(gx, this, at);
}

void element::draw_content(view* v, gool::graphics* gx, point at, int flag) {
  const point origin = content_origin(v, at);
  tool::array<tool::handle<element>> kids;
  collect_layout_children(kids);
  for (const tool::handle<element>& c : kids) {
    if (!in_flow(v, c.ptr()) || c->state.is_popup()) continue;
    const point p = origin + c->placed_pos(v);
    c->draw(v, gx, p, 0);
    c->draw_outline(v, gx, p);
  }
}

point element::content_origin(view* v, point at) const { return at - content_scroll_offset(); }

bool element::get_transform(view* v, gool::affine_mtx& m, point at) {
  const tool::handle<style> used(get_style(v));
  if (!used || !has_record(this)) return false;
  if (!ldata->transform) ldata->transform = new trans_ctx();
  if (!ldata->transform) return false;
  trans_ctx& t = *ldata->transform;
  t.matrix = gool::affine_mtx();
  if (used->transforms) {
    element_context ctx(v, this, used.ptr());
    const auto& items = used->transforms->items;
    for (int i = items.size() - 1; i >= 0; --i)
      if (items[i]) t.matrix = items[i]->apply(this, &ctx, t.matrix);
  }
  const rect box = border_box(*ldata, point());
  const gool::geom::size_t<int> size(box.p2.x - box.p1.x, box.p2.y - box.p1.y);
  float ox = float(size.x) / 2.0f;
  float oy = float(size.y) / 2.0f;
  if (used->transform_origin_x.is_defined()) ox = pixels(v, this, used->transform_origin_x, size).eval_x();
  if (used->transform_origin_y.is_defined()) oy = pixels(v, this, used->transform_origin_y, size).eval_y();
  ox += float(at.x + box.p1.x);
  oy += float(at.y + box.p1.y);
  m.multiply(gool::affine_mtx::translation(-ox, -oy));
  m.multiply(t.matrix);
  m.multiply(gool::affine_mtx::translation(ox, oy));
  return true;
}

bool element::draw_child_boxes(view* v, gool::graphics* gx, point at) {
  tool::array<tool::handle<element>> kids;
  collect_children_with_pseudo(kids);
  for (const tool::handle<element>& c : kids) {
    if (!c || !has_record(c.ptr())) continue;
    const style& cs = used_style_of(v, c.ptr());
    if (style_code(cs.display) == 0 && cs.display.is_defined()) continue;
    if (!cs.is_visible() || c->is_out_of_flow(v) || c->state.is_popup()) continue;
    const int clip = cs.larger_overflow() > 0 ? 0 : 1;
    c->draw_as_child(v, gx, c->placed_pos(v) + at, clip, 1, 1);
  }
  return false;
}

bool element::draw_as_child(view* v, gool::graphics* gx, point at, int clip, int a, int b) {
  const style& s = used_style_of(v, this);
  draw_child_boxes(v, gx, overflow_visible(s) ? at + (has_record(this) ? ldata->scroll_pos : point()) : at);
  return false;
}

void element::draw_outline(view* v, gool::graphics* gx, point at) {
  if (!gx || !has_record(this)) return;
  if (v && v->exclude_from_paint(gx, this)) return;
  const style& s = used_style_of(v, this);
  if (!s.outline_width.is_defined() || s.outline_color.is_transparent()) return;
  const int w = pixels(v, this, s.outline_width).width();
  if (w <= 0) return;
  const int gap = s.outline_offset.is_defined() ? pixels(v, this, s.outline_offset).width() : 0;
  rect b = border_box(*ldata, at);
  b.p1 -= point(gap + w, gap + w);
  b.p2 += point(gap + w, gap + w);
  const gool::argb c = s.outline_color.to_argb();
  gx->fill_rect(c, rect(b.p1.x, b.p1.y, b.p2.x, b.p1.y + w));
  gx->fill_rect(c, rect(b.p1.x, b.p2.y - w, b.p2.x, b.p2.y));
  gx->fill_rect(c, rect(b.p1.x, b.p1.y + w, b.p1.x + w, b.p2.y - w));
  gx->fill_rect(c, rect(b.p2.x - w, b.p1.y + w, b.p2.x, b.p2.y - w));
}

element* element::find_element_at(view* v, point at, int mode, int flag) {
  if (!has_record(this)) return nullptr;
  const style& s = used_style_of(v, this);
  if (s.is_collapsed()) return nullptr;
  const layout_data& d = *ldata;
  const point inner = at + content_scroll_offset();
  // The last child painted is on top.
  tool::array<tool::handle<element>> kids;
  collect_layout_children(kids);
  for (int i = kids.size() - 1; i >= 0; --i) {
    element* c = kids[i].ptr();
    if (!in_flow(v, c)) continue;
    if (element* hit = c->find_element_at(v, inner - c->placed_pos(v), mode, flag)) return hit;
  }
  if (d.floats)
    if (element* hit = d.floats->find_element(v, inner, mode)) return hit;
  return border_box(d, point()).contains(at) ? this : nullptr;
}

} // namespace html
