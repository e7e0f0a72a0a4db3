// dvapp against the faults of the world around it, each run on a private X
// server: the close signals (SIGTERM, SIGINT) close its pages as the window
// manager's close button does and a second one ends it at once; a
// windowless script ends in order, also one that never yields; every way a
// window ends is heard once, in order, by its document and the window; a
// store another run holds is refused as an error the script catches;
// windows that another client destroys at any moment of their life are
// forgotten while the others go on; the X server's end ends it with one
// line; writes to peers that have gone are its scripts' errors, never the
// end of the program.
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

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/x11_requests.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

template <class F> bool wait_for(F done, milliseconds limit) {
  const auto end = clock_type::now() + limit;
  while (clock_type::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return done();
}

// The lines of a text, without their line feeds.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// One dvapp on a display, its standard error in a file (or, with
// `error_fd`, on that descriptor), with the variables of `extra_env` set.
class dvapp_run {
 public:
  dvapp_run(const std::string& display, const std::vector<std::string>& args, const std::string& error_file,
            const std::vector<std::string>& extra_env = {}, int error_fd = -1)
      : errors(error_file) {
    std::vector<std::string> env_text{"DISPLAY=" + display};
    env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
    const auto replaced = [&](const std::string& v) {
      for (const std::string& e : env_text)
        if (v.compare(0, e.find('=') + 1, e, 0, e.find('=') + 1) == 0) return true;
      return false;
    };
    for (char** e = environ; *e; ++e)
      if (!replaced(*e)) env_text.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy{DVAPP_PATH};
    copy.insert(copy.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (error_fd >= 0)
      posix_spawn_file_actions_adddup2(&actions, error_fd, 2);
    else
      posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // the program starts with the signals at their defaults, as from a shell
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~dvapp_run() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  dvapp_run(const dvapp_run&) = delete;
  dvapp_run& operator=(const dvapp_run&) = delete;

  // The wait status once the program ended within the time, else false.
  bool ended(milliseconds limit, int& status) {
    const bool done = wait_for([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
    if (done) pid = -1;
    return done;
  }
  bool running() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
  std::string error_text() const { return dravin_test::read_text_file(errors); }

  pid_t pid = -1;
  std::string errors;
};

// "exit N", "signal N", or what else the wait status says.
std::string ending(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

class DvappFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (server) return;  // a repeated run keeps the suite's server
    server = new dravin_test::xvfb_server(640, 480);
    std::atexit([] { delete server; });
    if (server->display().empty()) return;
    own = XOpenDisplay(server->display().c_str());
    // The test's own requests about windows that have just gone are no
    // fault of the test.
    if (own) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    dir = dravin_test::temp_dir("dvapp_faults");
  }

  void write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(dravin_test::write_text_file(dir + "/" + name, text));
  }
  std::string text(const std::string& name) const { return dravin_test::read_text_file(dir + "/" + name); }
  // `text` with every "DIR" replaced by the test's folder.
  std::string in_dir(std::string s) const {
    for (size_t at = s.find("DIR"); at != std::string::npos; at = s.find("DIR", at + dir.size())) s.replace(at, 3, dir);
    return s;
  }

  // The name (caption) of a window, empty when it has none or is gone.
  static std::string caption(Window w) {
    char* name = nullptr;
    std::string out;
    if (w && XFetchName(own, w, &name) && name) {
      out = name;
      XFree(name);
    }
    return out;
  }
  // The program's top-level window whose caption starts with `prefix`
  // (with `shown`, only a viewable one), or 0.
  static Window window_named(pid_t pid, const std::string& prefix, bool shown) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(own, DefaultRootWindow(own), &root, &parent, &children, &n)) return 0;
    for (unsigned i = n; i-- > 0 && !found;) {
      if (dravin_test::window_process(own, children[i]) != pid) continue;
      XWindowAttributes a{};
      if (shown && (!XGetWindowAttributes(own, children[i], &a) || a.map_state != IsViewable)) continue;
      if (caption(children[i]).rfind(prefix, 0) == 0) found = children[i];
    }
    if (children) XFree(children);
    return found;
  }
  static Window wait_window(pid_t pid, const std::string& prefix, bool shown, seconds limit = seconds(30)) {
    Window w = 0;
    wait_for([&] { return (w = window_named(pid, prefix, shown)) != 0; }, limit);
    return w;
  }

  // The value the store in the test's folder keeps, read by a windowless
  // run of its own.
  std::string stored_value(const std::string& store) {
    write("read.js", in_dir("import * as storage from '@storage';\n"
                            "const s = storage.open('DIR/" +
                            store +
                            "');\n"
                            "console.log('value: ' + (s.root ? s.root.value : 'none'));\n"
                            "s.close();\n"));
    dvapp_run reader(server->display(), {dir + "/read.js"}, dir + "/read.err");
    int status = 0;
    if (!reader.ended(seconds(30), status)) return "the reader did not end";
    for (const std::string& line : lines_of(reader.error_text()))
      if (line.rfind("value: ", 0) == 0) return line.substr(7);
    return "nothing read: " + reader.error_text();
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  std::string dir;
};

// The page's close handler notes that it ran and refuses the close; the
// page changed its store without committing; a second window it opened
// notes its own request. The first close signal asks both windows, the
// newest first, closes them whatever the page answered, commits the store
// as a close does, and the program exits with 0.
TEST_F(DvappFaults, ACloseSignalClosesThePagesAsTheirCloseButtonsDo) {
  write("page.htm", in_dir(R"(<html><head><title>starting</title><script type="module">
import * as sys from "@sys";
import * as storage from "@storage";
const store = storage.open("DIR/kept.db");
if (!store.root) store.root = {};
store.root.value = "changed, not committed";
function note(text) {
  const f = sys.fs.openSync("DIR/closing.txt", "a", 0o644);
  f.writeSync(text + "\n");
  f.closeSync();
}
const second = new Window({html: "<html><head><title>second</title></head><body>second</body></html>"});
second.on("closerequest", () => { note("second asked"); });
document.on("closerequest", () => { note("asked"); return true; });
Window.this.caption = "ready";
</script></head><body>page</body></html>)"));
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
    std::remove((dir + "/closing.txt").c_str());
    std::remove((dir + "/kept.db").c_str());
    dvapp_run app(server->display(), {dir + "/page.htm"}, dir + "/page.err");
    ASSERT_NE(wait_window(app.pid, "ready", true), 0u) << app.error_text();
    ASSERT_NE(wait_window(app.pid, "second", true), 0u) << app.error_text();
    kill(app.pid, sig);
    int status = 0;
    ASSERT_TRUE(app.ended(seconds(30), status)) << "the program did not end";
    EXPECT_EQ(ending(status), "exit 0") << app.error_text();
    EXPECT_EQ(text("closing.txt"), "second asked\nasked\n");
    EXPECT_EQ(stored_value("kept.db"), "changed, not committed");
  }
}

// A close handler that never returns holds the first signal's close; the
// second signal ends the program at once, by that signal.
TEST_F(DvappFaults, ASecondSignalEndsTheProgramAtOnce) {
  write("page.htm", in_dir(R"(<html><head><title>starting</title><script type="module">
import * as sys from "@sys";
document.on("closerequest", () => {
  const f = sys.fs.openSync("DIR/closing.txt", "a", 0o644);
  f.writeSync("looping\n");
  f.closeSync();
  while (true) {}
});
Window.this.caption = "ready";
</script></head><body>page</body></html>)"));
  dvapp_run app(server->display(), {dir + "/page.htm"}, dir + "/page.err");
  ASSERT_NE(wait_window(app.pid, "ready", true), 0u) << app.error_text();
  kill(app.pid, SIGTERM);
  ASSERT_TRUE(wait_for([&] { return text("closing.txt") == "looping\n"; }, seconds(20))) << app.error_text();
  EXPECT_TRUE(app.running()) << "the first signal ended nothing by itself";
  kill(app.pid, SIGTERM);
  int status = 0;
  ASSERT_TRUE(app.ended(seconds(5), status)) << "the second signal did not end the program";
  EXPECT_EQ(ending(status), "signal " + std::to_string(SIGTERM));
}

// A windowless application script in its loop: the signal ends the loop
// ("run" answers 0), the script goes on to its end and its store is
// committed as the script's end commits it. One that never yields - a
// loop of commits that never asks for its loop - is stopped once it has
// run past the script time limit while the signal's end waits: its error
// ("interrupted") is reported, the end of its context commits its store,
// and the program exits with 0 too, as a page stopped by a close does.
TEST_F(DvappFaults, ACloseSignalEndsAWindowlessScriptInOrder) {
  const struct {
    const char* why;
    const char* script;
    const char* said;
    const char* kept;  // what the store's value starts with
  } rows[] = {
      {"in its loop",
       "store.root = { value: \"kept by the script's end\" };\n"
       "console.log(\"running\");\n"
       "const code = application.run();\n"
       "console.log(\"run answered \" + code);\n",
       "running\nrun answered 0\n", "kept by the script's end"},
      {"never yielding",
       "store.root = { value: \"none yet\" };\n"
       "console.log(\"running\");\n"
       "for (let n = 1; ; ++n) {\n"
       "  store.root.value = \"commit \" + n;\n"
       // the engine looks for an interrupt every 10,000 turns of a loop:
       // not every turn waits on the disk
       "  if (n % 100 == 0) store.commit();\n"
       "}\n",
       "InternalError: interrupted", "commit "},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    std::remove((dir + "/app.db").c_str());
    write("run.js", in_dir("import * as storage from \"@storage\";\n"
                           "const store = storage.open(\"DIR/app.db\");\n") +
                        r.script);
    dvapp_run app(server->display(), {dir + "/run.js"}, dir + "/run.err");
    ASSERT_TRUE(wait_for([&] { return app.error_text().find("running") != std::string::npos; }, seconds(30)))
        << app.error_text();
    kill(app.pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(app.ended(seconds(30), status)) << "the program did not end";
    EXPECT_EQ(ending(status), "exit 0") << app.error_text();
    EXPECT_NE(app.error_text().find(r.said), std::string::npos) << app.error_text();
    EXPECT_EQ(stored_value("app.db").rfind(r.kept, 0), 0u) << stored_value("app.db");
  }
}

// Each way a window ends closes its document once, in order: the close
// request where there is one ("closerequest"), then "beforeunload", then
// the document's "unload", then the window's "close". The page's frame
// unloads its document between its holder's "beforeunload" and "unload";
// a window closed by the signal goes before the one that opened it; a
// document that another replaces (Window.load, a link) unloads once, also
// when its handler asks for the load again, and its window's "close" waits
// for the window's end; windows an application script leaves open end
// with it, unasked.
TEST_F(DvappFaults, EveryWayAWindowEndsClosesItsDocumentOnceInOrder) {
  write("note.js", in_dir(R"(import * as sys from "@sys";
export function note(file, text) {
  const f = sys.fs.openSync("DIR/" + file + ".txt", "a", 0o644);
  f.writeSync(text + "\n");
  f.closeSync();
}
export function watch(file, who) {
  Window.this.on("close", () => note(file, who + " window close"));
  document.on("closerequest", () => note(file, who + " closerequest"));
  document.on("beforeunload", () => note(file, who + " beforeunload"));
  document.on("unload", () => note(file, who + " unload"));
}
)"));
  const auto page = [](const std::string& script, const std::string& body = "") {
    return "<html><head><script type=\"module\">\nimport {note, watch} from \"./note.js\";\n" + script +
           "</script></head><body>" + body + "</body></html>";
  };
  write("main.htm", page(in_dir(R"(watch("end", "main");
for (const name of ["b", "c", "d", "e"])
  new Window({url: "file://DIR/child.htm", parameters: {name}});
new Window({url: "file://DIR/nav1.htm"});
Window.this.caption = "ready";
)"),
                         "<frame src=\"framed.htm\"></frame>"));
  write("framed.htm", page("document.on(\"beforeunload\", () => note(\"end\", \"framed beforeunload\"));\n"
                           "document.on(\"unload\", () => note(\"end\", \"framed unload\"));\n"));
  write("child.htm", page(R"(const name = Window.this.parameters.name;
watch(name == "e" ? "end" : name, name);
Window.this.caption = name;
if (name == "b") setTimeout(() => Window.this.close(), 0);
)"));
  // a load asked from inside the unload it began is refused, not begun again
  write("nav1.htm", page(in_dir("watch(\"nav\", \"nav1\");\n"
                                "const next = () => Window.this.load(\"file://DIR/nav2.htm\");\n"
                                "document.on(\"unload\", next);\n"
                                "setTimeout(next, 0);\n")));
  write("nav2.htm", page("watch(\"nav\", \"nav2\");\nsetTimeout(() => document.$(\"a\").click(), 0);\n",
                         "<a href=\"nav3.htm\">on</a>"));
  write("nav3.htm", page("watch(\"nav\", \"nav3\");\nWindow.this.caption = \"nav3\";\n"));
  const std::string navigated = "nav1 beforeunload\nnav1 unload\nnav2 closerequest\nnav2 beforeunload\nnav2 unload\n";
  const auto closed = [](const std::string& who, bool asked) {
    return (asked ? who + " closerequest\n" : std::string()) + who + " beforeunload\n" + who + " unload\n" + who +
           " window close\n";
  };
  dvapp_run app(server->display(), {dir + "/main.htm"}, dir + "/main.err");
  for (const char* caption : {"ready", "c", "d", "e", "nav3"})
    ASSERT_NE(wait_window(app.pid, caption, true), 0u) << caption << "\n" << app.error_text();
  const struct {
    const char* how;
    const char* window;  // the one the step ends (none: it ended itself)
    std::string file, heard;
  } steps[] = {
      {"Window.this.close()", nullptr, "b", closed("b", true)},
      {"a document replaced twice", nullptr, "nav", navigated},
      {"the window manager's close", "c", "c", closed("c", true)},
      {"destroyed by another client", "d", "d", closed("d", false)},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.how);
    if (step.window) {
      const Window w = window_named(app.pid, step.window, true);
      ASSERT_NE(w, 0u);
      if (std::string(step.how) == "the window manager's close")
        dravin_test::send_close_request(own, w);
      else
        XDestroyWindow(own, w);
      XSync(own, False);
    }
    EXPECT_TRUE(wait_for([&] { return text(step.file + ".txt") == step.heard; }, seconds(20)))
        << text(step.file + ".txt") << app.error_text();
  }
  kill(app.pid, SIGTERM);
  int status = 0;
  ASSERT_TRUE(app.ended(seconds(30), status)) << "the program did not end";
  EXPECT_EQ(ending(status), "exit 0") << app.error_text();
  EXPECT_EQ(text("end.txt"), closed("e", true) +
                                 "main closerequest\nmain beforeunload\nframed beforeunload\nframed unload\n"
                                 "main unload\nmain window close\n");
  EXPECT_EQ(text("nav.txt"), navigated + closed("nav3", true));
  // An application script that quits with a window open.
  write("app.js", in_dir(R"(new Window({url: "file://DIR/child.htm", parameters: {name: "f"}});
application.quit(0);
application.run();
)"));
  dvapp_run script(server->display(), {dir + "/app.js"}, dir + "/app.err");
  ASSERT_TRUE(script.ended(seconds(30), status)) << "the script did not end";
  EXPECT_EQ(ending(status), "exit 0") << script.error_text();
  EXPECT_EQ(text("f.txt"), closed("f", false));
}

// Another program holds the store: a script that catches the refused open
// (code 6) prints only what it says itself, and one that does not has the
// error reported once, as any uncaught error, and fails.
TEST_F(DvappFaults, AStorageErrorIsTheScriptsToCatchAndReportedOnceUncaught) {
  write("hold.js", in_dir(R"(import * as storage from "@storage";
const store = storage.open("DIR/held.db");
store.root = { value: "held" };
store.commit();
console.log("holding");
application.run();
)"));
  dvapp_run holder(server->display(), {dir + "/hold.js"}, dir + "/hold.err");
  ASSERT_TRUE(wait_for([&] { return holder.error_text().find("holding") != std::string::npos; }, seconds(30)))
      << holder.error_text();
  const struct {
    const char* script;
    const char* ending;
    const char* said;  // the one line that names the refusal
    int told;          // how often the refusal's text is on standard error
  } rows[] = {
      {"try { storage.open('DIR/held.db'); } catch (e) { console.log('caught ' + e.code); }\n", "exit 0", "caught 6",
       0},
      {"storage.open('DIR/held.db');\n", "exit 1", "Error: Database file is in use by another program", 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.script);
    write("open.js", in_dir("import * as storage from '@storage';\n" + std::string(r.script)));
    dvapp_run app(server->display(), {dir + "/open.js"}, dir + "/open.err");
    int status = 0;
    ASSERT_TRUE(app.ended(seconds(30), status)) << "the script did not end";
    const std::string errors = app.error_text();
    EXPECT_EQ(ending(status), r.ending) << errors;
    const std::vector<std::string> lines = lines_of(errors);
    EXPECT_NE(std::find(lines.begin(), lines.end(), r.said), lines.end()) << errors;
    int told = 0;
    for (size_t at = errors.find("in use by another program"); at != std::string::npos;
         at = errors.find("in use by another program", at + 1))
      ++told;
    EXPECT_EQ(told, r.told) << errors;
  }
  kill(holder.pid, SIGTERM);
  int status = 0;
  ASSERT_TRUE(holder.ended(seconds(30), status));
  EXPECT_EQ(ending(status), "exit 0") << holder.error_text();
}

// A windowless start script imports a module beside it by a relative
// name, and one that throws at its start ends the program with status 1
// and the error on standard error.
TEST_F(DvappFaults, AStartScriptImportsBesideItAndItsErrorFailsTheProgram) {
  write("lib.js", "export const twice = (x) => 2 * x;\n");
  write("main.js", "import { twice } from './lib.js';\nconsole.log('twice ' + twice(21));\n");
  write("throws.js", "throw new Error('at the start');\n");
  const struct {
    const char* script;
    const char* ending;
    const char* said;
  } rows[] = {{"main.js", "exit 0", "twice 42"}, {"throws.js", "exit 1", "at the start"}};
  for (const auto& r : rows) {
    dvapp_run app(server->display(), {dir + "/" + r.script}, dir + "/" + r.script + ".err");
    int status = 0;
    ASSERT_TRUE(app.ended(seconds(30), status)) << r.script << " did not end";
    EXPECT_EQ(ending(status), r.ending) << r.script << ": " << app.error_text();
    EXPECT_NE(app.error_text().find(r.said), std::string::npos) << r.script << ": " << app.error_text();
  }
}

// The page opens one child window after another; the test destroys each
// from its own connection at another moment of its life: while a script
// of it sets its caption without a pause (so that the program asks more of
// the window after the server destroyed it, whatever the timing), as soon
// as its X window exists, and at moments of its animation, its painting
// and its bursts of caption changes. Each time the main window sees its
// child gone and opens the next, and at the end it closes as usual.
TEST_F(DvappFaults, WindowsDestroyedByAnotherClientAreForgotten) {
  const std::string animated = R"(<style>
@keyframes turn { from { transform: rotate(0deg) } to { transform: rotate(360deg) } }
div { width: 120px; height: 120px; margin: 20px; background: rgb(200, 40, 40); animation: turn 0.4s linear infinite }
</style>)";
  write("busy.htm", "<html><head><title>child</title>" + animated + R"(<script>
let n = 0;
setTimeout(() => {
  const end = Date.now() + 1500;
  while (Date.now() < end) Window.this.caption = "busy " + n++;
}, 100);
</script></head><body><div></div></body></html>)");
  write("child.htm", "<html><head><title>child</title>" + animated + R"(<script>
let n = 0;
setInterval(() => {
  const end = Date.now() + 4;
  while (Date.now() < end) Window.this.caption = "child " + n++;
}, 8);
</script></head><body><div></div></body></html>)");
  // how long after it is found each child lives (-1: the busy child, when
  // its caption shows the script at work)
  const int moments_ms[] = {-1, 0, 15, 40, 80, 150, 260};
  const int rounds = int(sizeof moments_ms / sizeof moments_ms[0]);
  write("main.htm", in_dir(R"(<html><head><title>main</title><script>
const rounds = )" + std::to_string(rounds) +
                           R"(;
let round = 0, closed = 0, child = null;
function open() {
  ++round;
  child = new Window({url: "file://DIR/" + (round == 1 ? "busy.htm" : "child.htm"), caption: "child"});
}
setInterval(() => {
  if (!child) return;
  try { child.state; } catch (e) {
    child = null;
    Window.this.caption = "closed " + ++closed;
    if (round < rounds) open();
  }
}, 20);
open();
</script></head><body>main</body></html>)"));
  dvapp_run app(server->display(), {dir + "/main.htm"}, dir + "/main.err");
  const Window main = wait_window(app.pid, "main", true);
  ASSERT_NE(main, 0u) << app.error_text();
  for (int r = 0; r < rounds; ++r) {
    SCOPED_TRACE("round " + std::to_string(r + 1));
    const int moment = moments_ms[r];
    const Window w = moment < 0 ? wait_window(app.pid, "busy ", false) : wait_window(app.pid, "child", false);
    ASSERT_NE(w, 0u) << app.error_text();
    if (moment > 0) std::this_thread::sleep_for(milliseconds(moment));
    XDestroyWindow(own, w);
    XSync(own, False);
    const std::string closed = "closed " + std::to_string(r + 1);
    ASSERT_TRUE(wait_for([&] { return caption(main) == closed; }, seconds(30)))
        << "the main window says " << caption(main) << "; running " << app.running() << "\n"
        << app.error_text();
  }
  dravin_test::send_close_request(own, main);
  XFlush(own);
  int status = 0;
  ASSERT_TRUE(app.ended(seconds(30), status)) << "the program did not end";
  EXPECT_EQ(ending(status), "exit 0") << app.error_text();
  EXPECT_EQ(app.error_text().find("X error"), std::string::npos) << app.error_text();
  EXPECT_EQ(app.error_text().find("X Error"), std::string::npos) << app.error_text();
}

// The X server ends under a page that holds windows, scripts and their
// objects: the program ends at once with 1, and its standard error holds
// one line, which names the display. Nothing is torn down, so nothing is
// reported as still alive, also when the leak report is asked for.
TEST_F(DvappFaults, TheXServersEndEndsTheProgramWithOneLine) {
  write("page.htm", R"(<html><head><title>starting</title><script>
const kept = [];
for (let i = 0; i < 200; ++i) kept.push({ i, text: "object " + i, list: [i, i + 1] });
const other = new Window({html: "<html><body><script>const mine = [1, 2, 3];<\/script>other</body></html>"});
setInterval(() => { kept.push({ more: kept.length }); }, 30);
Window.this.caption = "ready";
</script></head><body>page</body></html>)");
  const struct {
    const char* name;
    std::vector<std::string> env;
  } runs[] = {
      {"an ordinary run", {}},
      {"the leak report asked for", {"DRAVIN_LEAK_REPORT=1"}},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    auto ending_server = std::make_unique<dravin_test::xvfb_server>(640, 480);
    if (ending_server->display().empty()) GTEST_SKIP() << "no second X server";
    Display* watcher = XOpenDisplay(ending_server->display().c_str());
    ASSERT_NE(watcher, nullptr);
    dvapp_run app(ending_server->display(), {dir + "/page.htm"}, dir + "/page.err", run.env);
    const bool ready = wait_for(
        [&] {
          const Window w = dravin_test::find_engine_window(watcher, true, app.pid);
          char* name = nullptr;
          bool is_ready = false;
          if (w && XFetchName(watcher, w, &name) && name) {
            is_ready = std::string(name) == "ready";
            XFree(name);
          }
          return is_ready;
        },
        seconds(30));
    XCloseDisplay(watcher);
    ASSERT_TRUE(ready) << app.error_text();
    ending_server.reset();  // the server ends (SIGTERM) and is reaped
    int status = 0;
    ASSERT_TRUE(app.ended(seconds(20), status)) << "the program did not end";
    EXPECT_EQ(ending(status), "exit 1");
    const std::vector<std::string> lines = lines_of(app.error_text());
    ASSERT_EQ(lines.size(), 1u) << app.error_text().substr(0, 3000);
    EXPECT_NE(lines[0].find("display"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("lost"), std::string::npos) << lines[0];
  }
}

// A windowless script writes to peers that have gone - a child that has
// ended, a pipe and a socket whose other ends closed - and to its standard
// error, which is a pipe nobody reads: each write it can catch fails as
// the script's error, and the program ends as the script says (exit 0),
// never with SIGPIPE.
TEST_F(DvappFaults, WritesToPeersThatHaveGoneAreTheScriptsErrors) {
  write("run.js", in_dir(R"(import * as sys from "@sys";
const results = [];
async function refused(what, stream) {
  for (let i = 0; i < 100; ++i) {
    try { await stream.write("x".repeat(512)); } catch (e) {
      const gone = e.errno == sys.Error.UV_EPIPE || e.errno == sys.Error.UV_ECONNRESET;
      results.push(what + ": " + (gone ? "refused" : e.message));
      return;
    }
  }
  results.push(what + ": every write taken");
}
async function main() {
  const child = sys.spawn("true", {stdin: "pipe"});
  await child.wait();
  await refused("child", child.stdin);
  const server = new sys.Pipe();
  server.bind("gone");
  server.listen();
  const accepted = server.accept();
  const pipe = new sys.Pipe();
  await pipe.connect("gone");
  (await accepted).close();
  await refused("pipe", pipe);
  const listener = new sys.TCP();
  listener.bind({ ip: "127.0.0.1", port: 0 });
  listener.listen();
  const peer = listener.accept();
  const socket = new sys.TCP();
  await socket.connect({ ip: "127.0.0.1", port: listener.getsockname().port });
  (await peer).close();
  await socket.read();
  await refused("tcp", socket);
  const out = sys.fs.openSync("DIR/results.txt", "w", 0o644);
  out.writeSync(results.join("\n") + "\n");
  out.closeSync();
  for (let i = 0; i < 50; ++i) console.log("into a closed pipe " + i);
  application.quit(0);
}
main().catch((e) => { console.log("failed " + e.message); application.quit(2); });
application.run();
)"));
  int err[2];
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  close(err[0]);  // nobody reads the program's standard error
  // the pipe lives in the test's folder
  dvapp_run app(server->display(), {dir + "/run.js"}, std::string(), {"XDG_RUNTIME_DIR=" + dir}, err[1]);
  close(err[1]);
  int status = 0;
  ASSERT_TRUE(app.ended(seconds(60), status)) << "the program did not end";
  EXPECT_EQ(ending(status), "exit 0") << text("results.txt");
  EXPECT_EQ(text("results.txt"), "child: refused\npipe: refused\ntcp: refused\n");
}

}  // namespace
