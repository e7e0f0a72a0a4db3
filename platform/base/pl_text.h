// Text helpers of the platform layer itself: UTF-16 <-> UTF-8 for the
// strings that cross into Linux calls (paths, names, arguments), and the
// Windows rules for handing a string out through a caller's buffer. The
// layer sits below the engine's utility library and so has its own.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/pl_types.h"

namespace platform {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::u16string_view text);
std::string to_utf8(LPCWSTR text);  // zero-terminated; null gives ""
// UTF-8 to UTF-16; a malformed byte becomes U+FFFD (Linux names may hold
// any bytes): a lead byte cut short gives one U+FFFD for itself and the
// continuation bytes it has, and reading goes on at the next byte; a whole
// sequence that is overlong, a surrogate or above U+10FFFF gives one; any
// other stray byte one each.
std::u16string to_utf16(std::string_view bytes);
// Appends one code point in UTF-16 (a surrogate pair above U+FFFF); a
// surrogate code point or a value above U+10FFFF appends U+FFFD.
void append_utf16(std::u16string& out, uint32_t code_point);

// Copies `text` and a terminating zero into buffer[0..size) when it fits
// and returns true; otherwise writes nothing and returns false.
bool copy_out(std::u16string_view text, LPWSTR buffer, DWORD size);

// ASCII-only case-insensitive equality (module and file names).
bool equal_ascii_nocase(std::u16string_view a, std::u16string_view b);

}  // namespace platform
