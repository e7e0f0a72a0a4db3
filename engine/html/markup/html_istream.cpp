#include "engine/html/markup/html_istream.h"

#include "engine/tool/tl_charsets.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

// The URL as markup text: the characters that could end the paragraph or
// open a tag are escaped.
tool::string escaped_for_markup(const tool::string& url) {
  tool::string out;
  for (char c : url.chars()) {
    switch (c) {
      case '&': out += tool::make_slice("&amp;"); break;
      case '<': out += tool::make_slice("&lt;"); break;
      case '>': out += tool::make_slice("&gt;"); break;
      case '"': out += tool::make_slice("&quot;"); break;
      case '\'': out += tool::make_slice("&#39;"); break;
      default: out += c;
    }
  }
  return out;
}

tool::array<unsigned char> bytes_of(const tool::string& text) {
  tool::array<unsigned char> out;
  out.push(reinterpret_cast<const unsigned char*>(text.c_str()), uint32_t(text.length()));
  return out;
}

}  // namespace

istream::istream(tool::slice<unsigned char> bytes, const tool::ustring& url, bool record_units)
    : tool::instream<char16_t>(url),
      code_page(0),
      start(bytes),
      current(bytes),
      decoder(char_decoder_utf8),
      record(record_units),
      pending_count(0),
      include_stack(nullptr),
      includes_read(0) {
  had_mark = detect_mark(true);
}

istream::~istream() { drop_includes(); }

// The system's code page is UTF-8 on this platform, so text without a mark
// is read with the UTF-8 decoder while the code page stays 0, the number
// that leaves a later charset declaration free to act.
bool istream::detect_mark(bool fall_back_to_default) {
  if (!current.length) return false;
  const unsigned char* b = current.start;
  if (current.length >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    current.prune(3, 0);
    code_page = code_page_utf8;
    decoder = char_decoder_utf8;
    return true;
  }
  if (current.length >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    current.prune(2, 0);
    code_page = code_page_utf16;
    decoder = char_decoder_utf16;
    return true;
  }
  if (!fall_back_to_default) return false;
  if (leads_big_endian_utf16(current)) {
    code_page = code_page_utf16be;
    decoder = char_decoder_utf16be;
  } else {
    code_page = 0;
    decoder = char_decoder_utf8;
  }
  return false;
}

uint32_t istream::next_code_point() {
  for (;;) {
    if (current.length) {
      // The common case of markup: an ASCII byte of UTF-8 text.
      if (decoder == char_decoder_utf8 && current.start[0] && current.start[0] < 0x80) return current.pop_front();
      const uint32_t c = decoder(code_page, current);
      if (c || current.length || !include_stack) return c;
    }
    if (!include_stack) return 0;
    // The included input has run out: the including one goes on where it
    // stopped.
    saved_input* r = include_stack;
    include_stack = r->next;
    code_page = r->code_page;
    current = r->current;
    url = r->url;
    decoder = r->decoder;
    line = r->line;
    delete r;
  }
}

char16_t istream::next_unit() {
  uint32_t c = pending_count ? pending[--pending_count] : next_code_point();
  if (c > 0xFFFF) {
    char16_t pair[2];
    tool::utf16_encode(c, pair);
    pending[pending_count++] = pair[1];
    return pair[0];
  }
  if (c == '\r') {
    uint32_t d = pending_count ? pending[--pending_count] : next_code_point();
    if (d == '\n') {
      ++line;
      return u'\n';
    }
    if (d > 0xFFFF) {
      char16_t pair[2];
      tool::utf16_encode(d, pair);
      pending[pending_count++] = pair[1];
      pending[pending_count++] = pair[0];
    } else if (d) {
      pending[pending_count++] = char16_t(d);
    }
    return u'\r';
  }
  if (c == '\n') ++line;
  return char16_t(c);
}

char16_t istream::next_char_slow() {
  const char16_t c = next_unit();
  if (record && c) recorded += c;
  return c;
}

void istream::set_charset(tool::slice<char> name) {
  if (code_page != 0) return;
  const int32_t cp = int32_t(tool::charset_to_codepage(name));
  if (!cp) return;
  code_page = cp;
  if (cp == code_page_utf8)
    decoder = char_decoder_utf8;
  else if (cp == code_page_utf16)
    decoder = char_decoder_utf16;
  else if (cp == code_page_utf16be)
    decoder = char_decoder_utf16be;
  else if (is_single_byte_code_page(cp))
    decoder = char_decoder_single_byte;
  else
    decoder = char_decoder_code_page;
}

void istream::set_utf8() {
  code_page = code_page_utf8;
  decoder = char_decoder_utf8;
}

void istream::set_utf16be() {
  code_page = code_page_utf16be;
  decoder = char_decoder_utf16be;
}

bool istream::leads_big_endian_utf16(tool::slice<unsigned char> bytes) {
  // Markup starts with ASCII: in UTF-16 the zero half of its first unit
  // comes first only in big-endian order.
  return bytes.length >= 2 && bytes.start[0] == 0 && bytes.start[1] != 0;
}

int istream::include_depth() const {
  int n = 0;
  for (const saved_input* r = include_stack; r; r = r->next) ++n;
  return n;
}

uint32_t istream::document_offset() const {
  const saved_input* outer = include_stack;
  while (outer && outer->next) outer = outer->next;
  const tool::slice<unsigned char> at = outer ? outer->current : current;
  return uint32_t(at.start - start.start);
}

void istream::push_include(const tool::string& document_url, const tool::string& include_url,
                           tool::array<unsigned char> bytes) {
  bool refused = include_url == document_url;
  for (const saved_input* r = include_stack; r && !refused; r = r->next) refused = tool::to_utf8(r->url) == include_url;
  if (refused) {
    bytes = bytes_of(tool::string::format("<p style='color:red'>ERROR: cyclic INCLUDE of url %s</p>",
                                          escaped_for_markup(include_url).c_str()));
  } else if (include_depth() >= max_include_depth) {
    // Distinct URLs that include each other without end would otherwise
    // read on until memory runs out.
    bytes = bytes_of(tool::string::format("<p style='color:red'>ERROR: INCLUDE of url %s nested too deep</p>",
                                          escaped_for_markup(include_url).c_str()));
  } else if (includes_read >= max_includes) {
    bytes = bytes_of(tool::string::format("<p style='color:red'>ERROR: INCLUDE of url %s is one too many</p>",
                                          escaped_for_markup(include_url).c_str()));
  }
  ++includes_read;
  saved_input* r = new saved_input{code_page, current, url, decoder, line, bytes, include_stack};
  include_stack = r;
  url = tool::ustring(include_url);
  line = 1;
  current = r->bytes;
  detect_mark(false);
}

void istream::drop_includes() {
  while (saved_input* r = include_stack) {
    include_stack = r->next;
    // The outermost record holds the URL of the document itself.
    if (!include_stack) url = r->url;
    delete r;
  }
}

void istream::rewind() {
  drop_includes();
  includes_read = 0;
  current = start;
  pending_count = 0;
  line = 1;
  detect_mark(true);
}

}  // namespace html
