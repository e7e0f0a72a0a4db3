// Colour glyphs: COLR layers and PNG images read through HarfBuzz, runs
// handed out by an enumerator, PNG images drawn through cairo's PNG reader.
#include <hb-ot.h>
#include <hb.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/com/pl_com_object.h"
#include "platform/d2d/pl_d2d_glyphs.h"

namespace platform::d2d {

namespace {

// Splits a glyph run into single-colour pieces and paints glyphs stored as PNG images.
// translate_color_glyph_run walks the glyphs once, filling a color_runs object with shared glyph
// arrays and the runs that index them, then seals it and hands it out as an enumerator. A consumer
// steps through that with MoveNext before reading a run. Runs marked as PNG suit
// show_bitmap_glyph_run, which looks the image up again by glyph index and scales it to the
// glyph's ink box. Both paths pick image strikes through sized_font, so the same em size leads to
// the same strike.
constexpr HRESULT E_NOT_VALID_STATE = HRESULT(0x8007139Fu);

// The runs of one translation and the glyph arrays they point into (one
// glyph per colour run; consecutive plain glyphs share a run).
class color_runs final : public com_object<IDWriteColorGlyphRunEnumerator1> {
 public:
  HRESULT MoveNext(BOOL* has_run) override {
    if (!has_run) return E_INVALIDARG;
    // The position stops one past the last run, so further calls keep answering FALSE. With two
    // runs it goes 0, 1, 2, 3 and stays at 3.
    if (next <= runs.size()) ++next;
    *has_run = started();
    return S_OK;
  }
  // The pointer handed out refers to an element of runs, so it lives only as long as the
  // enumerator does.
  HRESULT GetCurrentRun(const DWRITE_COLOR_GLYPH_RUN1** run) override {
    if (!run) return E_INVALIDARG;
    if (!started()) return E_NOT_VALID_STATE;
    *run = &runs[next - 1];
    return S_OK;
  }
  HRESULT GetCurrentRun(const DWRITE_COLOR_GLYPH_RUN** run) override {
    const DWRITE_COLOR_GLYPH_RUN1* r = nullptr;
    // r stays null when there is no current run, so the caller's pointer is cleared along with the
    // error.
    const HRESULT hr = GetCurrentRun(&r);
    if (run) *run = r;
    return hr;
  }

  // A run of `n` glyphs from the stored arrays' entry `first`.
  void add(const DWRITE_GLYPH_RUN& source, size_t first, UINT32 n, D2D1_POINT_2F at, DWRITE_GLYPH_IMAGE_FORMATS format,
           UINT16 palette_index, D2D1_COLOR_F color) {
    DWRITE_COLOR_GLYPH_RUN1 r{};
    r.glyphRun = source;
    r.glyphRun.glyphCount = n;
    // The pointer fields hold a plain entry number for now: the vectors may still reallocate as
    // glyphs are added, which would leave real pointers dangling. They must not be dereferenced
    // before seal().
    r.glyphRun.glyphIndices = reinterpret_cast<const UINT16*>(first);
    r.glyphRun.glyphAdvances = reinterpret_cast<const FLOAT*>(first);
    r.glyphRun.glyphOffsets = reinterpret_cast<const DWRITE_GLYPH_OFFSET*>(first);
    r.baselineOriginX = at.x;
    r.baselineOriginY = at.y;
    r.runColor = color;
    r.paletteIndex = palette_index;
    r.glyphImageFormat = format;
    r.measuringMode = DWRITE_MEASURING_MODE_NATURAL;
    runs.push_back(r);
  }
  // Points the runs at the arrays once they stop growing.
  void seal() {
    // Call this exactly once, after the last glyph is stored. A second call would take real
    // addresses for entry numbers.
    for (DWRITE_COLOR_GLYPH_RUN1& r : runs) {
      const size_t first = reinterpret_cast<size_t>(r.glyphRun.glyphIndices);
      r.glyphRun.glyphIndices = glyphs.data() + first;
      r.glyphRun.glyphAdvances = advances.data() + first;
      r.glyphRun.glyphOffsets = offsets.data() + first;
    }
  }

  // glyphs, advances and offsets grow in step, so one entry number serves all three.
  std::vector<UINT16> glyphs;
  std::vector<FLOAT> advances;
  std::vector<DWRITE_GLYPH_OFFSET> offsets;
  std::vector<DWRITE_COLOR_GLYPH_RUN1> runs;

