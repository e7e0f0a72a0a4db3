// Finding elements by a selector text, through a selector context
// (html_selector_context.h): every match below a root, the first one,
// matches handed to a callback, and the nearest matching element from an
// element upwards in its several forms.
//
// The searches below a root never return the root itself, and pass over
// nested documents (the content of frames) with everything in them; only
// find_first may be asked to enter them. With a null root the walk starts
// at the view's document, which is then a candidate too. Matches inside
// matches are found (a "div" query over nested DIVs finds both). With
// visible_only an element that is not visible is no result, but what lies
// below it still may be.
//
// The upward searches compile the text themselves; "depth" counts the
// elements tested, 0 for no limit. A text that does not compile finds
// nothing and is reported: the searches below a root write "bad selector
// %S\n" on the debug output; find_closest writes "wrong selector:%S\n" on
// the process's debug channel and raises the check "0", find_closest_layout
// raises "0", find_closest_within says nothing. Callers that pass text from
// outside (scripts) compile a selector_list first and use the forms that
// take one, which report nothing.
#pragma once

#include <functional>

#include "engine/html/css/html_selector_context.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace html {

class document;
class element;
class view;

// Appends every match below the root, in document order.
void find_all(view* v, tool::array<tool::handle<element>>& out, element* root, tool::slice<char16_t> selector,
              bool visible_only);
// The same as plain pointers, which hold nothing: for a caller that uses
// them before anything can change the tree.
void find_all(view* v, tool::array<element*>& out, element* root, tool::slice<char16_t> selector, bool visible_only);
// Calls the callback for each match in document order until it answers
// true. An empty callback finds nothing (a caller's error, reported).
void find_each(view* v, element* root, tool::slice<char16_t> selector, const std::function<bool(element*)>& callback,
               bool visible_only);
// The first match below the root, or null; null at once for an empty
// selector. A selector that starts with "<" is a caller's error (reported)
// that still moves the scope.
element* find_first(view* v, element* root, tool::slice<char16_t> selector, bool visible_only, bool into_documents);
// The first match of `selector` below the nearest element at or above the
// root that matches `ancestor_selector` (the root itself when that is
// empty); with an empty `selector`, that ancestor when one was asked for
// and found and it is not the root, else null.
element* find_first_in_closest(view* v, element* root, tool::slice<char16_t> selector,
                               tool::slice<char16_t> ancestor_selector, bool visible_only);
// The element or its nearest ancestor that matches within the document,
// never the document itself; null when the document or the element is
// null.
element* find_closest(view* v, document* d, element* e, tool::slice<char16_t> selector, int depth);
element* find_closest(view* v, document* d, element* e, const selector_list& selector, int depth);
// find_closest in the element's own document; null when it has none.
element* find_closest_of(view* v, element* e, tool::slice<char16_t> selector, int depth);
element* find_closest_of(view* v, element* e, const selector_list& selector, int depth);
// The element or its nearest ancestor up to and including the root that
// matches within the root; null when either is null. The first argument
// is not used.
element* find_closest_within(view* unused, element* root, element* e, tool::slice<char16_t> selector);
// The nearest match along the layout parents (a shown popup leads to its
// owner, html::element::find_layout_parent), below the root (which is not
// tested); a null root bounds nothing.
element* find_closest_layout(view* v, element* root, element* e, tool::slice<char16_t> selector, int depth);
element* find_closest_layout(view* v, element* root, element* e, const selector_list& selector, int depth);

}  // namespace html
