// tool::thread_slot<T>: a per-thread pointer slot.
//
// One thread-local storage key (a 32-bit word) holds a T* for each thread; a
// thread that never stored a pointer reads null. The slot never owns, copies
// or deletes the object it points to. Slots are process-wide globals made by
// the start-up initialisers and destroyed at exit.
//
// When no key can be had at construction the slot stays unusable: get()
// answers null and set() stores nothing. Destruction frees the key (a failed
// release aborts the process) and marks the word with no_key, after which
// the slot behaves like an unusable one.
#pragma once

#include <cstdint>

namespace tool {

namespace detail {
inline constexpr uint32_t no_thread_key = 0xFFFFFFFFu;
// The thread-key primitives (libuv's thread keys), kept out of this header
// so that it does not pull in the libuv headers.
uint32_t thread_key_create();          // no_thread_key when none is left
void thread_key_delete(uint32_t key);  // aborts when the release fails
void* thread_key_get(uint32_t key);
void thread_key_set(uint32_t key, void* p);
}  // namespace detail

template <class T> class thread_slot {
 public:
  thread_slot() : _key(detail::thread_key_create()) {}
  ~thread_slot() {
    if (_key != detail::no_thread_key) detail::thread_key_delete(_key);
    _key = detail::no_thread_key;
  }
  thread_slot(const thread_slot&) = delete;
  thread_slot& operator=(const thread_slot&) = delete;

  // The calling thread's pointer, or null.
  T* get() const {
    if (_key == detail::no_thread_key) return nullptr;
    return static_cast<T*>(detail::thread_key_get(_key));
  }
  // Stores the calling thread's pointer (null clears it).
  void set(T* p) {
    if (_key != detail::no_thread_key) detail::thread_key_set(_key, const_cast<void*>(static_cast<const void*>(p)));
  }
  bool is_usable() const { return _key != detail::no_thread_key; }

 private:
  uint32_t _key;
};

}  // namespace tool
