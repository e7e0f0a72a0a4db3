// http::websocket_connection: the engine's WebSocket client (protocol
// version 13) over a plain TCP (ws) or TLS (wss) connection of the calling
// thread's dispatcher. The script class derives from it and implements the
// five notifications.
//
// The handshake sends a fresh random key and accepts only a 101 answer
// that upgrades to "websocket" with the key's Sec-WebSocket-Accept and
// names no extension or subprotocol (none is asked for); the answer may
// arrive in pieces (up to handshake_limit bytes). Connecting has the
// connect time-out of the network settings, and the answer, once
// connected, their response time-out: a server that never answers fails
// the connection rather than keeping it for good.
//
// Frames follow RFC 6455: outgoing frames are masked with random keys and
// never fragmented; incoming messages may come in fragments, with control
// frames between them. The server's frames are never masked and carry no
// reserved bit (no extension is negotiated). Protocol errors end the
// connection with a close frame of status 1002, invalid UTF-8 (in a text
// message or a close reason) with 1007, a message above max_message with
// 1009; a close frame from the server is answered with its own code when
// that code is one a server may send, and fails the connection (1002)
// when it is not, or when its payload is a single byte. Nothing the
// server sends after its close frame, or after a failure, is read.
//
// One failure is one on_error_message: the first failure of a connection
// is reported, whatever follows it (frames still in the read, the
// transport's error as the peer goes) is not; on_close follows it.
//
// Writing: one write is in flight at a time; frames made meanwhile gather
// in `out` and leave together with the next write, and of the pings that
// came meanwhile only the latest is answered (RFC 6455 5.5.3), so a server
// that floods pings without reading gets one pong per write, not a queue.
// Frames waiting past max_buffered bytes (a server that does not read
// what the script sends) end the connection with an error.
#pragma once

#include <cstdint>

#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_async_timer.h"
#include "engine/tool/tl_url.h"

namespace http {

class websocket_connection : public tool::async::pipe_connection, public tool::weakable {
 public:
  static constexpr uint32_t handshake_limit = 16384;
  static constexpr uint64_t default_max_message = 64ull << 20;
  // What may wait to be written, beside the write in flight.
  static constexpr uint64_t default_max_buffered = 128ull << 20;
  // How long a close handshake waits for the server's close frame.
  static constexpr uint64_t close_wait_ms = 3000;

  enum opcode_t : int { CONTINUATION = 0, TEXT = 1, BINARY = 2, CLOSE = 8, PING = 9, PONG = 10 };
  enum close_code : uint16_t {
    CLOSE_NORMAL = 1000,
    CLOSE_PROTOCOL_ERROR = 1002,
    CLOSE_INVALID_DATA = 1007,
    CLOSE_TOO_BIG = 1009,
  };
  // A close code a server may put on the wire (RFC 6455 7.4): the codes of
  // the protocol (1000-1003, 1007-1014) and those kept for libraries and
  // applications (3000-4999). 1004-1006 and 1015 are never sent; the rest
  // is reserved or unassigned.
  static bool valid_received_close(int code);

  explicit websocket_connection(tool::async::dispatch* owner);
  ~websocket_connection() override;

  bool get_interface(tool::slice<char> name, void** out) override;

  // Connects to a ws or wss URL; false when connecting could not start.
  bool open(const tool::string& u);
  // Sends one frame; false (nothing sent) when the connection is not live.
  bool send(tool::slice<unsigned char> payload, int opcode);
  // Starts the closing handshake: a close frame with the code and reason;
  // the connection closes when the server answers (or after close_wait_ms).
  bool send_close(uint16_t code, tool::slice<char> reason);

  virtual void on_open() = 0;
  virtual void on_text_message(tool::slice<char16_t> text) = 0;
  virtual void on_binary_message(tool::slice<unsigned char> bytes) = 0;
  virtual void on_close() = 0;
  virtual void on_error_message(tool::slice<char> text) = 0;

  // pipe_connection
  void on_connected() override;
  void on_data(tool::slice<unsigned char> data) override;
  void on_sent() override;
  void on_closed() override;
  void on_error(int32_t code) override;

  // The Sec-WebSocket-Accept value of a key; empty where the crypto library
  // (libmbedcrypto) cannot be loaded.
  static tool::string accept_key(tool::slice<char> key);

  tool::url url;
  int message_opcode = CLOSE;
  tool::array<unsigned char> message;
  tool::array<unsigned char> input;
  tool::array<unsigned char> out;
  bool mask = true;
  bool handshake_done = false;
  // A fragmented message is being assembled.
  bool in_message = false;
  uint64_t max_message = default_max_message;
  uint64_t max_buffered = default_max_buffered;
  // The key sent in the handshake.
  tool::string key;
  // A close frame went out; the connection closes once it is written and
  // the server's close has come (or the wait ran out).
  bool close_sent = false;
  bool close_received = false;
  // The connection failed: nothing more is read, no further failure is
  // reported.
  bool failed = false;

 protected:
  // The masking key of the next frame (random).
  virtual uint32_t next_mask();
  // The handshake key: 16 random bytes in base64.
  virtual tool::string make_key();

 private:
  void read_handshake();
  void read_frames();
  // Ends the connection after a failure: the message, a close frame with
  // the code, then the close.
  void fail_with(uint16_t code, const tool::string& text);
  // Reports the connection's first failure; later ones are dropped.
  void report_failure(tool::slice<char> text);
  // Reads a close frame's payload: the answer, or the failure it is.
  void read_close(tool::slice<unsigned char> body);
  // The time-out of the opening handshake, from now; stopped by the
  // handshake's end or the close.
  void arm_handshake_timer(uint64_t ms);
  void stop_handshake_timer();
  // Hands the encoded bytes to the pipe, then ends a finished close.
  void flush();
  void maybe_finish();
  // Appends one encoded frame to `out`.
  void encode_frame(tool::slice<unsigned char> payload, int opcode);
  int writes_pending = 0;
  // The payload of the latest ping not answered yet.
  tool::array<unsigned char> pong;
  bool pong_due = false;

  tool::weak_handle<tool::async::timer> close_timer;
  tool::weak_handle<tool::async::timer> handshake_timer;
};

}  // namespace http
