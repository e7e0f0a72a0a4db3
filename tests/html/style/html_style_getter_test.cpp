// The property getter: computed fields read back in the parser's encodings,
// by id and by name, through the record's getter hook.
#include "engine/html/style/html_style_getter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_gradient.h"
#include "engine/html/style/html_style_property.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/style/html_transform_steps.h"
#include "tests/support/css_fixture.h"
#include "tests/support/markup_support.h"

namespace {

using html::length_v;
using html::style;
using html::unit_type;

tool::value read(const style* s, int id) {
  tool::value out = tool::value(7);  // the getter must overwrite what it is given
  return html::get_style_property(s, out, uint32_t(id));
}

tool::value read(const style* s, const char* name) {
  tool::value out = tool::value(7);
  return html::get_style_property_by_name(s, out, tool::string(name));
}

std::string text(const tool::value& v) { return tool::string(v.to_string()).c_str(); }

TEST(StyleGetter, ReadsFieldsAsValues) {
  html::names_and_styles_init(true);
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
    const tool::value v = read(s, c.id);
    EXPECT_EQ(v.is_defined(), c.defined) << c.id;
    if (c.defined) {
      EXPECT_EQ(tool::string(v.to_string()), tool::string(c.text)) << c.id;
    }
  }
  EXPECT_TRUE(read(s, html::CSS_COLOR).is_color());
  EXPECT_FALSE(read(nullptr, html::CSS_WIDTH).is_defined());
}

class StyleGetterDeclared : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = dravin_test::parse("<p id=p>x</p>");
    p = doc->find_by_id(tool::ustring(u"p"));
    ASSERT_TRUE(p);
  }
  // A fresh record with the declarations assigned as a "style" attribute
  // reads them.
  tool::handle<style> declared(const std::string& decl) {
    tool::handle<style> s = new style;
    dravin_test::declare_inline(doc, p, *s, decl);
    return s;
  }

  dravin_test::diagnostics quiet;
  tool::handle<html::document> doc;
  html::element* p = nullptr;
};

