/*
 * Holds a set of whole pixels as a pixman region and converts between it and paths. set_path draws
 * a path without antialiasing and gathers the covered pixels as boxes, op combines two regions,
 * and boundary_path traces the boxes back into closed figures of horizontal and vertical lines.
 * The tracing relies on pixman's box order: bands from top to bottom, and boxes from left to right
 * within a band.
 */
#include "engine/xgl/xgl_region.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "engine/tool/tl_array.h"

#include "engine/xgl/xgl_path.h"

namespace xgl {

region::region() { pixman_region32_init(&_r); }
region::~region() { pixman_region32_fini(&_r); }

bool region::is_empty() const { return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&_r)); }

// The array belongs to the region and is good only until the region next changes.
const pixman_box32_t* region::boxes(int& count) const {
  return pixman_region32_rectangles(const_cast<pixman_region32_t*>(&_r), &count);
}

// The old content is cleared first, so a false return leaves the region empty. An empty path also
// gives an empty region, but returns true.
bool region::set_path(const path& p) {
  pixman_region32_clear(&_r);
  if (p.is_empty()) return true;
  const rectf b = p.bounds();
  if (!std::isfinite(b.p1.x) || !std::isfinite(b.p1.y) || !std::isfinite(b.p2.x) || !std::isfinite(b.p2.y))
    return false;
  // One spare pixel on each side: bounds from 0.2 to 9.5 become -1 to 11, a width of 12. Bounds of
  // no width still give 2, so the division for the strip height never meets zero.
  const double x0 = std::floor(b.p1.x) - 1, y0 = std::floor(b.p1.y) - 1;
  const double x1 = std::ceil(b.p2.x) + 1, y1 = std::ceil(b.p2.y) + 1;
  // Checked while still in double, so that the conversions to int below stay in range.
  if (x0 < -1e9 || y0 < -1e9 || x1 > 1e9 || y1 > 1e9) return false;
  const double w = x1 - x0, h = y1 - y0;
  if (w * h > double(1 << 26) || w > 1e6 || h > 1e6) return false;

  // Scan-converted in strips of at most 2^20 pixels, pixel centres only.
  const int width = int(w), height = int(h);
  // A width of 2000 gives strips of 524 rows. The width limit above keeps the quotient at 1 or
  // more.
  const int strip = std::max(1, (1 << 20) / width);
  tool::array<pixman_box32_t> runs;
  for (int top = 0; top < height; top += strip) {
    const int rows = std::min(strip, height - top);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, width, rows);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Moves the strip's top left pixel to (0, 0) of its surface; the same offsets are added back
    // when the runs are stored.
    cairo_translate(cr, -x0, -(y0 + top));
    p.emit(cr);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    runs.clear();
    for (int y = 0; y < rows; ++y) {
      const unsigned char* row = data + size_t(y) * size_t(stride);
      for (int x = 0; x < width;) {
        if (!row[x]) {
          ++x;
          continue;
        }
        // The end is exclusive: covered pixels 3, 4 and 5 give x = 3 and e = 6, stored as a box
        // one row high.
        int e = x;
        while (e < width && row[e]) ++e;
        const int gy = int(y0) + top + y;
        runs.push(pixman_box32_t{int(x0) + x, gy, int(x0) + e, gy + 1});
        x = e;
      }
    }
    cairo_surface_destroy(s);
    if (!runs.size()) continue;
    pixman_region32_t part;
    pixman_region32_init_rects(&part, runs.head(), runs.size());
    // The union joins rows with equal runs into taller boxes, also across the border of two
    // strips.
    pixman_region32_union(&_r, &_r, &part);
    pixman_region32_fini(&part);
  }
  return true;
}

void region::op(const region& other, op_t mode) {
  pixman_region32_t* o = const_cast<pixman_region32_t*>(&other._r);
  switch (mode) {
    case INTERSECT: pixman_region32_intersect(&_r, &_r, o); break;
    case DIFFERENCE: pixman_region32_subtract(&_r, &_r, o); break;
    case XOR: {
      pixman_region32_t both;
      pixman_region32_init(&both);
      // The overlap must be taken before the union overwrites _r. For 0 to 10 and 5 to 15 it is 5
      // to 10, and taking that from the union 0 to 15 leaves 0 to 5 and 10 to 15.
      pixman_region32_intersect(&both, &_r, o);
      pixman_region32_union(&_r, &_r, o);
      pixman_region32_subtract(&_r, &_r, &both);
      pixman_region32_fini(&both);
      break;
    }
    default: pixman_region32_union(&_r, &_r, o); break;
  }
}

