// The view's side of its window: the state it reports and the root's
// "window-state" attribute, the frame behavior, enabling, and the
// notification-area icon.
#include "engine/html/dom/html_attribute_change.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

enum : uint32_t { MOUSE_DEVICE_PLAIN = 0 };

}  // namespace

// A missing or empty attribute requests nothing. A word that window_state_of_name does not know
// gives WINDOW_SHOWN, so it shows the window.
void view::apply_window_state_attribute(element* e) {
  if (!e || !e->attributes.exists(symbol_v(ATTR_WINDOW_STATE))) return;
  const tool::ustring word = e->attributes.get(symbol_v(ATTR_WINDOW_STATE));
  if (!word.length()) return;
  show_window(window_state_of_name(word.chars()));
}

void view::on_window_state_changed() {
  // Keeps the view alive through the calls below, which close popups, change the document and
  // deliver mouse input.
  tool::handle<view> self(this);
  const int state = get_window_state();
  bool hidden;
  if (document* d = doc()) {
    close_popups_of(d);
    set_attribute(this, d, symbol_v(ATTR_WINDOW_STATE), tool::ustring(window_state_name(state)));
    // With a document every state but these three counts as hidden, WINDOW_STATE_NA included.
    // Without one only the hidden and minimized states do, so WINDOW_STATE_NA goes on to the hover
    // check.
    hidden = state != WINDOW_SHOWN && state != WINDOW_MAXIMIZED && state != WINDOW_FULL_SCREEN;
  } else {
    hidden = state == WINDOW_HIDDEN || state == WINDOW_MINIMIZED;
  }
  if (hidden)
    handle_mouse(MOUSE_LEAVE, 0, 0, pointi(0, 0), MOUSE_DEVICE_PLAIN);
  else
    check_hover(false);
}

bool view::set_frame_type(int type) {
  iwindow::set_frame_type(type);
  // The old frame behavior goes first, so changing from one type to another never leaves two
  // attached; type 0 ends with none.
  detach_window_behavior_by_name(tool::make_slice("window-frame"));
  if (type != 0) attach_window_behavior(make_window_frame());
  return true;
}

bool view::enable_window(bool on) {
  if (on) {
    // Input is switched on before the focus returns to the remembered element, and the native
    // window is enabled last. Without a remembered element the focus is left alone.
    input_disabled = 0;
    if (tool::handle<element> e = tool::handle<element>(remembered_focus)) set_focus_element(e, 0, true);
  } else {
    input_disabled = 1;
  }
  return enable_native_window(on);
}

bool view::on_tray_icon_event(int x, int y, int buttons, int code) {
  // The notification-area icon reports mouse codes.
  const char16_t* name = code == int(MOUSE_DOUBLE_CLICK) ? u"trayicondoubleclick"
                         : code == int(MOUSE_CLICK)      ? u"trayiconclick"
                                                         : nullptr;
  if (!name) return false;
  event_behavior evt(tool::make_slice(name));
  tool::value data = tool::value::make_map();
  data.set_item(tool::value(tool::ustring(u"screenX")), tool::value(x));
  data.set_item(tool::value(tool::ustring(u"screenY")), tool::value(y));
  data.set_item(tool::value(tool::ustring(u"buttons")), tool::value(buttons));
  evt.set_data(data);
  // The event is posted, so the true answer says only that the code was one of the two known ones,
  // not that a handler took the event.
  post_event(evt, true);
  return true;
}

void view::reparent_popups(element* e) {
  if (!e) return;
  auto shown_in = [this](element* x) -> iwindow* {
    for (const tool::handle<iwindow>& w : popups)
      if (w && w->root_element() == x) return w.ptr();
    return nullptr;
  };
  uintptr_t parent = get_hwnd();
  // The walk starts at `e` itself and stops at the innermost popup around it; without one the
  // view's own window is the parent. For an item inside popup A whose submenu is popup B, B gets
  // A's window as its native parent. The popup showing `e` itself is skipped below.
  for (element* x = e; x; x = x->parent_element())
    if (iwindow* w = shown_in(x)) {
      parent = w->get_hwnd();
      break;
    }
  for (const tool::handle<iwindow>& w : popups) {
    element* shown = w ? w->root_element() : nullptr;
    if (shown && shown != e && shown->is_inside(e, false)) w->set_native_parent(parent);
  }
}

}  // namespace html
