// Big floats: correctly rounded transcendental functions (exp, log, pow, the
// trigonometric functions and their inverses) and the cached constants pi and
// log 2. Each function has a core that evaluates at a working precision with
// an error below one unit of its last bit; the correct-rounding loop raises
// that precision until the result can be rounded.
#include "engine/jsengine/bignum/js_bignum.h"

#include <string.h>

// ---- correct rounding ------------------------------------------------------------------------------

// Whether all the bits of a from position lo up to hi (inclusive) equal v.
static bool bf_bits_all_equal(const bf_t* a, slimb_t lo, slimb_t hi, limb_t v) {
  // v is widened to a whole limb of ones or zeros so that a limb is compared at a time. An empty
  // range, hi below lo, counts as all equal.
  limb_t pattern = v ? ~static_cast<limb_t>(0) : 0;
  slimb_t pos = lo;
  while (pos <= hi) {
    slimb_t n = hi - pos + 1;
    limb_t w = get_bits(a->tab, a->len, pos);
    // The last window, shorter than a limb, is masked. A full one skips the mask, as a shift by
    // LIMB_BITS would be undefined.
    if (n < LIMB_BITS) {
      limb_t mask = (static_cast<limb_t>(1) << n) - 1;
      return ((w ^ pattern) & mask) == 0;
    }
    if (w != pattern) return false;
    pos += LIMB_BITS;
  }
  return true;
}

// Takes the leading k bits of a as reliable and tells whether they settle its rounding to prec
// bits. It looks at the first dropped bit and those after it up to k; if they form a pattern where
// a tiny error could flip the rounding, the caller has to compute again with more bits.
bool bf_is_roundable(const bf_t* a, slimb_t prec, bf_rnd_t rnd_mode, slimb_t k) {
  if (a->expn == BF_EXP_INF || a->expn == BF_EXP_NAN) return false;
  if (rnd_mode == BF_RNDF) return k >= prec + 1;
  if (a->expn == BF_EXP_ZERO) return false;
  if (k < prec + 2) return false;
  slimb_t bit_pos = static_cast<slimb_t>(a->len * LIMB_BITS) - 1 - prec;
  limb_t v = get_bit(a->tab, a->len, bit_pos);
  // Directed rounding is undecided on 000... or 111..., rounding to nearest on 1000... or 0111...,
  // hence the flip. With prec = 4, k = 8 and the mantissa 1011 1000, v is 1: to nearest, the last
  // three bits equal the flipped v and the answer is no; toward zero they differ from 1 and it is
  // yes.
  if (rnd_mode == BF_RNDN || rnd_mode == BF_RNDNA) v ^= 1;
  slimb_t n = k - prec - 1;  // the bits that follow
  return !bf_bits_all_equal(a, bit_pos - n, bit_pos - 1, v);
}

// Runs f at prec + 32 bits, then prec + 64, prec + 128 and so on until the result can be rounded.
// a is read again on each pass, so r must not be a. An exact value that a core flags as inexact
// would never pass the test, which is why callers settle cases such as exp(0), log(1) and acos(1)
// first.
static int bf_eval_rounded(bf_t* r, const bf_t* a, limb_t prec, bf_flags_t flags, ZivFunc* f, void* opaque) {
  int rnd_mode = flags & BF_RND_MASK;
  int ret;
  if (rnd_mode == BF_RNDF) {
    ret = f(r, a, prec, opaque);
  } else {
    limb_t extra = 32;
    for (;;) {
      ret = f(r, a, prec + extra, opaque);
      // More precision would not change these outcomes, so r goes back as the core left it.
      if (ret & (BF_ST_OVERFLOW | BF_ST_UNDERFLOW | BF_ST_NO_MEMORY)) return ret;
      if (!(ret & BF_ST_INEXACT)) {
        ret = 0;
        break;
      }
      if (bf_is_roundable(r, static_cast<slimb_t>(prec), static_cast<bf_rnd_t>(rnd_mode),
                          static_cast<slimb_t>(prec + extra))) {
        ret = BF_ST_INEXACT;
        break;
      }
      extra *= 2;
    }
  }
  if (r->len == 0) return ret;
  return bf_round_limbs(r, prec, flags, r->len, ret);
}

// ---- cached constants ------------------------------------------------------------------------------

// Binary splitting of log 2 = Σ_k Π_{i<=k} p(i)/q(i), p(0) = 3, p(i) = -i,
// q(i) = 4(2i + 1), over the terms [n1, n2).
static void bf_log2_rec(bf_t* T, bf_t* P, bf_t* Q, limb_t n1, limb_t n2, bool need_P) {
  bf_context_t* s = T->ctx;
  if (n2 - n1 == 1) {
    // The first factor is 3/4 and the next -1/12, so two terms already give 0.75 - 0.0625 = 0.6875
    // on the way to 0.6931.
    if (n1 == 0) {
      bf_set_ui(P, 3);
    } else {
      bf_set_ui(P, n1);
      P->sign = 1;
    }
    bf_set_ui(Q, 2 * n1 + 1);
    bf_shift_expn(Q, 2);
    bf_set(T, P);
    return;
  }
  limb_t m = n1 + ((n2 - n1) >> 1);
  bf_t T1, P1, Q1;
  bf_init(s, &T1);
  bf_init(s, &P1);
  bf_init(s, &Q1);
  // The left half must deliver its P whatever the caller asked for, because P scales the right
  // half's sum in the merge. need_P spares the last product at the right edge of the range, where
  // it is not read.
  bf_log2_rec(T, P, Q, n1, m, true);
  bf_log2_rec(&T1, &P1, &Q1, m, n2, need_P);
  // T = T·Q1 + P·T1, P = P·P1, Q = Q·Q1
  bf_mul(T, T, &Q1, BF_PREC_INF, BF_RNDZ);
  // Has to come before P is multiplied by P1: the merge needs the product over the left half
  // alone.
  bf_mul(&T1, P, &T1, BF_PREC_INF, BF_RNDZ);
  bf_add(T, T, &T1, BF_PREC_INF, BF_RNDZ);
  if (need_P) bf_mul(P, P, &P1, BF_PREC_INF, BF_RNDZ);
  bf_mul(Q, Q, &Q1, BF_PREC_INF, BF_RNDZ);
  bf_delete(&T1);
  bf_delete(&P1);
  bf_delete(&Q1);
}

static void bf_log2_series(bf_t* T, limb_t prec) {
  bf_context_t* s = T->ctx;
  // After the first, each factor p(i)/q(i) is below 1/8 in size, so a term adds at least 3 bits.
  // For prec = 96 this gives 111 / 3 + 1 = 38 terms.
  limb_t n = (prec + 15) / 3 + 1;
  bf_t P, Q;
  bf_init(s, &P);
  bf_init(s, &Q);
  bf_log2_rec(T, &P, &Q, 0, n, false);
  bf_div(T, T, &Q, prec, BF_RNDN);
  bf_delete(&P);
  bf_delete(&Q);
}

