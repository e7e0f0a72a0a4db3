// Function.prototype (call, apply, bind, toString, [Symbol.hasInstance] and
// the fileName / lineNumber getters), the constructors that make functions
// from source text, the Error constructors and Error.prototype. apply and
// instanceof themselves are the interpreter's (js_function_apply,
// js_instanceof, js_ordinary_instanceof).
#include <cmath>

#include "engine/jsengine/builtins/js_builtin_function.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_eval.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_funclist.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_interp_iter.h"
#include "engine/jsengine/interpreter/js_interp_object.h"

#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

// ---- Function.prototype -----------------------------------------------------------------------------

// A script's own call (`f.call(t, a, b)`, the caller's operand stack,
// no copy asked) hands the values on in place, as the direct call `f(a, b)`
// would: the caller frees them after the call, whatever the callee wrote
// into its parameters. A native caller's borrowed values are copied.
static JSValue js_function_call(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int flags) {
  if (argc <= 0) return JS_Call(ctx, this_val, JS_UNDEFINED, 0, nullptr);
  return JS_CallInternal(ctx, this_val, argv[0], JS_UNDEFINED, argc - 1, argv + 1, flags & JS_CALL_FLAG_COPY_ARGV);
}

static JSValue js_function_bind(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  if (!JS_IsFunction(ctx, this_val)) return JS_ThrowTypeError(ctx, "not a function");
  JSObject* target = JS_VALUE_GET_OBJ(this_val);
  JSValue func_obj = JS_NewObjectProtoClass(ctx, ctx->function_proto, JS_CLASS_BOUND_FUNCTION);
  if (JS_IsException(func_obj)) return JS_EXCEPTION;
  JSObject* p = JS_VALUE_GET_OBJ(func_obj);
  p->is_constructor = target->is_constructor;
  int arg_count = argc > 1 ? argc - 1 : 0;
  JSBoundFunction* bf =
      static_cast<JSBoundFunction*>(js_malloc(ctx, sizeof(*bf) + static_cast<size_t>(arg_count) * sizeof(JSValue)));
  if (!bf) goto fail;
  bf->name_base = JS_UNDEFINED;
  bf->name_depth = 1;
  bf->func_obj = JS_DupValue(ctx, this_val);
  bf->this_val = argc > 0 ? JS_DupValue(ctx, argv[0]) : JS_UNDEFINED;
  bf->argc = arg_count;
  for (int i = 0; i < arg_count; i++) bf->argv[i] = JS_DupValue(ctx, argv[i + 1]);
  p->u.bound_function = bf;

  {
    // length: what the target's own "length" leaves after the bound
    // arguments, never below 0
    JSValue len_val = JS_NewInt32(ctx, 0);
    int has = JS_GetOwnPropertyInternal(ctx, nullptr, target, JS_ATOM_length);
    if (has < 0) goto fail;
    if (has) {
      JSValue len1 = JS_GetProperty(ctx, this_val, JS_ATOM_length);
      if (JS_IsException(len1)) goto fail;
      if (JS_VALUE_GET_TAG(len1) == JS_TAG_INT) {
        // in 64 bits: a length near INT32_MIN must not wrap
        int64_t len = int64_t(JS_VALUE_GET_INT(len1)) - arg_count;
        len_val = JS_NewInt32(ctx, len > 0 ? int32_t(len) : 0);
      } else if (JS_VALUE_GET_TAG(len1) == JS_TAG_FLOAT64) {
        double d = JS_VALUE_GET_FLOAT64(len1);
        if (std::isnan(d)) {
          d = 0;
        } else {
          d = std::trunc(d) - arg_count;
          if (!(d > 0)) d = 0;  // +Infinity stays
        }
        len_val = JS_NewFloat64(ctx, d);
      }
      JS_FreeValue(ctx, len1);
    }
    if (JS_DefinePropertyValue(ctx, func_obj, JS_ATOM_length, len_val, JS_PROP_CONFIGURABLE) < 0) goto fail;
  }
  {
    // name: "bound " followed by the target's name, a non-string counting
    // as empty. A bound target whose own name is still the one its bind
    // gave (not read, not redefined) hands on its record: reading it now
    // would show nothing else, and would make its whole text.
    JSProperty* pr;
    JSShapeProperty* prs =
        target->class_id == JS_CLASS_BOUND_FUNCTION ? find_own_property(&pr, target, JS_ATOM_name) : nullptr;
    if (prs && (prs->flags & JS_PROP_TMASK) == JS_PROP_AUTOINIT &&
        js_autoinit_get_id(pr) == JS_AUTOINIT_ID_BOUND_NAME) {
      const JSBoundFunction* inner = target->u.bound_function;
      bf->name_base = JS_DupValue(ctx, inner->name_base);
      bf->name_depth = inner->name_depth + 1;
    } else {
      JSValue name = JS_GetProperty(ctx, this_val, JS_ATOM_name);
      if (JS_IsException(name)) goto fail;
      if (!JS_IsString(name)) {
        JS_FreeValue(ctx, name);
        name = JS_AtomToString(ctx, JS_ATOM_empty_string);
      }
      bf->name_base = name;
    }
    if (JS_DefineAutoInitProperty(ctx, func_obj, JS_ATOM_name, JS_AUTOINIT_ID_BOUND_NAME, nullptr,
                                  JS_PROP_CONFIGURABLE) < 0)
      goto fail;
  }
  return func_obj;
fail:
  JS_FreeValue(ctx, func_obj);
  return JS_EXCEPTION;
}

