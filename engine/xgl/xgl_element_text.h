// xgl::analyze_element_text: the vector back end's analysis and shaping of
// a text block's flow (html::tflow::text_flow_analyzer). The paragraph's
// content is collected and split into runs by the engine's shared analysis
// (html::tflow::text_analysis: white space, text-transform, inline boxes),
// in the white-space mode of the text block; the runs then go through the
// back end's own analysis (xgl::analyze_text: control characters, break
// properties, levels from the direction, font fallback, HarfBuzz shaping).
//
// A run's style is its element's used style for the view: the view's font
// for it, its direction, white-space code and font families. An inline box
// is one glyph as wide as its margin box, laid out first when it has no
// layout yet.
//
// The application registers it (html::tflow::set_text_flow_analyzer) when
// it starts.
#pragma once

#include "engine/html/layout/text/html_text_flow.h"

namespace xgl {

void analyze_element_text(html::view* v, html::element* e, html::tflow::text_flow& flow,
                          tool::slice<tool::handle<html::node>> content);
// The same analysis of stretches of a plain flow's text nodes
// (html::tflow::text_range_analyzer), registered beside it.
void analyze_element_text_range(html::view* v, html::element* e, gool::tflow::text_flow_data& out,
                                tool::slice<html::tflow::text_piece> pieces);

// Draws a placed piece of a flow at its baseline origin in the colour, the
// style's text shadows under it in list order (offsets and blur in the
// piece's element's pixels, a "currentcolor" shadow in the style's
// colour). Nothing on a graphics or a font of another back end.
void draw_element_glyph_run(html::view* v, gool::graphics* gx, html::tflow::text_flow& flow,
                            const gool::tflow::glyph_run& run, gool::geom::point_t<float> origin, gool::argb color,
                            html::style* st);

}  // namespace xgl
