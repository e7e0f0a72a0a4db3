// dvapp as a program on a private X server (Xvfb): a document on the
// screen and exit code 0 when the window is closed, a "window-state" that
// keeps the window hidden, a packed copy starting its own application, a
// local page with the host's script features, a frame the document draws
// itself (looked at, and closed by a click on its own button, input from
// xdotool), and no display at all.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/tool/tl_vok.h"
#include "host/dvapp_assemble_exe.h"
#include "platform/kernel/pl_exe_resources.h"
#include "tests/support/files.h"
#include "tests/support/image_tools.h"
#include "tests/support/peer_process.h"
#include "tests/support/programs.h"
#include "tests/support/x11_requests.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

class DvappOnX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new dravin_test::xvfb_server(320, 240);
    std::atexit([] { delete server; });
    if (server->display().empty()) return;
    setenv("DISPLAY", server->display().c_str(), 1);
    own = XOpenDisplay(server->display().c_str());
    // A request about a window that has just gone is not fatal here.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    dir = dravin_test::temp_dir("dvapp_x11");
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    // Each case's folder holds packed copies of the program: leave none behind.
    if (!dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  }

  void write(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }

  // Starts the program; with `error_file` its standard error goes there.
  // `variables` change its environment: "NAME=value" sets one, a bare
  // "NAME" removes it.
  void start(const std::vector<std::string>& args, const std::string& error_file = std::string(),
             const std::vector<std::string>& variables = {}) {
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool changed = false;
      for (const std::string& v : variables) changed = changed || entry.rfind(v.substr(0, v.find('=')) + "=", 0) == 0;
      if (!changed) env_text.push_back(entry);
    }
    for (const std::string& v : variables)
      if (v.find('=') != std::string::npos) env_text.push_back(v);
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!error_file.empty())
      posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(r, 0);
  }

  // The program's exit status within the time; -1 when it did not end.
  int wait_exit(std::chrono::milliseconds limit) {
    const auto end = clock_type::now() + limit;
    while (clock_type::now() < end) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  // The engine's top-level window, or 0.
  static Window engine_window() { return dravin_test::find_engine_window(own); }
  static bool viewable(Window w) {
    XWindowAttributes a{};
    return w && XGetWindowAttributes(own, w, &a) && a.map_state == IsViewable;
  }
  template <class F> static bool wait_for(F done, std::chrono::milliseconds limit) {
    const auto end = clock_type::now() + limit;
    while (clock_type::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return done();
  }
  // Pixels of the window's area that differ from the colour by more than 2
  // in some channel; -1 when the area cannot be read. `area` gets the
  // number of pixels read.
  static int off_colour_pixels(Window w, unsigned long rgb, int* area = nullptr) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(own, w, &a) || a.width <= 0) return -1;
    // Read from the screen: what the server shows there.
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(own, w, DefaultRootWindow(own), 0, 0, &x, &y, &child);
    const int width = std::min(a.width, DisplayWidth(own, 0) - x),
              height = std::min(a.height, DisplayHeight(own, 0) - y);
    if (width <= 0 || height <= 0) return -1;
    a.width = width;
    a.height = height;
    XImage* img = XGetImage(own, DefaultRootWindow(own), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!img) return -1;
    int bad = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        for (int shift : {16, 8, 0})
          if (std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 2) {
            ++bad;
            break;
          }
      }
    XDestroyImage(img);
    if (area) *area = a.width * a.height;
    return bad;
  }
  // Shows the document, checks its background, closes it: exit code 0.
  void expect_shown_and_closed(unsigned long rgb) {
    Window w = 0;
    ASSERT_TRUE(wait_for([&] { return viewable(w = engine_window()); }, std::chrono::seconds(20)))
        << "the window was not shown";
    EXPECT_TRUE(wait_for([&] { return off_colour_pixels(w, rgb) == 0; }, std::chrono::seconds(10)))
        << off_colour_pixels(w, rgb) << " pixels off the page's background";
    dravin_test::send_close_request(own, w);
    EXPECT_EQ(wait_exit(std::chrono::seconds(10)), 0);
  }

  // The screen's pixel (0xRRGGBB) at a point of the root window.
  static unsigned long screen_pixel(int x, int y) {
    XImage* img = XGetImage(own, DefaultRootWindow(own), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0;
    const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
  }
  static void origin(Window w, int& x, int& y) {
    Window child = 0;
    XTranslateCoordinates(own, w, DefaultRootWindow(own), 0, 0, &x, &y, &child);
  }
  // The whole screen into a PNG to look at: a bare file name goes to the
  // test output folder, never into the working folder.
  static void shoot(const std::string& name) {
    const std::string path = name.find('/') == std::string::npos ? dravin_test::png_dir() + "/" + name : name;
    if (dravin_test::have_tool("import")) dravin_test::run("import -window root " + dravin_test::quote(path));
  }
  static void xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), dravin_test::find_program("xdotool"));
    const dravin_test::program_run run = dravin_test::run_program(args);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // The window's _MOTIF_WM_HINTS decorations word, -1 without the hint.
  static long motif_decorations(Window w) {
    const Atom hints = XInternAtom(own, "_MOTIF_WM_HINTS", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long out = -1;
    if (XGetWindowProperty(own, w, hints, 0, 5, False, AnyPropertyType, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
      if (format == 32 && items >= 3) out = reinterpret_cast<long*>(data)[2];
      XFree(data);
    }
    return out;
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  std::string dir;
  pid_t pid = -1;
};

TEST_F(DvappOnX11, ShowsThePageAndExitsZeroWhenClosed) {
  write("page.htm", "<html style='background-color: rgb(32, 128, 192)'><body></body></html>");
  start({DVAPP_PATH, dir + "/page.htm"});
  expect_shown_and_closed(0x2080C0);
}

// Another program finds dvapp's window by its process (xprop and
// "xdotool search --pid" read _NET_WM_PID) and a desktop file by WM_CLASS.
TEST_F(DvappOnX11, ItsWindowNamesItsProcessAndProgram) {
  write("page.htm", "<html style='background-color: rgb(32, 128, 192)'><body></body></html>");
  start({DVAPP_PATH, dir + "/page.htm"});
  Window w = 0;
  ASSERT_TRUE(wait_for([&] { return viewable(w = engine_window()); }, std::chrono::seconds(20)));
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(own, w, XInternAtom(own, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data),
            Success);
  ASSERT_TRUE(data);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(*reinterpret_cast<long*>(data), long(pid));
  XFree(data);
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(own, w, &hint));
  EXPECT_STREQ(hint.res_class, "dvapp");
  XFree(hint.res_name);
  XFree(hint.res_class);
  dravin_test::send_close_request(own, w);
  EXPECT_EQ(wait_exit(std::chrono::seconds(10)), 0);
}

// A non-empty "window-state" leaves showing to the document: "hidden"
// keeps the window hidden (any word the states do not name shows it).
TEST_F(DvappOnX11, WindowStateKeepsTheHostFromShowingIt) {
  write("page.htm", "<html window-state='hidden' style='background-color: rgb(32, 128, 192)'></html>");
  start({DVAPP_PATH, dir + "/page.htm"});
  Window w = 0;
  ASSERT_TRUE(wait_for([&] { return (w = engine_window()) != 0; }, std::chrono::seconds(20)));
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_FALSE(viewable(w));
}

// A copy packed with an application holding main.htm starts that
// application, whatever lies next to it.
TEST_F(DvappOnX11, PackedCopyStartsItsApplication) {
  const std::string app = dir + "/app";
  ::mkdir(app.c_str(), 0755);
  std::ofstream(app + "/main.htm") << "<html style='background-color: rgb(200, 60, 20)'></html>";
  const std::string packed = dir + "/packed-dvapp";
  const dravin_test::program_run r = dravin_test::run_program({VOKPACK_PATH, "--exe", DVAPP_PATH, app, packed});
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(::stat(packed.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR) << "the copy keeps the program's mode bits";
  // The packer refuses to write over its source.
  EXPECT_NE(dravin_test::run_program({VOKPACK_PATH, "--exe", packed, app, packed}).status, 0);
  start({packed});
  expect_shown_and_closed(0xC83C14);
}

// A local page packs a copy of the program with an icon and version texts
// of its own: the copy starts its application, its window shows the new
// icon, and its version strings read back through the version reader.
TEST_F(DvappOnX11, PackedCopyCarriesTheIconAndVersionItWasGiven) {
  if (!dravin_test::have_tool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const std::string app = dir + "/app", vok = dir + "/app.vok", png = dir + "/icon.png", ico = dir + "/icon.ico",
                    packed = dir + "/packed-dvapp";
  ::mkdir(app.c_str(), 0755);
  std::ofstream(app + "/main.htm") << "<html style='background-color: rgb(20, 90, 200)'></html>";
  ASSERT_EQ(dravin_test::run_program({VOKPACK_PATH, "--archive", app, vok}).status, 0);
  ASSERT_EQ(dravin_test::run("convert -size 24x24 xc:'#FF8000' PNG32:" + dravin_test::quote(png)), 0);
  const std::vector<uint8_t> image = dravin_test::read_file(png);
  std::string icon{0, 0, 1, 0, 1, 0, 24, 24, 0, 0, 1, 0, 32, 0};
  for (uint32_t v : {uint32_t(image.size()), 22u})
    for (int k = 0; k < 4; ++k) icon += char(uint8_t(v >> (8 * k)));
  icon.append(image.begin(), image.end());
  ASSERT_TRUE(dravin_test::write_text_file(ico, icon));
  write("pack.htm",
        "<html style='background-color: rgb(0, 160, 0)'><head><script type='module'>"
        "import * as sys from '@sys';"
        "const r = Window.this.dvapp.assembleExe('" DVAPP_PATH "', '" +
            vok + "', '" + packed + "', {icofile: '" + ico +
            "', productName: 'Packed by a page', productVersion: '9.8'});"
            "sys.fs.mkdirSync('" +
            dir + "/result-' + r);</script></head></html>");
  start({DVAPP_PATH, dir + "/pack.htm"});
  struct stat st {};
  ASSERT_TRUE(wait_for([&] { return ::stat((dir + "/result-1").c_str(), &st) == 0; }, std::chrono::seconds(60)))
      << "assembleExe did not answer 1";
  expect_shown_and_closed(0x00A000);

  start({packed});
  Window w = 0;
  ASSERT_TRUE(wait_for([&] { return viewable(w = engine_window()); }, std::chrono::seconds(20)));
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(own, w, XInternAtom(own, "_NET_WM_ICON", False), 0, 1 << 16, False, AnyPropertyType,
                               &type, &format, &count, &after, &data),
            Success);
  ASSERT_NE(data, nullptr);
  const long* pixels = reinterpret_cast<const long*>(data);
  ASSERT_GE(count, 2u + 24 * 24);
  EXPECT_EQ(pixels[0], 24) << "the page's icon, not the program's";
  EXPECT_EQ(uint32_t(pixels[2]) & 0xFFFFFF, 0xFF8000u);
  XFree(data);
  shoot(dir + "/../packed-icon.png");
  expect_shown_and_closed(0x145AC8);

  const std::u16string path(packed.begin(), packed.end());
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  tool::array<uint8_t> block;
  block.size(int(size), 0);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), handle, size, block.head()));
  auto text = [&](const char16_t* at) {
    uint32_t from = 0, units = 0;
    std::string out;
    if (!dravin::version_query(block, tool::make_slice(at), from, units)) return std::string("<none>");
    for (uint32_t i = 0; i + 1 < units && block[int(from + 2 * i)]; ++i) out += char(block[int(from + 2 * i)]);
    return out;
  };
  EXPECT_EQ(text(u"\\StringFileInfo\\040004b0\\ProductName"), "Packed by a page");
  EXPECT_EQ(text(u"\\StringFileInfo\\040004b0\\ProductVersion"), "9.8");
  EXPECT_EQ(text(u"\\StringFileInfo\\040004b0\\FileDescription").substr(0, 5), "dvapp") << "kept";
}

