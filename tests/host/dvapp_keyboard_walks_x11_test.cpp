// The controls worked by keys alone in dvapp on a private X server, keys
// typed by xdotool into the focused window: a form whose every control is
// reached with Tab and operated by its keys, a menu bar with a nested menu
// opened by F10 and by an access key, and a context menu opened by
// Shift+F10 and by the Menu key. Each page shows in its caption what it
// sees (the focused control and its value, the current menu items, the
// chosen item), so each step waits for the caption it must bring; a step
// that goes astray fails on the caption it got. The screens of the open
// list, calendar and menus go to the test output folder to be looked at.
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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/image_tools.h"
#include "tests/support/programs.h"
#include "tests/support/x11_requests.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

class DvappKeyboardWalks : public ::testing::Test {
 protected:
  // A screen of its own, larger than the other dvapp cases' one: a form of
  // every control fits on it.
  static void SetUpTestSuite() {
    server = new dravin_test::xvfb_server(640, 480);
    std::atexit([] { delete server; });
    if (server->display().empty()) return;
    own = XOpenDisplay(server->display().c_str());
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    // The program and xdotool find the display here; the other suites'
    // value comes back after each case.
    if (const char* d = std::getenv("DISPLAY")) display_before = d;
    setenv("DISPLAY", server->display().c_str(), 1);
    dir = dravin_test::temp_dir("dvapp_keys");
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (!dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
    if (!display_before.empty()) setenv("DISPLAY", display_before.c_str(), 1);
  }

  // Shows the page in dvapp and gives its window the keyboard focus; the
  // page's first caption is `ready`.
  void open(const std::string& page, const std::string& ready) {
    std::ofstream(dir + "/page.htm") << page;
    const std::string errors = dir + "/stderr";
    std::vector<std::string> args = {DVAPP_PATH, dir + "/page.htm"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_TRUE(wait_for(
        [&] {
          w = dravin_test::find_engine_window(own, true, pid);
          return w != 0;
        },
        std::chrono::seconds(30)))
        << "the window was not shown";
    xdotool({"windowfocus", "--sync", std::to_string(w)});
    ASSERT_TRUE(wait_for([&] { return caption() == ready; }, std::chrono::seconds(10)))
        << caption() << dravin_test::read_text_file(errors);
  }
  template <class F> static bool wait_for(F done, std::chrono::milliseconds limit) {
    const auto end = clock_type::now() + limit;
    while (clock_type::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }
  std::string caption() {
    std::string out;
    char* name = nullptr;
    if (XFetchName(own, w, &name) && name) {
      out = name;
      XFree(name);
    }
    return out;
  }
  static void xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), dravin_test::find_program("xdotool"));
    const dravin_test::program_run run = dravin_test::run_program(args);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // One step of a walk: keys ("Tab", "alt+Down"; several at once are
  // typed in turn) or text (after "type:"), then the caption the page must
  // show. Steps after the first one that fails are not taken.
  struct step {
    const char* input;
    const char* caption;
  };
  void walk(const std::vector<step>& steps) {
    for (const step& s : steps) {
      const std::string input = s.input;
      if (input.rfind("type:", 0) == 0)
        xdotool({"type", "--delay", "20", input.substr(5)});
      else if (!input.empty()) {
        std::vector<std::string> keys = {"key", "--delay", "20"};
        std::istringstream words(input);
        for (std::string k; words >> k;) keys.push_back(k);
        xdotool(keys);
      }
      ASSERT_TRUE(wait_for([&] { return caption() == s.caption; }, std::chrono::seconds(10)))
          << "after " << input << ": " << caption() << ", not " << s.caption;
    }
  }
  // The screen into a PNG in the test output folder, to look at.
  static void shoot(const std::string& name) {
    if (dravin_test::have_tool("import"))
      dravin_test::run("import -window root " + dravin_test::quote(dravin_test::png_dir() + "/" + name));
  }
  // The program closes as a window does when asked and leaves no report.
  void close_and_expect_clean_exit() {
    dravin_test::send_close_request(own, w);
    int status = 0;
    const bool ended = wait_for([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(10));
    ASSERT_TRUE(ended) << "the program did not end";
    pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dravin_test::read_text_file(dir + "/stderr");
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  std::string dir, display_before;
  pid_t pid = -1;
  Window w = 0;
};

// The page's caption: the focused control's id and its value as JSON (the
// button's: how often it was pressed), every 30 ms.
const char* const form_page = R"(<html window-width=600 window-height=300>
<head><style>
body { margin: 4px; font-family: "DejaVu Sans"; font-size: 12px; }
td { padding: 1px 4px; }
</style></head>
<body><form>
<table>
<tr><td>text</td><td><input id=text type=text autofocus></td><td>email</td><td><input id=email type=email></td></tr>
<tr><td>number</td><td><input id=number type=number value=5 step=1></td>
<td>range</td><td><input id=range type=range min=0 max=10 value=3></td></tr>
<tr><td>select</td><td><select id=select><option>Apple</option><option>Banana</option><option>Cherry</option></select></td>
<td>check</td><td><input id=check type=checkbox></td></tr>
<tr><td>radio</td><td><input id=small type=radio name=size value=small checked>
<input id=large type=radio name=size value=large></td>
<td>date</td><td><input id=date type=date value=2020-05-16></td></tr>
<tr><td>tree</td><td><select id=tree type=tree><option expanded><caption>Fruit</caption>
<option>Pear</option><option>Apple</option></option></select></td>
<td>area</td><td><textarea id=area></textarea></td></tr>
</table>
<button id=done type=button>Done</button>
</form>
<script>
let presses = 0;
document.$("#done").on("click", () => { ++presses; });
setInterval(() => {
  const f = document.$(":focus");
  const id = f ? (f.id || f.tag) : "none";
  Window.this.caption = id + "=" + JSON.stringify(id == "done" ? presses : f && f.value);
}, 30);
</script></body></html>)";

// Tab goes through the controls in document order, one stop each (a
// number's plus and minus, a drop-down's arrow and the date's button are
// none, and a group of radios is one), and each control takes its own keys.
TEST_F(DvappKeyboardWalks, AFormIsFilledInByKeysAlone) {
  open(form_page, R"(text="")");
  walk({
      {"type:ab", R"(text="ab")"},
      {"Tab", R"(email="")"},
      {"type:a@b.c", R"(email="a@b.c")"},
      {"Tab", "number=5"},
      {"Up", "number=6"},
      {"Down Down", "number=4"},
      {"Tab", "range=3"},
      {"Right", "range=4"},
      {"End", "range=10"},
      {"Tab", R"(select="Apple")"},
      {"Down", R"(select="Banana")"},
  });
  if (HasFatalFailure()) return;
  // The list opens by Alt+Down; the arrows move in it, Enter chooses.
  walk({{"alt+Down", R"(popup="Banana")"}, {"Down", R"(popup="Cherry")"}});
  if (HasFatalFailure()) return;
  shoot("dvapp_keys_dropdown_open.png");
  walk({
      {"Return", R"(select="Cherry")"},
      {"Tab", "check=undefined"},
      {"space", "check=true"},
      {"Tab", R"(small="small")"},
      // the radios are one stop: the arrows move within them and check
      // the radio they reach, as Space does
      {"Right", R"(large="large")"},
      {"space", R"(large="large")"},
      {"Tab", R"(date="2020-05-16T00:00:00.000Z")"},
      {"Up", R"(date="2020-06-16T00:00:00.000Z")"},
  });
  if (HasFatalFailure()) return;
  // Enter opens the calendar with the focus in it; its arrows move the
  // day, Enter takes it and gives the focus back to the field.
  walk({{"Return", R"(widget="2020-06-16T00:00:00.000Z")"}});
  if (HasFatalFailure()) return;
  shoot("dvapp_keys_calendar_open.png");
  walk({
      {"Right", R"(widget="2020-06-17T00:00:00.000Z")"},
      {"Return", R"(date="2020-06-17T00:00:00.000Z")"},
      // the focus puts the keys on the first item without choosing it
      {"Tab", "tree=undefined"},
      {"Down", R"(tree="Pear")"},
      {"Down", R"(tree="Apple")"},
      {"Tab", R"(area="")"},
      {"type:x", R"(area="x")"},
      {"Return", R"(area="x\n")"},
      {"type:y", R"(area="x\ny")"},
      {"Tab", "done=0"},
      {"space", "done=1"},
      {"Return", "done=2"},
      // and back: Shift+Tab steps over the same parts
      {"shift+Tab", R"(area="x\ny")"},
      {"shift+Tab shift+Tab shift+Tab", R"(large="large")"},
      {"shift+Tab shift+Tab", R"(select="Cherry")"},
      {"shift+Tab shift+Tab", "number=4"},
  });
  if (HasFatalFailure()) return;
  shoot("dvapp_keys_form_filled.png");
  close_and_expect_clean_exit();
}

// The menu bar and the context menu's page: the caption holds the current
// items of the bar and of the open menus, the last chosen item and the
// focused element.
const char* const menu_page = R"(<html window-width=400 window-height=240>
<head><style>
body { margin: 0; font-family: "DejaVu Sans"; font-size: 12px; }
ul#bar { behavior: menu-bar; flow: horizontal; margin: 0; padding: 0; }
ul#bar > li { display: block; padding: 2px 8px; }
#area { context-menu: selector(#context); height: 60px; margin: 8px; border: 1px solid #888; }
</style></head>
<body>
<ul id=bar>
<li id=file>File<menu class=popup><li id=new>New</li><li id=recent>Recent<menu class=popup>
<li id=notes>Notes</li><li id=letters>Letters</li></menu></li><li id=quit>Quit</li></menu></li>
<li id=edit accesskey=KeyE>Edit<menu class=popup><li id=undo>Undo</li><li id=redo>Redo</li></menu></li>
</ul>
<input id=field type=text autofocus>
<div id=area tabindex=0>an area with a context menu</div>
<menu id=context class=context><li id=copy>Copy</li><li id=paste>Paste</li></menu>
<script>
let chosen = "-";
document.on("click", "li", (evt, li) => { chosen = li.id; });
setInterval(() => {
  const open = [];
  for (const li of document.$$("li:current")) {
    const p = li.parentElement;
    if (p && (p.id == "bar" || p.state.popup)) open.push(li.id);
  }
  const f = document.$(":focus");
  Window.this.caption = "current=" + open.join(",") + " chosen=" + chosen + " focus=" + (f ? f.id : "-");
}, 30);
</script></body></html>)";

// F10 enters the bar, Down opens its menu, Right opens the nested one,
// Enter chooses and gives the focus back; Alt with an item's access key
// opens that item's menu; Escape closes the bar's menu and leaves the bar.
TEST_F(DvappKeyboardWalks, AMenuBarIsWalkedByKeys) {
  open(menu_page, "current= chosen=- focus=field");
  walk({
      {"F10", "current=file chosen=- focus=bar"},
      {"Down", "current=file,new chosen=- focus=bar"},
      {"Down", "current=file,recent chosen=- focus=bar"},
      {"Right", "current=file,recent,notes chosen=- focus=bar"},
  });
  if (HasFatalFailure()) return;
  shoot("dvapp_keys_nested_menu.png");
  walk({
      {"Down", "current=file,recent,letters chosen=- focus=bar"},
      {"Return", "current= chosen=letters focus=field"},
      {"alt+e", "current=edit,undo chosen=letters focus=bar"},
      {"Down", "current=edit,redo chosen=letters focus=bar"},
      {"Return", "current= chosen=redo focus=field"},
      // a choice leaves nothing behind: the menus open afresh
      {"F10", "current=file chosen=redo focus=bar"},
      {"Down", "current=file,new chosen=redo focus=bar"},
      {"Right", "current=edit,undo chosen=redo focus=bar"},
      {"Escape", "current= chosen=redo focus=field"},
  });
  if (HasFatalFailure()) return;
  close_and_expect_clean_exit();
}

// Shift+F10 and the Menu key open the focused element's context menu;
// the arrows and Enter choose in it, Escape closes it; the focus goes back.
TEST_F(DvappKeyboardWalks, AContextMenuIsOpenedAndChosenByKeys) {
  open(menu_page, "current= chosen=- focus=field");
  walk({
      {"Tab", "current= chosen=- focus=area"},
      // the menu opens on its first item that acts
      {"shift+F10", "current=copy chosen=- focus=context"},
  });
  if (HasFatalFailure()) return;
  shoot("dvapp_keys_context_menu.png");
  walk({
      {"Down", "current=paste chosen=- focus=context"},
      {"Return", "current= chosen=paste focus=area"},
      {"Menu", "current=copy chosen=paste focus=context"},
      {"Escape", "current= chosen=paste focus=area"},
      {"Menu", "current=copy chosen=paste focus=context"},
      {"Down", "current=paste chosen=paste focus=context"},
      {"Up", "current=copy chosen=paste focus=context"},
      {"Return", "current= chosen=copy focus=area"},
  });
  if (HasFatalFailure()) return;
  close_and_expect_clean_exit();
}

}  // namespace
