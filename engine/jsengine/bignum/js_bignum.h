// Arbitrary-precision binary and decimal floating-point numbers behind
// BigInt, BigFloat and BigDecimal: the context that owns the allocator and
// the caches, the number record, rounding, arithmetic, the number-theoretic
// transform product, division and roots, transcendental functions and text
// conversion. Nothing here throws: every operation returns a status word.
//
// Limbs are 64-bit words (the machine word of x86_64); products and two-by-one
// divisions use 128-bit integers. The exponent range, the precisions and the
// flags are independent of the limb width.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef uint64_t limb_t;
typedef int64_t slimb_t;
typedef unsigned __int128 dlimb_t;
#define LIMB_LOG2_BITS 6
#define LIMB_BITS (1 << LIMB_LOG2_BITS)

// reserved exponents of the special values
#define BF_EXP_ZERO INT64_MIN
#define BF_EXP_INF (INT64_MAX - 1)
#define BF_EXP_NAN INT64_MAX

// precision in bits (digits for decimals); BF_PREC_INF means no rounding
#define BF_PREC_INF ((limb_t)0x3fffffff)
#define BF_PREC_MAX ((limb_t)0x3ffffffe)

// exponent widths
#define BF_EXP_BITS_MIN 3
#define BF_EXP_BITS_MAX 30

// flags word: rounding mode, subnormals, point precision, exponent width
typedef uint32_t bf_flags_t;
typedef enum { BF_RNDN, BF_RNDZ, BF_RNDD, BF_RNDU, BF_RNDNA, BF_RNDA, BF_RNDF } bf_rnd_t;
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

// The decimal record has the same fields; its limbs hold 19 decimal digits.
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

// A failed precondition of the library: prints the expression and stops.
[[noreturn]] void bf_assert_fail(const char* expr, const char* file, int line);
#define bf_assert(cond) ((cond) ? (void)0 : bf_assert_fail(#cond, __FILE__, __LINE__))

// ---- context and memory ---------------------------------------------------------------------------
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

// ---- number records -------------------------------------------------------------------------------
void bf_init(bf_context_t* s, bf_t* r);
void bf_delete(bf_t* r);
int bf_resize(bf_t* r, limb_t len);
int bf_set(bf_t* r, const bf_t* a);
void bf_move(bf_t* r, bf_t* a);
void bf_set_nan(bf_t* r);
void bf_set_zero(bf_t* r, int is_neg);
void bf_set_inf(bf_t* r, int is_neg);
static inline int bf_is_finite(const bf_t* a) { return a->expn < BF_EXP_INF; }
static inline int bf_is_nan(const bf_t* a) { return a->expn == BF_EXP_NAN; }
static inline int bf_is_zero(const bf_t* a) { return a->expn == BF_EXP_ZERO; }
static inline void bf_neg(bf_t* r) { r->sign ^= 1; }
// Scales a finite nonzero number by 2^d without rounding. Special values are
// left alone: a temporary whose allocation failed is NaN and must stay NaN.
static inline void bf_shift_expn(bf_t* r, slimb_t d) {
  if (r->len) r->expn += d;
}
// A view of a's limbs with another sign (never freed through the view).
static inline void bf_memcpy(bf_t* r, const bf_t* a) { *r = *a; }
slimb_t bf_get_exp_min(const bf_t* a);

// ---- integer and double conversions ---------------------------------------------------------------
#define BF_GET_INT_WRAP (1 << 0)  // reduce modulo 2^32 or 2^64 instead of saturating
#define BF_GET_INT_MOD BF_GET_INT_WRAP
int bf_set_ui(bf_t* r, uint64_t a);
int bf_set_si(bf_t* r, int64_t a);
int bf_set_float64(bf_t* r, double d);
int bf_get_int32(int* pres, const bf_t* a, int flags);
int bf_get_int64(int64_t* pres, const bf_t* a, int flags);
int bf_get_uint64(uint64_t* pres, const bf_t* a);
// A limb is 64 bits here, so a limb-sized integer is the 64-bit one.
static inline int bf_get_limb(slimb_t* pres, const bf_t* a, int flags) { return bf_get_int64(pres, a, flags); }
int bf_get_float64(const bf_t* a, double* pres, bf_rnd_t rnd_mode);

