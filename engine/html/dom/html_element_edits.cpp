// Element edits on behalf of scripts (see the header).
#include "engine/html/dom/html_element_edits.h"

#include <utility>

#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/dom/html_object_picture.h"
#include "engine/html/dom/html_reach_restyle.h"
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/style/html_first_style_wait.h"
#include "engine/html/style/html_style_record.h"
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

// The sizes the layout reads straight from these attributes: a change
// needs a resize of the element, never a restyle.
bool is_size_attribute(symbol_v name) {
  const int n = name.val();
  return n == ATTR_WIDTH || n == ATTR_HEIGHT || n == ATTR_X || n == ATTR_Y;
}

// The subtree forgets its cached language (theme), without recursion.
void forget_inherited(element* e, bool language) {
  tool::array<element*> pending;
  pending.push(e);
  while (pending.size()) {
    element* x = pending.pop();
    (language ? x->lang_cache : x->theme_cache) = tool::ustring();
    for (int i = x->children.size() - 1; i >= 0; --i)
      if (x->children[i]->is_element()) pending.push(static_cast<element*>(x->children[i].ptr()));
  }
}

// Every element of the subtree that has a behavior, in document order.
void collect_behavior_hosts(element* e, tool::array<tool::handle<element>>& out) {
  tool::array<element*> pending;
  pending.push(e);
  while (pending.size()) {
    element* x = pending.pop();
    if (x->behaviors) out.push(x);
    for (int i = x->children.size() - 1; i >= 0; --i)
      if (x->children[i]->is_element()) pending.push(static_cast<element*>(x->children[i].ptr()));
  }
}

void relayout_inherited(element* e, bool language) {
  // the answers cached below go whether or not the tree is shown: one
  // cached while it was not would outlive the change
  forget_inherited(e, language);
  view* shown = e->get_view();
  if (!shown) return;
  e->drop_layout_tree(shown, false);
  if (!language) return;
  // Controls that write names and layouts of their language build their
  // content again; they may replace their children while being told.
  tool::array<tool::handle<element>> hosts;
  collect_behavior_hosts(e, hosts);
  for (int i = 0; i < hosts.size(); ++i)
    for (tool::handle<ctl> b = hosts[i]->behaviors; b; b = tool::handle<ctl>(b->next))
      b->on_lang_change(*shown, hosts[i]);
}

// The id index maps the old text to the element no more (and the new one,
// when there is one, to it).
void reregister_id(element* e, const tool::ustring& old_id, const tool::ustring* new_id) {
  document* d = e->get_document();
  if (!d) return;
  tool::weak_handle<element> held;
  // Emptied, not removed: a removal renumbers every entry after it, a walk
  // of the whole index each time an id goes.
  if (old_id.length() && d->ids.find(old_id, held) && held.ptr() == e) d->ids[old_id] = tool::weak_handle<element>();
  if (new_id && new_id->length()) d->ids[*new_id] = e;
}

// The element's own reaction to a set (removed) attribute.
void own_reaction(element* e, symbol_v name, const tool::ustring& old_value, const tool::ustring* value) {
  const bool set = value != nullptr;
  // An object's data and type decide whether it stands for a picture or
  // shows its content: a new one is tried afresh, laid out from its style.
  if (e->tag.val() == tag::T_OBJECT && (name.val() == ATTR_TYPE || name.val() == object_data_attribute().val())) {
    e->state = ui_state(uint64_t(e->state) & ~(STATE_INCOMPLETE | STATE_BUSY));
    if (view* shown = e->get_view()) {
      element* container = e->layout_container(true);
      e->drop_layout_tree(shown, true);
      shown->add_to_update(e, UPDATE_RESTYLE);
      shown->add_to_update(container ? container : e, UPDATE_RELAYOUT);
    }
  }
  switch (name.val()) {
    case ATTR_STYLE:
      if (set) e->flags.bits |= EF_INLINE_STYLE_CHANGED;
      break;
    case ATTR_ID: reregister_id(e, old_value, value); break;
    case ATTR_HREF:
      if (set && value->length())
        e->state |= STATE_LINK;
      else
        e->state = ui_state(uint64_t(e->state) & ~STATE_LINK);
      break;
    case ATTR_LANG: relayout_inherited(e, true); break;
    case ATTR_DIR:
      if (set) relayout_inherited(e, true);
      break;
    case ATTR_THEME: relayout_inherited(e, false); break;
    case ATTR_DISABLED: e->state.set_disabled(set && bool_of_text(value->chars())); break;
    case ATTR_READONLY:
      if (set && bool_of_text(value->chars()))
        e->state |= STATE_READ_ONLY;
      else
        e->state = ui_state(uint64_t(e->state) & ~STATE_READ_ONLY);
      break;
    default: break;
  }
}

