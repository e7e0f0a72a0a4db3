#include "engine/html/paint/html_text_draw.h"

#include <algorithm>
#include <cmath>

#include "engine/gool/gool_graphics.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/text/html_text_analysis.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_element_highlighter.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_basic.h"

namespace html {

namespace {

using pointi = gool::geom::point_t<int>;
using recti = gool::geom::rect_t<int>;

// The walk from the element that holds the piece's node (the node itself
// when it is an element, else its owner or parent) up through the layout
// parents to the text block: the first element on it, stopping at the
// block and at the first element that is not laid out inline (text is not
// drawn over a background past it), for which `stop` answers true.
// The nodes of an anonymous block stay children of the block that made it:
// they are walked up through their inline boxes (one split around a block
// among them) to that block, the first that is not inline.
template <class F> bool walk_inline_ancestors(const gool::tflow::glyph_run& run, view* v, element* block, F stop) {
  node* n = tflow::piece_node(run);
  const bool anonymous = block && block->is_synthetic();
  element* from = n ? n->layout_element() : nullptr;
  if (anonymous && from == block) from = n->is_element() ? static_cast<element*>(n) : n->parent_element();
  for (element* e = from; e && e != block; e = anonymous ? e->parent_element() : e->find_layout_parent(v)) {
    if (!e->flows_inline(v)) return false;
    if (stop(e)) return true;
  }
  return false;
}

// Where the relatively positioned inline boxes from `e` up to the text
// block move what they hold: their shifts summed, (0, 0) without one.
pointi inline_relative_shift(view* v, element* e, element* block) {
  pointi shift(0, 0);
  for (; e && e != block; e = e->parent_element()) {
    if (!e->flows_inline(v)) break;
    shift += e->relative_shift(v);
  }
  return shift;
}

// The element and its ancestors up to the text block are drawn: visible
// and not fully transparent.
bool is_drawable_chain(element* e, view* v, element* block) {
  for (; e && e != block; e = e->parent_element())
    if (!e->is_drawable(v)) return false;
  return true;
}

// An inline element with a box of its own to paint around its text: a
// border, or a background over a padding or beside a side margin. The pieces of its text then
// leave the background to that box.
bool has_inline_box(view* v, element* e, const style& s) {
  for (int side = 0; side < 4; ++side)
    if (style_code(s.border_style[side]) != 0 && pixel_width(v, e, s.used_border_width(side)) > 0) return true;
  if (!s.background_color.is_defined() || s.background_color.is_transparent()) return false;
  for (int side = 0; side < 4; ++side)
    if (pixel_width(v, e, s.padding[side]) > 0) return true;
  // Side margins take room in the line that the background leaves out.
  return pixel_width(v, e, s.margin[0]) != 0 || pixel_width(v, e, s.margin[2]) != 0;
}

// Whether an inline element's side edges take room in its line.
bool has_side_edges(view* v, element* e) {
  return tflow::inline_edge(v, e, false, 0) != 0 || tflow::inline_edge(v, e, true, 0) != 0;
}

// The element a piece's text or inline box belongs to: the element that
// holds its node, the parent of an inline box.
element* piece_owner(const gool::tflow::glyph_run& run, view* v) {
  if (element* box = tflow::inline_element(run, v)) return box->parent_element();
  node* n = tflow::piece_node(run);
  if (!n) return nullptr;
  return n->is_element() ? static_cast<element*>(n) : n->parent_element();
}

// The run whose glyphs hold g (runs hold their glyphs in order), or -1.
int run_of_glyph(const tflow::text_flow& flow, uint32_t g) {
  int lo = 0, hi = flow.runs.size();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (flow.runs[mid].first_glyph + flow.runs[mid].glyph_count <= g)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < flow.runs.size() && flow.runs[lo].first_glyph <= g ? lo : -1;
}

}  // namespace

namespace tflow {

float run_width(const text_flow& flow, const gool::tflow::glyph_run& run) {
  const tool::array<float>& a = flow.layout_advances.size() ? flow.layout_advances : flow.advances;
  return text_flow::sum_advances(int(run.first_glyph), int(run.first_glyph + run.glyph_count),
                                 tool::slice<float>(a.head(), uint32_t(a.size())));
}

gool::geom::range_t<float> run_extent(const text_flow& flow, const gool::tflow::glyph_run& run) {
  const float w = run_width(flow, run);
  return run.is_rtl() ? gool::geom::range_t<float>(run.x - w, run.x) : gool::geom::range_t<float>(run.x, run.x + w);
}

style* run_style(const gool::tflow::glyph_run& run, view* v) {
  if (run.mark_style) return static_cast<style*>(run.mark_style.ptr());
  element* e = run.node ? piece_element(run) : nullptr;
  return e ? e->used_style(v) : nullptr;
}

gool::color_v run_background_color(const gool::tflow::glyph_run& run, view* v, element* block) {
  if (run.mark_style) {
    const style* own = static_cast<const style*>(run.mark_style.ptr());
    if (own->background_color.is_defined()) return own->background_color;
  }
  gool::color_v found;
  bool inner_edges = false;
  walk_inline_ancestors(run, v, block, [&](element* e) {
    const style& s = used_style_of(v, e);
    const gool::color_v c = s.background_color;
    if (!c.is_defined()) {
      inner_edges = inner_edges || has_side_edges(v, e) || has_inline_box(v, e, s);
      return false;
    }
    // An element that paints its own inline box paints its background,
    // and so does one around an element with side edges.
    if (!has_inline_box(v, e, s) && !inner_edges) found = c;
    return true;
  });
  return found;
}

bool run_in_highlight(const gool::tflow::glyph_run& run, view* v, element* block, element* target) {
  return target && walk_inline_ancestors(run, v, block, [&](element* e) { return e == target; });
}

gool::geom::range_t<int> line_span(const gool::tflow::text_line& line, int dy) {
  return gool::geom::range_t<int>(line.y + dy, line.y + line.height + dy);
}

}  // namespace tflow

void draw_text_flow(view* v, element* e, tflow::text_flow& flow, gool::graphics* gx, pointi origin,
                    const text_selection_marks* marks, bool box_outlines) {
  if (!v || !e || !gx || !e->ldata) return;
  text_draw_ctx ctx(v, e, &flow, gx, origin, marks);
  ctx.box_outlines = box_outlines;
  ctx.draw();
}

text_draw_ctx::text_draw_ctx(view* v, element* e, tflow::text_flow* flow, gool::graphics* gx, pointi origin,
                             const text_selection_marks* marks)
    : v(v), element_(e), flow(flow), gfx(gx), origin(origin), marks(marks) {
  block_style = e->used_style(v);
  const style& bs = block_style ? *block_style : *null_style();
  rtl = style_code(bs.direction) == 1;
  override_color = flow->color;
  if (override_color.is_defined()) {
    text_color = override_color;
    text_argb = override_color.to_argb();
  }
  const layout_data& d = *e->ldata;
  box_width = d.dim.x;
  box_height = d.dim.y;
  const int ox = style_code(bs.overflow_x), oy = style_code(bs.overflow_y);
  const int ws = style_code(bs.white_space), to = style_code(bs.text_overflow);
  const int max_width = d.dim_max.x.is_defined() ? d.dim_max.x.val() : box_width;
  const int content_height = d.dim_min.y.is_defined() ? d.dim_min.y.val() : box_height;
  if ((ox == 1 || ox == 4) && (ws == 1 || ws == 2) && to != 0 && box_width < max_width) {
    overflow_mode = to;
    if (rtl && e->scroll_pos().x == 0 && ox > 0)
      x_shift = box_width - (d.dim_min.x.is_defined() ? d.dim_min.x.val() : box_width);
  } else if (oy == 1 && ws != 1 && to != 0 && box_height < content_height) {
    overflow_mode = to;
    visible_lines = 1;
    for (int i = 0; i < flow->lines.size(); ++i) {
      const gool::tflow::text_line& l = flow->lines[i];
      if (l.y + l.height > box_height) break;
      visible_lines = i + 1;
    }
  }
}

void text_draw_ctx::draw() {
  if (!marks && overflow_mode != 0) {
    const tool::slice<glyph_run> all(flow->glyph_runs.head(), uint32_t(flow->glyph_runs.size()));
    if (overflow_mode == 2 && draw_path_ellipsis()) return;
    if (rtl) return draw_ellipsis_rtl(all, box_width);
    if (visible_lines.is_defined()) return draw_ellipsis_in_lines(all, box_width);
    return draw_ellipsis(all, box_width);
  }
  draw_all_runs();
}

void text_draw_ctx::shown_pieces(int& first, int& last) const {
  first = 0;
  last = flow->glyph_runs.size() - 1;
  // Only a flow of the block's own text is known to draw nothing far
  // outside its lines: its text is all in the block's own style, and that
  // casts no shadow.
  if (!flow->own_text || !block_style || block_style->text_shadow.ptr() || !gfx->get_transform().is_identity()) return;
  const recti clip = gfx->clip_rect();
  const int n = flow->lines.size();
  if (clip.empty() || n == 0) return;
  // Glyphs may reach a line's height beyond their line's band.
  auto below_top = [&](const gool::tflow::text_line& l) { return origin.y + l.y + 2 * l.height > clip.p1.y; };
  auto above_bottom = [&](const gool::tflow::text_line& l) { return origin.y + l.y - l.height < clip.p2.y; };
  int lo = 0, hi = n;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (below_top(flow->lines[mid]))
      hi = mid;
    else
      lo = mid + 1;
  }
  const int top = lo;
  hi = n;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (above_bottom(flow->lines[mid]))
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo <= top) {
    last = first - 1;
    return;
  }
  first = flow->lines[top].first_glyph_run;
  last = flow->lines[lo - 1].last_glyph_run;
}

