// Test support for tests of real windows: running the thread's message
// queue until a condition holds, and running xdotool (the test fails when
// it is missing or fails).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/window/pl_window.h"
#include "tests/support/programs.h"

namespace dravin_test {

// Takes and dispatches messages as the engine's loop does (the thread's
// message filter first: a message it uses up is dropped) until `done`
// answers true (true) or the time passes (false).
template <class F> bool pump_until(F done, std::chrono::milliseconds limit = std::chrono::seconds(2)) {
  auto end = std::chrono::steady_clock::now() + limit;
  MSG m;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (CallMsgFilterW(&m, 0)) continue;
      TranslateMessage(&m);
      DispatchMessageW(&m);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 16, QS_ALLEVENTS);
    }
  }
  return true;
}

inline void xdotool(std::vector<std::string> args) {
  std::string tool = find_program("xdotool");
  ASSERT_FALSE(tool.empty()) << "xdotool is not installed";
  args.insert(args.begin(), tool);
  auto run = run_program(args);
  ASSERT_EQ(run.status, 0) << run.err;
}

}  // namespace dravin_test
