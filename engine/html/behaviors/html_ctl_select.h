// The role names of the select, list and menu behaviors: an element counts
// as an option item when its tag is OPTION or its "role" equals
// option_tag_name, and as a menu item when its tag is LI or its "role"
// attribute equals menu_item_tag_name.
#pragma once

#include "engine/tool/tl_string_t.h"

namespace html {

extern const tool::ustring option_tag_name;     // "option"
extern const tool::ustring menu_item_tag_name;  // "menu-item"

} // namespace html
