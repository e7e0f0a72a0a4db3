/*
 * Builds Direct2D path geometries from move, line, curve and arc calls, and answers hit tests,
 * bounds and combinations on them. Each drawing call first gets a sink and an open figure, through
 * open_sink and ensure_figure, then adds its segment and moves the current point. Queries go
 * through geometry(), which ends the figure and closes the sink, because Direct2D answers only for
 * a closed geometry. A segment added later makes open_sink copy the closed figures into a new
 * geometry. Polygons take a separate route, with a sink of their own that is opened and closed in
 * one call.
 */
#include "engine/d2d/d2d_path.h"

#include <cfloat>
#include <cmath>

namespace d2d {

namespace {

// The value the layer's arcs take angles in: degrees from radians.
constexpr float pi_f = 3.1415927f;

D2D1_POINT_2F to_d2d(pointf p) { return D2D1_POINT_2F{p.x, p.y}; }

pointf offset(pointf p, pointf by) { return pointf(p.x + by.x, p.y + by.y); }

// True means failure, the reverse of the check inside, so callers can write it as their early-exit
// condition.
bool report_failure(HRESULT hr) { return !TOOL_ASSERT(SUCCEEDED(hr)); }

}  // namespace

path::path(ID2D1Factory* factory) : _factory(factory) {}

path::~path() {
  _sink.reset();
  _geom.reset();
}

// The current point is left alone, so a segment added next without a move starts where the dropped
// path ended.
void path::reset() {
  _sink.reset();
  _geom.reset();
  _sealed = false;
  _in_figure = false;
  if (_factory) report_failure(_factory->CreatePathGeometry(&_geom));
}

void path::open_sink() {
  if (!_geom) reset();
  if (!_geom || _sink) return;
  if (!_sealed) {
    // Open also fails with the wrong-state answer when write_polygons has used the geometry, since
    // that leaves _sealed false.
    const HRESULT hr = _geom->Open(&_sink);
    if (SUCCEEDED(hr)) return;
    // A geometry opened before takes the copy route below.
    if (hr != D2DERR_WRONG_STATE) {
      report_failure(hr);
      return;
    }
  }
  com::asset<ID2D1PathGeometry> fresh;
  if (!_factory || report_failure(_factory->CreatePathGeometry(&fresh))) return;
  com::asset<ID2D1GeometrySink> sink;
  if (report_failure(fresh->Open(&sink))) return;
  UINT32 figures = 0;
  // Stream replays the old figures into the new sink. It can do so because a geometry that reaches
  // this point has already been closed.
  if (SUCCEEDED(_geom->GetFigureCount(&figures)) && figures > 0 && report_failure(_geom->Stream(sink.get()))) {
    // The path keeps its old geometry; the fresh one is dropped unsealed.
    return;
  }
  // The members change only once every step has succeeded, so a failure above leaves the path with
  // its earlier figures.
  _geom = fresh.get();
  _sink = sink.get();
  _sealed = false;
}

void path::begin_figure(pointf p, bool filled) {
  open_sink();
  if (!_sink) return;
  // Direct2D wants each figure ended before the next begins.
  if (_in_figure) _sink->EndFigure(D2D1_FIGURE_END_OPEN);
  _sealed = false;
  _in_figure = true;
  _last_point = p;
  _sink->BeginFigure(to_d2d(p), filled ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
}

void path::move_to(pointf p, bool relative) {
  open_sink();
  _last_point = relative ? offset(_last_point, p) : p;
  path::begin_figure(_last_point, true);
}

void path::ensure_figure() {
  if (!_in_figure) begin_figure(_last_point, true);
}

void path::line_to(pointf p, bool relative) {
  ensure_figure();
  // The offset is taken before the current point moves: from (10, 10), a relative (5, 0) ends at
  // (15, 10).
  if (relative) p = offset(_last_point, p);
  _last_point = p;
  if (_sink) _sink->AddLine(to_d2d(p));
}

void path::quadratic_to(pointf end, pointf control, bool relative) {
  ensure_figure();
  // Control and end are both relative to the point before the segment, not to each other, so
  // _last_point must not change until both are converted.
  if (relative) {
    end = offset(_last_point, end);
    control = offset(_last_point, control);
  }
  _last_point = end;
  if (_sink) _sink->AddQuadraticBezier(D2D1_QUADRATIC_BEZIER_SEGMENT{to_d2d(control), to_d2d(end)});
}

void path::cubic_to(pointf end, pointf control1, pointf control2, bool relative) {
  ensure_figure();
  if (relative) {
    end = offset(_last_point, end);
    control1 = offset(_last_point, control1);
    control2 = offset(_last_point, control2);
  }
  _last_point = end;
  if (_sink) _sink->AddBezier(D2D1_BEZIER_SEGMENT{to_d2d(control1), to_d2d(control2), to_d2d(end)});
}

void path::add_arc_segment(pointf end, sizef radii, float rotation_degrees, bool clockwise, bool large) {
  ensure_figure();
  _last_point = end;
  if (!_sink) return;
  _sink->AddArc(D2D1_ARC_SEGMENT{to_d2d(end), D2D1_SIZE_F{radii.x, radii.y}, rotation_degrees,
                                 clockwise ? D2D1_SWEEP_DIRECTION_CLOCKWISE : D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE,
                                 large ? D2D1_ARC_SIZE_LARGE : D2D1_ARC_SIZE_SMALL});
}

// Angles are in radians. Only the end point is computed; the arc leaves from the current point, so
// the caller must already be at the start angle's point for the centre to come out right. With
// centre (0, 0), radii 10, start 0 and a sweep of a quarter turn, the end is (0, 10), reached
// clockwise by the small arc.
void path::add_arc(pointf center, sizef radii, float start, float sweep) {
  const pointf end(center.x + radii.x * std::cos(start + sweep), center.y + radii.y * std::sin(start + sweep));
  // More than a half turn either way is the large arc.
  add_arc_segment(end, radii, 0, sweep > 0, std::fabs(sweep) > pi_f);
}

void path::arc_to(pointf end, sizef radii, float rotation, bool large_arc, bool sweep, bool relative) {
  if (relative) end = offset(_last_point, end);
  // The rotation arrives in radians and Direct2D takes degrees: half of pi becomes 90.
  add_arc_segment(end, radii, rotation * 180 / pi_f, sweep, large_arc);
}

void path::set_even_odd(bool even_odd) {
  open_sink();
  if (_sink) _sink->SetFillMode(even_odd ? D2D1_FILL_MODE_ALTERNATE : D2D1_FILL_MODE_WINDING);
}

// The current point stays at the last segment's end rather than returning to the figure's start,
// so a line added next begins a new figure there.
void path::close_figure() {
  if (!_in_figure) return;
  if (_sink) _sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  _in_figure = false;
}

void path::seal() {
  if (_sealed) return;
  if (_sink) {
    // Close fails while a figure is still open, so the figure is ended first.
    if (_in_figure) _sink->EndFigure(D2D1_FIGURE_END_OPEN);
    _sink->Close();
    _sink.reset();
  }
  // Set even without a sink, which is how a combined result or a written polygon becomes sealed.
  _sealed = true;
  _in_figure = false;
}

ID2D1PathGeometry* path::geometry() {
  seal();
  return _geom.get();
}

// Neither _sink nor _in_figure is touched, so is_empty stays true afterwards. An empty first ring
// writes nothing, whatever the second holds.
void path::write_polygons(tool::slice<pointf> first, tool::slice<pointf> second, bool two, bool even_odd) {
  if (!_geom && _factory) report_failure(_factory->CreatePathGeometry(&_geom));
  if (!_geom || !first.length) return;
  com::asset<ID2D1GeometrySink> sink;
  if (report_failure(_geom->Open(&sink))) return;
  sink->SetFillMode(even_odd ? D2D1_FILL_MODE_ALTERNATE : D2D1_FILL_MODE_WINDING);
  auto figure = [&](tool::slice<pointf> pts, pointf start) {
    sink->BeginFigure(to_d2d(start), D2D1_FIGURE_BEGIN_FILLED);
    // Point 0 began the figure, so a triangle adds two lines and the closed end draws the third
    // side.
    for (uint32_t i = 1; i < pts.length; ++i) sink->AddLine(to_d2d(pts.start[i]));
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  };
  figure(first, first.start[0]);
  // An empty inner ring is the single point (0, 0).
  if (two) figure(second, second.length ? second.start[0] : pointf(0, 0));
  report_failure(sink->Close());
}

void path::add_polygon(tool::slice<pointf> points, bool even_odd) { write_polygons(points, {}, false, even_odd); }

void path::add_polygons(tool::slice<pointf> outer, tool::slice<pointf> inner) {
  // With even-odd filling the inner ring is a hole whichever way its points run.
  write_polygons(outer, inner, true, true);
}

bool path::is_inside(pointf p) const {
  // Asking seals the path, which changes members, hence the cast in a const method.
  ID2D1PathGeometry* g = const_cast<path*>(this)->geometry();
  if (!g) return false;
  BOOL in = FALSE;
  if (FAILED(g->FillContainsPoint(to_d2d(p), nullptr, 0.25f, &in))) return false;
  return in != FALSE;
}

gool::tristate_v path::is_on_stroke(pointf p, float width) const {
  ID2D1PathGeometry* g = const_cast<path*>(this)->geometry();
  if (!g) return gool::tristate_v();
  BOOL on = FALSE;
  if (FAILED(g->StrokeContainsPoint(to_d2d(p), width, nullptr, nullptr, 0.25f, &on))) return gool::tristate_v();
  return gool::tristate_v(on ? 1 : 0);
}

rectf path::bounds() const {
  ID2D1PathGeometry* g = const_cast<path*>(this)->geometry();
  D2D1_RECT_F r{};
  // Direct2D reports empty bounds as a rectangle whose left lies beyond its right.
  if (!g || FAILED(g->GetBounds(nullptr, &r)) || r.left > r.right || r.top > r.bottom) return rectf();
  return rectf(r.left, r.top, r.right, r.bottom);
}

tool::handle<gool::path> path::combine(int mode, gool::path* other) {
  path* o = dynamic_cast<path*>(other);
  // Both operands are sealed here, so combining ends any figure still open on either path.
  ID2D1PathGeometry* mine = geometry();
  ID2D1PathGeometry* theirs = o ? o->geometry() : nullptr;
  if (!mine || !theirs || !_factory) return nullptr;
  com::asset<ID2D1PathGeometry> result;
  if (FAILED(_factory->CreatePathGeometry(&result))) return nullptr;
  com::asset<ID2D1GeometrySink> sink;
  if (FAILED(result->Open(&sink))) return nullptr;
  if (FAILED(mine->CombineWithGeometry(theirs, D2D1_COMBINE_MODE(mode), nullptr, 0, sink.get()))) return nullptr;
  sink->Close();
  tool::handle<path> out = new path(_factory.get());
  out->_geom = result.get();
  out->seal();
  return tool::handle<gool::path>(out.ptr());
}

}  // namespace d2d
