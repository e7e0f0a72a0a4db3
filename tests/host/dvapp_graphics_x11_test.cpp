// dvapp drawing through scripts on a private X server, at 96 and 192 dpi:
// an element's paintBackground hook (a rounded path, a gradient, a clip
// layer and text) and a "graphics" canvas drawn through canvasUpdate
// (dashes, an arc, a painted Image). The screen is compared with a picture
// drawn here with cairo from the same geometry, within a tolerance on
// edges (every screen pixel must match some reference pixel near it), the
// text's box left out; a click on the canvas redraws it and the next
// screenshot shows it. Both pictures are written as PNGs to look at
// ($DRAVIN_TEST_PNG_DIR or $TMPDIR). A click on a word marks it through a
// script's range.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

const char* const page = R"page(<html><head><style>
html { background: white; }
body { margin: 0; }
#hook { position: absolute; left: 10px; top: 10px; width: 140px; height: 80px; background: yellow; border: 2px solid black; }
#cv { position: absolute; left: 170px; top: 10px; width: 120px; height: 80px; behavior: graphics; }
</style>
<script>
document.ready = function() {
  const hook = document.querySelector("#hook");
  hook.paintBackground = function(gfx) {
    const p = new Path2D();
    p.moveTo(20, 0); p.lineTo(120, 0); p.arcTo(140, 0, 140, 20, 20); p.lineTo(140, 60);
    p.arcTo(140, 80, 120, 80, 20); p.lineTo(20, 80); p.arcTo(0, 80, 0, 60, 20); p.lineTo(0, 20);
    p.arcTo(0, 0, 20, 0, 20); p.closePath();
    const g = gfx.createLinearGradient(0, 0, 140, 0);
    g.addColorStop(0, "rgb(255,0,0)"); g.addColorStop(1, "rgb(0,0,255)");
    gfx.fillStyle = g;
    gfx.fill(p);
    gfx.pushLayer(p);
    gfx.fillStyle = "rgb(0,160,0)";
    gfx.fillRect(0, 60, 140, 40);
    gfx.popLayer();
    gfx.fillStyle = "white";
    gfx.textBaseline = "top";
    gfx.font = "16px sans-serif";
    gfx.fillText("Hook", 10, 8);
    return true;
  };
  const cv = document.querySelector("#cv");
  let clicks = 0;
  function draw() {
    cv.canvasUpdate(function(gfx) {
      gfx.fillStyle = clicks ? "rgb(0,0,0)" : "rgb(200,200,200)";
      gfx.fillRect(0, 0, 120, 80);
      gfx.strokeStyle = "rgb(255,0,255)";
      gfx.lineWidth = 4;
      gfx.setLineDash([10, 6]);
      gfx.beginPath(); gfx.moveTo(4, 40); gfx.lineTo(116, 40); gfx.stroke();
      gfx.setLineDash([]);
      gfx.beginPath(); gfx.arc(60, 40, 25, 0, Math.PI * 2); gfx.stroke();
      const im = new Graphics.Image(20, 20, g => { g.fillStyle = "rgb(0,200,200)"; g.fillRect(0, 0, 20, 20); });
      gfx.drawImage(im, 90, 5);
    });
  }
  draw();
  cv.addEventListener("click", () => { clicks++; draw(); });
};
</script></head>
<body><div id="hook"></div><div id="cv" width="120" height="80"></div></body></html>
)page";

