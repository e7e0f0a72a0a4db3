// html::glyph_run_buffer: a list of glyph runs on the stack of the text
// painting that keeps up to 64 runs inside the object and moves to a heap
// array beyond that.
//
// `runs` covers whichever storage holds the runs. Resizing past 64 moves
// to the heap array without carrying the inline runs over; resizing to 64
// or less empties the heap array and covers the first inline runs again.
// Assigning a list of runs resizes first and copies afterwards. Indexing
// is unchecked, as on a plain array.
#pragma once

#include <cstdint>

#include "engine/gool/gool_text_flow.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"

namespace html {

class glyph_run_buffer {
 public:
  static constexpr int inline_capacity = 64;
  // The default run of the buffer: null handles, zero numbers and flags,
  // vertical alignment 6 (baseline).
  static constexpr uint8_t default_valign = 6;

  explicit glyph_run_buffer(int n = 0);
  ~glyph_run_buffer();
  glyph_run_buffer(const glyph_run_buffer&) = delete;
  glyph_run_buffer& operator=(const glyph_run_buffer&) = delete;

  void resize(int n);
  glyph_run_buffer& operator=(tool::slice<gool::tflow::glyph_run> src);
  gool::tflow::glyph_run& operator[](int i) { return runs.start[i]; }
  int size() const { return int(runs.length); }
  // The runs are held inside the object.
  bool is_inline() const { return runs.start == inline_runs; }

  tool::writable_slice<gool::tflow::glyph_run> runs;

 private:
  gool::tflow::glyph_run inline_runs[inline_capacity];
  tool::array<gool::tflow::glyph_run> heap;
};

}  // namespace html
