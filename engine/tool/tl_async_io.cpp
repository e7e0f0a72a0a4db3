#include "engine/tool/tl_async_io.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/tool/tl_sigpipe_guard.h"
#include "platform/base/pl_thread_end.h"

namespace tool {
namespace async {

namespace {

// Decides, for every dispatcher, between a last release made on another
// thread and the exit of the thread the dispatcher belongs to.
std::mutex& life_lock() {
  static std::mutex* const m = new std::mutex();
  return *m;
}

std::atomic<dispatch::host_hook_t> host_hook{nullptr};

// Passes of the loop per drain.
constexpr int max_loop_passes = 16;
// The time after which a drain makes no further pass.
constexpr int drain_passes_ms = 8;
// Attempts to close the loop at shutdown, and the pause between them.
constexpr int loop_close_attempts = 16;
constexpr unsigned loop_close_pause_ms = 20;

}  // namespace

// The thread's dispatcher: a plain pointer (no reference), ended with the
// thread when no one holds it then.
struct dispatch_slot {
  dispatch* d = nullptr;
  ~dispatch_slot();
};

namespace {
thread_local dispatch_slot own_slot;
}  // namespace

dispatch_slot::~dispatch_slot() {
  // What the engine has open on the thread (its windows) ends while the
  // dispatcher is here.
  platform::thread_ending();
  // What the end drains may make the thread a new dispatcher: it ends too.
  while (dispatch* const gone = d) {
    bool unheld;
    {
      const std::lock_guard<std::mutex> g(life_lock());
      gone->_owner_running = false;
      unheld = gone->_ref_cntr == 0;
    }
    if (!unheld) {
      // Its last holder ends it wherever that is: no loop of this thread
      // uses it any more.
      d = nullptr;
      break;
    }
    gone->resource::finalize();
    if (d == gone) d = nullptr;
  }
}

// --- entity -------------------------------------------------------------------------
entity::entity(dispatch* o) : owner(o) {
  if (!owner) return;
  if (!TOOL_ASSERT(is_empty())) unlink();
  l2elem<entity>* head = owner->root();
  l2elem<entity>::next = head->next;
  l2elem<entity>::prev = head;
  head->next->prev = this;
  head->next = this;
}

entity::~entity() { detach(); }

void entity::detach() {
  if (!is_empty()) unlink();
}

uv_loop_t* entity::loop() {
  if (!TOOL_ASSERT(owner)) return nullptr;
  return owner->loop();
}

void entity::finalize() {
  if (is_active()) stop();
  if (!is_dead()) return;  // stays in the ring; a later purge deletes it
  before_finalize();
  if (!is_empty()) return;  // the next purge deletes it
  delete this;
}

// --- func_block -----------------------------------------------------------------------
void func_block::run() {
  auto signal = on_scope_exit([this] {
    if (done) uv_sem_post(done);
  });
  fn();
}

// --- dispatch -------------------------------------------------------------------------
dispatch::dispatch() : _root_entity(nullptr) {
  const int loop_init = uv_loop_init(&_loop);
  TOOL_ASSERT(loop_init == 0);
  _loop.data = this;
  _root_entity = new root_entity();
  const int async_init = uv_async_init(&_loop, &_async, &dispatch::on_async);
  if (TOOL_ASSERT(async_init == 0)) {
    uv_unref(reinterpret_cast<uv_handle_t*>(&_async));
    _async_open = true;
  }
  _owner_thread = uv_thread_self();
  _owner_id = uint32_t(syscall(SYS_gettid));
}

dispatch::~dispatch() {
  TOOL_ASSERT(_root_entity == _root_entity->next() && _root_entity == _root_entity->prev());
  delete _root_entity;
  _root_entity = nullptr;
}

dispatch* dispatch::current() {
  dispatch* d = own_slot.d;
  if (d && d->_steps == 0 && d->_released_elsewhere.load(std::memory_order_acquire)) {
    bool unheld;
    {
      // The releasing thread is done with it once the lock is free.
      const std::lock_guard<std::mutex> g(life_lock());
      d->_released_elsewhere.store(false, std::memory_order_relaxed);
      unheld = d->_ref_cntr == 0;
    }
    // Its last holder let go of it on another thread: it ends here, where
    // its loop runs (held again meanwhile, it lives on).
    if (unheld) {
      d->resource::finalize();
      d = own_slot.d;
    }
  }
  if (!d) {
    d = new dispatch();
    own_slot.d = d;
  }
  return d;
}

int32_t dispatch::release() {
  const uv_thread_t self = uv_thread_self();
  if (uv_thread_equal(&self, &_owner_thread)) {
    if (_steps == 0) return resource::release();
    // A step on the stack still reads this dispatcher: it ends at the
    // owner's next current() after the step.
    const std::lock_guard<std::mutex> g(life_lock());
    TOOL_ASSERT(_ref_cntr > 0);
    const int32_t n = --_ref_cntr;
    if (n == 0) _released_elsewhere.store(true, std::memory_order_release);
    return n;
  }
  std::unique_lock<std::mutex> g(life_lock());
  const int32_t n = --_ref_cntr;
  if (n > 0) return n;
  if (_owner_running) {
    // The owner may be inside a pass of the loop this end would close:
    // its next current() ends it.
    _released_elsewhere.store(true, std::memory_order_release);
    wake();
    return 0;
  }
  g.unlock();
  finalize();
  return 0;
}

uv_loop_t* dispatch::loop() {
  wake();
  return &_loop;
}

void dispatch::notify_host() {
  if (host_hook_t fn = host_hook.load(std::memory_order_acquire)) fn(this);
}

dispatch::host_hook_t dispatch::set_notify_host(host_hook_t fn) {
  return host_hook.exchange(fn, std::memory_order_acq_rel);
}

void dispatch::host_shutdown() {}

void dispatch::wake() {
  {
    mutex_guard g(&_queue_lock);
    if (_async_open) uv_async_send(&_async);
  }
  notify_host();  // never under the queue lock
}

void dispatch::post(std::function<void()> fn, bool wait) {
  if (wait) {
    const uv_thread_t self = uv_thread_self();
    if (uv_thread_equal(&self, &_owner_thread)) {
      // Waiting for our own drain would never end.
      fn();
      return;
    }
  }
  uv_sem_t sem;
  if (wait) uv_sem_init(&sem, 0);
  handle<func_block> block(new func_block(std::move(fn), wait ? &sem : nullptr));
  {
    mutex_guard g(&_queue_lock);
    _queue.push(block);
    if (_async_open) uv_async_send(&_async);
  }
  block = nullptr;  // the queue holds it now
  notify_host();
  if (wait) {
    uv_sem_wait(&sem);
    uv_sem_destroy(&sem);
  }
}

bool dispatch::drain() {
  // libuv writes what waited for a writable socket inside the passes: a
  // peer that has gone fails those writes with EPIPE, reported to their
  // callbacks, rather than ending the process
  const sigpipe_guard quiet;
  array<handle<func_block>> taken;
  {
    mutex_guard g(&_queue_lock);
    taken.swap(_queue);
  }
  const int n = taken.size();
  for (int i = 0; i < n; ++i) {
    try {
      taken[i]->run();
    } catch (...) {
      // The blocks behind the one that threw go back to the front of the
      // queue and run in the next drain.
      if (i + 1 < n) {
        mutex_guard g(&_queue_lock);
        _queue.insert(0, taken.head() + i + 1, n - i - 1);
      }
      throw;
    }
  }
  // The first pass also takes in the async handle's signal (the handle is
  // referenced for it only), so a thread that waits on the loop's
  // descriptor is not woken again by a post already served.
  if (_async_open) {
    uv_ref(reinterpret_cast<uv_handle_t*>(&_async));
    uv_run(&_loop, UV_RUN_NOWAIT);
    uv_unref(reinterpret_cast<uv_handle_t*>(&_async));
  } else {
    uv_run(&_loop, UV_RUN_NOWAIT);
  }
  // Further passes only for what is due at once (callbacks a pass left
  // pending, handles closing, timers due): a loop that merely lives - an
  // open socket waiting for its peer - is left to wake the owner through
  // its descriptor. The passes also stop once a peer that never stops
  // sending has had its share of the thread: the rest waits for the next
  // drain.
  const auto passes_end = std::chrono::steady_clock::now() + std::chrono::milliseconds(drain_passes_ms);
  for (int pass = 1; pass < max_loop_passes && loop_work_due() && std::chrono::steady_clock::now() < passes_end; ++pass)
    uv_run(&_loop, UV_RUN_NOWAIT);
  purge();
  const bool loop_due = loop_work_due();
  bool queued;
  {
    mutex_guard g(&_queue_lock);
    queued = _queue.size() > 0;
    // A post that came after the queue was taken may have had its signal
    // taken in by the passes above: signal again, so that a thread waiting
    // on the loop's descriptor does not sleep on queued work.
    if (queued && _async_open) uv_async_send(&_async);
  }
  return loop_due || queued;
}

void dispatch::drain_and_wake() {
  if (drain()) wake();
}

bool dispatch::has_pending() {
  if (loop_work_due()) return true;
  mutex_guard g(&_queue_lock);
  return _queue.size() > 0;
}

bool dispatch::loop_work_due() { return uv_loop_alive(&_loop) && uv_backend_timeout(&_loop) == 0; }

int dispatch::wait_limit_ms() {
  if (!uv_loop_alive(&_loop)) return -1;
  return uv_backend_timeout(&_loop);
}

unsigned char* dispatch::take_read_space(size_t& size) {
  if (_read_space_taken) return nullptr;
  if (_read_space.size() == 0) _read_space.size(int(read_space_size));
  _read_space_taken = true;
  size = size_t(_read_space.size());
  return _read_space.head();
}

void dispatch::queue_task(std::function<void()> fn) {
  if (fn) _tasks.push_back(std::move(fn));
}

bool dispatch::run_task() {
  if (_tasks.empty()) return false;
  const std::function<void()> fn = std::move(_tasks.front());
  _tasks.pop_front();
  fn();
  return true;
}

void dispatch::purge() {
  if (!_root_entity) return;
  for (entity* e = _root_entity->next(); e != _root_entity;) {
    if (!e->is_dead()) {
      e = e->next();
      continue;
    }
    entity* following = e->next();
    if (e->is_referenced())
      e->detach();  // lives on for its holders
    else
      delete e;
    e = following;
  }
}

void dispatch::before_finalize() {
  // The slot of the releasing thread forgets this dispatcher (and only this
  // one: another dispatcher in the slot stays).
  if (own_slot.d == this) own_slot.d = nullptr;
  shutdown();
}

void dispatch::shutdown() {
  drain();
  host_shutdown();
  for_each([](entity* e) {
    if (e->is_active()) e->stop();
  });
  drain();
  {
    mutex_guard g(&_queue_lock);
    if (_async_open) {
      _async_open = false;
      uv_close(reinterpret_cast<uv_handle_t*>(&_async), nullptr);
    }
  }
  uv_stop(&_loop);
  drain();
  // Tasks no loop will run any more let go of what they hold (the
  // entities they were to deliver for among it).
  _tasks.clear();
  // The loop is closed in every case (an open loop keeps its descriptors);
  // handles still closing get a pass of the loop between attempts.
  for (int attempt = 0; attempt < loop_close_attempts; ++attempt) {
    if (uv_loop_close(&_loop) != UV_EBUSY) break;
    uv_sleep(loop_close_pause_ms);
    uv_run(&_loop, UV_RUN_NOWAIT);
  }
  purge();
  if (_root_entity->next() != _root_entity) {
    const slice<char> name = _root_entity->next()->class_name();
    std::fprintf(stdout, "%.*s\n", int(name.length), name.start);
    std::fflush(stdout);
  }
  TOOL_ASSERT(_root_entity == _root_entity->next() && _root_entity == _root_entity->prev());
}

// --- stream connections --------------------------------------------------------------
static_assert(offsetof(uv_pipe_t, data) == 0 && offsetof(uv_tcp_t, data) == 0 && offsetof(tls_stream, data) == 0,
              "the user-data words of the handle storage coincide");

struct connection_callbacks {
  static pipe_connection* of(void* data) { return static_cast<pipe_connection*>(data); }

