// Finding elements by a selector text: the first in document order below a
// root, and the nearest from an element up to a root. A text that does not
// compile matches nothing.
#pragma once

#include "engine/html/css/html_selector_simple.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace html {

class element;
class node;
class view;
class style_def;

// A selector text compiled once into its comma-separated rules; an element
// matches the list when it matches any rule. A text that does not compile
// gives an empty list. Each rule with a simple form (html_selector_simple.h)
// is matched through it.
class selector_list {
 public:
  explicit selector_list(tool::slice<char16_t> text);
  ~selector_list();
  bool is_empty() const { return rules.size() == 0; }
  // The element against the rules, combinators searching up to `scope`
  // (null: the element's document).
  bool matches(element* e, node* scope) const;
  // Every descendant of `root` (never root itself) that matches within
  // `scope`, in document order.
  void find_all(element* root, node* scope, tool::array<tool::handle<element>>& out) const;
  // The same as plain pointers, which hold nothing: for a caller that uses
  // them before anything can change the tree.
  void find_all(element* root, node* scope, tool::array<element*>& out) const;
  // The first such descendant, or null.
  element* find_first(element* root, node* scope) const;

  tool::array<tool::handle<style_def>> rules;
  // The simple forms of the rules made by the constructor, one per rule
  // (unusable for a rule without one).
  tool::array<simple_selector> simple;
};

// The first element of the root's subtree (the root included) that matches.
element* find_first(element* root, tool::slice<char16_t> selector);
// The same, among the elements `accept` takes (for the view): a rejected
// element's subtree is not looked into.
element* find_first(element* root, tool::slice<char16_t> selector, bool (*accept)(view*, element*), view* v);
// The first of `from` and its ancestors, up to and including `root`, that
// matches; null without one.
element* find_closest_matching(element* from, element* root, tool::slice<char16_t> selector);

} // namespace html
