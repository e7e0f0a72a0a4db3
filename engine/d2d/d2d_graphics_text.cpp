/*
 * Draws DirectWrite text on the Direct2D target by way of the text renderer callbacks of
 * `graphics`. For each run or line, the drawing effect attached to the text decides how it looks:
 * a brush paints glyphs or a decoration band, and an outline effect turns the glyphs into geometry
 * that is filled and stroked. Text without an effect draws nothing. Shadows take the same geometry
 * and paint it repeatedly with widening strokes.
 */
#include "engine/d2d/d2d_graphics_text.h"

namespace d2d {

namespace {

// Round start and end caps, square dash caps, miter limit 4, solid.
D2D1_STROKE_STYLE_PROPERTIES round_caps(D2D1_LINE_JOIN join) {
  D2D1_STROKE_STYLE_PROPERTIES sp{};
  sp.startCap = D2D1_CAP_STYLE_ROUND;
  sp.endCap = D2D1_CAP_STYLE_ROUND;
  sp.dashCap = D2D1_CAP_STYLE_SQUARE;
  sp.lineJoin = join;
  // The limit matters for miter joins only; with the round join used for shadows it has no effect.
  sp.miterLimit = 4.0f;
  sp.dashStyle = D2D1_DASH_STYLE_SOLID;
  return sp;
}

// The decoration band of an underline or strikethrough, filled with a brush
// effect.
void fill_band(graphics& g, FLOAT x, FLOAT y, FLOAT width, FLOAT thickness, FLOAT offset, IUnknown* effect) {
  ID2D1RenderTarget* rt = g.render_target();
  com::asset<ID2D1Brush> brush;
  if (!rt || !effect || FAILED(effect->QueryInterface(ID2D1Brush::iid, brush.out()))) return;
  // The offset counts from the baseline y, positive downwards. With y = 100 and thickness 1, an
  // offset of 2 fills 102 to 103, and an offset of -5, above the baseline, fills 95 to 96.
  const D2D1_RECT_F band{x, y + offset, x + width, y + offset + thickness};
  rt->FillRectangle(&band, brush.get());
}

void draw_outlined(graphics& g, const DWRITE_GLYPH_RUN& run, D2D1_POINT_2F origin, ITextOutlineEffect* e) {
  ID2D1RenderTarget* rt = g.render_target();
  if (!rt) return;
  // Either brush may be null, which leaves out that part. The fill goes first so that the inner
  // half of the stroke stays visible on top of it.
  ID2D1Brush* fill = e->fill_brush();
  ID2D1Brush* stroke = e->stroke_brush();
  com::asset<ID2D1TransformedGeometry> outline = glyph_run_outline(g, run, origin, false);
  if (!outline) return;
  if (fill) rt->FillGeometry(outline.get(), fill, nullptr);
  if (stroke) rt->DrawGeometry(outline.get(), stroke, e->stroke_width(), e->stroke_style());
}

}  // namespace

// Turns a glyph run into geometry placed at origin; the result is empty after any failure. With
// `winding`, overlapping contours that run the same way stay filled; without it the sink keeps
// Direct2D's alternate mode, where such an overlap becomes a hole.
com::asset<ID2D1TransformedGeometry> glyph_run_outline(graphics& g, const DWRITE_GLYPH_RUN& run, D2D1_POINT_2F origin,
                                                       bool winding) {
  com::asset<ID2D1TransformedGeometry> out;
  com::asset<ID2D1Factory> f = g.factory();
  if (!f || !run.fontFace) return out;
  com::asset<ID2D1PathGeometry> path;
  if (failed(f->CreatePathGeometry(&path))) return out;
  com::asset<ID2D1GeometrySink> sink;
  if (failed(path->Open(&sink))) return out;
  if (winding) sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  const HRESULT written =
      run.fontFace->GetGlyphRunOutline(run.fontEmSize, run.glyphIndices, run.glyphAdvances, run.glyphOffsets,
                                       run.glyphCount, run.isSideways, (run.bidiLevel & 1) != 0, sink.get());
  // The sink is closed even after a failed write, and both results are checked before the path is
  // used. An odd bidi level, tested above, means right-to-left text.
  const HRESULT closed = sink->Close();
  if (failed(written) || failed(closed)) return out;
  // DirectWrite writes the outline around (0, 0), so the move to the text position is a separate
  // transform over the path.
  const D2D1_MATRIX_3X2_F moved = platform::d2d::translation_matrix(origin.x, origin.y);
  failed(f->CreateTransformedGeometry(path.get(), &moved, &out));
  return out;
}

void draw_glyph_run_shadow(graphics* g, const DWRITE_GLYPH_RUN* run, DWRITE_MEASURING_MODE mode, float x, float y,
                           argb color, float radius) {
  ID2D1RenderTarget* rt = g ? g->render_target() : nullptr;
  if (!rt || !run) return;
  // Rounds to whole passes, with a half going down: 2.5 + 0.49 gives 2, while 2.6 + 0.49 gives 3.
  // A radius of 0.5 or less gives 0 and draws one sharp copy of the glyphs in the full colour.
  const int n = int(radius + 0.49f);
  if (n <= 0) {
    com::asset<ID2D1SolidColorBrush> brush = g->solid_brush(color);
    if (brush) rt->DrawGlyphRun(D2D1_POINT_2F{x, y}, run, brush.get(), mode);
    return;
  }
  com::asset<ID2D1TransformedGeometry> outline = glyph_run_outline(*g, *run, D2D1_POINT_2F{x, y}, true);
  if (!outline) return;
  argb pass = color;
  // The passes pile up on one another, so each is painted with an alpha worked out from the
  // colour's alpha and n.
  pass.a = shadow_pass_alpha(color.a, n);
  com::asset<ID2D1SolidColorBrush> brush = g->solid_brush(pass);
  if (!brush) return;
  // A factory that cannot make a round-capped style cannot draw the
  // widening passes either: no shadow then, rather than its fills alone.
  com::asset<ID2D1Factory> f = g->factory();
  const D2D1_STROKE_STYLE_PROPERTIES sp = round_caps(D2D1_LINE_JOIN_ROUND);
  com::asset<ID2D1StrokeStyle> style;
  if (!f || failed(f->CreateStrokeStyle(&sp, nullptr, 0, &style))) return;
  // Makes n + 1 fills and n strokes. For n = 3 the strokes are 1, 2 and 3 wide and reach 0.5, 1
  // and 1.5 beyond the outline, so the outermost band is painted once and the bands nearer the
  // glyph more often, which gives the fading edge.
  for (int i = 0; i <= n; ++i) {
    if (i > 0) rt->DrawGeometry(outline.get(), brush.get(), float(i), g->round_style());
    rt->FillGeometry(outline.get(), brush.get(), nullptr);
  }
}

// Made on first use and kept; the caller borrows the pointer. After a failure the member stays
// empty, so the result is null and the next call tries again.
ID2D1StrokeStyle* graphics::round_style() {
  if (round_stroke_style) return round_stroke_style.get();
  com::asset<ID2D1Factory> f = factory();
  if (!f) return nullptr;
  const D2D1_STROKE_STYLE_PROPERTIES sp = round_caps(D2D1_LINE_JOIN_MITER);
  failed(f->CreateStrokeStyle(&sp, nullptr, 0, &round_stroke_style));
  return round_stroke_style.get();
}

// --- the text renderer face ------------------------------------------------------------------

HRESULT graphics::IsPixelSnappingDisabled(void*, BOOL* disabled) {
  // FALSE lets DirectWrite snap baselines to whole pixels, for which it uses the transform and the
  // pixel ratio from the two methods below.
  if (disabled) *disabled = FALSE;
  return S_OK;
}

HRESULT graphics::GetCurrentTransform(void*, DWRITE_MATRIX* transform) {
  // Identity is the answer when there is no target, so the caller still gets a usable matrix.
  D2D1_MATRIX_3X2_F m = platform::d2d::identity_matrix();
  if (ID2D1RenderTarget* rt = render_target()) rt->GetTransform(&m);
  if (transform) *transform = DWRITE_MATRIX{m._11, m._12, m._21, m._22, m._31, m._32};
  return S_OK;
}

HRESULT graphics::GetPixelsPerDip(void*, FLOAT* pixels_per_dip) {
  FLOAT dpi_x = 96, dpi_y = 96;
  if (ID2D1RenderTarget* rt = render_target()) rt->GetDpi(&dpi_x, &dpi_y);
  // 96 dpi is a ratio of 1 and 144 dpi is 1.5. Only the horizontal value counts.
  if (pixels_per_dip) *pixels_per_dip = dpi_x / 96.0f;
  return S_OK;
}

HRESULT graphics::DrawGlyphRun(void*, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE mode, const DWRITE_GLYPH_RUN* run,
                               const DWRITE_GLYPH_RUN_DESCRIPTION*, IUnknown* effect) {
  ID2D1RenderTarget* rt = render_target();
  // Skipped runs still report success, since an error from this callback would make the layout's
  // Draw fail.
  if (!rt || !run || !effect) return S_OK;
  const D2D1_POINT_2F origin{x, y};
  com::asset<ITextOutlineEffect> outline;
  // The outline effect is asked for first and ends the call, so a run is drawn either as geometry
  // or as ordinary glyphs, not both.
  if (SUCCEEDED(effect->QueryInterface(ITextOutlineEffect::iid, outline.out()))) {
    draw_outlined(*this, *run, origin, outline.get());
    return S_OK;
  }
  com::asset<ID2D1Brush> brush;
  if (SUCCEEDED(effect->QueryInterface(ID2D1Brush::iid, brush.out()))) rt->DrawGlyphRun(origin, run, brush.get(), mode);
  return S_OK;
}

HRESULT graphics::DrawUnderline(void*, FLOAT x, FLOAT y, const DWRITE_UNDERLINE* underline, IUnknown* effect) {
  if (underline) fill_band(*this, x, y, underline->width, underline->thickness, underline->offset, effect);
  return S_OK;
}

HRESULT graphics::DrawStrikethrough(void*, FLOAT x, FLOAT y, const DWRITE_STRIKETHROUGH* strikethrough,
                                    IUnknown* effect) {
  if (strikethrough)
    fill_band(*this, x, y, strikethrough->width, strikethrough->thickness, strikethrough->offset, effect);
  return S_OK;
}

HRESULT graphics::DrawInlineObject(void*, FLOAT, FLOAT, IDWriteInlineObject*, BOOL, BOOL, IUnknown*) {
  // Unlike a run without an effect, an inline object is refused with an error rather than passed
  // over.
  return E_NOINTERFACE;
}

}  // namespace d2d
