// html::block: the layout record of the block flows and the block's list of
// layout children.
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_floats_ctx.h"

#include "engine/html/view/html_view.h"

namespace html {

// --- the record ------------------------------------------------------------------------------
block::layout_data::~layout_data() = default;

void block::layout_data::reset() {
  // The owners are dropped while the list's handles still hold the children; clear() may let the
  // last reference go.
  for (int i = children.size() - 1; i >= 0; --i)
    if (element* c = children[i].ptr()) c->drop_owner();
  children.clear();
  deferred.clear();
  deferred_head = 0;
  deferred_wanted_y = 0;
  uncollected = nullptr;
  collected_nodes = 0;
  collected_boxes = 0;
  // The pen keeps an index into the list just emptied, so a later width pass must not go on from
  // it.
  pen.valid = false;
  ++children_epoch;
  html::layout_data::reset();
}

void block::layout_data::add_child(view* v, element* parent, element* child) {
  // The first child: room for as many as the parent has nodes (its layout
  // children are mostly those), so that the rest do not grow the list a
  // step at a time.
  if (children.size() == 0 && parent) children.reserve(parent->children.size());
  children.push(child);
  ++children_epoch;
  // A child that already has a parent keeps it, even when that is another element; the owner is
  // set in both cases.
  if (!child->parent.ptr()) {
    child->parent = parent;
    note_float_geometry_change();
  }
  child->set_owner(parent);
  // Numbered after the push: the third child gets 2. next_child and prev_child find their place by
  // this number alone.
  child->flags.layout_index = children.size() - 1;
  // The style comes first because the computed flow picks the layout class.
  child->get_style(v);
  child->ensure_layout(v);
  reset_intrinsics();
}

element* block::layout_data::next_child(element* child) const {
  // The child must be numbered by this record. Null gives -1 and so no answer, not the first
  // child; the last child's index plus one equals the size and gives null too.
  const int i = child ? child->flags.layout_index + 1 : -1;
  return i >= 0 && i < children.size() ? children[i].ptr() : nullptr;
}

element* block::layout_data::prev_child(element* child) const {
  const int i = child ? child->flags.layout_index - 1 : -1;
  return i >= 0 && i < children.size() ? children[i].ptr() : nullptr;
}

// --- the formatting-context owner of a pass -------------------------------------------------
bfc_scope::bfc_scope(view* v, element* e) : v_(v) {
  if (!v_) return;
  // Saved even when the element is no formatting root, so the destructor can put it back without
  // knowing which case it was.
  previous_ = v_->bfc_root;
  if (e->is_formatting_root(v_)) v_->bfc_root = e;
}

bfc_scope::~bfc_scope() {
  if (v_) v_->bfc_root = previous_;
}

// --- setup -----------------------------------------------------------------------------------
element* block::setup(element* e) { return setup_layout<block, flow_default, layout_data>(e); }
// Shares block's record type, so the flow code alone tells the two apart: an element going from
// default to vertical is re-classed and gets a fresh record.
element* block_vertical::setup(element* e) { return setup_layout<block_vertical, flow_vertical, layout_data>(e); }

block::layout_data& block::block_data() const {
  // The extra reference keeps this one record alive for good. Anything written into it would show
  // in every block that has no block record of its own.
  static layout_data* none = [] {
    layout_data* d = new layout_data;
    d->add_ref();
    return d;
  }();
  html::layout_data* d = ldata.ptr();
  return d && d->is_of_type(layout_data::class_id()) ? *static_cast<layout_data*>(d) : *none;
}

// --- layout children -------------------------------------------------------------------------
void block::collect_layout_children(tool::array<tool::handle<element>>& out) const {
  const auto& list = block_data().children;
  // Appends without clearing `out`; the copied handles keep the children alive if the list is
  // emptied meanwhile.
  for (int i = 0; i < list.size(); ++i) out.push(list[i]);
}

int block::layout_child_count() const { return block_data().children.size(); }

element* block::layout_child_at(int n) const {
  const auto& list = block_data().children;
  return n >= 0 && n < list.size() ? list[n].ptr() : nullptr;
}

element* block::layout_neighbour(const element* c, bool next) const {
  // The cast only fits the parameter type: the lookups read the child's index and change nothing.
  element* child = const_cast<element*>(c);
  return next ? block_data().next_child(child) : block_data().prev_child(child);
}

}  // namespace html
