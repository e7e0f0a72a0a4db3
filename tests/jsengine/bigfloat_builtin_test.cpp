// BigFloat, BigFloatEnv and BigDecimal: the functions against MPFR at
// several precisions and rounding modes (result and inexact flag), the text
// methods against MPFR's rounded output, the environment object, and the
// BigDecimal functions and toFixed against tables made with Python's
// decimal module (the comment above decimal_cases says how).
#include <mpfr.h>

#include <cstdio>
#include <string>

#include "tests/jsengine/bignum_support.h"
#include "tests/jsengine/builtin_case_table.h"

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::script_case;

// Gives every test a script context with the big-number types installed, plus a bridge from script
// values to MPFR. Globals declared with var in one evaluation stay visible to later ones in the
// same test, and several tests build on that: a first script stores operands or an environment,
// and later scripts name them again.
class bigfloat_builtin_test : public jstest::builtin_fixture {
 protected:
  // The base set-up has to run first, because every call after it works on ctx, which this class
  // does not create itself.
  void SetUp() override {
    builtin_fixture::SetUp();
    // what the host's script-context set-up adds to a new context
    JS_InitBigFloat(ctx);
    // The operators and the extension switch matter as much as the constructors: the scripts below
    // use ==, ++, unary minus and ** on big values, literals with an l or m suffix, and the 'use
    // math' directive.
    JS_InitBigDecimal(ctx);
    JS_InitOperators(ctx);
    JS_EnableBignumExt(ctx, 1);
  }
  // The big float a script evaluates to, copied exactly into x (false when
  // the script failed or gave another type).
  bool bigfloat_of(mpfr_t x, const std::string& src) {
    // The returned value is owned here and must be freed on both paths, so the function has a
    // single exit after JS_FreeValue.
    JSValue v = eval_value(src);
    // A script that throws yields a value with another tag, so an exception and a plain number are
    // both reported as false, and x is then left untouched.
    bool ok = JS_VALUE_GET_TAG(v) == JS_TAG_BIG_FLOAT;
    // JS_GetBigFloat is handed the value itself, so the digits are copied out while v is still
    // held; after JS_FreeValue the number may be gone. The tag test guards this call, since only a
    // big float has such a payload.
    if (ok) bignum_test::to_mpfr(x, JS_GetBigFloat(v));
    JS_FreeValue(ctx, v);
    return ok;
  }
};

// Ties one rounding mode of the script side to its MPFR counterpart. The js number is written as
// decimal text into the script, so it must be the number BigFloatEnv accepts; float_env_objects
// pins the same values as BigFloatEnv.RNDN, RNDZ and so on.
struct mode_pair {
  int js;
  mpfr_rnd_t mpfr;
};
// Five modes that both sides define. BigFloatEnv also has RNDNA (4) and RNDF (6), which are not
// compared here: faithful rounding, for one, allows more than one answer, so there is no single
// result to hold it to.
const mode_pair rounding_modes[] = {
    {BF_RNDN, MPFR_RNDN}, {BF_RNDZ, MPFR_RNDZ}, {BF_RNDD, MPFR_RNDD}, {BF_RNDU, MPFR_RNDU}, {BF_RNDA, MPFR_RNDA},
};

using mpfr_fn1 = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
using mpfr_fn2 = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

// One function with its operands. Exactly one of f1 and f2 is set, and f1 being non-null decides
// both how MPFR is called and whether the script passes x alone or x and y, so a row that sets
// neither would call a null pointer.
struct fn_case {
  // Pasted after "BigFloat." in the script, so it must be the property name there, which need not
  // match the name of the MPFR function.
  const char* name;
  mpfr_fn1 f1;
  mpfr_fn2 f2;
  // Operands are decimal text and not doubles, so that values such as 0.1 reach the 200-bit parser
  // without first being rounded to 53 bits.
  const char* x;
  const char* y;  // second operand of two-argument functions
};

// Every function with an environment argument gives MPFR's correctly
// rounded result at the environment's precision and rounding mode, and
// sets the environment's inexact flag exactly when MPFR reports inexact.
TEST_F(bigfloat_builtin_test, functions_match_mpfr) {
  // The rows mix exact and inexact results so that the flag is seen in both states. sqrt of 0.0625
  // is exactly 0.25, while 3 to the power 40 needs 64 bits: inexact at 24 bits, exact at 113. In
  // 1e-30 + 3 the small operand lies below the last bit at 24 bits and shows only in directed
  // rounding and in the flag. fmod and remainder differ by quotient: for -7.5 and 2, fmod
  // truncates to -3 and gives -1.5, remainder takes the nearest, -4, and gives 0.5.
  const fn_case cases[] = {
      {"sqrt", mpfr_sqrt, nullptr, "2", nullptr},
      {"sqrt", mpfr_sqrt, nullptr, "0.0625", nullptr},
      {"exp", mpfr_exp, nullptr, "0.7", nullptr},
      {"exp", mpfr_exp, nullptr, "-23.25", nullptr},
      {"log", mpfr_log, nullptr, "10", nullptr},
      {"log", mpfr_log, nullptr, "0.001", nullptr},
      {"sin", mpfr_sin, nullptr, "1e6", nullptr},
      {"cos", mpfr_cos, nullptr, "-3.1", nullptr},
      {"tan", mpfr_tan, nullptr, "1.5", nullptr},
      {"atan", mpfr_atan, nullptr, "-0.3", nullptr},
      {"asin", mpfr_asin, nullptr, "0.99", nullptr},
      {"acos", mpfr_acos, nullptr, "-0.5", nullptr},
      {"add", nullptr, mpfr_add, "1e-30", "3"},
      {"sub", nullptr, mpfr_sub, "0.1", "0.3"},
      {"mul", nullptr, mpfr_mul, "1.1", "-7.3"},
      {"div", nullptr, mpfr_div, "1", "3"},
      {"div", nullptr, mpfr_div, "-2", "7"},
      {"pow", nullptr, mpfr_pow, "2.5", "-1.7"},
      {"pow", nullptr, mpfr_pow, "3", "40"},
      {"atan2", nullptr, mpfr_atan2, "-1", "-2"},
      {"fmod", nullptr, mpfr_fmod, "-7.5", "2"},
      {"fmod", nullptr, mpfr_fmod, "1e10", "0.3"},
      {"remainder", nullptr, mpfr_remainder, "-7.5", "2"},
      {"remainder", nullptr, mpfr_remainder, "1e10", "0.3"},
  };
  // 24 and 113 are below the 200 bits of the operands, so the operands themselves carry more bits
  // than the result can hold; 300 is above, so there an operand fits whole and rounding comes from
  // the operation.
  const int precisions[] = {24, 113, 300};
  // x and y hold the operands, got the script's answer and want MPFR's. All four are reused across
  // every row, precision and mode.
  mpfr_t x, y, got, want;
  // The argument list is variadic and ends at a null pointer, which needs the cast: a bare 0 could
  // be passed as an int and the end might be missed. 64 bits is just a starting size.
  mpfr_inits2(64, x, y, got, want, static_cast<mpfr_ptr>(nullptr));
  // Each row redefines the script globals x and y, then runs 3 precisions times 5 modes, 15
  // comparisons in all.
  for (const fn_case& c : cases) {
    // the operands are read at 200 bits and copied exactly to MPFR
    std::string setup = std::string("var x = BigFloat.parseFloat('") + c.x + "', 10, new BigFloatEnv(200));" +
                        "var y = BigFloat.parseFloat('" + (c.y ? c.y : "0") + "', 10, new BigFloatEnv(200)); x";
    // The script ends in the expression x, so its result is the first operand. Stopping here on
    // failure is deliberate in effect: without valid operands each later comparison of the row
    // would be meaningless.
    ASSERT_TRUE(bigfloat_of(x, setup)) << c.x;
    // Reads the global y that the set-up script just stored, so this must follow that evaluation.
    // One-argument rows have y = 0 there, which keeps this check valid for them too.
    ASSERT_TRUE(bigfloat_of(y, "y")) << c.y;
    for (int prec : precisions) {
      for (const mode_pair& m : rounding_modes) {
        // A new environment for every call, because status flags accumulate: a reused one would
        // still say inexact after an earlier rounded result. For add at 24 bits rounding up the
        // text is "var e = new BigFloatEnv(24, 3); BigFloat.add(x, y, e)".
        std::string call = "var e = new BigFloatEnv(" + std::to_string(prec) + ", " + std::to_string(m.js) +
                           "); BigFloat." + c.name + (c.f1 ? "(x, e)" : "(x, y, e)");
        // Names the whole call in a failure message. The operand x is added because the call text
        // mentions it only as a variable.
        std::string where = call + " with x = " + c.x;
        // Runs the call and leaves e behind as a global, which the flag check below reads.
        ASSERT_TRUE(bigfloat_of(got, call)) << where;
        // MPFR rounds to the precision of the destination, so this sets the precision of the
        // expected result. It also discards the old value, so it has to come before the
        // computation.
        mpfr_set_prec(want, prec);
        // MPFR returns zero for an exact result and otherwise a positive or negative number that
        // tells the direction of rounding. Only zero or non-zero is used here.
        int ternary = c.f1 ? c.f1(want, x, m.mpfr) : c.f2(want, x, y, m.mpfr);
        // mpfr_equal_p treats +0 and -0 as equal, so the sign bits are compared as well. It is
        // false when either side is NaN, so a NaN result fails the row even if MPFR gives NaN too.
        EXPECT_TRUE(mpfr_equal_p(got, want) && mpfr_signbit(got) == mpfr_signbit(want)) << where;
        // Must come after the call and before the next one replaces e.
        EXPECT_EQ(value("e.inexact"), ternary ? "true" : "false") << where;
      }
    }
  }
  mpfr_clears(x, y, got, want, static_cast<mpfr_ptr>(nullptr));
}

