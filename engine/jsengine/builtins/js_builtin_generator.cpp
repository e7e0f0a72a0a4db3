// Generators: calling a generator function (its frame runs up to the
// initial stop, so that parameter errors surface from the call), the
// next/return/throw state machine over the suspended frame, and the
// Generator and GeneratorFunction prototypes.
#include "engine/jsengine/builtins/js_builtin_generator.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"
#include "engine/jsengine/interpreter/js_interp.h"

namespace {

// The call handler of generator functions (class 16).
JSValue js_generator_function_call(JSContext* ctx, JSValueConst func_obj, JSValueConst this_obj, int argc,
                                   JSValueConst* argv, int) {
  JSGeneratorRecord* s = static_cast<JSGeneratorRecord*>(js_mallocz(ctx, sizeof(*s)));
  if (!s) return JS_EXCEPTION;
  s->state = JS_GENERATOR_STATE_SUSPENDED_START;
  JSValue obj = JS_UNDEFINED;
  if (async_func_init(ctx, &s->func_state, func_obj, this_obj, argc, argv)) {
    s->state = JS_GENERATOR_STATE_COMPLETED;
    goto fail;
  }
  {
    // the parameter set-up, up to the initial stop
    JSValue r = async_func_resume(ctx, &s->func_state);
    if (JS_IsException(r)) goto fail;
    JS_FreeValue(ctx, r);
  }
  obj = js_create_from_ctor(ctx, func_obj, JS_CLASS_GENERATOR);
  if (JS_IsException(obj)) goto fail;
  JS_SetOpaque(obj, s);
  return obj;
fail:
  free_generator_stack(ctx, s);
  js_free(ctx, s);
  return JS_EXCEPTION;
}

// The outcome of a generator that cannot run: next gives {undefined, done},
// return gives {v, done}, throw throws v.
JSValue generator_done_value(JSContext* ctx, JSValueConst v, int magic) {
  switch (magic) {
    case JS_RESUME_NEXT: return JS_UNDEFINED;
    case JS_RESUME_RETURN: return JS_DupValue(ctx, v);
    default: return JS_Throw(ctx, JS_DupValue(ctx, v));
  }
}

// next (magic 0), return (1) and throw (2) of generator objects; *pdone 2
// hands out the inner iterator's result object of a delegation unchanged.
JSValue js_generator_next(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int* pdone, int magic) {
  JSGeneratorRecord* s = static_cast<JSGeneratorRecord*>(JS_GetOpaque(this_val, JS_CLASS_GENERATOR));
  *pdone = true;
  if (!s) return JS_ThrowTypeError(ctx, "not a generator");
  JSValueConst v = argc > 0 ? argv[0] : JS_UNDEFINED;
  JSStackFrame* sf = &s->func_state.frame;
  switch (s->state) {
    case JS_GENERATOR_STATE_SUSPENDED_START:
      if (magic != JS_RESUME_NEXT) {
        // the body never runs
        free_generator_stack(ctx, s);
        return generator_done_value(ctx, v, magic);
      }
      s->func_state.throw_flag = false;  // the first run receives nothing
      break;
    case JS_GENERATOR_STATE_SUSPENDED_YIELD:
    case JS_GENERATOR_STATE_SUSPENDED_YIELD_STAR:
      if (magic == JS_RESUME_THROW && s->state == JS_GENERATOR_STATE_SUSPENDED_YIELD) {
        JS_Throw(ctx, JS_DupValue(ctx, v));
        s->func_state.throw_flag = true;
      } else {
        // the received value replaces the yielded one; the resume kind goes
        // above it for the code after the yield (a delegation also gets
        // throw this way)
        sf->cur_sp[-1] = JS_DupValue(ctx, v);
        sf->cur_sp[0] = JS_NewInt32(ctx, magic);
        sf->cur_sp++;
        s->func_state.throw_flag = false;
      }
      break;
    case JS_GENERATOR_STATE_COMPLETED: return generator_done_value(ctx, v, magic);
    default: return JS_ThrowTypeError(ctx, "cannot invoke a running generator");
  }
  s->state = JS_GENERATOR_STATE_EXECUTING;
  JSValue func_ret = async_func_resume(ctx, &s->func_state);
  s->state = JS_GENERATOR_STATE_SUSPENDED_YIELD;
  if (JS_IsException(func_ret)) {
    free_generator_stack(ctx, s);
    return func_ret;
  }
  JSValue ret = sf->cur_sp[-1];
  sf->cur_sp[-1] = JS_UNDEFINED;
  if (JS_VALUE_GET_TAG(func_ret) == JS_TAG_INT) {
    if (JS_VALUE_GET_INT(func_ret) == FUNC_RET_YIELD_STAR) {
      s->state = JS_GENERATOR_STATE_SUSPENDED_YIELD_STAR;
      *pdone = 2;
    } else {
      *pdone = false;
    }
  } else {
    // the body returned
    JS_FreeValue(ctx, func_ret);
    free_generator_stack(ctx, s);
  }
  return ret;
}

const JSCFunctionListEntry js_generator_proto_funcs[] = {
    JS_ITERATOR_NEXT_DEF("next", 1, js_generator_next, JS_RESUME_NEXT),
    JS_ITERATOR_NEXT_DEF("return", 1, js_generator_next, JS_RESUME_RETURN),
    JS_ITERATOR_NEXT_DEF("throw", 1, js_generator_next, JS_RESUME_THROW),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Generator", JS_PROP_CONFIGURABLE),
};

const JSCFunctionListEntry js_generator_function_proto_funcs[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "GeneratorFunction", JS_PROP_CONFIGURABLE),
};

}  // namespace