// Declared text through the assignment and back through the getter: each
// property must read the very field its assignment wrote.
TEST_F(StyleGetterDeclared, DeclarationsReadBack) {
  struct row {
    const char* decl;
    const char* name;
    const char* text;  // nullptr: undefined
    const char* why;
  };
  const row rows[] = {
      {"margin: 1px 2px 3px 4px", "margin-left", "4px", "a side of a shorthand under its own name"},
      {"margin: 1px 2px 3px 4px", "margin-bottom", "3px", "the sides are not swapped"},
      {"margin: 1px 2px 3px 4px", "margin", nullptr, "a shorthand has no read form"},
      {"padding-top: 5px", "padding-right", nullptr, "an unset side stays undefined"},
      {"border-top-right-radius: 3px 4px", "border-top-right-radius-y", "4px", "the corner order of the radii"},
      {"border-top-right-radius: 3px 4px", "border-top-left-radius-x", nullptr, "another corner is not written"},
      {"border-bottom-style: dashed", "border-bottom-style", "dashed", "a keyword of the border-style table"},
      {"list-marker-style: dotted", "list-marker-style", "dotted", "the marker style shares that table"},
      {"horizontal-align: center", "content-horizontal-align", "center", "the two horizontal alignments share a field"},
      {"content-vertical-align: bottom", "vertical-align", nullptr, "the content alignment has a field of its own"},
      {"content-vertical-align: bottom", "content-vertical-align", "bottom", "and reads it"},
      {"background-position: 10px 20px", "background-position-top", "20px", "image layer positions by side"},
      {"foreground-repeat: no-repeat", "foreground-repeat", "no-repeat", "the repeat word of the foreground layer"},
      {"background-image: url(a.png)", "background-image", "url(file:///a.png)", "an image reads as its URL"},
      {"background-image: url(a.png)", "foreground-image", nullptr, "the other layer has none"},
      {"font-weight: 650", "font-weight", "650", "an int field"},
      {"font-family: Arial", "font-family", "Arial", "the family text"},
      {"word-wrap: break-word", "word-wrap", "break-word", "word-wrap reads the overflow-wrap table"},
      {"flow: horizontal", "flow", "horizontal", "a flow code as its keyword"},
      {"behavior: check", "behavior", "check", "a name as text"},
      {"z-index: 3", "z-index", "3", "an int"},
      {"cursor: pointer", "cursor", "pointer", "a stock cursor by name"},
      {"cursor: ns-resize", "cursor", "n-resize", "an alias reads as the first name of its index"},
      {"cursor: Pointer", "cursor", nullptr, "cursor names are matched exactly"},
      {"cursor: none", "cursor", nullptr, "stock cursor 16 has no name and no URL"},
      {"foreground-image-cursor: copy", "foreground-image-cursor", "drag-copy", "the foreground cursor"},
      {"--x: 3px", "-x", nullptr, "a variable is no named value"},
      {"width: 3px", "no-such-property", nullptr, "an unregistered name reads undefined"},
  };
  for (const row& r : rows) {
    tool::handle<style> s = declared(r.decl);
    const tool::value v = read(s, r.name);
    if (r.text)
      EXPECT_EQ(text(v), r.text) << r.decl << " / " << r.name << ": " << r.why;
    else
      EXPECT_FALSE(v.is_defined()) << r.decl << " / " << r.name << ": " << r.why;
  }
  // the inherit marker of a fraction
  const tool::value inherited = read(declared("opacity: inherit"), "opacity");
  EXPECT_TRUE(inherited.is_null());
  EXPECT_EQ(inherited.units(), 0xFFFFu);
  // one shadow is a flat array of x, y, blur; the colour is not part of it
  const tool::value shadow = read(declared("box-shadow: 1px 2px 3px red"), "box-shadow");
  ASSERT_TRUE(shadow.is_array());
  EXPECT_EQ(shadow.get_array()->elements.size(), 3);
  // two shadows: an array of two arrays, in declared order
  const tool::value two = read(declared("text-shadow: 1px 1px 1px red, inset 2px 2px 2px 4px blue"), "text-shadow");
  ASSERT_TRUE(two.is_array());
  ASSERT_EQ(two.get_array()->elements.size(), 2);
  EXPECT_EQ(text(two.nth(0).nth(0)), "1px");
  EXPECT_EQ(text(two.nth(1).nth(0)), "inset");
  EXPECT_EQ(two.nth(1).get_array()->elements.size(), 5);
  const tool::value page = read(declared("page-break-before: always"), "page-break-before");
  EXPECT_TRUE(page.is_int());
}

