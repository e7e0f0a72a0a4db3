#include "engine/html/style/html_color_functions.h"
#include "engine/html/style/html_css_vars.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html/css/html_css_values.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/style/html_value_readers.h"
#include "engine/tool/tl_debug_output.h"
#include "tests/support/markup_support.h"

namespace {

using tool::value;

std::string narrow(const char16_t* s) { return std::string(tool::string(tool::ustring(s)).c_str()); }

// A value as the CSS reader reads it from text.
value css(const char16_t* text) {
  value v;
  EXPECT_TRUE(html::value_from_text(nullptr, tool::make_slice(text), v)) << narrow(text);
  return v;
}

::testing::AssertionResult is_argb(const value& v, int r, int g, int b, int a) {
  if (v.type() != tool::value::t_color) return ::testing::AssertionFailure() << "not a colour: kind " << v.type();
  const gool::argb c = gool::color_v::from_word(v._data).to_argb();
  if (c.r == r && c.g == g && c.b == b && c.a == a) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a)
                                       << ")";
}

// An element of a document, with style variables of its own and of its
// parent's style.
class ColorFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = dravin_test::parse("<div id=outer><p id=inner>x</p></div>");
    inner = doc->find_by_id(tool::ustring(u"inner"));
    outer = doc->find_by_id(tool::ustring(u"outer"));
    ASSERT_TRUE(inner && outer);
    html::own_style_vars(inner, true)->set(gool::symbol_of("accent"), css(u"#00f"));
    html::own_style_vars(inner, true)->set(gool::symbol_of("w"), css(u"10px"));
    html::own_style_vars(inner, true)->set(gool::symbol_of("r"), value(200));
    html::own_style_vars(inner, true)->set(gool::symbol_of("a"), css(u"var(--b)"));
    html::own_style_vars(inner, true)->set(gool::symbol_of("loop"), css(u"var(--loop2)"));
    html::own_style_vars(inner, true)->set(gool::symbol_of("loop2"), css(u"var(--loop)"));
    tool::handle<html::style> parent_style = new html::style;
    parent_style->variables.set(gool::symbol_of("b"), css(u"red"));
    outer->c_style = parent_style;
  }
  value eval(const char16_t* text) { return eval_value_of(css(text)); }
  value eval_value_of(const value& v) {
    html::element_context ctx(nullptr, inner, nullptr);
    return html::resolve_vars(ctx, v);
  }

  dravin_test::diagnostics quiet;  // the misses some cases make on purpose
  tool::handle<html::document> doc;
  html::element* inner = nullptr;
  html::element* outer = nullptr;
};

TEST_F(ColorFunctions, RgbAndAlpha) {
  struct {
    const char16_t* text;
    int r, g, b, a;
  } cases[] = {
      {u"rgb(255 0 0 / 50%)", 255, 0, 0, 127},  // a slash pair
      {u"rgba(255, 0, 0, 0.5)", 255, 0, 0, 127},
      {u"rgba(100%, 0%, 0%, 50%)", 255, 0, 0, 127},
      {u"rgba(255, 0, 0, 1)", 255, 0, 0, 255},   // the integer 1 is a whole alpha
      {u"rgb(0.5, 0, 0)", 127, 0, 0, 255},       // a float is a fraction of 255
      {u"rgb(300, -4, 2.5)", 255, 0, 255, 255},  // out of range: clamped, not wrapped
      {u"rgb(1, 2, 3, 0.5, 9)", 1, 2, 3, 255},   // five or more: opaque, extras ignored
      {u"hsl(0, 100%, 50%)", 255, 0, 0, 255},
      {u"hsl(360, 100%, 50%)", 255, 0, 0, 255},  // 360 is 0
      {u"hsl(480, 100%, 50%)", 255, 0, 0, 255},  // limited to 360
      {u"hsl(120deg, 100%, 25%, 0.5)", 0, 128, 0, 127},
      {u"hsv(120, 100%, 100%)", 0, 255, 0, 255},
      {u"hsv(360, 100%, 100%)", 255, 0, 0, 255},
      {u"rgb(var(--r), 0, 0)", 200, 0, 0, 255},  // parameters resolved first
      {u"color(--accent)", 0, 0, 255, 255},
      {u"color(--missing, #0f0)", 0, 255, 0, 255},
  };
  for (auto& c : cases) EXPECT_TRUE(is_argb(eval(c.text), c.r, c.g, c.b, c.a)) << narrow(c.text);
}

TEST_F(ColorFunctions, CallsThatFail) {
  // Too few or unreadable arguments to rgb() give the call back ...
  const value short_rgb = eval(u"rgb(255, 0)");
  EXPECT_TRUE(short_rgb.is_function_call(tool::make_slice(u"rgb")));
  EXPECT_TRUE(eval(u"rgb(255, 0, \"x\")").is_function_call(tool::make_slice(u"rgb")));
  // ... currentcolor outside a style computation too ...
  html::element_context ctx(nullptr, inner, nullptr);
  EXPECT_TRUE(html::eval_color_function(ctx, value::make_function(tool::ustring(u"currentcolor")))
                  .is_function_call(tool::make_slice(u"currentcolor")));
  // ... the others give undefined.
  for (const char16_t* text :
       {u"hsl(120, 100%)", u"hsl(1, 2, 3, \"x\")", u"color(1)", u"tint(red)", u"tint(12px, 0.5)", u"morph(red)",
        u"morph(red, mix: 25%)", u"morph(red, spin: 10%)", u"morph(1px, lighten: 10%)", u"color(--missing)"})
    EXPECT_TRUE(eval(text).is_undefined()) << narrow(text);
}

