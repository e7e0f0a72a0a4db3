// Hit testing over a block's stacked children: the walk over every child
// and the search by vertical place that hit testing and drawing share.
#include <climits>

#include "engine/gool/gool_geom_distance.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

using point = gool::geom::point_t<int>;
using rect = gool::geom::rect_t<int>;

// The child's vertical extent in the block's content coordinates.
rect probe_rect(view* v, element* c, bool painted) {
  return painted ? c->outline_rect(v) + c->placed_pos(v) : c->place_rect(v, SPACE_OWN) + c->placed_pos(v);
}

// A read of child i: counted, and over the live list held while it reads
// and checked after it. False once the search ended unsettled.
template <class Read> bool read_child(block::child_search& s, int i, Read&& read) {
  if (s.unsettled) return false;
  ++s.v->children_visited;
  if (!s.guard) {
    read(s.children[i].ptr());
    return true;
  }
  const tool::handle<element> held(s.children[i]);
  read(held.ptr());
  if (!s.guard->settled()) s.unsettled = true;
  return !s.unsettled;
}

bool searchable_at(block::child_search& s, int i) {
  bool yes = false;
  read_child(s, i, [&](element* c) { yes = block::is_searchable(s.v, c); });
  return yes;
}

int next_searchable(block::child_search& s, int i) {
  const int n = int(s.children.length);
  while (i < n && !searchable_at(s, i) && !s.unsettled) ++i;
  return i;
}

int prev_searchable(block::child_search& s, int i) {
  while (i >= 0 && !searchable_at(s, i) && !s.unsettled) --i;
  return i;
}

bool holds_y(const rect& r, int y) { return r.p1.y <= y && y < r.p2.y; }

// The halving loop both searches share: the first searchable index whose
// child does not end above y, probing as it goes.
int search(block::child_search& s) {
  const int n = int(s.children.length);
  // Only the span where in-flow children stand is searched: the children
  // around it are positioned or floated.
  const int top = s.last < n ? s.last : n - 1;
  if (tool::max(0, s.first) > top) return -1;
  int lo = next_searchable(s, tool::max(0, s.first)), hi = prev_searchable(s, top);
  if (lo > top) return -1;
  while (lo < hi && !s.unsettled) {
    const int mid = lo + (hi - lo) / 2;
    int b = prev_searchable(s, mid);
    if (s.unsettled) break;
    if (b < lo) {
      b = next_searchable(s, mid);
      if (s.unsettled) break;
      if (b == hi) return hi;
      if (b > hi) return -1;
    }
    rect r;
    if (!read_child(s, b, [&](element* c) { r = probe_rect(s.v, c, s.painted); })) break;
    if (holds_y(r, s.y)) s.holding = s.children[b];
    if (r.p2.y <= s.y)
      lo = b + 1;
    else
      hi = b;
  }
  if (s.unsettled) {
    s.holding = nullptr;
    return -1;
  }
  return lo >= n ? -1 : lo;
}

}  // namespace

bool block::is_searchable(view* v, element* c) {
  return c && !c->state.is_popup() && c->float_kind(v) == 0 && !c->is_positioned(v) && c->is_visible_in(v);
}

void block::flow_span(view* v, int& first, int& last) {
  layout_data& d = block_data();
  if (&d != ldata.ptr()) {
    first = 0;
    last = INT_MAX;
    return;
  }
  if (!d.flow_known || d.flow_epoch != d.children_epoch || d.flow_passes != d.passes) {
    d.flow_first = 0;
    d.flow_last = -1;
    bool any = false;
    for (int i = 0; i < d.children.size(); ++i) {
      element* c = d.children[i].ptr();
      if (!c || c->float_kind(v) != 0 || c->is_positioned(v)) continue;
      if (!any) d.flow_first = i;
      d.flow_last = i;
      any = true;
    }
    d.flow_epoch = d.children_epoch;
    d.flow_passes = d.passes;
    d.flow_known = true;
  }
  first = d.flow_first;
  last = d.flow_last;
}

int block::first_child_reaching(child_search& s) { return search(s); }

int block::child_containing_y(child_search& s) {
  const bool painted = s.painted;
  s.painted = false;
  const int i = search(s);
  s.painted = painted;
  if (i < 0) return -1;
  bool holds = false;
  if (!read_child(s, i, [&](element* c) { holds = holds_y(probe_rect(s.v, c, false), s.y); })) return -1;
  return holds ? i : -1;
}

