// Font faces: glyph indices, design and GDI-compatible metrics, and the
// cairo face that draws them.
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>

#include "platform/d2d/pl_dwrite_face.h"

namespace platform::dwrite {

namespace {

INT32 round_to(double v) { return INT32(std::lround(v)); }

}  // namespace

font_face::font_face(std::shared_ptr<face_source> source) : source_(std::move(source)) {}

void font_face::GetMetrics(DWRITE_FONT_METRICS* m) {
  if (m) *m = source_->metrics();
}

UINT16 font_face::GetGlyphCount() {
  std::lock_guard<std::mutex> g(source_->lock());
  FT_Face f = source_->face();
  return f ? UINT16(std::min<FT_Long>(f->num_glyphs, 0xFFFF)) : 0;
}

HRESULT font_face::GetGlyphIndices(const UINT32* code_points, UINT32 count, UINT16* glyphs) {
  if (count && (!code_points || !glyphs)) return E_INVALIDARG;
  std::lock_guard<std::mutex> g(source_->lock());
  FT_Face f = source_->face();
  for (UINT32 i = 0; i < count; ++i) {
    const FT_UInt gi = f ? FT_Get_Char_Index(f, code_points[i]) : 0;
    glyphs[i] = gi <= 0xFFFF ? UINT16(gi) : 0;
  }
  return S_OK;
}

namespace {

// A glyph's measures: the advance, the ink box's left and width along x,
// its top and height along y (y up from the baseline).
struct glyph_measures {
  double advance, left, width, top, height;
};

// The measures of a face of colour bitmaps alone, in design units: the
// advance from the horizontal metrics table, the ink box from the largest
// strike (the finest picture of the glyph) scaled to the em.
bool bitmap_glyph_measures(FT_Face f, FT_UInt glyph, glyph_measures& out) {
  if (f->num_fixed_sizes <= 0 || !f->available_sizes) return false;
  int best = 0;
  for (int i = 1; i < f->num_fixed_sizes; ++i)
    if (f->available_sizes[i].y_ppem > f->available_sizes[best].y_ppem) best = i;
  const FT_Bitmap_Size& strike = f->available_sizes[best];
  if (strike.x_ppem <= 0 || strike.y_ppem <= 0) return false;
  if (FT_Select_Size(f, best) != 0 || FT_Load_Glyph(f, glyph, FT_LOAD_COLOR) != 0) return false;
  // Both the strike's size and the glyph's measures are in 26.6 pixels.
  const double x_scale = double(units_per_em(f)) / double(strike.x_ppem);
  const double y_scale = double(units_per_em(f)) / double(strike.y_ppem);
  const FT_Glyph_Metrics& gm = f->glyph->metrics;
  FT_Fixed design_advance = 0;
  out.advance = FT_Get_Advance(f, glyph, FT_LOAD_NO_SCALE, &design_advance) == 0 ? double(design_advance)
                                                                                 : double(gm.horiAdvance) * x_scale;
  out.left = double(gm.horiBearingX) * x_scale;
  out.width = double(gm.width) * x_scale;
  out.top = double(gm.horiBearingY) * y_scale;
  out.height = double(gm.height) * y_scale;
  return true;
}

}  // namespace

HRESULT font_face::glyph_metrics(const UINT16* glyphs, UINT32 count, DWRITE_GLYPH_METRICS* out, double ppem,
                                 bool natural) {
  if (count && (!glyphs || !out)) return E_INVALIDARG;
  const DWRITE_FONT_METRICS fm = source_->metrics();
  std::lock_guard<std::mutex> g(source_->lock());
  FT_Face f = source_->face();
  if (!f) return DWRITE_E_FILEFORMAT;
  const bool hinted = ppem > 0;
  const bool outlines = FT_IS_SCALABLE(f);
  const FT_UInt whole_ppem = hinted ? FT_UInt(std::max(1L, std::lround(ppem))) : 0;
  if (outlines && hinted && FT_Set_Pixel_Sizes(f, 0, whole_ppem) != 0) return E_FAIL;
  // Hinted measures are in 26.6 pixels; they go back to design units at
  // the requested (fractional) pixel size, so that scaling them by the em
  // size gives the whole pixels again. A bitmap face is measured in design
  // units, its advance rounded to whole pixels where GDI would.
  const double to_design = outlines && hinted ? double(units_per_em(f)) / (ppem * 64.0) : 1.0;
  for (UINT32 i = 0; i < count; ++i) {
    if (glyphs[i] >= f->num_glyphs) return E_INVALIDARG;
    glyph_measures gm{};
    FT_Pos vert_advance = 0, vert_top = 0;
    if (outlines) {
      const FT_Int32 flags = hinted ? FT_LOAD_DEFAULT : (FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
      if (FT_Load_Glyph(f, glyphs[i], flags) != 0) return E_FAIL;
      const FT_Glyph_Metrics& m = f->glyph->metrics;
      gm = {double(m.horiAdvance), double(m.horiBearingX), double(m.width), double(m.horiBearingY), double(m.height)};
      if (hinted && !natural) gm.advance = std::round(gm.advance / 64.0) * 64.0;
      vert_advance = m.vertAdvance;
      vert_top = m.vertBearingY;
    } else {
      if (!bitmap_glyph_measures(f, glyphs[i], gm)) return E_FAIL;
      if (hinted && !natural) {
        const double em = double(units_per_em(f));
        gm.advance = std::round(gm.advance * ppem / em) * em / ppem;
      }
    }
    DWRITE_GLYPH_METRICS& m = out[i];
    m.advanceWidth = UINT32(std::max(0, round_to(gm.advance * to_design)));
    m.leftSideBearing = round_to(gm.left * to_design);
    m.rightSideBearing = round_to((gm.advance - gm.left - gm.width) * to_design);
    if (outlines && FT_HAS_VERTICAL(f) && !hinted) {
      m.advanceHeight = UINT32(std::max<FT_Pos>(0, vert_advance));
      m.topSideBearing = INT32(vert_top);
      m.verticalOriginY = INT32(vert_top + FT_Pos(gm.top));
    } else {
      m.advanceHeight = UINT32(fm.ascent) + UINT32(fm.descent);
      m.verticalOriginY = fm.ascent;
      m.topSideBearing = m.verticalOriginY - round_to(gm.top * to_design);
    }
    // The ink bottom (top - height) measured from the vertical advance's end.
    m.bottomSideBearing = round_to((gm.top - gm.height) * to_design) + INT32(m.advanceHeight) - m.verticalOriginY;
  }
  return S_OK;
}

HRESULT font_face::GetDesignGlyphMetrics(const UINT16* glyphs, UINT32 count, DWRITE_GLYPH_METRICS* metrics, BOOL) {
  return glyph_metrics(glyphs, count, metrics, 0, true);
}

namespace {

// The pixels per em of a GDI-compatible request; 0 for a bad one.
double pixel_size(FLOAT em_size, FLOAT pixels_per_dip, const DWRITE_MATRIX* transform) {
  double ppem = double(em_size) * double(pixels_per_dip);
  if (transform) ppem *= std::hypot(double(transform->m21), double(transform->m22));
  return std::isfinite(ppem) && ppem > 0 && ppem < 65536 ? ppem : 0;
}

}  // namespace

HRESULT font_face::GetGdiCompatibleMetrics(FLOAT em_size, FLOAT pixels_per_dip, const DWRITE_MATRIX* transform,
                                           DWRITE_FONT_METRICS* out) {
  if (!out) return E_INVALIDARG;
  const double ppem = pixel_size(em_size, pixels_per_dip, transform);
  if (ppem <= 0) return E_INVALIDARG;
  DWRITE_FONT_METRICS m = source_->metrics();
  if (!m.designUnitsPerEm) return DWRITE_E_FILEFORMAT;
  const double upem = m.designUnitsPerEm;
  // Each value rounded to whole pixels at the size, then given back in
  // design units.
  auto snap = [&](double v) { return std::round(std::round(v * ppem / upem) * upem / ppem); };
  m.ascent = UINT16(std::clamp(snap(m.ascent), 0.0, 65535.0));
  m.descent = UINT16(std::clamp(snap(m.descent), 0.0, 65535.0));
  m.lineGap = INT16(std::clamp(snap(m.lineGap), -32768.0, 32767.0));
  m.capHeight = UINT16(std::clamp(snap(m.capHeight), 0.0, 65535.0));
  m.xHeight = UINT16(std::clamp(snap(m.xHeight), 0.0, 65535.0));
  *out = m;
  return S_OK;
}

HRESULT font_face::GetGdiCompatibleGlyphMetrics(FLOAT em_size, FLOAT pixels_per_dip, const DWRITE_MATRIX* transform,
                                                BOOL natural, const UINT16* glyphs, UINT32 count,
                                                DWRITE_GLYPH_METRICS* metrics, BOOL) {
  const double ppem = pixel_size(em_size, pixels_per_dip, transform);
  if (ppem <= 0) return E_INVALIDARG;
  return glyph_metrics(glyphs, count, metrics, ppem, natural != FALSE);
}

IDWriteFontFace* make_font_face(std::shared_ptr<face_source> source) {
  {
    std::lock_guard<std::mutex> g(source->lock());
    if (!source->face()) return nullptr;
  }
  return new font_face(std::move(source));
}

namespace {

// What keeps a cairo face's FreeType face and bytes alive.
struct cairo_hold {
  std::shared_ptr<face_source> source;
  FT_Face face;
};
const cairo_user_data_key_t hold_key{};

void drop_hold(void* p) {
  auto* h = static_cast<cairo_hold*>(p);
  h->source->close_another(h->face);
  delete h;
}

}  // namespace

cairo_font_face_t* font_face::cairo_face() {
  FT_Face f = source_->open_another();
  if (!f) return nullptr;
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(f, 0);
  auto* hold = new cairo_hold{source_, f};
  if (cairo_font_face_set_user_data(cf, &hold_key, hold, drop_hold) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cf);
    drop_hold(hold);
    return nullptr;
  }
  return cf;
}

}  // namespace platform::dwrite

namespace platform::d2d {

cairo_font_face_t* cairo_face_of(IDWriteFontFace* face) {
  void* mine = nullptr;
  if (!face || FAILED(face->QueryInterface(platform::dwrite::font_face::own_iid, &mine))) return nullptr;
  auto* f = static_cast<platform::dwrite::font_face*>(static_cast<IDWriteFontFace*>(mine));
  cairo_font_face_t* cf = f->cairo_face();
  f->Release();
  return cf;
}

}  // namespace platform::d2d