void text_draw_ctx::draw_inline_boxes(int first, int last) {
  struct fragment {
    element* e;
    int depth;
    uint32_t line;
    float x1, x2;
    bool opens, closes;  // the element's start (end) lies on this line
    int last_piece;      // the piece it reaches to, in visual order
  };
  constexpr int most = 16;
  const int base = flow->edges_base;
  tool::array<fragment> fragments;
  element* chain[most];
  for (int i = first; i <= last; ++i) {
    const glyph_run& run = flow->glyph_runs[i];
    int count = tflow::inline_chain(v, tflow::piece_node(run), element_, chain, most);
    // An empty inline element's own character stands inside its box.
    const int r = run_of_glyph(*flow, run.first_glyph);
    node* n = tflow::piece_node(run);
    if (r >= 0 && n && n->is_element() && static_cast<element*>(n)->flows_inline(v) &&
        tflow::is_empty_inline_piece(flow->runs[r].chars(flow->text), n)) {
      count = tflow::inline_chain(v, n, element_, chain, most - 1);
      chain[count++] = static_cast<element*>(n);
    }
    if (run.line >= uint32_t(flow->lines.size()) || count == 0) continue;
    // A line break box takes no room where it stands (after the line's
    // last piece, at whichever end its level puts it): it widens no box.
    if (element* box = tflow::inline_element(run, v))
      if (box->is_br()) continue;
    const gool::geom::range_t<float> extent = tflow::run_extent(*flow, run);
    // The elements whose start edges and those whose end edges stand
    // beside the piece's run, when the piece holds the glyph beside which
    // the flow gave them room (text_flow::apply_inline_edges).
    const gool::tflow::text_run* tr = r >= 0 ? &flow->runs[r] : nullptr;
    const bool edges = tr && r < flow->run_edges.size();
    const uint32_t opening = edges ? flow->run_edges[r].opens : 0;
    const uint32_t closing = edges ? flow->run_edges[r].closes : 0;
    auto holds_side = [&](bool right_side) {
      const uint32_t g = tr->is_rtl() == right_side ? tr->first_glyph : tr->first_glyph + tr->glyph_count - 1;
      return g >= run.first_glyph && g < run.first_glyph + run.glyph_count;
    };
    // The outermost element's edges lie outside the others' on either
    // side.
    float room_left = 0, room_right = 0;
    // An element with a background around one with side edges paints it
    // as a box: a band of its text would not reach over those edges.
    bool edges_inside[most] = {};
    for (int k = count - 1; k > 0; --k)
      edges_inside[k - 1] =
          edges_inside[k] || has_side_edges(v, chain[k]) || has_inline_box(v, chain[k], used_style_of(v, chain[k]));
    for (int k = 0; k < count; ++k) {
      element* e = chain[k];
      const bool right_start = tflow::starts_at_right(v, e);
      const bool opens = ((opening >> k) & 1) && holds_side(right_start);
      const bool closes = ((closing >> k) & 1) && holds_side(!right_start);
      float x1 = extent.start + room_left, x2 = extent.end - room_right;
      float margin = 0;
      if (right_start ? closes : opens) {
        room_left += tflow::inline_edge(v, e, right_start, base, &margin);
        x1 += margin;
      }
      if (right_start ? opens : closes) {
        room_right += tflow::inline_edge(v, e, !right_start, base, &margin);
        x2 -= margin;
      }
      // The pieces of a line stand in visual order: an element's box
      // grows over the pieces that follow one another, and text of
      // another element that bidi reordering puts between two of its
      // pieces splits it into two boxes.
      bool found = false;
      for (fragment& f : fragments)
        if (f.e == e && f.line == run.line && f.last_piece == i - 1) {
          f.x1 = tool::min(f.x1, x1);
          f.x2 = tool::max(f.x2, x2);
          f.opens = f.opens || opens;
          f.closes = f.closes || closes;
          f.last_piece = i;
          found = true;
          break;
        }
      if (found) continue;
      const style& es = used_style_of(v, e);
      const bool coloured = es.background_color.is_defined() && !es.background_color.is_transparent();
      // An outline (a focused link's ring) is drawn round the element's
      // box on each of its lines too.
      const bool outlined = style_code(es.outline_style) != 0;
      if (!has_inline_box(v, e, es) && !(coloured && edges_inside[k]) && !outlined) continue;
      fragments.push(fragment{e, k, run.line, x1, x2, opens, closes, i});
    }
  }
  if (fragments.size() == 0) return;
  // Enclosing elements first: their boxes lie under those they hold.
  std::stable_sort(fragments.head(), fragments.head() + fragments.size(),
                   [](const fragment& a, const fragment& b) { return a.depth < b.depth; });
  for (const fragment& f : fragments) {
    element* e = f.e;
    const style& s = used_style_of(v, e);
    const gool::font* font = v->get_font(const_cast<style*>(&s));
    const gool::tflow::text_line& line = flow->lines[int(f.line)];
    int w[4], pad[4];
    for (int side = 0; side < 4; ++side) {
      w[side] = style_code(s.border_style[side]) == 0 ? 0 : tool::max(0, pixel_width(v, e, s.used_border_width(side)));
      pad[side] = tool::max(0, pixel_width(v, e, s.padding[side], gool::geom::size_t<int>(flow->edges_base, 0)));
    }
    // Its box opens on its first line and closes on its last (the start
    // side first), its sides in the room the flow gave them.
    const bool right_start = tflow::starts_at_right(v, e);
    const int start_side = right_start ? 2 : 0, end_side = right_start ? 0 : 2;
    if (!f.opens) w[start_side] = pad[start_side] = 0;
    if (!f.closes) w[end_side] = pad[end_side] = 0;
    const int baseline = origin.y + line.y + line.baseline + e->vertical_shift(v, element_);
    const int ascent = font ? int(font->ascent) : 0, descent = font ? int(font->descent) : 0;
    const pointi moved = inline_relative_shift(v, e, element_);
    const int dx = origin.x + x_shift + moved.x;
    const recti outer(int(std::lround(f.x1)) + dx, baseline - ascent - pad[1] - w[1] + moved.y,
                      int(std::lround(f.x2)) + dx, baseline + descent + pad[3] + w[3] + moved.y);
    if (s.background_color.is_defined() && !s.background_color.is_transparent())
      gfx->fill_rect(s.background_color.to_argb(),
                     recti(outer.p1.x + w[0], outer.p1.y + w[1], outer.p2.x - w[2], outer.p2.y - w[3]));
    if (w[0] || w[1] || w[2] || w[3]) s.draw_borders(v, gfx, outer, recti(w[0], w[1], w[2], w[3]), outer.p1, e);
    if (box_outlines && style_code(s.outline_style) != 0) s.draw_outline(v, gfx, outer, e, outer.p1);
  }
}

