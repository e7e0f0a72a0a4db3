// html::net_refusal: the network errors the engine's own request rules
// raise (html_cors.h, html_redirects.h), beside those of the connection
// itself.
//
// A refused request ends failed through request::refuse: its status is
// FAILURE_REFUSED (html_request.h), its `refusal` names the rule, and nothing of an answer
// it may have received is kept (no body, no headers). A refusal happens
// before anything is sent (a URL that is not a valid http or https one, a
// same-origin request to another origin), at a response's headers (an
// answer of another origin that does not allow the page), at a
// redirection (a Location that leads anywhere but http or https, one
// redirection too many) or when a preflight's answer comes back.
#pragma once

#include <cstdint>

namespace html {

enum class net_refusal : uint8_t {
  none,
  bad_url,               // a network URL the URL standard fails (a port above 65535, a bad host)
  scheme,                // a URL with a host under a scheme other than http and https
  url_credentials,       // a page's script request to a URL holding a user name or password
  cross_origin,          // a same-origin request to another origin
  cors_origin,           // another origin's answer names neither the page's origin nor "*"
  cors_credentials,      // ... and credentials were included: "*" or no "Access-Control-Allow-Credentials: true"
  preflight,             // the preflight failed, or its answer allows neither the method nor every header
  redirect_url,          // a Location the URL standard fails
  redirect_scheme,       // a redirection to anything but http or https
  redirect_count,        // more than max_redirects redirections
  redirect_credentials,  // a cross-origin script request redirected to a URL holding credentials
  redirect_preflight,    // a preflighted request redirected to another origin
};

// What the refusal says, for the page's error message ("" for none).
const char* refusal_text(net_refusal r);

}  // namespace html
