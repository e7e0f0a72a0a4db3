// Case-insensitive comparison and lower-casing of UTF-16 text through the
// engine's own case map (tl_unicode): units are mapped one by one with
// unicode_to_lower, so surrogate units pass unchanged.
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_unicode.h"

namespace tool {

// Equal lengths and every pair of units equal after lower-casing.
inline bool equal_ignore_case(slice<char16_t> a, slice<char16_t> b) {
  if (a.length != b.length) return false;
  for (uint32_t i = 0; i < a.length; ++i)
    if (unicode_to_lower(a.start[i]) != unicode_to_lower(b.start[i])) return false;
  return true;
}

// Every unit of the slice equals the string's unit at the same index after
// lower-casing, and the string ends right after the slice's last unit. The
// string is never read past its terminator: a slice that runs on where the
// string has ended (a zero unit in the slice included) is not equal. A null
// string is the empty string.
inline bool equal_ignore_case(slice<char16_t> a, const char16_t* s) {
  if (!s) s = u"";
  for (uint32_t i = 0; i < a.length; ++i) {
    if (s[i] == 0) return false;
    if (unicode_to_lower(a.start[i]) != unicode_to_lower(s[i])) return false;
  }
  return s[a.length] == 0;
}

// Replaces every unit of the text by its lowercase.
inline void lowercase_in_place(writable_slice<char16_t> text) {
  for (uint32_t i = 0; i < text.length; ++i) text.start[i] = to_lower_char(text.start[i]);
}

}  // namespace tool
