// Child navigation and search: element children and siblings, searches by
// id, tag, "for" and name, the layout children and the parents that layout
// and accessibility walks climb to.
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

// Scans the child list from the place after el and skips nodes that are not elements, so text
// between two elements is passed over. A null el, or one with no element after it, gives null.
element* element::next_element_child(const element* el) const {
  if (!el || el->parent_element() != this) TOOL_REPORT("el->parent == this");
  if (!el) return nullptr;
  number_children();
  // With an index of -1 the loop below would start at 0 and answer the first element child as if
  // it followed el.
  if (el->index() == -1) return nullptr;
  for (int i = el->index() + 1; i < children.size(); ++i)
    if (children[i]->is_element()) return static_cast<element*>(children[i].ptr());
  return nullptr;
}

element* element::prev_element_child(const element* el) const {
  if (!el || el->parent_element() != this) TOOL_REPORT("el->parent == this");
  if (!el) return nullptr;
  number_children();
  // The scan starts one below this index, so an index past the list's end would read outside it.
  // An index of 0 or -1 needs no test: the loop then does not run.
  if (el->index() >= children.size()) return nullptr;
  for (int i = el->index() - 1; i >= 0; --i)
    if (children[i]->is_element()) return static_cast<element*>(children[i].ptr());
  return nullptr;
}

// Derives the count from the last element child's zero-based element index: for text, A, text, B
// the last is B with index 1, so the answer is 2. Without an element child it is 0.
int element::element_count() const {
  number_children();
  const element* last = last_element_child();
  return last ? tool::max(0, last->numbered_element_index()) + 1 : 0;
}

// Returns null for a negative n or one past the last element child. For text, A, text, B and n = 1
// the scan starts at A, whose element index is 0, and goes on to B, whose index is 1.
element* element::child_element(int n) const {
  if (n < 0) return nullptr;
  number_children();
  // The n-th element child is at index n or later.
  for (int i = n; i < children.size(); ++i) {
    node* c = children[i];
    if (c->is_element() && static_cast<element*>(c)->numbered_element_index() == n) return static_cast<element*>(c);
  }
  return nullptr;
}

namespace {

// Depth-first in document order over copies of the child lists, so that a
// caller editing the tree while it uses an answer cannot disturb the walk,
// and without recursion per level.
template <class Test> element* search_down(const element* root, bool include_self, bool skip_documents, Test&& test) {
  if (include_self && test(root)) return const_cast<element*>(root);
  tool::array<tool::handle<element>> pending;
  const auto push_children = [&](const element* e) {
    // Pushed last first, so that pop yields the first child next and its whole subtree comes
    // before its siblings.
    for (int i = e->children.size() - 1; i >= 0; --i) {
      node* c = e->children[i];
      // A skipped document is neither tested nor entered. The root is exempt, as this looks at
      // children only.
      if (!c->is_element() || (skip_documents && c->is_document())) continue;
      pending.push(tool::handle<element>(static_cast<element*>(c)));
    }
  };
  push_children(root);
  while (pending.size()) {
    tool::handle<element> e = pending.pop();
    if (test(e.ptr())) return e.ptr();
    push_children(e);
  }
  return nullptr;
}

// The shared climb of the nearest searches: this element, the subtrees of
// its other element children, then the parent with this element as the
// branch to skip.
template <class Test> element* search_nearest(element* start, const element* from, Test&& test) {
  for (element* e = start; e;) {
    if (test(e)) return e;
    // With no branch given, the start's own subtree is not searched: the climb goes straight to
    // the parent. For an input beside a label in a form, the order is input, form, label, then the
    // form's parent and its other children.
    if (from) {
      for (element* c = e->first_element_child(); c; c = c->next_element_sibling()) {
        if (c == from) continue;
        if (element* found = search_down(c, true, false, test)) return found;
      }
    }
    element* p = e->parent_element();
    // Passing the start itself as the branch confines the search to it and its subtree. After a
    // climb the branch is a child of e, so this cannot stop a later round.
    if (!p || from == e) return nullptr;
    from = e;
    e = p;
  }
  return nullptr;
}

}  // namespace

// When several elements share the id, the first in document order is returned.
element* element::find_by_id(tool::slice<char16_t> id, bool include_self, bool skip_documents) const {
  return search_down(this, include_self, skip_documents,
                     [&](const element* e) { return e->attributes.get(ATTR_ID).chars() == id; });
}

