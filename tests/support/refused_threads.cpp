/*
 * Stands in for pthread_create: while the scope counter is above zero a call is counted and fails,
 * otherwise it goes to the definition dlsym finds next.
 */
#include "tests/support/refused_threads.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>

namespace {

// A count rather than a flag, so scopes can nest: with two alive and one ended it is 1, and
// refusal goes on.
std::atomic<int> refusing_scopes{0};
std::atomic<int> threads_refused{0};

using pthread_create_fn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

pthread_create_fn next_pthread_create() {
  static const pthread_create_fn next = reinterpret_cast<pthread_create_fn>(dlsym(RTLD_NEXT, "pthread_create"));
  return next;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) noexcept {
  if (refusing_scopes.load() > 0) {
    threads_refused.fetch_add(1);
    return EAGAIN;
  }
  const pthread_create_fn next = next_pthread_create();
  // With no next definition the call fails too, instead of going through a null pointer.
  return next ? next(thread, attr, start, arg) : EAGAIN;
}

namespace dravin_test {

refuse_threads::refuse_threads() {
  next_pthread_create();  // bound before any refusal
  threads_refused.store(0);
  refusing_scopes.fetch_add(1);
}

refuse_threads::~refuse_threads() { refusing_scopes.fetch_sub(1); }

int refuse_threads::refused() const { return threads_refused.load(); }

}  // namespace dravin_test
