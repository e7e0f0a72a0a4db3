// The runner of every test executable: GoogleTest with the strict check
// hook installed, so that a check report no test expects fails the test, in
// the pinned world of tests/support/test_world.h.
#include <gtest/gtest.h>

#include "engine/tool/tl_assert.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_world.h"

// The font configuration library keeps, by its own design, blocks it
// parsed its configuration into after its last pointer to them is gone;
// they are not the engine's to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  dravin_test::pin_test_world();
  ::testing::InitGoogleTest(&argc, argv);
  tool::set_assert_hook(&dravin_test::strict_hook);
  return RUN_ALL_TESTS();
}
