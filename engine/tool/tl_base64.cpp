/*
 * Converts bytes to and from two text encodings, base64 through streams and quoted-printable
 * through arrays. Both base64_decode overloads share one template that gathers six bits per symbol
 * and emits a byte whenever eight are there. The quoted-printable pair thinks in lines, tracking
 * the column when encoding and trimming line ends when decoding.
 */
#include "engine/tool/tl_base64.h"

namespace tool {

namespace {

const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char hex_digits[] = "0123456789ABCDEF";

// Values of the alphabet characters by byte; -1 for every other byte.
struct decoding_table {
  int8_t value[256];
  constexpr decoding_table() : value() {
    // Zero is the value of 'A', so bytes outside the alphabet need -1 to be told apart.
    for (int i = 0; i < 256; ++i) value[i] = -1;
    for (int i = 0; i < 64; ++i) value[uint8_t(alphabet[i])] = int8_t(i);
  }
};
constexpr decoding_table table;

template <class C> bool decode(slice<C> text, stream_o<unsigned char>& out) {
  uint32_t bits = 0;
  int pending = 0;
  uint64_t symbols = 0, written = 0;
  for (uint32_t i = 0; i < text.length; ++i) {
    // Through the unsigned type, a negative char becomes 128 to 255 and not a huge number, so it
    // still indexes the table.
    const uint32_t c = uint32_t(std::make_unsigned_t<C>(text.start[i]));
    if (c > 0xFF) continue;
    const int v = table.value[c];
    if (v < 0) continue;
    ++symbols;
    bits = (bits << 6) | uint32_t(v);
    pending += 6;
    if (pending >= 8) {
      // In "TWE=", T and W (19, 22) make 1238 in 12 bits: 1238 >> 4 gives 77, 'M', and 6 stays in
      // 4 bits. E (4) then makes 388, and 388 >> 2 gives 97, 'a'.
      pending -= 8;
      out.put(static_cast<unsigned char>(bits >> pending));
      bits &= (1u << pending) - 1;
      ++written;
    }
  }
  const uint64_t rest = symbols % 4;
  const uint64_t expected = symbols / 4 * 3 + (rest == 2 ? 1 : rest == 3 ? 2 : 0);
  return written == expected;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The value of a hexadecimal digit; any other character stands for its own
// code.
unsigned hex_value(char c) {
  if (c >= '0' && c <= '9') return unsigned(c - '0');
  if (c >= 'A' && c <= 'F') return unsigned(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
  return unsigned(uint8_t(c));
}

}  // namespace

void base64_encode(slice<unsigned char> bytes, stream_o<char>& out) {
  const unsigned char* p = bytes.start;
  uint32_t left = bytes.length;
  int line = 0;
  while (left >= 3) {
    const uint32_t group = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    out.put(alphabet[(group >> 18) & 0x3F]);
    out.put(alphabet[(group >> 12) & 0x3F]);
    out.put(alphabet[(group >> 6) & 0x3F]);
    out.put(alphabet[group & 0x3F]);
    p += 3;
    left -= 3;
    line += 4;
    // Groups add four, so the count meets 80 exactly, after 60 input bytes.
    if (line >= 80) {
      out.put('\n');
      line = 0;
    }
  }
  if (left == 1) {
    // One byte fills 8 of the 12 bits in two symbols and the rest are zero: 0x4D gives "TQ==".
    const uint32_t group = uint32_t(p[0]) << 16;
    out.put(alphabet[(group >> 18) & 0x3F]);
    out.put(alphabet[(group >> 12) & 0x3F]);
    out.put('=');
    out.put('=');
  } else if (left == 2) {
    const uint32_t group = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8);
    out.put(alphabet[(group >> 18) & 0x3F]);
    out.put(alphabet[(group >> 12) & 0x3F]);
    out.put(alphabet[(group >> 6) & 0x3F]);
    out.put('=');
  }
}

bool base64_decode(slice<char> text, stream_o<unsigned char>& out) { return decode(text, out); }
bool base64_decode(slice<char16_t> text, stream_o<unsigned char>& out) { return decode(text, out); }

string qp_encode(const unsigned char* bytes, uint32_t count) {
  if (!bytes || !count) return string();
  array<char> out;
  int column = 0;
  auto escape = [&](unsigned char b) {
    out.push('=');
    out.push(hex_digits[b >> 4]);
    out.push(hex_digits[b & 0x0F]);
    column += 3;
  };
  // Whether a carriage return and a line feed start at index i.
  auto crlf_at = [&](uint32_t i) { return i + 1 < count && bytes[i] == '\r' && bytes[i + 1] == '\n'; };
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char b = bytes[i];
    // A line holding only a dot ends an SMTP message; a dot in the first column is therefore
    // escaped.
    if (b == '.' && column == 0) {
      escape(b);
    } else if ((b >= '!' && b <= '<') || (b >= '>' && b <= '~')) {
      out.push(char(b));
      ++column;
    } else if (b == ' ') {
      // A space at a line end is written as "=20", since qp_decode trims bare ones there.
      if (i + 1 == count || bytes[i + 1] == '\n' || crlf_at(i + 1)) {
        escape(b);
      } else {
        out.push(' ');
        ++column;
      }
    } else if (crlf_at(i)) {
      out.push('\r');
      out.push('\n');
      ++i;
      column = 0;
    } else {
      escape(b);
    }
    // One step adds at most 3 to a column of at most 72, so a line reaches 75 and the "=" makes
    // 76, the limit of quoted-printable. Before a CRLF the line ends anyway.
    if (column >= 73 && !crlf_at(i + 1)) {
      out.push('=');
      out.push('\r');
      out.push('\n');
      column = 0;
    }
  }
  return string(slice<char>(out));
}

bool qp_decode(const char* text, uint32_t length, array<unsigned char>& out) {
  if (!text || !length) return false;
  uint32_t n = 0;
  while (n < length && text[n]) ++n;
  out.clear();
  if (n == 0) return false;
  bool ok = true;
  uint32_t pos = 0;
  while (pos < n) {
    // One line, up to and including its line feed.
    uint32_t end = pos;
    while (end < n && text[end] != '\n') ++end;
    const bool has_line_feed = end < n;
    const uint32_t next = has_line_feed ? end + 1 : end;
    // Trailing tabs, line feeds, carriage returns and spaces go.
    while (end > pos && (text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == ' ')) --end;
    bool soft_break = false;
    for (uint32_t i = pos; i < end; ++i) {
      const char c = char(text[i] & 0x7F);
      if (c != '=') {
        out.push(static_cast<unsigned char>(c));
        continue;
      }
      if (i + 1 == end) {
        // An "=" last on the trimmed line joins it to the next, so no line feed is written.
        soft_break = true;
        break;
      }
      if (i + 2 == end) {
        ok = false;  // "=" with one character after it: the "=" is dropped
        continue;
      }
      const char h = char(text[i + 1] & 0x7F), l = char(text[i + 2] & 0x7F);
      if (!is_hex(h) || !is_hex(l)) ok = false;
      // A bad digit still yields a byte: "=G1" gives 71 * 16 + 1 = 1137, kept as 113.
      out.push(static_cast<unsigned char>((hex_value(h) * 16 + hex_value(l)) & 0xFF));
      i += 2;
    }
    // CRLF comes out as a bare line feed, because trimming took the carriage return.
    if (has_line_feed && !soft_break) out.push('\n');
    pos = next;
  }
  out.push(0);
  return ok;
}

}  // namespace tool