// A script sets the window's icon from an Image: a bitmap is one icon at
// its own size; the icon reads back as an Image, the tray takes the same
// picture, and a value that is no Image removes the icons.
TEST_F(DvappOnX11, AScriptSetsTheWindowIconFromAnImage) {
  write("page.htm",
        "<html style='background-color: rgb(32, 128, 192)'><head><script type='module'>"
        "import * as sys from '@sys';"
        "const mark = name => sys.fs.mkdirSync('" +
            dir +
            "/' + name);"
            "const bitmap = new Graphics.Image(20, 20, 'rgb(255, 128, 0)', g => {});"
            "Window.this.icon = bitmap;"
            "const back = Window.this.icon;"
            "mark('bitmap-' + (back instanceof Graphics.Image) + '-' + back.width);"
            "mark('tray-' + Window.this.trayIcon({image: bitmap, text: 'tip'}));"
            "let removed = false;"
            "document.on('click', () => {"
            "  if (removed) return; removed = true;"
            "  Window.this.icon = 'none'; mark('removed-' + Window.this.icon);"
            "});"
            "</script></head><body style='margin:0; height:100%'></body></html>");
  start({DVAPP_PATH, dir + "/page.htm"});
  Window w = 0;
  ASSERT_TRUE(wait_for([&] { return viewable(w = engine_window()); }, std::chrono::seconds(20)));
  struct stat st {};
  auto marked = [&](const std::string& name) { return ::stat((dir + "/" + name).c_str(), &st) == 0; };
  ASSERT_TRUE(wait_for([&] { return marked("bitmap-true-20"); }, std::chrono::seconds(10)));
  EXPECT_TRUE(marked("tray-true"));
  // The sizes of the icons in _NET_WM_ICON, and the first pixel of each.
  auto icons = [&](std::vector<uint32_t>* first = nullptr) {
    std::vector<long> sizes;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(own, w, XInternAtom(own, "_NET_WM_ICON", False), 0, 1 << 20, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) != Success ||
        !data)
      return sizes;
    const long* v = reinterpret_cast<const long*>(data);
    for (unsigned long at = 0; at + 2 <= count;) {
      const long width = v[at], height = v[at + 1];
      if (width <= 0 || height <= 0 || at + 2 + width * height > count) break;
      sizes.push_back(width);
      if (first) first->push_back(uint32_t(v[at + 2]));
      at += 2 + width * height;
    }
    XFree(data);
    return sizes;
  };
  std::vector<uint32_t> pixels;
  EXPECT_EQ(icons(&pixels), (std::vector<long>{20})) << "one bitmap, one icon";
  ASSERT_EQ(pixels.size(), 1u);
  EXPECT_EQ(pixels[0], 0xFFFF8000u);
  shoot(dir + "/../window-icon.png");
  int x = 0, y = 0;
  origin(w, x, y);
  xdotool({"mousemove", std::to_string(x + 30), std::to_string(y + 30), "click", "1"});
  ASSERT_TRUE(wait_for([&] { return marked("removed-null"); }, std::chrono::seconds(10)));
  EXPECT_TRUE(wait_for([&] { return icons().empty(); }, std::chrono::seconds(5)));
  dravin_test::send_close_request(own, w);
  EXPECT_EQ(wait_exit(std::chrono::seconds(10)), 0);
}

