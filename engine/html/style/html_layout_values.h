// html::layout_values: the style values that box layout reads for every
// box, packed into two cache lines of the computed style record that holds
// them (html::style::layout). A record is about sixty cache lines long and
// layout reads some twenty-five of them for each box; each walk over a
// tree (making the layout objects, the intrinsic widths, the used widths)
// would otherwise fetch them all again.
//
// What it holds, each as the record's own queries answer it:
// - eighteen lengths as their unit and main 32-bit payload: the four
//   margins, the four declared paddings, the four border widths as set,
//   width, height and the four size bounds. A length with a
//   lower or upper bound, or a calc() expression, is marked not whole: the
//   unit and payload still answer the keyword and unit tests, but a pixel
//   value is read from the record's length (length_of).
// - the codes layout branches on: display, visibility, position, float,
//   clear, both overflows, both box-sizing codes, the horizontal and
//   vertical content alignments, the flow code, white-space, the sides without a border
//   style, the side mapping and the zoom.
//
// The values are a copy: a record edited in place must be refreshed
// (style::refresh_layout) before layout reads it again. The record's own
// copying, merging and inheritance mark the copy for a rebuild; the
// cascade refreshes each record it completes, while its fields are still
// in the cache. Builds with checks of internal consistency (without
// NDEBUG) compare the copy with the record on every read and report a
// stale one ("layout values current") before rebuilding it.
#pragma once

#include <cstdint>

#include "engine/html/style/html_length.h"

namespace html {

class style;

// A length as the packed copy holds it: the unit, the main payload and
// whether the pair says everything about it.
struct short_length {
  unit_type unit;
  int32_t value;
  bool whole;

  bool is_defined() const { return unit != unit_type::undefined; }
  bool is_undefined() const { return unit == unit_type::undefined; }
  bool is_keyword(int code) const { return unit == unit_type::keyword && value == code; }
  bool is_none() const { return is_keyword(LK_NONE); }
  bool is_share() const { return unit == unit_type::sp; }
  int32_t num() const { return value; }
  // As length_v::flex_weight.
  int32_t flex_weight() const { return unit == unit_type::sp && value > 0 ? value : 0; }
};

struct alignas(64) layout_values {
  enum slot : int {
    MARGIN = 0,   // + side (left, top, right, bottom)
    PADDING = 4,  // + side: the declared padding
    BORDER = 8,   // + side: the border width as set
    WIDTH = 12,
    HEIGHT,
    MIN_WIDTH,
    MIN_HEIGHT,
    MAX_WIDTH,
    MAX_HEIGHT,
    COUNT
  };
  enum flag : uint8_t {
    BUILT = 0x1,
    COLLAPSED = 0x2,  // display none or visibility collapse
    MAPS_LTR = 0x4,   // the "left-to-right" side mapping
    ZOOM_SET = 0x8,   // "zoom" is set; `zoom` holds it
    // The top and bottom margins, paddings and border widths, the height
    // and the least height are whole lengths in units whose pixels depend
    // on the view's resolution alone (not on a base, the viewport, a font
    // or the view's metrics): their pixels stay the same through a layout
    // pass, so the pass may keep what it measured of them.
    PLAIN_VERTICAL = 0x10,
  };