// The constants, increment and fpRound at the context's environment, which
// setPrec sets for the duration of its call.
TEST_F(bigfloat_builtin_test, constants_and_environment_precision) {
  mpfr_t got, want;
  mpfr_inits2(64, got, want, static_cast<mpfr_ptr>(nullptr));
  // 2 is the smallest precision BigFloatEnv allows and makes the rounding easy to follow by hand:
  // PI becomes 3 and LN2 (0.693...) becomes 0.75. 1000 goes far beyond the default 113.
  for (int prec : {2, 53, 113, 1000}) {
    std::string p = std::to_string(prec);
    // The four comparisons of this pass all round into want at this precision, so it is set once
    // here, before the first of them.
    mpfr_set_prec(want, prec);
    // PI is read inside the arrow function, so its value is produced while setPrec is in force.
    // Written as a plain argument it would be evaluated beforehand, at the default 113 bits.
    ASSERT_TRUE(bigfloat_of(got, "BigFloatEnv.setPrec(() => BigFloat.PI, " + p + ")"));
    mpfr_const_pi(want, MPFR_RNDN);
    EXPECT_TRUE(mpfr_equal_p(got, want)) << "PI at " << prec;
    ASSERT_TRUE(bigfloat_of(got, "BigFloatEnv.setPrec(() => BigFloat.LN2, " + p + ")"));
    mpfr_const_log2(want, MPFR_RNDN);
    EXPECT_TRUE(mpfr_equal_p(got, want)) << "LN2 at " << prec;
    // ++ rounds to the current environment
    ASSERT_TRUE(bigfloat_of(got,
                            "var t = BigFloat.parseFloat('0.1', 10, new BigFloatEnv(2000));"
                            "BigFloatEnv.setPrec(() => ++t, " +
                                p + ")"));
    mpfr_t t;
    // t mirrors the script's variable of the same name: 0.1 rounded to nearest at 2000 bits, twice
    // the largest precision of the loop.
    mpfr_init2(t, 2000);
    mpfr_set_str(t, "0.1", 10, MPFR_RNDN);
    // The sum is rounded once, from the 2000-bit operand straight to prec. Rounding t to prec
    // before adding would round twice and could give another last bit. At 2 bits, 1.1 lies between
    // 1 and 1.5 and becomes 1.
    mpfr_add_ui(want, t, 1, MPFR_RNDN);
    EXPECT_TRUE(mpfr_equal_p(got, want)) << "++ at " << prec;
    // fpRound gets its own environment with downward rounding, so unlike ++ above it does not
    // depend on setPrec.
    ASSERT_TRUE(bigfloat_of(got,
                            "var f = BigFloat.parseFloat('0.1', 10, new BigFloatEnv(2000));"
                            "BigFloat.fpRound(f, new BigFloatEnv(" +
                                p + ", BigFloatEnv.RNDD))"));
    // Here MPFR rounds the decimal text directly, while the script rounds to 2000 bits and then
    // down. Both agree because the tiny first step does not carry 0.1 across a prec-bit number. At
    // 2 bits, 0.1 is 1.6 / 16 and goes down to 1.5 / 16 = 0.09375.
    mpfr_set_str(want, "0.1", 10, MPFR_RNDD);
    EXPECT_TRUE(mpfr_equal_p(got, want)) << "fpRound at " << prec;
    mpfr_clear(t);
  }
  // the limits of the default environment (113 bits, 15 exponent bits,
  // subnormals on)
  mpfr_set_prec(want, 200);
  ASSERT_TRUE(bigfloat_of(got, "BigFloat.EPSILON"));
  // The gap between 1 and the next number at 113 bits is 2 to the power 1 - 113 = -112.
  mpfr_set_ui_2exp(want, 1, -112, MPFR_RNDN);
  EXPECT_TRUE(mpfr_equal_p(got, want));
  ASSERT_TRUE(bigfloat_of(got, "BigFloat.MAX_VALUE"));
  // The largest finite value has 113 one-bits under the top exponent. 15 exponent bits give the
  // limit 2^14 = 16384, so the value is (2^113 - 1) * 2^(16384 - 113). The subtraction is exact
  // because want has 200 bits; with fewer than 113 it would round back up to 2^113.
  mpfr_set_ui_2exp(want, 1, 113, MPFR_RNDN);
  mpfr_sub_ui(want, want, 1, MPFR_RNDN);
  mpfr_mul_2si(want, want, 16384 - 113, MPFR_RNDN);
  EXPECT_TRUE(mpfr_equal_p(got, want));
  ASSERT_TRUE(bigfloat_of(got, "BigFloat.MIN_VALUE"));
  // The smallest normal number is 2^(2 - 16384) = 2^-16382. Subnormals reach another 112 places
  // down, to 2^-16494.
  mpfr_set_ui_2exp(want, 1, 2 - 16384 - 112, MPFR_RNDN);
  EXPECT_TRUE(mpfr_equal_p(got, want));
  // without subnormals the smallest normal number
  ASSERT_TRUE(bigfloat_of(got, "BigFloatEnv.setPrec(() => BigFloat.MIN_VALUE, 53, 11)"));
  // With 53 bits and 11 exponent bits the limit is 2^10 = 1024. The smallest normal number would
  // be 2^-1022, but the expected value is 52 places lower, 2^-1074, the smallest subnormal of an
  // IEEE double.
  mpfr_set_ui_2exp(want, 1, 2 - 1024 - 52, MPFR_RNDN);
  EXPECT_TRUE(mpfr_equal_p(got, want)) << "setPrec keeps subnormals on";
  mpfr_clears(got, want, static_cast<mpfr_ptr>(nullptr));
}

