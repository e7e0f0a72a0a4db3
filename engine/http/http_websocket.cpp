/*
 * Speaks the client side of the WebSocket protocol over a TCP or TLS pipe. open() connects,
 * on_connected() sends the upgrade request, and received bytes gather in `input`, read first as
 * the handshake answer and then as frames. Outgoing frames gather in `out`, and flush() hands them
 * over one write at a time, with on_sent() starting the next. Failures are reported once and end
 * the reading. The connection closes itself when close frames count as both sent and received and
 * the last write has gone.
 */
#include "engine/http/http_websocket.h"

#include <mbedtls/sha1.h>
#include <sys/random.h>

#include <cstring>

#include "engine/http/http_connection.h"
#include "engine/tool/tl_base64.h"
#include "engine/tool/tl_streams.h"
#include "engine/tool/tl_ustring.h"
#include "platform/base/pl_system_library.h"

namespace http {

namespace {

// getrandom may give fewer bytes than asked for, so the loop goes on from where the last call
// stopped.
void random_bytes(void* p, size_t n) {
  unsigned char* b = static_cast<unsigned char*>(p);
  while (n) {
    const ssize_t got = getrandom(b, n, 0);
    if (got <= 0) continue;  // interrupted; the pool never runs dry once ready
    b += got;
    n -= size_t(got);
  }
}

tool::string base64_of(tool::slice<unsigned char> bytes) {
  tool::array<char> text;
  tool::mem_stream_o<char> out(text);
  tool::base64_encode(bytes, out);
  return tool::string(tool::slice<char>(text.head(), uint32_t(text.size())));
}

// Compares regardless of letter case, for ASCII letters only; the lengths must be equal, so a
// prefix does not match.
bool same_text(tool::slice<char> a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.length != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[uint32_t(i)], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A comma-separated header value holds the token (letter case aside).
bool has_token(tool::slice<char> value, const char* token) {
  // "keep-alive, Upgrade" is cut into "keep-alive" and " Upgrade"; trimming the second lets it
  // match "upgrade".
  while (value.length) {
    tool::slice<char> t = value.chop(',');
    if (same_text(tool::trim(t), token)) return true;
  }
  return false;
}

}  // namespace

websocket_connection::websocket_connection(tool::async::dispatch* owner) : pipe_connection(owner) {}

websocket_connection::~websocket_connection() = default;

// `out` may be null when the caller only asks whether the interface is there.
bool websocket_connection::get_interface(tool::slice<char> name, void** out) {
  if (name == tool::make_slice("websocket_connection.http")) {
    if (out) *out = this;
    return true;
  }
  return pipe_connection::get_interface(name, out);
}

tool::string websocket_connection::accept_key(tool::slice<char> k) {
  // The crypto library is loaded at the first handshake, not at program
  // start; without it there is no key, and no server's answer matches.
  static const auto sha1 = [] {
    decltype(&::mbedtls_sha1_ret) f = nullptr;
    platform::system_library("libmbedcrypto.so.7").bind(f, "mbedtls_sha1_ret");
    return f;
  }();
  if (!sha1) return tool::string();
  tool::string text(k);
  text += tool::make_slice("258EAFA5-E914-47DA-95CA-C5AB0DC85B11");
  unsigned char digest[20];
  if (sha1(reinterpret_cast<const unsigned char*>(text.c_str()), size_t(text.length()), digest) != 0)
    return tool::string();
  // The 20 digest bytes become 28 base64 characters, the form in which the server sends them back.
  return base64_of(tool::slice<unsigned char>(digest, 20));
}

// Each masked frame gets a fresh random mask.
uint32_t websocket_connection::next_mask() {
  uint32_t m;
  random_bytes(&m, sizeof m);
  return m;
}

// 16 random bytes give a key of 24 base64 characters, made anew for each connection.
tool::string websocket_connection::make_key() {
  unsigned char raw[16];
  random_bytes(raw, sizeof raw);
  return base64_of(tool::slice<unsigned char>(raw, 16));
}

// The gaps are deliberate: 1004 to 1006 and 1015 to 2999 are refused. So 1000 and 3000 pass, while
// 1005, which stands for "no code given" and must not travel in a frame, does not.
bool websocket_connection::valid_received_close(int code) {
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

bool websocket_connection::open(const tool::string& u) {
  url.parse(u.chars());
  const bool tls = url.protocol == "wss";
  if (url.port == 0) url.port = tls ? 443 : 80;
  if (tls) {
    tls_options.ca_file = ca_file();
    tls_options.accept_unknown_authority = html::network_settings().untrusted_ca_policy.load() == 2;
  }
  if (!connect_tcp(url.hostname, url.port, tls)) return false;
  // The same timer first bounds the connecting; on_connected() restarts it with the response
  // time-out for the server's answer.
  arm_handshake_timer(uint64_t(uint32_t(html::network_settings().connect_timeout_ms.load())));
  return true;
}

void websocket_connection::arm_handshake_timer(uint64_t ms) {
  tool::weak_handle<websocket_connection> self(this);
  auto expire = [self] {
    websocket_connection* c = self.ptr();
    // An expiry that arrives after the handshake has succeeded must not close a working
    // connection.
    if (!c || c->handshake_done) return;
    c->report_failure(tool::make_slice("websocket opening handshake timed out"));
    c->close();
  };
  tool::async::timer* t = handshake_timer.ptr();
  if (!t || !t->restart(ms, expire)) handshake_timer = new tool::async::timer(owner, ms, expire);
}

void websocket_connection::stop_handshake_timer() {
  if (tool::async::timer* t = handshake_timer.ptr()) t->stop();
  handshake_timer = nullptr;
}

// Only the first failure reaches on_error_message. The flag is set before the call, so a failure
// raised from inside it stays silent; it also stops on_data() and read_frames().
void websocket_connection::report_failure(tool::slice<char> text) {
  if (failed) return;
  failed = true;
  on_error_message(text);
}

void websocket_connection::on_connected() {
  // connected: the answer has the response time-out from here
  arm_handshake_timer(uint64_t(uint32_t(html::network_settings().response_timeout_ms.load())));
  // Kept in the object because read_handshake() derives the expected Sec-WebSocket-Accept from it.
  key = make_key();
  // An empty path is sent as "/". Path "/chat" with query "a=1" gives "/chat?a=1".
  tool::string target = url.path.length() ? url.path : tool::string("/");
  if (url.query.length()) target = target + tool::make_slice("?") + url.query.chars();
  tool::string h = tool::string::format("GET %s HTTP/1.1\r\n", target.c_str());
  if (url.port)
    h += tool::string::format("Host: %s:%d\r\n", url.hostname.c_str(), url.port).chars();
  else
    h += tool::string::format("Host: %s\r\n", url.hostname.c_str()).chars();
  h += tool::make_slice("Upgrade: websocket\r\n");
  h += tool::make_slice("Connection: Upgrade\r\n");
  h += tool::string::format("Sec-WebSocket-Key: %s\r\n", key.c_str()).chars();
  h += tool::make_slice("Sec-WebSocket-Version: 13\r\n");
  h += tool::make_slice("\r\n");
  out.push(reinterpret_cast<const unsigned char*>(h.c_str()), uint32_t(h.length()));
  flush();
}

// Keeps one write under way at a time. If A is being written when B is queued, B waits in `out`
// until on_sent() lowers the count and calls this again. Callers may call it freely, with or
// without something queued.
void websocket_connection::flush() {
  if (writes_pending == 0) {
    // The pong is encoded only when a write can start, so of several pings that came meanwhile
    // only the last is answered. After a close frame none goes out.
    if (pong_due && !close_sent && _state == CONNECTED) encode_frame(pong, PONG);
    pong_due = false;
    if (out.size()) {
      tool::array<unsigned char> bytes;
      bytes.swap(out);
      if (write(bytes) > 0) ++writes_pending;
    }
  }
  maybe_finish();
}

void websocket_connection::maybe_finish() {
  // Once the close handshake is over and the last write has gone, the
  // connection ends.
  if (close_sent && close_received && writes_pending == 0 && !out.size()) close();
}

void websocket_connection::on_sent() {
  if (writes_pending > 0) --writes_pending;
  flush();
}

// The timers are stopped before on_close() tells the owner, so neither fires for a connection that
// has ended.
void websocket_connection::on_closed() {
  if (tool::async::timer* t = close_timer.ptr()) t->stop();
  close_timer = nullptr;
  stop_handshake_timer();
  on_close();
}

void websocket_connection::on_error(int32_t code) { report_failure(tool::make_slice(tool::stream_status_text(code))); }

void websocket_connection::on_data(tool::slice<unsigned char> data) {
  // after the server's close frame, or a failure, nothing more counts
  if (failed || close_received) return;
  // The stream has no message boundaries: a read may hold part of a frame or several, so bytes are
  // gathered and parsed from the start of `input`.
  input.push(data);
  if (!handshake_done)
    read_handshake();
  else
    read_frames();
}

void websocket_connection::read_handshake() {
  const tool::slice<unsigned char> bytes = input;
  const tool::slice<char> text(reinterpret_cast<const char*>(bytes.start), bytes.length);
  // `end` is where the blank line's sequence starts. Until it has arrived the bytes stay in
  // `input`, up to handshake_limit.
  const int end = text.index_of(tool::make_slice("\r\n\r\n"));
  if (end < 0) {
    if (input.size() > int(handshake_limit)) {
      report_failure(tool::make_slice("websocket handshake response too large"));
      close();
    }
    return;
  }
  // The two extra bytes keep the line end of the last header, so each line, the last included, is
  // closed by "\r\n" when chopped.
  tool::slice<char> head = text(0, end + 2);
  const tool::slice<char> status_line = head.chop(tool::make_slice("\r\n"));
  int st = 0;
  const tool::slice<char> prefix = tool::make_slice("HTTP/1.1 ");
  bool ok = status_line.starts_with(prefix);
  if (ok) {
    for (uint32_t i = prefix.length; i < status_line.length && i < prefix.length + 3; ++i) {
      if (status_line[i] < '0' || status_line[i] > '9') break;
      // Builds the number digit by digit: "101" goes 1, 10, 101. Any other result, a redirect
      // included, fails the connection.
      st = st * 10 + (status_line[i] - '0');
    }
  }
  if (!ok || st != 101) {
    const tool::string u = url.compose(false, true);
    report_failure(
        tool::string::format("got bad status connecting to %s: %s", u.c_str(), tool::string(status_line).c_str())
            .chars());
    close();
    return;
  }
  bool upgrade = false, connection = false, accepted = false, extension = false, subprotocol = false;
  const tool::string expected = accept_key(key.chars());
  while (head.length) {
    const tool::slice<char> line = head.chop(tool::make_slice("\r\n"));
    const int colon = line.index_of(':');
    // Skips lines without a colon or with nothing before it.
    if (colon <= 0) continue;
    const tool::slice<char> name = tool::trim(line(0, colon));
    const tool::slice<char> value = tool::trim(line(colon + 1, int(line.length)));
    if (same_text(name, "Upgrade"))
      upgrade = same_text(value, "websocket");
    else if (same_text(name, "Connection"))
      connection = has_token(value, "upgrade");
    else if (same_text(name, "Sec-WebSocket-Accept"))
      accepted = value == expected.chars();
    // RFC 6455 4.1: the client asked for no extension and no subprotocol,
    // so an answer that names one fails
    else if (same_text(name, "Sec-WebSocket-Extensions"))
      extension = true;
    else if (same_text(name, "Sec-WebSocket-Protocol"))
      subprotocol = true;
  }
  // The message chosen below names the first unmet condition in this order, so a plain HTTP answer
  // is reported as a missing upgrade.
  if (!upgrade || !connection || !accepted || extension || subprotocol) {
    report_failure(tool::make_slice(!upgrade      ? "bad websocket handshake: no upgrade to websocket"
                                    : !connection ? "bad websocket handshake: no connection upgrade"
                                    : !accepted   ? "bad websocket handshake: wrong Sec-WebSocket-Accept"
                                    : extension   ? "bad websocket handshake: an extension that was not asked for"
                                                  : "bad websocket handshake: a subprotocol that was not asked for"));
    close();
    return;
  }
  // Removes the answer with its blank line, four bytes past `end`. Frames that came in the same
  // read stay in `input`. The slices above looked into this buffer and must not be used from here
  // on.
  input.remove(0, end + 4);
  stop_handshake_timer();
  handshake_done = true;
  // The owner hears of the opening before any message. It may close the connection in that call,
  // hence the state test before the remaining bytes are read.
  on_open();
  if (_state == CONNECTED) read_frames();
}

// Reports the failure, then tries to tell the server why with a close frame. It empties `input`,
// so callers must leave at once: their pointers into that buffer no longer hold.
void websocket_connection::fail_with(uint16_t code, const tool::string& text) {
  report_failure(text.chars());
  input = tool::array<unsigned char>();
  message = tool::array<unsigned char>();
  if (_state != CONNECTED) return;
  if (!close_sent) {
    // High byte first: code 1002 is sent as 0x03, 0xEA.
    const unsigned char payload[2] = {uint8_t(code >> 8), uint8_t(code & 0xFF)};
    send(tool::slice<unsigned char>(payload, 2), CLOSE);
    // Set after send(), which refuses to send anything once this flag is up.
    close_sent = true;
  }
  // No answer is awaited after a failure.
  close_received = true;
  flush();
}

void websocket_connection::read_frames() {
  // Offset of the first byte not yet consumed. Complete frames move it forward; an incomplete one
  // leaves it at that frame's start, to be parsed again when more has come.
  uint32_t at = 0;
  while (_state == CONNECTED && !failed && !close_received) {
    const uint64_t avail = uint64_t(input.size()) - at;
    if (avail < 2) break;
    unsigned char* p = input.head() + at;
    const bool fin = (p[0] & 0x80) != 0;
    const int opcode = p[0] & 0x0F;
    const bool masked = (p[1] & 0x80) != 0;
    const int code = p[1] & 0x7F;
    // RFC 6455 5.1 and 5.2: a server never masks, and no extension gives
    // the reserved bits a meaning
    if (masked) {
      fail_with(CLOSE_PROTOCOL_ERROR, tool::string("masked websocket frame from the server"));
      break;
    }
    if (p[0] & 0x70) {
      fail_with(CLOSE_PROTOCOL_ERROR, tool::string("websocket frame with reserved bits set"));
      break;
    }
    // The header takes 2, 4 or 10 bytes: the 7-bit length is final up to 125, while 126 announces
    // two more length bytes and 127 eight.
    const uint32_t header = 2u + (code == 126 ? 2u : code == 127 ? 8u : 0u);
    if (avail < header) break;
    uint64_t length = uint64_t(code);
    if (code == 126) {
      // Network byte order: bytes 0x01, 0x00 mean 256.
      length = uint64_t(p[2]) << 8 | p[3];
    } else if (code == 127) {
      length = 0;
      for (int i = 0; i < 8; ++i) length = length << 8 | p[2 + i];
      if (length >> 63) {
        fail_with(CLOSE_PROTOCOL_ERROR, tool::string("websocket frame length out of range"));
        break;
      }
    }
    const bool control = opcode >= 8;
    if (control && (!fin || length > 125)) {
      fail_with(CLOSE_PROTOCOL_ERROR, tool::string("fragmented or oversized websocket control frame"));
      break;
    }
    // Checked from the header alone, before the payload has arrived, so an oversized message is
    // refused without being buffered. The sum covers the fragments already held.
    if (!control && uint64_t(message.size()) + length > max_message) {
      fail_with(CLOSE_TOO_BIG, tool::string("websocket message too big"));
      break;
    }
    if (avail - header < length) break;  // the rest of the frame is still on its way
    const tool::slice<unsigned char> body(p + header, uint32_t(length));
    // Advanced before the frame is handled, so every `continue` below goes on with the next frame.
    at += header + uint32_t(length);

    if (control) {
      if (opcode == CLOSE) {
        read_close(body);
        break;
      }
      if (opcode == PING) {
        // answered with the next write; a later ping replaces this one
        // (the buffer is reused: a flood of pings costs no allocation each)
        pong.size(int(body.length));
        if (body.length) std::memcpy(pong.head(), body.start, body.length);
        pong_due = true;
        flush();
        continue;
      }
      if (opcode == PONG) continue;
      fail_with(CLOSE_PROTOCOL_ERROR,
                tool::string::format("unexpected websocket message, opcode %d (0x%x)", opcode, opcode));
      break;
    }
    // Opcodes 3 to 7 are data frames without a meaning here.
    if (opcode >= 3) {
      fail_with(CLOSE_PROTOCOL_ERROR,
                tool::string::format("unexpected websocket message, opcode %d (0x%x)", opcode, opcode));
      break;
    }
    // A message is one opening frame and any number of continuations. These two tests refuse a
    // continuation with nothing open and a new opening before the last message has ended; control
    // frames were handled above and may come between fragments.
    if (opcode == CONTINUATION && !in_message) {
      fail_with(CLOSE_PROTOCOL_ERROR, tool::string("websocket continuation frame without a message"));
      break;
    }
    if (opcode != CONTINUATION && in_message) {
      fail_with(CLOSE_PROTOCOL_ERROR, tool::string("websocket data frame inside a fragmented message"));
      break;
    }
    // Continuations do not repeat the type, so the first frame's is kept. A text frame "Hel"
    // without fin, then a continuation "lo" with it, is delivered as the text "Hello".
    if (opcode != CONTINUATION) message_opcode = opcode;
    message.push(body);
    in_message = !fin;
    if (!fin) continue;
    // Decoded only when whole, because a character may be split between two fragments.
    if (message_opcode == TEXT) {
      tool::array<char16_t> text;
      // every character of the message counts, a leading U+FEFF too
      if (!tool::utf8_to_utf16(message, text, true, true)) {
        fail_with(CLOSE_INVALID_DATA, tool::string("invalid utf-8 sequence"));
        break;
      }
      // what a message took is let go of once it is delivered: an idle
      // connection keeps no block the size of its largest message
      message = tool::array<unsigned char>();
      on_text_message(text);
    } else {
      tool::array<unsigned char> bytes;
      // The swap leaves `message` empty before the owner is called.
      bytes.swap(message);
      on_binary_message(bytes);
    }
  }
  // Consumed bytes are dropped once per call, not after each frame. The test also holds when
  // fail_with() has emptied `input` and `at` is past its end.
  if (at >= uint32_t(input.size()))
    input = tool::array<unsigned char>();  // nothing left over: no block kept between reads
  else if (at)
    input.remove(0, int(at));
}

void websocket_connection::read_close(tool::slice<unsigned char> body) {
  // RFC 6455 5.5.1 and 7.4: no payload, or a code of two bytes a server
  // may send and a UTF-8 reason
  if (body.length == 1) {
    fail_with(CLOSE_PROTOCOL_ERROR, tool::string("websocket close frame of one byte"));
    return;
  }
  if (body.length >= 2) {
    // Bytes 0x03, 0xE8 give 1000.
    const int code = int(body[0]) << 8 | body[1];
    if (!valid_received_close(code)) {
      fail_with(CLOSE_PROTOCOL_ERROR, tool::string::format("invalid websocket close code %d", code));
      return;
    }
    // The reason is decoded only to check it.
    tool::array<char16_t> reason;
    if (!tool::utf8_to_utf16(body(2, int(body.length)), reason, true, true)) {
      fail_with(CLOSE_INVALID_DATA, tool::string("invalid utf-8 sequence in the websocket close reason"));
      return;
    }
  }
  close_received = true;
  // If this side sent its close first, the server's frame is the answer and gets none in return.
  if (!close_sent) {
    // Answer with the server's own code (none when it gave none).
    send(body.length >= 2 ? body(0, 2) : tool::slice<unsigned char>(), CLOSE);
    close_sent = true;
  }
  flush();
}

// Queues one whole message as one frame. It returns false once a close frame has gone or the
// connection is not open. True means queued, not delivered.
bool websocket_connection::send(tool::slice<unsigned char> payload, int opcode) {
  if (_state != CONNECTED || close_sent) return false;
  // Counts the bytes still waiting in `out`, not those already handed to a write. The 64-bit sum
  // cannot wrap.
  if (uint64_t(out.size()) + payload.length > max_buffered) {
    report_failure(tool::make_slice("websocket send buffer full: the server does not read"));
    close();
    return false;
  }
  encode_frame(payload, opcode);
  flush();
  return true;
}

void websocket_connection::encode_frame(tool::slice<unsigned char> payload, int opcode) {
  // The largest header: 2 bytes, 8 of extended length and 4 of mask.
  unsigned char header[14];
  uint32_t n = 0;
  // The high bit marks the final frame, as messages are never split here; opcode 1 gives 0x81.
  header[n++] = uint8_t(0x80 | (opcode & 0x0F));
  const uint8_t mask_bit = mask ? 0x80 : 0;
  const uint64_t len = payload.length;
  // The shortest form is used: 125 fits the first length byte, 126 is written as 126, 0x00, 0x7E,
  // and 65536 is the first to need eight bytes.
  if (len < 126) {
    header[n++] = uint8_t(mask_bit | len);
  } else if (len < 65536) {
    header[n++] = uint8_t(mask_bit | 126);
    header[n++] = uint8_t(len >> 8);
    header[n++] = uint8_t(len);
  } else {
    header[n++] = uint8_t(mask_bit | 127);
    for (int i = 7; i >= 0; --i) header[n++] = uint8_t(len >> (8 * i));
  }
  unsigned char key_bytes[4] = {0, 0, 0, 0};
  if (mask) {
    const uint32_t m = next_mask();
    // The byte order of the mask is free, since the same four bytes go into the header and over
    // the payload.
    for (int i = 0; i < 4; ++i) key_bytes[i] = uint8_t(m >> (8 * i));
    for (int i = 0; i < 4; ++i) header[n++] = key_bytes[i];
  }
  out.push(header, n);
  // Taken after the header is queued, so only the payload is masked. The pointer is fetched after
  // the second push, which may move the buffer.
  const int from = out.size();
  out.push(payload);
  if (mask) {
    unsigned char* b = out.head() + from;
    for (uint32_t i = 0; i < payload.length; ++i) b[i] ^= key_bytes[i & 3];
  }
}

bool websocket_connection::send_close(uint16_t code, tool::slice<char> reason) {
  if (_state != CONNECTED || close_sent) return false;
  // Before the handshake is done there are no frames to send, so the connection is just closed.
  if (!handshake_done) {
    close();
    return true;
  }
  tool::array<unsigned char> payload;
  payload.push(uint8_t(code >> 8));
  payload.push(uint8_t(code & 0xFF));
  // Two bytes of code and at most 123 of reason stay within the 125 that a control frame may
  // carry.
  payload.push(reinterpret_cast<const unsigned char*>(reason.start), reason.length > 123 ? 123u : reason.length);
  send(payload, CLOSE);
  close_sent = true;
  tool::weak_handle<websocket_connection> self(this);
  // Bounds the wait for the server's own close frame: without an answer within close_wait_ms the
  // connection is closed anyway. on_closed() stops this timer.
  close_timer = new tool::async::timer(owner, close_wait_ms, [self] {
    if (websocket_connection* c = self.ptr()) c->close();
  });
  flush();
  return true;
}

}  // namespace http
