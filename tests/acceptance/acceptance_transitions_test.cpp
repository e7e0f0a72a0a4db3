// Transitions and a keyframes animation in dvapp, captured at fixed
// moments of a clock the test sets, against a headless browser's pictures
// of the same moments.
//
// The page (pages/transitions) adds a class on load that starts linear
// one-second transitions of left, width and background-color on one box,
// of opacity on a second and of a transform on a third, and a linear
// keyframes animation on a fourth. dvapp runs on its test clock (a file
// the test writes), which stands still between writes, so each capture
// shows exactly the moment written. The browser's own clock cannot be held
// so: under a virtual time budget its screenshots of one budget land
// anywhere from 90 to 800 ms into the animations, run after run. Its side
// of the comparison therefore pins every animation of the page at the
// moment ("#at=N" in the URL: the page pauses its animations there through
// the browser's animation interface), which dvapp's run never asks for.
//
// Besides the comparison, the boxes' edges are read off dvapp's picture
// and must stand where linear interpolation puts them, to a pixel: the
// browser tolerance alone would let a box a few pixels off pass.
#include <fstream>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/files.h"

namespace {

// The test clock's reading when the page loads; the moments are after it.
constexpr int load_time_ms = 1000;

struct moment {
  int ms;                     // since the animations started
  int move_left, move_right;  // the box of left, width and colour (row 50)
  int fade_green;             // the faded box's green over white (row 130)
  int turn_left, turn_right;  // the transformed box (row 210)
  int frames_left;            // the keyframes box, 100 wide (row 290)
};

// left 20 -> 220 and width 100 -> 300; opacity 1 -> 0.2 of green 140;
// translate(0 -> 400 px) and scale(1 -> 2, 1) of an 80 px box centred at
// 60; the keyframes' left 20, 320 at 50 %, 420 at the end (held forwards).
constexpr moment moments[] = {
    {0, 20, 120, 140, 20, 100, 20},
    {250, 70, 220, 163, 110, 210, 170},
    {500, 120, 320, 186, 200, 320, 320},
    {1000, 220, 520, 232, 380, 540, 420},
};

// The first and one past the last column of a row that is not white.
struct span {
  int begin = -1, end = -1;
};

span painted_span(const dravin_test::rgb_picture& p, int y) {
  span s;
  for (int x = 0; x < p.width; ++x) {
    const uint8_t* c = p.at(x, y);
    if (c[0] > 250 && c[1] > 250 && c[2] > 250) continue;
    if (s.begin < 0) s.begin = x;
    s.end = x + 1;
  }
  return s;
}

void set_clock(const std::string& file, int ms) {
  // Written beside and renamed, so that dvapp never reads half a number.
  const std::string next = file + ".next";
  std::ofstream(next) << ms << "\n";
  std::rename(next.c_str(), file.c_str());
}

TEST(Transitions, StartedOnLoadTheyMoveAsTheBrowserShowsThem) {
  if (!dravin_test::acceptance_display::get().ok())
    GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
  const std::string folder =
      dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/transitions"), "transitions");
  const std::string clock = folder + "/clock";
  set_clock(clock, load_time_ms);
  dravin_test::dvapp_run app(folder);
  ASSERT_TRUE(app.start("index.htm", {"--test-clock=" + clock}));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("started")) << app.caption() << app.errors();

  std::vector<dravin_test::rgb_picture> shots;
  for (const moment& m : moments) {
    SCOPED_TRACE(m.ms);
    dravin_test::rgb_picture got;
    if (shots.empty()) {
      got = app.settled_picture();
    } else {
      set_clock(clock, load_time_ms + m.ms);
      got = app.changed_picture(shots.back());
    }
    ASSERT_TRUE(got.ok()) << "the window did not show the moment";
    shots.push_back(got);

    const span move = painted_span(got, 50), turn = painted_span(got, 210), frames = painted_span(got, 290);
    EXPECT_NEAR(move.begin, m.move_left, 1);
    EXPECT_NEAR(move.end, m.move_right, 1);
    EXPECT_NEAR(got.at(100, 130)[1], m.fade_green, 3);
    EXPECT_NEAR(turn.begin, m.turn_left, 1);
    EXPECT_NEAR(turn.end, m.turn_right, 1);
    EXPECT_NEAR(frames.begin, m.frames_left, 1);
    EXPECT_NEAR(frames.end, m.frames_left + 100, 1);
  }
  EXPECT_TRUE(app.closes_cleanly());

  for (size_t i = 0; i < shots.size(); ++i) {
    const std::string at = std::to_string(moments[i].ms);
    std::string missing;
    const dravin_test::rgb_picture browser =
        dravin_test::browser_picture(dravin_test::source_path("tests/acceptance/pages/transitions/index.htm"),
                                     shots[i].width, shots[i].height, &missing, "#at=" + at);
    if (!browser.ok()) GTEST_SKIP() << missing;
    EXPECT_TRUE(dravin_test::matches_browser(shots[i], browser, "transitions_" + at)) << at << " ms";
  }
}

}  // namespace
