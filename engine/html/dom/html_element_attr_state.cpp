// State taken from attributes once, when the element first needs its
// state, and the small attribute readers used across the engine.
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

bool has_option_child(const element* e) {
  for (int i = 0; i < e->children.size(); ++i)
    if (e->children[i]->is_element() && static_cast<const element*>(e->children[i].ptr())->tag.val() == tag::T_OPTION)
      return true;
  return false;
}

// "disabled" and the like: present and not a false word.
bool bool_attribute(const element* e, int name) {
  const tool::ustring* text = e->attributes.value_of(symbol_v(name));
  return text && element::parse_bool(text->chars());
}

ui_state with_bit(ui_state s, uint64_t bit, bool on) {
  return on ? ui_state_with(s, ui_state(bit)) : ui_state(uint64_t(s) & ~bit);
}

}  // namespace

element* element::init_state_from_attributes() {
  if (flags.bits & EF_STATE_INITIALIZED) return this;
  if (tag.val() == tag::T_OPTION) {
    const bool node = has_option_child(this) || attributes.exists(symbol_v(ATTR_EXPANDED)) ||
                      attributes.exists(symbol_v(ATTR_COLLAPSED));
    if (!node)
      state = ui_state(uint64_t(state) & ~uint64_t(STATE_EXPANDED | STATE_COLLAPSED));
    else if (!(state & STATE_NODE))
      state = ui_state_with(state, STATE_COLLAPSED);
  }
  state = with_bit(state, STATE_DISABLED, bool_attribute(this, ATTR_DISABLED));
  state = with_bit(state, STATE_READ_ONLY, bool_attribute(this, ATTR_READONLY));
  state = with_bit(state, STATE_CHECKED, bool_attribute(this, ATTR_CHECKED));
  if (const tool::ustring* expanded = attributes.value_of(symbol_v(ATTR_EXPANDED)))
    state = ui_state_with(state, parse_bool(expanded->chars()) ? STATE_EXPANDED : STATE_COLLAPSED);
  if (tag::type_of(tag) != tag::TYPE_NONE) state = with_bit(state, STATE_LINK, attributes.exists(symbol_v(ATTR_HREF)));
  flags.bits |= EF_STATE_INITIALIZED;
  return this;
}

tool::string& element::name_attr(tool::string& out) const {
  out = tool::to_utf8(attributes.get(symbol_v(ATTR_NAME)).chars());
  return out;
}

tool::string& element::key_attr(tool::string& out) const {
  out = tool::to_utf8(attributes.get(symbol_v(ATTR_KEY)).chars());
  return out;
}

tool::ustring& element::lang_attr(tool::ustring& out) const {
  out = attributes.get(symbol_v(ATTR_LANG));
  if (out.length()) out.to_lower();
  return out;
}

}  // namespace html
