/*
 * Turns the stored content of exchange items into script values, and keeps a set of items searched
 * by format. Adding holds the set to one item per format, which lets a lookup stop at its first
 * match.
 */
#include "engine/html/events/html_clipboard.h"

#include "engine/tool/tl_json.h"
#include "engine/tool/tl_ustring.h"

namespace html::clipboard {

tool::value html_item::payload() const { return tool::value(tool::ustring(html)); }

tool::value link_item::payload() const {
  tool::value map = tool::value::make_map();
  map.set_item(tool::value("caption"), tool::value(caption));
  map.set_item(tool::value("url"), tool::value(url));
  return map;
}

tool::value json_item::payload() const {
  // Tested before the conversion to wide text, so an overlong text is not copied.
  if (bytes.length() > max_json_bytes) return tool::value();
  const tool::ustring text = tool::from_utf8(tool::slice<unsigned char>(bytes.head(), uint32_t(bytes.length())));
  return tool::xjson::parse(tool::slice<char16_t>(text.c_str(), text.length()));
}

tool::value file_item::payload() const {
  // No URLs at all give an empty array, not an empty string.
  if (urls.length() == 1) return tool::value(urls[0]);
  tool::value list = tool::value::make_array(0);
  for (const tool::ustring& u : urls) list.push(tool::value(u));
  return list;
}

void data::add(item* it) {
  if (!it) return;
  for (auto& held : items)
    if (held->format == it->format) {
      held = it;
      return;
    }
  items.push(tool::handle<item>(it));
}

item* data::get(uint32_t format) const {
  for (const auto& held : items)
    if (held->format == format) return held.ptr();
  return nullptr;
}

uint32_t data::formats() const {
  uint32_t mask = 0;
  // A text and a link give 1 | 4 = 5; an empty set gives 0.
  for (const auto& held : items) mask |= held->format;
  return mask;
}

}  // namespace html::clipboard
