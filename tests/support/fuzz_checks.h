// The check handling of the engine's fuzz targets: only the documented
// "false" reports, which hostile input may trip on purpose, are let
// through; any other failed check aborts the run as a finding. The host's
// debug output is silenced, since hostile input writes diagnostics by the
// thousand.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_debug_output.h"

namespace dravin_test {

inline void fuzz_checks() {
  tool::set_assert_hook([](const char* expr, const char* file, unsigned line) {
    if (std::strcmp(expr, "false") == 0) return;
    std::fprintf(stderr, "check failed: %s (%s:%u)\n", expr, file, line);
    std::abort();
  });
  tool::set_debug_output(nullptr, [](void*, uint32_t, uint32_t, const char16_t*, uint32_t) {});
}

// The same, letting through as well the checks whose text holds one of
// the texts of `known` (a list ending in null, kept for the process's
// life): faults a target names as known, so that it goes on finding others.
inline void fuzz_checks(const char* const* known) {
  static const char* const* list = nullptr;
  list = known;
  fuzz_checks();
  tool::set_assert_hook([](const char* expr, const char* file, unsigned line) {
    if (std::strcmp(expr, "false") == 0) return;
    for (const char* const* k = list; k && *k; ++k)
      if (std::strstr(expr, *k)) return;
    std::fprintf(stderr, "check failed: %s (%s:%u)\n", expr, file, line);
    std::abort();
  });
}

}  // namespace dravin_test
