// The script runner's engine side.
#include "tools/dvjs_run/dvjs_run_lib.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "engine/jsengine/compiler/js_eval.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_exotic.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_module.h"

namespace dvjs_run {

// An empty result stands both for an empty string and for a value whose conversion threw. In the
// second case the exception stays pending; describe_exception drops it before it returns.
static std::string to_text(JSContext* ctx, JSValueConst v) {
  size_t len;
  const char* s = JS_ToCStringLen(ctx, &len, v);
  if (!s) return std::string();
  std::string r(s, len);
  JS_FreeCString(ctx, s);
  return r;
}

// The whole line is built before anything is written, so an argument whose conversion throws
// leaves no partial output behind.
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
  } else if (fwrite(line.data(), 1, line.size(), stdout) != line.size() || fflush(stdout) != 0) {
    // standard output is a pipe whose reader has gone (or a full disk):
    // an Error the script can catch, as any failed write is
    const int code = errno;
    // The stream's error flag is sticky, so it is cleared here. errno was saved first because
    // later library calls may change it.
    clearerr(stdout);
    JSValue e = JS_NewError(ctx);
    if (JS_IsException(e)) return e;
    const std::string message = std::string("print: ") + strerror(code);
    JS_DefinePropertyValueStr(ctx, e, "message", JS_NewStringLen(ctx, message.data(), message.size()),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    return JS_Throw(ctx, e);
  }
  return JS_UNDEFINED;
}

static JSValue js_gc(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  JS_RunGC(JS_GetRuntime(ctx));
  return JS_UNDEFINED;
}

