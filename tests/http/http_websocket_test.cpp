// The WebSocket client: frame by frame against a raw loopback peer of our
// own that scripts the server's bytes, and end to end against the
// python3-websockets echo peer over ws and wss.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/http/http_connection.h"
#include "engine/http/http_websocket.h"
#include "tests/support/heap_in_use.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_until.h"

using dravin_test::run_until;
using tool::async::dispatch;
using tool::async::pipe_connection;

namespace {

std::string str(tool::slice<unsigned char> s) { return std::string(reinterpret_cast<const char*>(s.start), s.length); }
tool::slice<unsigned char> bytes(const std::string& s) {
  return tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(s.data()), uint32_t(s.size()));
}

// A client that records its notifications; masks are fixed so that frames
// can be compared byte for byte.
struct client : http::websocket_connection {
  explicit client(dispatch* d) : websocket_connection(d) {}
  std::vector<std::string> events;
  uint32_t fixed_mask = 0;
  void on_open() override { events.push_back("open"); }
  void on_text_message(tool::slice<char16_t> t) override {
    events.push_back("text:" + std::string(tool::string(t).c_str()));
  }
  void on_binary_message(tool::slice<unsigned char> b) override {
    events.push_back("binary:" + std::to_string(b.length));
  }
  void on_close() override { events.push_back("close"); }
  void on_error_message(tool::slice<char> t) override { events.push_back("error:" + std::string(t.start, t.length)); }
  uint32_t next_mask() override { return fixed_mask ? fixed_mask : websocket_connection::next_mask(); }
  tool::string make_key_for_test() { return make_key(); }
  bool has(const std::string& e) const {
    for (auto& x : events)
      if (x == e) return true;
    return false;
  }
};

// The server side: records what arrives and writes what the test says.
struct raw_peer : pipe_connection {
  explicit raw_peer(dispatch* d) : pipe_connection(d) {}
  std::string received;
  tool::handle<raw_peer> accepted;
  void on_data(tool::slice<unsigned char> d) override { received += str(d); }
  void on_incoming() override {
    tool::handle<raw_peer> c(new raw_peer(owner));
    if (accept(c)) accepted = c;
  }
  int port() {
    sockaddr_storage ss;
    int len = sizeof ss;
    if (uv_tcp_getsockname(tcp_ptr(), reinterpret_cast<sockaddr*>(&ss), &len) != 0) return -1;
    return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  }
  void send(const std::string& s) { write(bytes(s)); }
};

std::string header_value(const std::string& request, const std::string& name) {
  const size_t at = request.find(name + ": ");
  if (at == std::string::npos) return std::string();
  const size_t end = request.find("\r\n", at);
  return request.substr(at + name.size() + 2, end - at - name.size() - 2);
}

// A server frame: FIN, opcode and an unmasked payload.
std::string frame(int opcode, const std::string& payload, bool fin = true) {
  std::string f;
  f += char((fin ? 0x80 : 0) | opcode);
  if (payload.size() < 126) {
    f += char(payload.size());
  } else if (payload.size() < 65536) {
    f += char(126);
    f += char(payload.size() >> 8);
    f += char(payload.size() & 0xFF);
  } else {
    f += char(127);
    for (int i = 7; i >= 0; --i) f += char(uint64_t(payload.size()) >> (8 * i));
  }
  return f + payload;
}

struct WebSocket : testing::Test {
  tool::handle<dispatch> d{dispatch::current()};
  tool::handle<raw_peer> server;
  tool::handle<client> ws;

