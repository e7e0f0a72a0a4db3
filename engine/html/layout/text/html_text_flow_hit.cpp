// The flow's geometric answers: the caret position and the node under a
// point, caret geometry, and the glyphs a selection covers.
#include <cmath>
#include <cstdint>

#include "engine/gool/gool_font.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/tool/tl_assert.h"

namespace html {
namespace tflow {

namespace {

// Holds is_locked for a search and gives back its earlier value.
struct lock_guard {
  // A reference to the caller's own flag, so the guard must not outlive the flow it locks. Where a
  // lock is already held, the saved value is true and the outer lock stays in force.
  bool& flag;
  bool was;
  explicit lock_guard(bool& f) : flag(f), was(f) { flag = true; }
  ~lock_guard() { flag = was; }
};

// Floated, positioned and invisible boxes take no part in the search along a line. Callers skip
// such a piece before measuring it, so it never widens the line's measured edges.
bool passed_over(view* v, element* e) { return e->float_side(v) != 0 || e->is_positioned(v) || !e->is_visible_in(v); }

bool is_br_after_box(const element* e) {
  const element* p = e->parent_element();
  return e->pseudo_kind() == PSEUDO_AFTER && p && p->is_br();
}

}  // namespace

// Maps a glyph index back to a character position: the last one of the glyph's cluster when last
// is set, else the first. With a run at position 10, first glyph 20 and map values 0 0 1 3 3,
// glyph 23 gives 13 or 14, and glyph 22, inside the cluster that starts at 1, gives 12 either way.
uint32_t text_flow::cluster_of_glyph(uint32_t g, bool last) const {
  const uint32_t length = uint32_t(text.size());
  if (runs.size() == 0 || length == 0) return 0;
  // The clusters of a run hold its glyphs one range after another (a run
  // without glyphs is one cluster holding its first glyph's index), and
  // the runs' ranges follow one another: the first run whose range ends
  // after g holds it, if any does, and in it the cluster whose first
  // glyph is the last one not after g.
  const int n = runs.size();
  auto end_of = [&](int i) {
    const text_run& r = runs[i];
    return r.first_glyph + (r.glyph_count ? r.glyph_count : 1);
  };
  int lo = 0, hi = n;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (end_of(mid) > g)
      hi = mid;
    else
      lo = mid + 1;
  }
  // No run holds the glyph, so the answer falls to the text's end or start, as last asks.
  if (lo == n || runs[lo].first_glyph > g) return last ? length - 1 : 0;
  const text_run& r = runs[lo];
  const uint32_t start = r.start, end = tool::min(r.start + r.length, uint32_t(cluster_map.size()));
  if (start >= end) return last ? length - 1 : 0;
  const uint32_t* map = cluster_map.head();
  // Cluster map values count from the run's own first glyph, while g counts from the flow's first.
  const uint32_t want = g - r.first_glyph;
  // The last position whose cluster starts at or before the glyph...
  uint32_t a = start + 1, b = end;
  // Both searches need map values that never descend within the run. This one begins at start + 1,
  // so a - 1 is a position of the run even if nothing matches.
  while (a < b) {
    const uint32_t mid = a + (b - a) / 2;
    if (map[mid] <= want)
      a = mid + 1;
    else
      b = mid;
  }
  const uint32_t value = map[a - 1];
  // ...and the positions of that cluster.
  uint32_t first = start, upto = a - 1;
  while (first < upto) {
    const uint32_t mid = first + (upto - first) / 2;
    if (map[mid] < value)
      first = mid + 1;
    else
      upto = mid;
  }
  return last ? a - 1 : first;
}

// Turns a point into a caret position by narrowing from line to piece to glyph to character. A
// point beside the text is drawn to the nearest end, unlike in element_at, which answers null
// there.
bookmark text_flow::hit_test(view* v, gool::geom::point_t<int> at) {
  if (!valid) TOOL_REPORT("is_valid()");
  const int x = at.x, y = at.y;
  // 2. The line.
  const int nl = lines.size();
  if (nl == 0) return bookmark();
  int li = -1;
  // Points above the first line go to it and points from the last line's top downwards go to the
  // last, so the search covers only the lines between. It gives -1 when y falls in a gap just
  // above the last line, and the result is then an invalid bookmark.
  if (y < lines[0].y + lines[0].height)
    li = 0;
  else if (y >= lines[nl - 1].y)
    li = nl - 1;
  else
    li = first_line_below(y, 1, nl - 1);
  if (li < 0) return bookmark();
  if (glyph_runs.size() == 0) {
    TOOL_REPORT("false");
    return bookmark();
  }
  lock_guard lock(is_locked);
  const text_line& line = lines[li];
  const tool::slice<float> adv = placing_advances();
  // Rounds to whole pixels with an exact half going down: 10.5 gives 10 and 10.6 gives 11.
  auto width_of = [&](const glyph_run& g) {
    return int(std::trunc(sum_advances(int(g.first_glyph), int(g.first_glyph + g.glyph_count), adv) + 0.49));
  };
  // The edges start out of range so that the first measured piece replaces both. If no piece is
  // measured, left_edge stays at 30000 and an ordinary x picks the line's first piece.
  int left_edge = 30000, right_edge = -30000;
  int left_piece = line.first_glyph_run, right_piece = line.last_glyph_run, last_measured = line.first_glyph_run;
  int chosen = -1;
  bool after = false;
  bookmark r;
  // 4. The piece under x.
  for (int i = line.first_glyph_run; i <= line.last_glyph_run && i < glyph_runs.size(); ++i) {
    const glyph_run& p = glyph_runs[i];
    if (p.glyph_count == 0) continue;
    if (element* e = inline_element(p, v)) {
      if (passed_over(v, e)) continue;
      const gool::geom::rect_t<int> pr = e->place_rect(v, 1);
      // Only x is tested, with both edges included, since y has already chosen the line.
      if (x >= pr.left() && x <= pr.right()) {
        if (e->pseudo_kind() == PSEUDO_BEFORE && e->parent_element())
          return first_caret_position(v, e->parent_element());
        if (e->pseudo_kind() == PSEUDO_AFTER && e->parent_element()) return last_caret_position(v, e->parent_element());
        // An atomic box has no inner caret place to offer here, so its left half gives the place
        // before it and its right half its last position.
        if (is_atomic_tag(e->tag) || e->is_atomic_inline(v) || e->is_inline_box())
          return x < (pr.left() + pr.right()) / 2 ? bookmark(e, 0, false) : e->last_position();
        // Other inline elements search their own content, with the point moved into their
        // coordinates. When they find no position, the piece is measured below like a text piece.
        const bookmark q = e->position_at(v, at - e->placed_pos(v), false);
        if (q.valid()) return q;
      }
    }
    const int w = width_of(p);
    if (w == 0) continue;
    const int x0 = int(std::trunc(p.x));
    // A right-to-left piece keeps its right edge in x and extends leftwards from it.
    const int lo = p.is_rtl() ? x0 - w : x0, hi = p.is_rtl() ? x0 : x0 + w;
    if (x >= lo && x <= hi) {
      chosen = i;
      break;
    }
    if (lo < left_edge) {
      left_edge = lo;
      left_piece = i;
    }
    if (hi > right_edge) {
      right_edge = hi;
      right_piece = i;
    }
    last_measured = i;
  }
  // 5-6. Beside every piece: the nearest end piece.
  if (chosen < 0) {
    // The left end of a left-to-right piece is where its text begins, but of a right-to-left piece
    // where it ends, hence the opposite values of after here and at the right edge.
    if (x <= left_edge) {
      chosen = left_piece;
      after = glyph_runs[chosen].is_rtl();
    } else if (x >= right_edge) {
      chosen = right_piece;
      after = !glyph_runs[chosen].is_rtl();
    } else {
      TOOL_REPORT("false");
      chosen = last_measured;
      after = true;
    }
    if (element* e = inline_element(glyph_runs[chosen], v)) {
      element* parent = e->parent_element();
      if (e->is_line_break_box() && parent) return parent->first_position();
      if (is_br_after_box(e) && parent) return parent->last_position();
      if (e->pseudo_kind() == PSEUDO_BEFORE && parent) return first_caret_position(v, parent);
      if (e->pseudo_kind() == PSEUDO_AFTER && parent) return last_caret_position(v, parent);
    }
  }
  // 7. The glyph.
  const glyph_run& p = glyph_runs[chosen];
  const float w = float(width_of(p));
  // From here dx is the distance from the piece's left edge in both directions, as adding the
  // width moves the right-to-left origin over.
  float dx = float(x) - p.x;
  if (p.is_rtl()) dx += w;
  uint32_t i = 0;
  const uint32_t n = p.glyph_count;
  bool stopped = false;
  // Walks the advances until one passes dx, then compares with the glyph's middle. With advances
  // 10 and 8, dx 13 stops in the second glyph (10 to 18, middle 14) and stays before it, while dx
  // 16 sets after.
  if (!p.is_rtl()) {
    float e = 0;
    for (i = 0; i < n; ++i) {
      const float s = e;
      e = s + adv[p.first_glyph + i];
      if (e > dx) {
        if (dx > (s + e) / 2) after = true;
        stopped = true;
        break;
      }
    }
  } else {
    // Glyphs are laid from the right edge down, so the left half of a glyph is its after side.
    // With width 18 and a first advance of 10, the glyph spans 18 to 8, and dx 9 lies left of the
    // middle 13 and sets after.
    float e = w;
    for (i = 0; i < n; ++i) {
      const float s = e;
      e = s - adv[p.first_glyph + i];
      if (dx >= e) {
        after = (s + e) / 2 > dx;
        stopped = true;
        break;
      }
    }
  }
  // The rounded width can exceed the sum of the advances, so the walk may run out; the last glyph
  // then answers.
  if (!stopped) i = n ? n - 1 : 0;
  // 8. The position of the glyph's cluster.
  const uint32_t pos = cluster_of_glyph(p.first_glyph + i, after);
  // The run that holds it (the runs follow one another).
  text_pos at_pos;
  seek(at_pos, pos);
  const text_run* run = runs.size() && runs[int(at_pos.run)].contains(pos) ? &runs[int(at_pos.run)] : nullptr;
  if (node* nd = run ? run_node(*run) : nullptr) {
    if (nd->is_element()) {
      element* x_el = static_cast<element*>(nd);
      if (x_el->is_block_box(v))
        r = after ? x_el->last_position() : x_el->first_position();
      else
        r = after ? last_caret_position(v, x_el) : first_caret_position(v, x_el);
    } else {
      // The bookmark needs an offset in the node's own text, so the flow position is translated
      // through the run.
      r = bookmark(nd, int(run->source_at(pos)), after);
    }
  }
  // 9. Back to a caret position.
  retreat_to_caret_position(v, r);
  return r;
}

// Finds the node whose piece lies under the point, or null when the point misses the lines or
// every piece.
node* text_flow::element_at(view* v, gool::geom::point_t<int> at, int mode, int flag) {
  const int x = at.x, y = at.y;
  int li = -1;
  // Lines whose bottom is below y, from the first, until one starts below
  // it: the tops follow one another down.
  for (int i = first_line_below(y, 0, lines.size()); i >= 0 && i < lines.size() && lines[i].y <= y; ++i)
    if (y < lines[i].y + lines[i].height) {
      li = i;
      break;
    }
  if (li < 0 || glyph_runs.size() == 0) return nullptr;
  lock_guard lock(is_locked);
  const text_line& line = lines[li];
  const tool::slice<float> adv = placing_advances();
  for (int i = line.first_glyph_run; i <= line.last_glyph_run && i < glyph_runs.size(); ++i) {
    const glyph_run& p = glyph_runs[i];
    if (p.glyph_count == 0) continue;
    if (element* e = inline_element(p, v)) {
      if (passed_over(v, e)) continue;
      // An element that finds nothing in its subtree does not answer for itself; the search goes
      // on with the next piece.
      if (element* found = e->subtree_element_at(v, at - e->placed_pos(v), hit_mode(mode), hit_flag(flag)))
        return found;
      continue;
    }
    const float w = sum_advances(int(p.first_glyph), int(p.first_glyph + p.glyph_count), adv);
    // The bounds are rounded outwards, so a pixel partly covered counts: x 10.3 with width 5.4
    // answers from 10 to 16.
    const float lo = p.is_rtl() ? std::floor(p.x - w) : std::floor(p.x);
    const float hi = p.is_rtl() ? std::ceil(p.x) : std::ceil(p.x + w);
    if (float(x) >= lo && float(x) <= hi) return piece_node(p);
  }
  return nullptr;
}

int text_flow::first_line_below(int y, int from, int to) const {
  // The lines' bottoms follow one another down, but for a line a pixel
  // over the one before it where their tops were rounded: the search
  // steps back over such a line.
  int lo = from, hi = to;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (y < lines[mid].y + lines[mid].height)
      hi = mid;
    else
      lo = mid + 1;
  }
  while (lo > from && y < lines[lo - 1].y + lines[lo - 1].height) --lo;
  return lo < to ? lo : -1;
}

