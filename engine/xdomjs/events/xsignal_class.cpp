// The script class "Signal", the creators scripts reach, and the
// per-element, per-call-site signals behind the Element member "signal".
//
// A Signal member called with a `this` that is no Signal object raises
// TypeError "Signal was deleted" and touches nothing.
//
// The mark hook reports the signal's value and function only while the
// object being marked holds the signal's one reference: the collector
// counts every mark as a reference, so a signal shared by several objects,
// or kept by native code as well, must not be marked through any of them.
#include <cinttypes>
#include <cstdio>

#include "engine/html/dom/html_element.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/element/xelement_members.h"
#include "engine/xdomjs/events/xsignal.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xwrap.h"

namespace dvjs {

// A null handle becomes script null, so callers can pass on a failed lookup without a test of
// their own.
template <> JSValue to_js<tool::handle<signal>>(JSContext* ctx, const tool::handle<signal>& s) {
  if (!s) return JS_NULL;
  return wrap_resource(ctx, class_ids::signal, s.ptr());
}

// Answers a null handle, never an error, for anything that is no Signal object. The class id is
// tested first because it is zero until the class is registered, and JS_GetOpaque answers null for
// an object of another class.
template <> tool::handle<signal> from_js<tool::handle<signal>>(JSContext*, JSValueConst v) {
  void* p = class_ids::signal && JS_IsObject(v) ? JS_GetOpaque(v, class_ids::signal) : nullptr;
  return tool::handle<signal>(p ? static_cast<signal*>(static_cast<tool::resource*>(p)) : nullptr);
}

namespace {

// The signal a member works on; anything else is refused.
struct signal_ref {
  tool::handle<signal> s;
  signal* operator->() const { return s.ptr(); }
};

}  // namespace

// Taking `this` as a signal_ref makes the check part of the argument conversion, so a member body
// runs only with a live signal in hand.
template <> signal_ref from_js<signal_ref>(JSContext* ctx, JSValueConst v) {
  signal_ref r{from_js<tool::handle<signal>>(ctx, v)};
  if (!r.s) throw om::type_error("Signal was deleted");
  return r;
}

namespace {

hvalue get_value(xcontext& c, signal_ref self) { return self->get(c); }
// The answer of set_value is dropped: assigning to the value of a computed or an effect changes
// nothing and raises nothing.
void set_value(xcontext& c, signal_ref self, hvalue v) { self->set_value(c, v); }

// `send` without an argument sends the void value.
JSValue send(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  // Works on the raw arguments because it must tell send() from send(undefined): the first passes
  // the void value, the second undefined.
  xcontext c(ctx);
  try {
    const hvalue v = argc > 0 ? hvalue(ctx, argv[0]) : hvalue();
    signal_ref self = from_js<signal_ref>(ctx, this_val);
    self->send(c, v);
    // True means only that the call was made: an effect or a busy signal ignores the send and the
    // script still gets true.
    return JS_TRUE;
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

hvalue value_of(xcontext& c, signal_ref self) { return self->get(c); }

// Reads through get, as valueOf does, so turning a signal into text inside a computed, an effect
// or a render also records a dependency.
JSValue to_string(xcontext& c, signal_ref self) {
  const hvalue v = self->get(c);
  return JS_ToString(c, v);
}

bool dispose(xcontext& c, signal_ref self) { return self->dispose(c); }
// Reads the field directly instead of through get, so neither the render frame nor the current
// signal records the read.
hvalue peek(xcontext&, signal_ref self) { return self->value; }

JSValue elements_of(xcontext& c, signal::element_table& t) {
  hvalue arr(JS_NewArray(c));
  if (JS_IsException(arr)) return arr.detach();
  // Counts only the elements still alive, which keeps the array dense: entries A, gone, C give [A,
  // C] with length 2. The table itself is not changed here.
  uint32_t n = 0;
  for (const tool::weak_handle<html::element>& w : t.values())
    if (html::element* e = w.ptr()) JS_SetPropertyUint32(c, arr, n++, element_object(c, e));
  return arr.detach();
}

JSValue value_elements(xcontext& c, signal_ref self) { return elements_of(c, self->value_elements); }
JSValue observing_elements(xcontext& c, signal_ref self) { return elements_of(c, self->observing_elements); }

// Takes the prototype from the new target, so a script class extending Signal gets objects of its
// own prototype. Arguments are ignored.
JSValue construct(JSContext* ctx, JSValueConst new_target, int, JSValueConst*) {
  hvalue proto(JS_GetPropertyStr(ctx, new_target, "prototype"));
  if (JS_IsException(proto)) return JS_EXCEPTION;
  JSValue obj = JS_NewObjectProtoClass(ctx, proto, class_ids::signal);
  if (JS_IsException(obj)) return obj;
  xcontext c(ctx);
  tool::handle<signal> s = signal_source::create(c, hvalue(JS_NULL));
  // This is the reference the object owns. The local handle drops its own on return, which leaves
  // the count at 1, the state in which mark reports the value.
  s->add_ref();
  JS_SetOpaque(obj, s.ptr());
  return obj;
}

void mark(JSRuntime* rt, JSValueConst obj, JS_MarkFunc* mark_func) {
  void* p = JS_GetOpaque(obj, class_ids::signal);
  // The constructor makes the object before its signal, so a collection in between can meet an
  // object that has none.
  if (!p) return;
  signal* s = static_cast<signal*>(static_cast<tool::resource*>(p));
  // With two Signal objects the count is 2, and marking through both would take two references off
  // a value that the signal holds only once.
  if (s->_ref_cntr != 1) return;
  JS_MarkValue(rt, s->value, mark_func);
  JS_MarkValue(rt, s->function, mark_func);
}

const JSCFunctionListEntry proto_funcs[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Signal", JS_PROP_CONFIGURABLE),
    DVJS_ACCESSOR("value", js_getter<&get_value>, js_setter<&set_value>),
    JS_CFUNC_DEF("send", 1, send),
    JS_CFUNC_DEF("valueOf", 0, js_method<&value_of>),
    JS_CFUNC_DEF("toString", 0, js_method<&to_string>),
    JS_CFUNC_DEF("dispose", 0, js_method<&dispose>),
    JS_CFUNC_DEF("peek", 0, js_method<&peek>),
    DVJS_GETTER("valueElements", js_getter<&value_elements>),
    DVJS_GETTER("observingElements", js_getter<&observing_elements>),
};

#undef DVJS_ACCESSOR

}  // namespace

void init_signal_class(JSContext* ctx) {
  static const JSClassDef def = {"Signal", resource_finalizer, mark, nullptr, nullptr};
  class_spec spec{&class_ids::signal, &def};
  spec.proto_funcs = proto_funcs;
  spec.proto_count = int(sizeof proto_funcs / sizeof *proto_funcs);
  spec.ctor = &construct;
  spec.ctor_length = 2;
  spec.flags = publish_fixed;
  // The returned constructor is held just to release its reference at the end of the scope.
  hvalue ctor(register_class(ctx, spec));
}

JSValue new_signal(xcontext& c, JSValueConst v) {
  return to_js<tool::handle<signal>>(c, signal_source::create(c, hvalue(c, v)));
}

JSValue new_computed(xcontext& c, JSValueConst fn) {
  // Must come before create, which calls the function at once.
  if (!JS_IsFunction(c, fn)) throw om::type_error("function expected");
  return to_js<tool::handle<signal>>(c, signal_computed::create(c, hvalue(c, fn)));
}

// The function has already run once by the time the script receives the object.
JSValue new_effect(xcontext& c, JSValueConst fn) {
  if (!JS_IsFunction(c, fn)) throw om::type_error("function expected");
  return to_js<tool::handle<signal>>(c, signal_effect::create(c, hvalue(c, fn)));
}

// The signals hang on the element's script object, in a holder stored under an internal symbol and
// keyed by call site. Two call sites on one element thus get two signals, while one call site
// reached again gets its first signal back and its `initial` is ignored.
tool::handle<signal> element_signal(xcontext& c, html::element* e, JSValueConst initial) {
  char key[24];
  // The key is the call site in hexadecimal, so 6699 becomes "1a2b". A 64-bit value needs at most
  // 16 digits and a terminator, which fits the 24 bytes.
  snprintf(key, sizeof key, "%" PRIx64, uint64_t(JS_GetCallSiteKey(c)));
  hvalue obj(element_object(c, e));
  if (!JS_IsObject(obj)) return tool::handle<signal>();
  const JSAtom sym = c.atoms().symbol_signals;
  hvalue holder(JS_GetProperty(c, obj, sym));
  if (JS_IsException(holder)) throw exec_exception();
  if (JS_IsUndefined(holder)) {
    holder = hvalue(JS_NewObjectProto(c, JS_NULL));
    if (JS_IsException(holder)) throw exec_exception();
    // JS_SetProperty consumes the reference it is given, so a duplicate goes in and `holder` stays
    // usable below.
    if (JS_SetProperty(c, obj, sym, JS_DupValue(c, holder)) < 0) throw exec_exception();
  } else {
    hvalue known(JS_GetPropertyStr(c, holder, key));
    if (tool::handle<signal> s = from_js<tool::handle<signal>>(c, known)) return s;
  }
  tool::handle<signal> s = signal_source::create(c, hvalue(c, initial));
  // The object stored here keeps the signal alive between calls. The member wraps the signal again
  // for each answer, so two answers are different objects over one signal.
  JS_SetPropertyStr(c, holder, key, to_js<tool::handle<signal>>(c, s));
  return s;
}

JSValue element_signal_member(xcontext& c, element_ref self, hvalue initial) {
  try {
    return to_js<tool::handle<signal>>(c, element_signal(c, self, initial.is_void() ? JS_UNDEFINED : initial.value()));
  } catch (exec_exception&) {
    // The script exception is already pending in the context, so only the marker is returned.
    return JS_EXCEPTION;
  }
}

}  // namespace dvjs
