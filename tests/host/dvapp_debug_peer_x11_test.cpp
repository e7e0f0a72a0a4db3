// The debug peer in dvapp on a private X server, against a stand-in
// inspector: a windowless dvapp script that listens on the pipe
// "inspector-js" (in a runtime folder of the test's own), writes one line
// per message it receives to its standard error ("got NAME ...") and
// answers as an inspector would. The debugged page logs 600 lines while it
// loads, stops at a breakpoint in a function a timer calls, holds a list of
// 150 items and a yellow block that xdotool Ctrl+Shift+clicks; the screen
// with the highlight is written as a PNG to look at ($DRAVIN_TEST_PNG_DIR
// or $TMPDIR).
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/peer_process.h"
#include "tests/support/programs.h"
#include "tests/support/x11_requests.h"
#include "tests/support/x11_screen.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

// The stand-in inspector. PAGE and LINE are replaced by the page's URL and
// the breakpoint's line, GREETING by what it does on "hello".
const char* inspector_script = R"JS(
import * as sys from "@sys";
const out = (...a) => console.log(a.join(" "));
const bjson = new BJSON();
const waiting = [];
let conn = null;
let firstLogs = false;
function send(name, data, callback) {
  if (callback) waiting.push(callback);
  conn.write(bjson.pack([name, !!callback, data]));
}
function handle([name, needsResponse, data]) {
  switch (name) {
    case "hello":
      out("got hello", typeof data);
      // a response to nothing the peer asked
      if (GREETING === "stray") {
        send("resp", 1);
        break;
      }
      // a document without the debugged page's elements: asking after
      // them would end this inspector, and the peer would put up its
      // communication-error box over the window
      if (GREETING === "only") break;
      // a request that needs an answer, and the pipe closed at once: the
      // answer meets a pipe whose reader has gone
      if (GREETING === "gone") {
        send("nonsense", 1, () => {});
        conn.close();
        conn = null;
        break;
      }
      send("breakpoints", [{ filename: "PAGE", lineno: LINE }]);
      send("contentOf", "#list", (r) => out("got contentOf", r.length, r[0].tag, r[0].text, r[99].text, r[100]));
      send("stackOf", null, (r) => out("got stackOf", r.length, r[0].tag, r[0].uid));
      send("detailsOf", "#target", (r) =>
        out("got detailsOf", Array.isArray(r.appliedStyleRules), r.usedStyleProperties["background-color"],
            Array.isArray(r.states), r.metrics.inner.length, r.metrics.dppx > 0));
      break;
    case "files":
      out("got files", data.some((f) => f.rqUrl === "PAGE" && String(f.rsData).includes("debugged")));
      break;
    case "logs":
      for (const [subsystem, severity, parts] of data) {
        const text = String(parts[0]);
        if (/^(evaluated|unknown rq|reload)/.test(text)) out("got log", parts.join(" "));
        // then the window closes
        if (text === "reload asked") send("toeval", "Window.this.close()");
      }
      if (!firstLogs) {
        out("got logs", data.length, data[0][2][0], data[data.length - 1][2][0]);
        firstLogs = true;
        send("toeval", "'evaluated ' + this.tag");
        send("nonsense", 1, (r) => out("got nonsense answer", String(r)));
      }
      break;
    case "atBreakpoint":
      out("got atBreakpoint", String(data[0]).split("/").pop(), data[1], data[2].length > 0);
      send("atBreakpointResponse", ["variables", 0]);
      break;
    case "frameVariables":
      out("got frameVariables", Object.keys(data.local.properties).join(","), data.local.properties.a);
      send("objectElements", data.local.reference, (r) => out("got objectElements", Object.keys(r).join(","), r.a));
      send("breakpoints", []);
      send("atBreakpointResponse", ["step", 0]);
      break;
    case "highlighted": {
      const last = data[data.length - 1];
      out("got highlighted", data.length, data[0].tag, last.tag, last.uid);
      break;
    }
    case "resp":
      waiting.shift()(data);
      break;
    default:
      out("got " + name);
  }
}
async function serve() {
  const server = new sys.Pipe();
  server.bind("inspector-js");
  server.listen();
  out("listening");
  conn = await server.accept();
  out("connection");
  // until the other end goes, with or without reading all it was sent,
  // or this one closes
  while (conn) {
    const bytes = await conn.read().catch(() => undefined);
    if (!bytes) break;
    const messages = [];
    bjson.unpack(bytes, (m) => messages.push(m));
    for (const m of messages) if (conn) handle(m);
  }
  out("closed");
  server.close();
  application.quit(0);
}
serve().catch((e) => {
  out("failed", e.message);
  application.quit(1);
});
application.run();
)JS";

