// TLS streams driven directly on a loop of their own, against openssl's
// and python's TLS 1.2 servers on loopback addresses.
#include "engine/tool/tl_tls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/peer_process.h"

using dravin_test::child;
using dravin_test::pki;
using dravin_test::run_quietly;

namespace {

dravin_test::test_certificates& more() { return dravin_test::certificates(); }

// One client stream and everything its callbacks saw.
struct client {
  // The stream and the connect request live inside this object and point back to it through their
  // data fields. It must therefore stay in place, and stay alive, until on_close has run.
  tool::tls_stream s{};
  tool::tls_settings settings;
  uv_connect_t connect_req{};
  // libuv statuses are zero or negative, so 1 cannot be mistaken for an answer.
  int connect_status = 1;  // 1: not answered yet
  std::string received;
  std::vector<int> read_errors;
  std::vector<int> write_statuses;
  bool closed = false;
  bool close_on_first_data = false;
  bool read_on_connect = true;
  // Counts read callbacks that arrive once the stream is closed or reports the closed state. Tests
  // expect it to stay 0.
  int reads_after_close = 0;

  static client* of(tool::tls_stream* s) { return static_cast<client*>(s->data); }
  static void on_connect(uv_connect_t* req, int status) {
    client* c = static_cast<client*>(req->data);
    c->connect_status = status;
    // Reading starts only after a successful connect. With read_on_connect off, the test has to
    // call tls_stream_read itself.
    if (status == 0 && c->read_on_connect) tool::tls_stream_read(&c->s, on_read);
  }
  static void on_read(tool::tls_stream* s, ssize_t n, const uv_buf_t* buf) {
    client* c = of(s);
    // Counted before looking at n, so that a late error or end of stream is noticed as well as
    // late data.
    if (c->closed || tool::tls_stream_get_state(s) == tool::tls_stream_state::closed) ++c->reads_after_close;
    if (n > 0) {
      c->received.append(buf->base, size_t(n));
      // Closes from inside the read callback, after the bytes have been stored, so the test can
      // still look at what arrived.
      if (c->close_on_first_data) tool::tls_stream_close(s, on_close);
    } else if (n < 0) {
      // End of stream lands here too, as UV_EOF. A count of 0 matches neither branch and is
      // ignored.
      c->read_errors.push_back(int(n));
    }
  }
  static void on_write(uv_write_t* req, int status) {
    client* c = static_cast<client*>(req->data);
    c->write_statuses.push_back(status);
    // Each request is allocated for one write and freed here on completion, whatever the status.
    delete req;
  }
  static void on_close(tool::tls_stream* s) { of(s)->closed = true; }

