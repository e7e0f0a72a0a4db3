// utf8_decoder: an incremental UTF-8 decoder that takes one byte at a time
// and keeps its state between bytes and between calls, so a character may
// arrive split over any number of writes.
//
// The decoder is deliberately lenient, because the terminal shows whatever
// a program writes rather than judging it: overlong forms, surrogate code
// points and values up to U+1FFFFF (lead bytes F5-F7 are read like F0-F4)
// are delivered as assembled. A byte that cannot stand where it is (a
// continuation byte with no lead, a lead where a continuation belongs, F8-FF)
// delivers the value U+FFFE, which a terminal reader tells from a real
// replacement character, and is consumed: it does not start a new sequence.
//
// The record is three 32-bit fields, zero when idle; a zeroed record is a
// reset decoder. It knows nothing of terminals and allocates nothing.
#pragma once

#include <cstdint>

namespace html {

// The value delivered for a byte that breaks a sequence.
inline constexpr uint32_t utf8_broken_sequence = 0xFFFE;

struct utf8_decoder {
  uint32_t code;      // the code point being assembled
  uint32_t length;    // the length of the sequence being read: 0 idle, else 2, 3 or 4
  uint32_t position;  // the number of the next byte expected, the lead byte being 1
};

// All fields 0: idle.
void utf8_decoder_reset(utf8_decoder* d);

// Takes one byte. True when a value is delivered in `out` (a whole code
// point, or utf8_broken_sequence); false when more bytes are needed, `out`
// then being untouched. After a delivery the decoder is idle.
bool utf8_decoder_feed(utf8_decoder* d, uint8_t byte, uint32_t* out);

}  // namespace html
