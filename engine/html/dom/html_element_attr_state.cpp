// State taken from attributes once, when the element first needs its
// state, the element's own value, and the small attribute readers used
// across the engine.
#include <charconv>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_value.h"

namespace html {

namespace {

bool has_option_child(const element* e) {
  for (int i = 0; i < e->children.size(); ++i)
    if (e->children[i]->is_element() && static_cast<const element*>(e->children[i].ptr())->tag.val() == tag::T_OPTION)
      return true;
  return false;
}

ui_state with_bit(ui_state s, uint64_t bit, bool on) {
  return on ? ui_state_with(s, ui_state(bit)) : ui_state(uint64_t(s) & ~bit);
}

bool is_word(const tool::ustring& text, const char16_t* word) {
  return tool::slice<char16_t>(text.chars()) == tool::make_slice(word);
}

// The whole text (white space around it aside) read locale-free as an
// integer or a number; false when anything else is in it.
template <class N> bool whole_number(const tool::ustring& text, N& out) {
  const tool::string narrow = tool::to_utf8(text.chars());
  const char* first = narrow.c_str();
  const char* last = first + narrow.length();
  while (first < last && (*first == ' ' || *first == '\t' || *first == '\n' || *first == '\r')) ++first;
  while (last > first && (last[-1] == ' ' || last[-1] == '\t' || last[-1] == '\n' || last[-1] == '\r')) --last;
  if (first < last && *first == '+') ++first;
  if (first == last) return false;
  const std::from_chars_result r = std::from_chars(first, last, out);
  return r.ec == std::errc() && r.ptr == last;
}

// The "value" attribute as the type its "as" attribute names: "integer",
// "float", or "numeric" (an integer when it reads as one, else a float);
// a text that is not such a number, and any other "as", give the text.
bool typed_value_attribute(const element* e, tool::value& out) {
  const tool::ustring* text = e->attributes.value_of(symbol_v(ATTR_VALUE));
  if (!text) return false;
  const tool::ustring as = e->attributes.get(symbol_v(ATTR_AS));
  const bool integer = is_word(as, u"integer") || is_word(as, u"numeric");
  const bool real = is_word(as, u"float") || is_word(as, u"numeric");
  int i = 0;
  double d = 0;
  if (integer && whole_number(*text, i))
    out = tool::value(i);
  else if (real && whole_number(*text, d))
    out = tool::value(d);
  else
    out = tool::value(*text);
  return true;
}

}  // namespace

bool element::get_typed_value_attr(tool::value& out) const {
  const tool::ustring* text = attributes.value_of(symbol_v(ATTR_VALUE));
  if (!text) return false;
  const tool::ustring as = attributes.get(symbol_v(ATTR_AS));
  if (as.length() && !is_word(as, u"auto")) return typed_value_attribute(this, out);
  // The automatic reading: the words of booleans and null, then an
  // integer, then a number, then a length with its unit ("12px",
  // "1.5em"); any other text stays text.
  int i = 0;
  double d = 0;
  if (is_word(*text, u"true") || is_word(*text, u"false")) {
    out = tool::value(is_word(*text, u"true"));
  } else if (is_word(*text, u"null")) {
    out = tool::value::make_null();
  } else if (whole_number(*text, i)) {
    out = tool::value(i);
  } else if (whole_number(*text, d)) {
    out = tool::value(d);
  } else {
    const tool::value length = tool::parse_number(text->chars(), false);
    out = length.is_length() ? length : tool::value(*text);
  }
  return true;
}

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
  // The attributes that give state, found in one pass over the list (the
  // first pair of a name, as a lookup finds it).
  const tool::ustring* disabled = nullptr;
  const tool::ustring* read_only = nullptr;
  const tool::ustring* checked = nullptr;
  const tool::ustring* expanded = nullptr;
  bool href = false;
  for (const attribute_bag::item& a : attributes.items) {
    const tool::ustring** slot = nullptr;
    switch (a.name.val()) {
      case ATTR_DISABLED: slot = &disabled; break;
      case ATTR_READONLY: slot = &read_only; break;
      case ATTR_CHECKED: slot = &checked; break;
      case ATTR_EXPANDED: slot = &expanded; break;
      case ATTR_HREF: href = true; break;
      default: break;
    }
    if (slot && !*slot) *slot = &a.value;
  }
  // "disabled" and the like: present and not a false word.
  state = with_bit(state, STATE_DISABLED, disabled && parse_bool(disabled->chars()));
  state = with_bit(state, STATE_READ_ONLY, read_only && parse_bool(read_only->chars()));
  state = with_bit(state, STATE_CHECKED, checked && parse_bool(checked->chars()));
  if (expanded) state = ui_state_with(state, parse_bool(expanded->chars()) ? STATE_EXPANDED : STATE_COLLAPSED);
  // The tag's type is looked up (under the names' lock) only where the
  // link bit could change.
  if ((href || (state & STATE_LINK)) && tag::type_of(tag) != tag::TYPE_NONE) state = with_bit(state, STATE_LINK, href);
  flags.bits |= EF_STATE_INITIALIZED;
  return this;
}

bool element::get_value(view* v, tool::value& out, bool no_text) {
  if (typed_value_attribute(this, out)) return true;
  if (const tool::ustring* key = attributes.value_of(symbol_v(ATTR_KEY))) {
    out = tool::value(*key);
    return true;
  }
  if (no_text) return false;
  out = tool::value(get_text());
  return true;
}

bool element::set_value(view* v, const tool::value& val, bool no_text) {
  const tool::ustring text = val.is_undefined() || val.is_null() ? tool::ustring() : val.to_string();
  if (tag.val() == tag::T_INPUT || tag.val() == tag::T_OPTION) {
    set_attr(this, symbol_v(ATTR_VALUE), text, v);
    return true;
  }
  if (no_text) return false;
  set_text(text.chars(), v);
  return true;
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
