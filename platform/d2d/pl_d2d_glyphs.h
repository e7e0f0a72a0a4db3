// Glyph runs of the Direct2D-shaped layer: the DirectWrite glyph run
// record, the text renderer interface a host can hand a text layout, and
// the drawing of a run onto a render target's cairo context through the
// cairo face of the run's font face (pl_dwrite.h).
//
// Placement (the one every glyph-run call of the layer shares, and the
// face's GetGlyphRunOutline): the origin is the baseline at the run's
// start; left to right each glyph stands where the advances before it end
// and its offset moves it right and up; a run of odd bidi level starts at
// its right end, each glyph stands left of the pen by its own advance and
// a positive advance offset moves it leftwards. Null advances are the
// face's design advances at the em size; null offsets are zero. The
// sideways flag is carried and not drawn differently (vertical runs are
// not laid out here).
//
// Drawing is unhinted with grey antialiasing (the vector back end draws
// its text the same way, so both back ends give the same pixels); the
// measuring mode changes the advances the caller computed, not the
// drawing.
//
// Costs: one cairo show-glyphs call per run; a font face's cairo face is
// made once and kept in a small table (at most `cairo_face_table_size`
// faces, the oldest let go first), which holds a reference to each face.
#pragma once

#include <cairo.h>

typedef struct hb_face_t hb_face_t;

#include "platform/d2d/pl_d2d.h"
#include "platform/d2d/pl_dwrite.h"

// A run of glyphs of one face at one size: the arrays hold glyphCount
// entries and are read, never copied or kept.
struct DWRITE_GLYPH_RUN {
  IDWriteFontFace* fontFace;
  FLOAT fontEmSize;
  UINT32 glyphCount;
  const UINT16* glyphIndices;
  const FLOAT* glyphAdvances;
  const DWRITE_GLYPH_OFFSET* glyphOffsets;
  BOOL isSideways;
  UINT32 bidiLevel;
};

struct DWRITE_GLYPH_RUN_DESCRIPTION {
  const WCHAR* localeName;
  const WCHAR* string;
  UINT32 stringLength;
  const UINT16* clusterMap;
  UINT32 textPosition;
};

enum DWRITE_FLOW_DIRECTION : int32_t {
  DWRITE_FLOW_DIRECTION_TOP_TO_BOTTOM = 0,
};

// A decoration line: the band from `offset` to `offset + thickness` below
// the baseline, `width` long.
struct DWRITE_UNDERLINE {
  FLOAT width;
  FLOAT thickness;
  FLOAT offset;
  FLOAT runHeight;
  DWRITE_READING_DIRECTION readingDirection;
  DWRITE_FLOW_DIRECTION flowDirection;
  const WCHAR* localeName;
  DWRITE_MEASURING_MODE measuringMode;
};

struct DWRITE_STRIKETHROUGH {
  FLOAT width;
  FLOAT thickness;
  FLOAT offset;
  DWRITE_READING_DIRECTION readingDirection;
  DWRITE_FLOW_DIRECTION flowDirection;
  const WCHAR* localeName;
  DWRITE_MEASURING_MODE measuringMode;
};

struct IDWriteInlineObject;

struct IDWritePixelSnapping : IUnknown {
  static constexpr GUID iid = {0x64770010, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0x01, 0x00}};
  virtual HRESULT IsPixelSnappingDisabled(void* context, BOOL* disabled) = 0;
  virtual HRESULT GetCurrentTransform(void* context, DWRITE_MATRIX* transform) = 0;
  virtual HRESULT GetPixelsPerDip(void* context, FLOAT* pixels_per_dip) = 0;
};

// What a text layout calls to have its runs drawn; `effect` is the
// drawing effect the layout's client set on the run (or null).
struct IDWriteTextRenderer : IDWritePixelSnapping {
  static constexpr GUID iid = {0x64770011, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0x01, 0x01}};
  virtual HRESULT DrawGlyphRun(void* context, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE mode, const DWRITE_GLYPH_RUN* run,
                               const DWRITE_GLYPH_RUN_DESCRIPTION* description, IUnknown* effect) = 0;
  virtual HRESULT DrawUnderline(void* context, FLOAT x, FLOAT y, const DWRITE_UNDERLINE* underline,
                                IUnknown* effect) = 0;
  virtual HRESULT DrawStrikethrough(void* context, FLOAT x, FLOAT y, const DWRITE_STRIKETHROUGH* strikethrough,
                                    IUnknown* effect) = 0;
  virtual HRESULT DrawInlineObject(void* context, FLOAT x, FLOAT y, IDWriteInlineObject* object, BOOL sideways,
                                   BOOL rtl, IUnknown* effect) = 0;
};

// --- colour glyphs ---------------------------------------------------------------------------------------

inline constexpr HRESULT DWRITE_E_NOCOLOR = HRESULT(0x8898500Cu);