const char* const marks_page = R"page(<html><head><style>
html { background: white; }
body { margin: 10px; font-size: 24px; }
span::mark(hot) { background: rgb(255,255,0); color: rgb(255,0,0); }
</style>
<script>
// the word's box in the window's pixels once the page is laid out
function report() {
  const w = document.$("#w").box("inner", "window", true);
  if (w.right <= w.left) return setTimeout(report, 50);
  Window.this.caption = "at " + Math.round((w.left + w.right) / 2) + " " + Math.round((w.top + w.bottom) / 2) +
                        " " + Math.round(w.left) + " " + Math.round(w.top) + " " + Math.round(w.right) + " " +
                        Math.round(w.bottom);
}
document.ready = report;
document.on("click", "p", function(evt) {
  const p = document.$("p");
  const b = p.box("inner", "window");
  const x = evt.windowX - b.left, y = evt.windowY - b.top;
  const hit = p.elementFromPoint(x, y);
  const r = p.rangeFromPoint(x, y);
  let word = "";
  if (r) {
    const t = r.startContainer, s = t.data;
    let a = r.startOffset, e = a;
    while (a > 0 && s[a - 1] != " ") a--;
    while (e < s.length && s[e] != " ") e++;
    r.setStart(t, a);
    r.setEnd(t, e);
    r.applyMark("hot");
    word = s.substring(a, e);
  }
  Window.this.caption = "hit " + (hit ? hit.id : "none") + " " + word;
  return true;
});
// a key brings the far paragraph into sight and tells where it stands
document.on("keydown", function() {
  document.$("#far").scrollIntoView();
  setTimeout(function() {
    Window.this.caption = "far " + Math.round(document.$("#far").box("border", "window").top);
  }, 200);
  return true;
});
</script></head>
<body><p>alpha beta <span id=w style="display: inline-block">gamma</span> delta</p>
<p id=far style="margin-top: 4000px">far</p></body></html>
)page";

// The picture the page should show, in device pixels at scale s; the
// canvas background grey before the click, black after it.
cairo_surface_t* reference(int w, int h, double s, bool clicked) {
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(surf);
  cairo_scale(cr, s, s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // the hook, at the element's content box
  cairo_save(cr);
  cairo_translate(cr, 12, 12);
  const double r = 20, pi = 3.14159265358979;
  cairo_new_path(cr);
  cairo_arc(cr, 120, 20, r, -pi / 2, 0);
  cairo_arc(cr, 120, 60, r, 0, pi / 2);
  cairo_arc(cr, 20, 60, r, pi / 2, pi);
  cairo_arc(cr, 20, 20, r, pi, 3 * pi / 2);
  cairo_close_path(cr);
  cairo_path_t* shape = cairo_copy_path(cr);
  cairo_pattern_t* grad = cairo_pattern_create_linear(0, 0, 140, 0);
  cairo_pattern_add_color_stop_rgb(grad, 0, 1, 0, 0);
  cairo_pattern_add_color_stop_rgb(grad, 1, 0, 0, 1);
  cairo_set_source(cr, grad);
  cairo_fill(cr);
  cairo_pattern_destroy(grad);
  cairo_append_path(cr, shape);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 0, 160 / 255.0, 0);
  cairo_rectangle(cr, 0, 60, 140, 40);
  cairo_fill(cr);
  cairo_path_destroy(shape);
  cairo_restore(cr);
  // the canvas
  cairo_save(cr);
  cairo_translate(cr, 170, 10);
  cairo_rectangle(cr, 0, 0, 120, 80);
  const double bg = clicked ? 0 : 200 / 255.0;
  cairo_set_source_rgb(cr, bg, bg, bg);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 0, 1);
  cairo_set_line_width(cr, 4);
  const double dashes[2] = {10, 6};
  cairo_set_dash(cr, dashes, 2, 0);
  cairo_move_to(cr, 4, 40);
  cairo_line_to(cr, 116, 40);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_new_path(cr);
  cairo_arc(cr, 60, 40, 25, 0, 2 * pi);
  cairo_stroke(cr);
  // the Image is 20 CSS pixels a side, in device pixels; the canvas
  // bitmap cuts it at its edge
  cairo_rectangle(cr, 0, 0, 120, 80);
  cairo_clip(cr);
  cairo_rectangle(cr, 90, 5, 20 * s, 20 * s);
  cairo_set_source_rgb(cr, 0, 200 / 255.0, 200 / 255.0);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surf);
  return surf;
}

