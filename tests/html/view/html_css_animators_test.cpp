// The style-driven animators: their identities, finding them in the
// element's chain, the keyframe animator's script face, the decision a style
// change makes about them, and the scrollbar classes' fixed answers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/html/layout/html_scrollbar.h"
#include "engine/html/layout/html_scrollbar_indicator.h"
#include "engine/html/style/html_easing.h"
#include "engine/html/style/html_style_parts.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_css_animators.h"
#include "engine/tool/tl_error.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using html::css_std_animate_animator;
using html::css_std_property_animator;
using html::effect_animator;

// Records which animators the decision starts and stops. (Nothing steps
// them yet: a start answers no first delay and the view detaches the
// animator again at once; that stop is not the decision's and is not
// recorded.)
class recording_view : public dravin_test::test_view {
 public:
  bool start_animation(html::element* e, html::animation* a, const html::style* cur, const html::style* prev) override {
    log.push_back(std::string("start ") + a->name());
    // The flag marks the stretch in which the view may detach the animator by itself. The start is
    // logged before the base call, so it stands ahead of whatever that call leads to.
    starting = true;
    const bool ok = test_view::start_animation(e, a, cur, prev);
    starting = false;
    return ok;
  }
  void stop_animation(html::element* e, html::animation* a) override {
    // A null animator asks for the whole chain and is logged as "all". The base call is made in
    // either case; the flag affects the log alone.
    if (!starting) log.push_back(std::string("stop ") + (a ? a->name() : "all"));
    test_view::stop_animation(e, a);
  }
  std::vector<std::string> log;
  bool starting = false;
};

struct CssAnimators : ::testing::Test {
  dravin_test::dom_fixture dom;
  tool::handle<recording_view> v = new recording_view;
  tool::handle<html::document> doc;
  html::element* e = nullptr;

  void SetUp() override {
    doc = dravin_test::parse("<div id=e></div>");
    v->set_doc(doc);
    e = doc->find_by_id(u"e");
  }
  void TearDown() override {
    // Several tests hang animators on the element directly, so the chain is emptied here before
    // the timers and the document go.
    e->set_animations(nullptr);
    v->kill_all_element_timers();
    v->set_doc(nullptr);
    doc->set_view(nullptr);
  }
  static tool::handle<html::style> animated(const char* name, int duration) {
    tool::handle<html::style> s(new html::style());
    s->animation_name = tool::string(name);
    // A negative duration leaves the field unset. Zero is written as a real value, since the tests
    // tell a duration of 0 from a positive one.
    if (duration >= 0) s->animation_duration = duration;
    return s;
  }
  // One style change from `before` to `after` with the change kind.
  std::vector<std::string> change(html::style* before, html::style* after, int kind) {
    v->log.clear();
    // The decision gets just the old style as an argument, so the new one must be on the element
    // before the call. The tests pass kind 2 for a repaint-only change and 4 for another kind.
    e->c_style = after;
    v->start_style_animations(e, before, kind);
    return v->log;
  }
};

TEST_F(CssAnimators, Identities) {
  tool::handle<css_std_property_animator> t(new css_std_property_animator(nullptr, nullptr));
  tool::handle<css_std_animate_animator> k(new css_std_animate_animator());
  tool::handle<effect_animator> fx(new effect_animator());
  // The worker is a class of its own but must answer the same name, class name and event code as
  // effect_animator, so that a search by class finds it as well.
  tool::handle<effect_animator> worker(new html::effect_animator_worker());
  tool::handle<html::animation> base(new html::animation());
  struct {
    html::animation* a;
    const char* name;
    const char* class_name;
    uint32_t event;
    bool has_asset;
  } rows[] = {
      {t, "transition", "css_std_property_animator", 161, false},
      {k, "animation", "css_std_animation_animator", 160, true},
      {fx, "effectAnimation", "effect_animator", 160, false},
      {worker, "effectAnimation", "effect_animator", 160, false},
      {base, "unknown", "html::animation", 160, false},
  };
  for (const auto& r : rows) {
    EXPECT_STREQ(r.a->name(), r.name);
    // The class name is a slice with a start and a length, so the string is built from both and
    // does not count on a terminating zero.
    EXPECT_EQ(std::string(r.a->class_name().start, r.a->class_name().length), r.class_name) << r.name;
    EXPECT_EQ(r.a->event_code(), r.event) << r.name;
    EXPECT_EQ(r.a->get_asset() != nullptr, r.has_asset) << r.name;
  }
  EXPECT_TRUE(worker->is_of_type(effect_animator::class_id()));
  EXPECT_FALSE(t->is_composite());
}