// ---- comparison -----------------------------------------------------------------------------------
// -1, 0 or 1; bf_cmp answers 2 when either is NaN and makes -0 equal +0,
// bf_cmp_full orders NaN last and -0 before +0
int bf_cmpu(const bf_t* a, const bf_t* b);
int bf_cmp(const bf_t* a, const bf_t* b);
int bf_cmp_full(const bf_t* a, const bf_t* b);
static inline bool bf_cmp_eq(const bf_t* a, const bf_t* b) { return bf_cmp(a, b) == 0; }
static inline bool bf_cmp_lt(const bf_t* a, const bf_t* b) { return bf_cmp(a, b) < 0; }
static inline bool bf_cmp_le(const bf_t* a, const bf_t* b) { return bf_cmp(a, b) <= 0; }

// ---- rounding -------------------------------------------------------------------------------------
int bf_round(bf_t* r, limb_t prec, bf_flags_t flags);
int bf_rint(bf_t* r, int rnd_mode);
int bf_normalize_and_round(bf_t* r, limb_t prec, bf_flags_t flags);
int bf_round_limbs(bf_t* r, limb_t prec, bf_flags_t flags, limb_t l, int status);
int bf_set_overflow(bf_t* r, int sign, limb_t prec, bf_flags_t flags);

// ---- basic arithmetic -----------------------------------------------------------------------------
typedef int bf_op2_func_t(bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags);
int bf_op_alias_safe(bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags, bf_op2_func_t* func);
int bf_add(bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags);
int bf_sub(bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags);
int bf_add_si(bf_t* r, const bf_t* a, int64_t b1, limb_t prec, bf_flags_t flags);
int bf_mul(bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags);
int bf_mul_ui(bf_t* r, const bf_t* a, uint64_t b1, limb_t prec, bf_flags_t flags);
int bf_mul_si(bf_t* r, const bf_t* a, int64_t b1, limb_t prec, bf_flags_t flags);
int bf_mul_2exp(bf_t* r, slimb_t e, limb_t prec, bf_flags_t flags);
int bf_add_epsilon(bf_t* r, const bf_t* a, slimb_t e, int e_sign, limb_t prec, int flags);

// ---- division, roots, powers, bit operations ------------------------------------------------------
#define BF_DIVREM_EUCLIDEAN BF_RNDF
int bf_div(bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags);
int bf_divrem(bf_t* q, bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags, int rnd_mode);
// Whether an integer division in the given mode takes the quotient one step
// up in magnitude from the truncated one (the nearest modes decide later,
// from the remainder).
static inline int bf_divrem_rounds_up(int rnd_mode, int a_sign, int b_sign) {
  switch (rnd_mode) {
    case BF_RNDD: return a_sign ^ b_sign;
    case BF_RNDU: return a_sign ^ b_sign ^ 1;
    case BF_RNDA: return 1;
    case BF_DIVREM_EUCLIDEAN: return a_sign;
    default:  // toward zero, and the nearest modes
      return 0;
  }
}
int bf_rem(bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags, int rnd_mode);
int bf_remquo(int* pq, bf_t* r, const bf_t* a, const bf_t* b, limb_t prec, bf_flags_t flags, int rnd_mode);
int bf_sqrt(bf_t* r, const bf_t* a, limb_t prec, bf_flags_t flags);
int bf_sqrtrem(bf_t* r, bf_t* rem1, const bf_t* a);
limb_t bf_isqrt(limb_t a);
int bf_pow_ui(bf_t* r, const bf_t* a, limb_t b, limb_t prec, bf_flags_t flags);
int bf_pow_ui_ui(bf_t* r, limb_t a1, limb_t b, limb_t prec, bf_flags_t flags);
int bf_logic_op(bf_t* r, const bf_t* a1, const bf_t* b1, int op);
int bf_logic_or(bf_t* r, const bf_t* a, const bf_t* b);
int bf_logic_xor(bf_t* r, const bf_t* a, const bf_t* b);
int bf_logic_and(bf_t* r, const bf_t* a, const bf_t* b);

