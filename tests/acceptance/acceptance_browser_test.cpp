// The plain-CSS pages against a headless browser: dvapp's window and the
// browser's screenshot of the same page at the same viewport agree within
// the browser tolerance. The pages are the showcase sample and small
// fixtures of tests/acceptance/pages (the box model, borders and
// backgrounds, block and inline text, pictures, lists with their markers,
// decorated text, transformed boxes and text in an @font-face family, the
// standard tags with their default styles, pre-formatted text with tabs).
#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/programs.h"

namespace {

struct page_case {
  const char* folder;  // in the source tree
  const char* page;    // its start document
  const char* name;    // of the pictures left in the build tree
};

class BrowserPeer : public ::testing::TestWithParam<page_case> {};

TEST_P(BrowserPeer, PageMatchesTheBrowser) {
  if (!dravin_test::acceptance_display::get().ok())
    GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
  const page_case& c = GetParam();
  dravin_test::dvapp_run app(dravin_test::copy_to_temp(dravin_test::source_path(c.folder), c.name));
  ASSERT_TRUE(app.start(c.page));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  const dravin_test::rgb_picture got = app.settled_picture();
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(app.closes_cleanly());

  std::string missing;
  const dravin_test::rgb_picture browser = dravin_test::browser_picture(
      dravin_test::source_path(std::string(c.folder) + "/" + c.page), got.width, got.height, &missing);
  if (!browser.ok()) GTEST_SKIP() << missing;
  EXPECT_TRUE(dravin_test::matches_browser(got, browser, c.name));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, BrowserPeer,
    ::testing::Values(page_case{"samples/showcase", "index.htm", "showcase"},
                      page_case{"tests/acceptance/pages", "box_model.htm", "box_model"},
                      page_case{"tests/acceptance/pages", "borders_backgrounds.htm", "borders_backgrounds"},
                      page_case{"tests/acceptance/pages", "text.htm", "text"},
                      page_case{"tests/acceptance/pages", "images.htm", "images"},
                      page_case{"tests/acceptance/pages", "lists.htm", "lists"},
                      page_case{"tests/acceptance/pages", "decorations.htm", "decorations"},
                      page_case{"tests/acceptance/pages", "transforms.htm", "transforms"},
                      page_case{"tests/acceptance/pages", "standard_tags.htm", "standard_tags"},
                      page_case{"tests/acceptance/pages", "standard_blocks.htm", "standard_blocks"},
                                           page_case{"tests/acceptance/pages", "pre_tabs.htm", "pre_tabs"}),
    [](const ::testing::TestParamInfo<page_case>& i) { return std::string(i.param.name); });

}  // namespace
