// Property lists and lazy properties (js_funclist.cpp): the ids of the lazy
// instantiation functions and the definition of a lazy property.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

// The id takes the two low bits of the lazy property's word: four at most.
enum JSAutoInitIDEnum {
  JS_AUTOINIT_ID_PROTOTYPE,
  JS_AUTOINIT_ID_MODULE_NS,
  JS_AUTOINIT_ID_PROP,
  // the "name" of a bound function, made from its JSBoundFunction record
  JS_AUTOINIT_ID_BOUND_NAME,
};
int JS_DefineAutoInitProperty(JSContext* ctx, JSValueConst this_obj, JSAtom prop, JSAutoInitIDEnum id, void* opaque,
                              int flags);
JSValue js_autoinit_instantiate(JSContext* realm, JSObject* p, JSAtom atom, int id, void* opaque);
