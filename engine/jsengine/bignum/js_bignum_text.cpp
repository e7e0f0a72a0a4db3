// Big floats to and from text in any radix from 2 to 36 (and the decimal
// big floats in radix 10). Power-of-two radices map digits to bit fields;
// other radices gather several digits per limb and change base by divide and
// conquer, with a correctly rounded scaling by a power of the radix.
#include <stdio.h>
#include <string.h>

#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/core/js_cutils.h"

// round(log2(radix)·2^29), radix 2..36
static const uint32_t log2_radix[35] = {
    0x20000000, 0x32b80347, 0x40000000, 0x4a4d3c26, 0x52b80347, 0x59d5d9fd, 0x60000000, 0x6570068e, 0x6a4d3c26,
    0x6eb3a9f0, 0x72b80347, 0x766a008e, 0x79d5d9fd, 0x7d053f6d, 0x80000000, 0x82cc7edf, 0x8570068e, 0x87ef05ae,
    0x8a4d3c26, 0x8c8ddd45, 0x8eb3a9f0, 0x90c10501, 0x92b80347, 0x949a784c, 0x966a008e, 0x982809d6, 0x99d5d9fd,
    0x9b74948f, 0x9d053f6d, 0x9e88c6b3, 0xa0000000, 0xa16bad37, 0xa2cc7edf, 0xa4231623, 0xa570068e,
};

// round(2^63 / log2(radix)), high word first
static const uint32_t inv_log2_radix[35][2] = {
    {0x80000000, 0x00000000}, {0x50c24e60, 0xd4d4f4a7}, {0x40000000, 0x00000000}, {0x372068d2, 0x0a1ee5ca},
    {0x3184648d, 0xb8153e7a}, {0x2d983275, 0x9d5369c4}, {0x2aaaaaaa, 0xaaaaaaab}, {0x28612730, 0x6a6a7a54},
    {0x268826a1, 0x3ef3fde6}, {0x25001383, 0xbac8a744}, {0x23b46706, 0x82c0c709}, {0x229729f1, 0xb2c83ded},
    {0x219e7ffd, 0xa5ad572b}, {0x20c33b88, 0xda7c29ab}, {0x20000000, 0x00000000}, {0x1f50b57e, 0xac5884b3},
    {0x1eb22cc6, 0x8aa6e26f}, {0x1e21e118, 0x0c5daab2}, {0x1d9dcd21, 0x439834e4}, {0x1d244c78, 0x367a0d65},
    {0x1cb40589, 0xac173e0c}, {0x1c4bd95b, 0xa8d72b0d}, {0x1bead768, 0x98f8ce4c}, {0x1b903469, 0x050f72e5},
    {0x1b3b433f, 0x2eb06f15}, {0x1aeb6f75, 0x9c46fc38}, {0x1aa038eb, 0x0e3bfd17}, {0x1a593062, 0xb38d8c56},
    {0x1a15f4c3, 0x2b95a2e6}, {0x19d630dc, 0xcc7ddef9}, {0x19999999, 0x9999999a}, {0x195fec80, 0x8a609431},
    {0x1928ee7b, 0x0b4f22f9}, {0x18f46acf, 0x8c06e318}, {0x18c23246, 0xdc0a9f3d},
};

// digits per limb: floor(64 / log2(radix))
struct digits_table_t {
  // Indexed by radix - 2, like the two tables above. The entry for radix 10 is 19, since 10^19
  // fits in 64 bits and 10^20 does not.
  uint8_t v[35];
};
static constexpr digits_table_t make_digits_table() {
  digits_table_t t{};
  for (int radix = 2; radix <= 36; radix++) {
    int k = 0;
    dlimb_t p = 1;
    // The bound is inclusive, so p can reach exactly 2^64 (radix 2 gets k = 64, radix 16 gets k =
    // 16). That value does not fit a limb, which is why p has the double width.
    while (p * static_cast<dlimb_t>(radix) <= (static_cast<dlimb_t>(1) << 64)) {
      p *= static_cast<dlimb_t>(radix);
      k++;
    }
    t.v[radix - 2] = static_cast<uint8_t>(k);
  }
  return t;
}
static constexpr digits_table_t digits_per_limb_table = make_digits_table();

static inline int digits_per_limb(int radix) { return digits_per_limb_table.v[radix - 2]; }

// The radix raised to the digits-per-limb count, which is the base used for the divide and conquer
// conversions. For radices 2, 4 and 16 the product would wrap to 0; both callers use it for
// radices that are not powers of two, where it fits.
static limb_t get_limb_radix(int radix) {
  limb_t r = 1;
  int k = digits_per_limb(radix);
  for (int i = 0; i < k; i++) r *= static_cast<limb_t>(radix);
  return r;
}

// bits per digit for a power-of-two radix, else 0
static int radix_pow2_bits(int radix) {
  // A power of two has a single bit set, so clearing the lowest bit leaves 0. Radix 16 gives 4,
  // radix 10 gives 0. Callers also use the result as a flag for the bit-field paths.
  if ((radix & (radix - 1)) != 0) return 0;
  return ceil_log2(static_cast<limb_t>(radix));
}

// Returns a1·log2(radix), or a1/log2(radix) when is_inv is set, rounded down or up. It works on
// the magnitude, so the direction is flipped for negative input: -53 with radix 10, inverse,
// rounded down, becomes 53/3.32 = 15.95 rounded up to 16, and the result is -16.
slimb_t bf_mul_log2(slimb_t a1, int radix, int is_inv, int is_ceil1) {
  int is_neg = a1 < 0;
  limb_t a = is_neg ? 0 - static_cast<limb_t>(a1) : static_cast<limb_t>(a1);
  int is_ceil = is_ceil1 ^ is_neg;
  int b = radix_pow2_bits(radix);
  if (b != 0) {
    if (is_inv) {
      if (is_ceil) a += b - 1;
      a = a / b;
    } else {
      a = a * b;
    }
  } else {
    if (is_inv) {
      const uint32_t* tab = inv_log2_radix[radix - 2];
      // Multiplies by the 64-bit table value in two 32-bit halves, which keeps each partial
      // product within 64 bits for magnitudes below 2^32. The shifts by 32 and then 31 remove the
      // 2^63 scale of the table.
      uint64_t t = a * static_cast<uint64_t>(tab[1]);
      t = a * static_cast<uint64_t>(tab[0]) + (t >> 32);
      a = t >> 31;
    } else {
      a = (a * static_cast<uint64_t>(log2_radix[radix - 2])) >> 29;
    }
    // Adds one without testing for a remainder, so for these radices rounding up gives an upper
    // bound and not a strict ceiling: an input of 0 yields 1. Callers use it to size digit counts
    // and precisions, where one extra does no harm.
    a += is_ceil;
  }
  slimb_t r = static_cast<slimb_t>(a);
  return is_neg ? -r : r;
}

// ---- scaling by a power of the radix ---------------------------------------------------------------

