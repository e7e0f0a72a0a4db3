#include "xgl/xgl_window_popup.h"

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
#include "xgl/xgl_window.h"

namespace xgl {

namespace {

// How far the element's ink reaches left of and above its box origin: its
// borders and paddings, then the farther of its outline (with the
// outline's offset) and its outer box shadows (blur and spread less the
// shadow's offset).
gool::pointi ink_left_top(html::view* v, html::element* e) {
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
  for (const html::shadow_def* sh = s.box_shadow.ptr(); sh; sh = sh->next.ptr()) {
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

} // namespace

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
    const gool::pointi shift = at - ink_left_top(v, e);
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
// The view's popup events.
constexpr uint32_t POPUP_READY = 8, POPUP_DISMISSED = 9, POPUP_DISMISSING = 19;
// The placement codes the requests carry (the anchor's side the popup
// takes); any other code places the popup below its anchor.
enum : uint32_t { PLACE_ABOVE = 8, PLACE_LEFT = 23, PLACE_RIGHT = 25 };
// A request whose placement names no point of the anchor: the popup's
// top-left corner goes to the request's point.
constexpr uint32_t AT_POINT = 0xFFFF;

// The element's border box in view coordinates: the view position is its
// content's origin.
html::recti border_box_in_view(html::view* v, html::element* e) {
  const html::layout_data& d = *e->ldata;
  return html::recti(e->view_position(v) - gool::pointi(d.offset_x(), d.offset_y()),
                     e->box_pos_in(v, BOX_IN_VIEW).size());
}

bool has_layout(const html::element* e) { return e && e->ldata && e->ldata.ptr() != html::element::null_layout_data(); }

// Where the popup's border box goes in view coordinates.
gool::pointi popup_origin(const html::recti& a, gool::sizei size, const html::view::popup_request& rq) {
  if (a.empty() || (rq.placement >> 16) == AT_POINT) return rq.point;
  switch (rq.placement & 0xFFFF) {
    case PLACE_ABOVE: return gool::pointi(a.left(), a.top() - size.y);
    case PLACE_LEFT: return gool::pointi(a.left() - size.x, a.top());
    case PLACE_RIGHT: return gool::pointi(a.right(), a.top());
    default: return gool::pointi(a.left(), a.bottom());
  }
}

// The placement code of a request beside its anchor: the side codes as
// they are; any other code (0 among them) below the anchor, above when
// there is no room below.
uint32_t placement_beside(uint32_t requested) {
  switch (requested & 0xFFFF) {
    case 2:
    case 4:
    case 6:
    case PLACE_ABOVE:
    case 18:
    case 20:
    case 22:
    case PLACE_LEFT:
    case 24:
    case PLACE_RIGHT: return requested & 0xFFFF;
    default: return 18;
  }
}

// Drops the styles of the element's subtree after a state change the
// style sheets test, and has it drawn again.
void restyle_subtree(html::view* v, html::element* e) {
  e->reset_styles_deep();
  v->refresh(e, false);
}

// Marks (clears) the popup and its anchor as shown.
void mark_shown(html::view* v, html::element* e, html::element* anchor, bool on) {
  e->state.set_popup(on);
  restyle_subtree(v, e);
  if (!anchor) return;
  anchor->state.set_owns_popup(on);
  anchor->reset_style();
  v->refresh(anchor, false);
}

}  // namespace

bool window::show_popup(html::element* e, html::element* anchor, const popup_request& rq) {
  if (!e || !handle()) return false;
  if (popup_of_element(e)) return true;
  const tool::handle<html::element> hold(e), hold_anchor(anchor);
  // the anchor's box as it is now (a state change may have left its
  // layout to be redone)
  commit_updates(false);
  const html::recti anchor_box = !context_point.empty() ? context_point
                                 : has_layout(anchor)   ? anchor->box_pos_in(this, BOX_IN_VIEW)
                                                        : html::recti();
  if (anchor) e->set_popup_owner(anchor);
  mark_shown(this, e, anchor, true);
  e->ensure_subtree_styles(this);
  measure_popup(e);
  if (!has_layout(e)) {
    mark_shown(this, e, anchor, false);
    return false;
  }
  // the frame asks for the content's least extents as well
  e->min_content_width(this);
  e->min_content_height(this);
  // the border box goes where the placement says (in view coordinates, as
  // hit tests and the popup's frame take them), the window over its ink
  if (anchor_box.empty() || (rq.placement >> 16) == AT_POINT) {
    e->set_pos(gool::pointi(0, 0));
    const html::recti unplaced = border_box_in_view(this, e);
    e->set_pos(popup_origin(anchor_box, unplaced.size(), rq) - unplaced.p1);
  } else {
    // beside the anchor, flipped to the other side where the monitor has
    // no room; the window sends its own ready event below
    popup_place_state st;
    st.placement = placement_beside(rq.placement);
    st.suppress = true;
    st.anchor_box = anchor_box;
    place_popup(e, anchor, st);
  }
  const html::recti border = border_box_in_view(this, e);
  const gool::pointi ink_origin = e->view_position(this) - ink_left_top(this, e);
  const gool::pointi reach = border.p1 - ink_origin;
  const gool::pointi far(border.right() + reach.x, border.bottom() + reach.y);
  POINT corner{ink_origin.x, ink_origin.y};
  mswin::client_to_screen(handle(), corner, true);
  const html::recti screen_box(html::pointi(corner.x, corner.y),
                               html::sizei(std::max(1, far.x - ink_origin.x), std::max(1, far.y - ink_origin.y)));
  if (!create_popup_window(e, anchor, screen_box, 0, 0, false)) {
    mark_shown(this, e, anchor, false);
    return false;
  }
  send_popup_event(anchor, e, POPUP_READY, 0);
  return true;
}

bool window::show_context_menu(html::element* menu, html::element* owner, html::pointi at) {
  if (!menu || !handle()) return false;
  POINT p{at.x, at.y};
  mswin::client_to_screen(handle(), p, true);
  tool::auto_state<html::recti> point(context_point, html::recti(html::pointi(p.x, p.y), html::sizei(1, 1)));
  popup_request rq;
  rq.placement = 18;
  return show_popup(menu, owner, rq);
}

bool window::update_popup_of(html::element* e, bool show) {
  if (!e) return false;
  if (show) return show_popup(e, e->popup_owner(), popup_request());
  mswin::popup* p = popup_of_element(e);
  if (!p) return false;
  const tool::handle<html::element> hold(e);
  const tool::handle<html::element> anchor(p->get_anchor_element());
  send_popup_event(anchor, e, POPUP_DISMISSING, 0);
  const bool closed = mswin::window::update_popup_of(e, false);
  // the anchor stays marked while another popup is anchored at it
  bool still_anchored = false;
  for (const tool::handle<mswin::popup>& q : popups) still_anchored |= q->get_anchor_element() == anchor.ptr();
  mark_shown(this, e, still_anchored ? nullptr : anchor.ptr(), false);
  send_popup_event(anchor, e, POPUP_DISMISSED, 0);
  return closed;
}

html::element* window::popup_owner_of(html::element* e) {
  if (html::element* a = popup_anchor_of(e)) return a;
  return e && e->state.is_popup() ? e->popup_owner() : nullptr;
}

html::iwindow* window::popup_window_of(html::element* e) {
  if (mswin::popup* p = popup_of_element(e)) return p;
  return mswin::window::popup_window_of(e);
}

html::element* window::popup_anchor_of(html::element* e) {
  mswin::popup* p = popup_of_element(e);
  return p ? p->get_anchor_element() : nullptr;
}

} // namespace xgl
