// The "@sys" module: the operating system's input and output for scripts,
// over libuv. This header is the frame its groups share: module creation by
// the runtime feature mask, error objects and the error numbers scripts see,
// the promise record behind every asynchronous call, address conversion,
// path arguments and the whole-file reader.
//
// Calling convention of every asynchronous "@sys" call: arguments are
// converted first (a failure throws and starts nothing); the libuv operation
// starts on the calling thread's dispatcher loop; a start failure throws the
// error object at once; otherwise the call answers a promise that the
// completion settles on the same thread with exactly one value - the result,
// or the error object for a negative libuv result. Blocking forms ("$name",
// "nameSync") make the same call without a callback and throw the error.
//
// Error numbers: libuv answers this platform's codes; scripts see the
// engine's published numbers (UV_ENOENT is -4058, UV_EOF -4095, ...), mapped
// by name both ways. Messages are libuv's texts.
//
// Everything here runs on the thread that owns the script runtime, except
// `sys_read_whole_file`, which touches no script value.
#pragma once

#include <cstddef>
#include <cstdint>

#include <uv.h>

#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

// --- module -----------------------------------------------------------------------------------
// Creates the native module `name` in the context: "Error" always, then the
// groups the runtime feature mask allows ("dns" for bit 2, "fs" for bit 1,
// the system names for bit 8), in that order. In a context whose document
// is not trusted (html_trust.h) the module still resolves, but importing it
// fails with a TypeError. Null when the engine could not make the module.
JSModuleDef* sys_module_create(JSContext* ctx, const char* name);
// The same under the name "@sys", for the context's construction.
void register_sys_module(JSContext* ctx);

// The loop every "@sys" operation starts on: the calling thread's
// dispatcher's.
uv_loop_t* sys_loop();

// --- errors ---------------------------------------------------------------------------------
// The number scripts see for a libuv code, and back; codes outside the
// table pass unchanged.
int sys_errno_to_script(int uv_code);
int sys_errno_from_script(int script_code);
// An Error object with "message" (libuv's text) and "errno" (the script
// number), both non-enumerable; the exception marker when it cannot be made.
JSValue sys_new_error(JSContext* ctx, int uv_code);
// Throws that object (null when it could not be made); the exception marker.
JSValue sys_throw_errno(JSContext* ctx, int uv_code);
// The refusal of an argument that has no message of its own: a TypeError
// naming the argument.
JSValue sys_bad_argument(JSContext* ctx, const char* what);
// The "Error" export: the constructor with "strerror" and the constants.
JSValue sys_error_constructor(JSContext* ctx);

