#include "engine/html/resources/html_pump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/gool/gool_resources.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/resources/html_cors.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/resources/html_win_inet_client.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_base64.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_locale.h"
#include "engine/tool/tl_streams.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"
#include "platform/kernel/pl_resource.h"

namespace html {

net_settings& network_settings() {
  static net_settings s;
  return s;
}

namespace {
std::atomic<client_installer> internal_installer{nullptr};
std::atomic<host_loader_fn> the_host_loader{nullptr};

tool::mutex& ua_lock() {
  static tool::mutex m;
  return m;
}

// The code a refused local load reports (the platform's "access denied").
constexpr int32_t access_denied = EACCES;

// The machine's own files are read only for a requester the engine trusts.
bool refused_local(const request* rq) { return requester_trust(rq) == trust::untrusted; }
}  // namespace

builtin_resource_loader builtin_resource_hook;
tool::string user_agent_text;

client_installer set_internal_client_installer(client_installer fn) { return internal_installer.exchange(fn); }
host_loader_fn set_host_loader(host_loader_fn fn) { return the_host_loader.exchange(fn); }

tool::string user_agent() {
  tool::mutex_guard g(&ua_lock());
  if (user_agent_text.is_empty()) {
    tool::ustring lang, country;
    tool::get_system_language(lang, country, false);
    const tool::string language(lang.length() ? tool::string(lang) : tool::string("en"));
    user_agent_text = tool::string::format("Dravin.JS/%s (%s;%s;%s)", "1.0.0.1", tool::get_platform_name(),
                                           tool::get_os_name(), language.c_str());
  }
  return user_agent_text;
}

void set_user_agent(const tool::string& ua) {
  tool::mutex_guard g(&ua_lock());
  user_agent_text = ua;
}

// --- data URLs ------------------------------------------------------------------------------------

bool decode_data_url(tool::slice<char> text, tool::string& mime, tool::array<unsigned char>& bytes) {
  const int comma = text.index_of(',');
  const tool::slice<char> media = comma < 0 ? text : text(0, comma);
  const tool::slice<char> payload = comma < 0 ? tool::slice<char>() : text(comma + 1, int(text.length));
  const int semi = media.index_of(';');
  mime = tool::string(semi < 0 ? media : media(0, semi));
  // ";base64" counts only as the last token of the media part: a parameter
  // value that merely contains the word does not switch the decoding.
  const bool base64 = media.ends_with(tool::make_slice(";base64"));
  bytes.clear();
  if (!payload.length) return true;
  if (base64) {
    const tool::string text = tool::url::unescape_bytes(payload);
    // The decoder skips what is not of its alphabet; here such text is
    // not base64 at all.
    for (char c : text.chars())
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
            c == '=' || c == ' ' || c == '\r' || c == '\n' || c == '\t'))
        return false;
    tool::mem_stream_o<unsigned char> out(bytes);
    return tool::base64_decode(text.chars(), out);
  }
  const tool::string raw = tool::url::unescape_bytes(payload);
  bytes.push(reinterpret_cast<const unsigned char*>(raw.c_str()), uint32_t(raw.length()));
  return true;
}

// --- archives ----------------------------------------------------------------------------------------

