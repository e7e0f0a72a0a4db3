// Test support: a thread the system refuses, on purpose. While a
// refuse_threads scope is alive, every pthread_create of the process (so
// every std::thread, std::async and detached worker) fails with EAGAIN, as
// it does when the process or its user is at the thread limit or there is
// no memory for a stack. The test program links refused_threads.cpp,
// whose pthread_create stands in front of the C library's (it hands every
// other call on to the next definition, the sanitizer's or the library's).
//
// Misuse: a scope refuses the threads of the whole process, the test's
// own helpers' among them; keep it around the call under test only.
#pragma once

#include <atomic>

namespace dravin_test {

class refuse_threads {
 public:
  refuse_threads();
  ~refuse_threads();
  refuse_threads(const refuse_threads&) = delete;
  refuse_threads& operator=(const refuse_threads&) = delete;

  // The threads refused since the scope began.
  int refused() const;
};

}  // namespace dravin_test
