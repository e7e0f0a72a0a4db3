// dvjs::xview: the script-enabled view, between html::view and the
// platform windows of the back ends. It owns the window-level events that
// scripts observe on their window and the script values a window carries.
//
// Window events are behavior events made from a name ("size", "move",
// "activate", "statechange", "replacementstart", "replacementend",
// "mediachange", "spacechange", "resolutionchange"). None names a target:
// they reach the view's own event handler, through which the script window
// subscribes. "size" and "move" are sent at once (every step of a resize is
// seen); the others are posted with replacement, so a burst of changes
// leaves one waiting event of each name, carrying the last change.
//
// The platform window calls these operations from its messages; each first
// does the view's own part of the change, then tells the scripts.
#pragma once

#include <cstdint>

#include "engine/html/resources/html_trust.h"
#include "engine/html/style/html_style_parts.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_value.h"
#include "engine/xdomjs/xjs_handles.h"

namespace html {
class style;
}

namespace dvjs {

class xcontext;
class context;

// The value a name reaches from the global object, one property read per
// dotted part ("App.Widgets.Slider"); undefined when the name is no such
// path or a part is missing. Names are never run as code. A getter that
// throws leaves its exception pending (exec_exception).
hvalue global_path(xcontext& c, const tool::string& name);

class xview : public html::view {
 public:
  xview();
  ~xview() override;

  // --- window events ------------------------------------------------------------------------
  // Sends "size" (the view calls it once a new client size is stored).
  void on_size_changed() override;
  // The window moved: open popups follow, then "move" is sent.
  virtual void on_move();
  // The platform's show state changed: the document's "window-state"
  // attribute names the state ("shown", "minimized", "maximized",
  // "full-screen", else "hidden"), then "statechange" is posted.
  void on_window_state_changed() override;
  // Activation: reason 0 deactivated, 1 activated, 2 activated by a click.
  // The root's "owns-focus" state follows; posts "activate" with the
  // reason. Answers whether the root's state could be changed.
  virtual bool on_activate(int reason);
  // A move or size loop of the platform window begins or ends: the hover
  // re-check waits meanwhile; posts "replacementstart" / "replacementend".
  virtual void on_replacement_start();
  virtual void on_replacement_end();
  // The media values may have changed: the view's update (the document
  // hears "mediachange"), then the window hears it too (posted).
  bool update_media() override;
  // The current virtual desktop changed: media again, then "spacechange".
  void on_space_change() override;
  // The window's resolution changed to `dpi` (pixels per inch): stored,
  // the document re-resolves its styles, then "resolutionchange".
  virtual void on_resolution_change(int dpi);

  // --- events and scripts (xview_events.cpp) -------------------------------------------------
  // The window-level script handler of every event. Without an element the
  // window's own subscriptions take it (dispatch_to_window). With one, the
  // event is the element's: a "content-change" only when the element's
  // script object asked for it; the element's script handlers (listeners,
  // "on..." property, class methods) get it. False without a document or script context.
  bool handle_script_event(html::element* e, html::event& evt);
  bool fire_script_event(html::element* e, html::event& evt) override { return e && handle_script_event(e, evt); }
  // Offers an event to the window's subscriptions (view::global_handlers:
  // the Window object's "addEventListener" and "on", the documents'
  // "onGlobalEvent"), newest first, then, when none handled it, to the
  // "on ..." methods of the Window object's class. Answers whether a
  // script handled it. The close notice (194: "close", "unload") reaches
  // them only for the window's own document while the window itself
  // closes: the window's "close" is its end, never a navigation's or a
  // frame's.
  bool dispatch_to_window(html::event& evt);
  // The element hooks ask the scripts first; the element's behaviors get
  // what they decline. A disabled element gets no commands, focus, keys,
  // mouse or scrolling at all.
  bool element_on_gesture(html::element* e, html::event_gesture& evt) override;
  bool element_on_exchange(html::element* e, html::event_exchange& evt) override;
  bool element_on_command(html::element* e, html::event_command& evt) override;
  bool element_on_behavior_event(html::element* e, html::event_behavior& evt) override;
  bool element_on_scroll(html::element* e, html::event_scroll& evt) override;
  bool element_on_focus(html::element* e, html::event_focus& evt) override;
  bool element_on_key(html::element* e, html::event_key& evt) override;
  bool element_on_mouse(html::element* e, html::event_mouse& evt) override;
  // The view's own handler part: offered each event before it sinks and
  // after it bubbled; the window's subscriptions take it.
  bool on_behavior_event(html::view& v, html::element* e, html::event_behavior& evt) override;
  bool on_command(html::view& v, html::element* e, html::event_command& evt) override;
  bool on_key(html::view& v, html::element* e, html::event_key& evt) override;
  bool on_mouse(html::view& v, html::element* e, html::event_mouse& evt) override;
  bool on_exchange(html::view& v, html::element* e, html::event_exchange& evt) override;
  using html::view::on_key;
  using html::view::on_mouse;
  // "on" added a window subscription (`name`: its custom event name, empty
  // for a registered one); a platform window starts watching what some
  // names stand for ("spacechange").
  virtual void note_subscribed_name(const tool::ustring& name) {}
  // A queued event that holds a script function (a held value) calls it,
  // while its target's document runs scripts, in the function's own realm
  // with that realm's object of the target as `this` (xparty.h), and goes
  // no further; an exception is reported there. Any other queued event, one holding a function whose target
  // is in no document that runs scripts included, is sent as the view
  // sends it.
  void deliver_posted_event(tool::handle<html::event_behavior> evt) override;

