#include "engine/html/dom/html_node.h"

#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_live_nodes.h"
#include "engine/html/dom/html_node_budget.h"
#include "engine/html/dom/html_node_model.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/style/html_first_style_wait.h"
#include "engine/html/view/html_view.h"

namespace html {

tool::atomic_counter node_id_counter(0);

namespace {
int32_t nodes_alive = 0, documents_alive = 0;
thread_local uint64_t made_here = 0;
}  // namespace

int32_t live_nodes() { return __atomic_load_n(&nodes_alive, __ATOMIC_RELAXED); }
int32_t live_documents() { return __atomic_load_n(&documents_alive, __ATOMIC_RELAXED); }
uint64_t nodes_made_here() { return made_here; }

namespace census {
void node_made() {
  __atomic_add_fetch(&nodes_alive, 1, __ATOMIC_RELAXED);
  ++made_here;
}
void node_gone() { __atomic_sub_fetch(&nodes_alive, 1, __ATOMIC_RELAXED); }
void document_made() { __atomic_add_fetch(&documents_alive, 1, __ATOMIC_RELAXED); }
void document_gone() { __atomic_sub_fetch(&documents_alive, 1, __ATOMIC_RELAXED); }
}  // namespace census

int32_t new_node_id() {
  if (node_id_counter <= 0) node_id_counter = 1000;
  return -(++node_id_counter);
}

node::node() : slot(-1), script_party(no_origin), uid(new_node_id()), visit_mark(0), account(nullptr), charged(0) {
  census::node_made();
}

// The fields are left as the storage holds them.
node::node(tool::reclass_t)
    : tool::resource(tool::reclass),
      sh::shandle<node>(tool::reclass),
      script_expando_interface(tool::reclass),
      parent(tool::reclass),
      owner(tool::reclass),
      script_object(tool::reclass) {}

// The script object, the owner and the parent go in that order (the
// reverse of their declaration), then the safe-handle registration. The
// links that named the node read null from now on: the answers they gave
// are forgotten.
node::~node() {
  if (parent.links_in()) note_tree_edit();
  give_back_charge(this);
  census::node_gone();
}

void node::finalize() { delete this; }

void node::on_context_release(void* reason) { release_context(reason); }

void node::release_context(void* reason) { script_object.clear(); }

bool node::get_expando(script_context* ctx, script_value& out) {
  if (script_object.is_void() || script_object.is_undefined() || !ctx) return false;
  return ctx->script_object_of(this, out);
}

node* node::find_by_uid(int32_t id) { return uid == id ? this : nullptr; }

style* node::parent_style(view* v) {
  element* lp = layout_parent();
  return lp ? lp->get_style(v) : null_style();
}

void node::set_text(tool::slice<char16_t> text, view* v) { TOOL_REPORT("false"); }

// --- navigation ------------------------------------------------------------------------------
node* node::next_sibling() const {
  element* p = parent;
  if (!p) return nullptr;
  p->number_children();
  const int at = index();
  if (at < 0 || at >= p->children.size() - 1) return nullptr;
  return p->children[at + 1];
}

node* node::prev_sibling() const {
  element* p = parent;
  if (!p) return nullptr;
  p->number_children();
  const int at = index();
  if (at <= 0 || at > p->children.size()) return nullptr;
  return p->children[at - 1];
}

// A walk up the parents to the first document or the first remembered
// answer, then the answer remembered on every node walked: a chain asked
// from the top down, as one built by appending asks, costs a step a level.
document* node::get_document() const {
  const uint64_t now = tree_edits.load(std::memory_order_relaxed);
  document* found = nullptr;
  const node* n = this;
  for (; n; n = n->parent_element()) {
    if (n->is_document()) {
      found = static_cast<document*>(const_cast<node*>(n));
      break;
    }
    if (n->parent.remembered(found)) break;
  }
  for (const node* m = this; m != n; m = m->parent_element()) m->parent.remember(found, now);
  return found;
}

document* node::owning_document() const {
  for (const node* n = this; n; n = n->layout_parent())
    if (n->is_document()) return static_cast<document*>(const_cast<node*>(n));
  return nullptr;
}

view* node::get_view() const {
  document* d = get_document();
  return d ? d->get_view() : nullptr;
}

tool::ustring node::get_lang() {
  element* p = parent;
  return p ? p->get_lang() : tool::ustring();
}

tool::ustring node::get_theme() {
  element* p = parent;
  return p ? p->get_theme() : tool::ustring();
}

// --- place in the parent ---------------------------------------------------------------------
int32_t node::index() const {
  if (slot < 0) return slot;
  const element* p = parent.ptr();
  if (!p) return slot;
  // Slots count holes until the list closes them (html_child_list.h).
  if (p->children.has_holes()) p->children.settle();
  return slot - p->children.base();
}

void node::set_index(int32_t at) {
  const element* p = parent.ptr();
  slot = at < 0 || !p ? at : p->children.base() + at;
}

namespace {
bool carries_float(const node* n) {
  return n->is_element() && (static_cast<const element*>(n)->flags.layout_bits & LF_FLOAT_CHAIN);
}
}  // namespace

// --- tree editing ----------------------------------------------------------------------------
void node::attach(element* p, int32_t at) {
  // The nodes below a moved element keep their parent: the link stays
  // (setting it again would take and drop a reference on the same proxy).
  if (parent.ptr() != p) parent = p;
  drop_owner();
  set_index(at);
  note_float_geometry_change();
}

bool node::is_connected() const {
  element* p = parent;
  if (!p) return false;
  return !(slot == -1 && p->is_document());
}

void node::remove_from(element* p) {
  note_float_geometry_change();
  if (p && p == parent_element()) {
    parent = nullptr;
    owner = nullptr;
    slot = -1;
  } else {
    owner = nullptr;
  }
}

node* node::unlink() {
  note_float_geometry_change();
  parent = nullptr;
  owner = nullptr;
  slot = -1;
  return this;
}

// A new layout parent moves the node's box in its ancestors' coordinates;
// only a box that carries a float (or is one) moves a kept float box.
void node::drop_owner() {
  if (owner && carries_float(this)) note_float_geometry_change();
  owner = nullptr;
}

void node::set_owner(element* o) {
  if (owner != o && carries_float(this)) note_float_geometry_change();
  owner = o;
}

namespace {

// Outside a batch nobody else asks for it: the parent is laid out again in
// the view's next update and its behaviors hear of the removal, as an
// insertion tells of children added.
void relayout_after_removal(element* p, view* v) {
  p->drop_layout(v);
  v->add_children_change(p);
  v->note_children_changed(p, CHANGE_CHILDREN_REMOVED);
}

}  // namespace

void note_children_removed(element* p, view* v) {
  if (!v || !v->absorb_change(p, CHANGE_CHILDREN_REMOVED)) return;
  // When a selector styled the children by their places, the ones left
  // are restyled in one pass at the next style read or flush, however many
  // removals come before it; otherwise their styles cannot have changed.
  // The parent is laid out again.
  if (p->flags.layout_bits & LF_CHILDREN_BY_POSITION) defer_positional_restyle(p);
  relayout_after_removal(p, v);
}

void note_child_moved_out(element* p, view* v) {
  if (!p || !v || p->is_document_fragment()) return;
  note_children_removed(p, v);
}

void take_out_for_move(node* n, view* v) {
  if (!n) return;
  const tool::handle<element> old(n->parent_element());
  const bool was_connected = n->is_connected();
  n->detach(false, nullptr);
  if (old && was_connected) note_child_moved_out(old, v);
}

void take_out_children(element* p, bool clear_link, view* v) {
  if (!p) return;
  const tool::array<tool::handle<node>> list = p->children.copy();
  if (!list.size()) return;
  // The view hears of the change to the list before and after the
  // removals, not once per child: the parent is queued for its positional
  // restyle (a subtree inserted again resolves against its new place) and
  // laid out again.
  const bool noted = v && !p->is_document_fragment();
  if (noted) note_children_removed(p, v);
  for (int i = list.size() - 1; i >= 0; --i) {
    node* n = list[i];
    const bool was_connected = n->is_connected();
    if (n->detach(clear_link, nullptr) && v && was_connected && n->is_element())
      v->notify_element_detached(static_cast<element*>(n));
  }
  if (noted) note_children_removed(p, v);
}

bool node::detach(bool clear_link, view* v) {
  tool::handle<element> p(parent);
  if (!p) return false;
  // Whether the parent's list holds the only reference, read before this
  // call holds one of its own: nothing else can insert the node again.
  const bool sole_reference = int32_t(_ref_cntr) == 1;
  // The parent's list may hold the last reference to this node.
  tool::handle<node> keep(this);
  // unlink_child keeps the followers' indexes and element indexes current
  const bool was_connected = is_connected();
  // An element kept for another insertion keeps its previous style: one
  // whose first resolution waits is resolved in the place it leaves.
  if (is_element() && !(v && (sole_reference || clear_link))) catch_up_first_style(static_cast<element*>(this), v);
  if (is_element() && v) {
    element* self = static_cast<element*>(this);
    if (was_connected) element_leaves_view(v, self, true);
    if (sole_reference || clear_link) self->release_view_context(v);
  }
  if (was_connected) p->unlink_child(this);
  if (!p->is_document_fragment()) {
    if (!was_connected) p->flags.bits &= ~EF_CHILDREN_NUMBERED;
    if (v) note_children_removed(p, v);
  }
  drop_owner();
  parent = clear_link ? nullptr : p->get_document();
  // An element taken out to be inserted again keeps its state for the next
  // attachment, with what its attributes give added to the bits written so
  // far (a state marked taken is never read from them again, so a
  // "disabled" not yet read would be lost); one taken out for good starts
  // afresh.
  if (is_element()) {
    element* self = static_cast<element*>(this);
    if (clear_link) {
      self->flags.bits &= ~EF_STATE_INITIALIZED;
    } else {
      const uint64_t written = uint64_t(self->state);
      self->init_state_from_attributes();
      self->state = ui_state(uint64_t(self->state) | written);
      self->flags.bits |= EF_STATE_INITIALIZED;
    }
  }
  note_float_geometry_change();
  if (v && was_connected && is_element()) v->notify_element_detached(static_cast<element*>(this));
  return true;
}

// --- ancestors -------------------------------------------------------------------------------
element* node::parent_element() const { return parent.ptr(); }

element* node::layout_parent() const {
  element* o = owner;
  return o ? o : parent.ptr();
}

element* node::layout_element() { return layout_parent(); }

element* node::nearest_element() { return parent.ptr(); }

bool node::is_descendant_of(const node* n, bool include_self) const {
  if (!n) return false;
  for (const node* p = include_self ? this : parent_element(); p; p = p->parent_element())
    if (p == n) return true;
  return false;
}

bool node::is_inside(const node* n, bool include_self) const {
  if (!n) return false;
  for (const node* p = include_self ? this : layout_parent(); p; p = p->layout_parent())
    if (p == n) return true;
  return false;
}

// --- positions -------------------------------------------------------------------------------
bookmark node::this_position(bool after) const { return bookmark(parent_element(), index(), after); }

void node::normalize_position(bookmark& bm) const {
  if (!bm.after) return;
  bm.pos = bm.pos.val() + 1;
  bm.after = false;
}

int node::element_index() const {
  element* p = parent;
  if (!p) return 0;
  p->number_children();
  return is_element() ? static_cast<const element*>(this)->flags.element_slot - p->children.element_base() : 0;
}

bool node::is_same_structure(const node* n) const { return node_match(this, n); }

// --- structural equality ---------------------------------------------------------------------
namespace {

// The same kind and the same own content (text, or tag and attributes and
// child count); children are compared by the caller.
bool same_shallow(const node* a, const node* b) {
  if (a->node_type() != b->node_type()) return false;
  if (a->is_text() || a->is_comment()) return a->node_value() == b->node_value();
  if (!a->is_element()) return true;
  const element* x = static_cast<const element*>(a);
  const element* y = static_cast<const element*>(b);
  return x->tag._v == y->tag._v && x->attributes == y->attributes && x->children.size() == y->children.size();
}

}  // namespace

bool node::is_equal_node(const node* n) const {
  if (!n) return false;
  // A walk over both trees side by side, with a stack of pairs.
  tool::array<tool::pair<const node*, const node*>> pending;
  pending.push(tool::pair<const node*, const node*>(this, n));
  while (pending.size()) {
    const tool::pair<const node*, const node*> p = pending.pop();
    if (!same_shallow(p.first, p.second)) return false;
    if (!p.first->is_element()) continue;
    const element* x = static_cast<const element*>(p.first);
    const element* y = static_cast<const element*>(p.second);
    for (int i = 0; i < x->children.size(); ++i)
      pending.push(tool::pair<const node*, const node*>(x->children[i], y->children[i]));
  }
  return true;
}

bool node::set_char_marks(int32_t at, const mark_set& marks) { return false; }

mark_set node::char_marks(int32_t at) const { return mark_set(); }

bool node::char_has_mark(int32_t at, tool::slice<char> name) const { return false; }

}  // namespace html
