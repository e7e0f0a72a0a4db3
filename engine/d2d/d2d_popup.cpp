/*
 * Paints one element of an owner's document into a popup window by one of three routes: straight
 * to the window's target, through an off-screen target for layered windows, or into a device
 * context given by the caller. All three end in draw_element, which lends the graphics to the
 * owner's window while the element draws. The window graphics is made on first use and kept in
 * _gfx; setting that to null, as a failed frame does, makes the next paint create another.
 * direct_popup replaces the graphics with a composition one and sends its layered paint down the
 * plain route.
 */
#include "engine/d2d/d2d_popup.h"

#include "engine/d2d/d2d_application.h"
#include "engine/d2d/d2d_bitmap_graphics.h"
#include "engine/d2d/d2d_window.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/win/win_globals.h"
#include "engine/win/win_registration.h"
#include "engine/win/win_window.h"
#include "platform/d2d/pl_d2d.h"
#include "platform/window/pl_window.h"

namespace d2d {

namespace {

// An element may point at a shared placeholder instead of a layout of its own, so a non-null
// pointer is not enough.
bool has_layout(html::element* e) { return e->ldata && e->ldata.ptr() != html::element::null_layout_data(); }

// The element's line of a failed frame: "prefix <tag[uid]" with " #id"
// and " .class" when it has them, then ">".
void dump(html::element* e, const char* prefix) {
  tool::debug_printf("%s <%s[%d]", prefix, e->node_name().c_str(), int(e->uid));
  const tool::string id(e->get_id_attr());
  if (id.length()) tool::debug_printf(" #%s", id.c_str());
  const tool::string cls(e->get_class_attr());
  if (cls.length()) tool::debug_printf(" .%s", cls.c_str());
  tool::debug_printf(">\n");
}

// Lends the graphics to the owner window for one drawing: the element
// belongs to the owner's view, and what it draws asks that view for its
// graphics.
class lent_graphics {
 public:
  // A view that is not a d2d window leaves w null, and then nothing is lent or restored.
  lent_graphics(html::view* v, graphics* g) : w(dynamic_cast<window*>(v)) {
    if (w) {
      was = w->_gfx;
      w->_gfx = g;
    }
  }
  ~lent_graphics() {
    // Putting back the earlier graphics, rather than null, keeps nested drawings of the same
    // window right.
    if (w) w->_gfx = was;
  }
  lent_graphics(const lent_graphics&) = delete;
  lent_graphics& operator=(const lent_graphics&) = delete;

