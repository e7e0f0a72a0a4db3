#include "engine/xgl/xgl_outline.h"

#include <algorithm>
#include <cmath>

#include "engine/xgl/xgl_path.h"

namespace xgl {

namespace {

struct dpoint {
  double x = 0, y = 0;
};

dpoint operator+(dpoint a, dpoint b) { return {a.x + b.x, a.y + b.y}; }
dpoint operator-(dpoint a, dpoint b) { return {a.x - b.x, a.y - b.y}; }
dpoint operator*(dpoint a, double k) { return {a.x * k, a.y * k}; }
bool operator==(dpoint a, dpoint b) { return a.x == b.x && a.y == b.y; }
double length(dpoint a) { return std::hypot(a.x, a.y); }

dpoint of(pointf p) { return {double(p.x), double(p.y)}; }

dpoint apply(const cairo_matrix_t& m, dpoint p) {
  return {m.xx * p.x + m.xy * p.y + m.x0, m.yx * p.x + m.yy * p.y + m.y0};
}

dpoint cubic_at(dpoint p0, dpoint p1, dpoint p2, dpoint p3, double t) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// The pieces a cubic is flattened into for the tolerance: the bound on the
// second differences of its control points.
int cubic_pieces(dpoint p0, dpoint p1, dpoint p2, dpoint p3, double tolerance) {
  const double dd = std::max(length(p0 - p1 * 2 + p2), length(p1 - p2 * 2 + p3));
  const double n = std::ceil(std::sqrt(0.75 * dd / tolerance));
  if (!(n >= 1)) return 1;
  return n > max_curve_pieces ? max_curve_pieces : int(n);
}

// Where curves need not be flattened finely: a band (device pixels) and
// how far past their points the drawing reaches; a curve whose control
// points lie wholly outside becomes `outside_pieces` pieces.
struct curve_cull {
  const cairo_matrix_t* to_device = nullptr;
  double left = 0, top = 0, right = 0, bottom = 0, reach = 0;
  int outside_pieces = 1;

