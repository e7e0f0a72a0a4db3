// What the element part classes share (the style, class-list and
// attribute-list objects, published on `Element`): their registration and
// the element of a receiver.
#pragma once

#include "engine/html/dom/html_element.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/xdomjs/xclass.h"

namespace dvjs {

// Registers the class and defines its constructor as the property of its
// class name on the global `Element` (configurable only). `Element` must
// be registered first ("element_class" is asserted).
void register_element_part(JSContext* ctx, const class_spec& spec);

// The element of an object of the part class `id`; the TypeError "Element
// was deleted" for an object without one and for any other value.
html::element* part_element(JSValueConst v, JSClassID id);

}  // namespace dvjs
