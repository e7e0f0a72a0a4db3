// xgl::graphics: the vector back end's gool::graphics, drawing on an
// xgl::canvas (cairo). A window's backend device builds one over its
// surface for each frame; the targets of xgl_targets.h build one over a
// bitmap.
//
// The graphics keeps its drawing registers (opacity, blend mode, fill and
// stroke brushes, the stroke paint, image sampling), a stack of saved
// registers and a stack of pushed layers, and pairs them with the canvas's
// save stack:
//
//   save_state                     1 canvas save, undone by restore_state
//   push_clip_rect, push_clip_path 1 save, undone by pop_clip
//   push_layer, push_clip_layer,   2 saves (a save and a layer), undone by
//   push_mask_layer                pop_layer
//   clip_to_*, set_offset, the     none: they change the current canvas
//   transforms                     state until the enclosing restore
//
// Shapes are drawn fill first, then outline, each with a copy of the
// registers' paint whose alpha is the registers' opacity and whose shader is
// the brush's. The fixed-colour operations (fill_rect, fill_path,
// stroke_path, draw_solid_line, the dashed lines) use a fresh paint and
// ignore the registers.
//
// Engine bitmaps reach the canvas in their own layout: premultiplied blue,
// green, red, alpha is cairo's ARGB32 on a little-endian machine, so the
// pixels are copied once per change of the bitmap, never converted.
#pragma once

#include <cairo.h>

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_filter_graph.h"
#include "engine/gool/gool_graphics.h"
#include "engine/xgl/xgl_brush.h"
#include "engine/xgl/xgl_canvas.h"
#include "engine/xgl/xgl_path.h"
#include "engine/xgl/xgl_raster_cache.h"

namespace html {
class view;
}

namespace xgl {

using gool::pointi;
using gool::recti;
using gool::sizei;

// The canvas blend mode of a "blend-composite-operation" value: 0-26 in the
// order normal, multiply, screen, overlay, darken, lighten, color-dodge,
// color-burn, hard-light, soft-light, difference, exclusion, hue,
// saturation, color, luminosity, clear, copy, source-over,
// destination-over, source-in, destination-in, source-out,
// destination-out, source-atop, destination-atop, xor; any other value
// source-over.
cairo_operator_t blend_operator(int blend_mode);
// The cairo filter of an image interpolation mode: 1 nearest, 2 the best
// the library has, anything else bilinear.
cairo_filter_t sampling_filter(int mode);

// A new image surface holding a copy of the bitmap's pixels (the caller
// destroys it); null without pixels.
cairo_surface_t* surface_copy_of(gool::bitmap* b);
// The canvas form of an engine bitmap (its pixels copied as they are), made
// again when the bitmap's generation moves; null for an image without
// pixels. The form is kept with the bitmap.
cairo_surface_t* raster_of(gool::bitmap* b);

class graphics : public gool::graphics {
 public:
  struct register_set : gool::graphics::state_registers {
    tool::handle<brush> stroke_brush;  // empty: no outline
    tool::handle<brush> fill_brush;    // empty: no fill
    // The stroke settings and the antialiasing switch; antialiasing on.
    xgl::paint paint;
    // 1 nearest neighbour, 2 cubic, anything else linear.
    int image_interpolation = 0;
    register_set() { paint.antialias = true; }
  };
  struct layer_rec {
    tool::handle<gool::image> mask;  // a mask layer's bitmap
    tool::byte_v mask_as_is;         // undefined (255) for other layers
  };

  // Without a canvas (the target binds one later); the reset keeps the
  // canvas as it is.
  explicit graphics(bool transparent_target);
  // On a canvas the graphics does not own; a reset clears it to
  // transparent.
  graphics(bool transparent_target, canvas* c);
  // On a canvas, with the background colour the reset uses: the target is
  // transparent when the colour is not opaque, and only the marker colour
  // (gool::argb::gray) makes the reset clear.
  graphics(canvas* c, argb background);
  ~graphics() override;