  bool outside(dpoint p0, dpoint p1, dpoint p2, dpoint p3) const {
    if (!to_device) return false;
    const dpoint q[4] = {apply(*to_device, p0), apply(*to_device, p1), apply(*to_device, p2), apply(*to_device, p3)};
    const double ylo = std::min({q[0].y, q[1].y, q[2].y, q[3].y}), yhi = std::max({q[0].y, q[1].y, q[2].y, q[3].y});
    const double xlo = std::min({q[0].x, q[1].x, q[2].x, q[3].x}), xhi = std::max({q[0].x, q[1].x, q[2].x, q[3].x});
    return yhi + reach <= top || ylo - reach >= bottom || xhi + reach <= left || xlo - reach >= right;
  }
};

// Walks the record's figures: start(point) at each figure's start, to(point)
// along it, end(closed, drew) when it ends. Points go through `m`; curves
// are flattened to `tolerance` there (more coarsely where `cull` says they
// do not show). A figure ended by a close and followed by a drawing
// command without a move starts again at its first point.
template <class Start, class To, class End> void walk_flattened(const path_view& p, const cairo_matrix_t& m,
                                                                double tolerance, const curve_cull& cull,
                                                                const Start& start, const To& to, const End& end) {
  const pointf* pt = p.points.start;
  const pointf* const pend = p.points.start + p.points.length;
  bool open = false, drew = false;
  dpoint current, first;
  auto finish = [&](bool closed) {
    if (open) end(closed, drew);
    open = drew = false;
  };
  auto begin_at = [&](dpoint q) {
    finish(false);
    current = first = q;
    open = true;
    start(q);
  };
  for (uint8_t v : p.verbs) {
    switch (v) {
      case path::MOVE:
        if (pt + 1 > pend) return finish(false);
        begin_at(apply(m, of(*pt++)));
        break;
      case path::LINE: {
        if (pt + 1 > pend) return finish(false);
        const dpoint q = apply(m, of(*pt++));
        if (!open) begin_at(current);
        to(q);
        current = q;
        drew = true;
        break;
      }
      case path::CUBIC: {
        if (pt + 3 > pend) return finish(false);
        const dpoint c1 = apply(m, of(pt[0])), c2 = apply(m, of(pt[1])), e = apply(m, of(pt[2]));
        pt += 3;
        if (!open) begin_at(current);
        int n = cubic_pieces(current, c1, c2, e, tolerance);
        if (n > cull.outside_pieces && cull.outside(current, c1, c2, e)) n = cull.outside_pieces;
        for (int i = 1; i < n; ++i) to(cubic_at(current, c1, c2, e, double(i) / n));
        to(e);
        current = e;
        drew = true;
        break;
      }
      default:
        if (open) {
          finish(true);
          current = first;
        }
        break;
    }
  }
  finish(false);
}

}  // namespace

double largest_scale(const cairo_matrix_t& m) {
  const double a = m.xx, b = m.yx, c = m.xy, d = m.yy;
  const double s = a * a + b * b + c * c + d * d;
  const double t = std::sqrt(std::max(
      0.0, (a * a + b * b - c * c - d * d) * (a * a + b * b - c * c - d * d) + 4 * (a * c + b * d) * (a * c + b * d)));
  const double r = std::sqrt((s + t) / 2);
  return std::isfinite(r) ? r : 0;
}

// --- fill ---------------------------------------------------------------------------------------
namespace {

// Adds a cubic to the band: skipped above, below or right of it, its chord
// left of it, else flattened.
void band_cubic(coverage_band& band, dpoint p0, dpoint p1, dpoint p2, dpoint p3) {
  const double ylo = std::min({p0.y, p1.y, p2.y, p3.y}), yhi = std::max({p0.y, p1.y, p2.y, p3.y});
  if (yhi <= band.top() || ylo >= band.bottom()) return;
  const double xlo = std::min({p0.x, p1.x, p2.x, p3.x}), xhi = std::max({p0.x, p1.x, p2.x, p3.x});
  if (xlo >= band.right()) return;
  if (xhi <= band.left()) {
    band.line(p0.x, p0.y, p3.x, p3.y);
    return;
  }
  const int n = cubic_pieces(p0, p1, p2, p3, flatten_tolerance);
  dpoint a = p0;
  for (int i = 1; i <= n && !band.stopped(); ++i) {
    const dpoint b = i == n ? p3 : cubic_at(p0, p1, p2, p3, double(i) / n);
    band.line(a.x, a.y, b.x, b.y);
    a = b;
  }
}

}  // namespace

void fill_outline::trace(coverage_band& band) const {
  const pointf* pt = _path.points.start;
  const pointf* const pend = _path.points.start + _path.points.length;
  dpoint current, first;
  bool open = false;
  auto close = [&] {
    if (open && !(current == first)) band.line(current.x, current.y, first.x, first.y);
    current = first;
    open = false;
  };
  uint32_t k = 0;
  for (uint8_t v : _path.verbs) {
    if ((++k & 1023) == 0 && band.stopped()) return;
    switch (v) {
      case path::MOVE:
        if (pt + 1 > pend) return close();
        close();
        current = first = apply(_m, of(*pt++));
        open = true;
        break;
      case path::LINE: {
        if (pt + 1 > pend) return close();
        const dpoint q = apply(_m, of(*pt++));
        band.line(current.x, current.y, q.x, q.y);
        current = q;
        open = true;
        break;
      }
      case path::CUBIC: {
        if (pt + 3 > pend) return close();
        const dpoint c1 = apply(_m, of(pt[0])), c2 = apply(_m, of(pt[1])), e = apply(_m, of(pt[2]));
        pt += 3;
        band_cubic(band, current, c1, c2, e);
        current = e;
        open = true;
        break;
      }
      default: close(); break;
    }
  }
  close();
}

rectf fill_outline::device_bounds() const {
  if (!_path.points.length) return rectf();
  double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
  for (const pointf& p : _path.points) {
    const dpoint q = apply(_m, of(p));
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
    x1 = std::min(x1, q.x), y1 = std::min(y1, q.y), x2 = std::max(x2, q.x), y2 = std::max(y2, q.y);
  }
  if (!(x2 >= x1)) return rectf();
  return rectf(float(x1), float(y1), float(x2), float(y2));
}

// --- stroke --------------------------------------------------------------------------------------
namespace {

// Closed pieces in user space into the band: mapped to device pixels,
// skipped outside the band, turned to one orientation.
class piece_sink {
 public:
  piece_sink(coverage_band& b, const cairo_matrix_t& m) : _band(b), _m(m), _scale(largest_scale(m)) {}

