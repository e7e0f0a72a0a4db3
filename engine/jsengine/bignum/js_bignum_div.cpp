// Big floats: rounded division, integer division with a choice of quotient
// rounding, square roots, powers by machine integers and the bitwise
// operations on two's-complement integers, with the limb-vector algorithms
// underneath (schoolbook long division with a precomputed inverse, Newton
// reciprocal for long quotients, divide-and-conquer square root).
#include "engine/jsengine/bignum/js_bignum.h"

#include <string.h>

// Computes quotients, remainders, roots, powers and bitwise results on bf_t numbers, whose limbs
// run from least to most significant and whose finite nonzero magnitudes lie in [2^(expn-1),
// 2^expn). Division and square root settle the special values first, line the operand up in a
// scratch limb array and run a limbs_ routine that overwrites it with the remainder. A nonzero
// remainder then sets the lowest result bit before rounding. limbs_divnorm, limbs_divnorm_large
// and limbs_recip call one another, and the recursion ends at reciprocals of one or two limbs.
// Limb routines that run out of memory return -1, which bf_div_core and bf_sqrt turn into NaN and
// BF_ST_NO_MEMORY.
static int limbs_recip(bf_context_t* s, limb_t* tabr, const limb_t* taba, limb_t n);

// From this many limbs of both quotient and divisor, division goes through
// a reciprocal.
#define DIVNORM_LARGE_THRESHOLD 50

// ---- two-by-one division ---------------------------------------------------------------------------

// floor((B^2 - 1) / d) - B for a normalised d (B = 2^64)
limb_t div2by1_inverse(limb_t d) {
  // With ~d = B - 1 - d in the high limb, num is B^2 - 1 - d·B, which takes the B off the quotient
  // in advance. For d = 2^63 the result is 2^64 - 1, for d = 2^64 - 1 it is 1. It is never 0 for a
  // normalised d, so limbs_divnorm can use 0 to mean that there is no inverse.
  dlimb_t num = (static_cast<dlimb_t>(~d) << LIMB_BITS) | ~static_cast<limb_t>(0);
  return static_cast<limb_t>(num / d);
}

// (ah·B + al) / d for a normalised d and ah < d, with d_inv from
// div2by1_inverse; the remainder goes to *pr.
limb_t div2by1_norm(limb_t* pr, limb_t ah, limb_t al, limb_t d, limb_t d_inv) {
  // mask is all ones when al has its top bit set. Then ah - mask is ah + 1 and adj wraps al + d,
  // which keeps the estimate q equal to the true quotient or one below it.
  limb_t mask = 0 - (al >> (LIMB_BITS - 1));
  limb_t adj = al + (mask & d);
  dlimb_t t = static_cast<dlimb_t>(d_inv) * (ah - mask) + adj;
  limb_t q = static_cast<limb_t>(t >> LIMB_BITS) + ah;
  dlimb_t a = (static_cast<dlimb_t>(ah) << LIMB_BITS) | al;
  // One d too many is subtracted on purpose. h is 0 if the estimate was one short and all ones if
  // the difference went negative, so 1 + h adds 1 or 0 to q and h & d gives the extra d back
  // without a branch.
  t = a - static_cast<dlimb_t>(q) * d - d;
  limb_t h = static_cast<limb_t>(t >> LIMB_BITS);
  q += 1 + h;
  *pr = static_cast<limb_t>(t) + (h & d);
  return q;
}

static inline limb_t div2by1_plain(limb_t* pr, limb_t ah, limb_t al, limb_t d) {
  dlimb_t a = (static_cast<dlimb_t>(ah) << LIMB_BITS) | al;
  *pr = static_cast<limb_t>(a % d);
  return static_cast<limb_t>(a / d);
}

static limb_t limbs_div1norm(limb_t* tabr, limb_t* taba, limb_t n, limb_t b, limb_t r) {
  // Building the inverse costs a two-limb division itself, so it pays only from three limbs on.
  if (n < 3) {
    for (limb_t i = n; i-- > 0;) tabr[i] = div2by1_plain(&r, r, taba[i], b);
  } else {
    limb_t b_inv = div2by1_inverse(b);
    // Each remainder becomes the high limb of the next lower step. It is below b, which meets the
    // ah < d condition; the r passed in must be below b too.
    for (limb_t i = n; i-- > 0;) tabr[i] = div2by1_norm(&r, r, taba[i], b, b_inv);
  }
  return r;
}

// ---- long division ---------------------------------------------------------------------------------

