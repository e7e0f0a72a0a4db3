// Both HTTP clients - the engine's own (http_connection) and the default
// one over the platform's WinINet layer - against one loopback peer
// (tests/support/net_peer.py) whose /echo answer is the raw request it
// received, and against openssl s_server with a test authority.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "engine/html/resources/html_cors.h"
#include "engine/html/resources/html_pump.h"
#include "engine/http/http_connection.h"
#include "platform/inet/pl_inet.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_until.h"
#include "tests/support/test_view.h"

using dravin_test::child;
using dravin_test::run_until;

namespace {

std::string text_of(const tool::array<unsigned char>& a) {
  return std::string(reinterpret_cast<const char*>(a.head()), size_t(a.size()));
}

// Text for a query value: every byte but letters, digits and "-._~" as %XX.
std::string escaped(const std::string& text) {
  return html::form_escape(tool::ustring(tool::string(text.c_str())).chars()).c_str();
}

struct peer_set {
  child http, http2;
  int port = -1, port2 = -1;
  peer_set() {
    port = dravin_test::start_port_peer(http, {"/usr/bin/python3", dravin_test::support_file("net_peer.py")});
    port2 = dravin_test::start_port_peer(http2, {"/usr/bin/python3", dravin_test::support_file("net_peer.py")});
  }
};
peer_set& peers() {
  static peer_set p;
  return p;
}

// Restores the process-wide settings a case changes.
struct settings_guard {
  html::net_settings& s = html::network_settings();
  int32_t timeout = s.response_timeout_ms, body = s.max_body_mib, policy = s.untrusted_ca_policy;
  ~settings_guard() {
    s.response_timeout_ms = timeout;
    s.max_body_mib = body;
    s.untrusted_ca_policy = policy;
    http::set_ca_file(tool::string());
    platform::inet_set_ca_file(nullptr);
  }
};

class Clients : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_GT(peers().port, 0) << "python3 could not start the loopback peer";
    ASSERT_GT(peers().port2, 0);
    http::set_use_internal_client(GetParam());
    view = new dravin_test::test_view();
  }
  bool internal() const { return GetParam(); }
  std::string base(int port = 0) { return "http://127.0.0.1:" + std::to_string(port ? port : peers().port); }

  // Sends the request through the view's pump and waits for its delivery.
  tool::handle<html::request> fetch(tool::handle<html::request> rq, int limit_ms = 15000) {
    bool delivered = false;
    rq->add_callback([&delivered](html::request*) {
      delivered = true;
      return true;
    });
    view->start_remote(rq);
    EXPECT_TRUE(run_until(
        tool::async::dispatch::current(), [&] { return delivered; }, limit_ms))
        << rq->url.c_str();
    return rq;
  }
  tool::handle<html::request> get(const std::string& url) {
    return fetch(new html::request(tool::string(url.c_str()), html::REQUEST_DATA));
  }
  // A script's request of a page the engine does not trust, whose origin
  // is `origin`.
  static tool::handle<html::request> page_request(const std::string& url, const std::string& origin,
                                                  html::request_mode mode) {
    tool::handle<html::request> rq = new html::request(tool::string(url.c_str()), html::REQUEST_DATA);
    rq->trust_limit = html::trust::untrusted;
    rq->mode = mode;
    rq->origin = tool::string(origin.c_str());
    return rq;
  }

  tool::handle<dravin_test::test_view> view;
};

