/*
 * Defines the two role strings once; the extern declarations give them external linkage.
 */
#include "engine/html/behaviors/html_ctl_select.h"

namespace html {

const tool::ustring option_tag_name(u"option");
const tool::ustring menu_item_tag_name(u"menu-item");

} // namespace html
