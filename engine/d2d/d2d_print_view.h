// d2d::print_view: the print view of the Direct2D back end, made by the
// application's create_print_view over the view of the window that hosts
// the pager. Text blocks are analysed and shaped through DirectWrite
// (d2d::analyze_element_text), and glyph runs are drawn by the
// application's draw_glyph_run. Glyph runs, text backgrounds and inline
// run backgrounds go through html::print_view's page filter first, which
// leaves out the text of other pages while the view paginates.
#pragma once

#include "engine/html/view/html_print_view.h"

namespace d2d {

class print_view : public html::print_view {
 public:
  print_view(html::view* parent_view, gool::application* app) : html::print_view(parent_view, app) {}

  void analyze_text_flow(html::element* e, html::tflow::text_flow& flow,
                         tool::slice<tool::handle<html::node>> content) override;
  void draw_glyph_run(gool::graphics* gx, html::tflow::text_flow& flow, const gool::tflow::glyph_run& run,
                      gool::geom::point_t<float> origin, gool::argb color, html::style* st) override;
  void fill_text_background(gool::graphics* gx, html::element* e, uint32_t pos, const gool::geom::rect_t<float>& r,
                            gool::argb color) override;
  void fill_run_background(gool::graphics* gx, html::tflow::text_flow& flow, const gool::tflow::glyph_run& run,
                           const gool::geom::rect_t<int>& r, gool::argb color) override;
};

}  // namespace d2d
