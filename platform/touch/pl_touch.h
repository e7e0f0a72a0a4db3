// Touch input as pointer messages: the X server's XInput2 touch events
// become WM_POINTERDOWN, WM_POINTERUPDATE and WM_POINTERUP (a touchpad's
// first contact DM_POINTERHITTEST instead of the down message) posted to
// the window under the touch, and GetPointerType answers the input type of
// a pointer id those messages carry.
//
// Pointer ids. The mouse is pointer 1 (type PT_POINTER). Each touch that
// begins takes the smallest id from 2 up that no contact still down holds;
// an id stays answerable after its contact lifted until the id is taken
// again, so a message about a lifted contact can still be asked about.
//
// Messages. wParam's low word is the pointer id, its high word the
// POINTER_MESSAGE_FLAG_ bits (NEW on the first message of a contact,
// INRANGE and INCONTACT while down, FIRSTBUTTON while down, PRIMARY for the
// contact that went down while no other was); lParam is the point in
// screen pixels (x low, y high, signed), rounded from the server's
// fractional position.
//
// Taps. The default procedure (DefWindowProcW) makes the lift of a primary
// touch-screen contact that moved at most 10 pixels from where it landed,
// and that no manipulation took (touch_pointer_taken), a left click at the
// lift's point: WM_MOUSEMOVE, WM_LBUTTONDOWN and WM_LBUTTONUP sent to the
// window in client coordinates. Nothing else of a touch becomes mouse
// input.
//
// Windows get touch events once enable_touch_input has run: it hooks the
// window layer, so every non-popup window (those made before too) selects
// the three touch events of all master devices; without a display, or a server
// without XInput 2.2, it answers false and nothing is selected. A server
// with no touch device (a virtual one) sends nothing; tests hand events to
// translate_touch_event (pl_touch_x.h, which alone needs the X headers),
// the entry the hook itself uses.
//
// Threads: the records are guarded by one lock; events are translated on
// the thread that reads the X connection, and the messages are posted to
// the window's own thread.
#pragma once

#include <cstdint>

#include "platform/base/pl_types.h"

using POINTER_INPUT_TYPE = DWORD;
// The generic pointer (the mouse, here), a touch screen, a touchpad.
constexpr POINTER_INPUT_TYPE PT_POINTER = 1, PT_TOUCH = 2, PT_TOUCHPAD = 5;

constexpr UINT WM_POINTERUPDATE = 0x245, WM_POINTERDOWN = 0x246, WM_POINTERUP = 0x247, DM_POINTERHITTEST = 0x250;
constexpr WORD POINTER_MESSAGE_FLAG_NEW = 0x1, POINTER_MESSAGE_FLAG_INRANGE = 0x2, POINTER_MESSAGE_FLAG_INCONTACT = 0x4,
               POINTER_MESSAGE_FLAG_FIRSTBUTTON = 0x10, POINTER_MESSAGE_FLAG_PRIMARY = 0x2000;
constexpr UINT MOUSE_POINTER_ID = 1;

inline constexpr WORD GET_POINTERID_WPARAM(WPARAM w) { return WORD(w & 0xFFFF); }
inline constexpr WORD POINTER_FLAGS_WPARAM(WPARAM w) { return WORD((w >> 16) & 0xFFFF); }

// The input type of the pointer: TRUE with *type set for the mouse and for
// every id a touch took; FALSE for an unknown id or a null out-pointer.
BOOL GetPointerType(UINT pointer_id, POINTER_INPUT_TYPE* type);

namespace platform {

// Hooks the window layer so that its windows receive touch events (and its
// default procedure makes taps clicks); true when the server offers XInput 2.2 touch (then also on every
// later call).
bool enable_touch_input();

// The kind of touch device behind an event's source id: PT_TOUCHPAD for a
// touch class in dependent mode, PT_TOUCH otherwise (a direct touch screen,
// or a device the server does not describe). The answer is kept per id;
// tests set it for the ids of their synthesized events.
POINTER_INPUT_TYPE touch_device_kind(int source_id);
void set_touch_device_kind(int source_id, POINTER_INPUT_TYPE kind);

// A manipulation took the pointer's contact: its lift is no tap.
void touch_pointer_taken(UINT pointer_id);

// Forgets every touch pointer and kept device kind (tests).
void reset_touch_pointers();

}  // namespace platform
