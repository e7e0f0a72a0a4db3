// The engine's own HTTP/1.1 client: http::inet_client_internal, which a
// view's pump installs when the engine option asks for it, and
// http::http_connection, one plain TCP or TLS connection carrying one
// request at a time, written and read on the calling thread's dispatcher.
//
// Responses are parsed by http-parser. A keep-alive connection waits 5000
// ms for the next request to the same protocol, host and port; a busy
// connection is never in the pool and never closed by an idle expiry.
// Redirects follow the rules of html_redirects.h (http and https only, at
// most twenty, the method kept or turned into GET as the Fetch standard
// says), each on a new connection; every response's headers pass the
// origin rules of html_cors.h before its body is read. A connect time-out
// (engine option 2), a response time-out (reset by every byte received) and
// a largest body (engine option 15) bound every exchange.
//
// Status codes: the HTTP status; 520 for a response that cannot be parsed;
// 0 for a connect, TLS, I/O or time-out failure, a TLS one with its reason
// in the request's `failure`.
#pragma once

#include <http_parser.h>

#include "engine/html/resources/html_pump.h"
#include "engine/html/resources/html_request.h"
#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_async_timer.h"
#include "engine/tool/tl_url.h"

namespace http {

class inet_client_internal : public html::inet_client {
 public:
  // Puts a client into the pump when it has none.
  static void install(html::pump* p);
  // Starts the request on an idle connection to the same place, or a new
  // one.
  void send(html::pump* p, html::request* rq) override;
};

// Registers install() with the pump (done once at start-up).
void register_internal_client();
// The engine option that chooses the HTTP client of views: true the
// engine's own, false the default one. It registers the own client and
// stores the choice, which each pump reads when it makes its client (a
// pump keeps the client it has).
void set_use_internal_client(bool on);

// The PEM file of the authorities that verify https and wss servers (empty:
// the system bundle). Process-wide.
void set_ca_file(const tool::string& path);
tool::string ca_file();

class http_connection : public tool::async::pipe_connection, public tool::weakable {
 public:
  static constexpr uint64_t idle_ms = 5000;
  static constexpr int32_t unparsable_status = 520;

  explicit http_connection(tool::async::dispatch* owner);
  ~http_connection() override;

  tool::type_id_t type_id() const override;
  bool is_of_type(tool::type_id_t id) const override;
  tool::slice<char> class_name() const override { return tool::make_slice("http_connection"); }

  // Takes the request: writes it at once on an open connection, else
  // connects.
  void start(html::request* rq);
  void connect(const tool::url& u);
  void reset_response(bool init_parser);
  // The redirection step for the response just read (html_redirects.h):
  // true when it took the request (sent again on a new connection, or
  // refused), false when the response is the answer.
  bool follow_redirect(const tool::string& location);
  // Same protocol, host and port.
  bool matches_url(const tool::url& u) const;
  // Free for a new request: open, carrying none, its idle timer armed.
  bool is_idle();
  // Stops the idle timer, forgets the request (without completing it) and
  // closes.
  void call_on_close();

  // pipe_connection
  void on_connected() override;
  void on_data(tool::slice<unsigned char> data) override;
  void on_sent() override;
  void on_closed() override;
  void on_error(int32_t code) override;

  tool::url url;
  bool connected = false;
  tool::handle<html::request> request;
  tool::weak_handle<tool::async::timer> idle_timer;
  tool::array<unsigned char> out;
  http_parser parser;
  int status = 0;
  bool keep_alive = false;
  tool::string header_name;
  tool::array<char> header_value;
  bool last_was_value = false;
  // The body sent with the request, kept for a redirect that resends it.
  tool::array<unsigned char> sent_body;
  // The connect and response deadline.
  tool::weak_handle<tool::async::timer> deadline;

  // http-parser's callbacks.
  static int on_message_begin(http_parser* p);
  static int on_header_field(http_parser* p, const char* at, size_t n);
  static int on_header_value(http_parser* p, const char* at, size_t n);
  static int on_headers_complete(http_parser* p);
  static int on_body(http_parser* p, const char* at, size_t n);
  static int on_message_complete(http_parser* p);
  static int on_chunk_header(http_parser* p);
  static int on_chunk_complete(http_parser* p);

 private:
  void store_header();
  void write_request();
  void arm_deadline(uint64_t ms);
  void stop_deadline();
  // Fails the request in progress (if any) with the status and closes.
  void abandon(int32_t st);
  void go_idle();
};

}  // namespace http
