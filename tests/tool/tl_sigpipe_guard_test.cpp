// The SIGPIPE guard: inside it a write to a pipe whose reader has gone
// answers EPIPE and leaves no signal behind; the thread's mask and a
// SIGPIPE pending from before are as they were once it ends.
#include "engine/tool/tl_sigpipe_guard.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/default_sigpipe.h"

namespace {

bool pipe_pending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

bool pipe_blocked() {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, SIGPIPE) == 1;
}

// A write into a pipe whose read end is closed: its result and errno.
int write_to_a_gone_reader(int& error) {
  int fds[2];
  if (pipe(fds) != 0) return -2;
  close(fds[0]);
  const int n = int(write(fds[1], "x", 1));
  error = errno;
  close(fds[1]);
  return n;
}

void block_pipe(bool on) {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGPIPE);
  pthread_sigmask(on ? SIG_BLOCK : SIG_UNBLOCK, &s, nullptr);
}

TEST(SigpipeGuard, AWriteToAGoneReaderFailsWithEpipeAndLeavesNoSignal) {
  const dravin_test::default_sigpipe dfl;
  int error = 0;
  {
    const tool::sigpipe_guard outer;
    {
      const tool::sigpipe_guard inner;  // nested: the outer one restores
      EXPECT_EQ(write_to_a_gone_reader(error), -1);
      EXPECT_EQ(error, EPIPE);
    }
    EXPECT_TRUE(pipe_blocked()) << "the inner guard left the outer one's mask";
  }
  EXPECT_FALSE(pipe_pending());
  EXPECT_FALSE(pipe_blocked());
}

TEST(SigpipeGuard, WhatTheThreadHadBeforeStaysAsItWas) {
  const dravin_test::default_sigpipe dfl;
  struct {
    const char* name;
    bool blocked_before, pending_before;
  } cases[] = {
      {"blocked by the thread", true, false},
      {"blocked and pending", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    block_pipe(c.blocked_before);
    if (c.pending_before) pthread_kill(pthread_self(), SIGPIPE);
    int error = 0;
    {
      const tool::sigpipe_guard guard;
      EXPECT_EQ(write_to_a_gone_reader(error), -1);
      EXPECT_EQ(error, EPIPE);
    }
    EXPECT_EQ(pipe_blocked(), c.blocked_before);
    EXPECT_EQ(pipe_pending(), c.pending_before);
    if (pipe_pending()) {
      sigset_t s;
      sigemptyset(&s);
      sigaddset(&s, SIGPIPE);
      int taken = 0;
      sigwait(&s, &taken);
    }
    block_pipe(false);
  }
}

}  // namespace
