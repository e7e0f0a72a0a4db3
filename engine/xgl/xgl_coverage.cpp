#include "engine/xgl/xgl_coverage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace xgl {

namespace {

bool finite(double a, double b, double c, double d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// The band's rows: as many as the cell bound allows for the width, at
// least one.
int band_rows(int width) {
  const uint64_t per_row = uint64_t(width) + 2;
  const uint64_t rows = coverage_band::band_cells / per_row;
  return rows < 1 ? 1 : int(std::min<uint64_t>(rows, uint64_t(INT32_MAX)));
}

}  // namespace

coverage_band::coverage_band(const recti& area, work_meter& meter)
    : _meter(meter), _left(area.p1.x), _width(int(area.width())) {}

void coverage_band::start(int top, int rows) {
  _top = double(top);
  _rows = rows;
  const size_t n = size_t(rows) * (size_t(_width) + 2);
  if (_cells.size() < n) _cells.resize(n);
  std::fill(_cells.begin(), _cells.begin() + ptrdiff_t(n), 0.0);
}

void coverage_band::line(double x0, double y0, double x1, double y1) {
  if (_meter.over() || !finite(x0, y0, x1, y1)) return;
  if (!_meter.charge(1)) return;
  x0 -= _left, x1 -= _left, y0 -= _top, y1 -= _top;
  if (y0 == y1) return;
  double dir = 1;
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    dir = -1;
  }
  const double h = _rows;
  if (y1 <= 0 || y0 >= h) return;
  // The part within the band's rows, its ends found on the whole segment.
  const double ya = y0 < 0 ? 0 : y0, yb = y1 > h ? h : y1;
  const double xa = y0 < 0 ? x0 + (x1 - x0) * ((ya - y0) / (y1 - y0)) : x0;
  const double xb = y1 > h ? x0 + (x1 - x0) * ((yb - y0) / (y1 - y0)) : x1;
  // Ends so far apart that their distance is not finite give no place to
  // a cell: the segment is passed over.
  if (!std::isfinite(xa) || !std::isfinite(xb)) return;
  // Cut where it crosses the left and right edges; a part outside stands
  // on the edge it passed.
  const double w = _width;
  if (xa >= 0 && xa <= w && xb >= 0 && xb <= w) {
    piece(xa, ya, xb, yb, dir);
    return;
  }
  double cuts[4] = {ya, 0, 0, yb};
  int n = 1;
  if (xa != xb) {
    for (double edge : {0.0, w}) {
      const double t = (edge - xa) / (xb - xa);
      if (t > 0 && t < 1) cuts[n++] = ya + (yb - ya) * t;
    }
  }
  cuts[n++] = yb;
  if (n == 4 && cuts[1] > cuts[2]) std::swap(cuts[1], cuts[2]);
  for (int i = 0; i + 1 < n; ++i) {
    const double ys = cuts[i], ye = cuts[i + 1];
    if (!(ye > ys)) continue;
    const double xs = xa + (xb - xa) * ((ys - ya) / (yb - ya));
    const double xe = xa + (xb - xa) * ((ye - ya) / (yb - ya));
    if (!std::isfinite(xs) || !std::isfinite(xe)) continue;
    // Right of the area a piece changes no pixel of it.
    if (xs >= w && xe >= w) continue;
    piece(std::clamp(xs, 0.0, w), ys, std::clamp(xe, 0.0, w), ye, dir);
    if (_meter.over()) return;
  }
}

