/*
 * Keeps the records of a text flow: it finds the last caret position, sums advances, appends
 * pieces and empties the arrays. clear_records and release_records each list every array by name,
 * so an array added to text_flow_data must be added to both, or stale entries would survive beside
 * emptied ones.
 */
#include "engine/gool/gool_text_flow.h"

#include "engine/tool/tl_assert.h"

namespace gool {
namespace tflow {

int text_flow_data::last_caret_pos() const {
  int pos = text.size() - 1;
  // With 4 characters and a line feed at index 2, pos goes from 3 to 2. The test pos >= 1 keeps
  // the index valid for short texts.
  if (pos >= 1 && text[pos - 1] == u'\n') --pos;
  return pos < 0 ? 0 : pos;
}

float text_flow_data::sum_advances(int from, int to, tool::slice<float> values) {
  if (from < 0) from = 0;
  if (to > int(values.length)) to = int(values.length);
  // Summed in double: a long run's float sum drifts by whole pixels.
  double sum = 0;
  // An empty or reversed range skips the loop and gives 0.
  for (int i = from; i < to; ++i) sum += values[uint32_t(i)];
  return float(sum);
}

int text_flow_data::add_glyph_run(const glyph_run& piece) {
  if (piece.glyph_count >= max_glyph_run_glyphs) TOOL_REPORT("glyph_count < 10000");
  glyph_runs.push(piece);
  return glyph_runs.size() - 1;
}

void text_flow_data::clear_records() {
  text.clear();
  runs.clear();
  breakpoints.clear();
  cluster_map.clear();
  glyph_indices.clear();
  advances.clear();
  layout_advances.clear();
  glyph_offsets.clear();
  glyph_runs.clear();
  lines.clear();
}

void text_flow_data::release_records() {
  text = tool::array<char16_t>();
  runs = tool::array<text_run>();
  breakpoints = tool::array<line_breakpoint>();
  cluster_map = tool::array<uint32_t>();
  glyph_indices = tool::array<uint16_t>();
  advances = tool::array<float>();
  layout_advances = tool::array<float>();
  glyph_offsets = tool::array<glyph_offset>();
  glyph_runs = tool::array<glyph_run>();
  lines = tool::array<text_line>();
}

}  // namespace tflow
}  // namespace gool
