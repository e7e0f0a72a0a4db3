// Duration: construction and factories with their text, number and unit
// readings; the constructor's errors; the coercion of strings, numbers and
// other classes; the operator set over mixed operands in both orders.
#include "engine/xdomjs/values/xduration.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/xdomjs_fixture.h"

namespace {

using dravin_test::script_case;

class DurationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dravin_test::install_value_classes(host.context, false);
    ASSERT_EQ(host.eval("function show(d) { return [String(d), d.valueOf(), d.units, d.quantity].join(' '); } 1"), "1");
  }
  dravin_test::test_host host;
};

TEST_F(DurationTest, ConstructionAndFactories) {
  const script_case cases[] = {
      {"show(new Duration(1.5, 's'))", "1.5s 1500 s 1.5"},
      {"show(new Duration(1500, 'ms'))", "1500ms 1500 ms 1500"},
      // trailing zeros of the fraction go, and the point with them
      {"show(Duration.s(0.001))", "0.001s 1 s 0.001"},
      {"show(Duration.s(1234.567))", "1234.567s 1234567 s 1234.567"},
      {"show(Duration.s(1.05))", "1.05s 1050 s 1.05"},
      {"show(Duration.s(2))", "2s 2000 s 2"},
      {"show(Duration.s(0.0015))", "0.001s 1 s 0.001"},
      // never negative; NaN and huge numbers stay within the count's range
      {"show(Duration.ms(-5))", "0ms 0 ms 0"},
      {"show(Duration.ms(NaN))", "0ms 0 ms 0"},
      {"show(Duration.ms(1e12))", "2147483647ms 2147483647 ms 2147483647"},
      {"show(Duration.s(-Infinity))", "0s 0 s 0"},
      {"show(Duration.ms())", "0ms 0 ms 0"},
      // methods work on any value that converts
      {"Duration.prototype.toString.call(1500)", "1500ms"},
      {"Duration.prototype.toString.call('2.5s')", "2.5s"},
      {"Object.prototype.toString.call(Duration.ms(1))", "[object Duration]"},
  };
  run_script_cases(host, cases);
}

TEST_F(DurationTest, ConstructorErrors) {
  const script_case cases[] = {
      {"new Duration(5, 'sec')", "throw: TypeError: unknown duration unit: sec"},
      {"new Duration(5, 'MS')", "throw: TypeError: unknown duration unit: MS"},
      {"Duration(5, 'ms')", "throw: TypeError: must be called with new"},
      // a wrong count is a real error the script can catch and read
      {"new Duration(5)", "throw: TypeError: Duration needs two arguments: a number and a unit"},
      {"new Duration(5, 'ms', 1)", "throw: TypeError: Duration needs two arguments: a number and a unit"},
      {"new Duration(Symbol(), 'ms')", "throw: TypeError: number expected"},
  };
  run_script_cases(host, cases);
}

TEST_F(DurationTest, Coercion) {
  const script_case cases[] = {
      // a string reaches the operators of == and <, parsed as a duration
      {"Duration.ms(300) == '300ms'", "true"},
      {"Duration.ms(1500) == '1.5s'", "true"},
      {"Duration.ms(1499) < '1.5s'", "true"},
      // text that is no duration is 0ms, not an error
      {"Duration.ms(0) == '300 ms'", "true"},
      {"Duration.ms(0) == 'fast'", "true"},
      {"Duration.prototype.valueOf.call('300ms')", "300"},
      // a number is whole milliseconds
      {"String(Duration.ms(0) + 1.9)", "1ms"},
      // "+" with a string operand is the language's concatenation
      {"Duration.ms(1) + 'x'", "1x"},
      {"Duration.ms(0) + Angle.deg(1)", "throw: TypeError: Cannot coerce the value to duration"},
      {"Duration.prototype.toString.call({})", "throw: TypeError: Cannot coerce the value to duration"},
  };
  run_script_cases(host, cases);
}

TEST_F(DurationTest, Operators) {
  const script_case cases[] = {
      // the left operand decides the unit
      {"String(500 + Duration.s(1))", "1500ms"},
      {"String(Duration.s(1) + 500)", "1.5s"},
      {"String(Duration.ms(100) - Duration.ms(300))", "0ms"},
      {"String(Duration.ms(10) * 2.5)", "25ms"},
      {"String(2 * Duration.ms(10))", "20ms"},
      {"String(Duration.ms(10) * -1)", "0ms"},
      {"String(Duration.ms(10) * NaN)", "0ms"},
      {"String(Duration.ms(10) * 1e300)", "0ms"},
      {"String(Duration.s(2) / 0.0001)", "20000s"},
      {"Duration.s(2) / 0", "throw: RangeError: divisor is too small"},
      {"Duration.s(2) / 0.00005", "throw: RangeError: divisor is too small"},
      {"Duration.s(2) / -0.00005", "throw: RangeError: divisor is too small"},
      // a sum beyond the count's range stays at its top
      {"(Duration.ms(2147483647) + Duration.ms(10)).valueOf()", "2147483647"},
      // units are not compared; the relations all come from "<"
      {"Duration.s(1) == Duration.ms(1000)", "true"},
      {"Duration.s(1) != Duration.ms(1001)", "true"},
      {"[Duration.ms(5) < Duration.ms(5), Duration.ms(5) > Duration.ms(5),"
       " Duration.ms(5) <= Duration.ms(5), Duration.ms(5) >= Duration.ms(5)].join()",
       "false,false,true,true"},
      {"Duration.ms(4) < 5", "true"},
      {"String(+Duration.s(3))", "3s"},
      {"-Duration.s(3)", "throw: TypeError: no overloaded operator neg"},
      {"Duration.s(3) % 2", "throw: TypeError: operator %: no function defined"},
  };
  run_script_cases(host, cases);
}

// Native duration values reach scripts through the value conversion: the
// seconds in single precision, the span kept within the count's range.
TEST_F(DurationTest, FromNativeValues) {
  struct native_case {
    double seconds;
    uint32_t unit;
    const char* expected;
  };
  const native_case cases[] = {
      {0.3, tool::value::unit_ms, "300ms"},
      {1.5, tool::value::unit_s, "1.5s"},
      {-2, tool::value::unit_s, "0s"},
      {1e300, tool::value::unit_ms, "2147483647ms"},
      {std::nan(""), tool::value::unit_ms, "0ms"},
  };
  for (const native_case& c : cases) {
    dvjs::hvalue d(dvjs::to_js<tool::value>(host.context, tool::value::make_duration(c.seconds, c.unit, true)));
    EXPECT_EQ(dravin_test::text_of(host.context, d), c.expected) << c.seconds;
  }
}

}  // namespace
