// TLS streams over mbedtls. The session's transport is a memory pair
// (tl_mem_bio.h): the TLS library writes its records into one end and reads
// the peer's from it, while this file moves the other end's bytes to and
// from the TCP handle. So the library never touches a socket, and every
// step runs inside a libuv callback on the loop's thread.
#include "engine/tool/tl_tls.h"

#include <arpa/inet.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <netdb.h>
#include <sys/socket.h>

#include <charconv>
#include <cstring>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_mem_bio.h"
#include "engine/tool/tl_sigpipe_guard.h"
#include "platform/base/pl_system_library.h"

namespace tool {

const char* const system_ca_bundle = "/etc/ssl/certs/ca-certificates.crt";

namespace {

// The library's functions, bound when the first stream is initialised
// (libmbedtls brings its certificate and crypto libraries with it). Each
// slot has the name and type of the function it holds.
// clang-format off
#define TL_TLS_FUNCTIONS(F)                                                                                      \
  F(mbedtls_ctr_drbg_free) F(mbedtls_ctr_drbg_init) F(mbedtls_ctr_drbg_random) F(mbedtls_ctr_drbg_seed)          \
  F(mbedtls_entropy_free) F(mbedtls_entropy_func) F(mbedtls_entropy_init) F(mbedtls_net_free) F(mbedtls_net_init)\
  F(mbedtls_pk_free) F(mbedtls_pk_init) F(mbedtls_pk_parse_keyfile) F(mbedtls_ssl_close_notify)                  \
  F(mbedtls_ssl_conf_authmode) F(mbedtls_ssl_conf_ca_chain) F(mbedtls_ssl_conf_min_version)                      \
  F(mbedtls_ssl_conf_own_cert) F(mbedtls_ssl_conf_rng) F(mbedtls_ssl_conf_verify) F(mbedtls_ssl_config_defaults) \
  F(mbedtls_ssl_config_free) F(mbedtls_ssl_config_init) F(mbedtls_ssl_free) F(mbedtls_ssl_get_peer_cert)         \
  F(mbedtls_ssl_get_verify_result) F(mbedtls_ssl_handshake) F(mbedtls_ssl_init) F(mbedtls_ssl_read)              \
  F(mbedtls_ssl_set_bio) F(mbedtls_ssl_set_hostname) F(mbedtls_ssl_setup) F(mbedtls_ssl_write)                   \
  F(mbedtls_x509_crt_free) F(mbedtls_x509_crt_init) F(mbedtls_x509_crt_parse_file) F(mbedtls_x509_crt_verify)    \
  F(mbedtls_x509_crt_verify_info)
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

// Failures only: a working connection writes nothing.
template <typename... A> void report_failure(const char* fmt, A... args) { debug_output_printf(0, 0, fmt, args...); }

// One write on the TCP handle: the caller's (user and cb set) or the
// session's own records (handshake messages, alerts).
struct write_op {
  uv_write_t req;  // data points to this op
  uv_write_t* user = nullptr;
  tls_write_cb cb = nullptr;
  // Ciphertext in flight, or plaintext waiting for the handshake.
  array<unsigned char> bytes;
  write_op* next = nullptr;
};

// A name resolution in flight. It outlives a stream closed meanwhile
// (stream becomes null), since libuv still calls it back.
struct resolver {
  uv_getaddrinfo_t req;
  tls_stream* stream = nullptr;
};

constexpr uint32_t record_plaintext_max = 16384;

}  // namespace

// The session's TLS state with its memory pair: the engine of one stream.
struct tls_session {
  mem_bio* net_bio = nullptr;  // the network end: received bytes in, records out
  mem_bio* tls_bio = nullptr;  // the TLS library's end
  mbedtls_net_context net;     // never connected; the pair is the transport
  mbedtls_entropy_context entropy;
  mbedtls_ctr_drbg_context drbg;
  mbedtls_ssl_context ssl;
  mbedtls_ssl_config conf;
  mbedtls_x509_crt ca_chain;
  mbedtls_x509_crt own_cert;
  mbedtls_pk_context own_key;

  tls_stream_state state = tls_stream_state::fresh;
  uv_loop_t* loop = nullptr;
  bool seeded = false;  // the random generator is ready
  bool set_up = false;  // the TLS side is set up (client or server)
  bool server = false;
  bool accept_any_authority = false;  // the settings' accept_unknown_authority
  bool failed = false;                // a fatal TLS or transport error: nothing more is read or written
  bool read_ended = false;            // the end of the peer's stream was delivered
  bool tcp_eof = false;               // the TCP stream ended
  bool closing = false;               // tls_stream_close was called
  bool reopening = false;             // the TCP handle is closing to try the next address
  bool reading = false;               // the TCP handle is reading
  bool in_process = false;            // process() is on the stack
  bool paused = false;                // the reader paused: nothing is decrypted or read

