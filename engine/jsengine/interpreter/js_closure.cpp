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
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"
#include "engine/jsengine/interpreter/js_interp.h"

// Fills var_refs with closure b's n references, taken from the frame sf
// (its locals and arguments) or shared from cur_var_refs. first_of_frame:
// sf has none attached yet, and the compiler makes one entry per variable,
// so each local one is made without a search; the two kinds of call are
// separate loops because the per-entry choice costs more than the entry's
// own work in a closure that captures many variables. Returns the count
// filled: less than n when a reference could not be made ("out of memory"
// thrown).
template <bool first_of_frame> static int take_closure_var_refs(JSContext* ctx, const JSFunctionBytecode* b, int n,
                                                                JSVarRef** var_refs, JSVarRef** cur_var_refs,
                                                                JSStackFrame* sf) {
  const JSClosureVar* cv = b->closure_var;
  for (int i = 0; i < n; i++, cv++) {
    JSVarRef* var_ref;
    if (cv->is_local) {
      // a variable of the frame that makes the closure
      var_ref = first_of_frame ? js_frame_new_var_ref(ctx, sf, cv->var_idx, cv->is_arg)
                               : js_frame_var_ref(ctx, sf, cv->var_idx, cv->is_arg);
      if (!var_ref) return i;
    } else {
      // a variable the enclosing function reaches itself
      var_ref = cur_var_refs[cv->var_idx];
      var_ref->header.ref_count++;
    }
    var_refs[i] = var_ref;
  }
  return n;
}

// Gives the new function object p its record b (taken over) and its
// closure variables, their references kept in `room` when it is not null
// (room for b->closure_var_count of them), else in a block of their own.
static JSValue fill_closure(JSContext* ctx, JSValue func_obj, JSFunctionBytecode* b, JSVarRef** cur_var_refs,
                            JSStackFrame* sf, JSVarRef** room) {
  JSObject* p = JS_VALUE_GET_OBJ(func_obj);
  // the record is the object's from here on: its finalizer releases it
  p->u.func.function_bytecode = b;
  p->u.func.home = 0;
  p->u.func.var_refs = nullptr;
  int n = b->closure_var_count;
  if (n) {
    JSVarRef** var_refs = room ? room : static_cast<JSVarRef**>(js_malloc(ctx, sizeof(JSVarRef*) * n));
    if (!var_refs) goto fail;
    p->u.func.var_refs = var_refs;
    int taken = sf && js_frame_has_no_var_refs(sf)
                    ? take_closure_var_refs<true>(ctx, b, n, var_refs, cur_var_refs, sf)
                    : take_closure_var_refs<false>(ctx, b, n, var_refs, cur_var_refs, sf);
    if (taken < n) {
      // the finalizer drops the references taken so far
      for (int i = taken; i < n; i++) var_refs[i] = nullptr;
      goto fail;
    }
  }
  return func_obj;
fail:
  // the finalizer drops the record
  JS_FreeValue(ctx, func_obj);
  return JS_EXCEPTION;
}

JSValue js_closure2(JSContext* ctx, JSValue func_obj, JSFunctionBytecode* b, JSVarRef** cur_var_refs,
                    JSStackFrame* sf) {
  return fill_closure(ctx, func_obj, b, cur_var_refs, sf, nullptr);
}

// The kept shape a closure of b starts from: its kind's, with or without
// "prototype" (generators always have one, other functions when they are
// constructors).
static int closure_layout(const JSFunctionBytecode* b) {
  return b->func_kind * 2 + ((b->func_kind & JS_FUNC_GENERATOR) || b->has_prototype ? 1 : 0);
}

// The closure's "name": its own name, else the one the assignment or
// definition that follows gives it (named_by; the empty string without).
// An own name that is the empty string yields to named_by as a renaming
// after creation would.
static JSValue closure_name(JSContext* ctx, const JSFunctionBytecode* b, JSAtom named_by) {
  if (b->func_name != JS_ATOM_NULL) {
    JSValue name = JS_AtomToString(ctx, b->func_name);
    if (named_by == JS_ATOM_NULL || JS_IsException(name) || JS_VALUE_GET_STRING(name)->len != 0) return name;
    JS_FreeValue(ctx, name);
  }
  if (named_by == JS_ATOM_NULL) return JS_AtomToString(ctx, JS_ATOM_empty_string);
  if (!__JS_AtomIsTaggedInt(named_by)) {
    // a name that is a string atom is that atom's string, as a key's name
    JSAtomStruct* a = ctx->rt->atom_array[named_by];
    if (a->atom_type == JS_ATOM_TYPE_STRING) return JS_DupValue(ctx, JS_MKPTR(JS_TAG_STRING, a));
  }
  return js_name_of_key(ctx, named_by, 0);
}

