// The header-only C++ layer over the engine's C tables, compiled as a host
// compiles it: with the SDK's headers alone.
#include <gtest/gtest.h>

#include "sdk/include/dravin_x_behavior.h"

namespace {

// A handler lives while it is attached anywhere: detached from one of two
// elements it still serves the other.
TEST(SdkLayer, AHandlerOnTwoElementsLivesUntilBothLetGo) {
  static int alive = 0;
  struct counted : dravin::event_handler {
    counted() { ++alive; }
    ~counted() override { --alive; }
  };
  counted* h = new counted();
  auto init = [h](uint32_t command, DV_HELEMENT e) {
    dravin::event_handler_raw::event_procedure(h, e, DV_HANDLE_INITIALIZATION, &command);
  };
  init(1, 1);
  init(1, 2);
  init(0, 1);
  EXPECT_EQ(alive, 1) << "still attached to the second element";
  init(0, 2);
  EXPECT_EQ(alive, 0);
}

} // namespace
