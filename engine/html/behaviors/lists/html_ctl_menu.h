// The menu behaviors: "menu" (a vertical list of items, usually shown as a
// popup), "menu-bar" (a horizontal bar whose items open sub-menus),
// "popup-menu" (an element, typically a button, that opens a menu as a
// popup anchored at itself) and "popup-selector" (a popup menu that picks a
// value and shows it in its caption).
//
// They keep almost nothing of their own: the menu structure is the element
// tree, the highlighted item is the element with the "current" state, an
// open sub-menu is an element the view shows as a popup (the view sets the
// "popup" state on it and "owns-popup" on its anchor), and the focusable
// state on an open sub-menu means that it takes the keyboard (the bar and
// the menu forward keys to it only then).
//
// An item is an LI, an element whose "role" (attribute or style) is
// "menu-item", or an OPTION whose parent is a MENU, that is not disabled
// (itself or an ancestor); a selectable item is also visible. The walks
// over a menu's items never enter a nested MENU: its items are that menu's.
// An item's sub-menu is the first MENU below it, at any depth.
//
// Events: "click" (11) when an item is chosen (the menu sends it to the
// item with the popup's anchor as source, the bar posts it with itself as
// source; reason 0 by mouse, 1 by keys), 10 posted when an item becomes
// current, 34 posted to a menu's anchor after a choice closed the chain of
// menus, "popuprequest" (7) sent when a popup menu finds no popup, "input"
// (2) posted when a selector's value changed by a choice.
//
// Timers (kind INTERNAL_TIMER): 1 (50 ms, on a menu) opens the current
// item's sub-menu after a hover; 2 (400 ms) closes a sub-menu the mouse
// left unless its item became current again, and ends a popup menu's
// reopen guard. UI thread only.
#pragma once

#include <cstdint>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/view/html_popup_request.h"

namespace html {

class event_behavior;
class event_focus;
class event_key;
class event_mouse;

}  // namespace html

namespace html::behavior {

// The timers of the menus.
enum menu_timer_id : uint32_t {
  MENU_OPEN_TIMER = 1,   // 50 ms: opens the current item's sub-menu
  MENU_CLOSE_TIMER = 2,  // 400 ms: closes a sub-menu left by the mouse; ends the reopen guard
};
inline constexpr uint32_t MENU_OPEN_DELAY_MS = 50;
inline constexpr uint32_t MENU_CLOSE_DELAY_MS = 400;

// The placement codes of the view's popup requests.
enum menu_placement : uint32_t {
  PLACE_BELOW = 2,
  PLACE_ABOVE = 8,
  PLACE_BAR_SUBMENU = 18,
  PLACE_LEFT = 23,
  PLACE_RIGHT = 25,
};

// The popup request of every popup the menus open: both mode bytes 2, the
// placement code, the point (0, 0) and the flag 1.
popup_request menu_popup_request(uint32_t placement);

// --- the item model ------------------------------------------------------------------------------
bool is_menu_item(view& v, element* e);
bool is_selectable_menu_item(view& v, element* e);
bool is_menu_element(view& v, element* e);
element* get_submenu(view& v, element* item);
bool has_submenu(view& v, element* item);
// The first selectable item of the menu (nested menus skipped) that is
// current; null for none.
element* get_current_menu_item(view& v, element* menu);
// Whether the element is one of the menu's selectable items.
bool is_item_of_menu(view& v, element* menu, element* e);
// The element or its nearest ancestor that is an item of the menu; null
// for a null element or when none is.
element* menu_item_at(view& v, element* menu, element* e);
// Before a sub-menu is shown: each of its items loses "current" (written
// directly) and carries an empty "popup" attribute when it has a sub-menu,
// none otherwise.
void prepare_menu_items(view& v, element* menu);
// After a popup was shown: by keys its first item becomes current, by
// mouse (or without items) the popup element itself.
void mark_opened_popup(view& v, element* popup, bool by_mouse);
// The next (previous) selectable item of the root after `from`, nested
// menus skipped, wrapping round; the first (last) without `from`; null
// when the root has none.
element* step_menu_item(view& v, element* root, element* from, bool forward);
// Shows the sub-menu anchored at the item: prepared, then requested.
void open_submenu(view& v, element* sub, element* item, uint32_t placement);

class menu_ctl : public ctl {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_MENU; }
  element* get_content_root(element* e) override { return e; }
  // Unless the element carries a "disabled" attribute.
  bool is_focusable(const element* e) const override;

