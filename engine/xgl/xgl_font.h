// xgl::font: a font of the vector back end - the request of gool::font with
// the typeface chosen for it at its pixel size. It shapes through HarfBuzz
// at the font's size, unhinted, in 16.16 pixels, so that the advances used
// for layout are the ones drawn, and draws through its glyph raster (or
// cairo where the target is no image) as the desktop's font configuration
// asks for the face at the size.
//
// The application makes fonts (xgl::application::make_font) and keeps them
// in its font cache; a font is prepared once (prepare_font), which gives it
// its typeface and metrics.
#pragma once

#include <cairo.h>
#include <hb.h>

#include <functional>
#include <memory>

#include "engine/gool/gool_font.h"
#include "engine/xgl/xgl_glyph_raster.h"
#include "engine/xgl/xgl_typeface.h"

namespace xgl {

// One shaped glyph: its id, advance and offsets (pixels) and the index of
// the first code unit of its cluster in the shaped text.
struct shaped_glyph {
  uint16_t glyph;
  float advance;
  float dx, dy;
  uint32_t cluster;
};
using glyph_sink = std::function<void(const shaped_glyph&)>;

// The design metrics of a face at a size, in pixels; values above the
// baseline are negative. leading is the face's line gap.
struct font_metrics {
  float top = 0, ascent = 0, descent = 0, bottom = 0, leading = 0, x_height = 0, cap_height = 0;
  // From the post table (the underline's centre, below the baseline) and
  // the OS/2 table (the line-through's, above it); thickness 0 without.
  float underline_offset = 0, underline_thickness = 0, strikeout_offset = 0, strikeout_thickness = 0;
};

class font : public gool::font {
 public:
  font() = default;
  font(const font& o);
  ~font() override;

  // The family of the font's typeface; the requested family without one.
  tool::ustring family_name() const override;
  bool has_glyph(uint32_t code_point) const override { return glyph_index(code_point) != 0; }
  uint16_t glyph_index(uint32_t code_point) const override;
  // The glyph's ink bounds at the font's size.
  bool glyph_size(uint16_t glyph, float& width, float& height) const override;
  // Through the font's raster, at phase 0.
  bool glyph_ink_across(uint16_t glyph, float top, float bottom, float& left, float& right) const override;
  // The glyph's horizontal advance at the font's size, as shaping gives it.
  bool glyph_advance(uint16_t glyph, float& out) const override;

  // Shapes the text (left to right, or right to left for `rtl`, with the
  // language tag when given) and calls the sink once per glyph in the
  // text's logical order; answers the glyph count. Clusters follow the
  // shaper: a surrogate pair or a ligature is one cluster.
  //
  // A text longer than shaping_stretch code units is shaped a stretch at
  // a time, so that the shaper's buffers hold one stretch, not the whole
  // text: each stretch runs a little past its end (stretch_lookahead) and
  // keeps its glyphs up to the last cluster boundary within it that the
  // shaper marks safe to break, the whole text given as context and
  // shaped in the script guessed from the whole text. The glyphs are
  // those of shaping the text in one piece. A stretch without such a
  // boundary is shaped again twice as long.
  static constexpr uint32_t shaping_stretch = 4096;
  static constexpr uint32_t stretch_lookahead = 64;
  int text_to_glyphs(tool::slice<char16_t> text, bool rtl, const char* language, const glyph_sink& sink) const;

  // The face's metrics at the font's size; false without a face.
  bool metrics(font_metrics& out) const;

  // Prepared with a typeface (or not yet).
  const tool::handle<typeface>& face() const { return _face; }
  void set_face(typeface* t);
  // The cairo font of the typeface at the size (made on first use); an
  // italic font whose typeface is upright draws it slanted.
  cairo_scaled_font_t* scaled_font() const;
  // The font's own glyph raster, drawing as the desktop's configuration
  // asks for the face at the size (made on first use); null without a face.
  glyph_raster* raster() const;

 private:
  hb_font_t* hb_font() const;

  tool::handle<typeface> _face;
  mutable cairo_scaled_font_t* _scaled = nullptr;
  mutable hb_font_t* _hb = nullptr;
  mutable std::unique_ptr<glyph_raster> _raster;
};

}  // namespace xgl
