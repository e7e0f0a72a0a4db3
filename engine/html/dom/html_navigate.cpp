// Caret navigation inside an element: moves by character, word and line,
// to the start or end of a text block or of the element, and between
// boundary and edge stops, built on the single caret moves of positions
// and on the element's layout queries (position at a point, caret
// rectangle).
//
// Navigation codes: 4 line up, 5 line down, 6 word left, 7 word right, 8
// and 9 one caret move of that code, 10 the first caret stop of the
// element, 11 its last, 14 and 15 the start and end of the caret's text
// block, 16 and 17 the next and previous boundary stop, 18 and 19 the next
// and previous edge stop or block edge; any other code repeats caret moves
// of that code up to the next edge stop (2 forward, 3 backward).
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_unicode.h"

namespace html {

namespace {

// Unicode classes of the character class of a position.
constexpr uint32_t word_classes = 0x7C008;  // Nd, Lu, Ll, Lt, Lm, Lo
constexpr uint32_t space_classes = 0x2040;  // Zs

class navigator {
 public:
  navigator(element* self, view* v) : self(self), v(v) {}

  // Valid, at the start or end of a replaced node, inside the element.
  bool candidate(const bookmark& bm) const {
    if (!bm.valid()) return false;
    const node* n = bm.node;
    if (n->is_replaced() && !n->is_start_position(bm) && !n->is_end_position(bm)) return false;
    return n->is_descendant_of(self, true);
  }
  bool edge_stop(const bookmark& bm) const { return bm.node->is_edge_position(v, bm); }
  bool boundary_stop(const bookmark& bm) const { return bm.node->is_boundary_position(v, bm); }
  bool block_edge(const bookmark& bm) const {
    if (!bm.node->is_element()) return false;
    const element* e = static_cast<const element*>(bm.node.ptr());
    return e->is_block_level(v) && (e->is_start_position(bm) || e->is_end_position(bm));
  }
  // -1 off a boundary stop; else 1 a word character, 0 a space, 2 any other.
  int char_class(const bookmark& bm) const {
    if (!boundary_stop(bm)) return -1;
    const uint32_t c = bm.node->char_at_position(bm);
    if (unicode_is(c, word_classes, 0)) return 1;
    if (unicode_is(c, space_classes, 0)) return 0;
    return 2;
  }

  bool line(bookmark& bm, gool::geom::point_t<int> at, bool down);
  bool word(bookmark& bm, bool right);
  bool single_move(bookmark& bm, int code);
  bool outer_stop(bookmark& bm, bool last);
  bool block_stop(bookmark& bm, bool end);
  // Moves in a direction until `accept` takes a position that is not in
  // the same place as where the move started.
  template <class Accept> bool seek(bookmark& bm, int direction, Accept accept);

