// The CSS filter list run by a layer's content filter: each function of
// the list reaches the back end's filter builder, in order, with its
// arguments in the builder's units.
#include "engine/html/paint/html_layer_filters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"

namespace {

// Stands in for a back end's filter builder and writes each call down as one line of text, so that
// a whole filter list can be compared as a list of strings, order included. Its overrides all
// answer true, so a false from html::build_filter_graph comes from the list and not from the
// builder.
struct recording_builder : gool::filter_graph_builder {
  bool blur(float s) override { return add("blur " + num(s)); }
  bool brightness(float a) override { return add("brightness " + num(a)); }
  bool contrast(float a) override { return add("contrast " + num(a)); }
  bool grayscale(float a) override { return add("grayscale " + num(a)); }
  bool hue_rotate(float a) override { return add("hue-rotate " + num(a)); }
  bool invert(float a) override { return add("invert " + num(a)); }
  bool opacity(float a) override { return add("opacity " + num(a)); }
  bool saturate(float a) override { return add("saturate " + num(a)); }
  bool sepia(float a) override { return add("sepia " + num(a)); }
  bool drop_shadow(float dx, float dy, float b, float s, gool::argb c) override {
    return add("drop-shadow " + num(dx) + " " + num(dy) + " " + num(b) + " " + num(s) + " " + std::to_string(c.r) +
               "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a));
  }
  static std::string num(float v) {
    char b[32];
    // %g keeps six significant digits and drops trailing zeros: 4 is written "4", a quarter turn
    // in radians "1.5708", and the float nearest to 0.3 still "0.3". A longer format would show
    // the rounding of float and break the expected strings.
    std::snprintf(b, sizeof b, "%g", double(v));
    return b;
  }
  bool add(const std::string& s) {
    steps.push_back(s);
    return true;
  }
  std::vector<std::string> steps;
};

// Makes one entry of a filter list, a function value with its arguments pushed in the order given.
// drop-shadow depends on that order, since its lengths are told apart by position alone.
tool::value call(const char16_t* name, std::vector<tool::value> args) {
  tool::value f = tool::value::make_function(tool::ustring(name));
  for (const tool::value& a : args) f.get_function()->params.push(a);
  return f;
}

tool::value px(double n) { return tool::value::make_length(n, tool::value::px); }
// Takes the number as written before the percent sign: pr(150) reaches the builder as 1.5.
tool::value pr(double n) { return tool::value::make_length(n, tool::value::pr); }
// The channels are cut to eight bits, so they must lie in 0 to 255 to arrive as given.
tool::value rgba(int r, int g, int b, int a) {
  return tool::value::make_color(gool::color_v(gool::argb(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a))).word());
}

TEST(LayerFilters, CallSequences) {
  struct row {
    std::vector<tool::value> list;
    bool answer;
    std::vector<std::string> calls;
    const char* why;
  };
  // The calls of a row are those made up to the end of the list or to the entry that stopped the
  // build. With five lengths in a drop-shadow, "blur 1" is already recorded, the answer is false
  // and the sepia after it is not reached.
  const row rows[] = {
      {{call(u"blur", {px(4)}), call(u"brightness", {pr(150)})},
       true,
       {"blur 4", "brightness 1.5"},
       "two functions, two calls, in order"},
      {{call(u"opacity", {tool::value(1)}), call(u"opacity", {tool::value(1.0)}),
        call(u"brightness", {tool::value(2)})},
       true,
       {"opacity 1", "opacity 1", "brightness 2"},
       "plain numbers as they are"},
      {{call(u"grayscale", {})}, true, {"grayscale 0"}, "a missing amount is 0"},
      {{call(u"sepia", {}), call(u"invert", {})},
       true,
       {"sepia 1", "invert 1"},
       "sepia and invert without an amount apply in full"},
      {{call(u"hue-rotate", {tool::value::make_angle(90, tool::value::unit_deg)})},
       true,
       {"hue-rotate 1.5708"},
       "an angle in radians"},
      {{call(u"hue-rotate", {tool::value(90)})}, true, {"hue-rotate 1.5708"}, "a plain number counts as degrees"},
      {{call(u"invert", {tool::value(0)}), call(u"invert", {pr(30)})},
       true,
       {"invert 0", "invert 0.3"},
       "invert passes its amount"},
      {{call(u"drop-shadow", {px(2), px(3)})},
       true,
       {"drop-shadow 2 3 0 0 0,0,255,255"},
       "offsets only: no blur or spread, the element's text colour"},
      {{call(u"drop-shadow", {rgba(255, 0, 0, 255), px(2), px(3), px(4)})},
       true,
       {"drop-shadow 2 3 4 0 255,0,0,255"},
       "a colour first"},
      {{call(u"drop-shadow", {rgba(255, 0, 0, 255), px(2), px(3), rgba(0, 255, 0, 255)})},
       true,
       {"drop-shadow 2 3 0 0 0,255,0,255"},
       "the last colour wins"},
      {{call(u"blur", {px(1)}), call(u"drop-shadow", {px(1), px(2), px(3), px(4), px(5)}), call(u"sepia", {pr(50)})},
       false,
       {"blur 1"},
       "a fifth length stops the build; what came before stays"},
      {{call(u"drop-shadow", {px(1), tool::value(u"x")})}, false, {}, "neither a length nor a colour"},
      {{call(u"blur", {pr(50)})}, true, {"blur 0"}, "a percentage resolves against nothing"},
      {{call(u"swirl", {px(3)}), tool::value(7)}, true, {}, "unknown functions and plain values add nothing"},
  };
  dravin_test::pixel_view v;
  dravin_test::dom_fixture dom;
  html::element* e = dom.el("e");
  html::style& s = dravin_test::own_style(e);
  s.display = 3;
  // Blue, unlike the red and green the rows pass, so that a shadow without a colour of its own is
  // seen to take this one from the style.
  s.color = gool::color_v(gool::argb(0, 0, 255, 255));
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    // A new builder for every row, as steps keeps growing with the calls made to it.
    recording_builder b;
    EXPECT_EQ(html::build_filter_graph(&v, e, tool::slice<tool::value>(r.list.data(), int(r.list.size())), &b, true),
              r.answer);
    EXPECT_EQ(b.steps, r.calls);
  }
}