  // The slot's length.
  short_length length(int slot) const {
    return short_length{unit_type(units[slot]), values[slot], (partial & (1u << slot)) == 0};
  }
  short_length margin(int side) const { return length(MARGIN + side); }
  // The padding outside the declared size (none when the axis's box-sizing
  // code is 1 or more) and the one folded into it.
  short_length outer_padding(int side) const;
  short_length declared_padding(int side) const { return length(PADDING + side); }
  // The border width a side measures: zero pixels when its border style is
  // none, "medium" when no width is set, else the width. The slot of a
  // length that is not whole is BORDER + side.
  short_length declared_border(int side) const;
  // The border outside the declared size (none when the axis's box-sizing
  // code is 2 or more) and the one folded into it (none below 2), as
  // style::used_border_width_ref and inner_border_width_ref.
  short_length used_border(int side) const;
  short_length inner_border(int side) const;
  // The side's border style is none (or not set).
  bool has_no_border_style(int side) const { return no_border & (1u << side); }
  int sizing(bool horizontal) const { return horizontal ? sizing_x : sizing_y; }
  bool is_collapsed() const { return flags & COLLAPSED; }
  bool maps_left_to_right() const { return flags & MAPS_LTR; }
  // float_code, and the side after the side mapping.
  int float_side() const { return float_code != 0 && maps_left_to_right() ? 3 - float_code : float_code; }
  // As style::has_clear_left and has_clear_right: the clear bit of the
  // side after the side mapping.
  bool has_clear_left() const { return (clear & (maps_left_to_right() ? 2 : 1)) != 0; }
  bool has_clear_right() const { return (clear & (maps_left_to_right() ? 1 : 2)) != 0; }
  // Either axis scrolls or clips (style::larger_overflow() > 0).
  bool overflows() const { return overflow_x > 0 || overflow_y > 0; }
  // Either axis may scroll (style::may_scroll).
  bool may_scroll() const { return scrolls(overflow_x) || scrolls(overflow_y); }
  static bool scrolls(int overflow) { return overflow == 2 || overflow == 3 || overflow == 5; }

  // Fills every field from the record, under a new serial.
  void build(const style& s);
  // After only the record's width and height changed since the build:
  // their slots and the plain-vertical flag again, under a new serial; the
  // rest stands. A copy not built is built whole.
  void rebuild_sizes(const style& s);
  // The same values as a fresh build from the record (the serial aside).
  bool matches(const style& s) const;

  int32_t values[COUNT];
  uint8_t units[COUNT];
  uint8_t flags;
  // The style codes with "not set" and "inherit" read as 0 (style_code),
  // held within -128..127: no keyword of these properties lies outside, and
  // a value beyond compares with every keyword code as the record's does.
  int8_t display;
  int8_t visibility;
  int8_t position;
  int8_t float_code;  // 1 left, 2 right, else 0 (float_code)
  int8_t clear;
  int8_t overflow_x;
  int8_t overflow_y;
  int8_t sizing_x;  // style::box_sizing_code(true)
  int8_t sizing_y;
  int8_t halign;  // style::horizontal_content_alignment
  int8_t valign;  // style::vertical_content_alignment(1)
  int8_t flow;    // the flow code
  int8_t white_space;
  uint8_t no_border;  // bit per side: no border style
  // Bit i: slot i is not whole.
  uint32_t partial;
  float zoom;
  // Unique to each build: two packed copies with the same
  // serial were built from the same fields, so a value worked out of one
  // may be kept under its serial (with what else it depends on).
  uint64_t serial;
};
static_assert(sizeof(layout_values) == 128, "two cache lines");

// Layout reads these for every edge of every box: defined here so that
// they inline.
inline constexpr short_length zero_px_short{unit_type::px, 0, true};
inline constexpr short_length medium_short{unit_type::keyword, LK_MEDIUM, true};

inline short_length layout_values::outer_padding(int side) const {
  return sizing(side == 0 || side == 2) >= 1 ? zero_px_short : length(PADDING + side);
}

inline short_length layout_values::declared_border(int side) const {
  if (has_no_border_style(side)) return zero_px_short;
  const short_length w = length(BORDER + side);
  return w.is_defined() ? w : medium_short;
}

inline short_length layout_values::used_border(int side) const {
  return sizing(side == 0 || side == 2) >= 2 ? zero_px_short : declared_border(side);
}

inline short_length layout_values::inner_border(int side) const {
  return sizing(side == 0 || side == 2) < 2 ? zero_px_short : declared_border(side);
}

// The record's length that a slot copies (for the pixel value of a length
// that is not whole): the margin, the declared padding, the border width,
// the size or its bound.
const length_v& length_of(const style& s, int slot);

}  // namespace html
