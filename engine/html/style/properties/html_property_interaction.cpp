// Property handlers: what steers interaction with an element - its role,
// context menu, style sets, appearance, pointer events, drag and drop, the
// layout mapping and the popup position, animation and attachment. Names go to the document's pool of
// narrow names, so equal names of many elements share one string.
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/style/html_mapping_values.h"
#include "engine/html/style/html_option_values.h"
#include "engine/html/style/properties/html_property_bindings.h"
#include "engine/html/style/properties/html_property_conversions.h"
#include "engine/tool/eval/tl_pool.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

using call = property_call;

tool::string text_of(const tool::value& v) { return tool::to_utf8(v.get_string()); }

// "role": the none marker alone gives no role; otherwise the text of the
// first item, kept in one process-wide pool.
bool role(call& c) {
  if (c.count() == 1 && is_none_value(c.item(0))) {
    c.s.role = tool::ustring();
    return true;
  }
  static tool::pool<tool::ustring>* const roles = new tool::pool<tool::ustring>(36);
  const tool::ustring text = c.item(0).get_string();
  const int index = roles->intern(text);
  c.s.role = index < 0 ? text : roles->get(index);
  return true;
}

// "context-menu": none for both; a url() the menu document; a selector()
// or any other string the menu element.
bool context_menu(call& c) {
  const tool::value v = c.item(0);
  if (is_none_value(v)) {
    c.s.context_menu = tool::string("none");
    c.s.context_menu_url = tool::string("none");
  } else if (is_url_value(v)) {
    c.s.context_menu_url = interned_narrow(c.doc(), text_of(v));
  } else if (v.is_string()) {
    c.s.context_menu = interned_narrow(c.doc(), text_of(v));
  }
  return true;
}

// A name, or "none" for the none marker; anything else leaves the field.
template <auto Field> bool name_or_none(call& c) {
  const tool::value v = c.item(0);
  if (v.is_string())
    c.s.*Field = interned_narrow(c.doc(), text_of(v));
  else if (is_none_value(v))
    c.s.*Field = interned_narrow(c.doc(), tool::string("none"));
  return true;
}

bool accept_drop(call& c) {
  const tool::value v = c.item(0);
  if (is_none_value(v))
    c.s.accept_drop = tool::string("none");
  else if (v.is_string())
    c.s.accept_drop = interned_narrow(c.doc(), text_of(v));
  return true;
}

bool draggable(call& c) {
  parse_draggable(c.s.draggable, c.item(0));
  return true;
}

bool drop(call& c) {
  parse_drop(c.s.drop, c.item(0));
  return true;
}

bool mapping(call& c) {
  parse_mapping(c.s.mapping, c.all());
  return true;
}

bool popup_position(call& c) {
  parse_popup_position(c.s.popup_position.first, c.s.popup_position.second, c.all());
  return true;
}

bool popup_animation(call& c) {
  c.s.popup_animation = c.item(0);
  return true;
}

const property_binding bindings[] = {
    {CSS_ROLE, role},
    {CSS_CONTEXT_MENU, context_menu},
    {CSS_STYLE_SET, name_or_none<&style::style_set>},
    {CSS_STYLE_SET_BASE, name_or_none<&style::style_set_base>},
    {CSS_APPEARANCE, keyword_handler<kw::appearance, &para_style::appearance>},
    {CSS_POINTER_EVENTS, keyword_handler<kw::pointer_events, &style::pointer_events>},
    {CSS_ACCEPT_DROP, accept_drop},
    {CSS_DRAGGABLE, draggable},
    {CSS_DROP, drop},
    {CSS_MAPPING, mapping},
    {CSS_POPUP_POSITION, popup_position},
    {CSS_POPUP_ANIMATION, popup_animation},
    {CSS_POPUP_ATTACHMENT, keyword_handler<popup_attachment, &style::popup_attachment>},
};

}  // namespace

tool::slice<property_binding> interaction_property_bindings() { return tool::slice<property_binding>(bindings); }

}  // namespace html
