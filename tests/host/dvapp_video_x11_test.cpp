// dvapp on a private X server plays a video of three still segments (red,
// green, blue, two seconds each) that ffmpeg makes: it starts from "src";
// xdotool clicks stop it, seek into the green segment and play, and stop
// again; the caption logs the video events; the screenshot's frame matches
// ffmpeg's decode of that segment (within 2). The screenshot is written as
// a PNG to look at ($DRAVIN_TEST_PNG_DIR or $TMPDIR).
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/image_tools.h"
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

std::string png_dir() {
  const char* d = std::getenv("DRAVIN_TEST_PNG_DIR");
  if (!d) d = std::getenv("TMPDIR");
  return d ? d : "/tmp";
}

TEST(DvappVideo, ClicksStopSeekAndPlay) {
  dravin_test::xvfb_server server(640, 400);
  if (server.display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
  if (dravin_test::find_program("xdotool").empty() || dravin_test::find_program("ffmpeg").empty())
    GTEST_SKIP() << "no xdotool or ffmpeg";
  const std::string dir = dravin_test::temp_dir("dvapp_video");
  std::string out;
  ASSERT_EQ(dravin_test::program_output(
                "ffmpeg -v error -y -f lavfi -i color=red:s=160x120:r=10:d=2 -f lavfi -i color=lime:s=160x120:r=10:d=2 "
                "-f lavfi -i color=blue:s=160x120:r=10:d=2 -f lavfi -i sine=frequency=440:duration=6 "
                "-filter_complex '[0:v][1:v][2:v]concat=n=3:v=1:a=0[v]' -map '[v]' -map 3:a -c:v libvpx "
                "-pix_fmt yuv420p -c:a libvorbis " +
                    dir + "/clip.webm 2>&1",
                out),
            0)
      << out;
  // ffmpeg's decode of the green segment, at 3 s.
  ASSERT_EQ(dravin_test::program_output("ffmpeg -v error -y -ss 3 -i " + dir +
                                            "/clip.webm -frames:v 1 -sws_flags neighbor+accurate_rnd+full_chroma_int "
                                            "-f rawvideo -pix_fmt bgra " +
                                            dir + "/green.bgra 2>&1",
                                        out),
            0)
      << out;
  const std::vector<uint8_t> green = dravin_test::read_file(dir + "/green.bgra");
  ASSERT_EQ(green.size(), size_t(160 * 120 * 4));

  std::ofstream(dir + "/page.htm")
      << "<html window-width=600 window-height=360 style='background:white'><head><style>"
         "body { margin: 0 } video { position:absolute; left:20px; top:20px; width:160px; height:120px }"
         "div.b { position:absolute; top:200px; width:100px; height:40px; background:rgb(0,128,255) }"
         "#stop { left:20px } #seek { left:140px } #play { left:260px }"
         "</style></head><body>"
         "<video src=clip.webm></video><div class=b id=stop></div><div class=b id=seek></div><div class=b "
         "id=play></div>"
         "<script>"
         "let text = 'log:';"
         "function log(w) { text += ' ' + w; Window.this.caption = text; }"
         "log('');"
         "const v = document.querySelector('video');"
         "for (const n of ['videoready', 'videostart', 'videostop']) document.addEventListener(n, () => log(n));"
         "document.querySelector('#stop').addEventListener('click', () => v.video.stop());"
         "document.querySelector('#seek').addEventListener('click', () => { v.video.position = 3.0; log('seek'); });"
         "document.querySelector('#play').addEventListener('click', () => log('play=' + v.video.play()));"
         "</script>"
         "</body></html>";

  setenv("DISPLAY", server.display().c_str(), 1);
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
  auto caption = [&] {
    char* name = nullptr;
    std::string t;
    if (XFetchName(own, win, &name) && name) t = name;
    if (name) XFree(name);
    return t;
  };
  int ox = 0, oy = 0;
  Window child = 0;
  XTranslateCoordinates(own, win, DefaultRootWindow(own), 0, 0, &ox, &oy, &child);
  auto click = [&](int x, int y) {
    const dravin_test::program_run r =
        dravin_test::run_program({dravin_test::find_program("xdotool"), "mousemove", std::to_string(ox + x),
                                  std::to_string(oy + y), "click", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
  };
  const int w = 600, h = 360;
  std::vector<unsigned long> shot;
  auto grab = [&] {
    shot.clear();
    XImage* img = XGetImage(own, DefaultRootWindow(own), ox, oy, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!img) return;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) shot.push_back(XGetPixel(img, x, y) & 0xFFFFFF);
    XDestroyImage(img);
  };
  // The largest difference between the shown frame and ffmpeg's green one.
  auto frame_difference = [&] {
    grab();
    if (shot.size() != size_t(w * h)) return 256;
    int worst = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) {
        const unsigned long p = shot[size_t((20 + y) * w + 20 + x)];
        const uint8_t* q = &green[size_t(y * 160 + x) * 4];
        worst = std::max({worst, std::abs(int(p & 0xFF) - q[0]), std::abs(int((p >> 8) & 0xFF) - q[1]),
                          std::abs(int((p >> 16) & 0xFF) - q[2])});
      }
    return worst;
  };

  // It plays from "src"; the first click stops it in the red segment.
  EXPECT_TRUE(
      wait_for([&] { return caption().find("videoready videostart") != std::string::npos; }, std::chrono::seconds(20)))
      << caption();
  click(70, 220);
  EXPECT_TRUE(wait_for([&] { return caption().find("videostop") != std::string::npos; }, std::chrono::seconds(10)))
      << caption();
  // Seek into the green segment, play, and stop while it shows.
  click(190, 220);
  click(310, 220);
  EXPECT_TRUE(wait_for([&] { return frame_difference() <= 2; }, std::chrono::seconds(10)))
      << "the frame differs by " << frame_difference();
  click(70, 220);
  EXPECT_TRUE(
      wait_for([&] { return caption() == "log:  videoready videostart videostop seek play=true videostart videostop"; },
               std::chrono::seconds(10)))
      << caption();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LE(frame_difference(), 2) << "the stopped video keeps its green frame";

  const std::string png = png_dir() + "/dvapp_video.png";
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
  kill(pid, SIGTERM);
  if (!wait_for([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, std::chrono::seconds(5))) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  XCloseDisplay(own);
}

}  // namespace
