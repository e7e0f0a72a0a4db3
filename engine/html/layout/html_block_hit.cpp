// Hit testing over a block's stacked children: the walk over every child
// and the search by vertical place that hit testing and drawing share.
#include <climits>

#include "engine/gool/gool_geom_distance.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/style/html_used_style.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

using point = gool::geom::point_t<int>;
using rect = gool::geom::rect_t<int>;

// The child's vertical extent in the block's content coordinates.
rect probe_rect(view* v, element* c, bool painted) {
  return painted ? c->outline_rect(v) + c->placed_pos(v) : c->place_rect(v, SPACE_OWN) + c->placed_pos(v);
}

int next_searchable(const block::child_search& s, int i) {
  const int n = int(s.children.length);
  while (i < n && !block::is_searchable(s.v, s.children[i].ptr())) ++i;
  return i;
}

int prev_searchable(const block::child_search& s, int i) {
  while (i >= 0 && !block::is_searchable(s.v, s.children[i].ptr())) --i;
  return i;
}

bool holds_y(const rect& r, int y) { return r.p1.y <= y && y < r.p2.y; }

// The halving loop both searches share: the first searchable index whose
// child does not end above y, probing as it goes.
int search(block::child_search& s) {
  const int n = int(s.children.length);
  int lo = next_searchable(s, 0), hi = prev_searchable(s, n - 1);
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    int b = prev_searchable(s, mid);
    if (b < lo) {
      b = next_searchable(s, mid);
      if (b == hi) return hi;
      if (b > hi) return -1;
    }
    const rect r = probe_rect(s.v, s.children[b].ptr(), s.painted);
    if (holds_y(r, s.y)) s.holding = s.children[b];
    if (r.p2.y <= s.y)
      lo = b + 1;
    else
      hi = b;
  }
  return lo >= n ? -1 : lo;
}

}  // namespace

bool block::is_searchable(view* v, element* c) {
  return c && !c->state.is_popup() && c->float_kind(v) == 0 && !c->is_positioned(v) && c->is_visible_in(v);
}

int block::first_child_reaching(child_search& s) { return search(s); }

int block::child_containing_y(child_search& s) {
  const bool painted = s.painted;
  s.painted = false;
  const int i = search(s);
  s.painted = painted;
  if (i < 0 || !holds_y(probe_rect(s.v, s.children[i].ptr(), false), s.y)) return -1;
  return i;
}

namespace {

// The probes of a search may restyle a child and so redo the block's layout
// (a popup closing under the pointer): a search walks a copy of the block's
// children, which keeps them alive meanwhile. An answer from the copy of a
// layout redone meanwhile may be one of its dropped wrappers, which ends
// with the copy: the new layout answers instead, and one that changes under
// that search too gives no answer.
template <class Search> element* search_settled_children(const block& b, Search&& search) {
  for (int round = 0; round < 2; ++round) {
    const tool::array<tool::handle<element>> kids = b.block_data().children;
    element* hit = search(kids);
    if (b.block_data().children == kids) return hit;
  }
  return nullptr;
}

}  // namespace

element* block::find_child_at(view* v, point at, hit_mode mode, hit_flag flag) {
  return search_settled_children(*this, [&](const tool::array<tool::handle<element>>& kids) -> element* {
    if (flag == HIT_EXACT) {
      for (int i = kids.size() - 1; i >= 0; --i) {
        element* c = kids[i].ptr();
        if (!is_searchable(v, c)) continue;
        if (element* hit = child_answer_at(v, c, at, mode, flag)) return hit;
      }
      return nullptr;
    }
    element* nearest = nullptr;
    int best = INT_MAX;
    for (int i = kids.size() - 1; i >= 0; --i) {
      element* c = kids[i].ptr();
      if (!is_searchable(v, c)) continue;
      const int d = gool::geom::distance_to_rect(c->content_pos_in(v, SPACE_OWN) + c->placed_pos(v), at);
      if (d < best) {
        best = d;
        nearest = c;
      }
    }
    return nearest ? child_answer_at(v, nearest, at, mode, flag) : nullptr;
  });
}

element* block::find_child_at_sorted(view* v, point at, hit_mode mode, hit_flag flag) {
  return search_settled_children(*this, [&](const tool::array<tool::handle<element>>& kids) -> element* {
    child_search s;
    s.v = v;
    s.children = tool::slice<tool::handle<element>>(kids.head(), uint32_t(kids.size()));
    s.y = at.y;
    if (flag == HIT_EXACT) {
      const int i = child_containing_y(s);
      if (i < 0) return nullptr;
      element* c = kids[i].ptr();
      // A transformed child is not where its box was laid out: it answers
      // for itself once the point is mapped through its transform.
      const style& cs = used_style_of(v, c);
      const bool transformed = cs.transforms && cs.transforms->items.size() > 0;
      if (!transformed && !(c->place_rect(v, SPACE_OWN) + c->placed_pos(v)).contains(at)) return nullptr;
      return child_answer_at(v, c, at, mode, flag);
    }
    const int i = first_child_reaching(s);
    if (s.holding) return child_answer_at(v, s.holding.ptr(), at, mode, flag);
    return i >= 0 ? child_answer_at(v, kids[i].ptr(), at, mode, flag) : nullptr;
  });
}

element* block::find_child_element_at(view* v, point inner, hit_mode mode, hit_flag flag) {
  const int f = layout_type();
  if ((f != flow_default && f != flow_vertical) || &block_data() != ldata.ptr())
    return element::find_child_element_at(v, inner, mode, flag);
  return find_child_at_sorted(v, inner, mode, flag);
}

bookmark block::position_at(view* v, point at, bool exact) {
  // No element under the point is no fault: an empty block (an editor
  // before anything is typed or dropped into it) or a point beside every
  // box answers from the block's ends below.
  element* hit = find_element_at(v, at, HIT_ANY, HIT_NEAREST);
  for (element* x = hit; x && x != this; x = x->layout_parent())
    if (x->is_block_level(v)) return x->position_at(v, at - x->offset_in_ancestor(v, this), exact);
  const layout_data& d = block_data();
  if (d.children.size()) {
    element* first = d.children[0].ptr();
    if (at.y < first->place_rect(v, SPACE_PARENT).top()) {
      const bookmark q = first->position_at(v, at - first->placed_pos(v), exact);
      if (q.valid()) return q;
    }
    element* last = d.children.last().ptr();
    if (last->place_rect(v, SPACE_PARENT).bottom() < at.y) {
      const bookmark q = last->position_at(v, at - last->placed_pos(v), exact);
      if (q.valid()) return q;
    }
  }
  const gool::geom::rect_t<int> r = place_rect(v, SPACE_OWN);
  return bookmark(this, 0, at.x >= (r.left() + r.right()) / 2);
}

}  // namespace html
