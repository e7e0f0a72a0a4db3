// dvapp's built-in about application on a private X server: the spinning
// cube beside the back-end label (and, where no GL context can be made,
// the log window with its error), files dropped on the frame by another program's drag, the
// open button's file dialog, the log console's rows and popups, and which
// links reach the desktop's opener. The file dialog and the opener are
// stand-ins first on PATH: the dialog records its arguments and answers a
// path the test wrote, the opener records what it was asked to open.
// Pages the test opens write what they saw into the about window's caption,
// which the test reads with xdotool. Screenshots are written as PNGs to
// look at ($DRAVIN_TEST_PNG_DIR or $TMPDIR).
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/programs.h"
#include "tests/support/x11_requests.h"
#include "tests/support/x11_screen.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xdnd_peer.h"
#include "tests/support/xvfb_server.h"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The about window is made 704 x 900 at the screen's corner, so that the
// whole intro page shows: the side panel is the first 128 columns, the
// open button stands here.
constexpr int window_width = 704, window_height = 900, panel_width = 128;
constexpr int button_x = 415, button_y = 393;

std::string png_dir() {
  const char* d = std::getenv("DRAVIN_TEST_PNG_DIR");
  if (!d) d = std::getenv("TMPDIR");
  return d ? d : "/tmp";
}

template <class F> bool wait_for(F done, milliseconds limit) {
  const auto end = clock_type::now() + limit;
  while (clock_type::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return done();
}

int channel_diff(unsigned long a, unsigned long b) {
  int d = 0;
  for (int shift : {16, 8, 0}) d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return d;
}

// A rectangle of the screen as 0xRRGGBB pixels, row by row.
std::vector<unsigned long> grab(Display* own, int x, int y, int width, int height) {
  XSync(platform::x_display(), False);
  std::vector<unsigned long> out;
  XImage* img = XGetImage(own, DefaultRootWindow(own), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img) return out;
  out.reserve(size_t(width) * size_t(height));
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) out.push_back(XGetPixel(img, col, row) & 0xFFFFFF);
  XDestroyImage(img);
  return out;
}

// The console page: it logs 129 messages, then reports the log window's
// rows; each click in it runs the next step and reports again.
const char* const console_page = R"page(<html><head><title>Console</title><script>
const logWindow = () => Window.all.find((w) => w.caption === "log");
const rows = () => { const w = logWindow(); return w ? w.document.$$("plaintext > text") : []; };
const texts = () => rows().map((t) => t.textContent).join("|");
const report = (text) => { Window.this.caption = text; };
const later = (f) => setTimeout(f, 400);
for (let i = 1; i <= 129; ++i) console.log("message " + i);
later(() => {
  const r = rows();
  report("rows " + r.length + " first " + r[0]?.textContent + " last " + r[r.length - 1]?.textContent);
});
const centre = (e) => { const b = e.getBoundingClientRect(); return Math.round(b.left + b.width / 2) + " " + Math.round(b.top + b.height / 2); };
let step = 0;
document.on("click", () => {
  ++step;
  if (step == 1) {
    console.log(Array.from({ length: 20 }, (_, i) => i * 10));
    console.log("thrown at (file:///srv/app/x.js:12) and (this://app/y.js(7))");
    for (let i = 0; i < 15; ++i) console.log("below " + i);
    later(() => logWindow().document.$("plaintext > text:last-child").scrollIntoView());
    setTimeout(() => {
      const d = logWindow().document;
      const links = d.$$("a.location").map((a) => a.getAttribute("href") + "@" + a.getAttribute("lineno") + "=" + a.textContent);
      report("array " + centre(d.$("var.array")) + " " + d.$("var.array").textContent + " links " + links.join(","));
      // the popup, once the test has clicked the value
      const poll = setInterval(() => {
        const m = logWindow()?.document.$("menu.val");
        if (!m) return;
        clearInterval(poll);
        report("popup " + m.$$("label").length + " " + m.$$("var").length + " " + m.lastElementChild.textContent);
      }, 100);
    }, 800);
  } else if (step == 2) {
    console.log("after close");
    later(() => report("reopened " + rows().length + " " + texts()));
  }
});
</script></head><body style="background: rgb(20, 200, 40)"><p>console page</p></body></html>
)page";

