// Text on the Direct2D graphics: the outline drawing effect a text layout's
// client may set on its runs, glyph-run outlines, and the painter of text
// shadows under a glyph run. d2d::graphics is also the text renderer a
// DirectWrite text layout draws through (its IDWriteTextRenderer face,
// declared in d2d_graphics.h and written in d2d_graphics_text.cpp):
//   - a run whose drawing effect answers ITextOutlineEffect is drawn as
//     outlines, filled with the effect's fill brush and stroked with its
//     stroke brush, width and style (either brush may be absent);
//   - a run whose effect is a Direct2D brush is drawn with that brush;
//   - any other run, inline objects included, draws nothing;
//   - underlines and strikethroughs fill their band with a brush effect.
// Every renderer call answers S_OK (DrawInlineObject E_NOINTERFACE): a step
// that fails draws nothing more and the layout goes on.
#pragma once

#include "engine/d2d/d2d_graphics.h"
#include "platform/d2d/pl_d2d_geometry.h"
#include "platform/d2d/pl_d2d_glyphs.h"

namespace d2d {

// Asks for glyphs drawn as filled and stroked outlines. The brushes and
// the style are handed out without a reference for the caller.
struct ITextOutlineEffect : IUnknown {
  static constexpr GUID iid = {0x7165B7A1, 0xAB2B, 0x4423, {0x90, 0x8B, 0xE4, 0x2A, 0x1E, 0xA7, 0x67, 0x99}};
  virtual ID2D1Brush* fill_brush() = 0;
  virtual ID2D1Brush* stroke_brush() = 0;
  virtual float stroke_width() = 0;
  virtual ID2D1StrokeStyle* stroke_style() = 0;
};

// The run's outline moved to the origin: a path geometry of the graphics'
// factory that the run's face wrote (right to left for an odd bidi level),
// winding-filled when asked (otherwise the sink's own fill mode), inside a
// transformed geometry of the translation. Empty when any step fails.
com::asset<ID2D1TransformedGeometry> glyph_run_outline(graphics& g, const DWRITE_GLYPH_RUN& run, D2D1_POINT_2F origin,
                                                       bool winding);

// The shadow of a glyph run at (x, y) in the colour. With a radius below
// 0.51 it is the run itself in the colour; otherwise n = the whole part of
// radius + 0.49 gives n + 1 fills of the outline and n outlines of widths 1
// to n, each at the colour's alpha times floor(128 / n) / 256, so the
// shadow is densest on the glyphs and fades out to n / 2 around them.
// Nothing is drawn when the outline or the passes' stroke style cannot be
// made.
void draw_glyph_run_shadow(graphics* g, const DWRITE_GLYPH_RUN* run, DWRITE_MEASURING_MODE mode, float x, float y,
                           argb color, float radius);

// The alpha of each pass of a shadow of n passes (n above 0).
inline uint8_t shadow_pass_alpha(uint8_t alpha, int n) { return uint8_t((alpha * (128 / (n > 1 ? n : 1))) >> 8); }

}  // namespace d2d
