// Window.modal and Clipboard in dvapp on a private X server: the built-in message box for
// a question node, a form and plain text, answered by xdotool clicks on its
// buttons or by the frame's close request. The page writes what modal
// answered into its window's caption ("r:" and the answer), which the test
// reads back; each box is written as a PNG to look at
// ($DRAVIN_TEST_PNG_DIR or $TMPDIR).
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/programs.h"
#include "tests/support/x11_screen.h"
#include "tests/support/xvfb_server.h"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

std::string png_dir() {
  const char* d = std::getenv("DRAVIN_TEST_PNG_DIR");
  if (!d) d = std::getenv("TMPDIR");
  return d ? d : "/tmp";
}

// A page that runs the script a moment after it is ready.
std::string page_running(const std::string& script) {
  return "<html><head><script>\n"
         "document.ready = function() {\n"
         "  setTimeout(() => {\n" +
         script +
         "\n  }, 200);\n"
         "};\n"
         "</script></head><body>main</body></html>\n";
}

// A page that opens one modal box and shows its answer in its caption.
std::string page_for(const std::string& modal_argument) {
  return page_running("const r = Window.this.modal(" + modal_argument +
                      ");\n"
                      "Window.this.caption = 'r:' + (typeof r === 'object' ? JSON.stringify(r) : String(r));");
}

struct top_window {
  Window id = 0;
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;
};

