// dvapp drawing on canvas elements on a private X server, at 96 and 192
// dpi and through both back ends (its default and "d2d"), as a drawing
// app does: a click (xdotool) makes the page draw on a canvas in no
// document yet, one just inserted, one laid out and one hidden by
// visibility, and read each back at once (createImageBitmap, the PNG of
// toBytes decoded again, drawImage of one canvas into another) before
// anything is painted. The caption holds what the page read; the
// screenshot shows the canvases at their bitmaps' size of 300 x 150 DIPs
// (or their attributes'), the canvas drawn while in no document among
// them. The screenshot is written as a PNG to look at
// ($DRAVIN_TEST_PNG_DIR or $TMPDIR). Then text on a canvas, measured and
// drawn with its runs of spaces.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/dvapp_session.h"
#include "tests/support/files.h"
#include "tests/support/xvfb_server.h"

namespace {

using dravin_test::wait_until;

// #lay (300 x 150, green, with #det drawn into it at 100, 0) at the top,
// #hid (hidden, 300 x 150) under it, then #ins (300 x 150) and #det
// (40 x 30, red), both added by the click.
const char* const page = R"page(<html window-width=400 window-height=520><head><style>
html { background: white; }
body { margin: 0; }
#hid { visibility: hidden; }
</style>
<script>
function colour(im, x, y) { const c = im.colorAt(x, y); return c ? c.toString() : "none"; }
function read(cv) { const im = createImageBitmap(cv); return im.width + "x" + im.height + " " + colour(im, 5, 5); }
function fill(cv, style) {
  const g = cv.getContext("2d");
  if (!g) return false;
  g.fillStyle = style;
  g.fillRect(0, 0, 300, 150);
  return true;
}
document.ready = function() { Window.this.caption = "ready"; };
document.on("click", function() {
  const out = [];
  const det = document.createElement("canvas");
  det.setAttribute("width", "40");
  det.setAttribute("height", "30");
  out.push("det " + (fill(det, "rgb(255,0,0)") ? read(det) : "null"));
  const ins = document.createElement("canvas");
  document.body.append(ins);
  out.push("ins " + (fill(ins, "rgb(0,0,255)") ? read(ins) : "null"));
  const lay = document.$("#lay");
  out.push("lay " + (fill(lay, "rgb(0,128,0)") ? read(lay) : "null"));
  const hid = document.$("#hid");
  out.push("hid " + (fill(hid, "rgb(255,255,0)") ? read(hid) : "null"));
  const saved = Graphics.Image.fromBytes(createImageBitmap(hid).toBytes("png"));
  out.push("png " + (saved ? colour(saved, 5, 5) : "none"));
  lay.getContext("2d").drawImage(det, 100, 0);
  out.push("copy " + colour(createImageBitmap(lay), 105, 5));
  // an Image taken before more drawing keeps what it had
  const before = createImageBitmap(ins);
  ins.getContext("2d").clearRect(0, 0, 300, 150);
  out.push("kept " + colour(before, 5, 5) + " " + colour(createImageBitmap(ins), 5, 5));
  document.body.append(det);
  Window.this.caption = out.join(" | ");
  return true;
});
</script></head>
<body><canvas id=lay></canvas><canvas id=hid></canvas></body></html>
)page";

// The desktop's resolution and the graphics back end dvapp draws with
// (empty: its default).
struct canvas_case {
  int dpi;
  const char* gfx;
};

