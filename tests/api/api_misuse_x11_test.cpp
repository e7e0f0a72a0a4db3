// The misusing C host (api_misuse_host.c), run in a process of its own per
// way of misuse, on a private X server or with no display at all: each
// answer it prints is the one the header documents, and its standard
// error stays empty under the sanitizers, with the script runtime's leak
// report asked for (DRAVIN_LEAK_REPORT) unless a case says otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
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

  // Runs the host with the arguments (with the display, or without any;
  // with the script runtime's leak report asked for, or not); its answers
  // by name.
  std::map<std::string, long> run(const std::vector<std::string>& args, bool display = true, bool leak_report = true) {
    const char* source = std::getenv("DRAVIN_SOURCE_DIR");
    std::vector<std::string> command{"/usr/bin/env"};
    if (display)
      command.push_back("DISPLAY=" + server->display());
    else
      command.insert(command.end(), {"-u", "DISPLAY"});
    if (leak_report) command.push_back("DRAVIN_LEAK_REPORT=1");
    if (source)
      command.push_back(std::string("LSAN_OPTIONS=suppressions=") + source +
                        "/tests/xgl/lsan.supp:print_suppressions=0");
    command.push_back(MISUSE_HOST);
    command.insert(command.end(), args.begin(), args.end());
    last = dravin_test::run_program(command);
    return dravin_test::named_numbers(last.out);
  }

  struct expected {
    const char* name;
    long value;
  };
  // Every answer of the table is the one given, the run exited 0 and its
  // standard error stayed empty (no sanitizer report, no check reported).
  void expect_answers(const std::map<std::string, long>& got, std::initializer_list<expected> rows) {
    EXPECT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(last.err, "");
    for (const expected& r : rows) {
      const auto at = got.find(r.name);
      ASSERT_TRUE(at != got.end()) << r.name << " was not answered\n" << last.out << last.err;
      EXPECT_EQ(at->second, r.value) << r.name;
    }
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
      {"again", DV_APP_SHUT_DOWN},
      {"run", DV_APP_SHUT_DOWN},
      {"loop_step", DV_APP_SHUT_DOWN},
      {"create_window", 0},
      {"load_html", 0},
      {"get_root", DV_BAD_WINDOW},
      {"window_command", DV_WINDOW_REFUSED},
      {"destroy", DV_WINDOW_REFUSED},
      {"home_url", 0},
      {"window_known", 0},
      {"eval", 0},
      {"eval_null", 0},
      {"call_function", 0},
      {"data_ready", 0},
      {"data_ready_current", 0},
      {"proc", 0},
      {"proc_handled", 0},
      {"window_attach", DV_BAD_WINDOW},
      {"child_count", DV_BAD_HANDLE},
      {"set_text", DV_BAD_HANDLE},
      {"location", DV_BAD_HANDLE},
      {"select", DV_BAD_HANDLE},
      {"select_found", 0},
      {"attach", DV_BAD_HANDLE},
      {"post_event", DV_BAD_HANDLE},
      {"delete", DV_BAD_HANDLE},
      {"create_element", DV_FAILED},
      {"atom", 0},
      {"value_set", DV_VALUE_OK},
      {"set_variable", DV_FAILED},
      {"value_length", 4},
  };
  EXPECT_EQ(a["made"], 1);
  EXPECT_EQ(a["shutdown"], 1);
  EXPECT_EQ(a["unuse"], DV_BAD_HANDLE);
  // The same answers on the thread that ran the loop and on another.
  for (const char* prefix : {"", "worker_"})
    for (const row& r : rows) {
      const std::string name = std::string(prefix) + r.name;
      ASSERT_TRUE(a.count(name)) << name << "\n" << last.out << last.err;
      EXPECT_EQ(a[name], r.expected) << name;
    }
}

