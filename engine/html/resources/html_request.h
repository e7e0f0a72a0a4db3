// html::request: one resource request of a view - a document, a style
// sheet, an image, a cursor, a script, a font, raw data for a script's
// fetch or a form submission - shared by the requester, the view's request
// pump, the loader that answers it and the notices queued for the view.
//
// The requester fills the request side (method, headers, parameters, body),
// a loader fills the response side (status, MIME type, headers, bytes) and
// ends the request with exactly one of complete(), fail(), fail_received(),
// refuse() or abort(), after any number of append_data() calls. Those may run on any thread: they only
// change the record and post a notice through the view's pump; everything
// that touches elements, documents or callbacks runs later on the view's
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "engine/html/resources/html_net_refusal.h"
#include "engine/html/resources/html_request_modes.h"
#include "engine/html/resources/html_trust.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_memory_account.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

class document;
class element;
class view;
class pump;
class request;

// Requested data types; the names are those scripts use for them.
enum request_type : int {
  REQUEST_DOCUMENT = 0,  // "html": document or frame content
  REQUEST_IMAGE = 1,     // "image"
  REQUEST_STYLE = 2,     // "style"
  REQUEST_CURSOR = 3,    // "cursor"
  REQUEST_SCRIPT = 4,    // "script"
  REQUEST_DATA = 5,      // "data"
  REQUEST_FONT = 6,      // "font"
  REQUEST_AUDIO = 7,     // "audio"
};
// The script name of a data type; "unknown" for any other code.
const char* request_type_name(int data_type);

// The statuses of a network request that failed for what it received:
// none is an HTTP status, so the requester sees a network error (a fetch
// rejects with a TypeError, a style sheet or a frame fails to load), as
// browsers give either the whole body or none of it.
enum request_failure : int32_t {
  // The body passed its bound: the largest body of one response (engine
  // option 15) or what the requester's budget had left.
  FAILURE_BODY_PAST_BOUND = -2,
  // The body does not decode by its Content-Encoding (its decoded bytes
  // would pass the same bound, or the stream is broken or cut short).
  FAILURE_BAD_ENCODING = -3,
  // The engine's request rules refused the request (html_net_refusal.h;
  // request::refusal names the rule).
  FAILURE_REFUSED = -4,
};
// What the failure says, for the requester's error; null for any other
// status.
const char* request_failure_text(int32_t status);

// The interface through which a request is answered: it names the request.
class response {
 public:
  virtual ~response() = default;
  virtual request* get_request() = 0;
};

// A link of the completion chain: true when the callback took the result.
class request_callback : public tool::resource {
 public:
  std::function<bool(request*)> fn;
  tool::handle<request_callback> next;
};

// A link of the progress chain: (request, received, expected total).
class request_progress_callback : public tool::resource {
 public:
  std::function<bool(request*, uint64_t, uint64_t)> fn;
  tool::handle<request_progress_callback> next;
};

// Headers in arrival order; a repeated name keeps its first place.
using header_list = tool::dictionary<tool::string, tool::string, 11>;
// Removes the named header (exact name), keeping the order of the others.
// True when it was there.
bool remove_header(header_list& headers, const tool::string& name);

class request : public tool::resource, public tool::weakable, public response {
 public:
  static constexpr uint32_t live_signature = 0xAFEDAFEDu;

  request();
  request(const tool::string& u, int t);
  ~request() override;

  request* get_request() override { return this; }

