// Selector queries over the tree: the selector list compiled once per
// query, each rule tried against each candidate.
#include "engine/html/css/html_selector_query.h"

#include "engine/html/css/html_css_istream.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_walkers.h"

namespace html {

selector_list::selector_list(tool::slice<char16_t> text) {
  selector_source src(text, tool::string(), 1);
  parse_selector_list(nullptr, src, rules);
  simple.size(rules.size());
  for (int i = 0; i < rules.size(); ++i) simple[i].compile(rules[i].ptr());
}

selector_list::~selector_list() = default;

bool selector_list::matches(element* e, node* scope) const {
  for (int i = 0; i < rules.size(); ++i) {
    const bool hit = i < simple.size() && simple[i].is_usable() ? simple[i].matches(e, scope)
                                                                : rules[i]->matches(e, scope);
    if (hit) return true;
  }
  return false;
}

namespace {

// Hands every element below the root to `take` in document order, until
// it answers false. The walk reads the child lists themselves: a query
// over a large tree asks no parent for siblings.
template <class F> void each_descendant(element* root, F&& take) {
  struct level {
    element* e;
    int next;
  };
  tool::array<level> path;
  path.push(level{root, 0});
  while (path.size()) {
    level& at = path.last();
    const int count = at.e->children.size();
    if (at.next >= count) {
      path.pop();
      continue;
    }
    // The places of this list from `next` up to the next element, read
    // without a bounds test each; the list is read again after `take`.
    const tool::handle<node>* kids = at.e->children.head();
    element* e = nullptr;
    while (at.next < count) {
      node* n = kids[at.next++].ptr();
      if (n->is_element()) {
        e = static_cast<element*>(n);
        break;
      }
    }
    if (!e) continue;
    if (!take(e)) return;
    if (e->children.size()) path.push(level{e, 0});
  }
}

}  // namespace

void selector_list::find_all(element* root, node* scope, tool::array<element*>& out) const {
  if (!root || is_empty()) return;
  if (rules.size() == 1 && simple.size() == 1 && simple[0].is_usable()) {
    simple[0].find_all(root, scope, out);
    return;
  }
  each_descendant(root, [&](element* e) {
    if (matches(e, scope)) out.push(e);
    return true;
  });
}

void selector_list::find_all(element* root, node* scope, tool::array<tool::handle<element>>& out) const {
  // Plain pointers first, which grow without touching reference counts;
  // the handles are made once, into a list of the right size.
  tool::array<element*> found;
  find_all(root, scope, found);
  if (!found.size()) return;
  out.reserve(out.size() + found.size());
  for (element* e : found) out.push(e);
}

element* selector_list::find_first(element* root, node* scope) const {
  if (!root || is_empty()) return nullptr;
  element* found = nullptr;
  each_descendant(root, [&](element* e) {
    if (!matches(e, scope)) return true;
    found = e;
    return false;
  });
  return found;
}

namespace {

// The whole-document form of the queries below: matches scoped to the
// element's document.
struct compiled_selector : selector_list {
  using selector_list::selector_list;
  bool matches(element* e) const { return selector_list::matches(e, nullptr); }
};

} // namespace

element* find_first(element* root, tool::slice<char16_t> selector) {
  const compiled_selector sel(selector);
  if (!root || !sel.rules.size()) return nullptr;
  for (element* e = root; e; e = next_element(root, e))
    if (sel.matches(e)) return e;
  return nullptr;
}

element* find_first(element* root, tool::slice<char16_t> selector, bool (*accept)(view*, element*), view* v) {
  const compiled_selector sel(selector);
  if (!root || !sel.rules.size()) return nullptr;
  element* e = root;
  while (e) {
    if (!accept(v, e)) {
      e = e == root ? nullptr : next_element_after(root, e);
      continue;
    }
    if (sel.matches(e)) return e;
    e = next_element(root, e);
  }
  return nullptr;
}

element* find_closest_matching(element* from, element* root, tool::slice<char16_t> selector) {
  const compiled_selector sel(selector);
  if (!sel.rules.size()) return nullptr;
  for (element* e = from; e; e = e->parent_element()) {
    if (sel.matches(e)) return e;
    if (e == root) break;
  }
  return nullptr;
}

} // namespace html
