// Frames: the closure variable reference (attached to a running frame's slot,
// then detached with its own value), the frame record that backtraces and
// native callees read, the mode bits, and the saved frames of generators and
// async functions with the routines that make, mark, free and resume them.
#pragma once

#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

struct JSVarRef {
  JSGCObjectHeader header;  // kind JS_GC_OBJ_TYPE_VAR_REF once detached; its link
                            // chains an attached reference into its frame's list
  uint8_t is_detached;
  uint8_t is_arg;
  uint16_t var_idx;  // the slot while attached; free for the collector's use once detached
  JSValue* pvalue;   // a slot of the running frame, or &value
  JSValue value;
};

// A frame of the frame list. A native function's frame sets only its link,
// function, mode, arguments and count: var_buf, var_ref_list and cur_pc are
// a script frame's, read only after the function is found to be one. A
// script call leaves var_ref_list's next null, which means no reference
// was ever attached (most frames make no closure, so the call and its
// return each touch one word); js_frame_var_refs makes it a list on first
// use, and a list may be empty again after that. The frame of a generator
// or async function, and a script frame that copied its arguments, has its
// list from the start (async_func_init, the loop's entry): a return then
// tells it from a plain frame that attached nothing by that one word.
struct JSStackFrame {
  JSStackFrame* prev_frame;
  JSValue cur_func;
  JSValue* arg_buf;
  JSValue* var_buf;
  list_head var_ref_list;  // attached closure variable references; next null: none yet
  const uint8_t* cur_pc;
  int argc;  // the call's own argument count, before any padding
  int js_mode;
  // The saved operand-stack top of a generator's or async function's frame
  // while it is suspended, and of an ending frame while its variables end;
  // running frames leave it unset.
  JSValue* cur_sp;
};

#define JS_MODE_STRICT (1 << 0)
#define JS_MODE_STRIP (1 << 1)
#define JS_MODE_MATH (1 << 2)

// Pushes a native function's frame on rt's frame list: only what the readers
// of a native frame take is written, each field once (the link, the
// function, the mode, the arguments and their count). Its slots, position
// and variable references stay unset; every reader of those looks for a
// script function first. The caller pops it (rt->current_stack_frame =
// sf->prev_frame) when the function returns.
static inline __attribute__((always_inline)) void js_native_frame_push(JSRuntime* rt, JSStackFrame* sf,
                                                                       JSValueConst func_obj, int argc,
                                                                       JSValueConst* arg_ptr) {
  JSStackFrame* prev_sf = rt->current_stack_frame;
  sf->prev_frame = prev_sf;
  rt->current_stack_frame = sf;
  sf->js_mode = prev_sf ? (prev_sf->js_mode & JS_MODE_MATH) : 0;
  sf->cur_func = func_obj;
  sf->argc = argc;
  sf->arg_buf = const_cast<JSValue*>(arg_ptr);
}

// The frame of a script function as the interpreter runs it: the frame
// record that the frame list shows, and what the dispatch loop reads of the
// running frame (its compiled function, realm, closure variables, slots,
// this value and arguments). Every frame of the list whose function is a
// script function is one of these, so the debugger reads its this value
// here. The loop keeps only its position, its operand stack pointer and this
// record in its own variables, so that the state of the frame it runs is one
// pointer away.
struct JSInterpFrame : JSStackFrame {
  struct JSFunctionBytecode* b;
  JSContext* ctx;  // the function's realm
  JSVarRef** var_refs;
  JSValue this_val;
  JSValue new_target;
  JSValue* argv;  // the call's own arguments, before any copy
  JSContext* caller_ctx;
};

// The call's own values in the record of a script function's frame (of
// function object p, with code b): what the loop's entry stores first, and
// a frame run without the loop (js_ctor_forward.cpp) the same way.
static inline __attribute__((always_inline)) void interp_frame_take_call(
    JSInterpFrame* sf, JSValueConst func_obj, JSValueConst this_obj, JSValueConst new_target, int argc,
    JSValueConst* argv, JSContext* caller_ctx, struct JSFunctionBytecode* b, JSVarRef** var_refs) {
  sf->cur_func = func_obj;
  sf->this_val = this_obj;
  sf->new_target = new_target;
  sf->argc = argc;
  sf->argv = const_cast<JSValue*>(argv);
  sf->caller_ctx = caller_ctx;
  sf->b = b;
  sf->var_refs = var_refs;
}

// The first slot an ending frame releases: its copied arguments, or its
// locals when it read the caller's arguments in place.
inline JSValue* interp_frame_slots(const JSInterpFrame* sf) {
  // most calls pass what the function declares and copy nothing
  return __builtin_expect(sf->arg_buf == sf->argv, 1) ? sf->var_buf : sf->arg_buf;
}

// The frame state of a generator, async function or async generator.
struct JSAsyncFunctionState {
  JSValue this_val;
  int argc;
  int throw_flag;
  JSInterpFrame frame;
};

// A suspended async function call (kind JS_GC_OBJ_TYPE_ASYNC_FUNCTION).
struct JSAsyncFunctionRecord {
  JSGCObjectHeader header;
  JSValue resolving_funcs[2];
  int is_active;  // func_state is valid
  JSAsyncFunctionState func_state;
};