class DvappModal : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    own = dravin_test::start_suite_display(server, 800, 600);
    if (own) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "no xdotool";
    dir = dravin_test::temp_dir("dvapp_modal");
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
  }
  void start(const std::string& modal_argument) { start_page(page_for(modal_argument)); }
  void start_page(const std::string& page) {
    std::ofstream(dir + "/page.htm") << page;
    std::string prog = DVAPP_PATH, file = dir + "/page.htm";
    char* argv[] = {prog.data(), file.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
  }
  template <class F> static bool wait_for(F done, std::chrono::milliseconds limit) {
    const auto end = clock_type::now() + limit;
    while (clock_type::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return done();
  }
  // The viewable top-level windows with their names and screen boxes.
  static std::vector<top_window> windows() {
    std::vector<top_window> out;
    Window root_ret = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(own, DefaultRootWindow(own), &root_ret, &parent, &children, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a{};
      if (!XGetWindowAttributes(own, children[i], &a) || a.map_state != IsViewable) continue;
      top_window t;
      t.id = children[i];
      char* name = nullptr;
      if (XFetchName(own, children[i], &name) && name) {
        t.name = name;
        XFree(name);
      }
      Window child = 0;
      XTranslateCoordinates(own, children[i], DefaultRootWindow(own), 0, 0, &t.x, &t.y, &child);
      t.width = a.width, t.height = a.height;
      out.push_back(t);
    }
    if (children) XFree(children);
    return out;
  }
  static bool find_named(const std::string& prefix, top_window& out) {
    for (const top_window& t : windows())
      if (t.name.rfind(prefix, 0) == 0) {
        out = t;
        return true;
      }
    return false;
  }
  // The box's screen pixels as a PNG.
  static void shoot(const top_window& t, const std::string& path) {
    XImage* img =
        XGetImage(own, DefaultRootWindow(own), t.x, t.y, unsigned(t.width), unsigned(t.height), AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, t.width, t.height);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < t.height; ++y)
      for (int x = 0; x < t.width; ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        unsigned char* d = data + y * cairo_image_surface_get_stride(s) + x * 4;
        d[0] = p & 0xFF, d[1] = (p >> 8) & 0xFF, d[2] = (p >> 16) & 0xFF, d[3] = 255;
      }
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    XDestroyImage(img);
  }
  // The pixel at (x, y) of the screen, 0xRRGGBB.
  static unsigned long pixel(int x, int y) {
    XImage* img = XGetImage(own, DefaultRootWindow(own), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0;
    const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
  }
  static void click(int x, int y) {
    const dravin_test::program_run r = dravin_test::run_program(
        {dravin_test::find_program("xdotool"), "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // What a window manager sends when the frame's close box is pressed.
  static void request_close(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(own, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(own, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(own, w, False, NoEventMask, &e);
    XFlush(own);
  }
  // The box: the engine window captioned `caption`, once it is drawn.
  top_window box(const std::string& caption) {
    top_window t;
    EXPECT_TRUE(wait_for([&] { return find_named(caption, t) && t.width > 100; }, std::chrono::seconds(20)))
        << "no box captioned " << caption;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // its first frame
    find_named(caption, t);
    return t;
  }
  std::string answer(const std::string& prefix = "r:") {
    top_window t;
    wait_for([&] { return find_named(prefix, t); }, std::chrono::seconds(10));
    return t.name;
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  std::string dir;
  pid_t pid = -1;
};

// The buttons sit at the bottom right of the box, 10 DIPs apart and from
// the edges, each at least 4em wide: the last one's centre is about 52
// pixels from the right edge, the one before it about 144.
constexpr int last_button = 52, button_before = 144, button_row = 30;

TEST_F(DvappModal, AQuestionAnsweredYes) {
  start("<question caption=\"Q\">Delete?</question>");
  const top_window t = box("Q");
  shoot(t, png_dir() + "/dvapp_modal_question.png");
  // the question icon: green at the middle of its circle
  const unsigned long icon = pixel(t.x + 14 + 35, t.y + 14 + 60);
  EXPECT_GT((icon >> 8) & 0xFF, 100u) << std::hex << icon;
  click(t.x + t.width - button_before, t.y + t.height - button_row);
  EXPECT_EQ(answer(), "r:yes");
}

TEST_F(DvappModal, ClosedByItsFrameAnswersUndefined) {
  start("<question caption=\"Q\">Delete?</question>");
  const top_window t = box("Q");
  request_close(t.id);
  EXPECT_EQ(answer(), "r:undefined");
}

TEST_F(DvappModal, AFormAnswersItsValueOnOk) {
  start("{type: 'question', content: <form><label>Name</label><input|text name='who' value='Ann'/></form>}");
  const top_window t = box("question");
  shoot(t, png_dir() + "/dvapp_modal_form.png");
  click(t.x + t.width - last_button, t.y + t.height - button_row);
  EXPECT_EQ(answer(), "r:{\"who\":\"Ann\"}");
}

// The keys alone: the box opens on its field with the text selected, what
// is typed replaces it, and Enter (the OK button's default role) answers
// the form.
TEST_F(DvappModal, AFormTakesTypingAndEnter) {
  start("{type: 'question', content: <form><label>Name</label><input|text name='who' value='Ann'/></form>}");
  box("question");
  const dravin_test::program_run r =
      dravin_test::run_program({dravin_test::find_program("xdotool"), "key", "--delay", "60", "B", "o", "b", "Return"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(answer(), "r:{\"who\":\"Bob\"}");
}

TEST_F(DvappModal, PlainTextShowsTheInformationIcon) {
  start("'Saved.'");
  const top_window t = box("information");
  shoot(t, png_dir() + "/dvapp_modal_text.png");
  // the information icon: blue at the middle of its circle, beside the bar
  const unsigned long icon = pixel(t.x + 14 + 20, t.y + 14 + 35);
  EXPECT_GT(icon & 0xFF, 150u) << std::hex << icon;
  EXPECT_LT((icon >> 16) & 0xFF, 100u) << std::hex << icon;
  click(t.x + t.width - last_button, t.y + t.height - button_row);
  EXPECT_EQ(answer(), "r:ok");
}

// A dialog from a URL over the window that opened it: while it stands no
// click or key reaches the opener (a second click on its button opens no
// second dialog, its field takes no click, its document hears no key), and
// the dialog has the keys, its field focused with the text selected, so
// that typing replaces the text and Enter (the default button) answers it.
// Closed, it gives the keys back: Space on the opener's button opens it
// again and Escape (the cancel button) answers undefined.
TEST_F(DvappModal, TheOpenerWaitsWhileTheDialogTakesTheKeys) {
  std::ofstream(dir + "/dialog.htm")
      << "<html window-width=300 window-height=150><head><title>dialog</title><script>\n"
         "document.ready = function() {\n"
         "  document.$('#name').value = Window.this.parameters.name;\n"
         "  document.$('#ok').on('click', () => Window.this.close(document.$('#name').value));\n"
         "  document.$('#cancel').on('click', () => Window.this.close());\n"
         "};\n"
         "</script></head><body><p>Name: <input id=name></p>\n"
         "<button id=ok role=default-button>OK</button><button id=cancel role=cancel-button>Cancel</button>\n"
         "</body></html>\n";
  start_page(
      "<html><head><style>body { margin: 0 } button, input { display: block; height: 30px; margin: 10px }"
      "</style><script>\n"
      "let opened = 0, clicks = 0, keys = 0;\n"
      "const show = (s) => Window.this.caption = s + ' opened ' + opened + ' clicks ' + clicks + ' keys ' + keys;\n"
      "document.ready = function() {\n"
      "  document.$('#open').on('click', () => {\n"
      "    opened++;\n"
      "    show('open');\n"
      "    const r = Window.this.modal({url: 'dialog.htm', parameters: {name: 'Ann'}});\n"
      "    show('answer ' + JSON.stringify(r));\n"
      "  });\n"
      "  document.$('#field').on('click', () => { clicks++; });\n"
      "  document.on('keydown', () => { keys++; });\n"
      "  Window.this.caption = 'ready';\n"
      "};\n"
      "</script></head><body><button id=open>Open</button><input id=field></body></html>\n");
  top_window opener;
  ASSERT_TRUE(wait_for([&] { return find_named("ready", opener); }, std::chrono::seconds(20)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int button_x = opener.x + 30, button_y = opener.y + 25, field_x = opener.x + 60, field_y = opener.y + 75;
  click(button_x, button_y);
  top_window first = box("dialog");
  shoot(first, png_dir() + "/dvapp_modal_dialog.png");
  // the opener's button and field, and a key while the pointer is over it
  click(button_x, button_y);
  click(field_x, field_y);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  int dialogs = 0;
  for (const top_window& t : windows()) dialogs += t.name == "dialog";
  EXPECT_EQ(dialogs, 1);
  const auto keys = [](const std::vector<std::string>& names) {
    std::vector<std::string> args{dravin_test::find_program("xdotool"), "key", "--delay", "60"};
    args.insert(args.end(), names.begin(), names.end());
    const dravin_test::program_run r = dravin_test::run_program(args);
    EXPECT_EQ(r.status, 0) << r.err;
  };
  keys({"B", "o", "b", "Return"});
  EXPECT_EQ(answer("answer"), "answer \"Bob\" opened 1 clicks 0 keys 0");
  // the opener has the keys again, its button still focused
  keys({"space"});
  box("dialog");
  keys({"Escape"});
  top_window t;
  EXPECT_TRUE(wait_for([&] { return find_named("answer undefined", t); }, std::chrono::seconds(10)));
  EXPECT_EQ(t.name, "answer undefined opened 2 clicks 0 keys 1");
}

// The Clipboard object against xclip on the same server: text offered by
// xclip is read, then the page's text and markup are what xclip reads.
TEST_F(DvappModal, ClipboardAgainstXclip) {
  const std::string xclip = dravin_test::find_program("xclip");
  if (xclip.empty()) GTEST_SKIP() << "no xclip";
  // xclip serves the selection in the foreground (-quiet) until the page
  // takes the clipboard over
  std::ofstream(dir + "/offer.txt") << "from xclip";
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, 0, (dir + "/offer.txt").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
  std::string a0 = xclip, a1 = "-quiet", a2 = "-selection", a3 = "clipboard", a4 = "-i";
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
  pid_t server_pid = -1;
  ASSERT_EQ(posix_spawn(&server_pid, argv[0], &io, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&io);
  struct reaped {
    pid_t pid;
    ~reaped() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } server_reaped{server_pid};
  // the offer stands once xclip answers for it
  wait_for(
      [&] {
        return dravin_test::run_program({xclip, "-selection", "clipboard", "-o"}).out == "from xclip";
      },
      std::chrono::seconds(5));
  start_page(
      page_running("const before = Clipboard.readText() + '/' + Clipboard.has('text');\n"
                   "const wrote = Clipboard.write({text: 'from page', html: '<b>bold</b>'});\n"
                   "Window.this.caption = 'c:' + before + '/' + wrote + '/' + Clipboard.has('html');"));
  top_window t;
  ASSERT_TRUE(wait_for([&] { return find_named("c:", t); }, std::chrono::seconds(20)));
  EXPECT_EQ(t.name, "c:from xclip/true/true/true");
  const dravin_test::program_run text =
      dravin_test::run_program({xclip, "-selection", "clipboard", "-o", "-t", "UTF8_STRING"});
  EXPECT_EQ(text.out, "from page");
  const dravin_test::program_run html =
      dravin_test::run_program({xclip, "-selection", "clipboard", "-o", "-t", "text/html"});
  EXPECT_NE(html.out.find("<b>bold</b>"), std::string::npos) << html.out;
}

}  // namespace