  int start(uv_loop_t* loop, const std::string& host, int port) {
    const int r = tool::tls_stream_init(loop, &s);
    if (r < 0) return r;
    // The back pointers and settings are in place before the connect call, because the callbacks
    // find this object through them.
    s.data = this;
    s.settings = &settings;
    connect_req.data = this;
    return tool::tls_stream_connect(&connect_req, &s, host.c_str(), port, on_connect);
  }
  int write(const std::string& bytes) {
    uv_write_t* req = new uv_write_t;
    req->data = this;
    // The buffer borrows the caller's memory, and several callers pass a temporary that is gone
    // once the call returns. The tests thus rely on tls_stream_write having no need of those bytes
    // afterwards. The cast is there because uv_buf_init takes a non-const pointer.
    const uv_buf_t b = uv_buf_init(const_cast<char*>(bytes.data()), unsigned(bytes.size()));
    const int r = tool::tls_stream_write(req, &s, &b, on_write);
    // A refused write gets no callback to free its request, so it is freed here.
    if (r < 0) delete req;
    return r;
  }
  void close() { tool::tls_stream_close(&s, on_close); }
};

// The bytes run 3, 10, 17 and so on, repeating every 251. As 251 is an odd prime, losing or
// repeating a block of a power-of-two size shifts the sequence: 16384 leaves a remainder of 69, so
// the comparison fails.
std::string pattern(size_t n) {
  std::string out(n, 0);
  for (size_t i = 0; i < n; ++i) out[i] = char(((i % 251) * 7 + 3) % 251);
  return out;
}

struct tls_streams : ::testing::Test {
  uv_loop_t loop;
  void SetUp() override {
    // The skip returns before the loop is initialised, which is why TearDown tests the same
    // condition before touching it.
    if (!pki().ready || !more().ready) GTEST_SKIP() << "openssl is not available to make test certificates";
    uv_loop_init(&loop);
  }
  void TearDown() override {
    if (!pki().ready || !more().ready) return;
    // Runs until nothing is active, so a handle left open by a test can keep this call from
    // returning or make uv_loop_close report UV_EBUSY.
    uv_run(&loop, UV_RUN_DEFAULT);  // every handle is closed by now
    EXPECT_EQ(uv_loop_close(&loop), 0);
  }
  // Turns the loop without blocking, collects the peer's output, then tests the condition. That
  // order lets a condition look at server.output, and it is tested at least once even with a limit
  // of 0. Returns false once the time has run out.
  bool run_until(const std::function<bool()>& done, child* peer = nullptr, int limit_ms = 20000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
      uv_run(&loop, UV_RUN_NOWAIT);
      if (peer) peer->pump();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void close_and_wait(client& c) {
    c.close();
    // A failed ASSERT leaves this helper only; the calling test carries on.
    ASSERT_TRUE(run_until([&] { return c.closed; }));
  }
  // openssl's TLS 1.2 server on the address, presenting the certificate.
  int start_openssl(child& server, const std::string& address, const std::string& cert, const std::string& key) {
    // Port 0 lets the system choose a free port, which is then read from the server's output. With
    // -www the server answers a GET with a status page, giving the client something to receive.
    // Any failure returns -1.
    if (!server.start(
            {"openssl", "s_server", "-tls1_2", "-accept", address + ":0", "-cert", cert, "-key", key, "-www"}) ||
        !server.wait_for("ACCEPT "))
      return -1;
    // The rest of the line must arrive before it is parsed, or the port could be cut short.
    if (!server.wait_for("\n", 5000)) return -1;
    const size_t at = server.output.find("ACCEPT ");
    // Searches backwards from the line's end, so "[::1]:40123" gives the colon before 40123 and
    // not one inside the address.
    const size_t colon = server.output.rfind(':', server.output.find('\n', at));
    return std::atoi(server.output.c_str() + colon + 1);
  }
};

}  // namespace

// Each refusal has a status of its own, and its words.
TEST_F(tls_streams, a_good_chain_serves_and_a_bad_one_never_delivers_plaintext) {
  using tool::tls_refusal;
  using tool::tls_status;
  struct row {
    const char* name;
    std::string cert, key, host;
    int expected;  // the connect's status
    // Null for rows that are expected to connect.
    const char* words;
    bool old = false;  // a server of TLS 1.0 and 1.1 only
  };
  const std::vector<row> rows = {
      {"trusted chain", pki().cert, pki().key, "localhost", 0, nullptr},
      {"an address that is not the certificate's name", pki().cert, pki().key, "127.0.0.1",
       tls_status(tls_refusal::name_mismatch), "certificate name mismatch"},
      {"a name that is not the certificate's", more().ip, more().ip_key, "localhost",
       tls_status(tls_refusal::name_mismatch), "certificate name mismatch"},
      {"the certificate's address", more().ip, more().ip_key, "127.0.0.1", 0, nullptr},
      {"self-signed", more().self_signed, more().self_signed_key, "localhost", tls_status(tls_refusal::self_signed),
       "self-signed certificate"},
      {"another authority", more().unknown, pki().key, "localhost", tls_status(tls_refusal::unknown_authority),
       "certificate signed by an unknown authority"},
      {"expired", more().expired, pki().key, "localhost", tls_status(tls_refusal::expired), "certificate expired"},
      {"not yet valid", more().future, pki().key, "localhost", tls_status(tls_refusal::not_yet_valid),
       "certificate not yet valid"},
      {"TLS 1.1 at most", pki().cert, pki().key, "localhost", tls_status(tls_refusal::protocol_version),
       "TLS protocol version not accepted", true},
  };
  for (const row& r : rows) {
    child server;
    // The row for old protocols needs the other server, since start_openssl always asks for TLS
    // 1.2.
    const int port = r.old ? dravin_test::start_tls_server(server, r.cert, r.key, true)
                           : start_openssl(server, "127.0.0.1", r.cert, r.key);
    ASSERT_GT(port, 0) << r.name << ": " << server.output;
    if (r.words) EXPECT_STREQ(tool::stream_status_text(r.expected), r.words) << r.name;
    client c;
    c.settings.ca_file = pki().ca.c_str();
    ASSERT_EQ(c.start(&loop, r.host, port), 0) << r.name;
    EXPECT_EQ(c.write("GET / HTTP/1.0\r\n\r\n"), 0) << r.name;  // held until the handshake
    // A refusal is complete once the connect is answered. A good row also has to wait for the end
    // of the stream, so that the whole reply is there to check.
    ASSERT_TRUE(
        run_until([&] { return c.connect_status != 1 && (r.expected != 0 || !c.read_errors.empty()); }, &server))
        << r.name;
    EXPECT_EQ(c.connect_status, r.expected) << r.name;
    if (r.expected == 0) {
      // rfind with position 0 tests for a prefix.
      EXPECT_EQ(c.received.rfind("HTTP/1.0 200 ok", 0), 0u) << r.name << ": " << c.received;
      EXPECT_EQ(c.read_errors, std::vector<int>{UV_EOF}) << r.name;
      EXPECT_EQ(c.write_statuses, std::vector<int>{0}) << r.name;
    } else {
      EXPECT_TRUE(c.received.empty()) << r.name;
      // The state is already closed although the test has not called close yet: a refusal shuts
      // the stream by itself. The close further down is still needed to get the close callback.
      EXPECT_EQ(tool::tls_stream_get_state(&c.s), tool::tls_stream_state::closed) << r.name;
    }
    // The write that waited for the handshake fails with it.
    if (r.expected != 0) EXPECT_EQ(c.write_statuses, std::vector<int>{r.expected}) << r.name;
    close_and_wait(c);
  }
}

// RFC 6066: a host name goes to the server as the name it serves; an
// address does not (IPv4 or IPv6), and is verified all the same.
TEST_F(tls_streams, an_address_is_never_sent_as_the_servers_name) {
  // seen is the line the server prints about the name it was sent.
  struct row {
    std::string host, cert, key, seen;
  } rows[] = {
      {"localhost", pki().cert, pki().key, "SNI localhost"},
      {"127.0.0.1", more().ip, more().ip_key, "SNI none"},
  };
  for (const row& r : rows) {
    child server;
    const int port = dravin_test::start_tls_server(server, r.cert, r.key);
    ASSERT_GT(port, 0) << server.output;
    client c;
    c.settings.ca_file = pki().ca.c_str();
    ASSERT_EQ(c.start(&loop, r.host, port), 0);
    c.write("GET / HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(
        run_until([&] { return c.connect_status != 1 && (c.connect_status != 0 || !c.read_errors.empty()); }, &server))
        << r.host;
    EXPECT_EQ(c.connect_status, 0) << r.host;
    EXPECT_NE(c.received.find("\r\n\r\nok"), std::string::npos) << r.host << ": " << c.received;
    ASSERT_TRUE(server.wait_for("SNI ")) << server.output;
    // Waits for the whole line, because the comparison below includes the newline.
    server.wait_for("\n");
    EXPECT_NE(server.output.find(r.seen + "\n"), std::string::npos) << r.host << ": " << server.output;
    close_and_wait(c);
  }
}

TEST_F(tls_streams, a_server_on_the_ipv6_loopback_only_is_reached) {
  child server;
  // The server wants the IPv6 address in brackets, to separate it from the port; the client is
  // given it bare.
  const int port = start_openssl(server, "[::1]", more().v6, more().v6_key);
  ASSERT_GT(port, 0) << server.output;
  client c;
  c.settings.ca_file = pki().ca.c_str();
  ASSERT_EQ(c.start(&loop, "::1", port), 0);
  c.write("GET / HTTP/1.0\r\n\r\n");
  ASSERT_TRUE(
      run_until([&] { return !c.read_errors.empty() || (c.connect_status != 1 && c.connect_status != 0); }, &server));
  EXPECT_EQ(c.connect_status, 0);
  EXPECT_EQ(c.received.rfind("HTTP/1.0 200 ok", 0), 0u) << c.received;
  close_and_wait(c);
}

TEST_F(tls_streams, refusals_before_any_connection) {
  client c;
  ASSERT_EQ(tool::tls_stream_init(&loop, &c.s), 0);
  c.s.data = &c;
  c.s.settings = &c.settings;
  // Three arguments refused on the spot: a 256-character name, an empty one and a port above
  // 65535. Each returns -1 directly and leaves the callback uncalled.
  EXPECT_EQ(tool::tls_stream_connect(&c.connect_req, &c.s, std::string(256, 'a').c_str(), 443, client::on_connect), -1);
  EXPECT_EQ(tool::tls_stream_connect(&c.connect_req, &c.s, "", 443, client::on_connect), -1);
  EXPECT_EQ(tool::tls_stream_connect(&c.connect_req, &c.s, "localhost", 70000, client::on_connect), -1);
  close_and_wait(c);
  EXPECT_EQ(c.connect_status, 1);  // nothing was started, so nothing is answered

  // A name that does not resolve is answered through the callback.
  client unknown;
  // Resolving happens later on the loop, so the call itself succeeds. The .invalid domain is
  // reserved and does not resolve.
  ASSERT_EQ(unknown.start(&loop, "no-such-host.invalid", 443), 0);
  ASSERT_TRUE(run_until([&] { return unknown.connect_status != 1; }));
  EXPECT_LT(unknown.connect_status, 0);
  close_and_wait(unknown);

  // Closed while resolving: the connect is cancelled, nothing is left behind.
  client early;
  // The loop has not turned between the start and the close, so the connect is still pending when
  // it is cancelled.
  ASSERT_EQ(early.start(&loop, "localhost", 9), 0);
  close_and_wait(early);
  EXPECT_EQ(early.connect_status, UV_ECANCELED);
}

TEST_F(tls_streams, a_peer_that_hangs_up_mid_handshake_gives_eof) {
  child server;
  const int port = dravin_test::start_port_peer(server, {"/usr/bin/python3", dravin_test::support_file("tls_peer.py"),
                                                         pki().cert, pki().key, "127.0.0.1", "hangup"});
  ASSERT_GT(port, 0) << server.output;
  client c;
  c.settings.ca_file = pki().ca.c_str();
  ASSERT_EQ(c.start(&loop, "127.0.0.1", port), 0);
  ASSERT_TRUE(run_until([&] { return c.connect_status != 1; }, &server));
  // A connection dropped during the handshake is reported as the end of the stream, not as one of
  // the certificate refusals.
  EXPECT_EQ(c.connect_status, UV_EOF);
  close_and_wait(c);
}

// 2 MiB each way, byte for byte, and the close alerts: ours reaches the
// server, the server's reaches us as the end of the stream.
TEST_F(tls_streams, two_mebibytes_each_way_and_close_alerts_both_ways) {
  // 2 x 2^20 = 2097152 bytes, also passed to the peer as text so that both sides agree on the
  // length.
  const size_t size = 2u << 20;
  const std::string out = pattern(size);
  for (const char* mode : {"exchange", "exchange-read-late", "closes"}) {
    // The late mode exists on the client side only; the peer is started with plain "exchange" for
    // it.
    const bool late = std::string(mode) == "exchange-read-late";
    child server;
    std::vector<std::string> args = {"/usr/bin/python3",  dravin_test::support_file("tls_peer.py"),
                                     pki().cert,          pki().key,
                                     "127.0.0.1",         late ? "exchange" : mode,
                                     std::to_string(size)};
    const int port = dravin_test::start_port_peer(server, args);
    ASSERT_GT(port, 0) << server.output;
    client c;
    c.settings.ca_file = pki().ca.c_str();
    c.read_on_connect = !late;
    ASSERT_EQ(c.start(&loop, "localhost", port), 0);
    ASSERT_TRUE(run_until([&] { return c.connect_status != 1; }, &server));
    ASSERT_EQ(c.connect_status, 0) << server.output;
    if (std::string(mode) != "closes") {
      // One write far bigger than the memory pair.
      EXPECT_EQ(c.write(out), 0);
      if (late) {
        // Nobody reads yet: what the server sends fills the pair, the rest
        // waits and reading pauses; none of it is lost.
        ASSERT_TRUE(run_until([&] { return server.output.find("GOT ") != std::string::npos; }, &server));
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        // The condition is just a clock, so this keeps the loop and the peer running for half a
        // second. The result does not matter.
        run_until([&] { return std::chrono::steady_clock::now() > until; }, &server);
        EXPECT_TRUE(c.received.empty());
        ASSERT_EQ(tool::tls_stream_read(&c.s, client::on_read), 0);
      }
      ASSERT_TRUE(run_until([&] { return c.received.size() >= size; }, &server, 60000))
          << c.received.size() << " " << server.output;
      // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 2 MiB.
      EXPECT_TRUE(c.received == out);
      EXPECT_NE(server.output.find("GOT " + std::to_string(size) + " EQUAL"), std::string::npos) << server.output;
      // One entry means the large write was answered once, as a whole, however many pieces it was
      // sent in.
      EXPECT_EQ(c.write_statuses, std::vector<int>{0});
      c.close();
      // Waits for both sides, as the server's report on how the client left can arrive after the
      // local close callback.
      ASSERT_TRUE(run_until([&] { return c.closed && server.output.find("CLIENT ") != std::string::npos; }, &server));
      EXPECT_NE(server.output.find("CLIENT CLOSE_NOTIFY"), std::string::npos) << server.output;
    } else {
      ASSERT_TRUE(run_until([&] { return !c.read_errors.empty(); }, &server));
      EXPECT_EQ(c.received, "bye");
      EXPECT_EQ(c.read_errors, std::vector<int>{UV_EOF});  // the alert ends the stream
      c.close();
      ASSERT_TRUE(
          run_until([&] { return c.closed && server.output.find("SERVER CLOSED") != std::string::npos; }, &server))
          << server.output;
    }
    EXPECT_EQ(c.reads_after_close, 0);
  }
}

// Two ends of a session that the caller drives: a read callback that closes
// the stream stops the reading at once, and an empty write still completes.
TEST_F(tls_streams, a_closing_read_callback_and_an_empty_write) {
  for (const bool close_on_data : {true, false}) {
    child server;
    const int port = start_openssl(server, "127.0.0.1", pki().cert, pki().key);
    ASSERT_GT(port, 0) << server.output;
    client c;
    c.settings.ca_file = pki().ca.c_str();
    c.close_on_first_data = close_on_data;
    ASSERT_EQ(c.start(&loop, "localhost", port), 0);
    if (close_on_data) {
      c.write("GET / HTTP/1.0\r\n\r\n");
      // The read callback does the closing, so this pass needs no close_and_wait; it only waits
      // for the close to finish before the client goes out of scope.
      ASSERT_TRUE(run_until([&] { return c.closed; }, &server));
      EXPECT_FALSE(c.received.empty());
      // The end of the server's reply must not be reported once the callback has closed the
      // stream.
      EXPECT_TRUE(c.read_errors.empty());
      EXPECT_EQ(c.reads_after_close, 0);
      continue;
    }
    ASSERT_TRUE(run_until([&] { return c.connect_status != 1; }, &server));
    ASSERT_EQ(c.connect_status, 0);
    // There are no bytes to send, yet the callback still has to come with status 0; it is also
    // what frees the request.
    EXPECT_EQ(c.write(std::string()), 0);
    ASSERT_TRUE(run_until([&] { return !c.write_statuses.empty(); }, &server));
    EXPECT_EQ(c.write_statuses, std::vector<int>{0});
    close_and_wait(c);
  }
}
