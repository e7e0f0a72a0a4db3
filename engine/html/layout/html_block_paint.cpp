// Drawing the content of a block of the vertical flows: its in-flow
// children between the two layers of its stacking context. A block of 9
// children or more whose content is drawn into a known clip rectangle
// finds the first child reaching the clip by the halving search of its hit
// tests and stops at the first child below the clip, so drawing a long
// scrolled list visits only the children inside the visible part. A child
// with a transform may be painted anywhere: it is always drawn.
#include <optional>

#include "engine/gool/gool_graphics.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_block_deferred.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_z_ctx.h"
#include "engine/html/style/html_style_parts.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

using point = gool::geom::point_t<int>;
using rect = gool::geom::rect_t<int>;

bool has_transform(view* v, element* c) {
  const style& s = used_style_of(v, c);
  return s.transforms && s.transforms->items.size() > 0;
}

}  // namespace

void block::draw_content(view* v, gool::graphics* gx, point at, draw_flag flag) {
  // A block whose overflow clips keeps its content inside its content clip
  // rectangle (the client rectangle unless clip-box names another box): a
  // clip layer over it, pushed only where it narrows the clip in force
  // (the content phase already clips to the border box), so that a block
  // whose content clip is that box draws exactly as before. An empty
  // content clip shows nothing. The root is the exception: it draws its
  // border before its content (html_element_paint.cpp), and what its
  // content takes over its border shows there, within its border box.
  std::optional<gool::graphics::layer_guard> layer;
  const style& s = used_style_of(v, this);
  const bool root = is_document();
  if (gx && (style_code(s.overflow_x) > 0 || style_code(s.overflow_y) > 0)) {
    const rect k = root ? ldata->border_box_at(at) : content_clip_rect(v) + at;
    if (k.empty()) return;
    const rect in_force = gx->clip_rect();
    const bool transformed = !gx->get_transform().is_identity();
    if (transformed || in_force.empty() || !((in_force & k) == in_force)) layer.emplace(gx, k, true);
  }
  const int f = layout_type();
  const bool sorted = (f == flow_default || f == flow_vertical) && &block_data() == ldata.ptr();
  if (!gx || !sorted || block_data().children.size() < clipped_drawing_threshold) {
    draw_children(v, gx, at);
    return;
  }
  // Without a clip rectangle in the graphics' own coordinates (none set,
  // or a transform in force) every child may show.
  const rect shown = gx->clip_rect();
  if (shown.empty() || !gx->get_transform().is_identity()) {
    draw_children(v, gx, at);
    return;
  }
  // What may show: the graphics' clip within the block's content clip.
  const rect clip = shown & (root ? ldata->border_box_at(at) : content_clip_rect(v) + at);
  if (!clip.empty()) draw_children_clipped(v, gx, at, clip);
  draw_selected_caret(v, gx, at);
}

namespace {

// The children that show in the clip, from the first reaching its top to
// the first below its bottom, held, into `out`; false when the list
// changed under the walk (a guarded search), with `out` left empty.
bool collect_shown(block::child_search& s, point origin, const rect& clip, tool::array<tool::handle<element>>& out) {
  view* v = s.v;
  const int first = block::first_child_reaching(s);
  if (s.unsettled) return false;
  const int n = s.last < int(s.children.length) ? s.last + 1 : int(s.children.length);
  for (int i = first < 0 ? n : first; i < n; ++i) {
    ++v->children_visited;
    const tool::handle<element> c(s.children[i]);
    if (!c) break;
    bool shown = false, below = false;
    if (block::is_searchable(v, c) && c->ldata && c->ldata.ptr() != element::null_layout_data()) {
      shown = true;
      if (!has_transform(v, c)) {
        const rect m = c->outline_rect(v) + origin + c->placed_pos(v) + c->split_inline_shift(v);
        below = m.p1.y >= clip.p2.y;
        shown = !below && !(m.p2.y <= clip.p1.y || m.p2.x <= clip.p1.x || m.p1.x >= clip.p2.x);
      }
    }
    if (s.guard && !s.guard->settled()) {
      out.clear();
      return false;
    }
    if (below) break;
    if (shown) out.push(c);
  }
  return true;
}

}  // namespace

void block::draw_children_clipped(view* v, gool::graphics* gx, point at, const rect& clip) {
  const point origin = content_origin(v, at);
  // Drawn past the children laid out of a long list: the ones that wait
  // join at the next update (html_block_deferred.h).
  if (block_data().deferred_count()) deferral::want_drawn(v, this, clip.p2.y - origin.y);
  const tool::handle<html::layout_data> record(ldata);
  if (!record->zctx_empty()) record->zctx().draw(v, gx, origin, this, z_ctx::BELOW);
  // The children that show, found over the live list and held while they
  // are drawn, should drawing edit the tree. Reading a child's box may
  // redo this layout: then the search runs again over a copy of the list.
  tool::array<tool::handle<element>> shown;
  const auto collect = [&](tool::slice<tool::handle<element>> list, const children_guard* guard) {
    child_search s;
    s.v = v;
    s.children = list;
    s.guard = guard;
    s.y = clip.p1.y - origin.y;
    s.painted = true;
    flow_span(v, s.first, s.last);
    return collect_shown(s, origin, clip, shown);
  };
  bool found = false;
  {
    const children_guard guard(*this);
    found = collect(guard.children(), &guard);
  }
  if (!found) {
    const tool::array<tool::handle<element>> kids = block_data().children;
    v->children_visited += uint64_t(kids.size());
    collect(tool::slice<tool::handle<element>>(kids.head(), uint32_t(kids.size())), nullptr);
  }
  children_held_for_drawing += uint64_t(shown.size());
  for (const tool::handle<element>& c : shown) {
    if (!c->ldata || c->ldata.ptr() == null_layout_data()) continue;
    // A block inside a split inline box moves with that box.
    const point p = origin + c->placed_pos(v) + c->split_inline_shift(v);
    c->draw(v, gx, p, DRAW_IN_FLOW);
    c->draw_outline(v, gx, p);
  }
  if (!record->zctx_empty()) record->zctx().draw(v, gx, origin, this, z_ctx::ABOVE);
}

}  // namespace html