  void polygon(const dpoint* p, int n) {
    _device.clear();
    double ylo = INFINITY, yhi = -INFINITY, xlo = INFINITY, xhi = -INFINITY, area = 0;
    for (int i = 0; i < n; ++i) {
      const dpoint q = apply(_m, p[i]);
      _device.push_back(q);
      ylo = std::min(ylo, q.y), yhi = std::max(yhi, q.y), xlo = std::min(xlo, q.x), xhi = std::max(xhi, q.x);
    }
    // A closed piece wholly left of the band winds its rows both ways.
    if (yhi <= _band.top() || ylo >= _band.bottom() || xlo >= _band.right() || xhi <= _band.left()) return;
    for (int i = 0; i < n; ++i) {
      const dpoint& a = _device[size_t(i)];
      const dpoint& b = _device[size_t((i + 1) % n)];
      area += a.x * b.y - b.x * a.y;
    }
    if (!(area != 0) || !std::isfinite(area)) return;
    for (int i = 0; i < n; ++i) {
      const int j = area > 0 ? i : n - 1 - i;
      const int k = area > 0 ? (i + 1) % n : (2 * n - 2 - i) % n;
      const dpoint& a = _device[size_t(j)];
      const dpoint& b = _device[size_t(k)];
      _band.line(a.x, a.y, b.x, b.y);
    }
  }

  // A disc as a polygon within the tolerance, its corners set out so that
  // it holds the disc's area.
  void disc(dpoint c, double r) {
    const double rd = r * _scale;
    int n = 8;
    if (rd > flatten_tolerance) {
      const double step = std::acos(std::max(-1.0, 1 - flatten_tolerance / rd));
      n = step > 0 ? int(std::ceil(M_PI / step)) * 2 : 512;
      n = std::clamp(n, 8, 512);
    }
    const double turn = 2 * M_PI / n;
    const double ra = r * std::sqrt(turn / std::sin(turn));
    _circle.resize(size_t(n));
    for (int i = 0; i < n; ++i) _circle[size_t(i)] = {c.x + ra * std::cos(turn * i), c.y + ra * std::sin(turn * i)};
    polygon(_circle.data(), n);
  }

  // The sector of the disc at c from the radius vector `from` turned by
  // `sweep` radians (at most a half turn each way): the centre, then the
  // arc within the tolerance.
  void sector(dpoint c, dpoint from, double sweep) {
    const double r = length(from);
    const double rd = r * _scale;
    int n = 2;
    if (rd > flatten_tolerance) {
      const double step = std::acos(std::max(-1.0, 1 - flatten_tolerance / rd));
      n = step > 0 ? int(std::ceil(std::fabs(sweep) / step)) : 256;
      n = std::clamp(n, 2, 256);
    }
    _circle.resize(size_t(n) + 2);
    _circle[0] = c;
    for (int i = 0; i <= n; ++i) {
      const double a = sweep * i / n, ca = std::cos(a), sa = std::sin(a);
      _circle[size_t(i) + 1] = {c.x + from.x * ca - from.y * sa, c.y + from.x * sa + from.y * ca};
    }
    polygon(_circle.data(), n + 2);
  }

  bool stopped() const { return _band.stopped(); }
  bool charge() { return _band.charge(1); }

 private:
  coverage_band& _band;
  const cairo_matrix_t& _m;
  double _scale;
  std::vector<dpoint> _device, _circle;
};

// Strokes figures handed over point by point: a segment's piece as each
// point comes, the join of the vertex before it, and the caps (or the
// closing segment and join) when the figure ends.
class figure_stroker {
 public:
  figure_stroker(piece_sink& sink, const stroke_style& s, double half) : _sink(sink), _s(s), _hw(half) {}

  void begin(dpoint p) {
    _first = _last = p;
    _points = 1;
  }
  void to(dpoint q) {
    if (q == _last) return;
    _sink.charge();
    segment(_last, q);
    if (_points >= 2) join(_before, _last, q);
    if (_points == 1) _second = q;
    _before = _last;
    _last = q;
    ++_points;
  }
  // `drew`: the figure had a drawing command (a point alone then draws its
  // dot).
  void end(bool closed, bool drew) {
    if (_points == 1) {
      if (drew) dot(_first);
      return;
    }
    if (closed && _points > 2) {
      to(_first);
      join(_before, _first, _second);
      return;
    }
    cap(_first, _second);
    cap(_last, _before);
  }

 private:
  static dpoint unit(dpoint a, dpoint b) {
    const dpoint d = b - a;
    const double l = length(d);
    return l > 0 ? d * (1 / l) : dpoint{1, 0};
  }

