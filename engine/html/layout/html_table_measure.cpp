// The table section's measuring and its two layout passes: what the cells
// ask of the table's columns, the rows' heights from their cells (baselines
// aligned across a row), the height shared among the rows, and the cells
// stretched over the rows and columns they span. A fixed TBODY's cheaper
// passes measure its first shown row alone.
#include <cstdint>

#include "engine/html/base/html_names.h"
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/layout/html_block_table_row.h"
#include "engine/html/layout/html_table_borders.h"
#include "engine/html/layout/html_table_columns.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

using size = gool::geom::size_t<int>;

constexpr int border_collapse_collapse = 1;
constexpr int direction_rtl = 1;

bool holds_cell(const table_cell_slot& s) { return s.el && s.el.ptr() != block_table_body::spanned_cell(); }

using metrics = table_metrics;

int value_of(tool::int_v v) { return v.is_defined() ? v.val() : 0; }

int held(int64_t x) { return int(x > INT32_MAX ? INT32_MAX : x < 0 ? 0 : x); }

// Each member raised to the triple's when larger, or set where undefined.
template <class T> void merge_metrics(T& into, const metrics& m) {
  if (m.min.is_defined() && (into.min.is_undefined() || m.min.val() > into.min.val())) into.min = m.min;
  if (m.max.is_defined() && (into.max.is_undefined() || m.max.val() > into.max.val())) into.max = m.max;
  if (m.weight.is_defined() && (into.weight.is_undefined() || m.weight.val() > into.weight.val()))
    into.weight = m.weight;
}

// The sum of the widths of columns first..last with the spacing between
// them.
int span_width(const tool::array<table_column>& cols, int first, int last, int hs) {
  int64_t w = 0;
  for (int j = first; j <= last && j < cols.size(); ++j) w += cols[j].width + hs;
  w -= hs;
  return held(w);
}

// The height of rows first..last that take space, with the spacing
// between them: a skipped row counts 0.
int span_height(view* v, const tool::array<table_row>& rows, int first, int last, int vs) {
  int64_t h = 0;
  bool any = false;
  for (int i = first; i <= last && i < rows.size(); ++i) {
    if (block_table_body::is_row_skipped(v, rows[i])) continue;
    h += rows[i].height + vs;
    any = true;
  }
  if (any) h -= vs;
  return held(h);
}

int cell_height_weight(view* v, element* c) {
  const length_v& h = used_style_of(v, c).height;
  return h.unit == unit_type::sp ? column_weight_of(h) : 0;
}

// A cell's height with its vertical edges outside its box (its halves of
// collapsed borders), as a row asks for it (min and max alike), and its
// "*" weight.
metrics cell_height_metrics(view* v, element* c) {
  const int e = c->ldata->offset_y() + c->ldata->outer_bottom_inset();
  metrics m;
  m.min = c->used_min_height(v, size()) + e;
  m.max = m.min;
  m.weight = cell_height_weight(v, c);
  return m;
}

// A height given in pixels (a fixed row or cell).
bool has_fixed_height(view* v, element* e) {
  const length_v& h = used_style_of(v, e).height;
  return h.is_defined() && h.unit != unit_type::keyword && h.unit != unit_type::sp && h.unit != unit_type::pr &&
         h.unit != unit_type::expression;
}

// Whether the cell's content is only boxes whose margins pass through
// them (besides floats and positioned boxes): none of them holds a line,
// so none gives the cell a baseline.
bool cell_holds_only_empty_boxes(view* v, element* c) {
  const int n = c->layout_child_count();
  for (int k = 0; k < n; ++k) {
    element* inner = c->layout_child_at(k);
    if (!inner) return false;
    const layout_values& s = used_style_of(v, inner).layout();
    if (s.is_collapsed() || s.float_code != 0 || (s.position != 0 && s.position != int(kw::position::relative)))
      continue;
    if (!block::margins_pass_through(v, inner)) return false;
  }
  return n > 0;
}

// The distance from a cell's box top (its vertical edges counted) to the
// baseline of its first line, or to its content's bottom when it has none.
// Empty boxes give no baseline: the bottom of their margins is no line's,
// and the margins of such a box collapse through it inside the cell.
int cell_baseline(view* v, element* c) {
  const int top = c->ldata->offset_y();
  int line_top = 0, line_height = 0, base = 0;
  if (c->first_line_metrics(v, line_top, line_height, base)) return top + line_top + base;
  if (cell_holds_only_empty_boxes(v, c)) return top + c->min_content_height(v);
  const float b = c->baseline(v);
  return int(b) - c->ldata->margin.top - c->ldata->offset_y() + top;
}

// The max-content width of a cell's content before its text widths were
// rounded up (its rounded width when it holds no text flow of its own).
double exact_max_content(view* v, element* c, int rounded) {
  if (c->layout_type() != flow_text) return rounded;
  const text_block::layout_data& f = static_cast<text_block*>(c)->measured_flow(v);
  if (!f.intrinsics_known) return rounded;
  const double w = double(f.intrinsics.widest_line) + c->ldata->inner_width_extra();
  return w <= rounded && w > rounded - 1 ? w : rounded;
}

