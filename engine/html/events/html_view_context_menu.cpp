// The view's context-menu request at a client point.
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/html/events/html_event_dispatch.h"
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
  // Unless a handler set the menu up itself, its command items show what
  // the owner answers for their commands.
  if (!send_event(setup)) {
    tool::array<tool::handle<element>> items;
    find_all(this, items, menu, tool::make_slice(u"[command]"), false);
    for (const tool::handle<element>& item : items) update_menu_command_state(item, target);
  }
  return show_context_menu(menu, target, at) || handled;
}

bool view::update_menu_command_state(element* item, element* owner) {
  if (!item || !owner) return false;
  const tool::handle<element> hold(item), hold_owner(owner);
  event_command query(owner, item);
  query.code_word = COMMAND_CHECK;
  query.command = ctl::get_attr_string(item, tool::make_slice("command"));
  event_dispatcher<event_command> d(this);
  if (d.run(owner, query, true) && query.value.is_defined()) {
    const int bits = query.value.is_int() || query.value.is_bool() ? query.value.get<int>() : 0;
    item->state.set_disabled((query.code_word & COMMAND_REFUSED) != 0 || (bits & 2) != 0);
    item->state.set_checked((bits & 1) != 0);
  }
  item->reset_style();
  refresh(item, false);
  return false;
}

} // namespace html
