// Stacking contexts: which element owns the stacking context of a
// positioned element, registration with it, and the context's update, order,
// drawing and hit testing (html_z_ctx.h).
#include "engine/html/layout/html_z_ctx.h"

#include <limits>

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

// The element and position kind of item i; false when the item was
// dropped instead: its element is gone or static by now.
bool live_item(z_ctx& z, view* v, element* owner, int i, tool::handle<element>& e, int& kind) {
  e = z.list->items[i].e.ptr();
  if (!e) {
    z.list->items.remove(i);
    return false;
  }
  kind = style_code(used_style_of(v, e).position);
  if (kind != POSITION_STATIC) return true;
  z.remove(e, owner);
  return false;
}

}  // namespace

tool::int_v z_index_of(const style& s) {
  if (s.z_index.is_defined()) return s.z_index;
  if (clips_overflow(s)) return tool::int_v(0);
  return tool::int_v();
}

// --- the element's side ----------------------------------------------------------------------

bool element::is_positioned_parent(view* v) const {
  const style& s = used_style_of(v, this);
  if (style_code(s.position) > POSITION_STATIC && s.z_index.is_defined()) return true;
  if (s.opacity.is_defined() && s.opacity.val() < 255) return true;
  if (s.transforms && s.transforms->items.size() > 0) return true;
  if (has_filter_items(s.filter) || has_filter_items(s.backdrop_filter)) return true;
  if (clips_overflow(s)) return true;
  return !parent_element() || is_document() || state.is_popup();
}

