/*
 * Turns the bytes of a style sheet into text by trying one source of the encoding after another,
 * until one of them decodes. The helpers only recognise a prefix, cut out a name or attempt a
 * decoding; decode_style_sheet alone sets their order, and each failed attempt falls through to
 * the next.
 */
#include "engine/html/css/html_sheet_encoding.h"

#include <cstring>

#include "engine/tool/tl_charsets.h"

namespace html {

namespace {

bool starts_with(tool::slice<unsigned char> bytes, const char* prefix) {
  const size_t n = std::strlen(prefix);
  // The length is compared first, so memcmp never reads past the end of a short sheet.
  return bytes.length >= n && std::memcmp(bytes.start, prefix, n) == 0;
}

// The name of the @charset rule that opens the bytes, or an empty slice.
tool::slice<char> charset_rule(tool::slice<unsigned char> bytes) {
  const char* const open = "@charset \"";
  if (!starts_with(bytes, open)) return tool::slice<char>();
  const uint32_t from = uint32_t(std::strlen(open));
  // The name starts at byte 10 and its closing quote must stand before byte 74, so it has at most
  // 63 characters; `i + 1` keeps the byte after the quote readable. In '@charset "utf-8";' the
  // quote is at 15, giving a length of 5.
  for (uint32_t i = from; i + 1 < bytes.length && i < from + 64; ++i) {
    if (bytes.start[i] == '"')
      return bytes.start[i + 1] == ';' ? tool::slice<char>(reinterpret_cast<const char*>(bytes.start + from), i - from)
                                       : tool::slice<char>();
    if (bytes.start[i] < 0x20 || bytes.start[i] >= 0x7F) return tool::slice<char>();
  }
  return tool::slice<char>();
}

bool decoded(tool::slice<unsigned char> bytes, tool::slice<char> name, tool::ustring& out) {
  return name.length && tool::charset_to_codepage(name) != 0 && tool::decode_text(bytes, out, name);
}

// A rule written in ASCII cannot stand in a sheet of 16-bit units.
bool names_wide_encoding(tool::slice<char> name) {
  if (name.length < 6) return false;
  // Seven zeroed bytes for six characters leave the terminator strcmp needs; comparing only the
  // head makes "UTF-16LE" count too.
  char head[7] = {};
  for (int i = 0; i < 6; ++i) head[i] = char(name[i] >= 'A' && name[i] <= 'Z' ? name[i] + 32 : name[i]);
  return std::strcmp(head, "utf-16") == 0 || std::strcmp(head, "utf-32") == 0;
}

}  // namespace

tool::ustring decode_style_sheet(tool::slice<unsigned char> bytes, tool::slice<char> referring_charset) {
  tool::ustring out;
  if (starts_with(bytes, "\xEF\xBB\xBF")) return tool::from_utf8(bytes(3, int(bytes.length)));
  if (starts_with(bytes, "\xFF\xFE") && decoded(bytes(2, int(bytes.length)), tool::make_slice("utf-16le"), out))
    return out;
  if (starts_with(bytes, "\xFE\xFF") && decoded(bytes(2, int(bytes.length)), tool::make_slice("utf-16be"), out))
    return out;
  const tool::slice<char> rule = charset_rule(bytes);
  // A rule naming a wide encoding is passed over, and the referring charset is tried next.
  if (!names_wide_encoding(rule) && decoded(bytes, rule, out)) return out;
  if (decoded(bytes, referring_charset, out)) return out;
  return tool::from_utf8(bytes);
}

}  // namespace html