// taba (na limbs) / tabb (nb limbs, normalised, na >= nb): the quotient
// (na - nb + 1 limbs) goes to tabq and the remainder to taba's low nb limbs.
static int limbs_divnorm(bf_context_t* s, limb_t* tabq, limb_t* taba, limb_t na, const limb_t* tabb, limb_t nb) {
  if (nb == 1) {
    taba[0] = limbs_div1norm(tabq, taba, na, tabb[0], 0);
    return 0;
  }
  limb_t n = na - nb;
  if ((n < nb ? n : nb) >= DIVNORM_LARGE_THRESHOLD) return limbs_divnorm_large(s, tabq, taba, na, tabb, nb);
  limb_t b1 = tabb[nb - 1];
  limb_t b1_inv = n >= 3 ? div2by1_inverse(b1) : 0;
  // the top quotient limb is 0 or 1
  limb_t q = limbs_cmp(taba + n, tabb, nb) >= 0;
  // Afterwards the top nb limbs are below the divisor. The loop keeps that true at each step, and
  // this is why every further quotient digit fits one limb.
  if (q) limbs_sub(taba + n, taba + n, tabb, nb, 0);
  tabq[n] = q;
  for (limb_t i = n; i-- > 0;) {
    limb_t r;
    // The top limb can equal b1, which would break the ah < d condition of the two-by-one
    // division, so the digit is capped at B - 1. An estimate from the divisor's top limb alone is
    // never too small, so corrections only go down.
    if (taba[i + nb] >= b1) {
      q = ~static_cast<limb_t>(0);
    } else if (b1_inv) {
      q = div2by1_norm(&r, taba[i + nb], taba[i + nb - 1], b1, b1_inv);
    } else {
      q = div2by1_plain(&r, taba[i + nb], taba[i + nb - 1], b1);
    }
    limb_t c = limbs_sub_mul1(taba + i, tabb, nb, q);
    limb_t a1 = taba[i + nb];
    taba[i + nb] = a1 - c;
    if (c > a1) {
      // the estimate was too large: add the divisor back
      for (;;) {
        q--;
        // The top limb has wrapped below zero here. A carry out of the low limbs raises it, and
        // its return to 0 shows that the partial remainder is no longer negative. With a
        // normalised divisor this takes at most two additions.
        if (limbs_add(taba + i, taba + i, tabb, nb, 0)) {
          taba[i + nb]++;
          if (taba[i + nb] == 0) break;
        }
      }
    }
    tabq[i] = q;
  }
  return 0;
}

// Division through a Newton reciprocal of the divisor: two products instead
// of the quadratic loop.
int limbs_divnorm_large(bf_context_t* s, limb_t* tabq, limb_t* taba, limb_t na, const limb_t* tabb, limb_t nb) {
  limb_t nq = na - nb;
  bf_assert(nq >= 1);
  limb_t n = nq;
  // If the divisor is longer than the quotient, just its top n limbs enter the reciprocal. The
  // extra limb keeps the truncation error small, so that few correction steps remain at the end.
  if (nq < nb) n++;
  limb_t* tabb_inv = static_cast<limb_t*>(bf_malloc(s, sizeof(limb_t) * (n + 1)));
  limb_t* tabt = static_cast<limb_t*>(bf_malloc(s, sizeof(limb_t) * 2 * (n + 1)));
  limb_t* prod = static_cast<limb_t*>(bf_malloc(s, sizeof(limb_t) * (na + 1)));
  int ret = -1;
  if (!tabb_inv || !tabt || !prod) goto done;
  {
    bool exact_power = false;
    if (n >= nb) {
      // A short divisor is padded with zero limbs at the bottom, so its top bit stays set and the
      // reciprocal has n + 1 limbs as in the other case.
      memset(tabt, 0, sizeof(limb_t) * (n - nb));
      memcpy(tabt + n - nb, tabb, sizeof(limb_t) * nb);
    } else {
      // the top limbs plus one, so that the reciprocal is not too large
      memcpy(tabt, tabb + nb - n, sizeof(limb_t) * n);
      if (limbs_add_ui(tabt, 1, n)) {
        // A carry means that the top limbs were all ones and rounded up to B^n, which n limbs
        // cannot hold. The reciprocal B^(2n) / B^n = B^n is written directly.
        memset(tabb_inv, 0, sizeof(limb_t) * n);
        tabb_inv[n] = 1;
        exact_power = true;
      }
    }
    if (!exact_power && limbs_recip(s, tabb_inv, tabt, n)) goto done;
    // quotient estimate from the top n + 1 limbs of a
    if (limbs_mul(s, tabt, taba + na - (n + 1), n + 1, tabb_inv, n + 1)) goto done;
    // The product is about (a / b)·B^(2n + 1 - nq), so the quotient is the top nq + 1 of its 2n +
    // 2 limbs.
    memcpy(tabq, tabt + 2 * (n + 1) - (nq + 1), sizeof(limb_t) * (nq + 1));
    // remainder over the low nb + 1 limbs
    if (limbs_mul(s, prod, tabq, nq + 1, tabb, nb)) goto done;
    // The estimate is off by a few units at most, so the limbs above nb cancel out. Limb nb acts
    // as the sign of the difference.
    limbs_sub(taba, taba, prod, nb + 1, 0);
    // an estimate that came out too large leaves a negative remainder
    while (taba[nb] >> (LIMB_BITS - 1)) {
      // Quotient and remainder change together, here and in the loop below, so that a = q·b + r
      // holds throughout.
      limbs_sub_ui(tabq, 1, nq + 1);
      taba[nb] += limbs_add(taba, taba, tabb, nb, 0);
    }
    while (taba[nb] != 0 || limbs_cmp(taba, tabb, nb) >= 0) {
      taba[nb] -= limbs_sub(taba, taba, tabb, nb, 0);
      limbs_add_ui(tabq, 1, nq + 1);
    }
    ret = 0;
  }
done:
  bf_free(s, prod);
  bf_free(s, tabt);
  bf_free(s, tabb_inv);
  return ret;
}

