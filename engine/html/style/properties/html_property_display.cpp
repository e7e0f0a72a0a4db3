// Property handlers: display, visibility, layering, floats, flow, overflow
// and scrolling, list markers, page breaks, stacking, generated content and
// the script class and aspects an element's style names.
#include <cmath>

#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/css/html_enum_value.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/style/html_background_values.h"
#include "engine/html/style/html_flow_values.h"
#include "engine/html/style/html_option_values.h"
#include "engine/html/style/properties/html_property_bindings.h"
#include "engine/html/style/properties/html_property_conversions.h"
#include "engine/tool/eval/tl_pool.h"

namespace html {

namespace {

using call = property_call;

// The properties whose acceptance is the result of the whole assignment.
template <class E, auto Field> bool deciding_keyword(call& c) { return set_keyword_in_place<E>(c.s.*Field, c.item(0)); }

// A number as the nearest integer, one beyond the 32-bit range held at
// its end (not a NaN: 0).
int saturated_int(double d) {
  if (!(d == d)) return 0;
  if (d <= double(INT32_MIN)) return INT32_MIN;
  if (d >= double(INT32_MAX)) return INT32_MAX;
  return int(std::lround(d));
}

// Booleans and integers as they are, floats rounded, strings read as
// integers; 0 for anything else.
int converting_int(const tool::value& v) {
  if (v.is_bool()) return v.get_bool() ? 1 : 0;
  if (v.is_int()) return v.get_int(0);
  if (v.is_float()) return saturated_int(v.get_double(0));
  if (v.is_string()) return saturated_int(std::trunc(tool::value::string_to_double(v.get_string().c_str())));
  return 0;
}

bool display(call& c) { return deciding_keyword<kw::display, &style::display>(c); }
bool visibility(call& c) { return deciding_keyword<kw::visibility, &style::visibility>(c); }
bool layer(call& c) { return deciding_keyword<kw::layer, &style::layer>(c); }

bool float_side(call& c) {
  parse_float(c.s.float_value, c.item(0));
  return true;
}

bool flow(call& c) { return c.s.flow.parse_list(c.all()); }

template <auto Field> bool template_list(call& c) {
  c.s.*Field = tool::value::make_array(c.all(), 0);
  return true;
}

bool overflow(call& c) {
  tool::int_v code;
  tool::value manner;
  parse_overflow(code, manner, c.all());
  c.s.overflow_x = code;
  c.s.overflow_y = code;
  c.s.scroll_manner_x = manner;
  c.s.scroll_manner_y = manner;
  return true;
}
template <auto Field, auto Manner> bool overflow_axis(call& c) {
  parse_overflow(c.s.*Field, c.s.*Manner, c.all());
  return true;
}

bool overscroll(call& c) {
  set_keyword_field<kw::overscroll_behavior>(c.s.overscroll_behavior_x, c.item(0));
  if (c.count() >= 2)
    set_keyword_field<kw::overscroll_behavior>(c.s.overscroll_behavior_y, c.item(1));
  else
    c.s.overscroll_behavior_y = c.s.overscroll_behavior_x;
  return true;
}

bool scroll_manner(call& c) {
  tool::value manner;
  set_scroll_manner(manner, c.item(0));
  c.s.scroll_manner_x = manner;
  c.s.scroll_manner_y = manner;
  return true;
}
template <auto Field> bool scroll_manner_axis(call& c) {
  set_scroll_manner(c.s.*Field, c.item(0));
  return true;
}

// "list-style", item by item: none sets the type "none"; else an image
// reference sets the image; else a position keyword the position; else a
// type keyword the type. An item that fits nothing is passed over.
bool list_style(call& c) {
  for (const tool::value& v : c.all()) {
    if (is_none_value(v)) {
      c.s.list_style_type = int(kw::list_style_type::none);
      continue;
    }
    if (parse_image_ref(c.doc(), c.s.list_style_image, v)) continue;
    if (set_keyword_in_place<kw::list_style_position>(c.s.list_style_position, v)) continue;
    set_keyword_in_place<kw::list_style_type>(c.s.list_style_type, v);
  }
  return true;
}

bool list_style_image(call& c) {
  parse_image_ref(c.doc(), c.s.list_style_image, c.item(0));
  return true;
}

template <auto Field> bool page_break(call& c) {
  parse_page_break(c.s.*Field, c.item(0));
  return true;
}

bool z_index(call& c) {
  // inherit is the record's inherit word, which the cascade replaces by the
  // parent's z-index (as a number it would convert to 0).
  if (is_inherit_value(c.item(0))) {
    c.s.z_index = tool::int_v::inherit_value();
    return true;
  }
  // The two lowest integers mark an unset value and inherit in the record:
  // a z-index below the rest stays the lowest one it can hold.
  c.s.z_index = tool::max(converting_int(c.item(0)), INT32_MIN + 2);
  return true;
}

// Generated content is kept once per distinct value for the process.
tool::pool<tool::value>& content_pool() {
  static tool::pool<tool::value> pool(64);
  return pool;
}

bool content(call& c) {
  const int index = content_pool().intern(c.item(0));
  c.s.content = index < 0 ? c.item(0) : content_pool().get(index);
  return true;
}

// The behavior names, one space between each ("none" stays a name: the
// element detaches what the property attached).
bool behavior(call& c) {
  tool::string names;
  for (const tool::value& v : c.all()) {
    const tool::string n = v.is_null() ? tool::string(v.units() == 0xAFEE ? "none" : "") : tool::string(v.to_string());
    if (!n.length()) continue;
    if (names.length()) names += ' ';
    names += n.chars();
  }
  c.s.behavior = names;
  return true;
}

// The text of a name item: an identifier or a string; "none" stays a name.
tool::string name_text(const tool::value& v) {
  if (is_none_value(v)) return tool::string("none");
  return v.is_string() && v.units() != tool::value::string_url ? tool::string(v.get_string()) : tool::string();
}

// A module URL, resolved against the document's.
tool::string module_url(call& c, const tool::value& v) {
  const tool::string text(v.get_string());
  document* d = c.doc();
  return d ? html::combine_url(d->get_url().src.chars(), text.chars()) : text;
}

// "prototype": the script class by name (a global name or a dotted path),
// then the module that exports it as url(...), either order.
bool prototype(call& c) {
  tool::string name, url;
  for (const tool::value& v : c.all()) {
    if (is_url_value(v))
      url = module_url(c, v);
    else if (!name.length())
      name = name_text(v);
  }
  c.s.prototype = name;
  c.s.prototype_url = url;
  return true;
}

// "vertical-scrollbar" / "horizontal-scrollbar": the name of the style set
// the element's scrollbar takes its part styles from ("none": no set).
template <auto Field> bool scrollbar_set(call& c) {
  const tool::slice<tool::value> items = c.all();
  if (!items.length) return false;
  c.s.*Field = is_marker(items[0], none_units) ? tool::string("none") : name_text(items[0]);
  return true;
}

// "aspect": aspects in order, each a name or a call Name(key: value, ...)
// whose arguments become its parameters, optionally followed by the
// url(...) of its module; each is set into the record's list, which
// replaces an aspect of the same name whose parameters differ.
bool aspect(call& c) {
  const tool::slice<tool::value> items = c.all();
  for (uint32_t i = 0; i < items.length; ++i) {
    const tool::value& v = items[i];
    handler_list::item it;
    if (v.is_function()) {
      const tool::function_value* f = v.get_function();
      it.name = tool::string(f->name);
      tool::function_value* m = new tool::function_value();
      m->params = f->params;
      it.params = tool::value::make_map(m);
    } else if (v.is_string() && !is_url_value(v)) {
      it.name = tool::string(v.get_string());
    } else {
      continue;
    }
    if (i + 1 < items.length && is_url_value(items[i + 1])) it.url = module_url(c, items[++i]);
    c.s.aspect.set(it);
  }
  return true;
}

const property_binding bindings[] = {
    {CSS_DISPLAY, display},
    {CSS_BEHAVIOR, behavior},
    {CSS_VISIBILITY, visibility},
    {CSS_LAYER, layer},
    {CSS_CLEAR, keyword_handler<kw::clear, &style::clear>},
    {CSS_FLOAT, float_side},
    {CSS_FLOW, flow},
    {CSS_FLOW_ROWS, template_list<&style::flow_rows>},
    {CSS_FLOW_COLUMNS, template_list<&style::flow_columns>},
    {CSS_OVERFLOW, overflow},
    {CSS_OVERFLOW_X, overflow_axis<&style::overflow_x, &style::scroll_manner_x>},
    {CSS_OVERFLOW_Y, overflow_axis<&style::overflow_y, &style::scroll_manner_y>},
    {CSS_OVERSCROLL_BEHAVIOR, overscroll},
    {CSS_OVERSCROLL_BEHAVIOR_X, keyword_handler<kw::overscroll_behavior, &style::overscroll_behavior_x>},
    {CSS_OVERSCROLL_BEHAVIOR_Y, keyword_handler<kw::overscroll_behavior, &style::overscroll_behavior_y>},
    {CSS_SCROLL_MANNER, scroll_manner},
    {CSS_SCROLL_MANNER_X, scroll_manner_axis<&style::scroll_manner_x>},
    {CSS_SCROLL_MANNER_Y, scroll_manner_axis<&style::scroll_manner_y>},
    {CSS_LIST_STYLE, list_style},
    {CSS_LIST_STYLE_IMAGE, list_style_image},
    {CSS_LIST_STYLE_POSITION, keyword_handler<kw::list_style_position, &style::list_style_position>},
    {CSS_LIST_STYLE_TYPE, keyword_handler<kw::list_style_type, &style::list_style_type>},
    {CSS_LIST_MARKER_COLOR, color_handler<&style::list_marker_color>},
    {CSS_LIST_MARKER_SIZE, length_handler<&style::list_marker_size>},
    {CSS_LIST_MARKER_STYLE, keyword_handler<kw::border_style, &style::list_marker_style>},
    {CSS_PAGE_BREAK_BEFORE, page_break<&style::page_break_before>},
    {CSS_PAGE_BREAK_AFTER, page_break<&style::page_break_after>},
    {CSS_PAGE_BREAK_INSIDE, page_break<&style::page_break_inside>},
    {CSS_Z_INDEX, z_index},
    {CSS_CONTENT, content},
    {CSS_PROTOTYPE, prototype},
    {CSS_VERTICAL_SCROLLBAR, scrollbar_set<&style::vertical_scrollbar>},
    {CSS_HORIZONTAL_SCROLLBAR, scrollbar_set<&style::horizontal_scrollbar>},
    {CSS_ASPECT, aspect},
};

}  // namespace

tool::slice<property_binding> display_property_bindings() { return tool::slice<property_binding>(bindings); }

}  // namespace html
