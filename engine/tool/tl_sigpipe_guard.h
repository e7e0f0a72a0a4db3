// tool::sigpipe_guard: the engine's writes to pipes and sockets fail with
// EPIPE when the reader has gone, instead of ending the process with
// SIGPIPE - without touching the process's signal dispositions, which are
// the host's.
//
// For its scope a guard blocks SIGPIPE in the calling thread (the kernel
// raises the signal of a failed write in the thread that wrote, so the
// write then answers EPIPE and the signal waits, blocked); on leaving, it
// takes a SIGPIPE that became pending during the scope and puts the
// thread's mask back as it was. A SIGPIPE already pending when the scope
// began stays pending, and a thread that blocks SIGPIPE itself keeps its
// mask (only what the scope raised is taken).
//
// Invariants: scopes nest (a thread-local depth; only the outermost one
// changes and restores the mask); a guard stays on the thread that made it.
// Cost: three system calls for an outermost scope, none for a nested one.
// Misuse: a SIGPIPE sent to the process from outside while a scope is open
// may be taken with the thread's own; libuv's writes and any write(2) or
// send(2) made inside the scope are covered, nothing outside it.
#pragma once

#include <signal.h>

namespace tool {

class sigpipe_guard {
 public:
  sigpipe_guard();
  ~sigpipe_guard();
  sigpipe_guard(const sigpipe_guard&) = delete;
  sigpipe_guard& operator=(const sigpipe_guard&) = delete;

 private:
  sigset_t _saved;
  bool _outermost = false;
  bool _was_blocked = false;
  bool _was_pending = false;
};

}  // namespace tool
