// Big-number contexts and records: creation and release.
#include "engine/jsengine/js_bignum.h"

#include <string.h>

void bf_context_init(bf_context_t* s, bf_realloc_func_t* realloc_func, void* realloc_opaque) {
  memset(s, 0, sizeof(*s));
  s->realloc_func = realloc_func;
  s->realloc_opaque = realloc_opaque;
}

static void bf_const_cache_free(BFConstCache* c) {
  bf_delete(&c->val);
  memset(c, 0, sizeof(*c));
}

void bf_clear_cache(bf_context_t* s) {
  // The transform state only exists once a product has used the number-
  // theoretic transform, which frees it together with its tables.
  bf_const_cache_free(&s->log2_cache);
  bf_const_cache_free(&s->pi_cache);
}

void bf_context_end(bf_context_t* s) { bf_clear_cache(s); }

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

// ---- integer conversions and comparisons --------------------------------------------------------
// A finite non-zero record holds sign × 0.tab[len-1]...tab[0] × 2^expn with
// the top bit of tab[len-1] set.

int bf_resize(bf_t* r, limb_t len) {
  if (len != r->len) {
    limb_t* tab = static_cast<limb_t*>(bf_realloc(r->ctx, r->tab, len * sizeof(limb_t)));
    if (!tab && len != 0) return -1;
    r->tab = tab;
    r->len = len;
  }
  return 0;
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

int bf_set_ui(bf_t* r, uint64_t a) {
  r->sign = 0;
  if (a == 0) {
    bf_set_zero(r, 0);
    return 0;
  }
  int shift = __builtin_clzll(a);
  a <<= shift;
  limb_t hi = static_cast<limb_t>(a >> 32), lo = static_cast<limb_t>(a);
  limb_t len = lo != 0 ? 2 : 1;
  if (bf_resize(r, len)) {
    bf_set_nan(r);
    return BF_ST_NO_MEMORY;
  }
  if (len == 2) {
    r->tab[0] = lo;
    r->tab[1] = hi;
  } else {
    r->tab[0] = hi;
  }
  r->expn = 64 - shift;
  return 0;
}

int bf_set_si(bf_t* r, int64_t a) {
  int ret;
  if (a < 0) {
    ret = bf_set_ui(r, 0 - static_cast<uint64_t>(a));
    r->sign = 1;
  } else {
    ret = bf_set_ui(r, static_cast<uint64_t>(a));
  }
  return ret;
}

// The integer part of |a| modulo 2^64, and whether it fits in 64 bits and
// a has no fraction.
static uint64_t bf_get_uint64_mod(const bf_t* a, bool* pexact_u64) {
  *pexact_u64 = false;
  if (a->expn <= 0) {
    *pexact_u64 = a->len == 0 || a->expn == BF_EXP_ZERO;
    return 0;
  }
  // bit i of the mantissa (from the top, 0-based) has weight 2^(expn-1-i)
  uint64_t v = 0;
  bool has_fraction = false, above_64 = false;
  int64_t total_bits = static_cast<int64_t>(a->len) * LIMB_BITS;
  for (int64_t i = 0; i < total_bits; i++) {
    limb_t limb = a->tab[a->len - 1 - i / LIMB_BITS];
    int bit = (limb >> (LIMB_BITS - 1 - i % LIMB_BITS)) & 1;
    if (!bit) continue;
    int64_t weight = static_cast<int64_t>(a->expn) - 1 - i;
    if (weight < 0)
      has_fraction = true;
    else if (weight >= 64)
      above_64 = true;
    else
      v |= static_cast<uint64_t>(1) << weight;
  }
  *pexact_u64 = !has_fraction && !above_64;
  return v;
}

int bf_get_int64(int64_t* pres, const bf_t* a, int flags) {
  if (a->expn == BF_EXP_NAN) {
    *pres = 0;
    return BF_ST_INVALID_OPERATION;
  }
  if (a->expn == BF_EXP_INF) {
    if (flags & BF_GET_INT_MOD)
      *pres = 0;
    else
      *pres = a->sign ? INT64_MIN : INT64_MAX;
    return BF_ST_INVALID_OPERATION;
  }
  if (a->expn == BF_EXP_ZERO) {
    *pres = 0;
    return 0;
  }
  bool exact;
  uint64_t v = bf_get_uint64_mod(a, &exact);
  int ret = 0;
  bool fits = exact && (a->sign ? v <= static_cast<uint64_t>(1) << 63 : v < static_cast<uint64_t>(1) << 63);
  if (flags & BF_GET_INT_MOD) {
    *pres = static_cast<int64_t>(a->sign ? 0 - v : v);
    if (!fits) ret = BF_ST_INVALID_OPERATION;
  } else {
    // saturating: the truncated value clamped to the range
    bool in_range = a->expn <= 63 || (a->expn == 64 && a->sign && v == static_cast<uint64_t>(1) << 63);
    if (!in_range) {
      *pres = a->sign ? INT64_MIN : INT64_MAX;
      ret = BF_ST_INVALID_OPERATION;
    } else {
      *pres = static_cast<int64_t>(a->sign ? 0 - v : v);
      if (!exact) ret = BF_ST_INVALID_OPERATION;
    }
  }
  return ret;
}

int bf_get_int32(int* pres, const bf_t* a, int flags) {
  int64_t v;
  int ret = bf_get_int64(&v, a, flags);
  if (flags & BF_GET_INT_MOD) {
    *pres = static_cast<int32_t>(static_cast<uint32_t>(v));
    if (ret == 0 && v != static_cast<int32_t>(v)) ret = BF_ST_INVALID_OPERATION;
  } else if (v > INT32_MAX) {
    *pres = INT32_MAX;
    ret = BF_ST_INVALID_OPERATION;
  } else if (v < INT32_MIN) {
    *pres = INT32_MIN;
    ret = BF_ST_INVALID_OPERATION;
  } else {
    *pres = static_cast<int>(v);
  }
  return ret;
}

// Compares the magnitudes of two finite non-zero records.
static int bf_cmpu(const bf_t* a, const bf_t* b) {
  if (a->expn != b->expn) return a->expn < b->expn ? -1 : 1;
  limb_t len = a->len > b->len ? a->len : b->len;
  for (limb_t i = 0; i < len; i++) {
    limb_t va = i < a->len ? a->tab[a->len - 1 - i] : 0;
    limb_t vb = i < b->len ? b->tab[b->len - 1 - i] : 0;
    if (va != vb) return va < vb ? -1 : 1;
  }
  return 0;
}

int bf_cmp_full(const bf_t* a, const bf_t* b) {
  if (a->expn == BF_EXP_NAN || b->expn == BF_EXP_NAN) {
    if (a->expn == b->expn) return 0;
    return a->expn == BF_EXP_NAN ? 1 : -1;
  }
  if (a->sign != b->sign) return a->sign ? -1 : 1;
  int res;
  if (a->expn == BF_EXP_ZERO || b->expn == BF_EXP_ZERO || a->expn == BF_EXP_INF || b->expn == BF_EXP_INF) {
    res = a->expn == b->expn ? 0 : (a->expn < b->expn ? -1 : 1);
  } else {
    res = bf_cmpu(a, b);
  }
  return a->sign ? -res : res;
}

int bf_cmp(const bf_t* a, const bf_t* b) {
  if (a->expn == BF_EXP_NAN || b->expn == BF_EXP_NAN) return 2;
  if (a->expn == BF_EXP_ZERO && b->expn == BF_EXP_ZERO) return 0;  // the signs of zeros do not count
  if (a->sign != b->sign) return a->sign ? -1 : 1;
  return bf_cmp_full(a, b);
}
