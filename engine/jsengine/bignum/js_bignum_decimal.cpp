// Decimal big floats: records whose limbs hold 19 decimal digits each (base
// 10^19) with a decimal exponent. Rounding, addition, multiplication,
// division, integer division, square root, powers and integer conversions,
// with the base 10^19 limb-vector arithmetic underneath.
//
// A finite non-zero record holds (-1)^sign × M × 10^expn with
// M = 0.tab[len-1]...tab[0] in [1/10, 1) (the top limb has 19 digits).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/jsengine/bignum/js_bignum.h"

// Does base 10^19 arithmetic on vectors of limbs and builds the decimal operations on it. An
// operation settles NaN, infinity and zero first, computes an exact or slightly longer digit
// string with the limb helpers, then hands it to one rounding routine that trims digits, checks
// the exponent range and drops zero limbs at the bottom. Digits lost on the way are kept as a
// nonzero mark below the guard digits, so rounding can still tell an exact result from an inexact
// one. Limbs must stay below 10^19 throughout, and a failed allocation turns the result into NaN
// with BF_ST_NO_MEMORY.
static const limb_t mp_pow_dec[LIMB_DIGITS + 1] = {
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

// Division by 10^k through a multiplication: for l = ceil_log2(10^k),
// m = floor(2^64·(2^l - 10^k)/10^k) + 1, then t = (v·m) >> 64 and
// v / 10^k = (t + ((v - t) >> s1)) >> s2 with s1 = min(l, 1), s2 = max(l - 1, 0).
struct dec_div_entry_t {
  // Low 64 bits of a 65-bit multiplier: with the implicit top bit, (2^64 + m) / 2^(64 + l) is just
  // above 1/10^k.
  limb_t m;
  uint8_t s1, s2;
};
struct dec_div_table_t {
  dec_div_entry_t v[LIMB_DIGITS + 1];
};
// Evaluated at compile time, so the table costs nothing at startup. For k = 1, d = 10 gives l = 4
// and m = floor(0.6·2^64) + 1, with shifts 1 and 3.
static constexpr dec_div_table_t make_dec_div_table() {
  dec_div_table_t t{};
  dlimb_t d = 1;
  for (int k = 0; k <= LIMB_DIGITS; k++) {
    int l = 0;
    while ((static_cast<dlimb_t>(1) << l) < d) l++;
    // The difference is below d, so it fits 64 bits even for 10^19 and the shift by 64 stays
    // within 128 bits.
    dlimb_t num = ((static_cast<dlimb_t>(1) << l) - d) << 64;
    t.v[k].m = static_cast<limb_t>(num / d + 1);
    t.v[k].s1 = static_cast<uint8_t>(l < 1 ? l : 1);
    t.v[k].s2 = static_cast<uint8_t>(l - 1 > 0 ? l - 1 : 0);
    d *= 10;
  }
  return t;
}
static constexpr dec_div_table_t dec_div_table = make_dec_div_table();

// Adding v to t directly could need 65 bits, so half of v - t is added and the last shift is one
// shorter. For v = 57 and k = 1, t is 34, (57 - 34) >> 1 is 11, and 45 >> 3 gives 5. Valid for k
// from 0 to 19.
static inline limb_t shr_dec_fast(limb_t v, int k) {
  const dec_div_entry_t& e = dec_div_table.v[k];
  limb_t t = static_cast<limb_t>((static_cast<dlimb_t>(v) * e.m) >> LIMB_BITS);
  return (t + ((v - t) >> e.s1)) >> e.s2;
}

// (hi·2^64 + lo) / 10^19 for hi < 10^19; 10^19 has its top bit set, so the
// two-by-one division with a precomputed inverse applies directly.
static constexpr limb_t dec_base_inv =
    static_cast<limb_t>(((static_cast<dlimb_t>(~BF_DEC_BASE) << 64) | ~static_cast<limb_t>(0)) / BF_DEC_BASE);

// Splits t into a base 10^19 digit (*pr) and the carry above it (returned). The high word of t
// must be below 10^19, which holds for any t below 10^38.
static inline limb_t udiv_dec(limb_t* pr, dlimb_t t) {
  return div2by1_norm(pr, static_cast<limb_t>(t >> LIMB_BITS), static_cast<limb_t>(t), BF_DEC_BASE, dec_base_inv);
}

// ---- limb vectors ----------------------------------------------------------------------------------

static limb_t limbs_add_dec(limb_t* res, const limb_t* op1, const limb_t* op2, limb_t n, limb_t carry) {
  for (limb_t i = 0; i < n; i++) {
    limb_t a = op1[i] + carry;
    // The sum of two limbs can pass 2^64, since 2·10^19 is larger than that, so a is compared with
    // the complement of op2[i] instead of adding first and testing afterwards.
    limb_t b = BF_DEC_BASE - op2[i];
    if (a >= b) {
      res[i] = a - b;
      carry = 1;
    } else {
      res[i] = a + op2[i];
      carry = 0;
    }
  }
  return carry;
}

// Returns the final borrow. When it is 1, res holds the difference plus 10^(19·n), which callers
// either cancel in higher limbs or use as a sign test.
static limb_t limbs_sub_dec(limb_t* res, const limb_t* op1, const limb_t* op2, limb_t n, limb_t carry) {
  for (limb_t i = 0; i < n; i++) {
    limb_t a = op1[i];
    limb_t b = op2[i] + carry;
    if (a >= b) {
      res[i] = a - b;
      carry = 0;
    } else {
      res[i] = a + (BF_DEC_BASE - b);
      carry = 1;
    }
  }
  return carry;
}

// Adds one limb b at the bottom and stops once nothing is left to carry, so the usual cost is one
// step. With n = 0 it returns b itself, which lets callers pass an empty upper part and still get
// the carry back.
static limb_t limbs_add_ui_dec(limb_t* tab, limb_t b, limb_t n) {
  for (limb_t i = 0; i < n && b != 0; i++) {
    limb_t a = tab[i];
    limb_t c = BF_DEC_BASE - b;
    if (a >= c) {
      tab[i] = a - c;
      b = 1;
    } else {
      tab[i] = a + b;
      b = 0;
    }
  }
  return b;
}

static limb_t limbs_sub_ui_dec(limb_t* tab, limb_t b, limb_t n) {
  for (limb_t i = 0; i < n && b != 0; i++) {
    limb_t a = tab[i];
    if (a >= b) {
      tab[i] = a - b;
      b = 0;
    } else {
      tab[i] = a + (BF_DEC_BASE - b);
      b = 1;
    }
  }
  return b;
}

// Computes taba·b + l and returns the limb that spills over the top. tabr may be taba, because
// each limb is read before its place is written.
static limb_t limbs_mul1_dec(limb_t* tabr, const limb_t* taba, limb_t n, limb_t b, limb_t l) {
  for (limb_t i = 0; i < n; i++) {
    dlimb_t t = static_cast<dlimb_t>(taba[i]) * b + l;
    limb_t r;
    l = udiv_dec(&r, t);
    tabr[i] = r;
  }
  return l;
}

static limb_t limbs_add_mul1_dec(limb_t* tabr, const limb_t* taba, limb_t n, limb_t b) {
  limb_t l = 0;
  for (limb_t i = 0; i < n; i++) {
    // The largest value is (B-1)² + 2(B-1) = B² - 1 for B = 10^19, so both additions fit and the
    // quotient is still a valid limb.
    dlimb_t t = static_cast<dlimb_t>(taba[i]) * b + l + tabr[i];
    limb_t r;
    l = udiv_dec(&r, t);
    tabr[i] = r;
  }
  return l;
}

static limb_t limbs_sub_mul1_dec(limb_t* tabr, const limb_t* taba, limb_t n, limb_t b) {
  limb_t l = 0;
  for (limb_t i = 0; i < n; i++) {
    dlimb_t t = static_cast<dlimb_t>(taba[i]) * b + l;
    limb_t r;
    l = udiv_dec(&r, t);
    limb_t a = tabr[i];
    if (a < r) {
      // This addition may wrap modulo 2^64, but subtracting r below wraps back, so the stored limb
      // is right. The borrow goes into l for the next limb.
      a += BF_DEC_BASE;
      l++;
    }
    tabr[i] = a - r;
  }
  return l;
}

// Schoolbook product, one row for each limb of op2. op2_size must be at least 1, and result needs
// op1_size + op2_size limbs that overlap neither operand, since both are read again for later
// rows.
static void limbs_mul_basecase_dec(limb_t* result, const limb_t* op1, limb_t op1_size, const limb_t* op2,
                                   limb_t op2_size) {
  result[op1_size] = limbs_mul1_dec(result, op1, op1_size, op2[0], 0);
  for (limb_t i = 1; i < op2_size; i++) result[i + op1_size] = limbs_add_mul1_dec(result + i, op1, op1_size, op2[i]);
}

// q = (r·10^(19·na) + a) / b, returns the remainder (r < b)
static limb_t limbs_div1_dec(limb_t* tabr, const limb_t* taba, limb_t na, limb_t b, limb_t r) {
  if (b == 2) {
    // halving: an odd limb above adds half a base below
    limb_t odd = r;
    for (limb_t i = na; i-- > 0;) {
      limb_t a = taba[i];
      tabr[i] = (a >> 1) + (odd ? BF_DEC_BASE / 2 : 0);
      odd = a & 1;
    }
    return odd;
  }
  // For one or two limbs, plain 128-bit divisions are used and no inverse is set up.
  if (na < 3) {
    for (limb_t i = na; i-- > 0;) {
      dlimb_t t = static_cast<dlimb_t>(r) * BF_DEC_BASE + taba[i];
      tabr[i] = static_cast<limb_t>(t / b);
      r = static_cast<limb_t>(t % b);
    }
    return r;
  }
  // With b shifted up to fill its word, the inverse-based division applies. As r < b, the shifted
  // dividend stays below b1·10^19, so it fits 128 bits and its high word is below b1. The
  // remainder comes out scaled by 2^shift and is shifted back.
  int shift = clz(b);
  limb_t b1 = b << shift;
  limb_t b1_inv = div2by1_inverse(b1);
  for (limb_t i = na; i-- > 0;) {
    dlimb_t t = (static_cast<dlimb_t>(r) * BF_DEC_BASE + taba[i]) << shift;
    limb_t rr;
    tabr[i] = div2by1_norm(&rr, static_cast<limb_t>(t >> LIMB_BITS), static_cast<limb_t>(t), b1, b1_inv);
    r = rr >> shift;
  }
  return r;
}

// taba (na limbs, room for one more) / tabb (nb limbs, top limb nonzero):
// the quotient (na - nb + 1 limbs) goes to tabq, the remainder to taba's
// low nb limbs.
static int limbs_div_dec(bf_context_t* s, limb_t* tabq, limb_t* taba, limb_t na, const limb_t* tabb, limb_t nb) {
  limb_t r = tabb[nb - 1];
  bf_assert(r != 0);
  limb_t n = na - nb;
  limb_t mult;
  limb_t static_tabb[16];
  limb_t* tabb1;
  limb_t i;
  if (r < BF_DEC_BASE / 2) {
    // normalise the divisor so that its top limb is at least half the base
    mult = BF_DEC_BASE / (r + 1);
    if (nb <= 16) {
      tabb1 = static_tabb;
    } else {
      tabb1 = static_cast<limb_t*>(bf_malloc(s, sizeof(limb_t) * nb));
      if (!tabb1) return -1;
    }
    limbs_mul1_dec(tabb1, tabb, nb, mult, 0);
    taba[na] = limbs_mul1_dec(taba, taba, na, mult, 0);
    // The scaled dividend spills into taba[na], so the loop produces all n + 1 quotient limbs. The
    // other branch finds the top one by comparison.
    i = n + 1;
  } else {
    mult = 1;
    tabb1 = const_cast<limb_t*>(tabb);
    // With the divisor's top limb at least half the base, the dividend's top nb limbs hold it at
    // most once, so this quotient limb is 0 or 1 and taba[na] is not touched.
    limb_t q = limbs_cmp(taba + n, tabb1, nb) >= 0;
    if (q) limbs_sub_dec(taba + n, taba + n, tabb1, nb, 0);
    tabq[n] = q;
    i = n;
  }
  limb_t top = tabb1[nb - 1];
  while (i-- > 0) {
    limb_t q;
    // The estimate uses just the divisor's top limb, so it can be too large but not too small. It
    // is capped at 10^19 - 1 when the division would give a quotient that is no longer a valid
    // limb.
    if (taba[i + nb] >= top) {
      q = BF_DEC_BASE - 1;
    } else {
      dlimb_t t = static_cast<dlimb_t>(taba[i + nb]) * BF_DEC_BASE + taba[i + nb - 1];
      q = static_cast<limb_t>(t / top);
    }
    limb_t c = limbs_sub_mul1_dec(taba + i, tabb1, nb, q);
    limb_t a = taba[i + nb];
    if (a >= c) {
      taba[i + nb] = a - c;
    } else {
      // The running remainder is negative here and is held modulo the base. Each add-back lowers q
      // by one, and the carry that brings this limb round to zero shows that the remainder is
      // non-negative again.
      taba[i + nb] = a + (BF_DEC_BASE - c);
      // the estimate was too large: add the divisor back until the top
      // limb wraps to zero
      for (;;) {
        q--;
        if (limbs_add_dec(taba + i, taba + i, tabb1, nb, 0)) {
          taba[i + nb]++;
          if (taba[i + nb] == BF_DEC_BASE) {
            taba[i + nb] = 0;
            break;
          }
        }
      }
    }
    tabq[i] = q;
  }
  if (mult != 1) {
    // The remainder was scaled by mult along with the dividend, so this division is exact.
    limbs_div1_dec(taba, taba, nb, mult, 0);
    if (tabb1 != static_tabb) bf_free(s, tabb1);
  }
  return 0;
}

// Shift left by 1..18 digits; `low` enters at the bottom; returns the digits
// shifted out at the top.
static limb_t limbs_shl_dec(limb_t* tab_r, const limb_t* tab, limb_t n, int shift, limb_t low) {
  bf_assert(shift >= 1 && shift < LIMB_DIGITS);
  limb_t l = low;
  for (limb_t i = 0; i < n; i++) {
    limb_t a = tab[i];
    // q takes the top `shift` digits, which move into the limb above, while the rest moves up to
    // make room for l. Going from low to high makes tab_r == tab work. `low` must be below
    // 10^shift.
    limb_t q = shr_dec_fast(a, LIMB_DIGITS - shift);
    limb_t rr = a - q * mp_pow_dec[LIMB_DIGITS - shift];
    tab_r[i] = rr * mp_pow_dec[shift] + l;
    l = q;
  }
  return l;
}

// Shift right by 1..18 digits; `high` enters at the top; returns the digits
// shifted out (below 10^shift).
static limb_t limbs_shr_dec(limb_t* tab_r, const limb_t* tab, limb_t n, int shift, limb_t high) {
  bf_assert(shift >= 1 && shift < LIMB_DIGITS);
  limb_t l = high;
  for (limb_t i = n; i-- > 0;) {
    limb_t a = tab[i];
    limb_t q = shr_dec_fast(a, shift);
    limb_t rr = a - q * mp_pow_dec[shift];
    // The digits dropped from the limb above become the top digits here. `high` must be below
    // 10^shift, or the limb would pass 10^19.
    tab_r[i] = q + l * mp_pow_dec[LIMB_DIGITS - shift];
    l = rr;
  }
  return l;
}

// Leading zeros among the limb's 19 decimal digits, not bits: 42 gives 17 and 0 gives 19.
static int clz_dec(limb_t a) {
  if (a == 0) return LIMB_DIGITS;
  int n = 0;
  while (a < mp_pow_dec[LIMB_DIGITS - 1 - n]) n++;
  return n;
}

// Digit at position pos, counted from the least significant digit of tab[0], so position 20 is the
// second digit of tab[1]. Positions outside the vector read as 0, which lets rounding ask for
// digits beyond either end.
static limb_t get_digit(const limb_t* tab, limb_t len, slimb_t pos) {
  if (pos < 0) return 0;
  limb_t i = static_cast<limb_t>(pos) / LIMB_DIGITS;
  if (i >= len) return 0;
  int k = static_cast<int>(static_cast<limb_t>(pos) % LIMB_DIGITS);
  return shr_dec_fast(tab[i], k) % 10;
}

// Whether any digit at a position up to and including pos is nonzero.
static int bfdec_sticky_below(const limb_t* tab, limb_t l, slimb_t pos) {
  if (pos < 0) return 0;
  limb_t i = static_cast<limb_t>(pos) / LIMB_DIGITS;
  if (i >= l) return limbs_scan_nz(tab, l);
  if (limbs_scan_nz(tab, i)) return 1;
  int k = static_cast<int>(static_cast<limb_t>(pos) % LIMB_DIGITS) + 1;
  limb_t v = tab[i];
  if (k == LIMB_DIGITS) return v != 0;
  return v - shr_dec_fast(v, k) * mp_pow_dec[k] != 0;
}

// ---- square roots of limb vectors ------------------------------------------------------------------

// Root of two limbs (value below 10^38) into tabs[0]; the remainder's low
// limb goes to taba[0] and its high part is returned.
static limb_t limbs_sqrtrem2_dec(limb_t* tabs, limb_t* taba) {
  dlimb_t v = static_cast<dlimb_t>(taba[1]) * BF_DEC_BASE + taba[0];
  limb_t hi = static_cast<limb_t>(v >> LIMB_BITS);
  // The value is scaled by an even power of two so that its root can be scaled back by half that
  // power, and dropping the extra bits still gives the floor of the root. The value must be
  // nonzero, or the shift would be the full 128 bits.
  int k = (hi != 0 ? clz(hi) : LIMB_BITS + clz(static_cast<limb_t>(v))) & ~1;
  dlimb_t v1 = v << k;
  limb_t a[2] = {static_cast<limb_t>(v1), static_cast<limb_t>(v1 >> LIMB_BITS)};
  limb_t root;
  limbs_sqrtrem2(&root, a);
  root >>= k / 2;
  // The remainder is at most twice the root, hence below 2·10^19, so the returned high part is 0
  // or 1.
  dlimb_t rem = v - static_cast<dlimb_t>(root) * root;
  tabs[0] = root;
  taba[0] = static_cast<limb_t>(rem % BF_DEC_BASE);
  return static_cast<limb_t>(rem / BF_DEC_BASE);
}

// Karatsuba square root: the high part's root s comes from recursion, the low part is the
// remaining value divided by 2s, and the square of that low part is then subtracted. The result
// can be one too large, which the end of the function corrects. tmp_buf is shared by all levels
// because a level writes it only after its recursive call has returned.
static int limbs_sqrtrem_rec_dec(limb_t* tabs, limb_t* taba, limb_t n, limb_t* tmp_buf, slimb_t* prh) {
  if (n == 1) {
    *prh = static_cast<slimb_t>(limbs_sqrtrem2_dec(tabs, taba));
    return 0;
  }
  limb_t l = n / 2;
  limb_t h = n - l;
  slimb_t qh;
  if (limbs_sqrtrem_rec_dec(tabs + l, taba + 2 * l, h, tmp_buf, &qh)) return -1;
  // A high remainder limb is worth one more s in the quotient, so s is taken off here and qh is
  // carried into the quotient's top limb.
  if (qh) limbs_sub_dec(taba + 2 * l, taba + 2 * l, tabs + l, h, 0);
  // the divisor's top limb is at least half the base: no scratch is needed
  if (limbs_div_dec(nullptr, tmp_buf, taba + l, n, tabs + l, h)) return -1;
  qh += static_cast<slimb_t>(tmp_buf[l]);
  memcpy(tabs, tmp_buf, sizeof(limb_t) * l);
  // The division was by s, not 2s, so the quotient is halved. An odd quotient leaves one s over,
  // which goes back into the remainder below.
  limb_t ql = limbs_div1_dec(tabs, tabs, l, 2, static_cast<limb_t>(qh & 1));
  qh >>= 1;
  slimb_t rh = ql ? static_cast<slimb_t>(limbs_add_dec(taba + l, taba + l, tabs + l, h, 0)) : 0;
  limbs_add_ui_dec(tabs + l, static_cast<limb_t>(qh), h);
  limb_t c;
  if (qh) {
    // The low part is exactly 10^(19·l) and its limbs are zero, so its square is a single 1 just
    // above the 2l limbs and no product is needed.
    c = 1;
  } else {
    // The remainder now occupies only the low n limbs, so the upper half of taba serves as scratch
    // for the square.
    limbs_mul_basecase_dec(taba + n, tabs, l, tabs, l);
    c = limbs_sub_dec(taba, taba, taba + n, 2 * l, 0);
  }
  rh -= static_cast<slimb_t>(limbs_sub_ui_dec(taba + 2 * l, c, n - 2 * l));
  // A negative remainder means the root is one too large. After the decrement, the remainder grows
  // by 2·root + 1, the difference between the two squares, so the root must be lowered before it
  // is added.
  if (rh < 0) {
    limbs_sub_ui_dec(tabs, 1, n);
    rh += static_cast<slimb_t>(limbs_add_mul1_dec(taba, tabs, n, 2));
    rh += static_cast<slimb_t>(limbs_add_ui_dec(taba, 1, n));
  }
  *prh = rh;
  return 0;
}

// taba: 2n limbs (plus room for one), top limb at least a quarter of the
// base; tabs receives n limbs of the root, taba the remainder (high part at
// taba[n]).
static int limbs_sqrtrem_dec(bf_context_t* s, limb_t* tabs, limb_t* taba, limb_t n) {
  limb_t tmp_buf1[8];
  limb_t* tmp_buf;
  // Room for the quotient of the topmost level, the largest one. Roots of up to 13 limbs use the
  // stack buffer.
  limb_t n2 = n / 2 + 2;
  if (n2 <= 8) {
    tmp_buf = tmp_buf1;
  } else {
    tmp_buf = static_cast<limb_t*>(bf_malloc(s, sizeof(limb_t) * n2));
    if (!tmp_buf) return -1;
  }
  slimb_t rh;
  int ret = limbs_sqrtrem_rec_dec(tabs, taba, n, tmp_buf, &rh);
  if (tmp_buf != tmp_buf1) bf_free(s, tmp_buf);
  if (ret == 0) taba[n] = static_cast<limb_t>(rh);
  return ret;
}

// ---- rounding --------------------------------------------------------------------------------------

static int bfdec_round_up_digit(int* pstatus, const bfdec_t* r, limb_t l, slimb_t prec, int rnd_mode) {
  slimb_t top = static_cast<slimb_t>(l * LIMB_DIGITS);
  int sticky;
  // This mode skips the scan and reports every result as inexact.
  if (rnd_mode == BF_RNDF)
    sticky = 1;
  else
    sticky = bfdec_sticky_below(r->tab, l, top - (prec + 1 > 0 ? prec + 1 : 0) - 1);
  limb_t d = get_digit(r->tab, l, top - prec - 1);
  int inexact = sticky || d != 0;
  if (inexact) *pstatus |= BF_ST_INEXACT;
  switch (rnd_mode) {
    case BF_RNDZ: return 0;
    case BF_RNDN:
      if (d > 5) return 1;
      // An exact tie goes to the even neighbour: 2.5 to one digit stays 2, while 3.5 becomes 4.
      // With no digits kept the neighbour reads as 0, so 0.5 rounds to 0.
      if (d == 5) return sticky || (get_digit(r->tab, l, top - prec) & 1);
      return 0;
    case BF_RNDNA:
    case BF_RNDF: return d >= 5;
    case BF_RNDD: return inexact && r->sign;
    case BF_RNDU: return inexact && !r->sign;
    case BF_RNDA: return inexact;
    default: abort();
  }
}

// Last step of every rounded result. The l limbs must be normalised, with a nonzero leading digit.
// It turns the requested precision into a digit count, rounds, checks the exponent range, then
// clears the dropped digits and removes zero limbs.
static int bfdec_round_limbs(bfdec_t* r, limb_t prec1, bf_flags_t flags, limb_t l) {
  int exp_bits = bf_get_exp_bits(flags);
  slimb_t e_max = static_cast<slimb_t>(1) << (exp_bits - 1);
  slimb_t e_min = 3 - e_max;
  int rnd_mode = flags & BF_RND_MASK;
  int ret = 0;
  slimb_t prec;
  if (flags & BF_FLAG_POINT_PREC) {
    // Precision counted from the decimal point: 123.45 has expn 3, so one fractional digit means
    // keeping 4 digits.
    prec = prec1 == BF_PREC_INF ? static_cast<slimb_t>(BF_PREC_INF) : static_cast<slimb_t>(prec1) + r->expn;
  } else if (r->expn < e_min && (flags & BF_FLAG_SUBNORMAL)) {
    bf_assert(prec1 != BF_PREC_INF);
    // Below e_min a digit of precision is lost for each step of the exponent, which keeps the last
    // place fixed.
    prec = static_cast<slimb_t>(prec1) - (e_min - r->expn);
  } else {
    prec = static_cast<slimb_t>(prec1);
  }
  int add_one = bfdec_round_up_digit(&ret, r, l, prec, rnd_mode);
  if (prec > 0) {
    slimb_t d = static_cast<slimb_t>(l * LIMB_DIGITS) - prec;
    // Rounding up needs a nonzero dropped digit, so d is positive here and the index is valid.
    if (add_one) {
      limb_t i = static_cast<limb_t>(d) / LIMB_DIGITS;
      limb_t carry = limbs_add_ui_dec(r->tab + i, mp_pow_dec[d % LIMB_DIGITS], l - i);
      // All kept digits were 9 and wrapped to zero. Shifting a 1 in at the top restores the form
      // 0.1: 0.999 to two digits becomes 0.10 with the exponent raised by one.
      if (carry) {
        limbs_shr_dec(r->tab + i, r->tab + i, l - i, 1, 1);
        r->expn++;
      }
    }
    if (r->expn < e_min) {
      if (flags & BF_FLAG_SUBNORMAL) {
        if (ret & BF_ST_INEXACT) ret |= BF_ST_UNDERFLOW;
      } else {
        bfdec_set_zero(r, r->sign);
        return ret | BF_ST_UNDERFLOW | BF_ST_INEXACT;
      }
    }
    if (r->expn > e_max) {
      bfdec_set_inf(r, r->sign);
      return ret | BF_ST_OVERFLOW | BF_ST_INEXACT;
    }
    limb_t i = 0;
    if (d >= 0) {
      i = static_cast<limb_t>(d) / LIMB_DIGITS;
      int k = static_cast<int>(d % LIMB_DIGITS);
      if (k != 0) r->tab[i] = shr_dec_fast(r->tab[i], k) * mp_pow_dec[k];
    }
    while (i < l && r->tab[i] == 0) i++;
    // Zero limbs at the bottom are dropped, so equal values take the same number of limbs. The
    // scan stops in time because the top limb is nonzero.
    if (i > 0) {
      l -= i;
      memmove(r->tab, r->tab + i, l * sizeof(limb_t));
    }
    bfdec_resize(r, l);
  } else {
    // No digit of the number survives. Rounding up leaves one unit of the last allowed place,
    // 10^(expn - prec): 0.7 rounded to an integer has expn 0 and prec 0, and gives 0.1 with expn
    // 1, that is 1.
    if (add_one) {
      bfdec_resize(r, 1);
      r->tab[0] = BF_DEC_BASE / 10;
      r->expn += 1 - prec;
    } else {
      bfdec_set_zero(r, r->sign);
    }
    ret |= BF_ST_UNDERFLOW | BF_ST_INEXACT;
  }
  return ret;
}

int bfdec_normalize_and_round(bfdec_t* r, limb_t prec1, bf_flags_t flags) {
  limb_t l = r->len;
  while (l > 0 && r->tab[l - 1] == 0) l--;
  if (l == 0) {
    r->expn = BF_EXP_ZERO;
    bfdec_resize(r, 0);
    return 0;
  }
  r->expn -= static_cast<slimb_t>((r->len - l) * LIMB_DIGITS);
  int shift = clz_dec(r->tab[l - 1]);
  if (shift != 0) {
    limbs_shl_dec(r->tab, r->tab, l, shift, 0);
    r->expn -= shift;
  }
  return bfdec_round_limbs(r, prec1, flags, l);
}

int bfdec_round(bfdec_t* r, limb_t prec, bf_flags_t flags) {
  if (r->len == 0) return 0;
  return bfdec_round_limbs(r, prec, flags, r->len);
}

// Zero digits after the point means a whole number. Any change of value reports BF_ST_INEXACT.
int bfdec_rint(bfdec_t* r, int rnd_mode) { return bfdec_round(r, 0, rnd_mode | BF_FLAG_POINT_PREC); }

// ---- conversions -----------------------------------------------------------------------------------

int bfdec_set_ui(bfdec_t* r, uint64_t v) {
  // A 64-bit value reaches about 1.8·10^19, so it may need a second limb, which is then 1.
  if (v >= BF_DEC_BASE) {
    if (bfdec_resize(r, 2)) goto fail;
    r->tab[0] = v % BF_DEC_BASE;
    r->tab[1] = v / BF_DEC_BASE;
    r->expn = 2 * LIMB_DIGITS;
  } else {
    if (bfdec_resize(r, 1)) goto fail;
    r->tab[0] = v;
    r->expn = LIMB_DIGITS;
  }
  r->sign = 0;
  return bfdec_normalize_and_round(r, BF_PREC_INF, 0);
fail:
  bfdec_set_nan(r);
  return BF_ST_NO_MEMORY;
}

int bfdec_set_si(bfdec_t* r, int64_t v) {
  int ret;
  if (v < 0) {
    // Negating as unsigned keeps INT64_MIN correct, whose magnitude has no signed form.
    ret = bfdec_set_ui(r, 0 - static_cast<uint64_t>(v));
    r->sign = 1;
  } else {
    ret = bfdec_set_ui(r, static_cast<uint64_t>(v));
  }
  return ret;
}

// Truncates toward zero and saturates at the int32 limits. Only finite values out of range report
// BF_ST_OVERFLOW; NaN and the infinities return a limit with status 0.
int bfdec_get_int32(int* pres, const bfdec_t* a) {
  int ret = 0;
  int32_t v;
  if (a->expn == BF_EXP_NAN) {
    v = INT32_MAX;
  } else if (a->expn == BF_EXP_INF) {
    v = a->sign ? INT32_MIN : INT32_MAX;
  } else if (a->expn <= 0) {
    v = 0;
  } else if (a->expn <= 9) {
    // The integer part is the first expn digits of the top limb: 12.3 is stored with expn 2, and a
    // shift by 17 digits leaves 12.
    v = static_cast<int32_t>(shr_dec_fast(a->tab[a->len - 1], LIMB_DIGITS - static_cast<int>(a->expn)));
    if (a->sign) v = -v;
  } else if (a->expn == 10) {
    uint64_t v1 = shr_dec_fast(a->tab[a->len - 1], LIMB_DIGITS - 10);
    // The negative side reaches one further, so -2147483648 is accepted without overflow.
    uint64_t v_max = static_cast<uint64_t>(INT32_MAX) + a->sign;
    if (v1 > v_max) {
      v = a->sign ? INT32_MIN : INT32_MAX;
      ret = BF_ST_OVERFLOW;
    } else {
      v = static_cast<int32_t>(a->sign ? 0 - v1 : v1);
    }
  } else {
    v = a->sign ? INT32_MIN : INT32_MAX;
    ret = BF_ST_OVERFLOW;
  }
  *pres = v;
  return ret;
}

// ---- addition and multiplication -------------------------------------------------------------------

static int bfdec_add_internal(bfdec_t* r, const bfdec_t* a, const bfdec_t* b, limb_t prec, bf_flags_t flags,
                              int b_neg) {
  bf_context_t* s = r->ctx;
  b_neg ^= b->sign;
  int a_sign = a->sign;
  if (bfdec_cmpu(a, b) < 0) {
    const bfdec_t* tmp = a;
    a = b;
    b = tmp;
    int t = a_sign;
    a_sign = b_neg;
    b_neg = t;
  }
  int is_sub = a_sign ^ b_neg;
  // Equal magnitudes of opposite sign cancel to +0, or to -0 when rounding down. Infinities are
  // excluded, as their difference is invalid.
  if (bfdec_cmpu(a, b) == 0 && is_sub && a->expn < BF_EXP_INF) {
    bfdec_set_zero(r, (flags & BF_RND_MASK) == BF_RNDD);
    return 0;
  }
  if (a->len == 0 || b->len == 0) {
    if (a->expn >= BF_EXP_INF) {
      if (a->expn == BF_EXP_NAN) {
        bfdec_set_nan(r);
      } else if (b->expn == BF_EXP_INF && is_sub) {
        bfdec_set_nan(r);
        return BF_ST_INVALID_OPERATION;
      } else {
        bfdec_set_inf(r, a_sign);
      }
      return 0;
    }
    if (bfdec_set(r, a)) return BF_ST_NO_MEMORY;
    r->sign = a_sign;
    return bfdec_normalize_and_round(r, prec, flags);
  }
  slimb_t d = a->expn - b->expn;
  // Limbs by which b lies below a, rounded up. For d = 20 this is 2 with a shift of 1: b moves
  // down one whole limb and one digit, and its shifted copy is one limb longer.
  limb_t d_limbs = static_cast<limb_t>((d + LIMB_DIGITS - 1) / LIMB_DIGITS);
  limb_t len = a->len > d_limbs + b->len ? a->len : d_limbs + b->len;
  if (bfdec_resize(r, len)) goto fail;
  r->sign = a_sign;
  r->expn = a->expn;
  memcpy(r->tab + len - a->len, a->tab, a->len * sizeof(limb_t));
  memset(r->tab, 0, (len - a->len) * sizeof(limb_t));
  {
    const limb_t* b_tab;
    limb_t b_len;
    limb_t* b1 = nullptr;
    int shift = static_cast<int>(d % LIMB_DIGITS);
    if (shift == 0) {
      b_tab = b->tab;
      b_len = b->len;
    } else {
      // b shifted right by the digits that do not make a whole limb
      b_len = b->len + 1;
      b1 = static_cast<limb_t*>(bf_malloc(s, sizeof(limb_t) * b_len));
      if (!b1) goto fail;
      limb_t out = limbs_shr_dec(b1 + 1, b->tab, b->len, shift, 0);
      // Digits pushed out of b's lowest limb go to the top of an extra limb, so the sum stays
      // exact until the final rounding.
      b1[0] = out * mp_pow_dec[LIMB_DIGITS - shift];
      b_tab = b1;
    }
    limb_t off = len - d_limbs - b->len;
    limb_t carry;
    if (is_sub) {
      carry = limbs_sub_dec(r->tab + off, r->tab + off, b_tab, b_len, 0);
      if (carry) carry = limbs_sub_ui_dec(r->tab + off + b_len, carry, len - off - b_len);
      // The larger magnitude is on the left, so the borrow has to be absorbed.
      bf_assert(carry == 0);
    } else {
      carry = limbs_add_dec(r->tab + off, r->tab + off, b_tab, b_len, 0);
      if (carry) carry = limbs_add_ui_dec(r->tab + off + b_len, carry, len - off - b_len);
    }
    bf_free(s, b1);
    if (carry) {
      if (bfdec_resize(r, len + 1)) goto fail;
      r->tab[len] = 1;
      // The new top limb holds just a 1. Normalisation then removes its 18 leading zeros and
      // lowers the exponent again.
      r->expn += LIMB_DIGITS;
    }
  }
  return bfdec_normalize_and_round(r, prec, flags);
fail:
  bfdec_set_nan(r);
  return BF_ST_NO_MEMORY;
}

// For a finite precision, an operand entirely below what the rounding can
// see acts like any nonzero value of its sign there, so it is replaced by a
// single digit just below the guard digits instead of widening the sum.
static int bfdec_add_core(bfdec_t* r, const bfdec_t* a, const bfdec_t* b, limb_t prec, bf_flags_t flags, int b_neg) {
  if (prec != BF_PREC_INF && a->len != 0 && b->len != 0) {
    const bfdec_t *hi = a, *lo = b;
    if (hi->expn < lo->expn) {
      hi = b;
      lo = a;
    }
    // digits of hi that matter: its own, the precision (possibly counted
    // from the point) and two guard digits
    slimb_t keep = static_cast<slimb_t>(hi->len * LIMB_DIGITS);
    slimb_t p = static_cast<slimb_t>(prec);
    if (flags & BF_FLAG_POINT_PREC) p += hi->expn;
    if (p > keep) keep = p;
    keep += 2;
    if (hi->expn - lo->expn > keep + static_cast<slimb_t>(lo->len * LIMB_DIGITS)) {
      limb_t one = BF_DEC_BASE / 10;
      // A borrowed record on the stack: its limb is a local, so it is valid only during the call
      // and must not be resized or deleted.
      bfdec_t t;
      t.ctx = lo->ctx;
      t.sign = lo->sign;
      t.expn = hi->expn - keep;
      t.len = 1;
      t.tab = &one;
      if (hi == a) return bfdec_add_internal(r, a, &t, prec, flags, b_neg);
      return bfdec_add_internal(r, &t, b, prec, flags, b_neg);
    }
  }
  return bfdec_add_internal(r, a, b, prec, flags, b_neg);
}

static int bfdec_add_op(bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags) {
  return bfdec_add_core(r, a, b, prec, flags, 0);
}

static int bfdec_sub_op(bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags) {
  return bfdec_add_core(r, a, b, prec, flags, 1);
}

int bfdec_add(bfdec_t* r, const bfdec_t* a, const bfdec_t* b, limb_t prec, bf_flags_t flags) {
  return bf_op_alias_safe(r, a, b, prec, flags, bfdec_add_op);
}

int bfdec_sub(bfdec_t* r, const bfdec_t* a, const bfdec_t* b, limb_t prec, bf_flags_t flags) {
  return bf_op_alias_safe(r, a, b, prec, flags, bfdec_sub_op);
}

int bfdec_add_si(bfdec_t* r, const bfdec_t* a, int64_t b1, limb_t prec, bf_flags_t flags) {
  bfdec_t b;
  bfdec_init(r->ctx, &b);
  int ret = bfdec_set_si(&b, b1);
  ret |= bfdec_add(r, a, &b, prec, flags);
  bfdec_delete(&b);
  return ret;
}

int bfdec_mul(bfdec_t* r, const bfdec_t* a, const bfdec_t* b, limb_t prec, bf_flags_t flags) {
  // With the shorter operand in b, b->len == 0 catches every case with a special value, and the
  // product runs fewer rows.
  if (a->len < b->len) {
    const bfdec_t* tmp = a;
    a = b;
    b = tmp;
  }
  int r_sign = a->sign ^ b->sign;
  if (b->len == 0) {
    if (a->expn == BF_EXP_NAN || b->expn == BF_EXP_NAN) {
      bfdec_set_nan(r);
    } else if (a->expn == BF_EXP_INF || b->expn == BF_EXP_INF) {
      if ((a->expn == BF_EXP_INF && b->expn == BF_EXP_ZERO) || (a->expn == BF_EXP_ZERO && b->expn == BF_EXP_INF)) {
        bfdec_set_nan(r);
        return BF_ST_INVALID_OPERATION;
      }
      bfdec_set_inf(r, r_sign);
    } else {
      bfdec_set_zero(r, r_sign);
    }
    return 0;
  }
  bfdec_t tmp, *r1 = nullptr;
  // The product reads both operands while it writes the result, so an aliased result is built in a
  // temporary and moved over at the end.
  if (r == a || r == b) {
    bfdec_init(r->ctx, &tmp);
    r1 = r;
    r = &tmp;
  }
  int ret;
  if (bfdec_resize(r, a->len + b->len)) {
    bfdec_set_nan(r);
    ret = BF_ST_NO_MEMORY;
  } else {
    limbs_mul_basecase_dec(r->tab, a->tab, a->len, b->tab, b->len);
    r->sign = r_sign;
    r->expn = a->expn + b->expn;
    ret = bfdec_normalize_and_round(r, prec, flags);
  }
  if (r1) bfdec_move(r1, &tmp);
  return ret;
}

static int bfdec_mul_si(bfdec_t* r, const bfdec_t* a, int64_t b1, limb_t prec, bf_flags_t flags) {
  bfdec_t b;
  bfdec_init(r->ctx, &b);
  int ret = bfdec_set_si(&b, b1);
  ret |= bfdec_mul(r, a, &b, prec, flags);
  bfdec_delete(&b);
  return ret;
}

// ---- division --------------------------------------------------------------------------------------

static int bfdec_div_core(bfdec_t* r, const bfdec_t* a, const bfdec_t* b, limb_t prec, bf_flags_t flags) {
  bf_context_t* s = r->ctx;
  int r_sign = a->sign ^ b->sign;
  if (a->expn >= BF_EXP_INF || b->expn >= BF_EXP_INF) {
    if (a->expn == BF_EXP_NAN || b->expn == BF_EXP_NAN) {
      bfdec_set_nan(r);
      return 0;
    }
    if (a->expn == BF_EXP_INF && b->expn == BF_EXP_INF) {
      bfdec_set_nan(r);
      return BF_ST_INVALID_OPERATION;
    }
    if (a->expn == BF_EXP_INF)
      bfdec_set_inf(r, r_sign);
    else
      bfdec_set_zero(r, r_sign);
    return 0;
  }
  if (a->expn == BF_EXP_ZERO) {
    if (b->expn == BF_EXP_ZERO) {
      bfdec_set_nan(r);
      return BF_ST_INVALID_OPERATION;
    }
    bfdec_set_zero(r, r_sign);
    return 0;
  }
  if (b->expn == BF_EXP_ZERO) {
    bfdec_set_inf(r, r_sign);
    return BF_ST_DIVIDE_BY_ZERO;
  }
  limb_t nb = b->len;
  limb_t n;
  if (prec == BF_PREC_INF) {
    n = nb + 1;
  } else if (flags & BF_FLAG_POINT_PREC) {
    slimb_t d = a->expn - b->expn;
    if (d < 0) d = 0;
    n = static_cast<limb_t>((d + static_cast<slimb_t>(prec) + 2 + 2 * LIMB_DIGITS - 1) / LIMB_DIGITS);
  } else {
    // Two guard digits beyond the precision, rounded up to whole limbs: 34 digits need 36, so two
    // limbs.
    n = (prec + 2 + LIMB_DIGITS - 1) / LIMB_DIGITS;
  }
  if (n < a->len) n = a->len;
  limb_t na = n + nb;
  limb_t* taba = static_cast<limb_t*>(bf_malloc(s, (na + 1) * sizeof(limb_t)));
  if (!taba) goto fail;
  memset(taba, 0, (na - a->len) * sizeof(limb_t));
  memcpy(taba + na - a->len, a->tab, a->len * sizeof(limb_t));
  if (bfdec_resize(r, n + 1)) goto fail1;
  if (limbs_div_dec(s, r->tab, taba, na, b->tab, nb)) goto fail1;
  if (limbs_scan_nz(taba, nb)) {
    if (prec == BF_PREC_INF) {
      // an exact quotient was required
      bf_free(s, taba);
      bfdec_set_nan(r);
      return BF_ST_INVALID_OPERATION;
    }
    // Marks a nonzero remainder so that an apparent tie or exact result is not rounded as one. The
    // base is even, so setting the low bit cannot push the limb to 10^19.
    r->tab[0] |= 1;
  }
  bf_free(s, taba);
  // The quotient has n + 1 limbs but only n lie below the point, hence one extra limb in the
  // exponent.
  r->expn = a->expn - b->expn + LIMB_DIGITS;
  r->sign = r_sign;
  return bfdec_normalize_and_round(r, prec, flags);
fail1:
  bf_free(s, taba);
fail:
  bfdec_set_nan(r);
  return BF_ST_NO_MEMORY;
}

int bfdec_div(bfdec_t* r, const bfdec_t* a, const bfdec_t* b, limb_t prec, bf_flags_t flags) {
  return bf_op_alias_safe(r, a, b, prec, flags, bfdec_div_core);
}

// Truncated quotient and remainder of non-negative values, with r = a - q·b computed exactly.
// Rounding flags from the steps are dropped; only a memory failure is reported.
static int bfdec_divrem_magnitudes(bfdec_t* q, bfdec_t* r, const bfdec_t* a, const bfdec_t* b) {
  if (bfdec_cmpu(a, b) < 0) {
    bfdec_set_zero(q, 0);
    return bfdec_set(r, a);
  }
  int ret = bfdec_div(q, a, b, 0, BF_RNDZ | BF_FLAG_POINT_PREC);
  ret |= bfdec_mul(r, q, b, BF_PREC_INF, BF_RNDZ);
  ret |= bfdec_sub(r, a, r, BF_PREC_INF, BF_RNDZ);
  return ret & BF_ST_NO_MEMORY;
}

// Works on magnitudes, moves to the next quotient if the mode asks for it, then sets the signs.
// Only r is rounded to prec, while q stays exact. In nearest mode, 7 / 2 starts as q = 3, r = 1;
// twice r equals the divisor and q is odd, so it becomes q = 4, r = -1.
int bfdec_divrem(bfdec_t* q, bfdec_t* r, const bfdec_t* a, const bfdec_t* b, limb_t prec, bf_flags_t flags,
                 int rnd_mode) {
  bf_assert(q != a && q != b);
  bf_assert(r != a && r != b);
  bf_assert(q != r);
  if (a->len == 0 || b->len == 0) {
    bfdec_set_zero(q, 0);
    if (a->expn == BF_EXP_NAN || b->expn == BF_EXP_NAN) {
      bfdec_set_nan(r);
      return 0;
    }
    if (a->expn == BF_EXP_INF || b->expn == BF_EXP_ZERO) {
      bfdec_set_nan(r);
      return BF_ST_INVALID_OPERATION;
    }
    // A zero dividend or an infinite divisor: the quotient is 0 and the remainder is a itself,
    // whatever the mode.
    int ret = bfdec_set(r, a);
    return ret | bfdec_round(r, prec, flags);
  }
  int a_sign = a->sign, b_sign = b->sign;
  int is_ceil = bf_divrem_rounds_up(rnd_mode, a_sign, b_sign);
  bfdec_t a1_s, *a1 = &a1_s, b1_s, *b1 = &b1_s;
  // Views that share limbs with a and b so the signs can be cleared without a copy. They must not
  // be deleted.
  bfdec_memcpy(a1, a);
  a1->sign = 0;
  bfdec_memcpy(b1, b);
  b1->sign = 0;
  bfdec_divrem_magnitudes(q, r, a1, b1);
  if (bfdec_is_nan(q) || bfdec_is_nan(r)) goto fail;
  if (r->len != 0) {
    if (rnd_mode == BF_RNDN || rnd_mode == BF_RNDNA) {
      bfdec_t r2;
      bfdec_init(r->ctx, &r2);
      int ret = bfdec_mul_si(&r2, r, 2, BF_PREC_INF, BF_RNDZ);
      int res = bfdec_cmpu(&r2, b1);
      bfdec_delete(&r2);
      if (ret & BF_ST_NO_MEMORY) goto fail;
      // The units digit of q lies expn digits below the top. If q ends in dropped zero limbs the
      // position is negative and reads as 0, which is even.
      int q_odd = q->len != 0 && (get_digit(q->tab, q->len, static_cast<slimb_t>(q->len * LIMB_DIGITS) - q->expn) & 1);
      if (res > 0 || (res == 0 && (rnd_mode == BF_RNDNA || q_odd))) is_ceil = 1;
    }
    if (is_ceil) {
      int ret = bfdec_add_si(q, q, 1, BF_PREC_INF, BF_RNDZ);
      ret |= bfdec_sub(r, r, b1, BF_PREC_INF, BF_RNDZ);
      if (ret & BF_ST_NO_MEMORY) goto fail;
    }
  }
  // r may be negative after the step up, so the sign of a is combined with it, not stored over it.
  r->sign ^= a_sign;
  q->sign = a_sign ^ b_sign;
  return bfdec_round(r, prec, flags);
fail:
  bfdec_set_nan(q);
  bfdec_set_nan(r);
  return BF_ST_NO_MEMORY;
}

int bfdec_rem(bfdec_t* r, const bfdec_t* a, const bfdec_t* b, limb_t prec, bf_flags_t flags, int rnd_mode) {
  bfdec_t q;
  bfdec_init(r->ctx, &q);
  int ret = bfdec_divrem(&q, r, a, b, prec, flags, rnd_mode);
  bfdec_delete(&q);
  return ret;
}

// ---- square root and powers ------------------------------------------------------------------------

int bfdec_sqrt(bfdec_t* r, const bfdec_t* a, limb_t prec, bf_flags_t flags) {
  bf_context_t* s = a->ctx;
  bf_assert(r != a);
  if (a->len == 0) {
    if (a->expn == BF_EXP_NAN) {
      bfdec_set_nan(r);
    } else if (a->expn == BF_EXP_INF && a->sign) {
      bfdec_set_nan(r);
      return BF_ST_INVALID_OPERATION;
    } else {
      bfdec_set(r, a);
    }
    return 0;
  }
  if (a->sign || prec == BF_PREC_INF) {
    bfdec_set_nan(r);
    return BF_ST_INVALID_OPERATION;
  }
  slimb_t p = static_cast<slimb_t>(prec);
  if (flags & BF_FLAG_POINT_PREC) {
    // Digits before the point in the root plus those wanted after it, with at least one kept so
    // that there is something to round.
    p = floor_div(a->expn + 1, 2) + static_cast<slimb_t>(prec);
    if (p < 1) p = 1;
  }
  limb_t n = static_cast<limb_t>((p + 2 + LIMB_DIGITS - 1) / LIMB_DIGITS);
  if (bfdec_resize(r, n)) goto fail;
  {
    limb_t* a1 = static_cast<limb_t*>(bf_malloc(s, sizeof(limb_t) * (2 * n + 1)));
    if (!a1) goto fail;
    // Only the top 2n limbs of a affect the root's digits. Any limbs below them are checked later,
    // just for being nonzero.
    limb_t n1 = a->len < 2 * n ? a->len : 2 * n;
    memset(a1, 0, (2 * n - n1) * sizeof(limb_t));
    memcpy(a1 + 2 * n - n1, a->tab + a->len - n1, n1 * sizeof(limb_t));
    limb_t res = 0;
    // An odd exponent is made even by moving one digit down: 4 is 0.4 with expn 1, read as 0.04
    // with expn 2, whose root is 0.2 with expn 1. The digit pushed out counts as lost.
    if (a->expn & 1) res = limbs_shr_dec(a1, a1, 2 * n, 1, 0);
    int k = 0;
    // A single-limb root goes through the two-limb routine, which does its own scaling.
    if (n >= 2) {
      // bring the top limb to at least a quarter of the base
      while ((a1[2 * n - 1] << (2 * k)) < BF_DEC_BASE / 4) k++;
      if (k != 0) limbs_mul1_dec(a1, a1, 2 * n, static_cast<limb_t>(1) << (2 * k), 0);
    }
    if (limbs_sqrtrem_dec(s, r->tab, a1, n)) {
      bf_free(s, a1);
      goto fail;
    }
    // The operand was multiplied by 4^k, so the root is divided by 2^k. If the scaled root was
    // exact this division is too, so its remainder needs no separate check.
    if (k != 0) limbs_div1_dec(r->tab, r->tab, n, static_cast<limb_t>(1) << k, 0);
    if (!res) res = limbs_scan_nz(a1, n + 1);
    bf_free(s, a1);
    if (!res) res = limbs_scan_nz(a->tab, a->len - n1);
    if (res) r->tab[0] |= 1;
  }
  r->sign = 0;
  r->expn = floor_div(a->expn + 1, 2);
  // The root of a value of at least 0.01 is at least 0.1, so the leading digit is already nonzero
  // and no normalisation is needed.
  return bfdec_round(r, prec, flags);
fail:
  bfdec_set_nan(r);
  return BF_ST_NO_MEMORY;
}

// Exact power by squaring from the top bit down: for b = 5 (binary 101) r goes a, a², a⁴, a⁵.
// Nothing is rounded, so the length grows with b. a is read again at each set bit, so r must be a
// different record. With b = 0 the result is 1, even for NaN.
int bfdec_pow_ui(bfdec_t* r, const bfdec_t* a, limb_t b) {
  bf_assert(r != a);
  if (b == 0) return bfdec_set_ui(r, 1);
  int ret = bfdec_set(r, a);
  int n_bits = LIMB_BITS - clz(b);
  for (int i = n_bits - 2; i >= 0; i--) {
    ret |= bfdec_mul(r, r, r, BF_PREC_INF, BF_RNDZ);
    if ((b >> i) & 1) ret |= bfdec_mul(r, r, a, BF_PREC_INF, BF_RNDZ);
  }
  return ret;
}

void bfdec_print_str(const char* str, const bfdec_t* a) {
  printf("%s=", str);
  if (a->expn == BF_EXP_NAN) {
    printf("NaN");
  } else {
    if (a->sign) putchar('-');
    if (a->expn == BF_EXP_ZERO) {
      putchar('0');
    } else if (a->expn == BF_EXP_INF) {
      printf("Inf");
    } else {
      printf("0.");
      // Each limb is padded to 19 digits, as zeros inside the number carry weight: 2.5 prints as
      // 0.2500000000000000000e1.
      for (limb_t i = a->len; i-- > 0;) printf("%0*llu", LIMB_DIGITS, static_cast<unsigned long long>(a->tab[i]));
      printf("e%lld", static_cast<long long>(a->expn));
    }
  }
  printf("\n");
}
