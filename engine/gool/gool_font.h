// gool::font: a font request of the active back end - family, size, weight
// (100-900), italic flag and an integer mode - with the metrics the back end
// fills in when it prepares the font. Fonts are shared through the back
// end's font cache: equal requests (exact family, weight, italic, size,
// mode) hash equally and get one font object.
//
// A copy is a copy of the request: the metrics are not copied, so a copy is
// an unprepared font. The back end's class brings the face and the glyphs.
#pragma once

#include <cstdint>

#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"

namespace gool {

class font : public tool::resource {
 public:
  font() = default;
  font(const font& o);
  ~font() override = default;
  font& operator=(const font&) = delete;

  // A query the other back ends answer; false here.
  virtual bool is_device_font() const { return false; }
  // The family of the face the font got; the requested family here.
  virtual tool::ustring family_name() const { return family; }
  virtual uint32_t hash() const;
  virtual bool has_glyph(uint32_t code_point) const { return false; }
  // The glyph a code point maps to; 0 when the font has none.
  virtual uint16_t glyph_index(uint32_t code_point) const { return 0; }
  // The ink size of a glyph at the font's size; false when unknown.
  virtual bool glyph_size(uint16_t glyph, float& width, float& height) const { return false; }
  // The stored metrics of the font's own size (the size argument is not
  // used).
  virtual void get_metrics(int& out_ascent, int& out_descent, int& out_x_height, float size) const;
  // The advance of a glyph at the font's size; false when unknown.
  virtual bool glyph_advance(uint16_t glyph, float& out) const { return false; }
  // The advance of the digit zero (the CSS "ch"), looked up on the first
  // call and kept; 0 when the font cannot tell.
  float zero_advance();
  // The advance of the space (the unit of tab stops), kept likewise; 0
  // when the font cannot tell.
  float space_advance();
  // The horizontal reach of the glyph's ink within the band of rows
  // [top, bottom) below the baseline (pixels, from the glyph's origin);
  // false when no ink lies there or the font cannot tell.
  virtual bool glyph_ink_across(uint16_t glyph, float top, float bottom, float& left, float& right) const {
    return false;
  }
  // The height of a line of the font's glyphs: ascent plus descent.
  int ascent_descent() const { return ascent + descent; }

  bool operator==(const font& o) const;
  bool operator!=(const font& o) const { return !(*this == o); }

  tool::ustring family;
  int weight = 400;
  bool italic = false;
  float size = 0;
  int mode = 1;
  int ascent = 0;
  int descent = 0;
  int x_height = 0;
  // The x-height the "ex" unit measures, in pixels, unrounded where the
  // face states it; 0 when the back end leaves it to x_height.
  float ex_height = 0;
  // The height of capital letters above the baseline; line heights given
  // as a multiple of the font size centre the capitals in the line.
  int cap_height = 0;
  // The decoration lines the face states, in pixels: the underline's
  // centre below the baseline and the line-through's above it, and their
  // thicknesses; a thickness of 0 where the face states none.
  float underline_offset = 0, underline_thickness = 0;
  float strikeout_offset = 0, strikeout_thickness = 0;
  // Kept for other back ends and callers; a copy resets the two numbers.
  float extra = 0;
  tool::float_v extra_v;
  bool flag = false;
  // The zero_advance cache; a copy looks it up again.
  tool::float_v zero_advance_cache;
  tool::float_v space_advance_cache;
};

}  // namespace gool
