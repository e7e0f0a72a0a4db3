// html::behavior::caret_markers: the small shapes the rich-text editor
// draws for a caret that stands beside an element rather than inside text,
// and the kind of caret a text block's caret box describes.
//
// Kinds (caret_box_kind_of): CARET_IN_TEXT, a bar between characters (the
// box is filled); CARET_BESIDE_INLINE, a caret before or after an inline
// element on a line (a bar with an arm pointing into the line);
// CARET_AT_ELEMENT, a caret at an element as a whole (a corner bracket of
// a 9 x 9 square). The box's `after` flag is the side: clear, the marker
// hangs from the box's top-left corner; set, from its bottom-left corner.
//
// The four shapes are path data in device-independent pixels with a
// hotspot each (caret_marker_table). A cache holds one path per entry,
// made from its data on first use through the view's application (else
// the graphics); later drawings reuse it and only scale and translate.
// A marker that cannot be built (no back end) draws nothing. UI thread
// only.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/gool/gool_types.h"
#include "engine/tool/tl_handle.h"

namespace gool {
class graphics;
class path;
}  // namespace gool

namespace html {
class view;
struct caret_metrics;
}  // namespace html

namespace html::behavior {

enum caret_box_kind : int { CARET_IN_TEXT = 0, CARET_BESIDE_INLINE = 1, CARET_AT_ELEMENT = 2 };

caret_box_kind caret_box_kind_of(const caret_metrics& k);

enum caret_marker_entry : int {
  MARKER_BAR_TOP = 0,     // kind 1, side clear
  MARKER_BAR_BOTTOM = 1,  // kind 1, side set
  MARKER_CORNER_TOP = 2,  // kind 2, side clear
  MARKER_CORNER_BOTTOM = 3,
  MARKER_ENTRY_COUNT = 4,
};

struct caret_marker_shape {
  const char* path_data;
  gool::geom::point_t<int> hotspot;
};

extern const caret_marker_shape caret_marker_table[MARKER_ENTRY_COUNT];

// The entry a caret box of a marker kind draws; -1 for a caret in text.
int caret_marker_entry_for(caret_box_kind kind, bool side);

class caret_markers {
 public:
  // The cached path of an entry, built on first use; null when no back end
  // gives a path.
  gool::path* marker_at_top(view* v, gool::graphics* gx) { return shape(v, gx, MARKER_BAR_TOP); }
  gool::path* marker_at_bottom(view* v, gool::graphics* gx) { return shape(v, gx, MARKER_BAR_BOTTOM); }
  gool::path* corner_at_top(view* v, gool::graphics* gx) { return shape(v, gx, MARKER_CORNER_TOP); }
  gool::path* corner_at_bottom(view* v, gool::graphics* gx) { return shape(v, gx, MARKER_CORNER_BOTTOM); }
  gool::path* shape(view* v, gool::graphics* gx, int entry);
  bool is_built(int entry) const { return entry >= 0 && entry < MARKER_ENTRY_COUNT && paths_[entry]; }

  // Draws the marker of a caret box of kind 1 or 2 in the colour, its
  // hotspot on the box's corner, scaled by the view's pixels per DIP.
  // False when the box is of no marker kind or no path could be built.
  bool draw(view* v, gool::graphics* gx, const caret_metrics& k, gool::argb color);

 private:
  tool::handle<gool::path> paths_[MARKER_ENTRY_COUNT];
};

}  // namespace html::behavior
