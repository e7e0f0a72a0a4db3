// Number records of the arbitrary-precision binary and decimal floats
// behind BigInt, BigFloat and BigDecimal: the context that owns their
// allocator and caches, the record, and its creation and release. The
// arithmetic, rounding and text conversion build on these records.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef uint32_t limb_t;
typedef int32_t slimb_t;
typedef uint64_t dlimb_t;
#define LIMB_BITS 32

// reserved exponents of the special values
#define BF_EXP_ZERO INT32_MIN
#define BF_EXP_INF (INT32_MAX - 1)
#define BF_EXP_NAN INT32_MAX

// precision in bits; BF_PREC_INF means no rounding at all
#define BF_PREC_INF ((limb_t)0x3fffffff)
#define BF_PREC_MAX ((limb_t)0x3ffffffe)

// flags word: rounding mode, subnormals, exponent width
typedef uint32_t bf_flags_t;
enum bf_rnd_t { BF_RNDN, BF_RNDZ, BF_RNDD, BF_RNDU, BF_RNDNA, BF_RNDA, BF_RNDF };
#define BF_RND_MASK 0x7
#define BF_FLAG_SUBNORMAL (1 << 3)
#define BF_FLAG_POINT_PREC (1 << 4)
#define BF_EXP_BITS_SHIFT 5
#define BF_EXP_BITS_MASK 0x3f
#define BF_FLAG_WIDE_EXP (BF_EXP_BITS_MASK << BF_EXP_BITS_SHIFT)

static inline bf_flags_t bf_set_exp_bits(int n) { return ((29 - n) & BF_EXP_BITS_MASK) << BF_EXP_BITS_SHIFT; }
static inline int bf_get_exp_bits(bf_flags_t flags) {
  int e = (flags >> BF_EXP_BITS_SHIFT) & BF_EXP_BITS_MASK;
  return e == BF_EXP_BITS_MASK ? 30 : 29 - e;
}

// status word of an operation
#define BF_ST_INVALID_OPERATION (1 << 0)
#define BF_ST_DIVIDE_BY_ZERO (1 << 1)
#define BF_ST_OVERFLOW (1 << 2)
#define BF_ST_UNDERFLOW (1 << 3)
#define BF_ST_INEXACT (1 << 4)
#define BF_ST_NO_MEMORY (1 << 5)

typedef void* bf_realloc_func_t(void* opaque, void* ptr, size_t size);

struct bf_context_t;

struct bf_t {
  bf_context_t* ctx;
  int sign;
  slimb_t expn;
  limb_t len;
  limb_t* tab;
};

// The decimal record has the same fields.
typedef bf_t bfdec_t;

struct BFConstCache {
  bf_t val;
  limb_t prec;
};

struct BFNTTState;

struct bf_context_t {
  void* realloc_opaque;
  bf_realloc_func_t* realloc_func;
  BFConstCache log2_cache;
  BFConstCache pi_cache;
  BFNTTState* ntt_state;
};

void bf_context_init(bf_context_t* s, bf_realloc_func_t* realloc_func, void* realloc_opaque);
void bf_context_end(bf_context_t* s);
void bf_clear_cache(bf_context_t* s);

static inline void* bf_realloc(bf_context_t* s, void* ptr, size_t size) {
  return s->realloc_func(s->realloc_opaque, ptr, size);
}
static inline void* bf_malloc(bf_context_t* s, size_t size) { return bf_realloc(s, nullptr, size); }
static inline void bf_free(bf_context_t* s, void* ptr) {
  if (ptr) bf_realloc(s, ptr, 0);
}

void bf_init(bf_context_t* s, bf_t* r);
void bf_delete(bf_t* r);
static inline void bfdec_init(bf_context_t* s, bfdec_t* r) { bf_init(s, r); }
static inline void bfdec_delete(bfdec_t* r) { bf_delete(r); }

static inline int bf_is_finite(const bf_t* a) { return a->expn < BF_EXP_INF; }
static inline int bf_is_nan(const bf_t* a) { return a->expn == BF_EXP_NAN; }
static inline int bf_is_zero(const bf_t* a) { return a->expn == BF_EXP_ZERO; }
static inline void bf_neg(bf_t* r) { r->sign ^= 1; }

// integer conversions and comparisons
#define BF_GET_INT_MOD (1 << 0)  // reduce modulo 2^32 or 2^64 instead of saturating
int bf_resize(bf_t* r, limb_t len);
void bf_set_zero(bf_t* r, int is_neg);
void bf_set_nan(bf_t* r);
void bf_set_inf(bf_t* r, int is_neg);
int bf_set_ui(bf_t* r, uint64_t a);
int bf_set_si(bf_t* r, int64_t a);
// 0 when a was an integer in range; the result is the truncated value,
// reduced or saturated
int bf_get_int32(int* pres, const bf_t* a, int flags);
int bf_get_int64(int64_t* pres, const bf_t* a, int flags);
// -1, 0 or 1; bf_cmp answers 2 when either is NaN and makes -0 equal +0,
// bf_cmp_full orders NaN last and -0 before +0
int bf_cmp(const bf_t* a, const bf_t* b);
int bf_cmp_full(const bf_t* a, const bf_t* b);
static inline bool bf_cmp_eq(const bf_t* a, const bf_t* b) { return bf_cmp(a, b) == 0; }
static inline bool bf_cmp_lt(const bf_t* a, const bf_t* b) { return bf_cmp(a, b) < 0; }
static inline bool bf_cmp_le(const bf_t* a, const bf_t* b) { return bf_cmp(a, b) <= 0; }
