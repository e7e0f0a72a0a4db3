/*
 * Blocks SIGPIPE when a thread's outermost guard opens and, when that guard closes, discards a
 * newly pending one before restoring the mask.
 */
#include "engine/tool/tl_sigpipe_guard.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace tool {

namespace {

thread_local int guard_depth = 0;

sigset_t pipe_set() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGPIPE);
  return s;
}

bool pipe_pending() {
  sigset_t pending;
  sigemptyset(&pending);
  return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

sigpipe_guard::sigpipe_guard() {
  sigemptyset(&_saved);
  // A nested guard leaves _outermost false, so its destructor only lowers the depth.
  if (guard_depth++ > 0) return;
  _outermost = true;
  const sigset_t pipe = pipe_set();
  pthread_sigmask(SIG_BLOCK, &pipe, &_saved);
  _was_blocked = sigismember(&_saved, SIGPIPE) == 1;
  _was_pending = pipe_pending();
}

sigpipe_guard::~sigpipe_guard() {
  --guard_depth;
  if (!_outermost) return;
  // This has to precede the unblocking below, which would otherwise deliver the signal.
  if (!_was_pending && pipe_pending()) {
    const sigset_t pipe = pipe_set();
    // A zero timeout polls instead of waiting.
    const timespec now{0, 0};
    while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  if (!_was_blocked) pthread_sigmask(SIG_SETMASK, &_saved, nullptr);
}

}  // namespace tool