  // --- element script classes and aspects (xview_classes.cpp) ---------------------------------
  // A restyled element of a document that binds classes: the class its
  // style names ("prototype") is bound or changed, and the aspects it names
  // ("aspect") are attached or detached. Not while the window closes.
  void notify_style_changed(html::element* e, html::style* was) override;
  void on_style_change(html::element* e, html::style* was);
  // Another class than before: the old one is unmounted and the object
  // gets the plain Element (Document) prototype back. Then, unless the
  // name is empty or "none" or the object already is one of the class
  // (its constructor has the name, or is the class found), the class is
  // found (a global path, else the module's export), constructed without
  // arguments, made the element's script object, the element refreshed and
  // mounted. Failures are reported and bind nothing.
  void apply_script_class(html::element* e, const tool::string& now, const tool::string& was);
  // Attaches each aspect of the list that is not applied yet (the same
  // name, module and parameters are applied once), then detaches, last
  // first, the applied ones the list no longer names.
  void apply_aspects(html::element* e, html::handler_list* list);
  // Finds the aspect and calls it with the element's object as `this` and
  // its parameters; it counts as applied once found.
  void attach_aspect(context& c, html::element* e, const html::handler_list::item& it);
  // Whether the applied aspect goes: not while the list names it; else its
  // "detached" function is called (true), or that property's truth, or
  // true for an aspect no longer found. A failure keeps it.
  bool detach_aspect(html::handler_list* list, context& c, html::element* e, const html::handler_list::item& it);
  // The element's hook flags from the methods its script object has:
  // painting layers, "onsizechange", "onsizechanging",
  // "onvisibilitychange", "oncontentchange" (either spelling).
  void scan_script_methods(xcontext& c, html::element* e);
  // "componentDidMount" (true after a class was bound; a value there that
  // is no function fails as a call and is reported), then the scan.
  void mount_element(context& c, html::element* e, bool bound);
  // The element's window subscriptions go, "componentWillUnmount", the scan.
  void unmount_element(context& c, html::element* e);
  // An element that leaves its document unmounts with its subtree, once
  // each; back in a document, its next style resolution mounts it again
  // ("componentDidMount" with false).
  void notify_element_detached(html::element* e) override;
  void on_element_release(context& c, html::element* e);
  // The element notifications scripts asked for: visibility (event 17,
  // reason: visible), size (event 33) and the size about to change
  // ("onsizechanging" with 0 for the width or 1 for the height and the
  // size in DIPs; not re-entered from inside).
  void notify_visibility_changed(html::element* e, bool visible) override;
  bool has_size_subscribers(html::element* e) override;
  void notify_size(html::element* e) override;
  void on_dimension_change(html::element* e, bool is_width, int value) override;

  // --- painting (xview_painting.cpp) -------------------------------------------------------------
  // The element's script hook of that layer ("paintBackground", ...) with
  // a Graphics object over the graphics painted (dvjs::call_paint_hook);
  // false without a document that runs scripts or a script object.
  bool paint_background_hook(gool::graphics* gx, html::element* e, gool::geom::point_t<int> at) override;
  bool paint_content_hook(gool::graphics* gx, html::element* e, gool::geom::point_t<int> at) override;
  bool paint_foreground_hook(gool::graphics* gx, html::element* e, gool::geom::point_t<int> at) override;
  bool paint_outline_hook(gool::graphics* gx, html::element* e, gool::geom::point_t<int> at) override;
  // "graphics" is the canvas behavior (xcanvas.h); other names go to the
  // view's own lookup.
  tool::handle<html::ctl> create_ext_behavior(html::element* e, tool::slice<char> name) override;

