// The conformance-suite runner's engine side.
#include "tools/test262/t262_host.h"

#include <string.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_module.h"
#include "tools/dvjs_run/dvjs_run_lib.h"

namespace t262 {
namespace {

// Realms made by $262.createRealm live as long as their runtime.
std::vector<JSContext*> extra_realms;

std::string to_text(JSContext* ctx, JSValueConst v) {
  size_t len;
  const char* s = JS_ToCStringLen(ctx, &len, v);
  if (!s) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return std::string();
  }
  std::string r(s, len);
  JS_FreeCString(ctx, s);
  return r;
}

// The first line of a description, bounded so that reports stay readable.
std::string first_line(const std::string& s) {
  std::string r = s.substr(0, s.find('\n'));
  if (r.size() > 300) r = r.substr(0, 300) + "...";
  return r;
}

int install_262(JSContext* ctx);

JSValue host_create_realm(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  JSContext* c = JS_NewContext(JS_GetRuntime(ctx));
  if (!c) return JS_ThrowInternalError(ctx, "cannot create a realm");
  extra_realms.push_back(c);
  if (dvjs_run::setup_context(c, static_cast<std::string*>(JS_GetContextOpaque(ctx))) < 0 || install_262(c) < 0) {
    JS_FreeValue(c, JS_GetException(c));
    return JS_ThrowInternalError(ctx, "cannot set up a realm");
  }
  return JS_GetPropertyStr(c, c->global_obj, "$262");
}

JSValue host_eval_script(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  size_t len;
  const char* text = JS_ToCStringLen(ctx, &len, argv[0]);
  if (!text) return JS_EXCEPTION;
  // the zero byte the compiler reads after the text is there
  JSValue r = JS_Eval(ctx, text, len, "<evalScript>", JS_EVAL_TYPE_GLOBAL);
  JS_FreeCString(ctx, text);
  return r;
}

JSValue host_detach_array_buffer(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  JSValueConst buf = argv[0];
  if (JS_VALUE_GET_TAG(buf) != JS_TAG_OBJECT || JS_VALUE_GET_OBJ(buf)->class_id != JS_CLASS_ARRAY_BUFFER)
    return JS_ThrowTypeError(ctx, "not an ArrayBuffer");
  JS_DetachArrayBuffer(ctx, buf);
  return JS_NULL;
}

JSValue host_gc(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  JS_RunGC(JS_GetRuntime(ctx));
  return JS_UNDEFINED;
}

// The object that stands for document.all: null for no argument or "".
JSValue host_html_dda(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc == 0) return JS_NULL;
  if (JS_IsString(argv[0])) {
    size_t len;
    const char* s = JS_ToCStringLen(ctx, &len, argv[0]);
    if (!s) return JS_EXCEPTION;
    JS_FreeCString(ctx, s);
    if (len == 0) return JS_NULL;
  }
  return JS_UNDEFINED;
}

