// mswin::popup: the native window that shows one element of an owner
// window's document (a menu, a drop-down list, a tooltip, a popup element).
// The element, its document, layout and events stay with the owner view;
// the popup owns only the native window, of the class "N-CORAL-POPUP" (or
// "N-CORAL-POPUP-TRANSPARENT" for a layered one).
//
// The owner window makes popups (window::create_popup_window), keeps them
// in its list of open popup windows and closes them (update_popup_of,
// close_all_popups). The thread's message hook routes mouse input over a
// popup to its owner, in the owner's client coordinates, and a press
// outside every popup of a view closes them all; a double click outside
// closes none. A popup answers accessibility clients itself: WM_GETOBJECT
// with the client id gives a new html::accessible for the popup element,
// and the automation root id (whatever engine option 17 says) a new root
// provider for it; other ids go to the default procedure.
#pragma once

#include <cstdint>

#include "engine/html/view/html_window.h"
#include "engine/tool/tl_handle.h"
#include "platform/window/pl_window.h"

namespace mswin {

class window;

// Popup kinds of the kind word's low byte that change the rules: 2 stays
// on top, 3 survives losing the application's activation and brings its
// owner forward when clicked, 4 is a popup that the filter skips.
constexpr uint16_t POPUP_KIND_TOPMOST = 2, POPUP_KIND_STICKY = 3, POPUP_KIND_DETACHED = 4;
// The timer every popup window runs to notice the foreground moving away.
constexpr uintptr_t POPUP_TIMER_ID = 175;
constexpr UINT POPUP_TIMER_MS = 20;

extern ATOM popup_class_atom, popup_transparent_class_atom;
// Registers both popup classes (true; once) or unregisters them (false).
bool register_popup_classes(bool on);

class popup : public html::popup {
 public:
  explicit popup(uint16_t kind_word);
  ~popup() override;

  static LRESULT window_proc(HWND h, UINT m, WPARAM wp, LPARAM lp);
  HWND handle() const { return reinterpret_cast<HWND>(get_hwnd()); }
  bool set_native_parent(uintptr_t parent) override;

  // --- the native window ------------------------------------------------------------------------
  html::pointi get_window_position() override;
  html::pointi get_client_position() override;
  html::sizei get_client_size() override;
  html::sizei get_window_size() override;
  void invalidate(const html::recti& r) override;
  void update_window() override;
  bool get_visibility_state() override;
  // Shown while the native window is visible, else hidden.
  int get_window_state() override { return get_visibility_state() ? html::WINDOW_SHOWN : html::WINDOW_HIDDEN; }
  bool enable_window(bool on) override;
  bool is_window_enabled() override;
  // The native window went: the owner forgets the popup.
  void on_destroy();
  // Lets the user move the popup by its caption: the system's move loop
  // (WM_SYSCOMMAND with SC_MOVE by the caption) runs with the popup state
  // word at 2, which is 0 again afterwards; true.
  bool start_window_move();
  // The size handler hears the client size the window has now.
  void refresh_size() { on_size(get_client_size()); }
  // Renders the rectangle now (render_window).
  bool render_now(uintptr_t dc, const html::recti& r) { return render_window(dc, r); }
  // 2 while a move by the caption runs, else 0.
  int popup_state = 0;
  // The element's box on the screen when the window was last placed for
  // it: the window follows the element's moves and size changes from there
  // (window::replace_popup), and keeps whatever margin its back end gave
  // it around the element, or the place the user dragged it to.
  html::recti element_box;
  // WM_PAINT: the paint rectangle goes through the window's paint routing
  // (html::iwindow::paint_window).
  virtual void on_paint();
  // Paints the element's background over the area; the back ends draw the
  // element itself. A layered popup renders through render_layered.
  bool render_window(uintptr_t dc, const html::recti& r) override;
  bool render_layered(uintptr_t dc, const html::recti& r) override { return render_window(dc, r); }

  // The kind word of the request (low byte the kind) and the popup mode
  // (3 or more: a clicked popup rises above its siblings).
  uint16_t kind_word = 0;
  int popup_mode = 0;
  uint16_t kind() const { return uint16_t(kind_word & 0xFF); }
  // The owner window (weak: the owner's list holds the popup).
  tool::weak_handle<window> owner;
};

// The foreground window when the last popup was made, and whether a menu
// loop of a popup runs (no popup closes meanwhile).
extern HWND foreground_at_popup_creation;
extern bool in_popup_menu_loop;

}  // namespace mswin