#define CHUD_A 13591409
#define CHUD_B 545140134
#define CHUD_C 640320
#define CHUD_BITS_PER_TERM 47

// Binary splitting of the series of pi over the terms (a, b].
static void bf_chud_bs(bf_t* P, bf_t* Q, bf_t* G, int64_t a, int64_t b, bool need_g) {
  bf_context_t* s = P->ctx;
  if (a == b - 1) {
    bf_t T0;
    bf_init(s, &T0);
    // For a single term, G = (2b - 1)(6b - 1)(6b - 5), P = ±G·(A + B·b) and Q = b^3·C^3/24. With b
    // = 1, G is 1·5·1 = 5 and P is -5·558731543.
    bf_set_si(G, 2 * b - 1);
    bf_mul_si(G, G, 6 * b - 1, BF_PREC_INF, BF_RNDN);
    bf_mul_si(G, G, 6 * b - 5, BF_PREC_INF, BF_RNDN);
    bf_set_si(&T0, CHUD_B);
    bf_mul_si(&T0, &T0, b, BF_PREC_INF, BF_RNDN);
    bf_add_si(&T0, &T0, CHUD_A, BF_PREC_INF, BF_RNDN);
    bf_mul(P, G, &T0, BF_PREC_INF, BF_RNDN);
    P->sign = b & 1;
    bf_set_si(Q, b);
    bf_mul_si(Q, Q, b, BF_PREC_INF, BF_RNDN);
    bf_mul_si(Q, Q, b, BF_PREC_INF, BF_RNDN);
    // 640320 cubed is about 2.6e17, so the product fits in 64 bits, and the division by 24 leaves
    // no remainder.
    bf_mul_ui(Q, Q, static_cast<uint64_t>(CHUD_C) * CHUD_C * CHUD_C / 24, BF_PREC_INF, BF_RNDN);
    bf_delete(&T0);
    return;
  }
  int64_t c = (a + b) / 2;
  bf_t P2, Q2, G2;
  bf_init(s, &P2);
  bf_init(s, &Q2);
  bf_init(s, &G2);
  bf_chud_bs(P, Q, G, a, c, true);
  bf_chud_bs(&P2, &Q2, &G2, c, b, need_g);
  // P = P·Q2 + P2·G, Q = Q·Q2, G = G·G2
  bf_mul(P, P, &Q2, BF_PREC_INF, BF_RNDN);
  bf_mul(&P2, &P2, G, BF_PREC_INF, BF_RNDN);
  bf_add(P, P, &P2, BF_PREC_INF, BF_RNDN);
  bf_mul(Q, Q, &Q2, BF_PREC_INF, BF_RNDN);
  if (need_g) bf_mul(G, G, &G2, BF_PREC_INF, BF_RNDN);
  bf_delete(&P2);
  bf_delete(&Q2);
  bf_delete(&G2);
}

static void bf_pi_chudnovsky(bf_t* Pi, limb_t prec) {
  bf_context_t* s = Pi->ctx;
  // The ratio G/Q tends to 1728/640320^3, about 2^-47, hence 47 bits per term. For prec = 128 that
  // makes 2 + 1 = 3 terms.
  int64_t n = static_cast<int64_t>(prec / CHUD_BITS_PER_TERM) + 1;
  limb_t prec1 = prec + 32;
  bf_t P, Q, G;
  bf_init(s, &P);
  bf_init(s, &Q);
  bf_init(s, &G);
  bf_chud_bs(&P, &Q, &G, 0, n, false);
  // pi = 53360·sqrt(640320)·Q / (13591409·Q + P)
  bf_mul_ui(&G, &Q, CHUD_A, prec1, BF_RNDN);
  bf_add(&P, &G, &P, prec1, BF_RNDN);
  bf_div(&Q, &Q, &P, prec1, BF_RNDF);
  bf_set_ui(&P, CHUD_C);
  bf_sqrt(&G, &P, prec1, BF_RNDF);
  bf_mul_ui(&G, &G, static_cast<uint64_t>(CHUD_C) / 12, prec1, BF_RNDF);
  bf_mul(Pi, &Q, &G, prec, BF_RNDN);
  bf_delete(&P);
  bf_delete(&Q);
  bf_delete(&G);
}

static int bf_const_cached(bf_t* r, limb_t prec, bf_flags_t flags, BFConstCache* c,
                           void (*compute)(bf_t* r, limb_t prec), int sign) {
  // Serves a constant from the cache in the context and recomputes it when fewer than prec + extra
  // bits are held. Sign and rounding are applied to r, so the cached value stays usable for other
  // precisions and modes.
  int rnd_mode = flags & BF_RND_MASK;
  limb_t extra = 32;
  for (;;) {
    limb_t wanted = prec + extra;
    if (c->prec < wanted) {
      if (c->val.len == 0) bf_init(r->ctx, &c->val);
      compute(&c->val, wanted);
      if (bf_is_nan(&c->val)) {
        // the constant could not be computed; try again next time
        c->prec = 0;
        bf_set_nan(r);
        return BF_ST_NO_MEMORY;
      }
      c->prec = wanted;
    } else {
      wanted = c->prec;
    }
    if (bf_set(r, &c->val)) return BF_ST_NO_MEMORY;
    // The sign is set before the test and the rounding, because rounding up or down changes the
    // magnitudes of pi and -pi in opposite ways.
    r->sign = sign;
    if (bf_is_roundable(r, static_cast<slimb_t>(prec), static_cast<bf_rnd_t>(rnd_mode), static_cast<slimb_t>(wanted)))
      break;
    // The bits after prec looked like a tie or an exact value; 32 extra bits become 48, then 72.
    extra += extra / 2;
  }
  return bf_round(r, prec, flags);
}

int bf_const_log2(bf_t* r, limb_t prec, bf_flags_t flags) {
  bf_context_t* s = r->ctx;
  return bf_const_cached(r, prec, flags, &s->log2_cache, bf_log2_series, 0);
}

static int bf_const_pi_signed(bf_t* r, int sign, limb_t prec, bf_flags_t flags) {
  bf_context_t* s = r->ctx;
  return bf_const_cached(r, prec, flags, &s->pi_cache, bf_pi_chudnovsky, sign);
}

int bf_const_pi(bf_t* r, limb_t prec, bf_flags_t flags) { return bf_const_pi_signed(r, 0, prec, flags); }

// ---- exponential and logarithm ---------------------------------------------------------------------

