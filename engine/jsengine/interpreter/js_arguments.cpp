// Arguments objects and rest parameters: the unmapped form with its own
// copy of the argument values, the mapped form whose first elements alias
// the parameters through variable references, and the define-own-property
// behaviour of the unmapped form.
#include "engine/jsengine/interpreter/js_arguments.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_memory.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_prop_cache.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"
#include "engine/jsengine/interpreter/js_interp.h"
#include "engine/jsengine/interpreter/js_interp_object.h"

// The members both forms share after their elements: the iteration method
// of arrays and "callee".
static int js_arguments_add_tail(JSContext* ctx, JSValueConst obj, bool mapped, JSValueConst callee) {
  if (JS_DefinePropertyValue(ctx, obj, JS_ATOM_Symbol_iterator, JS_DupValue(ctx, ctx->array_proto_values),
                             JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0)
    return -1;
  if (mapped)
    return JS_DefinePropertyValue(ctx, obj, JS_ATOM_callee, JS_DupValue(ctx, callee),
                                  JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0
               ? -1
               : 0;
  // the unmapped form's callee throws when read or written
  return JS_DefineProperty(ctx, obj, JS_ATOM_callee, JS_UNDEFINED, ctx->throw_type_error, ctx->throw_type_error,
                           JS_PROP_HAS_GET | JS_PROP_HAS_SET) < 0
             ? -1
             : 0;
}

// A shape worth keeping for the next arguments objects built the same way:
// still shared (in the runtime's table), with no entry deleted.
static void keep_arguments_shape(JSShape** slot, JSShape* sh, int prop_count) {
  if (!*slot && sh->is_hashed && sh->prop_count == prop_count && sh->deleted_prop_count == 0) *slot = js_dup_shape(sh);
}

JSValue js_build_arguments(JSContext* ctx, int argc, JSValueConst* argv) {
  JSValue* tab = nullptr;
  if (argc > 0) {
    tab = static_cast<JSValue*>(js_malloc(ctx, sizeof(JSValue) * argc));
    if (!tab) return JS_EXCEPTION;
    for (int i = 0; i < argc; i++) tab[i] = JS_DupValue(ctx, argv[i]);
  }
  JSValue val;
  JSObject* p;
  if (JSShape* sh = ctx->arguments_shape) {
    // the kept shape: length, the iteration method, callee, whose pair is
    // made first (a failure then leaves no object half made); its getter
    // and setter each hold a reference to the thrower
    JSObject* thrower = JS_VALUE_GET_OBJ(ctx->throw_type_error);
    JSAccessorPair* callee = js_new_accessor_pair(ctx, thrower, thrower);
    if (!callee) goto fail_tab;
    val = JS_NewObjectFromShape(ctx, js_dup_shape(sh), JS_CLASS_ARGUMENTS);
    if (JS_IsException(val)) {
      js_free_accessor_pair(ctx->rt, callee);
      goto fail_tab;
    }
    p = JS_VALUE_GET_OBJ(val);
    p->prop[0].value = JS_NewInt32(ctx, argc);
    p->prop[1].value = JS_DupValue(ctx, ctx->array_proto_values);
    p->prop[2].getset = callee;
    p->u.array.u.values = tab;
    p->u.array.count = argc;
    return val;
  }
  val = JS_NewObjectProtoClass(ctx, ctx->class_proto[JS_CLASS_OBJECT], JS_CLASS_ARGUMENTS);
  if (JS_IsException(val)) goto fail_tab;
  p = JS_VALUE_GET_OBJ(val);
  p->u.array.u.values = tab;
  p->u.array.count = argc;
  if (JS_DefinePropertyValue(ctx, val, JS_ATOM_length, JS_NewInt32(ctx, argc),
                             JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0)
    goto fail;
  if (js_arguments_add_tail(ctx, val, false, JS_UNDEFINED) < 0) goto fail;
  keep_arguments_shape(&ctx->arguments_shape, p->shape, 3);
  return val;
fail_tab:
  for (int i = 0; i < argc; i++) JS_FreeValue(ctx, tab[i]);
  js_free(ctx, tab);
  return JS_EXCEPTION;
fail:
  JS_FreeValue(ctx, val);
  return JS_EXCEPTION;
}

JSValue js_build_mapped_arguments(JSContext* ctx, int argc, JSValueConst* argv, JSStackFrame* sf, int arg_count) {
  JSShape** kept = argc < JS_ARGUMENTS_SHAPES ? &ctx->mapped_arguments_shapes[argc][arg_count] : nullptr;
  if (kept && *kept) {
    // the kept shape: length, the elements (the first arg_count of them
    // parameters), the iteration method, callee
    JSVarRef* refs[JS_ARGUMENTS_SHAPES];
    for (int i = 0; i < arg_count; i++) {
      refs[i] = get_var_ref(ctx, sf, i, true);
      if (!refs[i]) {
        while (i > 0) free_var_ref(ctx->rt, refs[--i]);
        return JS_EXCEPTION;
      }
    }
    JSValue val = js_new_object_of_dataless_class(ctx, js_dup_shape(*kept), JS_CLASS_MAPPED_ARGUMENTS);
    if (JS_IsException(val)) {
      for (int i = 0; i < arg_count; i++) free_var_ref(ctx->rt, refs[i]);
      return val;
    }
    JSProperty* pr = JS_VALUE_GET_OBJ(val)->prop;
    pr[0].value = JS_NewInt32(ctx, argc);
    for (int i = 0; i < arg_count; i++) pr[1 + i].var_ref = refs[i];
    for (int i = arg_count; i < argc; i++) pr[1 + i].value = JS_DupValue(ctx, argv[i]);
    pr[1 + argc].value = JS_DupValue(ctx, ctx->array_proto_values);
    pr[2 + argc].value = JS_DupValue(ctx, sf->cur_func);
    return val;
  }
  JSValue val = JS_NewObjectProtoClass(ctx, ctx->class_proto[JS_CLASS_OBJECT], JS_CLASS_MAPPED_ARGUMENTS);
  if (JS_IsException(val)) return val;
  JSObject* p = JS_VALUE_GET_OBJ(val);
  if (JS_DefinePropertyValue(ctx, val, JS_ATOM_length, JS_NewInt32(ctx, argc),
                             JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0)
    goto fail;
  for (int i = 0; i < arg_count; i++) {
    // element i is parameter i
    JSVarRef* var_ref = get_var_ref(ctx, sf, i, true);
    if (!var_ref) goto fail;
    JSProperty* pr = add_property(ctx, p, __JS_AtomFromUInt32(i), JS_PROP_C_W_E | JS_PROP_VARREF);
    if (!pr) {
      free_var_ref(ctx->rt, var_ref);
      goto fail;
    }
    pr->var_ref = var_ref;
  }
  // the values past the declared parameters are plain copies
  for (int i = arg_count; i < argc; i++) {
    if (JS_DefinePropertyValueUint32(ctx, val, i, JS_DupValue(ctx, argv[i]), JS_PROP_C_W_E) < 0) goto fail;
  }
  if (js_arguments_add_tail(ctx, val, true, sf->cur_func) < 0) goto fail;
  if (kept) keep_arguments_shape(kept, p->shape, argc + 3);
  return val;
fail:
  JS_FreeValue(ctx, val);
  return JS_EXCEPTION;
}

// ---- frames without an object ------------------------------------------------------------------------

// The object the function would have made at its entry.
static JSValue build_frame_arguments(JSContext* ctx, JSInterpFrame* sf) {
  JSFunctionBytecode* b = sf->b;
  if (!(b->js_mode & JS_MODE_STRICT) && b->has_simple_parameter_list)
    return js_build_mapped_arguments(ctx, sf->argc, sf->argv, sf, min_int(sf->argc, b->arg_count));
  return js_build_arguments(ctx, sf->argc, sf->argv);
}

// The slot's object, made now if it is not yet.
static bool take_frame_arguments(JSContext* ctx, JSInterpFrame* sf, JSValue* slot) {
  if (JS_VALUE_GET_TAG(*slot) == JS_TAG_OBJECT) return true;
  JSValue obj = build_frame_arguments(ctx, sf);
  if (JS_IsException(obj)) return false;
  *slot = obj;
  return true;
}

JSValue js_frame_argument_read(JSContext* ctx, JSInterpFrame* sf, JSValue* slot, JSValue key) {
  if (!take_frame_arguments(ctx, sf, slot)) {
    JS_FreeValue(ctx, key);
    return JS_EXCEPTION;
  }
  return JS_GetPropertyValue(ctx, *slot, key);
}

// A script function, tested inline: constructors that hand their
// arguments on call one at every construction.
static bool is_function(JSContext* ctx, JSValueConst v) {
  return (JS_VALUE_HAS_TAG(v, JS_TAG_OBJECT) && JS_VALUE_GET_OBJ(v)->class_id == JS_CLASS_BYTECODE_FUNCTION) ||
         JS_IsFunction(ctx, v);
}

// Whether the frame ends as soon as its apply call (ops its operands)
// returns: the result returned, or dropped before the return, with
// nothing on the operand stack below the operands (no handler of the frame
// can run after the call).
static bool frame_ends_with_call(const JSInterpFrame* sf, JSValueConst* ops) {
  const uint8_t* next = sf->cur_pc + 2;  // past the instruction's operand
  return ops == sf->var_buf + sf->b->var_count &&
         (next[0] == OP_return || next[0] == OP_return_undef || (next[0] == OP_drop && next[1] == OP_return_undef));
}

// Whether the frame's values are on its caller's operand stack, as a call
// from the loop passes them: the caller releases whatever the call leaves
// there, so a callee may take them as its own. A native caller's values (a
// bound function's own, an array's callback arguments, a list it made) are
// not, even when the frame reads them in place (a function that declares
// no parameter copies none).
static bool args_on_caller_stack(const JSInterpFrame* sf) {
  const JSStackFrame* prev = sf->prev_frame;
  if (!prev || !prop_cache_is_object(prev->cur_func) ||
      JS_VALUE_GET_OBJ(prev->cur_func)->class_id != JS_CLASS_BYTECODE_FUNCTION)
    return false;
  const JSInterpFrame* caller = static_cast<const JSInterpFrame*>(prev);
  const JSValue* stack = caller->var_buf + caller->b->var_count;
  return sf->argv >= stack && sf->argv < stack + caller->b->stack_size;
}

JSValue js_frame_arguments_apply(JSContext* ctx, JSInterpFrame* sf, JSValue* slot, JSValueConst* ops) {
  JSValueConst func = ops[0], apply = ops[1], this_arg = ops[2];
  if (JS_VALUE_GET_TAG(*slot) != JS_TAG_OBJECT && js_is_builtin_apply(apply) && is_function(ctx, func)) {
    int argc = sf->argc, arg_count = sf->b->arg_count;
    // The callee may borrow the frame's own slots while no closure holds a
    // reference to them (none can be made while the frame waits for the
    // call), so nothing can change or free a value under it. Its own
    // parameters are copies, as a store into one would show in this
    // frame's parameters and arguments, but when the frame ends with the
    // call's return: then no read of them follows, and the callee takes
    // the slots as a call from the loop takes its caller's (whoever
    // releases them releases what it leaves there).
    if (js_frame_has_no_var_refs(sf) && (argc <= arg_count || (sf->arg_buf == sf->argv && args_on_caller_stack(sf))))
      return js_apply_values(ctx, apply, func, this_arg, argc, sf->arg_buf, frame_ends_with_call(sf, ops));
    // Otherwise it gets a list of its own, as apply builds one.
    JSValue buf[8];
    JSValue* tab = buf;
    if (argc > static_cast<int>(sizeof(buf) / sizeof(buf[0]))) {
      tab = static_cast<JSValue*>(js_malloc(ctx, sizeof(JSValue) * argc));
      if (!tab) return JS_EXCEPTION;
    }
    for (int i = 0; i < argc; i++) tab[i] = JS_DupValue(ctx, i < arg_count ? sf->arg_buf[i] : sf->argv[i]);
    JSValue ret = js_apply_values(ctx, apply, func, this_arg, argc, tab, false);
    for (int i = 0; i < argc; i++) JS_FreeValue(ctx, tab[i]);
    if (tab != buf) js_free(ctx, tab);
    return ret;
  }
  if (!take_frame_arguments(ctx, sf, slot)) return JS_EXCEPTION;
  JSValueConst args[2] = {this_arg, *slot};
  return JS_CallInternal(ctx, apply, func, JS_UNDEFINED, 2, args, JS_CALL_FLAG_COPY_ARGV);
}

// A definition of one of the unmapped form's elements turns the elements
// into ordinary properties first; the ordinary definition follows.
static int js_arguments_define_own_property(JSContext* ctx, JSValueConst this_obj, JSAtom prop, JSValueConst val,
                                            JSValueConst getter, JSValueConst setter, int flags) {
  JSObject* p = JS_VALUE_GET_OBJ(this_obj);
  uint32_t idx;
  if (p->fast_array && JS_AtomIsArrayIndex(ctx, &idx, prop) && idx < p->u.array.count) {
    if (convert_fast_array_to_array(ctx, p)) return -1;
  }
  return JS_DefineProperty(ctx, this_obj, prop, val, getter, setter, flags | JS_PROP_NO_EXOTIC);
}

const JSClassExoticMethods js_arguments_exotic_methods = {
    nullptr, nullptr, nullptr, js_arguments_define_own_property, nullptr, nullptr, nullptr,
};
