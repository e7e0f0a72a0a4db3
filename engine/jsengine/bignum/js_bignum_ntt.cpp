// Exact products of long limb vectors by cyclic convolution modulo three to
// five primes just below 2^30 (number-theoretic transforms of up to 2^20
// points), recombined by the Chinese remainder theorem.
//
// Residues are 32-bit values kept lazily in [0, 2m) through the butterflies;
// every modular product avoids division through a precomputed quotient.
#include "engine/jsengine/bignum/js_bignum.h"

#include <string.h>

typedef uint32_t ntt_limb_t;

#define NB_MODS 5
// The primes all have the form c·2^20 + 1, so 2^20 is the largest power-of-two order a root of
// unity is guaranteed to have here and thus the longest transform.
#define NTT_PROOT_2EXP 20
// Longest transform done in one piece. Its first stage needs the twiddle table of level 19, the
// last index ntt_trig has. That table holds 2^18 pairs, or 2 MiB.
#define NTT_TRIG_K_MAX 19

// The order must stay ascending: the subtraction in ntt_store_limbs relies on a residue of an
// earlier prime being below each later prime. Each value lies between 2^29 and 2^30, so 4m fits in
// 32 bits and floor(2^61/m) does too.
static const ntt_limb_t ntt_moduli[NB_MODS] = {0x32b00001, 0x33700001, 0x36d00001, 0x37300001, 0x3e500001};

// Row 0 serves the forward transform, row 1 the inverse. ntt_state_get takes each entry as a root
// of order 2^20 and squares it down to the lower orders.
static const ntt_limb_t ntt_roots[2][NB_MODS] = {
    {0x32525f31, 0x05eb3b37, 0x246eda9f, 0x35f25901, 0x022f5768},
    {0x051eba1a, 0x107be10e, 0x1cd574e0, 0x053806e6, 0x2cd6bf98},
};

// Entry j is the floor of log2 of the product of primes j to 4. A product with n primes uses the
// last n, so it reads entry 5 - n: three primes give 89 bits.
static const int ntt_moduli_bits[NB_MODS] = {148, 119, 89, 59, 29};

// One entry per pair i < j, ordered (0,1), (0,2), ... (3,4), used as the inverse of prime i modulo
// prime j. ntt_store_limbs walks it in this order.
static const ntt_limb_t ntt_crt_inv[NB_MODS * (NB_MODS - 1) / 2] = {
    0x0449559a, 0x1eba6ca9, 0x2ec18e46, 0x0860160b, 0x0d321307,
    0x0bf51120, 0x0f662938, 0x0932ab3e, 0x2f40eef8, 0x2e760905,
};

// Per-context constants, plus twiddle tables that are built on first use and kept until
// ntt_state_free. Arrays with a [2] after the prime index are split into forward (0) and inverse
// (1); the last [2] of ntt_len_inv is a value and its precomputed quotient instead.
struct BFNTTState {
  bf_context_t* ctx;
  ntt_limb_t ntt_mods_div[NB_MODS];
  // Entry e is the root of order 2^e. Index 0 is never filled and stays zero.
  ntt_limb_t ntt_proot_pow[NB_MODS][2][NTT_PROOT_2EXP + 1];
  ntt_limb_t ntt_proot_pow_inv[NB_MODS][2][NTT_PROOT_2EXP + 1];
  ntt_limb_t* ntt_trig[NB_MODS][2][NTT_PROOT_2EXP];
  ntt_limb_t ntt_len_inv[NB_MODS][NTT_PROOT_2EXP + 1][2];
  ntt_limb_t ntt_mods_cr_inv[NB_MODS * (NB_MODS - 1) / 2];
};

// ---- modular operations ----------------------------------------------------------------------------