// How far a cell standing on the baseline reaches below it: the depth of
// its content alone, since its height is only the least height of its row
// (an empty cell of 48 pixels beside a line of text leaves the row 48
// high instead of pushing it down by the text's ascent).
int depth_below_baseline(view* v, element* c, const metrics& m, int baseline) {
  const int edges = c->ldata->offset_y() + c->ldata->outer_bottom_inset();
  const int overflow = style_code(used_style_of(v, c).overflow_y);
  const int content = tool::max(overflow <= 0 ? c->min_content_height(v) : 0, c->ldata->inner_height()) + edges;
  return tool::min(m.min.val(), content) - baseline;
}

bool aligns_baseline(view* v, element* c) {
  return kw::vertical_align(used_style_of(v, c).vertical_content_alignment(2)) == kw::vertical_align::baseline;
}

// The first row that is not skipped; the row count when every row is.
int first_shown_row(view* v, const tool::array<table_row>& rows) {
  for (int i = 0; i < rows.size(); ++i)
    if (!block_table_body::is_row_skipped(v, rows[i])) return i;
  return rows.size();
}

// The content height and the second cached height from the two totals.
void store_heights(html::layout_data& d, int64_t least, int64_t most) {
  d.dim_min.y = held(least);
  d.dim_max.y = held(tool::max(least, most));
}

// The start of both width passes: stores the width; true with the kept
// content height in `out` when the client width is the one laid out for.
// Otherwise readies the record for a new pass (a height no pass gives,
// so that the height pass after it always runs, whatever height it is
// given) and measures the columns when they are not known.
bool width_kept(view* v, block_table_body* b, html::layout_data& d, int w, int& out) {
  d.dim.x = w;
  const size client = b->client_rect(v).size();
  if (d.dim_min.x.is_defined() && d.dim_min.y.is_defined() && d.layout_dim.x == client.x) {
    out = d.dim_min.y.val();
    return true;
  }
  d.layout_dim = size(client.x, -1);
  d.dim.y = 0;
  d.dim_min.y = tool::int_v();
  d.dim_max.y = tool::int_v();
  if (d.dim_min.x.is_undefined() || (b->flags.layout_bits & LF_PERCENT_WIDTH_BASE)) b->calc_intrinsic_widths(v);
  return false;
}

// What both height passes start from.
struct height_pass {
  block_table_body::layout_data* d = nullptr;
  gool::geom::rect_t<int> client_box;
  size client;
  int nr = 0;
  int vs = 0;
};

// The start of both height passes: stores the height; false when there is
// nothing to place or the rows stand for this client size already.
bool begin_height(view* v, block_table_body* b, int h, height_pass& p) {
  p.d = b->body_data();
  if (!p.d) return false;
  block_table_body::layout_data& d = *p.d;
  d.dim.y = h;
  p.client_box = b->client_rect(v);
  p.client = p.client_box.size();
  p.nr = d.rows.size();
  if (d.column_count() == 0 || p.nr == 0) return false;
  if (d.dim_min.y.is_defined() && d.dim_max.y.is_defined() && d.layout_dim.y == p.client.y &&
      d.layout_dim.x == p.client.x)
    return false;
  d.layout_dim = p.client;
  d.reach.clear();
  p.vs = b->spacing_y(v);
  return true;
}

// A cell placed in its row's coordinates (the row stands at the section's
// left inner edge and its top, at the first column's left): at its first
// column's place, its last column's under right to left.
void place_in_row(view* v, element* c, const table_cell_slot& s, const tool::array<table_column>& cols, bool rtl) {
  const int col = rtl ? s.col_last : s.col_first;
  const int x = col < cols.size() ? cols[col].x : 0;
  c->set_pos(gool::geom::point_t<int>());
  c->set_cell_pos(v, gool::geom::point_t<int>(x, 0), false);
}

// A cell's edges measured for the section, its borders the halves of the
// collapsed ones when the borders collapse; answers how much more than the
// whole halves its horizontal edges are exactly.
double measure_cell_edges(view* v, block_table_body* b, int row, const table_cell_slot& s, size base, bool collapse) {
  element* c = s.el.ptr();
  c->measure_horizontal_edges(v, base);
  c->measure_vertical_edges(v, base);
  if (!collapse) return 0;
  const gool::geom::point_t<int> whole = apply_collapsed_halves(v, b, row, s);
  const html::layout_data& d = *c->ldata;
  return whole.x / 2.0 - (d.outer_border.left + d.inner_border.left + d.outer_border.right + d.inner_border.right);
}

}  // namespace

bool block_table_body::is_row_skipped(view* v, const table_row& r) {
  element* e = r.row.ptr();
  if (!e) return true;
  return used_style_of(v, e).is_collapsed() || e->is_out_of_flow(v);
}

int block_table_body::first_baseline(view* v) {
  layout_data* d = body_data();
  if (!d) return -1;
  const int r = first_shown_row(v, d->rows);
  if (r >= d->rows.size()) return -1;
  const table_row& row = d->rows[r];
  const int top = d->offset_y() + row.y;
  if (row.baseline > 0) return top + row.baseline;
  for (const table_cell_slot& s : row.cells)
    if (holds_cell(s) && s.row_first == r) {
      element* c = s.el.ptr();
      return top + c->ldata->pos.y - c->ldata->offset_y() - c->ldata->scroll_pos.y + cell_baseline(v, c);
    }
  return top + row.height;
}

int block_table_body::spacing_x(view* v) {
  element* t = find_table();
  return block_table::border_spacing_x(v, t ? t : this);
}

