// Closures: the function objects made from compiled records, with the
// variable references through which they reach the variables of the
// functions around them. The references themselves (finding, sharing,
// detaching, freeing) are the collector's, in js_gc.cpp.
#include "engine/jsengine/interpreter/js_closure.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_funclist.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"
#include "engine/jsengine/interpreter/js_interp.h"

JSValue js_closure2(JSContext* ctx, JSValue func_obj, JSFunctionBytecode* b, JSVarRef** cur_var_refs,
                    JSStackFrame* sf) {
  JSObject* p = JS_VALUE_GET_OBJ(func_obj);
  // the record is the object's from here on: its finalizer releases it
  p->u.func.function_bytecode = b;
  p->u.func.home = 0;
  p->u.func.var_refs = nullptr;
  if (b->closure_var_count) {
    JSVarRef** var_refs = static_cast<JSVarRef**>(js_mallocz(ctx, sizeof(JSVarRef*) * b->closure_var_count));
    if (!var_refs) goto fail;
    p->u.func.var_refs = var_refs;
    for (int i = 0; i < b->closure_var_count; i++) {
      const JSClosureVar* cv = &b->closure_var[i];
      JSVarRef* var_ref;
      if (cv->is_local) {
        // a variable of the frame that makes the closure
        var_ref = get_var_ref(ctx, sf, cv->var_idx, cv->is_arg);
        if (!var_ref) goto fail;
      } else {
        // a variable the enclosing function reaches itself
        var_ref = cur_var_refs[cv->var_idx];
        var_ref->header.ref_count++;
      }
      var_refs[i] = var_ref;
    }
  }
  return func_obj;
fail:
  // the finalizer drops the references taken so far and the record
  JS_FreeValue(ctx, func_obj);
  return JS_EXCEPTION;
}

JSValue js_closure(JSContext* ctx, JSValue bfunc, JSVarRef** cur_var_refs, JSStackFrame* sf) {
  static const uint16_t class_of_kind[4] = {JS_CLASS_BYTECODE_FUNCTION, JS_CLASS_GENERATOR_FUNCTION,
                                            JS_CLASS_ASYNC_FUNCTION, JS_CLASS_ASYNC_GENERATOR_FUNCTION};
  JSFunctionBytecode* b = static_cast<JSFunctionBytecode*>(JS_VALUE_GET_PTR(bfunc));
  JSValue func_obj = JS_NewObjectClass(ctx, class_of_kind[b->func_kind]);
  if (JS_IsException(func_obj)) {
    JS_FreeValue(ctx, bfunc);
    return func_obj;
  }
  func_obj = js_closure2(ctx, func_obj, b, cur_var_refs, sf);
  if (JS_IsException(func_obj)) return func_obj;

  // "length" counts the parameters before the first default or rest one
  if (js_function_set_properties(
          ctx, func_obj, b->func_name != JS_ATOM_NULL ? b->func_name : static_cast<JSAtom>(JS_ATOM_empty_string),
          b->defined_arg_count) < 0)
    goto fail;

  if (b->func_kind & JS_FUNC_GENERATOR) {
    // generators get their prototype object now; they are no constructors
    JSClassID proto_class = b->func_kind == JS_FUNC_ASYNC_GENERATOR ? JS_CLASS_ASYNC_GENERATOR : JS_CLASS_GENERATOR;
    JSValue proto = JS_NewObjectProto(ctx, ctx->class_proto[proto_class]);
    if (JS_IsException(proto)) goto fail;
    if (JS_DefinePropertyValue(ctx, func_obj, JS_ATOM_prototype, proto, JS_PROP_WRITABLE) < 0) goto fail;
  } else if (b->has_prototype) {
    JS_SetConstructorBit(ctx, func_obj, true);
    if (JS_DefineAutoInitProperty(ctx, func_obj, JS_ATOM_prototype, JS_AUTOINIT_ID_PROTOTYPE, nullptr,
                                  JS_PROP_WRITABLE) < 0)
      goto fail;
  }
  return func_obj;
fail:
  JS_FreeValue(ctx, func_obj);
  return JS_EXCEPTION;
}
