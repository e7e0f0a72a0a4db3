// Test support for the script side of windows: a script evaluated in a
// window's document (its completion value as text), the error a statement
// raises, and a window loaded from markup.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/html/resources/html_request.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_window.h"
#include "engine/xdomjs/xmodules.h"
#include "tests/support/recording_window.h"

namespace dravin_test {

// The completion value as text; "<none>" when the script failed.
inline std::string eval_in(html::view* v, const std::string& code) {
  tool::value out;
  if (!dvjs::eval_in_view(v, tool::slice<char>(code.c_str(), uint32_t(code.size())), &out)) return "<none>";
  return tool::to_utf8(out.to_string().chars()).c_str();
}

// The error a statement raises as "Kind: message", else "ok".
inline std::string outcome_in(html::view* v, const std::string& statement) {
  return eval_in(v,
                 "(() => { try { " + statement + "; return 'ok' } catch (e) { return e.name + ': ' + e.message } })()");
}

inline void load_markup(html::view* v, const char* url, const std::string& markup) {
  tool::handle<html::request> rq(new html::request(tool::string(url), html::REQUEST_DOCUMENT));
  rq->data = tool::array<unsigned char>(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())));
  ASSERT_TRUE(v->load_document_from_request(rq)) << url;
}

// Takes the thread's messages for the time, the idle timers' included
// (posted events are delivered by the windows' idle work), then those still
// waiting: a loaded machine may give the thread none of the time, and a
// message posted before the call must be taken all the same. A timer that
// is always due cannot hold it: past the time it takes a bounded number more.
inline void drain_messages(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  MSG m;
  for (int late = 0; late < 10000;) {
    const bool in_time = std::chrono::steady_clock::now() < until;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&m);
      late += in_time ? 0 : 1;
    } else if (in_time) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
      break;
    }
  }
}

// A fixture of the no-display window tests: a frame window "host" at
// (10, 20), 400 x 300, showing `markup` from file:///app/host.htm; every
// other window is closed afterwards.
class script_host_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::set_headless(true);
    use_recording_application();
  }
  void open_host(const std::string& markup) {
    HWND h = mswin::create_window(0, WS_OVERLAPPEDWINDOW, 10, 20, 400, 300, nullptr, u"host");
    ASSERT_NE(h, nullptr);
    host = mswin::window_from_hwnd(h);
    load_markup(host, "file:///app/host.htm", markup);
  }
  void TearDown() override {
    if (!host) return;
    eval_in(host, "for (const w of Window.all) if (w !== Window.this) w.close()");
    drain_messages(std::chrono::milliseconds(5));
    if (host->handle()) DestroyWindow(host->handle());
    drain_messages(std::chrono::milliseconds(5));
  }
  std::string outcome(const std::string& statement) { return outcome_in(host, statement); }
  tool::handle<mswin::window> host;
};

}  // namespace dravin_test
