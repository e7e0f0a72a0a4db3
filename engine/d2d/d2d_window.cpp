/*
 * Drives Direct2D frames for the engine's windows: each paint entry fetches the window's graphics,
 * opens a draw on its render target, lets the view paint the document into it, and decides from
 * the result of EndDraw whether to keep the graphics or make another. The graphics is created on
 * demand by the virtual d2d_graphics and shared through _gfx, so clearing _gfx is how a setter or
 * a failed frame forces a rebuild. Paint code holds its own handle to the graphics, which keeps it
 * alive when _gfx is cleared in mid-frame. The painting flag is raised around every draw, and the
 * one in render_window returns at once when it finds it up. The derived windows keep this flow and
 * replace the creation of the graphics, the background and the reaction to state changes.
 */
#include "engine/d2d/d2d_window.h"

#include "engine/d2d/d2d_application.h"
#include "engine/d2d/d2d_bitmap_graphics.h"
#include "engine/d2d/d2d_popup.h"
#include "engine/d2d/d2d_text_analysis.h"
#include "engine/html/base/html_debug.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_basic.h"
#include "engine/win/win_globals.h"
#include "engine/win/win_registration.h"
#include "platform/d2d/pl_d2d.h"
#include "platform/window/pl_window.h"

namespace d2d {

namespace {

constexpr DWORD DWMWA_IMMERSIVE_DARK_MODE_ATTRIBUTE = 20;
constexpr DWORD DWMWA_SYSTEMBACKDROP_TYPE_ATTRIBUTE = 38;

D2D1_RECT_F rect_of(const html::recti& r) {
  return D2D1_RECT_F{float(r.left()), float(r.top()), float(r.right()), float(r.bottom())};
}

html::recti client_rect(html::sizei s) { return html::recti(0, 0, s.x, s.y); }

// The black a first frame clears to: not quite transparent, so that a
// frame that drew nothing still tells the probe it reached the pixels.
void clear_for_frame(ID2D1RenderTarget* rt, bool presented) {
  // On an 8-bit alpha channel 0.01 gives about 2.55 of 255, which is invisible to the eye but
  // still differs from zero, and that difference is what the probe in render_layered tests.
  const D2D1_COLOR_F black{0, 0, 0, presented ? 0.0f : 0.01f};
  rt->Clear(&black);
}

// The entry point is looked up at run time, so on a system without it the call does nothing and
// the attribute keeps its default.
void set_dwm_value(HWND h, DWORD attribute, uint32_t value) {
  if (mswin::dl::DwmSetWindowAttribute.is_available())
    mswin::dl::DwmSetWindowAttribute.get()(h, attribute, &value, sizeof value);
}

}  // namespace

const char16_t* backend_mode_name(int mode) {
  switch (mode) {
    case BACKEND_WARP: return u"direct2d-warp";
    case BACKEND_HARDWARE: return u"direct2d";
    default: return u"{unknown}";
  }
}

gool::argb blur_behind_tint(uint32_t word, uint8_t dark_alpha) {
  // Only the low byte selects the tint, so 0x101 and 0x201 both give the light one. dark_alpha
  // affects kind 2 alone; the other kinds carry their own alpha.
  switch (word & 0xFF) {
    case 1: return gool::argb(229, 229, 229, 200);
    case 2: return gool::argb(36, 36, 36, dark_alpha);
    case 17: return gool::argb(255, 255, 255, 179);
    case 18: return gool::argb(0, 0, 0, 179);
    default: return gool::argb(255, 255, 255, 0);
  }
}

void report_drawing_failure(html::document* d, uint32_t uid) {
  if (!d) return;
  // The uid arrives as the Direct2D tag of the failed call. The element may have left the document
  // since it was drawn, so a lookup that finds nothing ends the report quietly.
  html::node* n = d->find_by_uid(int32_t(uid));
  if (!n || !n->is_element()) return;
  html::debug_printf(0, 2, "%s\n", "Drawing failure on DOM element:");
  const char* prefix = "";
  for (const html::element* e = static_cast<html::element*>(n); e; e = e->parent_element()) {
    html::debug_printf(0, 2, "\t%s<%s", prefix, e->node_name().c_str());
    const tool::string id(e->get_id_attr());
    if (id.length()) html::debug_printf(0, 2, "#%s", id.c_str());
    const tool::string cls(e->get_class_attr());
    if (cls.length()) html::debug_printf(0, 2, ".%s", cls.c_str());
    html::debug_printf(0, 2, ">");
    prefix = "in ";
    if (e->is_document()) break;
  }
}

// For an element at (100, 50) with outsets of 4 on the left and 6 at the top the result is (96,
// 44).
gool::pointi drawing_corner(html::view* v, html::element* e) {
  const html::box_insets m = e->ink_outsets(v, html::SPACE_VIEW);
  const gool::pointi at = e->view_position(v);
  return gool::pointi(at.x - m.left, at.y - m.top);
}

bool set_accent(HWND h, int state) {
  constexpr DWORD ACCENT_POLICY_ATTRIBUTE = 19;
  if (!mswin::dl::SetWindowCompositionAttribute.is_available()) return false;
  // The accent record: state, flags, gradient colour, animation id.
  uint32_t accent[4] = {uint32_t(state), 0, 0, 0};
  WINDOWCOMPOSITIONATTRIBDATA data{ACCENT_POLICY_ATTRIBUTE, accent, sizeof accent};
  return mswin::dl::SetWindowCompositionAttribute.get()(h, &data) != FALSE;
}

bool layered_update(HWND h, HDC source, html::sizei size) {
  if (size.x <= 0 || size.y <= 0) return true;
  // UpdateLayeredWindow takes a screen position along with the pixels, so the current one is read
  // first and handed back. The push therefore changes the content without moving the window.
  RECT wr{};
  GetWindowRect(h, &wr);
  POINT dst{wr.left, wr.top}, src{0, 0};
  SIZE sz{size.x, size.y};
  // AC_SRC_ALPHA makes the source's own alpha count, which Windows expects to be premultiplied
  // into the colours; the constant 255 adds no further fading.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  HDC screen = GetDC(nullptr);
  const BOOL r = UpdateLayeredWindow(h, screen, &dst, &sz, source, &src, 0, &blend, ULW_ALPHA);
  ReleaseDC(nullptr, screen);
  if (!r) TOOL_REPORT("r");
  return r != FALSE;
}

// --- window --------------------------------------------------------------------------------------
window::window(const mswin::window_params& p) : mswin::window(p) {
  // The process-wide mode word, as the application read it.
  gfx_mode = mswin::gfx_backend_mode;
}

window::~window() { _gfx = nullptr; }

// The mode is read back from the graphics that was made, because it may differ from the one asked
// for. If that creation fails, a single further attempt is made in software. A null result is not
// remembered as a failure: _gfx stays empty and the next call tries again.
graphics* window::d2d_graphics() {
  if (!get_hwnd()) TOOL_REPORT("get_hwnd()");
  if (!_gfx) {
    ID2D1Factory* f = factory();
    tool::handle<window_graphics> g;
    if (is_layered())
      g = layered_window_graphics_hdc::create(f, this, gfx_mode);
    else
      g = window_graphics::create(f, this, is_d2d_transparent(), gfx_mode);
    if (g) {
      gfx_mode = g->backend_kind();
    } else {
      g = window_graphics::create(f, this, is_d2d_transparent(), BACKEND_WARP);
      gfx_mode = BACKEND_WARP;
      if (!g) TOOL_REPORT("_gfx");
    }
    _gfx = g.ptr();
  }
  return _gfx.ptr();
}

void window::refresh_document() {
  if (html::document* d = doc()) d->refresh(this);
}

// The order matters to the next paint: the document is refreshed while the old graphics still
// exists, and the invalidation comes last so that the repaint finds _gfx empty and makes a new
// one.
void window::drop_graphics() {
  refresh_document();
  _gfx = nullptr;
  invalidate_area(html::recti());
}

bool window::render_window(uintptr_t, const html::recti& rect) {
  if (painting || !IsWindowVisible(handle())) return false;
  html::recti r = rect;
  for (int attempt = 0; attempt < 3; ++attempt) {
    tool::handle<graphics> g = d2d_graphics();
    if (!g) return false;
    // The flag is scoped to one attempt, so every return and continue below puts it back, and the
    // next attempt raises it again.
    tool::auto_state<bool> flag(painting, true);
    ID2D1RenderTarget* rt = g->render_target();
    if (!rt) return false;
    const html::sizei client = get_client_size();
    // An empty rectangle stands for the whole client area. If it is still empty after this, the
    // client area itself has no size and there is nothing to draw, which counts as success.
    if (r.empty()) r = client_rect(client);
    g->set_box(r);
    if (r.empty()) return true;
    g->reset_state();
    rt->BeginDraw();
    // The clip has to be in place before the background is filled: Clear ignores geometry but
    // respects an axis-aligned clip, so without it a partial repaint would wipe the pixels outside
    // r. Direct2D also requires the matching pop before EndDraw.
    rt->PushAxisAlignedClip(rect_of(r), D2D1_ANTIALIAS_MODE_ALIASED);
    fill_background(rt);
    draw_parent_snapshot(g);
    paint(nullptr, true);
    rt->PopAxisAlignedClip();
    D2D1_TAG tag = 0;
    const HRESULT hr = rt->EndDraw(&tag, nullptr);
    if (SUCCEEDED(hr)) {
      g->unwind();
      return true;
    }
    if (hr == D2DERR_RECREATE_TARGET || gfx_mode == BACKEND_HARDWARE) {
      // A lost device, or a hardware graphics that failed: a new graphics
      // (in software for the latter) repaints everything.
      if (hr != D2DERR_RECREATE_TARGET) gfx_mode = BACKEND_WARP;
      _gfx = nullptr;
      // A new target holds none of the earlier pixels, so a partial rectangle would leave the rest
      // undrawn. Emptying r makes the next attempt take the full client area.
      r = html::recti();
      refresh_document();
      continue;
    }
    // Direct2D reports errors late, at EndDraw, together with the tag that was set when the
    // failing call was made. A tag of 0 means that no element had been set.
    if (tag != 0) report_drawing_failure(doc(), uint32_t(tag));
    TOOL_REPORT("false");
    _gfx = nullptr;
    refresh_document();
    return true;
  }
  return true;
}

void window::draw_parent_background(HWND h, HDC dc) {
  HWND parent = GetParent(h);
  if (!IsWindow(parent)) return;
  POINT mapped{0, 0};
  // The window's own (0, 0) becomes a point of the parent. For a child at (30, 20) and a clip box
  // starting at (0, 0), the left-to-right branch sets the origin to (-30, -20), so the parent's
  // pixel at (30, 20) lands on the bitmap's corner.
  MapWindowPoints(h, parent, &mapped, 1);
  RECT clip{};
  GetClipBox(dc, &clip);
  // The saved state covers both the viewport origin and the layout. SendMessageW returns only
  // after the parent has drawn, so the state can be restored right after it.
  const int saved = SaveDC(dc);
  if (uintptr_t(GetWindowLongPtrW(parent, GWL_EXSTYLE)) & WS_EX_LAYOUTRTL) {
    RECT wr{};
    GetWindowRect(h, &wr);
    SetViewportOrgEx(dc, wr.right - mapped.x - wr.left - clip.left, -mapped.y - clip.top, nullptr);
    SetLayout(dc, LAYOUT_RTL);
  } else {
    SetViewportOrgEx(dc, -mapped.x - clip.left, -mapped.y - clip.top, nullptr);
  }
  const WPARAM wp = reinterpret_cast<WPARAM>(dc);
  if (SendMessageW(parent, WM_ERASEBKGND, wp, 0) == 0) SendMessageW(parent, WM_PRINTCLIENT, wp, LPARAM(PRF_CLIENT));
  RestoreDC(dc, saved);
}

void window::draw_parent_snapshot(graphics* g) {
  html::document* d = doc();
  if (!is_child || !d) return;
  const tool::handle<html::style> s(d->get_style(this));
  if (!s || !s->needs_parent_background()) return;
  const html::sizei size = client_size;
  if (size.x <= 0 || size.y <= 0) return;
  // The size is the only key of the cached snapshot. The old one is released before the new one is
  // drawn, so a failure leaves null and the next frame tries again instead of showing a picture of
  // the wrong size.
  if (!parent_background || parent_background->dimension() != size) {
    gool::dib32 dib(size.x, size.y);
    parent_background = nullptr;
    if (!dib.dc()) return;
    draw_parent_background(handle(), dib.dc());
    parent_background = gool::bitmap::make_bitmap_from_dib(dib, true);
    if (!parent_background) return;
  }
  g->draw_image_blended(parent_background, gool::rectf(0, 0, float(size.x), float(size.y)),
                        gool::recti(gool::pointi(), size), 255);
}

// The draw is left open on return: the caller must call EndDraw. render_layered relies on this,
// because it has to fetch the GDI context from the target between the two calls.
void window::draw_client_frame(graphics* g, ID2D1RenderTarget* rt, html::sizei size, html::element* e, bool flag,
                               bool clear) {
  rt->BeginDraw();
  g->set_box(client_rect(size));
  rt->PushAxisAlignedClip(rect_of(client_rect(size)), D2D1_ANTIALIAS_MODE_ALIASED);
  if (clear) clear_for_frame(rt, presented.is_defined());
  paint(e, flag);
  rt->PopAxisAlignedClip();
}

// A lost device leaves the mode alone, since the same kind may work on a new device. For other
// results the mode drops: 3 becomes 2 and 2 becomes 1 with another attempt, while 1 becomes 0 and
// ends it. The next d2d_graphics may overwrite the lowered value with the kind it really got. A
// frame that ended well but failed the probe comes here too, with a success code.
bool window::retry_after_failure(HRESULT hr) {
  refresh_document();
  _gfx = nullptr;
  if (hr == D2DERR_RECREATE_TARGET) {
    reset_dirty_area();
    return true;
  }
  // Otherwise the mode steps down: 3 to 2 and 2 to 1 go on, anything
  // else stops.
  if (gfx_mode == 3 || gfx_mode == 2) {
    --gfx_mode;
    return true;
  }
  if (gfx_mode == 1) gfx_mode = 0;
  return false;
}

bool window::render_layered(uintptr_t, const html::recti&) {
  if (!IsWindowVisible(handle())) {
    drop_graphics();
    return false;
  }
  const html::sizei size = get_client_size();
  if (size.x <= 0 || size.y <= 0 || !doc()) return false;
  // The view may not have heard of the new size yet. It has to lay out for it before the updates
  // are flushed and the frame is drawn, or the document would be painted for the old size.
  if (size != client_size) html::view::on_size(size);
  flush_updates();
  bool probe_failed = false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    tool::handle<graphics> g = d2d_graphics();
    if (!g) {
      on_graphics_failure();
      return true;
    }
    tool::auto_state<bool> flag(painting, true);
    ID2D1RenderTarget* rt = g->render_target();
    if (!rt) return false;
    draw_client_frame(g, rt, size, nullptr, true, true);
    probe_failed = false;
    com::asset<ID2D1GdiInteropRenderTarget> gdi;
    if (FAILED(rt->QueryInterface(ID2D1GdiInteropRenderTarget::iid, gdi.out())) || !gdi) {
      TOOL_REPORT("false");
    } else {
      HDC dc = nullptr;
      // The context can be had only between BeginDraw and EndDraw. The copy mode keeps what
      // Direct2D has drawn so far; the clearing mode would hand over an empty surface to push.
      if (FAILED(gdi->GetDC(D2D1_DC_INITIALIZE_MODE_COPY, &dc)) || !dc) {
        TOOL_REPORT("false");
      } else {
        if (!presented.is_defined()) {
          // The first frame must have reached the pixels: its top-left
          // corner is never all transparent black, given the clear above.
          probe_failed = true;
          // Only the layered graphics exposes its pixels, so with any other kind the probe stays
          // failed. One non-zero pixel in the corner of at most 10 by 10 is enough to pass.
          if (auto* lg = dynamic_cast<layered_window_graphics_hdc*>(g.ptr()); lg && lg->bits()) {
            gool::dib32* bits = lg->bits();
            for (int y = 0; y < std::min(10, bits->height()) && probe_failed; ++y)
              for (int x = 0; x < std::min(10, bits->width()); ++x)
                if (bits->row(y)[x] != gool::argb(0, 0, 0, 0)) probe_failed = false;
          }
          // The first frame was cleared to the faint black, so a second one is asked for, which
          // clears to full transparency. The dirty area set here survives because it is reset
          // after EndDraw only once presented is defined.
          if (!probe_failed) invalidate_area(html::recti());
        }
        layered_update(handle(), dc, size);
        gdi->ReleaseDC(nullptr);
      }
    }
    const HRESULT hr = rt->EndDraw();
    if (SUCCEEDED(hr) && !probe_failed) {
      if (presented.is_defined()) reset_dirty_area();
      break;
    }
    if (!retry_after_failure(hr)) break;
  }
  // Set after the loop, not inside it, so that each attempt at the first frame is probed. From
  // here on the probe is off, even if it failed.
  presented = 1;
  // Nothing of the first frame reached the screen: the host hears it.
  if (probe_failed) on_graphics_failure();
  return true;
}

