// html::view: the object that shows a document in a window, as the document
// tree sees it. The tree asks its view to queue updates of elements, to
// absorb changes made inside a batch of edits, for the owner of a shown
// popup, for its media variables, its debug flag and the script host it
// shares with its documents, and to repaint areas. Documents and the parser
// ask it to load requests (synchronously for includes, at once or later for
// images, style sheets and cursors), to evaluate media conditions, to hear
// that a document was parsed or has completed, and to take diagnostics.
//
// Only the operations the tree and documents call are declared here; the
// view's own class brings the window, the loader and request pump, the
// update queue, popups, events and painting. The loading and notification
// operations answer "nothing done" in this base.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/gool/gool_geom.h"
#include "engine/html/html_behavior.h"
#include "engine/html/html_event_handler.h"
#include "engine/html/html_media_condition.h"
#include "engine/html/html_pump.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace html {

class element;
class document;
class request;
class ctl;
class update_queue;
class event_behavior;
class event_mouse;
class event_key;
class event_focus;
class event_scroll;
class event_exchange;
class event_gesture;
class event_command;

// Kinds of element updates, in increasing strength: a queued request for an
// element keeps the strongest kind asked for.
enum update_kind : int {
  UPDATE_NONE = 0,
  UPDATE_RESTYLE = 1,
  UPDATE_REPAINT = 2,
  UPDATE_REPOSITION = 3,
  UPDATE_RESIZE = 4,
  UPDATE_RELAYOUT = 5,  // a structural change that concerns the parent too
};

// What a batch of edits recorded about an element.
enum change_mask : uint32_t {
  CHANGE_CHILDREN_ADDED = 1,
  CHANGE_CHILDREN_REMOVED = 2,
  CHANGE_ATTRIBUTES = 4,
  CHANGE_CONTENT = 8,
};

// Media-query variables by name.
using media_var_table = tool::dictionary<tool::ustring, tool::value, 11>;

// Something that keeps media variables: a view, or an object a document
// consults before its view.
class media_var_provider {
 public:
  virtual ~media_var_provider() = default;
  virtual media_var_table& get_media_vars() = 0;
};

