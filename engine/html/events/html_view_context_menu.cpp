// The view's context-menu request at a client point.
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

enum : uint32_t { CONTEXT_MENU_SETUP_EVENT = 15, CONTEXT_MENU_EVENT = 16 };

tool::value point_data(pointi at) {
  tool::value data = tool::value::make_map();
  data.set_item(tool::value(tool::ustring(u"x")), tool::value(at.x));
  data.set_item(tool::value(tool::ustring(u"y")), tool::value(at.y));
  return data;
}

} // namespace

bool view::exec_command(pointi at) {
  tool::handle<document> d(doc());
  if (!d) return false;
  tool::handle<view> self(this);
  tool::handle<element> target(find_element_at(at, true));
  if (!target) target = d.ptr();
  event_behavior request(nullptr, target, CONTEXT_MENU_EVENT, 0);
  request.data = point_data(at);
  const bool handled = send_event(request);
  // A style that refuses every menu marks the request taken with no menu.
  tool::handle<element> menu = request.source;
  if (!menu || menu == target) return handled;
  event_behavior setup(menu, target, CONTEXT_MENU_SETUP_EVENT, 0);
  setup.data = point_data(at);
  send_event(setup);
  return show_context_menu(menu, target, at) || handled;
}

} // namespace html
