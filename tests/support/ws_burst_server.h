// Test support: a WebSocket server on loopback, on a thread of its own,
// for the loops that deliver its messages. It answers the handshake (the
// accept key through the engine's own function), then reads the client's
// frames: "burst N" makes it write N text frames "line 0" ... "line N-1"
// in one write, as a server flushing a backlog does; "bye" makes it close
// first (a close frame 1000 "bye", the client's answer, the end of the
// connection) and take the next connection, as a server going down for a
// moment does; a binary frame is sent back as it came; any other text is
// kept (received()), and so is the client's close frame, as "close CODE
// REASON", which is answered with its code. Otherwise it never closes
// first: the connection stays open until the client closes it or the
// server goes.
//
// Blocking sockets; the destructor shuts the socket down and joins the
// thread. Frames from the client are unmasked; frames from the server are
// unmasked and never fragmented (payloads under 126 bytes, binary echoes
// included).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/http/http_websocket.h"

namespace dravin_test {

class ws_burst_server {
 public:
  ws_burst_server() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~ws_burst_server() {
    stopping_ = true;
    if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
    {
      std::lock_guard<std::mutex> g(lock_);
      if (client_ >= 0) shutdown(client_, SHUT_RDWR);
    }
    if (thread_.joinable()) thread_.join();
    if (client_ >= 0) close(client_);
    if (listener_ >= 0) close(listener_);
  }
  ws_burst_server(const ws_burst_server&) = delete;
  ws_burst_server& operator=(const ws_burst_server&) = delete;

  // 0 when the server could not listen.
  int port() const { return port_; }
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/"; }
  // The texts the client sent, other than bursts asked for.
  std::vector<std::string> received() {
    std::lock_guard<std::mutex> g(lock_);
    return received_;
  }
  // The handshake has been answered.
  bool connected() const { return connected_; }
  // How many connections have been answered.
  int connections() const { return connections_; }

 private:
  void serve() {
    for (;;) {
      const int c = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      {
        std::lock_guard<std::mutex> g(lock_);
        client_ = c;
      }
      if (stopping_ || !handshake(c)) return;
      ++connections_;
      connected_ = true;
      if (!talk(c)) return;
      // the server closed it: on to the next connection
      std::lock_guard<std::mutex> g(lock_);
      client_ = -1;
      close(c);
    }
  }

  // The connection's frames until its end; true when "bye" ended it.
  bool talk(int c) {
    std::string in;
    char buf[4096];
    bool leaving = false;
    for (;;) {
      const ssize_t got = read(c, buf, sizeof buf);
      if (got <= 0) return false;
      in.append(buf, size_t(got));
      for (;;) {
        std::string text;
        int opcode = 0;
        if (!take_frame(in, opcode, text)) break;
        if (opcode == 8) {  // the client's close, or its answer to "bye"
          if (leaving) return true;
          std::lock_guard<std::mutex> g(lock_);
          received_.push_back("close " +
                              (text.size() >= 2 ? std::to_string(uint8_t(text[0]) << 8 | uint8_t(text[1])) : "") + " " +
                              (text.size() > 2 ? text.substr(2) : ""));
          write_all(c, frame(0x88, text.substr(0, 2)));
          return false;
        }
        if (leaving) continue;
        if (opcode == 2) {
          write_all(c, frame(0x82, text));
        } else if (opcode != 1) {
          continue;
        } else if (text.rfind("burst ", 0) == 0) {
          burst(c, std::stoi(text.substr(6)));
        } else if (text == "bye") {
          leaving = true;
          write_all(c, frame(0x88, std::string("\x03\xe8", 2) + "bye"));
        } else {
          std::lock_guard<std::mutex> g(lock_);
          received_.push_back(text);
        }
      }
    }
  }

  // A client may close while a burst is going out: a send to it fails
  // with EPIPE rather than ending the test program with SIGPIPE.
  static bool write_all(int fd, const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t put = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (put <= 0) return false;
      at += size_t(put);
    }
    return true;
  }

  static bool handshake(int c) {
    std::string request;
    char buf[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = read(c, buf, sizeof buf);
      if (got <= 0 || request.size() > 16384) return false;
      request.append(buf, size_t(got));
    }
    const std::string name = "Sec-WebSocket-Key: ";
    const size_t at = request.find(name);
    if (at == std::string::npos) return false;
    const size_t end = request.find("\r\n", at);
    const std::string key = request.substr(at + name.size(), end - at - name.size());
    const tool::string accept = http::websocket_connection::accept_key(tool::slice<char>(key.data(), key.size()));
    return write_all(c, std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                                    "Connection: Upgrade\r\nSec-WebSocket-Accept: ") +
                            accept.c_str() + "\r\n\r\n");
  }

  // One whole frame off the front of `in` (unmasked into `text`); false
  // while it has not all come.
  static bool take_frame(std::string& in, int& opcode, std::string& text) {
    if (in.size() < 2) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    opcode = p[0] & 0x0F;
    const bool masked = (p[1] & 0x80) != 0;
    uint64_t length = p[1] & 0x7F;
    size_t pos = 2;
    if (length == 126) {
      if (in.size() < 4) return false;
      length = uint64_t(p[2]) << 8 | p[3];
      pos = 4;
    } else if (length == 127) {
      if (in.size() < 10) return false;
      length = 0;
      for (int i = 0; i < 8; ++i) length = length << 8 | p[2 + i];
      pos = 10;
    }
    const size_t header = pos + (masked ? 4 : 0);
    if (in.size() < header + length) return false;
    text.assign(in, header, size_t(length));
    if (masked)
      for (size_t i = 0; i < text.size(); ++i) text[i] = char(text[i] ^ p[pos + (i & 3)]);
    in.erase(0, header + size_t(length));
    return true;
  }

  // An unmasked frame of a payload under 126 bytes (the 7-bit length).
  static std::string frame(int first_byte, const std::string& payload) {
    return std::string(1, char(first_byte)) + char(payload.size()) + payload;
  }

  static void burst(int c, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += frame(0x81, "line " + std::to_string(i));
    write_all(c, out);
  }

  int listener_ = -1;
  int client_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> connected_{false};
  std::atomic<int> connections_{0};
  std::mutex lock_;
  std::vector<std::string> received_;
  std::thread thread_;
};

}  // namespace dravin_test
