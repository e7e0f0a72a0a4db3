// The table section's measuring and its two layout passes: the columns'
// least and preferred widths and weights from the cells, the rows'
// heights, the sharing of the section's height among the rows, and the
// cells stretched over the rows and columns they span. A fixed TBODY's
// cheaper passes measure its first shown row alone.
#include <cstdint>

#include "engine/html/base/html_names.h"
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/layout/html_block_table_row.h"
#include "engine/html/layout/html_flex_distribution.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

using size = gool::geom::size_t<int>;

constexpr int border_collapse_collapse = 1;
constexpr int direction_rtl = 1;

bool collapses(view* v, element* e) {
  return style_code(used_style_of(v, e).border_collapse) == border_collapse_collapse;
}

bool holds_cell(const table_cell_slot& s) { return s.el && s.el.ptr() != block_table_body::spanned_cell(); }

using metrics = table_metrics;

int value_of(tool::int_v v) { return v.is_defined() ? v.val() : 0; }

// Each member raised to the triple's when larger, or set where undefined.
template <class T> void merge_metrics(T& into, const metrics& m) {
  if (m.min.is_defined() && (into.min.is_undefined() || m.min.val() > into.min.val())) into.min = m.min;
  if (m.max.is_defined() && (into.max.is_undefined() || m.max.val() > into.max.val())) into.max = m.max;
  if (m.weight.is_defined() && (into.weight.is_undefined() || m.weight.val() > into.weight.val()))
    into.weight = m.weight;
}

// What a spanning requirement finds in its tracks: each member from the
// last track where it is defined.
template <class T> metrics have_of(T* tracks, int first, int last) {
  metrics h;
  for (int i = first; i <= last; ++i) {
    if (tracks[i].min.is_defined()) h.min = tracks[i].min;
    if (tracks[i].max.is_defined()) h.max = tracks[i].max;
    if (tracks[i].weight.is_defined()) h.weight = tracks[i].weight;
  }
  return h;
}

// One deficit shared over the spanned tracks: each takes w × D / W of
// what is left (w its own weight) as its member when that is more than it
// has, while D and W last. 64-bit, held within 32 bits.
template <class T, class Member, class Weight>
void share_deficit(T* tracks, int first, int last, int64_t deficit, int64_t total, Member member, Weight weight_of) {
  for (int i = first; i <= last && deficit > 0 && total > 0; ++i) {
    const int64_t w = weight_of(tracks[i]);
    const int share = scaled_share(w, deficit, total);
    total -= w;
    // A share never lowers a track below what its own cells asked for.
    tool::int_v& m = member(tracks[i]);
    if (m.is_undefined() || m.val() < share) m = share;
    deficit -= share;
  }
}

// Raises the spanned tracks for a requirement `need` over n tracks.
template <class T> void raise_spanned(T* tracks, int first, int last, const metrics& need) {
  const int n = last - first + 1;
  const metrics have = have_of(tracks, first, last);
  const int64_t hmin = value_of(have.min), hmax = value_of(have.max), hweight = value_of(have.weight);
  auto min_of = [](T& t) -> tool::int_v& { return t.min; };
  auto max_of = [](T& t) -> tool::int_v& { return t.max; };
  auto weight_of = [](T& t) -> tool::int_v& { return t.weight; };
  auto by_both = [](const T& t) { return tool::max<int64_t>(1, int64_t(value_of(t.min)) + value_of(t.max)); };
  auto by_max = [](const T& t) { return tool::max<int64_t>(1, value_of(t.max)); };
  if (hmin < value_of(need.min))
    share_deficit(tracks, first, last, value_of(need.min) - hmin, tool::max<int64_t>(n, hmin + hmax), min_of, by_both);
  if (hmax < value_of(need.max))
    share_deficit(tracks, first, last, value_of(need.max) - hmax, tool::max<int64_t>(n, hmax), max_of, by_max);
  if (hweight < value_of(need.weight))
    share_deficit(tracks, first, last, value_of(need.weight) - hweight, tool::max<int64_t>(n, hmax), weight_of, by_max);
}

// The sum of the widths of columns first..last with the spacing between
// them.
int span_width(const tool::array<table_column>& cols, int first, int last, int hs) {
  int64_t w = 0;
  for (int j = first; j <= last && j < cols.size(); ++j) w += cols[j].width + hs;
  w -= hs;
  return int(w < 0 ? 0 : w > INT32_MAX ? INT32_MAX : w);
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
  return int(h > INT32_MAX ? INT32_MAX : h);
}

int cell_height_weight(view* v, element* c) {
  const length_v& h = used_style_of(v, c).height;
  return h.unit == unit_type::sp ? column_weight_of(h) : 0;
}

// A cell's least height and preferred height with its vertical edges.
metrics cell_height_metrics(view* v, element* c, bool collapse) {
  const int e = c->padding_border_height_for(v, collapse);
  metrics m;
  m.min = c->used_min_height(v, size()) + e;
  const int max_h = c->max_height_px(v);
  m.max = (max_h == INT32_MAX ? 0 : max_h) + e;
  if (m.max.val() < m.min.val()) m.max = m.min;
  m.weight = cell_height_weight(v, c);
  return m;
}

