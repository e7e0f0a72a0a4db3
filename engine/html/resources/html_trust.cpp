#include "engine/html/resources/html_trust.h"

#include <cstring>

#include "engine/tool/tl_sysinfo.h"

namespace html {

namespace {

bool starts_with_nocase(tool::slice<char> s, const char* prefix) {
  const size_t n = strlen(prefix);
  if (s.length < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s.start[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

} // namespace

bool is_trusted_url(tool::slice<char> url) {
  if (url.length == 0) return true;
  // a bare absolute path names a local file
  if (url.start[0] == '/') return true;
  // the archive's own prefix only: "this://" with another host is not the app
  static const char* const trusted[] = {"file:", "home:", "this://app/", "dravin:"};
  for (const char* p : trusted)
    if (starts_with_nocase(url, p)) return true;
  return false;
}

uint32_t script_features_of(tool::slice<char> url) { return is_trusted_url(url) ? tool::runtime_features : 0; }

} // namespace html
