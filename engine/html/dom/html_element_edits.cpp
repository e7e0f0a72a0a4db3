// Element edits on behalf of scripts (see the header).
#include "engine/html/dom/html_element_edits.h"

#include "engine/html/behaviors/html_behavior.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/view/html_view.h"

namespace html {

element* mutation_target(element* e) {
  if (!e) return nullptr;
  if (e->behaviors) return e->behaviors->get_mutation_target(e);
  if (e->is_template()) return fragment_of(e);
  return e;
}

element* content_element(element* e, view* v) {
  if (!e) return nullptr;
  e->ensure_style_for(v, nullptr);
  return mutation_target(e);
}

namespace {

// Asks the view to restyle the element when its style can depend on the
// attribute; the subtree too when descendants select on it.
void restyle_for_attribute(element* e, symbol_v name, view* v) {
  bool descendants = false;
  if (!v || !e->classify_attribute_change(name, descendants)) return;
  if (descendants) e->reset_styles_deep();
  v->add_to_update(e, UPDATE_RESTYLE);
}

} // namespace

bool set_attr(element* e, symbol_v name, const tool::ustring& value, view* v) {
  if (!e || !e->attributes.set(name, value)) return false;
  e->on_attr_changed(v, name);
  // the attribute's declarations replace the run-time ones
  if (name._v == ATTR_STYLE) e->set_runtime_style(nullptr);
  if (!e->parent_element()) return true;
  restyle_for_attribute(e, name, v);
  return true;
}

bool remove_attr(element* e, symbol_v name, view* v) {
  if (!e || !e->attributes.remove(name)) return false;
  e->on_attr_removed(v, name);
  if (name._v == ATTR_STYLE) e->set_runtime_style(nullptr);
  if (!e->parent_element()) return true;
  restyle_for_attribute(e, name, v);
  return true;
}

bool is_child_of(const node* n, const element* e) {
  return n && e && n->parent_element() == e && n->index() >= 0 && n->index() < e->children.size() &&
         e->children[n->index()].ptr() == n;
}

bool replace_child(element* p, node* old_child, node* n, view* v) {
  if (!p || !n || !is_child_of(old_child, p)) return false;
  const tool::handle<node> keep_old(old_child), keep_new(n);
  const int at = old_child->index();
  old_child->detach(true, v);
  return p->insert_child(at, n, v);
}

bool swap_with(element* a, element* b, view* v) {
  if (!a || !b) return false;
  if (a == b) return true;
  const bool row_a = a->tag.val() == tag::T_TR, row_b = b->tag.val() == tag::T_TR;
  const bool cell_a = a->tag.val() == tag::T_TD, cell_b = b->tag.val() == tag::T_TD;
  if (row_a != row_b || cell_a != cell_b) return false;
  // an element cannot take the place of its own ancestor
  if (a->is_descendant_of(b, false) || b->is_descendant_of(a, false)) return false;
  const tool::handle<element> ha(a), hb(b);
  tool::handle<element> pa(a->parent_element()), pb(b->parent_element());
  if (pa && !is_child_of(a, pa)) pa = nullptr;
  if (pb && !is_child_of(b, pb)) pb = nullptr;
  const int ia = a->index(), ib = b->index();
  // the later of two siblings goes first, so the earlier index stays valid
  if (pa == pb && ia > ib) {
    a->detach(false, v);
    b->detach(false, v);
  } else {
    if (pb) b->detach(false, v);
    if (pa) a->detach(false, v);
  }
  if (pa == pb && pa) {
    if (ia < ib) {
      pa->insert_child(ia, b, v);
      pa->insert_child(ib, a, v);
    } else {
      pa->insert_child(ib, a, v);
      pa->insert_child(ia, b, v);
    }
    return true;
  }
  if (pa) pa->insert_child(ia, b, v);
  if (pb) pb->insert_child(ib, a, v);
  return true;
}

void clear_children(element* e, view* v) { take_out_children(e, true, v); }

} // namespace html
