#include "engine/html/paint/html_gradient_brush.h"

#include <algorithm>
#include <cmath>

#include "engine/gool/gool_graphics.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"

namespace html {

namespace {

using rect = gool::geom::rect_t<int>;
using gool::pointf;

constexpr double two_pi = 6.283185307179586;

float px_x(view* v, element* e, const length_v& l, const rect& r) {
  if (!l.is_defined()) return 0;
  return pixels(v, e, l, gool::geom::size_t<int>(r.p2.x - r.p1.x, r.p2.y - r.p1.y)).eval_x();
}
float px_y(view* v, element* e, const length_v& l, const rect& r) {
  if (!l.is_defined()) return 0;
  return pixels(v, e, l, gool::geom::size_t<int>(r.p2.x - r.p1.x, r.p2.y - r.p1.y)).eval_y();
}

bool is_percent(const length_v& l) { return l.unit == unit_type::pr; }
float percent_of(const length_v& l) { return float(l.value) / 1000.0f; }

float dot(pointf a, pointf b) { return a.x * b.x + a.y * b.y; }

// The "left-to-right" mapping: the horizontal code (bits 12..14) is 3.
bool mirrored(view* v, element* e) {
  if (!e) return false;
  return ((uint32_t(used_style_of(v, e).mapping._v) >> 12) & 7) == 3;
}

// One axis of a gradient whose extent is given: from a start that is a
// percentage the extent is placed so that the percentage holds for the
// gradient line as for the box; otherwise from the start length.
void extent_axis(float lo, float size, const length_v& start, float start_px, float d, float& s_out, float& e_out) {
  if (is_percent(start)) {
    const float p = percent_of(start);
    const float s = lo + size * p / 100 - std::fabs(d) * p / 100 + 0.5f;
    if (d > 0) {
      s_out = s;
      e_out = s + d;
    } else {
      e_out = s;
      s_out = s - d;
    }
    return;
  }
  s_out = lo + start_px - 0.5f;
  e_out = s_out + d;
}

}  // namespace

void add_gradient_stops(gool::gradient_brush& b, const gradient& g, view* v, element* e) {
  tool::handle<gradient> copy = g.clone();
  if (!copy) return;
  copy->normalize_stops();
  gool::argb current(0, 0, 0, 255);
  if (e) {
    const gool::color_v c = used_style_of(v, e).color;
    if (c.is_defined() && !c.is_current()) current = c.to_argb();
  }
  for (const gradient_stop& s : copy->stops) b.add_stop(s.position, s.color.is_current() ? current : s.color.to_argb());
}

void make_gradient_brush(tool::handle<gool::brush>& out, view* v, const rect& r, element* e, const gradient* g) {
  out = nullptr;
  if (!g) return;
  switch (g->type()) {
    case 1: make_linear_brush(out, v, r, e, static_cast<const linear_gradient&>(*g)); break;
    case 2: make_radial_brush(out, v, r, e, static_cast<const radial_gradient&>(*g)); break;
    default: break;
  }
}

void make_linear_brush(tool::handle<gool::brush>& out, view* v, const rect& r, element* e, const linear_gradient& g) {
  tool::handle<gool::linear_brush> b = new gool::linear_brush(pointf(0, 0), pointf(0, 0));
  add_gradient_stops(*b, g, v, e);
  const float x1 = float(r.p1.x), y1 = float(r.p1.y);
  const float w = float(r.p2.x - r.p1.x), h = float(r.p2.y - r.p1.y);
  pointf& start = b->start;
  pointf& end = b->end;
  const bool start_given = g.start.x.is_defined() || g.start.y.is_defined();
  const bool extent_given = g.end.x.is_defined() && g.end.y.is_defined();

  if (extent_given) {
    const float dx = px_x(v, e, g.end.x, r);
    const float dy = px_y(v, e, g.end.y, r);
    extent_axis(x1, w, g.start.x, px_x(v, e, g.start.x, r), dx, start.x, end.x);
    extent_axis(y1, h, g.start.y, px_y(v, e, g.start.y, r), dy, start.y, end.y);
  } else if ((g.start.x.is_defined() && g.start.y.is_defined()) || (!start_given && g.angle.is_undefined())) {
    // Without a start or an angle the gradient runs from the middle of the
    // top edge down, as one written "to bottom".
    length_pair_v from = g.start;
    if (!start_given) {
      from.x.set_percent(50);
      from.y.set_percent(0);
    }
    // Both ends lie on pixel centres (half a pixel in), so the line still
    // passes through the centre: moving only the mirrored end would tilt a
    // gradient whose start lies on a centre line.
    start = pointf(x1 + px_x(v, e, from.x, r) + 0.5f, y1 + px_y(v, e, from.y, r) + 0.5f);
    const pointf m(x1 + w / 2 + 0.5f, y1 + h / 2 + 0.5f);
    end = pointf(2 * m.x - start.x, 2 * m.y - start.y);
  }

  if (g.angle.is_defined()) {
    const float a = g.angle.val();
    if (!start_given) {
      gradient_line_for_angle(a, r, start, end);
    } else if (extent_given) {
      const float lx = std::min(start.x, end.x), hx = std::max(start.x, end.x);
      const float ly = std::min(start.y, end.y), hy = std::max(start.y, end.y);
      const pointf m((lx + hx) / 2 + 0.5f, (ly + hy) / 2 + 0.5f);
      end = pointf(std::cos(a) * (hx - lx) / 2 + m.x, std::sin(a) * (hy - ly) / 2 + m.y);
      start = pointf(2 * m.x - end.x, 2 * m.y - end.y);
    } else {
      end = gradient_end_for_angle(a, start, r);
    }
  }
  if (mirrored(v, e)) std::swap(start, end);
  out = b.ptr();
}

pointf gradient_end_for_angle(float angle, pointf start, const rect& r) {
  double a = std::fmod(double(angle), two_pi);
  // A negative remainder is the same direction a whole turn later; taken
  // as it is, it would pick the corner behind the direction.
  if (a < 0) a += two_pi;
  pointf corner;
  if (a < two_pi / 4)
    corner = pointf(float(r.p2.x), float(r.p2.y));
  else if (a < two_pi / 2)
    corner = pointf(float(r.p1.x), float(r.p2.y));
  else if (a < two_pi * 3 / 4)
    corner = pointf(float(r.p1.x), float(r.p1.y));
  else
    corner = pointf(float(r.p2.x), float(r.p1.y));
  const pointf w(corner.x - start.x, corner.y - start.y);
  const float len = std::sqrt(dot(w, w));
  const pointf d(float(std::cos(a)) * len, float(std::sin(a)) * len);
  const float dd = dot(d, d);
  if (dd == 0) return start;
  const float t = dot(w, d) / dd;
  return pointf(start.x + d.x * t, start.y + d.y * t);
}

void gradient_line_for_angle(float angle, const rect& r, pointf& start, pointf& end) {
  const pointf m(float(r.p1.x + r.p2.x) / 2, float(r.p1.y + r.p2.y) / 2);
  // The projection is scale-free: a unit direction serves.
  const pointf d(std::cos(angle), std::sin(angle));
  // The corner the direction points into reaches farthest along it: the
  // gradient line then spans the whole rectangle, whatever the quadrant.
  const pointf corner(d.x >= 0 ? float(r.p2.x) : float(r.p1.x), d.y >= 0 ? float(r.p2.y) : float(r.p1.y));
  const pointf w(corner.x - m.x, corner.y - m.y);
  const float t = dot(w, d) / dot(d, d);
  const pointf p(d.x * t, d.y * t);
  if (t > 0) {
    start = pointf(m.x - p.x, m.y - p.y);
    end = pointf(m.x + p.x, m.y + p.y);
  } else {
    start = pointf(m.x + p.x, m.y + p.y);
    end = pointf(m.x - p.x, m.y - p.y);
  }
}

void make_radial_brush(tool::handle<gool::brush>& out, view* v, const rect& r, element* e, const radial_gradient& g) {
  tool::handle<gool::radial_brush> b = new gool::radial_brush(pointf(0, 0), gool::sizef(0, 0), gool::sizef(0, 0));
  add_gradient_stops(*b, g, v, e);
  const float x1 = float(r.p1.x), y1 = float(r.p1.y), x2 = float(r.p2.x), y2 = float(r.p2.y);
  // A gradient without a centre is centred in the rectangle.
  const float cx = g.center.x.is_defined() ? x1 + px_x(v, e, g.center.x, r) - 0.5f : (x1 + x2) / 2;
  const float cy = g.center.y.is_defined() ? y1 + px_y(v, e, g.center.y, r) - 0.5f : (y1 + y2) / 2;
  float rx = 0, ry = 0;
  const bool closest = g.size == 0 || g.size == 1;
  const bool corner = g.size == 1 || g.size == 3;
  if (g.shape == 2) {
    rx = closest ? std::min(x2 - cx, cx - x1) : std::max(x2 - cx, cx - x1);
    ry = closest ? std::min(y2 - cy, cy - y1) : std::max(y2 - cy, cy - y1);
    if (corner) {
      rx *= 1.41421f;
      ry *= 1.41421f;
    }
  } else if (g.shape == 1) {
    float radius = 0;
    if (corner) {
      const float d[4] = {std::hypot(cx - x1, cy - y1), std::hypot(x2 - cx, cy - y1), std::hypot(x2 - cx, y2 - cy),
                          std::hypot(cx - x1, y2 - cy)};
      radius = g.size == 1 ? *std::min_element(d, d + 4) : *std::max_element(d, d + 4);
    } else {
      const float d[4] = {cx - x1, x2 - cx, cy - y1, y2 - cy};
      radius = g.size == 0 ? *std::min_element(d, d + 4) : *std::max_element(d, d + 4);
    }
    rx = ry = radius;
  } else {
    rx = px_x(v, e, g.radii.x, r) - 0.5f;
    ry = px_y(v, e, g.radii.y, r) - 0.5f;
  }
  b->center = pointf(cx, cy);
  b->radii = gool::sizef(rx, ry);
  if (mirrored(v, e)) b->center.x = (x1 + (x2 - x1)) - (cx - x1);
  out = b.ptr();
}

}  // namespace html
