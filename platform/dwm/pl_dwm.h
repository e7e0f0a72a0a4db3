// Desktop composition's window calls over a desktop without one.
//
// The desktop here has no composition service that draws a window's
// frame, so the calls record what they were given per window, where the
// window layer and tests read it back (platform::dwm_state_of). One value
// reaches the desktop itself: dark mode sets the window's
// _GTK_THEME_VARIANT property to "dark" (and removes it when switched
// off), which window managers read to draw a dark frame.
//
// Every call answers E_INVALIDARG (FALSE for SetWindowCompositionAttribute)
// for a window that IsWindow does not know, for a null record, and for a
// value whose size does not match its attribute; a refused call records
// nothing. Records leave with their window (DestroyWindow forgets them at
// the next call that looks one up). Calls may come from any thread: the
// records are guarded by one lock.
#pragma once

#include "platform/base/pl_declared.h"
#include "platform/base/pl_types.h"

// Window attributes of DwmSetWindowAttribute and DwmGetWindowAttribute.
enum DWMWINDOWATTRIBUTE : int {
  DWMWA_NCRENDERING_ENABLED = 1,
  DWMWA_NCRENDERING_POLICY = 2,
  DWMWA_USE_IMMERSIVE_DARK_MODE = 20,
  DWMWA_WINDOW_CORNER_PREFERENCE = 33,
  DWMWA_SYSTEMBACKDROP_TYPE = 38,
};
// Values of DWMWA_NCRENDERING_POLICY.
enum DWMNCRENDERINGPOLICY : int { DWMNCRP_USEWINDOWSTYLE = 0, DWMNCRP_DISABLED = 1, DWMNCRP_ENABLED = 2 };
// Values of DWMWA_WINDOW_CORNER_PREFERENCE.
enum DWM_WINDOW_CORNER_PREFERENCE : int {
  DWMWCP_DEFAULT = 0,
  DWMWCP_DONOTROUND = 1,
  DWMWCP_ROUND = 2,
  DWMWCP_ROUNDSMALL = 3,
};
// The composition attribute of an accent (blur behind and the like).
constexpr DWORD WCA_ACCENT_POLICY = 19;

// Extends the frame into the client area by the margins (all -1: the
// whole window).
HRESULT DwmExtendFrameIntoClientArea(HWND window, const MARGINS* margins);
// Sets one of the attributes above; every attribute value is 4 bytes.
HRESULT DwmSetWindowAttribute(HWND window, DWORD attribute, const void* value, DWORD size);
// Reads back an attribute set before (0 for one never set).
HRESULT DwmGetWindowAttribute(HWND window, DWORD attribute, void* value, DWORD size);
// Records the attribute's value bytes (at most 64).
BOOL SetWindowCompositionAttribute(HWND window, WINDOWCOMPOSITIONATTRIBDATA* data);

namespace platform {

// What the calls recorded for a window.
struct dwm_state {
  bool frame_extended = false;  // DwmExtendFrameIntoClientArea was called
  MARGINS margins{0, 0, 0, 0};  // its last margins
  int extend_calls = 0;         // how many times it was called
  int rendering_policy = DWMNCRP_USEWINDOWSTYLE;
  int corner_preference = DWMWCP_DEFAULT;
  int backdrop_type = 0;
  bool dark_mode = false;
  // The last composition attribute and its value's bytes.
  DWORD composition_attribute = 0;
  unsigned char composition_data[64] = {};
  size_t composition_size = 0;
};
// The record of the window; false (out untouched) when none was made.
bool dwm_state_of(HWND window, dwm_state& out);
// Forgets every record (tests start afresh).
void reset_dwm_states();

}  // namespace platform