static int bf_check_exp_range(bf_context_t* s, bf_t* r, const bf_t* low, const bf_t* high, limb_t prec,
                              bf_flags_t flags) {
  // Tests the bounds low and high of an exponent against the range of the result, and returns 0
  // when the series should run. |high| below 1 is settled at once, as its exponential lies between
  // 1/e and e.
  if (high->expn <= 0) return 0;
  int exp_bits = bf_get_exp_bits(flags);
  slimb_t e_max = static_cast<slimb_t>(1) << (exp_bits - 1);
  // With exp_bits = 11 and prec = 53, e_max is 1024 and e_min is -1021, or -1073 with subnormals.
  slimb_t e_min = 3 - e_max;
  if (flags & BF_FLAG_SUBNORMAL) e_min -= static_cast<slimb_t>(prec) - 1;
  bf_t T;
  bf_init(s, &T);
  int ret = 0;
  // Rounding up makes T no less than e_max·log 2, so low above T means a result above 2^e_max.
  bf_const_log2(&T, 32, BF_RNDU);
  bf_mul_si(&T, &T, e_max, 32, BF_RNDU);
  if (bf_cmp_lt(&T, low)) {
    ret = bf_set_overflow(r, 0, prec, flags);
  } else {
    bf_const_log2(&T, 32, BF_RNDD);
    bf_mul_si(&T, &T, e_min - 2, 32, BF_RNDD);
    if (bf_cmp_lt(high, &T)) {
      // Rounding up cannot turn a positive value into zero, so r becomes 2^(e_min - 1), the
      // smallest one.
      if ((flags & BF_RND_MASK) == BF_RNDU) {
        bf_set_ui(r, 1);
        bf_shift_expn(r, e_min - 1);
      } else {
        bf_set_zero(r, 0);
      }
      ret = BF_ST_UNDERFLOW | BF_ST_INEXACT;
    }
  }
  bf_delete(&T);
  return ret;
}

static int bf_exp_core(bf_t* r, const bf_t* a, limb_t prec, void* opaque) {
  bf_context_t* s = r->ctx;
  bf_t T_s, *T = &T_s, U_s, *U = &U_s;
  bf_init(s, T);
  bf_init(s, U);
  slimb_t n;
  // exp(a) = 2^n·exp(a - n·log 2) holds for whichever integer n is used; n near a / log 2 keeps
  // the remainder small. Below 1/2 in size the division is skipped, and a negative a takes n = -1,
  // which makes the remainder positive.
  if (a->expn < 0) {
    n = a->sign ? -1 : 0;
  } else {
    bf_const_log2(T, LIMB_BITS / 2, BF_RNDZ);
    bf_div(T, a, T, LIMB_BITS / 2, BF_RNDD);
    bf_get_limb(&n, T, 0);
  }
  // K halvings of the argument are balanced against l series terms. For prec = 127, K = isqrt(64)
  // = 8, l = 126 / 8 + 1 = 16 and prec1 = 127 + 16 + 32 + 26 = 201; the surplus is room for the
  // errors of the series and the K squarings.
  limb_t K = bf_isqrt((prec + 1) / 2);
  limb_t l = (prec - 1) / K + 1;
  limb_t prec1 = prec + 2 * K + 2 * l + 26;
  // a and n·log 2 agree in about a->expn leading bits, which the subtraction cancels, so as many
  // are added.
  if (a->expn > 0) prec1 += a->expn;
  // reduction: T = (a - n·log 2) / 2^K
  bf_const_log2(T, prec1, BF_RNDF);
  bf_mul_si(T, T, n, prec1, BF_RNDN);
  bf_sub(T, a, T, prec1, BF_RNDN);
  bf_mul_2exp(T, -static_cast<slimb_t>(K), BF_PREC_INF, BF_RNDZ);
  // Taylor series
  bf_set_ui(r, 1);
  // Horner form, from the highest term down: after i = 1, r is 1 + T + T^2/2! + ... + T^l/l!.
  for (limb_t i = l; i >= 1; i--) {
    bf_set_ui(U, i);
    bf_div(U, T, U, prec1, BF_RNDN);
    bf_mul(r, r, U, prec1, BF_RNDN);
    bf_add_si(r, r, 1, prec1, BF_RNDN);
  }
  for (limb_t i = 0; i < K; i++) bf_mul(r, r, r, prec1, BF_RNDN | BF_FLAG_WIDE_EXP);
  // times 2^n exactly, without an exponent range: the range test above is
  // coarse, and a result just beyond even the widest range must still reach
  // the final rounding (which overflows or underflows it in the caller's
  // mode) instead of coming back as an infinity the loop cannot round
  bf_shift_expn(r, n);
  bf_delete(T);
  bf_delete(U);
  if (bf_is_nan(r)) return BF_ST_NO_MEMORY;
  // The exponential of a nonzero binary fraction is irrational, so the result is inexact without
  // any test.
  return BF_ST_INEXACT;
}

int bf_exp(bf_t* r, const bf_t* a, limb_t prec, bf_flags_t flags) {
  bf_context_t* s = r->ctx;
  bf_assert(r != a);
  if (a->len == 0) {
    if (a->expn == BF_EXP_NAN) {
      bf_set_nan(r);
    } else if (a->expn == BF_EXP_INF) {
      if (a->sign)
        bf_set_zero(r, 0);
      else
        bf_set_inf(r, 0);
    } else {
      bf_set_ui(r, 1);
    }
    return 0;
  }
  int ret = bf_check_exp_range(s, r, a, a, prec, flags);
  if (ret) return ret;
  if (a->expn < 0 && -a->expn >= static_cast<slimb_t>(prec + 2)) {
    // exp(a) = 1 + a + ...: one step of 2^-(prec+2) decides the rounding
    bf_set_ui(r, 1);
    return bf_add_epsilon(r, r, -static_cast<slimb_t>(prec + 2), a->sign, prec, flags);
  }
  return bf_eval_rounded(r, a, prec, flags, bf_exp_core, nullptr);
}

