// The element's side of sizing with a test layout object (content of 4000
// square pixels: 100 wide is 40 tall) and a recording view.
#include <gtest/gtest.h>

#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_layout_data.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/layout_stand_in.h"
#include "tests/support/pixel_view.h"
#include "tests/support/report_recorder.h"
#include "tests/support/shown_traces.h"

namespace {

using dravin_test::len;
using dravin_test::own_style;
using html::length_v;

struct ElementSizingTest : ::testing::Test {
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  dravin_test::layout_stand_in* e = dom.keep("e", new dravin_test::layout_stand_in(40, 200, 4000));
  // The tests write through c_style directly, so the element gets a style of its own before each
  // of them starts.
  void SetUp() override { own_style(e); }
};

// set_width and set_height only record the size here and arm the timer; do_delayed_measurement
// lays out the last recorded size and posts the event. The test calls it by hand in place of the
// timer.
TEST_F(ElementSizingTest, TwoWidthsWithinTheDelayArmOneTimerAndPostOneEvent) {
  e->c_style->overflow_y = 3;
  // The flag alone does not put off the layout: with visible overflow the element is still laid
  // out at once, as the next test shows.
  e->flags.bits |= html::EF_DELAY_MEASUREMENT_ALLOWED;
  EXPECT_EQ(e->set_width(&v, 100), 0);
  // 5 is less than the timer's period of 20, so the second width falls into the same wait and
  // replaces the 100 without arming another timer.
  v.clock->advance(5);
  e->set_width(&v, 150);
  EXPECT_EQ(e->set_height(&v, 70), 150);  // recorded; answers the recorded width
  ASSERT_EQ(v.element_timers.size(), 1u);
  EXPECT_EQ(v.element_timers[0].element.ptr(), e);
  EXPECT_EQ(v.element_timers[0].period, 20u);
  EXPECT_EQ(v.element_timers[0].id, 5u);
  EXPECT_EQ(v.element_timers[0].kind, uint32_t(html::INTERNAL_TIMER));
  EXPECT_TRUE(e->widths.empty());  // nothing laid out yet
  EXPECT_TRUE(e->do_delayed_measurement(&v));
  EXPECT_EQ(e->widths, std::vector<int>{150});  // the last width
  EXPECT_EQ(e->heights, std::vector<int>{70});
  EXPECT_FALSE(e->flags.bits & html::EF_DELAYED_MEASUREMENT);
  ASSERT_EQ(v.posted.size(), 1u);
  EXPECT_EQ(v.posted[0]->event_code(), 149u);
  EXPECT_EQ(v.posted[0]->target, e);
  // A second run without a pending measurement is the caller's fault; the
  // steps still run and an equal posted event gives way to the new one.
  dravin_test::report_recorder rec;
  e->do_delayed_measurement(&v);
  EXPECT_EQ(rec.size(), 1u);
  EXPECT_EQ(v.posted.size(), 1u);
}

TEST_F(ElementSizingTest, VisibleOverflowLaysOutAtOnce) {
  e->flags.bits |= html::EF_DELAY_MEASUREMENT_ALLOWED;
  // The answer is the content height, 4000 / 100 = 40, which shows that the layout has already
  // run.
  EXPECT_EQ(e->set_width(&v, 100), 40);
  EXPECT_EQ(v.element_timers.size(), 0);
}

TEST_F(ElementSizingTest, DimensionHookOnlyForANewWidth) {
  e->set_width(&v, 100);
  // The repeated 100 does not reach the hook, so three calls leave two records and the one at
  // index 1 is the 80.
  e->set_width(&v, 100);
  e->set_width(&v, 80);
  ASSERT_EQ(v.dimension_changes.size(), 2u);
  EXPECT_EQ(v.dimension_changes[1].value, 80);
  EXPECT_TRUE(v.dimension_changes[1].is_width);
}

TEST_F(ElementSizingTest, HeightOverrideWins) {
  e->set_size_overrides(new html::size_override_record);
  // The override takes the place of the content height of 40 both in the answer and in the stored
  // dim.y.
  e->size_overrides()->height = 33;
  EXPECT_EQ(e->set_width(&v, 100), 33);
  EXPECT_EQ(e->ldata->dim.y, 33);
  // The width override replaces the 100 asked for before the content is laid out, so the layout
  // sees 60.
  e->size_overrides()->width = 60;
  e->set_width(&v, 100);
  EXPECT_EQ(e->widths.back(), 60);
}

TEST_F(ElementSizingTest, HugeWidthsAreReportedAndUsed) {
  // The traces this test reads on standard error.
  const dravin_test::shown_traces traces;
  // The capture has to start before set_width, which writes the trace.
  testing::internal::CaptureStderr();
  // The trace names the element by its id, so the id is set before the width.
  e->attributes.set(html::ATTR_ID, u"big");
  e->set_width(&v, 20000);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("HUGE! <div["), std::string::npos) << out;
  EXPECT_NE(out.find(" #big>"), std::string::npos) << out;
  // The report does not cap the width: the content is laid out at the full 20000.
  EXPECT_EQ(e->widths.back(), 20000);
}