  // Connects a client to a fresh raw peer; the handshake request has arrived.
  void connect(const std::string& path = "/chat?x=1") {
    server = new raw_peer(d);
    ASSERT_TRUE(server->listen_tcp("127.0.0.1", 0, false));
    ASSERT_TRUE(run_until(d, [&] { return server->state() == pipe_connection::LISTENING; }));
    ws = new client(d);
    ASSERT_TRUE(ws->open(tool::string(("ws://127.0.0.1:" + std::to_string(server->port()) + path).c_str())));
    ASSERT_TRUE(run_until(
        d, [&] { return server->accepted && server->accepted->received.find("\r\n\r\n") != std::string::npos; }));
  }
  std::string answer(const std::string& accept) {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
           accept + "\r\n\r\n";
  }
  std::string good_answer() {
    const std::string key = header_value(server->accepted->received, "Sec-WebSocket-Key");
    return answer(std::string(
        http::websocket_connection::accept_key(tool::slice<char>(key.data(), uint32_t(key.size()))).c_str()));
  }
  // Completes the handshake and clears what the peer has received.
  void open_session(const std::string& extra = std::string()) {
    connect();
    server->accepted->send(good_answer() + extra);
    ASSERT_TRUE(run_until(d, [&] { return ws->has("open"); }));
    server->accepted->received.clear();
  }
  void settle() { dravin_test::run_for(d, 50); }
};

// A listening peer that keeps every connection it accepts.
struct many_peer : raw_peer {
  explicit many_peer(dispatch* d) : raw_peer(d) {}
  std::vector<tool::handle<raw_peer>> all;
  void on_incoming() override {
    tool::handle<raw_peer> c(new raw_peer(owner));
    if (accept(c)) all.push_back(c);
  }
};

// Connections keep no read, message or write blocks between reads: a
// hundred open connections that have each had a 30 KB message take little
// more of the heap than their records; closed and let go, they leave the
// dispatcher's ring and the heap is back where it was.
TEST_F(WebSocket, IdleConnectionsKeepNoBuffers) {
  constexpr int count = 100;
  const std::string big(30000, 'x');
  tool::handle<many_peer> peer = new many_peer(d);
  ASSERT_TRUE(peer->listen_tcp("127.0.0.1", 0, false));
  ASSERT_TRUE(run_until(d, [&] { return peer->state() == pipe_connection::LISTENING; }));
  const auto entities = [&] {
    int n = 0;
    d->for_each([&](tool::async::entity*) { ++n; });
    return n;
  };
  settle();
  const int entities_before = entities();
  const size_t heap_before = dravin_test::heap_in_use();
  {
    std::vector<tool::handle<client>> clients;
    for (int i = 0; i < count; ++i) {
      clients.push_back(new client(d));
      ASSERT_TRUE(clients.back()->open(tool::string(("ws://127.0.0.1:" + std::to_string(peer->port())).c_str())));
    }
    ASSERT_TRUE(run_until(d, [&] {
      if (int(peer->all.size()) < count) return false;
      for (auto& a : peer->all)
        if (a->received.find("\r\n\r\n") == std::string::npos) return false;
      return true;
    }));
    for (auto& a : peer->all) {
      const std::string key = header_value(a->received, "Sec-WebSocket-Key");
      a->send(
          answer(std::string(
              http::websocket_connection::accept_key(tool::slice<char>(key.data(), uint32_t(key.size()))).c_str())) +
          frame(1, big));
      a->received.clear();
    }
    ASSERT_TRUE(run_until(d, [&] {
      for (auto& c : clients)
        if (!c->has("text:" + big)) return false;
      return true;
    }));
    for (auto& c : clients) {
      c->events.clear();
      c->events.shrink_to_fit();
    }
    settle();
    const size_t open_growth = dravin_test::heap_in_use() - heap_before;
    EXPECT_LT(open_growth / (2 * count), size_t(8192)) << "bytes held by each open end: " << open_growth / (2 * count);
    for (auto& c : clients) c->close();
    for (auto& a : peer->all) a->close();
    ASSERT_TRUE(run_until(d, [&] {
      for (auto& c : clients)
        if (c->state() != pipe_connection::CLOSED) return false;
      return true;
    }));
    peer->all.clear();
  }
  settle();
  EXPECT_EQ(entities(), entities_before) << "every connection left the ring";
  const size_t after = dravin_test::heap_in_use();
  EXPECT_LT(after > heap_before ? after - heap_before : 0, size_t(256 * 1024)) << "the heap is back";
  peer->close();
  settle();
}