// toFixed gives MPFR's output rounded in the same mode; the free-minimal
// text reads back to the same value.
TEST_F(bigfloat_builtin_test, text_matches_mpfr) {
  // Both signs are present because rounding down and rounding toward zero differ only for negative
  // numbers. 2.5 is a tie at 0 digits: nearest-even gives 2, up gives 3. 1e-7 vanishes at 0, 1 and
  // 3 digits and leaves a zero or one unit in the last place, depending on the mode.
  const char* values[] = {"2.5", "-2.5", "0.125", "-1234.5678", "1e-7", "98765.4321e10"};
  // The script takes the mode as a number, MPFR's format string as a letter, so each entry carries
  // both.
  const struct {
    int js;
    char mpfr;
  } modes[] = {{BF_RNDN, 'N'}, {BF_RNDZ, 'Z'}, {BF_RNDD, 'D'}, {BF_RNDU, 'U'}};
  mpfr_t x;
  mpfr_init2(x, 64);
  char buf[256];
  for (const char* s : values) {
    // x receives the exact binary value of v and not the decimal text. MPFR then prints the very
    // number that toFixed prints, including the small error of values like 1e-7 that have no
    // finite binary form. v stays as a global for the checks below.
    ASSERT_TRUE(bigfloat_of(x, std::string("var v = BigFloat('") + s + "'); v"));
    for (int digits : {0, 1, 3, 12}) {
      for (const auto& m : modes) {
        char fmt[16];
        // Builds the format for mpfr_snprintf, where R marks an MPFR argument and the next letter
        // its rounding mode: 3 digits to nearest gives "%.3RNf". The doubled percent sign leaves
        // one in the result.
        snprintf(fmt, sizeof fmt, "%%.%dR%cf", digits, m.mpfr);
        mpfr_snprintf(buf, sizeof buf, fmt, x);
        std::string want = buf;
        // Compared as text, so trailing zeros, the minus sign and the number of digits all have to
        // match.
        EXPECT_EQ(value("v.toFixed(" + std::to_string(digits) + ", " + std::to_string(m.js) + ")"), want)
            << s << " " << fmt;
      }
    }
    // Both sides are at the context's precision. The check fails if toString writes too few digits
    // to tell v from its neighbours.
    EXPECT_EQ(value("BigFloat(v.toString()) == v"), "true") << s;
  }
  mpfr_clear(x);
  // values of a computation, not of a literal, read back too
  EXPECT_EQ(value("var ok = true; for (var i = 1; i < 40; i++) { var w = BigFloat.exp(BigFloat(i) / 7);"
                  " if (BigFloat(w.toString()) != w || BigFloat.parseFloat(w.toString(2), 2) != w) ok = i; } ok"),
            "true");
}

// Each row is a script and the text of its result; an expected text starting with "!" is the name
// and message of the error it throws. Rows that join an array check several values at once, so a
// mismatch shows all of them together.
TEST_F(bigfloat_builtin_test, bigfloat_cases) {
  // Some results hang on whether an argument is present at all. 2.5.toFixed(0) gives 3, but an
  // explicit undefined counts as mode 0, nearest-even, and gives 2; for sqrt an explicit undefined
  // is refused as an environment. isFinite(1) is false because a plain number is no big float. At
  // 4 bits 0.1 is 1.6 / 16, which rounds to 1.625 / 16 = 0.1015625.
  const script_case cases[] = {
      {"typeof BigFloat(1) + ' ' + BigFloat() + ' ' + BigFloat('   ') + ' ' + BigFloat(' 0x10 ')", "bigfloat 0 0 16"},
      {"BigFloat(true)", "!TypeError: cannot convert to bigfloat"},
      {"BigFloat('1x')", "!SyntaxError: invalid bigfloat literal"},
      {"new BigFloat(1)", "!TypeError: not a constructor"},
      {"BigFloat(0.5).toString(2) + ' ' + BigFloat(255).toString(16) + ' ' + BigFloat(-0).toString()", "0.1 ff 0"},
      {"BigFloat(1).toString(37)", "!RangeError: radix must be between 2 and 36"},
      {"BigFloat.prototype.toString.call(1)", "!TypeError: not a bigfloat"},
      {"BigFloat.prototype.valueOf.call(Object(BigFloat(3))) == 3", "true"},
      // toFixed rounds ties away unless a mode argument is present
      {"[BigFloat(2.5).toFixed(0), BigFloat(2.5).toFixed(0, undefined), BigFloat(-2.5).toFixed(0, BigFloatEnv.RNDD),"
       " BigFloat(-2.5).toFixed(0)].join()",
       "3,2,-3,-3"},
      {"BigFloat(1).toFixed(-1)", "!RangeError: invalid number of digits"},
      {"BigFloat(1).toFixed(1, 7)", "!RangeError: invalid rounding mode"},
      {"BigFloat(255).toFixed(1, 0, 16)", "ff.0"},
      {"[BigFloat('123.456').toExponential(), BigFloat('123.456').toExponential(1),"
       " BigFloat(0).toExponential(2)].join()",
       "1.23456e+2,1.2e+2,0.00e+0"},
      {"[BigFloat('123.456').toPrecision(4), BigFloat('123.456').toPrecision(), BigFloat(NaN).toPrecision(3)].join()",
       "123.5,123.456,NaN"},
      {"BigFloat(1).toPrecision(0)", "!RangeError: invalid number of digits"},
      {"BigFloat.div(1, 0).toExponential(2) + ' ' + BigFloat.div(-1, 0).toFixed(2)", "Infinity -Infinity"},
      // the one-argument functions
      {"[BigFloat.div(1, BigFloat.abs(-0)), BigFloat.sign(-5), BigFloat.sign(-0) == 0, BigFloat.round(2.5),"
       " BigFloat.round(-2.5), BigFloat.floor(-1.5), BigFloat.ceil(-1.5), BigFloat.trunc(-1.5)].join()",
       "Infinity,-1,true,3,-3,-2,-1,-1"},
      {"[BigFloat.isFinite(1), BigFloat.isFinite(BigFloat(1)), BigFloat.isNaN(NaN), BigFloat.isNaN(BigFloat(NaN)),"
       " BigFloat.isNaN(BigFloat.sqrt('x'))].join()",
       "false,true,false,true,true"},
      {"BigFloat.sqrt(2, {})", "!TypeError: BigFloatEnv object expected"},
      {"BigFloat.sqrt(4, undefined)", "!TypeError: BigFloatEnv object expected"},
      {"BigFloat.sqrt(4) == 2 && BigFloat.add(1, 2) == 3 && BigFloat.mul(3, 2n) == 6", "true"},
      // parseFloat
      {"[BigFloat.parseFloat('ff', 16), BigFloat.parseFloat('0x10', 0), BigFloat.parseFloat('1.5e3'),"
       " BigFloat.parseFloat('x')].join()",
       "255,16,1500,NaN"},
      {"BigFloat.parseFloat('1', 1)", "!RangeError: radix must be between 2 and 36"},
      {"BigFloat.parseFloat('1', 37)", "!RangeError: radix must be between 2 and 36"},
      {"BigFloat.parseFloat('0.1', 10, new BigFloatEnv(4)) == 0.1015625", "true"},
      // literals: the decimal exponent of a big-float literal is applied at
      // the context's precision
      {"[typeof 0.1l, 0.1l == BigFloat('0.1'), 1.5e3l, 0x10l, 0.5e-2l == BigFloat('0.005'),"
       " BigFloatEnv.setPrec(() => 0.1l, 24) == BigFloat.parseFloat('0.1', 10, new BigFloatEnv(24))].join()",
       "bigfloat,true,1500,16,true,true"},
      {"[typeof 1.5m, 1.5m + 2.25m, 1e3m].join()", "bigdecimal,3.75,1000"},
      // unary plus is refused outside math mode
      {"+BigFloat(1)", "!TypeError: bigfloat argument with unary +"},
      {"(function() { 'use math'; return +BigFloat(1); })() == 1", "true"},
      {"var m = BigFloat(1.5); [-m, --m, ++m].join()", "-1.5,0.5,1.5"},
  };
  run_cases(cases);
}