// a mod m for a < 2^61, with m_div = floor(2^61 / m)
static inline ntt_limb_t mod_fast(uint64_t a, ntt_limb_t m, ntt_limb_t m_div) {
  // Both factors are truncated, so q falls short of a/m by less than 3 and a - q·m lies in [0,
  // 3m). Taking off 2m gives [-2m, m), which the two masked additions bring into [0, m) without a
  // branch.
  uint64_t q = ((a >> 29) * m_div) >> 32;
  int64_t r = static_cast<int64_t>(a - q * m) - 2 * static_cast<int64_t>(m);
  r += m & (r >> 63);
  r += m & (r >> 63);
  return static_cast<ntt_limb_t>(r);
}

// The product must stay below 2^61: one operand may be lazy, below 2m, if the other is below m.
// Two lazy operands could exceed the bound.
static inline ntt_limb_t mul_mod_fast(ntt_limb_t a, ntt_limb_t b, ntt_limb_t m, ntt_limb_t m_div) {
  return mod_fast(static_cast<uint64_t>(a) * b, m, m_div);
}

static inline ntt_limb_t init_mul_mod_fast(ntt_limb_t m) {
  bf_assert(m < (ntt_limb_t)1 << NTT_MOD_LOG2_MAX);
  bf_assert(m >= (ntt_limb_t)1 << NTT_MOD_LOG2_MIN);
  return static_cast<ntt_limb_t>((static_cast<uint64_t>(1) << 61) / m);
}

// a·b mod m in [0, m) with b_q = floor(b·2^32/m)
static inline ntt_limb_t mul_mod_fast2(ntt_limb_t a, ntt_limb_t b, ntt_limb_t m, ntt_limb_t b_q) {
  // a may be any 32-bit value, but b must be below m or b_q would not fit. q is at most one too
  // small, so the true remainder is below 2m and the wrapping 32-bit arithmetic below yields it
  // exactly.
  ntt_limb_t q = static_cast<ntt_limb_t>((static_cast<uint64_t>(a) * b_q) >> 32);
  ntt_limb_t r = a * b - q * m;
  if (r >= m) r -= m;
  return r;
}

// the same, left in [0, 2m)
static inline ntt_limb_t mul_mod_fast3(ntt_limb_t a, ntt_limb_t b, ntt_limb_t m, ntt_limb_t b_q) {
  ntt_limb_t q = static_cast<ntt_limb_t>((static_cast<uint64_t>(a) * b_q) >> 32);
  return a * b - q * m;
}

static inline ntt_limb_t init_mul_mod_fast2(ntt_limb_t b, ntt_limb_t m) {
  return static_cast<ntt_limb_t>((static_cast<uint64_t>(b) << 32) / m);
}

static inline ntt_limb_t add_mod(ntt_limb_t a, ntt_limb_t b, ntt_limb_t m) {
  ntt_limb_t r = a + b;
  if (r >= m) r -= m;
  return r;
}

static inline ntt_limb_t sub_mod(ntt_limb_t a, ntt_limb_t b, ntt_limb_t m) {
  ntt_limb_t r = a - b;
  if (a < b) r += m;
  return r;
}

// ---- state -----------------------------------------------------------------------------------------