tool::handle<tool::cabinet> open_archive(request* rq) {
  const tool::slice<char> u = rq->url.chars();
  const int hash = u.index_of('#');
  tool::string base, name;
  if (hash <= 0) {
    base = rq->url;
    if (!u.ends_with('/')) base += '/';
  } else {
    base = tool::string(u(0, hash)) + tool::make_slice("/");
    name = tool::string(u(hash + 1, int(u.length)));
  }
  tool::handle<tool::cabinet> cab = new tool::cabinet();
  tool::array<uint8_t> bytes;
  bytes.push(rq->data.head(), uint32_t(rq->data.size()));
  if (cab->load_zip(bytes, tool::string(), nullptr) <= 0) return nullptr;
  cab->url = base;
  auto usable = [&](const tool::string& n) {
    tool::handle<tool::cabinet::item> it;
    return n.length() && cab->items.find(n, it) && it && !it->folder;
  };
  tool::string chosen;
  if (usable(name)) {
    chosen = name;
  } else {
    static const char* const start_names[] = {"index.htm", "index.html", "main.htm", "main.html"};
    for (const char* s : start_names)
      if (usable(tool::string(s))) {
        chosen = tool::string(s);
        break;
      }
  }
  if (chosen.is_empty()) return nullptr;
  tool::handle<tool::cabinet::item> it;
  cab->items.find(chosen, it);
  rq->data.clear();
  rq->data.push(it->data.head(), uint32_t(it->data.size()));
  rq->content_url = base + chosen;
  return cab;
}

// --- the pump ------------------------------------------------------------------------------------------

pump::~pump() = default;

void pump::post(std::function<void()> fn, bool wait) {
  tool::handle<tool::async::dispatch> d = dispatcher;
  if (!d) d = tool::async::dispatch::current();
  d->post(std::move(fn), wait);
}

void pump::on_request_done(request* rq) {
  if (rq->preflight) {
    // The engine's own question: only the request waiting for it hears the
    // answer (no host, element or document sees it).
    rq->done.exchange(1);
    rq->unregister();
    rq->run_callbacks();
    return;
  }
  finish_response(rq);
  deliver(rq);
}

namespace {

constexpr uint64_t pending_states = STATE_BUSY | STATE_INCOMPLETE;

// The document that counts a request's pending loads.
document* counting_document(pump* p, request* rq) {
  if (element* e = rq->dst.ptr())
    if (document* d = e->get_document()) return d;
  if (document* d = p->request_document(rq)) return d;
  html::view* v = p->pump_view();
  return v ? v->doc() : nullptr;
}

}  // namespace

void pump::begin_pending(request* rq) {
  if (element* e = rq->dst.ptr()) e->set_state(pump_view(), ui_state(pending_states));
  document* d = counting_document(this, rq);
  if (!d) return;
  switch (rq->data_type) {
    case REQUEST_STYLE:
      d->pending_style_requests = d->pending_style_requests.val() + 1;
      d->pending_requests = d->pending_requests.val() + 1;
      break;
    case REQUEST_IMAGE:
    case REQUEST_CURSOR: d->pending_requests = d->pending_requests.val() + 1; break;
    default: break;
  }
}

void pump::deliver(request* rq) {
  rq->done.exchange(1);
  rq->unregister();
  tool::handle<element> e(rq->dst.ptr());
  if (e && e->has_state(ui_state(pending_states))) {
    e->clear_state(pump_view(), ui_state(pending_states));
    // The document counts its own pending loads down when the data reach
    // it; the style-sheet count is the pump's.
    if (rq->data_type == REQUEST_STYLE)
      if (document* d = counting_document(this, rq))
        if (d->pending_style_requests.val() > 0) d->pending_style_requests = d->pending_style_requests.val() - 1;
  }
  if (rq->run_callbacks() || rq->delivery_stopped) return;
  if (e) e->on_data_arrived(pump_view(), rq);
}

void pump::diagnostic(int severity, const tool::string& text) {
  tool::debug_output_printf(0, uint32_t(severity), "%s", text.c_str());
}

tool::array<unsigned char> pump::builtin_resource(const tool::string& name) {
  if (builtin_resource_hook) return builtin_resource_hook(name);
  // Without a host's loader, the engine's own built-in resources, as
  // html::load_data answers them.
  const tool::ustring wide(name);
  return tool::array<unsigned char>(gool::builtin_resource(wide.c_str()));
}

