// The abort-signal handler: raising SIGABRT while it is installed returns
// to the caller without output and without touching any state.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include "host/dvapp_signal.h"

namespace {

TEST(AbortSignalHandler, RaisingAbortReturnsWithTheHandlerInstalled) {
  dravin::install_abort_signal_handler();
  ASSERT_EQ(std::signal(SIGABRT, dravin::abort_signal_handler), &dravin::abort_signal_handler);
  int errno_before = errno;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(std::raise(SIGABRT), 0);  // the process survives: the handler returned
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(errno, errno_before);
  std::signal(SIGABRT, SIG_DFL);
}

}  // namespace
