// Asking for an element's style with the measurement of large scrollable
// subtrees moved to the 20 ms internal element timer.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/input_fixture.h"

namespace {

using dravin_test::InputFixture;

std::string children(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "<p>" + std::to_string(i) + "</p>";
  return out;
}

class DelayedMeasurement : public InputFixture {
 public:
  bool delayed(const char* id) { return (el(id)->flags.bits & html::EF_DELAYED_MEASUREMENT) != 0; }
  int timers_of(const char* id) {
    int n = 0;
    for (const auto& t : v->element_timers)
      if (t.element.ptr() == el(id) && t.id == 5 && t.kind == uint32_t(html::INTERNAL_TIMER)) ++n;
    return n;
  }
};

TEST_F(DelayedMeasurement, LargeScrollableContainersWait) {
  const struct {
    const char* why;
    const char* overflow;
    int count;
    bool waits;
  } rows[] = {
      {"eight children are measured at once", "auto", 8, false},
      {"nine children wait", "auto", 9, true},
      {"scroll waits", "scroll", 9, true},
      {"hidden never waits", "hidden", 30, false},
      {"visible never waits", "visible", 30, false},
  };
  for (const auto& r : rows) {
    show(std::string("<div id=top><div id=box style='overflow:") + r.overflow + "'>" + children(r.count) +
         "</div></div>");
    EXPECT_EQ(el("top")->request_style_or_delay(v, 0), r.waits) << r.why;
    EXPECT_EQ(delayed("box"), r.waits) << r.why;
    EXPECT_EQ(timers_of("box"), r.waits ? 1 : 0) << r.why;
    TearDown();
  }
}

// The element itself and two levels below it are searched, every child of
// each level; a fourth level is not.
TEST_F(DelayedMeasurement, ThreeLevelsAndEveryChild) {
  const std::string big = children(9);
  show(
      "<div id=a>"
      "<div id=b1><div id=c1 style='overflow:auto'>" +
      big +
      "</div></div>"
      "<div id=b2><div id=c2 style='overflow:auto'>" +
      big +
      "</div></div>"
      "<div id=b3><div><div id=d style='overflow:auto'>" +
      big +
      "</div></div></div>"
      "</div>");
  EXPECT_TRUE(el("a")->request_style_or_delay(v, 0));
  EXPECT_TRUE(delayed("c1"));
  EXPECT_TRUE(delayed("c2")) << "the search goes on past the first child that waits";
  EXPECT_FALSE(delayed("d")) << "a fourth level";
  EXPECT_TRUE(el("b3")->request_style_or_delay(v, 0));
  EXPECT_TRUE(delayed("d")) << "from b3, d is the third level";
}

// A pending measurement neither re-arms its timer nor searches below it;
// the timer comes due only when the clock passes 20 ms.
TEST_F(DelayedMeasurement, PendingIsNotArmedAgainAndFiresAfter20Ms) {
  show("<div id=box style='overflow:auto'>" + children(9) + "<div id=inner style='overflow:auto'>" + children(9) +
       "</div></div>");
  ASSERT_TRUE(el("box")->request_style_or_delay(v, 0));
  EXPECT_FALSE(delayed("inner"));
  advance(15);
  EXPECT_FALSE(el("box")->request_style_or_delay(v, 0));
  EXPECT_FALSE(delayed("inner")) << "the pending element's children are not searched";
  EXPECT_EQ(timers_of("box"), 1);
  advance(4);
  EXPECT_TRUE(delayed("box")) << "19 ms: the first arming still stands";
  advance(1);
  EXPECT_FALSE(delayed("box"));
}

}  // namespace
