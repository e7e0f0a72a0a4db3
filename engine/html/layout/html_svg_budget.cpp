/*
 * Keeps one SVG's running byte count and creates the counter on first use, storing it in the
 * root's record.
 */
#include "engine/html/layout/html_svg_budget.h"

#include "engine/html/layout/html_svg_root.h"
#include "engine/tool/tl_assert.h"

namespace html {

bool svg_budget::take(uint64_t n) {
  if (n > available()) {
    report_left_out();
    return false;
  }
  _used += n;
  return true;
}

void svg_budget::give_back(uint64_t n) {
  // A count above what is held is clamped, so the unsigned total falls to zero instead of wrapping
  // round.
  if (!TOOL_ASSERT(n <= _used)) n = _used;
  _used -= n;
}

void svg_budget::report_left_out() { svg_say_bytes_cut(*_note, _name); }

void svg_budget::report_stops_cut(tool::slice<char16_t> gradient) { svg_say_stops_cut(*_note, _name, gradient); }

svg_budget* svg_budget_of(element* root, svg_root_data& record) {
  if (!record.budget) record.budget = new svg_budget(svg_bound_name(root), svg_bound_note_of(root, true));
  return record.budget;
}

}  // namespace html
