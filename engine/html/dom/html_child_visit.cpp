// The markers of the two-pass child visit.
#include "engine/html/dom/html_child_visit.h"

#include <atomic>

namespace html {

uint32_t new_visit_marker() {
  static std::atomic<uint32_t> counter{0};
  uint32_t m = counter.fetch_add(1, std::memory_order_relaxed) + 1;
  // 0 is the mark of a node no traversal met; a wrapped counter skips it.
  while (m == 0) m = counter.fetch_add(1, std::memory_order_relaxed) + 1;
  return m;
}

void clear_visit_marks(const element* e, uint32_t marker) {
  for (const tool::handle<node>& n : e->children)
    if (n && n->visit_mark == marker) n->visit_mark = 0;
}

}  // namespace html
