// Property handlers: borders, outlines, corner radii, shadows and opacity.
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/style/html_shadow_values.h"
#include "engine/html/style/properties/html_property_bindings.h"
#include "engine/html/style/properties/html_property_conversions.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

using call = property_call;

// --- the border and outline shorthands ------------------------------------------------------
// One width, style and colour, each item offered to the style keyword, the
// colour and the width in turn; false at an item none takes (what was read
// before it stays).
bool parse_line(length_v& width, tool::int_v& line_style, gool::color_v& color, tool::slice<tool::value> items) {
  for (const tool::value& v : items) {
    if (v.is_string() || v.is_enum() || is_marker(v, none_units)) {
      if (set_keyword_in_place<kw::border_style>(line_style, v)) continue;
      if (v.is_string() && width.from_value(v, LENGTH_DIP)) continue;
      return false;
    }
    if (v.is_color() || is_marker(v, inherit_units)) {
      parse_color_value(color, v);
      continue;
    }
    if (!width.from_value(v, LENGTH_DIP)) return false;
  }
  return true;
}

// A lone "inherit" hands the side's width, style and colour to the parent's.
bool parse_border_side(style& s, tool::slice<tool::value> items, int side) {
  if (items.length == 1 && is_inherit_value(items[0])) {
    const tool::value marker = tool::value::make_raw(tool::value::t_null, inherit_units, 0);
    s.border_width[side].set_keyword(LK_INHERIT);
    set_keyword_in_place<kw::border_style>(s.border_style[side], marker);
    parse_color_value(s.border_color[side], marker);
    return true;
  }
  return parse_line(s.border_width[side], s.border_style[side], s.border_color[side], items);
}

template <int Side> bool border_side(call& c) {
  parse_border_side(c.s, c.all(), Side);
  return true;
}

bool border(call& c) {
  parse_border_side(c.s, c.all(), SIDE_LEFT);
  for (int i = 1; i < 4; ++i) {
    c.s.border_width[i] = c.s.border_width[SIDE_LEFT];
    c.s.border_style[i] = c.s.border_style[SIDE_LEFT];
    c.s.border_color[i] = c.s.border_color[SIDE_LEFT];
  }
  return true;
}

// "outline", item by item: a style keyword; else the first length (a bare
// number stays a number) the width and a later one the offset; else the
// colour. An item that fits nothing leaves the fields as they were.
void parse_outline(style& s, tool::slice<tool::value> items) {
  bool width_taken = false;
  for (const tool::value& v : items) {
    if (set_keyword_in_place<kw::border_style>(s.outline_style, v)) continue;
    length_v l;
    if (l.from_value(v, LENGTH_NUMBER)) {
      (width_taken ? s.outline_offset : s.outline_width) = l;
      width_taken = true;
      continue;
    }
    gool::color_v color;
    if (parse_color_value(color, v)) s.outline_color = color;
  }
}

bool outline(call& c) {
  parse_outline(c.s, c.all());
  return true;
}

// --- sides -----------------------------------------------------------------------------------
template <int Side> bool side_color(call& c) {
  parse_color_value(c.s.border_color[Side], c.item(0));
  return true;
}
template <int Side> bool side_style(call& c) {
  set_keyword_field<kw::border_style>(c.s.border_style[Side], c.item(0));
  return true;
}
template <int Side> bool side_width(call& c) {
  set_length_field(c.s.border_width[Side], c.item(0), LENGTH_DIP);
  return true;
}

bool border_color(call& c) {
  set_four_sides(c.s.border_color, c, [](gool::color_v& f, const tool::value& v) { return parse_color_value(f, v); });
  return true;
}

bool border_style(call& c) {
  if (set_keyword_in_place<kw::border_style>(c.s.border_style[SIDE_LEFT], c.item(0)))
    for (int i = 1; i < 4; ++i) c.s.border_style[i] = c.s.border_style[SIDE_LEFT];
  return true;
}

bool border_width(call& c) {
  set_four_lengths(c.s.border_width, c);
  return true;
}

// --- outline ---------------------------------------------------------------------------------
bool outline_shift(call& c) {
  if (c.count() == 1) {
    set_length_field(c.s.outline_shift_x, c.item(0), LENGTH_DIP);
    c.s.outline_shift_y = c.s.outline_shift_x;
  } else if (c.count() == 2) {
    set_length_field(c.s.outline_shift_x, c.item(0), LENGTH_DIP);
    set_length_field(c.s.outline_shift_y, c.item(1), LENGTH_DIP);
  }
  return true;
}

