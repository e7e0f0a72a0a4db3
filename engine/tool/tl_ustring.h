// UTF-8 <-> UTF-16 conversion of whole texts and single code points,
// movement by code points in UTF-16 text, conversion through an explicit
// code page (iconv), and HTML character references.
//
// Decoding rules of the whole-text decoder (utf8_to_utf16):
//   - a well-formed sequence of 1-4 bytes gives its code point, as a
//     surrogate pair above U+FFFF;
//   - a byte-order mark (EF BB BF) decoded while the output array is empty
//     is dropped, unless the caller keeps it (a text of a protocol whose
//     every character counts);
//   - malformed input sets the error flag and contributes nothing: a stray
//     continuation byte or a byte 0xF8-0xFF is skipped; a sequence cut short
//     by a byte that is not a continuation byte is dropped and that byte is
//     read again as the start of the next character ("C3 41" gives "A");
//     overlong forms, encoded surrogates (ED A0-BF ..) and values above
//     U+10FFFF are skipped whole;
//   - strict mode stops after the first malformed character.
// The encoder writes a surrogate pair as one four-byte sequence and a
// surrogate without its partner as U+FFFD (EF BF BD).
#pragma once

#include <concepts>
#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace tool {

// --- whole texts -----------------------------------------------------------------
// The UTF-8 form of the wide text, preceded by EF BB BF when `bom` is set.
string to_utf8(slice<char16_t> text, bool bom = false);
string to_utf8(const ustring& text, bool bom = false);
// The wide text decoded from UTF-8 bytes in lenient mode (a leading
// byte-order mark is dropped, malformed bytes are skipped).
ustring from_utf8(slice<unsigned char> bytes);
ustring utf8_to_ustring(slice<char> text);
// Appends the decoded UTF-16 units to `out`; true when the input had no
// error. In strict mode decoding stops after the first malformed character
// (what was appended so far stays). With keep_bom a leading U+FEFF is a
// character like any other.
bool utf8_to_utf16(slice<unsigned char> bytes, array<char16_t>& out, bool strict = false, bool keep_bom = false);
// The length of the longest prefix of the bytes that does not end inside a
// UTF-8 sequence: the bytes of a sequence cut off at the end (at most three)
// are left out, so a stream read in pieces can carry them to the next piece.
uint32_t utf8_complete_length(slice<unsigned char> bytes);
// Decodes `count` UTF-8 characters into a buffer of `size` units (no
// terminator is written); a longer result is reported ("n >= src.length")
// and cut. Returns the number of units written.
uint32_t utf8_to_buffer(const char* utf8, uint32_t count, char16_t* buffer, uint32_t size);

// --- explicit code pages ------------------------------------------------------------
// Windows code page numbers mapped to the system's converters: 874, 932,
// 936, 949, 950, 1250-1258, 20866 (koi8-r), 21866 (koi8-u), 28591-28606
// (iso-8859-x), 65001 (UTF-8), 1200/1201 (UTF-16LE/BE) and others. A
// character the page cannot hold becomes "?", bytes the page does not
// define become U+FFFD. An unknown page converts to the empty result.
// Page 65001 is the engine's own UTF-8 codec (the width conversion of the
// strings: lone surrogates become U+FFFD, malformed bytes are skipped).
string to_code_page(unsigned code_page, slice<char16_t> text);
ustring from_code_page(unsigned code_page, slice<unsigned char> bytes);

namespace detail {
// The number of UTF-8 bytes the encoder writes for the text (no mark).
uint32_t utf8_length(slice<char16_t> text);
// Encodes the text as UTF-8 into `out`, which has room for utf8_length
// bytes; returns the end of what was written.
char* utf8_encode(slice<char16_t> text, char* out);
// The converter name of a code page, or null when the page is unknown.
const char* code_page_name(unsigned code_page);
}  // namespace detail

