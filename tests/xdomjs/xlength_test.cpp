// Length: constructions, factories and their text, units and numbers; the
// coercion of strings and numbers; the operator set; morph; and, in a
// document of the headless view at three resolutions, what is measured in
// pixels (valueOf, mixed units, morph between units).
#include "engine/xdomjs/values/xlength.h"

#include <gtest/gtest.h>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_headless_view.h"
#include "tests/support/pixel_view.h"
#include "tests/support/xdomjs_fixture.h"

namespace {

using dravin_test::script_case;

// The script ends in a bare 1 so that evaluating it yields a value SetUp can check. For a
// percentage, units is itself text with the number in it, so show(new Length(50, '%')) gives "50%
// 50% 50".
const char* const show_length = "function show(l) { return [String(l), l.units, l.quantity].join(' '); } 1";

// The host has neither document nor view, so lengths in different units cannot be measured against
// each other here. Each test gets a fixture of its own, so globals set by one test's rows do not
// reach the other.
class LengthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dravin_test::install_value_classes(host.context, false);
    // A fatal failure in SetUp keeps the test body from running, so rows that call show never run
    // without it.
    ASSERT_EQ(host.eval(show_length), "1");
  }
  dravin_test::test_host host;
};

// Rounding shows in the quantity as well as in the text: 0.0005 is half a thousandth and becomes
// 0.001, while 0.0004 becomes 0. Unit names are matched by case, so 'PX' is unknown although 'px'
// is not.
TEST_F(LengthTest, ConstructionAndText) {
  // Each row pairs a script with the text of its result; a row that must fail expects "throw: "
  // followed by the error's text.
  const script_case cases[] = {
      {"show(new Length(10, 'px'))", "10px px 10"},
      {"show(new Length(1.25, 'em'))", "1.25em em 1.25"},
      // an empty unit is a device pixel
      {"show(new Length(5, ''))", "5ppx ppx 5"},
      {"show(new Length(50, '%'))", "50% 50% 50"},
      {"show(new Length(2, '*'))", "2* * 2"},
      {"show(new Length(2, '%%'))", "2* * 2"},
      {"show(Length.px(0.333))", "0.333px px 0.333"},
      {"show(Length.px(1/3))", "0.333px px 0.333"},
      // thousandths, rounded half away from zero
      {"show(Length.px(0.0005))", "0.001px px 0.001"},
      {"show(Length.px(-0.0005))", "-0.001px px -0.001"},
      {"show(Length.px(0.0004))", "0px px 0"},
      {"show(Length.pct(12.5)) + ' | ' + show(Length.percentOfWidth(50)) + ' | ' + show(Length.percentOfHeight(7))",
       "12.5% 12.5% 12.5 | width(50%) width(50%) 50 | height(7%) height(7%) 7"},
      {"[Length.vw(1), Length.vmax(2), Length.rem(3), Length.ch(4), Length.dip(5), Length.fx(6), Length.pc(7)]"
       ".map(String).join()",
       "1vw,2vmax,3rem,4ch,5dip,6*,7pc"},
      {"Length.percent(5).units", "5%"},
      {"new Length(1, 'PX')", "throw: TypeError: unknown length unit: PX"},
      {"new Length(1, 'foo')", "throw: TypeError: unknown length unit: foo"},
      {"Length(1, 'px')", "throw: TypeError: must be called with new"},
      {"new Length(1)", "throw: TypeError: Length needs two arguments: a number and a unit"},
      {"new Length(Symbol(), 'px')", "throw: TypeError: number expected"},
      {"Object.prototype.toString.call(Length.px(1))", "[object Length]"},
  };
  run_script_cases(host, cases);
}

