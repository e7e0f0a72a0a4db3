// The display area's system metrics: which sizes follow the resolution and
// how they round, and that a module lookup of user32.dll finds the
// resolution form, as the windows' optional-function proxy binds it.
#include "platform/display/pl_display.h"
#include "platform/kernel/pl_kernel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct metric_row {
  const char* name;
  int index;
  UINT dpi;
  int expected;
};

// Sizes scale as base * dpi / 96, with halves rounded up: a 16 pixel bar at 99 gives 16.5, so 17,
// and at 120 exactly 20. Icons start from 32 and small icons from 16. Values that are not sizes
// pass through unscaled, and an unknown index gives 0.
TEST(DisplayMetrics, ScrollBarAndIconSizesFollowTheResolution) {
  const metric_row rows[] = {
      {"vertical bar at 96", SM_CXVSCROLL, 96, 16},
      {"horizontal bar at 96", SM_CYHSCROLL, 96, 16},
      {"vertical bar at 144", SM_CXVSCROLL, 144, 24},
      {"horizontal bar at 192", SM_CYHSCROLL, 192, 32},
      {"rounded to the nearest pixel", SM_CXVSCROLL, 120, 20},
      {"half a pixel rounds up", SM_CXVSCROLL, 99, 17},
      {"no resolution counts as 96", SM_CXVSCROLL, 0, 16},
      {"icon at 192", SM_CXICON, 192, 64},
      {"small icon at 144", SM_CYSMICON, 144, 24},
      {"a count does not scale", SM_SWAPBUTTON, 192, 0},
      {"unknown index", 12345, 192, 0},
  };
  for (const metric_row& r : rows) EXPECT_EQ(GetSystemMetricsForDpi(r.index, r.dpi), r.expected) << r.name;
  // The form without a resolution answers as for 96.
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16);
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), 16);
}

TEST(DisplayMetrics, TheResolutionFormIsServedAsAModuleFunction) {
  const std::u16string path = std::u16string(platform::system_folder) + u"/user32.dll";
  HMODULE user32 = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(user32, nullptr);
  using metric_for_dpi = int (*)(int, UINT);
  // The lookup returns an untyped function pointer, so this type has to match the function's real
  // signature for the call below to be valid.
  const auto f = reinterpret_cast<metric_for_dpi>(GetProcAddress(user32, "GetSystemMetricsForDpi"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f(SM_CXVSCROLL, 192), 32);
  // A name the module does not serve gives null, which is how a caller detects an optional
  // function.
  EXPECT_EQ(GetProcAddress(user32, "EnableMouseInPointer"), nullptr);
}

}  // namespace