  static void on_resolved_connect(uv_getaddrinfo_t* req, int status, addrinfo* res) {
    pipe_connection* conn = of(req->data);
    conn->_resolve_pending = false;
    // Closed while the resolution ran and too late to cancel it.
    if (conn->_state != pipe_connection::RESOLVING && status >= 0) status = UV_EAI_CANCELED;
    if (status < 0 || !res) {
      if (res) uv_freeaddrinfo(res);
      conn->report_error(status);
      return;
    }
    conn->_request.connect.data = conn;
    const int r = uv_tcp_connect(&conn->_request.connect, &conn->_handle.tcp, res->ai_addr, on_connect);
    uv_freeaddrinfo(res);
    if (r < 0)
      conn->report_error(r);
    else
      conn->_state = pipe_connection::CONNECTING;
  }

  static void on_resolved_listen(uv_getaddrinfo_t* req, int status, addrinfo* res) {
    pipe_connection* conn = of(req->data);
    conn->_resolve_pending = false;
    if (conn->_state != pipe_connection::RESOLVING && status >= 0) status = UV_EAI_CANCELED;
    if (status < 0 || !res) {
      if (res) uv_freeaddrinfo(res);
      conn->report_error(status);
      return;
    }
    uv_tcp_t* tcp = conn->tcp_ptr();
    int r = uv_tcp_bind(tcp, res->ai_addr, 0);
    uv_freeaddrinfo(res);
    if (r < 0) {
      conn->report_error(r);
      return;
    }
    r = uv_listen(reinterpret_cast<uv_stream_t*>(tcp), 16,
                  conn->transport == pipe_connection::TLS ? on_incoming_tls : on_incoming);
    if (r < 0)
      conn->report_error(r);
    else
      conn->_state = pipe_connection::LISTENING;
  }

