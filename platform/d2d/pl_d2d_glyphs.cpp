// Glyph runs placed and shown through cairo's FreeType faces.
#include "platform/d2d/pl_d2d_glyphs.h"

#include <cairo-ft.h>

#include <mutex>
#include <vector>

#include "platform/d2d/pl_d2d_private.h"

namespace platform::d2d {

namespace {

struct table_entry {
  IDWriteFontFace* face;  // referenced
  cairo_font_face_t* cairo;
};

// Faces made over and over would each open the font file once more: runs
// of one face share its cairo face.
struct face_table {
  std::mutex lock;
  std::vector<table_entry> entries;  // oldest first

  ~face_table() {
    for (table_entry& e : entries) {
      cairo_font_face_destroy(e.cairo);
      e.face->Release();
    }
  }
};

face_table& faces() {
  static face_table table;
  return table;
}

}  // namespace

// Entries match by face pointer, and a hit does not reorder them. The lock stays held while a
// missing face is made, so two threads asking for the same face cannot both add it.
cairo_font_face_t* table_cairo_face(IDWriteFontFace* face) {
  if (!face) return nullptr;
  face_table& t = faces();
  std::lock_guard<std::mutex> g(t.lock);
  for (const table_entry& e : t.entries)
    if (e.face == face) return e.cairo;
  cairo_font_face_t* cf = cairo_face_of(face);
  if (!cf) return nullptr;
  // A full table lets its first-added entry go, however recently that face was used: with 64
  // entries, the 65th face pushes out entry 0.
  if (int(t.entries.size()) >= cairo_face_table_size) {
    cairo_font_face_destroy(t.entries.front().cairo);
    t.entries.front().face->Release();
    t.entries.erase(t.entries.begin());
  }
  // The reference keeps the face's address from being reused by a new face, which would otherwise
  // match this stale entry.
  face->AddRef();
  t.entries.push_back({face, cf});
  return cf;
}

bool place_glyphs(const DWRITE_GLYPH_RUN& run, D2D1_POINT_2F origin, cairo_glyph_t* out) {
  if (!run.fontFace || (run.glyphCount && !run.glyphIndices)) return false;
  const UINT16 glyph_count = run.fontFace->GetGlyphCount();
  DWRITE_FONT_METRICS fm{};
  run.fontFace->GetMetrics(&fm);
  const double design_scale = fm.designUnitsPerEm ? double(run.fontEmSize) / fm.designUnitsPerEm : 0.0;
  const bool rtl = (run.bidiLevel & 1) != 0;
  // The pen moves in double: over thousands of glyphs a float pen drifts.
  double pen = 0;
  for (UINT32 i = 0; i < run.glyphCount; ++i) {
    const UINT16 glyph = run.glyphIndices[i];
    // Failing here leaves `out` filled only up to this glyph, so its contents count only when the
    // result is true.
    if (glyph >= glyph_count) return false;
    double advance;
    if (run.glyphAdvances) {
      advance = run.glyphAdvances[i];
    } else {
      DWRITE_GLYPH_METRICS gm{};
      if (FAILED(run.fontFace->GetDesignGlyphMetrics(&glyph, 1, &gm, run.isSideways))) return false;
      // Design units to em size: 1024 units of 2048 per em at size 16 advance by 8.
      advance = double(gm.advanceWidth) * design_scale;
    }
    // Right to left, the advance is taken before placing: from origin 100, advances 10 and 6 put
    // the glyphs at 90 and 84; left to right they stand at 100 and 110.
    if (rtl) pen -= advance;
    const double dx = run.glyphOffsets ? double(run.glyphOffsets[i].advanceOffset) : 0.0;
    const double dy = run.glyphOffsets ? double(run.glyphOffsets[i].ascenderOffset) : 0.0;
    out[i].index = glyph;
    out[i].x = double(origin.x) + (rtl ? pen - dx : pen + dx);
    // Ascender offsets point up while y grows downwards, hence the subtraction.
    out[i].y = double(origin.y) - dy;
    if (!rtl) pen += advance;
  }
  return true;
}

HRESULT show_glyph_run(cairo_t* cr, D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN& run, cairo_pattern_t* source,
                       double alpha, bool aliased) {
  // Comes before the face check, so an empty run succeeds even with a null face.
  if (!run.glyphCount) return S_OK;
  cairo_font_face_t* cf = table_cairo_face(run.fontFace);
  if (!cf || !(run.fontEmSize > 0)) return E_INVALIDARG;
  // Runs of up to 256 glyphs are placed without allocating.
  cairo_glyph_t fixed[256];
  std::vector<cairo_glyph_t> more;
  cairo_glyph_t* glyphs = fixed;
  if (run.glyphCount > 256) {
    more.resize(run.glyphCount);
    glyphs = more.data();
  }
  if (!place_glyphs(run, origin, glyphs)) return E_INVALIDARG;
  // A null source draws nothing, but only after the run has been checked, so a bad run still
  // fails.
  if (!source) return S_OK;
  cairo_save(cr);
  cairo_set_font_face(cr, cf);
  cairo_set_font_size(cr, run.fontEmSize);
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(o, aliased ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, o);
  cairo_font_options_destroy(o);
  cairo_set_source(cr, source);
  if (alpha >= 1.0) {
    cairo_show_glyphs(cr, glyphs, int(run.glyphCount));
  } else {
    // The run is drawn whole, then faded once: where two opaque glyphs overlap at alpha 0.5, the
    // overlap stays at 0.5 instead of building up to 0.75.
    cairo_push_group(cr);
    cairo_show_glyphs(cr, glyphs, int(run.glyphCount));
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
  return S_OK;
}

}  // namespace platform::d2d
