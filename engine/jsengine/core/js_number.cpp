// Numbers to text: the shortest text that reads back to the same double,
// fixed and fractional forms, and integers in any radix. Digits are made
// locale-free with the standard library's correctly rounded conversions.
#include <math.h>

#include <charconv>

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_number.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

static char* i64toa(char* buf_end, int64_t n, unsigned int base) {
  char* q = buf_end;
  *--q = '\0';
  bool is_neg = n < 0;
  uint64_t v = is_neg ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  do {
    unsigned int digit = static_cast<unsigned int>(v % base);
    v /= base;
    *--q = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
  } while (v != 0);
  if (is_neg) *--q = '-';
  return q;
}

// Adds one unit in the last place of the decimal digits in text[0..n),
// skipping a point and stopping at a sign; answers true when the carry ran
// out of digits (the caller puts a "1" in front).
static bool increment_digits(char* text, int n) {
  for (int i = n - 1; i >= 0; i--) {
    if (text[i] == '.') continue;
    if (text[i] < '0' || text[i] > '9') return true;
    if (text[i] != '9') {
      text[i]++;
      return false;
    }
    text[i] = '0';
  }
  return true;
}

// The standard library rounds an exact tie to even, where the number
// methods want the larger magnitude ("pick the larger n"). A double is
// M * 2^e with M odd; its exact decimal form then has max(0, -e) digits
// after the point, the last one a 5 when there are any. So rounding to
// `frac_digits` digits after the point meets a tie exactly when
// -e == frac_digits + 1.
static bool is_decimal_tie(double d, int frac_digits) {
  if (d == 0) return false;
  int e;
  double m = frexp(fabs(d), &e);
  uint64_t mant = static_cast<uint64_t>(ldexp(m, 53));
  e -= 53;
  while (!(mant & 1)) {
    mant >>= 1;
    e++;
  }
  return -e == frac_digits + 1;
}

// Formats n_digits significant digits ("%+.*e" style, correctly rounded,
// ties away from zero): the digits go to buf without the point, *decpt is
// the position of the decimal point (the value is 0.d1d2... x 10^decpt) and
// *sign the sign.
static void js_ecvt1(double d, int n_digits, int* decpt, int* sign, char* buf) {
  char tmp[JS_DTOA_BUF_SIZE];
  auto res = std::to_chars(tmp, tmp + sizeof(tmp) - 1, d, std::chars_format::scientific, n_digits - 1);
  *res.ptr = '\0';
  const char* p = tmp;
  *sign = *p == '-';
  if (*sign) p++;
  char* q = buf;
  *q++ = *p++;
  if (*p == '.') {
    p++;
    while (*p != 'e') *q++ = *p++;
  }
  *q = '\0';
  // the exponent behind the "e"
  p++;
  int e = 0;
  std::from_chars(*p == '+' ? p + 1 : p, tmp + strlen(tmp), e);
  *decpt = e + 1;
  // An exact tie: the digits after the first n_digits are a 5 alone. The
  // exact digits of the first (truncated) result decide it.
  if (is_decimal_tie(d, n_digits - *decpt)) {
    char exact[JS_DTOA_BUF_SIZE];
    auto r = std::to_chars(exact, exact + sizeof(exact) - 1, fabs(d), std::chars_format::scientific, n_digits);
    if (r.ec != std::errc() || exact[0] == '0') return;
    // exact: "d.ddd5e..." with n_digits + 1 digits; keep n_digits, add one
    char digits[JS_DTOA_BUF_SIZE];
    int k = 0;
    for (const char* x = exact; *x != 'e' && x < r.ptr; x++)
      if (*x != '.') digits[k++] = *x;
    if (k != n_digits + 1 || digits[n_digits] != '5') return;
    int exp10 = 0;
    const char* ep = static_cast<const char*>(memchr(exact, 'e', r.ptr - exact)) + 1;
    std::from_chars(*ep == '+' ? ep + 1 : ep, r.ptr, exp10);
    *decpt = exp10 + 1;
    if (increment_digits(digits, n_digits)) {
      // all nines: 10...0, one place higher
      digits[0] = '1';
      for (int i = 1; i < n_digits; i++) digits[i] = '0';
      (*decpt)++;
    }
    memcpy(buf, digits, n_digits);
    buf[n_digits] = '\0';
  }
}

