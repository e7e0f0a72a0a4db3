#include "engine/html/behaviors/html_window_frame_ctl.h"

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_event_names.h"
#include "engine/html/events/html_events.h"
#include "engine/html/events/html_frame_parts.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

// The window's mouse event codes the frame reacts to.
constexpr uint32_t MOUSE_DOWN = 4, MOUSE_CLICK = 255;

struct role_code {
  const char16_t* role;
  int code;
};
constexpr role_code role_codes[] = {
    {u"window-body", FRAME_CLIENT},
    {u"window-caption", FRAME_CAPTION},
    {u"window-icon", FRAME_SYSMENU},
    {u"window-minimize", FRAME_MINBUTTON},
    {u"window-min", FRAME_MINBUTTON},
    {u"window-maximize", FRAME_MAXBUTTON},
    {u"window-max", FRAME_MAXBUTTON},
    {u"window-border-left", FRAME_LEFT},
    {u"window-border-right", FRAME_RIGHT},
    {u"window-border-top", FRAME_TOP},
    {u"window-border-top-left", FRAME_TOPLEFT},
    {u"window-border-top-right", FRAME_TOPRIGHT},
    {u"window-border-bottom", FRAME_BOTTOM},
    {u"window-border-bottom-left", FRAME_BOTTOMLEFT},
    {u"window-border-bottom-right", FRAME_BOTTOMRIGHT},
    {u"window-close", FRAME_CLOSE},
};

}  // namespace

int frame_hit_code(tool::slice<char16_t> role) {
  for (const role_code& r : role_codes)
    if (role == tool::make_slice(r.role)) return r.code;
  return 0;
}

window_frame_ctl::window_frame_ctl() : ctl(EVENT_GROUP_MOUSE) {}

int window_frame_ctl::part_at(element* target, element* root) {
  for (element* e = target; e; e = e->parent_element()) {
    if (e->attributes.exists(ATTR_ROLE))
      if (const int code = frame_hit_code(e->attributes.get(ATTR_ROLE).chars())) return code;
    if (e == root) break;
  }
  return 0;
}

bool window_frame_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  if (evt.is_sinking()) return false;
  const uint32_t code = evt.event_code();
  if (code == MOUSE_HIT_TEST) {
    // The probe names the document; the part is what lies at its point.
    element* at = evt.target.ptr() == e ? v.find_element_at(evt.pos_view, true) : evt.target.ptr();
    const int part = part_at(at ? at : e, e);
    if (!part) return false;
    evt.set_data(tool::value(part));
    return true;
  }
  // The buttons answer the left button alone, and only an event no
  // element took already.
  if (evt.is_handled() || evt.get_button() != 1) return false;
  const int part = part_at(evt.target, e);
  if (code == MOUSE_DOWN && part == FRAME_CAPTION) return v.start_window_move();
  if (code != MOUSE_CLICK) return false;
  switch (part) {
    case FRAME_CLOSE: v.request_close(); return true;
    case FRAME_MINBUTTON: return v.show_window(WINDOW_MINIMIZED);
    case FRAME_MAXBUTTON:
      return v.show_window(v.get_window_state() == WINDOW_MAXIMIZED ? WINDOW_SHOWN : WINDOW_MAXIMIZED);
    default: return false;
  }
}

}  // namespace html::behavior
