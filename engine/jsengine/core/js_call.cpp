// Calls from native code: the call entry and the call handlers of native
// functions, native functions with data and bound functions; construction;
// stepping and closing iterators; the object tests and accessors of the
// embedding API and small helpers of the built-ins.
#include <math.h>
#include <time.h>

#include "engine/jsengine/builtins/js_builtin_buffer.h"
#include "engine/jsengine/builtins/js_builtin_helpers.h"
#include "engine/jsengine/builtins/js_builtin_proxy.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_exotic.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_persistent.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

static JSValue obj_value(JSObject* p) { return JS_MKPTR(JS_TAG_OBJECT, p); }

// ---- the call wrappers ------------------------------------------------------------------------------
// JS_CallInternal, the entry of every call, is the interpreter's
// (js_interp.cpp).

JSValue JS_Call(JSContext* ctx, JSValueConst func_obj, JSValueConst this_obj, int argc, JSValueConst* argv) {
  // The empty new_target (JS_UNDEFINED) makes this a plain call. JS_CALL_FLAG_COPY_ARGV marks argv
  // as a native caller's array, the same mark call_c_function_by_kind puts on padded arguments.
  return js_charged_to(
      ctx, [&] { return JS_CallInternal(ctx, func_obj, this_obj, JS_UNDEFINED, argc, argv, JS_CALL_FLAG_COPY_ARGV); });
}

// Consumes func_obj whether the call succeeds or throws; this_obj and argv stay the caller's.
JSValue JS_CallFree(JSContext* ctx, JSValue func_obj, JSValueConst this_obj, int argc, JSValueConst* argv) {
  JSValue res = JS_Call(ctx, func_obj, this_obj, argc, argv);
  // Released only after the call, since this may be the last reference to the function that is
  // running.
  JS_FreeValue(ctx, func_obj);
  return res;
}

// The looked-up method is an owned value, so it goes to JS_CallFree, which releases it. A lookup
// that throws, for example in a getter, ends here without a call.
JSValue JS_Invoke(JSContext* ctx, JSValueConst this_val, JSAtom atom, int argc, JSValueConst* argv) {
  JSValue func_obj = JS_GetProperty(ctx, this_val, atom);
  if (JS_IsException(func_obj)) return func_obj;
  return JS_CallFree(ctx, func_obj, this_val, argc, argv);
}

// Like JS_Invoke, but consumes this_val on success and failure alike. It is freed last because
// both the lookup and the call still use it.
JSValue JS_InvokeFree(JSContext* ctx, JSValue this_val, JSAtom atom, int argc, JSValueConst* argv) {
  JSValue res = JS_Invoke(ctx, this_val, atom, argc, argv);
  JS_FreeValue(ctx, this_val);
  return res;
}

// Checks that func_obj is an object with the constructor bit, then picks one of three ways: the
// call handler of its class, a derived script constructor, or another script constructor. Errors
// found here are thrown in the calling context.
JSValue JS_CallConstructorInternal(JSContext* ctx, JSValueConst func_obj, JSValueConst new_target, int argc,
                                   JSValueConst* argv, int flags) {
  // Set here so that callers need not pass it. The handlers test this bit to tell `new F()` from
  // `F()`.
  flags |= JS_CALL_FLAG_CONSTRUCTOR;
  if (JS_VALUE_GET_TAG(func_obj) != JS_TAG_OBJECT) return JS_ThrowTypeError(ctx, "not a function");
  JSObject* p = JS_VALUE_GET_OBJ(func_obj);
  if (!p->is_constructor) return JS_ThrowTypeError(ctx, "not a constructor");
  if (p->class_id != JS_CLASS_BYTECODE_FUNCTION) {
    // a script constructor counts its step where its body is entered
    if (js_poll_interrupts(ctx)) return JS_EXCEPTION;
    JSClassCall* call_func = ctx->rt->class_array[p->class_id].call;
    // The constructor bit can be set on any object (see JS_SetConstructorBit), so having it does
    // not prove that the class has a call handler.
    if (!call_func) return JS_ThrowTypeError(ctx, "not a function");
    // new_target travels in the handler's this_obj parameter. A handler must therefore look at
    // JS_CALL_FLAG_CONSTRUCTOR before it treats that parameter as a this value.
    return call_func(ctx, func_obj, new_target, argc, argv, flags);
  }
  // The class test above leaves only script functions here, so u.func is the part of the object's
  // data that is in use.
  JSFunctionBytecode* b = p->u.func.function_bytecode;
  if (b->is_derived_class_constructor) {
    // such a constructor makes its this through super()
    return JS_CallInternal(ctx, func_obj, JS_UNDEFINED, new_target, argc, argv, flags);
  }
  return js_construct_script(ctx, func_obj, new_target, argc, argv, flags);
}

