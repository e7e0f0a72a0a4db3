// The byte-stream character decoders of the markup input stream: four
// functions of one signature, one per kind of encoding, so that the stream
// holds a pointer to the one in force and swaps it when a byte-order mark
// or a charset declaration names another encoding.
//
// Each takes the code page in force (only the two code-page decoders use
// it) and the unread bytes, takes one character off their front and
// answers it; none reports an error:
//   - char_decoder_utf8: one UTF-8 character; 0 at the end of the input or
//     at a zero byte; U+FFFD for a malformed sequence;
//   - char_decoder_utf16: one or two UTF-16LE units (a final odd byte is
//     not part of any unit and is dropped); a high surrogate that is the
//     last unit is reported and gives 0;
//   - char_decoder_utf16be: the same for UTF-16BE;
//   - char_decoder_code_page: one character of any code page the platform
//     converts, multi-byte pages included: a window of at most 6 bytes is
//     converted and as many bytes as the first character takes are
//     consumed; a character outside the basic plane (four-byte UTF-8, the
//     four-byte sequences of GB18030) comes back whole. A window that does
//     not convert gives its first byte's value;
//   - char_decoder_single_byte: one byte of a single-byte code page; a byte
//     that does not convert gives its own value.
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"

namespace html {

using char_decoder = uint32_t (*)(int32_t code_page, tool::slice<unsigned char>& input);

uint32_t char_decoder_utf8(int32_t code_page, tool::slice<unsigned char>& input);
uint32_t char_decoder_utf16(int32_t code_page, tool::slice<unsigned char>& input);
uint32_t char_decoder_utf16be(int32_t code_page, tool::slice<unsigned char>& input);
uint32_t char_decoder_code_page(int32_t code_page, tool::slice<unsigned char>& input);
uint32_t char_decoder_single_byte(int32_t code_page, tool::slice<unsigned char>& input);

// The engine's own number for UTF-16 little-endian, which is no code page of
// the platform.
inline constexpr int32_t code_page_utf16 = 65002;
// And for UTF-16 big-endian.
inline constexpr int32_t code_page_utf16be = 65003;
inline constexpr int32_t code_page_utf8 = 65001;

// Whether the platform reports one byte as the longest character of the
// page.
bool is_single_byte_code_page(int32_t code_page);

}  // namespace html
