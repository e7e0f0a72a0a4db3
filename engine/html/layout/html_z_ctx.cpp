// Stacking contexts: which element owns the stacking context of a
// positioned element, registration with it, and the context's update, order,
// drawing and hit testing (html_z_ctx.h).
#include "engine/html/layout/html_z_ctx.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

// Whether an item shows in a window other than the one its stacking
// context is painted in: an item inside a popup that its owner is
// outside of is the popup window's to paint and hit, while the items of a
// popup's own context (and of the contexts inside it) are painted there.
bool in_other_window(view* v, element* e, element* owner) {
  element* root = v ? v->popup_window_root_of(e) : nullptr;
  return root && !(owner && owner->is_inside(root, true));
}

using point = gool::geom::point_t<int>;
using rect = gool::geom::rect_t<int>;

enum : int {
  POSITION_STATIC = 0,
  POSITION_RELATIVE = 1,
  POSITION_ABSOLUTE = 2,
  POSITION_FIXED = 3,
  POSITION_POPUP = 4
};

bool has_record(const element* e) { return e && e->ldata && e->ldata.ptr() != element::null_layout_data(); }

bool clips_overflow(const style& s) { return style_code(s.overflow_x) >= 1 || style_code(s.overflow_y) >= 1; }

bool has_filter_items(const tool::handle<filter_list>& f) { return f && f->items.size() > 0; }

int z_of(const style& s) {
  const tool::int_v z = z_index_of(s);
  return z.is_defined() ? z.val() : 0;
}

// The border box of a record around a box origin at (0, 0).
rect border_box(const layout_data& d) {
  return rect(-d.offset_x(), -d.offset_y(), d.dim.x + d.outer_right_inset(), d.dim.y + d.outer_bottom_inset());
}

rect united(const rect& a, const rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return rect(tool::min(a.p1.x, b.p1.x), tool::min(a.p1.y, b.p1.y), tool::max(a.p2.x, b.p2.x),
              tool::max(a.p2.y, b.p2.y));
}

rect moved(const rect& r, point by) { return rect(r.p1.x + by.x, r.p1.y + by.y, r.p2.x + by.x, r.p2.y + by.y); }

// What an item covers around its own box origin: its border box and the
// items of its own stacking context.
rect covered(view* v, element* e) {
  if (!has_record(e)) return rect();
  rect r = border_box(*e->ldata);
  if (!e->ldata->zctx_empty()) r = united(r, e->ldata->zctx().bounds(v, e));
  return r;
}

// What an item may paint or answer the mouse in around its own box origin:
// its outline rectangle (overflow, outline, shadows, own items), its ink
// and its hit rectangle united.
rect item_reach(view* v, element* e) {
  if (!has_record(e)) return rect();
  return e->outline_rect(v) | e->ink_rect(v, SPACE_OWN) | e->place_rect(v, SPACE_OWN);
}

// --- the index of the spans (z_ctx_list::bands) ---
// An item is banded when drawing and hit testing pass over it by its span
// in the owner's content coordinates: placed, culling, and not fixed (a
// fixed item's span is tested against the point in the owner's box).
void z_band_list(z_ctx_list& l, int slot) {
  z_ctx_list::item& it = l.items[slot];
  if (!l.banded || it.listed || !it.e.ptr()) return;
  const bool banded = it.placed && it.culls && it.kind != POSITION_FIXED;
  l.bands.insert(slot, banded, it.span.p1.y, it.span.p2.y, it.band_first, it.band_last);
  it.listed = true;
}

void z_band_unlist(z_ctx_list& l, int slot) {
  z_ctx_list::item& it = l.items[slot];
  if (!l.banded || !it.listed) return;
  l.bands.erase(slot, it.band_first, it.band_last);
  it.listed = false;
}

void z_band_relist(z_ctx_list& l, int slot) {
  z_band_unlist(l, slot);
  z_band_list(l, slot);
}

// The slots were renumbered or every placement changed: the next draw or
// hit test lists every item again.
void z_band_drop(z_ctx_list& l) {
  l.banded = false;
  l.bands.clear();
}

void z_band_fill(z_ctx_list& l) {
  l.bands.clear();
  l.banded = true;
  for (int i = 0; i < l.items.size(); ++i) {
    l.items[i].listed = false;
    z_band_list(l, i);
  }
  stacking_items_read += uint64_t(l.items.size());
}

// --- what the placements read of the blocks (z_ctx_list::blocks) ---
void z_blocks_forget(z_ctx_list& l) {
  l.blocks.clear();
  l.parents.clear();
  l.flow_slots.clear();
  l.blocks_known = false;
}

}  // namespace

tool::int_v z_index_of(const style& s) {
  if (s.z_index.is_defined()) return s.z_index;
  if (clips_overflow(s)) return tool::int_v(0);
  return tool::int_v();
}

// --- the element's side ----------------------------------------------------------------------

