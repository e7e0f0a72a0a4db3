// dvapp on a private X server: a box whose style forces a layer of its
// own ("layer: force") looks on the screen as the same box without it: its
// text, a nested block, its clipping border and its background, on the
// first paint and again after the window was covered and repainted from
// the kept layer. Both screenshots are written as PNGs to look at
// ($DRAVIN_TEST_PNG_DIR or $TMPDIR).
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/programs.h"
#include "tests/support/x11_screen.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int W = 320, H = 200;

std::string page(const char* layer) {
  return std::string(R"(<html><head><style>
html { background: white; }
body { margin: 0; font: 14px sans-serif; }
#box { margin: 10px; width: 260px; height: 150px; padding: 6px; overflow: hidden;
       border: 3px solid #246; background: #fde; )") +
         layer + R"( }
#box b { color: #a03; } #box i { color: #063; }
#inner { margin: 8px; height: 30px; background: #9cf; border-radius: 6px; }
</style></head><body><div id=box>
<b>Layered</b> text in <i>several</i> runs, <b>bold</b> and <i>italic</i>, long enough to wrap over
two lines or three. <div id=inner>a nested block</div> and <b>more</b> text after it that runs
past the bottom of the box, which clips it, so the border is drawn over the content.
</div></body></html>)";
}

int channel_diff(unsigned long a, unsigned long b) {
  int d = 0;
  for (int shift : {16, 8, 0}) d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return d;
}

std::string png_dir() {
  const char* d = std::getenv("DRAVIN_TEST_PNG_DIR");
  if (!d) d = std::getenv("TMPDIR");
  return d ? d : "/tmp";
}

class DvappLayer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    own = dravin_test::start_suite_display(server, 640, 480);
    if (own) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    dir = dravin_test::temp_dir("dvapp_layer");
  }
  void TearDown() override {
    stop();
    if (!dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  }
  void stop() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }
  template <class F> static bool wait_for(F done, std::chrono::milliseconds limit) {
    const auto end = clock_type::now() + limit;
    while (clock_type::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return done();
  }
  static bool viewable(Window w) {
    XWindowAttributes a{};
    return w && XGetWindowAttributes(own, w, &a) && a.map_state == IsViewable;
  }
  static std::vector<unsigned long> grab(Window win) {
    int ox = 0, oy = 0;
    Window child = 0;
    XTranslateCoordinates(own, win, DefaultRootWindow(own), 0, 0, &ox, &oy, &child);
    std::vector<unsigned long> out;
    XImage* img = XGetImage(own, DefaultRootWindow(own), ox, oy, unsigned(W), unsigned(H), AllPlanes, ZPixmap);
    if (!img) return out;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) out.push_back(XGetPixel(img, x, y) & 0xFFFFFF);
    XDestroyImage(img);
    return out;
  }
  static void write_png(const std::vector<unsigned long>& px, const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const unsigned long p = px[size_t(y * W + x)];
        unsigned char* d = data + y * cairo_image_surface_get_stride(s) + x * 4;
        d[0] = p & 0xFF, d[1] = (p >> 8) & 0xFF, d[2] = (p >> 16) & 0xFF, d[3] = 255;
      }
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
  }
  // Runs dvapp on the page and answers its settled screenshot: two grabs
  // 300 ms apart that agree, the box's border already drawn.
  std::vector<unsigned long> shoot(const char* layer) {
    const std::string file = dir + "/page.htm";
    std::ofstream(file) << page(layer);
    std::string prog = DVAPP_PATH, arg = file;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    Window win = 0;
    if (!wait_for([&] { return viewable(win = dravin_test::find_engine_window(own)); }, std::chrono::seconds(20)))
      return {};
    std::vector<unsigned long> shot, before;
    wait_for(
        [&] {
          before = shot;
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          shot = grab(win);
          return shot.size() == size_t(W * H) && shot == before &&
                 channel_diff(shot[size_t(11 * W + 11)], 0x224466) < 8;
        },
        std::chrono::seconds(15));
    window = win;
    return shot;
  }
  // The brightness of the 3 x 3 pixels around (x, y), 0-255. Text drawn
  // straight onto the window takes the screen's subpixel smoothing, text
  // drawn into a transparent layer greyscale smoothing: a glyph's edge
  // pixels differ in their colour fringes, which even out over a few
  // pixels, not in where the glyph lies or how dark it is.
  static int brightness3(const std::vector<unsigned long>& px, int x, int y) {
    int sum = 0, n = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int cx = x + dx, cy = y + dy;
        if (cx < 0 || cy < 0 || cx >= W || cy >= H) continue;
        const unsigned long p = px[size_t(cy * W + cx)];
        sum += int(((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
        ++n;
      }
    return sum / n;
  }
  // Whether the pictures differ at (x, y): flat areas (one colour within a
  // pixel around in both) exactly, elsewhere in brightness.
  static bool differ_at(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b, int x, int y) {
    const size_t i = size_t(y * W + x);
    if (flat(a, x, y) && flat(b, x, y)) return a[i] != b[i];
    return std::abs(brightness3(a, x, y) - brightness3(b, x, y)) > TOLERANCE;
  }
  static int differences(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
    if (a.size() != b.size()) return W * H;
    int n = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) n += differ_at(a, b, x, y);
    return n;
  }
  static bool flat(const std::vector<unsigned long>& px, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int cx = x + dx, cy = y + dy;
        if (cx >= 0 && cy >= 0 && cx < W && cy < H && px[size_t(cy * W + cx)] != px[size_t(y * W + x)]) return false;
      }
    return true;
  }
  static constexpr int TOLERANCE = 16;
  // Where they differ: the bounding box and the first pixel, for the
  // failure message.
  static std::string where(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
    int x1 = W, y1 = H, x2 = -1, y2 = -1;
    std::string first;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
      const int x = int(i) % W, y = int(i) / W;
      if (!differ_at(a, b, x, y)) continue;
      x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
      if (first.empty()) {
        char buf[96];
        std::snprintf(buf, sizeof buf, " first at (%d, %d): %06lx against %06lx", x, y, a[i], b[i]);
        first = buf;
      }
    }
    return "in (" + std::to_string(x1) + ", " + std::to_string(y1) + ")-(" + std::to_string(x2) + ", " +
           std::to_string(y2) + ")" + first;
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  std::string dir;
  pid_t pid = -1;
  Window window = 0;
};

TEST_F(DvappLayer, AForcedLayerLooksAsWithoutIt) {
  const std::vector<unsigned long> plain = shoot("");
  ASSERT_EQ(plain.size(), size_t(W * H));
  stop();
  const std::vector<unsigned long> layered = shoot("layer: force;");
  ASSERT_EQ(layered.size(), size_t(W * H));
  const std::string base = png_dir() + "/dvapp_layer";
  write_png(plain, base + "_plain.png");
  write_png(layered, base + "_layered.png");
  EXPECT_EQ(differences(plain, layered), 0)
      << where(plain, layered) << "; see " << base << "_plain.png and _layered.png";
  // Covered and uncovered, the window repaints from the layer it kept.
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(own, window, &a));
  Window cover = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 640, 480, 0, 0, 0);
  XMapRaised(own, cover);
  XSync(own, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  XDestroyWindow(own, cover);
  XSync(own, False);
  std::vector<unsigned long> again;
  wait_for(
      [&] {
        again = grab(window);
        return differences(again, plain) == 0;
      },
      std::chrono::seconds(10));
  write_png(again, base + "_repainted.png");
  EXPECT_EQ(differences(again, plain), 0) << "see " << base << "_repainted.png";
}

}  // namespace