TEST_F(ElementSizingTest, SizeNotificationsOncePerTurn) {
  v.size_subscribers.insert(e);
  e->set_width(&v, 100);
  e->set_height(&v, 40);
  // This is a second size within the same turn: 100 by 40 gives way to 50 by 80, and notified_dim
  // follows to the last one.
  e->set_width(&v, 50);
  e->set_height(&v, 80);
  EXPECT_EQ(e->ldata->notified_dim, gool::geom::size_t<int>(50, 80));
  EXPECT_TRUE(e->flags.bits & html::EF_SIZE_CHANGE_PENDING);
  e->reset_intrinsics();  // the notifier tells only a valid layout
  // All four content sizes get a value again after the reset, so that the layout counts as valid
  // when the posted functor runs.
  e->ldata->dim_min.x = e->ldata->dim_max.x = 1;
  e->ldata->dim_min.y = e->ldata->dim_max.y = 1;
  // Two size changes end in one functor and one note, and running it takes down the pending flag.
  EXPECT_EQ(v.run_posted_functors(), 1);
  EXPECT_EQ(v.size_notes.size(), 1u);
  EXPECT_FALSE(e->flags.bits & html::EF_SIZE_CHANGE_PENDING);
}

TEST_F(ElementSizingTest, UsedHeight) {
  struct row {
    const char* height;
    const char* min_height;
    const char* max_height;
    int overflow_y;
    int expected;
    const char* why;
  };
  // At the content width 100 the content is 40 tall.
  const row rows[] = {
      {"", "", "", 0, 40, "visible overflow: the content height"},
      {"", "", "", 1, 40, "without a height the content height, clipped or not"},
      {"60px", "", "", 0, 60, "a declared height"},
      {"20px", "", "", 0, 20, "declared even below the content"},
      {"*", "", "", 1, 0, "a share with clipped overflow: the folded frame only"},
      {"*", "25px", "", 1, 25, "raised by min-height"},
      {"*", "", "", 0, 40, "with visible overflow the content height"},
      {"60px", "", "0px", 0, 0, "max-height 0 clamps to nothing"},
      {"60px", "80px", "50px", 0, 80, "min-height over max-height: the minimum wins"},
      {"*", "", "", -1, 40, "a share with overflow none: the content height"},
      {"min-content", "", "30px", 0, 30, "min-content capped by max-height"},
      {"20px", "min-content", "", 0, 40, "min-height min-content raises to the content height"},
      {"60px", "", "50px", 0, 50, "max-height clamps"},
      {"max-content", "", "", 0, 40, "max-content height"},
  };
  // The minimum has the last word: 60px goes down to its maximum of 50 and up again to its minimum
  // of 80. A share depends on the overflow: clipped, it ignores the content and starts at 0,
  // otherwise it keeps the content's 40.
  for (const row& r : rows) {
    html::style& s = own_style(e);
    s.height = len(r.height);
    s.min_height = len(r.min_height);
    s.max_height = len(r.max_height);
    s.overflow_y = r.overflow_y;
    e->ensure_layout(&v);
    // The content height follows from the width, so the width is set before the query: 4000 / 100
    // = 40.
    e->ldata->dim.x = 100;
    // The content height kept from the row before is dropped, so each row measures at the width
    // just set.
    e->reset_intrinsics();
    EXPECT_EQ(e->used_height(&v, {0, 0}), r.expected) << r.why;
  }
}

