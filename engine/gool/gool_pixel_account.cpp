/*
 * Charges and refunds are compare-and-swap loops on one atomic counter, and pixel_charge pairs a
 * successful charge with a single refund.
 */
#include "engine/gool/gool_pixel_account.h"

#include "engine/tool/tl_assert.h"

namespace gool {

uint64_t pixel_account::available() const {
  const uint64_t u = used();
  return u < _limit ? _limit - u : 0;
}

bool pixel_account::charge(uint64_t n) {
  uint64_t u = _used.load(std::memory_order_relaxed);
  do {
    // Comparing with the room left avoids overflow in u + n: with limit 100 and 90 used, 11 is
    // refused since 11 > 10.
    if (u > _limit || n > _limit - u) return false;
  } while (!_used.compare_exchange_weak(u, u + n, std::memory_order_relaxed));
  return true;
}

void pixel_account::refund(uint64_t n) {
  uint64_t u = _used.load(std::memory_order_relaxed);
  uint64_t left;
  do {
    // Stops at zero, because an unsigned difference would wrap to a huge count.
    left = n <= u ? u - n : 0;
  } while (!_used.compare_exchange_weak(u, left, std::memory_order_relaxed));
  TOOL_ASSERT(n <= u);
}

bool pixel_charge::take(pixel_account* account, uint64_t n) {
  release();
  if (!account || !account->charge(n)) return false;
  _account = account;
  _pixels = n;
  return true;
}

void pixel_charge::release() {
  if (_account) _account->refund(_pixels);
  _account = nullptr;
  _pixels = 0;
}

}  // namespace gool