  static void on_connect(uv_connect_t* req, int status) {
    pipe_connection* conn = of(req->data);
    if (status < 0) {
      conn->report_error(status);
      return;
    }
    conn->set_state(pipe_connection::CONNECTED);
    if (conn->_state == pipe_connection::CONNECTED) conn->on_connected();
  }

  static void incoming(pipe_connection* conn, int status) {
    if (status < 0)
      conn->report_error(status);
    else
      conn->on_incoming();
  }
  static void on_incoming(uv_stream_t* server, int status) { incoming(of(server->data), status); }
  // The listening TCP handle of a TLS connection lies inside its TLS stream.
  static void on_incoming_tls(uv_stream_t* server, int status) {
    incoming(of(static_cast<tls_stream*>(server->data)->data), status);
  }

  static void on_alloc(uv_handle_t* h, size_t suggested, uv_buf_t* buf) {
    pipe_connection* conn = of(h->data);
    size_t n = 0;
    if (unsigned char* shared = conn->owner->take_read_space(n)) {
      conn->_shared_read = true;
      *buf = uv_buf_init(reinterpret_cast<char*>(shared), unsigned(n));
      return;
    }
    if (conn->data_to_read.size() != 0) TOOL_REPORT("data_to_read.size() == 0");
    conn->data_to_read.size(int(tool::min<size_t>(suggested, 0x7FFFFFFF)));
    *buf = uv_buf_init(reinterpret_cast<char*>(conn->data_to_read.head()), unsigned(conn->data_to_read.size()));
  }

