// CSS transitions on the view's injected clock: which style changes start
// one, the values the element's used style shows while it runs, the shadow
// that grows from a transparent copy, and the events of an animator with
// nothing to animate.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/style/html_easing.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_css_animators.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

using html::css_std_property_animator;

// Moves an element between two hand-made style records and checks what the view animates in
// between. transitioning builds a record that carries a transition, change installs the second
// record and hands the first to the view as the old look, and tick_to steps the view at a chosen
// time. The moving values appear in e->c_style, while e->cascaded_style keeps the target. Several
// tests also compare record addresses, because whether a pass reuses a record or takes another
// depends on who still holds it.
struct CssTransition : ::testing::Test {
  dravin_test::dom_fixture dom;
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
  html::element* e = nullptr;

  void SetUp() override {
    doc = dravin_test::parse("<div id=e></div>");
    v->set_doc(doc);
    v->attach_window();
    doc->ensure_subtree_styles(v);
    e = doc->find_by_id(u"e");
  }
  void TearDown() override {
    v->stop_animations();
    v->set_doc(nullptr);
    doc->set_view(nullptr);
  }
  // A style record transitioning `property` linearly over `ms`.
  static tool::handle<html::style> transitioning(int property, uint32_t ms, const char* easing = "linear") {
    // The record starts from no parent style, so two of them differ just in what a test sets
    // afterwards.
    tool::handle<html::style> s(html::style::create_unshared(nullptr));
    html::transition_item item;
    item.property = property;
    item.duration = ms;
    item.timing = html::ease::parse(tool::value(easing));
    s->add_transition(item);
    return s;
  }
  // The element moves from `before` to `after`, as its restyle step does.
  void change(html::style* before, html::style* after) {
    // The new record has to be in place first: the view is given the old one as an argument and
    // finds the new one on the element.
    e->cascaded_style = after;
    e->c_style = after;
    v->start_style_animations(e, before, 4);
  }
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const tool::handle<html::event>& p : v->posted) {
      auto* b = static_cast<html::event_behavior*>(p.ptr());
      if ((b->code_word & 0xFFF) == 161) out.push_back(b->reason == 1 ? "start" : "end");
    }
    return out;
  }
  void tick_to(uint64_t ms) {
    // As the difference is unsigned, the target time must not lie before the clock.
    v->clock->advance(ms - v->clock->now());
    v->animation_step(v->clock->now());
  }
};

TEST_F(CssTransition, WhatStartsOne) {
  struct row {
    int property;
    std::function<void(html::style&)> before, after;
    bool starts;
    const char* why;
  } rows[] = {
      {html::CSS_WIDTH, [](html::style& s) { s.width = html::length_v(10, html::unit_type::px); },
       [](html::style& s) { s.width = html::length_v(10, html::unit_type::px); }, false, "equal values start nothing"},
      {html::CSS_WIDTH, [](html::style& s) { s.width = html::length_v(10, html::unit_type::px); },
       [](html::style& s) { s.width = html::length_v(20, html::unit_type::px); }, true, "a changed width"},
      {html::CSS_DISPLAY, [](html::style& s) { s.display = 1; }, [](html::style& s) { s.display = 0; }, false,
       "display alone never counts"},
  };
  for (const row& r : rows) {
    // Two separate records, so the equal-width row can pass just by comparing values, not
    // addresses.
    tool::handle<html::style> a = transitioning(r.property, 100), b = transitioning(r.property, 100);
    r.before(*a);
    r.after(*b);
    // The predicate and the real start are checked against the same answer, so the two cannot
    // drift apart.
    EXPECT_EQ(css_std_property_animator::needs_transition(b->transitions, a, b), r.starts) << r.why;
    change(a, b);
    EXPECT_EQ(html::find_property_animator(e) != nullptr, r.starts) << r.why;
    // Without this, an animator from one row would still be found on the element in the next.
    v->stop_animations();
  }
}