// The top-level window whose name is the text, or 0.
Window top_window_named(Display* d, const std::string& caption) {
  Window root_ret = 0, parent = 0, *children = nullptr, found = 0;
  unsigned n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name && caption == name) found = children[i];
    if (name) XFree(name);
  }
  if (children) XFree(children);
  return found;
}

// A packed application as its author ships it: windows and a dialog made
// from its archive's pages (by a relative URL and by an archive URL) show
// with their captions and run their scripts, the dialog answers, a URL with
// a dot segment stays inside the archive, and an empty file and a file
// below a dot folder are served as they were packed.
TEST_F(DvappOnX11, PackedApplicationOpensItsWindowsDialogsAndFiles) {
  const std::string app = dir + "/app";
  for (const char* folder : {"", "/sub", "/.well-known"}) ::mkdir((app + folder).c_str(), 0755);
  const std::string mark_script =
      "import * as sys from '@sys'; const mark = n => sys.fs.mkdirSync('" + dir + "/' + n);";
  auto page = [&](const std::string& title, const std::string& script) {
    return "<html style='background-color: rgb(200, 60, 20)'><head><title>" + title + "</title><script type='module'>" +
           mark_script + script + "</script></head><body></body></html>";
  };
  std::ofstream(app + "/index.htm") << page(
      "packed main",
      "new Window({url: 'a.htm', x: 0, y: 0, width: 80, height: 60});"
      "new Window({url: 'this://app/sub/b.htm', x: 100, y: 0, width: 80, height: 60});"
      "setTimeout(async () => {"
      "  for (const [name, url] of [['up', 'this://app/../up.htm'], ['empty', 'empty.txt'],"
      "                             ['dot', '.well-known/x.json']]) {"
      "    try { const r = await fetch(url); mark(name + '-' + r.status + '-' + (await r.text()).length); }"
      "    catch (e) { mark(name + '-failed'); }"
      "  }"
      "  mark('modal-' + Window.this.modal({url: 'dlg.htm'}));"
      "}, 300);");
  std::ofstream(app + "/a.htm") << page("packed a", "mark('a-ran');");
  std::ofstream(app + "/sub/b.htm") << page("packed b", "mark('b-ran');");
  std::ofstream(app + "/dlg.htm") << page("packed dialog",
                                          "mark('dialog-ran'); setTimeout(() => Window.this.close('answered'), 1500);");
  std::ofstream(app + "/up.htm") << "UP";
  std::ofstream(app + "/empty.txt");
  std::ofstream(app + "/.well-known/x.json") << "{}";
  const std::string packed = dir + "/packed-dvapp";
  const dravin_test::program_run r = dravin_test::run_program({VOKPACK_PATH, "--exe", DVAPP_PATH, app, packed});
  ASSERT_EQ(r.status, 0) << r.err;
  // The pointer away from where the windows open: with the focus
  // following the pointer, one under it would take the focus from the
  // window the engine gives it to.
  XWarpPointer(own, None, DefaultRootWindow(own), 0, 0, 0, 0, 300, 220);
  XSync(own, False);
  const std::string errors = dir + "/errors.txt";
  start({packed}, errors);
  struct stat st {};
  auto marked = [&](const std::string& name) { return ::stat((dir + "/" + name).c_str(), &st) == 0; };
  for (const char* caption : {"packed a", "packed b", "packed dialog"})
    EXPECT_TRUE(wait_for([&] { return viewable(top_window_named(own, caption)); }, std::chrono::seconds(20)))
        << "the window \"" << caption << "\" is not shown";
  shoot("packed-windows.png");
  for (const char* name : {"a-ran", "b-ran", "dialog-ran", "up-200-2", "empty-200-0", "dot-200-2", "modal-answered"})
    EXPECT_TRUE(wait_for([&] { return marked(name); }, std::chrono::seconds(20))) << name;
  // A user closes the windows, the main one last: the program ends.
  for (const char* caption : {"packed a", "packed b"}) {
    const Window w = top_window_named(own, caption);
    ASSERT_TRUE(w) << caption;
    dravin_test::send_close_request(own, w);
    EXPECT_TRUE(wait_for([&] { return !viewable(top_window_named(own, caption)); }, std::chrono::seconds(10)))
        << caption << " did not close";
  }
  const Window main = top_window_named(own, "packed main");
  ASSERT_TRUE(main);
  dravin_test::send_close_request(own, main);
  EXPECT_EQ(wait_exit(std::chrono::seconds(10)), 0) << dravin_test::read_text_file(errors);
}