static int ntt_state_get(bf_context_t* s) {
  if (s->ntt_state) return 0;
  BFNTTState* st = static_cast<BFNTTState*>(bf_malloc(s, sizeof(BFNTTState)));
  if (!st) return -1;
  // The null table pointers are what tells ntt_twiddles that a level has not been built.
  memset(st, 0, sizeof(*st));
  st->ctx = s;
  for (int j = 0; j < NB_MODS; j++) {
    ntt_limb_t m = ntt_moduli[j];
    ntt_limb_t m_div = init_mul_mod_fast(m);
    st->ntt_mods_div[j] = m_div;
    ntt_limb_t c = 1;
    // m is odd, so (m + 1)/2 is the inverse of 2; its powers give 1/2^i, the normalisation factor
    // for length 2^i.
    ntt_limb_t inv2 = (m + 1) / 2;
    for (int i = 0; i <= NTT_PROOT_2EXP; i++) {
      st->ntt_len_inv[j][i][0] = c;
      st->ntt_len_inv[j][i][1] = init_mul_mod_fast2(c, m);
      c = mul_mod_fast(c, inv2, m, m_div);
    }
    for (int inverse = 0; inverse < 2; inverse++) {
      c = ntt_roots[inverse][j];
      for (int i = 0; i < NTT_PROOT_2EXP; i++) {
        // Squaring a root halves its order: the starting root goes to index 20, its square to 19,
        // and so on down to index 1.
        st->ntt_proot_pow[j][inverse][NTT_PROOT_2EXP - i] = c;
        st->ntt_proot_pow_inv[j][inverse][NTT_PROOT_2EXP - i] = init_mul_mod_fast2(c, m);
        c = mul_mod_fast(c, c, m, m_div);
      }
    }
  }
  int k = 0;
  for (int i = 0; i < NB_MODS; i++) {
    for (int j = i + 1; j < NB_MODS; j++) {
      st->ntt_mods_cr_inv[k] = init_mul_mod_fast2(ntt_crt_inv[k], ntt_moduli[j]);
      k++;
    }
  }
  s->ntt_state = st;
  return 0;
}

void ntt_state_free(bf_context_t* s) {
  BFNTTState* st = s->ntt_state;
  if (!st) return;
  // The tables go first because their pointers live in the state. Clearing the context's pointer
  // afterwards lets a later product build a new state.
  for (int j = 0; j < NB_MODS; j++)
    for (int inverse = 0; inverse < 2; inverse++)
      for (int k = 0; k < NTT_PROOT_2EXP; k++) bf_free(s, st->ntt_trig[j][inverse][k]);
  bf_free(s, st);
  s->ntt_state = nullptr;
}

// The table of level k: 2^(k-1) pairs (w^i, floor(w^i·2^32/m)), w the root
// of order 2^k.
static ntt_limb_t* ntt_twiddles(BFNTTState* st, int k, int inverse, int p) {
  // Levels run from 1 to 19. A null return means either a level out of range or no memory, and
  // callers treat both as failure.
  if (k >= NTT_PROOT_2EXP) return nullptr;
  ntt_limb_t* tab = st->ntt_trig[p][inverse][k];
  if (tab) return tab;
  limb_t n2 = static_cast<limb_t>(1) << (k - 1);
  ntt_limb_t m = ntt_moduli[p];
  tab = static_cast<ntt_limb_t*>(bf_malloc(st->ctx, sizeof(ntt_limb_t) * n2 * 2));
  if (!tab) return nullptr;
  ntt_limb_t c = 1;
  ntt_limb_t c_mul = st->ntt_proot_pow[p][inverse][k];
  ntt_limb_t c_mul_inv = st->ntt_proot_pow_inv[p][inverse][k];
  for (limb_t i = 0; i < n2; i++) {
    tab[2 * i] = c;
    tab[2 * i + 1] = init_mul_mod_fast2(c, m);
    c = mul_mod_fast2(c, c_mul, m, c_mul_inv);
  }
  // Cached only once complete; after a failed allocation the slot is still null and the next call
  // tries again.
  st->ntt_trig[p][inverse][k] = tab;
  return tab;
}

// ---- transforms ------------------------------------------------------------------------------------

