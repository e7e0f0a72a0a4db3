// The interpreter's own declarations, shared by its files (js_interp.cpp,
// js_interp_object.cpp, js_interp_iter.cpp, js_closure.cpp,
// js_arguments.cpp, js_operators.cpp): operand readers, the suspension
// codes, and the instruction bodies that live outside the dispatch loop.
// The routines other parts of the engine call are declared in the
// interpreter's other headers (js_frame.h, js_closure.h, js_arguments.h,
// js_interp_iter.h, js_interp_object.h, js_operators.h).
#pragma once

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"
#include "engine/jsengine/interpreter/js_interp_object.h"

// ---- errors leaving a frame ---------------------------------------------------------------------
// An Error object that still has no own "stack" gets the backtrace of the
// frames that are running when it leaves its first script frame (the
// loop's, or a frame run without it, js_ctor_forward.cpp).
static inline bool js_backtrace_needed(JSContext* ctx, JSValueConst val) {
  if (JS_VALUE_GET_TAG(val) != JS_TAG_OBJECT) return false;
  JSObject* p = JS_VALUE_GET_OBJ(val);
  if (p->class_id != JS_CLASS_ERROR) return false;
  return find_own_property1(p, JS_ATOM_stack) == nullptr;
}

// ---- apply of a frame's values ------------------------------------------------------------------
// Whether v is the built-in Function.prototype.apply.
static inline bool js_is_builtin_apply(JSValueConst v) {
  if (JS_VALUE_GET_TAG(v) != JS_TAG_OBJECT) return false;
  JSObject* p = JS_VALUE_GET_OBJ(v);
  return p->class_id == JS_CLASS_C_FUNCTION && p->u.cfunc.cproto == JS_CFUNC_generic_magic &&
         p->u.cfunc.c_function.generic_magic == js_function_apply && p->u.cfunc.magic == 0;
}

// apply's call of func with the values, from a frame of apply's own as
// the native call would have pushed it (its array argument stands as
// undefined: there is no object), once the stack is known to hold it. The
// callee's parameters are copies of the values unless lend_slots: then
// they are the slots themselves, which the callee may overwrite.
// Inline in its callers (js_arguments.cpp, js_ctor_forward.cpp): a
// constructor that hands its arguments on runs it at every construction.
static inline __attribute__((always_inline)) JSValue js_apply_values_checked(JSContext* caller_ctx, JSValueConst apply,
                                                                             JSValueConst func, JSValueConst this_arg,
                                                                             int argc, JSValueConst* argv,
                                                                             bool lend_slots) {
  JSRuntime* rt = caller_ctx->rt;
  JSValue apply_args[2] = {this_arg, JS_UNDEFINED};
  JSStackFrame sf_s, *sf = &sf_s;
  js_native_frame_push(rt, sf, apply, 2, apply_args);
  JSContext* realm = JS_VALUE_GET_OBJ(apply)->u.cfunc.realm;
  int flags = lend_slots ? 0 : JS_CALL_FLAG_COPY_ARGV;
  JSValue ret =
      js_charged_to(realm, [&] { return JS_CallInternal(realm, func, this_arg, JS_UNDEFINED, argc, argv, flags); });
  rt->current_stack_frame = sf->prev_frame;
  return ret;
}
// The same with the stack's check first.
static inline __attribute__((always_inline)) JSValue js_apply_values(JSContext* caller_ctx, JSValueConst apply,
                                                                     JSValueConst func, JSValueConst this_arg, int argc,
                                                                     JSValueConst* argv, bool lend_slots) {
  if (js_check_stack_overflow(caller_ctx->rt, 0)) return JS_ThrowStackOverflow(caller_ctx);
  return js_apply_values_checked(caller_ctx, apply, func, this_arg, argc, argv, lend_slots);
}

// ---- int32 bitwise operators ------------------------------------------------------------------
// The result of <<, >>, &, | or ^ (op) on two int32 operands; the shift
// count is taken modulo 32.
static inline int32_t js_int32_bitwise(int op, int32_t v1, int32_t v2) {
  switch (op) {
    case OP_shl: return static_cast<int32_t>(static_cast<uint32_t>(v1) << (v2 & 31));
    case OP_sar: return v1 >> (v2 & 31);
    case OP_and: return v1 & v2;
    case OP_or: return v1 | v2;
    default: return v1 ^ v2;
  }
}

// ---- operands ---------------------------------------------------------------------------------
// Operands follow the opcode byte with no alignment, little-endian.

