// Classic documents (a project's manual, a tool's reference page with
// tables and code, a tutorial with headings and lists, a chapter of a
// manual written without a DOCTYPE: tests/html/data/classic) painted at
// 1024 x 768 with the DejaVu faces alone (the folder's fonts.conf, which
// CTest names in FONTCONFIG_FILE) differ from headless Chromium's pictures
// of them (shots/NAME.png, written by tools/chromium_shots/chromium_shots.py
// given the engine's defaults as page edits: engine_defaults.py there) in
// less than 5% of their pixels (a pixel differs when a channel is off by
// more than 8 levels). Their lines take the faces' own line height
// (line-height normal), or the chapter's percentage of each element's own
// font size, so a line a pixel taller than the peer's adds up down the
// page; the chapter's preformatted examples end in a line feed before the
// empty ::after its rule over every element gives them, and a line for it
// would move everything below.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/reftest/rt_paint.h"

namespace {

std::string classic_dir() { return std::string(DRAVIN_CLASSIC_DIR); }

}  // namespace

TEST(ClassicDocuments, LookAsInChromium) {
  const char* fonts = std::getenv("FONTCONFIG_FILE");
  ASSERT_TRUE(fonts && std::string(fonts) == classic_dir() + "/fonts.conf")
      << "the test runs with the folder's fonts.conf as FONTCONFIG_FILE";
  reftest::start_engine();
  for (const char* name : {"manual", "reference", "tutorial", "chapter"}) {
    SCOPED_TRACE(name);
    reftest::picture ours, theirs;
    std::string error;
    ASSERT_TRUE(reftest::paint_page(classic_dir(), std::string(name) + ".htm", &ours, &error)) << error;
    ASSERT_TRUE(reftest::read_png(classic_dir() + "/shots/" + name + ".png", &theirs)) << "no shots/" << name << ".png";
    ASSERT_EQ(theirs.width, ours.width);
    ASSERT_EQ(theirs.height, ours.height);
    const double share = 100.0 * double(reftest::differing_pixels(ours, theirs)) / double(ours.pixels.size());
    std::printf("%s: %.2f%% of the pixels differ from Chromium's\n", name, share);
    if (share >= 5.0) {
      const std::string out = testing::TempDir() + "classic_" + name + ".png";
      reftest::write_png(ours, out);
      ADD_FAILURE() << share << "% of the pixels differ (the engine's picture: " << out << ")";
    }
  }
}
