#include "engine/html/behaviors/editors/html_caret_markers.h"

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_path_image.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

const caret_marker_shape caret_marker_table[MARKER_ENTRY_COUNT] = {
    {"M 0 0 H 1 V 5 H 9 V 6 H 1 V 11 H 0 Z", {1, 5}},
    {"M 0 0 H 1 V 5 H 9 V 6 H 1 V 11 H 0 Z", {1, 5}},
    {"M 0 0 H 9 V 1 H 1 V 9 H 0 Z", {1, 1}},
    {"M 0 8 H 8 V 0 H 9 V 9 H 0 Z", {-5, 8}},
};

caret_box_kind caret_box_kind_of(const caret_metrics& k) {
  // The element-wide geometry stands for a position at an element as a
  // whole; a flow caret at an element stands beside an inline box.
  if (k.source == 1) return CARET_AT_ELEMENT;
  if (k.at_element) return CARET_BESIDE_INLINE;
  return CARET_IN_TEXT;
}

int caret_marker_entry_for(caret_box_kind kind, bool side) {
  switch (kind) {
    case CARET_BESIDE_INLINE: return side ? MARKER_BAR_BOTTOM : MARKER_BAR_TOP;
    case CARET_AT_ELEMENT: return side ? MARKER_CORNER_BOTTOM : MARKER_CORNER_TOP;
    default: return -1;
  }
}

gool::path* caret_markers::shape(view* v, gool::graphics* gx, int entry) {
  if (entry < 0 || entry >= MARKER_ENTRY_COUNT) return nullptr;
  if (paths_[entry]) return paths_[entry].ptr();
  tool::handle<gool::path> p;
  if (gool::application* a = v ? v->get_app() : nullptr) p = a->create_path();
  if (!p && gx) p = gx->create_path();
  if (!p) return nullptr;
  const char* data = caret_marker_table[entry].path_data;
  gool::parse_path_data(p, tool::make_slice(data), gool::sizef(9, 11), gool::pointf(0, 0));
  p->seal();
  paths_[entry] = p;
  return p.ptr();
}

bool caret_markers::draw(view* v, gool::graphics* gx, const caret_metrics& k, gool::argb color) {
  const bool side = k.after;
  const int entry = caret_marker_entry_for(caret_box_kind_of(k), side);
  if (entry < 0 || !gx) return false;
  gool::path* p = shape(v, gx, entry);
  if (!p) return false;
  const gool::geom::point_t<int> corner(k.left, side ? k.bottom : k.top);
  gool::geom::size_t<float> scale(1.0f, 1.0f);
  if (v) scale = v->to_pixels(1.0f, 1.0f);
  const gool::geom::point_t<int>& h = caret_marker_table[entry].hotspot;
  const int depth = gx->save_state();
  gx->translate(float(corner.x) - float(h.x) * scale.x, float(corner.y) - float(h.y) * scale.y);
  gx->scale(scale.x, scale.y);
  gx->set_fill_color(color);
  gx->draw_path(p, false, true);
  while (gx->saved_state_count() > depth) gx->restore_state();
  return true;
}

}  // namespace html::behavior
