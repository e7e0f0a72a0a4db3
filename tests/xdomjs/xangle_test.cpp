// Angle: construction and factories in the four units with their text,
// radians and quantities; the single-precision constants; coercion and the
// operator set.
#include "engine/xdomjs/values/xangle.h"

#include <gtest/gtest.h>

#include "tests/support/xdomjs_fixture.h"

namespace {

using dravin_test::script_case;

// GoogleTest builds a new fixture for each test, so script globals such as the a, b and n declared
// by the operator cases never reach another test.
class AngleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The classes have to be in the context before a case names Angle, or Duration, which one
    // operator case adds to an angle to provoke the coercion error.
    dravin_test::install_value_classes(host.context, false);
    // show puts text, radians, unit and quantity in one string, rounding the numbers so that float
    // noise stays out of the comparison. The trailing 1 gives the script a result to check, and a
    // failure here keeps the test body from running.
    ASSERT_EQ(
        host.eval("function show(a) {"
                  "  return [String(a), a.valueOf().toPrecision(7), a.units, a.quantity.toPrecision(6)].join(' '); }"
                  "1"),
        "1");
  }
  dravin_test::test_host host;
};

TEST_F(AngleTest, ConstructionAndFactories) {
  // 90deg and 0.25turn both give 90 * pi / 180 = 1.570796 radians, while text and quantity stay in
  // the unit given.
  const script_case cases[] = {
      {"show(new Angle(90, 'deg'))", "90deg 1.570796 deg 90.0000"},
      {"show(Angle.turn(0.25))", "0.25turn 1.570796 turn 0.250000"},
      {"show(Angle.turn(1))", "1turn 6.283185 turn 1.00000"},
      {"show(Angle.rad(1e-7))", "1e-07rad 1.000000e-7 rad 1.00000e-7"},
      {"show(Angle.grad(200))", "200grad 3.141593 grad 200.000"},
      {"show(new Angle(2, 'rad'))", "2rad 2.000000 rad 2.00000"},
      {"Angle.prototype.toString.call(2)", "2rad"},
      {"Angle.prototype.toString.call('45deg')", "45deg"},
      {"Object.prototype.toString.call(Angle.rad(1))", "[object Angle]"},
      {"new Angle(1, 'Deg')", "throw: TypeError: unknown angle unit: Deg"},
      {"Angle(1, 'deg')", "throw: TypeError: must be called with new"},
      {"new Angle(1)", "throw: TypeError: Angle needs two arguments: a number and a unit"},
  };
  run_script_cases(host, cases);
}

TEST_F(AngleTest, CoercionAndOperators) {
  // Adding a number and incrementing differ: 30deg + 1 adds a radian, 0.52360 + 1 = 1.52360, but
  // ++ on 10deg adds one degree and gives 11deg. Division accepts 0.000001 and refuses 0.00000005,
  // so the smallest divisor allowed lies between them.
  const script_case cases[] = {
      {"Angle.deg(44) < '45deg'", "true"},
      {"Angle.prototype.toString.call('45deg')", "45deg"},
      // a space or another suffix is no angle: 0 radians
      {"Angle.prototype.toString.call('45 deg')", "0rad"},
      {"Angle.rad(0) + Duration.ms(1)", "throw: TypeError: Cannot coerce the value to angle"},
      // a number is radians; the units stay the left operand's
      {"(Angle.deg(30) + 1).units", "deg"},
      {"(Angle.deg(30) + 1).valueOf().toFixed(5)", "1.52360"},
      {"String(Angle.deg(10) - Angle.deg(4))", "6deg"},
      {"String(Angle.deg(10) * 2)", "20deg"},
      {"String(Angle.rad(1) / 0.000001)", "1e+06rad"},
      {"Angle.rad(1) / 0", "throw: RangeError: divisor is too small"},
      {"Angle.rad(1) / 0.00000005", "throw: RangeError: divisor is too small"},
      {"var a = Angle.deg(10); ++a; String(a) + ' ' + a.units", "11deg deg"},
      {"var b = Angle.rad(1); --b; String(b)", "0rad"},
      {"String(-Angle.deg(30))", "-30deg"},
      {"+Angle.deg(30) == Angle.deg(30)", "true"},
      {"Angle.grad(200) < Angle.deg(181)", "true"},
      // single-precision degrees: 180deg is 3.1415925 radians, not 3.1415927
      {"Angle.deg(180) == Angle.rad(3.1415927)", "false"},
      {"var n = Angle.rad(NaN); [n == n, n < n, n > n].join()", "false,false,false"},
      {"Angle.rad(1) % 2", "throw: TypeError: operator %: no function defined"},
  };
  run_script_cases(host, cases);
}

}  // namespace
