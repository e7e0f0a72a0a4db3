/*
 * Answers glyph and metric queries from a DirectWrite font, scaling design units to the font's
 * size. set_dwrite_font is the turning point: it stores the font and its metrics, and get_metrics
 * then reads the stored fields instead of computing on each call. Glyph queries that need a face
 * get it through font_face(), which makes a missing one on demand.
 */
#include "engine/d2d/d2d_font.h"

#include "engine/gool/gool_resolution.h"

namespace d2d {

font::font(const font& key) : gool::font(key), _dwrite_font(key._dwrite_font), _font_face(key._font_face) {}

font::~font() {
  _font_face.reset();
  _dwrite_font.reset();
}

bool font::has_glyph(uint32_t code_point) const {
  // Tested before the font is looked at, so these code points count as present even without a
  // DirectWrite font.
  if (code_point <= 0x20) return true;
  if (!_dwrite_font) return false;
  BOOL exists = FALSE;
  const HRESULT hr = _dwrite_font->HasCharacter(code_point, &exists);
  if (!TOOL_ASSERT(SUCCEEDED(hr))) return false;
  return exists != FALSE;
}

uint16_t font::glyph_index(uint32_t code_point) const {
  IDWriteFontFace* face = font_face();
  if (!face) return 0;
  UINT16 glyph = 0;
  const HRESULT hr = face->GetGlyphIndices(&code_point, 1, &glyph);
  if (!TOOL_ASSERT(SUCCEEDED(hr))) return 0;
  // DirectWrite gives 0 for a character the face lacks, so callers see one "missing" value for
  // that, for no face and for a failed call.
  return glyph;
}

bool font::glyph_size(uint16_t glyph, float& width, float& height) const {
  IDWriteFontFace* face = font_face();
  if (!_dwrite_font || !face) return false;
  DWRITE_FONT_METRICS fm{};
  _dwrite_font->GetMetrics(&fm);
  if (!fm.designUnitsPerEm) return false;
  DWRITE_GLYPH_METRICS gm{};
  HRESULT hr;
  if (mode != 0) {
    hr = face->GetDesignGlyphMetrics(&glyph, 1, &gm, FALSE);
  } else {
    const float pixels_per_dip = gool::default_resolution_provider().to_pixels(1.0f, 1.0f).y;
    hr = face->GetGdiCompatibleGlyphMetrics(size, pixels_per_dip, nullptr, FALSE, &glyph, 1, &gm, FALSE);
  }
  if (!TOOL_ASSERT(SUCCEEDED(hr))) return false;
  // Both calls above answer in design units, so one factor serves both: at size 16 with 2048 units
  // per em, an advance of 1024 gives 8.
  const float factor = size / float(fm.designUnitsPerEm);
  width = float(gm.advanceWidth) * factor;
  height = float(gm.advanceHeight) * factor;
  return true;
}

bool font::glyph_advance(uint16_t glyph, float& out) const {
  float height = 0;
  // For glyph 0 the test stops before glyph_size, and `out` keeps its old value.
  return glyph && glyph_size(glyph, out, height);
}

void font::get_metrics(int& out_ascent, int& out_descent, int& out_x_height, float at) const {
  // A nonzero ascent is the sign that metrics are stored. Without a font the fields are also all
  // there is to answer with.
  if (ascent != 0 || !_dwrite_font) {
    out_ascent = ascent;
    out_descent = descent;
    out_x_height = x_height;
    return;
  }
  DWRITE_FONT_METRICS fm{};
  _dwrite_font->GetMetrics(&fm);
  if (!fm.designUnitsPerEm) {
    out_ascent = out_descent = out_x_height = 0;
    return;
  }
  const float em = at != 0.0f ? at : size;
  const float scale = em / float(fm.designUnitsPerEm);
  out_ascent = int(float(fm.ascent) * scale + 0.5f);
  out_descent = int(float(fm.descent) * scale + 0.5f);
  out_x_height = int(float(fm.xHeight) * scale + 0.5f);
}

void font::set_dwrite_font(IDWriteFont* f) {
  _dwrite_font = f;
  // The old face belongs to the previous font, and font_face() would go on returning it.
  _font_face.reset();
  if (!f) return;
  DWRITE_FONT_METRICS fm{};
  f->GetMetrics(&fm);
  if (fm.designUnitsPerEm) {
    const float scale = size / float(fm.designUnitsPerEm);
    x_height = int(float(fm.xHeight) * scale + 0.5f);
    ascent = int(float(fm.ascent) * scale);
    // The rounded line height less the truncated ascent.
    descent = int(float(int(fm.ascent) + int(fm.descent)) * scale + 0.5f) - ascent;
    extra = float(fm.capHeight) * scale;
    cap_height = int(extra + 0.5f);
  }
  // If no face comes of this, font_face() tries again on the next use.
  f->CreateFontFace(&_font_face);
}

IDWriteFontFace* font::font_face() const {
  if (!_font_face && _dwrite_font) _dwrite_font->CreateFontFace(&_font_face);
  return _font_face.get();
}

// The stored metrics remain, so get_metrics still answers, while glyph queries report nothing
// above U+0020.
void font::drop_dwrite_objects() {
  _font_face.reset();
  _dwrite_font.reset();
}

}  // namespace d2d
