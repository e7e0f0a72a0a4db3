// A generated page loaded into a headless view of the vector back end and
// laid out at the view's width, and one painted frame of it into a fresh
// image surface, for the benchmarks that time painting.
#pragma once

#include <cairo.h>

#include <chrono>
#include <memory>
#include <string>

#include "benchmarks/support/bm_clock.h"
#include "benchmarks/support/bm_markup.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_canvas.h"
#include "engine/xgl/xgl_graphics.h"

namespace dravin_bench {

struct loaded_page {
  tool::handle<html::headless_view> v;
  tool::handle<html::document> d;
};

inline loaded_page load_page(const std::string& page, int width, int height, const char* url) {
  loaded_page l;
  l.v = new html::headless_view(html::sizei(width, height));
  l.v->set_app(xgl::app_instance());
  l.d = parse_markup(l.v, page, url);
  l.v->set_doc(l.d);
  l.d->ensure_subtree_styles(l.v);
  l.d->set_height(l.v, l.d->set_width(l.v, width));
  return l;
}

// Frames of a view painted by its own paint path (its update queue's work
// included) into one image surface, the canvas and graphics kept across
// frames: `frame()` paints one.
class view_frames {
 public:
  view_frames(html::headless_view* v, cairo_surface_t* surface, int width, int height)
      : v_(v), canvas_(new xgl::canvas(surface)), gfx_(new xgl::graphics(false, canvas_.get())) {
    gfx_->set_box(gool::recti(0, 0, width, height));
  }
  void operator()() {
    v_->graphics = gfx_;
    v_->paint(nullptr, false);
    canvas_->flush();
    v_->graphics = nullptr;
  }

 private:
  html::headless_view* v_;
  std::unique_ptr<xgl::canvas> canvas_;
  tool::handle<xgl::graphics> gfx_;
};

// One painted frame into a fresh surface, in milliseconds (best of five).
inline double frame_ms(loaded_page& l, int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  double best = -1;
  {
    std::unique_ptr<xgl::canvas> canvas(new xgl::canvas(surface));
    tool::handle<xgl::graphics> gfx(new xgl::graphics(false, canvas.get()));
    gfx->set_box(gool::recti(0, 0, width, height));
    for (int r = 0; r < 5; ++r) {
      const auto t0 = std::chrono::steady_clock::now();
      gfx->fill_rect(gool::argb(255, 255, 255, 255), gool::recti(0, 0, width, height));
      l.v->graphics = gfx;
      l.v->paint(nullptr, false);
      canvas->flush();
      l.v->graphics = nullptr;
      const double t = ms_since(t0);
      if (best < 0 || t < best) best = t;
    }
  }
  cairo_surface_destroy(surface);
  return best;
}

}  // namespace dravin_bench
