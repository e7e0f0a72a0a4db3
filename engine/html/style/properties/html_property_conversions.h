// The conversions every property handler shares, from one declared item
// into one field of a computed style, and the side and pair rules of the
// box shorthands.
//
//   keyword     a fresh code of the keyword table parsed from the item
//               (html::enum_v<E>::set) and assigned: an item that does not
//               parse leaves the field undefined
//   length      html::length_v::from_value straight into the field, `mode`
//               saying what a bare number is (0 unitless, 2 dips, 3 a
//               fraction as percent); an item it refuses leaves the field
//   fresh       the same in mode 0 into a fresh length, then assigned: a
//               refused item leaves the field undefined
//   colour      set_color_value: the field reset, then "inherit", "none"
//               (transparent) or a colour item
//   opacity     0..255 from a number (times 255, truncated, clamped) or a
//               numeric string; -2 for "inherit", -1 for anything else
//
// Sides are held left, top, right, bottom. A single item for four sides is
// copied to all four only when it converted, so an unusable value leaves
// all four sides as they were.
#pragma once

#include "engine/gool/gool_types.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/css/html_enum_value.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_style_property.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_value_readers.h"
#include "engine/tool/tl_value.h"

namespace html {

enum side_index : int { SIDE_LEFT = 0, SIDE_TOP = 1, SIDE_RIGHT = 2, SIDE_BOTTOM = 3 };

// Number modes of the length conversion.
enum length_mode : int { LENGTH_NUMBER = 0, LENGTH_DIP = 2, LENGTH_FRACTION = 3 };

inline bool is_marker(const tool::value& v, uint32_t units) { return v.is_null() && v.units() == units; }

template <class E> void set_keyword_field(tool::int_v& field, const tool::value& v) {
  enum_v<E> code;
  code.set(v);
  field = code;
}

// Parses into the field's own code: a refused item leaves it as it was.
template <class E> bool set_keyword_in_place(tool::int_v& field, const tool::value& v) {
  enum_v<E> code(field._v);
  if (!code.set(v)) return false;
  field = code;
  return true;
}

inline bool set_length_field(length_v& field, const tool::value& v, int mode) { return field.from_value(v, mode); }

// An amount below zero: a length, percentage or number under 0 (a keyword,
// an expression, a flexible or a size-step length is no amount). Paddings,
// widths and heights, their limits, font sizes and line heights are never negative: a
// declaration that gives one a negative amount is ignored, so the value it
// would replace stays.
bool is_negative_amount(const tool::value& v);

inline void set_fresh_length(length_v& field, const tool::value& v) {
  length_v l;
  l.from_value(v, LENGTH_NUMBER);
  field = l;
}

// The text interned in the document's pool of wide names (as it is without
// a document), so that equal texts share one string.
tool::ustring interned_wide(document* doc, const tool::ustring& text);
// The same in the document's pool of narrow names.
tool::string interned_narrow(document* doc, const tool::string& text);

// Four sides from one to four items (see the rule above): `convert` writes
// one item into one side and answers whether it accepted it.
template <class T, class Convert> void set_four_sides(sides<T>& f, const property_call& c, Convert&& convert) {
  switch (c.count()) {
    case 1: {
      T one = f[SIDE_LEFT];
      if (!convert(one, c.item(0))) return;
      for (int i = 0; i < 4; ++i) f[i] = one;
      return;
    }
    case 2:
      convert(f[SIDE_TOP], c.item(0));
      f[SIDE_BOTTOM] = f[SIDE_TOP];
      convert(f[SIDE_LEFT], c.item(1));
      f[SIDE_RIGHT] = f[SIDE_LEFT];
      return;
    case 3:
      convert(f[SIDE_TOP], c.item(0));
      convert(f[SIDE_RIGHT], c.item(1));
      convert(f[SIDE_BOTTOM], c.item(2));
      f[SIDE_LEFT] = f[SIDE_RIGHT];
      return;
    case 4:
      convert(f[SIDE_TOP], c.item(0));
      convert(f[SIDE_RIGHT], c.item(1));
      convert(f[SIDE_BOTTOM], c.item(2));
      convert(f[SIDE_LEFT], c.item(3));
      return;
    default: return;
  }
}

inline void set_four_lengths(sides<length_v>& f, const property_call& c) {
  set_four_sides(f, c, [](length_v& l, const tool::value& v) { return l.from_value(v, LENGTH_DIP); });
}

// Handlers that are one conversion of item 0 into one field.
template <class E, auto Field> bool keyword_handler(property_call& c) {
  set_keyword_field<E>(c.s.*Field, c.item(0));
  return true;
}
template <auto Field, int Mode = LENGTH_DIP> bool length_handler(property_call& c) {
  set_length_field(c.s.*Field, c.item(0), Mode);
  return true;
}
template <auto Field> bool fresh_length_handler(property_call& c) {
  set_fresh_length(c.s.*Field, c.item(0));
  return true;
}
template <auto Field> bool color_handler(property_call& c) {
  parse_color_value(c.s.*Field, c.item(0));
  return true;
}

// A cursor declaration into the field. Exactly three items: a url() and two
// integers, the document's cursor of that image with the hot spot (x, y);
// three items of another kind are refused. Otherwise the first item: the
// inherit marker the shared inherit cursor (html::inherit_cursor), a url()
// the document's cursor of that URL without a hot spot, the none marker
// stock cursor 16, a resource value holding a cursor that cursor, and the
// names "auto", "default", "text", "wait", "crosshair", the resize names,
// "move", "no", "no-drop", "help", "pointer", "drag-copy", "copy" and
// "drag-move" (exact case) their stock cursors. Anything else - a URL
// without a document among them - answers false, the field unchanged.
bool parse_cursor(document* doc, tool::handle<gool::cursor>& field, tool::slice<tool::value> items);

// The cursor a value holds: a resource value holding a gool::cursor that
// cursor; the proxy of a script object (units 1) whatever native object it
// answers with - a proxy stands in a cursor's place only for a script
// cursor object, whose native object is the gool::cursor; else null.
gool::cursor* cursor_from_value(const tool::value& v);

// Whether the style being built runs right to left now.
inline bool is_rtl(const style& s) { return s.direction._v == 1; }

}  // namespace html