TEST(LayerFilters, ScriptGraphicsMeasureInDips) {
  dravin_test::pixel_view v;
  // 192 pixels an inch is twice the 96 that make an inch in CSS px, so 10px is 20 device pixels.
  // The last argument of build_filter_graph chooses the unit: true gives the 20, false the 10.
  v.set_ppi({192, 192});
  dravin_test::dom_fixture dom;
  html::element* e = dom.el("e");
  dravin_test::own_style(e).display = 3;
  const tool::value list[] = {call(u"blur", {px(10)})};
  recording_builder device, dips;
  html::build_filter_graph(&v, e, tool::slice<tool::value>(list, 1), &device, true);
  html::build_filter_graph(&v, e, tool::slice<tool::value>(list, 1), &dips, false);
  EXPECT_EQ(dips.steps, std::vector<std::string>{"blur 10"}) << "the screen's resolution does not count";
  EXPECT_EQ(device.steps, std::vector<std::string>{"blur 20"});
}

TEST(LayerFilters, ElementFilterRunsTheStylesListWhenTheLayerComposes) {
  dravin_test::pixel_view v;
  dravin_test::dom_fixture dom;
  html::element* e = dom.el("e");
  html::style& s = dravin_test::own_style(e);
  s.filter = new html::filter_list;
  s.filter->items.push(call(u"grayscale", {tool::value(1.0)}));
  s.filter->items.push(call(u"opacity", {tool::value::make_length(25, tool::value::pr)}));
  // The filter is made before its builder exists and gets it as an argument when run, so the same
  // f can be run again below on another builder.
  const gool::graphics::filter_fn f = html::element_filter(&v, e, e->c_style);
  recording_builder b;
  ASSERT_TRUE(f(&b));
  EXPECT_EQ(b.steps, (std::vector<std::string>{"grayscale 1", "opacity 0.25"}));
  // What the builder answers is not looked at: one that draws no filter
  // still hears the whole list.
  gool::filter_graph_builder none;
  EXPECT_TRUE(f(&none));
}

}  // namespace
