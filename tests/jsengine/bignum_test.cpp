// Big floats: records, conversions, rounding, addition, multiplication (the
// schoolbook and transform products), division, roots, powers and bit
// operations. GMP and MPFR serve as oracles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/jsengine/bignum_support.h"

using namespace bignum_test;

namespace {

// Checks the binary big floats against GMP and MPFR and against edge cases worked out by hand. The
// usual path is to build a record, run the operation on it and on a GMP or MPFR copy, convert the
// result back and compare the value, often with the inexact status too. Some tests call the
// limb-level routines directly to reach long products and divisions. Random operands come from
// generators with fixed seeds, so a failing turn repeats. The fixture's context counts live
// blocks, and its allocator can be told to fail after a given number of allocations.
class Bignum : public ::testing::Test {
 protected:
  context c;
  // Points into c, which therefore has to be declared first.
  bf_context_t* ctx = &c.ctx;
  void TearDown() override {
    // Cached blocks would count as leaks, so they are released before the check.
    bf_clear_cache(ctx);
    EXPECT_EQ(c.al.live, 0) << "blocks left allocated";
  }
  // a record from an integer
  void set(bf_t* r, int64_t v) { bf_set_si(r, v); }
  void set_double(bf_t* r, double d) { bf_set_float64(r, d); }
  // Rounds to nearest and drops the status, so the result equals the record only if the value fits
  // a double.
  double get_double(const bf_t* a) {
    double d;
    bf_get_float64(a, &d, BF_RNDN);
    return d;
  }
  // Comparing bit patterns tells -0.0 from 0.0 and lets a NaN match itself, neither of which ==
  // does.
  uint64_t bits_of(double d) {
    uint64_t u;
    memcpy(&u, &d, 8);
    return u;
  }
};

// ---- records and machine conversions ------------------------------------------------------------

TEST_F(Bignum, IntegerSettersNormaliseIntoOneLimb) {
  num a(ctx);
  // A record is a fraction in [1/2, 1) times 2^expn, with the top bit of the highest limb set.
  // This value already has its top bit set, so the limb is stored as it stands with exponent 64.
  bf_set_ui(&a, UINT64_C(0x8000000000000001));
  ASSERT_EQ(a->len, 1u);
  EXPECT_EQ(a->tab[0], UINT64_C(0x8000000000000001));
  EXPECT_EQ(a->expn, 64);
  bf_set_ui(&a, 1);
  // 1 is 1/2 × 2^1: the bit moves up by 63 places and the exponent is 1.
  EXPECT_EQ(a->tab[0], UINT64_C(1) << 63);
  EXPECT_EQ(a->expn, 1);
  // The sign is stored apart from the magnitude, so 2^63, which has no positive int64_t, is
  // represented without trouble.
  bf_set_si(&a, INT64_MIN);
  EXPECT_EQ(a->sign, 1);
  EXPECT_EQ(a->tab[0], UINT64_C(1) << 63);
  EXPECT_EQ(a->expn, 64);
  bf_set_ui(&a, 0);
  EXPECT_TRUE(bf_is_zero(&a));
  EXPECT_EQ(a->sign, 0);
  // Zero has no limbs, so code that reads the top limb must rule it out first.
  EXPECT_EQ(a->len, 0u);
}

TEST_F(Bignum, GetIntSaturatesWrapsAndReports) {
  num a(ctx);
  int v32;
  int64_t v64;
  uint64_t u64;
  // -2147483648.5 truncates to INT32_MIN without a report
  bf_set_float64(&a, -2147483648.5);
  EXPECT_EQ(bf_get_int32(&v32, &a, 0), 0);
  EXPECT_EQ(v32, INT32_MIN);
  bf_set_float64(&a, 2147483648.0);
  // 2^31 is one past the largest int: without wrapping the result saturates and the call reports
  // it.
  EXPECT_EQ(bf_get_int32(&v32, &a, 0), BF_ST_INVALID_OPERATION);
  EXPECT_EQ(v32, INT32_MAX);
  bf_set_si(&a, (INT64_C(1) << 32) + 5);
  // Wrapping reduces modulo 2^32 and reports nothing: 2^32 + 5 gives 5, and the negated value
  // below gives -5.
  EXPECT_EQ(bf_get_int32(&v32, &a, BF_GET_INT_WRAP), 0);
  EXPECT_EQ(v32, 5);
  bf_set_si(&a, -((INT64_C(1) << 32) + 5));
  EXPECT_EQ(bf_get_int32(&v32, &a, BF_GET_INT_WRAP), 0);
  EXPECT_EQ(v32, -5);
  bf_set_nan(&a);
  // NaN takes the upper limit when saturating and 0 when wrapping, with an error in both modes.
  EXPECT_EQ(bf_get_int32(&v32, &a, 0), BF_ST_INVALID_OPERATION);
  EXPECT_EQ(v32, INT32_MAX);
  EXPECT_EQ(bf_get_int32(&v32, &a, BF_GET_INT_WRAP), BF_ST_INVALID_OPERATION);
  EXPECT_EQ(v32, 0);
  bf_set_inf(&a, 1);
  EXPECT_EQ(bf_get_int64(&v64, &a, 0), BF_ST_INVALID_OPERATION);
  EXPECT_EQ(v64, INT64_MIN);
  bf_set_si(&a, INT64_MIN);
  // -2^63 is representable and +2^63 is not, so the two signs need different limits.
  EXPECT_EQ(bf_get_int64(&v64, &a, 0), 0);
  EXPECT_EQ(v64, INT64_MIN);
  bf_set_ui(&a, UINT64_C(1) << 63);
  EXPECT_EQ(bf_get_int64(&v64, &a, 0), BF_ST_INVALID_OPERATION);
  EXPECT_EQ(v64, INT64_MAX);
  // 2^64 + 7 wraps to 7
  mpz_t z;
  mpz_init_set_ui(z, 1);
  mpz_mul_2exp(z, z, 64);
  mpz_add_ui(z, z, 7);
  from_mpz(&a, z);
  EXPECT_EQ(bf_get_int64(&v64, &a, BF_GET_INT_WRAP), 0);
  EXPECT_EQ(v64, 7);
  // The unsigned getter has no wrapping mode: 2^64 + 7 gives the maximum and an error.
  EXPECT_EQ(bf_get_uint64(&u64, &a), BF_ST_INVALID_OPERATION);
  EXPECT_EQ(u64, UINT64_MAX);
  mpz_clear(z);
  bf_set_float64(&a, -0.5);
  // Truncation happens before the sign test, so -0.5 becomes 0 without a report, while -1 is
  // clamped to 0 with one.
  EXPECT_EQ(bf_get_uint64(&u64, &a), 0);
  EXPECT_EQ(u64, 0u);
  bf_set_si(&a, -1);
  EXPECT_EQ(bf_get_uint64(&u64, &a), BF_ST_INVALID_OPERATION);
  EXPECT_EQ(u64, 0u);
  bf_set_ui(&a, UINT64_MAX);
  EXPECT_EQ(bf_get_uint64(&u64, &a), 0);
  EXPECT_EQ(u64, UINT64_MAX);
}

TEST_F(Bignum, DoublesRoundTripAndRoundAtTheDoubleRange) {
  num a(ctx);
  // Besides ordinary values this holds both zeros, the smallest subnormal, the smallest normal,
  // the largest finite value and both infinities.
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -1.5,
                           0.1,
                           1e300,
                           -1e-300,
                           5e-324,
                           2.2250738585072014e-308,
                           1.7976931348623157e308,
                           INFINITY,
                           -INFINITY,
                           123456789.0};
  for (double d : values) {
    EXPECT_EQ(bf_set_float64(&a, d), 0);
    double back;
    EXPECT_EQ(bf_get_float64(&a, &back, BF_RNDN), 0) << d;
    EXPECT_EQ(bits_of(back), bits_of(d)) << d;
  }
  bf_set_float64(&a, NAN);
  EXPECT_TRUE(bf_is_nan(&a));
  double back;
  EXPECT_EQ(bf_get_float64(&a, &back, BF_RNDN), 0);
  // NaN comes back as one fixed quiet pattern.
  EXPECT_EQ(bits_of(back), UINT64_C(0x7ff8000000000000));
  // the smallest subnormal: one limb, expn -1073
  bf_set_float64(&a, 5e-324);
  // 2^-1074 is 1/2 × 2^-1073, hence a single top bit and this exponent.
  EXPECT_EQ(a->tab[a->len - 1], UINT64_C(1) << 63);
  EXPECT_EQ(a->expn, -1073);
  // 2^1024 overflows to the largest double toward zero, to infinity nearest
  bf_set_ui(&a, 1);
  // Writing the exponent directly scales a normalised non-zero record by a power of two: 1/2 ×
  // 2^1025 = 2^1024.
  a->expn = 1025;
  EXPECT_EQ(bf_get_float64(&a, &back, BF_RNDZ), BF_ST_OVERFLOW | BF_ST_INEXACT);
  EXPECT_EQ(bits_of(back), UINT64_C(0x7fefffffffffffff));
  EXPECT_EQ(bf_get_float64(&a, &back, BF_RNDN), BF_ST_OVERFLOW | BF_ST_INEXACT);
  EXPECT_TRUE(std::isinf(back));
  // against the machine's conversion of random 64-bit integers in each mode
  generator g(7);
  for (int i = 0; i < 2000; i++) {
    // The random shift yields integers of all lengths up to 64 bits. The further shift by one
    // below keeps the magnitude within int64_t, so negating it cannot overflow.
    uint64_t v = g.rng() >> g.below(64);
    int64_t sv = g.below(2) ? -static_cast<int64_t>(v >> 1) : static_cast<int64_t>(v >> 1);
    bf_set_si(&a, sv);
    for (int mode : kModes) {
      if (mode == BF_RNDA) continue;
      mpfr_t x;
      mpfr_init2(x, 53);
      mpfr_set_sj(x, sv, mpfr_mode(mode));
      // The rounding under test happened when x was set at 53 bits. This conversion is exact, as
      // such a value fits a double.
      double want = mpfr_get_d(x, MPFR_RNDN);
      mpfr_clear(x);
      bf_get_float64(&a, &back, static_cast<bf_rnd_t>(mode));
      EXPECT_EQ(back, want) << sv << " mode " << mode;
    }
  }
}