// A style that depends on the attribute, where the reach of the change is
// not known (html_reach_restyle.h): the layout container's area is
// refreshed, the element restyled (its layout tree rebuilt when the
// dependency is deep), the container queued, and a styled next sibling
// restyled too (sibling selectors may read the attribute).
void restyle_for_attribute(element* e, symbol_v name, const tool::ustring& old_value, bool had_value, view* v,
                           bool removed) {
  // Presentational attributes style the element beside its rules; other
  // changes restyle what the rules that test them reach, and the whole
  // subtree only where that reach cannot be proven.
  if (!e->is_presentational_attribute(name)) {
    if (restyle_by_reach(e, name, had_value ? &old_value : nullptr, v)) return;
  }
  bool deep = false;
  if (!e->classify_attribute_change(name, deep)) return;
  if (v && !v->absorb_change(e, CHANGE_ATTRIBUTES)) return;
  view* shown = v ? v : e->get_view();
  if (!shown) return;
  element* container = e->layout_container(true);
  if (!container) container = e;
  shown->refresh_area(container, gool::geom::rect_t<int>());
  // The element is restyled through the update queue either way; a deep
  // dependency rebuilds its layout tree as well.
  if (deep)
    e->drop_layout_tree(shown, true);
  else
    e->reset_style();
  shown->add_to_update(e, UPDATE_RESTYLE);
  shown->add_to_update(container, deep ? UPDATE_RELAYOUT : UPDATE_REPAINT);
  element* next = e->next_element_sibling();
  if (next && next->c_style && next->c_style.ptr() != null_style()) {
    next->reset_style();
    shown->add_to_update(next, UPDATE_RESTYLE);
    if (removed) next->ensure_style_for(shown, nullptr);
  }
}

void tell_behaviors(element* e, symbol_v name, view* v) {
  if (!v) return;
  const gool::symbol s(name.val());
  for (tool::handle<ctl> b = e->behaviors; b; b = tool::handle<ctl>(b->next)) b->on_attribute_change(*v, e, s);
}

// An element in a tree reacts to its attribute changes: one with a parent,
// or a document's root, whose attributes the style sheets match as well
// ("window-state", the pager's "page-parity").
bool reacts_to_attributes(element* e) { return e->parent_element() || e->is_document(); }

}  // namespace

bool set_attr(element* e, symbol_v name, const tool::ustring& value, view* v) {
  if (!e) return false;
  catch_up_document_styles(e->get_document());
  const bool had_value = e->attributes.exists(name);
  const tool::ustring old_value = e->attributes.get(name);
  if (!e->attributes.set(name, value)) return false;
  document::note_tree_edit(e);
  // the attribute's declarations replace the run-time ones
  if (name._v == ATTR_STYLE) e->set_runtime_style(nullptr);
  if (!reacts_to_attributes(e)) return true;
  own_reaction(e, name, old_value, &value);
  // A layout class's own reaction (an image's new source); the change is
  // reported as made whatever it answers.
  e->on_attr_changed(v, name);
  if (is_size_attribute(name)) {
    if (view* shown = v ? v : e->get_view()) shown->add_to_update(e, UPDATE_RESIZE);
  } else {
    restyle_for_attribute(e, name, old_value, had_value, v, false);
  }
  tell_behaviors(e, name, v);
  return true;
}

bool remove_attr(element* e, symbol_v name, view* v) {
  if (!e) return false;
  catch_up_document_styles(e->get_document());
  const tool::ustring old_value = e->attributes.get(name);
  if (!e->attributes.remove(name)) return false;
  document::note_tree_edit(e);
  if (name._v == ATTR_STYLE) e->set_runtime_style(nullptr);
  if (!reacts_to_attributes(e)) return true;
  own_reaction(e, name, old_value, nullptr);
  e->on_attr_removed(v, name);
  restyle_for_attribute(e, name, old_value, true, v, true);
  tell_behaviors(e, name, v);
  return true;
}

bool morph_attributes(element* e, const attribute_bag& list, bool include_id, view* v) {
  if (!e) return false;
  const tool::handle<element> hold(e);
  bool changed = false;
  for (int i = e->attributes.size() - 1; i >= 0; --i) {
    if (i >= e->attributes.size()) continue;  // a reaction took more than one
    const symbol_v name = e->attributes.items[i].name;
    if (!include_id && name._v == ATTR_ID) continue;
    if (!list.exists(name) && remove_attr(e, name, v)) changed = true;
  }
  // A copy: a reaction may edit the list the caller passed.
  const attribute_bag wanted(list);
  for (const attribute_bag::item& it : wanted.items) {
    if (!include_id && it.name._v == ATTR_ID) continue;
    if (set_attr(e, it.name, it.value, v)) changed = true;
  }
  return changed;
}

bool is_child_of(const node* n, const element* e) {
  // Read by the slot, so that asking leaves the list's holes open.
  return n && e && n->parent_element() == e && n->slot >= 0 && e->children.holds(n, n->slot);
}