// new_target is the function itself, as in `new F(...)`.
JSValue JS_CallConstructor(JSContext* ctx, JSValueConst func_obj, int argc, JSValueConst* argv) {
  return js_charged_to(
      ctx, [&] { return JS_CallConstructorInternal(ctx, func_obj, func_obj, argc, argv, JS_CALL_FLAG_COPY_ARGV); });
}

// Takes a separate new_target, as Reflect.construct(F, args, NT) does: F's body runs while
// new.target is NT.
JSValue JS_CallConstructor2(JSContext* ctx, JSValueConst func_obj, JSValueConst new_target, int argc,
                            JSValueConst* argv) {
  return js_charged_to(
      ctx, [&] { return JS_CallConstructorInternal(ctx, func_obj, new_target, argc, argv, JS_CALL_FLAG_COPY_ARGV); });
}

// ---- call handlers ----------------------------------------------------------------------------------

// Every kind but the two plain ones, and the plain ones when arguments are
// missing: at least `length` arguments (missing ones undefined), then the
// call by kind.
static __attribute__((noinline)) JSValue call_c_function_by_kind(JSContext* caller_ctx, JSValueConst func_obj,
                                                                 JSValueConst this_obj, int argc, JSValueConst* argv,
                                                                 int flags) {
  JSRuntime* rt = caller_ctx->rt;
  JSObject* p = JS_VALUE_GET_OBJ(func_obj);
  int arg_count = p->u.cfunc.length;  // at least what the kind reads
  // The padding is counted in before it is allocated, because alloca itself reports no failure. No
  // frame is pushed yet, so this early return has nothing to undo.
  if (js_check_stack_overflow(rt, sizeof(JSValue) * arg_count)) return JS_ThrowStackOverflow(caller_ctx);

  // The function runs in the realm stored in it, and the errors thrown below are raised there, not
  // in the caller's context.
  JSContext* ctx = p->u.cfunc.realm;
  // Room for the missing arguments only when some are missing, and only
  // what the function's length asks: a fixed buffer here would cost every
  // native call a few kilobytes of stack and cut recursion through the
  // built-ins short.
  JSValueConst* arg_ptr = argv;
  // argc keeps the caller's count even when the array is padded. With a length of 2 and one
  // argument, the function gets argc 1 and the array {argv[0], undefined}, so it can read index 1
  // and still tell that the argument was missing.
  if (argc < arg_count) {
    // alloca memory lasts until the function returns, not just to the end of this block, so
    // arg_ptr stays valid for the call below.
    JSValue* arg_buf = static_cast<JSValue*>(__builtin_alloca(sizeof(JSValue) * arg_count));
    for (int i = 0; i < argc; i++) arg_buf[i] = argv[i];  // borrowed
    for (int i = argc; i < arg_count; i++) arg_buf[i] = JS_UNDEFINED;
    arg_ptr = arg_buf;
  }
  JSStackFrame sf;
  // From here on sf, a local, is the runtime's current frame. Each case below must leave the
  // switch with break, not return, so that the frame is unlinked at the end.
  js_native_frame_push(rt, &sf, func_obj, argc, arg_ptr);

  JSCFunctionType func = p->u.cfunc.c_function;
  JSValue ret;
  switch (p->u.cfunc.cproto) {
    case JS_CFUNC_constructor:
    case JS_CFUNC_constructor_or_func:
      // Under `new`, this_obj holds new_target and passes through unchanged. In a plain call the
      // strict kind throws, while the constructor_or_func kind runs with undefined there, which is
      // how the function can tell the two uses apart.
      if (!(flags & JS_CALL_FLAG_CONSTRUCTOR)) {
        if (p->u.cfunc.cproto == JS_CFUNC_constructor) {
          ret = JS_ThrowTypeError(ctx, "must be called with new");
          break;
        }
        this_obj = JS_UNDEFINED;
      }
      [[fallthrough]];
    case JS_CFUNC_generic: ret = func.generic(ctx, this_obj, argc, arg_ptr); break;
    case JS_CFUNC_constructor_magic:
    case JS_CFUNC_constructor_or_func_magic:
      if (!(flags & JS_CALL_FLAG_CONSTRUCTOR)) {
        if (p->u.cfunc.cproto == JS_CFUNC_constructor_magic) {
          ret = JS_ThrowTypeError(ctx, "must be called with new");
          break;
        }
        this_obj = JS_UNDEFINED;
      }
      [[fallthrough]];
    case JS_CFUNC_generic_magic: ret = func.generic_magic(ctx, this_obj, argc, arg_ptr, p->u.cfunc.magic); break;
    case JS_CFUNC_getter: ret = func.getter(ctx, this_obj); break;
    // Reads arg_ptr[0] without looking at argc, so a setter must be declared with a length of at
    // least 1 for the padding to cover it. In the same way f_f needs 1 and f_f_f needs 2.
    case JS_CFUNC_setter: ret = func.setter(ctx, this_obj, arg_ptr[0]); break;
    case JS_CFUNC_getter_magic: ret = func.getter_magic(ctx, this_obj, p->u.cfunc.magic); break;
    case JS_CFUNC_setter_magic: ret = func.setter_magic(ctx, this_obj, arg_ptr[0], p->u.cfunc.magic); break;
    case JS_CFUNC_f_f: {
      double d1;
      if (JS_ToFloat64(ctx, &d1, arg_ptr[0])) {
        ret = JS_EXCEPTION;
        break;
      }
      ret = JS_NewFloat64(ctx, func.f_f(d1));
      break;
    }
    case JS_CFUNC_f_f_f: {
      double d1, d2;
      // Arguments convert from left to right, and a failure in the first skips the second. Scripts
      // can observe this, since converting an object may run its valueOf.
      if (JS_ToFloat64(ctx, &d1, arg_ptr[0]) || JS_ToFloat64(ctx, &d2, arg_ptr[1])) {
        ret = JS_EXCEPTION;
        break;
      }
      ret = JS_NewFloat64(ctx, func.f_f_f(d1, d2));
      break;
    }
    case JS_CFUNC_generic_flags:
      // padded arguments are borrowed copies: the callee gets them as a
      // native caller's
      ret = func.generic_flags(ctx, this_obj, argc, arg_ptr, arg_ptr != argv ? flags | JS_CALL_FLAG_COPY_ARGV : flags);
      break;
    case JS_CFUNC_iterator_next: {
      int done;
      ret = func.iterator_next(ctx, this_obj, argc, arg_ptr, &done, p->u.cfunc.magic);
      // A done of 0 or 1 means ret is a bare value that script code needs wrapped in a result
      // object; 2 means ret is already such an object. The exception test comes first, so done is
      // not read after a failure and the function need not have set it.
      if (!JS_IsException(ret) && done != 2) ret = js_create_iterator_result(ctx, ret, done);
      break;
    }
    default: js_abort();
  }
  // sf dies with this function, so the runtime must point at the previous frame again before
  // returning.
  rt->current_stack_frame = sf.prev_frame;
  return ret;
}