int block_table_body::spacing_y(view* v) {
  element* t = find_table();
  return block_table::border_spacing_y(v, t ? t : this);
}

bool block_table_body::collapses_borders(view* v) {
  element* t = find_table();
  return style_code(used_style_of(v, t ? t : this).border_collapse) == border_collapse_collapse;
}

// --- columns ----------------------------------------------------------------------------------

bool block_table_body::measure_cells(view* v, tool::array<table_span>& spans, cells_read which) {
  get_style(v);
  layout_data* d = body_data();
  if (!d || !d->table_cols) return false;
  const int nr = d->rows.size();
  const int first = first_shown_row(v, d->rows);
  if (first >= nr) return false;
  ensure_subtree_styles(v);
  const bool collapse = collapses_borders(v);
  const int hs = spacing_x(v);
  tool::array<table_column>& cols = *d->table_cols;
  const size base = d->dim;
  const bool declared = which == FIRST_ROW_DECLARED;
  const int last_row = which == ALL_ROWS ? nr - 1 : first;
  for (int r = first; r <= last_row; ++r) {
    for (table_cell_slot& s : d->rows[r].cells) {
      if (!holds_cell(s)) continue;
      TOOL_ASSERT(s.row_last >= s.row_first && "!cd.rows.empty()");
      TOOL_ASSERT(s.col_last >= s.col_first && "!cd.cols.empty()");
      element* c = s.el.ptr();
      if (used_style_of(v, c).is_collapsed() || s.col_first >= cols.size()) continue;
      c->ensure_layout(v);
      const double halves = measure_cell_edges(v, this, r, s, base, collapse);
      const style& cs = used_style_of(v, c);
      const int edges = c->ldata->offset_x() + c->ldata->outer_right_inset();
      const int span = tool::min(s.col_last, cols.size() - 1) - s.col_first + 1;
      table_span m;
      m.first = s.col_first;
      m.last = s.col_first + span - 1;
      if (!declared) {
        m.min = c->min_content_width(v) + edges;
        const int content = c->max_content_width(v);
        m.max = tool::max(m.min, content + edges);
        m.max_exact = m.max == content + edges ? exact_max_content(v, c, content) + edges + halves : m.max;
      }
      const length_v& w = cs.width;
      bool fixed = false;
      if (w.unit == unit_type::pr) {
        m.percent = int(tool::limit<int64_t>(int64_t(w.value), 0, table_percent_whole));
        // A fixed table's percentage column is the share of the table's
        // width and the cell's paddings and borders beside it.
        if (declared) m.min = edges;
      } else if (w.unit == unit_type::sp) {
        m.weight = column_weight_of(w);
      } else if (w.is_defined() && w.unit != unit_type::keyword && w.unit != unit_type::expression) {
        // A width in pixels is the column's preferred width, never below
        // what the content needs.
        fixed = true;
        m.max = tool::max(m.min, pixel_width(v, c, w) + edges);
        m.max_exact = m.max;
      }
      const length_v& mw = cs.min_width;
      if (!declared && mw.is_defined() && mw.unit != unit_type::keyword && mw.unit != unit_type::pr &&
          mw.unit != unit_type::sp && mw.unit != unit_type::expression) {
        m.min = tool::max(m.min, pixel_width(v, c, mw) + edges);
        if (m.max < m.min) m.max = m.max_exact = m.min;
      }
      const int spacing = (span - 1) * hs;
      if (span == 1) {
        if (!declared) {
          s.measured_min = m.min;
          s.measured_max = m.max;
          s.measured_exact = m.max_exact;
        }
        table_column& col = cols[s.col_first];
        if (!declared) {
          auto tally = [](int& most, int& count, int value) {
            if (value > most) {
              most = value;
              count = 1;
            } else if (value == most) {
              ++count;
            }
          };
          if (m.max > col.cells_max) {
            col.cells_exact = m.max_exact;
            col.at_cells_exact = 1;
          } else if (m.max == col.cells_max && m.max_exact > col.cells_exact) {
            col.cells_exact = m.max_exact;
            col.at_cells_exact = 1;
          } else if (m.max == col.cells_max && m.max_exact == col.cells_exact) {
            ++col.at_cells_exact;
          }
          tally(col.cells_min, col.at_cells_min, m.min);
          tally(col.cells_max, col.at_cells_max, m.max);
        }
        const int had = value_of(col.max);
        metrics into{m.min, m.max, m.weight};
        merge_metrics(col, into);
        const double exact = col.max.val() == m.max ? m.max_exact : 0;
        if (col.max.val() > had || exact > col.max_exact) col.max_exact = exact;
        if (m.percent.is_defined() && (col.percent.is_undefined() || col.percent.val() < m.percent.val()))
          col.percent = m.percent;
        col.fixed = col.fixed || fixed;
      } else if (declared) {
        // A fixed table gives each spanned column its part of the width.
        for (int j = m.first; j <= m.last; ++j) {
          table_column& col = cols[j];
          if (fixed) {
            col.fixed = true;
            col.max = tool::max(0, (m.max - spacing) / span);
          }
          if (m.percent.is_defined()) col.percent = m.percent.val() / span;
        }
      } else {
        m.min = tool::max(0, m.min - spacing);
        m.max = tool::max(0, m.max - spacing);
        m.max_exact = tool::max(0.0, m.max_exact - spacing);
        spans.push(m);
      }
    }
  }
  return true;
}

