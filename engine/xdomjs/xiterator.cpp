// The "Iterator" class, iteration results and the element items iterator.
#include "engine/xdomjs/xiterator.h"

#include <climits>
#include <iterator>

#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xjs_handles.h"

namespace dvjs {

namespace {

JSClassID iterator_class_id;

// Gives back the one reference the script object held; the native iterator goes with it unless
// other handles still hold it.
void iterator_finalizer(JSRuntime*, JSValue v) {
  if (iterator* it = static_cast<iterator*>(JS_GetOpaque(v, iterator_class_id))) it->release();
}

JSValue iterator_next(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
  // The class id stays 0 until the first registration, and an object of another class has no
  // opaque under this id, so both cases reach the TypeError.
  iterator* it = iterator_class_id ? static_cast<iterator*>(JS_GetOpaque(self, iterator_class_id)) : nullptr;
  if (!it) return JS_ThrowTypeError(ctx, "Iterator was deleted");
  // A reference for the length of the call: whatever `next` runs, the iterator outlives it even if
  // its script object is finalized meanwhile.
  const tool::handle<iterator> keep(it);
  return it->next(ctx);
}

JSValue iterator_self(JSContext* ctx, JSValueConst self, int, JSValueConst*) { return JS_DupValue(ctx, self); }

const JSCFunctionListEntry iterator_proto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Iterator", JS_PROP_CONFIGURABLE),
    JS_CFUNC_DEF("next", 0, iterator_next),
    JS_CFUNC_DEF("[Symbol.iterator]", 0, iterator_self),
};

const JSClassDef iterator_class = {"Iterator", iterator_finalizer, nullptr, nullptr, nullptr};

}  // namespace

JSValue element_items_iterator::next(JSContext* ctx) {
  // Starting from -1, the first step reads item 0. Stopping at INT32_MAX avoids signed overflow,
  // and no int count exceeds that position, so it answers done.
  if (position < INT32_MAX) ++position;
  if (!element || position >= count()) return iteration_done(ctx);
  return iteration_value(ctx, item(ctx, position));
}

JSValue iteration_value(JSContext* ctx, JSValue v) {
  if (JS_IsException(v)) return v;
  JSValue r = JS_NewObject(ctx);
  if (JS_IsException(r)) {
    // v was handed over, so it must be freed on this path too; on the other path the define call
    // below consumes it.
    JS_FreeValue(ctx, v);
    return r;
  }
  JS_DefinePropertyValueStr(ctx, r, "value", v, JS_PROP_C_W_E);
  return r;
}

JSValue iteration_done(JSContext* ctx) {
  JSValue r = JS_NewObject(ctx);
  if (JS_IsException(r)) return r;
  JS_DefinePropertyValueStr(ctx, r, "done", JS_TRUE, JS_PROP_C_W_E);
  return r;
}

// The value is consumed on every path: dropped when only existence was asked, otherwise moved into
// the descriptor, whose receiver then frees it.
int found_data_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValue value) {
  if (JS_IsException(value)) return -1;
  if (!desc) {
    JS_FreeValue(ctx, value);
    return 1;
  }
  desc->flags = JS_PROP_C_W_E;
  desc->value = value;
  desc->getter = JS_UNDEFINED;
  desc->setter = JS_UNDEFINED;
  return 1;
}

JSValue refused_constructor(JSContext*, JSValueConst, int, JSValueConst*) { return JS_EXCEPTION; }

bool atom_array_index(JSContext* ctx, JSAtom atom, uint32_t& out) {
  hvalue key(JS_AtomToValue(ctx, atom));
  if (JS_VALUE_GET_TAG(key.value()) == JS_TAG_INT) {
    const int32_t i = JS_VALUE_GET_INT(key.value());
    if (i < 0) return false;
    out = uint32_t(i);
    return true;
  }
  // Symbols stop here; indexes too large for an int32, such as 2147483648, arrive as text and go
  // on.
  if (!JS_IsString(key.value())) return false;
  const atom_name name(ctx, atom);
  const tool::slice<char> t = name.text;
  // Ten digits hold the largest index and cannot overflow the 64-bit sum; "0" passes, "01" does
  // not.
  if (!t.length || t.length > 10 || (t.length > 1 && t[0] == '0')) return false;
  uint64_t n = 0;
  for (size_t i = 0; i < t.length; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    n = n * 10 + uint64_t(t[i] - '0');
  }
  // 4294967294 is accepted, 4294967295 is not.
  if (n >= 0xFFFFFFFFull) return false;
  out = uint32_t(n);
  return true;
}

void init_iterator(JSContext* ctx) {
  class_spec spec{&iterator_class_id, &iterator_class, iterator_proto, int(std::size(iterator_proto))};
  spec.ctor = refused_constructor;
  // linked with its prototype, published nowhere
  hvalue nowhere(JS_NewObject(ctx));
  JS_FreeValue(ctx, register_class(ctx, spec, nowhere.value()));
}

JSValue iterator_to_js(JSContext* ctx, iterator* it) {
  if (!it) return JS_NULL;
  hvalue proto;
  if (iterator_class_id) proto = hvalue(JS_GetClassProto(ctx, iterator_class_id));
  // The id is shared but prototypes belong to a context, so a context new to the class registers
  // it here before wrapping.
  if (!JS_IsObject(proto.value())) init_iterator(ctx);
  return wrap_resource(ctx, iterator_class_id, it);
}

}  // namespace dvjs
