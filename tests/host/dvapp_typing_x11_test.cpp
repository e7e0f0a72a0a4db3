// Typing in dvapp as people who write in other languages type, on a private
// X server with keys sent through XTest (by key code, as a keyboard sends
// them) or xdotool (by key name): Chinese and Japanese through the desktop's
// input method (ibus over XIM, with its own session bus, configuration and
// home, started here) into an input, a textarea and rich text; dead keys and
// Compose sequences beyond Latin-1 with and without that method; shortcuts,
// access keys and key events under Russian, Hebrew, Greek, French and German
// layouts; and the caret of right-to-left fields against the places
// headless Chromium gives (data/chromium_carets.txt, recorded by
// tools/caret_oracles/chromium_carets.py). The page shows in its caption the
// fields' text and what it heard.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/programs.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

template <class F> bool wait_for(F done, std::chrono::milliseconds limit) {
  const auto end = clock_type::now() + limit;
  while (clock_type::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return done();
}

// A program started with an environment of its own, in a process group of
// its own (the input method's daemon starts helpers), ended with the group.
struct child_group {
  pid_t pid = -1;
  child_group() = default;
  child_group(const child_group&) = delete;
  child_group& operator=(const child_group&) = delete;
  void start(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& out) {
    std::vector<char*> argv, envp;
    std::vector<std::string> a = args, e = env;
    for (std::string& s : a) argv.push_back(s.data());
    for (std::string& s : e) envp.push_back(s.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&files, 2, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    if (posix_spawn(&pid, argv[0], &files, &attr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
  }
  void stop() {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    if (!wait_for([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, std::chrono::seconds(3))) {
      kill(-pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    kill(-pid, SIGKILL);  // what the group left
    pid = -1;
  }
  ~child_group() { stop(); }
};

// ibus, its XIM server and candidate panel, on a session bus of its own,
// with a home, configuration (in memory) and settings file (Anthy types
// hiragana) of its own; the programs it runs find nothing but the system's
// own folders on PATH.
class input_method {
 public:
  static const char* missing() {
    static const char* const needed[] = {
        "/usr/bin/ibus-daemon",
        "/usr/bin/ibus",
        "/usr/bin/dbus-daemon",
        "/usr/libexec/ibus-x11",
        "/usr/libexec/ibus-memconf",
        "/usr/libexec/ibus-ui-gtk3",
        "/usr/libexec/ibus-engine-libpinyin",
        "/usr/libexec/ibus-engine-anthy",
    };
    for (const char* p : needed)
      if (access(p, X_OK) != 0) return p;
    return nullptr;
  }
  input_method(const std::string& display, const std::string& dir) : home(dir + "/ime_home") {
    std::filesystem::create_directories(home + "/.config/glib-2.0/settings");
    std::filesystem::create_directories(home + "/run");
    std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
    std::ofstream(home + "/.config/glib-2.0/settings/keyfile")
        << "[org/freedesktop/ibus/engine/anthy/common]\ninput-mode=0\n";
    bus = "unix:path=" + home + "/bus";
    env = {"PATH=/usr/bin:/bin",
           "HOME=" + home,
           "XDG_CONFIG_HOME=" + home + "/.config",
           "XDG_CACHE_HOME=" + home + "/.cache",
           "XDG_RUNTIME_DIR=" + home + "/run",
           "GSETTINGS_BACKEND=keyfile",
           "LANG=C.UTF-8",
           "DISPLAY=" + display,
           "DBUS_SESSION_BUS_ADDRESS=" + bus};
    const std::string log = dir + "/ime.log";
    dbus.start({"/usr/bin/dbus-daemon", "--session", "--nofork", "--address=" + bus}, env, log);
    wait_for([&] { return std::filesystem::exists(home + "/bus"); }, std::chrono::seconds(10));
    daemon.start({"/usr/bin/ibus-daemon", "--xim", "--config=/usr/libexec/ibus-memconf",
                  "--panel=/usr/libexec/ibus-ui-gtk3", "--replace"},
                 env, log);
    // Up once its address is published and a client reaches it.
    ready = wait_for([&] { return ibus({"address"}).out.rfind("unix:", 0) == 0 && use("xkb:us::eng"); },
                     std::chrono::seconds(30));
  }
  ~input_method() {
    daemon.stop();
    dbus.stop();
  }
  // The ibus command with the session's environment.
  dravin_test::program_run ibus(std::vector<std::string> args) {
    std::string line = "env -i";
    for (const std::string& e : env) line += " '" + e + "'";
    line += " /usr/bin/ibus";
    for (const std::string& a : args) line += " '" + a + "'";
    dravin_test::program_run r;
    r.status = dravin_test::program_output(line + " 2>/dev/null", r.out);
    return r;
  }
  // The method's engine. Its component may still be starting (the request
  // then answers a failure and takes effect a moment later): asked again
  // until the method names it.
  bool use(const std::string& engine) {
    return wait_for(
        [&] {
          if (ibus({"engine"}).out.find(engine) == 0) return true;
          ibus({"engine", engine});
          return ibus({"engine"}).out.find(engine) == 0;
        },
        std::chrono::seconds(20));
  }
  std::string home, bus;
  std::vector<std::string> env;
  child_group dbus, daemon;
  bool ready = false;
};

// The fields at fixed places, and a log of what they hear.
constexpr const char* page = R"(<html><head><title>start</title><style>
html, body { margin: 0; padding: 0; font-family: "Noto Sans CJK JP"; font-size: 20px; }
#i, #t, #r, #x1, #x2 { position: absolute; left: 20px; width: 400px; margin: 0; font-family: "Noto Sans CJK JP"; font-size: 20px; }
#i { top: 20px; height: 34px; }
#t { top: 80px; height: 80px; }
#r { top: 190px; height: 80px; behavior: richtext; border: 1px solid #444; }
#x1 { top: 300px; height: 34px; }
#x2 { top: 350px; height: 60px; }
ul#bar { behavior: menu-bar; flow: horizontal; position: absolute; left: 460px; top: 20px; margin: 0; padding: 0; }
ul#bar > li { display: block; padding: 2px 8px; }
#del { position: absolute; left: 460px; top: 60px; }
</style></head><body>
<input id=i><textarea id=t></textarea><richtext id=r></richtext>
<input id=x1 dir=rtl><textarea id=x2 dir=rtl></textarea>
<ul id=bar><li id=file>File<menu class=popup><li id=new accesskey="^KeyN">New</li></menu></li></ul>
<button id=del accesskey="KeyD">Delete</button>
<script type="module">
const log = [];
const $ = (s) => document.$(s);
function note(s) { log.push(s); }
function text(el) { return el.id == "r" ? String(el.value).replace(/<[^>]*>/g, "").replace(/\s+/g, "") : el.value; }
function show() {
  const f = document.$(":focus");
  const at = f && f.selection ? f.selection.focusOffset : -1;
  Window.this.caption = "i=" + $("#i").value + "|t=" + $("#t").value + "|r=" + text($("#r")) + "|x=" + at +
                        "|log=" + log.join(" ");
}
for (const el of [$("#i"), $("#t"), $("#r"), $("#x1"), $("#x2")])
  for (const type of ["keydown", "compositionstart", "compositionupdate", "compositionend", "input"])
    el.addEventListener(type, (e) => {
      let s = el.id + ":" + type;
      if (type == "keydown") s += ":" + e.keyCode + ":" + e.code + ":" + e.key;
      if (type.startsWith("composition")) s += ":" + e.data;
      if (type == "input") s += ":" + e.isComposing;
      note(s);
    });
document.on("inputlangchange", (e) => note("lang:" + e.data));
document.on("click", "li,button", (e, el) => note("click:" + el.id));
document.on("keydown", (e) => { if (e.ctrlKey && e.code == "KeyS") { note("save"); return true; } });
setInterval(show, 40);
</script></body></html>)";

class DvappTyping : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new dravin_test::xvfb_server(800, 600);
    std::atexit([] { delete server; });
    if (server->display().empty()) return;
    own = XOpenDisplay(server->display().c_str());
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    for (const char* p : {"xdotool", "setxkbmap"})
      if (dravin_test::find_program(p).empty()) GTEST_SKIP() << p << " is not installed";
    if (const char* d = std::getenv("DISPLAY")) display_before = d;
    setenv("DISPLAY", server->display().c_str(), 1);
    dir = dravin_test::temp_dir("dvapp_typing");
    layout("us");
  }
  void TearDown() override {
    close_app();
    unsetenv("XMODIFIERS");
    layout("us");
    if (!dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
    if (!display_before.empty()) setenv("DISPLAY", display_before.c_str(), 1);
  }
  void close_app() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
  }
  static void layout(const std::string& layouts, const std::string& options = "") {
    std::vector<std::string> args{dravin_test::find_program("setxkbmap"), "-layout", layouts, "-option", ""};
    if (!options.empty()) args.insert(args.end(), {"-option", options});
    dravin_test::run_program(args);
  }
  // dvapp on the page, its window shown and given the keys.
  void open(bool with_input_method, const std::string& markup = page) {
    std::ofstream(dir + "/page.htm") << markup;
    if (with_input_method)
      setenv("XMODIFIERS", "@im=ibus", 1);
    else
      unsetenv("XMODIFIERS");
    std::vector<std::string> args = {DVAPP_PATH, dir + "/page.htm"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string errors = dir + "/stderr";
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_TRUE(wait_for(
        [&] {
          w = dravin_test::find_engine_window(own, true, pid);
          return w != 0;
        },
        std::chrono::seconds(60)))
        << "the window was not shown";
    ASSERT_TRUE(wait_for([&] { return caption().find("x=") != std::string::npos; }, std::chrono::seconds(30)))
        << caption();
    XSetInputFocus(own, w, RevertToParent, CurrentTime);
    XSync(own, False);
  }
  std::string caption() {
    std::string out;
    XTextProperty p{};
    static const Atom net_name = XInternAtom(own, "_NET_WM_NAME", False);
    if (XGetTextProperty(own, w, &p, net_name) && p.value) {
      out.assign(reinterpret_cast<const char*>(p.value), p.nitems);
      XFree(p.value);
    }
    return out;
  }
  // A part of the caption ("i", "t", "r", "x", "log").
  std::string part(const std::string& name) {
    const std::string c = "|" + caption();
    const size_t at = c.find("|" + name + "=");
    if (at == std::string::npos) return std::string();
    const size_t from = at + name.size() + 2, to = name == "log" ? std::string::npos : c.find('|', from);
    return c.substr(from, to == std::string::npos ? std::string::npos : to - from);
  }
  bool part_is(const std::string& name, const std::string& want, int seconds = 10) {
    return wait_for([&] { return part(name) == want; }, std::chrono::seconds(seconds));
  }
  bool log_has(const std::string& entry, int seconds = 10) {
    return wait_for([&] { return (" " + part("log") + " ").find(" " + entry + " ") != std::string::npos; },
                    std::chrono::seconds(seconds));
  }
  static void xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), dravin_test::find_program("xdotool"));
    const dravin_test::program_run run = dravin_test::run_program(args);
    EXPECT_EQ(run.status, 0) << run.err;
  }
  void click(int x, int y) {
    xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  // Keys by key code (a keyboard's own), with modifiers held by their codes.
  void keys(const std::vector<unsigned>& codes, const std::vector<unsigned>& held = {}) {
    for (unsigned h : held) XTestFakeKeyEvent(own, h, True, 0);
    for (unsigned c : codes) {
      XTestFakeKeyEvent(own, c, True, 0);
      XTestFakeKeyEvent(own, c, False, 0);
      XSync(own, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    for (unsigned h : held) XTestFakeKeyEvent(own, h, False, 0);
    XSync(own, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  // Keys by name in the current layout ("n", "space", "Return").
  // Keys for the input method, as a person types them: each after the
  // page heard the last one (a composing key's effect comes back from the
  // method's daemon, which a loaded machine may keep a while).
  void type_to_method(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
      const std::string before = part("log");
      type({n});
      wait_for([&] { return part("log") != before; }, std::chrono::seconds(5));
    }
  }
  // The map is asked of the server each time: the layouts the cases set
  // change it under this connection, which reads no events.
  void type(const std::vector<std::string>& names) {
    int first = 0, last = 0, per = 0;
    XDisplayKeycodes(own, &first, &last);
    KeySym* map = XGetKeyboardMapping(own, KeyCode(first), last - first + 1, &per);
    std::vector<unsigned> codes;
    for (const std::string& n : names) {
      const KeySym want = XStringToKeysym(n.c_str());
      unsigned code = 0;
      for (int k = 0; map && k <= last - first && !code; ++k)
        if (map[k * per] == want) code = unsigned(first + k);
      codes.push_back(code);
    }
    if (map) XFree(map);
    keys(codes);
  }
  // The window's pixels in the rectangle (0xRRGGBB).
  std::vector<unsigned long> grab(int x, int y, int width, int height) {
    std::vector<unsigned long> px;
    XImage* img = XGetImage(own, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!img) return px;
    for (int j = 0; j < height; ++j)
      for (int i = 0; i < width; ++i) px.push_back(XGetPixel(img, i, j) & 0xFFFFFF);
    XDestroyImage(img);
    return px;
  }
  // The rows of a rectangle that hold a dark horizontal run of at least
  // `length` pixels: an underline (glyph strokes are shorter than a word).
  std::vector<int> underline_rows(int x, int y, int width, int height, int length) {
    const std::vector<unsigned long> px = grab(x, y, width, height);
    std::vector<int> rows;
    for (int j = 0; j < height && !px.empty(); ++j) {
      int run = 0, best = 0;
      for (int i = 0; i < width; ++i) {
        const unsigned long p = px[size_t(j * width + i)];
        const bool dark = ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100;
        run = dark ? run + 1 : 0;
        best = std::max(best, run);
      }
      if (best >= length) rows.push_back(y + j);
    }
    return rows;
  }
  // The input method's candidate list: its panel's mapped window showing
  // more than a line; its place on the screen.
  bool candidate_list(int& x, int& y) {
    Window root_ret, parent, *children = nullptr;
    unsigned n = 0;
    bool found = false;
    if (!XQueryTree(own, DefaultRootWindow(own), &root_ret, &parent, &children, &n)) return false;
    for (unsigned k = 0; k < n && !found; ++k) {
      XClassHint hint{};
      if (!XGetClassHint(own, children[k], &hint)) continue;
      XWindowAttributes a{};
      if (hint.res_name && std::string(hint.res_name) == "ibus-ui-gtk3" && XGetWindowAttributes(own, children[k], &a) &&
          a.map_state == IsViewable && a.height > 30) {
        x = a.x;
        y = a.y;
        found = true;
      }
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    if (children) XFree(children);
    return found;
  }

  static dravin_test::xvfb_server* server;
  static Display* own;
  std::string display_before, dir;
  pid_t pid = -1;
  Window w = 0;
};

dravin_test::xvfb_server* DvappTyping::server = nullptr;
Display* DvappTyping::own = nullptr;

// The fields and where they are in the window.
struct field {
  const char* id;
  const char* selector;
  int left, top, width, height;
};
constexpr field fields[] = {
    {"i", "#i", 20, 20, 400, 34},
    {"t", "#t", 20, 80, 400, 80},
    {"r", "#r", 20, 190, 400, 80},
};

// Pinyin and kana through ibus into each field: the text being composed is
// in the field at the caret, underlined (the clause Anthy converts under a
// heavier line), the method's list of candidates stands just under the
// caret inside the field's box (without the caret's place it stands at the
// window's lower left corner), the commit is inserted once, and the events
// come in the web's order with their data.
TEST_F(DvappTyping, InputMethodsComposeAtTheCaretAndCommitOnce) {
  if (const char* m = input_method::missing()) GTEST_SKIP() << m << " is not installed";
  input_method ime(server->display(), dir);
  ASSERT_TRUE(ime.ready) << dravin_test::read_text_file(dir + "/ime.log");
  ASSERT_NO_FATAL_FAILURE(open(true));
  struct row {
    const char* engine;
    std::vector<std::string> typed;
    const char* composed;  // the text being composed after `typed`
    std::vector<std::string> convert;
    const char* converted;  // after `convert`; its first clause converted
    std::vector<std::string> commit;
    const char* committed;
  };
  const row rows[] = {
      {"libpinyin", {"n", "i", "h", "a", "o"}, "你好", {}, "", {"space"}, "你好"},
      {"anthy",
       {"w", "a", "t", "a", "s", "h", "i", "h", "a", "n", "i", "h", "o", "n", "g", "o"},
       "わたしはにほんご",
       {"space"},
       "私は日本語",
       {"Return"},
       "私は日本語"},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(ime.use(r.engine)) << r.engine << dravin_test::read_text_file(dir + "/ime.log");
    for (const field& f : fields) {
      SCOPED_TRACE(std::string(r.engine) + " into " + f.id);
      click(f.left + f.width - 30, f.top + 15);
      const std::string before = part(f.id);
      type_to_method(r.typed);
      ASSERT_TRUE(part_is(f.id, before + r.composed)) << caption();
      // underlined: a line at least two characters long below the text
      EXPECT_FALSE(underline_rows(f.left + 2, f.top + 2, f.width - 4, 40, 36).empty());
      int lx = 0, ly = 0;
      if (std::string(r.engine) == "libpinyin") {
        ASSERT_TRUE(wait_for([&] { return candidate_list(lx, ly); }, std::chrono::seconds(5)));
        // at the caret: past the composed text, by the first line (without
        // the caret's place the list stands at the window's lower left)
        Window child = 0;
        int wx = 0, wy = 0;
        XTranslateCoordinates(own, w, DefaultRootWindow(own), 0, 0, &wx, &wy, &child);
        EXPECT_TRUE(wait_for(
            [&] {
              candidate_list(lx, ly);
              return lx - wx > f.left + 20 && lx - wx < f.left + 160 && ly - wy >= f.top && ly - wy < f.top + 45;
            },
            std::chrono::seconds(5)))
            << "the list is at " << lx - wx << "," << ly - wy;
      }
      if (!r.convert.empty()) {
        type_to_method(r.convert);
        ASSERT_TRUE(part_is(f.id, before + r.converted)) << caption();
        // the clause converted is under a line twice as thick
        const std::vector<int> rows_found = underline_rows(f.left + 2, f.top + 2, f.width - 4, 40, 36);
        bool thick = false;
        for (size_t k = 1; k < rows_found.size(); ++k) thick = thick || rows_found[k] == rows_found[k - 1] + 1;
        EXPECT_TRUE(thick) << "no heavier line under the clause";
      }
      type_to_method(r.commit);
      ASSERT_TRUE(part_is(f.id, before + r.committed)) << caption();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_EQ(part(f.id), before + r.committed) << "committed twice? " << caption();
      const std::string log = part("log");
      const std::string id = f.id;
      // the web's order: the method's key, the start, an update with its
      // data and the "input" of composed text, the end with the commit
      const std::vector<std::string> order = {
          id + ":keydown:229:", id + ":compositionstart:", id + ":compositionupdate:", id + ":input:true",
          id + ":compositionend:" + r.committed};
      size_t at = 0;
      for (const std::string& step : order) {
        const size_t found = log.find(step, at);
        EXPECT_NE(found, std::string::npos) << step << " in " << log;
        if (found != std::string::npos) at = found;
      }
      const std::string first_key = std::string("Key") + char(r.typed[0][0] - 'a' + 'A');
      EXPECT_NE(log.find(id + ":keydown:229:" + first_key + ":Process"), std::string::npos) << log;
    }
  }
  // A click on another field while composing commits into the field that
  // composed.
  ASSERT_TRUE(ime.use("libpinyin"));
  click(300, 35);
  const std::string in_input = part("i"), in_textarea = part("t");
  type_to_method({"n", "i", "h", "a", "o"});
  ASSERT_TRUE(part_is("i", in_input + "你好")) << caption();
  click(300, 120);
  EXPECT_TRUE(part_is("i", in_input + "你好")) << caption();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(part("t"), in_textarea) << caption();
  EXPECT_EQ(part("i"), in_input + "你好") << caption();
  // Keys typed faster than the method answers them (the window's process
  // stopped while they are typed, so that it hands both to the method
  // before any answer comes): each is heard once, in order, as the
  // method's key. Escape then takes back what they composed.
  const size_t log_before = part("log").size();
  const auto keydowns = [&] {
    const std::string log = part("log"), heard = log.substr(std::min(log_before, log.size()));
    std::string out;
    for (size_t at = heard.find("t:keydown:"); at != std::string::npos; at = heard.find("t:keydown:", at + 1))
      out += heard.substr(at, heard.find(' ', at) - at) + " ";
    return out;
  };
  const std::string both = "t:keydown:229:KeyN:Process t:keydown:229:KeyI:Process ";
  kill(pid, SIGSTOP);
  type({"n", "i"});
  kill(pid, SIGCONT);
  EXPECT_TRUE(wait_for([&] { return keydowns().size() >= both.size(); }, std::chrono::seconds(10))) << caption();
  EXPECT_EQ(keydowns().substr(0, both.size()), both) << caption();
  type({"Escape"});
  EXPECT_TRUE(part_is("t", in_textarea)) << caption();
}

// Dead keys and Compose sequences whose result lies beyond Latin-1, on a
// German layout with Compose on the right Alt key: dead acute and c give
// "ć", Compose e = the euro sign, Compose - > an arrow; through Xlib's own
// method and through ibus.
TEST_F(DvappTyping, DeadKeysAndComposeBeyondLatin1) {
  for (const bool with_ibus : {false, true}) {
    SCOPED_TRACE(with_ibus ? "with ibus" : "without an input method");
    std::unique_ptr<input_method> ime;
    if (with_ibus) {
      if (const char* m = input_method::missing()) GTEST_SKIP() << m << " is not installed";
      ime = std::make_unique<input_method>(server->display(), dir);
      ASSERT_TRUE(ime->ready) << dravin_test::read_text_file(dir + "/ime.log");
      ASSERT_TRUE(ime->use("xkb:de::deu"));
    }
    layout("de", "compose:ralt");
    ASSERT_NO_FATAL_FAILURE(open(with_ibus));
    click(300, 35);
    xdotool({"key", "--delay", "60", "dead_acute", "c", "Multi_key", "e", "equal", "Multi_key", "minus", "greater"});
    EXPECT_TRUE(part_is("i", "ć€→")) << caption();
    close_app();
  }
}

// Shortcuts, access keys and key events under layouts whose letters are
// not Latin: a shortcut is matched by the Latin letter of the same key and
// types nothing (Ctrl+A, C, V and Z edit the field; Ctrl+S reaches the
// page; a menu item's Ctrl+N and a button's Alt+D fire); the key itself
// sends keydown with its physical code and its own character as key; a
// switch of layout reaches the page as "inputlangchange".
TEST_F(DvappTyping, ShortcutsAndKeyEventsUnderAnyLayout) {
  ASSERT_NO_FATAL_FAILURE(open(false));
  enum : unsigned { CTRL = 37, ALT = 64, END = 115, A = 38, C = 54, V = 55, Z = 52, S = 39, N = 57, D = 40 };
  struct row {
    const char* layouts;
    const char* language;  // the page hears
    const char* letter;    // key A types
  };
  const row rows[] = {
      {"ru", "ru-RU", "ф"},
      {"ru,us", "ru-RU", "ф"},
      {"il", "he-IL", "ש"},
      {"gr", "el-GR", "α"},
  };
  click(300, 35);
  for (const row& r : rows) {
    SCOPED_TRACE(r.layouts);
    layout(r.layouts);
    EXPECT_TRUE(log_has(std::string("lang:") + r.language)) << caption();
    // The server tells the layout's names before its keys: a key typed
    // meanwhile may type the last layout's letter, and is taken back.
    click(300, 35);
    keys({END});
    EXPECT_TRUE(wait_for(
        [&] {
          keys({A});
          if (log_has(std::string("i:keydown:65:KeyA:") + r.letter, 1)) return true;
          keys({22});  // BackSpace
          return false;
        },
        std::chrono::seconds(10)))
        << caption();
    const auto ends_with_letter = [&] {
      const std::string now = part("i");
      return now.size() >= std::string(r.letter).size() &&
             now.compare(now.size() - std::string(r.letter).size(), std::string::npos, r.letter) == 0;
    };
    EXPECT_TRUE(wait_for(ends_with_letter, std::chrono::seconds(5))) << caption();
    const std::string start = part("i");
    keys({A, C}, {CTRL});
    keys({END});
    keys({V}, {CTRL});
    EXPECT_TRUE(part_is("i", start + start)) << caption();
    keys({Z}, {CTRL});
    EXPECT_TRUE(part_is("i", start)) << caption();
    keys({S}, {CTRL});
    EXPECT_TRUE(log_has("save")) << caption();
    keys({N}, {CTRL});
    EXPECT_TRUE(log_has("click:new")) << caption();
    keys({D}, {ALT});
    EXPECT_TRUE(log_has("click:del")) << caption();
    EXPECT_EQ(part("i"), start) << "a shortcut typed";
  }
  // code names the physical key, key what it types (never empty)
  struct key_row {
    const char* layouts;
    unsigned keycode;
    const char* logged;
  };
  const key_row key_rows[] = {
      {"fr", 10, "i:keydown:49:Digit1:&"},
      {"de", 29, "i:keydown:90:KeyY:z"},
      {"us", END, "i:keydown:269:End:End"},
  };
  for (const key_row& k : key_rows) {
    SCOPED_TRACE(k.layouts);
    layout(k.layouts);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    click(300, 35);
    keys({k.keycode});
    EXPECT_TRUE(log_has(k.logged)) << caption();
  }
}

// The caret of a right-to-left input and textarea, and of an input whose
// direction comes from its Hebrew or Arabic text (dir=auto), moves as
// headless Chromium moves it (Right to the right on screen), key by key,
// from the recorded oracle.
TEST_F(DvappTyping, RightToLeftCaretMovesAsChromiumMovesIt) {
  const char* source = std::getenv("DRAVIN_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "DRAVIN_SOURCE_DIR is not set";
  std::ifstream oracle(std::string(source) + "/tests/host/data/chromium_carets.txt");
  ASSERT_TRUE(oracle) << "tests/host/data/chromium_carets.txt";
  struct caret_case {
    std::string text;
    std::vector<std::string> keys, offsets;
  };
  std::vector<caret_case> cases;
  for (std::string line; std::getline(oracle, line);) {
    std::vector<std::string> cols;
    std::istringstream in(line);
    for (std::string c; std::getline(in, c, '\t');) cols.push_back(c);
    if (cols.size() != 5 || cols[0] != "caret") continue;
    caret_case c{cols[1], {}, {}};
    std::istringstream kn(cols[3]), ko(cols[4]);
    for (std::string k; std::getline(kn, k, ',');) c.keys.push_back(k);
    for (std::string o; std::getline(ko, o, ',');) c.offsets.push_back(o);
    cases.push_back(c);
  }
  ASSERT_FALSE(cases.empty());
  // A right-to-left input and textarea holding each case's text, a row
  // of them for each case; the caption tells the focused one's caret.
  std::string markup = R"(<html><head><style>
html, body { margin: 0; font-family: "DejaVu Sans"; font-size: 20px; }
input, textarea { position: absolute; width: 300px; height: 34px; margin: 0; font-family: "DejaVu Sans"; font-size: 20px; }
</style></head><body>)";
  for (size_t k = 0; k < cases.size(); ++k) {
    const std::string top = std::to_string(20 + 60 * k);
    markup += "<input dir=rtl style='left: 20px; top: " + top + "px' value='" + cases[k].text + "'>";
    markup += "<textarea dir=rtl style='left: 360px; top: " + top + "px'>" + cases[k].text + "</textarea>";
    // dir=auto takes the direction of the text's first strong character
    markup += "<input dir=auto style='left: 20px; top: " + std::to_string(20 + 60 * (cases.size() + k)) +
              "px' value='" + cases[k].text + "'>";
  }
  markup += R"(<script type="module">
setInterval(() => {
  const f = document.$(":focus");
  Window.this.caption = "x=" + (f && f.selection ? f.selection.focusOffset : -1);
}, 40);
</script></body></html>)";
  ASSERT_NO_FATAL_FAILURE(open(false, markup));
  for (size_t k = 0; k < cases.size(); ++k) {
    const caret_case& c = cases[k];
    struct place {
      int left, top;
      const char* what;
    };
    const place places[] = {{20, 20 + 60 * int(k), " in an input"},
                            {360, 20 + 60 * int(k), " in a textarea"},
                            {20, 20 + 60 * int(cases.size() + k), " in an input of dir=auto"}};
    for (const place& p : places) {
      SCOPED_TRACE(c.text + p.what);
      click(p.left + 150, p.top + 17);
      for (size_t i = 0; i < c.keys.size() && i < c.offsets.size(); ++i) {
        xdotool({"key", c.keys[i]});
        EXPECT_TRUE(part_is("x", c.offsets[i], 5)) << "after " << c.keys[i] << " (key " << i << "): " << caption();
      }
    }
  }
}

}  // namespace
