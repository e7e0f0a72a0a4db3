// Number, Boolean and Math: the constructors, Number's statics, the number
// text methods, min/max with their integer fast path, the bit-level round,
// the other Math functions and the random generator.
#include <cmath>

#include "tests/jsengine/builtin_case_table.h"

namespace {

using jstest::script_case;

// Runs short scripts through the engine and compares what they produce with fixed tables, so the
// behaviour is checked from the script side, not through C++ calls. The first three tests each
// build a table of script and expected text and pass it to run_cases, where an expectation
// starting with an exclamation mark stands for a thrown error. The last two need more than text:
// one reads the value tag through tag_of, the other sets and reads the generator state in the
// context directly. Values fetched by hand from eval_value are freed by the code that fetched
// them.
class number_math_test : public jstest::builtin_fixture {
 protected:
  // The tag of a script's completion value.
  int tag_of(const char* src) {
    // The value is owned here, so its tag is read out first and the value released afterwards; the
    // tag is a plain integer and stays valid.
    JSValue v = eval_value(src);
    int tag = JS_VALUE_GET_TAG(v);
    JS_FreeValue(ctx, v);
    return tag;
  }
};

TEST_F(number_math_test, number_text_methods) {
  // Several rows fix the order of checks. NaN and Infinity are answered before the digit count is
  // range-checked, so (NaN).toExponential(1000) gives text while (1).toExponential(101) throws. A
  // missing precision means the plain form, yet an explicit 0 is an error. Rounding can also move
  // the exponent: 99.5 to two digits becomes 100, printed as 1.0e+2.
  const script_case cases[] = {
      {"(255).toString(16)", "ff"},
      {"(0.5).toString(2)", "0.1"},
      {"(-0).toString()", "0"},
      {"(1).toLocaleString(16)", "1"},
      {"(255).toString(undefined)", "255"},
      {"(1).toString(1)", "!RangeError: radix must be between 2 and 36"},
      {"(1).toString(37)", "!RangeError: radix must be between 2 and 36"},
      {"(1e21).toFixed(2)", "1e+21"},
      {"(NaN).toFixed(2)", "NaN"},
      {"(1.005).toFixed(2) + ' ' + (-1.5).toFixed(0) + ' ' + (-0).toFixed(2)", "1.00 -2 0.00"},
      // an exact tie rounds to the larger magnitude, not to the even digit
      // (0.125 is exact; 1.005 and 1.45 lie below their ties)
      {"[(2.5).toFixed(0), (0.125).toFixed(2), (-2.5).toFixed(0), (9.5).toFixed(0), (0.5).toFixed(0),"
       " (1.45).toFixed(1), (99.5).toFixed(0), (1e-7).toFixed(7)].join()",
       "3,0.13,-3,10,1,1.4,100,0.0000001"},
      {"[(2.5).toPrecision(1), (0.125).toExponential(1), (-0.125).toExponential(1), (99.5).toPrecision(2),"
       " (25).toPrecision(1), (1.25).toPrecision(2), (4.35).toPrecision(2), (2.5).toExponential(0)].join()",
       "3,1.3e-1,-1.3e-1,1.0e+2,3e+1,1.3,4.3,3e+0"},
      {"(1).toFixed(101)", "!RangeError: invalid number of digits"},
      {"(1).toFixed(-1)", "!RangeError: invalid number of digits"},
      {"(NaN).toExponential(1000)", "NaN"},
      {"(123.456).toExponential()", "1.23456e+2"},
      {"(0).toExponential(2)", "0.00e+0"},
      {"(1).toExponential(101)", "!RangeError: invalid number of digits"},
      {"(1).toPrecision(0)", "!RangeError: invalid number of digits"},
      {"(1).toPrecision()", "1"},
      {"(123.456).toPrecision(4) + ' ' + (0.000123).toPrecision(2) + ' ' + (123456).toPrecision(2)",
       "123.5 0.00012 1.2e+5"},
      {"(Infinity).toPrecision(1000)", "Infinity"},
      {"new Number(5).toFixed(1)", "5.0"},
      {"Number.prototype.toString.call('1')", "!TypeError: not a number"},
      {"Number.prototype.valueOf.call({})", "!TypeError: not a number"},
      // the digit count is read after the this value is checked
      {"var n = 0; try { Number.prototype.toFixed.call('x', {valueOf: function() { n++; return 1; }}); }"
       " catch (e) {} n",
       "0"},
  };
  run_cases(cases);
}

TEST_F(number_math_test, number_statics_and_constructor) {
  // Number.morph interpolates from the first argument to the second, with the third held to 0..1:
  // 0.25 between 0 and 10 gives 2.5, 2 gives 10 and -1 gives 0, while NaN passes through. Its
  // arguments are converted left to right, which the order array records. Assigning to
  // Number.MAX_VALUE is ignored without an error, so the row reads back the old value.
  const script_case cases[] = {
      {"Number.isInteger(5.0) + ' ' + Number.isInteger(5.5) + ' ' + Number.isInteger('5')", "true false false"},
      {"Number.isSafeInteger(2 ** 53) + ' ' + Number.isSafeInteger(2 ** 53 - 1)", "false true"},
      {"Number.isNaN('NaN') + ' ' + Number.isNaN(NaN) + ' ' + Number.isFinite('1') + ' ' + Number.isFinite(1)",
       "false true false true"},
      {"Number.morph(0, 10, 0.25)", "2.5"},
      {"Number.morph(0, 10, 2)", "10"},
      {"Number.morph(0, 10, -1)", "0"},
      {"Number.morph(0, 10, NaN)", "NaN"},
      {"var order = []; Number.morph({valueOf: function() { order.push('a'); return 0; }},"
       " {valueOf: function() { order.push('b'); return 1; }}, {valueOf: function() { order.push('t'); return 1; }});"
       " order.join()",
       "a,b,t"},
      {"[Number.MAX_SAFE_INTEGER, Number.MIN_SAFE_INTEGER, Number.EPSILON === 2 ** -52, Number.MIN_VALUE].join()",
       "9007199254740991,-9007199254740991,true,5e-324"},
      {"Number.MAX_VALUE = 1; Number.MAX_VALUE", "1.7976931348623157e+308"},
      {"Number() + ' ' + Number('12') + ' ' + Number(' 0x10 ') + ' ' + Number(true)", "0 12 16 1"},
      {"var n = new Number(7); [typeof n, n + 1, n instanceof Number].join()", "object,8,true"},
      {"Boolean() + ' ' + Boolean('') + ' ' + Boolean('x') + ' ' + typeof new Boolean(false)",
       "false false true object"},
      {"new Boolean(false) ? 'object is true' : 'no'", "object is true"},
      {"Boolean.prototype.toString.call(true) + Boolean.prototype.valueOf.call(new Boolean(false))", "truefalse"},
      {"Boolean.prototype.toString.call(1)", "!TypeError: not a boolean"},
      {"Number.prototype.valueOf() + ' ' + Boolean.prototype.valueOf()", "0 false"},
      {"[Number.length, Boolean.length, Number.name].join()", "1,1,Number"},
  };
  run_cases(cases);
}

TEST_F(number_math_test, math_edge_table) {
  // Dividing 1 by a result exposes the sign of a zero, which the text form hides. Math.round sends
  // halves towards positive infinity, so 2.5 gives 3 but -2.5 gives -2; 0.49999999999999994 must
  // give 0, although adding 0.5 to it in double arithmetic already yields 1. Math.pow(1, Infinity)
  // is NaN here, whereas C's pow returns 1. Math.max still converts the arguments that follow a
  // NaN, which the calls counter shows.
  const script_case cases[] = {
      {"Math.max()", "-Infinity"},
      {"Math.min()", "Infinity"},
      {"1 / Math.max(-0, 0)", "Infinity"},
      {"1 / Math.min(0, -0)", "-Infinity"},
      {"Math.min(1, NaN, 0)", "NaN"},
      {"Math.max(1, 2.5)", "2.5"},
      {"Math.max(3, 1, '7', 2)", "7"},
      {"var calls = 0; Math.max(NaN, {valueOf: function() { calls++; return 1; }}); calls", "1"},
      {"Math.round(0.5) + ' ' + Math.round(-0.51) + ' ' + Math.round(2.5) + ' ' + Math.round(-2.5)", "1 -1 3 -2"},
      {"1 / Math.round(-0.5)", "-Infinity"},
      {"1 / Math.round(-0.2)", "-Infinity"},
      {"Math.round(0.49999999999999994)", "0"},
      {"Math.round(4503599627370495.5) === 4503599627370496", "true"},
      {"Math.round(-4503599627370495.5) === -4503599627370495", "true"},
      {"Math.round(1e300) + ' ' + Math.round(NaN) + ' ' + Math.round(-Infinity)", "1e+300 NaN -Infinity"},
      {"Math.abs(-2.5) + ' ' + 1 / Math.abs(-0)", "2.5 Infinity"},
      {"Math.pow(1, Infinity) + ' ' + Math.pow(-1, -Infinity) + ' ' + Math.pow(2, 10)", "NaN NaN 1024"},
      {"Math.hypot() + ' ' + Math.hypot(-3) + ' ' + Math.hypot(3, 4) + ' ' + Math.hypot(NaN, Infinity)",
       "0 3 5 Infinity"},
      {"Math.imul(0xffffffff, 5) + ' ' + Math.imul(0x7fffffff, 2)", "-5 -2"},
      {"Math.clz32(0) + ' ' + Math.clz32(-1) + ' ' + Math.clz32(1)", "32 0 31"},
      {"Math.sign(-3) + ' ' + Math.sign(2) + ' ' + 1 / Math.sign(-0) + ' ' + Math.sign(NaN)", "-1 1 -Infinity NaN"},
      {"Math.fround(5.5) + ' ' + Math.fround(5.05)", "5.5 5.050000190734863"},
      {"Math.trunc(-4.7) + ' ' + Math.cbrt(-1) + ' ' + Math.log2(8) + ' ' + Math.atan2(0, -1)",
       "-4 -1 3 3.141592653589793"},
      {"[Math.PI, Math.E, Math.SQRT2, Math.LN2].join()",
       "3.141592653589793,2.718281828459045,1.4142135623730951,0.6931471805599453"},
      {"Math.PI = 3; Math.PI", "3.141592653589793"},
      {"Object.prototype.toString.call(Math)", "[object Math]"},
      {"[Math.max.length, Math.hypot.length, Math.random.length, Math.atan2.length].join()", "2,2,0,2"},
      {"Math.abs({valueOf: function() { throw new RangeError('conv'); }})", "!RangeError: conv"},
  };
  run_cases(cases);
}

// Text comparison cannot tell an integer 5 from a double 5, so this test looks at the tag. A
// result worked out in floating point, such as hypot(3, 4), must also come back as an integer when
// it fits.
TEST_F(number_math_test, integer_results_keep_the_integer_tag) {
  EXPECT_EQ(tag_of("Math.max(1, 2, 3)"), JS_TAG_INT);
  EXPECT_EQ(tag_of("Math.min(-4, 2)"), JS_TAG_INT);
  EXPECT_EQ(tag_of("Math.hypot(3, 4)"), JS_TAG_INT);
  EXPECT_EQ(tag_of("Math.floor(2.5)"), JS_TAG_INT);
  EXPECT_EQ(tag_of("Math.max(1, 2.5)"), JS_TAG_FLOAT64);
  // With no arguments the result is -Infinity, which has no integer form.
  EXPECT_EQ(tag_of("Math.max()"), JS_TAG_FLOAT64);
}

TEST_F(number_math_test, random_is_a_per_context_xorshift_sequence) {
  // a known state gives the published xorshift64* outputs
  ctx->random_state = 1;
  JSValue v = eval_value("Math.random()");
  double d;
  // d has no value until the conversion succeeds, so a failure has to end the test before d is
  // compared.
  ASSERT_EQ(JS_ToFloat64(ctx, &d, v), 0);
  JS_FreeValue(ctx, v);
  // The same step replayed in C++ from state 1: the shift by 12 adds nothing, the shift by 25
  // gives 0x2000001, and the shift by 27 again adds nothing. The multiplication forms only the
  // output and does not feed back into x.
  uint64_t x = 1;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  uint64_t out = x * 0x2545F4914F6CDD1Dull;
  // Dropping 12 bits leaves 52, and the divisor is 2^52, so the quotient is exact and at most 1 -
  // 2^-52. That is why plain equality is sound here and why 1 is never reached.
  EXPECT_EQ(d, static_cast<double>(out >> 12) / 4503599627370496.0);
  // The context keeps the state from before the multiplication, not the output.
  EXPECT_EQ(ctx->random_state, x);
  // values stay in [0, 1) and vary
  EXPECT_EQ(value("var lo = 1, hi = 0, seen = {}; for (var i = 0; i < 1000; i++) { var r = Math.random();"
                  " if (r < lo) lo = r; if (r > hi) hi = r; seen[r] = 1; }"
                  " [lo >= 0, hi < 1, Object.keys(seen).length > 990].join()"),
            "true,true,true");
  // Zero is a fixed point of the shift and xor steps: once reached, each later number would be 0.
  EXPECT_NE(ctx->random_state, 0u);
}

}  // namespace
