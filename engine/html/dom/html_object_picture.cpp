/*
 * Decides from an OBJECT's tag, attributes and load state whether it stands for a picture, loading
 * nothing itself.
 */
#include "engine/html/dom/html_object_picture.h"

#include "engine/gool/gool_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/tool/tl_ustring.h"

namespace html {

symbol_v object_data_attribute() {
  static const symbol_v s(gool::symbol_of(tool::string("data")).id());
  return s;
}

namespace {

bool is_image_type(const tool::ustring& type) {
  const tool::string t = tool::to_utf8(type.chars());
  const char* c = t.c_str();
  while (*c == ' ' || *c == '\t') ++c;
  static const char prefix[] = "image/";
  // Setting bit 0x20 folds case: 'I' (0x49) becomes 'i' (0x69). The end of the string fails before
  // `c` can step past it.
  for (int i = 0; prefix[i]; ++i, ++c)
    if (!*c || (*c | 0x20) != prefix[i]) return false;
  // A subtype must follow at once, so "image/" and "image/;q=1" are refused.
  return *c && *c != ';' && *c != ' ';
}

}  // namespace

bool object_shows_picture(const element* e) {
  if (e->tag.val() != tag::T_OBJECT || e->is_synthetic()) return false;
  const tool::ustring* data = e->attributes.value_of(object_data_attribute());
  if (!data || !data->length()) return false;
  if (const tool::ustring* type = e->attributes.value_of(symbol_v(ATTR_TYPE)); type && !is_image_type(*type))
    return false;
  return !e->state.intersects(STATE_INCOMPLETE) || e->state.intersects(STATE_BUSY);
}

}  // namespace html