static int bf_log_core(bf_t* r, const bf_t* a, limb_t prec, void* opaque) {
  bf_context_t* s = r->ctx;
  bf_t T_s, *T = &T_s, U_s, *U = &U_s, V_s, *V = &V_s;
  bf_init(s, T);
  bf_init(s, U);
  bf_init(s, V);
  bf_set(T, a);
  bf_shift_expn(T, -a->expn);
  // a = T·2^E with T in [1/2, 1) at first. 1.25 starts as 0.625·2^1 and, being below 2/3, becomes
  // 1.25·2^0. Arguments near 1 thus end with E = 0, and log T need not cancel against E·log 2.
  slimb_t E = a->expn;
  // keep the mantissa in [2/3, 4/3)
  bf_set_ui(U, 0xaaaaaaaa);
  bf_shift_expn(U, -32);
  if (bf_cmp_lt(T, U)) {
    bf_shift_expn(T, 1);
    E--;
  }
  limb_t K = bf_isqrt((prec + 1) / 2);
  limb_t l = prec / (2 * K) + 1;
  limb_t prec1 = prec + K + 2 * l + 32;
  // Taken exactly: when T is near 1, the few bits left after the subtraction decide the whole
  // result.
  bf_add_si(T, T, -1, BF_PREC_INF, BF_RNDN);
  // K square roots: T = T / (sqrt(1 + T) + 1)
  for (limb_t i = 0; i < K; i++) {
    bf_add_si(U, T, 1, prec1, BF_RNDN);
    bf_sqrt(V, U, prec1, BF_RNDF);
    bf_add_si(U, V, 1, prec1, BF_RNDN);
    bf_div(T, T, U, prec1, BF_RNDN);
  }
  // log(1 + T) = 2·atanh(Y) with Y = T / (T + 2)
  bf_t Y_s, *Y = &Y_s, Y2_s, *Y2 = &Y2_s;
  bf_init(s, Y);
  bf_init(s, Y2);
  bf_add_si(Y, T, 2, prec1, BF_RNDN);
  bf_div(Y, T, Y, prec1, BF_RNDN);
  bf_mul(Y2, Y, Y, prec1, BF_RNDN);
  bf_set_zero(r, 0);
  // Horner form of Y^2/3 + Y^4/5 + ...; the leading 1 and the factor Y are applied after the loop.
  for (limb_t i = l; i >= 1; i--) {
    bf_set_ui(U, 1);
    bf_set_ui(V, 2 * i + 1);
    bf_div(U, U, V, prec1, BF_RNDN);
    bf_add(r, r, U, prec1, BF_RNDN);
    bf_mul(r, r, Y2, prec1, BF_RNDN);
  }
  bf_add_si(r, r, 1, prec1, BF_RNDN);
  bf_mul(r, r, Y, prec1, BF_RNDN);
  // 2^K undoes the roots, and the extra doubling is the 2 of 2·atanh(Y).
  bf_mul_2exp(r, static_cast<slimb_t>(K + 1), BF_PREC_INF, BF_RNDZ);
  bf_delete(Y);
  bf_delete(Y2);
  // plus E·log 2
  bf_const_log2(T, prec1, BF_RNDF);
  bf_mul_si(T, T, E, prec1, BF_RNDN);
  bf_add(r, r, T, prec1, BF_RNDN);
  bf_delete(T);
  bf_delete(U);
  bf_delete(V);
  if (bf_is_nan(r)) return BF_ST_NO_MEMORY;
  return BF_ST_INEXACT;
}

int bf_log(bf_t* r, const bf_t* a, limb_t prec, bf_flags_t flags) {
  bf_assert(r != a);
  // Zeros are settled before the sign test, so -0 gives minus infinity, as +0 does, and not an
  // invalid operation.
  if (a->len == 0) {
    if (a->expn == BF_EXP_NAN) {
      bf_set_nan(r);
      return 0;
    }
    if (a->expn == BF_EXP_INF) {
      if (a->sign) {
        bf_set_nan(r);
        return BF_ST_INVALID_OPERATION;
      }
      bf_set_inf(r, 0);
      return 0;
    }
    bf_set_inf(r, 1);
    return 0;
  }
  if (a->sign) {
    bf_set_nan(r);
    return BF_ST_INVALID_OPERATION;
  }
  bf_t T;
  bf_init(r->ctx, &T);
  bf_set_ui(&T, 1);
  // log 1 = 0 is exact and has no bits for the rounding test, so it must not reach the loop.
  bool is_one = bf_cmp_eq(a, &T);
  bf_delete(&T);
  if (is_one) {
    bf_set_zero(r, 0);
    return 0;
  }
  return bf_eval_rounded(r, a, prec, flags, bf_log_core, nullptr);
}

// ---- power -----------------------------------------------------------------------------------------

// x^y = exp(y·log x), for any y
static int bf_pow_generic(bf_t* r, const bf_t* x, limb_t prec, void* opaque) {
  bf_context_t* s = r->ctx;
  const bf_t* y = static_cast<const bf_t*>(opaque);
  bf_t T_s, *T = &T_s;
  bf_init(s, T);
  // The absolute error of y·log x becomes the relative error of the power, hence the spare bits.
  limb_t prec1 = prec + 32;
  bf_log(T, x, prec1, BF_RNDF | BF_FLAG_WIDE_EXP);
  bf_mul(T, T, y, prec1, BF_RNDF | BF_FLAG_WIDE_EXP);
  int ret;
  if (bf_is_nan(T)) {
    bf_set_nan(r);
    ret = BF_ST_NO_MEMORY;
  } else {
    // The core is called without bf_exp's range test and rounding: bf_pow has tested the range,
    // and bf_eval_rounded rounds r.
    ret = bf_exp_core(r, T, prec1, nullptr);
  }
  bf_delete(T);
  return ret;
}

// x^y for an integer y of at most a limb, by squaring
static int bf_pow_int(bf_t* r, const bf_t* x, limb_t prec, void* opaque) {
  bf_context_t* s = r->ctx;
  const bf_t* y = static_cast<const bf_t*>(opaque);
  slimb_t y1;
  bf_get_limb(&y1, y, 0);
  // The negation is done unsigned so that the most negative value has a magnitude too.
  limb_t n = static_cast<limb_t>(y1 < 0 ? -static_cast<limb_t>(y1) : y1);
  // Room for the errors of the repeated products: n = 10 adds 2·4 + 8 = 16 bits.
  limb_t prec1 = prec + 2 * ceil_log2(n) + 8;
  int ret = bf_pow_ui(r, x, n, prec1, BF_RNDN | BF_FLAG_WIDE_EXP);
  if (y->sign) {
    bf_t T;
    bf_init(s, &T);
    bf_set_ui(&T, 1);
    ret |= bf_div(r, &T, r, prec1, BF_RNDN | BF_FLAG_WIDE_EXP);
    bf_delete(&T);
  }
  return ret;
}

// Whether x (positive) is the 2^n-th power of an exact number, stored in r.
static int bf_is_exact_power2n(bf_t* r, const bf_t* x, slimb_t n) {
  bf_context_t* s = r->ctx;
  // Writes x as an odd integer times 2^e and takes n square roots in a row, none of which may
  // leave a remainder. For x = 6.25 = 25·2^-2 and n = 1, e divides by 2, 25 has the root 5, and r
  // = 5·2^-1 = 2.5.
  slimb_t e = bf_get_exp_min(x);
  slimb_t er;
  if (n < 32) {
    slimb_t m = static_cast<slimb_t>(1) << n;
    if (e % m != 0) return 0;
    er = e / m;
  } else {
    if (e != 0) return 0;
    er = 0;
  }
  // pos0 is the place of the lowest set bit of x in its limbs. Odd squares are 1 modulo 8, so
  // three bits can rule out x before any root is taken.
  slimb_t pos0 = static_cast<slimb_t>(x->len * LIMB_BITS) - x->expn + e;
  if ((get_bits(x->tab, x->len, pos0) & 7) != 1) return 0;
  bf_t T_s, *T = &T_s, U_s, *U = &U_s, R_s, *R = &R_s;
  bf_init(s, T);
  bf_init(s, U);
  bf_init(s, R);
  int res = 0;
  bf_set(T, x);
  bf_shift_expn(T, -e);
  slimb_t i;
  for (i = 0; i < n; i++) {
    int ret = bf_sqrtrem(U, R, T);
    if (ret != 0) break;  // not a square (or no memory)
    // Swapping the structs by value moves their storage along, so T and U are still freed once
    // each.
    bf_t tmp = *T;
    *T = *U;
    *U = tmp;
  }
  if (i == n) {
    bf_set(r, T);
    bf_shift_expn(r, er);
    res = 1;
  }
  bf_delete(T);
  bf_delete(U);
  bf_delete(R);
  return res;
}

