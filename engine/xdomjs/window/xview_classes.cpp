// Script classes and aspects of elements, as their styles name them
// ("prototype", "aspect"), and the element notifications the methods of a
// script object ask for.
//
// Names are resolved, never evaluated: a class or aspect name is an
// identifier or a dotted path of property reads from the global object
// ("App.Widgets.Slider"), else the export of that name of the module the
// style gives. A style sheet's text so never runs as code.
#include <cstring>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/events/html_events.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/events/xevent.h"
#include "engine/xdomjs/events/xsignal.h"
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcrossing.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xjs_errors.h"
#include "engine/xdomjs/xjs_runtime.h"

namespace dvjs {

namespace {

// The aspects applied to an element, in the order they were applied; kept
// among the element's extras.
class applied_aspects : public tool::resource {
 public:
  tool::array<html::handler_list::item> items;
};

applied_aspects* applied_of(html::element* e, bool make) {
  for (const tool::handle<tool::resource>& x : e->extras())
    if (auto* a = dynamic_cast<applied_aspects*>(x.ptr())) return a;
  if (!make) return nullptr;
  auto* a = new applied_aspects;
  e->kept_extras().push(tool::handle<tool::resource>(a));
  return a;
}

// The context of the document, when it binds classes.
context* binding_context(html::document* d) {
  if (!d || !d->bind_script_classes) return nullptr;
  context* c = dynamic_cast<context*>(d->script_context.get());
  return c && c->has_engine_context() ? c : nullptr;
}

// The context of the element's document, when it binds classes.
context* binding_context(html::element* e) { return binding_context(e ? e->get_document() : nullptr); }

// The element's script object, borrowed, when it is of the context's party;
// undefined while it has none, and for an object another party made (an
// element the application put into a page's document): the page's classes,
// hooks and values never act on, or through, another realm's object
// (xparty.h).
JSValueConst object_of(const context& c, html::element* e) {
  if (e->script_object.is_void() || e->script_object.is_undefined()) return JS_UNDEFINED;
  if (e->script_party != c.party_at_start) return JS_UNDEFINED;
  return JSValue(e->script_object.word());
}

bool is_identifier(tool::slice<char> part) {
  if (!part.length) return false;
  for (uint32_t i = 0; i < part.length; ++i) {
    const unsigned char ch = static_cast<unsigned char>(part[i]);
    const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_' || ch == '$' || ch >= 0x80;
    if (!letter && !(i && ch >= '0' && ch <= '9')) return false;
  }
  return true;
}

// The class or aspect a name stands for: a global path, else the export
// of the module (when one is given); undefined when neither gives one.
// `not_found` is the TypeError of an export that is no function. A failed
// import leaves its exception pending (exec_exception).
hvalue find_named(context& c, const tool::string& name, const tool::string& url, const char* not_found) {
  hvalue found = global_path(c, name);
  if (!JS_IsUndefined(found)) return found;
  if (!url.length()) return hvalue(JS_UNDEFINED);
  hvalue ns = c.load_script_module(url.chars());
  if (JS_IsException(ns)) throw exec_exception();
  if (!JS_IsObject(ns)) return hvalue(JS_UNDEFINED);
  hvalue candidate(JS_GetPropertyStr(c, ns, name.c_str()));
  if (JS_IsException(candidate)) throw exec_exception();
  if (!JS_IsFunction(c, candidate)) {
    const tool::string text = tool::string::format(not_found, name.c_str(), url.c_str());
    JS_ThrowTypeError(c, "%s", text.c_str());
    throw exec_exception();
  }
  return candidate;
}

bool truthy(xcontext& c, JSValueConst obj, const char* name) {
  hvalue v(JS_GetPropertyStr(c, obj, name));
  if (JS_IsException(v)) {
    JS_FreeValue(c, JS_GetException(c));
    return false;
  }
  return JS_ToBool(c, v) > 0;
}

void set_flag(html::element* e, uint32_t bit, bool on) {
  if (on)
    e->flags.bits |= bit;
  else
    e->flags.bits &= ~bit;
}

// Calls a method of the object when it is a function (with `any_value`,
// whenever it is defined: a value that is no function then fails as a
// call); false when it was not called. An exception stays pending
// (exec_exception).
bool call_method(context& c, JSValueConst obj, const char* name, int argc, JSValueConst* argv, bool any_value = false) {
  hvalue fn(JS_GetPropertyStr(c, obj, name));
  if (JS_IsException(fn)) throw exec_exception();
  if (any_value ? JS_IsUndefined(fn) : !JS_IsFunction(c, fn)) return false;
  hvalue r(JS_Call(c, fn, obj, argc, argv));
  if (JS_IsException(r)) throw exec_exception();
  c.schedule_pending_jobs();
  return true;
}

}  // namespace

hvalue global_path(xcontext& c, const tool::string& name) {
  hvalue cur(JS_GetGlobalObject(c));
  tool::slice<char> rest = name.chars();
  while (true) {
    int dot = -1;
    for (uint32_t i = 0; i < rest.length; ++i)
      if (rest[i] == '.') {
        dot = int(i);
        break;
      }
    const tool::slice<char> part(rest.start, dot < 0 ? rest.length : uint32_t(dot));
    if (!is_identifier(part) || !JS_IsObject(cur)) return hvalue(JS_UNDEFINED);
    const tool::string key(part);
    hvalue next(JS_GetPropertyStr(c, cur, key.c_str()));
    if (JS_IsException(next)) throw exec_exception();
    cur = next;
    if (dot < 0) return cur;
    rest.prune(uint32_t(dot) + 1, 0);
  }
}

void xview::scan_script_methods(xcontext& c, html::element* e) {
  const context* own = dynamic_cast<context*>(xcontext::host_of(c));
  const JSValueConst obj = own ? object_of(*own, e) : JS_UNDEFINED;
  const bool have = JS_IsObject(obj);
  auto any = [&](const char* a, const char* b) { return have && (truthy(c, obj, a) || (b && truthy(c, obj, b))); };
  set_flag(e, html::EF_PAINTS_BACKGROUND, any("paintBackground", nullptr));
  set_flag(e, html::EF_PAINTS_CONTENT, any("paintContent", nullptr));
  set_flag(e, html::EF_PAINTS_FOREGROUND, any("paintForeground", nullptr));
  set_flag(e, html::EF_PAINTS_OUTLINE, any("paintOutline", nullptr));
  set_flag(e, html::EF_WANTS_SIZE_CHANGE, any("onsizechange", "onSizeChange"));
  set_flag(e, html::EF_SIZE_CHANGING_HOOK, any("onsizechanging", nullptr));
  set_flag(e, html::EF_WANTS_VISUAL_STATE_CHANGE, any("onvisibilitychange", "onVisibilityChange"));
  set_flag(e, html::EF_WANTS_CONTENT_CHANGE, any("oncontentchange", "onContentChange"));
}

void xview::notify_style_changed(html::element* e, html::style* was) {
  html::view::notify_style_changed(e, was);
  on_style_change(e, was);
}

void xview::on_style_change(html::element* e, html::style* was) {
  if ((closing.is_defined() && closing.val()) || !e || !e->is_connected()) return;
  const html::style* now = e->cascaded_style.ptr();
  if (!now) return;
  if (e->flags.bits & html::EF_MOUNT_PENDING) {
    // back in a document after it left one
    e->flags.bits &= ~uint32_t(html::EF_MOUNT_PENDING);
    if (context* c = binding_context(e)) {
      const tool::handle<html::element> hold(e);
      scan_script_methods(*c, e);
      mount_element(*c, e, false);
    }
  }
  const tool::string before = was ? was->prototype : tool::string();
  if (now->prototype.length() || before.length()) apply_script_class(e, now->prototype, before);
  const applied_aspects* applied = applied_of(e, false);
  if (now->aspect.items || (applied && applied->items.size())) apply_aspects(e, now->aspect.items);
}

void xview::apply_script_class(html::element* e, const tool::string& now, const tool::string& was) {
  context* c = binding_context(e);
  if (!c) return;
  const tool::handle<html::element> hold(e);
  try {
    if (!(now == was) && was.length() && JS_IsObject(object_of(*c, e))) {
      unmount_element(*c, e);
      hvalue base(JS_GetClassProto(*c, e->is_document() ? class_ids::document : class_ids::element));
      JS_SetPrototype(*c, object_of(*c, e), base);
      // the hooks follow the object, now a plain element again
      scan_script_methods(*c, e);
    }
    if (!now.length() || now == "none") return;
    if (JS_IsObject(object_of(*c, e))) {
      // already an instance of the class?
      hvalue ctor(JS_GetPropertyStr(*c, object_of(*c, e), "constructor"));
      if (JS_IsObject(ctor)) {
        hvalue name(JS_GetPropertyStr(*c, ctor, "name"));
        if (JS_IsString(name) && from_js<tool::string>(*c, name) == now) return;
      }
    }
    const tool::string url = e->cascaded_style->prototype_url;
    const hvalue cls = find_named(*c, now, url, "Cannot find export '%s' class/function in module '%s'");
    if (!JS_IsFunction(*c, cls)) return;  // nothing of that name: nothing is bound
    if (JS_IsObject(object_of(*c, e))) {
      // an object made by this very class (a class may carry another name)
      hvalue ctor(JS_GetPropertyStr(*c, object_of(*c, e), "constructor"));
      if (JS_IsObject(ctor) && JS_VALUE_GET_PTR(ctor.value()) == JS_VALUE_GET_PTR(cls.value())) return;
    }
    hvalue made(JS_CallConstructor(*c, cls, 0, nullptr));
    if (JS_IsException(made)) throw exec_exception();
    if (!JS_IsObject(made)) return;
    // the instance stands for the element from now on
    if (auto* old = static_cast<tool::resource*>(JS_GetOpaque(made, JS_GetClassID(made, nullptr)))) old->release();
    e->add_ref();
    JS_SetOpaque(made, static_cast<tool::resource*>(e));
    e->script_object.set(uint64_t(JS_DupValue(*c, made)));
    e->script_party = c->party_at_start;
    refresh(e, true);
    mount_element(*c, e, true);
  } catch (const exec_exception&) {
    c->report_pending_exception();
  }
}

void xview::apply_aspects(html::element* e, html::handler_list* list) {
  context* c = binding_context(e);
  if (!c) return;
  const tool::handle<html::element> hold(e);
  const tool::handle<html::handler_list> hold_list(list);
  applied_aspects* applied = applied_of(e, true);
  if (list)
    for (const html::handler_list::item& it : list->items) {
      bool have = false;
      for (const html::handler_list::item& a : applied->items) have = have || a == it;
      if (!have) attach_aspect(*c, e, it);
    }
  for (int i = applied->items.size() - 1; i >= 0; --i)
    if (detach_aspect(list, *c, e, applied->items[i])) applied->items.remove(i);
}

void xview::attach_aspect(context& c, html::element* e, const html::handler_list::item& it) {
  try {
    const hvalue fn = find_named(c, it.name, it.url, "Cannot find export '%s' in module '%s'");
    if (JS_IsUndefined(fn)) return;
    applied_of(e, true)->items.push(it);
    if (!JS_IsFunction(c, fn)) return;
    hvalue self(element_object(c, e));
    hvalue params(to_js<tool::value>(c, it.params));
    JSValueConst args[1] = {params};
    hvalue r(JS_Call(c, fn, self, 1, args));
    if (JS_IsException(r)) throw exec_exception();
    c.schedule_pending_jobs();
  } catch (const exec_exception&) {
    c.report_pending_exception();
  }
}

bool xview::detach_aspect(html::handler_list* list, context& c, html::element* e, const html::handler_list::item& it) {
  if (list)
    for (const html::handler_list::item& s : list->items)
      if (s == it) return false;
  try {
    const hvalue fn = find_named(c, it.name, it.url, "Cannot find export '%s' in module '%s'");
    if (JS_IsUndefined(fn)) return true;
    hvalue detached(JS_GetPropertyStr(c, fn, "detached"));
    if (JS_IsException(detached)) throw exec_exception();
    if (!JS_IsFunction(c, detached)) return JS_ToBool(c, detached) > 0;
    hvalue self(element_object(c, e));
    hvalue params(to_js<tool::value>(c, it.params));
    JSValueConst args[1] = {params};
    hvalue r(JS_Call(c, detached, self, 1, args));
    if (JS_IsException(r)) throw exec_exception();
    c.schedule_pending_jobs();
    return true;
  } catch (const exec_exception&) {
    c.report_pending_exception();
    return false;
  }
}

void xview::mount_element(context& c, html::element* e, bool bound) {
  const JSValueConst obj = object_of(c, e);
  if (JS_IsObject(obj)) {
    try {
      // a value there that is no function fails as a call and is reported;
      // a missing method is no error
      JSValueConst args[1] = {JS_NewBool(c, bound)};
      call_method(c, obj, "componentDidMount", 1, args, true);
    } catch (const exec_exception&) {
      c.report_pending_exception();
    }
  }
  scan_script_methods(c, e);
}

void xview::unmount_element(context& c, html::element* e) {
  if (global_handlers) {
    tool::array<tool::handle<html::subscription>>& list = global_handlers->subscriptions;
    for (int i = list.size() - 1; i >= 0; --i)
      if (list[i]->owner.ptr() == e) list.remove(i);
  }
  const JSValueConst obj = object_of(c, e);
  if (JS_IsObject(obj)) {
    try {
      call_method(c, obj, "componentWillUnmount", 0, nullptr);
    } catch (const exec_exception&) {
      c.report_pending_exception();
    }
  }
  scan_script_methods(c, e);
}

void xview::notify_element_detached(html::element* e) {
  html::view::notify_element_detached(e);
  // the element has left its document: it was the view's
  context* c = binding_context(e->get_document() ? e->get_document() : doc());
  if (!c) return;
  // every element of the subtree whose script object may be a component
  const tool::handle<html::element> hold(e);
  tool::array<tool::handle<html::element>> gone;
  if (JS_IsObject(object_of(*c, e))) gone.push(e);
  html::each_element walk(e);
  html::element* x = nullptr;
  while (walk(x))
    if (JS_IsObject(object_of(*c, x))) gone.push(x);
  for (const tool::handle<html::element>& g : gone) on_element_release(*c, g);
}

void xview::on_element_release(context& c, html::element* e) {
  if (!JS_IsObject(object_of(c, e))) return;
  unmount_element(c, e);
  e->flags.bits |= html::EF_MOUNT_PENDING;
}

// --- the notifications the methods ask for ----------------------------------------------------

void xview::notify_visibility_changed(html::element* e, bool visible) {
  html::view::notify_visibility_changed(e, visible);
  if (!e || !(e->flags.bits & html::EF_WANTS_VISUAL_STATE_CHANGE)) return;
  html::event_behavior evt(e, e, 17, visible ? 1 : 0);
  if (handle_script_event(e, evt)) return;
  // the class's own method by the name the scan looked for
  context* c = binding_context(e);
  const JSValueConst obj = c ? object_of(*c, e) : JS_UNDEFINED;
  if (!JS_IsObject(obj)) return;
  try {
    for (const char* name : {"onvisibilitychange", "onVisibilityChange"}) {
      hvalue fn(JS_GetPropertyStr(*c, obj, name));
      if (JS_IsException(fn)) throw exec_exception();
      if (!JS_IsFunction(*c, fn)) continue;
      call_with_event(*c, fn, obj, &evt, e);
      break;
    }
  } catch (const exec_exception&) {
    c->report_pending_exception();
  }
}

bool xview::has_size_subscribers(html::element* e) {
  return (e && (e->flags.bits & html::EF_WANTS_SIZE_CHANGE)) || html::view::has_size_subscribers(e);
}

void xview::notify_size(html::element* e) {
  html::view::notify_size(e);
  if (!e || !(e->flags.bits & html::EF_WANTS_SIZE_CHANGE)) return;
  html::event_behavior evt(e, e, 33, 0);
  handle_script_event(e, evt);
}

void xview::on_dimension_change(html::element* e, bool is_width, int value) {
  html::view::on_dimension_change(e, is_width, value);
  if (!e || !(e->flags.bits & html::EF_SIZE_CHANGING_HOOK)) return;
  context* c = binding_context(e);
  const JSValueConst obj = c ? object_of(*c, e) : JS_UNDEFINED;
  if (!JS_IsObject(obj)) return;
  const tool::handle<html::element> hold(e);
  try {
    hvalue fn(JS_GetPropertyStr(*c, obj, "onsizechanging"));
    if (JS_IsException(fn)) throw exec_exception();
    if (!JS_IsFunction(*c, fn)) return;
    // a change made inside the call must not come back into it
    e->flags.bits &= ~uint32_t(html::EF_SIZE_CHANGING_HOOK);
    const gool::geom::size_t<int> ppi = get_ppi();
    const int dpi = is_width ? ppi.x : ppi.y;
    const int dips = dpi > 0 ? value * 96 / dpi : value;
    JSValueConst args[2] = {JS_NewInt32(*c, is_width ? 0 : 1), JS_NewInt32(*c, dips)};
    hvalue r(JS_Call(*c, fn, obj, 2, args));
    if (JS_IsException(r)) throw exec_exception();
    e->flags.bits |= html::EF_SIZE_CHANGING_HOOK;
  } catch (const exec_exception&) {
    c->report_pending_exception();
  }
}

// --- element values ----------------------------------------------------------------------------

namespace {

// The script context of the element's document, with its engine.
context* value_context(html::element* e) {
  html::document* d = e ? e->get_document() : nullptr;
  context* c = d ? dynamic_cast<context*>(d->script_context.get()) : nullptr;
  return c && c->has_engine_context() ? c : nullptr;
}

}  // namespace

bool xview::get_element_value(html::element* e, tool::value& out, uint32_t flags) {
  context* c = value_context(e);
  if (!c || !JS_IsObject(object_of(*c, e))) return get_behavior_value(e, out, flags);
  const tool::handle<html::element> hold(e);
  try {
    hvalue v(JS_GetPropertyStr(*c, object_of(*c, e), "value"));
    if (JS_IsException(v)) throw exec_exception();
    out = from_js<tool::value>(c->xcontext::context, v);
    return !out.is_undefined();
  } catch (const exec_exception&) {
    c->report_pending_exception();
  } catch (om::error&) {
  }
  out = tool::value();
  return false;
}

bool xview::set_element_value(html::element* e, const tool::value& v, uint32_t flags) {
  context* c = value_context(e);
  if (!c || !JS_IsObject(object_of(*c, e)) || native_of<signal>(v)) return set_behavior_value(e, v, flags);
  const tool::handle<html::element> hold(e);
  try {
    if (JS_SetPropertyStr(*c, object_of(*c, e), "value", to_js<tool::value>(c->xcontext::context, v)) < 0)
      throw exec_exception();
  } catch (const exec_exception&) {
    c->report_pending_exception();
  } catch (om::error&) {
  }
  return true;
}

bool xview::get_behavior_value(html::element* e, tool::value& out, uint32_t flags) {
  return html::view::get_element_value(e, out, flags);
}

bool xview::set_behavior_value(html::element* e, const tool::value& v, uint32_t flags) {
  signal* s = native_of<signal>(v);
  if (!s || !e) return html::view::set_element_value(e, v, flags);
  context* c = value_context(e);
  if (!c) return false;
  try {
    hvalue current = s->get(*c);
    // the value of another party's signal is of its realm: the element's
    // document gets a copy of its data (xcrossing.h)
    if (s->party != c->party_at_start && JS_IsObject(current)) {
      current = hvalue(copy_across(*c, current, nullptr));
      if (JS_IsException(current)) {
        JS_FreeValue(*c, JS_GetException(*c));
        return false;
      }
    }
    return html::view::set_element_value(e, from_js<tool::value>(c->xcontext::context, current), flags);
  } catch (om::error&) {
    return false;
  }
}

}  // namespace dvjs
