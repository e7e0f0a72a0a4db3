// What the window layer's X side shares between its files (not for use
// outside platform/window): the X window of a window and back, the
// ordinary handling of one X event, the drag-and-drop side's first look at
// every event, and the hooks through which the touch area (platform/touch)
// selects and reads the input extension's events.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>

#include "platform/base/pl_types.h"

namespace platform::detail {

// The window whose X window this is; null for another program's.
HWND hwnd_of_x_window(Window x);
// Hands an event to the windows as the loop does (input, exposure,
// configuration, the window manager's requests).
void handle_window_event(XEvent& e);
// The drag-and-drop protocol's events (its client messages and the
// selection requests of a drag this program runs); true when taken.
bool drag_drop_event(XEvent& e);
// The buttons and modifiers of an X event's state as the MK_ word.
WPARAM mk_from_state(unsigned state);
// A window going away: its drop target goes with it.
void forget_drop_target(HWND h);

// The touch area's hooks: a look at every extension event (GenericEvent)
// before the layer's own handling (true when taken), and the X window of
// each window the layer makes that is not a popup, once it exists (setting
// it hands it the windows made so far). Null hooks are skipped.
using generic_event_hook = bool (*)(XEvent& e);
using x_window_made_hook = void (*)(HWND h, Window x);
void set_touch_hooks(generic_event_hook events, x_window_made_hook made);
void notify_x_window_made(HWND h, Window x);
// What the default procedure does with a pointer message (0 without a
// hook).
using pointer_default_hook = LRESULT (*)(HWND h, UINT m, WPARAM wp, LPARAM lp);
void set_pointer_default_hook(pointer_default_hook f);
LRESULT default_pointer_message(HWND h, UINT m, WPARAM wp, LPARAM lp);

// One atom the layer needs and where it is kept.
struct atom_slot {
  Atom* slot;
  const char* name;
};
// Interns every atom of the table in one round trip to the server (the
// atoms are made where missing).
template <size_t N> void intern_atoms(Display* d, const atom_slot (&table)[N]) {
  char* names[N];
  Atom atoms[N] = {};
  for (size_t i = 0; i < N; ++i) names[i] = const_cast<char*>(table[i].name);
  XInternAtoms(d, names, int(N), False, atoms);
  for (size_t i = 0; i < N; ++i) *table[i].slot = atoms[i];
}

}  // namespace platform::detail
