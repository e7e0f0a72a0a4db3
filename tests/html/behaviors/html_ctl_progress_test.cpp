// The "progress" behavior in the headless view: the busy state, the held
// value and the "progress-percent" variable it publishes, from attributes
// and from values set on the element.
#include "engine/html/behaviors/forms/html_ctl_progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/html/base/html_fraction_length.h"
#include "engine/html/dom/html_element_extras.h"
#include "tests/html/behaviors/behavior_page_fixture.h"

namespace {

using namespace html;
using behavior::progress_ctl;

// Each page test builds one progress element, pushes a value into it and checks both what it
// publishes and what it holds. The element is built from attribute text by bar(), which must run
// first because shown() and value() look it up by its id. Values then arrive as attributes,
// through set_value, or through an attribute change reported by hand. The FractionLength test
// needs no page and checks the conversion of a share to a length directly.
class Progress : public dravin_test::BehaviorPage {
 public:
  void SetUp() override { init({behavior::init_progress_behavior}); }
  progress_ctl* bar(const std::string& attrs) {
    make("<progress id=P " + attrs + "></progress>");
    return behavior_of<progress_ctl>("P", "progress");
  }
  // "busy 0.75" style: the busy mark, then the variable in thousandths
  // ("-" when none was published).
  std::string shown() {
    element* e = el("P");
    std::string s = e->has_state(ui_state(STATE_BUSY)) ? "busy " : "";
    const named_value_map* vars = own_style_vars(e, false);
    tool::value pct;
    static const gool::symbol percent("progress-percent");
    if (!vars || !vars->find(percent, pct)) return s + "-";
    // A variable of the wrong type or unit gives "?", which no row expects, so it fails the test
    // instead of passing as a number.
    if (!pct.is_length() || pct.units() != tool::value::sp) return s + "?";
    return s + std::to_string(std::lround(pct.get_double() * 1000));
  }
  double value() {
    tool::value out;
    el("P")->find_behavior(tool::make_slice("progress"))->get_value(*v, el("P"), out);
    // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(out.is_float());
    return out.get_double();
  }
};

TEST_F(Progress, AttributesGiveValueShareAndBusy) {
  // A lone max is enough to clear the busy state. Values are held between 0 and the maximum, which
  // is 1 when absent: value=7 is held as 1 and shows 1000. With both names given, max wins over
  // maxvalue: 1/8 shows 125, not 250.
  struct row {
    const char* attrs;
    const char* shown;
    double value;
  } rows[] = {
      {"", "busy -", progress_ctl::unset_value},
      {"max=10", "0", 0},
      {"value=3 max=4", "750", 3},
      {"value=7", "1000", 1},
      {"value=-5", "0", 0},
      {"value=0.5 max=0", "1000", progress_ctl::least_max},
      {"value=1 maxvalue=4", "250", 1},
      {"value=1 max=8 maxvalue=4", "125", 1},
      {"value=2 max=3", "666", 2},  // truncated thousandths
      {"value=abc max=4", "0", 0},
      {"value=nan max=4", "0", 0},
      {"value=0.5 max=nan", "500", 0.5},  // a maximum that reads as no number is absent
  };
  for (const row& r : rows) {
    ASSERT_TRUE(bar(r.attrs)) << r.attrs;
    EXPECT_EQ(shown(), r.shown) << r.attrs;
    EXPECT_DOUBLE_EQ(value(), r.value) << r.attrs;
  }
}

TEST_F(Progress, ValuesSetOnTheElement) {
  struct row {
    const char* why;
    tool::value val;
    const char* shown;
    double value;
  } rows[] = {
      {"a number", tool::value(0.25), "250", 0.25},
      {"null is busy at 0", tool::value::make_null(), "busy 0", 0},
      {"undefined is busy at 0", tool::value(), "busy 0", 0},
      {"a numeric string", tool::value(tool::ustring(u"0.5")), "500", 0.5},
      {"NaN counts as 0", tool::value(std::nan("")), "0", 0},
      {"beyond the maximum", tool::value(9), "1000", 1},
  };
  for (const row& r : rows) {
    // Starting from 0.1 means a set that did nothing would show "100", which no row expects.
    progress_ctl* p = bar("value=0.1");
    ASSERT_TRUE(p) << r.why;
    EXPECT_TRUE(p->set_value(*v, el("P"), r.val)) << r.why;
    EXPECT_EQ(shown(), r.shown) << r.why;
    EXPECT_DOUBLE_EQ(value(), r.value) << r.why;
  }
}

TEST_F(Progress, BusyClearsWhenAValueComes) {
  progress_ctl* p = bar("max=1");
  p->set_value(*v, el("P"), tool::value::make_null());
  EXPECT_EQ(shown(), "busy 0");
  p->set_value(*v, el("P"), tool::value(0.4));
  EXPECT_EQ(shown(), "400");
}

TEST_F(Progress, ARepeatedValueRefreshesOnce) {
  progress_ctl* p = bar("max=4");
  element* e = el("P");
  // Drops the repaints recorded while the element was built, so only those caused by set_value
  // count.
  v->repaints.clear();
  p->set_value(*v, e, tool::value(2));
  const int once = repaints_of(e);
  EXPECT_GT(once, 0);
  p->set_value(*v, e, tool::value(2));
  // The same number written as a double must also count as unchanged.
  p->set_value(*v, e, tool::value(2.0));
  EXPECT_EQ(repaints_of(e), once);
  EXPECT_EQ(shown(), "500");
}

TEST_F(Progress, OnlyValueAndMaxChangesReattach) {
  progress_ctl* p = bar("value=1 max=4");
  element* e = el("P");
  e->attributes.set(symbol_v(ATTR_VALUE), tool::ustring(u"3"));
  e->attributes.set(symbol_v(ATTR_CLASS), tool::ustring(u"x"));
  // The value attribute already reads 3 here, so a share still at 1/4 shows that a class change
  // does not read it again.
  p->on_attribute_change(*v, e, gool::symbol(ATTR_CLASS));
  EXPECT_EQ(shown(), "250");
  p->on_attribute_change(*v, e, gool::symbol(ATTR_VALUE));
  EXPECT_EQ(shown(), "750");
  e->attributes.set(symbol_v(ATTR_MAX), tool::ustring(u"6"));
  p->on_attribute_change(*v, e, gool::symbol(ATTR_MAX));
  // The value stays 3 from the step before, so the share is 3/6.
  EXPECT_EQ(shown(), "500");
}

TEST(FractionLength, ThousandthsOfAShare) {
  // Thousandths are cut, not rounded: 0.7509 gives 750. NaN gives 0, and a huge share stops at the
  // largest multiple of 1000 that fits a signed 32-bit integer.
  struct row {
    double fraction;
    int thousandths;
  } rows[] = {{0.5, 500}, {1, 1000}, {0.7509, 750}, {0, 0}, {std::nan(""), 0}, {1e12, 2147483000}};
  for (const row& r : rows) {
    const tool::value l = make_fraction_length(r.fraction);
    EXPECT_EQ(l.units(), tool::value::sp) << r.fraction;
    EXPECT_EQ(std::lround(l.get_double() * 1000), r.thousandths) << r.fraction;
  }
}

}  // namespace