// Whether the rounded r is exactly T·radix^expn (e = |expn|). The rounding
// loop works with an approximated power of the radix, so a result that lands
// exactly on a representable value would otherwise be reported inexact. The
// odd part of the radix (at least 3) must be absorbed by the prec bits of r
// (expn > 0) or divide T (expn < 0); beyond that no check is needed.
static bool bf_pow_radix_product_is_exact(const bf_t* r, const bf_t* T, limb_t radix, slimb_t expn, limb_t e,
                                          limb_t prec) {
  if (r->len == 0 || (radix & (radix - 1)) == 0) return false;
  // Also limits the cost of the check. With radix 10, prec 53 and expn 60, 5^60 alone needs 140
  // bits, so no 53-bit result can be exact and the large power is not built.
  if (expn > 0 ? e > prec : e > T->len * LIMB_BITS) return false;
  bf_context_t* s = r->ctx;
  bf_t B, P;
  bf_init(s, &B);
  bf_init(s, &P);
  // Power and product are computed without rounding, since an approximated value would prove
  // nothing. For a negative expn the test is r·radix^e == T, because the quotient T/radix^e may
  // have no finite binary form.
  int ret = bf_pow_ui_ui(&B, radix, e, BF_PREC_INF, BF_RNDZ);
  if (expn > 0)
    ret |= bf_mul(&P, T, &B, BF_PREC_INF, BF_RNDZ | BF_FLAG_WIDE_EXP);
  else
    ret |= bf_mul(&P, r, &B, BF_PREC_INF, BF_RNDZ | BF_FLAG_WIDE_EXP);
  // When memory runs out or the product overflows the answer is false, so the caller keeps its
  // inexact flag.
  bool exact = !(ret & (BF_ST_NO_MEMORY | BF_ST_OVERFLOW)) && bf_cmp_eq(&P, expn > 0 ? r : T);
  bf_delete(&B);
  bf_delete(&P);
  return exact;
}

// Sets r to T·radix^expn rounded to prec bits. It computes with guard bits and retries with more
// until the rounding is certain. r must not be the same object as T: every pass overwrites r and
// reads T again, and the exactness test at the end compares the two.
int bf_mul_pow_radix(bf_t* r, const bf_t* T, limb_t radix, slimb_t expn, limb_t prec, bf_flags_t flags) {
  bf_context_t* s = r->ctx;
  if (T->len == 0) return bf_set(r, T);
  if (expn == 0) {
    int ret = bf_set(r, T);
    return ret | bf_round(r, prec, flags);
  }
  limb_t e = expn < 0 ? 0 - static_cast<limb_t>(expn) : static_cast<limb_t>(expn);
  bf_t B_s, *B = &B_s;
  bf_init(s, B);
  int ret;
  // With infinite precision a positive power gives the exact product. A quotient may never
  // terminate, so it is rounded to nearest at the size of T's own limbs.
  if (prec == BF_PREC_INF) {
    ret = bf_pow_ui_ui(B, radix, e, BF_PREC_INF, BF_RNDZ);
    if (expn < 0)
      ret |= bf_div(r, T, B, T->len * LIMB_BITS, BF_RNDN);
    else
      ret |= bf_mul(r, T, B, BF_PREC_INF, BF_RNDZ);
  } else {
    int rnd_mode = flags & BF_RND_MASK;
    limb_t extra = 16;
    for (;;) {
      // prec1 is the number of result bits taken as correct. The power is built by repeated
      // multiplication whose errors add up, so the work is done with a margin that grows with
      // log2(e). For prec 53 and e = 20 this gives prec1 = 69 and prec2 = 69 + 2·5 + 1 = 80.
      limb_t prec1 = prec + extra;
      limb_t prec2 = prec1 + 2 * ceil_log2(e) + 1;
      ret = bf_pow_ui_ui(B, radix, e, prec2, BF_RNDN | BF_FLAG_WIDE_EXP);
      if (bf_is_nan(B)) {
        ret = BF_ST_NO_MEMORY;
        bf_set_nan(r);
        break;
      }
      if (B->expn == BF_EXP_INF) {
        // beyond every exponent range: the result overflows or underflows
        if (expn > 0) {
          ret = bf_set_overflow(r, T->sign, prec, flags);
        } else {
          ret = bf_set(r, T);
          // Keeps the sign and mantissa of T and replaces the exponent by a hugely negative one,
          // so that bf_round produces the underflow result that fits the flags and the rounding
          // mode.
          if (r->len) r->expn = -(static_cast<slimb_t>(1) << 40);
          ret |= bf_round(r, prec, flags);
        }
        break;
      }
      if (expn < 0)
        ret |= bf_div(r, T, B, prec2, BF_RNDN | BF_FLAG_WIDE_EXP);
      else
        ret |= bf_mul(r, T, B, prec2, BF_RNDN | BF_FLAG_WIDE_EXP);
      if (ret & BF_ST_NO_MEMORY) break;
      // An inexact value is accepted when its prec1 good bits already decide how it rounds to prec
      // bits. If it lies too close to a rounding boundary, the loop runs again with 24, 36, 54...
      // guard bits.
      if (!(ret & BF_ST_INEXACT) || bf_is_roundable(r, static_cast<slimb_t>(prec), static_cast<bf_rnd_t>(rnd_mode),
                                                    static_cast<slimb_t>(prec1))) {
        // bf_round sees just the approximated value and may find nothing to round off, so the
        // inexact flag of the earlier steps has to be merged in.
        ret = bf_round(r, prec, flags) | (ret & BF_ST_INEXACT);
        break;
      }
      extra += extra / 2;
    }
    if ((ret & BF_ST_INEXACT) && !(ret & (BF_ST_NO_MEMORY | BF_ST_OVERFLOW | BF_ST_UNDERFLOW)) &&
        bf_pow_radix_product_is_exact(r, T, radix, expn, e, prec))
      ret &= ~BF_ST_INEXACT;
  }
  bf_delete(B);
  return ret;
}

// ---- base change of integers -----------------------------------------------------------------------

static int bf_integer_from_radix_rec(bf_t* r, const limb_t* tab, limb_t n, int level, limb_t n0, limb_t radix,
                                     bf_t* pow_tab) {
  // Computes the sum of tab[i]·radix^i, lowest limb first, as high part · radix^n1 + low part.
  // Here radix is a whole limb's base. At n == 1 the limb is the value itself.
  if (n == 1) return bf_set_ui(r, tab[0]);
  // The split is derived from the total n0 and the level, not from n, so that nodes on one level
  // can share the power in pow_tab[level]. For n0 = 5 the low part has 3 limbs at level 0 and 1
  // limb at levels 1 and 2. Changing this formula for single nodes would make the cached power
  // wrong for them.
  limb_t n1 = ((2 * n0 >> (level + 1)) + 1) / 2;
  if (n1 >= n) n1 = n - 1;
  if (n1 == 0) n1 = 1;
  bf_t* B = &pow_tab[level];
  int ret = 0;
  // An empty entry means the power has not been computed yet. The first node that reaches the
  // level fills it in.
  if (B->len == 0) ret |= bf_pow_ui_ui(B, radix, n1, BF_PREC_INF, BF_RNDZ);
  bf_t T;
  bf_init(r->ctx, &T);
  // The high part goes into a temporary, so r stays free for the low part until the final
  // addition.
  ret |= bf_integer_from_radix_rec(&T, tab + n1, n - n1, level + 1, n0, radix, pow_tab);
  ret |= bf_mul(&T, &T, B, BF_PREC_INF, BF_RNDZ);
  ret |= bf_integer_from_radix_rec(r, tab, n1, level + 1, n0, radix, pow_tab);
  ret |= bf_add(r, &T, r, BF_PREC_INF, BF_RNDZ);
  bf_delete(&T);
  return ret;
}

