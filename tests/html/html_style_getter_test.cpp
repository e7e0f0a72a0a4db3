// The property getter: computed fields read back in the parser's encodings.
#include "engine/html/html_style_getter.h"

#include <gtest/gtest.h>

#include "engine/html/html_css_keywords.h"
#include "engine/html/html_names.h"
#include "engine/html/html_style_record.h"

namespace {

using html::length_v;
using html::style;
using html::unit_type;

TEST(StyleGetter, ReadsFieldsAsValues) {
  html::names_init(true);
  tool::handle<style> s = new style;
  s->width = length_v(10, unit_type::px);
  s->margin[1] = length_v(3, unit_type::px);  // the top side
  s->color = gool::color_v(gool::make_color(255, 0, 0, 0));
  s->display = int(html::kw::display::block);
  s->z_index = 4;
  s->opacity = 51;
  struct {
    int id;
    const char* text;  // the value's text form; "" for undefined
    bool defined;
  } cases[] = {
      {html::CSS_WIDTH, "10px", true},
      // each side of a four-sided field under its own property
      {html::CSS_MARGIN_TOP, "3px", true},
      {html::CSS_MARGIN_LEFT, "", false},
      {html::CSS_DISPLAY, "block", true},
      {html::CSS_Z_INDEX, "4", true},
      // an opacity byte reads as a fraction
      {html::CSS_OPACITY, "0.2", true},
      // unset fields and properties without a read form are undefined
      {html::CSS_HEIGHT, "", false},
      {html::CSS_FONT_WEIGHT, "", false},
      {html::CSS_MARGIN, "", false},
      {html::CSS_BACKGROUND_IMAGE, "", false},
      {999, "", false},
  };
  for (const auto& c : cases) {
    const tool::value v = html::get_style_property(s, c.id);
    EXPECT_EQ(v.is_defined(), c.defined) << c.id;
    if (c.defined) {
      EXPECT_EQ(tool::string(v.to_string()), tool::string(c.text)) << c.id;
    }
  }
  EXPECT_TRUE(html::get_style_property(s, html::CSS_COLOR).is_color());
  EXPECT_FALSE(html::get_style_property(nullptr, html::CSS_WIDTH).is_defined());
}

} // namespace
