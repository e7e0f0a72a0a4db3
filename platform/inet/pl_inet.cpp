/*
 * Implements the WinINet style of HTTP client calls on top of libcurl. A root handle holds
 * settings, a connection adds the server and credentials, and a request copies both when it is
 * opened, so the calls go in the order open, connect, open request, send, then query and read.
 * Sending drives the transfer on the caller's thread until the headers are in, and reading drives
 * it on from there. libcurl's callbacks run inside those steps and fill the request's headers and
 * body buffer, which the query and read calls hand out.
 */
#include "platform/inet/pl_inet.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/pl_system_library.h"
#include "platform/base/pl_text.h"

namespace {

// libcurl is loaded and bound when the first root handle is opened, not
// linked: a program that never goes to the network does not load it and
// the thirty-odd libraries behind it (TLS, Kerberos, LDAP, SSH,
// compression) when it starts. Null when the library or one of its
// functions is missing; initialised once when bound.
struct curl_library {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_pause) easy_pause;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
};

// The function-local static makes the binding happen once, even when several threads arrive
// together. A failure is remembered too: later calls get the same null without trying again.
// InternetOpenA tests for null before any handle exists, which is why the code working on requests
// uses the result unchecked.
const curl_library* libcurl() {
  static const curl_library* bound = []() -> const curl_library* {
    platform::system_library lib("libcurl.so.4");
    // Static, because the returned pointer has to stay valid after the lambda ends.
    static curl_library l;
    lib.bind(l.global_init, "curl_global_init");
    lib.bind(l.easy_init, "curl_easy_init");
    lib.bind(l.easy_setopt, "curl_easy_setopt");
    lib.bind(l.easy_getinfo, "curl_easy_getinfo");
    lib.bind(l.easy_pause, "curl_easy_pause");
    lib.bind(l.easy_cleanup, "curl_easy_cleanup");
    lib.bind(l.multi_init, "curl_multi_init");
    lib.bind(l.multi_add_handle, "curl_multi_add_handle");
    lib.bind(l.multi_remove_handle, "curl_multi_remove_handle");
    lib.bind(l.multi_perform, "curl_multi_perform");
    lib.bind(l.multi_info_read, "curl_multi_info_read");
    lib.bind(l.multi_poll, "curl_multi_poll");
    lib.bind(l.multi_cleanup, "curl_multi_cleanup");
    lib.bind(l.slist_append, "curl_slist_append");
    lib.bind(l.slist_free_all, "curl_slist_free_all");
    // The order matters: global_init is itself one of the bound pointers, so it may be called only
    // after ok() has confirmed the bindings.
    if (!lib.ok() || l.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &l;
  }();
  return bound;
}

constexpr uint32_t handle_magic = 0x494E4554u;  // "INET"

enum handle_kind { ROOT = 1, CONNECTION = 2, REQUEST = 3 };

struct proxy_setting {
  bool set = false;  // a per-connection list was given
  DWORD flags = PROXY_TYPE_DIRECT;
  std::string server;  // "http=http://h:p;https=https://h:p" or "h:p"
  std::string bypass;
};

// The common head of the three handle types. The public calls hand out a derived pointer as an
// untyped HINTERNET and cast it straight back to inet_handle, so this must remain the first and
// only base of each of them. The destructor is virtual because InternetCloseHandle deletes through
// this type.
struct inet_handle {
  uint32_t magic = handle_magic;
  int kind;
  explicit inet_handle(int k) : kind(k) {}
  virtual ~inet_handle() { magic = 0; }
};

// The lock guards the fields that InternetSetOptionW may change while another thread opens a
// request. Requests work from their own copy, so a change here reaches those opened later and
// leaves existing ones as they are.
struct root_handle : inet_handle {
  root_handle() : inet_handle(ROOT) {}
  std::mutex lock;
  std::string agent;
  DWORD access = INTERNET_OPEN_TYPE_PRECONFIG;
  DWORD connect_timeout = 60000;
  DWORD receive_timeout = 30000;
  bool decoding = false;
  proxy_setting proxy;
};

struct connection_handle : inet_handle {
  connection_handle() : inet_handle(CONNECTION) {}
  // Closing the connection cancels the transfers of the requests opened
  // on it, which may be running on other threads: they share this flag,
  // which outlives the connection, and end at their next step.
  std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>>(false);
  // Not owned, and read by HttpOpenRequestA: the root must stay open for as long as requests are
  // still being opened on this connection.
  root_handle* root = nullptr;
  std::string host, user, password;
  INTERNET_PORT port = 0;
};

// One request and the transfer it is running. Its fields have no lock, so one request must not be
// used by two threads at once; the connection's flag is atomic because it is the one thing another
// thread does change.
struct request_handle : inet_handle {
  request_handle() : inet_handle(REQUEST) {}
  ~request_handle() override { end_transfer(); }

  // Taken from the root and the connection when the request is opened.
  std::string agent, host, user, password;
  INTERNET_PORT port = 0;
  DWORD connect_timeout = 60000, receive_timeout = 30000;
  bool decoding = false;
  proxy_setting proxy;
  bool direct = false;                                   // the root was opened for direct access
  std::shared_ptr<std::atomic<bool>> connection_closed;  // the connection's flag

  std::string verb, object, version, referrer, accept;
  DWORD flags = 0;
  DWORD security_flags = 0;

  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  // libcurl's words for the transfer's failure (its TLS library's among
  // them), read to tell why a handshake failed.
  char curl_error[CURL_ERROR_SIZE] = {};
  curl_slist* header_list = nullptr;
  std::string body;  // the body sent (libcurl reads it during the transfer)

  // The response.
  std::string raw_headers;  // status line and header lines, CRLF each, then CRLF
  std::vector<std::pair<std::string, std::string>> headers;
  long status = 0;
  // Set by the blank line that ends a response with status 200 or above. It lets HttpSendRequestA
  // return and InternetReadFile start.
  bool headers_done = false;
  bool transfer_done = false;
  CURLcode result = CURLE_OK;
  std::string buffer;  // received body bytes not yet read
  // Bytes before this offset have been handed out already. Moving the offset saves shifting the
  // buffer on each small read; both go back to empty once everything is read.
  size_t buffer_from = 0;
  // True while on_body has refused data because the buffer is full. step() must know it, since a
  // paused transfer is not a finished one.
  bool paused = false;
  // When the last header or body data came; step() measures the receive time-out from here once
  // the headers are in.
  std::chrono::steady_clock::time_point last_activity;

  // The order is libcurl's: the easy handle leaves the multi handle before either is cleaned up,
  // and the header list goes last, since libcurl uses it without copying. The pointers are nulled
  // so that a second call does nothing. Headers, status and buffered body are left alone, so they
  // can still be queried and read afterwards.
  void end_transfer() {
    if (multi && easy) libcurl()->multi_remove_handle(multi, easy);
    if (easy) libcurl()->easy_cleanup(easy);
    if (multi) libcurl()->multi_cleanup(multi);
    if (header_list) libcurl()->slist_free_all(header_list);
    easy = nullptr;
    multi = nullptr;
    header_list = nullptr;
  }
  size_t buffered() const { return buffer.size() - buffer_from; }
};

std::mutex ca_lock;
std::string ca_file;

// Turns a caller's handle into the wanted type, or sets the error and returns null. The mark is
// checked before the kind, so a pointer to something else gives ERROR_INVALID_HANDLE, while a real
// handle of another kind gives ERROR_INTERNET_INCORRECT_HANDLE_TYPE.
template <class T> T* as(HINTERNET h, int kind) {
  inet_handle* p = static_cast<inet_handle*>(h);
  if (!p || p->magic != handle_magic) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (p->kind != kind) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return static_cast<T*>(p);
}

// Compares whole names, folding ASCII letters by hand so that the result does not depend on the
// locale: "ACCEPT" equals "Accept", but "Accept-Language" does not.
bool same_name(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return s.substr(a, b - a);
}

// libcurl calls this once for each header line, from within step(). It has to return the full
// length even for a line it drops, because libcurl takes any other count as an error and ends the
// transfer.
size_t on_header(char* data, size_t size, size_t n, void* user) {
  request_handle* r = static_cast<request_handle*>(user);
  const size_t len = size * n;
  std::string line(data, len);
  r->last_activity = std::chrono::steady_clock::now();
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response (an interim 1xx one is replaced by the final one).
    r->raw_headers.clear();
    r->headers.clear();
    r->headers_done = false;
    size_t sp = line.find(' ');
    // "HTTP/1.1 404 Not Found" gives 404: the number is read from just after the first space. A
    // status line without a space gives 0.
    r->status = sp == std::string::npos ? 0 : std::strtol(line.c_str() + sp + 1, nullptr, 10);
  }
  const std::string t = trim(line);
  if (t.empty()) {
    // The blank line after an interim response, such as status 100, does not count: the sender
    // goes on waiting, and the next status line clears what was collected.
    if (r->status >= 200) r->headers_done = true;
    r->raw_headers += "\r\n";
    return len;
  }
  const size_t colon = t.find(':');
  // A status line may hold a colon in its reason text, so it is kept out of the name and value
  // list; it still goes into raw_headers below.
  if (colon != std::string::npos && t.rfind("HTTP/", 0) != 0) {
    const std::string name = trim(t.substr(0, colon));
    // With decoding on, the body arrives decoded: its encoding is gone.
    if (r->decoding && same_name(name, "Content-Encoding")) return len;
    r->headers.emplace_back(name, trim(t.substr(colon + 1)));
  }
  r->raw_headers += t;
  r->raw_headers += "\r\n";
  return len;
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
  request_handle* r = static_cast<request_handle*>(user);
  const size_t len = size * n;
  r->last_activity = std::chrono::steady_clock::now();
  // The limit is tested before the append, so the buffer can pass it by up to one delivery.
  // Refusing loses nothing: libcurl keeps the refused data and delivers it again when the transfer
  // is resumed.
  if (r->buffered() >= platform::inet_body_buffer_limit) {
    r->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (r->buffer_from && r->buffer_from == r->buffer.size()) {
    r->buffer.clear();
    r->buffer_from = 0;
  }
  r->buffer.append(data, len);
  return len;
}

// What the last failed call of the thread left for
// InternetGetLastResponseInfoA.
thread_local DWORD last_info_error = 0;
thread_local std::string last_info;

// Replaces what the thread had stored. HttpSendRequestA calls it with 0 and null first, so that
// words from an earlier failure are not taken for those of the new request.
void leave_info(DWORD error, const char* text) {
  last_info_error = error;
  last_info = text ? text : "";
}

bool mentions(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

// A refused certificate: its code, and why in the words of the engine's
// TLS streams, from the X.509 result of the server's chain and what
// libcurl said: it checks the name itself once the chain has verified, and
// says so. When a certificate fails on several counts the first of them is
// the result: its issuer, its use, its signature, its dates, then the name.
DWORD refused_certificate(long verify, const char* said) {
  // The chain result alone can be 0 here, because the name is judged separately. With 0 and a
  // message that mentions "target host name" the code becomes 62, which is answered as a name
  // mismatch.
  if (mentions(said, "target host name")) verify = 62;
  switch (verify) {
    // an issuer that is missing or not trusted
    case 2:   // unable to get issuer certificate
    case 19:  // self-signed certificate in chain: a root the client does not trust
    case 20:  // unable to get local issuer certificate
    case 21:  // unable to verify the first certificate
      leave_info(ERROR_INTERNET_INVALID_CA, "certificate signed by an unknown authority");
      return ERROR_INTERNET_INVALID_CA;
    case 18:  // the server's own certificate signed itself
      leave_info(ERROR_INTERNET_INVALID_CA, "self-signed certificate");
      return ERROR_INTERNET_INVALID_CA;
    case 9:  // not yet valid
      leave_info(ERROR_INTERNET_SEC_CERT_DATE_INVALID, "certificate not yet valid");
      return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
    case 10:  // expired
      leave_info(ERROR_INTERNET_SEC_CERT_DATE_INVALID, "certificate expired");
      return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
    case 0:   // the chain verified: the name is what failed
    case 62:  // host name mismatch
    case 64:  // IP address mismatch
      leave_info(ERROR_INTERNET_SEC_CERT_CN_INVALID, "certificate name mismatch");
      return ERROR_INTERNET_SEC_CERT_CN_INVALID;
    // From here on the results share one error code, that of a name mismatch; only the stored text
    // tells them apart.
    case 23: leave_info(ERROR_INTERNET_SEC_CERT_CN_INVALID, "certificate revoked"); break;
    case 24:  // invalid CA certificate
    case 26:  // unsuitable purpose
      leave_info(ERROR_INTERNET_SEC_CERT_CN_INVALID, "certificate not meant for a server");
      break;
    case 66:  // key too small
    case 67:  // CA key too small
    case 68:  // CA signature digest too weak
      leave_info(ERROR_INTERNET_SEC_CERT_CN_INVALID, "certificate key or signature too weak");
      break;
    default: leave_info(ERROR_INTERNET_SEC_CERT_CN_INVALID, "certificate not verified"); break;
  }
  return ERROR_INTERNET_SEC_CERT_CN_INVALID;
}

// A handshake that failed before any certificate was judged, by what the
// TLS library told libcurl.
DWORD failed_handshake(const char* said) {
  const char* why = "TLS handshake failed";
  // The specific phrases are tried before the plain "alert", because one message can hold both:
  // "alert protocol version" has to be reported as a version problem, not as a general refusal.
  if (mentions(said, "protocol version") || mentions(said, "unsupported protocol") ||
      mentions(said, "wrong version number") || mentions(said, "no protocols available"))
    why = "TLS protocol version not accepted";
  else if (mentions(said, "no shared cipher") || mentions(said, "no ciphers available") ||
           mentions(said, "insufficient security"))
    why = "no TLS cipher suite in common";
  else if (mentions(said, "alert"))
    why = "the server refused the TLS handshake";
  leave_info(ERROR_INTERNET_SECURE_FAILURE, why);
  return ERROR_INTERNET_SECURE_FAILURE;
}

// Maps a libcurl result to a WinINet error. For certificate and handshake failures it also stores
// the explanation for InternetGetLastResponseInfoA. It must run before end_transfer(), since the
// certificate result is read from the easy handle.
DWORD error_of(request_handle* r, CURLcode c) {
  switch (c) {
    case CURLE_OK: return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_PEER_FAILED_VERIFICATION: {
      long verify = 0;
      if (r->easy) libcurl()->easy_getinfo(r->easy, CURLINFO_SSL_VERIFYRESULT, &verify);
      return refused_certificate(verify, r->curl_error);
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER: return failed_handshake(r->curl_error);
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE: return ERROR_INTERNET_SECURE_FAILURE;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_PARTIAL_FILE: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:  // an answer without a status line
    case CURLE_BAD_CONTENT_ENCODING: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

// One pass of the transfer: perform, collect a finished result, and wait a
// little for the socket. False when the receive time-out has passed.
bool step(request_handle* r) {
  // Checked before libcurl does any work, so a transfer whose connection was closed on another
  // thread ends at its next pass, with the aborted result and not with a time-out.
  if (r->connection_closed && r->connection_closed->load()) {
    r->transfer_done = true;
    r->result = CURLE_ABORTED_BY_CALLBACK;
    return true;
  }
  int running = 0;
  libcurl()->multi_perform(r->multi, &running);
  int left = 0;
  while (CURLMsg* m = libcurl()->multi_info_read(r->multi, &left))
    if (m->msg == CURLMSG_DONE) {
      r->transfer_done = true;
      r->result = m->data.result;
    }
  // Returns without waiting when there is something to hand over, so that data already received is
  // not held up by the poll below.
  if (r->transfer_done || (r->headers_done && r->buffered())) return true;
  // Nothing is running and no result was reported: the transfer is marked done so that the
  // callers' loops end. A paused transfer is excepted, as it still has data to deliver.
  if (!running && !r->paused) {
    r->transfer_done = true;
    return true;
  }
  // Waits at most 50 ms, which is also about how long a closed connection or a passed deadline can
  // go unnoticed here.
  libcurl()->multi_poll(r->multi, nullptr, 0, 50, nullptr);
  const auto idle = std::chrono::steady_clock::now() - r->last_activity;
  // Before the headers are in this is true whatever the idle time, because HttpSendRequestA keeps
  // its own deadline for that phase.
  return !r->headers_done || idle < std::chrono::milliseconds(r->receive_timeout);
}

// "http=http://h:p;https=https://h:p" -> the entry of the scheme; a list
// without "=" names one proxy for every scheme.
std::string proxy_for(const std::string& list, bool secure) {
  if (list.find('=') == std::string::npos) return list;
  const std::string want = secure ? "https=" : "http=";
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(';', at);
    if (end == std::string::npos) end = list.size();
    const std::string entry = trim(list.substr(at, end - at));
    if (entry.rfind(want, 0) == 0) return entry.substr(want.size());
    at = end + 1;
  }
  return std::string();
}

// Builds the new setting aside and assigns it only at the end, so a list with an unknown option is
// refused and leaves the old setting whole. Options that the list omits go back to their defaults
// rather than keeping their former values.
bool set_proxy_list(proxy_setting& p, const INTERNET_PER_CONN_OPTION_LISTW* list) {
  if (!list || list->dwSize != sizeof(INTERNET_PER_CONN_OPTION_LISTW)) return false;
  proxy_setting next;
  next.set = true;
  for (DWORD i = 0; i < list->dwOptionCount; ++i) {
    const INTERNET_PER_CONN_OPTIONW& o = list->pOptions[i];
    switch (o.dwOption) {
      case INTERNET_PER_CONN_FLAGS: next.flags = o.Value.dwValue; break;
      case INTERNET_PER_CONN_PROXY_SERVER:
        next.server = o.Value.pszValue ? platform::to_utf8(o.Value.pszValue) : std::string();
        break;
      case INTERNET_PER_CONN_PROXY_BYPASS:
        next.bypass = o.Value.pszValue ? platform::to_utf8(o.Value.pszValue) : std::string();
        break;
      default: return false;
    }
  }
  p = next;
  return true;
}

}  // namespace

namespace platform {
// Takes effect for requests sent after the call, since HttpSendRequestA reads the path while it
// sets up each transfer. The lock is needed because that may be on another thread. Null clears the
// path.
void inet_set_ca_file(const char* path) {
  std::lock_guard<std::mutex> g(ca_lock);
  ca_file = path ? path : "";
}
}  // namespace platform

// Shows nothing and answers as if the user had cancelled, so callers must not expect a retry from
// it.
DWORD InternetErrorDlg(HWND, HINTERNET, DWORD, DWORD, void**) { return ERROR_CANCELLED; }

// The proxy name, bypass list and flags are not read; a proxy is set through
// INTERNET_OPTION_PER_CONNECTION_OPTION. The access type matters only when it asks for direct
// access.
HINTERNET InternetOpenA(const char* agent, DWORD access_type, const char*, const char*, DWORD) {
  if (!libcurl()) {
    SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
    return nullptr;
  }
  root_handle* r = new root_handle();
  r->agent = agent ? agent : "";
  r->access = access_type;
  return r;
}

// Only records where to go; no network traffic happens until a request is sent. Port 0 is accepted
// and leaves the port out of the URL, so the scheme's default applies.
HINTERNET InternetConnectA(HINTERNET root, const char* server, INTERNET_PORT port, const char* user,
                           const char* password, DWORD service, DWORD, uintptr_t) {
  root_handle* r = as<root_handle>(root, ROOT);
  if (!r) return nullptr;
  if (service != INTERNET_SERVICE_HTTP || !server || !*server) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  connection_handle* c = new connection_handle();
  c->root = r;
  c->host = server;
  c->port = port;
  c->user = user ? user : "";
  c->password = password ? password : "";
  return c;
}

HINTERNET HttpOpenRequestA(HINTERNET connection, const char* verb, const char* object, const char* version,
                           const char* referrer, const char** accept_types, DWORD flags, uintptr_t) {
  connection_handle* c = as<connection_handle>(connection, CONNECTION);
  if (!c) return nullptr;
  request_handle* q = new request_handle();
  {
    // Held for the whole copy, so that the request gets one consistent set of settings even if
    // another thread is changing the root's options.
    std::lock_guard<std::mutex> g(c->root->lock);
    q->agent = c->root->agent;
    q->connect_timeout = c->root->connect_timeout;
    q->receive_timeout = c->root->receive_timeout;
    q->decoding = c->root->decoding;
    q->proxy = c->root->proxy;
    q->direct = c->root->access == INTERNET_OPEN_TYPE_DIRECT;
  }
  q->connection_closed = c->closed;
  q->host = c->host;
  q->port = c->port;
  q->user = c->user;
  q->password = c->password;
  q->verb = verb && *verb ? verb : "GET";
  // Never left empty: HttpSendRequestA looks at the first character without checking the length.
  q->object = object && *object ? object : "/";
  q->version = version ? version : "HTTP/1.1";
  q->referrer = referrer ? referrer : "";
  // The array ends with a null pointer. {"text/html", "image/png", null} becomes "text/html,
  // image/png".
  for (const char** a = accept_types; a && *a; ++a) {
    if (!q->accept.empty()) q->accept += ", ";
    q->accept += *a;
  }
  q->flags = flags;
  return q;
}

// Sends the request and blocks until the headers are in, the transfer fails or the time-out
// passes. TRUE means that a response came, whatever its status: a 404 succeeds here and is found
// through HttpQueryInfo. The body may still be on its way, and InternetReadFile fetches the rest.
BOOL HttpSendRequestA(HINTERNET request, const char* headers, DWORD headers_length, void* optional,
                      DWORD optional_length) {
  request_handle* r = as<request_handle>(request, REQUEST);
  if (!r) return FALSE;
  leave_info(0, nullptr);
  // A request can be sent again: the previous transfer is ended first and every trace of its
  // response is cleared, so that old headers or body bytes cannot mix with the new ones.
  r->end_transfer();
  r->curl_error[0] = 0;
  r->raw_headers.clear();
  r->headers.clear();
  r->status = 0;
  r->headers_done = r->transfer_done = r->paused = false;
  r->result = CURLE_OK;
  r->buffer.clear();
  r->buffer_from = 0;

  r->easy = libcurl()->easy_init();
  r->multi = libcurl()->multi_init();
  if (!r->easy || !r->multi) {
    SetLastError(ERROR_INTERNET_OUT_OF_HANDLES);
    return FALSE;
  }
  CURL* e = r->easy;
  const bool secure = (r->flags & INTERNET_FLAG_SECURE) != 0;
  std::string host = r->host;
  // An IPv6 address needs brackets, or its colons would be read as the start of a port: "::1"
  // becomes "[::1]". One that already has them is left as it is.
  if (host.find(':') != std::string::npos && host[0] != '[') host = std::string("[").append(host).append("]");
  std::string url = std::string(secure ? "https://" : "http://") + host;
  if (r->port) {
    url += ':';
    url += std::to_string(r->port);
  }
  if (r->object[0] != '/') url += "/";
  url += r->object;
  // libcurl copies string options such as this one, so the local string may go away. The post
  // data, the header list and the error buffer are not copied, which is why they live in the
  // request.
  libcurl()->easy_setopt(e, CURLOPT_URL, url.c_str());
  libcurl()->easy_setopt(e, CURLOPT_ERRORBUFFER, r->curl_error);
  // Keeps libcurl from using signals for its time-outs, which matters because transfers may run on
  // several threads.
  libcurl()->easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Redirects are not followed: the caller gets the 3xx status and can ask for Location itself.
  libcurl()->easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  libcurl()->easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  libcurl()->easy_setopt(e, CURLOPT_HTTP_VERSION,
                         r->version == "HTTP/1.0" ? long(CURL_HTTP_VERSION_1_0) : long(CURL_HTTP_VERSION_1_1));
  libcurl()->easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(r->connect_timeout));
  if (!r->agent.empty()) libcurl()->easy_setopt(e, CURLOPT_USERAGENT, r->agent.c_str());
  if (!r->referrer.empty()) libcurl()->easy_setopt(e, CURLOPT_REFERER, r->referrer.c_str());
  if (!r->user.empty()) libcurl()->easy_setopt(e, CURLOPT_USERNAME, r->user.c_str());
  if (!r->password.empty()) libcurl()->easy_setopt(e, CURLOPT_PASSWORD, r->password.c_str());
  {
    std::lock_guard<std::mutex> g(ca_lock);
    if (!ca_file.empty()) libcurl()->easy_setopt(e, CURLOPT_CAINFO, ca_file.c_str());
  }
  // TLS 1.2 at least, as the engine's own TLS streams: an older server
  // is refused for its protocol version rather than for what its version
  // signs with
  libcurl()->easy_setopt(e, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
  // Each flag turns off its own check and leaves the other on; with security_flags at 0 both the
  // chain and the host name are checked. The flags must be set before sending, as they are read
  // only here.
  libcurl()->easy_setopt(e, CURLOPT_SSL_VERIFYPEER, (r->security_flags & SECURITY_FLAG_IGNORE_UNKNOWN_CA) ? 0L : 1L);
  libcurl()->easy_setopt(e, CURLOPT_SSL_VERIFYHOST,
                         (r->security_flags & SECURITY_FLAG_IGNORE_CERT_CN_INVALID) ? 0L : 2L);
  // This makes libcurl offer compressed encodings and decode the body, and goes together with
  // on_header dropping Content-Encoding under the same condition. The two have to change together.
  if (r->decoding) libcurl()->easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  // There are three cases: a list with the proxy flag uses its entry for the scheme; a list
  // without that flag, or a root opened for direct access, uses none; otherwise the option stays
  // unset and libcurl looks at the environment variables.
  if (r->proxy.set && (r->proxy.flags & PROXY_TYPE_PROXY)) {
    const std::string p = proxy_for(r->proxy.server, secure);
    libcurl()->easy_setopt(e, CURLOPT_PROXY, p.c_str());
  } else if (r->proxy.set || r->direct) {
    libcurl()->easy_setopt(e, CURLOPT_PROXY, "");  // direct: no proxy from the environment either
  }

  // The header block; Accept from the accept types unless the block has one.
  std::string block = headers
                          ? (headers_length == DWORD(-1) ? std::string(headers) : std::string(headers, headers_length))
                          : std::string();
  bool has_accept = false;
  size_t at = 0;
  // Splits at line feeds and lets trim() take the carriage returns, so both line endings work.
  // Lines without a colon are dropped.
  while (at < block.size()) {
    size_t end = block.find('\n', at);
    if (end == std::string::npos) end = block.size();
    const std::string line = trim(block.substr(at, end - at));
    at = end + 1;
    if (line.empty() || line.find(':') == std::string::npos) continue;
    if (same_name(trim(line.substr(0, line.find(':'))), "Accept")) has_accept = true;
    r->header_list = libcurl()->slist_append(r->header_list, line.c_str());
  }
  if (!has_accept && !r->accept.empty())
    r->header_list = libcurl()->slist_append(r->header_list, ("Accept: " + r->accept).c_str());
  // An entry with nothing after the colon removes a header libcurl would add by itself. Without
  // this it could send "Expect: 100-continue" with a larger body and hold the body back for the
  // server's answer.
  r->header_list = libcurl()->slist_append(r->header_list, "Expect:");
  libcurl()->easy_setopt(e, CURLOPT_HTTPHEADER, r->header_list);

  r->body.assign(static_cast<const char*>(optional), optional ? optional_length : 0);
  // The verb decides how libcurl frames the request. HEAD must use NOBODY, or libcurl would wait
  // for a body that never comes. A GET with a body, or any other verb, goes out through
  // CUSTOMREQUEST, with the post fields added only when there is a body. POST sets them even when
  // empty, so that a length of 0 is sent.
  if (r->verb == "GET" && r->body.empty()) {
    libcurl()->easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (r->verb == "HEAD") {
    libcurl()->easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    if (r->verb == "POST" || !r->body.empty()) {
      // The size is given explicitly because the body may hold zero bytes, at which libcurl would
      // otherwise stop.
      libcurl()->easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r->body.size()));
      libcurl()->easy_setopt(e, CURLOPT_POSTFIELDS, r->body.data());
    }
    if (r->verb != "POST") libcurl()->easy_setopt(e, CURLOPT_CUSTOMREQUEST, r->verb.c_str());
  }
  libcurl()->easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  libcurl()->easy_setopt(e, CURLOPT_HEADERDATA, r);
  libcurl()->easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  libcurl()->easy_setopt(e, CURLOPT_WRITEDATA, r);
  libcurl()->multi_add_handle(r->multi, e);

  const auto started = std::chrono::steady_clock::now();
  r->last_activity = started;
  while (!r->headers_done && !r->transfer_done) {
    step(r);
    // Until the headers come, the receive time-out counts from the moment
    // the connection stood (the connect time-out is libcurl's).
    curl_off_t connected_us = 0;
    // Counted from the start of the transfer to the end of the TLS handshake. It is 0 for plain
    // HTTP and while the handshake is running, and then the time of the TCP connection is used. If
    // that was 200 ms and the receive time-out is 30000 ms, the wait ends 30200 ms after the
    // start.
    libcurl()->easy_getinfo(e, CURLINFO_APPCONNECT_TIME_T, &connected_us);
    if (!connected_us) libcurl()->easy_getinfo(e, CURLINFO_CONNECT_TIME_T, &connected_us);
    if (!r->headers_done && !r->transfer_done && connected_us > 0 &&
        std::chrono::steady_clock::now() - started - std::chrono::microseconds(connected_us) >
            std::chrono::milliseconds(r->receive_timeout)) {
      r->end_transfer();
      SetLastError(ERROR_INTERNET_TIMEOUT);
      return FALSE;
    }
  }
  if (!r->headers_done) {
    // Worked out before end_transfer(), which destroys the handle that error_of() queries. A
    // transfer that ended without an error but also without headers counts as an invalid response.
    const DWORD err = r->result != CURLE_OK ? error_of(r, r->result) : ERROR_HTTP_INVALID_SERVER_RESPONSE;
    r->end_transfer();
    SetLastError(err);
    return FALSE;
  }
  return TRUE;
}

// Hands out what is buffered and runs the transfer only when nothing is. It may return fewer bytes
// than asked for, so callers have to loop; TRUE with 0 bytes read marks the end of the body.
BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD size, DWORD* read) {
  request_handle* r = as<request_handle>(request, REQUEST);
  if (!r || !read) return FALSE;
  *read = 0;
  if (!r->headers_done) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return FALSE;
  }
  while (!r->buffered() && !r->transfer_done && r->multi) {
    if (r->paused) {
      // Cleared before the call, not after: easy_pause can deliver the held data at once through
      // on_body, which may set the flag again.
      r->paused = false;
      libcurl()->easy_pause(r->easy, CURLPAUSE_CONT);
      continue;
    }
    if (!step(r)) {
      // Transfer and handles are gone after this, but the result stays in the request, so this
      // read and later ones report the time-out.
      r->end_transfer();
      r->transfer_done = true;
      r->result = CURLE_OPERATION_TIMEDOUT;
    }
  }
  const size_t n = std::min<size_t>(size, r->buffered());
  if (n) {
    std::memcpy(buffer, r->buffer.data() + r->buffer_from, n);
    r->buffer_from += n;
    if (r->buffer_from == r->buffer.size()) {
      r->buffer.clear();
      r->buffer_from = 0;
    }
    // Resumes as soon as the buffer is below the limit, without waiting for it to be empty, so
    // that data keeps coming in while the caller works through the rest.
    if (r->paused && r->buffered() < platform::inet_body_buffer_limit) {
      r->paused = false;
      libcurl()->easy_pause(r->easy, CURLPAUSE_CONT);
    }
    *read = DWORD(n);
    return TRUE;
  }
  // Reached only when no byte was handed out, so a failure is reported after the data that came
  // before it. If the server breaks off after 1000 bytes, the caller first reads those 1000 and
  // then gets FALSE.
  if (r->result != CURLE_OK) {
    SetLastError(error_of(r, r->result));
    return FALSE;
  }
  return TRUE;
}

