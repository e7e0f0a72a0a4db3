// Test support: SIGPIPE at its default disposition for a scope, so that a
// write to a pipe or socket whose reader has gone, made anywhere without
// the engine's guard, ends the test program (and fails the test) the way
// it would end a host that leaves the signal alone.
#pragma once

#include <signal.h>

namespace dravin_test {

class default_sigpipe {
 public:
  default_sigpipe() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGPIPE, &dfl, &_old);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &pipe, &_old_mask);
  }
  ~default_sigpipe() {
    sigaction(SIGPIPE, &_old, nullptr);
    pthread_sigmask(SIG_SETMASK, &_old_mask, nullptr);
  }
  default_sigpipe(const default_sigpipe&) = delete;
  default_sigpipe& operator=(const default_sigpipe&) = delete;

 private:
  struct sigaction _old {};
  sigset_t _old_mask{};
};

}  // namespace dravin_test
