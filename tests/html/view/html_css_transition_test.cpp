// CSS transitions on the view's injected clock: which style changes start
// one, the values the element's used style shows while it runs, the shadow
// that grows from a transparent copy, and the events of an animator with
// nothing to animate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/style/html_easing.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_css_animators.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using html::css_std_property_animator;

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
    tool::handle<html::style> a = transitioning(r.property, 100), b = transitioning(r.property, 100);
    r.before(*a);
    r.after(*b);
    EXPECT_EQ(css_std_property_animator::needs_transition(b->transitions, a, b), r.starts) << r.why;
    change(a, b);
    EXPECT_EQ(html::find_property_animator(e) != nullptr, r.starts) << r.why;
    v->stop_animations();
  }
}

TEST_F(CssTransition, TheUsedStyleShowsTheMovingValue) {
  tool::handle<html::style> a = transitioning(html::CSS_WIDTH, 100), b = transitioning(html::CSS_WIDTH, 100);
  a->width = html::length_v(10, html::unit_type::px);
  b->width = html::length_v(30, html::unit_type::px);
  v->clock->advance(1000);
  change(a, b);
  ASSERT_NE(html::find_property_animator(e), nullptr);
  EXPECT_EQ(e->c_style->width, html::length_v(10, html::unit_type::px)) << "the first step shows the start";
  EXPECT_NE(e->c_style.ptr(), b.ptr()) << "the values go into a private copy";
  tick_to(1050);
  EXPECT_EQ(e->c_style->width, html::length_v(20, html::unit_type::px));
  EXPECT_EQ(events(), std::vector<std::string>{"start"});
  tick_to(1100);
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
  doc->ensure_subtree_styles(v);
  tool::handle<html::style> a = transitioning(html::CSS_WIDTH, 100), b = transitioning(html::CSS_WIDTH, 100);
  a->width = html::length_v(0, html::unit_type::px);
  b->width = html::length_v(100, html::unit_type::px);
  v->clock->advance(1000);
  change(a, b);
  other->cascaded_style = b;
  other->c_style = b;
  v->start_style_animations(other, a, 4);
  // The element started last is stepped first.
  tick_to(1010);
  const html::style* others = other->c_style.ptr();
  tick_to(1020);
  EXPECT_EQ(e->c_style.ptr(), others) << "the record the other element let go of";
  EXPECT_EQ(e->c_style->width, html::length_v(20, html::unit_type::px));
  EXPECT_TRUE(e->c_style->unshared && e->c_style->animated);
  const tool::handle<html::style> held(other->c_style);
  tick_to(1030);
  EXPECT_EQ(held->width, html::length_v(20, html::unit_type::px)) << "a held record is not written over";
  EXPECT_NE(e->c_style.ptr(), held.ptr());
  EXPECT_EQ(e->c_style->width, html::length_v(30, html::unit_type::px));
  EXPECT_EQ(other->c_style->width, html::length_v(30, html::unit_type::px));
}

TEST_F(CssTransition, NothingToAnimatePostsOnlyTheEnd) {
  // Duration 0: the first step already reaches the end, so start answers 0.
  tool::handle<html::style> a = transitioning(html::CSS_WIDTH, 0), b = transitioning(html::CSS_WIDTH, 0);
  a->width = html::length_v(10, html::unit_type::px);
  b->width = html::length_v(30, html::unit_type::px);
  change(a, b);
  EXPECT_EQ(html::find_property_animator(e), nullptr);
  EXPECT_EQ(events(), std::vector<std::string>{"end"});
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
  b->box_shadow = red;
  change(a, b);
  css_std_property_animator* t = html::find_property_animator(e);
  ASSERT_NE(t, nullptr);
  const html::property_ctx& c = t->properties.value(0);
  auto* from = dynamic_cast<html::shadow_def*>(c.from.get_resource());
  ASSERT_NE(from, nullptr);
  EXPECT_EQ(from->offset_x, red->offset_x) << "the copy keeps the geometry";
  EXPECT_EQ(from->color.to_argb().a, 0) << "and is transparent";
  tick_to(50);
  const html::shadow_def* now = e->c_style->box_shadow.ptr();
  ASSERT_NE(now, nullptr);
  const gool::argb half = now->color.to_argb();
  // Premultiplied: the transparent white adds no white to the red.
  EXPECT_EQ(std::vector<int>({half.r, half.g, half.b, half.a}), std::vector<int>({255, 0, 0, 127}));
}

TEST_F(CssTransition, MinWidthFromAutoStartsAtTheWidth) {
  tool::handle<html::style> a = transitioning(html::CSS_MIN_WIDTH, 100), b = transitioning(html::CSS_MIN_WIDTH, 100);
  a->width = html::length_v(40, html::unit_type::px);
  b->min_width = html::length_v(80, html::unit_type::px);
  change(a, b);
  css_std_property_animator* t = html::find_property_animator(e);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(html::length_v(t->properties.value(0).from), html::length_v(40, html::unit_type::px));
}

}  // namespace
