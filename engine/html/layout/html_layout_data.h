// html::layout_data: the layout record of an element, as the element holds
// it. Every element starts with the shared "none" record; the layout
// services replace it with a record of the element's own when the element
// gets a layout, and fill it while they lay the element out.
//
// All sizes are device pixels in signed 32-bit integers, except the border
// widths and the painted box, which are 16-bit. Undefined sizes are int_v
// holding 0x80000000.
//
// The frame around the dimension box is split in two by the box sizing:
// what lies outside it (`outer_border`, `outer_padding`) and what is folded
// into it (`inner_border`, `inner_padding`). `offset_x` / `offset_y` is the
// outside frame on the left / top (the dimension box's offset from the
// border box's corner), `outer_right_inset` / `outer_bottom_inset` the
// outside frame on the right / bottom, and `inner_width_extra` /
// `inner_height` the folded frame, the least size the dimension box can
// have.
//
// The record is valid while every intrinsic size is known and the size it
// was laid out for is the size the element's listeners last heard of.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/layout/html_trans_ctx.h"
#include "engine/html/layout/html_z_ctx.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

class element;
class view;

// Two undefined-able integers, x and y.
struct int_v_pair {
  tool::int_v x;
  tool::int_v y;
};

// Four frame widths, left, top, right, bottom.
template <class T> struct frame4 { T left = 0, top = 0, right = 0, bottom = 0; };

// The two shares of a collapsed border, n - n / 2 and n / 2 (truncating
// toward zero): they always add up to n.
inline int half_up(int n) { return n - n / 2; }
inline int half_down(int n) { return n / 2; }

// Border widths live in 16-bit fields: a width beyond their range is held
// at the range's end rather than wrapping into a negative width.
inline int16_t border16(int w) { return int16_t(w < INT16_MIN ? INT16_MIN : w > INT16_MAX ? INT16_MAX : w); }

// Page numbers live in 16-bit fields where 0 means "on no page": a page
// beyond their range is held at 65535 rather than wrapping to 0, and a
// number below 1 is 0.
inline uint16_t page16(int n) { return uint16_t(n < 1 ? 0 : n > 65535 ? 65535 : n); }

// The union of two vertical ranges as pagination gathers them: an empty
// range becomes the other one; an empty other one changes nothing.
inline void range_union(gool::geom::range_t<int>& into, gool::geom::range_t<int> r) {
  if (into.empty())
    into = r;
  else if (!r.empty()) {
    if (r.start < into.start) into.start = r.start;
    if (r.end > into.end) into.end = r.end;
  }
}

// The ten declared upper bounds of one axis's edges that the edge
// measurement answers (undefined where a length has none): 0 first margin,
// 1 second margin, 2 / 3 outer first / second border, 4 / 5 inner first /
// second border, 6 / 7 outer first / second padding, 8 / 9 inner first /
// second padding; "first" is left or top, "second" right or bottom.
struct edge_maxima {
  enum : int {
    MARGIN_1 = 0,
    MARGIN_2,
    OUTER_BORDER_1,
    OUTER_BORDER_2,
    INNER_BORDER_1,
    INNER_BORDER_2,
    OUTER_PADDING_1,
    OUTER_PADDING_2,
    INNER_PADDING_1,
    INNER_PADDING_2,
    COUNT
  };
  tool::int_v at[COUNT];
};

// What one layout pass measured of an element's vertical edges with a
// plain style (layout_values::PLAIN_VERTICAL), kept so that the margin
// walks, which measure every box of a run of empty boxes several times a
// pass, measure each once. It is the answer only while the pass
// generation and the packed values' serial are the ones it was taken
// under (the view's resolution and pixel mode stay the same through a
// pass, and a plain style's pixels depend on nothing else); the record's
// own edges may have been overwritten since (a flow
// stores its gaps into its children's margins), so a kept measurement is
// written back rather than trusted in place.
//
// Invariants: `have` is 0 unless `generation` is non-zero; a bit of
// `have` stands only for the key beside it. Cost: 56 bytes a record;
// a test of two 64-bit words a use. Misuse: kept() with a key of 0 keeps
// nothing (outside a pass nothing may be kept).
class layout_data;