// A plain kind's call with every argument its length asks, on the
// caller's own array: a frame of its own (for backtraces), then `invoke`
// with the function's realm.
template <typename Invoke>
static inline __attribute__((always_inline)) JSValue call_in_native_frame(JSContext* caller_ctx, JSValueConst func_obj,
                                                                          int argc, JSValueConst* argv, Invoke invoke) {
  JSRuntime* rt = caller_ctx->rt;
  // No padding is allocated on this path, so the check asks for no extra room.
  if (js_check_stack_overflow(rt, 0)) [[unlikely]]
    return JS_ThrowStackOverflow(caller_ctx);
  JSStackFrame sf;
  js_native_frame_push(rt, &sf, func_obj, argc, argv);
  JSValue ret = invoke(JS_VALUE_GET_OBJ(func_obj)->u.cfunc.realm);
  rt->current_stack_frame = sf.prev_frame;
  return ret;
}

// The kind given the call's flags, out of line so that the plain kinds'
// path below keeps its shape.
static __attribute__((noinline)) JSValue call_c_function_with_flags(JSContext* caller_ctx, JSValueConst func_obj,
                                                                    JSValueConst this_obj, int argc, JSValueConst* argv,
                                                                    int flags) {
  return call_in_native_frame(caller_ctx, func_obj, argc, argv, [&](JSContext* ctx) {
    // argv is the caller's own array here, so the flags pass through unchanged; the copy flag is
    // added only where arguments were padded.
    return JS_VALUE_GET_OBJ(func_obj)->u.cfunc.c_function.generic_flags(ctx, this_obj, argc, argv, flags);
  });
}

