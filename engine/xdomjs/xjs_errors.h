// The native errors of the script host. Native code reached from a
// generated wrapper throws one of the `om::error` kinds; the wrapper catches
// it and `raise` turns it into the script error the kind stands for, with
// the message taken literally (formatted through "%s"; the engine cuts it at
// 255 bytes). `om::js_error` carries the exception of a failed script call
// back unchanged.
//
// `exec_exception` is a marker, not an `om::error`: native helpers that call
// into script throw it when the call failed (the exception stays pending);
// whoever called into script catches and reports it. Wrappers do not.
#pragma once

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_error.h"
#include "engine/xdomjs/xjs_handles.h"

namespace dvjs {

struct exec_exception {};

namespace om {

// InternalError; the base of every kind.
class error : public tool::error {
 public:
  using tool::error::error;
  virtual JSValue raise(JSContext* ctx) { return JS_ThrowInternalError(ctx, "%s", what()); }
};

class type_error : public error {
 public:
  using error::error;
  JSValue raise(JSContext* ctx) override { return JS_ThrowTypeError(ctx, "%s", what()); }
};

class range_error : public error {
 public:
  using error::error;
  JSValue raise(JSContext* ctx) override { return JS_ThrowRangeError(ctx, "%s", what()); }
};

// The engine's own "out of memory" InternalError: growth past a budget.
class out_of_memory : public error {
 public:
  out_of_memory() : error("out of memory") {}
  JSValue raise(JSContext* ctx) override { return JS_ThrowOutOfMemory(ctx); }
};

// A plain Error (failed assertions of the console).
class assertion_error : public error {
 public:
  using error::error;
  // an Error of Error.prototype itself, its message cut at 255 bytes as
  // the engine's own throwers cut theirs
  JSValue raise(JSContext* ctx) override;
};

// A script call made by native code failed: the held value is the
// exception marker it answered, and the script's exception is still
// pending, so the script sees its own exception.
class js_error : public error {
 public:
  explicit js_error(hvalue v) : error(""), held(static_cast<hvalue&&>(v)) {}
  JSValue raise(JSContext*) override { return held.detach(); }
  hvalue held;
};

}  // namespace om
}  // namespace dvjs