TEST_F(ColorFunctions, CurrentColorReadsTheStyleBeingComputed) {
  tool::handle<html::style> s = new html::style;
  s->color = gool::color_v(gool::argb(1, 2, 3, 255));
  html::element_context ctx(nullptr, inner, s);
  EXPECT_TRUE(
      is_argb(html::eval_color_function(ctx, value::make_function(tool::ustring(u"currentcolor"))), 1, 2, 3, 255));
  s->color = gool::color_v();
  EXPECT_TRUE(html::eval_color_function(ctx, value::make_function(tool::ustring(u"currentcolor"))).is_undefined());
}

TEST_F(ColorFunctions, TintAndMorph) {
  struct {
    const char16_t* text;
    int r, g, b, a;
  } cases[] = {
      // Half-way to white, and any alpha of the base dropped.
      {u"tint(red, 0.5)", 255, 127, 127, 255},
      {u"tint(rgba(255, 0, 0, 0.5), 0.5)", 255, 127, 127, 255},
      {u"tint(red, -0.5)", 127, 0, 0, 255},           // half the lightness
      {u"tint(red, 0.5, -1.0)", 192, 192, 192, 255},  // and no saturation left
      // An integer amount is no fraction: it counts as 1.
      {u"morph(red, opacity: 0)", 255, 0, 0, 255},
      {u"morph(red, opacity: 0.0)", 255, 0, 0, 0},
      {u"morph(red, opacity: -50%)", 255, 0, 0, 0},  // a negative opacity is transparent
      {u"morph(rgba(255, 0, 0, 0.5), opacify: 0.2)", 255, 0, 0, 178},
      {u"morph(red, hue: 120)", 255, 0, 0, 255},  // 1 x 360 reduces to 0
      {u"morph(red, hue: 120deg)", 0, 255, 0, 255},
      {u"morph(red, hue: 0.3333)", 0, 255, 0, 255},
      {u"morph(red, rotate: 240deg)", 0, 0, 255, 255},
      {u"morph(red, darken: 10%, lightness: 50%)", 255, 0, 0, 255},  // applied in order
      {u"morph(red, saturation: 0.0)", 127, 127, 127, 255},
      {u"morph(#808080, value: 0.0)", 0, 0, 0, 255},
      {u"morph(red, blue, mix: 25%)", 191, 0, 63, 255},
      {u"morph(red, grayscale: 100%)", 76, 76, 76, 255},
      {u"morph(white, sepia: 100%)", 255, 255, 238, 255},
      {u"morph(var(--accent2, navy), lighten: 20%, opacity: 0.5)", 0, 0, 231, 127},
  };
  for (auto& c : cases) EXPECT_TRUE(is_argb(eval(c.text), c.r, c.g, c.b, c.a)) << narrow(c.text);
  // Each key decides by itself: "hue" after "lighten" sets the hue outright.
  const value lighter = eval(u"morph(red, lighten: 10%, hue: 120deg)");
  ASSERT_TRUE(lighter.type() == tool::value::t_color);
  const gool::hsl h(gool::color_v::from_word(lighter._data).to_argb());
  EXPECT_NEAR(h.h, 120, 0.5);
  EXPECT_GT(h.l, 0.55f);
}

TEST_F(ColorFunctions, VariablesAndStructure) {
  dravin_test::diagnostics diag;
  const value w = eval(u"var(--w)");
  EXPECT_EQ(w.type(), uint32_t(tool::value::t_length));
  EXPECT_EQ(w._i(), 10000);
  EXPECT_EQ(tool::string(eval(u"var(w)").to_string()), "10px");  // the "--" is optional
  EXPECT_TRUE(diag.lines.empty());
  // A miss takes the default and says so once.
  EXPECT_EQ(tool::string(eval(u"var(--missing, 5px)").to_string()), "5px");
  ASSERT_EQ(diag.lines.size(), 1u);
  // The element's trace adds its line.
  EXPECT_EQ(diag.lines[0], "CSS, NOT FOUND: var(missing)? <p[0] #inner>\n");
  // A chain through the parent's style.
  EXPECT_TRUE(is_argb(eval(u"var(--a)"), 255, 0, 0, 255));
  // A cycle ends as a miss.
  diag.lines.clear();
  EXPECT_TRUE(eval(u"var(--loop)").is_undefined());
  EXPECT_EQ(diag.lines.size(), 1u);
  // Inside arrays and maps, keeping their shapes.
  value list = value::make_array(0);
  list._units = 1;
  list.push(css(u"1px"));
  list.push(css(u"var(--w)"));
  const value resolved = eval_value_of(list);
  ASSERT_TRUE(resolved.is_array());
  EXPECT_EQ(resolved.units(), 1u);
  EXPECT_EQ(tool::string(resolved.nth(1).to_string()), "10px");
  value map = value::make_map();
  map.set_item(value(tool::ustring(u"k")), css(u"var(--w)"));
  const value rmap = eval_value_of(map);
  EXPECT_TRUE(rmap.is_map());
  EXPECT_EQ(tool::string(rmap.get_item(value(tool::ustring(u"k"))).to_string()), "10px");
}