// Native functions: a frame of their own (for backtraces), then the call.
// Most calls reach a plain kind (with or without magic) with all the
// arguments its length asks: those call it at once on the caller's own
// array, with no padding room and no switch, and so save only the runtime
// across the call; everything else is handed on with a tail jump.
JSValue js_call_c_function(JSContext* caller_ctx, JSValueConst func_obj, JSValueConst this_obj, int argc,
                           JSValueConst* argv, int flags) {
  JSObject* p = JS_VALUE_GET_OBJ(func_obj);
  int kind = p->u.cfunc.cproto;
  // This relies on generic and generic_magic being the lowest-numbered kinds. Any other kind
  // numbered below generic_magic would get past this test and be called as generic_magic at the
  // end.
  if (kind > JS_CFUNC_generic_magic || argc < p->u.cfunc.length) [[unlikely]] {
    // generic_flags with too few arguments falls through to call_c_function_by_kind, which does
    // the padding. Extra arguments are fine here: a length of 2 with argc 3 passes all three.
    if (kind == JS_CFUNC_generic_flags && argc >= p->u.cfunc.length)
      return call_c_function_with_flags(caller_ctx, func_obj, this_obj, argc, argv, flags);
    return call_c_function_by_kind(caller_ctx, func_obj, this_obj, argc, argv, flags);
  }
  return call_in_native_frame(caller_ctx, func_obj, argc, argv, [&](JSContext* ctx) {
    return kind == JS_CFUNC_generic ? p->u.cfunc.c_function.generic(ctx, this_obj, argc, argv)
                                    : p->u.cfunc.c_function.generic_magic(ctx, this_obj, argc, argv, p->u.cfunc.magic);
  });
}

// Puts the bound arguments before the call's own and forwards to the target: a function bound with
// (1, 2) and called with (3) calls its target with (1, 2, 3).
JSValue js_call_bound_function(JSContext* ctx, JSValueConst func_obj, JSValueConst this_obj, int argc,
                               JSValueConst* argv, int flags) {
  JSObject* p = JS_VALUE_GET_OBJ(func_obj);
  JSBoundFunction* bf = p->u.bound_function;
  int arg_count = bf->argc + argc;
  if (js_check_stack_overflow(ctx->rt, sizeof(JSValue) * arg_count)) return JS_ThrowStackOverflow(ctx);
  // At least one slot is requested, so alloca is never asked for zero bytes when there are no
  // arguments at all.
  JSValue* arg_buf = static_cast<JSValue*>(__builtin_alloca(sizeof(JSValue) * (arg_count > 0 ? arg_count : 1)));
  // The values are copied without taking references: the bound function and the caller keep owning
  // them, so nothing is released afterwards.
  for (int i = 0; i < bf->argc; i++) arg_buf[i] = bf->argv[i];
  for (int i = 0; i < argc; i++) arg_buf[bf->argc + i] = argv[i];
  if (flags & JS_CALL_FLAG_CONSTRUCTOR) {
    JSValueConst new_target = this_obj;
    // `new bound()` arrives with the bound function itself as new_target, and the target must see
    // itself there instead. A different new_target, such as one given to Reflect.construct, is
    // passed on as it is. The bound this value plays no part in construction.
    if (js_same_value(ctx, func_obj, new_target)) new_target = bf->func_obj;
    return JS_CallConstructor2(ctx, bf->func_obj, new_target, arg_count, arg_buf);
  }
  // The this value of the call is ignored in favour of the bound one.
  return JS_Call(ctx, bf->func_obj, bf->this_val, arg_count, arg_buf);
}

// Calls the record's function with its magic and data. Unlike js_call_c_function, it pushes no
// frame and runs in the calling context, and the call flags are not used.
JSValue js_c_function_data_call(JSContext* ctx, JSValueConst func_obj, JSValueConst this_val, int argc,
                                JSValueConst* argv, int) {
  JSDataFunctionRecord* s = JS_VALUE_GET_OBJ(func_obj)->u.c_function_data_record;
  JSValueConst* arg_ptr = argv;
  if (argc < s->length) {
    // only when arguments are missing, and only as many as the length asks
    JSValue* arg_buf = static_cast<JSValue*>(__builtin_alloca(sizeof(JSValue) * s->length));
    for (int i = 0; i < argc; i++) arg_buf[i] = argv[i];
    for (int i = argc; i < s->length; i++) arg_buf[i] = JS_UNDEFINED;
    arg_ptr = arg_buf;
  }
  // argc is still the caller's count, though arg_ptr can be read up to the record's length.
  return s->func(ctx, this_val, argc, arg_ptr, s->magic, s->data);
}

// ---- iteration ---------------------------------------------------------------------------------------

