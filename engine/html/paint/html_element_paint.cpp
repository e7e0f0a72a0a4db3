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
#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_layer.h"
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_table_borders.h"
#include "engine/html/layout/html_trans_ctx.h"
#include "engine/html/paint/html_layer_cache.h"
#include "engine/html/paint/html_layer_filters.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_shadow_values.h"
#include "engine/html/style/html_style_parts.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_animation.h"
#include "engine/html/view/html_scroll_animator.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

using point = gool::geom::point_t<int>;
using rect = gool::geom::rect_t<int>;

thread_local element* drawing_now = nullptr;

rect border_box(const layout_data& d, point at) { return d.border_box_at(at); }

bool has_record(const element* e) { return e->ldata && e->ldata.ptr() != element::null_layout_data(); }

// Children painted and hit with their parent's content: floats belong to
// their formatting context's list, positioned boxes to the stacking
// context of their positioned parent.
bool in_flow(view* v, element* c) {
  return has_record(c) && c->float_kind(v) == 0 && style_code(used_style_of(v, c).position) == 0;
}

// Overflow visible in both directions (both codes below 1): the border
// is drawn before the content; otherwise after it, over the clipped
// content. The two tests are exact complements, so the border is drawn
// once.
bool overflow_visible(const style& s) { return style_code(s.overflow_x) < 1 && style_code(s.overflow_y) < 1; }

// Whether the element draws its border with its background, before its
// content: one whose overflow is visible, and the root, whatever its
// overflow. The root's background and border are the first things of the
// page: a box that a negative margin or an offset takes over the root's
// border is drawn over it. The tests are exact complements in the two
// places that draw the border, so it is drawn once.
bool border_before_content(const element* e, const style& s) { return overflow_visible(s) || e->is_document(); }

// Whether a point of the element's own coordinates lies in a corner that
// the rounded border of a clipping element (overflow hidden) cuts off from
// its border box: nothing of the element is hit there.
bool outside_rounded_clip(view* v, element* e, const style& s, const rect& box, point p) {
  if (tool::max(style_code(s.overflow_x), style_code(s.overflow_y)) != 1) return false;
  element_context ctx(v, e, nullptr);
  int r[8];
  if (!s.border_radii(&ctx, box.width(), box.height(), r)) return false;
  // The corners in radius order, each with the sides it sits on.
  const bool right_side[4] = {false, true, true, false}, bottom_side[4] = {false, false, true, true};
  const double px = p.x + 0.5, py = p.y + 0.5;
  for (int i = 0; i < 4; ++i) {
    const int rx = r[i * 2], ry = r[i * 2 + 1];
    if (rx <= 0 || ry <= 0) continue;
    const double cx = right_side[i] ? box.p2.x - rx : box.p1.x + rx;
    const double cy = bottom_side[i] ? box.p2.y - ry : box.p1.y + ry;
    const bool beyond_x = right_side[i] ? px > cx : px < cx;
    const bool beyond_y = bottom_side[i] ? py > cy : py < cy;
    if (!beyond_x || !beyond_y) continue;
    const double dx = (px - cx) / rx, dy = (py - cy) / ry;
    if (dx * dx + dy * dy > 1.0) return true;
  }
  return false;
}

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

// The element that drawing stands for: a generated text block around loose
// text draws as its parent.
element* drawing_owner(element* e) { return e->is_anonymous() && e->parent_element() ? e->parent_element() : e; }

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

// A behavior may detach itself, delete its element or take the element out
// of its view while it draws (a host's drawing procedure calls the table):
// the element and the behavior being called are held, as event dispatch
// holds them, and the walk ends once the element has left the view it was
// in (or the view its window).
bool behaviors_draw(ctl* first, view* v, element* e, gool::graphics* gx, point at,
                    bool (ctl::*layer)(view*, element*, gool::graphics*, point)) {
  const tool::handle<element> hold(e);
  const view* const shown_in = e->get_view();
  for (tool::handle<ctl> b(first); b; b = b->next) {
    if (((*b).*layer)(v, e, gx, at)) return true;
    if (e->get_view() != shown_in || (v && v->paint_abandoned)) return true;
  }
  return false;
}

}  // namespace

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

