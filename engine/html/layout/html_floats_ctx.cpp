#include "engine/html/layout/html_floats_ctx.h"

#include <algorithm>
#include <climits>

#include "engine/gool/gool_graphics.h"
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_positional_restyle.h"

#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_fine_pixels.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_z_ctx.h"
#include "engine/html/style/html_used_style.h"

namespace html {

namespace {

// Closed intervals: ranges that only touch overlap.
bool overlaps(int a_low, int a_high, int b_low, int b_high) {
  return tool::max(a_low, b_low) <= tool::min(a_high, b_high);
}

// Display none, or visibility collapse or none; "hidden" still takes room.
bool is_invisible(view* v, const element* e) {
  const layout_values& s = used_style_of(v, e).layout();
  return s.display == 0 || s.visibility == 2 || s.visibility == 3;
}

// Deletes the first entry equal to e: its index, or -1 when there is none.
int remove_from(tool::array<tool::handle<element>>& list, const element* e) {
  for (int i = 0; i < list.size(); ++i)
    if (list[i].ptr() == e) {
      list.remove(i);
      return i;
    }
  return -1;
}

// The thread's: layout runs on each view's thread, and a floats context
// is one document's.
thread_local uint64_t geometry_epoch = 1;
thread_local uint64_t chain_restyles = 0;

// The highest edge of a box: its bottom, or its top when negative margins
// put the bottom above it.
int reach_of(const gool::geom::rect_t<int>& b) { return tool::max(b.top(), b.bottom()); }

// The first entry whose reach is at least y: every entry before it lies
// wholly above y. The reaches never decrease.
template <class List> int first_reaching(const List& list, int y) {
  int lo = 0, hi = list.size();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (list[mid].reach >= y)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

}  // namespace

float_box_watch::float_box_watch(const element* el) : e(nullptr) {
  if (el && (el->flags.layout_bits & LF_LISTED_FLOAT)) {
    e = el;
    was = floats_ctx::local_outer_box(el);
    was_content = floats_ctx::content_extent(el);
  }
}

float_box_watch::~float_box_watch() {
  if (e && (!(floats_ctx::local_outer_box(e) == was) || !(floats_ctx::content_extent(e) == was_content)))
    note_float_geometry_change();
}

uint64_t float_geometry_epoch() { return geometry_epoch; }
void note_float_geometry_change() { ++geometry_epoch; }
uint64_t float_chain_restyles() { return chain_restyles; }
void note_restyle(const element* e) {
  if (e && (e->flags.layout_bits & LF_FLOAT_CHAIN)) ++chain_restyles;
  // The stacking contexts count theirs too.
  note_stacking_restyle(e);
}

floats_ctx::floats_ctx(view* v, element* o) : owner(o) { reset(v); }
floats_ctx::~floats_ctx() = default;

void floats_ctx::note_change(bool right, int i) {
  int& from = changed_from[right ? 1 : 0];
  from = tool::min(from, i);
  int& painted_from = painted[right ? 1 : 0].changed_from;
  painted_from = tool::min(painted_from, i);
  ++version;
}

void floats_ctx::reset(view* v) {
  x_range = range(0, owner && owner->ldata ? owner->ldata->dim.x : 0);
  // The boxes between a float and the owner counted the float in their
  // intrinsic widths: they measure again without it.
  for (const tool::array<tool::handle<element>>* list : {&left_floats, &right_floats})
    for (const tool::handle<element>& f : *list) {
      for (element* c = f->layout_parent(); c && c != owner; c = c->layout_parent()) c->reset_intrinsics();
      // The float leaves the context: moving its boxes no longer matters.
      mark_chain(f, false);
    }
  left_floats.clear();
  right_floats.clear();
  left_at.clear();
  right_at.clear();
  note_change(false, 0);
  note_change(true, 0);
}

void floats_ctx::mark_chain(element* f, bool on) const {
  if (on)
    f->flags.layout_bits |= LF_LISTED_FLOAT;
  else
    f->flags.layout_bits &= ~LF_LISTED_FLOAT;
  for (element* c = f; c && c != owner; c = c->layout_parent()) {
    if (on)
      c->flags.layout_bits |= LF_FLOAT_CHAIN;
    else
      c->flags.layout_bits &= ~LF_FLOAT_CHAIN;
  }
}

floats_ctx::rect floats_ctx::fresh_box_of(const element* f) const {
  rect r = local_outer_box(f);
  const gool::geom::point_t<int> at = f->position_in(owner);
  r.p1 += at;
  r.p2 += at;
  return r;
}

void floats_ctx::refresh_offsets() const {
  keep_boxes();
#ifndef NDEBUG
  // Every change of a kept box must have moved the epoch, every change of
  // a list must have been noted.
  for (const tool::array<float_at>* kept : {&left_at, &right_at}) {
    const tool::array<tool::handle<element>>& list = kept == &left_at ? left_floats : right_floats;
    TOOL_ASSERT(kept->size() == list.size() && "kept floats differ from the list");
    for (int i = 0; i < kept->size() && i < list.size(); ++i) {
      const float_at& a = (*kept)[i];
      TOOL_ASSERT(a.f == list[i].ptr() && "unnoted float list change");
      TOOL_ASSERT(box_of(a) == fresh_box_of(a.f) && "kept float box is stale");
    }
  }
#endif
}

void floats_ctx::keep_boxes() const {
  const uint64_t now = float_geometry_epoch();
  const bool current = at_epoch == now;
  if (current && at_version == version) return;
  const struct {
    const tool::array<tool::handle<element>>& list;
    tool::array<float_at>& kept;
  } pairs[] = {{left_floats, left_at}, {right_floats, right_at}};
  int side = 0;
  for (const auto& p : pairs) {
    int& from = changed_from[side++];
    int same = 0;
    if (current) {
      same = tool::min(from, tool::min(p.list.size(), p.kept.size()));
    }
    from = p.list.size();
    p.kept.size(same);
    for (int i = same; i < p.list.size(); ++i) {
      const rect box = fresh_box_of(p.list[i].ptr());
      float_at a{p.list[i].ptr(), plain(box), 0, 0, true};
      a.reach = reach_of(box);
      a.deepest = box.bottom();
      if (i > 0) {
        const float_at& before = p.kept[i - 1];
        a.reach = tool::max(a.reach, before.reach);
        a.deepest = tool::max(a.deepest, before.deepest);
        a.in_order = before.in_order && before.box.y1 <= a.box.y1;
      }
      p.kept.push(a);
    }
  }
  at_epoch = now;
  at_version = version;
}

void floats_ctx::remove(element* e) {
  int i = remove_from(left_floats, e);
  bool right = false;
  if (i < 0) {
    i = remove_from(right_floats, e);
    right = true;
  }
  if (i < 0) return;
  e->flags.layout_bits &= ~LF_LISTED_FLOAT;
  note_change(right, i);
}

floats_ctx::rect floats_ctx::local_outer_box(const element* f) {
  const layout_data* d = f->ldata.ptr();
  if (!d) return rect();
  // The bottom is the row the exact bottom edge lies in, measured from
  // the float's exact top.
  const int height_fraction = d->dim_min.y.is_defined() && d->dim_min.y.val() == d->dim.y ? d->height_fraction : 0;
  const int64_t bottom = fine::of(0, d->float_top_fraction) + fine::of(d->dim.y, height_fraction) +
                         fine::of(d->outer_bottom_inset(), d->outer_bottom_fraction) +
                         fine::of(d->margin.bottom, d->margin_bottom_fraction);
  const int64_t row = bottom >= 0 ? bottom / fine::scale : -((-bottom + fine::scale - 1) / fine::scale);
  return rect(-(d->offset_x() + d->margin.left), -(d->offset_y() + d->margin.top),
              d->dim.x + d->outer_right_inset() + d->margin.right, int(row));
}

floats_ctx::rect floats_ctx::content_extent(const element* f) {
  const layout_data* d = f->ldata.ptr();
  if (!d) return rect();
  const int w =
      tool::max(d->extent.x.is_defined() ? d->extent.x.val() : 0, d->dim_min.x.is_defined() ? d->dim_min.x.val() : 0);
  const int h =
      tool::max(d->extent.y.is_defined() ? d->extent.y.val() : 0, d->dim_min.y.is_defined() ? d->dim_min.y.val() : 0);
  return rect(-d->scroll_pos.x, -d->scroll_pos.y, w - d->scroll_pos.x, h - d->scroll_pos.y);
}

floats_ctx::rect floats_ctx::placed_outer_box(const element* f) {
  rect r = local_outer_box(f);
  if (const layout_data* d = f->ldata.ptr()) {
    r.p1 += d->pos;
    r.p2 += d->pos;
  }
  return r;
}

floats_ctx::rect floats_ctx::owner_outer_box(view* v, const element* f) const { return fresh_box_of(f); }

void floats_ctx::place_left(view* v, int y, element* f, int8_t fraction) { place(v, fine::of(y, fraction), f, false); }
void floats_ctx::place_right(view* v, int y, element* f, int8_t fraction) { place(v, fine::of(y, fraction), f, true); }

void floats_ctx::place(view* v, int64_t exact_y, element* f, bool right) {
  if (!f) return;
  tool::handle<element> keep(f);
  // Only a listed float can be in the lists: the others skip the search.
  if (f->flags.layout_bits & LF_LISTED_FLOAT) remove(f);
#ifndef NDEBUG
  else
    for (const tool::array<tool::handle<element>>* list : {&left_floats, &right_floats})
      for (const tool::handle<element>& g : *list) TOOL_ASSERT(g.ptr() != f && "listed float without its mark");
#endif
  if (is_invisible(v, f) || f->ldata.ptr() == element::null_layout_data()) return;
  const rect local = local_outer_box(f);
  // The outer width as the margins make it: a negative margin may make it
  // less than zero (a sidebar pulled over the float before it by
  // "margin-left: -100%"), and such a float fits beside anything.
  const int w = local.right() - local.left(), h = local.height();
  tool::array<tool::handle<element>>& own = right ? right_floats : left_floats;
  const layout_values& s = used_style_of(v, f).layout();
  refresh_offsets();
  // Only the float's own side is cleared, and only against the float placed
  // there last: the float starts one row under the row its exact bottom
  // edge lies in (the kept box's bottom). Clearing only ever moves a float down: one that ends
  // above y leaves it where it is.
  const tool::array<float_at>& own_at = right ? right_at : left_at;
  if ((right ? s.has_clear_right() : s.has_clear_left()) && own_at.size() > 0)
    exact_y = tool::max(exact_y, fine::of(box_of(own_at.last()).bottom() + 1));
  // Floats keep their source order vertically: never above the last one.
  if (left_at.size() > 0) exact_y = tool::max(exact_y, fine::of(box_of(left_at.last()).top()));
  if (right_at.size() > 0) exact_y = tool::max(exact_y, fine::of(box_of(right_at.last()).top()));
  int y = fine::whole(exact_y);
  element* parent = f->layout_parent();
  if (!float_fits(v, y, y + h - 1, w, parent, right)) {
    const tool::array<int> edges = edges_from(y);
    for (int edge : edges) {
      y = edge + 1;
      if (float_fits(v, y, y + h - 1, w, parent, right)) break;
    }
    if (fine::of(y) > exact_y) exact_y = fine::of(y);
  }
  const range r = available_range(v, y, y + h - 1, parent);
  own.push(keep);
  note_change(right, own.size() - 1);
  // The outer box at (R.low, y) or against R.high; positions are in the
  // layout parent, which the owner's range was narrowed by. The box's top
  // is its margin box's exact top plus the exact top margin, border and
  // padding, rounded once.
  layout_data& d = *f->ldata;
  const int64_t top =
      exact_y + fine::of(d.margin.top, d.margin_top_fraction) + fine::of(d.offset_y(), d.outer_top_fraction);
  d.float_top_fraction = fine::fraction(top);
  const gool::geom::point_t<int> base = parent ? parent->position_in(owner) : gool::geom::point_t<int>();
  const int outer_x = right ? r.end - w : r.start;
  f->set_position(outer_x - local.left() - base.x, fine::whole(top) - base.y);
  // Marked after its own move: the offset kept for it is taken at the next
  // query, from where it now stands.
  mark_chain(f, true);
}

floats_ctx::range floats_ctx::block_range(view* v, element* e) const {
  range r = x_range;
  for (element* c = e; c && c != owner; c = c->layout_parent()) {
    if (style_code(used_style_of(v, c).display) == 1) continue;
    const int x = c->position_in(owner).x;
    r.start = tool::max(r.start, x);
    r.end = tool::min(r.end, x + c->dim().x);
  }
  if (r.end < r.start) r.end = r.start;
  return r;
}

floats_ctx::float_edges floats_ctx::edges_beside(int y1, int y2) const {
  float_edges beside;
  refresh_offsets();
  // Only floats reaching y1 can be beside the band; in a list whose tops
  // never go up, none after the first whose top is below y2.
  for (const tool::array<float_at>* list : {&left_at, &right_at}) {
    const bool right = list == &right_at;
    const bool ordered = list->size() > 0 && list->last().in_order;
    for (int i = first_reaching(*list, y1); i < list->size(); ++i) {
      const rect b = box_of((*list)[i]);
      if (ordered && b.top() > y2) break;
      if (!overlaps(b.top(), b.bottom(), y1, y2)) continue;
      if (right) {
        beside.right = beside.any_right ? tool::min(beside.right, b.left()) : b.left();
        beside.any_right = true;
      } else {
        beside.left = beside.any_left ? tool::max(beside.left, b.right()) : b.right();
        beside.any_left = true;
      }
    }
  }
  return beside;
}

floats_ctx::range floats_ctx::available_range(view* v, int y1, int y2, element* e) const {
  range r = block_range(v, e);
  const float_edges beside = edges_beside(y1, y2);
  if (beside.any_left) r.start = tool::max(r.start, beside.left);
  if (beside.any_right) r.end = tool::min(r.end, beside.right);
  return r;
}

bool floats_ctx::float_fits(view* v, int y1, int y2, int width, element* e, bool right) const {
  const range block = block_range(v, e);
  const float_edges beside = edges_beside(y1, y2);
  // A float overlaps no float of the other side, and keeps inside its
  // block only when a float of its own side stands beside it: the first
  // float of a side may stand out of its block, over the other edge,
  // wherever no float is.
  if (right) {
    const int end = beside.any_right ? tool::min(block.end, beside.right) : block.end;
    if (beside.any_left && end - width < beside.left) return false;
    return !beside.any_right || end - width >= block.start;
  }
  const int start = beside.any_left ? tool::max(block.start, beside.left) : block.start;
  if (beside.any_right && start + width > beside.right) return false;
  return !beside.any_left || start + width <= block.end;
}

tool::array<int> floats_ctx::edges_from(int y1) const {
  tool::array<int> edges;
  refresh_offsets();
  // A float whose bottom is y1 still narrows the band, so one row below it
  // is a place to try; only floats that end above y1 give no edge.
  for (const tool::array<float_at>* list : {&left_at, &right_at})
    for (int i = first_reaching(*list, y1); i < list->size(); ++i) {
      const rect b = box_of((*list)[i]);
      if (b.bottom() >= y1) edges.push(b.bottom());
      if (b.top() > y1) edges.push(b.top());
    }
  // A handful of edges: insertion sort.
  for (int i = 1; i < edges.size(); ++i)
    for (int j = i; j > 0 && edges[j - 1] > edges[j]; --j) {
      const int t = edges[j];
      edges[j] = edges[j - 1];
      edges[j - 1] = t;
    }
  return edges;
}

int floats_ctx::next_fit_y(view* v, int y1, int y2, int width, element* e) const {
  if (is_empty()) return y1;
  const tool::array<int> edges = edges_from(y1);
  if (edges.size() == 0) return y1;
  const int band = y2 > y1 ? y2 - y1 : 0;
  int y = y1;
  for (int edge : edges) {
    y = edge + 1;
    const range r = available_range(v, y, y + band, e);
    if ((r.start == x_range.start && r.end == x_range.end) || r.length() >= width) return y;
  }
  return y;
}

int floats_ctx::clearance(view* v, element* e, int sides) const {
  if (is_empty()) return 0;
  int lowest = 0;
  refresh_offsets();
  if ((sides & CLEAR_LEFT) && left_at.size() > 0) lowest = tool::max(lowest, left_at.last().deepest);
  if ((sides & CLEAR_RIGHT) && right_at.size() > 0) lowest = tool::max(lowest, right_at.last().deepest);
  return lowest - (e ? e->position_in(owner).y : 0);
}

int64_t floats_ctx::exact_clearance(view* v, element* e, int sides) const {
  if (is_empty()) return 0;
  const int lowest = clearance(v, e, sides) + (e ? e->position_in(owner).y : 0);
  int64_t exact = fine::of(lowest);
  refresh_offsets();
  // Only the floats whose bottom row is the lowest one can reach lowest.
  for (const tool::array<float_at>* list : {&left_at, &right_at}) {
    if (!(sides & (list == &left_at ? CLEAR_LEFT : CLEAR_RIGHT))) continue;
    for (const float_at& a : *list) {
      if (a.box.y2 != lowest) continue;
      const layout_data* d = a.f->ldata.ptr();
      const int hf = d->dim_min.y.is_defined() && d->dim_min.y.val() == d->dim.y ? d->height_fraction : 0;
      const int64_t bottom = fine::of(a.box.y1 + d->offset_y() + d->margin.top, d->float_top_fraction) +
                             fine::of(d->dim.y, hf) + fine::of(d->outer_bottom_inset(), d->outer_bottom_fraction) +
                             fine::of(d->margin.bottom, d->margin_bottom_fraction);
      exact = tool::max(exact, bottom);
    }
  }
  return exact - fine::of(e ? e->position_in(owner).y : 0);
}

// A float counts as a child of its block counts in the block's intrinsic
// widths: its declared width, min-width and max-width hold its content's.
int floats_ctx::min_content_width(view* v) const {
  int w = 0;
  for (const tool::array<tool::handle<element>>* list : {&left_floats, &right_floats})
    for (const tool::handle<element>& f : *list) w = tool::max(w, f->horizontal_frame(v) + min_width_bound(v, f.ptr()));
  return w;
}

int floats_ctx::max_content_width(view* v) const {
  int w = 0;
  for (const tool::array<tool::handle<element>>* list : {&left_floats, &right_floats})
    for (const tool::handle<element>& f : *list) w = tool::max(w, f->horizontal_frame(v) + max_width_bound(v, f.ptr()));
  return w;
}

gool::geom::point_t<int> floats_ctx::float_origin(view* v, const element* f) const {
  // A relative float, and the content of relative boxes between, move with
  // their shifts.
  gool::geom::point_t<int> p = f->placed_pos(v) + f->relative_shift(v);
  for (const element* c = f->layout_parent(); c && c != owner; c = c->layout_parent())
    p += c->placed_pos(v) + c->relative_shift(v) - c->content_scroll_offset();
  return p;
}

bool floats_ctx::keep_painted(view* v, int side) const {
  const tool::array<tool::handle<element>>& list = side ? right_floats : left_floats;
  painted_extents& pe = painted[side];
  const uint64_t key[2] = {float_geometry_epoch(), float_chain_restyles()};
  // What stands: the entries before the first change of the list, while
  // nothing moved or restyled a float.
  const int from =
      std::equal(key, key + 2, pe.key) ? tool::min(pe.changed_from, tool::min(pe.reach.size(), list.size())) : 0;
  pe.changed_from = list.size();
  if (from == list.size() && pe.reach.size() == list.size()) return pe.usable;
  // Taken before measuring: whatever moves a float while it is measured
  // has it measured again next time.
  std::copy(key, key + 2, pe.key);
  const int sorted_before = tool::min(pe.sorted_from, from);
  pe.reach.size(from);
  pe.top.size(from);
  if (pe.animated_from >= from) pe.animated_from = INT32_MAX;
  int lowest = from > 0 ? pe.reach[from - 1] : INT_MIN;
  for (int i = from; i < list.size(); ++i) {
    ++floats_visited;
    const element* f = list[i].ptr();
    for (const element* c = f; c && c != owner; c = c->layout_parent())
      if (c->animations()) pe.animated_from = tool::min(pe.animated_from, i);
    const rect m = f->outline_rect(v) + float_origin(v, f);
    lowest = tool::max(lowest, m.p2.y);
    pe.reach.push(lowest);
    pe.top.push(m.p1.y);
  }
  pe.usable = pe.animated_from == INT32_MAX;
  // The first index from which the painted tops never go up: over the
  // entries measured now, and on over the ones that stand when those join
  // them in order.
  const int n = pe.top.size();
  int s = n;
  while (s > from && (s == n || pe.top[s - 1] <= pe.top[s])) --s;
  if (s == from && from > 0 && (from == n || pe.top[from - 1] <= pe.top[from])) s = sorted_before;
  pe.sorted_from = s;
  return pe.usable;
}

int floats_ctx::first_painted_below(int side, int y) const {
  const painted_extents& pe = painted[side];
  int lo = 0, hi = pe.reach.size();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (pe.reach[mid] > y)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

void floats_ctx::draw(view* v, gool::graphics* gx, gool::geom::point_t<int> origin) {
  // The clip in the owner's coordinates, when there is one to search by.
  const rect shown = gx->clip_rect();
  const bool searched = !shown.empty() && gx->get_transform().is_identity();
  const int clip_top = shown.p1.y - origin.y, clip_bottom = shown.p2.y - origin.y;
  for (int side = 0; side < 2; ++side) {
    tool::array<tool::handle<element>>* list = side ? &right_floats : &left_floats;
    const bool kept = searched && list->size() >= clipped_drawing_threshold && keep_painted(v, side);
    const painted_extents& pe = painted[side];
    // The first float whose painted extent, by the running lowest bottom,
    // ends below the clip's top (bottoms are exclusive).
    int i = kept ? first_painted_below(side, clip_top) : 0;
    // Indices follow the kept extents until a float is dropped.
    bool in_step = kept;
    while (i < list->size()) {
      element* f = (*list)[i].ptr();
      ++floats_visited;
      // A float that left its document goes now; the next one moves into
      // its index.
      if (!f->get_document()) {
        list->remove(i);
        note_change(side == 1, i);
        in_step = false;
        continue;
      }
      if (in_step && i >= pe.sorted_from && pe.top[i] >= clip_bottom) break;
      ++i;
      // Absolute and fixed boxes are their stacking context's to draw, and
      // so is a relatively positioned float that stands in one.
      const int position = style_code(used_style_of(v, f).position);
      if (position > int(kw::position::relative) || is_invisible(v, f)) continue;
      if (position == int(kw::position::relative) && f->stacking_owner()) continue;
      const gool::geom::point_t<int> p = origin + float_origin(v, f);
      if (!shows_in_clip(gx, f->outline_rect(v) + p)) continue;
      f->draw(v, gx, p, DRAW_APART);
      f->draw_outline(v, gx, p);
    }
  }
}

element* floats_ctx::find_element(view* v, gool::geom::point_t<int> at, hit_mode mode) const {
  for (int side = 0; side < 2; ++side) {
    const tool::array<tool::handle<element>>& list = side ? right_floats : left_floats;
    // Only floats whose painted extent spans the point's row can hold it:
    // from the first reaching it, up to the first below it once the tops
    // go down no more (one pixel spare each way).
    const bool kept = list.size() >= clipped_drawing_threshold && keep_painted(v, side);
    const painted_extents& pe = painted[side];
    for (int i = kept ? first_painted_below(side, at.y - 1) : 0; i < list.size(); ++i) {
      ++floats_visited;
      if (kept && i >= pe.sorted_from && pe.top[i] > at.y + 1) break;
      element* f = list[i].ptr();
      if (element* hit = f->subtree_element_at(v, at - float_origin(v, f), mode, HIT_EXACT)) return hit;
    }
  }
  return nullptr;
}

}  // namespace html
