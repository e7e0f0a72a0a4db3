// Selector queries over the tree: the selector list compiled once per
// query, each rule tried against each candidate.
#include "engine/html/html_selector_query.h"

#include "engine/html/html_css_istream.h"
#include "engine/html/html_element.h"
#include "engine/html/html_style_def.h"
#include "engine/html/html_walkers.h"

namespace html {

namespace {

// An empty `rules` after the constructor means nothing can match; the finders test for that and
// return before they walk.
struct compiled_selector {
  explicit compiled_selector(tool::slice<char16_t> text) {
    selector_source src(text, tool::string(), 1);
    parse_selector_list(nullptr, src, rules);
  }
  // One matching rule is enough: for "a, b" an element that matches either is taken.
  bool matches(element* e) const {
    for (const tool::handle<style_def>& r : rules)
      if (r->matches(e, nullptr)) return true;
    return false;
  }
  tool::array<tool::handle<style_def>> rules;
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
      // Stepping past the whole subtree keeps a rejected element's descendants out. A rejected
      // root has nothing after it within its own subtree, so the search ends.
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
    // Tested after the match, so `root` itself can be the answer. With a null `root`, or one that
    // is not above `from`, the climb goes on to the top of the tree.
    if (e == root) break;
  }
  return nullptr;
}

} // namespace html