bool forms_stacking_context(const style& s) {
  if (style_code(s.position) > POSITION_STATIC && s.z_index.is_defined()) return true;
  if (s.opacity.is_defined() && s.opacity.val() < 255) return true;
  if (s.transforms && s.transforms->items.size() > 0) return true;
  if (has_filter_items(s.filter) || has_filter_items(s.backdrop_filter)) return true;
  return clips_overflow(s);
}

bool element::is_positioned_parent(view* v) const {
  if (forms_stacking_context(used_style_of(v, this))) return true;
  return !parent_element() || is_document() || state.is_popup();
}

element* element::stacking_parent_above(view* v, element* p) {
  for (; p; p = p->layout_parent())
    if (p->is_positioned_parent(v)) return p;
  return nullptr;
}

element* element::find_stacking_parent(view* v) const {
  const int kind = style_code(used_style_of(v, this).position);
  if (kind == POSITION_POPUP || state.is_popup()) {
    if (v && v->doc()) return v->doc();
    return get_document();
  }
  if (kind == POSITION_FIXED) return get_document();
  if (element* p = stacking_parent_above(v, layout_parent())) return p;
  return get_document();
}

element* element::get_positioned_parent(view* v) {
  element* p = stacking_owner();
  if (!p) p = find_stacking_parent(v);
  if (p && has_record(p) && !p->ldata->zctx_contains(this)) p->ldata->zctx().add(v, p, this);
  return p;
}

element* element::nearest_positioned_ancestor(view* v) const {
  element* c = layout_parent();
  while (c && !c->is_document() && style_code(used_style_of(v, c).position) == 0) c = c->layout_parent();
  return c ? c : get_document();
}

element* element::get_position_container(view* v) {
  if (element* p = positioned_parent.ptr()) return p;
  if (!v || !get_document()) return nullptr;
  const int position = style_code(used_style_of(v, this).position);
  if (position == POSITION_FIXED)
    if (document* d = v->doc()) return d;
  if (position == POSITION_STATIC) return nearest_positioned_ancestor(v);
  register_positioned(v);
  return positioned_parent.ptr();
}

element* element::register_positioned(view* v) {
  if (!TOOL_ASSERT(is_positioned(v))) return nullptr;
  // The containing block: the nearest positioned layout ancestor.
  positioned_parent = nearest_positioned_ancestor(v);

  element* p = find_stacking_parent(v);
  if (!p) return nullptr;
  if (has_record(p) && p->ldata->zctx_contains(this)) return p;
  if (element* was = stacking_owner())
    if (was != p && has_record(was)) was->ldata->zctx_remove(this, was);
  if (!has_record(p)) {
    TOOL_REPORT("positioned_parent->ldata != element::null_layout_data");
    return p;
  }
  p->ldata->zctx().add(v, p, this);
  return p;
}

point element::positioned_child_offset(view* v, element* child) {
  if (!has_record(this) || ldata->zctx_empty()) {
    TOOL_REPORT("!ldata->zctx.is_empty()");
    return point();
  }
  ldata->zctx().bounds(v, this);
  return ldata->zctx().offset_of(child);
}

void view::unstack(element* owner, element* e) {
  if (owner && e && has_record(owner)) owner->ldata->zctx_remove(e, owner);
}

// --- the record ------------------------------------------------------------------------------

z_ctx_list::~z_ctx_list() {
  for (int i = items.size() - 1; i >= 0; --i)
    if (element* e = items[i].e.ptr()) e->set_stacking_owner(nullptr);
}

bool z_ctx::is_empty() const { return !list || list->items.size() == list->empty_slots; }

int z_ctx::find(const element* e) const {
  if (!list || !e) return -1;
  const int slot = e->stacking_slot();
  if (slot >= 0 && slot < list->items.size() && list->items[slot].e.ptr() == e) return slot;
  return -1;
}

bool z_ctx::contains(const element* e) const { return find(e) >= 0; }

void z_ctx::mark(int slot) {
  z_ctx_list::item& it = list->items[slot];
  list->updated = false;
  if (it.pending) return;
  it.pending = true;
  list->pending.push(slot);
}

void z_ctx::add(view* v, element* owner, element* e) {
  if (!e || !owner) return;
  if (!list) list = new z_ctx_list();
  const int was = find(e);
  if (was >= 0) {
    z_band_unlist(*list, was);
    list->items[was].e = nullptr;
    list->items[was].placed = false;
    ++list->empty_slots;
    list->regather = true;
  }
  e->set_stacking_owner(owner);
  e->set_stacking_slot(list->items.size());
  list->items.push(z_ctx_list::item());
  list->items.last().e = e;
  z_band_list(*list, list->items.size() - 1);
  mark(list->items.size() - 1);
  list->sorted = false;
}

void z_ctx::remove(element* e, element* owner) {
  if (!e) return;
  if (e->stacking_owner() == owner) e->set_stacking_owner(nullptr);
  const int at = find(e);
  if (at < 0) return;
  // What is left stays in order; the bounds lose the item.
  z_band_unlist(*list, at);
  list->items[at].e = nullptr;
  list->items[at].placed = false;
  ++list->empty_slots;
  list->regather = true;
  list->updated = false;
}