// Unnormalised discrete Fourier transform of 2^k residues in natural order
// (decimation in frequency, autosorting). out may be in; scratch holds the
// intermediate stages.
static int ntt_transform(BFNTTState* st, ntt_limb_t* out, const ntt_limb_t* in, ntt_limb_t* scratch, int k, int inverse,
                         int p) {
  // Inputs must be below 2m, and outputs are too. k may not exceed NTT_TRIG_K_MAX, since the first
  // stage asks for the table of level k. On failure out may hold an intermediate stage.
  limb_t n = static_cast<limb_t>(1) << k;
  limb_t half = n / 2;
  ntt_limb_t m = ntt_moduli[p];
  ntt_limb_t m2 = 2 * m;
  const ntt_limb_t* src = in;
  ntt_limb_t* dst = scratch;
  limb_t width = 1;
  // Each stage reads pairs half a vector apart and writes them side by side, which puts the result
  // in natural order without bit reversal. For k = 3 the stages have 4 blocks of width 1, then 2
  // of width 2; the closing loop is the width 4 stage, whose only twiddle is 1.
  for (int t = 0; t < k - 1; t++) {
    int level = k - t;
    limb_t blocks = static_cast<limb_t>(1) << (level - 1);
    const ntt_limb_t* trig = ntt_twiddles(st, level, inverse, p);
    if (!trig) return -1;
    for (limb_t i = 0; i < blocks; i++) {
      ntt_limb_t c = trig[2 * i], c_inv = trig[2 * i + 1];
      const ntt_limb_t* s0 = src + i * width;
      const ntt_limb_t* s1 = s0 + half;
      ntt_limb_t* d0 = dst + 2 * i * width;
      ntt_limb_t* d1 = d0 + width;
      for (limb_t j = 0; j < width; j++) {
        ntt_limb_t a0 = s0[j], a1 = s1[j];
        d0[j] = add_mod(a0, a1, m2);
        // Adding 2m keeps the difference positive, and it stays below 4m, which still fits in 32
        // bits. mul_mod_fast3 accepts any 32-bit first operand and returns to [0, 2m).
        d1[j] = mul_mod_fast3(a0 + m2 - a1, c, m, c_inv);
      }
    }
    src = dst;
    // The first stage writes to scratch, so the input has been fully read before out is written.
    // That is what allows out and in to be the same.
    dst = dst == scratch ? out : scratch;
    width *= 2;
  }
  // the last stage works in place
  for (limb_t i = 0; i < half; i++) {
    ntt_limb_t a0 = src[i], a1 = src[i + half];
    out[i] = add_mod(a0, a1, m2);
    out[i + half] = sub_mod(a0, a1, m2);
  }
  return 0;
}

// v[i] ·= f^i
static void ntt_scale_powers(ntt_limb_t* v, limb_t count, ntt_limb_t f, ntt_limb_t m, ntt_limb_t m_div) {
  ntt_limb_t f_inv = init_mul_mod_fast2(f, m);
  ntt_limb_t c = 1;
  for (limb_t i = 0; i < count; i++) {
    v[i] = mul_mod_fast(v[i], c, m, m_div);
    c = mul_mod_fast2(c, f, m, f_inv);
  }
}

// Transform of R = 2^k1 rows of Q = 2^k2 residues: the columns are
// transformed (in strips of 16 for locality) and twisted by powers of the
// root of order 2^(k1+k2), so that each row can then be convolved on its own.
static int ntt_transform_split(BFNTTState* st, ntt_limb_t* buf, int k1, int k2, int inverse, int p) {
  limb_t n1 = static_cast<limb_t>(1) << k1;
  limb_t n2 = static_cast<limb_t>(1) << k2;
  bf_context_t* s = st->ctx;
  ntt_limb_t* scratch = static_cast<ntt_limb_t*>(bf_malloc(s, sizeof(ntt_limb_t) * n1));
  if (!scratch) return -1;
  if (k2 == 0) {
    int ret = ntt_transform(st, buf, buf, scratch, k1, inverse, p);
    bf_free(s, scratch);
    return ret;
  }
  const limb_t strip_len = 16;
  ntt_limb_t* strip = static_cast<ntt_limb_t*>(bf_malloc(s, sizeof(ntt_limb_t) * n1 * strip_len));
  if (!strip) {
    bf_free(s, scratch);
    return -1;
  }
  // Columns are handled 16 at a time, so a row length that is no multiple of 16 would run past the
  // row. The 2^20 split gives 1024.
  bf_assert((n2 % strip_len) == 0);
  ntt_limb_t m = ntt_moduli[p];
  ntt_limb_t m_div = st->ntt_mods_div[p];
  ntt_limb_t c_mul = st->ntt_proot_pow[p][inverse][k1 + k2];
  ntt_limb_t c = 1;
  int ret = 0;
  for (limb_t col = 0; col < n2 && ret == 0; col += strip_len) {
    for (limb_t j = 0; j < n1; j++)
      for (limb_t t = 0; t < strip_len; t++) strip[t * n1 + j] = buf[j * n2 + col + t];
    for (limb_t t = 0; t < strip_len; t++) {
      ntt_limb_t* v = strip + t * n1;
      // c is w^column and carries on across strips, so row j of the column gets w^(column·j). The
      // inverse must twist before transforming, the mirror of the forward order, or the two would
      // not cancel.
      if (inverse) ntt_scale_powers(v, n1, c, m, m_div);
      if (ntt_transform(st, v, v, scratch, k1, inverse, p)) {
        ret = -1;
        break;
      }
      if (!inverse) ntt_scale_powers(v, n1, c, m, m_div);
      c = mul_mod_fast(c, c_mul, m, m_div);
    }
    for (limb_t j = 0; j < n1; j++)
      for (limb_t t = 0; t < strip_len; t++) buf[j * n2 + col + t] = strip[t * n1 + j];
  }
  bf_free(s, strip);
  bf_free(s, scratch);
  return ret;
}

