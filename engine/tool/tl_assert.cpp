#include "engine/tool/tl_assert.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/base/pl_check.h"

namespace tool {

namespace {

// Whether this is the first report of the site (file and line). A check
// that fails in a loop (every allocation of a document under memory
// exhaustion, say) would otherwise write one line per failure, millions
// of them. The sites met are kept in a fixed table without locks; once it
// is full, every report of a new site prints.
bool first_report_of(const char* file_stem, unsigned line) {
  constexpr uint32_t slots = 4096;
  static std::atomic<uint64_t> seen[slots];
  uint64_t h = 0xcbf29ce484222325ull;
  for (const char* p = file_stem; *p; ++p) h = (h ^ uint8_t(*p)) * 0x100000001b3ull;
  h = (h ^ line) * 0x100000001b3ull;
  if (h == 0) h = 1;
  for (uint32_t i = 0, at = uint32_t(h % slots); i < slots; ++i, at = (at + 1) % slots) {
    uint64_t held = seen[at].load(std::memory_order_relaxed);
    if (held == 0 && seen[at].compare_exchange_strong(held, h)) return true;
    if (held == h) return false;
  }
  return true;
}

void default_hook(const char* expr, const char* file_stem, unsigned line) {
  if (!first_report_of(file_stem, line)) return;
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %u\n", expr, file_stem, line);
}

std::atomic<assert_hook_t> current_hook{&default_hook};

// The platform layer's checks report through the same hook.
[[maybe_unused]] const bool platform_checks_reported = (platform::set_check_hook(&assert_report), true);

}  // namespace

assert_hook_t set_assert_hook(assert_hook_t hook) noexcept {
  return current_hook.exchange(hook ? hook : &default_hook);
}

unsigned file_stem(const char* path, char* out, unsigned out_size) noexcept {
  if (!out || out_size == 0) return 0;
  if (!path) path = "";
  for (;;) {
    if (std::strncmp(path, "./", 2) == 0)
      path += 2;
    else if (std::strncmp(path, "../", 3) == 0)
      path += 3;
    else
      break;
  }
  size_t len = std::strlen(path);
  // Drop the extension of the last path component only.
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(path, '.');
  if (dot && (!slash || dot > slash)) len = size_t(dot - path);
  if (len >= out_size) len = out_size - 1;
  std::memcpy(out, path, len);
  out[len] = 0;
  return unsigned(len);
}

void assert_report(const char* expr, const char* file, unsigned line) noexcept {
  char stem[256];
  file_stem(file, stem, sizeof(stem));
  current_hook.load()(expr ? expr : "", stem, line);
}

}  // namespace tool
