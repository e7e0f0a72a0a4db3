#include "engine/html/behaviors/lists/html_ctl_menu.h"

#include <algorithm>

#include "engine/html/behaviors/forms/html_ctl_button.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_attribute_change.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_timers.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

// The popup mode byte of the menus' requests.
inline constexpr uint16_t MENU_POPUP_MODE = 2;
// Marks a selector's popup as the one of a value picker.
inline constexpr uint64_t SELECTOR_POPUP_STATE = STATE_SYNTHETIC;
// The scroll-into-view options of a dragged-over item and of the chosen
// value when its popup opens.
inline constexpr uint32_t SCROLL_DRAGGED_ITEM = 2;
inline constexpr uint32_t SCROLL_CHOSEN_ITEM = 1;

ctl_factory* menu_bar_factory = nullptr;
ctl_factory* menu_factory = nullptr;
ctl_factory* popup_menu_factory = nullptr;
ctl_factory* popup_selector_factory = nullptr;

template <class C> class menu_factory_of : public ctl_factory {
 public:
  explicit menu_factory_of(const char* name) : ctl_factory(name) {}
  ctl* create(element*) override { return new C; }
};

// The walkers' filters; the context is the view.
bool accept_item(void* ctx, element* e) { return is_menu_item(*static_cast<view*>(ctx), e); }
bool accept_selectable(void* ctx, element* e) { return is_selectable_menu_item(*static_cast<view*>(ctx), e); }
bool skip_menu(void* ctx, element* e) { return is_menu_element(*static_cast<view*>(ctx), e); }

// The element, or an ancestor up to the root, is disabled.
bool is_disabled_element(const element* e) {
  for (const element* x = e; x; x = x->parent_element())
    if (uint64_t(x->get_state()) & STATE_DISABLED) return true;
  return false;
}

bool is_shown_popup(const element* e) { return e && e->state.is_popup(); }

bool is_main_button(const event_mouse& evt) { return (evt.button_state & MOUSE_BUTTON_MAIN) != 0; }

void kill_menu_timers(view& v, element* e) {
  v.kill_element_timer(e, MENU_OPEN_TIMER, 0, INTERNAL_TIMER);
  v.kill_element_timer(e, MENU_CLOSE_TIMER, 0, INTERNAL_TIMER);
}

void arm_timer(view& v, element* e, uint32_t id, uint32_t ms) { v.set_element_timer(e, ms, id, 0, INTERNAL_TIMER); }

// The focusable bit is the open menu's own mark, written without the state
// services (nothing restyles by it).
void set_focusable_bit(element* e, bool on) {
  if (on)
    e->state |= STATE_FOCUSABLE;
  else
    e->state &= ~STATE_FOCUSABLE;
}

void post_behavior_event(view& v, element* target, element* source, uint32_t code, int reason) {
  event_behavior evt(source, target, code, reason);
  v.post_event(evt, false);
}

// The item events of the menu and the bar: reason 0 by mouse, 1 by keys;
// true.
bool post_item_event(view& v, element* item, element* source, uint32_t code, bool by_mouse) {
  post_behavior_event(v, item, source, code, by_mouse ? 0 : 1);
  return true;
}

bool focusable_unless_disabled(const element* e) { return e && !e->has_disabled_attr(); }

// A focus-out, also once handled.
bool is_focus_out(const event_focus& evt) { return !evt.is_sinking() && (evt.cmd() & ~uint32_t(HANDLED)) == FOCUS_OUT; }

// Offers the key to the element's behaviors and default handling; true
// when handled.
bool offer_key(view& v, element* to, event_key& evt) {
  const tool::handle<element> hold(to);
  return to->on_key(&v, evt);
}

// The bar's and the menu's first step with keys: an open sub-menu that
// takes the keyboard gets the event first; without a sub-menu, the current
// item does.
bool forward_key(view& v, element* cur, element* sub, event_key& evt) {
  if (sub) return is_shown_popup(sub) && (uint64_t(sub->state) & STATE_FOCUSABLE) && offer_key(v, sub, evt);
  return cur && offer_key(v, cur, evt);
}

// The first element the walk over the root yields.
element* first_of(view& v, element* root, element_filter accept, element_filter prune) {
  each_filtered_element walk(&v, root, accept, prune, false);
  element* out = nullptr;
  return walk(out) ? out : nullptr;
}

// Copies the item's children into the caption, in place of its own.
void copy_children_of(view& v, element* caption, element* item) {
  caption->remove_children(&v);
  for (const tool::handle<node>& c : item->children.copy())
    if (c) caption->append_child(c->clone(), &v);
}

// The item's "value" when it carries one equal to the text.
bool has_value(element* e, const tool::ustring& text) {
  return e->attributes.exists(symbol_v(ATTR_VALUE)) && e->attributes.get(symbol_v(ATTR_VALUE)) == text.chars();
}

}  // namespace