// k is the length of this piece, k_tot that of the whole convolution. The full factor 1/2^k_tot is
// applied here once, covering the row and column transforms alike.
static void ntt_pointwise_mul(BFNTTState* st, ntt_limb_t* x, const ntt_limb_t* y, int k, int k_tot, int p) {
  limb_t n = static_cast<limb_t>(1) << k;
  ntt_limb_t m = ntt_moduli[p];
  ntt_limb_t m_div = st->ntt_mods_div[p];
  ntt_limb_t norm = st->ntt_len_inv[p][k_tot][0];
  ntt_limb_t norm_inv = st->ntt_len_inv[p][k_tot][1];
  for (limb_t i = 0; i < n; i++) {
    ntt_limb_t a = x[i];
    // Both operands come lazily reduced, below 2m; bringing one below m keeps the product under
    // the 2^61 limit of mod_fast.
    if (a >= m) a -= m;
    a = mul_mod_fast(a, y[i], m, m_div);
    x[i] = mul_mod_fast3(a, norm, m, norm_inv);
  }
}

// Cyclic convolution of x and y (2^k residues each) into x, modulo prime p.
static int ntt_convolve(BFNTTState* st, ntt_limb_t* x, ntt_limb_t* y, int k, int k_tot, int p) {
  int k1, k2;
  if (k <= NTT_TRIG_K_MAX) {
    k1 = k;
  } else {
    k1 = k / 2;
    if (k1 > NTT_TRIG_K_MAX) k1 = NTT_TRIG_K_MAX;
  }
  k2 = k - k1;
  if (ntt_transform_split(st, x, k1, k2, 0, p)) return -1;
  if (ntt_transform_split(st, y, k1, k2, 0, p)) return -1;
  if (k2 == 0) {
    ntt_pointwise_mul(st, x, y, k, k_tot, p);
  } else {
    limb_t n1 = static_cast<limb_t>(1) << k1;
    limb_t n2 = static_cast<limb_t>(1) << k2;
    for (limb_t i = 0; i < n1; i++)
      if (ntt_convolve(st, x + i * n2, y + i * n2, k2, k_tot, p)) return -1;
  }
  return ntt_transform_split(st, x, k1, k2, 1, p);
}

// ---- loading and recombination ---------------------------------------------------------------------

