/*
 * Checks how an animated image stores its frames and composes them on a canvas kept for each
 * client. A frame is added with a delay, a disposal, a position and a blend choice; `frame_image`
 * plays forward from the client's current frame to the one asked for, wrapping at the end, while
 * `next_frame_delay` moves one frame on and answers a delay. The tests read single pixels of the
 * canvas or the client's index and loop count, so their results depend on the calls made before.
 */
#include "engine/gool/gool_animated_image.h"

#include <gtest/gtest.h>

namespace {

using gool::animated_image;
using gool::argb;
using gool::bitmap;
using gool::pointi;
using gool::recti;
using gool::sizei;

tool::handle<bitmap> solid(int w, int h, argb c) {
  tool::handle<bitmap> b = new bitmap(sizei(w, h), true, true);
  b->fill_rect(recti(sizei(w, h)), c);
  return b;
}

// The arguments go red, green, blue, alpha, in spite of the type's name; `none` is fully
// transparent.
const argb red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255), none(0, 0, 0, 0);
// Clients are told apart by address, so the equal values don't matter, but these must stay two
// distinct objects.
const int client_a = 0, client_b = 0;

TEST(AnimatedImage, BuildingAndQueries) {
  tool::handle<animated_image> a = new animated_image(sizei(4, 3));
  EXPECT_EQ(a->frame_count(), 0);
  EXPECT_EQ(a->loop_count(), 0);
  EXPECT_EQ(a->dimension(), sizei(4, 3));
  EXPECT_FALSE(a->frame_bitmap(0));
  EXPECT_EQ(a->next_frame_delay(&client_a), 0u);  // no frames: the animator stops

  // The red channel holds the frame's index, so a pixel shows which frame was answered.
  for (int i = 0; i < 3; ++i) a->add_frame(solid(1, 1, argb(uint8_t(i), 0, 0, 255)), 10, 0, pointi(), 0);
  EXPECT_EQ(a->frame_bitmap(2)->pixel(0, 0).r, 2);
  EXPECT_FALSE(a->frame_bitmap(3));
  EXPECT_FALSE(a->render_bitmap(nullptr, sizei(), 0));
  EXPECT_EQ(a->get_bitmap(nullptr, sizei(), 0).ptr(), a.ptr());
  EXPECT_TRUE(tool::is_of_class<gool::image>(a));
}

TEST(AnimatedImage, IsAnimatingFollowsTheLoops) {
  struct Case {
    int loops, frames, played;
    bool animating;
    const char* why;
  };
  const Case cases[] = {
      {0, 1, 0, true, "loop count 0 repeats forever, even one frame"},
      {1, 1, 0, false, "one frame has nothing to play"},
      {2, 2, 0, true, "loops left"},
      {2, 2, 2, false, "all loops played"},
  };
  for (const Case& c : cases) {
    tool::handle<animated_image> a = new animated_image(sizei(1, 1));
    a->set_loop_count(c.loops);
    for (int i = 0; i < c.frames; ++i) a->add_frame(solid(1, 1, red), 10, 0, pointi(), 1);
    // Sets the played loops directly instead of playing the animation through that many times.
    a->client_state(&client_a).loops = c.played;
    EXPECT_EQ(a->is_animating(&client_a), c.animating) << c.why;
  }
}

TEST(AnimatedImage, ComposesWithBlendAndWraps) {
  tool::handle<animated_image> a = new animated_image(sizei(2, 1));
  a->add_frame(solid(2, 1, argb(255, 255, 255, 255)), 50, 0, pointi(), 1);
  a->add_frame(solid(1, 1, argb(128, 0, 0, 128)), 200000, 0, pointi(1, 0), 0);  // half red, blended
  tool::handle<bitmap> c = a->frame_image(1, &client_a);
  EXPECT_EQ(c->pixel(0, 0), argb(255, 255, 255, 255));
  // Red is 128 + 255 * 127 / 255 = 255; green and blue keep 127 of the white below.
  EXPECT_EQ(c->pixel(1, 0), argb(255, 127, 127, 255));
  // The current frame again: nothing is composed.
  const uint32_t g = c->generation();
  EXPECT_EQ(a->frame_image(1, &client_a), c);
  EXPECT_EQ(c->generation(), g);
  // Delays: the frame advanced to, capped at 100000.
  EXPECT_EQ(a->next_frame_delay(&client_a), 50u);  // wrapped to frame 0
  EXPECT_EQ(a->client_state(&client_a).loops, 1);
  EXPECT_EQ(a->next_frame_delay(&client_a), 100000u);
  // Clients play apart.
  EXPECT_EQ(a->current_frame(&client_b)->pixel(1, 0), argb(255, 255, 255, 255));

  tool::handle<animated_image> one = new animated_image(sizei(1, 1));
  one->add_frame(solid(1, 1, red), 5, 0, pointi(), 1);
  // With a single frame the answer is the cap, not the frame's own delay of 5.
  EXPECT_EQ(one->next_frame_delay(&client_a), 100000u);
}

// Canvas pixels of a 3 x 1 animation after each frame, for the disposals.
TEST(AnimatedImage, DisposalsActLikeReferenceDecoders) {
  struct Case {
    uint32_t disposal;  // the third frame's record: the second frame's own disposal
    argb expect[3];
    const char* why;
  };
  const Case cases[] = {
      {1, {red, blue, green}, "none: the second frame stays"},
      {2, {red, none, green}, "background: the second frame's rectangle is cleared"},
      {3, {red, red, green}, "previous: what was there before the second frame comes back"},
  };
  for (const Case& c : cases) {
    tool::handle<animated_image> a = new animated_image(sizei(3, 1));
    a->add_frame(solid(2, 1, red), 10, 0, pointi(0, 0), 1);
    a->add_frame(solid(1, 1, blue), 10, 1, pointi(1, 0), 1);  // offset frame
    a->add_frame(solid(1, 1, green), 10, c.disposal, pointi(2, 0), 1);
    // Before the third frame the canvas holds red, blue, none. The disposal then leaves x = 1
    // blue, clears it, or brings back the red of the first frame; green goes to x = 2.
    tool::handle<bitmap> canvas = a->frame_image(2, &client_a);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(canvas->pixel(x, 0), c.expect[x]) << c.why << " x " << x;
  }

  // A wrap starts on a transparent canvas; frame 0 covers part of it.
  tool::handle<animated_image> a = new animated_image(sizei(2, 1));
  a->add_frame(solid(1, 1, red), 10, 0, pointi(0, 0), 1);
  a->add_frame(solid(1, 1, blue), 10, 1, pointi(1, 0), 1);
  a->frame_image(1, &client_a);
  tool::handle<bitmap> again = a->frame_image(0, &client_a);
  EXPECT_EQ(again->pixel(0, 0), red);
  EXPECT_EQ(again->pixel(1, 0), none);
}

TEST(AnimatedImage, UnreachableFrameStopsAfterAFullPass) {
  tool::handle<animated_image> a = new animated_image(sizei(1, 1));
  a->add_frame(solid(1, 1, red), 10, 0, pointi(), 1);
  a->add_frame(solid(1, 1, blue), 10, 0, pointi(), 1);
  // There are two frames, so index 7 can't be reached and the walk needs a limit to end; it stops
  // back at index 0.
  EXPECT_TRUE(a->has_frame(7, &client_a));  // the canvas exists; the walk stopped
  EXPECT_EQ(a->client_state(&client_a).index, 0);
  a->release_device_data();
}

}  // namespace
