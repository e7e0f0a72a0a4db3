// Big floats: contexts and records, the limb-vector primitives, conversions
// from and to machine integers and doubles, comparison, the rounding core,
// addition, subtraction and multiplication.
//
// A finite non-zero record holds (-1)^sign × M × 2^expn, M = 0.tab[len-1]...tab[0]
// in [1/2, 1) with the top bit of tab[len-1] set. Zero, infinity and NaN have
// no limbs and a reserved exponent.
#include "engine/jsengine/bignum/js_bignum.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Computes with binary floating-point numbers of arbitrary precision held as vectors of 64-bit
// limbs. Addition and multiplication first build an oversized limb result, then pass it to
// bf_normalize_and_round, which restores the set top bit and lets bf_round_limbs cut it to the
// requested precision and exponent range. A record must go through bf_init before its first use,
// because resizing reads the old tab, and bf_delete releases its limbs. The context supplies the
// allocator and holds the cached constants. A failed allocation in the setters and arithmetic
// leaves NaN in the result and reports BF_ST_NO_MEMORY, and the other outcomes travel back as
// status bits that callers combine with OR.
void bf_assert_fail(const char* expr, const char* file, int line) {
  fprintf(stderr, "Assertion failed: %s (%s:%d)\n", expr, file, line);
  abort();
}

// ---- context and records ---------------------------------------------------------------------------

void bf_context_init(bf_context_t* s, bf_realloc_func_t* realloc_func, void* realloc_opaque) {
  memset(s, 0, sizeof(*s));
  s->realloc_func = realloc_func;
  s->realloc_opaque = realloc_opaque;
}

// Zeroing the entry also clears the ctx and tab of its record, so bf_delete on an already cleared
// entry does nothing. The same holds for entries that bf_context_init has just zeroed and nobody
// has filled.
static void bf_const_cache_free(BFConstCache* c) {
  bf_delete(&c->val);
  memset(c, 0, sizeof(*c));
}

void bf_clear_cache(bf_context_t* s) {
  ntt_state_free(s);
  bf_const_cache_free(&s->log2_cache);
  bf_const_cache_free(&s->pi_cache);
}

void bf_context_end(bf_context_t* s) { bf_clear_cache(s); }

// Makes a zero without allocating. The old tab is overwritten, not freed, so this is for raw
// storage; on a record that still owns limbs it would leak them.
void bf_init(bf_context_t* s, bf_t* r) {
  r->ctx = s;
  r->sign = 0;
  r->expn = BF_EXP_ZERO;
  r->len = 0;
  r->tab = nullptr;
}

void bf_delete(bf_t* r) {
  // Frees the limbs; the record itself is not reset.
  if (r->ctx && r->tab) bf_realloc(r->ctx, r->tab, 0);
}

// Growing leaves the new limbs uninitialised, and shrinking keeps the low end of the vector, so a
// caller that wants the top limbs must move them down first. On failure tab and len keep their old
// values. Length 0 frees the vector, and the null pointer that results is no error.
int bf_resize(bf_t* r, limb_t len) {
  if (len != r->len) {
    // Keeps len * sizeof(limb_t) from wrapping to a small allocation.
    if (len > (SIZE_MAX / sizeof(limb_t))) return -1;
    limb_t* tab = static_cast<limb_t*>(bf_realloc(r->ctx, r->tab, len * sizeof(limb_t)));
    if (!tab && len != 0) return -1;
    r->tab = tab;
    r->len = len;
  }
  return 0;
}

// Exact copy with its own limbs, so the two records can be changed and deleted independently.
int bf_set(bf_t* r, const bf_t* a) {
  if (r == a) return 0;
  if (bf_resize(r, a->len)) {
    bf_set_nan(r);
    return BF_ST_NO_MEMORY;
  }
  r->sign = a->sign;
  r->expn = a->expn;
  if (a->len) memcpy(r->tab, a->tab, a->len * sizeof(limb_t));
  return 0;
}

// Hands the limbs of a over to r after freeing those r had. Afterwards a still points at them, so
// it must be neither deleted nor used again.
void bf_move(bf_t* r, bf_t* a) {
  if (r == a) return;
  bf_context_t* s = r->ctx;
  bf_free(s, r->tab);
  *r = *a;
}

void bf_set_zero(bf_t* r, int is_neg) {
  bf_resize(r, 0);  // shrinking never fails
  r->expn = BF_EXP_ZERO;
  r->sign = is_neg;
}

void bf_set_nan(bf_t* r) {
  bf_resize(r, 0);
  r->expn = BF_EXP_NAN;
  r->sign = 0;
}

void bf_set_inf(bf_t* r, int is_neg) {
  bf_resize(r, 0);
  r->expn = BF_EXP_INF;
  r->sign = is_neg;
}

// Exponent of the lowest set bit, so the value is an odd integer times 2 to that power. For 12 the
// record has expn 4 and top limb 0xC000000000000000 with ctz 62, giving 4 - 64 + 62 = 2, and 12 is
// 3 × 2^2. Records without limbs answer 0.
slimb_t bf_get_exp_min(const bf_t* a) {
  for (limb_t i = 0; i < a->len; i++) {
    limb_t v = a->tab[i];
    if (v != 0) return a->expn - static_cast<slimb_t>((a->len - i) * LIMB_BITS) + ctz(v);
  }
  return 0;
}

// ---- limb vectors ----------------------------------------------------------------------------------

limb_t limbs_add(limb_t* res, const limb_t* op1, const limb_t* op2, limb_t n, limb_t carry) {
  for (limb_t i = 0; i < n; i++) {
    limb_t a = op1[i], b = op2[i];
    limb_t v = a + b;
    limb_t k = v < a;
    limb_t w = v + carry;
    // The two additions cannot both wrap: a wrapped a + b is at most 2^64 - 2, so adding a carry
    // of 1 no longer overflows. The incoming carry must therefore be 0 or 1.
    k |= w < v;
    res[i] = w;
    carry = k;
  }
  return carry;
}

limb_t limbs_sub(limb_t* res, const limb_t* op1, const limb_t* op2, limb_t n, limb_t carry) {
  for (limb_t i = 0; i < n; i++) {
    limb_t a = op1[i], b = op2[i];
    limb_t v = a - b;
    limb_t k = v > a;
    limb_t w = v - carry;
    k |= w > v;
    res[i] = w;
    carry = k;
  }
  return carry;
}

