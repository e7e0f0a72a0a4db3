/*
 * Carries events from the native view to script handlers and keeps the view's own behaviour for
 * what scripts leave unhandled. Element events pass through handle_window_event first and reach
 * html::view only when no window handler took them; the window's own events are built by name,
 * sent or posted, and come back through on_behavior_event. Both paths end in dispatch_to_scripts
 * and need a document with a live script context, without which the scripts hear nothing. Since a
 * handler may close the window, the view holds a handle to itself while scripts run.
 */
#include "engine/xdomjs/xview.h"

#include "engine/html/html_document.h"
#include "engine/html/html_element.h"
#include "engine/html/html_events.h"
#include "engine/html/html_style.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xevent.h"
#include "engine/xdomjs/xjs_runtime.h"
#include "engine/xdomjs/xrequest.h"
#include "engine/xdomjs/xsignal.h"

namespace dvjs {

namespace {
// Drops the terminating zero: u"size" is an array of 5 and gives a slice of 4.
template <size_t N> tool::slice<char16_t> word(const char16_t (&s)[N]) { return tool::slice<char16_t>(s, uint32_t(N - 1)); }

// The live script context of a document; null without one.
context* script_context_of(html::document* d) {
  context* c = d ? dynamic_cast<context*>(d->script_context.get()) : nullptr;
  // A context object can still be attached to the document when its engine context is gone, so
  // both are checked.
  return c && c->has_engine_context() ? c : nullptr;
}
} // namespace

xview::xview() = default;

xview::~xview() = default;

bool xview::get_expando(html::script_context*, html::script_value& out) {
  if (!JS_IsObject(script_object.value())) return false;
  // The added reference travels with the word into `out`, so the window keeps its own reference to
  // the object.
  out.set(uint64_t(JS_DupValueRT(xruntime::current().rt, script_object.value())));
  return true;
}

bool xview::handle_window_event(html::element* e, html::event& evt) {
  if (!handlers || handlers->subscriptions.size() == 0 || !e) return false;
  // The dispatch offers the event to every element of its path: the window
  // hears each phase once, before the first of them.
  if (evt.window_code != evt.event_code()) {
    // The same event object can be sent on under another code; the phases already heard then
    // belong to the old code and are forgotten.
    evt.window_code = evt.event_code();
    evt.window_phases = 0;
  }
  // One bit for each phase, 1 for sinking and 2 for the rest. With three elements on the path, the
  // first sinking call sets bit 1 and the other two return here; the first call on the way back
  // sets bit 2, which makes 3, and later ones return again.
  const uint32_t phase = evt.is_sinking() ? 1 : 2;
  if (evt.window_phases & phase) return false;
  evt.window_phases |= phase;
  context* c = script_context_of(e->get_document());
  if (!c) return false;
  // A handler may drop the last outside reference to this view; the handle keeps it alive until
  // the dispatch returns.
  tool::handle<xview> self(this);
  return dvjs::dispatch_to_scripts(*c, this, evt);
}

// The order of the two operands is the rule for this and the following overrides: true from the
// window's handlers ends the expression, and the base view with its behaviors is never asked.
bool xview::element_on_gesture(html::element* e, html::event_gesture& evt) {
  return handle_window_event(e, evt) || html::view::element_on_gesture(e, evt);
}
bool xview::element_on_exchange(html::element* e, html::event_exchange& evt) {
  return handle_window_event(e, evt) || html::view::element_on_exchange(e, evt);
}
bool xview::element_on_command(html::element* e, html::event_command& evt) {
  return handle_window_event(e, evt) || html::view::element_on_command(e, evt);
}
bool xview::element_on_behavior_event(html::element* e, html::event_behavior& evt) {
  return handle_window_event(e, evt) || html::view::element_on_behavior_event(e, evt);
}
bool xview::element_on_scroll(html::element* e, html::event_scroll& evt) {
  return handle_window_event(e, evt) || html::view::element_on_scroll(e, evt);
}
bool xview::element_on_focus(html::element* e, html::event_focus& evt) {
  return handle_window_event(e, evt) || html::view::element_on_focus(e, evt);
}
bool xview::element_on_key(html::element* e, html::event_key& evt) {
  return handle_window_event(e, evt) || html::view::element_on_key(e, evt);
}
bool xview::element_on_mouse(html::element* e, html::event_mouse& evt) {
  return handle_window_event(e, evt) || html::view::element_on_mouse(e, evt);
}

void xview::deliver_posted_event(tool::handle<html::event_behavior> evt) {
  // The cast is valid only for a posted event, so is_posted is asked first; only that type has
  // `held`.
  html::posted_event* p = evt && evt->is_posted() ? static_cast<html::posted_event*>(evt.ptr()) : nullptr;
  if (!p || p->held.is_void() || p->held.is_undefined()) {
    html::view::deliver_posted_event(evt);
    return;
  }
  const tool::handle<html::element> target = p->target;
  context* c = target ? script_context_of(target->get_document()) : nullptr;
  // The target has left its document or the context is gone, so the function is dropped without a
  // call.
  if (!c) return;
  tool::handle<xview> self(this);
  JSContext* ctx = c->xcontext::context;
  // Borrowed, not duplicated: `evt` is held by value for the whole call, and the event keeps the
  // function.
  const JSValueConst fn = JSValue(p->held.word());
  hvalue r(JS_Call(ctx, fn, JS_UNDEFINED, 0, nullptr));
  if (JS_IsException(r)) {
    hvalue x(JS_GetException(ctx));
    c->report_exception(x);
  }
  // Runs after a failure as well, because the function may have queued promise jobs before it
  // threw.
  c->schedule_pending_jobs();
}

bool xview::on_behavior_event(html::view& v, html::element* e, html::event_behavior& evt) {
  // Element events reach the window's handlers through the element path;
  // here only the window's own events, which name no target.
  if (evt.target || !handlers || handlers->subscriptions.size() == 0) return false;
  context* c = script_context_of(doc());
  if (!c) return false;
  tool::handle<xview> self(this);
  return dvjs::dispatch_to_scripts(*c, this, evt);
}

bool xview::send_window_event(tool::slice<char16_t> name, int reason) {
  // The event lives on the stack, which is enough because sending finishes before this returns.
  html::event_behavior evt{name};
  evt.reason = reason;
  return send_event(evt);
}

bool xview::post_window_event(tool::slice<char16_t> name, int reason) {
  html::event_behavior evt{name};
  evt.reason = reason;
  // The flag asks for replacement: two quick changes of the window state leave one waiting
  // "statechange".
  return post_event(evt, true);
}

void xview::on_size(html::sizei sz) {
  // Stored first, so a "size" handler that asks for the window's size reads the new one.
  html::view::on_size(sz);
  on_size_changed();
}

void xview::on_size_changed() { send_window_event(word(u"size")); }

void xview::on_move() {
  replace_popups();
  send_window_event(word(u"move"));
}

void xview::on_window_state_changed() { post_window_event(word(u"statechange")); }

bool xview::on_activate(int reason) {
  // Stays false without a document, yet "activate" is posted all the same.
  bool changed = false;
  if (html::document* d = doc()) {
    // The root of an active window owns the focus; its style may depend on it.
    changed = reason ? d->set_state(this, html::STATE_OWNS_FOCUS) : d->clear_state(this, html::STATE_OWNS_FOCUS);
  }
  post_window_event(word(u"activate"), reason);
  return changed;
}

void xview::on_replacement_start() {
  // Must be paired with on_replacement_end, which releases the lock; a start without its end
  // leaves hover checking held back.
  lock_hover_check();
  post_window_event(word(u"replacementstart"));
}

void xview::on_replacement_end() {
  unlock_hover_check();
  post_window_event(word(u"replacementend"));
}

bool xview::update_media() {
  bool taken = false;
  if (html::document* d = doc()) {
    // A new media generation makes the document's media conditions
    // evaluate again at the next restyle.
    d->media_changed();
    add_to_update(d, html::UPDATE_RESTYLE);
    html::event_behavior evt(d, word(u"mediachange"));
    // Only the document's answer is returned. The window needs the second post below because this
    // event names the document as its target, and on_behavior_event passes over events with a
    // target.
    taken = post_event(evt, true);
  }
  post_window_event(word(u"mediachange"));
  return taken;
}

void xview::on_space_change() {
  // Comes first so that "mediachange" is posted ahead of "spacechange".
  update_media();
  post_window_event(word(u"spacechange"));
}

void xview::on_resolution_change(int dpi) {
  // A value of 0 or less keeps the stored resolution, but the restyle, the repaint and the event
  // still follow.
  if (dpi > 0) set_ppi(gool::geom::size_t<int>(dpi, dpi));
  if (html::document* d = doc()) add_to_update(d, html::UPDATE_RESTYLE);
  refresh(html::recti());
  post_window_event(word(u"resolutionchange"));
}

void xview::script_on_request(html::element* e, html::request* rq) {
  // The flag tells the two hooks apart: false for the request, true for its response.
  call_request_hook(this, e, rq, false, script_object);
}

void xview::script_on_request_response(html::element* e, html::request* rq) {
  call_request_hook(this, e, rq, true, script_object);
}

void xview::refresh_area(html::element* e, const html::recti& area) {
  // Element boxes are not mapped to the window here: the whole client
  // area is repainted, which covers the element's area.
  invalidate(html::recti());
}

bool xview::set_element_value(html::element* e, const tool::value& v, uint32_t flags) {
  signal* s = native_of<signal>(v);
  // An ordinary value, or a call without an element, takes the base view's path unchanged.
  if (!s || !e) return html::view::set_element_value(e, v, flags);
  html::document* d = e->get_document();
  context* c = d ? dynamic_cast<context*>(d->script_context.get()) : nullptr;
  if (!c || !c->has_engine_context()) return false;
  try {
    // The handle owns the signal's value until the conversion below has finished with it.
    const hvalue current = s->get(*c);
    return html::view::set_element_value(e, from_js<tool::value>(c->xcontext::context, current), flags);
  } catch (om::error&) {
    // A signal that cannot be read, or whose value cannot be converted, leaves the element's value
    // as it was, and the error does not reach the caller.
    return false;
  }
}

} // namespace dvjs