TEST_F(ElementSizingTest, CellsAndOuterSizes) {
  e->ensure_layout(&v);
  // Borders of 5 + 5 and padding of 2 + 2 put 14 pixels around the box, so an outer width of 100
  // leaves 86.
  e->ldata->outer_border = {5, 5, 5, 5};
  e->ldata->outer_padding = {2, 2, 2, 2};
  e->set_outer_width(&v, 100);
  EXPECT_EQ(e->widths.back(), 86);
  e->c_style->display = 10;
  e->c_style->refresh_layout();
  // With true the cell counts half of each side border, 3 + 2 in place of 5 + 5. With false both
  // count in full and the result is 86 again.
  e->fit_width(&v, 100, true);  // 100 - 2 - 2 - 3 - 2
  EXPECT_EQ(e->widths.back(), 91);
  e->fit_width(&v, 100, false);
  EXPECT_EQ(e->widths.back(), 86);
  // The same 14 pixels come off before the width is stored: 50 - 14 = 36.
  e->store_outer_width(&v, 50, false);
  EXPECT_EQ(e->ldata->dim.x, 36);
  // One half rounds away from zero and the other toward it, so the two add up to the whole border:
  // 3 + 2 = 5 and -3 - 2 = -5.
  EXPECT_EQ(html::half_up(5), 3);
  EXPECT_EQ(html::half_down(5), 2);
  EXPECT_EQ(html::half_up(-5), -3);
  EXPECT_EQ(html::half_down(-5), -2);
}

TEST_F(ElementSizingTest, ContentAlignment) {
  e->ensure_layout(&v);
  html::layout_data& d = *e->ldata;
  // The spare height is 100 - 40 = 60. Alignment moves the content down through a negative scroll
  // position: 2 takes half of the spare height, -30, and 3 takes all of it, -60.
  d.layout_dim = {200, 100};
  d.dim_min.y = 40;
  e->c_style->content_vertical_align = 2;
  e->c_style->refresh_layout();
  EXPECT_TRUE(e->align_content_vertically(&v));
  EXPECT_EQ(d.scroll_pos.y, -30);
  e->c_style->content_vertical_align = 3;
  e->c_style->refresh_layout();
  e->align_content_vertically(&v);
  EXPECT_EQ(d.scroll_pos.y, -60);
  // Wider content than the client box, centred.
  d.dim.x = 200;
  // Content 300 wide runs 100 over the box of 200, and centring scrolls by half of that. The
  // position is positive because the content is larger than the box, not smaller as in the
  // vertical case.
  d.dim_min.x = 300;
  e->c_style->horizontal_align = 2;
  e->c_style->refresh_layout();
  EXPECT_TRUE(e->align_overflow_horizontally(&v));
  EXPECT_EQ(d.scroll_pos.x, 50);
  // With this overflow the call declines and sets the position back to 0, so the 50 from before
  // does not stay behind.
  e->c_style->overflow_x = 3;
  e->c_style->refresh_layout();
  EXPECT_FALSE(e->align_overflow_horizontally(&v));
  EXPECT_EQ(d.scroll_pos.x, 0);
}

TEST(StyleAlignment, HorizontalContentAlignment) {
  struct row {
    int align, direction, mapping, expected;
  };
  // 6 resolves opposite to 5: to 1 under rtl and to 3 otherwise. 2 stays 2 even under rtl.
  const row rows[] = {
      {5, 1, 0, 3},  // start under rtl is the right side
      {1, 0, 3, 3},  // left under the "left-to-right" mapping mirrors
      {1, 0, 0, 1}, {2, 1, 0, 2}, {6, 1, 0, 1}, {6, 0, 0, 3}, {0, 1, 0, 3}, {4, 0, 0, 1},
  };
  for (const row& r : rows) {
    tool::handle<html::style> s = new html::style;
    s->horizontal_align = r.align;
    s->direction = r.direction;
    // A mapping of 0 in a row means that the style's mapping is left unset, not that 0 is written
    // to it.
    if (r.mapping) s->mapping = r.mapping;
    EXPECT_EQ(s->horizontal_content_alignment(), r.expected) << r.align << " " << r.direction;
  }
}

}  // namespace
