/*
 * Takes a request from creation to its single end: loaders append the received bytes, possibly on
 * other threads, then complete, fail, refuse or abort the request, and the result is posted to the
 * view's thread. The endings compete for the `finishing` flag; the one that wins records the
 * outcome, sets `done` and posts the delivery. Received bytes are charged to an optional body
 * account, and the charge is settled when the body is dropped, decoded or destroyed.
 * prepare_to_send builds the headers and body of an outgoing request, and load_data answers
 * requests that have no view from built-in resources or a process-wide callback.
 */
#include "engine/html/resources/html_request.h"

#include <uv.h>
#include <zlib.h>

#include "engine/gool/gool_resources.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_pump.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"

namespace html {

uint64_t monotonic_msecs() { return uv_hrtime() / 1000000u; }

const char* request_type_name(int data_type) {
  static const char* const names[] = {"html", "image", "style", "cursor", "script", "data", "font", "audio"};
  return data_type >= 0 && data_type < 8 ? names[data_type] : "unknown";
}

// Rebuilds the list without the entry, keeping the order of the others; when the name is absent
// the list is left as it was and the answer is false.
bool remove_header(header_list& headers, const tool::string& name) {
  if (headers.get_index(name, false) < 0) return false;
  header_list kept;
  for (int i = 0; i < headers.size(); ++i)
    if (headers.key(i) != name) kept[headers.key(i)] = headers.value(i);
  headers = kept;
  return true;
}

request::request() : request(tool::string(), REQUEST_DOCUMENT) {}

request::request(const tool::string& u, int t) : url(u), data_type(t), method("GET"), start_time(monotonic_msecs()) {}

// Gives back whatever is still charged, so that the account regains the room when a request dies
// with its body.
request::~request() {
  if (body_account && body_charged) body_account->give_back(body_charged);
}

// Null means the status is not one of the engine's own failure codes, and the caller has to word
// it otherwise.
const char* request_failure_text(int32_t status) {
  switch (status) {
    case FAILURE_BODY_PAST_BOUND: return "its body passed the largest body or the page's budget";
    case FAILURE_BAD_ENCODING: return "its body does not decode by its Content-Encoding";
    case FAILURE_REFUSED: return "the engine's request rules refused it";
    default: return nullptr;
  }
}

// --- completion ------------------------------------------------------------------------------

void request::post_delivery() {
  // Without a view there is no thread to deliver on, so the request just stays ended. The lambda
  // holds handles to both the request and the view, which keeps them alive until it has run.
  tool::handle<html::view> v(view);
  if (!v) return;
  tool::handle<request> self(this);
  pump* p = v;
  p->post([self, v] { static_cast<pump*>(v.ptr())->on_request_done(self); }, false);
}

// For the success test, 204 gives 4 and passes, 304 gives 104 and does not, and 199 wraps to a
// huge number and does not either.
void request::complete(int32_t st) {
  if (abort_asked.load()) return end_aborted();
  // A request ends once: a second answer would deliver it twice.
  if (finishing.exchange(true)) return;
  status = st;
  // Compared unsigned, so negative codes never count as success.
  succeeded = uint32_t(st) - 200u < 100u;
  // A body that does not decode is no body at all: still compressed, it
  // would read as the bytes of the resource. Decoded before the request
  // reads as done, so that a waiting requester never sees it half made.
  if (const int32_t refused = decode_content()) {
    drop_body();
    status = refused;
    succeeded = false;
  }
  // Set last, after status, body and success flag: a thread that polls state() may read them as
  // soon as this is nonzero.
  done.exchange(1);
  post_delivery();
}

// Ends a request whose answer had begun to arrive but cannot be used: unlike fail(), it discards
// the bytes received so far.
void request::fail_received(int32_t code) {
  if (abort_asked.load()) return end_aborted();
  if (finishing.exchange(true)) return;
  drop_body();
  status = code;
  succeeded = false;
  done.exchange(1);
  post_delivery();
}

void request::drop_body() {
  data.clear();
  if (body_account && body_charged) body_account->give_back(body_charged);
  // Zeroed so that the destructor does not give the same bytes back a second time.
  body_charged = 0;
}

void request::fail(int32_t st) { fail(st, tool::string()); }

void request::fail(int32_t st, const tool::string& why) {
  if (abort_asked.load()) return end_aborted();
  if (finishing.exchange(true)) return;
  status = st;
  failure = why;
  succeeded = false;
  done.exchange(1);
  decode_content();
  post_delivery();
}

void request::abort() {
  if (consumed) return;
  {
    // The flag is set and `carried` read under one lock, the one begin_carrying takes. Either the
    // abort sees the carrying thread and leaves the ending to it, or that thread sees the abort
    // and never starts; without the lock each could miss the other.
    std::lock_guard<std::mutex> g(carry_lock);
    abort_asked.store(true);
    if (carried) return;
  }
  end_aborted();
}

// An aborted request reads as status 0 and state() 2, the same state as a failure; `aborted` tells
// the two apart.
void request::end_aborted() {
  if (finishing.exchange(true)) return;
  aborted.store(true);
  status = 0;
  succeeded = false;
  done.exchange(1);
  post_delivery();
}

// False means the request has already been ended as aborted and the caller must not touch its
// data. True must be paired with end_carrying(), or an abort that comes meanwhile may never end
// the request.
bool request::begin_carrying() {
  {
    std::lock_guard<std::mutex> g(carry_lock);
    if (!abort_asked.load()) {
      carried = true;
      return true;
    }
  }
  end_aborted();
  return false;
}

void request::end_carrying() {
  {
    std::lock_guard<std::mutex> g(carry_lock);
    carried = false;
    if (!abort_asked.load()) return;
  }
  // an abort that came while the thread read ends the request now, unless
  // the thread's own end came first
  end_aborted();
}

void request::refuse(net_refusal why) {
  if (abort_asked.load()) return end_aborted();
  if (finishing.exchange(true)) return;
  drop_body();
  refusal = why;
  status = FAILURE_REFUSED;
  succeeded = false;
  // Headers, type, charset and length go along with the body, so that the requester sees nothing
  // of the refused response but the refusal.
  response_headers.clear();
  mime_type.clear();
  charset.clear();
  content_length = tool::int_v();
  done.exchange(1);
  post_delivery();
}

// False tells the loader to stop reading; it does not end the request, which remains the loader's
// task.
bool request::append_data(tool::slice<unsigned char> bytes) {
  // an aborted request reads no more; its loader stops here
  if (abort_asked.load()) return false;
  if (bytes.length) {
    // The sum is taken in 64 bits so that it cannot wrap. A body of exactly body_limit bytes still
    // passes.
    if (body_limit && uint64_t(data.size()) + bytes.length > body_limit) return false;
    if (body_account) {
      if (!body_account->take(bytes.length)) return false;
      body_charged += bytes.length;
    }
  }
  data.push(bytes);
  tool::handle<html::view> v(view);
  // an opaque answer tells the page nothing, not even how much arrives
  if (!v || progress_pending.load() != 0 || tainting == response_tainting::opaque) return true;
  progress_pending.exchange(1);
  if (!progress_callbacks) return true;
  // The sizes are copied now because `data` may grow on the loader's thread before the notice
  // runs; a total of 0 stands for an unknown length.
  const uint64_t received = uint64_t(data.size());
  const uint64_t total = content_length.is_undefined() ? 0 : uint64_t(uint32_t(content_length.val()));
  tool::handle<request> self(this);
  static_cast<pump*>(v.ptr())->post([self, received, total] { self->notify_progress(received, total); }, false);
  return true;
}

void request::notify_progress(uint64_t received, uint64_t total) {
  for (tool::handle<request_progress_callback> cb = progress_callbacks; cb; cb = cb->next)
    if (cb->fn) cb->fn(this, received, total);
  // Cleared after the callbacks, so that at most one notice is under way; chunks that arrive
  // meanwhile post none of their own.
  progress_pending.exchange(0);
}

// The first view stays: attaching again, to the same view or another, does nothing, and so the
// request is not listed twice.
void request::attach(html::view* v) {
  if (view.ptr() || !v) return;
  view = v;
  static_cast<pump*>(v)->add_request(this);
}

void request::unregister() {
  if (html::view* v = view.ptr()) static_cast<pump*>(v)->remove_request(this);
}

// New callbacks go to the head of the list, so the one added last runs first.
void request::add_callback(std::function<bool(request*)> fn) {
  tool::handle<request_callback> cb = new request_callback();
  cb->fn = std::move(fn);
  cb->next = callbacks;
  callbacks = cb;
}

void request::add_progress_callback(std::function<bool(request*, uint64_t, uint64_t)> fn) {
  tool::handle<request_progress_callback> cb = new request_progress_callback();
  cb->fn = std::move(fn);
  cb->next = progress_callbacks;
  progress_callbacks = cb;
}

bool request::run_callbacks() {
  for (tool::handle<request_callback> cb = callbacks; cb; cb = cb->next) {
    if (cb->fn && cb->fn(this)) {
      // The first callback to return true takes the request: the remaining ones are skipped, and a
      // later abort() has no effect.
      consumed = true;
      return true;
    }
  }
  return false;
}

tool::string request::fetch_url() const {
  if (content_url.is_empty()) return url;
  const int hash = url.chars().index_of('#');
  if (hash < 0 || content_url.chars().index_of('#') >= 0) return content_url;
  // A fragment survives a redirection that brings none: url "a#x" with content_url "b" gives
  // "b#x", while "b#y" stays as it is.
  return content_url + url.chars()(hash, url.length());
}

int request::state() const {
  if (done.load() == 0) return 0;
  return succeeded ? 1 : 2;
}

// --- content decoding ---------------------------------------------------------------------------

namespace {

enum class inflated { whole, past_bound, broken };

// zlib inflate of the whole input (window bits 31: gzip, 15: zlib), bounded
// by max_out; whole only when the stream reached its end within the bound.
inflated inflate_all(tool::slice<unsigned char> in, tool::array<unsigned char>& out, int window_bits,
                     uint64_t max_out) {
  out.clear();
  // An empty body counts as whole, so an answer that names an encoding but carries no bytes is not
  // an error.
  if (!in.length) return inflated::whole;
  z_stream zs{};
  if (inflateInit2(&zs, window_bits) != Z_OK) return inflated::broken;
  bool past = false;
  zs.next_in = const_cast<Bytef*>(in.start);
  zs.avail_in = in.length;
  unsigned char buf[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_out = buf;
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    const uint32_t got = uint32_t(sizeof buf - zs.avail_out);
    // Checked before the push, so the output never grows past the bound, however far a small input
    // would expand.
    if (uint64_t(out.size()) + got > max_out) {
      past = true;
      break;
    }
    out.push(buf, got);
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // truncated
  }
  inflateEnd(&zs);
  if (past) return inflated::past_bound;
  return rc == Z_STREAM_END ? inflated::whole : inflated::broken;
}

}  // namespace

// Returns 0 when the body was decoded or needs no decoding, else a failure code with `data` still
// compressed. Encodings other than the two handled here pass through as received.
int32_t request::decode_content() {
  const tool::string name("Content-Encoding");
  tool::string enc;
  if (!response_headers.find(name, enc)) return 0;
  const bool gzip = enc == "gzip";
  if (!gzip && enc != "deflate") return 0;
  // The decoded body has the bound of the received one: the largest body,
  // and what the account has left besides the compressed bytes it goes in
  // place of.
  uint64_t limit = uint64_t(uint32_t(network_settings().max_body_mib.load())) << 20;
  if (body_limit && body_limit < limit) limit = body_limit;
  // With room for 10 more bytes and 4 already charged, the decoded body may take 14.
  if (body_account) limit = tool::min<uint64_t>(limit, uint64_t(body_account->room()) + body_charged);
  tool::array<unsigned char> decoded;
  switch (inflate_all(data, decoded, gzip ? 31 : 15, limit)) {
    case inflated::whole: break;
    case inflated::past_bound: return FAILURE_BODY_PAST_BOUND;
    case inflated::broken: return FAILURE_BAD_ENCODING;
  }
  if (body_account) {
    const size_t now = size_t(decoded.size());
    // Only the difference is settled: 4 compressed bytes that become 12 take 8 more. take() can
    // still refuse, since room() was only read before the inflating.
    if (now > body_charged && !body_account->take(now - body_charged)) return FAILURE_BODY_PAST_BOUND;
    if (now < body_charged) body_account->give_back(body_charged - now);
    body_charged = now;
  }
  data = decoded;
  // With the header gone, another call finds nothing to decode and does not inflate plain bytes.
  remove_header(response_headers, name);
  return 0;
}

// --- request bodies ------------------------------------------------------------------------------

tool::string form_escape(tool::slice<char16_t> text) {
  const tool::string utf8(text);
  static const char hex[] = "0123456789ABCDEF";
  tool::string out;
  for (char ch : utf8.chars()) {
    // Unsigned, so that a byte such as 0xC3 indexes the digits with 12 and 3; a negative char
    // would index before the table.
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Keeps the order of the parameters: a=1 and "b c"=2 give "a=1&b%20c=2", the space as %20 and not
// as a plus sign.
tool::string request::url_encoded_params() const {
  tool::string out;
  for (int i = 0; i < params.size(); ++i) {
    if (i) out += '&';
    out += form_escape(params[i].first).chars();
    out += '=';
    out += form_escape(params[i].second).chars();
  }
  return out;
}

void request::prepare_to_send() {
  // These are the two encodings decode_content() can undo; offering another would let a body
  // arrive still encoded.
  request_headers[tool::string("Accept-Encoding")] = tool::string("gzip, deflate");
  if (method == "GET" || preflight) return;
  const tool::string content_type("Content-Type");
  if (request_headers.get_index(content_type, false) < 0)
    request_headers[content_type] =
        mime_type.length() ? mime_type : tool::string("application/x-www-form-urlencoded;charset=utf-8");
  // Up to here mime_type named the type of the outgoing body; it is emptied because
  // accept_content_type() fills it with the type of the answer.
  mime_type.clear();
  // Data set beforehand win over the parameters, which are encoded only when there are none.
  if (data.size() == 0) {
    const tool::string body = url_encoded_params();
    data.push(reinterpret_cast<const unsigned char*>(body.c_str()), uint32_t(body.length()));
  }
  // The length of every body, parameters included: without it a server
  // cannot tell where the body ends.
  if (data.size() > 0) request_headers[tool::string("Content-Length")] = tool::string::format("%d", data.size());
}

// --- MIME acceptance ------------------------------------------------------------------------------

namespace {

bool starts(tool::slice<char> s, const char* p) { return s.starts_with(tool::make_slice(p)); }
bool ends(tool::slice<char> s, const char* p) { return s.ends_with(tool::make_slice(p)); }

}  // namespace

// mime_type keeps the whole value, while the test uses only the part before the semicolon:
// "text/html; charset=utf-8" is tested as "text/html" and sets charset to "utf-8". Both fields are
// set even when the answer is false.
bool request::accept_content_type(tool::slice<char> value) {
  mime_type = tool::string(value);
  tool::slice<char> type = value;
  tool::slice<char> parameters;
  const int semi = value.index_of(';');
  if (semi >= 0) {
    type = value(0, semi);
    parameters = value(semi + 1, int(value.length));
  }
  type = tool::trim(type);
  parameters = tool::trim(parameters);
  if (starts(parameters, "charset=")) charset = tool::string(parameters(8, int(parameters.length)));
  // A missing type is accepted for every kind of request.
  if (!type.length) return true;
  switch (data_type) {
    case REQUEST_IMAGE: return starts(type, "image/");
    case REQUEST_CURSOR: return starts(type, "image/") || starts(type, "application/");
    case REQUEST_SCRIPT:
      return starts(type, "text/") || type == tool::make_slice("application/json") ||
             (starts(type, "application/") && ends(type, "script"));
    // Zip types pass because a document may arrive packed in an archive, which the pump opens.
    case REQUEST_DOCUMENT:
    case REQUEST_STYLE:
      return starts(type, "text/") || type == tool::make_slice("application/x-zip-compressed") ||
             type == tool::make_slice("application/zip") || type == tool::make_slice("application/xhtml+xml");
    default: return true;
  }
}

// --- loading without the pump ------------------------------------------------------------------------

namespace {
std::atomic<load_callback> process_loader{nullptr};
}  // namespace

load_callback set_load_callback(load_callback cb) { return process_loader.exchange(cb); }

// With a view, the view decides everything. Without one, a built-in address never falls through to
// the process loader, even when no resource is found.
bool load_data(request* rq, view* v) {
  if (!rq) return false;
  if (v) return v->request_data(rq);
  static const char builtin_prefix[] = "dravin:";
  if (rq->url.chars().starts_with(tool::make_slice(builtin_prefix))) {
    // sizeof counts the terminating zero, hence the minus 1 that cuts exactly the prefix.
    const tool::string name(rq->url.chars()(int(sizeof builtin_prefix - 1), rq->url.length()));
    if (builtin_resource_hook) {
      rq->data = builtin_resource_hook(name);
    } else {
      // Without a host's loader, the engine's own built-in resources.
      const tool::ustring wide(name);
      const tool::slice<uint8_t> bytes = gool::builtin_resource(wide.c_str());
      rq->data = tool::array<unsigned char>(bytes);
    }
    return rq->data.size() > 0;
  }
  const load_callback cb = process_loader.load();
  return cb && cb(rq);
}

}  // namespace html