// ---- transcendental functions and constants -------------------------------------------------------
#define BF_POW_JS_STYLE (1 << 16)
typedef int ZivFunc(bf_t* r, const bf_t* a, limb_t prec, void* opaque);
bool bf_is_roundable(const bf_t* a, slimb_t prec, bf_rnd_t rnd_mode, slimb_t k);
int bf_const_log2(bf_t* r, limb_t prec, bf_flags_t flags);
int bf_const_pi(bf_t* r, limb_t prec, bf_flags_t flags);
int bf_exp(bf_t* r, const bf_t* a, limb_t prec, bf_flags_t flags);
int bf_log(bf_t* r, const bf_t* a, limb_t prec, bf_flags_t flags);
int bf_pow(bf_t* r, const bf_t* x, const bf_t* y, limb_t prec, bf_flags_t flags);
int bf_cos(bf_t* r, const bf_t* a, limb_t prec, bf_flags_t flags);
int bf_sin(bf_t* r, const bf_t* a, limb_t prec, bf_flags_t flags);
int bf_tan(bf_t* r, const bf_t* a, limb_t prec, bf_flags_t flags);
int bf_atan(bf_t* r, const bf_t* a, limb_t prec, bf_flags_t flags);
int bf_atan2(bf_t* r, const bf_t* y, const bf_t* x, limb_t prec, bf_flags_t flags);
int bf_asin(bf_t* r, const bf_t* a, limb_t prec, bf_flags_t flags);
int bf_acos(bf_t* r, const bf_t* a, limb_t prec, bf_flags_t flags);

// ---- text conversion ------------------------------------------------------------------------------
#define BF_PARSE_NO_HEX (1 << 16)
#define BF_PARSE_BIN_OCT (1 << 17)
#define BF_PARSE_NO_NAN_INF (1 << 18)
#define BF_PARSE_RETURN_EXP (1 << 19)

#define BF_FTOA_FORMAT_MASK (3 << 16)
#define BF_FMT_FIXED (0 << 16)
#define BF_FMT_FRAC (1 << 16)
#define BF_FMT_FREE (2 << 16)
#define BF_FMT_FREE_MIN (3 << 16)
#define BF_FMT_FORCE_EXP (1 << 20)
#define BF_FMT_ADD_PREFIX (1 << 21)
#define BF_FMT_JS_STYLE (1 << 22)

int bf_atof(bf_t* r, const char* str, const char** pnext, int radix, limb_t prec, bf_flags_t flags);
int bf_atof_exp(bf_t* r, slimb_t* pexponent, const char* str, const char** pnext, int radix, limb_t prec,
                bf_flags_t flags);
// The runtime's name for the reader that can return the radix exponent.
static inline int bf_atof2(bf_t* r, slimb_t* pexponent, const char* str, const char** pnext, int radix, limb_t prec,
                           bf_flags_t flags) {
  return bf_atof_exp(r, pexponent, str, pnext, radix, prec, flags);
}
char* bf_ftoa(size_t* plen, const bf_t* a, int radix, limb_t prec, bf_flags_t flags);
int bf_mul_pow_radix(bf_t* r, const bf_t* T, limb_t radix, slimb_t expn, limb_t prec, bf_flags_t flags);
void bf_print_str(const char* str, const bf_t* a);
slimb_t bf_mul_log2(slimb_t a1, int radix, int is_inv, int is_ceil1);

// ---- decimal big floats ---------------------------------------------------------------------------
#define LIMB_DIGITS 19
#define BF_DEC_BASE UINT64_C(10000000000000000000)