// Computes 0 - op2 - carry. The returned borrow is 0 only when the whole input and the incoming
// carry are zero.
limb_t limbs_neg(limb_t* res, const limb_t* op2, limb_t n, limb_t carry) {
  for (limb_t i = 0; i < n; i++) {
    limb_t v = 0 - op2[i];
    limb_t k = v != 0;
    limb_t w = v - carry;
    k |= w > v;
    res[i] = w;
    carry = k;
  }
  return carry;
}

// Adds b in place and stops as soon as no carry is left, so the usual cost is one limb. The return
// value is the carry out of the top; with n of 0 that is b itself.
limb_t limbs_add_ui(limb_t* tab, limb_t b, limb_t n) {
  for (limb_t i = 0; i < n; i++) {
    limb_t v = tab[i] + b;
    b = v < b;
    tab[i] = v;
    if (b == 0) break;
  }
  return b;
}

limb_t limbs_sub_ui(limb_t* tab, limb_t b, limb_t n) {
  for (limb_t i = 0; i < n; i++) {
    limb_t a = tab[i];
    limb_t v = a - b;
    b = v > a;
    tab[i] = v;
    if (b == 0) break;
  }
  return b;
}

static limb_t limbs_mul1(limb_t* tabr, const limb_t* taba, limb_t n, limb_t b, limb_t l) {
  for (limb_t i = 0; i < n; i++) {
    // Cannot overflow the double limb: with B = 2^64 the largest value is (B-1)^2 + (B-1) =
    // B(B-1).
    dlimb_t t = static_cast<dlimb_t>(taba[i]) * b + l;
    tabr[i] = static_cast<limb_t>(t);
    l = static_cast<limb_t>(t >> LIMB_BITS);
  }
  return l;
}

limb_t limbs_add_mul1(limb_t* tabr, const limb_t* taba, limb_t n, limb_t b) {
  limb_t l = 0;
  for (limb_t i = 0; i < n; i++) {
    // Two extra limbs still fit: (B-1)^2 + 2(B-1) = B^2 - 1, exactly the largest double limb.
    dlimb_t t = static_cast<dlimb_t>(taba[i]) * b + l + tabr[i];
    tabr[i] = static_cast<limb_t>(t);
    l = static_cast<limb_t>(t >> LIMB_BITS);
  }
  return l;
}

limb_t limbs_sub_mul1(limb_t* tabr, const limb_t* taba, limb_t n, limb_t b) {
  limb_t l = 0;
  for (limb_t i = 0; i < n; i++) {
    dlimb_t t = static_cast<dlimb_t>(taba[i]) * b + l;
    limb_t lo = static_cast<limb_t>(t);
    l = static_cast<limb_t>(t >> LIMB_BITS);
    limb_t a = tabr[i];
    limb_t v = a - lo;
    // The borrow joins the carry into the next limb. This cannot wrap, since the high half reaches
    // 2^64 - 1 only when the low half is 0, and then there is no borrow.
    l += v > a;
    tabr[i] = v;
  }
  return l;
}

// Schoolbook product. The result needs op1_size + op2_size limbs and must not overlap an operand,
// and op2_size must be at least 1. The first row stores instead of adding, and each later row
// writes its carry into a limb not touched before, so the result need not be cleared.
void limbs_mul_basecase(limb_t* result, const limb_t* op1, limb_t op1_size, const limb_t* op2, limb_t op2_size) {
  result[op1_size] = limbs_mul1(result, op1, op1_size, op2[0], 0);
  for (limb_t i = 1; i < op2_size; i++) result[i + op1_size] = limbs_add_mul1(result + i, op1, op1_size, op2[i]);
}

int limbs_mul(bf_context_t* s, limb_t* result, const limb_t* op1, limb_t op1_size, const limb_t* op2, limb_t op2_size) {
  limb_t min_size = op1_size < op2_size ? op1_size : op2_size;
  // The shorter operand decides, because the schoolbook cost is the product of both sizes.
  if (min_size < FFT_MUL_THRESHOLD) {
    // The longer operand goes first so that the inner loop is the long one and fewer rows are
    // started.
    if (op1_size >= op2_size)
      limbs_mul_basecase(result, op1, op1_size, op2, op2_size);
    else
      limbs_mul_basecase(result, op2, op2_size, op1, op1_size);
    return 0;
  }
  // only the limb pointer of the record is used in the no-resize mode
  bf_t r_s;
  r_s.tab = result;
  return ntt_mul(s, &r_s, const_cast<limb_t*>(op1), op1_size, const_cast<limb_t*>(op2), op2_size, FFT_MUL_R_NORESIZE);
}

// Shifts right, feeding the low bits of high in at the top, and returns the bits pushed out at the
// bottom. It walks from the top limb down and keeps each original limb in l, so tab_r may be the
// same vector as tab. n must be at least 1.
limb_t limbs_shr(limb_t* tab_r, const limb_t* tab, limb_t n, int shift, limb_t high) {
  // A shift of 0 would make the left shift below 64 bits wide, which is undefined.
  bf_assert(shift >= 1 && shift < LIMB_BITS);
  limb_t l = high;
  // Read before the loop, which overwrites tab[0] when working in place.
  limb_t out = tab[0] & ((static_cast<limb_t>(1) << shift) - 1);
  for (limb_t i = n; i-- > 0;) {
    limb_t a = tab[i];
    tab_r[i] = (a >> shift) | (l << (LIMB_BITS - shift));
    l = a;
  }
  return out;
}

int limbs_cmp(const limb_t* taba, const limb_t* tabb, limb_t n) {
  for (limb_t i = n; i-- > 0;) {
    if (taba[i] != tabb[i]) return taba[i] < tabb[i] ? -1 : 1;
  }
  return 0;
}

int limbs_scan_nz(const limb_t* tab, limb_t n) {
  for (limb_t i = 0; i < n; i++)
    if (tab[i] != 0) return 1;
  return 0;
}

// Reads 64 bits starting at bit pos, where positions outside the vector, negative ones included,
// count as zero. Callers use this to line up mantissas of different lengths. With pos = -4, i is
// -1 and p is 60, so the result is tab[0] << 4.
limb_t get_bits(const limb_t* tab, limb_t len, slimb_t pos) {
  slimb_t i = pos >> LIMB_LOG2_BITS;
  int p = static_cast<int>(pos & (LIMB_BITS - 1));
  limb_t a0 = (i >= 0 && static_cast<limb_t>(i) < len) ? tab[i] : 0;
  // Returning here avoids the undefined shift by 64 further down.
  if (p == 0) return a0;
  limb_t a1 = (i + 1 >= 0 && static_cast<limb_t>(i + 1) < len) ? tab[i + 1] : 0;
  return (a0 >> p) | (a1 << (LIMB_BITS - p));
}