  void segment(dpoint a, dpoint b) {
    const dpoint u = unit(a, b);
    const dpoint n{-u.y * _hw, u.x * _hw};
    const dpoint q[4] = {a + n, b + n, b - n, a - n};
    _sink.polygon(q, 4);
  }

  // The join's piece fills the outer side of the vertex between the
  // segments' ends, meeting each along its end edge: the pieces of a stroke
  // abut rather than overlap.
  void join(dpoint a, dpoint p, dpoint b) {
    const dpoint u0 = unit(a, p), u1 = unit(p, b);
    const double cross = u0.x * u1.y - u0.y * u1.x, dot = u0.x * u1.x + u0.y * u1.y;
    if (std::fabs(cross) < 1e-12 && dot > 0) return;
    // The outer side is away from the turn.
    const double side = cross > 0 ? -1 : 1;
    const dpoint n0{-u0.y * side, u0.x * side}, n1{-u1.y * side, u1.x * side};
    const dpoint o0 = p + n0 * _hw, o1 = p + n1 * _hw;
    if (_s.join == CAIRO_LINE_JOIN_ROUND) {
      // A U-turn turns a half turn about the outer side.
      const double turn =
          std::fabs(cross) < 1e-12 ? M_PI * side : std::atan2(n0.x * n1.y - n0.y * n1.x, n0.x * n1.x + n0.y * n1.y);
      _sink.sector(p, n0 * _hw, turn);
      return;
    }
    if (_s.join == CAIRO_LINE_JOIN_MITER) {
      const double cos_half = std::sqrt(std::max(0.0, (1 + n0.x * n1.x + n0.y * n1.y) / 2));
      const dpoint mid = n0 + n1;
      const double ml = length(mid);
      if (cos_half > 1e-9 && 1 / cos_half <= _s.miter_limit && ml > 0) {
        const dpoint tip = p + mid * (_hw / (cos_half * ml));
        const dpoint q[4] = {p, o0, tip, o1};
        _sink.polygon(q, 4);
        return;
      }
    }
    const dpoint q[3] = {p, o0, o1};
    _sink.polygon(q, 3);
  }

  // The cap at `end`, the figure running from `end` towards `toward`.
  void cap(dpoint end, dpoint toward) {
    if (_s.cap == CAIRO_LINE_CAP_ROUND) {
      // Half a disc past the end edge: from the left side round to the
      // right.
      const dpoint u = unit(toward, end);
      _sink.sector(end, dpoint{-u.y * _hw, u.x * _hw}, -M_PI);
    } else if (_s.cap == CAIRO_LINE_CAP_SQUARE) {
      const dpoint u = unit(toward, end);
      const dpoint n{-u.y * _hw, u.x * _hw}, out = u * _hw;
      const dpoint q[4] = {end + n, end + n + out, end - n + out, end - n};
      _sink.polygon(q, 4);
    }
  }

  void dot(dpoint p) {
    if (_s.cap == CAIRO_LINE_CAP_ROUND) {
      _sink.disc(p, _hw);
    } else if (_s.cap == CAIRO_LINE_CAP_SQUARE) {
      const dpoint q[4] = {
          {p.x - _hw, p.y - _hw}, {p.x + _hw, p.y - _hw}, {p.x + _hw, p.y + _hw}, {p.x - _hw, p.y + _hw}};
      _sink.polygon(q, 4);
    }
  }

  piece_sink& _sink;
  const stroke_style& _s;
  double _hw;
  dpoint _first, _second, _before, _last;
  uint64_t _points = 0;
};

// Cuts figures handed over point by point into their dashes, each an open
// figure of the stroker; the pattern starts again with each figure.
class dasher {
 public:
  dasher(const stroke_style& s, figure_stroker& out) : _d(s.dashes), _out(out) {
    for (double v : _d) _total += v;
    _phase = std::isfinite(s.dash_phase) ? std::fmod(s.dash_phase, _total) : 0;
    if (_phase < 0) _phase += _total;
  }

  void begin(dpoint p) {
    _i = 0;
    double left = _phase;
    while (left >= _d[_i]) {
      left -= _d[_i];
      _i = (_i + 1) % _d.size();
    }
    _remain = _d[_i] - left;
    _on = _i % 2 == 0;
    _last = p;
    if (_on) _out.begin(p);
  }

