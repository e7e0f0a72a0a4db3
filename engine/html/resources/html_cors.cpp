// The origin rules of untrusted requesters: the gate before sending, the
// preflight, the CORS check and the filtered answer.
#include "engine/html/resources/html_cors.h"

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/resources/html_request_headers.h"
#include "engine/html/resources/html_trust.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_web_url.h"

namespace html {

namespace {

// The document a request is made for: the one it names, else its
// destination element's.
const document* requester_document(const request* rq) {
  // The document set on the request wins over the element's. The result is null when neither is
  // set, and begin_remote then names the origin "null".
  if (const document* d = rq->doc.ptr()) return d;
  if (const element* e = rq->dst.ptr()) return e->get_document();
  return nullptr;
}

// Header names are compared with any_case set, methods and "*" without it: a list holding "PATCH"
// does not cover "patch".
bool contains(const tool::array<tool::string>& items, tool::slice<char> s, bool any_case) {
  for (const tool::string& i : items)
    if (any_case ? same_name(i.chars(), s) : i.chars() == s) return true;
  return false;
}

tool::string trimmed(const tool::string& s) { return tool::string(tool::trim(s.chars())); }

// The CORS check: the answer allows the request's origin (or any, without
// credentials) and, with credentials, says so.
net_refusal cors_check(const request* rq, const header_list& headers) {
  tool::string allowed;
  if (!find_header(headers, tool::make_slice("Access-Control-Allow-Origin"), allowed)) return net_refusal::cors_origin;
  allowed = trimmed(allowed);
  const bool include = rq->credentials == credentials_mode::include;
  // This branch settles "*" for good: with credentials "include", even an
  // Access-Control-Allow-Credentials of "true" cannot make it pass.
  if (allowed == "*") return include ? net_refusal::cors_credentials : net_refusal::none;
  // The whole value must equal the origin, so a list of several origins fails. A tainted request
  // compares as "null" here.
  if (allowed != request_origin(rq)) return net_refusal::cors_origin;
  if (!include) return net_refusal::none;
  tool::string credentials;
  if (!find_header(headers, tool::make_slice("Access-Control-Allow-Credentials"), credentials) ||
      trimmed(credentials) != "true")
    return net_refusal::cors_credentials;
  return net_refusal::none;
}

}  // namespace

tool::string serialized_origin(tool::slice<char> url) {
  tool::web_url u;
  return u.parse(url) ? u.origin() : tool::string("null");
}

bool same_origin(tool::slice<char> a, tool::slice<char> b) {
  // Once a equals b, testing a alone covers both. "null" against "null" is false, so two pages
  // without a network origin stay foreign to each other.
  return a == b && !(a == tool::make_slice("null")) && a.length > 0;
}

tool::string request_origin(const request* rq) { return rq->tainted_origin ? tool::string("null") : rq->origin; }

net_refusal begin_remote(request* rq) {
  // This comes before every return, so trusted requesters lose these headers too.
  drop_framing_headers(rq->request_headers);
  const tool::url u(rq->fetch_url().chars());
  if (u.invalid) return net_refusal::bad_url;
  if (!(u.protocol == "http" || u.protocol == "https")) return net_refusal::scheme;
  if (requester_trust(rq) != trust::untrusted) return net_refusal::none;
  // A preflight leaves here because make_preflight has already set its rule fields and its Origin
  // header. Requests that return before the next line do not get checks_origin from this call, and
  // without it needs_preflight, check_response and finish_response let them pass.
  if (rq->mode == request_mode::plain || rq->preflight) return net_refusal::none;
  rq->checks_origin = true;
  // Filled only while empty, so a further call for the same request keeps the origin it first had.
  if (!rq->origin.length()) {
    const document* d = requester_document(rq);
    rq->origin = d ? serialized_origin(d->get_url().src.chars()) : tool::string("null");
  }
  if (u.username.length() || u.password.length()) return net_refusal::url_credentials;
  // A tainted request names "null", which same_origin never matches, so it counts as cross-origin
  // even when its URL is back at the page's own origin. Nothing here sets tainting back to basic:
  // once cors or opaque, the answer stays filtered.
  if (!same_origin(request_origin(rq).chars(), serialized_origin(u.src.chars()).chars())) {
    switch (rq->mode) {
      case request_mode::same_origin: return net_refusal::cross_origin;
      case request_mode::cors: rq->tainting = response_tainting::cors; break;
      case request_mode::no_cors: rq->tainting = response_tainting::opaque; break;
      case request_mode::plain: break;
    }
  }
  // A same-origin GET gets no Origin header here, nor does a no-cors GET to another origin, but a
  // POST gets one in either case.
  if (rq->tainting == response_tainting::cors || !(rq->method == "GET" || rq->method == "HEAD"))
    rq->request_headers[tool::string("Origin")] = request_origin(rq);
  return net_refusal::none;
}

bool needs_preflight(const request* rq) {
  // Valid only after begin_remote, which decides checks_origin and tainting. The preflight test
  // keeps a preflight from asking for one of its own.
  if (!rq->checks_origin || rq->preflight || rq->tainting != response_tainting::cors) return false;
  return !is_cors_safelisted_method(rq->method.chars()) || cors_unsafe_header_names(rq->request_headers).size() > 0;
}

tool::handle<request> make_preflight(request* rq) {
  const tool::slice<char> target = rq->fetch_url().chars();
  // The fragment is not part of what is asked: "/a?b#c" becomes "/a?b". Without a '#' the index is
  // negative and the whole URL is kept.
  const int hash = target.index_of('#');
  tool::handle<request> pre = new request(tool::string(hash < 0 ? target : target(0, hash)), REQUEST_DATA);
  pre->method = "OPTIONS";
  pre->doc = rq->doc;
  pre->trust_limit = rq->trust_limit;
  pre->mode = request_mode::cors;
  pre->credentials = rq->credentials;
  // Together with the cors tainting below, this makes check_response apply the CORS check to the
  // preflight's own answer.
  pre->checks_origin = true;
  pre->tainted_origin = rq->tainted_origin;
  pre->preflight = true;
  pre->origin = rq->origin;
  pre->tainting = response_tainting::cors;
  pre->no_cache = true;
  // its answer is never held back for a script's wait: the request it
  // asks for waits on it
  pre->wait = true;
  pre->request_headers[tool::string("Accept")] = tool::string("*/*");
  pre->request_headers[tool::string("Origin")] = request_origin(rq);
  pre->request_headers[tool::string("Access-Control-Request-Method")] = rq->method;
  // check_preflight builds its names with the same call, so the headers asked for are the ones
  // verified, as long as request_headers does not change in between.
  const tool::array<tool::string> names = cors_unsafe_header_names(rq->request_headers);
  if (names.size()) {
    tool::string joined;
    for (int i = 0; i < names.size(); ++i) {
      if (i) joined += ',';
      joined += names[i].chars();
    }
    pre->request_headers[tool::string("Access-Control-Request-Headers")] = joined;
  }
  return pre;
}

net_refusal check_preflight(const request* rq, const request* pre) {
  // These two causes are passed on as they are; any other failure of the preflight becomes
  // net_refusal::preflight.
  if (pre->refusal == net_refusal::cors_origin || pre->refusal == net_refusal::cors_credentials) return pre->refusal;
  if (!pre->succeeded) return net_refusal::preflight;
  const net_refusal allowed = cors_check(rq, pre->response_headers);
  if (allowed != net_refusal::none) return allowed;
  const bool wildcard = rq->credentials != credentials_mode::include;
  tool::string value;
  const tool::array<tool::string> methods =
      find_header(pre->response_headers, tool::make_slice("Access-Control-Allow-Methods"), value)
          ? header_list_items(value.chars())
          : tool::array<tool::string>();
  // A safelisted method needs no listing, so a GET passes even when the answer has no
  // Access-Control-Allow-Methods. With credentials "include", "*" is no wildcard and a PUT must be
  // listed by name.
  if (!is_cors_safelisted_method(rq->method.chars()) && !contains(methods, rq->method.chars(), false) &&
      !(wildcard && contains(methods, tool::make_slice("*"), false)))
    return net_refusal::preflight;
  value.clear();
  const tool::array<tool::string> headers =
      find_header(pre->response_headers, tool::make_slice("Access-Control-Allow-Headers"), value)
          ? header_list_items(value.chars())
          : tool::array<tool::string>();
  const bool any_header = wildcard && contains(headers, tool::make_slice("*"), false);
  // One uncovered name refuses the whole request. An explicit listing is tried before the
  // wildcard, which is how "authorization" can still pass.
  for (const tool::string& name : cors_unsafe_header_names(rq->request_headers)) {
    if (contains(headers, name.chars(), true)) continue;
    // Authorization is never covered by "*"
    if (any_header && !(name == "authorization")) continue;
    return net_refusal::preflight;
  }
  return net_refusal::none;
}

net_refusal check_response(const request* rq, const header_list& headers) {
  // An opaque answer is not checked here; finish_response empties it instead.
  if (!rq->checks_origin || rq->tainting != response_tainting::cors) return net_refusal::none;
  return cors_check(rq, headers);
}

void finish_response(request* rq) {
  // A preflight keeps its headers whole because check_preflight reads them.
  if (!rq->checks_origin || rq->preflight || rq->refusal != net_refusal::none) return;
  if (rq->tainting == response_tainting::opaque) {
    // the status stays for the engine (an answer came); the page reads 0
    rq->data.clear();
    rq->response_headers.clear();
    rq->mime_type.clear();
    rq->charset.clear();
    rq->content_length = tool::int_v();
    return;
  }
  header_list kept;
  tool::string exposed;
  const tool::array<tool::string> names =
      rq->tainting == response_tainting::cors &&
              find_header(rq->response_headers, tool::make_slice("Access-Control-Expose-Headers"), exposed)
          ? header_list_items(exposed.chars())
          : tool::array<tool::string>();
  const bool expose_all = rq->tainting == response_tainting::basic || (rq->credentials != credentials_mode::include &&
                                                                       contains(names, tool::make_slice("*"), false));
  for (int i = 0; i < rq->response_headers.size(); ++i) {
    const tool::slice<char> name = rq->response_headers.key(i).chars();
    // Tested before expose_all, so neither a same-origin answer nor a listing in
    // Access-Control-Expose-Headers lets cookies through.
    if (same_name(name, tool::make_slice("Set-Cookie")) || same_name(name, tool::make_slice("Set-Cookie2"))) continue;
    if (!expose_all && !is_cors_safelisted_response_header(name) && !contains(names, name, true)) continue;
    kept[rq->response_headers.key(i)] = rq->response_headers.value(i);
  }
  rq->response_headers = kept;
}

}  // namespace html