struct vertical_edge_memo {
  enum : uint8_t {
    EDGES = 0x1,       // the fields below are the measurement's
    BOX_PASSES = 0x2,  // `box_passes` holds the box's own emptiness test
  };
  uint64_t generation = 0;
  uint64_t serial = 0;
  int32_t margin_top = 0, margin_bottom = 0;
  int32_t outer_padding_top = 0, outer_padding_bottom = 0;
  int32_t inner_padding_top = 0, inner_padding_bottom = 0;
  int16_t outer_border_top = 0, outer_border_bottom = 0;
  int16_t inner_border_top = 0, inner_border_bottom = 0;
  int8_t margin_top_fraction = 0, margin_bottom_fraction = 0;
  int8_t outer_top_fraction = 0, outer_bottom_fraction = 0;
  uint8_t have = 0;
  // Whether the box itself lets margins through (its style's part of
  // block::margins_pass_through; its content is tested each time).
  bool box_passes = false;

  // Holds `what` for the key.
  bool holds(uint64_t gen, uint64_t ser, uint8_t what) const {
    return gen != 0 && generation == gen && serial == ser && (have & what);
  }
  // Every field the vertical measurement writes, into the memo and back.
  inline void keep(const layout_data& d);
  inline void write_back(layout_data& d) const;
  // Takes the key, forgetting what was kept under another; false (nothing
  // to keep) outside a pass.
  bool keep_under(uint64_t gen, uint64_t ser) {
    if (gen == 0) return false;
    if (generation != gen || serial != ser) {
      generation = gen;
      serial = ser;
      have = 0;
    }
    return true;
  }
};

class layout_data : public tool::resource {
  TOOL_CLASS_ID("layout_data", tool::resource)

 public:
  layout_data() = default;
  ~layout_data() override = default;

  // The element lets go of the record (it is destroyed, or a new layout
  // object replaces its record): the record drops what it holds for it.
  virtual void on_element_release(element* e) {}
  // Makes the record stale in place: its content not built, no intrinsic
  // sizes, no cached list. The positions and sizes stay.
  virtual void reset();
  // Forgets the four intrinsic sizes.
  virtual void reset_intrinsics();
  // All four intrinsic sizes known and the last layout size taken over by
  // the size notification.
  virtual bool is_valid() const;
  // A plain record takes no children: reports and refuses.
  virtual void add_child(view* v, element* parent, element* child);
  // The layout neighbours of a child; a plain record answers the child's
  // element siblings.
  virtual element* next_child(element* child) const;
  virtual element* prev_child(element* child) const;

  // --- edge sums ----------------------------------------------------------------------
  // The box (pos, dim) is the rectangle of the declared size: the outer
  // parts and the margins lie around it, the inner parts inside it.
  int outer_left() const { return margin.left + outer_border.left + outer_padding.left; }
  int outer_right() const { return margin.right + outer_border.right + outer_padding.right; }
  int outer_top() const { return margin.top + outer_border.top + outer_padding.top; }
  int outer_bottom() const { return margin.bottom + outer_border.bottom + outer_padding.bottom; }
  int offset_x() const { return outer_border.left + outer_padding.left; }
  int offset_y() const { return outer_border.top + outer_padding.top; }
  int outer_right_inset() const { return outer_border.right + outer_padding.right; }
  int outer_bottom_inset() const { return outer_border.bottom + outer_padding.bottom; }
  int inner_left() const { return inner_border.left + inner_padding.left; }
  int inner_right() const { return inner_border.right + inner_padding.right; }
  int inner_top() const { return inner_border.top + inner_padding.top; }
  int inner_bottom() const { return inner_border.bottom + inner_padding.bottom; }
  // The border box of a box whose origin is at `at`.
  gool::geom::rect_t<int> border_box_at(gool::geom::point_t<int> at) const {
    return gool::geom::rect_t<int>(at.x - offset_x(), at.y - offset_y(), at.x + dim.x + outer_right_inset(),
                                   at.y + dim.y + outer_bottom_inset());
  }
  // The padding box in the dimension box's coordinates: the paddings left
  // outside added, the borders folded in taken away. The scrollbars stand
  // along its far edges, between the paddings and the border, whichever
  // box the sizing gives the dimension.
  gool::geom::rect_t<int> padding_box() const {
    return gool::geom::rect_t<int>(inner_border.left - outer_padding.left, inner_border.top - outer_padding.top,
                                   dim.x - inner_border.right + outer_padding.right,
                                   dim.y - inner_border.bottom + outer_padding.bottom);
  }
  int inner_width_extra() const { return inner_left() + inner_right(); }
  int inner_height() const { return inner_top() + inner_bottom(); }
  // The stacking context's list of an element that has one (html_z_ctx.h),
  // in the record of the parts few elements have: the readers and the
  // removals below answer for an empty list without making the record;
  // zctx() makes it.
  bool zctx_empty() const { return !parts || parts->zctx.is_empty(); }
  bool zctx_has_items() const { return !zctx_empty(); }
  bool zctx_contains(const element* e) const { return parts && parts->zctx.contains(e); }
  void zctx_remove(element* e, element* owner) {
    if (parts) parts->zctx.remove(e, owner);
  }
  void zctx_clear() {
    if (parts) parts->zctx.clear();
  }
  void zctx_invalidate() {
    if (parts) parts->zctx.invalidate();
  }
  z_ctx& zctx() { return kept_parts().zctx; }
  // The floats context of a formatting root that has met a float, in the
  // same record: null without one.
  floats_ctx* floats() const { return parts ? parts->floats.ptr() : nullptr; }
  void set_floats(floats_ctx* f) {
    if (f || parts) kept_parts().floats = f;
  }