// The handshake request: origin-form target, Host with the port, a random
// 16-byte key; RFC 6455's sample key gives the sample accept value.
TEST_F(WebSocket, HandshakeRequest) {
  EXPECT_EQ(std::string(http::websocket_connection::accept_key(tool::make_slice("dGhlIHNhbXBsZSBub25jZQ==")).c_str()),
            "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  connect();
  const std::string& rq = server->accepted->received;
  EXPECT_EQ(rq.rfind("GET /chat?x=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server->port()) + "\r\n", 0), 0u)
      << rq;
  EXPECT_NE(rq.find("Upgrade: websocket\r\nConnection: Upgrade\r\n"), std::string::npos);
  EXPECT_NE(rq.find("Sec-WebSocket-Version: 13\r\n"), std::string::npos);
  const std::string key = header_value(rq, "Sec-WebSocket-Key");
  EXPECT_EQ(key.size(), 24u);
  tool::handle<client> other = new client(d);
  EXPECT_NE(std::string(other->make_key_for_test().c_str()), key);
}

// Answers that must fail the handshake (an extension or subprotocol the
// client never asked for among them), and one that arrives in pieces
// together with the first frame.
TEST_F(WebSocket, HandshakeAnswers) {
  struct row {
    std::string answer;
    std::string error;
  } rows[] = {
      {"HTTP/1.0 101 Switching Protocols\r\n\r\n", "error:got bad status connecting to"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "error:got bad status connecting to"},
      {"WRONG", "error:bad websocket handshake: wrong Sec-WebSocket-Accept"},
      {"Sec-WebSocket-Extensions: permessage-deflate",
       "error:bad websocket handshake: an extension that was not asked for"},
      {"Sec-WebSocket-Protocol: chat", "error:bad websocket handshake: a subprotocol that was not asked for"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.answer);
    connect();
    if (r.answer.rfind("Sec-", 0) == 0) {
      // a good answer with the header added
      std::string a = good_answer();
      server->accepted->send(a.substr(0, a.size() - 2) + r.answer + "\r\n\r\n");
    } else {
      server->accepted->send(r.answer == "WRONG" ? answer("AAAAAAAAAAAAAAAAAAAAAAAAAAA=") : r.answer);
    }
    ASSERT_TRUE(run_until(d, [&] { return ws->has("close"); }));
    EXPECT_FALSE(ws->has("open"));
    bool found = false;
    for (auto& e : ws->events) found = found || e.rfind(r.error, 0) == 0;
    EXPECT_TRUE(found) << ws->events[0];
  }
  // Split across reads, the first frame right behind the headers.
  connect();
  const std::string all = good_answer() + frame(1, "Hello");
  for (size_t i = 0; i < all.size(); i += 7) {
    server->accepted->send(all.substr(i, 7));
    settle();
  }
  ASSERT_TRUE(run_until(d, [&] { return ws->has("text:Hello"); }));
  EXPECT_EQ(ws->events[0], "open");
}

// RFC 6455 section 5.7: the sample frames, received (the unmasked one: a
// server's frames are never masked) and sent (with the sample mask). A
// text's leading U+FEFF is a character of the message.
TEST_F(WebSocket, SampleFrames) {
  open_session(std::string("\x81\x05Hello", 7) + frame(1, "\xef\xbb\xbfHi"));
  ASSERT_TRUE(run_until(d, [&] { return ws->events.size() >= 3; }));
  EXPECT_EQ(ws->events[1], "text:Hello");
  EXPECT_EQ(ws->events[2], "text:\xef\xbb\xbfHi");
  ws->fixed_mask = 0x3d21fa37;  // the bytes 37 fa 21 3d
  EXPECT_TRUE(ws->send(bytes("Hello"), 1));
  ASSERT_TRUE(run_until(d, [&] { return server->accepted->received.size() >= 11; }));
  EXPECT_EQ(server->accepted->received, std::string("\x81\x85\x37\xfa\x21\x3d\x7f\x9f\x4d\x51\x58", 11));
}

// Length codes of sent frames: 7, 16 and 64 bits; FIN and MASK always set.
TEST_F(WebSocket, SentLengths) {
  open_session();
  ws->fixed_mask = 0x01020304;
  struct row {
    size_t length;
    std::string header;
  } rows[] = {
      {125, std::string("\x82\xfd", 2)},
      {126, std::string("\x82\xfe\x00\x7e", 4)},
      {65535, std::string("\x82\xfe\xff\xff", 4)},
      {65536, std::string("\x82\xff\x00\x00\x00\x00\x00\x01\x00\x00", 10)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.length);
    server->accepted->received.clear();
    const std::string payload(r.length, 'p');
    ASSERT_TRUE(ws->send(bytes(payload), 2));
    const size_t total = r.header.size() + 4 + r.length;
    ASSERT_TRUE(run_until(d, [&] { return server->accepted->received.size() >= total; }));
    const std::string& got = server->accepted->received;
    EXPECT_EQ(got.substr(0, r.header.size()), r.header);
    EXPECT_EQ(got.substr(r.header.size(), 4), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(uint8_t(got[r.header.size() + 4]), uint8_t('p' ^ 0x04));
  }
}

// Fragments with a ping between them: the pong carries the ping's payload
// and the message arrives once, whole. Received lengths of every size class.
TEST_F(WebSocket, FragmentsAndPing) {
  open_session();
  server->accepted->send(frame(1, "Hel", false) + frame(9, "pi") + frame(0, "l", false) + frame(0, "o") +
                         frame(2, std::string(126, 'b')) + frame(2, std::string(65536, 'c')));
  ASSERT_TRUE(run_until(d, [&] { return ws->has("binary:65536"); }));
  EXPECT_EQ(ws->events[1], "text:Hello");
  EXPECT_EQ(ws->events[2], "binary:126");
  ASSERT_TRUE(run_until(d, [&] { return server->accepted->received.size() >= 8; }));
  const std::string& pong = server->accepted->received;
  EXPECT_EQ(uint8_t(pong[0]), 0x8A);
  EXPECT_EQ(uint8_t(pong[1]), 0x82);
  const std::string unmasked = {char(pong[6] ^ pong[2]), char(pong[7] ^ pong[3])};
  EXPECT_EQ(unmasked, "pi");
}

// A server of plain sockets that reads the handshake, answers it and then
// reads nothing more, writing what the test says without blocking.
struct deaf_server {
  int listener = -1, conn = -1, port = 0;
  deaf_server() {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 1);
    socklen_t n = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    fcntl(listener, F_SETFL, O_NONBLOCK);
  }
  ~deaf_server() {
    if (conn >= 0) ::close(conn);
    ::close(listener);
  }
  // Accepts and answers the handshake, pumping the client's dispatcher.
  bool handshake(dispatch* d) {
    std::string request;
    const bool got = run_until(d, [&] {
      if (conn < 0) {
        conn = accept(listener, nullptr, nullptr);
        if (conn >= 0) {
          const int small = 4096;
          setsockopt(conn, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
          fcntl(conn, F_SETFL, O_NONBLOCK);
        }
      }
      char buf[4096];
      const ssize_t n = conn >= 0 ? ::recv(conn, buf, sizeof buf, 0) : -1;
      if (n > 0) request.append(buf, size_t(n));
      return request.find("\r\n\r\n") != std::string::npos;
    });
    if (!got) return false;
    const std::string key = header_value(request, "Sec-WebSocket-Key");
    const std::string accept_value(
        http::websocket_connection::accept_key(tool::slice<char>(key.data(), uint32_t(key.size()))).c_str());
    const std::string answer =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        accept_value + "\r\n\r\n";
    return ::send(conn, answer.data(), answer.size(), 0) == ssize_t(answer.size());
  }
  // Writes as much of `bytes` from `at` as the socket takes now.
  size_t push(const std::string& bytes, size_t at) {
    const ssize_t n = ::send(conn, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    return n > 0 ? at + size_t(n) : at;
  }
};

// What the client keeps waiting to be written.
struct counting_client : client {
  explicit counting_client(dispatch* d) : client(d) {}
  int queued() { return write_queue.size(); }
  size_t buffered() { return size_t(out.size()); }
};

// A server that floods pings and reads nothing: the client answers the
// latest ping with the next write it can make, so what waits stays one
// write and one pong, not a write per ping (which grew without end).
TEST_F(WebSocket, APingFloodFromAServerThatDoesNotReadWaitsAsOnePong) {
  deaf_server peer;
  tool::handle<counting_client> c = new counting_client(d);
  ASSERT_TRUE(c->open(tool::string(("ws://127.0.0.1:" + std::to_string(peer.port) + "/").c_str())));
  ASSERT_TRUE(peer.handshake(d));
  ASSERT_TRUE(run_until(d, [&] { return c->has("open"); }));
  std::string flood;
  for (int i = 0; i < 100000; ++i) flood += frame(9, std::string(125, char('a' + i % 26)));
  size_t sent = 0;
  int most_queued = 0;
  size_t most_buffered = 0;
  ASSERT_TRUE(run_until(
      d,
      [&] {
        sent = peer.push(flood, sent);
        most_queued = std::max(most_queued, c->queued());
        most_buffered = std::max(most_buffered, c->buffered());
        return sent == flood.size();
      },
      60000));
  dravin_test::run_for(d, 100);
  EXPECT_LE(most_queued, 1);
  EXPECT_LE(most_buffered, 256u) << "one pong frame at most";
  EXPECT_FALSE(c->has("close"));
  c->close();
}

// Frames a script sends to a server that reads nothing wait up to
// max_buffered bytes; past them the connection ends with an error.
TEST_F(WebSocket, SendingToAServerThatDoesNotReadEndsAtTheBound) {
  deaf_server peer;
  tool::handle<counting_client> c = new counting_client(d);
  c->max_buffered = 1 << 20;
  ASSERT_TRUE(c->open(tool::string(("ws://127.0.0.1:" + std::to_string(peer.port) + "/").c_str())));
  ASSERT_TRUE(peer.handshake(d));
  ASSERT_TRUE(run_until(d, [&] { return c->has("open"); }));
  const std::string chunk(65536, 'x');
  int sends = 0;
  while (sends < 10000 && c->send(bytes(chunk), http::websocket_connection::BINARY)) {
    ++sends;
    dravin_test::run_for(d, 1);
  }
  EXPECT_LT(sends, 10000);
  EXPECT_LE(c->buffered(), size_t(1 << 20));
  ASSERT_TRUE(run_until(d, [&] { return c->has("close"); }));
  EXPECT_TRUE(c->has("error:websocket send buffer full: the server does not read"));
}

// A close payload: a two-byte code, then the reason.
std::string close_payload(int code, const std::string& reason = std::string()) {
  return std::string{char(code >> 8), char(code & 0xFF)} + reason;
}

// Protocol faults end the connection with a close frame of the right code:
// one "error", then "close", whatever the server sends behind the fault.
TEST_F(WebSocket, ProtocolFaults) {
  struct row {
    std::string frames;
    uint64_t max_message;
    int code;
    std::string error;
  } rows[] = {
      {frame(0, "x"), 0, 1002, "error:websocket continuation frame without a message"},
      {frame(1, "a", false) + frame(1, "b"), 0, 1002, "error:websocket data frame inside a fragmented message"},
      {frame(3, "x"), 0, 1002, "error:unexpected websocket message, opcode 3 (0x3)"},
      {frame(9, "p", false), 0, 1002, "error:fragmented or oversized websocket control frame"},
      {frame(1, "\xff\xfe"), 0, 1007, "error:invalid utf-8 sequence"},
      // an encoded surrogate, an overlong form, a value past U+10FFFF, a
      // sequence cut short, and one split over two fragments
      {frame(1, "a\xed\xa0\x80"), 0, 1007, "error:invalid utf-8 sequence"},
      {frame(1, "\xc0\xaf"), 0, 1007, "error:invalid utf-8 sequence"},
      {frame(1, "\xf4\x90\x80\x80"), 0, 1007, "error:invalid utf-8 sequence"},
      {frame(1, "ok\xe2\x82"), 0, 1007, "error:invalid utf-8 sequence"},
      {frame(1, "\xce", false) + frame(0, "\xff"), 0, 1007, "error:invalid utf-8 sequence"},
      {frame(2, std::string(100, 'z')), 64, 1009, "error:websocket message too big"},
      {frame(2, "abc", false) + frame(0, std::string(70, 'z')), 64, 1009, "error:websocket message too big"},
      // RFC 6455 5.1: a server masks nothing (the sample frame a client sends)
      {std::string("\x81\x85\x37\xfa\x21\x3d\x7f\x9f\x4d\x51\x58", 11), 0, 1002,
       "error:masked websocket frame from the server"},
      // 5.2: no extension was negotiated, so every reserved bit is 0
      {std::string("\xc1\x02hi", 4), 0, 1002, "error:websocket frame with reserved bits set"},
      {std::string("\xa2\x01z", 3), 0, 1002, "error:websocket frame with reserved bits set"},
      {std::string("\x99\x00", 2), 0, 1002, "error:websocket frame with reserved bits set"},
      // 5.5.1 and 7.4: a close payload of one byte, codes never sent on the
      // wire or not assigned, a reason that is not UTF-8
      {frame(8, "\x03"), 0, 1002, "error:websocket close frame of one byte"},
      {frame(8, close_payload(0)), 0, 1002, "error:invalid websocket close code 0"},
      {frame(8, close_payload(999)), 0, 1002, "error:invalid websocket close code 999"},
      {frame(8, close_payload(1004)), 0, 1002, "error:invalid websocket close code 1004"},
      {frame(8, close_payload(1005)), 0, 1002, "error:invalid websocket close code 1005"},
      {frame(8, close_payload(1006, "x")), 0, 1002, "error:invalid websocket close code 1006"},
      {frame(8, close_payload(1015)), 0, 1002, "error:invalid websocket close code 1015"},
      {frame(8, close_payload(1016)), 0, 1002, "error:invalid websocket close code 1016"},
      {frame(8, close_payload(2999)), 0, 1002, "error:invalid websocket close code 2999"},
      {frame(8, close_payload(5000)), 0, 1002, "error:invalid websocket close code 5000"},
      {frame(8, close_payload(65535)), 0, 1002, "error:invalid websocket close code 65535"},
      {frame(8, close_payload(1000, "bye\xff")), 0, 1007, "error:invalid utf-8 sequence in the websocket close reason"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.error);
    open_session();
    if (r.max_message) ws->max_message = r.max_message;
    // frames the server sends behind the fault are never read
    server->accepted->send(r.frames + frame(3, "x") + frame(1, "late") + frame(8, close_payload(1000)));
    // the close frame reaches the peer in a turn of its own
    ASSERT_TRUE(run_until(d, [&] { return ws->has("close") && server->accepted->received.size() >= 8; }));
    ASSERT_EQ(ws->events.size(), 3u) << ws->events[1];
    EXPECT_EQ(ws->events[1], r.error);
    EXPECT_EQ(ws->events[2], "close");
    const std::string& got = server->accepted->received;
    ASSERT_GE(got.size(), 8u);
    EXPECT_EQ(uint8_t(got[0]), 0x88);
    const int code = (uint8_t(got[6] ^ got[2]) << 8) | uint8_t(got[7] ^ got[3]);
    EXPECT_EQ(code, r.code);
    EXPECT_EQ(got.size(), 8u) << "one close frame, and nothing else";
  }
}

// A fault met in one read is reported once, however many reads come before
// the connection has closed: a server that streams the rest of a message
// past the bound, or more faulty frames, in many pieces (one error a read
// before).
TEST_F(WebSocket, AFaultIsReportedOnceOverManyReads) {
  struct row {
    std::string first, then;
    uint64_t max_message;
  } rows[] = {
      {frame(2, std::string(100, 'z')).substr(0, 40), std::string(30, 'z'), 64},
      {frame(3, "x"), frame(3, "y") + frame(1, "\xff")},
      {frame(8, close_payload(1005)), frame(8, close_payload(1006))},
  };
  for (const row& r : rows) {
    open_session();
    if (r.max_message) ws->max_message = r.max_message;
    // the reads as the connection makes them, before its close frame is out
    ws->on_data(bytes(r.first));
    for (int i = 0; i < 16; ++i) ws->on_data(bytes(r.then));
    ASSERT_TRUE(run_until(d, [&] { return ws->has("close"); }));
    int errors = 0;
    for (const std::string& e : ws->events) errors += e.rfind("error:", 0) == 0;
    EXPECT_EQ(errors, 1) << ws->events[1];
    EXPECT_EQ(ws->events.back(), "close");
  }
}

// A close from the server with a code it may send (a reason or none) is
// answered with that code before the connection ends; an empty close with
// an empty one.
TEST_F(WebSocket, CloseIsAnswered) {
  for (const int code : {1000, 1001, 1003, 1007, 1011, 1012, 1014, 3000, 4999, -1}) {
    SCOPED_TRACE(code);
    open_session();
    server->accepted->send(
        frame(8, code < 0 ? std::string() : close_payload(code, code == 1001 ? "gone \xc3\xa9" : "")));
    const size_t length = code < 0 ? 6u : 8u;
    ASSERT_TRUE(run_until(d, [&] { return ws->has("close") && server->accepted->received.size() >= length; }));
    EXPECT_EQ(ws->events, (std::vector<std::string>{"open", "close"}));
    const std::string& got = server->accepted->received;
    ASSERT_EQ(got.size(), length);
    EXPECT_EQ(uint8_t(got[0]), 0x88);
    if (code >= 0) EXPECT_EQ((uint8_t(got[6] ^ got[2]) << 8) | uint8_t(got[7] ^ got[3]), code);
    EXPECT_FALSE(ws->send(bytes("late"), 1));
  }
}

// A server that takes the connection and never answers the handshake:
// the handshake times out with the network settings' response time-out,
// raising one "error" and "close".
TEST_F(WebSocket, AnUnansweredHandshakeTimesOut) {
  std::atomic<int32_t>& limit = html::network_settings().response_timeout_ms;
  const int32_t was = limit.load();
  limit = 200;
  connect();
  ASSERT_TRUE(run_until(d, [&] { return ws->has("close"); }));
  limit = was;
  EXPECT_EQ(ws->events, (std::vector<std::string>{"error:websocket opening handshake timed out", "close"}));
}

// End to end with python3-websockets: echo over ws and over wss, then a
// close handshake the server starts.
TEST_F(WebSocket, EchoWithPeer) {
  struct row {
    bool tls;
  } rows[] = {{false}, {true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.tls ? "wss" : "ws");
    if (r.tls && !dravin_test::pki().ready) continue;
    dravin_test::child peer;
    std::vector<std::string> args = {"/usr/bin/python3", dravin_test::support_file("ws_peer.py")};
    if (r.tls) {
      args.push_back(dravin_test::pki().cert);
      args.push_back(dravin_test::pki().key);
    }
    const int port = dravin_test::start_port_peer(peer, args);
    ASSERT_GT(port, 0) << "python3-websockets is not available: " << peer.output;
    http::set_ca_file(r.tls ? tool::string(dravin_test::pki().ca.c_str()) : tool::string());
    tool::handle<client> c = new client(d);
    const std::string url = std::string(r.tls ? "wss://localhost:" : "ws://127.0.0.1:") + std::to_string(port) + "/";
    ASSERT_TRUE(c->open(tool::string(url.c_str())));
    ASSERT_TRUE(run_until(d, [&] { return c->has("open") || c->has("close"); })) << peer.output;
    ASSERT_TRUE(c->has("open"));
    c->send(bytes("echo me"), 1);
    c->send(bytes(std::string(70000, 'q')), 2);
    ASSERT_TRUE(run_until(d, [&] { return c->has("binary:70000"); }));
    EXPECT_TRUE(c->has("text:echo me"));
    c->send(bytes("bye"), 1);
    ASSERT_TRUE(run_until(d, [&] { return c->has("close"); }));
    http::set_ca_file(tool::string());
  }
}

}  // namespace
