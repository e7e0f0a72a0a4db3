// The on-screen touch keyboard of a touch machine without a hardware
// keyboard: shown when the focus moves to an element that takes text and
// closed when it leaves for one that does not (window::ask_callback_command,
// after the host's callback declined the request).
//
// The keyboard is a program of its own, registered under the touch
// keyboard's server key ("Software\Classes\CLSID\{054AAE20-4BEA-4347-8A35-
// 64A533254A9D}\LocalServer32", the default value of HKEY_LOCAL_MACHINE;
// here the desktop's on-screen keyboard). show_touch_keyboard starts it
// with ShellExecuteW, which starts a program as an argument vector, never
// through a shell, so nothing in the registered text is interpreted;
// hide_touch_keyboard asks its main window ("IPTip_Main_Window") to close.
// Nothing is shown before version code 320, on a machine without integrated
// touch input (GetSystemMetrics(SM_DIGITIZER) & 1), or while a keyboard is
// attached (a device whose instance id starts with "ACPI" or "HID\VID",
// compared without regard to case).
//
// The registered command is read once it reads successfully and kept for
// the process (first use is safe against concurrent first use); the first
// "%CommonProgramFiles%" in it is replaced, at that first read, by the
// variable "CommonProgramW6432", or when that is empty by
// "C:\Program Files\Common Files", the folder the placeholder names.
#pragma once

#include "engine/tool/tl_string_t.h"

namespace mswin {

// True when the keyboard program was started.
bool show_touch_keyboard();
// Closes the keyboard's main window when it is there and enabled.
void hide_touch_keyboard();
// True when no keyboard is wanted: no integrated touch input, or a
// keyboard attached. SetupAPI missing counts as no keyboard attached.
bool physical_keyboard_present();
// The registered command; empty on any failure.
tool::ustring read_touch_keyboard_path();
// The command as show_touch_keyboard uses it (after the placeholder);
// empty until read successfully.
tool::ustring touch_keyboard_path();
// Forgets the command read (tests start afresh).
void reset_touch_keyboard_path();

}  // namespace mswin