void block_table_body::calc_intrinsic_widths(view* v) {
  get_style(v);
  layout_data* d = body_data();
  if (!TOOL_ASSERT(d && "ld->is_of_type<block_table_body::layout_data>()")) return;
  const int nc = d->column_count();
  const int edges = d->inner_width_extra();
  if (d->rows.size() == 0 || nc == 0) {
    d->dim_min.x = d->dim_max.x = edges;
    return;
  }
  tool::array<table_column>& cols = *d->table_cols;
  if (d->table_cols == &d->own_cols) {
    // Outside a table the section measures its own columns.
    tool::array<table_span> spans;
    for (table_column& c : cols) c.reset();
    measure_cells(v, spans, ALL_ROWS);
    share_spans(cols.head(), cols.size(), spans.head(), spans.size());
  }
  // The columns as the table measured them, with the spacing between them.
  const int hs = spacing_x(v);
  const int64_t between = int64_t(nc - 1) * hs + edges;
  d->dim_min.x = held(columns_least_width(cols.head(), nc) + between);
  d->dim_max.x = tool::max(d->dim_min.x.val(), held(columns_preferred_width(cols.head(), nc) + between));
  d->valid = 1;
}

// --- the width pass ---------------------------------------------------------------------------

int block_table_body::layout_width(view* v, int w) {
  if (is_fixed_layout() && tag.val() == tag::T_TBODY) return layout_fixed_width(v, w);
  layout_data* d = body_data();
  if (!d) return 0;
  const int given_height = d->dim.y;
  int kept = 0;
  if (width_kept(v, this, *d, w, kept)) return kept;
  const int nc = d->column_count(), nr = d->rows.size();
  if (nc == 0 || nr == 0) {
    d->dim_max.y = 0;
    d->dim_min.y = 0;
    return 0;
  }
  const bool collapse = collapses_borders(v);
  const int hs = spacing_x(v);
  const int vs = spacing_y(v);
  const tool::array<table_column>& cols = *d->table_cols;
  const size base = d->dim;

  // Both passes walk the same cells: those of the rows that take space.
  auto each_cell = [&](auto&& visit) {
    for (int r = 0; r < nr; ++r) {
      if (is_row_skipped(v, d->rows[r])) continue;
      for (table_cell_slot& s : d->rows[r].cells)
        if (holds_cell(s)) visit(s, s.el.ptr());
    }
  };
  // A row is at least as high as its own height and its cells of one row;
  // the cells standing on the baseline share one across the row.
  tool::array<int> descent(nr);
  for (int i = 0; i < nr; ++i) {
    table_row& r = d->rows[i];
    r.min = r.max = r.weight = tool::int_v();
    r.baseline = 0;
    descent[i] = 0;
    r.fixed = false;
    if (is_row_skipped(v, r)) continue;
    element* row = r.row.ptr();
    if (has_fixed_height(v, row)) {
      r.fixed = true;
      r.min = r.max = tool::max(0, pixel_width(v, row, used_style_of(v, row).height));
    }
  }
  int pending = 0;
  each_cell([&](table_cell_slot& s, element* c) {
    measure_cell_edges(v, this, s.row_first, s, base, collapse);
    c->fit_width(v, span_width(cols, s.col_first, s.col_last, hs), false);
    if (style_code(used_style_of(v, c).position) != 0) c->register_positioned(v);
    if (s.row_span() != 1) {
      ++pending;
      return;
    }
    table_row& r = d->rows[s.row_first];
    const metrics m = cell_height_metrics(v, c);
    r.fixed = r.fixed || has_fixed_height(v, c);
    if (aligns_baseline(v, c)) {
      const int b = cell_baseline(v, c);
      r.baseline = tool::max(r.baseline, b);
      descent[s.row_first] = tool::max(descent[s.row_first], depth_below_baseline(v, c, m, b));
      merge_metrics(r, m);
    } else {
      merge_metrics(r, m);
    }
  });
  for (int i = 0; i < nr; ++i) {
    table_row& r = d->rows[i];
    if (is_row_skipped(v, r)) continue;
    const int both = r.baseline + descent[i];
    if (r.min.is_undefined() || r.min.val() < both) r.min = r.max = both;
  }
  if (pending)
    each_cell([&](table_cell_slot& s, element* c) {
      if (s.row_span() == 1) return;
      const int last = tool::min(s.row_last, nr - 1);
      int shown = 0;
      int64_t have = 0;
      bool any_auto = false;
      for (int i = s.row_first; i <= last; ++i) {
        if (is_row_skipped(v, d->rows[i])) continue;
        ++shown;
        have += value_of(d->rows[i].min);
        any_auto = any_auto || !d->rows[i].fixed;
      }
      if (shown == 0) return;
      const int need = cell_height_metrics(v, c).min.val() - (shown - 1) * vs;
      if (need <= have) return;
      // The rest goes to the rows that take their height from their content,
      // by their heights (to every row when none does).
      tool::array<int64_t> weights;
      for (int i = s.row_first; i <= last; ++i) {
        const table_row& r = d->rows[i];
        weights.push(is_row_skipped(v, r) || (any_auto && r.fixed) ? -1 : value_of(r.min));
      }
      bool none = true;
      for (int64_t w : weights) none = none && w <= 0;
      if (none)
        for (int64_t& w : weights) w = w == 0 ? 1 : w;
      tool::array<int> shares(weights.size());
      share_by_weights(held(need - have), weights.head(), weights.size(), shares.head());
      for (int i = s.row_first; i <= last; ++i) {
        table_row& r = d->rows[i];
        r.min = r.max = value_of(r.min) + shares[i - s.row_first];
      }
    });
  int64_t least = int64_t(d->inner_height()) + int64_t(nr - 1) * vs, most = least;
  for (const table_row& r : d->rows) {
    if (is_row_skipped(v, r)) {
      least -= vs;
      most -= vs;
      continue;
    }
    least += value_of(r.min);
    most += value_of(r.max);
  }
  store_heights(*d, least, most);
  // The rows are placed again in the height the table gave the section: a
  // width pass of the section alone (its scroll bar coming or going) keeps
  // it, so that a section of a set height goes on scrolling its rows. Never
  // sized yet, it takes its rows' height until the table places it.
  layout_height(v, given_height > 0 ? given_height : d->dim_min.y.val());
  return d->dim_min.y.val();
}

