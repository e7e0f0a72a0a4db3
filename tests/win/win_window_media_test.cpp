// The media features a window gives its documents, from a display whose
// facts the test sets (platform/display's test entry) and a registry the
// test fills: sizes, aspect ratios and orientation from the work area,
// colour depth, dpcm from the physical size or the resolution, input
// devices, and the theme features the registry decides. Headless windows.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/win/win_globals.h"
#include "engine/win/win_registry_key.h"
#include "engine/win/win_window.h"
#include "platform/display/pl_display_facts.h"
#include "platform/registry/pl_registry.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_window.h"

namespace {

using dravin_test::recording_window;

class WindowMedia : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::set_headless(true);
    dravin_test::use_recording_application();
  }
  void SetUp() override {
    facts.screen_width = 1280;
    facts.screen_height = 1024;
    facts.work_right = 1280;
    facts.work_bottom = 1000;
    facts.monitors = 2;
    facts.mouse = facts.wheel = true;
    facts.digitizer = 0x01 | 0x40;
    facts.bits_per_pixel = 32;
    facts.width_mm = facts.height_mm = 0;
  }
  void TearDown() override {
    if (h && IsWindow(h)) DestroyWindow(h);
    w = nullptr;
    platform::display_test::set_facts(nullptr);
    platform::registry_test::reset();
  }
  // The window's media variables for the facts; a client of the size given
  // (none: no window handle's size counts).
  void evaluate(int cx = 300, int cy = 200) {
    platform::display_test::set_facts(&facts);
    h = mswin::create_window(0, WS_OVERLAPPEDWINDOW, 0, 0, cx, cy, nullptr, u"media");
    ASSERT_NE(h, nullptr);
    w = static_cast<recording_window*>(mswin::window_from_hwnd(h).ptr());
    w->evaluate_media();
  }
  tool::value var(const char16_t* name) {
    tool::value v;
    EXPECT_TRUE(w->get_media_vars().find(tool::ustring(name), v))
        << std::string(tool::string(tool::ustring(name)).c_str());
    return v;
  }
  std::string text(const char16_t* name) { return std::string(tool::string(var(name).to_string()).c_str()); }

  platform::display_facts facts;
  HWND h = nullptr;
  tool::handle<recording_window> w;
};

// An evaluation reads the display's facts once, however many metrics it
// asks for (each reading is several round trips to the server).
TEST_F(WindowMedia, AnEvaluationReadsTheDisplayOnce) {
  evaluate();
  const int before = platform::display_test::readings();
  w->evaluate_media();
  EXPECT_EQ(platform::display_test::readings() - before, 1);
  EXPECT_EQ(text(u"monitors"), "2") << "from the reading";
}

// The rows of one display: what each feature holds.
TEST_F(WindowMedia, FeaturesOfTheDisplay) {
  evaluate();
  struct Row {
    const char16_t* name;
    std::string want;
  } rows[] = {
      {u"device-width", "1280px"},
      {u"device-height", "1000px"},
      {u"monitors", "2"},
      {u"color", "32"},
      {u"color-index", "-1"},      // 2^32 saturated into 32 bits
      {u"resolution", "96"},       // the screen's resolution headless
      {u"resolution-dpcm", "37"},  // 0 mm: 96 * 100 / 254
      {u"min-resolution-dpcm", "37"},
      {u"orientation-landscape", "true"},
      {u"orientation-portrait", "false"},
      {u"has-mouse", "true"},
      {u"has-mouse-wheel", "true"},
      {u"has-touch-screen", "true"},
      {u"has-multi-touch", "true"},
      {u"has-touch-external", "false"},
      {u"has-pen", "false"},
      {u"high-contrast", "false"},
      {u"screen-reader", "false"},
      {u"menu-animation-supported", "true"},
      {u"supports-printing", "false"},
  };
  for (const Row& r : rows) EXPECT_EQ(text(r.name), r.want) << std::string(tool::string(tool::ustring(r.name)).c_str());
}

// Depths, physical sizes and work areas that change the answers.
TEST_F(WindowMedia, DepthSizeAndWorkArea) {
  struct Row {
    const char* why;
    int bits, mm_x, mm_y, work_w, work_h;
    const char16_t* name;
    std::string want;
  } rows[] = {
      {"16 bits: 2^16 colours", 16, 0, 0, 1280, 1000, u"color-index", "65536"},
      {"a physical size: pixels per cm of it", 32, 320, 256, 1280, 1000, u"resolution-dpcm", "40"},
      {"unequal dpcm: only least and most", 32, 320, 512, 1280, 1000, u"max-resolution-dpcm", "40"},
      {"a square work area has no orientation", 32, 0, 0, 800, 800, u"orientation-portrait", "false"},
      {"a square work area has no orientation", 32, 0, 0, 800, 800, u"orientation-landscape", "false"},
      {"a work area of no height is square, not a division by zero", 32, 0, 0, 800, 0, u"device-aspect-ratio", "1.0"},
      {"a tall work area", 32, 0, 0, 600, 900, u"orientation-portrait", "true"},
  };
  for (const Row& r : rows) {
    facts.bits_per_pixel = r.bits;
    facts.width_mm = r.mm_x;
    facts.height_mm = r.mm_y;
    facts.work_right = r.work_w;
    facts.work_bottom = r.work_h;
    evaluate();
    EXPECT_EQ(text(r.name), r.want) << r.why;
    TearDown();
    SetUp();
  }
}

// "width"/"height" are the client's; a window without a client area keeps
// the screen's.
TEST_F(WindowMedia, SizesOfTheWindow) {
  evaluate(300, 200);
  const html::sizei client = w->get_client_size();
  ASSERT_GT(client.x, 0);
  EXPECT_EQ(text(u"width"), std::to_string(client.x) + "px");
  EXPECT_EQ(text(u"height"), std::to_string(client.y) + "px");
  EXPECT_EQ(text(u"max-width"), "1280px") << "no maximum set: the screen";
  TearDown();
  SetUp();
  evaluate(0, 0);
  EXPECT_EQ(text(u"width"), "1280px");
  EXPECT_EQ(text(u"height"), "1024px");
  EXPECT_EQ(text(u"aspect-ratio"), "1.25");
}

// The theme: the registry's settings win over the window colour and the
// compositor; without the keys the window colour and composition decide.
TEST_F(WindowMedia, ThemeFeaturesFromTheRegistry) {
  evaluate();
  EXPECT_EQ(text(u"ui-ambience"), "light") << "the window colour is light";
  EXPECT_EQ(text(u"ui-blurbehind"), "false") << "no compositor headless";
  tool::value v;
  EXPECT_FALSE(w->get_media_vars().find(tool::ustring(u"ui-accented-window-decoration"), v)) << "no DWM key here";
  TearDown();
  SetUp();
  platform::registry_test::set_dword(mswin::personalize_key_path, u"AppsUseLightTheme", 0);
  platform::registry_test::set_dword(mswin::personalize_key_path, u"EnableTransparency", 1);
  platform::registry_test::set_dword(mswin::dwm_key_path, u"ColorPrevalence", 1);
  evaluate();
  EXPECT_EQ(text(u"ui-ambience"), "dark");
  EXPECT_EQ(text(u"ui-blurbehind"), "true");
  EXPECT_EQ(text(u"ui-accented-window-decoration"), "true");
}

}  // namespace
