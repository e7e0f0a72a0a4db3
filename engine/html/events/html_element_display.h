// What input routing asks of an element's display and focus settings:
// whether it is displayed, whether it and its ancestors are, its tab index
// and whether it takes text input. A laid-out element answers from its
// computed style; one never styled counts as displayed.
#pragma once

#include "engine/tool/tl_tvalue.h"

namespace html {

class element;
class view;

// The element's computed display is not "none" and it is not collapsed.
bool is_displayed(view* v, element* e);
// The element and every ancestor up to `stop` (excluded), a popup element
// or the top are displayed.
bool is_visible_up_to(view* v, element* e, element* stop);
// The "tabindex" attribute as a number; 0 for a focusable element without
// one; undefined for any other element.
tool::int_v tab_index_of(element* e);
// Text editing takes place in the element: a text INPUT, a TEXTAREA or
// content-editable content.
bool accepts_text_input(view* v, element* e);

} // namespace html
