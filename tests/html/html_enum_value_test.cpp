// Enumerated values: setting a code from parsed values, converting codes
// back to values, and the small length and function constructors.
#include "engine/html/html_enum_value.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/css_fixture.h"

namespace {

using dravin_test::dump;
using tool::value;
namespace kw = html::kw;

// The markers share one null type and a data word of 0, so the units word is all that tells
// inherit, none and auto apart.
value null_of(uint32_t units) { return value::make_raw(value::t_null, units, 0); }

TEST(EnumValue, SetFromValues) {
  using display_v = html::enum_v<kw::display>;
  using position_v = html::enum_v<kw::position>;
  // A row gives the input, the expected answer of set() and the code that must be stored
  // afterwards.
  struct row {
    value v;
    bool ok;
    int code;
    const char* why;
  } rows[] = {
      {value(), false, tool::int_v::null_value(), "undefined is refused"},
      {null_of(html::inherit_units), true, tool::int_v::inherit_value(), "the inherit marker"},
      {null_of(html::none_units), true, 0, "none has a keyword in display"},
      {null_of(html::auto_units), false, tool::int_v::null_value(), "display has no auto keyword"},
      {value(tool::ustring(u"Inline-Block"), 0xFFFF), true, 2, "a keyword, any case"},
      {value(tool::ustring(u"inline-blocks"), 0xFFFF), false, tool::int_v::null_value(), "no such keyword"},
      {value(15), true, 15, "an integer is stored as it is"},
      {value::make_enum(html::enum_def_of<kw::display>(), 8), true, 8, "an enumerated value of this table"},
      {value::make_enum(html::enum_def_of<kw::position>(), 2), false, tool::int_v::null_value(),
       "an enumerated value of another table"},
      {value(1.5), false, tool::int_v::null_value(), "a float"},
  };
  for (const row& r : rows) {
    // A new object for each row starts out undefined, so a refused value must leave null_value()
    // there and no code can carry over from the row before.
    display_v d;
    EXPECT_EQ(d.set(r.v), r.ok) << r.why;
    EXPECT_EQ(d._v, r.code) << r.why;
  }
  // A refused value leaves the code as it was.
  position_v p(value(tool::ustring(u"fixed"), 0xFFFF));
  EXPECT_EQ(p._v, 3);
  // The none marker that display takes as code 0 is refused here, because position has no such
  // keyword; the 3 set from "fixed" must survive.
  EXPECT_FALSE(p.set(null_of(html::none_units)));
  EXPECT_EQ(p._v, 3);
  EXPECT_EQ(dravin_test::u8(tool::make_slice(p.name())), "fixed");
}

TEST(EnumValue, ToValue) {
  // Undefined stays undefined, inherit is the inherit marker, never code 0
  // or 0x80000001 as an enumerated value.
  EXPECT_EQ(dump(html::enum_v<kw::display>().to_value()), "undefined");
  EXPECT_EQ(dump(html::enum_v<kw::display>(tool::int_v::inherit_value()).to_value()), "<inherit>");
  // The conversion is implicit here, without to_value(), and must still carry both the table and
  // the code: 8 in display, which reads back as "table-body".
  const value table_body = html::enum_v<kw::display>(8);
  EXPECT_EQ(dump(table_body), "enum(display:8)");
  EXPECT_TRUE(table_body.is_enum(html::enum_def_of<kw::display>()));
  EXPECT_EQ(dravin_test::u8(tool::value::enum_name(table_body)), "table-body");
  // A code without a keyword is still a code of its table.
  EXPECT_EQ(dump(html::enum_v<kw::flow>(15).to_value()), "enum(flow:15)");
  // The table prints under its CSS name with a hyphen, not under the C++ identifier.
  EXPECT_EQ(dump(html::enum_v<kw::text_decoration>(4).to_value()), "enum(text-decoration:4)");
  // val() is 0 when undefined and keeps the inherit word.
  EXPECT_EQ(html::enum_v<kw::display>().val(), 0);
  EXPECT_EQ(html::enum_v<kw::display>(tool::int_v::inherit_value()).val(), tool::int_v::inherit_value());
}

TEST(EnumValue, SmallConstructors) {
  // The data field is the raw integer behind the value, in thousandths of the unit: 0.83em is
  // stored as 830 and 50% as 50000.
  struct row {
    value v;
    const char* dump;
    int data;
  } rows[] = {
      {html::length_em(0.83), "0.83em", 830},
      {html::length_em(uint64_t(2)), "2em", 2000},
      {html::length_dip(8), "8dip", 8000},
      {html::length_flex(1), "1*", 1000},
      {html::length_px(3), "3px", 3000},
      {html::length_percent(50), "50%", 50000},
      {html::percent_value(50), "50%", 50000},
  };
  for (const row& r : rows) {
    EXPECT_EQ(dump(r.v), r.dump);
    // The printed text alone would not show the scale, so the stored integer is compared too.
    EXPECT_EQ(r.v._i(), r.data) << r.dump;
  }
  EXPECT_EQ(html::length_percent(50), html::percent_value(50));
  // A keyword length carries a code in place of a measure: num() gives back the 11 passed in, and
  // the unit marks it as a keyword.
  const html::length_v k = html::keyword_length(11);
  EXPECT_EQ(k.unit, html::unit_type::keyword);
  EXPECT_EQ(k.num(), 11);
  const value f = html::named_function_value(tool::ustring(u"currentcolor"));
  // A function value made from a name alone prints with empty parentheses.
  EXPECT_EQ(dump(f), "currentcolor()");
}

} // namespace