element* element::find_descendant_by_tag(int t, bool include_self, bool skip_documents) const {
  return search_down(this, include_self, skip_documents, [&](const element* e) { return e->tag.val() == t; });
}

element* element::find_nearest_by_for(tool::slice<char16_t> value, const element* from) {
  return search_nearest(this, from, [&](const element* e) { return e->attributes.get(ATTR_FOR).chars() == value; });
}

// Id and name are tested together on each element, so a name match met earlier in the climb wins
// over an id match met later.
element* element::find_nearest_by_id(tool::slice<char16_t> value, const element* from, bool also_name) {
  return search_nearest(this, from, [&](const element* e) {
    if (e->attributes.get(ATTR_ID).chars() == value) return true;
    return also_name && e->attributes.get(ATTR_NAME).chars() == value;
  });
}

// Appends to out without clearing it, so a caller that reuses an array must empty it first.
void element::collect_layout_children(tool::array<tool::handle<element>>& out) const {
  for (const tool::handle<node>& c : children)
    if (c->is_element()) out.push(tool::handle<element>(static_cast<element*>(c.ptr())));
}

element* element::layout_neighbour(const element* c, bool next) const {
  return next ? c->next_element_sibling() : c->prev_element_sibling();
}

// The order matters: first_layout_child and last_layout_child take the ends of this list, so a
// marker precedes the before element and a shade follows the after element.
void element::collect_children_with_pseudo(tool::array<tool::handle<element>>& out) const {
  const css_content* pc = generated_content();
  if (pc && pc->marker) out.push(pc->marker);
  if (pc && pc->before) out.push(pc->before);
  collect_layout_children(out);
  if (pc && pc->after) out.push(pc->after);
  if (pc && pc->shade) out.push(pc->shade);
}

element* element::first_layout_child() const {
  tool::array<tool::handle<element>> all;
  collect_children_with_pseudo(all);
  return all.size() ? all[0].ptr() : nullptr;
}

element* element::last_layout_child() const {
  tool::array<tool::handle<element>> all;
  collect_children_with_pseudo(all);
  return all.size() ? all.last().ptr() : nullptr;
}

element* element::next_layout_sibling() const {
  element* p = layout_parent();
  return p ? p->layout_neighbour(this, true) : nullptr;
}

element* element::prev_layout_sibling() const {
  element* p = layout_parent();
  return p ? p->layout_neighbour(this, false) : nullptr;
}

// A popup with an owner known to the view climbs to that owner instead of its tree parent. Without
// a view or an owner it falls back to the tree parent, and a disconnected element has no answer.
element* element::find_layout_parent(view* v) const {
  if (!is_connected()) return nullptr;
  if (state.is_popup() && layout_parent() && v)
    if (element* anchor = v->popup_owner_of(const_cast<element*>(this))) return anchor;
  return parent_element();
}

// Differs from find_layout_parent in its fallback, which is layout_parent(), and in asking only
// for a tree parent, not for a connected element.
element* element::find_walk_parent(view* v) const {
  if (!parent_element()) return nullptr;
  if (state.is_popup() && layout_parent() && v)
    if (element* anchor = v->popup_owner_of(const_cast<element*>(this))) return anchor;
  return layout_parent();
}

bool is_atomic_tag(tag_id t) {
  switch (t.val()) {
    case tag::T_IMG:
    case tag::T_ICON:
    case tag::T_PICTURE:
    case tag::T_BUTTON:
    case tag::T_SELECT:
    case tag::T_FRAME:
    case tag::T_BR:
    case tag::T_HR:
    case tag::T_IFRAME: return true;
    default: return false;
  }
}

// Listed tags are atomic wherever they stand. Other elements qualify only under a content-editable
// parent, and that test comes before the style is ensured, so elements elsewhere do not cause that
// work.
bool element::is_caret_atomic() {
  if (is_atomic_tag(tag)) return true;
  const element* p = parent_element();
  if (!p || !(p->state & STATE_CONTENT_EDITABLE)) return false;
  const style* s = ensure_style();
  if (!s->is_collapsed() && (s->display._v == 2 || s->display._v == 7)) return true;
  return behaviors && behaviors->is_atomic(this);
}

}  // namespace html
