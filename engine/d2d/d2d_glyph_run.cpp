#include "engine/d2d/d2d_glyph_run.h"

#include "engine/d2d/d2d_application.h"
#include "engine/d2d/d2d_font.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"

namespace d2d {

// The flow's offsets are handed to DirectWrite as they are.
static_assert(sizeof(gool::tflow::glyph_offset) == sizeof(DWRITE_GLYPH_OFFSET) &&
              offsetof(gool::tflow::glyph_offset, ascender_offset) == offsetof(DWRITE_GLYPH_OFFSET, ascenderOffset));

bool dwrite_glyph_run(const gool::tflow::text_flow_data& flow, const gool::tflow::glyph_run& piece,
                      DWRITE_GLYPH_RUN& out) {
  auto* f = dynamic_cast<d2d::font*>(piece.font.ptr());
  IDWriteFontFace* face = f ? f->font_face() : nullptr;
  const uint64_t end = uint64_t(piece.first_glyph) + piece.glyph_count;
  if (!face || !piece.glyph_count || end > uint64_t(flow.glyph_indices.size()) || end > uint64_t(flow.advances.size()))
    return false;
  out.fontFace = face;
  out.fontEmSize = f->size;
  out.glyphCount = piece.glyph_count;
  out.glyphIndices = flow.glyph_indices.head() + piece.first_glyph;
  out.glyphAdvances = flow.advances.head() + piece.first_glyph;
  out.glyphOffsets = end <= uint64_t(flow.glyph_offsets.size())
                         ? reinterpret_cast<const DWRITE_GLYPH_OFFSET*>(flow.glyph_offsets.head() + piece.first_glyph)
                         : nullptr;
  out.isSideways = piece.sideways;
  out.bidiLevel = piece.bidi_level;
  return true;
}

bool draw_glyph_run_shadows(html::view* v, graphics& g, const DWRITE_GLYPH_RUN& run,
                            const gool::tflow::glyph_run& piece, D2D1_POINT_2F origin, argb color, html::style* st) {
  if (!g.render_target()) return false;
  const html::shadow_def* first = st ? st->text_shadow.ptr() : nullptr;
  html::element* e = first ? html::tflow::piece_element(piece) : nullptr;
  for (const html::shadow_def* sh = first; sh; sh = sh->next.ptr()) {
    const float dx = html::evaluate_pixels(v, e, sh->offset_x, 0, true);
    const float dy = html::evaluate_pixels(v, e, sh->offset_y, 0, false);
    const float blur = html::evaluate_pixels(v, e, sh->blur, 0, true);
    const bool current = sh->color.is_current() || !sh->color.is_defined();
    const argb c = current ? (st->color.is_defined() ? st->color.to_argb() : color) : sh->color.to_argb();
    draw_glyph_run_shadow(&g, &run, DWRITE_MEASURING_MODE_NATURAL, origin.x + dx, origin.y + dy, c, blur);
  }
  return true;
}

void application::draw_glyph_run(html::view* v, gool::graphics* gx, html::tflow::text_flow& flow,
                                 const gool::tflow::glyph_run& piece, gool::geom::point_t<float> origin,
                                 gool::argb color, html::style* st) {
  auto* g = dynamic_cast<graphics*>(gx);
  DWRITE_GLYPH_RUN run{};
  if (!g || !dwrite_glyph_run(flow, piece, run)) return;
  const D2D1_POINT_2F at{origin.x, origin.y};
  if (!draw_glyph_run_shadows(v, *g, run, piece, at, color, st)) return;
  com::asset<ID2D1SolidColorBrush> brush = g->solid_brush(color);
  if (brush) g->render_target()->DrawGlyphRun(at, &run, brush.get(), DWRITE_MEASURING_MODE_NATURAL);
}

void application_plus::draw_glyph_run(html::view* v, gool::graphics* gx, html::tflow::text_flow& flow,
                                      const gool::tflow::glyph_run& piece, gool::geom::point_t<float> origin,
                                      gool::argb color, html::style* st) {
  auto* g = dynamic_cast<graphics*>(gx);
  com::asset<ID2D1DeviceContext4> dc4;
  if (g) dc4 = g->device_context4();
  if (!dc4 || !dwrite_factory4) return application::draw_glyph_run(v, gx, flow, piece, origin, color, st);
  DWRITE_GLYPH_RUN run{};
  if (!dwrite_glyph_run(flow, piece, run)) return;
  const D2D1_POINT_2F at{origin.x, origin.y};
  if (!draw_glyph_run_shadows(v, *g, run, piece, at, color, st)) return;
  const DWRITE_MEASURING_MODE mode = DWRITE_MEASURING_MODE_NATURAL;
  com::asset<ID2D1SolidColorBrush> brush = g->solid_brush(color);
  com::asset<IDWriteColorGlyphRunEnumerator1> runs;
  const HRESULT hr = dwrite_factory4->TranslateColorGlyphRun(at, &run, nullptr, DWRITE_GLYPH_IMAGE_FORMATS(255), mode,
                                                             nullptr, 0, &runs);
  if (hr == DWRITE_E_NOCOLOR) {
    if (brush) dc4->DrawGlyphRun(at, &run, brush.get(), mode);
    return;
  }
  if (FAILED(hr) || !runs) return;
  BOOL has_run = FALSE;
  while (SUCCEEDED(runs->MoveNext(&has_run)) && has_run) {
    const DWRITE_COLOR_GLYPH_RUN1* c = nullptr;
    if (FAILED(runs->GetCurrentRun(&c)) || !c) break;
    // Each colour run at its own baseline origin: the runs after the
    // first start further along the piece.
    const D2D1_POINT_2F o{c->baselineOriginX, c->baselineOriginY};
    switch (c->glyphImageFormat) {
      case DWRITE_GLYPH_IMAGE_FORMATS_NONE: break;
      case DWRITE_GLYPH_IMAGE_FORMATS_SVG: dc4->DrawSvgGlyphRun(at, &run, nullptr, nullptr, 0, mode); break;
      case DWRITE_GLYPH_IMAGE_FORMATS_PNG:
      case DWRITE_GLYPH_IMAGE_FORMATS_JPEG:
      case DWRITE_GLYPH_IMAGE_FORMATS_TIFF:
      case DWRITE_GLYPH_IMAGE_FORMATS_PREMULTIPLIED_B8G8R8A8:
        dc4->DrawColorBitmapGlyphRun(c->glyphImageFormat, o, &c->glyphRun, mode,
                                     D2D1_COLOR_BITMAP_GLYPH_SNAP_OPTION_DEFAULT);
        break;
      default: {
        // A layer of the foreground takes the text's colour.
        com::asset<ID2D1SolidColorBrush> layer;
        if (c->paletteIndex == 0xFFFF) {
          layer = brush;
        } else {
          const D2D1_COLOR_F& k = c->runColor;
          layer = g->solid_brush(argb(uint8_t(k.r * 255 + 0.5f), uint8_t(k.g * 255 + 0.5f), uint8_t(k.b * 255 + 0.5f),
                                      uint8_t(k.a * 255 + 0.5f)));
        }
        if (layer) dc4->DrawGlyphRun(o, &c->glyphRun, layer.get(), mode);
      }
    }
  }
}

}  // namespace d2d
