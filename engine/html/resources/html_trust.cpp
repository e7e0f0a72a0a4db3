#include "engine/html/resources/html_trust.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_url.h"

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

// The numbers of the origins met so far: 0 and 1 are no origin and the
// application's party, texts count from 2, and opaque origins (never looked
// up) from the top down, so that the two never meet.
struct origin_table {
  std::mutex lock;
  tool::hash_table<tool::string, origin_id> numbers{16};
  origin_id next = 2;
};

origin_table& origins() {
  static origin_table* table = new origin_table;  // lives as long as the process, for late users
  return *table;
}

origin_id new_opaque_origin() {
  static std::atomic<origin_id> next{0xFFFFFFFFu};
  return next.fetch_sub(1, std::memory_order_relaxed);
}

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

origin_id url_origin(tool::slice<char> url) {
  if (has_no_content_of_its_own(url)) return no_origin;
  const tool::url u(url);
  if (!u.has_host_and_port() || !u.protocol.length()) return new_opaque_origin();
  const tool::string text = u.origin();
  origin_table& t = origins();
  const std::lock_guard<std::mutex> held(t.lock);
  origin_id id = 0;
  if (t.numbers.find(text, id)) return id;
  id = t.next++;
  t.numbers[text] = id;
  return id;
}

origin_id content_origin(tool::slice<char> url, origin_id maker) {
  if (!has_no_content_of_its_own(url)) return url_origin(url);
  return maker != no_origin ? maker : new_opaque_origin();
}

origin_id document_origin(const document* d) { return d ? d->origin : application_party; }

origin_id requester_origin(const request* rq) {
  if (!rq) return application_party;
  if (const document* d = rq->doc.ptr()) return d->origin;
  if (const element* e = rq->dst.ptr())
    if (const document* d = e->get_document()) return d->origin;
  return application_party;
}

origin_id document_party(const document* d) {
  if (!d || d->trust_level == trust::trusted) return application_party;
  return d->origin;
}

uint32_t script_features_of(trust t) { return t == trust::trusted ? tool::runtime_features : 0; }

}  // namespace html
