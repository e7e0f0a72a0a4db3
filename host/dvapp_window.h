// dvapp: the host's main window, a dravin::window made with the host's
// flags (title bar, sizing frame, system menu, main window; debugging too
// in debug mode) and no frame rectangle, so the engine places it.
#pragma once

#include "sdk/include/dravin_x_window.h"

namespace dravin {

constexpr uint32_t DVAPP_WINDOW_FLAGS = DV_WINDOW_TITLEBAR | DV_WINDOW_RESIZEABLE | DV_WINDOW_CONTROLS | DV_WINDOW_MAIN;

class dvapp : public window {
 public:
  explicit dvapp(bool debug)
      : window(debug ? DVAPP_WINDOW_FLAGS | DV_WINDOW_ENABLE_DEBUG : DVAPP_WINDOW_FLAGS, dv_rect{0, 0, 0, 0}) {}
};

} // namespace dravin