static inline void bfdec_init(bf_context_t* s, bfdec_t* r) { bf_init(s, r); }
static inline void bfdec_delete(bfdec_t* r) { bf_delete(r); }
static inline void bfdec_neg(bfdec_t* r) { r->sign ^= 1; }
static inline int bfdec_is_finite(const bfdec_t* a) { return a->expn < BF_EXP_INF; }
static inline int bfdec_is_nan(const bfdec_t* a) { return a->expn == BF_EXP_NAN; }
static inline int bfdec_is_zero(const bfdec_t* a) { return a->expn == BF_EXP_ZERO; }
static inline void bfdec_memcpy(bfdec_t* r, const bfdec_t* a) { bf_memcpy(r, a); }
static inline int bfdec_set(bfdec_t* r, const bfdec_t* a) { return bf_set(r, a); }
static inline void bfdec_move(bfdec_t* r, bfdec_t* a) { bf_move(r, a); }
static inline int bfdec_resize(bfdec_t* r, limb_t len) { return bf_resize(r, len); }
static inline void bfdec_set_nan(bfdec_t* r) { bf_set_nan(r); }
static inline void bfdec_set_zero(bfdec_t* r, int is_neg) { bf_set_zero(r, is_neg); }
static inline void bfdec_set_inf(bfdec_t* r, int is_neg) { bf_set_inf(r, is_neg); }
static inline int bfdec_cmpu(const bfdec_t* a, const bfdec_t* b) { return bf_cmpu(a, b); }
static inline int bfdec_cmp_full(const bfdec_t* a, const bfdec_t* b) { return bf_cmp_full(a, b); }
static inline int bfdec_cmp(const bfdec_t* a, const bfdec_t* b) { return bf_cmp(a, b); }
static inline bool bfdec_cmp_eq(const bfdec_t* a, const bfdec_t* b) { return bfdec_cmp(a, b) == 0; }
static inline bool bfdec_cmp_le(const bfdec_t* a, const bfdec_t* b) { return bfdec_cmp(a, b) <= 0; }
static inline bool bfdec_cmp_lt(const bfdec_t* a, const bfdec_t* b) { return bfdec_cmp(a, b) < 0; }

int bfdec_set_ui(bfdec_t* r, uint64_t a);
int bfdec_set_si(bfdec_t* r, int64_t a);
int bfdec_get_int32(int* pres, const bfdec_t* a);
int bfdec_add(bfdec_t* r, const bfdec_t* a, const bfdec_t* b, limb_t prec, bf_flags_t flags);
int bfdec_sub(bfdec_t* r, const bfdec_t* a, const bfdec_t* b, limb_t prec, bf_flags_t flags);
int bfdec_add_si(bfdec_t* r, const bfdec_t* a, int64_t b1, limb_t prec, bf_flags_t flags);
int bfdec_mul(bfdec_t* r, const bfdec_t* a, const bfdec_t* b, limb_t prec, bf_flags_t flags);
int bfdec_div(bfdec_t* r, const bfdec_t* a, const bfdec_t* b, limb_t prec, bf_flags_t flags);
int bfdec_divrem(bfdec_t* q, bfdec_t* r, const bfdec_t* a, const bfdec_t* b, limb_t prec, bf_flags_t flags,
                 int rnd_mode);
int bfdec_rem(bfdec_t* r, const bfdec_t* a, const bfdec_t* b, limb_t prec, bf_flags_t flags, int rnd_mode);
int bfdec_rint(bfdec_t* r, int rnd_mode);
int bfdec_sqrt(bfdec_t* r, const bfdec_t* a, limb_t prec, bf_flags_t flags);
int bfdec_pow_ui(bfdec_t* r, const bfdec_t* a, limb_t b);
int bfdec_round(bfdec_t* r, limb_t prec, bf_flags_t flags);
int bfdec_normalize_and_round(bfdec_t* r, limb_t prec1, bf_flags_t flags);
int bfdec_atof(bfdec_t* r, const char* str, const char** pnext, limb_t prec, bf_flags_t flags);
char* bfdec_ftoa(size_t* plen, const bfdec_t* a, limb_t prec, bf_flags_t flags);
void bfdec_print_str(const char* str, const bfdec_t* a);

