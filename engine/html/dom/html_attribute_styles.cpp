// Presentational attributes: what HTML and SVG markup says about
// presentation in attributes ("align", "bgcolor", list "type", "fill", ...)
// reaches the cascade as one property list per cascade, applied after the
// tag's intrinsic style and before every style sheet. Layout and painting
// never read these attributes themselves.
//
// Numbers written in attributes saturate at the 32-bit range before they
// become lengths, and border widths are bounded to what the layout record
// keeps (16 bits), so that a huge attribute cannot wrap into a negative or
// unrelated size.
#include <cstdint>

#include "engine/gool/gool_types.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/css/html_enum_value.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_value_readers.h"
#include "engine/tool/tl_unicode.h"

namespace html {

namespace {

using list_handle = tool::handle<style_prop_list>;

// The list made by the first declaration.
style_prop_list* list_of(list_handle& l) {
  // The handle stays null until something is declared, so attribute_styles() can answer null for
  // an element whose attributes say nothing. Passing list_of(l) as an argument makes the list at
  // once, even if the callee then declares nothing.
  if (!l) l = new style_prop_list();
  return l.ptr();
}

void put(list_handle& l, int property, const tool::value& v) {
  // Undefined values stop here, before list_of(), so a rule can pass on a value it could not read
  // without creating an empty list.
  if (v.is_undefined()) return;
  list_of(l)->set(property, v, false);
}

tool::value dip(double n) { return tool::value::make_length(n, uint32_t(unit_type::dip)); }
tool::value px(double n) { return tool::value::make_length(n, uint32_t(unit_type::px)); }
template <class E> tool::value keyword(E code) { return enum_v<E>(code).to_value(); }
// An unquoted identifier.
tool::value token(const tool::ustring& text) { return tool::value(text, inherit_units); }

// The signed decimal integer at the front of the text, saturated at the
// 32-bit range; false without a digit. `rest` is what follows the digits.
bool saturating_int(tool::slice<char16_t> text, int32_t& out, tool::slice<char16_t>& rest) {
  uint32_t i = 0;
  bool negative = false;
  // One sign at most is taken. "-" alone or "--5" then has no digit at the expected place and
  // fails below.
  if (i < text.length && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  const uint32_t first_digit = i;
  int64_t n = 0;
  // Digits are still consumed once `n` has passed the limit, so that `rest` starts after the whole
  // number, but `n` stops growing and cannot overflow 64 bits. For "99999999999" it stops at
  // 9999999999 after ten digits, the eleventh is skipped, and the clamp below gives 2147483647.
  for (; i < text.length && text[i] >= u'0' && text[i] <= u'9'; ++i)
    if (n <= int64_t(INT32_MAX) + 1) n = n * 10 + (text[i] - u'0');
  // On failure `out` and `rest` are left as they were, so callers give `out` its fallback before
  // the call.
  if (i == first_digit) return false;
  if (negative) n = -n;
  out = int32_t(n < INT32_MIN ? INT32_MIN : n > INT32_MAX ? INT32_MAX : n);
  rest = tool::slice<char16_t>(text.start + i, text.length - i);
  return true;
}

// An integer attribute: the whole text is the number.
bool int_attribute(const element* e, symbol_v name, int32_t& out) {
  const tool::ustring* text = e->attributes.value_of(name);
  if (!text) return false;
  tool::slice<char16_t> rest;
  // `out` may be written even when the answer is false: "12px" stores 12 and then fails on the
  // text left over. Callers must test the result before using the number. Nothing is trimmed, so a
  // leading space fails as well.
  return saturating_int(text->chars(), out, rest) && !rest.length;
}

// An HTML dimension: the number at the front, negated when a "%" follows
// it; anything else after it is ignored. 0 without a number.
int64_t dimension_attribute(const element* e, symbol_v name) {
  const tool::ustring* text = e->attributes.value_of(name);
  if (!text) return 0;
  int32_t n = 0;
  tool::slice<char16_t> rest;
  if (!saturating_int(text->chars(), n, rest)) return 0;
  // The sign carries the unit: "120" gives 120 and "50%" gives -50. The negation is done in 64
  // bits because the lowest 32-bit number has no positive counterpart in 32 bits.
  return rest.length && rest[0] == u'%' ? -int64_t(n) : int64_t(n);
}

template <class E> enum_v<E> keyword_attribute(const element* e, symbol_v name) {
  enum_v<E> out;
  if (const tool::ustring* text = e->attributes.value_of(name)) out.set_keyword(text->chars());
  return out;
}

void put_color(list_handle& l, int property, const element* e, symbol_v name) {
  const tool::ustring* text = e->attributes.value_of(name);
  if (!text) return;
  const gool::color_v c = color_from_text(text->chars());
  // A missing attribute and a text that is no colour both declare nothing, so whatever the cascade
  // set earlier stays in force.
  if (c.is_undefined()) return;
  put(l, property, color_to_value(c));
}

bool is_tag(const element* e, int t) { return e->tag.val() == t; }

// --- the rules ----------------------------------------------------------------------------------

void align_rule(list_handle& l, const element* e) {
  const enum_v<kw::text_align> a = keyword_attribute<kw::text_align>(e, symbol_v(ATTR_ALIGN));
  if (a.is_defined()) put(l, CSS_TEXT_ALIGN, a.to_value());
}

void float_rule(list_handle& l, const element* e) {
  // "align" is read with the text-align keywords, but here it moves the box itself; a value other
  // than left and right, such as center, declares nothing.
  const enum_v<kw::text_align> a = keyword_attribute<kw::text_align>(e, symbol_v(ATTR_ALIGN));
  // The float property reads its two sides as the words a sheet writes.
  if (a.is(kw::text_align::left))
    put(l, CSS_FLOAT, token(u"left"));
  else if (a.is(kw::text_align::right))
    put(l, CSS_FLOAT, token(u"right"));
}

void border_rule(list_handle& l, const element* table) {
  const tool::ustring* text = table->attributes.value_of(symbol_v(ATTR_BORDER));
  if (!text) return;
  // A bare "border" attribute has an empty text and means a width of 1. A text that is not a whole
  // number leaves the rule without any declaration, while "0" still declares solid borders of
  // width 0.
  int32_t b = 1;
  if (text->length() && !int_attribute(table, symbol_v(ATTR_BORDER), b)) return;
  // The bound is applied before the width becomes a length: border="70000" is declared as 32767.
  b = b < INT16_MIN ? INT16_MIN : b > INT16_MAX ? INT16_MAX : b;
  for (int side : {CSS_BORDER_BOTTOM_STYLE, CSS_BORDER_TOP_STYLE, CSS_BORDER_LEFT_STYLE, CSS_BORDER_RIGHT_STYLE})
    put(l, side, keyword(kw::border_style::solid));
  for (int side : {CSS_BORDER_BOTTOM_WIDTH, CSS_BORDER_TOP_WIDTH, CSS_BORDER_LEFT_WIDTH, CSS_BORDER_RIGHT_WIDTH})
    put(l, side, dip(b));
  for (int side : {CSS_BORDER_BOTTOM_COLOR, CSS_BORDER_TOP_COLOR, CSS_BORDER_LEFT_COLOR, CSS_BORDER_RIGHT_COLOR})
    put_color(l, side, table, symbol_v(ATTR_BORDERCOLOR));
}

void dimension_rule(list_handle& l, const element* e, symbol_v name, int property) {
  // Percentages come back negative: "50%" is -50 here and is declared as the fraction 0.5 in sp
  // units, while "120" becomes 120 dip. Zero, which also stands for a missing or unreadable
  // attribute, declares nothing.
  const int64_t v = dimension_attribute(e, name);
  if (v < 0)
    put(l, property, tool::value::make_length(double(float(-v) / 100.0f), uint32_t(unit_type::sp)));
  else if (v > 0)
    put(l, property, dip(double(v)));
}

void list_type_rule(list_handle& l, const element* e) {
  const tool::ustring* text = e->attributes.value_of(symbol_v(ATTR_TYPE));
  if (!text || !text->length()) return;
  using lt = kw::list_style_type;
  // Letter case matters in this table, since "a" and "A", like "i" and "I", name different
  // markers. A word not listed declares nothing, which leaves the marker that the caller may have
  // put before.
  static const struct {
    const char16_t* word;
    lt type;
  } types[] = {{u"1", lt::decimal},     {u"a", lt::lower_alpha}, {u"A", lt::upper_alpha}, {u"i", lt::lower_roman},
               {u"I", lt::upper_roman}, {u"disc", lt::disc},     {u"circle", lt::circle}, {u"square", lt::square}};
  for (const auto& t : types)
    if (*text == tool::ustring(t.word)) {
      put(l, CSS_LIST_STYLE_TYPE, keyword(t.type));
      return;
    }
}

void zero_vertical_margins(list_handle& l) {
  put(l, CSS_MARGIN_TOP, px(0));
  put(l, CSS_MARGIN_BOTTOM, px(0));
}

void font_size_rule(list_handle& l, const element* e) {
  const tool::ustring* text = e->attributes.value_of(symbol_v(ATTR_SIZE));
  if (!text || !text->length()) return;
  int32_t n = 0;
  tool::slice<char16_t> rest;
  // Text without a number counts as 0, which the clamp at the end turns into the smallest size
  // keyword.
  if (!saturating_int(text->chars(), n, rest)) n = 0;
  // The sign is looked up in the text because the parsed number no longer shows it: "+2" and "2"
  // both read as 2, yet the first is two steps relative to the current size and the second is an
  // absolute size.
  const char16_t first = (*text)[0];
  if (first == u'-' || first == u'+') {
    put(l, CSS_FONT_SIZE, length_v(double(n), unit_type::size_step).to_value());
    return;
  }
  // Sizes 1 to 7 are the seven size keywords; anything beyond is the
  // nearest of them, never a keyword code no table has.
  const int64_t code = int64_t(n) + 1;
  put(l, CSS_FONT_SIZE,
      keyword_length(int(code < LK_XX_SMALL   ? LK_XX_SMALL
                         : code > LK_XX_LARGE ? LK_XX_LARGE
                                              : code))
          .to_value());
}

// A table's "cellspacing" is the spacing between its cells and around
// them, its "cellpadding" the padding of every cell, both in pixels.
void spacing_rule(list_handle& l, const element* table) {
  int32_t spacing = 0;
  // An explicit "0" passes this test and is declared, which differs from having no attribute: the
  // latter leaves the spacing to the rest of the cascade. Negative numbers and texts with anything
  // after the digits are ignored.
  if (!int_attribute(table, symbol_v(ATTR_CELLSPACING), spacing) || spacing < 0) return;
  put(l, CSS_BORDER_SPACING_X, px(spacing));
  put(l, CSS_BORDER_SPACING_Y, px(spacing));
}

// A row's or a section's "align" and "valign" reach its cells, which take
// their alignment from it.
void row_alignment_rule(list_handle& l, const element* e) {
  align_rule(l, e);
  const enum_v<kw::vertical_align> va = keyword_attribute<kw::vertical_align>(e, symbol_v(ATTR_VALIGN));
  if (va.is_defined()) put(l, CSS_VERTICAL_ALIGN, va.to_value());
}

// A cell's or a column's "width" (and a cell's or a row's "height"): an
// HTML dimension in pixels, or a percentage of the table.
void cell_dimension_rule(list_handle& l, const element* e, symbol_v name, int property) {
  // The same signed convention as in dimension_rule(), but a percentage stays a whole number here:
  // "50%" is declared as 50 in pr units, not as the fraction 0.5.
  const int64_t v = dimension_attribute(e, name);
  if (v < 0)
    put(l, property, tool::value::make_length(double(-v), uint32_t(unit_type::pr)));
  else if (v > 0)
    put(l, property, px(double(v)));
}

void cell_rule(list_handle& l, const element* cell) {
  cell_dimension_rule(l, cell, symbol_v(ATTR_WIDTH), CSS_WIDTH);
  cell_dimension_rule(l, cell, symbol_v(ATTR_HEIGHT), CSS_HEIGHT);
  // The cell's own width and height are declared before this search, so a cell without a table
  // still gets them; the rules from here on apply inside a table only.
  const element* table = cell->nearest_table();
  if (!table) return;
  // The table's border attributes are read again for each cell and written into the cell's list,
  // so a "border" on the table frames its cells too.
  border_rule(l, table);
  int32_t padding = 0;
  // The table's padding is declared on the cell. Zero counts as given, and a negative or malformed
  // number leaves the cell's padding alone.
  if (int_attribute(table, symbol_v(ATTR_CELLPADDING), padding) && padding >= 0)
    for (int side : {CSS_PADDING_BOTTOM, CSS_PADDING_TOP, CSS_PADDING_LEFT, CSS_PADDING_RIGHT})
      put(l, side, px(padding));
  put_color(l, CSS_BACKGROUND_COLOR, cell, symbol_v(ATTR_BGCOLOR));
  if (const tool::ustring* nowrap = cell->attributes.value_of(symbol_v(ATTR_NOWRAP)))
    if (element::parse_bool(nowrap->chars())) put(l, CSS_WHITE_SPACE, keyword(kw::white_space::nowrap));
  align_rule(l, cell);
  const enum_v<kw::vertical_align> va = keyword_attribute<kw::vertical_align>(cell, symbol_v(ATTR_VALIGN));
  if (va.is_defined()) put(l, CSS_VERTICAL_ALIGN, va.to_value());
}

void option_rule(element* e) {
  // This rule changes the element's state and declares nothing. It runs with every cascade, so an
  // option that is already expanded or collapsed must be left alone, or its state would go back to
  // what the markup said each time.
  if (e->state & (STATE_EXPANDED | STATE_COLLAPSED)) return;
  const tool::ustring* expanded = e->attributes.value_of(symbol_v(ATTR_EXPANDED));
  // The "expanded" attribute, whatever its value, makes the option a node; without it one direct
  // child option is enough, and the loop stops at the first.
  bool node = expanded != nullptr;
  for (int i = 0; !node && i < e->children.size(); ++i)
    node = e->children[i]->is_element() && is_tag(static_cast<const element*>(e->children[i].ptr()), tag::T_OPTION);
  // An option with neither the attribute nor a child option loses the node bit, which may remain
  // from an earlier call when it still had children.
  e->state = node ? ui_state_with(e->state, STATE_NODE) : ui_state(uint64_t(e->state) & ~uint64_t(STATE_NODE));
  // A true "expanded" opens the node. expanded="false", or a node known by its children alone,
  // starts collapsed.
  if (expanded && element::parse_bool(expanded->chars()))
    e->state = ui_state_with(e->state, STATE_EXPANDED);
  else if (node)
    e->state = ui_state_with(e->state, STATE_COLLAPSED);
}

void replaced_rule(list_handle& l, const element* e) {
  for (const auto& dim : {std::pair<int, int>(ATTR_WIDTH, CSS_WIDTH), std::pair<int, int>(ATTR_HEIGHT, CSS_HEIGHT)}) {
    const tool::ustring* text = e->attributes.value_of(symbol_v(dim.first));
    if (!text || !text->length()) continue;
    // A plain number is in pixels; a huge one is bounded by the length's
    // own saturating store.
    int32_t n = 0;
    tool::slice<char16_t> rest;
    // The whole text has to be a number for this path: "100" is 100 px, while "50%" or "10em"
    // leaves something in `rest` and goes to the length parser below.
    if (saturating_int(text->chars(), n, rest) && !rest.length) {
      put(l, dim.second, px(n));
      continue;
    }
    const tool::value v = length_from_text(text->chars());
    // The parser may answer with another type of value; anything but a length is dropped, so it
    // cannot reach the width or height.
    if (v.type() == tool::value::t_length) put(l, dim.second, v);
  }
  float_rule(l, e);
  put_color(l, CSS_BACKGROUND_COLOR, e, symbol_v(ATTR_BGCOLOR));
}

symbol_v attribute_named(const char* name) { return symbol_v(gool::symbol_of(tool::string(name)).id()); }

void use_rule(view* v, document* d, element* e, list_handle& l) {
  // The symbol is looked up by name once, at the first call, and kept for later ones.
  static const symbol_v href = attribute_named("xlink:href");
  const tool::ustring ref = e->attributes.get(href);
  // References of the form "#id" are followed, within the given document; an empty reference, one
  // to another resource or a null document declares nothing.
  if (!ref.length() || ref[0] != u'#' || !d) return;
  element* target = d->find_by_id(tool::ustring(tool::slice<char16_t>(ref.chars().start + 1, ref.length() - 1)));
  if (!target) return;
  // The merge works on a copy, so neither element's attributes change. The target's are set last
  // and win where both have a name: a fill="red" here and a fill="blue" on the target give blue.
  // The result styles `e`, not the target.
  attribute_bag merged(e->attributes);
  for (const attribute_bag::item& it : target->attributes.items) merged.set(it.name, it.value);
  element::svg_attribute_styles(v, d, e, merged, list_of(l));
}

void styleset_rule(document* d, element* e) {
  tool::string url;
  e->attributes.get_url(url, d ? d->get_url().src.chars() : tool::slice<char>(), symbol_v(ATTR_STYLESET));
  // The fragment names the style set and the part before it is the sheet's address, so a URL
  // without "#" is ignored.
  const int hash = url.chars().index_of('#');
  if (!url.length() || hash < 0) return;
  tool::string name(url.chars().start + hash + 1, uint32_t(url.length() - hash - 1));
  bool important = false;
  // One suffix is cut at most: "#dark!important" and "#dark!" both give the name "dark" with the
  // important flag set. A plain "#dark" gives the same name without it.
  for (const char* suffix : {"!important", "!"}) {
    const tool::string s(suffix);
    if (name.length() >= s.length() && name.chars().ends_with(s.chars())) {
      name = tool::string(name.chars().start, uint32_t(name.length() - s.length()));
      important = true;
      break;
    }
  }
  assign_style_set(e, name, tool::string(url.chars().start, uint32_t(hash)), important);
}

// dir=auto: the direction of the element's first strong character (a
// left-to-right letter, or a Hebrew or Arabic one), in its text in
// document order (a field's value is its text); left to right without one.
bool first_strong_is_rtl(const element* e) {
  // The walk uses no recursion: it enters an element through its first child and otherwise goes on
  // with next_node_after(), bounded by `e`.
  for (const node* n = e->children.size() ? e->children[0].ptr() : nullptr; n;) {
    if (n->is_text()) {
      const tool::ustring t = n->get_text();
      for (uint32_t i = 0; i < t.length(); ++i) {
        uint32_t c = t[i];
        // A high surrogate is joined with the unit after it, and `i` steps over that unit, because
        // the class lookup needs the full code point: 0xD83A and 0xDD00 make 0x1E900.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < t.length()) c = 0x10000 + ((c - 0xD800) << 10) + (t[++i] - 0xDC00);
        // The first character in one of these classes settles the answer. Others are passed over,
        // so in "123 abc" the letter "a" decides.
        if (::unicode_class_lookup(c, 28)) return false;
        if (::unicode_class_lookup(c, 29) || ::unicode_class_lookup(c, 49)) return true;
      }
    }
    if (n->is_element()) {
      const element* ne = static_cast<const element*>(n);
      if (ne->children.size()) {
        n = ne->children[0].ptr();
        continue;
      }
    }
    n = next_node_after(e, n);
  }
  return false;
}

void all_elements_rules(document* d, element* e, list_handle& l) {
  if (e->state.is_popup()) put(l, CSS_CURSOR, token(u"default"));
  if (const tool::ustring* dir = e->attributes.value_of(symbol_v(ATTR_DIR))) {
    const bool automatic = *dir == tool::ustring(u"auto");
    // The text is scanned for "auto" alone, since the walk may have to read the element's whole
    // content before it finds a strong character.
    const bool auto_rtl = automatic && first_strong_is_rtl(e);
    if (*dir == tool::ustring(u"ltr") || (automatic && !auto_rtl)) {
      put(l, CSS_DIRECTION, keyword(kw::direction::ltr));
      // The direction is kept in the state as well as declared; the test after this block reads
      // these bits, so they must be set first. Another word in "dir" changes neither.
      e->state = ui_state_with(e->state, STATE_LTR);
    } else if (*dir == tool::ustring(u"rtl") || auto_rtl) {
      put(l, CSS_DIRECTION, keyword(kw::direction::rtl));
      e->state = ui_state_with(e->state, STATE_RTL);
    }
  }
  // The test is on the state rather than on the attribute, so direction bits that were set before
  // this call count too.
  if (e->state & (STATE_LTR | STATE_RTL)) put(l, CSS_HORIZONTAL_ALIGN, keyword(kw::text_align::start));
  // A style set is assigned to the element itself and adds nothing to the list.
  if (e->attributes.exists(symbol_v(ATTR_STYLESET))) styleset_rule(d, e);
}

bool is_svg_shape_tag(int t) {
  switch (t) {
    case tag::T_G:
    case tag::T_PATH:
    case tag::T_RECT:
    case tag::T_CIRCLE:
    case tag::T_ELLIPSE:
    case tag::T_LINE:
    case tag::T_POLYLINE:
    case tag::T_POLYGON:
    case tag::T_SWITCH:
    case tag::T_RADIALGRADIENT:
    case tag::T_LINEARGRADIENT:
    case tag::T_STOP: return true;
    default: return false;
  }
}

// The SVG baseline keywords as "vertical-align" keywords.
kw::vertical_align baseline_keyword(const tool::ustring& text) {
  using va = kw::vertical_align;
  // Several words share a keyword: "central" is treated as "middle" and "hanging" as "text-top". A
  // word not listed, such as "alphabetic", falls through to the baseline.
  static const struct {
    const char16_t* word;
    va code;
  } words[] = {{u"auto", va::auto_},       {u"middle", va::middle},     {u"central", va::middle},
               {u"hanging", va::text_top}, {u"text-top", va::text_top}, {u"text-bottom", va::text_bottom}};
  for (const auto& w : words)
    if (text == tool::ustring(w.word)) return w.code;
  return va::baseline;
}

}  // namespace

bool element::parse_bool(tool::slice<char16_t> text) { return bool_of_text(text); }

void element::svg_attribute_styles(view* v, document* d, element* e, const attribute_bag& attrs,
                                   style_prop_list* list) {
  if (!list) return;
  static const struct {
    int attribute;
    const char* property;
  } same_named[] = {
      {ATTR_FILL, "fill"},
      {ATTR_FILL_OPACITY, "fill-opacity"},
      {ATTR_FILL_RULE, "fill-rule"},
      {ATTR_STROKE, "stroke"},
      {ATTR_STROKE_WIDTH, "stroke-width"},
      {ATTR_STROKE_LINECAP, "stroke-linecap"},
      {ATTR_STROKE_LINEJOIN, "stroke-linejoin"},
      {ATTR_STROKE_MITERLIMIT, "stroke-miterlimit"},
      {ATTR_STROKE_DASHARRAY, "stroke-dasharray"},
      {ATTR_STROKE_DASHOFFSET, "stroke-dashoffset"},
      {ATTR_STROKE_OPACITY, "stroke-opacity"},
      {ATTR_STOP_COLOR, "stop-color"},
      {ATTR_STOP_OPACITY, "stop-opacity"},
      {ATTR_OPACITY, "opacity"},
      {ATTR_TRANSFORM, "transform"},
      {ATTR_GRADIENTTRANSFORM, "transform"},
  };
  // The bag is walked from its last attribute to its first. Declarations apply in list order, so
  // where two attributes set one property, such as "alignment-baseline" and "dominant-baseline",
  // the one that stands first in the bag is set last and wins.
  for (int i = attrs.items.size() - 1; i >= 0; --i) {
    const attribute_bag::item& it = attrs.items[i];
    const int a = it.name.val();
    if (a == ATTR_ALIGNMENT_BASELINE || a == ATTR_DOMINANT_BASELINE) {
      list->set(CSS_VERTICAL_ALIGN, keyword(baseline_keyword(it.value)), false);
      continue;
    }
    for (const auto& s : same_named) {
      if (s.attribute != a) continue;
      static thread_local int ids[sizeof(same_named) / sizeof(same_named[0])] = {};
      const int k = int(&s - same_named);
      // The cache holds the id plus one, so that 0 can mean "not looked up yet" even for a
      // property whose id is 0: id 41 is kept as 42 and taken back by the "- 1" below. Each thread
      // fills its own array, so no lock is needed.
      if (!ids[k]) ids[k] = property_id_by_name(tool::string(s.property)) + 1;
      // An attribute with an empty value is skipped before the parser sees it.
      if (ids[k] > 0 && it.value.length()) set_property_from_text(d, ids[k] - 1, it.value.chars(), list);
      break;
    }
  }
}

tool::handle<style_prop_list> element::attribute_styles(view* v, document* d) {
  list_handle l;
  switch (tag.val()) {
    case tag::T_P:
    case tag::T_DIV:
    case tag::T_H1:
    // The headings between T_H1 and T_H6 are written as offsets, which relies on the heading tags
    // being numbered in a row.
    case tag::T_H1 + 1:
    case tag::T_H1 + 2:
    case tag::T_H1 + 3:
    case tag::T_H1 + 4:
    case tag::T_H6: align_rule(l, this); break;
    case tag::T_UL: {
      // The depth includes this list, so an outermost one has depth 1 and a disc, the next a
      // circle, and deeper ones a square.
      const int level = list_depth();
      if (level >= 2) zero_vertical_margins(l);
      using lt = kw::list_style_type;
      // The marker by depth goes in before the "type" attribute's, which is appended after it and
      // therefore overrides it when applied.
      put(l, CSS_LIST_STYLE_TYPE, keyword(level <= 1 ? lt::disc : level == 2 ? lt::circle : lt::square));
      list_type_rule(l, this);
      break;
    }
    case tag::T_OL:
      if (list_depth() > 1) zero_vertical_margins(l);
      list_type_rule(l, this);
      break;
    case tag::T_BODY: {
      static const symbol_v text = attribute_named("text");
      static const symbol_v link = attribute_named("link");
      put_color(l, CSS_BACKGROUND_COLOR, this, symbol_v(ATTR_BGCOLOR));
      put_color(l, CSS_COLOR, this, text);
      // The colour of the links inside: the master sheet colours a link
      // with the "hyperlink" variable, which the body's one overrides.
      if (const tool::ustring* c = attributes.value_of(link)) {
        const gool::color_v color = color_from_text(c->chars());
        // This is stored as a variable and not as a property, so it reaches the style through
        // apply_variables() and not through apply().
        if (color.is_defined()) list_of(l)->set_variable(tool::string("hyperlink"), color_to_value(color));
      }
      break;
    }
    case tag::T_FONT: {
      const tool::ustring face = attributes.get(symbol_v(ATTR_FACE));
      // The whole text of "face" goes in as one token; a comma list is not split here.
      if (face.length()) put(l, CSS_FONT_FAMILY, token(face));
      font_size_rule(l, this);
      put_color(l, CSS_COLOR, this, symbol_v(ATTR_COLOR));
      put_color(l, CSS_BACKGROUND_COLOR, this, symbol_v(ATTR_BGCOLOR));
      break;
    }
    case tag::T_TABLE:
      border_rule(l, this);
      spacing_rule(l, this);
      put_color(l, CSS_BACKGROUND_COLOR, this, symbol_v(ATTR_BGCOLOR));
      dimension_rule(l, this, symbol_v(ATTR_WIDTH), CSS_WIDTH);
      dimension_rule(l, this, symbol_v(ATTR_HEIGHT), CSS_HEIGHT);
      float_rule(l, this);
      break;
    case tag::T_TBODY:
    case tag::T_THEAD:
    case tag::T_TFOOT:
      // Border spacing is declared on the table, so a section asks to inherit it; one without a
      // parent has nothing to take it from.
      if (parent) {
        put(l, CSS_BORDER_SPACING_X, inherit_value());
        put(l, CSS_BORDER_SPACING_Y, inherit_value());
      }
      row_alignment_rule(l, this);
      put_color(l, CSS_BACKGROUND_COLOR, this, symbol_v(ATTR_BGCOLOR));
      break;
    case tag::T_TR:
      row_alignment_rule(l, this);
      put_color(l, CSS_BACKGROUND_COLOR, this, symbol_v(ATTR_BGCOLOR));
      cell_dimension_rule(l, this, symbol_v(ATTR_HEIGHT), CSS_HEIGHT);
      break;
    case tag::T_COL:
    case tag::T_COLGROUP: cell_dimension_rule(l, this, symbol_v(ATTR_WIDTH), CSS_WIDTH); break;
    case tag::T_TD:
    case tag::T_TH: cell_rule(l, this); break;
    case tag::T_OPTION:
    case tag::T_OPTIONS: option_rule(this); break;
    case tag::T_IMG:
    case tag::T_PICTURE:
    case tag::T_ICON:
    case tag::T_VIDEO:
    case tag::T_CANVAS: replaced_rule(l, this); break;
    case tag::T_SVG:
      // The presentation attributes come first, then width, height, float and background as for an
      // image, so these later declarations win where both set a property.
      svg_attribute_styles(v, d, this, attributes, list_of(l));
      replaced_rule(l, this);
      break;
    case tag::T_TEXT:
      // Outside SVG, or when the element is synthetic, this tag gets no rule of its own, just
      // those for all elements below.
      if (!is_synthetic() && is_inside_svg()) {
        put(l, CSS_WIDTH, keyword_length(LK_MAX_CONTENT).to_value());
        svg_attribute_styles(v, d, this, attributes, list_of(l));
      }
      break;
    case tag::T_USE: use_rule(v, d, this, l); break;
    default:
      if (is_svg_shape_tag(tag.val())) svg_attribute_styles(v, d, this, attributes, list_of(l));
      break;
  }
  // These run last and for every tag, so a "dir" attribute works on elements that have no case
  // above. The list may still be null afterwards.
  all_elements_rules(d, this, l);
  return l;
}

// Counts the list ancestors together with the element itself, whatever their kinds: a "ul" inside
// an "ol" has depth 2. Elements of other tags in between are passed without counting.
int element::list_depth() const {
  int level = 0;
  for (const element* p = this; p; p = p->parent_element())
    if (is_tag(p, tag::T_UL) || is_tag(p, tag::T_OL) || is_tag(p, tag::T_DIR)) ++level;
  return level;
}

}  // namespace html