// x (n + 1 limbs) = an approximation from below of B^(2n) / a, a normalised.
static int limbs_recip(bf_context_t* s, limb_t* tabr, const limb_t* taba, limb_t n) {
  if (n <= 2) {
    limb_t t[5], q[4];
    memset(t, 0, sizeof(limb_t) * 2 * n);
    t[2 * n] = 1;
    if (limbs_divnorm(s, q, t, 2 * n + 1, taba, n)) return -1;
    memcpy(tabr, q, sizeof(limb_t) * (n + 1));
    // An exact quotient is lowered by one to stay strictly below B^(2n) / a and to keep the top
    // limb at 1. For n = 1 and a = 2^63 the division gives 2^65, with top limb 2; the stored 2^65
    // - 1 has top limb 1.
    if (!limbs_scan_nz(t, n)) limbs_sub_ui(tabr, 1, n + 1);
    return 0;
  }
  // The high part is a little more than half, for example h = 3 and l = 2 for n = 5, because one
  // Newton step about doubles the number of correct limbs.
  limb_t l = (n - 1) / 2;
  limb_t h = n - l;
  // x_h = reciprocal of the top h limbs, at tabr + l
  if (limbs_recip(s, tabr + l, taba + l, h)) return -1;
  limb_t* tabt = static_cast<limb_t*>(bf_malloc(s, sizeof(limb_t) * (n + h + 1)));
  limb_t* tabu = static_cast<limb_t*>(bf_malloc(s, sizeof(limb_t) * (3 * h + 2)));
  int ret = -1;
  if (tabt && tabu) {
    if (limbs_mul(s, tabt, taba, n, tabr + l, h + 1) == 0) {
      // x_h was computed without a's low limbs, so x_h·a may reach B^(n+h). Lowering x_h until the
      // top limb is 0 makes the error term taken next positive.
      while (tabt[n + h] != 0) {
        limbs_sub_ui(tabr + l, 1, h + 1);
        limb_t c = limbs_sub(tabt, tabt, taba, n, 0);
        limbs_sub_ui(tabt + n, c, h + 1);
      }
      // t = B^(n+h) - t
      limbs_neg(tabt, tabt, n + h + 1, 0);
      // The negation wraps at n + h + 1 limbs and leaves the top limb all ones; the increment adds
      // B^(n+h) and brings it to 0.
      tabt[n + h]++;
      if (limbs_mul(s, tabu, tabt + l, 2 * h + 1, tabr + l, h + 1) == 0) {
        // The Newton step is x = x_h·B^l + x_h·t / B^(2h). The l limbs of the correction below
        // position 2h become the new low part, and the rest is added to x_h.
        memcpy(tabr, tabu + 2 * h - l, sizeof(limb_t) * l);
        limbs_add(tabr + l, tabr + l, tabu + 2 * h, h + 1, 0);
        ret = 0;
      }
    }
  }
  bf_free(s, tabu);
  bf_free(s, tabt);
  return ret;
}

// ---- rounded and integer division ------------------------------------------------------------------

static int bf_div_core(bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags) {
  bf_context_t* s = r->ctx;
  int r_sign = a->sign ^ b->sign;
  if (a->expn >= BF_EXP_INF || b->expn >= BF_EXP_INF) {
    if (a->expn == BF_EXP_NAN || b->expn == BF_EXP_NAN) {
      bf_set_nan(r);
      return 0;
    }
    if (a->expn == BF_EXP_INF && b->expn == BF_EXP_INF) {
      bf_set_nan(r);
      return BF_ST_INVALID_OPERATION;
    }
    // Infinity divided by zero also ends here, so it gives infinity without the divide-by-zero
    // status.
    if (a->expn == BF_EXP_INF) {
      bf_set_inf(r, r_sign);
    } else {
      bf_set_zero(r, r_sign);
    }
    return 0;
  }
  if (a->expn == BF_EXP_ZERO) {
    if (b->expn == BF_EXP_ZERO) {
      bf_set_nan(r);
      return BF_ST_INVALID_OPERATION;
    }
    bf_set_zero(r, r_sign);
    return 0;
  }
  if (b->expn == BF_EXP_ZERO) {
    bf_set_inf(r, r_sign);
    return BF_ST_DIVIDE_BY_ZERO;
  }
  // Quotient limbs: those the precision needs (two guard bits), or more
  // when a has so many limbs that they do not fit above the divisor's; a
  // longer quotient would be cut off by the rounding anyway.
  limb_t precl = (prec + 2 + LIMB_BITS - 1) / LIMB_BITS;
  limb_t nb = b->len;
  // prec = 53 gives (53 + 2 + 63) / 64 = 1 limb, prec = 63 gives 2. Both mantissas are in [1/2,
  // 1), so their quotient is above 1/2 and fills at least n·64 bits, which leaves the sticky bit
  // below the rounding bit.
  limb_t n = a->len > nb + precl ? a->len - nb : precl;
  limb_t na = n + nb;
  limb_t* taba = static_cast<limb_t*>(bf_malloc(s, (na + 1) * sizeof(limb_t)));
  if (!taba) goto fail;
  memset(taba, 0, (na - a->len) * sizeof(limb_t));
  memcpy(taba + na - a->len, a->tab, a->len * sizeof(limb_t));
  if (bf_resize(r, n + 1)) goto fail1;
  if (limbs_divnorm(s, r->tab, taba, na, b->tab, nb)) goto fail1;
  if (limbs_scan_nz(taba, nb)) r->tab[0] |= 1;  // sticky bit for the remainder
  bf_free(s, taba);
  // The n + 1 quotient limbs hold the mantissa quotient times B^n. Read as a fraction below 1 they
  // are a factor B too small, which LIMB_BITS makes up for.
  r->expn = a->expn - b->expn + LIMB_BITS;
  r->sign = r_sign;
  return bf_normalize_and_round(r, prec, flags);
fail1:
  bf_free(s, taba);
fail:
  bf_set_nan(r);
  return BF_ST_NO_MEMORY;
}