// The first row that is not skipped; the row count when every row is.
int first_shown_row(view* v, const tool::array<table_row>& rows) {
  for (int i = 0; i < rows.size(); ++i)
    if (!block_table_body::is_row_skipped(v, rows[i])) return i;
  return rows.size();
}

// The content height and the second cached height from the two totals.
void store_heights(html::layout_data& d, int64_t least, int64_t most) {
  auto held = [](int64_t x) { return int(x > INT32_MAX ? INT32_MAX : x < 0 ? 0 : x); };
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
  bool collapse = false;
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
  p.collapse = collapses(v, b);
  p.vs = block_table::border_spacing_y(v, b);
  return true;
}

// A cell placed in its row's coordinates (the row stands at the section's
// left inner edge and its top): at its first column's place, its last
// column's under right to left.
void place_in_row(view* v, element* c, const table_cell_slot& s, const tool::array<table_column>& cols, bool rtl,
                  const gool::geom::rect_t<int>& client_box, bool collapse) {
  const int col = rtl ? s.col_last : s.col_first;
  const int x = (col < cols.size() ? cols[col].x : 0) - client_box.left();
  c->set_pos(gool::geom::point_t<int>());
  c->set_cell_pos(v, gool::geom::point_t<int>(x, 0), collapse);
}

bool is_static_cell(view* v, element* c) {
  const style& cs = used_style_of(v, c);
  return style_code(cs.position) == 0 && !c->is_popup_element(v);
}

}  // namespace

void raise_spanned_columns(table_column* cols, int first, int last, const table_metrics& need) {
  raise_spanned(cols, first, last, need);
}
void raise_spanned_rows(table_row* rows, int first, int last, const table_metrics& need) {
  raise_spanned(rows, first, last, need);
}

bool block_table_body::is_row_skipped(view* v, const table_row& r) {
  element* e = r.row.ptr();
  if (!e) return true;
  return used_style_of(v, e).is_collapsed() || e->is_out_of_flow(v);
}

// --- columns ----------------------------------------------------------------------------------

void block_table_body::calc_intrinsic_widths(view* v) {
  get_style(v);
  layout_data* d = body_data();
  if (!TOOL_ASSERT(d && "ld->is_of_type<block_table_body::layout_data>()")) return;
  const int nc = d->column_count();
  int nr = d->rows.size();
  const int edges = d->inner_width_extra();
  if (nr == 0 || nc == 0) {
    d->dim_min.x = d->dim_max.x = edges;
    return;
  }
  ensure_subtree_styles(v);
  const bool collapse = collapses(v, this);
  const int hs = block_table::border_spacing_x(v, this);
  const int first = first_shown_row(v, d->rows);
  if (is_fixed_layout() && tag.val() == tag::T_TBODY) nr = tool::min(nr, first + 1);
  tool::array<table_column>& cols = *d->table_cols;
  const size base = d->dim;

  // Both passes walk the cells of the rows from the first shown one: a
  // spanning cell is counted only where it is also measured.
  auto each_cell = [&](auto&& visit) {
    for (int r = first; r < nr; ++r) {
      table_row& row = d->rows[r];
      if (row.cells.size() < nc) row.cells.size(nc);
      for (table_cell_slot& s : row.cells) {
        if (!holds_cell(s)) continue;
        TOOL_ASSERT(s.row_last >= s.row_first && "!cd.rows.empty()");
        TOOL_ASSERT(s.col_last >= s.col_first && "!cd.cols.empty()");
        element* c = s.el.ptr();
        if (used_style_of(v, c).is_collapsed()) continue;
        visit(s, c);
      }
    }
  };
  auto cell_metrics = [&](element* c) {
    const int e = c->padding_border_width_for(v, collapse);
    metrics m;
    m.min = min_width_bound(v, c) + e;
    m.max = max_width_bound(v, c) + e;
    m.weight = column_weight_of(used_style_of(v, c).width);
    return m;
  };
  int pending = 0;
  each_cell([&](table_cell_slot& s, element* c) {
    c->ensure_layout(v);
    c->measure_horizontal_edges(v, base);
    c->measure_vertical_edges(v, base);
    if (s.col_first >= cols.size()) return;
    if (s.column_span() == 1)
      merge_metrics(cols[s.col_first], cell_metrics(c));
    else
      ++pending;
  });
  if (pending)
    each_cell([&](table_cell_slot& s, element* c) {
      if (s.column_span() == 1 || pending == 0) return;
      --pending;
      const int last = tool::min(s.col_last, cols.size() - 1);
      const int n = last - s.col_first + 1;
      const int spacing = (n - 1) * hs;
      metrics need = cell_metrics(c);
      need.min = need.min.val() - spacing;
      need.max = need.max.val() - spacing;
      raise_spanned_columns(cols.head(), s.col_first, last, need);
    });
  int64_t least = int64_t(edges) + int64_t(nc - 1) * hs, most = least;
  for (const table_column& c : cols) {
    least += value_of(c.min);
    most += value_of(c.max);
  }
  auto held = [](int64_t x) { return int(x > INT32_MAX ? INT32_MAX : x < 0 ? 0 : x); };
  d->dim_min.x = held(least);
  d->dim_max.x = held(tool::max(least, most));
  d->valid = 1;
}

