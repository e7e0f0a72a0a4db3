// CSS keyframe animations on the view's injected clock: the segment walk
// under each direction, the mirrored easing of a reversed segment, the
// paused play state, the missing and the empty definitions, and a second
// start of a running animator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/css/html_css_values.h"
#include "engine/html/style/html_easing.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_css_animators.h"
#include "engine/html/view/html_view_registry.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using html::css_std_animate_animator;

// Drives keyframe animations one clock step at a time and checks the width the element ends up
// using. SetUp parses the keyframe definitions and resolves the styles; run then puts a hand-made
// style on the element and starts an animator, and width_at moves the clock, steps the view and
// reads the result. The record stays reachable through named, so a test can edit it while the
// animation runs. Events posted to the view are read back by events. Times given to width_at must
// not fall within a test.
struct CssKeyframes : ::testing::Test {
  dravin_test::dom_fixture dom;
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
  html::element* e = nullptr;

  void SetUp() override {
    // "one" and "empty" hold too few keyframes to form a segment between two of them, and
    // "nowhere", which a later test asks for, is not defined here.
    doc = dravin_test::parse(
        "<style>"
        "@keyframes three { 0% { width: 0px } 50% { width: 100px } 100% { width: 200px } }"
        "@keyframes two { from { width: 0px } to { width: 200px } }"
        "@keyframes one { 50% { width: 10px } }"
        "@keyframes empty { }"
        "</style><div id=e></div>",
        v);
    v->set_doc(doc);
    v->attach_window();
    // run copies e->cascaded_style, so the styles are resolved before a test body starts.
    doc->ensure_subtree_styles(v);
    e = doc->find_by_id(u"e");
  }
  void TearDown() override {
    // The animations stop while the view still has its document; after that the link is cut from
    // both sides.
    v->stop_animations();
    v->set_doc(nullptr);
    doc->set_view(nullptr);
  }
  // The element's computed style names the animation; answers the
  // animator started for it.
  tool::handle<css_std_animate_animator> run(const char* name, int ms, int iterations = 1, int direction = 0,
                                             const char* easing = "linear") {
    // An unshared copy takes the edits, so the record the element had before is not changed.
    tool::handle<html::style> s(html::style::create_unshared(e->cascaded_style));
    s->animation_name = tool::string(name);
    s->animation_duration = ms;
    s->animation_iteration_count = iterations;
    s->animation_direction = direction;
    s->animation_timing_function = html::ease::parse(tool::value(easing));
    named = s;
    e->cascaded_style = s;
    e->c_style = s;
    tool::handle<css_std_animate_animator> a(new css_std_animate_animator());
    started = v->start_animation(e, a, s, s);
    return a;
  }
  int width_at(uint64_t ms) {
    // The subtraction is unsigned: a time earlier than the clock would wrap to a huge advance.
    v->clock->advance(ms - v->clock->now());
    v->animation_step(v->clock->now());
    return html::pixel_width(v, e, e->c_style->width);
  }
  bool running() const { return html::find_keyframes_animator(e) != nullptr; }
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const tool::handle<html::event>& p : v->posted) {
      auto* b = static_cast<html::event_behavior*>(p.ptr());
      // The low 12 bits of the code pick out the animation events. A reason other than 1 reads as
      // "end".
      if ((b->code_word & 0xFFF) == 160) out.push_back(b->reason == 1 ? "start" : "end");
    }
    return out;
  }
  tool::handle<html::style> named;
  bool started = false;
};

