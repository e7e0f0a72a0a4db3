/*
 * Builds and reads the clipboard's HTML payload, a text header of byte offsets followed by the
 * document. Writing puts down zeroed offsets first, appends the document, then patches each number
 * in place once its position is known. Reading goes through parse_html_format, whose offsets may
 * be wrong, so the callers clamp them before they cut the bytes. The only shared state is the dump
 * setting, reached under its lock.
 */
#include "engine/html/events/html_clipboard_format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/tool/tl_util.h"

namespace html::clipboard {

namespace {

constexpr char header_template[] =
    "Version:1.0\r\nStartHTML:00000000\r\nEndHTML:00000000\r\nStartFragment:00000000\r\nEndFragment:00000000\r\n";
// make_html_format adds this 97 as a literal to its size total, so a change to the template must
// change both.
static_assert(sizeof header_template - 1 == 97);

// The first occurrence of `what` in the bytes, or -1.
int find(tool::slice<uint8_t> in, const char* what) {
  // The length test comes first, and i + n is computed in size_t, so memcmp stays inside the
  // slice.
  const size_t n = strlen(what);
  if (in.length < n) return -1;
  for (uint32_t i = 0; i + n <= in.length; ++i)
    if (memcmp(in.start + i, what, n) == 0) return int(i);
  return -1;
}

void push_text(tool::array<uint8_t>& out, const char* text) {
  out.push(reinterpret_cast<const uint8_t*>(text), uint32_t(strlen(text)));
}

// Writes the number as 8 digits after the first `key` of the payload.
void put_offset(tool::array<uint8_t>& out, const char* key, uint32_t value) {
  // The first match is the header's own field, since the template precedes the URL and the markup;
  // the same words inside the markup stay untouched. Digits are filled from the right, so 135
  // becomes 00000135.
  const int at = find(out, key);
  if (at < 0) return;
  uint8_t* p = out.head() + at + strlen(key);
  for (int i = 7; i >= 0; --i, value /= 10) p[i] = uint8_t('0' + value % 10);
}

uint32_t clamp(int v, uint32_t length) { return v < 0 ? 0 : uint32_t(v) > length ? length : uint32_t(v); }

// Each branch's upper bound keeps the lead byte's prefix bits intact, so that byte needs no mask.
// U+20AC takes the three-byte branch and gives E2 82 AC.
void push_utf8(tool::array<uint8_t>& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push(uint8_t(cp));
  } else if (cp < 0x800) {
    out.push(uint8_t(0xC0 | cp >> 6));
    out.push(uint8_t(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push(uint8_t(0xE0 | cp >> 12));
    out.push(uint8_t(0x80 | (cp >> 6 & 0x3F)));
    out.push(uint8_t(0x80 | (cp & 0x3F)));
  } else {
    out.push(uint8_t(0xF0 | cp >> 18));
    out.push(uint8_t(0x80 | (cp >> 12 & 0x3F)));
    out.push(uint8_t(0x80 | (cp >> 6 & 0x3F)));
    out.push(uint8_t(0x80 | (cp & 0x3F)));
  }
}

struct dump_setting {
  tool::mutex lock;
  bool on = false;
  tool::string path;
};
dump_setting& dump() {
  // Never destroyed, so that a payload written at exit still finds it.
  static dump_setting* d = new dump_setting;
  return *d;
}

tool::string default_dump_path() {
  const char* dir = getenv("TMPDIR");
  tool::string p(dir && *dir ? dir : "/tmp");
  p += tool::make_slice("/htmlarea.html.txt");
  return p;
}

void write_dump(const tool::array<uint8_t>& payload) {
  // The two accessors each take the lock briefly, so it is not held during the file writing.
  if (!html_format_dump_on()) return;
  const tool::string path = html_format_dump_path();
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  if (payload.length()) fwrite(payload.head(), 1, size_t(payload.length()), f);
  fclose(f);
}

}  // namespace

void set_html_format_dump(bool on, const tool::string& path) {
  tool::mutex_guard g(&dump().lock);
  dump().on = on;
  dump().path = path;
}

bool html_format_dump_on() {
  tool::mutex_guard g(&dump().lock);
  return dump().on;
}

tool::string html_format_dump_path() {
  tool::mutex_guard g(&dump().lock);
  return dump().path.length() ? dump().path : default_dump_path();
}

void make_html_format(tool::slice<uint8_t> markup, tool::slice<char> source_url, tool::array<uint8_t>& out) {
  out.clear();
  const bool marked = find(markup, start_fragment_marker) >= 0;
  const uint64_t fragment =
      uint64_t(markup.length) + (marked ? 0 : strlen(start_fragment_marker) + strlen(end_fragment_marker));
  // Counts the header, "SourceUrl:", the URL, CR LF, "<html>", the fragment and "</html>". It is
  // checked before anything is written, because a longer payload would not fit the 8-digit fields.
  const uint64_t total = 97 + 10 + uint64_t(source_url.length) + 2 + 6 + fragment + 7;
  if (total >= max_payload_bytes) return;
  out.reserve(int(fragment + 400));
  push_text(out, header_template);
  push_text(out, "SourceUrl:");
  out.push(reinterpret_cast<const uint8_t*>(source_url.start), source_url.length);
  push_text(out, "\r\n");
  const uint32_t start = uint32_t(out.length());
  push_text(out, "<html>");
  if (!marked) push_text(out, start_fragment_marker);
  out.push(markup);
  if (!marked) push_text(out, end_fragment_marker);
  push_text(out, "</html>");
  put_offset(out, "StartHTML:", start);
  put_offset(out, "EndHTML:", uint32_t(out.length()));
  // Searching from the document's start keeps a marker inside the source URL from being taken for
  // the real one. For the markup <b>x</b> and an empty URL, start is 97 + 10 + 2 = 109, the
  // fragment runs from 135 to 143 and the payload ends at 168.
  const tool::slice<uint8_t> document = tool::slice<uint8_t>(out)(int(start), out.length());
  const int first = find(document, start_fragment_marker);
  const int second = first < 0 ? -1 : find(document, end_fragment_marker);
  if (first < 0 || second < 0) {
    out.clear();
    return;
  }
  put_offset(out, "StartFragment:", start + uint32_t(first) + uint32_t(strlen(start_fragment_marker)));
  put_offset(out, "EndFragment:", start + uint32_t(second));
  write_dump(out);
}

bool parse_html_format(tool::slice<uint8_t> bytes, html_format_header& out) {
  out = html_format_header();
  const uint8_t* p = bytes.start;
  const uint8_t* end = bytes.start + bytes.length;
  while (p < end && *p) {
    if (out.start_html && p - bytes.start >= out.start_html) break;
    while (p < end && *p && int8_t(*p) <= 32) ++p;
    // The signed comparison above also skips bytes from 0x80 up, which are negative as int8_t.
    if (p >= end || !*p) break;
    const uint8_t* key = p;
    while (p < end && *p != ':') ++p;
    tool::string k(reinterpret_cast<const char*>(key), uint32_t(p - key));
    if (p < end) ++p;
    const uint8_t* value = p;
    while (p < end && int8_t(*p) >= 32) ++p;
    const tool::string v(reinterpret_cast<const char*>(value), uint32_t(p - value));
    // Steps over the byte that ended the value, usually CR; the LF after it is skipped as a blank
    // before the next key.
    if (p < end) ++p;
    k.to_lower();
    const int number = int(strtol(v.c_str(), nullptr, 10));
    if (k == "starthtml")
      out.start_html = number;
    else if (k == "endhtml")
      out.end_html = number;
    else if (k == "startfragment")
      out.start_fragment = number;
    else if (k == "endfragment")
      out.end_fragment = number;
    else if (k == "sourceurl")
      out.source_url = v;
  }
  // Zero doubles as "not given", so an offset written as 0 counts as missing.
  return out.start_html && out.end_html && out.start_fragment && out.end_fragment;
}

tool::handle<html_item> make_html_item(tool::slice<uint8_t> bytes) {
  html_format_header h;
  // The result is ignored on purpose: a header without fragment offsets can still give a usable
  // document range, and without one the defaults 0 and 0 fail the test below.
  parse_html_format(bytes, h);
  tool::slice<uint8_t> document = bytes;
  if (h.start_html < h.end_html)
    document = bytes(int(clamp(h.start_html, bytes.length)), int(clamp(h.end_html, bytes.length)));
  return new html_item(tool::string(reinterpret_cast<const char*>(document.start), document.length), h.source_url);
}

tool::array<uint8_t> fragment_of_payload(tool::slice<uint8_t> bytes, tool::string* source_url) {
  html_format_header h;
  const bool read = parse_html_format(bytes, h);
  // Set before the result is looked at, so the caller gets a URL even from a header with missing
  // offsets.
  if (source_url) *source_url = h.source_url;
  if (!read) return tool::array<uint8_t>(bytes);
  const bool fragment = h.start_fragment < h.end_fragment;
  const int from = fragment ? h.start_fragment : h.start_html, to = fragment ? h.end_fragment : h.end_html;
  const uint32_t a = clamp(from, bytes.length), b = clamp(to, bytes.length);
  // Clamping can make the ends meet: 200 to 300 in a payload of 100 bytes becomes 100 to 100,
  // which gives an empty array.
  return a < b ? tool::array<uint8_t>(bytes(int(a), int(b))) : tool::array<uint8_t>();
}

void escape_html(tool::slice<char16_t> text, tool::array<uint8_t>& out) {
  // Appends to out without clearing it. The continue statements inside the switch move on to the
  // next character of this loop.
  for (uint32_t i = 0; i < text.length; ++i) {
    const char16_t c = text.start[i];
    switch (c) {
      case u'"': push_text(out, "&quot;"); continue;
      case u'&': push_text(out, "&amp;"); continue;
      case u'\'': push_text(out, "&apos;"); continue;
      case u'<': push_text(out, "&lt;"); continue;
      case u'>': push_text(out, "&gt;"); continue;
      default: break;
    }
    uint32_t cp = c;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.length && text.start[i + 1] >= 0xDC00 && text.start[i + 1] < 0xE000) {
      // Each half of the pair carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      // The extra step of i consumes the low half, which would otherwise come out again as U+FFFD.
      cp = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(text.start[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      cp = 0xFFFD;
    }
    push_utf8(out, cp);
  }
}

}  // namespace html::clipboard
