// Native function objects and the basic objects of a new context: the
// Object, Function, Error and Array prototypes, the native error prototypes
// and the initial shape of arrays.
#include "engine/jsengine/js_internal.h"

// Builds native function objects and fills a new context with its basic prototypes. The function
// constructors allocate an object, store the C callback and its settings in it, then call the
// helper below for the length and name properties; when a step fails they release what they hold
// and return an exception. The context setup uses them first for the function prototype, which
// later native functions inherit from, so it must run before functions are created through the
// shorter constructor. The error and array prototypes follow, built on the object prototype.
int js_function_set_properties(JSContext* ctx, JSValueConst func_obj, JSAtom name, int len) {
  if (JS_DefinePropertyValue(ctx, func_obj, JS_ATOM_length, JS_NewInt32(ctx, len), JS_PROP_CONFIGURABLE) < 0)
    return -1;
  // The flags leave length and name configurable but neither writable nor enumerable. The string
  // made here is handed over to the define call, so it isn't freed afterwards.
  JSValue name_val = JS_AtomToString(ctx, name);
  if (JS_IsException(name_val)) return -1;
  return JS_DefinePropertyValue(ctx, func_obj, JS_ATOM_name, name_val, JS_PROP_CONFIGURABLE);
}

// Takes the prototype explicitly, so it also works before ctx->function_proto exists.
JSValue JS_NewCFunction3(JSContext* ctx, JSCFunction* func, const char* name, int length, JSCFunctionEnum cproto,
                         int magic, JSValueConst proto_val) {
  JSValue func_obj = JS_NewObjectProtoClass(ctx, proto_val, JS_CLASS_C_FUNCTION);
  if (JS_IsException(func_obj)) return func_obj;
  JSObject* p = JS_VALUE_GET_OBJ(func_obj);
  // The function holds its own reference to the context it was created in.
  p->u.cfunc.realm = JS_DupContext(ctx);
  p->u.cfunc.c_function.generic = func;
  p->u.cfunc.length = static_cast<uint8_t>(length);
  p->u.cfunc.cproto = static_cast<uint8_t>(cproto);
  p->u.cfunc.magic = static_cast<int16_t>(magic);
  // Only these four calling conventions make the object a constructor.
  p->is_constructor = cproto == JS_CFUNC_constructor || cproto == JS_CFUNC_constructor_magic ||
                      cproto == JS_CFUNC_constructor_or_func || cproto == JS_CFUNC_constructor_or_func_magic;
  JSAtom name_atom = JS_NewAtom(ctx, name ? name : "");
  if (name_atom == JS_ATOM_NULL || js_function_set_properties(ctx, func_obj, name_atom, length) < 0) {
    // The atom is released on the failure and success paths alike, because setting the properties
    // doesn't take it over.
    JS_FreeAtom(ctx, name_atom);
    JS_FreeValue(ctx, func_obj);
    return JS_EXCEPTION;
  }
  JS_FreeAtom(ctx, name_atom);
  return func_obj;
}

JSValue JS_NewCFunction2(JSContext* ctx, JSCFunction* func, const char* name, int length, JSCFunctionEnum cproto,
                         int magic) {
  return JS_NewCFunction3(ctx, func, name, length, cproto, magic, ctx->function_proto);
}

JSValue JS_NewCFunctionData(JSContext* ctx, JSCFunctionData* func, int length, int magic, int data_len,
                            JSValueConst* data) {
  if (data_len < 0) data_len = 0;
  JSValue func_obj = JS_NewObjectProtoClass(ctx, ctx->function_proto, JS_CLASS_C_FUNCTION_DATA);
  if (JS_IsException(func_obj)) return func_obj;
  // One allocation holds the record and its trailing values: with data_len 2, the header plus two
  // JSValue slots.
  JSDataFunctionRecord* s =
      static_cast<JSDataFunctionRecord*>(js_malloc(ctx, sizeof(*s) + data_len * sizeof(JSValue)));
  if (!s) {
    JS_FreeValue(ctx, func_obj);
    return JS_EXCEPTION;
  }
  s->func = func;
  s->length = static_cast<uint8_t>(length);
  s->data_len = data_len;
  s->magic = static_cast<int16_t>(magic);
  // Each value is duplicated, so the caller keeps its own references.
  for (int i = 0; i < data_len; i++) s->data[i] = JS_DupValue(ctx, data[i]);
  // The record is attached once fully filled, and before the properties are defined, since a
  // failure there frees only func_obj.
  JS_SetOpaque(func_obj, s);
  if (js_function_set_properties(ctx, func_obj, JS_ATOM_empty_string, length) < 0) {
    JS_FreeValue(ctx, func_obj);
    return JS_EXCEPTION;
  }
  return func_obj;
}

