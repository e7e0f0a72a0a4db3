// Image animators on the view's injected clock: per-element frame
// positions in one image, a fixed frame that ends the animation, and the
// frame position forgotten when the animator stops (so that a later
// element at the same address starts from the first frame).
#include <gtest/gtest.h>

#include "engine/gool/gool_animated_image.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/html/view/html_image_animator.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

// The element's image and fixed frame as a test sets them.
struct playing : html::back_image_animator {
  gool::image* shown = nullptr;
  int frame = 0;
  gool::image* current_image(html::view*, html::element*) const override { return shown; }
  int fixed_frame(html::view*, html::element*) const override { return frame; }
};

struct ImageAnimator : ::testing::Test {
  dravin_test::dom_fixture dom;
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
  html::element *a = nullptr, *b = nullptr;
  tool::handle<gool::animated_image> gif = new gool::animated_image(gool::sizei(2, 2));

  void SetUp() override {
    doc = dravin_test::parse("<div id=a></div><div id=b></div>");
    v->set_doc(doc);
    v->attach_window();
    doc->ensure_subtree_styles(v);
    a = doc->find_by_id(u"a");
    b = doc->find_by_id(u"b");
    for (int i = 0; i < 3; ++i) gif->add_frame(new gool::bitmap(gool::sizei(2, 2), true, true), 100, 0, {}, 0);
  }
  void TearDown() override {
    v->stop_animations();
    v->set_doc(nullptr);
    doc->set_view(nullptr);
  }
  tool::handle<playing> play(html::element* e) {
    tool::handle<playing> p = new playing;
    p->shown = gif;
    EXPECT_TRUE(v->on_element_animation(e, p));
    return p;
  }
  void tick(uint64_t to) {
    while (v->clock->now() < to) {
      v->clock->advance(10);
      v->on_animation_timer();
    }
  }
  int frame_of(html::element* e) { return gif->client_state(e).index; }
};

TEST_F(ImageAnimator, EachElementKeepsItsOwnFrameAndLoops) {
  play(a);  // frame 0 shown, the first step moved it to frame 1
  tick(150);
  play(b);
  EXPECT_EQ(frame_of(a), 2);
  EXPECT_EQ(frame_of(b), 1);
  tick(700);
  // a: one frame per 100 ms from 0; b from 150: they stay apart and wrap.
  EXPECT_EQ(frame_of(a), (1 + 7) % 3);
  EXPECT_EQ(frame_of(b), (1 + 5) % 3);
  EXPECT_NE(html::find_animation(a, html::back_image_animator::class_id()), nullptr) << "loops forever";
}

TEST_F(ImageAnimator, AFixedFrameOrAnotherImageEndsIt) {
  tool::handle<playing> p = play(a);
  p->frame = 3;
  tick(120);
  EXPECT_EQ(html::find_animation(a, html::back_image_animator::class_id()), nullptr);
  p = play(b);
  tool::handle<gool::animated_image> other = new gool::animated_image(gool::sizei(2, 2));
  p->shown = other;
  tick(240);
  EXPECT_EQ(html::find_animation(b, html::back_image_animator::class_id()), nullptr) << "the image changed";
}

TEST_F(ImageAnimator, StoppingForgetsTheElementsFrame) {
  play(a);
  tick(250);
  ASSERT_EQ(frame_of(a), 0);  // 1, 2, then wrapped to 0 at 200
  tick(350);
  ASSERT_NE(frame_of(a), 0);
  v->stop_animation(a, nullptr);
  // The frame record went with the animator: whatever element comes to
  // live at this address next starts at the first frame.
  EXPECT_EQ(frame_of(a), 0);
}

}  // namespace
