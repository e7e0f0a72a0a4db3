// The element's answers to structural selector tests: its place among the
// children of its tag (:first-of-type, :last-of-type, :only-of-type), the
// pseudo-element kind of its tag, and the first and last children that
// count for :empty and the child-position tests.
#include "engine/html/dom/html_element.h"

namespace html {

// --- selector predicates -----------------------------------------------------------------------
namespace {
// The element children of p with the tag t, from `from` (inclusive) to `to`
// (exclusive), stopping at `limit` found.
int count_of_type(const element* p, int t, int from, int to, int limit) {
  int n = 0;
  for (int i = tool::max(from, 0); i < tool::min(to, p->children.size()) && n < limit; ++i) {
    const node* c = p->children[i];
    if (c->is_element() && static_cast<const element*>(c)->tag.val() == t) ++n;
  }
  return n;
}
}  // namespace

bool element::has_one_child_of_type(int t) const { return count_of_type(this, t, 0, children.size(), 2) == 1; }

bool element::has_children_of_type(int t) const { return count_of_type(this, t, 0, children.size(), 1) > 0; }

bool element::is_first_of_type() const {
  const element* p = parent_element();
  if (!p) return false;
  const int at = index();
  return at >= 0 && count_of_type(p, tag.val(), 0, at, 1) == 0;
}

bool element::is_last_of_type() const {
  const element* p = parent_element();
  if (!p) return false;
  const int at = index();
  return at >= 0 && count_of_type(p, tag.val(), at + 1, p->children.size(), 1) == 0;
}

bool element::is_only_of_type() const { return is_first_of_type() && is_last_of_type(); }

pseudo_element_kind element::pseudo_kind() const {
  switch (tag.val()) {
    case tag::T_BEFORE: return PSEUDO_BEFORE;
    case tag::T_AFTER: return PSEUDO_AFTER;
    case tag::T_MARKER: return PSEUDO_MARKER;
    case tag::T_SHADE: return PSEUDO_SHADE;
    default: return PSEUDO_NONE;
  }
}

node* element::first_significant_child() const {
  for (const tool::handle<node>& c : children)
    if (!c->is_insignificant()) return c;
  return nullptr;
}

node* element::last_significant_child() const {
  for (int i = children.size() - 1; i >= 0; --i)
    if (!children[i]->is_insignificant()) return children[i];
  return nullptr;
}

}  // namespace html
