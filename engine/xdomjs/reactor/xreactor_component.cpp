// Components: resolving a component node into what it renders, binding
// class instances to their host elements, the call-site identity
// attributes, and bringing hosts up to date (componentUpdate, signal
// changes, errors for componentDidCatch).
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/events/html_event_names.h"
#include "engine/html/events/html_events.h"
#include "engine/html/events/html_subscription.h"
#include "engine/html/view/html_view.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/events/xsignal.h"
#include "engine/xdomjs/reactor/xreactor.h"
#include "engine/xdomjs/reactor/xreactor_walk.h"
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/xdoc_context.h"

namespace dvjs {

namespace {

using element_handle = tool::handle<html::element>;

// Reads obj[name], giving undefined when obj is not an object. The read may run a script getter,
// so a pending script exception is turned into exec_exception here and callers need no check of
// their own.
hvalue property(xcontext& c, JSValueConst obj, JSAtom name) {
  if (!JS_IsObject(obj)) return hvalue(JS_UNDEFINED);
  hvalue v(JS_GetProperty(c, obj, name));
  if (JS_IsException(v)) throw exec_exception();
  return v;
}

// A void value passes to scripts as undefined.
JSValueConst arg(const hvalue& v) { return v.is_void() ? JS_UNDEFINED : v.value(); }

// Calls a script function and throws exec_exception if it threw. The argument buffer holds four
// values and the length is not checked, so no caller may pass more than four.
hvalue call(xcontext& c, const hvalue& fn, JSValueConst self, std::initializer_list<JSValueConst> args) {
  JSValueConst argv[4];
  int argc = 0;
  for (JSValueConst a : args) argv[argc++] = a;
  hvalue r(JS_Call(c, fn, self, argc, argv));
  // Done before the exception test, so jobs the function queued are scheduled even when it then
  // threw.
  c.schedule_pending_jobs();
  if (JS_IsException(r)) throw exec_exception();
  return r;
}

// The class test: a function whose prototype has a function "render";
// `hook` gets the prototype's function "this" when there is one.
bool is_class_component(xcontext& c, const hvalue& tag, hvalue* hook) {
  if (!JS_IsFunction(c, tag)) return false;
  const hvalue proto = property(c, tag, c.atoms().prototype);
  if (!JS_IsObject(proto)) return false;
  const hvalue render = property(c, proto, c.atoms().render);
  if (!JS_IsFunction(c, render)) return false;
  if (hook) {
    hvalue h(JS_GetPropertyStr(c, proto, "this"));
    if (JS_IsException(h)) throw exec_exception();
    if (JS_IsFunction(c, h)) *hook = h;
  }
  return true;
}

// Makes the element a component renders into. T_OBJECT is only a starting tag: render_class and
// render_function overwrite it once they know the tag of the rendered node.
element_handle new_host() {
  element_handle e(new html::element(html::tag_id(html::tag::T_OBJECT)));
  e->flags.layout_bits |= html::LF_COMPONENT_HOST | html::LF_REACTOR_HOST;
  return e;
}

// Makes the instance the element's script object; an instance of an
// element class (a class derived from Element) stands for the element.
// An element that had no object before is one the context binds from now
// on, as if it had made the object itself: the element and the instance
// hold each other, and only the context can break that (when the element
// is swept or the context closes).
void bind_instance(xcontext& c, html::element* e, const hvalue& inst) {
  // Must be read before the set below, which overwrites script_object.
  const bool had_object = !e->script_object.is_void() && !e->script_object.is_undefined();
  bool stands_for = false;
  // Holds for an element object that has no native element yet. Its opaque pointer then takes a
  // counted reference to e, which cut_off gives back.
  if (is_element_object(c, inst) && !element_of(c, inst)) {
    e->add_ref();
    JS_SetOpaque(inst.value(), static_cast<tool::resource*>(e));
    stands_for = true;
  }
  // The caller's hvalue keeps its own count on the instance, so the element gets a duplicated one.
  e->script_object.set(uint64_t(JS_DupValue(c, inst.value())));
  e->script_party = c.party();
  if (stands_for && !had_object)
    if (xcontext* host = xcontext::host_of(c.context)) host->note_bound_node(e);
}

// The old script object no longer stands for the element.
void cut_off(xcontext& c, html::element* e) {
  const html::script_value& held = e->script_object;
  if (held.is_void() || held.is_undefined()) return;
  // A borrowed look at the word: no count is taken, and script_object still holds the value
  // afterwards.
  const JSValue old(held.word());
  // Only an object that still points at this element carries the reference bind_instance took. A
  // plain component instance never got one, so releasing for it would drop a count that belongs to
  // someone else.
  if (element_of_instance(old) == e) {
    JS_SetOpaque(old, nullptr);
    e->release();
  }
}

context* document_context_of(xcontext& c) { return dynamic_cast<context*>(xcontext::host_of(c)); }

// The view's unmount notification; without a script window, what it does:
// the element's window-level subscriptions go, then componentWillUnmount.
void notify_unmount(xcontext& c, html::element* e) {
  html::view* v = c.get_view();
  context* dc = document_context_of(c);
  if (auto* xv = dynamic_cast<xview*>(v); xv && dc) {
    xv->unmount_element(*dc, e);
    return;
  }
  if (v && v->global_handlers) {
    tool::array<tool::handle<html::subscription>>& list = v->global_handlers->subscriptions;
    // Runs from the end so that a removal does not shift entries still to be looked at.
    for (int i = list.size() - 1; i >= 0; --i)
      if (list[i]->owner.ptr() == e) list.remove(i);
  }
  hvalue obj(element_object(c, e));
  const hvalue fn = property(c, obj, c.atoms().component_will_unmount);
  if (JS_IsFunction(c, fn)) call(c, fn, obj, {});
}

// Posts the mount notification for later: componentDidMount of the
// element's script object, in its document's context.
void post_mount(xcontext& c, html::element* e) {
  html::view* v = c.get_view();
  if (!v) return;
  // The functor runs later, when the element or view may be gone. Weak handles let it find that
  // out without keeping either alive.
  const tool::weak_handle<html::element> target(e);
  const tool::weak_handle<html::view> view(v);
  v->post_functor([target, view]() {
    tool::handle<html::element> el(target);
    tool::handle<html::view> vw(view);
    html::document* d = el ? el->get_document() : nullptr;
    context* dc = d ? dynamic_cast<context*>(d->script_context.get()) : nullptr;
    if (!el || !dc || !dc->has_engine_context()) return;
    if (auto* xv = dynamic_cast<xview*>(vw.ptr())) {
      xv->mount_element(*dc, el, true);
      return;
    }
    // This runs from the view's posted work, outside the render call that asked for it, so a
    // script error is reported here instead of travelling up.
    try {
      hvalue obj(element_object(*dc, el));
      const hvalue fn = property(*dc, obj, dc->atoms().component_did_mount);
      if (JS_IsFunction(*dc, fn)) call(*dc, fn, obj, {JS_TRUE});
    } catch (const exec_exception&) {
      dc->report_pending_exception();
    }
  });
}

// Takes the pending exception out of the context and reports it, so call it only while one is
// pending.
void report(xcontext& c) {
  hvalue exc(JS_GetException(c));
  c.report_exception(exc);
}

hvalue parent_object(xcontext& c, html::element* parent) {
  return parent ? hvalue(element_object(c, parent)) : hvalue(JS_UNDEFINED);
}

hvalue resolve(xcontext& c, const hvalue& node, element_handle& host, html::element* parent, int depth);

// The class component's steps; the rendered node (resolved again).
hvalue render_class(xcontext& c, const hvalue& tag, const hvalue& hook, const hvalue& props, const hvalue& kids,
                    element_handle& host, html::element* parent, int depth) {
  // With a host, an instance that already belongs to this class is kept along with its state;
  // otherwise a new one takes over the same element. Without a host, both element and instance are
  // made.
  hvalue inst;
  if (host) {
    inst = hvalue(element_object(c, host));
    TOOL_ASSERT(JS_IsObject(inst) && "inst");
    const int is = JS_IsObject(inst) ? JS_IsInstanceOf(c, inst, tag) : 0;
    if (is < 0) throw exec_exception();
    if (!is) {
      // Comes before the swap because the notification looks up componentWillUnmount on the
      // element's current script object.
      notify_unmount(c, host);
      JSValueConst argv[2] = {arg(props), arg(kids)};
      hvalue made(JS_CallConstructor(c, tag, 2, argv));
      if (JS_IsException(made)) throw exec_exception();
      host->flags.layout_bits |= html::LF_COMPONENT_HOST;
      // Has to precede bind_instance, which overwrites script_object and with it the way to reach
      // the old instance and its reference.
      cut_off(c, host);
      bind_instance(c, host, made);
      inst = made;
      post_mount(c, host);
    }
  } else {
    host = new_host();
    JSValueConst argv[2] = {arg(props), arg(kids)};
    hvalue made(JS_CallConstructor(c, tag, 2, argv));
    if (JS_IsException(made)) throw exec_exception();
    bind_instance(c, host, made);
    inst = made;
  }
  const hvalue parent_obj = parent_object(c, parent);
  // The hook runs on every pass, also for a kept instance, and before render, so render sees
  // whatever the hook set up from the new props and kids.
  if (JS_IsFunction(c, hook)) call(c, hook, inst, {arg(props), arg(kids), parent_obj});
  const hvalue fn = property(c, inst, c.atoms().render);
  const hvalue result = call(c, fn, inst, {arg(props), arg(kids), parent_obj});
  if (!is_vnode(c, result)) throw om::type_error("render() must return vnode");
  // The rendered node may itself be a component. The same host is passed down, so a chain of
  // components shares one element.
  hvalue again = resolve(c, result, host, parent, depth + 1);
  if (is_vnode(c, again)) {
    if (is_fragment(c, again)) throw om::type_error("render() must not return fragment");
    host->tag = html::tag::symbol_of(vnode_tag_text(c, again), true);
  }
  return again;
}

// A function component runs with the host's script object as "this". A result that is no vnode is
// returned untouched; resolve then keeps an array and turns anything else into null.
hvalue render_function(xcontext& c, const hvalue& tag, const hvalue& props, const hvalue& kids, element_handle& host,
                       html::element* parent, int depth) {
  if (!host) host = new_host();
  const hvalue self(element_object(c, host));
  const hvalue result = call(c, tag, self, {arg(props), arg(kids), parent_object(c, parent)});
  if (!is_vnode(c, result)) return result;
  hvalue again = resolve(c, result, host, parent, depth + 1);
  if (is_vnode(c, again) && !is_fragment(c, again)) host->tag = html::tag::symbol_of(vnode_tag_text(c, again), true);
  return again;
}

// Follows components until a node with a string tag appears. For a function F that returns a div
// node: depth 0 calls F, depth 1 returns the div node at once, and the host's tag becomes div. A
// tag that is neither string nor function gives null.
hvalue resolve(xcontext& c, const hvalue& node, element_handle& host, html::element* parent, int depth) {
  const hvalue tag = vnode_tag(c, node);
  if (JS_IsString(tag)) return node;
  if (depth > max_component_depth) throw om::type_error("JSX: component renders itself without end");
  const hvalue props = vnode_atts(c, node);
  const hvalue kids = component_kids(c, node);
  hvalue result;
  hvalue hook;
  // The class test goes first because a class is a function too and would otherwise be called
  // without construction.
  if (is_class_component(c, tag, &hook))
    result = render_class(c, tag, hook, props, kids, host, parent, depth);
  else if (JS_IsFunction(c, tag))
    result = render_function(c, tag, props, kids, host, parent, depth);
  else
    return hvalue(JS_NULL);
  if (is_vnode(c, result)) {
    // Runs as each level returns, so with nested components the innermost call site is copied
    // first and the outermost last.
    copy_identity_attributes(c, result, node);
    return result;
  }
  if (JS_IsArray(c, result) > 0) return result;
  return hvalue(JS_NULL);
}

// Replaces kid by what its function returns and tells whether it did. Plain elements and class
// components are left as they are, since a class needs a host. There is no host here, so the
// function gets undefined as "this".
bool expand_at(xcontext& c, hvalue& kid, html::element* parent, int depth) {
  const hvalue tag = vnode_tag(c, kid);
  if (JS_IsString(tag) || is_class_component(c, tag, nullptr)) return false;
  if (!JS_IsFunction(c, tag)) {
    TOOL_ASSERT(false);
    return false;
  }
  if (depth > max_component_depth) throw om::type_error("JSX: component renders itself without end");
  const hvalue result =
      call(c, tag, JS_UNDEFINED, {arg(vnode_atts(c, kid)), arg(vnode_kids(c, kid)), parent_object(c, parent)});
  hvalue out = result;
  if (is_vnode(c, out)) {
    // The return value is not needed: a nested function component is replaced within out, and any
    // other node stays.
    expand_at(c, out, parent, depth + 1);
    copy_identity_attributes(c, out, kid);
  }
  kid = out;
  return true;
}

// Same value, or strings of the same text.
bool same_value(xcontext& c, JSValueConst a, JSValueConst b) {
  if (JS_VALUE_GET_TAG(a) == JS_VALUE_GET_TAG(b) && JS_VALUE_GET_PTR(a) == JS_VALUE_GET_PTR(b) &&
      uint64_t(a) == uint64_t(b))
    return true;
  if (JS_IsString(a) && JS_IsString(b)) return from_js<tool::ustring>(c, a) == from_js<tool::ustring>(c, b);
  return false;
}

}  // namespace

// The entry point, starting at depth 0. A null host comes back set when a component had to make
// one; a given host is reused. A script exception is reported and yields null, so the caller sees
// a node that renders nothing.
hvalue render_component(xcontext& c, const hvalue& node, tool::handle<html::element>& host, html::element* parent) {
  try {
    return resolve(c, node, host, parent, 0);
  } catch (const exec_exception&) {
    report(c);
    return hvalue(JS_NULL);
  }
}

bool expand_function_component(xcontext& c, hvalue& kid, html::element* parent) { return expand_at(c, kid, parent, 0); }

void copy_identity_attributes(xcontext& c, const hvalue& rendered, const hvalue& call_site) {
  const hvalue from = vnode_atts(c, call_site);
  if (!JS_IsObject(from)) return;
  const binding_atoms& a = c.atoms();
  const hatom var_atom(JS_NewAtom(c, "var"));
  const JSAtom names[] = {a.id, a.class_, a.name, a.type, a.key, var_atom};
  hvalue values[6];
  // Leaves before the target is touched, so a call site without identity attributes does not give
  // the rendered node an empty attributes object.
  if (!read_identity(c, from, names, 6, values)) return;
  hvalue to = vnode_atts(c, rendered);
  if (!JS_IsObject(to)) {
    to = hvalue(JS_NewObject(c));
    vnode_set_atts(c, rendered, to);
  }
  write_identity(c, to, names, 6, values, a.class_, to);
}

// Gives a component flat kids. For ["a", "b"] the original array is returned, keeping its object
// identity; ["a", ["b", "c"]] sets expanded and a new array is built from the collected items.
hvalue component_kids(xcontext& c, const hvalue& node) {
  const hvalue k = vnode_kids(c, node);
  if (k.is_void() || JS_IsArray(c, k) <= 0) return k;
  tool::array<hvalue> list;
  bool expanded = false;
  each_element(c, k, [&](uint32_t, const hvalue& item) {
    const bool droppable = JS_IsNull(item) || JS_IsUndefined(item) || (JS_IsBool(item) && !JS_ToBool(c, item));
    // The is_vnode test is needed because a vnode can pass the array test as well; an ordinary one
    // must not force a new array.
    if (droppable || JS_IsArray(c, item) > 0) expanded = expanded || !is_vnode(c, item) || is_fragment(c, item);
    append_kid_items(c, item, list, 1);
  });
  if (!expanded) return k;
  hvalue out(JS_NewArray(c));
  // JS_SetPropertyUint32 consumes the value it gets, while list still owns its own, hence the
  // duplicate.
  for (int i = 0; i < list.size(); ++i) JS_SetPropertyUint32(c, out, uint32_t(i), JS_DupValue(c, list[i]));
  return out;
}

// Merges props into the element's script object and asks for a later re-render. With {a: 1, b:
// "x"} on the object and props {a: 1, b: "y"}, only b is written and one event is posted. When
// props is not an object, the event is posted unconditionally.
tool::handle<html::element> component_update(xcontext& c, html::element* e, const hvalue& props) {
  const hvalue inst(element_object(c, e));
  if (JS_IsObject(props)) {
    int changed = 0;
    // When props is the script object itself, every property would compare equal, so the walk is
    // skipped and nothing counts as changed.
    if (!(JS_IsObject(inst) && JS_VALUE_GET_PTR(inst.value()) == JS_VALUE_GET_PTR(props.value()))) {
      each_own_property(c, props, [&](JSAtom key, const hvalue& v) {
        hvalue now(JS_GetProperty(c, inst, key));
        if (JS_IsException(now)) throw exec_exception();
        if (same_value(c, now, v)) return;
        if (JS_SetProperty(c, inst, key, JS_DupValue(c, v)) < 0) throw exec_exception();
        ++changed;
      });
    }
    if (!changed) return e;
  }
  if (html::view* v = c.get_view()) {
    // Rendering does not happen here; the event is posted to the view, so the caller gets the
    // element back before any patch.
    html::event_behavior evt(e, e, html::EVENT_COMPONENT_UPDATE, 0);
    v->post_event(evt, true);
  }
  return e;
}

// Renders the element again and patches it in place. False means nothing to render with, a result
// that is no vnode, or a reported error; an error in componentDidUpdate also gives false, although
// the patch is already applied.
bool update_component(xcontext& c, html::element* e, int reason) {
  // Render, patch and the callback all run script that may drop the last other reference to the
  // element.
  const element_handle hold(e);
  try {
    const hvalue inst(element_object(c, e));
    hvalue fn = property(c, inst, c.atoms().render);
    // An object without its own render falls back to the function stored under symbol_factory.
    if (!JS_IsFunction(c, fn)) fn = property(c, inst, c.atoms().symbol_factory);
    if (!JS_IsFunction(c, fn)) return false;
    hvalue result;
    if (reason == 0) {
      result = call(c, fn, inst, {});
    } else {
      // For a nonzero reason the stored props and kids are passed again; reason 0 calls with no
      // arguments.
      const hvalue props = property(c, inst, c.atoms().symbol_props);
      const hvalue kids = property(c, inst, c.atoms().symbol_kids);
      result = call(c, fn, inst, {props, kids});
    }
    if (!is_vnode(c, result)) return false;
    patch_element(c, e, result);
    const hvalue did = property(c, inst, c.atoms().component_did_update);
    if (JS_IsFunction(c, did)) call(c, did, inst, {});
    return true;
  } catch (const exec_exception&) {
    report(c);
    return false;
  } catch (om::error& err) {
    // An error thrown by native code is not yet a script exception, so it is raised into the
    // context first for report to pick up.
    hvalue exc(err.raise(c));
    report(c);
    return false;
  }
}

// Offers an error to the element's componentDidCatch. False means it has no handler or declined.
bool deliver_component_error(xcontext& c, html::element* e, const tool::value& error, html::element* source) {
  const element_handle hold(e);
  try {
    const hvalue inst(element_object(c, e));
    const hvalue fn = property(c, inst, c.atoms().component_did_catch);
    if (!JS_IsFunction(c, fn)) return false;
    const hvalue err(to_js<tool::value>(c, error));
    const hvalue src = parent_object(c, source);
    const hvalue r = call(c, fn, inst, {err, src});
    // Only an explicit false declines; a handler that returns undefined, 0 or null counts as
    // having dealt with the error.
    return !(JS_IsBool(r) && !JS_ToBool(c, r));
  } catch (const exec_exception&) {
    report(c);
    // A handler that throws has its own exception reported, and the original error still counts as
    // delivered.
    return true;
  }
}

}  // namespace dvjs
