// The text-decoration shorthand and its colour item.
#include "engine/html/style/html_text_decoration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gool/gool_color_text.h"
#include "engine/html/css/html_css_values.h"
#include "tests/support/css_fixture.h"

namespace {

using tool::value;

TEST(TextDecoration, Shorthand) {
  // EXPECT_TRUE is not fatal, so a text that does not parse marks the test as failed here and the
  // row still goes on with whatever v holds.
  const auto css = [](const char16_t* text) {
    value v;
    EXPECT_TRUE(html::value_from_text(nullptr, tool::make_slice(text), v));
    return v;
  };
  struct row {
    std::vector<value> items;
    bool ok;
    // The line codes add up: underline is 1 and overline adds 2, so both together give 3.
    int line, style;
    const char* color;  // "" undefined
    const char* thickness;
    const char* why;
  } rows[] = {
      {{css(u"wavy"), css(u"red")}, true, 1, 4, "rgb(255,0,0)", "", "a style alone means an underline"},
      {{css(u"underline"), css(u"overline")}, true, 3, tool::int_v::null_value(), "", "", "line flags merge"},
      {{value::make_raw(value::t_null, 0xAFEE, 0)},
       true,
       0,
       tool::int_v::null_value(),
       "",
       "",
       "none clears the line only"},
      {{css(u"underline"), value(1.6)},
       true,
       1,
       tool::int_v::null_value(),
       "",
       "2dip",
       "a bare thickness is dips, rounded (an integer would be a line code)"},
      {{value(tool::ustring(u"currentcolor"), 0xFFFF)},
       true,
       tool::int_v::null_value(),
       tool::int_v::null_value(),
       "currentcolor",
       "",
       "the current colour, by its exact name"},
      {{css(u"underline"), value(tool::ustring(u"currentColor"), 0xFFFF)},
       false,
       1,
       tool::int_v::null_value(),
       "",
       "",
       "another spelling is no colour, and ends the parse"},
  };
  for (const row& r : rows) {
    // The four outputs start with values that no row expects, so a null or empty result shows that
    // the parser cleared them itself, even when it fails. In the last row the underline read
    // before the bad item stays as 1, while the starting colour is gone.
    tool::int_v line = 9, style = 9;
    gool::color_v color(gool::argb(1, 2, 3, 255));
    html::length_v thickness(5);
    EXPECT_EQ(html::parse_text_decoration(line, style, color, thickness,
                                          tool::slice<value>(r.items.data(), uint32_t(r.items.size()))),
              r.ok)
        << r.why;
    EXPECT_EQ(line._v, r.line) << r.why;
    EXPECT_EQ(style._v, r.style) << r.why;
    // The current colour is asked for first and matched by a word of its own, not by the text form
    // of a colour.
    EXPECT_EQ(color.is_current() ? std::string("currentcolor") : dravin_test::u8(gool::color_to_string(color)), r.color)
        << r.why;
    EXPECT_EQ(dravin_test::u8(thickness.to_string()), r.thickness) << r.why;
  }
}

}  // namespace
