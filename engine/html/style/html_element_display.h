// What input routing asks of an element's display and focus settings:
// whether it is displayed, whether it and its ancestors are, its tab index
// and whether it takes text input. In a view an element answers from its
// resolved style (resolved on demand); without a view, from its computed
// style, and one never styled counts as displayed.
#pragma once

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

class element;
class view;

// The element's computed display is not "none" and it is not collapsed.
bool is_displayed(view* v, element* e);
// The element and every ancestor up to `stop` (excluded), a popup element
// or the top are displayed.
bool is_visible_up_to(view* v, element* e, element* stop);
// The "tabindex" attribute as a number: the signed decimal its text begins
// with ("12abc" is 12, "abc" and "" are 0), saturated to 32 bits; 0 for a
// focusable element without one (a behavior that takes the focus makes
// the element focusable); undefined for a disabled element and for any
// other element.
tool::int_v tab_index_of(element* e);
// The tab-order walk passes over the element and everything below it: a
// disabled element hides its whole subtree from keyboard navigation.
bool skips_focus_walk(element* e);
// Text editing takes place in the element: a text INPUT, a TEXTAREA or
// content-editable content.
bool accepts_text_input(view* v, element* e);
// The first element of the root's subtree, the root included, that
// matches the selector, in document order and into nested documents; with
// displayed_only an element that is not displayed is passed over with its
// subtree. Null without a match.
element* find_first_in_subtree(view* v, element* root, tool::slice<char16_t> selector, bool displayed_only);

}  // namespace html