  // --- fill and stroke (brushes) ---------------------------------------------------
  void set_fill_color(argb c) override;
  void set_stroke_color(argb c) override;
  void set_fill_linear(const gool::linear_brush* b) override;
  void set_stroke_linear(const gool::linear_brush* b) override;
  void set_fill_radial(const gool::radial_brush* b) override;
  void set_stroke_radial(const gool::radial_brush* b) override;
  void set_fill_image(gool::image* img) override;
  argb fill_color() const override;
  argb stroke_color() const override;

  // --- stroke settings ---------------------------------------------------------------
  void set_stroke_width(float w) override;
  void set_line_cap(gool::line_cap cap) override;
  gool::line_cap get_line_cap() const override;
  void set_line_join(gool::line_join join, float miter_limit) override;
  gool::line_join get_line_join() const override;
  void set_dash_pattern(tool::slice<float> dashes, float offset) override;
  void set_dash_style(int style) override;
  int get_dash_style() const override { return gool::DASH_SOLID; }
  bool set_antialias(bool on) override;
  void set_image_interpolation(int mode) override { _registers.image_interpolation = mode; }
  int image_interpolation() const override { return _registers.image_interpolation; }
  // The current image sampling.
  cairo_filter_t sampling() const { return sampling_filter(_registers.image_interpolation); }

  // --- shapes ----------------------------------------------------------------------------
  tool::handle<gool::path> create_path() override;
  void draw_path(gool::path* p, bool stroke, bool fill) override;
  void draw_ellipse(pointf center, gool::sizef radii, bool stroke, bool fill) override;
  void draw_rect(pointf origin, gool::sizef size, bool stroke, bool fill) override;
  void draw_polygon(tool::slice<pointf> points, bool stroke, bool fill) override;
  void draw_line(float x1, float y1, float x2, float y2) override;
  void fill_rect(argb c, const recti& r) override;
  void fill_rounded_rect(argb c, const recti& r, sizei radii) override;
  void fill_path(argb c, gool::path* p) override;
  void stroke_path(gool::path* p, argb c, float width) override;
  void draw_solid_line(float x1, float y1, float x2, float y2, argb c) override;
  void draw_dashed_hline(const recti& box, argb c, int dash, int period, tool::int_v offset) override;
  void draw_dashed_vline(const recti& box, argb c, int dash, int period, tool::int_v offset) override;
  void set_fill_brush(const gool::brush* b, const recti& r) override;

  // --- images ------------------------------------------------------------------------------
  uint8_t draw_image_blended(gool::image* img, const rectf& dst, const recti& src, uint8_t opacity) override;
  void draw_image_rect(gool::image* img, const recti& dst, const recti& src, pointi offset, sizei cell) override;
  void fill_path_with_brush(gool::image* img, gool::path* p) override;

  // --- state, clips and layers -------------------------------------------------------
  state_registers& registers() override { return _registers; }
  int save_state() override;
  bool restore_state() override;
  int saved_state_count() const override { return states_stack.size(); }
  bool push_clip_rect(const recti& r) override;
  bool push_clip_path(gool::path* p) override;
  void pop_clip() override;
  void clip_to_rect(const rectf& r) override;
  void clip_to_path(gool::path* p) override;
  bool push_layer(const rectf& area, uint8_t opacity, const filter_fn& filter) override;
  bool push_clip_layer(gool::path* p, uint8_t opacity) override;
  bool push_mask_layer(gool::image* mask, bool mask_as_is, uint8_t opacity) override;
  bool pop_layer() override;
  int layer_depth() const override { return _layers_stack.size(); }
  // Clears the canvas to transparent when the background colour is the
  // marker; nothing else.
  gool::graphics* reset_state() override;
  // Pops the states and layers painting left open (composing each layer
  // onto what lies below), then flushes the canvas.
  void unwind() override;
  void clear_rect(const recti& r) override;
  void flush() override;

