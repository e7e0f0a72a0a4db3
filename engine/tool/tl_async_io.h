// Asynchronous I/O: the per-thread dispatcher, the entities that live on its
// libuv loop, and stream connections (named pipes, TCP, TLS) with framed
// packages.
//
// The dispatcher has no thread of its own. The thread that owns it (the UI
// thread) calls drain() from its idle step: queued functions run, then the
// loop makes non-blocking passes while it has work due at once (at most 16),
// then finished entities are deleted. Every libuv callback therefore runs on
// the owning thread, inside a drain. Other threads hand work over with
// post(), which wakes the owner (the loop's async handle and the host's
// wake-up hook). Between drains the owner sleeps on the loop's descriptor
// (uv_backend_fd) for at most wait_limit_ms(): an open connection with
// nothing to read costs no wake-up.
//
// What a source brings for scripts (a message, a chunk) is a task: the
// source queues it (queue_task) and the owner's loop runs them one at a
// time (run_task), a slice of them per turn, taking its input and painting
// between slices, so a burst from a peer is delivered piece by piece and
// never holds the thread at once. Connections read into one space of the
// dispatcher's (take_read_space) and keep no block of their own between
// reads: an idle connection costs its records alone.
//
// Entities are reference-counted objects linked into their dispatcher's
// ring, newest first. An entity is deleted exactly once: by the purge when
// it is dead and nobody holds it, or by its last release when it is dead and
// already out of the ring. Releasing the last handle to an active entity
// stops it; the purge deletes it once its handles have closed.
#pragma once

#include <uv.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tls.h"
#include "engine/tool/tl_util.h"
#include "engine/tool/tl_value.h"  // l2elem

namespace tool {
namespace async {

class dispatch;

// --- entity -------------------------------------------------------------------------
class entity : public virtual resource, public l2elem<entity> {
 public:
  // Links the entity into the owner's ring right after the root (newest
  // first); an entity without an owner stays in no ring.
  explicit entity(dispatch* owner);
  ~entity() override;
  entity(const entity&) = delete;
  entity& operator=(const entity&) = delete;

  // End whatever the entity does (close a handle, kill a process).
  virtual void stop() = 0;
  // The entity still has live libuv handles or requests.
  virtual bool is_active() = 0;
  // Nothing is left open: the entity may be deleted.
  virtual bool is_dead() = 0;
  virtual bool is_referenced() { return _ref_cntr > 0; }

  // The last release: stops an active entity and deletes a dead one that is
  // out of its ring; the purge takes care of the others.
  void finalize() override;

  // The owner's loop (this also wakes the owner). The owner must be set.
  uv_loop_t* loop();
  // Leaves the ring, when linked.
  void detach();

  entity* next() const { return static_cast<entity*>(l2elem<entity>::next); }
  entity* prev() const { return static_cast<entity*>(l2elem<entity>::prev); }

  dispatch* owner;
};

// The head of a dispatcher's ring; does nothing and is always dead.
class root_entity : public entity {
 public:
  root_entity() : entity(nullptr) {}
  void stop() override {}
  bool is_active() override { return false; }
  bool is_dead() override { return true; }
};

// --- func_block -----------------------------------------------------------------------
// A function handed to the owning thread, with the semaphore its poster
// waits on (or null).
class func_block : public resource {
 public:
  func_block(std::function<void()> f, uv_sem_t* d) : fn(std::move(f)), done(d) {}
  // Calls the function (an empty one throws std::bad_function_call), then
  // posts the semaphore - also when the function threw, so a waiting poster
  // is never left hanging.
  void run();

  std::function<void()> fn;
  uv_sem_t* done;
};

// --- dispatch -------------------------------------------------------------------------
struct dispatch_slot;

// A dispatcher belongs to the thread that made it (current()): its loop and
// its tasks are used there alone. Its last release ends it (drains, stops
// what is left, closes the loop): on the owning thread at once; on another
// thread, while the owner runs, at the owner's next current(), since the
// owner may be inside a pass of that loop; once the owner has exited,
// where it happens. A thread that exits ends its dispatcher if no one
// holds it then.
class dispatch : public resource {
  friend struct dispatch_slot;

 public:
  dispatch();
  ~dispatch() override;
  dispatch(const dispatch&) = delete;
  dispatch& operator=(const dispatch&) = delete;

  // The calling thread's dispatcher, made on first use; no reference is
  // given (holders keep a handle).
  static dispatch* current();

