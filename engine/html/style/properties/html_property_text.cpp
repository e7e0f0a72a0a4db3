// Property handlers: fonts, text, decoration, selection and zoom.
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_enum_value.h"
#include "engine/html/css/html_font_scope.h"
#include "engine/html/style/html_font_values.h"
#include "engine/html/style/html_text_decoration.h"
#include "engine/html/style/properties/html_property_bindings.h"
#include "engine/html/style/properties/html_property_conversions.h"

namespace html {

namespace {

using call = property_call;

// This passes on the keyword setter's own answer, whereas the other handlers written out in this
// file return true even when they ignore the value.
bool direction(call& c) { return set_keyword_in_place<kw::direction>(c.s.direction, c.item(0)); }

bool text_color(call& c) {
  // "currentcolor" on the colour itself means the inherited colour.
  parse_color_value(c.s.color, c.item(0));
  // The parser has already put the marker in the field, so the test is made there. Left in place,
  // it would make the colour refer to itself.
  if (c.s.color.is_current()) c.s.color.clear();
  return true;
}

// A size or line height below zero in the font shorthand: its lengths,
// and the size/line-height pairs, at any depth of its lists.
bool has_negative_font_length(const tool::value& v) {
  // A list holding a nested pair of 12px and -2px shows the path: the outer call finds an array,
  // descends into the pair, passes 12px and stops with true at -2px. Keywords and other values
  // that are neither lengths nor arrays count as not negative.
  if (v.is_length()) return is_negative_amount(v);
  if (!v.is_array()) return false;
  for (const tool::value& item : v.get_array()->elements)
    if (has_negative_font_length(item)) return true;
  return false;
}

// A shorthand that gives a negative size or line height is ignored whole,
// as its longhands ignore one: the font before it stays.
bool font(call& c) {
  // All items are checked before the parser is given the style, so a bad one late in the list
  // cannot leave the font half changed.
  for (const tool::value& v : c.all())
    if (has_negative_font_length(v)) return true;
  parse_font_shorthand(c.doc(), c.s, c.all());
  return true;
}

bool font_family(call& c) {
  const tool::value first = c.item(0);
  length_v keyword;
  // Inherit can arrive as a marker value or as a length that reads as the inherit keyword. The
  // second test reads into a scratch length, and the order of the conditions means the keyword is
  // examined only after that reading has succeeded.
  if (is_marker(first, inherit_units) ||
      (first.is_length() && keyword.from_value(first, 0) && keyword.is_keyword(LK_INHERIT))) {
    // The inherit text is stored as the family itself, and the return skips the list building and
    // the document's scoped names, which are meant for real family names.
    c.s.font_family = tool::ustring(inherit_text().chars());
    return true;
  }
  tool::ustring list;
  build_font_family_list(c.all(), list);
  // the document's own faces under their scoped names
  c.s.font_family = interned_wide(c.doc(), document_font_families(c.doc(), list));
  return true;
}

bool font_variant(call& c) {
  parse_font_variant(c.s, c.all());
  return true;
}

bool font_variant_ligatures(call& c) {
  // The working flags start from the field's present value, so the keywords are merged over what
  // an earlier declaration left and not over an empty set. The result is then written back whole.
  enum_v<kw::font_variant_ligatures> flags(c.s.font_variant_ligatures._v);
  flags.merge_keywords(c.all());
  c.s.font_variant_ligatures = flags;
  return true;
}

bool font_variant_caps(call& c) {
  set_keyword_in_place<kw::font_variant_caps>(c.s.font_variant_caps, c.item(0));
  return true;
}

bool font_weight(call& c) {
  parse_font_weight(c.s.font_weight, c.item(0));
  return true;
}

bool letter_spacing(call& c) {
  const tool::value v = c.item(0);
  // Only a string with these units and exactly this text gives zero spacing. Everything else goes
  // to the length reader, which takes a bare number as dips.
  if (v.is_string() && v.units() == 0xFFFF && v.get_string() == u"normal")
    c.s.letter_spacing.set_ppx(0);
  else
    c.s.letter_spacing.from_value(v, LENGTH_DIP);
  return true;
}

// A font is never less than nothing tall: a negative size is ignored.
bool font_size(call& c) {
  if (!is_negative_amount(c.item(0))) set_length_field(c.s.font_size, c.item(0), LENGTH_DIP);
  return true;
}

bool line_height(call& c) {
  parse_line_height(c.s.line_height, c.item(0));
  return true;
}

bool text_decoration(call& c) {
  // One call fills the line, style, colour and thickness from the same list, so this shorthand
  // touches the fields of all four longhands.
  parse_text_decoration(c.s.text_decoration_line, c.s.text_decoration_style, c.s.text_decoration_color,
                        c.s.text_decoration_thickness, c.all());
  return true;
}

bool text_decoration_line(call& c) {
  enum_v<kw::text_decoration> flags(c.s.text_decoration_line._v);
  flags.merge_keywords(c.all());
  c.s.text_decoration_line = flags;
  return true;
}

bool tab_size(call& c) {
  c.s.tab_size = c.item(0).get_int(0);
  return true;
}

bool text_selection(call& c) {
  parse_color_value(c.s.text_selection_color, c.item(0));
  // The second item is optional: with one item, the selection background keeps its earlier colour.
  if (c.count() >= 2) parse_color_value(c.s.text_selection_background_color, c.item(1));
  return true;
}

bool zoom(call& c) {
  const tool::value v = c.item(0);
  // Percentages are held in thousandths, so 150% arrives as 150000; dividing by 1000 gives 150 and
  // by 100 the factor 1.5. A bare number is already the factor, and a value that passes neither
  // test leaves the zoom unchanged.
  if (v.is_length() && v.units() == uint32_t(unit_type::pr))
    c.s.zoom = float(v._i() / 1000.0 / 100.0);
  else if (v.is_int() || v.is_float())
    c.s.zoom = float(v.get_double(0));
  return true;
}

// The shared handler templates are instantiated with the field they write, so a plain keyword,
// colour or length property needs only a row here. The content-isolate row names its member
// through para_style, while the others go through style.
const property_binding bindings[] = {
    {CSS_DIRECTION, direction},
    {CSS_COLOR, text_color},
    {CSS_FONT, font},
    {CSS_FONT_FAMILY, font_family},
    {CSS_FONT_SIZE, font_size},
    {CSS_FONT_STYLE, keyword_handler<kw::font_style, &style::font_style>},
    {CSS_FONT_VARIANT, font_variant},
    {CSS_FONT_VARIANT_LIGATURES, font_variant_ligatures},
    {CSS_FONT_VARIANT_CAPS, font_variant_caps},
    {CSS_FONT_WEIGHT, font_weight},
    {CSS_FONT_RENDERING_MODE, keyword_handler<kw::font_rendering_mode, &style::font_rendering_mode>},
    {CSS_LETTER_SPACING, letter_spacing},
    {CSS_LINE_HEIGHT, line_height},
    {CSS_BASELINE_SHIFT, length_handler<&style::baseline_shift, LENGTH_DIP>},
    {CSS_TEXT_ALIGN, keyword_handler<kw::text_align, &style::text_align>},
    {CSS_TEXT_DECORATION, text_decoration},
    {CSS_TEXT_DECORATION_STYLE, keyword_handler<kw::text_decoration_style, &style::text_decoration_style>},
    {CSS_TEXT_DECORATION_LINE, text_decoration_line},
    {CSS_TEXT_DECORATION_COLOR, color_handler<&style::text_decoration_color>},
    {CSS_TEXT_DECORATION_THICKNESS, length_handler<&style::text_decoration_thickness, LENGTH_DIP>},
    {CSS_TEXT_INDENT, fresh_length_handler<&style::text_indent>},
    {CSS_TEXT_OVERFLOW, keyword_handler<kw::text_overflow, &style::text_overflow>},
    {CSS_TEXT_TRANSFORM, keyword_handler<kw::text_transform, &style::text_transform>},
    {CSS_WHITE_SPACE, keyword_handler<kw::white_space, &style::white_space>},
    {CSS_WORD_WRAP, keyword_handler<kw::overflow_wrap, &style::word_wrap>},
    {CSS_WORD_BREAK, keyword_handler<kw::word_break, &style::word_break>},
    {CSS_LINE_BREAK, keyword_handler<kw::line_break, &style::line_break>},
    {CSS_TAB_SIZE, tab_size},
    {CSS_TEXT_SELECTION_COLOR, color_handler<&style::text_selection_color>},
    {CSS_TEXT_SELECTION_BACKGROUND_COLOR, color_handler<&style::text_selection_background_color>},
    {CSS_TEXT_SELECTION_CARET_COLOR, color_handler<&style::text_selection_caret_color>},
    {CSS_TEXT_SELECTION, text_selection},
    {CSS_CONTENT_ISOLATE, keyword_handler<kw::content_isolate, &para_style::content_isolate>},
    {CSS_ZOOM, zoom},
};

}  // namespace

// The table's name is private to this file through the unnamed namespace, so this function is how
// other code reaches the rows.
tool::slice<property_binding> text_property_bindings() { return tool::slice<property_binding>(bindings); }

}  // namespace html