// --- the item model ------------------------------------------------------------------------------

popup_request menu_popup_request(uint32_t placement) {
  popup_request rq;
  rq.mode = uint8_t(MENU_POPUP_MODE);
  rq.mode_flag = uint8_t(MENU_POPUP_MODE);
  rq.placement = placement;
  return rq;
}

bool is_menu_element(view&, element* e) { return e && e->tag.val() == tag::T_MENU; }

bool is_menu_item(view&, element* e) {
  if (!e || is_disabled_element(e)) return false;
  if (e->tag.val() == tag::T_LI) return true;
  if (e->tag.val() == tag::T_OPTION) {
    element* p = e->parent_element();
    if (p && p->tag.val() == tag::T_MENU) return true;
  }
  return ctl::get_attr_string(e, tool::make_slice("role")) == menu_item_tag_name;
}

bool is_selectable_menu_item(view& v, element* e) {
  if (!is_menu_item(v, e) || !e->is_visible_to(&v, nullptr)) return false;
  // an item taken out of the display is as good as invisible
  const style* st = e->used_style(&v);
  return !st || !st->is_collapsed();
}

element* get_submenu(view& v, element* item) {
  if (!item) return nullptr;
  for (element* x = next_element(item, item); x; x = next_element(item, x))
    if (x->tag.val() == tag::T_MENU) return x;
  return nullptr;
}

bool has_submenu(view& v, element* item) { return get_submenu(v, item) != nullptr; }

element* get_current_menu_item(view& v, element* menu) {
  if (!menu) return nullptr;
  each_filtered_element walk(&v, menu, accept_selectable, skip_menu, false);
  for (element* e = nullptr; walk(e);)
    if (e->state.is_current()) return e;
  return nullptr;
}

bool is_item_of_menu(view& v, element* menu, element* e) {
  if (!menu || !e) return false;
  each_filtered_element walk(&v, menu, accept_selectable, skip_menu, false);
  for (element* x = nullptr; walk(x);)
    if (x == e) return true;
  return false;
}

element* menu_item_at(view& v, element* menu, element* e) {
  for (element* x = e; x; x = x->parent_element())
    if (is_item_of_menu(v, menu, x)) return x;
  return nullptr;
}

void prepare_menu_items(view& v, element* menu) {
  if (!menu) return;
  each_filtered_element walk(&v, menu, accept_item, skip_menu, false);
  for (element* e = nullptr; walk(e);) {
    if (e->state.is_current()) {
      e->state &= ~STATE_CURRENT;
      select_ctl::restyle_option(v, e);
    }
    if (has_submenu(v, e))
      set_attribute(&v, e, symbol_v(ATTR_POPUP), tool::ustring());
    else
      remove_attribute(&v, e, symbol_v(ATTR_POPUP));
  }
}

void mark_opened_popup(view& v, element* popup, bool by_mouse) {
  if (!popup) return;
  element* first = by_mouse ? nullptr : first_of(v, popup, accept_item, nullptr);
  (first ? first : popup)->set_state(&v, STATE_CURRENT);
}

element* step_menu_item(view& v, element* root, element* from, bool forward) {
  if (!root) return nullptr;
  each_filtered_element walk(&v, root, accept_selectable, skip_menu, false);
  walk.forward = forward;
  // the walker starts after an element inside its root only
  if (from && from != root && from->is_descendant_of(root, false)) walk.current = from;
  element* out = nullptr;
  if (walk(out)) return out;
  each_filtered_element again(&v, root, accept_selectable, skip_menu, false);
  again.forward = forward;
  return again(out) ? out : nullptr;
}

void open_submenu(view& v, element* sub, element* item, uint32_t placement) {
  prepare_menu_items(v, sub);
  v.show_popup(sub, item, menu_popup_request(placement));
}

void init_menu_behaviors() {
  menu_bar_factory = new menu_factory_of<menu_bar_ctl>("menu-bar");
  ctl_factory::add(menu_bar_factory);
  menu_factory = new menu_factory_of<menu_ctl>("menu");
  ctl_factory::add(menu_factory);
  popup_menu_factory = new menu_factory_of<popup_menu_ctl>("popup-menu");
  ctl_factory::add(popup_menu_factory);
  popup_selector_factory = new menu_factory_of<popup_selector_ctl>("popup-selector");
  ctl_factory::add(popup_selector_factory);
}

// --- menu ----------------------------------------------------------------------------------------

tool::string menu_ctl::get_behavior_name() const { return factory_name(menu_factory, "menu"); }

bool menu_ctl::is_focusable(const element* e) const { return focusable_unless_disabled(e); }

