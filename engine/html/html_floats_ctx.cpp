#include "engine/html/html_floats_ctx.h"

#include "engine/gool/gool_graphics.h"
#include "engine/html/html_document.h"

#include "engine/html/html_element.h"
#include "engine/html/html_layout_data.h"
#include "engine/html/html_used_style.h"

namespace html {

namespace {

// Closed intervals: ranges that only touch overlap.
bool overlaps(int a_low, int a_high, int b_low, int b_high) {
  return tool::max(a_low, b_low) <= tool::min(a_high, b_high);
}

// Display none, or visibility collapse or none; "hidden" still takes room.
bool is_invisible(view* v, const element* e) {
  const style& s = used_style_of(v, e);
  const int vis = style_code(s.visibility);
  return style_code(s.display) == 0 || vis == 2 || vis == 3;
}

// Deletes the first entry equal to e; false when there is none.
bool remove_from(tool::array<tool::handle<element>>& list, const element* e) {
  for (int i = 0; i < list.size(); ++i)
    if (list[i].ptr() == e) {
      list.remove(i);
      return true;
    }
  return false;
}

// Plain, as layout runs on the UI thread.
uint64_t geometry_epoch = 1;

} // namespace

uint64_t float_geometry_epoch() { return geometry_epoch; }
void note_float_geometry_change() { ++geometry_epoch; }

floats_ctx::floats_ctx(view* v, element* o) : owner(o) { reset(v); }
floats_ctx::~floats_ctx() = default;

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
  ++version;
}

void floats_ctx::mark_chain(element* f, bool on) const {
  for (element* c = f; c && c != owner; c = c->layout_parent()) {
    if (on) c->flags.layout_bits |= LF_FLOAT_CHAIN;
    else c->flags.layout_bits &= ~LF_FLOAT_CHAIN;
  }
}

void floats_ctx::refresh_offsets() const {
  const uint64_t now = float_geometry_epoch();
  const bool current = at_epoch == now;
  if (current && at_version == version) return;
  const struct {
    const tool::array<tool::handle<element>>& list;
    tool::array<float_at>& kept;
  } pairs[] = {{left_floats, left_at}, {right_floats, right_at}};
  for (const auto& p : pairs) {
    int same = 0;
    if (current) {
      const int n = tool::min(p.list.size(), p.kept.size());
      while (same < n && p.kept[same].f == p.list[same].ptr()) ++same;
    }
    p.kept.size(same);
    for (int i = same; i < p.list.size(); ++i) p.kept.push(float_at{p.list[i].ptr(), p.list[i]->position_in(owner)});
  }
  at_epoch = now;
  at_version = version;
}

floats_ctx::rect floats_ctx::box_of(const float_at& a) {
  rect r = local_outer_box(a.f);
  r.p1 += a.at;
  r.p2 += a.at;
  return r;
}

void floats_ctx::remove(element* e) {
  if (remove_from(left_floats, e) || remove_from(right_floats, e)) ++version;
}

floats_ctx::rect floats_ctx::local_outer_box(const element* f) {
  const layout_data* d = f->ldata.ptr();
  if (!d) return rect();
  return rect(-(d->offset_x() + d->margin.left), -(d->offset_y() + d->margin.top),
              d->dim.x + d->outer_right_inset() + d->margin.right, d->dim.y + d->outer_bottom_inset() + d->margin.bottom);
}

floats_ctx::rect floats_ctx::placed_outer_box(const element* f) {
  rect r = local_outer_box(f);
  if (const layout_data* d = f->ldata.ptr()) {
    r.p1 += d->pos;
    r.p2 += d->pos;
  }
  return r;
}

floats_ctx::rect floats_ctx::owner_outer_box(view* v, const element* f) const {
  rect r = local_outer_box(f);
  const gool::geom::point_t<int> at = f->position_in(owner);
  r.p1 += at;
  r.p2 += at;
  return r;
}

void floats_ctx::place_left(view* v, int y, element* f) { place(v, y, f, false); }
void floats_ctx::place_right(view* v, int y, element* f) { place(v, y, f, true); }

void floats_ctx::place(view* v, int y, element* f, bool right) {
  if (!f) return;
  tool::handle<element> keep(f);
  remove(f);
  if (is_invisible(v, f) || f->ldata.ptr() == element::null_layout_data()) return;
  const rect local = local_outer_box(f);
  const int w = local.width(), h = local.height();
  tool::array<tool::handle<element>>& own = right ? right_floats : left_floats;
  const style& s = used_style_of(v, f);
  refresh_offsets();
  // Only the float's own side is cleared, and only against the float placed
  // there last.
  const tool::array<float_at>& own_at = right ? right_at : left_at;
  if ((right ? s.has_clear_right() : s.has_clear_left()) && own_at.size() > 0) y = box_of(own_at.last()).bottom() + 1;
  // Floats keep their source order vertically: never above the last one.
  if (left_at.size() > 0) y = tool::max(y, box_of(left_at.last()).top());
  if (right_at.size() > 0) y = tool::max(y, box_of(right_at.last()).top());
  element* parent = f->layout_parent();
  range r = available_range(v, y, y + h - 1, parent);
  if (r.length() < w) {
    y = next_fit_y(v, y, y + h - 1, w, parent);
    r = available_range(v, y, y + h - 1, parent);
  }
  own.push(keep);
  ++version;
  // The outer box at (R.low, y) or against R.high; positions are in the
  // layout parent, which the owner's range was narrowed by.
  const gool::geom::point_t<int> base = parent ? parent->position_in(owner) : gool::geom::point_t<int>();
  const int outer_x = right ? r.end - w : r.start;
  f->set_position(outer_x - local.left() - base.x, y - local.top() - base.y);
  // Marked after its own move: the offset kept for it is taken at the next
  // query, from where it now stands.
  mark_chain(f, true);
}