// An internal consistency check: reported through the engine's assertion
// hook; the call then fails with an InternalError instead of going on.
#define SYS_CHECK(ctx, cond) \
  (TOOL_ASSERT(cond) ? true : (JS_ThrowInternalError((ctx), "internal check failed: %s", #cond), false))

// --- promise record -------------------------------------------------------------------------
// Pending exactly when `promise` is not undefined; while pending it owns the
// two functions and one reference to the promise.
struct sys_promise {
  JSValue promise = JS_UNDEFINED;
  JSValue resolve = JS_UNDEFINED;
  JSValue reject = JS_UNDEFINED;
};
void sys_promise_clear(sys_promise* p);
// A new promise capability kept in the record; the promise for the caller,
// or the exception marker with the record unchanged.
JSValue sys_promise_init(JSContext* ctx, sys_promise* p);
bool sys_promise_is_pending(const sys_promise* p);
// Calls reject or resolve with the arguments (taken over), then releases
// everything the record holds; the record is not cleared.
void sys_promise_settle(JSContext* ctx, sys_promise* p, bool is_reject, int argc, JSValue* argv);
// Settles with one value (taken over) and clears the record.
void sys_promise_settle1(JSContext* ctx, sys_promise* p, bool is_reject, JSValue value);
// Releases the values without settling.
void sys_promise_free(JSContext* ctx, sys_promise* p);
void sys_promise_free_rt(JSRuntime* rt, sys_promise* p);
void sys_promise_mark(JSRuntime* rt, const sys_promise* p, JS_MarkFunc* mark_func);
// A promise already resolved with the arguments (taken over).
JSValue sys_new_settled_promise(JSContext* ctx, int argc, JSValue* argv);

// --- values ---------------------------------------------------------------------------------
// An ArrayBuffer that takes over `block` (from js_malloc) without a copy.
JSValue sys_new_array_buffer(JSContext* ctx, uint8_t* block, size_t length);
// {family, ip, port[, flowinfo, scopeId]}; undefined for other families.
// Families are reported as 2 (IPv4) and 23 (IPv6).
JSValue sys_addr_to_object(JSContext* ctx, const struct sockaddr* sa);
// Reads "ip" and "port"; 0, or -1 with an exception pending (the error for
// UV_EAFNOSUPPORT when "ip" is no numeric address).
int sys_object_to_addr(JSContext* ctx, JSValueConst obj, struct sockaddr_storage* out);
// The address families scripts see.
enum : int { sys_af_inet = 2, sys_af_inet6 = 23, sys_af_unspec = 0 };
int sys_family_to_script(int family);
int sys_family_from_script(int family);

// --- handle records -------------------------------------------------------------------------
// The head of every record behind a script object that owns a libuv handle
// (Process, TCP, TTY, Pipe, UDP). The record is allocated zero-filled from
// the C heap with its handle inside it; the handle's data points at this
// head, which is the record's first member, so freeing the head frees the
// record. It is freed exactly once, by whichever comes last: the handle's
// close callback or the object's finalizer.
struct sys_handle_record {
  JSContext* ctx;
  bool closed;     // the close callback has run
  bool finalized;  // the script object is gone
  uv_handle_t* handle;
  // The object itself while a read, accept, receive or wait is pending: a
  // root the collector does not see, so that an object only the waiting
  // script refers to stays until its operation settles.
  JSValue self;
  // Releases the pending operations' promises without settling them; set
  // by the record's class, for a context that closes.
  void (*let_go_pending)(sys_handle_record* r);
  // The ring of records that hold their object (self defined).
  sys_handle_record* next_held;
  sys_handle_record* prev_held;
};
// A zero-filled record of `size` bytes for the context, its head pointing
// at `handle` (inside the record, not yet initialised); null when the heap
// is exhausted.
sys_handle_record* sys_handle_alloc(JSContext* ctx, size_t size, size_t handle_offset);
template <class Record, class Handle> Record* sys_handle_new(JSContext* ctx, Handle Record::*member) {
  Record* probe = nullptr;
  const size_t offset = reinterpret_cast<const char*>(&(probe->*member)) - reinterpret_cast<const char*>(probe);
  return reinterpret_cast<Record*>(sys_handle_alloc(ctx, sizeof(Record), offset));
}
// Links an initialised handle back to its record.
void sys_handle_attach(sys_handle_record* r);
// Holds the object while an operation is pending (once), and lets it go;
// the record may be gone after the release, which comes last.
void sys_handle_hold(sys_handle_record* r, JSValueConst obj);
void sys_handle_let_go(sys_handle_record* r);
// A context that closes lets go of every object its records hold and of
// their pending promises: such roots would keep the context alive for ever.
void sys_let_go_of_context(JSContext* ctx);
// Closes the handle unless it is already closing; the close callback marks
// the record closed and frees it when the object is finalized.
void sys_handle_close(sys_handle_record* r);
// The finalizer's part, after it released the record's script values: the
// record goes now when its handle is closed, else when the close ends.
void sys_handle_finalize(sys_handle_record* r);
// The handle may still be used: not closed and not closing.
bool sys_handle_usable(const sys_handle_record* r);
// The record behind `this` of a class, throwing the engine's TypeError for
// a wrong object and the error for UV_EBADF when the handle is closing.
sys_handle_record* sys_handle_of(JSContext* ctx, JSValueConst this_val, JSClassID id);

// Takes the process-wide class id once and registers the class definition
// with a prototype holding `tab` in the context's runtime (again in every
// context). Failures are ignored: the class's objects then fail to be made.
void sys_register_class(JSContext* ctx, JSClassID* id, const JSClassDef* def, const JSCFunctionListEntry* tab, int n);

// The constructor `name` (length 1, refused without new) of a registered
// class: its "prototype" is the class prototype, `statics` its own
// properties.
JSValue sys_class_constructor(JSContext* ctx, JSCFunction* ctor, const char* name, JSClassID id,
                              const JSCFunctionListEntry* statics, int count);

// --- data arguments --------------------------------------------------------------------------
// The bytes a write sends: a string's UTF-8, an ArrayBuffer's bytes (when
// allowed) or the bytes a typed array views; anything else fails with the
// engine's TypeError. The bytes stay valid while the object lives.
struct sys_bytes {
  explicit sys_bytes(JSContext* c) : ctx(c) {}
  ~sys_bytes();
  sys_bytes(const sys_bytes&) = delete;
  sys_bytes& operator=(const sys_bytes&) = delete;
  // False with an exception pending.
  bool convert(JSValueConst v, bool array_buffers);
  JSContext* ctx;
  const char* text = nullptr;
  JSValue buffer = JS_UNDEFINED;
  const uint8_t* bytes = nullptr;
  size_t length = 0;
};

// --- paths ----------------------------------------------------------------------------------
enum : size_t { sys_path_capacity = 4096 };
// A path argument: a string, "file://" and "home://" URLs turned into
// paths, as UTF-8 with its zero in `out`. 0; -1 when the value is not a
// string (nothing pending); UV_ENAMETOOLONG when the path and its zero do
// not fit, so a cut path never reaches the file system.
int script_path_from_value(JSContext* ctx, JSValueConst v, char* out, size_t capacity);
// The same for argument `index`, throwing on failure: a TypeError naming
// `what` for a missing or non-string value, the error for UV_ENAMETOOLONG.
bool sys_path_arg(JSContext* ctx, int argc, JSValueConst* argv, int index, char* out, const char* what);

// --- whole files ----------------------------------------------------------------------------
// A growable byte block from the C allocator (usable on any thread).
struct sys_buffer {
  uint8_t* data = nullptr;
  size_t size = 0;
  size_t capacity = 0;
};
// 0, or -1 when growing failed.
int sys_buffer_put(sys_buffer* b, const uint8_t* bytes, size_t count);
void sys_buffer_free(sys_buffer* b);
// The most a whole-file read takes: the largest ArrayBuffer a script can
// hold.
inline constexpr size_t sys_read_limit = 0x7FFFFFFF;
// Appends the whole file, read in 65,536-byte steps with blocking libuv
// calls; 0, the libuv code of a failed open or read, UV_ENOMEM when the
// buffer could not grow, or UV_EFBIG once the file holds more than `limit`
// bytes (an endless source such as /dev/zero or a FIFO stops there).
int sys_read_whole_file(sys_buffer* b, const char* path, size_t limit = sys_read_limit);

// --- groups ---------------------------------------------------------------------------------
// The "fs" object (and the File, Dir and WatchFS classes it uses).
JSValue sys_fs_object(JSContext* ctx);
// The "dns" object.
JSValue sys_dns_object(JSContext* ctx);
// The "TCP", "TTY", "Pipe" and "UDP" constructors (their classes are
// registered by the first).
JSValue sys_tcp_constructor(JSContext* ctx);
JSValue sys_tty_constructor(JSContext* ctx);
JSValue sys_pipe_constructor(JSContext* ctx);
JSValue sys_udp_constructor(JSContext* ctx);
// The "spawn" function (and the Process class).
JSValue sys_spawn_function(JSContext* ctx);
// A new Pipe object, or the exception marker; the stream handle inside a
// Pipe object, or null for any other value.
JSValue stream_new_pipe(JSContext* ctx);
uv_stream_t* stream_pipe_handle(JSContext* ctx, JSValueConst v);
// Registers the TCP, TTY and Pipe classes in the context's runtime.
void stream_register_classes(JSContext* ctx);
// The system names, in export order, and their values.
extern const JSCFunctionListEntry sys_system_exports[];
extern const int sys_system_export_count;

// Queries of the host's value conversion: whether a value is a File, and
// its path (new reference), or the number 0 when it is not a File.
bool fs_is_file(JSContext* ctx, JSValueConst v);
JSValue fs_file_path(JSContext* ctx, JSValueConst v);

}  // namespace dvjs
