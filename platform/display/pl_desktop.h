// What the desktop tells applications about its look: whether a compositing
// manager runs (translucent windows are then composed over what lies below)
// and whether the user prefers a dark theme, as the desktop's settings
// manager publishes it (the XSETTINGS protocol).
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

}  // namespace platform

// The desktop composes windows: platform::desktop_composited().
BOOL IsCompositionActive();
