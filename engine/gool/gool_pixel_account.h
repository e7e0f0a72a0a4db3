// gool::pixel_account and gool::pixel_charge: a budget of decoded pixels
// shared by the images of one owner (the documents of a view), on top of
// the limits of one image (gool::decode_limits).
//
// An account has a fixed limit and counts the pixels charged to it. A
// decoded image holds a charge for the pixels it keeps (every bitmap of it:
// an animation's canvas and frames); the charge goes back to the account
// when the image goes, so the account counts what is alive, not what was
// ever decoded. A charge that does not fit is refused whole and leaves the
// account as it was.
//
// Both are safe to use from several threads: decoders charge on the thread
// they run on and images are dropped wherever their last holder lets go.
// The account lives as long as a charge or an owner holds it.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/tool/tl_handle.h"

namespace gool {

class pixel_account : public tool::resource {
 public:
  explicit pixel_account(uint64_t limit) : _limit(limit) {}
  pixel_account(const pixel_account&) = delete;
  pixel_account& operator=(const pixel_account&) = delete;

  uint64_t limit() const { return _limit; }
  uint64_t used() const { return _used.load(std::memory_order_relaxed); }
  // What still fits: the limit less what is charged.
  uint64_t available() const;
  // Adds n when they fit within the limit; false, adding nothing, when not.
  bool charge(uint64_t n);
  // Gives back n of what was charged (more than is charged empties it and
  // reports).
  void refund(uint64_t n);

 private:
  const uint64_t _limit;
  std::atomic<uint64_t> _used{0};
};

// Pixels charged to an account by their holder, given back when the holder
// lets go of them or goes. A copy of the holder holds no charge of its own.
class pixel_charge {
 public:
  pixel_charge() = default;
  pixel_charge(const pixel_charge&) {}
  pixel_charge& operator=(const pixel_charge&) { return *this; }
  ~pixel_charge() { release(); }

  // Charges n pixels to the account, giving back what was held before;
  // false, holding nothing, when they do not fit.
  bool take(pixel_account* account, uint64_t n);
  void release();
  pixel_account* account() const { return _account; }
  uint64_t pixels() const { return _pixels; }

 private:
  tool::handle<pixel_account> _account;
  uint64_t _pixels = 0;
};

}  // namespace gool