 private:
  void* find(REFIID riid) override {
    if (riid != IUnknown::iid && riid != IDWriteColorGlyphRunEnumerator::iid &&
        riid != IDWriteColorGlyphRunEnumerator1::iid)
      return nullptr;
    return static_cast<IDWriteColorGlyphRunEnumerator1*>(this);
  }
  bool started() const { return next > 0 && next <= runs.size(); }
  // 0 before the first run; runs.size() + 1 past the last.
  size_t next = 0;
};

D2D1_COLOR_F color_of(hb_color_t c) {
  return D2D1_COLOR_F{hb_color_get_red(c) / 255.f, hb_color_get_green(c) / 255.f, hb_color_get_blue(c) / 255.f,
                      hb_color_get_alpha(c) / 255.f};
}

// A font over the face at the em size, so that the image strikes nearest
// that size are chosen.
hb_font_t* sized_font(hb_face_t* face, FLOAT em) {
  // The caller owns the font and must destroy it. Its scale is one unit per design unit, so
  // extents come back in design units whatever the em size.
  hb_font_t* f = hb_font_create(face);
  const int upem = int(hb_face_get_upem(face));
  hb_font_set_scale(f, upem, upem);
  // Rounds to the nearest whole pixel size, so 15.5 gives 16. Sizes of 1 or less give 1, since
  // HarfBuzz reads 0 as no size set.
  const unsigned ppem = em > 1 ? unsigned(em + 0.5f) : 1u;
  hb_font_set_ppem(f, ppem, ppem);
  return f;
}

bool has_png(hb_font_t* f, hb_codepoint_t glyph) {
  // HarfBuzz answers an empty blob when the glyph has no image, so the length decides, and the
  // reference is dropped either way.
  hb_blob_t* b = hb_ot_color_glyph_reference_png(f, glyph);
  const bool any = hb_blob_get_length(b) > 0;
  hb_blob_destroy(b);
  return any;
}

}  // namespace

HRESULT translate_color_glyph_run(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run, DWRITE_GLYPH_IMAGE_FORMATS formats,
                                  UINT32 palette, IDWriteColorGlyphRunEnumerator1** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!run) return E_INVALIDARG;
  hb_face_t* face = table_hb_face(run->fontFace);
  if (!face) return DWRITE_E_NOCOLOR;
  const bool layers = (formats & DWRITE_GLYPH_IMAGE_FORMATS_COLR) && hb_ot_color_has_layers(face);
  const bool pngs = (formats & DWRITE_GLYPH_IMAGE_FORMATS_PNG) && hb_ot_color_has_png(face);
  if (!layers && !pngs) return DWRITE_E_NOCOLOR;
  std::vector<cairo_glyph_t> placed(run->glyphCount);
  std::vector<FLOAT> pens(run->glyphCount), advances(run->glyphCount);
  if (!place_glyphs(*run, origin, placed.data(), pens.data(), advances.data())) return E_INVALIDARG;
  // An unknown palette number falls back to the first palette instead of failing.
  if (palette >= hb_ot_color_palette_get_count(face)) palette = 0;
  // The first call only asks for the number of colours; the second fills the vector. A face
  // without palettes leaves it empty, and every layer then counts as foreground.
  std::vector<hb_color_t> colors(hb_ot_color_palette_get_colors(face, palette, 0, nullptr, nullptr));
  unsigned color_count = unsigned(colors.size());
  if (color_count) hb_ot_color_palette_get_colors(face, palette, 0, &color_count, colors.data());
  hb_font_t* font = pngs ? sized_font(face, run->fontEmSize) : nullptr;

  // The object is reference counted, so an early exit must drop it through Release rather than
  // delete.
  auto runs = std::unique_ptr<color_runs, void (*)(color_runs*)>(new color_runs, [](color_runs* r) { r->Release(); });
  bool any_color = false;
  size_t plain_first = 0;
  UINT32 plain_count = 0;
  D2D1_POINT_2F plain_at{};
  const D2D1_COLOR_F none{0, 0, 0, 0};
  auto end_plain = [&] {
    if (plain_count)
      runs->add(*run, plain_first, plain_count, plain_at, DWRITE_GLYPH_IMAGE_FORMATS_TRUETYPE, 0xFFFF, none);
    plain_count = 0;
  };
  // Stores one glyph; answers its entry.
  auto store = [&](UINT16 glyph, UINT32 i) -> size_t {
    runs->glyphs.push_back(glyph);
    runs->advances.push_back(advances[i]);
    runs->offsets.push_back(run->glyphOffsets ? run->glyphOffsets[i] : DWRITE_GLYPH_OFFSET{0, 0});
    return runs->glyphs.size() - 1;
  };
  // Example: glyphs A B E C, where only E has colour, with two layers. The runs are A B at entry
  // 0, the layers at entries 2 and 3, and C at entry 4.
  for (UINT32 i = 0; i < run->glyphCount; ++i) {
    const UINT16 glyph = run->glyphIndices[i];
    const D2D1_POINT_2F at{pens[i], origin.y};
    // Layers are tried before images, so a glyph that has both is split into layers when both
    // formats are asked for.
    unsigned layer_count = layers ? hb_ot_color_glyph_get_layers(face, glyph, 0, nullptr, nullptr) : 0;
    if (layer_count) {
      // The pending plain run is closed first, which keeps the runs in glyph order and its entries
      // contiguous.
      end_plain();
      any_color = true;
      std::vector<hb_ot_color_layer_t> list(layer_count);
      hb_ot_color_glyph_get_layers(face, glyph, 0, &layer_count, list.data());
      for (unsigned k = 0; k < layer_count; ++k) {
        const unsigned index = list[k].color_index;
        // Index 0xFFFF means the text colour in COLR. An index beyond the palette is treated the
        // same way, which also keeps colors[index] in range.
        const bool foreground = index == 0xFFFF || index >= color_count;
        // Every layer sits at the same pen position and repeats the glyph's own advance and
        // offset; only the glyph index and colour differ.
        runs->add(*run, store(UINT16(list[k].glyph), i), 1, at, DWRITE_GLYPH_IMAGE_FORMATS_COLR,
                  foreground ? 0xFFFF : UINT16(index), foreground ? none : color_of(colors[index]));
      }
      continue;
    }
    if (pngs && has_png(font, glyph)) {
      end_plain();
      any_color = true;
      runs->add(*run, store(glyph, i), 1, at, DWRITE_GLYPH_IMAGE_FORMATS_PNG, 0xFFFF, none);
      continue;
    }
    if (!plain_count) {
      plain_first = runs->glyphs.size();
      plain_at = at;
    }
    store(glyph, i);
    ++plain_count;
  }
  end_plain();
  if (font) hb_font_destroy(font);
  // Without a single colour glyph the collected plain runs are discarded, and the caller learns
  // that the original run can be drawn as it is.
  if (!any_color) return DWRITE_E_NOCOLOR;
  runs->seal();
  *out = runs.release();
  return S_OK;
}