// Line 5 holds the first statement of `work`, which a timer calls.
const char* debugged_page = R"HTML(<html><head><title>debugged</title><script>
for (let i = 0; i < 600; i++) console.log("line " + i);
var count = 0;
function work(a) {
  var local = a * 2;
  count += local;
  return count;
}
setInterval(() => work(3), 200);
</script></head><body>
<p id="target" style="width:200px;height:100px;margin:12px 0;background:yellow">pick me</p>
<ul id="list" style="height:40px;overflow:hidden"></ul>
<script>
const ul = document.$("#list");
for (let i = 0; i < 150; i++) ul.append(<li>item {i}</li>);
document.on("reloaddocument", () => { console.log("reload asked"); });
</script>
</body></html>
)HTML";

// A page that logs a numbered tick ten times a second.
const char* ticking_page = R"(<html><head><title>ticking</title><script>
let n = 0;
setInterval(() => console.log("tick " + n++), 100);
</script></head><body>ticking</body></html>
)";

std::string replaced(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

class DvappDebugPeer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    own = dravin_test::start_suite_display(server, 800, 600);
    if (own) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "no xdotool";
    dir = dravin_test::temp_dir("dvapp_debug_peer");
    // the pipe lives in a folder of this test's own, never another's, with
    // a short path (a socket's path has little room)
    char folder[] = "/tmp/dvrt_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    runtime = folder;
  }
  void TearDown() override {
    for (pid_t p : started) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    if (!runtime.empty()) std::filesystem::remove_all(runtime, ec);
  }

  // Starts a program with the test's runtime folder and the extra
  // variables, its standard error into the file.
  pid_t spawn(const std::vector<std::string>& args, const std::string& err_file,
              const std::vector<std::string>& extra_env = {}) {
    std::vector<std::string> env_text{"XDG_RUNTIME_DIR=" + runtime};
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0) env_text.push_back(*e);
    for (const std::string& e : extra_env) env_text.push_back(e);
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int r = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) return -1;
    started.push_back(pid);
    return pid;
  }

  // What the inspector does when the peer says hello.
  enum class greeting { ask_the_page, stray_response, hello_only, ask_and_go };
  void start_inspector(greeting on_hello = greeting::ask_the_page) {
    const char* greeting_text = on_hello == greeting::stray_response ? "\"stray\""
                                : on_hello == greeting::hello_only   ? "\"only\""
                                : on_hello == greeting::ask_and_go   ? "\"gone\""
                                                                     : "\"ask\"";
    const std::string script =
        replaced(replaced(replaced(inspector_script, "PAGE", "file://" + dir + "/page.htm"), "LINE", "5"), "GREETING",
                 greeting_text);
    ASSERT_TRUE(dravin_test::write_text_file(dir + "/inspector.js", script));
    ASSERT_GT(spawn({DVAPP_PATH, dir + "/inspector.js"}, dir + "/inspector.err"), 0);
    ASSERT_TRUE(inspector_said("listening", std::chrono::seconds(20))) << inspector_lines();
  }
  void start_page(const std::string& page, const std::vector<std::string>& extra_env = {}) {
    ASSERT_TRUE(dravin_test::write_text_file(dir + "/page.htm", page));
    page_pid = spawn({DVAPP_PATH, "--debug", dir + "/page.htm"}, dir + "/page.err", extra_env);
    ASSERT_GT(page_pid, 0);
  }

  std::string inspector_lines() const { return dravin_test::read_text_file(dir + "/inspector.err"); }
  std::string page_lines() const { return dravin_test::read_text_file(dir + "/page.err"); }
  // The inspector's first line that starts with the text, or empty.
  std::string inspector_line(const std::string& start) const {
    const std::string all = inspector_lines();
    for (size_t at = 0; at < all.size();) {
      const size_t end = all.find('\n', at);
      const std::string line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (line.rfind(start, 0) == 0) return line;
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return std::string();
  }
  bool inspector_said(const std::string& start, std::chrono::milliseconds limit) const {
    return wait_for([&] { return !inspector_line(start).empty(); }, limit);
  }
  // Waits for the line that starts with `start` and expects it whole.
  struct heard_line {
    const char* start;
    const char* whole;
  };
  void expect_heard(const heard_line& h) const {
    ASSERT_TRUE(inspector_said(h.start, std::chrono::seconds(30))) << h.start << "\n"
                                                                   << inspector_lines() << page_lines();
    EXPECT_EQ(inspector_line(h.start), h.whole);
  }
  template <class F> static bool wait_for(F done, std::chrono::milliseconds limit) {
    const auto end = clock_type::now() + limit;
    while (clock_type::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
  }

  // The top-level window named `name` (its screen box), false when none.
  static bool find_window(const std::string& name, int& x, int& y, int& width, int& height) {
    Window root_ret = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    bool found = false;
    if (!XQueryTree(own, DefaultRootWindow(own), &root_ret, &parent, &children, &n)) return false;
    // The tree lists the children bottom first: the topmost window of the
    // name is the one seen, not one of an ended run that the server has
    // not yet taken away.
    for (unsigned i = n; i-- > 0 && !found;) {
      XWindowAttributes a{};
      if (!XGetWindowAttributes(own, children[i], &a) || a.map_state != IsViewable) continue;
      char* title = nullptr;
      if (!XFetchName(own, children[i], &title) || !title) continue;
      found = name == title;
      XFree(title);
      if (!found) continue;
      Window child = 0;
      XTranslateCoordinates(own, children[i], DefaultRootWindow(own), 0, 0, &x, &y, &child);
      width = a.width, height = a.height;
    }
    if (children) XFree(children);
    return found;
  }
  static void xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> all{dravin_test::find_program("xdotool")};
    all.insert(all.end(), args.begin(), args.end());
    dravin_test::run_program(all);
  }

  void expect_ticks_then_close();

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  std::string dir, runtime;
  std::vector<pid_t> started;
  pid_t page_pid = -1;
};