bool window::render_to_dc(uintptr_t dc, const html::recti& r) {
  HDC hdc = reinterpret_cast<HDC>(dc);
  // The context's viewport origin says where the client's (0, 0) lands on
  // its bitmap, and its clip box which part of the client the bitmap can
  // take: only that part is bound and drawn (a child asking for what lies
  // under it holds a bitmap of its own size, not of this window's).
  POINT origin{0, 0};
  RECT clip{};
  // Without a usable origin or clip box the target is bound to r as given and the document is
  // drawn unshifted.
  if (!GetViewportOrgEx(hdc, &origin) || GetClipBox(hdc, &clip) == ERROR_REGION) {
    tool::handle<dc_graphics> g = new dc_graphics(factory(), hdc, r, true);
    return render_to_graphics(g, r);
  }
  const html::recti wanted = r.empty() ? client_rect(get_client_size()) : r;
  const html::recti area = wanted & html::recti(clip.left, clip.top, clip.right, clip.bottom);
  if (area.empty()) return true;
  // The clip box is in logical coordinates while the binding needs device ones, hence the origin
  // is added. With an origin of (-30, -20) and an area from (30, 20) to (130, 70), the bound is
  // (0, 0) to (100, 50) and the shift passed on is (-30, -20), which puts the area's corner at the
  // target's corner.
  const html::recti bound(area.left() + origin.x, area.top() + origin.y, area.right() + origin.x,
                          area.bottom() + origin.y);
  tool::handle<dc_graphics> g = new dc_graphics(factory(), hdc, bound, true);
  return draw_document_into(g, area, gool::pointi(-area.left(), -area.top()));
}

