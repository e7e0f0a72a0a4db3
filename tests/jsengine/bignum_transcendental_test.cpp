// Big floats: transcendental functions, powers, remainders and the cached
// constants, correctly rounded in every mode against MPFR.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/jsengine/bignum_support.h"

using namespace bignum_test;

namespace {

// The fixture gives each test its own context, so the cached constants start empty and nothing
// carries over from one test to the next. The numbers a test declares are locals of its body and
// are gone before TearDown runs; what the allocator still counts at that point belongs to the
// context.
class BignumFunctions : public ::testing::Test {
 protected:
  context c;
  bf_context_t* ctx = &c.ctx;
  // The constant cache keeps its blocks between calls, so it has to be emptied before the count is
  // read; in the other order a test that used pi or log 2 would look like a leak.
  void TearDown() override {
    bf_clear_cache(ctx);
    EXPECT_EQ(c.al.live, 0) << "blocks left allocated";
  }
  // The status of the conversion is dropped. Callers pass results already rounded to 53 bits, so
  // within the range of a double this step does not round a second time.
  double get_double(const bf_t* a) {
    double d;
    bf_get_float64(a, &d, BF_RNDN);
    return d;
  }
};

// These are function types, not pointer types, which is why the tables declare their members with
// a star. Sharing one signature lets a row pair a function with its MPFR counterpart.
typedef int bf_fn1(bf_t*, const bf_t*, limb_t, bf_flags_t);
typedef int mpfr_fn1(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// One-argument functions: random arguments whose exponents lie in
// [emin, emax], random precisions and every mode MPFR shares; the result and
// its inexact flag must equal MPFR's.
struct unary_case {
  const char* name;
  bf_fn1* bf;
  mpfr_fn1* mp;
  // Both bounds are inclusive and apply to the expn field, where a value with expn e has a
  // magnitude in [2^(e-1), 2^e). The number 1 therefore has expn 1, and an upper bound of 9 keeps
  // arguments below 512.
  int64_t emin, emax;
  // These two narrow the arguments to the function's domain: positive drops the sign, as log
  // needs, and at_most_one keeps the magnitude within 1, as asin and acos need.
  bool positive, at_most_one;
};

// The seed fixes the whole sequence of arguments, precisions and modes, so a failure repeats on
// the next run. An ASSERT here leaves only this helper, and the caller goes on to its next
// function.
void check_unary(bf_context_t* ctx, const unary_case& f, uint64_t seed, int count) {
  generator g(seed);
  num a(ctx), r(ctx);
  mpfr_t x, z;
  mpfr_inits2(64, x, z, (mpfr_ptr)0);
  for (int i = 0; i < count; i++) {
    g.finite(&a, 1 + g.below(120), 0);
    // A zero has no mantissa limbs, so the exponent written next would not give it a magnitude; it
    // is replaced by 1 first.
    if (a->len == 0) bf_set_ui(&a, 1);
    // The 1 added to the width makes emax reachable: for -300 to 9 the draw has 310 outcomes, 0 to
    // 309.
    a->expn = f.emin + static_cast<int64_t>(g.below(static_cast<uint64_t>(f.emax - f.emin + 1)));
    if (f.positive) a->sign = 0;
    // An expn of 1 means a magnitude in [1, 2), where only 1 itself is in the domain. One draw in
    // four becomes exactly 1 or -1, and the others drop to [0.5, 1).
    if (f.at_most_one && a->expn > 0) {
      // exactly ±1 now and then, else below 1 in magnitude
      if (g.below(4) == 0) {
        // Setting the value to 1 also resets the sign, so it is kept aside; without it -1 would
        // not be tried here.
        int sign = a->sign;
        bf_set_ui(&a, 1);
        a->sign = sign;
      } else {
        a->expn = 0;
      }
    }
    // Three draws in four give a precision of 1 to 120 bits, the fourth 1 to 400.
    limb_t prec = 1 + g.below(g.below(4) ? 120 : 400);
    int mode = kModes[g.below(5)];
    to_mpfr(x, &a);
    mpfr_set_prec(z, static_cast<mpfr_prec_t>(prec));
    // MPFR's ternary value is zero exactly when the result is exact, which is what the inexact
    // flag is compared with; its sign, the direction of the rounding, is not used.
    int tern = f.mp(z, x, mpfr_mode(mode));
    int st = f.bf(&r, &a, prec, mode | BF_FLAG_WIDE_EXP);
    ASSERT_TRUE(same(&r, z)) << f.name << " prec " << prec << " mode " << mode << "\n a=" << describe(x) << "\n want "
                             << describe(z) << "\n got  " << describe(&r);
    ASSERT_EQ((st & BF_ST_INEXACT) != 0, tern != 0) << f.name << " prec " << prec << " a=" << describe(x);
    // With the inexact bit masked out nothing may remain, so a stray overflow, underflow or
    // invalid flag fails even when the value is right.
    ASSERT_EQ(st & ~BF_ST_INEXACT, 0) << f.name;
  }
  mpfr_clears(x, z, (mpfr_ptr)0);
}

TEST_F(BignumFunctions, OneArgumentFunctionsAreCorrectlyRounded) {
  const unary_case cases[] = {
      // tiny arguments take the shortcuts of one step of 2^e
      {"exp", bf_exp, mpfr_exp, -300, 9, false, false},   {"log", bf_log, mpfr_log, -300, 300, true, false},
      {"sin", bf_sin, mpfr_sin, -200, 70, false, false},  {"cos", bf_cos, mpfr_cos, -200, 70, false, false},
      {"tan", bf_tan, mpfr_tan, -200, 40, false, false},  {"atan", bf_atan, mpfr_atan, -200, 200, false, false},
      {"asin", bf_asin, mpfr_asin, -200, 1, false, true}, {"acos", bf_acos, mpfr_acos, -200, 1, false, true},
  };
  uint64_t seed = 100;
  // Each function gets its own seed, from 100 upward, so a row appended at the end leaves the
  // arguments of the earlier ones unchanged. They share one context, so constants cached for one
  // function serve the next.
  for (auto& f : cases) check_unary(ctx, f, seed++, 250);
}

TEST_F(BignumFunctions, SpecialArguments) {
  num a(ctx), r(ctx);
  struct {
    bf_fn1* fn;
    int arg;  // 0: +0, 1: -0, 2: +inf, 3: -inf, 4: NaN, 5: 1, 6: -1
    // The wanted value is compared exactly. M_PI / 2 and M_PI / 4 are usable because dividing a
    // double by a power of two is exact here, so they are still the correctly rounded results.
    double want;
    int status;
  } cases[] = {
      {bf_exp, 3, 0.0, 0},
      {bf_exp, 0, 1.0, 0},
      {bf_log, 0, -INFINITY, 0},
      {bf_log, 6, NAN, BF_ST_INVALID_OPERATION},
      {bf_log, 5, 0.0, 0},
      {bf_log, 3, NAN, BF_ST_INVALID_OPERATION},
      {bf_cos, 2, NAN, BF_ST_INVALID_OPERATION},
      {bf_cos, 1, 1.0, 0},
      {bf_sin, 1, -0.0, 0},
      {bf_tan, 3, NAN, BF_ST_INVALID_OPERATION},
      {bf_atan, 2, M_PI / 2, BF_ST_INEXACT},
      {bf_atan, 6, -M_PI / 4, BF_ST_INEXACT},
      {bf_asin, 4, NAN, 0},
      {bf_acos, 0, M_PI / 2, BF_ST_INEXACT},
      {bf_acos, 5, 0.0, 0},
      {bf_acos, 6, M_PI, BF_ST_INEXACT},
  };
  for (auto& t : cases) {
    // The code doubles as a sign: 0 and 1 go straight to the zero setter, and 2 and 3 become 0 and
    // 1 for the infinity setter.
    switch (t.arg) {
      case 0:
      case 1: bf_set_zero(&a, t.arg); break;
      case 2:
      case 3: bf_set_inf(&a, t.arg - 2); break;
      case 4: bf_set_nan(&a); break;
      default: bf_set_si(&a, t.arg == 5 ? 1 : -1);
    }
    // The status is compared whole, which separates a NaN passed through quietly, as in asin(NaN)
    // with 0, from one produced by an invalid argument, as in log(-1).
    EXPECT_EQ(t.fn(&r, &a, 53, BF_RNDN), t.status) << "case " << (&t - cases);
    double got = get_double(&r);
    if (std::isnan(t.want)) {
      EXPECT_TRUE(std::isnan(got)) << "case " << (&t - cases);
    } else {
      EXPECT_EQ(got, t.want) << "case " << (&t - cases);
      // Since -0.0 == 0.0 holds, the value check alone would accept +0 for sin(-0).
      EXPECT_EQ(std::signbit(got), std::signbit(t.want)) << "case " << (&t - cases);
    }
  }
  // exp(1e-30) rounded up is the next double above 1
  bf_set_float64(&a, 1e-30);
  EXPECT_EQ(bf_exp(&r, &a, 53, BF_RNDU), BF_ST_INEXACT);
  EXPECT_EQ(get_double(&r), std::nextafter(1.0, 2.0));
  // a huge argument overflows before any series: infinity, or the largest
  // finite value toward zero
  bf_set_ui(&a, 1);
  // The number 1 has expn 1, so expn 40 makes it 2^39.
  a->expn = 40;
  EXPECT_EQ(bf_exp(&r, &a, 53, BF_RNDN), BF_ST_OVERFLOW | BF_ST_INEXACT);
  EXPECT_EQ(r->expn, BF_EXP_INF);
  EXPECT_EQ(bf_exp(&r, &a, 53, BF_RNDZ), BF_ST_OVERFLOW | BF_ST_INEXACT);
  // Without the wide-exponent flag the largest exponent is 2^28, and rounding toward zero stops at
  // that finite value.
  EXPECT_EQ(r->expn, INT64_C(1) << 28);
  // and a huge negative one underflows to +0
  a->sign = 1;
  EXPECT_EQ(bf_exp(&r, &a, 53, BF_RNDN), BF_ST_UNDERFLOW | BF_ST_INEXACT);
  EXPECT_TRUE(bf_is_zero(&r) && r->sign == 0);
  // sin(1e22) needs a reduction with as many bits as the exponent
  bf_set_float64(&a, 1e22);
  EXPECT_EQ(bf_sin(&r, &a, 53, BF_RNDN), BF_ST_INEXACT);
  // 1e22 is exactly representable as a double, so this is the sine of the decimal number too.
  EXPECT_EQ(get_double(&r), -0.8522008497671888);
}

// Arguments around the overflow threshold of the widest exponent range pass
// the coarse range test; the result must still overflow (or not) exactly as
// MPFR's with the same largest exponent, in every mode.
TEST_F(BignumFunctions, ExpAtTheEdgeOfTheWidestRange) {
  // MPFR's exponent range is global state that would leak into later tests. The loop below uses
  // EXPECT, which does not return early, so the restore at the end is reached.
  const mpfr_exp_t saved = mpfr_get_emax();
  mpfr_set_emax(INT64_C(1) << 29);
  generator g(150);
  num a(ctx), r(ctx);
  mpfr_t x, z, ln2;
  mpfr_inits2(200, x, z, ln2, (mpfr_ptr)0);
  mpfr_const_log2(ln2, MPFR_RNDN);
  for (int i = 0; i < 40; i++) {
    // The argument is ln 2 times 2^29 + d, with d from -2 to 1.999, so its exponential is 2^(2^29
    // + d). Finite values stay below 2^(2^29): d = -1 fits, and d = 0.5 overflows.
    mpfr_mul_d(x, ln2, 536870912.0 + static_cast<double>(g.below(4000)) / 1000.0 - 2.0, MPFR_RNDN);
    from_mpfr(&a, x);
    limb_t prec = 1 + g.below(100);
    int mode = kModes[g.below(5)];
    mpfr_set_prec(z, static_cast<mpfr_prec_t>(prec));
    // MPFR's overflow flag is sticky; without this one overflowing round would mark all later
    // ones.
    mpfr_clear_flags();
    int tern = mpfr_exp(z, x, mpfr_mode(mode));
    int st = bf_exp(&r, &a, prec, mode | BF_FLAG_WIDE_EXP);
    EXPECT_TRUE(same(&r, z)) << "prec " << prec << " mode " << mode << "\n want " << describe(z) << "\n got  "
                             << describe(&r);
    EXPECT_EQ((st & BF_ST_OVERFLOW) != 0, mpfr_overflow_p() != 0);
    EXPECT_EQ((st & BF_ST_INEXACT) != 0, tern != 0);
  }
  mpfr_clears(x, z, ln2, (mpfr_ptr)0);
  mpfr_set_emax(saved);
}

TEST_F(BignumFunctions, Atan2AgreesWithMpfrIncludingSignedZerosAndInfinities) {
  num y(ctx), x(ctx), r(ctx);
  // (y, x) specials: 0 +0, 1 -0, 2 +inf, 3 -inf, 4 one
  auto set = [](bf_t* v, int k) {
    if (k < 2)
      bf_set_zero(v, k);
    else if (k < 4)
      bf_set_inf(v, k - 2);
    else
      bf_set_ui(v, 1);
  };
  mpfr_t my, mx, mz;
  mpfr_inits2(64, my, mx, mz, (mpfr_ptr)0);
  // The 25 pairs cover each combination of the five special values, where the result depends on
  // the signs of zeros and infinities as well as on the quotient.
  for (int ky = 0; ky < 5; ky++) {
    for (int kx = 0; kx < 5; kx++) {
      set(&y, ky);
      set(&x, kx);
      to_mpfr(my, &y);
      to_mpfr(mx, &x);
      mpfr_set_prec(mz, 53);
      int tern = mpfr_atan2(mz, my, mx, MPFR_RNDN);
      int st = bf_atan2(&r, &y, &x, 53, BF_RNDN);
      EXPECT_TRUE(same(&r, mz)) << ky << "," << kx << " want " << describe(mz) << " got " << describe(&r);
      EXPECT_EQ((st & BF_ST_INEXACT) != 0, tern != 0) << ky << "," << kx;
    }
  }
  generator g(120);
  for (int i = 0; i < 300; i++) {
    // A zero drawn here is kept, since atan2 is defined for it.
    g.finite(&y, 100, 40);
    g.finite(&x, 100, 40);
    limb_t prec = 1 + g.below(200);
    int mode = kModes[g.below(5)];
    to_mpfr(my, &y);
    to_mpfr(mx, &x);
    mpfr_set_prec(mz, static_cast<mpfr_prec_t>(prec));
    int tern = mpfr_atan2(mz, my, mx, mpfr_mode(mode));
    int st = bf_atan2(&r, &y, &x, prec, mode | BF_FLAG_WIDE_EXP);
    ASSERT_TRUE(same(&r, mz)) << "prec " << prec << " mode " << mode << "\n y=" << describe(my)
                              << "\n x=" << describe(mx) << "\n want " << describe(mz) << "\n got  " << describe(&r);
    ASSERT_EQ((st & BF_ST_INEXACT) != 0, tern != 0);
  }
  mpfr_clears(my, mx, mz, (mpfr_ptr)0);
}

TEST_F(BignumFunctions, PowersAgreeWithMpfr) {
  generator g(130);
  num x(ctx), y(ctx), r(ctx);
  mpfr_t mx, my, mz;
  mpfr_inits2(64, mx, my, mz, (mpfr_ptr)0);
  for (int i = 0; i < 600; i++) {
    // Kinds 2 and 3 both fall into the last branch, so about half of the rounds use a general
    // exponent.
    int kind = static_cast<int>(g.below(4));
    g.finite(&x, 1 + g.below(80), 0);
    if (x->len == 0) bf_set_ui(&x, 3);
    // The draw is cast to a signed type before 20 is subtracted, giving -20 to 20; unsigned
    // arithmetic would wrap.
    x->expn = static_cast<slimb_t>(g.below(41)) - 20;
    if (kind == 0) {
      // a small integer exponent, any sign of x
      bf_set_si(&y, static_cast<int64_t>(g.below(80)) - 40);
    } else if (kind == 1) {
      // x an exact square or fourth power, y a half or a quarter
      x->sign = 0;
      bf_t* xp = &x;
      // Unbounded precision keeps the square exact, so a root taken through y can be exact as well
      // and must then report no inexact flag.
      bf_mul(xp, xp, xp, BF_PREC_INF, BF_RNDZ | BF_FLAG_WIDE_EXP);
      if (g.below(2)) bf_mul(xp, xp, xp, BF_PREC_INF, BF_RNDZ | BF_FLAG_WIDE_EXP);
      int64_t k = static_cast<int64_t>(g.below(6)) - 3;
      // The draw is -3 to 2, and moving the non-negative part up by one gives -3 to -1 and 1 to 3,
      // leaving out 0. Lowering the exponent by 1 or 2 then divides by 2 or 4, so 3 becomes 3/2 or
      // 3/4.
      bf_set_si(&y, k >= 0 ? k + 1 : k);
      y->expn -= 1 + static_cast<slimb_t>(g.below(2));
    } else {
      // a general exponent of a positive base
      x->sign = 0;
      g.finite(&y, 1 + g.below(60), 0);
      if (y->len == 0) bf_set_ui(&y, 5);
      y->expn = static_cast<slimb_t>(g.below(12)) - 4;
    }
    limb_t prec = 1 + g.below(200);
    int mode = kModes[g.below(5)];
    to_mpfr(mx, &x);
    to_mpfr(my, &y);
    mpfr_set_prec(mz, static_cast<mpfr_prec_t>(prec));
    int tern = mpfr_pow(mz, mx, my, mpfr_mode(mode));
    int st = bf_pow(&r, &x, &y, prec, mode | BF_FLAG_WIDE_EXP);
    ASSERT_TRUE(same(&r, mz)) << "prec " << prec << " mode " << mode << "\n x=" << describe(mx)
                              << "\n y=" << describe(my) << "\n want " << describe(mz) << "\n got  " << describe(&r);
    ASSERT_EQ((st & BF_ST_INEXACT) != 0, tern != 0) << "x=" << describe(mx) << " y=" << describe(my);
  }
  mpfr_clears(mx, my, mz, (mpfr_ptr)0);

  // special cases: (x, y, flags, result, status)
  struct {
    double x, y;
    // With BF_POW_JS_STYLE 1 to an infinite power is NaN, as ECMAScript requires; without it the
    // answer is 1, as in C's pow.
    int flags;
    double want;
    int status;
  } cases[] = {
      {-8, 1.0 / 4, 0, NAN, BF_ST_INVALID_OPERATION},
      {4, 0.5, 0, 2, 0},
      {2, 10, 0, 1024, 0},
      {-2, 3, 0, -8, 0},
      {0, -1, 0, INFINITY, BF_ST_DIVIDE_BY_ZERO},
      {-0.0, -3, 0, -INFINITY, BF_ST_DIVIDE_BY_ZERO},
      {1, NAN, 0, 1, 0},
      {-1, NAN, 0, NAN, 0},
      {1, INFINITY, BF_POW_JS_STYLE, NAN, 0},
      {1, INFINITY, 0, 1, 0},
      {NAN, 0, 0, 1, 0},
      {NAN, -0.0, 0, 1, 0},
      {0.5, -INFINITY, 0, INFINITY, 0},
      {-3, INFINITY, 0, INFINITY, 0},
  };
  for (auto& t : cases) {
    bf_set_float64(&x, t.x);
    bf_set_float64(&y, t.y);
    EXPECT_EQ(bf_pow(&r, &x, &y, 53, BF_RNDN | t.flags), t.status) << t.x << "^" << t.y;
    double got = get_double(&r);
    if (std::isnan(t.want))
      EXPECT_TRUE(std::isnan(got)) << t.x << "^" << t.y;
    else
      EXPECT_EQ(got, t.want) << t.x << "^" << t.y;
  }
  // an integer power of 2^29 or more at unbounded precision overflows
  bf_set_ui(&x, 3);
  // Written out exactly, 3^(2^29) would take about 850 million bits, and unbounded precision
  // leaves no room for rounding it.
  bf_set_ui(&y, UINT64_C(1) << 29);
  EXPECT_EQ(bf_pow(&r, &x, &y, BF_PREC_INF, BF_RNDZ), BF_ST_OVERFLOW | BF_ST_INEXACT);
  EXPECT_EQ(r->expn, BF_EXP_INF);
  bf_set_ui(&y, 40);
  EXPECT_EQ(bf_pow(&r, &x, &y, BF_PREC_INF, BF_RNDZ), 0);
  mpz_t z, got;
  mpz_inits(z, got, nullptr);
  // 3^40 needs 64 bits, more than a double holds, so the exact result is compared as an integer.
  mpz_ui_pow_ui(z, 3, 40);
  to_mpz(got, &r);
  EXPECT_EQ(mpz_cmp(z, got), 0);
  mpz_clears(z, got, nullptr);
}

// Remainders with a truncated quotient (fmod) and a nearest one (remainder).
TEST_F(BignumFunctions, RemaindersAgreeWithMpfr) {
  generator g(140);
  num a(ctx), b(ctx), r(ctx);
  mpfr_t x, y, z;
  mpfr_inits2(64, x, y, z, (mpfr_ptr)0);
  for (int i = 0; i < 1500; i++) {
    g.finite(&a, 1 + g.below(300), 100);
    g.finite(&b, 1 + g.below(300), 100);
    // The remainder by zero is NaN, so a zero divisor becomes 7; a zero dividend is kept.
    if (b->len == 0) bf_set_ui(&b, 7);
    limb_t prec = 1 + g.below(200);
    int mode = kModes[g.below(5)];
    bool nearest = g.below(2);
    to_mpfr(x, &a);
    to_mpfr(y, &b);
    mpfr_set_prec(z, static_cast<mpfr_prec_t>(prec));
    int tern = nearest ? mpfr_remainder(z, x, y, mpfr_mode(mode)) : mpfr_fmod(z, x, y, mpfr_mode(mode));
    // Two roundings are passed: the mode rounds the result, the last argument the quotient. For 5
    // and 3 a truncated quotient is 1 and leaves 2, while the nearest is 2 and leaves -1.
    int st = bf_rem(&r, &a, &b, prec, mode | BF_FLAG_WIDE_EXP, nearest ? BF_RNDN : BF_RNDZ);
    ASSERT_TRUE(same(&r, z)) << (nearest ? "remainder" : "fmod") << " prec " << prec << " mode " << mode
                             << "\n a=" << describe(x) << "\n b=" << describe(y) << "\n want " << describe(z)
                             << "\n got  " << describe(&r);
    ASSERT_EQ((st & BF_ST_INEXACT) != 0, tern != 0);
  }
  mpfr_clears(x, y, z, (mpfr_ptr)0);
}

TEST_F(BignumFunctions, ConstantsAreCachedAndCorrectlyRounded) {
  num r(ctx);
  mpfr_t z;
  mpfr_init2(z, 64);
  for (limb_t prec : {1, 2, 53, 100, 1000, 5000}) {
    for (int mode : kModes) {
      mpfr_set_prec(z, static_cast<mpfr_prec_t>(prec));
      mpfr_const_pi(z, mpfr_mode(mode));
      // Pi and log 2 are irrational, so a finite precision is inexact in every mode.
      EXPECT_EQ(bf_const_pi(&r, prec, mode), BF_ST_INEXACT);
      EXPECT_TRUE(same(&r, z)) << "pi " << prec << " mode " << mode;
      mpfr_const_log2(z, mpfr_mode(mode));
      EXPECT_EQ(bf_const_log2(&r, prec, mode), BF_ST_INEXACT);
      EXPECT_TRUE(same(&r, z)) << "log2 " << prec << " mode " << mode;
    }
  }
  mpfr_clear(z);
  // 53 bits fill the cache at 85; 1000 recompute it at 1032; 53 again
  // reads the 1032-bit value
  bf_clear_cache(ctx);
  // The loop above left a wider value in the cache, hence the clearing first. The cached precision
  // is the requested one plus 32 bits: 53 gives 85 and 1000 gives 1032.
  bf_const_pi(&r, 53, BF_RNDN);
  EXPECT_EQ(ctx->pi_cache.prec, 85u);
  bf_const_pi(&r, 1000, BF_RNDN);
  EXPECT_EQ(ctx->pi_cache.prec, 1032u);
  bf_const_pi(&r, 53, BF_RNDN);
  // A smaller request must not shrink the cache, and rounding the wider value must still give the
  // right double.
  EXPECT_EQ(ctx->pi_cache.prec, 1032u);
  EXPECT_EQ(get_double(&r), M_PI);
}

}  // namespace