TEST_F(Bignum, ComparisonsOrderSpecialsAndSignedZeros) {
  num nan(ctx), pz(ctx), nz(ctx), pinf(ctx), one(ctx), two(ctx);
  bf_set_nan(&nan);
  bf_set_zero(&pz, 0);
  bf_set_zero(&nz, 1);
  bf_set_inf(&pinf, 0);
  bf_set_ui(&one, 1);
  bf_set_ui(&two, 2);
  // 2 means unordered. It is neither negative nor zero, so the less-than and less-or-equal tests
  // are false for NaN, even against itself.
  EXPECT_EQ(bf_cmp(&nan, &one), 2);
  EXPECT_EQ(bf_cmp(&one, &nan), 2);
  EXPECT_FALSE(bf_cmp_lt(&nan, &one));
  EXPECT_FALSE(bf_cmp_le(&nan, &nan));
  EXPECT_EQ(bf_cmp(&nz, &pz), 0);
  // The full comparison is a total order: -0 sorts before +0, NaN sorts above +infinity, and NaN
  // equals NaN.
  EXPECT_EQ(bf_cmp_full(&nz, &pz), -1);
  EXPECT_EQ(bf_cmp_full(&nan, &pinf), 1);
  EXPECT_EQ(bf_cmp_full(&nan, &nan), 0);
  EXPECT_EQ(bf_cmp(&one, &two), -1);
  bf_neg(&one);
  bf_neg(&two);
  EXPECT_EQ(bf_cmp(&one, &two), 1);
  EXPECT_EQ(bf_cmp(&pinf, &two), 1);
  // a shorter mantissa compares as if padded with zero limbs
  num a(ctx), b(ctx);
  bf_set_ui(&a, 3);
  bf_set_ui(&b, 3);
  bf_resize(&b, 3);
  // The highest limb is the last one, so the single limb moves from index 0 to 2 and zeros go
  // below it. The value is still 3; the length alone differs.
  memmove(b->tab + 2, b->tab, sizeof(limb_t));
  b->tab[0] = b->tab[1] = 0;
  EXPECT_EQ(bf_cmp(&a, &b), 0);
  // One bit in the lowest limb makes b slightly larger, so the comparison has to look past the end
  // of the shorter mantissa.
  b->tab[0] = 1;
  EXPECT_EQ(bf_cmp(&a, &b), -1);
}

TEST_F(Bignum, ExpMinLocatesTheLowestSetBit) {
  num a(ctx);
  bf_set_ui(&a, 40);  // 101000b
  // 40 = 5 × 2^3, so the lowest set bit has weight 2^3. In the same way 0.375 = 3 × 2^-3 gives -3
  // below.
  EXPECT_EQ(bf_get_exp_min(&a), 3);
  bf_set_ui(&a, 7);
  EXPECT_EQ(bf_get_exp_min(&a), 0);
  bf_set_float64(&a, 0.375);
  EXPECT_EQ(bf_get_exp_min(&a), -3);
  bf_set_zero(&a, 0);
  EXPECT_EQ(bf_get_exp_min(&a), 0);
}

// ---- rounding ------------------------------------------------------------------------------------

TEST_F(Bignum, RoundingCarriesTiesAndIntegers) {
  num a(ctx);
  // 1 - 2^-53 to 52 bits: a tie with an odd last bit carries out to 1
  bf_set_ui(&a, (UINT64_C(1) << 53) - 1);
  a->expn = 0;
  EXPECT_EQ(bf_round(&a, 52, BF_RNDN), BF_ST_INEXACT);
  EXPECT_EQ(a->expn, 1);
  ASSERT_EQ(a->len, 1u);
  EXPECT_EQ(a->tab[0], UINT64_C(1) << 63);
  struct {
    double in;
    int mode;
    double out;
    int status;
  } rint_cases[] = {
      {0.3, BF_RNDN, 0.0, BF_ST_UNDERFLOW | BF_ST_INEXACT},
      {0.75, BF_RNDN, 1.0, BF_ST_UNDERFLOW | BF_ST_INEXACT},
      {2.5, BF_RNDN, 2.0, BF_ST_INEXACT},
      {3.5, BF_RNDN, 4.0, BF_ST_INEXACT},
      {-2.5, BF_RNDNA, -3.0, BF_ST_INEXACT},
      {2.5, BF_RNDZ, 2.0, BF_ST_INEXACT},
      {-2.25, BF_RNDD, -3.0, BF_ST_INEXACT},
      {-2.25, BF_RNDU, -2.0, BF_ST_INEXACT},
      {2.25, BF_RNDA, 3.0, BF_ST_INEXACT},
      {5.0, BF_RNDN, 5.0, 0},
      {1e30, BF_RNDN, 1e30, 0},
  };
  for (auto& t : rint_cases) {
    // The record is set anew for each row because rounding changes it in place.
    bf_set_float64(&a, t.in);
    EXPECT_EQ(bf_rint(&a, t.mode), t.status) << t.in << " mode " << t.mode;
    EXPECT_EQ(get_double(&a), t.out) << t.in << " mode " << t.mode;
  }
}

