// Glyph runs placed and shown through cairo's FreeType faces.
#include "platform/d2d/pl_d2d_glyphs.h"

#include <cairo-ft.h>
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/d2d/pl_d2d_private.h"

namespace platform::d2d {

namespace {

struct table_entry {
  IDWriteFontFace* face;  // referenced
  cairo_font_face_t* cairo;
  // The colour tables are read through a scaled font of the cairo face,
  // whose FreeType face cairo locks while a table is copied out.
  cairo_scaled_font_t* tables = nullptr;
  hb_face_t* hb = nullptr;
};

void drop(table_entry& e) {
  if (e.hb) hb_face_destroy(e.hb);
  if (e.tables) cairo_scaled_font_destroy(e.tables);
  cairo_font_face_destroy(e.cairo);
  e.face->Release();
}

hb_blob_t* copy_table(hb_face_t*, hb_tag_t tag, void* user) {
  auto* sf = static_cast<cairo_scaled_font_t*>(user);
  FT_Face f = cairo_ft_scaled_font_lock_face(sf);
  hb_blob_t* blob = nullptr;
  FT_ULong length = 0;
  if (f && FT_Load_Sfnt_Table(f, tag, 0, nullptr, &length) == 0 && length) {
    auto* bytes = static_cast<FT_Byte*>(malloc(length));
    if (bytes && FT_Load_Sfnt_Table(f, tag, 0, bytes, &length) == 0)
      blob =
          hb_blob_create(reinterpret_cast<const char*>(bytes), unsigned(length), HB_MEMORY_MODE_WRITABLE, bytes, free);
    else
      free(bytes);
  }
  if (f) cairo_ft_scaled_font_unlock_face(sf);
  return blob;
}

// Faces made over and over would each open the font file once more: runs
// of one face share its cairo face.
struct face_table {
  std::mutex lock;
  std::vector<table_entry> entries;  // oldest first

  ~face_table() {
    for (table_entry& e : entries) drop(e);
  }
  table_entry* find(IDWriteFontFace* face);
};

face_table& faces() {
  static face_table table;
  return table;
}

table_entry* face_table::find(IDWriteFontFace* face) {
  for (table_entry& e : entries)
    if (e.face == face) return &e;
  cairo_font_face_t* cf = cairo_face_of(face);
  if (!cf) return nullptr;
  if (int(entries.size()) >= cairo_face_table_size) {
    drop(entries.front());
    entries.erase(entries.begin());
  }
  face->AddRef();
  entries.push_back({face, cf});
  return &entries.back();
}

}  // namespace

cairo_font_face_t* table_cairo_face(IDWriteFontFace* face) {
  if (!face) return nullptr;
  face_table& t = faces();
  std::lock_guard<std::mutex> g(t.lock);
  table_entry* e = t.find(face);
  return e ? e->cairo : nullptr;
}

hb_face_t* table_hb_face(IDWriteFontFace* face) {
  if (!face) return nullptr;
  face_table& t = faces();
  std::lock_guard<std::mutex> g(t.lock);
  table_entry* e = t.find(face);
  if (!e) return nullptr;
  if (!e->hb) {
    cairo_matrix_t unit, ctm;
    cairo_matrix_init_identity(&unit);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* o = cairo_font_options_create();
    e->tables = cairo_scaled_font_create(e->cairo, &unit, &ctm, o);
    cairo_font_options_destroy(o);
    e->hb = hb_face_create_for_tables(copy_table, e->tables, nullptr);
    DWRITE_FONT_METRICS fm{};
    face->GetMetrics(&fm);
    hb_face_set_upem(e->hb, fm.designUnitsPerEm);
  }
  return e->hb;
}

bool place_glyphs(const DWRITE_GLYPH_RUN& run, D2D1_POINT_2F origin, cairo_glyph_t* out, FLOAT* pens, FLOAT* advances) {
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
    if (glyph >= glyph_count) return false;
    double advance;
    if (run.glyphAdvances) {
      advance = run.glyphAdvances[i];
    } else {
      DWRITE_GLYPH_METRICS gm{};
      if (FAILED(run.fontFace->GetDesignGlyphMetrics(&glyph, 1, &gm, run.isSideways))) return false;
      advance = double(gm.advanceWidth) * design_scale;
    }
    if (pens) pens[i] = FLOAT(double(origin.x) + pen);
    if (advances) advances[i] = FLOAT(advance);
    if (rtl) pen -= advance;
    const double dx = run.glyphOffsets ? double(run.glyphOffsets[i].advanceOffset) : 0.0;
    const double dy = run.glyphOffsets ? double(run.glyphOffsets[i].ascenderOffset) : 0.0;
    out[i].index = glyph;
    out[i].x = double(origin.x) + (rtl ? pen - dx : pen + dx);
    out[i].y = double(origin.y) - dy;
    if (!rtl) pen += advance;
  }
  return true;
}

HRESULT show_glyph_run(cairo_t* cr, D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN& run, cairo_pattern_t* source,
                       double alpha, bool aliased) {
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
  // FreeType paints the colour forms of a colour font's glyphs itself,
  // ignoring the source; a glyph run is one colour (the colour forms are
  // the colour translation's), so those fonts' outlines are filled.
  hb_face_t* hb = table_hb_face(run.fontFace);
  const bool colour_font = hb && (hb_ot_color_has_layers(hb) || hb_ot_color_has_png(hb) || hb_ot_color_has_svg(hb));
  auto draw = [&] {
    if (colour_font) {
      cairo_glyph_path(cr, glyphs, int(run.glyphCount));
      cairo_fill(cr);
    } else {
      cairo_show_glyphs(cr, glyphs, int(run.glyphCount));
    }
  };
  if (alpha >= 1.0) {
    draw();
  } else {
    cairo_push_group(cr);
    draw();
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
  return S_OK;
}

}  // namespace platform::d2d
