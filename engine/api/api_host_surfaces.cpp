// The main table's entries that render into a host's own surfaces: a
// Direct2D render target, a DXGI swap chain (through a window that presents
// into it) and a DXGI surface, and the immediate render of a window or one
// of its elements. They run on the caller's thread, which the host keeps to
// be the window's, and touch the view directly.
//
// The host's objects are COM objects of the platform's Direct2D layer; each
// is asked for the interface the entry needs and refused without it. What
// draws is the window's: a window of a back end that cannot draw into the
// host's object (the vector back end's, for swap chains and surfaces)
// answers false.
#include <new>

#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/d2d/d2d_application.h"
#include "engine/d2d/d2d_bitmap_graphics.h"
#include "engine/d2d/d2d_ext_graphics.h"
#include "engine/d2d/d2d_window.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_window.h"
#include "engine/win/win_application.h"
#include "engine/win/win_window.h"
#include "platform/d2d/pl_d2d.h"
#include "platform/d2d/pl_dxgi.h"
#include "platform/window/pl_window.h"

namespace dravin::api {

namespace {

template <class I> com::asset<I> interface_of(void* object) {
  com::asset<I> out;
  if (auto* unknown = static_cast<IUnknown*>(object))
    if (FAILED(unknown->QueryInterface(I::iid, out.out()))) out.reset();
  return out;
}

mswin::window* window_view(html::view* v) { return dynamic_cast<mswin::window*>(v); }

void step_running_animations(html::view* v) {
  if (v->has_animations()) v->on_animation_frame();
}

}  // namespace

int32_t api_render_on_d2d_target(DV_HWINDOW w, void* object) {
  const tool::handle<html::view> v = view_of_window(w);
  if (!v || !object) return 0;
  const com::asset<ID2D1RenderTarget> target = interface_of<ID2D1RenderTarget>(object);
  if (!target) return 0;
  // Only the Direct2D windows draw their document into a foreign graphics.
  auto* win = dynamic_cast<d2d::window*>(v.ptr());
  if (!win) return 0;
  const tool::handle<d2d::ext_graphics> g = new (std::nothrow) d2d::ext_graphics(target.get());
  if (!g) return 0;
  return win->render_to_graphics(g, html::recti()) ? 1 : 0;
}

int32_t api_create_on_swap_chain(DV_HWINDOW host, void* object) {
  mswin::window_params p;
  p.type = html::WINDOW_FRAME;
  HWND h = static_cast<HWND>(host);
  p.rtl = h && (GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
  const com::asset<IDXGISwapChain> chain = interface_of<IDXGISwapChain>(object);
  if (!chain) return 0;
  // Only the Direct2D application makes windows over swap chains.
  auto* a = dynamic_cast<d2d::application*>(engine_app());
  if (!a) return 0;
  tool::handle<mswin::window> win;
  try {
    win = a->create_dx_window(p, chain.get()).ptr();
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!win) return 0;
  win->attach(uintptr_t(h));
  win->reset_ppi();
  return 1;
}

int32_t api_render_window(DV_HWINDOW w, DV_HELEMENT e, int32_t flag) {
  const tool::handle<html::view> v = view_of_window(w);
  mswin::window* win = window_view(v);
  if (!win) return 0;
  if (e) {
    const element_frame f = frame_of(e, true);
    if (!f.e || f.v != v) return 0;
    return win->render_now(f.e, flag != 0) ? 1 : 0;
  }
  step_running_animations(v);
  html::view::fire_overdue_timers_of_thread();
  v->flush_updates();
  const html::sizei client = v->get_client_size();
  return v->render_window(0, html::recti(0, 0, client.x, client.y)) ? 1 : 0;
}

int32_t api_render_element_on_surface(DV_HWINDOW w, DV_HELEMENT e, void* object) {
  const tool::handle<html::view> v = view_of_window(w);
  mswin::window* win = window_view(v);
  if (!win) return 0;
  const tool::handle<html::element> target = e ? element_of(e) : static_cast<html::element*>(v->doc());
  if (!target) return 0;
  const com::asset<IDXGISurface> surface = interface_of<IDXGISurface>(object);
  if (!surface) return 0;
  step_running_animations(v);
  // The graphics is made on the Direct2D application's factory; under
  // another back end a factory of the call's own lets the window answer
  // for itself (a window that cannot draw into it refuses).
  com::asset<ID2D1Factory> f;
  if (auto* a = dynamic_cast<d2d::application*>(engine_app())) f = a->factory_ptr();
  if (!f) D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, ID2D1Factory::iid, nullptr, f.out());
  if (!f) return 0;
  const tool::handle<d2d::graphics> g = d2d::make_surface_graphics(f.get(), surface.get());
  if (!g) return 0;
  return win->render_element_to(target, g) ? 1 : 0;
}

}  // namespace dravin::api