TEST_F(Bignum, OverflowAndUnderflowFollowTheExponentRange) {
  num a(ctx);
  // Restricts the exponents to those of a double; the calls below combine it with the rounding
  // mode.
  const bf_flags_t dbl = bf_set_exp_bits(11);
  // above e_max: infinity to nearest, the largest finite value toward zero
  bf_set_ui(&a, 3);
  // 3 is 0.11b × 2^2, so with exponent 1025 the value is 1.5 × 2^1024, beyond the largest double.
  a->expn = 1025;
  EXPECT_EQ(bf_round(&a, 53, BF_RNDN | dbl), BF_ST_OVERFLOW | BF_ST_INEXACT);
  EXPECT_EQ(a->expn, BF_EXP_INF);
  bf_set_ui(&a, 3);
  a->expn = 1025;
  EXPECT_EQ(bf_round(&a, 53, BF_RNDZ | dbl), BF_ST_OVERFLOW | BF_ST_INEXACT);
  // Toward zero the result is 53 one bits with exponent 1024, the largest finite value.
  EXPECT_EQ(a->expn, 1024);
  EXPECT_EQ(get_double(&a), 1.7976931348623157e308);
  // below e_min without subnormals: a signed zero
  bf_set_si(&a, -1);
  a->expn = -1022;  // -2^-1023, below the smallest normal 2^-1022
  EXPECT_EQ(bf_round(&a, 53, BF_RNDN | dbl), BF_ST_UNDERFLOW | BF_ST_INEXACT);
  EXPECT_TRUE(bf_is_zero(&a));
  EXPECT_EQ(a->sign, 1);
  // with subnormals the precision shrinks; exact subnormals report nothing
  bf_set_ui(&a, 1);
  // The value is 2^-1031. It is below the normal range, but its single bit fits the reduced
  // precision, so no flag is raised.
  a->expn = -1030;
  EXPECT_EQ(bf_round(&a, 53, BF_RNDN | dbl | BF_FLAG_SUBNORMAL), 0);
  bf_set_ui(&a, 3);
  a->expn = -1072;  // 3·2^-1074: two bits left, exact
  EXPECT_EQ(bf_round(&a, 53, BF_RNDN | dbl | BF_FLAG_SUBNORMAL), 0);
  EXPECT_EQ(get_double(&a), 3 * 5e-324);
  bf_set_ui(&a, 3);
  a->expn = -1073;  // 3·2^-1075: one bit left, a tie that rounds to the even 2·2^-1074
  EXPECT_EQ(bf_round(&a, 53, BF_RNDN | dbl | BF_FLAG_SUBNORMAL), BF_ST_UNDERFLOW | BF_ST_INEXACT);
  EXPECT_EQ(get_double(&a), 2 * 5e-324);
  // unbounded precision still overflows the exponent range
  bf_set_ui(&a, 1);
  // The flags name no exponent size here, and this exponent is just past the default range. With
  // unbounded precision there is no largest finite value to stop at, so even rounding toward zero
  // ends in infinity.
  a->expn = (INT64_C(1) << 28) + 1;
  EXPECT_EQ(bf_round(&a, BF_PREC_INF, BF_RNDZ), BF_ST_OVERFLOW | BF_ST_INEXACT);
  EXPECT_EQ(a->expn, BF_EXP_INF);
}

TEST_F(Bignum, ShiftByPowersOfTwoClampsAndSkipsSpecials) {
  num a(ctx);
  bf_set_nan(&a);
  EXPECT_EQ(bf_mul_2exp(&a, 5, BF_PREC_INF, BF_RNDZ), 0);
  EXPECT_TRUE(bf_is_nan(&a));
  bf_set_ui(&a, 1);
  // The shift is so large that it exceeds even the wide exponent range; the sum of the exponents
  // must end as an overflow and not wrap around.
  EXPECT_EQ(bf_mul_2exp(&a, INT64_MAX / 2, BF_PREC_INF, BF_RNDZ | BF_FLAG_WIDE_EXP), BF_ST_OVERFLOW | BF_ST_INEXACT);
  bf_set_ui(&a, 1);
  EXPECT_EQ(bf_mul_2exp(&a, 10, BF_PREC_INF, BF_RNDZ), 0);
  EXPECT_EQ(get_double(&a), 1024.0);
}

// ---- addition and multiplication -----------------------------------------------------------------

TEST_F(Bignum, AdditionSpecialValuesAndZeroSigns) {
  num a(ctx), b(ctx), r(ctx);
  bf_set_zero(&a, 0);
  bf_set_zero(&b, 1);
  EXPECT_EQ(bf_add(&r, &a, &b, 53, BF_RNDN), 0);
  // Zeros of opposite sign add up to +0, and two negative zeros keep their sign.
  EXPECT_TRUE(bf_is_zero(&r) && r->sign == 0);
  bf_set_zero(&a, 1);
  bf_add(&r, &a, &b, 53, BF_RNDN);
  EXPECT_TRUE(bf_is_zero(&r) && r->sign == 1);
  bf_set_float64(&a, 1.25);
  for (int mode : {BF_RNDN, BF_RNDZ, BF_RNDU, BF_RNDA, BF_RNDD}) {
    EXPECT_EQ(bf_sub(&r, &a, &a, 53, mode), 0);
    EXPECT_TRUE(bf_is_zero(&r));
    // An exact cancellation gives +0 in the listed modes except BF_RNDD, which rounds toward minus
    // infinity and gives -0.
    EXPECT_EQ(r->sign, mode == BF_RNDD ? 1 : 0);
  }
  bf_set_inf(&a, 0);
  bf_set_inf(&b, 0);
  // The difference of two infinities has no value, and neither has infinity times zero below,
  // where a is still infinite.
  EXPECT_EQ(bf_sub(&r, &a, &b, 53, BF_RNDN), BF_ST_INVALID_OPERATION);
  EXPECT_TRUE(bf_is_nan(&r));
  bf_set_zero(&b, 0);
  EXPECT_EQ(bf_mul(&r, &a, &b, 53, BF_RNDN), BF_ST_INVALID_OPERATION);
  EXPECT_TRUE(bf_is_nan(&r));
  bf_set_si(&b, -3);
  EXPECT_EQ(bf_mul(&r, &a, &b, 53, BF_RNDN), 0);
  EXPECT_TRUE(r->expn == BF_EXP_INF && r->sign == 1);
  bf_set_nan(&a);
  // A NaN operand passes through without a status flag; the invalid flag above came from
  // operations that created the NaN.
  EXPECT_EQ(bf_add_si(&r, &a, 1, 53, BF_RNDN), 0);
  EXPECT_TRUE(bf_is_nan(&r));
}