// Splits src into digits of dpl bits and stores each digit's residue modulo
// `count` primes from first_prime: digit i of prime j at dest[i + N·j].
static void ntt_load_limbs(BFNTTState* st, ntt_limb_t* dest, limb_t fft_len, const limb_t* src, limb_t src_len, int dpl,
                           int first_prime, int count) {
  // The zeros past the last digit are the padding that keeps the cyclic convolution from wrapping
  // round.
  memset(dest, 0, sizeof(ntt_limb_t) * fft_len * count);
  limb_t n = (src_len * LIMB_BITS + dpl - 1) / dpl;
  if (n > fft_len) n = fft_len;
  for (int j = 0; j < count; j++) {
    int p = first_prime + j;
    ntt_limb_t m = ntt_moduli[p];
    ntt_limb_t m_div = st->ntt_mods_div[p];
    ntt_limb_t* d = dest + fft_len * j;
    slimb_t pos = 0;
    // A digit of up to 61 bits meets the bound of mod_fast directly and needs one reduction.
    if (dpl <= 61) {
      limb_t mask = (static_cast<limb_t>(1) << dpl) - 1;
      for (limb_t i = 0; i < n; i++, pos += dpl) d[i] = mod_fast(get_bits(src, src_len, pos) & mask, m, m_div);
    } else {
      for (limb_t i = 0; i < n; i++, pos += dpl) {
        limb_t lo = get_bits(src, src_len, pos);
        limb_t hi = 0;
        if (dpl < LIMB_BITS)
          lo &= (static_cast<limb_t>(1) << dpl) - 1;
        else if (dpl > LIMB_BITS)
          hi = get_bits(src, src_len, pos + LIMB_BITS) & ((static_cast<limb_t>(1) << (dpl - LIMB_BITS)) - 1);
        // two steps of at most 61 bits each
        limb_t t = (lo >> 31) | (hi << 33);
        // The upper part is at most 61 bits: 33 from lo and, at the 92-bit maximum, 28 from hi.
        // Its residue is below 2^30, so with the low 31 bits appended it is again below 2^61.
        ntt_limb_t r = mod_fast(t, m, m_div);
        d[i] = mod_fast((static_cast<uint64_t>(r) << 31) | (lo & 0x7fffffff), m, m_div);
      }
    }
  }
}

