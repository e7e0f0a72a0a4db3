/*
 * Serves a load request from one source: the view if given, else the built-in hook for prefixed
 * urls, else the process-wide callback.
 */
#include "engine/html/html_request.h"

#include <atomic>

#include "engine/html/html_document.h"
#include "engine/html/html_globals.h"

namespace html {

request::request() = default;

request::request(const tool::string& u, int t) : url(u), type(t) {}

request::~request() = default;

namespace {
std::atomic<load_callback> process_loader{nullptr};
} // namespace

// Returns the callback it replaces, so a caller can put it back later.
load_callback set_load_callback(load_callback cb) { return process_loader.exchange(cb); }

bool load_data(request* rq, view* v) {
  if (!rq) return false;
  if (v) return v->request_data(rq);
  static const char builtin_prefix[] = "dravin:";
  if (rq->url.chars().starts_with(tool::make_slice(builtin_prefix))) {
    if (!builtin_resource_hook) return false;
    const tool::string name(rq->url.chars()(int(sizeof builtin_prefix - 1), rq->url.length()));
    rq->data = builtin_resource_hook(name);
    // An empty resource counts as a failed load.
    return rq->data.size() > 0;
  }
  // Read once, so the null test and the call use the same pointer even if another thread swaps it.
  const load_callback cb = process_loader.load();
  return cb && cb(rq);
}

} // namespace html