TEST_F(DvappDebugPeer, AnInspectorDrivesADebuggedDocument) {
  start_inspector();
  start_page(debugged_page);
  // what the inspector hears, each line awaited in turn
  const heard_line lines[] = {
      {"got hello", "got hello bigint"},
      // 600 lines before the inspector connected: the last 500
      {"got logs", "got logs 500 line 100 line 599"},
      // 100 records, then the rest as a count
      {"got contentOf", "got contentOf 101 li item 0 item 99 50 elements more ..."},
      {"got stackOf", "got stackOf 1 html html"},
      {"got detailsOf", "got detailsOf true rgb(255,255,0) true 4 true"},
      // "toeval" runs with the document as `this` (nothing is highlighted)
      // and logs its result; an unknown request is logged and answered
      {"got log evaluated", "got log evaluated html"},
      {"got log unknown", "got log unknown rq from inspector nonsense"},
      {"got nonsense answer", "got nonsense answer undefined"},
      // the document's own request, heard right after the peer ran
      {"got files", "got files true"},
      // the stop, answered with "variables" (the stopped frame's) and "step"
      {"got atBreakpoint", "got atBreakpoint page.htm 5 true"},
      {"got frameVariables", "got frameVariables this,a,local 3"},
      {"got objectElements", "got objectElements this,a,local 3"},
      // the page runs on: its timer keeps calling, without stopping again
      {"got snapshot", "got snapshot"},
  };
  for (const heard_line& h : lines) expect_heard(h);

  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(find_window("debugged", x, y, width, height));
  // the block's top margin, a band of the page's white until highlighted
  const int mx = x + 100, my = y + 6;
  ASSERT_TRUE(wait_for([&] { return dravin_test::screen_pixel(own, mx, my) == 0xFFFFFF; }, std::chrono::seconds(10)))
      << std::hex << dravin_test::screen_pixel(own, mx, my);
  xdotool({"mousemove", std::to_string(x + 60), std::to_string(y + 50)});
  xdotool({"keydown", "ctrl", "keydown", "shift"});
  xdotool({"click", "1"});
  xdotool({"keyup", "shift", "keyup", "ctrl"});
  expect_heard({"got highlighted", "got highlighted 3 html p html>body:nth-child(2)>p#target:nth-child(1)"});
  EXPECT_TRUE(wait_for([&] { return dravin_test::screen_pixel(own, mx, my) != 0xFFFFFF; }, std::chrono::seconds(10)))
      << "the highlight covers the margin";
  dravin_test::write_screen(own, (dravin_test::png_dir() + "/dvapp_debug_peer_highlight.png").c_str(), x, y, width,
                            height);
  // F5 asks the document to reload
  xdotool({"key", "F5"});
  expect_heard({"got log reload", "got log reload asked"});
  // the window closes: the peer lets go of the pipe as the document unloads
  EXPECT_TRUE(inspector_said("closed", std::chrono::seconds(10))) << inspector_lines();
  int status = -1;
  EXPECT_TRUE(wait_for([&] { return waitpid(page_pid, &status, WNOHANG) == page_pid; }, std::chrono::seconds(20)));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << page_lines();
  started.erase(std::remove(started.begin(), started.end(), page_pid), started.end());
  // the built-in peer is found: no request for an unknown resource
  EXPECT_EQ(page_lines().find("unknown resource"), std::string::npos) << page_lines();
}