INSTANTIATE_TEST_SUITE_P(Both, Clients, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Own" : "WinInet"; });

// What only the engine's own client does: it speaks HTTP/1.1 with
// keep-alive and follows 307 and 308.
class OwnClient : public Clients {};
INSTANTIATE_TEST_SUITE_P(Own, OwnClient, testing::Values(true));

// The request line, the Host line with its port, the encodings offered and
// the GET parameters appended to the query: what goes on the wire.
TEST_P(Clients, GetRequestBytes) {
  tool::handle<html::request> rq = new html::request(tool::string((base() + "/echo?a=1").c_str()), html::REQUEST_DATA);
  rq->params.push(tool::pair<tool::ustring, tool::ustring>(u"x", u"y z&"));
  fetch(rq);
  const std::string p = std::to_string(peers().port);
  const std::string want = internal()
                               ? "GET http://127.0.0.1:" + p + "/echo?a=1&x=y%20z%26 HTTP/1.1\r\nHost: 127.0.0.1:" + p +
                                     "\r\nAccept-Encoding: gzip, deflate\r\n\r\n"
                               : "GET /echo?a=1&x=y%20z%26 HTTP/1.0\r\nHost: 127.0.0.1:" + p +
                                     "\r\nUser-Agent: " + html::user_agent().c_str() +
                                     "\r\nAccept-Encoding: gzip, deflate\r\nAccept: */*\r\n\r\n";
  EXPECT_EQ(text_of(rq->data), want);
  EXPECT_EQ(rq->status, 200);
  EXPECT_TRUE(rq->succeeded);
}

// POST bodies: a given body with its type, and parameters that become the
// body - with a Content-Length, or the server could not find its end.
TEST_P(Clients, PostBodies) {
  struct row {
    const char* body;
    const char* mime;
    bool params;
    const char* want_type;
    const char* want_body;
  } rows[] = {
      {"abc", "text/plain", false, "Content-Type: text/plain\r\n", "abc"},
      {"", "", true, "Content-Type: application/x-www-form-urlencoded;charset=utf-8\r\n", "a=1&b=x%20y"},
  };
  for (const row& r : rows) {
    tool::handle<html::request> rq = new html::request(tool::string((base() + "/echo").c_str()), html::REQUEST_DATA);
    rq->method = "POST";
    rq->data.push(reinterpret_cast<const unsigned char*>(r.body), uint32_t(strlen(r.body)));
    rq->mime_type = r.mime;
    if (r.params) {
      rq->params.push(tool::pair<tool::ustring, tool::ustring>(u"a", u"1"));
      rq->params.push(tool::pair<tool::ustring, tool::ustring>(u"b", u"x y"));
    }
    fetch(rq);
    const std::string got = text_of(rq->data);
    SCOPED_TRACE(got);
    EXPECT_EQ(got.rfind("POST ", 0), 0u);
    EXPECT_NE(got.find(r.want_type), std::string::npos);
    EXPECT_NE(got.find("Content-Length: " + std::to_string(strlen(r.want_body)) + "\r\n"), std::string::npos);
    EXPECT_EQ(got.substr(got.size() - strlen(r.want_body)), r.want_body);
    EXPECT_TRUE(rq->mime_type.is_empty() || rq->mime_type == "application/octet-stream");
  }
}

// Bodies framed every way a server may frame them, and decoded content.
TEST_P(Clients, ResponseBodies) {
  struct row {
    const char* path;
    int status;
    std::string body;
  } rows[] = {
      {"/chunked", 200, "hello, world"},  // the framing is removed
      {"/close", 200, "until the end"},   // the body runs to the end of the connection
      {"/gzip", 200,
       [] {
         std::string s;
         for (int i = 0; i < 100; ++i) s += "zipped ";
         return s;
       }()},
      {"/deflate", 200,
       [] {
         std::string s;
         for (int i = 0; i < 100; ++i) s += "deflated ";
         return s;
       }()},
      {"/missing", 404, "missing"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.path);
    tool::handle<html::request> rq = get(base() + r.path);
    EXPECT_EQ(rq->status, r.status);
    EXPECT_EQ(text_of(rq->data), r.body);
    // The body is decoded once, and then its encoding is gone.
    EXPECT_LT(rq->response_headers.get_index(tool::string("Content-Encoding"), false), 0);
  }
}

// Twenty redirects are followed and the 21st is a network error. Relative
// locations resolve against the address that gave them; without a
// Location the redirection is the answer; a Location the URL standard
// fails ends the request.
TEST_P(Clients, Redirects) {
  const struct {
    std::string path;
    int status;
    const char* body;
    html::net_refusal refusal;
    std::string landed;  // empty: not checked
  } rows[] = {
      {"/hop/20", 200, "landed", html::net_refusal::none, base() + "/hop/0"},
      {"/hop/21", html::FAILURE_REFUSED, "", html::net_refusal::redirect_count, ""},
      {"/rel/a/start", 200, "relative ok", html::net_refusal::none, base() + "/rel/a/last"},
      {"/nolocation", 302, "", html::net_refusal::none, ""},
      {"/to?s=302&l=" + escaped("http://127.0.0.1:99999/x"), html::FAILURE_REFUSED, "", html::net_refusal::redirect_url,
       ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.path);
    tool::handle<html::request> rq = get(base() + r.path);
    EXPECT_EQ(rq->status, r.status);
    EXPECT_EQ(rq->refusal, r.refusal);
    EXPECT_EQ(text_of(rq->data), r.body);
    EXPECT_EQ(rq->succeeded, r.status == 200);
    if (!r.landed.empty()) EXPECT_EQ(std::string(rq->content_url.c_str()), r.landed);
  }
}

// A redirection leads to http or https only, for every kind of load: no
// server gets another protocol, a local file, the application's archive
// or a built-in resource answered under its word.
TEST_P(Clients, RedirectionsStayOnTheWeb) {
  const std::string p = std::to_string(peers().port);
  const std::string targets[] = {
      "ftp://127.0.0.1:" + p + "/echo",
      "this://app/index.htm",
      "home://index.htm",
      "file:///etc/hostname",
      "data:text/html,<p>x</p>",
      "dravin:msgbox.htm",
      "res:x",
      "javascript:alert(1)",
      "ws://127.0.0.1:" + p + "/echo",
      "gopher://127.0.0.1:" + p + "/echo",
  };
  const int kinds[] = {html::REQUEST_DOCUMENT, html::REQUEST_IMAGE, html::REQUEST_STYLE, html::REQUEST_CURSOR,
                       html::REQUEST_SCRIPT,   html::REQUEST_DATA,  html::REQUEST_FONT,  html::REQUEST_AUDIO};
  for (const std::string& target : targets) {
    for (const int kind : kinds) {
      SCOPED_TRACE(target + " for " + html::request_type_name(kind));
      tool::handle<html::request> rq = fetch(new html::request(
          tool::string((base() + "/to?s=" + (kind % 2 ? "302" : "307") + "&l=" + escaped(target)).c_str()), kind));
      EXPECT_EQ(rq->status, html::FAILURE_REFUSED);
      EXPECT_EQ(rq->refusal, html::net_refusal::redirect_scheme);
      EXPECT_FALSE(rq->succeeded);
      EXPECT_EQ(rq->data.size(), 0);
    }
  }
}

// What reaches the server is the URL as the URL standard parses it: every
// IPv4 spelling is one address, path bytes are percent-encoded (a zero
// among them), and a port above 65535 or a scheme other than http and
// https is refused before anything is sent.
TEST_P(Clients, UrlsOnTheWire) {
  const int port = peers().port;
  const std::string p = std::to_string(port);
  const struct {
    std::string url;
    const char* target;  // in the request line; null: refused
    html::net_refusal refusal;
  } rows[] = {
      {"http://0x7f000001:" + p + "/echo", "/echo HTTP/1.", html::net_refusal::none},
      {"http://2130706433:" + p + "/echo/a b?c d", "/echo/a%20b?c%20d HTTP/1.", html::net_refusal::none},
      {"http://0177.0.0.1:" + p + "/x/%2e%2E/echo", "/echo HTTP/1.", html::net_refusal::none},
      {"http://127.1:" + p + std::string("/echo/\0x\u00e9", 10), "/echo/%00x%C3%A9 HTTP/1.", html::net_refusal::none},
      {"http://127.0.0.1:" + std::to_string(port + 65536) + "/echo", nullptr, html::net_refusal::bad_url},
      {"http://127.0.0.1:" + p + "x/echo", nullptr, html::net_refusal::bad_url},
      {"ftp://127.0.0.1:" + p + "/echo", nullptr, html::net_refusal::scheme},
      {"this://127.0.0.1:" + p + "/echo", nullptr, html::net_refusal::scheme},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.url);
    tool::handle<html::request> rq = fetch(
        new html::request(tool::string(tool::slice<char>(r.url.data(), uint32_t(r.url.size()))), html::REQUEST_DATA));
    EXPECT_EQ(rq->refusal, r.refusal);
    const std::string got = text_of(rq->data);
    if (!r.target) {
      EXPECT_EQ(rq->status, html::FAILURE_REFUSED);
      EXPECT_EQ(got, "");
      continue;
    }
    EXPECT_EQ(rq->status, 200);
    EXPECT_NE(got.find(r.target), std::string::npos) << got;
    EXPECT_NE(got.find("Host: 127.0.0.1:" + p + "\r\n"), std::string::npos) << got;
  }
}

