// The scope objects that keep a graphics balanced: gool::layer and the
// graphics' state and clip guards, on the recording graphics (which keeps
// the state stack, the layer stack and the clip box as a back end would).
#include "engine/gool/gool_layer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/recording_graphics.h"

namespace {

using dravin_test::recording_graphics;
using gool::graphics;
using gool::rectf;
using gool::recti;

// The guard has to remember how deep the state and layer stacks were when it was built and unwind
// to that depth. One state and one layer are opened before it, so a guard that emptied the stacks
// would fail as surely as one that closed too little.
TEST(GoolLayer, StateGuardClosesWhatItsScopeLeftOpen) {
  struct row {
    int layers;
    int states;
    bool early_return;
    const char* why;
  };
  const row rows[] = {
      {2, 1, false, "two layers and one more state left open are all closed"},
      {1, 0, true, "a scope left by an early return closes its layer too"},
      {0, 3, false, "nested states without layers unwind to the guard's depth"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    recording_graphics g;
    g.save_state();  // an enclosing state the guard must leave alone
    ASSERT_TRUE(g.push_counted_layer(rectf(0, 0, 5, 5), 255, nullptr));
    // The body is a lambda so that its return, early or not, destroys the guard while g is still
    // alive to be checked.
    auto body = [&]() {
      const graphics::state_guard guard(&g);
      for (int i = 0; i < r.layers; ++i) g.push_counted_layer(rectf(0, 0, 10, 10), 128, nullptr);
      if (r.early_return) return;
      for (int i = 0; i < r.states; ++i) g.save_state();
    };
    body();
    // In the first row the body takes the layers from 1 to 3, and the guard must bring them back
    // to 1.
    EXPECT_EQ(g.saved_state_count(), 1);
    EXPECT_EQ(g.layer_depth(), 1) << "the enclosing layer stays open";
    // The counter behind layer_count() is kept apart from the layer stack, so both are checked to
    // show they stay in step.
    EXPECT_EQ(*g.layer_count(), 1);
  }
}

TEST(GoolLayer, RefusedPushLeavesTheEnclosingLayerOpen) {
  recording_graphics g;
  {
    const gool::layer outer(&g, rectf(0, 0, 20, 20), 200, nullptr);
    ASSERT_TRUE(outer.is_pushed());
    g.refuse_layers = true;
    {
      // The refused object still runs its destructor. If that popped regardless of is_pushed(), it
      // would close the outer layer and leave the outer destructor nothing to pop.
      const gool::layer inner(&g, rectf(0, 0, 10, 10), 100, nullptr);
      EXPECT_FALSE(inner.is_pushed());
    }
    EXPECT_EQ(g.layer_depth(), 1) << "the refused layer popped nothing";
    EXPECT_EQ(*g.layer_count(), 1);
    g.refuse_layers = false;
  }
  EXPECT_EQ(g.layer_depth(), 0);
  EXPECT_EQ(*g.layer_count(), 0);
  // Two layer objects lived, but only the one that was pushed may close.
  EXPECT_EQ(g.calls("close_layer").size(), 1u);
}

TEST(GoolLayer, ClipLayerOnAPathIsCountedAndClosed) {
  recording_graphics g;
  tool::handle<gool::path> p = g.create_path();
  // The four numbers are left, top, right and bottom, not a width and height: the logged outline
  // runs from 1,2 to 3,4.
  p->add_rect(rectf(1, 2, 3, 4));
  {
    const gool::layer l(&g, p.ptr(), 255);
    EXPECT_EQ(*g.layer_count(), 1);
  }
  EXPECT_EQ(g.log_lines,
            (std::vector<std::string>{"open_clip_layer [F 1,2 filled L 3,2 L 3,4 L 1,4 Z]", "close_layer"}));
}

TEST(GoolLayer, LayerGuardClipFramesNest) {
  recording_graphics g;
  g.set_box(recti(0, 0, 100, 100));
  {
    const graphics::layer_guard outer(&g, recti(10, 10, 60, 60));
    EXPECT_EQ(g.clip_rect(), recti(10, 10, 60, 60));
    {
      // This frame sticks out of the outer one at the top and right: the larger of the left and
      // top edges and the smaller of the right and bottom ones give 40, 10, 60, 50.
      const graphics::layer_guard inner(&g, recti(40, 0, 90, 50));
      EXPECT_EQ(g.clip_rect(), recti(40, 10, 60, 50)) << "the intersection of both frames";
    }
    EXPECT_EQ(g.clip_rect(), recti(10, 10, 60, 60)) << "the outer frame's clip again";
  }
  EXPECT_EQ(g.clip_rect(), recti(0, 0, 100, 100));
  EXPECT_EQ(g.calls("push_layer").size(), 2u);
  EXPECT_EQ(g.calls("pop_layer").size(), 2u);
}

TEST(GoolLayer, LayerGuardSwitchesSubpixelTextOnlyOverOpaqueGround) {
  struct row {
    bool transparent_target;
    gool::tristate_v grayscale_needed;
    bool inside;
    const char* why;
  };
  const row rows[] = {
      {true, gool::tristate_v(0), true, "over an opaque ground sub-pixel text is switched on for the scope"},
      {false, gool::tristate_v(0), true, "already in effect: nothing to switch (and nothing to switch back)"},
      {true, gool::tristate_v(1), false, "grayscale needed never switches"},
      {true, gool::tristate_v(), false, "undefined changes nothing"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    recording_graphics g(nullptr, r.transparent_target);
    // Read before the guard exists, because the second row starts with sub-pixel text on and must
    // end with it on, not simply off.
    const bool before = g.is_cleartype_text();
    {
      // The false turns clipping off, so the rectangle goes unused and the log stays empty.
      const graphics::layer_guard guard(&g, recti(0, 0, 10, 10), false, r.grayscale_needed);
      EXPECT_EQ(g.is_cleartype_text(), r.inside);
    }
    EXPECT_EQ(g.is_cleartype_text(), before);
    EXPECT_TRUE(g.log_lines.empty()) << "no clip was asked for";
  }
}

}  // namespace