// Random sums, differences and products of floats of up to `bits` bits
// against MPFR, at random precisions and in every mode MPFR shares.
static void check_arith(Bignum* t, bf_context_t* ctx, uint64_t seed, uint64_t bits, int64_t exp_range, int count) {
  generator g(seed);
  num a(ctx), b(ctx), r(ctx);
  mpfr_t x, y, z;
  // The list of variables ends with a null pointer, cast because a variadic call does not convert
  // it. The starting precision hardly matters: z is resized in each turn, and x and y whenever
  // they receive a non-zero finite value.
  mpfr_inits2(64, x, y, z, (mpfr_ptr)0);
  for (int i = 0; i < count; i++) {
    g.finite(&a, bits, exp_range);
    g.finite(&b, bits, exp_range);
    if (g.below(4) == 0) bf_set(&b, &a);  // cancellation
    // Brings the exponent of b to at most two below that of a, so that leading bits can cancel in
    // part. A zero b is left alone, since its exponent field is a tag.
    if (g.below(8) == 0 && b->len) b->expn = a->expn - static_cast<slimb_t>(g.below(3));
    limb_t prec = 1 + g.below(g.below(2) ? 70 : 400);
    int mode = kModes[g.below(5)];
    int op = static_cast<int>(g.below(3));
    // The copies are taken before the operation, because the result may overwrite a or b.
    to_mpfr(x, &a);
    to_mpfr(y, &b);
    mpfr_set_prec(z, static_cast<mpfr_prec_t>(prec));
    int tern, st;
    // The wide exponent range keeps the library from overflowing where MPFR, with its own large
    // range, would not.
    bf_flags_t flags = mode | BF_FLAG_WIDE_EXP;
    // aliasing of the result with an operand
    int alias = static_cast<int>(g.below(3));
    // A third of the turns writes into the first operand and a third into the second, as callers
    // are allowed to do for these three operations.
    bf_t* res = alias == 1 ? &a : alias == 2 ? &b : &r;
    if (op == 0) {
      // MPFR returns 0 if the result is exact and otherwise the direction of the rounding; the
      // check below uses only whether it is zero.
      tern = mpfr_add(z, x, y, mpfr_mode(mode));
      st = bf_add(res, &a, &b, prec, flags);
    } else if (op == 1) {
      tern = mpfr_sub(z, x, y, mpfr_mode(mode));
      st = bf_sub(res, &a, &b, prec, flags);
    } else {
      tern = mpfr_mul(z, x, y, mpfr_mode(mode));
      st = bf_mul(res, &a, &b, prec, flags);
    }
    // MPFR gives +0 for an exact cancellation except toward -inf
    ASSERT_TRUE(same(res, z)) << "op " << op << " prec " << prec << " mode " << mode << "\n a=" << describe(x)
                              << "\n b=" << describe(y) << "\n want " << describe(z) << "\n got  " << describe(res);
    ASSERT_EQ((st & BF_ST_INEXACT) != 0, tern != 0) << "op " << op << " prec " << prec;
  }
  mpfr_clears(x, y, z, (mpfr_ptr)0);
}

TEST_F(Bignum, AddSubMulAgreeWithMpfr) {
  check_arith(this, ctx, 1, 200, 100, 4000);
  // exponents far apart exercise the sticky folding below the window
  check_arith(this, ctx, 2, 300, 100000, 2000);
  // products long enough for the transform
  check_arith(this, ctx, 3, 20000, 50, 60);
}

TEST_F(Bignum, FaithfulProductsAreWithinOneUnit) {
  generator g(11);
  num a(ctx), b(ctx), r(ctx);
  mpfr_t x, y, lo, hi, v;
  mpfr_inits2(64, x, y, lo, hi, v, (mpfr_ptr)0);
  // The first 500 turns are random and the last one uses a fixed pair.
  for (int i = 0; i < 501; i++) {
    g.finite(&a, 2000, 50);
    g.finite(&b, 2000, 50);
    limb_t prec = 1 + g.below(300);
    if (i == 500) {
      // 126 bits: operands cut to 128 bits lost almost a unit of the product
      prec = 126;
      // 2000 bits hold either constant in full, so the copies into a and b lose nothing.
      mpfr_set_prec(x, 2000);
      mpfr_set_str(x,
                   "-0x5.b1aa46eaaf1bd964f3012518fd3250be7df807f64f5222924450f935a243200b9070e3e06d42767ee83be944"
                   "1edd46849f4efbfef7655e573a0266b09ac86199203476ac69461b82411ac102e395a943fa6982a7298d7cccb7"
                   "7c8c75f37e49612e5ff05808f7a7c96d9270294868027781745c947f31eb763ab9fd2f44a8bdd500498c442505"
                   "78f94a8b888c921a927244a27ae6224c867d6a00944b6533d7498e82a9df75ff7p+0",
                   0, MPFR_RNDN);
      from_mpfr(&a, x);
      mpfr_set_str(x,
                   "0x5.63f58e147f6d5bcb4b3befbc90d71837e68cd34d5965b4158a7114993734571f9d0985c3b08bde67cb14d76"
                   "45d9182a7662f740190ca58d434874b974db65a861263a4fb00017711a726c6e18e43e6c9c416bf97ff34ea2f3e"
                   "e010996736532e8c4c84dca389fcb1336d5799e89483774b1e547e632f88798eda95d9d2a0db2ec5c0fafdbdc9"
                   "4c6f13677f8a0ba550fee6489c26b9861734cca56da2d8bc44428b94af9b58104f96f9bb179985b113e3777b8"
                   "3ffp+40",
                   0, MPFR_RNDN);
      from_mpfr(&b, x);
    }
    // BF_RNDF may return either neighbour of the exact product, so no single expected value
    // exists.
    bf_mul(&r, &a, &b, prec, BF_RNDF);
    to_mpfr(x, &a);
    to_mpfr(y, &b);
    mpfr_set_prec(lo, prec);
    mpfr_set_prec(hi, prec);
    // Rounding down and up at the same precision gives the two permitted answers; for an exact
    // product they coincide.
    mpfr_mul(lo, x, y, MPFR_RNDD);
    mpfr_mul(hi, x, y, MPFR_RNDU);
    to_mpfr(v, &r);
    ASSERT_TRUE(mpfr_equal_p(v, lo) || mpfr_equal_p(v, hi)) << describe(v);
  }
  mpfr_clears(x, y, lo, hi, v, (mpfr_ptr)0);
}

// ---- transform multiplication --------------------------------------------------------------------

TEST_F(Bignum, TransformParametersMinimiseTheCost) {
  // (64-bit limbs of the product, log2 length, primes, digit bits)
  struct {
    limb_t len;
    int k, n, dpl;
  } cases[] = {{50, 6, 4, 56},     {100, 7, 4, 56},      {500, 9, 5, 69},     {5000, 13, 4, 53},
               {50000, 16, 4, 51}, {1 << 19, 19, 5, 64}, {1 << 20, 20, 5, 64}};
  for (auto& t : cases) {
    int dpl, n;
    // The length is returned as its log2 and the other two values through the pointers. The digits
    // must fit the length: 100 limbs are 6400 bits, which at 56 bits per digit make 115 digits,
    // within 2^7 = 128 points.
    EXPECT_EQ(ntt_choose_size(t.len, &dpl, &n), t.k) << t.len;
    EXPECT_EQ(n, t.n) << t.len;
    EXPECT_EQ(dpl, t.dpl) << t.len;
  }
  int dpl, n;
  // 2^20 limbs is the longest product that has a transform; one more gives -1.
  EXPECT_EQ(ntt_choose_size((1 << 20) + 1, &dpl, &n), -1);
  // 300 limbs: three primes with 40-bit digits cost least (3·10·2^9)
  EXPECT_EQ(ntt_choose_size(300, &dpl, &n), 9);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(dpl, 40);
  // five primes with room to spare take 61-bit digits (3840 bits <= 61·2^6)
  EXPECT_EQ(ntt_choose_size(60, &dpl, &n), 6);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(dpl, 61);
}

