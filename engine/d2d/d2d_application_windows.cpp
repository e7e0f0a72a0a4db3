// The Direct2D application's windows: d2d::window for native windows made
// by the platform, frames and dialogs over d2d::window (or, from the
// composition version code on, over d2d::window_direct), and windows over
// a host's swap chain.
#include "engine/d2d/d2d_application.h"
#include "engine/d2d/d2d_window.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/win/win_frame.h"

namespace mswin {
template <> const char16_t* frame_class_suffix<d2d::window>() { return u""; }
template <> const char16_t* frame_class_suffix<d2d::window_direct>() { return u"-DC"; }
}  // namespace mswin

namespace d2d {

namespace {

template <class W> tool::handle<mswin::window> make_created(const mswin::window_params& p) {
  tool::handle<W> w(new (std::nothrow) W(p));
  if (!w) return nullptr;
  w->create(p);
  return w.ptr();
}

}  // namespace

mswin::window* application::create_window_object(const mswin::window_params& p) { return new (std::nothrow) window(p); }

tool::handle<mswin::window> application::create_frame_window(const mswin::window_params& p) {
  if (frames_use_composition(tool::get_os_version())) return make_created<mswin::frame<window_direct>>(p);
  return make_created<mswin::frame<window>>(p);
}

tool::handle<mswin::window> application::create_dialog_window(const mswin::window_params& p) {
  if (frames_use_composition(tool::get_os_version())) return make_created<mswin::dialog<window_direct>>(p);
  return make_created<mswin::dialog<window>>(p);
}

tool::handle<window> application::create_window(const mswin::window_params& p) {
  return tool::handle<window>(new (std::nothrow) window(p));
}

tool::handle<dx_window> application::create_dx_window(const mswin::window_params& p, IDXGISwapChain* chain) {
  return tool::handle<dx_window>(new (std::nothrow) dx_window(p, chain));
}

}  // namespace d2d

template class mswin::frame<d2d::window>;
template class mswin::dialog<d2d::window>;
template class mswin::frame<d2d::window_direct>;
template class mswin::dialog<d2d::window_direct>;
