// TLS streams: a TCP handle on a libuv loop with a TLS session over it.
//
// The stream mirrors the shape of a libuv stream: init, connect, read,
// write and close, with callbacks that run on the loop's thread. The caller
// sees plain bytes; the stream encrypts what it writes and decrypts what it
// reads. The session's records pass through a memory pair (tl_mem_bio.h),
// never through the socket itself.
//
// The client side verifies the peer by default: the server's certificate
// must chain to a trusted authority (the system's bundle, plus the
// settings' file when one is named) and carry the host name that was
// connected to. Connecting resolves the name on the loop (no blocking
// lookup) and tries each address in turn, IPv6 as well as IPv4; it completes
// only after the handshake. TLS 1.2 is the lowest version offered or
// accepted. The host name goes to the server in the handshake (server name
// indication) unless it is an IPv4 or IPv6 address, which RFC 6066 leaves
// out; an address is verified against the certificate all the same.
//
// A stream accepted by a listening socket plays the server side: it needs a
// certificate and its private key in the settings, and starts its handshake
// when its read callback is installed.
//
// Status codes: a server that fails verification gives the tls_status of
// the reason (tls_refusal), as do a handshake that finds no version or
// cipher suite both sides accept and a server that ends the handshake with
// an alert; another failed handshake gives the TLS library's code or the
// transport's (UV_EOF when the peer closes in the middle); after the
// handshake a damaged record gives UV_EPROTO and the end of the peer's
// stream (its close alert or the TCP end) UV_EOF. UV_EINVAL or UV_ENOENT
// for settings that cannot be loaded, UV_ECANCELED for work cut off by a
// close. stream_status_text gives any of them in words.
//
// Received bytes the session has not taken yet are held and reading pauses
// until it has; writes of any size go out record by record. Only failures
// reach the debug output.
//
// The TLS library (mbedtls) is loaded when the first stream is initialised,
// not at program start; where it is missing no stream is made.
#pragma once

#include <uv.h>

#include "engine/tool/tl_string_t.h"

namespace tool {

// What a TLS stream trusts and presents.
struct tls_settings {
  // PEM file of certificate authorities trusted beside the system bundle
  // when verifying a server; empty: the system bundle alone.
  string ca_file;
  // PEM certificate chain and private key a server presents.
  string cert_file;
  string key_file;
  // A client accepts a server whose chain ends in an authority it does not
  // trust; everything else (the host name, validity, signatures) is still
  // verified.
  bool accept_unknown_authority = false;
};

// The system's bundle of trusted certificate authorities.
extern const char* const system_ca_bundle;

// Why a client's handshake failed, each the status code of its own that
// tls_status gives. A server's certificate that fails on several counts
// gets the first of: its authority (unknown_authority, self_signed), its
// use (not_for_servers), revoked, weak_algorithm, its dates (expired,
// not_yet_valid), name_mismatch, not_verified.
enum class tls_refusal : int {
  unknown_authority = 1,  // the chain ends in an authority that is not trusted
  self_signed,            // the certificate signed itself, and is not trusted
  not_for_servers,        // its key usage or purpose leaves out a TLS server
  revoked,
  weak_algorithm,  // its key or signature uses an algorithm refused as weak
  expired,
  not_yet_valid,
  name_mismatch,     // it is not for the host name or address connected to
  not_verified,      // any other verification failure
  protocol_version,  // no TLS version that both sides accept
  no_common_cipher,  // no cipher suite that both sides accept
  handshake_alert,   // the server ended the handshake with another alert
};

// The status of a refusal: below every libuv and TLS library code, so a
// caller that only tells a negative status from 0 still sees a failure.
constexpr int tls_status(tls_refusal r) { return -0x10000 - int(r); }
// The refusal a status is; false for a status that is none.
bool tls_refusal_of(int status, tls_refusal& out);
// A refusal's status or a TLS library code (a handshake that failed
// otherwise), as opposed to a transport's status.
bool is_tls_failure(int status);
// The words for a status of a stream or a connection over one: the
// refusal's ("certificate expired", "self-signed certificate", "certificate
// name mismatch", "TLS protocol version not accepted", ...), "TLS handshake
// failed" for the TLS library's codes, libuv's text for the others.
const char* stream_status_text(int status);

struct tls_stream;
struct tls_session;  // the stream's TLS engine and memory pair (tl_tls.cpp)

// Where a stream stands. `closed` follows tls_stream_close or a failed
// handshake.
enum class tls_stream_state : uint32_t { fresh = 0, handshaking = 1, established = 2, closed = 4 };

// The request is the caller's, handed back as given.
using tls_connect_cb = void (*)(uv_connect_t* req, int status);
// nread: the count of decrypted bytes in buf, or a negative code (UV_EOF at
// the end of the stream); buf is valid only during the call.
using tls_read_cb = void (*)(tls_stream* stream, ssize_t nread, const uv_buf_t* buf);
using tls_write_cb = void (*)(uv_write_t* req, int status);
using tls_close_cb = void (*)(tls_stream* stream);

struct tls_stream {
  // The caller's word; the stream never changes it.
  void* data;
  // The transport; its own data word points to this stream.
  uv_tcp_t tcp;
  // Read when a session starts; null means the defaults (the system bundle,
  // no server certificate). Must outlive the stream.
  const tls_settings* settings;
  tls_session* session;
};

// Initialises the TCP handle on the loop and an empty session. 0, or the
// TCP initialisation's error; UV_ENOSYS, with nothing initialised, where
// the TLS library cannot be loaded.
int tls_stream_init(uv_loop_t* loop, tls_stream* s);

// Starts a client session for host (UTF-8 text, also the name the
// certificate must carry), resolves it on the loop and connects to port at
// each address in turn until one answers. -1 when the host name is empty or
// longer than 255 bytes, the port is out of range, the session cannot be
// set up or the resolution cannot start; a negative code when the settings
// cannot be loaded; UV_EALREADY on a stream already connecting. The
// callback receives req and 0 after a completed, verified handshake, or a
// negative status (the resolver's, the last address's, the handshake's).
int tls_stream_connect(uv_connect_t* req, tls_stream* s, const char* host, int port, tls_connect_cb cb);

// Installs the read callback. On a stream that has no session yet (an
// accepted one) this starts the server side: UV_EINVAL when the settings
// hold no certificate and key that load.
int tls_stream_read(tls_stream* s, tls_read_cb cb);
// Pauses reading: once the handshake is through nothing more is decrypted
// or taken from the socket until tls_stream_read installs the callback
// again (the handshake itself goes on). 0, or UV_EBADF on a closing stream.
int tls_stream_read_stop(tls_stream* s);

// Encrypts buf's bytes and writes them; the callback receives req and the
// write's status (an empty buffer makes an empty write, whose callback runs
// too). Bytes written before the handshake has completed are held and go
// out after it. The start result: 0, or a negative code (UV_EBADF on a
// closing stream, UV_EPROTO after the session failed, the TLS library's
// code when encryption fails).
int tls_stream_write(uv_write_t* req, tls_stream* s, const uv_buf_t* buf, tls_write_cb cb);

// Where the stream stands (closed once its session is gone).
tls_stream_state tls_stream_get_state(const tls_stream* s);

// Ends the session: an established one sends its close alert after the
// writes already queued, and the TCP handle closes once that is written;
// otherwise it closes at once. A connect or writes still pending get
// UV_ECANCELED first; then the callback receives the stream. 0.
int tls_stream_close(tls_stream* s, tls_close_cb cb);

}  // namespace tool