bool menu_ctl::notify_current_item(view& v, element* menu, element* item, bool deferred) {
  return post_item_event(v, item, menu, EVENT_MENU_ITEM_CURRENT, deferred);
}

bool menu_ctl::set_current_item(view& v, element* menu, element* item, bool deferred) {
  const tool::handle<element> hold(item);
  element* cur = get_current_menu_item(v, menu);
  if (item == cur) return false;
  // the old item lets go as when the mouse leaves the menu
  on_menu_leave(v, menu, deferred);
  if (!item) return true;
  if (!item->state.is_current()) {
    item->set_state(&v, STATE_CURRENT);
    notify_current_item(v, menu, item, deferred);
    v.refresh(item, false);
  }
  element* sub = get_submenu(v, item);
  if (!deferred && sub && !is_shown_popup(sub)) open_submenu(v, sub, item, get_popup_placement(v, sub));
  return true;
}

bool menu_ctl::move_current(view& v, element* menu, bool forward) {
  element* next = step_menu_item(v, menu, get_current_menu_item(v, menu), forward);
  if (!next) return false;
  set_current_item(v, menu, next, true);
  focus_item(v, menu, next, true);
  return true;
}

void menu_ctl::focus_item(view& v, element* menu, element* item, bool move_focus) {
  if (!move_focus || !item || has_submenu(v, item)) return;
  if (element* f = find_first(&v, item, tool::make_slice(u":focusable"), false, false))
    v.set_focus_element(f, FOCUS_BY_PROGRAM, true);
}

bool menu_ctl::activate_item(view& v, tool::handle<element> menu, tool::handle<element> item, bool by_mouse) {
  if (!item || !menu || is_disabled_element(item)) return true;
  const tool::handle<element> anchor(v.get_popup_anchor(menu));
  element* sub = get_submenu(v, item);
  if (!sub) {
    set_current_item(v, menu, nullptr, by_mouse);
    event_behavior click(anchor, item, EVENT_MENU_ITEM_CLICK, by_mouse ? 0 : 1);
    v.send_event(click);
    // A "click" handler may have removed the menu, its item, even this
    // behavior: the closing holds all three and asks whether item and menu
    // still belong to a document (and the view is still there).
    const tool::handle<ctl> self(this);
    const tool::weak_handle<view> weak_view(&v);
    v.post_function([self, weak_view, item, menu] {
      view* vw = weak_view.ptr();
      if (!vw || !item->get_document() || !menu->get_document()) return;
      static_cast<menu_ctl*>(self.ptr())->close_after_activation(*vw, item, menu);
    });
  } else if (!is_shown_popup(sub)) {
    open_submenu(v, sub, item, get_popup_placement(v, sub));
  }
  return true;
}

bool menu_ctl::close_after_activation(view& v, element* item, element* menu) {
  const tool::handle<element> anchor(is_shown_popup(menu) ? v.get_popup_anchor(menu) : nullptr);
  if (element* p = item->parent_element()) {
    if (is_shown_popup(p)) v.hide_popup_of(p);
  }
  if (menu->parent_element()) close_menu_chain(v, menu);
  if (anchor) post_behavior_event(v, anchor, menu, EVENT_MENU_CHAIN_CLOSED, 0);
  return true;
}

void menu_ctl::close_menu_chain(view& v, element* e) {
  for (tool::handle<element> x(e); x; x = x->parent_element()) {
    if (!is_shown_popup(x)) continue;
    if (!x->find_behavior(tool::make_slice("menu"))) return;
    v.hide_popup_of(x);
    kill_menu_timers(v, x);
  }
}

void menu_ctl::on_menu_leave(view& v, element* menu, bool deferred) {
  element* cur = get_current_menu_item(v, menu);
  if (!cur) return;
  element* sub = get_submenu(v, cur);
  if (is_shown_popup(sub)) {
    if (deferred)
      arm_timer(v, sub, MENU_CLOSE_TIMER, MENU_CLOSE_DELAY_MS);
    else
      v.update_popup_of(sub, false);
  }
  cur->clear_state(&v, STATE_CURRENT);
}

