// The utility library's lock: a recursive mutex over libuv, a scoped guard,
// and the one process-wide instance that subsystems take around their shared
// state.
#pragma once

#include <cstddef>

namespace tool {

// A recursive mutex: the thread that holds it may lock it again; every lock
// is matched by one unlock on the same thread.
class mutex {
 public:
  mutex();
  ~mutex();
  mutex(const mutex&) = delete;
  mutex& operator=(const mutex&) = delete;

  void lock();
  void unlock();

 private:
  // Storage of the libuv mutex (uv_mutex_t), kept opaque so that this header
  // does not pull in the libuv headers; its size is checked where it is used.
  alignas(8) unsigned char _m[64];
};

// Locks a mutex for its own lifetime; unlocks on every way out of the scope.
class mutex_guard {
 public:
  explicit mutex_guard(mutex* m) : _m(m) { _m->lock(); }
  ~mutex_guard() { _m->unlock(); }
  mutex_guard(const mutex_guard&) = delete;
  mutex_guard& operator=(const mutex_guard&) = delete;

 private:
  mutex* _m;
};

// The process-wide lock. Built on first use, so static initialisers may take
// it, and never destroyed, so exit-time destructors may take it too.
mutex& global_mutex();

}  // namespace tool
