// dvapp on a private X server plays a video of three still segments (red,
// green, blue, two seconds each) that ffmpeg makes: it starts from "src";
// xdotool clicks stop it, seek into the green segment and play, and stop
// again; the caption logs the video events; the screenshot's frame matches
// ffmpeg's decode of that segment (within 2). The screenshot is written as
// a PNG to look at ($DRAVIN_TEST_PNG_DIR or $TMPDIR). Then sources given
// after the element exists (films and sounds alone, by property and by
// attribute) and the Audio class over every sound format.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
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
         "<video src=clip.webm autoplay></video><div class=b id=stop></div><div class=b id=seek></div><div class=b "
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

  // It plays from "src" (with "autoplay"); the first click stops it in the
  // red segment.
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

// The sounds and films the media tests play, made by ffmpeg in `dir`: a
// 0.6 s tone in each sound format and a 1 s film of one colour; false
// with ffmpeg's words in `out` when it fails.
bool make_media(const std::string& dir, std::string& out) {
  const std::string tone = "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=0.6 ";
  return dravin_test::program_output(
             tone + dir + "/tone.flac && " + tone + dir + "/tone.mp3 && " + tone + "-c:a libopus " + dir +
                 "/tone.opus && " + tone + "-c:a libvorbis " + dir + "/tone.ogg && " + tone + dir + "/tone.wav && " +
                 "ffmpeg -v error -y -f lavfi -i color=red:s=64x48:r=10:d=1 -c:v libvpx " + dir + "/film.webm 2>&1",
             out) == 0;
}

// dvapp with ALSA's output sent to its null device (so that sounds play
// the same on any machine, with or without a sound card), its standard
// error to `err`.
std::unique_ptr<dravin_test::dvapp_session> start_with_null_sound(const dravin_test::xvfb_server& server,
                                                                  const std::string& dir, const std::string& err) {
  std::ofstream(dir + "/null.conf") << "</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n";
  setenv("ALSA_CONFIG_PATH", (dir + "/null.conf").c_str(), 1);
  auto app = std::make_unique<dravin_test::dvapp_session>(server.display(), DVAPP_PATH, dir + "/page.htm",
                                                          std::vector<std::string>{}, err);
  unsetenv("ALSA_CONFIG_PATH");
  return app;
}