TEST_F(CssAnimators, FoundByClassInEitherOrder) {
  EXPECT_EQ(html::find_property_animator(e), nullptr);
  EXPECT_EQ(html::find_keyframes_animator(e), nullptr);
  tool::handle<css_std_property_animator> t(new css_std_property_animator(nullptr, nullptr));
  tool::handle<css_std_animate_animator> k(new css_std_animate_animator());
  for (bool transition_first : {true, false}) {
    // The two handles have different types, so one branch is cast to the base pointer to give the
    // conditional expression a common type.
    html::animation* first = transition_first ? static_cast<html::animation*>(t) : k;
    html::animation* second = transition_first ? static_cast<html::animation*>(k) : t;
    first->next = second;
    // In the second round the order is reversed while the old link of the first round still
    // stands, so for a moment the two point at each other. Clearing this link breaks the ring;
    // otherwise the search for the absent effect animator would not come to an end.
    second->next = nullptr;
    e->set_animations(first);
    EXPECT_EQ(html::find_property_animator(e), t.ptr());
    EXPECT_EQ(html::find_keyframes_animator(e), k.ptr());
    EXPECT_EQ(html::find_effect_animator(e), nullptr);
  }
  t->next = nullptr;
  k->next = nullptr;
}

// A transition that shows no picture of its own answers the next
// animator's, and nothing at the end of the chain.
TEST_F(CssAnimators, TransitionImagesComeFromTheChain) {
  struct picture_animation : html::animation {
    // The animation's own address stands in for an image. It is only compared, and must not be
    // used as a real image.
    gool::image* fore_image() override { return reinterpret_cast<gool::image*>(this); }
  };
  tool::handle<css_std_property_animator> t(new css_std_property_animator(nullptr, nullptr));
  EXPECT_EQ(t->fore_image(), nullptr);
  EXPECT_EQ(t->back_image(), nullptr);
  tool::handle<picture_animation> p(new picture_animation());
  t->next = p;
  EXPECT_EQ(t->fore_image(), reinterpret_cast<gool::image*>(p.ptr()));
  // The picture animation overrides the fore image alone, so the request for a back image passes
  // through it and ends with null.
  EXPECT_EQ(t->back_image(), nullptr);
  t->next = nullptr;
}

TEST_F(CssAnimators, KeyframeDecisions) {
  using log = std::vector<std::string>;
  tool::handle<html::style> none(new html::style());
  tool::handle<html::style> a1 = animated("a", 1000), a2 = animated("a", 2000), b = animated("b", 1000);
  tool::handle<html::style> a0 = animated("a", 0);
  EXPECT_EQ(change(none, a1, 4), log{"start animation"}) << "a new animation starts";
  EXPECT_EQ(change(a1, a2, 4), log{}) << "only the duration changed: no restart";
  // The animation started for an earlier case was detached at once for want of a first delay. That
  // is why a new name logs a start here and no stop.
  EXPECT_EQ(change(a1, b, 4), log({"start animation"})) << "another name (no running one to stop)";
  EXPECT_EQ(change(a1, a0, 4), log{}) << "duration 0 stops a running one; none runs";
  // With a running keyframe animator in the chain, the stops are seen.
  tool::handle<css_std_animate_animator> running(new css_std_animate_animator());
  e->set_animations(running);
  EXPECT_EQ(change(a1, none, 4), log{"stop animation"}) << "the name removed";
  // The case before stopped the animator and took it out of the chain, so it is put back. The next
  // result also fixes the order: the old one stops before the new one starts.
  e->set_animations(running);
  EXPECT_EQ(change(a1, b, 4), log({"stop animation", "start animation"})) << "restarted under its new name";
}

