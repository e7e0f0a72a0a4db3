// Constructors that only hand their arguments to a method of the new
// object, run without the dispatch loop (js_ctor_forward.h).
#include "engine/jsengine/interpreter/js_ctor_forward.h"

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_prop_cache.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/interpreter/js_arguments.h"
#include "engine/jsengine/interpreter/js_frame.h"
#include "engine/jsengine/interpreter/js_interp.h"
#include "engine/jsengine/interpreter/js_method_reads.h"

// The field instruction at pc names an entry of b's table.
static bool is_field_site(const JSFunctionBytecode* b, const uint8_t* pc, int op) {
  return *pc == op && bc_read_u16(pc + 5) < b->field_site_count;
}

// b->ctor_forward for b's code (js_ctor_forward.h).
static uint32_t forward_body(const JSFunctionBytecode* b) {
  const uint8_t* code = b->byte_code_buf;
  const uint8_t* end = code + b->byte_code_len;
  // generators and async functions answer with objects of their own;
  // parameters, closures and anything else show as other instructions
  if (b->func_kind != JS_FUNC_NORMAL || b->arg_count != 0 || b->var_count > JS_CTOR_FORWARD_MAX_LOCALS ||
      !b->field_sites || b->byte_code_len < 1)
    return JS_CTOR_FORWARD_NONE;
  const uint8_t* pc = code;
  if (*pc++ != OP_push_this) return JS_CTOR_FORWARD_NONE;
  int len;
  int this_loc = js_code_local(pc, end, OP_put_loc0, OP_put_loc8, OP_put_loc, &len);
  if (this_loc < 0 || this_loc >= b->var_count) return JS_CTOR_FORWARD_NONE;
  pc += len;
  if (js_code_local(pc, end, OP_get_loc0, OP_get_loc8, OP_get_loc, &len) != this_loc) return JS_CTOR_FORWARD_NONE;
  pc += len;
  const uint8_t* read = pc;
  if (end - pc < 14 || !is_field_site(b, pc, OP_get_field_site) || !is_field_site(b, pc + 7, OP_get_field2_site))
    return JS_CTOR_FORWARD_NONE;
  pc += 14;
  if (js_code_local(pc, end, OP_get_loc0, OP_get_loc8, OP_get_loc, &len) != this_loc) return JS_CTOR_FORWARD_NONE;
  pc += len;
  const uint8_t* call = pc;
  if (end - pc < 3 || *pc != OP_apply_arguments) return JS_CTOR_FORWARD_NONE;
  int slot = bc_read_u16(pc + 1);
  if (slot >= b->var_count || slot == this_loc) return JS_CTOR_FORWARD_NONE;
  pc += 3;
  uint32_t kind;
  if (end - pc == 1 && pc[0] == OP_return)
    kind = JS_CTOR_FORWARD_RETURN;
  else if ((end - pc == 1 && pc[0] == OP_return_undef) ||
           (end - pc == 2 && pc[0] == OP_drop && pc[1] == OP_return_undef))
    kind = JS_CTOR_FORWARD_DROP;
  else
    return JS_CTOR_FORWARD_NONE;
  return kind | static_cast<uint32_t>(read - code) << 8 | static_cast<uint32_t>(call - code) << 16 |
         static_cast<uint32_t>(this_loc) << 24;
}

uint32_t js_ctor_forward_make(JSFunctionBytecode* b) {
  b->ctor_forward = forward_body(b);
  return b->ctor_forward;
}

// The slot a remembered read at the field instruction at pc ends at, as
// the loop's own read would take it; null when it is not remembered.
static const JSValue* remembered_read(JSRuntime* rt, JSFunctionBytecode* b, const uint8_t* pc, JSValueConst obj) {
  return prop_cache_peek(rt, prop_cache_site(b->field_sites, pc + 1), pc + 1, obj, bc_read_u32(pc + 1));
}

