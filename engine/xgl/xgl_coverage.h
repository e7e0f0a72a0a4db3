// xgl::coverage: the back end's own scan converter, for the shapes whose
// rasterization must stay bounded whatever the page wrote: paths of many
// segments, self-crossing ones, strokes of many dashes, clips of many
// points. cairo's converter costs grow faster than the segments (its fill
// of a self-crossing path of 64,000 commands takes seconds); this one's
// cost is the rows and columns each segment crosses inside the area, plus
// the area, and it is counted as it goes, so a caller can stop it.
//
// Method: exact area coverage. Each line segment adds, in each pixel row it
// crosses, the signed area it leaves to its right in each cell it crosses;
// a running sum along the row turns the cells into the integral of the
// winding number over each pixel. The non-zero rule takes min(|w|, 1), the
// even-odd rule the distance from |w| to the nearest even number (exact
// wherever a pixel holds one winding; where several meet inside a pixel,
// a close approximation). Sums are doubles: a million edges through one
// row lose nothing visible.
//
// The area is converted in bands of rows, each band's cells held at once
// (at most band_cells of them), and the outline is traced once per band;
// an outline skips what lies wholly above or below the band.
//
// Coordinates are device pixels; anything not finite is dropped (a
// segment whose ends lie too far apart for their distance to be finite
// too), and a segment partly outside the area is cut at its edges (a
// piece to the left still counts, as a vertical line on the edge, for the
// pixels right of it).
//
// Costs: counted on a work_meter, one unit a cell written, a row crossed
// or a segment met, the band's cells once more for the running sums; when
// the meter runs out (or its cancel flag is set, from any thread) the
// conversion stops and answers false. Threads: any; nothing is shared.
#pragma once

#include <cairo.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/gool/gool_graphics.h"

namespace xgl {

using gool::recti;

// The work a conversion may do.
class work_meter {
 public:
  explicit work_meter(uint64_t limit, const std::atomic<bool>* cancel = nullptr) : _limit(limit), _cancel(cancel) {}

  // Counts n units; false once the limit is passed or the work cancelled
  // (the flag is looked at every 64 Ki units).
  bool charge(uint64_t n) {
    _spent += n;
    if (_spent >= _check_at) check();
    return !_over;
  }
  bool over() const { return _over; }
  uint64_t spent() const { return _spent; }
  uint64_t limit() const { return _limit; }

 private:
  void check() {
    if (_spent > _limit) _over = true;
    if (_cancel && _cancel->load(std::memory_order_relaxed)) _over = true;
    const uint64_t next = _spent + (uint64_t(1) << 16);
    _check_at = next < _limit + 1 ? next : _limit + 1;
  }

  uint64_t _limit;
  uint64_t _spent = 0;
  uint64_t _check_at = 0;
  const std::atomic<bool>* _cancel;
  bool _over = false;
};

// The cells of one band of rows: what outlines draw their segments into.
class coverage_band {
 public:
  // The most cells a band holds (8 MB of doubles).
  static constexpr uint64_t band_cells = uint64_t(1) << 20;

  coverage_band(const recti& area, work_meter& meter);

  // Rows [top, top + rows) of the area, emptied.
  void start(int top, int rows);
  // The band in device pixels: what lies outside it adds nothing.
  double left() const { return _left; }
  double right() const { return _left + _width; }
  double top() const { return _top; }
  double bottom() const { return _top + _rows; }
  // True once the meter ran out: outlines stop tracing.
  bool stopped() const { return _meter.over(); }
  // Counts work an outline does outside the cells (pieces it skips).
  bool charge(uint64_t n) { return _meter.charge(n); }

  // Adds a line segment (device pixels) to the cells.
  void line(double x0, double y0, double x1, double y1);

  // The coverage of the band's rows into the A8 pixels of those rows (the
  // area's row `top` at `out`), scaled by `scale` (0-1); without
  // antialiasing a pixel is in (at the scale) when half of it is covered.
  void resolve(bool even_odd, double scale, bool antialias, uint8_t* out, int stride);

 private:
  // A piece of a segment inside the columns, from (xa, ya) to (xb, yb),
  // band-relative, ya < yb.
  void piece(double xa, double ya, double xb, double yb, double dir);
  // The part of a piece in one row that crosses columns: x from xs to xe
  // (xs < xe), winding d.
  void row_span(double* row, double xs, double xe, double d);

  work_meter& _meter;
  double _left = 0, _top = 0;
  int _width = 0, _rows = 0;
  std::vector<double> _cells;
};

// Something that draws itself as line segments into a band, as often as
// asked (once per band).
class outline {
 public:
  virtual ~outline() = default;
  // Adds every segment that can touch the band's rows; stops early when
  // the band has stopped.
  virtual void trace(coverage_band& band) const = 0;
};

// An A8 image of coverage over a device rectangle.
struct coverage_mask {
  cairo_surface_t* surface = nullptr;
  recti area;

  coverage_mask() = default;
  coverage_mask(const coverage_mask&) = delete;
  coverage_mask& operator=(const coverage_mask&) = delete;
  ~coverage_mask() { reset(); }
  void reset();
  // The bytes it holds.
  uint64_t bytes() const;
};

// Converts the outline over the area (device pixels, not empty) into the
// mask; false, with the mask empty, when the meter ran out or the mask's
// pixels could not be had. `scale` multiplies the coverage; without
// `antialias` every pixel is wholly in or out.
bool rasterize(const outline& o, bool even_odd, const recti& area, work_meter& meter, coverage_mask& out,
               double scale = 1, bool antialias = true);

// Units a conversion of the area costs before any segment: its cells, once.
uint64_t area_cost(const recti& area);

}  // namespace xgl