// --- corner radii ----------------------------------------------------------------------------
// Components of corner k (0 top-left, 1 top-right, 2 bottom-right, 3
// bottom-left) are 2k (x) and 2k + 1 (y).
bool parse_corner_radius_axis(corner_radii& r, const tool::value& v, int corner, int axis) {
  return r[corner * 2 + axis].from_value(v, LENGTH_DIP);
}

// One item for both axes, or an x and a y (as two items or as a list).
bool parse_corner_radius(corner_radii& r, tool::slice<tool::value> items, int corner) {
  if (items.length == 1 && items[0].is_array()) return parse_corner_radius(r, items[0].get_array()->elements, corner);
  if (items.length == 1) {
    if (!parse_corner_radius_axis(r, items[0], corner, 0)) return false;
    r[corner * 2 + 1] = r[corner * 2];
    return true;
  }
  if (items.length != 2) return false;
  const bool x = parse_corner_radius_axis(r, items[0], corner, 0);
  return parse_corner_radius_axis(r, items[1], corner, 1) && x;
}

// The corner each of the four corners takes its radius from, by count.
const int corner_source[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};

// One to four corners in the order top-left, top-right, bottom-right,
// bottom-left (a missing corner copies the one across from it), each item a
// radius for both axes or an [x y] list; then, after a "/" (the text, or
// the slash pair the value reader makes of "a / b", which ends the first
// list with a and starts the second with b), one to four vertical radii by
// the same pattern, which replace the y radii only. False, the radii as
// they were, when the first list has no or more than four items; false,
// the first list's radii kept, for such a second list.
bool parse_border_radius(corner_radii& r, tool::slice<tool::value> items) {
  tool::array<tool::value> across, down;
  bool split = false;
  for (const tool::value& v : items) {
    if (!split && v.is_string() && v.get_string() == u"/") {
      split = true;
    } else if (!split && v.is_array() && v.units() == 3 && v.get_array()->elements.size() == 2) {
      across.push(v.get_array()->elements[0]);
      down.push(v.get_array()->elements[1]);
      split = true;
    } else {
      (split ? down : across).push(v);
    }
  }
  const int h = across.size(), n = down.size();
  if (h < 1 || h > 4) return false;
  corner_radii out = r;
  for (int corner = 0; corner < 4; ++corner)
    if (!parse_corner_radius(out, tool::slice<tool::value>(&across[corner_source[h - 1][corner]], 1), corner))
      return false;
  r = out;
  if (!split) return true;
  if (n < 1 || n > 4) return false;
  for (int corner = 0; corner < 4; ++corner)
    if (!parse_corner_radius_axis(out, down[corner_source[n - 1][corner]], corner, 1)) return false;
  r = out;
  return true;
}

// A shape and radii do not mix: radii set by the shorthand replace a shape.
bool border_radius(call& c) {
  c.s.border_shape = nullptr;
  parse_border_radius(c.s.border_radius, c.all());
  return true;
}

// A path() item gives the border an outline of its own; anything else
// leaves the shape as it was.
bool parse_border_shape(tool::handle<gool::path_image>& shape, tool::slice<tool::value> items) {
  if (!items.length || !is_path_value(items[0])) return false;
  shape = new gool::path_image(tool::to_utf8(items[0].get_string()));
  return true;
}
bool border_shape(call& c) {
  parse_border_shape(c.s.border_shape, c.all());
  return true;
}
template <int Corner> bool corner_radius(call& c) {
  parse_corner_radius(c.s.border_radius, c.all(), Corner);
  return true;
}
template <int Corner, int Axis> bool corner_radius_axis(call& c) {
  parse_corner_radius_axis(c.s.border_radius, c.item(0), Corner, Axis);
  return true;
}

// --- shadows and opacity ---------------------------------------------------------------------
bool shadow_list(tool::handle<shadow_def>& field, const call& c) {
  field = nullptr;
  const tool::value first = c.item(0);
  if (first.type() == tool::value::t_resource)
    if (shadow_def* held = dynamic_cast<shadow_def*>(first.get_resource())) {
      field = held;
      return true;
    }
  set_shadow_list(field, c.all());
  return true;
}
bool text_shadow(call& c) { return shadow_list(c.s.text_shadow, c); }
bool box_shadow(call& c) { return shadow_list(c.s.box_shadow, c); }

bool opacity(call& c) {
  c.s.opacity = byte_from_value(c.item(0));
  return true;
}