// Covers three things: the limits and defaults on BigFloatEnv itself, the checked properties and
// sticky status flags of its objects, and the way setPrec changes the context's environment for
// one call and puts it back.
TEST_F(bigfloat_builtin_test, float_env_objects) {
  // An environment made with a precision starts with 29 exponent bits and no subnormals; one made
  // without arguments takes the context's 113 bits, 15 exponent bits and subnormals. With 4
  // exponent bits values must stay below 2^8 = 256, so 1000 * 1000 overflows. Dividing 1 by 0 sets
  // divideByZero but not inexact. Setters enforce the same limits as the constructor, so 2
  // exponent bits fail against the minimum of 3.
  const script_case cases[] = {
      {"[BigFloatEnv.prec, BigFloatEnv.expBits, BigFloatEnv.RNDN, BigFloatEnv.RNDZ, BigFloatEnv.RNDU,"
       " BigFloatEnv.RNDD, BigFloatEnv.RNDNA, BigFloatEnv.RNDA, BigFloatEnv.RNDF].join()",
       "113,15,0,1,3,2,4,5,6"},
      {"[BigFloatEnv.precMin, BigFloatEnv.precMax, BigFloatEnv.expBitsMin, BigFloatEnv.expBitsMax].join()",
       "2,1073741822,3,29"},
      {"var e = new BigFloatEnv(10); [e.prec, e.rndMode, e.subnormal, e.expBits, e.inexact].join()",
       "10,0,false,29,false"},
      {"var d = new BigFloatEnv(); [d.prec == BigFloatEnv.prec, d.expBits, d.subnormal].join()", "true,15,true"},
      {"new BigFloatEnv(10, BigFloatEnv.RNDU).rndMode", "3"},
      {"new BigFloatEnv(1)", "!RangeError: invalid precision"},
      {"new BigFloatEnv(10, 7)", "!RangeError: invalid rounding mode"},
      {"BigFloatEnv(10)", "!TypeError: must be called with new"},
      // status bits: only the functions accumulate them
      {"var s = new BigFloatEnv(10); BigFloat.div(1, 3, s); s.overflow = true;"
       " var r = [s.inexact, s.overflow, s.divideByZero]; s.inexact = false; r.push(s.inexact, s.overflow);"
       " s.clearStatus(); r.push(s.overflow); r.join()",
       "true,true,false,false,true,false"},
      {"var z = new BigFloatEnv(10); BigFloat.div(1, 0, z); BigFloat.sqrt(-1, z);"
       " [z.divideByZero, z.invalidOperation, z.inexact].join()",
       "true,true,false"},
      {"var u = new BigFloatEnv(10); u.expBits = 4; BigFloat.mul(1000, 1000, u); [u.overflow, u.expBits].join()",
       "true,4"},
      {"var w = new BigFloatEnv(10); w.expBits = 2", "!RangeError: invalid number of exponent bits"},
      {"var w2 = new BigFloatEnv(10); w2.prec = 1", "!RangeError: invalid precision"},
      {"var w3 = new BigFloatEnv(10); w3.rndMode = -1", "!RangeError: invalid rounding mode"},
      {"var w4 = new BigFloatEnv(10); w4.subnormal = 1; w4.rndMode = 5; w4.prec = 20;"
       " [w4.subnormal, w4.rndMode, w4.prec].join()",
       "true,5,20"},
      {"Object.getOwnPropertyDescriptor(BigFloatEnv.prototype, 'prec').get.call({})",
       "!TypeError: BigFloatEnv object expected"},
      {"BigFloatEnv.prototype.clearStatus.call(1)", "!TypeError: BigFloatEnv object expected"},
      // setPrec restores the environment also when the function throws
      {"var seen = BigFloatEnv.setPrec(() => [BigFloatEnv.prec, BigFloatEnv.expBits].join(), 53, 11);"
       " seen + ' ' + BigFloatEnv.prec + ' ' + BigFloatEnv.expBits",
       "53,11 113 15"},
      {"try { BigFloatEnv.setPrec(() => { throw 1; }, 53); } catch (e) {} BigFloatEnv.prec", "113"},
      {"BigFloatEnv.setPrec(() => 1, 1)", "!RangeError: invalid precision"},
      {"BigFloatEnv.setPrec(() => 1, 10, 30)", "!RangeError: invalid number of exponent bits"},
  };
  run_cases(cases);
}