int define_fn(JSContext* ctx, JSValueConst obj, const char* name, JSCFunction* fn, int length) {
  JSValue f = JS_NewCFunction(ctx, fn, name, length);
  if (JS_IsException(f)) return -1;
  return JS_DefinePropertyValueStr(ctx, obj, name, f, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
}

int install_262(JSContext* ctx) {
  JSValue o = JS_NewObject(ctx);
  if (JS_IsException(o)) return -1;
  JSValue dda = JS_NewCFunction(ctx, host_html_dda, "IsHTMLDDA", 0);
  if (JS_IsException(dda)) {
    JS_FreeValue(ctx, o);
    return -1;
  }
  JS_SetIsHTMLDDA(ctx, dda);
  const int flags = JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE;
  if (define_fn(ctx, o, "createRealm", host_create_realm, 0) < 0 ||
      define_fn(ctx, o, "evalScript", host_eval_script, 1) < 0 ||
      define_fn(ctx, o, "detachArrayBuffer", host_detach_array_buffer, 1) < 0 ||
      define_fn(ctx, o, "gc", host_gc, 0) < 0 ||
      JS_DefinePropertyValueStr(ctx, o, "global", JS_DupValue(ctx, ctx->global_obj), flags) < 0 ||
      JS_DefinePropertyValueStr(ctx, o, "IsHTMLDDA", dda, flags) < 0) {
    JS_FreeValue(ctx, o);
    return -1;
  }
  return JS_DefinePropertyValueStr(ctx, ctx->global_obj, "$262", o, flags);
}

// Set when the loader could not provide a module (missing, or failing to
// compile): the error of the importing module is then one of resolution.
bool dependency_failed = false;

// A relative name is taken from the importing module's folder, with its
// "." and ".." elements applied, so that one file always has one name.
char* normalize_module(JSContext* ctx, const char* base, const char* name, void*) {
  std::string b = base, n = name;
  if (n.compare(0, 2, "./") != 0 && n.compare(0, 3, "../") != 0) return js_strdup(ctx, name);
  size_t slash = b.rfind('/');
  std::string path = (slash == std::string::npos ? std::string(".") : b.substr(0, slash)) + "/" + n;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string e = path.substr(i, j - i);
    if (e == "..") {
      if (!parts.empty() && parts.back() != ".." && parts.back() != "")
        parts.pop_back();
      else
        parts.push_back(e);
    } else if (e != "." && !(e.empty() && !parts.empty())) {
      parts.push_back(e);
    }
    i = j + 1;
  }
  std::string r;
  for (size_t k = 0; k < parts.size(); k++) r += (k ? "/" : "") + parts[k];
  return js_strdup(ctx, r.c_str());
}

// Only files of the test tree are read: names are paths the normaliser made
// from the test's own path.
JSModuleDef* load_module(JSContext* ctx, const char* name, void*) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    dependency_failed = true;
    JS_ThrowReferenceError(ctx, "could not load module '%s'", name);
    return nullptr;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  JSValue m = JS_Eval(ctx, text.c_str(), text.size(), name, JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
  if (JS_IsException(m)) {
    dependency_failed = true;
    return nullptr;
  }
  // the context's module list keeps the module
  JSModuleDef* def = static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(m));
  JS_FreeValue(ctx, m);
  return def;
}

// The name of the thrown value's constructor ("TypeError"), or its "name"
// when it has no named constructor.
std::string error_type_name(JSContext* ctx, JSValueConst exc) {
  if (!JS_IsObject(exc)) return std::string();
  std::string r;
  JSValue ctor = JS_GetPropertyStr(ctx, exc, "constructor");
  if (JS_IsObject(ctor)) {
    JSValue n = JS_GetPropertyStr(ctx, ctor, "name");
    if (JS_IsString(n)) r = to_text(ctx, n);
    JS_FreeValue(ctx, n);
  }
  JS_FreeValue(ctx, ctor);
  if (r.empty()) {
    JSValue n = JS_GetPropertyStr(ctx, exc, "name");
    if (JS_IsString(n)) r = to_text(ctx, n);
    JS_FreeValue(ctx, n);
  }
  JS_FreeValue(ctx, JS_GetException(ctx));
  return r;
}

mode_result make(run_mode m, outcome o, const std::string& message) {
  mode_result r;
  r.mode = m;
  r.result = o;
  r.message = message;
  return r;
}

}  // namespace

bool new_realm(test_realm* realm, size_t memory_limit, std::string* error) {
  realm->rt = JS_NewRuntime();
  if (!realm->rt) {
    *error = "cannot create a runtime";
    return false;
  }
  if (memory_limit) JS_SetMemoryLimit(realm->rt, memory_limit);
  JS_SetCanBlock(realm->rt, true);
  JS_SetModuleLoaderFunc(realm->rt, normalize_module, load_module, nullptr);
  realm->ctx = JS_NewContext(realm->rt);
  if (!realm->ctx || dvjs_run::setup_context(realm->ctx, &realm->output) < 0 || install_262(realm->ctx) < 0) {
    *error = "cannot set up the test realm";
    if (realm->ctx) JS_FreeValue(realm->ctx, JS_GetException(realm->ctx));
    return false;
  }
  // the runner's gc() global is not part of a test realm ($262.gc is)
  JSAtom gc = JS_NewAtom(realm->ctx, "gc");
  JS_DeleteProperty(realm->ctx, realm->ctx->global_obj, gc, 0);
  JS_FreeAtom(realm->ctx, gc);
  return true;
}

