// Transfer encodings of bytes as text: base64 (the RFC 4648 alphabet, "="
// padding, a line feed after every 80 characters) and quoted-printable
// ("=" and two upper-case hexadecimal digits, soft line breaks "=\r\n").
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_streams.h"
#include "engine/tool/tl_string_t.h"

namespace tool {

// Writes the base64 text of the bytes, one character at a time. Lines hold
// 80 characters and each full line ends with a line feed; the padding of
// the last group does not count toward a line and no line feed follows it.
void base64_encode(slice<unsigned char> bytes, stream_o<char>& out);
// Writes the bytes of base64 text. Characters outside the alphabet
// (line breaks, spaces, "=" and anything else) are skipped wherever they
// stand; bits left over at the end (fewer than eight) are dropped. True
// when the number of bytes written is the one the alphabet characters
// imply, which always holds.
bool base64_decode(slice<char> text, stream_o<unsigned char>& out);
// The same for wide text; a unit above 0xFF is never an alphabet character.
bool base64_decode(slice<char16_t> text, stream_o<unsigned char>& out);

// The quoted-printable text of `count` bytes; the empty string for a null
// pointer or a count of 0.
string qp_encode(const unsigned char* bytes, uint32_t count);
// Decodes quoted-printable text (up to `length` or its first zero byte)
// into `out`, which is cleared first and ends with a zero byte. False for a
// null pointer or a length of 0 (`out` is left alone), for an empty text,
// and when a malformed escape was met (the whole output is still made).
bool qp_decode(const char* text, uint32_t length, array<unsigned char>& out);

}  // namespace tool