static inline uint32_t bc_read_u32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, sizeof(v));
  return v;
}
static inline int32_t bc_read_i32(const uint8_t* p) {
  int32_t v;
  memcpy(&v, p, sizeof(v));
  return v;
}
static inline uint16_t bc_read_u16(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, sizeof(v));
  return v;
}
static inline int16_t bc_read_i16(const uint8_t* p) {
  int16_t v;
  memcpy(&v, p, sizeof(v));
  return v;
}

// ---- suspension -------------------------------------------------------------------------------

// What a suspended frame returns to the state machine of generators and
// async functions; the generator start and the end of the body return
// undefined.
enum {
  FUNC_RET_AWAIT = 0,
  FUNC_RET_YIELD = 1,
  FUNC_RET_YIELD_STAR = 2,
};

// ---- variable access errors ---------------------------------------------------------------------

// ---- property, object, class and global instructions (js_interp_object.cpp) -------------------------
// Each takes the operand-stack pointer where it needs the stack, returns 0
// or -1 with the error pending, and leaves the stack as its instruction
// describes (on failure: only values the unwinding may release).

int js_op_define_class(JSContext* ctx, JSValue* sp, JSAtom class_name, int class_flags, JSVarRef** cur_var_refs,
                       JSStackFrame* sf, bool is_computed_name);
int js_op_define_method(JSContext* ctx, JSValueConst obj, JSAtom atom, JSValue method, int op_flags);
int js_op_define_method_computed(JSContext* ctx, JSValueConst obj, JSValue key, JSValue method, int op_flags);
// The function name a key gives: a symbol's description between square
// brackets (nothing for a symbol without one), any other key its text;
// "get " or "set " in front for accessors (prefix 1 or 2).
JSValue js_name_of_key(JSContext* ctx, JSAtom atom, int prefix);
int js_op_set_function_name(JSContext* ctx, JSValueConst func, JSAtom atom);
int js_op_set_function_name_computed(JSContext* ctx, JSValueConst func, JSValueConst key);
void js_op_set_home_object(JSContext* ctx, JSValueConst func, JSValueConst home);
int js_op_append(JSContext* ctx, JSValue* sp);
int js_op_copy_data_properties(JSContext* ctx, JSValue* sp, int mask);
int js_op_check_brand(JSContext* ctx, JSValueConst obj, JSValueConst func);
int js_op_add_brand(JSContext* ctx, JSValueConst obj, JSValueConst home_obj);
JSValue js_op_regexp_literal(JSContext* ctx, JSValue pattern, JSValue bc);
int js_op_with(JSContext* ctx, int opcode, JSValue* sp, JSAtom atom, bool is_with, bool* pfound);
JSValue js_op_make_var_ref_object(JSContext* ctx, JSAtom name, JSVarRef* var_ref);
int js_op_make_global_ref(JSContext* ctx, JSValue* sp, JSAtom atom);
int js_op_get_ref_value(JSContext* ctx, JSValue* sp);
int js_op_put_ref_value(JSContext* ctx, JSValue* sp);
int js_op_global_exists(JSContext* ctx, JSAtom atom);
JSValue js_op_global_get(JSContext* ctx, JSAtom atom, bool throw_ref_error);
int js_op_global_check_declare(JSContext* ctx, JSAtom atom, int flags);
int js_op_global_declare(JSContext* ctx, JSAtom atom, int flags);
int js_op_global_declare_function(JSContext* ctx, JSAtom atom, JSValue func, int flags);
int js_op_delete(JSContext* ctx, JSValue* sp);
int js_op_in(JSContext* ctx, JSValue* sp);
JSValue js_op_typeof(JSContext* ctx, JSValueConst val);
JSAtom js_typeof_atom(JSContext* ctx, JSValueConst val);
JSValue js_op_to_property_key(JSContext* ctx, JSValue key);

// ---- iteration instructions (js_interp_iter.cpp) -----------------------------------------------------

JSValue js_build_for_in_iterator(JSContext* ctx, JSValue obj);
int js_for_in_next(JSContext* ctx, JSValue* sp);
int js_for_of_start(JSContext* ctx, JSValue* sp, bool is_async);
int js_for_of_next(JSContext* ctx, JSValue* sp, int offset);
// Returns the new stack top; *failed tells whether the error is pending.
JSValue* js_iterator_close_return(JSContext* ctx, JSValue* sp, JSValue* stack_buf, bool* failed);
int js_iterator_call_method(JSContext* ctx, JSValue* sp, int flags);