JSValue JS_IteratorNext2(JSContext* ctx, JSValueConst enum_obj, JSValueConst method, int argc, JSValueConst* argv,
                         int* pdone) {
  // the built-in iterators answer without a result object
  if (JS_VALUE_GET_TAG(method) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(method);
    // Calls the C function directly: no result object is made and no native frame is pushed. It
    // reports 0 in *pdone for a value, 1 for the end, or 2 when the returned object must still be
    // examined, and it runs in the caller's context rather than the function's realm.
    if (p->class_id == JS_CLASS_C_FUNCTION && p->u.cfunc.cproto == JS_CFUNC_iterator_next) {
      JSValue args[1];
      // The direct call bypasses the padding in call_c_function_by_kind, so one undefined argument
      // is supplied here for a function that reads argv[0]. argc stays 0.
      if (argc == 0) {
        args[0] = JS_UNDEFINED;
        argv = args;
      }
      return p->u.cfunc.c_function.iterator_next(ctx, enum_obj, argc, argv, pdone, p->u.cfunc.magic);
    }
  }
  JSValue obj = JS_Call(ctx, method, enum_obj, argc, argv);
  if (JS_IsException(obj)) goto fail;
  if (!JS_IsObject(obj)) {
    // The value is owned and will not be returned, so it is released before the error is raised.
    JS_FreeValue(ctx, obj);
    JS_ThrowTypeError(ctx, "iterator must return an object");
    goto fail;
  }
  *pdone = 2;  // the result object is not examined yet
  return obj;
fail:
  *pdone = false;
  return JS_EXCEPTION;
}

// Turns the three-way answer of JS_IteratorNext2 into a value and a boolean. For 0 and 1 the value
// is already at hand; for 2 the result object is read here and then released.
JSValue JS_IteratorNext(JSContext* ctx, JSValueConst enum_obj, JSValueConst method, int argc, JSValueConst* argv,
                        JS_BOOL* pdone) {
  int done;
  JSValue obj = JS_IteratorNext2(ctx, enum_obj, method, argc, argv, &done);
  if (JS_IsException(obj)) goto fail;
  if (done == 0) {
    *pdone = false;
    return obj;
  }
  if (done == 1) {
    *pdone = true;
    return obj;
  }
  {
    // done is read before value, and value is not read at all once done is true; the result is
    // then undefined. Both reads can run script getters, so their order is visible.
    JSValue done_val = JS_GetProperty(ctx, obj, JS_ATOM_done);
    if (JS_IsException(done_val)) goto fail;
    *pdone = JS_ToBoolFree(ctx, done_val);
    JSValue value = JS_UNDEFINED;
    // A getter that throws leaves the exception marker in value, which is returned with *pdone
    // false, so callers must test the returned value and not just *pdone.
    if (!*pdone) value = JS_GetProperty(ctx, obj, JS_ATOM_value);
    JS_FreeValue(ctx, obj);
    return value;
  }
// Reached in two ways: from a failed step, where obj is only the exception marker, and from a
// failed read of done, where obj is a live result object that must be released.
fail:
  JS_FreeValue(ctx, obj);
  *pdone = false;
  return JS_EXCEPTION;
}

// Calls the iterator's return method, if it has one. Returns 0 on success and -1 when an exception
// is pending on exit; with is_exception_pending set the answer is therefore always -1.
int JS_IteratorClose(JSContext* ctx, JSValueConst enum_obj, JS_BOOL is_exception_pending) {
  JSValue ex_obj = JS_UNDEFINED;
  int res = 0;
  if (is_exception_pending) {
    // the pending exception survives whatever the return method does
    ex_obj = JS_GetException(ctx);
    res = -1;
  }
  JSValue method = JS_GetProperty(ctx, enum_obj, JS_ATOM_return);
  if (JS_IsException(method)) {
    res = -1;
    goto done;
  }
  // The return method is optional; without one there is nothing to call, and closing succeeds
  // unless an exception was already pending.
  if (JS_IsUndefined(method) || JS_IsNull(method)) goto done;
  {
    JSValue ret = JS_CallFree(ctx, method, enum_obj, 0, nullptr);
    // The outcome of return matters only when no exception came in. If E was pending and return
    // throws F, the caller still sees E; if nothing was pending, F is reported with -1.
    if (!is_exception_pending) {
      if (JS_IsException(ret)) {
        res = -1;
      } else if (!JS_IsObject(ret)) {
        JS_ThrowTypeErrorNotAnObject(ctx);
        res = -1;
      }
    }
    JS_FreeValue(ctx, ret);
  }
done:
  if (is_exception_pending) JS_Throw(ctx, ex_obj);
  return res;
}