HRESULT show_bitmap_glyph_run(cairo_t* cr, DWRITE_GLYPH_IMAGE_FORMATS format, D2D1_POINT_2F origin,
                              const DWRITE_GLYPH_RUN& run) {
  if (format != DWRITE_GLYPH_IMAGE_FORMATS_PNG) return E_INVALIDARG;
  hb_face_t* face = table_hb_face(run.fontFace);
  // Written as a negated comparison so that a NaN size is refused too.
  if (!face || !(run.fontEmSize > 0)) return E_INVALIDARG;
  std::vector<cairo_glyph_t> placed(run.glyphCount);
  if (!place_glyphs(run, origin, placed.data())) return E_INVALIDARG;
  hb_font_t* font = sized_font(face, run.fontEmSize);
  const double scale = double(run.fontEmSize) / hb_face_get_upem(face);
  HRESULT hr = S_OK;
  for (const cairo_glyph_t& g : placed) {
    hb_blob_t* blob = hb_ot_color_glyph_reference_png(font, hb_codepoint_t(g.index));
    unsigned length = 0;
    const char* bytes = hb_blob_get_data(blob, &length);
    hb_glyph_extents_t ext{};
    struct reader {
      const char* at;
      unsigned left;
    } in{bytes, length};
    cairo_surface_t* image = length ? cairo_image_surface_create_from_png_stream(
                                          [](void* c, unsigned char* data, unsigned n) {
                                            auto* r = static_cast<reader*>(c);
                                            // cairo wants exactly n bytes or an error, so a
                                            // truncated image fails here instead of reading past
                                            // the blob.
                                            if (n > r->left) return CAIRO_STATUS_READ_ERROR;
                                            std::memcpy(data, r->at, n);
                                            r->at += n;
                                            r->left -= n;
                                            return CAIRO_STATUS_SUCCESS;
                                          },
                                          &in)
                                    : nullptr;
    // The PNG is fully decoded by now, so the surface no longer needs the blob's bytes.
    hb_blob_destroy(blob);
    // Height is negative in HarfBuzz because it runs down from the top bearing. Demanding a box
    // with real area also keeps the scale below from being zero or flipped.
    const bool ok = image && cairo_surface_status(image) == CAIRO_STATUS_SUCCESS &&
                    hb_font_get_glyph_extents(font, hb_codepoint_t(g.index), &ext) && ext.width > 0 && ext.height < 0;
    if (ok) {
      // The image fills the glyph's ink box (HarfBuzz measures it y up).
      const double w = ext.width * scale, h = -ext.height * scale;
      // At em 20 with 1000 units per em, scale is 0.02. A box 1000 wide, -1000 high with y bearing
      // 800 becomes 20 by 20, its top 16 above the baseline.
      const double x = g.x + ext.x_bearing * scale, y = g.y - ext.y_bearing * scale;
      cairo_save(cr);
      cairo_translate(cr, x, y);
      cairo_scale(cr, w / cairo_image_surface_get_width(image), h / cairo_image_surface_get_height(image));
      cairo_set_source_surface(cr, image, 0, 0);
      // The filter belongs to the source pattern, so it has to be set after the surface becomes
      // the source.
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
      cairo_restore(cr);
    } else {
      // One glyph without a usable image does not stop the rest: they are still painted, and the
      // error is reported at the end.
      hr = E_INVALIDARG;
    }
    // cairo returns a surface object even when decoding fails, so it is released on both branches.
    if (image) cairo_surface_destroy(image);
  }
  hb_font_destroy(font);
  return hr;
}

}  // namespace platform::d2d
