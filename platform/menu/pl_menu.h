// Native menus: menu records, a top-level window's menu bar and the pop-ups
// its items open, shaped as the engine's menu behaviors call them and drawn
// by this layer over the window layer.
//
// Model. A menu is a record of items in order; an item is a command (an id
// and a caption), a separator, or a pop-up (a caption and the menu it
// opens). A caption may carry a tab: what follows it is shown right-aligned
// (an access key's text). MF_MENUBARBREAK starts a new column in a pop-up
// (with a line between) and a new row in a bar; MF_MENUBREAK does the same
// without the line. Removing an item leaves its pop-up menu alive;
// destroying a menu destroys the pop-up menus of its items.
//
// SetMenu gives a top-level window a bar: a child window in the strip the
// window layer keeps above the client area (platform::set_top_inset), so
// the client area shrinks by the bar's height. A press on a bar item opens
// its pop-up as a popup window (placed by the program, past the window
// manager) and runs the menu loop: the pointer and keyboard are grabbed,
// the mouse moves the highlight and opens submenus, a release on a command
// chooses it; Up and Down move, Right opens a submenu (or the next bar
// item), Left closes one (or goes to the previous bar item), Enter and Space
// choose, Escape closes one level and from the first level ends the loop;
// a press outside every menu ends it. A choice posts WM_COMMAND to the
// window with the item's id in the low word and 0 in the high word (ids
// are 16 bits wide there: callers number their items to fit). Without a
// display the same loop runs on posted messages and ends once the queue is
// empty, since nobody is there to answer.
//
// Handles are checked: an unknown or destroyed menu makes every call fail.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/base/pl_types.h"
#include "platform/window/pl_window.h"

struct HMENU__;
typedef HMENU__* HMENU;

constexpr UINT MF_BYCOMMAND = 0x0000, MF_STRING = 0x0000, MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_CHECKED = 0x0008,
               MF_POPUP = 0x0010, MF_MENUBARBREAK = 0x0020, MF_MENUBREAK = 0x0040, MF_BYPOSITION = 0x0400,
               MF_SEPARATOR = 0x0800;

// An empty menu; the two differ only in where they are shown.
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and the pop-up menus of its items; a window whose bar
// it was loses the bar. FALSE for an unknown menu.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// Inserts an item before the one named by `position` (an index with
// MF_BYPOSITION, else a command id); an index past the end, or an id no
// item has, appends. With MF_POPUP `id` is the menu the item opens (a null
// one makes an item that opens nothing); with MF_SEPARATOR the caption is
// ignored. FALSE for an unknown menu, a pop-up that is not a menu, or a
// menu made to open itself.
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, uintptr_t id, LPCWSTR caption);
BOOL AppendMenuW(HMENU menu, UINT flags, uintptr_t id, LPCWSTR caption);
// Takes the item out (by index with MF_BYPOSITION, else by command id),
// leaving the menu it opens alive. FALSE when there is no such item.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
// -1 for an unknown menu.
int GetMenuItemCount(HMENU menu);
// The item's MF_ flags; 0xFFFFFFFF when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// The command id of the item at the index; 0xFFFFFFFF for a pop-up item
// or no item.
UINT GetMenuItemID(HMENU menu, int index);
// The menu the item at the index opens; null for other items.
HMENU GetSubMenu(HMENU menu, int index);
// Copies the caption (zero-terminated, cut to the capacity) and answers
// its length; with a null buffer only the length. 0 when there is no item.
int GetMenuStringW(HMENU menu, UINT item, WCHAR* out, int capacity, UINT flags);
// Shows the menu as the window's bar (null takes the bar away); a menu is
// one window's bar at a time. FALSE for a child or unknown window, or an
// unknown menu.
BOOL SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
// Lays the bar out and draws it again after its items changed.
BOOL DrawMenuBar(HWND window);

namespace platform {

// The window that shows the window's bar; null without one.
HWND menu_bar_window(HWND window);
// The bar's item rectangle in the bar window's client coordinates; false
// for an index out of range.
bool menu_bar_item_rect(HWND window, int index, RECT* out);
// The pop-up windows open now, outermost first (empty outside the loop).
int open_menu_popups(HWND* out, int capacity);
// An item's rectangle in its pop-up window's client coordinates; false for
// an unknown window or an index out of range.
bool menu_popup_item_rect(HWND popup, int index, RECT* out);

}  // namespace platform