  // False once the sink stopped.
  bool to(dpoint b, piece_sink& sink) {
    const dpoint a = _last;
    const double l = length(b - a);
    double at = 0;
    while (l - at > _remain) {
      if (!sink.charge()) return false;
      at += _remain;
      const dpoint q = a + (b - a) * (at / l);
      if (_on) {
        _out.to(q);
        _out.end(false, true);
      } else {
        _out.begin(q);
      }
      _on = !_on;
      _i = (_i + 1) % _d.size();
      _remain = _d[_i];
    }
    _remain -= l - at;
    if (_on) _out.to(b);
    _last = b;
    return true;
  }

  void end() {
    if (_on) _out.end(false, true);
  }

 private:
  const std::vector<double>& _d;
  figure_stroker& _out;
  double _total = 0, _phase = 0, _remain = 0;
  size_t _i = 0;
  bool _on = false;
  dpoint _last;
};

bool dashed(const stroke_style& s) {
  if (s.dashes.size() < 2 || s.dashes.size() % 2) return false;
  double total = 0;
  for (double v : s.dashes) {
    if (!(v >= 0) || !std::isfinite(v)) return false;
    total += v;
  }
  return total > 0 && std::isfinite(total);
}

}  // namespace

void stroke_outline::trace(coverage_band& band) const {
  const bool hairline = !(_style.width > 0);
  // A hairline is stroked one pixel wide in device space.
  cairo_matrix_t identity;
  cairo_matrix_init_identity(&identity);
  const double scale = largest_scale(_m);
  if (!hairline && !(scale > 0)) return;
  const bool dashes = dashed(_style);
  piece_sink sink(band, hairline ? identity : _m);
  figure_stroker stroker(sink, _style, hairline ? 0.5 : _style.width / 2);
  dasher cutter(_style, stroker);
  curve_cull cull;
  cull.to_device = hairline ? &identity : &_m;
  cull.left = band.left(), cull.top = band.top(), cull.right = band.right(), cull.bottom = band.bottom();
  cull.reach = reach();
  // A dashed curve out of sight still needs its length, near enough.
  cull.outside_pieces = dashes ? 16 : 1;
  bool going = true;
  dpoint figure_first;
  walk_flattened(
      _path, hairline ? _m : identity, hairline ? flatten_tolerance : flatten_tolerance / scale, cull,
      [&](dpoint q) {
        going = !band.stopped();
        if (!going) return;
        figure_first = q;
        if (dashes)
          cutter.begin(q);
        else
          stroker.begin(q);
      },
      [&](dpoint q) {
        if (!going) return;
        if (dashes)
          going = cutter.to(q, sink);
        else
          stroker.to(q);
        if (band.stopped()) going = false;
      },
      [&](bool closed, bool drew) {
        if (!going) return;
        if (!dashes) {
          stroker.end(closed, drew);
          return;
        }
        if (closed) going = cutter.to(figure_first, sink);
        cutter.end();
      });
}

double stroke_outline::reach() const {
  if (!(_style.width > 0)) return 1;
  const double miter = _style.join == CAIRO_LINE_JOIN_MITER ? std::max(_style.miter_limit, 1.0) : 1.0;
  const double r = _style.width / 2 * largest_scale(_m) * std::max(miter, M_SQRT2) + 1;
  return std::isfinite(r) ? std::min(r, 1e9) : 1e9;
}

rectf stroke_outline::device_bounds() const {
  const rectf b = fill_outline(_path, _m).device_bounds();
  if (b.p2.x < b.p1.x) return b;
  const float r = float(reach());
  return rectf(b.p1.x - r, b.p1.y - r, b.p2.x + r, b.p2.y + r);
}

double conversion_cost(const path_view& p, const cairo_matrix_t& m, const stroke_style* stroke, const recti& area) {
  const double w = area.width(), h = area.height();
  const double scale = largest_scale(m);
  const double width = stroke ? (stroke->width > 0 ? stroke->width * scale : 1) : 0;
  // A segment: each row it crosses within the area at most three units
  // (the row, a span's start and the column it shares with the next row),
  // each column one more; a stroke's two long sides, then its ends and join
  // across the width.
  auto segment = [&](dpoint a, dpoint b) {
    const double spans = 3 * (std::min(std::fabs(b.y - a.y), h) + 1) + std::min(std::fabs(b.x - a.x), w) + 2;
    return stroke ? 2 * spans + 8 * (std::min(width, h + w) + 2) : spans;
  };
  double cost = w * h;
  const pointf* pt = p.points.start;
  const pointf* const pend = p.points.start + p.points.length;
  dpoint current, first;
  for (uint8_t v : p.verbs) {
    switch (v) {
      case path::MOVE:
        if (pt + 1 > pend) return cost;
        if (!stroke) cost += segment(current, first);
        current = first = apply(m, of(*pt++));
        break;
      case path::LINE: {
        if (pt + 1 > pend) return cost;
        const dpoint q = apply(m, of(*pt++));
        cost += segment(current, q);
        current = q;
        break;
      }
      case path::CUBIC: {
        if (pt + 3 > pend) return cost;
        const dpoint c1 = apply(m, of(pt[0])), c2 = apply(m, of(pt[1])), e = apply(m, of(pt[2]));
        pt += 3;
        const double pieces = cubic_pieces(current, c1, c2, e, flatten_tolerance);
        cost += segment(current, c1) + segment(c1, c2) + segment(c2, e) +
                (stroke ? pieces * 8 * (std::min(width, h + w) + 2) : pieces);
        current = e;
        break;
      }
      default:
        cost += segment(current, first);
        current = first;
        break;
    }
  }
  return std::isfinite(cost) ? cost : INFINITY;
}

namespace {

// A cubic's length: the mean of its chord and its control polygon, on its
// halves `depth` times over.
double estimated_length(dpoint p0, dpoint p1, dpoint p2, dpoint p3, int depth) {
  if (depth <= 0) return (length(p3 - p0) + length(p1 - p0) + length(p2 - p1) + length(p3 - p2)) / 2;
  const dpoint a = (p0 + p1) * 0.5, b = (p1 + p2) * 0.5, c = (p2 + p3) * 0.5;
  const dpoint d = (a + b) * 0.5, e = (b + c) * 0.5, mid = (d + e) * 0.5;
  return estimated_length(p0, a, d, mid, depth - 1) + estimated_length(mid, e, c, p3, depth - 1);
}

}  // namespace

double dash_count(const path_view& p, const stroke_style& s) {
  if (!dashed(s)) return 0;
  double total = 0;
  int ons = 0;
  for (size_t i = 0; i < s.dashes.size(); ++i) {
    total += s.dashes[i];
    if (i % 2 == 0) ++ons;
  }
  // A curve is cut in four, each quarter taken as long as the mean of its
  // chord and its control polygon (the arc lies between the two; the sum
  // is within a few parts in a thousand of it), so that no curve is
  // flattened for a count the drawing thread makes each time it paints; a
  // piece whose length is not finite adds nothing.
  const pointf* pt = p.points.start;
  const pointf* const pend = p.points.start + p.points.length;
  double dashes = 0, figure = 0;
  bool open = false;
  dpoint current, first;
  auto add = [&](double l) {
    if (std::isfinite(l)) figure += l;
  };
  auto finish = [&](bool closed) {
    if (!open) return;
    if (closed) add(length(first - current));
    dashes += std::ceil(figure / total) * ons;
    figure = 0;
    open = false;
  };
  auto begin = [&] {
    if (open) return;
    first = current;
    open = true;
  };
  for (uint8_t v : p.verbs) {
    switch (v) {
      case path::MOVE:
        if (pt + 1 > pend) {
          finish(false);
          return dashes;
        }
        finish(false);
        current = first = of(*pt++);
        open = true;
        break;
      case path::LINE: {
        if (pt + 1 > pend) {
          finish(false);
          return dashes;
        }
        const dpoint q = of(*pt++);
        begin();
        add(length(q - current));
        current = q;
        break;
      }
      case path::CUBIC: {
        if (pt + 3 > pend) {
          finish(false);
          return dashes;
        }
        const dpoint c1 = of(pt[0]), c2 = of(pt[1]), e = of(pt[2]);
        pt += 3;
        begin();
        add(estimated_length(current, c1, c2, e, 2));
        current = e;
        break;
      }
      default:
        if (open) {
          finish(true);
          current = first;
        }
        break;
    }
  }
  finish(false);
  return dashes;
}

double dash_duty(const stroke_style& s) {
  if (!dashed(s)) return 1;
  double total = 0, on = 0;
  for (size_t i = 0; i < s.dashes.size(); ++i) {
    total += s.dashes[i];
    if (i % 2 == 0) on += s.dashes[i];
  }
  return on / total;
}

}  // namespace xgl
