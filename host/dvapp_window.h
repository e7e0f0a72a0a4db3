// dvapp: the host's main window, a dravin::window made with the host's
// flags (title bar, sizing frame, system menu, main window; debugging too
// in debug mode) and no frame rectangle, so the engine places it.
//
// Its asset answers the passport of the script class "dvapp" (the array
// "argv" of the command-line arguments and the method "assembleExe"), which
// the engine shows as the property "dvapp" of the window's Window object to
// the documents it grants script features (local and packed ones).
#pragma once

#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_value.h"
#include "sdk/include/dravin_x_window.h"

namespace dravin {

constexpr uint32_t DVAPP_WINDOW_FLAGS = DV_WINDOW_TITLEBAR | DV_WINDOW_RESIZEABLE | DV_WINDOW_CONTROLS | DV_WINDOW_MAIN;

class dvapp : public window {
 public:
  explicit dvapp(bool debug)
      : window(debug ? DVAPP_WINDOW_FLAGS | DV_WINDOW_ENABLE_DEBUG : DVAPP_WINDOW_FLAGS, dv_rect{0, 0, 0, 0}) {}

  // The class description: built once, its name atom stored on every call.
  const om::passport* asset_get_passport() override;

  // Packs an executable (assemble_exe in dvapp_assemble_exe.h); the script
  // method converts its first three arguments to strings.
  int assembleExe(const tool::ustring& source, const tool::ustring& archive, const tool::ustring& dest,
                  const tool::value& options);

  // A new array value holding copies of the command-line arguments.
  static tool::value get_argv();
};

}  // namespace dravin