// 307 and 308 keep the method and the body; 301 and 302 turn a POST, and
// 303 anything but GET and HEAD, into a GET without the body and its
// headers.
TEST_P(Clients, RedirectMethods) {
  const struct {
    int status;
    const char* method;
    const char* then;
    bool body;
  } rows[] = {
      {301, "POST", "GET", false}, {302, "POST", "GET", false}, {303, "PUT", "GET", false},
      {301, "PUT", "PUT", true},   {307, "POST", "POST", true}, {308, "PUT", "PUT", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.status) + " " + r.method);
    tool::handle<html::request> rq = new html::request(
        tool::string((base() + "/to?s=" + std::to_string(r.status) + "&l=/echo").c_str()), html::REQUEST_DATA);
    rq->method = r.method;
    rq->data.push(reinterpret_cast<const unsigned char*>("abc"), 3);
    rq->mime_type = "text/plain";
    fetch(rq);
    const std::string got = text_of(rq->data);
    EXPECT_EQ(got.rfind(std::string(r.then) + " ", 0), 0u) << got;
    EXPECT_EQ(got.size() >= 3 && got.substr(got.size() - 3) == "abc", r.body) << got;
    EXPECT_EQ(got.find("Content-Type: text/plain") != std::string::npos, r.body) << got;
    EXPECT_EQ(got.find("redirect body"), std::string::npos);
  }
}

