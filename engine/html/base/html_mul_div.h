// html::mul_div: a * b / c for the style arithmetic, with a 64-bit
// intermediate product, rounded to the nearest integer with halves away
// from zero. Lengths from style text can be huge, so a quotient beyond the
// 32-bit range saturates instead of wrapping; a zero divisor is a caller's
// fault, reported, and answers 0.
#pragma once

#include <cstdint>

namespace html {

int32_t mul_div(int32_t a, int32_t b, int32_t c);

// A float to the nearest 32-bit integer (halves away from zero),
// saturated; NaN gives 0. Inline, as layout rounds every length it
// measures: inside the range the truncated value and the exact remainder
// decide, which is what rounding halves away from zero means.
inline int32_t round_to_int(double x) {
  if (x != x) return 0;
  if (x >= 2147483646.5) return INT32_MAX;
  if (x <= -2147483647.5) return INT32_MIN;
  int64_t t = int64_t(x);
  const double rest = x - double(t);
  if (rest >= 0.5)
    ++t;
  else if (rest <= -0.5)
    --t;
  return int32_t(t);
}

// A float truncated toward zero into a 32-bit integer, saturated; NaN
// gives 0 (a plain conversion of such values is undefined).
inline int32_t trunc_to_int(double x) {
  if (x != x) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return int32_t(x);
}

}  // namespace html
