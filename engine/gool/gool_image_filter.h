// gool::image_filter: a chain of pixel operations that gool::image::filtered
// applies to a copy of a bitmap, and the filter kinds of the engine.
//
// A chain is a filter and the ones linked after it through `next`. Two
// chains are equal when they have the same kinds with the same parameters
// in the same order and end together; equal chains give equal pictures, so
// a bitmap keeps one filtered copy per chain value. Applying a chain runs
// each filter in order on the bitmap it is given.
//
// Kind codes (type): 0 none, 1 colour scheme (one or five colours), 2
// contrast-brightness-gamma, 3 colorize, 4 opacity, 5 hue, 6 saturation,
// 7 flip x, 8 flip y. The colorize filter recolours an image towards its
// tint keeping each pixel's lightness; painting tints its own pattern
// images (wavy underlines, hatches) with it.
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
  // A resource that copies of the filter share (null unless a maker sets
  // one); a copy holds the same one.
  tool::handle<tool::resource> shared;

  // The kind code (see above).
  virtual int type() const = 0;
  // Flags of the filter for its users; every filter of the engine answers 0.
  virtual int query_flags() const { return 0; }
  // Whether `other`, of this filter's own kind, has the same parameters.
  virtual bool equals(const image_filter& other) const = 0;
  // A hash of this filter's parameters (0 for the kinds without any).
  virtual uint32_t hash() const = 0;
  // The whole chains equal: kind by kind and parameter by parameter.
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
  // This filter alone.
  virtual void apply_one(bitmap* target) const = 0;
};

// The kinds of one parameter: a colour, or a float.
class image_filter_color_t : public image_filter {
 public:
  // Opaque black until the maker sets the colour.
  image_filter_color_t() = default;
  explicit image_filter_color_t(argb c) : color(c) {}
  argb color;
  // All four bytes of the two colours equal.
  bool equals(const image_filter& o) const override;
  // The mix of the colour packed into a word.
  uint32_t hash() const override;
};

class image_filter_with_value : public image_filter {
 public:
  explicit image_filter_with_value(float v) : value(v) {}
  float value;
  // Equal as floats (a NaN equals nothing).
  bool equals(const image_filter& o) const override;
  // The mix of the float's bits.
  uint32_t hash() const override;
};

#define GOOL_FILTER_KIND(name, base, code)                           \
  class name : public base {                                         \
    TOOL_CLASS_ID(#name, image_filter)                               \
   public:                                                           \
    using base::base;                                                \
    int type() const override { return code; }                       \
    image_filter* clone() const override { return new name(*this); } \
    void to_string(tool::ustring& out) const override;               \
                                                                     \
   protected:                                                        \
    void apply_one(bitmap* target) const override;                   \
  };

// The tint is `color`; "colorize(rgb(255,0,0))".
GOOL_FILTER_KIND(image_filter_colorize, image_filter_color_t, 3)
GOOL_FILTER_KIND(image_filter_color_schema_1, image_filter_color_t, 1)
GOOL_FILTER_KIND(image_filter_hue, image_filter_with_value, 5)         // degrees
GOOL_FILTER_KIND(image_filter_opacity, image_filter_with_value, 4)     // 0 to 1
GOOL_FILTER_KIND(image_filter_saturation, image_filter_with_value, 6)  // 0 to 1
#undef GOOL_FILTER_KIND

// A step that changes nothing ("none"): it keeps a chain's place.
class image_filter_none : public image_filter {
  TOOL_CLASS_ID("image_filter_none", image_filter)
 public:
  int type() const override { return 0; }
  // A new none filter, without the rest of the chain.
  image_filter* clone() const override { return new image_filter_none; }
  void to_string(tool::ustring& out) const override;
  bool equals(const image_filter& o) const override { return true; }
  uint32_t hash() const override { return 0; }

 protected:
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
  int type() const override { return 2; }
  image_filter* clone() const override { return new image_filter_contrast_brightness_gamma(*this); }
  void to_string(tool::ustring& out) const override;
  bool equals(const image_filter& o) const override;
  uint32_t hash() const override;

 protected:
  void apply_one(bitmap* target) const override;
};

class image_filter_flip_x : public image_filter {
  TOOL_CLASS_ID("image_filter_flip_x", image_filter)
 public:
  int type() const override { return 7; }
  image_filter* clone() const override { return new image_filter_flip_x(*this); }
  void to_string(tool::ustring& out) const override { out += tool::make_slice(u"flip-x()"); }
  bool equals(const image_filter& o) const override { return true; }
  uint32_t hash() const override { return 0; }

 protected:
  void apply_one(bitmap* target) const override;
};

class image_filter_flip_y : public image_filter {
  TOOL_CLASS_ID("image_filter_flip_y", image_filter)
 public:
  int type() const override { return 8; }
  image_filter* clone() const override { return new image_filter_flip_y(*this); }
  void to_string(tool::ustring& out) const override { out += tool::make_slice(u"flip-y()"); }
  bool equals(const image_filter& o) const override { return true; }
  uint32_t hash() const override { return 0; }

 protected:
  void apply_one(bitmap* target) const override;
};

class image_filter_color_schema_5 : public image_filter {
  TOOL_CLASS_ID("image_filter_color_schema_5", image_filter)
 public:
  explicit image_filter_color_schema_5(const argb c[5]) {
    for (int i = 0; i < 5; ++i) colors[i] = c[i];
  }
  argb colors[5];
  int type() const override { return 1; }
  image_filter* clone() const override { return new image_filter_color_schema_5(*this); }
  void to_string(tool::ustring& out) const override;
  bool equals(const image_filter& o) const override;
  uint32_t hash() const override;

 protected:
  void apply_one(bitmap* target) const override;
};

}  // namespace gool
