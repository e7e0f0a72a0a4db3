// html::behavior::sys_menu_ctl and sys_menu_bar_ctl: parts of a document
// shown as native menus. "sys-menu-bar" makes the element's children the
// menu bar of its window; "sys-menu" makes an element a native pop-up menu
// that an item of a bar (or of another sys-menu) opens.
//
// Markup: LI children are items (the caption is the first text found down
// the first children, trimmed; the submenu is the item's first MENU
// child, whose "sys-menu" behavior supplies the native menu), HR children
// are separators, and a SPLITTER makes the next item begin a new column
// (several in a row count as one). An LI whose "type" is "radio" or
// "checkbox" shows a check mark while it is :checked; its "accesskey" is
// shown after a tab as a menu label ("^S" is Ctrl+S).
//
// Building inserts the new items before the old ones and then removes
// every item behind them, so a rebuild leaves exactly the new items and
// the removed items' submenus stay alive. A menu is built on attach and
// rebuilt on every "content-change" of its element; other changes show at
// the next one. Detach keeps the native menu (and a bar on its window).
//
// Command ids. Each build numbers its command items with ids that no other
// live menu item holds (1 to 0xFFFF, the room a menu command has), so items
// never collide however large the document or its element ids grow; a
// rebuild and a detach give their ids back. A choice comes back from the
// window procedure as WM_COMMAND and is posted as a "click" behavior event
// to the item. With more than 0xFFFF items alive the rest get no command.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/tool/tl_array.h"
#include "platform/menu/pl_menu.h"

namespace html::behavior {

class sys_menu_ctl : public ctl {
 public:
  sys_menu_ctl() : ctl(0x100) {}  // behavior events
  ~sys_menu_ctl() override;

  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return html::CTL_MENU; }
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  element* get_content_root(element* e) override { return e; }
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;

  // (Re)fills the native menu from the element's children.
  void rebuild(view& v, element* e);
  // Inserts the native item of one child at the position; true when an
  // item was inserted.
  virtual bool create_item(view& v, element* menu, element* child, int position, bool starts_column);
  // Routes a menu command: a click to the item that holds the id, looked
  // for in this menu and then in its submenus; false for a notification or
  // accelerator (wp above 0xFFFF) and for an id no item holds.
  bool on_command(view& v, element* e, WPARAM wp, LPARAM lp);
  // The first behavior of the element that is a system menu; null when none.
  static sys_menu_ctl* find_on(element* e);

  // The caption of an item element: the trimmed text of its first child
  // node, looked for down first children; empty otherwise.
  static tool::ustring item_caption(element* e);

  HMENU hmenu = nullptr;

 private:
  struct command_item {
    uint16_t id;
    int32_t uid;  // the element's unique id; items are found again by it
  };
  tool::array<command_item> commands;
  void release_commands();
};

class sys_menu_bar_ctl : public sys_menu_ctl {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return html::CTL_MENU_BAR; }
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
};

// Adds the "sys-menu-bar" and "sys-menu" factories to the behavior registry.
void register_sys_menus();

// How many command ids are held by live menu items now.
int sys_menu_commands_in_use();

}  // namespace html::behavior
