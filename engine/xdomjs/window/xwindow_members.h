// The native members of the script class "Window" beyond its lifecycle
// (xwindow.cpp): events (xwindow_events.cpp), state and frame
// (xwindow_state.cpp), geometry and screens (xwindow_geometry.cpp). Each
// is wrapped by xwrap.h in the class's member tables; a receiver that is
// no live Window raises "Window was deleted".
#pragma once

#include "engine/xdomjs/element/xelement_members.h"
#include "engine/xdomjs/window/xwindow.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xconv.h"

namespace dvjs {

// --- events ---------------------------------------------------------------------------------------
// Name lists are cut at every single space, each piece one subscription.
// "addEventListener" takes a function or an object with "handleEvent" ("%s
// is not an event handler"), "on" only a function ("%s is not a
// function"); "off" removes by handler, else by one name pattern (".ns"
// removes a namespace). All three answer the Window object.
JSValue window_add_event_listener(xcontext& c, window_ref self, tool::ustring names, hvalue handler,
                                  listener_options o);
JSValue window_on(xcontext& c, window_ref self, tool::ustring names, hvalue handler);
JSValue window_off(xcontext& c, window_ref self, hvalue what);
// Behavior events only (false for the others). Posted: queued, true. Else
// sent at once, at most 33 deep per window ("cyclic event"); true when no
// script handled it. A missing event is "Event was deleted".
bool window_dispatch_event(xcontext& c, window_ref self, event_ref evt, bool post);
bool window_post_event(xcontext& c, window_ref self, event_ref evt);
bool window_activate(xcontext& c, window_ref self, bool to_front);
html::element* window_get_events_root(xcontext& c, window_ref self);
void window_set_events_root(xcontext& c, window_ref self, html::element* e);
// Static: a function runs later in the calling window; a behavior event is
// posted to every live window (true), sent to each until one handles it.
bool window_static_post(xcontext& c, hvalue what, optional_bool avoid_duplicates);
bool window_static_send(xcontext& c, event_ref evt, hvalue unused);

// --- modal windows (xwindow_modal.cpp) -------------------------------------------------------
// "modal": a Window object runs modally; an object with a truthy "url" or
// "html" makes a dialog of it (type DIALOG_WINDOW, alignment -5 unless
// given); anything else is shown in the built-in message box
// "dravin:msgbox.htm" as its parameters. The answer is the close value the
// dialog was given (taken out of it), undefined without one; undefined in
// a context without a document; "parent window is closing" on a closing
// window. "doEvent" runs one step of the window's loop ("wait" - also any
// other text -, "noWait", "untilQuit", "untilMouseUp", "I/O"); false when
// the mouse step ended by Escape or a lost capture.
JSValue window_modal(xcontext& c, window_ref self, hvalue what);
bool window_do_event(xcontext& c, window_ref self, tool::string mode);

// --- file dialogs (xwindow_dialogs.cpp) --------------------------------------------------------
// "selectFile" (options filter "All Files (*.*)|*.*", extension "html",
// path (a path or file/home URL), mode "open" / "save" / "open-multiple",
// caption "Select file:", multiple): the chosen file's URL, an array of
// URLs for several, null when cancelled or for an empty filter.
// "selectFolder" (caption "Select folder:", path): the folder's URL, ""
// when cancelled.
JSValue window_select_file(xcontext& c, window_ref self, hvalue options);
JSValue window_select_folder(xcontext& c, window_ref self, hvalue options);

// --- hot keys, focus, drags (xwindow_interaction.cpp) ---------------------------------------------
// "addHotKeyHandler(combination, handler)": names joined by "+", the last a
// key name (case ignored), the others modifiers ("Control"/"Ctrl" 1,
// "Shift" 2, "Alt" 4, "Command"/"Cmd" 16, "AltGr" 36, "Shortcut" 1);
// answers the binding's id (1, 2, ... per window, a refused one using one
// up). Errors: "callback function", "key name not recognized", "modifier
// name not recognized", "hotkey rejected". A handler that answers false or
// throws drops its binding and frees the key. "removeHotKeyHandler(id)":
// false for an unknown id. "focus" reads and moves the focus;
// "focusable(direction, from)" ("next", "prior", "first", "last", else
// "unknown command"). "performDrag(data, mode, image, x, y)" drags the data
// set shown as an Element's rendering or an Image (x, y its hot spot):
// "copy", "move" or null (also, with nothing dragged, for a data set that
// names files from a document the engine does not trust). Static "elementAt(x, y)": the element under the
// point of the calling window, popups first. "xcall(name, ...)" offers a
// named call with the further arguments to the window's native handlers
// (the host's): the first that takes it gives the result; none: the
// TypeError "unknown name '%s'".
int window_add_hotkey_handler(xcontext& c, window_ref self, tool::string combination, hvalue handler);
bool window_remove_hotkey_handler(xcontext& c, window_ref self, int64_t id);
html::element* window_get_focus(xcontext& c, window_ref self);
void window_set_focus(xcontext& c, window_ref self, html::element* e);
html::element* window_focusable(xcontext& c, window_ref self, tool::string direction, html::element* from);
JSValue window_perform_drag(xcontext& c, window_ref self, hvalue data, tool::string mode, hvalue image, int x, int y);
html::element* window_element_at(xcontext& c, int x, int y);
tool::value window_xcall(xcontext& c, window_ref self, tool::string name, tool::array<tool::value> args);

// --- media variables (xwindow_media.cpp) -------------------------------------------------------
// "mediaVar(name)" reads a variable (a name read before it is set is listed
// from then on with an empty value); "mediaVar(name, value)" writes it and
// resolves the document's styles again. "mediaVars()" gives them all as an
// object in the order they were first named; "mediaVars(object)" merges
// the object's entries (other values add none). "update" paints the
// window's pending changes now; true.
JSValue window_media_var(xcontext& c, window_ref self, tool::string name, hvalue value);
JSValue window_media_vars(xcontext& c, window_ref self, hvalue values);
tool::ustring window_graphics_backend(xcontext& c, window_ref self);
bool window_supports_webgl(xcontext& c, window_ref self);
bool window_update(xcontext& c, window_ref self);

// --- state and frame --------------------------------------------------------------------------------
int window_get_state(xcontext& c, window_ref self);
void window_set_state(xcontext& c, window_ref self, hvalue state);
tool::string window_get_frame_type(xcontext& c, window_ref self);
void window_set_frame_type(xcontext& c, window_ref self, tool::string name);
tool::ustring window_get_blur_behind(xcontext& c, window_ref self);
void window_set_blur_behind(xcontext& c, window_ref self, tool::ustring names);
tool::ustring window_get_caption(xcontext& c, window_ref self);
void window_set_caption(xcontext& c, window_ref self, tool::ustring text);
JSValue window_get_icon(xcontext& c, window_ref self);
void window_set_icon(xcontext& c, window_ref self, hvalue icon);
JSValue window_get_min_size(xcontext& c, window_ref self);
void window_set_min_size(xcontext& c, window_ref self, hvalue size);
JSValue window_get_max_size(xcontext& c, window_ref self);
void window_set_max_size(xcontext& c, window_ref self, hvalue size);
JSValue window_get_aspect_ratio(xcontext& c, window_ref self);
void window_set_aspect_ratio(xcontext& c, window_ref self, hvalue ratio);
bool window_get_resizable(xcontext& c, window_ref self);
void window_set_resizable(xcontext& c, window_ref self, bool on);
bool window_get_minimizable(xcontext& c, window_ref self);
void window_set_minimizable(xcontext& c, window_ref self, bool on);
bool window_get_maximizable(xcontext& c, window_ref self);
void window_set_maximizable(xcontext& c, window_ref self, bool on);
bool window_get_topmost(xcontext& c, window_ref self);
void window_set_topmost(xcontext& c, window_ref self, bool on);
bool window_get_enabled(xcontext& c, window_ref self);
void window_set_enabled(xcontext& c, window_ref self, bool on);
bool window_is_active(xcontext& c, window_ref self);
JSValue window_is_on_active_space(xcontext& c, window_ref self);
bool window_get_animations(xcontext& c, window_ref self);
void window_set_animations(xcontext& c, window_ref self, bool on);
JSValue window_tray_icon(xcontext& c, window_ref self, hvalue request);
bool window_request_attention(xcontext& c, window_ref self, tool::string kind);

// --- geometry and screens ----------------------------------------------------------------------------
JSValue window_box(xcontext& c, window_ref self, tool::string form, tool::string part, tool::string space,
                   optional_bool device_pixels);
JSValue window_screen_box(xcontext& c, window_ref self, tool::string what, tool::string form,
                          optional_bool device_pixels);
int window_screen(xcontext& c, window_ref self);
bool window_move(xcontext& c, window_ref self, hvalue x, hvalue y, optional_int width, optional_int height,
                 bool client);
bool window_move_to(xcontext& c, window_ref self, hvalue monitor, hvalue x, hvalue y, tool::float_v width,
                    tool::float_v height, bool client);
JSValue window_static_screen_box(xcontext& c, optional_int monitor, tool::string what, tool::string form,
                                 optional_bool device_pixels);
int window_screens(xcontext& c, JSValueConst self);

}  // namespace dvjs