// Collects argv[first] onwards into a new array: first 1 and argc 3 give [argv[1], argv[2]]. When
// first is not below argc, the array is empty.
JSValue js_build_rest(JSContext* ctx, int first, int argc, JSValueConst* argv) {
  JSValue val = JS_NewArray(ctx);
  if (JS_IsException(val)) return val;
  for (int i = first; i < argc; i++) {
    // Each element gets its own reference, because argv is only borrowed. Defining the property,
    // instead of assigning it, keeps setters on the prototype chain out of play.
    if (JS_DefinePropertyValueUint32(ctx, val, i - first, JS_DupValue(ctx, argv[i]), JS_PROP_C_W_E) < 0) {
      JS_FreeValue(ctx, val);
      return JS_EXCEPTION;
    }
  }
  return val;
}

// Replaces the result object in sp[-1] with its value and writes the done flag to sp[0], which
// must be a free slot. sp is passed by value, so the caller has to count the new slot itself.
int js_iterator_get_value_done(JSContext* ctx, JSValue* sp) {
  JSValue obj = sp[-1];
  if (!JS_IsObject(obj)) {
    JS_ThrowTypeError(ctx, "iterator must return an object");
    return -1;
  }
  bool done;
  JSValue value = JS_IteratorGetCompleteValue(ctx, obj, &done);
  // On failure sp[-1] still holds the object and its reference, so the caller's stack remains
  // consistent for cleanup.
  if (JS_IsException(value)) return -1;
  JS_FreeValue(ctx, obj);
  sp[-1] = value;
  sp[0] = JS_NewBool(ctx, done);
  return 0;
}

// ---- object tests and accessors --------------------------------------------------------------------------

JS_BOOL JS_IsConstructor(JSContext*, JSValueConst val) {
  return JS_VALUE_GET_TAG(val) == JS_TAG_OBJECT && JS_VALUE_GET_OBJ(val)->is_constructor;
}

// Returns whether func_obj is an object, not the previous state of the bit. It does not check that
// the object can be called.
JS_BOOL JS_SetConstructorBit(JSContext*, JSValueConst func_obj, JS_BOOL val) {
  if (JS_VALUE_GET_TAG(func_obj) != JS_TAG_OBJECT) return false;
  JS_VALUE_GET_OBJ(func_obj)->is_constructor = val != 0;
  return true;
}

JS_BOOL JS_IsError(JSContext*, JSValueConst val) {
  return JS_VALUE_GET_TAG(val) == JS_TAG_OBJECT && JS_VALUE_GET_OBJ(val)->class_id == JS_CLASS_ERROR;
}

JS_BOOL JS_IsUncatchableError(JSContext*, JSValueConst val) {
  if (JS_VALUE_GET_TAG(val) != JS_TAG_OBJECT) return false;
  JSObject* p = JS_VALUE_GET_OBJ(val);
  return p->class_id == JS_CLASS_ERROR && p->is_uncatchable_error;
}

void JS_SetIsHTMLDDA(JSContext*, JSValueConst obj) {
  if (JS_VALUE_GET_TAG(obj) == JS_TAG_OBJECT) JS_VALUE_GET_OBJ(obj)->is_HTMLDDA = true;
}

JS_BOOL JS_IsPlainObject(JSContext* ctx, JSValueConst val) {
  if (JS_VALUE_GET_TAG(val) != JS_TAG_OBJECT) return false;
  JSObject* p = JS_VALUE_GET_OBJ(val);
  // The class id alone decides, so an object made with Object.create(null) counts too.
  if (p->class_id == JS_CLASS_OBJECT) return true;
  // a proxy counts when its target is not an array; a revoked proxy has
  // thrown and does not count
  if (p->class_id == JS_CLASS_PROXY) return js_proxy_isArray(ctx, val) == 0;
  return false;
}

// Three-way result: -1 with an exception pending, 0 for no, and a positive value for an array that
// has the property. Don't use it as a plain boolean.
int JS_IsArrayWithTag(JSContext* ctx, JSValueConst val) {
  int ret = JS_IsArray(ctx, val);
  if (ret <= 0) return ret;
  return JS_HasProperty(ctx, val, JS_ATOM_tag);
}

// Recognises only plain native functions and script functions; other callables, such as bound
// functions and proxies, give false whatever their realm.
JS_BOOL JS_IsFunctionOfContext(JSContext* ctx, JSValueConst val) {
  if (JS_VALUE_GET_TAG(val) != JS_TAG_OBJECT) return false;
  JSObject* p = JS_VALUE_GET_OBJ(val);
  if (p->class_id == JS_CLASS_C_FUNCTION) return p->u.cfunc.realm == ctx;
  if (p->class_id == JS_CLASS_BYTECODE_FUNCTION)
    return p->u.func.function_bytecode && p->u.func.function_bytecode->realm == ctx;
  return false;
}

