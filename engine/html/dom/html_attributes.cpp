#include "engine/html/dom/html_attributes.h"

#include "engine/gool/gool_names.h"
#include "engine/html/resources/html_url.h"
#include "engine/tool/tl_ustring.h"

namespace html {

// The observer goes first, so that dropping the pairs tells nobody.
attribute_bag::~attribute_bag() { observer = nullptr; }

bool attribute_bag::set(symbol_v name, const tool::ustring& value) {
  const int i = find(name);
  if (i >= 0) {
    if (items[i].value == value) return false;
    items[i].value = value;
  } else {
    items.push(item{name, value});
  }
  if (observer) observer->on_attribute_edit(name);
  return true;
}

bool attribute_bag::set(tool::slice<char> name, tool::slice<char16_t> value) {
  return set(symbol_v(gool::symbol_of(tool::string(name)).id()), tool::ustring(value));
}

bool attribute_bag::remove(symbol_v name) {
  const int i = find(name);
  if (i < 0) return false;
  items.remove(i);
  if (observer) observer->on_attribute_edit(name);
  return true;
}

void attribute_bag::clear() { items.clear(); }

tool::ustring attribute_bag::get(symbol_v name) const {
  const int i = find(name);
  return i >= 0 ? items[i].value : tool::ustring();
}

tool::ustring& attribute_bag::get(tool::ustring& out, symbol_v name, const char* default_text) const {
  const int i = find(name);
  if (i >= 0) out = items[i].value;
  else if (default_text) out = tool::ustring(tool::string(default_text));
  else out.clear();
  return out;
}

bool attribute_bag::operator==(const attribute_bag& b) const {
  if (items.size() != b.items.size()) return false;
  for (int i = 0; i < items.size(); ++i)
    if (!(items[i] == b.items[i])) return false;
  return true;
}

tool::string& attribute_bag::get_url(tool::string& out, tool::slice<char> base, symbol_v name) const {
  const tool::ustring text = get(name);
  if (!text.length()) out = tool::string();
  else if (text[0] == u'#') out = tool::to_utf8(text);
  else out = html::combine_url(base, text.chars());
  return out;
}

} // namespace html