  // --- the host's calls (xview_calls.cpp) ------------------------------------------------------
  // A global variable of the document's scripts (undefined when absent);
  // false without a document that runs scripts.
  bool get_global_variable(const tool::string& name, tool::value& out);
  // Sets it; without a document the value waits among the runtime's
  // globals for the documents to come. True.
  bool set_global_variable(const tool::string& name, const tool::value& v);
  // Calls a script function for the element: with `method` the element
  // object's method of that name (this: the element), else the global
  // function the name reaches (this: the global object). False without an
  // element, a running document or a function, and when the call threw
  // (reported); else true with the result.
  bool call_script_function(html::element* e, const tool::string& name, int argc, const tool::value* argv,
                            tool::value& out, bool method);
  // A pressed hot key calls its binding's script handler in the document
  // (this: null, no arguments); the binding goes when it answers exactly
  // false, throws (reported), or there is no document.
  bool on_hotkey(hotkey* k) override;

  // --- documents and their scripts (xview_documents.cpp) --------------------------------------
  // A document made for the window gets its script context and, in debug
  // mode, the debug peer; then the process-wide init script runs in it as
  // the module "dravin:init" (an empty text runs nothing), then the view's
  // own notification.
  void notify_document_created(html::document* d) override;
  // The view's own notification, then, when the document runs scripts, its
  // script elements in document order ("script" without a type, of type
  // "text/javascript" or "module"); when the view's stop flag is up after
  // an element, nothing more happens. Then the classes and aspects the
  // styles name are bound (bind_script_classes), the document's scripts-done
  // marker becomes 1, and a function under "ready" of the document's script
  // object is called with the document object as `this` (anything else is
  // left alone). Script failures are reported and go no further.
  void notify_document_ready(html::document* d, bool loaded) override;
  // After the script elements: every element whose style names a class
  // or aspects is bound as a restyle would bind it.
  void bind_script_classes(html::document* d);
  // A trusted document in debug mode runs the built-in debug peer
  // ("dravin:debug-peer.js", skipped silently when there is none), then the
  // peer hears of the document's own request, and its script context
  // compiles for debugging from then on. Other documents run no peer.
  void load_debug_peer(html::document* d);
  // The view's handling first; then the request goes to the resource
  // arrival handler of the requesting document's context ("@debug").
  bool handle_request(html::request* rq) override;
  // Calls the context's resource arrival handler, when one is set, with a
  // "Response" over the request; what it throws is reported and the
  // request goes on as usual.
  void report_request(html::request* rq);
  // A document that another replaces lets go of its window subscriptions
  // and of its script context (the context and the document hold each
  // other), as a closing window's does.
  void set_doc(html::document* d) override;
  // Drops the window subscriptions whose handlers the document's scripts
  // made: they would outlive the context they run in.
  void forget_subscriptions_of(html::document* d);
  // Evaluates the text in the document's script context under the file
  // name, as a module or global code; an exception is reported.
  void eval_in_document(html::document* d, tool::slice<char> text, tool::slice<char> file, bool module);
  // Replaces the process-wide init script (UTF-8; empty for none).
  static void set_init_script(const char* text);
  // Builds the window's document from a virtual node instead of markup: a
  // new document under the URL of the parent window's document ("about:
  // blank" without one), in the parent's debug mode (without a parent,
  // this window's), becomes the window's document; it gets its script
  // context and the init script (notify_document_created), the reactor
  // renders the node into its root element in that context, then its
  // script elements, classes and "ready" run (notify_document_ready). A
  // render that throws is reported in the document's context, and what was
  // built before stays. True once the document is the window's. The
  // document has the trust of its URL and of the maker, the lower, and the
  // maker's origin (`maker_origin`).
  bool load_vnode_document(const hvalue& node, html::view* parent, html::trust maker, html::origin_id maker_origin);
  // Loads the window's document from a request through the window's own
  // loading: at once when the loading slot answers it (true when a
  // document was loaded); an answer that comes later (a remote URL, data
  // the host supplies later) loads it when it is delivered.
  bool load_document_by_request(html::request* rq);

  // --- the tree's requests, through the view's update queue ---------------------------------------
  void add_to_update(html::element* e, html::update_kind kind) override { updates.add_to_update(this, e, kind); }
  void request_update(html::element* e, html::update_kind kind) override { updates.enqueue(this, e, kind); }
  void add_children_change(html::element* e) override { updates.add_children_change(this, e); }
  bool absorb_change(html::element* e, uint32_t mask) override { return updates.absorb_change(e, mask); }
  html::element* popup_owner_of(html::element* popup) override { return nullptr; }
  tool::resource* script_host() override { return nullptr; }

