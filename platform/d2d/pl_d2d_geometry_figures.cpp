/*
 * Computes bounds, polygons and hit tests from a geometry's figures. A single walk goes through
 * the figures, rewrites quadratics and arcs as cubics, maps the points by the transform and hands
 * them to a visitor. One visitor grows a rectangle, another collects the polygons that the hit
 * test takes as input. Arcs pass through a centre form on their way to cubics, so visitors have
 * just lines and cubics to draw.
 */
#include "platform/d2d/pl_d2d_geometry_figures.h"

#include <algorithm>
#include <cmath>

namespace platform::d2d {

namespace {

constexpr double pi = 3.14159265358979323846;

dpoint lerp(dpoint a, dpoint b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

}  // namespace

// The matrix product for row vectors, this one on the left, so the order matters. Doubling and
// then moving by 10 gives dx = 10 and sends x = 3 to 16; moving first gives dx = 20 and sends it
// to 26.
affine affine::then(const affine& t) const {
  affine r;
  r.m11 = m11 * t.m11 + m12 * t.m21;
  r.m12 = m11 * t.m12 + m12 * t.m22;
  r.m21 = m21 * t.m11 + m22 * t.m21;
  r.m22 = m21 * t.m12 + m22 * t.m22;
  r.dx = dx * t.m11 + dy * t.m21 + t.dx;
  r.dy = dx * t.m12 + dy * t.m22 + t.dy;
  return r;
}

size_t figure_set::segment_count() const {
  size_t n = 0;
  for (const figure& f : figures) n += f.segments.size();
  return n;
}

bool arc_to_centre(dpoint from, dpoint to, const arc_form& a, arc_centre& out) {
  // Both refusals return the same false, so arc_to_cubics compares the ends again to tell an empty
  // arc from a straight line.
  if (from == to) return false;
  double rx = std::fabs(a.rx), ry = std::fabs(a.ry);
  // The comparisons are negated so that a NaN radius is refused as well.
  if (!(rx > 0) || !(ry > 0) || !std::isfinite(rx) || !std::isfinite(ry)) return false;
  const double phi = a.rotation_degrees * pi / 180;
  const double c = std::cos(phi), s = std::sin(phi);
  // The half chord in the ellipse's own axes.
  const double hx = (from.x - to.x) / 2, hy = (from.y - to.y) / 2;
  const double x1 = c * hx + s * hy, y1 = -s * hx + c * hy;
  // Radii too small to span the chord grow until they just do.
  const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  // A level chord of 10 with both radii 3 gives lambda = 25/9, so the radii grow by 5/3 to 5 and
  // the arc becomes a half turn.
  if (lambda > 1) {
    const double k = std::sqrt(lambda);
    rx *= k;
    ry *= k;
  }
  const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // Once the radii have grown, num is zero but for rounding; the max keeps a tiny negative from
  // turning the root into NaN.
  double f = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
  // Two centres fit the chord, one on each side, and the two flags choose between them. From (1,
  // 0) to (0, 1) with radii 1, clockwise and small, f stays 1, the centre is (0, 0), start is 0
  // and the sweep is pi / 2.
  if (a.large == a.clockwise) f = -f;
  const double cx1 = f * rx * y1 / ry, cy1 = -f * ry * x1 / rx;
  out.centre = {c * cx1 - s * cy1 + (from.x + to.x) / 2, s * cx1 + c * cy1 + (from.y + to.y) / 2};
  out.rx = rx;
  out.ry = ry;
  out.phi = phi;
  const double ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
  const double vx = (-x1 - cx1) / rx, vy = (-y1 - cy1) / ry;
  out.start = std::atan2(uy, ux);
  // The difference of two atan2 results can run the wrong way round; one full turn added or taken
  // off gives it the sign of the asked direction.
  double sweep = std::atan2(vy, vx) - out.start;
  if (a.clockwise && sweep < 0)
    sweep += 2 * pi;
  else if (!a.clockwise && sweep > 0)
    sweep -= 2 * pi;
  out.sweep = sweep;
  return true;
}

void arc_to_cubics(dpoint from, dpoint to, const arc_form& a, std::vector<cubic_piece>& out) {
  arc_centre k;
  if (!arc_to_centre(from, to, a, k)) {
    if (!(from == to)) out.push_back({from, lerp(from, to, 1.0 / 3), lerp(from, to, 2.0 / 3), to});
    return;
  }
  // The 1e-9 keeps a quarter turn that rounds slightly above pi / 2 from being split in two.
  const int n = std::max(1, int(std::ceil(std::fabs(k.sweep) / (pi / 2) - 1e-9)));
  // The step keeps the sign of the sweep, so h turns negative for counter-clockwise arcs and the
  // controls still point along the travel.
  const double step = k.sweep / n;
  // A piece of the unit circle as one cubic: the controls lie along the
  // tangents at 4/3 tan(step / 4).
  const double h = 4.0 / 3.0 * std::tan(step / 4);
  const double c = std::cos(k.phi), s = std::sin(k.phi);
  auto place = [&](double ux, double uy) {
    const double x = ux * k.rx, y = uy * k.ry;
    return dpoint{c * x - s * y + k.centre.x, s * x + c * y + k.centre.y};
  };
  dpoint p0 = from;
  double t = k.start;
  for (int i = 0; i < n; ++i) {
    const double t1 = t + step;
    const double ca = std::cos(t), sa = std::sin(t), cb = std::cos(t1), sb = std::sin(t1);
    // The last end is taken as given, not computed, so rounding leaves no gap before the next
    // segment.
    const dpoint p3 = i == n - 1 ? to : place(cb, sb);
    out.push_back({p0, place(ca - h * sa, sa + h * ca), place(cb + h * sb, sb - h * cb), p3});
    p0 = p3;
    t = t1;
  }
}

// The transform is applied to control points after the conversion to cubics, since an affine map
// of a cubic is the cubic of its mapped controls, while an arc's radii and angle would not carry
// over so simply.
void walk_figures(const figure_set& s, const affine& m, bool with_hollow, figure_walk& w) {
  std::vector<cubic_piece> pieces;
  for (const figure& f : s.figures) {
    if (!f.filled && !with_hollow) continue;
    // Kept untransformed, because the arc and quadratic conversions work in the figure's own
    // space.
    dpoint at = f.start;
    w.begin(m.apply(at), f);
    for (const segment& g : f.segments) {
      w.segment_start(g);
      switch (g.kind) {
        case segment::LINE: w.line(m.apply(g.p[0])); break;
        case segment::QUADRATIC:
          // The cubic through the same points: controls two thirds of the
          // way from each end to the quadratic's control.
          w.cubic(m.apply(lerp(at, g.p[0], 2.0 / 3)), m.apply(lerp(g.p[1], g.p[0], 2.0 / 3)), m.apply(g.p[1]));
          break;
        case segment::CUBIC: w.cubic(m.apply(g.p[0]), m.apply(g.p[1]), m.apply(g.p[2])); break;
        case segment::ARC:
          // The buffer is shared by all arcs of the walk and arc_to_cubics appends, so old pieces
          // must go first.
          pieces.clear();
          arc_to_cubics(at, g.p[0], g.arc, pieces);
          for (const cubic_piece& c : pieces) w.cubic(m.apply(c.c1), m.apply(c.c2), m.apply(c.p3));
          break;
      }
      at = g.end();
    }
    w.end(f);
  }
}

namespace {

struct bounds_walk : figure_walk {
  double l = 0, t = 0, r = 0, b = 0;
  // Tells an empty box from one at the origin: the first point sets all four sides, so the initial
  // zeros never widen the result.
  bool any = false;
  dpoint at;
  void add(dpoint p) {
    if (!any) {
      l = r = p.x;
      t = b = p.y;
      any = true;
      return;
    }
    l = std::min(l, p.x);
    r = std::max(r, p.x);
    t = std::min(t, p.y);
    b = std::max(b, p.y);
  }
  void begin(dpoint start, const figure&) override {
    add(start);
    at = start;
  }
  void line(dpoint to) override {
    add(to);
    at = to;
  }
  // The extremes of one coordinate of the cubic: where its derivative
  // 3[(1-t)^2 (c1-p0) + 2t(1-t)(c2-c1) + t^2 (p3-c2)] is zero inside (0, 1).
  static void extremes(double p0, double c1, double c2, double p3, double ts[2], int& n) {
    const double a = -p0 + 3 * c1 - 3 * c2 + p3, bq = 2 * (p0 - 2 * c1 + c2), c = c1 - p0;
    n = 0;
    // Scaled to the coordinates, with 1 added so that it stays above zero when they are all zero.
    const double eps = 1e-12 * (std::fabs(p0) + std::fabs(c1) + std::fabs(c2) + std::fabs(p3) + 1);
    // The derivative is then linear. Values 0, 1, 1, 0 give a = 0, bq = -2 and c = 1, so t = 0.5,
    // where the coordinate reaches 0.75.
    if (std::fabs(a) < eps) {
      if (std::fabs(bq) > eps) ts[n++] = -c / bq;
      return;
    }
    const double d = bq * bq - 4 * a * c;
    // Without real roots the coordinate runs one way, and the end points already bound it.
    if (d < 0) return;
    const double sd = std::sqrt(d);
    ts[n++] = (-bq + sd) / (2 * a);
    ts[n++] = (-bq - sd) / (2 * a);
  }
  void cubic(dpoint c1, dpoint c2, dpoint to) override {
    const dpoint p0 = at;
    auto eval = [&](double u) {
      const double v = 1 - u;
      return dpoint{v * v * v * p0.x + 3 * v * v * u * c1.x + 3 * v * u * u * c2.x + u * u * u * to.x,
                    v * v * v * p0.y + 3 * v * v * u * c1.y + 3 * v * u * u * c2.y + u * u * u * to.y};
    };
    double ts[2];
    int n = 0;
    extremes(p0.x, c1.x, c2.x, to.x, ts, n);
    for (int i = 0; i < n; ++i)
      if (ts[i] > 0 && ts[i] < 1) add(eval(ts[i]));
    extremes(p0.y, c1.y, c2.y, to.y, ts, n);
    for (int i = 0; i < n; ++i)
      if (ts[i] > 0 && ts[i] < 1) add(eval(ts[i]));
    add(to);
    at = to;
  }
  void end(const figure&) override {}
};

struct flatten_walk : figure_walk {
  double tolerance;
  std::vector<polygon> out;
  explicit flatten_walk(double tol) : tolerance(tol) {}
  void begin(dpoint start, const figure&) override { out.push_back(polygon{start}); }
  void line(dpoint to) override { out.back().push_back(to); }
  void cubic(dpoint c1, dpoint c2, dpoint to) override {
    // The piece copies the last point before anything is appended, so growth of the same polygon
    // cannot disturb the curve's start.
    flatten_cubic({out.back().back(), c1, c2, to}, tolerance, out.back());
  }
  void end(const figure&) override {
    // A closing point equal to the start adds no edge.
    polygon& p = out.back();
    if (p.size() > 1 && p.back() == p.front()) p.pop_back();
  }
};

}  // namespace

bool tight_bounds(const figure_set& s, const affine& m, double& left, double& top, double& right, double& bottom) {
  bounds_walk w;
  walk_figures(s, m, true, w);
  if (!w.any) return false;
  left = w.l;
  top = w.t;
  right = w.r;
  bottom = w.b;
  return true;
}

void flatten_cubic(const cubic_piece& c, double tolerance, polygon& out) {
  if (!(tolerance > 0)) tolerance = default_flattening_tolerance;
  // Lines between points at even steps of t stray from the curve by at most
  // max|B''| / (8 n^2), and |B''| is at most 6 times the larger second
  // difference of the control points.
  const double ax = c.p0.x - 2 * c.c1.x + c.c2.x, ay = c.p0.y - 2 * c.c1.y + c.c2.y;
  const double bx = c.c1.x - 2 * c.c2.x + c.p3.x, by = c.c1.y - 2 * c.c2.y + c.p3.y;
  const double bend = std::sqrt(std::max(ax * ax + ay * ay, bx * bx + by * by));
  // A bend of 100 at tolerance 0.25 gives the root of 300, about 17.3, hence 18 lines.
  double steps = std::ceil(std::sqrt(0.75 * bend / tolerance));
  // A curve whose bend is not a number (an infinite control) is drawn as
  // its chord; 4096 lines hold a curve bending over millions of pixels
  // within the tolerance, and a stray point cannot ask for more.
  if (!(steps >= 1)) steps = 1;
  const int n = int(std::min(steps, 4096.0));
  for (int i = 1; i < n; ++i) {
    const double t = double(i) / n, u = 1 - t;
    out.push_back({u * u * u * c.p0.x + 3 * u * u * t * c.c1.x + 3 * u * t * t * c.c2.x + t * t * t * c.p3.x,
                   u * u * u * c.p0.y + 3 * u * u * t * c.c1.y + 3 * u * t * t * c.c2.y + t * t * t * c.p3.y});
  }
  out.push_back(c.p3);
}

std::vector<polygon> flatten(const figure_set& s, const affine& m, double tolerance, bool with_hollow) {
  // The walk hands over mapped points, so the tolerance is measured after the transform and a
  // magnified figure gets more lines.
  flatten_walk w(tolerance > 0 ? tolerance : default_flattening_tolerance);
  walk_figures(s, m, with_hollow, w);
  return std::move(w.out);
}

bool polygons_contain(const std::vector<polygon>& polys, fill_rule rule, dpoint p) {
  int winding = 0, crossings = 0;
  for (const polygon& poly : polys) {
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
      const dpoint a = poly[i], b = poly[(i + 1) % n];
      // Half-open in y, so a vertex on the ray counts once.
      if ((a.y <= p.y) == (b.y <= p.y)) continue;
      const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (x <= p.x) continue;
      ++crossings;
      winding += b.y > a.y ? 1 : -1;
    }
  }
  // The ray runs towards growing x. Inside two nested squares drawn the same way there are 2
  // crossings and a winding of 2: outside by even-odd, inside by non-zero.
  return rule == fill_rule::EVEN_ODD ? (crossings & 1) != 0 : winding != 0;
}

}  // namespace platform::d2d