// The schoolbook product is the reference at the threshold sizes; longer
// ones (up to the reduced-memory transforms of 2^14 points and more) are
// checked against GMP's product, which is the same integer.
TEST_F(Bignum, TransformProductEqualsSchoolbook) {
  generator g(5);
  const limb_t sizes[][2] = {{100, 100}, {101, 100}, {100, 5000}, {777, 1234}, {3000, 3000}, {7000, 6500}};
  mpz_t za, zb, zr;
  mpz_inits(za, zb, zr, nullptr);
  for (auto& sz : sizes) {
    // Pattern 0 is random; in pattern 1 three limbs in four are zero and in pattern 2 three in
    // four are all ones, which drives long carry chains.
    for (int pattern = 0; pattern < 3; pattern++) {
      std::vector<limb_t> a(sz[0]), b(sz[1]), want(sz[0] + sz[1]), got(sz[0] + sz[1]);
      for (auto* v : {&a, &b})
        for (auto& x : *v)
          x = pattern == 0 ? g.rng() : pattern == 1 ? (g.below(4) ? 0 : g.rng()) : (g.below(4) ? ~limb_t(0) : g.rng());
      // With both top bits set the operands have their full length and the top limb of the product
      // is non-zero. The export from GMP below therefore fills the whole of want.
      a.back() |= limb_t(1) << 63;
      b.back() |= limb_t(1) << 63;
      if (sz[0] + sz[1] <= 202) {
        limbs_mul_basecase(want.data(), a.data(), a.size(), b.data(), b.size());
      } else {
        mpz_import(za, a.size(), -1, sizeof(limb_t), 0, 0, a.data());
        mpz_import(zb, b.size(), -1, sizeof(limb_t), 0, 0, b.data());
        mpz_mul(zr, za, zb);
        mpz_export(want.data(), nullptr, -1, sizeof(limb_t), 0, 0, zr);
      }
      // Works on bare limb arrays, least significant limb first; got must have room for the sum of
      // both lengths.
      ASSERT_EQ(limbs_mul(ctx, got.data(), a.data(), a.size(), b.data(), b.size()), 0);
      ASSERT_TRUE(want == got) << sz[0] << "x" << sz[1] << " pattern " << pattern;
    }
  }
  int dpl, n;
  // Guards the premise of the last size: if the choice of parameters changed, the long path might
  // no longer be covered.
  EXPECT_GE(ntt_choose_size(7000 + 6500, &dpl, &n), 14);  // the reduced-memory path
  mpz_clears(za, zb, zr, nullptr);
}

TEST_F(Bignum, TransformProductSharingTheResultRecord) {
  generator g(6);
  mpz_t za, zb, zr;
  mpz_inits(za, zb, zr, nullptr);
  // The result shares its record with the first operand (0), with the second (1), with the first
  // when that is b (2), and with both in a squaring (3).
  for (int alias = 0; alias < 4; alias++) {
    num a(ctx), b(ctx);
    g.integer(za, 64 * 300, false);
    g.integer(zb, 64 * 150, false);
    // Forces the full 300 and 150 limbs, since the generator may return shorter numbers.
    mpz_setbit(za, 64 * 300 - 1);
    mpz_setbit(zb, 64 * 150 - 1);
    // For the squaring the second reference operand becomes the first, so that zr below is the
    // square. It has to be done before the product is taken.
    if (alias == 3) mpz_set(zb, za);
    from_mpz(&a, za);
    from_mpz(&b, zb);
    mpz_mul(zr, za, zb);
    bf_t* r = &a;
    if (alias == 0) {
      bf_mul(&a, &a, &b, BF_PREC_INF, BF_RNDZ);
    } else if (alias == 1) {
      bf_mul(&b, &a, &b, BF_PREC_INF, BF_RNDZ);
      r = &b;
    } else if (alias == 2) {
      bf_mul(&b, &b, &a, BF_PREC_INF, BF_RNDZ);
      r = &b;
    } else {
      bf_mul(&a, &a, &a, BF_PREC_INF, BF_RNDZ);
    }
    mpz_t got;
    mpz_init(got);
    to_mpz(got, r);
    EXPECT_EQ(mpz_cmp(got, zr), 0) << "alias " << alias;
    mpz_clear(got);
  }
  mpz_clears(za, zb, zr, nullptr);
}

TEST_F(Bignum, TransformOfTwoToTheTwentyPointsTakesTheSplitPath) {
  // 2^20 digits of 64 bits: each of the 1024 rows is convolved on its own
  generator g(8);
  // Two operands of this size give 540000 limbs, more than 2^19 = 524288, which makes 2^20 points
  // necessary.
  const limb_t n = 270000;
  mpz_t za, zb, zr, got;
  mpz_inits(za, zb, zr, got, nullptr);
  g.integer(za, 64 * n, false);
  g.integer(zb, 64 * n, false);
  num a(ctx), b(ctx), r(ctx);
  from_mpz(&a, za);
  from_mpz(&b, zb);
  int dpl, nb;
  // Stops the test if the operands came out too short or the choice changed, as the product would
  // then take another path.
  ASSERT_EQ(ntt_choose_size(a->len + b->len, &dpl, &nb), 20);
  ASSERT_EQ(bf_mul(&r, &a, &b, BF_PREC_INF, BF_RNDZ), 0);
  mpz_mul(zr, za, zb);
  to_mpz(got, &r);
  EXPECT_EQ(mpz_cmp(got, zr), 0);
  mpz_clears(za, zb, zr, got, nullptr);
}

TEST_F(Bignum, ProductLongerThanAnyTransformFailsAsNoMemory) {
  std::vector<limb_t> big((1 << 19) + 1, ~limb_t(0));
  // A bare record borrows the vector's memory. It must not be a num, whose destructor would hand
  // that memory to the context's allocator.
  bf_t a;
  a.ctx = ctx;
  a.sign = 0;
  a.expn = 10;
  a.len = big.size();
  a.tab = big.data();
  num r(ctx);
  // The two lengths add up to 2^20 + 2 limbs, two past the limit of the transform. The call
  // reports this as lack of memory, although no allocation need have failed.
  EXPECT_EQ(bf_mul(&r, &a, &a, BF_PREC_INF, BF_RNDZ), BF_ST_NO_MEMORY);
  EXPECT_TRUE(bf_is_nan(&r));
}

// ---- division ------------------------------------------------------------------------------------