  // Received ciphertext the pair had no room for, from backlog_at on; the
  // TCP handle stops reading while it holds any.
  array<unsigned char> backlog;
  uint32_t backlog_at = 0;

  resolver* resolving = nullptr;
  addrinfo* addresses = nullptr;     // the resolver's answer, tried in turn
  addrinfo* next_address = nullptr;  // the next one to try
  int last_connect_error = 0;

  uv_connect_t tcp_connect;  // the TCP connect under a client's handshake
  uv_connect_t* connect_req = nullptr;
  tls_connect_cb connect_cb = nullptr;  // set until the connect has been answered
  tls_read_cb read_cb = nullptr;
  tls_close_cb close_cb = nullptr;
  write_op* waiting_first = nullptr;  // written before the handshake ended, oldest first
  write_op* waiting_last = nullptr;

  // The host when it is an address: it was not sent as the server's name
  // (RFC 6066), so the handshake checked no name and verify_server does.
  string address;

  unsigned char cipher_in[65536];
  unsigned char plain[record_plaintext_max];

  tls_session() { std::memset(&tcp_connect, 0, sizeof tcp_connect); }
  tls_session(const tls_session&) = delete;
  tls_session& operator=(const tls_session&) = delete;
};

namespace {

// --- the engine --------------------------------------------------------------------------

// Initialises every context and seeds the random generator; false when the
// seeding fails (the connect then fails at once).
bool engine_init(tls_session* ss) {
  static const unsigned char personal[] = "dvtl";
  const tls_library& m = mbed();
  m.mbedtls_net_init(&ss->net);
  m.mbedtls_ssl_init(&ss->ssl);
  m.mbedtls_ssl_config_init(&ss->conf);
  m.mbedtls_x509_crt_init(&ss->ca_chain);
  m.mbedtls_x509_crt_init(&ss->own_cert);
  m.mbedtls_pk_init(&ss->own_key);
  m.mbedtls_ctr_drbg_init(&ss->drbg);
  m.mbedtls_entropy_init(&ss->entropy);
  const int r = m.mbedtls_ctr_drbg_seed(&ss->drbg, m.mbedtls_entropy_func, &ss->entropy, personal, sizeof personal - 1);
  if (r != 0) report_failure("TLS: seeding the random generator failed (-0x%x)\n", unsigned(-r));
  ss->seeded = r == 0;
  return ss->seeded;
}

void engine_free(tls_session* ss) {
  const tls_library& m = mbed();
  mem_bio_free(ss->tls_bio);
  mem_bio_free(ss->net_bio);
  ss->tls_bio = ss->net_bio = nullptr;
  m.mbedtls_net_free(&ss->net);
  m.mbedtls_x509_crt_free(&ss->ca_chain);
  m.mbedtls_x509_crt_free(&ss->own_cert);
  m.mbedtls_pk_free(&ss->own_key);
  m.mbedtls_ssl_free(&ss->ssl);
  m.mbedtls_ssl_config_free(&ss->conf);
  m.mbedtls_ctr_drbg_free(&ss->drbg);
  m.mbedtls_entropy_free(&ss->entropy);
}

int file_error_code(int r) {
  return (r == MBEDTLS_ERR_X509_FILE_IO_ERROR || r == MBEDTLS_ERR_PK_FILE_IO_ERROR) ? UV_ENOENT : UV_EINVAL;
}

// Clears only the verdict on the chain's authority.
int accept_any_authority(void*, mbedtls_x509_crt*, int, uint32_t* flags) {
  *flags &= ~uint32_t(MBEDTLS_X509_BADCERT_NOT_TRUSTED);
  return 0;
}

// The authorities a client trusts: the system bundle, and the settings'
// file added to it. A bundle may hold certificates this library cannot read
// (a positive result counts them); the ones it could read still serve.
int load_trust(tls_session* ss, const tls_settings* settings) {
  const tls_library& m = mbed();
  m.mbedtls_x509_crt_parse_file(&ss->ca_chain, system_ca_bundle);  // a machine without one trusts only the file
  if (settings && settings->ca_file.length() > 0) {
    const int r = m.mbedtls_x509_crt_parse_file(&ss->ca_chain, settings->ca_file.c_str());
    if (r < 0) {
      report_failure("TLS: the authorities of %s do not load (-0x%x)\n", settings->ca_file.c_str(), unsigned(-r));
      return file_error_code(r);
    }
  }
  if (ss->ca_chain.version == 0) {
    report_failure("TLS: no certificate authority to verify servers with\n");
    return UV_EINVAL;
  }
  return 0;
}

int load_identity(tls_session* ss, const tls_settings* settings) {
  const tls_library& m = mbed();
  if (!settings || settings->cert_file.length() == 0 || settings->key_file.length() == 0) return UV_EINVAL;
  int r = m.mbedtls_x509_crt_parse_file(&ss->own_cert, settings->cert_file.c_str());
  if (r != 0) return file_error_code(r);
  r = m.mbedtls_pk_parse_keyfile(&ss->own_key, settings->key_file.c_str(), nullptr);
  if (r != 0) return file_error_code(r);
  return m.mbedtls_ssl_conf_own_cert(&ss->conf, &ss->own_cert, &ss->own_key) == 0 ? 0 : UV_EINVAL;
}

// Per-connection set-up: the configuration, the verification settings and
// a fresh memory pair. A client verifies "optionally": the handshake runs
// to its end and the stream then refuses a server whose verification
// failed, so that the failure has one code of its own.
int engine_setup(tls_session* ss, bool server, const tls_settings* settings) {
  const tls_library& m = mbed();
  if (!ss->seeded) return -1;
  int r = m.mbedtls_ssl_config_defaults(&ss->conf, server ? MBEDTLS_SSL_IS_SERVER : MBEDTLS_SSL_IS_CLIENT,
                                        MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
  if (r != 0) {
    report_failure("TLS: the configuration's defaults failed (-0x%x)\n", unsigned(-r));
    return -1;
  }
  m.mbedtls_ssl_conf_min_version(&ss->conf, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
  m.mbedtls_ssl_conf_rng(&ss->conf, m.mbedtls_ctr_drbg_random, &ss->drbg);
  if (server) {
    r = load_identity(ss, settings);
    if (r < 0) return r;
    m.mbedtls_ssl_conf_authmode(&ss->conf, MBEDTLS_SSL_VERIFY_NONE);
  } else {
    r = load_trust(ss, settings);
    if (r < 0) return r;
    m.mbedtls_ssl_conf_ca_chain(&ss->conf, &ss->ca_chain, nullptr);
    m.mbedtls_ssl_conf_authmode(&ss->conf, MBEDTLS_SSL_VERIFY_OPTIONAL);
    ss->accept_any_authority = settings && settings->accept_unknown_authority;
    if (ss->accept_any_authority) m.mbedtls_ssl_conf_verify(&ss->conf, accept_any_authority, nullptr);
  }
  r = m.mbedtls_ssl_setup(&ss->ssl, &ss->conf);
  if (r != 0) {
    report_failure("TLS: setting the session up failed (-0x%x)\n", unsigned(-r));
    return -1;
  }
  ss->tls_bio = mem_bio_new(mem_bio_type::pair_end);
  ss->net_bio = mem_bio_new(mem_bio_type::pair_end);
  if (mem_bio_make_pair(ss->tls_bio, ss->net_bio) != 0) return UV_ENOMEM;
  m.mbedtls_ssl_set_bio(&ss->ssl, ss->tls_bio, mem_bio_tls_send, mem_bio_tls_recv, nullptr);
  ss->server = server;
  ss->set_up = true;
  return 0;
}

// --- moving bytes between the pair and the TCP handle -------------------------------------

// Appends every record waiting on the network end.
void drain_output(tls_session* ss, array<unsigned char>& into) {
  while (uint32_t pending = mem_bio_pending(ss->net_bio)) {
    const uint32_t at = uint32_t(into.size());
    into.size(int(at + pending));
    const int n = mem_bio_read(ss->net_bio, into.head() + at, pending);
    into.size(int(at + (n > 0 ? uint32_t(n) : 0)));
    if (n <= 0) break;
  }
}

void on_write_done(uv_write_t* req, int status) {
  write_op* op = static_cast<write_op*>(req->data);
  if (op->cb) op->cb(op->user, status);
  delete op;
}

// Starts a TCP write of op->bytes; the op is gone when this fails.
int start_op(tls_stream* s, write_op* op, uv_write_cb done = on_write_done) {
  const sigpipe_guard quiet;  // a peer that has gone fails the write, not the process
  op->req.data = op;
  const uv_buf_t buf = uv_buf_init(reinterpret_cast<char*>(op->bytes.head()), unsigned(op->bytes.size()));
  const int r = uv_write(&op->req, reinterpret_cast<uv_stream_t*>(&s->tcp), &buf, 1, done);
  if (r < 0) delete op;
  return r;
}

// Sends the session's own records (handshake messages, alerts): what the
// socket takes at once is done; the rest goes to a write.
void flush(tls_stream* s) {
  tls_session* ss = s->session;
  array<unsigned char> out;
  drain_output(ss, out);
  if (out.size() == 0) return;
  uv_stream_t* tcp = reinterpret_cast<uv_stream_t*>(&s->tcp);
  int taken = 0;
  if (tcp->write_queue_size == 0) {
    const sigpipe_guard quiet;
    const uv_buf_t b = uv_buf_init(reinterpret_cast<char*>(out.head()), unsigned(out.size()));
    taken = uv_try_write(tcp, &b, 1);
    if (taken < 0) taken = 0;  // UV_EAGAIN: all of it goes to a write
  }
  if (taken == out.size()) return;
  write_op* op = new write_op;
  op->bytes.push(out.head() + taken, uint32_t(out.size() - taken));
  start_op(s, op);  // a failed write shows up as a failed read soon after
}

// Encrypts plaintext a record at a time, taking each record out of the pair
// before the next, so a write of any size fits the pair. 0, or the
// library's code.
int encrypt(tls_session* ss, const unsigned char* data, size_t len, array<unsigned char>& into) {
  size_t done = 0;
  while (done < len) {
    const size_t piece = tool::min<size_t>(len - done, record_plaintext_max);
    const int r = mbed().mbedtls_ssl_write(&ss->ssl, data + done, piece);
    drain_output(ss, into);
    if (r == MBEDTLS_ERR_SSL_WANT_WRITE) continue;  // the pair is empty again: the record goes on
    if (r <= 0) return r < 0 ? r : MBEDTLS_ERR_SSL_INTERNAL_ERROR;
    done += size_t(r);
  }
  return 0;
}

// Encrypts and writes a caller's bytes; the op is gone when this fails.
int start_user_write(tls_stream* s, write_op* op, const unsigned char* data, size_t len) {
  tls_session* ss = s->session;
  op->bytes.clear();
  const int r = encrypt(ss, data, len, op->bytes);
  if (r < 0) {
    ss->failed = true;
    delete op;
    return r;
  }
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

void stop_reading(tls_stream* s) {
  if (!s->session->reading) return;
  uv_read_stop(reinterpret_cast<uv_stream_t*>(&s->tcp));
  s->session->reading = false;
}

void on_tcp_alloc(uv_handle_t* h, size_t, uv_buf_t* buf);
void on_tcp_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t*);

int start_reading(tls_stream* s) {
  if (s->session->reading) return 0;
  const int r = uv_read_start(reinterpret_cast<uv_stream_t*>(&s->tcp), on_tcp_alloc, on_tcp_read);
  s->session->reading = r >= 0;
  return r;
}

void answer_connect(tls_session* ss, int status) {
  if (tls_connect_cb cb = ss->connect_cb) {
    ss->connect_cb = nullptr;
    cb(ss->connect_req, status);
  }
}

// A failed handshake: the connect (client) or the read callback (server)
// hears of it.
void fail_handshake(tls_stream* s, int code) {
  tls_session* ss = s->session;
  ss->failed = true;
  ss->state = tls_stream_state::closed;
  stop_reading(s);
  if (ss->connect_cb)
    answer_connect(ss, code);
  else
    deliver_error(s, code);
  if (!ss->closing) fail_waiting(ss, code);
}

// The end of the decrypted stream: UV_EOF, or an error.
void end_stream(tls_stream* s, int code) {
  tls_session* ss = s->session;
  if (code == UV_EOF)
    ss->read_ended = true;
  else
    ss->failed = true;
  stop_reading(s);
  deliver_error(s, code);
}

// Moves held-back ciphertext into the pair as far as it has room.
void feed(tls_session* ss) {
  while (ss->backlog_at < uint32_t(ss->backlog.size())) {
    const int n = mem_bio_write(ss->net_bio, ss->backlog.head() + ss->backlog_at, ss->backlog.size() - ss->backlog_at);
    if (n <= 0) return;
    ss->backlog_at += uint32_t(n);
  }
  ss->backlog.clear();
  ss->backlog_at = 0;
}

bool has_backlog(const tls_session* ss) { return ss->backlog_at < uint32_t(ss->backlog.size()); }

// The certificate names itself as its issuer.
bool self_issued(const mbedtls_x509_crt* c) {
  return c->issuer_raw.len == c->subject_raw.len &&
         std::memcmp(c->issuer_raw.p, c->subject_raw.p, c->issuer_raw.len) == 0;
}

// The first reason of the verification's flags, in the order tls_refusal
// states.
tls_refusal refusal_of(uint32_t flags, const mbedtls_x509_crt* peer) {
  if (flags & MBEDTLS_X509_BADCERT_NOT_TRUSTED)
    return peer && self_issued(peer) ? tls_refusal::self_signed : tls_refusal::unknown_authority;
  if (flags & (MBEDTLS_X509_BADCERT_KEY_USAGE | MBEDTLS_X509_BADCERT_EXT_KEY_USAGE | MBEDTLS_X509_BADCERT_NS_CERT_TYPE))
    return tls_refusal::not_for_servers;
  if (flags & MBEDTLS_X509_BADCERT_REVOKED) return tls_refusal::revoked;
  if (flags & (MBEDTLS_X509_BADCERT_BAD_MD | MBEDTLS_X509_BADCERT_BAD_PK | MBEDTLS_X509_BADCERT_BAD_KEY))
    return tls_refusal::weak_algorithm;
  if (flags & MBEDTLS_X509_BADCERT_EXPIRED) return tls_refusal::expired;
  if (flags & MBEDTLS_X509_BADCERT_FUTURE) return tls_refusal::not_yet_valid;
  if (flags & MBEDTLS_X509_BADCERT_CN_MISMATCH) return tls_refusal::name_mismatch;
  return tls_refusal::not_verified;
}

// The client's verdict on the server once the handshake is through: 0, or
// the status of the first reason it fails on (with every reason in the
// debug output).
int verify_server(tls_session* ss) {
  if (ss->server) return 0;
  const tls_library& m = mbed();
  uint32_t flags = m.mbedtls_ssl_get_verify_result(&ss->ssl);
  const mbedtls_x509_crt* peer = m.mbedtls_ssl_get_peer_cert(&ss->ssl);
  if (ss->address.length()) {
    // The chain again, with the address as the name, as the handshake
    // verifies a name it was given.
    uint32_t named = 0;
    if (!peer ||
        m.mbedtls_x509_crt_verify(const_cast<mbedtls_x509_crt*>(peer), &ss->ca_chain, nullptr, ss->address.c_str(),
                                  &named, ss->accept_any_authority ? accept_any_authority : nullptr, nullptr) != 0)
      flags |= named ? named : uint32_t(MBEDTLS_X509_BADCERT_OTHER);
  }
  if (flags == 0) return 0;
  char why[512];
  why[0] = 0;
  m.mbedtls_x509_crt_verify_info(why, sizeof why, "  ! ", flags);
  report_failure("TLS: the server's certificate did not verify\n%s", why);
  return tls_status(refusal_of(flags, peer));
}

// The status of a handshake the library ended with `code`: a refusal where
// one names it, else the code.
int handshake_status(tls_session* ss, int code) {
  switch (code) {
    case MBEDTLS_ERR_SSL_BAD_HS_PROTOCOL_VERSION: return tls_status(tls_refusal::protocol_version);
    case MBEDTLS_ERR_SSL_NO_USABLE_CIPHERSUITE: return tls_status(tls_refusal::no_common_cipher);
    case MBEDTLS_ERR_SSL_FATAL_ALERT_MESSAGE: {
      // the alert's description is the second byte of the record read last
      const int alert = ss->ssl.in_msg ? ss->ssl.in_msg[1] : -1;
      report_failure("TLS: the server ended the handshake with alert %d\n", alert);
      if (alert == MBEDTLS_SSL_ALERT_MSG_PROTOCOL_VERSION) return tls_status(tls_refusal::protocol_version);
      if (alert == MBEDTLS_SSL_ALERT_MSG_INSUFFICIENT_SECURITY) return tls_status(tls_refusal::no_common_cipher);
      return tls_status(tls_refusal::handshake_alert);
    }
    default: report_failure("TLS: the handshake failed (-0x%x)\n", unsigned(-code)); return code;
  }
}

// Runs the handshake and the decryption as far as the received bytes go.
void process(tls_stream* s) {
  tls_session* ss = s->session;
  if (!ss || !ss->set_up || ss->in_process) return;
  ss->in_process = true;
  for (;;) {
    feed(ss);
    if (ss->closing || ss->failed || ss->read_ended) break;
    if (ss->state != tls_stream_state::established) {
      ss->state = tls_stream_state::handshaking;
      const int r = mbed().mbedtls_ssl_handshake(&ss->ssl);
      flush(s);
      if (r == 0) {
        const int verdict = verify_server(ss);
        if (verdict < 0) {
          fail_handshake(s, verdict);
          break;
        }
        ss->state = tls_stream_state::established;
        release_waiting(s);
        answer_connect(ss, 0);
        continue;
      }
      if (r == MBEDTLS_ERR_SSL_WANT_READ || r == MBEDTLS_ERR_SSL_WANT_WRITE) {
        if (has_backlog(ss)) continue;
        if (ss->tcp_eof) fail_handshake(s, UV_EOF);
        break;
      }
      fail_handshake(s, handshake_status(ss, r));
      break;
    }
    if (!ss->read_cb || ss->paused) break;  // decrypted once a reader is installed and takes it
    const int n = mbed().mbedtls_ssl_read(&ss->ssl, ss->plain, sizeof ss->plain);
    flush(s);
    if (n > 0) {
      const uv_buf_t b = uv_buf_init(reinterpret_cast<char*>(ss->plain), unsigned(n));
      ss->read_cb(s, n, &b);
      continue;
    }
    if (n == MBEDTLS_ERR_SSL_WANT_READ || n == MBEDTLS_ERR_SSL_WANT_WRITE) {
      if (has_backlog(ss)) continue;
      if (ss->tcp_eof) end_stream(s, UV_EOF);
      break;
    }
    // The peer's close alert ends the stream as the TCP end would; any other
    // error is a damaged or refused record, and the link is dead.
    if (n == 0 || n == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY)
      end_stream(s, UV_EOF);
    else
      end_stream(s, UV_EPROTO);
    break;
  }
  ss->in_process = false;
  if (!ss->closing && !ss->failed && !ss->read_ended && !ss->tcp_eof && !has_backlog(ss) && !ss->reading &&
      !(ss->paused && ss->state == tls_stream_state::established)) {
    const int r = start_reading(s);
    if (r < 0) {
      if (ss->state == tls_stream_state::established)
        end_stream(s, r);
      else
        fail_handshake(s, r);
    }
  }
}

void on_tcp_alloc(uv_handle_t* h, size_t, uv_buf_t* buf) {
  tls_session* ss = static_cast<tls_stream*>(h->data)->session;
  *buf = uv_buf_init(reinterpret_cast<char*>(ss->cipher_in), sizeof ss->cipher_in);
}

void on_tcp_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t*) {
  tls_stream* s = static_cast<tls_stream*>(stream->data);
  tls_session* ss = s->session;
  if (ss->closing || ss->failed || ss->read_ended) return;
  if (nread > 0) {
    // What the pair has no room for waits, and reading pauses until the
    // session has taken it.
    ss->backlog.push(ss->cipher_in, uint32_t(nread));
    feed(ss);
    if (has_backlog(ss)) stop_reading(s);
    process(s);
  } else if (nread == UV_EOF) {
    stop_reading(s);
    ss->tcp_eof = true;
    process(s);
  } else if (nread < 0) {
    if (ss->state != tls_stream_state::established)
      fail_handshake(s, int(nread));
    else
      end_stream(s, int(nread));
  }
}

void free_addresses(tls_session* ss) {
  if (ss->addresses) uv_freeaddrinfo(ss->addresses);
  ss->addresses = ss->next_address = nullptr;
}

void on_tcp_closed(uv_handle_t* h) {
  tls_stream* s = static_cast<tls_stream*>(h->data);
  tls_session* ss = s->session;
  tls_close_cb cb = nullptr;
  if (ss) {
    cb = ss->close_cb;
    answer_connect(ss, UV_ECANCELED);
    fail_waiting(ss, UV_ECANCELED);
    free_addresses(ss);
    s->session = nullptr;
    engine_free(ss);
    delete ss;
  }
  if (cb) cb(s);
}

void on_tcp_connect(uv_connect_t* req, int status);
void on_reopened(uv_handle_t* h);

// Connects to the next address of the answer; after the last one the
// connect hears the last failure.
void try_next_address(tls_stream* s) {
  tls_session* ss = s->session;
  while (addrinfo* a = ss->next_address) {
    ss->next_address = a->ai_next;
    ss->tcp_connect.data = s;
    const int r = uv_tcp_connect(&ss->tcp_connect, &s->tcp, a->ai_addr, on_tcp_connect);
    if (r >= 0) return;
    ss->last_connect_error = r;
    if (ss->next_address) {
      // A socket made for another family cannot serve the next address.
      ss->reopening = true;
      uv_close(reinterpret_cast<uv_handle_t*>(&s->tcp), on_reopened);
      return;
    }
  }
  free_addresses(ss);
  answer_connect(ss, ss->last_connect_error < 0 ? ss->last_connect_error : UV_EAI_NONAME);
}

void on_reopened(uv_handle_t* h) {
  tls_stream* s = static_cast<tls_stream*>(h->data);
  tls_session* ss = s->session;
  ss->reopening = false;
  if (ss->closing) {
    on_tcp_closed(h);
    return;
  }
  int r = uv_tcp_init(ss->loop, &s->tcp);
  s->tcp.data = s;
  if (r < 0) {
    free_addresses(ss);
    answer_connect(ss, r);
    return;
  }
  try_next_address(s);
}

void on_tcp_connect(uv_connect_t* req, int status) {
  tls_stream* s = static_cast<tls_stream*>(req->data);
  tls_session* ss = s->session;
  if (ss->closing) return;  // the close answers the connect
  if (status < 0) {
    ss->last_connect_error = status;
    if (ss->next_address) {
      ss->reopening = true;
      uv_close(reinterpret_cast<uv_handle_t*>(&s->tcp), on_reopened);
    } else {
      free_addresses(ss);
      answer_connect(ss, status);
    }
    return;
  }
  free_addresses(ss);
  ss->state = tls_stream_state::handshaking;
  const int r = start_reading(s);
  if (r < 0) {
    fail_handshake(s, r);
    return;
  }
  process(s);  // the client's first handshake message
}

void on_resolved(uv_getaddrinfo_t* req, int status, addrinfo* res) {
  resolver* rv = static_cast<resolver*>(req->data);
  tls_stream* s = rv->stream;
  delete rv;
  if (!s) {  // closed meanwhile
    if (res) uv_freeaddrinfo(res);
    return;
  }
  tls_session* ss = s->session;
  ss->resolving = nullptr;
  if (status < 0 || !res) {
    if (res) uv_freeaddrinfo(res);
    answer_connect(ss, status < 0 ? status : UV_EAI_NONAME);
    return;
  }
  ss->addresses = ss->next_address = res;
  try_next_address(s);
}

void on_close_notify_written(uv_write_t* req, int) {
  write_op* op = static_cast<write_op*>(req->data);
  tls_stream* s = static_cast<tls_stream*>(op->req.handle->data);
  delete op;
  uv_close(reinterpret_cast<uv_handle_t*>(&s->tcp), on_tcp_closed);
}

}  // namespace

bool tls_refusal_of(int status, tls_refusal& out) {
  const int r = -0x10000 - status;
  if (r < int(tls_refusal::unknown_authority) || r > int(tls_refusal::handshake_alert)) return false;
  out = tls_refusal(r);
  return true;
}

bool is_tls_failure(int status) {
  tls_refusal r;
  return tls_refusal_of(status, r) || (status <= -0x1000 && status > -0x8000);
}

const char* stream_status_text(int status) {
  tls_refusal r;
  if (tls_refusal_of(status, r)) switch (r) {
      case tls_refusal::unknown_authority: return "certificate signed by an unknown authority";
      case tls_refusal::self_signed: return "self-signed certificate";
      case tls_refusal::not_for_servers: return "certificate not meant for a server";
      case tls_refusal::revoked: return "certificate revoked";
      case tls_refusal::weak_algorithm: return "certificate key or signature too weak";
      case tls_refusal::expired: return "certificate expired";
      case tls_refusal::not_yet_valid: return "certificate not yet valid";
      case tls_refusal::name_mismatch: return "certificate name mismatch";
      case tls_refusal::not_verified: return "certificate not verified";
      case tls_refusal::protocol_version: return "TLS protocol version not accepted";
      case tls_refusal::no_common_cipher: return "no TLS cipher suite in common";
      case tls_refusal::handshake_alert: return "the server refused the TLS handshake";
    }
  // the TLS library's codes (high and low level parts together)
  if (status <= -0x1000 && status > -0x8000) return "TLS handshake failed";
  return uv_strerror(status);
}

int tls_stream_init(uv_loop_t* loop, tls_stream* s) {
  s->session = nullptr;
  if (!mbed().ok) return UV_ENOSYS;
  const int r = uv_tcp_init(loop, &s->tcp);
  if (r < 0) return r;
  s->tcp.data = s;
  s->session = new tls_session;
  s->session->loop = loop;
  engine_init(s->session);
  return 0;
}

int tls_stream_connect(uv_connect_t* req, tls_stream* s, const char* host, int port, tls_connect_cb cb) {
  tls_session* ss = s->session;
  if (!ss || ss->closing) return UV_EBADF;
  if (ss->set_up) return UV_EALREADY;
  if (!host || !*host || std::strlen(host) > 255 || port < 0 || port > 65535) return -1;
  int r = engine_setup(ss, false, s->settings);
  if (r < 0) return r;
  unsigned char any[sizeof(in6_addr)];
  if (inet_pton(AF_INET, host, any) == 1 || inet_pton(AF_INET6, host, any) == 1) {
    ss->address = string(host);
  } else if (mbed().mbedtls_ssl_set_hostname(&ss->ssl, host) != 0) {
    report_failure("TLS: the host name %s is refused\n", host);
    return -1;
  }
  char service[8];
  *std::to_chars(service, service + sizeof service - 1, port).ptr = 0;
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  resolver* rv = new resolver;
  rv->req.data = rv;
  rv->stream = s;
  if (uv_getaddrinfo(ss->loop, &rv->req, on_resolved, host, service, &hints) < 0) {
    delete rv;
    return -1;
  }
  ss->resolving = rv;
  ss->connect_req = req;
  ss->connect_cb = cb;
  return 0;
}

int tls_stream_read(tls_stream* s, tls_read_cb cb) {
  tls_session* ss = s->session;
  if (!ss || ss->closing) return UV_EBADF;
  ss->read_cb = cb;
  ss->paused = false;
  if (!ss->set_up) {
    // An accepted stream: the server side of the handshake.
    int r = engine_setup(ss, true, s->settings);
    if (r >= 0) r = start_reading(s);
    if (r < 0) {
      ss->read_cb = nullptr;
      ss->failed = true;
      ss->state = tls_stream_state::closed;
      return r;
    }
  }
  process(s);
  return 0;
}

int tls_stream_read_stop(tls_stream* s) {
  tls_session* ss = s->session;
  if (!ss || ss->closing) return UV_EBADF;
  ss->paused = true;
  if (ss->state == tls_stream_state::established) stop_reading(s);
  return 0;
}

int tls_stream_write(uv_write_t* req, tls_stream* s, const uv_buf_t* buf, tls_write_cb cb) {
  tls_session* ss = s->session;
  if (!ss || ss->closing) return UV_EBADF;
  if (ss->failed) return UV_EPROTO;
  write_op* op = new write_op;
  op->user = req;
  op->cb = cb;
  const unsigned char* data = reinterpret_cast<const unsigned char*>(buf->base);
  if (ss->state != tls_stream_state::established) {
    op->bytes.push(data, uint32_t(buf->len));
    if (ss->waiting_last)
      ss->waiting_last->next = op;
    else
      ss->waiting_first = op;
    ss->waiting_last = op;
    return 0;
  }
  return start_user_write(s, op, data, buf->len);
}

tls_stream_state tls_stream_get_state(const tls_stream* s) {
  return s->session ? s->session->state : tls_stream_state::closed;
}

int tls_stream_close(tls_stream* s, tls_close_cb cb) {
  tls_session* ss = s->session;
  if (!ss || ss->closing) return 0;
  const bool alert = ss->state == tls_stream_state::established && !ss->failed;
  ss->closing = true;
  ss->close_cb = cb;
  ss->state = tls_stream_state::closed;
  if (resolver* rv = ss->resolving) {
    rv->stream = nullptr;
    uv_cancel(reinterpret_cast<uv_req_t*>(&rv->req));
    ss->resolving = nullptr;
  }
  if (ss->reopening) return 0;  // on_reopened finishes the close
  stop_reading(s);
  ss->backlog.clear();
  ss->backlog_at = 0;
  if (alert) {
    // The close alert goes out after every write already queued; the handle
    // closes when it has been written.
    mbed().mbedtls_ssl_close_notify(&ss->ssl);
    write_op* op = new write_op;
    drain_output(ss, op->bytes);
    if (op->bytes.size() == 0)
      delete op;
    else if (start_op(s, op, on_close_notify_written) >= 0)
      return 0;
  }
  uv_close(reinterpret_cast<uv_handle_t*>(&s->tcp), on_tcp_closed);
  return 0;
}

}  // namespace tool
