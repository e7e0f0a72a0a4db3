/*
 * Checks that the argument list is one shared object, that resource_cast answers null for a null
 * or unrelated resource, and that asking for the Direct2D application under a test application
 * gives null and the report "pa".
 */
#include "engine/gool/gool_process.h"

#include <gtest/gtest.h>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_brush.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/report_recorder.h"

namespace {

TEST(Process, ArgumentsAreReadOnce) {
  const tool::array<tool::ustring>& a = gool::process_argv();
  ASSERT_GE(a.size(), 1);
  EXPECT_EQ(&gool::process_argv(), &a);
  // The program path comes first.
  const tool::ustring& program = a[0];
  // The length test must stay first: for a path shorter than 9 characters, length - 9 would point
  // before the string.
  EXPECT_TRUE(program.chars().length >= 9 &&
              tool::slice<char16_t>(program.c_str() + program.length() - 9, 9u) == tool::make_slice(u"test_gool"));
}

TEST(Process, CastsAndAccessors) {
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(1, 1), true, true);
  EXPECT_EQ(gool::resource_cast<gool::image>(b.ptr()), b.ptr());
  EXPECT_EQ(gool::resource_cast<gool::brush>(b.ptr()), nullptr);
  EXPECT_EQ(gool::resource_cast<gool::image>(nullptr), nullptr);
  EXPECT_NE(gool::module_instance(), nullptr);

  tool::handle<dravin_test::test_application> app = new dravin_test::test_application();
  dravin_test::report_recorder rec;
  EXPECT_EQ(gool::d2d_app(), nullptr);  // no back end here is Direct2D
  EXPECT_TRUE(rec.only("pa"));
}

}  // namespace
