// Test support: rows of the four entries that render into a host's objects,
// each run from the C host (c_host_render_entries, the window's own handle
// as the host's) and its four answers compared.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "tests/api/api_host_c.h"

namespace dravin_test {

struct render_row {
  const char* why;
  DV_HWINDOW w;
  DV_HELEMENT e;
  void* object;
  c_render_codes want;
};

inline void expect_render_rows(std::initializer_list<render_row> rows) {
  for (const render_row& r : rows) {
    c_render_codes got{-1, -1, -1, -1};
    c_host_render_entries(r.w, r.w, r.e, r.object, &got);
    EXPECT_EQ(got.on_target, r.want.on_target) << r.why;
    EXPECT_EQ(got.on_swap_chain, r.want.on_swap_chain) << r.why;
    EXPECT_EQ(got.render_window, r.want.render_window) << r.why;
    EXPECT_EQ(got.on_surface, r.want.on_surface) << r.why;
  }
}

}  // namespace dravin_test