TEST_F(CssTransition, TheUsedStyleShowsTheMovingValue) {
  tool::handle<html::style> a = transitioning(html::CSS_WIDTH, 100), b = transitioning(html::CSS_WIDTH, 100);
  a->width = html::length_v(10, html::unit_type::px);
  b->width = html::length_v(30, html::unit_type::px);
  // The start is moved away from zero, so the times below show that progress counts from the
  // moment of the change: 1050 is halfway, 10 + 0.5 * 20 = 20.
  v->clock->advance(1000);
  change(a, b);
  ASSERT_NE(html::find_property_animator(e), nullptr);
  EXPECT_EQ(e->c_style->width, html::length_v(10, html::unit_type::px)) << "the first step shows the start";
  // The target record b must keep its width of 30, as the animation still needs it while c_style
  // shows other values.
  EXPECT_NE(e->c_style.ptr(), b.ptr()) << "the values go into a private copy";
  tick_to(1050);
  EXPECT_EQ(e->c_style->width, html::length_v(20, html::unit_type::px));
  EXPECT_EQ(events(), std::vector<std::string>{"start"});
  tick_to(1100);
  // Reaching the duration removes the animator in the same step that posts "end"; no further tick
  // is needed.
  EXPECT_EQ(html::find_property_animator(e), nullptr);
  EXPECT_EQ(events(), (std::vector<std::string>{"start", "end"}));
  EXPECT_FALSE(uint64_t(e->state) & html::STATE_ANIMATING);
}

// A pass writes into the record the pass before it in the same tick let
// go of; one that anybody else still holds keeps the values of its own
// pass.
TEST_F(CssTransition, AUsedStyleHeldElsewhereKeepsItsValues) {
  tool::handle<html::element> other = new html::element(html::tag_id(html::tag::T_DIV));
  e->parent_element()->append_child(other, v);
  // The appended element gets its styles before they are replaced by hand below.
  doc->ensure_subtree_styles(v);
  tool::handle<html::style> a = transitioning(html::CSS_WIDTH, 100), b = transitioning(html::CSS_WIDTH, 100);
  a->width = html::length_v(0, html::unit_type::px);
  b->width = html::length_v(100, html::unit_type::px);
  v->clock->advance(1000);
  change(a, b);
  // Both elements run from 0 to 100 between the same two records, so their widths agree at each
  // tick and one record can serve them in turn.
  other->cascaded_style = b;
  other->c_style = b;
  v->start_style_animations(other, a, 4);
  // The element started last is stepped first.
  tick_to(1010);
  // A plain pointer, since a handle would count as another holder and keep the record from being
  // written again.
  const html::style* own = e->c_style.ptr();
  tick_to(1020);
  EXPECT_EQ(e->c_style.ptr(), own) << "a record nobody else holds is written again";
  EXPECT_EQ(e->c_style->width, html::length_v(20, html::unit_type::px));
  EXPECT_TRUE(e->c_style->unshared && e->c_style->animated);
  // This handle is the extra holder. At 1030 the record must stay at 20 while both elements move
  // on to 30, so neither pass may write into it.
  const tool::handle<html::style> held(other->c_style);
  tick_to(1030);
  EXPECT_EQ(held->width, html::length_v(20, html::unit_type::px)) << "a held record is not written over";
  // The stepping order matters here: the pass for e comes after the one for other and could
  // otherwise pick up the record that other has just left.
  EXPECT_NE(e->c_style.ptr(), held.ptr());
  EXPECT_EQ(e->c_style->width, html::length_v(30, html::unit_type::px));
  EXPECT_EQ(other->c_style->width, html::length_v(30, html::unit_type::px));
}