// BigDecimal's functions with an options object against Python's decimal
// module. The rows were produced once by this script (python3):
//   from decimal import *; R = {'floor': ROUND_FLOOR, 'ceiling': ROUND_CEILING, 'down': ROUND_DOWN,
//     'up': ROUND_UP, 'half-even': ROUND_HALF_EVEN, 'half-up': ROUND_HALF_UP}
//   significant digits n: Context(prec=n, rounding=R[mode]).plus(x);
//   fraction digits n: x.quantize(Decimal(1).scaleb(-n), rounding=R[mode]);
//   x = the exact sum, difference, product or remainder (quotient toward zero), or the quotient
//   and square root at 1000 digits; printed with format(result, 'f').
struct decimal_case {
  // Name of the BigDecimal function, pasted into the call text.
  const char* op;
  // Decimal text, so that all digits arrive: 123456789.123456789 has more digits than a double can
  // keep. The sqrt rows of the -7.25 group use 7.25, as that operand must not be negative.
  const char* a;
  // Null for round and sqrt, which take one operand; the call is then built without a second one.
  const char* b;
  const char* mode;
  char kind;  // 'S' significant digits, 'F' fraction digits
  // Zero is valid with kind 'F', where it means rounding to an integer. With 'S' it must be at
  // least 1, since the options object rejects zero significant digits.
  int digits;
  // Compared as a number, so its trailing zeros carry no meaning for the test.
  const char* expected;
};
// Four operand sets, each with six pairs of mode and precision and seven functions, 168 rows. The
// remainder follows a quotient cut toward zero and so takes the sign of the first operand: -7.25 /
// 0.3 is cut to -24, leaving -7.25 + 7.2 = -0.05, which floor at 0 digits turns into -1. Directed
// modes act on the signed value: -2.175 at 2 fraction digits rounds down to -2.17, while ceiling
// on -24.1666... at 7 significant digits gives -24.16666.
const decimal_case decimal_cases[] = {
    {"add", "1", "3", "half-even", 'S', 5, "4"},
    {"sub", "1", "3", "half-even", 'S', 5, "-2"},
    {"mul", "1", "3", "half-even", 'S', 5, "3"},
    {"div", "1", "3", "half-even", 'S', 5, "0.33333"},
    {"mod", "1", "3", "half-even", 'S', 5, "1"},
    {"round", "1", nullptr, "half-even", 'S', 5, "1"},
    {"sqrt", "1", nullptr, "half-even", 'S', 5, "1"},
    {"add", "1", "3", "down", 'F', 2, "4.00"},
    {"sub", "1", "3", "down", 'F', 2, "-2.00"},
    {"mul", "1", "3", "down", 'F', 2, "3.00"},
    {"div", "1", "3", "down", 'F', 2, "0.33"},
    {"mod", "1", "3", "down", 'F', 2, "1.00"},
    {"round", "1", nullptr, "down", 'F', 2, "1.00"},
    {"sqrt", "1", nullptr, "down", 'F', 2, "1.00"},
    {"add", "1", "3", "up", 'S', 3, "4"},
    {"sub", "1", "3", "up", 'S', 3, "-2"},
    {"mul", "1", "3", "up", 'S', 3, "3"},
    {"div", "1", "3", "up", 'S', 3, "0.334"},
    {"mod", "1", "3", "up", 'S', 3, "1"},
    {"round", "1", nullptr, "up", 'S', 3, "1"},
    {"sqrt", "1", nullptr, "up", 'S', 3, "1"},
    {"add", "1", "3", "floor", 'F', 0, "4"},
    {"sub", "1", "3", "floor", 'F', 0, "-2"},
    {"mul", "1", "3", "floor", 'F', 0, "3"},
    {"div", "1", "3", "floor", 'F', 0, "0"},
    {"mod", "1", "3", "floor", 'F', 0, "1"},
    {"round", "1", nullptr, "floor", 'F', 0, "1"},
    {"sqrt", "1", nullptr, "floor", 'F', 0, "1"},
    {"add", "1", "3", "ceiling", 'S', 7, "4"},
    {"sub", "1", "3", "ceiling", 'S', 7, "-2"},
    {"mul", "1", "3", "ceiling", 'S', 7, "3"},
    {"div", "1", "3", "ceiling", 'S', 7, "0.3333334"},
    {"mod", "1", "3", "ceiling", 'S', 7, "1"},
    {"round", "1", nullptr, "ceiling", 'S', 7, "1"},
    {"sqrt", "1", nullptr, "ceiling", 'S', 7, "1"},
    {"add", "1", "3", "half-up", 'F', 4, "4.0000"},
    {"sub", "1", "3", "half-up", 'F', 4, "-2.0000"},
    {"mul", "1", "3", "half-up", 'F', 4, "3.0000"},
    {"div", "1", "3", "half-up", 'F', 4, "0.3333"},
    {"mod", "1", "3", "half-up", 'F', 4, "1.0000"},
    {"round", "1", nullptr, "half-up", 'F', 4, "1.0000"},
    {"sqrt", "1", nullptr, "half-up", 'F', 4, "1.0000"},
    {"add", "-7.25", "0.3", "half-even", 'S', 5, "-6.95"},
    {"sub", "-7.25", "0.3", "half-even", 'S', 5, "-7.55"},
    {"mul", "-7.25", "0.3", "half-even", 'S', 5, "-2.175"},
    {"div", "-7.25", "0.3", "half-even", 'S', 5, "-24.167"},
    {"mod", "-7.25", "0.3", "half-even", 'S', 5, "-0.05"},
    {"round", "-7.25", nullptr, "half-even", 'S', 5, "-7.25"},
    {"sqrt", "7.25", nullptr, "half-even", 'S', 5, "2.6926"},
    {"add", "-7.25", "0.3", "down", 'F', 2, "-6.95"},
    {"sub", "-7.25", "0.3", "down", 'F', 2, "-7.55"},
    {"mul", "-7.25", "0.3", "down", 'F', 2, "-2.17"},
    {"div", "-7.25", "0.3", "down", 'F', 2, "-24.16"},
    {"mod", "-7.25", "0.3", "down", 'F', 2, "-0.05"},
    {"round", "-7.25", nullptr, "down", 'F', 2, "-7.25"},
    {"sqrt", "7.25", nullptr, "down", 'F', 2, "2.69"},
    {"add", "-7.25", "0.3", "up", 'S', 3, "-6.95"},
    {"sub", "-7.25", "0.3", "up", 'S', 3, "-7.55"},
    {"mul", "-7.25", "0.3", "up", 'S', 3, "-2.18"},
    {"div", "-7.25", "0.3", "up", 'S', 3, "-24.2"},
    {"mod", "-7.25", "0.3", "up", 'S', 3, "-0.05"},
    {"round", "-7.25", nullptr, "up", 'S', 3, "-7.25"},
    {"sqrt", "7.25", nullptr, "up", 'S', 3, "2.70"},
    {"add", "-7.25", "0.3", "floor", 'F', 0, "-7"},
    {"sub", "-7.25", "0.3", "floor", 'F', 0, "-8"},
    {"mul", "-7.25", "0.3", "floor", 'F', 0, "-3"},
    {"div", "-7.25", "0.3", "floor", 'F', 0, "-25"},
    {"mod", "-7.25", "0.3", "floor", 'F', 0, "-1"},
    {"round", "-7.25", nullptr, "floor", 'F', 0, "-8"},
    {"sqrt", "7.25", nullptr, "floor", 'F', 0, "2"},
    {"add", "-7.25", "0.3", "ceiling", 'S', 7, "-6.95"},
    {"sub", "-7.25", "0.3", "ceiling", 'S', 7, "-7.55"},
    {"mul", "-7.25", "0.3", "ceiling", 'S', 7, "-2.175"},
    {"div", "-7.25", "0.3", "ceiling", 'S', 7, "-24.16666"},
    {"mod", "-7.25", "0.3", "ceiling", 'S', 7, "-0.05"},
    {"round", "-7.25", nullptr, "ceiling", 'S', 7, "-7.25"},
    {"sqrt", "7.25", nullptr, "ceiling", 'S', 7, "2.692583"},
    {"add", "-7.25", "0.3", "half-up", 'F', 4, "-6.9500"},
    {"sub", "-7.25", "0.3", "half-up", 'F', 4, "-7.5500"},
    {"mul", "-7.25", "0.3", "half-up", 'F', 4, "-2.1750"},
    {"div", "-7.25", "0.3", "half-up", 'F', 4, "-24.1667"},
    {"mod", "-7.25", "0.3", "half-up", 'F', 4, "-0.0500"},
    {"round", "-7.25", nullptr, "half-up", 'F', 4, "-7.2500"},
    {"sqrt", "7.25", nullptr, "half-up", 'F', 4, "2.6926"},
    {"add", "123456789.123456789", "-0.000987654321", "half-even", 'S', 5, "123460000"},
    {"sub", "123456789.123456789", "-0.000987654321", "half-even", 'S', 5, "123460000"},
    {"mul", "123456789.123456789", "-0.000987654321", "half-even", 'S', 5, "-121930"},
    {"div", "123456789.123456789", "-0.000987654321", "half-even", 'S', 5, "-125000000000"},
    {"mod", "123456789.123456789", "-0.000987654321", "half-even", 'S', 5, "0.00092592"},
    {"round", "123456789.123456789", nullptr, "half-even", 'S', 5, "123460000"},
    {"sqrt", "123456789.123456789", nullptr, "half-even", 'S', 5, "11111"},
    {"add", "123456789.123456789", "-0.000987654321", "down", 'F', 2, "123456789.12"},
    {"sub", "123456789.123456789", "-0.000987654321", "down", 'F', 2, "123456789.12"},
    {"mul", "123456789.123456789", "-0.000987654321", "down", 'F', 2, "-121932.63"},
    {"div", "123456789.123456789", "-0.000987654321", "down", 'F', 2, "-124999998985.93"},
    {"mod", "123456789.123456789", "-0.000987654321", "down", 'F', 2, "0.00"},
    {"round", "123456789.123456789", nullptr, "down", 'F', 2, "123456789.12"},
    {"sqrt", "123456789.123456789", nullptr, "down", 'F', 2, "11111.11"},
    {"add", "123456789.123456789", "-0.000987654321", "up", 'S', 3, "124000000"},
    {"sub", "123456789.123456789", "-0.000987654321", "up", 'S', 3, "124000000"},
    {"mul", "123456789.123456789", "-0.000987654321", "up", 'S', 3, "-122000"},
    {"div", "123456789.123456789", "-0.000987654321", "up", 'S', 3, "-125000000000"},
    {"mod", "123456789.123456789", "-0.000987654321", "up", 'S', 3, "0.000926"},
    {"round", "123456789.123456789", nullptr, "up", 'S', 3, "124000000"},
    {"sqrt", "123456789.123456789", nullptr, "up", 'S', 3, "11200"},
    {"add", "123456789.123456789", "-0.000987654321", "floor", 'F', 0, "123456789"},
    {"sub", "123456789.123456789", "-0.000987654321", "floor", 'F', 0, "123456789"},
    {"mul", "123456789.123456789", "-0.000987654321", "floor", 'F', 0, "-121933"},
    {"div", "123456789.123456789", "-0.000987654321", "floor", 'F', 0, "-124999998986"},
    {"mod", "123456789.123456789", "-0.000987654321", "floor", 'F', 0, "0"},
    {"round", "123456789.123456789", nullptr, "floor", 'F', 0, "123456789"},
    {"sqrt", "123456789.123456789", nullptr, "floor", 'F', 0, "11111"},
    {"add", "123456789.123456789", "-0.000987654321", "ceiling", 'S', 7, "123456800"},
    {"sub", "123456789.123456789", "-0.000987654321", "ceiling", 'S', 7, "123456800"},
    {"mul", "123456789.123456789", "-0.000987654321", "ceiling", 'S', 7, "-121932.6"},
    {"div", "123456789.123456789", "-0.000987654321", "ceiling", 'S', 7, "-124999900000"},
    {"mod", "123456789.123456789", "-0.000987654321", "ceiling", 'S', 7, "0.0009259249"},
    {"round", "123456789.123456789", nullptr, "ceiling", 'S', 7, "123456800"},
    {"sqrt", "123456789.123456789", nullptr, "ceiling", 'S', 7, "11111.12"},
    {"add", "123456789.123456789", "-0.000987654321", "half-up", 'F', 4, "123456789.1225"},
    {"sub", "123456789.123456789", "-0.000987654321", "half-up", 'F', 4, "123456789.1244"},
    {"mul", "123456789.123456789", "-0.000987654321", "half-up", 'F', 4, "-121932.6312"},
    {"div", "123456789.123456789", "-0.000987654321", "half-up", 'F', 4, "-124999998985.9375"},
    {"mod", "123456789.123456789", "-0.000987654321", "half-up", 'F', 4, "0.0009"},
    {"round", "123456789.123456789", nullptr, "half-up", 'F', 4, "123456789.1235"},
    {"sqrt", "123456789.123456789", nullptr, "half-up", 'F', 4, "11111.1111"},
    {"add", "2.5", "-1.75", "half-even", 'S', 5, "0.75"},
    {"sub", "2.5", "-1.75", "half-even", 'S', 5, "4.25"},
    {"mul", "2.5", "-1.75", "half-even", 'S', 5, "-4.375"},
    {"div", "2.5", "-1.75", "half-even", 'S', 5, "-1.4286"},
    {"mod", "2.5", "-1.75", "half-even", 'S', 5, "0.75"},
    {"round", "2.5", nullptr, "half-even", 'S', 5, "2.5"},
    {"sqrt", "2.5", nullptr, "half-even", 'S', 5, "1.5811"},
    {"add", "2.5", "-1.75", "down", 'F', 2, "0.75"},
    {"sub", "2.5", "-1.75", "down", 'F', 2, "4.25"},
    {"mul", "2.5", "-1.75", "down", 'F', 2, "-4.37"},
    {"div", "2.5", "-1.75", "down", 'F', 2, "-1.42"},
    {"mod", "2.5", "-1.75", "down", 'F', 2, "0.75"},
    {"round", "2.5", nullptr, "down", 'F', 2, "2.50"},
    {"sqrt", "2.5", nullptr, "down", 'F', 2, "1.58"},
    {"add", "2.5", "-1.75", "up", 'S', 3, "0.75"},
    {"sub", "2.5", "-1.75", "up", 'S', 3, "4.25"},
    {"mul", "2.5", "-1.75", "up", 'S', 3, "-4.38"},
    {"div", "2.5", "-1.75", "up", 'S', 3, "-1.43"},
    {"mod", "2.5", "-1.75", "up", 'S', 3, "0.75"},
    {"round", "2.5", nullptr, "up", 'S', 3, "2.5"},
    {"sqrt", "2.5", nullptr, "up", 'S', 3, "1.59"},
    {"add", "2.5", "-1.75", "floor", 'F', 0, "0"},
    {"sub", "2.5", "-1.75", "floor", 'F', 0, "4"},
    {"mul", "2.5", "-1.75", "floor", 'F', 0, "-5"},
    {"div", "2.5", "-1.75", "floor", 'F', 0, "-2"},
    {"mod", "2.5", "-1.75", "floor", 'F', 0, "0"},
    {"round", "2.5", nullptr, "floor", 'F', 0, "2"},
    {"sqrt", "2.5", nullptr, "floor", 'F', 0, "1"},
    {"add", "2.5", "-1.75", "ceiling", 'S', 7, "0.75"},
    {"sub", "2.5", "-1.75", "ceiling", 'S', 7, "4.25"},
    {"mul", "2.5", "-1.75", "ceiling", 'S', 7, "-4.375"},
    {"div", "2.5", "-1.75", "ceiling", 'S', 7, "-1.428571"},
    {"mod", "2.5", "-1.75", "ceiling", 'S', 7, "0.75"},
    {"round", "2.5", nullptr, "ceiling", 'S', 7, "2.5"},
    {"sqrt", "2.5", nullptr, "ceiling", 'S', 7, "1.581139"},
    {"add", "2.5", "-1.75", "half-up", 'F', 4, "0.7500"},
    {"sub", "2.5", "-1.75", "half-up", 'F', 4, "4.2500"},
    {"mul", "2.5", "-1.75", "half-up", 'F', 4, "-4.3750"},
    {"div", "2.5", "-1.75", "half-up", 'F', 4, "-1.4286"},
    {"mod", "2.5", "-1.75", "half-up", 'F', 4, "0.7500"},
    {"round", "2.5", nullptr, "half-up", 'F', 4, "2.5000"},
    {"sqrt", "2.5", nullptr, "half-up", 'F', 4, "1.5811"},
};