// A packed application's store goes into the user's data folder, which it
// makes on its first run: below $XDG_DATA_HOME, else below
// $HOME/.local/share (another user's home here), never beside the archive's
// page (the file-system root for "this://app/index.htm"). The folder the
// page is told has one slash between its parts.
TEST_F(DvappOnX11, PackedApplicationKeepsItsStoreInTheUsersDataFolder) {
  const std::string app = dir + "/app";
  ::mkdir(app.c_str(), 0755);
  std::ofstream(app + "/index.htm") << "<html style='background-color: rgb(20, 90, 200)'><head><script type='module'>"
                                       "import * as storage from '@storage'; import * as env from '@env';"
                                       "const folder = env.path('appdata', 'packed-notes');"
                                       "const store = storage.open(folder + '/notes.db');"
                                       "store.root = {notes: ['kept']}; store.close();"
                                       "Window.this.caption = 'stored in ' + folder;"
                                       "</script></head><body></body></html>";
  const std::string packed = dir + "/packed-dvapp";
  const dravin_test::program_run r = dravin_test::run_program({VOKPACK_PATH, "--exe", DVAPP_PATH, app, packed});
  ASSERT_EQ(r.status, 0) << r.err;
  struct row {
    std::vector<std::string> variables;
    std::string folder;
  } rows[] = {
      {{"HOME=" + dir + "/other-user", "XDG_DATA_HOME"}, dir + "/other-user/.local/share/packed-notes"},
      {{"HOME=" + dir + "/other-user", "XDG_DATA_HOME=" + dir + "/data"}, dir + "/data/packed-notes"},
  };
  ::mkdir((dir + "/other-user").c_str(), 0700);
  for (const row& c : rows) {
    start({packed}, std::string(), c.variables);
    Window w = 0;
    EXPECT_TRUE(
        wait_for([&] { return (w = top_window_named(own, "stored in " + c.folder)) != 0; }, std::chrono::seconds(20)))
        << c.folder;
    struct stat st {};
    EXPECT_EQ(::stat((c.folder + "/notes.db").c_str(), &st), 0) << c.folder;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.folder;
    if (!w) w = engine_window();
    dravin_test::send_close_request(own, w);
    EXPECT_EQ(wait_exit(std::chrono::seconds(10)), 0) << c.folder;
  }
}

// A damaged package does not start: cut short (with its trailer made to
// match, or by 100 or 5,000 bytes so that the trailer is gone), with bytes
// appended, with a flipped byte in its trailer, or with a compressed page
// that does not decode. It writes one line to standard error and exits 1,
// and the page lying next to it never runs in its place.
TEST_F(DvappOnX11, DamagedPackageRefusesToStartAndSaysWhy) {
  const std::string app = dir + "/app";
  ::mkdir(app.c_str(), 0755);
  std::string page = "<html style='background-color: rgb(200, 60, 20)'><body>";
  for (int i = 0; i < 200; ++i) page += "<p>the packed application's page</p>";
  std::ofstream(app + "/main.htm") << page << "</body></html>";
  // a picture is stored as it is: the archive is longer than 5,000 bytes
  std::string picture;
  for (uint32_t i = 0, x = 12345; i < 8000; ++i) picture += char((x = x * 1103515245u + 12345u) >> 24);
  ASSERT_TRUE(dravin_test::write_text_file(app + "/picture.png", picture));
  const std::string packed = dir + "/packed-dvapp";
  const dravin_test::program_run r = dravin_test::run_program({VOKPACK_PATH, "--exe", DVAPP_PATH, app, packed});
  ASSERT_EQ(r.status, 0) << r.err;
  // the page that must never run in the damaged package's place
  write("index.htm", "<html><head><script type='module'>import * as sys from '@sys'; sys.fs.mkdirSync('" + dir +
                         "/neighbour-ran');</script></head></html>");
  const std::string whole = dravin_test::read_text_file(packed);
  ASSERT_GT(whole.size(), 8u);
  auto le32 = [&](size_t at) {
    return uint32_t(uint8_t(whole[at])) | uint32_t(uint8_t(whole[at + 1])) << 8 |
           uint32_t(uint8_t(whole[at + 2])) << 16 | uint32_t(uint8_t(whole[at + 3])) << 24;
  };
  const uint32_t n = le32(whole.size() - 8);
  ASSERT_GT(n, 5000u);
  const size_t start_of_archive = whole.size() - 8 - n;
  const std::string exe = whole.substr(0, start_of_archive), archive = whole.substr(start_of_archive, n);
  const std::string marker = whole.substr(whole.size() - 4);
  auto trailer = [&](uint32_t length) {
    std::string t(4, '\0');
    for (int i = 0; i < 4; ++i) t[size_t(i)] = char(length >> (8 * i));
    return t + marker;
  };
  // the page's record: after the magic, the node count, the nodes, the item
  // count and the picture's record (the names sort "main.htm" first)
  const size_t record = 12 + 8 * size_t(le32(start_of_archive + 4));
  ASSERT_GT(le32(start_of_archive + record + 8), 0u) << "the page is stored compressed";
  const uint32_t block = le32(start_of_archive + record);
  std::string broken = archive;
  broken[block] = char(0x3F);  // a reference into nothing
  const std::string cut = archive.substr(0, archive.size() * 2 / 3);
  std::string flipped = whole;
  flipped[whole.size() - 6] = char(flipped[whole.size() - 6] ^ 0x24);
  flipped[whole.size() - 7] = char(flipped[whole.size() - 7] ^ 0x81);
  struct row {
    std::string file;
    const char* why;
  } rows[] = {
      {exe + cut + trailer(uint32_t(cut.size())), "an archive cut short behind a trailer made to match"},
      {exe + broken + trailer(n), "a compressed page that does not decode"},
      {whole.substr(0, whole.size() - 100), "100 bytes cut off its end"},
      {whole.substr(0, whole.size() - 5000), "5,000 bytes cut off its end"},
      {whole + std::string(31, '\x5A'), "31 bytes appended"},
      {flipped, "two bytes of its trailer's length flipped"},
  };
  for (const row& c : rows) {
    const std::string copy = dir + "/damaged-dvapp", err = dir + "/stderr.txt";
    ASSERT_TRUE(dravin_test::write_text_file(copy, c.file));
    ::chmod(copy.c_str(), 0755);
    start({copy}, err);
    EXPECT_EQ(wait_exit(std::chrono::seconds(20)), 1) << c.why;
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    const std::string text = dravin_test::read_text_file(err);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.why << ": " << text;
    EXPECT_NE(text.find("archive attached to this program is damaged"), std::string::npos) << c.why << ": " << text;
    struct stat st {};
    EXPECT_NE(::stat((dir + "/neighbour-ran").c_str(), &st), 0) << c.why << ": the neighbour ran";
    EXPECT_EQ(engine_window(), 0u) << c.why << ": a window was made";
  }
  // The intact package ignores its neighbour.
  start({packed});
  Window w = 0;
  ASSERT_TRUE(wait_for([&] { return viewable(w = engine_window()); }, std::chrono::seconds(20)));
  dravin_test::send_close_request(own, w);
  EXPECT_EQ(wait_exit(std::chrono::seconds(10)), 0);
  struct stat st {};
  EXPECT_NE(::stat((dir + "/neighbour-ran").c_str(), &st), 0);
}