// The first pass wants a piece that really holds the glyph. Only if none does may the second
// accept the index just past a piece's end, so at a shared boundary the piece that starts there
// wins.
int text_flow::find_glyph_run(uint32_t g) const {
  for (int i = 0; i < glyph_runs.size(); ++i)
    if (g >= glyph_runs[i].first_glyph && g - glyph_runs[i].first_glyph < glyph_runs[i].glyph_count) return i;
  for (int i = 0; i < glyph_runs.size(); ++i)
    if (g >= glyph_runs[i].first_glyph && g - glyph_runs[i].first_glyph <= glyph_runs[i].glyph_count) return i;
  return -1;
}

// Fills the glyph's edges and its line's extent. An index past the last glyph is measured on that
// glyph, and false comes back only when there are no pieces.
bool text_flow::caret_metrics_at(uint32_t g, caret_metrics& k) const {
  bool clamped = false;
  const uint32_t glyphs = uint32_t(glyph_indices.size());
  if (glyphs && g > glyphs - 1) {
    g = glyphs - 1;
    clamped = true;
  }
  int gi = find_glyph_run(g);
  if (gi < 0) {
    if (glyph_runs.size() == 0) return false;
    gi = 0;
  }
  const glyph_run& p = glyph_runs[gi];
  const tool::slice<float> adv = placing_advances();
  const float s = sum_advances(int(p.first_glyph), int(g), adv);
  const float a = g < adv.length ? adv[g] : 0;
  if (!p.is_rtl()) {
    k.x1 = p.x + s;
    // x2 is the last pixel covered, not the edge after it: a piece at 10 with 12 of advances
    // before a glyph 8 wide gives x1 22 and x2 29.
    k.x2 = k.x1 + a - 1.0f;
    if (g == 0 && is_placeholder()) k.x2 = k.x1;
  } else {
    k.x1 = p.x - s;
    // The left edge is held at 0 before the pixel is taken off, so x2 does not go under -1.
    k.x2 = (k.x1 - a > 0 ? k.x1 - a : 0) - 1.0f;
    if (g == 0 && is_placeholder()) k.x1 = k.x2;
  }
  // Past the end of the text the caret stands at the far side of the last glyph, so both edges
  // collapse onto x2.
  if (clamped) k.x1 = k.x2;
  const text_line& l = lines[int(p.line) < lines.size() ? int(p.line) : 0];
  const int asc = p.font ? int(p.font->ascent) : 0, desc = p.font ? int(p.font->descent) : 0;
  k.line_top = l.y;
  k.line_bottom = l.y + l.height - 1;
  // The font's ascent and descent around the baseline are cut to the line, so a tall glyph does
  // not make the caret leave it.
  k.glyph_top = tool::max(k.line_top, l.y + l.baseline - asc);
  k.glyph_bottom = tool::min(k.line_bottom, l.y + l.baseline + desc);
  k.line = int32_t(p.line);
  return true;
}