// The body's framing is the client's, whoever asks: a Content-Length or
// Transfer-Encoding a requester set (in any case) never goes out beside
// the client's own, where it would end the message elsewhere than the
// body does. What else the application or the host set goes as set, for
// its own requests as for a page's (a page's own headers are filtered
// where it sets them, xrequest.h).
TEST_P(Clients, FramingHeadersAreTheClients) {
  const struct {
    const char* name;
    const char* value;
    bool sent;
  } rows[] = {
      {"Content-Length", "99", false},
      {"content-length", "98", false},
      {"Transfer-Encoding", "chunked", false},
      {"TRANSFER-ENCODING", "gzip", false},
      {"Cookie", "c=1", true},
      {"Referer", "http://app.example/", true},
      {"X-Plain", "yes", true},
  };
  for (const bool trusted : {false, true}) {
    for (const char* method : {"GET", "POST"}) {
      SCOPED_TRACE(std::string(trusted ? "trusted " : "untrusted ") + method);
      tool::handle<html::request> rq = new html::request(tool::string((base() + "/echo").c_str()), html::REQUEST_DATA);
      if (!trusted) rq->trust_limit = html::trust::untrusted;
      rq->method = method;
      if (!strcmp(method, "POST")) rq->data.push(reinterpret_cast<const unsigned char*>("abc"), 3);
      for (const auto& r : rows) rq->request_headers[tool::string(r.name)] = tool::string(r.value);
      fetch(rq);
      const std::string got = text_of(rq->data);
      EXPECT_EQ(got.rfind(std::string(method) + " ", 0), 0u) << got;
      for (const auto& r : rows) {
        const bool sent = got.find(std::string("\r\n") + r.name + ": " + r.value + "\r\n") != std::string::npos;
        EXPECT_EQ(sent, r.sent) << r.name << "\n" << got;
      }
      // the client's own length, and the body whole after it
      if (!strcmp(method, "POST")) {
        EXPECT_NE(got.find("\r\nContent-Length: 3\r\n"), std::string::npos) << got;
        EXPECT_EQ(got.substr(got.size() - 3), "abc");
      }
    }
  }
}

