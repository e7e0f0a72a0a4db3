/*
 * Adds a table row beside the one the caret stands on, working from the laid-out grid of the table
 * section. All conditions are tested before the history step opens, so a refusal leaves the table
 * unchanged. Inside the step each cell of the grid is either copied into the new row, made to span
 * it, or passed over, and the finished row is then inserted as one node.
 */
#include "engine/html/behaviors/editing/html_insert_row.h"

#include <charconv>
#include <string>

#include "engine/html/behaviors/editing/html_edit_ops.h"
#include "engine/html/behaviors/editing/html_undo_stack.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/view/html_view.h"

namespace html {
namespace behavior {

namespace {

constexpr int max_row_span = 20000;

// The row's index in its section's grid, or -1.
int grid_row_of(const block_table_body* section, const element* row) {
  const block_table_body::layout_data* d = section->body_data();
  if (!d) return -1;
  for (int r = 0; r < d->rows.size(); ++r)
    if (d->rows[r].row.ptr() == row) return r;
  return -1;
}

}  // namespace

// Spaces in front are skipped and parsing stops at the first character that is no digit: "3x"
// gives 3, "0" and "-2" are raised to 1, "abc" gives 1. A number too large for an int gives the
// upper limit.
int span_of(const element* cell, int attr) {
  const tool::ustring* text = cell->attributes.value_of(symbol_v(attr));
  if (!text) return 1;
  const std::string digits(tool::string(*text).c_str());
  int n = 1;
  const char* at = digits.c_str();
  while (*at == ' ') ++at;
  const auto [end, err] = std::from_chars(at, digits.c_str() + digits.size(), n);
  if (err == std::errc::result_out_of_range) return max_row_span;
  if (err != std::errc() || end == at) return 1;
  return tool::limit(n, 1, max_row_span);
}

bool insert_row(view* v, undo_stack& history, bookmark caret) {
  history.cancel_composition(v);
  if (!caret.valid() || !caret.node->is_element()) return false;
  element* row = static_cast<element*>(caret.node.ptr());
  if (!row->is_table_row()) return false;
  element* container = row->layout_parent();
  element* parent = row->parent_element();
  if (!container || !container->is_table_body() || !parent) return false;
  const block_table_body* section = static_cast<block_table_body*>(container);
  int rows = 0, columns = 0;
  if (!section->get_dimensions(rows, columns)) return false;
  const int here = grid_row_of(section, row);
  if (here < 0) return false;
  const int after = caret.at_row_end() ? 1 : 0;
  // Two different counts: line is a row of the grid, child_index a place among the parent's child
  // nodes, text included. For grid row 1 at child 3 with the caret at the row's end they are 2 and
  // 4.
  const int line = here + after;
  const int child_index = row->index() + after;
  editing_ctx& ctx = history.context();
  return history.transact(
      v, tool::make_slice(u"insert row"),
      [&](action& act) {
        tool::handle<element> fresh = new element(tag::T_TR);
        tool::handle<element> first_cell;
        for (int r = 0; r < rows; ++r)
          for (int c = 0; c < columns; ++c) {
            element* cell = section->get_cell(r, c);
            if (!cell || cell == block_table_body::spanned_cell()) continue;
            int rs = 0, re = 0, cs = 0, ce = 0;
            if (!section->get_cell_extent(cell, rs, re, cs, ce)) continue;
            if (rs >= line || re < line) {
              if (r != here) continue;
              tool::handle<element> copy = cell->clone_element(true, false);
              // The copy covers just the new row, so a span taken over from the source would reach
              // too far down.
              copy->attributes.remove(ATTR_ROWSPAN);
              fresh->append_child(copy, nullptr);
              if (!first_cell) first_cell = copy;
            } else {
              const std::string span = std::to_string(row_span_of(cell) + 1);
              ops::set_attribute(v, ctx, act, cell, ATTR_ROWSPAN, tool::ustring(tool::string(span.c_str())));
            }
          }
        ops::insert_node(v, ctx, act, parent, child_index, fresh);
        if (v) v->update(false);
        // The copies are empty: the caret stands in the first one itself.
        const bookmark at = first_cell ? ops::start_of(first_cell) : caret;
        ctx.set_selection(v, at, bookmark());
        return true;
      },
      true);
}

}  // namespace behavior
}  // namespace html
