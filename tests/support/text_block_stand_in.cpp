/*
 * Gives a text block predictable caret behaviour without measuring fonts. Stops and moves work on
 * UTF-16 positions inside one text node, while the two geometry methods map between positions and
 * a grid of 10 by 10 pixel cells.
 */
#include "tests/support/text_block_stand_in.h"

#include "engine/tool/tl_ustring.h"

namespace dravin_test {

namespace {

const html::text* text_of(const html::bookmark& bm) {
  return bm.node && bm.node->is_text() ? static_cast<const html::text*>(bm.node.ptr()) : nullptr;
}

}  // namespace

// Both ends of the text are stops, so an empty text has one, at 0.
bool text_block_stand_in::is_caret_stop(html::view*, const html::bookmark& bm) {
  const html::text* t = text_of(bm);
  if (!t) return false;
  const int i = bm.linear_pos();
  if (i < 0 || i > t->length()) return false;
  return !(i > 0 && i < t->length() && tool::is_low_surrogate(t->chars[i]) && tool::is_high_surrogate(t->chars[i - 1]));
}

bool text_block_stand_in::move_position(html::view* v, html::bookmark& bm, int direction,
                                        tool::array<char16_t>* out_text) {
  const html::text* t = text_of(bm);
  if (!t || (direction != 0 && direction != 1)) return html::element::move_position(v, bm, direction, out_text);
  ++moves;
  const int L = t->length();
  int i = bm.linear_pos();
  if (direction == 1) {
    if (i >= L) return false;
    // With a pair in units 0 and 1, a move right from 0 makes i 2, and the bookmark names unit 1
    // with its flag true.
    i += tool::is_high_surrogate(t->chars[i]) && i + 1 < L ? 2 : 1;
    bm = html::bookmark(const_cast<html::text*>(t), i - 1, true);
  } else {
    if (i <= 0) return false;
    --i;
    if (i > 0 && tool::is_low_surrogate(t->chars[i])) --i;
    bm = html::bookmark(const_cast<html::text*>(t), i, false);
  }
  return true;
}

html::bookmark text_block_stand_in::position_at(html::view*, gool::geom::point_t<int> at, bool) {
  const int line = at.y / 10;
  if (at.y < 0 || line >= children.size()) return html::bookmark();
  html::node* n = children[line];
  if (!n->is_text()) return n->this_position(false);
  const int L = static_cast<html::text*>(n)->length();
  // x = 27 gives position 2; an x past the end gives L.
  return html::bookmark(n, tool::limit(at.x / 10, 0, L), false);
}

gool::geom::rect_t<int> text_block_stand_in::caret_rect(html::view*, const html::bookmark& bm) {
  const html::node* n = bm.node;
  while (n && n->parent_element() != this) n = n->parent_element();
  if (!n) return gool::geom::rect_t<int>();
  // Numbers the children before index() is read for the row.
  n->parent_element()->number_children();
  const int x = bm.node->is_text() ? bm.linear_pos() * 10 : 0;
  return gool::geom::rect_t<int>(x, n->index() * 10, x + 1, n->index() * 10 + 10);
}

}  // namespace dravin_test