bool pump::serve_from_view_archives(const tool::string& url, tool::array<unsigned char>& bytes) {
  for (const tool::handle<tool::cabinet>& c : cabinets) {
    if (!c || !url.chars().starts_with(c->url.chars())) continue;
    const tool::string name(url.chars()(c->url.length(), url.length()));
    tool::handle<tool::cabinet::item> item;
    bytes.clear();
    if (c->items.find(name, item) && item && !item->folder) bytes.push(item->data.head(), uint32_t(item->data.size()));
    return true;
  }
  pump* parent = parent_pump();
  return parent && parent->serve_from_view_archives(url, bytes);
}

void pump::mount_cabinet(tool::cabinet* c) {
  if (!c) return;
  if (!c->url.chars().ends_with('/')) c->url += '/';
  for (tool::handle<tool::cabinet>& have : cabinets)
    if (have && have->url == c->url) {
      have = c;
      return;
    }
  cabinets.push(c);
}

void pump::add_request(request* rq) {
  if (!dispatcher) dispatcher = tool::async::dispatch::current();
  for (tool::weak_handle<request>& slot : requests)
    if (!slot.ptr()) {
      slot = rq;
      return;
    }
  requests.push(tool::weak_handle<request>(rq));
}

void pump::remove_request(request* rq) {
  for (int i = 0; i < requests.size(); ++i)
    if (requests[i].ptr() == rq) {
      requests.remove(i);
      return;
    }
}

void pump::release_host_requests() {
  tool::array<tool::handle<request>> kept;
  {
    tool::mutex_guard g(&lock);
    for (const tool::weak_handle<request>& w : requests) {
      tool::handle<request> rq(w);
      if (!rq || !rq->host_reference) continue;
      rq->host_reference = false;
      kept.push(rq);
    }
  }
  // Outside the lock: a request's end may detach it from the pump.
  for (const tool::handle<request>& rq : kept) rq->release();
}

void pump::ensure_client() {
  if (client) return;
  if (network_settings().use_internal_http.load()) {
    if (client_installer fn = internal_installer.load()) fn(this);
  } else {
    win_inet_client::ensure(this);
  }
}

namespace {

// The document on whose behalf a request is made (html_request.h): the one
// it names, else that of its destination element; none for the
// application's own.
document* requesting_document(request* rq) {
  if (document* d = rq->doc.ptr()) return d;
  element* e = rq->dst.ptr();
  return e ? e->get_document() : nullptr;
}

}  // namespace

void pump::start_remote(request* rq) {
  rq->attach(pump_view());
  const net_refusal refused = begin_remote(rq);
  if (refused != net_refusal::none) {
    rq->refuse(refused);
    return;
  }
  ensure_client();
  if (!client) {
    rq->fail(-1);
    return;
  }
  // What the network sends is bounded: each body by the largest body, and
  // the bodies of an untrusted document's requests together by its budget.
  rq->body_limit = uint64_t(uint32_t(network_settings().max_body_mib.load())) << 20;
  if (!rq->body_account)
    if (document* d = requesting_document(rq)) rq->body_account = d->memory_budget;
  tool::handle<inet_client> c = client;
  if (!needs_preflight(rq)) {
    c->send(this, rq);
    return;
  }
  // Another origin is asked first; the request goes when its answer allows it.
  tool::handle<request> pre = make_preflight(rq);
  pre->body_limit = rq->body_limit;
  pre->body_account = rq->body_account;
  tool::handle<request> actual(rq);
  tool::weak_handle<html::view> owner(pump_view());
  pre->add_callback([actual, owner, c](request* done) {
    // aborted meanwhile: nothing is sent
    if (actual->done.load()) return true;
    const net_refusal why = check_preflight(actual, done);
    html::view* v = owner.ptr();
    if (why != net_refusal::none || !v)
      actual->refuse(why != net_refusal::none ? why : net_refusal::preflight);
    else
      c->send(static_cast<pump*>(v), actual);
    return true;
  });
  pre->attach(pump_view());
  c->send(this, pre);
}

