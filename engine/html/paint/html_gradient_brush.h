// The brushes of background and foreground gradients: a gradient value of
// a style (html::gradient) turned into a gool brush for a rectangle of the
// element's box, its colour stops included.
//
// Angles are radians from the positive x axis towards the positive y axis
// (downwards on screen). Lengths are evaluated against the rectangle's
// size, horizontal ones against its width and vertical ones against its
// height. Under the "left-to-right" mapping (the horizontal code 3 of the
// style's `mapping`) a linear gradient runs the other way and a radial
// gradient's centre is mirrored in the rectangle. A linear gradient with
// neither a start nor an angle runs from the top edge down.
#pragma once

#include "engine/gool/gool_brush.h"
#include "engine/gool/gool_geom.h"
#include "engine/html/style/html_gradient.h"
#include "engine/tool/tl_handle.h"

namespace html {

class element;
class view;

// By the gradient's kind: 1 linear, 2 radial; any other kind (or no
// gradient) leaves `out` null.
void make_gradient_brush(tool::handle<gool::brush>& out, view* v, const gool::geom::rect_t<int>& r, element* e,
                         const gradient* g);
void make_linear_brush(tool::handle<gool::brush>& out, view* v, const gool::geom::rect_t<int>& r, element* e,
                       const linear_gradient& g);
void make_radial_brush(tool::handle<gool::brush>& out, view* v, const gool::geom::rect_t<int>& r, element* e,
                       const radial_gradient& g);

// The end of a gradient line that starts at `start` and runs at the angle:
// the start plus the projection, on the direction, of the way to the
// corner the direction points into.
gool::pointf gradient_end_for_angle(float angle, gool::pointf start, const gool::geom::rect_t<int>& r);
// The gradient line through the rectangle's centre at the angle, long
// enough to reach the corners; the end lies in the direction of the angle.
void gradient_line_for_angle(float angle, const gool::geom::rect_t<int>& r, gool::pointf& start, gool::pointf& end);

// The gradient's colour stops into the brush, positions filled in where
// the gradient has none; "currentcolor" is the element's colour.
void add_gradient_stops(gool::gradient_brush& b, const gradient& g, view* v, element* e);

}  // namespace html
