// The URL record: parsing, composing, resolution and relative forms; URL
// escaping and unescaping; local paths and file URLs.
#include "engine/tool/tl_url.h"

#include <cstring>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_url_ports.h"
#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_web_url.h"

namespace tool {

namespace {

// The scheme table (tl_url_ports), searched front to back by exact name.
inline bool scheme_port(slice<char> scheme, int32_t& port) { return url_scheme_default_port(scheme, port); }

// --- small text helpers ----------------------------------------------------------------------
inline bool is_ascii_alnum(char c) {
  // Plain ranges instead of the C library's isalnum keep the answer independent of the locale, and
  // bytes of 0x80 and above never match.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
inline bool is_scheme_char(char c) { return is_ascii_alnum(c) || c == '+' || c == '-' || c == '.'; }

inline bool starts_with(slice<char> s, const char* prefix) { return s.starts_with(make_slice(prefix)); }
inline bool starts_with(slice<char16_t> s, const char16_t* prefix) { return s.starts_with(make_slice(prefix)); }

inline string lowered(slice<char> s) {
  string r(s);
  if (r.length()) r.to_lower();
  return r;
}

// The first position in [from, to) holding c, or `to`.
inline uint32_t find(const char* s, uint32_t from, uint32_t to, char c) {
  // Callers use `to` as "not found" and also as a usable end: with no separator in the range, the
  // part before it simply runs up to `to`.
  for (uint32_t i = from; i < to; ++i)
    if (s[i] == c) return i;
  return to;
}

// A decimal integer as the C library's atoi reads it: leading white space, an
// optional sign, digits up to the first other character; 0 without digits.
// The value wraps in 32 bits instead of overflowing.
int32_t read_decimal(const char* s, uint32_t from, uint32_t to) {
  uint32_t i = from;
  while (i < to && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  // The sign is consumed by the comparison itself, so digits start at the next position for "+" as
  // well as "-".
  if (i < to && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  // Unsigned arithmetic makes the overflow well defined: "4294967297" comes out as 1. For "-5", v
  // is 5 and 0u - 5 turns into -5 on the conversion to int32_t.
  uint32_t v = 0;
  while (i < to && s[i] >= '0' && s[i] <= '9') v = v * 10u + uint32_t(s[i++] - '0');
  return int32_t(negative ? 0u - v : v);
}

inline bool is_http_like(const string& protocol) {
  return protocol == "http" || protocol == "https" || protocol == "ftp";
}

// The schemes whose URLs the URL standard's parser reads.
inline bool is_network_scheme(slice<char> s) {
  return s == make_slice("http") || s == make_slice("https") || s == make_slice("ws") || s == make_slice("wss") ||
         s == make_slice("ftp");
}

// The record of a URL the standard's parser made. The host of an IPv6
// address goes without its brackets; the user information is decoded.
void fill_from(url& u, const web_url& w) {
  // src becomes the serialized form, not the text the caller gave. aux1 and aux2 are not touched
  // here, so each caller has to clear or restore them itself.
  u.src = w.serialize();
  u.protocol = w.scheme;
  u.double_slash = true;
  const slice<char> h = w.host.chars();
  // "[::1]" is stored as "::1"; append_host puts the brackets back because the name holds a colon.
  // The length test keeps the subtraction from wrapping on a lone "[".
  u.hostname = h.length >= 2 && h.start[0] == '[' ? string(slice<char>(h.start + 1, h.length - 2)) : w.host;
  u.default_port = special_scheme_port(w.scheme.chars());
  u.port = w.effective_port();
  u.path = w.path;
  u.query = w.query;
  u.anchor = w.fragment;
  u.username = url::unescape_bytes(w.username.chars());
  u.password = url::unescape_bytes(w.password.chars());
  u.invalid = false;
}

// A network URL the standard fails: the scheme and the text, nothing else.
void fill_invalid(url& u, slice<char> text, const string& scheme) {
  // Clearing comes first, so text must not be a view of one of u's own strings. Only src and
  // protocol are filled afterwards; with invalid set, compose returns src as it stands.
  u.clear();
  u.src = string(text);
  u.protocol = scheme;
  u.invalid = true;
}

// Writes ":port".
void append_port(string& out, int32_t port) {
  out += ':';
  out += string::format("%d", port).chars();
}

// A host name as it is written back: an IPv6 address (a host holding a
// colon) goes between square brackets, so that the composed text parses to
// the same host and port again.
void append_host(string& out, const string& host) {
  if (host.chars().contains(':')) {
    out += '[';
    out += host.chars();
    out += ']';
  } else {
    out += host.chars();
  }
}

}  // namespace

// --- construction and state ----------------------------------------------------------------------
void url::clear() {
  src.clear();
  protocol.clear();
  double_slash = false;
  hostname.clear();
  port = 0;
  default_port = 0;
  path.clear();
  anchor.clear();
  query.clear();
  aux1.clear();
  aux2.clear();
  username.clear();
  password.clear();
  invalid = false;
}

// The parser reads the text as a zero-terminated string (a zero byte ends
// it) and cuts it into parts by positions in one copy, `src`.
bool url::parse(slice<char> text) {
  // A record can be parsed into again, since nothing of the earlier content survives this, aux1
  // and aux2 included. The text must not view this record's own strings, because they are emptied
  // before it is read.
  clear();
  {
    const slice<char> t = starts_with(text, "url:") ? text(4) : text;
    const string scheme = web_url_scheme(t);
    if (is_network_scheme(scheme.chars())) {
      web_url w;
      if (!w.parse(t)) {
        fill_invalid(*this, text, scheme);
        // This is the only failing exit. The record still holds the text and the scheme, so it can
        // be composed, and is_absolute answers false for it.
        return false;
      }
      fill_from(*this, w);
      return true;
    }
  }
  // From here on the scheme is not a network one. The copy is needed because backslashes are
  // rewritten in it: "C:\dir\x" is read as "C:/dir/x". The rewriting covers the whole text, not
  // just the path.
  src = string(text);
  if (src.length()) {
    char* b = src.buffer();
    for (int i = 0; i < src.length(); ++i)
      if (b[i] == '\\') b[i] = '/';
  }
  const char* w = src.c_str();
  uint32_t e = uint32_t(std::strlen(w));  // the working end; cuts move it down
  uint32_t p = 0;
  const slice<char> all(w, e);

  // Everything after "urn:" is the path, with no authority, query or anchor cut from it:
  // "urn:isbn:1" gives the path "isbn:1".
  if (starts_with(all, "urn:")) {
    protocol = "urn";
    path = slice<char>(w + 4, e - 4);
    return true;
  }
  if (starts_with(all, "url:")) p = 4;

  bool drive = false;  // a one-letter scheme: a drive path
  bool file_authority = false;
  uint32_t q = p;
  while (q < e && is_scheme_char(w[q])) ++q;
  if (q < e && w[q] == ':') {
    // p stays on the letter here, so the drive remains in the path: "C:/x" gives protocol "file"
    // and path "C:/x". For longer schemes p moves behind the colon.
    if (q - p == 1) {
      protocol = "file";
      drive = true;
    } else {
      protocol = lowered(slice<char>(w + p, q - p));
      int32_t sp;
      // sp is read only when the lookup succeeds. A port written in the authority replaces port
      // later, while default_port keeps the scheme's own value; origin and compose compare the two
      // to decide whether the port is written.
      if (scheme_port(protocol.chars(), sp)) port = default_port = sp;
      p = q + 1;
      if (port == -1) {  // "data": the rest is opaque
        path = slice<char>(w + p, e - p);
        return true;
      }
    }
  }

  bool path_done = false;  // the path was set without a slash after the authority
  if (!drive && e - p >= 2 && w[p] == '/' && w[p + 1] == '/') {
    p += 2;
    double_slash = true;
    if (protocol == "file") {
      file_authority = true;
      uint32_t slashes = 0;
      while (p + slashes < e && w[p + slashes] == '/') ++slashes;
      switch (slashes) {
        case 0:
          // A drive path ("file://C:/x") stays; anything else is a share
          // name and keeps a leading "//".
          if (!(e - p >= 3 && w[p + 1] == ':' && w[p + 2] == '/')) p -= 2;
          break;
        case 1:
          // "file:///abs": the slash that follows "file://" is the root of
          // the local path.
          break;
        case 3: ++p; break;
        default: break;
      }
    } else {
      // The authority ends at the first "/", "?" or "#" after it.
      uint32_t a_end = p;
      while (a_end < e && w[a_end] != '/' && w[a_end] != '?' && w[a_end] != '#') ++a_end;
      // The search stops at a_end, so an "@" in the path or query is not taken for the end of user
      // information.
      const uint32_t at = find(w, p, a_end, '@');
      if (at < a_end) {
        const uint32_t colon = find(w, p, at, ':');
        // Without a colon find returns `at`, so the whole part before "@" is the user name and the
        // password stays empty. The split is made before decoding, so an escaped colon (%3A) can
        // be part of either.
        username = unescape_bytes(slice<char>(w + p, colon - p));
        if (colon < at) password = unescape_bytes(slice<char>(w + colon + 1, at - colon - 1));
        p = at + 1;
      }
      // The bracketed address has to be taken out before the port is looked for, since its own
      // colons would otherwise be read as the port separator.
      if (p < a_end && w[p] == '[') {
        ++p;
        const uint32_t close = find(w, p, a_end, ']');
        if (close < a_end) {
          hostname = slice<char>(w + p, close - p);
          p = close + 1;
        }
      }
      uint32_t host_end = a_end;
      const uint32_t colon = find(w, p, a_end, ':');
      if (colon < a_end) {
        // "host:" without digits gives 0, which the lookup near the end replaces by the scheme's
        // default port if the table has one.
        port = read_decimal(w, colon + 1, a_end);
        host_end = colon;
      }
      // After a bracketed host p already stands on the port colon or at a_end. In "[::1]:81"
      // host_end equals p, so the hostname "::1" is not overwritten.
      if (host_end > p) hostname = slice<char>(w + p, host_end - p);
      p = a_end;
      if (a_end == e || w[a_end] != '/') {
        // No path follows the host: the query or anchor, if any, starts here.
        if (is_http_like(protocol)) path = "/";
        path_done = true;
      }
    }
  }

  if (!drive && !file_authority) {
    const uint32_t qm = find(w, p, e, '?');
    if (qm < e) {
      query = slice<char>(w + qm + 1, e - qm - 1);
      e = qm;
    }
  }
  const uint32_t hash = find(w, p, e, '#');
  if (hash < e) {
    anchor = slice<char>(w + hash + 1, e - hash - 1);
    e = hash;
  }
  if (!path_done) path = slice<char>(w + p, e - p);

  if (hostname.length()) hostname.to_lower();
  // Reached with 0 when no port was given and the scheme had no entry, when the port was written
  // as 0 or without digits, or for a drive path, which skipped the first lookup. A scheme without
  // an entry keeps 0.
  if (port == 0) {
    int32_t sp;
    if (scheme_port(protocol.chars(), sp)) port = sp;
  }
  return true;
}

// False means "not a case for the standard's resolution", with this record left unchanged;
// combine_url then falls back to parse and resolve. A reference that the standard rejects still
// returns true, with invalid set.
bool url::parse_against(slice<char> reference, const url& base) {
  if (!base.is_network() || base.invalid) return false;
  const string scheme = web_url_scheme(reference);
  // A reference with its own scheme outside the network ones, such as "mailto:x", does not depend
  // on the base. One without a scheme goes on.
  if (scheme.length() && !is_network_scheme(scheme.chars())) return false;
  web_url b, r;
  if (!b.parse(base.src.chars())) return false;
  if (r.parse(reference, &b)) {
    // Needed because fill_from leaves aux1 and aux2 alone. The reference is fully parsed into r by
    // now, so clearing loses nothing.
    clear();
    fill_from(*this, r);
  } else {
    fill_invalid(*this, reference, scheme.length() ? scheme : base.protocol);
  }
  return true;
}

// --- queries ----------------------------------------------------------------------------------
bool url::is_network() const { return is_network_scheme(protocol.chars()); }

// The order of tests matters: an invalid record is never absolute even though it has a protocol,
// and file, data and negative-port URLs are accepted before the hostname is asked for, as they may
// have none.
bool url::is_absolute() const {
  if (invalid) return false;
  if (protocol == "file" && path.length()) return true;
  if (protocol == "data") return true;
  if (port < 0) return true;
  return protocol.length() && hostname.length();
}

// A path without any protocol counts as a local file, so "a/b.htm" qualifies; an empty path never
// does.
bool url::is_local_file() const {
  if (!path.length()) return false;
  return !protocol.length() || protocol == "file";
}

// The result keeps its ending slash: "/a/b.htm" gives "/a/". A path without a slash and one whose
// only slash is the first both give an empty string; resolve treats the second case as the root.
string url::dir() const {
  const int i = path.chars().last_index_of('/');
  if (i <= 0) return string();
  return string(path.c_str(), uint32_t(i + 1));
}

// A path that ends in a slash has an empty file name; a path without slashes is the file name as a
// whole.
string url::filename() const {
  const slice<char> p = path.chars();
  const int i = p.last_index_of('/');
  if (i < 0) return path;
  return string(p.start + i + 1, p.length - uint32_t(i) - 1);
}

// Only the last dot counts: "a.tar.gz" has the name "a.tar" and the extension "gz". For a name
// that begins with its only dot, the name is empty.
string url::name() const {
  const string f = filename();
  const int i = f.chars().last_index_of('.');
  if (i < 0) return f;
  return string(f.c_str(), uint32_t(i));
}

// Working on the file name instead of the path keeps a dot in a folder out of it: "/v1.2/readme"
// has no extension.
string url::extension() const {
  const string f = filename();
  const slice<char> s = f.chars();
  const int i = s.last_index_of('.');
  if (i < 0) return string();
  return string(s.start + i + 1, s.length - uint32_t(i) - 1);
}

string url::origin() const {
  string out;
  if (has_host_and_port()) {
    if (protocol.length()) {
      out += protocol.chars();
      out += ':';
    }
    out += slice<char>("//", 2u);
    append_host(out, hostname);
    // The port is written only when it differs from the scheme's: with default port 80, 8080 adds
    // ":8080" and 80 adds nothing.
    if (default_port != 0 && default_port != port) append_port(out, port);
  } else if (is_local_file()) {
    out = "file://";
  } else if (protocol.length()) {
    out += protocol.chars();
    out += ':';
  }
  return out;
}

string url::path_and_query() const {
  if (!query.length()) return path;
  string out = path;
  out += '?';
  out += query.chars();
  return out;
}

string url::compose(bool path_only, bool no_anchor) const {
  // The parts of an invalid record are empty, so the text itself is returned, whatever the two
  // flags say.
  if (invalid) return src;
  string out;
  if (!path_only) {
    if (is_absolute()) {
      if (protocol.length()) {
        out += protocol.chars();
        out += ':';
      }
      if (has_host_and_port() || double_slash) out += slice<char>("//", 2u);
      append_host(out, hostname);
      if (default_port != 0 && default_port != port) append_port(out, port);
      // Separates host and path when the path does not bring its own slash: host "h" with path "a"
      // gives "h/a". The length is tested before path[0] is read.
      if (!(path.length() && path[0] == '/') && hostname.length()) out += '/';
    } else if (is_local_file()) {
      out += slice<char>("file://", 7u);
    } else if (protocol.length()) {
      out += protocol.chars();
      out += ':';
    }
  }
  out += path.chars();
  if (query.length()) {
    out += '?';
    out += query.chars();
  }
  if (!no_anchor && anchor.length()) {
    out += '#';
    out += anchor.chars();
  }
  return out;
}

// --- operations between URLs ------------------------------------------------------------------------
void url::resolve(const url& base) {
  if (invalid || is_absolute()) return;
  // A reference that names another scheme than the base is left as it is.
  if (protocol.length() && !(protocol == base.protocol)) return;
  if (base.is_network() && !base.invalid) {
    // the standard's resolution, from the reference's own text
    web_url b, r;
    // A copy, because both fill functions overwrite src and fill_invalid clears it before reading
    // its text argument. aux1 and aux2 are saved for the same reason and put back on both
    // outcomes.
    const string text = src;
    const string a1 = aux1, a2 = aux2;
    if (b.parse(base.src.chars()) && r.parse(text.chars(), &b)) {
      fill_from(*this, r);
    } else {
      fill_invalid(*this, text.chars(), base.protocol);
    }
    aux1 = a1;
    aux2 = a2;
    return;
  }
  protocol = base.protocol;
  double_slash = base.double_slash;
  // Such a base lends only its protocol and slash flag; it has no host or folder to join the path
  // to.
  if (!base.is_absolute() || !base.double_slash) return;
  default_port = base.default_port;
  port = base.port;
  hostname = base.hostname;
  // The folder of a base at the root ("/p.htm") is the root itself.
  string folder = base.dir();
  if (!folder.length() && base.path.length() && base.path[0] == '/') folder = string("/");
  // An empty path takes the base folder, a path from the root stays, and others are appended:
  // folder "/a/" and "../c" make "/a/../c", which normalize_path turns into "/c".
  if (!path.length()) {
    path = folder;
  } else if (path[0] != '/') {
    path = folder + path;
  }
  normalize_path();
}

void url::normalize_path() {
  const slice<char> p = path.chars();
  if (!p.length) return;
  const bool leading = p.start[0] == '/';
  const bool trailing = p.length > 1 && p.start[p.length - 1] == '/';

  // The kept pieces are slices of path itself, not copies, so path may only be assigned after out
  // has been built from them.
  array<slice<char>> kept;
  tokenizer<char> pieces(p, slice<char>("/", 1u));
  slice<char> piece;
  while (pieces.next(piece)) {
    if (!piece.length || (piece.length == 1 && piece.start[0] == '.')) continue;
    if (piece.length == 2 && piece.start[0] == '.' && piece.start[1] == '.') {
      // ".." removes the piece kept last. With nothing left to remove it disappears: "/../x"
      // becomes "/x".
      if (kept.size()) kept.pop(1);
      continue;
    }
    kept.push(piece);
  }

  string out;
  if (leading) out += '/';
  for (int i = 0; i < kept.size(); ++i) {
    if (i) out += '/';
    out += kept[i];
  }
  // The ending slash survives except where out is empty or already the bare root: "/a/./" gives
  // "/a/", while "/a/../" gives "/" and not "//".
  if (trailing && out.length() && !(out.length() == 1 && leading)) out += '/';
  path = out;
}

// Compares without regard to case and returns the index where both paths still share whole
// folders. "/a" and "/a/b" give 2, the length of the shorter; "/a/bc" and "/a/bd" differ at 4 and
// go back to the slash at 2. 0 means nothing, or only the root, is shared.
uint32_t common_path_prefix(slice<char> a, slice<char> b) {
  uint32_t i = 0;
  while (i < a.length && i < b.length && to_lower_char(a.start[i]) == to_lower_char(b.start[i])) ++i;
  if (i == a.length && i == b.length) return i;
  if (i == a.length && i < b.length && b.start[i] == '/') return i;
  if (i == b.length && i < a.length && a.start[i] == '/') return i;
  // The step back comes first because i may equal a.length, and because a slash at the point of
  // difference is not shared: "/a/b" and "/ab" differ at 2, where only a has a slash, and must end
  // at 0.
  if (i) --i;
  while (i && a.start[i] != '/' && a.start[i] != '\\') --i;
  return i;
}

namespace {
// Steps 2 to 4 of the relative form of two paths, from the common position i.
string relative_tail(slice<char> target, slice<char> base, uint32_t i) {
  string out;
  // One "../" for each folder of the base below the common position. Target "/a/c/x" and base
  // "/a/b/d/y" meet at 2; the slashes at 4 and 6 give "../../", and the target's rest makes it
  // "../../c/x".
  for (uint32_t j = i + 1; j < base.length; ++j) {
    if (base.start[j] != '/') continue;
    if (j == base.length - 1) break;
    out += slice<char>("../", 3u);
  }
  uint32_t from = i;
  if (from < target.length && target.start[from] == '/') ++from;
  if (from < target.length) out += slice<char>(target.start + from, target.length - from);
  // Turns a bare "../" into "..", and also drops the slash at the end of a folder target.
  if (out.length() && out[out.length() - 1] == '/') out = string(out.c_str(), uint32_t(out.length() - 1));
  if (!out.length()) out = ".";
  return out;
}
}  // namespace

string relative_path(slice<char> target, slice<char> base) {
  const uint32_t i = common_path_prefix(target, base);
  if (i == 0) return string(target);
  return relative_tail(target, base, i);
}

string url::relative(const url& target) const {
  // Another scheme, host or port cannot be expressed relatively, so the target's full text is
  // returned.
  if (!(target.protocol == protocol) || !(target.hostname == hostname) || target.port != port) return target.src;
  const slice<char> tp = target.path.chars();
  const slice<char> bp = path.chars();
  const uint32_t i = common_path_prefix(tp, bp);
  string out;
  if (i == 0) {
    if (tp.length && tp.start[0] == '/') {
      if (!(tp.length == 1)) out = string(tp);
    } else if (tp.length) {
      if (target.hostname.length()) out += '/';
      out += tp;
    }
  } else if (!(tp.length == bp.length && i == tp.length)) {
    // Skipped when both paths are the same in full, so a link within one page consists of its
    // query and anchor alone, for example "#top".
    out = relative_tail(tp, bp, i);
  }
  if (target.query.length()) {
    out += '?';
    out += target.query.chars();
  }
  if (target.anchor.length()) {
    out += '#';
    out += target.anchor.chars();
  }
  return out;
}

string combine_url(slice<char> base, slice<char> reference) {
  url b(base);
  url r;
  if (!r.parse_against(reference, b)) {
    // The result can be ignored: if parsing fails, resolve returns at once on the invalid record
    // and compose gives back its text.
    r.parse(reference);
    r.resolve(b);
  }
  return r.compose(false, false);
}

// --- escaping ---------------------------------------------------------------------------------
namespace {

const char hex_digits[] = "0123456789ABCDEF";

enum class escaper { whole_url, path, component };

bool keeps(escaper kind, unsigned char c) {
  if (c < 0x80 && is_ascii_alnum(char(c))) return true;
  // Zero has to be refused before the switch, because strchr also finds the terminator and would
  // report it as kept. Bytes from 0x80 up, the parts of multi-byte UTF-8 characters, are always
  // escaped.
  if (c == 0 || c >= 0x80) return false;
  switch (kind) {
    // The percent sign is kept here, so existing escapes in a whole URL are not escaped twice. The
    // other two kinds turn it into "%25", which lets unescape_bytes restore the original name.
    case escaper::whole_url: return std::strchr("/:$-_.!*';,?&=@#%[]+", c) != nullptr;
    case escaper::path: return std::strchr("/:-._~()[]!,", c) != nullptr;
    case escaper::component: return std::strchr("-._~", c) != nullptr;
  }
  return false;
}

string escape_bytes(slice<char> text, escaper kind, bool backslash_to_slash) {
  array<char> out;
  // Each byte grows to three at most. The product is formed in 64 bits and capped so that it fits
  // the int that reserve is given.
  out.reserve(int(tool::min<uint64_t>(uint64_t(text.length) * 3, 0x7FFFFFF0)));
  for (uint32_t i = 0; i < text.length; ++i) {
    const unsigned char c = (unsigned char)text.start[i];
    if (kind == escaper::whole_url && c == '\\' && backslash_to_slash) {
      out.push('/');
    } else if (keeps(kind, c)) {
      out.push(char(c));
    } else {
      // c is unsigned, so both indices lie in 0 to 15: byte 0xE9 becomes "%E9". A plain char could
      // be negative and give a negative index.
      const char e[3] = {'%', hex_digits[c >> 4], hex_digits[c & 0xF]};
      out.push(e, 3);
    }
  }
  return string(slice<char>(out));
}

inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

string url::escape(slice<char> text, bool, bool backslash_to_slash) {
  return escape_bytes(text, escaper::whole_url, backslash_to_slash);
}
string url::escape(slice<char16_t> text, bool, bool backslash_to_slash) {
  // Converting to UTF-8 first makes a character outside ASCII one escape per byte: U+00E9 becomes
  // "%C3%A9".
  return escape_bytes(to_utf8(text).chars(), escaper::whole_url, backslash_to_slash);
}
string url::escape_path(slice<char> text) { return escape_bytes(text, escaper::path, false); }
string url::escape_path(slice<char16_t> text) { return escape_bytes(to_utf8(text).chars(), escaper::path, false); }
string url::escape_component(slice<char> text) { return escape_bytes(text, escaper::component, false); }
string url::escape_component(slice<char16_t> text) {
  return escape_bytes(to_utf8(text).chars(), escaper::component, false);
}

string url::unescape_bytes(slice<char> text) {
  array<char> out;
  // Decoding never lengthens the text, so the input length is enough.
  out.reserve(int(text.length));
  const char* s = text.start;
  const uint32_t n = text.length;
  uint32_t i = 0;
  while (i < n) {
    const char c = s[i];
    // The tests run in this order so that s[i + 1] and s[i + 2] are read only where they exist.
    if (c != '%' || i + 1 == n) {  // a plain byte, or a percent sign at the end
      out.push(c);
      ++i;
    } else if (s[i + 1] == '%') {  // "%%"
      out.push('%');
      i += 2;
    } else if (i + 2 == n) {  // "%x" at the end
      out.push(s + i, 2);
      i += 2;
    } else {
      // Both digits have to be valid; otherwise the three bytes are copied as written, so "%zz"
      // stays "%zz".
      const int h = hex_value(s[i + 1]), l = hex_value(s[i + 2]);
      if (h >= 0 && l >= 0)
        out.push(char((h << 4) | l));
      else
        out.push(s + i, 3);
      i += 3;
    }
  }
  return string(slice<char>(out));
}

// The bytes are unescaped before UTF-8 is decoded, since one character can be spread over several
// escapes, as in "%C3%A9".
ustring url::unescape(slice<char> text) { return utf8_to_ustring(unescape_bytes(text).chars()); }
ustring url::unescape(slice<char16_t> text) { return unescape(to_utf8(text).chars()); }

// --- paths and file URLs ------------------------------------------------------------------------
namespace {

inline bool is_relative(slice<char> path) { return is_relative_path(utf8_to_ustring(path)); }

// "file://" URLs: the unescaped path, made absolute.
ustring local_path(slice<char> escaped) { return get_absolute_path(url::unescape(escaped)); }

// "home://" URLs: a relative path is taken from the running program's folder.
ustring home_path(slice<char> escaped) { return get_absolute_path(get_home_dir(url::unescape(escaped))); }

}  // namespace

string url::path_to_url(slice<char> path) {
  // Text that already is a file URL is returned untouched; escaping it again would turn "%20" into
  // "%2520".
  if (starts_with(path, "file://")) return string(path);
  const string escaped = escape_path(path);
  if (is_relative(path)) return escaped;
  return string(make_slice("file://"), escaped.chars());
}
string url::path_to_url(slice<char16_t> path) { return path_to_url(to_utf8(path).chars()); }

ustring url::file_url_to_path(slice<char> text) {
  // "file:///abs" names the local path "/abs": the slash after "file://" is
  // the root and stays.
  if (starts_with(text, "file:///")) return local_path(text(7));
  if (starts_with(text, "file://localhost/")) return local_path(text(16));
  if (starts_with(text, "file://")) return local_path(text(7));
  if (starts_with(text, "home://")) return home_path(text(7));
  // Text with none of these prefixes is taken as a plain path: it is neither unescaped nor made
  // absolute.
  return utf8_to_ustring(text);
}

ustring url::file_url_to_path(slice<char16_t> text) {
  if (starts_with(text, u"file://")) return local_path(to_utf8(text(7)).chars());
  if (starts_with(text, u"home://")) return home_path(to_utf8(text(7)).chars());
  return ustring(text);
}

}  // namespace tool
