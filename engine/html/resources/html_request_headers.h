// The request and response header rules of the Fetch standard, as the
// engine applies them to what a page asks for: which request headers a
// page may not set (the engine or the connection owns them), which ones
// and which methods another origin accepts without a preflight, and which
// response headers a page of another origin reads.
//
// Names compare without regard to ASCII case. Pure functions of their
// arguments; any thread.
#pragma once

#include "engine/html/resources/html_request.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

// The forbidden request headers: Accept-Charset, Accept-Encoding,
// Access-Control-Request-Headers, Access-Control-Request-Method,
// Connection, Content-Length, Cookie, Cookie2, Date, DNT, Expect, Host,
// Keep-Alive, Origin, Referer, Set-Cookie, TE, Trailer, Transfer-Encoding,
// Upgrade, Via, any name starting "Proxy-" or "Sec-", and X-HTTP-Method,
// X-HTTP-Method-Override and X-Method-Override when their value names a
// forbidden method.
bool is_forbidden_request_header(tool::slice<char> name, tool::slice<char> value);
// CONNECT, TRACE and TRACK.
bool is_forbidden_method(tool::slice<char> method);
// GET, HEAD and POST (exact: the engine writes methods upper case).
bool is_cors_safelisted_method(tool::slice<char> method);

// Takes Content-Length and Transfer-Encoding out, whoever set them: the
// client frames the body it sends, and a second or wrong length would end
// the message elsewhere than the body does.
void drop_framing_headers(header_list& headers);

// Whether another origin takes the header without a preflight: Accept,
// Accept-Language, Content-Language and Content-Type with values of the
// safe bytes and, for Content-Type, the form, multipart and plain-text
// types; each at most 128 bytes.
bool is_cors_safelisted_request_header(tool::slice<char> name, tool::slice<char> value);
// The names, lower case, sorted and each once, of the headers that are
// not safelisted (all of them once the safelisted values pass 1024 bytes
// together); forbidden ones are the engine's own and count for neither.
tool::array<tool::string> cors_unsafe_header_names(const header_list& headers);

// Cache-Control, Content-Language, Content-Length, Content-Type, Expires,
// Last-Modified and Pragma: what a page reads of another origin's answer
// without Access-Control-Expose-Headers.
bool is_cors_safelisted_response_header(tool::slice<char> name);

// The value of the header named without regard to case; false when absent.
bool find_header(const header_list& headers, tool::slice<char> name, tool::string& value);
// Removes every header of that name, whatever its case.
void remove_header_nocase(header_list& headers, tool::slice<char> name);
// The items of a comma-separated header value, trimmed, empty ones left out.
tool::array<tool::string> header_list_items(tool::slice<char> value);
// ASCII case-insensitive equality.
bool same_name(tool::slice<char> a, tool::slice<char> b);

}  // namespace html