  // The read's space goes back (the dispatcher's) or away (its own).
  static void end_read(pipe_connection* conn, dispatch* d, bool shared) {
    if (shared)
      d->give_back_read_space();
    else
      conn->data_to_read = array<unsigned char>();
  }

  static void on_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf) {
    pipe_connection* conn = of(stream->data);
    dispatch* d = conn->owner;
    const bool shared = conn->_shared_read;
    conn->_shared_read = false;
    if (nread < 0) {
      end_read(conn, d, shared);
      if (nread == UV_EOF)
        conn->close();
      else
        conn->report_error(int(nread));
      return;
    }
    if (!shared && buf->base != reinterpret_cast<char*>(conn->data_to_read.head()))
      TOOL_REPORT("buf->base == (char*)conn->data_to_read.cbegin()");
    const slice<unsigned char> bytes(reinterpret_cast<unsigned char*>(buf->base), uint32_t(nread));
    if (nread > 0) conn->on_data(bytes);
    end_read(conn, d, shared);
  }

  static void on_tls_read(tls_stream* s, ssize_t nread, const uv_buf_t* buf) {
    pipe_connection* conn = of(s->data);
    if (nread == UV_EOF)
      conn->close();
    else if (nread < 0)
      conn->report_error(int(nread));
    else
      conn->on_data(slice<unsigned char>(reinterpret_cast<const unsigned char*>(buf->base), uint32_t(nread)));
  }