JSValue js_ctor_forward_run(JSContext* ctx, JSValueConst func_obj, JSValueConst this_obj, JSValueConst new_target,
                            int argc, JSValueConst* argv, int flags) {
  JSRuntime* rt = ctx->rt;
  JSObject* p = JS_VALUE_GET_OBJ(func_obj);
  JSFunctionBytecode* b = p->u.func.function_bytecode;
  uint32_t fw = b->ctor_forward;
  const uint8_t* read = b->byte_code_buf + (fw >> 8 & 0xff);
  const uint8_t* call = b->byte_code_buf + (fw >> 16 & 0xff);
  // Both reads must be ones that run no code, and the step and the stack
  // those the loop's entry would find enough; otherwise the frame runs.
  const JSValue* method = remembered_read(rt, b, read, this_obj);
  if (!method) return JS_UNINITIALIZED;
  const JSValue* apply = remembered_read(rt, b, read + 7, *method);
  if (!apply || ctx->interrupt_counter < 1 ||
      js_check_stack_overflow(rt, sizeof(JSValue) * (b->var_count + b->stack_size)))
    return JS_UNINITIALIZED;
  ctx->interrupt_counter--;
  // The frame's record as the loop's entry makes it, the locals as they
  // are at the call: this's local holds this, the others undefined, and
  // the operand stack the three values of the call. The construction
  // holds this throughout, so the frame's two uses of it take no
  // reference of their own; the method and apply do, as the frame's stack
  // holds them while the method runs.
  JSValue slots[JS_CTOR_FORWARD_MAX_LOCALS + 3];
  JSInterpFrame sf_s, *sf = &sf_s;
  interp_frame_take_call(sf, func_obj, this_obj, new_target, argc, argv, ctx, b, p->u.func.var_refs);
  sf->arg_buf = const_cast<JSValue*>(argv);
  sf->var_buf = slots;
  int var_count = b->var_count;
  // all the room at once: a constant count is a few stores, no loop
  for (int i = 0; i < JS_CTOR_FORWARD_MAX_LOCALS; i++) slots[i] = JS_UNDEFINED;
  uint32_t this_loc = fw >> 24;
  slots[this_loc] = this_obj;
  JSValue* ops = slots + var_count;
  ops[0] = JS_DupValue(ctx, *method);
  ops[1] = JS_DupValue(ctx, *apply);
  ops[2] = this_obj;
  sf->js_mode = b->js_mode;
  sf->var_ref_list.next = nullptr;
  sf->cur_pc = call + 1;  // the loop's running position: past the opcode
  sf->prev_frame = rt->current_stack_frame;
  rt->current_stack_frame = sf;
  sf->ctx = b->realm;
  JSValue* arguments = &slots[bc_read_u16(call + 1)];
  // The usual case the instruction's routine would find straight away:
  // the built-in apply of a script function, with the frame's values lent
  // as it ends with the call, which they can be when the construction
  // comes from the loop (its values on the caller's stack; a native
  // caller asks for copies); the stack was checked above for the frame's
  // room, which covers apply's own check. Anything else through that
  // routine.
  JSValue ret;
  if (js_is_builtin_apply(ops[1]) && prop_cache_is_object(ops[0]) &&
      JS_VALUE_GET_OBJ(ops[0])->class_id == JS_CLASS_BYTECODE_FUNCTION && !(flags & JS_CALL_FLAG_COPY_ARGV))
    ret = js_apply_values_checked(sf->ctx, ops[1], ops[0], this_obj, argc, argv, true);
  else
    ret = js_frame_arguments_apply(sf->ctx, sf, arguments, ops);
  if (JS_IsException(ret) && js_backtrace_needed(sf->ctx, rt->current_exception)) {
    sf->cur_pc = call + 3;
    build_backtrace(sf->ctx, rt->current_exception, nullptr, 0, 0);
  }
  // the instruction's values, then the frame's end (its locals: only the
  // arguments one can have changed, to an object made late; then a result
  // the body leaves on its stack)
  JS_FreeValueRT(rt, ops[0]);
  JS_FreeValueRT(rt, ops[1]);
  if (js_frame_never_attached(sf)) [[likely]] {
    JS_FreeValueRT(rt, *arguments);
  } else {
    slots[this_loc] = JS_DupValue(ctx, this_obj);
    sf->cur_sp = ops;
    end_frame_var_refs(rt, sf);
  }
  rt->current_stack_frame = sf->prev_frame;
  if ((fw & 0xff) == JS_CTOR_FORWARD_DROP && !JS_IsException(ret)) {
    JS_FreeValueRT(rt, ret);
    ret = JS_UNDEFINED;
  }
  return ret;
}