  // --- fields -----------------------------------------------------------------------
  // The size and the outer edges (margins, outer borders and paddings) of
  // a listed float are written inside the element's sizing and measuring
  // operations only (set_width, set_height, set_dim, the edge measurement,
  // the flows' "*" shares): the floats contexts keep its margin box and
  // take it again when one of those changed it (float_box_watch).
  gool::geom::size_t<int> dim;
  // Written through the element's position setters only (element::set_pos
  // and its kin): the floats contexts keep boxes that they must drop
  // when a box carrying a float moves.
  gool::geom::point_t<int> pos;
  // The content's offset inside the box: the layout children are shifted
  // by it when mapped into this element's coordinates.
  gool::geom::point_t<int> scroll_pos;
  // x: min-content width; y: content height for the width in layout_dim.
  int_v_pair dim_min;
  // x: max-content width; y: max-content height.
  int_v_pair dim_max;
  // What the laid-out content (children and floats) reaches; the content
  // extent is the larger of it and dim_min on each axis.
  int_v_pair extent;
  // From the top of the content box.
  tool::int_v baseline;
  // The client area (inside borders, paddings and scrollbars) at the last
  // layout; the cached content height in dim_min is keyed by its width.
  gool::geom::size_t<int> layout_dim;
  // What size-change observers last heard of.
  gool::geom::size_t<int> notified_dim;
  // Border widths are 16-bit: the edge measurement clamps into them.
  frame4<int16_t> outer_border;
  frame4<int16_t> inner_border;
  frame4<int32_t> outer_padding;
  frame4<int32_t> inner_padding;
  frame4<int32_t> margin;
  // What painting keeps for the element: the bitmap of a cached content
  // layer ("layer: force") and a list item's marker (html::list_marker),
  // both dropped by reset; the box of the foreground image as painted
  // (read by the list markers; zero until painted); the transform of an
  // element whose style has one. Few elements have any of them, the floats
  // context or a stacking list, so all share one record made when the first
  // is kept: reading answers null (a zero box) without it.
  tool::resource* layer_cache() const { return parts ? parts->layer.ptr() : nullptr; }
  tool::resource* list_marker() const { return parts ? parts->marker.ptr() : nullptr; }
  void keep_layer_cache(tool::resource* r) { kept_parts().layer = r; }
  void drop_layer_cache() {
    if (parts) parts->layer = nullptr;
  }
  void keep_list_marker(tool::resource* r) { kept_parts().marker = r; }
  frame4<int16_t> fore_box() const { return parts ? parts->fore_box : frame4<int16_t>(); }
  void set_fore_box(const frame4<int16_t>& box) { kept_parts().fore_box = box; }
  // The transform record, made on the first call.
  trans_ctx& transform() {
    rare_parts& p = kept_parts();
    if (!p.transform) p.transform = new trans_ctx();
    return *p.transform;
  }
  // The scroll state (html_scroll_ctx.h: the scrolled position, the
  // position shown, the scrollbars) of an element that was scrolled or got
  // a scrollbar, in the same record: sb() reads the unscrolled state
  // without making it; kept_sb() makes it, for the writers.
  const scroll_ctx& sb() const { return parts ? parts->sb : unscrolled(); }
  scroll_ctx& kept_sb() { return kept_parts().sb; }
  // The content (layout children, or a text block's flow) is built.
  uint8_t valid = 0;
  // A text flow is building or laying out its content.
  uint8_t is_initializing = 0;
  // A width pass (element::set_width) has given the record its size; a
  // reset keeps it with the size. Without it the size is not one a layout
  // chose (a record made since the parent's last pass, or a size set by
  // hand).
  uint8_t sized = 0;
  // The exact content height and vertical margins lie this many 64ths
  // beyond dim_min.y and margin.top / margin.bottom (html_fine_pixels.h),
  // and the exact border and padding outside the declared size this many
  // beyond the whole ones above and below it (outer_border + outer_padding,
  // each fraction within [-32, 31], so their sum within [-64, 62]): the
  // height from the flow that measured the content (0 for flows that keep
  // whole pixels), the edges from the edge measurement.
  int8_t height_fraction = 0;
  int8_t margin_top_fraction = 0;
  int8_t margin_bottom_fraction = 0;
  int8_t outer_top_fraction = 0;
  int8_t outer_bottom_fraction = 0;
  // The box's exact top lies this many 64ths beyond pos.y, as the block
  // flow that placed it last measured it; its own content is laid out
  // from there, so that its children's edges are rounded from their exact
  // places in the document rather than from the rounded top. The flow
  // drops the content height kept in dim_min.y whenever it changes this.
  int8_t top_fraction = 0;
  // A float's exact top lies this many 64ths beyond pos.y, as its
  // formatting context placed it (its margin box's exact top plus its
  // exact top margin, border and padding, rounded once); its exact bottom
  // edge is measured from there. Its content is laid out from pos.y.
  int8_t float_top_fraction = 0;
  // First and last printed page that shows the element; 0 when none.
  uint16_t first_page = 0;
  uint16_t last_page = 0;
  // The vertical edges as the running layout pass measured them.
  vertical_edge_memo vertical_memo;

