// The controls guide's examples that need a window (docs/CONTROLS.md: its
// ```html page blocks and its scripts) run in dvapp on a private X server,
// as an author copies them: the window page's title and size, the rename
// dialog opened by the opener's script and answered by keys, a popup
// opened and closed by its script, the terminal's echoing script and the
// virtual list's data set. Each test page is the guide's text with a
// small script of the test's own that writes what the page holds into the
// caption when F2 is pressed, which the test reads. The ```html run
// pages say themselves what they show: EveryRunPageShowsWhatItSays runs
// each as it stands, EveryEventsPageShowsWhatItSays those of the events
// guide (docs/EVENTS.md) and EveryAppsPageShowsWhatItSays those of the
// applications guide (docs/APPS.md). A guide whose example no longer works as
// written fails here.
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
#include "tests/support/report_recorder.h"
#include "tests/support/x11_requests.h"
#include "tests/support/xvfb_server.h"

namespace {

using dravin_test::wait_until;

// A guide's fenced blocks of a kind ("html page", "js"), in order.
std::vector<std::string> guide_blocks(const std::string& kind, const std::string& guide = "CONTROLS.md") {
  std::ifstream in(dravin_test::source_dir() + "/docs/" + guide);
  std::vector<std::string> out;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside && line == "```" + kind) {
      inside = true;
      out.emplace_back();
    } else if (inside && line == "```") {
      inside = false;
    } else if (inside) {
      out.back() += line + "\n";
    }
  }
  return out;
}

// The first block of the kind that starts with the text; empty when none.
std::string guide_block(const std::string& kind, const std::string& start) {
  for (const std::string& b : guide_blocks(kind))
    if (b.rfind(start, 0) == 0) return b;
  return std::string();
}

// How many mapped top-level windows have the title.
int windows_named(Display* d, const std::string& title) {
  Window root_ret, parent, *children = nullptr;
  unsigned n = 0;
  int found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n; ++i) {
    char* name = nullptr;
    XWindowAttributes a{};
    if (XFetchName(d, children[i], &name) && name && title == name && XGetWindowAttributes(d, children[i], &a) &&
        a.map_state == IsViewable)
      ++found;
    if (name) XFree(name);
  }
  if (children) XFree(children);
  return found;
}

// The test's own lines after the guide's script, in its module (whose
// names they see): F2 writes what `report` answers into the caption.
std::string reporting(const std::string& report) {
  return "// the test's own\n"
         "document.on('keydown', (evt) => { if (evt.code !== 'F2') return false;\n"
         "  Window.this.caption = 'report: ' + (" +
         report + "); return true; });\n";
}

