#include "platform/d2d/pl_d2d_geometry_stroke.h"

#include <algorithm>
#include <cmath>

#include "platform/d2d/pl_d2d_geometry_combine.h"

namespace platform::d2d {

namespace {

constexpr double pi = 3.14159265358979323846;

struct polyline {
  std::vector<dpoint> pts;
  bool closed = false;
};

// The figures as polylines; an unstroked segment ends the line before it.
struct polyline_walk : figure_walk {
  double tolerance;
  std::vector<polyline> out;
  bool skip = false;
  dpoint at;
  bool closed_figure = false;
  dpoint figure_start;
  bool gap = false;
  explicit polyline_walk(double tol) : tolerance(tol) {}
  void begin(dpoint start, const figure& f) override {
    out.push_back(polyline{{start}, false});
    closed_figure = f.closed;
    figure_start = start;
    gap = false;
    at = start;
  }
  void segment_start(const segment& s) override {
    skip = (s.flags & D2D1_PATH_SEGMENT_FORCE_UNSTROKED) != 0;
    if (skip) gap = true;
  }
  void move(dpoint to) {
    if (out.back().pts.size() > 1)
      out.push_back(polyline{{to}, false});
    else
      out.back().pts[0] = to;
  }
  void line(dpoint to) override {
    if (skip)
      move(to);
    else
      out.back().pts.push_back(to);
    at = to;
  }
  void cubic(dpoint c1, dpoint c2, dpoint to) override {
    if (skip)
      move(to);
    else
      flatten_cubic({at, c1, c2, to}, tolerance, out.back().pts);
    at = to;
  }
  void end(const figure&) override {
    skip = false;
    if (!closed_figure) return;
    // A closed figure without gaps is one loop; with gaps, its closing
    // edge ends the last run.
    if (!gap)
      out.back().closed = true;
    else
      out.back().pts.push_back(figure_start);
  }
};

dpoint sub(dpoint a, dpoint b) { return {a.x - b.x, a.y - b.y}; }
dpoint add(dpoint a, dpoint b) { return {a.x + b.x, a.y + b.y}; }
dpoint mul(dpoint a, double k) { return {a.x * k, a.y * k}; }
double len(dpoint a) { return std::hypot(a.x, a.y); }
dpoint unit(dpoint a) {
  const double l = len(a);
  return l > 0 ? mul(a, 1 / l) : dpoint{1, 0};
}
// The normal to the left of the direction on screen (y down): (y, -x).
dpoint normal(dpoint d) { return {d.y, -d.x}; }

void push(std::vector<polygon>& out, polygon p) {
  if (p.size() < 3) return;
  if (signed_area(p) < 0) std::reverse(p.begin(), p.end());
  out.push_back(std::move(p));
}

int circle_steps(double r, double tolerance) {
  if (!(r > tolerance)) return 8;
  const double step = 2 * std::acos(1 - tolerance / r);
  return std::clamp(int(std::ceil(2 * pi / step)), 8, 256);
}

void add_disc(std::vector<polygon>& out, dpoint c, double r, double tolerance) {
  const int n = circle_steps(r, tolerance);
  polygon p;
  for (int i = 0; i < n; ++i) p.push_back({c.x + r * std::cos(2 * pi * i / n), c.y + r * std::sin(2 * pi * i / n)});
  push(out, std::move(p));
}

// The cap at `end`, the line arriving along `dir`.
void add_cap(std::vector<polygon>& out, dpoint end, dpoint dir, double hw, D2D1_CAP_STYLE cap, double tolerance) {
  const dpoint n = mul(normal(dir), hw), ahead = mul(dir, hw);
  switch (cap) {
    case D2D1_CAP_STYLE_SQUARE:
      push(out, {add(end, n), add(add(end, n), ahead), sub(add(end, ahead), n), sub(end, n)});
      break;
    case D2D1_CAP_STYLE_ROUND: add_disc(out, end, hw, tolerance); break;
    case D2D1_CAP_STYLE_TRIANGLE: push(out, {add(end, n), add(end, ahead), sub(end, n)}); break;
    default: break;
  }
}

// The join at p between the line arriving along d1 and leaving along d2.
void add_join(std::vector<polygon>& out, dpoint p, dpoint d1, dpoint d2, const stroke_params& s, double tolerance) {
  const double hw = s.width / 2;
  const double cross = d1.x * d2.y - d1.y * d2.x;
  const double dot = d1.x * d2.x + d1.y * d2.y;
  if (std::fabs(cross) < 1e-12 && dot > 0) return;  // straight on
  if (s.join == D2D1_LINE_JOIN_ROUND) {
    add_disc(out, p, hw, tolerance);
    return;
  }
  // The outer side is the left one (on screen) when the line turns right.
  const double side = cross > 0 ? 1 : -1;
  const dpoint a = add(p, mul(normal(d1), hw * side)), b = add(p, mul(normal(d2), hw * side));
  if (s.join == D2D1_LINE_JOIN_BEVEL) {
    push(out, {p, a, b});
    return;
  }
  // The miter's tip lies along the bisector at hw / cos(theta / 2) (theta
  // the angle between the two normals); the limit is in half widths.
  const dpoint bis = unit(add(normal(d1), normal(d2)));
  const double c = std::sqrt(std::max(0.0, (1 + dot) / 2));  // cos of half the angle between the normals
  const double tip = c > 1e-12 ? hw / c : 1e300;
  const double limit = std::max(1.0, s.miter_limit) * hw;
  if (tip <= limit) {
    push(out, {p, a, add(p, mul(bis, tip * side)), b});
  } else if (s.join == D2D1_LINE_JOIN_MITER_OR_BEVEL) {
    push(out, {p, a, b});
  } else {
    // Cut across the bisector at the limit: where the outer edges reach it.
    const dpoint cut = add(p, mul(bis, limit * side));
    const dpoint across = normal(bis);
    auto meet = [&](dpoint from, dpoint dir) {
      // from + t dir on the line through `cut` along `across`.
      const double den = dir.x * across.y - dir.y * across.x;
      if (std::fabs(den) < 1e-12) return cut;
      const double t = ((cut.x - from.x) * across.y - (cut.y - from.y) * across.x) / den;
      return add(from, mul(dir, t));
    };
    push(out, {p, a, meet(a, d1), meet(b, mul(d2, -1)), b});
  }
}

// One run of line with its joins and, when open, its caps.
void stroke_run(std::vector<polygon>& out, const std::vector<dpoint>& pts, bool closed, D2D1_CAP_STYLE start_cap,
                D2D1_CAP_STYLE end_cap, const stroke_params& s, double tolerance, dpoint dot_dir = {1, 0}) {
  const double hw = s.width / 2;
  std::vector<dpoint> p;
  for (const dpoint& q : pts)
    if (p.empty() || len(sub(q, p.back())) > 1e-12) p.push_back(q);
  if (closed && p.size() > 1 && len(sub(p.back(), p.front())) <= 1e-12) p.pop_back();
  if (p.size() == 1) {
    // A dot: its caps face along the line it lies on.
    add_cap(out, p[0], dot_dir, hw, end_cap, tolerance);
    add_cap(out, p[0], mul(dot_dir, -1), hw, start_cap, tolerance);
    return;
  }
  const size_t n = p.size(), edges = closed ? n : n - 1;
  for (size_t i = 0; i < edges; ++i) {
    const dpoint a = p[i], b = p[(i + 1) % n];
    const dpoint nn = mul(normal(unit(sub(b, a))), hw);
    push(out, {add(a, nn), add(b, nn), sub(b, nn), sub(a, nn)});
  }
  for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
    const dpoint prev = p[(i + n - 1) % n], cur = p[i], next = p[(i + 1) % n];
    add_join(out, cur, unit(sub(cur, prev)), unit(sub(next, cur)), s, tolerance);
  }
  if (!closed) {
    add_cap(out, p[n - 1], unit(sub(p[n - 1], p[n - 2])), hw, end_cap, tolerance);
    add_cap(out, p[0], unit(sub(p[0], p[1])), hw, start_cap, tolerance);
  }
}

// The dashes of one polyline, each with dash caps.
void stroke_dashed(std::vector<polygon>& out, const polyline& line, const stroke_params& s, double tolerance) {
  std::vector<dpoint> pts = line.pts;
  if (line.closed && pts.size() > 1) pts.push_back(pts.front());
  std::vector<double> lengths;
  double period = 0;
  for (double d : s.dashes) {
    lengths.push_back(std::max(0.0, d) * s.width);
    period += lengths.back();
  }
  if (!(period > 0) || pts.size() < 2) {
    stroke_run(out, line.pts, line.closed, s.start_cap, s.end_cap, s, tolerance);
    return;
  }
  // Where in the pattern the line starts.
  double into = std::fmod(s.dash_offset * s.width, period);
  if (into < 0) into += period;
  size_t k = 0;
  while (into > 0 && into >= lengths[k]) {
    into -= lengths[k];
    k = (k + 1) % lengths.size();
  }
  double left = lengths[k] - into;  // of the current dash or gap
  bool on = (k % 2) == 0;
  std::vector<dpoint> dash;
  if (on) dash.push_back(pts[0]);
  // A dash count so large a pattern would never end is cut short.
  size_t budget = 1 << 20;
  for (size_t i = 0; i + 1 < pts.size() && budget; ++i) {
    dpoint a = pts[i];
    const dpoint b = pts[i + 1];
    double seg = len(sub(b, a));
    const dpoint dir = unit(sub(b, a));
    while (seg >= left && budget--) {
      a = add(a, mul(dir, left));
      seg -= left;
      if (on) {
        dash.push_back(a);
        stroke_run(out, dash, false, s.dash_cap, s.dash_cap, s, tolerance, dir);
        dash.clear();
      } else {
        dash.push_back(a);
      }
      on = !on;
      k = (k + 1) % lengths.size();
      left = lengths[k];
    }
    left -= seg;
    if (on) dash.push_back(b);
  }
  if (on && !dash.empty()) stroke_run(out, dash, false, s.dash_cap, s.dash_cap, s, tolerance);
}

double largest_scale(const affine& m) {
  // The larger singular value of the linear part.
  const double a = m.m11, b = m.m12, c = m.m21, d = m.m22;
  const double s1 = a * a + b * b + c * c + d * d, det = a * d - b * c;
  const double disc = std::sqrt(std::max(0.0, s1 * s1 / 4 - det * det));
  return std::sqrt(std::max(0.0, s1 / 2 + disc));
}

}  // namespace

