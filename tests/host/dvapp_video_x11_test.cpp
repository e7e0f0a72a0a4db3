// dvapp on a private X server plays a video of three still segments (red,
// green, blue, two seconds each) that ffmpeg makes: it starts from "src";
// xdotool clicks stop it, seek into the green segment and play, and stop
// again; the caption logs the video events; the screenshot's frame matches
// ffmpeg's decode of that segment (within 2). The screenshot is written as
// a PNG to look at ($DRAVIN_TEST_PNG_DIR or $TMPDIR).
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/dvapp_session.h"
#include "tests/support/files.h"
#include "tests/support/image_tools.h"
#include "tests/support/programs.h"
#include "tests/support/xvfb_server.h"

namespace {

using dravin_test::wait_until;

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

  dravin_test::dvapp_session app(server.display(), DVAPP_PATH, dir + "/page.htm");
  ASSERT_TRUE(app.shown());
  auto click = [&](int x, int y) {
    const dravin_test::program_run r = app.click(x, y);
    ASSERT_EQ(r.status, 0) << r.err;
  };
  const int w = 600, h = 360;
  std::vector<unsigned long> shot;
  // The largest difference between the shown frame and ffmpeg's green one.
  auto frame_difference = [&] {
    shot = app.grab(w, h);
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
  EXPECT_TRUE(wait_until([&] { return app.caption().find("videoready videostart") != std::string::npos; },
                         std::chrono::seconds(20)))
      << app.caption();
  click(70, 220);
  EXPECT_TRUE(
      wait_until([&] { return app.caption().find("videostop") != std::string::npos; }, std::chrono::seconds(10)))
      << app.caption();
  // Seek into the green segment, play, and stop while it shows.
  click(190, 220);
  click(310, 220);
  EXPECT_TRUE(wait_until([&] { return frame_difference() <= 2; }, std::chrono::seconds(10)))
      << "the frame differs by " << frame_difference();
  click(70, 220);
  EXPECT_TRUE(wait_until(
      [&] { return app.caption() == "log:  videoready videostart videostop seek play=true videostart videostop"; },
      std::chrono::seconds(10)))
      << app.caption();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LE(frame_difference(), 2) << "the stopped video keeps its green frame";

  dravin_test::dvapp_session::save_png(shot, w, h, "dvapp_video.png");
}

}  // namespace
