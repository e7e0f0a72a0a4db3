// xgl::fill_outline and xgl::stroke_outline: a path record (the verbs and
// points of xgl::path) under a user-to-device matrix, as the line segments
// the scan converter of xgl_coverage.h adds up.
//
// A fill traces each figure closed; curves are flattened in device space
// to within flatten_tolerance of a pixel (at most max_curve_pieces pieces a
// curve), and a curve wholly outside the band is skipped (wholly to its
// left, replaced by its chord, which winds the rows right of it the same).
//
// A stroke is the union of closed pieces, all of one orientation, so that
// the non-zero rule joins them: a quadrilateral per segment of the figure
// flattened in user space (to the device tolerance under the matrix's
// largest scale), a join at each inner vertex (and at the first of a
// closed figure) by the join style - a miter within the limit, else a
// bevel; a round one a disc - and the caps of open figures (square: a half
// square past the end; round: a disc). A figure that draws nothing but a
// point has the caps' dot (square: aligned to the user axes). A dash
// pattern cuts each figure into open figures, the pattern starting again
// at each figure. A stroke of width 0 is a hairline: one device pixel,
// stroked in device space. Pieces wholly outside the band are skipped.
//
// Both read the record in place: it must outlive them and stay unchanged.
// Costs: linear in the record (and the dashes), per band.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "engine/gool/gool_graphics.h"
#include "engine/tool/tl_slice.h"
#include "engine/xgl/xgl_coverage.h"

namespace xgl {

using gool::pointf;
using gool::rectf;

// Flattened curves keep within this distance (device pixels) of the curve.
inline constexpr double flatten_tolerance = 0.1;
// The most line pieces one curve becomes.
inline constexpr int max_curve_pieces = 1024;

// A path record as the outlines read it.
struct path_view {
  tool::slice<uint8_t> verbs;  // xgl::path::verb values
  tool::slice<pointf> points;
  bool even_odd = false;
};

struct stroke_style {
  // In user units; 0 (or less) draws a hairline.
  double width = 1;
  cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
  cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
  double miter_limit = 4;
  // On, off, ... in user units (an even count, none negative, a total above
  // 0); empty: solid.
  std::vector<double> dashes;
  double dash_phase = 0;
};

// The largest factor by which the matrix stretches a length.
double largest_scale(const cairo_matrix_t& m);

class fill_outline : public outline {
 public:
  fill_outline(const path_view& p, const cairo_matrix_t& m) : _path(p), _m(m) {}
  void trace(coverage_band& band) const override;
  // The device rectangle holding every point of the record (control points
  // included); empty without points.
  rectf device_bounds() const;

 private:
  path_view _path;
  cairo_matrix_t _m;
};

class stroke_outline : public outline {
 public:
  stroke_outline(const path_view& p, const cairo_matrix_t& m, const stroke_style& s) : _path(p), _m(m), _style(s) {}
  void trace(coverage_band& band) const override;
  // The fill's bounds grown by what the stroke can reach past its points.
  rectf device_bounds() const;
  // How far (device pixels) the stroke reaches past the record's points.
  double reach() const;

 private:
  path_view _path;
  cairo_matrix_t _m;
  stroke_style _style;
};

// What converting the record over the area is likely to cost, in
// work_meter units, without converting it: each segment of its control
// polygon (in device pixels) the rows and columns it spans within the area
// (a curve's pieces as it will be flattened), a stroke's segments and joins
// their width too, and the area's cells once. An upper bound for a fill,
// near one for a stroke; linear in the record.
double conversion_cost(const path_view& p, const cairo_matrix_t& m, const stroke_style* stroke, const recti& area);

// The dashes the style cuts the record into (figures' lengths in user
// units over the pattern's, a curve's length estimated from its control
// points), counted in doubles so that no length overflows; 0 for a solid
// style. Linear in the record, whatever its curves.
double dash_count(const path_view& p, const stroke_style& s);
// The share of a dashed stroke's length the dashes cover (1 for a solid
// style).
double dash_duty(const stroke_style& s);

}  // namespace xgl
