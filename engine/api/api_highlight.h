// The element a view's highlighter marks (a host's inspection tools point
// at one element at a time): the view's own highlighter, the behavior
// "highlighter" (html::view::highlight_element).
#pragma once

#include "engine/html/dom/html_element.h"

namespace html {
class view;
}

namespace dravin::api {

// The marked element of the view; null when none (or it died).
html::element* highlighted_element(html::view* v);
// Takes the mark off the view's marked element and puts it on `e` when
// `e` is shown by this same view; null only takes it off.
void set_highlighted_element(html::view* v, html::element* e);

}  // namespace dravin::api