bool window::render_to_graphics(graphics* gx, const html::recti& r) {
  return draw_document_into(gx, r, gool::pointi());
}

bool window::draw_document_into(graphics* gx, const html::recti& r, gool::pointi shift) {
  if (!doc() || !gx) return false;
  tool::auto_state<bool> flag(painting, true);
  // While this is held, d2d_graphics returns gx, so code that asks the window for its graphics
  // during the flush and the paint gets the borrowed one. The window's own graphics returns to
  // _gfx on every way out.
  tool::auto_state<tool::handle<graphics>> held(_gfx, tool::handle<graphics>(gx));
  flush_updates();
  ID2D1RenderTarget* rt = gx->render_target();
  if (!rt) return false;
  rt->BeginDraw();
  // The target belongs to someone else and may still carry a transform from earlier use, which
  // would displace the whole document.
  rt->SetTransform(platform::d2d::identity_matrix());
  const int depth = gx->save_state();
  // The shift comes before the clip is pushed, because Direct2D maps a clip rectangle through the
  // transform in force at the push and r is in view coordinates.
  if (shift.x || shift.y) gx->translate(float(shift.x), float(shift.y));
  const D2D1_COLOR_F clear{1, 1, 1, 0};
  if (r.empty()) {
    gx->set_box(client_rect(get_client_size()));
    rt->Clear(&clear);
    paint(nullptr, true);
  } else {
    gx->set_box(r);
    rt->PushAxisAlignedClip(rect_of(r), D2D1_ANTIALIAS_MODE_ALIASED);
    rt->Clear(&clear);
    paint(nullptr, true);
    rt->PopAxisAlignedClip();
  }
  // Undoes the save above along with any states the paint left on the stack: with a depth of 3 the
  // loop pops until 2 remain. It also ends when restore_state reports that it could not pop.
  while (gx->saved_state_count() > depth - 1 && gx->restore_state()) {
  }
  D2D1_TAG tag = 0;
  if (FAILED(rt->EndDraw(&tag, nullptr))) {
    if (tag != 0) report_drawing_failure(doc(), uint32_t(tag));
    TOOL_REPORT("false");
    refresh_document();
    return false;
  }
  return true;
}

