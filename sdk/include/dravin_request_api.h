/* The engine's request table: what a host or an extension reads of a
 * resource request the engine hands it (DV_LOAD_DATA, dravin_callbacks.h)
 * and how it answers it.
 *
 * A program obtains the table with the main table's api_get_request_api()
 * (dravin_api.h) and casts it to const dv_request_api*; the address never
 * changes. The 28 entries are in a fixed order.
 *
 * A request crosses the table as the engine's own object (DV_HREQUEST):
 * no handle table stands between. A host that answers later holds it with
 * api_request_add_ref and lets it go with api_request_release after it
 * completed it.
 *
 * Threads: the entries run on the caller's thread. A request the host
 * keeps (DV_LOAD_DELAYED) is the host's until it completes it, from any
 * thread: the completion reaches the window's thread through the
 * request's own posted delivery. One request must not be used by two
 * threads at once. A request kept by DV_LOAD_DELAYED alone is let go when
 * its window ends (dravin_api.h, api_data_ready); one the host reads or
 * completes through this table it holds with api_request_add_ref, as above.
 *
 * Answers: enum dv_request_result. A request is pending until
 * api_request_set_succeeded or api_request_set_failed completes it; a
 * second completion does nothing.
 *
 * Texts leave the table through receivers, called once during the entry;
 * the units are valid only during that call. Header names and values are
 * UTF-8 inside the request: the wide entries convert on the way in and out.
 *
 * Plain C: this header is compiled by C and C++ programs alike. */
#ifndef DRAVIN_REQUEST_API_H
#define DRAVIN_REQUEST_API_H

#include <stdint.h>

#include "dravin_api.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DV_REQUEST_API_SLOTS 28

enum dv_request_result {
  DV_REQUEST_OK = 0,
  DV_REQUEST_BAD_PARAMETER = 1, /* a required pointer (request, receiver, output, name or data) is null */
  DV_REQUEST_OUT_OF_RANGE = 2   /* an index is not below the count */
};

/* States of api_request_get_completion_status. */
enum dv_request_state {
  DV_REQUEST_PENDING = 0,
  DV_REQUEST_SUCCEEDED = 1, /* completed as succeeded with a status from 200 to 299 */
  DV_REQUEST_FAILED = 2     /* completed otherwise */
};

typedef struct dv_request_api {
  /* 0 - 1: the host's references */
  uint32_t (*api_request_add_ref)(DV_HREQUEST rq);
  uint32_t (*api_request_release)(DV_HREQUEST rq); /* the last reference frees the request */

  /* 2 - 19: what is asked */
  uint32_t (*api_request_get_url)(DV_HREQUEST rq, dv_char_receiver rcv, void* param);
  /* the URL actually fetched when the engine redirected it; empty otherwise */
  uint32_t (*api_request_get_content_url)(DV_HREQUEST rq, dv_char_receiver rcv, void* param);
  /* the method ("GET", "POST", ...): zero-terminated, valid while the request lives */
  uint32_t (*api_request_get_request_type)(DV_HREQUEST rq, const char** method);
  /* enum dv_data_type */
  uint32_t (*api_request_get_requested_data_type)(DV_HREQUEST rq, uint32_t* data_type);
  /* the MIME type of what was received */
  uint32_t (*api_request_get_received_data_type)(DV_HREQUEST rq, dv_char_receiver rcv, void* param);
  uint32_t (*api_request_get_parameter_count)(DV_HREQUEST rq, uint32_t* count);
  uint32_t (*api_request_get_nth_parameter_name)(DV_HREQUEST rq, uint32_t n, dv_wchar_receiver rcv, void* param);
  uint32_t (*api_request_get_nth_parameter_value)(DV_HREQUEST rq, uint32_t n, dv_wchar_receiver rcv, void* param);
  /* milliseconds of the engine's monotonic clock (the low 32 bits); ended is 0 while pending */
  uint32_t (*api_request_get_times)(DV_HREQUEST rq, uint32_t* started, uint32_t* ended);
  uint32_t (*api_request_get_request_header_count)(DV_HREQUEST rq, uint32_t* count);
  uint32_t (*api_request_get_nth_request_header_name)(DV_HREQUEST rq, uint32_t n, dv_wchar_receiver rcv, void* param);
  uint32_t (*api_request_get_nth_request_header_value)(DV_HREQUEST rq, uint32_t n, dv_wchar_receiver rcv, void* param);
  uint32_t (*api_request_get_response_header_count)(DV_HREQUEST rq, uint32_t* count);
  uint32_t (*api_request_get_nth_response_header_name)(DV_HREQUEST rq, uint32_t n, dv_wchar_receiver rcv, void* param);
  uint32_t (*api_request_get_nth_response_header_value)(DV_HREQUEST rq, uint32_t n, dv_wchar_receiver rcv, void* param);
  /* state: enum dv_request_state; status: the completion's status, 0 while pending */
  uint32_t (*api_request_get_completion_status)(DV_HREQUEST rq, uint32_t* state, uint32_t* status);
  /* the proxy host the request goes through; empty for none */
  uint32_t (*api_request_get_text_field)(DV_HREQUEST rq, dv_char_receiver rcv, void* param);
  /* the proxy port; DV_REQUEST_NO_NUMBER when none is set */
  uint32_t (*api_request_get_number_field)(DV_HREQUEST rq, int32_t* value);

  /* 20 - 27: the answer */
  /* data (may be null) is appended first; then the request completes with the status, as succeeded when it
     is from 200 to 299. A gzip or deflate Content-Encoding of the data is undone at completion. */
  uint32_t (*api_request_set_succeeded)(DV_HREQUEST rq, uint32_t status, const uint8_t* data, uint32_t length);
  /* as api_request_set_succeeded, completing as failed whatever the status */
  uint32_t (*api_request_set_failed)(DV_HREQUEST rq, uint32_t status, const uint8_t* data, uint32_t length);
  uint32_t (*api_request_append_data_chunk)(DV_HREQUEST rq, const uint8_t* data, uint32_t length);
  /* created or replaced */
  uint32_t (*api_request_set_request_header)(DV_HREQUEST rq, const dv_wchar* name, const dv_wchar* value);
  uint32_t (*api_request_set_response_header)(DV_HREQUEST rq, const dv_wchar* name, const dv_wchar* value);
  uint32_t (*api_request_set_received_data_type)(DV_HREQUEST rq, const char* mime_type);
  /* the character set of the received data ("utf-8", ...) */
  uint32_t (*api_request_set_text_field)(DV_HREQUEST rq, const char* charset);
  /* the received bytes, once (the count may be 0) */
  uint32_t (*api_request_get_data)(DV_HREQUEST rq, dv_byte_receiver rcv, void* param);
} dv_request_api;

/* The number api_request_get_number_field writes for a field that is not set. */
#define DV_REQUEST_NO_NUMBER ((int32_t)0x80000000u)

#ifdef __cplusplus
}
#endif

#endif /* DRAVIN_REQUEST_API_H */