  // A step of the owner's loop that uses the dispatcher throughout (an idle
  // pass that drains it, runs its tasks and the scripts they start). The
  // scripts may let go of its last holder (a window closed by a job): the
  // end then waits for the owner's first current() after the step, as a
  // last release on another thread does, rather than freeing what the step
  // still reads. Owner thread only; steps nest. A null dispatcher is no step.
  class step_scope {
   public:
    explicit step_scope(dispatch* d) : _d(d) {
      if (_d) ++_d->_steps;
    }
    ~step_scope() {
      if (_d) --_d->_steps;
    }
    step_scope(const step_scope&) = delete;
    step_scope& operator=(const step_scope&) = delete;

   private:
    dispatch* _d;
  };

  // The loop; every call wakes the owner, so work registered on the loop is
  // picked up by the next idle pass.
  uv_loop_t* loop();
  entity* root() const { return _root_entity; }

  // Wakes the owning thread: signals the loop's async handle and calls the
  // host's hook. Any thread.
  void wake();
  // Queues fn for the owning thread and wakes it; with wait, returns only
  // after fn has run there. Any thread. A wait on the owning thread itself
  // (which could never end) runs fn at once instead.
  void post(std::function<void()> fn, bool wait = false);
  // Runs the queued functions, then non-blocking loop passes while the
  // loop has work due at once (at most 16, and no further one after 8 ms:
  // a peer that never stops sending leaves the thread its turn), then the
  // purge. True while work is due at once (functions queued, callbacks the
  // loop would run without waiting); an open connection that waits for
  // its peer is not such work. Runs no task. Owning thread only.
  bool drain();
  // The drain, and a wake-up when it left work pending.
  void drain_and_wake();
  // Functions are queued or the loop has work due at once. Runs nothing.
  bool has_pending();
  // How long the owner may sleep on the loop's descriptor before the loop
  // has work of its own (its earliest timer) in milliseconds: -1 for as
  // long as it likes (no timer, or nothing alive), 0 when work is due.
  // Owning thread only.
  int wait_limit_ms();

  // The space a connection reads into (pipe_connection): one for the
  // thread, since a read's bytes are handed on before the next read
  // begins, rather than a block kept by each connection. Null while taken
  // (a read made while another's bytes are being handed on brings its
  // own); `size` gets its length. Owning thread only.
  unsigned char* take_read_space(size_t& size);
  void give_back_read_space() { _read_space_taken = false; }
  static constexpr size_t read_space_size = 64 * 1024;

  // --- tasks ---
  // Queues a task for the owning thread's loop, behind those queued
  // before (first in, first out). Owning thread only.
  void queue_task(std::function<void()> fn);
  // Runs the oldest task; false when none waits. A task that throws is
  // gone all the same; those behind it stay. Owning thread only.
  bool run_task();
  // The tasks waiting.
  int queued_tasks() const { return int(_tasks.size()); }
  // The system's id of the owning thread (gettid), as the window layer
  // names threads.
  uint32_t owner_id() const { return _owner_id; }

  // Each entity of the ring, newest first.
  template <class F> void for_each(F&& fn) {
    for (entity* e = _root_entity->next(); e != _root_entity;) {
      entity* n = e->next();
      fn(e);
      e = n;
    }
  }
  // The newest entity for which pred is true, or null.
  template <class F> entity* find(F&& pred) {
    for (entity* e = _root_entity->next(); e != _root_entity; e = e->next())
      if (pred(e)) return e;
    return nullptr;
  }
  // Deletes dead unreferenced entities; unlinks dead referenced ones.
  void purge();

  // The host's wake-up hook: asks the dispatcher's owning thread for an
  // idle pass, in which the drain runs (each thread that runs a loop has a
  // dispatcher of its own: the hook wakes that one's thread). May be called
  // from any thread; does nothing until a host installs its function.
  using host_hook_t = void (*)(dispatch* d);
  void notify_host();
  // Installs the host's wake-up function (null removes it); returns the
  // previous one.
  static host_hook_t set_notify_host(host_hook_t fn);
  // Called by the shutdown after its first drain.
  static void host_shutdown();

  int32_t release() override;
  void before_finalize() override;
  // Drains, stops the active entities, closes the loop and deletes what is
  // left. Run by the last release.
  void shutdown();

 private:
  static void on_async(uv_async_t*) {}
  // The loop is alive and a pass would run something without waiting.
  bool loop_work_due();

