/*
 * Converts between clipboard items and the byte payloads of drag and drop, keyed by MIME type
 * name. Reading checks a payload completely before adding an item, so a refused one leaves the
 * data as it was. For the other direction drag_types lists the names the items can be offered
 * under, and render_drag_payload produces the bytes for one of them. The two must agree: a name
 * offered there needs a branch that renders it.
 */
#include "engine/win/win_drop_data.h"

#include "engine/gool/gool_codecs.h"
#include "engine/gool/gool_image.h"
#include "engine/html/behaviors/editing/html_paste_bound.h"
#include "engine/tool/tl_html_escape.h"
#include "engine/tool/tl_ustring.h"

namespace mswin {

// Ends with a null pointer. Each name has its branch in read_drop_payload, so one added here needs
// a branch there too.
const char* const drop_types[] = {
    "text/html",     "text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "text/x-moz-url",
    "text/uri-list", "application/json",         "image/png",   nullptr,
};

namespace {

using bytes_t = tool::slice<uint8_t>;

bool is_text_type(tool::slice<char> type) {
  return type == tool::make_slice("text/plain;charset=utf-8") || type == tool::make_slice("UTF8_STRING") ||
         type == tool::make_slice("text/plain");
}

// The bytes up to the first zero byte.
bytes_t up_to_nul(bytes_t b) {
  // Keeps a terminator counted in the payload out of the text: the bytes 'a', 'b', 0 give "ab".
  for (uint32_t i = 0; i < b.length; ++i)
    if (b.start[i] == 0) return bytes_t(b.start, i);
  return b;
}

// Strict UTF-8 to UTF-16; false for a malformed sequence.
bool utf8_text(bytes_t b, tool::ustring& out) {
  tool::array<char16_t> units;
  if (!tool::utf8_to_utf16(tool::slice<unsigned char>(b.start, b.length), units, true)) return false;
  out = tool::ustring(units.head(), uint32_t(units.length()));
  return true;
}

// Little-endian UTF-16 (a byte-order mark is dropped) up to its first zero
// unit; false for an odd length or a lone surrogate.
bool utf16le_text(bytes_t b, tool::ustring& out) {
  if (b.length % 2) return false;
  tool::array<char16_t> units;
  for (uint32_t i = 0; i + 1 < b.length; i += 2) {
    // Low byte first: 0x41 0x00 is 'A'. The mark is dropped only as the very first unit; a later
    // U+FEFF stays in the text.
    char16_t u = char16_t(b.start[i] | (b.start[i + 1] << 8));
    if (u == 0) break;
    if (i == 0 && u == 0xFEFF) continue;
    units.push(u);
  }
  for (int i = 0; i < units.length(); ++i) {
    char16_t u = units[i];
    // A high surrogate must be followed at once by a low one, and the pair is stepped over
    // together: D83D DE00 passes, either unit alone fails.
    if (tool::is_high_surrogate(u)) {
      if (i + 1 >= units.length() || !tool::is_low_surrogate(units[i + 1])) return false;
      ++i;
    } else if (tool::is_low_surrogate(u)) {
      return false;
    }
  }
  out = tool::ustring(units.head(), uint32_t(units.length()));
  return true;
}

bool hex_digit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Only for characters hex_digit accepts. Setting bit 0x20 folds the letters to lower case, so 'F'
// and 'f' both give 15.
int hex_value(uint8_t c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// A "file:" URI whose escapes are whole and decode to no zero byte.
bool sound_file_uri(tool::slice<uint8_t> uri) {
  for (uint32_t i = 0; i < uri.length; ++i) {
    if (uri.start[i] != '%') continue;
    // Both digits must lie inside the URI: "%41" passes, a trailing "%4" is refused. The "file:"
    // prefix is not looked at here; read_uri_list has tested it.
    if (i + 2 >= uri.length || !hex_digit(uri.start[i + 1]) || !hex_digit(uri.start[i + 2])) return false;
    if (hex_value(uri.start[i + 1]) * 16 + hex_value(uri.start[i + 2]) == 0) return false;
    i += 2;
  }
  return true;
}

// The prefix must be in lower case. Setting bit 0x20 leaves ':' as it is but would also turn the
// control byte 0x1A into ':'; the caller has already refused control bytes.
bool starts_with_nocase(tool::slice<uint8_t> s, const char* prefix) {
  uint32_t i = 0;
  for (; prefix[i]; ++i)
    if (i >= s.length || (s.start[i] | 0x20) != prefix[i]) return false;
  return true;
}

bool read_uri_list(html::clipboard::data& d, bytes_t b) {
  tool::handle<html::clipboard::file_item> files = new html::clipboard::file_item();
  tool::ustring first_other;
  uint32_t at = 0;
  while (at < b.length) {
    uint32_t end = at;
    while (end < b.length && b.start[end] != '\n') ++end;
    // Lines may end in "\r\n" or "\n", and the last may have no ending. Blank lines and '#'
    // comments are skipped.
    uint32_t line_end = end;
    if (line_end > at && b.start[line_end - 1] == '\r') --line_end;
    tool::slice<uint8_t> line(b.start + at, line_end - at);
    at = end + 1;
    if (line.length == 0 || line.start[0] == '#') continue;
    // a URI is printable ASCII; anything else is not a list
    for (uint8_t c : line)
      if (c <= 32 || c >= 127) return false;
    tool::ustring uri(tool::string(reinterpret_cast<const char*>(line.start), line.length));
    if (starts_with_nocase(line, "file:")) {
      if (!sound_file_uri(line)) return false;
      // A list over the limit is refused whole, not cut short.
      if (files->urls.length() >= max_drop_files) return false;
      files->urls.push(uri);
    } else if (first_other.length() == 0) {
      first_other = uri;
    }
  }
  // Files win over links: a list with one web address and one file gives only the file item.
  // Without files, the first other URI becomes a link and later ones are ignored.
  if (files->urls.length()) {
    d.add(files);
    return true;
  }
  if (first_other.length() == 0) return false;
  // The caption is stored as HTML and so is escaped, while the address is kept as it came.
  d.add(new html::clipboard::link_item(tool::html_escape(first_other.chars()), first_other));
  return true;
}

bool read_moz_url(html::clipboard::data& d, bytes_t b) {
  tool::ustring text;
  if (!utf16le_text(b, text)) return false;
  // The text is the address, a newline and the caption. Only the first newline divides them; line
  // ends after the caption are trimmed below.
  tool::slice<char16_t> s = text.chars();
  uint32_t nl = 0;
  while (nl < s.length && s.start[nl] != u'\n') ++nl;
  tool::slice<char16_t> url(s.start, nl);
  if (url.length && url.start[url.length - 1] == u'\r') --url.length;
  tool::slice<char16_t> caption =
      nl < s.length ? tool::slice<char16_t>(s.start + nl + 1, s.length - nl - 1) : tool::slice<char16_t>();
  while (caption.length && (caption.start[caption.length - 1] == u'\n' || caption.start[caption.length - 1] == u'\r'))
    --caption.length;
  if (url.length == 0) return false;
  for (char16_t c : url)
    if (c < 32) return false;
  if (caption.length == 0) caption = url;
  d.add(new html::clipboard::link_item(tool::html_escape(caption), tool::ustring(url)));
  return true;
}

void push_text(tool::array<uint8_t>& out, const tool::string& s) {
  out.push(reinterpret_cast<const uint8_t*>(s.c_str()), uint32_t(s.length()));
}

void push_utf16le(tool::array<uint8_t>& out, tool::slice<char16_t> s) {
  for (char16_t c : s) {
    out.push(uint8_t(c & 0xFF));
    out.push(uint8_t(c >> 8));
  }
}

}  // namespace

bool read_drop_payload(html::clipboard::data& d, tool::slice<char> type, bytes_t bytes) {
  // Tested before anything is decoded or copied, whatever the type.
  if (bytes.length > max_drop_bytes) return false;
  if (is_text_type(type)) {
    tool::ustring text;
    if (!utf8_text(up_to_nul(bytes), text)) return false;
    d.add(new html::clipboard::text_item(text));
    return true;
  }
  if (type == tool::make_slice("text/html")) {
    tool::ustring wide;
    // The bytes FF FE mark little-endian UTF-16. FF never occurs in valid UTF-8, so the test
    // cannot mistake UTF-8 markup for UTF-16.
    bool utf16 = bytes.length >= 2 && bytes.start[0] == 0xFF && bytes.start[1] == 0xFE;
    if (utf16 ? !utf16le_text(bytes, wide) : !utf8_text(up_to_nul(bytes), wide)) return false;
    d.add(new html::clipboard::html_item(tool::to_utf8(wide), tool::string()));
    return true;
  }
  if (type == tool::make_slice("text/x-moz-url")) return read_moz_url(d, bytes);
  if (type == tool::make_slice("text/uri-list")) return read_uri_list(d, bytes);
  if (type == tool::make_slice("application/json")) {
    tool::ustring check;
    // Checks only that the bytes are non-empty, well-formed UTF-8; the JSON is not parsed. The
    // item keeps the original bytes, not the converted text.
    if (bytes.length == 0 || !utf8_text(bytes, check)) return false;
    d.add(new html::clipboard::json_item(tool::array<uint8_t>(bytes)));
    return true;
  }
  if (type == tool::make_slice("image/png")) {
    // Measured before it decodes: one larger than a paste takes stays its
    // bytes, for the editor to refuse by the size they declare.
    uint32_t width = 0, height = 0;
    if (!gool::png_size(bytes, width, height)) return false;
    tool::handle<gool::image> img;
    // Widened to 64 bits first: 65536 by 65536 would wrap to 0 in 32 bits and pass the limit.
    // Above the limit the item gets a null image beside its bytes.
    if (uint64_t(width) * height <= html::behavior::max_paste_pixels) {
      img = gool::image::load(bytes, tool::string(), nullptr);
      if (!img) return false;
    }
    d.add(new html::clipboard::image_item(img, tool::array<uint8_t>(bytes)));
    return true;
  }
  return false;
}

tool::array<tool::string> drag_types(const html::clipboard::data& d) {
  tool::array<tool::string> out;
  auto add = [&out](const char* t) {
    // Keeps each name once, at its first place: a link and files together both offer
    // "text/uri-list".
    for (const tool::string& have : out)
      if (have == t) return;
    out.push(tool::string(t));
  };
  for (const auto& it : d.items) {
    switch (it->format) {
      case html::clipboard::FORMAT_TEXT:
        add("text/plain;charset=utf-8");
        add("UTF8_STRING");
        add("text/plain");
        break;
      case html::clipboard::FORMAT_HTML: add("text/html"); break;
      case html::clipboard::FORMAT_LINK:
        add("text/x-moz-url");
        add("text/uri-list");
        break;
      case html::clipboard::FORMAT_JSON: add("application/json"); break;
      case html::clipboard::FORMAT_FILES: add("text/uri-list"); break;
      case html::clipboard::FORMAT_IMAGE:
        // Offered only with PNG bytes at hand, the same condition under which render_drag_payload
        // can answer.
        if (static_cast<html::clipboard::image_item*>(it.ptr())->png.length()) add("image/png");
        break;
    }
  }
  return out;
}

bool render_drag_payload(const html::clipboard::data& d, tool::slice<char> type, tool::array<uint8_t>& out) {
  // Cleared first, so a false answer leaves no bytes of an earlier payload behind.
  out.clear();
  if (is_text_type(type)) {
    auto* t = d.get_as<html::clipboard::text_item>(html::clipboard::FORMAT_TEXT);
    if (!t) return false;
    push_text(out, tool::to_utf8(t->text));
    return true;
  }
  if (type == tool::make_slice("text/html")) {
    auto* h = d.get_as<html::clipboard::html_item>(html::clipboard::FORMAT_HTML);
    if (!h) return false;
    push_text(out, h->html);
    return true;
  }
  if (type == tool::make_slice("text/x-moz-url")) {
    auto* l = d.get_as<html::clipboard::link_item>(html::clipboard::FORMAT_LINK);
    if (!l) return false;
    // The layout read_moz_url takes apart: address, newline, caption, in UTF-16 with the low byte
    // first and no byte-order mark.
    push_utf16le(out, l->url.chars());
    push_utf16le(out, tool::make_slice(u"\n"));
    push_utf16le(out, l->caption.chars());
    return true;
  }
  if (type == tool::make_slice("text/uri-list")) {
    // the files when there are any, else the link
    if (auto* f = d.get_as<html::clipboard::file_item>(html::clipboard::FORMAT_FILES)) {
      // Each address is closed by "\r\n", the last one included.
      for (const tool::ustring& u : f->urls) {
        push_text(out, tool::to_utf8(u));
        push_text(out, "\r\n");
      }
      return true;
    }
    auto* l = d.get_as<html::clipboard::link_item>(html::clipboard::FORMAT_LINK);
    if (!l) return false;
    push_text(out, tool::to_utf8(l->url));
    push_text(out, "\r\n");
    return true;
  }
  if (type == tool::make_slice("application/json")) {
    auto* j = d.get_as<html::clipboard::json_item>(html::clipboard::FORMAT_JSON);
    if (!j) return false;
    out = j->bytes;
    return true;
  }
  if (type == tool::make_slice("image/png")) {
    auto* i = d.get_as<html::clipboard::image_item>(html::clipboard::FORMAT_IMAGE);
    if (!i || !i->png.length()) return false;
    out = i->png;
    return true;
  }
  return false;
}

}  // namespace mswin
