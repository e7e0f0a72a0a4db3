// Transitions as declarations set them: the shorthand table, times and
// easings of one transition, comma lists, effects and their pool, and the
// names that add nothing.
#include "engine/html/style/html_transitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_easing.h"
#include "engine/html/style/html_style_getter.h"
#include "tests/support/css_fixture.h"
#include "tests/support/markup_support.h"

namespace {

using html::transition_def;

// Splits at single spaces. For the last word find gives npos, which min turns into the length; at
// then goes one past the end and the loop stops. An empty text gives no words, and two spaces in a
// row would give an empty word.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}
using html::transition_item;

class Transitions : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests use p without a check. p
  // is a plain pointer to an element of doc, so doc has to be held as long as p is used.
  void SetUp() override {
    doc = dravin_test::parse("<p id=p>x</p>");
    p = doc->find_by_id(tool::ustring(u"p"));
    ASSERT_TRUE(p);
  }
  // Each call starts from a new style record, so nothing carries over between calls. Several
  // declarations in one text are applied to the same record in order.
  tool::handle<html::style> styled(const std::string& text) {
    tool::handle<html::style> s = new html::style;
    dravin_test::declare_inline(doc, p, *s, text);
    return s;
  }
  // The transitions as "name:duration+delay" in storage order.
  static std::string items(const html::style& s) {
    // No definition at all gives "unset", while a definition without items, as after none, gives
    // an empty text.
    if (!s.transitions) return "unset";
    std::string out;
    for (int i = 0; i < s.transitions->items.size(); ++i) {
      const transition_item& it = s.transitions->items.value(i);
      out += (out.empty() ? "" : " ") + std::string(html::css_prop_name(it.property).c_str()) + ":" +
             std::to_string(it.duration) + "+" + std::to_string(it.delay);
    }
    return out;
  }

  dravin_test::diagnostics quiet;
  tool::handle<html::document> doc;
  html::element* p = nullptr;
};

TEST_F(Transitions, ShorthandsStandForTheirLonghands) {
  struct row {
    const char* property;
    bool shorthand;
    const char* longhands;
  };
  const row rows[] = {
      {"border", true,
       "border-bottom-color border-bottom-width border-left-color border-left-width border-right-color "
       "border-right-width border-top-color border-top-width"},
      {"font", true, "font-size line-height color"},
      {"margin-left", false, "margin-left"},
      {"border-style", false, "border-style"},
      {"outline", true, "outline-width outline-offset outline-color outline-style"},
      {"border-radius", true,
       "border-top-left-radius-x border-top-left-radius-y border-top-right-radius-x border-top-right-radius-y "
       "border-bottom-right-radius-x border-bottom-right-radius-y border-bottom-left-radius-x "
       "border-bottom-left-radius-y"},
      {"background", true,
       "background-position-top background-position-left background-position-right background-position-bottom "
       "background-gradient background-image background-color"},
      {"foreground-size", true, "foreground-width foreground-height"},
      {"transform-origin", true, "transform-origin-x transform-origin-y"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.property);
    std::string seen;
    // The callback runs for each longhand, and the order counts because the names are joined
    // before they are compared. A property that is no shorthand is still reported, as itself, but
    // the result is false: margin-left yields just margin-left.
    const bool expanded = html::transition_longhands(html::css_prop_find(r.property).val(), [&](int id) {
      seen += (seen.empty() ? "" : " ") + std::string(html::css_prop_name(id).c_str());
    });
    EXPECT_EQ(expanded, r.shorthand);
    EXPECT_EQ(seen, r.longhands);
    // A declared transition stores one item per longhand, none per shorthand.
    std::string want;
    for (const std::string& name : words(r.longhands)) want += (want.empty() ? "" : " ") + name + ":1000+0";
    // Ties the expansion to the reader of declarations: "transition: outline 1s" has to store four
    // items of 1000 ms, in the same order as the callback saw them.
    tool::handle<html::style> s = styled(std::string("transition: ") + r.property + " 1s");
    EXPECT_EQ(items(*s), want);
  }
}

