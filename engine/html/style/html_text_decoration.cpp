/*
 * Splits the items of a text decoration over four fields, offering each item to one reader after
 * another.
 */
#include "engine/html/style/html_text_decoration.h"

#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_enum_value.h"

namespace html {

bool parse_decoration_color(gool::color_v& field, const tool::value& v) {
  if (v.is_string()) {
    if (!(v.get_string() == u"currentcolor")) return false;
    field.set(1, gool::SYS_CURRENTCOLOR);
    return true;
  }
  if (!v.is_color()) return false;
  return field.from_value(v);
}

bool parse_text_decoration(tool::int_v& line, tool::int_v& style, gool::color_v& color, length_v& thickness,
                           tool::slice<tool::value> items) {
  // Keywords are merged in typed locals, because the plain integer fields know no keyword table.
  enum_v<kw::text_decoration> l;
  enum_v<kw::text_decoration_style> st;
  line = l;
  style = st;
  color.clear();
  thickness.clear();
  bool ok = true;
  for (const tool::value& v : items) {
    if (l.merge_keyword(v) || st.merge_keyword(v) || parse_decoration_color(color, v) || thickness.from_value(v, 2))
      continue;
    ok = false;
    break;
  }
  // This runs after a refused item too, so a style read before it still gets its underline.
  if (st.is_defined() && l.is_undefined()) l = int(kw::text_decoration::underline);
  line = l;
  style = st;
  return ok;
}

}  // namespace html