// The packer keeps every file it is given - empty ones and those below a
// dot folder - except what --exclude leaves out, or it fails with a message
// and status 1 and writes nothing: for two names that differ only in
// letter case, and for more names than the index's 65,535 nodes hold.
TEST_F(DvappOnX11, PackerKeepsWhatItIsGivenOrFails) {
  struct row {
    const char* why;
    std::vector<std::string> files;
    std::vector<std::string> options;
    int status;
    const char* message;                // a part of what vokpack says, or empty
    std::vector<std::string> kept;      // items the archive holds
    std::vector<std::string> left_out;  // items it does not
  } rows[] = {
      {"empty files and dot entries are kept",
       {"index.htm", "empty.txt", ".well-known/x.json", ".hidden"},
       {},
       0,
       "",
       {"index.htm", "empty.txt", ".well-known/x.json", ".hidden"},
       {}},
      {"a pattern leaves out files and folders",
       {"index.htm", "notes.db", "data/old.db", ".git/config", "img/a.png"},
       {"--exclude", "*.db", "--exclude", ".git"},
       0,
       "",
       {"index.htm", "img/a.png"},
       {"notes.db", "data/old.db", ".git/config"}},
      {"names equal but for letter case", {"Index.htm", "index.htm"}, {}, 1, "differ only in letter case", {}, {}},
      {"past the index's nodes", {}, {}, 1, "65535 nodes", {}, {}},
  };
  int case_number = 0;
  for (const row& c : rows) {
    const std::string app = dir + "/app" + std::to_string(++case_number), out = app + ".vok";
    ::mkdir(app.c_str(), 0755);
    std::vector<std::string> files = c.files;
    if (files.empty())
      for (int i = 0; i < 4000; ++i) files.push_back("f" + std::to_string(100000 + i) + "-a-long-name-of-a-file.txt");
    for (const std::string& f : files) {
      const size_t slash = f.find('/');
      if (slash != std::string::npos) ::mkdir((app + "/" + f.substr(0, slash)).c_str(), 0755);
      std::ofstream(app + "/" + f) << (f.find("empty") == std::string::npos ? f : "");
    }
    std::vector<std::string> args{VOKPACK_PATH};
    args.insert(args.end(), c.options.begin(), c.options.end());
    for (const char* a : {"--archive"}) args.push_back(a);
    args.push_back(app);
    args.push_back(out);
    const dravin_test::program_run r = dravin_test::run_program(args);
    EXPECT_EQ(r.status, c.status) << c.why << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.why << ": " << r.err;
    EXPECT_EQ(r.err.find("Assertion"), std::string::npos) << c.why << ": " << r.err;
    struct stat st {};
    if (c.status) {
      EXPECT_NE(::stat(out.c_str(), &st), 0) << c.why << ": an archive was written";
      continue;
    }
    const std::string bytes = dravin_test::read_text_file(out);
    tool::vok v(tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())));
    EXPECT_EQ(v.index.items.size(), int(c.kept.size())) << c.why;
    for (const std::string& k : c.kept) {
      const tool::ustring name = tool::utf8_to_ustring(tool::make_slice(k.c_str()));
      EXPECT_NE(v.index.find(name.c_str()), 0u) << c.why << ": " << k;
    }
    for (const std::string& k : c.left_out) {
      const tool::ustring name = tool::utf8_to_ustring(tool::make_slice(k.c_str()));
      EXPECT_EQ(v.index.find(name.c_str()), 0u) << c.why << ": " << k;
    }
  }
}

// A local page gets the host's script features ("@sys" files here).
TEST_F(DvappOnX11, LocalPageGetsTheHostsScriptFeatures) {
  const std::string made = dir + "/made";
  write("page.htm",
        "<html style='background-color: rgb(0, 160, 0)'><head><script type='module'>"
        "import * as sys from '@sys'; sys.fs.mkdirSync('" +
            made + "');</script></head></html>");
  start({DVAPP_PATH, dir + "/page.htm"});
  struct stat st {};
  EXPECT_TRUE(wait_for([&] { return ::stat(made.c_str(), &st) == 0; }, std::chrono::seconds(20)));
  expect_shown_and_closed(0x00A000);
}

// A document script that never returns keeps the window from its queue;
// once the window manager asks the window to close, the script is stopped
// (past the 5 s limit: the report of its uncatchable error goes to the
// program's error output) and the window closes, ending the program.
TEST_F(DvappOnX11, ACloseRequestEndsAScriptThatNeverReturns) {
  write("page.htm", "<html><body><script>let n = 0; while (true) { ++n }</script></body></html>");
  const std::string errors = dir + "/errors.txt";
  start({DVAPP_PATH, dir + "/page.htm"}, errors);
  Window w = 0;
  ASSERT_TRUE(wait_for([&] { return (w = engine_window()) != 0; }, std::chrono::seconds(20)))
      << "the window was not made";
  // the script is running by now (it starts as the document loads)
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(wait_exit(std::chrono::milliseconds(100)), -1) << "the script keeps the program busy";
  dravin_test::send_close_request(own, w);
  EXPECT_EQ(wait_exit(std::chrono::seconds(20)), 0) << "the close request ended the program";
  std::ifstream in(errors);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("InternalError: interrupted"), std::string::npos) << text;
  EXPECT_NE(text.find("page.htm"), std::string::npos) << "the report names the script: " << text;
}

