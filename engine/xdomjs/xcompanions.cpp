// The companion classes: their names, finalizers and element holding.
#include "engine/xdomjs/xcompanions.h"

#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xconv.h"

namespace dvjs {

namespace {

const JSClassDef selection_def = {"Selection", resource_finalizer, nullptr, nullptr, nullptr};

} // namespace

void register_list_classes(JSContext* ctx) {
  JS_FreeValue(ctx, register_class(ctx, class_spec{&class_ids::selection, &selection_def}));
}

} // namespace dvjs