int bf_pow(bf_t* r, const bf_t* x, const bf_t* y, limb_t prec, bf_flags_t flags) {
  bf_context_t* s = r->ctx;
  if (x->len == 0 || y->len == 0) {
    // The order of these tests matters: a zero y gives 1 even for a NaN x, then a NaN x wins, then
    // |x| = 1 is decided, and NaN or infinite y come after that.
    if (y->expn == BF_EXP_ZERO) {
      bf_set_ui(r, 1);
      return 0;
    }
    if (x->expn == BF_EXP_NAN) {
      bf_set_nan(r);
      return 0;
    }
    bf_t one;
    bf_init(s, &one);
    bf_set_ui(&one, 1);
    int cmp_x_abs_1 = bf_cmpu(x, &one);
    bf_delete(&one);
    if (cmp_x_abs_1 == 0) {
      // With BF_POW_JS_STYLE, ±1 to an infinity and 1 to a NaN are NaN, as in JavaScript; without
      // it they are 1.
      if ((flags & BF_POW_JS_STYLE) && (y->expn >= BF_EXP_INF)) {
        bf_set_nan(r);
      } else if (x->sign && y->expn == BF_EXP_NAN) {
        bf_set_nan(r);
      } else {
        bf_set_ui(r, 1);
      }
      return 0;
    }
    if (y->expn == BF_EXP_NAN) {
      bf_set_nan(r);
      return 0;
    }
    if (y->expn == BF_EXP_INF) {
      if ((cmp_x_abs_1 > 0) ^ y->sign)
        bf_set_inf(r, 0);
      else
        bf_set_zero(r, 0);
      return 0;
    }
    // x is a zero or an infinity, y finite and nonzero
    int r_sign = bf_get_exp_min(y) == 0 ? x->sign : 0;
    // Zero to a negative y and infinity to a positive y are infinite; the other two pairs give
    // zero. An odd y keeps the sign of x, so (-0)^-3 is minus infinity with the divide-by-zero
    // state.
    if (y->sign == (x->expn == BF_EXP_ZERO)) {
      bf_set_inf(r, r_sign);
      return x->expn == BF_EXP_ZERO ? BF_ST_DIVIDE_BY_ZERO : 0;
    }
    bf_set_zero(r, r_sign);
    return 0;
  }
  bf_t T_s, *T = &T_s, Y_s, *Y = &Y_s;
  bf_init(s, T);
  bf_init(s, Y);
  bf_set(T, x);
  // The exponent of y's lowest set bit: 0 for an odd integer, positive for an even one, negative
  // for a fraction.
  slimb_t y_emin = bf_get_exp_min(y);
  bool y_is_int = y_emin >= 0;
  int r_sign = 0;
  int ret = 0;
  if (x->sign) {
    if (!y_is_int) {
      bf_set_nan(r);
      bf_delete(T);
      return BF_ST_INVALID_OPERATION;
    }
    r_sign = y_emin == 0;
    // The power is computed on |x| and gets its sign at done, so rounding down and up trade
    // places: (-3)^3 rounded down needs 27 rounded up.
    if (r_sign) {
      int mode = flags & BF_RND_MASK;
      if (mode == BF_RNDD)
        flags = (flags & ~BF_RND_MASK) | BF_RNDU;
      else if (mode == BF_RNDU)
        flags = (flags & ~BF_RND_MASK) | BF_RNDD;
    }
    T->sign = 0;
  }
  bf_set_ui(Y, 1);
  if (bf_cmp_eq(T, Y)) {
    bf_set_ui(r, 1);
    goto done;
  }
  {
    // the exponent range is decided before any series
    bf_t L, H;
    bf_init(s, &L);
    bf_init(s, &H);
    bf_log(&L, T, LIMB_BITS / 2, BF_RNDD);
    bf_log(&H, T, LIMB_BITS / 2, BF_RNDU);
    // A negative y reverses the order of the bounds of log|x|, so they are swapped before the
    // products. L then rounds down and H up, with y·log|x| between them.
    if (y->sign) {
      bf_t tmp = L;
      L = H;
      H = tmp;
    }
    bf_mul(&L, &L, y, LIMB_BITS / 2, BF_RNDD);
    bf_mul(&H, &H, y, LIMB_BITS / 2, BF_RNDU);
    ret = bf_check_exp_range(s, r, &L, &H, prec, flags);
    bf_delete(&L);
    bf_delete(&H);
    if (ret) goto done;
  }
  bf_set(Y, y);
  if (!y_is_int) {
    // An exact or half-way result would keep the rounding loop running. For y = m·2^-k with m odd,
    // that needs |x| to be a 2^k-th power, so x is replaced by the root and y by m: 6.25^1.5
    // becomes 2.5^3 = 15.625. Faithful rounding makes a single pass and can skip this.
    if ((flags & BF_RND_MASK) != BF_RNDF) {
      bf_t R;
      bf_init(s, &R);
      if (bf_is_exact_power2n(&R, T, -y_emin)) {
        // R's storage passes to T, so R is deleted in the other branch alone.
        bf_move(T, &R);
        bf_shift_expn(Y, -y_emin);  // now an integer
        y_is_int = true;
      } else {
        bf_delete(&R);
      }
    }
    if (!y_is_int) {
      ret = bf_eval_rounded(r, T, prec, flags, bf_pow_generic, Y);
      goto done;
    }
  }
  {
    // The width of the odd part of |x|. A width of 1 means |x| = 2^(expn - 1), and the power is a
    // shift: 8 has expn 4, so 8^5 is 2^(3·5).
    slimb_t bits = T->expn - bf_get_exp_min(T);
    if (bits == 1) {
      // a power of two
      bf_t E;
      bf_init(s, &E);
      bf_set_si(&E, T->expn - 1);
      bf_mul(&E, &E, Y, LIMB_BITS / 2, BF_RNDZ);
      slimb_t e;
      bf_get_limb(&e, &E, 0);
      bf_delete(&E);
      bf_set_ui(r, 1);
      ret = bf_mul_2exp(r, e, prec, flags);
    } else if (prec == BF_PREC_INF) {
      // Infinite precision asks for the exact power. Powers of two are already handled, so a
      // negative y would have no finite binary form here.
      bf_assert(!Y->sign);
      slimb_t y1;
      bf_get_limb(&y1, Y, 0);
      if (y1 >= (static_cast<slimb_t>(1) << 29) || Y->expn > 63)
        ret = bf_set_overflow(r, 0, BF_PREC_INF, flags);
      else
        ret = bf_pow_ui(r, T, static_cast<limb_t>(y1), BF_PREC_INF, BF_RNDZ);
    } else {
      bool use_int = Y->expn < 32;
      // An odd part of this width to the power Y has more than (bits - 1)·Y bits. If that exceeds
      // prec, the result is neither exact nor a tie and the exp and log route comes to an end;
      // otherwise it may be exact, which bf_pow_int can report.
      if (!use_int && !Y->sign && (flags & BF_RND_MASK) != BF_RNDF) {
        bf_t P;
        bf_init(s, &P);
        bf_set_si(&P, bits - 1);
        bf_mul(&P, &P, Y, LIMB_BITS / 2, BF_RNDZ);
        bf_t Pr;
        bf_init(s, &Pr);
        bf_set_ui(&Pr, prec);
        use_int = bf_cmp_le(&P, &Pr);
        bf_delete(&P);
        bf_delete(&Pr);
      }
      if (use_int)
        ret = bf_eval_rounded(r, T, prec, flags, bf_pow_int, Y);
      else
        ret = bf_eval_rounded(r, T, prec, flags, bf_pow_generic, Y);
    }
  }
done:
  if (!bf_is_nan(r)) r->sign = r_sign;
  bf_delete(T);
  bf_delete(Y);
  return ret;
}