class view : public virtual tool::resource,
             public tool::weakable,
             public media_var_provider,
             public event_handler,
             public pump {
 public:
  ~view() override;

  html::view* pump_view() override { return this; }

  // Queues an update of a connected element.
  virtual void add_to_update(element* e, int kind) = 0;
  // ORs the kind into the element's pending update and queues the element
  // when nothing was pending.
  virtual void request_update(element* e, int kind) = 0;
  // Whether the caller must request the update of an edited element
  // itself: false when an open batch of edits absorbs the change (the
  // element is the batch's root or inside it, or not connected; the batch
  // records the mask and the element drops its layout).
  virtual bool absorb_change(element* e, uint32_t mask) = 0;
  // Records that the element's children changed.
  virtual void note_children_changed(element* e, uint32_t mask) = 0;
  // The element that owns the open popup whose root is `popup`, or null.
  virtual element* popup_owner_of(element* popup) = 0;
  virtual bool is_debug_mode() = 0;
  // The object the view shares with the script contexts of its documents.
  virtual tool::resource* script_host() = 0;
  // Repaints an area of an element (an empty area: its whole box).
  virtual void refresh_area(element* e, const gool::geom::rect_t<int>& area) = 0;
  // Asks for an update of the element: a re-layout that concerns the parent
  // when deep, else a repaint.
  virtual void refresh(element* e, bool deep) { add_to_update(e, deep ? UPDATE_RELAYOUT : UPDATE_REPAINT); }

  // --- loading ---------------------------------------------------------------------------
  // Loads the request through the view's loader and returns when it is done;
  // true when it delivered (the response is then in the request).
  virtual bool load_data(request* rq, bool synchronous) { return false; }
  // The immediate request: records the wait flag and the view on the
  // request, lets the destination element (or the document) offer data, then
  // tries the built-in resources; true when the request has its data.
  // Without `wait` it answers at once; with it, it waits for the request to
  // complete (at most 60 seconds).
  virtual bool request_now(request* rq, bool wait) { return false; }
  // A request whose answer may come later: the immediate request without
  // waiting, then the request pump; the data reach the destination element
  // when they arrive. True when the data were there at once.
  virtual bool request_data(request* rq) { return request_now(rq, false); }
  // Runs a script a style sheet includes (@include); false when the view
  // does not run such scripts.
  virtual bool on_include_script(document* d, const tool::string& url, const tool::string& type) { return false; }
  // Serves "dravin:" and "res:" resources and the cabinets of the request's
  // document; true when it did.
  virtual bool load_builtin_resource(request* rq) { return false; }
  // A request of an element completed; for content data (type 0) the view
  // takes the data for the element.
  virtual void on_request_completed(element* e, request* rq) {}
  virtual void on_content_data(element* e, request* rq) {}
  // Whether a load, resize or reset is under way: arriving images then
  // update their records without repainting or telling elements.
  virtual bool is_update_guarded() { return false; }

  // The view's root document; null while it shows none.
  virtual document* doc() { return nullptr; }

  // --- documents ---------------------------------------------------------------------------
  // Evaluates a conduit's compiled media expressions with the view's media
  // variables (and the document's own), setting the conduit's result.
  virtual void evaluate_media(document* d, tool::eval::conduit* c) { c->result = evaluate_media_condition(c, d); }
  // A document has been parsed (the "document-parsed" event).
  virtual void notify_document_parsed(document* d) {}
  // The last outstanding request of a document has completed (the
  // "document-complete" and "load" events, with the document URL).
  virtual void notify_document_complete(document* d) {}
  // The system language and country, "en-us"; empty when unknown.
  virtual tool::ustring get_lang() { return tool::ustring(); }
  // The theme the window asks for; empty when none.
  virtual tool::ustring get_theme() { return tool::ustring(); }

  // The size of one device-independent pixel in device pixels (the step
  // of line moves).
  virtual gool::geom::size_t<int> dip_size() { return gool::geom::size_t<int>(1, 1); }

  // --- event traversal (html_event_dispatch.cpp) ----------------------------------------------
  // Sends a behavior event: through the view, the window's behaviors and
  // the tree when it bubbles (and re-checks the hover when a handled event
  // found the cursor moved); straight to its target when it does not.
  bool send_event(event_behavior& evt);
  // Sends a posted event and lets go of it.
  void send_held_event(tool::handle<event_behavior> evt);
  // A mouse event for an element: given to the event owner instead when the
  // element lies outside it.
  bool send_mouse_event(element* e, event_mouse& evt);
  // The whole pass of a mouse (exchange) event from the nearest enabled
  // element: view and window behaviors, sinking, bubbling, window behaviors
  // and view again; each element is offered the event at its own
  // coordinates.
  bool dispatch_mouse_event(element* e, event_mouse& evt);
  bool dispatch_exchange_event(element* e, event_exchange& evt);
  // Sink from the root down to `e` (bubble from `e` up), both stopping
  // below `stop`; `first` receives the first element that handled it.
  bool sink_mouse_event(element* e, element* stop, event_mouse& evt, element** first = nullptr);
  bool bubble_mouse_event(element* e, element* stop, event_mouse& evt, element** first = nullptr);
  bool sink_exchange_event(element* e, element* stop, event_exchange& evt, element** first = nullptr);
  bool bubble_exchange_event(element* e, element* stop, event_exchange& evt, element** first = nullptr);
  // The position of the mouse cursor in the view; false when unknown.
  virtual bool get_cursor_pos(gool::geom::point_t<int>& out) { return false; }
  // The view's entry for mouse input from the platform window.
  virtual bool handle_mouse(uint32_t code, uint32_t buttons, uint32_t keys, gool::geom::point_t<int> pos,
                            uint32_t device) {
    return false;
  }

  // Behaviors attached to the whole window (hosts and extensions), each
  // holding the next.
  tool::handle<ctl> window_behaviors;
  // While set, events from outside this element go to it (a modal
  // element).
  tool::weak_handle<element> event_owner;
  // The last mouse position the view saw.
  gool::geom::point_t<int> last_mouse_pos;

  // --- events ----------------------------------------------------------------------------------
  // Offer an event to the element's behaviors subscribed to its group, in
  // chain order: every subscribed behavior is asked, a true answer sets
  // HANDLED, and the walk stops early only when a handler moved the element
  // out of this view. The answer is the event's HANDLED bit.
  bool call_behaviors_mouse(element* e, event_mouse& evt);
  bool call_behaviors_key(element* e, event_key& evt);
  bool call_behaviors_focus(element* e, event_focus& evt);
  bool call_behaviors_scroll(element* e, event_scroll& evt);
  bool call_behaviors_behavior_event(element* e, event_behavior& evt);
  bool call_behaviors_exchange(element* e, event_exchange& evt);
  bool call_behaviors_gesture(element* e, event_gesture& evt);
  bool call_behaviors_command(element* e, event_command& evt);
  // The per-group operations the element handlers call: the behaviors'
  // walk, which a disabled element does not get for commands, focus, keys,
  // the mouse and scrolling. A script-enabled view adds its handlers.
  virtual bool element_on_gesture(element* e, event_gesture& evt);
  virtual bool element_on_exchange(element* e, event_exchange& evt);
  virtual bool element_on_command(element* e, event_command& evt);
  virtual bool element_on_behavior_event(element* e, event_behavior& evt);
  virtual bool element_on_scroll(element* e, event_scroll& evt);
  virtual bool element_on_focus(element* e, event_focus& evt);
  virtual bool element_on_key(element* e, event_key& evt);
  virtual bool element_on_mouse(element* e, event_mouse& evt);
  // The window's accessibility notice of a new current element.
  virtual void notify_current_changed(element* e) {}

  // --- the update queue -------------------------------------------------------------------------
  // The view's queue of deferred work; null for a view that keeps none.
  virtual update_queue* get_update_queue() { return nullptr; }
  // Asks the window for an idle turn, in which the view flushes its queue.
  virtual void request_idle() {}
  // Checks which element is under the mouse after a change.
  virtual void check_hover(bool force) {}
  // The element under the mouse.
  virtual element* get_hover_element() { return nullptr; }
  // Scrolls the element into view (true: at the top, false: nearest).
  virtual bool scroll_to_view(element* e, bool into_view, uint32_t options) { return false; }
  // Places the window's popups again.
  virtual void replace_popups() {}
  // Flushes the queue and lets the document lay itself out; `paint` paints
  // at once.
  virtual void update(bool paint) {}
  // Redraws the whole client area.
  virtual void refresh_window() {}
  // Measures a popup element against its anchor and the screen; a view
  // without popups lays its document out instead.
  virtual void measure_popup(element* e) { update(false); }

  // --- element states, focus and popups ------------------------------------------------------
  // The focused element; null when none.
  virtual element* get_focus_element() { return nullptr; }
  // Focuses an element (null: no focus) now; true when the focus moved.
  virtual bool set_focus_element(element* e, uint32_t cause, bool forced) { return false; }
  // Moves the focus later, from the idle step.
  virtual bool move_focus_to(element* e, uint32_t cause, bool forced) { return false; }
  virtual bool is_window_active() { return false; }
  // Queues a heap copy of a behavior event for delivery from the idle step;
  // with `replace_equal` an equal queued event (same code, target, source
  // and reason) gives way to it.
  virtual bool post_event(const event_behavior& evt, bool replace_equal) { return false; }
  // Runs a task later on the UI thread, from the idle step.
  virtual void post_functor(std::function<void()> task) {}
  // Whether a popup the view shows is anchored at the element.
  virtual bool popup_anchored_at(element* e) { return false; }
  // Shows (true) or closes the element's popup.
  virtual bool update_popup_of(element* e, bool show) { return false; }
  // Closes the popups owned by elements inside the element.
  virtual void close_popups_of(element* e) {}
  // Enables or disables the popup window whose element this is, if any.
  virtual void enable_popup_window_of(element* e, bool enable) {}
  // Restyles the element's subtree now; true when the element had resolved
  // styles.
  virtual bool restyle_now(element* e) { return false; }
  // Clears "current" on every child of the parent that has it.
  void clear_current_among_children(element* parent);

  // --- diagnostics -------------------------------------------------------------------------
  // Takes the diagnostics of documents and style sheets; the base hands
  // them to the host's debug callback.
  virtual void debug_output(uint32_t subsystem, uint32_t severity, tool::slice<char16_t> text) {
    tool::debug_output(subsystem, severity, text.start, text.length);
  }
};

} // namespace html
