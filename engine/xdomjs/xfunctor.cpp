// NativeFunctor: the call operation, the refusing constructor and the
// registration.
#include "engine/xdomjs/xfunctor.h"

#include <exception>

#include "engine/tool/tl_array.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xjs_errors.h"

namespace dvjs {

namespace {

// Registration receives its address, and the call, the finalizer and the object creation all use
// it to reach the holder stored in an object.
JSClassID functor_class_id = 0;

// Arguments held in the call's own frame before the call allocates.
constexpr int frame_arguments = 8;

JSValue functor_call(JSContext* ctx, JSValueConst func, JSValueConst, int argc, JSValueConst* argv, int) {
  auto* holder = static_cast<tool::native_functor_holder*>(JS_GetOpaque(func, functor_class_id));
  if (!holder) return JS_ThrowTypeError(ctx, "NativeFunctor expected");
  // Keeps the holder alive while native code runs, even if the function object is finalized during
  // the call and gives up its own reference.
  const tool::handle<tool::native_functor_holder> hold(holder);
  try {
    tool::value in_frame[frame_arguments];
    tool::array<tool::value> spilled;
    tool::value* args = in_frame;
    // Eight arguments still fit the frame; a ninth moves all of them to the array, so the holder
    // sees one contiguous block either way.
    if (argc > frame_arguments) {
      spilled.size(argc);
      args = spilled.head();
    }
    for (int i = 0; i < argc; ++i) args[i] = from_js<tool::value>(ctx, argv[i]);
    // Without arguments the holder gets a count of 0 and a null pointer.
    const tool::value r = holder->call(uint32_t(argc), argc ? args : nullptr);
    return to_js<tool::value>(ctx, r);
  } catch (om::error& e) {
    return e.raise(ctx);
  } catch (const std::exception& e) {
    return JS_ThrowInternalError(ctx, "native function failed: %s", e.what());
  } catch (...) {
    return JS_ThrowInternalError(ctx, "native function failed");
  }
}

void functor_finalizer(JSRuntime*, JSValue obj) {
  // Gives back the reference added in `native_functor_to_js`. An object that never received a
  // holder has nothing to release.
  if (auto* h = static_cast<tool::native_functor_holder*>(JS_GetOpaque(obj, functor_class_id))) h->release();
}

JSValue functor_construct(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return JS_ThrowTypeError(ctx, "NativeFunctor cannot be constructed by scripts");
}

const JSCFunctionListEntry functor_proto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "NativeFunctor", JS_PROP_CONFIGURABLE),
};

}  // namespace

void init_native_functor_class(JSContext* ctx) {
  static const JSClassDef def = {"NativeFunctor", functor_finalizer, nullptr, functor_call, nullptr};
  class_spec spec{&functor_class_id, &def};
  spec.proto_funcs = functor_proto;
  spec.proto_count = int(sizeof functor_proto / sizeof *functor_proto);
  spec.ctor = &functor_construct;
  spec.ctor_length = 2;
  // The value returned by the registration is owned here and not needed further, so it is freed at
  // once.
  JS_FreeValue(ctx, register_class(ctx, spec));
}

JSValue native_functor_to_js(JSContext* ctx, tool::native_functor_holder* holder) {
  if (!holder) return JS_NULL;
  JSValue obj = new_class_object(ctx, functor_class_id, "NativeFunctor");
  if (JS_IsException(obj)) return obj;
  // Taken only after the object exists, so a failed creation leaves the holder's count unchanged.
  // From here the finalizer owes one release.
  holder->add_ref();
  JS_SetOpaque(obj, holder);
  // `new` calls it as well
  JS_SetConstructorBit(ctx, obj, 1);
  return obj;
}

}  // namespace dvjs