unsigned long ref_pixel(cairo_surface_t* s, int x, int y) {
  const unsigned char* p = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4;
  return (unsigned long)(p[2]) << 16 | (unsigned long)(p[1]) << 8 | p[0];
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

class DvappGraphics : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    own = dravin_test::start_suite_display(server, 640, 480);
    if (own) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "no xdotool";
    dir = dravin_test::temp_dir("dvapp_graphics");
    std::ofstream(dir + "/page.htm") << page;
    // the desktop's resolution setting, as the platform reads it
    const std::string resources = "Xft.dpi:\t" + std::to_string(GetParam()) + "\n";
    XChangeProperty(own, DefaultRootWindow(own), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.c_str()), int(resources.size()));
    XSync(own, False);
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
  void start() {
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
  static bool viewable(Window w) {
    XWindowAttributes a{};
    return w && XGetWindowAttributes(own, w, &a) && a.map_state == IsViewable;
  }
  // The screen under the window's top-left w x h pixels, as 0xRRGGBB.
  static std::vector<unsigned long> grab(Window win, int w, int h, int& ox, int& oy) {
    Window child = 0;
    XTranslateCoordinates(own, win, DefaultRootWindow(own), 0, 0, &ox, &oy, &child);
    std::vector<unsigned long> out;
    XImage* img = XGetImage(own, DefaultRootWindow(own), ox, oy, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!img) return out;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.push_back(XGetPixel(img, x, y) & 0xFFFFFF);
    XDestroyImage(img);
    return out;
  }
  static void write_png(const std::vector<unsigned long>& px, int w, int h, const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned long p = px[size_t(y * w + x)];
        unsigned char* d = data + y * cairo_image_surface_get_stride(s) + x * 4;
        d[0] = p & 0xFF, d[1] = (p >> 8) & 0xFF, d[2] = (p >> 16) & 0xFF, d[3] = 255;
      }
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
  }
  // Screen pixels that no reference pixel within `reach` matches within
  // the tolerance, outside the text's box.
  static int mismatches(const std::vector<unsigned long>& shot, cairo_surface_t* ref, int w, int h, double s) {
    const int reach = int(std::ceil(2 * s));
    int bad = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // "Hook" lies in (22, 20)-(90, 44) DIPs
        if (x >= 20 * s && x < 90 * s && y >= 18 * s && y < 46 * s) continue;
        const unsigned long p = shot[size_t(y * w + x)];
        bool ok = false;
        for (int dy = -reach; dy <= reach && !ok; ++dy)
          for (int dx = -reach; dx <= reach && !ok; ++dx) {
            const int rx = x + dx, ry = y + dy;
            if (rx >= 0 && ry >= 0 && rx < w && ry < h && channel_diff(p, ref_pixel(ref, rx, ry)) <= 48) ok = true;
          }
        if (ok) continue;
        // an edge of the reference (its colours differ strongly near the
        // pixel) may fall on either side in the other renderer
        int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
        for (int dy = -reach; dy <= reach; ++dy)
          for (int dx = -reach; dx <= reach; ++dx) {
            const int rx = x + dx, ry = y + dy;
            if (rx < 0 || ry < 0 || rx >= w || ry >= h) continue;
            const unsigned long q = ref_pixel(ref, rx, ry);
            for (int i = 0; i < 3; ++i) {
              const int v = int((q >> (16 - 8 * i)) & 0xFF);
              lo[i] = std::min(lo[i], v), hi[i] = std::max(hi[i], v);
            }
          }
        if (hi[0] - lo[0] < 96 && hi[1] - lo[1] < 96 && hi[2] - lo[2] < 96) ++bad;
      }
    return bad;
  }

  static std::string caption(Window w) {
    char* name = nullptr;
    std::string out;
    if (w && XFetchName(own, w, &name) && name) out = name;
    if (name) XFree(name);
    return out;
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  std::string dir;
  pid_t pid = -1;
};

