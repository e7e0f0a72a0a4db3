// The queries every geometry answers from its figures, the figures as a
// cairo path, and the geometries of fixed shapes: rectangles, rounded
// rectangles, ellipses, groups and transformed geometries.
#include "platform/d2d/pl_d2d_geometry.h"

#include <cairo.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "platform/d2d/pl_d2d_geometry_combine.h"
#include "platform/d2d/pl_d2d_geometry_object.h"
#include "platform/d2d/pl_d2d_geometry_stroke.h"

namespace platform::d2d {

// Answers geometry queries by bringing each shape into one form, a figure_set of lines, arcs and
// curves. A query asks figures() for that set, passing a scratch set to fill when the geometry
// stores none, and turns a null answer into D2DERR_WRONG_STATE. The figures are then flattened or
// widened into polygons, or walked segment by segment by a figure_walk that writes to cairo, to a
// sink or to a new figure_set. Groups and transformed geometries build their figures from their
// sources at each call, so nested ones recurse.
affine to_affine(const D2D1_MATRIX_3X2_F* m) {
  if (!m) return affine{};
  return affine{m->_11, m->_12, m->_21, m->_22, m->_31, m->_32};
}

namespace {

// Zero, negative, NaN and infinite tolerances all fall back to the default, so the flattening code
// gets a positive finite number.
double tolerance_of(FLOAT t) { return t > 0 && std::isfinite(t) ? double(t) : default_flattening_tolerance; }

fill_rule rule_of(D2D1_FILL_MODE m) { return m == D2D1_FILL_MODE_WINDING ? fill_rule::NON_ZERO : fill_rule::EVEN_ODD; }

// A 1 x 1 context for the stroke hit test, one per thread.
cairo_t* scratch_context() {
  // Lives until its thread ends, so no lock is needed. One pixel is enough, as cairo_in_stroke
  // looks at the path and ignores the size of the surface.
  struct holder {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    ~holder() {
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
    }
  };
  thread_local holder h;
  return h.cr;
}

// The figures into a cairo path, in the figures' own space. For stroking,
// an unstroked segment becomes a move; a closed figure with such a gap
// closes with a line back to its start, since cairo would close to the
// move instead.
struct cairo_walk : figure_walk {
  cairo_t* cr;
  bool stroke;
  uint32_t flags = 0;  // of the segment being walked
  // Stays true from the first unstroked segment to the end of the figure, since by then the cairo
  // path has been broken into pieces.
  bool gap = false;
  dpoint start;
  cairo_walk(cairo_t* c, bool s) : cr(c), stroke(s) {}
  // Fills ignore the flag: an unstroked edge still bounds the area, so the path must not break
  // there.
  bool unstroked() const { return stroke && (flags & D2D1_PATH_SEGMENT_FORCE_UNSTROKED); }
  void begin(dpoint p, const figure&) override {
    flags = 0;
    gap = false;
    start = p;
    cairo_move_to(cr, p.x, p.y);
  }
  void segment_start(const segment& s) override {
    flags = s.flags;
    gap = gap || unstroked();
  }
  void line(dpoint to) override {
    if (unstroked())
      cairo_move_to(cr, to.x, to.y);
    else
      cairo_line_to(cr, to.x, to.y);
  }
  void cubic(dpoint c1, dpoint c2, dpoint to) override {
    if (unstroked())
      cairo_move_to(cr, to.x, to.y);
    else
      cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, to.x, to.y);
  }
  void end(const figure& f) override {
    if (!f.closed) return;
    // For a closed square A B C D with B to C unstroked, the path is A to B, a move to C, then C
    // to D. Closing in cairo would run from D to C; the explicit line runs from D to A.
    if (gap)
      cairo_line_to(cr, start.x, start.y);
    else
      cairo_close_path(cr);
  }
};

void write_figure_start(ID2D1SimplifiedGeometrySink* sink, dpoint p, bool filled) {
  sink->BeginFigure(to_point2f(p), filled ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
}

// Lines and cubics (or lines only) into a simplified sink, with the
// segments' flags.
struct sink_walk : figure_walk {
  ID2D1SimplifiedGeometrySink* sink;
  bool lines_only;
  double tolerance;
  // Where the last segment ended. A cubic is passed without its first point, which flattening
  // needs.
  dpoint at;
  // Kept between cubics so that its memory is used again.
  polygon scratch;
  // What the sink was last told. The sink's flags last from one figure to the next, so begin()
  // must not reset this, unlike in cairo_walk.
  uint32_t flags = 0;
  sink_walk(ID2D1SimplifiedGeometrySink* s, bool lines, double tol) : sink(s), lines_only(lines), tolerance(tol) {}
  void begin(dpoint start, const figure& f) override {
    write_figure_start(sink, start, f.filled);
    at = start;
  }
  void segment_start(const segment& s) override {
    if (s.flags == flags) return;
    flags = s.flags;
    sink->SetSegmentFlags(D2D1_PATH_SEGMENT(flags));
  }
  void line(dpoint to) override {
    const D2D1_POINT_2F p = to_point2f(to);
    sink->AddLines(&p, 1);
    at = to;
  }
  void cubic(dpoint c1, dpoint c2, dpoint to) override {
    if (lines_only) {
      scratch.clear();
      flatten_cubic({at, c1, c2, to}, tolerance, scratch);
      std::vector<D2D1_POINT_2F> pts;
      for (const dpoint& q : scratch) pts.push_back(to_point2f(q));
      sink->AddLines(pts.data(), UINT32(pts.size()));
    } else {
      const D2D1_BEZIER_SEGMENT b{to_point2f(c1), to_point2f(c2), to_point2f(to)};
      sink->AddBeziers(&b, 1);
    }
    at = to;
  }
  void end(const figure& f) override { sink->EndFigure(f.closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN); }
};

// The absolute value is taken of the sum, not of each polygon, so a hole that winds against its
// outer outline is subtracted: a square of area 100 with an opposite hole of 25 gives 75.
double total_area(const std::vector<polygon>& ps) {
  double a = 0;
  for (const polygon& p : ps) a += signed_area(p);
  return std::fabs(a);
}

}  // namespace

// The geometry keeps its factory alive until the destructor runs. A null factory is tolerated
// here, in the destructor and in get_factory.
geometry_core::geometry_core(ID2D1Factory* factory) : _factory(factory) {
  if (_factory) _factory->AddRef();
}

geometry_core::~geometry_core() {
  if (_factory) _factory->Release();
}

// The way from a public interface to the figures. Null for a null pointer and for an object that
// is no geometry_core, which callers use as their argument check.
const geometry_core* core_of(ID2D1Geometry* g) { return g ? dynamic_cast<const geometry_core*>(g) : nullptr; }

// The caller receives a reference of its own and has to release it.
void geometry_core::get_factory(ID2D1Factory** out) const {
  if (!out) return;
  *out = _factory;
  if (_factory) _factory->AddRef();
}

HRESULT geometry_core::get_bounds(const D2D1_MATRIX_3X2_F* world, D2D1_RECT_F* bounds) const {
  if (!bounds) return E_INVALIDARG;
  // figures() may return a pointer to this very set, so it has to live as long as f is used. The
  // other queries follow the same pattern.
  figure_set scratch;
  const figure_set* f = figures(scratch);
  if (!f) return D2DERR_WRONG_STATE;
  double l, t, r, b;
  // False means there is nothing to bound. The call still succeeds, with an inverted rectangle
  // whose left exceeds its right, so that a union by minimum and maximum is unaffected by it.
  if (!tight_bounds(*f, to_affine(world), l, t, r, b)) {
    *bounds = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    return S_OK;
  }
  *bounds = {FLOAT(l), FLOAT(t), FLOAT(r), FLOAT(b)};
  return S_OK;
}

// The outline is flattened after the world transform, so point and tolerance are both in world
// units: under a scale of 10, a tolerance of 0.25 is 0.025 units of the geometry.
HRESULT geometry_core::fill_contains_point(D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F* world, FLOAT tolerance,
                                           BOOL* contains) const {
  if (!contains) return E_INVALIDARG;
  *contains = FALSE;
  figure_set scratch;
  const figure_set* f = figures(scratch);
  if (!f) return D2DERR_WRONG_STATE;
  const std::vector<polygon> polys = flatten(*f, to_affine(world), tolerance_of(tolerance));
  *contains = polygons_contain(polys, f->rule, to_dpoint(point)) ? TRUE : FALSE;
  return S_OK;
}

// The path is given in the geometry's own space with the world matrix set on the context, and the
// world-space point is carried back into that space for the test.
HRESULT geometry_core::stroke_contains_point(D2D1_POINT_2F point, FLOAT width, ID2D1StrokeStyle* style,
                                             const D2D1_MATRIX_3X2_F* world, FLOAT tolerance, BOOL* contains) const {
  if (!contains) return E_INVALIDARG;
  *contains = FALSE;
  figure_set scratch;
  const figure_set* f = figures(scratch);
  if (!f) return D2DERR_WRONG_STATE;
  const affine m = to_affine(world);
  cairo_matrix_t cm;
  // This matrix serves only to try the inversion. Setting a singular one would leave the context
  // in a lasting error state, and later tests on this thread use the same context.
  cairo_matrix_init(&cm, m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
  // A transform that folds the plane flat strokes nothing anyone can hit.
  if (cairo_matrix_invert(&cm) != CAIRO_STATUS_SUCCESS) return S_OK;
  cairo_t* cr = scratch_context();
  cairo_save(cr);
  // The trial inversion overwrote cm, so it is built again.
  cairo_matrix_init(&cm, m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
  cairo_set_matrix(cr, &cm);
  cairo_set_tolerance(cr, tolerance_of(tolerance));
  cairo_new_path(cr);
  cairo_walk w(cr, true);
  walk_figures(*f, affine{}, true, w);
  set_stroke(cr, width, style);
  double x = point.x, y = point.y;
  // cairo_in_stroke takes user-space coordinates: under a scale of 2 the world point (10, 6)
  // becomes (5, 3).
  cairo_device_to_user(cr, &x, &y);
  *contains = cairo_in_stroke(cr, x, y) ? TRUE : FALSE;
  // The path is not part of what cairo_save keeps, so cairo_restore would leave it for the next
  // test; it is emptied by hand.
  cairo_new_path(cr);
  cairo_restore(cr);
  return S_OK;
}

// Only the other geometry is transformed, so the result is in this geometry's space. Both are
// flattened to the same tolerance, and curves therefore come out as lines.
HRESULT geometry_core::combine_with_geometry(ID2D1Geometry* other, D2D1_COMBINE_MODE mode,
                                             const D2D1_MATRIX_3X2_F* other_transform, FLOAT tolerance,
                                             ID2D1SimplifiedGeometrySink* sink) const {
  const geometry_core* o = core_of(other);
  if (!o || !sink || mode < D2D1_COMBINE_MODE_UNION || mode > D2D1_COMBINE_MODE_EXCLUDE) return E_INVALIDARG;
  figure_set scratch_a, scratch_b;
  const figure_set* fa = figures(scratch_a);
  const figure_set* fb = o->figures(scratch_b);
  if (!fa || !fb) return D2DERR_WRONG_STATE;
  const double tol = tolerance_of(tolerance);
  const std::vector<polygon> a = flatten(*fa, affine{}, tol);
  const std::vector<polygon> b = flatten(*fb, to_affine(other_transform), tol);
  // UNION is what remains after the other three; the range check above lets no further value get
  // here.
  const combine_op op = mode == D2D1_COMBINE_MODE_INTERSECT ? combine_op::INTERSECT
                        : mode == D2D1_COMBINE_MODE_XOR     ? combine_op::XOR
                        : mode == D2D1_COMBINE_MODE_EXCLUDE ? combine_op::EXCLUDE
                                                            : combine_op::UNION;
  // Each operand goes in with its own fill rule, while the result is always written for winding
  // fill.
  write_polygons(combine_areas({&a, fa->rule}, {&b, fb->rule}, op), D2D1_FILL_MODE_WINDING, sink);
  return S_OK;
}

// Writes each polygon as a closed, filled figure: the first point begins it, the rest go out as
// one batch of lines and closing supplies the last edge. A square is thus a start and three lines.
// The sink is not closed, so that is left to the caller.
void write_polygons(const std::vector<polygon>& polys, D2D1_FILL_MODE mode, ID2D1SimplifiedGeometrySink* sink) {
  sink->SetFillMode(mode);
  std::vector<D2D1_POINT_2F> pts;
  for (const polygon& p : polys) {
    if (p.empty()) continue;
    write_figure_start(sink, p[0], true);
    pts.clear();
    for (size_t i = 1; i < p.size(); ++i) pts.push_back(to_point2f(p[i]));
    // A polygon of one point has no lines to add; its figure is begun and ended all the same.
    if (!pts.empty()) sink->AddLines(pts.data(), UINT32(pts.size()));
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  }
}

// Uniting with an empty area leaves the covered area as it is but sends the figures through
// combine_areas, which takes the source's fill rule into account. The result can then be written
// for winding fill whatever that rule was.
HRESULT geometry_core::outline(const D2D1_MATRIX_3X2_F* world, FLOAT tolerance,
                               ID2D1SimplifiedGeometrySink* sink) const {
  if (!sink) return E_INVALIDARG;
  figure_set scratch;
  const figure_set* f = figures(scratch);
  if (!f) return D2DERR_WRONG_STATE;
  const std::vector<polygon> a = flatten(*f, to_affine(world), tolerance_of(tolerance));
  const std::vector<polygon> none;
  write_polygons(combine_areas({&a, f->rule}, {&none, fill_rule::NON_ZERO}, combine_op::UNION), D2D1_FILL_MODE_WINDING,
                 sink);
  return S_OK;
}

// Keeps the figures and their fill rule, overlaps included, and only reduces the segments to lines
// and cubics, or to lines alone.
HRESULT geometry_core::simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION option, const D2D1_MATRIX_3X2_F* world,
                                FLOAT tolerance, ID2D1SimplifiedGeometrySink* sink) const {
  if (!sink) return E_INVALIDARG;
  figure_set scratch;
  const figure_set* f = figures(scratch);
  if (!f) return D2DERR_WRONG_STATE;
  // A sink takes its fill mode before the first figure begins, so this has to come ahead of the
  // walk.
  sink->SetFillMode(f->rule == fill_rule::NON_ZERO ? D2D1_FILL_MODE_WINDING : D2D1_FILL_MODE_ALTERNATE);
  sink_walk w(sink, option == D2D1_GEOMETRY_SIMPLIFICATION_OPTION_LINES, tolerance_of(tolerance));
  walk_figures(*f, to_affine(world), true, w);
  // The walk leaves the last segment's flags in force. Resetting them keeps figures that the
  // caller adds to the same sink from inheriting them.
  if (w.flags) sink->SetSegmentFlags(D2D1_PATH_SEGMENT_NONE);
  return S_OK;
}

// Measures the shared area and what each geometry has alone, then tests them in a fixed order. Two
// equal shapes leave nothing on either side and so report IS_CONTAINED, which is tested before
// CONTAINS.
HRESULT geometry_core::compare_with_geometry(ID2D1Geometry* other, const D2D1_MATRIX_3X2_F* other_transform,
                                             FLOAT tolerance, D2D1_GEOMETRY_RELATION* relation) const {
  const geometry_core* o = core_of(other);
  if (!o || !relation) return E_INVALIDARG;
  *relation = D2D1_GEOMETRY_RELATION_UNKNOWN;
  figure_set scratch_a, scratch_b;
  const figure_set* fa = figures(scratch_a);
  const figure_set* fb = o->figures(scratch_b);
  if (!fa || !fb) return D2DERR_WRONG_STATE;
  const double tol = tolerance_of(tolerance);
  const std::vector<polygon> a = flatten(*fa, affine{}, tol);
  const std::vector<polygon> b = flatten(*fb, to_affine(other_transform), tol);
  const filled_area ea{&a, fa->rule}, eb{&b, fb->rule};
  // Areas smaller than a tolerance-wide sliver along the outlines count as
  // nothing: they are what flattening leaves between two outlines that meet.
  const double both = total_area(combine_areas(ea, eb, combine_op::INTERSECT));
  const double a_only = total_area(combine_areas(ea, eb, combine_op::EXCLUDE));
  // EXCLUDE keeps the first operand less the second, so the operands are swapped to get the other
  // geometry's share.
  const double b_only = total_area(combine_areas(eb, ea, combine_op::EXCLUDE));
  // One millionth of the whole area, but at least 1e-6: two separate squares of 1000 by 1000 cover
  // 2,000,000 together, which makes the limit 2.
  const double nothing = 1e-6 * std::max(1.0, both + a_only + b_only);
  if (both <= nothing)
    *relation = D2D1_GEOMETRY_RELATION_DISJOINT;
  else if (a_only <= nothing)
    *relation = D2D1_GEOMETRY_RELATION_IS_CONTAINED;
  else if (b_only <= nothing)
    *relation = D2D1_GEOMETRY_RELATION_CONTAINS;
  else
    *relation = D2D1_GEOMETRY_RELATION_OVERLAP;
  return S_OK;
}

HRESULT geometry_core::widen(FLOAT width, ID2D1StrokeStyle* style, const D2D1_MATRIX_3X2_F* world, FLOAT tolerance,
                             ID2D1SimplifiedGeometrySink* sink) const {
  if (!sink) return E_INVALIDARG;
  figure_set scratch;
  const figure_set* f = figures(scratch);
  if (!f) return D2DERR_WRONG_STATE;
  write_polygons(widened(*f, width, style, to_affine(world), tolerance_of(tolerance)), D2D1_FILL_MODE_WINDING, sink);
  return S_OK;
}

// Uses the same polygons as widen(), so the two agree for the same arguments.
HRESULT geometry_core::get_widened_bounds(FLOAT width, ID2D1StrokeStyle* style, const D2D1_MATRIX_3X2_F* world,
                                          FLOAT tolerance, D2D1_RECT_F* bounds) const {
  if (!bounds) return E_INVALIDARG;
  figure_set scratch;
  const figure_set* f = figures(scratch);
  if (!f) return D2DERR_WRONG_STATE;
  const std::vector<polygon> area = widened(*f, width, style, to_affine(world), tolerance_of(tolerance));
  bool any = false;
  double l = 0, t = 0, r = 0, b = 0;
  for (const polygon& p : area)
    for (const dpoint& q : p) {
      // The first point seeds all four bounds. Starting from the zeros would pull the origin in,
      // and an area from 10 to 20 would be reported as 0 to 20.
      if (!any) {
        l = r = q.x;
        t = b = q.y;
        any = true;
      }
      l = std::min(l, q.x);
      r = std::max(r, q.x);
      t = std::min(t, q.y);
      b = std::max(b, q.y);
    }
  *bounds =
      any ? D2D1_RECT_F{FLOAT(l), FLOAT(t), FLOAT(r), FLOAT(b)} : D2D1_RECT_F{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  return S_OK;
}

// Adds to the path cr already has and neither clears, fills nor strokes it. When it returns false
// nothing was added. For a fill it also sets the fill rule of cr, which stays set afterwards; for
// a stroke the rule is left alone.
bool append_geometry(ID2D1Geometry* geometry, cairo_t* cr, geometry_use use) {
  const geometry_core* g = core_of(geometry);
  if (!g || !cr) return false;
  figure_set scratch;
  const figure_set* f = g->figures(scratch);
  if (!f) return false;
  const bool stroke = use == geometry_use::stroke;
  if (!stroke)
    cairo_set_fill_rule(cr, f->rule == fill_rule::NON_ZERO ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_walk w(cr, stroke);
  walk_figures(*f, affine{}, stroke, w);
  return true;
}

// --- fixed shapes ---------------------------------------------------------------------------------------

namespace {

segment line_seg(double x, double y) { return line_segment({x, y}); }

// A quarter of an ellipse ending at (x, y). The start is not stored, so the segment before must
// end exactly where this arc begins.
segment quarter(double x, double y, double rx, double ry) {
  return arc_segment({x, y}, arc_form{rx, ry, 0, true, false});
}

// Three lines are enough, as closing supplies the fourth edge. The corners are used as given, so a
// rectangle with right less than left runs the other way round.
figure_set rect_figures(const D2D1_RECT_F& r) {
  figure f;
  f.start = {r.left, r.top};
  f.closed = true;
  f.segments = {line_seg(r.right, r.top), line_seg(r.right, r.bottom), line_seg(r.left, r.bottom)};
  figure_set s;
  s.figures.push_back(std::move(f));
  return s;
}

// Clockwise from the top edge's left end; radii beyond half a side are cut
// to it.
figure_set rounded_figures(const D2D1_ROUNDED_RECT& rr) {
  const D2D1_RECT_F& r = rr.rect;
  const double w = std::fabs(double(r.right) - r.left), h = std::fabs(double(r.bottom) - r.top);
  // A rectangle of 100 by 40 with radii 30 and 30 gets rx = 30 and ry = 20. The arcs on the left
  // and right then meet, and the straight pieces between them have length zero.
  const double rx = std::min(std::fabs(double(rr.radiusX)), w / 2), ry = std::min(std::fabs(double(rr.radiusY)), h / 2);
  // Without a radius in one direction there is no arc to draw and the corners are square. The
  // negated comparisons bring a NaN radius here too.
  if (!(rx > 0) || !(ry > 0)) return rect_figures(r);
  const double l = std::min(r.left, r.right), t = std::min(r.top, r.bottom);
  const double rt = l + w, b = t + h;
  figure f;
  f.start = {l + rx, t};
  f.closed = true;
  // Each piece starts where the one before ends, and the last arc ends at the start point, so
  // closing adds no further edge.
  f.segments = {line_seg(rt - rx, t), quarter(rt, t + ry, rx, ry), line_seg(rt, b - ry), quarter(rt - rx, b, rx, ry),
                line_seg(l + rx, b),  quarter(l, b - ry, rx, ry),  line_seg(l, t + ry),  quarter(l + rx, t, rx, ry)};
  figure_set s;
  s.figures.push_back(std::move(f));
  return s;
}

// Four quarter arcs clockwise from the rightmost point.
figure_set ellipse_figures(const D2D1_ELLIPSE& e) {
  const double cx = e.point.x, cy = e.point.y, rx = std::fabs(double(e.radiusX)), ry = std::fabs(double(e.radiusY));
  figure f;
  f.start = {cx + rx, cy};
  f.closed = true;
  // Centre (10, 10) with radii 4 and 3 runs from (14, 10) through (10, 13), (6, 10) and (10, 7)
  // back to (14, 10), which is clockwise with y pointing down.
  if (rx > 0 && ry > 0)
    f.segments = {quarter(cx, cy + ry, rx, ry), quarter(cx - rx, cy, rx, ry), quarter(cx, cy - ry, rx, ry),
                  quarter(cx + rx, cy, rx, ry)};
  else
    f.segments = {line_seg(cx - rx, cy - ry)};  // flat: a line there and back
  figure_set s;
  s.figures.push_back(std::move(f));
  return s;
}

// A shape fixed at creation: its description and the figures made of it.
template <class I, class D, figure_set (*make_figures)(const D&)> class fixed_geometry : public geometry_object<I> {
 public:
  fixed_geometry(ID2D1Factory* f, const D& d) : geometry_object<I>(f), _desc(d), _figures(make_figures(d)) {}
  // The stored set is built once and not changed later, so the pointer holds for as long as the
  // geometry lives and the scratch set stays unused.
  const figure_set* figures(figure_set&) const override { return &_figures; }

 protected:
  // Returns the description as it was given, even where the figures use cut radii or dropped
  // signs.
  void get(D* out) const {
    if (out) *out = _desc;
  }

 private:
  D _desc;
  figure_set _figures;
};

class rectangle_geometry final : public fixed_geometry<ID2D1RectangleGeometry, D2D1_RECT_F, rect_figures> {
 public:
  using fixed_geometry::fixed_geometry;
  void GetRect(D2D1_RECT_F* rect) override { get(rect); }
};

class rounded_rectangle_geometry final
    : public fixed_geometry<ID2D1RoundedRectangleGeometry, D2D1_ROUNDED_RECT, rounded_figures> {
 public:
  using fixed_geometry::fixed_geometry;
  void GetRoundedRect(D2D1_ROUNDED_RECT* rect) override { get(rect); }
};

class ellipse_geometry final : public fixed_geometry<ID2D1EllipseGeometry, D2D1_ELLIPSE, ellipse_figures> {
 public:
  using fixed_geometry::fixed_geometry;
  void GetEllipse(D2D1_ELLIPSE* ellipse) override { get(ellipse); }
};

// Holds its sources; their figures are read when asked, since a source
// path may be sealed after the group was made.
class geometry_group final : public geometry_object<ID2D1GeometryGroup> {
 public:
  geometry_group(ID2D1Factory* f, D2D1_FILL_MODE mode) : geometry_object(f), _mode(mode) {}
  ~geometry_group() override {
    for (ID2D1Geometry* g : _sources) g->Release();
  }
  // Takes a reference that the destructor gives back. The geometry must have a core, as figures()
  // uses core_of without a check; create_geometry_group makes sure of that first.
  void add(ID2D1Geometry* g) {
    g->AddRef();
    _sources.push_back(g);
  }
  D2D1_FILL_MODE GetFillMode() override { return _mode; }
  UINT32 GetSourceGeometryCount() override { return UINT32(_sources.size()); }
  void GetSourceGeometries(ID2D1Geometry** out, UINT32 count) override {
    if (!out) return;
    // Stops at the shorter of the two lengths: with three sources and a count of 5, the last two
    // entries stay as they were. Each pointer comes with a reference for the caller.
    for (UINT32 i = 0; i < count && i < _sources.size(); ++i) {
      out[i] = _sources[i];
      out[i]->AddRef();
    }
  }
  const figure_set* figures(figure_set& scratch) const override {
    scratch.figures.clear();
    // The group's own mode decides and the rules of the sources are dropped, so in alternate mode
    // the overlap of two plain shapes is left empty.
    scratch.rule = rule_of(_mode);
    for (ID2D1Geometry* g : _sources) {
      figure_set part;
      const figure_set* f = core_of(g)->figures(part);
      // One source without figures leaves the whole group without an answer. The scratch set may
      // by then hold the figures of earlier sources and must not be used.
      if (!f) return nullptr;
      // The figures are copied because f may point into part, which ends with this pass of the
      // loop.
      scratch.figures.insert(scratch.figures.end(), f->figures.begin(), f->figures.end());
    }
    return &scratch;
  }

 private:
  D2D1_FILL_MODE _mode;
  std::vector<ID2D1Geometry*> _sources;
};

// The source's figures with every point transformed (arcs and quadratics
// become the cubics that draw them, as an affine map keeps cubics exact).
struct transform_walk : figure_walk {
  figure_set out;
  uint32_t flags = 0;
  void begin(dpoint start, const figure& f) override {
    figure g;
    g.start = start;
    g.filled = f.filled;
    g.closed = f.closed;
    out.figures.push_back(std::move(g));
  }
  // Runs ahead of the segment's line or cubic calls, which stamp these flags on what they add, so
  // an unstroked segment stays unstroked after the transform.
  void segment_start(const segment& s) override { flags = s.flags; }
  void line(dpoint to) override {
    segment s = line_seg(to.x, to.y);
    s.flags = flags;
    out.figures.back().segments.push_back(s);
  }
  void cubic(dpoint c1, dpoint c2, dpoint to) override {
    segment s = cubic_segment(c1, c2, to);
    s.flags = flags;
    out.figures.back().segments.push_back(s);
  }
  // Nothing is left to do, since begin() has already copied whether the figure is closed.
  void end(const figure&) override {}
};

class transformed_geometry final : public geometry_object<ID2D1TransformedGeometry> {
 public:
  transformed_geometry(ID2D1Factory* f, ID2D1Geometry* source, const D2D1_MATRIX_3X2_F& m)
      : geometry_object(f), _source(source), _matrix(m) {
    // The source is held for life and read again at each figures() call, so a source path
    // completed later is still picked up.
    _source->AddRef();
  }
  ~transformed_geometry() override { _source->Release(); }
  void GetSourceGeometry(ID2D1Geometry** out) override {
    if (!out) return;
    *out = _source;
    _source->AddRef();
  }
  void GetTransform(D2D1_MATRIX_3X2_F* out) override {
    if (out) *out = _matrix;
  }
  const figure_set* figures(figure_set& scratch) const override {
    figure_set part;
    const figure_set* f = core_of(_source)->figures(part);
    if (!f) return nullptr;
    transform_walk w;
    // Applies the geometry's own matrix. The world matrix of a query comes later, on the result,
    // so the order is own matrix first, then world.
    walk_figures(*f, to_affine(&_matrix), true, w);
    scratch = std::move(w.out);
    // Has to follow the move, which replaces the whole set, fill rule included.
    scratch.rule = f->rule;
    return &scratch;
  }

 private:
  ID2D1Geometry* _source;
  D2D1_MATRIX_3X2_F _matrix;
};

// Clears the output first, so a failed allocation leaves null there. The object's first reference
// passes to the caller without another AddRef.
template <class T, class I, class... A> HRESULT make_geometry(I** out, A&&... args) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  T* g = new (std::nothrow) T(std::forward<A>(args)...);
  if (!g) return E_OUTOFMEMORY;
  *out = g;
  return S_OK;
}

}  // namespace

HRESULT create_rectangle_geometry(ID2D1Factory* factory, const D2D1_RECT_F& rect, ID2D1RectangleGeometry** out) {
  return make_geometry<rectangle_geometry>(out, factory, rect);
}

HRESULT create_rounded_rectangle_geometry(ID2D1Factory* factory, const D2D1_ROUNDED_RECT& rect,
                                          ID2D1RoundedRectangleGeometry** out) {
  return make_geometry<rounded_rectangle_geometry>(out, factory, rect);
}

HRESULT create_ellipse_geometry(ID2D1Factory* factory, const D2D1_ELLIPSE& ellipse, ID2D1EllipseGeometry** out) {
  return make_geometry<ellipse_geometry>(out, factory, ellipse);
}

HRESULT create_geometry_group(ID2D1Factory* factory, D2D1_FILL_MODE fill_mode, ID2D1Geometry** geometries, UINT32 count,
                              ID2D1GeometryGroup** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (count && !geometries) return E_INVALIDARG;
  // The sources are all checked before the group exists, so a bad or null entry leaves no
  // references taken and nothing to undo. A count of 0 makes an empty group.
  for (UINT32 i = 0; i < count; ++i)
    if (!core_of(geometries[i])) return E_INVALIDARG;
  geometry_group* g = new (std::nothrow) geometry_group(factory, fill_mode);
  if (!g) return E_OUTOFMEMORY;
  for (UINT32 i = 0; i < count; ++i) g->add(geometries[i]);
  *out = g;
  return S_OK;
}

HRESULT create_transformed_geometry(ID2D1Factory* factory, ID2D1Geometry* source, const D2D1_MATRIX_3X2_F& transform,
                                    ID2D1TransformedGeometry** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // transformed_geometry calls AddRef on its source and later uses core_of without a check, so a
  // null or coreless source has to be stopped here.
  if (!core_of(source)) return E_INVALIDARG;
  return make_geometry<transformed_geometry>(out, factory, source, transform);
}

}  // namespace platform::d2d