bool replace_child(element* p, node* old_child, node* n, view* v) {
  if (!p || !n || !is_child_of(old_child, p)) return false;
  const tool::handle<node> keep_old(old_child), keep_new(n);
  const int at = old_child->index();
  old_child->detach(true, v);
  return p->insert_child(at, n, v);
}

namespace {

bool laid_out(const element* e) { return e->has_layout() && e->ldata && e->ldata.ptr() != element::null_layout_data(); }

// Two laid-out siblings of one size, tag and used style trade places
// without a layout: nothing else in their parent's flow moves. Not when
// selectors style the parent's children by their places, as the two would
// then need their styles again.
// The grid row of a section that holds the row element, or -1.
int grid_row_of(block_table_body::layout_data& d, const element* row) {
  for (int i = 0; i < d.rows.size(); ++i)
    if (d.rows[i].row.ptr() == row) return i;
  return -1;
}

// A section's grid row that another can take the place of: no cell of it
// spans rows.
bool single_row_cells(const table_row& r) {
  for (const table_cell_slot& c : r.cells)
    if (c.el && c.row_span() != 1) return false;
  return true;
}

// The grid of the section a row is laid out in (a TBODY, or the body a
// table makes for rows that stand in it directly), or null.
block_table_body::layout_data* section_grid(const element* row) {
  element* s = row->layout_parent();
  return s && s->is_table_body() ? static_cast<block_table_body*>(s)->body_data() : nullptr;
}

bool exchanges_in_place(element* a, element* b, element* p, view* v) {
  if (!v || !p || a->parent_element() != b->parent_element()) return false;
  if (p->flags.layout_bits & LF_CHILDREN_BY_POSITION) return false;
  if (a->tag.val() != b->tag.val() || !laid_out(a) || !laid_out(b)) return false;
  // Inline content keeps a text flow whose runs name its elements in
  // order, and a box out of the flow stands where its style puts it.
  if (p->is_text_block() || a->is_out_of_flow(v) || b->is_out_of_flow(v)) return false;
  if (!(a->ldata->dim == b->ldata->dim) || !a->c_style || !b->c_style || !(*a->c_style == *b->c_style)) return false;
  if (a->tag.val() != tag::T_TR) return true;
  // Rows of one section: one height, and cells that stay within their rows.
  block_table_body::layout_data* d = section_grid(a);
  if (!d || d != section_grid(b)) return false;
  const int ra = grid_row_of(*d, a), rb = grid_row_of(*d, b);
  if (ra < 0 || rb < 0) return false;
  return d->rows[ra].height == d->rows[rb].height && single_row_cells(d->rows[ra]) && single_row_cells(d->rows[rb]);
}

// The section's grid follows the rows: their elements and cells trade
// rows, each row keeping its place and height.
void exchange_grid_rows(element* a, element* b) {
  block_table_body::layout_data* d = section_grid(a);
  if (!d) return;
  const int ra = grid_row_of(*d, a), rb = grid_row_of(*d, b);
  if (ra < 0 || rb < 0) return;
  std::swap(d->rows[ra].row, d->rows[rb].row);
  std::swap(d->rows[ra].cells, d->rows[rb].cells);
  for (const int r : {ra, rb})
    for (table_cell_slot& c : d->rows[r].cells) c.row_first = c.row_last = r;
}

void trade_positions(element* a, element* b) {
  const gool::geom::point_t<int> at = a->ldata->pos;
  a->set_pos(b->ldata->pos);
  b->set_pos(at);
}

void exchange_in_place(element* a, element* b, element* p, view* v) {
  v->refresh_area(a, gool::geom::rect_t<int>());
  v->refresh_area(b, gool::geom::rect_t<int>());
  p->number_children();
  const int ia = a->index(), ib = b->index();
  tool::handle<node>* places = p->children.head();
  std::swap(places[ia], places[ib]);
  std::swap(a->slot, b->slot);
  std::swap(a->flags.element_slot, b->flags.element_slot);
  trade_positions(a, b);
  // The cells of two rows stand in the table's columns: each pair at one
  // place trades as well, as far as both rows reach.
  if (a->tag.val() == tag::T_TR) {
    element* ca = a->first_element_child();
    element* cb = b->first_element_child();
    for (; ca && cb; ca = ca->next_element_sibling(), cb = cb->next_element_sibling())
      if (laid_out(ca) && laid_out(cb)) trade_positions(ca, cb);
    exchange_grid_rows(a, b);
  }
  // Nothing in the parent changed size, so its measurement stands (its
  // sections' grids were just brought along): a repaint of both places
  // is the whole update.
  v->refresh_area(a, gool::geom::rect_t<int>());
  v->refresh_area(b, gool::geom::rect_t<int>());
}

}  // namespace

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
  if (pa == pb && exchanges_in_place(a, b, pa, v)) {
    exchange_in_place(a, b, pa, v);
    return true;
  }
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

}  // namespace html
