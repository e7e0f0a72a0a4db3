// Events and a window's scripts: the element hooks that give scripts the
// first word, and the window's own subscriptions.
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_event_target.h"
#include "engine/html/events/html_events.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/events/xevent.h"
#include "engine/xdomjs/events/xsignal.h"
#include "engine/xdomjs/reactor/xreactor.h"
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/window/xwindow.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xparty.h"

namespace dvjs {

namespace {

// The script context of the document while it runs scripts; null else.
context* live_context(html::document* d) {
  context* c = d ? dynamic_cast<context*>(d->script_context.get()) : nullptr;
  return c && c->has_engine_context() ? c : nullptr;
}

}  // namespace

bool xview::handle_script_event(html::element* e, html::event& evt) {
  if (!e) return dispatch_to_window(evt);
  // an element scripts never touched has nobody to tell; a document's own
  // events reach its window's "on" properties as well (dispatch_to_scripts)
  const bool has_object = !e->script_object.is_void() && !e->script_object.is_undefined();
  if (!has_object && (!e->handlers || !e->handlers->subscriptions.size()) && !(e->is_document() && evt.is_target(e)))
    return false;
  const tool::handle<html::element> hold(e);
  evt.current_target = e;
  context* c = live_context(e->get_document());
  if (!c) return false;
  TOOL_ASSERT(c->get_document() == e->get_document() && "c.pdoc() == doc");
  if (evt.event_group() == html::EVENT_GROUP_BEHAVIOR) {
    auto& b = static_cast<html::event_behavior&>(evt);
    if (b.event_code() == html::EVENT_CONTENT_CHANGE && !(e->flags.bits & html::EF_WANTS_CONTENT_CHANGE)) return false;
    // the reactor's notifications: a component update re-renders, an error
    // is offered to componentDidCatch on its way up
    if (!b.is_sinking()) {
      if (b.event_code() == html::EVENT_COMPONENT_UPDATE && b.target == e) return update_component(*c, e, b.reason);
      if (b.event_code() == html::EVENT_COMPONENT_ERROR && deliver_component_error(*c, e, b.data, b.get_source()))
        return true;
    }
  }
  return e->dispatch_to_scripts(*c, evt);
}

bool xview::dispatch_to_window(html::event& evt) {
  const bool subclassed = has_script_object();
  if (!subclassed && (!global_handlers || !global_handlers->subscriptions.size())) return false;
  // A document's close is the window's "close" only when it is the close
  // of the window's own document as the window ends: one that another
  // document replaces goes ("unload") from a window that stays, and so do
  // the documents of its frames.
  if (evt.event_group() == html::EVENT_GROUP_BEHAVIOR) {
    const auto& b = static_cast<const html::event_behavior&>(evt);
    if (b.event_code() == html::EVENT_DOCUMENT_CLOSE &&
        (!(closing.is_defined() && closing.val()) || !doc() || b.target.ptr() != doc()))
      return false;
  }
  html::document* d = doc();
  context* c = live_context(d);
  if (!c) return false;
  const tool::handle<html::view> hold(this);
  const tool::handle<html::document> hold_doc(d);
  const hvalue self(view_to_js(c->xcontext::context, this));
  if (JS_IsException(self)) {
    c->report_pending_exception();
    return false;
  }
  return dispatch_to_window_scripts(*c, global_handlers.ptr(), self.value(), evt, this);
}

void xview::deliver_posted_event(tool::handle<html::event_behavior> evt) {
  html::posted_event* p = evt && evt->is_posted() ? static_cast<html::posted_event*>(evt.ptr()) : nullptr;
  const bool holds_value = p && !p->held.is_void() && !p->held.is_undefined();
  const tool::handle<html::element> target = holds_value ? p->target : nullptr;
  context* c = target ? live_context(target->get_document()) : nullptr;
  if (!c) {
    html::view::deliver_posted_event(evt);
    return;
  }
  const tool::handle<html::view> hold(this);
  // in the function's own realm, with that realm's object of the target
  const JSValue fn = JSValue(p->held.word());
  xcontext own(realm_of_function(c->xcontext::context, fn));
  const hvalue self(element_object(own, target));
  hvalue r(JS_IsException(self) ? JS_EXCEPTION : JS_Call(own, fn, self, 0, nullptr));
  if (JS_IsException(r)) {
    hvalue x(JS_GetException(own));
    own.report_exception(x);
  }
  c->schedule_pending_jobs();
}

// --- the element hooks ---------------------------------------------------------------------------

bool xview::element_on_gesture(html::element* e, html::event_gesture& evt) {
  return handle_script_event(e, evt) || html::view::element_on_gesture(e, evt);
}

bool xview::element_on_exchange(html::element* e, html::event_exchange& evt) {
  return handle_script_event(e, evt) || html::view::element_on_exchange(e, evt);
}

bool xview::element_on_behavior_event(html::element* e, html::event_behavior& evt) {
  return handle_script_event(e, evt) || html::view::element_on_behavior_event(e, evt);
}

bool xview::element_on_command(html::element* e, html::event_command& evt) {
  if (e->state.is_disabled()) return false;
  return handle_script_event(e, evt) || html::view::element_on_command(e, evt);
}

bool xview::element_on_scroll(html::element* e, html::event_scroll& evt) {
  return handle_script_event(e, evt) || html::view::element_on_scroll(e, evt);
}

bool xview::element_on_focus(html::element* e, html::event_focus& evt) {
  if (e->state.is_disabled()) return false;
  return handle_script_event(e, evt) || html::view::element_on_focus(e, evt);
}

bool xview::element_on_key(html::element* e, html::event_key& evt) {
  if (e->state.is_disabled()) return false;
  return handle_script_event(e, evt) || html::view::element_on_key(e, evt);
}

bool xview::element_on_mouse(html::element* e, html::event_mouse& evt) {
  if (e->state.is_disabled()) return false;
  return handle_script_event(e, evt) || html::view::element_on_mouse(e, evt);
}

// --- the view's own handler part ----------------------------------------------------------------------

bool xview::on_behavior_event(html::view&, html::element*, html::event_behavior& evt) {
  return dispatch_to_window(evt);
}
bool xview::on_command(html::view&, html::element*, html::event_command& evt) { return dispatch_to_window(evt); }
bool xview::on_key(html::view&, html::element*, html::event_key& evt) { return dispatch_to_window(evt); }
bool xview::on_mouse(html::view&, html::element*, html::event_mouse& evt) { return dispatch_to_window(evt); }
bool xview::on_exchange(html::view&, html::element*, html::event_exchange& evt) { return dispatch_to_window(evt); }

}  // namespace dvjs