  // --- completion (any thread) ------------------------------------------------------------
  // Stores the status (success: 200..299), marks the request done, decodes
  // a gzip or deflate body and posts the delivery to the view's thread.
  // Only the first of complete() and fail() does anything.
  void complete(int32_t st);
  // As complete(), but never a success; `why` (when given) says in words
  // what failed below HTTP ("certificate expired", ...), for `failure`.
  void fail(int32_t st);
  void fail(int32_t st, const tool::string& why);
  // Status 0, no success, delivered without decoding; nothing at all once a
  // callback has consumed the request or once it has ended otherwise. While
  // a loader's thread carries the request (begin_carrying), the abort waits
  // for that thread: it stops reading at its next bytes and the request is
  // delivered aborted when it lets go, so that no thread writes the answer
  // while the view's thread reads it.
  void abort();
  // A loader's thread takes the request before it writes any of the answer
  // and lets go once it has ended it (complete(), fail(), ...). False, with
  // the request delivered aborted, when an abort came first: the thread
  // then sends nothing.
  bool begin_carrying();
  void end_carrying();
  // Whether the request ended by abort(): what it received by then is a
  // piece of a body, which no document takes as a sheet.
  bool ended_by_abort() const { return aborted.load(); }
  // A network error of the engine's own rules (html_net_refusal.h): as
  // fail_received(FAILURE_REFUSED), with the rule kept in `refusal` and
  // nothing of an answer (no headers either).
  void refuse(net_refusal why);
  // Appends received bytes and queues one progress notice when none is
  // pending and someone listens. False, with nothing appended, when the
  // bytes would take the body past its bound (body_limit, body_account):
  // the loader then stops reading and ends the request with
  // fail_received(FAILURE_BODY_PAST_BOUND).
  bool append_data(tool::slice<unsigned char> bytes);
  // Ends the request as failed with a request_failure status, dropping what
  // it received (and giving it back to its account). Only the first of
  // complete(), fail() and this does anything.
  void fail_received(int32_t failure);
  // Runs the progress chain (view's thread) and lets the next notice queue.
  void notify_progress(uint64_t received, uint64_t total);

  // Binds the request to a view (and its pump's list) unless it is bound to
  // a live one already.
  void attach(html::view* v);
  // Takes the request out of its view's pump list.
  void unregister();

  // Adds a completion or progress callback at the head of its chain.
  void add_callback(std::function<bool(request*)> fn);
  void add_progress_callback(std::function<bool(request*, uint64_t, uint64_t)> fn);
  // Runs the completion chain from the head until a callback takes the
  // result, which marks the request consumed. True when one did.
  bool run_callbacks();

  // The URL actually fetched: content_url (with url's fragment) when set,
  // else url.
  tool::string fetch_url() const;
  // The combined state: 0 pending, 1 done and succeeded, 2 done and failed.
  int state() const;

  // Undoes a "gzip" or "deflate" Content-Encoding of the received bytes,
  // within the bound of the body; on success the header goes and 0 is the
  // answer. A body that does not decode stays as it is and the answer is
  // the request_failure that says why.
  int32_t decode_content();
  // The parameters as name=value pairs, UTF-8 and percent-encoded, joined
  // by "&".
  tool::string url_encoded_params() const;
  // The MIME test of a received Content-Type for the data type; stores
  // mime_type and charset on the way.
  bool accept_content_type(tool::slice<char> value);
  // The header and body preparation both HTTP clients run before sending:
  // Accept-Encoding, and for a method other than GET the Content-Type, the
  // Content-Length of a given body or the url-encoded parameters as body.
  void prepare_to_send();

  uint32_t signature = live_signature;
  tool::weak_handle<html::view> view;
  tool::string url;
  tool::string content_url;
  tool::int_v content_length;
  int data_type = REQUEST_DOCUMENT;
  tool::string method;
  tool::array<tool::pair<tool::ustring, tool::ustring>> params;
  // Monotonic milliseconds; 64 bits, so they never wrap.
  uint64_t start_time = 0;
  uint64_t end_time = 0;
  header_list request_headers;
  header_list response_headers;
  // Before sending the body to send; afterwards the received content.
  tool::array<unsigned char> data;
  tool::string mime_type;
  tool::string charset;
  std::atomic<int32_t> done{0};
  bool succeeded = false;
  int32_t status = 0;
  // What failed below HTTP, in words, where the loader can tell (a TLS
  // refusal: "certificate expired", "self-signed certificate", ...); empty
  // otherwise. Set by the failing fail().
  tool::string failure;
  tool::ustring media;  // the style sheet's media text
  int32_t redirects = 0;
  tool::string proxy_host;
  tool::int_v proxy_port;
  tool::string sequential_id;  // the style sheet's order id
  tool::string requester_text2;
  tool::string requester_text3;
  int32_t reserved1 = 0;
  tool::weak_handle<html::view> dest_view;
  tool::weak_handle<element> dst;
  tool::weak_handle<element> source_element;
  tool::handle<request_callback> callbacks;
  tool::handle<request_progress_callback> progress_callbacks;
  std::atomic<int32_t> progress_pending{0};
  bool consumed = false;
  bool delivery_stopped = false;
  tool::array<tool::weak_handle<element>> other_elements;
  tool::array<tool::weak_handle<element>> consumers;
  // The view's own (element-less) entry is among the consumers.
  bool bound_to_view = false;
  bool no_cache = false;
  bool delayed = false;
  // The host kept the request to answer it later and holds a reference
  // for that, which its answer through the engine's API gives back.
  bool host_reference = false;
  int32_t reserved2 = 0;