// A page reads another origin's answer only where that origin allows it
// (CORS): here the page is http://localhost:<port> and the peer answers as
// http://127.0.0.1:<port>. Refused answers arrive without a byte; allowed
// ones show only the safelisted headers and the exposed ones, and never
// Set-Cookie; a request that is not simple asks with a preflight first.
TEST_P(Clients, CrossOriginReads) {
  const std::string p = std::to_string(peers().port);
  const std::string page = "http://localhost:" + p;
  using html::credentials_mode;
  using html::net_refusal;
  const struct {
    std::string query;
    credentials_mode credentials;
    const char* method;
    const char* header;  // "Name: value", or null
    net_refusal refusal;
    const char* preflight;  // what the preflight named, or null for none
    bool secret_read;
  } rows[] = {
      {"o=" + escaped(page), credentials_mode::same_origin, "GET", nullptr, net_refusal::none, nullptr, false},
      {"", credentials_mode::same_origin, "GET", nullptr, net_refusal::cors_origin, nullptr, false},
      {"o=" + escaped("http://localhost:1"), credentials_mode::same_origin, "GET", nullptr, net_refusal::cors_origin,
       nullptr, false},
      {"o=*", credentials_mode::omit, "GET", nullptr, net_refusal::none, nullptr, false},
      {"o=*&c=true", credentials_mode::include, "GET", nullptr, net_refusal::cors_credentials, nullptr, false},
      {"o=" + escaped(page), credentials_mode::include, "GET", nullptr, net_refusal::cors_credentials, nullptr, false},
      {"o=" + escaped(page) + "&c=true&e=X-Secret", credentials_mode::include, "GET", nullptr, net_refusal::none,
       nullptr, true},
      {"o=*&e=*", credentials_mode::same_origin, "GET", nullptr, net_refusal::none, nullptr, true},
      {"o=*&s=404", credentials_mode::same_origin, "POST", "Content-Type: text/plain", net_refusal::none, nullptr,
       false},
      // what is not simple asks first
      {"o=" + escaped(page), credentials_mode::same_origin, "GET", "X-A: 1", net_refusal::preflight, "GET x-a", false},
      {"o=" + escaped(page) + "&h=X-A", credentials_mode::same_origin, "GET", "X-A: 1", net_refusal::none, "GET x-a",
       false},
      {"o=*&h=*", credentials_mode::same_origin, "GET", "X-A: 1", net_refusal::none, "GET x-a", false},
      {"o=*&h=*", credentials_mode::same_origin, "GET", "Authorization: x", net_refusal::preflight, "GET authorization",
       false},
      {"o=" + escaped(page), credentials_mode::same_origin, "POST", "Content-Type: application/json",
       net_refusal::preflight, "POST content-type", false},
      {"o=" + escaped(page) + "&m=PUT", credentials_mode::same_origin, "PUT", nullptr, net_refusal::none, "PUT", false},
      {"o=" + escaped(page) + "&m=*", credentials_mode::same_origin, "PUT", nullptr, net_refusal::none, "PUT", false},
      {"o=" + escaped(page) + "&m=*&c=true", credentials_mode::include, "PUT", nullptr, net_refusal::preflight, "PUT",
       false},
      {"o=" + escaped(page) + "&m=put", credentials_mode::same_origin, "PUT", nullptr, net_refusal::preflight, "PUT",
       false},
      {"o=" + escaped(page) + "&m=PUT&s=500", credentials_mode::same_origin, "PUT", nullptr, net_refusal::preflight,
       "PUT", false},
      {"m=PUT", credentials_mode::same_origin, "PUT", nullptr, net_refusal::cors_origin, "PUT", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.method) + " /cors?" + r.query + (r.header ? std::string(" ") + r.header : ""));
    tool::handle<html::request> rq = page_request(base() + "/cors?" + r.query, page, html::request_mode::cors);
    rq->method = r.method;
    rq->credentials = r.credentials;
    if (r.header) {
      const std::string h = r.header;
      const size_t colon = h.find(": ");
      rq->request_headers[tool::string(h.substr(0, colon).c_str())] = tool::string(h.substr(colon + 2).c_str());
    }
    if (!strcmp(r.method, "POST") || !strcmp(r.method, "PUT"))
      rq->data.push(reinterpret_cast<const unsigned char*>("b"), 1);
    fetch(rq);
    EXPECT_EQ(rq->refusal, r.refusal);
    const std::string got = text_of(rq->data);
    tool::string v;
    if (r.refusal != net_refusal::none) {
      EXPECT_EQ(rq->status, html::FAILURE_REFUSED);
      EXPECT_EQ(got, "");
      EXPECT_EQ(rq->response_headers.size(), 0);
    } else {
      EXPECT_EQ(rq->tainting, html::response_tainting::cors);
      EXPECT_EQ(got.rfind(std::string(r.method) + " ", 0), 0u) << got;
      EXPECT_NE(got.find("\r\nOrigin: " + page + "\r\n"), std::string::npos) << got;
      EXPECT_TRUE(rq->response_headers.find(tool::string("Content-Language"), v));
      EXPECT_EQ(rq->response_headers.find(tool::string("X-Secret"), v), r.secret_read);
      EXPECT_FALSE(rq->response_headers.find(tool::string("Set-Cookie"), v));
    }
    if (r.preflight) {
      const std::string asked = text_of(get(base() + "/last-preflight")->data);
      std::string method = r.preflight, names;
      if (method.find(' ') != std::string::npos) {
        names = method.substr(method.find(' ') + 1);
        method = method.substr(0, method.find(' '));
      }
      EXPECT_EQ(asked.rfind("OPTIONS ", 0), 0u) << asked;
      EXPECT_NE(asked.find("/cors?" + r.query + " HTTP/1."), std::string::npos) << asked;
      EXPECT_NE(asked.find("\r\nOrigin: " + page + "\r\n"), std::string::npos) << asked;
      EXPECT_NE(asked.find("\r\nAccess-Control-Request-Method: " + method + "\r\n"), std::string::npos) << asked;
      EXPECT_EQ(asked.find("Access-Control-Request-Headers: " + names + "\r\n") != std::string::npos, !names.empty())
          << asked;
      // the preflight itself carries no body and none of the page's headers
      EXPECT_EQ(asked.find("X-A:"), std::string::npos) << asked;
    }
  }
}