bool window::render_now(html::element* e, bool layer) {
  const html::sizei size = get_client_size();
  if (size.x <= 0 || size.y <= 0 || !doc()) return false;
  // Without an element the whole document is drawn, as a paint would.
  if (e && e->get_view() != this) return false;
  if (!layer) {
    if (has_animations()) step_animations();
    html::view::fire_overdue_timers_of_thread();
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    tool::handle<graphics> g = d2d_graphics();
    if (!g) {
      on_graphics_failure();
      return false;
    }
    tool::auto_state<bool> flag(painting, true);
    ID2D1RenderTarget* rt = g->render_target();
    if (!rt) return false;
    // The two flags are opposites: a layer draw is made without clearing the target first, while a
    // draw standing in for a paint starts from a cleared one.
    draw_client_frame(g, rt, size, e, layer, !layer);
    const HRESULT hr = rt->EndDraw();
    if (SUCCEEDED(hr)) {
      g->unwind();
      reset_dirty_area();
      break;
    }
    if (!retry_after_failure(hr)) {
      reset_dirty_area();
      break;
    }
  }
  presented = 1;
  return true;
}

bool window::render_element_to(html::element* e, gool::graphics* gx) {
  // Only a graphics of this back end has a Direct2D target to open, so a graphics of another kind
  // is refused.
  auto* g = dynamic_cast<graphics*>(gx);
  if (!e || !g || e->get_view() != this) return false;
  tool::auto_state<bool> flag(painting, true);
  ID2D1RenderTarget* rt = g->render_target();
  if (!rt) return false;
  g->reset_state();
  rt->BeginDraw();
  rt->SetTransform(platform::d2d::identity_matrix());
  // An element without layout data has no position or extent to draw from. The draw is still
  // opened and closed, and the call succeeds with the target's content untouched.
  if (e->ldata && e->ldata.ptr() != html::element::null_layout_data()) {
    tool::auto_state<tool::handle<graphics>> held(_gfx, tool::handle<graphics>(g));
    g->current_element = e;
    const gool::pointi at = e->view_position(this);
    const gool::pointi corner = drawing_corner(this, e);
    // The element is drawn at its place in the view and the offset brings its corner to the
    // origin. With a position of (100, 50) and a corner of (96, 44), the box starts at (4, 6),
    // leaving room for what it draws outside itself.
    g->set_offset(gool::pointi(-corner.x, -corner.y));
    e->draw(this, g, at, html::DRAW_APART);
    g->current_element = nullptr;
  }
  D2D1_TAG tag = 0;
  if (FAILED(rt->EndDraw(&tag, nullptr))) {
    if (tag != 0) report_drawing_failure(doc(), uint32_t(tag));
    TOOL_REPORT("false");
    refresh_document();
    return false;
  }
  g->unwind();
  return true;
}

