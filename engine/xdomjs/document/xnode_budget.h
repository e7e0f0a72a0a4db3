// The budget of what the scripts of an untrusted document make in its tree
// (html_node_budget.h), as the members that make it ask for it: the
// growth is asked first and refused with the script's "out of memory"
// (om::out_of_memory) before anything changed, then the new or changed
// nodes are charged. The scripts of a trusted document have no account,
// and every call here is then a test of a null pointer.
#pragma once

#include <cstddef>

#include "engine/html/dom/html_attributes.h"
#include "engine/html/dom/html_node_budget.h"
#include "engine/xdomjs/xcontext.h"

namespace dvjs {

// The account the calling context's document charges (null: none).
tool::memory_account* budget_of(xcontext& c);

// Throws om::out_of_memory unless `bytes` more fit the context's account.
void require_room(xcontext& c, size_t bytes);
// Throws om::out_of_memory unless the node may grow to `footprint`.
void require_room(xcontext& c, const html::node* n, size_t footprint);
// Charges the node (the subtree) as it stands now to the context's account.
void charge_node(xcontext& c, html::node* n);
void charge_subtree(xcontext& c, html::node* n);

// Throws om::out_of_memory unless the element may hold an attribute `name`
// of `units` characters in place of the one it has (if any).
void require_attr_room(xcontext& c, const html::element* e, html::symbol_v name, size_t units);
// Throws om::out_of_memory unless the element may hold the list's
// attributes in place of all of its own.
void require_attrs_room(xcontext& c, const html::element* e, const html::attribute_bag& list);

// html::set_attr when the value fits the calling document's budget
// (om::out_of_memory otherwise, nothing set), the element charged after;
// answers set_attr's answer.
bool set_attr_within_budget(xcontext& c, html::element* e, html::symbol_v name, const tool::ustring& value,
                            html::view* v);

// An upper bound of the footprint of the nodes the markup parses into:
// each "<" but an end tag's opens at most a few elements (with those the tree builder
// implies) and ends at most one text, an attribute takes two bytes of it at
// least, and no text or value has more units than the markup has bytes.
// Asked before markup is parsed, so that a refused insertion builds
// nothing.
size_t markup_footprint_bound(tool::slice<char> markup);

}  // namespace dvjs