struct x_window {
  Window id = 0;
  std::string name;
};

class DvappAbout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    own = dravin_test::start_suite_display(server, 1280, 1024);
    if (own) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "no xdotool";
    dir = dravin_test::temp_dir("dvapp_about");
    bin = dir + "/bin";
    ::mkdir(bin.c_str(), 0755);
    // the file dialog: records its arguments, answers the path in "answer"
    // or fails as a cancelled dialog does
    stand_in("zenity", "printf '%s\\n' \"$@\" > '" + dir + "/dialog-args'\n[ -f '" + dir +
                           "/answer' ] || exit 1\ncat '" + dir + "/answer'\nrm -f '" + dir + "/answer'\n");
    // the desktop's opener: one line per address it was asked to open
    stand_in("xdg-open", "printf '%s\\n' \"$1\" >> '" + dir + "/opened'\n");
    const char* path = std::getenv("PATH");
    saved_path = path ? path : "";
    setenv("PATH", (bin + ":" + saved_path).c_str(), 1);
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (!saved_path.empty()) setenv("PATH", saved_path.c_str(), 1);
    if (!dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  }
  void stand_in(const std::string& name, const std::string& body) {
    const std::string file = bin + "/" + name;
    std::ofstream(file) << "#!/bin/sh\n" << body;
    ::chmod(file.c_str(), 0755);
  }
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(dravin_test::write_text_file(path, bytes));
    return path;
  }
  void answer(const std::string& path) { dravin_test::write_text_file(dir + "/answer", path + "\n"); }
  std::string opened() { return dravin_test::read_text_file(dir + "/opened"); }

  // dvapp with these arguments and nothing to open: the about window,
  // shown whole at the screen's corner. Without GL, EGL finds no driver
  // (an empty vendor list), so that no window can draw WebGL, not even
  // with Mesa's software GL.
  Window start(std::vector<std::string> args, bool gl = true) {
    args.insert(args.begin(), DVAPP_PATH);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string no_vendors = "__EGL_VENDOR_LIBRARY_FILENAMES=" + dir + "/no-such-vendor.json";
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    if (!gl) env.push_back(no_vendors.data());
    env.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()), 0);
    Window w = 0;
    EXPECT_TRUE(wait_for([&] { return (w = named("Dravin3d").id) != 0; }, seconds(30))) << "no about window";
    if (!w) return 0;
    XMoveResizeWindow(own, w, 0, 0, window_width, window_height);
    XSync(own, False);
    wait_for(
        [&] {
          XWindowAttributes a{};
          return XGetWindowAttributes(own, w, &a) && a.width == window_width && a.height == window_height;
        },
        seconds(5));
    // The intro page painted at its new size takes drops, links and
    // clicks; a loaded machine may take seconds to get there. The column's
    // grey foot shows it, with the cube above it or without.
    wait_for([&] { return channel_diff(dravin_test::screen_pixel(own, 5, window_height - 5), 0x555555) <= 2; },
             seconds(30));
    std::this_thread::sleep_for(milliseconds(500));
    return w;
  }
  // The shown top-level windows of dvapp with their captions.
  std::vector<x_window> windows() {
    std::vector<x_window> out;
    Window root_ret, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(own, DefaultRootWindow(own), &root_ret, &parent, &children, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a{};
      if (!XGetWindowAttributes(own, children[i], &a) || a.map_state != IsViewable) continue;
      if (dravin_test::window_process(own, children[i]) != pid) continue;
      out.push_back({children[i], caption(children[i])});
    }
    if (children) XFree(children);
    return out;
  }
  x_window named(const std::string& prefix) {
    for (const x_window& w : windows())
      if (w.name.rfind(prefix, 0) == 0) return w;
    return {};
  }
  static std::string caption(Window w) {
    std::string name =
        dravin_test::run_program({dravin_test::find_program("xdotool"), "getwindowname", std::to_string(w)}).out;
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
  }
  // Waits for the about window's caption to begin with the text.
  std::string wait_caption(Window w, const std::string& prefix, milliseconds limit = milliseconds(10000)) {
    std::string now;
    wait_for([&] { return (now = caption(w)).rfind(prefix, 0) == 0; }, limit);
    return now;
  }
  static void origin(Window w, int& x, int& y) {
    Window child = 0;
    XTranslateCoordinates(own, w, DefaultRootWindow(own), 0, 0, &x, &y, &child);
  }
  static void click(int x, int y) {
    dravin_test::run_program(
        {dravin_test::find_program("xdotool"), "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
  }
  void shoot(const std::string& name, Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(own, w, &a)) return;
    int x = 0, y = 0;
    origin(w, x, y);
    dravin_test::write_screen(own, (png_dir() + "/dvapp_about_" + name + ".png").c_str(), x, y, a.width, a.height);
  }
  // Drops a file on the frame, as another program's drag does.
  void drop(Window w, const std::string& path) {
    dravin_test::xdnd_peer peer(server->display(), w, 400, 400, {"text/uri-list"}, "file://" + path + "\r\n");
    EXPECT_TRUE(wait_for([&] { return peer.done(); }, seconds(10))) << path;
    EXPECT_TRUE(peer.result.accepted) << path;
  }
  // Opens a file through the open button and its dialog.
  void open_through_dialog(const std::string& path) {
    answer(path);
    click(button_x, button_y);
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  std::string dir, bin, saved_path;
  pid_t pid = -1;
};

// Over OpenGL: the panel's grey, the label's light text at its foot and a
// cube whose pixels change from one capture to the next; nothing is
// logged, so no log window opens.
TEST_F(DvappAbout, TheCubeSpinsBesideTheBackEndLabel) {
  const Window w = start({"dravin-gfx=skia-opengl"});
  ASSERT_TRUE(w);
  EXPECT_EQ(caption(w), "Dravin3d");
  // the cube: textured pixels (the emblem's blues) in the canvas
  auto cube_pixels = [&](const std::vector<unsigned long>& canvas) {
    int n = 0;
    for (unsigned long p : canvas)
      if ((p & 0xFF) > 0x60 && (p & 0xFF) > ((p >> 16) & 0xFF) + 0x20) ++n;
    return n;
  };
  const int canvas_height = window_height - 120;
  std::vector<unsigned long> first;
  EXPECT_TRUE(wait_for(
      [&] {
        first = grab(own, 0, 0, panel_width, canvas_height);
        return cube_pixels(first) > 50;
      },
      seconds(15)))
      << "no cube is drawn";
  shoot("cube_1", w);
  std::this_thread::sleep_for(milliseconds(400));
  const std::vector<unsigned long> second = grab(own, 0, 0, panel_width, canvas_height);
  shoot("cube_2", w);
  ASSERT_EQ(first.size(), second.size());
  int changed = 0;
  for (size_t i = 0; i < first.size(); ++i)
    if (channel_diff(first[i], second[i]) > 16) ++changed;
  EXPECT_GT(changed, 30) << "the cube does not turn";
  // the label: the panel's grey with light text below the canvas
  const std::vector<unsigned long> label = grab(own, 0, canvas_height, panel_width, 110);
  int grey = 0, light = 0;
  for (unsigned long p : label) {
    if (channel_diff(p, 0x555555) <= 2) ++grey;
    if (channel_diff(p, 0xFFFFFF) <= 40) ++light;
  }
  EXPECT_GT(grey, int(label.size()) / 2);
  EXPECT_GT(light, 40) << "the back-end label is not shown";
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(named("log").id, 0u) << "something was logged";
}

// Where no GL context can be made the canvas stays the panel's grey, and
// the log window opens with the error as its one row.
TEST_F(DvappAbout, WithoutWebGLTheLogWindowShowsTheError) {
  const Window w = start({"dravin-gfx=skia"}, false);
  ASSERT_TRUE(w);
  x_window log;
  ASSERT_TRUE(wait_for([&] { return (log = named("log")).id != 0; }, seconds(15))) << "no log window";
  std::this_thread::sleep_for(milliseconds(500));
  shoot("no_webgl", w);
  shoot("no_webgl_log", log.id);
  const std::vector<unsigned long> canvas = grab(own, 0, 0, panel_width, window_height - 120);
  int other = 0;
  for (unsigned long p : canvas)
    if (channel_diff(p, 0x555555) > 2) ++other;
  EXPECT_EQ(other, 0) << "the panel shows more than its label";
  const std::vector<unsigned long> label = grab(own, 0, window_height - 120, panel_width, 110);
  int light = 0;
  for (unsigned long p : label)
    if (channel_diff(p, 0xFFFFFF) <= 40) ++light;
  EXPECT_GT(light, 40) << "the back-end label is not shown";
  // a page opened here reads the log window's rows
  open_through_dialog(file("probe.htm", R"(<html><head><title>Probe</title><script>
    setTimeout(() => {
      const w = Window.all.find((w) => w.caption === "log");
      Window.this.caption = "rows:" + w.document.$$("plaintext > text").map((t) => t.className + ":" + t.textContent).join("|") +
                            " backend:" + Window.this.graphicsBackend;
    }, 300);
  </script></head><body></body></html>)"));
  EXPECT_EQ(wait_caption(w, "rows:"),
            "rows:error:Unable to initialize WebGL. Your browser or machine may not support it. backend:skia-raster");
}

// Files dropped on the frame by another program's drag: the masks take
// .svg and .htm and refuse .png; a document's title becomes the caption.
// (Without GL the intro page is its grey panel, which a refused drop keeps.)
TEST_F(DvappAbout, TheFrameTakesDroppedDocuments) {
  const Window w = start({"dravin-gfx=skia"}, false);
  ASSERT_TRUE(w);
  const std::string svg = file("red.svg",
                               "<svg xmlns='http://www.w3.org/2000/svg' width='600' height='800'>"
                               "<rect width='600' height='800' fill='rgb(220,30,30)'/></svg>");
  const std::string png = dir + "/picture.png";
  std::filesystem::copy_file(ABOUT_DIR "/logo/cubetexture.png", png);
  const std::string htm = file("titled.htm",
                               "<html><head><title>Test</title></head>"
                               "<body style='background: rgb(30, 60, 220)'><p>test</p></body></html>");
  struct row {
    std::string path;
    bool accepted;
    unsigned long colour;  // what the frame then shows at its middle
    std::string caption;
  } rows[] = {
      {png, false, 0, "Dravin3d"},
      {svg, true, 0xDC1E1E, "Dravin3d"},
      {htm, true, 0x1E3CDC, "Dravin3d: Test"},
  };
  for (const row& r : rows) {
    dravin_test::xdnd_peer peer(server->display(), w, 400, 400, {"text/uri-list"}, "file://" + r.path + "\r\n");
    ASSERT_TRUE(wait_for([&] { return peer.done(); }, seconds(10))) << r.path;
    EXPECT_EQ(peer.result.accepted, r.accepted) << r.path;
    if (r.accepted) {
      EXPECT_TRUE(peer.result.finished_accepted) << r.path;
      EXPECT_TRUE(
          wait_for([&] { return channel_diff(dravin_test::screen_pixel(own, 400, 400), r.colour) <= 3; }, seconds(10)))
          << r.path << " is not shown";
    } else {
      std::this_thread::sleep_for(milliseconds(500));
      EXPECT_EQ(channel_diff(dravin_test::screen_pixel(own, 20, 20), 0x555555), 0) << "the intro page stays";
    }
    EXPECT_EQ(wait_caption(w, r.caption), r.caption) << r.path;
    shoot("drop_" + std::filesystem::path(r.path).extension().string().substr(1), w);
  }
}

// The open button: the dialog gets its caption, default extension and
// five filters; a cancelled dialog loads nothing, a chosen page is shown.
// (Without GL, as above.)
TEST_F(DvappAbout, TheOpenButtonLoadsTheChosenFile) {
  const Window w = start({"dravin-gfx=skia"}, false);
  ASSERT_TRUE(w);
  click(button_x, button_y);
  ASSERT_TRUE(wait_for([&] { return !dravin_test::read_text_file(dir + "/dialog-args").empty(); }, seconds(10)))
      << "no dialog opened";
  EXPECT_EQ(dravin_test::read_text_file(dir + "/dialog-args"),
            "--file-selection\n"
            "--title=Select HTML window file ...\n"
            "--file-filter=files *.htm,*.html,*.svg,*.zip,*.dvapp | *.htm *.html *.svg *.zip *.dvapp\n"
            "--file-filter=HTML files only(*.htm,*.html) | *.htm *.html\n"
            "--file-filter=SVG files only(*.svg) | *.svg\n"
            "--file-filter=DVAPP files only (*.zip,*.dvapp) | *.zip *.dvapp\n"
            "--file-filter=All Files (*.*) | *.*\n");
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(channel_diff(dravin_test::screen_pixel(own, 20, 20), 0x555555), 0) << "cancelled: the intro page stays";
  EXPECT_EQ(caption(w), "Dravin3d");
  open_through_dialog(file("chosen.htm",
                           "<html><head><title>Chosen</title></head>"
                           "<body style='background: rgb(200, 120, 10)'><p>chosen</p></body></html>"));
  EXPECT_EQ(wait_caption(w, "Dravin3d: "), "Dravin3d: Chosen");
  EXPECT_TRUE(
      wait_for([&] { return channel_diff(dravin_test::screen_pixel(own, 400, 400), 0xC8780A) <= 3; }, seconds(10)));
  shoot("opened", w);
}

// The log console: 128 rows kept of 129; a closed log window forgets its
// rows and the next message opens a fresh one; an array's popup shows 16
// items and the count of the rest; locations become links.
TEST_F(DvappAbout, TheLogConsoleKeepsItsRows) {
  const Window w = start({"dravin-gfx=skia"});
  ASSERT_TRUE(w);
  drop(w, file("console.htm", console_page));
  EXPECT_EQ(wait_caption(w, "rows "), "rows 128 first message 2 last message 129");
  x_window log = named("log");
  ASSERT_TRUE(log.id);
  shoot("log_128", log.id);

  click(400, 300);
  const std::string seen = wait_caption(w, "array ");
  EXPECT_NE(
      seen.find(" Array[] links file:///srv/app/x.js@12=file:///srv/app/x.js:12,this://app/y.js@7=this://app/y.js(7)"),
      std::string::npos)
      << seen;
  int vx = 0, vy = 0, lx = 0, ly = 0;
  ASSERT_EQ(sscanf(seen.c_str(), "array %d %d", &vx, &vy), 2) << seen;
  origin(log.id, lx, ly);
  shoot("log_values", log.id);
  click(lx + vx, ly + vy);
  EXPECT_EQ(wait_caption(w, "popup "), "popup 17 17 4 items more...");
  std::this_thread::sleep_for(milliseconds(300));
  dravin_test::write_screen(own, (png_dir() + "/dvapp_about_popup.png").c_str(), lx, ly, 480, 600);

  dravin_test::send_close_request(own, log.id);
  ASSERT_TRUE(wait_for([&] { return named("log").id == 0; }, seconds(10))) << "the log window stays";
  click(400, 300);
  EXPECT_EQ(wait_caption(w, "reopened "), "reopened 1 after close");
  EXPECT_TRUE(wait_for([&] { return named("log").id != 0; }, seconds(10))) << "no fresh log window";
}

// The matrix module the cube draws with, against matrices built here from
// their definitions: the perspective, the model-view made of a translation
// and three rotations, and the normal matrix, whose transpose times the
// model-view is the identity. A page dropped on the frame computes them.
TEST_F(DvappAbout, TheMatrixModuleMatchesItsDefinitions) {
  const Window w = start({"dravin-gfx=skia"});
  ASSERT_TRUE(w);
  const double rotations[] = {0, 0.9, 2.5};
  drop(w, file("matrices.htm", R"(<html><head><title>Matrices</title><script type="module">
    import { mat4 } from "this://app/gl-matrix/index.js";
    const out = [];
    for (const r of [0, 0.9, 2.5]) {
      const p = mat4.create();
      mat4.perspective(p, (130 * Math.PI) / 180, 0.6, 0.1, 100);
      const mv = mat4.create();
      mat4.translate(mv, mv, [0, 0, -6]);
      mat4.rotate(mv, mv, r, [0, 0, 1]);
      mat4.rotate(mv, mv, r * 0.7, [0, 1, 0]);
      mat4.rotate(mv, mv, r * 0.3, [1, 0, 0]);
      const n = mat4.create();
      mat4.invert(n, mv);
      mat4.transpose(n, n);
      out.push([...p, ...mv, ...n].join(" "));
    }
    const nulls = [mat4.rotate(mat4.create(), mat4.create(), 1, [0, 0, 0]), mat4.invert(mat4.create(), new Float32Array(16))];
    setTimeout(() => { Window.this.caption = "matrices " + out.join(" ") + " nulls " + nulls.join(","); }, 300);
  </script></head><body></body></html>)"));
  const std::string seen = wait_caption(w, "matrices ");
  std::istringstream in(seen.substr(9));
  using m4 = std::array<double, 16>;  // column-major, as GL takes them
  auto product = [](const m4& a, const m4& b) {
    m4 c{};
    for (int col = 0; col < 4; ++col)
      for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k) c[4 * col + row] += a[4 * k + row] * b[4 * col + k];
    return c;
  };
  auto identity = [] {
    m4 m{};
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
  };
  // a rotation about one axis: 0 x, 1 y, 2 z
  auto turn = [&](int axis, double a) {
    m4 m = identity();
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    m[4 * i + i] = std::cos(a);
    m[4 * i + j] = std::sin(a);
    m[4 * j + i] = -std::sin(a);
    m[4 * j + j] = std::cos(a);
    return m;
  };
  const double f = 1 / std::tan(130 * M_PI / 360), near = 0.1, far = 100;
  m4 projection{};
  projection[0] = f / 0.6;
  projection[5] = f;
  projection[10] = (far + near) / (near - far);
  projection[11] = -1;
  projection[14] = 2 * far * near / (near - far);
  for (double r : rotations) {
    m4 p{}, mv{}, n{};
    for (m4* m : {&p, &mv, &n})
      for (double& x : *m) ASSERT_TRUE(in >> x) << seen;
    m4 translation = identity();
    translation[14] = -6;
    const m4 want = product(product(product(translation, turn(2, r)), turn(1, 0.7 * r)), turn(0, 0.3 * r));
    m4 nt{};
    for (int col = 0; col < 4; ++col)
      for (int row = 0; row < 4; ++row) nt[4 * col + row] = n[4 * row + col];
    const m4 unit = product(nt, mv);
    for (int i = 0; i < 16; ++i) {
      EXPECT_NEAR(p[size_t(i)], projection[size_t(i)], 1e-4) << "projection " << i;
      EXPECT_NEAR(mv[size_t(i)], want[size_t(i)], 1e-5) << "model-view " << i << " at r " << r;
      EXPECT_NEAR(unit[size_t(i)], identity()[size_t(i)], 1e-5) << "normal matrix " << i << " at r " << r;
    }
  }
  std::string word, nulls;
  in >> word >> nulls;
  EXPECT_EQ(word + " " + nulls, "nulls ,") << "a zero axis and a singular matrix answer null";
}

// Links in any page shown in the window: only web and mail addresses go
// to the desktop's opener; the others stay with their own document, whose
// handler hears them.
TEST_F(DvappAbout, OnlyWebAndMailLinksReachTheOpener) {
  const Window w = start({"dravin-gfx=skia"});
  ASSERT_TRUE(w);
  struct row {
    const char* href;
    bool launched;
  } rows[] = {
      {"http://example.com/a", true},
      {"https://example.com/b", true},
      {"mailto:someone@example.com", true},
      {"HTTPS://example.com/c", true},
      {"file:///etc/hostname", false},
      {"javascript:void(0)", false},
      {"ftp://example.com/d", false},
      {"other.htm", false},
      {"/usr/bin/env", false},
  };
  std::string page =
      "<html><head><title>Links</title><style>a { display: block; height: 30px; }</style><script>"
      "document.on('click', 'a', (e, a) => { Window.this.caption = 'document:' + "
      "a.getAttribute('href'); return true; });</script></head><body style='margin: 0'>";
  for (const row& r : rows) page += std::string("<a href='") + r.href + "'>" + r.href + "</a>";
  page += "</body></html>";
  open_through_dialog(file("links.htm", page));
  ASSERT_EQ(wait_caption(w, "Dravin3d: "), "Dravin3d: Links");
  int n = 0;
  std::string want_opened;
  for (const row& r : rows) {
    // the frame starts at the window's corner; each link is one 30-pixel line
    click(150, 30 * n++ + 12);
    if (r.launched) {
      want_opened += std::string(r.href) + "\n";
      EXPECT_TRUE(wait_for([&] { return opened() == want_opened; }, seconds(5))) << r.href << ": " << opened();
    } else {
      EXPECT_EQ(wait_caption(w, std::string("document:") + r.href), std::string("document:") + r.href);
      EXPECT_EQ(opened(), want_opened) << r.href << " reached the opener";
    }
  }
}

// A location link in the log opens a local file through the opener only
// when the file exists and is not a program.
TEST_F(DvappAbout, LocationLinksOpenOnlyPlainFiles) {
  const Window w = start({"dravin-gfx=skia"});
  ASSERT_TRUE(w);
  const std::string text = file("notes.txt", "notes\n");
  const std::string program = file("tool.sh", "#!/bin/sh\n");
  ::chmod(program.c_str(), 0755);
  struct row {
    std::string href;
    bool launched;
  } rows[] = {
      {"file://" + text, true},
      {"file://" + program, false},
      {"file://" + dir + "/missing.txt", false},
      {"file://" + dir, false},
  };
  std::string logs;
  for (const row& r : rows) logs += "console.log('at (" + r.href + ":3)');\n";
  drop(w, file("locations.htm", "<html><head><title>Locations</title><script>" + logs +
                                    R"(setTimeout(() => {
      const d = Window.all.find((w) => w.caption === "log").document;
      Window.this.caption = "links " + d.$$("a.location").map((a) => {
        const b = a.getBoundingClientRect();
        return Math.round(b.left + 10) + "," + Math.round(b.top + b.height / 2);
      }).join(" ");
    }, 400);</script></head><body></body></html>)"));
  const std::string seen = wait_caption(w, "links ");
  x_window log = named("log");
  ASSERT_TRUE(log.id);
  int lx = 0, ly = 0;
  origin(log.id, lx, ly);
  shoot("locations", log.id);
  const char* at = seen.c_str() + 6;
  std::string want_opened;
  for (const row& r : rows) {
    int x = 0, y = 0, used = 0;
    ASSERT_EQ(sscanf(at, "%d,%d%n", &x, &y, &used), 2) << seen;
    at += used;
    click(lx + x, ly + y);
    if (r.launched) want_opened += r.href + "\n";
    std::this_thread::sleep_for(milliseconds(600));
    EXPECT_EQ(opened(), want_opened) << r.href;
  }
}

}  // namespace