// --- the width pass ---------------------------------------------------------------------------

int block_table_body::layout_width(view* v, int w) {
  if (is_fixed_layout() && tag.val() == tag::T_TBODY) return layout_fixed_width(v, w);
  layout_data* d = body_data();
  if (!d) return 0;
  int kept = 0;
  if (width_kept(v, this, *d, w, kept)) return kept;
  const int nc = d->column_count(), nr = d->rows.size();
  if (nc == 0 || nr == 0) {
    d->dim_max.y = 0;
    d->dim_min.y = 0;
    return 0;
  }
  const bool collapse = collapses(v, this);
  const int hs = block_table::border_spacing_x(v, this);
  const int vs = block_table::border_spacing_y(v, this);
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
  for (table_row& r : d->rows) r.min = r.max = r.weight = tool::int_v();
  int pending = 0;
  each_cell([&](table_cell_slot& s, element* c) {
    c->measure_horizontal_edges(v, base);
    c->measure_vertical_edges(v, base);
    c->fit_width(v, span_width(cols, s.col_first, s.col_last, hs), collapse);
    if (style_code(used_style_of(v, c).position) != 0) c->register_positioned(v);
    if (s.row_span() == 1)
      merge_metrics(d->rows[s.row_first], cell_height_metrics(v, c, collapse));
    else
      ++pending;
  });
  if (pending)
    each_cell([&](table_cell_slot& s, element* c) {
      if (s.row_span() == 1 || pending == 0) return;
      --pending;
      const int last = tool::min(s.row_last, nr - 1);
      int shown = 0;
      for (int i = s.row_first; i <= last; ++i) shown += is_row_skipped(v, d->rows[i]) ? 0 : 1;
      const int spacing = (shown > 0 ? shown - 1 : 0) * vs;
      metrics need = cell_height_metrics(v, c, collapse);
      need.min = need.min.val() - spacing;
      need.max = need.max.val() - spacing;
      raise_spanned_rows(d->rows.head(), s.row_first, last, need);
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
  layout_height(v, d->dim_min.y.val());
  return d->dim_min.y.val();
}

// --- the height pass --------------------------------------------------------------------------

int block_table_body::layout_height(view* v, int h) {
  if (is_fixed_layout() && tag.val() == tag::T_TBODY) return layout_fixed_height(v, h);
  height_pass p;
  if (!begin_height(v, this, h, p)) return p.d ? p.d->dim.x : 0;
  layout_data* d = p.d;
  const gool::geom::rect_t<int>& client_box = p.client_box;
  const size client = p.client;
  const int nr = p.nr, vs = p.vs;
  const bool collapse = p.collapse;

  // The height shared among the rows that take space, by their weights.
  flex_distribution fd(nr);
  const int weight_limit = INT32_MAX / (nr + 1);
  int shown = 0;
  for (const table_row& r : d->rows) {
    if (is_row_skipped(v, r)) {
      fd.add(0, tool::int_v(), 0);
      continue;
    }
    ++shown;
    const int weight = value_of(r.weight);
    fd.add(value_of(r.min), tool::int_v(), weight > weight_limit ? weight_limit : weight);
  }
  const int64_t available = int64_t(tool::max(value_of(d->dim_min.y), client.y)) - d->inner_height() -
                            int64_t(shown > 0 ? shown - 1 : 0) * vs;
  fd.distribute(int(available < 0 ? 0 : available > INT32_MAX ? INT32_MAX : available), true);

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
    r.height = fd.value_at(i);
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
        c->fit_height(v, hh, collapse);
        place_in_row(v, c, s, cols, rtl, client_box, collapse);
      }
    }
    if (element* row = r.row.ptr()) {
      row->ensure_layout(v);
      row->set_position(x0, r.y);
      row->set_dim(size(client.x - d->inner_width_extra(), r.span_height));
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
  const bool collapse = collapses(v, this);
  const int hs = block_table::border_spacing_x(v, this);
  const int vs = block_table::border_spacing_y(v, this);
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
    c->measure_horizontal_edges(v, base);
    c->measure_vertical_edges(v, base);
    c->fit_width(v, span_width(cols, s.col_first, s.col_last, hs), collapse);
    merge_metrics(d->rows[s.row_first], cell_height_metrics(v, c, collapse));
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
      c->measure_horizontal_edges(v, r.row->dim());
      c->measure_vertical_edges(v, r.row->dim());
      c->fit_width(v, span_width(cols, s.col_first, s.col_last, hs), collapse);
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
  const gool::geom::rect_t<int>& client_box = p.client_box;
  const size client = p.client;
  const int nr = p.nr, vs = p.vs;
  const bool collapse = p.collapse;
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
      c->store_outer_height(v, hh, collapse);
      place_in_row(v, c, s, cols, rtl, client_box, collapse);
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

}  // namespace html