void text_draw_ctx::draw_all_runs() {
  int first = 0, last = -1;
  shown_pieces(first, last);
  const bool boxes = !flow->plain && !v->selection_only;
  // Line by line, the boxes of a line before its text: the background and
  // border of an inline box whose padding reaches over the lines above lie
  // over their text, and under the text of the lines below.
  for (int from = first; from <= last;) {
    int to = from;
    while (to < last && flow->glyph_runs[to + 1].line == flow->glyph_runs[from].line) ++to;
    if (boxes) draw_inline_boxes(from, to);
    if (rtl) {
      for (int i = to; i >= from; --i) draw_run(flow->glyph_runs[i]);
    } else {
      for (int i = from; i <= to; ++i) draw_run(flow->glyph_runs[i]);
    }
    from = to + 1;
  }
}

bool text_draw_ctx::draw_run(const glyph_run& run) {
  if (run.glyph_count >= gool::tflow::text_flow_data::max_glyph_run_glyphs) TOOL_REPORT("run.glyph_count < 10000");
  if (run.glyph_count == 0) return false;
  if (run.line >= uint32_t(flow->lines.size())) return false;
  const gool::tflow::text_line& line = flow->lines[int(run.line)];
  float x = float(origin.x) + run.x + float(x_shift);
  const uint32_t run_end = run.first_glyph + run.glyph_count;

  // An inline box standing in the line is drawn through its own entry; a
  // BR is only the line's end and has nothing of its own to draw.
  if (element* box = tflow::inline_element(run, v)) {
    if (box->is_positioned(v) || box->is_br()) return false;
    const tool::auto_state<tool::handle<selection_ctx>> no_selection(v->selection, nullptr);
    const pointi at = origin + box->placed_pos(v);
    if (marks && marks->has_selection() && marks->sel_start <= run.first_glyph && marks->sel_end >= run_end) {
      const float w = tflow::run_width(*flow, run);
      gfx->fill_rect(marks->background,
                     recti(int(x), line.y + origin.y, int(x + w - 1), line.y + line.height + origin.y));
      box->draw(v, gfx, at, DRAW_APART);
      if (box->ldata) gfx->fill_rect(marks->box_overlay, box->ldata->border_box_at(at));
      if (box_outlines) box->draw_outline(v, gfx, at);
      return false;
    }
    // The line holds the box as a container holds a child: its outline
    // follows it.
    box->draw(v, gfx, at, DRAW_APART);
    if (box_outlines) box->draw_outline(v, gfx, at);
    return false;
  }

  if (run.first_glyph >= uint32_t(flow->glyph_indices.size()) || flow->glyph_indices[int(run.first_glyph)] == 0)
    return false;
  node* n = tflow::piece_node(run);
  style* s = tflow::run_style(run, v);
  element* parent = n ? n->parent_element() : nullptr;
  if (!s || !n || !parent || !is_drawable_chain(parent, v, element_)) return false;
  run_rtl = run.is_rtl();

  if (s != run_style.ptr()) {
    run_style = s;
    bool assigned = true;
    if (!text_color.is_defined()) {
      text_color = s->color;
    } else if (text_color.word() != s->color.word()) {
      text_color = s == block_style.ptr() && override_color.is_defined() ? override_color : s->color;
    } else {
      assigned = false;
    }
    if (assigned) text_argb = text_color.is_defined() ? text_color.to_argb() : gool::argb(0, 0, 0, 255);
    run_background = tflow::run_background_color(run, v, element_);
  }
  if (n != last_node) {
    last_node = n;
    element_highlighter* h = v->highlighter.ptr();
    if (h && h->target.ptr()) highlighted = tflow::run_in_highlight(run, v, element_, h->target.ptr());
  }

  const gool::font* font = v->get_font(s);
  const int ascent = font ? int(font->ascent) : 0;
  const int descent = font ? int(font->descent) : 0;
  int b;
  switch (kw::vertical_align(run.valign)) {
    case kw::vertical_align::top:
    case kw::vertical_align::text_top: b = ascent; break;
    case kw::vertical_align::middle: b = (line.height - ascent - descent) / 2 + ascent; break;
    case kw::vertical_align::bottom:
    case kw::vertical_align::text_bottom: b = line.height - descent; break;
    default: {
      b = line.baseline;
      element* re = tflow::piece_element(run);
      if (re && re != element_) b += re->vertical_shift(v, element_);
      break;
    }
  }
  float y = float(origin.y + line.y + b);
  // Text inside relatively positioned inline boxes is drawn where they
  // move it.
  if (!flow->plain && parent != element_) {
    const pointi moved = inline_relative_shift(v, parent, element_);
    x += float(moved.x);
    y += float(moved.y);
  }
  baseline_y = y;
  line_height = float(line.height);

  if (marks && marks->has_selection() && marks->sel_start < run_end && marks->sel_end >= run.first_glyph) {
    if (run_background.is_defined()) draw_run_background(x, y, run, run_background);
    draw_selected_run(x, y, run, tflow::line_span(line, origin.y));
    return false;
  }
  if (marks && marks->has_mark() && marks->mark_start < run_end && marks->mark_end >= run.first_glyph) {
    draw_marked_run(x, y, run, tflow::line_span(line, origin.y));
    return false;
  }
  if (v->selection_only) return false;
  if (run_background.is_defined()) draw_run_background(x, y, run, run_background);
  draw_glyphs(x, y, run);
  if (highlighted) draw_highlight_mark(x, y, run);
  return false;
}

