// dvapp with the Direct2D back end ("dravin-gfx=d2d") on a private X
// server, against itself with the vector back end: the showcase sample's
// window, the back end's name as the page's script reads it, and a
// context menu opened with a right click through xdotool. The captures
// are written as PNGs ($DRAVIN_TEST_PNG_DIR or $TMPDIR) to look at.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/dvapp_session.h"
#include "tests/support/report_recorder.h"
#include "tests/support/xvfb_server.h"

namespace {

constexpr int W = 640, H = 480;

// Pixels whose channels differ by more than `level` anywhere.
int differing(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b, int level) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    for (int shift : {0, 8, 16})
      if (std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)) > level) {
        ++n;
        break;
      }
  return n;
}

class D2dDvappOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    if (server.display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
  }
  // The window's pixels once the page has settled (two grabs a quarter of
  // a second apart agree; a loaded machine paints the first frames late),
  // or empty.
  std::vector<unsigned long> capture(dravin_test::dvapp_session& app, const std::string& name) {
    if (!app.shown()) return {};
    dravin_test::wait_until([] { return false; }, std::chrono::milliseconds(1500));
    std::vector<unsigned long> shot = app.grab(W, H);
    for (int i = 0; i < 40; ++i) {
      dravin_test::wait_until([] { return false; }, std::chrono::milliseconds(250));
      std::vector<unsigned long> next = app.grab(W, H);
      const bool settled = next == shot;
      shot = std::move(next);
      if (settled) break;
    }
    dravin_test::dvapp_session::save_png(shot, W, H, name + ".png");
    return shot;
  }
  dravin_test::xvfb_server server{1024, 768};
};

// The showcase paints as with the vector back end: the boxes, borders,
// gradients and pictures alike; glyph edges differ (the two rasterise
// glyphs apart and place the baseline a pixel apart), which the tolerance
// takes.
TEST_F(D2dDvappOnX11, TheShowcaseMatchesTheVectorBackEnd) {
  const std::string page = dravin_test::source_dir() + "/samples/showcase/index.htm";
  std::vector<unsigned long> vector_shot, d2d_shot;
  {
    dravin_test::dvapp_session app(server.display(), DVAPP_PATH, page);
    vector_shot = capture(app, "d2d_dvapp_showcase_vector");
  }
  {
    dravin_test::dvapp_session app(server.display(), DVAPP_PATH, page, {"dravin-gfx=d2d"});
    d2d_shot = capture(app, "d2d_dvapp_showcase_d2d");
  }
  ASSERT_EQ(vector_shot.size(), size_t(W * H));
  ASSERT_EQ(d2d_shot.size(), size_t(W * H));
  EXPECT_LT(differing(vector_shot, d2d_shot, 77), W * H / 25) << "at most 4% of the pixels apart";
  // The banner's gradient and the pictures' row hold no text.
  for (int y : {90, 400, 440})
    for (int x : {30, 80, 180, 300, 390}) {
      const size_t i = size_t(y * W + x);
      EXPECT_EQ(differing({vector_shot[i]}, {d2d_shot[i]}, 3), 0) << "at " << x << "," << y;
    }
}

// The page's script reads the back end's name; a right click opens the
// page's context menu, drawn in its popup as the vector back end draws it.
// The items name their family: the two back ends resolve the master
// sheet's "system-ui, sans-serif" each by its own table.
TEST_F(D2dDvappOnX11, NameAndContextMenu) {
  const char* dir = std::getenv("TMPDIR");
  const std::string file = std::string(dir ? dir : "/tmp") + "/d2d_dvapp_menu.htm";
  std::ofstream(file) << "<html><head><style>"
                         "body { context-menu: selector(#menu); margin:0; background: rgb(255,255,255); }"
                         "menu.context li { height: 20px; font-family: 'DejaVu Sans'; }"
                         "</style></head><body><div style='height:300px'></div>"
                         "<menu id=menu class=context><li>First item</li><li>Second item</li></menu><script>"
                         "Window.this.caption = 'backend=' + Window.this.graphicsBackend;"
                         "document.addEventListener('popupready', () => { Window.this.caption += ' menu'; });"
                         "</script></body></html>";
  std::vector<unsigned long> shots[2];
  for (int d2d = 0; d2d < 2; ++d2d) {
    SCOPED_TRACE(d2d ? "Direct2D" : "vector");
    std::vector<std::string> options;
    if (d2d) options.push_back("dravin-gfx=d2d");
    dravin_test::dvapp_session app(server.display(), DVAPP_PATH, file, options);
    ASSERT_TRUE(app.shown());
    const std::string name = d2d ? "backend=direct2d-warp" : "backend=skia-raster";
    EXPECT_TRUE(dravin_test::wait_until([&] { return app.caption() == name; }, std::chrono::seconds(10)))
        << app.caption();
    const dravin_test::program_run r =
        dravin_test::run_program({dravin_test::find_program("xdotool"), "mousemove", std::to_string(app.ox + 100),
                                  std::to_string(app.oy + 100), "click", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dravin_test::wait_until([&] { return app.caption() == name + " menu"; }, std::chrono::seconds(10)))
        << app.caption();
    dravin_test::wait_until([] { return false; }, std::chrono::milliseconds(500));
    shots[d2d] = app.grab(W, H);
    dravin_test::dvapp_session::save_png(shots[d2d], W, H,
                                         d2d ? "d2d_dvapp_menu_d2d.png" : "d2d_dvapp_menu_vector.png");
  }
  ASSERT_EQ(shots[1].size(), size_t(W * H));
  // The items' text shows in the popup's place, dark on white.
  int dark = 0;
  for (int y = 115; y < 165; ++y)
    for (int x = 110; x < 215; ++x)
      if ((shots[1][size_t(y * W + x)] & 0xFF) < 100) ++dark;
  EXPECT_GT(dark, 40) << "the menu's items are drawn";
  // Apart from the edges of the popup's transparent ink (white here, black
  // with raster), the two agree.
  EXPECT_LT(differing(shots[0], shots[1], 77), 1500);
}

}  // namespace