// A video given its source after it exists, as pages write it: by the "src"
// property and by the attribute, of a film and of sounds alone. Each source
// loads (a duration, a position), none plays before the click's play()
// (no "autoplay"), and each plays to its end ("videostop" with reason 1)
// once clicked.
TEST(DvappVideo, SourcesGivenLaterLoadAndWaitForPlay) {
  dravin_test::xvfb_server server(400, 300);
  if (server.display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
  if (dravin_test::find_program("xdotool").empty() || dravin_test::find_program("ffmpeg").empty())
    GTEST_SKIP() << "no xdotool or ffmpeg";
  const std::string dir = dravin_test::temp_dir("dvapp_video_sources");
  std::string out;
  ASSERT_TRUE(make_media(dir, out)) << out;
  struct row {
    const char* file;
    bool by_property;    // else setAttribute
    const char* loaded;  // what the page reads once the source is open
  };
  const row rows[] = {
      {"film.webm", true, "64x48 playing=false"}, {"film.webm", false, "64x48 playing=false"},
      {"tone.flac", true, "0x0 playing=false"},   {"tone.mp3", false, "0x0 playing=false"},
      {"tone.opus", true, "0x0 playing=false"},   {"tone.ogg", false, "0x0 playing=false"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.file) + (r.by_property ? " by property" : " by attribute"));
    std::ofstream(dir + "/page.htm")
        << "<html window-width=300 window-height=200><head><style>body { margin: 0 }"
           "video { display:block; width:100px; height:80px } #play { width:100px; height:40px; background:blue }"
           "</style></head><body><video></video><div id=play></div><script>"
           "const v = document.querySelector('video');"
           "let text = '';"
           "function log(w) { text += (text ? ' ' : '') + w; Window.this.caption = text; }"
           "document.addEventListener('videostop', (e) => log('stop:' + e.reason));"
           "document.addEventListener('videostart', () => log('start'));"
           "document.addEventListener('videoready', () => {"
           "  if (text) return;"
           "  const m = v.video;"
           "  log('ready ' + m.width + 'x' + m.height + ' playing=' + m.isPlaying + ' duration=' +"
           "      (m.duration > 0.5) + ' position=' + m.position);"
           "});"
           "document.querySelector('#play').addEventListener('click', () => log('play=' + v.video.play()));"
           "document.ready = () => { "
        << (r.by_property ? std::string("v.src = '") + r.file + "';"
                          : std::string("v.setAttribute('src', '") + r.file + "');")
        << " };</script></body></html>";
    auto app = start_with_null_sound(server, dir, dir + "/stderr.txt");
    ASSERT_TRUE(app->shown());
    const std::string ready = std::string("ready ") + r.loaded + " duration=true position=0";
    EXPECT_TRUE(wait_until([&] { return app->caption() == ready; }, std::chrono::seconds(15))) << app->caption();
    // nothing starts by itself
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(app->caption(), ready);
    const dravin_test::program_run click = app->click(50, 100);
    ASSERT_EQ(click.status, 0) << click.err;
    EXPECT_TRUE(
        wait_until([&] { return app->caption() == ready + " play=true start stop:1"; }, std::chrono::seconds(15)))
        << app->caption() << "\nstandard error:\n"
        << dravin_test::read_text_file(dir + "/stderr.txt");
  }
}

// Audio as pages use it: a sound of each format loads and plays to its end
// (the play's promise resolves), a volume set before the play reads back
// as set, and a sound no decoder reads rejects its play with -1, which the
// handler the page passed takes: nothing is printed as unhandled.
TEST(DvappVideo, AudioPlaysEveryFormatAndItsFailuresReachTheirHandlers) {
  dravin_test::xvfb_server server(400, 300);
  if (server.display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
  if (dravin_test::find_program("ffmpeg").empty()) GTEST_SKIP() << "no ffmpeg";
  const std::string dir = dravin_test::temp_dir("dvapp_audio_formats");
  std::string out;
  ASSERT_TRUE(make_media(dir, out)) << out;
  std::ofstream(dir + "/noise.bin") << "these bytes are no sound at all";
  std::ofstream(dir + "/page.htm")
      << "<html window-width=300 window-height=200><head><script>"
         "async function run() {"
         "  const results = [];"
         "  for (const name of ['tone.wav', 'tone.flac', 'tone.mp3', 'tone.opus', 'tone.ogg', 'noise.bin']) {"
         "    const a = await Audio.load(name);"
         "    a.volume = 0.5;"
         "    const volume = a.volume;"
         "    const outcome = await a.play().then(() => 'ended', (code) => 'rejected ' + code);"
         "    results.push(name + ' ' + volume + ' ' + outcome);"
         "  }"
         "  Window.this.caption = results.join(', ');"
         "}"
         "run();"
         "</script></head><body></body></html>";
  auto app = start_with_null_sound(server, dir, dir + "/stderr.txt");
  ASSERT_TRUE(app->shown());
  const std::string expected =
      "tone.wav 0.5 ended, tone.flac 0.5 ended, tone.mp3 0.5 ended, tone.opus 0.5 ended, tone.ogg 0.5 ended, "
      "noise.bin 0.5 rejected -1";
  EXPECT_TRUE(wait_until([&] { return app->caption() == expected; }, std::chrono::seconds(20))) << app->caption();
  app.reset();
  const std::string err = dravin_test::read_text_file(dir + "/stderr.txt");
  EXPECT_EQ(err.find("Unhandled promise rejection"), std::string::npos) << err;
}

}  // namespace