bool menu_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  if (evt.is_sinking()) return false;
  const tool::handle<element> hold(e);
  switch (evt.event_code()) {
    case MOUSE_ENTER: v.kill_element_timer(e, MENU_CLOSE_TIMER, 0, INTERNAL_TIMER); return false;
    case MOUSE_LEAVE:
      on_menu_leave(v, e, true);
      v.kill_element_timer(e, MENU_OPEN_TIMER, 0, INTERNAL_TIMER);
      return false;
    case MOUSE_MOVE: {
      element* item = menu_item_at(v, e, evt.target);
      if (item && is_main_button(evt)) {
        v.scroll_to_view(item, false, SCROLL_DRAGGED_ITEM);
        v.refresh(item, false);
      }
      set_current_item(v, e, item, true);
      element* sub = get_submenu(v, item);
      if (sub && !is_shown_popup(sub))
        arm_timer(v, e, MENU_OPEN_TIMER, MENU_OPEN_DELAY_MS);
      else
        v.kill_element_timer(e, MENU_OPEN_TIMER, 0, INTERNAL_TIMER);
      return true;
    }
    case MOUSE_UP: {
      if (!is_main_button(evt)) return true;
      element* cur = get_current_menu_item(v, e);
      if (cur && cur == menu_item_at(v, e, evt.target))
        activate_item(v, e, cur, true);
      else
        set_current_item(v, e, nullptr, true);
      return true;
    }
    case MOUSE_DOWN:
    case MOUSE_DOUBLE_CLICK: {
      element* item = is_main_button(evt) ? menu_item_at(v, e, evt.target) : nullptr;
      if (item) set_current_item(v, e, item, true);
      return true;
    }
    case MOUSE_OUTSIDE:
      if (evt.get_related_target() && is_shown_popup(e)) v.update_popup_of(e, false);
      return false;
    default: return false;
  }
}

bool menu_ctl::on_key(view& v, element* e, event_key& evt) {
  // A key the menu took already comes back marked handled: acting on it
  // again would step over the item it just made current.
  if (evt.is_sinking() || evt.is_handled() || evt.has_modifiers()) return false;
  // A closed popup menu keeps its last current item, through which the keys
  // of the bar or menu that opened it pass: it acts on none of them (a Right
  // would open its item's nested menu on its own).
  if (!is_shown_popup(e) && !e->is_displayed(&v)) return false;
  const tool::handle<element> hold(e);
  element* cur = get_current_menu_item(v, e);
  element* sub = get_submenu(v, cur);
  if (forward_key(v, cur, sub, evt)) return true;
  if (evt.event_code() != KEY_DOWN) return false;
  switch (evt.key_code) {
    case KEY_ESCAPE: {
      if (!is_shown_popup(e)) return false;
      set_focusable_bit(e, false);
      // A menu that had the keys gives them back to the element it was
      // opened for: else they would go on to a menu no longer shown.
      element* focus = v.get_focus_element();
      v.update_popup_of(e, focus && focus->is_inside(e, true));
      return true;
    }
    case KEY_ENTER:
    case KEY_NUMPAD_ENTER: return activate_item(v, e, cur, false);
    case KEY_ARROW_RIGHT: {
      if (!sub) return false;
      if (!is_shown_popup(sub)) open_submenu(v, sub, cur, get_popup_placement(v, sub));
      set_focusable_bit(sub, true);
      event_key down(evt);
      down.key_code = KEY_ARROW_DOWN;
      return offer_key(v, sub, down);
    }
    case KEY_ARROW_LEFT:
      if (!is_shown_popup(sub)) return false;
      set_focusable_bit(sub, false);
      v.update_popup_of(sub, false);
      v.set_focus_element(e, FOCUS_BY_KEY_BACKWARD, false);
      return true;
    case KEY_ARROW_DOWN: return move_current(v, e, true);
    case KEY_ARROW_UP: return move_current(v, e, false);
    default: return false;
  }
}

bool menu_ctl::on_focus(view& v, element* e, event_focus& evt) {
  if (!is_shown_popup(e) || !is_focus_out(evt)) return false;
  element* to = evt.related;
  if (to && to->is_inside(e, true)) return false;
  const tool::handle<element> hold(e);
  v.update_popup_of(e, false);
  kill_menu_timers(v, e);
  return false;
}

bool menu_ctl::on_timer(view& v, element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) {
  if (timer_kind != int(INTERNAL_TIMER)) return ctl::on_timer(v, e, timer_id, id_high, timer_kind);
  if (id_high != 0) return false;
  const tool::handle<element> hold(e);
  if (timer_id == MENU_OPEN_TIMER) {
    if (!is_shown_popup(e)) return false;
    element* cur = get_current_menu_item(v, e);
    element* sub = get_submenu(v, cur);
    if (!sub || is_shown_popup(sub)) return false;
    open_submenu(v, sub, cur, get_popup_placement(v, sub));
    return true;
  }
  if (timer_id == MENU_CLOSE_TIMER) {
    if (e->state.is_hover() || !is_shown_popup(e)) return false;
    element* owner_item = e->parent_element();
    if (owner_item && owner_item->state.is_current()) return true;
    v.hide_popup_of(e);
  }
  return false;
}

// --- menu bar ------------------------------------------------------------------------------------

tool::string menu_bar_ctl::get_behavior_name() const { return factory_name(menu_bar_factory, "menu-bar"); }

bool menu_bar_ctl::is_focusable(const element* e) const { return focusable_unless_disabled(e); }