int bf_div(bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags) {
  return bf_op_alias_safe(r, a, b, prec, flags, bf_div_core);
}

static int bf_divrem_magnitudes(bf_t* q, bf_t* r, const bf_t* a, const bf_t* b) {
  if (bf_cmpu(a, b) < 0) {
    bf_set_zero(q, 0);
    return bf_set(r, a);
  }
  // The integer part of a / b has at most this many bits, so truncating the quotient to it loses
  // only fraction bits. For 100 / 7 the exponents are 7 and 3, prec is 5, and 14.28 is cut to
  // 14.0, leaving the remainder 2.
  slimb_t prec = a->expn - b->expn + 1;
  if (prec < 2) prec = 2;
  int ret = bf_div(q, a, b, static_cast<limb_t>(prec), BF_RNDZ);
  ret |= bf_rint(q, BF_RNDZ);
  // Product and difference are taken at unlimited precision, so r is exactly a - q·b.
  ret |= bf_mul(r, q, b, BF_PREC_INF, BF_RNDZ);
  ret |= bf_sub(r, a, r, BF_PREC_INF, BF_RNDZ);
  return ret & BF_ST_NO_MEMORY;
}

// Whether the integer q is odd.
static int bf_is_odd_integer(const bf_t* q) {
  if (q->len == 0 || q->expn <= 0) return 0;
  // The units bit lies expn bits below the top of the limb array: with one limb and expn = 3 it is
  // bit 61.
  return static_cast<int>(get_bit(q->tab, q->len, static_cast<slimb_t>(q->len * LIMB_BITS) - q->expn));
}

int bf_divrem(bf_t* q, bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags, int rnd_mode) {
  bf_assert(q != a && q != b);
  bf_assert(r != a && r != b);
  bf_assert(q != r);
  if (a->len == 0 || b->len == 0) {
    bf_set_zero(q, 0);
    if (a->expn == BF_EXP_NAN || b->expn == BF_EXP_NAN) {
      bf_set_nan(r);
      return 0;
    }
    if (a->expn == BF_EXP_INF || b->expn == BF_EXP_ZERO) {
      bf_set_nan(r);
      return BF_ST_INVALID_OPERATION;
    }
    // What is left is a zero a or an infinite b. The quotient is 0 and a itself is the remainder,
    // rounded to prec.
    int ret = bf_set(r, a);
    return ret | bf_round(r, prec, flags);
  }
  int a_sign = a->sign, b_sign = b->sign;
  int is_ceil = bf_divrem_rounds_up(rnd_mode, a_sign, b_sign);
  bf_t a1_s, *a1 = &a1_s, b1_s, *b1 = &b1_s;
  bf_memcpy(a1, a);
  a1->sign = 0;
  bf_memcpy(b1, b);
  b1->sign = 0;
  bf_divrem_magnitudes(q, r, a1, b1);
  // The status of the call above is not kept; a NaN in either result is what signals failure here.
  if (bf_is_nan(q) || bf_is_nan(r)) goto fail;
  if (r->len != 0) {
    if (rnd_mode == BF_RNDN || rnd_mode == BF_RNDNA) {
      bf_t b_half;
      bf_memcpy(&b_half, b1);
      // Lowering the exponent halves b without touching its limbs. The remainder is compared with
      // that half: 5 / 2 gives q = 2, r = 1, a tie that BF_RNDN leaves alone as 2 is even and
      // BF_RNDNA moves to q = 3, r = -1.
      b_half.expn--;
      int res = bf_cmpu(r, &b_half);
      if (res > 0 || (res == 0 && (rnd_mode == BF_RNDNA || bf_is_odd_integer(q)))) is_ceil = 1;
    }
    if (is_ceil) {
      int ret = bf_add_si(q, q, 1, BF_PREC_INF, BF_RNDZ);
      ret |= bf_sub(r, r, b1, BF_PREC_INF, BF_RNDZ);
      if (ret & BF_ST_NO_MEMORY) goto fail;
    }
  }
  // r may already be negative after the step up, so a's sign is combined with it, not assigned.
  // For -7 / 2 to nearest even, 3 and 1 become 4 and -1, then -4 and 1.
  r->sign ^= a_sign;
  q->sign = a_sign ^ b_sign;
  return bf_round(r, prec, flags);
fail:
  bf_set_nan(q);
  bf_set_nan(r);
  return BF_ST_NO_MEMORY;
}