const property_binding bindings[] = {
    {CSS_BORDER, border},
    {CSS_BORDER_LEFT, border_side<SIDE_LEFT>},
    {CSS_BORDER_TOP, border_side<SIDE_TOP>},
    {CSS_BORDER_RIGHT, border_side<SIDE_RIGHT>},
    {CSS_BORDER_BOTTOM, border_side<SIDE_BOTTOM>},
    {CSS_BORDER_LEFT_COLOR, side_color<SIDE_LEFT>},
    {CSS_BORDER_TOP_COLOR, side_color<SIDE_TOP>},
    {CSS_BORDER_RIGHT_COLOR, side_color<SIDE_RIGHT>},
    {CSS_BORDER_BOTTOM_COLOR, side_color<SIDE_BOTTOM>},
    {CSS_BORDER_LEFT_STYLE, side_style<SIDE_LEFT>},
    {CSS_BORDER_TOP_STYLE, side_style<SIDE_TOP>},
    {CSS_BORDER_RIGHT_STYLE, side_style<SIDE_RIGHT>},
    {CSS_BORDER_BOTTOM_STYLE, side_style<SIDE_BOTTOM>},
    {CSS_BORDER_LEFT_WIDTH, side_width<SIDE_LEFT>},
    {CSS_BORDER_TOP_WIDTH, side_width<SIDE_TOP>},
    {CSS_BORDER_RIGHT_WIDTH, side_width<SIDE_RIGHT>},
    {CSS_BORDER_BOTTOM_WIDTH, side_width<SIDE_BOTTOM>},
    {CSS_BORDER_COLOR, border_color},
    {CSS_BORDER_STYLE, border_style},
    {CSS_BORDER_WIDTH, border_width},
    {CSS_BORDER_COLLAPSE, keyword_handler<kw::border_collapse, &style::border_collapse>},
    {CSS_CAPTION_SIDE, keyword_handler<kw::caption_side, &style::caption_side>},
    {CSS_EMPTY_CELLS, keyword_handler<kw::empty_cells, &style::empty_cells>},
    {CSS_TABLE_LAYOUT, keyword_handler<kw::table_layout, &style::table_layout>},
    {CSS_OUTLINE_COLOR, color_handler<&style::outline_color>},
    {CSS_OUTLINE_WIDTH, length_handler<&style::outline_width>},
    {CSS_OUTLINE_STYLE, keyword_handler<kw::border_style, &style::outline_style>},
    {CSS_OUTLINE_OFFSET, length_handler<&style::outline_offset>},
    {CSS_OUTLINE, outline},
    {CSS_OUTLINE_SHIFT, outline_shift},
    {CSS_OUTLINE_SHIFT_X, length_handler<&style::outline_shift_x>},
    {CSS_OUTLINE_SHIFT_Y, length_handler<&style::outline_shift_y>},
    {CSS_BORDER_SHAPE, border_shape},
    {CSS_BORDER_RADIUS, border_radius},
    {CSS_BORDER_TOP_LEFT_RADIUS, corner_radius<0>},
    {CSS_BORDER_TOP_RIGHT_RADIUS, corner_radius<1>},
    {CSS_BORDER_BOTTOM_RIGHT_RADIUS, corner_radius<2>},
    {CSS_BORDER_BOTTOM_LEFT_RADIUS, corner_radius<3>},
    {CSS_BORDER_TOP_LEFT_RADIUS_X, corner_radius_axis<0, 0>},
    {CSS_BORDER_TOP_LEFT_RADIUS_Y, corner_radius_axis<0, 1>},
    {CSS_BORDER_TOP_RIGHT_RADIUS_X, corner_radius_axis<1, 0>},
    {CSS_BORDER_TOP_RIGHT_RADIUS_Y, corner_radius_axis<1, 1>},
    {CSS_BORDER_BOTTOM_RIGHT_RADIUS_X, corner_radius_axis<2, 0>},
    {CSS_BORDER_BOTTOM_RIGHT_RADIUS_Y, corner_radius_axis<2, 1>},
    {CSS_BORDER_BOTTOM_LEFT_RADIUS_X, corner_radius_axis<3, 0>},
    {CSS_BORDER_BOTTOM_LEFT_RADIUS_Y, corner_radius_axis<3, 1>},
    {CSS_TEXT_SHADOW, text_shadow},
    {CSS_BOX_SHADOW, box_shadow},
    {CSS_OPACITY, opacity},
};

}  // namespace

tool::slice<property_binding> border_property_bindings() { return tool::slice<property_binding>(bindings); }

}  // namespace html