 private:
  struct rare_parts : tool::resource {
    tool::handle<tool::resource> layer;
    tool::handle<tool::resource> marker;
    frame4<int16_t> fore_box;
    tool::handle<trans_ctx> transform;
    tool::handle<floats_ctx> floats;
    z_ctx zctx;
    scroll_ctx sb;
  };
  // The state of an element never scrolled: both positions zero, no
  // scrollbar.
  static const scroll_ctx& unscrolled();
  rare_parts& kept_parts() {
    if (!parts) parts = new rare_parts;
    return *parts;
  }
  tool::handle<rare_parts> parts;
};

inline void vertical_edge_memo::keep(const layout_data& d) {
  vertical_edge_memo& m = *this;
  m.margin_top = d.margin.top;
  m.margin_bottom = d.margin.bottom;
  m.margin_top_fraction = d.margin_top_fraction;
  m.margin_bottom_fraction = d.margin_bottom_fraction;
  m.outer_top_fraction = d.outer_top_fraction;
  m.outer_bottom_fraction = d.outer_bottom_fraction;
  m.outer_padding_top = d.outer_padding.top;
  m.outer_padding_bottom = d.outer_padding.bottom;
  m.inner_padding_top = d.inner_padding.top;
  m.inner_padding_bottom = d.inner_padding.bottom;
  m.outer_border_top = d.outer_border.top;
  m.outer_border_bottom = d.outer_border.bottom;
  m.inner_border_top = d.inner_border.top;
  m.inner_border_bottom = d.inner_border.bottom;
}

inline void vertical_edge_memo::write_back(layout_data& d) const {
  const vertical_edge_memo& m = *this;
  d.margin.top = m.margin_top;
  d.margin.bottom = m.margin_bottom;
  d.margin_top_fraction = m.margin_top_fraction;
  d.margin_bottom_fraction = m.margin_bottom_fraction;
  d.outer_top_fraction = m.outer_top_fraction;
  d.outer_bottom_fraction = m.outer_bottom_fraction;
  d.outer_padding.top = m.outer_padding_top;
  d.outer_padding.bottom = m.outer_padding_bottom;
  d.inner_padding.top = m.inner_padding_top;
  d.inner_padding.bottom = m.inner_padding_bottom;
  d.outer_border.top = m.outer_border_top;
  d.outer_border.bottom = m.outer_border_bottom;
  d.inner_border.top = m.inner_border_top;
  d.inner_border.bottom = m.inner_border_bottom;
}

// Holds a record's is_initializing set for a scope, putting the previous
// value back on every exit: the record counts as busy meanwhile.
struct initializing_scope {
  layout_data& d;
  uint8_t was;
  explicit initializing_scope(layout_data& l) : d(l), was(l.is_initializing) { d.is_initializing = 1; }
  ~initializing_scope() { d.is_initializing = was; }
  initializing_scope(const initializing_scope&) = delete;
  initializing_scope& operator=(const initializing_scope&) = delete;
};

}  // namespace html
