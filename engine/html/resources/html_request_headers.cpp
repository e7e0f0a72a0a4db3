// Request and response header rules of the Fetch standard.
#include "engine/html/resources/html_request_headers.h"

#include <cstring>

#include "engine/tool/tl_sort.h"

namespace html {

namespace {

// Folds only A to Z and leaves every other byte as it is, so name comparisons depend on neither
// the locale nor bytes above 0x7F.
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The length test comes first, so the cut to the prefix's length stays inside the text; a name
// equal to the bare prefix matches too.
bool starts_nocase(tool::slice<char> s, const char* prefix) {
  const tool::slice<char> p = tool::make_slice(prefix);
  return s.length >= p.length && same_name(tool::slice<char>(s.start, p.length), p);
}

// The list must end with a null pointer, which is the only thing that stops the loop.
bool is_one_of(tool::slice<char> name, const char* const* names) {
  for (const char* const* n = names; *n; ++n)
    if (same_name(name, tool::make_slice(*n))) return true;
  return false;
}

// Bytes no safelisted value holds.
bool is_cors_unsafe_byte(unsigned char c) {
  // Tab is the one control character let through, and bytes from 0x80 up pass as well.
  return (c < 0x20 && c != '\t') || c == '"' || c == '(' || c == ')' || c == ':' || c == '<' || c == '>' || c == '?' ||
         c == '@' || c == '[' || c == '\\' || c == ']' || c == '{' || c == '}' || c == 0x7F;
}

// Narrows the view without copying, so the result points into the caller's text; a value of blanks
// alone comes back with length zero.
tool::slice<char> trimmed(tool::slice<char> s) {
  while (s.length && (s.start[0] == ' ' || s.start[0] == '\t')) {
    ++s.start;
    --s.length;
  }
  while (s.length && (s.start[s.length - 1] == ' ' || s.start[s.length - 1] == '\t')) --s.length;
  return s;
}

}  // namespace

bool same_name(tool::slice<char> a, tool::slice<char> b) {
  if (a.length != b.length) return false;
  for (uint32_t i = 0; i < a.length; ++i)
    if (lower(a.start[i]) != lower(b.start[i])) return false;
  return true;
}

bool is_forbidden_method(tool::slice<char> method) {
  static const char* const names[] = {"CONNECT", "TRACE", "TRACK", nullptr};
  return is_one_of(method, names);
}

bool is_cors_safelisted_method(tool::slice<char> method) {
  return method == tool::make_slice("GET") || method == tool::make_slice("HEAD") || method == tool::make_slice("POST");
}

// The value matters only for the method-override names: "X-HTTP-Method-Override: PUT" is allowed,
// while "GET, trace" is split into two items and the second, matched without case, forbids the
// header.
bool is_forbidden_request_header(tool::slice<char> name, tool::slice<char> value) {
  static const char* const names[] = {"accept-charset",
                                      "accept-encoding",
                                      "access-control-request-headers",
                                      "access-control-request-method",
                                      "connection",
                                      "content-length",
                                      "cookie",
                                      "cookie2",
                                      "date",
                                      "dnt",
                                      "expect",
                                      "host",
                                      "keep-alive",
                                      "origin",
                                      "referer",
                                      "set-cookie",
                                      "te",
                                      "trailer",
                                      "transfer-encoding",
                                      "upgrade",
                                      "via",
                                      nullptr};
  if (is_one_of(name, names) || starts_nocase(name, "proxy-") || starts_nocase(name, "sec-")) return true;
  static const char* const overrides[] = {"x-http-method", "x-http-method-override", "x-method-override", nullptr};
  if (!is_one_of(name, overrides)) return false;
  for (const tool::string& m : header_list_items(value))
    if (is_forbidden_method(m.chars())) return true;
  return false;
}

void drop_framing_headers(header_list& headers) {
  remove_header_nocase(headers, tool::make_slice("Content-Length"));
  remove_header_nocase(headers, tool::make_slice("Transfer-Encoding"));
}

bool is_cors_safelisted_request_header(tool::slice<char> name, tool::slice<char> value) {
  // The limit holds for every name and is tested before it: 128 bytes may still pass, 129 never
  // do.
  if (value.length > 128) return false;
  if (same_name(name, tool::make_slice("accept"))) {
    for (char c : value)
      if (is_cors_unsafe_byte((unsigned char)c)) return false;
    return true;
  }
  // The language headers list what is allowed rather than what is not, so they are stricter than
  // Accept: an underscore, a slash or a tab already fails.
  if (same_name(name, tool::make_slice("accept-language")) || same_name(name, tool::make_slice("content-language"))) {
    for (char c : value) {
      const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ' ||
                      c == '*' || c == ',' || c == '-' || c == '.' || c == ';' || c == '=';
      if (!ok) return false;
    }
    return true;
  }
  if (same_name(name, tool::make_slice("content-type"))) {
    // The whole value is checked, parameters included: "text/plain; charset=utf-8" passes and is
    // then judged as "text/plain", while the same value with quotes around utf-8 fails here.
    for (char c : value)
      if (is_cors_unsafe_byte((unsigned char)c)) return false;
    // the essence: the type and subtype before any parameter
    const int semi = value.index_of(';');
    const tool::slice<char> essence = trimmed(semi < 0 ? value : value(0, semi));
    return same_name(essence, tool::make_slice("application/x-www-form-urlencoded")) ||
           same_name(essence, tool::make_slice("multipart/form-data")) ||
           same_name(essence, tool::make_slice("text/plain"));
  }
  return false;
}

// Works in two passes: the first collects the unsafe names and adds up the sizes of the safelisted
// values, and the second runs only when that sum is too large, replacing the list with every name
// that is not forbidden.
tool::array<tool::string> cors_unsafe_header_names(const header_list& headers) {
  tool::array<tool::string> names;
  uint32_t safelisted_size = 0;
  for (int i = 0; i < headers.size(); ++i) {
    // the engine's own headers (Origin, Accept-Encoding, ...) ask nobody
    if (is_forbidden_request_header(headers.key(i).chars(), headers.value(i).chars())) continue;
    if (is_cors_safelisted_request_header(headers.key(i).chars(), headers.value(i).chars()))
      safelisted_size += uint32_t(headers.value(i).length());
    else
      names.push(headers.key(i));
  }
  // Only value bytes count, not names: eight values of 128 bytes make exactly 1024 and stay off
  // the list, and one byte more puts them all on it.
  if (safelisted_size > 1024) {
    names.clear();
    for (int i = 0; i < headers.size(); ++i)
      if (!is_forbidden_request_header(headers.key(i).chars(), headers.value(i).chars())) names.push(headers.key(i));
  }
  // Lower-casing has to come before the sort, so that "X-A" and "x-a" become equal texts and end
  // up side by side.
  for (tool::string& n : names) n.to_lower();
  tool::quick_sort(names.head(), names.size(),
                   [](const tool::string& a, const tool::string& b) { return strcmp(a.c_str(), b.c_str()) < 0; });
  tool::array<tool::string> once;
  // Comparing with the last name kept is enough to drop duplicates because the names are sorted.
  for (const tool::string& n : names)
    if (!once.size() || once.last() != n) once.push(n);
  return once;
}

bool is_cors_safelisted_response_header(tool::slice<char> name) {
  static const char* const names[] = {"cache-control", "content-language", "content-length", "content-type",
                                      "expires",       "last-modified",    "pragma",         nullptr};
  return is_one_of(name, names);
}

// Takes the first match in list order and leaves the caller's string untouched when there is none.
bool find_header(const header_list& headers, tool::slice<char> name, tool::string& value) {
  for (int i = 0; i < headers.size(); ++i)
    if (same_name(headers.key(i).chars(), name)) {
      value = headers.value(i);
      return true;
    }
  return false;
}

// Looks for the name first, so a list without it is not rebuilt; otherwise the other headers are
// copied in order to a new list that replaces the old one.
void remove_header_nocase(header_list& headers, tool::slice<char> name) {
  bool found = false;
  for (int i = 0; i < headers.size() && !found; ++i) found = same_name(headers.key(i).chars(), name);
  if (!found) return;
  header_list kept;
  for (int i = 0; i < headers.size(); ++i)
    if (!same_name(headers.key(i).chars(), name)) kept[headers.key(i)] = headers.value(i);
  headers = kept;
}

// Each item is an own copy, so the result may outlive the value: "a, ,b" gives "a" and "b", and an
// empty or blank value gives an empty array.
tool::array<tool::string> header_list_items(tool::slice<char> value) {
  tool::array<tool::string> out;
  tool::slice<char> rest = value;
  while (rest.length) {
    const int comma = rest.index_of(',');
    const tool::slice<char> item = trimmed(comma < 0 ? rest : rest(0, comma));
    if (item.length) out.push(tool::string(item));
    if (comma < 0) break;
    // Each turn drops at least the comma, so the loop ends; after a trailing comma nothing is left
    // and no empty item is added.
    rest = rest(comma + 1, int(rest.length));
  }
  return out;
}

}  // namespace html
