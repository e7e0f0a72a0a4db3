// The redirection step of both HTTP clients.
#include "engine/html/resources/html_redirects.h"

#include "engine/html/resources/html_cors.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_request_headers.h"
#include "engine/tool/tl_web_url.h"

namespace html {

namespace {

// Builds the step for a network error; resend_body keeps its default false, since nothing is sent
// again.
redirect_step refused(net_refusal why) {
  redirect_step step;
  step.action = redirect_action::refuse;
  step.refusal = why;
  return step;
}

}  // namespace

bool is_redirect_status(int32_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

redirect_step next_redirect(request* rq, int32_t status, tool::slice<char> location, tool::slice<char> current) {
  // A default step means deliver, so a redirect status without a Location, or one that answers a
  // preflight, becomes the answer itself and the request stays unchanged.
  if (!is_redirect_status(status) || rq->preflight || !location.length) return redirect_step();
  tool::web_url base, next;
  if (!base.parse(current) || !next.parse(location, &base)) return refused(net_refusal::redirect_url);
  if (!(next.scheme == "http" || next.scheme == "https")) return refused(net_refusal::redirect_scheme);
  // The count lives in the request and so carries over from one exchange to the next; with a bound
  // of 20 the 20th redirection passes and the 21st is refused.
  if (++rq->redirects > max_redirects) return refused(net_refusal::redirect_count);
  const tool::string here = base.origin(), there = next.origin();
  // `leaves` compares the two ends of this hop, while `foreign` below compares the new URL with
  // the request's own origin. For a page at A, going from A to B makes both true; going back from
  // B to A makes only `leaves` true.
  const bool leaves = !same_origin(here.chars(), there.chars());

  if (rq->checks_origin) {
    const bool foreign = !same_origin(request_origin(rq).chars(), there.chars());
    if (next.has_credentials() &&
        (rq->tainting == response_tainting::cors || (rq->mode == request_mode::cors && foreign)))
      return refused(net_refusal::redirect_credentials);
    if (rq->mode == request_mode::same_origin && foreign) return refused(net_refusal::cross_origin);
    if (leaves && rq->mode == request_mode::cors && (rq->tainting == response_tainting::cors || foreign) &&
        (!is_cors_safelisted_method(rq->method.chars()) || cors_unsafe_header_names(rq->request_headers).size()))
      return refused(net_refusal::redirect_preflight);
    // leaving an origin that was not the page's taints the page's origin
    if (leaves && !same_origin(rq->origin.chars(), here.chars())) rq->tainted_origin = true;
    if (foreign) {
      if (rq->mode == request_mode::cors) rq->tainting = response_tainting::cors;
      if (rq->mode == request_mode::no_cors) rq->tainting = response_tainting::opaque;
    }
    if (rq->tainting == response_tainting::cors || !(rq->method == "GET" || rq->method == "HEAD"))
      rq->request_headers[tool::string("Origin")] = request_origin(rq);
  }

  // A PUT answered with 302 stays a PUT with its body; answered with 303 it becomes a GET.
  if (((status == 301 || status == 302) && rq->method == "POST") ||
      (status == 303 && !(rq->method == "GET" || rq->method == "HEAD"))) {
    rq->method = "GET";
    rq->params.clear();
    static const char* const body_headers[] = {"Content-Type", "Content-Length", "Content-Encoding", "Content-Language",
                                               "Content-Location"};
    for (const char* h : body_headers) remove_header_nocase(rq->request_headers, tool::make_slice(h));
  }
  // This stands outside the origin rules above, so a request that does not check origins loses
  // these headers too.
  if (leaves) {
    static const char* const credentials[] = {"Authorization", "Cookie", "Proxy-Authorization"};
    for (const char* h : credentials) remove_header_nocase(rq->request_headers, tool::make_slice(h));
  }
  rq->content_url = next.serialize();
  redirect_step step;
  step.action = redirect_action::follow;
  // The method is read after the rewrite above: a POST answered with 303 is a GET by now and gives
  // false, with 307 it is still a POST and gives true.
  step.resend_body = !(rq->method == "GET" || rq->method == "HEAD");
  return step;
}

}  // namespace html