TEST_F(CssKeyframes, SegmentsUnderEachDirection) {
  struct row {
    const char* name;
    int iterations, direction;
    std::vector<uint64_t> at;
    std::vector<int> widths;
    const char* why;
  } rows[] = {
      {"three", 2, 2, {100, 600, 1100, 1600}, {20, 120, 180, 80}, "alternate x 2: 0-0.5, 0.5-1, 1-0.5, 0.5-0"},
      {"three", 1, 1, {100, 600}, {180, 80}, "reverse: from the last keyframe to the first"},
      {"three", 2, 3, {100, 600, 1100, 1600}, {180, 80, 20, 120}, "alternate-reverse starts backwards"},
      {"two", 3, 0, {100, 1100, 2100}, {20, 20, 20}, "normal: every iteration from the start"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    v->clock->advance(0);
    // The clock is not reset between rows, so each row counts from its own start. For the first
    // row, 600 ms is 0.2 into the second segment: 100 + 0.2 * 100 = 120; at 1600 the same place on
    // the way back gives 100 - 20 = 80.
    const uint64_t t0 = v->clock->now();
    run(r.name, 1000, r.iterations, r.direction);
    ASSERT_TRUE(started);
    for (size_t i = 0; i < r.at.size(); ++i) EXPECT_EQ(width_at(t0 + r.at[i]), r.widths[i]) << r.at[i];
    // One step 16 ms past the last iteration lets the animator notice that its iterations are used
    // up.
    width_at(t0 + 1000 * r.iterations + 16);
    EXPECT_FALSE(running()) << "the budget is spent";
    v->stop_animations();
  }
}

TEST_F(CssKeyframes, AReversedSegmentMirrorsTheEasing) {
  // 0.75 cubed is 0.421875, so the width is 84.375 and reads as 84. Without the mirroring, 0.25
  // cubed would leave it near 197.
  run("two", 1000, 1, 1, "cubic-in");
  // 1 - cubic-in(0.75) of the way from 200 to 0: 200 - 200 * 0.578125.
  EXPECT_EQ(width_at(250), 84);
}

TEST_F(CssKeyframes, PausingLetsTheClockRun) {
  run("two", 4000);
  EXPECT_EQ(width_at(1000), 50);
  named->animation_play_state = 1;
  EXPECT_EQ(width_at(2000), 50) << "paused: the values hold";
  named->animation_play_state = 0;
  // 3000 of 4000 ms gives 150. Had the pause held time back, the width would be 100.
  EXPECT_EQ(width_at(3000), 150) << "resumed where the clock has got to: two seconds on";
}

TEST_F(CssKeyframes, DefinitionsThatCannotRun) {
  struct row {
    const char* name;
    int iterations;
    const char* diagnostic;
    const char* why;
  } rows[] = {
      {"nowhere", 1, "keyframes: nowhere not found\n", "a missing definition is reported"},
      {"empty", 2, "", "no keyframes: ends at the first step (the count does not wrap)"},
      {"one", 2, "", "one keyframe has no segment"},
      {"empty", html::infinite_count(), "", "nor does an endless one"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    v->debug_lines->lines.clear();
    // The view is shared by the rows, so an "end" left from the row before would spoil the
    // comparison.
    v->posted.clear();
    html::current_view_guard current(v);
    run(r.name, 1000, r.iterations);
    EXPECT_FALSE(started);
    EXPECT_FALSE(running());
    EXPECT_EQ(events(), std::vector<std::string>{"end"});
    EXPECT_EQ(std::string(v->debug_lines->text().c_str()), r.diagnostic);
  }
}

TEST_F(CssKeyframes, InfiniteNeverEndsAndPlayIsRefusedWhileLinked) {
  tool::handle<css_std_animate_animator> a = run("two", 100, html::infinite_count());
  ASSERT_TRUE(started);
  // About fifty iterations of 100 ms pass in steps that do not line up with the iteration ends.
  for (uint64_t t = 16; t < 5000; t += 16) width_at(t);
  EXPECT_TRUE(running());
  EXPECT_FALSE(a->play()) << "already linked: a second start would link it to itself";
  int links = 0;
  // An animation linked to itself would keep this walk from ending, which is why play has to
  // refuse above.
  for (html::animation* p = e->animations(); p; p = p->next.ptr()) ++links;
  EXPECT_EQ(links, 1);
  EXPECT_TRUE(a->cancel());
  EXPECT_FALSE(running());
  // The stop dropped the element's resolved styles; the hand-made one
  // comes back as a restyle would bring the sheet's.
  e->cascaded_style = named;
  e->c_style = named;
  EXPECT_TRUE(a->play()) << "stopped, it starts again";
  EXPECT_TRUE(running());
}

}  // namespace

namespace {
TEST(CssKeyframesFromSheets, AStyleSheetStartsTheAnimation) {
  dravin_test::dom_fixture dom;
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc = dravin_test::parse(
      "<style>@keyframes grow { from { height: 20px } to { height: 120px } }"
      "#bar { width: 50px; height: 20px; animation: grow 2s linear; }</style><div id=bar></div>",
      v);
  v->set_doc(doc);
  v->attach_window();
  doc->ensure_subtree_styles(v);
  html::element* bar = doc->find_by_id(u"bar");
  // Resolving the styles is enough to start the animator; run is not involved. The check is an
  // EXPECT so that the cleanup below still runs when it fails.
  EXPECT_NE(html::find_keyframes_animator(bar), nullptr);
  v->stop_animations();
  v->set_doc(nullptr);
  doc->set_view(nullptr);
}
}  // namespace
