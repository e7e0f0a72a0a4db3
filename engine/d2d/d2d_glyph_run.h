// The Direct2D application's drawing of a text flow's placed pieces
// (d2d::application::draw_glyph_run): the piece becomes a DirectWrite glyph
// run pointing into the flow's glyph, advance and offset buffers (nothing
// is copied), the style's text shadows are drawn under it in list order
// (draw_glyph_run_shadow, d2d_graphics_text.h) and the run on top in the
// text colour.
//
// A shadow's offsets and blur radius are the piece's element's lengths in
// pixels (offsets along their own axis, the blur horizontally); a shadow
// without a colour, or of "currentcolor", takes the style's colour. The
// measuring mode is natural (the style has no text-measuring setting to
// ask for the GDI one).
//
// Nothing is drawn on a graphics of another back end, for a font that is
// not a Direct2D one with a face, or for a piece whose glyphs lie outside
// the flow's buffers.
#pragma once

#include "engine/d2d/d2d_graphics_text.h"
#include "engine/gool/gool_text_flow.h"

namespace html {
class view;
class style;
}  // namespace html

namespace d2d {

// The piece's DirectWrite run; false when it cannot be made (see above).
bool dwrite_glyph_run(const gool::tflow::text_flow_data& flow, const gool::tflow::glyph_run& piece,
                      DWRITE_GLYPH_RUN& out);

// Steps shared by both applications: the run and the shadows under it at
// the origin; false when nothing can be drawn.
bool draw_glyph_run_shadows(html::view* v, graphics& g, const DWRITE_GLYPH_RUN& run,
                            const gool::tflow::glyph_run& piece, D2D1_POINT_2F origin, argb color, html::style* st);

}  // namespace d2d
