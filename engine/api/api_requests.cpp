// The request table: a host reads and answers the engine's resource
// requests (html::request) through it. The request's address is its
// handle; the entries run on the caller's thread and take no lock, and a
// completion from another thread reaches the view through the request's
// own posted delivery.
#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/html/resources/html_request.h"
#include "engine/tool/tl_ustring.h"
#include "sdk/include/dravin_request_api.h"

namespace dravin::api {

namespace {

// The cast checks nothing, so each entry tests for null first, and the handle must name a request
// that is still alive. A host that keeps the handle past the current call needs its own reference
// (api_request_add_ref).
html::request* request_of(DV_HREQUEST rq) { return static_cast<html::request*>(rq); }

// The member pointer picks which string goes out, so the entries for url, content_url, mime_type
// and proxy_host share one null check and one way of calling the receiver. The text goes out as
// stored, with no conversion here.
uint32_t narrow_out(DV_HREQUEST rq, dv_char_receiver rcv, void* param, const tool::string html::request::*field) {
  if (!rq || !rcv) return DV_REQUEST_BAD_PARAMETER;
  hand_out<char>(rcv, param, (request_of(rq)->*field).chars());
  return DV_REQUEST_OK;
}

// The reader is a plain function pointer, so the lambdas passed in must capture nothing. The out
// value is written only after both checks pass; on a bad parameter the caller's variable keeps
// what it had.
uint32_t count_out(DV_HREQUEST rq, uint32_t* out, uint32_t (*count)(const html::request&)) {
  if (!rq || !out) return DV_REQUEST_BAD_PARAMETER;
  *out = count(*request_of(rq));
  return DV_REQUEST_OK;
}

// The name (key) or value of the n-th parameter.
uint32_t parameter_out(DV_HREQUEST rq, uint32_t n, dv_wchar_receiver rcv, void* param, bool value) {
  if (!rq || !rcv) return DV_REQUEST_BAD_PARAMETER;
  const html::request* r = request_of(rq);
  // The index is compared unsigned, before it is narrowed to int. With 2 parameters, 0 and 1 pass
  // and 2 is out of range; 4294967295 is refused here as well instead of turning into -1 in the
  // subscript.
  if (n >= uint32_t(r->params.size())) return DV_REQUEST_OUT_OF_RANGE;
  const tool::pair<tool::ustring, tool::ustring>& p = r->params[int(n)];
  hand_out<char16_t>(rcv, param, (value ? p.second : p.first).chars());
  return DV_REQUEST_OK;
}

// The name or value of the n-th header, converted to UTF-16.
uint32_t header_out(DV_HREQUEST rq, uint32_t n, dv_wchar_receiver rcv, void* param, bool response, bool value) {
  if (!rq || !rcv) return DV_REQUEST_BAD_PARAMETER;
  const html::header_list& h = response ? request_of(rq)->response_headers : request_of(rq)->request_headers;
  if (n >= uint32_t(h.size())) return DV_REQUEST_OUT_OF_RANGE;
  // The converted text is a local that ends with this call, so a receiver must copy whatever it
  // wants to keep.
  const tool::ustring text = tool::utf8_to_ustring((value ? h.value(int(n)) : h.key(int(n))).chars());
  hand_out<char16_t>(rcv, param, text.chars());
  return DV_REQUEST_OK;
}

// The reverse of header_out: name and value come in as UTF-16 and are stored as UTF-8. Null is
// refused for either, while an empty string passes the check.
uint32_t set_header(DV_HREQUEST rq, const dv_wchar* name, const dv_wchar* value, bool response) {
  if (!rq || !name || !value) return DV_REQUEST_BAD_PARAMETER;
  html::header_list& h = response ? request_of(rq)->response_headers : request_of(rq)->request_headers;
  h[tool::to_utf8(wide_slice(name))] = tool::to_utf8(wide_slice(value));
  return DV_REQUEST_OK;
}

uint32_t finish(DV_HREQUEST rq, uint32_t status, const uint8_t* data, uint32_t length, bool succeeded) {
  if (!rq) return DV_REQUEST_BAD_PARAMETER;
  html::request* r = request_of(rq);
  // The bytes go in before complete or fail runs; pushed afterwards, they would be absent while
  // the completion is handled. Null data skips the step and leaves the body gathered so far as it
  // is, whatever the length says.
  if (data) r->data.push(tool::slice<unsigned char>(data, length));
  if (succeeded)
    r->complete(int32_t(status));
  else
    r->fail(int32_t(status));
  return DV_REQUEST_OK;
}

uint32_t api_request_add_ref(DV_HREQUEST rq) {
  if (!rq) return DV_REQUEST_BAD_PARAMETER;
  // Each successful call has to be matched by one api_request_release, or the request never ends.
  request_of(rq)->add_ref();
  return DV_REQUEST_OK;
}

uint32_t api_request_release(DV_HREQUEST rq) {
  if (!rq) return DV_REQUEST_BAD_PARAMETER;
  // This may be the last reference, so the caller must not use the handle again unless it holds
  // another one.
  request_of(rq)->release();
  return DV_REQUEST_OK;
}

uint32_t api_request_get_url(DV_HREQUEST rq, dv_char_receiver rcv, void* param) {
  return narrow_out(rq, rcv, param, &html::request::url);
}

uint32_t api_request_get_content_url(DV_HREQUEST rq, dv_char_receiver rcv, void* param) {
  return narrow_out(rq, rcv, param, &html::request::content_url);
}

// Unlike the other text entries this one hands back a pointer and calls no receiver. It points
// into the request's own string, so it holds only while the request lives and its method is
// unchanged; an empty method gives the literal "GET" instead.
uint32_t api_request_get_request_type(DV_HREQUEST rq, const char** method) {
  if (!rq || !method) return DV_REQUEST_BAD_PARAMETER;
  const tool::string& m = request_of(rq)->method;
  *method = m.length() ? m.c_str() : "GET";
  return DV_REQUEST_OK;
}

// Not a count, but a single number with the same checks, so it goes through count_out.
uint32_t api_request_get_requested_data_type(DV_HREQUEST rq, uint32_t* data_type) {
  return count_out(rq, data_type, [](const html::request& r) { return uint32_t(r.data_type); });
}

// The received type is text (the MIME type), whereas the requested type above is a number.
uint32_t api_request_get_received_data_type(DV_HREQUEST rq, dv_char_receiver rcv, void* param) {
  return narrow_out(rq, rcv, param, &html::request::mime_type);
}

uint32_t api_request_get_parameter_count(DV_HREQUEST rq, uint32_t* count) {
  return count_out(rq, count, [](const html::request& r) { return uint32_t(r.params.size()); });
}

uint32_t api_request_get_nth_parameter_name(DV_HREQUEST rq, uint32_t n, dv_wchar_receiver rcv, void* param) {
  return parameter_out(rq, n, rcv, param, false);
}

uint32_t api_request_get_nth_parameter_value(DV_HREQUEST rq, uint32_t n, dv_wchar_receiver rcv, void* param) {
  return parameter_out(rq, n, rcv, param, true);
}

// Both out pointers are required, even from a host that wants just one of the times.
uint32_t api_request_get_times(DV_HREQUEST rq, uint32_t* started, uint32_t* ended) {
  if (!rq || !started || !ended) return DV_REQUEST_BAD_PARAMETER;
  *started = uint32_t(request_of(rq)->start_time);
  *ended = uint32_t(request_of(rq)->end_time);
  return DV_REQUEST_OK;
}

uint32_t api_request_get_request_header_count(DV_HREQUEST rq, uint32_t* count) {
  return count_out(rq, count, [](const html::request& r) { return uint32_t(r.request_headers.size()); });
}

// The two flags of header_out are response, then value: false, false is a request header's name,
// and true, true is a response header's value.
uint32_t api_request_get_nth_request_header_name(DV_HREQUEST rq, uint32_t n, dv_wchar_receiver rcv, void* param) {
  return header_out(rq, n, rcv, param, false, false);
}

uint32_t api_request_get_nth_request_header_value(DV_HREQUEST rq, uint32_t n, dv_wchar_receiver rcv, void* param) {
  return header_out(rq, n, rcv, param, false, true);
}

uint32_t api_request_get_response_header_count(DV_HREQUEST rq, uint32_t* count) {
  return count_out(rq, count, [](const html::request& r) { return uint32_t(r.response_headers.size()); });
}

uint32_t api_request_get_nth_response_header_name(DV_HREQUEST rq, uint32_t n, dv_wchar_receiver rcv, void* param) {
  return header_out(rq, n, rcv, param, true, false);
}

uint32_t api_request_get_nth_response_header_value(DV_HREQUEST rq, uint32_t n, dv_wchar_receiver rcv, void* param) {
  return header_out(rq, n, rcv, param, true, true);
}

// A negative status leaves as its 32-bit pattern: -1 would arrive as 4294967295.
uint32_t api_request_get_completion_status(DV_HREQUEST rq, uint32_t* state, uint32_t* status) {
  if (!rq || !state || !status) return DV_REQUEST_BAD_PARAMETER;
  *state = uint32_t(request_of(rq)->state());
  *status = uint32_t(request_of(rq)->status);
  return DV_REQUEST_OK;
}

// Reads proxy_host, while api_request_set_text_field writes charset: the two are not a getter and
// setter of one field.
uint32_t api_request_get_text_field(DV_HREQUEST rq, dv_char_receiver rcv, void* param) {
  return narrow_out(rq, rcv, param, &html::request::proxy_host);
}

uint32_t api_request_get_number_field(DV_HREQUEST rq, int32_t* value) {
  if (!rq || !value) return DV_REQUEST_BAD_PARAMETER;
  *value = request_of(rq)->proxy_port._v;
  return DV_REQUEST_OK;
}

uint32_t api_request_set_succeeded(DV_HREQUEST rq, uint32_t status, const uint8_t* data, uint32_t length) {
  return finish(rq, status, data, length, true);
}

// A failure may carry a body too, such as the page sent with a 404; it is added just as for a
// success.
uint32_t api_request_set_failed(DV_HREQUEST rq, uint32_t status, const uint8_t* data, uint32_t length) {
  return finish(rq, status, data, length, false);
}

// Null data is a bad parameter here even with length 0, unlike in finish. Adding a chunk does not
// complete the request; one of the two entries above does that.
uint32_t api_request_append_data_chunk(DV_HREQUEST rq, const uint8_t* data, uint32_t length) {
  if (!rq || !data) return DV_REQUEST_BAD_PARAMETER;
  request_of(rq)->append_data(tool::slice<unsigned char>(data, length));
  return DV_REQUEST_OK;
}

uint32_t api_request_set_request_header(DV_HREQUEST rq, const dv_wchar* name, const dv_wchar* value) {
  return set_header(rq, name, value, false);
}

uint32_t api_request_set_response_header(DV_HREQUEST rq, const dv_wchar* name, const dv_wchar* value) {
  return set_header(rq, name, value, true);
}

// Replaces the field that api_request_get_received_data_type reads.
uint32_t api_request_set_received_data_type(DV_HREQUEST rq, const char* mime_type) {
  if (!rq || !mime_type) return DV_REQUEST_BAD_PARAMETER;
  request_of(rq)->mime_type = tool::string(mime_type);
  return DV_REQUEST_OK;
}

uint32_t api_request_set_text_field(DV_HREQUEST rq, const char* charset) {
  if (!rq || !charset) return DV_REQUEST_BAD_PARAMETER;
  request_of(rq)->charset = tool::string(charset);
  return DV_REQUEST_OK;
}

uint32_t api_request_get_data(DV_HREQUEST rq, dv_byte_receiver rcv, void* param) {
  if (!rq || !rcv) return DV_REQUEST_BAD_PARAMETER;
  const tool::array<unsigned char>& d = request_of(rq)->data;
  // The receiver is called for an empty body too, with size 0, so it should go by the length and
  // not the pointer. The bytes are the request's own array: adding data to the same request from
  // inside the receiver could move them.
  rcv(d.head(), uint32_t(d.size()), param);
  return DV_REQUEST_OK;
}

// A host finds an entry by its position, so the order must match the members of dv_request_api.
// Many neighbours share a signature (slots 2 and 3, or 20 and 21), so swapping them would still
// compile and quietly call the wrong entry.
const dv_request_api request_table = {
    &api_request_add_ref,                        // 0
    &api_request_release,                        // 1
    &api_request_get_url,                        // 2
    &api_request_get_content_url,                // 3
    &api_request_get_request_type,               // 4
    &api_request_get_requested_data_type,        // 5
    &api_request_get_received_data_type,         // 6
    &api_request_get_parameter_count,            // 7
    &api_request_get_nth_parameter_name,         // 8
    &api_request_get_nth_parameter_value,        // 9
    &api_request_get_times,                      // 10
    &api_request_get_request_header_count,       // 11
    &api_request_get_nth_request_header_name,    // 12
    &api_request_get_nth_request_header_value,   // 13
    &api_request_get_response_header_count,      // 14
    &api_request_get_nth_response_header_name,   // 15
    &api_request_get_nth_response_header_value,  // 16
    &api_request_get_completion_status,          // 17
    &api_request_get_text_field,                 // 18
    &api_request_get_number_field,               // 19
    &api_request_set_succeeded,                  // 20
    &api_request_set_failed,                     // 21
    &api_request_append_data_chunk,              // 22
    &api_request_set_request_header,             // 23
    &api_request_set_response_header,            // 24
    &api_request_set_received_data_type,         // 25
    &api_request_set_text_field,                 // 26
    &api_request_get_data,                       // 27
};

}  // namespace

// The table has static storage: every call gives the same pointer, and the caller must not free
// it.
const void* api_get_request_api(void) { return &request_table; }

}  // namespace dravin::api
