// The operations of gool::path composed from the path's primitives: lines
// along an axis, polygons, rectangles and rounded rectangles, the elliptic
// arc by centre and angles, the canvas corner arc, and the endpoint arc of
// the path syntax as cubic curves.
#include <cmath>

#include "engine/gool/gool_graphics.h"

namespace gool {

namespace {

constexpr double pi = M_PI;

struct vec {
  double x, y;
};
inline vec operator+(vec a, vec b) { return {a.x + b.x, a.y + b.y}; }
inline vec operator-(vec a, vec b) { return {a.x - b.x, a.y - b.y}; }
inline vec operator*(vec a, double k) { return {a.x * k, a.y * k}; }
inline double dot(vec a, vec b) { return a.x * b.x + a.y * b.y; }
inline double length(vec a) { return std::sqrt(dot(a, a)); }
inline vec from(pointf p) { return {p.x, p.y}; }
inline pointf to_point(vec v) { return pointf(float(v.x), float(v.y)); }

// The angle that turns a into b, in [-pi, pi]: negative when the turn goes
// from +y towards +x.
double angle_between(vec a, vec b) {
  double c = dot(a, b) / (length(a) * length(b));
  if (c < -1) c = -1;
  if (c > 1) c = 1;
  const double t = std::acos(c);
  return a.y * b.x > a.x * b.y ? -t : t;
}

}  // namespace

void path::h_line_to(float x, bool relative) {
  if (relative)
    line_to(pointf(x, 0), true);
  else
    line_to(pointf(x, last_point().y), false);
}

void path::v_line_to(float y, bool relative) {
  if (relative)
    line_to(pointf(0, y), true);
  else
    line_to(pointf(last_point().x, y), false);
}

namespace {
// The points after the first as lines, then the figure closed.
void lines_and_close(path* p, tool::slice<pointf> points) {
  for (uint32_t i = 1; i < points.length; ++i) p->line_to(points.start[i], false);
  p->close_figure();
}
}  // namespace

void path::add_polygon(tool::slice<pointf> points, bool even_odd) {
  if (!points.length) return;
  set_even_odd(even_odd);
  begin_figure(points.start[0], true);
  lines_and_close(this, points);
}

void path::add_polygons(tool::slice<pointf> outer, tool::slice<pointf> inner) {
  if (!outer.length) return;
  set_even_odd(true);
  begin_figure(outer.start[0], true);
  lines_and_close(this, outer);
  move_to(inner.length ? inner.start[0] : pointf(0, 0), false);
  lines_and_close(this, inner);
}

void path::add_rect(const rectf& r) {
  begin_figure(r.p1, true);
  line_to(pointf(r.p2.x, r.p1.y), false);
  line_to(r.p2, false);
  line_to(pointf(r.p1.x, r.p2.y), false);
  close_figure();
}

void path::add_rounded_rect(pointf origin, sizef size, const sizef radii[4]) {
  // The control points of a quarter ellipse drawn as one cubic sit this
  // share of the radius away from the corner (1 - 0.5522848).
  constexpr float k = 0.44771522f;
  const float l = origin.x, t = origin.y, r = origin.x + size.x, b = origin.y + size.y;
  const sizef tl = radii[0], tr = radii[1], br = radii[2], bl = radii[3];
  move_to(pointf(l, t + tl.y), false);
  line_to(pointf(l, b - bl.y), false);
  cubic_to(pointf(l + bl.x, b), pointf(l, b - bl.y * k), pointf(l + bl.x * k, b), false);
  line_to(pointf(r - br.x, b), false);
  cubic_to(pointf(r, b - br.y), pointf(r - br.x * k, b), pointf(r, b - br.y * k), false);
  line_to(pointf(r, t + tr.y), false);
  cubic_to(pointf(r - tr.x, t), pointf(r, t + tr.y * k), pointf(r - tr.x * k, t), false);
  line_to(pointf(l + tl.x, t), false);
  cubic_to(pointf(l, t + tl.y), pointf(l + tl.x * k, t), pointf(l, t + tl.y * k), false);
  close_figure();
}

void path::arc(pointf center, sizef radii, float start, float sweep, bool relative) {
  if (relative) center += last_point();
  auto go = [this](pointf p) {
    if (is_empty())
      move_to(p, false);
    else
      line_to(p, false);
  };
  if (!(radii.x >= 1e-5f) || !(radii.y >= 1e-5f)) {
    go(center);
    return;
  }
  go(pointf(center.x + std::cos(start) * radii.x, center.y + std::sin(start) * radii.y));

  const float quarter = float(pi / 2);
  const float sign = sweep > 0 ? 1.0f : -1.0f;
  // The number of whole quarter turns, as a double so that no sweep (a
  // huge or a NaN one) makes an out-of-range integer.
  double turns = std::floor(std::fabs(double(sweep)) / quarter);
  if (!(turns >= 0)) turns = 0;
  const float rest = float(sweep > 0 ? sweep - turns * quarter : sweep + turns * quarter);
  const int drawn = turns < 4 ? int(turns) : 4;
  for (int i = 0; i < drawn; ++i) {
    add_arc(center, radii, start, sign * quarter);
    start += sign * quarter;
  }
  add_arc(center, radii, start, rest);
}

void path::tangent_arc_to(pointf pt1, pointf pt2, float radius, bool relative) {
  if (is_empty()) begin_figure(pointf(0, 0), true);
  const vec p0 = from(last_point());
  vec p1 = from(pt1), p2 = from(pt2);
  if (relative) {
    p1 = p1 + p0;
    p2 = p2 + p0;
  }
  const vec u = p0 - p1, v = p2 - p1;
  const double lu = length(u), lv = length(v);
  if (lu == 0 || lv == 0 || radius == 0 || !std::isfinite(radius) || !std::isfinite(lu) || !std::isfinite(lv)) {
    line_to(to_point(p1), false);
    return;
  }
  // The three points on one line - p1 between the others, or p2 on p0's
  // side - have no corner to round: a line to p1, as the canvas draws it.
  // The cross product decides it, with room for rounding.
  const double cross = u.x * v.y - u.y * v.x;
  if (std::fabs(cross) <= 1e-12 * lu * lv) {
    line_to(to_point(p1), false);
    return;
  }
  const double cos_phi = dot(u, v) / (lu * lv);
  const double tangent = radius / std::tan(std::acos(cos_phi) / 2);
  const vec t1 = p1 + u * (tangent / lu);
  const vec t2 = p1 + v * (tangent / lv);

  vec o{u.y, -u.x};
  if (dot(o, v) < 0) o = o * -1;
  const double lo = length(o);
  const vec c = t1 + o * (radius / lo);

  double sa = std::acos(-o.x / lo);
  if (-o.y < 0) sa = 2 * pi - sa;
  const vec w = t2 - c;
  double ea = std::acos(w.x / length(w));
  if (w.y < 0) ea = 2 * pi - ea;

  const bool ccw = (sa > ea && sa - ea < pi) || (ea > sa && ea - sa > pi);
  line_to(to_point(t1), false);
  double sweep;
  if (ccw) {
    const double s = sa <= ea ? sa + 2 * pi : sa;
    sweep = -(s - ea);
  } else {
    const double e = sa > ea ? ea + 2 * pi : ea;
    sweep = e - sa;
  }
  add_arc(to_point(c), sizef(radius, radius), float(sa), float(sweep));
}

void path::arc_to(pointf end, sizef radii, float rotation, bool large_arc, bool sweep, bool relative) {
  const vec cur = from(last_point());
  vec to = from(end);
  if (relative) to = to + cur;
  double rx = radii.x, ry = radii.y;

  // A half ellipse along an axis: the cosines below cannot tell its two
  // directions apart. (Only an unrotated ellipse is a half ellipse when
  // the chord is its diameter along an axis.)
  if (rotation == 0 &&
      ((std::fabs(to.x - cur.x) < 1e-6 && std::fabs(to.y - cur.y) == 2 * ry) ||
       (std::fabs(to.y - cur.y) < 1e-6 && std::fabs(to.x - cur.x) == 2 * rx)) &&
      !sweep)
    large_arc = true;

  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (length(to - cur) < 1e-6 || !(rx >= 1e-6) || !(ry >= 1e-6) || !std::isfinite(rx) || !std::isfinite(ry) ||
      !std::isfinite(rotation) || !std::isfinite(to.x) || !std::isfinite(to.y)) {
    line_to(to_point(to), false);
    return;
  }

  const double cr = std::cos(double(rotation)), sr = std::sin(double(rotation));
  const double dx = cur.x - to.x, dy = cur.y - to.y;
  const double x1 = cr * dx / 2 + sr * dy / 2;
  const double y1 = -sr * dx / 2 + cr * dy / 2;

  const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double rx2 = rx * rx, ry2 = ry * ry;
  double q = (rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1) / (rx2 * y1 * y1 + ry2 * x1 * x1);
  if (!(q > 0)) q = 0;
  double k = std::sqrt(q);
  if (large_arc == sweep) k = -k;
  const double cxp = k * rx * y1 / ry, cyp = -k * ry * x1 / rx;
  const double cx = cr * cxp - sr * cyp + (cur.x + to.x) / 2;
  const double cy = sr * cxp + cr * cyp + (cur.y + to.y) / 2;

  const vec a{(x1 - cxp) / rx, (y1 - cyp) / ry};
  const vec b{(-x1 - cxp) / rx, (-y1 - cyp) / ry};
  const double theta1 = angle_between({1, 0}, a);
  double delta = angle_between(a, b);
  if (large_arc) delta = delta > 0 ? delta - 2 * pi : delta + 2 * pi;
  // A half ellipse (the radii grown to the chord, say) leaves the direction
  // to the rounding of the cosines: the sweep flag decides it.
  if ((sweep && delta < 0) || (!sweep && delta > 0)) delta = delta > 0 ? delta - 2 * pi : delta + 2 * pi;

  const int n = int(std::fabs(delta) / (pi / 2)) + 1;
  const double step = delta / n;
  double h = std::fabs(4.0 / 3.0 * (1 - std::cos(step / 2)) / std::sin(step / 2));
  if (delta < 0) h = -h;

  auto map = [&](double x, double y) { return vec{cr * x - sr * y + cx, sr * x + cr * y + cy}; };
  auto linear = [&](double x, double y) { return vec{cr * x - sr * y, sr * x + cr * y}; };
  vec prev_p{}, prev_d{};
  for (int i = 0; i <= n; ++i) {
    const double t = theta1 + double(i) / n * delta;
    const vec p = map(std::cos(t) * rx, std::sin(t) * ry);
    const vec d = linear(-std::sin(t) * rx * h, std::cos(t) * ry * h);
    if (i > 0) cubic_to(to_point(p), to_point(prev_p + prev_d), to_point(p - d), false);
    prev_p = p;
    prev_d = d;
  }
}

}  // namespace gool
