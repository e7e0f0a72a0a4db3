// dvapp on a private X server: "file-icon", "shell-icon" and
// "file-thumbnail" at each "icon-size" for a folder, a text file and a PNG
// the test makes, and an element whose click (xdotool) loads a sound and
// plays it on ALSA's null output (the child's ALSA_CONFIG_PATH), the page
// then making a folder named after what "play" resolved with. The
// screenshot is written as a PNG to look at ($DRAVIN_TEST_PNG_DIR or
// $TMPDIR).
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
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

struct size_column {
  const char* word;
  int side;  // the picture's side in pixels at 96 dpi
};
const size_column sizes[] = {{"sys-default", 16}, {"small", 16}, {"large", 32}, {"x-large", 48}, {"xx-large", 256}};
const char* const behaviors[] = {"file-icon", "shell-icon", "file-thumbnail"};
const char* const files[] = {"folder", "notes.txt", "picture.png"};

// Cells: a column per behavior and file (9), a row per size.
constexpr int cell_w = 262, top = 10;
int row_y(int row) {
  int y = top;
  for (int i = 0; i < row; ++i) y += sizes[i].side + 6;
  return y;
}
int col_x(int col) { return 10 + col * cell_w; }

template <class F> bool wait_for(F done, std::chrono::milliseconds limit) {
  const auto end = clock_type::now() + limit;
  while (clock_type::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return done();
}

std::string png_dir() {
  const char* d = std::getenv("DRAVIN_TEST_PNG_DIR");
  if (!d) d = std::getenv("TMPDIR");
  return d ? d : "/tmp";
}

TEST(DvappIconsAndAudio, IconsAtEverySizeAndAClickPlaysASound) {
  dravin_test::xvfb_server server(2400, 560);
  if (server.display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
  if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "no xdotool";
  const std::string dir = dravin_test::temp_dir("dvapp_icons");
  std::string out;
  ASSERT_EQ(dravin_test::program_output("mkdir " + dir + "/folder && echo hello > " + dir + "/notes.txt && " +
                                            "convert -size 300x200 xc:'rgb(220,30,200)' " + dir + "/picture.png && " +
                                            "sox -n -r 8000 -c 1 -b 16 " + dir + "/beep.wav synth 0.3 sine 440 2>&1",
                                        out),
            0)
      << out;
  std::ofstream(dir + "/null.conf") << "</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n";

  std::string cells;
  for (int row = 0; row < 5; ++row)
    for (int b = 0; b < 3; ++b)
      for (int f = 0; f < 3; ++f)
        cells += "<span style='position:absolute; left:" + std::to_string(col_x(b * 3 + f)) +
                 "px; top:" + std::to_string(row_y(row)) + "px; width:" + std::to_string(sizes[row].side) +
                 "px; height:" + std::to_string(sizes[row].side) + "px; display:block; behavior:" + behaviors[b] +
                 "' filename='" + dir + "/" + files[f] + "' icon-size='" + sizes[row].word + "'></span>";
  std::ofstream(dir + "/page.htm")
      << "<html window-width=2380 window-height=520 style='background:white'><head><style>body { margin: 0 }"
         "#play { position:absolute; left:10px; top:460px; width:120px; height:40px; background:rgb(0,128,255) }"
         "</style><script type='module'>import * as sys from '@sys';"
         "document.querySelector('#play').addEventListener('click', async () => {"
         "  const a = await Audio.load('file://" +
             dir +
             "/beep.wav');"
             "  const b = await a.play();"
             "  sys.fs.mkdirSync('" +
             dir +
             "/played-' + (b instanceof Audio) + '-' + (b !== a) + '-' + (a.progress >= 1));"
             "});</script></head><body>"
      << cells << "<div id=play></div></body></html>";

  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("ALSA_CONFIG_PATH", (dir + "/null.conf").c_str(), 1);
  Display* own = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(own);
  std::string prog = DVAPP_PATH, file = dir + "/page.htm";
  char* argv[] = {prog.data(), file.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
  Window win = 0;
  ASSERT_TRUE(wait_for(
      [&] {
        win = dravin_test::find_engine_window(own);
        XWindowAttributes a{};
        return win && XGetWindowAttributes(own, win, &a) && a.map_state == IsViewable;
      },
      std::chrono::seconds(30)));
  int ox = 0, oy = 0;
  Window child = 0;
  XTranslateCoordinates(own, win, DefaultRootWindow(own), 0, 0, &ox, &oy, &child);
  const int w = 2380, h = 520;
  std::vector<unsigned long> shot;
  auto grab = [&] {
    shot.clear();
    XImage* img = XGetImage(own, DefaultRootWindow(own), ox, oy, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!img) return;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) shot.push_back(XGetPixel(img, x, y) & 0xFFFFFF);
    XDestroyImage(img);
  };
  // Pixels of the cell's picture box that are not the page's white.
  auto inked = [&](int col, int row) {
    int n = 0;
    for (int y = row_y(row); y < row_y(row) + sizes[row].side; ++y)
      for (int x = col_x(col); x < col_x(col) + sizes[row].side; ++x)
        if (shot[size_t(y * w + x)] != 0xFFFFFF) ++n;
    return n;
  };
  auto all_inked = [&] {
    grab();
    if (shot.size() != size_t(w * h)) return false;
    // the page is drawn: its white ground between the cells
    if (shot[size_t(5 * w + 5)] != 0xFFFFFF || shot[size_t(5 * w + w - 5)] != 0xFFFFFF) return false;
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 9; ++col)
        if (inked(col, row) == 0) return false;
    // and the PNG's thumbnails have replaced its type's icon
    for (int row = 1; row < 5; ++row)
      if (shot[size_t((row_y(row) + sizes[row].side / 2) * w + col_x(8) + sizes[row].side / 4)] != 0xDC1EC8u)
        return false;
    return true;
  };
  // The thumbnails arrive after the first frames, made off the loop: under
  // a loaded machine they take many seconds.
  EXPECT_TRUE(wait_for(all_inked, std::chrono::seconds(60)));
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 9; ++col)
      EXPECT_GT(inked(col, row), 0) << behaviors[col / 3] << " " << files[col % 3] << " " << sizes[row].word;
  // The PNG's thumbnail is the picture itself from 16 pixels up (its colour
  // at the box's middle row); at the default size it is the type's icon.
  for (int row = 1; row < 5; ++row) {
    const int side = sizes[row].side;
    const unsigned long p = shot[size_t((row_y(row) + side / 2) * w + col_x(8) + side / 4)];
    EXPECT_EQ(p, 0xDC1EC8u) << sizes[row].word;
  }
  const std::string png = png_dir() + "/dvapp_icons.png";
  {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_surface_flush(s);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned long p = shot[size_t(y * w + x)];
        unsigned char* d = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4;
        d[0] = p & 0xFF, d[1] = (p >> 8) & 0xFF, d[2] = (p >> 16) & 0xFF, d[3] = 255;
      }
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, png.c_str());
    cairo_surface_destroy(s);
  }

  // The click loads and plays the sound; "play" resolves with another
  // object for it once the sound has ended.
  const dravin_test::program_run click =
      dravin_test::run_program({dravin_test::find_program("xdotool"), "mousemove", std::to_string(ox + 60),
                                std::to_string(oy + 480), "click", "1"});
  ASSERT_EQ(click.status, 0) << click.err;
  struct stat st {};
  EXPECT_TRUE(
      wait_for([&] { return ::stat((dir + "/played-true-true-true").c_str(), &st) == 0; }, std::chrono::seconds(20)))
      << "see " << png;
  kill(pid, SIGTERM);
  if (!wait_for([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, std::chrono::seconds(5))) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  XCloseDisplay(own);
}

}  // namespace
