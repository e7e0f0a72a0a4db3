// What the desktop tells applications about its look: whether a compositing
// manager runs (translucent windows are then composed over what lies below)
// and what the user asked of the desktop's settings manager (the XSETTINGS
// protocol): a dark theme, a high-contrast theme, animations off, the
// resolution of text.
//
// Everything is asked afresh on every call, so a change of the desktop's
// settings counts at once. Headless there is no desktop: no composition
// and no preference.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/pl_types.h"

namespace platform {

// A compositing manager owns the selection _NET_WM_CM_S<n> of the default
// screen n; false headless.
bool desktop_composited();

// The settings manager's dark-theme preference: 1 dark, 0 light, -1 when
// the desktop does not tell (no settings manager, or neither setting).
int desktop_prefers_dark();

// The preference in the bytes of an _XSETTINGS_SETTINGS property: the
// integer "Gtk/ApplicationPreferDarkTheme" when present (non-zero: dark),
// else the string "Net/ThemeName" (dark when it contains "dark" in any
// letter case, light otherwise); -1 when neither is there or the bytes are
// not a settings block. Every length is checked against the bytes given.
int dark_preference_of_xsettings(const uint8_t* bytes, size_t length);

// The settings of an _XSETTINGS_SETTINGS block that the engine follows,
// each "not told" (-1) when the block does not hold it.
struct xsettings_values {
  // 1 dark, 0 light: as dark_preference_of_xsettings answers.
  int prefers_dark = -1;
  // 1 when "Net/ThemeName" names a high-contrast theme (it holds
  // "HighContrast" in any letter case: "HighContrast",
  // "HighContrastInverse"), 0 for any other theme.
  int high_contrast = -1;
  // "Gtk/EnableAnimations": 0 when the user turned animations off, 1 on.
  int animations = -1;
  // "Xft/DPI": the resolution text is drawn at, in 1024ths of a dot per
  // inch (196608 is 192 dpi); -1 also when the manager says so (its
  // "default").
  int xft_dpi = -1;
};
// The values of a block; all -1 when the bytes are no settings block
// (every length is checked against the bytes given).
xsettings_values values_of_xsettings(const uint8_t* bytes, size_t length);
// The values the desktop's settings manager publishes now; all -1 without
// one (or headless).
xsettings_values desktop_xsettings();

}  // namespace platform

// The desktop composes windows: platform::desktop_composited().
BOOL IsCompositionActive();