  // The requester: the document on whose behalf the request is made (its
  // style sheets, images, cursors, scripts, modules, includes and fetches,
  // and the documents of the windows it opens or loads); empty for a
  // request of the application itself. The pump reads no local file for a
  // requester it does not trust (html_trust.h).
  tool::handle<html::document> doc;
  // The most the requester is trusted with, for a requester that can no
  // longer name its document (the script of a document already gone):
  // lowered, never raised, by whoever makes the request.
  trust trust_limit = trust::trusted;
  // The requester waits for the answer (the loader polls until it comes).
  bool wait = false;

  // The bound of the body received from the network, set when the request
  // goes there (pump::start_remote): the largest body of one response, and
  // the account its bytes are charged to while the request holds them -
  // the budget of the requester's document, shared with its frames (an
  // untrusted document's memory_budget; a trusted one has none). The
  // charge is given back when the bytes are dropped or the request goes.
  // 0 and null: no bound (what the host or the application answers).
  uint64_t body_limit = 0;
  tool::handle<tool::memory_account> body_account;

  // --- the origin rules (html_cors.h) -------------------------------------------------------
  // Asked by the requester.
  request_mode mode = request_mode::plain;
  credentials_mode credentials = credentials_mode::same_origin;
  // Set by the pump before the request is sent, and by redirections;
  // read by the clients. checks_origin: the rules apply (an untrusted
  // requester in a script's mode). origin: the page's serialized origin.
  bool checks_origin = false;
  bool tainted_origin = false;
  bool preflight = false;  // an OPTIONS request asking another origin's leave
  tool::string origin;
  response_tainting tainting = response_tainting::basic;
  // Why the engine's rules refused the request (none: they did not).
  net_refusal refusal = net_refusal::none;

 private:
  void post_delivery();
  // Drops the received bytes and gives their charge back.
  void drop_body();
  // What body_account holds for the received bytes.
  size_t body_charged = 0;
  // Ends the request as abort() describes, unless it has ended already.
  void end_aborted();
  // Set by the first complete() or fail(); later ones change nothing.
  std::atomic<bool> finishing{false};
  // What abort() and a carrying thread agree on (carry_lock).
  std::mutex carry_lock;
  bool carried = false;
  std::atomic<bool> abort_asked{false};
  std::atomic<bool> aborted{false};
};

// The process's loader of requests made without a view: true when it
// filled the request's data (or took the request).
using load_callback = bool (*)(request* rq);
// Installs the callback (null removes it); answers the one replaced.
load_callback set_load_callback(load_callback cb);

// Loads a request of a document: through the view when there is one (its
// request_data); without a view "dravin:" resources come from the built-in
// resources and any other URL goes to the process's loading callback, when
// one is installed. True when the request has its data (or a loader took
// it).
bool load_data(request* rq, view* v);

// Percent-encoding of form values: UTF-8, then every byte but ASCII
// letters, digits and "-._~" as "%" and two upper-case hex digits.
tool::string form_escape(tool::slice<char16_t> text);

// Monotonic milliseconds.
uint64_t monotonic_msecs();

}  // namespace html