  static void on_write(uv_write_t* req, int status) {
    pipe_connection* conn = of(req->data);
    if (status < 0) {
      conn->report_error(status);
      return;
    }
    conn->on_sent();
    conn->data_to_write = array<unsigned char>();  // no block the size of the largest write stays
    if (conn->_state == pipe_connection::CLOSING || conn->_state == pipe_connection::CLOSED) {
      conn->write_queue.clear();  // dropped with the connection
      return;
    }
    if (conn->write_queue.size() > 0) {
      conn->data_to_write = conn->write_queue.pop_front();
      conn->start_write();
    }
  }

  static void closed(pipe_connection* conn) {
    handle<pipe_connection> hold(conn);
    conn->on_closed();
    conn->_state = pipe_connection::CLOSED;
    conn->write_queue.clear();
    conn->data_to_write.clear();
  }
  static void on_closed(uv_handle_t* h) { closed(of(h->data)); }
  static void on_tls_closed(tls_stream* s) { closed(of(s->data)); }
};

pipe_connection::pipe_connection(dispatch* owner) : entity(owner), _state(INITIAL), transport(NO_TRANSPORT) {
  std::memset(static_cast<void*>(&_handle), 0, sizeof _handle);
  std::memset(static_cast<void*>(&_request), 0, sizeof _request);
  std::memset(static_cast<void*>(&_write_request), 0, sizeof _write_request);
  _handle.tcp.data = this;  // the pipe's and the TLS stream's word as well
  _request.req.data = this;
  _write_request.data = this;
}

pipe_connection::~pipe_connection() { TOOL_ASSERT(_state == CLOSED || _state == INITIAL); }

void pipe_connection::set_state(int32_t st) {
  _state = st;
  if (st != CONNECTED || _reading_paused) return;
  const int r = transport == TLS
                    ? tls_stream_read(&_handle.tls, connection_callbacks::on_tls_read)
                    : uv_read_start(stream_ptr(), connection_callbacks::on_alloc, connection_callbacks::on_read);
  if (r < 0) report_error(r);
}

void pipe_connection::pause_reading() {
  if (_reading_paused) return;
  _reading_paused = true;
  if (_state != CONNECTED) return;
  if (transport == TLS)
    tls_stream_read_stop(&_handle.tls);
  else
    uv_read_stop(stream_ptr());
}

void pipe_connection::resume_reading() {
  if (!_reading_paused) return;
  _reading_paused = false;
  if (_state == CONNECTED) set_state(CONNECTED);
}

void pipe_connection::report_error(int code) {
  if (code < 0) on_error(code);
  close();
}

void pipe_connection::close() {
  if (_state == INITIAL || _state == CLOSED || _state == CLOSING) return;
  const bool resolving = _state == RESOLVING;
  close_handle();
  if (resolving) uv_cancel(&_request.req);
}

void pipe_connection::close_handle() {
  _state = CLOSING;
  if (transport == TLS)
    tls_stream_close(&_handle.tls, connection_callbacks::on_tls_closed);
  else
    uv_close(handle_ptr(), connection_callbacks::on_closed);
}

namespace {
struct port_text {
  char text[16];
  explicit port_text(int port) {
    auto r = std::to_chars(text, text + sizeof text - 1, port);
    *r.ptr = 0;
  }
};
}  // namespace

bool pipe_connection::connect_tcp(const string& host, int port, bool tls) {
  transport = tls ? TLS : TCP;
  int r;
  if (tls) {
    _state = CONNECTING;
    r = tls_stream_init(loop(), &_handle.tls);
    _handle.tls.settings = &tls_options;
    if (r >= 0)
      r = tls_stream_connect(&_request.connect, &_handle.tls, host.c_str(), port, connection_callbacks::on_connect);
  } else {
    _state = RESOLVING;
    r = uv_tcp_init(loop(), &_handle.tcp);
    if (r >= 0) {
      const port_text service(port);
      _request.req.data = this;
      r = uv_getaddrinfo(loop(), &_request.resolve, connection_callbacks::on_resolved_connect, host.c_str(),
                         service.text, nullptr);
      if (r >= 0) _resolve_pending = true;
    }
  }
  if (r < 0) {
    report_error(r);
    return false;
  }
  return true;
}

bool pipe_connection::listen_tcp(const string& host, int port, bool tls) {
  transport = tls ? TLS : TCP;
  _state = RESOLVING;
  int r;
  if (tls) {
    r = tls_stream_init(loop(), &_handle.tls);
    _handle.tls.settings = &tls_options;
  } else {
    r = uv_tcp_init(loop(), &_handle.tcp);
  }
  if (r >= 0) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    const port_text service(port);
    _request.req.data = this;
    r = uv_getaddrinfo(loop(), &_request.resolve, connection_callbacks::on_resolved_listen, host.c_str(), service.text,
                       &hints);
    if (r >= 0) _resolve_pending = true;
  }
  if (r < 0) {
    report_error(r);
    return false;
  }
  return true;
}

