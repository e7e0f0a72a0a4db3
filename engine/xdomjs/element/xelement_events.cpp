// Element members that subscribe script handlers to events, raise events
// now or later, call behavior methods and run element timers.
#include <memory>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_timers.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/element/xelement_members.h"
#include "engine/xdomjs/events/xevent.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xparty.h"

namespace dvjs {

namespace {

// Turns script calls on an element into handler subscriptions, raised events, behavior calls and
// timers. Subscribing makes one record for each name in the list, kept on the element or, for
// global ones, on the view with the element as owner; removal scans the same lists. Events are
// sent while the caller waits or posted to the view. Posted functions and timer callbacks run
// later through one helper, which enters the function's own realm and reports what it throws. Work
// that needs a window starts from the view, and members differ in whether a missing one throws or
// gives an empty answer.
[[noreturn]] void refuse(const char* text) { throw om::type_error(text); }

// A handler is a function or an object that has a "handleEvent" property, inherited ones included.
// JS_HasProperty answers -1 on an exception, so the test is for more than zero and a failed lookup
// counts as no handler.
bool is_handler(xcontext& c, JSValueConst v) {
  if (JS_IsFunction(c, v)) return true;
  if (!JS_IsObject(v)) return false;
  const hatom key(JS_NewAtom(c, "handleEvent"));
  return JS_HasProperty(c, v, key) > 0;
}

tool::string text_of(xcontext& c, JSValueConst v) { return from_js<tool::string>(c, v); }

// The list is made at the first subscription. An element that was never subscribed to has a null
// list, which is why remove_if takes a pointer and tests it.
html::event_handler_list& handlers_of(html::event_target* t) {
  if (!t->handlers) t->handlers = new html::event_handler_list();
  return *t->handlers;
}

// The same for the view's list, shared by all elements that subscribe globally; the owner in each
// record tells them apart.
html::event_handler_list& global_handlers_of(html::view* v) {
  if (!v->global_handlers) v->global_handlers = new html::event_handler_list();
  return *v->global_handlers;
}

// The tokens of a space-separated name list.
tool::array<tool::ustring> name_tokens(const tool::ustring& names) {
  tool::array<tool::ustring> out;
  tool::slice<char16_t> s = names.chars();
  while (s.length) {
    // Only the space character separates names. For "click  keyup" with two spaces, the first pass
    // pushes "click" and drops six characters, the second finds i == 0, pushes nothing and drops
    // the extra space, and the third pushes "keyup" and empties the slice.
    uint32_t i = 0;
    while (i < s.length && s[i] != u' ') ++i;
    if (i) out.push(tool::ustring(tool::slice<char16_t>(s.start, i)));
    s.prune(i < s.length ? i + 1 : i, 0);
  }
  return out;
}

// The function's reference count is raised here because the subscription stores the value as a
// bare 64-bit word, which by itself would not keep the function alive.
tool::handle<html::subscription> make_subscription(xcontext& c, const hvalue& handler, const tool::ustring& name,
                                                   const tool::ustring& selector) {
  return new html::subscription(uint64_t(JS_DupValue(c, handler.value())), name.chars(), selector.chars());
}

// The names "click keyup" give two subscriptions, each with its own reference to the handler.
// Nothing looks for an equal one already in the list, so adding the same handler twice stores it
// twice. An empty name list adds nothing.
void add_local(xcontext& c, html::element* e, const hvalue& handler, const tool::ustring& names,
               const tool::ustring& selector, const listener_options& o) {
  html::event_handler_list& list = handlers_of(e);
  for (const tool::ustring& token : name_tokens(names)) {
    tool::handle<html::subscription> s = make_subscription(c, handler, token, selector);
    // Set only for a capture request; otherwise the field keeps what the constructor gave it.
    if (o.capture) s->sinking = true;
    s->once = o.once;
    s->passive = o.passive;
    s->native_only = o.word != 0;
    // The element is told the group and code of each subscription as well, besides the entry in
    // its list.
    e->note_subscription(s->event_group.val(), s->event_code.val());
    list.subscriptions.push(s);
  }
}

// Compares the value's bits, so it is identity: two functions with the same source text are
// different handlers, and a script must pass the very object it subscribed.
bool same_handler(const html::subscription& s, const hvalue& handler) {
  return s.handler.word() == uint64_t(handler.value());
}

// Removes, from the last to the first, every subscription the test takes.
template <class F> void remove_if(html::event_handler_list* list, F&& takes) {
  if (!list) return;
  // Going down keeps the index right: removing entry 2 shifts only the entries above it, which
  // were tested already. Going up would skip the entry that moves into the freed place.
  for (int i = list->subscriptions.size() - 1; i >= 0; --i)
    if (takes(*list->subscriptions[i])) list->subscriptions.remove(i);
}

JSValue self_object(xcontext& c, html::element* e) { return element_object(c, e); }

}  // namespace

template <> listener_options from_arg<listener_options>(JSContext* ctx, JSValueConst* argv, int) {
  return from_js<listener_options>(ctx, argv[0]);
}

// A boolean is the short form for capture, an object gives the three flags by name, and any other
// value leaves the defaults. A property that is absent reads as undefined and so as false: {once:
// true} gives once set, with capture and passive off.
template <> listener_options from_js<listener_options>(JSContext* ctx, JSValueConst v) {
  listener_options o;
  if (JS_IsBool(v)) {
    o.capture = JS_ToBool(ctx, v) > 0;
  } else if (JS_IsObject(v)) {
    for (auto [name, flag] : {std::pair{"once", &o.once}, {"capture", &o.capture}, {"passive", &o.passive}}) {
      hvalue p(JS_GetPropertyStr(ctx, v, name));
      *flag = JS_ToBool(ctx, p) > 0;
    }
  }
  return o;
}

// The script's proxy object can outlive the event it stands for. The event is looked up at each
// conversion, and one that is gone becomes a script error instead of a null pointer.
template <> event_ref from_js<event_ref>(JSContext* ctx, JSValueConst v) {
  html::event* e = from_js<html::event_proxy*>(ctx, v)->get_event();
  if (!e) throw om::type_error("Event was deleted");
  return event_ref{e};
}

// --- subscriptions ----------------------------------------------------------------------------------

JSValue element_remove_listener(xcontext& c, element_ref self, tool::ustring names, hvalue handler,
                                listener_options o) {
  // With a value that is no handler, the handler is left out of the match and all subscriptions
  // that fit the name and the capture flag go.
  const bool by_handler = is_handler(c, handler.value());
  for (const tool::ustring& token : name_tokens(names)) {
    // A subscription without a handler serves as the name pattern, so that names are parsed and
    // matched by the same class that stores them.
    const html::subscription pattern(0, token.chars(), tool::slice<char16_t>());
    remove_if(self->handlers.ptr(), [&](const html::subscription& s) {
      if (by_handler && !same_handler(s, handler)) return false;
      // The capture flag must agree as well: a listener added with capture stays when the removal
      // does not ask for capture.
      return s.covers(pattern) && s.sinking == o.capture;
    });
  }
  return self_object(c, self);
}

JSValue element_add_listener(xcontext& c, element_ref self, tool::ustring names, hvalue handler, listener_options o) {
  // A null handler means removal, for the same names and options. The test stands before
  // is_handler, which would refuse null.
  if (JS_IsNull(handler.value())) return element_remove_listener(c, self, names, handler, o);
  if (!is_handler(c, handler.value())) {
    const tool::string text = tool::string::format(
        "%s is not an event handler for %s", text_of(c, handler.value()).c_str(), tool::to_utf8(names.chars()).c_str());
    refuse(text.c_str());
  }
  add_local(c, self, handler, names, tool::ustring(), o);
  return self_object(c, self);
}

namespace {

// Shared by the two members below. With a third value the second is the selector and the third the
// handler, as in on("click", "button", fn); without it, as in on("click", fn), the second is the
// handler and the selector stays empty.
JSValue add_on(xcontext& c, html::element* e, const tool::ustring& names, const hvalue& second, const hvalue& third,
               bool once) {
  const bool with_selector = !third.is_void();
  const hvalue& handler = with_selector ? third : second;
  const tool::ustring selector = with_selector ? from_js<tool::ustring>(c, second.value()) : tool::ustring();
  if (!is_handler(c, handler.value())) {
    const tool::string text = tool::string::format("%s is not an event handler", text_of(c, handler.value()).c_str());
    refuse(text.c_str());
  }
  listener_options o;
  o.once = once;
  add_local(c, e, handler, names, selector, o);
  return self_object(c, e);
}

}  // namespace

JSValue element_on(xcontext& c, element_ref self, tool::ustring names, hvalue second, hvalue third) {
  return add_on(c, self, names, second, third, false);
}

JSValue element_once(xcontext& c, element_ref self, tool::ustring names, hvalue second, hvalue third) {
  return add_on(c, self, names, second, third, true);
}

// Given a handler, removes it under whatever names it was subscribed; given anything else, reads
// it as a name pattern. Unlike element_remove_listener it does not look at the capture flag, so
// both kinds go.
JSValue element_off(xcontext& c, element_ref self, hvalue what) {
  if (is_handler(c, what.value())) {
    remove_if(self->handlers.ptr(), [&](const html::subscription& s) { return same_handler(s, what); });
  } else {
    const tool::ustring name = from_js<tool::ustring>(c, what.value());
    const html::subscription pattern(0, name.chars(), tool::slice<char16_t>());
    remove_if(self->handlers.ptr(), [&](const html::subscription& s) { return s.covers(pattern); });
  }
  return self_object(c, self);
}

JSValue element_on_global(xcontext& c, element_ref self, tool::ustring names, hvalue handler) {
  if (!is_handler(c, handler.value())) {
    const tool::string text = tool::string::format("%s is not an event handler", text_of(c, handler.value()).c_str());
    refuse(text.c_str());
  }
  html::view* v = c.get_view();
  // The list lives on the view, so without one there is nowhere to store the subscription.
  if (!v) refuse("element is not in DOM");
  html::event_handler_list& list = global_handlers_of(v);
  for (const tool::ustring& token : name_tokens(names)) {
    tool::handle<html::subscription> s = make_subscription(c, handler, token, tool::ustring());
    // The owner is what lets element_off_global find this element's entries in a list it shares
    // with other elements.
    s->owner = self.e;
    list.subscriptions.push(s);
  }
  return self_object(c, self);
}

JSValue element_off_global(xcontext& c, element_ref self, hvalue what) {
  html::view* v = c.get_view();
  if (!v) return self_object(c, self);
  html::element* e = self;
  // Each branch below applies this test, so one element cannot remove the global handlers of
  // another. A handler or a string narrows the removal further; any other value, undefined for
  // one, removes all that this element owns.
  auto owned = [e](const html::subscription& s) { return s.owner.ptr() == e; };
  if (is_handler(c, what.value())) {
    remove_if(v->global_handlers.ptr(), [&](const html::subscription& s) { return owned(s) && same_handler(s, what); });
  } else if (JS_IsString(what.value())) {
    const tool::ustring name = from_js<tool::ustring>(c, what.value());
    const html::subscription pattern(0, name.chars(), tool::slice<char16_t>());
    remove_if(v->global_handlers.ptr(), [&](const html::subscription& s) { return owned(s) && s.covers(pattern); });
  } else {
    remove_if(v->global_handlers.ptr(), owned);
  }
  return self_object(c, self);
}

// --- raising events -----------------------------------------------------------------------------------

namespace {

// Only events of the behavior group can be posted; others are dropped. The answer is false on each
// path, so it does not tell whether the event was queued.
bool post_behavior_event(xcontext& c, html::element* e, html::event* evt) {
  html::view* v = c.get_view();
  if (!v || evt->event_group() != html::EVENT_GROUP_BEHAVIOR) return false;
  html::event_behavior* be = static_cast<html::event_behavior*>(evt);
  // Target and source are overwritten with this element, whatever the script had put there.
  be->target = e;
  be->set_source(e);
  v->post_event(*be, false);
  return false;
}

// Holds the view's dispatch depth one higher for its lifetime.
struct dispatch_depth {
  explicit dispatch_depth(html::view* v) : view(v) { ++view->script_dispatch_depth; }
  // The destructor also runs when a handler's exception leaves the dispatch, so the depth falls
  // back and later events are not refused as cyclic.
  ~dispatch_depth() { --view->script_dispatch_depth; }
  html::view* view;
};

}  // namespace

// A missing argument arrives without an event (the wrappers convert only
// the arguments given).
static html::event* present(event_ref evt) {
  if (!evt.e) throw om::type_error("Event was deleted");
  return evt.e;
}

// The answer depends on the group: for mouse and key events true means that no one handled the
// event, for behavior events true means that it was handled, and other groups give false without
// being sent.
bool element_dispatch_event(xcontext& c, element_ref self, event_ref evt, bool post) {
  present(evt);
  // Posting is decided before the view and depth tests: without a view it answers false where
  // sending throws, and it does not count as nesting.
  if (post) return post_behavior_event(c, self, evt);
  html::view* v = c.get_view();
  if (!v) refuse("element is not in DOM");
  // The depth is read before it is raised. The first dispatch sees 0 and the 33rd nested one sees
  // 32 and passes; the 34th sees 33 and throws, which ends handlers that raise their own event
  // without end.
  if (v->script_dispatch_depth > 32) throw om::range_error("cyclic event");
  const dispatch_depth depth(v);
  // Keeps the event alive until its result is read, even if a handler drops the last other
  // reference to it.
  const tool::handle<html::event> hold(evt.e);
  switch (evt->event_group()) {
    case html::EVENT_GROUP_MOUSE: {
      html::event_mouse& m = static_cast<html::event_mouse&>(*evt.e);
      // A bubbling event takes the view's route; one that does not bubble is given to this element
      // alone.
      const bool handled = m.bubbles() ? v->dispatch_mouse_event(self, m) : self->on_mouse(v, m);
      return !handled;
    }
    case html::EVENT_GROUP_KEY: return !self->on_key(v, static_cast<html::event_key&>(*evt.e));
    case html::EVENT_GROUP_BEHAVIOR: {
      html::event_behavior& b = static_cast<html::event_behavior&>(*evt.e);
      b.target = self.e;
      b.set_source(self);
      v->send_event(b);
      return b.is_handled();
    }
    default: return false;
  }
}

bool element_post_event(xcontext& c, element_ref self, event_ref evt) {
  return post_behavior_event(c, self, present(evt));
}

namespace {

// The script context of the element's document, while it runs scripts.
context* context_of_element(html::element* e) {
  // Null when the element is null, has no document, or its document has no script context of this
  // type or no engine context any more. Late calls rely on this, as the document may have stopped
  // running scripts since they were queued.
  html::document* d = e ? e->get_document() : nullptr;
  context* c = d ? dynamic_cast<context*>(d->script_context.get()) : nullptr;
  return c && c->has_engine_context() ? c : nullptr;
}

// Calls the function, while the element's document runs scripts, in the
// function's own realm with that realm's object of the element as `this`
// (xparty.h); an exception is reported there. Answers whether the call
// returned exactly true.
bool call_on_element(html::element* e, const hvalue& fn) {
  context* c = context_of_element(e);
  if (!c) return false;
  xcontext own(realm_of_function(c->xcontext::context, fn.value()));
  try {
    hvalue self(element_object(own, e));
    const hvalue r = own.call<hvalue>(fn.value(), self.value());
    // The type is tested first, so that truthy answers such as 1 or "yes" do not count as true and
    // do not keep a timer running.
    return JS_IsBool(r.value()) && JS_ToBool(own, r.value()) > 0;
  } catch (exec_exception&) {
    // Takes the pending exception out of the realm, so that none is left for the next script call
    // there.
    hvalue x(JS_GetException(own));
    own.report_exception(x);
    return false;
  }
}

// A function posted to an element, waiting for the view's idle step; the
// pending ones are listed so that posting the same function again for the
// same element queues it once.
struct posted_call {
  // The list holds bare pointers to live records; constructor and destructor keep it in step with
  // them.
  posted_call(html::element* e, const hvalue& f) : element(e), function(f) { pending().push(this); }
  ~posted_call() { unlist(); }
  // May run twice for one record, first from the functor and then from the destructor; the second
  // run finds nothing to remove.
  void unlist() {
    tool::array<posted_call*>& list = pending();
    for (int i = list.size() - 1; i >= 0; --i)
      if (list[i] == this) list.remove(i);
  }
  // One list for each thread, so records are compared only with those posted on the same thread.
  static tool::array<posted_call*>& pending() {
    thread_local tool::array<posted_call*> list;
    return list;
  }
  tool::handle<html::element> element;
  hvalue function;
};

// The function a script timer runs: the timer stays only while it returns
// exactly true.
class script_timer : public html::timer_function {
 public:
  explicit script_timer(const hvalue& f) : function(f) {}
  // A callback that throws answers false through call_on_element, so an error also ends the timer.
  bool fire(html::view*, html::element* e) override { return call_on_element(e, function); }
  hvalue function;
};

}  // namespace

bool element_post(xcontext& c, element_ref self, hvalue first, optional_bool once) {
  // Anything but a function must be an event: the conversion throws otherwise, and the event is
  // posted as element_post_event does.
  if (!JS_IsFunction(c, first.value())) {
    element_post_event(c, self, from_js<event_ref>(c, first.value()));
    return false;
  }
  html::view* v = c.get_view();
  if (!v) refuse("element is not in DOM");
  // Leaving the argument out means once. Only an explicit false lets the same function queue
  // several times.
  const bool only_once = once.is_undefined() || once.val() != 0;
  // A duplicate still answers true, since the function is waiting to run. Both element and
  // function must match: the same function posted to two elements runs for each.
  if (only_once)
    for (posted_call* p : posted_call::pending())
      if (p->element.ptr() == self.e && JS_IsSameFunction(c, p->function.value(), first.value())) return true;
  // The functor's copies share this one record. If the view drops the functor unrun, the last copy
  // destroys the record, which takes itself off the pending list.
  std::shared_ptr<posted_call> call = std::make_shared<posted_call>(self.e, first);
  v->post_functor([call]() {
    // Copied out first, because the record is emptied before the call and these two must stay
    // alive while the function runs.
    const tool::handle<html::element> e = call->element;
    const hvalue fn = call->function;
    // no longer pending: a post from the function itself queues anew
    call->element = nullptr;
    call->function.clear();
    call->unlist();
    call_on_element(e, fn);
  });
  return true;
}

bool element_timer(xcontext& c, element_ref self, int ms, hvalue callback) {
  html::view* v = c.get_view();
  if (!v || !JS_IsFunction(c, callback.value())) return false;
  JSContext* ctx = c;
  const JSValue fn = callback.value();
  // A function has at most one timer on an element: setting it again first removes the old one,
  // which restarts the wait with the new interval.
  v->kill_element_timers_if(self, [ctx, fn](uint64_t id, uint32_t) {
    const JSValue other = JSValue(id);
    return JS_IsFunction(ctx, other) && JS_IsSameFunction(ctx, other, fn);
  });
  // Stands after the removal, so an interval of 0 cancels the function's timer and sets none.
  if (ms == 0) return false;
  // The timer's id is the function value's own 64 bits, passed as a low and a high half. That is
  // how the test above can turn an id back into a function and compare it.
  const uint64_t id = uint64_t(fn);
  html::timer_def* td =
      v->set_element_timer(self, uint32_t(ms), uint32_t(id), uint32_t(id >> 32), html::SCRIPT_ELEMENT_TIMER);
  // the view's element timers are few; past their limit the call fails
  if (!td) throw om::range_error("timer: too many timers");
  // The timer's object holds the function itself, as the id is only a number and keeps nothing
  // alive.
  td->callback = new script_timer(callback);
  return false;
}

tool::value element_xcall(xcontext& c, element_ref self, tool::string name, tool::array<tool::value> args) {
  html::view* v = c.get_view();
  // A host's handler may detach itself, or end the element, while it
  // answers: the walk holds the behavior it stands on.
  if (v)
    for (tool::handle<html::ctl> b = self->behaviors; b; b = b->next) {
      tool::value result;
      // Behaviors are asked in list order and the first that accepts the name gives the result.
      // Without arguments the pointer is null and the count 0.
      if (b->call_method(*v, self, name.c_str(), args.size() ? args.head() : nullptr, args.size(), result))
        return result;
    }
  // Reached when no behavior took the name and also when there is no view. The call to refuse does
  // not return, so no value is needed after it.
  const tool::string text = tool::string::format("unknown name '%s'", name.c_str());
  refuse(text.c_str());
}

bool element_click(xcontext& c, element_ref self) {
  // the element's own window, which need not be the script's
  html::view* v = self->get_view();
  if (!v) v = c.get_view();
  if (!v) return false;
  // Two events are sent in turn. If the first is handled, the answer is true and the second is not
  // sent.
  html::event_behavior activate(self, self, 146, 0);
  v->send_event(activate);
  if (activate.is_handled()) return true;
  html::event_behavior click(self, self, 22, 0);
  v->send_event(click);
  return click.is_handled();
}

bool element_focus(xcontext& c, element_ref self) {
  html::view* v = c.get_view();
  if (!v) return false;
  self->ensure_layout(v);
  return v->set_focus_element(self, 0, false);
}

// Editing commands, answered by the element's behaviors and by script
// handlers of "exec:" and "check:" events.
tool::value element_query_command(xcontext& c, element_ref self, tool::ustring name, tool::value parameter) {
  html::view* v = c.get_view();
  if (!v) return tool::value();
  parameter.resolve_proxies();
  tool::value result;
  html::query_command(v, self, self, name, parameter, result);
  return result;
}

tool::value element_exec_command(xcontext&, element_ref self, tool::ustring name, tool::value parameter, bool quiet) {
  html::view* v = self->get_view();
  // An empty value means that the command was not tried; a boolean tells whether it was carried
  // out.
  if (!name.length() || !v) return tool::value();
  // The command can run script handlers that close the window, so the view is held until the call
  // ends.
  const tool::handle<html::view> hold(v);
  self->ensure_layout(v);
  // Quietly: the value change the command posts is dropped for this
  // element, as its "change" would tell of it.
  const uint32_t was = self->flags.layout_bits & html::LF_CHANGE_NOTICES_SUPPRESSED;
  if (quiet) self->flags.layout_bits |= html::LF_CHANGE_NOTICES_SUPPRESSED;
  const bool done = html::exec_command(v, self, self, name, parameter);
  // Only this one bit is put back; other layout bits that changed during the command stay changed.
  // If the bit was set before, it stays set, so a quiet command inside another quiet one does not
  // end the outer one's silence.
  if (quiet) self->flags.layout_bits = (self->flags.layout_bits & ~html::LF_CHANGE_NOTICES_SUPPRESSED) | was;
  return tool::value(done);
}

}  // namespace dvjs