TEST_F(DvappDebugPeer, AListenerOfAnotherUserIsRefused) {
  start_inspector();
  // the test hook makes every listener look as if another user ran it
  start_page(debugged_page, {"DRAVIN_TEST_FOREIGN_PEER=1"});
  ASSERT_TRUE(inspector_said("connection", std::chrono::seconds(30))) << inspector_lines() << page_lines();
  ASSERT_TRUE(inspector_said("closed", std::chrono::seconds(10))) << inspector_lines();
  EXPECT_EQ(inspector_line("got"), "") << inspector_lines();
  EXPECT_TRUE(wait_for([&] { return page_lines().find("belongs to another user; refused") != std::string::npos; },
                       std::chrono::seconds(10)))
      << page_lines();
  // with no inspector, the page's lines keep their usual way out
  EXPECT_NE(page_lines().find("line 599"), std::string::npos);
}

// A listener of another user that stays: the peer says the refusal once
// and tries again at growing intervals (2 s, then 4 s), not every 2 s.
TEST_F(DvappDebugPeer, ARefusalIsSaidOnceAndRetriedLessOften) {
  if (dravin_test::find_program("python3").empty()) GTEST_SKIP() << "no python3";
  // a listener that takes every connection and lets it go at once
  const std::string listener =
      "import os, socket, sys\n"
      "s = socket.socket(socket.AF_UNIX)\n"
      "s.bind(sys.argv[1])\n"
      "s.listen(8)\n"
      "print('listening', file=sys.stderr, flush=True)\n"
      "while True:\n"
      "    c, _ = s.accept()\n"
      "    print('connection', file=sys.stderr, flush=True)\n"
      "    c.close()\n";
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/listener.py", listener));
  ASSERT_GT(spawn({"python3", dir + "/listener.py", runtime + "/dravin-inspector-js"}, dir + "/inspector.err"), 0);
  ASSERT_TRUE(
      wait_for([&] { return inspector_lines().find("listening") != std::string::npos; }, std::chrono::seconds(20)))
      << inspector_lines();
  start_page(debugged_page, {"DRAVIN_TEST_FOREIGN_PEER=1"});
  ASSERT_TRUE(
      wait_for([&] { return inspector_lines().find("connection") != std::string::npos; }, std::chrono::seconds(30)))
      << inspector_lines() << page_lines();
  // attempts at 0, 2 and 6 s; every 2 s would make four by 7 s, and say four refusals
  std::this_thread::sleep_for(std::chrono::milliseconds(7000));
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(page_lines(), "belongs to another user; refused"), 1u) << page_lines();
  const size_t attempts = count(inspector_lines(), "connection");
  EXPECT_GE(attempts, 2u) << inspector_lines();
  EXPECT_LE(attempts, 3u) << inspector_lines();
}

