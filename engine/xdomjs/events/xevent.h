// The script classes Event and CustomEvent (one constructor under two
// names) over `html::event_proxy`, and the delivery of engine events to the
// script handlers of an event target.
//
// An Event object owns one reference to its proxy; several objects may
// share a proxy. Every member applied to something that is not an Event
// object raises TypeError "Event was deleted", and so does every getter
// (and the setters of key, char, deltaX and deltaY) of a proxy that has no
// event left. Positions are in the logical units of the context's view
// (DIPs when the view measures in them, device pixels otherwise); screen
// positions are device pixels. A context without a view answers positions
// in device pixels with the screen origin at (0, 0).
#pragma once

#include "engine/html/events/html_events.h"
#include "engine/xdomjs/xcontext.h"

namespace html {
class event_target;
class event_handler_list;
}  // namespace html

namespace dvjs {

class xview;

// Registers Event and CustomEvent (the same function) in the context, with
// the static member Event.keyState, and installs the script delivery of
// html::event_target.
void init_event_class(JSContext* ctx);

// A new Event object over a new proxy made for the live engine event.
JSValue new_event_object(JSContext* ctx, html::event* e);
// A new Event object over an existing proxy (one more reference to it).
JSValue wrap_event_proxy(JSContext* ctx, html::event_proxy* p);

// The proxy of an Event object; anything else throws om::type_error "Event
// was deleted".
template <> html::event_proxy* from_js<html::event_proxy*>(JSContext* ctx, JSValueConst v);

// Calls a script function for native code with an Event object for the
// event (and the element's script object when given) as arguments. Pending
// jobs are scheduled; a call that threw throws exec_exception with the
// exception still pending.
hvalue call_with_event(xcontext& c, JSValueConst fn, JSValueConst self, html::event* e, html::element* el = nullptr);

// Offers the event to the target's listeners (most recent first, every one
// of them), then to the "on" property of its owner's script object, then to
// the handler methods of the owner's script class ("on click", "on click at
// button.ok"). Answers whether a script handled the event: a handler that
// answered exactly true, or marked the event through its Event object.
// Once listeners and failing ones (reported) leave the list. A handler of
// another party's realm than `c`'s runs in its own realm, with its own
// objects of the element and the event (xparty.h). An event addressed to
// the context's document goes on, unhandled, to the global object's "on"
// property (the window's: window.onload), and the document's load then to
// the body's "onload", as pages write it.
bool dispatch_to_scripts(xcontext& c, html::event_target* t, html::event& e);

// The same walk for a window: its subscriptions (newest first; an event
// already handled matches none, and `this` is the subscription's element or
// else the Window object), then, when none handled it, the "on ..."
// methods of the Window object's class. `view` is the window, whose object
// a handler of another realm gets as its own.
bool dispatch_to_window_scripts(xcontext& c, html::event_handler_list* list, JSValueConst window_object, html::event& e,
                                xview* view);

}  // namespace dvjs