floats_ctx::range floats_ctx::available_range(view* v, int y1, int y2, element* e) const {
  range r = x_range;
  for (element* c = e; c && c != owner; c = c->layout_parent()) {
    if (style_code(used_style_of(v, c).display) == 1) continue;
    const int x = c->position_in(owner).x;
    r.start = tool::max(r.start, x);
    r.end = tool::min(r.end, x + c->dim().x);
  }
  if (r.end < r.start) r.end = r.start;
  refresh_offsets();
  for (const float_at& a : left_at) {
    const rect b = box_of(a);
    if (overlaps(b.top(), b.bottom(), y1, y2)) r.start = tool::max(r.start, b.right());
  }
  for (const float_at& a : right_at) {
    const rect b = box_of(a);
    if (overlaps(b.top(), b.bottom(), y1, y2)) r.end = tool::min(r.end, b.left());
  }
  return r;
}

int floats_ctx::next_fit_y(view* v, int y1, int y2, int width, element* e) const {
  if (is_empty()) return y1;
  tool::array<int> edges;
  refresh_offsets();
  for (const tool::array<float_at>* list : {&left_at, &right_at})
    for (const float_at& a : *list) {
      const rect b = box_of(a);
      if (b.bottom() > y1) edges.push(b.bottom());
      if (b.top() > y1) edges.push(b.top());
    }
  if (edges.size() == 0) return y1;
  // A handful of edges: insertion sort.
  for (int i = 1; i < edges.size(); ++i)
    for (int j = i; j > 0 && edges[j - 1] > edges[j]; --j) {
      const int t = edges[j];
      edges[j] = edges[j - 1];
      edges[j - 1] = t;
    }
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
  if (sides & CLEAR_LEFT)
    for (const float_at& a : left_at) lowest = tool::max(lowest, box_of(a).bottom());
  if (sides & CLEAR_RIGHT)
    for (const float_at& a : right_at) lowest = tool::max(lowest, box_of(a).bottom());
  return lowest - (e ? e->position_in(owner).y : 0);
}

int floats_ctx::min_content_width(view* v) const {
  int w = 0;
  for (const tool::array<tool::handle<element>>* list : {&left_floats, &right_floats})
    for (const tool::handle<element>& f : *list) w = tool::max(w, f->horizontal_frame(v) + f->min_content_width(v));
  return w;
}

int floats_ctx::max_content_width(view* v) const {
  int w = 0;
  for (const tool::array<tool::handle<element>>* list : {&left_floats, &right_floats})
    for (const tool::handle<element>& f : *list) w = tool::max(w, f->horizontal_frame(v) + f->max_content_width(v));
  return w;
}

gool::geom::point_t<int> floats_ctx::float_origin(view* v, const element* f) const {
  gool::geom::point_t<int> p = f->placed_pos(v);
  for (const element* c = f->layout_parent(); c && c != owner; c = c->layout_parent())
    p += c->placed_pos(v) - c->content_scroll_offset();
  return p;
}

void floats_ctx::draw(view* v, gool::graphics* gx, gool::geom::point_t<int> origin) {
  for (tool::array<tool::handle<element>>* list : {&left_floats, &right_floats})
    for (int i = 0; i < list->size();) {
      element* f = (*list)[i].ptr();
      // A float that left its document goes now; the next one moves into
      // its index.
      if (!f->get_document()) {
        list->remove(i);
        ++version;
        continue;
      }
      ++i;
      if (style_code(used_style_of(v, f).position) > 0 || is_invisible(v, f)) continue;
      const gool::geom::point_t<int> p = origin + float_origin(v, f);
      if (!shows_in_clip(gx, f->outline_rect(v) + p)) continue;
      f->draw(v, gx, p, 1);
      f->draw_outline(v, gx, p);
    }
}

element* floats_ctx::find_element(view* v, gool::geom::point_t<int> at, int mode) const {
  for (const tool::array<tool::handle<element>>* list : {&left_floats, &right_floats})
    for (const tool::handle<element>& f : *list)
      if (element* hit = f->subtree_element_at(v, at - float_origin(v, f.ptr()), mode, 1)) return hit;
  return nullptr;
}

} // namespace html
