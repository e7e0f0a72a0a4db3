// The rectangle a block draws its content in, and the caret of an element
// selected as a unit.
#include "engine/gool/gool_graphics.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_parts.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

using rect = gool::geom::rect_t<int>;
using point = gool::geom::point_t<int>;

// CLIP_DEFAULT has no case in the switch below: it and any unlisted code take the client
// rectangle.
enum clip_box_code : int {
  CLIP_DEFAULT = 0,
  CLIP_CONTENT_BOX = 1,
  CLIP_PADDING_BOX = 2,
  CLIP_BORDER_BOX = 3,
  CLIP_MARGIN_BOX = 4,
  CLIP_HIT_MARGIN_BOX = 5,
};

}  // namespace

// Works in the element's own coordinates in two steps: clip_box selects the rectangle q, then each
// axis takes q's edges if its overflow code is above 0, or else the border box's edges pushed
// outwards. One axis can therefore clip while the other stays open.
rect element::content_clip_rect(view* v) {
  const style& s = used_style_of(v, this);
  rect q;
  switch (style_code(s.clip_box)) {
    case CLIP_CONTENT_BOX: q = origin_in(v, SPACE_OWN); break;
    case CLIP_PADDING_BOX: q = pos_in(v, SPACE_OWN); break;
    case CLIP_BORDER_BOX: q = box_pos_in(v, SPACE_OWN); break;
    case CLIP_MARGIN_BOX: q = content_pos_in(v, SPACE_OWN); break;
    case CLIP_HIT_MARGIN_BOX: q = place_rect(v, SPACE_OWN); break;
    default: q = client_rect(v); break;
  }
  // The document returns the selected rectangle as it is, whatever its overflow codes.
  if (v && static_cast<element*>(v->doc()) == this) return q;
  rect b = box_pos_in(v, SPACE_OWN);
  const gool::geom::size_t<int> window = v ? v->get_client_size() : gool::geom::size_t<int>();
  // Along an axis whose overflow shows, the content may be drawn far
  // outside the box.
  if (style_code(s.overflow_x) > 0) {
    b.p1.x = q.p1.x;
    b.p2.x = q.p2.x;
  } else {
    b.p1.x -= window.x;
    b.p2.x += window.x;
  }
  if (style_code(s.overflow_y) > 0) {
    b.p1.y = q.p1.y;
    b.p2.y = q.p2.y;
  } else {
    // With a window 600 high, a border box from 0 to 100 opens to -6000 to 6100. Without a view
    // the window size is zero and the border box's edges stay.
    b.p1.y -= 10 * window.y;
    b.p2.y += 10 * window.y;
  }
  return b;
}

// With `other` given, `space` is ignored: both origins are taken in view space and their
// difference is the shift. Origins (50, 80) and (20, 30) move the rectangle by (30, 50).
rect element::content_clip_rect_in(view* v, element* other, int space) {
  const rect r = content_clip_rect(v);
  if (!other) return r + origin_in(v, space).p1;
  const point own = origin_in(v, SPACE_VIEW).p1, theirs = other->origin_in(v, SPACE_VIEW).p1;
  return r + point(own.x - theirs.x, own.y - theirs.y);
}

void element::draw_block_caret(view* v, gool::graphics* gx, point at, selection_ctx* sel) {
  if (!v || !gx || !sel || sel->caret.node.ptr() != this) return;
  if (sel->update_kind(v) != SELECTION_ELEMENT) return;
  const int h = pixels(v, this, used_style_of(v, this).font_size).height();
  const rect b = box_pos_in(v, SPACE_OWN) + at;
  // The square's side is the font size in pixels. For a box (10, 10)-(110, 60) and h = 16, it is
  // (10, 44)-(26, 60) at the end, otherwise (10, 10)-(26, 26).
  const rect square =
      sel->caret.at_end() ? rect(b.p1.x, b.p2.y - h, b.p1.x + h, b.p2.y) : rect(b.p1.x, b.p1.y, b.p1.x + h, b.p1.y + h);
  sel->draw_caret_square(v, gx, square);
}

}  // namespace html
