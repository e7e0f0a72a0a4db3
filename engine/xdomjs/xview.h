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

#include "engine/html/html_event_target.h"
#include "engine/html/html_update_queue.h"
#include "engine/html/html_view.h"
#include "engine/tool/tl_value.h"
#include "engine/xdomjs/xjs_handles.h"

namespace dvjs {

class xcontext;

class xview : public html::view, public html::event_target {
 public:
  xview();
  ~xview() override;

  // --- the script window's subscriptions ---------------------------------------------------------
  // The window is an event target of its own: the script Window's handlers
  // live in its handler list (html::event_target::handlers), in the script
  // context of the window's document. The window's script object is its
  // expando.
  bool get_expando(html::script_context* ctx, html::script_value& out) override;
  // Offers an element event to the window's handlers before the element's
  // behaviors get it: once per phase of each event (the first element the
  // phase reaches), in the script context of the element's document. True
  // when a handler handled it: the behaviors then do not get it.
  bool handle_window_event(html::element* e, html::event& evt);
  bool element_on_gesture(html::element* e, html::event_gesture& evt) override;
  bool element_on_exchange(html::element* e, html::event_exchange& evt) override;
  bool element_on_command(html::element* e, html::event_command& evt) override;
  bool element_on_behavior_event(html::element* e, html::event_behavior& evt) override;
  bool element_on_scroll(html::element* e, html::event_scroll& evt) override;
  bool element_on_focus(html::element* e, html::event_focus& evt) override;
  bool element_on_key(html::element* e, html::event_key& evt) override;
  bool element_on_mouse(html::element* e, html::event_mouse& evt) override;
  // The view's own handler: the window events (which name no target) go to
  // the window's handlers; whether one handled it.
  bool on_behavior_event(html::view& v, html::element* e, html::event_behavior& evt) override;
  // A posted event that holds a script function calls it, in the script
  // context of its target's document, when the target still belongs to one
  // (an exception is reported and goes no further); any other is sent as
  // the view sends it.
  void deliver_posted_event(tool::handle<html::event_behavior> evt) override;

  // --- component life cycle (xview_components.cpp) -------------------------------------------
  // An element with a script object leaves its document: its window-level
  // subscriptions (made with onGlobalEvent) go, then its script object's
  // "componentWillUnmount" is called with the object as `this`. A thrown
  // exception is reported and stops nothing.
  virtual void call_component_will_unmount(xcontext& c, html::element* e);
  // An element's script component was attached: "componentDidMount" is
  // called with the object as `this` and the flag as its one argument.
  virtual void call_component_did_mount(xcontext& c, html::element* e, bool flag);

  // --- window events ------------------------------------------------------------------------
  // Stores the new client size, then on_size_changed.
  void on_size(html::sizei sz) override;
  // Sends "size".
  virtual void on_size_changed();
  // The window moved: open popups follow, then "move" is sent.
  virtual void on_move();
  // The platform's show state changed: posts "statechange".
  virtual void on_window_state_changed();
  // Activation: reason 0 deactivated, 1 activated, 2 activated by a click.
  // The root's "owns-focus" state follows; posts "activate" with the
  // reason. Answers whether the root's state could be changed.
  virtual bool on_activate(int reason);
  // A move or size loop of the platform window begins or ends: the hover
  // re-check waits meanwhile; posts "replacementstart" / "replacementend".
  virtual void on_replacement_start();
  virtual void on_replacement_end();
  // The media values may have changed: the document hears "mediachange"
  // and so does the window (posted). Answers whether a document took it.
  virtual bool update_media();
  // The current virtual desktop changed: media again, then "spacechange".
  virtual void on_space_change();
  // The window's resolution changed to `dpi` (pixels per inch): stored,
  // the document re-resolves its styles, then "resolutionchange".
  virtual void on_resolution_change(int dpi);

  // --- documents and their scripts (xview_documents.cpp) --------------------------------------
  // A document made for the window gets its script context, then the
  // process-wide init script runs in it as the module "dravin:init" (an
  // empty text runs nothing), then the view's own notification.
  void notify_document_created(html::document* d) override;
  // The view's own notification, then, when the document runs scripts, its
  // script elements in document order ("script" without a type, of type
  // "text/javascript" or "module"); when the view's stop flag is up after
  // an element, nothing more happens. Then the document's scripts-done
  // marker becomes 1, and a function under "ready" of the document's script
  // object is called with the document object as `this` (anything else is
  // left alone). Script failures are reported and go no further.
  void notify_document_ready(html::document* d, bool loaded) override;
  // A document that another replaces lets go of its script context (the
  // context and the document hold each other), as a closing window's does;
  // the window's script handlers, functions of that context, go first.
  void set_doc(html::document* d) override;
  // Evaluates the text in the document's script context under the file
  // name, as a module or global code; an exception is reported.
  void eval_in_document(html::document* d, tool::slice<char> text, tool::slice<char> file, bool module);
  // Replaces the process-wide init script (UTF-8; empty for none).
  static void set_init_script(const char* text);

  // --- the tree's requests, through the view's update queue ---------------------------------------
  void add_to_update(html::element* e, int kind) override { updates.add_to_update(this, e, kind); }
  void request_update(html::element* e, int kind) override { updates.enqueue(this, e, kind); }
  bool absorb_change(html::element* e, uint32_t mask) override { return updates.absorb_change(e, mask); }
  html::element* popup_owner_of(html::element* popup) override { return nullptr; }
  tool::resource* script_host() override { return nullptr; }
  void refresh_area(html::element* e, const html::recti& area) override;

  // --- the scripts' view of requests --------------------------------------------------------
  // The element's (without one, this window's) "onrequest" hears of a
  // request it makes, its "onrequestresponse" of the response handed to it
  // (xrequest.h).
  void script_on_request(html::element* e, html::request* rq) override;
  void script_on_request_response(html::element* e, html::request* rq) override;
  html::update_queue* get_update_queue() override { return &updates; }
  // A value that holds a signal (an element bound to the signal hears of
  // its change) is offered as the signal's current value, read in the
  // script context of the element's document.
  bool set_element_value(html::element* e, const tool::value& v, uint32_t flags) override;

  // The value a script gave when it closed the window (undefined until
  // then); a modal run answers it.
  tool::value close_value;
  // The window's Window object (xwindow.h) and the "parameters" value it
  // was created with; both are let go when the window closes.
  hvalue script_object;
  hvalue parameters;

  // --- script-made windows (xwindow_create.cpp) ---------------------------------------------
  // Opens a window for `new Window(params)`: reads the parameter object into
  // a creation record (type `type`, parent `parent` or the object's
  // "parent" or, for placement only, the calling script's window), asks the
  // application for the window, gives it `script` as its Window object and
  // the "parameters" value, loads its document from the "html" text or the
  // URL and shows it in the requested state. Null when no window was made.
  // Throws om::type_error for parameters that cannot be read.
  static tool::handle<html::view> create_window(xcontext& c, JSValueConst params, JSValueConst script,
                                               html::view* parent, int type);

 protected:
  // Builds the named window event (no target, no data) and sends or posts
  // it; `reason` goes into the event's reason field.
  bool send_window_event(tool::slice<char16_t> name, int reason = 0);
  bool post_window_event(tool::slice<char16_t> name, int reason = 0);

  html::update_queue updates;
};

} // namespace dvjs
