// xgl::path: the vector back end's path. It keeps its own record of the
// figure - moves, lines, cubic curves and closes, with the fill rule - which
// the canvas hands to cairo for drawing, clipping and hit tests.
//
// Quadratic curves are stored as the cubic curves that draw them exactly;
// elliptic arcs become cubic curves of at most a quarter turn each. Bounds
// are those of every point of the record, control points included. A new
// path fills even-odd; reset makes it fill non-zero.
//
// Like the canvas paths it stands for, a line or curve on a path without
// figures starts at (0, 0), and a segment after a close starts a new figure
// at the closed figure's first point.
#pragma once

#include <cairo.h>

#include "engine/gool/gool_graphics.h"
#include "engine/tool/tl_array.h"

namespace xgl {

using gool::pointf;
using gool::rectf;
using gool::sizef;

class path : public gool::path {
 public:
  enum verb : uint8_t { MOVE, LINE, CUBIC, CLOSE };

  path() : _serial(next_serial()) { set_even_odd(true); }
  path(const path& o);

  // --- gool::path ---------------------------------------------------------------------------
  void reset() override;
  void begin_figure(pointf p, bool filled) override { move_to(p, false); }
  void move_to(pointf p, bool relative = false) override;
  void line_to(pointf p, bool relative = false) override;
  void quadratic_to(pointf end, pointf control, bool relative = false) override;
  void cubic_to(pointf end, pointf control1, pointf control2, bool relative = false) override;
  void add_arc(pointf center, sizef radii, float start, float sweep) override;
  void set_even_odd(bool even_odd) override {
    _even_odd = even_odd;
    ++_generation;
  }
  void close_figure() override;
  rectf bounds() const override;
  bool is_empty() const override { return _verbs.size() == 0; }
  pointf last_point() const override;
  void set_last_point(pointf p) override;
  bool is_inside(pointf p) const override;
  gool::tristate_v is_on_stroke(pointf p, float width) const override;
  tool::handle<gool::path> combine(int mode, gool::path* other) override;
  // The endpoint arc as conic segments (each drawn as the cubic that
  // matches the circular arc it maps), ending exactly at the end point.
  void arc_to(pointf end, sizef radii, float rotation, bool large_arc, bool sweep, bool relative = false) override;

  // --- the record ------------------------------------------------------------------------------
  bool even_odd() const { return _even_odd; }
  tool::slice<uint8_t> verbs() const { return _verbs; }
  tool::slice<pointf> points() const { return _points; }
  // The figure as cairo's current path (replacing it) in the context's
  // user space; the fill rule is set too.
  void emit(cairo_t* cr) const;
  // Who the record is: a number no other path of the process has, and one
  // that every change of the record moves on (what a kept raster of it is
  // keyed by).
  uint64_t serial() const { return _serial; }
  uint32_t generation() const { return _generation; }

 private:
  // Starts a figure at the last move point when the previous one was closed
  // (or at (0, 0) on an empty path).
  void inject_move();
  void add_cubic(pointf c1, pointf c2, pointf end);
  static uint64_t next_serial();

  const uint64_t _serial;
  uint32_t _generation = 0;
  tool::array<uint8_t> _verbs;
  tool::array<pointf> _points;
  pointf _move_point;  // where the current figure began
  bool _even_odd = true;
  bool _closed = false;  // the last verb closed a figure
};

}  // namespace xgl