void z_ctx::clear() {
  if (!list) return;
  for (int i = list->items.size() - 1; i >= 0; --i)
    if (element* e = list->items[i].e.ptr()) e->set_stacking_owner(nullptr);
  list->items.clear();
  z_band_drop(*list);
  z_blocks_forget(*list);
  list->pending.clear();
  list->empty_slots = 0;
  list->sorted = false;
  list->updated = false;
  list->bounds = rect();
}

void z_ctx::invalidate() {
  if (!list) return;
  list->rescan = true;
  list->noted = true;
  list->updated = false;
  // Every item is placed again, and the bounds gathered again.
  for (z_ctx_list::item& it : list->items) it.placed = false;
  list->regather = true;
  z_band_drop(*list);
  z_blocks_forget(*list);
}

point z_ctx::offset_of(const element* e) const {
  const int at = find(e);
  if (at >= 0) return list->items[at].offset;
  TOOL_REPORT("0");
  return point();
}

void z_ctx::close_gaps() {
  if (!list || list->empty_slots == 0) return;
  tool::array<z_ctx_list::item>& items = list->items;
  int to = 0;
  for (int i = 0; i < items.size(); ++i) {
    element* e = items[i].e.ptr();
    if (!e) continue;
    if (to != i) items[to] = items[i];
    e->set_stacking_slot(to);
    ++to;
  }
  items.size(to);
  list->empty_slots = 0;
  z_band_drop(*list);
  z_blocks_forget(*list);
  renumber_pending();
}

void z_ctx::renumber_pending() {
  list->pending.clear();
  for (int i = 0; i < list->items.size(); ++i)
    if (list->items[i].pending) list->pending.push(i);
}

// --- what tells the records of changes -------------------------------------------------------

namespace {

// The record of the element's own stacking context, when it has items and
// takes notes now (an update running is placing them, and what it reaches
// is its own doing).
z_ctx* noting_record(element* e) {
  if (!has_record(e) || e->ldata->zctx_empty()) return nullptr;
  z_ctx& z = e->ldata->zctx();
  return z.list->updating ? nullptr : &z;
}

// Whether the element forms a stacking context as its resolved style
// says, resolving nothing (a change is being noted, not laid out).
bool forms_context_now(const element* e) {
  if (!e->parent_element() || e->is_document() || e->state.is_popup()) return true;
  const style* s = e->c_style.ptr();
  return s && s != null_style() && forms_stacking_context(*s);
}

}  // namespace

void z_ctx::note_item_change(element* e) {
  // Up the owners, each item noted in its owner's record: an owner whose
  // items changed may cover another area in its own owner's context.
  for (int hops = 0; e && hops < 64; ++hops) {
    if (e->flags.layout_bits & LF_VIEW_RELEASED) return;
    element* owner = e->stacking_owner();
    z_ctx* z = owner ? noting_record(owner) : nullptr;
    if (!z) return;
    const int at = z->find(e);
    if (at < 0) return;
    const bool was = z->list->items[at].pending;
    z->mark(at);
    if (was) return;
    e = owner;
  }
}

void z_ctx::note_layout_change(element* e) {
  if (!e || (e->flags.layout_bits & LF_VIEW_RELEASED)) return;
  note_item_change(e);
  // The items under the element that belong to the context around it
  // (the element's own, when it forms one) may stand elsewhere now: the
  // record checks the blocks they were placed against.
  for (element* p = e; p; p = p->layout_parent()) {
    if (!forms_context_now(p)) continue;
    if (z_ctx* z = noting_record(p)) {
      z->list->suspect = true;
      z->list->suspect_noted = true;
      z->list->updated = false;
      note_item_change(p);
    }
    return;
  }
}

void element::note_layout_stale() { z_ctx::note_layout_change(this); }

void note_stacking_restyle(const element* changed) {
  if (!changed || !(changed->flags.layout_bits & LF_STACKING_CHAIN)) return;
  element* e = const_cast<element*>(changed);
  if (e->flags.layout_bits & LF_VIEW_RELEASED) return;
  // Its own items may belong to the context around it now, and the items
  // of that context below it to its own.
  const auto suspect = [](element* owner) {
    if (z_ctx* z = noting_record(owner)) {
      z->list->suspect = true;
      z->list->suspect_noted = true;
      z->list->updated = false;
      z_ctx::note_item_change(owner);
    }
  };
  suspect(e);
  for (element* p = e->layout_parent(); p; p = p->layout_parent())
    if (forms_context_now(p)) {
      suspect(p);
      return;
    }
}

// --- order -----------------------------------------------------------------------------------

