// The registry of the original platform, as far as the engine reads it:
// keys under HKEY_CURRENT_USER whose values the desktop has a counterpart
// for. There is no registry store here; a key is a table of values made
// afresh from the desktop on every read.
//
// Keys (paths compared without regard to ASCII letter case, "\" between
// their parts):
// - "Software\Microsoft\Windows\CurrentVersion\Themes\Personalize":
//   "AppsUseLightTheme" (REG_DWORD) from the settings manager's dark-theme
//   preference (0 for dark, 1 for light; absent when the desktop does not
//   tell, platform/display/pl_desktop.h); "EnableTransparency" (REG_DWORD)
//   1 while a compositing manager runs, 0 without one, absent headless.
// - Under HKEY_LOCAL_MACHINE, the touch keyboard's server key
//   "Software\Classes\CLSID\{054AAE20-4BEA-4347-8A35-64A533254A9D}\LocalServer32":
//   its default value (REG_SZ, the null or empty name) is the path of the
//   desktop's on-screen keyboard program, the first "onboard" on PATH; the
//   key does not exist when there is none (platform::registry_test can set
//   the command instead).
// - Every other key, "Software\Microsoft\Windows\DWM" among them, does not
//   exist: opening it fails with ERROR_FILE_NOT_FOUND.
//
// Tests fill the table through registry_test: a value set there exists
// (and its key with it) whatever the desktop says, and a hidden key cannot
// be opened. Keys are opened for reading only; writes are not offered.
#pragma once

#include <string_view>

#include "platform/base/pl_types.h"

struct HKEY__;
typedef HKEY__* HKEY;
typedef DWORD REGSAM;

inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t(0x80000002u));

constexpr REGSAM KEY_QUERY_VALUE = 0x0001, KEY_READ = 0x20019, KEY_WOW64_64KEY = 0x0100;
constexpr DWORD REG_NONE = 0, REG_SZ = 1, REG_DWORD = 4;

constexpr LONG ERROR_SUCCESS = 0, ERROR_FILE_NOT_FOUND = 2, ERROR_ACCESS_DENIED = 5, ERROR_INVALID_HANDLE = 6,
               ERROR_MORE_DATA = 234;

// Opens a key of HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE for reading:
// ERROR_SUCCESS with the key in *out, ERROR_FILE_NOT_FOUND for a key that
// does not exist, ERROR_INVALID_HANDLE for another root, ERROR_ACCESS_DENIED when write
// access is asked for. *out is null on failure.
LONG RegOpenKeyExW(HKEY root, LPCWSTR sub_key, DWORD options, REGSAM access, HKEY* out);
// One value of an open key: its type, and its bytes when `data` is given
// (*size says the room and comes back as the value's size);
// ERROR_MORE_DATA when the room is too small, ERROR_FILE_NOT_FOUND for a
// value the key does not have.
LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegCloseKey(HKEY key);

namespace platform::registry_test {
// The value exists with that number, in a key that exists from then on.
void set_dword(std::u16string_view key, std::u16string_view name, DWORD value);
// The text of the touch keyboard's server key, in place of the program
// found on PATH; empty gives the search back.
void set_touch_keyboard_command(std::u16string_view command);
// The key cannot be opened (its values set here are kept for later).
void hide_key(std::u16string_view key);
// Forgets every value and hidden key of the test entry.
void reset();
}  // namespace platform::registry_test
