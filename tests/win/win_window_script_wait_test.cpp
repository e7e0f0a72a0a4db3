// A script that waits for a synchronous request finds its page as it left
// it: in a window of the no-display process, an untrusted page's wait (which
// keeps the thread's other windows going) runs none of the page's own
// timers, so a parent's timer cannot take a frame away while the frame's
// script waits. (A paint hook's wait is tried in dvapp, whose windows
// paint: tests/host/dvapp_hostile_x11_test.cpp.) The request is answered a
// second late by a loopback python3 peer (tests/support/fetch_peer.py).
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "tests/support/files.h"
#include "tests/support/peer_process.h"
#include "tests/support/script_window.h"

namespace {

using dravin_test::eval_in;

int peer_port() {
  static dravin_test::child peer;
  static const int port =
      dravin_test::start_port_peer(peer, {"/usr/bin/python3", dravin_test::support_file("fetch_peer.py")});
  return port;
}

class ScriptWait : public dravin_test::script_host_test {
 protected:
  void SetUp() override {
    ASSERT_GT(peer_port(), 0) << "python3 could not start the peer";
    base = "http://127.0.0.1:" + std::to_string(peer_port());
    open_host("<html><body>host</body></html>");
  }
  // The host shows the markup as a page of the peer (a document the engine
  // does not trust, whose waits keep the thread's windows going), with
  // `base`, an empty Window.share.log, and Window.share.arm(f), which arms
  // a timer of the page that logs "fire", runs f and logs "timer" 50 ms
  // later (logging "arm" as it is armed).
  void page(const std::string& markup) {
    dravin_test::load_markup(host, (base + "/page.htm").c_str(), markup);
    eval_in(host, "globalThis.base = '" + base +
                      "'; Window.share.log = [];"
                      " Window.share.arm = (f) => { Window.share.log.push('arm'); setTimeout(() => { "
                      "Window.share.log.push('fire'); f(); Window.share.log.push('timer') }, 50); }; 0");
  }
  std::string log() {
    dravin_test::drain_messages(std::chrono::milliseconds(300));
    return eval_in(host, "Window.share.log.join()");
  }
  std::string base;
};

// The frame's script arms its parent's timer, which would remove the frame,
// and waits a second for its request: the timer runs after the script is
// done, and the script wrote its document while it was still the frame's.
// (Only the start of the log is compared: the timer is not asked to fire
// once only here.)
TEST_F(ScriptWait, AParentsTimerWaitsForTheFramesScript) {
  page("<html><body><frame id=f></frame></body></html>");
  const std::string inner =
      "<html><body><p id=p></p><script>"
      "Window.share.arm(() => Window.share.frame.remove());"
      "const r = fetch('" +
      base +
      "/slow', {sync: true});"
      "const p = document.getElementById('p'); p.textContent = r ? r.text() : 'no answer';"
      "Window.share.log.push('wrote ' + p.textContent + (Window.share.frame.parentElement ? ' in its frame' : ' "
      "alone'))"
      "</script></body></html>";
  eval_in(host,
          "Window.share.frame = document.getElementById('f');"
          " Window.share.frame.frame.loadHtml(`" +
              inner + "`, base + '/inner.htm'); 0");
  EXPECT_EQ(log().substr(0, 38), "arm,wrote late in its frame,fire,timer");
  EXPECT_EQ(eval_in(host, "String(Window.share.frame.parentElement)"), "null") << "the timer ran after all";
}

}  // namespace