namespace {

// The element's code among its parent's content: its index among the
// children; ::marker and ::before stand before every child and ::after
// and ::shade after them, as generated content is the first and last of
// the element's content. 0 for an element without a parent.
int tree_code(const element* n) {
  if (!n->parent_element()) return 0;
  switch (n->pseudo_kind()) {
    case PSEUDO_MARKER: return -2;
    case PSEUDO_BEFORE: return -1;
    case PSEUDO_AFTER: return std::numeric_limits<int>::max() - 1;
    case PSEUDO_SHADE: return std::numeric_limits<int>::max();
    default: break;
  }
  n->parent_element()->number_children();
  return n->index();
}

int tree_depth(const element* e) {
  int depth = 0;
  for (const element* n = e; n && n->parent_element(); n = n->parent_element()) ++depth;
  return depth;
}

// Document order: an ancestor before what it holds, its generated content
// included. The two walk up to the children of their nearest common
// ancestor, whose codes decide.
bool tree_order_less(const element* a, const element* b) {
  if (a == b) return false;
  const int da = tree_depth(a), db = tree_depth(b);
  const element* x = a;
  const element* y = b;
  for (int d = da; d > db; --d) x = x->parent_element();
  for (int d = db; d > da; --d) y = y->parent_element();
  if (x == y) return da < db;
  while (x->parent_element() != y->parent_element()) {
    x = x->parent_element();
    y = y->parent_element();
  }
  return tree_code(x) < tree_code(y);
}

}  // namespace

bool z_ctx::less(view* v, element* a, element* b) {
  const style& sa = used_style_of(v, a);
  const style& sb = used_style_of(v, b);
  if (sa.z_index.is_defined() || sb.z_index.is_defined()) {
    const int za = sa.z_index.is_defined() ? sa.z_index.val() : 0;
    const int zb = sb.z_index.is_defined() ? sb.z_index.val() : 0;
    if (za != zb) return za < zb;
  }
  return tree_order_less(a, b);
}

void z_ctx::sort(view* v, element* owner) {
  if (!list) return;
  close_gaps();
  tool::array<z_ctx_list::item>& items = list->items;
  // Insertion sort: the lists are mostly in order already.
  bool moved_any = false;
  for (int i = 1; i < items.size(); ++i) {
    if (!less(v, items[i].e.ptr(), items[i - 1].e.ptr())) continue;
    z_ctx_list::item it = items[i];
    int j = i - 1;
    while (j >= 0 && less(v, it.e.ptr(), items[j].e.ptr())) {
      items[j + 1] = items[j];
      --j;
    }
    items[j + 1] = it;
    moved_any = true;
  }
  if (moved_any) {
    for (int i = 0; i < items.size(); ++i) items[i].e->set_stacking_slot(i);
    z_band_drop(*list);
    z_blocks_forget(*list);
    renumber_pending();
  }
  list->sorted = true;
}

// --- the update ------------------------------------------------------------------------------