void text_flow::caret_rect(view* v, element* t, const bookmark& q, caret_metrics& k) const {
  // 1. A BR's generated boxes carry its caret.
  if (q.valid() && q.node->is_element() && static_cast<element*>(q.node.ptr())->is_br()) {
    element* br = static_cast<element*>(q.node.ptr());
    tool::array<tool::handle<element>> boxes;
    br->collect_children_with_pseudo(boxes);
    const bool at_start = q == br->first_position(), at_end = q == br->last_position();
    for (const tool::handle<element>& b : boxes) {
      if (at_start && b->pseudo_kind() == PSEUDO_BEFORE) return caret_rect(v, t, first_caret_position(v, b.ptr()), k);
      if (at_end && b->pseudo_kind() == PSEUDO_AFTER) return caret_rect(v, t, last_caret_position(v, b.ptr()), k);
    }
  }
  bookmark before = q;
  // The position is looked up for the character itself; which side of it the caret takes is handed
  // on separately in k.after.
  before.after = false;
  bool rtl = false;
  uint32_t p = bookmark_to_pos(t, before, rtl, true);
  bool after = q.after;
  bool newline = false;
  // After a line feed the caret belongs to the next position, so the metrics are taken one further
  // on with after cleared. The integer box is not written in this case.
  if (q.valid() && q.node->char_at_position(q) == u'\n' && after) {
    after = false;
    ++p;
    newline = true;
  }
  text_pos c;
  seek(c, p == no_pos ? 0 : p);
  caret_metrics_at(runs.size() ? glyph_of(c) : 0, k);
  k.after = after;
  if (!newline) {
    if (q.valid() && q.node->is_element()) {
      k.at_element = true;
      k.top = k.line_top;
      k.bottom = k.line_bottom;
    } else {
      k.top = k.glyph_top;
      k.bottom = k.glyph_bottom;
    }
    k.left = int(std::trunc(k.x1));
    k.right = int(std::trunc(k.x2));
    // In right-to-left text x1 is the right edge, so the two are put in order.
    if (k.left > k.right) {
      const int tmp = k.left;
      k.left = k.right;
      k.right = tmp;
    }
  }
  k.source = 0;
}

