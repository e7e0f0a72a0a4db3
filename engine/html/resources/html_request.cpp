#include "engine/html/resources/html_request.h"

#include <uv.h>
#include <zlib.h>

#include "engine/gool/gool_resources.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_pump.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"

namespace html {

uint64_t monotonic_msecs() { return uv_hrtime() / 1000000u; }

const char* request_type_name(int data_type) {
  static const char* const names[] = {"html", "image", "style", "cursor", "script", "data", "font", "audio"};
  return data_type >= 0 && data_type < 8 ? names[data_type] : "unknown";
}

bool remove_header(header_list& headers, const tool::string& name) {
  if (headers.get_index(name, false) < 0) return false;
  header_list kept;
  for (int i = 0; i < headers.size(); ++i)
    if (headers.key(i) != name) kept[headers.key(i)] = headers.value(i);
  headers = kept;
  return true;
}

request::request() : request(tool::string(), REQUEST_DOCUMENT) {}

request::request(const tool::string& u, int t) : url(u), data_type(t), method("GET"), start_time(monotonic_msecs()) {}

request::~request() = default;

// --- completion ------------------------------------------------------------------------------

void request::post_delivery() {
  tool::handle<html::view> v(view);
  if (!v) return;
  tool::handle<request> self(this);
  pump* p = v;
  p->post([self, v] { static_cast<pump*>(v.ptr())->on_request_done(self); }, false);
}

void request::complete(int32_t st) {
  // A request ends once: a second answer would deliver it twice.
  if (finishing.exchange(true)) return;
  status = st;
  // Compared unsigned, so negative codes never count as success.
  succeeded = uint32_t(st) - 200u < 100u;
  done.exchange(1);
  decode_content();
  post_delivery();
}

void request::fail(int32_t st) { fail(st, tool::string()); }

void request::fail(int32_t st, const tool::string& why) {
  if (finishing.exchange(true)) return;
  status = st;
  failure = why;
  succeeded = false;
  done.exchange(1);
  decode_content();
  post_delivery();
}

void request::abort() {
  if (consumed) return;
  status = 0;
  succeeded = false;
  done.exchange(1);
  post_delivery();
}

void request::append_data(tool::slice<unsigned char> bytes) {
  data.push(bytes);
  tool::handle<html::view> v(view);
  if (!v || progress_pending.load() != 0) return;
  progress_pending.exchange(1);
  if (!progress_callbacks) return;
  const uint64_t received = uint64_t(data.size());
  const uint64_t total = content_length.is_undefined() ? 0 : uint64_t(uint32_t(content_length.val()));
  tool::handle<request> self(this);
  static_cast<pump*>(v.ptr())->post([self, received, total] { self->notify_progress(received, total); }, false);
}

void request::notify_progress(uint64_t received, uint64_t total) {
  for (tool::handle<request_progress_callback> cb = progress_callbacks; cb; cb = cb->next)
    if (cb->fn) cb->fn(this, received, total);
  progress_pending.exchange(0);
}

void request::attach(html::view* v) {
  if (view.ptr() || !v) return;
  view = v;
  static_cast<pump*>(v)->add_request(this);
}

void request::unregister() {
  if (html::view* v = view.ptr()) static_cast<pump*>(v)->remove_request(this);
}

void request::add_callback(std::function<bool(request*)> fn) {
  tool::handle<request_callback> cb = new request_callback();
  cb->fn = std::move(fn);
  cb->next = callbacks;
  callbacks = cb;
}

void request::add_progress_callback(std::function<bool(request*, uint64_t, uint64_t)> fn) {
  tool::handle<request_progress_callback> cb = new request_progress_callback();
  cb->fn = std::move(fn);
  cb->next = progress_callbacks;
  progress_callbacks = cb;
}

bool request::run_callbacks() {
  for (tool::handle<request_callback> cb = callbacks; cb; cb = cb->next) {
    if (cb->fn && cb->fn(this)) {
      consumed = true;
      return true;
    }
  }
  return false;
}

tool::string request::fetch_url() const {
  if (content_url.is_empty()) return url;
  const int hash = url.chars().index_of('#');
  if (hash < 0 || content_url.chars().index_of('#') >= 0) return content_url;
  return content_url + url.chars()(hash, url.length());
}

int request::state() const {
  if (done.load() == 0) return 0;
  return succeeded ? 1 : 2;
}

// --- content decoding ---------------------------------------------------------------------------

namespace {

// zlib inflate of the whole input (window bits 31: gzip, 15: zlib), bounded
// by max_out; true only when the stream reached its end within the bound.
bool inflate_all(tool::slice<unsigned char> in, tool::array<unsigned char>& out, int window_bits, uint64_t max_out) {
  out.clear();
  if (!in.length) return true;
  z_stream zs{};
  if (inflateInit2(&zs, window_bits) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(in.start);
  zs.avail_in = in.length;
  unsigned char buf[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_out = buf;
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    const uint32_t got = uint32_t(sizeof buf - zs.avail_out);
    if (uint64_t(out.size()) + got > max_out) {
      rc = Z_BUF_ERROR;
      break;
    }
    out.push(buf, got);
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // truncated
  }
  inflateEnd(&zs);
  return rc == Z_STREAM_END;
}

}  // namespace

void request::decode_content() {
  const tool::string name("Content-Encoding");
  tool::string enc;
  if (!response_headers.find(name, enc)) return;
  const bool gzip = enc == "gzip";
  if (!gzip && enc != "deflate") return;
  tool::array<unsigned char> decoded;
  const uint64_t limit = uint64_t(uint32_t(network_settings().max_body_mib.load())) << 20;
  if (!inflate_all(data, decoded, gzip ? 31 : 15, limit)) return;
  data = decoded;
  remove_header(response_headers, name);
}

// --- request bodies ------------------------------------------------------------------------------

tool::string form_escape(tool::slice<char16_t> text) {
  const tool::string utf8(text);
  static const char hex[] = "0123456789ABCDEF";
  tool::string out;
  for (char ch : utf8.chars()) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

tool::string request::url_encoded_params() const {
  tool::string out;
  for (int i = 0; i < params.size(); ++i) {
    if (i) out += '&';
    out += form_escape(params[i].first).chars();
    out += '=';
    out += form_escape(params[i].second).chars();
  }
  return out;
}

void request::prepare_to_send() {
  request_headers[tool::string("Accept-Encoding")] = tool::string("gzip, deflate");
  if (method == "GET") return;
  const tool::string content_type("Content-Type");
  if (request_headers.get_index(content_type, false) < 0)
    request_headers[content_type] =
        mime_type.length() ? mime_type : tool::string("application/x-www-form-urlencoded;charset=utf-8");
  mime_type.clear();
  if (data.size() == 0) {
    const tool::string body = url_encoded_params();
    data.push(reinterpret_cast<const unsigned char*>(body.c_str()), uint32_t(body.length()));
  }
  // The length of every body, parameters included: without it a server
  // cannot tell where the body ends.
  if (data.size() > 0) request_headers[tool::string("Content-Length")] = tool::string::format("%d", data.size());
}

// --- MIME acceptance ------------------------------------------------------------------------------

namespace {

bool starts(tool::slice<char> s, const char* p) { return s.starts_with(tool::make_slice(p)); }
bool ends(tool::slice<char> s, const char* p) { return s.ends_with(tool::make_slice(p)); }

}  // namespace

bool request::accept_content_type(tool::slice<char> value) {
  mime_type = tool::string(value);
  tool::slice<char> type = value;
  tool::slice<char> parameters;
  const int semi = value.index_of(';');
  if (semi >= 0) {
    type = value(0, semi);
    parameters = value(semi + 1, int(value.length));
  }
  type = tool::trim(type);
  parameters = tool::trim(parameters);
  if (starts(parameters, "charset=")) charset = tool::string(parameters(8, int(parameters.length)));
  if (!type.length) return true;
  switch (data_type) {
    case REQUEST_IMAGE: return starts(type, "image/");
    case REQUEST_CURSOR: return starts(type, "image/") || starts(type, "application/");
    case REQUEST_SCRIPT:
      return starts(type, "text/") || type == tool::make_slice("application/json") ||
             (starts(type, "application/") && ends(type, "script"));
    case REQUEST_DOCUMENT:
    case REQUEST_STYLE:
      return starts(type, "text/") || type == tool::make_slice("application/x-zip-compressed") ||
             type == tool::make_slice("application/zip") || type == tool::make_slice("application/xhtml+xml");
    default: return true;
  }
}

// --- loading without the pump ------------------------------------------------------------------------

namespace {
std::atomic<load_callback> process_loader{nullptr};
}  // namespace

load_callback set_load_callback(load_callback cb) { return process_loader.exchange(cb); }

bool load_data(request* rq, view* v) {
  if (!rq) return false;
  if (v) return v->request_data(rq);
  static const char builtin_prefix[] = "dravin:";
  if (rq->url.chars().starts_with(tool::make_slice(builtin_prefix))) {
    const tool::string name(rq->url.chars()(int(sizeof builtin_prefix - 1), rq->url.length()));
    if (builtin_resource_hook) {
      rq->data = builtin_resource_hook(name);
    } else {
      // Without a host's loader, the engine's own built-in resources.
      const tool::ustring wide(name);
      const tool::slice<uint8_t> bytes = gool::builtin_resource(wide.c_str());
      rq->data = tool::array<unsigned char>(bytes);
    }
    return rq->data.size() > 0;
  }
  const load_callback cb = process_loader.load();
  return cb && cb(rq);
}

}  // namespace html
