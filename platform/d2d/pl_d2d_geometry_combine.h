// The boolean combination of two filled areas given as polygons (curves
// flattened first, so the result keeps them within the flattening
// tolerance instead of rounding them to whole pixels).
//
// The plane is cut into horizontal bands at every vertex and every crossing
// of two edges; inside a band no edges cross, so the edges sorted by x
// split it into trapezoids, each inside or outside each operand by its
// winding number and fill rule. The trapezoids inside the result are joined
// back into outlines: one closed polygon per boundary loop, outer loops
// clockwise on screen (y down) and holes the other way, without the seams
// between bands, so the result fills the same area with either fill rule
// and strokes as one outline.
//
// Costs: with n edges and k crossings, O(n^2) to find the crossings and
// O((n + k) n log n) for the bands. Degenerate input (zero-area polygons,
// edges on one another) gives the area as the fill rules define it; loops of
// no area are dropped.
#pragma once

#include "platform/d2d/pl_d2d_geometry_figures.h"

namespace platform::d2d {

enum class combine_op : uint8_t { UNION, INTERSECT, XOR, EXCLUDE };

struct filled_area {
  const std::vector<polygon>* polygons = nullptr;
  fill_rule rule = fill_rule::NON_ZERO;
};

// EXCLUDE is `a` minus `b`.
std::vector<polygon> combine_areas(const filled_area& a, const filled_area& b, combine_op op);

// The signed area of a polygon (positive when clockwise on screen).
double signed_area(const polygon& p);

}  // namespace platform::d2d
