// api_create_window: a window the engine drives, made from the host's
// creation flags. Until the platform's native engine windows take over,
// the window is a view whose window is kept in memory (html::headless_view:
// a handle of its own in the view registry, the client size from the
// frame rectangle, local files served from the file system); it loads,
// runs scripts and answers every entry of the table like any window.
#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/html/html_headless_view.h"
#include "engine/html/html_window.h"

namespace dravin::api {

DV_HWINDOW api_create_window(uint32_t flags, const dv_rect* frame, dv_window_delegate, void*, DV_HWINDOW parent) {
  html::sizei size(800, 600);
  if (frame && frame->right > frame->left && frame->bottom > frame->top)
    size = html::sizei(frame->right - frame->left, frame->bottom - frame->top);
  const tool::handle<html::headless_view> v(new html::headless_view(size));
  uint16_t type = (flags & DV_WINDOW_TOOL) ? html::WINDOW_TOOL : html::WINDOW_FRAME;
  if (flags & DV_WINDOW_CHILD) type = html::WINDOW_CHILD;
  v->set_window_type(type);
  if (!(flags & DV_WINDOW_CHILD)) {
    if (flags & DV_WINDOW_MAIN) v->set_main_window(true);
    if (flags & DV_WINDOW_ALPHA) v->set_layered(true);
  }
  if (flags & DV_WINDOW_ENABLE_DEBUG) v->set_debug_mode(true);
  if (const tool::handle<html::view> p = view_of_window(parent)) v->set_parent(p);
  // Trusted local content: any local file may be loaded.
  v->fixture_folder = tool::ustring(u"/");
  // Created without the visible style: shown by a window command.
  v->show_window(html::WINDOW_HIDDEN);
  return window_of(v->attach_window());
}

} // namespace dravin::api
