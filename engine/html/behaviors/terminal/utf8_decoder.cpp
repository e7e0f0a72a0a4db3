#include "utf8_decoder.h"

namespace html {

void utf8_decoder_reset(utf8_decoder* d) { *d = utf8_decoder{0, 0, 0}; }

namespace {

// Delivers `value` and leaves the decoder idle.
bool deliver(utf8_decoder* d, uint32_t value, uint32_t* out) {
  *out = value;
  utf8_decoder_reset(d);
  return true;
}

bool start(utf8_decoder* d, uint32_t code, uint32_t length) {
  d->code = code;
  d->length = length;
  d->position = 2;
  return false;
}

}  // namespace

bool utf8_decoder_feed(utf8_decoder* d, uint8_t byte, uint32_t* out) {
  if (d->length == 0) {
    if (byte < 0x80) return deliver(d, byte, out);
    if ((byte & 0xE0) == 0xC0) return start(d, uint32_t(byte & 0x1F) << 6, 2);
    if ((byte & 0xF0) == 0xE0) return start(d, uint32_t(byte & 0x0F) << 12, 3);
    if ((byte & 0xF8) == 0xF0) return start(d, uint32_t(byte & 0x07) << 18, 4);
    return deliver(d, utf8_broken_sequence, out);
  }
  if ((byte & 0xC0) != 0x80) return deliver(d, utf8_broken_sequence, out);
  // The payload's shift: six bits for every byte still to come after this one.
  const uint32_t remaining = d->length - d->position;
  d->code |= uint32_t(byte & 0x3F) << (6 * remaining);
  if (remaining == 0) return deliver(d, d->code, out);
  d->position++;
  return false;
}

}  // namespace html