bool text_flow::selection_glyph_range(view* v, element* t, const bookmark& a0, const bookmark& b0, uint32_t& first,
                                      uint32_t& last) const {
  if (!a0.valid() || !b0.valid()) return false;
  bookmark a = a0, b = b0;
  // From here b is the earlier end and a the later one, which the cases below rely on.
  if (b > a) swap(a, b);
  const bool a_in = a.node->is_inside(t, true), b_in = b.node->is_inside(t, true);
  const uint32_t length = uint32_t(text.size());
  bool rtl = false;
  uint32_t s = 0, e = 0;
  if (a == b && a_in && b_in) {
    s = e = bookmark_to_pos(t, b, rtl, true);
  } else if (a_in && b_in) {
    s = bookmark_to_pos(t, b, rtl, true);
    e = bookmark_to_pos(t, a, rtl, true);
    if (e == 0) e = length;
  } else if (a_in) {
    // The selection starts before this block and ends in it, so it covers the text from its
    // beginning.
    s = 0;
    e = bookmark_to_pos(t, a, rtl, true);
  } else if (b_in) {
    s = bookmark_to_pos(t, b, rtl, true);
    e = length;
  } else if (first_caret_position(v, t) >= b && last_caret_position(v, t) <= a) {
    // Neither end lies in the block, but they enclose all its caret positions, so the whole text
    // is covered.
    s = 0;
    e = length;
  } else {
    return false;
  }
  // An end without a position in the flow widens to the text's start or end.
  first = glyph_at(s == no_pos ? 0 : s);
  last = glyph_at(e == no_pos ? length : e);
  return true;
}

}  // namespace tflow
}  // namespace html
