// Test support for DOM tests: named nodes, a one-line form of a child list
// ("a t1 b"), and a check of the tree's invariants after every edit.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"

namespace dravin_test {

class dom_fixture {
 public:
  // Fills the name registries (once per process).
  dom_fixture();

  // A new element (a DIV unless told otherwise) or text node under a name;
  // the fixture keeps a handle to it.
  html::element* el(const std::string& name, int tag = html::tag::T_DIV);
  html::text* tx(const std::string& name, const char16_t* chars = u" ");
  // A displayed block (a DIV unless told otherwise) with a used style of
  // its own, appended to `parent` first (attaching lets go of styles) when
  // there is one.
  html::element* block(const std::string& name, html::element* parent, int tag = html::tag::T_DIV);
  // Keeps a node the test made itself, under a name.
  template <class N> N* keep(const std::string& name, N* n) {
    names[n] = name;
    held.push_back(n);
    return n;
  }
  // Lets go of the fixture's handle to a node.
  void drop(const html::node* n);

  std::string name_of(const html::node* n) const;
  // A position as "name,pos,a" (after) or "name,pos,b" (before); "empty"
  // for a bookmark without a node.
  std::string position(const html::bookmark& bm) const;
  // The names of an element's children, space-separated.
  std::string kids(const html::element* e) const;

  std::map<const html::node*, std::string> names;
  std::vector<tool::handle<html::node>> held;
};

// The invariants of the tree below a root: every child points at the
// element whose list holds it, its index (once numbered) is its place and
// an element child's element_index counts the element children before it;
// the list's count of element children is theirs; no node is in two lists
// and no element contains itself. Empty when they
// hold, else the first fault found.
std::string check_tree(const html::element* root);

}  // namespace dravin_test
