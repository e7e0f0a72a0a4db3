// The script class "Window": the script face of an engine window
// (dvjs::xview). A Window object holds a counted reference to its window's
// weak proxy, never to the window: it outlives the window, and then answers
// "isAlive" false, "close" false, and every member that needs the window
// raises the TypeError "Window was deleted".
//
// A window has one Window object at a time for the scripts of each party
// (xview::script_object, xparty.h), made on first demand with the class
// prototype of the first asking context of that party; loading a new document into the
// window ("load") lets the next document's scripts get a new one, and so
// does any replacement of the document whose context made an object (that
// context closes; the next document's scripts must not call into it).
//
// Registered in every script context, window or not; in a context whose
// document is its window's root document the window's object is made at
// once. The constructor opens a new window (xwindow_create.cpp).
#pragma once

#include <cstdint>

#include "engine/html/resources/html_trust.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/xdomjs/xconv.h"

namespace html {
class view;
}

namespace dvjs {

class xview;

// Window states and window types, as static properties of "Window";
// enumerable 32-bit integer constants.
inline constexpr int window_constant_count = 11;
extern const JSCFunctionListEntry window_constants[window_constant_count];

// The class id, made on the first registration and kept for the process.
extern JSClassID window_class_id;

// Registers "Window" (prototype members, constants, static members) in
// the context.
void register_window_class(JSContext* ctx);

// A script reaches only the windows whose content has no more trust than
// it has itself (xview::content_trust): those whose documents it could have
// made. For it the others do not exist: they are not listed, not given as
// a parent, and a Window object of one it still holds answers as a window
// that is gone.

// The window of a Window object; throws om::type_error "Window was deleted"
// for any other value, for a Window whose window is gone and for one the
// context may not reach.
xview* window_from_js(JSContext* ctx, JSValueConst v);
// The same, answering null instead of throwing.
xview* window_from_js_or_null(JSContext* ctx, JSValueConst v);
// The window's Window object for the context (a new reference): null for
// no window, a view that is no script window or a window beyond the
// context's trust; else the window's object for scripts of the context's
// party (xview::script_object), made on first demand with the context's
// Window prototype; null for a closed context.
JSValue view_to_js(JSContext* ctx, html::view* v);

// Makes the object (of the Window class), made in `realm`, the window's
// Window object for the scripts of that realm's party.
void bind_window_object(JSContext* realm, JSValueConst obj, xview* w);

// Drops the Window object's reference to its window's proxy.
void window_finalizer(JSRuntime* rt, JSValue obj);

// `new Window(params)` (and of a subclass): the new window's Window object.
JSValue window_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv);

// The receiver of the members that need a live window.
struct window_ref {
  xview* v = nullptr;
  xview* operator->() const { return v; }
};
template <> window_ref from_js<window_ref>(JSContext* ctx, JSValueConst v);

}  // namespace dvjs
