// The size of a replaced box of a ratio under its limits, where the
// corpus page (66_replaced_min_max) does not reach: rounding of a derived
// side, a maximum below its minimum, a natural size without a ratio.
#include <gtest/gtest.h>

#include "engine/html/layout/html_replaced_size.h"

namespace {

TEST(ReplacedSize, ContractEdges) {
  using size = gool::geom::size_t<int>;
  const struct row {
    const char* why;
    size natural;
    int min_w, min_h, max_w, max_h;  // -1: no maximum
    size want;
  } rows[] = {
      {"a derived side rounds to the nearest pixel", size(7, 3), 0, 0, 5, -1, size(5, 2)},
      {"and a half away from zero", size(4, 1), 0, 0, 2, -1, size(2, 1)},
      {"a maximum width below the minimum is raised to it", size(80, 40), 60, 0, 20, -1, size(60, 30)},
      {"a maximum height below the minimum is raised to it", size(80, 40), 0, 50, -1, 10, size(100, 50)},
      {"no ratio without both sides: only held", size(0, 40), 10, 0, -1, 20, size(10, 20)},
      {"inside every limit: the natural size", size(80, 40), 10, 10, 100, 100, size(80, 40)},
  };
  for (const row& r : rows) {
    html::replaced_limits l;
    l.min_width = r.min_w;
    l.min_height = r.min_h;
    if (r.max_w >= 0) l.max_width = r.max_w;
    if (r.max_h >= 0) l.max_height = r.max_h;
    const size got = html::constrained_replaced_size(r.natural, l);
    EXPECT_EQ(got.x, r.want.x) << r.why;
    EXPECT_EQ(got.y, r.want.y) << r.why;
  }
}

}  // namespace
