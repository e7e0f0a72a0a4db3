/*
 * Trees are walked by following child, sibling and parent links, with no stack and no list of
 * visited nodes, so the element last handed out is all a walk has to remember. The stepping
 * helpers come in pairs: one form enters an element's children first, the other passes them by and
 * climbs. The walkers choose their next element from these or from plain sibling steps and leave
 * through yield or finish, which keep `resume` and `current` in agreement.
 */
#include "engine/html/dom/html_walkers.h"

namespace html {

// --- stepping helpers --------------------------------------------------------------------------
element* next_element(const element* root, const element* e) {
  // With `e` equal to `root` this enters root's children; a childless root gives null, as the
  // climb stops at once.
  if (element* c = e->first_element_child()) return c;
  return next_element_after(root, e);
}

element* next_element_after(const element* root, const element* e) {
  // Root is tested before its sibling is looked at, so the climb cannot leave the subtree. In
  // root(a(b), c), from b: b has no next sibling, a is climbed to, and its sibling c is the
  // answer.
  while (e && e != root) {
    if (element* s = e->next_element_sibling()) return s;
    e = e->parent_element();
  }
  return nullptr;
}

element* prev_element(const element* root, const element* e) {
  if (element* c = e->last_element_child()) return c;
  return prev_element_before(root, e);
}

element* prev_element_before(const element* root, const element* e) {
  // The parent climbed to is not an answer itself: the mirrored order has handed it out before its
  // children.
  while (e && e != root) {
    if (element* s = e->prev_element_sibling()) return s;
    e = e->parent_element();
  }
  return nullptr;
}

node* next_node_after(const element* root, const node* n) {
  while (n && n != root) {
    if (node* s = n->next_sibling()) return s;
    n = n->parent_element();
  }
  return nullptr;
}

node* prev_node_before(const element* root, const node* n) {
  while (n && n != root) {
    if (node* s = n->prev_sibling()) return s;
    n = n->parent_element();
  }
  return nullptr;
}

namespace {

// The end of a walk: the next call starts over.
bool finish(generator_state& g, tool::handle<element>& current) {
  // `out` is not written here, so after the end the caller's variable still holds the previous
  // element.
  g.resume = 0;
  current = nullptr;
  return false;
}

bool yield(generator_state& g, tool::handle<element>& current, element* e, element*& out) {
  if (!e) return finish(g, current);
  current = e;
  g.resume = 1;
  out = e;
  return true;
}

}  // namespace

// --- walkers -----------------------------------------------------------------------------------
bool each_child::operator()(element*& out) {
  // The parent is needed for the first step only; later steps use the sibling link of `current`.
  element* next;
  if (resume == 0)
    next = current ? current.ptr() : (parent ? parent->first_element_child() : nullptr);
  else
    next = current ? current->next_element_sibling() : nullptr;
  return yield(*this, current, next, out);
}

bool each_element::operator()(element*& out) {
  element* next = nullptr;
  if (!root) return finish(*this, current);
  if (resume == 0) {
    next = current ? next_element(root, current) : root->first_element_child();
  } else if (current) {
    next = skip ? next_element_after(root, current) : next_element(root, current);
  }
  // Good for one step only: the caller sets it again for each subtree to pass over.
  skip = false;
  return yield(*this, current, next, out);
}

bool each_filtered_child::operator()(element*& out) {
  if (!accept && !exclude) {
    element* next;
    if (resume == 0)
      next = current ? current.ptr() : (parent ? parent->first_element_child() : nullptr);
    else
      next = current ? current->next_element_sibling() : nullptr;
    return yield(*this, current, next, out);
  }
  // With a filter present, a `current` set before the first call is where the search starts after;
  // without filters it is handed out itself.
  element* c;
  if (resume == 0)
    c = current ? current->next_element_sibling() : (parent ? parent->first_element_child() : nullptr);
  else
    c = current ? current->next_element_sibling() : nullptr;
  for (; c; c = c->next_element_sibling()) {
    if (exclude && exclude(ctx, c)) continue;
    if (accept && !accept(ctx, c)) continue;
    return yield(*this, current, c, out);
  }
  return finish(*this, current);
}

bool each_filtered_element::operator()(element*& out) {
  if (!root) return finish(*this, current);
  // Both directions share the loop below: step_in visits the children of an element next,
  // step_over leaves them out.
  const auto step_in = [this](const element* e) { return forward ? next_element(root, e) : prev_element(root, e); };
  const auto step_over = [this](const element* e) {
    return forward ? next_element_after(root, e) : prev_element_before(root, e);
  };
  element* c;
  if (resume == 0) {
    if (current)
      c = step_in(current);
    else
      c = forward ? root->first_element_child() : root->last_element_child();
  } else {
    if (!current) return finish(*this, current);
    c = skip_matched_children ? step_over(current) : step_in(current);
  }
  while (c) {
    // A pruned element is neither handed out nor entered, and `accept` is not asked about it. One
    // that `accept` refuses is still entered, so its descendants can match.
    if (prune && prune(ctx, c)) {
      c = step_over(c);
    } else if (!accept || accept(ctx, c)) {
      return yield(*this, current, c, out);
    } else {
      c = step_in(c);
    }
  }
  return finish(*this, current);
}

}  // namespace html