void free_realm(test_realm* realm) {
  for (JSContext* c : extra_realms) JS_FreeContext(c);
  extra_realms.clear();
  if (realm->ctx) JS_FreeContext(realm->ctx);
  if (realm->rt) JS_FreeRuntime(realm->rt);
  realm->ctx = nullptr;
  realm->rt = nullptr;
}

bool eval_harness(test_realm* realm, const std::string& text, const std::string& name, std::string* error) {
  std::string e;
  if (dvjs_run::run_text(realm->ctx, text, name.c_str(), 1, &e) < 0) {
    *error = name + ": " + first_line(e);
    return false;
  }
  return true;
}

mode_result run_test(test_realm* realm, const test_meta& meta, const std::string& source, const std::string& path,
                     run_mode mode) {
  JSContext* ctx = realm->ctx;
  const bool module = meta.has(flag_module);
  std::string text = mode == run_mode::strict ? "\"use strict\";\n" + source : source;
  int flags = (module ? JS_EVAL_TYPE_MODULE : JS_EVAL_TYPE_GLOBAL) | JS_EVAL_FLAG_COMPILE_ONLY;

  // an expected error of the right type at the right phase passes
  auto thrown = [&](const char* phase, bool later_phase_ok) {
    JSValue exc = JS_GetException(ctx);
    std::string type = error_type_name(ctx, exc);
    std::string what = first_line(dvjs_run::describe_exception(ctx, exc));
    JS_FreeValue(ctx, exc);
    if (meta.is_negative() && type == meta.negative_type &&
        (meta.negative_phase == phase || (later_phase_ok && meta.negative_phase == "resolution")))
      return make(mode, outcome::pass, std::string());
    if (meta.is_negative())
      return make(
          mode, outcome::fail,
          "expected " + meta.negative_type + " at " + meta.negative_phase + ", got " + phase + " error: " + what);
    return make(mode, outcome::fail, std::string(phase) + " error: " + what);
  };

  dependency_failed = false;
  JSValue fn = JS_Eval(ctx, text.c_str(), text.size(), path.c_str(), flags);
  // the requested modules load while a module compiles
  if (JS_IsException(fn)) return thrown(dependency_failed ? "resolution" : "parse", false);
  if (meta.negative_phase == "parse") {
    JS_FreeValue(ctx, fn);
    return make(mode, outcome::fail, "expected " + meta.negative_type + " at parse, the test compiled");
  }
  // a module's linking and evaluation cannot be told apart from here, so a
  // module error at either phase counts for a resolution test
  JSValue ret = JS_EvalFunction(ctx, fn);
  if (JS_IsException(ret)) return thrown("runtime", module);
  JS_FreeValue(ctx, ret);

  std::string job_error;
  if (dvjs_run::drain_jobs(realm->rt, &job_error) < 0)
    return make(mode, outcome::fail, "uncaught in a job: " + first_line(job_error));
  if (meta.is_negative())
    return make(mode, outcome::fail,
                "expected " + meta.negative_type + " at " + meta.negative_phase + ", nothing was thrown");
  if (meta.has(flag_async)) {
    const std::string& out = realm->output;
    size_t fail = out.find("Test262:AsyncTestFailure:");
    if (fail != std::string::npos) return make(mode, outcome::fail, first_line(out.substr(fail)));
    if (out.find("Test262:AsyncTestComplete") == std::string::npos)
      return make(mode, outcome::fail, "the async test did not signal completion");
  }
  return make(mode, outcome::pass, std::string());
}

}  // namespace t262
