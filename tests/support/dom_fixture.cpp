/*
 * Makes named DOM nodes for tests, prints them by name and verifies a tree's links. Nodes from el,
 * block and tx pass through keep, which stores a name and a handle, so name_of, position and kids
 * can turn pointers into short strings. check_tree uses none of that state: it walks down from a
 * root and returns text for the first fault it meets.
 */
#include "tests/support/dom_fixture.h"

#include <set>

#include "engine/html/style/html_style_startup.h"
#include "tests/support/pixel_view.h"

namespace dravin_test {

dom_fixture::dom_fixture() { html::names_and_styles_init(true); }

html::element* dom_fixture::el(const std::string& name, int tag) {
  return keep(name, new html::element(html::tag_id(tag)));
}

html::element* dom_fixture::block(const std::string& name, html::element* parent, int tag) {
  html::element* e = el(name, tag);
  if (parent) parent->append_child(e, nullptr);
  own_style(e).display = 3;
  return e;
}

html::text* dom_fixture::tx(const std::string& name, const char16_t* chars) {
  return keep(name, new html::text(tool::make_slice(chars)));
}

// Only the handle goes; the entry in names stays, so name_of still answers for the pointer. A node
// kept twice loses one handle per call.
void dom_fixture::drop(const html::node* n) {
  for (auto it = held.begin(); it != held.end(); ++it) {
    if (it->ptr() == n) {
      held.erase(it);
      return;
    }
  }
}

std::string dom_fixture::name_of(const html::node* n) const {
  auto it = names.find(n);
  return it == names.end() ? "?" : it->second;
}

std::string dom_fixture::position(const html::bookmark& bm) const {
  if (!bm.node) return "empty";
  return name_of(bm.node) + "," + std::to_string(bm.pos.val()) + (bm.after ? ",a" : ",b");
}

std::string dom_fixture::kids(const html::element* e) const {
  std::string s;
  for (const tool::handle<html::node>& c : e->children) {
    if (!s.empty()) s += ' ';
    s += name_of(c);
  }
  return s;
}

std::string check_tree(const html::element* root) {
  std::set<const html::node*> seen{root};
  std::vector<const html::element*> pending{root};
  while (!pending.empty()) {
    const html::element* e = pending.back();
    pending.pop_back();
    // Numbering comes first because the index checks below read its results.
    e->number_children();
    int elements = 0;
    for (int i = 0; i < e->children.size(); ++i) {
      const html::node* c = e->children[i];
      const std::string where = e->to_string().c_str() + std::string(" child ") + std::to_string(i);
      if (c->parent_element() != e) return where + ": parent is not the list's owner";
      if (c->index() != i) return where + ": index " + std::to_string(c->index());
      // The root is in the set from the start, so a list leading back to it fails here instead of
      // looping forever.
      if (!seen.insert(c).second) return where + ": in two lists, or a loop";
      if (!c->is_element()) continue;
      const html::element* ce = static_cast<const html::element*>(c);
      // With children text, div, text, div, the second div has index 3 but element_index 1.
      if (!e->is_synthetic() && ce->numbered_element_index() != elements)
        return where + ": element_index " + std::to_string(ce->numbered_element_index());
      ++elements;
      pending.push_back(ce);
    }
    if (e->children.element_size() != elements)
      return e->to_string().c_str() + std::string(": the list counts ") + std::to_string(e->children.element_size()) +
             " element children of " + std::to_string(elements);
  }
  return std::string();
}

}  // namespace dravin_test
