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
// Appends the whole file, read in 65,536-byte steps with blocking libuv
// calls; 0, the libuv code of a failed open or read, or UV_ENOMEM when the
// buffer could not grow.
int sys_read_whole_file(sys_buffer* b, const char* path);

// --- groups ---------------------------------------------------------------------------------
// The "fs" object (and the File, Dir and WatchFS classes it uses).
JSValue sys_fs_object(JSContext* ctx);
// The "dns" object.
JSValue sys_dns_object(JSContext* ctx);
// The system names, in export order, and their values.
extern const JSCFunctionListEntry sys_system_exports[];
extern const int sys_system_export_count;

// Queries of the host's value conversion: whether a value is a File, and
// its path (new reference), or the number 0 when it is not a File.
bool fs_is_file(JSContext* ctx, JSValueConst v);
JSValue fs_file_path(JSContext* ctx, JSValueConst v);

} // namespace dvjs
