// xgl::print_view: the print view of the vector back end. Its text is
// analysed and shaped by the back end's own analysis (HarfBuzz shaping,
// fontconfig fallback), and while it paginates, text that belongs to
// another page or does not fit the page's range is left out:
// - a glyph run is drawn when its line carries no page or this page, and
//   the whole line (from the run's baseline origin less the line's baseline
//   offset, the line's height down) lies inside the page's range;
// - a text background is filled when the line at its text position carries
//   no page or this page, and the rectangle (corners truncated toward
//   zero) lies vertically inside the page's range.
// While not paginating both draw as any view does.
#pragma once

#include "engine/html/view/html_print_view.h"

namespace xgl {

class print_view : public html::print_view {
 public:
  print_view(html::view* parent_view, gool::application* app) : html::print_view(parent_view, app) {}

  void analyze_text_flow(html::element* e, html::tflow::text_flow& flow,
                         tool::slice<tool::handle<html::node>> content) override;
  bool analyze_text_range(html::element* e, gool::tflow::text_flow_data& out,
                          tool::slice<html::tflow::text_piece> pieces) override;
  void draw_glyph_run(gool::graphics* gx, html::tflow::text_flow& flow, const gool::tflow::glyph_run& run,
                      gool::geom::point_t<float> origin, gool::argb color, html::style* st) override;
  void fill_text_background(gool::graphics* gx, html::element* e, uint32_t pos, const gool::geom::rect_t<float>& r,
                            gool::argb color) override;
  // A piece's inline background only on the page that shows its line.
  void fill_run_background(gool::graphics* gx, html::tflow::text_flow& flow, const gool::tflow::glyph_run& run,
                           const gool::geom::rect_t<int>& r, gool::argb color) override;
};

}  // namespace xgl
