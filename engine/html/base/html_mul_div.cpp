#include "engine/html/base/html_mul_div.h"

#include <cmath>

#include "engine/tool/tl_assert.h"

namespace html {

int32_t mul_div(int32_t a, int32_t b, int32_t c) {
  if (!TOOL_ASSERT(c != 0)) return 0;
  const int64_t product = int64_t(a) * int64_t(b);
  const bool negative = (product < 0) != (c < 0);
  const uint64_t n = product < 0 ? uint64_t(0) - uint64_t(product) : uint64_t(product);
  const uint64_t d = c < 0 ? uint64_t(0) - uint64_t(int64_t(c)) : uint64_t(c);
  const uint64_t q = n / d + ((n % d) * 2 >= d ? 1 : 0);
  if (negative) return q >= uint64_t(0x80000000u) ? INT32_MIN : -int32_t(q);
  return q >= uint64_t(0x7FFFFFFFu) ? INT32_MAX : int32_t(q);
}

}  // namespace html
