// The font face object of the DirectWrite area (internal to platform/d2d):
// one face_source measured and outlined through FreeType under the
// source's lock.
#pragma once

#include "platform/d2d/pl_dwrite_model.h"

namespace platform::dwrite {

// The id under which a face answers itself, so that the layer can tell its
// own faces from others.
struct own_face_tag {
  static constexpr GUID iid = {0x64770F00, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0x0F, 0}};
};

class font_face final : public unknown<IDWriteFontFace, own_face_tag> {
 public:
  static constexpr GUID own_iid = own_face_tag::iid;
  explicit font_face(std::shared_ptr<face_source> source);

  void GetMetrics(DWRITE_FONT_METRICS* metrics) override;
  UINT16 GetGlyphCount() override;
  HRESULT GetDesignGlyphMetrics(const UINT16* glyphs, UINT32 count, DWRITE_GLYPH_METRICS* metrics,
                                BOOL sideways) override;
  HRESULT GetGlyphIndices(const UINT32* code_points, UINT32 count, UINT16* glyphs) override;
  HRESULT GetGlyphRunOutline(FLOAT em_size, const UINT16* glyphs, const FLOAT* advances,
                             const DWRITE_GLYPH_OFFSET* offsets, UINT32 count, BOOL sideways, BOOL rtl,
                             IDWriteGeometrySink* sink) override;
  HRESULT GetGdiCompatibleMetrics(FLOAT em_size, FLOAT pixels_per_dip, const DWRITE_MATRIX* transform,
                                  DWRITE_FONT_METRICS* metrics) override;
  HRESULT GetGdiCompatibleGlyphMetrics(FLOAT em_size, FLOAT pixels_per_dip, const DWRITE_MATRIX* transform,
                                       BOOL natural, const UINT16* glyphs, UINT32 count, DWRITE_GLYPH_METRICS* metrics,
                                       BOOL sideways) override;

  // A cairo face over a FreeType face of its own (see pl_dwrite.h).
  cairo_font_face_t* cairo_face();
  // What the face is made of (the text analyser shapes over its FreeType
  // face, under the source's lock).
  const std::shared_ptr<face_source>& source() const { return source_; }

 private:
  // Design metrics (ppem 0) or hinted ones at the pixel size.
  HRESULT glyph_metrics(const UINT16* glyphs, UINT32 count, DWRITE_GLYPH_METRICS* out, double ppem, bool natural);
  std::shared_ptr<face_source> source_;
};

}  // namespace platform::dwrite