TEST_F(CssAnimators, AnEffectTakesARepaintOnlyChange) {
  using log = std::vector<std::string>;
  tool::handle<html::style> before = animated("a", 1000);
  tool::handle<html::style> after = animated("b", 1000);
  after->transition_effect = new html::animated_effect();
  after->transition_effect->effect = 1;
  // The name changes from "a" to "b" as well, yet with kind 2 the effect is the one thing started.
  // The same pair of styles with kind 4 starts the keyframes and leaves the effect out.
  EXPECT_EQ(change(before, after, 2), log{"start effectAnimation"}) << "nothing else for this change";
  EXPECT_EQ(change(before, after, 4), log({"start animation"})) << "another kind: the keyframes decide";
}

TEST_F(CssAnimators, TransitionDecisions) {
  using log = std::vector<std::string>;
  // Builds a style that has a transition of 100 on the width and the given width itself, so a test
  // can change the definition and the value separately.
  auto transitioning = [](int width) {
    tool::handle<html::style> s(new html::style());
    html::transition_item item;
    item.property = html::CSS_WIDTH;
    item.duration = 100;
    item.out_timing = html::ease::transition_default();
    s->add_transition(item);
    s->width = html::length_v(width, html::unit_type::px);
    return s;
  };
  tool::handle<html::style> plain(new html::style());
  plain->width = html::length_v(10, html::unit_type::px);
  // Both widths are 10. The transition is new but has nothing to animate, so nothing starts; going
  // from 10 to 20 in the next case does start one.
  EXPECT_EQ(change(plain, transitioning(10), 4), log{}) << "a definition added, no transitioned property changed";
  EXPECT_EQ(change(transitioning(10), transitioning(20), 4), log{"start transition"}) << "the width changed";
  tool::handle<css_std_property_animator> running(new css_std_property_animator(nullptr, nullptr));
  e->set_animations(running);
  EXPECT_EQ(change(transitioning(10), transitioning(20), 4), log({"stop transition", "start transition"}));
  e->set_animations(running);
  // The width stays 10 here, so the stop is caused by the missing definition and not by a changed
  // value. The animator is attached again first because the case before stopped it.
  EXPECT_EQ(change(transitioning(10), plain, 4), log{"stop transition"}) << "the definition removed";
  // An effect on a repaint-only change leaves the transitions alone.
  tool::handle<html::style> effect = transitioning(20);
  effect->transition_effect = new html::animated_effect();
  effect->transition_effect->effect = 1;
  // The width goes from 10 to 20, which with kind 4 starts a transition. With kind 2 the effect is
  // started instead.
  EXPECT_EQ(change(transitioning(10), effect, 2), log{"start effectAnimation"});
}

// A keyframe animator whose operations fail.
struct failing_animator : css_std_animate_animator {
  // Throws a standard exception on purpose. The script call further down must deliver it as a
  // tool::error with the same message.
  bool cancel() override { throw std::runtime_error("cannot cancel"); }
  int current_time() const override { throw std::runtime_error("no clock"); }
};