int pipe_connection::private_folder(const string& base, string& folder) {
  folder = base;
  folder += string::format("/dravin-%u", unsigned(geteuid())).chars();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return uv_translate_sys_error(errno);
  // whoever made the name first must be this user, with the folder closed
  // to everyone else; a link is not followed
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return uv_translate_sys_error(errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) return UV_EACCES;
  return 0;
}

namespace {
// Why a pipe name makes no socket path: 0 when it does.
int pipe_name_error(const string& name, string& path) {
  for (char c : name.chars())
    if (c == '/') return UV_EINVAL;  // pipe names are flat; no other folder
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir && *dir) {
    path = string(dir);
  } else if (const int r = pipe_connection::private_folder(string("/tmp"), path)) {
    return r;
  }
  path += make_slice("/dravin-");
  path += name.chars();
  if (size_t(path.length()) >= sizeof(sockaddr_un::sun_path)) return UV_ENAMETOOLONG;
  return 0;
}
}  // namespace

int pipe_connection::socket_path(const string& name, string& path) { return pipe_name_error(name, path); }

string pipe_connection::pipe_path(const string& name) {
  string path;
  if (pipe_name_error(name, path) != 0) return string();
  return path;
}

bool pipe_connection::connect_pipe(const string& name) {
  transport = NAMED_PIPE;
  int r = uv_pipe_init(loop(), &_handle.pipe, 0);
  _state = CONNECTING;
  string path;
  if (r >= 0) r = pipe_name_error(name, path);
  if (r < 0) {
    report_error(r);
    return false;
  }
  _request.req.data = this;
  uv_pipe_connect(&_request.connect, &_handle.pipe, path.c_str(), connection_callbacks::on_connect);
  return true;
}

bool pipe_connection::listen_pipe(const string& name) {
  transport = NAMED_PIPE;
  int r = uv_pipe_init(loop(), &_handle.pipe, 0);
  if (r < 0) {
    on_error(r);
    return false;
  }
  string path;
  r = pipe_name_error(name, path);
  if (r >= 0) r = uv_pipe_bind(&_handle.pipe, path.c_str());
  if (r >= 0) r = uv_listen(stream_ptr(), 16, connection_callbacks::on_incoming);
  if (r < 0) {
    on_error(r);
    close_handle();
    return false;
  }
  _state = LISTENING;
  return true;
}