// Fields the assignment of this build does not write yet (transitions,
// animations, transforms, cursors, the aspect ...) set directly: each reads
// in the form its converter gives.
TEST(StyleGetter, ObjectAndSpecialFields) {
  html::names_and_styles_init(true);
  tool::handle<style> s = new style;
  s->opacity = 128;
  s->stroke_opacity = 255;
  s->fill_opacity = -2;
  s->stroke_miterlimit = 4.0f;
  s->stroke = gool::color_v(gool::make_color(255, 0, 0, 0));
  s->role = tool::ustring(u"button");
  s->animation_duration = 250;
  s->animation_delay = 0;
  s->animation_iteration_count = 0;
  s->animation_name = "spin";
  s->prototype = "Thing";
  s->context_menu = "#menu";
  s->accept_drop = "li";
  s->hit_margin[0] = length_v(2, unit_type::px);
  s->popup_position.second = 5;
  s->popup_attachment = int(html::popup_attachment::top_left);
  s->font_family = tool::ustring();
  s->cursor = gool::cursor::stock(13);
  s->foreground_image_cursor = new gool::cursor(nullptr, tool::string("my.cur"));
  s->background_gradient = new html::linear_gradient;
  s->transitions = new html::transition_def;
  s->transitions->duration = tool::value(300);
  s->direction = tool::int_v(int(0x80000001));
  s->clip_box = 0;
  s->aspect.items = new html::handler_list;
  s->aspect.items->items.push(html::handler_list::item{tool::string("a"), tool::string("a.js"), tool::value()});
  s->aspect.items->items.push(html::handler_list::item{tool::string("b"), tool::string(), tool::value()});
  s->transforms = new html::transforms;
  s->transforms->items.push(new html::x_rotation(float(M_PI / 2), length_v(), length_v()));
  s->transforms->items.push(new html::x_scaling(1.5f, 2.0f));

  struct row {
    const char* name;
    const char* text;  // nullptr: undefined
    const char* why;
  };
  const row rows[] = {
      {"stroke-opacity", "1.0", "255 is the whole"},
      {"stop-opacity", "1.0", "stop-opacity reads the stroke opacity"},
      {"stroke-miterlimit", "4.0", "a float"},
      {"role", "button", "the wide role text"},
      {"animation-duration", "250", "milliseconds as an int"},
      {"animation-delay", "0", "a delay of 0 is set (-1 is not)"},
      {"animation-iteration-count", nullptr, "a count of 0 is not set"},
      {"animation-name", "spin", "the name"},
      {"animation", "spin", "the shorthand reads the name too"},
      {"context-menu", "selector(#menu)", "a selector when no URL is given"},
      {"accept-drop", "selector(li)", "a selector"},
      {"popup-position", nullptr, "the reference point alone does not make a position"},
      {"popup-attachment", "top-left", "a keyword of the popup-attachment table"},
      {"font-family", "", "an empty family is an empty text, not undefined"},
      {"cursor", "pointer", "stock cursor 13"},
      {"foreground-image-cursor", "url(my.cur)", "a cursor of its own reads as its URL"},
      {"background-gradient", "linear-gradient()", "a gradient reads as its bare function"},
      {"foreground-gradient", nullptr, "no gradient"},
      {"transition-duration", "300", "the declared longhand as it was"},
      {"transition-delay", nullptr, "a longhand that was not declared"},
      {"clip-box", "default", "code 0 is a keyword, not undefined"},
      {"mapping", nullptr, "never read"},
      {"border-shape", nullptr, "no shape"},
  };
  for (const row& r : rows) {
    const tool::value v = read(s, r.name);
    if (r.text)
      EXPECT_EQ(text(v), r.text) << r.name << ": " << r.why;
    else
      EXPECT_FALSE(v.is_defined()) << r.name << ": " << r.why;
  }
  // an opacity of 128 is 128/255, not 0.5
  EXPECT_NEAR(read(s, "opacity").get_double(0), 128.0 / 255.0, 1e-9);
  // "inherit" in a keyword field and a fraction is the marker, not a code
  for (const char* name : {"direction", "fill-opacity"}) {
    const tool::value v = read(s, name);
    EXPECT_TRUE(v.is_null() && v.units() == 0xFFFFu) << name;
  }
  EXPECT_EQ(read(s, "cursor").units(), 0xFFFFu);
  // "stroke" and "stop-color" share the stroke colour
  EXPECT_TRUE(read(s, "stop-color").is_color());
  EXPECT_EQ(read(s, "stop-color"), read(s, "stroke"));
  EXPECT_EQ(read(s, "foreground-image-cursor").units(), uint32_t(tool::value::string_url));
  // prototype: [name, URL] even when the URL is empty
  const tool::value proto = read(s, "prototype");
  ASSERT_TRUE(proto.is_array());
  EXPECT_EQ(text(proto.nth(0)), "Thing");
  EXPECT_EQ(proto.nth(1).units(), uint32_t(tool::value::string_url));
  // hit-margin: the four sides when the first is set
  const tool::value hit = read(s, "hit-margin");
  ASSERT_TRUE(hit.is_array());
  EXPECT_EQ(hit.get_array()->elements.size(), 4);
  EXPECT_EQ(text(hit.nth(0)), "2px");
  EXPECT_FALSE(hit.nth(1).is_defined());
  // aspect: pairs of name and URL in declared order
  const tool::value aspect = read(s, "aspect");
  ASSERT_TRUE(aspect.is_array());
  ASSERT_EQ(aspect.get_array()->elements.size(), 2);
  EXPECT_EQ(text(aspect.nth(0).nth(0)), "a");
  EXPECT_EQ(aspect.nth(0).nth(0).units(), 0xFFFFu);
  EXPECT_EQ(text(aspect.nth(0).nth(1)), "url(a.js)");
  EXPECT_EQ(text(aspect.nth(1).nth(0)), "b");
  // transform: an array of function values
  const tool::value t = read(s, "transform");
  ASSERT_TRUE(t.is_array());
  ASSERT_EQ(t.get_array()->elements.size(), 2);
  EXPECT_TRUE(t.nth(0).is_function_call(tool::make_slice(u"rotate")));
  EXPECT_NEAR(t.nth(0).nth(0).get_double(0), M_PI / 2, 1e-6);
  EXPECT_TRUE(t.nth(1).is_function_call(tool::make_slice(u"scale")));
  EXPECT_DOUBLE_EQ(t.nth(1).nth(1).get_double(0), 2.0);
  // popup-position: [anchor point, point] once the anchor point is set
  s->popup_position.first = 7;
  const tool::value pos = read(s, "popup-position");
  ASSERT_TRUE(pos.is_array());
  ASSERT_EQ(pos.get_array()->elements.size(), 2);
  EXPECT_EQ(pos.nth(0), tool::value(7));
  EXPECT_EQ(pos.nth(1), tool::value(5));
  // an empty transform list is an empty array
  s->transforms->items.clear();
  const tool::value none = read(s, "transform");
  ASSERT_TRUE(none.is_array());
  EXPECT_EQ(none.get_array()->elements.size(), 0);
}