class DvappCanvas : public ::testing::TestWithParam<canvas_case> {
 protected:
  void SetUp() override {
    if (server.display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "no xdotool";
    dir = dravin_test::temp_dir("dvapp_canvas");
    std::ofstream(dir + "/page.htm") << page;
  }
  dravin_test::xvfb_server server{1000, 1100};
  std::string dir;
};

TEST_P(DvappCanvas, DrawingReachesTheBitmapBeforeAnyRead) {
  const int dpi = GetParam().dpi;
  const std::string gfx = GetParam().gfx;
  const int s = dpi / 96;
  {
    Display* d = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(d);
    dravin_test::set_desktop_dpi(d, dpi);
    XCloseDisplay(d);
  }
  std::vector<std::string> options;
  if (!gfx.empty()) options.push_back("dravin-gfx=" + gfx);
  dravin_test::dvapp_session app(server.display(), DVAPP_PATH, dir + "/page.htm", options);
  ASSERT_TRUE(app.shown());
  // the click comes once the page is shown: nothing it draws is painted
  // before it reads
  ASSERT_TRUE(wait_until([&] { return app.caption() == "ready"; }, std::chrono::seconds(20))) << app.caption();
  const dravin_test::program_run click = app.click(350 * s, 500 * s);
  ASSERT_EQ(click.status, 0) << click.err;
  const std::string expected =
      "det 40x30 #ff0000 | ins 300x150 #0000ff | lay 300x150 #008000 | hid 300x150 #ffff00 | png #ffff00 | "
      "copy #ff0000 | kept #0000ff #00000000";
  EXPECT_TRUE(wait_until([&] { return app.caption() == expected; }, std::chrono::seconds(10)))
      << "the caption is " << app.caption();

  // #lay at the top, 300 x 150 DIPs, with #det's red at (100, 0)-(140, 30);
  // #hid leaves its 150 DIPs blank; #ins, cleared, and #det follow
  struct spot {
    int x, y;
    unsigned long colour;
    const char* what;
  };
  const spot spots[] = {
      {50, 75, 0x008000, "the laid-out canvas's drawing"},
      {120, 15, 0xFF0000, "the canvas drawn into it"},
      {295, 145, 0x008000, "its far corner, 300 x 150 DIPs"},
      {305, 75, 0xFFFFFF, "beside it, past its 300 DIPs"},
      {50, 225, 0xFFFFFF, "the hidden canvas"},
      {50, 375, 0xFFFFFF, "the inserted canvas, cleared"},
      {20, 465, 0xFF0000, "the canvas drawn in no document, inserted after"},
      {45, 465, 0xFFFFFF, "beside it, past its 40 pixels"},
  };
  const int w = 400 * s, h = 520 * s;
  std::vector<unsigned long> shot;
  auto matches = [&] {
    shot = app.grab(w, h);
    if (shot.size() != size_t(w) * size_t(h)) return false;
    for (const spot& p : spots)
      if (shot[size_t(p.y * s) * size_t(w) + size_t(p.x * s)] != p.colour) return false;
    return true;
  };
  const bool shown = wait_until(matches, std::chrono::seconds(10));
  const std::string png = "dvapp_canvas_" + std::to_string(dpi) + (gfx.empty() ? "" : "_" + gfx) + ".png";
  dravin_test::dvapp_session::save_png(shot, w, h, png);
  ASSERT_EQ(shot.size(), size_t(w) * size_t(h));
  EXPECT_TRUE(shown) << "see " << dravin_test::png_dir() << "/" << png;
  for (const spot& p : spots) EXPECT_EQ(shot[size_t(p.y * s) * size_t(w) + size_t(p.x * s)], p.colour) << p.what;
}

// Text on a canvas keeps the spaces the script wrote: measureText grows by
// one space's advance for each space more, a tab, line feed, form feed or
// carriage return measures as a space, and fillText draws "I" and "I" as
// far apart as the measured text says (the screenshot's ink, black on
// white, in the window's own font).
TEST(DvappCanvasText, TextKeepsItsSpaces) {
  dravin_test::xvfb_server server(600, 300);
  if (server.display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
  const std::string dir = dravin_test::temp_dir("dvapp_canvas_text");
  std::ofstream(dir + "/page.htm") << R"page(<html window-width=500 window-height=200><head><style>
html { background: white; } body { margin: 0; } canvas { display: block; }
</style><script>
document.ready = function() {
  const cv = document.querySelector("canvas");
  const g = cv.getContext("2d");
  g.font = "20px sans-serif";
  const w = (t) => g.measureText(t).width;
  const base = w("a b"), space = w("a  b") - base;
  const rows = [["a    b", 4], ["a\tb", 1], ["a\nb", 1], ["a\r\n b", 3], ["a\fb", 1], ["a b ", 2]];
  const out = [space > 2 ? "space" : "no space " + space];
  for (const [text, spaces] of rows)
    out.push(Math.abs(w(text) - base - (spaces - 1) * space) < 1.5 ? "ok" : JSON.stringify(text) + " " + w(text));
  g.fillStyle = "white";
  g.fillRect(0, 0, 500, 200);
  g.fillStyle = "black";
  g.textBaseline = "top";
  g.fillText("I        I", 10, 10);
  out.push(Math.round(w("I        ")));
  Window.this.caption = out.join(" ");
};
</script></head><body><canvas width=500 height=200></canvas></body></html>)page";
  dravin_test::dvapp_session app(server.display(), DVAPP_PATH, dir + "/page.htm");
  ASSERT_TRUE(app.shown());
  ASSERT_TRUE(wait_until([&] { return app.caption().rfind("space", 0) == 0; }, std::chrono::seconds(20)))
      << app.caption();
  const std::string caption = app.caption();
  const std::string prefix = "space ok ok ok ok ok ok ";
  ASSERT_EQ(caption.substr(0, prefix.size()), prefix) << caption;
  const int gap = std::stoi(caption.substr(prefix.size()));
  EXPECT_GT(gap, 40) << "eight spaces and an I";
  // The ink's columns on the line: the first I's, then the second's, as
  // far after it as the measured text with its eight spaces.
  const int w = 500, h = 200;
  std::vector<unsigned long> shot;
  std::vector<int> starts;
  auto ink = [&] {
    shot = app.grab(w, h);
    starts.clear();
    if (shot.size() != size_t(w * h)) return false;
    bool before = false;
    for (int x = 0; x < w; ++x) {
      bool dark = false;
      for (int y = 5; y < 40 && !dark; ++y) dark = (shot[size_t(y * w + x)] & 0xFF) < 128;
      if (dark && !before) starts.push_back(x);
      before = dark;
    }
    return starts.size() == 2;
  };
  const bool drawn = wait_until(ink, std::chrono::seconds(10));
  dravin_test::dvapp_session::save_png(shot, w, h, "dvapp_canvas_text.png");
  ASSERT_TRUE(drawn) << starts.size() << " ink runs; see " << dravin_test::png_dir() << "/dvapp_canvas_text.png";
  EXPECT_NEAR(starts[1] - starts[0], gap, 2) << "the second I stands where the measured spaces end";
}

INSTANTIATE_TEST_SUITE_P(Screens, DvappCanvas,
                         ::testing::Values(canvas_case{96, ""}, canvas_case{192, ""}, canvas_case{96, "d2d"}));

}  // namespace