  // --- transform -------------------------------------------------------------------------
  void translate(float x, float y) override;
  void scale(float x, float y, float cx = 0, float cy = 0) override;
  void rotate(float angle, float cx = 0, float cy = 0) override;
  void skew(float kx, float ky, float cx = 0, float cy = 0) override;
  void apply_transform(const gool::affine_mtx& m) override;
  void set_transform(const gool::affine_mtx& m) override;
  gool::affine_mtx get_transform() const override;
  // A PDF surface's link annotation over the area's bounds on the page;
  // nothing on any other surface, for an empty area or an empty URL.
  void mark_link(const gool::geom::rect_t<float>& area, tool::slice<char> url) override;
  pointi set_offset(pointi p) override;

  gool::application* app() const override;

  // The canvas; reports "_canvas" and answers null when none is bound.
  canvas* get_canvas() const;
  bool has_canvas() const { return _canvas != nullptr; }

  // --- costly shapes (xgl_graphics_shapes.cpp) -------------------------------------------
  // Paths of more verbs than this, and strokes of more dashes, are drawn
  // through the back end's own scan converter (xgl_coverage.h), whose cost
  // is bounded and counted; smaller ones through cairo. Clips likewise.
  static constexpr uint32_t costly_verbs = 512;
  static constexpr double costly_dashes = 256;
  // The converter's work a frame does on the drawing thread (some tens of
  // milliseconds); a shape likely to cost more than the frame has left
  // (xgl::conversion_cost), or found to as it is converted, is not drawn
  // within it. A window's frame (defers_costly_shapes) hands it to the worker of
  // xgl_raster_cache.h and draws it when the window is drawn again once the
  // mask is ready (a clip shows nothing through it until then); any other
  // target (a bitmap, an SVG picture's rendering, a command list, a print)
  // converts it at once, within sync_work, past which the shape is left out
  // and a clip clips by the path's bounding rectangle.
  static constexpr uint64_t frame_work = uint64_t(8) << 20;
  static constexpr uint64_t sync_work = uint64_t(1) << 28;
  // A mask that cost more than this is kept for the frames after.
  static constexpr uint64_t keep_from = uint64_t(1) << 20;
  // A dashed stroke of more dashes is drawn solid, faded by the dashes'
  // share of the pattern (they are far below a pixel apart by then).
  static constexpr double max_dashes = double(1 << 20);
  bool defers_costly_shapes = false;

  // Draws the path with the paint, through cairo or the converter.
  void paint_path(canvas& c, const path& p, const xgl::paint& pt);
  // Intersects the canvas's clip with the path, through cairo or the
  // converter (whose clips are whole pixels, antialiased or not).
  void clip_with(canvas& c, const path& p, bool antialias);
  // The converter's work done on this graphics so far.
  uint64_t shape_work() const { return _shape_work; }
  // The pixels of blurred text shadows drawn on this graphics so far
  // (xgl_text_analysis.h bounds them).
  uint64_t text_shadow_pixels = 0;

  pointi offset;
  register_set _registers;
  tool::array<register_set> states_stack;
  argb clear_color;
  tool::array<layer_rec> _layers_stack;
  // The paint glyph runs are drawn with (its colour set per run).
  xgl::paint text_paint;

 protected:
  void bind(canvas* c) { _canvas = c; }

 private:
  // Fill pass then outline pass of a shape that draws itself with a paint.
  template <class F> void shape_passes(bool stroke, bool fill, const F& shape);
  // A paint of the brush at the registers' opacity and blend mode.
  bool brush_paint(brush* b, xgl::paint::style_t style, xgl::paint& out);
  void dashed_line(const recti& box, argb c, int dash, int period, tool::int_v offset, bool horizontal);
  void draw_costly_path(canvas& c, const path& p, const xgl::paint& pt);
  // The view of a window's frame, whose poster a deferred mask's repaint
  // goes through; null when this graphics does not defer.
  html::view* deferring_view() const;
  // Hands the conversion to the worker when this is a window's frame (the
  // window drawn again once the mask is ready); false otherwise.
  bool defer_mask(canvas& c, const raster_key& key, const path_view& view, const cairo_matrix_t& m, const recti& bounds,
                  const recti& need, bool stroke, const stroke_style& ss, double scale, bool antialias);

  canvas* _canvas = nullptr;
  uint64_t _shape_work = 0;
};

}  // namespace xgl