int bf_rem(bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags, int rnd_mode) {
  bf_t q;
  bf_init(r->ctx, &q);
  int ret = bf_divrem(&q, r, a, b, prec, flags, rnd_mode);
  bf_delete(&q);
  return ret;
}

int bf_remquo(int* pq, bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags, int rnd_mode) {
  bf_t q;
  bf_init(r->ctx, &q);
  int ret = bf_divrem(&q, r, a, b, prec, flags, rnd_mode);
  // The quotient can be far wider than an int, so it is fetched in wrap mode.
  bf_get_int32(pq, &q, BF_GET_INT_WRAP);
  bf_delete(&q);
  return ret;
}

// ---- square roots ----------------------------------------------------------------------------------

// floor(sqrt(t·256)) for the top byte t = 64..255
struct sqrt_table_t {
  uint16_t v[192];
};
static constexpr sqrt_table_t make_sqrt_table() {
  sqrt_table_t t{};
  for (int i = 0; i < 192; i++) {
    uint32_t a = static_cast<uint32_t>(i + 64) * 256, r = 0;
    while ((r + 1) * (r + 1) <= a) r++;
    t.v[i] = static_cast<uint16_t>(r);
  }
  return t;
}
static constexpr sqrt_table_t sqrt_table = make_sqrt_table();

// Root and remainder of a 32-bit value of at least 2^30.
static uint32_t sqrtrem32(uint32_t* prem, uint32_t a) {
  uint32_t s1 = sqrt_table.v[(a >> 24) - 64];
  uint32_t r1 = (a >> 16) - s1 * s1;
  // The table sees only the top byte, so s1 may be one short for the top 16 bits. For 16895 it
  // gives 128 with r1 = 511 > 256, corrected to 129 and 254. One step is enough because 2·s1 + 1
  // is at least 257, more than the low byte can add.
  if (r1 > 2 * s1) {
    r1 -= 2 * s1 + 1;
    s1++;
  }
  // The remainder and the next 8 bits are divided by 2·s1 to get the next 8 root bits. Subtracting
  // q^2 can show that the root is one too large; 2·s + 1, with s already lowered, is the
  // difference of the two squares. The wider versions below repeat this step.
  uint32_t num = (r1 << 8) | ((a >> 8) & 0xff);
  uint32_t q = num / (2 * s1);
  uint32_t u = num % (2 * s1);
  uint32_t s = (s1 << 8) + q;
  int32_t r = static_cast<int32_t>((u << 8) | (a & 0xff)) - static_cast<int32_t>(q * q);
  if (r < 0) {
    s--;
    r += 2 * s + 1;
  }
  *prem = static_cast<uint32_t>(r);
  return s;
}

// Root and remainder of one limb of at least 2^62.
limb_t limbs_sqrtrem1(limb_t* prem, limb_t a) {
  uint32_t r1;
  uint64_t s1 = sqrtrem32(&r1, static_cast<uint32_t>(a >> 32));
  uint64_t num = (static_cast<uint64_t>(r1) << 16) | ((a >> 16) & 0xffff);
  uint64_t q = num / (2 * s1);
  uint64_t u = num % (2 * s1);
  uint64_t s = (s1 << 16) + q;
  int64_t r = static_cast<int64_t>((u << 16) | (a & 0xffff)) - static_cast<int64_t>(q * q);
  if (r < 0) {
    s--;
    r += 2 * s + 1;
  }
  *prem = static_cast<limb_t>(r);
  return s;
}

// Root of the two limbs taba[1..0] (taba[1] >= 2^62) into tabs[0]; the
// remainder's low limb goes to taba[0] and its high bit is returned.
limb_t limbs_sqrtrem2(limb_t* tabs, limb_t* taba) {
  limb_t r1;
  limb_t s1 = limbs_sqrtrem1(&r1, taba[1]);
  dlimb_t num = (static_cast<dlimb_t>(r1) << 32) | (taba[0] >> 32);
  dlimb_t q = num / (2 * static_cast<dlimb_t>(s1));
  dlimb_t u = num % (2 * static_cast<dlimb_t>(s1));
  dlimb_t s = (static_cast<dlimb_t>(s1) << 32) + q;
  // The remainder can reach 2·s, one bit more than a limb, so the arithmetic is signed 128-bit and
  // the extra bit is returned separately.
  __int128 r = static_cast<__int128>((u << 32) | (taba[0] & 0xffffffff)) - static_cast<__int128>(q * q);
  if (r < 0) {
    s--;
    r += 2 * static_cast<__int128>(s) + 1;
  }
  tabs[0] = static_cast<limb_t>(s);
  taba[0] = static_cast<limb_t>(r);
  return static_cast<limb_t>(r >> LIMB_BITS);
}

