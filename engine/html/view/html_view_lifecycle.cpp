// A document's life in a view: how it gets in (parameters, a URL, a
// request's data, bytes), the order of the steps that build it and the
// notices sent on the way, the close a handler may refuse, and the view's
// final clean-up.
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/markup/html_istream.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/view/html_sliced_load.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_view_callback.h"
#include "engine/html/view/html_view_registry.h"
#include "engine/html/view/html_window_params.h"
#include "engine/tool/tl_functor.h"

namespace html {

namespace {

// Why a load asks the old document to close.
constexpr int CLOSE_FOR_LOAD = 2;

tool::value url_of(document* d) { return tool::value(tool::ustring(d->get_url().src)); }

event_behavior notice(document* d, uint32_t code, int reason) {
  event_behavior evt(d, d, code, reason);
  evt.data = url_of(d);
  return evt;
}

// Before-unload and close: once to a top document, with the view's
// script object; a document inside a frame hears it, then its owner.
void send_to_document_and_owner(view* v, document* d, uint32_t code) {
  element* owner = d->parent_element();
  if (!owner) {
    event_behavior evt(d, d, code, 0);
    evt.data = v->get_close_request_data();
    v->send_event(evt);
    return;
  }
  const tool::handle<element> hold(owner);
  event_behavior to_doc(d, d, code, 0);
  to_doc.data = url_of(d);
  to_doc.set_bubbles(false);
  v->send_event(to_doc);
  event_behavior to_owner(d, owner, code, 0);
  to_owner.data = url_of(d);
  to_owner.set_bubbles(false);
  v->send_event(to_owner);
}

// Every pending request of the view's pump ends; the pump takes new ones
// afterwards only when `keep_on`.
void cancel_requests(view* v, bool keep_on) {
  tool::array<tool::handle<request>> pending;
  {
    tool::mutex_guard g(&v->lock);
    for (const tool::weak_handle<request>& w : v->requests)
      if (tool::handle<request> rq = w.ptr()) pending.push(rq);
  }
  for (const tool::handle<request>& rq : pending)
    if (!rq->done.load()) rq->abort();
  v->is_on = keep_on;
}

}  // namespace

// --- notices -------------------------------------------------------------------------------

void view::notify_document_created(document* d) {
  event_behavior evt = notice(d, EVENT_DOCUMENT_CREATED, 0);
  send_event(evt);
}

void view::notify_document_parsed(document* d) {
  d->refresh(nullptr);
  event_behavior evt = notice(d, EVENT_DOCUMENT_PARSED, 0);
  send_event(evt);
}

// A document the view builds itself hears it after the load, posted; one
// built elsewhere (a frame's content) at once, inside its own load.
void view::notify_document_ready(document* d, bool loaded) {
  d->state.set_ready(true);
  if (loading.is_defined() && loading.val()) {
    post_event(notice(d, EVENT_DOCUMENT_READY, loaded ? 1 : 0), false);
    return;
  }
  event_behavior evt = notice(d, EVENT_DOCUMENT_READY, loaded ? 1 : 0);
  send_event(evt);
}

void view::notify_document_complete(document* d) {
  post_event(notice(d, EVENT_DOCUMENT_COMPLETE, 1), false);
  post_event(notice(d, EVENT_IMAGE_LOAD, 1), false);
}

void view::notify_before_unload(document* d) { send_to_document_and_owner(this, d, EVENT_DOCUMENT_BEFORE_UNLOAD); }

void view::notify_document_close(document* d) { send_to_document_and_owner(this, d, EVENT_DOCUMENT_CLOSE); }

bool view::request_close(document* d, int reason) { return request_document_close(d, reason); }

// --- loading -------------------------------------------------------------------------------

bool view::apply_window_params(const window_params& params) {
  rtl = false;
  set_parent(params.parent.ptr());
  view* up = get_parent();
  if (up && up->is_debug_mode())
    set_debug_mode(true);
  else if (params.debug.is_defined())
    set_debug_mode(params.debug.val() != 0);
  evaluate_media();
  if (!load_from_params(params)) return false;
  update(false);
  return true;
}

bool view::load_from_params(const window_params& params) {
  if (!params.url.length() && !params.data.size()) return false;
  tool::handle<request> rq = new request(params.url, REQUEST_DOCUMENT);
  if (params.data.size()) {
    // Pushed content: the bytes are the document, nothing is fetched.
    rq->mime_type = "-push-";
    rq->data = params.data;
    rq->done.store(1);
  } else if (!request_data(rq, true))
    return false;
  load_document_request(rq);
  handle_request(rq);
  return true;
}

bool view::load_url(const tool::string& url) {
  tool::handle<request> rq = new request(url, REQUEST_DOCUMENT);
  if (!request_data(rq, false) || !rq->data.size()) return false;
  return load_document_request(rq);
}

bool view::load_document_bytes(tool::slice<unsigned char> bytes, const tool::string& url) {
  istream in(bytes, tool::ustring(url));
  load_document(in);
  return true;
}

bool view::load_document_request(request* rq) {
  document_request = rq;
  const tool::string url = rq->content_url.length() ? rq->content_url : rq->url;
  return load_document_bytes(tool::slice<unsigned char>(rq->data), url);
}

void view::load_document(istream& in) {
  const tool::auto_state<tool::int_v> building(loading, tool::int_v(1));
  current_view_guard current(this);
  const tool::handle<view> self(this);
  const tool::handle<document> old = doc();
  const bool reload = old != nullptr;
  // The request the bytes came in, which a load in slices keeps.
  const tool::handle<request> source = document_request;
  const int trust_of_next = next_document_trust;
  const origin_id origin_of_next = next_document_origin;
  next_document_trust = -1;
  next_document_origin = no_origin;
  if (!close_document(false)) return;
  if (closing.is_defined() && closing.val()) return;
  pending_load = 0;
  const tool::string url(in.url);
  tool::handle<document> d;
  if (is_svg_markup(in))
    d = new svg_document(url);
  else
    d = new document(url, tag_id(tag::T_HTML));
  if (trust_of_next >= 0) {
    d->trust_level = trust(trust_of_next);
    d->origin = origin_of_next;
  }
  d->debug_mode = is_debug_mode();
  set_doc(d);
  if (rtl) d->state.set_rtl(true);
  d->flags.bits |= 0x2;
  // The request stays known while the document's script context is made
  // (a debug peer hears of it); its data are the document's from here on.
  notify_document_created(d);
  document_request = nullptr;
  if (doc() != d) return;
  if (sliced_load::wanted(this, d, in.start.length)) {
    // A large page from the network is read and styled in slices while
    // the thread's other windows go on (html_sliced_load.h); the rest of
    // the load runs when it is done, unless the view has closed or taken
    // another document meanwhile.
    tool::handle<sliced_load> load =
        new sliced_load(this, d, in.start, tool::string(), sliced_load::unnamed_encoding::detected, source);
    document_load = load;
    const tool::weak_handle<document> loaded(d);
    // compared only: the load is alive while its slices run
    const sliced_load* which = load.ptr();
    load->start(
        [self, loaded, which] {
          return self->document_load.ptr() == which && loaded.ptr() && self->doc() == loaded.ptr() &&
                 !(self->closing.is_defined() && self->closing.val());
        },
        [self, loaded, reload] {
          self->document_load = nullptr;
          const tool::handle<document> d(loaded.ptr());
          if (!d) return;
          const tool::auto_state<tool::int_v> building(self->loading, tool::int_v(1));
          current_view_guard current(self);
          view_stack_guard on_stack(self, d);
          // The parse's own notice, as a whole parse gives it.
          self->notify_document_parsed(d);
          if (self->doc() == d) self->take_parsed_document(d, reload, true);
        });
    return;
  }
  {
    view_stack_guard on_stack(this, d);
    parse_document(this, in, d);
    if (doc() != d) return;
    take_parsed_document(d, reload, false);
  }
}

void view::take_parsed_document(document* d, bool reload, bool sliced) {
  apply_root_window_attributes(d);
  // After a whole parse the layout to the client area comes with the
  // first update or paint (layout_document): a layout here, at the
  // window's size of the moment, left a later layout at another size with
  // stale boxes. Released from its load in slices, long after the window
  // took its size, the document is laid out at that size now, before its
  // scripts run, so that what they measure is the layout the window shows.
  if (sliced) layout_document();
  notify_document_ready(d, reload);
  post_event(event_behavior(nullptr, nullptr, EVENT_CONTENT_CHANGE, reload ? 3 : 1), false);
  if (!d->pending_requests.is_defined() || d->pending_requests.val() == 0) notify_document_complete(d);
  d->loaded = 1;
  invalidate_area(recti());
  // Styles too are resolved by that first update: resolving them here
  // would bind the classes the styles name even after the document's
  // scripts were stopped.
  apply_window_state_attribute(d);
}

bool view::load_document_from_request(request* rq) {
  if (!rq->data.size()) return true;
  // Never more than its requester has, nor than any address it came from.
  trust t = content_trust(rq->url.chars(), requester_trust(rq));
  if (rq->content_url.length()) t = lowest(t, content_trust(rq->content_url.chars(), t));
  next_document_trust = int(t);
  const tool::string& where = rq->content_url.length() ? rq->content_url : rq->url;
  next_document_origin = content_origin(where.chars(), requester_origin(rq));
  rq->consumed = true;
  const tool::handle<request> keep(rq);
  const tool::handle<document> before = doc();
  load_document_request(rq);
  return doc() && doc() != before.ptr();
}

// --- closing -------------------------------------------------------------------------------

bool view::close_document(bool forced) {
  tool::handle<document> d = doc();
  if (!d) return true;
  if (document_closing == d.ptr()) return false;
  const tool::auto_state<document*> running(document_closing, d.ptr());
  const tool::handle<view> self(this);
  on_idle();
  if (doc() != d) return true;
  if (!forced && !request_close(d, CLOSE_FOR_LOAD)) return false;
  // A document still being read in slices goes as far as it was read.
  if (tool::handle<sliced_load> load = document_load) {
    document_load = nullptr;
    load->cancel();
  }
  notify_before_unload(d);
  cancel_requests(this, !forced);
  stop_animations();
  kill_all_element_timers();
  on_idle();
  {
    tool::mutex_guard g(&posted_lock);
    posted_events.clear();
    posted_tasks.clear();
  }
  focus_element = nullptr;
  capture_element = nullptr;
  hover_element = nullptr;
  event_owner = nullptr;
  drop_target = nullptr;
  tooltip_owner = nullptr;
  pressed_element = nullptr;
  if (doc() == d) {
    view_stack_guard on_stack(this, d);
    d->state.set_ready(false);
    // The notice is the event the name "close" makes: it goes once.
    notify_document_close(d);
    set_doc(nullptr);
    d->set_view(nullptr);
  }
  return true;
}

bool view::unload_document() {
  const bool closed = close_document(true);
  if (!(closing.is_defined() && closing.val())) is_on = true;
  return closed;
}

void view::reset() {
  closing = 1;
  const tool::handle<view> self(this);
  close_child_views();
  cancel_requests(this, false);
  detach_window_behaviors();
  {
    const tool::auto_state<tool::int_v> building(loading, tool::int_v(1));
    const tool::handle<document> d = doc();
    for (int i = popups.size() - 1; i >= 0; --i) {
      const tool::handle<iwindow> w = i < popups.size() ? popups[i] : tool::handle<iwindow>();
      if (w && w->get_window_state() == WINDOW_SHOWN) w->request_close();
    }
    close_document(true);
  }
  if (update_queue* q = get_update_queue()) q->clear();
  document_request = nullptr;
  {
    tool::mutex_guard g(&posted_lock);
    posted_events.clear();
    posted_tasks.clear();
  }
  element_timers.clear();
  popups.clear();
  animated_elements.clear();
  callback = nullptr;
  airborn_elements.clear();
  shaped_paragraphs.clear();
  if (update_queue* q = get_update_queue()) q->clear();
}

}  // namespace html
