#include "engine/html/markup/html_ostream.h"

#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

// The escape of a unit, or null for one written as it is.
const char* entity_of(char16_t c) {
  switch (c) {
    case u'"': return "&quot;";
    case u'&': return "&amp;";
    case u'<': return "&lt;";
    case u'>': return "&gt;";
    case 0xA0: return "&nbsp;";
    default: return nullptr;
  }
}

}  // namespace

void ostream::write_escaped(tool::slice<char16_t> text) {
  uint32_t run = 0;
  for (uint32_t i = 0; i < text.length; ++i) {
    const char* entity = entity_of(text.start[i]);
    if (!entity) continue;
    write(tool::slice<char16_t>(text.start + run, i - run));
    write_ascii(tool::make_slice(entity));
    run = i + 1;
  }
  write(tool::slice<char16_t>(text.start + run, text.length - run));
}

namespace {

// Units of text encoded per piece: a piece needs room for at most six bytes
// a unit (an entity), which bounds what is reserved past the end.
constexpr uint32_t piece_units = 4096;
constexpr uint32_t max_bytes_per_unit = 6;

// The growth of `room`: kept out of line, so that the common case stays a
// few instructions.
__attribute__((noinline)) unsigned char* grow_room(tool::array<unsigned char>& bytes, uint32_t n) {
  const uint32_t at = uint32_t(bytes.size());
  if (uint64_t(at) + n > 0x7FFFFFFF) return nullptr;
  bytes.reserve(int(at + n));
  const tool::array<unsigned char>::block* d = bytes.get_block();
  if (!d || d->allocated - at < n || d->ref_count != 1) return nullptr;
  return bytes.head() + at;
}

// Room for at least n more bytes at the end of the block, which the caller
// fills and then counts with `commit`; null when the block cannot grow or is
// shared (another holder would see the bytes).
inline unsigned char* room(tool::array<unsigned char>& bytes, uint32_t n) {
  const tool::array<unsigned char>::block* d = bytes.get_block();
  if (__builtin_expect(d && d->allocated - d->size >= n && d->ref_count == 1, 1)) return bytes.head() + d->size;
  return grow_room(bytes, n);
}

inline void commit(tool::array<unsigned char>& bytes, const unsigned char* end) {
  bytes.get_block()->size = uint32_t(end - bytes.head());
}

// Encodes [p, end) as UTF-8 at w, with the five escapes when `escape` is
// set, stopping at the first unit at or past `stop` (a surrogate pair that
// starts before it is taken whole). A surrogate pair is one character of four
// bytes; a lone surrogate is written as U+FFFD.
template <bool escape>
unsigned char* encode_piece(const char16_t*& p, const char16_t* stop, const char16_t* end, unsigned char* w) {
  while (p < stop) {
    uint32_t c = *p++;
    if (c < 0x80) {
      if (escape && (c == '"' || c == '&' || c == '<' || c == '>')) {
        for (const char* e = entity_of(char16_t(c)); *e; ++e) *w++ = uint8_t(*e);
        continue;
      }
      *w++ = uint8_t(c);
    } else if (c < 0x800) {
      if (escape && c == 0xA0) {
        for (const char* e = entity_of(char16_t(c)); *e; ++e) *w++ = uint8_t(*e);
        continue;
      }
      *w++ = uint8_t(0xC0 | (c >> 6));
      *w++ = uint8_t(0x80 | (c & 0x3F));
    } else if (tool::is_high_surrogate(c) && p < end && tool::is_low_surrogate(*p)) {
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(*p++) - 0xDC00);
      *w++ = uint8_t(0xF0 | (c >> 18));
      *w++ = uint8_t(0x80 | ((c >> 12) & 0x3F));
      *w++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
      *w++ = uint8_t(0x80 | (c & 0x3F));
    } else {
      if (tool::is_high_surrogate(c) || tool::is_low_surrogate(c)) c = 0xFFFD;  // no partner
      *w++ = uint8_t(0xE0 | (c >> 12));
      *w++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
      *w++ = uint8_t(0x80 | (c & 0x3F));
    }
  }
  return w;
}

// Encodes the text piece by piece into the end of the block; false, with
// nothing of the text written, when there is no room for a piece.
template <bool escape> bool encode(tool::array<unsigned char>& bytes, tool::slice<char16_t> text) {
  const int start = bytes.size();
  const char16_t* p = text.start;
  const char16_t* const end = p + text.length;
  while (p < end) {
    const uint32_t left = uint32_t(end - p);
    const uint32_t n = left < piece_units ? left : piece_units;
    // one unit more: a pair that starts last in the piece is taken whole
    unsigned char* w = room(bytes, (n + 1) * max_bytes_per_unit);
    if (!w) {
      bytes.size(start);
      return false;
    }
    commit(bytes, encode_piece<escape>(p, p + n, end, w));
  }
  return true;
}

}  // namespace

void ostream_8::write(tool::slice<char16_t> text) {
  if (!text.length || encode<false>(bytes, text)) return;
  // The block is shared or cannot grow by a piece: the whole text at once.
  const uint32_t n = tool::detail::utf8_length(text);
  const int at = bytes.size();
  bytes.size(at + int(n));
  if (bytes.size() != at + int(n)) return;  // no memory for it
  tool::detail::utf8_encode(text, reinterpret_cast<char*>(bytes.head() + at));
}

void ostream_8::write_escaped(tool::slice<char16_t> text) {
  if (!text.length || encode<true>(bytes, text)) return;
  ostream::write_escaped(text);
}

void ostream_8::write_ascii(tool::slice<char> text) {
  const uint32_t n = text.length;
  if (!n) return;
  unsigned char* w = n <= 64 ? room(bytes, n) : nullptr;
  if (!w) {
    bytes.push(reinterpret_cast<const unsigned char*>(text.start), n);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) w[i] = uint8_t(text.start[i]);
  commit(bytes, w + n);
}

void ostream_w::write_ascii(tool::slice<char> text) {
  for (char c : text) units.push(char16_t(uint8_t(c)));
}

}  // namespace html
