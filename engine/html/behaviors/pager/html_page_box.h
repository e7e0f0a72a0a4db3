// html::behavior::page_box_ctl: the "page-box" behavior of the `pagebox`
// elements a pager lays out in its grid. Box i shows page current_page + i
// of its pager (the "pager" behavior of its parent): it renders the page
// once into a bitmap of its own size and draws that bitmap until the page,
// its size or the pagination changes (the pager drops every box's picture
// after each pagination).
//
// A box past the last page draws neither its background nor content; a
// box the pager did not make (placed by hand, or whose parent has no
// pager) keeps its styled background and draws no content.
//
// Cost: one rendering of the template per box after each pagination, page
// move or resize; repaints of the host draw the cached bitmap. UI thread.
#pragma once

#include "engine/gool/gool_image.h"
#include "engine/html/behaviors/frames/html_ctl_frame.h"

namespace html::behavior {

class pager_ctl;

class page_box_ctl : public frame_ctl {
 public:
  page_box_ctl();
  ~page_box_ctl() override;

  tool::string get_behavior_name() const override;
  // True when the parent has a pager.
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  bool draw_background(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;
  bool draw_content(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;

  // The "pager" behavior of the element's parent; null without one.
  static pager_ctl* pager_of(element* e);

  tool::int_v page_no;  // the page `image` shows
  tool::handle<gool::image> image;
};

// Registers the factory "page-box" (the pager's initialiser does).
void register_page_box();

class page_box_ctl_factory : public ctl_factory {
 public:
  page_box_ctl_factory() : ctl_factory("page-box") {}
  ctl* create(element* e) override;
};

}  // namespace html::behavior
