// tool::url: the engine's parsed form of a URL, its composer, resolution of
// references and relative forms, and the static helpers that escape and
// unescape URL text and convert between local paths and file URLs.
//
// URLs of the network schemes (http, https, ws, wss, ftp) are parsed as
// the WHATWG URL standard parses them (tl_web_url.h): `src` is then the
// standard's serialization, the host its canonical form (IDNA, IPv4
// numbers, IPv6), the path, query and anchor percent-encoded, the port the
// explicit one or the scheme's. Text of those schemes that the standard
// fails (a port above 65535, a bad host, no host) leaves the record
// `invalid`: protocol set, no host, `src` the text as given; parse() then
// answers false. Relative references against a base of those schemes
// resolve as the standard resolves them.
//
// Every other text keeps the engine's own rules and never fails: text that
// is not a URL still fills what it can (without a scheme it lands in
// `path`, with query and anchor split off). Resolution against such a base
// and the relative form work on the path with those rules (not the RFC
// 3986 reference-resolution algorithm).
//
// Paths are POSIX paths: "file:///abs/path" stands for "/abs/path" (the
// leading slash stays), a path is relative when it does not start with "/",
// backslashes in paths are ordinary characters, and "home://" stands for the
// folder of the running executable.
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace tool {

struct url {
  string src;            // the text parsed, every backslash made a slash
  string protocol;       // scheme without ':', lower case; "file" for a drive path
  bool double_slash;     // "//" followed the scheme (an authority was present)
  string hostname;       // lower case; for "[...]" the text between the brackets
  int32_t port;          // explicit, else the scheme's; -1 for "data"; 0 when unknown
  int32_t default_port;  // the scheme's default port, 0 without a table entry
  string path;           // from the start of the path up to the query or anchor
  string anchor;         // after '#'
  string query;          // after '?'
  string aux1;           // free fields of the callers; only copied and cleared here
  string aux2;
  string username;  // percent-decoded user information
  string password;
  bool invalid;  // a network URL the standard fails (see above)

  url() : double_slash(false), port(0), default_port(0), invalid(false) {}
  explicit url(slice<char> text) : double_slash(false), port(0), default_port(0), invalid(false) { parse(text); }

  void clear();
  // Fills the record from the text; false only for an invalid network URL.
  bool parse(slice<char> text);
  // Fills the record from the reference read against the base as the URL
  // standard reads it ("http:x" and "//h/p" included) when the base is a
  // valid network URL and the reference has no scheme or a network one;
  // the record may then be `invalid`. False, with the record untouched,
  // when those rules do not apply.
  bool parse_against(slice<char> reference, const url& base);

  // --- queries ------------------------------------------------------------------
  bool is_absolute() const;
  // An http, https, ws, wss or ftp URL (valid or not).
  bool is_network() const;
  bool has_host_and_port() const { return hostname.length() > 0 && port != 0; }
  bool is_local_file() const;
  // The path up to and including its last slash, unless that slash is the
  // first character; else empty.
  string dir() const;
  // After the last slash (the whole path without one).
  string filename() const;
  // The file name without its last dot and what follows.
  string name() const;
  // After the file name's last dot; empty without one.
  string extension() const;
  // Scheme, host and port only.
  string origin() const;
  string path_and_query() const;
  string compose(bool path_only = false, bool no_anchor = false) const;

  // --- operations between URLs -------------------------------------------------------
  // Makes this URL absolute against the base, in place.
  void resolve(const url& base);
  // Drops empty, "." and ".." segments of `path` (never climbing above its start).
  void normalize_path();
  // The target written relative to this URL.
  string relative(const url& target) const;

  // --- escaping -------------------------------------------------------------------------
  // Whole URLs: letters, digits and "/:$-_.!*';,?&=@#%[]+" stay, everything
  // else becomes %XX. `plus_for_space` is accepted and ignored (a space is
  // always %20); `backslash_to_slash` writes a backslash as "/" (else %5C).
  static string escape(slice<char> text, bool plus_for_space = false, bool backslash_to_slash = false);
  static string escape(slice<char16_t> text, bool plus_for_space = false, bool backslash_to_slash = false);
  // File paths: letters, digits and "/:-._~()[]!," stay. "#" is escaped, so
  // that a file name holding one does not reopen as a path with an anchor.
  static string escape_path(slice<char> text);
  static string escape_path(slice<char16_t> text);
  // Single components: letters, digits and "-._~" stay.
  static string escape_component(slice<char> text);
  static string escape_component(slice<char16_t> text);

  // Percent escapes decoded; malformed escapes copied unchanged.
  static string unescape_bytes(slice<char> text);
  // As unescape_bytes, then the bytes decoded as UTF-8.
  static ustring unescape(slice<char> text);
  static ustring unescape(slice<char16_t> text);

  // --- paths and file URLs --------------------------------------------------------------
  // "file://" text is returned unchanged; an absolute path becomes "file://"
  // and the escaped path ("/a b" gives "file:///a%20b"); a relative path
  // becomes its escaped form alone.
  static string path_to_url(slice<char> path);
  static string path_to_url(slice<char16_t> path);
  // "file:///", "file://localhost/", "file://" and "home://" URLs become full
  // local paths; any other text is returned as wide text unchanged. The wide
  // form knows only the "file://" and "home://" prefixes.
  static ustring file_url_to_path(slice<char> text);
  static ustring file_url_to_path(slice<char16_t> text);
};

// Parses both, resolves the reference against the base and composes it.
string combine_url(slice<char> base, slice<char> reference);
// The target path written relative to the base path.
string relative_path(slice<char> target, slice<char> base);
// The position in a of the last separator of the part a and b share
// (compared without regard to ASCII case), or 0; see tl_url.cpp.
uint32_t common_path_prefix(slice<char> a, slice<char> b);

}  // namespace tool
