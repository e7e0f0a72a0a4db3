/*
 * Reduces nodes to kind, tag, text, key and children, and compares two trees through those answers
 * alone. node_match keeps the pairs still to compare on its own stack and stops at the first
 * difference; the accessors take null, so it needs no null checks.
 */
#include "engine/html/dom/html_node_model.h"

#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"

namespace html {
namespace node_model {

namespace {
const element* as_element(const node* n) { return n && n->is_element() ? static_cast<const element*>(n) : nullptr; }
}  // namespace

int kind(const node* n) {
  if (!n) return 0;
  return n->is_element() ? NODE_ELEMENT : NODE_TEXT;
}

int tag(const node* n) {
  const element* e = as_element(n);
  return e ? e->tag.val() : 0;
}

tool::ustring text(const node* n) { return n && n->is_text() ? n->get_text() : tool::ustring(); }

tool::ustring key(const node* n) {
  const element* e = as_element(n);
  if (!e) return tool::ustring();
  // An empty value counts as absent: id="" with key="row" gives "row".
  tool::ustring k = e->attributes.get(ATTR_ID);
  if (k.length()) return k;
  k = e->attributes.get(ATTR_KEY);
  if (k.length()) return k;
  if (e->tag.val() == tag::T_OPTION || e->tag.val() == tag::T_BUTTON) {
    k = e->attributes.get(ATTR_VALUE);
    if (k.length()) return k;
  }
  return e->attributes.get(ATTR_NAME);
}

int child_count(const node* n) {
  const element* e = as_element(n);
  return e ? e->children.size() : 0;
}

node* child_at(const node* n, int i) {
  const element* e = as_element(n);
  if (!e || i < 0 || i >= e->children.size()) return nullptr;
  return e->children[i];
}

}  // namespace node_model

bool node_match(const node* a, const node* b) {
  tool::array<tool::pair<const node*, const node*>> pending;
  pending.push(tool::pair<const node*, const node*>(a, b));
  while (pending.size()) {
    // Popped by value, since the pushes below may reuse or move the slot.
    const tool::pair<const node*, const node*> p = pending.pop();
    const int k = node_model::kind(p.first);
    if (k != node_model::kind(p.second)) return false;
    // Two nulls also end here, both with kind 0 and empty text, and so match.
    if (k != NODE_ELEMENT) {
      if (node_model::text(p.first) != node_model::text(p.second)) return false;
      continue;
    }
    if (node_model::tag(p.first) != node_model::tag(p.second)) return false;
    const tool::ustring ka = node_model::key(p.first), kb = node_model::key(p.second);
    // A keyed element never matches an unkeyed one; two unkeyed ones go on to their children.
    if ((ka.length() || kb.length()) && ka != kb) return false;
    const int n = node_model::child_count(p.first);
    // Equal counts keep every index in the loop below valid on both sides.
    if (n != node_model::child_count(p.second)) return false;
    // Pushed last to first, so the first pair is compared first.
    for (int i = n - 1; i >= 0; --i)
      pending.push(
          tool::pair<const node*, const node*>(node_model::child_at(p.first, i), node_model::child_at(p.second, i)));
  }
  return true;
}

}  // namespace html
