/*
 * Sends page requests over plain or TLS connections and turns http-parser's callbacks into calls
 * on the request. The client picks an idle connection or makes one; the connection connects if
 * needed, writes the request head and body, and feeds received bytes to the parser. The parser's
 * callbacks collect headers, pass the body on, and at the end complete the request, follow a
 * redirect, or leave the connection waiting for reuse. Each path that ends a request first moves
 * it out of the `request` field, so a later close or error finds nothing to end a second time.
 */
#include "engine/http/http_connection.h"

#include <mutex>

#include "engine/html/resources/html_cors.h"
#include "engine/html/resources/html_redirects.h"
#include "engine/html/resources/html_request_headers.h"

namespace http {

namespace {

// Guards the_ca_file. Both accessors copy the string while holding it.
std::mutex ca_lock;
tool::string the_ca_file;

// The table is filled once, on first use, and shared by the connections. It holds no state of its
// own; the callbacks find their connection through the parser's data pointer.
const http_parser_settings& parser_settings() {
  static const http_parser_settings s = [] {
    http_parser_settings x;
    http_parser_settings_init(&x);
    x.on_message_begin = http_connection::on_message_begin;
    x.on_header_field = http_connection::on_header_field;
    x.on_header_value = http_connection::on_header_value;
    x.on_headers_complete = http_connection::on_headers_complete;
    x.on_body = http_connection::on_body;
    x.on_message_complete = http_connection::on_message_complete;
    x.on_chunk_header = http_connection::on_chunk_header;
    x.on_chunk_complete = http_connection::on_chunk_complete;
    return x;
  }();
  return s;
}

http_connection* of(http_parser* p) { return static_cast<http_connection*>(p->data); }

}  // namespace

void set_ca_file(const tool::string& path) {
  std::lock_guard<std::mutex> g(ca_lock);
  the_ca_file = path;
}

tool::string ca_file() {
  std::lock_guard<std::mutex> g(ca_lock);
  return the_ca_file;
}

// --- the client -------------------------------------------------------------------------------------

void inet_client_internal::install(html::pump* p) {
  if (!p->client) p->client = new inet_client_internal();
}

void register_internal_client() { html::set_internal_client_installer(&inet_client_internal::install); }

void set_use_internal_client(bool on) {
  if (on) register_internal_client();
  html::network_settings().use_internal_http = on;
}

// Searches the calling thread's dispatcher for an entity that is an http_connection, idle and
// bound for the same place. The dynamic_cast filters out other kinds of entity.
void inet_client_internal::send(html::pump*, html::request* rq) {
  tool::async::dispatch* d = tool::async::dispatch::current();
  const tool::url u(rq->fetch_url().chars());
  tool::async::entity* found = d->find([&](tool::async::entity* e) {
    http_connection* c = dynamic_cast<http_connection*>(e);
    return c && c->is_idle() && c->matches_url(u);
  });
  http_connection* c = found ? static_cast<http_connection*>(found) : new http_connection(d);
  c->start(rq);
}

// --- the connection ---------------------------------------------------------------------------------

http_connection::http_connection(tool::async::dispatch* owner) : pipe_connection(owner) {
  http_parser_init(&parser, HTTP_RESPONSE);
  parser.data = this;
}

http_connection::~http_connection() = default;

// The address of the static serves as the type's identity; its value is irrelevant.
tool::type_id_t http_connection::type_id() const {
  static const char id = 0;
  return &id;
}

bool http_connection::is_of_type(tool::type_id_t id) const {
  return id == http_connection::type_id() || pipe_connection::is_of_type(id);
}

bool http_connection::matches_url(const tool::url& u) const {
  return u.hostname == url.hostname && u.protocol == url.protocol && u.port == url.port;
}

// The armed timer matters: between the end of a response and go_idle() there is no request, yet
// the connection must not be picked up.
bool http_connection::is_idle() {
  tool::async::timer* t = idle_timer.ptr();
  return !request && t && t->is_armed() && _state == CONNECTED;
}

// Clears what belongs to one response. start() also asks for a new parser, while on_message_begin
// passes false because the parser is running at that moment and must keep its state.
void http_connection::reset_response(bool init_parser) {
  out.clear();
  status = 0;
  keep_alive = false;
  header_name.clear();
  header_value.clear();
  last_was_value = false;
  if (init_parser) {
    http_parser_init(&parser, HTTP_RESPONSE);
    parser.data = this;
  }
}

void http_connection::start(html::request* rq) {
  // A connection that carries a request is out of the pool and out of
  // reach of its idle expiry.
  if (tool::async::timer* t = idle_timer.ptr()) t->stop();
  idle_timer = nullptr;
  reset_response(true);
  request = rq;
  tool::url u(rq->fetch_url().chars());
  if (connected) {
    url = u;
    on_connected();
  } else {
    connect(u);
  }
}

void http_connection::connect(const tool::url& u) {
  url = u;
  const bool tls = url.protocol == "https";
  // Done before connect_tcp and before write_request(), which puts any nonzero port into the Host
  // header.
  if (url.port == 0) url.port = tls ? 443 : 80;
  if (tls) {
    tls_options.ca_file = ca_file();
    // Policy 2 relaxes the authority check alone; 0 and 1 (no one to ask
    // here) keep the full verification.
    tls_options.accept_unknown_authority = html::network_settings().untrusted_ca_policy.load() == 2;
  }
  // Armed before connecting so that the attempt itself is bounded. The uint32_t step stops sign
  // extension: a setting of -1 would give 4294967295 ms, not a 64-bit giant.
  arm_deadline(uint64_t(uint32_t(html::network_settings().connect_timeout_ms.load())));
  connect_tcp(url.hostname, url.port, tls);
}

// One timer serves both phases, connecting and waiting for the response, and each call starts its
// time again. The weak handle lets it fire harmlessly after the connection is gone. When restart()
// returns false, a new timer is made.
void http_connection::arm_deadline(uint64_t ms) {
  tool::weak_handle<http_connection> self(this);
  auto expire = [self] {
    if (http_connection* c = self.ptr()) c->abandon(0);
  };
  tool::async::timer* t = deadline.ptr();
  if (!t || !t->restart(ms, expire)) deadline = new tool::async::timer(owner, ms, expire);
}

void http_connection::stop_deadline() {
  if (tool::async::timer* t = deadline.ptr()) t->stop();
  deadline = nullptr;
}

void http_connection::abandon(int32_t st) {
  // The local handle keeps the request alive once the field is cleared, and clearing it first
  // keeps the close that follows from failing the request again.
  tool::handle<html::request> rq = request;
  request = nullptr;
  if (rq) rq->fail(st);
  call_on_close();
}

void http_connection::call_on_close() {
  if (tool::async::timer* t = idle_timer.ptr()) t->stop();
  idle_timer = nullptr;
  stop_deadline();
  request = nullptr;
  close();
}

void http_connection::write_request() {
  html::request* rq = request;
  connected = true;
  // A copy, so that parameters added to the query do not alter `url`, which later requests are
  // matched against. Query "a=1" with parameters "b=2" becomes "a=1&b=2".
  tool::url target = url;
  // GET parameters travel in the query.
  if (rq->method == "GET" && rq->params.size()) {
    if (target.query.length()) target.query += '&';
    target.query += rq->url_encoded_params().chars();
  }
  auto put = [this](tool::slice<char> s) { out.push(reinterpret_cast<const unsigned char*>(s.start), s.length); };
  put(tool::string::format("%s %s HTTP/1.1\r\n", rq->method.c_str(), target.compose(false, true).c_str()));
  if (url.port)
    put(tool::string::format("Host: %s:%d\r\n", url.hostname.c_str(), url.port));
  else
    put(tool::string::format("Host: %s\r\n", url.hostname.c_str()));
  rq->prepare_to_send();
  for (int i = 0; i < rq->request_headers.size(); ++i) {
    put(rq->request_headers.key(i));
    put(tool::make_slice(": "));
    put(rq->request_headers.value(i));
    put(tool::make_slice("\r\n"));
  }
  put(tool::make_slice("\r\n"));
  on_sent();
  // Kept before rq->data is cleared: from here on that array collects the response body, so the
  // outgoing bytes must be out of it.
  sent_body = rq->data;
  out.push(rq->data);
  rq->data.clear();
  on_sent();
}

void http_connection::on_connected() {
  if (!request) return;
  write_request();
  arm_deadline(uint64_t(uint32_t(html::network_settings().response_timeout_ms.load())));
}

// Hands everything queued to one write. The swap empties `out` first, so a nested call cannot send
// the same bytes twice, and a call with nothing queued, such as after an empty body, does nothing.
void http_connection::on_sent() {
  if (!out.size()) return;
  tool::array<unsigned char> bytes;
  bytes.swap(out);
  write(bytes);
}

void http_connection::on_data(tool::slice<unsigned char> data) {
  // The length test keeps the empty slice from on_closed() from starting the deadline again.
  if (request && data.length) arm_deadline(uint64_t(uint32_t(html::network_settings().response_timeout_ms.load())));
  const size_t n =
      http_parser_execute(&parser, &parser_settings(), reinterpret_cast<const char*>(data.start), data.length);
  // The normal way out needs all three: no parser error, no upgrade, and every byte consumed. A
  // switch to another protocol therefore fails the request with unparsable_status, like malformed
  // input.
  if (HTTP_PARSER_ERRNO(&parser) == HPE_OK && !parser.upgrade && n == data.length) return;
  if (HTTP_PARSER_ERRNO(&parser) == HPE_PAUSED) return;  // a body cut at the limit
  tool::handle<html::request> rq = request;
  request = nullptr;
  if (rq) rq->fail(unparsable_status);
  call_on_close();
}

void http_connection::on_closed() {
  // Zero bytes tell http-parser that the input has ended. A body delimited by the close is
  // completed here; an end in mid-headers or before the announced length is a parser error and
  // fails with 520. If no response had begun, the request is still set and fails below with 0.
  if (request) on_data(tool::slice<unsigned char>());
  stop_deadline();
  // A response cut short by the peer still ends the request.
  tool::handle<html::request> rq = request;
  request = nullptr;
  if (rq) rq->fail(0);
}

void http_connection::on_error(int32_t code) {
  tool::handle<html::request> rq = request;
  request = nullptr;
  stop_deadline();
  // a TLS refusal says why
  if (rq) rq->fail(0, tool::is_tls_failure(code) ? tool::string(tool::stream_status_text(code)) : tool::string());
}

// --- parser callbacks ------------------------------------------------------------------------------

void http_connection::store_header() {
  // Headers with an empty value are dropped, as are those that arrive when no request is held.
  if (request && header_name.length() && header_value.size())
    request->response_headers[header_name] =
        tool::string(tool::slice<char>(header_value.head(), uint32_t(header_value.size())));
  header_name.clear();
  header_value.clear();
}

int http_connection::on_message_begin(http_parser* p) {
  of(p)->reset_response(false);
  return 0;
}

// The parser may deliver a name or value in pieces, so both are accumulated. "Content-" and
// "Type", then "text/" and "html", make one header, stored when the next name begins;
// on_headers_complete stores the last one.
int http_connection::on_header_field(http_parser* p, const char* at, size_t n) {
  http_connection* c = of(p);
  if (c->last_was_value) c->store_header();
  c->last_was_value = false;
  c->header_name += tool::slice<char>(at, uint32_t(n));
  return 0;
}

int http_connection::on_header_value(http_parser* p, const char* at, size_t n) {
  http_connection* c = of(p);
  c->last_was_value = true;
  c->header_value.push(at, uint32_t(n));
  return 0;
}

int http_connection::on_headers_complete(http_parser* p) {
  http_connection* c = of(p);
  c->store_header();
  c->last_was_value = false;
  c->status = int(p->status_code);
  c->keep_alive = http_should_keep_alive(p) != 0;
  if (html::request* rq = c->request) {
    // What the request's readers need of the answer: its type and character
    // set, the length progress reports count towards, and the URL the data
    // come from (a redirection has set it already).
    for (int i = 0; i < rq->response_headers.size(); ++i) {
      tool::string name = rq->response_headers.key(i);
      if (name.to_lower() == "content-type") rq->accept_content_type(rq->response_headers.value(i).chars());
    }
    // ULLONG_MAX is http-parser's mark for an unknown length. A length above INT32_MAX, say
    // 3000000000, does not fit the int and leaves content_length as it was.
    if (p->content_length != ULLONG_MAX && p->content_length <= uint64_t(INT32_MAX))
      rq->content_length = int(p->content_length);
    if (!rq->content_url.length()) rq->content_url = rq->url;
    // Another origin's answer that does not allow the page is not read:
    // the request fails and the rest of the response is left unread.
    const html::net_refusal refused = html::check_response(rq, rq->response_headers);
    if (refused != html::net_refusal::none) {
      tool::handle<html::request> held = c->request;
      c->request = nullptr;
      held->refuse(refused);
      c->call_on_close();
      // Pausing stops http_parser_execute, and on_data() takes HPE_PAUSED to mean that the request
      // has already been ended here.
      http_parser_pause(p, 1);
    }
  }
  return 0;
}

int http_connection::on_body(http_parser* p, const char* at, size_t n) {
  http_connection* c = of(p);
  if (!c->request) return 0;
  // A false result means the bytes did not fit; the request is then failed here, not completed by
  // on_message_complete.
  if (!c->request->append_data(tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(at), uint32_t(n)))) {
    // Past the body's bound: the rest of the response is not read, and
    // what came is no body.
    tool::handle<html::request> rq = c->request;
    c->request = nullptr;
    rq->fail_received(html::FAILURE_BODY_PAST_BOUND);
    c->call_on_close();
    http_parser_pause(p, 1);
  }
  return 0;
}