void window::analyze_text_flow(html::element* e, html::tflow::text_flow& flow,
                               tool::slice<tool::handle<html::node>> content) {
  analyze_element_text(this, e, flow, content);
}

void window::fill_background(ID2D1RenderTarget* rt) {
  const D2D1_COLOR_F c = to_color(blur_behind_tint(get_blur_behind(), 232));
  rt->Clear(&c);
}

void window::set_layered(bool on) {
  mswin::window::set_layered(on);
  // The graphics kind is chosen from is_layered at creation, so the old one is dropped after the
  // base has switched the state.
  _gfx = nullptr;
  request_media_update();
}

bool window::set_frame_type(int type) {
  _gfx = nullptr;
  return mswin::window::set_frame_type(type);
}

bool window::set_blur_behind(uint32_t word) {
  if (!html::iwindow::set_blur_behind(word)) return false;
  // Any non-zero word gives the same accent state. A change from 1 to 2 therefore keeps the
  // graphics, and the new tint appears when fill_background next runs. The field starts at -1, so
  // the first change is applied whichever state it asks for.
  const int state = word ? 3 : 0;
  if (state != accent_state) {
    accent_state = state;
    set_accent(handle(), state);
    _gfx = nullptr;
  }
  return true;
}

void window::set_transparent(bool on) {
  transparent_value = on ? 1u : 0u;
  // Transparency is an argument of the graphics' creation and cannot be changed on the existing
  // one.
  _gfx = nullptr;
  request_media_update();
}