// Custom properties by name, and the record's export through the getter the
// engine installs.
TEST(StyleGetter, CustomNamesAndTheExport) {
  html::names_and_styles_init(true);
  tool::handle<style> s = new style;
  s->named_values.set(gool::symbol_of("-size"), tool::value(12));
  s->width = length_v(20, unit_type::px);
  EXPECT_EQ(text(read(s, "-size")), "12");
  EXPECT_FALSE(read(s, "-other").is_defined());
  EXPECT_FALSE(read(s, "").is_defined());
  tool::value map;
  s->to_value(map);
  ASSERT_TRUE(map.is_map());
  EXPECT_EQ(text(map.get_item(tool::value(tool::ustring(u"width")))), "20px");
}

// The written forms of every transform kind.
TEST(TransformSteps, TextForms) {
  const float deg = float(M_PI / 180);
  struct row {
    tool::handle<html::transform_t> step;
    int kind;
    const char* text;
  };
  const row rows[] = {
      {new html::x_rotation(90 * deg, length_v(), length_v()), 1, "rotate(90)"},
      // truncated toward zero, not rounded down
      {new html::x_rotation(-45.5f * deg, length_v(), length_v()), 1, "rotate(-45)"},
      {new html::x_skew(30 * deg, 0), 3, "skew(30,0)"},
      {new html::x_scaling(1.5f, 1.5f), 2, "scale(1.500000,1.500000)"},
      {new html::x_matrix(1, 0, 0, 1, 0, 0), 4, "matrix(1.000000,0.000000,0.000000,1.000000,0.000000,0.000000)"},
      {new html::x_translation(length_v(10, unit_type::px), length_v(2.5, unit_type::px)), 0, "translate(10px,2.5px)"},
  };
  for (const row& r : rows) {
    tool::ustring out;
    EXPECT_EQ(std::string(tool::string(r.step->to_string(out)).c_str()), r.text);
    EXPECT_EQ(r.step->kind(), r.kind) << r.text;
  }
}

}  // namespace