// Gives the text left by the last send or read that failed over TLS, so it must be called on the
// same thread. On a short buffer the length includes the terminator, on success it does not:
// "certificate expired" asks for 20 and then reports 19.
BOOL InternetGetLastResponseInfoA(DWORD* error, char* buffer, DWORD* length) {
  if (!error || !length) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *error = last_info_error;
  if (!buffer || *length < last_info.size() + 1) {
    *length = DWORD(last_info.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, last_info.c_str(), last_info.size() + 1);
  *length = DWORD(last_info.size());
  return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
  inet_handle* p = static_cast<inet_handle*>(handle);
  if (!p || p->magic != handle_magic) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The flag is raised before the connection is deleted. Requests hold the flag by shared pointer,
  // so they can still read it afterwards; they are not freed here and each needs its own close.
  if (p->kind == CONNECTION) static_cast<connection_handle*>(p)->closed->store(true);
  delete p;
  return TRUE;
}

namespace {

// The text answer of a query, or false with the error set.
bool query_text(request_handle* r, DWORD info, std::string& out) {
  auto header = [&](const char* name) {
    // Searches from the end, so when a header occurs more than once the last one is the answer.
    for (size_t i = r->headers.size(); i-- > 0;)
      if (same_name(r->headers[i].first, name)) {
        out = r->headers[i].second;
        return true;
      }
    return false;
  };
  bool found = false;
  // The low 16 bits name the item asked for; the high bits carry modifiers such as
  // HTTP_QUERY_FLAG_NUMBER, which the callers handle.
  switch (info & 0xFFFF) {
    case HTTP_QUERY_STATUS_CODE:
      found = r->status > 0;
      out = std::to_string(r->status);
      break;
    case HTTP_QUERY_CONTENT_TYPE: found = header("Content-Type"); break;
    case HTTP_QUERY_CONTENT_LENGTH: found = header("Content-Length"); break;
    case HTTP_QUERY_LOCATION: found = header("Location"); break;
    case HTTP_QUERY_RAW_HEADERS_CRLF:
      found = !r->raw_headers.empty();
      out = r->raw_headers;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return false;
  }
  if (!found) SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
  return found;
}

BOOL answer_number(const std::string& text, void* buffer, DWORD* length) {
  if (!buffer || *length < sizeof(DWORD)) {
    *length = sizeof(DWORD);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  // Text without leading digits is refused, and so is a value that does not fit a DWORD:
  // "4294967295" passes and "4294967296" fails. This concerns Content-Length of bodies of 4 GB and
  // more, which can still be asked for as text.
  if (end == text.c_str() || v > 0xFFFFFFFFull) {
    SetLastError(ERROR_HTTP_INVALID_SERVER_RESPONSE);
    return FALSE;
  }
  const DWORD d = DWORD(v);
  // Copied bytewise, so the caller's buffer need not be aligned for a DWORD.
  std::memcpy(buffer, &d, sizeof d);
  *length = sizeof d;
  return TRUE;
}

}  // namespace

BOOL HttpQueryInfoA(HINTERNET request, DWORD info, void* buffer, DWORD* length, DWORD*) {
  request_handle* r = as<request_handle>(request, REQUEST);
  if (!r || !length) return FALSE;
  std::string text;
  if (!query_text(r, info, text)) return FALSE;
  if (info & HTTP_QUERY_FLAG_NUMBER) return answer_number(text, buffer, length);
  // On a short buffer the length returned is the size needed with the terminator, on success the
  // size without it. For status "404" that is 4 and then 3.
  if (!buffer || *length < text.size() + 1) {
    *length = DWORD(text.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *length = DWORD(text.size());
  return TRUE;
}

BOOL HttpQueryInfoW(HINTERNET request, DWORD info, void* buffer, DWORD* length, DWORD*) {
  request_handle* r = as<request_handle>(request, REQUEST);
  if (!r || !length) return FALSE;
  std::string text;
  if (!query_text(r, info, text)) return FALSE;
  if (info & HTTP_QUERY_FLAG_NUMBER) return answer_number(text, buffer, length);
  const std::u16string wide = platform::to_utf16(text);
  // Lengths are in bytes here, not characters: "404" needs 8 and reports 6 on success.
  const DWORD need = DWORD((wide.size() + 1) * sizeof(char16_t));
  if (!buffer || *length < need) {
    *length = need;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, wide.c_str(), need);
  *length = need - DWORD(sizeof(char16_t));
  return TRUE;
}

// Which options are known depends on the kind of handle; a connection has none and falls through
// to the invalid-option error. On a request the receive time-out also reaches a running transfer,
// since step() reads it on each pass, while the others count from the next send.
BOOL InternetSetOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD length) {
  inet_handle* p = static_cast<inet_handle*>(handle);
  if (!p || p->magic != handle_magic) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Leaves the target unchanged when the buffer is missing or too short.
  auto dword = [&](DWORD& target) {
    if (!buffer || length < sizeof(DWORD)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::memcpy(&target, buffer, sizeof(DWORD));
    return TRUE;
  };
  if (p->kind == ROOT) {
    root_handle* r = static_cast<root_handle*>(p);
    std::lock_guard<std::mutex> g(r->lock);
    switch (option) {
      case INTERNET_OPTION_CONNECT_TIMEOUT: return dword(r->connect_timeout);
      case INTERNET_OPTION_RECEIVE_TIMEOUT: return dword(r->receive_timeout);
      case INTERNET_OPTION_HTTP_DECODING: {
        DWORD on = 0;
        if (!buffer || length < 1) return FALSE;
        std::memcpy(&on, buffer, std::min<DWORD>(length, sizeof on));
        // Accepts a one-byte flag as well as a four-byte BOOL. With fewer than 4 bytes given only
        // the low byte counts; `on` starts at 0, so the bytes not copied cannot turn it on.
        r->decoding = (on & (length >= 4 ? 0xFFFFFFFFu : 0xFFu)) != 0;
        return TRUE;
      }
      case INTERNET_OPTION_PER_CONNECTION_OPTION:
        if (set_proxy_list(r->proxy, static_cast<const INTERNET_PER_CONN_OPTION_LISTW*>(buffer))) return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      default: break;
    }
  } else if (p->kind == REQUEST) {
    request_handle* r = static_cast<request_handle*>(p);
    switch (option) {
      case INTERNET_OPTION_SECURITY_FLAGS: return dword(r->security_flags);
      case INTERNET_OPTION_CONNECT_TIMEOUT: return dword(r->connect_timeout);
      case INTERNET_OPTION_RECEIVE_TIMEOUT: return dword(r->receive_timeout);
      case INTERNET_OPTION_PER_CONNECTION_OPTION:
        if (set_proxy_list(r->proxy, static_cast<const INTERNET_PER_CONN_OPTION_LISTW*>(buffer))) return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      default: break;
    }
  }
  SetLastError(ERROR_INTERNET_INVALID_OPTION);
  return FALSE;
}

BOOL InternetQueryOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD* length) {
  inet_handle* p = static_cast<inet_handle*>(handle);
  if (!p || p->magic != handle_magic || !length) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The value is taken first, under the root's lock where there is one, and the buffer is checked
  // afterwards. An unknown option is therefore reported as such even when the buffer is also too
  // small.
  DWORD value = 0;
  bool known = true;
  if (p->kind == ROOT) {
    root_handle* r = static_cast<root_handle*>(p);
    std::lock_guard<std::mutex> g(r->lock);
    if (option == INTERNET_OPTION_CONNECT_TIMEOUT)
      value = r->connect_timeout;
    else if (option == INTERNET_OPTION_RECEIVE_TIMEOUT)
      value = r->receive_timeout;
    else
      known = false;
  } else if (p->kind == REQUEST) {
    request_handle* r = static_cast<request_handle*>(p);
    if (option == INTERNET_OPTION_SECURITY_FLAGS)
      value = r->security_flags;
    else if (option == INTERNET_OPTION_CONNECT_TIMEOUT)
      value = r->connect_timeout;
    else if (option == INTERNET_OPTION_RECEIVE_TIMEOUT)
      value = r->receive_timeout;
    else
      known = false;
  } else {
    known = false;
  }
  if (!known) {
    SetLastError(ERROR_INTERNET_INVALID_OPTION);
    return FALSE;
  }
  if (!buffer || *length < sizeof(DWORD)) {
    *length = sizeof(DWORD);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, &value, sizeof value);
  *length = sizeof value;
  return TRUE;
}