// --- the height pass --------------------------------------------------------------------------

int block_table_body::layout_height(view* v, int h) {
  if (is_fixed_layout() && tag.val() == tag::T_TBODY) return layout_fixed_height(v, h);
  height_pass p;
  if (!begin_height(v, this, h, p)) return p.d ? p.d->dim.x : 0;
  layout_data* d = p.d;
  const size client = p.client;
  const int nr = p.nr, vs = p.vs;

  // The height beyond the rows' goes to the "*" rows by weight (weights
  // below 1* together take only their fraction of it); else to the rows
  // that take their height from their content, by their heights; else to
  // every row by its height.
  tool::array<int64_t> weights(nr);
  bool any_auto = false;
  int64_t total_weight = 0;
  for (const table_row& r : d->rows) {
    if (is_row_skipped(v, r)) continue;
    total_weight += tool::max(0, value_of(r.weight));
    any_auto = any_auto || !r.fixed;
  }
  const bool weighted = total_weight > 0;
  bool none = true;
  for (int i = 0; i < nr; ++i) {
    const table_row& r = d->rows[i];
    weights[i] = is_row_skipped(v, r) ? -1 : weighted ? value_of(r.weight) : any_auto && r.fixed ? -1 : value_of(r.min);
    none = none && weights[i] <= 0;
  }
  if (none)
    for (int i = 0; i < nr; ++i)
      if (weights[i] == 0 && (!any_auto || !d->rows[i].fixed)) weights[i] = 1;
  int64_t extra = tool::max(0, client.y - value_of(d->dim_min.y));
  if (weighted && total_weight < 1000) extra = extra * total_weight / 1000;
  tool::array<int> shares(nr);
  share_by_weights(held(extra), weights.head(), nr, shares.head());

  int y = d->inner_top();
  const int x0 = d->inner_left();
  for (int i = 0; i < nr; ++i) {
    table_row& r = d->rows[i];
    r.y = y;
    if (is_row_skipped(v, r)) {
      // A row that takes no space counts 0 wherever its height is summed.
      r.height = r.span_height = 0;
      continue;
    }
    r.height = value_of(r.min) + shares[i];
    r.span_height = r.height;
    y += r.height + vs;
  }
  const bool rtl = style_code(used_style_of(v, this).direction) == direction_rtl;
  const tool::array<table_column>& cols = *d->table_cols;
  for (int i = 0; i < nr; ++i) {
    table_row& r = d->rows[i];
    if (!is_row_skipped(v, r)) {
      for (table_cell_slot& s : r.cells) {
        if (!holds_cell(s)) continue;
        element* c = s.el.ptr();
        const int hh = span_height(v, d->rows, s.row_first, s.row_last, vs);
        if (r.span_height < hh) r.span_height = hh;
        c->fit_height(v, hh, false);
        if (s.row_span() == 1 && aligns_baseline(v, c))
          c->ldata->scroll_pos.y = -tool::max(0, r.baseline - cell_baseline(v, c));
        place_in_row(v, c, s, cols, rtl);
      }
    }
    if (element* row = r.row.ptr()) {
      row->ensure_layout(v);
      row->set_position(x0, r.y);
      row->set_dim(size(client.x - d->inner_width_extra(), r.height));
      if (row->ldata.ptr() != null_layout_data()) row->ldata->layout_dim = row->ldata->dim;
    }
    r.laid_out = 1;
  }
  return d->dim.x;
}

// --- the fixed TBODY --------------------------------------------------------------------------

namespace {

// The gap between two rows (either may be null: the section's edge), at
// least the spacing between two rows.
int row_gap(view* v, element* section, element* prev, element* next, int vs) {
  const gap_record g = block::collapse_margins(v, section, prev, next);
  const int m = g.fixed.is_defined() ? g.fixed.val() : 0;
  return prev && next ? tool::max(m, vs) : m;
}

}  // namespace