limb_t get_bit(const limb_t* tab, limb_t len, slimb_t pos) {
  if (pos < 0) return 0;
  limb_t i = static_cast<limb_t>(pos) >> LIMB_LOG2_BITS;
  if (i >= len) return 0;
  return (tab[i] >> (pos & (LIMB_BITS - 1))) & 1;
}

// ORs the value in, so the target bits must be zero beforehand. Parts that fall outside the vector
// are dropped.
void put_bits(limb_t* tab, limb_t len, slimb_t pos, limb_t val) {
  slimb_t i = pos >> LIMB_LOG2_BITS;
  int p = static_cast<int>(pos & (LIMB_BITS - 1));
  if (i >= 0 && static_cast<limb_t>(i) < len) tab[i] |= val << p;
  if (p != 0 && i + 1 >= 0 && static_cast<limb_t>(i + 1) < len) tab[i + 1] |= val >> (LIMB_BITS - p);
}

static limb_t limb_mask(int start, int last) {
  int n = last - start + 1;
  // A full-width mask needs its own case because 1 << 64 is undefined. Both ends are inclusive:
  // start 60 and last 63 give 0xF000000000000000.
  limb_t v = n == LIMB_BITS ? ~static_cast<limb_t>(0) : (static_cast<limb_t>(1) << n) - 1;
  return v << start;
}

void limbs_print_str(const char* str, const limb_t* tab, limb_t n) {
  printf("%s= 0x", str);
  for (limb_t i = n; i-- > 0;) {
    if (i != n - 1) printf("_");
    printf("%016llx", static_cast<unsigned long long>(tab[i]));
  }
  printf("\n");
}

// ---- integer and double conversions ----------------------------------------------------------------

int bf_set_ui(bf_t* r, uint64_t a) {
  r->sign = 0;
  if (a == 0) {
    bf_set_zero(r, 0);
    return 0;
  }
  if (bf_resize(r, 1)) {
    bf_set_nan(r);
    return BF_ST_NO_MEMORY;
  }
  // Moves the leading one to bit 63 and lets the exponent count the integer bits. For 5 the shift
  // is 61, the limb 0xA000000000000000 (0.625) and expn 3, and 0.625 × 2^3 = 5.
  int shift = clz(a);
  r->tab[0] = a << shift;
  r->expn = LIMB_BITS - shift;
  return 0;
}

int bf_set_si(bf_t* r, int64_t a) {
  int ret;
  if (a < 0) {
    // Negating in unsigned arithmetic gives the right magnitude for INT64_MIN as well, where
    // negating the signed value would overflow.
    ret = bf_set_ui(r, 0 - static_cast<uint64_t>(a));
    r->sign = 1;
  } else {
    ret = bf_set_ui(r, static_cast<uint64_t>(a));
  }
  return ret;
}

// The conversion is exact, since the 53 significant bits of a double fit one limb, so only the
// allocation can fail.
int bf_set_float64(bf_t* r, double d) {
  uint64_t u;
  memcpy(&u, &d, sizeof(u));
  int sgn = static_cast<int>(u >> 63);
  int e = static_cast<int>((u >> 52) & 0x7ff);
  uint64_t m = u & ((static_cast<uint64_t>(1) << 52) - 1);
  if (e == 0x7ff) {
    if (m != 0)
      bf_set_nan(r);
    else
      bf_set_inf(r, sgn);
    return 0;
  }
  if (e == 0) {
    if (m == 0) {
      bf_set_zero(r, sgn);
      return 0;
    }
    // subnormal: normalise the mantissa
    m <<= 12;
    // The smallest subnormal has fraction 1, so k is 51 and expn becomes -51 - 1022 = -1073. With
    // a mantissa of 1/2 that is 2^-1074, as it should be.
    int k = clz64(m);
    m <<= k;
    e = -k;
  } else {
    // Puts back the implicit leading one of a normal double at bit 63, with the 52 fraction bits
    // directly below it.
    m = (m << 11) | (static_cast<uint64_t>(1) << 63);
  }
  if (bf_resize(r, 1)) {
    bf_set_nan(r);
    return BF_ST_NO_MEMORY;
  }
  r->tab[0] = m;
  // The bias is 1022 rather than 1023 because the mantissa lies in [1/2, 1): 1.0 has field 1023
  // and gets expn 1.
  r->expn = e - 1022;
  r->sign = sgn;
  return 0;
}

// Rounds a private copy to the format of a double and then assembles the bit fields, so a stays
// untouched. The returned status comes from that rounding.
int bf_get_float64(const bf_t* a, double* pres, bf_rnd_t rnd_mode) {
  uint64_t u;
  int ret = 0;
  if (a->expn == BF_EXP_NAN) {
    u = UINT64_C(0x7ff8000000000000);
  } else {
    bf_t b_s, *b = &b_s;
    bf_init(a->ctx, b);
    if (bf_set(b, a)) {
      ret = BF_ST_NO_MEMORY;
    } else if (bf_is_finite(b)) {
      // With 11 exponent bits the range is -1021 to 1024, that of normal doubles. The subnormal
      // flag makes the rounding drop extra bits below it, so the result is rounded once and the
      // shift below loses nothing.
      ret = bf_round(b, 53, rnd_mode | BF_FLAG_SUBNORMAL | bf_set_exp_bits(11));
    }
    uint64_t e, m;
    if (b->expn == BF_EXP_NAN) {
      // the copy could not be made
      e = 0x7ff;
      m = UINT64_C(1) << 51;
    } else if (b->expn == BF_EXP_INF) {
      e = 0x7ff;
      m = 0;
    } else if (b->expn == BF_EXP_ZERO) {
      e = 0;
      m = 0;
    } else {
      slimb_t field = b->expn + 1022;
      m = b->tab[b->len - 1];
      if (field > 0) {
        e = static_cast<uint64_t>(field);
        // Shifts the leading one out, as it is implicit in a normal double, and leaves 52 fraction
        // bits.
        m = (m << 1) >> 12;
      } else {
        // A subnormal keeps its leading one as an explicit bit. For 2^-1074, expn is -1073 and
        // field -51, so the shift is 63 and m becomes 1.
        m = m >> (12 - field);
        e = 0;
      }
    }
    u = (e << 52) | m | (static_cast<uint64_t>(a->sign) << 63);
    bf_delete(b);
  }
  memcpy(pres, &u, sizeof(u));
  return ret;
}