namespace {

struct interval {
  int a, b;
};
using spans_t = tool::array<interval>;
// Rows y1 up to but not including y2, which all have the same spans.
struct band {
  int y1, y2;
  spans_t spans;
};
// Directed from (x1, y1) to (x2, y2), with the region on its right hand as seen on screen.
struct edge {
  int x1, y1, x2, y2;
  bool used = false;
};

// The parts of `from` that `minus` does not cover.
spans_t subtract(const spans_t& from, const spans_t& minus) {
  spans_t out;
  for (interval s : from) {
    // The left end of what is still uncovered; it only moves right, so `minus` must be sorted. For
    // 0 to 10 less 2 to 4 and 6 to 12, the pieces 0 to 2 and 4 to 6 come out, and a = 12 ends the
    // scan.
    int a = s.a;
    for (const interval& m : minus) {
      if (m.b <= a || m.a >= s.b) continue;
      if (m.a > a) out.push(interval{a, m.a});
      a = std::max(a, m.b);
      if (a >= s.b) break;
    }
    if (a < s.b) out.push(interval{a, s.b});
  }
  return out;
}

}  // namespace

// Adds its figures to what `out` already holds; an empty region adds none.
void region::boundary_path(path& out) const {
  int n = 0;
  const pixman_box32_t* r = boxes(n);
  tool::array<band> bands;
  for (int i = 0; i < n; ++i) {
    if (!bands.size() || bands.last().y1 != r[i].y1 || bands.last().y2 != r[i].y2)
      bands.push(band{r[i].y1, r[i].y2, spans_t()});
    spans_t& sp = bands.last().spans;
    if (sp.size() && sp.last().b >= r[i].x1)
      sp.last().b = std::max(sp.last().b, r[i].x2);
    else
      sp.push(interval{r[i].x1, r[i].x2});
  }
  if (!bands.size()) return;

  // Clockwise on screen: tops left to right, right sides down, bottoms
  // right to left, left sides up.
  tool::array<edge> edges;
  const spans_t none;
  for (int i = 0; i < bands.size(); ++i) {
    const band& bd = bands[i];
    for (const interval& s : bd.spans) {
      edges.push(edge{s.b, bd.y1, s.b, bd.y2});
      edges.push(edge{s.a, bd.y2, s.a, bd.y1});
    }
    // The top of this band against the band just above it, when they touch.
    const spans_t& above = (i > 0 && bands[i - 1].y2 == bd.y1) ? bands[i - 1].spans : none;
    // Borders inside the region get no edge. With 0 to 10 above and 0 to 4 here, the first loop
    // adds nothing and the second adds one edge from 10 back to 4, the exposed bottom of the band
    // above.
    for (const interval& s : subtract(bd.spans, above)) edges.push(edge{s.a, bd.y1, s.b, bd.y1});
    for (const interval& s : subtract(above, bd.spans)) edges.push(edge{s.b, bd.y1, s.a, bd.y1});
    // The bottom of this band when no band touches it from below.
    if (i + 1 == bands.size() || bands[i + 1].y1 != bd.y2)
      for (const interval& s : bd.spans) edges.push(edge{s.b, bd.y2, s.a, bd.y2});
  }

  // Every corner has as many edges in as out: following unused edges from
  // any edge comes back to where it started.
  // Edges sorted by their start corner, found by halving.
  std::sort(edges.begin(), edges.begin() + edges.size(),
            [](const edge& a, const edge& b) { return a.y1 != b.y1 ? a.y1 < b.y1 : a.x1 < b.x1; });
  // The search must order edges just as the sort did. Several edges can start at one corner, where
  // two boxes touch diagonally, so used ones are stepped over.
  auto next_from = [&edges](int x, int y) -> edge* {
    edge* lo = std::lower_bound(edges.begin(), edges.begin() + edges.size(), edge{x, y, 0, 0},
                                [](const edge& a, const edge& b) { return a.y1 != b.y1 ? a.y1 < b.y1 : a.x1 < b.x1; });
    for (edge* e = lo; e < edges.begin() + edges.size() && e->x1 == x && e->y1 == y; ++e)
      if (!e->used) return e;
    return nullptr;
  };
  for (int i = 0; i < edges.size(); ++i) {
    edge& first = edges[i];
    if (first.used) continue;
    first.used = true;
    tool::array<gool::pointi> corners;
    corners.push(gool::pointi(first.x1, first.y1));
    int dx = first.x2 - first.x1, dy = first.y2 - first.y1;
    int x = first.x2, y = first.y2;
    while (!(x == first.x1 && y == first.y1)) {
      edge* e = next_from(x, y);
      if (!e) break;
      e->used = true;
      // Only the signs of the steps are compared, as lengths vary: a right side going down 4 rows
      // and then 5 more stays one line.
      const int ndx = e->x2 - e->x1, ndy = e->y2 - e->y1;
      // A turn makes a corner; a straight continuation does not.
      if ((ndx == 0) != (dx == 0) || (ndx > 0) != (dx > 0) || (ndy > 0) != (dy > 0)) corners.push(gool::pointi(x, y));
      dx = ndx;
      dy = ndy;
      x = e->x2;
      y = e->y2;
    }
    // The closing line back to the first corner is left to close_figure: a square becomes one
    // move, three lines and a close.
    out.move_to(pointf(float(corners[0].x), float(corners[0].y)), false);
    for (int k = 1; k < corners.size(); ++k) out.line_to(pointf(float(corners[k].x), float(corners[k].y)), false);
    out.close_figure();
  }
}

}  // namespace xgl
