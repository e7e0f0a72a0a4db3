// Font family lists and font weights.
#include "engine/html/style/html_font_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/css_fixture.h"

namespace {

using tool::value;

value name(const char16_t* n) { return value(tool::ustring(n), 0xFFFF); }

TEST(FontValues, FamilyLists) {
  const value times[] = {name(u"Times")}, serif[] = {name(u"serif")};
  const value groups[] = {value::make_array(tool::slice<value>(times), 0),
                          value::make_array(tool::slice<value>(serif), 1)};
  const value words[] = {name(u"Times"), name(u"New"), name(u"Roman")};
  struct row {
    std::vector<value> items;
    const char* text;
  } rows[] = {
      {{name(u"Arial"), value::make_array(tool::slice<value>(groups), 4)}, "Arial,Times,serif"},  // lists join in
      {{name(u"Arial")}, "Arial"},                                                                // no comma alone
      {{name(u"Arial"), value(tool::ustring(u"")), name(u"serif")}, "Arial,serif"},  // an empty item: one comma
      // Words without a comma between them are one name; quoted text is
      // a name of its own.
      {{value::make_array(tool::slice<value>(words), 0), name(u"serif")}, "Times New Roman,serif"},
      {{name(u"DejaVu"), name(u"Sans")}, "DejaVu Sans"},
      {{value(tool::ustring(u"A B")), name(u"C")}, "A B,C"},
  };
  for (const row& r : rows) {
    tool::ustring out;
    html::build_font_family_list(tool::slice<value>(r.items.data(), uint32_t(r.items.size())), out);
    EXPECT_EQ(dravin_test::u8(out), r.text);
  }
}

TEST(FontValues, Weights) {
  struct row {
    value v;
    bool ok;
    int weight;
  } rows[] = {
      {name(u"bold"), true, 700},
      {name(u"normal"), true, 400},
      {name(u"bolder"), true, 900},
      {name(u"lighter"), true, 200},
      {value(550), true, 550},
      {value(tool::ustring(u"300")), true, 300},
      {value(tool::ustring(u"300x")), false, 1},  // not a whole number: unchanged
      {name(u"Bold"), false, 1},                  // the words are exact
      {value::make_raw(value::t_null, 0xFFFF, 0), true, tool::int_v::inherit_value()},
  };
  for (const row& r : rows) {
    tool::int_v w = 1;
    EXPECT_EQ(html::parse_font_weight(w, r.v), r.ok) << dravin_test::dump(r.v);
    EXPECT_EQ(w._v, r.weight) << dravin_test::dump(r.v);
  }
}

}  // namespace