int http_connection::on_chunk_header(http_parser*) { return 0; }
int http_connection::on_chunk_complete(http_parser*) { return 0; }

int http_connection::on_message_complete(http_parser* p) {
  // Following or refusing a redirect runs other code that may release this connection, so the
  // handle is tested before `c` is used again.
  tool::weak_handle<http_connection> self(of(p));
  http_connection* c = of(p);
  bool followed = false;
  if (c->request && html::is_redirect_status(c->status)) {
    tool::string location;
    html::find_header(c->request->response_headers, tool::make_slice("Location"), location);
    followed = c->follow_redirect(location);
  }
  if (!self.ptr()) return 0;
  c->stop_deadline();
  // When follow_redirect() took the request, only the connection is left to settle. Otherwise the
  // response is the answer, even if its status is a redirect.
  if (!followed && c->request) {
    tool::handle<html::request> rq = c->request;
    c->request = nullptr;
    rq->complete(c->status);
  }
  c->request = nullptr;
  if (!c->keep_alive || c->_state != CONNECTED) {
    c->call_on_close();
    return 0;
  }
  c->go_idle();
  return 0;
}

// Arming this timer is what makes is_idle() true. On expiry the request is tested again, so a
// connection put back to work is not closed.
void http_connection::go_idle() {
  tool::weak_handle<http_connection> self(this);
  auto expire = [self] {
    if (http_connection* c = self.ptr())
      if (!c->request) c->call_on_close();
  };
  tool::async::timer* t = idle_timer.ptr();
  if (!t || !t->restart(idle_ms, expire)) idle_timer = new tool::async::timer(owner, idle_ms, expire);
}

// Runs with the response complete. On `deliver` the request stays in place for on_message_complete
// to finish; otherwise this connection lets go of it before anything else can happen to it.
bool http_connection::follow_redirect(const tool::string& location) {
  tool::handle<html::request> rq = request;
  const html::redirect_step step = html::next_redirect(rq, status, location.chars(), url.src.chars());
  if (step.action == html::redirect_action::deliver) return false;
  request = nullptr;
  if (step.action == html::redirect_action::refuse) {
    rq->refuse(step.refusal);
    return true;
  }
  // The 3xx body is not the answer, nor a body to send.
  rq->data.clear();
  // Left in place, headers of the redirect, Location among them, would mix with those of the next
  // response.
  rq->response_headers.clear();
  if (step.resend_body) rq->data = sent_body;
  http_connection* c = new http_connection(owner);
  c->start(rq);
  return true;
}

}  // namespace http
