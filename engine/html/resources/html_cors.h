// The origin rules of requests made for a page the engine does not trust
// (html_trust.h): what such a page sends, and what it reads of another
// origin's answer, as the Fetch standard has it (CORS).
//
// The pump applies them when it hands a request to an HTTP client
// (begin_remote), both clients at the headers of every response
// (check_response) and the pump again when the request is delivered
// (finish_response). Requests of trusted requesters (the application's
// own pages and the host) keep what they set and read every origin, as
// an application may mean them to: for them only the URL and the framing
// rules hold (a valid http or https URL; Content-Length and
// Transfer-Encoding are the client's).
//
// For an untrusted requester (the headers a page may set are filtered
// where it sets them, by the script's Request: html_request_headers.h):
// - a request in a script's mode (cors, no-cors, same-origin: fetch and
//   Image.load) names the page's origin (the document's URL's, "null" for
//   one without a network origin; "null" too once a redirection has
//   tainted it) and must not hold credentials in its URL;
// - same-origin: another origin is refused (also after a redirection);
// - cors: another origin's answers, redirections included, must name the
//   page's origin or "*" in Access-Control-Allow-Origin ("*" is not
//   enough, and Access-Control-Allow-Credentials must be "true", with
//   credentials "include"), or the request fails without reading the body;
//   a method other than GET, HEAD and POST or a header that is not
//   safelisted first asks the server with an OPTIONS preflight, whose
//   answer must allow the origin, the method and every such header
//   (Access-Control-Allow-Methods, -Headers; "*" without credentials);
//   the page reads only the safelisted response headers and those of
//   Access-Control-Expose-Headers;
// - no-cors: another origin's answer is opaque: no headers, no body, no
//   progress (the page reads status 0).
// The engine keeps no cookies or HTTP authentication of its own, so the
// credentials mode changes only what the answers must allow.
//
// Everything here runs on the thread of the view, but check_response,
// which runs on the client's thread and reads only the request's rule
// fields, fixed before the request was sent.
#pragma once

#include "engine/html/resources/html_net_refusal.h"
#include "engine/html/resources/html_request.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

// The serialized origin of a URL: "scheme://host[:port]" for http, https,
// ws, wss and ftp URLs (the default port left out), "null" for others.
tool::string serialized_origin(tool::slice<char> url);
// Two origins that are the same and not opaque.
bool same_origin(tool::slice<char> a, tool::slice<char> b);
// The origin a request names in its Origin header: its page's, "null"
// once tainted.
tool::string request_origin(const request* rq);

// The pump's gate before a client sends the request (see above): drops
// the framing headers, fixes the rule fields, sets the Origin header. A
// refusal means the request must not be sent.
net_refusal begin_remote(request* rq);
// Whether the request asks another origin's leave with a preflight first.
bool needs_preflight(const request* rq);
// The OPTIONS request that asks for it: Origin,
// Access-Control-Request-Method and, when there are such headers,
// Access-Control-Request-Headers (the names, lower case, sorted, joined by
// ","). It follows no redirection.
tool::handle<request> make_preflight(request* rq);
// The preflight's verdict on the request, once the preflight is done.
net_refusal check_preflight(const request* rq, const request* preflight);
// The CORS check of one response's headers (any client thread).
net_refusal check_response(const request* rq, const header_list& headers);
// What the page reads of a delivered request: the filtered headers of a
// cors answer, nothing of an opaque one, no Set-Cookie of any.
void finish_response(request* rq);

}  // namespace html