stroke_params stroke_params_of(FLOAT width, ID2D1StrokeStyle* style) {
  stroke_params p;
  p.width = std::fabs(double(width));
  if (!style) return p;
  p.start_cap = style->GetStartCap();
  p.end_cap = style->GetEndCap();
  p.dash_cap = style->GetDashCap();
  p.join = style->GetLineJoin();
  p.miter_limit = style->GetMiterLimit();
  p.dash_offset = style->GetDashOffset();
  switch (style->GetDashStyle()) {
    case D2D1_DASH_STYLE_DASH: p.dashes = {2, 2}; break;
    case D2D1_DASH_STYLE_DOT: p.dashes = {0, 2}; break;
    case D2D1_DASH_STYLE_DASH_DOT: p.dashes = {2, 2, 0, 2}; break;
    case D2D1_DASH_STYLE_DASH_DOT_DOT: p.dashes = {2, 2, 0, 2, 0, 2}; break;
    case D2D1_DASH_STYLE_CUSTOM: {
      const UINT32 n = style->GetDashesCount();
      std::vector<FLOAT> d(n);
      if (n) style->GetDashes(d.data(), n);
      p.dashes.assign(d.begin(), d.end());
      // An odd count repeats, so dashes and gaps keep alternating.
      if (n % 2) p.dashes.insert(p.dashes.end(), d.begin(), d.end());
      break;
    }
    default: break;
  }
  return p;
}