  uv_loop_t _loop;
  mutex _queue_lock;
  root_entity* _root_entity;
  array<handle<func_block>> _queue;
  // The tasks, oldest first; the owning thread's alone, so unlocked.
  std::deque<std::function<void()>> _tasks;
  array<unsigned char> _read_space;
  bool _read_space_taken = false;
  // Wakes a thread that waits on the loop; kept unreferenced, so it never
  // keeps the loop alive. Signalled and closed under the queue lock.
  uv_async_t _async;
  bool _async_open = false;
  uv_thread_t _owner_thread;
  uint32_t _owner_id = 0;
  // Set by a last release made on another thread while the owner runs, or
  // on the owner inside a step: the owner's next current() outside a step
  // ends it.
  std::atomic<bool> _released_elsewhere{false};
  // The owner's steps under way (step_scope); owner thread only.
  int _steps = 0;
  // False once the owning thread has exited; under the life lock.
  bool _owner_running = true;
};

// --- stream connections --------------------------------------------------------------
class pipe_connection : public entity {
  friend struct connection_callbacks;

 public:
  enum state_t : int32_t {
    INITIAL = 0,
    RESOLVING = 1,
    LISTENING = 2,
    CONNECTING = 3,
    CONNECTED = 4,
    CLOSING = 5,
    CLOSED = 6
  };
  enum transport_t : int32_t { NO_TRANSPORT = 0, NAMED_PIPE = 1, TCP = 2, TLS = 3 };

  explicit pipe_connection(dispatch* owner);
  ~pipe_connection() override;

  // entity
  void stop() override { close(); }
  bool is_active() override { return _state == LISTENING || _state == CONNECTING || _state == CONNECTED; }
  // INITIAL or CLOSED (and no name resolution still owes its callback).
  bool is_dead() override { return (_state == INITIAL || _state == CLOSED) && !_resolve_pending; }

  virtual bool is_readable() { return _state == CONNECTED || _state == LISTENING; }
  virtual bool is_writable() { return _state == CONNECTED || _state == CONNECTING; }
  // Closes the handle (cancelling a name resolution in progress); nothing
  // when already dead or closing.
  virtual void close();
  // An outgoing connect completed.
  virtual void on_connected() {}
  // Bytes arrived; the slice is valid only during the call.
  virtual void on_data(slice<unsigned char> data) {}
  // One write completed.
  virtual void on_sent() {}
  // The handle has closed (the state is still CLOSING during the call).
  virtual void on_closed() {}
  // A client waits on this listening connection: make a connection and
  // accept() it.
  virtual void on_incoming() {}
  // A libuv error code (negative) ended an operation; the connection closes.
  virtual void on_error(int32_t code) {}

  // Connects to host (UTF-8) and port, over TLS when tls. False after a
  // reported start error; otherwise the outcome comes through the callbacks.
  bool connect_tcp(const string& host, int port, bool tls);
  // Listens on host's first IPv4 address and port (0: any free port).
  bool listen_tcp(const string& host, int port, bool tls);
  // Connects to, or listens on, the named pipe `name`: a Unix-domain socket
  // (see pipe_path).
  bool connect_pipe(const string& name);
  bool listen_pipe(const string& name);
  // On a listening connection: takes the waiting client into `client` (a
  // fresh connection on the same dispatcher), which becomes CONNECTED and
  // gets this connection's transport and TLS settings.
  bool accept(pipe_connection* client);
  // Writes bytes, one write in flight at a time; later ones wait in a queue
  // (copied, so the caller's buffer may go at once). The number of bytes
  // accepted: their length, or 0 when the write could not start. Bytes
  // that would leave more than write_queue_limit waiting (a peer that does
  // not read) end the connection with UV_ENOBUFS instead.
  int write(slice<unsigned char> data);
  // The bytes that may wait behind the write in flight.
  size_t write_queue_limit = size_t(64) << 20;

  // Stops taking bytes from the peer (what it sends waits in the kernel's
  // buffers, and then at the peer): a receiver whose deliveries pile up
  // holds the sender back. Nothing on a connection that does not read.
  void pause_reading();
  // Takes bytes again after a pause; a start error ends the connection.
  void resume_reading();
  bool reading_paused() const { return _reading_paused; }

  // The socket path of the named pipe `name`: $XDG_RUNTIME_DIR, "/dravin-"
  // and the name. Without a runtime folder the folder is this user's
  // private one under /tmp (private_folder), so that no other user can
  // take a name first. Empty for a name that holds "/", a path too long
  // for a socket address or a private folder that is refused.
  static string pipe_path(const string& name);
  // The same into `path`: 0, UV_EINVAL for a name that holds "/",
  // UV_ENAMETOOLONG for a path too long for a socket address, or the
  // private folder's error. The empty name gives the folder and prefix
  // every pipe path starts with. Both ends of a pipe compute the same path.
  static int socket_path(const string& name, string& path);
  // This user's private folder under `base`: "dravin-" and the effective
  // user id, made with mode 0700 when absent. 0 when it is a folder (not a
  // link) this user owns that no one else may enter; UV_EACCES for one
  // another user made first, or that is open to others (it is never
  // changed or used then); else the error of making or reading it.
  static int private_folder(const string& base, string& folder);

