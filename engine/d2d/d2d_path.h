// d2d::path: the engine's path over one Direct2D path geometry, written
// through its sink while figures are added and sealed (the sink closed)
// before the geometry is drawn or asked anything.
//
// States: new (no geometry), writable (sink open), in a figure, sealed (no
// sink). Every query and `geometry` seals first. A path geometry can be
// opened for writing once only, so a segment added to a sealed path moves
// the sealed figures and fill mode into a fresh geometry and goes on from
// `last_point`: drawing a path and adding to it afterwards keeps what it
// had.
//
// - A segment with no figure open begins a filled one at `last_point`
//   ((0, 0) on a new path); so do the arcs, which otherwise need a figure
//   the caller began.
// - `begin_figure` (and every move) leaves an open figure open; only
//   `close_figure` closes one.
// - `is_empty` is true while no figure is open, sealed figures or not.
// - `add_polygon` and `add_polygons` write the whole geometry at once and
//   serve a fresh path only: on a path written before, nothing is added.
// - `reset` drops the geometry and the open sink with it, so what is added
//   next goes to the fresh geometry.
// - Fill rule: even-odd on a new path; `set_even_odd` holds for the whole
//   geometry, whenever it is called.
// - `combine` modes are 0 union, 1 intersect, 2 xor, 3 exclude (this minus
//   the other); it answers null for another value, for an operand without
//   a geometry, for a path of another back end, and on any failure. Curves
//   come back as lines within the flattening tolerance of 0.25.
// - `bounds` is the zero rectangle when the path has no figures or the
//   query fails; `is_on_stroke` is undefined when the test fails.
//
// Failures of the layer's calls are reported with the check "SUCCEEDED(hr)"
// and the operation goes on where it can (a path without a sink adds
// nothing). A path is used by one thread (the UI thread); it has no locks.
#pragma once

#include "engine/gool/gool_graphics.h"
#include "engine/tool/tl_com.h"
#include "platform/d2d/pl_d2d.h"

namespace d2d {

using gool::pointf;
using gool::rectf;
using gool::sizef;

class path : public gool::path {
 public:
  // Geometries come from this factory (the application's).
  explicit path(ID2D1Factory* factory);
  ~path() override;

  void reset() override;
  void seal() override;
  void begin_figure(pointf p, bool filled) override;
  void move_to(pointf p, bool relative = false) override;
  void line_to(pointf p, bool relative = false) override;
  void quadratic_to(pointf end, pointf control, bool relative = false) override;
  void cubic_to(pointf end, pointf control1, pointf control2, bool relative = false) override;
  void add_arc(pointf center, sizef radii, float start, float sweep) override;
  void set_even_odd(bool even_odd) override;
  void close_figure() override;
  rectf bounds() const override;
  bool is_empty() const override { return !_in_figure; }
  pointf last_point() const override { return _last_point; }
  void set_last_point(pointf p) override { _last_point = p; }
  bool is_inside(pointf p) const override;
  gool::tristate_v is_on_stroke(pointf p, float width) const override;
  tool::handle<gool::path> combine(int mode, gool::path* other) override;
  void arc_to(pointf end, sizef radii, float rotation, bool large_arc, bool sweep, bool relative = false) override;
  void add_polygon(tool::slice<pointf> points, bool even_odd = false) override;
  void add_polygons(tool::slice<pointf> outer, tool::slice<pointf> inner) override;

  // Seals the path and answers its geometry (no added reference; null when
  // the path never had one).
  ID2D1PathGeometry* geometry();
  bool sealed() const { return _sealed; }

 private:
  // Makes sure a sink is open (see the header's states).
  void open_sink();
  // Without a figure open, one begins at the current point.
  void ensure_figure();
  void add_arc_segment(pointf end, sizef radii, float rotation_degrees, bool clockwise, bool large);
  // Writes the polygons with the fill mode into the fresh geometry.
  void write_polygons(tool::slice<pointf> first, tool::slice<pointf> second, bool two, bool even_odd);

  com::asset<ID2D1Factory> _factory;
  bool _sealed = false;
  bool _in_figure = false;
  pointf _last_point;
  com::asset<ID2D1PathGeometry> _geom;
  com::asset<ID2D1GeometrySink> _sink;
};

}  // namespace d2d
