#include "engine/xgl/xgl_window_popup.h"

#include <algorithm>

#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_shadow_values.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_basic.h"
#include "engine/win/win_window.h"
#include "engine/xgl/xgl_window.h"

namespace xgl {

namespace {

// Popup windows are made without alpha of their own (not layered).
constexpr bool popup_windows_transparent = false;

// How far the element's ink reaches left of and above its box origin: its
// borders and paddings, then the farther of its outline (with the
// outline's offset) and, on a window whose pixels have alpha, its outer box
// shadows (blur and spread less the shadow's offset). Without alpha the
// shadow's pixels would stand on the screen as a dark frame round the
// popup: it is left out, and the window is the popup's box.
gool::pointi ink_left_top(html::view* v, html::element* e, bool alpha) {
  const html::layout_data& d = *e->ldata;
  const html::style& s = html::used_style_of(v, e);
  gool::pointi reach(0, 0);
  auto reach_at_least = [&reach](int x, int y) {
    if (x > reach.x) reach.x = x;
    if (y > reach.y) reach.y = y;
  };
  if (s.outline_width.is_defined() && !s.outline_color.is_transparent()) {
    const int w = html::pixels(v, e, s.outline_width).width();
    const int gap = s.outline_offset.is_defined() ? html::pixels(v, e, s.outline_offset).width() : 0;
    if (w > 0) reach_at_least(w + gap, w + gap);
  }
  for (const html::shadow_def* sh = alpha ? s.box_shadow.ptr() : nullptr; sh; sh = sh->next.ptr()) {
    if (sh->kind.val(html::SHADOW_OUTER) == html::SHADOW_INSET) continue;
    const auto px = [&](const html::length_v& l, bool across) {
      return l.is_defined() ? (across ? html::pixels(v, e, l).width() : html::pixels(v, e, l).height()) : 0;
    };
    const int blur = px(sh->blur, true) > 0 ? px(sh->blur, true) : 0;
    const int spread = px(sh->spread, true);
    reach_at_least(blur + spread - px(sh->offset_x, true), blur + spread - px(sh->offset_y, false));
  }
  return gool::pointi(d.offset_x(), d.offset_y()) + reach;
}

}  // namespace

popup::~popup() { _device = nullptr; }

void popup::ensure_device() {
  // Popups always draw through raster, whatever their owner uses.
  _device = new backend_device(this, 4);
  _device->create_context();
}

backend_device* popup::get_device() {
  if (!_device) ensure_device();
  return _device.ptr();
}

void popup::on_attach(uintptr_t h) {
  html::iwindow::on_attach(h);
  ensure_device();
}

void popup::on_detach(uintptr_t h) {
  _device = nullptr;
  html::iwindow::on_detach(h);
}

bool popup::render_window(uintptr_t, const html::recti& r) {
  if (!_device) ensure_device();
  if (!_device) return false;
  tool::handle<popup> self(this);
  return _device->paint([self](graphics* g) { return self->paint_root(g); }, r);
}

bool popup::render_layered(uintptr_t, const html::recti&) {
  if (!_device) return false;
  tool::handle<popup> self(this);
  return _device->paint_all([self](graphics* g) { return self->paint_root(g); });
}

bool popup::paint_root(graphics* g) {
  tool::auto_state<bool> flag(painting, true);
  tool::auto_state<graphics*> current(_graphics, g);
  tool::handle<html::element> e = root;
  if (!e) return false;
  tool::handle<html::view> v = e->get_view();
  if (v && e->ldata && e->ldata.ptr() != html::element::null_layout_data() && e->state.is_popup()) {
    // The owner's view paints through this graphics for the frame.
    tool::handle<window> owner_window;
    if (tool::handle<mswin::window> w = owner) owner_window = dynamic_cast<window*>(w.ptr());
    tool::handle<graphics> previous;
    if (owner_window) previous = owner_window->swap_graphics(g);
    g->current_element = e;
    e->prepare_drawing(v);
    g->reset_state();
    // a restyle while open (the list taking the focus) measures the popup
    // again, which leaves its least extents to be asked for
    if (!e->ldata->dim_min.x.is_defined() || !e->ldata->dim_min.y.is_defined()) {
      e->min_content_width(v);
      e->min_content_height(v);
    }
    const html::layout_data& d = *e->ldata;
    TOOL_ASSERT(d.dim_min.x.is_defined() && d.dim_min.y.is_defined());
    TOOL_ASSERT(d.dim.x > 0 && d.dim.y > 0);
    const gool::pointi at = e->view_position(v);
    const gool::pointi shift = at - ink_left_top(v, e, platform::window_has_alpha(handle()));
    g->set_offset(gool::pointi(-shift.x, -shift.y));
    e->draw(v, g, at, html::DRAW_APART);
    g->unwind();
    g->current_element = nullptr;
    if (owner_window) owner_window->swap_graphics(previous);
  }
  take_invalid_area();
  return true;
}

void popup::show_frame(const uint8_t* pixels, int width, int height, int stride) {
  copy_frame_to_window(handle(), pixels, width, height, stride);
}

void popup::update_layered(const uint8_t* pixels, int width, int height, int stride) {
  copy_frame_to_window(handle(), pixels, width, height, stride);
}

namespace {

// The element's border box relative to the view.
constexpr int BOX_IN_VIEW = 5;

// The element's border box in view coordinates: the view position is its
// content's origin.
html::recti border_box_in_view(html::view* v, html::element* e) {
  const html::layout_data& d = *e->ldata;
  return html::recti(e->view_position(v) - gool::pointi(d.offset_x(), d.offset_y()),
                     e->box_pos_in(v, BOX_IN_VIEW).size());
}

bool has_layout(const html::element* e) { return e && e->ldata && e->ldata.ptr() != html::element::null_layout_data(); }

}  // namespace

html::iwindow* window::create_popup_window(html::element* e, html::element* anchor, std::function<html::recti()> place,
                                           const html::popup_request& rq) {
  if (!e || !handle()) return nullptr;
  measure_popup(e);
  if (!has_layout(e)) return nullptr;
  // the frame asks for the content's least extents as well
  e->min_content_width(this);
  e->min_content_height(this);
  if (!place || place().empty()) return nullptr;
  const html::recti border = border_box_in_view(this, e);
  const gool::pointi ink_origin = e->view_position(this) - ink_left_top(this, e, popup_windows_transparent);
  const gool::pointi reach = border.p1 - ink_origin;
  const gool::pointi far(border.right() + reach.x, border.bottom() + reach.y);
  POINT corner{ink_origin.x, ink_origin.y};
  mswin::client_to_screen(handle(), corner, true);
  const html::recti screen_box(html::pointi(corner.x, corner.y),
                               html::sizei(std::max(1, far.x - ink_origin.x), std::max(1, far.y - ink_origin.y)));
  mswin::popup* p = mswin::window::create_popup_window(e, anchor, screen_box, 0, 0, popup_windows_transparent);
  if (p && rq.mode == html::POPUP_MODE_TOOLTIP) p->set_window_type(html::WINDOW_TYPE_ONE);
  return p;
}

html::element* window::popup_owner_of(html::element* e) {
  if (html::element* a = popup_anchor_of(e)) return a;
  return e && e->state.is_popup() ? e->popup_owner() : nullptr;
}

html::iwindow* window::popup_window_of(html::element* e) {
  if (mswin::popup* p = popup_of_element(e)) return p;
  return mswin::window::popup_window_of(e);
}

}  // namespace xgl
