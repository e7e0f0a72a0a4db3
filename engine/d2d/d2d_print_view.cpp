/*
 * Sends a text block's analysis to the DirectWrite analysis and puts a page test in front of three
 * kinds of text drawing. Each drawing override asks the matching page_shows test first and draws
 * nothing when it says no; otherwise it calls html::view by name. No state is kept between calls.
 */
#include "engine/d2d/d2d_print_view.h"

#include "engine/d2d/d2d_text_analysis.h"

namespace d2d {

void print_view::analyze_text_flow(html::element* e, html::tflow::text_flow& flow,
                                   tool::slice<tool::handle<html::node>> content) {
  analyze_element_text(this, e, flow, content);
}

void print_view::draw_glyph_run(gool::graphics* gx, html::tflow::text_flow& flow, const gool::tflow::glyph_run& run,
                                gool::geom::point_t<float> origin, gool::argb color, html::style* st) {
  if (page_shows_glyph_run(flow, run, origin)) html::view::draw_glyph_run(gx, flow, run, origin, color, st);
}

void print_view::fill_text_background(gool::graphics* gx, html::element* e, uint32_t pos,
                                      const gool::geom::rect_t<float>& r, gool::argb color) {
  // The test takes whole numbers, so top and bottom are cut to int (10.7 becomes 10), while the
  // fill still gets the float rectangle.
  if (page_shows_text_background(e, pos, int(r.p1.y), int(r.p2.y)))
    html::view::fill_text_background(gx, e, pos, r, color);
}

void print_view::fill_run_background(gool::graphics* gx, html::tflow::text_flow& flow,
                                     const gool::tflow::glyph_run& run, const gool::geom::rect_t<int>& r,
                                     gool::argb color) {
  if (page_shows_run_background(flow, run, r.p1.y, r.p2.y)) html::view::fill_run_background(gx, flow, run, r, color);
}

}  // namespace d2d