bool pump::open_archive_document(request* rq) {
  if (rq->data_type != REQUEST_DOCUMENT && rq->data_type != REQUEST_STYLE) return false;
  if (!tool::is_zip(tool::slice<uint8_t>(rq->data.head(), uint32_t(rq->data.size())))) return true;
  tool::handle<tool::cabinet> cab = open_archive(rq);
  if (!cab) return false;
  mount_cabinet(cab);
  return true;
}

namespace {

// Reads a whole regular file; 0, or the errno of the failure. The open
// does not wait: a FIFO would hold the thread until a writer came, and a
// device or a FIFO has no end to read up to, so whatever is not a regular
// file is refused once opened (EISDIR for a folder, EINVAL otherwise). A
// regular file reads the same without waiting or with it.
int read_file(const tool::string& path, tool::array<unsigned char>& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return e ? e : EINVAL;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  out.clear();
  unsigned char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      return e;
    }
    if (n == 0) break;
    out.push(buf, uint32_t(n));
  }
  ::close(fd);
  return 0;
}

// The path of a "home://" URL inside the executable's folder, or empty
// when the path (after unescaping and resolving "." and "..") leaves it.
tool::string home_path(tool::slice<char> rest) {
  tool::ustring folder = tool::get_home_dir(tool::ustring());
  tool::string base(folder);
  if (!base.chars().ends_with('/')) base += '/';
  const tool::string relative(tool::url::unescape(rest));
  if (relative.chars().starts_with(tool::make_slice("/"))) return tool::string();
  // Resolve the segments ourselves: "..%2F" must not climb out.
  tool::array<tool::string> parts;
  tool::slice<char> r = relative.chars();
  while (r.length) {
    const tool::slice<char> seg = r.chop('/');
    if (!seg.length || seg == tool::make_slice(".")) continue;
    if (seg == tool::make_slice("..")) {
      if (!parts.size()) return tool::string();
      parts.pop();
      continue;
    }
    parts.push(tool::string(seg));
  }
  tool::string out = base;
  for (int i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out += parts[i].chars();
  }
  if (relative.chars().ends_with('/') && parts.size()) out += '/';
  return out;
}

}  // namespace