// A pass that finds the record the last one left writes only the
// animated fields again; whatever it does, the record and the change kind
// are those of a fresh copy of the computed style with every value written
// through the general setter, compared as whole records.
TEST_F(CssTransition, APassInPlaceEqualsAFreshOne) {
  using html::length_v;
  using html::unit_type;
  const int absolute = int(html::kw::position::absolute);
  // Set up before the first pass so that reports made by any row are recorded; it is asked after
  // each layout read.
  dravin_test::report_recorder reports;
  struct row {
    const char* name;
    std::vector<int> properties;
    std::function<void(html::style&)> before, after;
    // Between the passes: what else may happen to the element.
    std::function<void(html::element*)> meanwhile;
    // Times in ms given straight to step_property, against a duration of 1000. In the first row
    // 250 gives 10 + 0.25 * 80 = 30.
    std::vector<uint64_t> steps;
    // The expected change kind for each step, so this list has to be as long as steps.
    std::vector<int> kinds;
    // Whether the pass keeps the address of the used record. The contents must match a fresh copy
    // in either case.
    bool in_place;
  } rows[] = {
      {"a size grows",
       {html::CSS_WIDTH, html::CSS_HEIGHT},
       [](html::style& s) { s.width = s.height = length_v(10, unit_type::px); },
       [](html::style& s) { s.width = s.height = length_v(90, unit_type::px); },
       nullptr,
       {250, 500, 1000},
       {html::UPDATE_RESIZE, html::UPDATE_RESIZE, html::UPDATE_RESIZE},
       true},
      {"an offset of a box in the flow repaints",
       {html::CSS_LEFT, html::CSS_OPACITY},
       [](html::style& s) { s.left = length_v(0, unit_type::px); },
       [](html::style& s) { s.left = length_v(40, unit_type::px); },
       nullptr,
       {250, 500},
       {html::UPDATE_REPAINT, html::UPDATE_REPAINT},
       true},
      {"an offset of a positioned box comes before its size",
       {html::CSS_WIDTH, html::CSS_LEFT, html::CSS_TOP},
       [absolute](html::style& s) {
         // Width, left and top all move here. At 100 ms the width is 14 and the offsets are 2, yet
         // the kind is the reposition, not the resize.
         s.position = absolute;
         s.width = length_v(10, unit_type::px);
         s.left = s.top = length_v(0, unit_type::px);
       },
       [absolute](html::style& s) {
         s.position = absolute;
         s.width = length_v(50, unit_type::px);
         s.left = s.top = length_v(20, unit_type::px);
       },
       nullptr,
       {100, 900},
       {html::UPDATE_REPOSITION, html::UPDATE_REPOSITION},
       true},
      {"a positioned box that only grows resizes",
       {html::CSS_WIDTH},
       [absolute](html::style& s) {
         // The same positioned box with fixed offsets: with just the width moving, the kind goes
         // back to a resize.
         s.position = absolute;
         s.width = length_v(10, unit_type::px);
       },
       [absolute](html::style& s) {
         s.position = absolute;
         s.width = length_v(50, unit_type::px);
       },
       nullptr,
       {100, 900},
       {html::UPDATE_RESIZE, html::UPDATE_RESIZE},
       true},
      {"an opacity that rounds to the same byte changes nothing",
       {html::CSS_OPACITY},
       [](html::style& s) { s.opacity = 51; },
       [](html::style& s) { s.opacity = 61; },
       nullptr,
       {2, 4, 600},
       {html::UPDATE_NONE, html::UPDATE_NONE, html::UPDATE_REPAINT},
       true},
      {"a value ending past its duration",
       {html::CSS_TOP},
       [](html::style& s) { s.top = length_v(5, unit_type::px); },
       [](html::style& s) { s.top = length_v(15, unit_type::px); },
       nullptr,
       {1500, 1600},
       {html::UPDATE_REPAINT, html::UPDATE_NONE},
       true},
      {"a colour among them takes the whole pass",
       {html::CSS_WIDTH, html::CSS_BACKGROUND_COLOR},
       [](html::style& s) {
         // Width alone would allow writing in place; the colour beside it is what makes the pass
         // take another record.
         s.width = length_v(10, unit_type::px);
         s.background_color = gool::color_v(gool::argb(0, 0, 0, 255));
       },
       [](html::style& s) {
         s.width = length_v(20, unit_type::px);
         s.background_color = gool::color_v(gool::argb(255, 255, 255, 255));
       },
       nullptr,
       {250, 500},
       {html::UPDATE_RESIZE, html::UPDATE_RESIZE},
       false},
      {"a new computed style is copied again",
       {html::CSS_WIDTH},
       [](html::style& s) { s.width = length_v(10, unit_type::px); },
       [](html::style& s) { s.width = length_v(20, unit_type::px); },
       [](html::element* x) {
         // Replaces the computed style under a running animation. The new background must show up
         // in the next used record, which writing the width into the old one would miss.
         tool::handle<html::style> restyled(html::style::create_unshared(x->cascaded_style));
         restyled->background_color = gool::color_v(gool::argb(0, 128, 0, 255));
         restyled->refresh_layout();
         x->cascaded_style = restyled;
       },
       {250, 500},
       {html::UPDATE_RESIZE, html::UPDATE_RESIZE},
       false},
      {"an edit of the used record is dropped as a fresh copy drops it",
       {html::CSS_WIDTH},
       [](html::style& s) { s.width = length_v(10, unit_type::px); },
       [](html::style& s) { s.width = length_v(20, unit_type::px); },
       [](html::element* x) {
         // Edits the used record itself. The computed style knows nothing of this margin, so the
         // next pass has to lose it, and keeping the record would not.
         x->c_style->margin[0] = length_v(7, unit_type::px);
         x->c_style->refresh_layout();
       },
       {250, 500},
       {html::UPDATE_RESIZE, html::UPDATE_RESIZE},
       false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // The rows share one element, so the animation of the row before must be gone first.
    v->stop_animations();
    // transitioning takes a single property, so the lists for several are built here.
    tool::handle<html::style> a(html::style::create_unshared(nullptr)), b(html::style::create_unshared(nullptr));
    for (int id : r.properties) {
      html::transition_item item;
      item.property = id;
      item.duration = 1000;
      item.timing = html::ease::parse(tool::value("linear"));
      a->add_transition(item);
      b->add_transition(item);
    }
    r.before(*a);
    r.after(*b);
    // Fields were written directly, so the packed layout values are brought up to date before the
    // records are used.
    a->refresh_layout();
    b->refresh_layout();
    change(a, b);
    css_std_property_animator* t = html::find_property_animator(e);
    ASSERT_NE(t, nullptr);
    for (size_t i = 0; i < r.steps.size(); ++i) {
      // Runs before the first step too, not just between later ones.
      if (r.meanwhile) r.meanwhile(e);
      // Advances the values without touching the style. The tick is split in two so that the
      // oracle can be built before apply_animated_style writes anything.
      for (int p = 0; p < t->properties.size(); ++p) html::step_property(t->properties.value(p), v, e, r.steps[i]);
      // The oracle: what the used record was, and a fresh copy written
      // through the setter.
      const tool::handle<html::style> was(html::style::create_unshared(e->c_style));
      const tool::handle<html::style> fresh(html::style::create_unshared(e->cascaded_style));
      html::write_properties(v, e, t->properties, fresh);
      fresh->refresh_layout();
      // Kept as a plain pointer: a handle would hold the record and turn an in-place pass into a
      // copying one.
      const html::style* record = e->c_style.ptr();
      const int kind = html::apply_animated_style(v, e);
      // The old record may be written over by the pass, which is why its contents were copied into
      // was beforehand.
      EXPECT_EQ(e->c_style.ptr() == record, r.in_place) << "step " << i;
      EXPECT_TRUE(*e->c_style == *fresh) << "step " << i;
      EXPECT_EQ(kind, html::style::change_kind(was, fresh)) << "step " << i;
      // A fixed expectation on top of the computed one, which would miss a mistake in change_kind
      // itself.
      EXPECT_EQ(kind, r.kinds[i]) << "step " << i;
      // The used record carries the hash of the computed style although its animated fields differ
      // from it.
      EXPECT_EQ(e->c_style->cached_hash, e->cascaded_style->cached_hash);
      // A packed copy left stale by the pass is reported when it is read.
      (void)e->c_style->layout();
      EXPECT_FALSE(reports.saw("layout values current")) << "step " << i;
      EXPECT_TRUE(e->c_style->unshared && e->c_style->animated && !e->c_style->font && !e->c_style->secondary);
    }
  }
}

TEST_F(CssTransition, NothingToAnimatePostsOnlyTheEnd) {
  // Duration 0: the first step already reaches the end, so start answers 0.
  tool::handle<html::style> a = transitioning(html::CSS_WIDTH, 0), b = transitioning(html::CSS_WIDTH, 0);
  // The widths differ, so it is the zero duration that leaves nothing to run, not equal values.
  a->width = html::length_v(10, html::unit_type::px);
  b->width = html::length_v(30, html::unit_type::px);
  change(a, b);
  EXPECT_EQ(html::find_property_animator(e), nullptr);
  EXPECT_EQ(events(), std::vector<std::string>{"end"});
  // The state bit must not stay behind when the animator never gets to run.
  EXPECT_FALSE(uint64_t(e->state) & html::STATE_ANIMATING);
}

TEST_F(CssTransition, ABoxShadowGrowsFromATransparentCopy) {
  tool::handle<html::style> a = transitioning(html::CSS_BOX_SHADOW, 100), b = transitioning(html::CSS_BOX_SHADOW, 100);
  tool::handle<html::shadow_def> red(new html::shadow_def());
  red->offset_x = html::length_v(2, html::unit_type::px);
  red->offset_y = html::length_v(2, html::unit_type::px);
  red->blur = html::length_v(4, html::unit_type::px);
  red->spread = html::length_v(0, html::unit_type::px);
  red->color = gool::color_v(gool::argb(255, 0, 0, 255));
  // The old record a has no shadow at all, so the start value has to be made from this one.
  b->box_shadow = red;
  change(a, b);
  css_std_property_animator* t = html::find_property_animator(e);
  ASSERT_NE(t, nullptr);
  const html::property_ctx& c = t->properties.value(0);
  // The cast shows that the start value is a shadow of its own kind and not an empty value.
  auto* from = dynamic_cast<html::shadow_def*>(c.from.get_resource());
  ASSERT_NE(from, nullptr);
  EXPECT_EQ(from->offset_x, red->offset_x) << "the copy keeps the geometry";
  EXPECT_EQ(from->color.to_argb().a, 0) << "and is transparent";
  // Halfway, alpha is 127.5 and reads as 127. Mixing the channels without premultiplying would
  // leave about 127 in green and blue.
  tick_to(50);
  const html::shadow_def* now = e->c_style->box_shadow.ptr();
  ASSERT_NE(now, nullptr);
  const gool::argb half = now->color.to_argb();
  // Premultiplied: the transparent white adds no white to the red.
  EXPECT_EQ(std::vector<int>({half.r, half.g, half.b, half.a}), std::vector<int>({255, 0, 0, 127}));
}

TEST_F(CssTransition, MinWidthFromAutoStartsAtTheWidth) {
  tool::handle<html::style> a = transitioning(html::CSS_MIN_WIDTH, 100), b = transitioning(html::CSS_MIN_WIDTH, 100);
  // The start record sets a width but no min-width, so the 40 can come from the width alone;
  // starting from zero would let the box shrink first.
  a->width = html::length_v(40, html::unit_type::px);
  b->min_width = html::length_v(80, html::unit_type::px);
  change(a, b);
  css_std_property_animator* t = html::find_property_animator(e);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(html::length_v(t->properties.value(0).from), html::length_v(40, html::unit_type::px));
}

}  // namespace
