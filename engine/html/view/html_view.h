// html::view: the object that shows one document in one window. It is the
// window interface (html_window.h) of its window, the receiver of events
// before and after the elements (html::event_handler), the request pump of
// its documents (html::pump) and the resolution its lengths are converted
// with.
//
// What the document tree asks of its view: to queue updates of elements, to
// absorb changes made inside a batch of edits, for the owner of a shown
// popup, for its media variables, its debug flag and the script host it
// shares with its documents, and to repaint areas. Documents and the parser
// ask it to load requests, to evaluate media conditions, to hear that a
// document was parsed or has completed, and to take diagnostics.
//
// What the view keeps itself:
// - the process-wide registry of views by native window handle (one
//   process-wide mutex; lookups copy what they need under it) and the
//   thread's current view, installed by html::current_view_guard
//   (html_view_registry.h);
// - the chain of window-level behaviors, which see every behavior, command
//   and key event before and after the elements (html_event_dispatch.h);
// - the queue of functors posted to its UI thread (the queue lock guards
//   it), run_on_ui_thread and exec_on_ui_thread for other threads;
// - the debug output chain: a primary sink, else the secondary sink or the
//   process debug output, and in debug mode a ring of the last 200
//   messages;
// - fonts for computed styles, the default style record and the language;
// - delivery of finished requests to their documents and elements.
//
// Platform windows and the headless view (html_headless_view.h) derive from
// it; the operations that need a platform answer "nothing" here.
//
// This header declares the class and what its declaration needs (its bases
// and the members it holds by value); the parts it only points to (the
// behaviors, the selection, the highlighter, the host's callback, the
// poster, requests, fonts and images) are declared in their own headers,
// which includers that use them include.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "engine/gool/gool_geom.h"
#include "engine/gool/gool_resolution.h"
#include "engine/html/css/html_media_condition.h"
#include "engine/html/dom/html_event_handler.h"
#include "engine/html/paint/html_box_shadow_params.h"
#include "engine/html/resources/html_pump.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/view/html_hotkeys.h"
#include "engine/html/view/html_popup_request.h"
#include "engine/html/view/html_posted_queue.h"
#include "engine/html/view/html_script_timers.h"
#include "engine/html/view/html_script_wait.h"
#include "engine/html/view/html_timers.h"
#include "engine/html/view/html_user_activation.h"
#include "engine/html/view/html_view_types.h"
#include "engine/html/view/html_window.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_functor.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_util.h"
#include "engine/tool/tl_value.h"

