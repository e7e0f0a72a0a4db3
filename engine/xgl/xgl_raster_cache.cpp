/*
 * Keeps finished masks for reuse and converts deferred ones on a worker thread. A deferred entry
 * sits in two lists at once: _entries, where find sees it, and _queue, from which the worker takes
 * it. The lock guards both lists, the clock and the flags, but is not held during a conversion; a
 * finished mask reaches other threads through the entry's atomic state.
 */
#include "engine/xgl/xgl_raster_cache.h"

#include <cstring>

#include "platform/base/pl_thread.h"

namespace xgl {

namespace {

// The running hash is shifted into each step, so the order of the values counts: dashes 4, 2 and
// 2, 4 are folded differently. Unsigned overflow just wraps.
uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

uint64_t bits_of(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// Shared edges count as held: an area from 0 to 10 holds 0 to 10 and 2 to 8, but not 2 to 11.
bool holds(const recti& outer, const recti& inner) {
  return outer.p1.x <= inner.p1.x && outer.p1.y <= inner.p1.y && outer.p2.x >= inner.p2.x && outer.p2.y >= inner.p2.y;
}

}  // namespace

// The matrix is compared bit for bit, so 0.0 and -0.0 differ; that costs a second mask at worst.
bool raster_key::operator==(const raster_key& o) const {
  return path_serial == o.path_serial && path_generation == o.path_generation && style == o.style &&
         std::memcmp(matrix, o.matrix, sizeof matrix) == 0;
}

// A fill returns before the stroke settings are mixed in, so a changed line width leaves the key
// of a fill as it was.
uint64_t raster_style_key(bool stroke, bool even_odd, const stroke_style& s, double scale, bool antialias) {
  uint64_t h = mix(stroke ? 2 : 1, (even_odd ? 1 : 0) + (antialias ? 2 : 0));
  h = mix(h, bits_of(scale));
  if (!stroke) return h;
  h = mix(h, bits_of(s.width));
  h = mix(h, uint64_t(s.cap) * 16 + uint64_t(s.join));
  h = mix(h, bits_of(s.miter_limit));
  h = mix(h, bits_of(s.dash_phase));
  for (double d : s.dashes) h = mix(h, bits_of(d));
  return h;
}

void set_key_matrix(raster_key& k, const cairo_matrix_t& m) {
  const double v[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
  std::memcpy(k.matrix, v, sizeof v);
}

raster_cache& raster_cache::get() {
  static raster_cache* const c = new raster_cache;
  return *c;
}

tool::handle<raster_entry> raster_cache::find(const raster_key& k, const recti& need) {
  std::lock_guard<std::mutex> g(_lock);
  // Searched from the end, so of several entries that fit, the one added last is returned.
  for (int i = _entries.size() - 1; i >= 0; --i) {
    raster_entry* e = _entries[i];
    if (e->key == k && holds(e->area, need)) {
      e->_used = ++_clock;
      return e;
    }
  }
  return nullptr;
}

// The caller holds the lock. Trimming may drop the new entry itself: a ready mask larger than
// max_bytes pushes out every other entry that is not pending, then goes too.
void raster_cache::add(raster_entry* e) {
  e->_used = ++_clock;
  _entries.push(e);
  trim();
}

void raster_cache::trim() {
  uint64_t bytes = 0;
  for (const tool::handle<raster_entry>& e : _entries)
    if (e->state() == raster_entry::READY) bytes += e->_mask.bytes();
  // The least recently drawn first; pending entries stay (their jobs
  // are bounded apart).
  while ((bytes > max_bytes || _entries.size() > max_entries) && _entries.size()) {
    int oldest = -1;
    for (int i = 0; i < _entries.size(); ++i) {
      if (_entries[i]->state() == raster_entry::PENDING) continue;
      if (oldest < 0 || _entries[i]->_used < _entries[oldest]->_used) oldest = i;
    }
    // Only pending entries are left, so nothing more can be dropped even if a limit is still
    // passed.
    if (oldest < 0) break;
    if (_entries[oldest]->state() == raster_entry::READY) bytes -= _entries[oldest]->_mask.bytes();
    _entries.remove(oldest);
  }
}

void raster_cache::keep(const raster_key& k, coverage_mask& m) {
  tool::handle<raster_entry> e = new raster_entry;
  e->key = k;
  e->area = m.area;
  e->_mask.surface = m.surface;
  e->_mask.area = m.area;
  // The entry has the surface now; clearing m leaves it with a single holder.
  m.surface = nullptr;
  m.area = recti();
  e->_state.store(raster_entry::READY, std::memory_order_release);
  std::lock_guard<std::mutex> g(_lock);
  add(e);
}

tool::handle<raster_entry> raster_cache::defer(const raster_key& k, raster_job&& job, std::function<void()> done) {
  tool::handle<raster_entry> e = new raster_entry;
  e->key = k;
  e->area = job.area;
  e->_job = std::move(job);
  e->_done = std::move(done);
  std::lock_guard<std::mutex> g(_lock);
  if (!_started) {
    // a worker the system refuses defers nothing: the caller draws now
    if (!platform::start_detached_thread([this] { run(); })) return nullptr;
    _started = true;
  }
  // The path's other pending keys are stale now.
  for (int i = _entries.size() - 1; i >= 0; --i) {
    // Matched by path alone, so a pending entry of the very same key, with too small an area for
    // instance, is given up too. The flag is set before the removal, which lets go of the list's
    // handle.
    raster_entry* o = _entries[i];
    if (o->state() == raster_entry::PENDING && o->key.same_path(k)) {
      o->_cancel = true;
      _entries.remove(i);
    }
  }
  // Given-up entries stay queued until the worker reaches them, so only live ones count. With four
  // live jobs waiting, the oldest is cancelled and the new one makes four again; the job being
  // converted is no longer in the queue.
  int pending = 0;
  for (const tool::handle<raster_entry>& o : _queue)
    if (!o->_cancel) ++pending;
  for (int i = 0; pending >= max_pending && i < _queue.size(); ++i) {
    if (_queue[i]->_cancel) continue;
    _queue[i]->_cancel = true;
    const int at = _entries.get_index(_queue[i]);
    if (at >= 0) _entries.remove(at);
    --pending;
  }
  add(e);
  _queue.push(e);
  _more.notify_one();
  return e;
}

void raster_cache::run() {
  for (;;) {
    tool::handle<raster_entry> e;
    {
      std::unique_lock<std::mutex> g(_lock);
      _more.wait(g, [this] { return _queue.size() > 0; });
      e = _queue[0];
      _queue.remove(0);
      // Set under the same lock as the removal, so that wait_idle cannot find the queue empty and
      // the worker idle before the job has run.
      _busy = true;
    }
    if (!e->_cancel) convert(*e);
    std::function<void()> done;
    {
      std::lock_guard<std::mutex> g(_lock);
      _busy = false;
      // The callback is moved out here and called after the lock is released, so it may use the
      // cache itself. The trim follows because a mask that has just become ready counts towards
      // the bytes only from now on.
      if (!e->_cancel) done = std::move(e->_done);
      e->_done = nullptr;
      trim();
      if (!_queue.size()) _idle.notify_all();
    }
    if (done) done();
  }
}

void raster_cache::convert(raster_entry& e) {
  raster_job& j = e._job;
  // The view points into the job's vectors, so the job may be emptied only after rasterize
  // returns.
  const path_view view{tool::slice<uint8_t>(j.verbs.data(), uint32_t(j.verbs.size())),
                       tool::slice<pointf>(j.points.data(), uint32_t(j.points.size())), j.even_odd};
  work_meter meter(job_bound, &e._cancel);
  coverage_mask mask;
  bool ok;
  if (j.stroke)
    ok = rasterize(stroke_outline(view, j.matrix, j.style), false, j.area, meter, mask, j.scale, j.antialias);
  else
    ok = rasterize(fill_outline(view, j.matrix), j.even_odd, j.area, meter, mask, j.scale, j.antialias);
  // The record is not needed any more, whatever the outcome.
  j = raster_job();
  if (ok) {
    e._mask.surface = mask.surface;
    e._mask.area = mask.area;
    mask.surface = nullptr;
  }
  // Stored last, with release order: a thread that reads READY also sees the finished mask.
  e._state.store(ok ? raster_entry::READY : raster_entry::FAILED, std::memory_order_release);
}

void raster_cache::wait_idle() {
  std::unique_lock<std::mutex> g(_lock);
  _idle.wait(g, [this] { return !_queue.size() && !_busy; });
}

void raster_cache::clear() {
  std::lock_guard<std::mutex> g(_lock);
  // The queue keeps its handles to these entries; the worker takes them off later without
  // converting them or calling their callbacks.
  for (const tool::handle<raster_entry>& e : _entries) e->_cancel = true;
  _entries.clear();
}

uint64_t raster_cache::kept_bytes() {
  std::lock_guard<std::mutex> g(_lock);
  uint64_t bytes = 0;
  for (const tool::handle<raster_entry>& e : _entries)
    if (e->state() == raster_entry::READY) bytes += e->_mask.bytes();
  return bytes;
}

}  // namespace xgl