// Wrapper that owns the table of powers for one conversion. Returns -1 when memory runs out and 0
// otherwise; other status bits are dropped. The result is non-negative, so the caller sets the
// sign.
static int bf_integer_from_radix(bf_t* r, const limb_t* tab, limb_t n, limb_t radix) {
  bf_context_t* s = r->ctx;
  if (n == 0) {
    bf_set_zero(r, 0);
    return 0;
  }
  // One entry per recursion level, plus spare ones: 5 entries for n = 5. All are initialized
  // before the recursion, which takes len == 0 as "not computed", and all are deleted afterwards,
  // used or not.
  int pow_tab_len = ceil_log2(n) + 2;
  bf_t* pow_tab = static_cast<bf_t*>(bf_malloc(s, sizeof(bf_t) * pow_tab_len));
  if (!pow_tab) return -1;
  for (int i = 0; i < pow_tab_len; i++) bf_init(s, &pow_tab[i]);
  int ret = bf_integer_from_radix_rec(r, tab, n, 0, n, radix, pow_tab);
  for (int i = 0; i < pow_tab_len; i++) bf_delete(&pow_tab[i]);
  bf_free(s, pow_tab);
  return (ret & BF_ST_NO_MEMORY) ? -1 : 0;
}

// The integer part of a (below 2^128) as two limbs.
static dlimb_t bf_get_integer128(const bf_t* a) {
  // The sign is ignored, and magnitudes below 1 give 0.
  if (a->len == 0 || a->expn <= 0) return 0;
  // The mantissa is a fraction aligned to the top of the array, so the units bit sits expn bits
  // below the top. The value 5 in one limb has expn 3 and pos = 61, and reading from there gives
  // 5. The masks below clear what lies above the integer's top bit.
  slimb_t pos = static_cast<slimb_t>(a->len * LIMB_BITS) - a->expn;
  limb_t lo = get_bits(a->tab, a->len, pos);
  limb_t hi = get_bits(a->tab, a->len, pos + LIMB_BITS);
  if (a->expn <= LIMB_BITS) hi = 0;
  if (a->expn < LIMB_BITS)
    lo &= (static_cast<limb_t>(1) << a->expn) - 1;
  else if (a->expn < 2 * LIMB_BITS)
    hi &= (static_cast<limb_t>(1) << (a->expn - LIMB_BITS)) - 1;
  return (static_cast<dlimb_t>(hi) << LIMB_BITS) | lo;
}

// Writes a as n limbs in base radixl, lowest first, padded with zero limbs. It needs 0 <= a <
// radixl^n. Each level splits a into quotient and remainder by radixl^n1; the division is a
// multiplication by a cached inverse followed by a correction.
static int bf_integer_to_radix_rec(bf_t* pow_tab, limb_t* out, const bf_t* a, limb_t n, int level, limb_t n0,
                                   limb_t radixl, unsigned int radixl_bits) {
  bf_assert(n >= 1);
  if (n == 1) {
    out[0] = static_cast<limb_t>(bf_get_integer128(a));
    return 0;
  }
  // Two limbs in base radixl stay below 2^128, so one native division finishes the work without
  // any big float.
  if (n == 2) {
    dlimb_t t = bf_get_integer128(a);
    out[0] = static_cast<limb_t>(t % radixl);
    out[1] = static_cast<limb_t>(t / radixl);
    return 0;
  }
  bf_context_t* s = a->ctx;
  limb_t n1 = ((2 * n0 >> (level + 1)) + 1) / 2;
  if (n1 >= n) n1 = n - 1;
  if (n1 == 0) n1 = 1;
  limb_t n2 = n - n1;
  // Each level owns a pair of entries: the exact power and its rounded inverse. They are filled
  // together, so testing B alone is enough.
  bf_t* B = &pow_tab[2 * level];
  bf_t* B_inv = &pow_tab[2 * level + 1];
  int ret = 0;
  if (B->len == 0) {
    ret = bf_pow_ui_ui(B, radixl, n1, BF_PREC_INF, BF_RNDZ);
    bf_t one;
    bf_init(s, &one);
    bf_set_ui(&one, 1);
    // The inverse is rounded, so Q below is an estimate. A less precise inverse would cost more
    // correction steps, not a wrong answer, because R is computed from the exact B.
    ret |= bf_div(B_inv, &one, B, (n1 + 1) * radixl_bits + 2, BF_RNDN);
    bf_delete(&one);
  }
  bf_t Q_s, *Q = &Q_s, R_s, *R = &R_s;
  bf_init(s, Q);
  bf_init(s, R);
  ret |= bf_mul(Q, a, B_inv, n2 * radixl_bits, BF_RNDN);
  ret |= bf_rint(Q, BF_RNDZ);
  ret |= bf_mul(R, Q, B, BF_PREC_INF, BF_RNDZ);
  ret |= bf_sub(R, a, R, BF_PREC_INF, BF_RNDZ);
  if (ret & BF_ST_NO_MEMORY) goto fail;
  // the quotient estimate may be off by a little in either direction
  while (R->sign && R->len != 0) {
    ret |= bf_add(R, R, B, BF_PREC_INF, BF_RNDZ);
    ret |= bf_add_si(Q, Q, -1, BF_PREC_INF, BF_RNDZ);
    if (ret & BF_ST_NO_MEMORY) goto fail;
  }
  while (bf_cmpu(R, B) >= 0) {
    ret |= bf_sub(R, R, B, BF_PREC_INF, BF_RNDZ);
    ret |= bf_add_si(Q, Q, 1, BF_PREC_INF, BF_RNDZ);
    if (ret & BF_ST_NO_MEMORY) goto fail;
  }
  // Now 0 <= R < B, so the remainder fits in the low n1 limbs and the quotient takes the n2 limbs
  // above them.
  if (bf_integer_to_radix_rec(pow_tab, out + n1, Q, n2, level + 1, n0, radixl, radixl_bits) ||
      bf_integer_to_radix_rec(pow_tab, out, R, n1, level + 1, n0, radixl, radixl_bits))
    goto fail;
  bf_delete(Q);
  bf_delete(R);
  return 0;
fail:
  bf_delete(Q);
  bf_delete(R);
  return -1;
}

