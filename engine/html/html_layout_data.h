// html::layout_data: the layout record of an element, as the element holds
// it. Every element starts with the shared "none" record; the layout
// services replace it with a record of the element's own when the element
// gets a layout, and fill it while they lay the element out.
//
// All sizes are device pixels in signed 32-bit integers, except the border
// widths and the icon box, which are 16-bit. Undefined sizes are int_v
// holding 0x80000000.
//
// The frame around the dimension box is split in two: what lies outside it
// (`border_out`, `padding_out`) and what the box sizing folds into it
// (`border_in`, `padding_in`). `offset_x` / `offset_y` is the outside frame
// on the left / top (the dimension box's offset from the border box's
// corner), `far_x` / `far_y` the outside frame on the right / bottom, and
// `inner_width` / `inner_height` the folded frame, the least size the
// dimension box can have.
//
// The record is valid while every intrinsic size is known and the size it
// was laid out for is the size the element's listeners last heard of.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/html/html_floats_ctx.h"
#include "engine/html/html_scroll_ctx.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

class element;
class view;

// The list of z-ordered descendants painting keeps for an element.
class z_ctx_list : public tool::resource {
 public:
  tool::array<tool::weak_handle<element>> items;
};

// Two undefined-able integers, x and y.
struct int_v_pair {
  tool::int_v x;
  tool::int_v y;
};

// Four frame widths, left, top, right, bottom.
template <class T> struct frame4 {
  T left = 0, top = 0, right = 0, bottom = 0;
};

// The z-ordered (positioned) descendants an element paints. The list
// itself belongs to painting; the record only knows whether it has one and
// whether it must be rebuilt.
struct z_ctx {
  tool::handle<z_ctx_list> list;
  bool stale = false;
  // No list, or a list with nothing in it.
  bool is_empty() const;
  // Rebuilt before its next use.
  void mark_stale() { stale = true; }
  // Lets go of the list.
  void clear();
};

// The two shares of a collapsed border, n - n / 2 and n / 2 (truncating
// toward zero): they always add up to n.
inline int half_up(int n) { return n - n / 2; }
inline int half_down(int n) { return n / 2; }

class layout_data : public tool::resource {
 public:
  layout_data() = default;
  ~layout_data() override = default;
  tool::slice<char> class_name() const override { return tool::make_slice("layout_data"); }

  // The element lets go of the record (it is destroyed, or a new layout
  // object replaces its record): the record drops what it holds for it.
  virtual void on_element_release(element* e) {}
  // Makes the record stale in place: not initialized, no intrinsic sizes,
  // no cached list. The positions and sizes stay.
  virtual void reset();
  // Forgets the four intrinsic sizes.
  virtual void reset_intrinsics();
  // All four intrinsic sizes known and the last layout size taken over by
  // the size notification.
  virtual bool is_valid() const;
  // A plain record takes no children: reports and refuses.
  virtual void add_child(view* v, element* parent, element* child);
  // The layout neighbours of a child: its element siblings.
  virtual element* next_child(element* child) const;
  virtual element* prev_child(element* child) const;

  // --- the frame --------------------------------------------------------------------
  int offset_x() const { return border_out.left + padding_out.left; }
  int offset_y() const { return border_out.top + padding_out.top; }
  int far_x() const { return border_out.right + padding_out.right; }
  int far_y() const { return border_out.bottom + padding_out.bottom; }
  int inner_width() const { return border_in.left + border_in.right + padding_in.left + padding_in.right; }
  int inner_height() const { return border_in.top + border_in.bottom + padding_in.top + padding_in.bottom; }
  bool zctx_empty() const { return zctx.is_empty(); }
  bool zctx_has_items() const { return !zctx.is_empty(); }

  // --- fields -----------------------------------------------------------------------
  gool::geom::size_t<int> dim;
  gool::geom::point_t<int> pos;
  gool::geom::point_t<int> content_shift;
  int_v_pair dim_min;
  int_v_pair dim_max;
  // Kept by the layout classes: the content extent is the larger of it and
  // dim_min on each axis.
  int_v_pair dim_extent;
  // Kept by the measurement code.
  tool::int_v measured;
  gool::geom::size_t<int> layout_size;
  gool::geom::size_t<int> last_layout_size;
  frame4<int16_t> border_out;
  frame4<int16_t> border_in;
  frame4<int32_t> padding_out;
  frame4<int32_t> padding_in;
  frame4<int32_t> margin;
  // A box in the element's own coordinates that the layout classes set.
  frame4<int16_t> icon_box;
  tool::handle<floats_ctx> floats;
  z_ctx zctx;
  // Two handles kept by the layout classes.
  tool::handle<tool::resource> layout_ref1;
  tool::handle<tool::resource> layout_ref2;
  scroll_ctx sb;
  // A list the layout classes cache; reset lets go of it.
  tool::handle<tool::resource> cached_list;
  uint8_t initialized = 0;
  uint8_t layout_byte = 0;
  uint16_t layout_word1 = 0;
  uint16_t layout_word2 = 0;
};

} // namespace html