// ---- trigonometric functions -----------------------------------------------------------------------

// s = sin(a) and c = cos(a), either may be null
static int bf_sincos(bf_t* s, bf_t* c, const bf_t* a, limb_t prec) {
  // Reduces a to a remainder r and q quarter turns, evaluates cos - 1 of r / 2^K by a series,
  // doubles the angle K times, then picks sine or cosine by q. Keeping cos - 1 instead of cos
  // saves the low bits that adding 1 would push out.
  bf_assert(c != a && s != a);
  bf_context_t* s1 = a->ctx;
  bf_t T_s, *T = &T_s, U_s, *U = &U_s, r_s, *r = &r_s;
  bf_init(s1, T);
  bf_init(s1, U);
  bf_init(s1, r);
  limb_t K = bf_isqrt(prec / 2);
  limb_t l = prec / (2 * K) + 1;
  limb_t prec1 = prec + 2 * K + l + 8;
  int q = 0;
  // reduction modulo pi/2
  if (a->expn < 0) {
    bf_set(r, a);
  } else {
    slimb_t e = 0;
    for (;;) {
      // a->expn bits go into the integer quotient, and e makes up for those that cancel when a is
      // close to a multiple of pi/2.
      limb_t prec2 = prec1 + a->expn + e;
      bf_const_pi(U, prec2, BF_RNDF);
      bf_shift_expn(U, -1);
      bf_remquo(&q, r, a, U, prec2, BF_RNDN, BF_RNDN);
      if (bf_is_nan(r)) break;
      if (q == 0) break;
      // The remainder is accepted once about prec1 of its bits are good. A nonzero a is never an
      // exact multiple of pi/2, so this happens in the end; e grows at least as 0, 1, 3, 6, or
      // jumps to the cancellation just seen.
      if (r->len != 0 && r->expn + static_cast<slimb_t>(prec2) >= static_cast<slimb_t>(prec1) - 1) break;
      slimb_t e1 = (3 * e + 3) / 2;
      if (r->len != 0 && -r->expn > e1) e1 = -r->expn;
      e = e1;
    }
    q &= 3;
  }
  // Squaring r loses its sign, which the sine needs later.
  int is_neg = r->sign;
  // cos(x/2^K) - 1 by its series
  bf_mul(T, r, r, prec1, BF_RNDN);
  bf_mul_2exp(T, -2 * static_cast<slimb_t>(K), BF_PREC_INF, BF_RNDZ);
  bf_set_ui(U, 1);
  bf_t V_s, *V = &V_s;
  bf_init(s1, V);
  // Horner form of -T/2! + T^2/4! - ..., where T is the squared angle. The 1 is left out at i = 1,
  // so that U is cos - 1.
  for (limb_t i = l; i >= 1; i--) {
    bf_set_ui(V, (2 * i - 1) * 2 * i);
    bf_div(V, T, V, prec1, BF_RNDN);
    bf_mul(U, U, V, prec1, BF_RNDN);
    bf_neg(U);
    if (i != 1) bf_add_si(U, U, 1, prec1, BF_RNDN);
  }
  bf_delete(V);
  // K doublings of the angle: U = 2·(2U + U^2)
  for (limb_t i = 0; i < K; i++) {
    bf_mul(T, U, U, prec1, BF_RNDN);
    bf_mul_2exp(U, 1, BF_PREC_INF, BF_RNDZ);
    bf_add(U, U, T, prec1, BF_RNDN);
    bf_mul_2exp(U, 1, BF_PREC_INF, BF_RNDZ);
  }
  // |sin x| = sqrt(-(2U + U^2))
  bf_t S_s, *S = &S_s;
  bf_init(s1, S);
  // The root is needed when a requested output is a sine of r: the cosine in odd quarters, the
  // sine in even ones.
  bool need_sin = (c && (q & 1)) || (s && !(q & 1));
  if (need_sin) {
    bf_mul(T, U, U, prec1, BF_RNDN);
    bf_t W;
    bf_init(s1, &W);
    bf_set(&W, U);
    bf_mul_2exp(&W, 1, BF_PREC_INF, BF_RNDZ);
    bf_add(T, T, &W, prec1, BF_RNDN);
    bf_delete(&W);
    bf_neg(T);
    bf_sqrt(S, T, prec1, BF_RNDF);
  }
  if (c) {
    if (q & 1) {
      bf_set(c, S);
      // cos(r + pi/2) = -sin r, hence the inverted sign; two further quarter turns negate either
      // function.
      c->sign = is_neg ^ 1;
    } else {
      bf_add_si(c, U, 1, prec1, BF_RNDN);
    }
    if (q >= 2) c->sign ^= 1;
  }
  if (s) {
    if (q & 1) {
      bf_add_si(s, U, 1, prec1, BF_RNDN);
    } else {
      bf_set(s, S);
      s->sign = is_neg;
    }
    if (q >= 2) s->sign ^= 1;
  }
  bf_delete(S);
  bf_delete(T);
  bf_delete(U);
  bf_delete(r);
  if ((c && bf_is_nan(c)) || (s && bf_is_nan(s))) return BF_ST_NO_MEMORY;
  return BF_ST_INEXACT;
}

static int bf_cos_core(bf_t* r, const bf_t* a, limb_t prec, void* opaque) { return bf_sincos(nullptr, r, a, prec); }

static int bf_sin_core(bf_t* r, const bf_t* a, limb_t prec, void* opaque) { return bf_sincos(r, nullptr, a, prec); }

static int bf_tan_core(bf_t* r, const bf_t* a, limb_t prec, void* opaque) {
  bf_context_t* s = r->ctx;
  bf_t T;
  bf_init(s, &T);
  limb_t prec1 = prec + 8;
  int ret = bf_sincos(r, &T, a, prec1);
  bf_div(r, r, &T, prec1, BF_RNDF);
  bf_delete(&T);
  if (bf_is_nan(r)) return ret | BF_ST_NO_MEMORY;
  return BF_ST_INEXACT;
}

