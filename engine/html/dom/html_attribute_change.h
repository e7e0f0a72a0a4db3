// Changing an element's attribute from outside the markup (the engine's C
// interface, scripts): the bag is changed, then the element's styles are
// dropped where the change affects them, the view is asked for a restyle,
// and the element's behaviors hear which attribute changed.
#pragma once

#include "engine/html/base/html_names.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class element;
class view;

// Sets the attribute; false (and nothing told) when it already had that
// value. The view may be null: the element's own view is asked then.
bool set_attribute(view* v, element* e, symbol_v name, const tool::ustring& value);
// Removes the attribute; false when it had none.
bool remove_attribute(view* v, element* e, symbol_v name);

}  // namespace html
