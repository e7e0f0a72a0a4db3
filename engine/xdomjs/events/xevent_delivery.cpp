// Delivery of an engine event to the script handlers of one event target:
// its listeners, the "on" property of its owner's script object and the
// handler methods of the owner's script class. Each handler runs in its own
// realm, with that realm's objects (xparty.h).
//
// The class-handler walk reads each handler method from the prototype that
// declares it, and ends at the first method that handles the event.
#include <cstring>

#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_event_target.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/events/xevent.h"
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/window/xwindow.h"
#include "engine/xdomjs/xparty.h"

namespace dvjs {

namespace {

// A subscription's match against the event whatever its HANDLED flag: every
// handler is offered the event, also after another one handled it.
bool match(html::event& e, const html::subscription& s, tool::handle<html::element>& out, html::element* root) {
  const bool was = e.is_handled();
  e.code_word &= ~uint32_t(html::HANDLED);
  const bool ok = e.find_handler_target(s, out, root);
  if (was) e.code_word |= html::HANDLED;
  return ok;
}

tool::ustring wide(tool::slice<char> t) {
  return tool::from_utf8(tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(t.start), t.length));
}

bool is_true(JSValueConst v) { return JS_IsBool(v) && JS_VALUE_GET_BOOL(v); }

// The borrowed script object of a node, undefined while it has none.
JSValueConst object_of(html::node* n) {
  if (!n || n->script_object.is_void() || n->script_object.is_undefined()) return JS_UNDEFINED;
  return JSValue(n->script_object.word());
}

// What a handler's `this` stands for: an element, else the window.
struct self_of {
  html::element* element = nullptr;
  xview* window = nullptr;
};

struct delivery {
  xcontext& c;
  html::event_target* target;
  html::event& e;
  html::element* owner;
  // The subscriptions walked; the target's unless given.
  html::event_handler_list* list_in = nullptr;
  // A window's walk: an event already handled matches nothing, and `this`
  // is the subscription's element or else the Window object.
  JSValueConst window_object = JS_UNDEFINED;
  xview* view = nullptr;
  bool window = false;

  bool alive() const { return c.context != nullptr; }

  // Calls a handler: a function with `self`, another value through its
  // handleEvent with itself as `this` (a missing handleEvent fails as a
  // call of a value that is no function). A function of another party's
  // realm than the delivering context's is called in its own (xparty.h):
  // its `this`, its event and element arguments are objects of its realm,
  // and what it throws is reported there. A failing call is reported and
  // answers false in `ok`. Answers whether the call answered exactly true.
  bool call(JSValueConst handler, JSValueConst self, const self_of& stands_for, html::element* el, bool& ok) {
    ok = true;
    JSContext* realm = c.context;
    try {
      hvalue r;
      if (JS_IsFunction(c, handler)) {
        realm = realm_of_function(c, handler);
        if (realm == c.context || party_of(realm) == c.party()) {
          realm = c.context;
          r = call_with_event(c, handler, self, &e, el);
        } else {
          xcontext own(realm);
          hvalue own_self(stands_for.window    ? view_to_js(own, stands_for.window)
                          : stands_for.element ? element_object(own, stands_for.element)
                                               : JS_UNDEFINED);
          r = call_with_event(own, handler, own_self, &e, el);
        }
      } else {
        hvalue method(JS_GetProperty(c, handler, c.atoms().handle_event));
        if (JS_IsException(method)) throw exec_exception();
        realm = realm_of_function(c, method);
        if (party_of(realm) == c.party()) realm = c.context;
        xcontext own(realm);
        r = call_with_event(own, method, handler, &e, el);
      }
      return is_true(r);
    } catch (exec_exception&) {
      ok = false;
      xcontext own(realm);
      if (alive() && own.context) {
        hvalue x(JS_GetException(own));
        own.report_exception(x);
      }
      return false;
    }
  }

  // Marks the event when the handler answered true; answers whether that
  // call (or a mark through its Event object) handled it.
  bool settle(bool answered_true, bool was_handled) {
    if (answered_true) e.set_handled();
    return e.is_handled() && !was_handled;
  }