// Truncates towards zero. With BF_GET_INT_WRAP the result is taken modulo 2^32, and NaN and
// infinity give 0; without it, values out of range stop at the nearest limit and report
// BF_ST_INVALID_OPERATION.
int bf_get_int32(int* pres, const bf_t* a, int flags) {
  int ret = 0;
  int v;
  if (a->expn == BF_EXP_NAN) {
    v = (flags & BF_GET_INT_WRAP) ? 0 : INT32_MAX;
    ret = BF_ST_INVALID_OPERATION;
  } else if (a->expn == BF_EXP_INF) {
    v = (flags & BF_GET_INT_WRAP) ? 0 : (a->sign ? INT32_MIN : INT32_MAX);
    ret = BF_ST_INVALID_OPERATION;
  } else if (a->expn <= 0) {
    // The magnitude is below 1. Zero lands here too, through its reserved exponent.
    v = 0;
  } else if (a->expn <= 31) {
    // The integer part has expn bits and sits at the top of the highest limb: 5 has expn 3, and
    // shifting right by 61 gives 5. Negating in unsigned arithmetic avoids signed overflow.
    uint32_t u = static_cast<uint32_t>(a->tab[a->len - 1] >> (LIMB_BITS - a->expn));
    v = static_cast<int>(a->sign ? 0u - u : u);
  } else if (flags & BF_GET_INT_WRAP) {
    // The units bit sits at len * 64 - expn. For 2^32 + 5, expn is 33 and the position 31, so the
    // read gives 2^32 + 5 and the cast keeps 5. The position is negative when low zero limbs were
    // trimmed, and get_bits then supplies the zeros.
    uint32_t u = static_cast<uint32_t>(get_bits(a->tab, a->len, static_cast<slimb_t>(a->len * LIMB_BITS) - a->expn));
    v = static_cast<int>(a->sign ? 0u - u : u);
  } else if (a->sign) {
    v = INT32_MIN;
    // -2^31 is itself representable and must not be reported. It has expn 32 and only the top bit
    // set in its 32 integer bits; fraction bits below are ignored, in line with truncation.
    if (a->expn != 32 || (a->tab[a->len - 1] >> 32) != UINT64_C(0x80000000)) ret = BF_ST_INVALID_OPERATION;
  } else {
    v = INT32_MAX;
    ret = BF_ST_INVALID_OPERATION;
  }
  *pres = v;
  return ret;
}

// Same scheme as bf_get_int32 with limits of 64 bits.
int bf_get_int64(int64_t* pres, const bf_t* a, int flags) {
  int ret = 0;
  int64_t v;
  if (a->expn == BF_EXP_NAN) {
    v = (flags & BF_GET_INT_WRAP) ? 0 : INT64_MAX;
    ret = BF_ST_INVALID_OPERATION;
  } else if (a->expn == BF_EXP_INF) {
    v = (flags & BF_GET_INT_WRAP) ? 0 : (a->sign ? INT64_MIN : INT64_MAX);
    ret = BF_ST_INVALID_OPERATION;
  } else if (a->expn <= 0) {
    v = 0;
  } else if (a->expn <= 63) {
    uint64_t u = a->tab[a->len - 1] >> (LIMB_BITS - a->expn);
    v = static_cast<int64_t>(a->sign ? 0 - u : u);
  } else if (flags & BF_GET_INT_WRAP) {
    uint64_t u = get_bits(a->tab, a->len, static_cast<slimb_t>(a->len * LIMB_BITS) - a->expn);
    v = static_cast<int64_t>(a->sign ? 0 - u : u);
  } else if (a->sign) {
    v = INT64_MIN;
    // At expn 64 the integer part is exactly the top limb, so this singles out -2^63, which fits.
    if (a->expn != 64 || a->tab[a->len - 1] != UINT64_C(0x8000000000000000)) ret = BF_ST_INVALID_OPERATION;
  } else {
    v = INT64_MAX;
    ret = BF_ST_INVALID_OPERATION;
  }
  *pres = v;
  return ret;
}

int bf_get_uint64(uint64_t* pres, const bf_t* a) {
  int ret = 0;
  uint64_t v;
  if (a->expn == BF_EXP_NAN) {
    v = UINT64_MAX;
    // Tested before the sign, so -0.5 truncates to 0 with no status, while -1 gives 0 and
    // BF_ST_INVALID_OPERATION.
    ret = BF_ST_INVALID_OPERATION;
  } else if (a->expn <= 0) {
    v = 0;
  } else if (a->sign) {
    v = 0;
    ret = BF_ST_INVALID_OPERATION;
  } else if (a->expn <= 64) {
    v = a->tab[a->len - 1] >> (LIMB_BITS - a->expn) >> 0;
    if (a->expn == 64) v = a->tab[a->len - 1];
  } else {
    v = UINT64_MAX;
    ret = BF_ST_INVALID_OPERATION;
  }
  *pres = v;
  return ret;
}

// ---- comparison ------------------------------------------------------------------------------------

int bf_cmpu(const bf_t* a, const bf_t* b) {
  // Mantissas are normalised, so a larger exponent means a larger magnitude. The reserved
  // exponents order zero below the finite values and infinity above them.
  if (a->expn != b->expn) return a->expn < b->expn ? -1 : 1;
  limb_t len = a->len > b->len ? a->len : b->len;
  for (limb_t i = len; i-- > 0;) {
    // Aligns the mantissas at their top limbs. With lengths 1 and 3, i = 2 reads limb 0 of the
    // shorter one, and lower i give negative positions that read as zero.
    limb_t va = get_bits(a->tab, a->len, static_cast<slimb_t>((i + a->len - len) * LIMB_BITS));
    limb_t vb = get_bits(b->tab, b->len, static_cast<slimb_t>((i + b->len - len) * LIMB_BITS));
    if (va != vb) return va < vb ? -1 : 1;
  }
  return 0;
}

