// The keyword tables of the enumerated CSS properties.
//
// Each enumerated property ("position", "white-space", "display", ...) has
// one keyword table, an html::enum_def that maps keywords to the small codes
// the style record stores. Every table is reached through
// html::enum_def_of<E>() for its code type E below (the types of namespace
// html::kw), built on first use under the thread-safe initialisation of
// statics and kept until exit; there is exactly one table per keyword list,
// and values refer to it by identity.
//
// Several keywords may share a code (aliases); the first entry of a code is
// its canonical keyword. Keywords are matched ignoring case; "inherit" is
// accepted by every table and stores the inherit word 0x80000001.
#pragma once

#include <cstdint>

#include "engine/tool/tl_enum_def.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

// The codes of the keyword tables. Aliases repeat the code of their
// canonical keyword.
namespace kw {

enum class placement : int32_t {
  default_ = 0,
  top_left = 7,
  top_center = 8,
  top_right = 9,
  middle_left = 4,
  middle_center = 5,
  middle_right = 6,
  bottom_left = 1,
  bottom_center = 2,
  bottom_right = 3,
  at_start = 20,
  at_end = 22,
  at_head = 24,
  at_top = 24,
  at_tail = 18,
  at_bottom = 18,
};
enum class animation_direction : int32_t { normal = 0, reverse = 1, alternate = 2, alternate_reverse = 3 };
enum class animation_fill_mode : int32_t { none = 0, forwards = 1, backwards = 2, both = 3 };
enum class animation_play_state : int32_t { running = 0, paused = 1 };
enum class appearance : int32_t { auto_ = 0, none = 1, default_ = 2 };
enum class border_collapse : int32_t { separate = 0, collapse = 1 };
enum class caption_side : int32_t { top = 0, bottom = 1 };
enum class empty_cells : int32_t { show = 0, hide = 1 };
enum class border_style : int32_t {
  none = 0,
  solid = 1,
  double_ = 4,
  dotted = 2,
  dashed = 3,
  groove = 5,
  ridge = 6,
  inset = 7,
  outset = 8,
  glow = 9,
  nwse_hatch = 10,
  nesw_hatch = 11,
  hidden = 12,
};
enum class box_sizing : int32_t { content_box = 0, padding_box = 1, border_box = 2 };
enum class clear : int32_t { none = 0, left = 1, right = 2, both = 3, before = 1, after = 2 };
enum class clip : int32_t { border_box = 0, padding_box = 1, margin_box = 2, content_box = 3, hit_margin_box = 4 };
enum class clip_box : int32_t {
  default_ = 0,
  content_box = 1,
  padding_box = 2,
  border_box = 3,
  margin_box = 4,
  hit_margin_box = 5,
};
enum class content_isolate : int32_t { not_isolate = 0, isolate = 1 };
enum class direction : int32_t { ltr = 0, rtl = 1, ttb = 2 };
enum class display : int32_t {
  none = 0,
  block = 3,
  inline_ = 1,
  inline_block = 2,
  list_item = 5,
  contents = 4,
  table = 6,
  inline_table = 7,
  table_row = 9,
  table_cell = 10,
  table_body = 8,
  table_row_group = 8,
  table_header_group = 8,
  table_footer_group = 8,
};
enum class fill_rule : int32_t { nonzero = 0, evenodd = 1 };
enum class font_rendering_mode : int32_t {
  sub_pixel = 0,
  snap_pixel = 1,
  enhanced = 0,
  scaleable = 0,
  classic = 1,
  sub_pixel_scaled = 2,
};
enum class font_style : int32_t { normal = 0, italic = 1, oblique = 2 };
enum class font_variant_caps : int32_t {
  normal = 0,
  small_caps = 1,
  all_small_caps = 2,
  petite_caps = 3,
  all_petite_caps = 4,
  unicase = 5,
  titling_caps = 6,
};
// Flags: "none" is 255, the "no-" keywords are bits, the others 0.
enum class font_variant_ligatures : int32_t {
  normal = 0,
  none = 255,
  common_ligatures = 0,
  no_common_ligatures = 1,
  discretionary_ligatures = 0,
  no_discretionary_ligatures = 2,
  historical_ligatures = 0,
  no_historical_ligatures = 4,
  contextual = 0,
  no_contextual = 8,
};
enum class image_attachment : int32_t { scroll = 0, fixed = 1, local = 2 };
enum class image_rendering_mode : int32_t {
  default_ = 0,
  crisp_edges = 0,
  optimize_speed = 1,
  pixelated = 1,
  optimize_quality = 2,
  auto_ = 2,
};
enum class layer : int32_t { auto_ = 0, force = 1, disable = 2 };
enum class list_style_position : int32_t { outside = 0, inside = 1 };
enum class list_style_type : int32_t {
  none = 0,
  disc = 1,
  circle = 2,
  square = 3,
  decimal = 4,
  lower_roman = 5,
  upper_roman = 6,
  lower_alpha = 7,
  upper_alpha = 8,
  index = 9,
  tree_line = 11,
};
enum class overflow : int32_t {
  visible = 0,
  none = -1,
  hidden = 1,
  scroll = 2,
  auto_ = 3,
  hidden_scroll = 4,
  scroll_indicator = 5,
};
enum class overflow_wrap : int32_t { normal = 0, break_word = 1, anywhere = 2 };
enum class overscroll_behavior : int32_t { auto_ = 0, none = 2, contain = 1 };
enum class pointer_events : int32_t { auto_ = 0, none = 1 };
enum class table_layout : int32_t { auto_ = 0, fixed = 1 };
// "popup-attachment" is the table of html::popup_attachment (tl_enum_def.h).
enum class position : int32_t { static_ = 0, relative = 1, absolute = 2, fixed = 3, popup = 4 };
enum class stroke_join : int32_t { miter = 0, round = 2, bevel = 1 };
enum class stroke_linecap : int32_t { butt = 0, round = 2, square = 1 };
enum class text_align : int32_t { auto_ = 0, left = 1, right = 3, center = 2, justify = 4, start = 5, end = 6 };
// Flags of the line kinds.
enum class text_decoration : int32_t { none = 0, underline = 1, overline = 2, line_through = 4 };
enum class text_decoration_style : int32_t { solid = 0, double_ = 1, dotted = 2, dashed = 3, wavy = 4 };
enum class text_overflow : int32_t { clip = 0, ellipsis = 1, path_ellipsis = 2 };
enum class text_transform : int32_t { none = 0, capitalize = 1, uppercase = 2, lowercase = 3 };
enum class vertical_align : int32_t {
  auto_ = 0,
  top = 1,
  middle = 2,
  bottom = 3,
  sub = 4,
  super = 5,
  baseline = 6,
  text_top = 7,
  text_bottom = 8,
  text_middle = 9,
};
enum class visibility : int32_t { visible = 0, hidden = 1, collapse = 2, none = 3 };
enum class white_space : int32_t { normal = 0, nowrap = 1, pre = 2, prewrap = 3, no_wrap = 1, pre_wrap = 3 };
enum class word_break : int32_t { normal = 0, keep_all = 1, break_all = 2 };
enum class line_break : int32_t { auto_ = 0, loose = 1, normal = 2, strict = 3, anywhere = 4 };
// How an element lays out its children; 15 (the image flow) has no keyword.
enum class flow : int32_t {
  default_ = 0,
  vertical = 1,
  horizontal = 2,
  horizontal_wrap = 3,
  horizontal_flow = 3,
  h_flow = 3,
  vertical_wrap = 4,
  vertical_flow = 4,
  v_flow = 4,
  grid = 5,
  columns = 13,
  table = 7,
  table_fixed = 8,
  table_row = 11,
  stack = 9,
  null = 14,
  text = 10,
  svg = 16,
  svg_element = 17,
};

}  // namespace kw