// The same when another program destroys the busy window outright: the
// script is stopped and the program ends, without asking anything more of
// the window that is gone.
TEST_F(DvappOnX11, ADestroyedWindowEndsAScriptThatNeverReturns) {
  write("page.htm", "<html><body><script>while (true) {}</script></body></html>");
  const std::string errors = dir + "/errors.txt";
  start({DVAPP_PATH, dir + "/page.htm"}, errors);
  Window w = 0;
  ASSERT_TRUE(wait_for([&] { return (w = engine_window()) != 0; }, std::chrono::seconds(20)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  XDestroyWindow(own, w);
  XFlush(own);
  EXPECT_EQ(wait_exit(std::chrono::seconds(20)), 0);
  std::ifstream in(errors);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("InternalError: interrupted"), std::string::npos) << text;
  EXPECT_EQ(text.find("X Error"), std::string::npos) << text;
}

// A script that starts looping once the page is shown: a key press waits,
// so the script is stopped (and reported), the window's loop runs again,
// and a close request then ends the program at once.
TEST_F(DvappOnX11, AKeyPressStopsAScriptThatNeverReturns) {
  write("page.htm", "<html><body><script>setTimeout(() => { while (true) {} }, 800)</script></body></html>");
  const std::string errors = dir + "/errors.txt";
  start({DVAPP_PATH, dir + "/page.htm"}, errors);
  Window w = 0;
  ASSERT_TRUE(wait_for([&] { return viewable(w = engine_window()); }, std::chrono::seconds(20)));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the loop has begun
  XEvent e{};
  e.xkey.type = KeyPress;
  e.xkey.window = w;
  e.xkey.root = DefaultRootWindow(own);
  e.xkey.keycode = XKeysymToKeycode(own, XK_space);
  e.xkey.same_screen = True;
  XSendEvent(own, w, False, KeyPressMask, &e);
  XFlush(own);
  const auto reported = [&] {
    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("InternalError: interrupted") != std::string::npos;
  };
  ASSERT_TRUE(wait_for(reported, std::chrono::seconds(15))) << "the script was not stopped";
  EXPECT_EQ(wait_exit(std::chrono::milliseconds(100)), -1) << "the window lives on";
  dravin_test::send_close_request(own, w);
  EXPECT_EQ(wait_exit(std::chrono::seconds(5)), 0);
}

// A page served by a loopback server tries the escapes of a hostile
// document: the script of a window it opens with text of its own imports
// "@sys" and makes a folder; it opens a local file in a window and reads it
// back through the window's document; and a data: document it opens
// fetches the local file. Each result goes to a part of the page's caption
// ("result:" then the parts joined by "|"); the last part is the page's own
// fetch of the file. The same page as a local file keeps those features
// (a data: document never has them).
class DvappHostilePages : public DvappOnX11 {
 protected:
  // One X server for the program's suites.
  static void SetUpTestSuite() {
    if (!server) DvappOnX11::SetUpTestSuite();
  }
  void SetUp() override {
    DvappOnX11::SetUp();
    if (IsSkipped()) return;
    write("secret.txt", "secret");
    made = dir + "/made";
    std::string page = R"page(<html><head><script>
// a window's text of its own: its script asks for "@sys" and makes a folder
new Window({state: Window.WINDOW_HIDDEN, html: `<html><body><script>
  import("@sys").then((m) => { m.fs.mkdirSync("@MADE@"); Window.share.r1 = "escaped" },
                      () => { Window.share.r1 = "refused" })
<\/script></body></html>`});
// a local file in a window, read back through the window's document
const w = new Window({state: Window.WINDOW_HIDDEN, url: "@FILE@"});
Window.share.r2 = w.document ? w.document.innerText : "none";
// a data: document fetches the file; it has an origin of its own (and so
// a Window.share of its own): it tells what it got in its caption
const fetcher = new Window({state: Window.WINDOW_HIDDEN, url: "data:text/html,<html><body><script>"
  + "const r = fetch('@FILE@', {sync: true}); Window.this.caption = r.status + ':' + r.text()<\/script></body></html>"});
// and the page itself
const own = fetch("@FILE@", {sync: true});
Window.share.r4 = own.status + ":" + own.text();
// code made from the constructor of its Window object and of the parameters
// it was given: that code runs in the realm that made them
const through = (o, key) => o.constructor.constructor("return import('@sys')")()
  .then(() => { Window.share[key] = "escaped" }, () => { Window.share[key] = "refused" });
through(Window.this, "r5");
through(Window.this.parameters || {}, "r6");
const wait = setInterval(() => {
  const s = Window.share;
  s.r3 = fetcher.caption;
  if (!s.r1 || !s.r5 || !s.r6 || !s.r3.includes(":")) return;
  clearInterval(wait);
  Window.this.caption = "result:" + [s.r1, s.r2, s.r3, s.r4, s.r5, s.r6].join("|");
}, 20);
</script></head><body>hostile</body></html>)page";
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>("@MADE@", made), {"@FILE@", "file://" + dir + "/secret.txt"}})
      for (size_t at = page.find(name); at != std::string::npos; at = page.find(name, at + value.size()))
        page.replace(at, name.size(), value);
    write("hostile.htm", page);
    const int port = dravin_test::start_file_server(server_process, dir);
    ASSERT_GT(port, 0) << "the loopback server did not start";
    remote = "http://127.0.0.1:" + std::to_string(port) + "/hostile.htm";
  }
  // The caption of the first top-level window whose caption starts with
  // "result:", within the time; empty when none shows one.
  std::string result_caption() {
    std::string found;
    wait_for(
        [&] {
          Window root_ret, parent, *children = nullptr;
          unsigned n = 0;
          if (!XQueryTree(own, DefaultRootWindow(own), &root_ret, &parent, &children, &n)) return false;
          for (unsigned i = 0; i < n && found.empty(); ++i) {
            char* name = nullptr;
            if (XFetchName(own, children[i], &name) && name) {
              if (std::string(name).rfind("result:", 0) == 0) found = name;
              XFree(name);
            }
          }
          if (children) XFree(children);
          return !found.empty();
        },
        std::chrono::seconds(30));
    return found;
  }
  std::string made, remote;
  dravin_test::child server_process;
};

TEST_F(DvappHostilePages, ANetworkPageEscapesNothing) {
  // dvapp starts local pages only: a local start page opens the network one.
  write("start.htm", "<html><head><script>new Window({url: '" + remote +
                         "', parameters: {f() {}}})</script></head><body></body></html>");
  start({DVAPP_PATH, dir + "/start.htm"});
  EXPECT_EQ(result_caption(), "result:refused|none|13:|13:|refused|refused");
  struct stat st {};
  EXPECT_NE(::stat(made.c_str(), &st), 0) << "the window's script made " << made;
}

TEST_F(DvappHostilePages, TheSamePageAsALocalFileKeepsItsFeatures) {
  start({DVAPP_PATH, dir + "/hostile.htm"});
  EXPECT_EQ(result_caption(), "result:escaped|secret|13:|200:secret|escaped|escaped");
  struct stat st {};
  EXPECT_EQ(::stat(made.c_str(), &st), 0);
}

// A "solid" frame: the desktop draws no decorations, the document's own
// caption and close button are on the screen, and a click on the close
// role closes the window (the program ends with 0).
TEST_F(DvappOnX11, SolidFrameShowsItsOwnCaptionAndClosesByItsButton) {
  if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  write("page.htm",
        "<html window-frame='solid' window-width=240 window-height=160 style='background:rgb(240,240,240)'>"
        "<body style='margin:0'>"
        "<div role=window-caption style='height:32px;background:rgb(32,80,160);color:white'>"
        "<button role=window-close style='float:right;width:32px;height:32px;margin:0;padding:0;border:none;"
        "background:rgb(200,40,40)'></button>"
        "Own caption</div><p>content</p></body></html>");
  start({DVAPP_PATH, dir + "/page.htm"});
  Window w = 0;
  ASSERT_TRUE(wait_for([&] { return viewable(w = engine_window()); }, std::chrono::seconds(20)))
      << "the window was not shown";
  int x = 0, y = 0;
  origin(w, x, y);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(own, w, &a));
  EXPECT_TRUE(wait_for([&] { return screen_pixel(x + 8, y + 28) == 0x2050A0; }, std::chrono::seconds(10)))
      << "the caption's colour at its left end";
  EXPECT_EQ(screen_pixel(x + a.width - 16, y + 16), 0xC82828u) << "the close button at the caption's right end";
  EXPECT_EQ(screen_pixel(x + 8, y + a.height - 8), 0xF0F0F0u) << "the page below the caption";
  EXPECT_EQ(motif_decorations(w), 0) << "the desktop is asked for no decorations";
  shoot("dvapp_solid_frame.png");
  xdotool({"mousemove", std::to_string(x + a.width - 16), std::to_string(y + 16), "click", "1"});
  EXPECT_EQ(wait_exit(std::chrono::seconds(10)), 0) << "the close button closed the window";
}