// Total order, usable for sorting: NaN equals NaN and stands above everything else, and -0 is
// below +0.
int bf_cmp_full(const bf_t* a, const bf_t* b) {
  if (a->expn == BF_EXP_NAN || b->expn == BF_EXP_NAN) {
    if (a->expn == b->expn) return 0;
    return a->expn == BF_EXP_NAN ? 1 : -1;
  }
  if (a->sign != b->sign) return 1 - 2 * a->sign;
  int res = bf_cmpu(a, b);
  return a->sign ? -res : res;
}

// Numeric comparison. It returns 2 when either side is NaN, so callers must test for that before
// treating the result as a sign.
int bf_cmp(const bf_t* a, const bf_t* b) {
  if (a->expn == BF_EXP_NAN || b->expn == BF_EXP_NAN) return 2;
  if (a->sign != b->sign) {
    if (a->expn == BF_EXP_ZERO && b->expn == BF_EXP_ZERO) return 0;  // the signs of zeros do not count
    return 1 - 2 * a->sign;
  }
  int res = bf_cmpu(a, b);
  return a->sign ? -res : res;
}

// ---- rounding --------------------------------------------------------------------------------------

static void bf_get_exp_range(slimb_t* pe_min, slimb_t* pe_max, bf_flags_t flags) {
  int exp_bits = bf_get_exp_bits(flags);
  // For 11 bits this gives a maximum of 1024 and a minimum of -1021, because mantissas lie below
  // 1: the smallest normal double, 2^-1022, is 1/2 × 2^-1021.
  slimb_t e_max = static_cast<slimb_t>(1) << (exp_bits - 1);
  *pe_max = e_max;
  *pe_min = 3 - e_max;
}

// Whether any bit of tab at a position up to and including bit_pos is set.
static limb_t bf_get_sticky_below(const limb_t* tab, limb_t l, slimb_t bit_pos) {
  if (bit_pos < 0) return 0;
  limb_t pos = static_cast<limb_t>(bit_pos) >> LIMB_LOG2_BITS;
  if (pos >= l) return limbs_scan_nz(tab, l);
  if (limbs_scan_nz(tab, pos)) return 1;
  return (tab[pos] & limb_mask(0, static_cast<int>(bit_pos & (LIMB_BITS - 1)))) != 0;
}

// Decides whether the kept part of the l-limb mantissa of r is incremented
// when rounding to prec bits.
static int bf_round_up_bit(int* pstatus, const bf_t* r, limb_t l, slimb_t prec, int rnd_mode) {
  slimb_t top = static_cast<slimb_t>(l * LIMB_BITS);
  limb_t sticky;
  if (rnd_mode == BF_RNDF) {
    // Faithful rounding skips the scan of the low limbs, at the price of reporting every such
    // result as inexact.
    sticky = 1;
  } else {
    // Covers everything below the rounding bit, which sits at top - 1 - prec. When prec is
    // negative the rounding bit lies above the mantissa and reads as 0, and the whole mantissa
    // counts as sticky.
    sticky = bf_get_sticky_below(r->tab, l, top - 1 - (prec + 1 > 0 ? prec + 1 : 0));
  }
  limb_t bit0 = get_bit(r->tab, l, top - 1 - prec);
  int inexact = (bit0 | sticky) != 0;
  if (inexact) *pstatus |= BF_ST_INEXACT;
  switch (rnd_mode) {
    case BF_RNDZ: return 0;
    case BF_RNDN:
      if (!bit0) return 0;
      if (sticky) return 1;
      // An exact tie goes to the even neighbour. Keeping two bits, 101 stays 10 and 111 becomes
      // 100. With prec 0 the last kept bit reads as 0, so 0.5 rounds to 0.
      return static_cast<int>(get_bit(r->tab, l, top - prec));
    case BF_RNDD: return inexact && r->sign;
    case BF_RNDU: return inexact && !r->sign;
    case BF_RNDA: return inexact;
    case BF_RNDNA:
    case BF_RNDF: return static_cast<int>(bit0);
    default: abort();
  }
}

int bf_set_overflow(bf_t* r, int sign, limb_t prec, bf_flags_t flags) {
  int rnd_mode = flags & BF_RND_MASK;
  // Infinity is the answer when the mode rounds away from zero for this sign or to nearest, and
  // also for unlimited precision, which has no largest finite number.
  if (prec == BF_PREC_INF || rnd_mode == BF_RNDN || rnd_mode == BF_RNDNA || rnd_mode == BF_RNDA ||
      (rnd_mode == BF_RNDD && sign == 1) || (rnd_mode == BF_RNDU && sign == 0)) {
    bf_set_inf(r, sign);
  } else {
    // the largest finite number of the precision
    limb_t l = (prec + LIMB_BITS - 1) / LIMB_BITS;
    if (bf_resize(r, l)) {
      bf_set_nan(r);
      return BF_ST_NO_MEMORY;
    }
    // Clears the unused low bits of the bottom limb: for prec 53 the mask starts at bit 11,
    // leaving 53 ones.
    r->tab[0] = limb_mask(static_cast<int>((-static_cast<slimb_t>(prec)) & (LIMB_BITS - 1)), LIMB_BITS - 1);
    for (limb_t i = 1; i < l; i++) r->tab[i] = ~static_cast<limb_t>(0);
    slimb_t e_min, e_max;
    bf_get_exp_range(&e_min, &e_max, flags);
    r->expn = e_max;
    r->sign = sign;
  }
  return BF_ST_OVERFLOW | BF_ST_INEXACT;
}