TEST_F(Transitions, OneTransitionsTimesAndEasing) {
  struct row {
    const char* text;
    const char* items;
    const char* easing;  // the name whose curve the items play; "" none
  };
  // The first time is the duration and the last of the others is the delay, so 1s 2s 3s gives 1000
  // and 3000. A later easing replaces an earlier one, and quad-out is used when there is none.
  // 9999999s would be 9999999000 ms and stops at the largest 32-bit count.
  const row rows[] = {
      {"width 1s", "width:1000+0", "quad-out"},
      {"width 300ms 100ms linear", "width:300+100", "linear"},
      {"width 1s 2s 3s", "width:1000+3000", "quad-out"},
      {"width 1.0005s", "width:1000+0", "quad-out"},
      {"width linear 1s bounce-out", "width:1000+0", "bounce-out"},
      {"width 1s cubic-bezier(0.42, 0, 0.58, 1)", "width:1000+0", ""},
      {"width", "width:0+0", "quad-out"},
      // times that are no count of milliseconds: negative 0, huge the most
      {"width -1s -5ms", "width:0+0", "quad-out"},
      {"width 9999999s", "width:4294967295+0", "quad-out"},
      // "direction" is a property like another
      {"direction 1s", "direction:1000+0", "quad-out"},
      // dropped: an easing that is none or names no curve; "transition"
      // itself; a name that is no property
      {"width 1s none", "", ""},
      {"width 1s wobble", "", ""},
      {"transition 1s", "", ""},
      {"nosuchprop 1s", "", ""},
      {"3s width", "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    // The count is taken before and compared after, since reading an unknown name such as
    // nosuchprop must not register it as a property.
    const int registered = html::css_prop_count();
    tool::handle<html::style> s = styled(std::string("transition: ") + r.text);
    EXPECT_EQ(html::css_prop_count(), registered);
    EXPECT_EQ(items(*s), *r.items ? std::string(r.items) : std::string("unset"));
    EXPECT_FALSE(s->transition_effect);
    // Rows with an empty easing stop here: they either store nothing or, for the cubic-bezier,
    // have no name to compare with.
    if (*r.easing) {
      ASSERT_TRUE(s->transitions);
      EXPECT_TRUE(s->transitions->items.value(0).timing ==
                  html::ease::parse(tool::value(tool::ustring(tool::string(r.easing)))));
    }
  }
  EXPECT_TRUE(html::css_prop_find("nosuchprop").is_undefined());
}

TEST_F(Transitions, CommaListsAndNone) {
  // Entries of a list stand by themselves: height is dropped because of its none, without harm to
  // the others. blend names an effect, and in this list it leaves neither an item nor an effect.
  tool::handle<html::style> s = styled("transition: opacity 1s, width 2s 1s, blend 1s, height 1s none");
  EXPECT_EQ(items(*s), "opacity:1000+0 width:2000+1000");
  EXPECT_FALSE(s->transition_effect);
  // "none" is the one shared empty definition, not an unset one
  tool::handle<html::style> none = styled("transition: none");
  EXPECT_EQ(none->transitions.ptr(), transition_def::none_instance());
  EXPECT_EQ(none->transitions->items.size(), 0);
  // a later declaration starts again
  tool::handle<html::style> again = styled("transition: width 1s; transition: height 2s");
  EXPECT_EQ(items(*again), "height:2000+0");
  // a transition after none gets a definition of its own
  tool::handle<html::style> after = styled("transition: none; transition: width 1s");
  EXPECT_NE(after->transitions.ptr(), transition_def::none_instance());
  // Records that say none share this one definition, so an item written into it would show up in
  // all of them. The width above must therefore have gone elsewhere.
  EXPECT_EQ(transition_def::none_instance()->items.size(), 0);
}

TEST_F(Transitions, EffectsArePooledOnce) {
  tool::handle<html::style> a = styled("transition: blend 400ms");
  ASSERT_TRUE(a->transition_effect);
  EXPECT_FALSE(a->transitions);
  EXPECT_EQ(a->transition_effect->effect, 1);
  EXPECT_EQ(a->transition_effect->duration, 400u);
  EXPECT_EQ(a->transition_effect->out_duration, 400);
  EXPECT_TRUE(a->transition_effect->out_timing == html::ease::transition_default());
  // Leaving out the easing means quad-out, so this describes the same effect as the first
  // declaration, and the pool has to give back the very same object, not just an equal one.
  tool::handle<html::style> b = styled("transition: blend 400ms quad-out");
  EXPECT_EQ(b->transition_effect.ptr(), a->transition_effect.ptr());
  tool::handle<html::style> other = styled("transition: scroll-right 400ms");
  ASSERT_TRUE(other->transition_effect);
  EXPECT_EQ(other->transition_effect->effect, 18);
  EXPECT_NE(other->transition_effect.ptr(), a->transition_effect.ptr());
  // names are exact
  EXPECT_FALSE(styled("transition: Blend 1s")->transition_effect);
  int32_t code = 0;
  EXPECT_TRUE(html::effect_code_from_name("slide-over-left", code));
  EXPECT_EQ(code, 9);
  // A failed lookup leaves code alone, so it still holds 9. The word slide is only the beginning
  // of a name and does not match.
  EXPECT_FALSE(html::effect_code_from_name("slide", code));
  EXPECT_EQ(code, 9);
}

TEST_F(Transitions, AddingNeedsAnEasingAndCopiesASharedDefinition) {
  tool::handle<html::style> s = new html::style;
  transition_item item;
  item.property = html::CSS_WIDTH;
  item.duration = 5;
  // An item without out_timing is refused, and no empty definition is left behind: transitions
  // stays null.
  EXPECT_FALSE(s->add_transition(item));
  EXPECT_FALSE(s->transitions);
  item.out_timing = html::ease::transition_default();
  EXPECT_TRUE(s->add_transition(item));
  EXPECT_EQ(items(*s), "width:5+0");
  // a record holding the same definition keeps it as it was
  tool::handle<html::style> copy = new html::style;
  // assign shares the definition instead of copying it. The add that follows has to give copy a
  // definition of its own first, or s would gain the height item as well.
  copy->assign(*s);
  ASSERT_EQ(copy->transitions.ptr(), s->transitions.ptr());
  item.property = html::CSS_HEIGHT;
  EXPECT_TRUE(copy->add_transition(item));
  EXPECT_EQ(items(*copy), "width:5+0 height:5+0");
  EXPECT_EQ(items(*s), "width:5+0");
  // the same id replaces its item
  item.property = html::CSS_WIDTH;
  item.duration = 7;
  // The item is replaced where it stands, so width stays ahead of height.
  EXPECT_TRUE(copy->add_transition(item));
  EXPECT_EQ(items(*copy), "width:7+0 height:5+0");
}

TEST_F(Transitions, LonghandMembersReadBack) {
  struct row {
    const char* text;
    int id;
    const char* read;
  };
  // Transition times read back as seconds with their unit, animation times as plain milliseconds.
  // One property reads as a bare word, two as a list of lists. In the animation shorthand the
  // second time is the delay and a third does not change it, whereas in the transition shorthand
  // the last one wins. An animation duration without a unit sets nothing, and a negative one gives
  // 0.
  const row rows[] = {
      {"transition-duration: 1s; transition-property: opacity", html::CSS_TRANSITION_DURATION, "1s"},
      {"transition-duration: 1s; transition-property: opacity", html::CSS_TRANSITION_PROPERTY, "opacity"},
      {"transition-property: opacity, width", html::CSS_TRANSITION_PROPERTY, "[[\"opacity\"],[\"width\"]]"},
      {"transition-timing-function: linear", html::CSS_TRANSITION_TIMING_FUNCTION, "linear"},
      {"transition-delay: 250ms", html::CSS_TRANSITION_DELAY, "0.25s"},
      {"animation: spin 2s 1s infinite", html::CSS_ANIMATION_DURATION, "2000"},
      {"animation: spin 2s 1s infinite", html::CSS_ANIMATION_DELAY, "1000"},
      {"animation: 1s 2s 3s", html::CSS_ANIMATION_DELAY, "2000"},
      {"animation: spin 2s 1s infinite", html::CSS_ANIMATION_NAME, "spin"},
      {"animation-duration: 100", html::CSS_ANIMATION_DURATION, ""},
      {"animation-duration: -3s", html::CSS_ANIMATION_DURATION, "0"},
      {"animation: slide 1s alternate both", html::CSS_ANIMATION_DIRECTION, "alternate"},
      {"animation: slide 1s alternate both", html::CSS_ANIMATION_FILL_MODE, "both"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.text) + " / " + html::css_prop_name(r.id).c_str());
    tool::handle<html::style> s = styled(r.text);
    tool::value out;
    html::get_style_property(s, out, uint32_t(r.id));
    EXPECT_EQ(std::string(tool::string(out.to_string()).c_str()), r.read);
  }
  // the two members combine into one definition
  tool::handle<html::style> s = styled("transition-duration: 1s; transition-property: opacity");
  // The second declaration adds its member to the definition that the first one made, so both
  // members are defined at the end.
  ASSERT_TRUE(s->transitions);
  EXPECT_TRUE(s->transitions->duration.is_defined());
  EXPECT_TRUE(s->transitions->property.is_defined());
  EXPECT_EQ(s->animation_iteration_count._v, 0);
  EXPECT_EQ(styled("animation: spin 2s 1s infinite")->animation_iteration_count._v, html::infinite_count());
}

TEST(TransitionTimes, MillisecondsSaturate) {
  // Converting a NaN or a double outside the range of uint32_t is undefined in C++, so such inputs
  // need fixed results: 0 for negative numbers and NaN, the maximum for huge ones. The half
  // millisecond of 1000.5 is dropped.
  EXPECT_EQ(html::milliseconds_of(1.0005), 1000u);
  EXPECT_EQ(html::milliseconds_of(-2), 0u);
  EXPECT_EQ(html::milliseconds_of(std::nan("")), 0u);
  EXPECT_EQ(html::milliseconds_of(1e300), UINT32_MAX);
  EXPECT_EQ(html::milliseconds_of(INFINITY), UINT32_MAX);
}

}  // namespace
