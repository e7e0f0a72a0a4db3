#include "engine/win/win_window_controls.h"

#include <mutex>

#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/win/win_globals.h"
#include "engine/win/win_registry_key.h"
#include "engine/win/win_window.h"

namespace mswin {

namespace {

constexpr uint32_t custom_frame_style_mask = 0xFF30FFFFu;
// The kept extended bits: the mask 0x34003C (which holds the
// no-redirection bit) and the right-to-left layout, which a mirrored window
// must not lose with its frame.
constexpr uint32_t kept_ex_style_mask = WS_EX_NOPARENTNOTIFY | WS_EX_TOPMOST | WS_EX_ACCEPTFILES | WS_EX_TRANSPARENT |
                                        WS_EX_APPWINDOW | WS_EX_NOINHERITLAYOUT | WS_EX_NOREDIRECTIONBITMAP |
                                        WS_EX_LAYOUTRTL;
constexpr uint32_t restored_ex_style_mask =
    WS_EX_APPWINDOW | WS_EX_TRANSPARENT | WS_EX_ACCEPTFILES | WS_EX_TOPMOST | WS_EX_NOPARENTNOTIFY;  // 0x4003C
static_assert(kept_ex_style_mask == (0x34003Cu | WS_EX_LAYOUTRTL) && restored_ex_style_mask == 0x4003C);

bool keeps_standard_styles(window* w, int type) { return !w || w->is_child || type == 4 || !w->handle(); }

uint32_t style_word(HWND h, int which) { return uint32_t(GetWindowLongPtrW(h, which)); }

// Colours of the DWM values: AccentColor holds red in its low byte,
// ColorizationColor (and DwmGetColorizationColor) in bits 16-23.
gool::argb red_low(DWORD v) { return gool::argb(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 255); }
gool::argb red_high(DWORD v) { return gool::argb(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255); }

// The desktop's DWM settings, opened once for the process.
const registry_key& dwm_key() {
  static registry_key key(HKEY_CURRENT_USER, dwm_key_path, KEY_READ | KEY_WOW64_64KEY);
  return key;
}

}  // namespace

void window_controls::apply_styles(window* w, int type) {
  if (keeps_standard_styles(w, type)) return;
  HWND h = w->handle();
  // Applied again (a window shown again after being hidden), the words
  // saved the first time stay: the current ones are the custom frame's, and
  // giving those back would keep the system's caption off for good.
  const bool again = applied;
  if (!applied) {
    saved_style = style_word(h, GWL_STYLE);
    saved_ex_style = style_word(h, GWL_EXSTYLE);
    saved_layered = w->is_layered();
    applied = true;
  }
  const uint32_t current_style = style_word(h, GWL_STYLE), current_ex = style_word(h, GWL_EXSTYLE);

  uint32_t style = (saved_style & custom_frame_style_mask) | WS_POPUP;
  if (html::document* d = w->doc()) {
    if (html::find_first(w, d, tool::make_slice(u"[role='window-max'],[role='window-maximize']"), false, false))
      style |= WS_MAXIMIZEBOX;
    if (html::find_first(w, d, tool::make_slice(u"[role='window-min'],[role='window-minimize']"), false, false))
      style |= WS_MINIMIZEBOX;
  }
  // Applied again, the boxes the window was given meanwhile (the root's
  // "window-minimizable" and "window-maximizable") stay.
  if (again) style |= current_style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  const bool layered = type == 1;
  w->set_layered(layered);
  uint32_t ex = (style_word(h, GWL_EXSTYLE) & kept_ex_style_mask) | (saved_ex_style & kept_ex_style_mask);
  if (layered) ex |= WS_EX_LAYERED;
  const uint16_t kind = w->get_window_type();
  if (kind != html::WINDOW_FRAME && kind != html::WINDOW_DIALOG) ex |= WS_EX_TOOLWINDOW;
  if (style != current_style) SetWindowLongPtrW(h, GWL_STYLE, intptr_t(style));
  if (ex != current_ex) SetWindowLongPtrW(h, GWL_EXSTYLE, intptr_t(ex));
}

void window_controls::restore_styles(window* w) {
  if (keeps_standard_styles(w, frame_type)) return;
  HWND h = w->handle();
  saved_style |= style_word(h, GWL_STYLE) & WS_VISIBLE;
  saved_ex_style |= style_word(h, GWL_EXSTYLE) & restored_ex_style_mask;
  SetWindowLongPtrW(h, GWL_STYLE, intptr_t(saved_style));
  SetWindowLongPtrW(h, GWL_EXSTYLE, intptr_t(saved_ex_style));
  SetWindowPos(h, nullptr, 0, 0, 0, 0,
               SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  w->set_layered(saved_layered);
}

gool::argb accent_color_resolver(uint32_t code) {
  constexpr uint32_t accent_code = 0xFF000000u + gool::SYS_WINDOW_ACCENT_COLOR;
  if (code != accent_code) return gool::default_system_color(code);
  if (accent_colour != gool::argb::transparent()) return accent_colour;
  gool::argb result;
  const registry_key& key = dwm_key();
  if (key.is_open() && tool::get_os_version() > 320) {
    if (const DWORD accent = key.read_dword(u"AccentColor", 0)) {
      result = red_low(accent);
    } else {
      // The highlight colour, a colour reference with red in its low byte,
      // stands in when the colorization value is missing.
      const DWORD highlight = gool::system_colorref(0xFF000000u + gool::SYS_HIGHLIGHT);
      const DWORD colorization = key.read_dword(u"ColorizationColor", 0);
      // two different defaults coming back tell a missing value from a zero
      const bool missing = colorization == 0 && key.read_dword(u"ColorizationColor", 1) == 1;
      result = missing ? red_low(highlight) : red_high(colorization);
    }
  } else if (dl::DwmGetColorizationColor.is_available()) {
    DWORD colour = 0;
    BOOL opaque = FALSE;
    result = dl::DwmGetColorizationColor.get()(&colour, &opaque) == S_OK
                 ? red_high(colour)
                 : gool::default_system_color(0xFF000000u + gool::SYS_HIGHLIGHT);
  } else {
    result = gool::default_system_color(0xFF000000u + gool::SYS_HIGHLIGHT);
  }
  result.a = 255;
  accent_colour = result;
  return result;
}

}  // namespace mswin