bool pipe_connection::accept(pipe_connection* client) {
  uv_loop_t* l = loop();
  int r;
  if (transport == NAMED_PIPE && _handle.pipe.type == UV_NAMED_PIPE) {
    r = uv_pipe_init(l, &client->_handle.pipe, 0);
  } else if (transport == TLS) {
    client->tls_options = tls_options;
    r = tls_stream_init(l, &client->_handle.tls);
    client->_handle.tls.settings = &client->tls_options;
  } else {
    r = uv_tcp_init(l, &client->_handle.tcp);
  }
  // The client reads, writes and closes through the listener's transport.
  client->transport = transport;
  const bool initialised = r >= 0;
  if (initialised) r = uv_accept(stream_ptr(), client->stream_ptr());
  if (r < 0) {
    report_error(r);
    if (initialised) client->close_handle();
    return false;
  }
  client->set_state(CONNECTED);
  return true;
}

int pipe_connection::write(slice<unsigned char> data) {
  // Nothing to write, or no handle to write on: nothing starts (an empty
  // write would leave the write request in use with no write "in flight").
  if (data.length == 0 || _state == INITIAL || transport == NO_TRANSPORT) return 0;
  if (data_to_write.size() > 0) {
    if (write_queue.bytes() + data.length > write_queue_limit) {
      report_error(UV_ENOBUFS);
      return 0;
    }
    write_queue.push(array<unsigned char>(data));
    return int(data.length);
  }
  data_to_write = data;
  return start_write();
}

int pipe_connection::start_write() {
  const sigpipe_guard quiet;  // a closed peer fails the write (on_error), not the process
  const uv_buf_t buf = uv_buf_init(reinterpret_cast<char*>(data_to_write.head()), unsigned(data_to_write.size()));
  _write_request.data = this;
  const int r = transport == TLS ? tls_stream_write(&_write_request, &_handle.tls, &buf, connection_callbacks::on_write)
                                 : uv_write(&_write_request, stream_ptr(), &buf, 1, connection_callbacks::on_write);
  if (r < 0) {
    data_to_write.clear();  // no write is in flight
    report_error(r);
    return 0;
  }
  return data_to_write.size();
}

// --- framed packages ------------------------------------------------------------------
void package_connection::on_data(slice<unsigned char> data) {
  input.push(data.start, data.length);
  receiving = true;
  uint32_t at = 0;  // start of the first package not yet delivered
  while (uint32_t(input.size()) - at > 4) {
    const unsigned char* p = input.head() + at;
    const uint32_t package_sz = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    TOOL_ASSERT(package_sz);
    if (package_sz > max_package_size) {
      // A length beyond the limit is never waited for (nor allocated).
      input.clear();
      receiving = false;
      report_error(UV_EMSGSIZE);
      return;
    }
    const uint64_t total = uint64_t(package_sz) + 4;
    if (uint64_t(uint32_t(input.size()) - at) < total) break;
    const slice<unsigned char> payload(p + 4, package_sz);
    at += uint32_t(total);
    if (at == uint32_t(input.size())) receiving = false;
    on_package(payload);
  }
  if (at == 0) return;
  if (at >= uint32_t(input.size()))
    input = array<unsigned char>();  // nothing left over: no block kept between reads
  else
    input.remove(0, int(at));
}

bool package_connection::send_package(slice<unsigned char> payload) {
  if (!TOOL_ASSERT(payload.length <= max_package_size)) return false;
  const uint32_t n = payload.length;
  const unsigned char header[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
  output.push(header, 4);
  output.push(payload.start, n);
  const int accepted = write(output);
  if (uint64_t(accepted) == uint64_t(n) + 4) {
    output = array<unsigned char>();  // the write took its copy
    sent = true;
  } else {
    output.remove(0, accepted);
  }
  output_pending = output.size() > 0;
  return true;
}

void package_connection::on_sent() {
  if (_state != CONNECTED) {
    output.clear();
    output_pending = false;
    return;
  }
  if (output.size() == 0) {
    // Drained only when no queued write is still waiting behind this one.
    if (write_queue.size() == 0) on_drained();
    return;
  }
  const int accepted = write(output);
  if (accepted == output.size()) {
    output.clear();
    sent = true;
    output_pending = false;
  } else {
    output.remove(0, accepted);
  }
}

}  // namespace async
}  // namespace tool
