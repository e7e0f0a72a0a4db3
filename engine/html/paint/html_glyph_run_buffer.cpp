/*
 * Switches `runs` between the inline array and the heap array; the constructor and the assignment
 * both go through resize, so `runs` and its storage change together.
 */
#include "engine/html/paint/html_glyph_run_buffer.h"

namespace html {

glyph_run_buffer::glyph_run_buffer(int n) {
  for (gool::tflow::glyph_run& r : inline_runs) r.valign = default_valign;
  resize(n);
}

glyph_run_buffer::~glyph_run_buffer() { heap.clear(); }

// A negative count becomes zero. A count of 64 still stays inline, 65 goes to the heap.
void glyph_run_buffer::resize(int n) {
  if (n < 0) n = 0;
  if (n > inline_capacity) {
    heap.size(n);
    runs = tool::writable_slice<gool::tflow::glyph_run>(heap.head(), uint32_t(n));
  } else {
    heap.clear();
    runs = tool::writable_slice<gool::tflow::glyph_run>(inline_runs, uint32_t(n));
  }
}

glyph_run_buffer& glyph_run_buffer::operator=(tool::slice<gool::tflow::glyph_run> src) {
  // The source may lie in this buffer's own heap array: copy it out first.
  tool::array<gool::tflow::glyph_run> copy(src);
  resize(int(copy.size()));
  for (int i = 0; i < copy.size(); ++i) runs.start[i] = copy[i];
  return *this;
}

}  // namespace html