// The caller must have resized r to the number of limbs it wants: r->len is an input. The result
// is a plain array of base-radixl limbs in r->tab, not a normalized number, and its top limbs may
// be zero.
static int bf_integer_to_radix(bf_t* r, const bf_t* a, limb_t radixl) {
  bf_context_t* s = r->ctx;
  limb_t r_len = r->len;
  int pow_tab_len = 2 * (ceil_log2(r_len) + 2);
  bf_t* pow_tab = static_cast<bf_t*>(bf_malloc(s, sizeof(bf_t) * pow_tab_len));
  if (!pow_tab) return -1;
  for (int i = 0; i < pow_tab_len; i++) bf_init(s, &pow_tab[i]);
  unsigned int radixl_bits = LIMB_BITS - clz(radixl);
  int ret = bf_integer_to_radix_rec(pow_tab, r->tab, a, r_len, 0, r_len, radixl, radixl_bits);
  for (int i = 0; i < pow_tab_len; i++) bf_delete(&pow_tab[i]);
  bf_free(s, pow_tab);
  return ret;
}

// Finds an integer r of P digits and an exponent E with a ≈ r·radix^(E-P). For a = 1234, radix 10
// and P = 2 it gives E = 4 and r = 12. With is_fixed_exponent, *pE is taken as given and r may
// have fewer digits, or be 0. a must be positive or zero.
static int bf_convert_to_radix(bf_t* r, slimb_t* pE, const bf_t* a, int radix, limb_t P, bf_rnd_t rnd_mode,
                               bool is_fixed_exponent) {
  bf_context_t* s = r->ctx;
  if (a->expn == BF_EXP_ZERO) {
    bf_set_zero(r, 0);
    if (!is_fixed_exponent) *pE = 0;
    return 0;
  }
  // a->expn - 1 is floor(log2(a)), and rounding down makes E a lower estimate. For a = 15 it gives
  // E = 1; with P = 2 that yields r = 150, which has three digits, so the check at the end moves
  // on to E = 2 and r = 15.
  slimb_t E = is_fixed_exponent ? *pE : 1 + bf_mul_log2(a->expn - 1, radix, 1, 0);
  bf_t B_s, *B = &B_s;
  bf_init(s, B);
  for (;;) {
    slimb_t d = static_cast<slimb_t>(P) - E;
    limb_t e = d < 0 ? 0 - static_cast<limb_t>(d) : static_cast<limb_t>(d);
    limb_t p0 = static_cast<limb_t>(bf_mul_log2(static_cast<slimb_t>(P), radix, 0, 1));
    limb_t extra = 16;
    for (;;) {
      limb_t prec = p0 + extra;
      limb_t prec2 = prec + 2 * ceil_log2(e) + 1;
      int ret = bf_pow_ui_ui(r, radix, e, prec2, BF_RNDN | BF_FLAG_WIDE_EXP);
      if (d < 0)
        ret |= bf_div(r, a, r, prec2, BF_RNDN | BF_FLAG_WIDE_EXP);
      else
        ret |= bf_mul(r, r, a, prec2, BF_RNDN | BF_FLAG_WIDE_EXP);
      if (ret & BF_ST_NO_MEMORY) {
        bf_delete(B);
        return BF_ST_NO_MEMORY;
      }
      // r->expn is the number of bits before the point, so this asks whether the rounding to an
      // integer is already certain. An exact or non-finite r needs no further pass.
      if (!(ret & BF_ST_INEXACT) || !bf_is_finite(r) ||
          bf_is_roundable(r, r->expn, rnd_mode, static_cast<slimb_t>(prec)))
        break;
      extra += extra / 2;
    }
    bf_rint(r, rnd_mode);
    if (is_fixed_exponent) break;
    // one digit too many: the estimate of E was one too low
    if (bf_pow_ui_ui(B, radix, P, BF_PREC_INF, BF_RNDZ) & BF_ST_NO_MEMORY) {
      bf_delete(B);
      return BF_ST_NO_MEMORY;
    }
    if (bf_cmpu(r, B) < 0) break;
    E++;
  }
  bf_delete(B);
  *pE = E;
  return 0;
}

// ---- text output -----------------------------------------------------------------------------------

static void* bf_dbuf_realloc(void* opaque, void* ptr, size_t size) {
  // Sends the buffer's growth to the context's allocator. The finished string is handed to the
  // caller from this memory, so it has to be released through the same context.
  return bf_realloc(static_cast<bf_context_t*>(opaque), ptr, size);
}