// --- single code points ---------------------------------------------------------------
inline bool is_high_surrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool is_low_surrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Takes one code point from the front of the slice, joining a surrogate
// pair; 0 when the slice is empty. A high surrogate at the very end reports
// "false" and gives 0 (it is consumed); a high surrogate followed by a unit
// that is not a low surrogate is returned alone, like a lone low surrogate.
uint32_t utf16_decode(slice<char16_t>& text);
// As utf16_decode, for text that may hold any units (what a document or a
// script stores): a lone surrogate, at the end too, is a code point of its
// own and reports nothing.
inline uint32_t utf16_take(slice<char16_t>& text) {
  if (text.length == 1) return text.pop_front();
  return utf16_decode(text);
}
// Writes the code point as one or two units; returns how many (0 above
// U+10FFFF).
uint32_t utf16_encode(uint32_t code, char16_t out[2]);
// Moves `index` by `count` code points (backwards when negative), within
// [0, length]; true when every step could be taken.
bool utf16_advance(slice<char16_t> text, int count, int& index);

// Raised by a continuation-byte read of the single-code-point decoders and
// caught by the same decoder; it never leaves it.
struct bad_utf8_sequence {};

// One code point from the front of a byte slice, consumed: 0 at the end (or
// for a zero byte), 1 to 4 bytes per character, U+FFFD for malformed input
// (a bad lead byte, a missing continuation byte - which stays in the slice -,
// overlong forms, surrogates, values above U+10FFFF).
uint32_t utf8_decode(slice<unsigned char>& bytes);
// One character at `index`, which advances: 0 at the end (or for a zero
// byte); 1 to 3 bytes; '?' for malformed input, for a four-byte lead and for
// a bad lead byte. A byte that fails as a continuation byte is not consumed.
uint32_t utf8_decode(slice<unsigned char> bytes, uint32_t& index);

namespace detail {
// Reads one continuation byte of a byte stream for the stream decoder.
inline uint32_t stream_continuation(int c) {
  if (c < 0x80 || c > 0xBF) throw bad_utf8_sequence();
  return uint32_t(c) & 0x3F;
}
}  // namespace detail

// One character from a byte stream whose read() yields a byte (0-255) or
// -1 at the end: -1 at the end, 0 for a zero byte, 1 to 3 bytes per
// character, '?' for malformed input (the failing byte is consumed, as a
// stream cannot give it back), four-byte leads and bad lead bytes.
template <class S>
requires requires(S& s) {
  { s.read() } -> std::convertible_to<int>;
}
int utf8_decode(S& stream) {
  const int b = stream.read();
  if (b < 0) return -1;
  if (b < 0x80) return b;
  try {
    if ((b & 0xE0) == 0xC0) {
      const uint32_t c = (uint32_t(b & 0x1F) << 6) | detail::stream_continuation(stream.read());
      return c < 0x80 ? '?' : int(c);
    }
    if ((b & 0xF0) == 0xE0) {
      uint32_t c = uint32_t(b & 0x0F) << 12;
      c |= detail::stream_continuation(stream.read()) << 6;
      c |= detail::stream_continuation(stream.read());
      return (c < 0x800 || is_high_surrogate(c) || is_low_surrogate(c)) ? '?' : int(c);
    }
  } catch (const bad_utf8_sequence&) {
  }
  return '?';
}

// --- character references ------------------------------------------------------------
// One row of the named character reference table.
struct entity {
  const char* name;  // 2 to 8 ASCII characters, case-sensitive
  uint16_t code;
};
// The 256 rows: the 252 references of HTML 4.01 plus "apos", "epsi", "phiv"
// and "hyphen", sorted by name (byte order).
slice<entity> entity_table();
// The row whose name equals the first `length` characters of `name`
// exactly, or null.
const entity* find_entity(const char* name, uint32_t length);
// The character that a reference body (the text between '&' and ';')
// stands for: "#" and decimal digits, "#x" and hexadecimal digits, or a
// name; 0 when it stands for none, '?' for a body shorter than 2.
uint32_t entity_value(const char* text, uint32_t length);

}  // namespace tool
