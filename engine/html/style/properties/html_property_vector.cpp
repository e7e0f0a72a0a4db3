// Property handlers: the fill and stroke of vector content. Every field is
// in the character part, so it is inherited like a text property.
#include <cstring>

#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/style/html_gradient.h"
#include "engine/html/style/properties/html_property_bindings.h"
#include "engine/html/style/properties/html_property_conversions.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

using call = property_call;

// A colour (which ends an earlier reference); else a url(...) whose
// fragment (after the first "#", empty without one) names a paint element
// of the document, a colour after it standing in when the element does not
// paint. "none" is kept as the transparent colour the other painters read
// and as the reference "none", which vector content tells from a
// transparent colour. False for none of these.
bool paint_of(call& c, gool::color_v& color, tool::string& ref) {
  const tool::value v = c.item(0);
  if (parse_color_value(color, v)) {
    ref = is_none_value(v) ? interned_narrow(c.doc(), tool::string("none")) : tool::string();
    return true;
  }
  if (!is_url_value(v)) return false;
  const tool::string text = tool::to_utf8(v.get_string());
  const char* hash = strchr(text.c_str(), '#');
  ref = interned_narrow(c.doc(), hash ? tool::string(hash + 1) : tool::string());
  gool::color_v fallback;
  if (c.count() > 1 && parse_color_value(fallback, c.item(1))) color = fallback;
  return true;
}

// A colour, a reference, else a gradient.
bool fill(call& c) {
  if (!paint_of(c, c.s.fill, c.s.fill_ref)) parse_gradient(c.s.fill_gradient, c.item(0));
  return true;
}

bool stroke(call& c) {
  paint_of(c, c.s.stroke, c.s.stroke_ref);
  return true;
}

template <auto Field> bool opacity(call& c) {
  c.s.*Field = byte_from_value(c.item(0));
  return true;
}

bool stroke_miterlimit(call& c) {
  c.s.stroke_miterlimit = float_from_value(c.item(0));
  return true;
}

bool stroke_dasharray(call& c) {
  c.s.stroke_dasharray = c.count() ? tool::value::make_array(c.all()) : tool::value();
  return true;
}

const property_binding bindings[] = {
    {CSS_FILL, fill},
    {CSS_FILL_OPACITY, opacity<&style::fill_opacity>},
    {CSS_FILL_RULE, keyword_handler<kw::fill_rule, &style::fill_rule>},
    {CSS_STROKE, stroke},
    {CSS_STROKE_WIDTH, length_handler<&style::stroke_width, LENGTH_NUMBER>},
    {CSS_STROKE_LINECAP, keyword_handler<kw::stroke_linecap, &style::stroke_linecap>},
    {CSS_STROKE_LINEJOIN, keyword_handler<kw::stroke_join, &style::stroke_linejoin>},
    {CSS_STROKE_MITERLIMIT, stroke_miterlimit},
    {CSS_STROKE_DASHARRAY, stroke_dasharray},
    {CSS_STROKE_DASHOFFSET, fresh_length_handler<&style::stroke_dashoffset>},
    {CSS_STROKE_OPACITY, opacity<&style::stroke_opacity>},
    {CSS_STOP_COLOR, color_handler<&style::stroke>},
    {CSS_STOP_OPACITY, opacity<&style::stroke_opacity>},
};

}  // namespace

tool::slice<property_binding> vector_property_bindings() { return tool::slice<property_binding>(bindings); }

}  // namespace html
