/*
 * Records a path as two parallel lists, verbs and the points they consume: one for MOVE or LINE,
 * three for CUBIC, none for CLOSE. Lines and curves pass through inject_move, so a figure starts
 * with a MOVE, and quadratics and arcs are stored as cubics. The hit tests replay the record
 * through emit into a cairo context kept per thread, while combine goes through regions instead.
 * Edits raise _generation, and each constructed copy takes a fresh serial.
 */
#include "engine/xgl/xgl_path.h"

#include <atomic>
#include <cmath>
#include <limits>

#include "engine/xgl/xgl_region.h"

namespace xgl {

namespace {

// A context over a 1 x 1 surface for the hit tests, one per thread.
cairo_t* scratch_context() {
  struct holder {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    ~holder() {
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
    }
  };
  // Built on a thread's first call and destroyed when the thread ends. The context keeps its state
  // between calls, so a caller must set whatever it depends on.
  thread_local holder h;
  return h.cr;
}

inline pointf add(pointf a, pointf b) { return pointf(a.x + b.x, a.y + b.y); }

}  // namespace

uint64_t path::next_serial() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

// The copy takes a new serial rather than o's, so the two stay distinguishable although their
// contents start out equal.
path::path(const path& o)
    : gool::path(),
      _serial(next_serial()),
      _verbs(o._verbs),
      _points(o._points),
      _move_point(o._move_point),
      _even_odd(o._even_odd),
      _closed(o._closed) {}

void path::reset() {
  ++_generation;
  _verbs.clear();
  _points.clear();
  _move_point = pointf();
  _even_odd = false;
  _closed = false;
}

pointf path::last_point() const { return _points.size() ? _points.last() : pointf(); }

// Overwrites the point in place whatever verb owns it; on an empty path there is nothing to
// overwrite, so it becomes a move.
void path::set_last_point(pointf p) {
  ++_generation;
  if (!_points.size())
    move_to(p, false);
  else
    _points.last() = p;
}

// Must run before the drawing verb is pushed. An empty path gets a MOVE to the origin and a closed
// one a MOVE to the closed figure's start; an open figure gets nothing. After move (5,5), line
// (9,5), close, a line to (9,9) first records a MOVE to (5,5).
void path::inject_move() {
  ++_generation;
  if (!_verbs.size()) {
    _verbs.push(MOVE);
    _points.push(pointf());
    _move_point = pointf();
  } else if (_closed) {
    _verbs.push(MOVE);
    _points.push(_move_point);
  }
  _closed = false;
}

void path::move_to(pointf p, bool relative) {
  if (relative) p = add(p, last_point());
  ++_generation;
  _verbs.push(MOVE);
  _points.push(p);
  _move_point = p;
  _closed = false;
}

void path::line_to(pointf p, bool relative) {
  // Resolved before inject_move, which may push a point and so change last_point.
  if (relative) p = add(p, last_point());
  inject_move();
  _verbs.push(LINE);
  _points.push(p);
}

void path::add_cubic(pointf c1, pointf c2, pointf end) {
  inject_move();
  _verbs.push(CUBIC);
  _points.push(c1);
  _points.push(c2);
  _points.push(end);
}

void path::quadratic_to(pointf end, pointf control, bool relative) {
  const pointf p0 = last_point();
  if (relative) {
    end = add(end, p0);
    control = add(control, p0);
  }
  // The cubic through the same points: its controls two thirds of the way
  // from each end to the quadratic's control.
  const pointf start = (_verbs.size() && !_closed) ? p0 : (_verbs.size() ? _move_point : pointf());
  // start has to be the point inject_move leaves current, since the first control is measured from
  // it. Start (0,0), control (3,3), end (6,0) gives controls (2,2) and (4,2).
  add_cubic(pointf(start.x + (control.x - start.x) * 2 / 3, start.y + (control.y - start.y) * 2 / 3),
            pointf(end.x + (control.x - end.x) * 2 / 3, end.y + (control.y - end.y) * 2 / 3), end);
}

void path::cubic_to(pointf end, pointf control1, pointf control2, bool relative) {
  if (relative) {
    const pointf p0 = last_point();
    end = add(end, p0);
    control1 = add(control1, p0);
    control2 = add(control2, p0);
  }
  add_cubic(control1, control2, end);
}

// Does nothing on an empty or already closed path, so two CLOSE verbs never follow each other from
// here.
void path::close_figure() {
  if (!_verbs.size() || _closed) return;
  ++_generation;
  _verbs.push(CLOSE);
  _closed = true;
}

void path::add_arc(pointf center, sizef radii, float start, float sweep) {
  if (!std::isfinite(start) || !std::isfinite(sweep)) return;
  constexpr double full = 2 * M_PI;
  double s = double(sweep);
  // At most one turn is drawn. A float full turn, 6.2831855, lies just above 2 pi and is cut back
  // to it, which gives exactly four pieces below.
  if (s > full) s = full;
  if (s < -full) s = -full;
  const double cx = center.x, cy = center.y, rx = radii.x, ry = radii.y;
  auto at = [&](double a) { return pointf(float(cx + rx * std::cos(a)), float(cy + ry * std::sin(a))); };
  const pointf first = at(start);
  // An arc after a close, or on an empty path, starts a figure of its own;
  // otherwise a line joins it to the current point.
  if (!_verbs.size() || _closed)
    move_to(first, false);
  else if (!(last_point() == first))
    line_to(first, false);
  if (s == 0) return;
  // Pieces of about a quarter turn at most, where one cubic stays close to the ellipse: a sweep of
  // 3 gives ceil(1.91) = 2 pieces of 1.5 each. The 1e-9 keeps rounding just above a whole number
  // from adding a piece.
  const int n = int(std::ceil(std::fabs(s) / (M_PI / 2) - 1e-9));
  const double step = s / n;
  // A quarter ellipse drawn as one cubic: the controls lie along the
  // tangents at 4/3 tan(angle / 4) of the radius.
  const double h = 4.0 / 3.0 * std::tan(step / 4);
  double a = start;
  for (int i = 0; i < n; ++i) {
    const double b = a + step;
    const pointf c1(float(cx + rx * (std::cos(a) - h * std::sin(a))), float(cy + ry * (std::sin(a) + h * std::cos(a))));
    const pointf c2(float(cx + rx * (std::cos(b) + h * std::sin(b))), float(cy + ry * (std::sin(b) - h * std::cos(b))));
    add_cubic(c1, c2, at(b));
    a = b;
  }
}

// The angle is in radians. A zero radius degrades to a line, and coincident ends add nothing,
// since they fix no centre.
void path::arc_to(pointf end, sizef radii, float rotation, bool large_arc, bool sweep, bool relative) {
  const pointf p0 = last_point();
  const pointf p1 = relative ? add(end, p0) : end;
  if (radii.x == 0 || radii.y == 0) {
    line_to(p1, false);
    return;
  }
  if (p0 == p1) return;
  double rx = std::fabs(double(radii.x)), ry = std::fabs(double(radii.y));
  const double phi = double(rotation);
  const double cphi = std::cos(phi), sphi = std::sin(phi);

  // The half chord turned back by the rotation; radii too small for it grow.
  const double dx = (double(p0.x) - p1.x) * 0.5, dy = (double(p0.y) - p1.y) * 0.5;
  const double x1 = cphi * dx + sphi * dy, y1 = -sphi * dx + cphi * dy;
  // Above 1 the ellipse cannot span the chord. Ends (0,0) and (10,0) with radii 3 give 25/9, so
  // the radii grow by 5/3 to 5 and the chord becomes a diameter.
  const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  if (lambda > 1) {
    const double k = std::sqrt(lambda);
    rx *= k;
    ry *= k;
  }
  // Both ends on the unit circle: turned back by the rotation, then scaled.
  auto to_unit = [&](pointf p) {
    const double x = cphi * p.x + sphi * p.y, y = -sphi * p.x + cphi * p.y;
    return std::pair<double, double>(x / rx, y / ry);
  };
  auto [u0x, u0y] = to_unit(p0);
  auto [u1x, u1y] = to_unit(p1);
  double ddx = u1x - u0x, ddy = u1y - u0y;
  const double d2 = ddx * ddx + ddy * ddy;
  // f times the chord is the distance from the chord's midpoint to the centre. For grown radii d2
  // is about 4 and rounding can take the difference below 0, hence the clamp before the root.
  double f = std::sqrt(std::fmax(1 / d2 - 0.25, 0.0));
  // Two circles pass through both ends; the sign picks the centre's side of the chord. Unit ends
  // (1,0) and (0,1), small arc with sweep, give f = 0.5 and centre (0,0).
  if (large_arc == sweep) f = -f;
  ddx *= f;
  ddy *= f;
  const double cnx = (u0x + u1x) * 0.5 - ddy, cny = (u0y + u1y) * 0.5 + ddx;
  const double t1 = std::atan2(u0y - cny, u0x - cnx), t2 = std::atan2(u1y - cny, u1x - cnx);
  double delta = t2 - t1;
  constexpr double two_pi = 6.2831855;
  // The atan2 difference may run the wrong way round; a whole turn brings it to the direction
  // asked for, so -pi/2 with sweep becomes about 3 pi/2.
  if (delta < 0 && sweep)
    delta += two_pi;
  else if (delta > 0 && !sweep)
    delta -= two_pi;

  // From the unit circle back: scaled by the radii, then turned.
  auto from_unit = [&](double x, double y) {
    const double sx = x * rx, sy = y * ry;
    return pointf(float(cphi * sx - sphi * sy), float(sphi * sx + cphi * sy));
  };
  // The divisor is slightly above pi/2, so an exact quarter turn takes one segment, not two.
  const double segments = std::ceil(std::fabs(delta / 1.5707964));
  const int n = segments >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(segments);
  if (n <= 0) return;
  const double w = delta / n;
  const double t = std::tan(w / 2);
  if (!std::isfinite(t)) return;
  // Each segment is the conic (start, the tangents' meeting point, end)
  // of weight cos(w / 2); on the unit circle that conic is the circular arc,
  // drawn here as the cubic that matches it.
  const double h = 4.0 / 3.0 * std::tan(w / 4);
  // Snaps sines and cosines near 0 to exactly 0. The snapped end is also the next segment's start,
  // so neighbouring cubics still share their point and tangent.
  auto clean = [](double v) { return std::fabs(v) <= 1.0 / 4096 ? 0.0 : v; };
  double theta = t1;
  double sx = std::cos(theta), sy = std::sin(theta);
  for (int i = 0; i < n; ++i) {
    const double te = theta + w;
    const double ex = clean(std::cos(te)), ey = clean(std::sin(te));
    const pointf c1 = from_unit(cnx + sx - h * sy, cny + sy + h * sx);
    const pointf c2 = from_unit(cnx + ex + h * ey, cny + ey - h * ex);
    // The last end is p1 itself, not its round trip through the unit circle, so rounding does not
    // shift where the next command starts.
    const pointf e = i == n - 1 ? p1 : from_unit(cnx + ex, cny + ey);
    add_cubic(c1, c2, e);
    theta = te;
    sx = ex;
    sy = ey;
  }
}

// Control points count too, so the box holds every curve but may be larger than the drawn shape.
rectf path::bounds() const {
  if (!_points.size()) return rectf();
  rectf r(_points[0].x, _points[0].y, _points[0].x, _points[0].y);
  for (const pointf& p : _points) {
    if (p.x < r.p1.x) r.p1.x = p.x;
    if (p.y < r.p1.y) r.p1.y = p.y;
    if (p.x > r.p2.x) r.p2.x = p.x;
    if (p.y > r.p2.y) r.p2.y = p.y;
  }
  return r;
}

// Replaces the context's current path and fill rule but paints nothing. The point pointer advances
// by verb alone, unchecked, so verbs and points must stay in step.
void path::emit(cairo_t* cr) const {
  cairo_new_path(cr);
  cairo_set_fill_rule(cr, _even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  const pointf* p = _points.head();
  for (uint8_t v : _verbs) {
    switch (v) {
      case MOVE:
        cairo_move_to(cr, p->x, p->y);
        ++p;
        break;
      case LINE:
        cairo_line_to(cr, p->x, p->y);
        ++p;
        break;
      case CUBIC:
        cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        p += 3;
        break;
      default: cairo_close_path(cr); break;
    }
  }
}

// cairo_in_fill ignores the surface's size and the clip, so a 1 x 1 surface serves for any point.
bool path::is_inside(pointf p) const {
  cairo_t* cr = scratch_context();
  emit(cr);
  const bool in = cairo_in_fill(cr, p.x, p.y);
  cairo_new_path(cr);
  return in;
}

gool::tristate_v path::is_on_stroke(pointf p, float width) const {
  rectf b = bounds();
  if (p.x < b.p1.x - width || p.x > b.p2.x + width || p.y < b.p1.y - width || p.y > b.p2.y + width)
    return gool::tristate_v(0);
  cairo_t* cr = scratch_context();
  emit(cr);
  // Set on every call because the context is shared by all paths tested on this thread.
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, 4);
  const bool on = cairo_in_stroke(cr, p.x, p.y);
  cairo_new_path(cr);
  return gool::tristate_v(on ? 1 : 0);
}

// other is cast unchecked, so it must be an xgl::path. A mode outside 1 to 3 means union, and the
// result is written to a new path.
tool::handle<gool::path> path::combine(int mode, gool::path* other) {
  path* o = static_cast<path*>(other);
  tool::handle<path> out = new path();
  region a, b;
  a.set_path(*this);
  if (o) b.set_path(*o);
  a.op(b, mode == 1 ? region::INTERSECT : mode == 2 ? region::XOR : mode == 3 ? region::DIFFERENCE : region::UNION);
  a.boundary_path(*out);
  return tool::handle<gool::path>(out.ptr());
}

}  // namespace xgl
