// TLS streams over mbedtls: the session reads and writes through two byte
// buffers (ciphertext in from the TCP handle, ciphertext out to it), so the
// TLS library never touches a socket and every step runs inside a libuv
// callback on the loop's thread.
#include "engine/tool/tl_tls.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "engine/tool/tl_array.h"
#include "platform/base/pl_system_library.h"

namespace tool {

const char* const system_ca_bundle = "/etc/ssl/certs/ca-certificates.crt";

namespace {

// One write on the TCP handle: the caller's (user and cb set) or the
// session's own records (handshake messages, alerts).
struct write_op {
  uv_write_t req;  // data points to this op
  tls_stream* stream = nullptr;
  uv_write_t* user = nullptr;
  tls_write_cb cb = nullptr;
  // Ciphertext in flight, or plaintext waiting for the handshake.
  array<unsigned char> bytes;
  write_op* next = nullptr;
};

// The library's functions, bound when the first stream is initialised
// (libmbedtls brings its certificate and crypto libraries with it). Each
// slot has the name and type of the function it holds.
// clang-format off
#define TL_TLS_FUNCTIONS(F)                                                                                      \
  F(mbedtls_ctr_drbg_free) F(mbedtls_ctr_drbg_init) F(mbedtls_ctr_drbg_random) F(mbedtls_ctr_drbg_seed)          \
  F(mbedtls_entropy_free) F(mbedtls_entropy_func) F(mbedtls_entropy_init) F(mbedtls_pk_free) F(mbedtls_pk_init)  \
  F(mbedtls_pk_parse_keyfile) F(mbedtls_ssl_close_notify) F(mbedtls_ssl_conf_authmode)                           \
  F(mbedtls_ssl_conf_ca_chain) F(mbedtls_ssl_conf_min_version) F(mbedtls_ssl_conf_own_cert)                      \
  F(mbedtls_ssl_conf_rng) F(mbedtls_ssl_conf_verify) F(mbedtls_ssl_config_defaults) F(mbedtls_ssl_config_free)   \
  F(mbedtls_ssl_config_init) F(mbedtls_ssl_free) F(mbedtls_ssl_handshake) F(mbedtls_ssl_init)                    \
  F(mbedtls_ssl_read) F(mbedtls_ssl_set_bio) F(mbedtls_ssl_set_hostname) F(mbedtls_ssl_setup)                    \
  F(mbedtls_ssl_write) F(mbedtls_x509_crt_free) F(mbedtls_x509_crt_init) F(mbedtls_x509_crt_parse_file)
// clang-format on

#define TL_TLS_SLOT(name) decltype(&::name) name = nullptr;
#define TL_TLS_BIND(name) lib.bind(t.name, #name);

struct tls_library {
  TL_TLS_FUNCTIONS(TL_TLS_SLOT)
  bool ok = false;
};

const tls_library& mbed() {
  static const tls_library lib_table = [] {
    tls_library t;
    platform::system_library lib("libmbedtls.so.14");
    TL_TLS_FUNCTIONS(TL_TLS_BIND)
    t.ok = lib.ok();
    return t;
  }();
  return lib_table;
}

} // namespace

struct tls_session {
  mbedtls_ssl_context ssl;
  mbedtls_ssl_config conf;
  mbedtls_x509_crt ca;
  mbedtls_x509_crt own_cert;
  mbedtls_pk_context own_key;
  mbedtls_entropy_context entropy;
  mbedtls_ctr_drbg_context drbg;

  bool started = false;         // the TLS side is set up (client or server)
  bool handshake_done = false;
  bool failed = false;          // a fatal TLS or transport error: nothing more is read or written
  bool read_ended = false;      // the end of the peer's stream was delivered
  bool tcp_eof = false;         // the TCP stream ended
  bool closing = false;
  bool in_process = false;      // process() is on the stack

  array<unsigned char> incoming;  // ciphertext received, from incoming_at on not yet consumed
  uint32_t incoming_at = 0;
  array<unsigned char> outgoing;  // ciphertext produced, not yet handed to a write

  uv_connect_t tcp_connect;  // the TCP connect under a client's handshake
  uv_connect_t* connect_req = nullptr;
  tls_connect_cb connect_cb = nullptr;  // set until the connect has been answered
  tls_read_cb read_cb = nullptr;
  tls_close_cb close_cb = nullptr;
  write_op* waiting_first = nullptr;  // written before the handshake ended, oldest first
  write_op* waiting_last = nullptr;