namespace html {
namespace clipboard {
class data;
}
namespace tflow {
class text_flow;
struct text_piece;
}  // namespace tflow
}  // namespace html
namespace gool::tflow {
struct glyph_run;
struct text_flow_data;
}  // namespace gool::tflow
namespace gool {
class font;
class gl_host;
class image;
class path_image;
class text_layout;
}  // namespace gool
namespace tool {
class functor;
namespace async {
class dispatch;
}
}  // namespace tool
namespace html {

class element;
class animation;
class floats_ctx;
class document;
class request;
class sliced_load;
class ctl;
class update_queue;
class event_behavior;
class event_mouse;
class event_key;
class event_focus;
class event_scroll;
class event_exchange;
class event_gesture;
struct gesture_params;
struct window_params;
struct window_attributes;
class istream;
class event_command;
class posted_event;
class style;
class selection_ctx;
class element_highlighter;
class view_callback;
class view_poster;

class view : public iwindow,
             public tool::weakable,
             public event_handler,
             public pump,
             public gool::resolution_provider,
             public media_var_provider,
             public hotkeys<view> {
 public:
  view();
  ~view() override;
  // The window's application object outlives the destruction of the view.
  void finalize() override;

  // --- the tree's requests ------------------------------------------------------------------
  // Queues an update of a connected element.
  virtual void add_to_update(element* e, update_kind kind) = 0;
  // ORs the kind into the element's pending update and queues the element
  // when nothing was pending.
  virtual void request_update(element* e, update_kind kind) = 0;
  // Queues the relayout that a change of the element's child list needs
  // (a view with an update queue restyles only what the change can have
  // restyled: update_queue::add_children_change).
  virtual void add_children_change(element* e) { add_to_update(e, UPDATE_RELAYOUT); }
  // Whether the caller must request the update of an edited element
  // itself: false when an open batch of edits absorbs the change (the
  // element is the batch's root or inside it, or not connected; the batch
  // records the mask and the element drops its layout).
  virtual bool absorb_change(element* e, uint32_t mask) = 0;
  // Records that the element's children changed (the mask's low 4 bits
  // are the kinds of change): the idle step tells the element and its
  // ancestors with "content-change".
  virtual void note_children_changed(element* e, uint32_t mask);
  // The element that owns the open popup whose root is `popup`, or null.
  virtual element* popup_owner_of(element* popup) = 0;
  // The object the view shares with the script contexts of its documents.
  virtual tool::resource* script_host() = 0;
  // Repaints an area of an element given in its own coordinates (an empty
  // area: its enclosing block's box and outline): moved into the view,
  // clipped by the ancestors that clip their content, widened by their
  // outlines, and handed to the window that shows it, the whole window when
  // an ancestor is transformed or the back end redraws everything. Nothing
  // happens while the view closes, for an element that is not displayed or
  // in a window that is not visible.
  virtual void refresh_area(element* e, const gool::geom::rect_t<int>& area);
  // The back end redraws its whole window at every paint.
  virtual bool redraws_whole_window() { return false; }
  // The drawing back end's kind (5: OpenGL; 0 without a back end) and the
  // GL host its window context offers WebGL canvases (null without one).
  virtual int backend_kind() { return 0; }
  // The back end's name ("raster", "skia-opengl", ...); empty without one.
  virtual tool::ustring backend_name() { return tool::ustring(); }
  virtual gool::gl_host* get_gl_host() { return nullptr; }
  // The window that shows the element as its root: the view for its
  // document; the view's popup windows for theirs. Null for any other
  // element.
  virtual iwindow* popup_window_of(element* e);
  // Asks for an update of the element: a re-layout that concerns the parent
  // when deep, else a repaint.
  virtual void refresh(element* e, bool deep) { add_to_update(e, deep ? UPDATE_RELAYOUT : UPDATE_REPAINT); }
  using iwindow::invalidate_area;

  // --- loading ---------------------------------------------------------------------------
  // --- markup into elements (html_view_markup.cpp) ---------------------------------------
  // Parses the markup into or around the target as the insertion mode
  // `where` says (insert_mode, html_tree_builder.h: 0 the content replaced,
  // 1 at the start, 2 appended, 3 the target replaced, 4 before it, 5 after
  // it) and answers insert_markup's result: false, with nothing inserted,
  // for a mode outside 0-5. The document is the target's, else (a detached
  // target) the view's; the base URL `base_url`, else that document's URL.
  // Bytes with a byte-order mark are read as it says; any other non-empty
  // bytes as UTF-16 big-endian when they lead with a zero byte and a
  // non-zero one (istream::leads_big_endian_utf16), else as UTF-8.
  // False without any document.
  virtual bool set_element_html(tool::handle<element> target, tool::slice<unsigned char> markup, int where,
                                const tool::string& base_url);
  // The same for UTF-16 markup, always read as its UTF-8 form (so no byte
  // guess applies).
  bool set_element_html(element* target, tool::slice<char16_t> markup, int where,
                        const tool::string& base_url = tool::string());
  // Parses UTF-8 markup as a fragment for the document of `e` (null: the
  // view's document), appended into a new detached "DIV". On success `e`
  // holds the one element child of the fragment, taken out of the DIV, or
  // the DIV itself when the fragment has several element children or none
  // (text around a single element does not count). False, `e` unchanged,
  // without a document or when the parser refuses.
  bool parse_fragment(tool::slice<unsigned char> markup, tool::handle<element>& e);
  // Whether the bytes' first markup is an <svg> start tag or an SVG
  // document type declaration.
  static bool is_svg_content(tool::slice<uint8_t> data);
  // Parses the bytes into the document (bound to this view) under its URL:
  // in the named encoding, or UTF-8 when it is empty (a byte-order mark
  // wins either way).
  // The two bookmarks, when both are given, receive where the markup held
  // the fragment markers U+0086 and U+0087 (parse_document).
  void parse_document_bytes(document* d, tool::slice<uint8_t> data, const tool::string& encoding,
                            bookmark* fragment_start = nullptr, bookmark* fragment_end = nullptr);
  // The element's content written as UTF-8 markup.
  static tool::array<uint8_t> content_markup(const element* e);
  // Navigation to a URL: a document request answered at once is loaded as
  // the view's new document (a later answer is, when it arrives); true when
  // the new document was loaded.
  virtual bool navigate_to(const tool::string& url);
  // Loads the request through the view's loader and returns when it is done;
  // true when it delivered (the response is then in the request).
  virtual bool load_data(request* rq, bool synchronous) { return false; }
  // The immediate request: records the wait flag and the view on the
  // request, lets the destination element (or the document) offer data, then
  // tries the built-in resources; true when the request has its data.
  virtual bool request_now(request* rq, bool wait) { return false; }
  // A request whose answer may come later; true when the data were there
  // at once.
  virtual bool request_data(request* rq) { return request_now(rq, false); }
  // Runs a script a style sheet includes (@include); false when the view
  // does not run such scripts.
  virtual bool on_include_script(document* d, const tool::string& url, const tool::string& type) { return false; }
  // The view's built-in answers: a URL under a mounted archive
  // (find_in_archives) gets the entry's bytes with status 200, or nothing
  // with status 404; true when it answered.
  virtual bool load_builtin_resource(request* rq);

  // --- resource requests and mounted archives (html_view_requests.cpp) ---------------------------
  // The request entry: records the wait flag and the view on the request,
  // lets its element (or the document) adjust it, and answers true at once
  // for a request finished already or one the built-in answers satisfy;
  // otherwise the load starts (request_now). Without `wait` the answer is
  // whether it finished there; with it the view runs its turns
  // (run_request_turn) until the request is done, or false once 60 s
  // (REQUEST_WAIT_MS, on get_ticks) passed; the request is not cancelled.
  bool request_data(request* rq, bool wait);
  static constexpr uint64_t REQUEST_WAIT_MS = 60000;
  // One turn of a waiting request: the view's dispatcher runs what arrived
  // (completions of other threads come through it), then the thread rests
  // a millisecond when nothing was pending.
  virtual void run_request_turn();
  // request_data without waiting; a satisfied request is handed on as
  // arrived data (deliver). False otherwise.
  virtual bool request_immediate(request* rq);
  // A URL under a mounted prefix is that archive's alone: true, with the
  // entry's bytes (empty when it has no such file). Without a match the
  // parent view is asked; false at the top.
  bool find_in_archives(const tool::string& url, tool::array<unsigned char>& out);
  // Mounts the archive under the prefix (given a "/" at its end; the
  // archive takes it as its base URL), replacing one mounted there before.
  // Archives stay for the view's life.
  void mount_archive(tool::string prefix, tool::cabinet* archive);
  bool serve_from_view_archives(const tool::string& url, tool::array<unsigned char>& bytes) override {
    return find_in_archives(url, bytes);
  }
  // Whether a load, resize or reset is under way: arriving images then
  // update their records without repainting or telling elements.
  virtual bool is_update_guarded() { return false; }
  // Whether image data whose decoding may take long (SVG files) is decoded
  // off the view's thread (html_image_rec.h); a view whose thread runs its
  // posted functions does.
  virtual bool decodes_images_off_thread() { return true; }

  // --- request delivery (html_view_requests.cpp) ---------------------------------------------
  // Hands a finished request to whoever waits for it (see html_view.cpp);
  // the pump's delivery of a request of this view comes here.
  bool deliver_request(tool::handle<request> rq);
  void deliver(request* rq) override { deliver_request(rq); }
  html::view* pump_view() override { return this; }
  // Puts a completion callback at the front of the request's list (the
  // newest is asked first); answers the request.
  request* add_request_callback(request* rq, std::function<bool(request*)> fn);
  // Records the element (null: the view itself) as a consumer of the
  // request; the view's own entry is added once, and only then does the
  // view hear of the response.
  void bind_request(request* rq, element* e);
  // Records the element as one more requester of the request (once), for
  // the host to see whose request it is besides its destination.
  void bind_requester(request* rq, element* e);
  // Asks the request's destination element, if any, whether anyone takes
  // the request over (element::on_data_request: the root's behaviors
  // first): a frame claims the document requests aimed at it there.
  void offer_request_to_destination(request* rq);
  // Offers a request about to be made (whose data arrived) to the
  // element's behaviors subscribed to EVENT_GROUP_DATA, in chain order, until
  // one answers true; answers whether one did.
  virtual bool offer_data_request(element* e, request* rq);
  virtual bool offer_data_arrived(element* e, request* rq);
  // Adds the element to the request's consumers unless it is one already,
  // and only then lets scripts hear of the request.
  void add_request_consumer(element* e, request* rq);
  // An archive arriving as a document is entered into the view's cabinets;
  // the base keeps none.
  virtual bool load_archive_resource(request* rq) { return false; }
  // A finished request: out of the pump's pending list, done, bound to the
  // view; then the host callback, and only when it declines the request's
  // own handlers (its callbacks, newest first). True when one took it.
  virtual bool handle_request(request* rq);
  // The host's load-data notification: 1 satisfied, 0 declined (or left
  // waiting for the host), -1 without a host callback. A view without a
  // callback of its own (a window a script made) asks the nearest parent
  // view that has one: its host serves the application's resources to
  // every window of it. The notification then names the parent's window,
  // and bytes the host gives through the engine's API for the request on
  // offer go to this view's request.
  int host_load_data(request* rq) override;
  // Loads the view's document from received markup under the request's
  // URL; an empty body loads nothing and answers true. The document has the
  // trust of its URLs and of the request's requester, the lowest of them
  // (html_trust.h).
  virtual bool load_document_from_request(request* rq);
  // Scripts hear of requests of an element (or of the window when null).
  virtual void script_on_request(element* e, request* rq) {}
  virtual void script_on_request_response(element* e, request* rq) {}

  // The view's root document; null while it shows none. Another document
  // (or none) invalidates the whole window, unless it is closing.
  virtual document* doc() { return document_; }
  virtual void set_doc(document* d);
  element* root_element() override;

  // --- the document lifecycle (html_view_lifecycle.cpp) ---------------------------------------
  // The notices of a document's life, behavior events aimed at the
  // document with the document as their element and its URL as their data:
  // created (192, sent), parsed (196, sent after the document dropped its
  // resolved styles), ready (195, posted, reason 1 when the view showed a
  // document before; the document's "ready" state is set), complete (152
  // then 30, both posted, reason 1), before unload (198) and close (194),
  // both sent once to a top document with the view's script object as
  // data, and twice, without bubbling, to a document inside a frame (to
  // the document, then to its owner element).
  virtual void notify_document_created(document* d);
  virtual void notify_document_parsed(document* d);
  virtual void notify_document_ready(document* d, bool loaded);
  virtual void notify_document_complete(document* d);
  virtual void notify_before_unload(document* d);
  virtual void notify_document_close(document* d);
  // Asks the document whether it may close ("closerequest", 193, sent with
  // the reason); false when a handler prevented the default.
  bool request_close(document* d, int reason);
  using iwindow::request_close;
  // Creation-time set-up from the window's parameters, then loading: the
  // direction, the parent view, the debug mode (a parent's that is on
  // wins), the media values, then load_from_params and, when it loaded,
  // an update without painting.
  virtual bool apply_window_params(const window_params& params);
  // Pushed data (the request's MIME type "-push-", never fetched) or the
  // URL waited for; false with neither or when the wait fails.
  virtual bool load_from_params(const window_params& params);
  // A request for the URL, not waited for; a document only when its data
  // are there at once (otherwise the request's completion brings it).
  bool load_url(const tool::string& url);
  // The document's bytes under their URL, through load_document; true.
  // (The loader's own load_data takes a request and a flag; this one is
  // named apart.)
  bool load_document_bytes(tool::slice<unsigned char> bytes, const tool::string& url);
  // Builds the view's document from the stream: the old document closes
  // first (a refusal keeps it and builds nothing), nothing while the view
  // is closing; the stream's first markup picks an SVG or an HTML
  // document; created, parsed, root window attributes, ready, a
  // posted "content-change" (reason 1, or 3 after another document),
  // complete when nothing is pending, the whole window refreshed, and the
  // window-state attribute. Styles and layout wait for the first update.
  void load_document(istream& in);
  // The steps of load_document after the parse, which a load in slices
  // (html_sliced_load.h) runs when it is done (`sliced`): root window
  // attributes, the layout at the client size (after a load in slices
  // only), ready, the posted "content-change", complete, the refresh and
  // the window-state attribute.
  void take_parsed_document(document* d, bool reload, bool sliced);
  // Closes the document: posted work runs first; unless forced the
  // document is asked (reason 2) and may refuse (false); then before
  // unload, every pending request cancelled (a forced close leaves the
  // pump stopped), animations and element timers stopped, posted work run
  // and emptied, the weak element references dropped, and the document
  // told it closes and detached. True without a document; false, doing
  // nothing, when asked again from inside the close of the same document
  // (a handler of its notices that loads another document).
  bool close_document(bool forced);
  // Closes the document unasked, as a forced close does, for another to
  // follow (a script's Window.load): the pump goes on taking requests.
  // False as close_document answers false.
  bool unload_document();
  // The request's data loaded as the view's document under its final URL;
  // the request is document_request meanwhile. (Named apart from the
  // pump's load_request, which starts a request's load.)
  bool load_document_request(request* rq);
  // The view's final clean-up before the window is destroyed: closing
  // stays set (no load and no area refresh after it), child views end,
  // requests stop, view behaviors detach, shown popups close, the
  // document closes forced, and the view's queues and references clear.
  virtual void reset();
  // The root element's window attributes and its "window-state" attribute

  // (frame, buttons, backdrop, corners, limits, size, placement, icon and
  // title; only for frame, dialog, tool and popup windows).
  virtual void apply_root_window_attributes(element* root);
  // The element's "window-state" (exact words; any other non-empty word is
  // "shown") given to show_window; absent or empty does nothing.
  virtual void apply_window_state_attribute(element* root);
  // The request whose data are being loaded; handed to the new document.
  tool::handle<request> document_request;
  // The view's document being read in slices, while it is; closing the
  // document cancels it.
  tool::handle<sliced_load> document_load;
  // Set while a document is being built.
  tool::int_v loading;
  tool::int_v pending_load;
  // The trust of the next document built (load_document_from_request);
  // -1: the document's own. Its origin goes with it.
  int next_document_trust = -1;
  origin_id next_document_origin = no_origin;
  // The system language and country, "en-us"; empty when unknown.
  virtual tool::ustring get_lang() {
    tool::ustring s;
    return get_language(s);
  }
  // The theme the window asks for; empty when none.
  virtual tool::ustring get_theme() { return tool::ustring(); }
  // The size of one device-independent pixel in device pixels.
  virtual gool::geom::size_t<int> dip_size() { return gool::geom::size_t<int>(1, 1); }
  media_var_table& get_media_vars() override { return media_vars; }

  // --- media variables (html_view_media.cpp) --------------------------------------------------
  // The view's table starts as a copy of the process-wide one
  // (html_media_vars.h). These write it and apply it to the document.
  // Writes the view's own variables: "dravin" 5, "print" true for a print
  // window or else "screen" true, "desktop" true, "device" "desktop"; then,
  // unless the window is a print or child window, "blur-behind" by the
  // window's kind (0 false, 1 "light", 2 "dark", 17 "ultra-light", 18
  // "ultra-dark", other kinds nothing) and "on-glass". Entries are only
  // written, never removed.
  virtual void evaluate_media();
  // Writes the map's pairs (after emptying the table with `reset`; the
  // emptied table is not built again) and refreshes the media with `force`.
  virtual void set_media_vars(const tool::value& map, bool reset, bool force);
  // Writes every comma-separated name of the text, trimmed, as true (after
  // emptying the table with `reset`) and refreshes the media with `force`.
  virtual void set_media_var_list(tool::slice<char16_t> names, bool reset, bool force);
  // The window's media may have changed: the view becomes the thread's
  // current one, evaluate_media runs, the media are refreshed with force
  // and the document gets "media-change" (posted). A table that lost
  // "os-vendor" (a reset view) is reported: it was never the process copy.
  virtual bool update_media();
  // Whether a name of the comma-separated list (each trimmed) is a media
  // variable of the view that reads true; false for an empty list.
  bool matches_media_names(tool::slice<char16_t> names);
  // A new media generation for the document; then, unless `force`, the
  // styles are resolved again only when some media condition changed its
  // result (with `force`, always).
  void refresh_media(bool force);
  // Posts one deferred update_media; asking again while it waits adds none.
  void request_media_update() override;

  // --- event traversal (html_event_dispatch.cpp) ----------------------------------------------
  // Sends a behavior event: through the view, the window's behaviors and
  // the tree when it bubbles (and re-checks the hover when a handled event
  // found the cursor moved); straight to its target when it does not.
  bool send_event(event_behavior& evt);
  // Offered every behavior event send_event is about to send, before any
  // element sees it: windows tell accessibility clients of the change.
  virtual void before_send_event(event_behavior& evt) {}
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
  // A synthetic mouse input of the view itself (the hover re-check after a
  // handled event): the mouse dispatch.
  virtual bool handle_mouse(uint32_t code, uint32_t buttons, uint32_t keys, gool::geom::point_t<int> pos,
                            uint32_t device) {
    return dispatch_mouse(code, buttons, keys, pos, device);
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
  // Hands an event to the script handlers registered on the element alone
  // (no behavior hears it); a view without scripts answers false.
  virtual bool fire_script_event(element* e, event& evt) { return false; }
  virtual bool element_on_mouse(element* e, event_mouse& evt);
  // The window's accessibility notice of a new current element.
  virtual void notify_current_changed(element* e) {}

  // --- painting (html_view_paint.cpp) ------------------------------------------------------
  // Paints the view into its window's graphics: the window is told it is
  // visible and its invalid area emptied, then (with a document and a
  // graphics) the pending updates are flushed, the document laid out to the
  // client size and `root` (null: the document) drawn at its own view
  // position, and with `with_airborns` the lifted elements of kind
  // AIRBORN_IN_VIEW after it, in list order. For the paint the graphics
  // keeps the document and takes the view as its resolution provider; the
  // previous provider comes back on every path.
  virtual void paint(element* root, bool with_airborns);
  // The graphics the window paints into now; null when it has none.
  gool::graphics* get_graphics() override = 0;
  // Whether the element is left out of the painting (its whole subtree);
  // the base view paints every element.
  virtual bool exclude_from_paint(gool::graphics* gx, element* e) { return false; }
  // Draws a placed piece of a text flow at its baseline origin in the
  // colour: the application's draw_glyph_run with this view.
  virtual void draw_glyph_run(gool::graphics* gx, tflow::text_flow& flow, const gool::tflow::glyph_run& run,
                              gool::geom::point_t<float> origin, gool::argb color, style* st);
  // Fills the background of a stretch of the element's text (a selection)
  // whose start is the text position `pos`: each corner of the rectangle
  // truncated toward zero, filled with the colour.
  virtual void fill_text_background(gool::graphics* gx, element* e, uint32_t pos, const gool::geom::rect_t<float>& r,
                                    gool::argb color);
  // Fills the inline background of a placed piece of a text flow (its
  // font's ascent-to-descent band): the rectangle filled with the colour.
  virtual void fill_run_background(gool::graphics* gx, tflow::text_flow& flow, const gool::tflow::glyph_run& run,
                                   const gool::geom::rect_t<int>& r, gool::argb color);
  // The selection text painting draws: `selection` while the element that
  // owns it is alive (a selection without owner is the view's own), else
  // null.
  selection_ctx* current_selection();
  // The view's text selection; null when there is none. Text painting
  // sets it aside while it draws an inline box, whose own content must
  // not paint it.
  tool::handle<selection_ctx> selection;
  // The element a paint in progress started at (its popup window's element
  // while that window paints); null between paints.
  element* paint_root = nullptr;
  // Set when the view loses its window while a paint is in progress (a
  // drawing handler closed it): what is left of that paint draws nothing.
  bool paint_abandoned = false;
  // Set by an editing behavior while it renders only the selected text:
  // unselected glyphs are then not drawn.
  int32_t selection_only = 0;
  // The view's one highlighter (html_element_highlighter.h), made on the
  // first highlight request; text inside its element is drawn with its mark.
  tool::handle<element_highlighter> highlighter;
  // See poster(); forgotten as the view's destruction begins.
  tool::handle<view_poster> poster_;
  // Moves the highlight: makes the highlighter once, detaches it from the
  // element it marks (which is repainted), then attaches it to `e`
  // (repainted) and answers true; null or an element of another view marks
  // nothing and answers false. The same element again is detached and
  // attached again, repainted each time.
  virtual bool highlight_element(element* e);
  // The element the highlighter is attached to, or null.
  virtual element* highlighted_element() const;
  // Lays the document (when there is one) out to the client size.
  virtual void layout_document();
  // A back end could not make or lost its graphics: the host's callback
  // hears it, else the parent view, else nobody.
  virtual void on_graphics_failure();
  // The drawing origin of a lifted element: the position its record gives
  // (made client-relative for screen positions), else where its layout
  // puts it. `index` is its place in airborn_elements (looked up when not
  // given); a negative one is a caller's error and gives (0, 0).
  gool::geom::point_t<int> airborn_position(element* e, tool::int_v index = tool::int_v());
  // The elements lifted out of the flow, in painting order; each at most
  // once.
  tool::array<tool::handle<element>> airborn_elements;

  // --- the update queue -------------------------------------------------------------------------
  // The view's queue of deferred work; null for a view that keeps none.
  virtual update_queue* get_update_queue() { return nullptr; }
  // Asks the window for an idle turn (schedule_idle, under the posted
  // lock), in which the view runs its posted work and flushes its queue.
  virtual void request_idle();
  // Checks which element is under the mouse after a change: a re-check at
  // the last position, unless the pointer just moved (without `force`), a
  // touch gesture runs or the check is locked.
  virtual void check_hover(bool force);
  // Brings the hover states and the mouse cursor up to date at once by a
  // re-check at the last mouse position (`force`: also right after a move),
  // while the mouse is in the view; a style change that gave an element
  // another cursor asks for it, forced, in the idle step.
  void refresh_cursor(bool force);
  // The element under the mouse.
  virtual element* get_hover_element() { return hover_element.ptr(); }
  // Moves the hover to another element (an element that leaves the view
  // hands it to its parent).
  virtual void set_hover_element(element* e) { hover_element = e; }
  // Scrolls the element into view (true: at the top, false: nearest),
  // starting at its nearest scroll container (scroll_rect_into_view with
  // the element's border box; `options` is the scroll mode).
  virtual bool scroll_to_view(element* e, bool into_view, uint32_t options);
  // --- scroll positions (html_view_scroll_pos.cpp) -------------------------------------------
  // Puts the element at a scroll position; always true. The position the
  // element has already does nothing at all. Mode SCROLL_MODE_BY_MANNER takes
  // the vertical scroll manner's "animation"; SCROLL_MODE_ANIMATED (while
  // `animated_scrolling`) retargets or starts the element's scroll
  // animator on both axes and refreshes nothing itself (a target farther
  // than one client extent on an axis is first approached at once to one
  // extent short of it, so that the animation covers one page at most
  // whatever the distance). Otherwise at once:
  // a running smooth scroll of the element stops, a stale layout is laid
  // out, the position is set (`flag` for the horizontal setter), the
  // element refreshed, and a "scroll" notification (source 2) carrying the
  // requested coordinate goes to the element for each axis that changed,
  // horizontal first; the hover is checked and the element's window
  // updated. With `close_popups` the element's popups close first.
  virtual bool set_scroll_pos(gool::geom::point_t<int> pos, element* e, int mode, bool close_popups, bool flag);
  // The immediate part of set_scroll_pos: the position set, the element
  // refreshed and told of each axis that moved, the hover checked and the
  // window updated; a running scroll animation is left alone.
  void move_scroll_pos(gool::geom::point_t<int> pos, element* e, bool flag);
  // Brings the area (view coordinates) into the container's visible part
  // (scroll_view_rect) on each axis that scrolls: above or left of it
  // aligns its start (an "rtl" container its right edge first), below or
  // right its end, `to_top` its top; an area taller (wider) than the part
  // that overlaps it does not move that axis. The position stays within
  // the content. Then the part of the area the container shows goes on to
  // the container's own scroll container, up to the document; an
  // absolutely positioned or popup container, or `container_only`, ends
  // the walk (true). False when a container without a scroll container
  // was met.
  virtual bool scroll_rect_into_view(element* container, gool::geom::rect_t<int> area, bool to_top, int mode,
                                     bool container_only);
  // Animated scroll requests are honoured only while this is set.
  bool animated_scrolling = true;
  // Scrolls the element's content to a position: animated when smooth,
  // else at once; with `clamp` within the element's scroll range
  // (html_scroll_animator.cpp).
  virtual void scroll_element_to(element* e, gool::geom::point_t<int> pos, uint32_t options, bool clamp, bool smooth);
  // Scrolls the element's content so that the rectangle (view coordinates)
  // comes into sight in its client box: alignment 0 moves it the least
  // way, 1 to the start, 2 to the middle, 3 to the end of each axis that
  // scrolls. `mode` and `flag` are the caller's scrolling manner, which a
  // view that animates scrolling takes; true when a position changed.
  virtual bool ensure_visible(element* e, gool::geom::rect_t<int> r, int mode, int alignment, bool flag);
  // Runs the queue of pending element updates now.
  void flush_updates();
  // One step or one nested loop of the window's event queue (the window
  // names the modes; 0 waits for one message and dispatches it). False
  // when the loop must end: the window or its life is gone, a quit was
  // met, or, as here, there is no window to run.
  virtual bool run_event_loop(int mode, bool& ok) { return false; }
  // Runs the window as a modal dialog over the windows that stand under it
  // until it closes; whether a script gave it a close value. False, with
  // nothing run, where there is no window to run.
  virtual bool do_modal() { return false; }
  // The desktop's file dialog of the kind (0 open one, 1 open several, 2
  // save) and its folder dialog, owned by the window: the paths chosen,
  // empty when cancelled; for the folder, true with `path` the folder.
  // Here, without a window, nothing is chosen.
  virtual tool::array<tool::ustring> ask_file_name(int mode, const tool::ustring& caption, const tool::ustring& initial,
                                                   const char16_t* default_extension, const tool::ustring& filter) {
    return tool::array<tool::ustring>();
  }
  virtual bool ask_folder(const tool::ustring& caption, tool::ustring& path) { return false; }
  // Whether the last file or folder dialog could not be shown at all (the
  // desktop has no way to show one).
  virtual bool file_dialogs_missing() const { return false; }
  // Flushes the update queue, lets the document finish its layout and,
  // with `paint`, has the window repaint at once; answers `paint`.
  virtual bool commit_updates(bool paint);
  // Queues the element's update of the kind as add_to_update does and
  // wakes the UI thread (under the queue lock, so another thread may ask);
  // the resource is what asked and is kept for the call only. True.
  virtual bool add_to_update_with(element* e, update_kind kind, tool::resource* origin);
  // Places or removes the touch input panel for the focus element; a view
  // without one has nothing to do.
  virtual void update_input_panel(bool show) {}
  // The element drawing's rectangle fill: handed to the graphics as it
  // is (the two words are the platform's and unused here). False without
  // a graphics.
  virtual bool draw_element_on(gool::graphics* gx, uint32_t w1, uint32_t w2, const recti& r, gool::argb fill);
  // Places the window's popups again.
  virtual void replace_popups() {}
  // Flushes the queue and lets the document lay itself out; `paint` paints
  // at once.
  virtual void update(bool paint) {}
  // Redraws the whole client area.
  virtual void refresh_window() {}
  // Measures a popup element against its anchor and the screen
  // (html::measure_popup).
  virtual void measure_popup(element* e);
  // The anchor of the newest open popup record that shows the element;
  // null when none does.
  virtual element* popup_anchor_of(element* e);

  // --- element timers and sizes ------------------------------------------------------------
  // The element was given a new content width (is_width) or height.
  virtual void on_dimension_change(element* e, bool is_width, int value) {}
  // Whether a behavior of the element listens to its size changes (its
  // style resolved first, as that attaches the behaviors).
  virtual bool has_size_subscribers(element* e);
  // Tells the element's size listeners: every behavior subscribed to size.
  virtual void notify_size(element* e);
  // Whether the view is being closed.
  virtual bool is_closing() { return false; }
  // Set to 1 when a length in viewport units was evaluated: the view's
  // styles depend on its size.
  tool::int_v viewport_units_used;

  // --- element states, focus and popups ------------------------------------------------------
  // The focused element; null when none.
  virtual element* get_focus_element() { return focus_element.ptr(); }
  // Focuses an element (null: no focus) now, through set_focus; true
  // unless the window is disabled or the change was refused.
  virtual bool set_focus_element(element* e, uint32_t cause, bool forced);
  // Moves the focus later, from the idle step.
  virtual bool move_focus_to(element* e, uint32_t cause, bool forced);
  virtual bool is_window_active() { return false; }
  // Queues a heap copy of a behavior event for delivery from the idle step
  // (html_view_idle.cpp); with `replace_equal` an equal queued event gives
  // way to it. Value-change notifications are first sent as a synchronous
  // "change" that can refuse them. Any thread may post.
  virtual bool post_event(const event_behavior& evt, bool replace_equal);
  // Delivers the behavior events queued so far, oldest first, now rather
  // than from the idle step (events they post wait for it). A key typed
  // into a text field or an editor whose edit posted an input notice has
  // it delivered before the next key is taken (html_view_keys.cpp), so
  // that the page hears each key's "input", with the value after that key,
  // before the next "keydown".
  void deliver_posted_events();
  // The input notices posted so far (post_event counts them under
  // posted_lock).
  uint64_t input_notices();
  uint64_t input_notices_posted = 0;
  // Offers a value to the element's behaviors, the first that takes it
  // wins; answers whether one did (element::set_value_through_view then
  // gives it to the element). Flag 1: the value comes from a signal the
  // element is bound to (the value then holds that signal).
  virtual bool set_element_value(element* e, const tool::value& v, uint32_t flags);
  // Asks the element's behaviors for its value (style and layout made
  // current first), the first that answers wins; without one an INPUT
  // answers its "value" attribute as a string, any other element nothing
  // (false): element::get_value_through_view then asks the element.
  virtual bool get_element_value(element* e, tool::value& out, uint32_t flags);
  // Runs a task later on the UI thread, from the idle step (a functor
  // posted without replacing).
  virtual void post_functor(std::function<void()> task);
  // The element of the newest popup window (or transient popup) of the
  // view that `e` owns (element::popup_owner, the link a shown popup keeps
  // to its anchor); null when none is (html_view_utilities.cpp).
  virtual element* popup_anchored_at(element* e);
  // Shows the element as a popup for the anchor (null: none), or places an
  // element already shown again (html_view_show_popup.cpp): the placement
  // code from the request, else the "popup-position" styles (the popup's
  // points before the anchor's), else 18; the animation fields the request
  // leaves undefined from the anchor's "popup-animation" map, else the
  // popup's (a duration defaults to 200 ms). A first showing that is not a
  // tooltip closes the popups outside the anchor, marks the popup
  // ("popup", content not editable, owned by the anchor) and asks
  // create_popup_window for the window, whose placement runs place_popup;
  // the anchor then owns a popup. False, with nothing shown, when the
  // anchor lies inside the popup, no window shows the anchor (or the
  // popup), or no popup window could be made.
  virtual bool show_popup(element* popup, element* anchor, popup_request rq);
  // The window that shows the popup: made by the platform, entered in
  // `popups` and placed by calling `place` (which answers the popup's
  // border box on the screen); null from a view that makes no popup
  // windows.
  virtual iwindow* create_popup_window(element* popup, element* anchor, std::function<recti()> place,
                                       const popup_request& rq) {
    return nullptr;
  }
  // What placing a popup keeps between calls (a popup window may place its
  // popup again later): the placement code (read and written, see
  // html_popup_placement.h), the explicit point (view coordinates), the fit
  // and sizing modes, the suppress flag (no "popup-request" or
  // "popup-ready"), the attachment side and the opening animation's
  // heading (0 start-to-end, 1 end-to-start) and axis (0 vertical, 1
  // horizontal), filled in when undefined.
  struct popup_place_state {
    uint32_t placement = 18;
    pointi point;
    uint8_t fit_mode = 1;
    uint32_t sizing_mode = 0;
    bool suppress = false;
    int attachment_side = 0;
    tool::int_v animation_heading;
    tool::int_v animation_axis;
    // The anchor's border box on the screen as the caller took it before
    // showing the popup restyled the anchor; empty: asked of the anchor.
    recti anchor_box;
  };
  // Places a measured popup beside its anchor: sends "popup-request" (7),
  // chooses the rectangle against the anchor's work area (the anchor's
  // content box covered exactly for the "overflow-tooltip" roles), writes
  // "hpos", "vpos" and "popup-attachment", moves the popup there and posts
  // "popup-ready" (8). Answers the popup's border box in screen
  // coordinates; the empty rectangle, with no attribute and no event, for
  // a placement code nothing knows.
  recti place_popup(element* popup, element* anchor, popup_place_state& st);
  // Whether a popup can be placed against the anchor's box: the anchor is
  // in the document and laid out, either with a layout record of its own
  // or as inline content (a span) of a laid-out block.
  bool has_anchor_box(element* anchor);
  // Closes the popup that shows the element; false when none does.
  bool hide_popup_of(element* e) { return e && update_popup_of(e, false); }
  // The element the popup showing `e` is anchored at: the popup window's
  // anchor, else the owner of the open popup; null when no popup shows it.
  element* get_popup_anchor(element* e) {
    if (!e) return nullptr;
    element* a = popup_anchor_of(e);
    return a ? a : popup_owner_of(e);
  }
  // Runs a function later on the UI thread (post_functor without replacing).
  void post_function(std::function<void()> f) { post_functor(std::move(f)); }
  // The handle through which other threads post to this view while it
  // lives (html_view_poster.h); made on first request, on the UI thread.
  view_poster* poster();
  // --- hooks of the window (html_view_hooks.cpp) --------------------------------------------
  // The window moved: its popups are placed again (replace_popups).
  virtual void on_move();
  // The window was activated or deactivated: an active window's document
  // takes "ownsfocus" (and, when its layout was valid before, the window
  // updates at once), an inactive one's loses it; then the whole window is
  // refreshed. Answers false.
  virtual bool on_activate(bool active);
  // Every behavior of the element hears on_element_notification, without
  // a subscription test, in chain order.
  virtual void notify_behaviors(element* e);
  // Whether the animation timer may run; the base always lets it.
  virtual bool animation_timer_allowed() { return true; }
  // The native scroll bars of a window that shows them: the range, page
  // and position of one bar; both positions. The base has none (false,
  // nothing).
  virtual bool set_h_scroll_info(int min, int max, int page, int pos) { return false; }
  virtual bool set_v_scroll_info(int min, int max, int page, int pos) { return false; }
  virtual void set_native_scroll_pos(int horizontal, int vertical) {}

  // --- airborne elements (html_view_airborn.cpp) ------------------------------------------
  // Lifts the element out of the document flow (or moves and resizes one
  // lifted before) and puts it on top of airborn_elements. `position` is
  // in device pixels of the view (the screen for modes 3 and 4); with a
  // non-zero keypad `alignment` (1-9) that point of the element's margin
  // box lands on it. A given `size` is the declared size: a negative side
  // measures back from the position (the position is then its last pixel),
  // a side below 1 becomes 300 (width) or 150 (height). The mode sets the
  // record's kind (airborn_kind): 1 AIRBORN_IN_VIEW, 2 AIRBORN_VIEW_WINDOW,
  // 3 and 4 AIRBORN_SCREEN (the position taken to the screen), 5
  // AIRBORN_IN_FLOW; any other keeps it. Modes above 1 show the element in
  // a popup window of its own (show_popup); mode 1 does only while the
  // element sticks out of its container's box or overlaps another popup's
  // element, and closes that window once it fits again. A new record
  // queues a relayout; the old and the new place are invalidated.
  virtual void set_airborn(element* e, pointi position, const sizei* size, int mode, int alignment);
  // Puts a lifted element back: its window closed, out of the list, its
  // record dropped, its style resolved again and a relayout queued.
  virtual void clear_airborn(element* e);
  // Closes the popups opened from inside the element and, when it is shown
  // as a popup itself, its own (html_view_popups.cpp); answers true.
  virtual bool close_popups_of(element* e);
  // Enables or disables the popup window whose element this is, if any.
  virtual void enable_popup_window_of(element* e, bool enable) {}
  // Restyles the element's subtree now, through the view's update queue;
  // true when the element had resolved styles. A view without a queue
  // restyles nothing.
  virtual bool restyle_now(element* e);
  // Clears "current" on every child of the parent that has it.
  void clear_current_among_children(element* parent);

  // --- behaviors by name ---------------------------------------------------------------------
  // A new behavior of that name for the element: the registered factories
  // first (html::create_behavior), then the view's own factory, then the
  // same lookup in the parent view; null when none knows the name.
  tool::handle<ctl> create_behavior(element* e, tool::slice<char> name);
  // The view's own factory: "name:library" asks that behavior library
  // (html_behavior_libraries.h, trusted documents only); a name without a
  // ":" goes to the callback's host, which may answer it with a handler of
  // its own. Null when neither makes one.
  virtual tool::handle<ctl> create_ext_behavior(element* e, tool::slice<char> name);
  // A script's call of a behavior method by name: the element's behaviors
  // in chain order (the window-level ones for a null element), the first
  // call_method that answers true ends it. Unanswered, the view serves,
  // on an element, "_applied_style_rules_" (element::applied_style_rules),
  // "_used_style_properties_" (element::used_style_properties) and
  // "_notifyWinEvent" with one integer argument (raises that accessibility
  // event for the element in the view's window; the result is true). False
  // when nobody answers.
  virtual bool call_behavior_method(element* e, const char* name, const tool::value* argv, int argc,
                                    tool::value& result);
  // A named call from a script's Window ("xcall"), offered to the window's
  // native handlers that subscribe to scripting calls, in turn, until one
  // takes it and sets `result`; false when none does.
  bool call_native_method(const char* name, const tool::value* argv, int argc, tool::value& result);

  // --- what an element's style change tells the view ---------------------------------------
  // The behaviors the style names changed: every attached behavior hears
  // on_behaviors_changed.
  virtual void notify_behaviors_changed(element* e, const tool::string& was, const tool::string& now);
  // The element's style changed (from `was`).
  virtual void notify_style_changed(element* e, style* was) {}
  // The element's visibility changed.
  virtual void notify_visibility_changed(element* e, bool visible) {}
  // The element (with its subtree) was taken out of the view's tree.
  virtual void notify_element_detached(element* e) {}
  // An element's view context is being let go of, and has been
  // (element::release_view_context); the script view tells the script side.
  virtual void on_element_releasing(element* e) {}
  virtual void on_element_released(element* e) {}
  // Whether an update pass is working through elements now.
  bool is_inside_update();
  // Starts the element's transitions and animations from the style it was
  // shown with; false when there was nothing to start.
  // The decision of a style change about the element's CSS animators
  // (html_css_animators.cpp): a content-change effect on a repaint-only
  // change, else transitions of changed properties, then the keyframe
  // animation (restarted only when its name changes). `shown` is the style
  // before the change, the element's c_style the new one.
  virtual bool start_style_animations(element* e, style* shown, int level);
  // An element whose style was dropped while it reacted to its change: it
  // is restyled with the next update (at least at `level`).
  virtual void defer_restyle(element* e, int level) { add_to_update(e, UPDATE_RESTYLE); }
  // The element leaves the stacking context of `owner`.
  virtual void unstack(element* owner, element* e);
  // The element's overflow changed: its scrollbars are brought up to date
  // from a posted task, once however often this is asked before it runs.
  virtual void update_scrollbars_later(element* e) { add_to_update(e, UPDATE_RESIZE); }
  // Whether elements show scrollbars in this view (windows do; the base
  // view and printing do not), and how thick a scrollbar is by default: the
  // width of a vertical one or the height of a horizontal one, in device
  // pixels (a window asks the system at its resolution).
  virtual bool shows_scrollbars() { return false; }
  virtual int scrollbar_thickness(bool vertical) { return 16; }
  // Hands the element's stored value to its behaviors again (behaviors a
  // new style attached take it up).
  virtual void assign_element_value(element* e, const tool::value& val) {}
  // Whether transitions and animations start at all now (nonzero: they
  // are suspended), and the element whose animations are being started.
  int animation_suspension = 0;
  // Scripts switched animation off ("animationsEnabled" false).
  bool animations_off() const { return animations_disabled.is_defined() && animations_disabled.val(); }
  tool::weak_handle<element> starting_element;
  // A style change gave some element another cursor.
  bool cursor_changed = false;
  // The window's blur-behind setting, for the effective state.
  bool blur_behind = false;
  // Set: unloading the document destroys only the owned windows that are
  // not marked to stay; clear: every owned window.
  bool owned_windows_flag = false;
  // The resolution flag the view reports (copied from the process default
  // when the view is made).
  bool logical_pixels = true;
  // A location a host stores with the window (no engine code reads it).
  tool::string home_url;

  // --- registry and current view (html_view_registry.cpp) ------------------------------------
  // Enter and leave the registry under its mutex, around the interface's
  // own operation.
  void on_attach(uintptr_t h) override;
  void on_detach(uintptr_t h) override;
  static tool::handle<view> find_view(uintptr_t h);
  static int registered_views();
  // Every registered view, copied under the registry mutex.
  static tool::array<tool::handle<view>> live_views();
  // The calling thread's current view, or null.
  static view* current();

  // --- debug output (html_view_diagnostics.cpp) ----------------------------------------------
  virtual bool is_print_view() { return false; }
  void output_utf8(uint32_t subsystem, uint32_t severity, tool::slice<char> text);
  virtual void output(uint32_t subsystem, uint32_t severity, tool::slice<char16_t> text);
  virtual void default_output(uint32_t subsystem, uint32_t severity, tool::slice<char16_t> text);
  // The entry the documents call; goes to output.
  void debug_output(uint32_t subsystem, uint32_t severity, tool::slice<char16_t> text) {
    output(subsystem, severity, text);
  }
  // Makes the sink the view's debug output and hands it at once, oldest
  // first, the messages the view held back in debug mode for want of one
  // (the ring then is empty); null goes back to the default output.
  void set_debug_output(view_debug_output* sink);
  virtual bool is_debug_mode() { return debug_mode.is_defined() ? debug_mode.val() != 0 : debug_mode_default; }
  virtual void set_debug_mode(bool on) { debug_mode = on ? 1 : 0; }
  // Writes the caption and the element's ancestor chain as diagnostics.
  void trace_element_chain(const char* caption, element* e);
  static bool debug_mode_default;

  // --- painting hooks ------------------------------------------------------------------------
  // The element is shown as a popup and the graphics paints the view's
  // document: the popup is painted by its own pass.
  bool is_popup_owner_root(gool::graphics* gx, element* e);
  // The view's paint hook of a layer, asked before the default drawing
  // when the element's painter flag of that layer is set; true when the
  // hook drew the layer. The base view draws nothing.
  virtual bool paint_background_hook(gool::graphics* gx, element* e, gool::geom::point_t<int> at) { return false; }
  virtual bool paint_content_hook(gool::graphics* gx, element* e, gool::geom::point_t<int> at) { return false; }
  virtual bool paint_foreground_hook(gool::graphics* gx, element* e, gool::geom::point_t<int> at) { return false; }
  virtual bool paint_outline_hook(gool::graphics* gx, element* e, gool::geom::point_t<int> at) { return false; }

  // --- platform hooks ------------------------------------------------------------------------
  // Sounds the platform's beep of a MessageBeep sound type; what the engine
  // beeps for goes through here, so a view can keep quiet or tell.
  virtual void beep(uint32_t sound_type);
  // Touch input of the platform window (the message's two words); a view
  // without a touch handler takes none.
  virtual bool handle_touch(uintptr_t wparam, uintptr_t lparam) { return false; }
  // The images shown while dragging: normal, copy and no-drop, and the
  // mouse point inside them (`offset`, given as the mouse point in the
  // dragged image). A view that draws no variants uses the dragged image
  // for all three and leaves the offset.
  virtual void get_drag_images(gool::image* img, gool::geom::point_t<int>& offset, tool::handle<gool::image>& normal,
                               tool::handle<gool::image>& copy, tool::handle<gool::image>& no_drop) {
    normal = img;
    copy = img;
    no_drop = img;
  }
  // Registers a hot key with the platform (id, engine key code, key-state
  // bits): the id, or 0 when the window cannot; unregister answers whether
  // it could.
  virtual uint32_t register_hotkey(uint32_t id, uint32_t key, uint32_t modifiers) { return 0; }
  virtual bool unregister_hotkey(uint32_t id) { return false; }

  // --- the window's view-level operations (html_view_window.cpp) ------------------------------
  // Shown: the animations step at once; hidden: the finite ones stop.
  void on_visibility_change(bool shown) override;
  // One step of the running animations.
  void step_animations() override;
  // After the native frame: the media values are evaluated again and the
  // view hears its current client size.
  void refresh_frame() override;
  // The host's record of the window.
  tool::resource* get_host_record() override { return host_record; }
  void set_host_record(tool::resource* r) { host_record = r; }
  // The platform is recent enough for the newest window features.
  virtual bool has_modern_os() { return false; }
  // A host sets an element's value: the value goes to its behaviors.
  virtual bool set_element_value_from_host(element* e, const tool::value& v, uint32_t flags) {
    return set_element_value(e, v, flags);
  }
  // The frame around the client area, as margins (left, top, right,
  // bottom): none for a view without a native frame; a client rectangle
  // grown by them.
  virtual recti window_rect_from_client() { return recti(0, 0, 0, 0); }
  recti client_to_window_rect(const recti& client);
  // Places the window (the rectangle is of the client area with `client`);
  // the view only notes that it was placed on purpose.
  virtual bool set_window_rect(const recti& r, bool client);
  bool placed_explicitly = false;

  // --- window relations ---------------------------------------------------------------------
  void set_parent(view* p) { parent = p; }
  view* get_parent() { return tool::handle<view>(parent).ptr(); }
  void set_independent(bool on) { independent = on; }
  bool is_independent() const { return independent; }
  void set_main_window(bool on) { main_window = on; }
  bool is_main_window() const { return main_window; }
  void set_callback(view_callback* cb);
  view_callback* get_callback() { return callback; }
  bool destroy_window() override { return false; }
  // The live views whose parent is this view (independent ones only with
  // `all`).
  tool::array<tool::handle<view>> child_views(bool all);
  // Destroys the windows of the child views: all of them for a main
  // window, else those that are not independent.
  void close_child_views();
  virtual int get_window_state() { return WINDOW_STATE_NA; }
  virtual bool show_window(int state) { return false; }
  // Asks the window to close: unconditionally with `forced`, else on the
  // document's answer. The platform window posts its close request (a child
  // window closes nothing) and answers true; the view alone answers false.
  virtual bool close_window(bool forced) { return false; }

  // --- window state, attributes and sizing (html_view_window_state.cpp,
  // html_view_window_attributes.cpp, html_view_sizing.cpp) ------------------------------------
  // The platform window's state changed: popups of the document close, the
  // root's "window-state" becomes the state's word (styles match it), and
  // a window that is not shown, maximised or full screen drops hover and
  // pressed states through a "mouse-leave" at (0, 0); else the hover is
  // checked again. Without a document only the leave (minimised or hidden).
  virtual void on_window_state_changed();
  // Removes the "window-frame" behavior, then for a non-zero type attaches
  // a new one at window level; always true.
  bool set_frame_type(int type) override;
  // Enabling clears the disabled mark and gives the focus back to the
  // remembered element (cause 0, forced) before the native window is
  // enabled; disabling sets the mark. The native answer.
  bool enable_window(bool on) override;
  // The platform window's own enabling; true where there is nothing to do.
  virtual bool enable_native_window(bool on) { return true; }
  // A click (mouse code 255) or double click (5) on the notification-area
  // icon posts "trayiconclick" or "trayicondoubleclick" with the map
  // {screenX, screenY, buttons}, replacing an equal event still queued; any
  // other code answers false and posts nothing.
  virtual bool on_tray_icon_event(int x, int y, int buttons, int code);
  // The root's window attributes into the record; nothing without a
  // document.
  void read_window_params(window_attributes& out);
  // Loads the image at the URL (against the document's) and makes it the
  // window icon when it decodes.
  virtual void load_window_icon(tool::slice<char16_t> url);
  // While the user drags an edge (keypad code) the proposed window
  // rectangle keeps the aspect ratio, else the root style's size limits;
  // false when the view leaves the rectangle to the system.
  virtual bool on_sizing(int edge, recti& r);
  // The client area got its size: stored, window behaviors hear it, and a
  // non-empty size with a document updates the "width" and "height" media
  // values, relays the document out and places the popups again.
  void on_size(sizei sz) override;
  // Called right after on_size stored the size.
  virtual void on_size_changed() {}
  // Set: a resize resets the document's measurement before the layout.
  tool::int_v relayout_on_resize;
  // Where a new window for this view goes (screen coordinates): the
  // creation parameters, the work area and the document's size.
  recti initial_window_rect(const window_params& p);
  // The popup windows of the elements inside the element (not its own)
  // become owned by the window that shows the element (its popup window,
  // or an ancestor's, else the view's own).
  void reparent_popups(element* e);
  // The placement the window would take before the document sized it.
  virtual void set_window_placement(const recti& r, bool flag) {}
  // The work area of the monitor of that index (the application's list);
  // false when there is no such monitor.
  virtual bool monitor_work_area(int index, recti& out);
  // What scripts that may close it: 1 a frame window,
  // 2 a dialog window, 0 anything else (a child or popup window, a view
  // without a platform window).
  virtual int view_kind() { return 0; }

  // --- window state, frame and placement --------------------------------------------------------
  // What scripts ask of their window. A view without a platform window
  // answers the defaults: no caption, no icon, no size limits, no ratio,
  // every switch off, the requests refused, no notification-area icon.
  virtual tool::ustring get_window_caption() { return tool::ustring(); }
  virtual bool set_window_caption(const tool::ustring& text) { return false; }
  // The icons (get_window_icon, set_window_icon: null removes them) and
  // the topmost, minimizable and maximizable switches are the window
  // interface's.
  // The limits in device-independent pixels; false while none is kept. A
  // size with a zero side clears the limit.
  virtual bool get_min_size(sizei& out) { return false; }
  virtual bool get_max_size(sizei& out) { return false; }
  virtual bool set_min_size(sizei s) { return false; }
  virtual bool set_max_size(sizei s) { return false; }
  // Width over height kept while the user drags an edge; undefined: none.
  virtual tool::float_v get_aspect_ratio() { return tool::float_v(); }
  virtual void set_aspect_ratio(tool::float_v r) {}
  // Whether the window is on the desktop's current workspace; undefined
  // when nobody can tell.
  virtual tool::byte_v is_on_active_space() { return tool::byte_v(); }
  // The desktop's current workspace changed; the view itself does nothing
  // (a script window tells its scripts).
  virtual void on_space_change() {}
  // 0 stops asking for attention, 1 asks for it, 2 insists.
  virtual bool request_attention(int kind) { return false; }
  // The notification-area icon: shown or updated (a window has one),
  // removed, and its place on the screen.
  virtual bool show_tray_icon(gool::image* img, const tool::ustring& tip) { return false; }
  virtual bool remove_tray_icon() { return false; }
  virtual bool get_tray_icon_place(recti& out) { return false; }
  // Moves the window to the rectangle (screen, device pixels; with
  // `client` it is the client area's).
  virtual bool move_window(const recti& r, bool client) { return false; }
  using iwindow::move_window;
  // Set ("animationsEnabled" false): style changes start no transitions,
  // keyframe animations or effects, and effect changes apply at once.
  tool::byte_v animations_disabled;

  // --- events ------------------------------------------------------------------------------
  // Appends a behavior to the window-level chain (it is attached to the
  // view's document first).
  void attach_window_behavior(ctl* b);
  void detach_window_behaviors();
  bool detach_window_behavior(ctl* b);
  bool detach_window_behavior_by_name(tool::slice<char> name);
  ctl* first_window_behavior() { return window_behaviors; }
  bool handle_window_method_call(method_params& params);
  bool handle_element_method_call(element* e, method_params& params);
  // Asks the document whether the window may close ("closerequest"); false
  // when a receiver prevented it.
  bool request_document_close(element* root, int reason);
  virtual tool::value get_close_request_data() { return tool::value(); }
  // Offers a request to the host's callback: true when the host took it.
  // The focus change asks for the on-screen keyboard with a one-character
  // text when the focus enters an element that takes text, and with an
  // empty one when it leaves for one that does not; windows act on it when
  // the host does not.
  virtual bool ask_callback_command(element* e, tool::slice<char16_t> command);

  // --- the UI thread (html_view_ui_thread.cpp) -----------------------------------------------
  // Queues a functor for the UI thread; with `replace`, an equal functor
  // still queued (the same object) is not queued twice.
  void post_functor(tool::functor* f, bool replace);
  // Runs the functors queued so far, in order; the number run.
  int run_posted_functors();
  bool has_posted_functors();
  // Wakes the UI thread when something was posted; the platform window
  // posts its wake-up message.
  virtual void post_wakeup() {}
  // Runs the task on the UI thread and answers its answer: at once on the
  // UI thread itself; from another thread it waits until the task has run,
  // and answers false without running it when the UI thread did not take
  // it: the limit (call_limit_ms) passed while that thread was busy, the
  // view left its window meanwhile (the wait ends then), or the UI thread
  // was itself waiting for the caller (refused at once:
  // tool::thread_wait). A task not taken never runs.
  bool run_on_ui_thread(std::function<bool()> task);
  // Always queues; with `wait` waits like run_on_ui_thread, except that on
  // the UI thread itself (where a wait could only time out) the task runs
  // at once.
  void exec_on_ui_thread(std::function<bool()> fn, bool wait);
  bool is_ui_thread() const;
  // The view has left its window: the calls other threads wait for are
  // cancelled and new ones refused (their waiters answer at once).
  void close_waiting_calls();
  // Runs what the asynchronous dispatcher of the view's thread has queued;
  // true while work is pending.
  bool run_pending_async_work();
  bool has_pending_async_work();
  static uint32_t call_limit_ms;

  // --- time ----------------------------------------------------------------------------------
  virtual uint64_t get_ticks();
  uint64_t get_time() { return get_ticks(); }

  // --- resolution ----------------------------------------------------------------------------
  // The view's own resolution (html_view_media.cpp): setting it lays the
  // document out afresh; without one (or after reset_ppi, which has the
  // document updated in full) the process-wide provider answers.
  void set_ppi(gool::geom::size_t<int> r) override;
  gool::geom::size_t<int> get_ppi() override;
  void reset_ppi() override;
  // Whether the view's CSS pixels are device-independent pixels.
  // Undefined: as the process-wide default says.
  bool px_in_dips() override { return dpi_scaled.is_defined() ? dpi_scaled.val() != 0 : px_in_dips_default; }
  tool::int_v dpi_scaled;
  // The monitor's resolution changed: set_ppi, then one media update.
  virtual void set_resolution(gool::geom::size_t<int> r);
  gool::geom::size_t<int> viewport_size() override { return get_client_size(); }

  // --- text ---------------------------------------------------------------------------------
  // The back end's analysis and shaping of a text block's flow from its
  // content nodes (html_text_flow.h, text_flow_analyzer).
  virtual void analyze_text_flow(element* e, tflow::text_flow& flow, tool::slice<tool::handle<node>> content);
  // The analysis of a stretch of a plain flow's content into `out`
  // (html_text_flow.h, text_range_analyzer): false, and nothing filled,
  // when this view's back end offers none.
  virtual bool analyze_text_range(element* e, gool::tflow::text_flow_data& out, tool::slice<tflow::text_piece> pieces);

  // --- fonts and language --------------------------------------------------------------------
  // The largest font size in pixels. FreeType refuses sizes of more than
  // 65535 pixels to the em, and a refused size ends the drawing of every
  // text in the process; a style can ask for far more (a million inches, a
  // zoom of 1000).
  static constexpr float max_font_pixels = 16384.0f;
  // The font of a computed style, made once per style record; its size in
  // pixels is held within 0 and max_font_pixels.
  gool::font* get_font(style* st);
  virtual style* get_default_style();
  virtual tool::ustring& get_default_language(tool::ustring& out);
  virtual tool::ustring& get_parent_language(tool::ustring& out);
  virtual tool::ustring& get_language(tool::ustring& out);
  virtual void set_language(const tool::ustring& lang);
  // Right-to-left window: the default style's direction is "rtl".
  bool rtl = false;

  // The built-in ellipsis glyph, made once per view.
  gool::path_image* get_ellipsis_image();
  // A new text object holding the text, attached to the document root so
  // that it takes the document's styles (html_text_layout.cpp).
  tool::handle<gool::text_layout> create_text_layout(tool::slice<char16_t> text);
  // The rendered box shadows and glow outlines of this view.
  html::shadow_cache& shadow_cache() { return shadows; }

  // --- capture and event owner (html_view_focus.cpp) --------------------------------------------
  // A null element releases the capture and re-checks the hover at once.
  virtual void set_capture(element* e);
  // Every mouse event goes to the element itself.
  virtual void set_strict_capture(element* e);
  // The capture a scrollbar part takes on a press: every mouse event goes
  // to the element until the release, wherever the pointer is, and the
  // capture mark says a part holds it.
  void set_capture_for_part(element* e);
  bool capture_is_for_part() const { return capture_for_part && capture_element; }
  virtual element* get_capture() { return capture_element.ptr(); }
  // Only the element that holds the capture releases it.
  virtual void release_capture(element* e);
  // Mouse and focus handling stay inside the owner (the document: none);
  // a focus outside it moves to the owner's first tab stop.
  virtual void set_event_owner(element* e);
  virtual element* get_event_owner() { return event_owner.ptr(); }
  // The window runs its own move or size loop: no hover re-checks.
  virtual void lock_hover_check() { hover_check_locked = true; }
  virtual void unlock_hover_check() { hover_check_locked = false; }

  // --- focus (html_view_focus.cpp) ----------------------------------------------------------------
  // The change itself: the request, focus-out, the switch, focus-in, blur,
  // got-focus, and the window's notices, in that order.
  virtual bool set_focus(element* e, uint32_t cause, bool forced);
  // "[autofocus]", then a dialog's first field that takes typing, then its
  // default button, then the first tab stop (set), or clearing the focus
  // (not set).
  bool set_initial_focus(bool set);
  // The element a "for" attribute passes the focus to, else the element.
  element* focus_delegate_of(element* e, bool displayed_only);
  // Offers a focus event to the window-level focus handlers.
  void notify_window_focus_handlers(event_focus& evt);
  // The focus entered (left) the element: the base closes the popups owned
  // inside an element the focus left; windows add their accessibility
  // notices.
  virtual void on_focus_changed(element* e, bool entered);
  // Switches the window's input method on or off.
  virtual void enable_ime(bool on) {}
  // Whether the view takes input: not while its window is disabled.
  virtual bool accepts_input() { return !input_disabled.is_defined() || input_disabled.val() == 0; }
  bool is_window_enabled() override { return accepts_input(); }
  // The deepest element on both layout-parent chains (e's layout parent
  // when both are e); null when the two share none.
  element* common_layout_parent(element* a, element* b);
  // 1 views and frame windows, 2 dialogs, 0 printing views.
  virtual int top_window_kind();

  // --- focus navigation (html_view_focus.cpp) ---------------------------------------------------
  // Directions: 0 next, 1 previous, 2 and 8 first, 3 and 9 last, over the
  // stops of Tab (no menu bar, a group of radios once).
  bool move_focus(uint32_t direction);
  element* find_focus_target(uint32_t direction, element* from, bool& wrapped);
  // The first element of the root's tab order that takes typing; null for
  // none.
  element* first_text_field(element* root);
  // Whether navigation wraps at the ends of the tab order; a view that
  // takes the wrap-around itself answers true from on_focus_wrap.
  virtual bool focus_wraps() { return true; }
  virtual bool on_focus_wrap(bool forward) { return false; }

  // --- keyboard (html_view_keys.cpp) ----------------------------------------------------------
  // The window's key entry: command 0 key-down, 1 key-up, 2 key-char.
  // A character beyond the basic plane may come as its two UTF-16 units,
  // one key-char each (as the platform's character messages bring it): the
  // high one is kept and the low one delivers a single key-char of the
  // whole code point, so that no handler sees half a character. A unit of
  // a pair that does not complete one is dropped.
  virtual bool on_key(uint32_t cmd, uint32_t key, uint32_t key_state, tool::int_v platform_key);
  // What the window knows of the key it hands to on_key next, copied into
  // that key-down's or key-up's event (event_key::physical_code and
  // key_value) and cleared by on_key.
  struct key_details {
    uint32_t physical_code = 0;
    tool::ustring value;
  };
  key_details next_key;
  // Between "compositionstart" and the composition's end (its committed
  // text or an empty update): key events say they come while composing.
  bool in_composition = false;
  // Escape, Enter, Tab and access keys, when nothing handled the key; F10,
  // and Alt pressed and released alone, activate the document's menu bar
  // (the first element with the "menu-bar" behavior, sent the activation
  // request); Shift+F10 asks for the focus element's context menu.
  virtual bool handle_default_keys(uint32_t cmd, uint32_t key, uint32_t key_state);
  // The input method's composition, as key events of the focus element
  // (the document without one): 5 "compositionstart"; then, for text being
  // composed (kind 0), 3 "compositionupdate" and, for the committed text
  // (kind 1), 4 "compositionend", each carrying the text, the target clause
  // (first, last; (0, 0) for none) and the caret (undefined when absent).
  // False without a document; else whether an element handled the event.
  virtual bool on_composition_start();
  virtual bool on_composition(int kind, tool::slice<char16_t> text, int clause_first, int clause_last,
                              tool::int_v caret);
  // The keyboard's input language changed (a locale name such as "fr-FR"):
  // kept in input_language even without a target; then "inputlangchange"
  // (behavior event 25, the name as its data) is posted to the focus
  // element, else the document, replacing an equal one still queued.
  virtual void on_input_language_change(const tool::ustring& locale);
  tool::ustring input_language;
  bool on_composition_event(uint32_t code, tool::slice<char16_t> text, int clause_first, int clause_last,
                            tool::int_v caret);

  // --- context menus (html_view_context_menu.cpp) --------------------------------------------
  // A request for a context menu at a client point (both coordinates
  // negative: from the keyboard, for the focus). The transient popups go;
  // the target (the hover element, or the focus, a popup's owner standing
  // for the popup; the document without one) hears "context-menu" (16),
  // with "x" and "y" in DIPs for the mouse; a handler names the menu in
  // the event's source. Refused when the target already owns a popup.
  // Then "context-menu-setup" (15), and when nobody handles it the menu's
  // "[command]" items take the states their commands answer. The menu is
  // shown for the element that handled the request (only when the target
  // is inside it) at the point (placement 32) or, without one in the
  // data, beside it (placement 2), and takes the focus. True when shown.
  virtual bool handle_context_menu(int x, int y);
  // Before a context menu shows: asks the owner, through the command walk,
  // "check:" the item's "command" attribute; when the walk is handled with
  // a defined result, the item is disabled when the query was refused or
  // the result has bit 2, checked when it has bit 1 (else both cleared);
  // otherwise its states stay. The item is restyled either way. Answers
  // false, so a walk over the items goes on.
  bool update_menu_command_state(element* item, element* owner);
  // The element that takes keys for the element (the focus element when
  // null): its nearest focusable ancestor's "current" descendant.
  element* get_key_target(element* e);
  // Offers a method call to the element's behaviors; the click method of
  // an element that no behavior takes focuses a focusable element.
  bool call_element_method(element* e, method_params& params);
  // Asks for the element to be scrolled into view.
  virtual void request_scroll_into_view(element* e, bool to_top, uint32_t options) {
    scroll_to_view(e, to_top, options);
  }

  // --- animation frames ----------------------------------------------------------------------
  // True when this asks for a frame, false when one was already pending;
  // a window arms its animation timer here.
  virtual bool request_animation_frame();
  // Some element is in the animation list.
  virtual bool has_animations() { return animated_elements.size() > 0; }
  // The timer entry of the loop: at most one tick per 8 ms slot; a hidden
  // window ticks nothing; a view that ends with nothing running (or that
  // has no native window) stops every animation.
  virtual void on_animation_timer();
  // A frame is drawn: the due animations step first. Answers whether
  // another frame is wanted.
  bool on_animation_frame();

  // The block formatting context root kept while the layout runs: a block
  // that starts a new context stores itself for its pass and puts the
  // previous root back on exit. Code deep inside the layout (lines of text,
  // floats met in nested blocks) reaches the root's floats through the
  // services below.
  tool::handle<element> bfc_root;

  // The document whose layout is being made now (its create_layout or its
  // layout_in_view), and the one being sized to this view or its frame
  // (layout_in_view only): null outside those passes, and put back as they
  // were when a pass ends, so a document laid out inside another's pass
  // leaves the outer one in place (html::layout_document_scope).
  tool::handle<document> laying_out_document;
  tool::handle<document> sizing_document;
  // The element layout passes running in this view now, nested ones
  // counted each (html::layout_pass). A pass empties an element's least
  // size before it measures the content again, so what code reached from
  // inside a pass reads of the element may be half made.
  int layout_passes = 0;
  // The boxes given a width (element::set_width), laid out or found
  // laid out at it: what a change costs the layout, counted.
  uint64_t boxes_sized = 0;
  // The paragraphs of edited content holding shaped text, which a sweep
  // lets rest once they are out of reach, the count past which a layout
  // sweeps between children, and the count the last sweep kept
  // (html_text_dormancy.h).
  tool::array<tool::handle<element>> shaped_paragraphs;
  int shaped_sweep_at = 0;
  int shaped_kept = 0;
  // The layout children a block's drawing or hit test read or held (a
  // search's probes, the children walked, each child of a copied list):
  // what a frame or a pointer move costs beyond what it shows, counted.
  uint64_t children_visited = 0;
  // Scopes that keep the view's passes in one generation of the pass
  // counter (html::layout_generation_scope): a document's width and
  // height passes.
  int layout_generation_holds = 0;

  // --- floats of the formatting context (html_view_floats.cpp) ----------------------------------
  // The kept root, found from the element when none is kept; a missing root
  // is reported (only an element outside any document has none).
  element* get_bfc_root(element* e);
  // The kept root's floats context; null without a root or context. Never
  // creates one.
  floats_ctx* get_bfc_floats();
  // The horizontal room of the band of `rows` rows from y (one row unless
  // asked), in e's coordinates: what the root's floats leave free, else e's
  // content extent.
  gool::geom::range_t<int> get_line_span(int y, element* e, int rows = 1);
  // The first y (in e's coordinates) at or below y where a line `width`
  // pixels wide fits beside the root's floats; y when there are none.
  int next_fit_y(element* e, int y, int width);
  // Places the float on the left (right) of the root's context at e's y,
  // creating the context on first use, and answers the line span at y as
  // get_line_span does.
  gool::geom::range_t<int> push_left_float(element* f, int y, element* e);
  gool::geom::range_t<int> push_right_float(element* f, int y, element* e);
  // The same placement, for a flow that has no use for the line span.
  void place_float(element* f, int y, element* e, bool right, int8_t fraction = 0);

  // The element at a point of the view's client area (`popups`: the
  // view's popup windows are looked at too); null when nothing is there
  // (html_view_hit.cpp). The lifted elements of kind AIRBORN_IN_VIEW lie
  // above the document, newest first; while an element holds the mouse
  // capture it is asked alone and answers for the whole view; otherwise the
  // document's layout decides.
  virtual element* find_element_at(pointi at, bool popups);
  // The hit hook: whether the element answers for a point of its own box
  // (its coordinates) where none of its content, parts or scrollbars is;
  // a refused element lets the hit go on to what lies under it. Asked
  // only then, after the element's content, so that it never stops a hit
  // short of the children. The base view accepts every hit.
  virtual bool accepts_hit(element* e, pointi at) { return true; }

  // --- mouse (html_view_mouse.cpp) ---------------------------------------------------------
  // The platform window's mouse entry: tracks the pointer's arrival and
  // departure, rest and held buttons with view timers, then dispatches.
  // Codes: 0 enter, 1 leave, 2 move, 3 up, 4 down, 5 double click, 6 wheel,
  // 7 tick, 8 idle; positions in view coordinates; device 4 for a mouse.
  virtual bool on_mouse(uint32_t cmd, uint32_t buttons, uint32_t key_state, pointi pos, uint32_t device);
  // One mouse input made into engine events: the target, hover
  // transitions, clicks, triple clicks, drag requests, the wheel and the
  // cursor.
  bool dispatch_mouse(uint32_t cmd, uint32_t buttons, uint32_t key_state, pointi pos, uint32_t device);
  // The hover re-check from the idle step.
  virtual void check_hover_later(bool force);
  // Whether a screen point is over this view's window (or one of its own).
  virtual bool is_point_over_view(pointi screen) { return true; }
  // A modal state of the platform window blocks the view's input.
  virtual bool is_input_blocked() { return false; }
  // The view's double-click time (a press this soon after a double click
  // is a triple click), and the platform's (the pointer rests after it).
  virtual uint32_t get_double_click_time() { return 400; }
  virtual uint32_t platform_double_click_time() { return 500; }
  // The element whose running scroll animation takes input aimed at the
  // element; null when the view takes no input.
  element* animated_scroller_of(element* e);
  // Shows the cursor.
  virtual void set_cursor(gool::cursor* c) {}
  // The tooltip for a point of the view (html_view_tooltip.cpp): the
  // element under it and then its ancestors are asked in turn, each first
  // through "tooltiprequest" (159) offered to its own behaviors (an element
  // answered is the tooltip, a string replaces "title", a bare handled
  // answer suppresses any tooltip), then its "title", "tooltip" (markup)
  // and "titleid" attributes (placement 32), then an overflowing text
  // (placement 4 or 6 across, 7 or 9 down, the second for "rtl"). No
  // tooltip for popups and elements that own one, nor when the element a
  // source names cannot be built or found. True with the three outputs set.
  virtual bool get_tooltip(pointi at, tool::handle<element>& tip, tool::handle<element>& anchor, int& placement);
  // Closes the view's transient popup windows (tooltips).
  virtual void destroy_transient_popups();
  // The root element of the popup window the element is shown in, or null
  // (none while the view shows no popup windows).
  virtual element* popup_window_root_of(element* e) { return nullptr; }
  // The view's popup windows, in the order they were opened (`popups`).
  virtual int popup_window_count() { return popups.size(); }
  virtual iwindow* popup_window_at(int index) {
    return index >= 0 && index < popups.size() ? popups[index].ptr() : nullptr;
  }

  // --- the popup list (html_view_popups.cpp) ----------------------------------------------------
  // The view's popup window records, oldest first, held strongly; a record
  // enters when the platform makes its window and leaves through
  // forget_window (or reset). `pump_lock` guards the list; it is
  // re-entrant, since closing a popup under it makes the window report
  // back through forget_window on the same thread. Everything here runs on
  // the UI thread.
  tool::array<tool::handle<iwindow>> popups;
  std::recursive_mutex pump_lock;
  // An open record: a popup or transient popup window.
  static bool is_open_popup(iwindow* w) { return w && (w->is_popup_type() || w->is_type_one()); }
  // The newest record whose root is the element, or null; the record stays
  // the list's.
  virtual iwindow* find_popup_by_element(element* e);
  // The element is in the "popup" state and an open record shows it (a
  // tool or child window is not a popup).
  bool element_popup_is_open(element* e);
  // Closes, newest first, every open popup that is not on the element's
  // owner chain (the element itself, its ancestors, and from a popup's
  // root the popup's anchor): what opening another popup for the element
  // leaves open are the popups it lies in. Nothing for null.
  virtual void close_popups_outside(element* e);
  // Closes the popups opened from inside the element, newest first and the
  // popups opened from inside each before it; never one that contains the
  // element. Nothing for null.
  void close_owned_popups(element* e);
  // Dismisses the element's popup: its inner popups first; then, when a
  // record shows it, the owner is forgotten (keep false) or gets the focus
  // back later (keep true, posted), and a hover inside the element moves
  // to the anchor with mouse-leave sinking and bubbling through the chain
  // below the element; "popup-dismissing" (19) goes to the anchor (the
  // element itself without a record) with the element as source; and the
  // record's window is asked to close (close_popup_window), after which it
  // reports through forget_window. Answers true.
  virtual bool update_popup_of(element* e, bool keep_focus);
  // The record's window is gone: the root leaves the popup state (and its
  // anchor, when no other open record is anchored at it, the owns-popup
  // state), a hover inside the root moves to the anchor, the record leaves
  // `popups`, a tooltip the document made is released, "popup-dismissed"
  // (9) goes to the root with the anchor as source, the anchor gets
  // mouse-leave when the pointer is no longer over it, and a focusable
  // owner gets the focus back later. False (reported) for a record not in
  // the list, which changes nothing.
  virtual bool forget_window(iwindow* w);
  // close_popups_of the document; answers true.
  virtual bool close_all_popups();
  // Asks the record's window to close; the window reports through
  // forget_window. The base, without native windows, forgets it at once.
  virtual void close_popup_window(iwindow* w) { forget_window(w); }
  // close_all_popups from the idle step; asking again while it waits posts
  // nothing more. Answers what post_task answers (true when already asked).
  bool close_popups_later();
  bool popups_closing_later = false;
  // Posts "visualstatechange" (17) from the element to itself, replacing
  // an equal pending one; the reason is the flag.
  void post_visibility_change(element* e, bool visible);
  // Flushes the updates, then repaints at once the popup window of the
  // first element from `e` up (owner, else parent) that one shows; else
  // (also for null) the view's own window.
  void update_window_of(element* e);
  // The most recently added child window whose owner element is `e`: a
  // popup window anchored at it, or a child view showing it as its
  // document; null when there is none.
  virtual iwindow* window_of_element(element* e);
  // Native child windows shown inside elements (their window parts, kept
  // from the behavior's making until its detach): adding one twice keeps
  // one entry; removing answers whether it was there.
  void add_embedded_window(iwindow* w);
  bool remove_embedded_window(iwindow* w);
  const tool::array<tool::handle<iwindow>>& embedded_windows() const { return embedded; }
  // Device pixels of a length in device-independent pixels.
  int dips_to_pixels(int dips) { return dips * get_ppi().x / 96; }

  tool::weak_handle<element> hover_element;
  tool::weak_handle<element> pressed_element;
  tool::weak_handle<element> tooltip_owner;
  // The sticky-scroll probe: while a sticky-scrolling element draws, it
  // names itself the owner and clears the result; the first text block
  // drawn with text at the clip's vertical range becomes the result (the
  // line the sticky header stands over).
  tool::weak_handle<element> sticky_probe_owner;
  tool::weak_handle<element> sticky_probe_result;
  uint32_t last_buttons = 0;
  uint32_t last_mouse_cmd = 0;
  uint64_t last_dblclick_time = 0;
  // The person's last activating input (html_user_activation.h): set by
  // on_key and dispatch_mouse alone.
  user_activation activation;
  pointi down_pos;
  tool::int_v drag_detected;
  uint64_t last_wheel_time = 0;
  bool in_drag_drop = false;
  tool::int_v mouse_inside;

  // --- drops onto the window (html_view_drag.cpp) ------------------------------------------
  // The platform window's drag reports: a drag enters, moves over or drops
  // at a client point (the element under it, popups first, takes the
  // events), or it leaves or is cancelled. `mode` may be changed by the
  // handlers; the answer is whether an element handled the report. A drop
  // over no element answers false and sends nothing.
  // Drags a data set out of the view from `source` with the allowed
  // effects (1 copy, 2 move), the image shown and the pointer's offset in
  // it; `effect` receives the effect the drop took. A view without a
  // window of its own drags nothing (false).
  // The platform window's drag loop; the base drags nothing (false).
  virtual bool start_platform_drag(clipboard::data* d, uint32_t& effect, element* source, gool::image* img,
                                   pointi hot_spot) {
    return false;
  }
  // --- outgoing drags (html_view_drag_out.cpp) -----------------------------------------------
  // Runs the platform's drag loop with `in_drag_drop` set; its answer, the
  // resulting mode written back to `mode` (1 copy, 2 move, 3 any).
  bool do_drag_drop(clipboard::data* d, uint32_t& mode, element* source, gool::image* img, pointi offset);
  // A drag from the root element with the image, `at` its offset.
  bool drag_image(gool::image* img, pointi at, clipboard::data* d, uint32_t& mode);
  // A drag with a snapshot of the element: "drag-source" is set while it is
  // drawn; a box is drawn from its border box, an inline element is cut
  // out of its block container from its first to its last caret position.
  // An element without a visible box drags nothing (false, reported). A
  // snapshot larger than max_drag_snapshot_pixels drags without an image.
  bool drag_element(element* e, clipboard::data* d, uint32_t& mode);
  static constexpr uint64_t max_drag_snapshot_pixels = uint64_t(4096) * 4096;
  virtual bool on_drag_enter(clipboard::data* d, uint32_t& mode, pointi at, element* source);
  virtual bool on_drag_over(clipboard::data* d, uint32_t& mode, pointi at, element* source);
  virtual bool on_drop(clipboard::data* d, uint32_t& mode, pointi at, element* source);
  virtual bool on_drag_leave(element* source);
  virtual bool on_drag_cancel(element* source);
  // The view-level step of every report: enter picks the drop target (the
  // element that answers the "dragaccept" query at E) and sends it
  // "dragenter"; leave sends the target "dragleave" and forgets it; other
  // codes move the target when the query picks another element, then send
  // the code to it through the full exchange pass.
  bool handle_exchange(uint32_t code, clipboard::data* d, uint32_t& mode, element* e, pointi at, element* source);
  // The element that accepts the data at E: the first that handles the
  // query sinking from the root to E or bubbling back; null when none did
  // or a handler refused.
  element* find_drop_target(clipboard::data* d, uint32_t mode, element* e, pointi at, element* source);
  tool::weak_handle<element> drop_target;
  tool::int_v touch_gesture_active;

  // --- gestures (html_view_gesture.cpp) --------------------------------------------------------
  // The platform's gesture notification. A start arms the press timer
  // (100 ms; a pan of more than 10 units in all disarms it); a swipe's
  // speed is the whole pan over the time since the start (at least 1 ms)
  // in units per second, and one below 1024 is no swipe (false). The event
  // goes to the capture (or the event owner): strictly, to an inline
  // owner, or to the element under the pointer inside it; else to the
  // hover element; a running scroll animation above takes it. The start
  // answers whether a handler claimed the gesture, the others whether one
  // handled it. False without a document of this view. After a start's
  // dispatch, accepted_gestures holds the gestures the target and its
  // event parents accepted (their pan directions: 0x01 and 0x02 pans,
  // 0x04 zoom, 0x08 rotation); the platform hands touch contacts on by it.
  bool handle_gesture(const gesture_params& p, int device);
  uint8_t accepted_gestures = 0;
  // The press the timer makes: code GESTURE_CODE_PRESS, device 0.
  void send_gesture_press();
  // To the event owner when the target lies outside it, then the traversal.
  bool send_gesture_event(element* target, event_gesture& evt);
  // The view's handler, the window behaviors, sinking to the target and
  // bubbling back, the window behaviors and the view again; each element
  // is offered the event in its own coordinates. Whether it was handled.
  bool dispatch_gesture_event(element* target, event_gesture& evt);
  bool sink_gesture_event(element* e, element* stop, event_gesture& evt, element** first = nullptr);
  bool bubble_gesture_event(element* e, element* stop, event_gesture& evt, element** first = nullptr);
  bool gesture_claimed = false;
  uint64_t gesture_start_ticks = 0;
  gool::geom::point_t<float> gesture_pan;
  // Swipes slower than this (units per second) are plain pan ends.
  static constexpr float MIN_SWIPE_SPEED = 1024.0f;

  // --- posted work and the idle step (html_view_idle.cpp) ------------------------------------
  // Queues a task for the idle step; false (still asking for idle) when
  // `once` is set and the task is already queued. A task whose call answers
  // false is not finished and runs again in the next pass.
  virtual bool post_task(tool::functor* f, bool once);
  // Popup-ready (8) and popup-dismissed (9) are posted; every other popup
  // code is sent at once. The event's source is `e`, or the target.
  void send_popup_event(element* e, element* target, uint32_t code, int reason);
  // The window's part of request_idle: wake the view for an idle turn.
  virtual void schedule_idle() {}
  // Posted events and tasks, plus one for noted changes, one for pending
  // asynchronous work and, asked on the UI thread, one for queued updates.
  unsigned pending_idle_count();
  // Prints the pile-up warning and answers true at 100 pending items.
  bool check_idle_pileup();
  // One idle step; true when no idle work is left.
  virtual bool on_idle();
  // The idle step as the window calls it: done at once while closing, else
  // with this view current.
  bool process_idle();
  // Sends one posted event (to its target alone when it asks for that).
  virtual void deliver_posted_event(tool::handle<event_behavior> evt);
  // Sends the events taken from the queue in order ("animationend" goes
  // back to it while an animation step runs).
  void deliver_events(tool::array<tool::handle<posted_event>>& events);
  // The asynchronous dispatcher's work (and a script context's jobs).
  virtual bool has_async_work() { return has_pending_async_work(); }
  virtual bool run_async_work() { return run_pending_async_work(); }
  // Gets an idle turn for the topmost parent of the thread's current view;
  // the asynchronous dispatcher calls it when it has work.
  static void wake_top_view();

  // --- element timers (html_view_timers.cpp) ---------------------------------------------------
  // A platform timer fired; false when it is not one of this view's.
  virtual bool on_timer(uint32_t uid);
  // Whether one more timer keeps the view within ELEMENT_TIMER_LIMIT.
  bool has_room_for_timer() const { return element_timers.size() < ELEMENT_TIMER_LIMIT; }
  // Arms (or re-arms) a timer of an element, or of the view itself for
  // INTERNAL_TIMER with a null element; answers the stored record, or null
  // (nothing armed, nothing reported) when a new timer would pass
  // ELEMENT_TIMER_LIMIT. Re-arming a pending timer always succeeds.
  virtual timer_def* set_element_timer(element* e, uint32_t ms, uint32_t id_lo, uint32_t id_hi, uint32_t kind);
  virtual void kill_element_timer(element* e, uint32_t id_lo, uint32_t id_hi, uint32_t kind);
  // Drops every timer, the script timers included; the animators they
  // stepped are stopped.
  virtual void kill_all_element_timers();
  // Kills each timer of the element for which the predicate (id, kind)
  // answers true.
  void kill_element_timers_if(element* e, const std::function<bool(uint64_t, uint32_t)>& pred);
  // Fires every timer that is due, then runs the idle step: timer messages
  // starve while paints keep coming.
  void fire_overdue_timers();
  // Every 16th call sweeps the views whose windows belong to the calling
  // thread.
  static void fire_overdue_timers_of_thread();
  // The view's own timers (no element): the mouse entry's timers.
  bool on_internal_timer(uint64_t id, uint32_t kind);
  // The platform side of a timer: a non-zero period (at least 10 ms)
  // starts or restarts the window's periodic timer with the uid, 0 stops it.
  virtual void set_window_timer(uint32_t uid, uint32_t ms, uint32_t* platform_state) {}
  // A timer's element answers it; the behaviors subscribed to timers.
  virtual bool element_on_timer(element* e, timer_def& td);
  tool::array<timer_def> element_timers;
  // The record whose timer function runs right now (null otherwise): a
  // function that ends its own repeating timer changes its kind here.
  timer_def* current_timer = nullptr;

  // --- a script's own wait (html_script_wait.h) -------------------------------------------------
  // While it holds, the timers, the idle work, the request deliveries and
  // the promise jobs of the view's documents wait.
  script_wait_state script_wait;
  bool held_by_script_wait() const { return script_wait.holding(); }
  // Opens and closes one wait (script_wait_scope calls them).
  void begin_script_wait() { ++script_wait.depth; }
  void end_script_wait();
  // A delivery that comes while a wait holds the view is kept for its end;
  // the awaited request's (its `wait` set) goes through.
  void on_request_done(request* rq) override;
  // The last wait closed: the view's window sends back what it held (the
  // base has nothing of its own to send).
  virtual void on_script_wait_end() {}

  // --- script timers (html_view_timers.cpp) ----------------------------------------------------
  // Script timeouts and intervals (SCRIPT_TIMEOUT, SCRIPT_INTERVAL) wait in
  // a queue of their own (html_script_timers.h), beside the element timers
  // and outside their limit; one platform timer of the window, armed for
  // the earliest due time, fires them. A fired one is handled as an
  // element timer of its element is (element::on_timer, with a record
  // that names the queue's uid), and one its handler keeps comes back to
  // the queue, due a period after the handler returned.
  //
  // Arms (or re-arms) the element's script timer of the id and kind.
  void set_script_timer(element* e, uint32_t ms, uint64_t id, uint32_t kind,
                        const tool::handle<tool::resource>& callback);
  // Removes it; nothing happens when it is not pending.
  void kill_script_timer(element* e, uint64_t id, uint32_t kind);
  // Runs the script timers due now, in order, for at most
  // script_timer_turn_ms, then arms the queue's platform timer for the
  // next (at once when some are still due); false when the view has no
  // document.
  bool fire_script_timers();
  static constexpr int script_timer_turn_ms = 50;
  script_timer_queue script_timers;
  // The queue's platform timer (0 until the first script timer) and the
  // word kept for the window's implementation of it.
  uint32_t script_timers_uid = 0;
  uint32_t script_timers_state = 0;

  // --- the animation loop (html_view_animations.cpp) --------------------------------------------
  // Every running animation hangs in its element's chain (newest first);
  // the view keeps the elements in `animated_elements`, one entry per
  // animation started (so an element may stand there several times;
  // entries drain one per emptied chain), and steps every due animation
  // at most once per 8 ms slot of its clock. Everything runs on the UI
  // thread; steps, stops and end callbacks may start or stop animations
  // while the list is walked, so every walk holds the element, the
  // animation and its successor and re-checks indices.
  //
  // Links the animation at the head of the element's chain (start time the
  // view's clock, the element animating, one more list entry) and calls its
  // start with the styles; the answer is the delay of its first step. 0:
  // it is stopped at once (its end event, no start event) and the answer
  // is false. Otherwise its start event is posted and a frame requested.
  // An animation already linked to the element is refused (a report
  // "pba->next != pba"), for a chain through itself would never end.
  virtual bool start_animation(element* e, animation* a, const style* current, const style* previous);
  // start_animation with the element's used style as both styles.
  bool on_element_animation(element* e, animation* a);
  // One tick at the clock value `now`: every listed element's due
  // animations (next step within now + 8) are stepped, the finished ones
  // stopped. 16 when the view has a native window, else 0.
  uint32_t animation_step(uint64_t now);
  // Unlinks the animation (null: every animation of the element), keeping
  // the others in order, stops each dropped one (the last found first) and
  // posts its end event replacing an equal waiting one. An emptied chain
  // clears the animating bit and takes one of the element's list entries;
  // the element's resolved style is dropped either way.
  virtual void stop_animation(element* e, animation* a);
  // The same for the animations the predicate selects; each dropped one
  // also repaints the whole element, and nothing happens when none is.
  void stop_animations_if(element* e, const std::function<bool(animation*)>& pred);
  // Stops every animation of every listed element, emptying the list.
  void stop_animations();
  // Stops, element by element from the last entry, the animations that
  // end when the window is hidden (animation::stop_on_suspend).
  void stop_finite_animations();
  // The elements with a chain of animations, one entry per start.
  tool::array<tool::handle<element>> animated_elements;
  // The clock divided by 8 at the last tick: one tick per slot.
  uint64_t last_tick_slot = 0;
  // The script subscriptions that hear events wherever in the view they
  // are raised.
  tool::handle<event_handler_list> global_handlers;
  // How many events scripts are dispatching synchronously right now.
  int script_dispatch_depth = 0;

  // --- members -------------------------------------------------------------------------------
  debug_ring message_ring{200};
  tool::handle<view_debug_output> primary_debug_sink;
  tool::handle<view_debug_output> secondary_debug_sink;
  media_var_table media_vars;
  bool media_update_posted = false;
  tool::ustring language;
  tool::weak_handle<element> focus_element;
  // The element to give the focus back to (and the last one scrolled into
  // view).
  tool::weak_handle<element> remembered_focus;
  // Where the focused element stood when a script removed it (the element
  // after its subtree): the place Tab and Shift+Tab go on from.
  tool::weak_handle<element> focus_resume;
  // Set when a focus request went elsewhere than asked.
  tool::int_v focus_redirected;
  // 1 while set_focus_element runs.
  tool::int_v setting_focus;
  // Set by a behavior during the dispatch of a mouse-down that must leave
  // the focus where it is (a clickable part); cleared before each one.
  bool mouse_down_keeps_focus = false;
  // Non-zero while the window is disabled.
  tool::int_v input_disabled;
  // Whether the last key-down with Alt held was handled.
  bool alt_key_handled = false;
  // Alt went down and no other key (nor a mouse button) since.
  bool alt_pressed_alone = false;
  // The high surrogate of a character whose low one has not come yet.
  char16_t pending_high_surrogate = 0;
  tool::weak_handle<element> capture_element;
  bool strict_capture = false;
  bool capture_for_part = false;
  bool hover_check_locked = false;
  bool animation_frame_pending = false;

 protected:
  void restyle_root() override;

  tool::handle<document> document_;
  tool::handle<view_callback> callback;
  tool::array<tool::handle<iwindow>> embedded;
  tool::handle<tool::resource> host_record;
  tool::weak_handle<view> parent;
  bool independent = false;
  bool main_window = false;

 public:
  // Raised when a document's script elements must not go on (the window is
  // being destroyed); the script host tests it after each element.
  bool stop_flag = false;

 protected:
  tool::int_v debug_mode;
  gool::geom::size_t<int> resolution;
  tool::handle<style> default_style;
  tool::handle<gool::path_image> ellipsis_image;
  // The images of box shadows and glow outlines, shared by every element of
  // the view and kept across frames.
  html::shadow_cache shadows;
  tool::handle<tool::async::dispatch> async_dispatch;

 public:
  // The dispatcher that runs completions on the view's thread.
  tool::async::dispatch* get_async_dispatch() const { return async_dispatch.ptr(); }

 protected:
  uv_thread_t ui_thread;

  tool::mutex queue_lock;
  tool::array<tool::handle<tool::functor>> posted_functors;
  // The posted calls other threads wait for, and whether the view still
  // takes them (queue_lock guards both).
  tool::array<tool::handle<tool::function_functor>> waiting_calls;
  bool calls_closed = false;
  // Queues a call and waits for it (run_on_ui_thread from another thread).
  bool wait_for_call(const tool::handle<tool::function_functor>& f);

 public:
  // Posted work: behavior events and tasks, oldest first, guarded by
  // posted_lock (which never stays held while one of them runs).
  posted_queue posted_events;
  tool::array<tool::handle<tool::functor>> posted_tasks;
  tool::mutex posted_lock;
  // The topmost element with noted child changes, and the masks noted per
  // element (written on the UI thread only).
  tool::weak_handle<element> changes_root;
  struct change_note {
    tool::weak_handle<element> e;
    uint32_t mask;
  };
  tool::array<change_note> change_notes;
  // Where each element's note stands in change_notes, so that noting,
  // reading and taking a note look at one entry, not the list (an entry
  // whose handle no longer holds the element stands for none).
  std::unordered_map<const element*, int> change_note_index;
  // The mask noted for the element; 0 when none.
  uint32_t change_mask_of(element* e);
  // The element's note, or null.
  change_note* change_note_of(const element* e);
  // The notes looked at to note, read and take the changes, counted on the
  // thread (the measure of their cost).
  static inline thread_local uint64_t change_note_looks = 0;
  // Non-zero once the view is being reset or its window destroyed.
  tool::int_v closing;
  // The document whose close runs (its handlers may ask for another close
  // of it, which is refused), or null.
  document* document_closing = nullptr;
  // 1 while the view steps its animations.
  tool::int_v stepping_animations;
};

// The view's document (view::doc); null for a null view or while it shows
// none (html_view_utilities.cpp).
document* root_document(view* v);

// The root of the document leaves its background to the canvas under it:
// its background is the theme's document colour (the root's "document"
// variable), with no image or gradient, and its body has a background of
// its own, whose colour the canvas then takes; the body is answered in
// `body` when asked for (html_view_paint.cpp).
bool root_background_gives_way(view* v, document* d, element** body);

}  // namespace html
