// Registration and receivers of the element part classes.
#include "engine/xdomjs/element/xelement_parts.h"

#include "engine/tool/tl_assert.h"
#include "engine/xdomjs/xjs_errors.h"
#include "engine/xdomjs/xjs_handles.h"

namespace dvjs {

void register_element_part(JSContext* ctx, const class_spec& spec) {
  hvalue global(JS_GetGlobalObject(ctx));
  hvalue element(JS_GetPropertyStr(ctx, global.value(), "Element"));
  if (!JS_IsObject(element.value())) {
    TOOL_REPORT("element_class");
    // The failed read of `Element` left its exception pending in the context; it is taken out and
    // freed here so that it does not surface in a later, unrelated call.
    if (JS_IsException(element.value())) JS_FreeValue(ctx, JS_GetException(ctx));
    return;
  }
  class_spec on_element = spec;
  on_element.flags = publish_fixed;
  JS_FreeValue(ctx, register_class(ctx, on_element, element.value()));
}

html::element* part_element(JSValueConst v, JSClassID id) {
  void* p = id ? JS_GetOpaque(v, id) : nullptr;
  if (!p) throw om::type_error("Element was deleted");
  // The cast goes through `tool::resource` because the class's opaque slot is read as that base; a
  // direct cast from `void*` would skip any base offset.
  return static_cast<html::element*>(static_cast<tool::resource*>(p));
}

}  // namespace dvjs