void coverage_band::piece(double xa, double ya, double xb, double yb, double dir) {
  // ya lies within the band's rows (at or above 0), so truncation floors.
  const size_t stride = size_t(_width) + 2;
  const double dxdy = (xb - xa) / (yb - ya);
  // A slope that is not finite (a nearly level piece) must not carry x out
  // of the piece's own columns.
  const double xlo = std::min(xa, xb), xhi = std::max(xa, xb);
  int r = int(ya);
  const int end = std::min(int(yb) + (yb > double(int(yb)) ? 1 : 0), _rows);
  if (r >= end || !_meter.charge(uint64_t(end - r))) return;
  double* row = &_cells[size_t(r) * stride];
  double y = ya, x = xa;
  for (; r < end; ++r, row += stride) {
    const double ynext = std::min(double(r + 1), yb);
    const double xnext = std::clamp(xa + dxdy * (ynext - ya), xlo, xhi);
    const double d = (ynext - y) * dir;
    double lo = x, hi = xnext;
    if (lo > hi) std::swap(lo, hi);
    // Within one column the area right of the part is d times one less its
    // mean distance into the column; across columns each column takes the
    // share its stretch of the x range holds.
    const int c0 = int(lo);
    if (hi <= double(c0 + 1)) {
      const double f = (lo + hi) * 0.5 - c0;
      row[c0] += d - d * f;
      row[c0 + 1] += d * f;
    } else {
      row_span(row, lo, hi, d);
      if (_meter.over()) return;
    }
    x = xnext;
    y = ynext;
  }
}

void coverage_band::row_span(double* row, double xs, double xe, double d) {
  // Rounding may carry an end a hair past the columns.
  if (xe > double(_width)) xe = _width;
  const int c0 = int(xs);
  const int c1 = std::min(int(xe) - (xe == double(int(xe)) ? 1 : 0), _width);
  if (!_meter.charge(uint64_t(c1 - c0 + 1))) return;
  const double per = d / (xe - xs);
  double a = xs;
  for (int k = c0; k <= c1; ++k) {
    const double b = std::min(xe, double(k + 1));
    const double dk = (b - a) * per;
    const double f = (a + b) * 0.5 - k;
    row[k] += dk - dk * f;
    row[k + 1] += dk * f;
    a = b;
  }
}

void coverage_band::resolve(bool even_odd, double scale, bool antialias, uint8_t* out, int stride) {
  const size_t cells = size_t(_width) + 2;
  _meter.charge(uint64_t(_rows) * uint64_t(_width));
  for (int r = 0; r < _rows; ++r) {
    const double* row = &_cells[size_t(r) * cells];
    uint8_t* o = out + ptrdiff_t(r) * stride;
    double acc = 0;
    for (int c = 0; c < _width; ++c) {
      acc += row[c];
      double v = std::fabs(acc);
      if (even_odd) {
        v = std::fmod(v, 2.0);
        if (v > 1) v = 2 - v;
      } else if (v > 1) {
        v = 1;
      }
      if (!antialias) v = v >= 0.5 ? 1 : 0;
      o[c] = uint8_t(v * scale * 255 + 0.5);
    }
  }
}

void coverage_mask::reset() {
  if (surface) cairo_surface_destroy(surface);
  surface = nullptr;
  area = recti();
}

uint64_t coverage_mask::bytes() const {
  return surface ? uint64_t(cairo_image_surface_get_stride(surface)) * uint64_t(area.height()) : 0;
}

uint64_t area_cost(const recti& area) { return area.empty() ? 0 : uint64_t(area.width()) * uint64_t(area.height()); }

bool rasterize(const outline& o, bool even_odd, const recti& area, work_meter& meter, coverage_mask& out, double scale,
               bool antialias) {
  out.reset();
  if (area.empty() || !(scale > 0)) return false;
  const int w = int(area.width()), h = int(area.height());
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  cairo_surface_flush(s);
  uint8_t* pixels = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  coverage_band band(area, meter);
  const int rows = band_rows(w);
  if (scale > 1) scale = 1;
  for (int top = 0; top < h && !meter.over(); top += rows) {
    const int n = std::min(rows, h - top);
    band.start(area.p1.y + top, n);
    o.trace(band);
    if (meter.over()) break;
    band.resolve(even_odd, scale, antialias, pixels + ptrdiff_t(top) * stride, stride);
  }
  if (meter.over()) {
    cairo_surface_destroy(s);
    return false;
  }
  cairo_surface_mark_dirty(s);
  out.surface = s;
  out.area = area;
  return true;
}

}  // namespace xgl