// The other modes and redirections: a same-origin request never leaves
// its origin, a no-cors one brings back an opaque answer, and a
// redirection to another origin puts the request under that origin's
// leave (the page's origin "null" once a redirection leaves a third one).
TEST_P(Clients, OriginRulesAcrossModesAndRedirections) {
  const std::string p = std::to_string(peers().port);
  const std::string own = "http://127.0.0.1:" + p, other = "http://localhost:" + p;
  const std::string next_port = "http://127.0.0.1:" + std::to_string(peers().port2);
  using html::net_refusal;
  using html::request_mode;
  using html::response_tainting;
  const struct {
    std::string url;
    std::string page;
    request_mode mode;
    const char* method;
    const char* header;
    net_refusal refusal;
    response_tainting tainting;
    const char* origin_sent;  // the Origin header the answer saw, or null for none
  } rows[] = {
      {own + "/echo", own, request_mode::cors, "GET", nullptr, net_refusal::none, response_tainting::basic, nullptr},
      {own + "/echo", own, request_mode::same_origin, "GET", nullptr, net_refusal::none, response_tainting::basic,
       nullptr},
      {other + "/cors?o=*", own, request_mode::same_origin, "GET", nullptr, net_refusal::cross_origin,
       response_tainting::basic, nullptr},
      // another loopback port is another origin
      {next_port + "/cors", own, request_mode::cors, "GET", nullptr, net_refusal::cors_origin, response_tainting::cors,
       nullptr},
      {next_port + "/cors?o=" + escaped(own), own, request_mode::cors, "GET", nullptr, net_refusal::none,
       response_tainting::cors, own.c_str()},
      {own + "/to?s=302&l=" + escaped(other + "/cors?o=*"), own, request_mode::same_origin, "GET", nullptr,
       net_refusal::cross_origin, response_tainting::basic, nullptr},
      {other + "/cors", own, request_mode::no_cors, "GET", "X-A: 1", net_refusal::none, response_tainting::opaque,
       nullptr},
      {own + "/to?s=302&l=" + escaped(other + "/cors"), own, request_mode::no_cors, "GET", nullptr, net_refusal::none,
       response_tainting::opaque, nullptr},
      // a same-origin request redirected away needs the other origin's leave
      {own + "/to?s=302&l=" + escaped(other + "/cors"), own, request_mode::cors, "GET", nullptr,
       net_refusal::cors_origin, response_tainting::cors, nullptr},
      {own + "/to?s=302&l=" + escaped(other + "/cors?o=" + escaped(own)), own, request_mode::cors, "GET", nullptr,
       net_refusal::none, response_tainting::cors, own.c_str()},
      // away from a third origin, the page's origin is "null"
      {other + "/cors?o=*&s=302&l=" + escaped(own + "/cors?o=null"), "http://localhost:1", request_mode::cors, "GET",
       nullptr, net_refusal::none, response_tainting::cors, "null"},
      {own + "/to?s=302&l=" + escaped("http://u:pw@localhost:" + p + "/cors?o=*"), own, request_mode::cors, "GET",
       nullptr, net_refusal::redirect_credentials, response_tainting::cors, nullptr},
      {own + "/to?s=307&l=" + escaped(other + "/cors?o=*&h=*"), own, request_mode::cors, "GET", "X-A: 1",
       net_refusal::redirect_preflight, response_tainting::basic, nullptr},
      {"http://u:pw@127.0.0.1:" + p + "/echo", own, request_mode::cors, "GET", nullptr, net_refusal::url_credentials,
       response_tainting::basic, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.url + " for " + r.page);
    tool::handle<html::request> rq = page_request(r.url, r.page, r.mode);
    rq->method = r.method;
    if (r.header) rq->request_headers[tool::string("X-A")] = tool::string("1");
    fetch(rq);
    EXPECT_EQ(rq->refusal, r.refusal);
    if (r.refusal != net_refusal::none) {
      EXPECT_EQ(rq->status, html::FAILURE_REFUSED);
      EXPECT_EQ(rq->data.size(), 0);
      continue;
    }
    EXPECT_EQ(rq->tainting, r.tainting);
    const std::string got = text_of(rq->data);
    if (r.tainting == response_tainting::opaque) {
      // an answer came, and nothing of it stays
      EXPECT_EQ(rq->status, 200);
      EXPECT_EQ(got, "");
      EXPECT_EQ(rq->response_headers.size(), 0);
      continue;
    }
    EXPECT_EQ(rq->status, 200);
    const size_t at = got.find("\r\nOrigin: ");
    if (!r.origin_sent)
      EXPECT_EQ(at, std::string::npos) << got;
    else
      EXPECT_NE(got.find(std::string("\r\nOrigin: ") + r.origin_sent + "\r\n"), std::string::npos) << got;
  }
}

// 303 turns a POST into a bodiless GET; credentials never follow a
// redirect to another origin (here: another host name for the same port).
TEST_P(Clients, RedirectMethodsAndCredentials) {
  struct row {
    std::string location;
    bool same_origin;
  } rows[] = {{"/echo", true}, {"http://localhost:" + std::to_string(peers().port) + "/echo", false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.location);
    tool::handle<html::request> rq =
        new html::request(tool::string((base() + "/to?s=303&l=" + r.location).c_str()), html::REQUEST_DATA);
    rq->method = "POST";
    rq->data.push(reinterpret_cast<const unsigned char*>("abc"), 3);
    rq->request_headers[tool::string("Authorization")] = tool::string("Basic c2VjcmV0");
    rq->request_headers[tool::string("Cookie")] = tool::string("c=1");
    fetch(rq);
    const std::string got = text_of(rq->data);
    EXPECT_EQ(got.rfind("GET ", 0), 0u) << got;
    EXPECT_EQ(got.find("Content-Length"), std::string::npos) << got;
    EXPECT_EQ(got.find("Authorization: Basic c2VjcmV0") != std::string::npos, r.same_origin) << got;
    EXPECT_EQ(got.find("Cookie: c=1") != std::string::npos, r.same_origin) << got;
  }
}