JSValue js_bound_function_name(JSContext* ctx, JSBoundFunction* bf) {
  static const char prefix[] = "bound ";
  const uint64_t prefix_length = uint64_t(sizeof prefix - 1) * bf->name_depth;
  const JSString* base = JS_VALUE_GET_STRING(bf->name_base);
  if (prefix_length + base->len > JS_STRING_LEN_MAX) return JS_ThrowRangeError(ctx, "invalid string length");
  StringBuffer b;
  if (string_buffer_init2(ctx, &b, int(prefix_length + base->len), base->is_wide_char)) return JS_EXCEPTION;
  for (uint32_t i = 0; i < bf->name_depth; ++i)
    if (string_buffer_puts8(&b, prefix)) {
      string_buffer_free(&b);
      return JS_EXCEPTION;
    }
  if (string_buffer_concat(&b, base, 0, base->len)) {
    string_buffer_free(&b);
    return JS_EXCEPTION;
  }
  return string_buffer_end(&b);
}

static JSValue js_function_toString(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  if (!JS_IsFunction(ctx, this_val)) return JS_ThrowTypeError(ctx, "not a function");
  JSObject* p = JS_VALUE_GET_OBJ(this_val);
  const char* prefix = "function ";
  if (js_class_has_bytecode(p->class_id)) {
    JSFunctionBytecode* b = p->u.func.function_bytecode;
    if (b->has_debug && b->debug.source)
      return JS_NewStringLen(ctx, b->debug.source, static_cast<size_t>(b->debug.source_len));
    static const char* const prefixes[4] = {"function ", "function *", "async function ", "async function *"};
    prefix = prefixes[b->func_kind & 3];
  }
  JSValue name = JS_GetProperty(ctx, this_val, JS_ATOM_name);
  if (JS_IsException(name)) return name;
  if (JS_IsUndefined(name)) name = JS_AtomToString(ctx, JS_ATOM_empty_string);
  return JS_ConcatString3(ctx, prefix, name, "() {\n    [native code]\n}");
}

JSValue js_function_hasInstance(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  int ret = js_ordinary_instanceof(ctx, argv[0], this_val);
  if (ret < 0) return JS_EXCEPTION;
  return JS_NewBool(ctx, ret);
}

static JSFunctionBytecode* js_debug_bytecode(JSValueConst val) {
  if (JS_VALUE_GET_TAG(val) != JS_TAG_OBJECT) return nullptr;
  JSObject* p = JS_VALUE_GET_OBJ(val);
  if (!js_class_has_bytecode(p->class_id)) return nullptr;
  JSFunctionBytecode* b = p->u.func.function_bytecode;
  return b && b->has_debug ? b : nullptr;
}

static JSValue js_function_proto_fileName(JSContext* ctx, JSValueConst this_val) {
  JSFunctionBytecode* b = js_debug_bytecode(this_val);
  if (!b) return JS_UNDEFINED;
  return JS_AtomToString(ctx, b->debug.filename);
}

static JSValue js_function_proto_lineNumber(JSContext* ctx, JSValueConst this_val) {
  JSFunctionBytecode* b = js_debug_bytecode(this_val);
  if (!b) return JS_UNDEFINED;
  return JS_NewInt32(ctx, b->debug.line_num);
}

static const JSCFunctionListEntry js_function_proto_funcs[] = {
    JS_CFUNC_SPECIAL_DEF("call", 1, generic_flags, js_function_call),
    JS_CFUNC_MAGIC_DEF("apply", 2, js_function_apply, 0),
    JS_CFUNC_DEF("bind", 1, js_function_bind),
    JS_CFUNC_DEF("toString", 0, js_function_toString),
    JS_CFUNC_DEF("[Symbol.hasInstance]", 1, js_function_hasInstance),
    JS_CGETSET_DEF("fileName", js_function_proto_fileName, nullptr),
    JS_CGETSET_DEF("lineNumber", js_function_proto_lineNumber, nullptr),
};

// ---- the constructors of functions from source text -------------------------------------------------