// ---- limb vectors (least significant limb first) --------------------------------------------------
limb_t limbs_add(limb_t* res, const limb_t* op1, const limb_t* op2, limb_t n, limb_t carry);
limb_t limbs_sub(limb_t* res, const limb_t* op1, const limb_t* op2, limb_t n, limb_t carry);
limb_t limbs_neg(limb_t* res, const limb_t* op2, limb_t n, limb_t carry);
limb_t limbs_add_ui(limb_t* tab, limb_t b, limb_t n);
limb_t limbs_sub_ui(limb_t* tab, limb_t b, limb_t n);
limb_t limbs_add_mul1(limb_t* tabr, const limb_t* taba, limb_t n, limb_t b);
limb_t limbs_sub_mul1(limb_t* tabr, const limb_t* taba, limb_t n, limb_t b);
void limbs_mul_basecase(limb_t* result, const limb_t* op1, limb_t op1_size, const limb_t* op2, limb_t op2_size);
int limbs_mul(bf_context_t* s, limb_t* result, const limb_t* op1, limb_t op1_size, const limb_t* op2, limb_t op2_size);
limb_t limbs_shr(limb_t* tab_r, const limb_t* tab, limb_t n, int shift, limb_t high);
int limbs_cmp(const limb_t* taba, const limb_t* tabb, limb_t n);
int limbs_scan_nz(const limb_t* tab, limb_t n);
limb_t get_bits(const limb_t* tab, limb_t len, slimb_t pos);
limb_t get_bit(const limb_t* tab, limb_t len, slimb_t pos);
void put_bits(limb_t* tab, limb_t len, slimb_t pos, limb_t val);

limb_t div2by1_inverse(limb_t d);
limb_t div2by1_norm(limb_t* pr, limb_t ah, limb_t al, limb_t b, limb_t b_inv);
int limbs_divnorm_large(bf_context_t* s, limb_t* tabq, limb_t* taba, limb_t na, const limb_t* tabb, limb_t nb);
limb_t limbs_sqrtrem1(limb_t* prem, limb_t a);
limb_t limbs_sqrtrem2(limb_t* tabs, limb_t* taba);
void limbs_print_str(const char* str, const limb_t* tab, limb_t n);

// ---- number-theoretic transform product -----------------------------------------------------------
#define NTT_MOD_LOG2_MIN 29
#define NTT_MOD_LOG2_MAX 30
#define NTT_PROD_LEN_MAX (1 << 20)  // longest transform
// A product whose shorter operand has this many limbs or more uses the
// transform.
#define FFT_MUL_THRESHOLD 100
#define FFT_MUL_R_OVERLAP_A (1 << 0)
#define FFT_MUL_R_OVERLAP_B (1 << 1)
#define FFT_MUL_R_NORESIZE (1 << 2)
int ntt_mul(bf_context_t* s, bf_t* res, limb_t* a_tab, limb_t a_len, limb_t* b_tab, limb_t b_len, int mul_flags);
void ntt_state_free(bf_context_t* s);
// The transform length (log2), digit bits and prime count for a product of
// len limbs; -1 when the product is too long for any transform.
int ntt_choose_size(limb_t len, int* pdpl, int* pnb_mods);

// ---- small integer helpers shared by the library's files ------------------------------------------
static inline int clz64(uint64_t a) { return a == 0 ? 64 : __builtin_clzll(a); }
static inline int ctz64(uint64_t a) { return a == 0 ? 64 : __builtin_ctzll(a); }
static inline int clz(limb_t a) { return clz64(a); }
static inline int ctz(limb_t a) { return ctz64(a); }
static inline int ceil_log2(limb_t a) { return a <= 1 ? 0 : LIMB_BITS - clz(a - 1); }
static inline slimb_t ceil_div(slimb_t a, slimb_t b) { return a >= 0 ? (a + b - 1) / b : a / b; }
static inline slimb_t floor_div(slimb_t a, slimb_t b) { return a >= 0 ? a / b : (a - b + 1) / b; }
static inline limb_t smod(slimb_t a, slimb_t b) {
  a = a % b;
  if (a < 0) a += b;
  return static_cast<limb_t>(a);
}
// Saturating signed addition within the exponent range.
static inline slimb_t sat_add(slimb_t a, slimb_t b) {
  slimb_t r;
  if (__builtin_add_overflow(a, b, &r)) return a >= 0 ? INT64_MAX : INT64_MIN;
  return r;
}
