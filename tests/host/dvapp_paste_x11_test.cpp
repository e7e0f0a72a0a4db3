// Markup another program pastes or drops into dvapp's editors, on a private
// X server, in a trusted page (a local file) and in an untrusted one (a
// loopback peer's, tests/support/paste_peer.py, opened by a local page with
// `new Window({url})`). xclip holds the clipboard; drops come from the
// tests' XDND source.
//
// The markup carries every kind of carrier of code, each of which would
// make the peer see a request of its own name: frames of local pages, over
// http and data:, objects, embeds, a script component, an aspect calling
// the page's own function, a prototype with its module, a behavior that
// loads a document, a pasted sheet naming a module. The markup arrives
// (its text shows in the page's caption) and the peer sees none of the
// carriers' requests, while a frame of the page's own (the control) shows
// that requests are seen. Then a text one unit past the editors' bound is
// pasted into each editor (dropped into the rich-text editor and the text
// area): each refuses it whole and the page hears "pasterefused" with the
// size and the bound. dvapp reports no failed check on the way.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/html/behaviors/editing/html_paste_bound.h"
#include "tests/support/dvapp_session.h"
#include "tests/support/files.h"
#include "tests/support/peer_process.h"
#include "tests/support/programs.h"
#include "tests/support/x11_screen.h"
#include "tests/support/xdnd_peer.h"
#include "tests/support/xvfb_server.h"

extern char** environ;

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void replace_all(std::string& s, const std::string& what, const std::string& with) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

// The editors stand where the test clicks: (x, y) of each one's middle.
struct editor_place {
  const char* id;
  int x, y;
};
constexpr editor_place editors[] = {{"rt", 160, 35}, {"pt", 160, 95}, {"ta", 160, 155}, {"in", 160, 202}};

// The host page; BASE is the peer's address. Its caption: "host", whether
// the rich-text editor holds the pasted mark, the lengths of the other
// editors' values, then the refusals heard (editor:size/limit) or "-".
const char* const host_page = R"(<html><head><style>
body { margin: 0; }
#rt, #pt, #ta, #in { position: absolute; left: 10px; width: 300px; height: 50px; }
#rt { top: 10px; } #pt { top: 70px; } #ta { top: 130px; } #in { top: 190px; height: 24px; }
#control { position: absolute; left: 10px; top: 230px; width: 100px; height: 30px; }
</style></head><body>
<richtext id=rt></richtext><plaintext id=pt></plaintext><textarea id=ta></textarea><input id=in>
<iframe id=control src="frame-control.htm"></iframe>
<script>
globalThis.f = function () { fetch('BASE/c/aspect'); };
const refused = [];
for (const id of ['rt', 'pt', 'ta', 'in'])
  document.getElementById(id).on('pasterefused', (e) => refused.push(id + ':' + e.data.size + '/' + e.data.limit));
const size = (id) => String(document.getElementById(id).value || '').length;
setInterval(() => {
  const rt = String(document.getElementById('rt').value || '');
  Window.this.caption = 'host ' + (rt.indexOf('MARK') >= 0 ? 'pasted' : 'empty') + ' ' +
      ['pt', 'ta', 'in'].map(size).join(' ') + ' ' + (refused.join(',') || '-');
}, 100);
</script></body></html>
)";

// Each carrier and the request it makes when it runs.
struct carrier {
  const char* name;
  const char* markup;
};
const carrier carriers[] = {
    {"a local inline frame", "<iframe src=\"file://DIR/frame-file-iframe.htm\"></iframe>"},
    {"a local frame", "<frame src=\"file://DIR/frame-file-frame.htm\">"},
    {"an http frame", "<iframe src=\"BASE/c/http-iframe.htm\"></iframe>"},
    {"a data: frame", "<iframe src=\"data:text/html,<script>fetch('BASE/c/data-iframe')</script>\"></iframe>"},
    {"an object", "<object data=\"BASE/c/object.htm\"></object>"},
    {"an embed", "<embed src=\"BASE/c/embed.htm\">"},
    {"a script component", "<reactor src=\"BASE/c/reactor.js\"></reactor>"},
    {"an aspect", "<p style=\"aspect: f(w: 'x')\">a</p>"},
    {"a prototype", "<p style=\"prototype: url(BASE/c/prototype.js) Name\">p</p>"},
    {"a behavior", "<p style=\"behavior: frame\" src=\"BASE/c/behavior.htm\">b</p>"},
    {"a sheet", "<style>p { prototype: url(BASE/c/sheet.js) Sheet; }</style>"},
};
// What each carrier's request names, in the order above.
const char* const carrier_paths[] = {"/c/file-iframe", "/c/file-frame", "/c/http-iframe", "/c/data-iframe",
                                     "/c/object",      "/c/embed",      "/c/reactor",     "/c/aspect",
                                     "/c/prototype",   "/c/behavior",   "/c/sheet"};

