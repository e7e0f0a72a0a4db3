// Style sets: named, self-contained collections of rules (a style bag made
// by "@set") that an element takes its rules from instead of the document's
// general rules, through the "style-set" property. Sets nest: an element in
// an inner set inside an outer one gets the inner set's rules and, of the
// outer set, only the important declarations.
//
// The master style sheet's bag (html::master_style_bag) answers set names
// the document does not define.
#pragma once

#include "engine/html/css/html_style_bag.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/style/html_applied_style_list.h"

namespace html {

class document;
class element;

// The set of a holder: the one it already holds; else the document's (or
// the master sheet's) set of that name; else, when the document has a view,
// the set from the holder's style sheet, loaded now. The diagnostics (with
// subsystem 2, severity 2): "KVT: local @set %s not found\n" for a set the
// document should define; "KVT: @set %s not found in %s\n" for a sheet that
// loads without it (an empty set is then registered under the name, so
// later lookups find that); "KVT: failed to load set %s from %s\n". A set
// found is kept in the holder; null leaves the holder to try again.
style_bag* resolve_style_set(document* d, style_set_holder* h);

// The same holder; only one present: false; else the same resolved set (two
// unresolved holders count as the same).
bool same_style_set(const style_set_holder* a, const style_set_holder* b);

// Adds the rules of the element's style sets to the list: its own set
// within the set's scope root (the topmost ancestor in the same set), then
// each enclosing set within its own scope, marked outer. Answers the number
// of sets whose rules were collected.
int collect_style_set_rules(element* e, document* d, style_set_holder* h, applied_style_list& list);

}  // namespace html
