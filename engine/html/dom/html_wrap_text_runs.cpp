// Loose inline content wrapped into TEXT elements.
#include "engine/html/dom/html_wrap_text_runs.h"

#include "engine/html/dom/html_element.h"

namespace html {

namespace {

bool in_run(const node* n) {
  if (n->is_text() || n->is_comment()) return true;
  if (!n->is_element()) return false;
  const int t = tag::type_of(static_cast<const element*>(n)->tag);
  return t == tag::TYPE_INLINE || t == tag::TYPE_INLINE_BLOCK;
}

// The element that stands for `e`: down the chain of single element
// children; null when the chain ends at an element that holds nothing to
// wrap (no children, one that is no element, or content it may not hold).
element* worked_on(element* e) {
  for (;;) {
    if (tag::content_model_of(e->tag) != tag::CONTENT_ANY) return nullptr;
    const int n = e->children.size();
    if (n == 0) return nullptr;
    if (n > 1) return e;
    node* only = e->children[0];
    if (!only->is_element()) return nullptr;
    e = static_cast<element*>(only);
  }
}

// Wraps the runs among e's children; the block children go on `pending`.
bool wrap_children(element* e, tool::array<tool::handle<element>>& pending) {
  const tool::handle<element> hold(e);
  int made = 0;
  for (int i = 0; i < e->children.size();) {
    int end = i;
    bool significant = false;
    while (end < e->children.size() && in_run(e->children[end])) {
      significant = significant || !e->children[end]->is_insignificant();
      ++end;
    }
    if (end == i) {
      node* block = e->children[i];
      if (block->is_element()) pending.push(static_cast<element*>(block));
      ++i;
      continue;
    }
    if (!significant) {
      i = end;
      continue;
    }
    tool::array<tool::handle<node>> run;
    for (int k = i; k < end; ++k) run.push(e->children[k]);
    for (const tool::handle<node>& n : run) {
      e->unlink_child(n);
      n->unlink();
    }
    // The wrapper goes in empty (an element without children needs no
    // test against the ancestors), then takes the run.
    tool::handle<element> wrapper = create_element(tag_id(tag::T_TEXT));
    e->insert_child(i, wrapper, nullptr);
    wrapper->append_children(run, nullptr);
    ++i;
    ++made;
  }
  if (!made) return false;
  e->drop_layout(nullptr);
  return true;
}

}  // namespace

bool wrap_text_runs(element* e) {
  if (!e) return false;
  tool::array<tool::handle<element>> pending;
  element* first = worked_on(e);
  const bool changed = first && wrap_children(first, pending);
  while (pending.size()) {
    tool::handle<element> next = pending.pop();
    if (element* x = worked_on(next)) wrap_children(x, pending);
  }
  return changed;
}

}  // namespace html
