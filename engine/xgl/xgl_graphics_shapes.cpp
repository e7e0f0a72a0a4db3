// xgl::graphics: costly shapes - paths of many verbs, strokes of many
// dashes, clips of many segments - through the back end's own scan
// converter (xgl_coverage.h) within the frame's work, kept across frames
// and, in a window's frame, finished off the drawing thread
// (xgl_raster_cache.h). The bounds are xgl_graphics.h's; what is left out
// for them is said once for the element being painted
// (html_paint_bounds.h).
#include <algorithm>
#include <cmath>

#include "engine/html/dom/html_document.h"
#include "engine/html/paint/html_paint_bounds.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_view_poster.h"
#include "engine/xgl/xgl_coverage.h"
#include "engine/xgl/xgl_graphics.h"
#include "engine/xgl/xgl_outline.h"
#include "engine/xgl/xgl_raster_cache.h"

namespace xgl {

namespace {

// The largest side of a mask: cairo's image limit.
constexpr int max_mask_side = 16384;

path_view view_of(const path& p) { return path_view{p.verbs(), p.points(), p.even_odd()}; }

stroke_style style_of(const xgl::paint& pt) {
  stroke_style s;
  s.width = pt.stroke_width;
  s.cap = pt.cap;
  s.join = pt.join;
  s.miter_limit = pt.miter_limit >= 1 ? pt.miter_limit : 1;
  for (double d : pt.dashes) s.dashes.push_back(d);
  s.dash_phase = pt.dash_phase;
  return s;
}

recti round_out(const rectf& r) {
  auto held = [](double v) { return int(std::fmax(-double(1 << 24), std::fmin(double(1 << 24), v))); };
  return recti(held(std::floor(r.p1.x)), held(std::floor(r.p1.y)), held(std::ceil(r.p2.x)), held(std::ceil(r.p2.y)));
}

recti intersection(recti a, const recti& b) {
  a &= b;
  return a;
}

// At most max_mask_side a side, from the top left.
recti limited(recti r) {
  if (r.width() > max_mask_side) r.p2.x = r.p1.x + max_mask_side;
  if (r.height() > max_mask_side) r.p2.y = r.p1.y + max_mask_side;
  return r;
}

bool cairo_matrix(canvas& c, cairo_matrix_t& m) {
  cairo_get_matrix(c.context(), &m);
  return std::isfinite(m.xx) && std::isfinite(m.yx) && std::isfinite(m.xy) && std::isfinite(m.yy) &&
         std::isfinite(m.x0) && std::isfinite(m.y0);
}

// Runs of covered pixels as rectangles of the clip, runs of one row
// merged with the same run of the rows above.
void clip_to_mask(canvas& c, const coverage_mask& m) {
  cairo_t* cr = c.context();
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  const int w = int(m.area.width()), h = int(m.area.height());
  const uint8_t* px = cairo_image_surface_get_data(m.surface);
  const int stride = cairo_image_surface_get_stride(m.surface);
  struct run {
    int x1, x2, top;
  };
  std::vector<run> open, next;
  auto emit = [&](const run& r, int bottom) {
    cairo_rectangle(cr, m.area.p1.x + r.x1, m.area.p1.y + r.top, r.x2 - r.x1, bottom - r.top);
  };
  for (int y = 0; y <= h; ++y) {
    next.clear();
    size_t k = 0;
    const uint8_t* row = y < h ? px + ptrdiff_t(y) * stride : nullptr;
    for (int x = 0; row && x < w;) {
      while (x < w && !row[x]) ++x;
      if (x == w) break;
      const int x1 = x;
      while (x < w && row[x]) ++x;
      // The open runs left of this one end here.
      while (k < open.size() && open[k].x1 < x1) emit(open[k++], y);
      if (k < open.size() && open[k].x1 == x1 && open[k].x2 == x) {
        next.push_back(open[k++]);
      } else {
        next.push_back({x1, x, y});
      }
    }
    while (k < open.size()) emit(open[k++], y);
    open.swap(next);
  }
  cairo_restore(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_clip(cr);
}

}  // namespace

void graphics::paint_path(canvas& c, const path& p, const xgl::paint& pt) {
  bool dashy = false;
  if (pt.style == xgl::paint::STROKE && pt.dashes.size()) {
    cairo_matrix_t m;
    dashy = !cairo_matrix(c, m) || dash_count(view_of(p), style_of(pt)) > costly_dashes;
  }
  if (p.verbs().length <= costly_verbs && !dashy) {
    c.draw_path(p, pt);
    return;
  }
  draw_costly_path(c, p, pt);
}

void graphics::draw_costly_path(canvas& c, const path& p, const xgl::paint& pt) {
  cairo_matrix_t m;
  if (!cairo_matrix(c, m)) return;
  const path_view view = view_of(p);
  const bool stroke = pt.style == xgl::paint::STROKE;
  stroke_style ss = stroke ? style_of(pt) : stroke_style();
  double scale = 1;
  const double dashes = stroke && ss.dashes.size() ? dash_count(view, ss) : 0;
  if (dashes > max_dashes) {
    scale = dash_duty(ss);
    ss.dashes.clear();
    html::report_paint_bound(current_element, html::paint_bound::dashes, uint64_t(max_dashes));
  }
  const rectf b = stroke ? stroke_outline(view, m, ss).device_bounds() : fill_outline(view, m).device_bounds();
  if (!(b.p2.x >= b.p1.x) || !(b.p2.y >= b.p1.y)) return;
  const recti bounds = round_out(b);
  const recti need = limited(intersection(bounds, c.device_clip()));
  if (need.empty()) return;

  raster_key key;
  key.path_serial = p.serial();
  key.path_generation = p.generation();
  set_key_matrix(key, m);
  key.style = raster_style_key(stroke, view.even_odd, ss, scale, pt.antialias);
  raster_cache& cache = raster_cache::get();
  if (const tool::handle<raster_entry> e = cache.find(key, need)) {
    if (e->state() == raster_entry::READY)
      c.draw_mask(e->mask(), pt);
    else if (e->state() == raster_entry::FAILED)
      html::report_paint_bound(current_element, html::paint_bound::shape_work, raster_cache::job_bound);
    return;
  }
  auto convert = [&](const recti& area, work_meter& meter, coverage_mask& out) {
    const bool ok = stroke ? rasterize(stroke_outline(view, m, ss), false, area, meter, out, scale, pt.antialias)
                           : rasterize(fill_outline(view, m), view.even_odd, area, meter, out, scale, pt.antialias);
    _shape_work += meter.spent();
    return ok;
  };
  // Within what the frame has left, at once, unless it is likely to cost
  // more.
  const uint64_t left = _shape_work < frame_work ? frame_work - _shape_work : 0;
  const double likely = conversion_cost(view, m, stroke ? &ss : nullptr, need) +
                        (ss.dashes.size() ? dashes * 8 * (ss.width * largest_scale(m) + 2) : 0);
  if (left && likely <= double(left)) {
    work_meter meter(left);
    coverage_mask mask;
    if (convert(need, meter, mask)) {
      c.draw_mask(mask, pt);
      if (meter.spent() > keep_from) cache.keep(key, mask);
      return;
    }
  }
  // A window's frame goes on without it; the window is drawn again when
  // the mask is ready.
  if (defer_mask(c, key, view, m, bounds, need, stroke, ss, scale, pt.antialias)) return;
  // Any other target gets its picture now, within the bound of work done
  // at once.
  work_meter meter(sync_work);
  coverage_mask mask;
  if (!convert(need, meter, mask)) {
    html::report_paint_bound(current_element, html::paint_bound::shape_work, sync_work);
    return;
  }
  c.draw_mask(mask, pt);
  if (meter.spent() > keep_from) cache.keep(key, mask);
}

html::view* graphics::deferring_view() const {
  html::document* d = defers_costly_shapes ? static_cast<html::document*>(document.ptr()) : nullptr;
  html::view* v = d ? d->get_view() : nullptr;
  return v && v->poster() ? v : nullptr;
}

bool graphics::defer_mask(canvas& c, const raster_key& key, const path_view& view, const cairo_matrix_t& m,
                          const recti& bounds, const recti& need, bool stroke, const stroke_style& ss, double scale,
                          bool antialias) {
  html::view* v = deferring_view();
  if (!v) return false;
  recti area = intersection(bounds, c.device_target());
  if (area.width() > max_mask_side || area.height() > max_mask_side) area = need;
  raster_job job;
  job.verbs.assign(view.verbs.start, view.verbs.start + view.verbs.length);
  job.points.assign(view.points.start, view.points.start + view.points.length);
  job.even_odd = view.even_odd;
  job.matrix = m;
  job.stroke = stroke;
  job.style = ss;
  job.scale = scale;
  job.antialias = antialias;
  job.area = area;
  const tool::handle<html::view_poster> poster = v->poster();
  return raster_cache::get().defer(key, std::move(job), [poster, v] {
    poster->post([v] {
      if (html::document* shown = v->doc()) v->refresh_area(shown, gool::geom::rect_t<int>());
    });
  }) != nullptr;
}

void graphics::clip_with(canvas& c, const path& p, bool antialias) {
  cairo_matrix_t m;
  if (p.verbs().length <= costly_verbs || !cairo_matrix(c, m)) {
    c.clip_path(p, antialias);
    return;
  }
  const path_view view = view_of(p);
  const rectf b = fill_outline(view, m).device_bounds();
  const recti bounds = (b.p2.x >= b.p1.x && b.p2.y >= b.p1.y) ? round_out(b) : recti();
  const recti need = limited(intersection(bounds, c.device_clip()));
  auto clip_rect = [&](const recti& r) {
    cairo_t* cr = c.context();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, r.p1.x, r.p1.y, r.width(), r.height());
    cairo_restore(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_clip(cr);
  };
  if (need.empty()) {
    clip_rect(recti());
    return;
  }
  raster_key key;
  key.path_serial = p.serial();
  key.path_generation = p.generation();
  set_key_matrix(key, m);
  key.style = raster_style_key(false, view.even_odd, stroke_style(), 1, false);
  raster_cache& cache = raster_cache::get();
  if (const tool::handle<raster_entry> e = cache.find(key, need)) {
    switch (e->state()) {
      case raster_entry::READY: clip_to_mask(c, e->mask()); return;
      // Nothing shows through the clip until its mask is ready.
      case raster_entry::PENDING: clip_rect(recti()); return;
      case raster_entry::FAILED:
        html::report_paint_bound(current_element, html::paint_bound::clip_work, raster_cache::job_bound);
        clip_rect(need);
        return;
    }
  }
  auto convert = [&](uint64_t bound, coverage_mask& out) {
    work_meter meter(bound);
    const bool ok = rasterize(fill_outline(view, m), view.even_odd, need, meter, out, 1, false);
    _shape_work += meter.spent();
    if (ok && meter.spent() > keep_from) {
      coverage_mask kept;
      kept.surface = cairo_surface_reference(out.surface);
      kept.area = out.area;
      cache.keep(key, kept);
    }
    return ok;
  };
  coverage_mask mask;
  const uint64_t left = _shape_work < frame_work ? frame_work - _shape_work : 0;
  if (left && conversion_cost(view, m, nullptr, need) <= double(left) && convert(left, mask)) {
    clip_to_mask(c, mask);
    return;
  }
  // A window's frame shows nothing through the clip until the mask is
  // ready, then is drawn again; any other target gets it now, within the
  // bound of work done at once.
  if (defer_mask(c, key, view, m, bounds, need, false, stroke_style(), 1, false)) {
    clip_rect(recti());
    return;
  }
  if (!convert(sync_work, mask)) {
    html::report_paint_bound(current_element, html::paint_bound::clip_work, sync_work);
    clip_rect(need);
    return;
  }
  clip_to_mask(c, mask);
}

}  // namespace xgl
