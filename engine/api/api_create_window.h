// The engine API's window creation (api_create_window, main table slot 30)
// and the creation parameters it makes of the host's flags.
//
// window_params_from_flags applies the flags of dv_window_flags in a fixed
// order over the window type's defaults (a frame window WS_OVERLAPPEDWINDOW
// with WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, a tool window the same style
// with WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE) (ALPHA, POPUP, TITLEBAR, RESIZEABLE, CONTROLS, TOOL, OWNS_VM,
// ENABLE_DEBUG, MAIN, GLASSY) over the window type's default styles, so
// that ALPHA and POPUP replace the default style before the caption, frame
// and menu bits are added:
//   ALPHA      style WS_POPUP, extended style WS_EX_LAYERED, `layered`
//   POPUP      style WS_POPUP
//   TITLEBAR   + WS_CAPTION
//   RESIZEABLE + WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, without
//              the flag these three bits are cleared
//   CONTROLS   + WS_SYSMENU, without it the bit is cleared
//   TOOL       type 3 (tool window), + WS_EX_TOOLWINDOW
//   OWNS_VM    `host_marker`;  ENABLE_DEBUG `debug`;  MAIN `main_window`;
//   GLASSY     `glassy`
// CHILD makes a child window (type 4, WS_CHILD, WS_EX_CLIENTEDGE); of the
// other flags only ENABLE_DEBUG still applies to it. A frame rectangle that
// is not empty gives position and size; an empty one (or none) leaves them
// undefined, so the window type's defaults hold. A parent that is an
// engine window becomes the parent view and is named by its own native
// handle; the parent of a child window that is no window of the engine's
// is another program's X window, named by its id (platform::
// foreign_window); any other parent handle is passed on as it is.
#pragma once

#include <cstdint>

#include "engine/win/win_window.h"
#include "sdk/include/dravin_api.h"

namespace dravin::api {

mswin::window_params window_params_from_flags(uint32_t flags, const dv_rect* frame, dv_window_delegate delegate,
                                              void* delegate_param, DV_HWINDOW parent);

}  // namespace dravin::api
