// dvapp on a private X server: the engine's own animated looks, as the
// screen shows them. A box with the "slide-left" effect, hovered through
// xdotool, turns from blue to red at once while its content (a black bar
// at its left edge) comes in again from the right over the old picture,
// which fades where it is: the incoming bar moves left frame by frame and
// comes to rest on the old one. An
// animated GIF of two frames (red, then green) shows each in turn. An
// outer shadow offset down and right fades out away from its box, and an
// inset one darkens the box's inner edges only. The screenshots are
// written as PNGs to look at ($DRAVIN_TEST_PNG_DIR or $TMPDIR).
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
#include "tests/support/gif_builder.h"
#include "tests/support/xvfb_server.h"

namespace {

using dravin_test::wait_until;

constexpr int W = 400, H = 240;

// The slide box: x 20..140, y 20..80; the picture: x 180..220, y 20..60;
// the shadowed boxes: x 20..100 and 180..260, y 130..190.
const char* const page =
    "<html window-width=400 window-height=240 style='background:white'><head><style>"
    "body { margin: 0 }"
    "#slide { position:absolute; left:20px; top:20px; width:120px; height:60px; background:rgb(0,0,255);"
    "  transition: slide-left 1500ms linear }"
    "#slide:hover { background:rgb(255,0,0) }"
    "#bar { width:20px; height:60px; background:black }"
    "img { position:absolute; left:180px; top:20px }"
    ".s { position:absolute; top:130px; width:80px; height:60px; background:white }"
    "#outer { left:20px; box-shadow: 10px 10px 8px rgb(0,0,0) }"
    "#inset { left:180px; box-shadow: inset 0 0 10px rgb(0,0,0) }"
    "</style></head><body>"
    "<div id=slide><div id=bar></div></div><img src=anim.gif>"
    "<div class=s id=outer></div><div class=s id=inset></div>"
    "</body></html>";

// Two 40 x 40 frames, red then green, 200 ms each, looping.
std::vector<uint8_t> two_frames() {
  const std::vector<uint8_t> palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  return dravin_test::gif_builder(40, 40, palette)
      .loop(0)
      .control(1, 20)
      .image(0, 0, 40, 40, std::vector<uint8_t>(1600, 1))
      .control(1, 20)
      .image(0, 0, 40, 40, std::vector<uint8_t>(1600, 2))
      .bytes();
}

unsigned long at(const std::vector<unsigned long>& shot, int x, int y) { return shot[size_t(y * W + x)]; }
int red(unsigned long p) { return int((p >> 16) & 0xFF); }
int green(unsigned long p) { return int((p >> 8) & 0xFF); }
int blue(unsigned long p) { return int(p & 0xFF); }
bool is_red(unsigned long p) { return red(p) > 200 && green(p) < 60 && blue(p) < 60; }
bool is_blue(unsigned long p) { return blue(p) > 200 && red(p) < 60 && green(p) < 60; }
bool is_green(unsigned long p) { return green(p) > 200 && red(p) < 60 && blue(p) < 60; }
int grey(unsigned long p) { return (red(p) + green(p) + blue(p)) / 3; }

bool is_black(unsigned long p) { return red(p) < 40 && green(p) < 40 && blue(p) < 40; }

// The left edge of the incoming bar on the slide's row y 50, right of where
// the bar rests (x 20..40); -1 when no part of it is there.
int slide_edge(const std::vector<unsigned long>& shot) {
  for (int x = 42; x < 140; ++x)
    if (is_black(at(shot, x, 50))) return x;
  return -1;
}

struct DvappAnimationLooks : ::testing::Test {
  void SetUp() override {
    server = std::make_unique<dravin_test::xvfb_server>(640, 480);
    if (server->display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "no xdotool";
    dir = dravin_test::temp_dir("dvapp_looks");
    std::ofstream(dir + "/page.htm") << page;
    const std::vector<uint8_t> gif = two_frames();
    std::ofstream(dir + "/anim.gif", std::ios::binary)
        .write(reinterpret_cast<const char*>(gif.data()), long(gif.size()));
    s = std::make_unique<dravin_test::dvapp_session>(server->display(), DVAPP_PATH, dir + "/page.htm");
    ASSERT_TRUE(s->shown()) << "dvapp showed no window";
    ASSERT_TRUE(wait_until([&] { return is_blue(at(shot(), 80, 50)); }, std::chrono::seconds(20)))
        << "the page was never painted";
  }
  std::vector<unsigned long> shot() {
    std::vector<unsigned long> p = s->grab(W, H);
    if (p.size() != size_t(W * H)) p.assign(size_t(W * H), 0);
    return p;
  }
  std::unique_ptr<dravin_test::xvfb_server> server;
  std::string dir;
  std::unique_ptr<dravin_test::dvapp_session> s;
};

TEST_F(DvappAnimationLooks, HoverSlidesTheNewLookInFromTheRight) {
  dravin_test::dvapp_session::save_png(shot(), W, H, "dvapp_looks_before.png");
  ASSERT_EQ(s->move(80, 50).status, 0) << "xdotool could not move the pointer";
  // Frames until the bar has come to rest: the edges seen on the way.
  std::vector<int> edges;
  std::vector<unsigned long> middle;
  const bool settled = wait_until(
      [&] {
        const std::vector<unsigned long> p = shot();
        const int e = slide_edge(p);
        if (e > 0) {
          if (edges.empty() || edges.back() != e) edges.push_back(e);
          if (middle.empty() && e < 100 && e > 60) middle = p;
        }
        return e < 0 && !edges.empty() && is_red(at(p, 80, 50));
      },
      std::chrono::seconds(10));
  const std::vector<unsigned long> after = shot();
  dravin_test::dvapp_session::save_png(middle.empty() ? after : middle, W, H, "dvapp_looks_sliding.png");
  dravin_test::dvapp_session::save_png(after, W, H, "dvapp_looks_hovered.png");
  ASSERT_TRUE(settled) << "the bar never came in and to rest";
  ASSERT_GE(edges.size(), 3u) << "the slide went by in fewer than three frames";
  EXPECT_FALSE(middle.empty()) << "no frame showed the edge near the middle";
  for (size_t i = 1; i < edges.size(); ++i)
    EXPECT_LT(edges[i], edges[i - 1]) << "the edge moves left only, frame " << i;
  // At rest: the bar at the left edge on the red box, and it stays so.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<unsigned long> later = shot();
  for (int y : {22, 50, 78}) {
    EXPECT_TRUE(is_black(at(later, 30, y))) << y;
    for (int x : {50, 80, 138}) EXPECT_TRUE(is_red(at(later, x, y))) << x << "," << y;
  }
}

TEST_F(DvappAnimationLooks, AnAnimatedPictureShowsEachFrameInTurn) {
  // The picture's centre, read every 25 ms for 2 s: red and green by turns.
  std::vector<char> seen;
  std::vector<unsigned long> red_shot, green_shot;
  wait_until(
      [&] {
        const std::vector<unsigned long> p = shot();
        const unsigned long c = at(p, 200, 40);
        const char now = is_red(c) ? 'r' : is_green(c) ? 'g' : '?';
        if (seen.empty() || seen.back() != now) seen.push_back(now);
        if (now == 'r' && red_shot.empty()) red_shot = p;
        if (now == 'g' && green_shot.empty()) green_shot = p;
        return false;
      },
      std::chrono::seconds(2));
  if (!red_shot.empty()) dravin_test::dvapp_session::save_png(red_shot, W, H, "dvapp_looks_gif_red.png");
  if (!green_shot.empty()) dravin_test::dvapp_session::save_png(green_shot, W, H, "dvapp_looks_gif_green.png");
  const std::string turns(seen.begin(), seen.end());
  EXPECT_EQ(turns.find('?'), std::string::npos) << "a colour of neither frame: " << turns;
  // Ten frames of 200 ms go by in 2 s; a loaded machine may drop some.
  EXPECT_GE(std::count(turns.begin(), turns.end(), 'g'), 2) << turns;
  EXPECT_GE(std::count(turns.begin(), turns.end(), 'r'), 2) << turns;
}

TEST_F(DvappAnimationLooks, ShadowsFadeAwayFromTheirEdges) {
  const std::vector<unsigned long> p = shot();
  dravin_test::dvapp_session::save_png(p, W, H, "dvapp_looks_shadows.png");
  // The outer shadow, 10 px down and right with an 8 px blur: along the
  // row y 160, right of the box (x 100), dark at the box, lighter outward,
  // white past offset plus blur; the box itself stays white, and so does
  // the side the offset leaves (above the box).
  const int near = grey(at(p, 102, 160)), mid = grey(at(p, 108, 160)), far = grey(at(p, 116, 160));
  EXPECT_LT(near, 160) << "dark beside the box";
  EXPECT_LT(near, mid);
  EXPECT_LT(mid, far);
  EXPECT_GT(far, 240) << "white past the blur";
  EXPECT_GT(grey(at(p, 60, 160)), 250) << "the box covers its own shadow";
  EXPECT_GT(grey(at(p, 60, 126)), 250) << "nothing above a shadow offset down";
  EXPECT_GT(grey(at(p, 16, 160)), 250) << "nothing left of a shadow offset right";
  // The inset shadow darkens inside the edges only: darker at the edge
  // than 5 px in, white at the centre and white outside.
  EXPECT_LT(grey(at(p, 181, 160)), grey(at(p, 186, 160)));
  EXPECT_LT(grey(at(p, 220, 131)), grey(at(p, 220, 136)));
  EXPECT_GT(grey(at(p, 220, 160)), 245) << "the centre";
  EXPECT_GT(grey(at(p, 176, 160)), 250) << "outside the box";
}

}  // namespace