  unsigned char cipher_in[65536];
  unsigned char plain[16384];

  tls_session() {
    mbed().mbedtls_ssl_init(&ssl);
    mbed().mbedtls_ssl_config_init(&conf);
    mbed().mbedtls_x509_crt_init(&ca);
    mbed().mbedtls_x509_crt_init(&own_cert);
    mbed().mbedtls_pk_init(&own_key);
    mbed().mbedtls_entropy_init(&entropy);
    mbed().mbedtls_ctr_drbg_init(&drbg);
    std::memset(&tcp_connect, 0, sizeof tcp_connect);
  }
  ~tls_session() {
    mbed().mbedtls_ssl_free(&ssl);
    mbed().mbedtls_ssl_config_free(&conf);
    mbed().mbedtls_x509_crt_free(&ca);
    mbed().mbedtls_x509_crt_free(&own_cert);
    mbed().mbedtls_pk_free(&own_key);
    mbed().mbedtls_ctr_drbg_free(&drbg);
    mbed().mbedtls_entropy_free(&entropy);
  }
  tls_session(const tls_session&) = delete;
  tls_session& operator=(const tls_session&) = delete;
};

namespace {

int file_error_code(int r) {
  return (r == MBEDTLS_ERR_X509_FILE_IO_ERROR || r == MBEDTLS_ERR_PK_FILE_IO_ERROR) ? UV_ENOENT : UV_EINVAL;
}

// --- the session's byte buffers ---------------------------------------------
int bio_send(void* ctx, const unsigned char* buf, size_t len) {
  tls_session* ss = static_cast<tls_session*>(ctx);
  const uint32_t n = uint32_t(tool::min<size_t>(len, 0x10000));
  ss->outgoing.push(buf, n);
  return int(n);
}

int bio_recv(void* ctx, unsigned char* buf, size_t len) {
  tls_session* ss = static_cast<tls_session*>(ctx);
  const uint32_t avail = uint32_t(ss->incoming.size()) - ss->incoming_at;
  if (avail == 0) return MBEDTLS_ERR_SSL_WANT_READ;
  const uint32_t n = uint32_t(tool::min<size_t>(avail, len));
  std::memcpy(buf, ss->incoming.head() + ss->incoming_at, n);
  ss->incoming_at += n;
  if (ss->incoming_at == uint32_t(ss->incoming.size())) {
    ss->incoming.clear();
    ss->incoming_at = 0;
  }
  return int(n);
}

// Sets the session up as a client (verifying the server against the CA
// bundle) or as a server (presenting the settings' certificate).
// Clears only the verdict on the chain's authority.
int accept_any_authority(void*, mbedtls_x509_crt*, int, uint32_t* flags) {
  *flags &= ~uint32_t(MBEDTLS_X509_BADCERT_NOT_TRUSTED);
  return 0;
}

int setup(tls_session* ss, bool server, const tls_settings* settings) {
  static const unsigned char personal[] = "dravin-tls";
  const tls_library& m = mbed();
  if (m.mbedtls_ctr_drbg_seed(&ss->drbg, m.mbedtls_entropy_func, &ss->entropy, personal, sizeof personal - 1) != 0)
    return UV_EIO;
  if (mbed().mbedtls_ssl_config_defaults(&ss->conf, server ? MBEDTLS_SSL_IS_SERVER : MBEDTLS_SSL_IS_CLIENT,
                                  MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT) != 0)
    return UV_EINVAL;
  mbed().mbedtls_ssl_conf_min_version(&ss->conf, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
  mbed().mbedtls_ssl_conf_rng(&ss->conf, mbed().mbedtls_ctr_drbg_random, &ss->drbg);
  if (server) {
    if (!settings || settings->cert_file.length() == 0 || settings->key_file.length() == 0) return UV_EINVAL;
    int r = mbed().mbedtls_x509_crt_parse_file(&ss->own_cert, settings->cert_file.c_str());
    if (r != 0) return file_error_code(r);
    r = mbed().mbedtls_pk_parse_keyfile(&ss->own_key, settings->key_file.c_str(), nullptr);
    if (r != 0) return file_error_code(r);
    if (mbed().mbedtls_ssl_conf_own_cert(&ss->conf, &ss->own_cert, &ss->own_key) != 0) return UV_EINVAL;
    mbed().mbedtls_ssl_conf_authmode(&ss->conf, MBEDTLS_SSL_VERIFY_NONE);
  } else {
    const char* bundle =
        (settings && settings->ca_file.length() > 0) ? settings->ca_file.c_str() : system_ca_bundle;
    // A bundle may hold certificates this library cannot read (a positive
    // result counts them); the ones it could read still serve.
    const int r = mbed().mbedtls_x509_crt_parse_file(&ss->ca, bundle);
    if (r < 0) return file_error_code(r);
    if (ss->ca.version == 0) return UV_EINVAL;  // nothing usable in the file
    mbed().mbedtls_ssl_conf_ca_chain(&ss->conf, &ss->ca, nullptr);
    mbed().mbedtls_ssl_conf_authmode(&ss->conf, MBEDTLS_SSL_VERIFY_REQUIRED);
    if (settings && settings->accept_unknown_authority)
      mbed().mbedtls_ssl_conf_verify(&ss->conf, accept_any_authority, nullptr);
  }
  if (mbed().mbedtls_ssl_setup(&ss->ssl, &ss->conf) != 0) return UV_EINVAL;
  mbed().mbedtls_ssl_set_bio(&ss->ssl, ss, bio_send, bio_recv, nullptr);
  ss->started = true;
  return 0;
}

void on_write_done(uv_write_t* req, int status) {
  write_op* op = static_cast<write_op*>(req->data);
  if (op->cb) op->cb(op->user, status);
  delete op;
}

// Starts a TCP write of op->bytes; the op is gone when this fails.
int start_op(tls_stream* s, write_op* op) {
  op->req.data = op;
  const uv_buf_t buf = uv_buf_init(reinterpret_cast<char*>(op->bytes.head()), unsigned(op->bytes.size()));
  const int r = uv_write(&op->req, reinterpret_cast<uv_stream_t*>(&s->tcp), &buf, 1, on_write_done);
  if (r < 0) delete op;
  return r;
}

// Hands the session's own records (handshake messages, alerts) to a write.
void flush(tls_stream* s) {
  tls_session* ss = s->session;
  if (ss->outgoing.size() == 0) return;
  write_op* op = new write_op;
  op->stream = s;
  op->bytes.swap(ss->outgoing);
  start_op(s, op);  // a failed write shows up as a failed read soon after
}

// Encrypts plaintext into the outgoing buffer; false on a fatal TLS error.
bool encrypt(tls_session* ss, const unsigned char* data, size_t len) {
  size_t done = 0;
  while (done < len) {
    const int r = mbed().mbedtls_ssl_write(&ss->ssl, data + done, len - done);
    if (r <= 0) return false;  // no partial progress is possible with the buffered transport
    done += size_t(r);
  }
  return true;
}

// Encrypts and writes a caller's bytes; the op is gone when this fails.
int start_user_write(tls_stream* s, write_op* op, const unsigned char* data, size_t len) {
  tls_session* ss = s->session;
  if (!encrypt(ss, data, len)) {
    ss->failed = true;
    ss->outgoing.clear();
    delete op;
    return UV_EPROTO;
  }
  op->bytes.swap(ss->outgoing);
  ss->outgoing.clear();
  return start_op(s, op);
}

// The writes made before the handshake ended: out after it, or failed.
void release_waiting(tls_stream* s) {
  tls_session* ss = s->session;
  while (write_op* op = ss->waiting_first) {
    ss->waiting_first = op->next;
    if (!ss->waiting_first) ss->waiting_last = nullptr;
    op->next = nullptr;
    array<unsigned char> plain;
    plain.swap(op->bytes);
    uv_write_t* user = op->user;
    tls_write_cb cb = op->cb;
    const int r = start_user_write(s, op, plain.head(), size_t(plain.size()));
    if (r < 0 && cb) cb(user, r);
  }
}

void fail_waiting(tls_session* ss, int code) {
  while (write_op* op = ss->waiting_first) {
    ss->waiting_first = op->next;
    if (!ss->waiting_first) ss->waiting_last = nullptr;
    if (op->cb) op->cb(op->user, code);
    delete op;
  }
}

void deliver_error(tls_stream* s, int code) {
  static char none = 0;
  const uv_buf_t b = uv_buf_init(&none, 0);
  if (s->session->read_cb) s->session->read_cb(s, code, &b);
}

// A failed handshake: the connect (client) or the read callback (server)
// hears of it.
void fail_handshake(tls_stream* s, int code) {
  tls_session* ss = s->session;
  ss->failed = true;
  uv_read_stop(reinterpret_cast<uv_stream_t*>(&s->tcp));
  if (tls_connect_cb cb = ss->connect_cb) {
    ss->connect_cb = nullptr;
    cb(ss->connect_req, code);
  } else {
    deliver_error(s, code);
  }
  if (!ss->closing) fail_waiting(ss, code);
}

// The end of the decrypted stream: UV_EOF, or an error.
void end_stream(tls_stream* s, int code) {
  tls_session* ss = s->session;
  if (code == UV_EOF) ss->read_ended = true;
  else ss->failed = true;
  uv_read_stop(reinterpret_cast<uv_stream_t*>(&s->tcp));
  deliver_error(s, code);
}

// Runs the handshake and the decryption as far as the received bytes go.
void process(tls_stream* s) {
  tls_session* ss = s->session;
  if (!ss || !ss->started || ss->in_process) return;
  ss->in_process = true;
  for (;;) {
    if (ss->closing || ss->failed || ss->read_ended) break;
    if (!ss->handshake_done) {
      const int r = mbed().mbedtls_ssl_handshake(&ss->ssl);
      flush(s);
      if (r == 0) {
        ss->handshake_done = true;
        release_waiting(s);
        if (tls_connect_cb cb = ss->connect_cb) {
          ss->connect_cb = nullptr;
          cb(ss->connect_req, 0);
        }
        continue;
      }
      if (r == MBEDTLS_ERR_SSL_WANT_READ || r == MBEDTLS_ERR_SSL_WANT_WRITE) {
        if (ss->tcp_eof) fail_handshake(s, UV_ECONNRESET);
        break;
      }
      fail_handshake(s, UV_EPROTO);
      break;
    }
    if (!ss->read_cb) break;  // decrypted once a reader is installed
    const int n = mbed().mbedtls_ssl_read(&ss->ssl, ss->plain, sizeof ss->plain);
    flush(s);
    if (n > 0) {
      const uv_buf_t b = uv_buf_init(reinterpret_cast<char*>(ss->plain), unsigned(n));
      ss->read_cb(s, n, &b);
      continue;
    }
    if (n == MBEDTLS_ERR_SSL_WANT_READ || n == MBEDTLS_ERR_SSL_WANT_WRITE) {
      if (ss->tcp_eof) end_stream(s, UV_EOF);
      break;
    }
    end_stream(s, (n == 0 || n == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) ? UV_EOF : UV_EPROTO);
    break;
  }
  ss->in_process = false;
}

void on_tcp_alloc(uv_handle_t* h, size_t, uv_buf_t* buf) {
  tls_session* ss = static_cast<tls_stream*>(h->data)->session;
  *buf = uv_buf_init(reinterpret_cast<char*>(ss->cipher_in), sizeof ss->cipher_in);
}

void on_tcp_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t*) {
  tls_stream* s = static_cast<tls_stream*>(stream->data);
  tls_session* ss = s->session;
  if (nread > 0) {
    if (ss->failed) return;
    ss->incoming.push(ss->cipher_in, uint32_t(nread));
    process(s);
  } else if (nread == UV_EOF) {
    uv_read_stop(stream);
    ss->tcp_eof = true;
    process(s);
  } else if (nread < 0) {
    if (ss->failed || ss->read_ended) return;
    if (!ss->handshake_done) fail_handshake(s, int(nread));
    else end_stream(s, int(nread));
  }
}

void on_tcp_connect(uv_connect_t* req, int status) {
  tls_stream* s = static_cast<tls_stream*>(req->data);
  tls_session* ss = s->session;
  if (status >= 0 && !ss->closing) {
    status = uv_read_start(reinterpret_cast<uv_stream_t*>(&s->tcp), on_tcp_alloc, on_tcp_read);
    if (status >= 0) {
      process(s);  // the client's first handshake message
      return;
    }
  }
  if (status >= 0) status = UV_ECANCELED;
  if (tls_connect_cb cb = ss->connect_cb) {
    ss->connect_cb = nullptr;
    cb(ss->connect_req, status);
  }
}

void on_tcp_closed(uv_handle_t* h) {
  tls_stream* s = static_cast<tls_stream*>(h->data);
  tls_session* ss = s->session;
  tls_close_cb cb = nullptr;
  if (ss) {
    cb = ss->close_cb;
    if (tls_connect_cb ccb = ss->connect_cb) {
      ss->connect_cb = nullptr;
      ccb(ss->connect_req, UV_ECANCELED);
    }
    fail_waiting(ss, UV_ECANCELED);
    s->session = nullptr;
    delete ss;
  }
  if (cb) cb(s);
}

} // namespace

int tls_stream_init(uv_loop_t* loop, tls_stream* s) {
  s->session = nullptr;
  if (!mbed().ok) return UV_ENOSYS;
  const int r = uv_tcp_init(loop, &s->tcp);
  if (r < 0) return r;
  s->tcp.data = s;
  s->session = new tls_session;
  return 0;
}

int tls_stream_connect(uv_connect_t* req, tls_stream* s, const char* host, int port, tls_connect_cb cb) {
  tls_session* ss = s->session;
  if (!ss || ss->closing) return UV_EBADF;
  if (!host || !*host || port < 0 || port > 65535) return -1;
  int r = setup(ss, false, s->settings);
  if (r < 0) return r;
  if (mbed().mbedtls_ssl_set_hostname(&ss->ssl, host) != 0) return -1;

  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  uv_getaddrinfo_t resolve;
  if (uv_getaddrinfo(s->tcp.loop, &resolve, nullptr, host, nullptr, &hints) < 0) return -1;
  if (!resolve.addrinfo) return -1;
  sockaddr_in addr;
  std::memcpy(&addr, resolve.addrinfo->ai_addr, sizeof addr);
  uv_freeaddrinfo(resolve.addrinfo);
  addr.sin_port = htons(uint16_t(port));

  ss->connect_req = req;
  ss->connect_cb = cb;
  ss->tcp_connect.data = s;
  r = uv_tcp_connect(&ss->tcp_connect, &s->tcp, reinterpret_cast<const sockaddr*>(&addr), on_tcp_connect);
  if (r < 0) ss->connect_cb = nullptr;
  return r;
}

int tls_stream_read(tls_stream* s, tls_read_cb cb) {
  tls_session* ss = s->session;
  if (!ss || ss->closing) return UV_EBADF;
  ss->read_cb = cb;
  if (!ss->started) {
    // An accepted stream: the server side of the handshake.
    int r = setup(ss, true, s->settings);
    if (r >= 0) r = uv_read_start(reinterpret_cast<uv_stream_t*>(&s->tcp), on_tcp_alloc, on_tcp_read);
    if (r < 0) {
      ss->read_cb = nullptr;
      ss->failed = true;
      return r;
    }
  }
  process(s);
  return 0;
}

int tls_stream_write(uv_write_t* req, tls_stream* s, const uv_buf_t* buf, tls_write_cb cb) {
  tls_session* ss = s->session;
  if (!ss || ss->closing) return UV_EBADF;
  if (ss->failed) return UV_EPROTO;
  write_op* op = new write_op;
  op->stream = s;
  op->user = req;
  op->cb = cb;
  const unsigned char* data = reinterpret_cast<const unsigned char*>(buf->base);
  if (!ss->handshake_done) {
    op->bytes.push(data, uint32_t(buf->len));
    if (ss->waiting_last) ss->waiting_last->next = op;
    else ss->waiting_first = op;
    ss->waiting_last = op;
    return 0;
  }
  return start_user_write(s, op, data, buf->len);
}

int tls_stream_close(tls_stream* s, tls_close_cb cb) {
  tls_session* ss = s->session;
  if (!ss || ss->closing) return 0;
  ss->closing = true;
  ss->close_cb = cb;
  if (ss->handshake_done && !ss->failed) {
    // Best effort: the close alert goes out only when the socket takes it
    // at once.
    mbed().mbedtls_ssl_close_notify(&ss->ssl);
    if (ss->outgoing.size()) {
      const uv_buf_t b = uv_buf_init(reinterpret_cast<char*>(ss->outgoing.head()), unsigned(ss->outgoing.size()));
      uv_try_write(reinterpret_cast<uv_stream_t*>(&s->tcp), &b, 1);
    }
  }
  ss->outgoing.clear();
  ss->incoming.clear();
  ss->incoming_at = 0;
  uv_close(reinterpret_cast<uv_handle_t*>(&s->tcp), on_tcp_closed);
  return 0;
}

} // namespace tool
