// Kernel events: manual and automatic reset, waits with and without a time
// limit, a waiter released from another thread, and handles that are no
// event.
#include "platform/kernel/pl_event.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(KernelEvents, ResetKindsAndWaits) {
  struct row {
    BOOL manual, initially;
    DWORD first, second;
    const char* why;
  };
  const row rows[] = {
      {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT, "an automatic event releases one wait, then is reset"},
      {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0, "a manual event stays signalled"},
      {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT, "not signalled: both waits time out"},
  };
  for (const row& r : rows) {
    HANDLE e = CreateEventW(nullptr, r.manual, r.initially, nullptr);
    ASSERT_NE(e, nullptr);
    // A limit of 0 only polls. For an automatic event a successful poll also consumes the signal,
    // so the next wait times out.
    EXPECT_EQ(WaitForSingleObjectEx(e, 0, FALSE), r.first) << r.why;
    EXPECT_EQ(WaitForSingleObjectEx(e, 10, FALSE), r.second) << r.why;
    // Matters for the manual row, which is still signalled here; the other two are already reset.
    EXPECT_TRUE(ResetEvent(e));
    EXPECT_EQ(WaitForSingleObjectEx(e, 0, FALSE), DWORD(WAIT_TIMEOUT)) << r.why;
    EXPECT_TRUE(CloseHandle(e));
  }
}

TEST(KernelEvents, AnotherThreadReleasesAnEndlessWait) {
  HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // The signal may come before or after the wait begins. The event stays set until a wait takes
  // it, so either order ends the wait.
  std::thread setter([e] { SetEvent(e); });
  EXPECT_EQ(WaitForSingleObjectEx(e, INFINITE, FALSE), WAIT_OBJECT_0);
  // Joined before closing, so the handle is not closed while the setter may still be using it.
  setter.join();
  CloseHandle(e);
}

TEST(KernelEvents, HandlesThatAreNoEvent) {
  // The address of a plain int is non-null but was never handed out by CreateEventW, so each call
  // has to refuse it.
  int not_an_event = 0;
  EXPECT_FALSE(SetEvent(&not_an_event));
  EXPECT_FALSE(ResetEvent(nullptr));
  EXPECT_EQ(WaitForSingleObjectEx(&not_an_event, 0, FALSE), WAIT_FAILED);
  EXPECT_FALSE(CloseHandle(&not_an_event));
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_TRUE(CloseHandle(e));
  EXPECT_FALSE(CloseHandle(e)) << "closed once only";
  EXPECT_FALSE(SetEvent(e));
}

}  // namespace