// The significant digits of d: exactly n_digits when fixed, else the
// fewest that read back to the same double (the closest such digits, as
// the standard library's shortest conversion gives them). Returns the
// number of digits written.
static int js_ecvt(double d, int n_digits, int* decpt, int* sign, char* buf, bool is_fixed) {
  if (is_fixed) {
    js_ecvt1(d, n_digits, decpt, sign, buf);
    return n_digits;
  }
  char tmp[JS_DTOA_BUF_SIZE];
  auto res = std::to_chars(tmp, tmp + sizeof(tmp) - 1, d, std::chars_format::scientific);
  *res.ptr = '\0';
  const char* p = tmp;
  *sign = *p == '-';
  if (*sign) p++;
  int n = 0;
  buf[n++] = *p++;
  if (*p == '.') {
    p++;
    while (*p != 'e') buf[n++] = *p++;
  }
  buf[n] = '\0';
  p++;  // the exponent behind the "e"
  int e = 0;
  std::from_chars(*p == '+' ? p + 1 : p, res.ptr, e);
  *decpt = e + 1;
  return n;
}

// n_digits after the point ("%.*f" style). The callers keep the text short
// (at most 100 digits after the point, magnitudes below 1e21).
static void js_fcvt(char* buf, int buf_size, double d, int n_digits) {
  char tmp[512];  // room for any double with 100 digits after the point
  int n;
  if (is_decimal_tie(d, n_digits)) {
    // An exact tie: the exact text has one more digit, a 5; drop it and
    // round the magnitude up.
    auto res = std::to_chars(tmp + 1, tmp + sizeof(tmp) - 1, d, std::chars_format::fixed, n_digits + 1);
    n = static_cast<int>(res.ptr - (tmp + 1)) - 1;
    if (n_digits == 0) n--;  // and the point before it
    const int first = tmp[1] == '-' ? 2 : 1;
    if (increment_digits(tmp + 1, n)) {
      // a carry out of the first digit: a "1" in front of it
      memmove(tmp + first + 1, tmp + first, n - (first - 1));
      tmp[first] = '1';
      n++;
    }
    memmove(tmp, tmp + 1, n);
  } else {
    auto res = std::to_chars(tmp, tmp + sizeof(tmp) - 1, d, std::chars_format::fixed, n_digits);
    n = res.ec == std::errc() ? static_cast<int>(res.ptr - tmp) : static_cast<int>(sizeof(tmp));
  }
  js_assert(n < buf_size);
  memcpy(buf, tmp, n);
  buf[n] = '\0';
}

// ---- the radix form -------------------------------------------------------------------------------
// Exact arithmetic on unsigned integers of up to 84 32-bit limbs: enough for
// the integer part of any double (2^1024) and for the scaled fraction of the
// smallest one (2^-1074) times a radix power of the same size.

