// tool::web_url: a URL record as the WHATWG URL standard's basic URL
// parser makes it, and its serialization.
//
// parse() reads the text against an optional base (itself a parsed
// record) and either fills the record or fails (false, the record then
// undefined), as the standard's parser does: leading and trailing C0
// controls and spaces are dropped and tabs and line breaks removed; the
// scheme is lower-cased; for the special schemes (ftp, file, http, https,
// ws, wss) a backslash is a slash, the host goes through the host parser
// (tl_url_host.h: IDNA, the IPv4 spellings, IPv6), a port above 65535 or
// with anything but digits fails and the scheme's default port is
// dropped, and "." and ".." segments (also written "%2e") are resolved.
// Bytes of the user information, path, query and fragment are
// percent-encoded by each part's encode set (controls, non-ASCII bytes,
// space, quotes, "<", ">", ...); existing escapes stay as written. Text
// that is not UTF-8 is read with U+FFFD for each malformed sequence.
//
// The record keeps the standard's distinctions of null and empty parts
// (has_host, has_query, has_fragment, port -1 for none). The path is kept
// as its serialization: the opaque path of a URL such as "mailto:x", or
// "/" followed by the segments joined by "/".
//
// Costs: linear in the text (a host that is not plain ASCII adds ICU's
// mapping). No shared state; any thread.
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace tool {

struct web_url {
  string scheme;    // lower case, without ':'
  string username;  // percent-encoded
  string password;  // percent-encoded
  bool has_host = false;
  string host;        // serialized: a domain, an IPv4 address, "[...]" for IPv6, or an opaque host
  int32_t port = -1;  // -1: none (absent, or the scheme's default)
  bool opaque_path = false;
  string path;  // the path's serialization (see above)
  bool has_query = false;
  string query;  // after '?', percent-encoded
  bool has_fragment = false;
  string fragment;  // after '#', percent-encoded

  // Fills the record from the text, resolved against the base when the
  // text is relative; false when the standard fails the text.
  bool parse(slice<char> text, const web_url* base = nullptr);

  // The href: scheme, "//" and authority when there is a host, path,
  // query and fragment.
  string serialize(bool without_fragment = false) const;
  // "scheme://host[:port]" for ftp, http, https, ws and wss; "null" (an
  // opaque origin) for every other scheme.
  string origin() const;
  // The port used: the explicit one, else the scheme's default; -1 for a
  // scheme without one.
  int32_t effective_port() const;
  bool is_special() const;
  bool has_credentials() const { return username.length() > 0 || password.length() > 0; }
  // The path and the query as a request line names them ("/a?b").
  string path_and_query() const;
};

// Whether the lower-case scheme is one of the standard's special schemes.
bool is_special_scheme(slice<char> scheme);
// The default port of a special scheme (21, 80, 443), -1 for file and for
// the others.
int32_t special_scheme_port(slice<char> scheme);
// The scheme of the text as the parser would read it (lower case, after
// the dropped leading characters), or empty when it has none.
string web_url_scheme(slice<char> text);

}  // namespace tool