TEST_F(CssAnimators, ScriptFace) {
  tool::handle<css_std_animate_animator> k(new css_std_animate_animator());
  vom_asset_t* asset = k->get_asset();
  ASSERT_TRUE(asset);
  const vom_passport_t* pp = asset->isa->asset_get_passport(asset);
  ASSERT_TRUE(pp);
  // The second passport comes from a temporary object, so equal pointers show that the table is
  // shared and does not belong to one animator.
  EXPECT_EQ(pp, css_std_animate_animator().asset_get_passport()) << "one passport for all";
  // The calls below pick entries by position: method 0 is "cancel", method 3 is "pause" and
  // property 0 reads the current time. Reordering the passport changes what they test.
  ASSERT_EQ(pp->n_methods, 5u);
  ASSERT_EQ(pp->n_properties, 2u);
  for (uint32_t i = 0; i < pp->n_methods; ++i) EXPECT_EQ(pp->methods[i].params, 0u);
  for (uint32_t i = 0; i < pp->n_properties; ++i) {
    EXPECT_EQ(pp->properties[i].kind, uint32_t(VOM_PROP_ACCESSOR));
    EXPECT_EQ(pp->properties[i].u.accessor.setter, nullptr) << "read-only";
  }
  // Without an element every method answers false.
  for (uint32_t i = 0; i < pp->n_methods; ++i) {
    tool::value out;
    // The 1 returned here is separate from the script's answer, which is written to `out`. A
    // method that can do nothing still returns 1 and answers false.
    EXPECT_EQ(pp->methods[i].func(asset, 0, nullptr, reinterpret_cast<dv_value*>(&out)), 1);
    // The type is checked as well, so a value that was left unset does not pass for false.
    EXPECT_TRUE(out.is_bool() && !out.get_bool()) << i;
  }
  // With a live element in a view, "cancel" stops it there and answers
  // true; "pause" still answers false.
  k->element_ = e;
  // "cancel" needs both parts: the element tells the animator where it runs, and the chain is what
  // it must be removed from. An empty chain afterwards proves that the stop reached the view.
  e->set_animations(k);
  tool::value out;
  pp->methods[0].func(asset, 0, nullptr, reinterpret_cast<dv_value*>(&out));
  EXPECT_TRUE(out.get_bool());
  EXPECT_EQ(e->animations(), nullptr);
  pp->methods[3].func(asset, 0, nullptr, reinterpret_cast<dv_value*>(&out));
  EXPECT_FALSE(out.get_bool());
  // The asset interface answers its one name only.
  void* got = nullptr;
  EXPECT_FALSE(asset->isa->asset_get_interface(asset, "other", &got));
  // A refused name must leave the result null, not merely answer false.
  EXPECT_EQ(got, nullptr);
  EXPECT_TRUE(asset->isa->asset_get_interface(asset, VOM_ASSET_INTERFACE, &got));
  EXPECT_EQ(got, asset);
  asset->isa->asset_release(asset);

  // A failing operation is a script error carrying its message.
  tool::handle<failing_animator> f(new failing_animator());
  vom_asset_t* fa = f->get_asset();
  try {
    // The passport was fetched from another animator but is used with this asset. The entry must
    // therefore act on the asset it is given and reach the overridden cancel.
    pp->methods[0].func(fa, 0, nullptr, reinterpret_cast<dv_value*>(&out));
    // Reached when the call returns normally. Without it the test would pass even if the error
    // were swallowed.
    ADD_FAILURE() << "no error";
  } catch (const tool::error& err) {
    EXPECT_STREQ(err.what(), "cannot cancel");
  }
  try {
    pp->properties[0].u.accessor.getter(fa, reinterpret_cast<dv_value*>(&out));
    ADD_FAILURE() << "no error";
  } catch (const tool::error& err) {
    EXPECT_STREQ(err.what(), "no clock");
  }
}

TEST(ScrollbarAnswers, FixedDefaults) {
  struct external_bar : html::scrollbar {
    // Nothing but is_external is overridden, yet the table expects takes_space to turn false too,
    // so that answer has to depend on this one.
    bool is_external() const override { return true; }
  };
  html::scrollbar plain;
  html::scrollbar_indicator indicator;
  external_bar external;
  struct {
    const html::scrollbar* bar;
    bool takes_space, is_indicator, is_external;
    const char* what;
  } rows[] = {
      {&plain, true, false, false, "a built-in bar"},
      {&indicator, false, true, false, "the overlay indicator"},
      {&external, false, false, true, "a bar of its own element"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(r.bar->takes_space(), r.takes_space) << r.what;
    EXPECT_EQ(r.bar->is_indicator(), r.is_indicator) << r.what;
    EXPECT_EQ(r.bar->is_external(), r.is_external) << r.what;
  }
  // The base bar answers false for each of these timer kinds, and does so with a null view and
  // element.
  for (uint32_t kind : {0u, 3u, 8u, 9u}) EXPECT_FALSE(plain.on_timer(nullptr, nullptr, kind));
  plain.set_box(gool::geom::rect_t<int>(1, 2, 11, 7));
  // The expected size is read back from the box and not written as numbers, so this checks that
  // the two agree, not what width the rectangle has.
  EXPECT_EQ(plain.box_size().x, plain.get_box().width());
  EXPECT_EQ(plain.box_size().y, plain.get_box().height());
}

}  // namespace