// Recombines the convolution residues of the n last primes into len limbs.
static void ntt_store_limbs(BFNTTState* st, limb_t* dest, limb_t len, const ntt_limb_t* buf, int k, int dpl,
                            int nb_mods) {
  memset(dest, 0, sizeof(limb_t) * len);
  limb_t fft_len = static_cast<limb_t>(1) << k;
  limb_t n = (len * LIMB_BITS + dpl - 1) / dpl;
  if (n > fft_len) n = fft_len;
  // Skips the pairs that involve unused primes. With three primes first is 2 and the base is 2·5 -
  // 3 = 7, the index of pair (2,3).
  int first = NB_MODS - nb_mods;
  // pair indices of the used primes
  int pair_base = first * NB_MODS - first * (first + 1) / 2;
  limb_t carry[3] = {0, 0, 0};
  ntt_limb_t y[NB_MODS];
  slimb_t pos = 0;
  for (limb_t i = 0; i < n; i++, pos += dpl) {
    for (int j = 0; j < nb_mods; j++) {
      ntt_limb_t m = ntt_moduli[first + j];
      ntt_limb_t v = buf[i + fft_len * j];
      if (v >= m) v -= m;
      y[j] = v;
    }
    // Garner's mixed-radix digits
    int pair = pair_base;
    for (int j = 0; j < nb_mods - 1; j++) {
      for (int l = j + 1; l < nb_mods; l++) {
        ntt_limb_t m = ntt_moduli[first + l];
        // Since y[j] is below the smaller prime j, it is below m too, so the sum lies between 0
        // and 2m and cannot go negative.
        y[l] = mul_mod_fast2(y[l] - y[j] + m, ntt_crt_inv[pair], m, st->ntt_mods_cr_inv[pair]);
        pair++;
      }
    }
    // u = y[0] + m0·(y[1] + m1·(y[2] + ...)), at most 150 bits, plus the carry
    limb_t u[3] = {y[nb_mods - 1], 0, 0};
    for (int j = nb_mods - 2; j >= 0; j--) {
      ntt_limb_t m = ntt_moduli[first + j];
      dlimb_t t = static_cast<dlimb_t>(u[0]) * m + y[j];
      u[0] = static_cast<limb_t>(t);
      t = static_cast<dlimb_t>(u[1]) * m + static_cast<limb_t>(t >> LIMB_BITS);
      u[1] = static_cast<limb_t>(t);
      u[2] = u[2] * m + static_cast<limb_t>(t >> LIMB_BITS);
    }
    // Coefficients are wider than dpl bits and overlap, so the excess of each one is added to the
    // next. The product fits in len limbs, so nothing remains after the last digit.
    limbs_add(u, u, carry, 3, 0);
    // the low dpl bits go to the output, the rest is carried
    if (dpl < LIMB_BITS) {
      put_bits(dest, len, pos, u[0] & ((static_cast<limb_t>(1) << dpl) - 1));
      carry[0] = (u[0] >> dpl) | (u[1] << (LIMB_BITS - dpl));
      carry[1] = (u[1] >> dpl) | (u[2] << (LIMB_BITS - dpl));
      carry[2] = u[2] >> dpl;
    } else if (dpl == LIMB_BITS) {
      put_bits(dest, len, pos, u[0]);
      carry[0] = u[1];
      carry[1] = u[2];
      carry[2] = 0;
    } else {
      int sh = dpl - LIMB_BITS;
      put_bits(dest, len, pos, u[0]);
      put_bits(dest, len, pos + LIMB_BITS, u[1] & ((static_cast<limb_t>(1) << sh) - 1));
      carry[0] = (u[1] >> sh) | (u[2] << (LIMB_BITS - sh));
      carry[1] = u[2] >> sh;
      carry[2] = 0;
    }
  }
}

// ---- size choice and product -----------------------------------------------------------------------

int ntt_choose_size(limb_t len, int* pdpl, int* pnb_mods) {
  limb_t cost_min = 0xffffffff;
  int best_k = -1, best_dpl = 0, best_n = 0;
  for (int nb_mods = 3; nb_mods <= 5; nb_mods++) {
    int int_bits = ntt_moduli_bits[NB_MODS - nb_mods];
    int dpl = (int_bits - 4) / 2;
    if (dpl > 92) dpl = 92;
    for (; dpl > 0; dpl--) {
      // The digit counts of the two factors add up to at most this number plus one, so the
      // product's coefficients fit without wrapping.
      limb_t digits = (len * LIMB_BITS + dpl - 1) / dpl;
      int k = ceil_log2(digits);
      // Narrower digits only make k larger, so this prime count can be given up.
      if (k > NTT_PROOT_2EXP) break;
      // A coefficient sums at most 2^k products of two dpl-bit digits and must stay below the
      // product of the primes to be recovered. For 1000 limbs, five primes allow 69 bits with k =
      // 10 (10 + 138 = 148) at cost 56320, beating three primes with 39 bits and k = 11 at 73728.
      if (k + 2 * dpl <= int_bits) {
        limb_t cost = static_cast<limb_t>(nb_mods) * (k + 1) << k;
        if (cost < cost_min) {
          cost_min = cost;
          best_k = k;
          best_dpl = dpl;
          best_n = nb_mods;
        }
        break;
      }
    }
  }
  if (best_k < 0) return -1;
  // If 61-bit digits still fit the chosen length, they cost nothing extra and load with one
  // reduction. With k = 10 they cover 62464 bits: enough for 900 limbs (57600), not for 1000
  // (64000).
  if (best_dpl > 61 && (static_cast<limb_t>(61) << best_k) >= len * LIMB_BITS) best_dpl = 61;
  *pdpl = best_dpl;
  *pnb_mods = best_n;
  return best_k;
}

