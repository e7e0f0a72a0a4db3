// mswin::window_controls: the frame controls of a window whose document
// draws its own frame ("window-frame" transparent 1, solid 2,
// solid-with-shadow 3, extended 4). The window attaches them to its root
// element when the frame type is set (window::set_frame_type) and keeps
// them in `frame_controls`; the caption and button parts are the base's
// (html::behavior::window_frame_ctl).
//
// apply_styles takes the system's caption off: it saves the window's style
// words and layered flag, then writes the saved style without WS_CAPTION,
// WS_SYSMENU, WS_THICKFRAME and the two boxes (mask 0xFF30FFFF) plus
// WS_POPUP; a document that shows a maximize ("[role='window-max'],
// [role='window-maximize']") or minimize ("[role='window-min'],
// [role='window-minimize']") button keeps that box, so the desktop still
// offers the command. A transparent frame makes the window layered. The
// extended style keeps WS_EX_NOPARENTNOTIFY, WS_EX_TOPMOST,
// WS_EX_ACCEPTFILES, WS_EX_TRANSPARENT, WS_EX_APPWINDOW,
// WS_EX_NOINHERITLAYOUT and WS_EX_LAYOUTRTL of the current and the saved
// word, plus WS_EX_LAYERED for a layered window and WS_EX_TOOLWINDOW for a
// window that is neither a frame nor a dialog. Each word is written only
// when it differs from the window's current one. Applied again (the window
// shown normal after being hidden), the first saved words are kept, and so
// are the minimize and maximize boxes the window has then.
// restore_styles puts the saved words back (with the
// current visibility and the current WS_EX_APPWINDOW, WS_EX_TRANSPARENT,
// WS_EX_ACCEPTFILES, WS_EX_TOPMOST and WS_EX_NOPARENTNOTIFY), asks the
// window to recompute its frame and gives the layered flag back. Both do
// nothing for child windows and for the extended frame (type 4), which keeps
// the standard styles.
//
// The accent colour: the CSS colour "window-accent-color" is the system
// colour code 0xFF000026. accent_color_resolver answers it from the DWM
// settings of the registry ("AccentColor", red in the low byte; else
// "ColorizationColor", red in bits 16-23; else the highlight colour),
// through DwmGetColorizationColor where the registry cannot be read, and
// else the default resolver's highlight colour; always opaque. The answer
// is cached in accent_colour until the window procedure resets the cache on
// a settings change. Every other code goes to the default resolver. The
// resolver is installed with the child window class, and only where
// DwmGetColorizationColor can be bound (this platform has none, so the
// accent colour is the highlight colour there).
#pragma once

#include <cstdint>

#include "engine/gool/gool_types.h"
#include "engine/html/behaviors/html_window_frame_ctl.h"

namespace mswin {

class window;

class window_controls : public html::behavior::window_frame_ctl {
 public:
  explicit window_controls(int type) : frame_type(type) {}
  ~window_controls() override = default;

  void apply_styles(window* w, int type);
  void restore_styles(window* w);

  uint32_t saved_style = 0;
  uint32_t saved_ex_style = 0;
  bool saved_layered = false;
  int frame_type = 0;
  // The words above were saved (the first application).
  bool applied = false;
};

// The system-colour resolver of the accent colour (see above).
gool::argb accent_color_resolver(uint32_t code);

}  // namespace mswin
