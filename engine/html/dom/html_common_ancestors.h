#pragma once
// Nearest common ancestors of two nodes over the tree's different parent
// links.
//
// Each search lists the ancestors of a and of b from the root down (the
// node itself last), compares the two lists from the root and keeps the last
// node both share. The lists are built by loops, so a tree of any depth costs
// no stack; a search costs O(depth of a + depth of b) and allocates the two
// lists. Two nodes of disjoint trees share nothing: every search answers null
// then. Null arguments are allowed and share nothing.
//
// | search                     | links followed       | a equal to b          |
// |----------------------------|----------------------|-----------------------|
// | common_ancestor            | parent               | a                     |
// | common_owner_ancestor      | owner, else parent   | a                     |
// | common_parent              | parent               | a's parent            |
// | common_parent_element      | parent               | a's parent            |
// | common_element_ancestor    | owner, else parent   | a's owner or parent   |
// | common_layout_ancestor     | find_layout_parent   | a's owner or parent   |
//
// The element forms report a common node that is no element (a detached
// text root) and answer its document instead.

namespace html {

class node;
class element;
class view;

node* common_ancestor(node* a, node* b);
node* common_owner_ancestor(node* a, node* b);
node* common_parent(node* a, node* b);
element* common_parent_element(node* a, node* b);
element* common_element_ancestor(node* a, node* b);
// Null unless both nodes are elements shown by `v` (find_layout_parent is
// asked with it).
element* common_layout_ancestor(view* v, node* a, node* b);
// From common_parent upward, the first element whose layout flow code (the
// style's "flow" for the view) is `flow`; null when none is.
element* common_parent_with_flow(view* v, node* a, node* b, int flow);

}  // namespace html