bool menu_bar_ctl::notify_current_item(view& v, element* bar, element* item, bool by_mouse) {
  return post_item_event(v, item, bar, EVENT_MENU_ITEM_CURRENT, by_mouse);
}

bool menu_bar_ctl::post_item_click(view& v, element* bar, element* item, bool by_mouse) {
  return !item || post_item_event(v, item, bar, EVENT_MENU_ITEM_CLICK, by_mouse);
}

bool menu_bar_ctl::set_current_item(view& v, element* bar, element* item, bool by_mouse, bool open_popup) {
  const tool::handle<element> hold(item);
  if (element* cur = get_current_menu_item(v, bar)) {
    if (cur->state.is_current()) cur->clear_state(&v, STATE_CURRENT);
    element* sub = get_submenu(v, cur);
    if (open_popup && is_shown_popup(sub)) v.update_popup_of(sub, false);
  }
  if (!item) return true;
  if (!item->state.is_current()) {
    item->set_state(&v, STATE_CURRENT);
    notify_current_item(v, bar, item, by_mouse);
  }
  element* focus = v.get_focus_element();
  const bool focus_inside = focus && focus->is_inside(bar, true);
  if (has_submenu(v, item) && open_popup && focus_inside) {
    // opened after the event being handled, from the view's queue
    const tool::handle<ctl> self(this);
    const tool::weak_handle<view> weak_view(&v);
    const tool::handle<element> hold_bar(bar);
    v.post_function([self, weak_view, hold_bar, hold, by_mouse] {
      if (view* vw = weak_view.ptr())
        static_cast<menu_bar_ctl*>(self.ptr())->show_item_popup(*vw, hold_bar, hold, by_mouse);
    });
  }
  return true;
}

void menu_bar_ctl::show_item_popup(view& v, element* bar, element* item, bool by_mouse) {
  element* sub = get_submenu(v, item);
  if (!sub || is_shown_popup(sub)) return;
  prepare_menu_items(v, sub);
  set_focusable_bit(sub, true);
  v.show_popup(sub, item, menu_popup_request(get_popup_placement(v, sub)));
  mark_opened_popup(v, sub, by_mouse);
}

void menu_bar_ctl::note_focus_before(view& v, element* bar) {
  element* focus = v.get_focus_element();
  if (!focus || !focus->is_inside(bar, true))
    _focus_before = focus;
  else if (!get_current_menu_item(v, bar))
    // The bar (or something in it) had the focus before any item was
    // current: leaving the menus leaves it on the bar. With an item
    // current the focus is the visit's own and what was noted stays.
    _focus_before = bar;
}

void menu_bar_ctl::enter_by_keys(view& v, element* bar, element* item, bool open_popup) {
  const tool::handle<element> hold(bar);
  note_focus_before(v, bar);
  _by_keys = true;
  v.set_focus_element(bar, FOCUS_BY_ACCESS_KEY, false);
  if (!item) item = step_menu_item(v, bar, nullptr, true);
  if (!item) return;
  mouse_skip_item = item;
  set_current_item(v, bar, item, false, false);
  if (open_popup && has_submenu(v, item)) show_item_popup(v, bar, item, false);
}

void menu_bar_ctl::leave(view& v, element* bar) {
  const tool::handle<element> hold(bar);
  set_current_item(v, bar, nullptr, false, true);
  const tool::handle<element> back = _focus_before.ptr();
  _focus_before = nullptr;
  _by_keys = false;
  mouse_skip_item = nullptr;
  element* focus = v.get_focus_element();
  if (!focus || !focus->is_inside(bar, true)) return;
  if (back && back->get_document() && back->is_visible_to(&v, nullptr))
    v.set_focus_element(back, FOCUS_BY_PROGRAM, false);
  else
    v.set_focus_element(nullptr, FOCUS_BY_PROGRAM, false);
}

bool menu_bar_ctl::move_current(view& v, element* bar, bool forward) {
  note_focus_before(v, bar);
  _by_keys = true;
  v.set_focus_element(bar, FOCUS_BY_PROGRAM, false);
  element* next = step_menu_item(v, bar, get_current_menu_item(v, bar), forward);
  if (!next) return false;
  set_current_item(v, bar, next, false, true);
  return true;
}

