// The area an outline covers (what Widen writes and GetWidenedBounds
// measures): every figure flattened (hollow ones too; unstroked segments
// leave gaps), cut into dashes, each piece of line a rectangle of the width,
// each corner its join, each open end its cap, all joined into one area by
// the combination of pl_d2d_geometry_combine.h.
//
// The outline is taken in the figures' own space and the area then mapped
// by the world transform, as a target strokes under its transform. A null
// style is a solid outline with flat caps and miter joins (limit 10).
// Dash lengths and the offset are in widths; MITER joins past the limit are
// cut off at it, MITER_OR_BEVEL joins past it become bevels.
//
// Costs: about one polygon per flattened edge and per corner, then the
// combination's O(n^2) in their edges.
#pragma once

#include "platform/d2d/pl_d2d.h"
#include "platform/d2d/pl_d2d_geometry_figures.h"

namespace platform::d2d {

struct stroke_params {
  double width = 1;
  D2D1_CAP_STYLE start_cap = D2D1_CAP_STYLE_FLAT, end_cap = D2D1_CAP_STYLE_FLAT, dash_cap = D2D1_CAP_STYLE_FLAT;
  D2D1_LINE_JOIN join = D2D1_LINE_JOIN_MITER;
  double miter_limit = 10;
  std::vector<double> dashes;  // in widths; empty for a solid outline
  double dash_offset = 0;      // in widths
};

stroke_params stroke_params_of(FLOAT width, ID2D1StrokeStyle* style);

// The outline's area as polygons (outer loops clockwise on screen).
std::vector<polygon> widened(const figure_set& s, const stroke_params& p, const affine& world, double tolerance);
std::vector<polygon> widened(const figure_set& s, FLOAT width, ID2D1StrokeStyle* style, const affine& world,
                             double tolerance);

}  // namespace platform::d2d
