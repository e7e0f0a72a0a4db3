// Between raw bytes and text: character-set names and conversion of bytes in
// a character set to and from wide text, "data:" URLs, a wildcard test, and
// cutting wide text into lines and chunks. (MIME types: tl_mime.h.)
//
// Character sets are named as in documents and HTTP headers ("utf-8",
// "windows-1251", "shift_jis"; letter case ignored) and map to Windows code
// page numbers through a fixed table of 120 names. Legacy pages convert
// through iconv, and those iconv lacks (the ISCII pages, several Mac and
// EBCDIC pages, "hz-gb-2312", "dos-720", "x-europa", "x-ia5") through the
// engine's own tables (tl_charset_pages.h). The system's pages ("system",
// "oem") are UTF-8 here.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace tool {

// The code page of a character-set name (letter case ignored); 0 for an
// empty or unlisted name (and for "system").
unsigned charset_to_codepage(slice<char> name);
// The table: lower-case name and code page, sorted by name.
struct charset_def {
  const char* name;
  unsigned code_page;
};
slice<charset_def> charset_table();

// Decodes bytes in the named character set into `out`. UTF-8 for an empty
// or unlisted name (malformed bytes are skipped) and for "system"; UTF-16
// bytes directly (a final odd byte is not decoded); legacy pages through
// iconv or the engine's tables, a byte the page does not define giving
// U+FFFD. False, with `out` left alone, when the conversion fails.
bool decode_text(slice<unsigned char> bytes, ustring& out, slice<char> charset);
// Encodes wide text in the named character set. UTF-8 bytes (no mark) are
// appended to `bytes`; for every other set `bytes` is replaced by the
// encoding, a character the set cannot hold becoming its "?". False, with
// `bytes` left alone, for an empty or unlisted name, for "system" and when
// the conversion fails.
bool encode_text(slice<char16_t> text, array<unsigned char>& bytes, slice<char> charset);

// Reads "data:[<mime type>][;<parameters>],<data>": the MIME type goes to
// `mime_type` (possibly empty) and the data, base64-decoded when the
// parameters mention base64 and %-unescaped otherwise, to `bytes`. False
// for a URL without a comma (the outputs are left alone) and for malformed
// base64.
bool parse_data_url(slice<char> url, string& mime_type, array<unsigned char>& bytes);
// Decodes base64 text, appending to `bytes`.
bool base64_decode_to(slice<char> text, array<unsigned char>& bytes);

// Whole-text wildcard match ("*", "?", "#", "[...]", "\").
bool matches_pattern(const char* text, const char* pattern);

// The index of the first CR or LF among `count` characters, `lf` telling
// which; -1 when there is none.
int find_eol(const char16_t* text, int count, bool& lf);
// Takes one line off the front of `text` (a CR LF pair is one break); the
// line excludes its break. False when `text` is empty.
bool next_line(slice<char16_t>& text, slice<char16_t>& line);
// As next_line, with lines cut to `max_length` characters (the rest of a
// long line comes with the next call); `found_break` tells whether a break
// was found in the remaining text. A maximum of 0 sets no limit.
bool next_line_max(slice<char16_t>& text, slice<char16_t>& line, bool& found_break, uint32_t max_length);
// Takes up to `max_length` characters off the front of `text`, ending just
// after the last "." among them when that is not the first character. A
// maximum of 0 sets no limit. False when `text` is empty.
bool next_chunk(slice<char16_t>& text, slice<char16_t>& chunk, uint32_t max_length);

}  // namespace tool
