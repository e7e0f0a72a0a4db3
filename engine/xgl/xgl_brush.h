// The vector back end's brushes: what the current fill and stroke of an
// xgl::graphics hold. Each hands the shape drawing a cairo pattern to paint
// with (its shader).
//
//   xgl::solid_brush            one colour
//   xgl::linear_gradient_brush  a gool::linear_brush; mirrored beyond its
//                               end points
//   xgl::radial_gradient_brush  a gool::radial_brush; padded beyond its
//                               radius
//   xgl::image_brush            an image repeated from the user-space
//                               origin, one image pixel over one device
//                               pixel whatever the graphics' pixel scale
//
// Solid and gradient brushes make their shader once and never change; an
// image brush makes it for the graphics that asks (its scale and sampling
// enter it).
//
// A gradient of more than 64 stops (a page may give any number, in any
// order) is not handed to cairo stop by stop: cairo takes each stop in time
// linear in those before it and searches them for every pixel. A linear one
// is painted from a row of 1024 colours of its line (bilinear, mirrored as
// the gradient is), a radial one from 64 evenly spaced samples of its
// colours. The stops are ordered and held to 0-1 as cairo orders them.
//
// A linear gradient whose line is shorter than a sixteenth of a unit (of
// any number of stops) repeats far below a pixel: it paints the mean of its
// colours, what every pixel covers.
#pragma once

#include "engine/gool/gool_brush.h"
#include "engine/gool/gool_image.h"
#include "engine/xgl/xgl_canvas.h"

namespace xgl {

class graphics;

class brush : public tool::resource {
 public:
  virtual bool is_solid() const { return false; }
  virtual void reserved_a(void*) {}
  virtual void reserved_b(void*) {}
  // The pattern to paint with on this graphics; empty when none can be made.
  virtual shader get_shader(graphics* gfx) = 0;
};

class solid_brush : public brush {
 public:
  explicit solid_brush(const gool::solid_brush& b) : solid_brush(b.color) {}
  explicit solid_brush(argb c);
  bool is_solid() const override { return true; }
  shader get_shader(graphics*) override { return _shader; }

  const argb color;

 private:
  shader _shader;
};

class gradient_brush : public brush {
 public:
  shader get_shader(graphics*) override { return _shader; }

 protected:
  // The stops (an undefined position is 0) and the brush's transform as the
  // pattern's local matrix (a transform within 1e-7 of the identity is the
  // identity), then the extend mode.
  void finish(cairo_pattern_t* p, const gool::gradient_brush& b, const gool::affine_mtx& local, cairo_extend_t e);
  shader _shader;
};

class linear_gradient_brush : public gradient_brush {
 public:
  explicit linear_gradient_brush(const gool::linear_brush& b);
};

class radial_gradient_brush : public gradient_brush {
 public:
  explicit radial_gradient_brush(const gool::radial_brush& b);
};

class image_brush : public brush {
 public:
  explicit image_brush(gool::image* img) : image(img) {}
  shader get_shader(graphics* gfx) override;

  tool::handle<gool::image> image;
};

// The brush transform as a local matrix: the identity when every value is
// within 1e-7 of it.
gool::affine_mtx brush_local_matrix(const gool::affine_mtx& m);

}  // namespace xgl