TEST_F(bigfloat_builtin_test, bigdecimal_functions_match_python_decimal) {
  for (const decimal_case& c : decimal_cases) {
    // kind selects one of the two precision properties, since giving both is an error. A row with
    // 'F' and 2 yields { roundingMode: 'down', maximumFractionDigits: 2 }.
    std::string options = std::string("{ roundingMode: '") + c.mode + "', maximum" +
                          (c.kind == 'S' ? "SignificantDigits: " : "FractionDigits: ") + std::to_string(c.digits) +
                          " }";
    // The options always come last, directly after the operands, so a one-operand call must leave
    // out the second operand and its comma altogether.
    std::string call = std::string("BigDecimal.") + c.op + "(BigDecimal('" + c.a + "'), " +
                       (c.b ? std::string("BigDecimal('") + c.b + "'), " : std::string()) + options + ")";
    // The comparison is numeric, so 4 satisfies an expected 4.00; the written form is tested
    // through toFixed below. On a mismatch the script returns the actual value instead of 'ok',
    // which puts it in the failure message.
    EXPECT_EQ(value("var r = " + call + "; r == BigDecimal('" + c.expected + "') ? 'ok' : String(r)"), "ok")
        << call << " should be " << c.expected;
  }
}

// toFixed in every rounding mode, against quantize of Python's decimal module.
struct fixed_case {
  // Decimal text, held exactly by BigDecimal. 99.995 is therefore a true tie at 2 digits, which it
  // could not be as a binary fraction.
  const char* x;
  int digits;
  const char* mode;
  // Compared as text here, so trailing zeros and the sign of a zero result count.
  const char* expected;
};
// Each value is printed with 0 and 2 digits in all six modes. Ties separate the two half modes:
// 2.5 gives 2 with half-even and 3 with half-up. 99.995 gives 100.00 with both, because 99.99 ends
// in an odd digit. A negative value that rounds to zero keeps its sign, so -0.0049 with ceiling
// prints -0 and -0.00.
const fixed_case fixed_cases[] = {
    {"2.5", 0, "floor", "2"},
    {"2.5", 2, "floor", "2.50"},
    {"2.5", 0, "ceiling", "3"},
    {"2.5", 2, "ceiling", "2.50"},
    {"2.5", 0, "down", "2"},
    {"2.5", 2, "down", "2.50"},
    {"2.5", 0, "up", "3"},
    {"2.5", 2, "up", "2.50"},
    {"2.5", 0, "half-even", "2"},
    {"2.5", 2, "half-even", "2.50"},
    {"2.5", 0, "half-up", "3"},
    {"2.5", 2, "half-up", "2.50"},
    {"-2.5", 0, "floor", "-3"},
    {"-2.5", 2, "floor", "-2.50"},
    {"-2.5", 0, "ceiling", "-2"},
    {"-2.5", 2, "ceiling", "-2.50"},
    {"-2.5", 0, "down", "-2"},
    {"-2.5", 2, "down", "-2.50"},
    {"-2.5", 0, "up", "-3"},
    {"-2.5", 2, "up", "-2.50"},
    {"-2.5", 0, "half-even", "-2"},
    {"-2.5", 2, "half-even", "-2.50"},
    {"-2.5", 0, "half-up", "-3"},
    {"-2.5", 2, "half-up", "-2.50"},
    {"-0.0049", 0, "floor", "-1"},
    {"-0.0049", 2, "floor", "-0.01"},
    {"-0.0049", 0, "ceiling", "-0"},
    {"-0.0049", 2, "ceiling", "-0.00"},
    {"-0.0049", 0, "down", "-0"},
    {"-0.0049", 2, "down", "-0.00"},
    {"-0.0049", 0, "up", "-1"},
    {"-0.0049", 2, "up", "-0.01"},
    {"-0.0049", 0, "half-even", "-0"},
    {"-0.0049", 2, "half-even", "-0.00"},
    {"-0.0049", 0, "half-up", "-0"},
    {"-0.0049", 2, "half-up", "-0.00"},
    {"99.995", 0, "floor", "99"},
    {"99.995", 2, "floor", "99.99"},
    {"99.995", 0, "ceiling", "100"},
    {"99.995", 2, "ceiling", "100.00"},
    {"99.995", 0, "down", "99"},
    {"99.995", 2, "down", "99.99"},
    {"99.995", 0, "up", "100"},
    {"99.995", 2, "up", "100.00"},
    {"99.995", 0, "half-even", "100"},
    {"99.995", 2, "half-even", "100.00"},
    {"99.995", 0, "half-up", "100"},
    {"99.995", 2, "half-up", "100.00"},
};

