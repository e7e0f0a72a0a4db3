// The misusing C host (api_misuse_host.c), run in a process of its own per
// way of misuse, on a private X server or with no display at all: each
// answer it prints is the one the header documents, and its standard
// error stays empty under the sanitizers, with the script runtime's leak
// report asked for (DRAVIN_LEAK_REPORT).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "sdk/include/dravin_api.h"
#include "tests/support/files.h"
#include "tests/support/programs.h"
#include "tests/support/xvfb_server.h"

namespace {

class ApiMisuseHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new dravin_test::xvfb_server(320, 240);
    std::atexit([] { delete server; });
  }
  void SetUp() override {
    if (server->display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
  }

  // Runs the host with the arguments (with the display, or without any);
  // its answers by name.
  std::map<std::string, long> run(const std::vector<std::string>& args, bool display = true) {
    const char* source = std::getenv("DRAVIN_SOURCE_DIR");
    std::vector<std::string> command{"/usr/bin/env"};
    if (display)
      command.push_back("DISPLAY=" + server->display());
    else
      command.insert(command.end(), {"-u", "DISPLAY"});
    command.push_back("DRAVIN_LEAK_REPORT=1");
    if (source)
      command.push_back(std::string("LSAN_OPTIONS=suppressions=") + source +
                        "/tests/xgl/lsan.supp:print_suppressions=0");
    command.push_back(MISUSE_HOST);
    command.insert(command.end(), args.begin(), args.end());
    last = dravin_test::run_program(command);
    std::map<std::string, long> answers;
    size_t at = 0;
    while (at < last.out.size()) {
      const size_t end = last.out.find('\n', at);
      const std::string line = last.out.substr(at, end == std::string::npos ? std::string::npos : end - at);
      const size_t eq = line.find('=');
      if (eq != std::string::npos) answers[line.substr(0, eq)] = std::stol(line.substr(eq + 1));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return answers;
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  dravin_test::program_run last;
};

TEST_F(ApiMisuseHost, NoDisplayGivesNoWindowUnlessAHeadlessOneIsAsked) {
  auto a = run({"nodisplay"}, false);
  EXPECT_EQ(last.status, 0) << last.err;
  EXPECT_EQ(last.err, "");
  EXPECT_EQ(a["plain"], 0) << "a window no one can see, made without asking";
  EXPECT_EQ(a["headless"], 1);
  EXPECT_EQ(a["shutdown"], 1);
}

TEST_F(ApiMisuseHost, CallsAfterTheShutdownAnswerTheirFailure) {
  auto a = run({"shutdown"}, false);
  EXPECT_EQ(last.status, 0) << last.err;
  EXPECT_EQ(last.err, "") << "no leak report, no check reported";
  struct row {
    const char* name;
    long expected;
  } rows[] = {
      {"made", 1},
      {"shutdown", 1},
      {"again", DV_APP_SHUT_DOWN},
      {"run", DV_APP_SHUT_DOWN},
      {"create_window", 0},
      {"load_html", 0},
      {"get_root", DV_BAD_WINDOW},
      {"window_command", DV_WINDOW_REFUSED},
      {"child_count", DV_BAD_HANDLE},
      {"set_text", DV_BAD_HANDLE},
      {"unuse", DV_BAD_HANDLE},
      {"create_element", DV_FAILED},
      {"atom", 0},
      {"value_set", DV_VALUE_OK},
      {"set_variable", DV_FAILED},
      {"value_length", 4},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(a.count(r.name)) << r.name << "\n" << last.out << last.err;
    EXPECT_EQ(a[r.name], r.expected) << r.name;
  }
}

TEST_F(ApiMisuseHost, AWorkerClosesTheWindowTheMainThreadRuns) {
  auto a = run({"worker-close"});
  EXPECT_EQ(last.status, 0) << last.err;
  EXPECT_EQ(last.err, "");
  EXPECT_EQ(a["worker"], 1) << "the close was carried to the window's thread";
  EXPECT_EQ(a["loop"], 0) << "the main window's end ends the loop";
  EXPECT_EQ(a["shutdown"], 1);
}

TEST_F(ApiMisuseHost, TheMainThreadClosesAWindowAWorkerRuns) {
  auto a = run({"close-worker"});
  EXPECT_EQ(last.status, 0) << last.err;
  EXPECT_EQ(last.err, "");
  EXPECT_EQ(a["close"], 1);
  EXPECT_EQ(a["worker_loop"], 0);
  EXPECT_EQ(a["shutdown"], 1);
}

TEST_F(ApiMisuseHost, AStartScriptImportsBesideItAndAnErrorFailsTheRun) {
  const std::string dir = dravin_test::temp_dir("api_misuse_scripts");
  std::ofstream(dir + "/lib.js") << "export const twice = (x) => 2 * x;\n";
  std::ofstream(dir + "/main.js") << "import { twice } from './lib.js';\n"
                                     "if (twice(21) !== 42) throw new Error('wrong');\n";
  std::ofstream(dir + "/throws.js") << "throw new Error('at the start');\n";
  auto a = run({"script", dir}, false);
  EXPECT_EQ(last.status, 0) << last.err;
  EXPECT_EQ(a["imports"], 0) << last.err;
  EXPECT_NE(a["throws"], 0) << "an uncaught error at the start fails the run";
  EXPECT_NE(last.err.find("at the start"), std::string::npos) << "the error is reported: " << last.err;
  EXPECT_EQ(last.err.find("Unknown module"), std::string::npos) << last.err;
  EXPECT_EQ(a["shutdown"], 1);
}

}  // namespace