element* element::find_stacking_parent(view* v) const {
  const int kind = style_code(used_style_of(v, this).position);
  if (kind == POSITION_POPUP || state.is_popup()) {
    if (v && v->doc()) return v->doc();
    return get_document();
  }
  if (kind == POSITION_FIXED) return get_document();
  for (element* p = layout_parent(); p; p = p->layout_parent())
    if (p->is_positioned_parent(v)) return p;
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

bool z_ctx::is_empty() const { return !list || list->items.size() == 0; }

bool z_ctx::contains(const element* e) const {
  if (!list || !e) return false;
  for (const z_ctx_list::item& it : list->items)
    if (it.e.ptr() == e) return true;
  return false;
}

void z_ctx::add(view* v, element* owner, element* e) {
  if (!e || !owner) return;
  if (e->stacking_owner() && list)
    for (int i = list->items.size() - 1; i >= 0; --i)
      if (list->items[i].e.ptr() == e) list->items.remove(i);
  if (!list) list = new z_ctx_list();
  e->set_stacking_owner(owner);
  list->items.push(z_ctx_list::item{tool::weak_handle<element>(e), point()});
  list->sorted = false;
  list->updated = false;
}

void z_ctx::remove(element* e, element* owner) {
  if (!e) return;
  if (e->stacking_owner() == owner) e->set_stacking_owner(nullptr);
  if (!list) return;
  list->sorted = false;
  list->updated = false;
  for (int i = 0; i < list->items.size(); ++i)
    if (list->items[i].e.ptr() == e) {
      list->items.remove(i);
      return;
    }
}

void z_ctx::clear() {
  if (!list) return;
  for (int i = list->items.size() - 1; i >= 0; --i)
    if (element* e = list->items[i].e.ptr()) e->set_stacking_owner(nullptr);
  list->items.clear();
  list->sorted = false;
  list->updated = false;
  list->bounds = rect();
}

void z_ctx::invalidate() {
  if (list) list->updated = false;
}

point z_ctx::offset_of(const element* e) const {
  if (list)
    for (const z_ctx_list::item& it : list->items)
      if (it.e.ptr() == e) return it.offset;
  TOOL_REPORT("0");
  return point();
}

namespace {

// The element's place in the tree as codes from the root down: a child's
// index among its parent's children; ::marker and ::before stand before
// every child and ::after and ::shade after them, as generated content is
// the first and last of the element's content.
void tree_codes(const element* e, tool::array<int>& out) {
  int depth = 0;
  for (const element* n = e; n && n->parent_element(); n = n->parent_element()) ++depth;
  out.size(depth);
  for (const element* n = e; n && n->parent_element(); n = n->parent_element()) {
    const pseudo_element_kind k = n->pseudo_kind();
    int code = 0;
    if (k == PSEUDO_MARKER) {
      code = -2;
    } else if (k == PSEUDO_BEFORE) {
      code = -1;
    } else if (k == PSEUDO_AFTER) {
      code = std::numeric_limits<int>::max() - 1;
    } else if (k == PSEUDO_SHADE) {
      code = std::numeric_limits<int>::max();
    } else {
      n->parent_element()->number_children();
      code = n->index();
    }
    out[--depth] = code;
  }
}

// Document order: an ancestor before what it holds, its generated content
// included.
bool tree_order_less(const element* a, const element* b) {
  tool::array<int> ca, cb;
  tree_codes(a, ca);
  tree_codes(b, cb);
  const int c = tool::min(ca.size(), cb.size());
  for (int i = 0; i < c; ++i)
    if (ca[i] != cb[i]) return ca[i] < cb[i];
  return ca.size() < cb.size();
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

void z_ctx::update(view* v, element* owner) {
  if (!list) return;
  const tool::handle<z_ctx_list> keep = list;
  // Placing an item lays it out, which may register further items here
  // (boxes inside it): their registration marks the record again, and the
  // places are worked out once more, a few rounds at most.
  for (int round = 0; round < 4; ++round) {
    keep->updated = true;
    update_once(v, owner);
    if (keep->updated) return;
  }
  keep->updated = true;
}

void z_ctx::update_once(view* v, element* owner) {
  const tool::handle<z_ctx_list> keep = list;
  z_ctx_list& l = *keep;
  l.bounds = rect();
  // First the items that left: gone, outside the owner, or moved to
  // another context.
  tool::array<tool::handle<element>> live;
  for (int i = l.items.size() - 1; i >= 0; --i) {
    if (i >= l.items.size()) i = l.items.size() - 1;
    if (i < 0) break;
    const tool::handle<element> e(l.items[i].e.ptr());
    if (!e) {
      l.items.remove(i);
      continue;
    }
    e->get_style(v);
    if (!e->is_inside(owner, false)) {
      remove(e, owner);
      continue;
    }
    element* now = e->find_stacking_parent(v);
    if (now != owner) {
      remove(e, owner);
      if (has_record(now)) now->ldata->zctx().add(v, now, e);
      continue;
    }
    live.push(e);
  }
  // Then the places, in the order the items were added (outer boxes
  // before the boxes inside them, which are placed against them).
  for (int i = live.size() - 1; i >= 0; --i) {
    const tool::handle<element> e = live[i];
    if (!e->is_displayed_to(v, nullptr)) continue;
    e->ensure_layout(v);
    const int kind = style_code(used_style_of(v, e).position);
    const point at = kind >= POSITION_RELATIVE && kind <= POSITION_FIXED && !e->state.is_popup()
                         ? e->place_positioned(v, owner)
                         : e->position_in(owner);
    // The list may have changed under the layout: find the item again.
    for (z_ctx_list::item& it : l.items)
      if (it.e.ptr() == e.ptr()) it.offset = at;
    l.bounds = united(l.bounds, moved(covered(v, e), at));
  }
}

void z_ctx::sort(view* v, element* owner) {
  if (!list) return;
  tool::array<z_ctx_list::item>& items = list->items;
  // Insertion sort: the lists are short and mostly in order already.
  for (int i = 1; i < items.size(); ++i) {
    z_ctx_list::item it = items[i];
    int j = i - 1;
    while (j >= 0 && (!items[j].e || (it.e && less(v, it.e.ptr(), items[j].e.ptr())))) {
      items[j + 1] = items[j];
      --j;
    }
    items[j + 1] = it;
  }
  list->sorted = true;
}

rect z_ctx::bounds(view* v, element* owner) {
  if (!list) return rect();
  if (!list->updated) update(v, owner);
  return list->bounds;
}

void z_ctx::draw(view* v, gool::graphics* gx, point at, element* owner, int pass) {
  if (!list || !gx) return;
  const tool::handle<z_ctx_list> keep = list;
  if (!keep->updated) update(v, owner);
  if (!keep->sorted) sort(v, owner);
  for (int i = 0; i < keep->items.size();) {
    tool::handle<element> e;
    int kind = 0;
    if (!live_item(*this, v, owner, i, e, kind)) continue;
    const style& s = used_style_of(v, e);
    const point offset = keep->items[i].offset;
    ++i;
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
  if (!keep->updated) update(v, owner);
  if (!keep->sorted) sort(v, owner);
  for (int i = keep->items.size() - 1; i >= 0; --i) {
    if (i >= keep->items.size()) i = keep->items.size() - 1;
    if (i < 0) break;
    tool::handle<element> e;
    int kind = 0;
    if (!live_item(*this, v, owner, i, e, kind)) continue;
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
