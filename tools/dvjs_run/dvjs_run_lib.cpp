// The script runner's engine side.
#include "tools/dvjs_run/dvjs_run_lib.h"

#include <stdio.h>

#include "engine/jsengine/js_internal.h"

namespace dvjs_run {

static std::string to_text(JSContext* ctx, JSValueConst v) {
  size_t len;
  const char* s = JS_ToCStringLen(ctx, &len, v);
  if (!s) return std::string();
  std::string r(s, len);
  JS_FreeCString(ctx, s);
  return r;
}

static JSValue js_print(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  std::string line;
  for (int i = 0; i < argc; i++) {
    if (i) line += ' ';
    size_t len;
    const char* s = JS_ToCStringLen(ctx, &len, argv[i]);
    if (!s) return JS_EXCEPTION;
    line.append(s, len);
    JS_FreeCString(ctx, s);
  }
  line += '\n';
  auto* out = static_cast<std::string*>(JS_GetContextOpaque(ctx));
  if (out) {
    *out += line;
  } else {
    fwrite(line.data(), 1, line.size(), stdout);
    fflush(stdout);
  }
  return JS_UNDEFINED;
}

static JSValue js_gc(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  JS_RunGC(JS_GetRuntime(ctx));
  return JS_UNDEFINED;
}

static int define_function(JSContext* ctx, const char* name, JSCFunction* fn, int length) {
  JSValue f = JS_NewCFunction(ctx, fn, name, length);
  if (JS_IsException(f)) return -1;
  return JS_DefinePropertyValueStr(ctx, ctx->global_obj, name, f, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0 ? -1
                                                                                                              : 0;
}

int setup_context(JSContext* ctx, std::string* out) {
  JS_SetContextOpaque(ctx, out);
  // what the realm set-up of a full context provides, made here while
  // contexts do not get it yet
  if (!JS_IsObject(ctx->global_obj)) {
    ctx->global_obj = JS_NewObject(ctx);
    if (JS_IsException(ctx->global_obj)) return -1;
  }
  if (!JS_IsObject(ctx->global_var_obj)) {
    ctx->global_var_obj = JS_NewObjectProto(ctx, JS_NULL);
    if (JS_IsException(ctx->global_var_obj)) return -1;
  }
  if (!ctx->eval_internal) JS_AddIntrinsicEval(ctx);
  if (!JS_IsObject(ctx->eval_obj)) {
    ctx->eval_obj = JS_NewCFunction(ctx, js_global_eval, "eval", 1);
    if (JS_IsException(ctx->eval_obj)) return -1;
    if (JS_DefinePropertyValueStr(ctx, ctx->global_obj, "eval", JS_DupValue(ctx, ctx->eval_obj),
                                  JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0)
      return -1;
  }
  if (!JS_IsObject(ctx->throw_type_error)) {
    ctx->throw_type_error = JS_NewCFunction(ctx, js_throw_type_error, "", 0);
    if (JS_IsException(ctx->throw_type_error)) return -1;
  }
  if (define_function(ctx, "print", js_print, 1) < 0) return -1;
  if (define_function(ctx, "gc", js_gc, 0) < 0) return -1;
  return 0;
}

std::string describe_exception(JSContext* ctx, JSValueConst exc) {
  std::string r;
  if (JS_IsObject(exc) && JS_IsError(ctx, exc)) {
    JSValue name = JS_GetProperty(ctx, exc, JS_ATOM_name);
    JSValue msg = JS_GetProperty(ctx, exc, JS_ATOM_message);
    r = (JS_IsString(name) ? to_text(ctx, name) : std::string("Error")) + ": " + to_text(ctx, msg);
    JS_FreeValue(ctx, name);
    JS_FreeValue(ctx, msg);
    JSValue stack = JS_GetProperty(ctx, exc, JS_ATOM_stack);
    if (JS_IsString(stack)) {
      std::string s = to_text(ctx, stack);
      if (!s.empty()) r += "\n" + s;
    }
    JS_FreeValue(ctx, stack);
  } else {
    size_t len;
    const char* s = JS_ToCStringLen(ctx, &len, exc);
    if (s) {
      r.assign(s, len);
      JS_FreeCString(ctx, s);
    } else {
      JS_FreeValue(ctx, JS_GetException(ctx));
      r = "<value that cannot be shown>";
    }
  }
  // an error raised while the description was made is not the script's
  JS_FreeValue(ctx, JS_GetException(ctx));
  return r;
}

int run_text(JSContext* ctx, const std::string& text, const char* filename, int first_line, std::string* error,
             std::string* value) {
  // the compiler reads up to a zero byte after the text
  JSValue ret = JS_EvalWithLine(ctx, text.c_str(), text.size(), filename, JS_EVAL_TYPE_GLOBAL, first_line);
  if (JS_IsException(ret)) {
    JSValue exc = JS_GetException(ctx);
    if (error) *error = describe_exception(ctx, exc);
    JS_FreeValue(ctx, exc);
    return -1;
  }
  if (value) {
    JSValue s = JS_ToString(ctx, ret);
    if (JS_IsException(s)) {
      JS_FreeValue(ctx, JS_GetException(ctx));
      *value = "<value that cannot be shown>";
    } else {
      *value = to_text(ctx, s);
    }
    JS_FreeValue(ctx, s);
  }
  JS_FreeValue(ctx, ret);
  return 0;
}

int drain_jobs(JSRuntime* rt, std::string* error) {
  for (;;) {
    JSContext* ctx;
    int r = JS_ExecutePendingJob(rt, &ctx);
    if (r == 0) return 0;
    if (r < 0) {
      JSValue exc = JS_GetException(ctx);
      if (error) *error = describe_exception(ctx, exc);
      JS_FreeValue(ctx, exc);
      return -1;
    }
  }
}

}  // namespace dvjs_run
