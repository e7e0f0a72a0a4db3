/*
 * Turns a host's request for a window into a native top-level one. create_window copies
 * html::window_params field by field into the back end's window_params, takes the dialog or the
 * frame path by type, and returns the view. Both paths build the object first and then call its
 * create, so a failed creation shows as an object without a native handle, which create_window
 * answers with null.
 */
#include "engine/win/win_frame.h"

#include <cstdio>

#include "engine/html/view/html_window_params.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/win/win_application.h"
#include "platform/kernel/pl_resource.h"

namespace mswin {

HICON frame_icon(const char16_t* name) {
  HMODULE program = GetModuleHandleW(nullptr);
  if (HICON i = LoadIconW(program, name)) return i;
  return LoadIconW(program, MAKEINTRESOURCEW(107));
}

void report_create_failure(DWORD error) {
  // The system has no text of its own for these codes here.
  const char* text = error == 1407 ? "Cannot find window class." : "The window could not be created.";
  std::fprintf(stderr, "%s failed with error %d: %s\n", "CreateWindowEx", int(error), text);
  std::fflush(stderr);
}

tool::handle<window> application::create_frame_window(const window_params& p) {
  // The handle must hold the object before create runs: create takes a temporary handle on the
  // same object, whose release would otherwise drop the last reference.
  tool::handle<frame<window>> w(new frame<window>(p));
  w->create(p);
  return w.ptr();
}

tool::handle<window> application::create_dialog_window(const window_params& p) {
  tool::handle<dialog<window>> w(new dialog<window>(p));
  w->create(p);
  return w.ptr();
}

tool::handle<html::view> application::create_window(const html::window_params& hp) {
  window_params p;
  p.type = hp.type;
  p.parent = hp.parent;
  p.caption = hp.caption;
  p.x = hp.x;
  p.y = hp.y;
  p.width = hp.width;
  p.height = hp.height;
  p.client_coordinates = hp.client;
  p.detached = hp.parent_implied;
  p.parent_hwnd = reinterpret_cast<HWND>(hp.native_parent);
  p.style = hp.style;
  p.ex_style = hp.ex_style;
  p.main_window = hp.main_window;
  tool::handle<window> w = hp.type == html::WINDOW_DIALOG ? create_dialog_window(p) : create_frame_window(p);
  if (!w || !w->get_hwnd()) return nullptr;
  // Set even when parent_implied kept the parent from becoming the native owner in create.
  if (hp.parent) w->set_parent(hp.parent);
  if (hp.debug.is_defined()) w->set_debug_mode(hp.debug.val() != 0);
  return w.ptr();
}

template class frame<window>;
template class dialog<window>;

}  // namespace mswin
