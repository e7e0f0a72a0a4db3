// Where a block stands in a line: its inline metrics and its baseline,
// on an owner holding three blocks stacked at 0, 30 and 60, each 100 x 20
// with a margin of 5.
#include <gtest/gtest.h>

#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_block.h"
#include "tests/support/floats_fixture.h"

namespace {

using dravin_test::own_style;

struct BlockMetricsTest : ::testing::Test {
  dravin_test::floats_fixture f{100};
  tool::handle<html::document> doc = new html::document(tool::string("file:///a.htm"), html::tag::T_HTML);
  html::element* kids[3];
  BlockMetricsTest() {
    doc->append_child(f.owner, nullptr);
    for (int i = 0; i < 3; ++i) {
      kids[i] = f.box(f.owner, "k" + std::to_string(i), 100, 20, 5, {0, 30 * i});
      kids[i]->ldata->baseline = 12;
    }
    f.owner->drop_layout(&f.v);
    f.owner->ensure_layout(&f.v);
    f.owner->ldata->dim = {100, 90};
  }
  html::block::layout_data& block_record(html::element* e) {
    return *static_cast<html::block::layout_data*>(e->ldata.ptr());
  }
};

TEST_F(BlockMetricsTest, InlineMetrics) {
  struct row {
    tool::int_v baseline_offset;
    int ascent, descent, height;
    const char* why;
  };
  const row rows[] = {
      {12, 17, 13, 30, "its own baseline 12 below the box top, 5 of margin above"},
      {tool::int_v(), 30, 0, 30, "without one the margin box stands on the baseline"},
  };
  for (const row& r : rows) {
    block_record(kids[1]).baseline_offset = r.baseline_offset;
    int a = -1, d = -1, h = -1;
    kids[1]->inline_metrics(&f.v, a, d, h);
    EXPECT_EQ(a, r.ascent) << r.why;
    EXPECT_EQ(d, r.descent) << r.why;
    EXPECT_EQ(h, r.height) << r.why;
  }
}

TEST_F(BlockMetricsTest, Baseline) {
  struct row {
    int first_position;  // position code of k0
    int first_float;     // float code of k0
    int overflow_y;      // of the owner
    float expected;
    const char* why;
  };
  const row rows[] = {
      {0, 0, 0, 12, "the first child's baseline 17, less its outer top 5, at its place 0"},
      {2, 0, 0, 42, "an absolutely positioned first child is skipped: the next one at 30"},
      {1, 0, 0, 12, "a relatively positioned first child still counts"},
      {0, 1, 0, 42, "a floated first child is skipped"},
      {0, 0, 3, 90, "a block that scrolls stands on its bottom, ignoring its children"},
  };
  for (const row& r : rows) {
    html::style& k = own_style(kids[0]);
    k.display = 3;
    k.position = r.first_position;
    if (r.first_float) k.float_value = tool::value(r.first_float);
    html::style& s = own_style(f.owner);
    s.display = 3;
    s.overflow_y = r.overflow_y;
    EXPECT_EQ(f.owner->baseline(&f.v), r.expected) << r.why;
  }
  // The element-wide baseline: the cached one below the outer top.
  EXPECT_EQ(kids[2]->baseline(&f.v), 17.f);
  // Without children or a cached baseline: the bottom of the margin box.
  kids[2]->ldata->baseline = tool::int_v();
  EXPECT_EQ(kids[2]->baseline(&f.v), 30.f);
}

TEST_F(BlockMetricsTest, ProbeAsksTheLayoutToo) {
  EXPECT_TRUE(f.owner->probe(html::block::class_id()));
  EXPECT_TRUE(f.owner->probe(html::block::layout_data::class_id()));
  EXPECT_FALSE(f.owner->probe(html::block_vertical::class_id()));
  html::element* plain = f.dom.el("plain");
  EXPECT_FALSE(plain->probe(html::block::layout_data::class_id()));
}

}  // namespace
