/*
 * Implements a recursive lock over a libuv mutex kept in raw bytes, and builds the shared instance
 * in static storage on first use.
 */
#include "engine/tool/tl_util.h"

#include <uv.h>

#include <cstdlib>
#include <new>

namespace tool {

static_assert(sizeof(uv_mutex_t) <= 64 && alignof(uv_mutex_t) <= 8, "tool::mutex storage too small");

static uv_mutex_t* as_uv(unsigned char* storage) { return reinterpret_cast<uv_mutex_t*>(storage); }

mutex::mutex() {
  if (uv_mutex_init_recursive(as_uv(_m)) != 0) std::abort();  // no lock to run without
}
mutex::~mutex() { uv_mutex_destroy(as_uv(_m)); }
void mutex::lock() { uv_mutex_lock(as_uv(_m)); }
void mutex::unlock() { uv_mutex_unlock(as_uv(_m)); }

mutex& global_mutex() {
  alignas(mutex) static unsigned char storage[sizeof(mutex)];
  // Only this pointer is a static object, so no destructor is registered for the mutex.
  static mutex* instance = ::new (storage) mutex();
  return *instance;
}

}  // namespace tool