JSValue JS_GetPrototype(JSContext* ctx, JSValueConst val) {
  if (JS_VALUE_GET_TAG(val) == JS_TAG_OBJECT) {
    // A proxy's own shape does not hold the answer, so it is asked before the shape is looked at.
    if (JS_VALUE_GET_OBJ(val)->class_id == JS_CLASS_PROXY) return js_proxy_get_prototype(ctx, val);
    // A stored object gets its prototype when it is loaded.
    if (js_persistent_read_rule(ctx, JS_VALUE_GET_OBJ(val)) < 0) return JS_EXCEPTION;
    // Must follow the read rule above: before an object is loaded, its shape does not have the
    // right prototype yet.
    JSObject* p = JS_VALUE_GET_OBJ(val)->shape->proto;
    return p ? JS_DupValue(ctx, obj_value(p)) : JS_NULL;
  }
  // Duplicated so that the caller owns the result here just as in the object case.
  return JS_DupValue(ctx, JS_GetPrototypePrimitive(ctx, val));
}

JSValue JS_GetPrototypeFree(JSContext* ctx, JSValue val) {
  // The result holds its own reference before val is released, so it survives even if val was what
  // kept the prototype alive.
  JSValue ret = JS_GetPrototype(ctx, val);
  JS_FreeValue(ctx, val);
  return ret;
}

JSValue JS_GetDateProto(JSContext* ctx) { return JS_DupValue(ctx, ctx->class_proto[JS_CLASS_DATE]); }

JSValue JS_GetConstructorName(JSContext* ctx, JSValueConst val) {
  if (JS_VALUE_GET_TAG(val) != JS_TAG_OBJECT) return JS_UNDEFINED;
  JSObject* p = JS_VALUE_GET_OBJ(val);
  // Native constructors give undefined; only script functions with the constructor bit are asked
  // for their name.
  if (!p->is_constructor || p->class_id != JS_CLASS_BYTECODE_FUNCTION) return JS_UNDEFINED;
  return JS_GetProperty(ctx, val, JS_ATOM_name);
}

JSValue JS_GetClassNameOfInstance(JSContext* ctx, JSValueConst obj) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return JS_UNDEFINED;
  JSObject* proto = JS_VALUE_GET_OBJ(obj)->shape->proto;
  // An object directly under this context's Object.prototype, such as a literal, has no class name
  // to report. An object with a null prototype goes on to the lookup.
  if (proto && obj_value(proto) == ctx->class_proto[JS_CLASS_OBJECT]) return JS_UNDEFINED;
  // An ordinary lookup: `new Foo()` finds Foo through its prototype, but an own property called
  // constructor is found first. It can run script code and fail.
  JSValue ctor = JS_GetProperty(ctx, obj, JS_ATOM_constructor);
  if (JS_IsException(ctor)) return ctor;
  JSValue name = JS_GetConstructorName(ctx, ctor);
  JS_FreeValue(ctx, ctor);
  return name;
}

int JS_GetLength(JSContext* ctx, int64_t* pres, JSValueConst obj) {
  JSValue val = JS_GetProperty(ctx, obj, JS_ATOM_length);
  if (JS_IsException(val)) {
    *pres = 0;
    return -1;
  }
  return JS_ToLengthFree(ctx, pres, val);
}

// A null p is accepted. The pointer shares its storage with the other class data in u, so calling
// this on a function or regexp, for example, would overwrite that data.
void JS_SetObjectOpaque(JSObject* p, void* opaque) {
  if (p) p->u.opaque = opaque;
}

// With is_dataview true only a DataView is accepted, otherwise only a typed array. The returned
// pointer is borrowed from this_val; null means a TypeError is pending.
JSObject* get_typed_array(JSContext* ctx, JSValueConst this_val, bool is_dataview) {
  if (JS_VALUE_GET_TAG(this_val) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(this_val);
    if (is_dataview) {
      if (p->class_id == JS_CLASS_DATAVIEW) return p;
    } else if (js_class_is_typed_array(p->class_id)) {
      return p;
    }
  }
  JS_ThrowTypeError(ctx, "not a %s", is_dataview ? "DataView" : "TypedArray");
  return nullptr;
}