void window::on_size(html::sizei sz) {
  // The target takes the new size before the base handles the change and update_window runs, so a
  // paint caused by either of them meets a target that already fits the client area.
  if (graphics* g = d2d_graphics())
    if (auto* wg = dynamic_cast<window_graphics*>(g)) wg->resize(sz);
  mswin::window::on_size(sz);
  update_window();
}

mswin::popup* window::create_popup(uint16_t kind_word) { return new popup(kind_word); }

html::iwindow* window::create_popup_window(html::element* e, html::element* anchor, std::function<html::recti()> place,
                                           const html::popup_request& rq) {
  if (!e || !handle()) return nullptr;
  measure_popup(e);
  if (!e->ldata || e->ldata.ptr() == html::element::null_layout_data()) return nullptr;
  // The placement puts the element in the view; the window follows it.
  if (!place || place().empty()) return nullptr;
  const html::recti ink = e->ink_rect(this, html::SPACE_VIEW);
  const gool::pointi corner = drawing_corner(this, e);
  POINT at{corner.x, corner.y};
  mswin::client_to_screen(handle(), at, true);
  // The size runs from the corner to the far edges of the ink: an ink right edge of 210 and a
  // corner at 96 give a width of 114. At least 1 is kept in each direction so that the native
  // window is never empty.
  const html::recti screen_box(html::pointi(at.x, at.y),
                               html::sizei(std::max(1, ink.right() - corner.x), std::max(1, ink.bottom() - corner.y)));
  mswin::popup* p = mswin::window::create_popup_window(e, anchor, screen_box, 0, 0, false);
  if (p && rq.mode == html::POPUP_MODE_TOOLTIP) p->set_window_type(html::WINDOW_TYPE_ONE);
  return p;
}

