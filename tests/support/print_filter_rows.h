// The rows of the print views' text filter, shared by the back ends' print
// view tests: a glyph run of one glyph on a line whose baseline is 40 below
// its top and 50 high, drawn at baseline 60 (so the line spans 20..70), by
// line page and page range; and a text background in a flow of two lines
// (positions 0..5 on page 1, 5..10 on page 2) on page 2 of range 6..39.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/html/layout/text/html_text_flow.h"

namespace dravin_test {

struct glyph_filter_row {
  bool paginating;
  uint16_t line_page;
  uint32_t page;
  int top, bottom;
  uint32_t line;  // the run's line
  bool drawn;
  const char* why;
};

inline const std::vector<glyph_filter_row>& glyph_filter_rows() {
  static const std::vector<glyph_filter_row> rows = {
      {false, 5, 1, 0, 0, 0, true, "not paginating: no filter"},
      {true, 0, 2, 0, 100, 0, true, "no page, inside the range"},
      {true, 2, 2, 0, 100, 0, true, "this page"},
      {true, 3, 2, 0, 100, 0, false, "another page's line"},
      {true, 0, 2, 30, 100, 0, false, "the line starts above the range"},
      {true, 0, 2, 0, 69, 0, false, "the line ends below the range"},
      {true, 0, 2, 20, 70, 0, true, "exactly the range"},
      {true, 0, 2, 0, 100, 1, false, "a run of no line of the flow"},
  };
  return rows;
}

// The flow of the glyph rows: the one glyph, 30 wide, on its line.
inline tool::handle<html::tflow::text_flow> glyph_filter_flow(uint16_t glyph) {
  tool::handle<html::tflow::text_flow> flow = new html::tflow::text_flow;
  flow->glyph_indices.push(glyph);
  flow->advances.push(30);
  flow->glyph_offsets.push(gool::tflow::glyph_offset());
  gool::tflow::text_line line;
  line.baseline = 40;
  line.height = 50;
  flow->lines.push(line);
  return flow;
}

struct background_filter_row {
  bool paginating;
  uint32_t pos;
  float top, bottom;
  bool filled;
  const char* why;
};

inline const std::vector<background_filter_row>& background_filter_rows() {
  static const std::vector<background_filter_row> rows = {
      {false, 2, 10, 30, true, "not paginating: no filter"},
      {true, 2, 10, 30, false, "its line is on page 1"},
      {true, 7, 10, 30, true, "its line is on this page, inside the range"},
      {true, 7, 5.9f, 30, false, "truncated to 5: above the range"},
      {true, 7, 10, 40.7f, false, "truncated to 40: below the range"},
      {true, 12, 10, 30, true, "no line: the range alone decides"},
  };
  return rows;
}

// The flow of the background rows.
inline tool::handle<html::tflow::text_flow> background_filter_flow() {
  tool::handle<html::tflow::text_flow> flow = new html::tflow::text_flow;
  gool::tflow::text_line first, second;
  first.start = 0, first.end = 5, first.page = 1;
  second.start = 5, second.end = 10, second.page = 2;
  flow->lines.push(first);
  flow->lines.push(second);
  return flow;
}

}  // namespace dravin_test