// A bare number coerces to px but a numeric string to ppx. Morph holds its position within 0 to 1,
// so 2 gives the end value and -1 the start, and NaN gives the start too. Between a percentage and
// pixels the pixel side counts as zero, so 50% and 10px meet at 25% in either order.
TEST_F(LengthTest, CoercionAndOperators) {
  // Rows share one global scope, so those that need a fresh l or u assign it themselves. The
  // divisor 0.00005 is refused like 0, so the limit is a small magnitude and not zero alone.
  const script_case cases[] = {
      {"Length.prototype.toString.call('12px')", "12px"},
      {"Length.pct(50) == '50%'", "true"},
      {"Length.prototype.toString.call('50%')", "50%"},
      {"Length.prototype.toString.call('12')", "12ppx"},
      {"Length.prototype.toString.call(12)", "12px"},
      {"Length.prototype.units", "throw: TypeError: Cannot coerce the value to length"},
      {"Length.prototype.toString.call(true)", "throw: TypeError: Cannot coerce the value to length"},
      {"[Length.prototype.toString.call('garbage'), Object.getOwnPropertyDescriptor(Length.prototype, 'units')"
       ".get.call('garbage')].join('|')",
       "|"},
      {"Length.prototype.toString.call('auto')", "auto"},
      {"String(Length.px(10) + Length.px(5)) + ' ' + String(Length.px(10) + 5)", "15px 15px"},
      {"String(Length.px(10) - Length.px(15))", "-5px"},
      {"String(Length.px(10) / 4) + ' ' + String(Length.em(2) * 1.5)", "2.5px 3em"},
      {"Length.px(10) / 0", "throw: RangeError: divisor is too small"},
      {"Length.px(10) / 0.00005", "throw: RangeError: divisor is too small"},
      {"[Length.px(-5) < Length.px(3), Length.px(3) < Length.px(3), Length.px(3) <= Length.px(3)].join()",
       "true,false,true"},
      {"Length.px(10) == Length.px(10)", "true"},
      {"String(-Length.em(2)) + ' ' + String(+Length.em(2))", "-2em 2em"},
      {"var l = Length.em(1); ++l; String(l)", "2em"},
      {"var l = Length.em(1); --l; String(l)", "0em"},
      {"Length.px(1) % 2", "throw: TypeError: operator %: no function defined"},
      // without a document a percentage measures nothing: dividing by one
      // unit of it would be a division by zero, so the sum is undefined
      {"var u = Length.pct(10) + Length.px(5); [String(u), u.units, u.quantity].join('|')", "||0"},
      {"String(Length.pct(10) + Length.pct(5))", "15%"},
      {"String(Length.px(1) + Length.pct(5))", "1px"},
      {"[0.5, 2, 0, -1].map(t => String(Length.morph(Length.px(0), Length.px(10), t))).join(' ')", "5px 10px 0px 0px"},
      {"String(Length.morph(Length.pct(50), Length.px(10), 0.5))", "25%"},
      {"String(Length.morph(Length.px(10), Length.pct(50), 0.5))", "25%"},
      {"String(Length.morph(Length.fx(2), Length.pct(50), 0.5))", "1*"},
      {"String(Length.morph(Length.px(10), Length.px(20), NaN))", "10px"},
      {"Length.morph(Length.px(1), Length.px(2), 0.5, {})", "throw: TypeError: Element expected"},
      {"String(Length.morph(Length.px(1), Length.px(3), 0.5, null))", "2px"},
  };
  run_script_cases(host, cases);
}

// A script context over a document shown in a headless view.
class document_host : public dravin_test::test_host {
 public:
  // The document's root font is what makes em measurable: 12pt is 12 * 96 / 72 = 16 CSS pixels.
  explicit document_host(int dpi) : doc(new html::document(tool::string("file:///app/page.htm"), html::tag::T_HTML)) {
    view.set_ppi(gool::geom::size_t<int>(dpi, dpi));
    // A 16 px root font (12pt), as resolved styles hold font sizes.
    dravin_test::own_style(doc.ptr()).font_size = html::length_v(12, html::unit_type::pt);
  }
  // These two overrides are what give scripts in this host something to measure against.
  html::document* get_document() const override { return doc.ptr(); }
  // The method is const but callers need a view they can change. The cast is valid as long as the
  // host object itself is not declared const.
  html::view* get_view() const override { return const_cast<html::headless_view*>(&view); }

  // Members are destroyed in reverse order, so the document handle is released before the view
  // goes.
  html::headless_view view;
  tool::handle<html::document> doc;
};

// A sum or difference keeps the unit of its left operand: 1em + 8px is 24 px, which is 1.5em. A
// morph between px and em comes out in whole device pixels instead, so its text changes with the
// resolution.
TEST(LengthInDocumentTest, PixelsAtThreeResolutions) {
  struct resolution {
    int dpi;
    // Halfway from 0 to 1em is 8 CSS pixels; at 144 dpi that is 8 * 1.5 = 12 device pixels.
    const char* morph_px_em;  // whole device pixels, as ppx
    // One vw is 8 device pixels. At 144 dpi 80px covers 120 of them, or 15vw, which with the 10vw
    // makes 25vw.
    const char* vw_plus_px;   // the view is 800 device pixels wide
  };
  const resolution resolutions[] = {{96, "8ppx", "20vw"}, {144, "12ppx", "25vw"}, {192, "16ppx", "30vw"}};
  for (const resolution& r : resolutions) {
    document_host host(r.dpi);
    dravin_test::install_value_classes(host.context, false);
    // The table is built inside the loop because two of its expected texts come from r.
    const script_case cases[] = {
        // valueOf is in CSS pixels whatever the resolution
        {"Length.px(10).valueOf()", "10"},
        {"Length.in(1).valueOf()", "96"},
        {"Length.pt(72).valueOf()", "96"},
        {"Length.dip(12).valueOf()", "12"},
        {"String(Length.em(1) + Length.px(8))", "1.5em"},
        {"Length.px(16) == Length.em(1)", "true"},
        {"Length.px(15) < Length.em(1)", "true"},
        {"String(Length.in(1) - Length.px(48))", "0.5in"},
        {"String(Length.vw(10) + Length.px(80))", r.vw_plus_px},
        {"String(Length.morph(Length.px(0), Length.em(1), 0.5))", r.morph_px_em},
    };
    // The scripts are the same for all three resolutions, so a failure has to name the dpi to be
    // told apart.
    SCOPED_TRACE(r.dpi);
    run_script_cases(host, cases);
  }
}

}  // namespace