// Small arguments: the correction term lies below the last bit.
static bool bf_small_arg(const bf_t* a, slimb_t e, limb_t prec) {
  // The correction must lie below the bits being rounded and also below a's own limbs, which may
  // hold more than prec bits. With prec = 53 and 64 bits of limbs, lim is 66: for a sine with expn
  // = -40, e = -122 is under -106, so the shortcut applies.
  slimb_t lim = static_cast<slimb_t>(prec + 2);
  slimb_t lim2 = static_cast<slimb_t>(a->len * LIMB_BITS + 2);
  if (lim2 > lim) lim = lim2;
  return e < a->expn - lim;
}

int bf_cos(bf_t* r, const bf_t* a, limb_t prec, bf_flags_t flags) {
  if (a->len == 0) {
    if (a->expn == BF_EXP_NAN) {
      bf_set_nan(r);
      return 0;
    }
    if (a->expn == BF_EXP_INF) {
      bf_set_nan(r);
      return BF_ST_INVALID_OPERATION;
    }
    bf_set_ui(r, 1);
    return 0;
  }
  if (a->expn < 0) {
    // cos a = 1 - a^2/2 + ..., and a^2/2 is below 2^(2·expn - 1). With prec = 53, expn = -28 gives
    // -57, under -55, and 1 is nudged down; expn = -27 gives -55 and takes the series.
    slimb_t e = sat_add(2 * a->expn, -1);
    if (e < -static_cast<slimb_t>(prec) - 2) {
      bf_set_ui(r, 1);
      return bf_add_epsilon(r, r, e, 1, prec, flags);
    }
  }
  return bf_eval_rounded(r, a, prec, flags, bf_cos_core, nullptr);
}

int bf_sin(bf_t* r, const bf_t* a, limb_t prec, bf_flags_t flags) {
  if (a->len == 0) {
    if (a->expn == BF_EXP_NAN) {
      bf_set_nan(r);
      return 0;
    }
    if (a->expn == BF_EXP_INF) {
      bf_set_nan(r);
      return BF_ST_INVALID_OPERATION;
    }
    bf_set_zero(r, a->sign);
    return 0;
  }
  if (a->expn < 0) {
    // sin a = a - a^3/6 + ..., with a^3/6 below 2^(3·expn - 2). The result is nearer zero than a,
    // so the nudge has the opposite sign.
    slimb_t e = sat_add(3 * a->expn, -2);
    if (bf_small_arg(a, e, prec)) {
      bf_set(r, a);
      return bf_add_epsilon(r, r, e, 1 - a->sign, prec, flags);
    }
  }
  return bf_eval_rounded(r, a, prec, flags, bf_sin_core, nullptr);
}

int bf_tan(bf_t* r, const bf_t* a, limb_t prec, bf_flags_t flags) {
  bf_assert(r != a);
  if (a->len == 0) {
    if (a->expn == BF_EXP_NAN) {
      bf_set_nan(r);
      return 0;
    }
    if (a->expn == BF_EXP_INF) {
      bf_set_nan(r);
      return BF_ST_INVALID_OPERATION;
    }
    bf_set_zero(r, a->sign);
    return 0;
  }
  if (a->expn < 0) {
    // tan a = a + a^3/3 + ... lies further from zero than a, so the nudge has a's sign; 1/3 < 1/2
    // explains the -1.
    slimb_t e = sat_add(3 * a->expn, -1);
    if (bf_small_arg(a, e, prec)) {
      bf_set(r, a);
      return bf_add_epsilon(r, r, e, a->sign, prec, flags);
    }
  }
  return bf_eval_rounded(r, a, prec, flags, bf_tan_core, nullptr);
}

// atan(a) + add·pi/2
static int bf_atan_core1(bf_t* r, const bf_t* a, limb_t prec, int add) {
  bf_context_t* s = r->ctx;
  bf_t T_s, *T = &T_s, U_s, *U = &U_s, V_s, *V = &V_s, X2_s, *X2 = &X2_s;
  bf_init(s, T);
  bf_init(s, U);
  bf_init(s, V);
  bf_init(s, X2);
  limb_t K = bf_isqrt((prec + 1) / 2);
  limb_t l = prec / (2 * K) + 1;
  limb_t prec1 = prec + K + 2 * l + 32;
  // From |a| = 1 up, the series runs on 1/a, using atan(a) = ±pi/2 - atan(1/a).
  bool invert = a->expn >= 1;
  if (invert) {
    bf_set_ui(T, 1);
    bf_div(T, T, a, prec1, BF_RNDN);
  } else {
    bf_set(T, a);
  }
  // K halvings of the angle: T = T / (1 + sqrt(1 + T^2))
  for (limb_t i = 0; i < K; i++) {
    bf_mul(U, T, T, prec1, BF_RNDN);
    bf_add_si(U, U, 1, prec1, BF_RNDN);
    bf_sqrt(V, U, prec1, BF_RNDN);
    bf_add_si(V, V, 1, prec1, BF_RNDN);
    bf_div(T, T, V, prec1, BF_RNDN);
  }
  bf_mul(X2, T, T, prec1, BF_RNDN);
  bf_set_zero(r, 0);
  // r ends as X2/3 - X2^2/5 + ...; the negation and the 1 added after the loop make it the series
  // of atan(T)/T.
  for (limb_t i = l; i >= 1; i--) {
    bf_set_si(U, 1);
    bf_set_ui(V, 2 * i + 1);
    bf_div(U, U, V, prec1, BF_RNDN);
    bf_neg(r);
    bf_add(r, r, U, prec1, BF_RNDN);
    bf_mul(r, r, X2, prec1, BF_RNDN);
  }
  bf_neg(r);
  bf_add_si(r, r, 1, prec1, BF_RNDN);
  bf_mul(r, r, T, prec1, BF_RNDN);
  bf_mul_2exp(r, static_cast<slimb_t>(K), BF_PREC_INF, BF_RNDZ);
  int k = add;
  if (invert) {
    bf_neg(r);
    // k counts the quarter turns to add. add = 1 and a negative a cancel to 0, so no pi enters and
    // an arc cosine near 0 keeps its precision: for acos(0.9), a is about -2.06 and r =
    // -atan(-0.484) = 0.451.
    k += 1 - 2 * a->sign;
  }
  if (k != 0) {
    bf_const_pi_signed(T, k < 0, prec1, BF_RNDF);
    if (k != 2 && k != -2) bf_shift_expn(T, -1);
    bf_add(r, T, r, prec1, BF_RNDN);
  }
  bf_delete(T);
  bf_delete(U);
  bf_delete(V);
  bf_delete(X2);
  if (bf_is_nan(r)) return BF_ST_NO_MEMORY;
  return BF_ST_INEXACT;
}

static int bf_atan_core(bf_t* r, const bf_t* a, limb_t prec, void* opaque) {
  return bf_atan_core1(r, a, prec, static_cast<int>(reinterpret_cast<intptr_t>(opaque)));
}