bool shows_in_clip(gool::graphics* gx, const rect& r) {
  if (!gx->get_transform().is_identity()) return true;
  const rect clip = gx->clip_rect();
  if (clip.empty()) return true;
  return r.p1.x < clip.p2.x && clip.p1.x < r.p2.x && r.p1.y < clip.p2.y && clip.p1.y < r.p2.y;
}

bool view::is_popup_owner_root(gool::graphics* gx, element* e) {
  return e && gx && e->state.is_popup() && gx->painted_root && gx->painted_root == doc();
}

rect element::outline_rect(view* v) const {
  if (!has_record(this)) return rect();
  const layout_data& d = *ldata;
  rect r = border_box(d, point());
  auto add = [&r](const rect& o) {
    if (o.empty()) return;
    r = rect(tool::min(r.p1.x, o.p1.x), tool::min(r.p1.y, o.p1.y), tool::max(r.p2.x, o.p2.x),
             tool::max(r.p2.y, o.p2.y));
  };
  const style& s = used_style_of(v, this);
  element* self = const_cast<element*>(this);
  if (overflow_visible(s)) {
    const int w =
        tool::max(d.extent.x.is_defined() ? d.extent.x.val() : 0, d.dim_min.x.is_defined() ? d.dim_min.x.val() : 0);
    const int h =
        tool::max(d.extent.y.is_defined() ? d.extent.y.val() : 0, d.dim_min.y.is_defined() ? d.dim_min.y.val() : 0);
    const point o = point() - content_scroll_offset();
    add(rect(o.x, o.y, o.x + w, o.y + h));
  }
  if (s.outline_width.is_defined() && !s.outline_color.is_transparent()) {
    const int w = pixels(v, self, s.outline_width).width();
    const int gap = s.outline_offset.is_defined() ? pixels(v, self, s.outline_offset).width() : 0;
    if (w > 0) add(rect(r.p1.x - w - gap, r.p1.y - w - gap, r.p2.x + w + gap, r.p2.y + w + gap));
  }
  const rect box = border_box(d, point());
  const gool::geom::size_t<int> size(box.width(), box.height());
  for (const shadow_def* sh = s.box_shadow.ptr(); sh; sh = sh->next.ptr()) {
    if (sh->kind.val() == SHADOW_INSET) continue;
    auto px = [&](const length_v& l, bool horizontal) {
      if (!l.is_defined()) return 0;
      pixels p(v, self, l, size);
      return horizontal ? p.width() : p.height();
    };
    const int dx = px(sh->offset_x, true), dy = px(sh->offset_y, false);
    const int grow = tool::max(0, px(sh->spread, true)) + tool::max(0, px(sh->blur, true)) + 1;
    add(rect(box.p1.x + dx - grow, box.p1.y + dy - grow, box.p2.x + dx + grow, box.p2.y + dy + grow));
  }
  if (!d.zctx_empty()) add(self->ldata->zctx().bounds(v, self));
  return r;
}

bool element::is_drawable(view* v) const {
  const style& s = used_style_of(v, this);
  // A popup is always visible; it is still not drawn when collapsed.
  if (s.is_collapsed() || (!state.is_popup() && !s.is_visible())) return false;
  return !s.opacity.is_defined() || s.opacity.val() > 0;
}

namespace {

// Whether a drawing handler ended the window while the element was being
// drawn (or its siblings waited their turn): the rest of that paint has
// nothing left to show, and the styles of what it would draw are gone.
bool paint_abandoned(view* v) { return v && v->paint_abandoned; }

}  // namespace

