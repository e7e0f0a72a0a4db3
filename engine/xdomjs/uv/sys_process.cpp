// Child processes of "@sys": "spawn" starts a program with an argument
// vector (no shell is involved unless the script runs one) and answers a
// Process object that waits for the exit, sends signals and holds the Pipe
// objects of the child's standard streams.
//
// A pending "wait" holds its promise and its object as roots, unseen by the
// collector, so that a process only the waiting script refers to is not
// collected before its exit arrives. The exit callback stores the status, settles the waiting promise and
// closes the handle. A Process whose object goes while its child runs has
// its handle closed without killing the child; libuv no longer reaps a
// child whose handle is closed, so a detached thread waits for it and no
// zombie stays behind.
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/tool/tl_assert.h"
#include "engine/xdomjs/uv/sys_module.h"

namespace dvjs {

namespace {

JSClassID process_class_id;

struct process_record {
  sys_handle_record head;
  uv_process_t process;
  JSValue streams[3];  // undefined, or the Pipe of stdin, stdout, stderr
  bool exited;
  int64_t exit_status;
  int32_t term_signal;
  sys_promise wait;
};

void free_streams(JSRuntime* rt, process_record* p) {
  for (JSValue& v : p->streams) {
    JS_FreeValueRT(rt, v);
    v = JS_UNDEFINED;
  }
}

void* reap_child(void* arg) {
  const pid_t pid = pid_t(reinterpret_cast<intptr_t>(arg));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return nullptr;
}

// Waits for a child that libuv will not reap, on a thread of its own.
void reap_later(pid_t pid) {
  pthread_t thread;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (pthread_create(&thread, &attr, reap_child, reinterpret_cast<void*>(intptr_t(pid))) != 0) {
    // no thread: take it now if it has already ended
    int status = 0;
    waitpid(pid, &status, WNOHANG);
  }
  pthread_attr_destroy(&attr);
}

void process_finalizer(JSRuntime* rt, JSValue v) {
  process_record* p = static_cast<process_record*>(JS_GetOpaque(v, process_class_id));
  if (!p) return;
  sys_promise_free_rt(rt, &p->wait);
  sys_promise_clear(&p->wait);
  free_streams(rt, p);
  if (!p->exited && sys_handle_usable(&p->head)) reap_later(p->process.pid);
  sys_handle_finalize(&p->head);
}

void process_mark(JSRuntime* rt, JSValueConst v, JS_MarkFunc* mark_func) {
  process_record* p = static_cast<process_record*>(JS_GetOpaque(v, process_class_id));
  if (!p) return;
  for (JSValue s : p->streams) JS_MarkValue(rt, s, mark_func);
}

void process_let_go_pending(sys_handle_record* r) {
  process_record* p = reinterpret_cast<process_record*>(r);
  sys_promise_free(r->ctx, &p->wait);
  sys_promise_clear(&p->wait);
}

JSValue exit_object(JSContext* ctx, const process_record* p) {
  JSValue o = JS_NewObjectProto(ctx, JS_NULL);
  if (JS_IsException(o)) return o;
  const int32_t status = int32_t(uint32_t(uint64_t(p->exit_status)));
  JS_DefinePropertyValueStr(ctx, o, "exit_status", JS_NewInt32(ctx, status), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, o, "term_signal", JS_NewInt32(ctx, p->term_signal), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, o, "exitCode", JS_NewInt32(ctx, status), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, o, "terminationSignal", JS_NewInt32(ctx, p->term_signal), JS_PROP_C_W_E);
  return o;
}

void process_exited(uv_process_t* handle, int64_t exit_status, int term_signal) {
  process_record* p = static_cast<process_record*>(handle->data);
  if (!TOOL_ASSERT(p != nullptr)) return;
  p->exited = true;
  p->exit_status = exit_status;
  p->term_signal = term_signal;
  if (!p->head.finalized && sys_promise_is_pending(&p->wait)) {
    JSContext* ctx = p->head.ctx;
    JSValue o = exit_object(ctx, p);
    if (JS_IsException(o))
      sys_promise_settle1(ctx, &p->wait, true, JS_GetException(ctx));
    else
      sys_promise_settle1(ctx, &p->wait, false, o);
  }
  sys_handle_close(&p->head);
  sys_handle_let_go(&p->head);
}

process_record* process_of(JSContext* ctx, JSValueConst this_val) {
  process_record* p = static_cast<process_record*>(JS_GetOpaque2(ctx, this_val, process_class_id));
  return p;
}

JSValue process_kill(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  process_record* p = process_of(ctx, this_val);
  if (!p) return JS_EXCEPTION;
  int32_t signal = 15;
  if (argc > 0 && !JS_IsUndefined(argv[0]) && JS_ToInt32(ctx, &signal, argv[0]) < 0) return JS_EXCEPTION;
  // once reaped, the number may already belong to another process
  if (p->exited || !sys_handle_usable(&p->head)) return sys_throw_errno(ctx, UV_ESRCH);
  const int r = uv_process_kill(&p->process, signal);
  if (r < 0) return sys_throw_errno(ctx, r);
  return JS_UNDEFINED;
}

JSValue process_wait(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  process_record* p = process_of(ctx, this_val);
  if (!p) return JS_EXCEPTION;
  if (p->exited) {
    JSValue o = exit_object(ctx, p);
    if (JS_IsException(o)) return o;
    return sys_new_settled_promise(ctx, 1, &o);
  }
  if (!sys_handle_usable(&p->head)) return JS_UNDEFINED;
  // a second wait before the exit shares the first one's promise
  if (sys_promise_is_pending(&p->wait)) return JS_DupValue(ctx, p->wait.promise);
  JSValue promise = sys_promise_init(ctx, &p->wait);
  if (!JS_IsException(promise)) sys_handle_hold(&p->head, this_val);
  return promise;
}

JSValue process_pid(JSContext* ctx, JSValueConst this_val) {
  process_record* p = process_of(ctx, this_val);
  if (!p) return JS_EXCEPTION;
  return JS_NewInt32(ctx, uv_process_get_pid(&p->process));
}

JSValue process_stream(JSContext* ctx, JSValueConst this_val, int magic) {
  process_record* p = process_of(ctx, this_val);
  if (!p) return JS_EXCEPTION;
  return JS_DupValue(ctx, p->streams[magic]);
}

const JSCFunctionListEntry process_proto[] = {
    JS_CFUNC_DEF("kill", 1, process_kill),
    JS_CFUNC_DEF("wait", 0, process_wait),
    JS_CGETSET_DEF("pid", process_pid, nullptr),
    JS_CGETSET_MAGIC_DEF("stdin", process_stream, nullptr, 0),
    JS_CGETSET_MAGIC_DEF("stdout", process_stream, nullptr, 1),
    JS_CGETSET_MAGIC_DEF("stderr", process_stream, nullptr, 2),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Process", JS_PROP_CONFIGURABLE),
};

const JSClassDef process_class = {"Process", process_finalizer, process_mark, nullptr, nullptr};

// A zero-ended list of texts copied from script values, freed with it.
struct text_list {
  explicit text_list(JSContext* c) : ctx(c) {}
  ~text_list() {
    if (!items) return;
    for (uint32_t i = 0; i < count; ++i) js_free(ctx, items[i]);
    js_free(ctx, items);
  }
  text_list(const text_list&) = delete;
  text_list& operator=(const text_list&) = delete;
  bool reserve(uint64_t n) {
    if (n >= UINT32_MAX / sizeof(char*)) {
      JS_ThrowRangeError(ctx, "too many arguments");
      return false;
    }
    items = static_cast<char**>(js_mallocz(ctx, sizeof(char*) * size_t(n + 1)));
    return items != nullptr;
  }
  // Appends the value's text, or name=value with a name.
  bool add(JSValueConst v, const char* name = nullptr) {
    size_t length = 0;
    const char* text = JS_ToCStringLen(ctx, &length, v);
    if (!text) return false;
    const size_t prefix = name ? strlen(name) + 1 : 0;
    char* copy = static_cast<char*>(js_malloc(ctx, prefix + length + 1));
    if (copy) {
      if (name) {
        memcpy(copy, name, prefix - 1);
        copy[prefix - 1] = '=';
      }
      memcpy(copy + prefix, text, length + 1);
      items[count++] = copy;
    }
    JS_FreeCString(ctx, text);
    return copy != nullptr;
  }
  JSContext* ctx;
  char** items = nullptr;
  uint32_t count = 0;
};

bool read_arguments(JSContext* ctx, JSValueConst command, text_list& args) {
  if (JS_IsString(command)) return args.reserve(1) && args.add(command);
  if (!JS_IsArray(ctx, command)) {
    JS_ThrowTypeError(ctx, "only string and array are allowed");
    return false;
  }
  JSValue lv = JS_GetPropertyStr(ctx, command, "length");
  uint64_t n = 0;
  const bool bad = JS_IsException(lv) || JS_ToIndex(ctx, &n, lv) < 0;
  JS_FreeValue(ctx, lv);
  if (bad || !args.reserve(n)) return false;
  for (uint64_t i = 0; i < n; ++i) {
    JSValue v = JS_GetPropertyUint32(ctx, command, uint32_t(i));
    const bool ok = !JS_IsException(v) && args.add(v);
    JS_FreeValue(ctx, v);
    if (!ok) return false;
  }
  return true;
}

bool read_environment(JSContext* ctx, JSValueConst env, text_list& out) {
  JSPropertyEnum* names = nullptr;
  uint32_t n = 0;
  if (JS_GetOwnPropertyNames(ctx, &names, &n, env, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) return false;
  bool ok = out.reserve(n);
  for (uint32_t i = 0; ok && i < n; ++i) {
    const char* name = JS_AtomToCString(ctx, names[i].atom);
    JSValue v = name ? JS_GetProperty(ctx, env, names[i].atom) : JS_EXCEPTION;
    ok = name && !JS_IsException(v) && out.add(v, name);
    JS_FreeValue(ctx, v);
    if (name) JS_FreeCString(ctx, name);
  }
  JS_FreePropertyEnum(ctx, names, n);
  return ok;
}

// The option `name`, or undefined; false with an exception pending.
bool option(JSContext* ctx, JSValueConst options, const char* name, JSValue& out) {
  out = JS_GetPropertyStr(ctx, options, name);
  return !JS_IsException(out);
}

// One standard stream's option: "inherit" keeps the parent's descriptor,
// "ignore" gives the child none, "pipe" makes a Pipe for the parent's end.
bool read_stdio(JSContext* ctx, JSValueConst options, int index, uv_stdio_container_t& io, JSValue& pipe) {
  static const char* const names[] = {"stdin", "stdout", "stderr"};
  JSValue v;
  if (!option(ctx, options, names[index], v)) return false;
  if (JS_IsUndefined(v)) return true;
  const char* text = JS_ToCString(ctx, v);
  JS_FreeValue(ctx, v);
  if (!text) return false;
  bool ok = true;
  if (strcmp(text, "ignore") == 0) {
    io.flags = UV_IGNORE;
  } else if (strcmp(text, "pipe") == 0) {
    pipe = stream_new_pipe(ctx);
    ok = !JS_IsException(pipe);
    if (ok) {
      io.flags = uv_stdio_flags(UV_CREATE_PIPE | (index == 0 ? UV_READABLE_PIPE : UV_WRITABLE_PIPE));
      io.data.stream = stream_pipe_handle(ctx, pipe);
    } else {
      pipe = JS_UNDEFINED;
    }
  }
  JS_FreeCString(ctx, text);
  return ok;
}

// Reads the options into `o`; false with an exception pending.
bool read_options(JSContext* ctx, JSValueConst options, process_record* p, uv_process_options_t& o, text_list& env,
                  char*& cwd) {
  JSValue v;
  if (!option(ctx, options, "env", v)) return false;
  if (JS_IsObject(v)) {
    const bool ok = read_environment(ctx, v, env);
    JS_FreeValue(ctx, v);
    if (!ok) return false;
    o.env = env.items;
  } else {
    JS_FreeValue(ctx, v);
  }
  if (!option(ctx, options, "cwd", v)) return false;
  if (!JS_IsUndefined(v)) {
    const char* text = JS_ToCString(ctx, v);
    JS_FreeValue(ctx, v);
    if (!text) return false;
    cwd = js_strdup(ctx, text);
    JS_FreeCString(ctx, text);
    if (!cwd) return false;
    o.cwd = cwd;
  }
  for (const char* name : {"uid", "gid"}) {
    if (!option(ctx, options, name, v)) return false;
    if (JS_IsUndefined(v)) continue;
    int32_t id = 0;
    const int bad = JS_ToInt32(ctx, &id, v);
    JS_FreeValue(ctx, v);
    if (bad < 0) return false;
    // the engine runs children as the user it runs as
    sys_throw_errno(ctx, UV_ENOTSUP);
    return false;
  }
  for (int i = 0; i < 3; ++i)
    if (!read_stdio(ctx, options, i, o.stdio[i], p->streams[i])) return false;
  return true;
}

JSValue sys_spawn(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  JSValue obj = JS_NewObjectClass(ctx, int(process_class_id));
  if (JS_IsException(obj)) return obj;
  process_record* p = sys_handle_new(ctx, &process_record::process);
  if (!p) {
    JS_FreeValue(ctx, obj);
    return JS_ThrowOutOfMemory(ctx);
  }
  for (JSValue& s : p->streams) s = JS_UNDEFINED;
  sys_promise_clear(&p->wait);
  p->head.let_go_pending = process_let_go_pending;
  JSRuntime* rt = JS_GetRuntime(ctx);
  auto stop = [&] {
    free_streams(rt, p);
    free(p);
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  };

  uv_stdio_container_t stdio[3];
  for (int i = 0; i < 3; ++i) {
    stdio[i].flags = UV_INHERIT_FD;
    stdio[i].data.fd = i;
  }
  uv_process_options_t o = {};
  o.stdio = stdio;
  o.stdio_count = 3;
  text_list args(ctx), env(ctx);
  char* cwd = nullptr;
  struct cwd_guard {
    JSContext* ctx;
    char*& text;
    ~cwd_guard() { js_free(ctx, text); }
  } free_cwd{ctx, cwd};
  if (!read_arguments(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, args)) return stop();
  o.args = args.items;
  o.file = args.count > 0 ? args.items[0] : "";
  if (argc > 1 && !JS_IsUndefined(argv[1]) && !read_options(ctx, argv[1], p, o, env, cwd)) return stop();
  o.flags = UV_PROCESS_WINDOWS_HIDE;
  o.exit_cb = process_exited;

  const int r = args.count > 0 ? uv_spawn(sys_loop(), &p->process, &o) : UV_EINVAL;
  if (r < 0) {
    free_streams(rt, p);
    JS_FreeValue(ctx, obj);
    if (args.count > 0) {
      // libuv initialised the handle: it is closed before the record goes
      sys_handle_attach(&p->head);
      sys_handle_finalize(&p->head);
    } else {
      free(p);
    }
    return sys_throw_errno(ctx, r);
  }
  sys_handle_attach(&p->head);
  JS_SetOpaque(obj, p);
  return obj;
}

}  // namespace

JSValue sys_spawn_function(JSContext* ctx) {
  // the pipes of the standard streams are Pipe objects
  stream_register_classes(ctx);
  sys_register_class(ctx, &process_class_id, &process_class, process_proto,
                     int(sizeof process_proto / sizeof process_proto[0]));
  return JS_NewCFunction(ctx, sys_spawn, "spawn", 2);
}

}  // namespace dvjs
