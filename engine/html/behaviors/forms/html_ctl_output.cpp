/*
 * Shows one value as formatted text inside an element. A value from the attribute or from a caller
 * passes through set_value, which picks the kind by the type attribute, to show_value, which keeps
 * the raw value, formats it and hands the text to set_text. The formatter reports back through a
 * state object, from which the invalid state and the negative mark are set or cleared.
 */
#include "engine/html/behaviors/forms/html_ctl_output.h"

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/view/html_view.h"

namespace html {

tool::ustring get_placeholder_text(const element* e) {
  if (!e) return tool::ustring();
  // Presence decides, not content: novalue="" beside placeholder="n/a" gives the empty text.
  if (const tool::ustring* t = e->attributes.value_of(symbol_v(ATTR_NOVALUE))) return *t;
  return e->attributes.get(symbol_v(ATTR_PLACEHOLDER));
}

}  // namespace html

namespace html::behavior {

namespace {

ctl_factory* output_factory = nullptr;

}  // namespace

void output_ctl_init() {
  output_factory = new list_factory<output_ctl>("output");
  ctl_factory::add(output_factory);
}

tool::string output_ctl::get_behavior_name() const { return factory_name(output_factory, "output"); }

bool output_ctl::attach(view& v, element* e) {
  if (!e) return false;
  const tool::ustring text = e->attributes.get(symbol_v(ATTR_VALUE));
  // With no value text the element's existing children stay as the markup had them.
  if (text.length()) set_value(v, e, tool::value(text));
  return true;
}

bool output_ctl::set_value(view& v, element* e, const tool::value& val) {
  if (!e) return false;
  const tool::ustring kind = e->attributes.get(symbol_v(ATTR_TYPE));
  show_value(v, e, val, kind.chars());
  return true;
}

bool output_ctl::get_value(view& v, element* e, tool::value& out) {
  out = value;
  return true;
}

void output_ctl::show_value(view& v, element* e, const tool::value& val, tool::slice<char16_t> kind) {
  output_format_state st;
  st.v = &v;
  st.lang = e->get_lang();
  st.placeholder = get_placeholder_text(e);
  st.format = get_attr_string(e, tool::make_slice("format"));
  value = val;
  const tool::ustring text = format_output(output_kind_of(kind), e, val, st);
  set_text(v, e, text.chars());
  // Two separate tests, because a third answer is possible: a formatter that reports neither yes
  // nor no leaves the state as the previous value set it.
  if (st.novalue == tri_state::yes)
    e->set_state(&v, ui_state(STATE_INVALID));
  else if (st.novalue == tri_state::no)
    e->clear_state(&v, ui_state(STATE_INVALID));
  static const gool::symbol negative("negative");
  if (st.negative == tri_state::yes)
    set_attr(e, symbol_v(negative.id()), tool::ustring(), &v);
  else if (st.negative == tri_state::no)
    remove_attr(e, symbol_v(negative.id()), &v);
}

bool output_ctl::set_text(view& v, element* e, tool::slice<char16_t> text) {
  if (!e) return false;
  bool changed = false;
  node* only = e->children.size() == 1 ? e->children[0].ptr() : nullptr;
  if (!only || !only->is_text()) {
    if (e->children.size()) {
      e->remove_children(nullptr);
      changed = true;
    }
    // A lone child that is no text node has just been removed, so the pointer must not reach the
    // text cast below.
    only = nullptr;
  }
  if (only) {
    changed = static_cast<html::text*>(only)->replace_characters(text, nullptr) || changed;
  } else {
    e->append_child(new html::text(text), nullptr);
    changed = true;
  }
  // One request covers removal, replacement and append alike.
  if (changed) v.add_to_update(e, UPDATE_RELAYOUT);
  return true;
}

}  // namespace html::behavior