void element::draw(view* v, gool::graphics* gx, point at, draw_flag flag) {
  if (!gx) return;
  if (paint_abandoned(v)) return;
  if (v && v->exclude_from_paint(gx, this)) return;
  if (v && v->is_popup_owner_root(gx, this)) return;
  const tool::handle<style> used(get_style(v));
  shown_style = c_style;
  if (!used || !is_drawable(v)) return;
  const style& s = *used;
  // An element with a backdrop filter is not painted into another
  // element's backdrop.
  if (gx->backdrop && has_filters(s.backdrop_filter)) return;

  const drawing_context context(gx, drawing_owner(this), used.ptr());

  ensure_layout(v);
  if (!has_record(this)) return;
  gx->set_tag(uint32_t(uid));

  complete_layout(v, this);
  if (!ldata->is_valid()) TOOL_REPORT(debug_text("attempt to draw incomplete element").c_str());
  if (size_overrides() && size_overrides()->height.is_defined() && size_overrides()->height.val() != ldata->dim.y)
    TOOL_REPORT("dim.y == airborn->dim.y");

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
    const rect r = outline_rect(v) + at;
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

void element::paint_layers(view* v, gool::graphics* gx, point at, draw_flag flag) {
  if (animations() && animations()->draw(v, gx, this, at)) return;
  const style& s = used_style_of(v, this);
  const bool rendering_set = s.image_rendering.is_defined();
  const int rendering_was = gx->image_interpolation();
  if (rendering_set) gx->set_image_interpolation(s.image_rendering.val());

  const bool layered = style_code(s.layer) == int(kw::layer::force);
  paint_background_phase(v, gx, at, flag);
  if (paint_abandoned(v)) {
  } else if (layered) {
    layer_cache::draw(v, this, gx, at, flag, true);
    if (!paint_abandoned(v)) paint_over_content(v, gx, at);
  } else {
    paint_content_phase(v, gx, at, flag);
  }
  if (!paint_abandoned(v)) paint_foreground_phase(v, gx, at, flag);

  if (rendering_set) gx->set_image_interpolation(rendering_was);
}

void element::paint_background_phase(view* v, gool::graphics* gx, point at, draw_flag flag) {
  const style& s = used_style_of(v, this);
  const bool by_behavior = behaviors && behaviors_draw_background(behaviors.ptr(), v, this, gx, at);
  // a script hook that drew the background drew the border with it
  const bool by_script =
      !by_behavior && (flags.bits & EF_PAINTS_BACKGROUND) && v && v->paint_background_hook(gx, this, at);
  if (!by_behavior && !by_script) draw_background(v, gx, at);
  if (!by_script && border_before_content(this, s)) draw_border(v, gx, at);
}

void element::paint_content_phase(view* v, gool::graphics* gx, point at, draw_flag flag) {
  draw_content_stage(v, gx, at, flag, true);
  if (!paint_abandoned(v)) paint_over_content(v, gx, at);
}

void element::drop_cached_drawing() {
  if (ldata) ldata->drop_layer_cache();
}

bool element::drop_cached_drawing(bool done) {
  if (done || !ldata || !ldata->layer_cache()) return done;
  ldata->drop_layer_cache();
  return true;
}

void element::draw_content_stage(view* v, gool::graphics* gx, point at, draw_flag flag, bool animator) {
  const bool taken = (animator && animations() && animations()->draw_content(v, gx, this, at)) ||
                     (behaviors && behaviors_draw_content(behaviors.ptr(), v, this, gx, at));
  if (!taken) draw_default_content(v, gx, at, flag);
}

void element::paint_over_content(view* v, gool::graphics* gx, point at) {
  // The element's own scrollbars lie over its content, inside its border.
  if (ldata->sb().internals) paint_scrollbars(v, gx, at);
  if (!border_before_content(this, used_style_of(v, this))) draw_border(v, gx, at);
}

void element::draw_default_content(view* v, gool::graphics* gx, point at, draw_flag flag) {
  if (flags.layout_bits & LF_NO_CONTENT_DRAWING) return;
  if ((flags.bits & EF_PAINTS_CONTENT) && v && v->paint_content_hook(gx, this, at)) return;
  const style& s = used_style_of(v, this);
  if (overflow_visible(s)) {
    draw_content(v, gx, at, flag);
    return;
  }
  // Clipped content: inside the rounded box when a corner is rounded,
  // else inside the border box.
  const rect box = border_box(*ldata, at);
  rect inner = box;
  tool::handle<gool::path> shape;
  s.make_box_clip(v, gx, box, inner, shape, this);
  if (shape) {
    const gool::layer clip(gx, shape.ptr(), 255);
    draw_content(v, gx, at, flag);
    return;
  }
  // A section of a table whose borders collapse draws the table's side
  // borders along its rows, and their outer halves lie past its box: the
  // clip lets them show.
  rect clip_box = box;
  if (is_table_body())
    if (element* table = find_table(); table && style_code(used_style_of(v, table).border_collapse) == 1) {
      const rect halves = collapsed_table_halves(v, table);
      clip_box = rect(box.p1.x - 2 * halves.p1.x - 1, box.p1.y, box.p2.x + 2 * halves.p2.x + 1, box.p2.y);
    }
  const gool::graphics::layer_guard clip(gx, clip_box);
  draw_content(v, gx, at, flag);
}

void element::draw_effect(view* v, gool::graphics* gx, point at, draw_flag flag) {
  if (!gx || (v && v->is_popup_owner_root(gx, this))) return;
  const tool::handle<style> used(get_style(v));
  shown_style = c_style;
  if (!used) return;
  const drawing_context context(gx, drawing_owner(this), used.ptr());
  ensure_layout(v);
  if (!has_record(this)) return;
  gx->set_tag(uint32_t(uid));
  if (!ldata->is_valid()) {
    set_width(v, ldata->dim.x);
    set_height(v, ldata->dim.y);
    if (!ldata->is_valid()) TOOL_REPORT(debug_text("attempt to draw incomplete element").c_str());
  }
  if (style_code(used->outline_style) != 0) gx->count_outline();
  paint_content_phase(v, gx, at, flag);
}

void element::paint_foreground_phase(view* v, gool::graphics* gx, point at, draw_flag flag) {
  const bool taken = (behaviors && behaviors_draw_foreground(behaviors.ptr(), v, this, gx, at)) ||
                     ((flags.bits & EF_PAINTS_FOREGROUND) && v && v->paint_foreground_hook(gx, this, at));
  if (!taken) draw_foreground(v, gx, at);
  const style& s = used_style_of(v, this);
  if (style_code(s.display) == 5) draw_list_item_marker(v, gx, at);
  if (behaviors) behaviors_draw_outline(behaviors.ptr(), v, this, gx, at);
  if ((flags.bits & EF_PAINTS_OUTLINE) && v) v->paint_outline_hook(gx, this, at);
}

void element::draw_content(view* v, gool::graphics* gx, point at, draw_flag flag) {
  TOOL_REPORT(debug_text("drawing on unclassified element").c_str());
}

void element::draw_children(view* v, gool::graphics* gx, point at) {
  const point origin = content_origin(v, at);
  // The positioned elements of the element's stacking context: those of
  // negative z-index under the content, the others over it.
  const tool::handle<layout_data> record(ldata);
  if (record && !record->zctx_empty()) record->zctx().draw(v, gx, origin, this, z_ctx::BELOW);
  tool::array<tool::handle<element>> kids;
  collect_layout_children(kids);
  for (const tool::handle<element>& c : kids) {
    if (!in_flow(v, c.ptr()) || c->state.is_popup()) continue;
    // A block inside a split inline box moves with that box.
    const point p = origin + c->placed_pos(v) + c->split_inline_shift(v);
    // A child that cannot show in the clip (a dirty area) is not drawn.
    if (!shows_in_clip(gx, c->outline_rect(v) + p)) continue;
    c->draw(v, gx, p, DRAW_IN_FLOW);
    c->draw_outline(v, gx, p);
  }
  // Drawing the content may have registered items.
  if (record && !record->zctx_empty()) record->zctx().draw(v, gx, origin, this, z_ctx::ABOVE);
  draw_selected_caret(v, gx, at);
}

void element::draw_selected_caret(view* v, gool::graphics* gx, point at) {
  selection_ctx* sel = v ? v->current_selection() : nullptr;
  if (sel && (sel->caret.valid() || sel->drop_pos.valid())) draw_block_caret(v, gx, at, sel);
}

point element::content_origin(view* v, point at) const { return at - content_scroll_offset(); }

bool element::refresh_transform(view* v) {
  const tool::handle<style> used(get_style(v));
  if (!used || !has_record(this)) return false;
  trans_ctx& t = ldata->transform();
  t.matrix = gool::affine_mtx();
  if (used->transforms) {
    element_context ctx(v, this, used.ptr());
    const auto& items = used->transforms->items;
    for (int i = items.size() - 1; i >= 0; --i)
      if (items[i]) t.matrix = items[i]->apply(this, &ctx, t.matrix);
  }
  return true;
}

bool element::get_transform(view* v, gool::affine_mtx& m, point at) {
  if (!refresh_transform(v)) return false;
  const tool::handle<style> used(get_style(v));
  const trans_ctx& t = ldata->transform();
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

namespace {

bool has_transform(view* v, const element* e) {
  const style& s = used_style_of(v, e);
  return s.transforms && s.transforms->items.size() > 0;
}

}  // namespace

gool::geom::point_t<float> element::map_to_parent(view* v, gool::geom::point_t<float> p) {
  gool::affine_mtx m;
  if (!has_transform(v, this) || !get_transform(v, m, placed_pos(v))) return p;
  return m.apply(p);
}

bool element::map_from_parent(view* v, gool::geom::point_t<float> p, gool::geom::point_t<float>& out) {
  out = p;
  gool::affine_mtx m;
  if (!has_transform(v, this) || !get_transform(v, m, placed_pos(v))) return true;
  if (!(std::fabs(m.determinant()) > 1e-7f)) return false;
  out = m.inverse_apply(p);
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

bool element::draw_as_child(view* v, gool::graphics* gx, point at, int descend, int outline, int transform) {
  if (!gx) return false;
  const style& s = used_style_of(v, this);
  auto pass = [&]() {
    if (outline && style_code(s.outline_style) != 0) draw_outline(v, gx, at);
    if (!descend) return;
    draw_child_boxes(v, gx, s.larger_overflow() < 1 ? content_origin(v, at) : at);
  };
  if (transform && s.transforms && s.transforms->items.size() > 0) {
    const gool::graphics::state_guard guard(gx);
    gool::affine_mtx m;
    if (get_transform(v, m, at)) {
      // A degenerate transform leaves nothing of the subtree to see.
      if (!(std::fabs(m.determinant()) > 1e-7f)) return false;
      gx->apply_transform(m);
    }
    pass();
    return false;
  }
  pass();
  return false;
}

namespace {

// A ::marker or ::shade box with something to show: drawable, and holding
// content or a background of its own (a rule naming the pseudo-element
// makes an empty box that draws nothing).
bool box_shows(view* v, element* box) {
  if (!box || !box->is_drawable(v)) return false;
  return box->children.size() > 0 || used_style_of(v, box).has_background();
}

// Boxes of a negative or undefined z-index belong to the background
// passes (layer -1 and 0), the others to the foreground and outline
// passes (layer 1 and 2).
bool in_pass(view* v, element* box, int layer) {
  const tool::int_v z = used_style_of(v, box).z_index;
  return (z.is_defined() && z.val() >= 0) == (layer > 0);
}

}  // namespace

bool element::has_pseudo_boxes(view* v, int layer) const {
  const css_content* pc = generated_content();
  if (!pc) return false;
  for (element* box : {pc->marker.ptr(), pc->shade.ptr()})
    if (box_shows(v, box) && in_pass(v, box, layer)) return true;
  return false;
}

void element::layout_pseudo_box(view* v, element* box) {
  if (!box) return;
  const css_content* pc = generated_content();
  const uint32_t bit = pc && box == pc->marker.ptr() ? LF_MARKER_PLACED : LF_SHADE_PLACED;
  if (flags.layout_bits & bit) return;
  flags.layout_bits |= bit;
  place_pseudo(v, box);
}

void element::draw_pseudo_boxes(view* v, gool::graphics* gx, point at, int layer) {
  const tool::handle<css_content> pc(generated_content());
  if (!pc) return;
  for (element* box : {pc->marker.ptr(), pc->shade.ptr()}) {
    if (!box_shows(v, box) || !in_pass(v, box, layer)) continue;
    layout_pseudo_box(v, box);
    if (has_record(box)) box->draw(v, gx, at + box->placed_pos(v), DRAW_IN_FLOW);
  }
}

bool element::is_hit_testable(view* v, hit_mode mode) const {
  const style& s = used_style_of(v, this);
  if (!s.is_visible()) return false;
  if (mode != HIT_POINTER) return true;
  if (state.is_disabled()) return false;
  if (s.pointer_events.is_defined() && s.pointer_events.val() != int(kw::pointer_events::auto_)) return false;
  element* p = parent_element();
  return !p || !find_scroll_animator(p);
}

element* element::pseudo_box_at(view* v, point at, hit_mode mode, hit_flag flag) {
  const tool::handle<css_content> pc(generated_content());
  if (!pc) return nullptr;
  for (element* box : {pc->marker.ptr(), pc->shade.ptr()}) {
    if (!box || !in_pass(v, box, 1)) continue;
    layout_pseudo_box(v, box);
    if (!has_record(box)) continue;
    const point pos = box->placed_pos(v);
    if (!border_box(*box->ldata, pos).contains(at)) continue;
    if (box == pc->marker.ptr()) return box;
    // A shade's content is asked; the shade answers for the rest of it.
    element* hit = box->find_element_at(v, at - pos, mode, flag);
    return hit ? hit : box;
  }
  return nullptr;
}

element* element::find_child_element_at(view* v, point inner, hit_mode mode, hit_flag flag) {
  // The last child painted is on top.
  tool::array<tool::handle<element>> kids;
  collect_layout_children(kids);
  for (int i = kids.size() - 1; i >= 0; --i) {
    element* c = kids[i].ptr();
    if (!in_flow(v, c)) continue;
    if (element* hit = child_answer_at(v, c, inner, mode, flag)) return hit;
  }
  return nullptr;
}

element* element::child_answer_at(view* v, element* c, point inner, hit_mode mode, hit_flag flag) {
  // A transformed child is hit where it is painted: find_element_at maps
  // the point back through the child's own transform (as it does for the
  // stacking context's items), so the point is only moved into the
  // child's box here; mapping it here too would turn it twice. A child
  // flattened by its transform holds no point.
  gool::geom::point_t<float> q(float(inner.x), float(inner.y));
  if (!c->map_from_parent(v, q, q)) return nullptr;
  return c->find_element_at(v, inner - c->placed_pos(v), mode, flag);
}

element* element::find_element_at(view* v, point at, hit_mode mode, hit_flag flag) {
  if (!has_record(this) || !is_hit_testable(v, mode)) return nullptr;
  const style& s = used_style_of(v, this);
  // Hit testing positioned items may lay them out: the record is held.
  const tool::handle<layout_data> record(ldata);
  const layout_data& d = *record;
  // The point as the element's box lies before its own transform; a
  // clipping element's rounded corners hold nothing.
  at = untransform_point(v, at);
  if (outside_rounded_clip(v, this, s, border_box(d, point()), at)) return nullptr;
  // A box that clips its overflow holds no pointer outside its border box:
  // what it scrolled out of sight (a field's text past its edges, kept so
  // to show the caret) lies under its neighbours and answers nothing there.
  // Layout's own lookups still reach it (a caret moved by lines finds the
  // line below the box's edge, which it then scrolls into sight). A
  // document's box is the whole canvas.
  if (mode == HIT_POINTER && !overflow_visible(s) && !is_document() && parent_element() &&
      !border_box(d, point()).contains(at))
    return nullptr;
  const point inner = at + content_scroll_offset();
  // The stacking context's items over the content come first.
  if (!d.zctx_empty())
    if (element* hit = record->zctx().hit_test(v, inner, at, this, mode, true)) return hit;
  // Then the ::marker and ::shade boxes not under the content.
  if (element* hit = pseudo_box_at(v, at, mode, flag)) return hit;
  // An exact hit on one of the element's own scrollbars is the element's;
  // an element that shows its overflow has none.
  if (flag != HIT_NEAREST && d.sb().internals && !overflow_visible(s) && is_over_scrollbar(v, at)) return this;
  // The floats of the element's context are drawn over its in-flow
  // children, so they are asked first.
  if (d.floats())
    if (element* hit = d.floats()->find_element(v, inner, mode)) return hit;
  if (element* hit = find_child_element_at(v, inner, mode, flag)) return hit;
  // Then those of negative z-index, which lie under the content.
  if (!d.zctx_empty())
    if (element* hit = record->zctx().hit_test(v, inner, at, this, mode, false)) return hit;
  if (!border_box(d, point()).contains(at)) return nullptr;
  return !v || v->accepts_hit(this, at) ? this : nullptr;
}

element* element::hit_test_at(view* v, point at, hit_mode mode, bool strict) {
  element* hit = find_element_at(v, at, mode, HIT_EXACT);
  if (!strict || hit != this) return hit;
  // The element answered for itself: strictly only over one of its
  // scrollbars (the point taken as find_element_at takes it).
  const layout_data& d = *ldata;
  const point local = untransform_point(v, at);
  const bool on_bar = d.sb().internals && !overflow_visible(used_style_of(v, this)) && is_over_scrollbar(v, local);
  return on_bar ? this : nullptr;
}

}  // namespace html