// Function.prototype itself: a function that answers undefined.
static JSValue js_function_proto(JSContext*, JSValueConst, int, JSValueConst*) { return JS_UNDEFINED; }

// Error.prototype.toString: name and message joined by ": " when both are
// non-empty.
static JSValue js_error_toString(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  // Any object is accepted, not just errors.
  if (!JS_IsObject(this_val)) return JS_ThrowTypeErrorNotAnObject(ctx);
  JSValue name = JS_GetProperty(ctx, this_val, JS_ATOM_name);
  // Only undefined selects the default; a null name is converted and gives "null".
  if (JS_IsUndefined(name))
    name = JS_AtomToString(ctx, JS_ATOM_Error);
  else
    name = JS_ToStringFree(ctx, name);
  if (JS_IsException(name)) return JS_EXCEPTION;
  JSValue msg = JS_GetProperty(ctx, this_val, JS_ATOM_message);
  if (JS_IsUndefined(msg))
    msg = JS_AtomToString(ctx, JS_ATOM_empty_string);
  else
    msg = JS_ToStringFree(ctx, msg);
  if (JS_IsException(msg)) {
    // The name string is still owned here and must be released before leaving.
    JS_FreeValue(ctx, name);
    return JS_EXCEPTION;
  }
  // "TypeError" and "x" give "TypeError: x"; with an empty message the result is just "TypeError".
  // Concatenation consumes both operands.
  if (!JS_IsEmptyString(name) && !JS_IsEmptyString(msg)) name = JS_ConcatStrings(ctx, name, JS_NewString(ctx, ": "));
  return JS_ConcatStrings(ctx, name, msg);
}

static const JSCFunctionListEntry js_error_proto_funcs[] = {
    JS_CFUNC_DEF("toString", 0, js_error_toString),
    JS_PROP_STRING_DEF("name", "Error", JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE),
    JS_PROP_STRING_DEF("message", "", JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE),
};

// Indexed in step with ctx->native_error_proto, so the order here must match the error numbering.
static const char* const native_error_name[JS_NATIVE_ERROR_COUNT] = {
    "EvalError", "RangeError", "ReferenceError", "SyntaxError", "TypeError",
    "URIError",  "InternalError", "AggregateError", "Assertion failed",
};

void JS_AddIntrinsicBasicObjects(JSContext* ctx) {
  ctx->class_proto[JS_CLASS_OBJECT] = JS_NewObjectProto(ctx, JS_NULL);
  // The explicit-prototype variant is needed because function_proto is only being created now; it
  // inherits from Object.prototype, which must already exist.
  ctx->function_proto = JS_NewCFunction3(ctx, js_function_proto, "", 0, JS_CFUNC_generic, 0,
                                         ctx->class_proto[JS_CLASS_OBJECT]);
  // Both slots refer to the same object, each with its own reference.
  ctx->class_proto[JS_CLASS_BYTECODE_FUNCTION] = JS_DupValue(ctx, ctx->function_proto);
  // Error.prototype with its members
  ctx->class_proto[JS_CLASS_ERROR] = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_ERROR], js_error_proto_funcs,
                             sizeof(js_error_proto_funcs) / sizeof(js_error_proto_funcs[0]));

  for (int i = 0; i < JS_NATIVE_ERROR_COUNT; i++) {
    JSValue proto = JS_NewObjectProto(ctx, ctx->class_proto[JS_CLASS_ERROR]);
    if (!JS_IsException(proto)) {
      // If the name string can't be made, the prototype still inherits "Error" from
      // Error.prototype.
      JSValue name = JS_NewAtomString(ctx, native_error_name[i]);
      if (!JS_IsException(name))
        JS_DefinePropertyValue(ctx, proto, JS_ATOM_name, name, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
      JS_DefinePropertyValue(ctx, proto, JS_ATOM_message, JS_AtomToString(ctx, JS_ATOM_empty_string),
                             JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    }
    ctx->native_error_proto[i] = proto;
  }

  // Array.prototype is itself an array
  ctx->class_proto[JS_CLASS_ARRAY] =
      JS_NewObjectProtoClass(ctx, ctx->class_proto[JS_CLASS_OBJECT], JS_CLASS_ARRAY);
  ctx->array_shape =
      js_new_shape2(ctx, get_proto_obj(ctx->class_proto[JS_CLASS_ARRAY]), JS_PROP_INITIAL_HASH_SIZE, 1);
  // length is the first property added to the fresh shape, writable but neither enumerable nor
  // configurable. A nonzero result means failure, and the shape is then dropped and the field
  // cleared.
  if (ctx->array_shape &&
      add_shape_property(ctx, &ctx->array_shape, nullptr, JS_ATOM_length, JS_PROP_WRITABLE | JS_PROP_LENGTH)) {
    js_free_shape(ctx->rt, ctx->array_shape);
    ctx->array_shape = nullptr;
  }
}
