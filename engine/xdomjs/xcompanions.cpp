// The companion classes: their names, finalizers and element holding.
#include "engine/xdomjs/xcompanions.h"

#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xconv.h"

namespace dvjs {

namespace {

const JSClassDef class_list_def = {"ClassList", resource_finalizer, nullptr, nullptr, nullptr};
const JSClassDef attribute_list_def = {"AttributeList", resource_finalizer, nullptr, nullptr, nullptr};
const JSClassDef style_def = {"Style", resource_finalizer, nullptr, nullptr, nullptr};
const JSClassDef state_def = {"ElementState", resource_finalizer, nullptr, nullptr, nullptr};
const JSClassDef node_list_def = {"NodeList", resource_finalizer, nullptr, nullptr, nullptr};
const JSClassDef element_list_def = {"ElementList", resource_finalizer, nullptr, nullptr, nullptr};

} // namespace

void register_list_classes(JSContext* ctx) {
  const class_spec specs[] = {
      {&class_ids::class_list, &class_list_def}, {&class_ids::attribute_list, &attribute_list_def},
      {&class_ids::style, &style_def},           {&class_ids::element_state, &state_def},
      {&class_ids::node_list, &node_list_def},   {&class_ids::element_list, &element_list_def},
  };
  for (const class_spec& s : specs) JS_FreeValue(ctx, register_class(ctx, s));
}

} // namespace dvjs