bool pump::load_request(request* rq) {
  tool::handle<request> keep(rq);
  // A failure that nobody answers still reaches the request's callbacks.
  auto fail_here = [&](int32_t st) {
    rq->status = st;
    rq->succeeded = false;
    deliver(rq);
    return true;
  };
  auto succeed_here = [&](tool::array<unsigned char>& bytes) {
    rq->data = bytes;
    rq->succeeded = true;
    if (!rq->status) rq->status = 200;
    deliver(rq);
    return true;
  };

  // What is the application's own goes to no requester the engine does not
  // trust, whichever archive, host or loader would answer it.
  if (is_application_url(rq->url.chars()) && refused_local(rq)) return fail_here(access_denied);

  // 1. Archives mounted in this view (and its parents).
  tool::array<unsigned char> bytes;
  if (serve_from_view_archives(rq->url, bytes)) return bytes.size() ? succeed_here(bytes) : fail_here(404);

  // 2.-3. The host.
  rq->attach(pump_view());
  const int host = host_load_data(rq);
  if (host > 0) {
    rq->succeeded = true;
    // Bytes the host served answer as a file read does; a request it
    // dropped keeps no status.
    if (!rq->delivery_stopped && !rq->status) rq->status = 200;
    deliver(rq);
    return true;
  }
  if (rq->delayed) {
    if (host == 0) begin_pending(rq);
    return false;
  }

  // 4. The document's aliases and archives.
  document* d = request_document(rq);
  const tool::string mapped = d ? d->map_url_alias(rq->url) : rq->url;
  if (is_application_url(mapped.chars()) && refused_local(rq)) return fail_here(access_denied);
  if (d) {
    tool::array<uint8_t> found;
    if (d->serve_from_cabinets(mapped, found)) {
      bytes.clear();
      bytes.push(found.head(), uint32_t(found.size()));
      return bytes.size() ? succeed_here(bytes) : fail_here(404);
    }
  }

  // 5. The owner view.
  if (pump* parent = parent_pump()) return parent->load_request(rq);

  // 6. The host loader.
  if (host_loader_fn loader = the_host_loader.load()) {
    bytes = loader(mapped);
    if (bytes.size()) return succeed_here(bytes);
  }

  // 7. Remote URLs: whatever has a host and a port, and every network URL
  // (which the client's gate refuses unless it is a valid http or https
  // one).
  tool::url u(mapped.chars());
  if (u.is_network() || (u.has_host_and_port() && u.protocol != "file")) {
    begin_pending(rq);
    start_remote(rq);
    return false;
  }

  // 8. Local schemes.
  rq->done.exchange(1);
  tool::string file_url;
  if (u.protocol == "dravin") {
    const tool::slice<char> m = mapped.chars();
    const tool::string name(m(m.index_of(':') + 1, int(m.length)));
    bytes = builtin_resource(name);
    if (bytes.size()) return succeed_here(bytes);
    tool::debug_printf("dravin: unknown resource %s\n", rq->url.c_str());
    return fail_here(404);
  }
  if (u.protocol == "res") {
    // A block of the program's resource table, by its name.
    const tool::slice<char> m = mapped.chars();
    const tool::ustring name = tool::utf8_to_ustring(m(m.index_of(':') + 1, int(m.length)));
    static const LPCWSTR types[] = {RT_HTML_NAME, RT_RCDATA_NAME, nullptr};
    size_t size = 0;
    if (const uint8_t* found = name.length() ? platform::find_named_resource(name.c_str(), types, &size) : nullptr) {
      bytes.clear();
      bytes.push(found, uint32_t(size));
      return succeed_here(bytes);
    }
    tool::debug_printf("res: unknown resource %s\n", rq->url.c_str());
    return fail_here(404);
  }
  if (u.protocol == "data") {
    const tool::slice<char> m = mapped.chars();
    tool::string mime;
    if (!decode_data_url(m(m.index_of(':') + 1, int(m.length)), mime, bytes)) return fail_here(400);
    rq->mime_type = mime;
    rq->data = bytes;
    rq->succeeded = true;
    rq->status = 200;
    deliver(rq);
    return true;
  }
  if (u.protocol == "home") {
    if (refused_local(rq)) return fail_here(access_denied);
    const tool::slice<char> m = mapped.chars();
    const int prefix = m.starts_with(tool::make_slice("home://")) ? 7 : 5;
    const tool::string path = home_path(m(prefix, int(m.length)));
    if (path.is_empty()) return fail_here(access_denied);
    rq->content_url = tool::url::path_to_url(path.chars());
    file_url = rq->content_url;
  } else {
    file_url = mapped;
  }

  // 9. Local files.
  tool::url f(file_url.chars());
  if (f.path.length() && (f.protocol.is_empty() || f.protocol == "file")) {
    if (refused_local(rq)) return fail_here(access_denied);
    // The fragment names a part of the document, not of the file name.
    const int hash = file_url.chars().index_of('#');
    const tool::slice<char> file_part = hash < 0 ? file_url.chars() : file_url.chars()(0, hash);
    const tool::string path(tool::url::file_url_to_path(file_part));
    const int err = read_file(path, bytes);
    if (err) {
      rq->status = err;
      rq->succeeded = false;
      diagnostic(1, tool::string::format("failed to load \"%s\" file, error=%d\n", path.c_str(), err));
      deliver(rq);
      return true;
    }
    rq->data = bytes;
    open_archive_document(rq);
    rq->succeeded = true;
    rq->status = 200;
    deliver(rq);
    return true;
  }

  // 10. Anything else.
  return fail_here(404);
}

}  // namespace html
