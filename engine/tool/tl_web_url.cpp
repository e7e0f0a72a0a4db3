// The basic URL parser and the URL serializer of the WHATWG URL standard
// (without state overrides: whole URLs only).
#include "engine/tool/tl_web_url.h"

#include <string>
#include <string_view>
#include <vector>

#include "engine/tool/tl_url_host.h"

namespace tool {

namespace {

// Turns URL text, optionally relative to a base, into scheme, user information, host, port, path,
// query and fragment, and writes those parts back as text. Parsing first cleans the input, then
// walks it byte by byte through a state machine that fills a working record; the base is unpacked
// into a record of the same kind. Only a finished record is copied into the web_url, so a failed
// parse leaves the object as it was. Serializing works from the stored parts without encoding them
// again, and relies on flags that tell an absent host, query or fragment from an empty one.
inline bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
// ASCII only and independent of the locale, so the bytes of multi-byte UTF-8 characters pass
// unchanged.
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
// Takes an unsigned char because a plain char may be signed, and bytes from 0x80 up would then
// compare as less than a space.
inline bool is_c0_or_space(unsigned char c) { return c <= 0x20; }
inline bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// Borrows the bytes: the view is good only as long as what the slice points at.
std::string_view view(slice<char> s) { return std::string_view(s.start, s.length); }
string text(const std::string& s) { return string(slice<char>(s.data(), uint32_t(s.size()))); }

// --- percent-encode sets ------------------------------------------------------------------------
enum class encode_set { c0_control, fragment, query, special_query, path, userinfo };

// Whether the byte must be percent-encoded in the given part. The sets build on each other: query
// is contained in special_query and in path, and path in userinfo. Fragment stands apart, since it
// has the backquote but not '#'.
bool in_set(encode_set set, unsigned char c) {
  // Common to all sets: control bytes, 0x7F and every byte of a non-ASCII character.
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case encode_set::c0_control: return false;
    case encode_set::fragment: return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case encode_set::query: return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case encode_set::special_query: return in_set(encode_set::query, c) || c == '\'';
    case encode_set::path: return in_set(encode_set::query, c) || c == '?' || c == '`' || c == '{' || c == '}';
    case encode_set::userinfo:
      return in_set(encode_set::path, c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
             (c >= '[' && c <= '^') || c == '|';
  }
  return false;
}

// Works on single bytes, so a two-byte character such as C3 A9 comes out as "%C3%A9". '%' is in
// none of the sets, so escapes already in the input are kept and not encoded twice.
void append_encoded(std::string& out, char ch, encode_set set) {
  static const char hex[] = "0123456789ABCDEF";
  const unsigned char c = (unsigned char)ch;
  if (!in_set(set, c)) {
    out += ch;
    return;
  }
  out += '%';
  out += hex[c >> 4];
  out += hex[c & 15];
}

// The text as UTF-8 with U+FFFD in place of each malformed sequence (the
// standard reads scalar values), tabs and line breaks removed and the
// leading and trailing C0 controls and spaces dropped.
std::string prepared(std::string_view s) {
  // The ends are trimmed before decoding, and e then bounds the sequence checks as well.
  size_t b = 0, e = s.size();
  while (b < e && is_c0_or_space((unsigned char)s[b])) ++b;
  while (e > b && is_c0_or_space((unsigned char)s[e - 1])) --e;
  std::string out;
  out.reserve(e - b);
  for (size_t i = b; i < e;) {
    const unsigned char c = (unsigned char)s[i];
    if (c < 0x80) {
      if (!is_tab_or_newline(char(c))) out += char(c);
      ++i;
      continue;
    }
    // a well-formed sequence of 2 to 4 bytes, else one replacement
    size_t n = 0;
    // The smallest code point that needs a sequence of n bytes; anything below it is an overlong
    // form.
    uint32_t min = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
      min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      min = 0x10000;
    }
    // The length check comes first, so a sequence cut off by the end is refused before its missing
    // bytes are read.
    bool ok = n > 0 && i + n <= e;
    // Keeps the payload bits of the lead byte: the mask is 0x1F for n = 2, 0x0F for 3 and 0x07 for
    // 4.
    uint32_t cp = n ? c & (0xFF >> (n + 1)) : 0;
    for (size_t k = 1; ok && k < n; ++k) {
      const unsigned char t = (unsigned char)s[i + k];
      ok = (t & 0xC0) == 0x80;
      cp = (cp << 6) | (t & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 gives 0, below 0x800), surrogates (ED A0 80 gives 0xD800)
    // and values past the last code point.
    ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (ok) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      // These three bytes are U+FFFD in UTF-8. Only one input byte is passed over, so an ASCII
      // character right after a broken lead byte is still read as itself.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

bool special(std::string_view scheme) {
  return scheme == "ftp" || scheme == "file" || scheme == "http" || scheme == "https" || scheme == "ws" ||
         scheme == "wss";
}

// Returns -1 for a scheme without a default port, "file" included.
int32_t default_port(std::string_view scheme) {
  if (scheme == "ftp") return 21;
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return -1;
}

// With normalized set only "C:" counts; otherwise "C|" does too. Stored file paths are tested with
// normalized set, because the path state has already turned '|' into ':'.
bool is_drive_letter(std::string_view s, bool normalized) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || (!normalized && s[1] == '|'));
}
// Whether the rest of the input starts with a drive letter that ends there
// or before "/", "\", "?" or "#".
bool starts_with_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_drive_letter(s.substr(0, 2), false)) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Only a is lowered, so b must be given in lower case.
bool equals_nocase(std::string_view a, const char* b) {
  const size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (lower(a[i]) != b[i]) return false;
  return true;
}
bool is_single_dot(std::string_view s) { return s == "." || equals_nocase(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || equals_nocase(s, ".%2e") || equals_nocase(s, "%2e.") || equals_nocase(s, "%2e%2e");
}

// The working record: the parts with their null states, the path as a
// list of segments.
struct record {
  std::string scheme, username, password;
  bool has_host = false;
  std::string host;
  // -1 when no port was given or the given one is the scheme's default.
  int32_t port = -1;
  // When set, the path is the plain string in opaque_path and the segment list stays empty.
  bool opaque = false;
  std::string opaque_path;
  std::vector<std::string> path;
  bool has_query = false;
  std::string query;
  bool has_fragment = false;
  std::string fragment;

  bool is_special() const { return special(scheme); }
  // The user information, host and port of the base.
  void take_authority(const record& b) {
    username = b.username;
    password = b.password;
    has_host = b.has_host;
    host = b.host;
    port = b.port;
  }
  void shorten_path() {
    if (scheme == "file" && path.size() == 1 && is_drive_letter(path[0], true)) return;
    if (!path.empty()) path.pop_back();
  }
};

// Unpacks a parsed URL so that it can serve as a base; its path is split back into the segments
// that path_text joined.
record from(const web_url& u) {
  record r;
  r.scheme.assign(view(u.scheme.chars()));
  r.username.assign(view(u.username.chars()));
  r.password.assign(view(u.password.chars()));
  r.has_host = u.has_host;
  r.host.assign(view(u.host.chars()));
  r.port = u.port;
  r.opaque = u.opaque_path;
  if (u.opaque_path) {
    r.opaque_path.assign(view(u.path.chars()));
  } else if (u.path.length()) {
    // "/a/b" -> "a", "b"; a segment never holds a slash
    std::string_view p = view(u.path.chars());
    // A non-empty path that is not opaque begins with '/', because path_text writes one before
    // each segment. "/" therefore gives one empty segment, and "/a/" gives "a" and an empty one.
    p.remove_prefix(1);
    for (;;) {
      const size_t slash = p.find('/');
      r.path.emplace_back(p.substr(0, slash));
      if (slash == std::string_view::npos) break;
      p.remove_prefix(slash + 1);
    }
  }
  r.has_query = u.has_query;
  r.query.assign(view(u.query.chars()));
  r.has_fragment = u.has_fragment;
  r.fragment.assign(view(u.fragment.chars()));
  return r;
}

enum class state {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

// Fills url, which must come in empty; on false it may be half filled. Each turn reads one byte,
// and the end of the input gets a turn of its own. A state that wants its successor to see the
// same byte does --p, which the loop's ++p undoes; at p = 0 the subtraction wraps and the
// increment brings it back to 0. base may be null: the relative states are then never entered.
bool run_parser(const std::string& input, const record* base, record& url) {
  state st = state::scheme_start;
  // The text of the part being read. States empty it before they hand over, except scheme_start,
  // which leaves the first letter for scheme, and file_host, which may leave a drive letter for
  // path.
  std::string buffer;
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  const size_t n = input.size();
  for (size_t p = 0;; ++p) {
    const bool at_end = p >= n;
    // the prepared input may hold a zero byte: `at_end` tells the end apart
    const char c = at_end ? '\0' : input[p];
    const std::string_view rest = at_end ? std::string_view() : std::string_view(input).substr(p + 1);
    auto is_end_of_authority = [&] {
      return at_end || c == '/' || c == '?' || c == '#' || (url.is_special() && c == '\\');
    };
    // With the base's path and query taken: "?" starts a query of its own,
    // "#" a fragment, anything else a path of its own from here (without
    // the base's query; a file path that starts with a drive letter
    // without any of the base's path).
    auto continue_from_base = [&](bool file) {
      // At the end of the input st is unchanged, so the base's path and query stand and the loop
      // stops. Otherwise the base's last segment gives way: "x" against "/a/b" shortens the list
      // to "a", and the path state then adds "x" for "/a/x".
      url.path = base->path;
      url.has_query = base->has_query;
      url.query = base->query;
      if (!at_end && c == '?') {
        url.has_query = true;
        url.query.clear();
        st = state::query;
      } else if (!at_end && c == '#') {
        url.has_fragment = true;
        st = state::fragment;
      } else if (!at_end) {
        url.has_query = false;
        url.query.clear();
        if (file && starts_with_drive_letter(std::string_view(input).substr(p)))
          url.path.clear();
        else
          url.shorten_path();
        st = state::path;
        --p;
      }
    };
    switch (st) {
      case state::scheme_start:
        if (!at_end && is_alpha(c)) {
          buffer += lower(c);
          st = state::scheme;
        } else {
          st = state::no_scheme;
          --p;
        }
        break;
      case state::scheme:
        if (!at_end && (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.')) {
          buffer += lower(c);
        } else if (!at_end && c == ':') {
          url.scheme = buffer;
          buffer.clear();
          // "file" goes first, whatever the base, since its own states consult the base. Another
          // special scheme equal to the base's can still be relative: "http:x" against an http
          // base reads like "x", while without such a base x is the host.
          if (url.scheme == "file") {
            st = state::file;
          } else if (url.is_special() && base && base->scheme == url.scheme) {
            st = state::special_relative_or_authority;
          } else if (url.is_special()) {
            st = state::special_authority_slashes;
          } else if (!rest.empty() && rest[0] == '/') {
            st = state::path_or_authority;
            ++p;
          } else {
            url.opaque = true;
            st = state::opaque_path;
          }
        } else {
          // It was no scheme after all, as in "img/x", where the '/' ends the attempt. The letters
          // collected so far belong to a relative reference and must be read again.
          buffer.clear();
          url.scheme.clear();
          st = state::no_scheme;
          p = size_t(-1);  // start over from the first character
        }
        break;
      case state::no_scheme:
        // Without a base a relative reference cannot be resolved. An opaque base has no segments
        // to resolve against, so it accepts nothing but a fragment.
        if (!base || (base->opaque && (at_end || c != '#'))) return false;
        if (base->opaque && c == '#') {
          url.scheme = base->scheme;
          url.opaque = true;
          url.opaque_path = base->opaque_path;
          url.has_query = base->has_query;
          url.query = base->query;
          url.has_fragment = true;
          url.fragment.clear();
          st = state::fragment;
        } else if (base->scheme != "file") {
          st = state::relative;
          --p;
        } else {
          st = state::file;
          --p;
        }
        break;
      case state::special_relative_or_authority:
        if (!at_end && c == '/' && !rest.empty() && rest[0] == '/') {
          st = state::special_authority_ignore_slashes;
          ++p;
        } else {
          st = state::relative;
          --p;
        }
        break;
      case state::path_or_authority:
        if (!at_end && c == '/') {
          st = state::authority;
        } else {
          st = state::path;
          // The slash is already consumed. The path state expects to start after the leading
          // slash, which path_text puts back.
          --p;
        }
        break;
      case state::relative:
        url.scheme = base->scheme;
        if (!at_end && (c == '/' || (url.is_special() && c == '\\'))) {
          st = state::relative_slash;
        } else {
          url.take_authority(*base);
          continue_from_base(false);
        }
        break;
      case state::relative_slash:
        // A second slash starts a new authority, so "//h/x" takes only the scheme from the base.
        // For special schemes a backslash counts as a slash.
        if (url.is_special() && !at_end && (c == '/' || c == '\\')) {
          st = state::special_authority_ignore_slashes;
        } else if (!at_end && c == '/') {
          st = state::authority;
        } else {
          url.take_authority(*base);
          st = state::path;
          --p;
        }
        break;
      case state::special_authority_slashes:
        // "//" is skipped; anything else is read again as the authority's
        st = state::special_authority_ignore_slashes;
        if (!at_end && c == '/' && !rest.empty() && rest[0] == '/')
          ++p;
        else
          --p;
        break;
      case state::special_authority_ignore_slashes:
        if (at_end || (c != '/' && c != '\\')) {
          st = state::authority;
          --p;
        }
        break;
      case state::authority:
        if (!at_end && c == '@') {
          // The earlier '@' turned out to be part of the user information, so it is put back in
          // encoded form: "a@b@h" gives the user name "a" and then "a%40b".
          if (at_sign_seen) buffer = "%40" + buffer;
          at_sign_seen = true;
          for (char b : buffer) {
            // Only the first ':' separates name and password; later ones are encoded into the
            // password. The flag outlives this '@', so text up to a further '@' goes on in the
            // password.
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_encoded(password_token_seen ? url.password : url.username, b, encode_set::userinfo);
          }
          buffer.clear();
        } else if (is_end_of_authority()) {
          if (at_sign_seen && buffer.empty()) return false;
          p -= buffer.size() + 1;
          buffer.clear();
          st = state::host;
        } else {
          buffer += c;
        }
        break;
      case state::host:
        // Colons between brackets belong to an IPv6 address, so in "[::1]:80" only the last one
        // starts the port.
        if (!at_end && c == ':' && !inside_brackets) {
          if (buffer.empty()) return false;
          string host;
          if (!parse_url_host(slice<char>(buffer.data(), uint32_t(buffer.size())), url.is_special(), host))
            return false;
          url.has_host = true;
          url.host.assign(view(host.chars()));
          buffer.clear();
          st = state::port;
        } else if (is_end_of_authority()) {
          // path_start has to see the byte that ended the host, since it decides between path,
          // query and fragment.
          --p;
          if (url.is_special() && buffer.empty()) return false;
          string host;
          if (!parse_url_host(slice<char>(buffer.data(), uint32_t(buffer.size())), url.is_special(), host))
            return false;
          url.has_host = true;
          url.host.assign(view(host.chars()));
          buffer.clear();
          st = state::path_start;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += c;
        }
        break;
      case state::port:
        if (!at_end && is_digit(c)) {
          buffer += c;
        } else if (is_end_of_authority()) {
          if (!buffer.empty()) {
            uint32_t port = 0;
            for (char d : buffer) {
              port = port * 10 + uint32_t(d - '0');
              // Checked after each digit, so the value stays far below the range of uint32_t
              // however many digits follow.
              if (port > 65535) return false;
            }
            url.port = int32_t(port) == default_port(url.scheme) ? -1 : int32_t(port);
            buffer.clear();
          }
          st = state::path_start;
          --p;
        } else {
          return false;
        }
        break;
      case state::file:
        url.scheme = "file";
        url.has_host = true;
        url.host.clear();
        if (!at_end && (c == '/' || c == '\\')) {
          st = state::file_slash;
        } else if (base && base->scheme == "file") {
          url.host = base->host;
          continue_from_base(true);
        } else {
          st = state::path;
          --p;
        }
        break;
      case state::file_slash:
        if (!at_end && (c == '/' || c == '\\')) {
          st = state::file_host;
        } else {
          if (base && base->scheme == "file") {
            url.host = base->host;
            if (!starts_with_drive_letter(std::string_view(input).substr(p)) && !base->path.empty() &&
                is_drive_letter(base->path[0], true))
              url.path.push_back(base->path[0]);
          }
          st = state::path;
          --p;
        }
        break;
      case state::file_host:
        if (at_end || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (is_drive_letter(buffer, false)) {
            // the drive letter stays in the buffer for the path
            st = state::path;
          } else if (buffer.empty()) {
            url.host.clear();
            st = state::path_start;
          } else {
            string host;
            if (!parse_url_host(slice<char>(buffer.data(), uint32_t(buffer.size())), true, host)) return false;
            url.host.assign(view(host.chars()));
            // For file URLs "localhost" means the same as no host, so both forms end up equal.
            if (url.host == "localhost") url.host.clear();
            buffer.clear();
            st = state::path_start;
          }
        } else {
          buffer += c;
        }
        break;
      case state::path_start:
        if (url.is_special()) {
          st = state::path;
          if (at_end || (c != '/' && c != '\\')) --p;
        } else if (!at_end && c == '?') {
          url.has_query = true;
          st = state::query;
        } else if (!at_end && c == '#') {
          url.has_fragment = true;
          st = state::fragment;
        } else if (!at_end) {
          st = state::path;
          if (c != '/') --p;
        }
        break;
      case state::path:
        if (at_end || c == '/' || (url.is_special() && c == '\\') || c == '?' || c == '#') {
          const bool slash = !at_end && (c == '/' || (url.is_special() && c == '\\'));
          // The buffer is already encoded here, but '%' and '.' pass unencoded, so "%2e" spellings
          // of the dots are still recognized.
          if (is_double_dot(buffer)) {
            url.shorten_path();
            // Dots at the end name a folder, so an empty segment keeps the closing slash:
            // "/a/b/.." becomes "/a/". When a slash follows, the next segment takes that place.
            if (!slash) url.path.emplace_back();
          } else if (is_single_dot(buffer) && !slash) {
            url.path.emplace_back();
          } else if (!is_single_dot(buffer)) {
            // Only the first segment of a file path can be a drive letter; "C|" is stored as "C:",
            // the form the later drive checks expect.
            if (url.scheme == "file" && url.path.empty() && is_drive_letter(buffer, false)) buffer[1] = ':';
            url.path.push_back(buffer);
          }
          buffer.clear();
          if (!at_end && c == '?') {
            url.has_query = true;
            st = state::query;
          } else if (!at_end && c == '#') {
            url.has_fragment = true;
            st = state::fragment;
          }
        } else {
          append_encoded(buffer, c, encode_set::path);
        }
        break;
      case state::opaque_path:
        if (!at_end && c == '?') {
          url.has_query = true;
          st = state::query;
        } else if (!at_end && c == '#') {
          url.has_fragment = true;
          st = state::fragment;
        } else if (!at_end) {
          // The mildest set: spaces and quotes inside an opaque path stay as they are.
          append_encoded(url.opaque_path, c, encode_set::c0_control);
        }
        break;
      case state::query:
        if (at_end || c == '#') {
          const encode_set set = url.is_special() ? encode_set::special_query : encode_set::query;
          // Encoding waits until the query is complete. Special schemes also encode the
          // apostrophe.
          for (char b : buffer) append_encoded(url.query, b, set);
          buffer.clear();
          if (!at_end) {
            url.has_fragment = true;
            st = state::fragment;
          }
        } else {
          buffer += c;
        }
        break;
      case state::fragment:
        // Nothing but the end closes a fragment, so a further '#' is part of it: "#a#b" gives
        // "a#b".
        if (!at_end) append_encoded(url.fragment, c, encode_set::fragment);
        break;
    }
    // the end is read once, unless a state handed it on to the next one
    if (at_end && p == n) break;
  }
  return true;
}

// The inverse of the split in from: no segments give an empty text, one empty segment gives "/".
std::string path_text(const record& r) {
  if (r.opaque) return r.opaque_path;
  std::string out;
  for (const std::string& segment : r.path) {
    out += '/';
    out += segment;
  }
  return out;
}

}  // namespace

bool is_special_scheme(slice<char> scheme) { return special(view(scheme)); }
int32_t special_scheme_port(slice<char> scheme) { return default_port(view(scheme)); }

// Reads just the scheme, in lower case, without parsing the rest. Leading controls and spaces, and
// tabs and line breaks anywhere, are ignored as in a full parse. Empty when a character that
// cannot be in a scheme, or the end, comes before the ':'.
string web_url_scheme(slice<char> t) {
  const std::string_view s = view(t);
  size_t i = 0;
  while (i < s.size() && is_c0_or_space((unsigned char)s[i])) ++i;
  std::string scheme;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (is_tab_or_newline(c)) continue;
    if (c == ':') return scheme.empty() ? string() : text(scheme);
    if (scheme.empty() ? !is_alpha(c) : !(is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.'))
      return string();
    scheme += lower(c);
  }
  return string();
}

bool web_url::parse(slice<char> input, const web_url* base) {
  // The base is copied before any member is written, so base may point to this very object.
  const record b = base ? from(*base) : record();
  record r;
  if (!run_parser(prepared(view(input)), base ? &b : nullptr, r)) return false;
  scheme = text(r.scheme);
  username = text(r.username);
  password = text(r.password);
  has_host = r.has_host;
  host = text(r.host);
  port = r.port;
  opaque_path = r.opaque;
  path = text(path_text(r));
  has_query = r.has_query;
  query = text(r.query);
  has_fragment = r.has_fragment;
  fragment = text(r.fragment);
  return true;
}

bool web_url::is_special() const { return special(view(scheme.chars())); }

// -1 when the URL has no port and its scheme no default one.
int32_t web_url::effective_port() const { return port >= 0 ? port : default_port(view(scheme.chars())); }

// Writes a host that is present but empty as "//" alone, and a present but empty query or fragment
// as a bare '?' or '#', so that parsing the result gives the same parts.
string web_url::serialize(bool without_fragment) const {
  std::string out(view(scheme.chars()));
  out += ':';
  if (has_host) {
    out += "//";
    if (has_credentials()) {
      out.append(view(username.chars()));
      if (password.length()) {
        out += ':';
        out.append(view(password.chars()));
      }
      out += '@';
    }
    out.append(view(host.chars()));
    if (port >= 0) {
      out += ':';
      out += std::to_string(port);
    }
  }
  // With no host, scheme "a" and path "//x", the text is "a:/.//x"; parsing it drops the "."
  // segment and gives "//x" again.
  const std::string_view p = view(path.chars());
  // a path that starts with an empty segment would read as an authority
  if (!has_host && !opaque_path && p.size() > 1 && p[0] == '/' && p[1] == '/') out += "/.";
  out.append(p);
  if (has_query) {
    out += '?';
    out.append(view(query.chars()));
  }
  if (has_fragment && !without_fragment) {
    out += '#';
    out.append(view(fragment.chars()));
  }
  return text(out);
}

// Scheme, host and any port that is not the default. Other schemes, "file" included, have no
// origin to compare and give the text "null".
string web_url::origin() const {
  const std::string_view s = view(scheme.chars());
  if (!(s == "ftp" || s == "http" || s == "https" || s == "ws" || s == "wss")) return string("null");
  std::string out(s);
  out += "://";
  out.append(view(host.chars()));
  if (port >= 0) {
    out += ':';
    out += std::to_string(port);
  }
  return text(out);
}

// An empty path becomes "/", so the result is never empty. The fragment is left out.
string web_url::path_and_query() const {
  std::string out(view(path.chars()));
  if (out.empty()) out = "/";
  if (has_query) {
    out += '?';
    out.append(view(query.chars()));
  }
  return text(out);
}

}  // namespace tool
