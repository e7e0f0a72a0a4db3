#include "engine/html/resources/html_trust.h"

#include <cstring>

#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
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

// Text handed over without an address, and "about:" pages, carry only what
// their maker put there.
bool has_no_content_of_its_own(tool::slice<char> url) { return url.length == 0 || starts_with_nocase(url, "about:"); }

}  // namespace

bool is_trusted_url(tool::slice<char> url) {
  if (has_no_content_of_its_own(url)) return false;
  // a bare absolute path names a local file
  if (url.start[0] == '/') return true;
  // the archive's own prefix only: "this://" with another host is not the app
  static const char* const trusted_prefixes[] = {"file:", "home:", "this://app/", "dravin:"};
  for (const char* p : trusted_prefixes)
    if (starts_with_nocase(url, p)) return true;
  return false;
}

trust content_trust(tool::slice<char> url, trust maker) {
  if (has_no_content_of_its_own(url)) return maker;
  return lowest(is_trusted_url(url) ? trust::trusted : trust::untrusted, maker);
}

trust document_trust(const document* d) { return d ? d->trust_level : trust::trusted; }

trust requester_trust(const request* rq) {
  if (!rq) return trust::trusted;
  trust t = lowest(rq->trust_limit, document_trust(rq->doc.ptr()));
  if (const element* e = rq->dst.ptr()) t = lowest(t, document_trust(e->get_document()));
  return t;
}

bool is_local_file_url(tool::slice<char> url) {
  if (url.length && url.start[0] == '/') return true;
  return starts_with_nocase(url, "file:") || starts_with_nocase(url, "home:");
}

bool is_application_url(tool::slice<char> url) {
  return is_local_file_url(url) || starts_with_nocase(url, "this:") || starts_with_nocase(url, "res:");
}

uint32_t script_features_of(trust t) { return t == trust::trusted ? tool::runtime_features : 0; }

}  // namespace html
