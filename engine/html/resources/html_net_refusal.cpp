// The texts of the engine's network errors.
#include "engine/html/resources/html_net_refusal.h"

namespace html {

// Maps each rule to a string literal, which lives as long as the program, so callers may keep the
// pointer and must not free it. The switch has no default, which lets a compiler warn when a new
// enumerator gets no text here.
const char* refusal_text(net_refusal r) {
  switch (r) {
    case net_refusal::none: return "";
    case net_refusal::bad_url: return "the URL is not valid";
    case net_refusal::scheme: return "only http and https are fetched";
    case net_refusal::url_credentials: return "the URL holds credentials";
    case net_refusal::cross_origin: return "a same-origin request went to another origin";
    case net_refusal::cors_origin: return "the answer of another origin does not allow this origin (CORS)";
    case net_refusal::cors_credentials: return "the answer of another origin does not allow credentials (CORS)";
    case net_refusal::preflight: return "the preflight of another origin did not allow the request (CORS)";
    case net_refusal::redirect_url: return "a redirection named an invalid URL";
    case net_refusal::redirect_scheme: return "a redirection led elsewhere than http or https";
    case net_refusal::redirect_count: return "too many redirections";
    case net_refusal::redirect_credentials: return "a redirection to another origin named credentials";
    case net_refusal::redirect_preflight: return "a redirection sent a preflighted request to another origin";
  }
  // Reached only by a value that matches no enumerator, such as one cast from an integer; the
  // result is then empty, never null.
  return "";
}

}  // namespace html
