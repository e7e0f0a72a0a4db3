// The "HTML Format" payload: how markup crosses the clipboard. A payload is
// UTF-8: an ASCII header of byte offsets, a source line, then the document,
// the fragment between two comment markers:
//
//   Version:1.0\r\n
//   StartHTML:nnnnnnnn\r\n      offset of "<html>"
//   EndHTML:nnnnnnnn\r\n        length of the payload
//   StartFragment:nnnnnnnn\r\n  offset of the fragment's first byte, right after "<!--StartFragment-->"
//   EndFragment:nnnnnnnn\r\n    offset of "<!--EndFragment-->"
//   SourceUrl:<url>\r\n
//   <html><!--StartFragment-->markup<!--EndFragment--></html>
//
// The header is 97 bytes; each offset is exactly 8 decimal digits. The
// fragment offsets point at the markup itself, so that a program that
// pastes from StartFragment to EndFragment gets the markup without the
// markers. No terminating zero byte (the clipboard adds one); no <head> or
// <body>.
//
// Costs: one pass over the markup to write, one over the header to read.
// The functions keep no state but the diagnostic dump's setting and may run
// on any thread.
#pragma once

#include <cstdint>

#include "engine/html/events/html_clipboard.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html::clipboard {

inline constexpr char start_fragment_marker[] = "<!--StartFragment-->";
inline constexpr char end_fragment_marker[] = "<!--EndFragment-->";
// 8 digits describe payloads below this length; longer ones are refused.
inline constexpr uint32_t max_payload_bytes = 100000000u;

// The payload of the markup with the source URL (may be empty). Markup that
// holds "<!--StartFragment-->" already is wrapped only in <html> and
// </html> and must hold "<!--EndFragment-->" after it. `out` is emptied when
// the markers cannot both be found or the payload would reach
// max_payload_bytes.
void make_html_format(tool::slice<uint8_t> markup, tool::slice<char> source_url, tool::array<uint8_t>& out);

// The diagnostic dump of the payloads written: while it is on, each
// payload make_html_format completes is also written to the dump file,
// replacing what the file held; a file that cannot be opened is skipped.
// Off by default. The file is "htmlarea.html.txt" in the temporary folder
// ($TMPDIR, else /tmp) unless a path is given (an empty one keeps the
// default).
void set_html_format_dump(bool on, const tool::string& path = tool::string());
bool html_format_dump_on();
tool::string html_format_dump_path();

// The header's offsets and source URL.
struct html_format_header {
  int start_html = 0, end_html = 0, start_fragment = 0, end_fragment = 0;
  tool::string source_url;
};

// Reads the header: "key:value" lines, keys compared in lower case; the
// header ends where StartHTML says the document starts. Values are decimal
// numbers (leading blanks and a sign allowed, 0 when there are no digits);
// a URL ends at a control character or at a byte from 0x80 up. True when
// all four offsets were read and are non-zero.
bool parse_html_format(tool::slice<uint8_t> bytes, html_format_header& out);

// The item of a payload: its html is the document from StartHTML to
// EndHTML (clamped into the bytes), or every byte when the header does not
// give StartHTML < EndHTML; its url is the source URL.
tool::handle<html_item> make_html_item(tool::slice<uint8_t> bytes);

// The fragment of a payload: from StartFragment to EndFragment, else the
// document from StartHTML to EndHTML (both clamped); every byte when the
// header cannot be read.
tool::array<uint8_t> fragment_of_payload(tool::slice<uint8_t> bytes, tool::string* source_url = nullptr);

// Text as markup: '"', '&', '\'', '<', '>' as entities, everything else as
// UTF-8 (pairs of surrogates as one code point, a lone one as U+FFFD).
void escape_html(tool::slice<char16_t> text, tool::array<uint8_t>& out);

}  // namespace html::clipboard
