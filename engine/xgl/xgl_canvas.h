// xgl::canvas: the small drawing layer between the vector back end's
// graphics and cairo. It keeps the save stack the graphics relies on, in
// which a saved state may also be a compositing layer, and draws shapes,
// images and glyphs with an xgl::paint.
//
// A layer is a cairo group: what is drawn after save_layer goes into an
// offscreen surface the size of the current clip, and the restore that
// ends the layer composes it onto what lies below with the layer's alpha.
// Every other restore is a cairo restore. restore_to_count pops layers and
// states alike, composing each layer on the way. A layer with a filter
// chain (xgl_filter_graph.h) is copied into an image the size of its
// device area when it ends, the chain runs over those pixels, and the
// result is composed in their place.
//
// The canvas counts its drawing calls (every call that puts pixels on its
// target or on a layer, composing a layer included), so that a recording
// can tell whether anything was drawn into it.
//
// Transforms follow the canvas convention: each call adds a step applied
// before the current matrix. Angles given to rotate are degrees.
#pragma once

#include <cairo.h>

#include "engine/gool/gool_affine.h"
#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_types.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/xgl/xgl_filter_graph.h"

namespace xgl {

class path;
struct coverage_mask;

using gool::argb;
using gool::pointf;
using gool::rectf;

// A counted reference to a cairo pattern: what a paint draws with instead
// of its colour.
class shader {
 public:
  shader() = default;
  // Takes over the caller's reference.
  explicit shader(cairo_pattern_t* p) : _p(p) {}
  shader(const shader& o) : _p(o._p ? cairo_pattern_reference(o._p) : nullptr) {}
  shader(shader&& o) noexcept : _p(o._p) { o._p = nullptr; }
  shader& operator=(const shader& o) {
    if (o._p) cairo_pattern_reference(o._p);
    reset();
    _p = o._p;
    return *this;
  }
  shader& operator=(shader&& o) noexcept {
    if (this != &o) {
      reset();
      _p = o._p;
      o._p = nullptr;
    }
    return *this;
  }
  ~shader() { reset(); }
  void reset() {
    if (_p) cairo_pattern_destroy(_p);
    _p = nullptr;
  }
  cairo_pattern_t* get() const { return _p; }
  explicit operator bool() const { return _p != nullptr; }

 private:
  cairo_pattern_t* _p = nullptr;
};

// How a shape is drawn.
struct paint {
  enum style_t : uint8_t { FILL, STROKE };

  // The colour; with a shader only its alpha counts, scaling the shader's.
  argb color = argb(0, 0, 0, 255);
  shader source;
  style_t style = FILL;
  bool antialias = false;
  // 0 draws a hairline one device pixel wide.
  float stroke_width = 0;
  cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
  cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
  float miter_limit = 4;
  // Dash intervals (on, off, ...) and the phase; empty: solid.
  tool::array<double> dashes;
  double dash_phase = 0;
  cairo_operator_t op = CAIRO_OPERATOR_OVER;
  // How images drawn with this paint are sampled.
  cairo_filter_t filter = CAIRO_FILTER_BILINEAR;
  // Glyphs drawn with this paint are smoothed per colour component (sub-
  // pixel text) rather than in grey.
  bool subpixel_text = false;

  // The colour's alpha from 0-1 (rounded).
  void set_alphaf(float a);
  // A dash of the intervals and the phase. An odd number of intervals, a
  // negative one or a zero total is refused: the line stays (or becomes)
  // solid, and the answer is false.
  bool set_dash(tool::slice<float> intervals, float phase);
};

class canvas {
 public:
  // Draws on the surface (which it references).
  explicit canvas(cairo_surface_t* target);
  ~canvas();
  canvas(const canvas&) = delete;
  canvas& operator=(const canvas&) = delete;

  cairo_t* context() const { return _cr; }
  cairo_surface_t* target() const { return cairo_get_target(_cr); }

  // --- the save stack -----------------------------------------------------------------
  // Both answer the number of saves before the call.
  int save();
  // A layer composed with the alpha (0-255) when it is restored, through
  // the filter chain first when one is given and not empty.
  int save_layer(uint8_t alpha, const tool::handle<filter_paint>& filter = tool::handle<filter_paint>());
  // Nothing when nothing is saved.
  void restore();
  int save_count() const { return _stack.size(); }
  void restore_to_count(int count);

  // --- clip and matrix -------------------------------------------------------------------
  // Intersect the clip until the enclosing restore.
  void clip_rect(const rectf& r, bool antialias);
  void clip_path(const path& p, bool antialias);
  void translate(float dx, float dy);
  void scale(float sx, float sy);
  void rotate(float degrees);
  void skew(float kx, float ky);
  void concat(const gool::affine_mtx& m);
  void set_matrix(const gool::affine_mtx& m);
  gool::affine_mtx total_matrix() const;

  // --- drawing ----------------------------------------------------------------------------
  // Every pixel inside the clip set to the colour.
  void clear(argb c);
  void draw_path(const path& p, const paint& pt);
  void draw_rect(const rectf& r, const paint& pt);
  void draw_oval(const rectf& r, const paint& pt);
  // A rectangle with elliptic corners; radii too large for it shrink
  // together.
  void draw_rrect(const rectf& r, float rx, float ry, const paint& pt);
  void draw_line(pointf a, pointf b, const paint& pt);
  // The paint over the whole clip.
  void draw_paint(const paint& pt);
  // The source part of the surface into the destination; samples at the
  // source's edges reach past them into the rest of the image (clamped at
  // the image's own edges).
  void draw_image_rect(cairo_surface_t* image, const rectf& src, const rectf& dst, const paint& pt);
  void draw_image(cairo_surface_t* image, float x, float y, const paint& pt);
  void draw_glyphs(cairo_scaled_font_t* font, const cairo_glyph_t* glyphs, int count, const paint& pt);
  // Finishes pending drawing on the surface.
  void flush();
  // The drawing calls made so far.
  int drawing_calls() const { return _drawing_calls; }

  // Uses the path already made current in the context: fills or strokes it
  // with the paint.
  void paint_current_path(const paint& pt);

  // The paint's source through an A8 coverage mask placed at its area
  // (device pixels), with the paint's operator and alpha, under the clip.
  void draw_mask(const coverage_mask& m, const paint& pt);
  // The clip's extents in whole device pixels (held to +-2^24).
  gool::recti device_clip() const;
  // The device pixels the current target (the layer drawn into, else the
  // surface) holds; the clip's extents for a target without bounds.
  gool::recti device_target() const;

 private:
  struct entry {
    bool layer = false;
    uint8_t alpha = 255;
    tool::handle<filter_paint> filter;
  };
  void set_source(const paint& pt);
  // Ends a filtered layer: its group through the chain onto what lies
  // below.
  void compose_filtered(const filter_paint& f, uint8_t alpha);

  cairo_t* _cr;
  tool::array<entry> _stack;
  int _drawing_calls = 0;
};

// A cairo matrix of the affine matrix and back.
cairo_matrix_t to_cairo(const gool::affine_mtx& m);
gool::affine_mtx from_cairo(const cairo_matrix_t& m);

}  // namespace xgl