// Function (kind 0), GeneratorFunction (1), AsyncFunction (2) and
// AsyncGeneratorFunction (3)
static JSValue js_function_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv,
                                       int kind) {
  // The parameters and the body are converted apart and joined with the
  // byte offsets of the ")" and the "}" between them known, so that the
  // compiler can require that each part ends where it was put: no text can
  // close the function early (and run what follows) or span both parts.
  StringBuffer b_s, *b = &b_s;
  string_buffer_init(ctx, b, 0);
  for (int i = 0; i < argc - 1; i++) {
    if (i != 0) string_buffer_putc8(b, ',');
    if (string_buffer_concat_value(b, argv[i])) {
      string_buffer_free(b);
      return JS_EXCEPTION;
    }
  }
  JSValue params = string_buffer_end(b);
  if (JS_IsException(params)) return params;
  JSValue body = argc > 0 ? JS_ToString(ctx, argv[argc - 1]) : JS_AtomToString(ctx, JS_ATOM_empty_string);
  if (JS_IsException(body)) {
    JS_FreeValue(ctx, params);
    return body;
  }
  const char* head = kind == 0   ? "(function anonymous("
                     : kind == 1 ? "(function* anonymous("
                     : kind == 2 ? "(async function anonymous("
                                 : "(async function* anonymous(";
  size_t params_len, body_len;
  const char* params8 = JS_ToCStringLen(ctx, &params_len, params);
  const char* body8 = params8 ? JS_ToCStringLen(ctx, &body_len, body) : nullptr;
  JS_FreeValue(ctx, params);
  JS_FreeValue(ctx, body);
  JSValue obj = JS_EXCEPTION;
  if (body8) {
    static const char middle[] = "\n) {\n", tail[] = "\n})";
    const size_t head_len = strlen(head);
    const size_t len = head_len + params_len + (sizeof(middle) - 1) + body_len + (sizeof(tail) - 1);
    char* text = static_cast<char*>(js_malloc(ctx, len + 1));
    if (text) {
      char* q = text;
      memcpy(q, head, head_len);
      q += head_len;
      memcpy(q, params8, params_len);
      q += params_len;
      memcpy(q, middle, sizeof(middle) - 1);
      q += sizeof(middle) - 1;
      memcpy(q, body8, body_len);
      q += body_len;
      memcpy(q, tail, sizeof(tail));
      const size_t params_end = head_len + params_len + 1;
      const size_t body_end = len - 2;
      obj = js_eval_function_text(ctx, text, len, params_end, body_end);
      js_free(ctx, text);
    }
  }
  JS_FreeCString(ctx, params8);
  JS_FreeCString(ctx, body8);
  {
    if (JS_IsException(obj)) return obj;
    if (!JS_IsUndefined(new_target)) {
      // a subclass's prototype, else the realm's prototype of the kind
      JSValue proto = JS_GetProperty(ctx, new_target, JS_ATOM_prototype);
      if (JS_IsException(proto)) goto fail1;
      if (!JS_IsObject(proto)) {
        JS_FreeValue(ctx, proto);
        JSContext* realm = JS_GetFunctionRealm(ctx, new_target);
        if (!realm) goto fail1;
        static const JSClassID kind_class[4] = {JS_CLASS_BYTECODE_FUNCTION, JS_CLASS_GENERATOR_FUNCTION,
                                                JS_CLASS_ASYNC_FUNCTION, JS_CLASS_ASYNC_GENERATOR_FUNCTION};
        proto = JS_DupValue(ctx, realm->class_proto[kind_class[kind & 3]]);
      }
      int ret = JS_SetPrototypeInternal(ctx, obj, proto, true);
      JS_FreeValue(ctx, proto);
      if (ret < 0) goto fail1;
    }
    return obj;
  fail1:
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
}

// ---- errors ----------------------------------------------------------------------------------------

// The values that iterating an iterable produces, in a new array.
static JSValue js_array_from_iterable(JSContext* ctx, JSValueConst items) {
  JSValue iter = js_get_iterator(ctx, items, false);
  if (JS_IsException(iter)) return iter;
  JSValue arr = JS_EXCEPTION;
  JSValue next_method = JS_GetProperty(ctx, iter, JS_ATOM_next);
  if (JS_IsException(next_method)) goto done;
  arr = JS_NewArray(ctx);
  if (JS_IsException(arr)) goto done;
  for (int64_t i = 0;; i++) {
    int is_done;
    JSValue v = JS_IteratorNext(ctx, iter, next_method, 0, nullptr, &is_done);
    if (JS_IsException(v)) goto fail;
    if (is_done) break;
    if (JS_CreateDataPropertyIndex(ctx, arr, i, v, JS_PROP_THROW) < 0) {
      JS_IteratorClose(ctx, iter, true);
      goto fail;
    }
  }
  goto done;
fail:
  JS_FreeValue(ctx, arr);
  arr = JS_EXCEPTION;
done:
  JS_FreeValue(ctx, next_method);
  JS_FreeValue(ctx, iter);
  return arr;
}

// Error (magic -1) and the native errors (magic = their index)
static JSValue js_error_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv, int magic) {
  JSValueConst target = JS_IsUndefined(new_target) ? JS_GetActiveFunction(ctx) : new_target;
  JSValue proto = JS_GetProperty(ctx, target, JS_ATOM_prototype);
  if (JS_IsException(proto)) return proto;
  if (!JS_IsObject(proto)) {
    JS_FreeValue(ctx, proto);
    JSContext* realm = JS_GetFunctionRealm(ctx, target);
    if (!realm) return JS_EXCEPTION;
    proto = JS_DupValue(ctx, magic < 0 ? realm->class_proto[JS_CLASS_ERROR] : realm->native_error_proto[magic]);
  }
  JSValue obj = JS_NewObjectProtoClass(ctx, proto, JS_CLASS_ERROR);
  JS_FreeValue(ctx, proto);
  if (JS_IsException(obj)) return obj;
  bool is_aggregate = magic == JS_AGGREGATE_ERROR;
  JSValueConst message = is_aggregate ? (argc > 1 ? argv[1] : JS_UNDEFINED) : (argc > 0 ? argv[0] : JS_UNDEFINED);
  if (!JS_IsUndefined(message)) {
    JSValue msg = JS_ToString(ctx, message);
    if (JS_IsException(msg)) goto fail;
    JS_DefinePropertyValue(ctx, obj, JS_ATOM_message, msg, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  }
  if (is_aggregate) {
    JSValue errors = js_array_from_iterable(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
    if (JS_IsException(errors)) goto fail;
    JS_DefinePropertyValue(ctx, obj, JS_ATOM_errors, errors, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  }
  // the trace starts at the caller of the constructor
  build_backtrace(ctx, obj, nullptr, 0, JS_BACKTRACE_FLAG_SKIP_FIRST_LEVEL);
  return obj;
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// Error.prototype.toString: name and message joined by ": " when both are
// non-empty.
static JSValue js_error_toString(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  if (!JS_IsObject(this_val)) return JS_ThrowTypeErrorNotAnObject(ctx);
  JSValue name = JS_GetProperty(ctx, this_val, JS_ATOM_name);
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
    JS_FreeValue(ctx, name);
    return JS_EXCEPTION;
  }
  if (!JS_IsEmptyString(name) && !JS_IsEmptyString(msg)) {
    name = JS_ConcatString3(ctx, "", name, ": ");
    if (JS_IsException(name)) {
      JS_FreeValue(ctx, msg);
      return JS_EXCEPTION;
    }
  }
  return JS_ConcatStrings(ctx, name, msg);
}

const JSCFunctionListEntry js_error_proto_funcs[3] = {
    JS_CFUNC_DEF("toString", 0, js_error_toString),
    JS_PROP_STRING_DEF("name", "Error", JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE),
    JS_PROP_STRING_DEF("message", "", JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE),
};

void js_init_function_and_errors(JSContext* ctx) {
  // Function.prototype's table and the Function constructor
  JS_SetPropertyFunctionList(ctx, ctx->function_proto, js_function_proto_funcs, countof(js_function_proto_funcs));
  ctx->function_ctor =
      JS_NewCFunctionMagic(ctx, js_function_constructor, "Function", 1, JS_CFUNC_constructor_or_func_magic, 0);
  JS_NewGlobalCConstructor2(ctx, JS_DupValue(ctx, ctx->function_ctor), "Function", ctx->function_proto);

  // Error, then the native errors, whose constructors inherit from it
  JSValue error_ctor =
      JS_NewCFunctionMagic(ctx, js_error_constructor, "Error", 1, JS_CFUNC_constructor_or_func_magic, -1);
  JS_NewGlobalCConstructor2(ctx, JS_DupValue(ctx, error_ctor), "Error", ctx->class_proto[JS_CLASS_ERROR]);
  for (int i = 0; i < JS_NATIVE_ERROR_COUNT; i++) {
    JSCFunctionType ft;
    ft.constructor_magic = js_error_constructor;
    JSValue func_obj = JS_NewCFunction3(ctx, ft.generic, js_native_error_names[i], i == JS_AGGREGATE_ERROR ? 2 : 1,
                                        JS_CFUNC_constructor_or_func_magic, i, error_ctor);
    JS_NewGlobalCConstructor2(ctx, func_obj, js_native_error_names[i], ctx->native_error_proto[i]);
  }
  JS_FreeValue(ctx, error_ctor);
}
