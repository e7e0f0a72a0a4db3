#include "engine/html/layout/html_block_table.h"

#include <cstdint>

#include "engine/html/base/html_debug.h"
#include "engine/html/base/html_names.h"
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/layout/html_flex_distribution.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_debug_output.h"

namespace html {

namespace {

constexpr int border_collapse_collapse = 1;
constexpr int direction_ltr = 0;
constexpr int direction_rtl = 1;

bool collapses(const style& s) { return style_code(s.border_collapse) == border_collapse_collapse; }

// A diagnostic about the document's content on the view's debug output
// (the host's without a view).
void table_warning(view* v, const tool::string& text) {
  if (v)
    v->output_utf8(DEBUG_MARKUP, 1, text.chars());
  else
    tool::debug_output_printf(DEBUG_MARKUP, 1, "%s", text.c_str());
}

int tag_of(const element* e) { return e->tag.val(); }

// The sum of a child's edges on one side, with a scrollbar reserved there.
int side_edges(view* v, element* c, bool left) {
  const html::layout_data& d = *c->ldata;
  int e = left ? d.margin.left + d.outer_border.left + d.inner_border.left + d.outer_padding.left + d.inner_padding.left
               : d.margin.right + d.outer_border.right + d.inner_border.right + d.outer_padding.right +
                     d.inner_padding.right;
  const style& cs = used_style_of(v, c);
  constexpr int overflow_scroll = 2;
  const bool rtl = style_code(cs.direction) == direction_rtl;
  if (style_code(cs.overflow_y) == overflow_scroll && left == rtl) e += c->ldata->sb().v_bar_width(v, c);
  return e;
}

}  // namespace

int scaled_share(int64_t a, int64_t b, int64_t c, int limit) {
  if (c <= 0) return 0;
  // a and b come from 32-bit values: their product fits in 64 bits.
  const int64_t r = a * b / c;
  if (r < 0) return 0;
  return r > limit ? limit : int(r);
}

int column_weight_of(const length_v& l) {
  if (l.unit == unit_type::sp) return l.value > 0 ? int(l.value > INT32_MAX ? INT32_MAX : l.value) : 0;
  if (l.unit == unit_type::pr) {
    // Thousandths of a percent: whole percent × 10.
    const int64_t whole = int64_t(l.value) / 1000;
    return whole > 0 ? scaled_share(whole, 10, 1) : 0;
  }
  return 0;
}

bool is_table_section(view* v, element* e) {
  if (!e) return false;
  const layout_values& s = used_style_of(v, e).layout();
  return kw::display(s.display) == kw::display::table_row_group || s.flow == flow_table_body;
}

bool is_table_row_element(view* v, element* e) {
  if (!e) return false;
  const layout_values& s = used_style_of(v, e).layout();
  return kw::display(s.display) == kw::display::table_row || s.flow == flow_table_row;
}

// --- setup and the record ---------------------------------------------------------------------

element* block_table::setup(element* e) { return setup_layout<block_table, flow_table, block_table::layout_data>(e); }

element* block_table_fixed::setup(element* e) {
  return setup_layout<block_table_fixed, flow_table_fixed, block_table::layout_data>(e);
}

block_table::layout_data* block_table::table_data() const {
  html::layout_data* d = ldata.ptr();
  return d && d->is_of_type(layout_data::class_id()) ? static_cast<layout_data*>(d) : nullptr;
}

void block_table::layout_data::release_sections() {
  for (const tool::handle<element>& c : children) {
    if (!c->is_table_body()) continue;
    block_table_body::layout_data* d = static_cast<block_table_body*>(c.ptr())->body_data();
    if (d && d->table_cols == &cols) d->table_cols = nullptr;
  }
}

block_table::layout_data::~layout_data() { release_sections(); }

void block_table::layout_data::reset() {
  release_sections();
  block::layout_data::reset();
  cols.clear();
  edge_left = edge_right = 0;
}

void block_table::layout_data::reset_intrinsics() {
  html::layout_data::reset_intrinsics();
  for (int i = cols.size() - 1; i >= 0; --i) cols[i].reset();
  for (const tool::handle<element>& c : children) c->reset_intrinsics();
}

void block_table::layout_data::add_child(view* v, element* parent, element* child) {
  child->get_style(v);
  if (is_table_section(v, child)) {
    const int t = tag_of(child);
    if (t == tag::T_THEAD || t == tag::T_TFOOT) {
      insert_child(v, parent, child, children.size());
    } else if (t == tag::T_TBODY) {
      // After the last child that is not a footer.
      int at = children.size();
      for (int i = children.size() - 1; i >= 0; --i)
        if (tag_of(children[i].ptr()) != tag::T_TFOOT) {
          at = i + 1;
          break;
        }
      insert_child(v, parent, child, at);
    }
    // A row group of any other tag takes no part in the layout.
    return;
  }
  if (is_table_row_element(v, child)) {
    element* body = children.size() ? children.last().ptr() : nullptr;
    if (!body || !body->is_table_body()) {
      tool::handle<element> made = create_element(tag_id(tag::T_TBODY));
      made->flags.bits |= EF_IS_SYNTHETIC;
      made->parent = parent;
      block::layout_data::add_child(v, parent, made);
      body = block_table_body::setup(made);
      body->flags.bits |= EF_HAS_LAYOUT;
    }
    child->set_owner(body);
    body->ldata->add_child(v, body, child);
    reset_intrinsics();
    return;
  }
  if (tag_of(child) != tag::T_CAPTION)
    table_warning(
        v, tool::string::format("<%s> element is not expected in <table>\n", tag::symbol_name(child->tag).c_str()));
  block::layout_data::add_child(v, parent, child);
}

void block_table::layout_data::insert_child(view* v, element* parent, element* child, int at) {
  if (at < children.size())
    children.insert(at, child);
  else
    at = children.push(child);
  if (!child->parent.ptr()) {
    TOOL_ASSERT(parent && "el->parent");
    child->parent = parent;
    note_float_geometry_change();
  }
  child->set_owner(parent);
  for (int i = at; i < children.size(); ++i) children[i]->flags.layout_index = i;
  child->get_style(v);
  child->ensure_layout(v);
  reset_intrinsics();
}

// --- dropping and invalidating ----------------------------------------------------------------

void block_table::reset_columns() {
  if (layout_data* d = table_data())
    for (int i = d->cols.size() - 1; i >= 0; --i) d->cols[i].reset();
}

void block_table::drop_layout(view* v) {
  tool::array<tool::handle<element>> kids;
  collect_children_with_pseudo(kids);
  for (const tool::handle<element>& c : kids) c->drop_layout(v);
  reset_columns();
  element::drop_layout(v);
}

void block_table::invalidate_measure(view* v) {
  if (!has_valid_layout()) return;
  tool::array<tool::handle<element>> kids;
  collect_children_with_pseudo(kids);
  for (const tool::handle<element>& c : kids) c->drop_layout(v);
  reset_columns();
  element::invalidate_measure(v);
}

// --- edges ------------------------------------------------------------------------------------

edge_maxima block_table::measure_horizontal_edges(view* v, gool::geom::size_t<int> container) {
  const edge_maxima m = element::measure_horizontal_edges(v, container);
  if (ldata.ptr() != null_layout_data() && collapses(used_style_of(v, this))) {
    ldata->outer_padding.left = -half_down(ldata->outer_border.left);
    ldata->outer_padding.right = -half_up(ldata->outer_border.right);
  }
  return m;
}

edge_maxima block_table::measure_vertical_edges(view* v, gool::geom::size_t<int> container) {
  const edge_maxima m = element::measure_vertical_edges(v, container);
  if (ldata.ptr() != null_layout_data() && collapses(used_style_of(v, this))) {
    ldata->outer_padding.top = -half_down(ldata->outer_border.top);
    ldata->outer_padding.bottom = -half_up(ldata->outer_border.bottom);
  }
  return m;
}

int block_table::border_spacing_x(view* v, element* e) {
  const style& s = used_style_of(v, e);
  if (collapses(s) || !s.border_spacing_x.is_defined()) return 0;
  return pixel_width(v, e, s.border_spacing_x, gool::geom::size_t<int>());
}

int block_table::border_spacing_y(view* v, element* e) {
  const style& s = used_style_of(v, e);
  if (collapses(s) || !s.border_spacing_y.is_defined()) return 0;
  // Through the horizontal conversion, as the x spacing.
  return pixel_width(v, e, s.border_spacing_y, gool::geom::size_t<int>());
}

// --- intrinsic widths and the columns ---------------------------------------------------------

void block_table::calc_intrinsic_widths(view* v) {
  layout_data* d = table_data();
  if (!d) return;
  ensure_layout_deep(v);
  block::calc_intrinsic_widths(v);
  int left = 0, right = 0, least = 0, most = 0;
  tool::array<tool::handle<element>> kids;
  collect_children_with_pseudo(kids);
  for (const tool::handle<element>& h : kids) {
    element* c = h.ptr();
    if (!c->ldata || c->ldata.ptr() == null_layout_data()) continue;
    left = tool::max(left, side_edges(v, c, true));
    right = tool::max(right, side_edges(v, c, false));
    least = tool::max(least, c->min_content_width(v));
    most = tool::max(most, c->max_content_width(v));
  }
  d->edge_left = left;
  d->edge_right = right;
  d->dim_min.x = tool::max(d->dim_min.x.val(), least);
  d->dim_max.x = tool::max(d->dim_max.x.val(), most);
}

void block_table::before_layout(view* v, int w) {
  layout_data* d = table_data();
  if (!d) return;
  const gool::geom::rect_t<int> client = client_rect(v);
  if (d->dim_min.x.is_undefined()) calc_intrinsic_widths(v);
  const int n = d->cols.size();
  if (n == 0) return;
  const style& s = used_style_of(v, this);
  const bool from_max = s.width.is_keyword(LK_AUTO) && d->dim_max.x.is_defined() && w >= d->dim_max.x.val();
  const int spacing = border_spacing_x(v, this);
  auto max_sum = [d]() {
    int64_t t = 0;
    for (const table_column& c : d->cols) t += c.max.is_defined() && c.max.val() > 0 ? c.max.val() : 0;
    return t;
  };
  int64_t total = max_sum();
  if (total == 0) {
    calc_intrinsic_widths(v);
    total = max_sum();
    if (total == 0) total = 1;
  }
  // Every weight below this keeps the distribution's sum within 32 bits.
  const int weight_limit = INT32_MAX / (n + 1);
  flex_distribution fd(n);
  const bool fixed = is_fixed_layout();
  for (table_column& c : d->cols) {
    c.width = c.x = 0;
    const int mn = c.min.is_defined() ? c.min.val() : 0;
    const int mx = c.max.is_defined() ? c.max.val() : 0;
    const int weight = c.weight.is_defined() ? c.weight.val() : 0;
    if (fixed) {
      fd.add(mn, tool::int_v(), weight > weight_limit ? weight_limit : weight);
    } else {
      const int flex =
          weight != 0 ? scaled_share(weight, 100, 1, weight_limit) : scaled_share(mx, 100, total, weight_limit);
      fd.add(from_max ? mx : mn, tool::int_v(), flex);
    }
  }
  // The min-content width holds the table's inner border and padding; the
  // content width of the pass does not.
  const int least = d->dim_min.x.val() - d->inner_width_extra();
  const int64_t available =
      int64_t(tool::max(least, d->layout_dim.x)) - int64_t(n - 1) * spacing - d->edge_left - d->edge_right;
  fd.distribute(int(available < INT32_MIN ? INT32_MIN : available > INT32_MAX ? INT32_MAX : available), false);
  const int dir = style_code(s.direction);
  if (dir == direction_ltr) {
    int x = 0;
    for (int i = 0; i < n; ++i) {
      table_column& c = d->cols[i];
      c.x = x;
      c.width = fd.value_at(i);
      x += c.width + spacing;
    }
  } else if (dir == direction_rtl) {
    int x = client.width();
    for (int i = 0; i < n; ++i) {
      table_column& c = d->cols[i];
      c.width = fd.value_at(i);
      x -= c.width;
      c.x = x;
      x -= spacing;
    }
  }
}

// --- hit testing ------------------------------------------------------------------------------

element* block_table::find_element_at(view* v, gool::geom::point_t<int> at, hit_mode mode, hit_flag flag) {
  return element::find_element_at(v, at, mode, flag);
}

bookmark block_table::position_at(view* v, gool::geom::point_t<int> at, bool exact) {
  const gool::geom::rect_t<int> r = place_rect(v, SPACE_OWN);
  if (r.width() > 2) {
    if (at.x <= r.left()) at.x = r.left() + 1;
    if (at.x >= r.right()) at.x = r.right() - 1;
  }
  return block::position_at(v, at, exact);
}

}  // namespace html