 private:
  tool::handle<window> w;
  tool::handle<graphics> was;
};

}  // namespace

// Both limits matter at the edge: 336 already takes the application's mode, while 304 still takes
// software. At 320 a layered popup gets software and a plain one the application's mode.
int popup_graphics_mode(int version_code, bool layered, int application_mode) {
  if (version_code >= 336) return application_mode;
  if (version_code > 304) return layered ? BACKEND_WARP : application_mode;
  return BACKEND_WARP;
}

// --- offscreen_graphics --------------------------------------------------------------------------
offscreen_graphics::offscreen_graphics(graphics* parent, sizei size) : graphics(true) {
  ID2D1RenderTarget* prt = parent ? parent->render_target() : nullptr;
  if (prt) {
    // Giving the same numbers as units and as pixels makes one unit one pixel, whatever the
    // parent's DPI.
    const D2D1_SIZE_F dips{float(size.x), float(size.y)};
    const D2D1_SIZE_U pixels{UINT32(size.x), UINT32(size.y)};
    const D2D1_PIXEL_FORMAT format{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
    com::asset<ID2D1BitmapRenderTarget> t;
    if (SUCCEEDED(prt->CreateCompatibleRenderTarget(&dips, &pixels, &format,
                                                    D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_GDI_COMPATIBLE, &t)) &&
        t) {
      set_render_target(t.get());
      // Stays empty when there is no target, and present_to tests it before asking for a device
      // context.
      t->QueryInterface(ID2D1GdiInteropRenderTarget::iid, gdi_interop.out());
    }
  }
  set_box(recti(0, 0, size.x, size.y));
}

void offscreen_graphics::begin() {
  if (ID2D1RenderTarget* rt = render_target()) rt->BeginDraw();
  reset_state();
}

void offscreen_graphics::present_to(const std::function<void(HDC)>& callback) {
  if (gdi_interop) {
    HDC dc = nullptr;
    // Direct2D gives out the device context only between BeginDraw and EndDraw, so the callback
    // must run before the frame ends. The copy mode keeps what was drawn; the clear mode would
    // hand over an erased surface.
    if (SUCCEEDED(gdi_interop->GetDC(D2D1_DC_INITIALIZE_MODE_COPY, &dc)) && dc) {
      callback(dc);
      // An empty rectangle says that the callback changed no pixels; a null pointer would mean the
      // whole surface.
      const RECT none{0, 0, 0, 0};
      gdi_interop->ReleaseDC(&none);
    }
  }
  unwind();
  if (ID2D1RenderTarget* rt = render_target()) rt->EndDraw();
}

// --- popup ---------------------------------------------------------------------------------------
popup::~popup() { _gfx = nullptr; }

graphics* popup::get_graphics() {
  // A missing window is reported, but creation is still tried.
  if (!get_hwnd()) TOOL_REPORT("get_hwnd()");
  if (!_gfx) {
    const application* a = d2d::app();
    const int mode =
        popup_graphics_mode(tool::get_os_version(), is_layered(), a ? a->graphics_caps() : mswin::gfx_backend_mode);
    _gfx = window_graphics::create(factory(), this, false, mode).ptr();
  }
  return _gfx.ptr();
}

void popup::set_layered(bool on) {
  mswin::popup::set_layered(on);
  if (HWND h = handle()) {
    const intptr_t ex = GetWindowLongPtrW(h, GWL_EXSTYLE);
    // Only the layered bit changes; the other extended styles are kept. Before the window exists,
    // the flag alone is stored.
    SetWindowLongPtrW(h, GWL_EXSTYLE, on ? ex | intptr_t(WS_EX_LAYERED) : ex & ~intptr_t(WS_EX_LAYERED));
  }
}

void popup::draw_element(graphics* g, html::element* e) {
  tool::handle<html::view> v = e->get_view();
  if (!v || !has_layout(e)) return;
  // The graphics is given back when this goes out of scope, after current_element has been
  // cleared.
  lent_graphics lent(v, g);
  g->current_element = e;
  const html::layout_data& d = *e->ldata;
  if (d.dim.x > 0 && d.dim.y > 0) {
    const gool::pointi corner = drawing_corner(v, e);
    // The offset is the corner negated: a drawing that reaches out to (-4, -2) is moved by (4, 2),
    // so its outermost pixel lands on the popup's origin.
    g->set_offset(gool::pointi(-corner.x, -corner.y));
    e->draw(v, g, e->view_position(v), html::DRAW_APART);
  }
  g->current_element = nullptr;
}

// Both arguments are ignored and the whole window is drawn again. False means that no frame was
// begun; a frame that fails at EndDraw still answers true and clears the invalid area.
bool popup::render_popup(uintptr_t, const html::recti&) {
  tool::handle<html::element> e = root;
  if (!e) return false;
  tool::handle<graphics> g = get_graphics();
  if (!g) return false;
  tool::auto_state<bool> flag(painting, true);
  if (auto* wg = dynamic_cast<window_graphics*>(g.ptr())) wg->resize(get_window_size());
  // Asked for only after the resize, so no target from before it is held.
  ID2D1RenderTarget* rt = g->render_target();
  if (!rt) return false;
  g->reset_state();
  rt->BeginDraw();
  fill_background(rt);
  draw_element(g, e);
  D2D1_TAG tag = 0;
  if (FAILED(rt->EndDraw(&tag, nullptr))) {
    // Direct2D returns the tag in force when the error arose; with a zero tag the element is not
    // written out.
    if (tag != 0) {
      dump(e, "DRAWING FAILURE on ");
      if (html::element* p = e->parent_element()) dump(p, "\tof parent ");
    }
    TOOL_REPORT("false");
    _gfx = nullptr;
  } else {
    g->unwind();
  }
  invalid_area = html::recti();
  return true;
}

bool popup::render_layered(uintptr_t, const html::recti&) {
  tool::handle<html::element> e = root;
  const html::sizei size = get_client_size();
  if (!e || size.x <= 0 || size.y <= 0) return false;
  tool::handle<graphics> parent = get_graphics();
  if (!parent) return false;
  // A new off-screen graphics is made for every frame. The parent only supplies the target it must
  // be compatible with and is not drawn on.
  tool::handle<offscreen_graphics> off = new offscreen_graphics(parent, size);
  if (!off->render_target()) return false;
  const HWND h = handle();
  tool::auto_state<bool> flag(painting, true);
  // draw_element makes the same test, but it is needed here too: without it, an element with no
  // view or layout would still send an empty frame to the window.
  if (e->get_view() && has_layout(e)) {
    off->begin();
    draw_element(off, e);
    off->present_to([h, size](HDC dc) { layered_update(h, dc, size); });
  }
  invalid_area = html::recti();
  return true;
}

bool popup::render_to_dc(uintptr_t dc, const html::recti&) {
  const html::sizei size = get_client_size();
  const html::recti r(0, 0, size.x, size.y);
  tool::handle<dc_graphics> g = new dc_graphics(factory(), reinterpret_cast<HDC>(dc), r, true);
  tool::handle<html::element> e = root;
  ID2D1RenderTarget* rt = g->render_target();
  if (rt) {
    g->reset_state();
    rt->BeginDraw();
    // White with zero alpha, so whatever the element leaves uncovered stays fully transparent.
    const D2D1_COLOR_F clear{1, 1, 1, 0};
    rt->Clear(&clear);
  }
  bool drawn = false;
  if (e && e->get_view() && has_layout(e)) {
    tool::auto_state<bool> flag(painting, true);
    // While the element draws, get_graphics answers this device-context graphics instead of making
    // one for the window; the earlier one returns at the end of the block.
    tool::auto_state<tool::handle<graphics>> held(_gfx, tool::handle<graphics>(g.ptr()));
    if (!e->state.is_popup()) TOOL_REPORT("_root->state.popup()");
    draw_element(g, e);
    drawn = true;
  }
  g->unwind();
  if (rt) rt->EndDraw();
  // False tells the caller that the context was at most cleared, with no element drawn.
  return drawn;
}

void popup::fill_background(ID2D1RenderTarget* rt) {
  const D2D1_COLOR_F c = to_color(blur_behind_tint(get_blur_behind(), 212));
  // Clear replaces the pixels, alpha included, instead of blending over the previous frame.
  rt->Clear(&c);
}

bool popup::set_blur_behind(uint32_t word) {
  if (!html::iwindow::set_blur_behind(word)) return false;
  set_accent(handle(), word ? 3 : 0);
  _gfx = nullptr;
  return true;
}

// --- direct_popup --------------------------------------------------------------------------------
graphics* direct_popup::get_graphics() {
  if (!_gfx) {
    application* a = d2d::app();
    // Without an application nothing is stored, so render_popup answers false and the next paint
    // tries again.
    if (!a) return nullptr;
    // Read only when the graphics is created; one that already exists keeps the transparency it
    // was made with.
    const bool transparent = is_layered() || (transparent_value.is_defined() && transparent_value.val() != 0);
    _gfx = window_direct_graphics::create(a->d2d_device(), a->dcomp_device(), a->graphics_caps(), this, transparent,
                                          BACKEND_HARDWARE, is_layered())
               .ptr();
  }
  return _gfx.ptr();
}

void direct_popup::inherit_blur_behind(html::element* e, uint16_t appearance) {
  html::view* owner = e ? e->get_view() : nullptr;
  if (!owner) return;
  // Drops bits 8 to 11 of the owner's word, which the branches below may set anew. An owner word
  // of 0x203 with appearance 0x0401 (kind 1, detail 4) gives 0x103 and corner preference 2. An
  // appearance that matches neither branch gives 0x003 and leaves the corners alone.
  uint32_t word = owner->get_blur_behind() & ~0xF00u;
  const int kind = appearance & 0xFF, detail = appearance >> 8;
  if (kind == 1 && detail == 4) {
    set_corner_preference(2);
    word |= 0x100;
  } else if (kind == 2 && detail != 0) {
    set_corner_preference(3);
    word |= 0x100;
  }
  set_blur_behind(word);
}

bool direct_popup::set_blur_behind(uint32_t word) {
  // An unchanged word stops here, so the accent is not set again.
  if (!html::iwindow::set_blur_behind(word)) return false;
  set_accent(handle(), word ? 4 : 0);
  if (word) transparent_value = 1u;
  return true;
}

}  // namespace d2d
