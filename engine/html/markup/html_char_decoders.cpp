#include "engine/html/markup/html_char_decoders.h"

#include <cstring>

#include "engine/tool/tl_ustring.h"
#include "platform/nls/nls_codepage.h"

namespace html {

uint32_t char_decoder_utf8(int32_t, tool::slice<unsigned char>& input) { return tool::utf8_decode(input); }

uint32_t char_decoder_utf16(int32_t, tool::slice<unsigned char>& input) {
  const uint32_t units = input.length / 2;
  // The bytes need not be aligned for 16-bit reads: the (at most two)
  // units of one character are copied out first.
  char16_t window[2] = {0, 0};
  const uint32_t n = units < 2 ? units : 2;
  std::memcpy(window, input.start, size_t(n) * 2);
  tool::slice<char16_t> w(window, n);
  const uint32_t code = tool::utf16_decode(w);
  const uint32_t left = units - (n - w.length);
  input.start += (units - left) * 2;
  input.length = left * 2;
  return code;
}

uint32_t char_decoder_utf16be(int32_t code_page, tool::slice<unsigned char>& input) {
  // The same units with their two bytes swapped back into little-endian
  // order, through a copy of at most two units.
  unsigned char window[4] = {0, 0, 0, 0};
  const uint32_t n = input.length < 4 ? input.length & ~1u : 4;
  for (uint32_t i = 0; i + 1 < n; i += 2) {
    window[i] = input.start[i + 1];
    window[i + 1] = input.start[i];
  }
  tool::slice<unsigned char> swapped(window, n);
  const uint32_t code = char_decoder_utf16(code_page, swapped);
  const uint32_t taken = n - swapped.length;
  input.start += taken;
  input.length -= taken;
  // A final odd byte is not part of any unit and is dropped, as in the
  // little-endian order.
  if (input.length == 1) input.length = 0;
  return code;
}

uint32_t char_decoder_code_page(int32_t code_page, tool::slice<unsigned char>& input) {
  const uint32_t window = input.length < 6 ? input.length : 6;
  char16_t units[6];
  const int n = window ? MultiByteToWideChar(UINT(code_page), 0, reinterpret_cast<const char*>(input.start),
                                             int(window), units, 6)
                       : 0;
  if (n <= 0) return input.length ? input.pop_front() : 0;
  // A character outside the basic plane converts to a surrogate pair; it is
  // taken whole, or its bytes would be counted from a lone surrogate, which
  // no page can encode.
  int taken = 1;
  uint32_t code = units[0];
  if (tool::is_high_surrogate(units[0]) && n >= 2 && tool::is_low_surrogate(units[1])) {
    taken = 2;
    code = 0x10000 + ((uint32_t(units[0]) - 0xD800) << 10) + (uint32_t(units[1]) - 0xDC00);
  }
  int bytes = WideCharToMultiByte(UINT(code_page), 0, units, taken, nullptr, 0, nullptr, nullptr);
  // A character that does not convert back still takes its byte: the
  // stream must move on.
  if (bytes <= 0) bytes = 1;
  const uint32_t drop = uint32_t(bytes) < input.length ? uint32_t(bytes) : input.length;
  input.start += drop;
  input.length -= drop;
  return code;
}

uint32_t char_decoder_single_byte(int32_t code_page, tool::slice<unsigned char>& input) {
  if (!input.length) return 0;
  uint32_t code = input.start[0];
  char16_t unit;
  if (MultiByteToWideChar(UINT(code_page), 0, reinterpret_cast<const char*>(input.start), 1, &unit, 1) == 1)
    code = unit;
  input.pop_front();
  return code;
}

bool is_single_byte_code_page(int32_t code_page) {
  CPINFO info;
  return GetCPInfo(UINT(code_page), &info) && info.MaxCharSize == 1;
}

}  // namespace html