  bool listeners() {
    bool handled = false;
    const tool::handle<html::event_handler_list> list = list_in ? list_in : target ? target->handlers.ptr() : nullptr;
    if (!list) return false;
    for (int i = list->subscriptions.size() - 1; i >= 0; --i) {
      if (!alive()) return false;
      if (i >= list->subscriptions.size()) i = list->subscriptions.size() - 1;
      if (i < 0) break;
      const tool::handle<html::subscription> s = list->subscriptions[i];
      if (s->native_only && e.event_group() == html::EVENT_GROUP_BEHAVIOR && !addressed()) continue;
      if (s->handler.is_void() || s->handler.is_undefined()) continue;
      if (window && !hears_window(s->owner.ptr())) continue;
      tool::handle<html::element> found;
      if (window ? !e.find_handler_target(*s, found, nullptr) : !match(e, *s, found, nullptr)) continue;
      const bool was = e.is_handled();
      const bool once = s->once;
      const JSValueConst handler = JSValue(s->handler.word());
      hvalue self(c, object_of(owner));
      self_of stands_for{owner};
      if (window) {
        html::element* by = s->owner.ptr();
        self = by ? hvalue(element_object(c, by)) : hvalue(c, window_object);
        stands_for = by ? self_of{by} : self_of{nullptr, view};
      } else if (JS_IsUndefined(self) && e.target) {
        self = hvalue(element_object(c, e.target));
        stands_for = self_of{e.target};
      }
      bool ok = true;
      const bool answered = call(handler, self, stands_for, found, ok);
      if (!alive()) return false;
      if (settle(answered, was)) handled = true;
      if ((once || !ok) && i < list->subscriptions.size()) list->subscriptions.remove(i);
    }
    return handled;
  }

  // Whether a document's window subscription (onGlobalEvent, kept by the
  // element that made it) hears the window's events: only when that
  // document's party reaches the window's own document, so that a page in a
  // frame of another party's document hears nothing of the window (its keys
  // and pointer included). The Window object's own subscriptions come from
  // scripts that reach it.
  bool hears_window(html::element* by) const {
    html::document* shown = view ? view->doc() : nullptr;
    if (!by || !shown) return true;
    return party_reaches(node_party(by), node_party(shown));
  }

  // Mouse and primitive events are every target's own; others only their
  // target's.
  bool addressed() const {
    if (e.is_of_type(html::event_primitive::class_id())) return true;
    return e.is_target(target);
  }

  bool property(JSValueConst self, const tool::ustring& name, const tool::ustring& alias) {
    const bool was = e.is_handled();
    tool::string key("on");
    key += tool::to_utf8(name.chars()).chars();
    hvalue value(JS_GetPropertyStr(c, self, key.c_str()));
    if (JS_IsException(value)) value = hvalue(JS_UNDEFINED), JS_FreeValue(c, JS_GetException(c));
    if (JS_IsUndefined(value) && !alias.is_empty()) {
      value = hvalue(JS_GetPropertyStr(c, self, camel_name(alias).c_str()));
      if (JS_IsException(value)) value = hvalue(JS_UNDEFINED), JS_FreeValue(c, JS_GetException(c));
    }
    if (JS_IsUndefined(value) || JS_IsNull(value)) return false;
    bool ok = true;
    bool answered = false;
    if (JS_IsFunction(c, value)) {
      answered = call(value, self, self_of{owner}, nullptr, ok);
    } else if (JS_IsObject(value)) {
      hvalue method(JS_GetProperty(c, value, c.atoms().handle_event));
      if (JS_IsFunction(c, method)) answered = call(value, value, self_of{owner}, nullptr, ok);
    }
    if (!alive()) return false;
    return settle(answered, was);
  }

  // "on" and the alias in camel case: "triple-click" gives "onTripleClick".
  static tool::string camel_name(const tool::ustring& alias) {
    tool::string out = "on";
    bool up = true;
    for (char16_t ch : alias.chars()) {
      if (ch == u'-') {
        up = true;
        continue;
      }
      char16_t u = up && ch >= u'a' && ch <= u'z' ? char16_t(ch - 32) : ch;
      up = false;
      const char16_t one[1] = {u};
      out += tool::to_utf8(tool::slice<char16_t>(one, 1)).chars();
    }
    return out;
  }

  // Returns 1 when a method handled the event, 0 when none did, -1 when the
  // context went away.
  int class_handlers(JSValueConst self) {
    hvalue stop(JS_GetClassProto(c, JS_GetClassID(self, nullptr)));
    hvalue proto(JS_GetPrototype(c, self));
    while (JS_IsObject(proto) && !(JS_VALUE_GET_PTR(proto.value()) == JS_VALUE_GET_PTR(stop.value()))) {
      if (!alive()) return -1;
      JSPropertyEnum* tab = nullptr;
      uint32_t len = 0;
      if (JS_GetOwnPropertyNames(c, &tab, &len, proto, JS_GPN_STRING_MASK) == 0) {
        int r = 0;
        for (uint32_t i = 0; i < len && r == 0; ++i) r = class_handler(self, proto, tab[i].atom);
        JS_FreePropertyEnum(c, tab, len);
        if (r) return r;
      } else {
        JS_FreeValue(c, JS_GetException(c));
      }
      proto = hvalue(JS_GetPrototype(c, proto));
    }
    return 0;
  }

