// Blend effects drawn on a recording graphics: the cross-fade's opacities,
// a slide reversed halfway that runs back in the time it ran, a third look
// that paints at once, and a change made through a function when the
// window's animations are off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "engine/html/style/html_easing.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_css_animators.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/test_view.h"

namespace {

// Draws single frames of an effect whose fields are filled in by hand, with no clock tick
// involved. running builds an animator between the normal and hover looks at a given moment, and
// frame asks it to draw for one hook and returns the recorded image calls. The element's c_style
// has to be one of the effect's two looks for a frame to be drawn, so tests set it whenever they
// switch direction.
struct EffectAnimator : ::testing::Test {
  dravin_test::dom_fixture dom;
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
  html::element* e = nullptr;
  tool::handle<html::style> normal, hover;

  void SetUp() override {
    doc = dravin_test::parse("<div id=e></div>");
    v->set_doc(doc);
    v->attach_window();
    doc->ensure_subtree_styles(v);
    e = doc->find_by_id(u"e");
    normal = html::style::create_unshared(e->c_style);
    hover = html::style::create_unshared(e->c_style);
    // The background is the one difference between the two looks.
    hover->background_color = gool::color_v(gool::argb(255, 0, 0, 255));
  }
  void TearDown() override {
    v->stop_animations();
    v->set_doc(nullptr);
    doc->set_view(nullptr);
  }
  // An effect of the kind from `normal` to `hover`, at `now` of 200 ms.
  tool::handle<html::effect_animator> running(int kind, uint64_t now) {
    tool::handle<html::effect_animator> a = new html::effect_animator;
    a->effect = new html::animated_effect();
    a->effect->effect = kind;
    a->easing = html::ease::parse(tool::value("linear"));
    a->state = 0;
    a->old_picture = new gool::bitmap(gool::sizei(10, 10), true, true);
    a->new_picture = new gool::bitmap(gool::sizei(10, 10), true, true);
    a->size = gool::sizei(10, 10);
    a->old_style = normal;
    a->new_style = hover;
    a->start_ms = 0;
    a->end = 200;
    a->now = now;
    // Says which hook the effect draws in: kinds up to 2 draw in hook 0 and the others in hook 1.
    // Asking with the other hook gives "not drawn".
    a->pass = kind <= 2 ? 0 : 1;
    e->c_style = hover;
    return a;
  }
  std::vector<std::string> frame(html::effect_animator* a, int hook) {
    dravin_test::recording_graphics gx;
    // A refusal gets its own word, so it cannot be mistaken for a frame that drew no images. The
    // recorder is new on each call, so frames do not add up.
    if (!a->draw_frame(v, &gx, e, {0, 0}, hook)) return {"not drawn"};
    return gx.calls("draw_image");
  }
};

TEST_F(EffectAnimator, BlendHalfwayDraws128Then127) {
  tool::handle<html::effect_animator> a = running(1, 100);
  // Halfway the opacity is 127.5; it is split so that the two add up to 255.
  EXPECT_EQ(frame(a, 0), (std::vector<std::string>{"draw_image 0,0 10,10 src 0,0,10,10 128",
                                                   "draw_image 0,0 10,10 src 0,0,10,10 127"}));
  EXPECT_EQ(frame(a, 1), std::vector<std::string>{"not drawn"}) << "the blend takes the whole element";
}

TEST_F(EffectAnimator, SlidesByKindAndState) {
  struct row {
    int kind, state;
    const char* moving;
    const char* why;
  } rows[] = {
      {5, 0, "draw_image 5,0 15,10", "slide-left: the new content comes in from the right"},
      {5, 2, "draw_image -5,0 5,10", "leaving, the opposite motion"},
      {13, 0, "draw_image -5,0 5,10", "remove-left: the old content leaves to the left"},
  };
  for (const row& r : rows) {
    tool::handle<html::effect_animator> a = running(r.kind, 100);
    // The pictures are 10 wide, so at 100 of 200 ms the offset is 5. State 2 turns the sign around
    // for the same kind.
    a->state = r.state;
    if (r.state >= 2) e->c_style = hover;
    const std::vector<std::string> calls = frame(a, 1);
    ASSERT_EQ(calls.size(), 2u) << r.why;
    // The second call is the moving picture. Just its start is compared, which leaves the source
    // rectangle and opacity open.
    EXPECT_EQ(calls[1].substr(0, std::string(r.moving).size()), r.moving) << r.why << ": " << calls[1];
  }
}

TEST_F(EffectAnimator, GoingBackHalfwayRunsBackInTheTimeItRan) {
  tool::handle<html::effect_animator> a = running(5, 100);
  const std::vector<std::string> before = frame(a, 1);
  ASSERT_TRUE(a->retarget(v, e, normal, hover)) << "back to the look it came from";
  EXPECT_EQ(a->state.val(), 1);
  // The restyle would bring the new look to the element; here it is set by hand, or the frame
  // would not match the turned effect.
  e->c_style = normal;
  EXPECT_EQ(frame(a, 1), before) << "the same picture at the moment of the switch";
  // The switch comes at 100 after a run of 100, so the end is 100 + 100, which here equals the old
  // end.
  EXPECT_EQ(a->end, 200u) << "100 ms back to the start";
  a->now = 199;
  EXPECT_NE(frame(a, 1), before);
  // Past the end the step answers 0: nothing is left to run.
  EXPECT_EQ(a->step(v, e, 201), 0u);
}

TEST_F(EffectAnimator, AThirdLookPaintsAtOnce) {
  tool::handle<html::effect_animator> a = running(1, 100);
  tool::handle<html::style> third = html::style::create_unshared(e->c_style);
  third->background_color = gool::color_v(gool::argb(0, 0, 255, 255));
  // The animator still has both pictures and time left, so the unknown look is the one reason not
  // to draw.
  e->c_style = third;
  EXPECT_EQ(frame(a, 0), std::vector<std::string>{"not drawn"});
  EXPECT_FALSE(a->retarget(v, e, third, hover)) << "neither look of the effect: the restyle removes it";
}

TEST_F(EffectAnimator, AChangeWithoutAnEffectRunsAtOnce) {
  int ran = 0;
  tool::handle<html::animation> none = html::change_with_effect(
      v, e, [&](html::view*, html::element*) { return ++ran > 0; }, nullptr, 0);
  EXPECT_FALSE(none);
  // Read right after the call returns: the function has already run, once, and no animation is
  // handed back.
  EXPECT_EQ(ran, 1);
}

}  // namespace
