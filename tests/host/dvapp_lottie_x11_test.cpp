// dvapp on a private X server shows a "lottie" element (a red box moving
// across 60 frames): xdotool clicks play it, stop it and set its frame;
// the caption logs the animation events and the script's answers; each
// still picture matches the animation library's own render of that frame
// over the white page (within 2). The screenshots are written as PNGs to
// look at ($DRAVIN_TEST_PNG_DIR or $TMPDIR).
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <rlottie.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/dvapp_session.h"
#include "tests/support/files.h"
#include "tests/support/xvfb_server.h"

namespace {

using dravin_test::wait_until;

// A 100 x 100 animation of 60 frames at 30 per second: a 30 x 30 red box
// whose centre moves from (20, 50) to (80, 50).
const char* const moving_box =
    R"({"v":"5.7.0","fr":30,"ip":0,"op":60,"w":100,"h":100,"nm":"box","ddd":0,"assets":[],"layers":[)"
    R"({"ddd":0,"ind":1,"ty":4,"nm":"box","sr":1,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},)"
    R"("p":{"a":1,"k":[{"t":0,"s":[20,50,0],"i":{"x":[1],"y":[1]},"o":{"x":[0],"y":[0]}},{"t":59,"s":[80,50,0]}]},)"
    R"("a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},"ao":0,"shapes":[{"ty":"gr","nm":"grp","it":[)"
    R"({"ty":"rc","nm":"rect","d":1,"s":{"a":0,"k":[30,30]},"p":{"a":0,"k":[0,0]},"r":{"a":0,"k":0}},)"
    R"({"ty":"fl","nm":"fill1","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100},"r":1},)"
    R"({"ty":"tr","p":{"a":0,"k":[0,0]},"a":{"a":0,"k":[0,0]},"s":{"a":0,"k":[100,100]},"r":{"a":0,"k":0},)"
    R"("o":{"a":0,"k":100}}]}],"ip":0,"op":60,"st":0,"bm":0}]})";

// The library's render of the frame over white, as 0xRRGGBB.
std::vector<unsigned long> expected_frame(uint32_t frame) {
  std::unique_ptr<rlottie::Animation> a = rlottie::Animation::loadFromData(moving_box, "expected", "", false);
  std::vector<uint32_t> px(100 * 100, 0);
  if (a) a->renderSync(frame, rlottie::Surface(px.data(), 100, 100, 400), true);
  std::vector<unsigned long> out;
  for (uint32_t p : px) {
    const unsigned alpha = p >> 24;
    unsigned long rgb = 0;
    for (int shift = 0; shift < 24; shift += 8) rgb |= ((((p >> shift) & 0xFF) + (255 - alpha)) & 0xFFu) << shift;
    out.push_back(rgb);
  }
  return out;
}

TEST(DvappLottie, ClicksPlayStopAndSetTheFrame) {
  dravin_test::xvfb_server server(480, 300);
  if (server.display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
  if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "no xdotool";
  const std::string dir = dravin_test::temp_dir("dvapp_lottie");
  std::ofstream(dir + "/anim.json") << moving_box;
  std::ofstream(dir + "/page.htm")
      << "<html window-width=400 window-height=240 style='background:white'><head><style>"
         "body { margin: 0 } lottie { display:block; position:absolute; left:20px; top:20px; width:100px; "
         "height:100px }"
         "div.b { position:absolute; top:160px; width:80px; height:40px; background:rgb(0,128,255) }"
         "#play { left:20px } #stop { left:120px } #frame { left:220px }"
         "</style></head><body>"
         "<lottie src=anim.json></lottie><div class=b id=play></div><div class=b id=stop></div>"
         "<div class=b id=frame></div>"
         "<script>"
         "let text = 'log:';"
         "function log(w) { text += ' ' + w; Window.this.caption = text; }"
         "log('');"
         "const l = document.querySelector('lottie');"
         "for (const n of ['animationstart', 'animationend', 'animationloop']) l.addEventListener(n, () => log(n));"
         "document.querySelector('#play').addEventListener('click', () => log('play=' + l.lottie.play()));"
         "document.querySelector('#stop').addEventListener('click', () => log('stop=' + l.lottie.stop()));"
         "document.querySelector('#frame').addEventListener('click', () => { l.lottie.frame = 30; "
         "log('frame=' + l.lottie.frame); });"
         "</script>"
         "</body></html>";

  dravin_test::dvapp_session app(server.display(), DVAPP_PATH, dir + "/page.htm");
  ASSERT_TRUE(app.shown());
  auto click = [&](int x, int y) {
    const dravin_test::program_run r = app.click(x, y);
    ASSERT_EQ(r.status, 0) << r.err;
  };
  const int w = 400, h = 240;
  std::vector<unsigned long> shot;
  // The largest difference between the element's picture and the frame.
  auto difference_from = [&](uint32_t frame) {
    shot = app.grab(w, h);
    if (shot.size() != size_t(w * h)) return 256;
    const std::vector<unsigned long> want = expected_frame(frame);
    int worst = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        const unsigned long p = shot[size_t((20 + y) * w + 20 + x)], q = want[size_t(y * 100 + x)];
        for (int shift = 0; shift < 24; shift += 8)
          worst = std::max(worst, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
      }
    return worst;
  };
  auto save = [&](const std::string& name) { dravin_test::dvapp_session::save_png(shot, w, h, name); };

  // Loaded and stopped: the first frame.
  EXPECT_TRUE(wait_until([&] { return difference_from(0) <= 2; }, std::chrono::seconds(20)))
      << "the first frame differs by " << difference_from(0);
  save("dvapp_lottie_first.png");
  // Played for a while and stopped: a later frame, one of the animation's.
  click(60, 180);
  EXPECT_TRUE(
      wait_until([&] { return app.caption().find("animationstart") != std::string::npos; }, std::chrono::seconds(10)))
      << app.caption();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  click(160, 180);
  EXPECT_TRUE(
      wait_until([&] { return app.caption().find("animationend") != std::string::npos; }, std::chrono::seconds(10)))
      << app.caption();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int best = 256;
  uint32_t shown = 0;
  for (uint32_t f = 0; f < 60; ++f) {
    const int d = difference_from(f);
    if (d < best) best = d, shown = f;
  }
  EXPECT_LE(best, 2) << "the stopped picture is no frame of the animation";
  EXPECT_GT(shown, 5u) << "it did not move";
  save("dvapp_lottie_stopped.png");
  // The frame set by script shows at once.
  click(260, 180);
  EXPECT_TRUE(wait_until([&] { return difference_from(30) <= 2; }, std::chrono::seconds(10)))
      << "frame 30 differs by " << difference_from(30);
  save("dvapp_lottie_frame30.png");
  EXPECT_EQ(app.caption(), "log:  play=true animationstart stop=true animationend frame=30");
}

}  // namespace