  int class_handler(JSValueConst self, JSValueConst proto, JSAtom atom) {
    const atom_name text(c, atom);
    const tool::slice<char> n = text;
    if (n.length <= 2 || n[0] != 'o' || n[1] != 'n' || n[2] != ' ') return 0;
    const tool::slice<char> rest(n.start + 3, n.length - 3);
    tool::slice<char> event_part = rest;
    tool::slice<char> selector;
    for (uint32_t k = 1; k + 4 <= rest.length; ++k)
      if (memcmp(rest.start + k, " at ", 4) == 0) {
        event_part = tool::slice<char>(rest.start, k);
        selector = tool::slice<char>(rest.start + k + 4, rest.length - k - 4);
        break;
      }
    html::subscription s;
    s.parse(wide(event_part).chars());
    s.selector = wide(selector);
    tool::handle<html::element> found;
    if (window ? !e.find_handler_target(s, found, owner) : !match(e, s, found, owner)) return 0;
    hvalue method(JS_GetProperty(c, proto, atom));
    if (JS_IsException(method)) JS_FreeValue(c, JS_GetException(c));
    bool ok = true;
    bool answered = false;
    const self_of stands_for = window ? self_of{nullptr, view} : self_of{owner};
    if (JS_IsFunction(c, method)) {
      answered = call(method, self, stands_for, found, ok);
    } else {
      // fails as a call of a value that is no function, and is reported
      try {
        call_with_event(c, method, self, &e, found);
      } catch (exec_exception&) {
        hvalue x(JS_GetException(c));
        c.report_exception(x);
      }
    }
    if (!alive()) return -1;
    if (answered) e.set_handled();
    return e.is_handled() ? 1 : 0;
  }
};

// The document's body element, null while it has none (none is made).
html::element* body_of_document(html::element* d) {
  for (const tool::handle<html::node>& n : d->children)
    if (n->is_element() && static_cast<html::element*>(n.ptr())->tag.val() == html::tag::T_BODY)
      return static_cast<html::element*>(n.ptr());
  return nullptr;
}

}  // namespace

bool dispatch_to_window_scripts(xcontext& c, html::event_handler_list* list, JSValueConst window_object, html::event& e,
                                xview* view) {
  if (!c.context) return false;
  const tool::handle<html::event_handler_list> hold(list);
  delivery d{c, nullptr, e, nullptr};
  d.list_in = list;
  d.window_object = window_object;
  d.view = view;
  d.window = true;
  bool handled = list && d.listeners();
  if (!d.alive()) return false;
  if (!handled && JS_IsObject(window_object)) handled = d.class_handlers(window_object) > 0;
  return handled;
}

bool dispatch_to_scripts(xcontext& c, html::event_target* t, html::event& e) {
  if (!c.context || !c.get_document() || !t) return false;
  tool::ustring name, alias;
  if (!e.event_names(name, alias)) return false;
  html::element* owner = dynamic_cast<html::element*>(t);
  const tool::handle<html::element> hold(owner);
  delivery d{c, t, e, owner};
  bool handled = d.listeners();
  if (!d.alive()) return false;
  hvalue self(c, object_of(owner));
  const uint32_t stops = html::SINKING | html::HANDLED | html::DEFAULT_PREVENTED;
  const bool to_property = !name.is_empty() && !(e.code_word & stops) && d.addressed();
  if (!JS_IsUndefined(self)) {
    if (!handled && to_property) {
      handled = d.property(self, name, alias);
      if (!d.alive()) return false;
    }
    if (!handled) {
      const int r = d.class_handlers(self);
      if (r < 0) return false;
      handled = r > 0;
    }
  }
  // The global object stands for the document's window: its listeners are
  // the document's (addEventListener), so the document's own events reach
  // its "on" properties too (window.onload), after the document's handlers;
  // the body's "onload" is the window's, as pages write it.
  if (!handled && to_property && owner && owner == c.get_document()) {
    const hvalue global(JS_GetGlobalObject(c));
    handled = d.property(global, name, alias);
    if (!d.alive()) return false;
    if (!handled && e.event_group() == html::EVENT_GROUP_BEHAVIOR &&
        static_cast<html::event_behavior&>(e).event_code() == html::EVENT_IMAGE_LOAD) {
      const hvalue body(c, object_of(body_of_document(owner)));
      if (!JS_IsUndefined(body)) handled = d.property(body, name, tool::ustring());
      if (!d.alive()) return false;
    }
  }
  return handled;
}

}  // namespace dvjs
