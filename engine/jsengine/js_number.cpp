// Numbers to text: the shortest text that reads back to the same double,
// fixed and fractional forms, and integers in any radix. Digits are made
// locale-free with the standard library's correctly rounded conversions.
#include <math.h>

#include <charconv>

#include "engine/jsengine/js_internal.h"

char* i64toa(char* buf_end, int64_t n, unsigned int base) {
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

// Formats n_digits significant digits ("%+.*e" style, correctly rounded):
// the digits go to buf without the point, *decpt is the position of the
// decimal point (the value is 0.d1d2... x 10^decpt) and *sign the sign.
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
}

// The significant digits of d: exactly n_digits when fixed, else the fewest
// (1 to 17) that read back to the same double, found by bisection. Returns
// the number of digits written.
static int js_ecvt(double d, int n_digits, int* decpt, int* sign, char* buf, bool is_fixed) {
  if (!is_fixed) {
    int n_digits_min = 1, n_digits_max = 17;
    char tmp[JS_DTOA_BUF_SIZE];
    while (n_digits_min < n_digits_max) {
      n_digits = (n_digits_min + n_digits_max) / 2;
      js_ecvt1(d, n_digits, decpt, sign, buf);
      // read the text back
      char* q = tmp;
      if (*sign) *q++ = '-';
      *q++ = buf[0];
      if (buf[1]) {
        *q++ = '.';
        strcpy(q, buf + 1);
        q += strlen(buf + 1);
      }
      q += snprintf(q, tmp + sizeof(tmp) - q, "e%d", *decpt - 1);
      double d1 = 0;
      std::from_chars(tmp, q, d1, std::chars_format::general);
      if (d1 == d) {
        // trailing zeros are dropped, keeping at least one digit
        while (n_digits >= 2 && buf[n_digits - 1] == '0') n_digits--;
        n_digits_max = n_digits;
      } else {
        n_digits_min = n_digits + 1;
      }
    }
    n_digits = n_digits_max;
  }
  js_ecvt1(d, n_digits, decpt, sign, buf);
  return n_digits;
}

// n_digits after the point ("%.*f" style).
static void js_fcvt(char* buf, int buf_size, double d, int n_digits) {
  auto res = std::to_chars(buf, buf + buf_size - 1, d, std::chars_format::fixed, n_digits);
  js_assert(res.ec == std::errc());
  *res.ptr = '\0';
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
  char buf[JS_DTOA_BUF_SIZE];
  js_dtoa1(buf, d, radix, n_digits, flags);
  return js_new_string8(ctx, buf);
}