int bf_atan(bf_t* r, const bf_t* a, limb_t prec, bf_flags_t flags) {
  if (a->len == 0) {
    if (a->expn == BF_EXP_NAN) {
      bf_set_nan(r);
      return 0;
    }
    if (a->expn == BF_EXP_INF) {
      // Scaling by a power of two changes no mantissa bits, so pi rounded to prec bits gives pi/2
      // rounded to prec bits; pi/4 below relies on the same.
      bf_const_pi_signed(r, a->sign, prec, flags);
      bf_mul_2exp(r, -1, BF_PREC_INF, BF_RNDZ);
      return BF_ST_INEXACT;
    }
    bf_set_zero(r, a->sign);
    return 0;
  }
  bf_t T;
  bf_init(r->ctx, &T);
  bf_set_ui(&T, 1);
  int res = bf_cmpu(a, &T);
  bf_delete(&T);
  if (res == 0) {
    // ±pi/4
    bf_const_pi_signed(r, a->sign, prec, flags);
    bf_mul_2exp(r, -2, BF_PREC_INF, BF_RNDZ);
    return BF_ST_INEXACT;
  }
  if (a->expn < 0) {
    // atan a = a - a^3/3 + ...: the bound is that of the tangent, but the nudge goes toward zero.
    slimb_t e = sat_add(3 * a->expn, -1);
    if (bf_small_arg(a, e, prec)) {
      bf_set(r, a);
      return bf_add_epsilon(r, r, e, 1 - a->sign, prec, flags);
    }
  }
  return bf_eval_rounded(r, a, prec, flags, bf_atan_core, reinterpret_cast<void*>(static_cast<intptr_t>(0)));
}

static int bf_atan2_core(bf_t* r, const bf_t* y, limb_t prec, void* opaque) {
  bf_context_t* s = r->ctx;
  const bf_t* x = static_cast<const bf_t*>(opaque);
  if (x->expn == BF_EXP_NAN || y->expn == BF_EXP_NAN) {
    bf_set_nan(r);
    return 0;
  }
  limb_t prec1 = prec + 32;
  bf_t T_s, *T = &T_s;
  bf_init(s, T);
  // Two infinities count as a quotient of ±1, which leads to ±pi/4 or ±3pi/4, and two zeros as a
  // signed zero.
  if (y->expn == BF_EXP_INF && x->expn == BF_EXP_INF) {
    bf_set_ui(T, 1);
    T->sign = y->sign ^ x->sign;
  } else if (y->expn == BF_EXP_ZERO && x->expn == BF_EXP_ZERO) {
    bf_set_zero(T, y->sign ^ x->sign);
  } else {
    bf_div(T, y, x, prec1, BF_RNDF);
  }
  int ret = bf_atan(r, T, prec1, BF_RNDF);
  // A negative x, -0 included, needs ±pi with the sign of y: y = 1, x = -1 gives -pi/4 + pi =
  // 3pi/4.
  if (x->sign) {
    bf_const_pi_signed(T, y->sign, prec1, BF_RNDF);
    bf_add(r, r, T, prec1, BF_RNDN);
    ret |= BF_ST_INEXACT;
  }
  bf_delete(T);
  if (bf_is_nan(r)) ret |= BF_ST_NO_MEMORY;
  return ret;
}

int bf_atan2(bf_t* r, const bf_t* y, const bf_t* x, limb_t prec, bf_flags_t flags) {
  // x travels through the opaque pointer and is only read. r must be neither y nor x, since the
  // core may run again after r is written.
  return bf_eval_rounded(r, y, prec, flags, bf_atan2_core, const_cast<bf_t*>(x));
}

static int bf_asin_core(bf_t* r, const bf_t* a, limb_t prec, void* opaque) {
  bf_context_t* s = r->ctx;
  int is_acos = static_cast<int>(reinterpret_cast<intptr_t>(opaque));
  limb_t prec1 = prec + 8;
  bf_t T_s, *T = &T_s, U_s, *U = &U_s;
  bf_init(s, T);
  bf_init(s, U);
  // From |a| = 1/2 up, 1 - a^2 cancels leading bits, so the square and the difference are kept
  // exact.
  limb_t prec2 = a->expn >= 0 ? BF_PREC_INF : prec1;
  // asin(a) = atan(a / sqrt(1 - a^2))
  bf_mul(T, a, a, prec2, BF_RNDN);
  bf_neg(T);
  bf_add_si(T, T, 1, prec2, BF_RNDN);
  bf_sqrt(U, T, prec1, BF_RNDN);
  bf_div(T, a, U, prec1, BF_RNDN);
  // acos(a) = pi/2 - asin(a): T is negated, and is_acos doubles as the one quarter turn to add.
  if (is_acos) bf_neg(T);
  int ret = bf_atan_core1(r, T, prec1, is_acos);
  bf_delete(T);
  bf_delete(U);
  return ret;
}

int bf_asin(bf_t* r, const bf_t* a, limb_t prec, bf_flags_t flags) {
  if (a->len == 0) {
    if (a->expn == BF_EXP_NAN) {
      bf_set_nan(r);
      return 0;
    }
    if (a->expn == BF_EXP_INF) {
      bf_set_nan(r);
      return BF_ST_INVALID_OPERATION;
    }
    bf_set_zero(r, a->sign);
    return 0;
  }
  bf_t T;
  bf_init(r->ctx, &T);
  bf_set_ui(&T, 1);
  int res = bf_cmpu(a, &T);
  bf_delete(&T);
  if (res > 0) {
    bf_set_nan(r);
    return BF_ST_INVALID_OPERATION;
  }
  if (a->expn < 0) {
    // asin a = a + a^3/6 + ...: the bound is that of the sine, but the nudge goes away from zero.
    slimb_t e = sat_add(3 * a->expn, -2);
    if (bf_small_arg(a, e, prec)) {
      bf_set(r, a);
      return bf_add_epsilon(r, r, e, a->sign, prec, flags);
    }
  }
  return bf_eval_rounded(r, a, prec, flags, bf_asin_core, reinterpret_cast<void*>(static_cast<intptr_t>(0)));
}

int bf_acos(bf_t* r, const bf_t* a, limb_t prec, bf_flags_t flags) {
  if (a->len == 0) {
    if (a->expn == BF_EXP_NAN) {
      bf_set_nan(r);
      return 0;
    }
    if (a->expn == BF_EXP_INF) {
      bf_set_nan(r);
      return BF_ST_INVALID_OPERATION;
    }
    bf_const_pi(r, prec, flags);
    bf_mul_2exp(r, -1, BF_PREC_INF, BF_RNDZ);
    return BF_ST_INEXACT;
  }
  bf_t T;
  bf_init(r->ctx, &T);
  bf_set_ui(&T, 1);
  int res = bf_cmpu(a, &T);
  bf_delete(&T);
  if (res > 0) {
    bf_set_nan(r);
    return BF_ST_INVALID_OPERATION;
  }
  // acos(1) = 0 is exact and would never pass the rounding test; acos(-1) = pi goes on to the
  // core.
  if (res == 0 && a->sign == 0) {
    bf_set_zero(r, 0);
    return 0;
  }
  return bf_eval_rounded(r, a, prec, flags, bf_asin_core, reinterpret_cast<void*>(static_cast<intptr_t>(1)));
}