recti text_draw_ctx::glyph_band(float x, float y, const glyph_run& run) const {
  // The sides are rounded to the nearest pixel edge, as those of an inline
  // element's box are (draw_inline_boxes): a band of text and the box of
  // the same text end on the same column wherever the glyphs' fractions
  // put the line's end.
  const float w = tflow::run_width(*flow, run);
  const gool::font* font = v->get_font(run_style.ptr());
  const float a = font ? float(font->ascent) : 0, d = font ? float(font->descent) : 0;
  const float left = run_rtl ? x - w : x;
  return recti(int(std::lround(left)), int(y - a), int(std::lround(left + w)), int(y + d));
}

void text_draw_ctx::draw_run_background(float x, float y, const glyph_run& run, gool::color_v color) {
  // The room the flow gave inline edges beside the piece's end glyphs
  // belongs to the elements around the coloured one (an element painted
  // as a band has no side edges, nor has anything inside it): the band
  // leaves it to them.
  float left = 0, right = 0;
  const uint32_t end = run.first_glyph + run.glyph_count;
  for (const tflow::text_flow::edge_room& r : flow->edge_rooms) {
    if (r.glyph >= end) break;
    if (r.glyph < run.first_glyph || r.object) continue;
    left += r.left;
    right += r.right;
  }
  recti band = glyph_band(x, y, run);
  band.p1.x += int(std::lround(left));
  band.p2.x -= int(std::lround(right));
  if (band.p2.x <= band.p1.x) return;
  v->fill_run_background(gfx, *flow, run, band, color.to_argb());
}