TEST_F(Bignum, DivisionSpecialsAndExactQuotients) {
  num a(ctx), b(ctx), r(ctx);
  bf_set_ui(&a, 1);
  bf_set_ui(&b, 3);
  EXPECT_EQ(bf_div(&r, &a, &b, 53, BF_RNDN), BF_ST_INEXACT);
  EXPECT_EQ(get_double(&r), 1.0 / 3);
  bf_set_ui(&a, 6);
  // b is still 3. The quotient 2 is exact, so no inexact flag may remain from the division steps.
  EXPECT_EQ(bf_div(&r, &a, &b, 53, BF_RNDN), 0);
  EXPECT_EQ(get_double(&r), 2.0);
  bf_set_zero(&b, 1);
  // A non-zero number over zero is a signed infinity: 6 / -0 is negative. 0 / 0 and infinity over
  // infinity below are invalid instead.
  EXPECT_EQ(bf_div(&r, &a, &b, 53, BF_RNDN), BF_ST_DIVIDE_BY_ZERO);
  EXPECT_TRUE(r->expn == BF_EXP_INF && r->sign == 1);
  bf_set_zero(&a, 0);
  EXPECT_EQ(bf_div(&r, &a, &b, 53, BF_RNDN), BF_ST_INVALID_OPERATION);
  EXPECT_TRUE(bf_is_nan(&r));
  bf_set_inf(&a, 0);
  bf_set_inf(&b, 1);
  EXPECT_EQ(bf_div(&r, &a, &b, 53, BF_RNDN), BF_ST_INVALID_OPERATION);
  bf_set_ui(&a, 5);
  EXPECT_EQ(bf_div(&r, &a, &b, 53, BF_RNDN), 0);
  // A finite number over infinity is an exact zero that carries the sign of the quotient.
  EXPECT_TRUE(bf_is_zero(&r) && r->sign == 1);
}

TEST_F(Bignum, DivisionAndSquareRootAgreeWithMpfr) {
  generator g(12);
  num a(ctx), b(ctx), r(ctx);
  mpfr_t x, y, z;
  mpfr_inits2(64, x, y, z, (mpfr_ptr)0);
  for (int i = 0; i < 3000; i++) {
    // The last 100 turns use operands of up to 12000 bits and precisions of up to 9000 bits, to
    // reach the code for long numbers.
    uint64_t bits = i < 2900 ? 300 : 12000;
    g.finite(&a, bits, 200);
    g.finite(&b, bits, 200);
    // The generator can return zero, which division treats as a special case tested above.
    if (b->len == 0) bf_set_ui(&b, 3);
    limb_t prec = 1 + g.below(i < 2900 ? 300 : 9000);
    int mode = kModes[g.below(5)];
    to_mpfr(x, &a);
    to_mpfr(y, &b);
    mpfr_set_prec(z, prec);
    int tern, st;
    if (i % 2 == 0) {
      tern = mpfr_div(z, x, y, mpfr_mode(mode));
      st = bf_div(&r, &a, &b, prec, mode | BF_FLAG_WIDE_EXP);
    } else {
      // The square root of a negative number is NaN, so the sign is removed. The MPFR copy already
      // exists and needs the same change.
      a->sign = 0;
      mpfr_abs(x, x, MPFR_RNDN);
      tern = mpfr_sqrt(z, x, mpfr_mode(mode));
      st = bf_sqrt(&r, &a, prec, mode | BF_FLAG_WIDE_EXP);
    }
    ASSERT_TRUE(same(&r, z)) << (i % 2 ? "sqrt" : "div") << " prec " << prec << " mode " << mode
                             << "\n a=" << describe(x) << "\n b=" << describe(y) << "\n want " << describe(z)
                             << "\n got  " << describe(&r);
    ASSERT_EQ((st & BF_ST_INEXACT) != 0, tern != 0);
  }
  bf_set_ui(&a, 2);
  EXPECT_EQ(bf_sqrt(&r, &a, 53, BF_RNDN), BF_ST_INEXACT);
  EXPECT_EQ(get_double(&r), std::sqrt(2.0));
  bf_set_ui(&a, 4);
  EXPECT_EQ(bf_sqrt(&r, &a, 53, BF_RNDN), 0);
  EXPECT_EQ(get_double(&r), 2.0);
  bf_set_zero(&a, 1);
  EXPECT_EQ(bf_sqrt(&r, &a, 53, BF_RNDN), 0);
  // The root of -0 is -0; other negative numbers are invalid, as -4 shows below.
  EXPECT_TRUE(bf_is_zero(&r) && r->sign == 1);
  bf_set_si(&a, -4);
  EXPECT_EQ(bf_sqrt(&r, &a, 53, BF_RNDN), BF_ST_INVALID_OPERATION);
  EXPECT_TRUE(bf_is_nan(&r));
  mpfr_clears(x, y, z, (mpfr_ptr)0);
}

// Integer quotient and remainder in every quotient rounding, against GMP.
TEST_F(Bignum, IntegerDivisionAgreesWithGmpInEveryMode) {
  // Each row satisfies a = q × b + r, and the mode decides which neighbour of the exact quotient
  // becomes q. 7 / -2 is -3.5: toward zero gives -3 with remainder 1, toward minus infinity gives
  // -4 with remainder -1.
  struct {
    int64_t a, b;
    int mode;
    int64_t q, r;
  } cases[] = {
      {7, -2, BF_RNDZ, -3, 1},
      {7, -2, BF_RNDD, -4, -1},
      {7, -2, BF_RNDU, -3, 1},
      {7, -2, BF_DIVREM_EUCLIDEAN, -3, 1},
      {-7, 2, BF_DIVREM_EUCLIDEAN, -4, 1},
      {-7, 2, BF_RNDZ, -3, -1},
      {5, 2, BF_RNDN, 2, 1},
      {7, 2, BF_RNDN, 4, -1},
      {5, 2, BF_RNDNA, 3, -1},
      {-5, 2, BF_RNDA, -3, 1},
      {0, 5, BF_RNDZ, 0, 0},
  };
  num a(ctx), b(ctx), q(ctx), r(ctx);
  for (auto& t : cases) {
    bf_set_si(&a, t.a);
    bf_set_si(&b, t.b);
    // The last argument rounds the quotient. The precision and the flags before it are for the
    // results, which stay exact here.
    EXPECT_EQ(bf_divrem(&q, &r, &a, &b, BF_PREC_INF, BF_RNDZ, t.mode), 0);
    int64_t qv, rv;
    bf_get_int64(&qv, &q, 0);
    bf_get_int64(&rv, &r, 0);
    EXPECT_EQ(qv, t.q) << t.a << "/" << t.b << " mode " << t.mode;
    EXPECT_EQ(rv, t.r) << t.a << "/" << t.b << " mode " << t.mode;
  }
  bf_set_si(&a, 5);
  bf_set_zero(&b, 0);
  // Division by zero leaves a defined pair: quotient +0 and remainder NaN.
  EXPECT_EQ(bf_divrem(&q, &r, &a, &b, BF_PREC_INF, BF_RNDZ, BF_RNDZ), BF_ST_INVALID_OPERATION);
  EXPECT_TRUE(bf_is_zero(&q) && q->sign == 0 && bf_is_nan(&r));

  generator g(13);
  mpz_t za, zb, zq, zr, gq, gr, t2;
  mpz_inits(za, zb, zq, zr, gq, gr, t2, nullptr);
  for (int i = 0; i < 3000; i++) {
    uint64_t abits = 1 + g.below(i % 10 == 0 ? 64 * 400 : 64 * 8);
    // Each tenth turn can reach 400 limbs by 200. In the others the divisor may have up to 64 bits
    // more than the dividend, which covers quotients near zero.
    uint64_t bbits = 1 + g.below(i % 10 == 0 ? 64 * 200 : abits + 64);
    g.integer(za, abits);
    do g.integer(zb, bbits);
    while (mpz_sgn(zb) == 0);
    int mode = static_cast<int>(g.below(7));
    from_mpz(&a, za);
    from_mpz(&b, zb);
    bf_divrem(&q, &r, &a, &b, BF_PREC_INF, BF_RNDZ | BF_FLAG_WIDE_EXP, mode);
    // the reference quotient from the floor quotient and remainder
    mpz_fdiv_qr(zq, zr, za, zb);
    bool exact = mpz_sgn(zr) == 0;
    // Taken from the operands, because the floor of a small negative quotient is already -1 and
    // the floor of a small positive one is 0.
    bool positive = (mpz_sgn(za) < 0) == (mpz_sgn(zb) < 0);  // sign of the exact quotient
    if (!exact) {
      // An inexact quotient lies between its floor and floor + 1, so every mode comes down to this
      // one choice.
      bool up = false;  // floor + 1 instead of floor
      switch (mode) {
        // For a negative quotient the floor is the neighbour farther from zero: for -3.5 it is -4,
        // and going up gives -3. Rounding away from zero is the opposite choice.
        case BF_RNDZ: up = !positive; break;
        case BF_RNDD: break;
        case BF_RNDU: up = true; break;
        case BF_RNDA: up = positive; break;
        // The floor remainder has the sign of the divisor. With a negative divisor one step up
        // turns it positive: 7 / -2 goes from -4 with remainder -1 to -3 with remainder 1.
        case BF_DIVREM_EUCLIDEAN: up = mpz_sgn(zb) < 0; break;
        default: {
          mpz_mul_2exp(t2, zr, 1);
          // Comparing twice the remainder with the divisor shows whether the quotient is past the
          // halfway point without any fraction: 7 / 2 has remainder 1, and 2 equals 2, a tie.
          int cmp = mpz_cmpabs(t2, zb);
          if (cmp != 0)
            up = cmp > 0;
          else
            up = mode == BF_RNDNA ? mpz_sgn(zq) >= 0 : mpz_odd_p(zq);
          // On a tie BF_RNDNA goes up from a floor of zero or more and stays on a negative floor,
          // which is already the one away from zero: 2.5 gives 3 and -2.5 gives -3. The other mode
          // leaves an odd floor, so the result is even.
          break;
        }
      }
      if (up) mpz_add_ui(zq, zq, 1);
    }
    // The remainder is rebuilt from the final quotient, as the floor remainder no longer matches
    // after a step up.
    mpz_mul(t2, zq, zb);
    mpz_sub(zr, za, t2);
    to_mpz(gq, &q);
    to_mpz(gr, &r);
    ASSERT_EQ(mpz_cmp(gq, zq), 0) << "mode " << mode << " i " << i;
    ASSERT_EQ(mpz_cmp(gr, zr), 0) << "mode " << mode << " i " << i;
  }
  mpz_clears(za, zb, zq, zr, gq, gr, t2, nullptr);
}

