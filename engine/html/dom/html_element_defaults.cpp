// The element's structural answers that layout, popups, scrolling and the
// update queue ask for: containers, tables, the
// explicit event parent, child-list edits and small style tests.
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

// A keyword auto counts as not set, the same as a length that was never defined.
bool offset_set(const length_v& l) { return l.is_defined() && !l.is_keyword(LK_AUTO); }

}  // namespace

// Climbs from the parent, along layout parents when by_owner is set and tree parents otherwise.
// The topmost ancestor is returned even if it is no block container, so null means only that there
// is no parent at all. No view is at hand to resolve a style, hence the is_styled() test before
// c_style is read.
element* node::nearest_block_container(bool by_owner) const {
  for (element* e = by_owner ? layout_parent() : parent_element(); e;) {
    element* up = by_owner ? e->layout_parent() : e->parent_element();
    if (e->is_block_container() || (e->is_styled() && e->c_style->is_collapsed()) || !up) return e;
    e = up;
  }
  return nullptr;
}

// Unlike find_parent, falls back to the topmost ancestor when none is block level.
element* node::nearest_block_level(view* v) const {
  for (element* e = parent_element(); e; e = e->parent_element())
    if (e->is_block_level(v) || !e->parent_element()) return e;
  return nullptr;
}

element* node::find_parent(view* v) const {
  for (element* e = parent_element(); e; e = e->parent_element())
    if (e->is_block_level(v)) return e;
  return nullptr;
}

element* node::find_owner(view* v) const {
  for (element* e = layout_parent(); e; e = e->layout_parent())
    if (e->is_block_level(v)) return e;
  return nullptr;
}

// A div with id "main" and class "a b" gives "div#main.a b": the class text goes in whole, spaces
// included.
tool::string element::debug_name() const {
  tool::string out = tag::symbol_name(tag);
  const tool::ustring id = get_id_attr();
  if (id.length()) out += tool::string("#") + tool::string(id);
  const tool::ustring cls = get_class_attr();
  if (cls.length()) out += tool::string(".") + tool::string(cls);
  return out;
}

bool element::is_relative(view* v) const { return style_code(used_style_of(v, this).position) == 1; }

// One full corner is needed: left with top, or right with bottom. Left and right alone answer
// false.
bool element::has_position_offsets(view* v) const {
  const style& s = used_style_of(v, this);
  if (style_code(s.position) <= 1) return false;
  return (offset_set(s.left) && offset_set(s.top)) || (offset_set(s.right) && offset_set(s.bottom));
}

int element::vertical_extent(view* v) const { return used_style_of(v, this).vertical_extent(); }

element* element::nearest_table() const {
  for (const element* e = this; e; e = e->parent_element())
    if (e->tag.val() == tag::T_TABLE) return const_cast<element*>(e);
  return nullptr;
}

// The climb ends at the first row met, this element included, and that row's layout parent
// decides: if it is not a table the answer is null, and no outer table is tried.
element* element::find_table() const {
  element* p = parent_element();
  if (!p) return nullptr;
  if (is_table_row()) {
    element* o = layout_parent();
    return o && o->is_table() ? o : nullptr;
  }
  return p->find_table();
}

element* element::find_table_cell() const {
  for (element* e = const_cast<element*>(this); e; e = e->parent_element())
    if (e->is_table_cell()) return e;
  return nullptr;
}

// A refused node leaves the earlier event parent in place.
bool element::set_event_parent(node* n) {
  if (!n || !n->is_element() || !n->is_connected()) return false;
  links().event_parent = static_cast<element*>(n);
  return true;
}

// Focus within this element settles the answer first; otherwise one layout ancestor showing a
// vertical scrollbar is enough to answer false.
bool element::owns_wheel(view* v) const {
  if (element* f = v ? v->get_focus_element() : nullptr)
    if (f->is_descendant_of(this, true)) return true;
  for (element* p = layout_parent(); p; p = p->layout_parent()) {
    if (!p->ldata || p->ldata.ptr() == null_layout_data()) continue;
    if (const scrollbar* sb = p->ldata->sb().vsb())
      if (sb->is_shown()) return false;
  }
  return true;
}

bool element::replace_child(node* child, node* n, view* v) {
  if (!child || child->parent_element() != this) {
    TOOL_REPORT("child->parent == this");
    return false;
  }
  // Held because detaching may drop the last handle to the child; its index is read before that
  // too, while it still has a place in the list.
  const tool::handle<node> keep(child);
  const int32_t at = child->index();
  child->detach(false, v);
  return insert_child(at, n, v);
}

void element::set_text(tool::slice<char16_t> text, view* v) {
  const tool::handle<node> t = new html::text(text);
  if (v) {
    remove_children(v);
    append_child(t, v);
    return;
  }
  document::note_tree_edit(this);
  // The old children are unlinked while the list still holds them, since clear() may release the
  // last handle to a node.
  for (const tool::handle<node>& n : children) n->unlink();
  children.clear();
  children.push(t);
  t->parent = this;
  t->set_index(0);
  flags.bits &= ~EF_CHILDREN_NUMBERED;
}

style* element::get_current_style(view* v) {
  reset_style();
  return get_style(v);
}

// The result speaks for the vertical scroll alone.
bool element::set_scroll_pos(view* v, gool::geom::point_t<int> pos, bool h_flag, bool v_flag) {
  set_scroll_x(v, pos.x, h_flag);
  return set_scroll_y(v, pos.y, v_flag);
}

// Scans row by row, so an item filling several cells is reported at its lowest row, then lowest
// column. When nothing matches, row and column keep the caller's values.
bool element::find_item_cell(const element* item, int& row, int& column) const {
  const int rows = row_count(), columns = column_count();
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      if (item_at(r, c) == item) {
        row = r;
        column = c;
        return true;
      }
  return false;
}

}  // namespace html