TEST_F(bigfloat_builtin_test, bigdecimal_to_fixed_matches_python_decimal) {
  for (const fixed_case& c : fixed_cases) {
    // The mode is passed as a quoted name, where BigFloat's toFixed takes a number. The first row
    // becomes BigDecimal('2.5').toFixed(0, 'floor').
    std::string call =
        std::string("BigDecimal('") + c.x + "').toFixed(" + std::to_string(c.digits) + ", '" + c.mode + "')";
    EXPECT_EQ(value(call), c.expected) << call;
  }
}

// Uses the same row format as the two case tables above and covers what the Python tables leave
// out: conversions, errors, defaults when no options are given, and the operators.
TEST_F(bigfloat_builtin_test, bigdecimal_cases) {
  // Without options a result must be exact: 1 / 8 gives 0.125, 1 / 3 throws. The mode name
  // 'floor\0' must be refused, so names have to be compared over their full length and not up to a
  // zero byte. Unlike BigFloat's, toFixed here rejects an explicit undefined mode. toPrecision(2,
  // 'up') turns 123.456 into 1.3e+2, since two digits cannot reach the units place. 2 ** 31 as an
  // exponent is one more than a signed 32-bit integer holds.
  const script_case cases[] = {
      {"[typeof BigDecimal(1), BigDecimal(), BigDecimal('1.5'), BigDecimal(0.1), BigDecimal('  2 '),"
       " BigDecimal(true), BigDecimal(12345678901234567890n)].join()",
       "bigdecimal,0,1.5,0.1,2,1,12345678901234567890"},
      {"BigDecimal(null)", "!TypeError: cannot convert to bigdecimal"},
      {"BigDecimal('1.5x')", "!SyntaxError: invalid bigdecimal literal"},
      {"new BigDecimal(1)", "!TypeError: not a constructor"},
      // exact unless options are given
      {"BigDecimal.div(BigDecimal(1), BigDecimal(3))", "!RangeError: invalid operation"},
      {"BigDecimal.div(BigDecimal(1), BigDecimal(0))", "!RangeError: division by zero"},
      {"BigDecimal.div(BigDecimal(1), BigDecimal(8))", "0.125"},
      {"BigDecimal.mod(BigDecimal(-7), BigDecimal(2))", "-1"},
      {"BigDecimal.add(BigDecimal('0.1'), BigDecimal('0.2'))", "0.3"},
      // a square root is never computed exactly, even when it could be
      {"BigDecimal.sqrt(BigDecimal('1.44'))", "!RangeError: invalid operation"},
      {"BigDecimal.sqrt(BigDecimal('1.44'), { roundingMode: 'down', maximumSignificantDigits: 9 })", "1.2"},
      {"BigDecimal.add(1, 2)", "!TypeError: bigdecimal expected"},
      {"BigDecimal.add(BigDecimal(1), '2')", "!TypeError: bigdecimal expected"},
      // the options object
      {"BigDecimal.round(BigDecimal(1), 5)", "!TypeError: not an object"},
      {"BigDecimal.round(BigDecimal(1), { maximumSignificantDigits: 2 })", "!TypeError: invalid rounding mode"},
      {"BigDecimal.round(BigDecimal(1), { roundingMode: 'Floor', maximumSignificantDigits: 2 })",
       "!TypeError: invalid rounding mode"},
      {"BigDecimal.round(BigDecimal(1), { roundingMode: 'floor\\0', maximumSignificantDigits: 2 })",
       "!TypeError: invalid rounding mode"},
      {"BigDecimal.round(BigDecimal(1), { roundingMode: 'floor' })", "!TypeError: precision must be present"},
      {"BigDecimal.round(BigDecimal(1), { roundingMode: 'floor', maximumSignificantDigits: 0 })",
       "!TypeError: invalid precision"},
      {"BigDecimal.round(BigDecimal(1), { roundingMode: 'floor', maximumFractionDigits: -1 })",
       "!TypeError: invalid precision"},
      {"BigDecimal.round(BigDecimal(1), { roundingMode: 'floor', maximumSignificantDigits: 2,"
       " maximumFractionDigits: 2 })",
       "!TypeError: cannot provide both maximumSignificantDigits and maximumFractionDigits"},
      {"BigDecimal.div(BigDecimal(1), BigDecimal(3), { roundingMode: 'half-even', maximumSignificantDigits: 5 })"
       " + ' ' + BigDecimal.div(BigDecimal(1), BigDecimal(3), { roundingMode: 'down', maximumFractionDigits: 2 })",
       "0.33333 0.33"},
      // the text methods
      {"[BigDecimal('2.5').toFixed(0), BigDecimal('2.5').toFixed(0, 'half-even'),"
       " BigDecimal('-2.5').toFixed(0, 'floor'), BigDecimal('1.25').toFixed(4)].join()",
       "3,2,-3,1.2500"},
      {"BigDecimal(2).toFixed(2, undefined)", "!TypeError: invalid rounding mode"},
      {"BigDecimal(2).toFixed(-1)", "!RangeError: invalid number of digits"},
      {"[BigDecimal('123.456').toPrecision(4), BigDecimal('123.456').toPrecision(2, 'up'),"
       " BigDecimal('123.456').toPrecision()].join()",
       "123.5,1.3e+2,123.456"},
      {"BigDecimal(1).toPrecision(0)", "!RangeError: invalid number of digits"},
      {"[BigDecimal('123.456').toExponential(), BigDecimal('123.456').toExponential(1, 'down'),"
       " BigDecimal('0.00125').toExponential(1)].join()",
       "1.23456e+2,1.2e+2,1.3e-3"},
      {"BigDecimal.prototype.toString.call(1)", "!TypeError: not a bigdecimal"},
      {"BigDecimal.prototype.valueOf.call(Object(BigDecimal(7))) == BigDecimal(7)", "true"},
      // unary operators
      {"var z = -BigDecimal(0); [z, z.toFixed(1), typeof z].join()", "0,0.0,bigdecimal"},
      {"+BigDecimal(1)", "!TypeError: bigdecimal argument with unary +"},
      {"var q = BigDecimal('1.5'); [-q, ++q, --q, --q].join()", "-1.5,2.5,1.5,0.5"},
      {"(function() { 'use math'; return +BigDecimal('2.5'); })() == BigDecimal('2.5')", "true"},
      // ** of big decimals: integral exponents of 32 bits that are not negative
      {"BigDecimal(2) ** BigDecimal(10)", "1024"},
      {"BigDecimal('1.5') ** BigDecimal(3)", "3.375"},
      {"BigDecimal(2) ** BigDecimal('0.5')", "!RangeError: invalid operation"},
      {"BigDecimal(2) ** BigDecimal(-1)", "!RangeError: invalid operation"},
      {"BigDecimal(2) ** BigDecimal(2 ** 31)", "!RangeError: integer overflow"},
  };
  run_cases(cases);
}

}  // namespace
