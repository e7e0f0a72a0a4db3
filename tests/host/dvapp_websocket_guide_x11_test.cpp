// The WebSocket guide's chat client (docs/WEBSOCKET.md) as an author
// copies it: the guide's page with its ```js blocks, in order, as its
// script, shown in dvapp on a private X server against ws_burst_server on
// loopback. The test types into the page's field as a user does (the
// guide's "burst 1000", "bye" and "/quit") and reads what the page saw:
// its `seen` (the events and readyState, in order) and `history` (the
// lines it got), which a few lines of the test's own write into the
// caption. A guide whose client no longer does what its text says fails
// here, and so does an engine that no longer does what the guide says.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/dvapp_session.h"
#include "tests/support/files.h"
#include "tests/support/ws_burst_server.h"
#include "tests/support/xvfb_server.h"

namespace {

using dravin_test::wait_until;

// The blocks of the guide opened by the fence line, in order.
std::vector<std::string> guide_fenced(const std::string& fence) {
  std::ifstream in(dravin_test::source_dir() + "/docs/WEBSOCKET.md");
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str(), open = "\n" + fence + "\n", end = "\n```\n";
  std::vector<std::string> blocks;
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
    const size_t from = at + open.size(), to = text.find(end, from - 1);
    if (to == std::string::npos) break;
    blocks.push_back(text.substr(from, to + 1 - from));
    at = to + 1;
  }
  return blocks;
}

// The caption the test's own lines write: `seen`, then how many lines came,
// whether they are "line 0", "line 1", ... and how many are on screen.
const char* const reporting =
    "// the test's own: what the page saw, into the caption\n"
    "setInterval(() => {\n"
    "  const ordered = history.every((t, i) => t === 'line ' + i);\n"
    "  Window.this.caption = `${seen.join(' ')} | ${history.length} ${ordered ? 'in order' : 'out of order'}, ` +\n"
    "      `${lines.children.length} shown`;\n"
    "}, 100);\n";

class DvappWebSocketGuide : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server.display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "no xdotool";
    dir = dravin_test::temp_dir("dvapp_websocket_guide");
  }
  // chat.htm put together from the guide, its server at `url`, shown; null
  // (the test failed) when the guide has no client or the window does not
  // come.
  std::unique_ptr<dravin_test::dvapp_session> open(const std::string& url) {
    const std::vector<std::string> pages = guide_fenced("```html page"), scripts = guide_fenced("```js");
    std::string page = pages.empty() ? std::string() : pages[0];
    const std::string slot = "// the script\n", guide_url = "\"ws://127.0.0.1:8080/chat\"";
    std::string script;
    for (const std::string& s : scripts) script += s;
    const size_t at = page.find(slot), url_at = script.find(guide_url);
    if (at == std::string::npos || url_at == std::string::npos) {
      ADD_FAILURE() << "the guide has no chat page, or its script no server URL";
      return nullptr;
    }
    script.replace(url_at, guide_url.size(), "\"" + url + "\"");
    page.replace(at, slot.size(), script + reporting);
    std::ofstream(dir + "/chat.htm") << page;
    auto app = std::make_unique<dravin_test::dvapp_session>(server.display(), DVAPP_PATH, dir + "/chat.htm");
    if (!app->shown()) {
      ADD_FAILURE() << "no window";
      return nullptr;
    }
    return app;
  }
  // Waits for the caption; false (with what it is) when it does not come.
  ::testing::AssertionResult caption_comes(dravin_test::dvapp_session& app, const std::string& expected,
                                           std::chrono::seconds limit = std::chrono::seconds(20)) {
    if (wait_until([&] { return app.caption() == expected; }, limit)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the caption is\n  " << app.caption() << "\nnot\n  " << expected;
  }
  // A line typed into the focused field, then Enter.
  void say(const std::string& text) {
    const std::string xdotool = dravin_test::find_program("xdotool");
    dravin_test::program_run r = dravin_test::run_program({xdotool, "type", "--delay", "40", text});
    ASSERT_EQ(r.status, 0) << r.err;
    r = dravin_test::run_program({xdotool, "key", "Return"});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  dravin_test::xvfb_server server{640, 480};
  std::string dir;
};

// What one connection shows the page from "new" to its echoed bytes:
// readyState 0 after "new", the ArrayBuffer refused by send, 1 in "open",
// the binary message sent before "open" come back as an ArrayBuffer.
const std::string connecting = " new:0 refused:false";
const std::string one_connection = connecting + " open:1 bytes:1.2.3";

// The user's session: the greeting sent before the handshake reaches the
// server, a burst of a thousand lines all comes, in order (past the 256
// waiting events at which the socket stops reading: a socket that does not
// read again once they have run never hears the server's "bye"), the
// server's own close is followed by a new connection, and "/quit" closes
// with its code and reason and reconnects no more.
TEST_F(DvappWebSocketGuide, TheChatTalksReconnectsAndQuits) {
  dravin_test::ws_burst_server peer;
  ASSERT_GT(peer.port(), 0);
  const auto app = open(peer.url() + "chat");
  ASSERT_TRUE(app);
  std::string seen = "SyntaxError" + one_connection;
  ASSERT_TRUE(caption_comes(*app, seen + " | 0 in order, 0 shown"));
  ASSERT_TRUE(wait_until([&] { return !peer.received().empty(); }, std::chrono::seconds(5)));
  EXPECT_EQ(peer.received(), std::vector<std::string>{"hello"}) << "the text sent before \"open\"";

  // no window manager gives the window the keys: a click, then Tab to the field
  ASSERT_EQ(app->click(300, 250).status, 0);
  ASSERT_EQ(dravin_test::run_program({dravin_test::find_program("xdotool"), "key", "Tab"}).status, 0);
  say("burst 1000");
  EXPECT_TRUE(caption_comes(*app, seen + " | 1000 in order, 20 shown", std::chrono::seconds(90)));

  say("bye");
  seen += " close:2" + one_connection;
  EXPECT_TRUE(caption_comes(*app, seen + " | 1000 in order, 20 shown"));
  EXPECT_EQ(peer.connections(), 2);
  EXPECT_EQ(peer.received(), (std::vector<std::string>{"hello", "hello"})) << "greeted again";

  say("/quit");
  seen += " quit:2 close:2";
  EXPECT_TRUE(caption_comes(*app, seen + " | 1000 in order, 20 shown"));
  EXPECT_TRUE(wait_until([&] { return peer.received().size() == 3; }, std::chrono::seconds(5)));
  EXPECT_EQ(peer.received().back(), "close 1000 done");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(app->caption(), seen + " | 1000 in order, 20 shown") << "no reconnecting after \"/quit\"";
  EXPECT_EQ(peer.connections(), 2);
}

// No server on the port: each try is "error" (the refusal's text) and
// "close", without "open"; the page tries twice more and then stops.
TEST_F(DvappWebSocketGuide, TheChatGivesUpOnAServerThatIsNotThere) {
  int port = 0;
  {
    const dravin_test::ws_burst_server gone;  // a port that refuses once it has gone
    port = gone.port();
  }
  ASSERT_GT(port, 0);
  const auto app = open("ws://127.0.0.1:" + std::to_string(port) + "/chat");
  ASSERT_TRUE(app);
  std::string seen = "SyntaxError";
  for (int i = 0; i < 3; ++i) seen += connecting + " error:connection refused close:2";
  EXPECT_TRUE(caption_comes(*app, seen + " | 0 in order, 0 shown"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(app->caption(), seen + " | 0 in order, 0 shown") << "no fourth try";
}

}  // namespace
