// The desktop accessibility bridge: the application's windows and their
// accessible trees on the desktop's accessibility bus (AT-SPI2 over
// D-Bus), so that screen readers and test tools read and operate them.
//
// The bridge speaks the protocol itself over the message bus library
// (platform/dbus, loaded at first use) and answers every call from the
// tree as it stands, on the UI thread, from its loop's idle step: no copy
// of the tree is built or kept (only what clients were told, to compare
// with, and the last few lists of children until the tree changes), so a
// large document costs nothing until a client walks it, and a walk costs
// one lookup per object.
//
// Start: at the first idle step that has a top-level window. The bus is
// AT_SPI_BUS_ADDRESS when set, else the address the session bus's
// "org.a11y.Bus" gives (asked without waiting; DBUS_SESSION_BUS_ADDRESS
// must name the session bus). With neither variable set nothing is loaded
// and nothing more happens; a bus that refuses or goes away leaves the
// bridge off for the rest of the run. Once connected the application
// embeds itself in the registry, whose desktop becomes its parent.
//
// The bridge is one thread's: the first whose step finds a top-level window
// of its own (each thread's documents are its own to read). Only that
// thread's windows are on the bus; the other threads' steps and notes do
// nothing.
//
// The notes below are what engine windows tell the bridge; each does
// nothing while the bridge is off.
#pragma once

#include <cstdint>

namespace html {
class element;
class event_behavior;
}  // namespace html

namespace mswin {
class window;
}

namespace mswin::atspi {

// Starts the bridge when due, answers what the buses brought and sends
// the events the notes below left.
void step();
// The focus entered an element of the window.
void note_focus(window* w, html::element* e);
// A behavior event is about to be sent in the window.
void note_event(window* w, html::event_behavior& evt);
// The window became active or inactive.
void note_activation(window* w, bool active);
// The element's children, style or visibility changed (a script's edit,
// a state the style follows): it and its ancestors are compared with what
// clients were told at the next step, which tells children-changed,
// state-changed and name changes.
void note_content_changed(window* w, html::element* e);
// A key message (WM_KEYDOWN, WM_KEYUP and their system forms) reached the
// window, before it acts on it: the registry's listeners hear it. True
// when one consumed it: the window then drops the key, and drops_char()
// answers true for the characters it types.
bool note_key(window* w, unsigned message, uintptr_t wparam, intptr_t lparam);
bool drops_char(intptr_t lparam);
// A key or the mouse reached the window: the caret may have moved, and
// the watched text's change and caret are told at once.
void note_input(window* w);
// Something in some window's tree changed (children, a style, visibility):
// lists of children the bridge kept are made again.
void note_tree_changed();
// The structure at `e` may have changed (its children came or went, or
// its display changed): what the bridge keeps of the tables at or above
// it is made again when next asked. A change of anything else (an
// attribute, a state) leaves it.
void note_structure_changed(html::element* e);
// Whether the bridge is connected to a bus (tests and diagnostics).
bool is_connected();

}  // namespace mswin::atspi