class DvappGuidePages : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server.display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "no xdotool";
    dir = dravin_test::temp_dir("dvapp_guide_pages");
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }
  // A test page of 400 x 300 dips: the title, a module script (the
  // guide's, then the test's own lines) and the body.
  void write_page(const std::string& title, const std::string& script, const std::string& body) {
    write("index.htm", "<html window-width=400 window-height=300><head><title>" + title +
                           "</title><script type=module>\n" + script + "</script></head><body style='margin:0'>" +
                           body + "</body></html>");
  }
  // dvapp on index.htm, shown and titled; null (the test failed) when it
  // does not come.
  std::unique_ptr<dravin_test::dvapp_session> open(const std::string& title) {
    std::string fault;
    auto app = dravin_test::dvapp_session::titled(server.display(), DVAPP_PATH, dir + "/index.htm", title,
                                                  std::chrono::seconds(10), fault);
    if (!app) ADD_FAILURE() << fault;
    return app;
  }
  // Keys typed by xdotool into the window that has the focus.
  void keys(const std::vector<std::string>& names) {
    const dravin_test::program_run r = dravin_test::press_keys(names);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  void type(const std::string& text) {
    const dravin_test::program_run r =
        dravin_test::run_program({dravin_test::find_program("xdotool"), "type", "--delay", "60", text});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  void click(dravin_test::dvapp_session& app, int x, int y) {
    const dravin_test::program_run r = app.click(x, y);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // F2, then the caption that the test's script writes.
  std::string report(dravin_test::dvapp_session& app) {
    const std::string before = app.caption();
    keys({"F2"});
    wait_until([&] { return app.caption() != before && app.caption().rfind("report: ", 0) == 0; },
               std::chrono::seconds(5));
    return app.caption();
  }

  dravin_test::xvfb_server server{640, 480};
  std::string dir;
};

// The window page: its title and its size in dips (one pixel each here).
TEST_F(DvappGuidePages, TheWindowPageSizesItsWindow) {
  const std::string page = guide_block("html page", "<html window-width=");
  ASSERT_FALSE(page.empty()) << "the guide has no window page";
  write("index.htm", page);
  const auto app = open("Notes");
  ASSERT_TRUE(app);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(app->own, app->win, &a));
  EXPECT_EQ(a.width, 480);
  EXPECT_EQ(a.height, 320);
}

// The opener's script and rename.htm: the opener takes no click while the
// dialog is open, the dialog takes the typing, Enter presses its default
// button and the opener gets the name; Escape presses the cancel button
// and the name stays.
TEST_F(DvappGuidePages, TheRenameDialogAnswersItsOpener) {
  const std::string dialog = guide_block("html page", "<!-- rename.htm -->");
  const std::string opener = guide_block("js", "// the opener");
  ASSERT_FALSE(dialog.empty() || opener.empty()) << "the guide has no dialog example";
  write("rename.htm", dialog);
  write_page("opener", opener + reporting("document.$('#name').value"),
             "<input id=name value=Ann>"
             "<button id=rename style='position:absolute; left:10px; top:40px; width:100px; height:30px'>Rename"
             "</button>");
  const auto app = open("opener");
  ASSERT_TRUE(app);
  auto dialogs = [&] { return windows_named(app->own, "Rename"); };
  auto dialogs_become = [&](int n) { return wait_until([&] { return dialogs() == n; }, std::chrono::seconds(10)); };
  click(*app, 60, 55);
  ASSERT_TRUE(dialogs_become(1)) << "no dialog";
  // the opener takes no click while its dialog is open
  click(*app, 60, 55);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(dialogs(), 1) << "a second dialog";
  type("Bob");
  keys({"Return"});
  ASSERT_TRUE(dialogs_become(0)) << "the dialog stays";
  EXPECT_EQ(report(*app), "report: Bob");
  click(*app, 60, 55);
  ASSERT_TRUE(dialogs_become(1)) << "no dialog the second time";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  type("Eve");
  keys({"Escape"});
  ASSERT_TRUE(dialogs_become(0)) << "the dialog stays";
  EXPECT_EQ(report(*app), "report: Bob");
}

// The popup's script: "More" shows it under the button, its "close"
// button closes it.
TEST_F(DvappGuidePages, ThePopupOpensAndClosesByScript) {
  const std::string script = guide_block("js", "const box = document.$(\"popup#details\");");
  ASSERT_FALSE(script.empty()) << "the guide has no popup example";
  write_page("popup", script + reporting("box.state.popup ? 'shown' : 'hidden'"),
             "<button id=more style='position:absolute; left:10px; top:10px; width:100px; height:30px'>More"
             "</button><popup id=details style='width:120px; height:60px; margin:0'>"
             "<button class=close style='width:100px; height:30px'>Close</button></popup>");
  const auto app = open("popup");
  ASSERT_TRUE(app);
  // a click beside the button first: no window manager gives the window the keys
  click(*app, 300, 150);
  EXPECT_EQ(report(*app), "report: hidden");
  click(*app, 60, 25);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(report(*app), "report: shown");
  // the popup's top left on the button's bottom left: its button there
  click(*app, 40, 55);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(report(*app), "report: hidden");
}

// The terminal's script echoes what is typed: Down moves the caret a row
// down, the letters follow there.
TEST_F(DvappGuidePages, TheTerminalScriptEchoesTheKeys) {
  const std::string script = guide_block("js", "// a page whose \"program\" echoes what is typed");
  ASSERT_FALSE(script.empty()) << "the guide has no terminal script";
  write_page("terminal", script + reporting("JSON.stringify([0, 1].map((r) => term.terminal.read(r, 0).trim()))"),
             "<terminal tabindex=0 style='height: 6em'></terminal>");
  const auto app = open("terminal");
  ASSERT_TRUE(app);
  click(*app, 100, 20);
  keys({"Down"});
  type("hi");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(report(*app), "report: [\"\",\"hi\"]");
}

// The virtual list's data set: End shows its last record.
TEST_F(DvappGuidePages, TheVirtualListScriptServesTheRecords) {
  const std::string script = guide_block("js", "// the data set of the example");
  ASSERT_FALSE(script.empty()) << "the guide has no virtual list script";
  write_page("list", script + reporting("list.children[list.children.length - 1].innerText"),
             "<div id=c style='behavior: virtual-list; height: 60px; overflow: scroll'></div>");
  const auto app = open("list");
  ASSERT_TRUE(app);
  click(*app, 100, 20);
  keys({"End"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(report(*app), "report: Record 999");
}

// Every ```html run page of a guide: a whole page whose first line is
//   <!-- STEPS => CAPTION -->
// is written alone into a fresh folder as index.htm and shown in dvapp;
// the steps are done in order (key:NAME and type:TEXT to its window, as
// xdotool names keys; click:X,Y a click of the first button at the point
// of the window, wheel:X,Y one notch of the wheel towards the person
// there, down:X,Y, move:X,Y and up:X,Y a press, a move and a release of
// the first button, all through XTest; close, the desktop's close
// request; restart, the page started again in its folder once its window
// ended; wait:MS), and the window's caption must come to CAPTION. A page
// without that line fails, and so does one with steps whose caption says
// CAPTION before them.
void run_pages(const dravin_test::xvfb_server& server, const std::string& guide, size_t at_least) {
  // a window a page closed may still be asked for its caption once
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const std::vector<std::string> pages = guide_blocks("html run", guide);
  ASSERT_GE(pages.size(), at_least) << "the guide's run pages are gone";
  const std::string head = "<!--", arrow = "=> ", tail = " -->";
  for (const std::string& page : pages) {
    const std::string first = page.substr(0, page.find('\n'));
    SCOPED_TRACE(guide + ": " + first);
    const size_t a = first.find(arrow), e = first.rfind(tail);
    ASSERT_TRUE(first.rfind(head, 0) == 0 && a != std::string::npos && e != std::string::npos && e > a)
        << "a run page that does not say what it shows";
    std::istringstream steps(first.substr(head.size(), a - head.size()));
    const std::string expected = first.substr(a + arrow.size(), e - a - arrow.size());
    const std::string folder = dravin_test::temp_dir("dvapp_guide_run");
    std::ofstream(folder + "/index.htm") << page;
    auto start = [&] {
      auto app = std::make_unique<dravin_test::dvapp_session>(server.display(), DVAPP_PATH, folder + "/index.htm");
      if (!app->shown()) return std::unique_ptr<dravin_test::dvapp_session>();
      // the page's script has run: the caption is the title, or what it wrote
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      return app;
    };
    auto app = start();
    ASSERT_TRUE(app) << "no window";
    if (steps.str().find_first_not_of(' ') != std::string::npos)
      EXPECT_NE(app->caption(), expected) << "the page shows its result before its steps";
    auto xdotool = [&](std::vector<std::string> args) {
      args.insert(args.begin(), dravin_test::find_program("xdotool"));
      const dravin_test::program_run r = dravin_test::run_program(args);
      ASSERT_EQ(r.status, 0) << r.err;
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    };
    const std::string window = std::to_string(app->win);
    // The pointer to the point "X,Y" of a step, then the xdotool verb.
    auto at = [&](const std::string& point, std::vector<std::string> then) {
      const size_t comma = point.find(',');
      ASSERT_NE(comma, std::string::npos) << "a point without its comma: " << point;
      std::vector<std::string> args{"mousemove", "--window", window, point.substr(0, comma), point.substr(comma + 1)};
      args.insert(args.end(), then.begin(), then.end());
      xdotool(args);
    };
    for (std::string step; steps >> step;) {
      const size_t colon = step.find(':');
      const std::string verb = step.substr(0, colon), what = colon == std::string::npos ? "" : step.substr(colon + 1);
      if (verb == "key" || verb == "type") {
        xdotool({verb, "--window", window, what});
      } else if (verb == "click") {
        at(what, {"click", "1"});
      } else if (verb == "wheel") {
        at(what, {"click", "5"});
      } else if (verb == "down") {
        at(what, {"mousedown", "1"});
      } else if (verb == "move") {
        at(what, {});
      } else if (verb == "up") {
        at(what, {"mouseup", "1"});
      } else if (verb == "wait") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(what)));
      } else if (step == "close") {
        dravin_test::send_close_request(app->own, app->win);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      } else if (step == "restart") {
        ASSERT_TRUE(
            wait_until([&] { return waitpid(app->pid, nullptr, WNOHANG) == app->pid; }, std::chrono::seconds(10)))
            << "the window did not close";
        app->pid = -1;
        app = start();
        ASSERT_TRUE(app) << "no window the second time";
      } else {
        FAIL() << "an unknown step: " << step;
      }
    }
    EXPECT_TRUE(wait_until([&] { return app->caption() == expected; }, std::chrono::seconds(10)))
        << "the caption is " << app->caption();
  }
}

TEST_F(DvappGuidePages, EveryRunPageShowsWhatItSays) { run_pages(server, "CONTROLS.md", 5); }

// The events guide's pages: the members of input events, the mouse
// capture, "scroll" and "activate", the script time limit, the keys
// only a window manager acts on and the order a window's end is heard in.
TEST_F(DvappGuidePages, EveryEventsPageShowsWhatItSays) { run_pages(server, "EVENTS.md", 8); }

// The applications guide's pages: a video given its source after it
// exists, a sound's volume before its play, a child's printed lines, the
// clipboard's text, full screen and back, and heights inside a flexible
// box.
TEST_F(DvappGuidePages, EveryAppsPageShowsWhatItSays) { run_pages(server, "APPS.md", 6); }

}  // namespace
