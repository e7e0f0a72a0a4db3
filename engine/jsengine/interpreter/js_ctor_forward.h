// Constructors whose body only hands the construction's arguments to a
// method of the new object: `this.initialize.apply(this, arguments);` or
// `return this.initialize.apply(this, arguments);`, the constructor a
// helper that makes classes gives each of them. `new` on such a function
// runs the body without the dispatch loop (js_object.cpp,
// js_construct_script): the frame's record is made and put on the frame
// list as the loop's entry would, with its locals as they are when the
// call is made, and the call goes through the routine the loop's own
// instruction calls (js_frame_arguments_apply), so that backtraces, the
// locals seen from the frame list, apply's own frame, an overridden apply,
// the arguments object made late and every error are those of the frame.
//
// The two reads are taken only when both are remembered plain data reads
// at the body's own field instructions (no getter, proxy or other object
// that runs code on the way), with the step and the stack the frame would
// take: otherwise the frame runs, as nothing has been done yet.
//
// A recognised body is, in final code: `push_this`, the store of this into
// its local (`put_loc*`), its read back (`get_loc*`), `get_field_site`,
// `get_field2_site`, the read of this's local again, `apply_arguments` of
// another local, then `return_undef` (with or without a `drop` before it:
// the result is released either way), or `return`. The function
// declares no parameter and has at most JS_CTOR_FORWARD_MAX_LOCALS locals.
#pragma once

#include <stdint.h>

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/dvjs_engine.h"

// JSFunctionBytecode::ctor_forward before the first construction looked
#define JS_CTOR_FORWARD_UNKNOWN 0u
// ... and when the body is anything else
#define JS_CTOR_FORWARD_NONE 1u
// A recognised body whose result is dropped, and one that returns it; the
// position of `get_field_site` in bits 8 to 15, that of `apply_arguments`
// in bits 16 to 23 and this's local in bits 24 and up.
#define JS_CTOR_FORWARD_DROP 2u
#define JS_CTOR_FORWARD_RETURN 3u

// the most locals of a recognised body (this's, the arguments one and a few
// the compiler may add), held by the run in its own frame
#define JS_CTOR_FORWARD_MAX_LOCALS 6

// What the body of b is, read from its final code and kept in
// b->ctor_forward.
uint32_t js_ctor_forward_make(JSFunctionBytecode* b);

// The kind of b's body, found at the first construction once b has its
// final code (code that waits for its first run is read after that run).
static inline uint32_t ctor_forward_of(JSFunctionBytecode* b) {
  uint32_t fw = b->ctor_forward;
  if (fw == JS_CTOR_FORWARD_UNKNOWN) {
    if (b->waiting_code) return JS_CTOR_FORWARD_NONE;
    fw = js_ctor_forward_make(b);
  }
  return fw & 0xff;
}

// `new` on func_obj, a function whose body is recognised, with this_obj the
// new object: the body's answer (undefined for a dropped result, or
// JS_EXCEPTION), or JS_UNINITIALIZED when the frame must run instead
// (nothing done). flags are the call's (JS_CALL_FLAG_COPY_ARGV: argv holds
// values the caller keeps).
JSValue js_ctor_forward_run(JSContext* ctx, JSValueConst func_obj, JSValueConst this_obj, JSValueConst new_target,
                            int argc, JSValueConst* argv, int flags);