children_guard::children_guard(const block& b) : block_(b), record_(b.ldata) {
  const block::layout_data& d = b.block_data();
  list_ = tool::slice<tool::handle<element>>(d.children.head(), uint32_t(d.children.size()));
  epoch_ = d.children_epoch;
}

bool children_guard::settled() const {
  if (block_.ldata.ptr() != record_.ptr()) return false;
  const block::layout_data& d = block_.block_data();
  return d.children_epoch == epoch_ && d.children.head() == list_.start && uint32_t(d.children.size()) == list_.length;
}

namespace {

// The probes of a search may restyle a child and so redo the block's layout
// (a popup closing under the pointer). A search first reads the live list
// under a guard; one that the list changed under walks a copy of the
// block's children instead, which keeps them alive meanwhile. An answer
// from the copy of a layout redone meanwhile may be one of its dropped
// wrappers, which ends with the copy: the new layout answers instead, and
// one that changes under that search too gives no answer. The search is
// called with the list, the guard (null over a copy) and a flag it sets
// when the guard stopped it.
template <class Search> element* search_settled_children(view* v, const block& b, Search&& search) {
  {
    const children_guard guard(b);
    bool unsettled = false;
    element* hit = search(guard.children(), &guard, unsettled);
    if (!unsettled && guard.settled()) return hit;
  }
  for (int round = 0; round < 2; ++round) {
    const tool::array<tool::handle<element>> kids = b.block_data().children;
    v->children_visited += uint64_t(kids.size());
    bool unsettled = false;
    element* hit = search(tool::slice<tool::handle<element>>(kids.head(), uint32_t(kids.size())), nullptr, unsettled);
    if (b.block_data().children == kids) return hit;
  }
  return nullptr;
}

using live_children = tool::slice<tool::handle<element>>;

}  // namespace

element* block::find_child_at(view* v, point at, hit_mode mode, hit_flag flag) {
  return search_settled_children(
      v, *this, [&](live_children kids, const children_guard* g, bool& unsettled) -> element* {
        // Each child read over the live list is held while it is read; a list
        // changed by the read ends the walk.
        const auto settled = [&] {
          if (!g || g->settled()) return true;
          unsettled = true;
          return false;
        };
        if (flag == HIT_EXACT) {
          for (int i = int(kids.length) - 1; i >= 0; --i) {
            ++v->children_visited;
            const tool::handle<element> c(kids[i]);
            const bool searchable = is_searchable(v, c);
            if (!settled()) return nullptr;
            if (!searchable) continue;
            element* hit = child_answer_at(v, c, at, mode, flag);
            if (!settled()) return nullptr;
            if (hit) return hit;
          }
          return nullptr;
        }
        tool::handle<element> nearest;
        int best = INT_MAX;
        for (int i = int(kids.length) - 1; i >= 0; --i) {
          ++v->children_visited;
          const tool::handle<element> c(kids[i]);
          const bool searchable = is_searchable(v, c);
          const int d = searchable
                            ? gool::geom::distance_to_rect(c->content_pos_in(v, SPACE_OWN) + c->placed_pos(v), at)
                            : INT_MAX;
          if (!settled()) return nullptr;
          if (d < best) {
            best = d;
            nearest = c;
          }
        }
        return nearest ? child_answer_at(v, nearest, at, mode, flag) : nullptr;
      });
}

element* block::find_child_at_sorted(view* v, point at, hit_mode mode, hit_flag flag) {
  return search_settled_children(v, *this,
                                 [&](live_children kids, const children_guard* g, bool& unsettled) -> element* {
                                   child_search s;
                                   s.v = v;
                                   s.children = kids;
                                   s.guard = g;
                                   s.y = at.y;
                                   flow_span(v, s.first, s.last);
                                   if (flag == HIT_EXACT) {
                                     const int i = child_containing_y(s);
                                     unsettled = s.unsettled;
                                     if (i < 0) return nullptr;
                                     const tool::handle<element> c(kids[i]);
                                     // A transformed child is not where its box was laid out: it answers
                                     // for itself once the point is mapped through its transform.
                                     const style& cs = used_style_of(v, c);
                                     const bool transformed = cs.transforms && cs.transforms->items.size() > 0;
                                     if (!transformed && !(c->place_rect(v, SPACE_OWN) + c->placed_pos(v)).contains(at))
                                       return nullptr;
                                     return child_answer_at(v, c, at, mode, flag);
                                   }
                                   const int i = first_child_reaching(s);
                                   unsettled = s.unsettled;
                                   if (unsettled) return nullptr;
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