bool menu_bar_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  const uint32_t code = evt.event_code();
  if (evt.is_sinking()) {
    // The focus the press takes away, noted on the way down: by the time
    // the press comes back up, the item it landed on has given the focus
    // to the bar already.
    if ((code == MOUSE_DOWN || code == MOUSE_DOUBLE_CLICK) && is_main_button(evt)) note_focus_before(v, e);
    return false;
  }
  const tool::handle<element> hold(e);
  element* item = menu_item_at(v, e, evt.target);
  element* cur = get_current_menu_item(v, e);
  switch (code) {
    case MOUSE_LEAVE: {
      // The pointer leaving takes the highlight it gave; the keyboard's
      // stays wherever the pointer is.
      if (cur && !cur->state.is_owns_popup() && !_by_keys) set_current_item(v, e, nullptr, true, false);
      return false;
    }
    case MOUSE_MOVE:
      if (item == mouse_skip_item) return false;
      mouse_skip_item = nullptr;
      if (item && cur && item != cur)
        set_current_item(v, e, item, true, true);
      else if (!item && cur && !cur->state.is_owns_popup())
        set_current_item(v, e, nullptr, true, false);
      return false;
    case MOUSE_UP:
      if (!is_main_button(evt) || !cur || cur != item) return false;
      if (!has_submenu(v, cur)) post_item_click(v, e, cur, true);
      return true;
    case MOUSE_DOWN:
    case MOUSE_DOUBLE_CLICK:
      if (is_main_button(evt) && item && !item->state.is_owns_popup()) {
        _by_keys = false;
        v.set_focus_element(e, FOCUS_BY_CLICK, false);
        set_current_item(v, e, item, true, true);
      }
      return true;
    default: return false;
  }
}

bool menu_bar_ctl::on_key(view& v, element* e, event_key& evt) {
  if (evt.is_sinking()) return false;
  const tool::handle<element> hold(e);
  element* cur = get_current_menu_item(v, e);
  element* sub = get_submenu(v, cur);
  const bool escape = evt.event_code() == KEY_DOWN && evt.key_code == KEY_ESCAPE && !evt.has_modifiers();
  // Escape that closed a nested menu leaves the rest open; one that closed
  // the bar's own sub-menu (which then no longer takes the keys) leaves the
  // bar as well.
  const auto after_escape = [&] {
    if (escape && sub && !(uint64_t(sub->state) & STATE_FOCUSABLE)) leave(v, e);
  };
  // A key an open menu took on its way up (the current item inside it is
  // the key's target) is not the bar's to act on again.
  if (evt.is_handled()) {
    after_escape();
    return false;
  }
  if (forward_key(v, cur, sub, evt)) {
    after_escape();
    return true;
  }
  if (evt.event_code() != KEY_DOWN) return false;
  if (escape) {
    if (!cur) return false;
    leave(v, e);
    return true;
  }
  const auto skip_mouse = [&] {
    if (!mouse_skip_item) mouse_skip_item = cur;
  };
  switch (evt.key_code) {
    case KEY_ENTER:
    case KEY_ARROW_DOWN:
    case KEY_NUMPAD_ENTER:
      skip_mouse();
      // The opening key is used up: going on, it would reach the document
      // as a key nobody took, which closes the popups.
      if (sub) {
        show_item_popup(v, e, cur, false);
        return true;
      }
      if (!cur) return false;
      post_item_click(v, e, cur, false);
      return true;
    case KEY_ARROW_RIGHT: skip_mouse(); return move_current(v, e, true);
    case KEY_ARROW_LEFT: skip_mouse(); return move_current(v, e, false);
    default: return false;
  }
}

bool menu_bar_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  if (evt.is_sinking()) return false;
  element* target = evt.target;
  if (!target) return false;
  switch (evt.event_code()) {
    case EVENT_MENU_CHAIN_CLOSED:
      if (target->parent_element() != e) return false;
      set_current_item(v, e, target, false, false);
      v.set_focus_element(e, FOCUS_BY_PROGRAM, false);
      return true;
    case EVENT_MENU_ITEM_CLICK:
      // A command chosen by keys, in the bar or any of its menus, is the
      // end of the keyboard's visit: the menus close and the focus goes
      // back to where it was, as after Escape. The click goes on.
      if (_by_keys && target->is_inside(e, false)) leave(v, e);
      return false;
    case EVENT_ACTIVATION_REQUEST:
      // The bar itself (F10, Alt): into the bar, or out of it again.
      if (target == e) {
        element* focus = v.get_focus_element();
        if (get_current_menu_item(v, e) && focus && focus->is_inside(e, true))
          leave(v, e);
        else
          enter_by_keys(v, e, nullptr, false);
        return true;
      }
      if (!target->is_inside(e, false) || target->tag.val() != tag::T_LI || is_disabled_element(target)) return false;
      // An item of the bar that holds a menu opens it, as a press does.
      if (target->parent_element() == e && has_submenu(v, target)) {
        enter_by_keys(v, e, target, true);
        return true;
      }
      post_item_click(v, e, target, false);
      return true;
    default: return false;
  }
}

// --- popup menu ----------------------------------------------------------------------------------

tool::string popup_menu_ctl::get_behavior_name() const { return factory_name(popup_menu_factory, "popup-menu"); }

