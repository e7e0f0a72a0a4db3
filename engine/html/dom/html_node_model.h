// The node model: the few questions that comparing two trees asks of a
// node (kind, tag, text, key, children), and the structural match built on
// them. Tree diffing (the script reactor's element morphing), the editing
// actions and html::node::is_same_structure share these accessors, so all
// of them agree on what "the same node" means.
//
// Every accessor answers the neutral value (0, empty, null) for a null node
// or a node of the wrong kind.
#pragma once

#include "engine/tool/tl_string_t.h"

namespace html {

class node;

namespace node_model {

// 1 for an element, 3 for any other node (texts and comments alike); 0 for
// null.
int kind(const node* n);
// The tag symbol of an element; 0 otherwise.
int tag(const node* n);
// The characters of a text node; empty for every other node (a comment
// included).
tool::ustring text(const node* n);
// An element's key, the first non-empty of: "id", "key", "value" (OPTION
// and BUTTON only), "name". Empty otherwise.
tool::ustring key(const node* n);
int child_count(const node* n);
// The child at i; null outside the list or for a node that is no element.
node* child_at(const node* n, int i);

}  // namespace node_model

// Whether two trees have the same structure: same kinds; texts equal (two
// comments always match, and a comment matches an empty text); elements of
// the same tag whose keys agree when either has one, with as many children,
// matched pairwise in order. Other attributes, styles and states take no
// part. Walks without recursion, so deep trees are fine.
bool node_match(const node* a, const node* b);

}  // namespace html