// JS_DefinePropertyValueStr takes over f even when it fails, so f is not freed here. The flags
// leave out enumerable, so a for-in over the global object does not list the runner's functions.
static int define_function(JSContext* ctx, const char* name, JSCFunction* fn, int length) {
  JSValue f = JS_NewCFunction(ctx, fn, name, length);
  if (JS_IsException(f)) return -1;
  return JS_DefinePropertyValueStr(ctx, ctx->global_obj, name, f, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0 ? -1 : 0;
}

// The context keeps only the pointer to out, so the string must outlive every later print call.
// The guarded steps leave alone whatever the context already holds.
int setup_context(JSContext* ctx, std::string* out) {
  JS_SetContextOpaque(ctx, out);
  // what the realm set-up of a full context provides, made here while
  // contexts do not get it yet
  if (!JS_IsObject(ctx->global_obj)) {
    ctx->global_obj = JS_NewObject(ctx);
    if (JS_IsException(ctx->global_obj)) return -1;
  }
  if (!JS_IsObject(ctx->global_var_obj)) {
    // The null prototype keeps names such as toString, which Object.prototype would supply, from
    // being found as top-level lexical bindings.
    ctx->global_var_obj = JS_NewObjectProto(ctx, JS_NULL);
    if (JS_IsException(ctx->global_var_obj)) return -1;
  }
  if (!ctx->eval_internal) JS_AddIntrinsicEval(ctx);
  if (!JS_IsObject(ctx->eval_obj)) {
    ctx->eval_obj = JS_NewCFunction(ctx, js_global_eval, "eval", 1);
    if (JS_IsException(ctx->eval_obj)) return -1;
    // The property consumes one reference, so the value is duplicated and eval_obj keeps its own.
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

// A syntax error knows the column of its place: its backtrace's first line
// "    at FILE:LINE" becomes "    at FILE:LINE:COLUMN".
static std::string with_column(JSContext* ctx, JSValueConst exc, const std::string& stack) {
  JSValue column = JS_GetPropertyStr(ctx, exc, "columnNumber");
  JSValue line = JS_GetProperty(ctx, exc, JS_ATOM_lineNumber);
  JSValue file = JS_GetProperty(ctx, exc, JS_ATOM_fileName);
  std::string r = stack;
  if (JS_VALUE_GET_TAG(column) == JS_TAG_INT && JS_VALUE_GET_TAG(line) == JS_TAG_INT && JS_IsString(file)) {
    std::string place = "    at ";
    place += to_text(ctx, file);
    place += ':';
    place += std::to_string(JS_VALUE_GET_INT(line));
    // The line feed must follow the place directly: otherwise "a.js:3" would also match a frame at
    // "a.js:31". The size test comes first so that the index stays inside the stack.
    if (stack.size() > place.size() && stack.compare(0, place.size(), place) == 0 && stack[place.size()] == '\n') {
      r = place;
      r += ':';
      r += std::to_string(JS_VALUE_GET_INT(column));
      r.append(stack, place.size(), std::string::npos);
    }
  }
  JS_FreeValue(ctx, column);
  JS_FreeValue(ctx, line);
  JS_FreeValue(ctx, file);
  return r;
}

// exc is only borrowed: the caller still frees it. Reading properties and converting values can
// run script code and throw again, so the pending exception must already have been taken with
// JS_GetException, or the last step here would discard it.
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
      if (!s.empty()) {
        r += '\n';
        r += with_column(ctx, exc, s);
      }
    }
    JS_FreeValue(ctx, stack);
  } else {
    size_t len;
    // The conversion throws for a symbol, or for an object whose toString throws; the fixed text
    // stands in for such values.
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

// Jobs that the script queues are not run here; drain_jobs does that. *value is left untouched
// when the script throws.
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
    // This may call the script's own toString. A throw from it affects only the shown value: the
    // script itself has finished, so the result is still 0.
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

int run_module_text(JSContext* ctx, const std::string& text, const char* filename, std::string* error) {
  JSValue m =
      JS_EvalWithLine(ctx, text.c_str(), text.size(), filename, JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY, 1);
  // Compiling and running are separate steps. JS_EvalFunction consumes m, so only ret is left to
  // free, and a failed compile passes its exception on through the same path.
  JSValue ret = JS_IsException(m) ? m : JS_EvalFunction(ctx, m);
  if (JS_IsException(ret)) {
    JSValue exc = JS_GetException(ctx);
    if (error) *error = describe_exception(ctx, exc);
    JS_FreeValue(ctx, exc);
    return -1;
  }
  JS_FreeValue(ctx, ret);
  return 0;
}

// The folder of a module name and a requested name give the module's path;
// "." and ".." elements of the request are applied to the folder.
static char* normalize_file_module(JSContext* ctx, const char* base, const char* name, void*) {
  // For example, "../b/x.mjs" requested from "tests/a/main.mjs" is joined to "tests/a/../b/x.mjs"
  // and collapses to "./tests/b/x.mjs". Different spellings of one path thus give one module name.
  // The result comes from the context's allocator, and the engine frees it.
  std::string n = name;
  if (n.empty() || (n[0] != '.' && n[0] != '/')) return js_strdup(ctx, name);  // a bare name stays bare
  std::string path;
  if (n[0] != '/') {
    std::string b = base;
    size_t slash = b.rfind('/');
    path = slash == std::string::npos ? std::string(".") : b.substr(0, slash);
    path += "/";
  }
  path += n;
  // collapse "." and ".." elements
  std::vector<std::string> parts;
  bool absolute = path[0] == '/';
  size_t i = 0;
  // The bound includes path.size() so that the last element, which has no slash after it, is
  // handled too; the step to j + 1 then ends the loop.
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string e = path.substr(i, j - i);
    if (e == "..") {
      // A ".." cancels the element before it unless that is itself a kept "..". With nothing to
      // cancel, a relative path keeps it ("../y.mjs"), while an absolute path drops it, since the
      // root has no parent.
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        parts.push_back(e);
    } else if (!e.empty() && e != ".") {
      parts.push_back(e);
    }
    i = j + 1;
  }
  // load_file_module accepts only names beginning with "/", "./" or "../", so a relative result
  // gets "./" unless it already begins with "..".
  std::string r = absolute ? "/" : (parts.empty() || parts[0] != ".." ? "./" : "");
  for (size_t k = 0; k < parts.size(); k++) r += (k ? "/" : "") + parts[k];
  return js_strdup(ctx, r.c_str());
}

// Reads a module's text: only a regular file (a directory or a device such
// as /dev/zero is no module) and at most max_module_bytes of it.
static bool read_module_file(JSContext* ctx, const char* name, std::string& text) {
  // The type check uses the open descriptor, so it applies to the very file that is read. Each
  // exit closes the descriptor, and each false return leaves an exception pending.
  const int fd = open(name, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) close(fd);
    JS_ThrowReferenceError(ctx, "could not load module '%s'", name);
    return false;
  }
  // read straight into the text: the loader runs deep in the engine's
  // recursion and keeps no large buffer on the stack
  const size_t chunk = 65536;
  size_t used = 0;
  for (;;) {
    // The test is made before the next read, so a file of exactly max_module_bytes passes: its
    // next read returns 0. One byte more makes used exceed the limit. The text never grows past
    // the limit by more than one chunk.
    if (used > max_module_bytes) {
      close(fd);
      JS_ThrowRangeError(ctx, "module '%s' is too large", name);
      return false;
    }
    text.resize(used + chunk);
    const ssize_t n = read(fd, &text[used], chunk);
    // A signal interrupted the read before any data came; used is unchanged, so the same place is
    // read again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      text.resize(used);
      if (n == 0) return true;
      JS_ThrowReferenceError(ctx, "could not load module '%s'", name);
      return false;
    }
    used += size_t(n);
  }
}

