/*
 * Checks how a style record takes values from other records: by merging a source into it, and by
 * inheriting from a parent with the root's font size at hand. In the table test each case fills
 * its records in `setup`, runs either its own `act` or inherit_from, and is judged by `check` on
 * the element's record alone. Document and records are new for each case, so nothing carries over.
 * Two further tests query finished records directly, for border radii fitted to a box and for
 * whether two transition tables differ.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_style_record.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"

namespace {

using html::length_v;
using html::style;
using html::unit_type;

length_v len(double n, unit_type u) { return length_v(n, u); }

// One merge-or-inherit case: what the earlier records and the element's
// own record hold, what is done, and the fields that must change.
struct step_case {
  const char* why;
  // Runs before the context is built; the three records start out with no field set, so what is
  // not assigned here is undefined.
  std::function<void(style& own, style& parent, style& root)> setup;
  // Runs on `own` with the parent (and the root's record in the context).
  std::function<void(style& own, style& parent)> act;
  // Sees the own record after the action, so changes to the parent or the root would go unnoticed
  // here.
  std::function<void(const style& own)> check;
};

class StyleMerge : public ::testing::Test, public dravin_test::dom_fixture {};

TEST_F(StyleMerge, MergeAndInheritTable) {
  const std::vector<step_case> cases = {
      {"flag sets accumulate: 1 then 4 gives 5, a later 0 clears", [](style&, style&, style&) {},
       [](style& own, style&) {
         // `c` stays empty until the end: a source whose field is undefined leaves 5 alone, while
         // a source holding a defined 0 clears it. The two must not be confused in merge.
         tool::handle<style> a = new style, b = new style, c = new style;
         a->text_decoration_line = 1;
         b->text_decoration_line = 4;
         own.merge(a, html::STYLE_ALL_PARTS);
         own.merge(b, html::STYLE_ALL_PARTS);
         EXPECT_EQ(own.text_decoration_line._v, 5);
         own.merge(tool::handle<style>(new style), html::STYLE_ALL_PARTS);  // an unset source keeps them
         EXPECT_EQ(own.text_decoration_line._v, 5);
         c->text_decoration_line = 0;
         own.merge(c, html::STYLE_ALL_PARTS);
       },
       [](const style& own) { EXPECT_EQ(own.text_decoration_line._v, 0); }},
      {"a source with no background layer keeps the target's",
       [](style& own, style&, style&) { own.background.repeat = 2; },
       [](style& own, style&) {
         tool::handle<style> src = new style;
         src->background_color = gool::color_v(gool::argb(1, 2, 3, 255));
         own.merge(src, html::STYLE_ALL_PARTS);
       },
       [](const style& own) {
         EXPECT_EQ(own.background.repeat._v, 2);
         EXPECT_TRUE(own.background_color.is_defined());
       }},
      {"rem is taken of the root's size, not the parent's",
       [](style& own, style& parent, style& root) {
         // The sizes differ on purpose of the check: 2rem of 16px is 32px, while the parent's 10px
         // would give 20px.
         root.font_size = len(16, unit_type::px);
         parent.font_size = len(10, unit_type::px);
         own.font_size = len(2, unit_type::rem);
       },
       nullptr, [](const style& own) { EXPECT_EQ(own.font_size, len(32, unit_type::px)); }},
      {"em and percentages are taken of the parent's size",
       [](style& own, style& parent, style&) {
         parent.font_size = len(10, unit_type::px);
         own.font_size = len(2, unit_type::em);
       },
       nullptr, [](const style& own) { EXPECT_EQ(own.font_size, len(20, unit_type::px)); }},
      {"a percentage of a size keyword goes through its points",
       [](style& own, style& parent, style&) {
         // The expected 18pt is 150% of 12pt, the points that the medium keyword stands for. The
         // result is in points, not pixels.
         parent.font_size.set_keyword(html::LK_MEDIUM);
         own.font_size.set_percent(150);
       },
       nullptr, [](const style& own) { EXPECT_EQ(own.font_size, len(18, unit_type::pt)); }},
      {"a size in ch keeps its number",
       [](style& own, style& parent, style&) {
         parent.font_size = len(10, unit_type::px);
         own.font_size = len(3, unit_type::ch);
       },
       nullptr, [](const style& own) { EXPECT_EQ(own.font_size, len(3, unit_type::ch)); }},
      {"no size: the parent's", [](style&, style& parent, style&) { parent.font_size = len(11, unit_type::pt); },
       nullptr, [](const style& own) { EXPECT_EQ(own.font_size, len(11, unit_type::pt)); }},
      {"a line-height multiplier becomes the font size times it",
       [](style& own, style&, style&) {
         own.font_size = len(20, unit_type::px);
         own.line_height = len(1.5, unit_type::number);
       },
       nullptr, [](const style& own) { EXPECT_EQ(own.line_height, len(30, unit_type::px)); }},
      {"a line height in em is of the element's own resolved size: what it holds inherits the pixels",
       [](style& own, style& parent, style&) {
         // Order matters inside inherit_from: the font size resolves first, 2 * 10 = 20px, and
         // then the line height, 1.5 * 20 = 30px. Taken of the parent's size it would be 15px.
         parent.font_size = len(10, unit_type::px);
         own.font_size = len(2, unit_type::em);
         own.line_height = len(1.5, unit_type::em);
       },
       nullptr, [](const style& own) { EXPECT_EQ(own.line_height, len(30, unit_type::px)); }},
      {"an inherited line height stays the parent's length whatever the element's size",
       [](style& own, style& parent, style&) {
         parent.font_size = len(10, unit_type::px);
         parent.line_height = len(10, unit_type::px);
         own.font_size = len(50, unit_type::px);
       },
       nullptr, [](const style& own) { EXPECT_EQ(own.line_height, len(10, unit_type::px)); }},
      {"letter spacing in em is of the element's own resolved size",
       [](style& own, style& parent, style&) {
         // The same order for letter spacing: 0.5 of the resolved 20px is 10px, not 5px of the
         // parent's 10px.
         parent.font_size = len(10, unit_type::px);
         own.font_size = len(2, unit_type::em);
         own.letter_spacing = len(0.5, unit_type::em);
       },
       nullptr, [](const style& own) { EXPECT_EQ(own.letter_spacing, len(10, unit_type::px)); }},
      {"margin: inherit takes the parent's, an unset margin stays unset",
       [](style& own, style& parent, style&) {
         // The parent's first margin is set so that a margin inherited without the keyword would
         // show up as 4px.
         parent.margin[0] = len(4, unit_type::px);
         parent.margin[1] = len(6, unit_type::px);
         own.margin[1].set_keyword(html::LK_INHERIT);
       },
       nullptr,
       [](const style& own) {
         EXPECT_TRUE(own.margin[0].is_undefined());
         EXPECT_EQ(own.margin[1], len(6, unit_type::px));
       }},
      {"an inline in an inline takes the parent's vertical alignment",
       [](style& own, style& parent, style&) {
         parent.display = 1;
         parent.vertical_align = 3;
         own.display = 1;
       },
       nullptr, [](const style& own) { EXPECT_EQ(own.vertical_align._v, 3); }},
      {"a block in an inline does not",
       [](style& own, style& parent, style&) {
         parent.display = 1;
         parent.vertical_align = 3;
         own.display = 3;
       },
       nullptr, [](const style& own) { EXPECT_FALSE(own.vertical_align.is_defined()); }},
      {"an inline in an unaligned inline gets the baseline code",
       [](style& own, style& parent, style&) {
         parent.display = 1;
         own.display = 1;
       },
       nullptr, [](const style& own) { EXPECT_EQ(own.vertical_align._v, 6); }},
  };
  for (const step_case& c : cases) {
    SCOPED_TRACE(c.why);
    tool::handle<html::document> d = dravin_test::new_document();
    tool::handle<style> own = new style, parent = new style, root = new style;
    c.setup(*own, *parent, *root);
    // The document carries the root's record, which rem lengths are resolved against, so it is
    // installed before inherit_from runs.
    d->c_style = root;
    html::element_context ctx(nullptr, d, d, own);
    // A nullptr in the table makes an empty std::function, which tests false and selects plain
    // inheritance.
    if (c.act)
      c.act(*own, *parent);
    else
      own->inherit_from(&ctx, parent);
    c.check(*own);
  }
}

TEST_F(StyleMerge, BorderRadii) {
  struct radii_case {
    const char* why;
    std::vector<double> px;  // the eight components, negative: not set
    bool rounded;
    std::vector<int> out;
  };
  // In the third case two radii of 80 need 160 on a side of 100, a factor of 0.625: 80 becomes 50
  // and 10 becomes 6.25, stored as 6. In the first case the radius of 10 is still reported
  // although nothing is rounded.
  const std::vector<radii_case> cases = {
      {"one horizontal radius without a vertical one rounds nothing",
       {10, -1, 0, 0, 0, 0, 0, 0},
       false,
       {10, 0, 0, 0, 0, 0, 0, 0}},
      {"both components of one corner", {10, 5, -1, -1, -1, -1, -1, -1}, true, {10, 5, 0, 0, 0, 0, 0, 0}},
      {"radii too large for the box are fitted", {80, 10, 80, 10, -1, -1, -1, -1}, true, {50, 6, 50, 6, 0, 0, 0, 0}},
      {"a zero horizontal radius leaves the vertical one unread",
       {0, 9, -1, -1, -1, -1, -1, -1},
       false,
       {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const radii_case& c : cases) {
    SCOPED_TRACE(c.why);
    tool::handle<style> s = new style;
    // Skipping negatives leaves the component undefined, which is not the same input as a radius
    // of 0.
    for (int i = 0; i < 8; ++i)
      if (c.px[i] >= 0) s->border_radius[i] = len(c.px[i], unit_type::px);
    int out[8] = {};
    EXPECT_EQ(s->border_radii(nullptr, 100, 40, out), c.rounded);
    EXPECT_EQ(std::vector<int>(out, out + 8), c.out);
  }
}

TEST_F(StyleMerge, TransitionsDiffer) {
  tool::handle<style> a = new style, b = new style;
  EXPECT_FALSE(a->transitions_differ(b));  // neither has any
  a->transitions = new html::transition_def;
  EXPECT_TRUE(a->transitions_differ(b));  // one has
  b->transitions = new html::transition_def;
  EXPECT_FALSE(a->transitions_differ(b));  // equal tables
  // One entry with a duration, present in one table and absent from the other, is enough to make
  // them differ.
  html::transition_item item;
  item.duration = 200;
  b->transitions->items[7] = item;
  EXPECT_TRUE(a->transitions_differ(b));
  // `a` still has its own empty table here, so the answer false comes from the shared "none" table
  // on the other side.
  b->transitions = html::transition_def::none_instance();
  EXPECT_FALSE(a->transitions_differ(b));  // "none" never counts as a change
  EXPECT_FALSE(a->transitions_differ(a));
}

}  // namespace
