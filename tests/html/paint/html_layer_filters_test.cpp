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

struct recording_builder : gool::filter_graph_builder {
  bool blur(float s) override { return add("blur " + num(s)); }
  bool brightness(float a) override { return add("brightness " + num(a)); }
  bool contrast(float a) override { return add("contrast " + num(a)); }
  bool grayscale(float a) override { return add("grayscale " + num(a)); }
  bool hue_rotate(float a) override { return add("hue-rotate " + num(a)); }
  bool invert() override { return add("invert"); }
  bool opacity(float a) override { return add("opacity " + num(a)); }
  bool saturate(float a) override { return add("saturate " + num(a)); }
  bool sepia(float a) override { return add("sepia " + num(a)); }
  bool drop_shadow(float dx, float dy, float b, float s, gool::argb c) override {
    return add("drop-shadow " + num(dx) + " " + num(dy) + " " + num(b) + " " + num(s) + " " + std::to_string(c.r) +
               "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a));
  }
  static std::string num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", double(v));
    return b;
  }
  bool add(const std::string& s) {
    steps.push_back(s);
    return true;
  }
  std::vector<std::string> steps;
};

tool::value call(const char16_t* name, std::vector<tool::value> args) {
  tool::value f = tool::value::make_function(tool::ustring(name));
  for (const tool::value& a : args) f.get_function()->params.push(a);
  return f;
}

TEST(LayerFilters, FunctionsReachTheBuilderInOrder) {
  struct row {
    tool::value function;
    const char* expected;
    const char* why;
  };
  const row rows[] = {
      {call(u"blur", {tool::value::make_length(4, tool::value::px)}), "blur 4", "a blur length in pixels"},
      {call(u"brightness", {tool::value::make_length(50, tool::value::pr)}), "brightness 0.5",
       "a percentage is its fraction"},
      {call(u"contrast", {tool::value(2.0)}), "contrast 2", "a plain number as it is"},
      {call(u"sepia", {}), "sepia 1", "an amount left out is 1"},
      {call(u"invert", {tool::value(0.0)}), "", "invert(0) changes nothing"},
      {call(u"drop-shadow",
            {tool::value::make_length(2, tool::value::px), tool::value::make_length(3, tool::value::px),
             tool::value::make_length(4, tool::value::px)}),
       "drop-shadow 2 3 4 0 0,0,0,255", "offsets and a blur; the colour defaults to opaque black"},
  };
  dravin_test::pixel_view v;
  dravin_test::dom_fixture dom;
  html::element* e = dom.el("e");
  dravin_test::own_style(e).display = 3;
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    recording_builder b;
    const tool::value list[] = {r.function};
    EXPECT_TRUE(html::build_filter_graph(&v, e, tool::slice<tool::value>(list, 1), &b, true));
    EXPECT_EQ(b.steps, std::string(r.expected).empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{r.expected});
  }
}

TEST(LayerFilters, ElementFilterRunsTheStylesListWhenTheLayerComposes) {
  dravin_test::pixel_view v;
  dravin_test::dom_fixture dom;
  html::element* e = dom.el("e");
  html::style& s = dravin_test::own_style(e);
  s.filter = new html::filter_list;
  s.filter->items.push(call(u"grayscale", {tool::value(1.0)}));
  s.filter->items.push(call(u"opacity", {tool::value::make_length(25, tool::value::pr)}));
  const gool::graphics::filter_fn f = html::element_filter(&v, e, e->c_style);
  recording_builder b;
  ASSERT_TRUE(f(&b));
  EXPECT_EQ(b.steps, (std::vector<std::string>{"grayscale 1", "opacity 0.25"}));
  // A builder that draws no filter answers false; the layer composes unfiltered.
  gool::filter_graph_builder none;
  EXPECT_FALSE(f(&none));
}

} // namespace
