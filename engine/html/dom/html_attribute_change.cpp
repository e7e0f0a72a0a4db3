#include "engine/html/dom/html_attribute_change.h"

#include "engine/html/dom/html_element_edits.h"

namespace html {

// One implementation of the edit and its reactions: the script edits'.
bool set_attribute(view* v, element* e, symbol_v name, const tool::ustring& value) {
  return set_attr(e, name, value, v);
}

bool remove_attribute(view* v, element* e, symbol_v name) { return remove_attr(e, name, v); }

}  // namespace html
