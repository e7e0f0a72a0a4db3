#include "engine/gool/gool_image_filter.h"

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image_transformation.h"

namespace gool {

bool image_filter::equal(const image_filter& other) const {
  const image_filter* a = this;
  const image_filter* b = &other;
  for (; a && b; a = a->next.ptr(), b = b->next.ptr())
    if (a->type_id() != b->type_id() || !a->same_parameters(*b)) return false;
  return !a && !b;
}

void image_filter::apply(bitmap* target) const {
  for (const image_filter* f = this; f; f = f->next.ptr()) f->apply_one(target);
}

namespace {

template <class F> const F& same_kind(const image_filter& o) { return static_cast<const F&>(o); }

} // namespace

bool image_filter_with_color::same_parameters(const image_filter& o) const {
  return same_kind<image_filter_with_color>(o).color == color;
}
bool image_filter_with_value::same_parameters(const image_filter& o) const {
  return same_kind<image_filter_with_value>(o).value == value;
}

void image_filter_colorize::apply_one(bitmap* target) const { colorize_pixels(target, color); }
void image_filter_color_schema_1::apply_one(bitmap* target) const { map_pixels_to_scheme1(target, color); }
void image_filter_hue::apply_one(bitmap* target) const { set_pixels_hue(target, value); }
void image_filter_opacity::apply_one(bitmap* target) const { set_pixels_opacity(target, value); }
void image_filter_saturation::apply_one(bitmap* target) const { set_pixels_saturation(target, value); }

bool image_filter_contrast_brightness_gamma::same_parameters(const image_filter& o) const {
  const auto& f = same_kind<image_filter_contrast_brightness_gamma>(o);
  return f.contrast == contrast && f.brightness == brightness && f.gamma == gamma;
}
void image_filter_contrast_brightness_gamma::apply_one(bitmap* target) const {
  adjust_pixels(target, contrast, brightness, gamma);
}

void image_filter_flip_x::apply_one(bitmap* target) const { flip_pixels_x(target); }
void image_filter_flip_y::apply_one(bitmap* target) const { flip_pixels_y(target); }

bool image_filter_color_schema_5::same_parameters(const image_filter& o) const {
  const auto& f = same_kind<image_filter_color_schema_5>(o);
  for (int i = 0; i < 5; ++i)
    if (!(f.colors[i] == colors[i])) return false;
  return true;
}
void image_filter_color_schema_5::apply_one(bitmap* target) const { map_pixels_to_scheme5(target, colors); }

} // namespace gool