namespace {

using box_print = z_ctx_list::box_print;
using place_inputs = z_ctx_list::place_inputs;

box_print print_of(const element* e) {
  box_print p;
  const style* s = e->c_style.ptr();
  p.style = s;
  if (s) p.serial = s->layout().serial;
  const layout_data* d = e->ldata.ptr();
  p.record = d;
  if (!has_record(e)) return p;
  p.valid = e->has_valid_layout();
  p.size[0] = d->dim.x;
  p.size[1] = d->dim.y;
  p.margins[0] = d->margin.left;
  p.margins[1] = d->margin.top;
  p.margins[2] = d->margin.right;
  p.margins[3] = d->margin.bottom;
  p.edges[0] = d->offset_x();
  p.edges[1] = d->offset_y();
  p.edges[2] = d->outer_right_inset();
  p.edges[3] = d->outer_bottom_inset();
  p.extent[0] = d->extent.x._v;
  p.extent[1] = d->extent.y._v;
  p.least[0] = d->dim_min.x._v;
  p.least[1] = d->dim_min.y._v;
  return p;
}

bool z_side_open(const length_v& l) { return l.is_undefined() || l.is_keyword(LK_AUTO); }

// An axis whose two sides are open leaves the box where the flow put it.
bool uses_flow_place(const style& s, int kind) {
  return kind == POSITION_RELATIVE || (z_side_open(s.left) && z_side_open(s.right)) ||
         (z_side_open(s.top) && z_side_open(s.bottom));
}

bool z_length_is_expression(const length_v& l) { return l.unit == unit_type::expression; }

// Lengths of the box worked out by an expression, which may read anything.
bool has_expression_lengths(const style& s) {
  for (const length_v* l : {&s.left, &s.top, &s.right, &s.bottom, &s.width, &s.height, &s.min_width, &s.min_height,
                            &s.max_width, &s.max_height})
    if (z_length_is_expression(*l)) return true;
  for (int i = 0; i < 4; ++i)
    if (z_length_is_expression(s.margin[i]) || z_length_is_expression(s.padding[i]) ||
        z_length_is_expression(s.border_width[i]))
      return true;
  return false;
}

bool style_has_transform(const style& s) { return s.transforms && s.transforms->items.size() > 0; }

bool rects_meet(const rect& a, const rect& b) {
  return a.p1.x < b.p2.x && b.p1.x < a.p2.x && a.p1.y < b.p2.y && b.p1.y < a.p2.y;
}

bool rect_holds(const rect& r, point p) { return r.p1.x <= p.x && p.x < r.p2.x && r.p1.y <= p.y && p.y < r.p2.y; }

// The padding box of a block in its own coordinates, as a placement
// measures the sides against it.
rect z_padding_room(view* v, element* b) {
  if (!has_record(b)) return rect();
  rect r = b->client_rect(v);
  const layout_data& bd = *b->ldata;
  return rect(r.p1.x - bd.outer_padding.left, r.p1.y - bd.outer_padding.top, r.p2.x + bd.outer_padding.right,
              r.p2.y + bd.outer_padding.bottom);
}

// What the items under one layout parent share, worked out for the first
// of them an update looks at and reused while the next ones have the same
// parent (the items of one parent mostly stand together in the list).
struct parent_facts {
  const element* parent = nullptr;
  bool known = false;
  // The parent is the owner or lies inside it.
  bool inside = false;
  // Where a child that is neither fixed nor a popup belongs.
  element* stacking = nullptr;
  // The parent and its layout ancestors are displayed.
  bool displayed = false;
  // The nearest positioned ancestor of a child: its containing block.
  element* positioned = nullptr;
  // element::static_offset of a child, once asked.
  bool flow_known = false;
  point flow;
};

// The containing block's part of the inputs, worked out for the first item
// placed against it and reused while the next ones have the same block.
struct block_facts {
  const element* block = nullptr;
  place_inputs in;
};

// What one update keeps between the items it looks at.
struct look_state {
  parent_facts pf;
  block_facts bf;
  int32_t round = 0;
  // An item read as a block before was placed again with another box.
  bool again = false;
  // The round looks at every item.
  bool full = false;
  // An item left, or a covered rectangle on the edge of the bounds
  // shrank or moved: the bounds are united again from every item.
  bool moved = false;
};

// An item's covered rectangle went from `was` (empty when it had none) to
// `now`: the bounds take in the new one, and are gathered again when the
// old one stood on their edge (it may have held the edge out).
void z_bounds_follow(z_ctx_list& l, look_state& st, const rect& was, const rect& now) {
  if (was == now) return;
  const rect& b = l.bounds;
  if (!was.empty() &&
      (was.p1.x <= b.p1.x || was.p1.y <= b.p1.y || was.p2.x >= b.p2.x || was.p2.y >= b.p2.y || b.empty()))
    st.moved = true;
  if (!now.empty()) l.bounds = united(l.bounds, now);
}

// Marks the element and its layout ancestors up to the owner: a change of
// their styles may move the items below them to another context.
void mark_chain(element* from, const element* owner) {
  for (element* p = from; p; p = p->layout_parent()) {
    p->flags.layout_bits |= LF_STACKING_CHAIN;
    if (p == owner) return;
  }
}

// The block's part of a placement's inputs: its padding box, exact top,
// direction and offset in the owner.
place_inputs z_block_inputs(view* v, element* b, element* owner) {
  place_inputs in;
  in.block = b;
  if (!has_record(b)) return in;
  const rect r = z_padding_room(v, b);
  in.room[0] = r.p1.x;
  in.room[1] = r.p1.y;
  in.room[2] = r.p2.x;
  in.room[3] = r.p2.y;
  in.block_fraction = b->ldata->top_fraction;
  in.block_from_right = style_code(used_style_of(v, b).direction) == 1;
  const point at = b->offset_in_ancestor(v, owner);
  in.block_at[0] = at.x;
  in.block_at[1] = at.y;
  return in;
}

// Keeps what a placement read of its block; past max_blocks blocks the
// record no longer tells. A block found changed outside a look at every
// item (`full`) has every item looked at again, as the items placed
// against it before may stand elsewhere now.
void z_blocks_note(z_ctx_list& l, element* b, const place_inputs& in, bool full) {
  if (!b || !l.blocks_known) return;
  for (z_ctx_list::block_seen& seen : l.blocks)
    if (seen.block.ptr() == b) {
      if (!full && !(seen.in == in)) l.rescan = true;
      seen.in = in;
      return;
    }
  if (int(l.blocks.size()) >= z_ctx_list::max_blocks) {
    l.blocks_known = false;
    return;
  }
  l.blocks.push_back({b, in});
}

// Keeps the slot of an item placed in the flow.
void z_flow_note(z_ctx_list& l, int slot) {
  if (!l.blocks_known) return;
  std::vector<int>& f = l.flow_slots;
  if (f.empty() || f.back() < slot) {
    f.push_back(slot);
    return;
  }
  const auto at = std::lower_bound(f.begin(), f.end(), slot);
  if (at == f.end() || *at != slot) f.insert(at, slot);
}

// What a placement finds of an item's parent.
z_ctx_list::parent_seen z_parent_of(view* v, element* owner, element* parent, element* child) {
  z_ctx_list::parent_seen seen;
  seen.parent = parent;
  seen.child = child;
  seen.inside = parent && parent->is_inside(owner, true);
  seen.stacking = element::stacking_parent_above(v, parent);
  seen.displayed = !parent || parent->is_displayed_to(v, nullptr);
  seen.positioned = child ? child->nearest_positioned_ancestor(v) : nullptr;
  return seen;
}

bool z_parent_same(const z_ctx_list::parent_seen& a, const z_ctx_list::parent_seen& b) {
  return a.stacking == b.stacking && a.positioned == b.positioned && a.inside == b.inside && a.displayed == b.displayed;
}

// Keeps what a placement found of its item's parent, as z_blocks_note
// keeps its block.
void z_parents_note(z_ctx_list& l, const z_ctx_list::parent_seen& now, bool full) {
  element* parent = now.parent.ptr();
  if (!parent || !l.blocks_known) return;
  for (z_ctx_list::parent_seen& seen : l.parents)
    if (seen.parent.ptr() == parent) {
      if (!full && !z_parent_same(seen, now)) l.rescan = true;
      seen = now;
      return;
    }
  if (int(l.parents.size()) >= z_ctx_list::max_blocks) {
    l.blocks_known = false;
    return;
  }
  l.parents.push_back(now);
}

// Whether every block and parent the placements read is as they found it.
bool z_blocks_same(view* v, element* owner, const z_ctx_list& l) {
  for (const z_ctx_list::block_seen& seen : l.blocks) {
    element* b = seen.block.ptr();
    if (!b || !(z_block_inputs(v, b, owner) == seen.in)) return false;
  }
  for (const z_ctx_list::parent_seen& seen : l.parents) {
    element* parent = seen.parent.ptr();
    element* child = seen.child.ptr();
    if (!parent || !child || !z_parent_same(seen, z_parent_of(v, owner, parent, child))) return false;
  }
  return true;
}

// Looks at item i of the record: drops it when it left, and places it when
// anything its last placement read is different now. True when it was
// placed.
bool look_at(z_ctx& z, view* v, element* owner, int i, look_state& st) {
  z_ctx_list& l = *z.list;
  const tool::handle<element> e(l.items[i].e.ptr());
  if (!e) return false;
  e->get_style(v);
  const int kind = style_code(used_style_of(v, e).position);
  // The items that left: static by now, outside the owner, or moved to
  // another context.
  if (kind == POSITION_STATIC && !e->state.is_popup()) {
    z.remove(e, owner);
    st.moved = true;
    return false;
  }
  element* parent = e->layout_parent();
  parent_facts& pf = st.pf;
  if (!pf.known || pf.parent != parent) {
    pf = parent_facts();
    pf.known = true;
    pf.parent = parent;
    pf.inside = parent && parent->is_inside(owner, true);
    pf.stacking = element::stacking_parent_above(v, parent);
    pf.displayed = !parent || parent->is_displayed_to(v, nullptr);
    pf.positioned = e->nearest_positioned_ancestor(v);
    if (pf.inside) mark_chain(parent, owner);
    z_ctx_list::parent_seen seen;
    seen.parent = parent;
    seen.child = e.ptr();
    seen.inside = pf.inside;
    seen.stacking = pf.stacking;
    seen.displayed = pf.displayed;
    seen.positioned = pf.positioned;
    z_parents_note(l, seen, st.full);
  }
  if (!pf.inside) {
    z.remove(e, owner);
    st.moved = true;
    return false;
  }
  element* now = nullptr;
  const bool popup = kind == POSITION_POPUP || e->state.is_popup();
  if (popup)
    now = v && v->doc() ? v->doc() : e->get_document();
  else if (kind == POSITION_FIXED)
    now = e->get_document();
  else
    now = pf.stacking ? pf.stacking : e->get_document();
  if (now != owner) {
    z.remove(e, owner);
    st.moved = true;
    if (has_record(now)) now->ldata->zctx().add(v, now, e);
    return false;
  }
  if (!(e->state.is_popup() || (e->is_displayed(v) && pf.displayed))) {
    if (l.items[i].placed) {
      l.items[i].placed = false;
      z_band_relist(l, i);
    }
    return false;
  }
  e->ensure_layout(v);
  const style& s = used_style_of(v, e);
  place_inputs in;
  if (!popup) {
    element* b = kind == POSITION_FIXED ? (v && v->doc() ? v->doc() : e->get_document()) : pf.positioned;
    block_facts& bf = st.bf;
    if (!bf.block || bf.block != b) {
      bf = block_facts();
      bf.block = b;
      bf.in = z_block_inputs(v, b, owner);
      z_blocks_note(l, b, bf.in, st.full);
    }
    // A block that is no item here and not the owner moves unseen by this
    // record: every update checks the blocks.
    const int block_slot = z.find(b);
    if (block_slot >= 0)
      l.items[block_slot].block_round = st.round;
    else if (b != owner)
      l.watches_outside = true;
    in = bf.in;
    if (uses_flow_place(s, kind)) {
      z_flow_note(l, i);
      if (!pf.flow_known) {
        pf.flow_known = true;
        pf.flow = e->static_offset(v, owner);
      }
      point at = e->placed_pos(v) + pf.flow;
      if (kind == POSITION_RELATIVE) at += e->split_inline_shift(v);
      in.flow_at[0] = at.x;
      in.flow_at[1] = at.y;
    }
  }
  {
    const z_ctx_list::item& it = l.items[i];
    if (!popup && it.placed && !it.volatile_lengths && it.kind == int8_t(kind) && it.inputs == in && it.print.valid &&
        it.print == print_of(e)) {
      // Nothing it was placed from changed: it stays, and only the items of
      // its own context are brought up to date.
      if (has_record(e) && !e->ldata->zctx_empty()) {
        z_ctx& own = e->ldata->zctx();
        const rect own_was = own.list->bounds;
        own.update(v, e);
        if (own.list && !(own.list->bounds == own_was)) e->on_extent_changed(v);
        z_ctx_list::item& same = l.items[i];
        const rect was = same.area, was_span = same.span;
        same.area = moved(covered(v, e), same.offset);
        same.span = moved(item_reach(v, e), same.offset);
        if (!(same.span == was_span)) z_band_relist(l, i);
        z_bounds_follow(l, st, was, same.area);
      }
      return false;
    }
  }
  const bool had = l.items[i].placed;
  const point was_at = l.items[i].offset;
  const box_print was_print = l.items[i].print;
  const rect was_area = l.items[i].area;
  const point at = !popup && kind >= POSITION_RELATIVE && kind <= POSITION_FIXED ? e->place_positioned(v, owner)
                                                                                 : e->position_in(owner);
  // The list may have changed under the layout: the item is found again.
  const int j = z.find(e);
  if (j < 0) return false;
  z_ctx_list::item& it = l.items[j];
  it.offset = at;
  it.area = moved(covered(v, e), at);
  it.span = moved(item_reach(v, e), at);
  it.print = print_of(e);
  it.inputs = in;
  it.kind = int8_t(kind);
  it.placed = true;
  it.volatile_lengths = has_expression_lengths(s);
  it.culls = !popup && !style_has_transform(s) && e->ldata->zctx_empty();
  z_band_relist(l, j);
  z_bounds_follow(l, st, had ? was_area : rect(), it.area);
  if (!had || !(was_at == at) || !(was_print == it.print)) {
    // An item before it that was placed against it is placed again.
    if (it.block_round == st.round) st.again = true;
    // What the next items share may pass through this box.
    st.pf = parent_facts();
    st.bf = block_facts();
  }
  return true;
}

}  // namespace