// A closure whose shape is kept: the own properties are written straight
// into their slots, in the order and with the flags of the kept shape, before
// anything else can run (the collector reads them).
static JSValue closure_from_kept_shape(JSContext* ctx, JSShape* kept, JSClassID class_id, JSFunctionBytecode* b,
                                       JSValue name, JSVarRef** cur_var_refs, JSStackFrame* sf) {
  if (JSObject* spare = b->spare_closure) {
    // a closure of b that died with its frame, as closures of b are made
    // but for its name and references, while it still has the kept shape;
    // the one kept before it is b's again
    b->spare_closure = js_func_home_object(spare);
    spare->u.func.home = 0;
    JSValue func_obj = JS_MKPTR(JS_TAG_OBJECT, spare);
    if (spare->shape == kept) {
      JSValue old_name = spare->prop[1].value;
      spare->prop[1].value = name;
      JS_FreeValue(ctx, old_name);
      return fill_closure(ctx, func_obj, b, cur_var_refs, sf, spare->u.func.var_refs);
    }
    JS_FreeValue(ctx, func_obj);
  }
  // the references go in the object's own block after the slots when they fit
  int n = b->closure_var_count;
  size_t refs_bytes = sizeof(JSVarRef*) * static_cast<size_t>(n);
  bool refs_in_block =
      n && kept->prop_size <= JS_OBJECT_INLINE_SLOTS &&
      sizeof(JSObject) + sizeof(JSProperty) * static_cast<size_t>(kept->prop_size) + refs_bytes <= JS_BLOCK_MAX;
  JSValue func_obj =
      js_new_object_of_dataless_class_extra(ctx, js_dup_shape(kept), class_id, refs_in_block ? refs_bytes : 0);
  if (JS_IsException(func_obj)) {
    JS_FreeValue(ctx, name);
    JS_FreeValue(ctx, JS_MKPTR(JS_TAG_FUNCTION_BYTECODE, b));
    return func_obj;
  }
  JSObject* p = JS_VALUE_GET_OBJ(func_obj);
  JSVarRef** room = refs_in_block ? static_cast<JSVarRef**>(js_object_block_extra(p)) : nullptr;
  p->prop[0].value = JS_NewInt32(ctx, b->defined_arg_count);
  p->prop[1].value = name;
  bool generator = b->func_kind & JS_FUNC_GENERATOR;
  if (kept->prop_count == 3) {
    if (generator) {
      p->prop[2].value = JS_UNDEFINED;  // the prototype object follows
    } else {
      p->is_constructor = 1;
      // no opaque: the realm and the id are the whole word, no block
      p->prop[2].init = reinterpret_cast<uintptr_t>(JS_DupContext(ctx)) | JS_AUTOINIT_ID_PROTOTYPE;
    }
  }
  func_obj = fill_closure(ctx, func_obj, b, cur_var_refs, sf, room);
  if (JS_IsException(func_obj) || !generator) return func_obj;
  JSClassID proto_class = b->func_kind == JS_FUNC_ASYNC_GENERATOR ? JS_CLASS_ASYNC_GENERATOR : JS_CLASS_GENERATOR;
  JSValue proto = JS_NewObjectProto(ctx, ctx->class_proto[proto_class]);
  if (JS_IsException(proto)) {
    JS_FreeValue(ctx, func_obj);
    return proto;
  }
  p->prop[2].value = proto;
  return func_obj;
}

JSValue js_closure(JSContext* ctx, JSValue bfunc, JSVarRef** cur_var_refs, JSStackFrame* sf, JSAtom named_by) {
  static const uint16_t class_of_kind[4] = {JS_CLASS_BYTECODE_FUNCTION, JS_CLASS_GENERATOR_FUNCTION,
                                            JS_CLASS_ASYNC_FUNCTION, JS_CLASS_ASYNC_GENERATOR_FUNCTION};
  JSFunctionBytecode* b = static_cast<JSFunctionBytecode*>(JS_VALUE_GET_PTR(bfunc));
  JSClassID class_id = class_of_kind[b->func_kind];
  int layout = closure_layout(b);
  JSValue name = closure_name(ctx, b, named_by);
  if (JS_IsException(name)) {
    JS_FreeValue(ctx, bfunc);
    return name;
  }
  JSShape* kept = ctx->closure_shapes[layout];
  // the kept shape holds while the class's prototype is the one it names
  if (kept && kept->proto == JS_VALUE_GET_OBJ(ctx->class_proto[class_id]))
    return closure_from_kept_shape(ctx, kept, class_id, b, name, cur_var_refs, sf);

  JSValue func_obj = JS_NewObjectClass(ctx, class_id);
  if (JS_IsException(func_obj)) {
    JS_FreeValue(ctx, name);
    JS_FreeValue(ctx, bfunc);
    return func_obj;
  }
  func_obj = js_closure2(ctx, func_obj, b, cur_var_refs, sf);
  if (JS_IsException(func_obj)) {
    JS_FreeValue(ctx, name);
    return func_obj;
  }

  // "length" counts the parameters before the first default or rest one
  if (JS_DefinePropertyValue(ctx, func_obj, JS_ATOM_length, JS_NewInt32(ctx, b->defined_arg_count),
                             JS_PROP_CONFIGURABLE) < 0 ||
      JS_DefinePropertyValue(ctx, func_obj, JS_ATOM_name, name, JS_PROP_CONFIGURABLE) < 0)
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
  {
    // the next closures of this layout start from the shape this one has
    // now, while it is still shared and has no entry deleted
    JSShape* sh = JS_VALUE_GET_OBJ(func_obj)->shape;
    int props = layout & 1 ? 3 : 2;
    if (sh->is_hashed && sh->prop_count == props && sh->deleted_prop_count == 0) {
      if (kept) js_free_shape(ctx->rt, kept);
      ctx->closure_shapes[layout] = js_dup_shape(sh);
    }
  }
  return func_obj;
fail:
  JS_FreeValue(ctx, func_obj);
  return JS_EXCEPTION;
}
