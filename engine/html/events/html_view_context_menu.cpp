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

bool number_item(const tool::value& data, const char16_t* key, double& out) {
  const tool::value v = data.get_item(tool::value(tool::ustring(key)));
  if (!v.is_number()) return false;
  out = v.get_double(0.0);
  return true;
}

}  // namespace

bool view::handle_context_menu(int x, int y) {
  tool::handle<document> d(doc());
  if (!d) return false;
  const tool::handle<view> self(this);
  destroy_transient_popups();
  const bool by_keyboard = x < 0 && y < 0;
  tool::handle<element> target;
  tool::value data = tool::value::make_map();
  if (by_keyboard) {
    target = get_focus_element();
    if (target && target->state.is_popup())
      if (element* owner = get_popup_anchor(target)) target = owner;
    if (target)
      if (element* stands_for = get_key_target(target)) target = stands_for;
  } else {
    target = hover_element.ptr();
    const gool::geom::size_t<float> at = to_dips(float(x), float(y));
    data.set_item(tool::value(tool::ustring(u"x")), tool::value(double(at.x)));
    data.set_item(tool::value(tool::ustring(u"y")), tool::value(double(at.y)));
  }
  if (!target) target = d.ptr();
  if (target->state.is_owns_popup()) return false;
  event_behavior request(nullptr, target, EVENT_CONTEXT_MENU, by_keyboard ? 0 : 1);
  request.data = data;
  event_dispatcher<event_behavior> first(this);
  const bool handled = first.run(target, request, false);
  if (!handled || request.code_word != (EVENT_CONTEXT_MENU | HANDLED) || !request.source) return false;
  const tool::handle<element> h = first.first_handler;
  const tool::handle<element> menu = request.source;
  if (h) close_owned_popups(h);
  // Unless a handler sets the menu up itself, its command items show what
  // the target answers for their commands.
  event_behavior setup(menu, target, EVENT_CONTEXT_MENU_SETUP, request.reason);
  setup.data = request.data;
  event_dispatcher<event_behavior> second(this);
  if (!second.run(target, setup, false)) {
    tool::array<tool::handle<element>> items;
    find_all(this, items, menu, tool::make_slice(u"[command]"), false);
    for (const tool::handle<element>& item : items) update_menu_command_state(item, target);
  }
  if (!h || !target->is_inside(h, true)) return false;
  // A menu made by script and never inserted behaves as the handler's child.
  if (!menu->is_connected() || (menu->parent && menu->parent->is_document_fragment())) menu->parent = h.ptr();
  double mx = 0, my = 0;
  const tool::value& asked = setup.data;
  popup_request rq(POPUP_MODE_POPUP, POPUP_PLACE_CONTEXT_MENU, pointi(), POPUP_KIND_ORDINARY);
  if (number_item(asked, u"x", mx) && number_item(asked, u"y", my)) {
    const gool::geom::size_t<float> px = to_pixels(float(mx), float(my));
    rq.placement = POPUP_PLACE_CURSOR;
    rq.position = pointi(int(px.x), int(px.y));
  } else if (by_keyboard && target != h && target->is_inside(h, false) && has_anchor_box(target)) {
    // The keyboard's menu of a list opens at its current row, under the
    // row's start edge, not under the whole list.
    const recti row = target->box_pos_in(this, SPACE_VIEW);
    rq.placement = POPUP_PLACE_CURSOR;
    rq.position = pointi(target->is_rtl(this) ? row.right() : row.left(), row.bottom());
  }
  // Asked from the keyboard (the menu key, Shift+F10), the menu opens on
  // its first item that acts, as the desktop's do: the keys act on it at
  // once and a reader names it, where a menu without a current item says
  // nothing. The item current when the menu last closed (under the
  // pointer) is current no more, and the item is current before the menu
  // takes the keys, so that the item is what a reader is told.
  if (by_keyboard) {
    tool::array<element*> pending;
    for (element* c = menu->first_element_child(); c; c = c->next_element_sibling()) pending.push(c);
    while (pending.size()) {
      element* e = pending.pop();
      if (e->state.is_current()) e->clear_state(this, STATE_CURRENT);
      for (element* c = e->first_element_child(); c; c = c->next_element_sibling()) pending.push(c);
    }
  }
  if (!show_popup(menu, h, rq)) return false;
  if (by_keyboard) {
    event_key first(menu, KEY_DOWN, KEY_ARROW_DOWN, 0);
    menu->on_key(this, first);
  }
  set_focus_element(menu, by_keyboard ? FOCUS_BY_PROGRAM : FOCUS_BY_CLICK, false);
  return true;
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

}  // namespace html
