#include "engine/html/behaviors/pager/html_page_box.h"

#include "engine/gool/gool_graphics.h"
#include "engine/html/behaviors/pager/html_pager.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

tool::handle<ctl_factory> page_box_factory;

}  // namespace

void register_page_box() {
  page_box_factory = new page_box_ctl_factory;
  ctl_factory::add(page_box_factory);
}

ctl* page_box_ctl_factory::create(element*) { return new page_box_ctl; }

page_box_ctl::page_box_ctl() = default;

page_box_ctl::~page_box_ctl() = default;

tool::string page_box_ctl::get_behavior_name() const {
  return page_box_factory ? page_box_factory->name() : "page-box";
}

pager_ctl* page_box_ctl::pager_of(element* e) {
  element* parent = e ? e->parent_element() : nullptr;
  return parent ? dynamic_cast<pager_ctl*>(parent->find_behavior(tool::make_slice("pager"))) : nullptr;
}

bool page_box_ctl::attach(view& v, element* e) {
  frame_ctl::attach(v, e);
  return pager_of(e) != nullptr;
}

void page_box_ctl::detach(view& v, element* e) {
  image = nullptr;
  frame_ctl::detach(v, e);
}

bool page_box_ctl::draw_background(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int>) {
  pager_ctl* p = pager_of(e);
  if (!v || !p || p->pages.size() == 0) return false;
  int i = -1;
  for (int k = 0; k < p->page_boxes.size(); ++k)
    if (p->page_boxes[k].ptr() == e) i = k;
  if (i < 0) return false;
  const int n = p->current_page.val(1) + i;
  const bool beyond = n > p->pages.size();
  if (page_no.is_defined() && page_no.val() == n && image && image->dimension() == e->dim()) {
    if (!beyond) return false;
    image = nullptr;
    return true;
  }
  page_no = n;
  if (beyond) {
    image = nullptr;
    return true;
  }
  const tool::handle<pager_ctl> hold(p);
  image = p->render_page_image(*v, e, n);
  return false;
}

bool page_box_ctl::draw_content(view*, element* e, gool::graphics* gx, gool::geom::point_t<int> at) {
  if (image && gx) gx->draw_image_in_rect(image, gool::geom::rect_t<float>(gool::geom::rect_t<int>(at, e->dim())), 255);
  return true;
}

}  // namespace html::behavior