// 307 resends the original body (the engine's own client follows it).
TEST_P(OwnClient, TemporaryRedirectResendsTheBody) {
  tool::handle<html::request> rq =
      new html::request(tool::string((base() + "/to?s=307&l=/echo").c_str()), html::REQUEST_DATA);
  rq->method = "POST";
  rq->data.push(reinterpret_cast<const unsigned char*>("abc"), 3);
  fetch(rq);
  const std::string got = text_of(rq->data);
  EXPECT_EQ(got.rfind("POST ", 0), 0u) << got;
  EXPECT_EQ(got.substr(got.size() - 3), "abc");
  EXPECT_EQ(got.find("redirect body"), std::string::npos);
}

// Failures: a reply that is not HTTP, a port nobody listens on, a server
// that never answers, and a body above the limit (refused whole).
TEST_P(Clients, Failures) {
  settings_guard keep;
  tool::handle<html::request> garbage = get(base() + "/garbage");
  EXPECT_FALSE(garbage->succeeded);
  EXPECT_EQ(garbage->status, internal() ? 520 : int32_t(ERROR_HTTP_INVALID_SERVER_RESPONSE));

  tool::handle<html::request> refused = get("http://127.0.0.1:1/");
  EXPECT_FALSE(refused->succeeded);
  EXPECT_EQ(refused->status, internal() ? 0 : int32_t(ERROR_INTERNET_CANNOT_CONNECT));

  const int usual_timeout = html::network_settings().response_timeout_ms.load();
  html::network_settings().response_timeout_ms = 300;
  tool::handle<html::request> silent = get(base() + "/silent");
  EXPECT_FALSE(silent->succeeded);
  EXPECT_EQ(silent->status, internal() ? 0 : int32_t(ERROR_INTERNET_TIMEOUT));
  // the body limit is what cuts the big reply, not a short time-out on a busy machine
  html::network_settings().response_timeout_ms = usual_timeout;

  // a body above the limit is no body: a failure below HTTP, nothing kept
  html::network_settings().max_body_mib = 1;
  tool::handle<html::request> big = get(base() + "/big?n=" + std::to_string(5 << 20));
  EXPECT_FALSE(big->succeeded);
  EXPECT_EQ(big->status, html::FAILURE_BODY_PAST_BOUND);
  EXPECT_EQ(big->data.size(), 0);
}

// Keep-alive: a second request to the same place rides the same connection;
// a request to another port never takes it (/conn names the peer's port and
// the connection's number there).
TEST_P(OwnClient, KeepAliveReuse) {
  const std::string first = text_of(get(base() + "/conn")->data);
  const std::string second = text_of(get(base() + "/conn")->data);
  EXPECT_EQ(first, second);
  tool::handle<html::request> other = get(base(peers().port2) + "/echo");
  EXPECT_NE(text_of(other->data).find("Host: 127.0.0.1:" + std::to_string(peers().port2)), std::string::npos);
  EXPECT_EQ(text_of(get(base(peers().port2) + "/conn")->data), text_of(get(base(peers().port2) + "/conn")->data));
  EXPECT_NE(text_of(get(base(peers().port2) + "/conn")->data), first);
}

// After the idle window the connection is closed; the next request opens
// another one.
TEST_P(OwnClient, IdleConnectionsExpire) {
  const std::string first = text_of(get(base() + "/conn")->data);
  tool::async::dispatch* d = tool::async::dispatch::current();
  auto idle_connections = [d] {
    int n = 0;
    d->for_each([&n](tool::async::entity* e) {
      http::http_connection* c = dynamic_cast<http::http_connection*>(e);
      if (c && c->is_idle()) ++n;
    });
    return n;
  };
  EXPECT_EQ(idle_connections(), 1);
  dravin_test::run_for(d, int(http::http_connection::idle_ms) + 300);
  EXPECT_EQ(idle_connections(), 0);
  EXPECT_NE(text_of(get(base() + "/conn")->data), first);
}

// A thread that ends while a connection waits for its answer (either
// client): the view that asked finalizes, then the thread's dispatcher,
// which the view and the thread held, shuts down with the connection still
// open. Stopping the default client's task closes its connection, which
// ends the transfer blocked on the pool, so the dispatcher finishes it
// before its loop closes; the request ends as failed at most once.
TEST_P(Clients, AConnectionOpenWhenTheDispatcherShutsDown) {
  int deliveries = 0;
  int status = -1;
  std::thread worker([&] {
    tool::handle<tool::async::dispatch> d = tool::async::dispatch::current();
    tool::handle<dravin_test::test_view> v = new dravin_test::test_view();
    tool::handle<html::request> rq = new html::request(tool::string((base() + "/silent").c_str()), html::REQUEST_DATA);
    rq->add_callback([&](html::request* r) {
      ++deliveries;
      status = r->status;
      return true;
    });
    v->start_remote(rq);
    dravin_test::run_for(d, 300);  // connected and written; the peer stays silent
    v = nullptr;                   // the last reference: the view finalizes
    rq = nullptr;
    d = nullptr;  // the last holder: the dispatcher shuts down, as at the thread's exit
  });
  worker.join();
  EXPECT_LE(deliveries, 1);
  if (deliveries) EXPECT_EQ(status, 0);
}