tool::handle<element> popup_menu_ctl::get_popup(view& v, element* e) {
  if (popup) return popup;
  if (element* child = find_first(&v, e, tool::make_slice(u"popup,menu"), false, false)) return child;
  const tool::ustring selector = e->attributes.get(symbol_v(gool::symbol_of("menu").id()));
  if (selector.length()) {
    if (element* found = find_first(&v, e->get_document(), selector.chars(), false, false)) return found;
  }
  event_behavior request(e, e, EVENT_POPUP_REQUEST, 0);
  if (v.send_event(request) && request.source && request.source.ptr() != e) popup = request.source;
  return popup;
}

element* popup_menu_ctl::get_current_popup_item(view& v, element* e) {
  const tool::handle<element> p = get_popup(v, e);
  if (!p) return nullptr;
  each_filtered_element walk(&v, p, accept_selectable, nullptr, false);
  for (element* x = nullptr; walk(x);)
    if (x->state.is_current()) return x;
  return nullptr;
}

void popup_menu_ctl::prepare_popup(view& v, element* e, element* p) { prepare_menu_items(v, p); }

namespace {

// "align-popup", case and all: anything else places the popup below.
uint32_t popup_placement_of(element* e) {
  const tool::ustring align = ctl::get_attr_string(e, tool::make_slice("align-popup"));
  struct row {
    const char16_t* name;
    uint32_t placement;
  };
  static constexpr row rows[] = {
      {u"left", PLACE_LEFT}, {u"right", PLACE_RIGHT}, {u"bottom", PLACE_BELOW}, {u"top", PLACE_ABOVE}};
  for (const row& r : rows)
    if (align == tool::make_slice(r.name)) return r.placement;
  return PLACE_BELOW;
}

}  // namespace

void popup_menu_ctl::show_popup_menu(view& v, element* e, bool by_mouse) {
  const tool::handle<element> p = get_popup(v, e);
  if (!p || is_shown_popup(p)) return;
  prepare_popup(v, e, p);
  v.show_popup(p, e, menu_popup_request(popup_placement_of(e)));
  // an item the preparation made current (a selector's value) stays so
  if (by_mouse || !get_current_menu_item(v, p)) mark_opened_popup(v, p, by_mouse);
  if (!by_mouse) v.set_focus_element(p, FOCUS_BY_PROGRAM, true);
}

bool popup_menu_ctl::on_timer(view& v, element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) {
  if (timer_id == MENU_CLOSE_TIMER && id_high == 0 && timer_kind == int(INTERNAL_TIMER)) popup_shown = false;
  return false;
}

bool popup_menu_ctl::on_method_call(view& v, element* e, method_params& params) {
  if (params.method != CLICK_METHOD_CALL) return false;
  show_popup_menu(v, e, false);
  return true;
}

bool popup_menu_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  if (evt.is_sinking()) return false;
  const tool::handle<element> hold(e);
  const uint32_t code = evt.event_code();
  if (code == EVENT_POPUP_READY || code == EVENT_POPUP_DISMISSING) {
    const tool::handle<element> p = get_popup(v, e);
    if (p && evt.target.ptr() == p.ptr()) {
      if (code == EVENT_POPUP_READY)
        popup_shown = true;
      else
        arm_timer(v, e, MENU_CLOSE_TIMER, MENU_CLOSE_DELAY_MS);
      return false;
    }
  }
  if (code == EVENT_MENU_ITEM_CLICK) {
    v.set_focus_element(e, FOCUS_BY_PROGRAM, false);
    return false;
  }
  if (evt.target.ptr() != e || code != EVENT_BUTTON_CLICK) return false;
  const tool::handle<element> p = get_popup(v, e);
  if (p && e->is_inside(p, false)) return false;
  // The guard is against the press that closed the popup coming back as a
  // click: a click by the keys (Enter, Space) is never that one.
  if (popup_shown && evt.reason == BY_MOUSE) return true;
  popup = nullptr;
  show_popup_menu(v, e, false);
  return true;
}

bool popup_menu_ctl::on_key(view& v, element* e, event_key& evt) {
  if (evt.is_sinking() || evt.is_handled() || evt.target.ptr() != e || evt.event_code() != KEY_DOWN) return false;
  const uint32_t mods = evt.key_state & ~uint32_t(KEY_STATE_EXTENDED);
  const bool down = evt.key_code == KEY_ARROW_DOWN && (mods == 0 || mods == KEY_STATE_ALT);
  const bool f4 = evt.key_code == KEY_F4 && evt.no_modifiers();
  if (!down && !f4) return false;
  const tool::handle<element> hold(e);
  const tool::handle<element> p = get_popup(v, e);
  if (!p || is_shown_popup(p) || e->is_inside(p, false)) return false;
  popup = nullptr;
  show_popup_menu(v, e, false);
  return true;
}

