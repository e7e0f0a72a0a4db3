// Test support: the world every test program starts in. A test asserts what
// its own steps do, so nothing of the desktop it happens to run on may
// reach it: the time zone, the language and formats, the display, the
// session bus, the input method, the desktop's name, the user's home and
// its configuration folders. The test runner (test_main.cpp) pins them
// before the first test, and every program a test starts inherits them:
//   - TZ is UTC and LANG is C.UTF-8, with LANGUAGE and every LC_* removed;
//   - no display (DISPLAY, WAYLAND_DISPLAY): a window test starts its own
//     server and names it;
//   - no session bus or accessibility bus (DBUS_SESSION_BUS_ADDRESS,
//     AT_SPI_BUS_ADDRESS, XDG_RUNTIME_DIR): a test that needs one starts a
//     private one;
//   - no input method or desktop (XMODIFIERS, GTK_IM_MODULE, QT_IM_MODULE,
//     XDG_CURRENT_DESKTOP, XDG_SESSION_*, DESKTOP_SESSION, GTK_THEME);
//   - HOME is a new empty folder of the program's, and the XDG base folders
//     (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME,
//     XDG_CONFIG_DIRS, XDG_DATA_DIRS) take their defaults, so no user's
//     settings, folders or caches are read.
// What the world cannot pin this way stays each test's own business: the
// programs on PATH (a test that runs a program by name searches a folder it
// set up), and the fonts (a font test asserts the engine's rule, comparing
// with what fontconfig answers for the same question, or runs under a
// fontconfig configuration naming its own fonts).
#pragma once

namespace dravin_test {

// Pins the variables above in this process's environment; call once, before
// any thread starts.
void pin_test_world();

}  // namespace dravin_test