TEST_F(Bignum, LongDivisionThroughTheReciprocalMatchesTheSchoolbookQuotient) {
  generator g(14);
  for (limb_t nq : {50, 51, 64, 120, 400}) {
    for (limb_t nb : {50, 77, 150, 600}) {
      // The quotient needs one limb more than nq: the divisor has its top bit set, so the quotient
      // is below 2^(64 × nq + 1) and the extra limb is 0 or 1.
      std::vector<limb_t> a(nq + nb), b(nb), a1, q1(nq + 1), q2(nq + 1);
      for (auto& x : a) x = g.below(3) ? g.rng() : ~limb_t(0);
      for (auto& x : b) x = g.below(3) ? g.rng() : ~limb_t(0);
      b.back() |= limb_t(1) << 63;
      // The division overwrites a with the remainder, so the dividend is kept for the reference.
      a1 = a;
      ASSERT_EQ(limbs_divnorm_large(ctx, q1.data(), a.data(), a.size(), b.data(), nb), 0);
      // schoolbook reference through GMP
      mpz_t za, zb, zq, zr, got;
      mpz_inits(za, zb, zq, zr, got, nullptr);
      mpz_import(za, a1.size(), -1, 8, 0, 0, a1.data());
      mpz_import(zb, nb, -1, 8, 0, 0, b.data());
      mpz_tdiv_qr(zq, zr, za, zb);
      mpz_import(got, nq + 1, -1, 8, 0, 0, q1.data());
      EXPECT_EQ(mpz_cmp(got, zq), 0) << nq << "/" << nb;
      // The remainder is read from the low nb limbs of a.
      mpz_import(got, nb, -1, 8, 0, 0, a.data());
      EXPECT_EQ(mpz_cmp(got, zr), 0) << nq << "/" << nb;
      mpz_clears(za, zb, zq, zr, got, nullptr);
    }
  }
}

TEST_F(Bignum, IntegerSquareRootsAndPowersAgreeWithGmp) {
  num a(ctx), r(ctx), rem(ctx);
  bf_set_ui(&a, 17);
  // 17 = 4^2 + 1. Inexact here means a non-zero remainder, as 16 shows below with status 0.
  EXPECT_EQ(bf_sqrtrem(&r, &rem, &a), BF_ST_INEXACT);
  int64_t v;
  bf_get_int64(&v, &r, 0);
  EXPECT_EQ(v, 4);
  bf_get_int64(&v, &rem, 0);
  EXPECT_EQ(v, 1);
  bf_set_ui(&a, 16);
  EXPECT_EQ(bf_sqrtrem(&r, &rem, &a), 0);
  limb_t rm;
  EXPECT_EQ(limbs_sqrtrem1(&rm, UINT64_C(0x4000000000000000)), UINT64_C(0x80000000));
  EXPECT_EQ(rm, 0u);
  EXPECT_EQ(limbs_sqrtrem1(&rm, UINT64_MAX), UINT64_C(0xffffffff));
  // (2^32 - 1)^2 falls 2^33 - 2 short of 2^64 - 1. The remainder of a one-limb root can thus need
  // 33 bits and has to be a full limb.
  EXPECT_EQ(rm, UINT64_C(0x1fffffffe));
  EXPECT_EQ(bf_isqrt(0), 0u);
  // Rounds down: 9^2 = 81 and 10^2 = 100.
  EXPECT_EQ(bf_isqrt(99), 9u);
  EXPECT_EQ(bf_isqrt(UINT64_MAX), UINT64_C(0xffffffff));

  generator g(15);
  mpz_t za, zs, zr, gs, gr;
  mpz_inits(za, zs, zr, gs, gr, nullptr);
  for (int i = 0; i < 1500; i++) {
    uint64_t bits = 1 + g.below(i % 20 == 0 ? 64 * 600 : 64 * 12);
    g.integer(za, bits, false);
    // Random numbers are rarely squares, so a quarter of them is squared to exercise the zero
    // remainder.
    if (g.below(4) == 0) mpz_mul(za, za, za);
    from_mpz(&a, za);
    int st = bf_sqrtrem(&r, &rem, &a);
    mpz_sqrtrem(zs, zr, za);
    to_mpz(gs, &r);
    to_mpz(gr, &rem);
    ASSERT_EQ(mpz_cmp(gs, zs), 0) << i;
    ASSERT_EQ(mpz_cmp(gr, zr), 0) << i;
    ASSERT_EQ(st, mpz_sgn(zr) ? BF_ST_INEXACT : 0);
    // powers by squaring are exact with unbounded precision
    unsigned long n = g.below(12);
    mpz_pow_ui(zs, za, n);
    bf_pow_ui(&r, &a, n, BF_PREC_INF, BF_RNDZ | BF_FLAG_WIDE_EXP);
    to_mpz(gs, &r);
    ASSERT_EQ(mpz_cmp(gs, zs), 0) << "pow " << i;
  }
  bf_pow_ui_ui(&r, 10, 9, BF_PREC_INF, BF_RNDZ);
  bf_get_int64(&v, &r, 0);
  EXPECT_EQ(v, 1000000000);
  // 3^40 is about 1.2 × 10^19, above INT64_MAX, so it is compared through GMP and not through an
  // int64_t.
  bf_pow_ui_ui(&r, 3, 40, BF_PREC_INF, BF_RNDZ);
  mpz_ui_pow_ui(zs, 3, 40);
  to_mpz(gs, &r);
  EXPECT_EQ(mpz_cmp(gs, zs), 0);
  mpz_clears(za, zs, zr, gs, gr, nullptr);
}

