// Window.addHotKeyHandler, removeHotKeyHandler, focus, focusable and
// elementAt on a headless window: combination texts and their errors, ids,
// bindings dropped by a handler's false with their key released, focus
// reading and moving, and the element under a point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/behaviors/html_ext_ctl.h"
#include "engine/win/win_window.h"
#include "sdk/include/dravin_behaviors.h"
#include "tests/support/script_window.h"

namespace {

class ScriptInteraction : public dravin_test::script_host_test {};

// A native window handler of the host's: it records the scripting calls it
// is asked and takes the one name it answers, with the sum of the
// arguments.
struct host_calls {
  std::vector<std::string>* asked;
  const char* who;
  const char* answers;
};

uint32_t host_call_proc(void* tag, DV_HELEMENT, uint32_t group, void* params) {
  auto* h = static_cast<host_calls*>(tag);
  if (group != DV_HANDLE_SCRIPTING_CALL) return 0;
  auto* call = static_cast<dv_scripting_call_params*>(params);
  h->asked->push_back(std::string(h->who) + ":" + call->name + "/" + std::to_string(call->argc));
  if (std::string(call->name) != h->answers) return 0;
  int sum = 0;
  // The table's values are the engine's own.
  const auto* args = reinterpret_cast<const tool::value*>(call->argv);
  for (uint32_t i = 0; i < call->argc; ++i) sum += args[i].get_int(0);
  *reinterpret_cast<tool::value*>(&call->result) = tool::value(sum);
  return 1;
}

TEST_F(ScriptInteraction, HotKeyCombinations) {
  open_host("<html><body></body></html>");
  const struct {
    const char* call;
    const char* result;
  } rows[] = {
      {"Window.this.addHotKeyHandler('Ctrl+Shift+KeyA', () => 1)", "1"},
      {"Window.this.addHotKeyHandler('F9', () => 1)", "2"},
      {"Window.this.addHotKeyHandler('Alt+keyc', () => 1)", "3"},  // key names ignore case
      // the system refuses a combination already taken; the id is used up
      {"Window.this.addHotKeyHandler('F9', () => 1)", "throw: TypeError: hotkey rejected"},
      {"Window.this.addHotKeyHandler('ctrl+KeyA', () => 1)", "throw: TypeError: modifier name not recognized"},
      {"Window.this.addHotKeyHandler('Ctrl+NoSuchKey', () => 1)", "throw: TypeError: key name not recognized"},
      {"Window.this.addHotKeyHandler('', () => 1)", "throw: TypeError: key name not recognized"},
      {"Window.this.addHotKeyHandler('KeyB', 5)", "throw: TypeError: callback function"},
      {"Window.this.removeHotKeyHandler(2)", "true"},
      {"Window.this.removeHotKeyHandler(2)", "false"},
      {"Window.this.removeHotKeyHandler(77)", "false"},
  };
  for (const auto& r : rows) {
    const std::string got = dravin_test::eval_in(
        host, std::string("(() => { try { return String(") + r.call + ") } catch (e) { return 'throw: ' + e } })()");
    EXPECT_EQ(got, r.result) << r.call;
  }
  // a handler that answers false runs once and lets its binding go
  EXPECT_EQ(dravin_test::eval_in(host,
                                 "globalThis.runs = 0; Window.this.addHotKeyHandler('F10', () => { ++runs; "
                                 "return false })"),
            "5");
  host->handle_hotkey(5);
  host->handle_hotkey(5);
  EXPECT_EQ(dravin_test::eval_in(host, "runs + ' ' + Window.this.removeHotKeyHandler(5)"), "1 false");
  EXPECT_EQ(host->find_hotkey(5), nullptr);
  // its key was released: the same combination binds again
  EXPECT_EQ(dravin_test::eval_in(host, "Window.this.addHotKeyHandler('F10', () => 1)"), "6");
  EXPECT_NE(host->find_hotkey(1), nullptr);
}

TEST_F(ScriptInteraction, FocusAndElementAt) {
  open_host(
      "<html><body style='margin:0'><button id=a style='width:100px;height:30px'>a</button>"
      "<button id=b style='width:100px;height:30px'>b</button></body></html>");
  dravin_test::drain_messages(std::chrono::milliseconds(50));
  host->commit_updates(true);
  const struct {
    const char* call;
    const char* result;
  } rows[] = {
      {"String(Window.this.focus)", "null"},
      {"Window.this.focusable('first').id", "a"},
      {"Window.this.focusable('last').id", "b"},
      {"Window.this.focusable('next', document.$('#a')).id", "b"},
      {"(Window.this.focus = document.$('#b'), Window.this.focus.id)", "b"},
      {"(Window.this.focus = null, String(Window.this.focus))", "null"},
      {"Window.this.focusable('sideways')", "throw: TypeError: unknown command"},
      {"Window.this.focusable('next', 5)", "throw: TypeError: Element expected"},
      {"Window.elementAt(10, 10) instanceof Element", "true"},
      {"Window.performDrag", "undefined"},
      {"String(Window.this.performDrag({text: 'x'}, 'copy', 5))", "null"},
  };
  for (const auto& r : rows) {
    const std::string got = dravin_test::eval_in(
        host, std::string("(() => { try { return String(") + r.call + ") } catch (e) { return 'throw: ' + e } })()");
    EXPECT_EQ(got, r.result) << r.call;
  }
}

// "xcall" offers its named call to the window's native handlers that
// subscribe to scripting calls, in turn; the first that takes it gives the
// result, and a name none takes is a TypeError naming it.
TEST_F(ScriptInteraction, XcallAsksTheWindowsHandlersInTurn) {
  open_host("<html><body></body></html>");
  std::vector<std::string> asked;
  host_calls deaf{&asked, "deaf", "sum"}, first{&asked, "first", "sum"}, second{&asked, "second", "total"};
  host->attach_window_behavior(new html::ext_ctl(host_call_proc, &deaf, DV_HANDLE_BEHAVIOR_EVENT));
  host->attach_window_behavior(new html::ext_ctl(host_call_proc, &first, DV_HANDLE_SCRIPTING_CALL));
  host->attach_window_behavior(new html::ext_ctl(host_call_proc, &second, DV_HANDLE_SCRIPTING_CALL));
  const struct {
    const char* call;
    const char* result;
    std::vector<std::string> asked;
  } rows[] = {
      {"Window.this.xcall('sum', 2, 3, 4)", "9", {"first:sum/3"}},
      {"Window.this.xcall('total', 5)", "5", {"first:total/1", "second:total/1"}},
      {"Window.this.xcall('other')", "throw: TypeError: unknown name 'other'", {"first:other/0", "second:other/0"}},
  };
  for (const auto& r : rows) {
    asked.clear();
    const std::string got = dravin_test::eval_in(
        host, std::string("(() => { try { return String(") + r.call + ") } catch (e) { return 'throw: ' + e } })()");
    EXPECT_EQ(got, r.result) << r.call;
    EXPECT_EQ(asked, r.asked) << r.call;
  }
  host->detach_window_behaviors();
}

}  // namespace
