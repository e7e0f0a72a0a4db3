#include "engine/html/behaviors/html_windowed_element.h"

#include "engine/html/behaviors/html_ctl_fileicon.h"

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

// The element's border box relative to the view.
constexpr int BOX_IN_VIEW = 5;

class windowed_element_factory : public ctl_factory {
 public:
  windowed_element_factory() : ctl_factory("windowed") {}
  ctl* create(element*) override { return new windowed_element; }
};

windowed_element_factory* the_factory = nullptr;

}  // namespace

tool::string windowed_element::get_behavior_name() const {
  return the_factory ? the_factory->name() : tool::string("windowed");
}

void windowed_element::make_window(view& v, element* e) {
  const gool::geom::rect_t<int> box = e->box_pos_in(&v, BOX_IN_VIEW);
  if (box.empty()) return;
  window = v.create_popup_window(
      e, nullptr, [box] { return box; }, popup_request(POPUP_MODE_WINDOW, 0, box.p1, POPUP_KIND_WINDOWED));
}

bool windowed_element::attach(view& v, element* e) {
  make_window(v, e);
  return true;
}

void windowed_element::on_size(view& v, element* e) {
  if (!window) make_window(v, e);
}

void windowed_element::detach(view& v, element* e) {
  if (!window) return;
  v.update_popup_of(e, false);
  window = nullptr;
}

bool windowed_element::skips_layer(view* v, element* e) const { return !v || v->paint_root != e; }

bool windowed_element::draw_background(view* v, element* e, gool::graphics*, gool::geom::point_t<int>) {
  return skips_layer(v, e);
}
bool windowed_element::draw_content(view* v, element* e, gool::graphics*, gool::geom::point_t<int>) {
  return skips_layer(v, e);
}
bool windowed_element::draw_foreground(view* v, element* e, gool::graphics*, gool::geom::point_t<int>) {
  return skips_layer(v, e);
}
bool windowed_element::draw_layer_b(view* v, element* e, gool::graphics*, gool::geom::point_t<int>) {
  return skips_layer(v, e);
}

void init_windowed(bool on) {
  // Shutting down lets the icon behaviors' shared image lists go.
  if (!on) {
    release_file_icon_lists();
    return;
  }
  the_factory = new windowed_element_factory;
  ctl_factory::add(the_factory);
}

}  // namespace html::behavior
