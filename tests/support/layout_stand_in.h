// Test support: a layout object for the sizing tests. Its content is an
// area of text: at a content width w it is ceil(area / w) pixels tall (its
// min-content and max-content heights), and its min-content and
// max-content widths are given. It records every width and height it is
// laid out for, and how often its intrinsic widths were measured.
#pragma once

#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"

namespace dravin_test {

class layout_stand_in : public html::element {
 public:
  explicit layout_stand_in(int min_w = 40, int max_w = 200, int area = 4000)
      : html::element(html::tag_id(html::tag::T_DIV)), min_w(min_w), max_w(max_w), area(area) {}

  // Keeps its own class: it is laid out as it is, with a record of its own.
  void create_layout(html::view*) override {
    if (ldata.ptr() == html::element::null_layout_data()) ldata = new html::layout_data;
  }
  void calc_intrinsic_widths(html::view*) override {
    ++intrinsic_runs;
    ldata->dim_min.x = min_w;
    ldata->dim_max.x = max_w;
  }
  int layout_width(html::view*, int w) override {
    widths.push_back(w);
    const int h = w > 0 ? (area + w - 1) / w : area;
    ldata->dim.x = w;
    ldata->dim.y = h;
    ldata->dim_min.y = h;
    ldata->dim_max.y = h;
    ldata->layout_dim = gool::geom::size_t<int>(w, h);
    return h;
  }
  int layout_height(html::view*, int h) override {
    heights.push_back(h);
    ldata->dim.y = h;
    ldata->layout_dim.y = h;
    return h;
  }
  // Its content is a notional area: there is nothing to draw.
  void draw_content(html::view*, gool::graphics*, gool::geom::point_t<int>, html::draw_flag) override {}
  tool::int_v get_intrinsic_width(html::view*) override { return intrinsic_w; }
  tool::int_v get_intrinsic_height(html::view*) override { return intrinsic_h; }

  int min_w, max_w, area;
  tool::int_v intrinsic_w, intrinsic_h;
  int intrinsic_runs = 0;
  std::vector<int> widths;
  std::vector<int> heights;
};

}  // namespace dravin_test
