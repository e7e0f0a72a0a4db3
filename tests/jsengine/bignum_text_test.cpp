// Big floats as text: parsing and formatting in every radix, against MPFR's
// own conversions, and round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/jsengine/bignum_support.h"

using namespace bignum_test;

namespace {

class BignumText : public ::testing::Test {
 protected:
  context c;
  bf_context_t* ctx = &c.ctx;
  void TearDown() override {
    bf_clear_cache(ctx);
    EXPECT_EQ(c.al.live, 0) << "blocks left allocated";
  }
  std::string ftoa(const bf_t* a, int radix, limb_t prec, bf_flags_t flags) {
    size_t len = 7;
    char* s = bf_ftoa(&len, a, radix, prec, flags);
    if (!s) return "<null>";
    std::string r(s, len);
    bf_free(ctx, s);
    return r;
  }
  double get_double(const bf_t* a) {
    double d;
    bf_get_float64(a, &d, BF_RNDN);
    return d;
  }
};

TEST_F(BignumText, ParserPrefixesSpecialsAndExponents) {
  num r(ctx);
  struct {
    const char* text;
    int radix;
    int flags;
    const char* value;  // "nan", "inf", "-inf", or a double in C syntax
    int consumed;
    int status;
  } cases[] = {
      {"0x1p4", 0, 0, "16", 5, 0},
      {"0x", 0, 0, "nan", 2, 0},
      {"0xg", 0, 0, "nan", 2, 0},
      {"0b101", 0, BF_PARSE_BIN_OCT, "5", 5, 0},
      {"0b101", 0, 0, "0", 1, 0},
      {"0o17", 0, BF_PARSE_BIN_OCT, "15", 4, 0},
      {"0x10", 16, 0, "16", 4, 0},
      {"0x10", 0, BF_PARSE_NO_HEX, "0", 1, 0},
      {"-nan", 0, 0, "nan", 1, 0},
      {"NaN", 0, 0, "nan", 3, 0},
      {"nAn", 10, 0, "nan", 3, 0},
      {"INF", 0, 0, "inf", 3, 0},
      {"-infinity", 0, 0, "-inf", 4, 0},
      {"inf", 0, BF_PARSE_NO_NAN_INF, "nan", 0, 0},
      {"1e", 10, 0, "1", 2, 0},
      {"1e+", 10, 0, "1", 3, 0},
      {"1e2147483640", 10, 0, "inf", 11, BF_ST_OVERFLOW | BF_ST_INEXACT},
      {"1e-9999999999", 10, 0, "0", 12, BF_ST_UNDERFLOW | BF_ST_INEXACT},
      {".", 10, 0, "nan", 0, 0},
      {".5", 10, 0, "0.5", 2, 0},
      {"5.", 10, 0, "5", 2, 0},
      {"1.2.3", 10, 0, "1.2", 3, BF_ST_INEXACT},
      {"ff@1", 16, 0, "4080", 4, 0},
      {"1p3", 2, 0, "8", 3, 0},
      {"-12.5e-1", 10, 0, "-1.25", 8, 0},
      {"+0007", 10, 0, "7", 5, 0},
      {"zz", 36, 0, "1295", 2, 0},
      {"ZZ.8", 36, 0, "1295.2222222222222", 4, BF_ST_INEXACT},
  };
  for (auto& t : cases) {
    const char* next = nullptr;
    int st = bf_atof(&r, t.text, &next, t.radix, 53, BF_RNDN | t.flags);
    EXPECT_EQ(st, t.status) << t.text;
    EXPECT_EQ(next - t.text, t.consumed) << t.text;
    std::string v = t.value;
    if (v == "nan") {
      EXPECT_TRUE(bf_is_nan(&r)) << t.text;
    } else if (v == "inf" || v == "-inf") {
      EXPECT_TRUE(r->expn == BF_EXP_INF && r->sign == (v[0] == '-')) << t.text;
    } else {
      EXPECT_EQ(get_double(&r), strtod(t.value, nullptr)) << t.text;
    }
  }
  // the exponent overflow stops before the tenth digit
  const char* next;
  bf_atof(&r, "1e2147483640", &next, 10, 53, BF_RNDN);
  EXPECT_STREQ(next, "0");
  // the radix exponent and the unscaled integer mantissa
  slimb_t e = 0;
  EXPECT_EQ(bf_atof_exp(&r, &e, "12.34e5", &next, 10, 53, BF_RNDN | BF_PARSE_RETURN_EXP), 0);
  // the mantissa holds the digits padded to whole limbs of decimal digits
  ASSERT_LE(e, 3);
  EXPECT_EQ(get_double(&r), 1234.0 * std::pow(10.0, static_cast<double>(3 - e)));
}

TEST_F(BignumText, FormatterLayouts) {
  num a(ctx), b(ctx);
  struct {
    double v;
    int radix;
    limb_t prec;
    int flags;
    const char* want;
  } cases[] = {
      {255, 16, 0, BF_FMT_FREE | BF_FMT_ADD_PREFIX, "0xff"},
      {1e21, 10, 53, BF_FMT_FREE_MIN | BF_FMT_JS_STYLE, "1e+21"},
      {1e21, 10, 53, BF_FMT_FREE_MIN, "1e21"},
      {1e-7, 10, 53, BF_FMT_FREE_MIN, "1e-7"},
      {1e-6, 10, 53, BF_FMT_FREE_MIN, "0.000001"},
      {123456, 10, 2, BF_FMT_FRAC, "123456.00"},
      {0, 10, 53, BF_FMT_FREE, "0"},
      {0, 10, 3, BF_FMT_FIXED, "0.00"},
      {-0.0, 10, 53, BF_FMT_FREE, "-0"},
      {0, 10, 2, BF_FMT_FRAC, "0.00"},
      {1024, 2, 0, BF_FMT_FREE | BF_FMT_FORCE_EXP, "1p10"},
      {1024, 2, 0, BF_FMT_FREE | BF_FMT_FORCE_EXP | BF_FMT_JS_STYLE, "1p+10"},
      {0.1, 10, 53, BF_FMT_FREE_MIN, "0.1"},
      {0.1, 10, 20, BF_FMT_FIXED, "0.10000000000000000555"},
      {-1.5, 10, 0, BF_FMT_FRAC | BF_RNDN, "-2"},
      {2.5, 10, 0, BF_FMT_FRAC | BF_RNDN, "2"},
      {0.0625, 16, 3, BF_FMT_FRAC | BF_FMT_ADD_PREFIX, "0x0.100"},
      {0.5, 8, 0, BF_FMT_FREE | BF_FMT_ADD_PREFIX, "0o0.4"},
      {INFINITY, 10, 53, BF_FMT_FREE_MIN, "Inf"},
      {-INFINITY, 10, 53, BF_FMT_FREE_MIN | BF_FMT_JS_STYLE, "-Infinity"},
      {NAN, 10, 53, BF_FMT_FREE_MIN, "NaN"},
  };
  for (auto& t : cases) {
    bf_set_float64(&a, t.v);
    EXPECT_EQ(ftoa(&a, t.radix, t.prec, t.flags), t.want) << t.v << " radix " << t.radix;
  }
  bf_set_ui(&a, 1);
  bf_set_ui(&b, 3);
  bf_div(&a, &a, &b, 200, BF_RNDN);
  EXPECT_EQ(ftoa(&a, 10, 5, BF_FMT_FIXED), "0.33333");
  EXPECT_EQ(bf_mul_log2(1000, 10, 1, 1), 302);
  EXPECT_EQ(bf_mul_log2(1000, 10, 0, 1), 3322);
  EXPECT_EQ(bf_mul_log2(10, 8, 1, 1), 4);
  EXPECT_EQ(bf_mul_log2(10, 8, 1, 0), 3);
}

// The digits and exponent of a fixed-format text with a forced exponent
// ("-d.ddd" plus 'e', '@' or 'p' and the exponent), as MPFR's mpfr_get_str
// gives them: all digits and the exponent of 0.ddd.
void split_fixed(const std::string& s, int radix, std::string* digits, long* exp) {
  size_t i = s[0] == '-' ? 1 : 0;
  bool pow2 = (radix & (radix - 1)) == 0;
  char marker = pow2 && radix <= 16 ? 'p' : radix <= 10 ? 'e' : '@';
  digits->clear();
  while (i < s.size() && s[i] != marker) {
    if (s[i] != '.') digits->push_back(s[i]);
    i++;
  }
  long e = i < s.size() ? strtol(s.c_str() + i + 1, nullptr, 10) : 0;
  if (i < s.size() && s[i] == 'p') e /= __builtin_ctz(radix);  // a binary exponent of whole digits
  *exp = e + 1;
}

// Whether |x|·radix^(n - e) lies exactly halfway between two integers.
bool is_tie(const mpfr_t x, int radix, long n, long e) {
  mpfr_t t, p;
  mpfr_inits2(mpfr_get_prec(x) + 8 * (n + 8) + 64, t, p, (mpfr_ptr)0);
  mpfr_ui_pow_ui(p, static_cast<unsigned long>(radix), static_cast<unsigned long>(n - e >= 0 ? n - e : e - n),
                 MPFR_RNDN);
  mpfr_abs(t, x, MPFR_RNDN);
  if (n - e >= 0)
    mpfr_mul(t, t, p, MPFR_RNDN);
  else
    mpfr_div(t, t, p, MPFR_RNDN);
  mpfr_frac(t, t, MPFR_RNDN);
  bool tie = mpfr_cmp_d(t, 0.5) == 0;
  mpfr_clears(t, p, (mpfr_ptr)0);
  return tie;
}

// Every radix: the digits of a fixed format agree with MPFR's rounded
// digits, text read at a precision agrees with MPFR's correctly rounded
// reading, and the shortest free format reads back as the same number.
TEST_F(BignumText, EveryRadixAgreesWithMpfrAndRoundTrips) {
  generator g(200);
  num a(ctx), r(ctx);
  mpfr_t x, z;
  mpfr_inits2(64, x, z, (mpfr_ptr)0);
  for (int radix = 2; radix <= 36; radix++) {
    bool pow2 = (radix & (radix - 1)) == 0;
    for (int i = 0; i < 40; i++) {
      limb_t prec = 1 + g.below(g.below(4) ? 100 : 700);
      g.finite(&a, prec, 300);
      if (a->len == 0) bf_set_si(&a, -1);
      int mode = kModes[g.below(5)];
      to_mpfr(x, &a);
      // fixed number of digits
      limb_t n = 1 + g.below(40);
      std::string s = ftoa(&a, radix, n, BF_FMT_FIXED | BF_FMT_FORCE_EXP | mode);
      mpfr_exp_t mexp;
      char* ms = mpfr_get_str(nullptr, &mexp, radix, n, x, mpfr_mode(mode));
      std::string want = ms[0] == '-' ? ms + 1 : ms;
      mpfr_free_str(ms);
      std::string digits;
      long e;
      split_fixed(s, radix, &digits, &e);
      // An exact tie in an odd radix goes to the even integer here, and to
      // the even last digit in MPFR: the two differ there only.
      if (digits != want && mode == BF_RNDN && radix % 2 == 1 && e == mexp && is_tie(x, radix, n, mexp)) continue;
      ASSERT_EQ(digits, want) << "radix " << radix << " digits " << n << " mode " << mode << " " << describe(x)
                              << " text " << s;
      ASSERT_EQ(e, mexp) << "radix " << radix << " text " << s;
      ASSERT_EQ(s[0] == '-', a->sign == 1);
      // reading: the digits MPFR wrote (with a radix exponent), at a random
      // precision
      limb_t p2 = 1 + g.below(200);
      std::string text =
          std::string(a->sign ? "-" : "") + "0." + want + (radix == 10 ? "e" : "@") + std::to_string(mexp);
      mpfr_set_prec(z, static_cast<mpfr_prec_t>(p2));
      int tern = mpfr_strtofr(z, text.c_str(), nullptr, radix, mpfr_mode(mode));
      const char* next;
      int st = bf_atof(&r, text.c_str(), &next, radix, p2, mode | BF_FLAG_WIDE_EXP);
      ASSERT_EQ(*next, 0) << text;
      ASSERT_TRUE(same(&r, z)) << "radix " << radix << " prec " << p2 << " mode " << mode << " text " << text
                               << "\n want " << describe(z) << "\n got  " << describe(&r);
      ASSERT_EQ((st & BF_ST_INEXACT) != 0, tern != 0) << text;
      // the shortest free format reads back exactly at the value's precision
      // (the power-of-two radices write the exact value)
      int fmt = pow2 && g.below(2) ? BF_FMT_FREE : BF_FMT_FREE_MIN;
      std::string shortest = ftoa(&a, radix, prec, fmt | BF_RNDN);
      bf_atof(&r, shortest.c_str(), &next, radix, prec, BF_RNDN | BF_FLAG_WIDE_EXP);
      ASSERT_EQ(*next, 0) << shortest;
      ASSERT_EQ(bf_cmp(&r, &a), 0) << "radix " << radix << " prec " << prec << " " << describe(x) << " text "
                                   << shortest << " read " << describe(&r);
    }
  }
  mpfr_clears(x, z, (mpfr_ptr)0);
}

TEST_F(BignumText, LongIntegersChangeBaseExactly) {
  // thousands of digits go through the divide-and-conquer base change and
  // the transform product
  generator g(210);
  mpz_t z, back;
  mpz_inits(z, back, nullptr);
  num a(ctx), r(ctx);
  for (int radix : {3, 10, 16, 36}) {
    g.integer(z, 64 * 700);
    from_mpz(&a, z);
    std::string s = ftoa(&a, radix, 0, BF_FMT_FRAC);
    char* want = mpz_get_str(nullptr, radix, z);
    EXPECT_EQ(s, want) << "radix " << radix;
    free(want);
    const char* next;
    EXPECT_EQ(bf_atof(&r, s.c_str(), &next, radix, BF_PREC_INF, BF_RNDZ), 0);
    to_mpz(back, &r);
    EXPECT_EQ(mpz_cmp(back, z), 0) << "radix " << radix;
  }
  mpz_clears(z, back, nullptr);
}

TEST_F(BignumText, AllocationFailuresGiveNullTextAndLeakNothing) {
  generator g(220);
  mpz_t z;
  mpz_init(z);
  num a(ctx), r(ctx);
  g.integer(z, 64 * 300, false);
  from_mpz(&a, z);
  a->expn -= 5000;
  bool formatted = false, parsed = false;
  std::string text;
  for (long k = 0; k < 100000 && !formatted; k += 1 + k / 32) {
    c.al.fail_after = k;
    size_t len = 7;
    char* s = bf_ftoa(&len, &a, 10, 3000, BF_FMT_FIXED | BF_RNDN);
    c.al.fail_after = -1;
    if (s) {
      formatted = true;
      text.assign(s, len);
      bf_free(ctx, s);
    } else {
      EXPECT_EQ(len, 0u);
    }
    bf_clear_cache(ctx);
  }
  EXPECT_TRUE(formatted);
  for (long k = 0; k < 100000 && !parsed; k += 1 + k / 32) {
    c.al.fail_after = k;
    int st = bf_atof(&r, text.c_str(), nullptr, 10, 3000, BF_RNDN);
    c.al.fail_after = -1;
    if (st & BF_ST_NO_MEMORY)
      EXPECT_TRUE(bf_is_nan(&r)) << k;
    else
      parsed = true;
    bf_clear_cache(ctx);
  }
  EXPECT_TRUE(parsed);
  mpz_clear(z);
}

}  // namespace