// --- window_direct -------------------------------------------------------------------------------
graphics* window_direct::d2d_graphics() {
  if (!_gfx) {
    application* a = d2d::app();
    if (!a) return nullptr;
    // The devices first: a hardware device that cannot be had puts the
    // process in software mode, which the graphics and the window report.
    ID2D1Device* device = a->d2d_device();
    _gfx = window_direct_graphics::create(device, a->dcomp_device(), a->graphics_caps(), this, is_d2d_transparent(),
                                          BACKEND_HARDWARE, false)
               .ptr();
    if (_gfx) gfx_mode = _gfx->backend_kind();
  }
  return _gfx.ptr();
}

// The light veil of about an eighth (32 / 255) is laid only while the window is active and only
// for words with 0x100 or 0x200 and a low digit of 1 or 2, with or without 0x10. In other cases
// the frame starts fully transparent.
void window_direct::fill_background(ID2D1RenderTarget* rt) {
  bool tinted = false;
  switch (get_blur_behind()) {
    case 0x101:
    case 0x111:
    case 0x201:
    case 0x211:
    case 0x102:
    case 0x112:
    case 0x202:
    case 0x212: tinted = is_active(); break;
    default: break;
  }
  const D2D1_COLOR_F c{1, 1, 1, tinted ? 32 / 255.0f : 0.0f};
  rt->Clear(&c);
}

