// html::floats_ctx: the floats placed inside one block formatting context,
// left and right, and every question block and text layout ask about them:
// the room a band of lines has beside the floats, the height at which a
// box of a given width first fits, the clearance below them, and how wide
// they make the context's intrinsic widths. It also draws and hit-tests
// them.
//
// One context belongs to its owner, the element that establishes the
// formatting context; the owner's layout record holds it. The view keeps
// the owner being laid out (bfc_root) and its float services convert
// between a caller's coordinates and the owner's.
//
// Geometry: owner coordinates, integer pixels. Ranges compare as closed
// intervals, so a band that only touches a float still overlaps it: what
// must pass below a float moves to its bottom + 1. Float boxes are read
// afresh from the floats' layout records on every question.
#pragma once

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace gool {
class graphics;
}

namespace html {

class element;
class view;
class style;

class floats_ctx : public tool::resource {
 public:
  // The owner is stored (no reference: it outlives its context), both
  // lists start empty, then reset.
  floats_ctx(view* v, element* owner);
  ~floats_ctx() override;

  // Forgets every float; the horizontal extent becomes the owner's width.
  void reset(view* v);
  // Holds no left and no right float.
  bool is_empty() const { return left_floats.size() == 0 && right_floats.size() == 0; }
  // Takes a float out of either list.
  void remove(element* e);
  // Positions the float at the earliest outer top y (owner coordinates)
  // where it fits on its side, and appends it.
  void place_left(view* v, int y, element* e);
  void place_right(view* v, int y, element* e);
  // The free x range (owner coordinates) of the band [y1, y2] for the
  // element being laid out.
  gool::geom::range_t<int> available_range(view* v, int y1, int y2, element* e);
  // The first y at or below y1 where a band of [y1, y2]'s height has
  // `width` free pixels.
  int next_fit_y(view* v, int y1, int y2, int width, element* e);
  // The y, in the element's coordinates, below the floats of the sides
  // (bit 1 left, bit 2 right).
  int clearance(view* v, element* e, int sides);
  // The widest float's min-content (max-content) outer width; at least 0.
  int min_content_width(view* v);
  int max_content_width(view* v);
  void draw(view* v, gool::graphics* gx, gool::geom::point_t<int> origin);
  element* find_element(view* v, gool::geom::point_t<int> at, int mode);

  tool::array<tool::handle<element>> left_floats;
  tool::array<tool::handle<element>> right_floats;
  // The owner's content extent: [0, owner's width].
  gool::geom::range_t<int> x_range;
  element* owner = nullptr;
};

} // namespace html