JSValue js_new_function_kind_ctor(JSContext* ctx, const char* name, int magic) {
  // the Function constructor's own entry point, which compiles each kind
  JSObject* p = JS_VALUE_GET_OBJ(ctx->function_ctor);
  if (JS_VALUE_GET_TAG(ctx->function_ctor) != JS_TAG_OBJECT || p->class_id != JS_CLASS_C_FUNCTION)
    return JS_ThrowInternalError(ctx, "the Function constructor is missing");
  return JS_NewCFunction3(ctx, p->u.cfunc.c_function.generic, name, 1, JS_CFUNC_constructor_or_func_magic, magic,
                          ctx->function_ctor);
}

void js_init_generator_prototypes(JSContext* ctx) {
  JSRuntime* rt = ctx->rt;
  rt->class_array[JS_CLASS_GENERATOR_FUNCTION].call = js_generator_function_call;
  // 23: the Generator prototype
  JSValue gen_proto = JS_NewObjectProto(ctx, ctx->iterator_proto);
  JS_SetClassProto(ctx, JS_CLASS_GENERATOR, gen_proto);
  JS_SetPropertyFunctionList(ctx, gen_proto, js_generator_proto_funcs,
                             sizeof(js_generator_proto_funcs) / sizeof(js_generator_proto_funcs[0]));
  // 24: GeneratorFunction.prototype and the GeneratorFunction constructor
  JSValue func_proto = JS_NewObjectProto(ctx, ctx->function_proto);
  JS_SetClassProto(ctx, JS_CLASS_GENERATOR_FUNCTION, func_proto);
  JSValue ctor = js_new_function_kind_ctor(ctx, "GeneratorFunction", 1);
  JS_SetPropertyFunctionList(ctx, func_proto, js_generator_function_proto_funcs,
                             sizeof(js_generator_function_proto_funcs) / sizeof(js_generator_function_proto_funcs[0]));
  // 25: the links; GeneratorFunction is no global
  JS_SetConstructor2(ctx, func_proto, gen_proto, JS_PROP_CONFIGURABLE, JS_PROP_CONFIGURABLE);
  JS_SetConstructor2(ctx, ctor, func_proto, 0, JS_PROP_CONFIGURABLE);
  JS_FreeValue(ctx, ctor);
}
