// Windows on several threads at once: the C host api_threads_host.c, run
// in a process of its own on a private X server, starts eight threads
// together, each making a window, loading its page and running its loop,
// every tick of every page painting and calling the host, whose native
// function calls both neighbour windows on their threads; once every
// window has made its rounds every second thread quits its loop and
// returns with its window open, then the main thread ends the engine
// while the other pages still call each other. Every round's calls were
// answered rightly (a refused call is allowed, a wrong answer is not),
// every window painted, the quitting loops ended with their code and their
// windows with their threads, the other loops with their windows, the end
// answered 1 and the host exited 0 with nothing on its standard error:
// under the sanitizers any report of a use of shared state lands there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "sdk/include/dravin_api.h"
#include "tests/support/programs.h"
#include "tests/support/xvfb_server.h"

namespace {

constexpr int threads = 8, rounds = 12;

class ApiThreadsHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new dravin_test::xvfb_server(640, 480);
    std::atexit([] { delete server; });
  }
  void SetUp() override {
    if (server->display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
  }

  // The host's answers by name.
  std::map<std::string, long> run() {
    const char* source = std::getenv("DRAVIN_SOURCE_DIR");
    std::vector<std::string> command{"/usr/bin/env", "DISPLAY=" + server->display()};
    if (source)
      command.push_back(std::string("LSAN_OPTIONS=suppressions=") + source +
                        "/tests/xgl/lsan.supp:print_suppressions=0");
    command.insert(command.end(), {THREADS_HOST, std::to_string(threads), std::to_string(rounds)});
    last = dravin_test::run_program(command);
    return dravin_test::named_numbers(last.out);
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  dravin_test::program_run last;
};

TEST_F(ApiThreadsHost, EightWindowsOnEightThreadsCallEachOtherAndEndTogether) {
  auto a = run();
  EXPECT_EQ(last.status, 0) << last.err;
  EXPECT_EQ(last.err, "");
  EXPECT_EQ(a["made"], threads) << last.out;
  for (int i = 0; i < threads; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(a["rounds" + n], rounds) << "window " << n;
    EXPECT_EQ(a["drawn" + n], 1) << "window " << n << " was never painted";
    if (i % 2) {
      EXPECT_EQ(a["run" + n], 7) << "window " << n << "'s loop did not end by its quit";
      EXPECT_EQ(a["gone" + n], DV_WINDOW_REFUSED) << "window " << n << " outlived its thread";
    } else {
      EXPECT_EQ(a["run" + n], 0) << "window " << n << "'s loop did not end with its window";
    }
  }
  EXPECT_EQ(a["shutdown"], 1);
  EXPECT_EQ(a["wrong"], 0) << "a carried call answered what it should not";
  EXPECT_EQ(a["ended"], threads);
}

}  // namespace
