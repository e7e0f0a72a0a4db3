// Gradient functions as style sheets write them, read into gradient values
// through the "background" shorthand: the radial shapes, sizes and "at"
// centres, the linear start points, and how few parameters a gradient
// may have.
#include "engine/html/style/html_gradient.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_style_record.h"
#include "tests/support/css_fixture.h"
#include "tests/support/markup_support.h"

namespace {

// An undefined length prints as "-", so a value the gradient never received stays distinct from a
// real zero such as "0%".
std::string text(const html::length_v& l) { return l.is_defined() ? dravin_test::u8(l.to_string()) : "-"; }
// Each axis goes through the overload above, so a pair with neither side set reads "- -".
std::string text(const html::length_pair_v& p) { return text(p.x) + " " + text(p.y); }

// A declared value, the reading wanted and why.
struct reading {
  const char* value;
  // Compared as a whole string with what read() builds, so a change to the wording or spacing
  // there means changing the rows too.
  const char* want;
  const char* why;
};

// All rows of a test share one document and element, while read() makes a new style record per
// call, so no row sees the gradient of the row before it.
class GradientReading : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = dravin_test::parse("<p id=p>x</p>");
    p = doc->find_by_id(tool::ustring(u"p"));
    // A fatal failure in SetUp keeps googletest from running the test body, so read() never gets a
    // null element.
    ASSERT_TRUE(p);
  }
  // The background gradient a declaration leaves in a fresh record, as
  // "kind; geometry; number of stops" ("none" when none was stored).
  std::string read(const std::string& value) {
    tool::handle<html::style> s = new html::style;
    dravin_test::declare_inline(doc, p, *s, "background: " + value);
    // This pointer is borrowed from the record, so s has to stay in scope until the text is built.
    const html::gradient* g = s->background_gradient.ptr();
    // A missing gradient and one of type 0 both read "none". A refused "circle 10px 20px" does not
    // end here: its gradient has type 2 and no stops, and reads "0 stops".
    if (!g || g->type() == 0) return "none";
    std::string out;
    // The casts below check nothing at run time, so type() has to pick the branch; any type other
    // than 0 and 2 is read as linear.
    if (g->type() == 2) {
      const auto& r = static_cast<const html::radial_gradient&>(*g);
      // Shape and size print as plain numbers. "circle 30px" gives shape 0, size 3 and radii "30px
      // 30px": explicit radii show in the radii, not in the shape number.
      out = "radial shape " + std::to_string(r.shape) + " size " + std::to_string(r.size) + " at " + text(r.center) +
            " radii " + text(r.radii);
    } else {
      const auto& l = static_cast<const html::linear_gradient&>(*g);
      out = "linear from " + text(l.start);
    }
    return out + "; " + std::to_string(g->stops.size()) + " stops";
  }

  // Declared ahead of doc, so it is constructed before the document and destroyed after it.
  dravin_test::debug_capture quiet;
  tool::handle<html::document> doc;
  html::element* p = nullptr;
};

TEST_F(GradientReading, RadialShapesSizesAndCentres) {
  // The word "at" decides what lengths mean: "10px 20px" is a centre, but "30px at left" is a
  // radius followed by a centre. A side keyword fixes one axis and the other becomes 50%, so "at
  // right" gives "100% 50%".
  const reading rows[] = {
      {"radial-gradient(circle, red, blue)", "radial shape 1 size 3 at - - radii - -; 2 stops",
       "a circle without a size reaches the farthest corner"},
      {"radial-gradient(ellipse, red, blue)", "radial shape 2 size 3 at - - radii - -; 2 stops", "an ellipse alone"},
      {"radial-gradient(red, blue)", "radial shape 2 size 3 at - - radii - -; 2 stops",
       "two stops and nothing else: the ellipse to the farthest corner"},
      {"radial-gradient(closest-side, red, blue)", "radial shape 2 size 0 at - - radii - -; 2 stops",
       "a size keyword alone sizes an ellipse"},
      {"radial-gradient(farthest-side circle, red, blue)", "radial shape 1 size 2 at - - radii - -; 2 stops",
       "the size may come before the shape"},
      {"radial-gradient(circle closest-side at 50% 50%, red, blue)",
       "radial shape 1 size 0 at 50% 50% radii - -; 2 stops", "shape, size and centre as before"},
      {"radial-gradient(circle at 20px 30px, red, blue)", "radial shape 1 size 3 at 20px 30px radii - -; 2 stops",
       "\"at\" is no size keyword"},
      {"radial-gradient(circle at left top, red, blue)", "radial shape 1 size 3 at 0% 0% radii - -; 2 stops",
       "a centre given by side keywords"},
      {"radial-gradient(at right, red, blue)", "radial shape 2 size 3 at 100% 50% radii - -; 2 stops",
       "a centre alone, on the right edge's middle"},
      {"radial-gradient(at 20% 30%, red, green, blue)", "radial shape 2 size 3 at 20% 30% radii - -; 3 stops",
       "a centre alone in percentages"},
      {"radial-gradient(circle 30px, red, blue)", "radial shape 0 size 3 at - - radii 30px 30px; 2 stops",
       "a circle's radius"},
      {"radial-gradient(ellipse 40px 20px at 5px 6px, red, blue)",
       "radial shape 0 size 3 at 5px 6px radii 40px 20px; 2 stops", "an ellipse's radii and centre"},
      {"radial-gradient(10px 20px, red, blue)", "radial shape 2 size 3 at 10px 20px radii - -; 2 stops",
       "lengths alone stay the centre of the point form"},
      {"radial-gradient(30px at left, red, blue)", "radial shape 0 size 3 at 0% 50% radii 30px 30px; 2 stops",
       "one radius before \"at\" is a circle's"},
      {"radial-gradient(circle 10px 20px, red, blue)", "radial shape 2 size 3 at - - radii - -; 0 stops",
       "a circle has one radius: refused, no stops stored"},
      {"radial-gradient(circle at, red, blue)", "radial shape 2 size 3 at - - radii - -; 0 stops",
       "\"at\" without a centre is refused"},
      {"radial-gradient(red)", "none", "one parameter is too few"},
  };
  // EXPECT_EQ does not stop the loop, so one run reports every failing row with its reason and its
  // declaration.
  for (const reading& r : rows) EXPECT_EQ(read(r.value), r.want) << r.why << ": " << r.value;
}

TEST_F(GradientReading, LinearStartsAndStops) {
  // Only the number of stops is read back, so the 20% and 80% positions are accepted here but
  // their values are not compared. Without a direction the start stays undefined, "- -".
  const reading rows[] = {
      {"linear-gradient(red, blue)", "linear from - -; 2 stops", "two colours are a gradient (it runs downwards)"},
      {"linear-gradient(red 20%, blue 80%)", "linear from - -; 2 stops", "two positioned stops"},
      {"linear-gradient(to left, red, blue)", "linear from 100% 50%; 2 stops",
       "the start is where \"to\" points away from"},
      {"linear-gradient(red)", "none", "one parameter is too few"},
  };
  for (const reading& r : rows) EXPECT_EQ(read(r.value), r.want) << r.why << ": " << r.value;
}

}  // namespace
