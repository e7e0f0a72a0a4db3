// The host of a URL as the WHATWG URL standard parses it.
//
// For a special scheme (http, https, ws, wss, ftp, file) the text is a
// domain or an address: percent escapes are decoded, the name goes to its
// ASCII form (UTS #46 through ICU: mapping, punycode, the bidi and joiner
// checks; hyphen and DNS length rules are not applied, as the standard
// asks), and a name that ends in a number is an IPv4 address in any of its
// spellings ("127.1", "0x7f000001", "2130706433", "0177.0.0.1" all give
// "127.0.0.1"). Bracketed text is an IPv6 address, written back in its
// shortest form ("[::1]"). For any other scheme the host is opaque: kept
// as written with C0 controls and non-ASCII bytes percent-encoded.
//
// Failure (false, nothing written) for what the standard refuses: a
// forbidden code point (space, "#", "%", "/", ":", "<", ">", "?", "@",
// "[", "\", "]", "^", "|", controls), an IPv4 part that is no number or an
// address that does not fit in 32 bits, a malformed IPv6 address, a name
// IDNA refuses, an empty result.
//
// Input is UTF-8; output is ASCII. Costs: linear in the text, plus ICU's
// mapping for names that are not plain ASCII. No state of its own; any
// thread (the IDNA instance is opened once and only read).
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace tool {

// The serialized host of `input` (the text between "//" or "@" and the
// port or path), or false. `special` picks the domain rules above, else
// the opaque form.
bool parse_url_host(slice<char> input, bool special, string& out);

// The domain rules alone: the ASCII form of a UTF-8 name (no address
// forms, no brackets), or false.
bool domain_to_ascii(slice<char> domain, string& out);

}  // namespace tool