bool popup_menu_ctl::on_focus(view& v, element* e, event_focus& evt) {
  if (!is_focus_out(evt)) return false;
  const tool::handle<element> p = get_popup(v, e);
  if (!is_shown_popup(p)) return false;
  element* to = evt.related;
  if (to && to->is_inside(p, true)) return false;
  v.update_popup_of(p, false);
  kill_menu_timers(v, p);
  return false;
}

// --- popup selector ------------------------------------------------------------------------------

tool::string popup_selector_ctl::get_behavior_name() const {
  return factory_name(popup_selector_factory, "popup-selector");
}

element* popup_selector_ctl::get_caption(element* e) {
  element* first = e ? e->first_element_child() : nullptr;
  return first && first->tag.val() == tag::T_CAPTION ? first : nullptr;
}

bool popup_selector_ctl::attach(view& v, element* e) {
  if (!get_caption(e)) {
    e->insert_child(0, create_element(tag_id(tag::T_CAPTION)), &v);
    update_caption(v, e);
  }
  return true;
}

namespace {

// The first item of the popup (at any depth) whose "value" is the text.
element* item_of_value(view& v, element* popup, const tool::ustring& text) {
  each_filtered_element walk(&v, popup, accept_item, nullptr, false);
  for (element* x = nullptr; walk(x);)
    if (has_value(x, text)) return x;
  return nullptr;
}

}  // namespace

void popup_selector_ctl::update_caption(view& v, element* e) {
  const tool::handle<element> p = get_popup(v, e);
  element* caption = get_caption(e);
  const tool::ustring value = e->attributes.get(symbol_v(ATTR_VALUE));
  if (!p || !caption || !value.length()) return;
  if (element* item = item_of_value(v, p, value)) {
    copy_children_of(v, caption, item);
    v.refresh(e, true);
  }
}

bool popup_selector_ctl::get_intrinsic_width(view& v, element* e, int& out) {
  const tool::handle<element> p = get_popup(v, e);
  element* caption = get_caption(e);
  if (!p || !caption) return false;
  out = std::max(p->max_content_width(&v), caption->max_content_width(&v));
  return true;
}

bool popup_selector_ctl::get_value(view& v, element* e, tool::value& out) {
  out = auto_option_value(e->attributes.get(symbol_v(ATTR_VALUE)).chars());
  return true;
}

bool popup_selector_ctl::set_value(view& v, element* e, const tool::value& val) {
  const tool::handle<element> p = get_popup(v, e);
  element* caption = get_caption(e);
  if (!p || !caption) return false;
  const tool::ustring text = val.to_string();
  element* item = item_of_value(v, p, text);
  if (!item) return false;
  e->attributes.set(symbol_v(ATTR_VALUE), text);
  copy_children_of(v, caption, item);
  v.refresh(e, true);
  return true;
}

void popup_selector_ctl::prepare_popup(view& v, element* e, element* p) {
  const tool::ustring value = e->attributes.get(symbol_v(ATTR_VALUE));
  p->state |= SELECTOR_POPUP_STATE;
  if (!value.length()) return;
  each_filtered_element walk(&v, p, accept_selectable, nullptr, false);
  for (element* x = nullptr; walk(x);) {
    x->state &= ~STATE_CURRENT;
    const bool matches = has_value(x, value);
    if (matches) {
      x->state |= STATE_CURRENT;
      x->state.set_checked(true);
    } else {
      // a value chosen before leaves no second check mark behind
      x->state.set_checked(false);
    }
    select_ctl::restyle_option(v, x);
  }
}

void popup_selector_ctl::post_input(view& v, element* e, int reason) {
  post_behavior_event(v, e, e, EVENT_BUTTON_STATE_CHANGED, reason);
}

bool popup_selector_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  if (evt.is_sinking()) return false;
  const tool::handle<element> hold(e);
  switch (evt.event_code()) {
    case EVENT_MENU_ITEM_CLICK: {
      element* item = evt.target;
      element* caption = get_caption(e);
      if (!evt.source || !caption || !item) return true;
      const tool::ustring value = item->attributes.get(symbol_v(ATTR_VALUE));
      if (!value.length()) return true;
      e->attributes.set(symbol_v(ATTR_VALUE), value);
      copy_children_of(v, caption, item);
      v.refresh(caption, true);
      post_input(v, e, evt.reason);
      return true;
    }
    case EVENT_POPUP_READY: {
      const tool::handle<element> p = get_popup(v, e);
      if (p) {
        if (element* chosen = find_first(&v, p, tool::make_slice(u":current"), false, false))
          v.scroll_to_view(chosen, false, SCROLL_CHOSEN_ITEM);
      }
      return false;
    }
    default: return popup_menu_ctl::on_behavior_event(v, e, evt);
  }
}

}  // namespace html::behavior