// The engine's end asked for while the loop runs, from a timer's handler
// on the loop's thread or from another thread: every window ends on its
// thread all the same, the main one's end ends the loop, and what the
// caller does next is refused.
TEST_F(ApiMisuseHost, TheShutdownAskedForWhileTheLoopRuns) {
  expect_answers(run({"shutdown-inside"}),
                 {{"inner", 1}, {"inner_after", DV_BAD_HANDLE}, {"loop", 0}, {"again", DV_APP_SHUT_DOWN}});
  expect_answers(run({"shutdown-elsewhere"}),
                 {{"inner", 1}, {"inner_after", DV_WINDOW_REFUSED}, {"loop", 0}, {"again", DV_APP_SHUT_DOWN}});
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

// A window ends with the thread that made it: a worker that made one,
// showed it, kept an element and returned left no window behind. The
// window was destroyed on the worker as it ended (its host callback heard
// so), and the calls on it made afterwards answer at once as for a closed
// window, rather than waiting for a thread that is gone; the element the
// host kept lives on in no view, read and let go on the caller's thread.
TEST_F(ApiMisuseHost, AWindowEndsWithItsThread) {
  auto a = run({"ended-worker"});
  expect_answers(a, {{"made", 1},
                     {"destroyed", 1},
                     {"state", DV_WINDOW_REFUSED},
                     {"close", DV_WINDOW_REFUSED},
                     {"child_count", DV_OK},
                     {"unuse", DV_OK},
                     {"shutdown", 1}});
}

// A second thread calls entries of every kind on the main window while
// the main thread's loop runs the page's timer, which reshapes script
// objects all the time: each call is carried to the loop's thread (its
// receivers and enumerators called there), the ones that belong to the
// window's thread alone refuse, and the worker's close ends the loop.
TEST_F(ApiMisuseHost, AWorkerCallsEveryKindOfEntryWhileTheLoopRuns) {
  auto a = run({"worker-calls"});
  const long rounds = a["rounds"];
  ASSERT_GT(rounds, 0) << last.out << last.err;
  expect_answers(a, {{"eval", rounds},
                     {"call_function", rounds},
                     {"variable", rounds},
                     {"set_text", rounds},
                     {"get_text", rounds},
                     {"text_on_main", rounds},
                     {"width", rounds},
                     {"height", rounds},
                     {"matches_on_main", 3 * rounds},
                     {"made", rounds},
                     {"attribute", rounds},
                     {"post_event", rounds},
                     {"proc", 0},
                     {"proc_handled", 0},
                     {"data_ready_current", 0},
                     {"eval_null", 0},
                     {"home_url", 1},
                     {"window_known", 1},
                     {"state", DV_WINDOW_STATE_SHOWN},
                     {"close", 1},
                     {"loop", 0},
                     {"shutdown", 1}});
}

// The main thread carries a method call to a worker's window; its handler
// calls the main window back, whose thread is the one waiting: the inner
// call is refused at once (no deadlock, no 20-second wait) and the outer
// one is answered.
TEST_F(ApiMisuseHost, ACallBackIntoAWaitingThreadIsRefusedAtOnce) {
  auto a = run({"cycle"});
  expect_answers(a, {{"method", DV_OK},
                     {"inner", DV_FAILED},
                     {"inner_on_worker", 1},
                     {"quick", 1},
                     {"close", 1},
                     {"worker_loop", 0},
                     {"shutdown", 1}});
}

// Handlers change what calls them from inside the engine's calls on a
// shown window: drawing handlers detach themselves or delete their
// element, an enumerator deletes what it is handed, a timer's handler
// loads another document in place of its own, and a timer of that
// document closes the window; or the host callback closes it while the
// new document asks for its style sheet, so that the load answers 0.
TEST_F(ApiMisuseHost, CallbacksDetachDeleteReloadAndClose) {
  for (const char* how : {"callbacks", "close-in-load"}) {
    auto a = run({how});
    SCOPED_TRACE(how);
    const bool in_load = std::string(how) == "close-in-load";
    expect_answers(a, {{"detach_self", DV_OK},
                       {"d1_draws_after", 0},
                       {"delete_own", DV_OK},
                       {"enumerated", 3},
                       {"enumerator_deleted", 3},
                       {"reload", in_load ? 0 : 1},
                       {"close", 1},
                       {"loop", 0},
                       {"shutdown", 1}});
  }
}

// A drawing handler destroys its window: the frame ends there, nothing is
// presented to the window that went, and the rest of the paint draws
// nothing (no style of the gone document is looked up).
TEST_F(ApiMisuseHost, ADrawingHandlerClosesItsWindow) {
  auto a = run({"close-in-draw"});
  expect_answers(a, {{"close", 1}, {"loop", 0}, {"shutdown", 1}});
}

// Requests the host keeps (DV_LOAD_DELAYED): one completed from another
// thread while the loop runs, one still kept when the window dies, which
// lets it go (LeakSanitizer sees nothing), so that completing it later
// answers 0.
TEST_F(ApiMisuseHost, DelayedRequestsCompletedElsewhereOrOutlivedByTheirWindow) {
  auto a = run({"delayed"});
  expect_answers(
      a,
      {{"kept_now", 1}, {"kept_later", 1}, {"completed", 1}, {"close", 1}, {"loop", 0}, {"late", 0}, {"shutdown", 1}});
}

// A creation the host's delegate refuses, and a child's parent that names
// no X window, answer null without any line on standard error: neither is
// a fault of the engine's.
TEST_F(ApiMisuseHost, CreationsTheHostRefusesAreNoEngineFault) {
  auto a = run({"refused-create"});
  EXPECT_EQ(last.err, "") << "the refusal was reported as the engine's failure";
  expect_answers(a, {{"refused", 0}, {"no_parent", 0}, {"after", 1}, {"shutdown", 1}});
}

// A host that exits with its window open and the engine not ended prints
// no leak report, unless it asks for one.
TEST_F(ApiMisuseHost, LeakReportsOnlyWhenAskedFor) {
  auto a = run({"open-exit"}, true, false);
  EXPECT_EQ(a["call"], 1);
  EXPECT_EQ(last.status, 0) << last.err;
  for (const char* line : {"Object leaks", "Atom leaks", "Memory leak"})
    EXPECT_EQ(last.err.find(line), std::string::npos) << last.err;
  run({"open-exit"});
  EXPECT_NE(last.err.find("Object leaks"), std::string::npos) << "the report asked for: " << last.err;
}

// Exceptions out of a C++ host's procedures (element procedure, host
// callback, comparator, enumerator, native function, window delegate) end
// at the engine's edge: each call is a failed one (not handled, undefined,
// the walk stopped) and the host's debug output names it; the engine goes
// on.
TEST_F(ApiMisuseHost, ExceptionsEndAtTheEdge) {
  auto a = run({"throw"});
  expect_answers(a, {{"load", 1},
                     {"send_event", DV_OK},
                     {"send_handled", 0},
                     {"method", DV_NOT_HANDLED},
                     {"xcall_refused", 1},
                     {"sort", DV_OK},
                     {"select", DV_OK},
                     {"select_calls", 1},
                     {"set_variable", DV_OK},
                     {"native_undefined", 1},
                     {"after", 1},
                     {"reported_handler", 1},
                     {"reported_callback", 1},
                     {"reported_comparator", 1},
                     {"reported_enumerator", 1},
                     {"reported_function", 1},
                     {"delegate_window", 1},
                     {"delegate_load", 1},
                     {"reported_delegate", 1},
                     {"shutdown", 1}});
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