limb_t bf_isqrt(limb_t a) {
  if (a == 0) return 0;
  // The shift must be even so that it halves exactly in the root. For a = 10, k is 60, and the
  // root of 10·2^60 shifted right by 30 gives 3.
  int k = clz(a) & ~1;
  limb_t rem;
  return limbs_sqrtrem1(&rem, a << k) >> (k / 2);
}

// One level of the divide-and-conquer root: *prh receives the remainder's
// high part.
static int limbs_sqrtrem_rec(bf_context_t* s, limb_t* tabs, limb_t* taba, limb_t n, limb_t* tmp_buf, slimb_t* prh) {
  if (n == 1) {
    *prh = static_cast<slimb_t>(limbs_sqrtrem2(tabs, taba));
    return 0;
  }
  limb_t l = n / 2;
  limb_t h = n - l;
  slimb_t qh;
  if (limbs_sqrtrem_rec(s, tabs + l, taba + 2 * l, h, tmp_buf, &qh)) return -1;
  // The high half's remainder can be one bit longer than h limbs. If so, one root is subtracted
  // first, and qh counts it in the top limb of the quotient.
  if (qh) limbs_sub(taba + 2 * l, taba + 2 * l, tabs + l, h, 0);
  if (limbs_divnorm(s, tmp_buf, taba + l, n, tabs + l, h)) return -1;
  qh += static_cast<slimb_t>(tmp_buf[l]);
  memcpy(tabs, tmp_buf, sizeof(limb_t) * l);
  // The step calls for a division by 2·s, but s is the normalised divisor, so the quotient is
  // halved afterwards. A dropped odd bit is worth one s, which goes back to the remainder.
  limb_t ql = limbs_shr(tabs, tabs, l, 1, static_cast<limb_t>(qh & 1));
  qh >>= 1;
  slimb_t rh = ql ? static_cast<slimb_t>(limbs_add(taba + l, taba + l, tabs + l, h, 0)) : 0;
  limbs_add_ui(tabs + l, static_cast<limb_t>(qh), h);
  limb_t c;
  if (qh) {
    // qh is set only if the low half of the root is exactly B^l. Its square is then a single unit
    // at limb 2l, and no product is needed.
    c = 1;
  } else {
    // The upper n limbs of taba are no longer needed, so they hold the square.
    if (limbs_mul(s, taba + n, tabs, l, tabs, l)) return -1;
    c = limbs_sub(taba, taba, taba + n, 2 * l, 0);
  }
  rh -= static_cast<slimb_t>(limbs_sub_ui(taba + 2 * l, c, n - 2 * l));
  // A negative remainder means that the root is one too large. After lowering it, twice the root
  // plus one is added back.
  if (rh < 0) {
    limbs_sub_ui(tabs, 1, n);
    rh += static_cast<slimb_t>(limbs_add_mul1(taba, tabs, n, 2));
    rh += static_cast<slimb_t>(limbs_add_ui(taba, 1, n));
  }
  *prh = rh;
  return 0;
}

static int limbs_sqrtrem(bf_context_t* s, limb_t* tabs, limb_t* taba, limb_t n) {
  limb_t tmp_buf1[8];
  limb_t* tmp_buf;
  limb_t n2 = n / 2 + 1;
  // The quotient at this level needs n / 2 + 1 limbs and deeper levels need no more, so one buffer
  // serves them all. The stack array covers n up to 15.
  if (n2 <= 8) {
    tmp_buf = tmp_buf1;
  } else {
    tmp_buf = static_cast<limb_t*>(bf_malloc(s, sizeof(limb_t) * n2));
    if (!tmp_buf) return -1;
  }
  slimb_t rh;
  int ret = limbs_sqrtrem_rec(s, tabs, taba, n, tmp_buf, &rh);
  if (tmp_buf != tmp_buf1) bf_free(s, tmp_buf);
  // The remainder has one bit beyond n limbs, so taba must have room for limb n even when n is 1.
  if (ret == 0) taba[n] = static_cast<limb_t>(rh);
  return ret;
}

int bf_sqrt(bf_t* r, const bf_t* a, limb_t prec, bf_flags_t flags) {
  bf_context_t* s = a->ctx;
  bf_assert(r != a);
  if (a->len == 0) {
    if (a->expn == BF_EXP_NAN) {
      bf_set_nan(r);
    } else if (a->expn == BF_EXP_INF && a->sign) {
      bf_set_nan(r);
      return BF_ST_INVALID_OPERATION;
    } else {
      bf_set(r, a);
    }
    return 0;
  }
  if (a->sign) {
    bf_set_nan(r);
    return BF_ST_INVALID_OPERATION;
  }
  limb_t n = (prec + 2 + LIMB_BITS - 1) / LIMB_BITS;
  if (bf_resize(r, n)) {
    bf_set_nan(r);
    return BF_ST_NO_MEMORY;
  }
  limb_t* a1 = static_cast<limb_t*>(bf_malloc(s, sizeof(limb_t) * 2 * (n + 1)));
  if (!a1) {
    bf_set_nan(r);
    return BF_ST_NO_MEMORY;
  }
  limb_t n1 = a->len < 2 * n ? a->len : 2 * n;
  memset(a1, 0, (2 * n - n1) * sizeof(limb_t));
  memcpy(a1 + 2 * n - n1, a->tab + a->len - n1, n1 * sizeof(limb_t));
  limb_t res = 0;
  // The exponent must be even to be halved, so an odd one is raised by one and the mantissa
  // shifted right. The top limb stays at or above 2^62, as the root routines require, and a bit
  // shifted out is kept in res.
  if (a->expn & 1) res = limbs_shr(a1, a1, 2 * n, 1, 0);
  if (limbs_sqrtrem(s, r->tab, a1, n)) {
    bf_free(s, a1);
    bf_set_nan(r);
    return BF_ST_NO_MEMORY;
  }
  // The root is inexact if a bit was shifted out, a remainder is left, or the low limbs of a that
  // did not fit are nonzero. Any of these sets the sticky bit.
  if (!res) res = limbs_scan_nz(a1, n + 1);
  bf_free(s, a1);
  if (!res) res = limbs_scan_nz(a->tab, a->len - n1);
  if (res) r->tab[0] |= 1;
  r->sign = 0;
  // floor_div matters for negative exponents: expn = -2 must give -1, where truncation would give
  // 0.
  r->expn = floor_div(a->expn + 1, 2);
  return bf_round(r, prec, flags);
}

