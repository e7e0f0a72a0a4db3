#include "engine/html/resources/html_win_inet_client.h"

#include <mutex>

#include "engine/html/resources/html_cors.h"
#include "engine/html/resources/html_exchange_pool.h"
#include "engine/html/resources/html_redirects.h"
#include "engine/html/resources/html_request_headers.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_url.h"
#include "platform/inet/pl_inet.h"

namespace html {

namespace {

std::mutex root_lock;
HINTERNET root_handle = nullptr;

HINTERNET root() {
  std::lock_guard<std::mutex> g(root_lock);
  return root_handle;
}

// Sets (or clears) the request's own proxy list on its request handle, so
// requests that run at the same time never share one.
void set_request_proxy(HINTERNET h, request* rq) {
  INTERNET_PER_CONN_OPTIONW opts[3];
  INTERNET_PER_CONN_OPTION_LISTW list{};
  list.dwSize = sizeof list;
  list.pOptions = opts;
  std::u16string server, bypass(u"local");
  if (rq->proxy_host.length() && !rq->proxy_port.is_undefined()) {
    const int port = rq->proxy_port.val();
    const tool::string s = tool::string::format("http=http://%s:%d;https=https://%s:%d", rq->proxy_host.c_str(), port,
                                                rq->proxy_host.c_str(), port);
    const tool::ustring w(s);
    server.assign(w.c_str(), size_t(w.length()));
    opts[0].dwOption = INTERNET_PER_CONN_FLAGS;
    opts[0].Value.dwValue = PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY;
    opts[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    opts[1].Value.pszValue = server.data();
    opts[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    opts[2].Value.pszValue = bypass.data();
    list.dwOptionCount = 3;
    InternetSetOptionW(h, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof list);
  }
}

// The headers of the response a request handle holds, in arrival order
// (a repeated name keeps the later value).
void read_headers(HINTERNET h, header_list& out) {
  out.clear();
  tool::array<char> raw;
  raw.size(1024);
  DWORD size = 1024;
  bool got = false;
  for (int attempt = 0; attempt < 2 && !got; ++attempt) {
    size = DWORD(raw.size());
    if (HttpQueryInfoA(h, HTTP_QUERY_RAW_HEADERS_CRLF, raw.head(), &size, nullptr))
      got = true;
    else if (GetLastError() == ERROR_INSUFFICIENT_BUFFER)
      raw.size(int(size));
    else
      break;
  }
  if (!got) return;
  tool::slice<char> text(raw.head(), size);
  while (text.length) {
    const tool::slice<char> line = text.chop(tool::make_slice("\r\n"));
    const int colon = line.index_of(':');
    if (!line.length || colon < 0) continue;
    out[tool::string(tool::trim(line(0, colon)))] = tool::string(tool::trim(line(colon + 1, int(line.length))));
  }
}

// Why the last call of this thread failed, in words, when it left them (a
// TLS refusal); empty otherwise.
tool::string failure_words() {
  DWORD error = 0;
  char text[256];
  DWORD length = sizeof text;
  if (!InternetGetLastResponseInfoA(&error, text, &length)) return tool::string();
  return tool::string(tool::slice<char>(text, length));
}

}  // namespace

void win_inet_client::ensure(pump* p) {
  {
    std::lock_guard<std::mutex> g(root_lock);
    if (!root_handle) {
      const tool::string ua = user_agent();
      root_handle = InternetOpenA(ua.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
      if (!root_handle) return;
      DWORD timeout = DWORD(network_settings().connect_timeout_ms.load());
      InternetSetOptionW(root_handle, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
      DWORD receive = DWORD(network_settings().response_timeout_ms.load());
      InternetSetOptionW(root_handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
      // Content encodings are undone once, by the request's own decoding,
      // which also drops the header; the layer passes bodies through.
    }
  }
  if (!p->client) p->client = new win_inet_client();
}

void win_inet_client::send(pump* p, request* rq) {
  tool::handle<win_inet_task> t = new win_inet_task(tool::async::dispatch::current(), rq);
  t->queue();
}

win_inet_task::~win_inet_task() { set_connection(nullptr); }

void win_inet_task::set_connection(void* c) {
  if (connection) InternetCloseHandle(connection);
  connection = c;
}

void win_inet_task::queue() {
  static std::atomic<uint64_t> ids{0};
  pool_id = ++ids;
  add_ref();
  const tool::handle<tool::async::dispatch> back(owner);
  const bool taken =
      exchange_pool::shared().submit(exchange_share_of(rq), exchange_window_of(rq), pool_id, [this, back] {
        if (rq->begin_carrying()) {
          run();
          rq->end_carrying();
        }
        back->post([this] { finish(); });
      });
  if (taken) return;
  // No thread to carry the exchange: the request fails, and the task ends
  // through the thread's queue, as a run's end does.
  rq->fail(int32_t(ERROR_INTERNET_INTERNAL_ERROR), tool::string("the system refused a thread for the request"));
  owner->post([this] { finish(); });
}

void win_inet_task::finish() {
  if (finished.exchange(true)) return;
  detach();
  release();
}

void win_inet_task::stop() {
  if (exchange_pool::shared().cancel(pool_id)) {
    // it never ran: its end comes through the thread's queue, as a run's
    // does, so the ring being walked keeps its links
    owner->post([this] { finish(); });
    return;
  }
  set_connection(nullptr);
}

void win_inet_task::run() {
  request* r = rq;
  HINTERNET top = root();
  if (!top) {
    r->fail(-1);
    return;
  }
  r->prepare_to_send();
  bool resend_body = true;
  int32_t st = 0;
  HINTERNET h = nullptr;
  header_list headers;
  for (;;) {
    tool::url u(r->fetch_url().chars());
    if (r->method == "GET" && r->params.size()) {
      if (u.query.length()) u.query += '&';
      u.query += r->url_encoded_params().chars();
    }
    if (u.hostname.is_empty()) {
      r->fail(0);
      return;
    }
    const bool secure = u.protocol == "https";
    DWORD flags = INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_KEEP_CONNECTION;
    if (r->method == "POST") flags |= INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_FORMS_SUBMIT;
    if (secure) flags |= INTERNET_FLAG_SECURE;
    if (r->no_cache) flags |= INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;
    HINTERNET c = InternetConnectA(top, u.hostname.c_str(), INTERNET_PORT(u.port > 0 ? u.port : 0), u.username.c_str(),
                                   u.password.c_str(), INTERNET_SERVICE_HTTP, flags, 0);
    if (!c) {
      r->fail(int32_t(GetLastError()));
      return;
    }
    set_connection(c);
    tool::string object = u.path.length() ? u.path : tool::string("/");
    if (u.query.length()) object = object + tool::make_slice("?") + u.query.chars();
    const char* accept[] = {"*/*", nullptr};
    h = HttpOpenRequestA(c, r->method.c_str(), object.c_str(), "HTTP/1.0", "", accept, flags, 0);
    if (!h) {
      r->fail(int32_t(GetLastError()));
      return;
    }
    set_request_proxy(h, r);
    // The response time-out follows the setting of the moment.
    DWORD receive = DWORD(network_settings().response_timeout_ms.load());
    InternetSetOptionW(h, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
    tool::string block;
    for (int i = 0; i < r->request_headers.size(); ++i) {
      block += r->request_headers.key(i).chars();
      block += tool::make_slice(": ");
      block += r->request_headers.value(i).chars();
      block += tool::make_slice("\r\n");
    }
    void* body = resend_body && r->data.size() ? r->data.head() : nullptr;
    const DWORD body_length = body ? DWORD(r->data.size()) : 0;
    BOOL sent = HttpSendRequestA(h, block.c_str(), DWORD(block.length()), body, body_length);
    if (!sent && GetLastError() == ERROR_INTERNET_INVALID_CA) {
      const int policy = network_settings().untrusted_ca_policy.load();
      bool retry = false;
      if (policy == 1) {
        retry = InternetErrorDlg(GetDesktopWindow(), h, ERROR_INTERNET_INVALID_CA,
                                 FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS |
                                     FLAGS_ERROR_UI_FLAGS_GENERATE_DATA,
                                 nullptr) != ERROR_CANCELLED;
        SetLastError(ERROR_INTERNET_INVALID_CA);
      } else if (policy == 2) {
        DWORD sec = 0, len = sizeof sec;
        InternetQueryOptionW(h, INTERNET_OPTION_SECURITY_FLAGS, &sec, &len);
        sec |= SECURITY_FLAG_IGNORE_UNKNOWN_CA;
        InternetSetOptionW(h, INTERNET_OPTION_SECURITY_FLAGS, &sec, sizeof sec);
        retry = true;
      }
      if (retry)
        sent = HttpSendRequestA(h, block.c_str(), DWORD(block.length()), body, body_length);
      else
        SetLastError(ERROR_INTERNET_INVALID_CA);
    }
    if (!sent) {
      const int32_t err = int32_t(GetLastError());
      const tool::string why = failure_words();
      InternetCloseHandle(h);
      r->fail(err, why);
      return;
    }
    char buf[1024];
    DWORD len = 128;
    st = HttpQueryInfoA(h, HTTP_QUERY_STATUS_CODE, buf, &len, nullptr) ? std::atoi(buf) : 404;
    read_headers(h, headers);
    // Another origin's answer that does not allow the page is not read.
    const net_refusal refused = check_response(r, headers);
    if (refused != net_refusal::none) {
      InternetCloseHandle(h);
      r->refuse(refused);
      return;
    }
    tool::string location;
    find_header(headers, tool::make_slice("Location"), location);
    // A relative location is relative to the address that answered it.
    const redirect_step step = next_redirect(r, st, location.chars(), u.src.chars());
    if (step.action == redirect_action::deliver) break;
    InternetCloseHandle(h);
    h = nullptr;
    if (step.action == redirect_action::refuse) {
      r->refuse(step.refusal);
      return;
    }
    resend_body = step.resend_body;
  }

  // The final response, from the address that gave it (the request's own
  // when nothing redirected it), so that a direct answer never reads as
  // redirected.
  if (!r->content_url.length()) r->content_url = r->url;
  char buf[1024];
  DWORD len = sizeof buf;
  if (HttpQueryInfoA(h, HTTP_QUERY_CONTENT_TYPE, buf, &len, nullptr) &&
      !r->accept_content_type(tool::slice<char>(buf, len))) {
    InternetCloseHandle(h);
    r->data.clear();
    r->complete(st);
    return;
  }
  DWORD length = 0;
  len = sizeof length;
  if (HttpQueryInfoW(h, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &len, nullptr))
    r->content_length = int(length);
  for (int i = 0; i < headers.size(); ++i) r->response_headers[headers.key(i)] = headers.value(i);
  r->data.clear();
  unsigned char chunk[4096];
  for (;;) {
    if (!r->view.ptr()) {
      InternetCloseHandle(h);
      r->fail(st);
      return;
    }
    DWORD got = 0;
    if (!InternetReadFile(h, chunk, sizeof chunk, &got)) {
      st = int32_t(GetLastError());
      break;
    }
    if (!got) break;
    if (!r->append_data(tool::slice<unsigned char>(chunk, got))) {
      // past its bound: the rest is not read, and what came is no body
      InternetCloseHandle(h);
      r->fail_received(FAILURE_BODY_PAST_BOUND);
      return;
    }
  }
  InternetCloseHandle(h);
  r->append_data(tool::slice<unsigned char>());
  r->complete(st);
}

}  // namespace html