enum JSGeneratorStateEnum {
  JS_GENERATOR_STATE_SUSPENDED_START,
  JS_GENERATOR_STATE_SUSPENDED_YIELD,
  JS_GENERATOR_STATE_SUSPENDED_YIELD_STAR,
  JS_GENERATOR_STATE_EXECUTING,
  JS_GENERATOR_STATE_COMPLETED,
};

struct JSGeneratorRecord {
  int state;                        // JSGeneratorStateEnum
  JSAsyncFunctionState func_state;  // valid unless completed
};

// True when no reference was ever attached to frame sf: one load.
static inline bool js_frame_never_attached(const JSStackFrame* sf) { return !sf->var_ref_list.next; }
// True when frame sf has no attached reference now.
static inline bool js_frame_has_no_var_refs(const JSStackFrame* sf) {
  return js_frame_never_attached(sf) || list_empty(&sf->var_ref_list);
}
// The list of references attached to frame sf, made an empty list if it
// was none yet; every walk and addition goes through it.
static inline list_head* js_frame_var_refs(JSStackFrame* sf) {
  if (js_frame_never_attached(sf)) init_list_head(&sf->var_ref_list);
  return &sf->var_ref_list;
}

// A new reference to a variable of the running frame sf (a local, or an
// argument when is_arg), attached to it; the frame must have none to that
// variable yet. Null with "out of memory" thrown.
static inline JSVarRef* js_frame_new_var_ref(JSContext* ctx, JSStackFrame* sf, int var_idx, bool is_arg) {
  JSVarRef* var_ref = static_cast<JSVarRef*>(js_malloc_small(ctx, sizeof(JSVarRef)));
  if (!var_ref) return nullptr;
  var_ref->header.ref_count = 1;
  var_ref->header.gc_obj_type = JS_GC_OBJ_TYPE_VAR_REF;
  var_ref->header.mark = 0;
  var_ref->is_detached = 0;
  var_ref->is_arg = is_arg;
  var_ref->var_idx = static_cast<uint16_t>(var_idx);
  list_add_tail(&var_ref->header.link, js_frame_var_refs(sf));
  var_ref->pvalue = is_arg ? &sf->arg_buf[var_idx] : &sf->var_buf[var_idx];
  var_ref->value = JS_UNDEFINED;
  return var_ref;
}
// The reference to a variable of the running frame sf, shared: the frame's
// attached one with one more reference, else a new one. Costs a walk of
// the frame's attached references; inline for closures, which take several
// at once.
static inline JSVarRef* js_frame_var_ref(JSContext* ctx, JSStackFrame* sf, int var_idx, bool is_arg) {
  if (js_frame_never_attached(sf)) return js_frame_new_var_ref(ctx, sf, var_idx, is_arg);
  list_head* el;
  list_for_each(el, &sf->var_ref_list) {
    JSVarRef* var_ref = list_entry(el, JSVarRef, header.link);
    if (var_ref->var_idx == var_idx && var_ref->is_arg == is_arg) {
      var_ref->header.ref_count++;
      return var_ref;
    }
  }
  return js_frame_new_var_ref(ctx, sf, var_idx, is_arg);
}
// js_frame_var_ref out of line.
JSVarRef* get_var_ref(JSContext* ctx, JSStackFrame* sf, int var_idx, bool is_arg);
// Every reference of an ending suspended frame takes a copy of its
// variable's value; the frame's list is not used afterwards.
void close_var_refs(JSRuntime* rt, JSStackFrame* sf);
// Ends the variables of the interpreter's frame sf, whose operand stack
// ends at sf->cur_sp: its references take their variables' values (the
// slots' own references), its slots up to cur_sp are released and left
// undefined, and the cycles of script functions it leaves in its captured
// variables (nothing else holding them) are freed.
void end_frame_var_refs(JSRuntime* rt, JSInterpFrame* sf);
void close_lexical_var(JSContext* ctx, JSStackFrame* sf, int idx, int is_arg);
// Drops one reference to var_ref (null: nothing); the last one frees it
// (free_var_ref0: detached, its value released; attached, off its frame's
// list). Inline: a closure's end drops every one of its references.
void free_var_ref0(JSRuntime* rt, JSVarRef* var_ref);
static inline void free_var_ref(JSRuntime* rt, JSVarRef* var_ref) {
  if (!var_ref) return;
#ifndef NDEBUG
  // checked where the tests run: every closure's end drops each of its
  // references, and counts, as those of values, never go below zero
  js_assert(var_ref->header.ref_count > 0);
#endif
  if (--var_ref->header.ref_count == 0) free_var_ref0(rt, var_ref);
}
int async_func_init(JSContext* ctx, JSAsyncFunctionState* s, JSValueConst func_obj, JSValueConst this_obj, int argc,
                    JSValueConst* argv);
void async_func_mark(JSRuntime* rt, JSAsyncFunctionState* s, JS_MarkFunc* mark_func);
void async_func_free(JSRuntime* rt, JSAsyncFunctionState* s);
void js_async_function_release(JSRuntime* rt, JSAsyncFunctionRecord* s);
void free_generator_stack(JSContext* ctx, JSGeneratorRecord* s);

// Re-enters a suspended generator or async frame (JS_CALL_FLAG_GENERATOR).
JSValue async_func_resume(JSContext* ctx, JSAsyncFunctionState* s);