int bf_sqrtrem(bf_t* r, bf_t* rem1, const bf_t* a) {
  if (a->len == 0) {
    int ret = 0;
    if (a->expn == BF_EXP_NAN) {
      bf_set_nan(r);
    } else if (a->expn == BF_EXP_INF && a->sign) {
      bf_set_nan(r);
      ret = BF_ST_INVALID_OPERATION;
    } else {
      bf_set(r, a);
    }
    if (rem1) bf_set_ui(rem1, 0);
    return ret;
  }
  if (a->sign) {
    bf_set_nan(r);
    if (rem1) bf_set_ui(rem1, 0);
    return BF_ST_INVALID_OPERATION;
  }
  bf_t rem_s, *rem;
  // This is the number of integer bits in the root. For a = 10, expn is 4 and prec is 2, so the
  // root is cut to 3 and the remainder becomes 10 - 9 = 1, reported as inexact.
  slimb_t prec = (a->expn + 1) / 2;
  bf_sqrt(r, a, static_cast<limb_t>(prec > 0 ? prec : 0), BF_RNDZ);
  bf_rint(r, BF_RNDZ);
  if (rem1) {
    rem = rem1;
  } else {
    rem = &rem_s;
    bf_init(r->ctx, rem);
  }
  bf_mul(rem, r, r, BF_PREC_INF, BF_RNDZ);
  bf_neg(rem);
  bf_add(rem, rem, a, BF_PREC_INF, BF_RNDZ);
  int ret;
  if (bf_is_nan(rem) || bf_is_nan(r)) {
    ret = BF_ST_NO_MEMORY;
  } else {
    ret = rem->len != 0 ? BF_ST_INEXACT : 0;
  }
  if (!rem1) bf_delete(rem);
  return ret;
}

// ---- powers ----------------------------------------------------------------------------------------

int bf_pow_ui(bf_t* r, const bf_t* a, limb_t b, limb_t prec, bf_flags_t flags) {
  bf_assert(r != a);
  if (b == 0) return bf_set_ui(r, 1);
  int ret = bf_set(r, a);
  int n_bits = LIMB_BITS - clz(b);
  // The top bit of b is covered by the initial copy, and the lower bits are taken from high to
  // low. For b = 5 (101) r goes a, a^2, a^4, a^5. Each product is rounded to prec, so several
  // roundings may add up.
  for (int i = n_bits - 2; i >= 0; i--) {
    ret |= bf_mul(r, r, r, prec, flags);
    if ((b >> i) & 1) ret |= bf_mul(r, r, a, prec, flags);
  }
  return ret;
}

// 10^19 is the largest power of ten that fits 64 bits, so index 19 is the last.
static const limb_t pow10_table[20] = {
    UINT64_C(1),
    UINT64_C(10),
    UINT64_C(100),
    UINT64_C(1000),
    UINT64_C(10000),
    UINT64_C(100000),
    UINT64_C(1000000),
    UINT64_C(10000000),
    UINT64_C(100000000),
    UINT64_C(1000000000),
    UINT64_C(10000000000),
    UINT64_C(100000000000),
    UINT64_C(1000000000000),
    UINT64_C(10000000000000),
    UINT64_C(100000000000000),
    UINT64_C(1000000000000000),
    UINT64_C(10000000000000000),
    UINT64_C(100000000000000000),
    UINT64_C(1000000000000000000),
    UINT64_C(10000000000000000000),
};

int bf_pow_ui_ui(bf_t* r, limb_t a1, limb_t b, limb_t prec, bf_flags_t flags) {
  // The table value is exact, so there is a single rounding instead of one per product.
  if (a1 == 10 && b <= 19) {
    int ret = bf_set_ui(r, pow10_table[b]);
    return ret | bf_round(r, prec, flags);
  }
  bf_t a;
  bf_init(r->ctx, &a);
  int ret = bf_set_ui(&a, a1);
  ret |= bf_pow_ui(r, &a, b, prec, flags);
  bf_delete(&a);
  return ret;
}