std::vector<polygon> widened(const figure_set& s, const stroke_params& p, const affine& world, double tolerance) {
  if (!(p.width > 0) || !std::isfinite(p.width)) return {};
  // Flattened in the figures' own space finely enough for the mapped result.
  const double scale = largest_scale(world);
  const double tol = scale > 0 ? tolerance / scale : tolerance;
  polyline_walk w(tol);
  walk_figures(s, affine{}, true, w);
  std::vector<polygon> pieces;
  for (const polyline& line : w.out) {
    if (line.pts.empty()) continue;
    if (p.dashes.empty())
      stroke_run(pieces, line.pts, line.closed, p.start_cap, p.end_cap, p, tol);
    else
      stroke_dashed(pieces, line, p, tol);
  }
  const std::vector<polygon> none;
  std::vector<polygon> area =
      combine_areas({&pieces, fill_rule::NON_ZERO}, {&none, fill_rule::NON_ZERO}, combine_op::UNION);
  if (!world.is_identity()) {
    // A mirroring transform turns every loop over; turned back, outer loops
    // run clockwise again and holes the other way.
    const bool mirrored = world.m11 * world.m22 - world.m12 * world.m21 < 0;
    for (polygon& q : area) {
      for (dpoint& pt : q) pt = world.apply(pt);
      if (mirrored) std::reverse(q.begin(), q.end());
    }
  }
  return area;
}

std::vector<polygon> widened(const figure_set& s, FLOAT width, ID2D1StrokeStyle* style, const affine& world,
                             double tolerance) {
  return widened(s, stroke_params_of(width, style), world, tolerance);
}

}  // namespace platform::d2d