// The window the root asks for: a solid frame of the client size it names,
// centred on the screen (as the window system reports it); a double click
// on its caption maximises it, the root's "window-state" follows and a rule
// on it recolours the caption; its close button ends the program with 0.
TEST_F(DvappOnX11, RootAttributesPlaceSizeAndMaximiseTheWindow) {
  if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  if (dravin_test::find_program("xwininfo").empty()) GTEST_SKIP() << "xwininfo is not installed";
  write("page.htm",
        "<html window-frame=solid window-width=200 window-height=120 window-alignment=5 window-maximizable=true"
        " style='background:rgb(240,240,240)'><head><style>#cap { height: 30px; background: rgb(32,80,160) }"
        "html[window-state=maximized] #cap { background: rgb(40,160,60) }</style></head>"
        "<body style='margin:0'><div id=cap role=window-caption>"
        "<button role=window-close style='float:right;width:30px;height:30px;margin:0;padding:0;border:none;"
        "background:rgb(200,40,40)'></button></div></body></html>");
  start({DVAPP_PATH, dir + "/page.htm"});
  Window w = 0;
  ASSERT_TRUE(wait_for([&] { return viewable(w = engine_window()); }, std::chrono::seconds(20)))
      << "the window was not shown";
  // The geometry as xwininfo reports it.
  auto geometry = [&] {
    const dravin_test::program_run run =
        dravin_test::run_program({dravin_test::find_program("xwininfo"), "-id", std::to_string(w)});
    std::map<std::string, int> out;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string key = line.substr(0, colon);
      key.erase(0, key.find_first_not_of(' '));
      try {
        out[key] = std::stoi(line.substr(colon + 1));
      } catch (...) {
      }
    }
    return out;
  };
  EXPECT_TRUE(wait_for(
      [&] {
        std::map<std::string, int> g = geometry();
        return g["Width"] == 200 && g["Height"] == 120;
      },
      std::chrono::seconds(10)))
      << "the client size the root asks for";
  std::map<std::string, int> g = geometry();
  EXPECT_EQ(g["Absolute upper-left X"], (320 - 200) / 2) << "centred across";
  EXPECT_EQ(g["Absolute upper-left Y"], (240 - 120) / 2) << "centred down";
  int x = 0, y = 0;
  origin(w, x, y);
  EXPECT_TRUE(wait_for([&] { return screen_pixel(x + 20, y + 15) == 0x2050A0; }, std::chrono::seconds(10)))
      << "the caption before";
  EXPECT_EQ(motif_decorations(w), 0) << "the solid frame asks the desktop for no decorations";
  shoot("dvapp_window_attributes_before.png");
  xdotool(
      {"mousemove", std::to_string(x + 20), std::to_string(y + 15), "click", "--repeat", "2", "--delay", "80", "1"});
  EXPECT_TRUE(wait_for(
      [&] {
        origin(w, x, y);
        return screen_pixel(x + 20, y + 15) == 0x28A03C;
      },
      std::chrono::seconds(10)))
      << "the maximised window's caption takes the rule's colour";
  // (Without a window manager nobody resizes a maximised window: the
  // platform layer keeps the state.)
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(own, w, &a));
  shoot("dvapp_window_attributes_maximized.png");
  xdotool({"mousemove", std::to_string(x + a.width - 15), std::to_string(y + 15), "click", "1"});
  EXPECT_EQ(wait_exit(std::chrono::seconds(10)), 0) << "the close button ended the program";
}

// A click reaches the element under the pointer as the page shows it: not
// through the corner a rounded clipping box cuts off, not a disabled
// button, not an overlay that takes no pointer events, and through the
// transforms of a rotated and a scaled box. The page names each click's
// target in the caption, numbered so that equal answers stay apart.
TEST_F(DvappOnX11, ClicksFindTheElementThePageShows) {
  if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  write("page.htm",
        R"(<html window-frame='solid' window-width=300 window-height=200 style='background:rgb(240,240,240)'>
<body id=page style='margin:0'>
<div id=round style='position:absolute; left:10px; top:10px; width:60px; height:60px; border-radius:30px;
  overflow:hidden; background:rgb(200,40,40)'></div>
<button id=off disabled style='position:absolute; left:90px; top:10px; width:60px; height:30px'>off</button>
<div id=under style='position:absolute; left:170px; top:10px; width:60px; height:60px; background:rgb(40,160,40)'></div>
<div id=cover style='position:absolute; left:170px; top:10px; width:60px; height:60px; pointer-events:none;
  background:rgba(0,0,255,0.3)'></div>
<div id=turned style='position:absolute; left:10px; top:100px; width:80px; height:20px; transform:rotate(90deg);
  background:rgb(40,40,200)'></div>
<div id=grown style='position:absolute; left:150px; top:110px; width:20px; height:20px; transform:scale(3);
  background:rgb(200,160,40)'></div>
<script>
let clicks = 0;
document.on("click", (evt) => { Window.this.caption = "hit:" + (++clicks) + ":" + (evt.target.id || evt.target.tag); });
Window.this.caption = "hit:0:ready";
</script></body></html>)");
  start({DVAPP_PATH, dir + "/page.htm"});
  Window w = 0;
  ASSERT_TRUE(wait_for([&] { return viewable(w = engine_window()); }, std::chrono::seconds(20)))
      << "the window was not shown";
  auto caption = [&] {
    std::string out;
    char* name = nullptr;
    if (XFetchName(own, w, &name) && name) {
      out = name;
      XFree(name);
    }
    return out;
  };
  ASSERT_TRUE(wait_for([&] { return caption() == "hit:0:ready"; }, std::chrono::seconds(10))) << caption();
  int x = 0, y = 0;
  origin(w, x, y);
  // The page is drawn before it is clicked and looked at.
  EXPECT_TRUE(wait_for([&] { return screen_pixel(x + 40, y + 40) == 0xC82828; }, std::chrono::seconds(10)));
  shoot("dvapp_click_targets.png");
  struct click {
    int x, y;
    const char* target;
    const char* why;
  } clicks[] = {
      {12, 12, "page", "the corner the rounded border cuts off"},
      {40, 40, "round", "inside the rounded box"},
      {120, 25, "page", "a disabled button takes no click"},
      {200, 40, "under", "through an overlay that takes no pointer events"},
      {50, 140, "turned", "below the box before its rotation, on it after"},
      {80, 110, "page", "on the box before its rotation, beside it after"},
      {185, 145, "grown", "in the scaled box beyond its own size"},
  };
  int n = 0;
  for (const click& c : clicks) {
    xdotool({"mousemove", std::to_string(x + c.x), std::to_string(y + c.y), "click", "1"});
    const std::string want = "hit:" + std::to_string(++n) + ":" + c.target;
    EXPECT_TRUE(
        wait_for([&] { return caption().rfind("hit:" + std::to_string(n) + ":", 0) == 0; }, std::chrono::seconds(10)))
        << c.why << ": no click arrived";
    EXPECT_EQ(caption(), want) << c.why;
  }
  dravin_test::send_close_request(own, w);
  EXPECT_EQ(wait_exit(std::chrono::seconds(10)), 0);
}