// A response nothing waits for ends the peer's receive loop with the
// communication-error box; once it is answered the pipe closes.
TEST_F(DvappDebugPeer, AStrayResponseEndsTheConnection) {
  start_inspector(greeting::stray_response);
  start_page(debugged_page);
  ASSERT_TRUE(inspector_said("got hello", std::chrono::seconds(30))) << inspector_lines() << page_lines();
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(wait_for([&] { return find_window("alert", x, y, width, height); }, std::chrono::seconds(20)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  dravin_test::write_screen(own, (dravin_test::png_dir() + "/dvapp_debug_peer_error_box.png").c_str(), x, y, width,
                            height);
  EXPECT_EQ(inspector_line("closed"), "") << "the pipe stays while the box is up";
  // its one button, "OK", sits in the bottom right corner
  xdotool({"mousemove", std::to_string(x + width - 53), std::to_string(y + height - 30), "click", "1"});
  EXPECT_TRUE(inspector_said("closed", std::chrono::seconds(10))) << inspector_lines();
}

// The inspector asks something that needs an answer and closes its end at
// once: the peer's answer meets a pipe whose reader has gone. The write
// fails as the pipe's error ("broken pipe", which the peer lets go), the
// peer lets go of the pipe, and the page runs on - its console lines reach
// the program's own output again - and closes with 0.
TEST_F(DvappDebugPeer, AnInspectorThatAsksAndGoesLeavesThePageRunning) {
  start_inspector(greeting::ask_and_go);
  start_page(ticking_page);
  ASSERT_TRUE(inspector_said("closed", std::chrono::seconds(30))) << inspector_lines() << page_lines();
  expect_ticks_then_close();
}

// An inspector that closes its end with the peer's bytes still unread: the
// kernel resets the connection, and the peer's next read fails rather than
// ending. That too is the inspector going, not a fault: no error box, and
// the console goes back to the program's output. The listener is the
// test's own socket, so that the unread bytes are certain.
TEST_F(DvappDebugPeer, AnInspectorThatGoesWithoutReadingLeavesThePageRunning) {
  const std::string path = runtime + "/dravin-inspector-js";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  ASSERT_EQ(listen(listener, 1), 0);
  start_page(ticking_page);
  pollfd waiting{listener, POLLIN, 0};
  ASSERT_EQ(poll(&waiting, 1, 30000), 1) << "the peer never connected\n" << page_lines();
  const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(connection, 0);
  // its hello, left unread
  pollfd hello{connection, POLLIN, 0};
  EXPECT_EQ(poll(&hello, 1, 30000), 1) << "the peer said nothing\n" << page_lines();
  close(connection);
  close(listener);
  expect_ticks_then_close();
}

// The page's ticks go on reaching its own output after the inspector has
// gone, and the window then closes on request with a clean exit.
void DvappDebugPeer::expect_ticks_then_close() {
  // the newest tick the program wrote to its own output
  const auto last_tick = [&] {
    const std::string all = page_lines();
    const size_t at = all.rfind("tick ");
    return at == std::string::npos ? -1 : std::atoi(all.c_str() + at + 5);
  };
  const int seen = last_tick();
  EXPECT_TRUE(wait_for([&] { return last_tick() > seen + 2; }, std::chrono::seconds(20)))
      << "the page stopped at tick " << last_tick() << "\n"
      << page_lines();
  const Window w = dravin_test::find_engine_window(own, true, page_pid);
  ASSERT_NE(w, 0u) << page_lines();
  dravin_test::send_close_request(own, w);
  XFlush(own);
  int status = -1;
  EXPECT_TRUE(wait_for([&] { return waitpid(page_pid, &status, WNOHANG) == page_pid; }, std::chrono::seconds(20)));
  started.erase(std::remove(started.begin(), started.end(), page_pid), started.end());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << page_lines();
}

// The top document takes itself out ("disable-debug"); of the frames it
// holds, one from a file runs a peer, one from python3's server on
// 127.0.0.1 none. Both show their green page.
TEST_F(DvappDebugPeer, OnlyTrustedDocumentsRunThePeer) {
  if (dravin_test::find_program("python3").empty()) GTEST_SKIP() << "no python3";
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/framed.htm",
                                           "<html style=\"background:rgb(0,160,0)\"><body>framed</body></html>"));
  dravin_test::child file_server;
  const int port = dravin_test::start_file_server(file_server, dir);
  ASSERT_GT(port, 0) << "the loopback server did not start";
  struct frame_case {
    const char* name;
    std::string src;
    bool connects;
  } cases[] = {
      {"network frame", "http://127.0.0.1:" + std::to_string(port) + "/framed.htm", false},
      {"local frame", "framed.htm", true},
  };
  for (const frame_case& fc : cases) {
    SCOPED_TRACE(fc.name);
    start_inspector(greeting::hello_only);
    start_page("<html disable-debug><head><title>holder</title></head><body style=\"margin:0\"><frame src=\"" + fc.src +
               "\" style=\"width:300px;height:100px\"></frame></body></html>");
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(wait_for([&] { return find_window("holder", x, y, width, height); }, std::chrono::seconds(30)));
    EXPECT_TRUE(wait_for(
        [&] {
          find_window("holder", x, y, width, height);
          return dravin_test::screen_pixel(own, x + 150, y + 50) == 0x00A000;
        },
        std::chrono::seconds(30)))
        << "the frame's page is not shown: " << std::hex << dravin_test::screen_pixel(own, x + 150, y + 50) << std::dec
        << inspector_lines() << page_lines();
    if (fc.connects) {
      EXPECT_TRUE(inspector_said("got hello", std::chrono::seconds(30))) << inspector_lines() << page_lines();
    } else {
      std::this_thread::sleep_for(std::chrono::seconds(4));
      EXPECT_EQ(inspector_line("connection"), "") << inspector_lines();
      // no peer was even started there (its modules would refuse it)
      EXPECT_EQ(page_lines().find("not available"), std::string::npos) << page_lines();
    }
    for (pid_t p : {started[started.size() - 1], started[started.size() - 2]}) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
    started.resize(started.size() - 2);
    std::filesystem::remove(runtime + "/dravin-inspector-js");
  }
}

}  // namespace