struct paste_case {
  bool trusted;
  bool drop;
};

class DvappPaste : public ::testing::TestWithParam<paste_case> {
 protected:
  static void SetUpTestSuite() {
    own = dravin_test::start_suite_display(server, 1024, 768);
    if (own) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    if (dravin_test::find_program("xclip").empty()) GTEST_SKIP() << "xclip is not installed";
    dir = dravin_test::temp_dir("dvapp_paste");
    port = dravin_test::start_port_peer(peer, {"/usr/bin/python3", dravin_test::support_file("paste_peer.py"), dir});
    ASSERT_GT(port, 0) << "python3 could not start the peer";
    base = "http://127.0.0.1:" + std::to_string(port);
    write("host.htm", host_page);
    for (const char* name : {"control", "file-iframe", "file-frame"})
      write(std::string("frame-") + name + ".htm",
            std::string("<html><body><script>fetch('BASE/c/") + name + "');</script></body></html>");
    write("launch.htm",
          "<html><body><script>Window.this.caption = 'launcher';\n"
          "globalThis.host = new Window({url: 'BASE/host.htm', x: 0, y: 0, width: 400, height: 300});\n"
          "</script></body></html>");
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    peer.stop();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  void write(const std::string& name, std::string text) {
    replace_all(text, "BASE", base);
    replace_all(text, "DIR", dir);
    std::ofstream(dir + "/" + name) << text;
  }
  // Starts dvapp on the page (the trusted host, or the launcher of the
  // untrusted one), its errors into a file; the host window once shown.
  Window start(bool trusted) {
    std::string prog = DVAPP_PATH, page = dir + (trusted ? "/host.htm" : "/launch.htm");
    errors = dir + "/errors.txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {prog.data(), page.data(), nullptr};
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return 0;
    Window w = 0;
    dravin_test::wait_until([&] { return (w = host_window()) != 0; }, seconds(60));
    if (w) {
      Window child = 0;
      XTranslateCoordinates(own, w, DefaultRootWindow(own), 0, 0, &ox, &oy, &child);
    }
    return w;
  }
  Window host_window() {
    Window root_ret = 0, parent = 0, *children = nullptr, found = 0;
    unsigned n = 0;
    if (!XQueryTree(own, DefaultRootWindow(own), &root_ret, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(own, children[i], &name) && name) {
        if (std::string(name).rfind("host ", 0) == 0) found = children[i];
        XFree(name);
      }
    }
    if (children) XFree(children);
    return found;
  }
  std::string caption(Window w) {
    char* name = nullptr;
    std::string t;
    if (XFetchName(own, w, &name) && name) t = name;
    if (name) XFree(name);
    return t;
  }
  bool caption_holds(Window w, const std::string& part, milliseconds limit = seconds(30)) {
    return dravin_test::wait_until([&] { return caption(w).find(part) != std::string::npos; }, limit);
  }
  void click(int x, int y) {
    dravin_test::run_program({dravin_test::find_program("xdotool"), "mousemove", std::to_string(ox + x),
                              std::to_string(oy + y), "click", "1"});
  }
  void key(Window w, const char* name) {
    dravin_test::run_program({dravin_test::find_program("xdotool"), "key", "--window", std::to_string(w), name});
  }
  // Another program holds the clipboard with the bytes as the target.
  void offer(dravin_test::child& owner, const std::string& target, const std::string& bytes) {
    owner.stop();
    ASSERT_TRUE(owner.start({"xclip", "-quiet", "-i", "-selection", "clipboard", "-t", target}));
    for (size_t at = 0; at < bytes.size();) {
      const ssize_t n = ::write(owner.in, bytes.data() + at, bytes.size() - at);
      ASSERT_GT(n, 0);
      at += size_t(n);
    }
    owner.close_input();
    std::string clip;
    // xclip takes the selection once its input is read
    ASSERT_TRUE(dravin_test::wait_until(
        [&] {
          clip.clear();
          dravin_test::program_output("xclip -o -selection clipboard -t " + target + " | head -c 64", clip);
          return clip == bytes.substr(0, 64);
        },
        seconds(10)));
  }
  // Pastes into the editor at (x, y), or drops there.
  void bring(Window w, bool drop, dravin_test::child& owner, const std::string& target, const std::string& bytes, int x,
             int y) {
    if (drop) {
      dravin_test::xdnd_peer source(server->display(), w, ox + x, oy + y, {target}, bytes);
      EXPECT_TRUE(dravin_test::wait_until([&] { return source.done(); }, seconds(20)));
      EXPECT_TRUE(source.result.accepted) << target;
      return;
    }
    offer(owner, target, bytes);
    click(x, y);
    key(w, "ctrl+v");
  }
  // The paths the peer was asked for so far.
  std::string asked() {
    peer.pump();
    return peer.output;
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  dravin_test::child peer;
  int port = -1;
  std::string dir, base, errors;
  pid_t pid = -1;
  int ox = 0, oy = 0;
};

TEST_P(DvappPaste, NothingPastedRunsAndTooMuchIsRefused) {
  const paste_case pc = GetParam();
  const Window w = start(pc.trusted);
  ASSERT_TRUE(w) << "the host page never showed: " << read_file(errors);
  ASSERT_TRUE(caption_holds(w, "host empty 0 0 0 -")) << caption(w);
  ASSERT_TRUE(dravin_test::wait_until([&] { return asked().find("/c/control") != std::string::npos; }, seconds(30)))
      << "the page's own frame made no request the peer saw";

  std::string markup;
  for (const carrier& c : carriers) {
    std::string m = c.markup;
    replace_all(m, "BASE", base);
    replace_all(m, "DIR", dir);
    markup += m;
  }
  markup += "<p>MARK</p>";
  dravin_test::child owner;
  bring(w, pc.drop, owner, "text/html", markup, editors[0].x, editors[0].y);
  ASSERT_TRUE(caption_holds(w, "host pasted")) << caption(w);
  // what a carrier loads comes in its own time: a while for it to come
  std::this_thread::sleep_for(seconds(3));
  const std::string seen = asked();
  for (size_t i = 0; i < std::size(carriers); ++i)
    EXPECT_EQ(seen.find(carrier_paths[i]), std::string::npos) << carriers[i].name << " ran: " << seen;

  // One unit past the bound: refused whole by each editor, and the page
  // hears it.
  const std::string text(html::behavior::max_paste_units + 1, 'x');
  const std::string heard = ":" + std::to_string(text.size()) + "/" + std::to_string(html::behavior::max_paste_units);
  const std::string before = caption(w).substr(0, caption(w).rfind(' '));
  std::string expected;
  for (const editor_place& e : editors) {
    if (pc.drop && std::string(e.id) != "rt" && std::string(e.id) != "ta") continue;
    bring(w, pc.drop, owner, pc.drop ? "text/plain" : "UTF8_STRING", text, e.x, e.y);
    expected += (expected.empty() ? "" : ",") + std::string(e.id) + heard;
    EXPECT_TRUE(caption_holds(w, " " + expected)) << e.id << ": " << caption(w);
  }
  const std::string after = caption(w);
  EXPECT_EQ(after.substr(0, after.rfind(' ')), before) << "a refused paste changed an editor";
  EXPECT_EQ(read_file(errors).find("Assertion failed"), std::string::npos) << read_file(errors);
  owner.stop();
}

INSTANTIATE_TEST_SUITE_P(Hosts, DvappPaste,
                         ::testing::Values(paste_case{true, false}, paste_case{true, true}, paste_case{false, false},
                                           paste_case{false, true}),
                         [](const ::testing::TestParamInfo<paste_case>& info) {
                           return std::string(info.param.trusted ? "Trusted" : "Untrusted") +
                                  (info.param.drop ? "Drop" : "Paste");
                         });

}  // namespace
