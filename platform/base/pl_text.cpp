/*
 * Converts between UTF-16 and UTF-8 one code point at a time, putting U+FFFD in place of what is
 * not a valid character, so that a conversion has no error result. The loops decode, and put_utf8
 * or append_utf16 write the result. Two smaller helpers copy a string into a caller's buffer and
 * compare names.
 */
#include "platform/base/pl_text.h"

#include <cstring>

namespace platform {

namespace {
// Does not check `c`; to_utf8 has replaced lone surrogates before. U+20AC takes the three-byte
// form E2 82 AC.
void put_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}
}  // namespace

std::string to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    put_utf8(out, c);
  }
  return out;
}

std::string to_utf8(LPCWSTR text) {
  if (!text) return std::string();
  return to_utf8(std::u16string_view(text));
}

std::u16string to_utf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    // Stays U+FFFD for a byte that cannot begin a character: 80 to C1 and F5 to FF.
    uint32_t c = 0xFFFD;
    size_t len = 1, need = 0;
    // The smallest value that needs this length. E0 80 80 decodes to 0, below 0x800, and is
    // refused as overlong.
    uint32_t min = 0;
    if (b < 0x80) {
      c = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      need = 1, c = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2, c = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3, c = b & 0x07, min = 0x10000;
    }
    if (need) {
      size_t k = 1;
      // `k` ends as the count of good bytes, the lead included: E2 82 41 stops at 2, gives one
      // U+FFFD and goes on at 41.
      for (; k <= need && i + k < n && (p[i + k] & 0xC0) == 0x80; ++k) c = (c << 6) | (p[i + k] & 0x3F);
      if (k <= need || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = 0xFFFD;  // cut short or not a character: one replacement, resync after the good bytes
        len = k;
      } else {
        len = need + 1;
      }
    }
    append_utf16(out, c);
    i += len;
  }
  return out;
}

void append_utf16(std::u16string& out, uint32_t code_point) {
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) code_point = 0xFFFD;
  if (code_point >= 0x10000) {
    out += char16_t(0xD800 + ((code_point - 0x10000) >> 10));
    out += char16_t(0xDC00 + ((code_point - 0x10000) & 0x3FF));
  } else {
    out += char16_t(code_point);
  }
}

bool copy_out(std::u16string_view text, LPWSTR buffer, DWORD size) {
  // The terminating zero needs room too: three units fit a size of 4 but not of 3.
  if (!buffer || text.size() >= size) return false;
  std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
  buffer[text.size()] = 0;
  return true;
}

bool equal_ascii_nocase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
    if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace platform
