/*
 * Keeps the one process-wide check hook in an atomic pointer and calls it with null texts replaced
 * by empty ones, or does nothing without a hook.
 */
#include "platform/base/pl_check.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<check_hook_t> current_hook{nullptr};
}  // namespace

check_hook_t set_check_hook(check_hook_t hook) noexcept { return current_hook.exchange(hook); }

void check_failed(const char* expr, const char* file, unsigned line) noexcept {
  if (check_hook_t hook = current_hook.load()) hook(expr ? expr : "", file ? file : "", line);
}

}  // namespace platform
