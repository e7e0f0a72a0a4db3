// The character sets the engine converts itself because the platform's iconv
// lacks them: dos-720, the Mac Arabic, Hebrew, Greek, Turkish, Japanese,
// Chinese and Korean pages, IA5, Europa 3, the Korean and Thai EBCDIC pages
// (from tables), the ten ISCII pages (one fixed table over the Indic blocks,
// with the nukta pairs and the script switch of ISCII-91), "hz-gb-2312" (the
// GB 2312 codes of iconv's EUC-CN inside "~{" ... "~}") and the EBCDIC page
// of Japanese with US-Canada (iconv's US EBCDIC outside the shift bytes,
// its Japanese double-byte EBCDIC inside).
//
// Decoding gives U+FFFD for a code the page does not define (a lead byte
// with a foreign trail byte gives one U+FFFD and the trail byte is read
// again). Encoding gives the page's own "?" for a character it cannot hold;
// a surrogate pair is one character.
#pragma once

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace tool {

// True when the engine converts the page itself.
bool is_builtin_page(unsigned code_page);
// Both false for a page that is not built in, or when iconv fails for the
// pages that stand on it.
bool builtin_decode(unsigned code_page, slice<unsigned char> bytes, ustring& out);
bool builtin_encode(unsigned code_page, slice<char16_t> text, array<unsigned char>& bytes);

// The iconv conversions of tl_charsets.cpp, which the composite pages use.
bool iconv_decode(const char* converter, slice<unsigned char> bytes, ustring& out);
bool iconv_encode(const char* converter, slice<char16_t> text, array<unsigned char>& bytes);

}  // namespace tool
