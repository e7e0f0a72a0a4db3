// Where a new window for the view goes: the creation parameters, the work
// area of its monitor and the size its document asks for.
#include "engine/gool/gool_application.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/view/html_application.h"
#include "engine/html/view/html_monitor.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_window_attributes.h"
#include "engine/html/view/html_window_params.h"

namespace html {

namespace {

// A window that asks for no size and has no content.
constexpr int EMPTY_WIDTH = 300, EMPTY_HEIGHT = 150;

bool is_keypad(int k) { return k >= 1 && k <= 9; }

}  // namespace

bool view::monitor_work_area(int index, recti& out) {
  auto* a = dynamic_cast<application*>(gool::app());
  monitor_info m;
  if (!a || !a->get_monitor_info(index, m)) return false;
  out = m.work;
  return true;
}

recti view::initial_window_rect(const window_params& p) {
  view* parent = p.parent ? p.parent.ptr() : get_parent();
  recti area;
  if (p.screen.is_defined()) {
    if (!monitor_work_area(p.screen.val(), area)) monitor_work_area(0, area);
  } else if (p.x.is_defined()) {
    const pointi at(p.x.val(), p.y.is_defined() ? p.y.val() : 0);
    area = get_screen_box(recti(at, sizei(1, 1)));
  } else if (parent) {
    area = parent->get_screen_box(recti());
  } else {
    area = get_screen_box(recti());
  }
  const pointi origin(p.x.is_defined() ? p.x.val() : 0, p.y.is_defined() ? p.y.val() : 0);
  recti r(origin, sizei(p.width.is_defined() ? p.width.val() : area.width() / 2,
                        p.height.is_defined() ? p.height.val() : area.height() / 2));
  if (!p.x.is_defined()) r.set_pos(5, area.point_of(5));
  r.push_into(area);
  document* d = doc();
  if (!d) return r;
  window_attributes a;
  read_window_params(a);
  if (!p.width.is_defined()) {
    set_window_placement(r, false);
    int w = a.width.is_defined() ? pixels(this, d, a.width, area.size()).width() : d->max_content_width(this);
    if (d->dim().x != w) d->set_width(this, w);
    int h;
    if (a.height.is_defined())
      h = pixels(this, d, a.height, area.size()).height();
    else if (p.height.is_defined())
      h = p.height.val();
    else
      h = d->set_width(this, w);
    if (w == 0) w = EMPTY_WIDTH;
    if (h == 0) h = EMPTY_HEIGHT;
    r = recti(origin, sizei(w, h));
  }
  if (a.frame_type.is_defined()) set_frame_type(a.frame_type.val());
  if (get_frame_type() == 0) r = client_to_window_rect(r);
  const int k = p.alignment;
  if (is_keypad(-k)) {
    const recti ref = parent ? parent->get_window_box() : area;
    r.set_pos(-k, ref.point_of(-k));
    r.push_into(area);
  } else if (is_keypad(k)) {
    const bool at_point = p.x.is_defined() && p.y.is_defined();
    r.set_pos(k, at_point ? pointi(p.x.val(), p.y.val()) : area.point_of(k));
    r.push_into(area);
  }
  return r;
}

}  // namespace html