namespace {

constexpr int kBigLimbs = 84;

struct radix_big {
  uint32_t w[kBigLimbs];
  int len;  // limbs in use; the top one is not zero (0 for the value 0)
};

void big_trim(radix_big* a) {
  while (a->len > 0 && a->w[a->len - 1] == 0) a->len--;
}

void big_set_u64_shl(radix_big* a, uint64_t v, int shift) {
  memset(a->w, 0, sizeof(a->w));
  int limb = shift / 32, bit = shift % 32;
  unsigned __int128 x = static_cast<unsigned __int128>(v) << bit;
  for (int i = 0; i < 4 && limb + i < kBigLimbs; i++) a->w[limb + i] = static_cast<uint32_t>(x >> (32 * i));
  a->len = kBigLimbs;
  big_trim(a);
}

void big_mul_small(radix_big* a, uint32_t m) {
  uint64_t carry = 0;
  for (int i = 0; i < a->len; i++) {
    uint64_t t = static_cast<uint64_t>(a->w[i]) * m + carry;
    a->w[i] = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
  if (carry) a->w[a->len++] = static_cast<uint32_t>(carry);
}

uint32_t big_div_small(radix_big* a, uint32_t d) {
  uint64_t rem = 0;
  for (int i = a->len; i-- > 0;) {
    uint64_t t = (rem << 32) | a->w[i];
    a->w[i] = static_cast<uint32_t>(t / d);
    rem = t % d;
  }
  big_trim(a);
  return static_cast<uint32_t>(rem);
}

int big_cmp(const radix_big* a, const radix_big* b) {
  if (a->len != b->len) return a->len < b->len ? -1 : 1;
  for (int i = a->len; i-- > 0;) {
    if (a->w[i] != b->w[i]) return a->w[i] < b->w[i] ? -1 : 1;
  }
  return 0;
}

void big_add(radix_big* r, const radix_big* a, const radix_big* b) {
  int len = a->len > b->len ? a->len : b->len;
  uint64_t carry = 0;
  for (int i = 0; i < len; i++) {
    uint64_t t = carry + (i < a->len ? a->w[i] : 0) + (i < b->len ? b->w[i] : 0);
    r->w[i] = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
  r->len = len;
  if (carry) r->w[r->len++] = static_cast<uint32_t>(carry);
}

// The bits of a from bit k up, which are removed from a.
uint32_t big_take_above(radix_big* a, int k) {
  int limb = k / 32, bit = k % 32;
  uint64_t high = 0;
  for (int i = a->len; i-- > limb;) {
    uint64_t part = i == limb ? (a->w[i] >> bit) : (static_cast<uint64_t>(a->w[i]) << (32 * (i - limb) - bit));
    high |= part;
  }
  for (int i = limb + 1; i < a->len; i++) a->w[i] = 0;
  if (limb < a->len) a->w[limb] &= bit ? (static_cast<uint32_t>(1) << bit) - 1 : 0;
  big_trim(a);
  return static_cast<uint32_t>(high);
}

}  // namespace

// A finite double in a radix other than 10: the integer part exactly, then
// the fewest fraction digits that read back to the same double, the last
// one rounded to the nearer candidate. A value read back stays the same
// double while it lies within half the gap to each neighbour (the ends
// included when the mantissa is even, as ties read to even).
static void js_dtoa_radix(char* out, double value, int radix) {
  static const char chars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  uint64_t bits;
  memcpy(&bits, &value, sizeof(bits));
  bool negative = bits >> 63;
  uint64_t mant = bits & ((static_cast<uint64_t>(1) << 52) - 1);
  int bexp = static_cast<int>((bits >> 52) & 0x7ff);
  uint64_t m = bexp == 0 ? mant : mant | (static_cast<uint64_t>(1) << 52);
  int e = bexp == 0 ? -1074 : bexp - 1075;  // value = m * 2^e

  radix_big integer;
  char frac[1200];
  int n = 0;
  if (e >= 0) {
    big_set_u64_shl(&integer, m, e);
  } else {
    // scaled by 2^k: the value is 4m, the half gaps 2 (above) and 2 or 1
    // (below, narrower at the bottom of a binade)
    int k = -e + 2;
    radix_big num, hi, lo, one, sum;
    big_set_u64_shl(&num, m, 2);
    // the integer part is m >> -e; the fraction stays in num
    big_set_u64_shl(&integer, -e < 64 ? m >> -e : 0, 0);
    big_take_above(&num, k);
    big_set_u64_shl(&hi, 2, 0);
    big_set_u64_shl(&lo, (mant == 0 && bexp > 1) ? 1 : 2, 0);
    big_set_u64_shl(&one, 1, k);
    bool even = (m & 1) == 0;
    if (num.len != 0) {
      for (;;) {
        big_mul_small(&num, radix);
        big_mul_small(&hi, radix);
        big_mul_small(&lo, radix);
        uint32_t digit = big_take_above(&num, k);
        frac[n++] = static_cast<char>(digit);
        // truncated here, the value is num units above; one more unit is
        // 2^k - num units above it
        int c_lo = big_cmp(&num, &lo);
        bool ok_down = even ? c_lo <= 0 : c_lo < 0;
        big_add(&sum, &num, &hi);
        int c_hi = big_cmp(&sum, &one);
        bool ok_up = even ? c_hi >= 0 : c_hi > 0;
        if (ok_down || ok_up) {
          bool up = ok_up;
          if (ok_down && ok_up) {
            // the nearer one; a tie goes to the even digit
            radix_big twice = num;
            big_mul_small(&twice, 2);
            int c = big_cmp(&twice, &one);
            up = c > 0 || (c == 0 && (digit & 1));
          }
          if (up) {
            int i = n - 1;
            for (; i >= 0; i--) {
              if (++frac[i] < radix) break;
              frac[i] = 0;
            }
            if (i < 0) {  // carried into the integer part
              radix_big unit;
              big_set_u64_shl(&unit, 1, 0);
              radix_big t = integer;
              big_add(&integer, &t, &unit);
            }
          }
          break;
        }
        if (n >= static_cast<int>(sizeof(frac))) break;  // cannot happen: the gaps grow past 2^k first
      }
      while (n > 0 && frac[n - 1] == 0) n--;
    }
  }

  // the integer digits, from the last
  char int_digits[1100];
  int ni = 0;
  do {
    int_digits[ni++] = chars[big_div_small(&integer, radix)];
  } while (integer.len != 0);
  char* q = out;
  if (negative) *q++ = '-';
  while (ni > 0) *q++ = int_digits[--ni];
  if (n > 0) {
    *q++ = '.';
    for (int i = 0; i < n; i++) *q++ = chars[static_cast<int>(frac[i])];
  }
  *q = '\0';
}

void js_dtoa1(char* buf, double d, int radix, int n_digits, int flags) {
  char* q;
  if (!isfinite(d)) {
    if (isnan(d)) {
      strcpy(buf, "NaN");
    } else {
      q = buf;
      if (d < 0) *q++ = '-';
      strcpy(q, "Infinity");
    }
    return;
  }
  if (flags == JS_DTOA_VAR_FORMAT) {
    // integers up to 2^53 - 1 are written exactly in the radix
    if (d >= -9007199254740991.0 && d <= 9007199254740991.0) {
      int64_t i64 = static_cast<int64_t>(d);
      if (static_cast<double>(i64) == d) {
        char buf1[70];
        strcpy(buf, i64toa(buf1 + sizeof(buf1), i64, radix));
        return;
      }
    }
    if (radix != 10) {
      js_dtoa_radix(buf, d, radix);
      return;
    }
  } else {
    if (d == 0.0) d = 0.0;  // negative zero becomes zero
    if (flags == JS_DTOA_FRAC_FORMAT) {
      js_fcvt(buf, JS_DTOA_BUF_SIZE, d, n_digits);
      return;
    }
  }

  bool is_fixed = (flags & 3) == JS_DTOA_FIXED_FORMAT;
  int n_max = is_fixed ? n_digits : 21;
  int decpt, sign;
  char buf1[JS_DTOA_BUF_SIZE];
  n_digits = js_ecvt(d, n_digits, &decpt, &sign, buf1, is_fixed);
  int n = decpt;
  q = buf;
  if (sign) *q++ = '-';
  if (!(flags & JS_DTOA_FORCE_EXP)) {
    if (n >= 1 && n <= n_max) {
      if (n_digits <= n) {
        memcpy(q, buf1, n_digits);
        q += n_digits;
        for (int i = 0; i < n - n_digits; i++) *q++ = '0';
        *q = '\0';
      } else {
        memcpy(q, buf1, n);
        q += n;
        *q++ = '.';
        for (int i = 0; i < n_digits - n; i++) *q++ = buf1[n + i];
        *q = '\0';
      }
      return;
    }
    if (n >= -5 && n <= 0) {
      *q++ = '0';
      *q++ = '.';
      for (int i = 0; i < -n; i++) *q++ = '0';
      memcpy(q, buf1, n_digits);
      q[n_digits] = '\0';
      return;
    }
  }
  // exponential notation
  *q++ = buf1[0];
  if (n_digits > 1) {
    *q++ = '.';
    for (int i = 1; i < n_digits; i++) *q++ = buf1[i];
  }
  *q++ = 'e';
  int p = n - 1;
  if (p >= 0) *q++ = '+';
  snprintf(q, buf + JS_DTOA_BUF_SIZE - q, "%d", p);
}

JSValue js_dtoa(JSContext* ctx, double d, int radix, int n_digits, int flags) {
  char buf[JS_DTOA_RADIX_BUF_SIZE];
  js_dtoa1(buf, d, radix, n_digits, flags);
  return js_new_string8(ctx, buf);
}

// ---- text to numbers --------------------------------------------------------------------------------

void JS_SetNumberSuffixHook(JSRuntime* rt, JSNumberSuffixHook* hook) { rt->number_suffix_hook = hook; }

int js_get_radix(JSContext* ctx, JSValueConst val) {
  int radix;
  if (JS_ToInt32Sat(ctx, &radix, val)) return -1;
  if (radix < 2 || radix > 36) {
    JS_ThrowRangeError(ctx, "radix must be between 2 and 36");
    return -1;
  }
  return radix;
}

// A decimal text the standard library found out of range: an overflow when
// its decimal exponent is positive, else an underflow to zero.
static double out_of_range_value(const char* p) {
  bool neg = *p == '-';
  if (neg) p++;
  int digits_before_point = 0;
  bool leading = true, after_point = false;
  int lead_zeros_after_point = 0;
  for (; *p && *p != 'e' && *p != 'E'; p++) {
    if (*p == '.') {
      after_point = true;
      continue;
    }
    if (leading && *p == '0') {
      if (after_point) lead_zeros_after_point++;
      continue;
    }
    if (leading) leading = false;
    if (!after_point) digits_before_point++;
  }
  long exp = 0;
  if (*p) {
    p++;
    bool eneg = *p == '-';
    if (*p == '+' || *p == '-') p++;
    for (; is_digit(*p); p++) {
      if (exp < 100000) exp = exp * 10 + (*p - '0');
    }
    if (eneg) exp = -exp;
  }
  long mag = exp + (digits_before_point > 0 ? digits_before_point : -lead_zeros_after_point);
  double v = mag > 0 ? INFINITY : 0.0;
  return neg ? -v : v;
}

static double js_strtod(const char* p, int radix, bool is_float) {
  if (radix == 10 && is_float) {
    // correctly rounded and locale-free
    double d = 0;
    auto res = std::from_chars(p, p + strlen(p), d, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) return out_of_range_value(p);
    return d;
  }
  bool is_neg = false;
  if (*p == '-') {
    is_neg = true;
    p++;
  }
  while (*p == '0') p++;
  uint64_t n_max = (UINT64_MAX - (radix - 1)) / radix;
  uint64_t n = 0;
  int int_exp = 0;
  for (;;) {
    int c = to_digit(static_cast<uint8_t>(*p));
    if (c >= radix) break;  // fraction digits are not read here
    if (n <= n_max)
      n = n * radix + c;
    else
      int_exp++;  // further digits only scale
    p++;
  }
  double d = static_cast<double>(n);
  if (int_exp != 0) d *= pow(radix, int_exp);
  return is_neg ? -d : d;
}

JSValue js_atof2(JSContext* ctx, const char* str, const char** pp, int radix, int flags, slimb_t* pexponent) {
  JSRuntime* rt = ctx->rt;
  int sep = (flags & ATOD_ACCEPT_UNDERSCORES) ? '_' : 256;
  bool is_neg = false, is_float = false, has_legacy_octal = false;
  int atod_type = flags & ATOD_TYPE_MASK;
  char buf1[64], *buf = buf1;
  bool buf_allocated = false;
  JSValue val;
  const char* p = str;
  const char* p_start;

  if (*p == '+') {
    p++;
  } else if (*p == '-') {
    is_neg = true;
    p++;
  }
  if ((p == str || (flags & ATOD_ACCEPT_PREFIX_AFTER_SIGN)) && p[0] == '0') {
    if ((p[1] == 'x' || p[1] == 'X') && (radix == 0 || radix == 16)) {
      p += 2;
      radix = 16;
    } else if ((p[1] == 'o' || p[1] == 'O') && radix == 0 && (flags & ATOD_ACCEPT_BIN_OCT)) {
      p += 2;
      radix = 8;
    } else if ((p[1] == 'b' || p[1] == 'B') && radix == 0 && (flags & ATOD_ACCEPT_BIN_OCT)) {
      p += 2;
      radix = 2;
    } else if (is_digit(p[1]) && radix == 0 && (flags & ATOD_ACCEPT_LEGACY_OCTAL)) {
      has_legacy_octal = true;
      sep = 256;
      int i;
      for (i = 1; p[i] >= '0' && p[i] <= '7'; i++) continue;
      if (p[i] != '8' && p[i] != '9') {
        // octal digits only: read in radix 8 after the first "0"
        p++;
        radix = 8;
      }
      // with an 8 or a 9 the text is decimal, still legacy octal
      goto no_prefix;
    } else {
      goto no_prefix;
    }
    // a prefix needs a digit of its radix behind it
    if (to_digit(static_cast<uint8_t>(*p)) >= radix) goto fail;
    goto no_prefix;
  }
  if (!(flags & ATOD_INT_ONLY) && (atod_type == ATOD_TYPE_FLOAT64 || atod_type == ATOD_TYPE_BIG_FLOAT) &&
      strncmp(p, "Infinity", 8) == 0) {
    p += 8;
    if (atod_type == ATOD_TYPE_BIG_FLOAT) {
      val = JS_NewBigFloat(ctx);
      if (JS_IsException(val)) goto done;
      bf_set_inf(&static_cast<JSBigFloat*>(JS_VALUE_GET_PTR(val))->num, is_neg);
    } else {
      val = __JS_NewFloat64(ctx, is_neg ? -INFINITY : INFINITY);
    }
    goto done;
  }

no_prefix:
  if (radix == 0) radix = 10;
  p_start = p;
  // integer digits; a separator needs a digit behind it and, in radix 10,
  // must not follow a single leading "0"
  for (;;) {
    int c = static_cast<uint8_t>(*p);
    if (to_digit(c) < radix) {
      p++;
    } else if (c == sep && to_digit(static_cast<uint8_t>(p[1])) < radix &&
               !(radix == 10 && p == p_start + 1 && p_start[0] == '0')) {
      p++;
    } else {
      break;
    }
  }
  if (!(flags & ATOD_INT_ONLY)) {
    if (*p == '.' && (p > p_start || to_digit(static_cast<uint8_t>(p[1])) < radix)) {
      is_float = true;
      p++;
      if (static_cast<uint8_t>(*p) == sep) goto fail;
      for (;;) {
        int c = static_cast<uint8_t>(*p);
        if (to_digit(c) < radix || (c == sep && to_digit(static_cast<uint8_t>(p[1])) < radix))
          p++;
        else
          break;
      }
    }
    if (p > p_start) {
      int exp_char = radix == 10 ? 'e' : (radix == 2 || radix == 8 || radix == 16) ? 'p' : 0;
      if (exp_char && (*p | 0x20) == exp_char) {
        const char* p1 = p + 1;
        is_float = true;
        if (*p1 == '+' || *p1 == '-') p1++;
        if (is_digit(*p1)) {
          p = p1 + 1;
          for (;;) {
            int c = static_cast<uint8_t>(*p);
            if (is_digit(c) || (c == sep && is_digit(p[1])))
              p++;
            else
              break;
          }
        }
      }
    }
  }
  if (p == p_start) goto fail;  // no digit

  {
    // the digits without separators, behind an optional "-"
    size_t len = p - p_start;
    if (len + 2 > sizeof(buf1)) {
      buf = static_cast<char*>(js_malloc(ctx, len + 2));
      if (!buf) {
        val = JS_EXCEPTION;
        goto done;
      }
      buf_allocated = true;
    }
    size_t j = 0;
    if (is_neg) buf[j++] = '-';
    for (const char* q = p_start; q < p; q++) {
      if (static_cast<uint8_t>(*q) != sep) buf[j++] = *q;
    }
    buf[j] = '\0';
  }

  // a unit suffix may belong to the host
  if ((flags & ATOD_ACCEPT_SUFFIX) && rt->number_suffix_hook &&
      ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))) {
    const char* p1 = p;
    JSValue hook_val = JS_UNDEFINED;
    if (rt->number_suffix_hook(ctx, js_strtod(buf, radix, is_float), &p1, &hook_val)) {
      val = hook_val;
      p = p1;
      goto done;
    }
  }

