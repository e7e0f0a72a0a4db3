// gool::image_filter: a chain of pixel operations that gool::image::filtered
// applies to a copy of a bitmap, and the filter kinds of the engine.
//
// A chain is a filter and the ones linked after it through `next`. Two
// chains are equal when they have the same kinds with the same parameters
// in the same order and end together; equal chains give equal pictures, so
// a bitmap keeps one filtered copy per chain value. Applying a chain runs
// each filter in order on the bitmap it is given.
#pragma once

#include "engine/gool/gool_types.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

namespace gool {

class bitmap;

class image_filter : public tool::resource_x<image_filter> {
 public:
  // The filter applied after this one; null at the end of the chain.
  tool::handle<image_filter> next;

  bool equal(const image_filter& other) const;
  // Runs this filter and the rest of the chain, in order, on the bitmap.
  void apply(bitmap* target) const;
  // A copy of this filter with no holders yet; it shares the rest of the
  // chain with this one.
  virtual image_filter* clone() const = 0;
  // Appends this filter alone as its style-sheet function text, with no
  // spaces ("hue(45)", "flip-x()", "color-schema(rgb(255,0,0))").
  virtual void to_string(tool::ustring& out) const = 0;
  // The text of the whole chain, the filters separated by one space.
  tool::ustring chain_text() const;

 protected:
  // Whether `other`, of this filter's own kind, has the same parameters.
  virtual bool same_parameters(const image_filter& other) const = 0;
  // This filter alone.
  virtual void apply_one(bitmap* target) const = 0;
};

// The kinds of one parameter: a colour, or a float.
class image_filter_with_color : public image_filter {
 public:
  explicit image_filter_with_color(argb c) : color(c) {}
  argb color;

 protected:
  bool same_parameters(const image_filter& o) const override;
};

class image_filter_with_value : public image_filter {
 public:
  explicit image_filter_with_value(float v) : value(v) {}
  float value;

 protected:
  bool same_parameters(const image_filter& o) const override;
};

#define GOOL_FILTER_KIND(name, base)                              \
  class name : public base {                                       \
    TOOL_CLASS_ID(#name, image_filter)                             \
   public:                                                         \
    using base::base;                                              \
    image_filter* clone() const override { return new name(*this); } \
    void to_string(tool::ustring& out) const override;             \
                                                                   \
   protected:                                                      \
    void apply_one(bitmap* target) const override;                 \
  };

GOOL_FILTER_KIND(image_filter_colorize, image_filter_with_color)
GOOL_FILTER_KIND(image_filter_color_schema_1, image_filter_with_color)
GOOL_FILTER_KIND(image_filter_hue, image_filter_with_value)         // degrees
GOOL_FILTER_KIND(image_filter_opacity, image_filter_with_value)     // 0 to 1
GOOL_FILTER_KIND(image_filter_saturation, image_filter_with_value)  // 0 to 1
#undef GOOL_FILTER_KIND

// A step that changes nothing ("none"): it keeps a chain's place.
class image_filter_none : public image_filter {
  TOOL_CLASS_ID("image_filter_none", image_filter)
 public:
  // A new none filter, without the rest of the chain.
  image_filter* clone() const override { return new image_filter_none; }
  void to_string(tool::ustring& out) const override;

 protected:
  bool same_parameters(const image_filter& o) const override { return true; }
  void apply_one(bitmap*) const override {}
};

class image_filter_contrast_brightness_gamma : public image_filter {
  TOOL_CLASS_ID("image_filter_contrast_brightness_gamma", image_filter)
 public:
  // 0.5, 0.5 and 1 are the neutral settings.
  image_filter_contrast_brightness_gamma() = default;
  image_filter_contrast_brightness_gamma(float contrast, float brightness, float gamma)
      : contrast(contrast), brightness(brightness), gamma(gamma) {}
  float contrast = 0.5f, brightness = 0.5f, gamma = 1.0f;
  image_filter* clone() const override { return new image_filter_contrast_brightness_gamma(*this); }
  void to_string(tool::ustring& out) const override;

 protected:
  bool same_parameters(const image_filter& o) const override;
  void apply_one(bitmap* target) const override;
};

class image_filter_flip_x : public image_filter {
  TOOL_CLASS_ID("image_filter_flip_x", image_filter)
 public:
  image_filter* clone() const override { return new image_filter_flip_x(*this); }
  void to_string(tool::ustring& out) const override { out += tool::make_slice(u"flip-x()"); }

 protected:
  bool same_parameters(const image_filter& o) const override { return true; }
  void apply_one(bitmap* target) const override;
};

class image_filter_flip_y : public image_filter {
  TOOL_CLASS_ID("image_filter_flip_y", image_filter)
 public:
  image_filter* clone() const override { return new image_filter_flip_y(*this); }
  void to_string(tool::ustring& out) const override { out += tool::make_slice(u"flip-y()"); }

 protected:
  bool same_parameters(const image_filter& o) const override { return true; }
  void apply_one(bitmap* target) const override;
};

class image_filter_color_schema_5 : public image_filter {
  TOOL_CLASS_ID("image_filter_color_schema_5", image_filter)
 public:
  explicit image_filter_color_schema_5(const argb c[5]) {
    for (int i = 0; i < 5; ++i) colors[i] = c[i];
  }
  argb colors[5];
  image_filter* clone() const override { return new image_filter_color_schema_5(*this); }
  void to_string(tool::ustring& out) const override;

 protected:
  bool same_parameters(const image_filter& o) const override;
  void apply_one(bitmap* target) const override;
};

} // namespace gool
