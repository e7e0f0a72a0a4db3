// The redirection rules both HTTP clients follow, as the Fetch standard
// has them, for every request and every kind of load (fetch, documents,
// frames, windows, style sheets, pictures, scripts):
// - 301, 302, 303, 307 and 308 with a Location redirect; without one the
//   answer is the redirection's own (a preflight follows none);
// - the Location is read against the URL that answered, as the URL
//   standard reads it; one it fails, or one that leads anywhere but http
//   or https ("ftp:", "file:", "data:", "this:", "home:", the engine's
//   own schemes), is a network error, and so is the 21st redirection:
//   content never arrives under a URL it did not come from;
// - 307 and 308 keep the method and the body; 301 and 302 turn a POST,
//   303 anything but GET and HEAD, into a bodiless GET without the body's
//   headers;
// - credentials (Authorization, Cookie, Proxy-Authorization) never follow
//   to another origin;
// - for requests under the origin rules (html_cors.h): the mode's rules
//   at the new origin (same-origin refused, cors checked from then on,
//   no-cors opaque), the origin "null" once a redirection leaves an origin
//   that was not the page's, credentials in a cross-origin Location
//   refused, and a preflighted request refused when it is sent to another
//   origin (the engine asks no second preflight).
// next_redirect changes the request for its next exchange (content_url
// the new URL, the method, the headers); the client then sends it again,
// with its body when `resend_body`. Any thread (the client's).
#pragma once

#include <cstdint>

#include "engine/html/resources/html_net_refusal.h"
#include "engine/tool/tl_slice.h"

namespace html {

class request;

constexpr int max_redirects = 20;

// 301, 302, 303, 307 and 308.
bool is_redirect_status(int32_t status);

enum class redirect_action : uint8_t {
  deliver,  // the response is the answer
  follow,   // send the request again to its new content_url
  refuse,   // a network error: refuse the request with `refusal`
};

struct redirect_step {
  redirect_action action = redirect_action::deliver;
  net_refusal refusal = net_refusal::none;
  bool resend_body = false;
};

// What a response of `status` whose Location is `location` (empty when it
// has none), answered from `current`, means for the request.
redirect_step next_redirect(request* rq, int32_t status, tool::slice<char> location, tool::slice<char> current);

}  // namespace html