  bool on_timer(view& v, element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) override;
  bool on_focus(view& v, element* e, event_focus& evt) override;
  bool on_key(view& v, element* e, event_key& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;

  // Posts 10 to the item (the menu as source; reason 0 when deferred, else
  // 1); true.
  virtual bool notify_current_item(view& v, element* menu, element* item, bool deferred);
  // Chooses the item: without a sub-menu it sends "click" at once and
  // posts the closing of the menus; with a closed sub-menu it opens it.
  // Nothing for a null or disabled item. True.
  virtual bool activate_item(view& v, tool::handle<element> menu, tool::handle<element> item, bool by_mouse);
  virtual uint32_t get_popup_placement(view& v, element* sub) { return PLACE_RIGHT; }

  // Makes the item current (null: none); false when it already was. The
  // old item's open sub-menu closes after the grace period (deferred) or at
  // once; without deferral the new item's sub-menu opens.
  bool set_current_item(view& v, element* menu, element* item, bool deferred);
  bool move_current(view& v, element* menu, bool forward);
  // Gives the focus to the first focusable element inside an item without
  // a sub-menu.
  void focus_item(view& v, element* menu, element* item, bool move_focus);
  void on_menu_leave(view& v, element* menu, bool deferred);
  // Run from the posted-function queue after a choice: closes the item's
  // popup and the chain of menus, then posts 34 to the menu's anchor.
  bool close_after_activation(view& v, element* item, element* menu);
  // From the element upwards, every popup that is a menu closes (its timers
  // killed), up to the first popup that is not a menu.
  static void close_menu_chain(view& v, element* e);
};

class menu_bar_ctl : public ctl {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_MENU_BAR; }
  element* get_content_root(element* e) override { return e; }
  bool is_focusable(const element* e) const override;

  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  bool on_key(view& v, element* e, event_key& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;

  virtual uint32_t get_popup_placement(view& v, element* sub) { return PLACE_BAR_SUBMENU; }
  // Opens the item's sub-menu unless it is open: prepared, taking the
  // keyboard, marked as opened by mouse or keys.
  virtual void show_item_popup(view& v, element* bar, element* item, bool by_mouse);

  // Makes the item current; with `open_popup` the old sub-menu closes and,
  // while the focus is inside the bar, the new item's sub-menu opens after
  // the current event (queued). True.
  bool set_current_item(view& v, element* bar, element* item, bool by_mouse, bool open_popup);
  bool move_current(view& v, element* bar, bool forward);
  bool notify_current_item(view& v, element* bar, element* item, bool by_mouse);
  bool post_item_click(view& v, element* bar, element* item, bool by_mouse);
  // The keyboard's way in (F10, Alt, an item's access key): the bar takes
  // the focus, remembering where it was, and the item (the first without
  // one) becomes current, its sub-menu opened by keys when asked.
  void enter_by_keys(view& v, element* bar, element* item, bool open_popup);
  // The way out (Escape, F10 or Alt again): the open sub-menu closes, no
  // item stays current, and the focus goes back where it was: to the bar
  // when the bar or an element inside it had it.
  void leave(view& v, element* bar);
  // Notes where the focus is as the keys or a press go into the bar: a
  // focus outside is what `leave` gives back; one inside, while no item
  // is current yet, is the bar's own to keep; one inside during a visit
  // changes nothing.
  void note_focus_before(view& v, element* bar);

  // The item that was current when a navigation key was pressed: a mouse
  // move over it is ignored until the mouse moves over another item. Not
  // owned, compared only.
  element* mouse_skip_item = nullptr;
  // The focus the bar took over, to give back when it is left (the bar
  // itself when the focus was already in it).
  tool::weak_handle<element> _focus_before;
  // The bar is worked by keys (entered by F10, Alt or an access key, or
  // moved by its arrows): the highlight is the keyboard's, which the
  // pointer leaving does not take, and a choice leaves the bar.
  bool _by_keys = false;
};

class popup_menu_ctl : public ctl {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_POPUP_MENU; }
  element* get_content_root(element* e) override { return e; }
  bool on_timer(view& v, element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) override;
  bool on_method_call(view& v, element* e, method_params& params) override;
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  bool on_focus(view& v, element* e, event_focus& evt) override;
  // The keyboard's way to open the popup of the focused element: Down,
  // Alt+Down or F4 (Enter and Space click it through its button behavior).
  bool on_key(view& v, element* e, event_key& evt) override;

  // Right before the popup is shown.
  virtual void prepare_popup(view& v, element* e, element* popup);
  // Opens the popup anchored at the element, placed by "align-popup"; not
  // by mouse, the focus goes into it.
  virtual void show_popup_menu(view& v, element* e, bool by_mouse);
  // A child POPUP or MENU, else the element the "menu" attribute selects in
  // the document, else the answer kept from a "popuprequest".
  virtual tool::handle<element> get_popup(view& v, element* e);
  // The first current selectable item of the popup, at any depth.
  virtual element* get_current_popup_item(view& v, element* e);

  // From "popupready" until 400 ms after "popupdismissing": a click does
  // not open the popup.
  bool popup_shown = false;
  // The popup a "popuprequest" handler supplied; asked again at each click.
  tool::handle<element> popup;
};

class popup_selector_ctl : public popup_menu_ctl {
 public:
  tool::string get_behavior_name() const override;
  bool attach(view& v, element* e) override;
  bool is_focusable(const element* e) const override { return true; }
  bool get_intrinsic_width(view& v, element* e, int& out) override;
  // The "value" attribute read as a typed value (empty: undefined).
  bool get_value(view& v, element* e, tool::value& out) override;
  // Takes the value of an item that carries it (no event); false when none
  // does.
  bool set_value(view& v, element* e, const tool::value& val) override;
  void prepare_popup(view& v, element* e, element* popup) override;
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;

  // The first element child when it is a CAPTION.
  static element* get_caption(element* e);
  void update_caption(view& v, element* e);
  void post_input(view& v, element* e, int reason);
};

// Registers "menu-bar", "menu", "popup-menu" and "popup-selector", in that
// order.
void init_menu_behaviors();

}  // namespace html::behavior
