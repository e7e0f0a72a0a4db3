#include "engine/xdomjs/xiterator.h"

#include <iterator>

#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xjs_handles.h"

namespace dvjs {

namespace {

JSClassID iterator_class_id;

void iterator_finalizer(JSRuntime*, JSValue v) {
  if (iterator* it = static_cast<iterator*>(JS_GetOpaque(v, iterator_class_id))) it->release();
}

JSValue iterator_next(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
  iterator* it = static_cast<iterator*>(JS_GetOpaque(self, iterator_class_id));
  if (!it) return JS_ThrowTypeError(ctx, "Iterator was deleted");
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

} // namespace

JSValue iterator_to_js(JSContext* ctx, iterator* it) {
  if (!it) return JS_NULL;
  hvalue proto;
  if (iterator_class_id) proto = hvalue(JS_GetClassProto(ctx, iterator_class_id));
  if (!JS_IsObject(proto)) {
    class_spec spec{&iterator_class_id, &iterator_class, iterator_proto, int(std::size(iterator_proto))};
    register_class(ctx, spec);
  }
  return wrap_resource(ctx, iterator_class_id, it);
}

} // namespace dvjs
