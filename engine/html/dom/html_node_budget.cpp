/*
 * Measures what nodes cost in bytes and keeps a memory account's total in step with those costs.
 * The shared state is node::account and node::charged: recharge writes them from a fresh
 * own_footprint, give_back_charge clears them, and fits reads them to ask only for growth. A node
 * with an account holds one reference on it.
 */
#include "engine/html/dom/html_node_budget.h"

#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"

namespace html {

size_t text_footprint(const text* t, size_t units) {
  // Ten units cost sizeof(text) + 10 * (2 + 32), which is 340 bytes above the fixed size, before
  // any per-character records.
  size_t bytes = sizeof(text) + units * (sizeof(char16_t) + text_layout_bytes_per_unit);
  if (t && t->char_origins.size()) bytes += units * sizeof(char_origin);
  if (t && t->marks.size()) bytes += units * sizeof(mark_set);
  return bytes;
}

size_t attribute_footprint(size_t value_units) {
  return sizeof(attribute_bag::item) + sizeof(tool::ustring) + value_units * sizeof(char16_t);
}

size_t own_footprint(const node* n) {
  if (n->is_text() || n->is_comment()) {
    const text* t = static_cast<const text*>(n);
    return text_footprint(t, size_t(t->chars.size()));
  }
  if (!n->is_element()) return sizeof(node);
  const element* e = static_cast<const element*>(n);
  size_t bytes = sizeof(element) + size_t(e->children.size()) * sizeof(tool::handle<node>);
  for (const attribute_bag::item& it : e->attributes.items) bytes += attribute_footprint(size_t(it.value.length()));
  return bytes;
}

namespace {

// Each node of the subtree in document order, by a loop over a stack of
// (element, next child).
template <class F> void each_in_subtree(node* root, F&& f) {
  f(root);
  if (!root->is_element()) return;
  struct step {
    element* e;
    int next;
  };
  tool::array<step> stack;
  stack.push(step{static_cast<element*>(root), 0});
  while (stack.size()) {
    step& top = stack.last();
    if (top.next >= top.e->children.size()) {
      stack.pop();
      continue;
    }
    // The index advances before the push below, because a push may move the stack's storage and
    // leave `top` dangling.
    node* c = top.e->children[top.next++].ptr();
    f(c);
    if (c->is_element() && static_cast<element*>(c)->children.size()) stack.push(step{static_cast<element*>(c), 0});
  }
}

}  // namespace

size_t subtree_footprint(const node* n) {
  size_t bytes = 0;
  each_in_subtree(const_cast<node*>(n), [&](node* c) { bytes += own_footprint(c); });
  return bytes;
}

bool fits(const tool::memory_account* a, const node* n, size_t footprint) {
  if (!a) return true;
  const size_t held = n->account == a ? n->charged : 0;
  // The first test also keeps the unsigned subtraction from wrapping. With 100 held, a footprint
  // of 140 asks for 40 and one of 80 asks for nothing.
  return footprint <= held || a->allows(footprint - held);
}

void recharge(tool::memory_account* a, node* n) {
  if (!a && !n->account) return;
  const size_t bytes = a ? own_footprint(n) : 0;
  // Staying in the same account leaves its reference count alone; only the bytes are swapped.
  if (n->account == a) {
    a->give_back(n->charged);
    a->charge(bytes);
    n->charged = bytes;
    return;
  }
  give_back_charge(n);
  if (!a) return;
  a->add_ref();
  a->charge(bytes);
  n->account = a;
  n->charged = bytes;
}

void recharge_subtree(tool::memory_account* a, node* n) {
  each_in_subtree(n, [&](node* c) { recharge(a, c); });
}

void give_back_charge(node* n) {
  tool::memory_account* a = n->account;
  if (!a) return;
  n->account = nullptr;
  // The bytes go back before the release, which may drop the last reference to the account.
  a->give_back(n->charged);
  n->charged = 0;
  a->release();
}

}  // namespace html