  element* self;
  view* v;
};

bool navigator::line(bookmark& bm, gool::geom::point_t<int> at, bool down) {
  if (!bm.valid()) return false;
  // In view coordinates: the column kept across vertical moves, the
  // caret's line and the extent of the element's content, which bounds
  // the search: its box, and its first and last children where the
  // content overflows the box (an element holding blocks reports no caret
  // rectangles of its own, so each position answers for itself; a line
  // scrolled out of sight has a place all the same).
  const gool::geom::rect_t<int> start = bm.caret_rect(v);
  gool::geom::rect_t<int> limit = self->box_pos_in(v, SPACE_VIEW);
  for (element* c : {self->first_element_child(), self->last_element_child()}) {
    if (!c || !c->ldata || c->ldata.ptr() == element::null_layout_data()) continue;
    const gool::geom::rect_t<int> box = c->box_pos_in(v, SPACE_VIEW);
    limit.p1.y = tool::min(limit.p1.y, box.p1.y);
    limit.p2.y = tool::max(limit.p2.y, box.p2.y);
  }
  const gool::geom::point_t<int> origin = self->view_position(v);
  // A block with no boxes of its own (one that lays its text out itself)
  // is bounded by the height it reports for its content.
  if (limit.p2.y <= limit.p1.y) {
    limit.p1.y = origin.y;
    limit.p2.y = origin.y + self->content_height(v);
  }
  if (start.p2.y <= start.p1.y || limit.p2.y <= limit.p1.y) return false;
  bookmark from = bm;
  from.normalize();
  const int step = down ? (v ? tool::max(1, v->dip_size().y) : 1) : 1;
  gool::geom::point_t<int> probe(at.x, (start.p1.y + start.p2.y) / 2);
  for (;;) {
    if (down ? probe.y >= limit.p2.y : probe.y < limit.p1.y) return false;
    // The nearest position, as a click finds it (the exact one is not
    // found in content that its element scrolled).
    bookmark p = self->position_at(v, probe - origin, false);
    if (candidate(p)) {
      bookmark np = p;
      np.normalize();
      // the nearest position counts only on the probe's own line, not one
      // it snapped to from a gap between paragraphs
      const gool::geom::rect_t<int> line = p.caret_rect(v);
      const int top = line.p1.y;
      const bool on_line = line.p1.y <= probe.y && probe.y < line.p2.y;
      if (np != from && on_line && edge_stop(p) && (down ? top > start.p1.y : top < start.p1.y)) {
        bm = p;
        return true;
      }
    }
    probe.y += down ? step : -1;
  }
}

bool navigator::word(bookmark& bm, bool right) {
  if (!candidate(bm)) return false;
  const element* block = bm.node->text_block_container();
  if (!block) return false;
  const int direction = right ? 1 : 0;
  if (!bm.move(v, direction)) return false;
  bookmark c = bm;
  for (;;) {
    if (!c.move(v, direction) || c == bm || !candidate(c) || c.node->text_block_container() != block) break;
    if (c.node->is_element() && c.node->is_atomic_inline(v) && c.node->is_start_position(c)) {
      if (right || c.node->is_descendant_of(self, true)) bm = c;
      break;
    }
    const int cc = char_class(c), cb = char_class(bm);
    if (cc != cb) break;
    if (cc == 2 || cb == 2) {
      // A run of other characters counts one at a time; moving right the
      // step over it is still taken.
      if (right) bm = c;
      break;
    }
    bm = c;
  }
  if (!right) bm.after = false;
  return candidate(bm);
}

bool navigator::single_move(bookmark& bm, int code) {
  if (!candidate(bm)) return false;
  bookmark c = bm;
  c.move(v, code);
  if (!candidate(c)) return false;
  bm = c;
  return true;
}

bool navigator::outer_stop(bookmark& bm, bool last) {
  const bookmark origin = last ? self->end_position(v) : self->start_position(v);
  bookmark p = origin;
  while (p.valid() && p.node->is_descendant_of(self, true)) {
    if (boundary_stop(p) && candidate(p)) {
      bm = p;
      return true;
    }
    const bookmark before = p;
    if (!p.move(v, last ? 3 : 2) || p == before) break;
  }
  if (!origin.valid()) return false;
  bm = origin;
  return true;
}

bool navigator::block_stop(bookmark& bm, bool end) {
  if (!candidate(bm)) return false;
  element* block = bm.node->text_block_container();
  if (!block) return false;
  bm = end ? block->end_position(v) : block->start_position(v);
  return candidate(bm);
}

template <class Accept> bool navigator::seek(bookmark& bm, int direction, Accept accept) {
  bookmark g = bm;
  for (;;) {
    const bookmark before = g;
    g.move(v, direction);
    if (!candidate(g) || g == bm) return false;
    if (accept(g) && !bookmark::same_place(g, bm)) {
      bm = g;
      return true;
    }
    if (g == before) return false;
  }
}

}  // namespace

bool element::navigate(view* v, bookmark& bm, int code, gool::geom::point_t<int> at) {
  navigator n(this, v);
  switch (code) {
    case 4: return n.line(bm, at, false);
    case 5: return n.line(bm, at, true);
    case 6: return n.word(bm, false);
    case 7: return n.word(bm, true);
    case 8:
    case 9: return n.single_move(bm, code);
    case 10: return n.outer_stop(bm, false);
    case 11: return n.outer_stop(bm, true);
    case 14: return n.block_stop(bm, false);
    case 15: return n.block_stop(bm, true);
    case 16:
    case 17: return n.seek(bm, code == 16 ? 2 : 3, [&](const bookmark& g) { return n.boundary_stop(g); });
    case 18:
    case 19:
      return n.seek(bm, code == 18 ? 2 : 3, [&](const bookmark& g) { return n.edge_stop(g) || n.block_edge(g); });
    default: return n.seek(bm, code, [&](const bookmark& g) { return n.edge_stop(g); });
  }
}

}  // namespace html