  // --- the scripts' view of requests --------------------------------------------------------
  // The element's (without one, this window's) "onrequest" hears of a
  // request it makes, its "onrequestresponse" of the response handed to it
  // (xrequest.h).
  void script_on_request(html::element* e, html::request* rq) override;
  void script_on_request_response(html::element* e, html::request* rq) override;
  html::update_queue* get_update_queue() override { return &updates; }
  // An element with a script object has the value of its "value"
  // property: the class it is an instance of decides what that is, the
  // plain Element asks its behaviors. Getting answers whether the value is
  // defined; a script error is reported and answers false. Without a
  // script object, and for a value that holds a signal, the behaviors'
  // rule below applies.
  bool get_element_value(html::element* e, tool::value& out, uint32_t flags) override;
  bool set_element_value(html::element* e, const tool::value& v, uint32_t flags) override;
  // The behaviors' rule (html::view's own). A value that holds a signal
  // (an element bound to the signal hears of its change) is offered as the
  // signal's current value, read in the script context of the element's
  // document.
  bool get_behavior_value(html::element* e, tool::value& out, uint32_t flags);
  bool set_behavior_value(html::element* e, const tool::value& v, uint32_t flags);

  // The value a script gave when it closed the window (undefined until
  // then); a modal run answers it.
  tool::value close_value;
  // A close request stopped a script of the window (xwatchdog.h): the
  // window closes without asking its document.
  bool close_forced = false;
  // The window's Window objects (xwindow.h), one for the scripts of each
  // party (xparty.h), made by `new Window` or for the first script of that
  // party that asked, in a realm of that party: an object never reaches a
  // script of another party (through its prototypes it would hand over its
  // realm's Function constructor, or run a more trusted script's calls with
  // less trust). The "parameters" value the window was created with, and
  // the party of the script that gave it. All are let go when the window
  // closes.
  struct window_object {
    html::origin_id party = html::no_origin;
    hvalue object;
    // The engine context it was made in; compared only (the object's
    // members keep that context alive as long as it is held).
    JSContext* realm = nullptr;
  };
  tool::array<window_object> script_objects;
  // The party's object; undefined while it has none.
  JSValueConst script_object(html::origin_id party) const {
    for (const window_object& o : script_objects)
      if (o.party == party) return o.object;
    return JS_UNDEFINED;
  }
  void set_script_object(html::origin_id party, JSValueConst obj, JSContext* realm);
  bool has_script_object() const { return script_objects.size() > 0; }
  void clear_script_objects() { script_objects.clear(); }
  // Lets go of the Window objects made in `realm`, a context that closes:
  // the next document's scripts must not call into it.
  void forget_script_objects_of(JSContext* realm) {
    for (int i = script_objects.size() - 1; i >= 0; --i)
      if (script_objects[i].realm == realm) script_objects.remove(i);
  }
  hvalue parameters;
  html::origin_id parameters_party = html::application_party;
  // The trust of whoever made the window: the script's that opened it, the
  // application's for the windows the host makes. It stands for the
  // window's content while the window shows no document.
  html::trust maker_trust = html::trust::trusted;
  // The trust of what the window shows: its document's, else its maker's.
  // A script of less trust does not reach the window at all: Window
  // objects of it are not given out and answer as a window that is gone.
  html::trust content_trust();
  // The window's final clean-up lets go of the thread's script runtime:
  // while other windows use it one collection runs, after the last one
  // the runtime's globals and pending jobs go. Once per window.
  void leave_runtime();

  // --- script-made windows (xwindow_create.cpp) ---------------------------------------------
  // Opens a window for `new Window(params)`: reads the parameter object into
  // a creation record (type `type`, parent `parent` or the object's
  // "parent" or, for placement only, the calling script's window), asks the
  // application for the window, gives it `script` as its Window object and
  // the "parameters" value, loads its document from the "html" text, the
  // virtual node given as "html" (load_vnode_document) or the URL, and
  // shows it in the requested state. Null when no window was made.
  // Throws om::type_error for parameters that cannot be read.
  static tool::handle<html::view> create_window(xcontext& c, JSValueConst params, JSValueConst script,
                                                html::view* parent, int type);

 protected:
  bool runtime_user = false;
  // Builds the named window event (no target, no data) and sends or posts
  // it; `reason` goes into the event's reason field.
  bool send_window_event(tool::slice<char16_t> name, int reason = 0);
  bool post_window_event(tool::slice<char16_t> name, int reason = 0);

  html::update_queue updates;
};

}  // namespace dvjs