// res may share storage with either operand, as told by the flags; its limbs are resized away only
// after the last read of the operand they hold. With FFT_MUL_R_NORESIZE the caller must supply
// room for a_len + b_len limbs. A failure can leave res already emptied.
int ntt_mul(bf_context_t* s, bf_t* res, limb_t* a_tab, limb_t a_len, limb_t* b_tab, limb_t b_len, int mul_flags) {
  if (ntt_state_get(s)) return -1;
  BFNTTState* st = s->ntt_state;
  int dpl, nb_mods;
  int k = ntt_choose_size(a_len + b_len, &dpl, &nb_mods);
  if (k < 0) return -1;  // longer than any transform
  limb_t fft_len = static_cast<limb_t>(1) << k;
  // From 2^14 points on, b is loaded for one prime at a time. With five primes at k = 14 its
  // buffer takes 64 KiB instead of 320.
  bool reduced_mem = k >= 14;
  int first = NB_MODS - nb_mods;
  bool noresize = (mul_flags & FFT_MUL_R_NORESIZE) != 0;
  // Swapping the factors leaves the product unchanged and makes a the overlapping one. a is read
  // just once, so its storage can be given up early even when b is reloaded per prime.
  if ((mul_flags & FFT_MUL_R_OVERLAP_B) && !(mul_flags & FFT_MUL_R_OVERLAP_A)) {
    limb_t* t = a_tab;
    a_tab = b_tab;
    b_tab = t;
    limb_t l = a_len;
    a_len = b_len;
    b_len = l;
    mul_flags = (mul_flags & ~FFT_MUL_R_OVERLAP_B) | FFT_MUL_R_OVERLAP_A;
  }
  bool shares_a = (mul_flags & FFT_MUL_R_OVERLAP_A) != 0;
  bool shares_b = (mul_flags & FFT_MUL_R_OVERLAP_B) != 0;
  if (!shares_a && !shares_b && !noresize) bf_resize(res, 0);
  ntt_limb_t* buf1 = static_cast<ntt_limb_t*>(bf_malloc(s, sizeof(ntt_limb_t) * fft_len * nb_mods));
  if (!buf1) return -1;
  ntt_load_limbs(st, buf1, fft_len, a_tab, a_len, dpl, first, nb_mods);
  if (shares_a && !shares_b && !noresize) bf_resize(res, 0);
  ntt_limb_t* buf2;
  if (reduced_mem) {
    buf2 = static_cast<ntt_limb_t*>(bf_malloc(s, sizeof(ntt_limb_t) * fft_len));
  } else {
    buf2 = static_cast<ntt_limb_t*>(bf_malloc(s, sizeof(ntt_limb_t) * fft_len * nb_mods));
  }
  if (!buf2) {
    bf_free(s, buf1);
    return -1;
  }
  if (!reduced_mem) {
    ntt_load_limbs(st, buf2, fft_len, b_tab, b_len, dpl, first, nb_mods);
    if (!noresize) bf_resize(res, 0);
  }
  for (int j = 0; j < nb_mods; j++) {
    ntt_limb_t* y;
    if (reduced_mem) {
      ntt_load_limbs(st, buf2, fft_len, b_tab, b_len, dpl, first + j, 1);
      y = buf2;
    } else {
      y = buf2 + fft_len * j;
    }
    if (ntt_convolve(st, buf1 + fft_len * j, y, k, k, first + j)) {
      bf_free(s, buf2);
      bf_free(s, buf1);
      return -1;
    }
  }
  // In the reduced-memory case with b sharing res, this is the first point where b is no longer
  // needed.
  if (!noresize) bf_resize(res, 0);
  bf_free(s, buf2);
  limb_t len = a_len + b_len;
  if (!noresize && bf_resize(res, len)) {
    bf_free(s, buf1);
    return -1;
  }
  ntt_store_limbs(st, res->tab, len, buf1, k, dpl, nb_mods);
  bf_free(s, buf1);
  return 0;
}
