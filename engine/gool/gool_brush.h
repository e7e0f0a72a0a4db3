// Brushes: how an area or an outline is painted - not at all, with one
// colour, with a linear or radial gradient, or with a tiled image.
//
// A brush never draws: it hands itself to a graphics through double
// dispatch (apply_fill, apply_stroke), calling the graphics' setter for its
// own kind, so the graphics never tests brush kinds. Gradients supply a hash
// and an equality so that back ends can cache native gradients by value;
// the transform takes part in neither, since a back end applies the
// transform of the brush in hand to the native gradient it finds.
//
// A brush is filled once (constructor, then add_stop for gradients) and
// only read afterwards: the gradient hash is computed on first use and
// kept.
#pragma once

#include <cstdint>

#include "engine/gool/gool_affine.h"
#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_image.h"
#include "engine/gool/gool_types.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace gool {

class brush : public tool::resource_x<brush> {
 public:
  enum kind : int { PLAIN = 0, SOLID = 1, LINEAR = 2, RADIAL = 3, TILE = 4 };

  virtual int type() const { return PLAIN; }
  virtual uint32_t hash() const { return uint32_t(type()); }
  // A plain brush paints nothing: it clears the fill or the stroke.
  virtual void apply_fill(graphics* gfx) const { gfx->set_fill_color(argb::transparent()); }
  virtual void apply_stroke(graphics* gfx) const { gfx->set_stroke_color(argb::transparent()); }
  virtual affine_mtx transform() const { return affine_mtx(); }
  virtual void set_transform(const affine_mtx& m) {}
  virtual bool is_gradient() const { return false; }
};

class solid_brush : public brush {
 public:
  explicit solid_brush(argb c) : color(c) {}
  int type() const override { return SOLID; }
  // 1 + the packed colour (0xTTBBGGRR), wrapping.
  uint32_t hash() const override { return uint32_t(SOLID) + color.to_color(); }
  void apply_fill(graphics* gfx) const override { gfx->set_fill_color(color); }
  void apply_stroke(graphics* gfx) const override { gfx->set_stroke_color(color); }

  argb color;
};

class tile_brush : public brush {
 public:
  explicit tile_brush(image* img) : img(img) {}
  int type() const override { return TILE; }
  void apply_fill(graphics* gfx) const override { gfx->set_fill_image(img); }
  // There is no image stroke: reports and leaves the stroke as it is.
  void apply_stroke(graphics* gfx) const override;

  tool::handle<image> img;
};

class gradient_brush : public brush {
 public:
  gradient_brush() = default;
  gradient_brush(const gradient_brush& o);
  gradient_brush& operator=(const gradient_brush&) = delete;

  affine_mtx transform() const override { return _transform; }
  void set_transform(const affine_mtx& m) override { _transform = m; }
  bool is_gradient() const override { return true; }

  // Appends the stop {colour, position}; always true.
  bool add_stop(tool::float_v position, argb c);
  tool::slice<color_stop> stops_slice() const { return stops; }

  affine_mtx _transform;
  tool::array<color_stop> stops;
  // The gradient hash once computed; 0xFFFFFFFF (null) until then.
  mutable tool::uint_v hash_cache;

 protected:
  // The kind code and the stop list hashed; geometry is combined in by the
  // two gradients.
  uint32_t stops_hash() const;
  bool stops_equal(const gradient_brush& o) const;
};

class linear_brush : public gradient_brush {
 public:
  linear_brush(pointf start, pointf end) : start(start), end(end) {}
  linear_brush(const linear_brush&) = default;

  int type() const override { return LINEAR; }
  uint32_t hash() const override;
  void apply_fill(graphics* gfx) const override { gfx->set_fill_linear(this); }
  void apply_stroke(graphics* gfx) const override { gfx->set_stroke_linear(this); }
  virtual bool equal(const brush& other) const;

  pointf start, end;
};

class radial_brush : public gradient_brush {
 public:
  radial_brush(pointf center, sizef radii, sizef origin_offset)
      : center(center), radii(radii), origin_offset(origin_offset) {}
  radial_brush(const radial_brush&) = default;

  int type() const override { return RADIAL; }
  uint32_t hash() const override;
  void apply_fill(graphics* gfx) const override { gfx->set_fill_radial(this); }
  void apply_stroke(graphics* gfx) const override { gfx->set_stroke_radial(this); }
  virtual bool equal(const brush& other) const;

  pointf center;
  sizef radii;          // x radius, y radius
  sizef origin_offset;  // the gradient origin's offset from the centre
};

}  // namespace gool
