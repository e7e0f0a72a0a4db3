// Registration of native classes, namespace objects and built-in modules in
// a script context. Class ids and definitions are made once per process;
// the class is registered in a runtime with its first context; prototypes
// and constructors are made again for every context, so contexts never
// share prototypes.
#pragma once

#include <cstdint>

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_value.h"

namespace dvjs {

// Publication flags of a constructor: configurable only, or configurable
// and writable (a script may replace it).
enum : int { publish_fixed = JS_PROP_CONFIGURABLE, publish_replaceable = JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE };

// A getter without a setter, enumerable and configurable as the bindings'
// accessors are.
#define DVJS_GETTER(name, fn)                                                                 \
  {                                                                                           \
    JS_DEF_ENTRY_(name, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE, JS_DEF_CGETSET, 0), .u = { \
      .getset = {{.getter = fn}, {.setter = nullptr}}                                         \
    }                                                                                         \
  }

// A getter with a setter, enumerable and configurable.
#define DVJS_ACCESSOR(name, g, s)                                                             \
  {                                                                                           \
    JS_DEF_ENTRY_(name, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE, JS_DEF_CGETSET, 0), .u = { \
      .getset = {{.getter = g}, {.setter = s}}                                                \
    }                                                                                         \
  }

// One class, in static storage of its binding.
struct class_spec {
  JSClassID* id;          // the class id static (0 until first registration)
  const JSClassDef* def;  // name, finalizer, exotic table
  const JSCFunctionListEntry* proto_funcs = nullptr;
  int proto_count = 0;
  const JSCFunctionListEntry* static_funcs = nullptr;
  int static_count = 0;
  JSClassID parent = 0;         // the parent class (registered earlier in the context)
  JSCFunction* ctor = nullptr;  // null: no published constructor
  int ctor_length = 2;
  JSCFunctionEnum ctor_kind = JS_CFUNC_constructor;
  int flags = publish_fixed;
  const char* publish_name = nullptr;  // null: the class name
  // The class's own operators (JS_SetOperators on the prototype); none when
  // the count is 0.
  const JSCFunctionListEntry* operator_funcs = nullptr;
  int operator_count = 0;
};

// Registers the class in the context and publishes its constructor on
// `target` (the global object when `target` is undefined). Returns the
// constructor (a new reference), undefined for a class without one, or the
// exception marker.
JSValue register_class(JSContext* ctx, const class_spec& spec, JSValueConst target = JS_UNDEFINED);

// A namespace object with the table's properties, on the global object.
bool register_namespace(JSContext* ctx, const char* name, const JSCFunctionListEntry* tab, int count);

// A built-in module: one export per table entry (and "default", an object
// carrying the whole table, when `with_default`), filled when first
// imported. The name and the table are static storage.
JSModuleDef* register_module(JSContext* ctx, const char* name, const JSCFunctionListEntry* tab, int count,
                             bool with_default);

// A new object of a class registered by `register_class`, for native code
// that then sets its native part; the exception marker (an InternalError
// "NAME is not registered") when no context of the runtime registered it.
JSValue new_class_object(JSContext* ctx, JSClassID id, const char* class_name);

// The generic constructor body of a class whose objects get their native
// part later: an object of `new.target`'s prototype and the class.
JSValue construct_object(JSContext* ctx, JSValueConst new_target, JSClassID id);
template <JSClassID* Id> JSValue js_constructor(JSContext* ctx, JSValueConst new_target, int, JSValueConst*) {
  return construct_object(ctx, new_target, *Id);
}

// The native object of a value inside a tool::value: a resource value of
// T's type, else nothing (a script object's proxy has no native object).
template <class T> T* native_of(const tool::value& v) {
  tool::resource* r = v.type() == tool::value::t_resource ? v.get_resource() : nullptr;
  if (r && r->is_of_type(T::class_id())) return static_cast<T*>(r);
  if (v.is_proxy_of_object()) {
    void* p = nullptr;
    if (v.get_object_proxy()->get_native_object(&p)) return static_cast<T*>(p);
  }
  return nullptr;
}

}  // namespace dvjs