// The tables, one per code type.
template <> const enum_def& enum_def_of<kw::placement>();
template <> const enum_def& enum_def_of<kw::animation_direction>();
template <> const enum_def& enum_def_of<kw::animation_fill_mode>();
template <> const enum_def& enum_def_of<kw::animation_play_state>();
template <> const enum_def& enum_def_of<kw::appearance>();
template <> const enum_def& enum_def_of<kw::border_collapse>();
template <> const enum_def& enum_def_of<kw::caption_side>();
template <> const enum_def& enum_def_of<kw::empty_cells>();
template <> const enum_def& enum_def_of<kw::border_style>();
template <> const enum_def& enum_def_of<kw::box_sizing>();
template <> const enum_def& enum_def_of<kw::clear>();
template <> const enum_def& enum_def_of<kw::clip>();
template <> const enum_def& enum_def_of<kw::clip_box>();
template <> const enum_def& enum_def_of<kw::content_isolate>();
template <> const enum_def& enum_def_of<kw::direction>();
template <> const enum_def& enum_def_of<kw::display>();
template <> const enum_def& enum_def_of<kw::fill_rule>();
template <> const enum_def& enum_def_of<kw::font_rendering_mode>();
template <> const enum_def& enum_def_of<kw::font_style>();
template <> const enum_def& enum_def_of<kw::font_variant_caps>();
template <> const enum_def& enum_def_of<kw::font_variant_ligatures>();
template <> const enum_def& enum_def_of<kw::image_attachment>();
template <> const enum_def& enum_def_of<kw::image_rendering_mode>();
template <> const enum_def& enum_def_of<kw::layer>();
template <> const enum_def& enum_def_of<kw::list_style_position>();
template <> const enum_def& enum_def_of<kw::list_style_type>();
template <> const enum_def& enum_def_of<kw::overflow>();
template <> const enum_def& enum_def_of<kw::overflow_wrap>();
template <> const enum_def& enum_def_of<kw::overscroll_behavior>();
template <> const enum_def& enum_def_of<kw::pointer_events>();
template <> const enum_def& enum_def_of<kw::table_layout>();
template <> const enum_def& enum_def_of<kw::position>();
template <> const enum_def& enum_def_of<kw::stroke_join>();
template <> const enum_def& enum_def_of<kw::stroke_linecap>();
template <> const enum_def& enum_def_of<kw::text_align>();
template <> const enum_def& enum_def_of<kw::text_decoration>();
template <> const enum_def& enum_def_of<kw::text_decoration_style>();
template <> const enum_def& enum_def_of<kw::text_overflow>();
template <> const enum_def& enum_def_of<kw::text_transform>();
template <> const enum_def& enum_def_of<kw::vertical_align>();
template <> const enum_def& enum_def_of<kw::visibility>();
template <> const enum_def& enum_def_of<kw::white_space>();
template <> const enum_def& enum_def_of<kw::word_break>();
template <> const enum_def& enum_def_of<kw::line_break>();
template <> const enum_def& enum_def_of<kw::flow>();

// Keywords are read with enum_def::parse and printed with
// enum_def::name_of (tl_enum_def.h): "inherit" is the special word, a code
// without a keyword prints as "{unknown}".

}  // namespace html
