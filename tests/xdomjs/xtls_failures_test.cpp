// What a page sees of a TLS server it cannot trust, on each road a page
// goes to the network by: fetch over the engine's own HTTP client and over
// the default one, Image.load, a wss WebSocket and a document of the view;
// and that neither client sends an address as the server's name. Against
// python's TLS server (tests/support/tls_peer.py), with the certificates
// made at run time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/http/http_connection.h"
#include "engine/xdomjs/events/xevent.h"
#include "engine/xdomjs/graphics/xgraphics.h"
#include "engine/xdomjs/io/xrequest.h"
#include "engine/xdomjs/io/xwebsocket.h"
#include "platform/inet/pl_inet.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_until.h"
#include "tests/support/sys_fixture.h"
#include "tests/support/test_view.h"

namespace dravin_test {
namespace {

// A trusted context with a view on the client asked for, which trusts the
// test CA: fetch, Image.load and WebSocket, and `refused(url)`, which
// answers what each of them said of the URL.
struct tls_host : sys_host {
  explicit tls_host(bool own_client) : sys_host(1) {
    http::set_use_internal_client(own_client);
    http::set_ca_file(tool::string(pki().ca.c_str()));
    platform::inet_set_ca_file(pki().ca.c_str());
    view = new test_view();
    dvjs::init_event_class(context);
    dvjs::init_graphics_class(context);
    dvjs::register_request_classes(context);
    dvjs::register_websocket_class(context);
    eval(
        "globalThis.said = async (url) => {\n"
        "  const out = [];\n"
        "  try { out.push(await (await fetch(url)).text()); } catch (e) { out.push(e.message); }\n"
        "  try { await Graphics.Image.load(url); } catch (e) { out.push(e); }\n"
        "  out.push(await new Promise(done => {\n"
        "    const ws = new WebSocket(url.replace('https:', 'wss:')), log = [];\n"
        "    ws.onerror = e => log.push(e.data);\n"
        "    ws.onclose = () => done(log.join('+'));\n"
        "  }));\n"
        "  return out.join('|');\n"
        "};");
  }
  ~tls_host() override {
    http::set_ca_file(tool::string());
    platform::inet_set_ca_file(nullptr);
    http::set_use_internal_client(true);
  }
};

// What the view's output says once the host has loaded the URL as the
// view's document.
std::string document_output(tls_host& host, const std::string& url) {
  auto* v = static_cast<test_view*>(host.view.ptr());
  v->debug_lines->lines.clear();
  tool::handle<html::request> rq(new html::request(tool::string(url.c_str()), html::REQUEST_DOCUMENT));
  rq->method = "GET";
  host.view->load_request(rq);
  run_until(tool::async::dispatch::current(), [&] { return rq->state() != 0 && v->debug_lines->lines.size(); });
  return std::string(v->debug_lines->text().c_str());
}

struct refusal {
  const char* name;
  std::string cert, key, host;
  const char* why;
  bool old = false;
};

// Each refusal says why in the same words on every road, whichever client
// carries the request; certificates are refused exactly as before.
TEST(TlsFailures, EveryRoadSaysWhy) {
  if (!pki().ready || !certificates().ready) GTEST_SKIP() << "openssl is not available to make certificates";
  const test_certificates& c = certificates();
  const refusal rows[] = {
      {"self-signed", c.self_signed, c.self_signed_key, "localhost", "self-signed certificate"},
      {"expired", c.expired, pki().key, "localhost", "certificate expired"},
      {"not yet valid", c.future, pki().key, "localhost", "certificate not yet valid"},
      {"another authority", c.unknown, pki().key, "localhost", "certificate signed by an unknown authority"},
      {"another name", pki().cert, pki().key, "127.0.0.1", "certificate name mismatch"},
      {"TLS 1.1 at most", pki().cert, pki().key, "localhost", "TLS protocol version not accepted", true},
  };
  for (const refusal& r : rows) {
    child server;
    const int port = start_tls_server(server, r.cert, r.key, r.old);
    ASSERT_GT(port, 0) << r.name << ": " << server.output;
    const std::string url = "https://" + r.host + ":" + std::to_string(port) + "/";
    for (const bool own : {true, false}) {
      SCOPED_TRACE(std::string(r.name) + (own ? ", own client" : ", default client"));
      tls_host host(own);
      EXPECT_EQ(host.run("return await said('" + url + "');"),
                "fetch of " + url + " failed: " + r.why + "|load failure: " + r.why + "|" + r.why);
      EXPECT_EQ(document_output(host, url), "failed to load \"" + url + "\": " + r.why + "\n");
    }
  }
}

// RFC 6066: an address is not a server's name. Neither client sends one in
// the handshake (a host name they do send), and both still verify the
// address against the certificate.
TEST(TlsFailures, AnAddressIsNeverSentAsTheServersName) {
  if (!pki().ready || !certificates().ready) GTEST_SKIP() << "openssl is not available to make certificates";
  child server;
  const int port = start_tls_server(server, certificates().ip, certificates().ip_key);
  ASSERT_GT(port, 0) << server.output;
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/";
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own ? "own client" : "default client");
    tls_host host(own);
    // fetch and Image.load get the server's "ok"; the WebSocket, whose
    // handshake that answer is not, gets through TLS to say so
    const std::string said = host.run("return await said('" + url + "');");
    EXPECT_EQ(said.substr(0, 3), "ok|") << said;
    EXPECT_NE(said.find("|got bad status connecting to wss://127.0.0.1"), std::string::npos) << said;
  }
  server.pump();
  EXPECT_EQ(server.output.find("SNI 127.0.0.1"), std::string::npos) << server.output;
  size_t unnamed = 0;
  for (size_t at = 0; (at = server.output.find("SNI none\n", at)) != std::string::npos; ++at) ++unnamed;
  EXPECT_EQ(unnamed, 6u) << server.output;
}

}  // namespace
}  // namespace dravin_test