// Headers: a repeated name keeps the later value, an empty value is left out.
TEST_P(Clients, ResponseHeaders) {
  tool::handle<html::request> rq = get(base() + "/dupe");
  tool::string v;
  EXPECT_TRUE(rq->response_headers.find(tool::string("X-Twice"), v));
  EXPECT_EQ(std::string(v.c_str()), "two");
  EXPECT_EQ(rq->response_headers.find(tool::string("X-Empty"), v) && v.length() > 0, false);
}

// TLS: trusted through the test authority; refused by default (asking has
// no one to ask here); the relaxed policy accepts the authority but still
// checks the host name.
TEST_P(Clients, TlsPolicies) {
  if (!dravin_test::pki().ready) GTEST_SKIP() << "openssl is not available to make a test CA";
  settings_guard keep;
  child server;
  const std::string p = [&] {
    if (!server.start({"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", dravin_test::pki().cert, "-key",
                       dravin_test::pki().key, "-www", "-naccept", "8"}))
      return std::string();
    if (!server.wait_for("ACCEPT 127.0.0.1:") || !server.wait_for("\n")) return std::string();
    const size_t at = server.output.find("ACCEPT 127.0.0.1:") + 17;
    return std::to_string(std::atoi(server.output.c_str() + at));
  }();
  if (p.empty() || p == "0") GTEST_SKIP() << "openssl s_server did not start";
  struct row {
    const char* host;
    bool with_ca;
    int policy;
    bool ok;
  } rows[] = {
      {"localhost", true, 1, true},  {"localhost", false, 1, false}, {"localhost", false, 0, false},
      {"localhost", false, 2, true}, {"127.0.0.1", false, 2, false},  // the certificate names localhost only
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.host) + " ca " + std::to_string(r.with_ca) + " policy " + std::to_string(r.policy));
    html::network_settings().untrusted_ca_policy = r.policy;
    http::set_ca_file(r.with_ca ? tool::string(dravin_test::pki().ca.c_str()) : tool::string());
    platform::inet_set_ca_file(r.with_ca ? dravin_test::pki().ca.c_str() : nullptr);
    tool::handle<html::request> rq = get(std::string("https://") + r.host + ":" + p + "/");
    EXPECT_EQ(rq->succeeded, r.ok) << rq->status;
    if (!r.ok && !internal()) {
      EXPECT_TRUE(rq->status == int32_t(ERROR_INTERNET_INVALID_CA) ||
                  rq->status == int32_t(ERROR_INTERNET_SEC_CERT_CN_INVALID))
          << rq->status;
    }
  }
}

// The option picks the client a view's pump makes, even when nothing
// registered the engine's own client before; a pump keeps the one it has.
TEST(ClientOption, ChoosesThePumpsClient) {
  html::client_installer before = html::set_internal_client_installer(nullptr);
  for (const bool internal : {true, false}) {
    SCOPED_TRACE(internal);
    http::set_use_internal_client(internal);
    EXPECT_EQ(html::network_settings().use_internal_http.load(), internal);
    tool::handle<dravin_test::test_view> view = new dravin_test::test_view();
    view->ensure_client();
    ASSERT_TRUE(view->client);
    EXPECT_EQ(dynamic_cast<http::inet_client_internal*>(view->client.ptr()) != nullptr, internal);
    html::inet_client* made = view->client;
    http::set_use_internal_client(!internal);
    view->ensure_client();
    EXPECT_EQ(view->client.ptr(), made);
  }
  html::set_internal_client_installer(before);
  html::network_settings().use_internal_http = false;
}

// The default client's MIME test: an image answered as text is not read.
TEST(WinInetClient, RefusedTypeCompletesWithoutBody) {
  ASSERT_GT(peers().port, 0);
  html::network_settings().use_internal_http = false;
  tool::handle<dravin_test::test_view> view = new dravin_test::test_view();
  tool::handle<html::request> rq = new html::request(
      tool::string(("http://127.0.0.1:" + std::to_string(peers().port) + "/type?t=text/plain").c_str()),
      html::REQUEST_IMAGE);
  bool delivered = false;
  rq->add_callback([&](html::request*) { return delivered = true; });
  view->start_remote(rq);
  ASSERT_TRUE(run_until(tool::async::dispatch::current(), [&] { return delivered; }));
  EXPECT_EQ(rq->status, 200);
  EXPECT_TRUE(rq->succeeded);
  EXPECT_EQ(rq->data.size(), 0);
}

}  // namespace