void z_ctx::update(view* v, element* owner) {
  if (!list || list->updating) return;
  const tool::handle<z_ctx_list> keep = list;
  z_ctx_list& l = *keep;
  l.updating = true;
  close_gaps();
  // What every placement reads of the view, and the owner's own box: a
  // change places every item again, or looks at every item again.
  const gool::geom::size_t<int> view_size = v ? v->get_client_size() : gool::geom::size_t<int>();
  const document* d = owner->get_document();
  const void* root_style = d ? static_cast<const void*>(d->c_style.ptr()) : nullptr;
  if (!(view_size == l.view_size) || root_style != l.root_style) {
    for (z_ctx_list::item& it : l.items) it.placed = false;
    l.view_size = view_size;
    l.root_style = root_style;
    l.rescan = true;
    l.regather = true;
    z_band_drop(l);
  }
  const rect room = z_padding_room(v, owner);
  if (!(room == l.owner_room)) {
    l.owner_room = room;
    l.rescan = true;
  }
  // A block outside the record may have moved: it is checked with the
  // others.
  if (l.watches_outside) l.suspect = true;
  // The layout around the items changed: when every block they were
  // placed against stands as it did, only the items placed in the flow
  // are looked at again.
  if (l.suspect && !l.rescan) {
    if (!l.blocks_known || !z_blocks_same(v, owner, l))
      l.rescan = true;
    else
      for (const int i : l.flow_slots)
        if (i < l.items.size() && l.items[i].e.ptr()) mark(i);
  }
  l.suspect = false;
  look_state st;
  // Placing an item lays it out, which may register further items here
  // (boxes inside it), looked at in the next round; a block placed again
  // after items placed against it has them looked at once more. A few
  // rounds at most: what is left waits for the next update.
  for (int round = 0; round < 4; ++round) {
    st.round = ++l.rounds;
    st.pf = parent_facts();
    st.bf = block_facts();
    st.again = false;
    st.full = l.rescan;
    if (l.rescan) {
      l.rescan = false;
      l.watches_outside = false;
      for (z_ctx_list::item& it : l.items) it.pending = false;
      l.pending.clear();
      l.blocks.clear();
      l.parents.clear();
      l.flow_slots.clear();
      l.blocks_known = true;
      stacking_items_read += uint64_t(l.items.size());
      for (int i = 0; i < l.items.size(); ++i)
        if (l.items[i].e.ptr()) look_at(*this, v, owner, i, st);
    } else if (l.pending.size()) {
      tool::array<int> taken;
      taken.swap(l.pending);
      stacking_items_read += uint64_t(taken.size());
      for (const int i : taken) {
        if (i >= l.items.size() || !l.items[i].pending) continue;
        l.items[i].pending = false;
        if (l.items[i].e.ptr()) look_at(*this, v, owner, i, st);
      }
    } else {
      break;
    }
    if (st.again) l.rescan = true;
  }
  if (st.moved || l.regather) {
    stacking_items_read += uint64_t(l.items.size());
    rect bounds;
    for (const z_ctx_list::item& it : l.items)
      if (it.placed) bounds = united(bounds, it.area);
    l.bounds = bounds;
    l.regather = false;
  }
  l.updated = !l.rescan && l.pending.size() == 0;
  l.updating = false;
}

