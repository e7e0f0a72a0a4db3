#include "engine/html/view/html_view_clock.h"

#include <atomic>

#include "engine/tool/tl_sysinfo.h"

namespace html {

namespace {

std::atomic<view_clock_source> installed{nullptr};

}  // namespace

void set_view_clock(view_clock_source source) { installed.store(source, std::memory_order_release); }

uint64_t view_clock_now() {
  const view_clock_source source = installed.load(std::memory_order_acquire);
  return source ? source() : tool::get_ticks();
}

}  // namespace html