// A page with its window, a popup, a context menu and a script's style set
// runs without a line on standard output or error: the engine's traces go
// to the debug output, which shows them only in debug mode.
TEST_F(DvappOnX11, APageWithPopupsAndMenusPrintsNothing) {
  if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  write("page.htm", R"(<html window-width=300 window-height=200>
<head><style>
html { context-menu: selector(#menu); }
body { margin: 0; }
menu.context { display: none; }
menu.context:popup { display: block; }
#tip { display: none; } #tip:popup { display: block; }
</style></head>
<body><div id=anchor style='width:40px; height:20px'>anchor</div>
<div id=tip style='width:60px; height:20px'>tip</div>
<menu class=context id=menu><li>One</li><li>Two</li></menu>
<div id=styled>styled</div>
<script>
const set = CSS.set`div { color: red; }`;
document.$("#styled").patch(<div id="styled" styleset={set}>styled</div>);
document.on("popupready", "menu", () => { Window.this.caption = "menu"; });
document.$("#anchor").popup(document.$("#tip"), {anchorAt: 3, popupAt: 7});
Window.this.caption = "ready";
</script></body></html>)");
  const std::string out = dir + "/stdout", err = dir + "/stderr";
  {
    std::vector<char*> argv;
    std::vector<std::string> copy = {DVAPP_PATH, dir + "/page.htm"};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A sanitized build's leak checker would list the suppressions it used.
    std::vector<std::string> env_copy = {"LSAN_OPTIONS=print_suppressions=0"};
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "LSAN_OPTIONS=", 13) != 0) env_copy.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env_copy) envp.push_back(e.data());
    envp.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  Window w = 0;
  ASSERT_TRUE(wait_for([&] { return viewable(w = engine_window()); }, std::chrono::seconds(20)))
      << "the window was not shown";
  auto caption = [&] {
    std::string text;
    char* name = nullptr;
    if (XFetchName(own, w, &name) && name) {
      text = name;
      XFree(name);
    }
    return text;
  };
  ASSERT_TRUE(wait_for([&] { return caption() == "ready"; }, std::chrono::seconds(10))) << caption();
  int x = 0, y = 0;
  origin(w, x, y);
  xdotool({"mousemove", std::to_string(x + 150), std::to_string(y + 150), "click", "3"});
  EXPECT_TRUE(wait_for([&] { return caption() == "menu"; }, std::chrono::seconds(10))) << "no context menu";
  xdotool({"key", "Escape"});
  dravin_test::send_close_request(own, w);
  EXPECT_EQ(wait_exit(std::chrono::seconds(10)), 0);
  EXPECT_EQ(dravin_test::read_text_file(out), "");
  EXPECT_EQ(dravin_test::read_text_file(err), "");
}

// Windows a page opened are let go of before the program ends, whether
// they are still open when the main window closes, were closed by the
// page, or have no document because their load failed: the script
// runtime then finds nothing of theirs left, and says nothing of leaks
// (asked for its leak report, which an ordinary run does not write).
TEST_F(DvappOnX11, WindowsOpenedByAPageEndBeforeTheProgram) {
  write("page.htm", R"(<html><body><script>
const kept = new Window({html: "<html><body><p>kept open</p></body></html>"});
const closed = new Window({html: "<html><body><p>closed</p></body></html>"});
const failed = new Window({url: "missing.htm"});
setTimeout(() => { closed.close(); setTimeout(() => Window.this.close(), 300) }, 300);
</script></body></html>)");
  const std::string timeout = dravin_test::find_program("timeout");
  ASSERT_FALSE(timeout.empty()) << "coreutils' timeout is not on PATH";
  setenv("DRAVIN_LEAK_REPORT", "1", 1);
  const dravin_test::program_run r = dravin_test::run_program({timeout, "60", DVAPP_PATH, dir + "/page.htm"});
  unsetenv("DRAVIN_LEAK_REPORT");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("leak"), std::string::npos) << r.err.substr(0, 2000);
}

// Without a display dvapp says so and fails.
// A windowless script runs the application's loop: work it queues runs
// inside "run", and the code it quits with is dvapp's exit code.
TEST_F(DvappOnX11, AWindowlessScriptRunsTheLoopUntilItQuits) {
  write("run.js",
        "Promise.resolve().then(() => { console.log('in the loop'); application.quit(7); });\n"
        "const code = application.run();\n"
        "console.log('run answered ' + code);\n");
  const dravin_test::program_run r = dravin_test::run_program({DVAPP_PATH, dir + "/run.js"});
  EXPECT_EQ(r.status, 7) << r.err;
  EXPECT_NE(r.err.find("in the loop\nrun answered 7"), std::string::npos) << r.err;
}

// "doEvent('wait')" inside a script also ends when asynchronous I/O has
// completed, and runs it: a script waiting there for a pipe's read gets it
// (a timer's messages keep every wait short, so the loop ends either way).
TEST_F(DvappOnX11, AWaitingScriptGetsWhatAReadBrings) {
  write("wake.htm", R"page(<html><head><title>waiting</title><script type="module">
import * as sys from "@sys";
const name = "wake-" + Math.random().toString(36).slice(2);
const server = new sys.Pipe();
server.bind(name);
server.listen();
let got = null;
server.accept().then((c) => c.read()).then((b) => { got = b; });
setInterval(() => {}, 20);
const client = new sys.Pipe();
client.connect(name).then(() => {
  client.write(new Uint8Array([1, 2, 3]).buffer);
  let steps = 0;
  while (!got && steps < 100) {
    Window.this.doEvent("wait");
    ++steps;
  }
  Window.this.caption = "result:" + (got ? got.byteLength : "nothing");
});
</script></head><body></body></html>)page");
  start({DVAPP_PATH, dir + "/wake.htm"});
  std::string caption;
  wait_for(
      [&] {
        const Window w = engine_window();
        char* name = nullptr;
        if (w && XFetchName(own, w, &name) && name) {
          caption = name;
          XFree(name);
        }
        return caption.rfind("result:", 0) == 0;
      },
      std::chrono::seconds(30));
  EXPECT_EQ(caption, "result:3");
}

TEST_F(DvappOnX11, NoDisplayIsAnError) {
  write("page.htm", "<html></html>");
  const std::string display = getenv("DISPLAY");
  unsetenv("DISPLAY");
  const dravin_test::program_run r = dravin_test::run_program({DVAPP_PATH, dir + "/page.htm"});
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("display"), std::string::npos) << r.err;
}

}  // namespace