  if (flags & ATOD_ACCEPT_SUFFIX) {
    if (*p == 'n') {
      p++;
      atod_type = ATOD_TYPE_BIG_INT;
    } else if (*p == 'l') {
      p++;
      atod_type = ATOD_TYPE_BIG_FLOAT;
    } else if (*p == 'm') {
      p++;
      atod_type = ATOD_TYPE_BIG_DECIMAL;
    } else if (flags & ATOD_MODE_BIGINT) {
      if (!is_float) atod_type = ATOD_TYPE_BIG_INT;
      if (has_legacy_octal) goto fail;
    } else {
      if (is_float && radix != 10) goto fail;
    }
  } else if (atod_type == ATOD_TYPE_FLOAT64) {
    if (flags & ATOD_MODE_BIGINT) {
      if (!is_float) atod_type = ATOD_TYPE_BIG_INT;
      if (has_legacy_octal) goto fail;
    } else {
      if (is_float && radix != 10) goto fail;
    }
  }

  switch (atod_type) {
    case ATOD_TYPE_FLOAT64: val = JS_NewFloat64(ctx, js_strtod(buf, radix, is_float)); break;
    case ATOD_TYPE_BIG_INT:
      if (has_legacy_octal || is_float) goto fail;
      val = rt->bigint_ops.from_string(ctx, buf, radix, flags, nullptr);
      break;
    case ATOD_TYPE_BIG_FLOAT:
      if (has_legacy_octal) goto fail;
      val = rt->bigfloat_ops.from_string(ctx, buf, radix, flags, pexponent);
      break;
    case ATOD_TYPE_BIG_DECIMAL:
      if (radix != 10) goto fail;
      val = rt->bigdecimal_ops.from_string(ctx, buf, radix, flags, nullptr);
      break;
    default: js_abort();
  }
  goto done;

fail:
  val = JS_NAN;  // the end position says where reading stopped
done:
  if (buf_allocated) js_free(ctx, buf);
  if (pp) *pp = p;
  return val;
}

JSValue js_atof(JSContext* ctx, const char* str, const char** pp, int radix, int flags) {
  return js_atof2(ctx, str, pp, radix, flags, nullptr);
}
