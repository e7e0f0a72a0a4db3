// Style definitions: mark sets and span classes, the rule's property-bag
// operations and export, state dependency, shadows.
#include "engine/html/css/html_style_def.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/css_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

TEST(MarkSet, SlotsAndNames) {
  html::mark_set m;
  for (int code = 1; code <= 8; ++code) EXPECT_TRUE(m.add(uint8_t(code)));
  EXPECT_EQ(m.count(), 8);
  EXPECT_FALSE(m.add(9));  // full
  EXPECT_EQ(m.get(0), 8);  // the newest in slot 0
  EXPECT_EQ(m.index_of(1), 8);
  html::mark_set small;
  EXPECT_TRUE(small.add(3));
  EXPECT_FALSE(small.add(3));  // present
  EXPECT_TRUE(html::mark_set().contains_all(m));
  EXPECT_FALSE(m.contains_all(html::mark_set()));
  EXPECT_TRUE(small.contains_all(m));
  EXPECT_FALSE(m.contains_all(small));
  {
    dravin_test::report_recorder reports;
    EXPECT_FALSE(small.add(0));
    EXPECT_FALSE(small.remove(0));
    EXPECT_EQ(small.get(8), 0);
    EXPECT_TRUE(reports.saw("code != 0"));
    EXPECT_TRUE(reports.saw("at >= 0 && at <= 7"));
  }
  // Removing from the full set 8 7 6 5 4 3 2 1 (slot 0 first): the codes
  // in later slots move down one slot and the top slot empties.
  struct {
    uint8_t code;
    bool removed;
    uint64_t after;
  } removals[] = {
      {5, true, 0x0001020304060708ull},   // a middle slot
      {8, true, 0x0001020304050607ull},   // slot 0: everything moves
      {1, true, 0x0002030405060708ull},   // the top slot: nothing moves
      {9, false, 0x0102030405060708ull},  // absent: unchanged
  };
  for (const auto& r : removals) {
    html::mark_set copy = m;
    EXPECT_EQ(copy.remove(r.code), r.removed) << int(r.code);
    EXPECT_EQ(copy.bits, r.after) << int(r.code);
  }
  // Names read back in slot order.
  const tool::string names[] = {tool::string("mark-a"), tool::string("mark-b")};
  const html::mark_set ab = html::span_classes_of(tool::slice<tool::string>(names));
  const tool::array<tool::string> back = html::span_class_names(ab);
  ASSERT_EQ(back.size(), 2);
  EXPECT_EQ(back[0], "mark-b");
  EXPECT_EQ(back[1], "mark-a");
  EXPECT_TRUE(ab.contains_name(tool::make_slice("mark-a")));
  EXPECT_FALSE(ab.contains_name(tool::make_slice("mark-c")));
  EXPECT_FALSE(html::mark_set().contains_name(tool::make_slice("mark-a")));
}

TEST(ShadowDef, Compatibility) {
  tool::handle<html::shadow_def> a = new html::shadow_def, b = new html::shadow_def;
  a->kind = 1;
  b->kind = 1;
  b->offset_x = html::length_v(3, html::unit_type::px);
  b->color = gool::color_v(gool::argb(1, 2, 3, 255));
  // Same kind, no nested shadow: compatible whatever the lengths and colours.
  EXPECT_TRUE(a->is_compatible(*b));
  a->next = new html::shadow_def;
  EXPECT_FALSE(a->is_compatible(*b));  // only one has a nested shadow
  b->next = new html::shadow_def;
  EXPECT_TRUE(a->is_compatible(*b));
  b->next->kind = 2;
  EXPECT_FALSE(a->is_compatible(*b));
  EXPECT_EQ(html::shadow_def::default_instance(), html::shadow_def::default_instance());
  EXPECT_EQ(dravin_test::u8(tool::ustring(a->class_name())), "shadow_def");
}

TEST(StyleDef, DependsOnState) {
  tool::handle<html::style_def> d = new html::style_def;
  d->require_state(html::STATE_HOVER);
  EXPECT_TRUE(d->depends_on_state(html::STATE_HOVER | html::STATE_FOCUS));
  EXPECT_FALSE(d->depends_on_state(html::STATE_FOCUS));
  // Structural bits never count as a change.
  tool::handle<html::style_def> n = new html::style_def;
  n->require_state(html::STATE_NODE);
  EXPECT_FALSE(n->depends_on_state(html::STATE_NODE));
  // Without a required state of its own, the negation's decides.
  tool::handle<html::style_def> neg = new html::style_def;
  neg->negation = new html::style_def;
  neg->negation->require_state(html::STATE_SELECTED);
  EXPECT_TRUE(neg->depends_on_state(html::STATE_SELECTED));
}

TEST(StyleDef, ForwardsToItsListAndExports) {
  html::names_and_styles_init(true);
  tool::handle<html::style_def> rule = new html::style_def;
  rule->selector_text = tool::ustring(u"  a.b  ");
  rule->source_url = tool::string("s.css");
  rule->line = 7;
  rule->properties = new html::style_prop_list;
  rule->properties->set(html::CSS_COLOR, tool::value(tool::ustring(u"red"), 0xFFFF), false);
  rule->properties->set(html::CSS_WIDTH, html::length_px(2), true);
  EXPECT_TRUE(rule->is_rule());
  EXPECT_TRUE(rule->has_important());

  tool::value v;
  rule->to_value(v);
  EXPECT_EQ(dravin_test::dump(v),
            "{\"type\"=\"style-rule\", \"selector\"=\"a.b\", \"file\"=\"s.css\", \"lineNo\"=7, "
            "\"properties\"={\"color\"=red, \"width\"=!important(2px)}}");

  // The mark-gated apply: only when every mark of the rule is given.
  dravin_test::recording_setter setter;
  const tool::string names[] = {tool::string("m1")};
  rule->marks = html::span_classes_of(tool::slice<tool::string>(names));
  EXPECT_FALSE(rule->apply_marked(nullptr, nullptr, html::mark_set()));
  EXPECT_TRUE(setter.calls.empty());
  EXPECT_FALSE(rule->apply_marked(nullptr, nullptr, rule->marks));
  EXPECT_EQ(setter.calls, (std::vector<std::string>{"color: red"}));

  EXPECT_EQ(dravin_test::dump(html::function_value_of(nullptr)), "()");
  tool::handle<tool::function_value> f = new tool::function_value;
  f->name = tool::ustring(u"g");
  const tool::value fv = html::function_value_of(f);
  EXPECT_EQ(fv.get_function(), f.ptr());
  EXPECT_EQ(dravin_test::dump(fv), "g()");
}

}  // namespace