// What a miss writes to standard error under the default debug output: a
// miss without a fallback warns; one that a fallback stands in for is a
// trace, written only once traces are shown (debug mode), also where the
// fallback was given further up the chain.
TEST_F(ColorFunctions, AMissWithAFallbackIsATrace) {
  html::own_style_vars(inner, true)->set(gool::symbol_of("via"), css(u"var(--absent, 2px)"));
  const char* const line = "CSS, NOT FOUND: var(missing)? <p[0] #inner>\n";
  const struct {
    const char16_t* text;
    bool traces;
    const char* printed;
    const char* value;
  } rows[] = {
      {u"var(--missing, #2f6fb0)", false, "", "rgb(47,111,176)"},
      {u"var(--missing)", false, line, ""},
      {u"var(--via)", false, "", "2px"},
      {u"var(--missing, #2f6fb0)", true, line, "rgb(47,111,176)"},
      {u"var(--missing)", true, line, ""},
  };
  void* param = nullptr;
  const tool::debug_output_func previous = tool::get_debug_output(&param);
  tool::set_debug_output(nullptr, &tool::default_debug_output);
  for (const auto& r : rows) {
    tool::show_traces(r.traces);
    ::testing::internal::CaptureStderr();
    const value v = eval(r.text);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), r.printed) << narrow(r.text) << " traces " << r.traces;
    EXPECT_EQ(std::string(tool::string(v.to_string()).c_str()), r.value) << narrow(r.text);
  }
  tool::show_traces(false);
  tool::set_debug_output(param, previous);
}

TEST_F(ColorFunctions, LengthFunction) {
  html::element_context ctx(nullptr, inner, nullptr);
  EXPECT_EQ(tool::string(html::eval_length_function(ctx, css(u"length(--w)")).to_string()), "10px");
  EXPECT_EQ(tool::string(html::eval_length_function(ctx, css(u"length(--nope, 3em)")).to_string()), "3em");
  EXPECT_TRUE(html::eval_length_function(ctx, css(u"length(--nope)")).is_undefined());
  EXPECT_TRUE(html::eval_length_function(ctx, css(u"length(4)")).is_undefined());
  // Anything else comes back unchanged.
  EXPECT_EQ(tool::string(html::eval_length_function(ctx, css(u"12pt")).to_string()), "12pt");
  const html::length_v l = html::eval_size_value(ctx, css(u"length(--w)"));
  EXPECT_EQ(l.unit, html::unit_type::px);
  EXPECT_EQ(l.num(), 10000);
  EXPECT_EQ(html::eval_size_value(ctx, value(2)).unit, html::unit_type::number);
}

TEST_F(ColorFunctions, ContextColoursAndUrls) {
  html::element_context ctx(inner);
  EXPECT_EQ(ctx.get_document(), doc.ptr());
  EXPECT_EQ(ctx.get_element(), inner);
  EXPECT_EQ(ctx.get_style(), nullptr);
  // A plain colour resolves as it is; a call is evaluated first.
  EXPECT_EQ(ctx.get_color(css(u"#010203")), gool::argb(1, 2, 3, 255));
  EXPECT_EQ(ctx.get_color(css(u"tint(red, 0.5)")), gool::argb(255, 127, 127, 255));
  EXPECT_EQ(ctx.get_color(css(u"color(--accent)")), gool::argb(0, 0, 255, 255));
  EXPECT_EQ(ctx.get_color(value()), gool::argb(255, 255, 255, 0));

  struct {
    const char16_t* attr;
    const char* url;
  } cases[] = {
      {u"#top", "#top"},                        // fragments stay as they are
      {u"", ""},                                // empty is empty, not the base
      {u"img/a.png", "file:///dir/img/a.png"},  // relative: resolved
      {u"data:,x", "data:,x"},                  // data stays
      {u"http://h/b.png", "http://h/b.png"},
  };
  for (auto& c : cases) {
    inner->attributes.set(html::ATTR_HREF, tool::ustring(c.attr));
    tool::string out("stale");
    EXPECT_EQ(
        std::string(inner->attributes.get_url(out, tool::make_slice("file:///dir/page.htm"), html::ATTR_HREF).c_str()),
        c.url)
        << narrow(c.attr);
  }
  tool::string out("stale");
  EXPECT_TRUE(inner->attributes.get_url(out, tool::make_slice("file:///dir/page.htm"), html::ATTR_SRC).is_empty());
}

}  // namespace
