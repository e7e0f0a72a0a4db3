// The runner of every test executable: GoogleTest with the strict check
// hook installed, so that a check report no test expects fails the test.
#include <gtest/gtest.h>

#include "engine/tool/tl_assert.h"
#include "tests/support/report_recorder.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  tool::set_assert_hook(&dravin_test::strict_hook);
  return RUN_ALL_TESTS();
}