rect z_ctx::bounds(view* v, element* owner) {
  if (!list) return rect();
  if (!list->updated) update(v, owner);
  return list->bounds;
}

void z_ctx::draw(view* v, gool::graphics* gx, point at, element* owner, int pass) {
  if (!list || !gx) return;
  const tool::handle<z_ctx_list> keep = list;
  if (!keep->updated || keep->watches_outside) update(v, owner);
  if (!keep->sorted) sort(v, owner);
  // Without a clip rectangle in the graphics' own coordinates every item
  // may show.
  const rect clip = gx->clip_rect();
  const bool culling = !clip.empty() && gx->get_transform().is_identity();
  // The items whose bands meet the clip, and those that may paint
  // anywhere; every item without a clip.
  std::vector<int> slots;
  if (culling) {
    if (!keep->banded) z_band_fill(*keep);
    keep->bands.gather(clip.p1.y - at.y, clip.p2.y - at.y, slots);
  } else {
    slots.resize(size_t(keep->items.size()));
    for (int i = 0; i < keep->items.size(); ++i) slots[size_t(i)] = i;
  }
  stacking_items_read += uint64_t(slots.size());
  for (const int i : slots) {
    if (i >= keep->items.size()) continue;
    {
      const z_ctx_list::item& it = keep->items[i];
      if (culling && it.placed && it.culls && !rects_meet(moved(it.span, at), clip)) continue;
      if (!it.e.ptr()) continue;
    }
    const tool::handle<element> e(keep->items[i].e.ptr());
    const style& s = used_style_of(v, e);
    const int kind = style_code(s.position);
    if (kind == POSITION_STATIC && !e->state.is_popup()) {
      remove(e, owner);
      continue;
    }
    const point offset = keep->items[i].offset;
    if (in_other_window(v, e, owner) || !e->is_displayed(v) || e->state.is_popup()) continue;
    const int z = z_of(s);
    if ((pass == BELOW && z >= 0) || (pass == ABOVE && z < 0)) continue;
    if (kind < POSITION_RELATIVE || kind > POSITION_FIXED) continue;
    const point p = at + offset;
    e->draw(v, gx, p, DRAW_IN_FLOW);
    e->draw_outline(v, gx, p);
  }
}