// Rounds in place. The lowest l limbs must hold a mantissa whose top bit is set; r->len may still
// be larger, and the final resize corrects it. The status gathered earlier comes in through ret
// and is extended.
int bf_round_limbs(bf_t* r, limb_t prec1, bf_flags_t flags, limb_t l, int ret) {
  slimb_t e_min, e_max;
  bf_get_exp_range(&e_min, &e_max, flags);
  int rnd_mode = flags & BF_RND_MASK;
  slimb_t prec;
  if (flags & BF_FLAG_POINT_PREC) {
    // Here prec1 counts bits after the binary point, so the kept length depends on the exponent:
    // 5.5 has expn 3, and prec1 = 0 keeps the three bits 101.
    prec = prec1 == BF_PREC_INF ? static_cast<slimb_t>(BF_PREC_INF) : static_cast<slimb_t>(prec1) + r->expn;
  } else if (r->expn < e_min && (flags & BF_FLAG_SUBNORMAL)) {
    bf_assert(prec1 != BF_PREC_INF);
    // Each step below e_min costs one bit of precision. For doubles at expn -1073 this leaves 53 -
    // 52 = 1 bit.
    prec = static_cast<slimb_t>(prec1) - (e_min - r->expn);
  } else {
    prec = static_cast<slimb_t>(prec1);
  }
  int add_one = bf_round_up_bit(&ret, r, l, prec, rnd_mode);
  if (prec > 0) {
    slimb_t top = static_cast<slimb_t>(l * LIMB_BITS);
    if (add_one) {
      // Never negative here: rounding up requires a set bit below the kept part, so prec is
      // smaller than the stored length.
      slimb_t bit_pos = top - prec;  // the last kept bit
      limb_t i = static_cast<limb_t>(bit_pos) >> LIMB_LOG2_BITS;
      limb_t carry = static_cast<limb_t>(1) << (bit_pos & (LIMB_BITS - 1));
      for (limb_t j = i; j < l; j++) {
        limb_t v = r->tab[j] + carry;
        carry = v < carry;
        r->tab[j] = v;
        if (carry == 0) break;
      }
      if (carry) {
        // the mantissa became 1: shift right by one with the carry on top
        limbs_shr(r->tab + i, r->tab + i, l - i, 1, 1);
        // All kept bits were ones, as in 0.111 rounding up to 1.000, which is stored as 0.100 with
        // an exponent one higher.
        r->expn++;
      }
    }
    if (r->expn < e_min) {
      if (flags & BF_FLAG_SUBNORMAL) {
        // An exact subnormal result does not count as underflow.
        if (ret & BF_ST_INEXACT) ret |= BF_ST_UNDERFLOW;
      } else {
        ret |= BF_ST_UNDERFLOW | BF_ST_INEXACT;
        bf_set_zero(r, r->sign);
        return ret;
      }
    }
    // Checked after the increment, since rounding up can itself push the exponent past the limit.
    if (r->expn > e_max) return bf_set_overflow(r, r->sign, prec1, flags);
    // keep the first prec bits, then drop the zero limbs at the bottom
    slimb_t bit_pos = top - prec;
    limb_t i = 0;
    if (bit_pos >= 0) {
      i = static_cast<limb_t>(bit_pos) >> LIMB_LOG2_BITS;
      int shift = static_cast<int>(bit_pos & (LIMB_BITS - 1));
      if (shift != 0) r->tab[i] &= limb_mask(shift, LIMB_BITS - 1);
    }
    while (i < l && r->tab[i] == 0) i++;
    if (i > 0) {
      l -= i;
      // The top limbs must move down before the resize, which cuts from the top end.
      memmove(r->tab, r->tab + i, l * sizeof(limb_t));
    }
    bf_resize(r, l);  // shrinking never fails
  } else {
    // the whole mantissa lies below the rounding position
    if (add_one) {
      bf_resize(r, 1);
      r->tab[0] = static_cast<limb_t>(1) << (LIMB_BITS - 1);
      // The result becomes one unit at the rounding position. In bf_rint, 0.25 rounded up has expn
      // -1 and prec -1, so expn becomes 1 and the value 1/2 × 2 = 1.
      r->expn += 1 - prec;
    } else {
      bf_set_zero(r, r->sign);
    }
    ret |= BF_ST_UNDERFLOW | BF_ST_INEXACT;
  }
  return ret;
}

// Expects expn to refer to the full r->len limbs, leading zeros included. It lowers expn by 64 for
// each zero top limb and by one for each leading zero bit, which leaves the value unchanged. An
// all-zero mantissa becomes a zero with the sign the caller set.
int bf_normalize_and_round(bf_t* r, limb_t prec1, bf_flags_t flags) {
  limb_t l = r->len;
  while (l > 0 && r->tab[l - 1] == 0) l--;
  if (l == 0) {
    r->expn = BF_EXP_ZERO;
    bf_resize(r, 0);
    return 0;
  }
  r->expn -= static_cast<slimb_t>((r->len - l) * LIMB_BITS);
  int shift = clz(r->tab[l - 1]);
  if (shift != 0) {
    limb_t v = 0;
    for (limb_t i = 0; i < l; i++) {
      limb_t a = r->tab[i];
      r->tab[i] = (a << shift) | (v >> (LIMB_BITS - shift));
      v = a;
    }
    r->expn -= shift;
  }
  return bf_round_limbs(r, prec1, flags, l, 0);
}

// Zero, infinity and NaN pass unchanged; other records must already be normalised.
int bf_round(bf_t* r, limb_t prec, bf_flags_t flags) {
  if (r->len == 0) return 0;
  return bf_round_limbs(r, prec, flags, r->len, 0);
}

int bf_rint(bf_t* r, int rnd_mode) { return bf_round(r, 0, rnd_mode | BF_FLAG_POINT_PREC); }

// ---- addition and subtraction ----------------------------------------------------------------------

// The 64 bits of b aligned with word j (from the top) of a, b being d bits
// lower.
static inline limb_t bf_aligned_word(const bf_t* b, limb_t j, slimb_t d) {
  return get_bits(b->tab, b->len,
                  static_cast<slimb_t>(b->len * LIMB_BITS) - static_cast<slimb_t>((j + 1) * LIMB_BITS) + d);
}

// An upper bound on the number of top bits of a that vanish in a - b, for
// |a| >= |b| and a->expn - b->expn <= 1.
static limb_t bf_cancelled_bits(const bf_t* a, const bf_t* b) {
  // At this distance nearly equal operands can cancel any number of leading bits, and the caller
  // must compute that many more to still have prec good ones. Whole equal words are counted first.
  slimb_t d = a->expn - b->expn;
  limb_t n = a->len > b->len + 1 ? a->len : b->len + 1;
  limb_t count = 0;
  limb_t j = 0;
  limb_t va = 0, vb = 0;
  for (; j < n; j++) {
    va = j < a->len ? a->tab[a->len - 1 - j] : 0;
    vb = bf_aligned_word(b, j, d);
    if (va != vb) break;
    count += LIMB_BITS;
  }
  if (j == n) return count;
  int lead = clz(va ^ vb);
  // Counts the equal leading bits plus the position where a has 1 and b has 0. The difference
  // there may still be used up by a borrow, which is what the run below measures: 1000 - 0111 =
  // 0001 cancels far beyond the first difference.
  count += lead + 1;
  if (lead == LIMB_BITS - 1) {
    j++;
  } else {
    // run of positions where a has 0 and b has 1 right below the difference
    limb_t run = (~va & vb) << (lead + 1);
    // The zeros shifted in at the bottom of run keep ~run non-zero, so clz has a set bit to find.
    // A k below the remaining width means the run ends within this word.
    int k = clz(~run);
    if (k < LIMB_BITS - 1 - lead) return count + k;
    count += LIMB_BITS - 1 - lead;
    j++;
  }
  for (; j < n + 1; j++) {
    va = j < a->len ? a->tab[a->len - 1 - j] : 0;
    vb = bf_aligned_word(b, j, d);
    if (!(va == 0 && vb == ~static_cast<limb_t>(0))) break;
    count += LIMB_BITS;
  }
  limb_t run = ~va & vb;
  return count + clz(~run);
}

