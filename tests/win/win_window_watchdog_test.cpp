// Scripts that never return, in a window of the no-display process: the
// runtime's watchdog stops one that runs past the limit while input or a
// close request waits in the window's queue (scripts that each stay within
// it are left alone, however many run back to back), and a close request
// that had to stop a script closes the window whatever the document
// answers.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/base/html_engine_options.h"
#include "engine/html/dom/html_document.h"
#include "tests/support/script_window.h"

namespace {

class ScriptWatchdog : public dravin_test::script_host_test {
 protected:
  void SetUp() override {
    html::options().script_time_limit_ms.store(100);
    // the document refuses every close it is asked about
    open_host("<html><body>host<script>document.on('closerequest', e => true)</script></body></html>");
  }
  void TearDown() override {
    html::options().script_time_limit_ms.store(5000);
    dravin_test::script_host_test::TearDown();
  }
  void drain() { dravin_test::drain_messages(std::chrono::milliseconds(20)); }
  // The completion value of the script; for one that failed, the text of
  // its exception.
  std::string run(const std::string& code) { return dravin_test::eval_in(host, code); }
  static constexpr const char* stopped = "interrupted\n    at <script> (<eval>:1)\n";
};

// A control: the document's refusal holds when no script had to be stopped.
TEST_F(ScriptWatchdog, TheDocumentMayRefuseAnOrdinaryClose) {
  PostMessageW(host->handle(), WM_CLOSE, 0, 0);
  drain();
  EXPECT_NE(host->handle(), nullptr);
}

// Long scripts that nobody waits on run to their end, past the limit.
TEST_F(ScriptWatchdog, NothingWaitsTheScriptRunsOn) {
  drain();
  EXPECT_EQ(run("const t = Date.now(); while (Date.now() - t < 400) {} 'done'"), "done");
  // a mouse move is no input that waits on the script
  PostMessageW(host->handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(run("const u = Date.now(); while (Date.now() - u < 300) {} 'done again'"), "done again");
}

// A key press or a button press waits: the script is stopped, uncatchably,
// and the window lives on.
TEST_F(ScriptWatchdog, InputWaitsTheScriptIsStopped) {
  for (const UINT press : {UINT(WM_KEYDOWN), UINT(WM_LBUTTONDOWN)}) {
    drain();
    PostMessageW(host->handle(), press, 'A', 0);
    EXPECT_EQ(run("try { while (true) {} } catch (e) { 'caught' }"), stopped) << "no catch sees it: " << press;
    EXPECT_EQ(run("1 + 1"), "2") << "the next script runs: " << press;
    drain();
    EXPECT_NE(host->handle(), nullptr) << press;
  }
}

// One script's run is judged, not the queue's: scripts that each stay
// within the limit run to their end one after the other while a key
// waits, though together they keep the queue waiting far past it; a
// single one that runs past it is still stopped.
TEST_F(ScriptWatchdog, ScriptsWithinTheLimitRunOnOneAfterTheOther) {
  drain();
  PostMessageW(host->handle(), WM_KEYDOWN, 'A', 0);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(run("{ const t = Date.now(); while (Date.now() - t < 60) {} } 'done'"), "done") << "script " << i;
  EXPECT_EQ(run("while (true) {}"), stopped);
  drain();
}

// A close request waits: the script is stopped and the window closes,
// though its document refuses.
TEST_F(ScriptWatchdog, ACloseRequestEndsTheScriptAndTheWindow) {
  drain();
  PostMessageW(host->handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(run("while (true) {}"), stopped);
  EXPECT_TRUE(host->stop_flag) << "the document's other scripts do not run";
  drain();
  EXPECT_EQ(host->handle(), nullptr);
}

// The limit is a setting: 0 turns the watchdog off.
TEST_F(ScriptWatchdog, ALimitOfZeroLeavesScriptsAlone) {
  html::options().script_time_limit_ms.store(0);
  drain();
  PostMessageW(host->handle(), WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(run("const t = Date.now(); while (Date.now() - t < 300) {} 'done'"), "done");
  drain();
}

}  // namespace