int block_table_body::layout_fixed_width(view* v, int w) {
  layout_data* d = body_data();
  if (!d) return 0;
  int kept = 0;
  if (width_kept(v, this, *d, w, kept)) return kept;
  const size client = client_rect(v).size();
  const int nc = d->column_count(), nr = d->rows.size();
  const int m = first_shown_row(v, d->rows);
  if (nc == 0 || nr == 0 || m >= nr) {
    d->dim_min.y = d->dim_max.y = 0;
    return 0;
  }
  const bool collapse = collapses_borders(v);
  const int hs = spacing_x(v);
  const int vs = spacing_y(v);
  const tool::array<table_column>& cols = *d->table_cols;
  const size base = d->dim;
  int64_t least = d->inner_height(), most = least;
  element* prev = nullptr;

  // The first shown row is measured; every later one takes its heights.
  table_row& first = d->rows[m];
  first.min = first.max = first.weight = tool::int_v();
  for (table_cell_slot& s : first.cells) {
    if (!holds_cell(s)) continue;
    element* c = s.el.ptr();
    measure_cell_edges(v, this, m, s, base, collapse);
    c->fit_width(v, span_width(cols, s.col_first, s.col_last, hs), false);
    merge_metrics(d->rows[s.row_first], cell_height_metrics(v, c));
  }
  const metrics t{first.min, first.max, first.weight};
  first.row->measure_vertical_edges(v, client);
  const int g = row_gap(v, this, nullptr, first.row, vs);
  least += g + value_of(first.min);
  most += g + value_of(first.max);
  prev = first.row;
  for (int i = m + 1; i < nr; ++i) {
    table_row& r = d->rows[i];
    if (is_row_skipped(v, r)) continue;
    r.min = t.min;
    r.max = t.max;
    r.weight = t.weight;
    for (table_cell_slot& s : r.cells) {
      if (!holds_cell(s)) continue;
      element* c = s.el.ptr();
      c->ensure_layout(v);
      measure_cell_edges(v, this, i, s, r.row->dim(), collapse);
      c->fit_width(v, span_width(cols, s.col_first, s.col_last, hs), false);
      merge_metrics(d->rows[s.row_first], t);
    }
    r.row->measure_vertical_edges(v, client);
    const int gap = row_gap(v, this, prev, r.row, vs);
    least += gap + value_of(r.min);
    most += gap + value_of(r.max);
    prev = r.row;
  }
  if (prev && !used_style_of(v, prev).is_collapsed()) {
    const int gap = row_gap(v, this, prev, nullptr, vs);
    least += gap;
    most += gap;
  }
  store_heights(*d, least, most);
  return d->dim_min.y.val();
}

int block_table_body::layout_fixed_height(view* v, int h) {
  height_pass p;
  if (!begin_height(v, this, h, p)) return p.d ? p.d->dim.x : 0;
  layout_data* d = p.d;
  const size client = p.client;
  const int nr = p.nr, vs = p.vs;
  int y = d->inner_top();
  const int x0 = d->inner_left();
  int64_t total_width = 0;
  for (const table_column& c : *d->table_cols) total_width += c.width;
  const int wt = int(total_width > INT32_MAX ? INT32_MAX : total_width);
  const bool rtl = style_code(used_style_of(v, this).direction) == direction_rtl;
  const tool::array<table_column>& cols = *d->table_cols;
  element* prev = nullptr;
  for (int i = 0; i < nr; ++i) {
    table_row& r = d->rows[i];
    if (is_row_skipped(v, r)) {
      r.y = y;
      r.height = r.span_height = 0;
      continue;
    }
    r.row->measure_vertical_edges(v, client);
    y += row_gap(v, this, prev, r.row, vs);
    r.y = y;
    r.height = r.span_height = value_of(r.min);
    y += r.height;
    prev = r.row;
  }
  for (int i = 0; i < nr; ++i) {
    table_row& r = d->rows[i];
    if (is_row_skipped(v, r)) continue;
    for (table_cell_slot& s : r.cells) {
      if (!holds_cell(s)) continue;
      element* c = s.el.ptr();
      // Every later row has the first row's heights: the cell takes its
      // height without being laid out again.
      const int hh = s.row_span() == 1 ? r.height : span_height(v, d->rows, s.row_first, s.row_last, vs);
      if (r.span_height < hh) r.span_height = hh;
      c->store_outer_height(v, hh, false);
      place_in_row(v, c, s, cols, rtl);
    }
    r.row->set_position(x0, r.y);
    r.row->set_dim(size(wt, r.span_height));
    if (r.row->ldata.ptr() != null_layout_data()) r.row->ldata->layout_dim = r.row->ldata->dim;
    r.laid_out = 1;
  }
  return d->dim.x;
}

bool block_table_body::remeasure(view* v, bool flush_first) {
  element* t = find_table();
  return t && t->remeasure(v, flush_first);
}

void block_table_body::on_extent_changed(view* v) {
  element* t = find_table();
  if (t && v) v->add_to_update(t, UPDATE_RESIZE);
}

void block_table_body::remeasure_rows(view* v) {
  layout_data* d = body_data();
  if (!d) return;
  if (d->is_valid()) {
    for (element* e = first_layout_child(); e; e = e->next_layout_sibling()) {
      if (!e->is_flow_visible(v) && !e->is_popup_element(v)) continue;
      e->ensure_layout(v);
      if (kw::display(used_style_of(v, e).layout().display) == kw::display::inline_) continue;
      const size at = e->dim();
      e->layout_width(v, at.x);
      e->layout_height(v, at.y);
    }
    return;
  }
  const size at = dim();
  const int hh = set_width(v, at.x);
  set_height(v, tool::max(hh, at.y));
  if (v) v->refresh_area(this, gool::geom::rect_t<int>());
  TOOL_ASSERT(d->is_valid() && "ldata->is_valid()");
}

