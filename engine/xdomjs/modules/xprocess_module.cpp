#include "engine/xdomjs/modules/xprocess_module.h"

#include <uv.h>

#include "engine/html/view/html_application.h"
#include "engine/tool/tl_array.h"
#include "engine/xdomjs/modules/xmodule_gate.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xconv.h"

namespace dvjs::process_module {

namespace {

// Reads a libuv text that reports the size it needs with UV_ENOBUFS.
template <class F> JSValue grown_text(JSContext* ctx, size_t size, F read) {
  for (int tries = 0; tries < 8; ++tries) {
    tool::array<char> buf(static_cast<int>(size + 1));
    buf.fill(0, buf.size(), 0);
    size_t got = size;
    const int rc = read(buf.head(), &got);
    if (rc == UV_ENOBUFS) {
      size = got > size ? got + 1 : size * 2;
      continue;
    }
    if (rc != 0) return JS_NewString(ctx, "");
    return JS_NewStringLen(ctx, buf.head(), got);
  }
  return JS_NewString(ctx, "");
}

JSValue get_title(JSContext* ctx, JSValueConst) {
  // uv_get_process_title answers no length: the text ends at its zero
  for (size_t size = 1024; size <= (1u << 20); size *= 2) {
    tool::array<char> buf(static_cast<int>(size));
    buf.fill(0, buf.size(), 0);
    const int rc = uv_get_process_title(buf.head(), size);
    if (rc == UV_ENOBUFS) continue;
    if (rc != 0) break;
    return JS_NewString(ctx, buf.head());
  }
  return JS_NewString(ctx, "");
}

JSValue get_browser(JSContext* ctx, JSValueConst) { return JS_NewString(ctx, "dravin"); }

JSValue get_env(JSContext* ctx, JSValueConst) {
  JSValue obj = JS_NewObject(ctx);
  if (JS_IsException(obj)) return obj;
  uv_env_item_t* items = nullptr;
  int count = 0;
  if (uv_os_environ(&items, &count) != 0) return obj;
  for (int i = 0; i < count; ++i) JS_SetPropertyStr(ctx, obj, items[i].name, JS_NewString(ctx, items[i].value));
  uv_os_free_environ(items, count);
  return obj;
}

JSValue get_argv(JSContext* ctx, JSValueConst) {
  auto* a = dynamic_cast<html::application*>(gool::app());
  const tool::array<tool::ustring> args = a ? a->arguments() : tool::array<tool::ustring>();
  JSValue arr = JS_NewArray(ctx);
  if (JS_IsException(arr)) return arr;
  for (int i = 0; i < args.size(); ++i) JS_SetPropertyUint32(ctx, arr, uint32_t(i), to_js<tool::ustring>(ctx, args[i]));
  return arr;
}

JSValue get_pid(JSContext* ctx, JSValueConst) { return JS_NewInt32(ctx, int32_t(uv_os_getpid())); }

JSValue js_cwd(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return grown_text(ctx, 2048, [](char* b, size_t* n) { return uv_cwd(b, n); });
}

const JSCFunctionListEntry process_functions[] = {
    DVJS_GETTER("title", get_title), DVJS_GETTER("browser", get_browser), DVJS_GETTER("env", get_env),
    DVJS_GETTER("argv", get_argv),   DVJS_GETTER("pid", get_pid),         JS_CFUNC_DEF("cwd", 0, js_cwd),
};
constexpr int process_count = int(sizeof process_functions / sizeof *process_functions);

int init_module(JSContext* ctx, JSModuleDef* m) {
  // the named exports are what the getters answer now
  for (int i = 0; i < process_count - 1; ++i) {
    JSValue v = process_functions[i].u.getset.get.getter(ctx, JS_UNDEFINED);
    if (JS_IsException(v) || JS_SetModuleExport(ctx, m, process_functions[i].name, v) < 0) return -1;
  }
  JSValue cwd = JS_NewCFunction(ctx, js_cwd, "cwd", 0);
  if (JS_IsException(cwd) || JS_SetModuleExport(ctx, m, "cwd", cwd) < 0) return -1;
  JSValue obj = JS_NewObject(ctx);
  if (JS_IsException(obj)) return -1;
  JS_SetPropertyFunctionList(ctx, obj, process_functions, process_count);
  return JS_SetModuleExport(ctx, m, "default", obj);
}

}  // namespace

const JSCFunctionListEntry* functions(int& count) {
  count = process_count;
  return process_functions;
}

JSModuleDef* register_module(JSContext* ctx) {
  return register_gated_module(ctx, "@process", process_functions, process_count, true, &init_module);
}

void register_slot(JSContext* ctx) { register_module(ctx); }

}  // namespace dvjs::process_module
