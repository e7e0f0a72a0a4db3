// html::restyle_by_reach: the restyle after a change of one attribute of
// an element, limited to the elements whose matched rules can change.
//
// The style bags that can style the element (the document's with its
// named sets, and the master sheet's) say what a change of the names
// involved reaches (html_change_reach.h): for "class" the words that came
// or went, for "id" the old and the new id, and for any attribute the
// tests of the attribute itself. No reach: nothing is restyled. The
// element itself, when its own compounds test a name; its descendants,
// next sibling, later siblings or their subtrees as the reach says, of
// those only the elements the subject compound of a reaching rule matches.
//
// Inside a batch of edits that holds the element, the batch takes the
// change instead (nothing is restyled now).
// Each element restyled drops its style and resolves it at once, so that
// its own change reaction asks for the update its change needs; when the
// resolved record differs from the one it replaces, what its descendants
// inherit may differ, and its whole subtree is restyled with it. Records
// come from the bags' pools as in any resolution, so elements that shared
// one before share it again.
//
// Answers false, having restyled nothing, where it cannot prove the reach:
// the element has behaviors (a control may style by what it reads itself),
// is a document's root (whose rare attributes restyle the page), is outside
// a document, or has no view; the caller then restyles the
// subtree as before. `restyled`, when given, receives every element
// restyled, in the order they were.
// Cost: one hash probe per name and bag, then a walk of the reached
// elements with a compound test each; nothing for an unnamed change.
#pragma once

#include "engine/html/base/html_names.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class element;
class view;

bool restyle_by_reach(element* e, symbol_v name, const tool::ustring* old_value, view* v,
                      tool::array<element*>* restyled = nullptr);

}  // namespace html