// --- cells laid out again in place ----------------------------------------------------------

namespace {

// A laid-out section whose grid can take a change of one row's cells where
// they stand: a valid table and section of a non-fixed, separated layout
// with the row `r` of `row` laid out and shown, every slot of it a cell of
// its own row and column measured by its content.
bool row_takes_change(view* v, element* row, block_table_body*& b, block_table_body::layout_data*& d, int& r) {
  element* section = row && row->is_table_row() ? row->layout_parent() : nullptr;
  if (!section || !section->is_table_body()) return false;
  b = static_cast<block_table_body*>(section);
  element* table = b->find_table();
  d = b->body_data();
  if (!table || !d || !d->table_cols || d->table_cols == &d->own_cols) return false;
  if (!table->has_valid_layout() || !b->has_valid_layout()) return false;
  if (!(b->flags.bits & EF_LAYOUT_SET_UP)) return false;
  if (b->is_fixed_layout() || static_cast<block_table*>(table)->has_fixed_columns(v) || b->collapses_borders(v))
    return false;
  if (d->dim_min.y.is_undefined() || d->layout_dim.y < 0) return false;
  r = row->flags.layout_index;
  if (r < 0 || r >= d->rows.size()) return false;
  table_row& tr = d->rows[r];
  if (tr.row.ptr() != row || !tr.laid_out || block_table_body::is_row_skipped(v, tr) || tr.fixed) return false;
  const tool::array<table_column>& cols = *d->table_cols;
  for (const table_cell_slot& s : tr.cells)
    if (!holds_cell(s) || s.row_span() != 1 || s.column_span() != 1 || s.col_first >= cols.size() || s.measured_min < 0)
      return false;
  return true;
}

// A cell's preferred width before rounding where its rounded one is its
// column's, else below any such width (-1).
double exact_at(int most, double exact, const table_column& col) { return most == col.max.val() ? exact : -1; }

// What a changed cell asks of its column.
struct cell_ask {
  table_cell_slot* slot = nullptr;
  int least = 0, most = 0;
  double exact = 0;
};

// Lays out again, where they stand, the changed cells of row `r` (their
// layouts made anew, their slots holding them) when that leaves every
// column's measure and the row's height as they were; false, with the
// columns' and slots' records as they were, otherwise.
bool relayout_slots(view* v, block_table_body* b, block_table_body::layout_data* d, int r,
                    const tool::array<table_cell_slot*>& changed) {
  table_row& tr = d->rows[r];
  tool::array<table_column>& cols = *d->table_cols;
  const size base = d->dim;
  tool::array<cell_ask> asks;
  for (table_cell_slot* slot : changed) {
    element* cell = slot->el.ptr();
    const style& cs = used_style_of(v, cell);
    if (cs.is_collapsed() || style_code(cs.position) != 0) return false;
    if (cs.width.is_defined() && !cs.width.is_keyword(LK_AUTO)) return false;
    if (cs.min_width.is_defined() && !cs.min_width.is_keyword(LK_AUTO)) return false;
    if (cs.height.is_defined() && !cs.height.is_keyword(LK_AUTO)) return false;
    const table_column& col = cols[slot->col_first];
    if (col.fixed || col.percent.is_defined() || value_of(col.weight) != 0 || col.min.is_undefined() ||
        col.max.is_undefined())
      return false;
    // Only a column whose measure its lone cells set (no span, no COL
    // raised it) is known to keep it.
    if (col.cells_min != col.min.val() || col.cells_max != col.max.val() || col.cells_exact != col.max_exact)
      return false;

    // What the cell asks of its column now: the column keeps its measure
    // when the cell asks no more than it gives, and asked less before
    // (another cell then sets the measure) or asks as much as before.
    cell->ensure_layout(v);
    measure_cell_edges(v, b, r, *slot, base, false);
    const int edges = cell->ldata->offset_x() + cell->ldata->outer_right_inset();
    cell_ask a;
    a.slot = slot;
    a.least = cell->min_content_width(v) + edges;
    const int content = cell->max_content_width(v);
    a.most = tool::max(a.least, content + edges);
    a.exact = a.most == content + edges ? exact_max_content(v, cell, content) + edges : a.most;
    auto keeps = [](double now, double before, double measure, int at) {
      return now <= measure && (before < measure || now == before || at > 1);
    };
    // The width before rounding counts among the cells at the column's
    // preferred width: the greatest of those sets the column's share.
    if (!keeps(a.least, slot->measured_min, col.min.val(), col.at_cells_min) ||
        !keeps(a.most, slot->measured_max, col.max.val(), col.at_cells_max) ||
        !keeps(exact_at(a.most, a.exact, col), exact_at(slot->measured_max, slot->measured_exact, col), col.max_exact,
               col.at_cells_exact))
      return false;
    asks.push(a);
  }

  // The row's height from its cells at their widths, as the width pass
  // measures it: it must come out as it was.
  const int hs = b->spacing_x(v);
  for (const cell_ask& a : asks)
    a.slot->el->fit_width(v, span_width(cols, a.slot->col_first, a.slot->col_last, hs), false);
  metrics height;
  int baseline = 0, descent = 0;
  for (table_cell_slot& s : tr.cells) {
    element* c = s.el.ptr();
    if (used_style_of(v, c).is_collapsed()) continue;
    const metrics m = cell_height_metrics(v, c);
    if (has_fixed_height(v, c)) return false;
    if (aligns_baseline(v, c)) {
      const int cb = cell_baseline(v, c);
      baseline = tool::max(baseline, cb);
      descent = tool::max(descent, depth_below_baseline(v, c, m, cb));
      merge_metrics(height, m);
    } else {
      merge_metrics(height, m);
    }
  }
  if (height.min.is_undefined() || height.min.val() < baseline + descent) height.min = height.max = baseline + descent;
  if (height.min.val() != value_of(tr.min) || baseline != tr.baseline || value_of(height.weight) != value_of(tr.weight))
    return false;

  // Placed as the height pass places them, in the row's height.
  auto recount = [](double now, double before, double measure, int& at) {
    if (before == measure && now < measure) --at;
    if (before < measure && now == measure) ++at;
  };
  const bool rtl = style_code(used_style_of(v, b).direction) == direction_rtl;
  for (const cell_ask& a : asks) {
    table_cell_slot& slot = *a.slot;
    table_column& col = cols[slot.col_first];
    recount(a.least, slot.measured_min, col.min.val(), col.at_cells_min);
    recount(a.most, slot.measured_max, col.max.val(), col.at_cells_max);
    recount(exact_at(a.most, a.exact, col), exact_at(slot.measured_max, slot.measured_exact, col), col.max_exact,
            col.at_cells_exact);
    slot.measured_min = a.least;
    slot.measured_max = a.most;
    slot.measured_exact = a.exact;
    element* cell = slot.el.ptr();
    cell->fit_height(v, tr.height, false);
    if (aligns_baseline(v, cell)) cell->ldata->scroll_pos.y = -tool::max(0, tr.baseline - cell_baseline(v, cell));
    place_in_row(v, cell, slot, cols, rtl);
    ++block_table_body::cells_relaid_in_place;
  }
  return true;
}

// A row's element children when they can stand in its slots one for one:
// as many as the slots, each shown as a table cell of one row and column.
bool cells_fit_slots(view* v, element* row, const table_row& tr, tool::array<element*>& out) {
  for (int i = 0; i < row->children.size(); ++i) {
    node* n = row->children[i];
    if (!n->is_element()) {
      if (!n->is_text() || !n->is_insignificant()) return false;
      continue;
    }
    element* c = static_cast<element*>(n);
    c->get_style(v);
    if (kw::display(used_style_of(v, c).layout().display) != kw::display::table_cell) return false;
    if (table_span_of(c, ATTR_ROWSPAN) != 1 || table_span_of(c, ATTR_COLSPAN) != 1) return false;
    if (out.size() == tr.cells.size()) return false;
    out.push(c);
  }
  return out.size() == tr.cells.size();
}

}  // namespace