static const char digit_chars[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Appends the digits of one group (exactly k of them, leading zeros
// included) from position `skip`, with a '.' before digit number dot_pos.
static void output_digit_group(DynBuf* s, const char* buf, int k, int skip, limb_t* pcount, limb_t n_digits,
                               limb_t dot_pos) {
  // The count runs on across groups, so the point can fall anywhere in a group. The loop ends at
  // n_digits before the point test, which is why dot_pos == n_digits prints no point.
  for (int j = skip; j < k && *pcount < n_digits; j++) {
    if (*pcount == dot_pos) dbuf_putc(s, '.');
    dbuf_putc(s, static_cast<uint8_t>(buf[j]));
    (*pcount)++;
  }
}

// Writes exactly k digits, filled from the right, with no terminator: 42 in radix 10 with k = 5
// becomes 00042. The zeros matter, because inner groups of a long number must keep their full
// width.
static void limb_to_digits(char* buf, limb_t v, int radix, int k, int radix_bits) {
  if (radix_bits) {
    limb_t mask = (static_cast<limb_t>(1) << radix_bits) - 1;
    for (int j = k - 1; j >= 0; j--) {
      buf[j] = digit_chars[v & mask];
      v >>= radix_bits;
    }
  } else if (radix == 10) {
    for (int j = k - 1; j >= 0; j--) {
      buf[j] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
  } else {
    for (int j = k - 1; j >= 0; j--) {
      buf[j] = digit_chars[v % radix];
      v /= radix;
    }
  }
}

// Writes n_digits digits of a (most significant first) with a '.' before
// digit number dot_pos (none when dot_pos >= n_digits).
static void bf_output_digits(DynBuf* s, const bf_t* a, int radix, limb_t n_digits, limb_t dot_pos, bool is_dec) {
  // Radix 2 needs the most room, with 64 digits in a group.
  char buf[LIMB_BITS + 1];
  limb_t count = 0;
  int radix_bits = radix_pow2_bits(radix);
  if (is_dec) {
    int k = LIMB_DIGITS;
    for (limb_t i = 0; count < n_digits; i++) {
      // Below the lowest stored limb zeros are supplied, so more digits may be requested than the
      // record holds.
      limb_t v = i < a->len ? a->tab[a->len - 1 - i] : 0;
      limb_to_digits(buf, v, 10, k, 0);
      output_digit_group(s, buf, k, 0, &count, n_digits, dot_pos);
    }
  } else if (radix_bits == 0) {
    int k = digits_per_limb(radix);
    limb_t radixl = get_limb_radix(radix);
    // Rounds up to whole limbs; the unused digit places are leading zeros of the top limb. For
    // radix 10 and 20 digits, n = 2 and skip = 18, so the top limb prints one digit and the next
    // one 19. a must be an integer below radix^n_digits.
    limb_t n = (n_digits + k - 1) / k;
    bf_t r_s, *r = &r_s;
    bf_init(a->ctx, r);
    if (bf_resize(r, n)) {
      // There is no return value: a failure sets the buffer's error flag, which bf_ftoa_core tests
      // once at the end.
      s->error = 1;
      return;
    }
    if (bf_integer_to_radix(r, a, radixl)) {
      s->error = 1;
      bf_delete(r);
      return;
    }
    int skip = static_cast<int>(n * k - n_digits);
    for (limb_t i = n; i-- > 0;) {
      limb_to_digits(buf, r->tab[i], radix, k, 0);
      output_digit_group(s, buf, k, skip, &count, n_digits, dot_pos);
      skip = 0;
    }
    bf_delete(r);
  } else {
    int k = LIMB_BITS / radix_bits;
    // Radix 8 puts 21 digits in 63 bits, so a group can be narrower than a limb and the extra bit
    // is masked off below.
    int group_bits = k * radix_bits;
    slimb_t pos = 0;
    // Digits must line up with the radix point, so the first one may need zero bits in front. 31
    // in radix 16 has expn 5, and smod(-5, 4) = 3 zero bits make the groups 0001 and 1111, printed
    // as 1f. The loop relies on get_bits giving zeros outside the array.
    if (a->len != 0) pos = static_cast<slimb_t>(a->len * LIMB_BITS) + static_cast<slimb_t>(smod(-a->expn, radix_bits));
    while (count < n_digits) {
      pos -= group_bits;
      limb_t v = a->len != 0 ? get_bits(a->tab, a->len, pos) : 0;
      if (group_bits < LIMB_BITS) v &= (static_cast<limb_t>(1) << group_bits) - 1;
      limb_to_digits(buf, v, radix, k, radix_bits);
      output_digit_group(s, buf, k, 0, &count, n_digits, dot_pos);
    }
  }
}

// The number of significant decimal digits of a decimal record, trailing
// zeros excluded (at least 1).
static limb_t bfdec_significant_digits(const bfdec_t* a) {
  // Starts from the full digit capacity and walks up from the lowest limb, taking off whole zero
  // limbs and then the zeros at the end of the first nonzero one.
  limb_t n = a->len * LIMB_DIGITS;
  for (limb_t i = 0; i < a->len; i++) {
    limb_t v = a->tab[i];
    if (v == 0) {
      n -= LIMB_DIGITS;
      continue;
    }
    while (v % 10 == 0) {
      v /= 10;
      n--;
    }
    break;
  }
  return n == 0 ? 1 : n;
}

// Returns a string the caller must free, or nullptr with *plen = 0 when memory runs out. The
// meaning of prec depends on the format: digits after the point for BF_FMT_FRAC, significant
// digits for BF_FMT_FIXED, and otherwise, in radices that are not powers of two, the precision of
// the number in bits.
static char* bf_ftoa_core(size_t* plen, const bf_t* a2, int radix, limb_t prec, bf_flags_t flags, bool is_dec) {
  bf_context_t* ctx = a2->ctx;
  DynBuf s_s, *s = &s_s;
  dbuf_init2(s, ctx, bf_dbuf_realloc);
  int radix_bits = radix_pow2_bits(radix);
  int rnd_mode = flags & BF_RND_MASK;
  // The digits are produced from the magnitude: rounding a negative value
  // down (toward -inf) makes its magnitude larger, and up makes it smaller.
  if (a2->sign && rnd_mode == BF_RNDD)
    rnd_mode = BF_RNDU;
  else if (a2->sign && rnd_mode == BF_RNDU)
    rnd_mode = BF_RNDD;
  int fmt = flags & BF_FTOA_FORMAT_MASK;
  bf_t a_s, *a = &a_s;
  bf_init(ctx, a);
  if (a2->expn == BF_EXP_NAN) {
    dbuf_putstr(s, "NaN");
  } else {
    // The sign is written here, even for zero and infinity, and the working copies below have
    // theirs cleared.
    if (a2->sign) dbuf_putc(s, '-');
    if (a2->expn == BF_EXP_INF) {
      dbuf_putstr(s, (flags & BF_FMT_JS_STYLE) ? "Infinity" : "Inf");
    } else {
      const char* prefix = nullptr;
      if (flags & BF_FMT_ADD_PREFIX) {
        if (radix == 16)
          prefix = "0x";
        else if (radix == 8)
          prefix = "0o";
        else if (radix == 2)
          prefix = "0b";
      }
      if (fmt == BF_FMT_FRAC) {
        slimb_t n;
        if (is_dec || radix_bits != 0) {
          if (bf_set(a, a2)) goto fail;
          a->sign = 0;
          if (is_dec) {
            // With BF_FLAG_POINT_PREC, prec counts from the radix point and not from the first
            // significant digit.
            bfdec_round(a, prec, rnd_mode | BF_FLAG_POINT_PREC);
            n = a->expn;
          } else {
            bf_round(a, prec * radix_bits, rnd_mode | BF_FLAG_POINT_PREC);
            n = ceil_div(a->expn, radix_bits);
          }
          if (prefix) dbuf_putstr(s, prefix);
          // Tested after the rounding, because a small nonzero value can become zero: 0.001 with
          // prec 2 prints as 0.00.
          if (a->expn == BF_EXP_ZERO) {
            dbuf_putstr(s, "0");
            if (prec > 0) {
              dbuf_putstr(s, ".");
              for (limb_t i = 0; i < prec; i++) dbuf_putc(s, '0');
            }
          } else {
            // n is the number of digits before the point. The decimal 0.05 with prec 3 has n = -1
            // and n_digits = 2: "0.", one zero, then "50".
            slimb_t n_digits = static_cast<slimb_t>(prec) + n;
            if (n <= 0) {
              dbuf_putstr(s, "0.");
              for (slimb_t i = 0; i < -n; i++) dbuf_putc(s, '0');
              if (n_digits > 0) bf_output_digits(s, a, radix, n_digits, n_digits, is_dec);
            } else {
              bf_output_digits(s, a, radix, n_digits, n, is_dec);
            }
          }
        } else {
          bf_t a1;
          // A working copy made to clear the sign. It is only read and never deleted, since the
          // limbs belong to a2.
          bf_memcpy(&a1, a2);
          a1.sign = 0;
          slimb_t e = a1.expn == BF_EXP_ZERO ? 0 : a1.expn;
          // An upper estimate of the digits before the point, with room for a carry such as 9.996
          // to 10.00. The exponent is fixed so that exactly prec digits follow the point. 5 with
          // prec 2 gives n = 2 and the text 05.00; the leading zero is removed below.
          n = 1 + bf_mul_log2(e > 0 ? e : 0, radix, 1, 1);
          limb_t n_digits = prec + n;
          if (bf_convert_to_radix(a, &n, &a1, radix, n_digits, static_cast<bf_rnd_t>(rnd_mode), true)) goto fail;
          size_t start = s->size;
          bf_output_digits(s, a, radix, n_digits, n, false);
          // drop the extra leading zeros, keeping one before '.' or the end
          size_t pos = start;
          while (pos + 1 < s->size && s->buf[pos] == '0' && s->buf[pos + 1] != '.') pos++;
          if (pos > start && !s->error) {
            memmove(s->buf + start, s->buf + pos, s->size - pos);
            s->size -= pos - start;
          }
        }
      } else {
        // n_digits is how many digits are printed, n where the point falls (the value is
        // 0.ddd·radix^n), and n_max the largest n still written without an exponent.
        limb_t n_digits = 0, n_max = 0;
        slimb_t n = 0;
        if (is_dec) {
          if (bf_set(a, a2)) goto fail;
          a->sign = 0;
          if (fmt == BF_FMT_FIXED) {
            n_digits = prec;
            n_max = n_digits;
            bfdec_round(a, prec, rnd_mode);
          } else {
            n_digits = bfdec_significant_digits(a);
            n_max = n_digits + 4;
          }
          n = a->expn;
        } else if (radix_bits != 0) {
          if (bf_set(a, a2)) goto fail;
          a->sign = 0;
          if (fmt == BF_FMT_FIXED) {
            n_digits = prec;
            n_max = n_digits;
            if (a->len != 0) {
              // The first digit can start with zero bits that hold no precision. In radix 16 with
              // prec 2 and expn 5, 8 - 3 = 5 bits are kept. The rounding may raise expn, so n is
              // computed after it.
              slimb_t prec_bits =
                  static_cast<slimb_t>(prec * radix_bits) - static_cast<slimb_t>(smod(-a->expn, radix_bits));
              bf_round(a, static_cast<limb_t>(prec_bits > 0 ? prec_bits : 0), rnd_mode);
            }
          } else if (a->len == 0) {
            n_digits = 1;
            n_max = n_digits + 4;
          } else {
            limb_t pos = a->len * LIMB_BITS + smod(-a->expn, radix_bits);
            n_digits = static_cast<limb_t>(ceil_div(static_cast<slimb_t>(pos), radix_bits));
            // drop the trailing zero digits
            while (n_digits > 1) {
              // The lowest bit of the last digit still counted. It can be negative when that digit
              // reaches below the stored limbs.
              slimb_t bit = static_cast<slimb_t>(pos) - static_cast<slimb_t>(n_digits * radix_bits);
              limb_t v = get_bits(a->tab, a->len, bit) & ((static_cast<limb_t>(1) << radix_bits) - 1);
              if (v != 0) break;
              n_digits--;
            }
            n_max = n_digits + 4;
          }
          n = a->len != 0 ? ceil_div(a->expn, radix_bits) : 0;
        } else {
          bf_t a1;
          bf_memcpy(&a1, a2);
          a1.sign = 0;
          if (fmt == BF_FMT_FIXED) {
            n_digits = prec;
            n_max = n_digits;
          } else {
            bf_assert(prec != BF_PREC_INF);
            // Enough digits to tell apart any two numbers of prec bits: for 53 bits and radix 10
            // this is 1 + 16 = 17. n_max becomes 21 and is set before the search below, so the
            // choice of notation does not depend on how short the digits turn out.
            n_digits = 1 + bf_mul_log2(static_cast<slimb_t>(prec), radix, 1, 1);
            n_max = n_digits + 4;
            if (fmt == BF_FMT_FREE_MIN && a1.expn != BF_EXP_ZERO) {
              // the fewest digits that read back as the same number
              bf_t b_s, *b = &b_s;
              bf_init(ctx, b);
              limb_t lo = 1, hi = n_digits;
              // Binary search that keeps hi as a count known to be enough. It takes for granted
              // that if some number of digits reads back correctly, more digits do too.
              while (lo < hi) {
                limb_t mid = (lo + hi) / 2;
                if (bf_convert_to_radix(a, &n, &a1, radix, mid, static_cast<bf_rnd_t>(rnd_mode), false)) {
                  bf_delete(b);
                  goto fail;
                }
                // Reads the candidate back: a holds mid digits as an integer, so its scale is
                // radix^(n - mid). The comparison can succeed only when the input already fits in
                // prec bits.
                bf_mul_pow_radix(b, a, radix, n - static_cast<slimb_t>(mid), prec, flags & ~BF_RND_MASK);
                if (bf_cmpu(b, &a1) == 0)
                  hi = mid;
                else
                  lo = mid + 1;
              }
              bf_delete(b);
              n_digits = hi;
            }
          }
          // Needed after the search as well, because a and n hold the last candidate tried, which
          // may not be the one chosen.
          if (bf_convert_to_radix(a, &n, &a1, radix, n_digits, static_cast<bf_rnd_t>(rnd_mode), false)) goto fail;
        }
        bool is_zero = a->expn == BF_EXP_ZERO;
        if (!is_zero || fmt == BF_FMT_FIXED || (flags & BF_FMT_FORCE_EXP)) {
          if (prefix) dbuf_putstr(s, prefix);
          // Zero counts as having one digit before the point, so BF_FMT_FIXED with prec 3 prints
          // 0.00.
          if (is_zero) n = 1;
          // In radix 10, 0.000001 has n = -5 and stays positional, while 0.0000001 has n = -6 and
          // gets an exponent. At the other end, with n_max = 21, 10^21 has n = 22 and gets one
          // too.
          if ((flags & BF_FMT_FORCE_EXP) || n <= -6 || n > static_cast<slimb_t>(n_max)) {
            bf_output_digits(s, a, radix, n_digits, 1, is_dec);
            if (radix_bits != 0 && radix <= 16) {
              // The number after 'p' counts powers of two, hence the factor radix_bits. The other
              // two markers count powers of the radix.
              dbuf_printf(s, (flags & BF_FMT_JS_STYLE) ? "p%+lld" : "p%lld",
                          static_cast<long long>((n - 1) * radix_bits));
            } else {
              char c = radix <= 10 ? 'e' : '@';
              dbuf_printf(s, (flags & BF_FMT_JS_STYLE) ? "%c%+lld" : "%c%lld", c, static_cast<long long>(n - 1));
            }
          } else if (n <= 0) {
            dbuf_putstr(s, "0.");
            for (slimb_t i = 0; i < -n; i++) dbuf_putc(s, '0');
            bf_output_digits(s, a, radix, n_digits, n_digits, is_dec);
          } else if (static_cast<limb_t>(n) < n_digits) {
            bf_output_digits(s, a, radix, n_digits, n, is_dec);
          } else {
            // An integer with fewer digits than places: digits 12 with n = 4 print as 1200.
            bf_output_digits(s, a, radix, n_digits, n_digits, is_dec);
            for (limb_t i = n_digits; i < static_cast<limb_t>(n); i++) dbuf_putc(s, '0');
          }
        } else {
          dbuf_putstr(s, "0");
        }
      }
    }
  }
  bf_delete(a);
  dbuf_putc(s, '\0');
  // Appends are not checked one by one; the buffer's error flag covers them all, including
  // failures in bf_output_digits.
  if (dbuf_error(s)) goto fail1;
  if (plen) *plen = s->size - 1;
  return reinterpret_cast<char*>(s->buf);
fail:
  bf_delete(a);
fail1:
  dbuf_free(s);
  if (plen) *plen = 0;
  return nullptr;
}

char* bf_ftoa(size_t* plen, const bf_t* a, int radix, limb_t prec, bf_flags_t flags) {
  return bf_ftoa_core(plen, a, radix, prec, flags, false);
}

char* bfdec_ftoa(size_t* plen, const bfdec_t* a, limb_t prec, bf_flags_t flags) {
  return bf_ftoa_core(plen, a, 10, prec, flags, true);
}

// ---- text input ------------------------------------------------------------------------------------

static inline int to_digit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  // 36 is not below any radix, so the single test d >= radix rejects both foreign characters and
  // digits too large for the radix.
  return 36;
}

// word must be in lower case. The terminator of p matches no letter, so the scan stops at the end
// of a short text. Only a prefix is tested: of "infinity", the caller consumes "inf".
static bool strstart_nocase(const char* p, const char* word) {
  for (; *word; word++, p++) {
    int c = static_cast<unsigned char>(*p);
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (c != *word) return false;
  }
  return true;
}

// Stores one limb below the ones already stored (the array grows at the
// bottom, moving the stored limbs to the top).
static int bf_add_limb(bf_t* a, slimb_t* ppos, limb_t v) {
  // Digits arrive highest first while limbs are stored lowest first, so *ppos counts the free
  // slots at the bottom. When none is left the array grows by about half: 4 limbs become 6, the
  // old ones move up by 2, and the new limb goes to slot 1. This keeps the total copying
  // proportional to the length.
  slimb_t pos = *ppos;
  if (pos == 0) {
    limb_t old_len = a->len;
    limb_t new_len = old_len + 1;
    if (old_len * 3 / 2 > new_len) new_len = old_len * 3 / 2;
    if (bf_resize(a, new_len)) return -1;
    pos = static_cast<slimb_t>(new_len - old_len);
    memmove(a->tab + pos, a->tab, old_len * sizeof(limb_t));
  }
  a->tab[--pos] = v;
  *ppos = pos;
  return 0;
}

// Parses as much of str as forms a number and stores where it stopped in *pnext. Text that is no
// number gives NaN with status 0, so callers must look at the value and not just the status. Radix
// 0 means 10 unless a prefix selects another.
static int bf_atof_core(bf_t* r, slimb_t* pexponent, const char* str, const char** pnext, int radix, limb_t prec,
                        bf_flags_t flags, bool is_dec) {
  const char* p = str;
  int ret = 0;
  *pexponent = 0;
  bf_t tmp_s, *a = nullptr;
  int is_neg = 0;
  // Tested before the sign, so a signed "nan" does not match. Above radix 16 the words are left
  // alone, since their letters can be digits there (i is 18, n is 23).
  if (!(flags & BF_PARSE_NO_NAN_INF) && radix <= 16 && strstart_nocase(p, "nan")) {
    bf_set_nan(r);
    p += 3;
    goto done;
  }
  if (p[0] == '+') {
    p++;
  } else if (p[0] == '-') {
    is_neg = 1;
    p++;
  }
  {
    const char* p_start = p;
    if (p[0] == '0') {
      bool has_prefix = false;
      if ((p[1] == 'x' || p[1] == 'X') && (radix == 0 || radix == 16) && !(flags & BF_PARSE_NO_HEX)) {
        radix = 16;
        has_prefix = true;
      } else if ((p[1] == 'o' || p[1] == 'O') && radix == 0 && (flags & BF_PARSE_BIN_OCT)) {
        radix = 8;
        has_prefix = true;
      } else if ((p[1] == 'b' || p[1] == 'B') && radix == 0 && (flags & BF_PARSE_BIN_OCT)) {
        radix = 2;
        has_prefix = true;
      }
      if (has_prefix) {
        p += 2;
        // A prefix must be followed directly by a digit, so "0x" and "0x.8" both give NaN.
        if (to_digit(static_cast<unsigned char>(*p)) >= radix) {
          bf_set_nan(r);
          goto done;
        }
      }
    } else if (!(flags & BF_PARSE_NO_NAN_INF) && radix <= 16 && strstart_nocase(p, "inf")) {
      bf_set_inf(r, is_neg);
      p += 3;
      goto done;
    }
    if (radix == 0) radix = 10;
    if (is_dec) bf_assert(radix == 10);
    int radix_bits = radix_pow2_bits(radix);
    int k = is_dec ? LIMB_DIGITS : digits_per_limb(radix);
    // Decimal records and power-of-two radices build their limbs directly in r. The other radices
    // need a base change first, so they collect limbs in a temporary, which every exit below has
    // to delete.
    if (is_dec || radix_bits != 0) {
      a = r;
    } else {
      a = &tmp_s;
      bf_init(r->ctx, a);
    }
    bf_resize(a, 0);
    slimb_t pos = 0;  // slot of the last stored limb
    limb_t cur_limb = 0;
    int cur_free = LIMB_BITS;  // power-of-two radix: free bits of cur_limb
    int cur_digits = 0;        // other radices: digits in cur_limb
    slimb_t digit_count = 0, int_len = 0;
    bool has_decpt = false;
    while (*p == '0') p++;
    for (;;) {
      int c = static_cast<unsigned char>(*p);
      if (c == '.') {
        if (has_decpt) break;
        // A point is accepted after at least one character, or when a digit follows: "5." and ".5"
        // parse, a lone "." does not. Skipped leading zeros also moved p, so "0." is fine.
        if (p > p_start || to_digit(static_cast<unsigned char>(p[1])) < radix) {
          has_decpt = true;
          int_len = digit_count;
          p++;
          continue;
        }
        break;
      }
      int d = to_digit(c);
      if (d >= radix) break;
      digit_count++;
      p++;
      if (radix_bits) {
        if (cur_free >= radix_bits) {
          cur_free -= radix_bits;
          cur_limb |= static_cast<limb_t>(d) << cur_free;
        } else {
          // The digit crosses a limb boundary. In radix 8 the 22nd digit finds one free bit: its
          // top bit ends this limb and its low two bits start the next. If no bit was free,
          // nothing is added to the old limb and the whole digit goes to the new one.
          int shift = radix_bits - cur_free;
          cur_limb |= static_cast<limb_t>(d) >> shift;
          if (bf_add_limb(a, &pos, cur_limb)) goto mem_error;
          cur_free = LIMB_BITS - shift;
          cur_limb = static_cast<limb_t>(d) << cur_free;
        }
      } else {
        cur_limb = cur_limb * radix + d;
        cur_digits++;
        if (cur_digits == k) {
          if (bf_add_limb(a, &pos, cur_limb)) goto mem_error;
          cur_limb = 0;
          cur_digits = 0;
        }
      }
    }
    if (!has_decpt) int_len = digit_count;
    // the partial final limb
    if (radix_bits) {
      // Free bits below the full count mean that some digit is still waiting to be stored.
      if (cur_free < LIMB_BITS) {
        if (bf_add_limb(a, &pos, cur_limb)) goto mem_error;
      }
    } else if (cur_digits != 0) {
      // Pads the last group with zero digits to full width, so that all limbs have the same base.
      // The exponent computed below takes the padding into account.
      for (; cur_digits < k; cur_digits++) cur_limb *= radix;
      if (bf_add_limb(a, &pos, cur_limb)) goto mem_error;
    }
    // Growth can leave unused slots at the bottom. They hold no digits and must be zero, because r
    // is used with its whole array in the direct cases.
    if (pos > 0) memset(a->tab, 0, pos * sizeof(limb_t));
    if (p == p_start) {
      // nothing read
      if (a != r) bf_delete(a);
      bf_set_nan(r);
      goto done;
    }
    {
      // exponent
      slimb_t expn = 0;
      bool is_bin_exp = false;
      int c = static_cast<unsigned char>(*p);
      // 'e' in the radices where it is no digit, as the formatter writes it
      // there, so that every radix reads its own output back
      if ((radix <= 10 && (c == 'e' || c == 'E')) ||
          (radix != 10 && (c == '@' || (radix_bits && (c == 'p' || c == 'P'))))) {
        is_bin_exp = c == 'p' || c == 'P';
        p++;
        int exp_is_neg = 0;
        if (*p == '+') {
          p++;
        } else if (*p == '-') {
          exp_is_neg = 1;
          p++;
        }
        for (;;) {
          int cc = static_cast<unsigned char>(*p);
          if (cc < '0' || cc > '9') break;
          // Checked before each further digit, so the largest exponent that can build up is
          // 214748363·10 + 9, which is below 2^31.
          if (expn > 214748363) {
            // the exponent is beyond every range
            if (a != r) bf_delete(a);
            if (exp_is_neg) {
              bf_set_zero(r, is_neg);
              ret = BF_ST_UNDERFLOW | BF_ST_INEXACT;
            } else {
              bf_set_inf(r, is_neg);
              ret = BF_ST_OVERFLOW | BF_ST_INEXACT;
            }
            goto done;
          }
          expn = expn * 10 + (cc - '0');
          p++;
        }
        if (exp_is_neg) expn = -expn;
      }
      if (is_dec) {
        // The limbs are read as a fraction, so the digits before the point become the exponent:
        // 12.5 is stored as 0.125·10^2. The power-of-two case below does the same in bits.
        a->expn = expn + int_len;
        a->sign = is_neg;
        ret = bfdec_normalize_and_round(a, prec, flags);
      } else if (radix_bits) {
        // An exponent after 'p' already counts bits; one after another marker counts digits and is
        // converted.
        if (!is_bin_exp) expn *= radix_bits;
        a->expn = expn + int_len * radix_bits;
        a->sign = is_neg;
        ret = bf_normalize_and_round(a, prec, flags);
      } else {
        limb_t n = a->len - static_cast<limb_t>(pos);
        // The limbs form an integer of n·k digits, padding included, and this moves the point
        // back. For "12.5" with k = 19 the limb is 125·10^16 and expn = 2 - 19 = -17, which gives
        // 12.5 again.
        expn += int_len - static_cast<slimb_t>(n) * k;
        bf_t T_s, *T = &T_s;
        bf_init(r->ctx, T);
        if (bf_integer_from_radix(T, a->tab + pos, n, get_limb_radix(radix))) {
          bf_delete(T);
          bf_delete(a);
          bf_set_nan(r);
          ret = BF_ST_NO_MEMORY;
          goto done;
        }
        // Set before the scaling, so that directed rounding modes see the sign.
        T->sign = is_neg;
        // Returns the unscaled integer and the power of the radix separately; prec is not applied
        // here.
        if (flags & BF_PARSE_RETURN_EXP) {
          *pexponent = expn;
          ret = bf_set(r, T);
        } else {
          ret = bf_mul_pow_radix(r, T, radix, expn, prec, flags);
        }
        bf_delete(T);
        bf_delete(a);
      }
    }
    goto done;
  mem_error:
    // Reached from the digit loops, before the exponent is read. r becomes NaN and the status
    // tells this apart from unparsable text.
    if (a != r) bf_delete(a);
    bf_set_nan(r);
    ret = BF_ST_NO_MEMORY;
  }
done:
  if (pnext) *pnext = p;
  return ret;
}

int bf_atof_exp(bf_t* r, slimb_t* pexponent, const char* str, const char** pnext, int radix, limb_t prec,
                bf_flags_t flags) {
  return bf_atof_core(r, pexponent, str, pnext, radix, prec, flags, false);
}

int bf_atof(bf_t* r, const char* str, const char** pnext, int radix, limb_t prec, bf_flags_t flags) {
  slimb_t dummy_exp;
  // The exponent is discarded, so a caller that passes BF_PARSE_RETURN_EXP needs bf_atof_exp
  // instead.
  return bf_atof_core(r, &dummy_exp, str, pnext, radix, prec, flags, false);
}

int bfdec_atof(bfdec_t* r, const char* str, const char** pnext, limb_t prec, bf_flags_t flags) {
  slimb_t dummy_exp;
  return bf_atof_core(r, &dummy_exp, str, pnext, 10, prec, flags, true);
}

// ---- debugging dumps -------------------------------------------------------------------------------

void bf_print_str(const char* str, const bf_t* a) {
  printf("%s=", str);
  if (a->expn == BF_EXP_NAN) {
    printf("NaN");
  } else {
    if (a->sign) printf("-");
    if (a->expn == BF_EXP_ZERO) {
      printf("0");
    } else if (a->expn == BF_EXP_INF) {
      printf("Inf");
    } else {
      // Prints the raw mantissa as a hexadecimal fraction, top limb first and each at full width,
      // with a binary exponent. The value 1 shows as 0x0.8000000000000000p1.
      printf("0x0.");
      for (limb_t i = a->len; i-- > 0;) printf("%016llx", static_cast<unsigned long long>(a->tab[i]));
      printf("p%lld", static_cast<long long>(a->expn));
    }
  }
  printf("\n");
}