enum DWRITE_GLYPH_IMAGE_FORMATS : uint32_t {
  DWRITE_GLYPH_IMAGE_FORMATS_NONE = 0,
  DWRITE_GLYPH_IMAGE_FORMATS_TRUETYPE = 1,
  DWRITE_GLYPH_IMAGE_FORMATS_CFF = 2,
  DWRITE_GLYPH_IMAGE_FORMATS_COLR = 4,
  DWRITE_GLYPH_IMAGE_FORMATS_SVG = 8,
  DWRITE_GLYPH_IMAGE_FORMATS_PNG = 16,
  DWRITE_GLYPH_IMAGE_FORMATS_JPEG = 32,
  DWRITE_GLYPH_IMAGE_FORMATS_TIFF = 64,
  DWRITE_GLYPH_IMAGE_FORMATS_PREMULTIPLIED_B8G8R8A8 = 128,
};

// One run of a translated glyph run: glyphs of one kind and colour, drawn
// at its own baseline origin. `paletteIndex` 0xFFFF asks for the text's
// own colour (runColor is then unset).
struct DWRITE_COLOR_GLYPH_RUN {
  DWRITE_GLYPH_RUN glyphRun;
  DWRITE_GLYPH_RUN_DESCRIPTION* glyphRunDescription;
  FLOAT baselineOriginX;
  FLOAT baselineOriginY;
  D2D1_COLOR_F runColor;
  UINT16 paletteIndex;
};
struct DWRITE_COLOR_GLYPH_RUN1 : DWRITE_COLOR_GLYPH_RUN {
  DWRITE_GLYPH_IMAGE_FORMATS glyphImageFormat;
  DWRITE_MEASURING_MODE measuringMode;
};

// Walks the runs of a translation: MoveNext first, then GetCurrentRun;
// the record stays valid while the enumerator lives.
struct IDWriteColorGlyphRunEnumerator : IUnknown {
  static constexpr GUID iid = {0x64770012, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0x01, 0x02}};
  virtual HRESULT MoveNext(BOOL* has_run) = 0;
  virtual HRESULT GetCurrentRun(const DWRITE_COLOR_GLYPH_RUN** run) = 0;
};
struct IDWriteColorGlyphRunEnumerator1 : IDWriteColorGlyphRunEnumerator {
  static constexpr GUID iid = {0x64770013, 0x7772, 0x6974, {0x65, 0, 0, 0, 0, 0, 0x01, 0x03}};
  virtual HRESULT GetCurrentRun(const DWRITE_COLOR_GLYPH_RUN1** run) = 0;
  using IDWriteColorGlyphRunEnumerator::GetCurrentRun;
};

namespace platform::d2d {

inline constexpr int cairo_face_table_size = 64;

// The colour runs of a glyph run from the face's colour tables, read
// through HarfBuzz: each glyph with COLR layers (when the formats ask for
// COLR) gives one run per layer, in the layer order, coloured from the
// palette (0xFFFF and the text's colour for the foreground layer); a glyph
// with a PNG image (CBDT or sbix, when the formats ask for PNG) gives a PNG
// run; the other glyphs are TrueType runs in the text's colour, consecutive
// ones together. SVG images are never offered: those glyphs are outline
// runs. DWRITE_E_NOCOLOR when no glyph has a colour form asked for (or
// the face is another layer's); E_INVALIDARG for a run that cannot be
// placed or a null out. A palette past the face's palettes is palette 0.
HRESULT translate_color_glyph_run(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run, DWRITE_GLYPH_IMAGE_FORMATS formats,
                                  UINT32 palette, IDWriteColorGlyphRunEnumerator1** out);

// Draws the PNG images of the run's glyphs on `cr`, each scaled from its
// strike's size to the em size at the glyph's place. E_INVALIDARG for
// another format, a run that cannot be placed or a glyph without an image.
HRESULT show_bitmap_glyph_run(cairo_t* cr, DWRITE_GLYPH_IMAGE_FORMATS format, D2D1_POINT_2F origin,
                              const DWRITE_GLYPH_RUN& run);

// The run's glyphs as cairo glyphs placed from the origin (see the
// placement above); false for a run without glyph indices or with a glyph
// past the face's glyphs. `out` holds glyphCount entries, and so do
// `pens` (where the pen stands before each glyph: its own baseline
// origin) and `advances` (each glyph's advance) when given.
bool place_glyphs(const DWRITE_GLYPH_RUN& run, D2D1_POINT_2F origin, cairo_glyph_t* out, FLOAT* pens = nullptr,
                  FLOAT* advances = nullptr);

// The cairo face of the run's face from the table (a borrowed pointer,
// valid while the table keeps the face); null for a face of another layer.
cairo_font_face_t* table_cairo_face(IDWriteFontFace* face);
// The HarfBuzz face over the same font's tables (borrowed likewise).
hb_face_t* table_hb_face(IDWriteFontFace* face);

// Shows the run's glyphs on `cr` (its matrix is the target's transform)
// with `source` at `alpha`; `aliased` draws them without antialiasing.
// E_INVALIDARG for a run that cannot be placed; an empty run draws
// nothing and succeeds.
HRESULT show_glyph_run(cairo_t* cr, D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN& run, cairo_pattern_t* source,
                       double alpha, bool aliased);

}  // namespace platform::d2d
