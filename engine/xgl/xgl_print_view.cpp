/*
 * Hands text analysis to the back end's element text functions and puts a page test before each
 * text drawing call. When the test says no, the override returns and nothing is drawn; otherwise
 * the base view draws with the arguments it was given.
 */
#include "engine/xgl/xgl_print_view.h"

#include "engine/html/layout/text/html_text_flow.h"
#include "engine/xgl/xgl_element_text.h"

namespace xgl {

void print_view::analyze_text_flow(html::element* e, html::tflow::text_flow& flow,
                                   tool::slice<tool::handle<html::node>> content) {
  analyze_element_text(this, e, flow, content);
}

bool print_view::analyze_text_range(html::element* e, gool::tflow::text_flow_data& out,
                                    tool::slice<html::tflow::text_piece> pieces) {
  analyze_element_text_range(this, e, out, pieces);
  // The answer is true for any list of pieces, an empty one included.
  return true;
}

void print_view::draw_glyph_run(gool::graphics* gx, html::tflow::text_flow& flow, const gool::tflow::glyph_run& run,
                                gool::geom::point_t<float> origin, gool::argb color, html::style* st) {
  if (!page_shows_glyph_run(flow, run, origin)) return;
  html::view::draw_glyph_run(gx, flow, run, origin, color, st);
}

void print_view::fill_text_background(gool::graphics* gx, html::element* e, uint32_t pos,
                                      const gool::geom::rect_t<float>& r, gool::argb color) {
  // Only the test sees whole pixels: a rectangle from 10.7 to 20.9 is tested as 10 to 20, while
  // the fill below still gets the fractional edges.
  if (!page_shows_text_background(e, pos, int(r.p1.y), int(r.p2.y))) return;
  html::view::fill_text_background(gx, e, pos, r, color);
}

void print_view::fill_run_background(gool::graphics* gx, html::tflow::text_flow& flow,
                                     const gool::tflow::glyph_run& run, const gool::geom::rect_t<int>& r,
                                     gool::argb color) {
  if (!page_shows_run_background(flow, run, r.p1.y, r.p2.y)) return;
  html::view::fill_run_background(gx, flow, run, r, color);
}

}  // namespace xgl
