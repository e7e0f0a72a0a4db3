// Property lists and run-time property maps: what they keep, and what they
// hand the property setter when applied.
#include "engine/html/css/html_style_prop_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_bag.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/css_fixture.h"

namespace {

using dravin_test::dump;
using tool::value;

// Names and styles are initialised before each test, so the lists and maps below start from
// property names that are already registered.
class PropList : public ::testing::Test {
 protected:
  void SetUp() override { html::names_and_styles_init(true); }
  // Builds a string value with units 0xFFFF, which the dumps print as the bare word: name(u"red")
  // comes out as red, without quotes.
  static value name(const char16_t* n) { return value(tool::ustring(n), 0xFFFF); }
};

TEST_F(PropList, ApplyOrderAndImportance) {
  tool::handle<html::style_bag> bag = new html::style_bag;
  tool::handle<html::style_prop_list> list = new html::style_prop_list;
  // The bag set here is what adds "@bag" to the recorded calls of the normal declarations; the
  // lists in the later tests have none, and their calls carry no such mark.
  list->bag = bag;
  // "color" twice: both kept, the later applied last.
  list->set(html::CSS_COLOR, name(u"red"), false);
  list->set(html::CSS_WIDTH, html::length_px(10), true);
  list->set(html::CSS_COLOR, name(u"blue"), false);
  list->set_attribute(tool::string("data-x"), value(1));
  list->set_variable(tool::string("gap"), html::length_px(4));
  EXPECT_TRUE(list->has_important());

  // The setter is not passed to the list, yet apply reports to it, so it has to exist before the
  // first apply.
  dravin_test::recording_setter setter;
  // The last argument picks the pass. The normal pass answers false even though it makes three
  // calls, so the result does not tell whether something was applied.
  EXPECT_FALSE(list->apply(nullptr, nullptr, nullptr, false));
  // The attribute comes first although it was declared after the colours. The important width and
  // the variable are missing, as each has a pass of its own.
  EXPECT_EQ(setter.calls, (std::vector<std::string>{"attr data-x = 1", "color: red @bag", "color: blue @bag"}));
  // Calls pile up in the recorder, so they are cleared before each further pass.
  setter.calls.clear();
  // Important declarations go without the bag, in a pass of their own.
  EXPECT_TRUE(list->apply(nullptr, nullptr, nullptr, true));
  EXPECT_EQ(setter.calls, (std::vector<std::string>{"width: 10px"}));
  setter.calls.clear();
  list->apply_variables(nullptr);
  EXPECT_EQ(setter.calls, (std::vector<std::string>{"var gap = 4px"}));

  // A list with only normal declarations has nothing important to apply.
  tool::handle<html::style_prop_list> plain = new html::style_prop_list;
  plain->set(html::CSS_COLOR, name(u"red"), false);
  setter.calls.clear();
  EXPECT_FALSE(plain->has_important());
  EXPECT_FALSE(plain->apply(nullptr, nullptr, nullptr, true));
  EXPECT_TRUE(setter.calls.empty());
}

TEST_F(PropList, SetValuesShapes) {
  dravin_test::recording_setter setter;
  tool::handle<html::style_prop_list> list = new html::style_prop_list;
  const value three[] = {html::length_px(1), name(u"solid"), name(u"red")};
  // The pair reuses the first two values, with units 3 in place of 0; that difference decides
  // whether apply spreads an array or hands it over whole.
  const value pair = value::make_array(tool::slice<value>(three, 2), 3);
  // Three values: one array of units 0; one value: itself.
  list->set_values(html::CSS_BORDER, tool::slice<value>(three), false);
  list->set_values(html::CSS_COLOR, tool::slice<value>(three + 2, 1), false);
  // A lone slash pair stays one item when applied.
  list->set_values(html::CSS_FONT, tool::slice<value>(pair), false);
  // An empty slice is still stored, as an empty array, and reaches the setter as "margin: " with
  // no values.
  list->set_values(html::CSS_MARGIN, tool::slice<value>(), false);
  // Entries stand in the order of the calls above, so index 2 is the font pair, which is checked
  // through apply below.
  EXPECT_EQ(dump(list->normal[0].value), "[1px solid red]0");
  EXPECT_EQ(dump(list->normal[1].value), "red");
  EXPECT_EQ(dump(list->normal[3].value), "[]0");
  list->apply(nullptr, nullptr, nullptr, false);
  EXPECT_EQ(setter.calls,
            (std::vector<std::string>{"border: 1px solid red", "color: red", "font: [1px solid]3", "margin: "}));
}

TEST_F(PropList, SpecialProperties) {
  tool::handle<html::style_prop_list> list = new html::style_prop_list;
  tool::string set_name("kept");
  list->style_set_name(set_name);
  EXPECT_EQ(set_name, "kept");  // nothing declared: the caller's string stays
  list->set(html::CSS_STYLE_SET, name(u"my-set"), false);
  // This name has units 0 where the one above has 0xFFFF; both forms are read back as plain text.
  list->set(html::CSS_STYLE_SET_BASE, value(tool::ustring(u"base"), 0), false);
  list->set(html::CSS_CONTENT_ISOLATE, name(u"isolate"), false);
  list->set(html::CSS_APPEARANCE, name(u"none"), false);
  list->style_set_name(set_name);
  EXPECT_EQ(set_name, "my-set");
  tool::string base;
  list->style_set_base_name(base);
  EXPECT_EQ(base, "base");
  tool::int_v isolate;
  list->content_isolate(isolate);
  EXPECT_EQ(isolate._v, 1);
  // Starting from -1 proves that the 1 below was written by the call.
  int appearance = -1;
  EXPECT_TRUE(list->appearance(appearance));
  EXPECT_EQ(appearance, 1);
  // The list keeps both declarations, so reading 0 afterwards shows that the later one wins.
  list->set(html::CSS_CONTENT_ISOLATE, name(u"not-isolate"), false);
  list->content_isolate(isolate);
  EXPECT_EQ(isolate._v, 0);
}

TEST_F(PropList, RuntimeMap) {
  tool::handle<html::style_prop_map> map = new html::style_prop_map;
  EXPECT_TRUE(map->is_prop_map());
  EXPECT_TRUE(map->set(html::CSS_COLOR, name(u"red"), false));
  EXPECT_EQ(map->change_level, html::css_prop_level(html::CSS_COLOR));
  // The same value again changes nothing.
  EXPECT_FALSE(map->set(html::CSS_COLOR, name(u"red"), false));
  EXPECT_TRUE(map->set(html::CSS_WIDTH, html::length_px(5), true));  // kept among the normal ones
  // Setting the width takes the level to 5, and the colour change after it leaves it there.
  EXPECT_EQ(map->change_level, 5);
  EXPECT_TRUE(map->set(html::CSS_COLOR, name(u"blue"), false));
  EXPECT_EQ(map->change_level, 5);
  // Unlike a list, the map holds one entry per property: red is gone, and width lacks the "!" that
  // marks an important declaration.
  EXPECT_EQ(dravin_test::dump_list(map), "width: 5px; color: blue");
  // An undefined value removes an entry, and without one changes nothing.
  EXPECT_TRUE(map->set(html::CSS_COLOR, value(), false));
  EXPECT_FALSE(map->set(html::CSS_COLOR, value(), false));
  EXPECT_EQ(dravin_test::dump_list(map), "width: 5px");
  // set_variable stores only a changed value.
  EXPECT_TRUE(map->set_variable(tool::string("a"), value(1)));
  EXPECT_FALSE(map->set_variable(tool::string("a"), value(1)));
  EXPECT_FALSE(map->set_variable(tool::string("b"), value()));
}

TEST_F(PropList, Export) {
  tool::handle<html::style_prop_list> list = new html::style_prop_list;
  list->set(html::CSS_COLOR, name(u"red"), false);
  list->set(html::CSS_WIDTH, html::length_px(10), true);
  value v;
  list->to_value(v);
  // An important value is exported wrapped, as !important(10px), and "type" tells a list from a
  // run-time map.
  EXPECT_EQ(dump(v), "{\"type\"=\"default-style\", \"properties\"={\"color\"=red, \"width\"=!important(10px)}}");
  tool::handle<html::style_prop_map> map = new html::style_prop_map;
  map->to_value(v);
  // The same variable is filled again, and nothing of the first export remains in it.
  EXPECT_EQ(dump(v), "{\"type\"=\"runtime-style\", \"properties\"={}}");
}

}  // namespace
