#include "engine/tool/tl_assert.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/base/pl_check.h"

namespace tool {

namespace {

void default_hook(const char* expr, const char* file_stem, unsigned line) {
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
