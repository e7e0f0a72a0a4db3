// xgl::raster_cache: the coverage masks of costly shapes (xgl_coverage.h),
// kept from frame to frame, and made off the drawing thread when a frame
// cannot afford them.
//
// A mask is keyed by what it is the coverage of: the path (its serial and
// generation, xgl_path.h), the user-to-device matrix, and the way it is
// painted (fill rule, or the stroke's settings, and the coverage scale);
// it covers a device rectangle, and serves any drawing of its key that
// needs no more than that. The paint (colour, shader, operator, clip) is
// applied when the mask is drawn, so one mask serves every paint.
//
// A deferred job carries its own copy of the record; one worker thread of
// the process (made on first use, never destroyed: it may still run while
// the process exits) converts the jobs in order under the job bound,
// marks the entry ready or failed (over the bound) and calls the job's
// `done` (on the worker thread) unless the entry was given up. A new job
// for a path gives up the pending jobs of the path's other keys (a moving
// shape keeps one job, its latest), and at most max_pending jobs wait: the
// oldest is given up for a new one. Given-up jobs stop within a band.
//
// Kept masks are bounded by max_bytes; past it the least recently drawn
// go. Failed entries are kept (so a shape past the bound is not tried
// again each frame), at most max_entries entries in all.
//
// Threads: every call from any thread (one lock); an entry's mask is read
// only once its state is ready, and never changes after.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/xgl/xgl_coverage.h"
#include "engine/xgl/xgl_outline.h"

namespace xgl {

struct raster_key {
  uint64_t path_serial = 0;
  uint32_t path_generation = 0;
  double matrix[6] = {1, 0, 0, 1, 0, 0};
  // The paint's part: fill rule or stroke settings, and the scale.
  uint64_t style = 0;

  bool operator==(const raster_key& o) const;
  // The same path, whatever else differs.
  bool same_path(const raster_key& o) const { return path_serial == o.path_serial; }
};

// The paint's part of a key.
uint64_t raster_style_key(bool stroke, bool even_odd, const stroke_style& s, double scale, bool antialias);
// The matrix's part.
void set_key_matrix(raster_key& k, const cairo_matrix_t& m);

// What a deferred conversion needs, all of it its own.
struct raster_job {
  std::vector<uint8_t> verbs;
  std::vector<pointf> points;
  bool even_odd = false;
  cairo_matrix_t matrix;
  bool stroke = false;
  stroke_style style;
  double scale = 1;
  bool antialias = true;
  recti area;
};

class raster_entry : public tool::resource {
 public:
  enum state_t : uint8_t { PENDING, READY, FAILED };

  raster_key key;
  recti area;
  state_t state() const { return state_t(_state.load(std::memory_order_acquire)); }
  // The coverage; ready entries only.
  const coverage_mask& mask() const { return _mask; }

 private:
  friend class raster_cache;
  std::atomic<uint8_t> _state{PENDING};
  std::atomic<bool> _cancel{false};
  coverage_mask _mask;
  uint64_t _used = 0;
  raster_job _job;
  std::function<void()> _done;
};

class raster_cache {
 public:
  static constexpr uint64_t max_bytes = uint64_t(64) << 20;
  static constexpr int max_entries = 256;
  static constexpr int max_pending = 4;
  // The work one deferred conversion may do (a few seconds).
  static constexpr uint64_t job_bound = uint64_t(3) << 30;

  static raster_cache& get();

  // The entry of the key whose area holds `need` (ready, pending or
  // failed), marked as drawn now; null when there is none.
  tool::handle<raster_entry> find(const raster_key& k, const recti& need);
  // Keeps a mask made on the drawing thread (taking it over).
  void keep(const raster_key& k, coverage_mask& m);
  // Queues the job; `done` runs on the worker once the entry is ready or
  // failed, unless it was given up first. Null, with nothing queued, when
  // the system refuses the worker's thread (the caller draws the shape
  // itself).
  tool::handle<raster_entry> defer(const raster_key& k, raster_job&& job, std::function<void()> done);

  // Blocks until the worker has nothing left to do (tests and benchmarks).
  void wait_idle();
  // Drops every kept entry and gives up the pending ones.
  void clear();
  uint64_t kept_bytes();

 private:
  raster_cache() = default;
  void run();
  void add(raster_entry* e);
  void trim();
  static void convert(raster_entry& e);

  std::mutex _lock;
  std::condition_variable _more, _idle;
  tool::array<tool::handle<raster_entry>> _entries;
  tool::array<tool::handle<raster_entry>> _queue;
  bool _started = false;
  bool _busy = false;
  uint64_t _clock = 0;
};

}  // namespace xgl