TEST_P(DvappGraphics, HookAndCanvasMatchTheReferenceAndAClickRedraws) {
  const int dpi = GetParam();
  const double s = dpi / 96.0;
  const int w = int(300 * s), h = int(100 * s);
  start();
  Window win = 0;
  ASSERT_TRUE(wait_for([&] { return viewable(win = dravin_test::find_engine_window(own)); }, std::chrono::seconds(20)));
  int ox = 0, oy = 0;
  std::vector<unsigned long> shot;
  cairo_surface_t* ref = reference(w, h, s, false);
  // the first frames may come before the page is drawn
  wait_for(
      [&] {
        shot = grab(win, w, h, ox, oy);
        return shot.size() == size_t(w * h) && mismatches(shot, ref, w, h, s) == 0;
      },
      std::chrono::seconds(10));
  ASSERT_EQ(shot.size(), size_t(w * h));
  const std::string base = png_dir() + "/dvapp_graphics_" + std::to_string(dpi);
  write_png(shot, w, h, base + "_screen.png");
  cairo_surface_write_to_png(ref, (base + "_reference.png").c_str());
  EXPECT_EQ(mismatches(shot, ref, w, h, s), 0) << "see " << base << "_screen.png";
  // the CSS background and border are not drawn: the hook answered true
  EXPECT_EQ(channel_diff(shot[size_t(int(11 * s) * w + int(80 * s))], 0xFFFFFF), 0);
  cairo_surface_destroy(ref);

  // a click on the canvas draws it again, black behind the strokes
  const dravin_test::program_run click =
      dravin_test::run_program({dravin_test::find_program("xdotool"), "mousemove", std::to_string(ox + int(185 * s)),
                                std::to_string(oy + int(80 * s)), "click", "1"});
  ASSERT_EQ(click.status, 0) << click.err;
  cairo_surface_t* after = reference(w, h, s, true);
  EXPECT_TRUE(wait_for(
      [&] {
        shot = grab(win, w, h, ox, oy);
        return shot.size() == size_t(w * h) && mismatches(shot, after, w, h, s) == 0;
      },
      std::chrono::seconds(10)))
      << mismatches(shot, after, w, h, s) << " pixels off after the click";
  write_png(shot, w, h, base + "_clicked.png");
  cairo_surface_destroy(after);
}

// A click on a word of a paragraph whose style sheet has a "mark" rule: the
// page's handler finds the element and the text position under the click
// (elementFromPoint, rangeFromPoint), widens the range over the word and
// applies the mark; the caption names what it found, and the screenshot
// shows the word in the mark's colours.
TEST_P(DvappGraphics, AClickedWordIsMarked) {
  std::ofstream(dir + "/page.htm") << marks_page;
  start();
  Window win = 0;
  int cx = 0, cy = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(wait_for(
      [&] {
        win = dravin_test::find_engine_window(own);
        return std::sscanf(caption(win).c_str(), "at %d %d %d %d %d %d", &cx, &cy, &x1, &y1, &x2, &y2) == 6;
      },
      std::chrono::seconds(20)))
      << caption(win);
  int ox = 0, oy = 0;
  Window child = 0;
  XTranslateCoordinates(own, win, DefaultRootWindow(own), 0, 0, &ox, &oy, &child);
  const dravin_test::program_run click =
      dravin_test::run_program({dravin_test::find_program("xdotool"), "mousemove", std::to_string(ox + cx),
                                std::to_string(oy + cy), "click", "1"});
  ASSERT_EQ(click.status, 0) << click.err;
  EXPECT_TRUE(wait_for([&] { return caption(win) == "hit w gamma"; }, std::chrono::seconds(10))) << caption(win);
  // the word's box shows the mark's background; the rest of the line does not
  int marked = 0, elsewhere = 0;
  const int w = std::min(400 * GetParam() / 96, 640 - ox), h = 60 * GetParam() / 96;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<unsigned long> shot = grab(win, w, h, ox, oy);
  ASSERT_EQ(shot.size(), size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool yellow = shot[size_t(y * w + x)] == 0xFFFF00;
      if (yellow && x >= x1 && x < x2 && y >= y1 && y < y2) ++marked;
      if (yellow && (x < x1 - 2 || x >= x2 + 2)) ++elsewhere;
    }
  write_png(shot, w, h, png_dir() + "/dvapp_marks_" + std::to_string(GetParam()) + ".png");
  EXPECT_GT(marked, (x2 - x1) * (y2 - y1) / 3) << "the word carries the mark's background";
  EXPECT_EQ(elsewhere, 0) << "nothing else is marked";

  // scrolling into view: the far paragraph, 4000 pixels down, comes into the window
  const dravin_test::program_run key = dravin_test::run_program({dravin_test::find_program("xdotool"), "key", "space"});
  ASSERT_EQ(key.status, 0) << key.err;
  int far_top = -1;
  EXPECT_TRUE(
      wait_for([&] { return std::sscanf(caption(win).c_str(), "far %d", &far_top) == 1; }, std::chrono::seconds(10)))
      << caption(win);
  XWindowAttributes wa{};
  XGetWindowAttributes(own, win, &wa);
  EXPECT_GE(far_top, 0) << caption(win);
  EXPECT_LT(far_top, wa.height) << caption(win);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, DvappGraphics, ::testing::Values(96, 192));

}  // namespace