bool block_table_body::relayout_cell_in_place(view* v, element* cell) {
  element* row = cell ? cell->layout_parent() : nullptr;
  block_table_body* b = nullptr;
  layout_data* d = nullptr;
  int r = -1, column = -1;
  if (!row || !row_takes_change(v, row, b, d, r)) return false;
  if (!b->get_cell_extent(cell, r, column) || r != row->flags.layout_index) return false;
  tool::array<table_cell_slot*> changed;
  for (table_cell_slot& s : d->rows[r].cells)
    if (s.el.ptr() == cell) changed.push(&s);
  return changed.size() == 1 && relayout_slots(v, b, d, r, changed);
}

bool block_table_body::relayout_row_cells_in_place(view* v, element* row) {
  block_table_body* b = nullptr;
  layout_data* d = nullptr;
  int r = -1;
  if (!row_takes_change(v, row, b, d, r)) return false;
  table_row& tr = d->rows[r];
  // The row's own style may have changed with its children: its cells
  // inherit from it and are all laid out again, and it must still take
  // its height from them in the flow.
  const style& rs = used_style_of(v, row);
  if (has_fixed_height(v, row) || style_code(rs.position) != 0) return false;
  tool::array<element*> now;
  if (!cells_fit_slots(v, row, tr, now)) return false;
  // Each child takes the slot of its place, set up as the grid sets up a
  // cell it adds; the old cells come back when the change reaches further.
  tool::array<tool::handle<element>> was;
  tool::array<table_cell_slot*> changed;
  for (int j = 0; j < now.size(); ++j) {
    table_cell_slot& s = tr.cells[j];
    was.push(s.el);
    // A cell that stays was restyled with its row: it is laid out anew too.
    element* c = now[j];
    c->drop_layout(v);
    c->flags.bits &= ~EF_LAYOUT_SET_UP;
    s.el = c;
    c->set_owner(row);
    c->flags.layout_index = j;
    c->ensure_layout(v);
    changed.push(&s);
  }
  if (!relayout_slots(v, b, d, r, changed)) {
    for (int j = 0; j < was.size(); ++j) tr.cells[j].el = was[j];
    return false;
  }
  // The row keeps its place and size in the section.
  const size client = b->client_rect(v).size();
  row->ensure_layout(v);
  row->set_position(d->inner_left(), tr.y);
  row->set_dim(size(client.x - d->inner_width_extra(), tr.height));
  if (row->ldata.ptr() != null_layout_data()) row->ldata->layout_dim = row->ldata->dim;
  return true;
}

}  // namespace html
