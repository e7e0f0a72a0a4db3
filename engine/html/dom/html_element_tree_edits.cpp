// Child-list edits and attaching: nodes appended, inserted and removed
// with their slots and numbering kept current, the view told of what
// changed (or the open batch of edits taking the change over), and an
// element attached under a new parent or taken out of its old one.
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/style/html_first_style_wait.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_ustring.h"

namespace html {

// --- child-list edits --------------------------------------------------------------------------
namespace {

// The element slot that follows the element children before place `at` of
// a numbered list: an element put there takes it.
int32_t element_slot_after(const child_list& children, int at) {
  for (int i = at - 1; i >= 0; --i)
    if (children[i]->is_element()) return static_cast<const element*>(children[i].ptr())->flags.element_slot + 1;
  return children.element_base();
}

// Tells the view that an element's children changed, unless an open batch
// of edits takes the change over.
void notify_children_added(element* e, view* v) {
  document::note_tree_edit(e);
  if (v && v->absorb_change(e, CHANGE_CHILDREN_ADDED)) {
    // The children after the new ones stand at new places.
    if (e->flags.layout_bits & LF_CHILDREN_BY_POSITION) defer_positional_restyle(e);
    v->add_children_change(e);
    v->note_children_changed(e, CHANGE_CHILDREN_ADDED);
  }
}

// Whether taking out the child at `place` of a list of `count` leaves a
// hole: when fewer children stand on its shorter side than this, moving
// them costs less than the pass that closes the hole later.
bool vacates(int place, int count) {
  constexpr int shorter_side_moved = 32;
  return tool::min(place, count - 1 - place) >= shorter_side_moved;
}

// Takes out a node that moves within the list it stands in. The move
// keeps what the node had: the same parent passes the same values down, so
// the styles and layouts of its subtree stand, and only its own layout
// goes, its place being new (node::attach, not the element's, puts it
// back). The children whose styles followed their places are restyled in
// one pass (html_positional_restyle.h).
void take_out_to_move_within(element* p, node* n) {
  p->unlink_child(n);
  if (n->is_element()) static_cast<element*>(n)->drop_layout(nullptr);
  if (p->flags.layout_bits & LF_CHILDREN_BY_POSITION) defer_positional_restyle(p);
}

// Takes a connected node out of its list to insert it into `p`, and
// answers whether it moves within p's own list (its subtree's styles then
// stand: node::attach puts it back, not the element's).
bool take_out_to_insert(element* p, node* n, view* v) {
  element* old = n->parent_element();
  if (!old || !n->is_connected()) return false;
  if (old != p) {
    take_out_for_move(n, v);
    return false;
  }
  take_out_to_move_within(p, n);
  return true;
}

}  // namespace

bool element::append_child(node* n, view* v) {
  if (!n) return false;
  if (!is_fragment_root() && n->is_fragment_root()) {
    // A fragment hands over its children; the fragment itself stays out.
    if (!TOOL_ASSERT(!would_loop(this, n))) return false;
    tool::array<tool::handle<node>> list;
    n->take_children(list);
    return append_children(list, v);
  }
  // A node that is this element or one of its ancestors would close a loop.
  if (!TOOL_ASSERT(!would_loop(this, n))) return false;
  const tool::handle<node> keep(n);
  const first_style_move moving(this, n->is_element() ? static_cast<element*>(n) : nullptr, v);
  const bool within = take_out_to_insert(this, n, v);
  if (within)
    n->node::attach(this, children.size());
  else
    n->attach(this, children.size());
  children.push(n);
  // A node added at the end moves no one: numbered children stay numbered
  // and the newcomer takes the next numbers, so that a list built by
  // appending is not numbered again from the start for every child.
  if ((flags.bits & EF_CHILDREN_NUMBERED) && n->is_element())
    static_cast<element*>(n)->flags.element_slot = element_slot_after(children, children.size() - 1);
  flags.bits &= ~EF_INHERITED_STATE_VALID;
  notify_children_added(this, v);
  return true;
}

bool element::is_blank_new() const {
  const style* blank = null_style();
  return !children.size() && !has_layout() && c_style.ptr() == blank && cascaded_style.ptr() == blank && !style_set &&
         !behaviors && !rare && !(flags.layout_bits & LF_FIRST_STYLE_WAITS) && !is_fragment_root();
}

void element::append_new(node* n) {
  element* e = n && n->is_element() ? static_cast<element*>(n) : nullptr;
  if (!n || n == this || n->slot != -1 || n->parent.ptr() || n->owner.ptr() || (e && !e->is_blank_new())) {
    append_child(n, nullptr);
    return;
  }
  n->parent = this;
  // What node::attach and attach_self do that a new node can need.
  note_float_geometry_change();
  if (e) {
    e->flags.bits &= ~EF_CONTEXT_RELEASED;
    e->flags.layout_bits &= ~LF_VIEW_RELEASED;
    if (!(e->flags.bits & EF_STATE_INITIALIZED)) e->state = ui_state(uint64_t(e->state) & uint64_t(STATE_SYNTHETIC));
  }
  children.push_new(n);
  if (e && (flags.bits & EF_CHILDREN_NUMBERED))
    e->flags.element_slot = element_slot_after(children, children.size() - 1);
  flags.bits &= ~EF_INHERITED_STATE_VALID;
}

bool element::append_children(tool::slice<tool::handle<node>> nodes, view* v) {
  return insert_children(children.size(), nodes, v);
}

bool element::insert_child(int32_t at, node* n, view* v) {
  if (!n) return false;
  const tool::handle<node> h(n);
  return insert_children(at, tool::slice<tool::handle<node>>(&h, 1), v);
}

bool element::insert_children(int32_t at, tool::slice<tool::handle<node>> nodes, view* v) {
  // The nodes to insert, fragments unpacked; any node that is this element
  // or one of its ancestors refuses the whole call.
  for (const tool::handle<node>& n : nodes)
    if (n && !TOOL_ASSERT(!would_loop(this, n))) return false;
  // The commonest insertion, one node that is no fragment, holds it in a
  // handle of its own instead of a list (the caller's slice may lie in the
  // old parent's child list, which the move edits).
  tool::handle<node> one;
  tool::array<tool::handle<node>> many;
  const bool single = nodes.length == 1 && nodes[0] && (is_fragment_root() || !nodes[0]->is_fragment_root());
  if (single) one = nodes[0];
  for (const tool::handle<node>& n : nodes) {
    if (single || !n) continue;
    if (!is_fragment_root() && n->is_fragment_root()) {
      tool::array<tool::handle<node>> inner;
      n->take_children(inner);
      many.push(inner);
    } else {
      many.push(n);
    }
  }
  const tool::slice<tool::handle<node>> list =
      single ? tool::slice<tool::handle<node>>(&one, 1) : tool::slice<tool::handle<node>>(many);
  if (!list.length) return false;
  at = tool::limit(at, 0, children.size());
  int lowest = at;
  // Whether the element children were numbered before the edit (the moves
  // below keep that numbering current).
  const bool numbered = (flags.bits & EF_CHILDREN_NUMBERED) != 0;
  for (const tool::handle<node>& n : list) {
    const first_style_move moving(this, n->is_element() ? static_cast<element*>(n.ptr()) : nullptr, v);
    element* old = n->parent_element();
    bool within = false;
    if (old && n->is_connected()) {
      within = old == this;
      if (within) {
        // Moving within this list: the slot shifts when the node stood
        // before it.
        const int from = n->index();
        if (from >= 0 && from < at) --at;
        // the places from where it stood on are numbered again below
        if (from >= 0) lowest = tool::min(lowest, from);
        take_out_to_move_within(this, n);
      } else {
        take_out_for_move(n, v);
      }
    }
    at = tool::limit(at, 0, children.size());
    lowest = tool::min(lowest, at);
    children.insert(at, n);
    if (within)
      n->node::attach(this, at);
    else
      n->attach(this, at);
    ++at;
  }
  // The children from the first inserted one on have new places (a node
  // taken from this list left the ones after it numbered). A numbered list
  // numbers its elements on from the element before the first place, in
  // the same walk, and stays numbered: a list built by inserting (an
  // editor's paste of thousands of paragraphs) is not numbered again from
  // its start for every child a style or a walk then looks at.
  const int32_t base = children.base();
  int32_t next = numbered ? element_slot_after(children, lowest) : children.element_base();
  for (int i = lowest; i < children.size(); ++i) {
    node* c = children[i];
    c->slot = base + i;
    if (numbered && c->is_element()) static_cast<element*>(c)->flags.element_slot = next++;
  }
  child_list::work += uint64_t(children.size() - lowest);
  flags.bits &= ~(numbered ? 0x4u : (EF_CHILDREN_NUMBERED | 0x4u));
  notify_children_added(this, v);
  return true;
}

bool element::insert_child_beside(node* ref, bool after, node* n, view* v) {
  if (!n || !ref || ref->parent_element() != this) return false;
  // Fragments, their contents, a node beside itself and a list whose
  // reference stands where its slot does not say go the general way.
  if (n == ref || is_fragment_root() || n->is_fragment_root() || ref->slot < 0 || !children.holds(ref, ref->slot))
    return insert_child(ref->index() + (after ? 1 : 0), n, v);
  if (!TOOL_ASSERT(!would_loop(this, n))) return false;
  const tool::handle<node> keep(n);
  const tool::handle<node> keep_ref(ref);
  const first_style_move moving(this, n->is_element() ? static_cast<element*>(n) : nullptr, v);
  const bool within = take_out_to_insert(this, n, v);
  // Taking n out kept ref's slot (the list's base may have moved).
  if (ref->parent_element() != this || !children.holds(ref, ref->slot))
    return insert_child(ref->index() + (after ? 1 : 0), n, v);
  const int place = children.put_before(ref->slot - children.base() + (after ? 1 : 0), n);
  if (place < 0) return false;
  if (within)
    n->node::attach(this, place);
  else
    n->attach(this, place);
  // An element in the middle changes the element indexes after it: they are
  // numbered again when next read.
  if (n->is_element()) flags.bits &= ~EF_CHILDREN_NUMBERED;
  flags.bits &= ~EF_INHERITED_STATE_VALID;
  if (children.base() >= max_child_base) renumber_children();
  notify_children_added(this, v);
  return true;
}

void element::remove_children(view* v) { take_out_children(this, false, v); }

void element::remove_children(int32_t from, int32_t to, view* v) {
  const int32_t count = children.size();
  to = tool::min(to, count);
  if (from < 0 || from >= count || to <= from) return;
  const tool::handle<element> hold(this);
  const bool own_update = v && !is_document_fragment() && v->absorb_change(this, CHANGE_CHILDREN_REMOVED);
  if (own_update) v->add_to_update(this, UPDATE_RELAYOUT);
  // The range is held while its nodes are unlinked: a release may run
  // script-side hooks that edit this list.
  tool::array<tool::handle<node>> gone;
  for (int32_t i = from; i < to; ++i) gone.push(children[i]);
  for (const tool::handle<node>& n : gone) {
    if (n->parent_element() != this) continue;
    if (v && n->is_element()) {
      static_cast<element*>(n.ptr())->release_view_context(v);
      if (n->is_connected()) v->notify_element_detached(static_cast<element*>(n.ptr()));
    }
    unlink_child(n);
    n->drop_owner();
    if (n->is_element()) {
      element* e = static_cast<element*>(n.ptr());
      e->drop_layout(nullptr);
      e->flags.bits &= ~EF_STATE_INITIALIZED;
    }
    n->parent = nullptr;
  }
  flags.bits &= ~(EF_CHILDREN_NUMBERED | 0x4u);
  if (own_update) {
    // Children before the range count from a new end, those after it from
    // a new start: the ones styled by their places are restyled in one
    // pass, at the next style read or flush.
    if (flags.layout_bits & LF_CHILDREN_BY_POSITION) defer_positional_restyle(this);
    drop_layout(v);
  }
}

tool::ustring element::get_text_value(view* v) {
  if (v)
    for (ctl* b = behaviors; b; b = b->next) {
      tool::ustring out;
      if (b->get_text(*v, this, out)) return out;
    }
  if (children.size() == 1 && children[0]->is_text()) return children[0]->node_value();
  tool::array<char16_t> out;
  append_text(out, true);
  return tool::ustring(tool::slice<char16_t>(out));
}

void element::set_text_content(view* v, tool::slice<char16_t> text) {
  const tool::handle<element> hold(this);
  remove_children(0, children.size(), v);
  append_child(new html::text(text), v);
}

void element::assign_text(view* v, tool::slice<char16_t> text) {
  if (v) {
    for (ctl* b = behaviors; b; b = b->next)
      if (b->set_text(*v, this, text)) return;
    v->refresh(this, false);
  }
  set_text_content(v, text);
}

bool element::assign_html(view* v, tool::slice<unsigned char> bytes) {
  if (!v) return false;
  for (ctl* b = behaviors; b; b = b->next)
    if (b->set_html(*v, this, bytes)) return true;
  const tool::ustring markup = tool::from_utf8(bytes);
  return v->set_element_html(this, markup.chars(), replace_content);
}

void element::remove_child(node* child, bool clear_link, view* v) {
  if (child) child->detach(clear_link, v);
}

node* element::unlink_child(node* child) {
  if (!child) return child;
  if (child->parent_element() != this) {
    TOOL_REPORT("child->parent == this");
    return child;
  }
  document::note_tree_edit(this);
  const tool::handle<node> keep(child);
  // A list with holes numbers its places, holes counted: the child is
  // found by its slot without closing them.
  if (child->slot >= 0 && children.holds(child, child->slot) &&
      (children.has_holes() || vacates(child->slot - children.base(), children.size()))) {
    children.vacate(child->slot - children.base());
    // The element numbering of the rest is read again when asked for.
    if (child->is_element()) flags.bits &= ~EF_CHILDREN_NUMBERED;
    child->slot = -1;
    // Taking out the first place moves the base on.
    if (children.base() >= max_child_base) renumber_children();
    return child;
  }
  int i = child->index();
  if (i < 0 || i >= children.size() || children[i].ptr() != child) i = children.get_index(child);
  if (i >= 0) {
    // The shorter side of the list is renumbered: the followers move down
    // one place each, or the children before it keep their places against
    // bases one higher (taking out the first child renumbers nothing).
    // Numbered element indexes stay current.
    const bool renumber = child->is_element() && (flags.bits & EF_CHILDREN_NUMBERED);
    const int n = children.size();
    if (i < n - 1 - i) {
      for (int j = 0; j < i; ++j) {
        node* c = children[j];
        ++c->slot;
        if (renumber && c->is_element()) ++static_cast<element*>(c)->flags.element_slot;
      }
      child_list::work += uint64_t(i);
      children.set_bases(children.base() + 1, children.element_base() + (renumber ? 1 : 0));
    } else {
      for (int j = i + 1; j < n; ++j) {
        node* c = children[j];
        --c->slot;
        if (renumber && c->is_element()) --static_cast<element*>(c)->flags.element_slot;
      }
      child_list::work += uint64_t(n - 1 - i);
    }
    children.remove(i);
    // Slot numbers stay far from overflowing however long a list serves as
    // a queue.
    if (children.base() >= max_child_base) renumber_children();
  }
  child->slot = -1;
  return child;
}

// --- attaching ---------------------------------------------------------------------------------
bool element::attach_self(element* p, int32_t at) {
  if (!TOOL_ASSERT(p != this)) return false;  // an element is never its own parent
  node::attach(p, at);
  flags.bits &= ~EF_CONTEXT_RELEASED;
  flags.layout_bits &= ~LF_VIEW_RELEASED;
  drop_layout(nullptr);
  reset_style();
  // A fresh attachment starts from no state, but an element the engine
  // made stays the engine's (taken out and put back by an undo, say).
  if (!(flags.bits & EF_STATE_INITIALIZED)) state = ui_state(uint64_t(state) & uint64_t(STATE_SYNTHETIC));
  return true;
}

void element::attach(element* p, int32_t at) {
  if (!attach_self(p, at)) return;
  // An element the parser has just made has nothing below it yet.
  if (!children.size()) return;
  // The subtree is re-linked, restyled and re-laid-out lazily, an element
  // after the other. The elements still to visit stand on the machine
  // stack while they are few (a moved item is rarely more than a handful
  // deep), and go on in an array beyond that.
  constexpr int near_size = 32;
  element* near[near_size];
  int near_count = 0;
  tool::array<element*> far;
  auto push = [&](element* e) {
    if (near_count < near_size && !far.size())
      near[near_count++] = e;
    else
      far.push(e);
  };
  push(this);
  while (near_count || far.size()) {
    element* e = far.size() ? far.pop() : near[--near_count];
    for (int i = e->children.size() - 1; i >= 0; --i) {
      node* c = e->children[i];
      if (!c->is_element()) {
        c->attach(e, i);
        continue;
      }
      element* ce = static_cast<element*>(c);
      if (ce->attach_self(e, i) && ce->children.size()) push(ce);
    }
  }
}

void element::remove_from(element* p) {
  drop_layout(nullptr);
  if (rare) rare->popup_owner = nullptr;
  node::remove_from(p);
}

void element::drop_owner() {
  node::drop_owner();
  if (!is_synthetic()) return;
  for (int i = children.size() - 1; i >= 0; --i) children[i]->drop_owner();
}

}  // namespace html
