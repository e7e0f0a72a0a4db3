/*
 * Turns one placed glyph piece into a Direct2D draw call. draw_glyph_run first narrows the
 * graphics to this back end, then dwrite_glyph_run checks the piece against the flow's buffers and
 * fills a run that borrows from them. That run goes to draw_glyph_run_shadows and, last, to
 * DrawGlyphRun, so the text covers its shadows. A false result from either helper ends the
 * drawing.
 */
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

// On false, out is left untouched. On true it holds raw pointers to the font face and into the
// flow's arrays, so the flow must neither be resized nor destroyed while the run is in use.
bool dwrite_glyph_run(const gool::tflow::text_flow_data& flow, const gool::tflow::glyph_run& piece,
                      DWRITE_GLYPH_RUN& out) {
  auto* f = dynamic_cast<d2d::font*>(piece.font.ptr());
  IDWriteFontFace* face = f ? f->font_face() : nullptr;
  // The sum is made in 64 bits so that two large 32-bit values cannot wrap round to a small end
  // and pass the bounds test below.
  const uint64_t end = uint64_t(piece.first_glyph) + piece.glyph_count;
  if (!face || !piece.glyph_count || end > uint64_t(flow.glyph_indices.size()) || end > uint64_t(flow.advances.size()))
    return false;
  out.fontFace = face;
  out.fontEmSize = f->size;
  out.glyphCount = piece.glyph_count;
  out.glyphIndices = flow.glyph_indices.head() + piece.first_glyph;
  out.glyphAdvances = flow.advances.head() + piece.first_glyph;
  // Offsets are optional: when the array does not reach the piece's end, the run gets null, which
  // DirectWrite takes as no offsets.
  out.glyphOffsets = end <= uint64_t(flow.glyph_offsets.size())
                         ? reinterpret_cast<const DWRITE_GLYPH_OFFSET*>(flow.glyph_offsets.head() + piece.first_glyph)
                         : nullptr;
  out.isSideways = piece.sideways;
  out.bidiLevel = piece.bidi_level;
  return true;
}

// A null style or an empty shadow list still returns true, because the caller reads false as a
// reason to skip the text too.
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
    // With no colour of its own, a shadow takes the style's colour, and the text colour passed in
    // when the style defines none.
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
  // This call has also tested the render target, which is why it is used below without another
  // check.
  if (!draw_glyph_run_shadows(v, *g, run, piece, at, color, st)) return;
  com::asset<ID2D1SolidColorBrush> brush = g->solid_brush(color);
  if (brush) g->render_target()->DrawGlyphRun(at, &run, brush.get(), DWRITE_MEASURING_MODE_NATURAL);
}

}  // namespace d2d