// ---- bitwise operations ----------------------------------------------------------------------------

static inline limb_t bf_logic_combine(limb_t a, limb_t b, int op) {
  switch (op) {
    case 0: return a | b;
    case 1: return a ^ b;
    default: return a & b;
  }
}

// 64 bits of the integer part of a starting at its units bit plus pos.
static inline limb_t bf_integer_bits(const bf_t* a, slimb_t pos) {
  // A magnitude below 1 has no integer bits. Fraction bits of larger values lie below the starting
  // position and are ignored.
  if (a->len == 0 || a->expn <= 0) return 0;
  return get_bits(a->tab, a->len, static_cast<slimb_t>(a->len * LIMB_BITS) - a->expn + pos);
}

int bf_logic_op(bf_t* r, const bf_t* a1, const bf_t* b1, int op) {
  bf_assert(r != a1 && r != b1);
  bf_t a1_s, *a = &a1_s, b1_s, *b = &b1_s;
  // Both are initialised before the first jump to fail, so the cleanup can delete b even if the
  // sum for a failed.
  bf_init(r->ctx, a);
  bf_init(r->ctx, b);
  int ret = 0;
  int a_sign = a1->sign && a1->expn > 0 && a1->len != 0;
  int b_sign = b1->sign && b1->expn > 0 && b1->len != 0;
  // a negative operand becomes its magnitude minus one, complemented below
  if (a_sign) {
    // In two's complement -x is the complement of x - 1. For -6 & 3, the sum is -5, whose
    // magnitude 0101 is complemented to 1010, and the AND with 0011 gives 2.
    if (bf_add_si(a, a1, 1, BF_PREC_INF, BF_RNDZ) & BF_ST_NO_MEMORY) goto fail;
  } else {
    bf_memcpy(a, a1);
  }
  if (b_sign) {
    if (bf_add_si(b, b1, 1, BF_PREC_INF, BF_RNDZ) & BF_ST_NO_MEMORY) goto fail;
  } else {
    bf_memcpy(b, b1);
  }
  {
    int r_sign = bf_logic_combine(a_sign, b_sign, op);
    slimb_t a_e = (a->len == 0 || a->expn <= 0) ? 0 : a->expn;
    slimb_t b_e = (b->len == 0 || b->expn <= 0) ? 0 : b->expn;
    slimb_t l;
    // A non-negative AND cannot be longer than a non-negative operand. With one negative operand,
    // whose high bits are all ones, the other one sets the length; in the remaining cases the
    // longer operand does.
    if (op == 2 && r_sign == 0) {
      if (!a_sign && !b_sign)
        l = a_e < b_e ? a_e : b_e;
      else
        l = a_sign ? b_e : a_e;
    } else {
      l = a_e > b_e ? a_e : b_e;
    }
    // A result of zero length still gets one limb, which normalisation then handles.
    if (l < 1) l = 1;
    limb_t n = static_cast<limb_t>((l + LIMB_BITS - 1) / LIMB_BITS);
    if (bf_resize(r, n)) goto fail;
    limb_t a_mask = a_sign ? ~static_cast<limb_t>(0) : 0;
    limb_t b_mask = b_sign ? ~static_cast<limb_t>(0) : 0;
    limb_t r_mask = r_sign ? ~static_cast<limb_t>(0) : 0;
    for (limb_t i = 0; i < n; i++) {
      limb_t v1 = bf_integer_bits(a, static_cast<slimb_t>(i * LIMB_BITS)) ^ a_mask;
      limb_t v2 = bf_integer_bits(b, static_cast<slimb_t>(i * LIMB_BITS)) ^ b_mask;
      // The combined sign selects r_mask, so a negative result is stored as its complement: -6 | 3
      // gives ...1011, kept as 0100.
      r->tab[i] = bf_logic_combine(v1, v2, op) ^ r_mask;
    }
    r->expn = static_cast<slimb_t>(n * LIMB_BITS);
    r->sign = r_sign;
    bf_normalize_and_round(r, BF_PREC_INF, BF_RNDZ);
    if (r_sign) {
      // This turns the complement back into a negative value: -4 becomes -5, the result of -6 | 3.
      if (bf_add_si(r, r, -1, BF_PREC_INF, BF_RNDZ) & BF_ST_NO_MEMORY) goto fail;
    }
  }
  // Only operands built by bf_add_si are deleted; the bf_memcpy copies stand for the caller's
  // numbers.
  if (a == &a1_s && a_sign) bf_delete(a);
  if (b == &b1_s && b_sign) bf_delete(b);
  return ret;
fail:
  if (a_sign) bf_delete(a);
  if (b_sign) bf_delete(b);
  bf_set_nan(r);
  return BF_ST_NO_MEMORY;
}

int bf_logic_or(bf_t* r, const bf_t* a, const bf_t* b) { return bf_logic_op(r, a, b, 0); }
int bf_logic_xor(bf_t* r, const bf_t* a, const bf_t* b) { return bf_logic_op(r, a, b, 1); }
int bf_logic_and(bf_t* r, const bf_t* a, const bf_t* b) { return bf_logic_op(r, a, b, 2); }