TEST_F(Bignum, BitOperationsUseTwosComplement) {
  struct {
    int64_t a, b;
    int op;
    int64_t r;
  } cases[] = {{-1, 0xff, 2, 0xff}, {-8, 3, 0, -5}, {-1, -1, 1, 0}, {-4, -6, 2, -8}, {0, 0, 0, 0}, {12, 10, 1, 6}};
  num a(ctx), b(ctx), r(ctx);
  for (auto& t : cases) {
    bf_set_si(&a, t.a);
    bf_set_si(&b, t.b);
    EXPECT_EQ(bf_logic_op(&r, &a, &b, t.op), 0);
    int64_t v;
    bf_get_int64(&v, &r, 0);
    EXPECT_EQ(v, t.r) << t.a << " op" << t.op << " " << t.b;
  }
  generator g(16);
  mpz_t za, zb, zr, got;
  mpz_inits(za, zb, zr, got, nullptr);
  for (int i = 0; i < 3000; i++) {
    // The two lengths are chosen independently, so the shorter operand has to be extended with its
    // sign.
    g.integer(za, 1 + g.below(400));
    g.integer(zb, 1 + g.below(400));
    from_mpz(&a, za);
    from_mpz(&b, zb);
    int op = static_cast<int>(g.below(3));
    bf_logic_op(&r, &a, &b, op);
    if (op == 0)
      mpz_ior(zr, za, zb);
    else if (op == 1)
      mpz_xor(zr, za, zb);
    else
      mpz_and(zr, za, zb);
    to_mpz(got, &r);
    ASSERT_EQ(mpz_cmp(got, zr), 0) << "op " << op;
  }
  mpz_clears(za, zb, zr, got, nullptr);
}

// ---- allocation failures -------------------------------------------------------------------------

// Every operation fails cleanly wherever an allocation fails: NaN and
// BF_ST_NO_MEMORY, nothing leaked (the fixture counts live blocks).
TEST_F(Bignum, AllocationFailuresGiveNaNAndLeakNothing) {
  generator g(17);
  mpz_t za;
  mpz_init(za);
  // The operations share one signature so that one loop can run them; the elementary functions
  // take b and ignore a.
  typedef int op_t(bf_t*, const bf_t*, const bf_t*, bf_context_t*);
  op_t* ops[] = {
      [](bf_t* r, const bf_t* a, const bf_t* b, bf_context_t*) { return bf_mul(r, a, b, BF_PREC_INF, BF_RNDZ); },
      [](bf_t* r, const bf_t* a, const bf_t* b, bf_context_t*) { return bf_div(r, a, b, 5000, BF_RNDN); },
      [](bf_t* r, const bf_t* a, const bf_t* b, bf_context_t*) { return bf_sqrt(r, a, 9000, BF_RNDN); },
      [](bf_t* r, const bf_t* a, const bf_t* b, bf_context_t*) { return bf_add(r, a, b, 300, BF_RNDN); },
      [](bf_t* r, const bf_t* a, const bf_t* b, bf_context_t* s) {
        num q(s);
        return bf_divrem(&q, r, a, b, BF_PREC_INF, BF_RNDZ, BF_RNDN);
      },
      [](bf_t* r, const bf_t* a, const bf_t* b, bf_context_t*) { return bf_exp(r, b, 200, BF_RNDN); },
      [](bf_t* r, const bf_t* a, const bf_t* b, bf_context_t*) { return bf_log(r, b, 200, BF_RNDN); },
      [](bf_t* r, const bf_t* a, const bf_t* b, bf_context_t*) { return bf_sin(r, b, 200, BF_RNDN); },
      [](bf_t* r, const bf_t* a, const bf_t* b, bf_context_t*) { return bf_atan(r, b, 200, BF_RNDN); },
      [](bf_t* r, const bf_t* a, const bf_t* b, bf_context_t*) { return bf_pow(r, b, b, 200, BF_RNDN); },
  };
  num a(ctx), b(ctx);
  g.integer(za, 64 * 400, false);
  from_mpz(&a, za);
  g.integer(za, 64 * 150, false);
  from_mpz(&b, za);
  // Puts b between 1 and 2, a moderate argument for the elementary functions, while its mantissa
  // keeps its length.
  b->expn = 1;
  for (size_t oi = 0; oi < sizeof(ops) / sizeof(ops[0]); oi++) {
    op_t* op = ops[oi];
    bool succeeded = false;
    // The step is 1 up to k = 16 and then grows by about a sixteenth: 2 at 16, 11 at 160.
    // Operations with many allocations still finish within the limit of 20000.
    for (long k = 0; k < 20000 && !succeeded; k += 1 + k / 16) {  // every early failure, then a sample
      num r(ctx);
      // The result holds 1 beforehand, so a NaN afterwards can only come from the failed
      // operation. It is set while allocation is still unlimited.
      bf_set_ui(&r, 1);
      c.al.fail_after = k;
      int st = op(&r, &a, &b, ctx);
      // The limit is lifted at once, so that nothing outside the operation can fail.
      c.al.fail_after = -1;
      if (st & BF_ST_NO_MEMORY) {
        EXPECT_TRUE(bf_is_nan(&r)) << k;
      } else {
        succeeded = true;
      }
      // Values cached in one turn would spare the next one some allocations, and k would then
      // count from a different starting point.
      bf_clear_cache(ctx);
    }
    // Without this check an operation that never got through would pass unnoticed after the last
    // k.
    EXPECT_TRUE(succeeded) << "operation " << oi;
  }
  mpz_clear(za);
}

TEST_F(Bignum, AliasingPreconditionsStopTheProgram) {
  // In this style the test program is started again for the dying statement, which does not depend
  // on the state of other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  num a(ctx), q(ctx);
  bf_set_ui(&a, 4);
  // Unlike addition, subtraction and multiplication, these calls need a result apart from their
  // operands, and the division needs two distinct results. The patterns match the text of the
  // failed condition, so rewording a condition in the library breaks this test.
  EXPECT_DEATH(bf_sqrt(&a, &a, 53, BF_RNDN), "r != a");
  EXPECT_DEATH(bf_divrem(&q, &q, &a, &a, 53, BF_RNDN, BF_RNDZ), "q != r");
  EXPECT_DEATH(bf_logic_op(&a, &a, &q, 0), "r != a1 && r != b1");
}

}  // namespace