// Serves both operations: b_neg = 1 flips the sign of b. r must be distinct from a and b, because
// it is resized before they are read; bf_op_alias_safe sees to that.
static int bf_add_core(bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags, int b_neg) {
  b_neg ^= b->sign;
  int a_sign = a->sign;
  // Puts the larger magnitude first, so d is not negative, a subtraction cannot go below zero, and
  // the result takes the sign of a.
  if (bf_cmpu(a, b) < 0) {
    const bf_t* tmp = a;
    a = b;
    b = tmp;
    int t = a_sign;
    a_sign = b_neg;
    b_neg = t;
  }
  int is_sub = a_sign ^ b_neg;
  int cmp_eq = bf_cmpu(a, b) == 0;
  // The exponent test leaves infinity minus infinity and NaN to the next block, where they give
  // NaN.
  if (cmp_eq && is_sub && a->expn < BF_EXP_INF) {
    // exact cancellation
    bf_set_zero(r, (flags & BF_RND_MASK) == BF_RNDD);
    return 0;
  }
  if (a->len == 0 || b->len == 0) {
    int ret = 0;
    if (a->expn >= BF_EXP_INF) {
      if (a->expn == BF_EXP_NAN) {
        bf_set_nan(r);
      } else if (b->expn == BF_EXP_INF && is_sub) {
        bf_set_nan(r);
        ret = BF_ST_INVALID_OPERATION;
      } else {
        bf_set_inf(r, a_sign);
      }
    } else {
      // b is a zero
      if (bf_set(r, a)) return BF_ST_NO_MEMORY;
      r->sign = a_sign;
      ret = bf_normalize_and_round(r, prec, flags);
    }
    return ret;
  }
  slimb_t d = a->expn - b->expn;
  limb_t cancelled_bits = 0;
  // With d of at least 2, b is below a quarter on the scale where a is at least a half, so the
  // difference exceeds a quarter and loses at most one leading bit.
  if (is_sub) cancelled_bits = d > 1 ? 1 : bf_cancelled_bits(a, b);
  // The two bits beyond prec are the rounding bit and one place below it for the sticky bit.
  limb_t precl = (cancelled_bits + prec + 2 + LIMB_BITS - 1) / LIMB_BITS;
  limb_t d_limbs = static_cast<limb_t>((d + LIMB_BITS - 1) / LIMB_BITS);
  limb_t tot_len = a->len > b->len + d_limbs ? a->len : b->len + d_limbs;
  limb_t r_len = precl < tot_len ? precl : tot_len;
  if (bf_resize(r, r_len)) {
    bf_set_nan(r);
    return BF_ST_NO_MEMORY;
  }
  r->sign = a_sign;
  r->expn = a->expn;
  slimb_t a_offset = static_cast<slimb_t>(a->len) - static_cast<slimb_t>(r_len);
  slimb_t b_bit_offset = (static_cast<slimb_t>(b->len) - static_cast<slimb_t>(r_len)) * LIMB_BITS + d;
  limb_t sticky = 0;
  // Subtraction is done as a + ~b + 1, and this carry is the 1.
  limb_t carry = is_sub;
  // positions of the words that overlap b, and the first that overlaps a
  slimb_t b_end = ceil_div(static_cast<slimb_t>(b->len * LIMB_BITS) - b_bit_offset, LIMB_BITS);
  slimb_t a_start = -a_offset;
  // Negative i are words below the kept window. They are not stored and matter only through their
  // carry and sticky bits.
  slimb_t i = static_cast<slimb_t>(r_len) - static_cast<slimb_t>(tot_len);
  for (; i < 0; i++) {
    // A large exponent difference can make this gap far longer than either operand, and the jump
    // avoids walking it word by word.
    if (i >= b_end && i < a_start) {
      // between b's top and a's bottom nothing changes carry or sticky
      i = a_start < 0 ? a_start : 0;
      if (i >= 0) break;
    }
    limb_t v1 = (i + a_offset >= 0) ? a->tab[i + a_offset] : 0;
    limb_t v2 = get_bits(b->tab, b->len, b_bit_offset + i * LIMB_BITS);
    if (is_sub) v2 = ~v2;
    limb_t v = v1 + v2;
    limb_t cy = v < v1;
    v += carry;
    cy |= v < carry;
    carry = cy;
    sticky |= v;
  }
  for (limb_t k = 0; k < r_len; k++) {
    slimb_t ia = static_cast<slimb_t>(k) + a_offset;
    limb_t v1 = ia >= 0 ? a->tab[ia] : 0;
    limb_t v2 = get_bits(b->tab, b->len, b_bit_offset + static_cast<slimb_t>(k) * LIMB_BITS);
    if (is_sub) v2 = ~v2;
    limb_t v = v1 + v2;
    limb_t cy = v < v1;
    v += carry;
    cy |= v < carry;
    carry = cy;
    r->tab[k] = v;
  }
  // The lowest bit lies below the rounding bit whenever words were dropped, so setting it tells
  // the rounding that something non-zero follows without changing the kept bits.
  r->tab[0] |= (sticky != 0);
  // A carry out of an addition becomes a new top limb, and expn grows by 64 to match; normalising
  // then shifts it into place. In a subtraction the final carry only says that a was not smaller,
  // so it is dropped.
  if (carry && !is_sub) {
    if (bf_resize(r, r_len + 1)) {
      bf_set_nan(r);
      return BF_ST_NO_MEMORY;
    }
    r->tab[r_len] = 1;
    r->expn += LIMB_BITS;
  }
  return bf_normalize_and_round(r, prec, flags);
}

static int bf_add_internal(bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags) {
  return bf_add_core(r, a, b, prec, flags, 0);
}