element* z_ctx::hit_test(view* v, point content_pt, point box_pt, element* owner, hit_mode mode, bool upper_only) {
  if (!list || !owner) return nullptr;
  if (clips_overflow(used_style_of(v, owner)) && has_record(owner) && !border_box(*owner->ldata).contains(box_pt))
    return nullptr;
  const tool::handle<z_ctx_list> keep = list;
  if (!keep->updated || keep->watches_outside) update(v, owner);
  if (!keep->sorted) sort(v, owner);
  // The items whose bands hold the point, and those that answer anywhere,
  // from the topmost down.
  if (!keep->banded) z_band_fill(*keep);
  std::vector<int> slots;
  keep->bands.gather(content_pt.y, content_pt.y + 1, slots);
  stacking_items_read += uint64_t(slots.size());
  for (size_t k = slots.size(); k-- > 0;) {
    const int i = slots[k];
    if (i >= keep->items.size()) continue;
    {
      const z_ctx_list::item& it = keep->items[i];
      if (it.placed && it.culls && !rect_holds(it.span, it.kind == POSITION_FIXED ? box_pt : content_pt)) continue;
      if (!it.e.ptr()) continue;
    }
    const tool::handle<element> e(keep->items[i].e.ptr());
    const int kind = style_code(used_style_of(v, e).position);
    if (kind == POSITION_STATIC && !e->state.is_popup()) {
      remove(e, owner);
      continue;
    }
    if (!e->is_inside(owner, false)) {
      remove(e, owner);
      continue;
    }
    const style& s = used_style_of(v, e);
    if (upper_only && z_of(s) < 0) continue;
    if (!e->is_displayed(v) || in_other_window(v, e, owner)) continue;
    point pt = content_pt;
    if (kind == POSITION_POPUP || e->state.is_popup()) {
      if (!v || owner != v->doc()) continue;
      pt = box_pt;
    } else if (kind == POSITION_FIXED) {
      if (owner != e->get_document()) continue;
      pt = box_pt;
    }
    if (element* hit = e->find_element_at(v, pt - keep->items[i].offset, mode, HIT_NEAREST)) return hit;
  }
  return nullptr;
}

}  // namespace html