void text_draw_ctx::draw_glyphs(float x, float y, const glyph_run& run) {
  v->draw_glyph_run(gfx, *flow, run, gool::geom::point_t<float>(x, y), text_argb, run_style.ptr());
  if (run_style && style_code(run_style->text_decoration_line) != 0) draw_decorations(x, y, run);
}

void text_draw_ctx::draw_highlight_mark(float x, float y, const glyph_run& run) {
  element_highlighter* h = v->highlighter.ptr();
  gool::image* img = h ? h->image() : nullptr;
  if (img) gfx->draw_image(img, glyph_band(x, y, run), pointi(0, 0));
}

text_draw_ctx::glyph_run text_draw_ctx::part(const glyph_run& run, uint32_t first, uint32_t count) {
  glyph_run p = run;
  p.first_glyph = first;
  p.glyph_count = count;
  return p;
}

float text_draw_ctx::draw_head(float x, float y, const glyph_run& run, uint32_t s, bool drawn) {
  if (run.first_glyph >= s) return x;
  const glyph_run head = part(run, run.first_glyph, s - run.first_glyph);
  if (drawn) draw_glyphs(x, y, head);
  const float w = tflow::run_width(*flow, head);
  return run_rtl ? x - w : x + w;
}

void text_draw_ctx::draw_selected_run(float x, float y, const glyph_run& run, span line) {
  const uint32_t run_end = run.first_glyph + run.glyph_count;
  const uint32_t s = tool::max(marks->sel_start, run.first_glyph);
  const uint32_t e = tool::min(marks->sel_end, run_end);
  x = draw_head(x, y, run, s, !v->selection_only);
  if (e > s) {
    const glyph_run middle = part(run, s, e - s);
    const float w = tflow::run_width(*flow, middle);
    if (w != 0) {
      const recti r =
          run_rtl ? recti(int(x - w), line.start, int(x), line.end) : recti(int(x), line.start, int(x + w), line.end);
      gfx->fill_rect(marks->background, r);
      if (marks->selected_text.a == 0) {
        draw_glyphs(x, y, middle);
      } else {
        const tool::auto_state<gool::argb> selected(text_argb, marks->selected_text);
        draw_glyphs(x, y, middle);
      }
      x = run_rtl ? x - w : x + w;
    }
  }
  if (e < run_end && !v->selection_only) draw_glyphs(x, y, part(run, e, run_end - e));
}