static int bf_sub_internal(bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags) {
  return bf_add_core(r, a, b, prec, flags, 1);
}

// Computes into a temporary when r is also an operand. bf_move passes the limbs on to r, so the
// temporary is not deleted.
int bf_op_alias_safe(bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags, bf_op2_func_t* func) {
  if (r == a || r == b) {
    bf_t tmp;
    bf_init(r->ctx, &tmp);
    int ret = func(&tmp, a, b, prec, flags);
    bf_move(r, &tmp);
    return ret;
  }
  return func(r, a, b, prec, flags);
}

int bf_add(bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags) {
  return bf_op_alias_safe(r, a, b, prec, flags, bf_add_internal);
}

int bf_sub(bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags) {
  return bf_op_alias_safe(r, a, b, prec, flags, bf_sub_internal);
}

int bf_add_si(bf_t* r, const bf_t* a, int64_t b1, limb_t prec, bf_flags_t flags) {
  bf_t b;
  bf_init(r->ctx, &b);
  int ret = bf_set_si(&b, b1);
  ret |= bf_add(r, a, &b, prec, flags);
  bf_delete(&b);
  return ret;
}

int bf_add_epsilon(bf_t* r, const bf_t* a, slimb_t e, int e_sign, limb_t prec, int flags) {
  bf_t T;
  bf_init(a->ctx, &T);
  int ret = bf_set_ui(&T, 1);
  T.sign = e_sign;
  bf_shift_expn(&T, e);
  ret |= bf_add(r, r, &T, prec, flags);
  bf_delete(&T);
  return ret;
}

// ---- multiplication --------------------------------------------------------------------------------

int bf_mul(bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags) {
  // With the longer operand first, b->len == 0 catches zero, infinity and NaN on either side.
  if (a->len < b->len) {
    const bf_t* tmp = a;
    a = b;
    b = tmp;
  }
  int r_sign = a->sign ^ b->sign;
  if (b->len == 0) {
    int ret = 0;
    if (a->expn == BF_EXP_NAN || b->expn == BF_EXP_NAN) {
      bf_set_nan(r);
    } else if (a->expn == BF_EXP_INF || b->expn == BF_EXP_INF) {
      if ((a->expn == BF_EXP_INF && b->expn == BF_EXP_ZERO) || (a->expn == BF_EXP_ZERO && b->expn == BF_EXP_INF)) {
        bf_set_nan(r);
        ret = BF_ST_INVALID_OPERATION;
      } else {
        bf_set_inf(r, r_sign);
      }
    } else {
      bf_set_zero(r, r_sign);
    }
    return ret;
  }
  limb_t a_len = a->len, b_len = b->len;
  limb_t* a_tab = a->tab;
  limb_t* b_tab = b->tab;
  if ((flags & BF_RND_MASK) == BF_RNDF) {
    // Faithful rounding: the low limbs cannot change the result enough.
    // Truncating each operand to prec + 4 bits moves the product by less
    // than a quarter of its last unit, so the rounded product still lies on
    // one of the two neighbours of the exact one (two guard bits could move
    // it by almost a whole unit, and the rounding then by another half).
    limb_t precl = (prec + 4 + LIMB_BITS - 1) / LIMB_BITS;
    if (a_len > precl) {
      // Skips the low limbs. The top ones stay in place, so the exponent is unaffected.
      a_tab += a_len - precl;
      a_len = precl;
    }
    if (b_len > precl) {
      b_tab += b_len - precl;
      b_len = precl;
    }
  }
  // Taken before r is written, since r may be one of the operands. The product of two mantissas is
  // at least 1/4, so normalising shifts by one bit at most.
  slimb_t expn = a->expn + b->expn;
  int ret;
  if (b_len < FFT_MUL_THRESHOLD) {
    bf_t tmp, *r1 = nullptr;
    // The schoolbook loop writes the result while it still reads both operands, so an overlapping
    // r needs a temporary.
    if (r == a || r == b) {
      bf_init(r->ctx, &tmp);
      r1 = r;
      r = &tmp;
    }
    if (bf_resize(r, a_len + b_len)) {
      bf_set_nan(r);
      ret = BF_ST_NO_MEMORY;
    } else {
      limbs_mul_basecase(r->tab, a_tab, a_len, b_tab, b_len);
      r->sign = r_sign;
      r->expn = expn;
      ret = bf_normalize_and_round(r, prec, flags);
    }
    if (r1) bf_move(r1, &tmp);
    return ret;
  }
  int mul_flags = 0;
  // The long path gets no temporary; ntt_mul is told which operand shares its limbs with r.
  if (r == a) mul_flags |= FFT_MUL_R_OVERLAP_A;
  if (r == b) mul_flags |= FFT_MUL_R_OVERLAP_B;
  if (ntt_mul(r->ctx, r, a_tab, a_len, b_tab, b_len, mul_flags)) {
    bf_set_nan(r);
    return BF_ST_NO_MEMORY;
  }
  r->sign = r_sign;
  r->expn = expn;
  return bf_normalize_and_round(r, prec, flags);
}

// The integer becomes an exact one-limb record, so only the product is rounded.
int bf_mul_ui(bf_t* r, const bf_t* a, uint64_t b1, limb_t prec, bf_flags_t flags) {
  bf_t b;
  bf_init(r->ctx, &b);
  int ret = bf_set_ui(&b, b1);
  ret |= bf_mul(r, a, &b, prec, flags);
  bf_delete(&b);
  return ret;
}

int bf_mul_si(bf_t* r, const bf_t* a, int64_t b1, limb_t prec, bf_flags_t flags) {
  bf_t b;
  bf_init(r->ctx, &b);
  int ret = bf_set_si(&b, b1);
  ret |= bf_mul(r, a, &b, prec, flags);
  bf_delete(&b);
  return ret;
}

// Multiplies by 2^e in place by changing only the exponent, then rounds, because the new exponent
// may be out of range or shorten a subnormal.
int bf_mul_2exp(bf_t* r, slimb_t e, limb_t prec, bf_flags_t flags) {
  if (r->len == 0) return 0;
  const slimb_t e_max = 0x3fffffff;
  // The clamp bounds the step in both directions, so an extreme e cannot by itself wrap the
  // exponent sum.
  if (e > e_max) e = e_max;
  if (e < -e_max) e = -e_max;
  r->expn += e;
  return bf_round_limbs(r, prec, flags, r->len, 0);
}
