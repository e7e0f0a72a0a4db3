// The Window members of events: subscriptions ("addEventListener", "on",
// "off"), raising events in one window ("dispatchEvent", "postEvent") or in
// all of them (the static "post" and "send"), "activate" and "eventsRoot".
//
// A window's subscriptions are the view's global handler list, so that a
// document's "onGlobalEvent" subscriptions and the Window object's meet
// every event in one order.
#include <memory>

#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_event_target.h"
#include "engine/html/events/html_events.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/element/xelement_members.h"
#include "engine/xdomjs/events/xevent.h"
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/window/xwindow.h"
#include "engine/xdomjs/window/xwindow_members.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xjs_errors.h"
#include "engine/xdomjs/xparty.h"

namespace dvjs {

namespace {

html::event_handler_list& subscriptions_of(xview* w) {
  if (!w->global_handlers) w->global_handlers = new html::event_handler_list();
  return *w->global_handlers;
}

// A function, or an object with a "handleEvent" (through its prototypes).
bool is_event_handler(xcontext& c, JSValueConst v) {
  if (JS_IsFunction(c, v)) return true;
  if (!JS_IsObject(v)) return false;
  return JS_HasProperty(c, v, c.atoms().handle_event) > 0;
}

// The pieces of a name list cut at every single space: an empty piece (two
// spaces, a leading space) is kept and names no event; a trailing space
// adds nothing.
tool::array<tool::ustring> name_pieces(const tool::ustring& names) {
  tool::array<tool::ustring> out;
  tool::slice<char16_t> s = names.chars();
  while (s.length) {
    uint32_t i = 0;
    while (i < s.length && s[i] != u' ') ++i;
    out.push(tool::ustring(tool::slice<char16_t>(s.start, i)));
    s.prune(i < s.length ? i + 1 : i, 0);
  }
  return out;
}

tool::handle<html::subscription> subscribe(xcontext& c, xview* w, const hvalue& handler, const tool::ustring& name) {
  tool::handle<html::subscription> s(
      new html::subscription(uint64_t(JS_DupValue(c, handler.value())), name.chars(), tool::slice<char16_t>()));
  subscriptions_of(w).subscriptions.push(s);
  return s;
}

[[noreturn]] void refuse(xcontext& c, const char* format, JSValueConst v) {
  const tool::string text = tool::string::format(format, from_js<tool::string>(c, v).c_str());
  throw om::type_error(text.c_str());
}

template <class F> void remove_if(xview* w, F&& takes) {
  html::event_handler_list* list = w->global_handlers.ptr();
  if (!list) return;
  for (int i = list->subscriptions.size() - 1; i >= 0; --i)
    if (i < list->subscriptions.size() && takes(*list->subscriptions[i])) list->subscriptions.remove(i);
}

JSValue self_object(xcontext& c, xview* w) {
  JSValue v = view_to_js(c, w);
  if (JS_IsException(v)) throw exec_exception();
  return v;
}

// The event of an Event argument; a missing one is no event either.
html::event* present(event_ref evt) {
  if (!evt.e) throw om::type_error("Event was deleted");
  return evt.e;
}

bool is_behavior(html::event* e) { return e->event_group() == html::EVENT_GROUP_BEHAVIOR; }

// Holds the window's dispatch depth one higher for its lifetime.
struct depth_guard {
  explicit depth_guard(html::view* v) : v(v) { ++v->script_dispatch_depth; }
  ~depth_guard() { --v->script_dispatch_depth; }
  tool::handle<html::view> v;
};

}  // namespace

JSValue window_add_event_listener(xcontext& c, window_ref self, tool::ustring names, hvalue handler,
                                  listener_options o) {
  if (!is_event_handler(c, handler.value())) refuse(c, "%s is not an event handler", handler.value());
  for (const tool::ustring& piece : name_pieces(names)) {
    tool::handle<html::subscription> s = subscribe(c, self.v, handler, piece);
    if (o.capture) s->sinking = true;
    s->once = o.once;
    s->passive = o.passive;
  }
  return self_object(c, self.v);
}

JSValue window_on(xcontext& c, window_ref self, tool::ustring names, hvalue handler) {
  if (!JS_IsFunction(c, handler.value())) refuse(c, "%s is not a function", handler.value());
  for (const tool::ustring& piece : name_pieces(names)) {
    tool::handle<html::subscription> s = subscribe(c, self.v, handler, piece);
    self->note_subscribed_name(s->event_name);
  }
  return self_object(c, self.v);
}

JSValue window_off(xcontext& c, window_ref self, hvalue what) {
  if (is_event_handler(c, what.value())) {
    const uint64_t word = uint64_t(what.value());
    remove_if(self.v, [&](const html::subscription& s) { return s.handler.word() == word; });
  } else {
    const tool::ustring name = from_js<tool::ustring>(c, what.value());
    const html::subscription pattern(0, name.chars(), tool::slice<char16_t>());
    remove_if(self.v, [&](const html::subscription& s) { return s.covers(pattern); });
  }
  return self_object(c, self.v);
}

bool window_dispatch_event(xcontext& c, window_ref self, event_ref evt, bool post) {
  html::event* e = present(evt);
  if (!is_behavior(e)) return false;
  auto& b = static_cast<html::event_behavior&>(*e);
  if (post) {
    self->post_event(b, true);
    return true;
  }
  if (self->script_dispatch_depth > 32) throw om::range_error("cyclic event");
  const depth_guard depth(self.v);
  const tool::handle<html::event> hold(e);
  const bool handled = self->send_event(b);
  return !handled && !b.is_handled();
}

bool window_post_event(xcontext& c, window_ref self, event_ref evt) {
  html::event* e = present(evt);
  if (!is_behavior(e)) return false;
  self->post_event(static_cast<html::event_behavior&>(*e), true);
  return true;
}

bool window_activate(xcontext&, window_ref self, bool to_front) { return self->activate(to_front); }

html::element* window_get_events_root(xcontext&, window_ref self) { return self->get_event_owner(); }

void window_set_events_root(xcontext&, window_ref self, html::element* e) { self->set_event_owner(e); }

namespace {

// A function the static "post" queued, waiting for the window's idle step.
struct posted_function {
  tool::weak_handle<html::view> view;
  hvalue function;
};

}  // namespace

namespace {

// The windows an event the script sends to all of them reaches: those it
// reaches itself (xwindow.h), so that a page the application does not
// trust speaks to no window of more trust, which could not tell its
// events from its own.
tool::array<tool::handle<html::view>> windows_reached(xcontext& c) {
  tool::array<tool::handle<html::view>> out;
  const html::trust t = c.trust_level();
  for (const tool::handle<html::view>& v : html::view::live_views()) {
    auto* w = dynamic_cast<xview*>(v.ptr());
    if (t == html::trust::trusted || (w && w->content_trust() <= t)) out.push(v);
  }
  return out;
}

}  // namespace

bool window_static_post(xcontext& c, hvalue what, optional_bool avoid_duplicates) {
  (void)avoid_duplicates;  // a function queued without a target element is never a duplicate
  if (JS_IsFunction(c, what.value())) {
    html::view* v = c.get_view();
    if (!v) return false;
    auto call = std::make_shared<posted_function>(posted_function{tool::weak_handle<html::view>(v), what});
    v->post_functor([call]() {
      tool::handle<html::view> held(call->view);
      auto* w = dynamic_cast<xview*>(held.ptr());
      html::document* d = w ? w->doc() : nullptr;
      context* ctx = d ? dynamic_cast<context*>(d->script_context.get()) : nullptr;
      if (!ctx || !ctx->has_engine_context()) return;
      // runs while the calling window's document does, in the function's
      // own realm, with the window's object of that realm's party as this
      // (a page in a frame of a more trusted document gets null)
      xcontext fc(realm_of_function(ctx->xcontext::context, call->function.value()));
      try {
        const hvalue self(view_to_js(fc, w));
        fc.call<void>(call->function, self);
      } catch (const exec_exception&) {
        hvalue x(JS_GetException(fc));
        fc.report_exception(x);
      }
    });
    return true;
  }
  html::event* e = present(from_js<event_ref>(c, what.value()));
  if (!is_behavior(e)) return false;
  const auto& b = static_cast<html::event_behavior&>(*e);
  for (const tool::handle<html::view>& v : windows_reached(c)) v->post_event(b, true);
  return true;
}

bool window_static_send(xcontext& c, event_ref evt, hvalue) {
  html::event* e = present(evt);
  if (!is_behavior(e)) return false;
  const tool::handle<html::event> hold(e);
  auto& b = static_cast<html::event_behavior&>(*e);
  for (const tool::handle<html::view>& v : windows_reached(c))
    if (v->send_event(b)) return true;
  return false;
}

}  // namespace dvjs
