// Reading an element's used style as the element services do: the record
// for a view (never null: an unresolved element reads the shared null
// style) and its integer codes with "not set" and "inherit" read as 0.
#pragma once

#include "engine/html/css/html_css_keywords.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_style_record.h"

namespace html {

// The element's used style for the view, resolved through its provider
// (which answers a resolved record at once).
inline const style& used_style_of(view* v, const element* e) {
  const style* s = const_cast<element*>(e)->get_style(v);
  return s ? *s : *null_style();
}

// A style code as the element predicates read it: unset or "inherit" is 0.
inline int style_code(const tool::int_v& c) { return c._v == int(0x80000000u) || c._v == int(0x80000001u) ? 0 : c._v; }

// A keyword property's code as its keyword table's type
// (html_css_keywords.h), read as style_code reads it: unset or "inherit"
// is the keyword of code 0.
template <class E> E keyword_code(const tool::int_v& c) { return E(style_code(c)); }

// Where a box puts its content in a height larger than the content: an
// inline or inline-block box at the top, any other as its vertical content
// alignment (top when the style sets none).
inline kw::vertical_align content_alignment(const style& s) {
  const auto d = keyword_code<kw::display>(s.display);
  if (d == kw::display::inline_ || d == kw::display::inline_block) return kw::vertical_align::top;
  return kw::vertical_align(s.vertical_content_alignment(int(kw::vertical_align::top)));
}

// The float code of a style: 1 left, 2 right, anything else 0. An
// absolutely positioned or fixed box is placed by its offsets and floats
// on neither side.
inline int float_code(const style& s) {
  if (!s.float_value.is_int()) return 0;
  const auto position = keyword_code<kw::position>(s.position);
  if (position == kw::position::absolute || position == kw::position::fixed) return 0;
  const int f = s.float_value._i();
  return f == 1 || f == 2 ? f : 0;
}

}  // namespace html