// Returns an owned reference to the buffer, which the caller must free. Each output pointer may be
// null, and none is written on failure.
JSValue JS_GetTypedArrayBuffer(JSContext* ctx, JSValueConst obj, size_t* pbyte_offset, size_t* pbyte_length,
                               size_t* pbytes_per_element) {
  JSObject* p = get_typed_array(ctx, obj, false);
  if (!p) return JS_EXCEPTION;
  if (typed_array_is_detached(ctx, p)) return JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
  JSTypedArray* ta = p->u.typed_array;
  if (pbyte_offset) *pbyte_offset = ta->offset;
  if (pbyte_length) *pbyte_length = ta->length;
  // The size is stored as a power of two: 4-byte elements have log2 2, and 1 << 2 gives 4.
  if (pbytes_per_element) *pbytes_per_element = static_cast<size_t>(1) << typed_array_size_log2(p->class_id);
  return JS_DupValue(ctx, obj_value(ta->buffer));
}

JS_BOOL JS_GetTypedArrayType(JSContext*, JSValueConst obj, uint8_t* ptype) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return false;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  if (js_class_is_typed_array(p->class_id)) {
    // Numbers the typed arrays from 1 in class id order, starting at JS_CLASS_UINT8C_ARRAY, which
    // leaves 0 for DataView. Reordering the class ids would change the numbers callers receive.
    if (ptype) *ptype = static_cast<uint8_t>(p->class_id - JS_CLASS_UINT8C_ARRAY + 1);
    return true;
  }
  if (p->class_id == JS_CLASS_DATAVIEW) {
    if (ptype) *ptype = 0;
    return true;
  }
  return false;
}

// Never throws: a value that is no buffer, or a detached one, gives false and leaves the outputs
// untouched. *pdata points into the buffer's own storage and carries no reference, so the caller
// must keep the buffer alive while using it.
JS_BOOL JS_TryGetArrayBuffer(JSContext*, JSValueConst obj, uint8_t** pdata, size_t* psize) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return false;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  if (p->class_id != JS_CLASS_ARRAY_BUFFER && p->class_id != JS_CLASS_SHARED_ARRAY_BUFFER) return false;
  JSArrayBuffer* abuf = p->u.array_buffer;
  if (!abuf || abuf->detached) return false;
  *pdata = abuf->data;
  *psize = abuf->byte_length;
  return true;
}

// The result points inside the object and is valid only while obj lives. Without throw_error, a
// null result leaves no exception pending.
JSRegExpRecord* js_get_regexp(JSContext* ctx, JSValueConst obj, bool throw_error) {
  if (JS_VALUE_GET_TAG(obj) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(obj);
    if (p->class_id == JS_CLASS_REGEXP) return &p->u.regexp;
  }
  if (throw_error) JS_ThrowTypeErrorInvalidClass(ctx, JS_CLASS_REGEXP);
  return nullptr;
}

// ---- small helpers of the built-ins -----------------------------------------------------------------------

int64_t floor_div64(int64_t a, int64_t b) {
  // C++ division rounds towards zero; this rounds down and requires b > 0. For a = -7, b = 2: m is
  // -1, corrected to 1, and (-7 - 1) / 2 gives -4, where plain division gives -3.
  int64_t m = a % b;
  return (a - (m + (m < 0) * b)) / b;
}

// Returns the zero-based index of the three-letter name at position p, or -1. month_names packs
// the names without separators, so name 2 starts at offset 6. The comparison is case-sensitive.
int string_get_month(JSString* sp, int p, const char* month_names, int count) {
  // All three characters must lie inside the string: with length 8, p = 5 is the last position
  // that can match.
  if (p + 3 > static_cast<int>(sp->len)) return -1;
  for (int n = 0; n < count; n++) {
    const char* name = month_names + n * 3;
    bool same = true;
    for (int i = 0; i < 3 && same; i++) same = string_get(sp, p + i) == static_cast<uint8_t>(name[i]);
    if (same) return n;
  }
  return -1;
}

// The limit is 2^53 - 1, Number.MAX_SAFE_INTEGER; beyond it, different integers can round to the
// same double. -0.0 and 3.0 pass, while 3.5, NaN and the infinities do not.
bool is_safe_integer(double d) { return isfinite(d) && floor(d) == d && fabs(d) <= 9007199254740991.0; }

void put_u64(uint8_t* tab, uint64_t val) {
  // Writes the lowest byte first whatever the byte order of the machine: 0x0102 gives 2, 1 and six
  // zeros. tab needs room for 8 bytes but no alignment.
  for (int i = 0; i < 8; i++) tab[i] = static_cast<uint8_t>(val >> (8 * i));
}
