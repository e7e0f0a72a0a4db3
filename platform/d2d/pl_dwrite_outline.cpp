// Glyph run outlines: FreeType's unscaled outlines handed to a Direct2D
// sink as lines and cubic Béziers.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "platform/d2d/pl_d2d_geometry.h"
#include "platform/d2d/pl_dwrite_face.h"

namespace platform::dwrite {

namespace {

// One glyph's decomposition: design units scaled by `scale`, y flipped,
// moved to the glyph's origin.
struct outline_walk {
  ID2D1SimplifiedGeometrySink* sink;
  double scale;
  double x0;
  double y0;
  bool open = false;
  D2D1_POINT_2F last{};

  D2D1_POINT_2F at(const FT_Vector* v) const {
    return D2D1_POINT_2F{FLOAT(x0 + double(v->x) * scale), FLOAT(y0 - double(v->y) * scale)};
  }
  void close() {
    if (open) sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    open = false;
  }
};

int move_to(const FT_Vector* to, void* user) {
  auto* w = static_cast<outline_walk*>(user);
  w->close();
  w->last = w->at(to);
  w->sink->BeginFigure(w->last, D2D1_FIGURE_BEGIN_FILLED);
  w->open = true;
  return 0;
}

int line_to(const FT_Vector* to, void* user) {
  auto* w = static_cast<outline_walk*>(user);
  w->last = w->at(to);
  w->sink->AddLines(&w->last, 1);
  return 0;
}

int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* w = static_cast<outline_walk*>(user);
  // The quadratic as the cubic with the same curve.
  const D2D1_POINT_2F c = w->at(control), p = w->at(to), s = w->last;
  D2D1_BEZIER_SEGMENT b;
  b.point1 = {s.x + 2.0f / 3.0f * (c.x - s.x), s.y + 2.0f / 3.0f * (c.y - s.y)};
  b.point2 = {p.x + 2.0f / 3.0f * (c.x - p.x), p.y + 2.0f / 3.0f * (c.y - p.y)};
  b.point3 = p;
  w->sink->AddBeziers(&b, 1);
  w->last = p;
  return 0;
}

int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* w = static_cast<outline_walk*>(user);
  D2D1_BEZIER_SEGMENT b{w->at(c1), w->at(c2), w->at(to)};
  w->sink->AddBeziers(&b, 1);
  w->last = b.point3;
  return 0;
}

}  // namespace

HRESULT font_face::GetGlyphRunOutline(FLOAT em_size, const UINT16* glyphs, const FLOAT* advances,
                                      const DWRITE_GLYPH_OFFSET* offsets, UINT32 count, BOOL, BOOL rtl,
                                      IDWriteGeometrySink* sink) {
  if (!sink || (count && !glyphs)) return E_INVALIDARG;
  std::lock_guard<std::mutex> g(source_->lock());
  FT_Face f = source_->face();
  if (!f) return DWRITE_E_FILEFORMAT;
  const double scale = double(em_size) / double(units_per_em(f));
  static const FT_Outline_Funcs funcs = {move_to, line_to, conic_to, cubic_to, 0, 0};
  sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  double pen = 0;
  for (UINT32 i = 0; i < count; ++i) {
    if (glyphs[i] >= f->num_glyphs) return E_INVALIDARG;
    if (FT_Load_Glyph(f, glyphs[i], FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return E_FAIL;
    const double advance = advances ? double(advances[i]) : double(f->glyph->metrics.horiAdvance) * scale;
    // A right-to-left run's origin is its right end: each glyph stands
    // left of the pen, and positive offsets move it leftwards.
    if (rtl) pen -= advance;
    const double dx = offsets ? double(offsets[i].advanceOffset) : 0.0;
    const double dy = offsets ? double(offsets[i].ascenderOffset) : 0.0;
    outline_walk w{sink, scale, rtl ? pen - dx : pen + dx, -dy};
    if (f->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (FT_Outline_Decompose(&f->glyph->outline, &funcs, &w) != 0) return E_FAIL;
      w.close();
    }
    if (!rtl) pen += advance;
  }
  return S_OK;
}

}  // namespace platform::dwrite
