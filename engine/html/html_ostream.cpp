/*
 * Writes UTF-16 text into byte or 16-bit unit buffers, with markup characters escaped on request.
 * write_escaped cuts its text into plain runs and entities, which go out in order through write
 * and write_ascii.
 */
#include "engine/html/html_ostream.h"

#include "engine/tool/tl_ustring.h"

namespace html {

void ostream::write_escaped(tool::slice<char16_t> text) {
  // Start of the text not yet written. For "a<b", i = 1 writes "a" and the entity and sets run to
  // 2; the write after the loop sends "b".
  uint32_t run = 0;
  for (uint32_t i = 0; i < text.length; ++i) {
    const char* entity;
    switch (text.start[i]) {
      case u'"': entity = "&quot;"; break;
      case u'&': entity = "&amp;"; break;
      case u'<': entity = "&lt;"; break;
      case u'>': entity = "&gt;"; break;
      case 0xA0: entity = "&nbsp;"; break;
      default: continue;
    }
    write(tool::slice<char16_t>(text.start + run, i - run));
    write_ascii(tool::make_slice(entity));
    run = i + 1;
  }
  write(tool::slice<char16_t>(text.start + run, text.length - run));
}

// A surrogate pair is one character of four bytes; a lone surrogate is
// written as U+FFFD.
void ostream_8::write(tool::slice<char16_t> text) {
  if (!text.length) return;
  const uint32_t n = tool::detail::utf8_length(text);
  const int at = bytes.size();
  bytes.size(at + int(n));
  if (bytes.size() != at + int(n)) return;  // no memory for it
  tool::detail::utf8_encode(text, reinterpret_cast<char*>(bytes.head() + at));
}

void ostream_8::write_ascii(tool::slice<char> text) {
  bytes.push(reinterpret_cast<const unsigned char*>(text.start), text.length);
}

void ostream_w::write_ascii(tool::slice<char> text) {
  // The cast through uint8_t stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
  for (char c : text) units.push(char16_t(uint8_t(c)));
}

} // namespace html