// The module is compiled but not run here. A null return always comes with a pending exception,
// from this check, the reading or the compiler.
static JSModuleDef* load_file_module(JSContext* ctx, const char* name, void*) {
  std::string n = name;
  bool is_path = !n.empty() && (n[0] == '/' || n.compare(0, 2, "./") == 0 || n.compare(0, 3, "../") == 0);
  if (!is_path) {
    JS_ThrowReferenceError(ctx, "could not load module '%s'", name);
    return nullptr;
  }
  std::string text;
  if (!read_module_file(ctx, name, text)) return nullptr;
  JSValue m = JS_EvalWithLine(ctx, text.c_str(), text.size(), name, JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY, 1);
  if (JS_IsException(m)) return nullptr;
  // the context's module list keeps the record
  JSModuleDef* def = static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(m));
  JS_FreeValue(ctx, m);
  return def;
}

// The size is that of the calling thread's stack, so this belongs on the thread that will run the
// scripts. If the attributes cannot be read, the engine's budget stays as it was.
void use_thread_stack(JSRuntime* rt) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  size_t size = 0;
  if (pthread_attr_getstacksize(&attr, &size) == 0 && size > 0) {
    // The engine measures its limit downwards from the recorded stack top, so the top is taken on
    // this thread as well as the size.
    JS_UpdateStackTop(rt);
    JS_SetMaxStackSize(rt, size);
  }
  pthread_attr_destroy(&attr);
}

void use_file_modules(JSRuntime* rt) { JS_SetModuleLoaderFunc(rt, normalize_file_module, load_file_module, nullptr); }

// Jobs queued by running jobs are run too, so a job that keeps queuing another keeps this loop
// going. After a throw the remaining jobs stay in the queue.
int drain_jobs(JSRuntime* rt, std::string* error) {
  for (;;) {
    JSContext* ctx;
    int r = JS_ExecutePendingJob(rt, &ctx);
    if (r == 0) return 0;
    if (r < 0) {
      // The exception is fetched through ctx, which JS_ExecutePendingJob set to the context of the
      // job that failed.
      JSValue exc = JS_GetException(ctx);
      if (error) *error = describe_exception(ctx, exc);
      JS_FreeValue(ctx, exc);
      return -1;
    }
  }
}

}  // namespace dvjs_run
