#include "xgl/xgl_print_view.h"

#include "engine/html/layout/text/html_text_flow.h"
#include "xgl/xgl_element_text.h"

namespace xgl {

namespace {

// The line of the flow that holds the text position; null when none does.
const gool::tflow::text_line* line_at(const html::tflow::text_flow& flow, uint32_t pos) {
  for (const gool::tflow::text_line& l : flow.lines)
    if (pos >= l.start && pos < l.end) return &l;
  return nullptr;
}

} // namespace

void print_view::analyze_text_flow(html::element* e, html::tflow::text_flow& flow,
                                   tool::slice<tool::handle<html::node>> content) {
  analyze_element_text(this, e, flow, content);
}

bool print_view::analyze_text_range(html::element* e, gool::tflow::text_flow_data& out,
                                    tool::slice<html::tflow::text_piece> pieces) {
  analyze_element_text_range(this, e, out, pieces);
  return true;
}

void print_view::draw_glyph_run(gool::graphics* gx, html::tflow::text_flow& flow, const gool::tflow::glyph_run& run,
                                gool::geom::point_t<float> origin, gool::argb color, html::style* st) {
  if (page.paginating) {
    if (run.line >= uint32_t(flow.lines.size())) return;
    const gool::tflow::text_line& l = flow.lines[int(run.line)];
    if (!page.shows_glyph_line(l.page, origin.y, l.baseline, l.height)) return;
  }
  html::view::draw_glyph_run(gx, flow, run, origin, color, st);
}

void print_view::fill_text_background(gool::graphics* gx, html::element* e, uint32_t pos,
                                      const gool::geom::rect_t<float>& r, gool::argb color) {
  if (page.paginating) {
    auto* flow = e ? dynamic_cast<html::tflow::text_flow*>(e->ldata.ptr()) : nullptr;
    const gool::tflow::text_line* l = flow ? line_at(*flow, pos) : nullptr;
    if (!page.shows_line(l ? l->page : 0, int(r.p1.y), int(r.p2.y))) return;
  }
  html::view::fill_text_background(gx, e, pos, r, color);
}

void print_view::fill_run_background(gool::graphics* gx, html::tflow::text_flow& flow,
                                     const gool::tflow::glyph_run& run, const gool::geom::rect_t<int>& r,
                                     gool::argb color) {
  if (page.paginating) {
    const gool::tflow::text_line* l = run.line < uint32_t(flow.lines.size()) ? &flow.lines[int(run.line)] : nullptr;
    if (!page.shows_line(l ? l->page : 0, r.p1.y, r.p2.y)) return;
  }
  html::view::fill_run_background(gx, flow, run, r, color);
}

} // namespace xgl