// Unlike the base, this keeps the graphics, because the composition graphics is created without
// asking whether the window is layered.
void window_direct::set_layered(bool on) {
  mswin::window::set_layered(on);
  request_media_update();
}

bool window_direct::set_frame_type(int type) {
  if (HWND h = handle()) {
    // With WS_EX_NOREDIRECTIONBITMAP the window has no GDI surface of its own and shows only what
    // composition supplies. Types 1, 3 and 4 get the style, 0 and 2 lose it, and any other type
    // leaves it as it is.
    const intptr_t ex = GetWindowLongPtrW(h, GWL_EXSTYLE);
    if (type == 0 || type == 2)
      SetWindowLongPtrW(h, GWL_EXSTYLE, ex & ~intptr_t(WS_EX_NOREDIRECTIONBITMAP));
    else if (type == 1 || type == 3 || type == 4)
      SetWindowLongPtrW(h, GWL_EXSTYLE, ex | intptr_t(WS_EX_NOREDIRECTIONBITMAP));
  }
  return mswin::window::set_frame_type(type);
}

bool window_direct::set_blur_behind(uint32_t word) {
  if (!html::iwindow::set_blur_behind(word)) return false;
  // The low digit turns the backdrop on and picks dark for 2; the third digit picks its kind. So
  // 0x201 gives backdrop 4 in light, 0x102 gives 3 in dark, and 0 or a word with a zero low digit
  // goes back to 1 in light.
  uint32_t backdrop = 1, dark = 0;
  if (word & 0xF) {
    dark = (word & 0xF) == 2 ? 1 : 0;
    if ((word & 0xF00) == 0x100)
      backdrop = 3;
    else if ((word & 0xF00) == 0x200)
      backdrop = 4;
  }
  set_dwm_value(handle(), DWMWA_SYSTEMBACKDROP_TYPE_ATTRIBUTE, backdrop);
  set_dwm_value(handle(), DWMWA_IMMERSIVE_DARK_MODE_ATTRIBUTE, dark);
  if (word) transparent_value = 1u;
  return true;
}

void window_direct::set_transparent(bool on) {
  transparent_value = on ? 1u : 0u;
  request_media_update();
}

mswin::popup* window_direct::create_popup(uint16_t kind_word) { return new direct_popup(kind_word); }

// --- dx_window -----------------------------------------------------------------------------------
dx_window::dx_window(const mswin::window_params& p, IDXGISwapChain* chain) : window(p) { swap_chain = chain; }

dx_window::~dx_window() {
  swap_chain.reset();
  _gfx = nullptr;
}

graphics* dx_window::d2d_graphics() {
  // Nothing is cached when the creation fails, so the next call tries again on the same swap
  // chain.
  if (!_gfx) _gfx = dx_window_graphics::create(factory(), this, swap_chain.get()).ptr();
  return _gfx.ptr();
}

void dx_window::on_size(html::sizei sz) {
  // The platform class is called directly, skipping window::on_size, which would resize the
  // graphics and paint at once. Here the graphics has to go instead: DXGI refuses to resize a swap
  // chain's buffers while references to them are held.
  mswin::window::on_size(sz);
  _gfx = nullptr;
}

void dx_window::on_paint() {
  PAINTSTRUCT ps{};
  // The pair draws nothing but marks the update region as valid. Without it Windows would keep
  // sending WM_PAINT.
  BeginPaint(handle(), &ps);
  EndPaint(handle(), &ps);
}

}  // namespace d2d