  int32_t state() const { return _state; }
  int32_t transport_kind() const { return transport; }

  // What a TLS connection trusts (ca_file: the system bundle when empty)
  // and, listening, presents (cert_file, key_file). Set before connecting
  // or listening.
  tls_settings tls_options;

 protected:
  // Stores the state; CONNECTED starts reading.
  void set_state(int32_t st);
  // Calls on_error for a negative code, then close().
  void report_error(int code);
  // Closes the handle whatever the state (CLOSING, then CLOSED in the close
  // callback).
  void close_handle();
  int start_write();

  uv_handle_t* handle_ptr() { return reinterpret_cast<uv_handle_t*>(&_handle); }
  // The stream libuv reads and writes: the TCP handle under a TLS stream.
  uv_stream_t* stream_ptr() {
    return transport == TLS ? reinterpret_cast<uv_stream_t*>(&_handle.tls.tcp)
                            : reinterpret_cast<uv_stream_t*>(&_handle);
  }
  uv_tcp_t* tcp_ptr() { return transport == TLS ? &_handle.tls.tcp : &_handle.tcp; }

  int32_t _state;
  int32_t transport;
  union handle_storage {
    uv_pipe_t pipe;
    uv_tcp_t tcp;
    tls_stream tls;
  } _handle;
  // The name resolution and then the connect use one request record; the
  // writes have their own, because a write may start while a connect is
  // still in flight.
  union request_storage {
    uv_req_t req;
    uv_getaddrinfo_t resolve;
    uv_connect_t connect;
  } _request;
  uv_write_t _write_request;
  array<unsigned char> data_to_write;
  // The bytes of a read that could not use the dispatcher's read space;
  // let go of once handed on.
  array<unsigned char> data_to_read;
  // The read in progress uses the dispatcher's read space.
  bool _shared_read = false;
  // The writes waiting behind the one in flight, first in first out: taking
  // the first costs O(1) (amortised), whatever waits behind it.
  class pending_writes {
   public:
    int size() const { return items.size() - head; }
    size_t bytes() const { return total; }
    void push(array<unsigned char>&& a) {
      total += size_t(a.size());
      items.push(static_cast<array<unsigned char>&&>(a));
    }
    array<unsigned char> pop_front() {
      array<unsigned char> out = static_cast<array<unsigned char>&&>(items[head++]);
      total -= size_t(out.size());
      // the taken front goes once it is half the array: each item moves
      // at most once per halving
      if (head == items.size()) {
        items.clear();
        head = 0;
      } else if (head * 2 >= items.size()) {
        items.remove(0, head);
        head = 0;
      }
      return out;
    }
    void clear() {
      items.clear();
      head = 0;
      total = 0;
    }

   private:
    array<array<unsigned char>> items;
    int head = 0;
    size_t total = 0;
  } write_queue;
  // A name resolution has started and its callback has not come yet.
  bool _resolve_pending = false;
  // Reading is paused (pause_reading); CONNECTED does not start it.
  bool _reading_paused = false;
};

// A connection that frames messages: a 4-byte big-endian payload length N,
// then N payload bytes, packages back to back.
class package_connection : public pipe_connection {
 public:
  // The largest payload accepted either way. A header announcing more ends
  // the connection with UV_EMSGSIZE (the length is never trusted for an
  // allocation).
  static constexpr uint32_t max_package_size = 64u << 20;

  explicit package_connection(dispatch* owner) : pipe_connection(owner) {}

  // Frames and writes one package; true. A payload above the maximum is
  // refused (reported, false).
  bool send_package(slice<unsigned char> payload);

  // One complete package (valid only during the call).
  virtual void on_package(slice<unsigned char> payload) {}
  // A write completed and nothing is left to send.
  virtual void on_drained() {}

 protected:
  void on_data(slice<unsigned char> data) override;
  void on_sent() override;

  array<unsigned char> input;   // received bytes not yet cut into packages
  array<unsigned char> output;  // framed bytes not yet accepted by a write
  bool receiving = false;
  bool output_pending = false;
  bool sent = false;
};

}  // namespace async
}  // namespace tool