void text_draw_ctx::draw_composition_underline(float x, float y, const glyph_run& run, uint32_t first, uint32_t end) {
  const gool::font* font = v->get_font(run_style.ptr());
  const int descent = font ? int(font->descent) : 2;
  const int top = int(std::lround(y)) + tool::max(1, descent / 2);
  // Piece by piece: the clause's part of the range carries a line twice
  // as thick.
  const uint32_t cuts[4] = {first, tool::limit(marks->clause_start, first, end),
                            tool::limit(marks->clause_end, first, end), end};
  for (int i = 0; i < 3; ++i) {
    if (cuts[i + 1] <= cuts[i]) continue;
    float from = x;
    if (cuts[i] > first) {
      const float lead = tflow::run_width(*flow, part(run, first, cuts[i] - first));
      from = run_rtl ? x - lead : x + lead;
    }
    const float w = tflow::run_width(*flow, part(run, cuts[i], cuts[i + 1] - cuts[i]));
    const int thick = i == 1 ? 2 : 1;
    // A gap of a pixel at each piece's end keeps the clauses apart.
    const int a = int(std::lround(run_rtl ? from - w : from)), b = int(std::lround(run_rtl ? from : from + w));
    if (b - a > 2) gfx->fill_rect(text_argb, recti(a + 1, top, b - 1, top + thick));
  }
}

void text_draw_ctx::draw_marked_run(float x, float y, const glyph_run& run, span line) {
  const uint32_t run_end = run.first_glyph + run.glyph_count;
  const uint32_t s = tool::max(marks->mark_start, run.first_glyph);
  const uint32_t e = tool::min(marks->mark_end, run_end);
  x = draw_head(x, y, run, s, true);
  if (e > s && e <= uint32_t(flow->glyph_indices.size())) {
    const glyph_run middle = part(run, s, e - s);
    const float w = tflow::run_width(*flow, middle);
    if (w != 0) {
      draw_glyphs(x, y, middle);
      const recti r = run_rtl ? recti(int(x - w + 0.5f), line.start, int(x), line.end)
                              : recti(int(x), line.start, int(x + w - 0.5f), line.end);
      if (marks->mark.a || !marks->underline) gfx->fill_rect(marks->mark.a ? marks->mark : marks->background, r);
      if (marks->underline) draw_composition_underline(x, y, run, s, e);
      x = run_rtl ? x - w : x + w;
    }
  }
  if (e < run_end) draw_glyphs(x, y, part(run, e, run_end - e));
}

}  // namespace html
