// Test support for the big-number library: a context on the C allocator
// (optionally failing after a number of allocations), exact conversions
// between the library's records and GMP/MPFR numbers (the test oracles), and
// random operands.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "engine/jsengine/bignum/js_bignum.h"

namespace bignum_test {

// The allocator: counts live blocks and fails once `fail_after` further
// allocations have succeeded (-1: never).
struct allocator {
  long live = 0;
  long fail_after = -1;
};

inline void* test_realloc(void* opaque, void* ptr, size_t size) {
  allocator* al = static_cast<allocator*>(opaque);
  if (size == 0) {
    if (ptr) {
      al->live--;
      free(ptr);
    }
    return nullptr;
  }
  if (al->fail_after == 0) return nullptr;
  if (al->fail_after > 0) al->fail_after--;
  void* p = realloc(ptr, size);
  if (p && !ptr) al->live++;
  return p;
}

// A number record that frees itself.
struct num {
  bf_t v;
  explicit num(bf_context_t* ctx) { bf_init(ctx, &v); }
  ~num() { bf_delete(&v); }
  num(const num&) = delete;
  num& operator=(const num&) = delete;
  bf_t* operator&() { return &v; }
  bf_t* operator->() { return &v; }
};

struct context {
  allocator al;
  bf_context_t ctx;
  context() { bf_context_init(&ctx, test_realloc, &al); }
  ~context() { bf_context_end(&ctx); }
};

// Exact copy of a into x (x's precision is adjusted).
inline void to_mpfr(mpfr_t x, const bf_t* a) {
  if (a->expn == BF_EXP_NAN) {
    mpfr_set_nan(x);
  } else if (a->expn == BF_EXP_INF) {
    mpfr_set_inf(x, a->sign ? -1 : 1);
  } else if (a->expn == BF_EXP_ZERO) {
    mpfr_set_zero(x, a->sign ? -1 : 1);
  } else {
    mpz_t z;
    mpz_init(z);
    mpz_import(z, a->len, -1, sizeof(limb_t), 0, 0, a->tab);
    mpfr_set_prec(x, static_cast<mpfr_prec_t>(a->len * LIMB_BITS));
    mpfr_set_z_2exp(x, z, static_cast<long>(a->expn - static_cast<slimb_t>(a->len * LIMB_BITS)), MPFR_RNDN);
    if (a->sign) mpfr_neg(x, x, MPFR_RNDN);
    mpz_clear(z);
  }
}

// Exact copy of the integer z into r.
inline void from_mpz(bf_t* r, const mpz_t z) {
  if (mpz_sgn(z) == 0) {
    bf_set_zero(r, 0);
    return;
  }
  size_t n = (mpz_sizeinbase(z, 2) + LIMB_BITS - 1) / LIMB_BITS;
  bf_resize(r, n);
  size_t count = 0;
  memset(r->tab, 0, n * sizeof(limb_t));
  mpz_export(r->tab, &count, -1, sizeof(limb_t), 0, 0, z);
  r->expn = static_cast<slimb_t>(n * LIMB_BITS);
  r->sign = mpz_sgn(z) < 0;
  bf_normalize_and_round(r, BF_PREC_INF, BF_RNDZ | BF_FLAG_WIDE_EXP);
}

// Exact copy of x into r.
inline void from_mpfr(bf_t* r, const mpfr_t x) {
  if (mpfr_nan_p(x)) {
    bf_set_nan(r);
  } else if (mpfr_inf_p(x)) {
    bf_set_inf(r, mpfr_signbit(x) ? 1 : 0);
  } else if (mpfr_zero_p(x)) {
    bf_set_zero(r, mpfr_signbit(x) ? 1 : 0);
  } else {
    mpz_t z;
    mpz_init(z);
    mpfr_exp_t e = mpfr_get_z_2exp(z, x);
    from_mpz(r, z);
    r->expn += e;
    mpz_clear(z);
  }
}

// The integer value of an integer record.
inline void to_mpz(mpz_t z, const bf_t* a) {
  mpfr_t x;
  mpfr_init2(x, 2);
  to_mpfr(x, a);
  mpfr_get_z(z, x, MPFR_RNDZ);
  mpfr_clear(x);
}

// Whether two records hold the same value (signs of zeros and NaN included).
inline bool same(const bf_t* a, const mpfr_t x) {
  mpfr_t y;
  mpfr_init2(y, 2);
  to_mpfr(y, a);
  bool ok;
  if (mpfr_nan_p(x) || mpfr_nan_p(y))
    ok = mpfr_nan_p(x) && mpfr_nan_p(y);
  else
    ok = mpfr_equal_p(x, y) && mpfr_signbit(x) == mpfr_signbit(y);
  mpfr_clear(y);
  return ok;
}

inline std::string describe(const bf_t* a) {
  if (a->expn == BF_EXP_NAN) return "NaN";
  mpfr_t x;
  mpfr_init2(x, 2);
  to_mpfr(x, a);
  char* s = nullptr;
  mpfr_asprintf(&s, "%Ra", x);
  std::string r = s;
  mpfr_free_str(s);
  mpfr_clear(x);
  return r;
}

inline std::string describe(const mpfr_t x) {
  char* s = nullptr;
  mpfr_asprintf(&s, "%Ra", x);
  std::string r = s;
  mpfr_free_str(s);
  return r;
}

inline mpfr_rnd_t mpfr_mode(int rnd) {
  switch (rnd) {
    case BF_RNDN: return MPFR_RNDN;
    case BF_RNDZ: return MPFR_RNDZ;
    case BF_RNDD: return MPFR_RNDD;
    case BF_RNDU: return MPFR_RNDU;
    default: return MPFR_RNDA;
  }
}

// The directed and nearest modes MPFR also has.
constexpr int kModes[] = {BF_RNDN, BF_RNDZ, BF_RNDD, BF_RNDU, BF_RNDA};

// Random operands: integers of up to `bits` bits with long runs of zeros and
// ones, as the library's records.
struct generator {
  std::mt19937_64 rng;
  gmp_randstate_t state;
  explicit generator(uint64_t seed) : rng(seed) {
    gmp_randinit_default(state);
    gmp_randseed_ui(state, static_cast<unsigned long>(seed));
  }
  ~generator() { gmp_randclear(state); }
  uint64_t below(uint64_t n) { return rng() % n; }
  void integer(mpz_t z, uint64_t bits, bool allow_negative = true) {
    if (below(2))
      mpz_rrandomb(z, state, bits);
    else
      mpz_urandomb(z, state, bits);
    if (allow_negative && below(2)) mpz_neg(z, z);
  }
  // a finite float: random mantissa of 1..bits bits, exponent in +-exp_range
  void finite(bf_t* r, uint64_t bits, int64_t exp_range) {
    mpz_t z;
    mpz_init(z);
    do integer(z, 1 + below(bits));
    while (mpz_sgn(z) == 0 && below(8) != 0);
    from_mpz(r, z);
    if (r->len) r->expn = static_cast<slimb_t>(below(2 * exp_range + 1)) - exp_range;
    mpz_clear(z);
  }
};

}  // namespace bignum_test
