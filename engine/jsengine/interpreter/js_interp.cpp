// The interpreter: the call entry of every function, the frames of script
// functions on the native stack, the dispatch loop over the bytecode, the
// unwinding of exceptions to catch markers, and the re-entry of suspended
// generator and async frames.
#include <math.h>

#include "engine/jsengine/builtins/js_builtin_buffer.h"
#include "engine/jsengine/builtins/js_builtin_function.h"
#include "engine/jsengine/builtins/js_builtin_string.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_eval.h"
#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_global_cache.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_prop_cache.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_arguments.h"
#include "engine/jsengine/interpreter/js_closure.h"
#include "engine/jsengine/interpreter/js_frame.h"
#include "engine/jsengine/interpreter/js_interp.h"
#include "engine/jsengine/interpreter/js_interp_object.h"
#include "engine/jsengine/interpreter/js_method_reads.h"
#include "engine/jsengine/interpreter/js_module.h"
#include "engine/jsengine/interpreter/js_operators.h"

// The frame's running position (cur_pc) is what backtraces, line look-ups
// and the stack inspection of native callees read. It has to be current
// only when something outside the dispatch loop can look: a call, a getter,
// a conversion that may run script code, a native routine or host hook.
// Errors raised by this frame itself get their backtrace when they leave it
// (the exception label stores the position first). So an instruction that
// calls nothing never stores it, and the hot instructions whose fast paths
// call nothing store it on their slow paths only (SAVE_PC); every other
// instruction stores it on entry.
static constexpr bool op_saves_own_pc(int op) {
  switch (op) {
    // pushes and stack moves
    case OP_push_i32:
    case OP_push_const:
    case OP_undefined:
    case OP_null:
    case OP_push_false:
    case OP_push_true:
    case OP_push_minus1:
    case OP_push_0:
    case OP_push_1:
    case OP_push_2:
    case OP_push_3:
    case OP_push_4:
    case OP_push_5:
    case OP_push_6:
    case OP_push_7:
    case OP_push_i8:
    case OP_push_i16:
    case OP_push_const8:
    case OP_drop:
    case OP_nip:
    case OP_nip1:
    case OP_dup:
    case OP_dup1:
    case OP_dup2:
    case OP_dup3:
    case OP_insert2:
    case OP_insert3:
    case OP_insert4:
    case OP_perm3:
    case OP_perm4:
    case OP_perm5:
    case OP_swap:
    case OP_swap2:
    case OP_rot3l:
    case OP_rot3r:
    case OP_rot4l:
    case OP_rot5l:
    case OP_nop:
    // locals, arguments and closure variables without checks
    case OP_get_loc:
    case OP_put_loc:
    case OP_set_loc:
    case OP_get_arg:
    case OP_put_arg:
    case OP_set_arg:
    case OP_get_var_ref:
    case OP_put_var_ref:
    case OP_set_var_ref:
    case OP_set_loc_uninitialized:
    case OP_get_loc8:
    case OP_put_loc8:
    case OP_set_loc8:
    case OP_get_loc_loc:
    case OP_get_loc0:
    case OP_get_loc1:
    case OP_get_loc2:
    case OP_get_loc3:
    case OP_put_loc0:
    case OP_put_loc1:
    case OP_put_loc2:
    case OP_put_loc3:
    case OP_set_loc0:
    case OP_set_loc1:
    case OP_set_loc2:
    case OP_set_loc3:
    case OP_get_arg0:
    case OP_get_arg1:
    case OP_get_arg2:
    case OP_get_arg3:
    case OP_put_arg0:
    case OP_put_arg1:
    case OP_put_arg2:
    case OP_put_arg3:
    case OP_set_arg0:
    case OP_set_arg1:
    case OP_set_arg2:
    case OP_set_arg3:
    case OP_get_var_ref0:
    case OP_get_var_ref1:
    case OP_get_var_ref2:
    case OP_get_var_ref3:
    case OP_put_var_ref0:
    case OP_put_var_ref1:
    case OP_put_var_ref2:
    case OP_put_var_ref3:
    case OP_set_var_ref0:
    case OP_set_var_ref1:
    case OP_set_var_ref2:
    case OP_set_var_ref3:
    // jumps (the interrupt poll stores it) and tests that convert nothing
    case OP_if_false:
    case OP_if_true:
    case OP_goto:
    case OP_if_false8:
    case OP_if_true8:
    case OP_goto8:
    case OP_goto16:
    case OP_lnot:
    case OP_is_undefined_or_null:
    case OP_is_undefined:
    case OP_is_null:
    // fast paths inline, SAVE_PC before their slow paths
    case OP_get_var:
    case OP_get_var_undef:
    case OP_put_var:
    case OP_get_field_site:
    case OP_get_field2_site:
    case OP_put_field_site:
    case OP_get_length:
    case OP_get_arguments_length:
    case OP_get_argument:
    case OP_get_array_el:
    case OP_get_array_el2:
    case OP_put_array_el:
    case OP_add:
    case OP_sub:
    case OP_mul:
    case OP_div:
    case OP_mod:
    case OP_math_mod:
    case OP_and:
    case OP_xor:
    case OP_or:
    case OP_shl:
    case OP_sar:
    case OP_shr:
    case OP_lt:
    case OP_lte:
    case OP_gt:
    case OP_gte:
    case OP_eq:
    case OP_neq:
    case OP_strict_eq:
    case OP_strict_neq:
    case OP_neg:
    case OP_plus:
    case OP_inc:
    case OP_dec:
    case OP_post_inc:
    case OP_post_dec:
    case OP_inc_loc:
    case OP_dec_loc:
    case OP_add_loc:
    case OP_not: return true;
    default: return false;
  }
}
#define SAVE_PC (sf->cur_pc = pc)
// The running instruction's opcode, read back from the code: pc stays just
// past it until the instruction takes its operands. The dispatch keeps no
// copy in a register of its own (a move at every instruction's end); the
// few instructions that test their opcode read it here, or keep it in
// `opcode` before they move pc.
#define ENTRY_OPCODE (pc[-1])
// Every instruction's code starts at a label of its own (threaded
// dispatch). The second case value (never an opcode) only takes the colon
// that follows the macro.
#define CASE(op)                                                          \
  case op: lbl_##op : if (!op_saves_own_pc(op)) SAVE_PC; [[fallthrough]]; \
  case (op) + 256
// the end of an instruction: straight on to the next one
#define BREAK                    \
  do {                           \
    goto* dispatch_table[*pc++]; \
  } while (0)
// Pushes v (a value the frame keeps), or when a get_field_site follows,
// the value of the run of reads from it (read_field_run) in its place.
#define PUSH_VALUE_OR_FIELD_RUN(v)                                                       \
  do {                                                                                   \
    if (*pc == OP_get_field_site) {                                                      \
      if (const uint8_t* run_end_ = read_field_run(rt, sf->b->field_sites, pc, v, sp)) { \
        pc = run_end_;                                                                   \
        sp++;                                                                            \
        BREAK;                                                                           \
      }                                                                                  \
    }                                                                                    \
    *sp++ = JS_DupValue(sf->ctx, v);                                                     \
  } while (0)
// One body per instruction of a family whose index is in the opcode
// (get_loc0 to get_loc3, ...): each label reaches its own copy with the
// index a constant, instead of jumping to a shared body that takes the
// index from the opcode.
#define CASE_OF_INDEX(op, k, body) \
  CASE(op##k) : {                  \
    constexpr int index = k;       \
    body;                          \
    BREAK;                         \
  }
#define CASES_0_TO_3(op, body) \
  CASE_OF_INDEX(op, 0, body)   \
  CASE_OF_INDEX(op, 1, body)   \
  CASE_OF_INDEX(op, 2, body)   \
  CASE_OF_INDEX(op, 3, body)
// the interrupt poll of a jump; the handler may look at the frame
#define POLL_INTERRUPTS()                                \
  do {                                                   \
    if (js_interrupt_step_due(sf->ctx)) {                \
      SAVE_PC;                                           \
      if (__js_poll_interrupts(sf->ctx)) goto exception; \
    }                                                    \
  } while (0)

// The boolean result of a test of the n values on top of the stack, which
// it replaces (a comparison, instanceof, a test of one value). When the
// next instruction is a conditional jump, the test takes the jump itself:
// the boolean is never pushed and the jump's own dispatch is saved. The
// jump still polls interrupts, and the frame sees the jump as its running
// instruction.
#define BRANCH_ON_TEST_OF(res, n)                                             \
  do {                                                                        \
    bool res_ = (res);                                                        \
    int next_op_ = *pc;                                                       \
    if (next_op_ == OP_if_false8 || next_op_ == OP_if_true8) {                \
      sp -= (n);                                                              \
      ++pc;                                                                   \
      pc += res_ == (next_op_ == OP_if_true8) ? static_cast<int8_t>(*pc) : 1; \
    } else if (next_op_ == OP_if_false || next_op_ == OP_if_true) {           \
      sp -= (n);                                                              \
      ++pc;                                                                   \
      pc += res_ == (next_op_ == OP_if_true) ? bc_read_i32(pc) : 4;           \
    } else {                                                                  \
      sp[-(n)] = JS_NewBool(sf->ctx, res_);                                   \
      sp -= (n)-1;                                                            \
      BREAK;                                                                  \
    }                                                                         \
    POLL_INTERRUPTS();                                                        \
    BREAK;                                                                    \
  } while (0)
// the result of a comparison on top of its two operands
#define BRANCH_ON_RESULT(res) BRANCH_ON_TEST_OF(res, 2)

// ---- small value tests of the fast paths ---------------------------------------------------------

// An integer word has bits 63..48 equal to its tag.
static inline bool v_is_int(JSValue v) { return (v >> 48) == JS_TAG_INT; }
static inline bool v_both_int(JSValue a, JSValue b) { return ((a >> 48) == JS_TAG_INT) & ((b >> 48) == JS_TAG_INT); }
static inline bool v_is_float(JSValue v) { return JS_VALUE_GET_TAG(v) == JS_TAG_FLOAT64; }
static inline bool v_is_number(JSValue v) { return v_is_int(v) || v_is_float(v); }
// the number of an integer or float word
static inline double v_number(JSValue v) {
  return v_is_int(v) ? static_cast<double>(JS_VALUE_GET_INT(v)) : JS_VALUE_GET_FLOAT64(v);
}

// A run of named reads (get_field_site at pc, and each one straight after
// it) from obj, a value the caller keeps, through the remembered lookups
// alone (sites: the running function's entries): the objects in between
// are read in place, without taking and dropping a reference to each, and
// the run costs one dispatch. The run stops before the first read that is
// not remembered, which then takes its own course. Null when the first one
// is not remembered; otherwise the position after the last read done, with
// its value (a new reference). Always inline in optimised code, as the
// counts are (JS_REF_INLINE): the compiler would otherwise call it from
// most of the instructions that push a variable, and a run of one or two
// remembered reads costs less than the call's set-up.
JS_REF_INLINE const uint8_t* read_field_run(JSRuntime* rt, JSPropCacheEntry* sites, const uint8_t* pc, JSValueConst obj,
                                            JSValue* pval) {
  const JSValue* slot = prop_cache_peek(rt, prop_cache_site(sites, pc + 1), pc + 1, obj, bc_read_u32(pc + 1));
  if (!slot) return nullptr;
  pc += 7;
  while (*pc == OP_get_field_site) {
    const JSValue* next = prop_cache_peek(rt, prop_cache_site(sites, pc + 1), pc + 1, *slot, bc_read_u32(pc + 1));
    if (!next) break;
    slot = next;
    pc += 7;
  }
  *pval = prop_cache_dup(*slot);
  return pc;
}

// A store into a variable slot: the old value is released after the new
// one is in place (its release may run code that reads the slot).
static inline void slot_store(JSContext* ctx, JSValue* pval, JSValue new_val) {
  JSValue old_val = *pval;
  *pval = new_val;
  JS_FreeValue(ctx, old_val);
}

// The variable slot the instruction at pc stores the top of the stack
// into (a local, an argument or a closure variable, with or without keeping
// the value on the stack, also as a copy the instruction before makes), or
// null when it is no such store.
static JSValue* next_store_slot(JSInterpFrame* sf, const uint8_t* pc) {
  if (*pc == OP_dup) pc++;
  switch (*pc) {
    case OP_put_loc:
    case OP_set_loc:
    case OP_put_loc_check: return &sf->var_buf[bc_read_u16(pc + 1)];
    case OP_put_loc8:
    case OP_set_loc8: return &sf->var_buf[pc[1]];
    case OP_put_loc0:
    case OP_put_loc1:
    case OP_put_loc2:
    case OP_put_loc3: return &sf->var_buf[*pc - OP_put_loc0];
    case OP_set_loc0:
    case OP_set_loc1:
    case OP_set_loc2:
    case OP_set_loc3: return &sf->var_buf[*pc - OP_set_loc0];
    case OP_put_arg:
    case OP_set_arg: return &sf->arg_buf[bc_read_u16(pc + 1)];
    case OP_put_arg0:
    case OP_put_arg1:
    case OP_put_arg2:
    case OP_put_arg3: return &sf->arg_buf[*pc - OP_put_arg0];
    case OP_set_arg0:
    case OP_set_arg1:
    case OP_set_arg2:
    case OP_set_arg3: return &sf->arg_buf[*pc - OP_set_arg0];
    case OP_put_var_ref:
    case OP_set_var_ref:
    case OP_put_var_ref_check: return sf->var_refs[bc_read_u16(pc + 1)]->pvalue;
    case OP_put_var_ref0:
    case OP_put_var_ref1:
    case OP_put_var_ref2:
    case OP_put_var_ref3: return sf->var_refs[*pc - OP_put_var_ref0]->pvalue;
    case OP_set_var_ref0:
    case OP_set_var_ref1:
    case OP_set_var_ref2:
    case OP_set_var_ref3: return sf->var_refs[*pc - OP_set_var_ref0]->pvalue;
    default: return nullptr;
  }
}

// The concatenation by `+` of two strings (both operands taken) whose left
// one is held twice and is no atom. `s = s + t` and `s += t` read the
// variable, add and store the sum back: when the next instruction stores
// into the very slot the left operand was read from, the slot's reference is
// the one the result replaces, so a string held only there and on the stack
// grows in place instead of being copied or given a new header at every
// append.
static JSValue __attribute__((noinline))
concat_for_store(JSInterpFrame* sf, const uint8_t* pc, JSValue op1, JSValue op2) {
  const JSValue* slot = next_store_slot(sf, pc);
  return js_concat_strings_held(sf->ctx, op1, op2, slot && *slot == op1 ? 2 : 1);
}

// The release of a reference to a value known to be an object (the
// receiver of an element access that took an inline path), always inline:
// the compiler would otherwise call out for the count of each.
[[gnu::always_inline]] static inline void object_release(JSContext* ctx, JSValue obj) {
  if (--JS_VALUE_GET_OBJ(obj)->header.ref_count <= 0) __JS_FreeValue(ctx, obj);
}

// Tags 0 to 4 (uninitialized, integer, boolean, null, undefined) decide
// their truth by the payload alone.
static inline bool v_has_simple_truth(JSValue v) { return (v >> 48) <= JS_TAG_UNDEFINED; }

// The place of the property atom in the shape sh plus one (its slot is one
// less), or 0 when absent: the shape's own hash chain, inline.
static inline uint32_t shape_find(JSShape* sh, JSAtom atom) {
  uint32_t h = prop_hash_end(sh)[-static_cast<int64_t>(atom & sh->prop_hash_mask) - 1];
  JSShapeProperty* props = get_shape_prop(sh);
  while (h && props[h - 1].atom != atom) h = props[h - 1].hash_next;
  return h;
}

// The common case of a named property read, without any call: a data
// property found on an ordinary object or its prototypes, or no property at
// all (undefined). False when anything more may be involved (a primitive,
// an exotic or stored object, an accessor, a lazy or variable-bound
// property): the full read runs then, from the start.
static inline bool fast_get_field(JSValueConst obj, JSAtom atom, JSValue* pval) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return false;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  for (;;) {
    // a fast Array or Arguments object is exotic for its integer keys only
    if (!prop_cache_plain(p, atom)) return false;
    JSShape* sh = p->shape;
    if (uint32_t h = shape_find(sh, atom)) {
      if ((get_shape_prop(sh)[h - 1].flags & JS_PROP_TMASK) != JS_PROP_NORMAL) return false;
      *pval = JS_DupValue(nullptr, p->prop[h - 1].value);
      return true;
    }
    p = sh->proto;
    if (!p) {
      *pval = JS_UNDEFINED;
      return true;
    }
  }
}

// The common case of an element read with an index key: a data property
// found on ordinary objects, or the elements of fast arrays, along the
// prototype chain, or no property at all (undefined). An Array that left
// the fast state keeps its index keys in its shape like any object; a fast
// one has none there, so a key past its elements goes on to its prototype.
// False when anything more may be involved (a primitive, another exotic or
// a stored object, an accessor, a lazy or variable-bound property): the full
// read runs then, from the start.
static inline bool fast_get_index(JSValueConst obj, uint32_t idx, JSValue* pval) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return false;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  JSAtom atom = __JS_AtomFromUInt32(idx);
  for (;;) {
    if (p->persistent) return false;
    if (p->class_id == JS_CLASS_ARRAY && p->fast_array) {
      if (idx < p->u.array.count) {
        *pval = JS_DupValue(nullptr, p->u.array.u.values[idx]);
        return true;
      }
    } else {
      if (p->is_exotic && p->class_id != JS_CLASS_ARRAY) return false;
      JSShape* sh = p->shape;
      if (uint32_t h = shape_find(sh, atom)) {
        if ((get_shape_prop(sh)[h - 1].flags & JS_PROP_TMASK) != JS_PROP_NORMAL) return false;
        *pval = JS_DupValue(nullptr, p->prop[h - 1].value);
        return true;
      }
    }
    p = p->shape->proto;
    if (!p) {
      *pval = JS_UNDEFINED;
      return true;
    }
  }
}

// The common case of a named property write: an own writable data
// property (not an array's length) of an object that is not stored. False
// when anything more may be involved; the value is then not consumed.
static inline bool fast_put_field(JSContext* ctx, JSValueConst obj, JSAtom atom, JSValue val) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return false;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  if (p->persistent) return false;
  JSShape* sh = p->shape;
  uint32_t h = shape_find(sh, atom);
  if (!h || (get_shape_prop(sh)[h - 1].flags & (JS_PROP_TMASK | JS_PROP_WRITABLE | JS_PROP_LENGTH)) != JS_PROP_WRITABLE)
    return false;
  JSValue* pv = &p->prop[h - 1].value;
  JSValue old_val = *pv;
  *pv = val;
  JS_FreeValue(ctx, old_val);
  return true;
}

// The element slot of a fast Array or Arguments object for an integer key
// below its count (the element reads and writes of the general routines
// take the same slot), or null.
static inline JSValue* fast_array_slot(JSValueConst obj, JSValueConst key) {
  if (!JS_VALUE_HAS_TAG(obj, JS_TAG_OBJECT) || !v_is_int(key)) return nullptr;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  uint32_t idx = static_cast<uint32_t>(JS_VALUE_GET_INT(key));
  if ((p->class_id != JS_CLASS_ARRAY && p->class_id != JS_CLASS_ARGUMENTS) || idx >= p->u.array.count) return nullptr;
  JSValue* slot = &p->u.array.u.values[idx];
  // a slot below the count is never null: the callers' tests of the
  // result then cost nothing on this path
  if (!slot) __builtin_unreachable();
  return slot;
}

// The slot an element write may store into directly: fast_array_slot's,
// but never a stored array's, whose change the general write loads and
// marks for the next commit (a slot written here would be lost to it).
static inline JSValue* fast_array_put_slot(JSValueConst obj, JSValueConst key) {
  JSValue* slot = fast_array_slot(obj, key);
  return slot && !JS_VALUE_GET_OBJ(obj)->persistent ? slot : nullptr;
}

// The value a method whose body only reads one (js_method_reads.h) gives
// for a call on this_obj with argc arguments argv, when every step is
// remembered or plain as the body's own instructions would find it: true
// with the value (a new reference). False leaves the call to the frame,
// which then takes the same steps itself; nothing has happened.
static bool method_read_forward(JSRuntime* rt, JSFunctionBytecode* b, const uint8_t* pc, JSValueConst obj, int argc,
                                JSValueConst* argv, JSValue* pval);

static inline bool method_read(JSRuntime* rt, JSFunctionBytecode* b, JSValueConst this_obj, int argc,
                               JSValueConst* argv, JSValue* pval) {
  const uint8_t* pc = js_method_reads_start(b);
  if (*pc != OP_get_field_site) {
    switch (*pc) {
      case OP_return_undef:
      case OP_undefined: *pval = JS_UNDEFINED; return true;
      case OP_null: *pval = JS_NULL; return true;
      case OP_push_false: *pval = JS_FALSE; return true;
      case OP_push_true: *pval = JS_TRUE; return true;
      case OP_push_i8: *pval = JS_MKVAL(JS_TAG_INT, static_cast<int8_t>(pc[1])); return true;
      default: *pval = JS_MKVAL(JS_TAG_INT, *pc - OP_push_0); return true;
    }
  }
  // the body's own reads, each from the value before, at their entries
  JSValueConst v = this_obj;
  do {
    const JSValue* slot = prop_cache_peek(rt, prop_cache_site(b->field_sites, pc + 1), pc + 1, v, bc_read_u32(pc + 1));
    if (!slot) return false;
    v = *slot;
    pc += 7;
  } while (*pc == OP_get_field_site);
  if (*pc == OP_get_field2_site) return method_read_forward(rt, b, pc, v, argc, argv, pval);
  if (*pc == OP_get_length) {
    // as get_length's own first cases: a string's, an Array's first slot
    if (JS_VALUE_GET_TAG(v) == JS_TAG_STRING) {
      *pval = JS_MKVAL(JS_TAG_INT, JS_VALUE_GET_STRING(v)->len);
      return true;
    }
    if (!prop_cache_is_object(v) || JS_VALUE_GET_OBJ(v)->class_id != JS_CLASS_ARRAY || JS_VALUE_GET_OBJ(v)->persistent)
      return false;
    *pval = JS_VALUE_GET_OBJ(v)->prop[0].value;
    return true;
  }
  if (*pc == OP_get_arg0) {
    const JSValue* slot = fast_array_slot(v, argc > 0 ? argv[0] : JS_UNDEFINED);
    if (!slot) return false;
    v = *slot;
  }
  *pval = prop_cache_dup(v);
  return true;
}

// The end of a body that calls the method of the value obj it read
// (JS_METHOD_READS_FORWARD, at the get_field2_site at pc): the method, read
// at the instruction's own entry, answers as method_read when it only reads
// a value itself (JS_METHOD_READS_BODY, so the calls end there), on obj with
// no argument or the body's first. Out of line: the forwarding bodies are
// the fewer.
[[gnu::noinline]] static bool method_read_forward(JSRuntime* rt, JSFunctionBytecode* b, const uint8_t* pc,
                                                  JSValueConst obj, int argc, JSValueConst* argv, JSValue* pval) {
  const JSValue* slot = prop_cache_peek(rt, prop_cache_site(b->field_sites, pc + 1), pc + 1, obj, bc_read_u32(pc + 1));
  if (!slot || !prop_cache_is_object(*slot) || JS_VALUE_GET_OBJ(*slot)->class_id != JS_CLASS_BYTECODE_FUNCTION)
    return false;
  JSFunctionBytecode* mb = JS_VALUE_GET_OBJ(*slot)->u.func.function_bytecode;
  // one look at the kind a known body keeps; only a method not looked at
  // yet reads its code
  if ((mb->method_reads & 0xff) != JS_METHOD_READS_BODY &&
      (mb->method_reads != JS_METHOD_READS_UNKNOWN || method_reads_of(mb) != JS_METHOD_READS_BODY))
    return false;
  JSValueConst arg = argc > 0 ? argv[0] : JS_UNDEFINED;
  return method_read(rt, mb, obj, pc[7] == OP_get_arg0 ? 1 : 0, &arg, pval);
}

// An element added at the count of a fast Array whose vector has room:
// stored as the general write adds it when the prototypes allow a fast
// addition (js_fast_append_allowed), its length (the count, an integer)
// writable, the array not stored. The vector's growth and every other case
// are left to the general write; false then, and the value is not taken.
static inline bool fast_array_append(JSContext* ctx, JSValueConst obj, JSValueConst key, JSValue val) {
  if (!JS_VALUE_HAS_TAG(obj, JS_TAG_OBJECT) || !v_is_int(key)) return false;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  uint32_t idx = static_cast<uint32_t>(JS_VALUE_GET_INT(key));
  if (p->class_id != JS_CLASS_ARRAY || p->persistent || idx != p->u.array.count || idx >= p->u.array.u1.size)
    return false;
  JSValue* plen = &p->prop[0].value;
  if (*plen != JS_NewInt32(ctx, static_cast<int32_t>(idx)) || !(get_shape_prop(p->shape)->flags & JS_PROP_WRITABLE) ||
      !js_fast_append_allowed(ctx, p))
    return false;
  p->u.array.u.values[idx] = val;
  p->u.array.count = idx + 1;
  *plen = JS_NewInt32(ctx, static_cast<int32_t>(idx + 1));
  return true;
}

// The element of a typed array (any kind but the BigInt ones) for an
// integer key below its count, read as the general element read does (an
// unsigned 32-bit element past the int range and every float element as a
// double); false otherwise. A detached array's count is 0.
static inline bool fast_typed_get(JSValueConst obj, JSValueConst key, JSValue* pval) {
  if (!JS_VALUE_HAS_TAG(obj, JS_TAG_OBJECT) || !v_is_int(key)) return false;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  uint32_t idx = static_cast<uint32_t>(JS_VALUE_GET_INT(key));
  if (!js_class_is_typed_array(p->class_id) || idx >= p->u.array.count) return false;
  const uint8_t* base = p->u.array.u.uint8_ptr;
  int32_t v;
  switch (p->class_id) {
    case JS_CLASS_INT8_ARRAY: v = static_cast<int8_t>(base[idx]); break;
    case JS_CLASS_UINT8C_ARRAY:
    case JS_CLASS_UINT8_ARRAY: v = base[idx]; break;
    case JS_CLASS_INT16_ARRAY: {
      int16_t e;
      memcpy(&e, base + static_cast<size_t>(idx) * 2, 2);
      v = e;
      break;
    }
    case JS_CLASS_UINT16_ARRAY: {
      uint16_t e;
      memcpy(&e, base + static_cast<size_t>(idx) * 2, 2);
      v = e;
      break;
    }
    case JS_CLASS_INT32_ARRAY: memcpy(&v, base + static_cast<size_t>(idx) * 4, 4); break;
    case JS_CLASS_UINT32_ARRAY: {
      uint32_t e;
      memcpy(&e, base + static_cast<size_t>(idx) * 4, 4);
      *pval = JS_NewUint32(nullptr, e);
      return true;
    }
    case JS_CLASS_FLOAT32_ARRAY: {
      float e;
      memcpy(&e, base + static_cast<size_t>(idx) * 4, 4);
      *pval = __JS_NewFloat64(nullptr, e);
      return true;
    }
    case JS_CLASS_FLOAT64_ARRAY: {
      double e;
      memcpy(&e, base + static_cast<size_t>(idx) * 8, 8);
      *pval = __JS_NewFloat64(nullptr, e);
      return true;
    }
    case JS_CLASS_BIG_INT64_ARRAY:
    case JS_CLASS_BIG_UINT64_ARRAY:
      return false;  // BigInt elements
    // the test above leaves the typed kinds alone, so that the switch
    // tests the class no second time
    default: __builtin_unreachable();
  }
  *pval = JS_NewInt32(nullptr, v);
  return true;
}

// A number stored into a typed array for an integer key below its count,
// converted as the general element write converts it: an integer into any
// kind but the BigInt ones, a double into a float kind. False otherwise
// (a double into an integer kind takes the general write's conversion).
static inline bool fast_typed_put(JSValueConst obj, JSValueConst key, JSValueConst val) {
  if (!JS_VALUE_HAS_TAG(obj, JS_TAG_OBJECT) || !v_is_int(key)) return false;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  uint32_t idx = static_cast<uint32_t>(JS_VALUE_GET_INT(key));
  if (!js_class_is_typed_array(p->class_id) || idx >= p->u.array.count) return false;
  uint8_t* base = p->u.array.u.uint8_ptr;
  if (!v_is_int(val)) {
    if (JS_VALUE_GET_TAG(val) != JS_TAG_FLOAT64) return false;
    double d = JS_VALUE_GET_FLOAT64(val);
    if (p->class_id == JS_CLASS_FLOAT64_ARRAY) {
      memcpy(base + static_cast<size_t>(idx) * 8, &d, 8);
      return true;
    }
    if (p->class_id != JS_CLASS_FLOAT32_ARRAY) return false;
    float f = static_cast<float>(d);
    memcpy(base + static_cast<size_t>(idx) * 4, &f, 4);
    return true;
  }
  int32_t v = JS_VALUE_GET_INT(val);
  switch (p->class_id) {
    case JS_CLASS_UINT8C_ARRAY: base[idx] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); break;
    case JS_CLASS_INT8_ARRAY:
    case JS_CLASS_UINT8_ARRAY: base[idx] = static_cast<uint8_t>(v); break;
    case JS_CLASS_INT16_ARRAY:
    case JS_CLASS_UINT16_ARRAY: {
      uint16_t e = static_cast<uint16_t>(v);
      memcpy(base + static_cast<size_t>(idx) * 2, &e, 2);
      break;
    }
    case JS_CLASS_INT32_ARRAY:
    case JS_CLASS_UINT32_ARRAY: memcpy(base + static_cast<size_t>(idx) * 4, &v, 4); break;
    case JS_CLASS_FLOAT32_ARRAY: {
      float f = static_cast<float>(v);
      memcpy(base + static_cast<size_t>(idx) * 4, &f, 4);
      break;
    }
    case JS_CLASS_FLOAT64_ARRAY: {
      double d = v;
      memcpy(base + static_cast<size_t>(idx) * 8, &d, 8);
      break;
    }
    case JS_CLASS_BIG_INT64_ARRAY:
    case JS_CLASS_BIG_UINT64_ARRAY: return false;  // BigInt elements
    default: __builtin_unreachable();              // as in fast_typed_get
  }
  return true;
}

// The length of a typed array read as the general read gives it when the
// lookup of "length" ends at the built-in getter (the typed array
// prototypes' own, not shadowed on the way): the element count. The
// receiver is exotic for numeric keys only, and "length" is none; a
// prototype that is exotic or stored, any other property found first, or
// no getter at all leaves the read to the general routine.
static inline bool fast_typed_length(JSValueConst obj, JSValue* pval) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return false;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  if (!js_class_is_typed_array(p->class_id) || p->persistent) return false;
  for (JSObject* q = p;;) {
    if (uint32_t h = shape_find(q->shape, JS_ATOM_length)) {
      if ((get_shape_prop(q->shape)[h - 1].flags & JS_PROP_TMASK) != JS_PROP_GETSET) return false;
      JSObject* getter = q->prop[h - 1].getset->getter;
      if (!getter || getter->class_id != JS_CLASS_C_FUNCTION || getter->u.cfunc.cproto != JS_CFUNC_getter ||
          getter->u.cfunc.c_function.getter != js_typed_array_get_length)
        return false;
      *pval = JS_NewInt32(nullptr, static_cast<int32_t>(p->u.array.count));
      return true;
    }
    q = q->shape->proto;
    if (!q || q->is_exotic || q->persistent) return false;
  }
}

// The ordinary test of v against a constructor whose "prototype" holds
// proto, when it reads only data: v a primitive or an object whose
// prototype chain holds no proxy and no stored object, proto an object.
// -1 for anything else (the general routine then answers, or throws).
static inline int instanceof_walk(JSValueConst v, JSValueConst proto_value) {
  if (!prop_cache_is_object(v)) return 0;
  if (!prop_cache_is_object(proto_value)) return -1;  // the general routine throws
  JSObject* proto = JS_VALUE_GET_OBJ(proto_value);
  for (JSObject* p = JS_VALUE_GET_OBJ(v);;) {
    if (p->class_id == JS_CLASS_PROXY || p->persistent) return -1;
    p = p->shape->proto;
    if (!p) return 0;
    if (p == proto) return 1;
  }
}

// The answer of `v instanceof target` when it reads only data: target a
// script function whose Symbol.hasInstance is the built-in one and whose
// "prototype" is a data property holding an object, and v a primitive or
// an object whose prototype chain holds no proxy and no stored object. The
// two reads are remembered at the instruction (pc), each by its key. -1
// when anything else may be involved (the general routine then answers,
// from the start); a read not remembered yet is remembered for next time.
static inline int instanceof_fast(JSContext* ctx, const uint8_t* pc, JSValueConst v, JSValueConst target) {
  if (!prop_cache_is_object(target) || JS_VALUE_GET_OBJ(target)->class_id != JS_CLASS_BYTECODE_FUNCTION) return -1;
  JSObject* f = JS_VALUE_GET_OBJ(target);
  const JSFunctionBytecode* b = f->u.func.function_bytecode;
  // the function's identity fixes both reads (js_instanceof_remember)
  if (f->shape_id == b->instanceof_fn_shape_id) return instanceof_walk(v, f->prop[b->instanceof_proto_slot].value);
  JSRuntime* rt = ctx->rt;
  // both reads are remembered in the instruction's one set
  const JSPropCacheEntry* set = prop_cache_set(rt, pc);
  const JSValue* handler = prop_cache_peek_set(rt, set, f, JS_ATOM_Symbol_hasInstance);
  // a constructor's "prototype" where its last construction found it
  const JSValue* proto_slot = f->shape_id == b->ctor_fn_shape_id ? &f->prop[b->ctor_proto_slot].value
                                                                 : prop_cache_peek_set(rt, set, f, JS_ATOM_prototype);
  if (!handler || !proto_slot) {
    JSValue val;
    if (!handler && js_prop_cache_get_miss(ctx, nullptr, pc, target, JS_ATOM_Symbol_hasInstance, &val))
      JS_FreeValue(ctx, val);
    if (!proto_slot && js_prop_cache_get_miss(ctx, nullptr, pc, target, JS_ATOM_prototype, &val))
      JS_FreeValue(ctx, val);
    js_instanceof_remember(f);
    return -1;
  }
  if (!prop_cache_is_object(*handler)) return -1;
  const JSObject* h = JS_VALUE_GET_OBJ(*handler);
  if (h->class_id != JS_CLASS_C_FUNCTION || h->u.cfunc.magic != 0 ||
      h->u.cfunc.c_function.generic != js_function_hasInstance)
    return -1;
  return instanceof_walk(v, *proto_slot);
}

// A call `s.charCodeAt(i)` answered without the call: the callee is the
// built-in charCodeAt (any realm's: the answer is the same), the receiver
// a string and the index an integer, for which the built-in reads one unit
// (NaN past the end) and can neither throw nor run anything else. The call
// step is counted as the call would count it; a step that would poll the
// interrupt handler takes the call. False leaves the call to run.
static inline bool string_unit_call(JSContext* ctx, JSValueConst func, JSValueConst this_obj, JSValueConst arg,
                                    JSValue* pres) {
  if (!prop_cache_is_object(func) || !JS_VALUE_HAS_TAG(this_obj, JS_TAG_STRING) || !v_is_int(arg)) return false;
  const JSObject* f = JS_VALUE_GET_OBJ(func);
  if (f->class_id != JS_CLASS_C_FUNCTION || f->u.cfunc.cproto != JS_CFUNC_generic ||
      f->u.cfunc.c_function.generic != js_string_charCodeAt || ctx->interrupt_counter <= 0)
    return false;
  ctx->interrupt_counter--;
  const JSString* p = JS_VALUE_GET_STRING(this_obj);
  uint32_t idx = static_cast<uint32_t>(JS_VALUE_GET_INT(arg));
  *pres = idx < p->len ? JS_NewInt32(ctx, string_get(p, idx)) : JS_NAN;
  return true;
}

// The string a push_atom_value operand names when the atom is a string
// (every string constant of the code), else null: the instruction pushes
// that string itself.
static inline JSString* interp_string_constant(JSRuntime* rt, JSAtom atom) {
  if (__JS_AtomIsTaggedInt(atom)) return nullptr;
  JSAtomStruct* p = rt->atom_array[atom];
  return p->atom_type == JS_ATOM_TYPE_STRING ? p : nullptr;
}

// The answer of `v op s` for a string constant s and op one of the four
// equality tests, when no conversion can be involved: a string v compares
// by its characters under all four, any other v never equals s under the
// strict two, and null or undefined never equals a string under the loose
// two. -1 when the loose test may convert (a number, a boolean, an object),
// which the general routine then does.
static inline int string_constant_test(JSValueConst v, const JSString* s, int op) {
  bool negated = op == OP_neq || op == OP_strict_neq;
  if (JS_VALUE_GET_TAG(v) == JS_TAG_STRING) return js_string_equal(JS_VALUE_GET_STRING(v), s) ^ negated;
  if (op == OP_strict_eq || op == OP_strict_neq) return negated;
  if (JS_VALUE_GET_TAG(v) == JS_TAG_NULL || JS_VALUE_GET_TAG(v) == JS_TAG_UNDEFINED) return negated;
  return -1;
}

static inline bool is_equality_op(int op) {
  return op == OP_strict_eq || op == OP_strict_neq || op == OP_eq || op == OP_neq;
}

// The answer of a call of one argument when it is the built-in
// String.fromCharCode (any realm's) and the argument an integer whose code
// unit is below 256: the runtime's shared string of that unit, which the
// built-in gives too, with nothing to convert, throw or allocate. The call
// step is counted as string_unit_call counts it. False leaves the call to
// run.
static inline bool char_string_call(JSContext* ctx, JSValueConst func, JSValueConst arg, JSValue* pres) {
  if (!prop_cache_is_object(func) || !v_is_int(arg)) return false;
  const JSObject* f = JS_VALUE_GET_OBJ(func);
  if (f->class_id != JS_CLASS_C_FUNCTION || f->u.cfunc.cproto != JS_CFUNC_generic ||
      f->u.cfunc.c_function.generic != js_string_fromCharCode || ctx->interrupt_counter <= 0)
    return false;
  uint16_t unit = static_cast<uint16_t>(JS_VALUE_GET_INT(arg));
  JSString* p = unit < 0x100 ? ctx->rt->char_strings[unit] : nullptr;
  if (!p) return false;
  ctx->interrupt_counter--;
  p->header.ref_count++;
  *pres = JS_MKPTR(JS_TAG_STRING, p);
  return true;
}

// ToInt32 of a number word when it is cheap: an integer, or a finite float
// below 2^63 in magnitude (truncated, then taken modulo 2^32).
static inline bool v_to_int32_fast(JSValue v, int32_t* pres) {
  if (v_is_int(v)) {
    *pres = JS_VALUE_GET_INT(v);
    return true;
  }
  if (!v_is_float(v)) return false;
  double d = JS_VALUE_GET_FLOAT64(v);
  if (!(fabs(d) < 9.2e18)) return false;  // NaN, the infinities and huge numbers
  *pres = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d))));
  return true;
}

// Both operands are number words of which at least one is a float: the
// float operation of the slow routines applies unless math mode is on.
#define MIXED_NUMBERS(op1, op2) (v_is_number(op1) && v_is_number(op2) && !(sf->js_mode & JS_MODE_MATH))

#define MAX_SAFE_INTEGER ((int64_t(1) << 53) - 1)

// The stack check of a call entry, inline: this frame's address stands for
// the stack position (the limit keeps a margin far above one frame). One
// unsigned compare: no address is below a limit of 0 (no limit), and a
// frame (at most three times 65,535 values) never reaches below address 0
// from a stack at the top of the address space.
static inline bool interp_stack_overflow(JSRuntime* rt, size_t alloca_size) {
  uintptr_t sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return sp - alloca_size < rt->stack_limit;
}

// ReferenceError "%s is not initialized" for a local (is_ref false) or a
// closure variable (is_ref true) of the running function.
static void js_throw_uninitialized_var(JSContext* ctx, JSFunctionBytecode* b, int idx, bool is_ref) {
  JSAtom name;
  if (is_ref)
    name = b->closure_var[idx].var_name;
  else
    name = b->vardefs ? b->vardefs[b->arg_count + idx].var_name : JS_ATOM_NULL;
  JS_ThrowReferenceErrorUninitialized(ctx, name);
}

// A direct eval's callee is the realm's own eval function; anything else
// is called as an ordinary function.
static JSValue js_direct_eval(JSContext* ctx, JSValueConst func, int argc, JSValueConst* argv, int scope_idx) {
  if (js_same_value(ctx, func, ctx->eval_obj) && JS_IsObject(func)) {
    JSValueConst src = argc > 0 ? argv[0] : JS_UNDEFINED;
    return JS_EvalObject(ctx, JS_UNDEFINED, src, JS_EVAL_TYPE_DIRECT, scope_idx);
  }
  return JS_CallInternal(ctx, func, JS_UNDEFINED, JS_UNDEFINED, argc, argv, 0);
}

// The bottom of the running frame's operand stack, just past its locals:
// found again where an exception or a loop's early return unwinds it, so
// that no call stores it.
static inline JSValue* interp_stack_bottom(const JSInterpFrame* sf) { return sf->var_buf + sf->b->var_count; }

// Releases what a method call leaves on its caller's operand stack: the
// receiver and the method one by one, then the arguments from argv up to
// end. The two are no loop, so that the skip of each release jumps ahead
// and the common call runs no loop step for them (a loop's test and its
// jump back cost about as much as the release of an object).
static inline __attribute__((always_inline)) void interp_release_method_call(JSRuntime* rt, JSValue* argv,
                                                                             const JSValue* end) {
  JS_FreeValueRT(rt, argv[-2]);
  JS_FreeValueRT(rt, argv[-1]);
  for (JSValue* v = argv; v < end; v++) JS_FreeValueRT(rt, *v);
}

// ---- resuming suspended frames ------------------------------------------------------------------------

// A call's argument count (the low half) and its JS_CALL_FLAG_ bits (the
// high half) in one word: the loop's entry then takes six arguments, all
// in registers, and a call from the loop passes nothing on the stack.
static inline uint64_t interp_count_and_flags(int argc, int flags) {
  return static_cast<uint32_t>(argc) | static_cast<uint64_t>(static_cast<uint32_t>(flags)) << 32;
}
// Whether the word holds the flag: tested in place, so that the count
// stays in its register.
static inline bool interp_call_has_flag(uint64_t count_and_flags, int flag) {
  return (count_and_flags & (static_cast<uint64_t>(static_cast<uint32_t>(flag)) << 32)) != 0;
}

static JSValue interp_run(JSContext* caller_ctx, JSValueConst func_obj, JSValueConst this_obj, JSValueConst new_target,
                          uint64_t count_and_flags, JSValueConst* argv);

JSValue async_func_resume(JSContext* ctx, JSAsyncFunctionState* s) {
  if (js_check_stack_overflow(ctx->rt, 0)) return JS_ThrowStackOverflow(ctx);
  // The state travels in the place of new.target (no object); the frame's
  // own function and the copy flag send the loop down its rare path, where
  // it finds the resume.
  return interp_run(ctx, s->frame.cur_func, s->this_val, JS_MKPTR(JS_TAG_INT, s),
                    interp_count_and_flags(s->argc, JS_CALL_FLAG_GENERATOR | JS_CALL_FLAG_COPY_ARGV), s->frame.arg_buf);
}

// ---- the call entry ---------------------------------------------------------------------------------------

// The first arg_count slots of a frame that copies its arguments: the
// call's argc values with a reference each, undefined past them. Out of
// line: the common call passes what the function declares and copies
// nothing.
static __attribute__((noinline)) void interp_copy_arguments(JSValue* slots, int argc, const JSValue* argv,
                                                            int arg_count) {
  int n = min_int(argc, arg_count);
  for (int i = 0; i < n; i++) slots[i] = JS_DupValueRT(nullptr, argv[i]);
  for (int i = n; i < arg_count; i++) slots[i] = JS_UNDEFINED;
}

static JSValue call_other(JSContext* caller_ctx, JSValueConst func_obj, JSValueConst this_obj, JSValueConst new_target,
                          int argc, JSValueConst* argv, int flags);

// The loop's entry whose step runs the budget out: the handler's poll,
// then the entry again with the step given back (it counts it anew). A
// function of its own, so that the entry's usual path keeps none of its
// arguments in registers across a call.
static __attribute__((noinline, cold)) JSValue interp_run_polled(JSContext* caller_ctx, JSValueConst func_obj,
                                                                 JSValueConst this_obj, JSValueConst new_target,
                                                                 uint64_t count_and_flags, JSValueConst* argv) {
  if (__js_poll_interrupts(caller_ctx)) return JS_EXCEPTION;
  caller_ctx->interrupt_counter++;
  return interp_run(caller_ctx, func_obj, this_obj, new_target, count_and_flags, argv);
}

// A plain call from the loop: a script function straight to the loop, with
// the same tests the call entry makes, anything else past the entry.
static inline __attribute__((always_inline)) JSValue interp_call(JSContext* ctx, JSValueConst func_obj,
                                                                 JSValueConst this_obj, int argc, JSValueConst* argv) {
  if (prop_cache_is_object(func_obj) && JS_VALUE_GET_OBJ(func_obj)->class_id == JS_CLASS_BYTECODE_FUNCTION) [[likely]]
    return interp_run(ctx, func_obj, this_obj, JS_UNDEFINED, interp_count_and_flags(argc, 0), argv);
  return call_other(ctx, func_obj, this_obj, JS_UNDEFINED, argc, argv, 0);
}

// The dispatch loop: runs a script function's frame from its start, or a
// suspended frame from where it stopped (JS_CALL_FLAG_GENERATOR, see
// async_func_resume); either way its step is counted here. The callee is
// checked by the caller. Out of line, so that the call entry stays a leaf
// whose native calls skip this function's frame set-up. Its start is
// pinned to 64 bytes: code added before it in the program no longer moves
// its instructions against the fetch lines (with its labels on 32 bytes,
// see CMakeLists.txt).
static __attribute__((noinline, aligned(64))) JSValue interp_run(JSContext* caller_ctx, JSValueConst func_obj,
                                                                 JSValueConst this_obj, JSValueConst new_target,
                                                                 uint64_t count_and_flags, JSValueConst* argv) {
  JSRuntime* rt = caller_ctx->rt;
  int argc = static_cast<int>(static_cast<uint32_t>(count_and_flags));
  // The running frame: the loop reads the frame's state (its function,
  // realm, slots, this value and arguments) through its record.
  JSInterpFrame sf_s, *sf;
  const uint8_t* pc;
  JSValue* sp;
  JSValue ret_val;
  int opcode, call_argc;
  JSValue* call_argv;
  static const void* const dispatch_table[256] = {
#define FMT(f)
#define DEF(id, size, n_pop, n_push, f) &&lbl_OP_##id,
#define def(id, size, n_pop, n_push, f)
#include "engine/jsengine/compiler/js_opcode.h"
  };
  static_assert(OP_COUNT == 256, "every byte value has its entry");

  {
    if (js_interrupt_step_due(caller_ctx)) [[unlikely]]
      return interp_run_polled(caller_ctx, func_obj, this_obj, new_target, count_and_flags, argv);
    JSObject* p = JS_VALUE_GET_OBJ(func_obj);
    JSFunctionBytecode* b = p->u.func.function_bytecode;
    if (b->waiting_code && js_bytecode_make_code_slow(caller_ctx, b)) [[unlikely]]
      return JS_EXCEPTION;
    // The call's own values go into the record first: none of them stays
    // in a register through the frame's set-up.
    sf = &sf_s;
    interp_frame_take_call(sf, func_obj, this_obj, new_target, argc, argv, caller_ctx, b, p->u.func.var_refs);
    // The arguments are copied into the frame only when the call passes
    // fewer than the function declares or the caller asks for copies;
    // otherwise the frame reads the caller's own values in place.
    size_t n_copied = 0;
    if (argc < b->arg_count || interp_call_has_flag(count_and_flags, JS_CALL_FLAG_COPY_ARGV)) [[unlikely]] {
      if (interp_call_has_flag(count_and_flags, JS_CALL_FLAG_GENERATOR)) goto resume_frame;
      n_copied = b->arg_count;
    }
    size_t alloca_size = sizeof(JSValue) * (n_copied + b->var_count + b->stack_size);
    if (interp_stack_overflow(rt, alloca_size)) return JS_ThrowStackOverflow(caller_ctx);
    JSValue* local_buf = static_cast<JSValue*>(__builtin_alloca(alloca_size));
    JSValue* var_buf = local_buf;
    if (n_copied) [[unlikely]] {
      interp_copy_arguments(local_buf, argc, argv, b->arg_count);
      sf->arg_buf = local_buf;
      var_buf += n_copied;
      // the list from the start: the frame's return then takes the rare
      // path, which releases the copies too
      init_list_head(&sf->var_ref_list);
    } else {
      sf->arg_buf = const_cast<JSValue*>(argv);
      sf->var_ref_list.next = nullptr;
    }
    sf->var_buf = var_buf;
    JSValue* stack_buf = var_buf + b->var_count;
    for (JSValue* v = var_buf; v < stack_buf; v++) *v = JS_UNDEFINED;
    sp = stack_buf;
    sf->js_mode = b->js_mode;
    pc = b->byte_code_buf;
    sf->prev_frame = rt->current_stack_frame;
    rt->current_stack_frame = sf;
    sf->ctx = b->realm;  // from here on the function's own realm
  }
restart:
  for (;;) {
    opcode = *pc++;
    // backtraces and line look-ups of this frame see the running instruction
    sf->cur_pc = pc;
    // Threaded dispatch: the jump goes straight to the instruction's label
    // and the compiler copies it to the end of every instruction, so each
    // one predicts its successor on its own. The switch keeps the structure
    // (and its break statements) of the code.
    goto* dispatch_table[opcode];
    switch (opcode) {
      // ---- pushing values ----------------------------------------------------------------------------
      CASE(OP_push_i32) : * sp++ = JS_NewInt32(sf->ctx, bc_read_i32(pc));
      pc += 4;
      BREAK;
      // a body each, with its number a constant
#define PUSH_SMALL_CASE(op, k)                 \
  CASE(op) : * sp++ = JS_NewInt32(sf->ctx, k); \
  BREAK;
      PUSH_SMALL_CASE(OP_push_minus1, -1)
      CASE(OP_push_0) : {
        // an int32 or-ed with 0 (x | 0) is itself: neither is pushed nor
        // the or dispatched
        if (*pc == OP_or && v_is_int(sp[-1])) {
          pc++;
          BREAK;
        }
        *sp++ = JS_NewInt32(sf->ctx, 0);
        BREAK;
      }
#undef PUSH_SMALL_CASE
      // an int32 shifted right or masked by the constant at once, as
      // push_i8 and push_i16 take theirs
#define PUSH_SMALL_FUSED_CASE(op, k)                                  \
  CASE(op) : {                                                        \
    if (*pc == OP_sar && v_is_int(sp[-1])) {                          \
      sp[-1] = JS_NewInt32(sf->ctx, JS_VALUE_GET_INT(sp[-1]) >> (k)); \
      pc++;                                                           \
      BREAK;                                                          \
    }                                                                 \
    if (*pc == OP_and && v_is_int(sp[-1])) {                          \
      sp[-1] = JS_NewInt32(sf->ctx, JS_VALUE_GET_INT(sp[-1]) & (k));  \
      pc++;                                                           \
      BREAK;                                                          \
    }                                                                 \
    *sp++ = JS_NewInt32(sf->ctx, k);                                  \
    BREAK;                                                            \
  }
      PUSH_SMALL_FUSED_CASE(OP_push_1, 1)
      PUSH_SMALL_FUSED_CASE(OP_push_2, 2)
      PUSH_SMALL_FUSED_CASE(OP_push_3, 3)
      PUSH_SMALL_FUSED_CASE(OP_push_4, 4)
      PUSH_SMALL_FUSED_CASE(OP_push_5, 5)
      PUSH_SMALL_FUSED_CASE(OP_push_6, 6)
      PUSH_SMALL_FUSED_CASE(OP_push_7, 7)
#undef PUSH_SMALL_FUSED_CASE
      CASE(OP_push_i8) : {
        // an int32 shifted by a constant of 0 to 31 at once (math mode
        // keeps its own left shift)
        int next = pc[1];
        if ((next == OP_sar || (next == OP_shl && !(sf->js_mode & JS_MODE_MATH))) && *pc < 32 && v_is_int(sp[-1])) {
          int32_t v = JS_VALUE_GET_INT(sp[-1]);
          sp[-1] =
              JS_NewInt32(sf->ctx, next == OP_sar ? v >> *pc : static_cast<int32_t>(static_cast<uint32_t>(v) << *pc));
          pc += 2;
          BREAK;
        }
        *sp++ = JS_NewInt32(sf->ctx, static_cast<int8_t>(*pc));
        pc += 1;
        BREAK;
      }
      CASE(OP_push_i16) : {
        // an int32 masked by the constant at once
        if (pc[2] == OP_and && v_is_int(sp[-1])) {
          sp[-1] = JS_NewInt32(sf->ctx, JS_VALUE_GET_INT(sp[-1]) & bc_read_i16(pc));
          pc += 3;
          BREAK;
        }
        *sp++ = JS_NewInt32(sf->ctx, bc_read_i16(pc));
        pc += 2;
        BREAK;
      }
      CASE(OP_push_const) : * sp++ = JS_DupValue(sf->ctx, sf->b->cpool[bc_read_u32(pc)]);
      pc += 4;
      BREAK;
      CASE(OP_push_const8) : * sp++ = JS_DupValue(sf->ctx, sf->b->cpool[*pc++]);
      BREAK;
      CASE(OP_fclosure) : CASE(OP_fclosure8) : {
        uint32_t idx;
        if (ENTRY_OPCODE == OP_fclosure) {
          idx = bc_read_u32(pc);
          pc += 4;
        } else {
          idx = *pc++;
        }
        JSValue bfunc = JS_DupValue(sf->ctx, sf->b->cpool[idx]);
        // the name an anonymous function receives next is given at once
        JSAtom named_by = JS_ATOM_NULL;
        if (*pc == OP_set_name) {
          named_by = bc_read_u32(pc + 1);
          pc += 5;
        }
        *sp++ = js_closure(sf->ctx, bfunc, sf->var_refs, sf, named_by);
        if (JS_IsException(sp[-1])) goto exception;
        BREAK;
      }
      CASE(OP_push_atom_value) : {
        if (JSString* str = interp_string_constant(rt, bc_read_u32(pc))) {
          // a test of the value below against the constant answers on
          // the spot, without the constant's push
          if (int next = pc[4]; is_equality_op(next)) {
            if (int res = string_constant_test(sp[-1], str, next); res >= 0) {
              JS_FreeValue(sf->ctx, sp[-1]);
              pc += 5;
              BRANCH_ON_TEST_OF(res, 1);
            }
          }
          *sp++ = JS_DupValue(sf->ctx, JS_MKPTR(JS_TAG_STRING, str));
          pc += 4;
          BREAK;
        }
        *sp++ = JS_AtomToValue(sf->ctx, bc_read_u32(pc));
        pc += 4;
        if (JS_IsException(sp[-1])) goto exception;
        BREAK;
      }
      CASE(OP_push_empty_string) : * sp++ = JS_AtomToString(sf->ctx, JS_ATOM_empty_string);
      BREAK;
      CASE(OP_private_symbol) : {
        JSValue sym = JS_NewSymbolFromAtom(sf->ctx, bc_read_u32(pc), JS_ATOM_TYPE_PRIVATE);
        pc += 4;
        if (JS_IsException(sym)) goto exception;
        *sp++ = sym;
        BREAK;
      }
      CASE(OP_undefined) : * sp++ = JS_UNDEFINED;
      BREAK;
      CASE(OP_null) : if (*pc == OP_eq || *pc == OP_neq) goto loose_test_of_null;
      *sp++ = JS_NULL;
      BREAK;
      CASE(OP_push_false) : * sp++ = JS_FALSE;
      BREAK;
      CASE(OP_push_true) : * sp++ = JS_TRUE;
      BREAK;
      CASE(OP_push_this)
          :  // an object receiver read from at once takes no reference
            if (JS_VALUE_GET_TAG(sf->this_val) == JS_TAG_OBJECT) {
        PUSH_VALUE_OR_FIELD_RUN(sf->this_val);
        BREAK;
      }
      if (sf->b->js_mode & JS_MODE_STRICT) {
        *sp++ = JS_DupValue(sf->ctx, sf->this_val);
      } else {
        JSValue val;
        switch (JS_VALUE_GET_TAG(sf->this_val)) {
          case JS_TAG_OBJECT: val = JS_DupValue(sf->ctx, sf->this_val); break;
          case JS_TAG_NULL:
          case JS_TAG_UNDEFINED: val = JS_DupValue(sf->ctx, sf->ctx->global_obj); break;
          default:
            val = JS_ToObject(sf->ctx, sf->this_val);
            if (JS_IsException(val)) goto exception;
            break;
        }
        *sp++ = val;
      }
      BREAK;
      CASE(OP_object) : * sp++ = JS_NewObject(sf->ctx);
      if (JS_IsException(sp[-1])) goto exception;
      BREAK;
      CASE(OP_special_object) : {
        int kind = *pc++;
        JSValue val;
        switch (kind) {
          case OP_SPECIAL_OBJECT_ARGUMENTS: val = js_build_arguments(sf->ctx, sf->argc, sf->argv); break;
          case OP_SPECIAL_OBJECT_MAPPED_ARGUMENTS:
            val = js_build_mapped_arguments(sf->ctx, sf->argc, sf->argv, sf, min_int(sf->argc, sf->b->arg_count));
            break;
          case OP_SPECIAL_OBJECT_THIS_FUNC: val = JS_DupValue(sf->ctx, sf->cur_func); break;
          case OP_SPECIAL_OBJECT_NEW_TARGET: val = JS_DupValue(sf->ctx, sf->new_target); break;
          case OP_SPECIAL_OBJECT_HOME_OBJECT: {
            JSObject* home = js_func_home_object(JS_VALUE_GET_OBJ(sf->cur_func));
            val = home ? JS_DupValue(sf->ctx, JS_MKPTR(JS_TAG_OBJECT, home)) : JS_UNDEFINED;
            break;
          }
          case OP_SPECIAL_OBJECT_VAR_OBJECT: val = JS_NewObjectProto(sf->ctx, JS_NULL); break;
          case OP_SPECIAL_OBJECT_IMPORT_META: val = js_import_meta(sf->ctx); break;
          default:
            pc--;  // the report names the instruction's own position
            goto invalid_opcode;
        }
        if (JS_IsException(val)) goto exception;
        *sp++ = val;
        BREAK;
      }
      CASE(OP_rest) : {
        int first = bc_read_u16(pc);
        pc += 2;
        JSValue val = js_build_rest(sf->ctx, first, sf->argc, sf->argv);
        if (JS_IsException(val)) goto exception;
        *sp++ = val;
        BREAK;
      }

      // ---- rearranging the stack ---------------------------------------------------------------------
      CASE(OP_drop) : JS_FreeValue(sf->ctx, *--sp);
      BREAK;
      CASE(OP_nip) : JS_FreeValue(sf->ctx, sp[-2]);
      sp[-2] = sp[-1];
      sp--;
      BREAK;
      CASE(OP_nip1) : JS_FreeValue(sf->ctx, sp[-3]);
      sp[-3] = sp[-2];
      sp[-2] = sp[-1];
      sp--;
      BREAK;
      CASE(OP_dup) : {
        // a switch's case test against a string constant (dup, the
        // constant, a strict test) answers beside the value it keeps
        if (pc[0] == OP_push_atom_value && (pc[5] == OP_strict_eq || pc[5] == OP_strict_neq)) {
          if (JSString* str = interp_string_constant(rt, bc_read_u32(pc + 1))) {
            int res = string_constant_test(sp[-1], str, pc[5]);
            pc += 6;
            BRANCH_ON_TEST_OF(res, 0);
          }
        }
        sp[0] = JS_DupValue(sf->ctx, sp[-1]);
        sp++;
        BREAK;
      }
      CASE(OP_dup1)
          :  // a b -> a a b
            sp[0] = sp[-1];
      sp[-1] = JS_DupValue(sf->ctx, sp[-2]);
      sp++;
      BREAK;
      CASE(OP_dup2)
          :  // a b -> a b a b
            sp[0] = JS_DupValue(sf->ctx, sp[-2]);
      sp[1] = JS_DupValue(sf->ctx, sp[-1]);
      sp += 2;
      BREAK;
      CASE(OP_dup3)
          :  // a b c -> a b c a b c
            sp[0] = JS_DupValue(sf->ctx, sp[-3]);
      sp[1] = JS_DupValue(sf->ctx, sp[-2]);
      sp[2] = JS_DupValue(sf->ctx, sp[-1]);
      sp += 3;
      BREAK;
      CASE(OP_insert2)
          :  // a b -> b a b
            sp[0] = sp[-1];
      sp[-1] = sp[-2];
      sp[-2] = JS_DupValue(sf->ctx, sp[0]);
      sp++;
      BREAK;
      CASE(OP_insert3)
          :  // a b c -> c a b c
            sp[0] = sp[-1];
      sp[-1] = sp[-2];
      sp[-2] = sp[-3];
      sp[-3] = JS_DupValue(sf->ctx, sp[0]);
      sp++;
      BREAK;
      CASE(OP_insert4)
          :  // a b c d -> d a b c d
            sp[0] = sp[-1];
      sp[-1] = sp[-2];
      sp[-2] = sp[-3];
      sp[-3] = sp[-4];
      sp[-4] = JS_DupValue(sf->ctx, sp[0]);
      sp++;
      BREAK;
      CASE(OP_perm3) : {  // a b c -> b a c
        JSValue tmp = sp[-2];
        sp[-2] = sp[-3];
        sp[-3] = tmp;
        BREAK;
      }
      CASE(OP_perm4) : {  // a b c d -> c a b d
        JSValue tmp = sp[-2];
        sp[-2] = sp[-3];
        sp[-3] = sp[-4];
        sp[-4] = tmp;
        BREAK;
      }
      CASE(OP_perm5) : {  // a b c d e -> d a b c e
        JSValue tmp = sp[-2];
        sp[-2] = sp[-3];
        sp[-3] = sp[-4];
        sp[-4] = sp[-5];
        sp[-5] = tmp;
        BREAK;
      }
      CASE(OP_swap) : {
        JSValue tmp = sp[-2];
        sp[-2] = sp[-1];
        sp[-1] = tmp;
        BREAK;
      }
      CASE(OP_swap2) : {  // a b c d -> c d a b
        JSValue tmp1 = sp[-4], tmp2 = sp[-3];
        sp[-4] = sp[-2];
        sp[-3] = sp[-1];
        sp[-2] = tmp1;
        sp[-1] = tmp2;
        BREAK;
      }
      CASE(OP_rot3l) : {  // a b c -> b c a
        JSValue tmp = sp[-3];
        sp[-3] = sp[-2];
        sp[-2] = sp[-1];
        sp[-1] = tmp;
        BREAK;
      }
      CASE(OP_rot3r) : {  // a b c -> c a b
        JSValue tmp = sp[-1];
        sp[-1] = sp[-2];
        sp[-2] = sp[-3];
        sp[-3] = tmp;
        BREAK;
      }
      CASE(OP_rot4l) : {  // a b c d -> b c d a
        JSValue tmp = sp[-4];
        sp[-4] = sp[-3];
        sp[-3] = sp[-2];
        sp[-2] = sp[-1];
        sp[-1] = tmp;
        BREAK;
      }
      CASE(OP_rot5l) : {  // a b c d e -> b c d e a
        JSValue tmp = sp[-5];
        sp[-5] = sp[-4];
        sp[-4] = sp[-3];
        sp[-3] = sp[-2];
        sp[-2] = sp[-1];
        sp[-1] = tmp;
        BREAK;
      }

      // ---- calls -----------------------------------------------------------------------------------------
      CASE(OP_call0) : CASE(OP_call1) : CASE(OP_call2) : CASE(OP_call3) : opcode = ENTRY_OPCODE;
      call_argc = opcode - OP_call0;
      goto has_call_argc;
      CASE(OP_call) : CASE(OP_tail_call) : opcode = ENTRY_OPCODE;
      call_argc = bc_read_u16(pc);
      pc += 2;
    has_call_argc:
      call_argv = sp - call_argc;
      ret_val = interp_call(sf->ctx, call_argv[-1], JS_UNDEFINED, call_argc, call_argv);
      if (JS_IsException(ret_val)) goto exception;
      if (opcode == OP_tail_call) goto done;
      for (JSValue* v = call_argv - 1; v < sp; v++) JS_FreeValueRT(rt, *v);
      sp = call_argv;
      sp[-1] = ret_val;
      BREAK;
      CASE(OP_call_method) : CASE(OP_tail_call_method) : opcode = ENTRY_OPCODE;
      call_argc = bc_read_u16(pc);
      call_argv = sp - call_argc;
      if (prop_cache_is_object(call_argv[-1]) &&
          JS_VALUE_GET_OBJ(call_argv[-1])->class_id == JS_CLASS_BYTECODE_FUNCTION) [[likely]] {
        // a method that only reads a value answers without a frame; it
        // counts its interrupt step as a call does (a step due takes the
        // frame, which polls)
        JSFunctionBytecode* mb = JS_VALUE_GET_OBJ(call_argv[-1])->u.func.function_bytecode;
        uint32_t reads;
        if (mb->method_reads != JS_METHOD_READS_NONE && (reads = method_reads_of(mb)) != JS_METHOD_READS_NONE &&
            sf->ctx->interrupt_counter > 1 && method_read(rt, mb, call_argv[-2], call_argc, call_argv, &ret_val)) {
          // a forwarding body's call is a second one
          sf->ctx->interrupt_counter -= reads == JS_METHOD_READS_FORWARD ? 2 : 1;
        } else {
          ret_val = interp_run(sf->ctx, call_argv[-1], call_argv[-2], JS_UNDEFINED,
                               interp_count_and_flags(call_argc, 0), call_argv);
        }
      } else if (call_argc == 1 && (string_unit_call(sf->ctx, call_argv[-1], call_argv[-2], call_argv[0], &ret_val) ||
                                    char_string_call(sf->ctx, call_argv[-1], call_argv[0], &ret_val))) {
        // the frame's end releases the receiver and the callee
        if (opcode == OP_tail_call_method) goto done;
        // the index is an integer: only the receiver and the callee hold references
        JS_FreeValueRT(rt, call_argv[-2]);
        JS_FreeValueRT(rt, call_argv[-1]);
        pc += 2;
        sp = call_argv - 1;
        sp[-1] = ret_val;
        BREAK;
      } else {
        ret_val = call_other(sf->ctx, call_argv[-1], call_argv[-2], JS_UNDEFINED, call_argc, call_argv, 0);
      }
      if (JS_IsException(ret_val)) goto exception;
      if (opcode == OP_tail_call_method) goto done;
      // past the operand only now: the position stays in its register
      // through the call
      pc += 2;
      interp_release_method_call(rt, call_argv, sp);
      sp = call_argv - 1;
      sp[-1] = ret_val;
      BREAK;
      CASE(OP_call_constructor) : call_argc = bc_read_u16(pc);
      pc += 2;
      call_argv = sp - call_argc;
      // `new f(...)` of a script function that makes its own this goes
      // straight to the construction
      if (prop_cache_is_object(call_argv[-2]) &&
          JS_VALUE_GET_OBJ(call_argv[-2])->class_id == JS_CLASS_BYTECODE_FUNCTION &&
          JS_VALUE_GET_OBJ(call_argv[-2])->is_constructor &&
          !JS_VALUE_GET_OBJ(call_argv[-2])->u.func.function_bytecode->is_derived_class_constructor) [[likely]]
        ret_val =
            js_construct_script(sf->ctx, call_argv[-2], call_argv[-1], call_argc, call_argv, JS_CALL_FLAG_CONSTRUCTOR);
      else
        ret_val = JS_CallConstructorInternal(sf->ctx, call_argv[-2], call_argv[-1], call_argc, call_argv, 0);
      if (JS_IsException(ret_val)) goto exception;
      for (JSValue* v = call_argv - 2; v < sp; v++) JS_FreeValueRT(rt, *v);
      sp = call_argv - 1;
      sp[-1] = ret_val;
      BREAK;
      CASE(OP_array_from) : {
        call_argc = bc_read_u16(pc);
        pc += 2;
        JSValue arr = JS_NewArray(sf->ctx);
        if (JS_IsException(arr)) goto exception;
        if (call_argc > 0) {
          JSObject* pa = JS_VALUE_GET_OBJ(arr);
          if (expand_fast_array(sf->ctx, pa, call_argc)) {
            JS_FreeValue(sf->ctx, arr);
            goto exception;
          }
          // the values move from the stack into the elements
          call_argv = sp - call_argc;
          for (int i = 0; i < call_argc; i++) pa->u.array.u.values[i] = call_argv[i];
          pa->u.array.count = call_argc;
          pa->prop[0].value = JS_NewInt32(sf->ctx, call_argc);
          sp = call_argv;
        }
        *sp++ = arr;
        BREAK;
      }
      CASE(OP_apply) : {
        int magic = bc_read_u16(pc);
        pc += 2;
        JSValue ret = js_function_apply(sf->ctx, sp[-3], 2, &sp[-2], magic);
        if (JS_IsException(ret)) goto exception;
        JS_FreeValue(sf->ctx, sp[-3]);
        JS_FreeValue(sf->ctx, sp[-2]);
        JS_FreeValue(sf->ctx, sp[-1]);
        sp -= 2;
        sp[-1] = ret;
        BREAK;
      }
      // `arguments` of a function that makes no object until a use needs one
      CASE(OP_get_arguments_length) : {
        JSValue obj = sf->var_buf[bc_read_u16(pc)];
        pc += 2;
        if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) {
          *sp++ = JS_NewInt32(sf->ctx, sf->argc);
          BREAK;
        }
        SAVE_PC;
        JSValue val = JS_GetPropertyInternal(sf->ctx, obj, JS_ATOM_length, obj, false);
        if (JS_IsException(val)) goto exception;
        *sp++ = val;
        BREAK;
      }
      CASE(OP_get_argument) : {
        JSValue* slot = &sf->var_buf[bc_read_u16(pc)];
        pc += 2;
        if (JS_VALUE_GET_TAG(*slot) != JS_TAG_OBJECT && v_is_int(sp[-1]) &&
            static_cast<uint32_t>(JS_VALUE_GET_INT(sp[-1])) < static_cast<uint32_t>(sf->argc)) {
          int i = JS_VALUE_GET_INT(sp[-1]);
          sp[-1] = JS_DupValue(sf->ctx, i < sf->b->arg_count ? sf->arg_buf[i] : sf->argv[i]);
          BREAK;
        }
        SAVE_PC;
        sp[-1] = js_frame_argument_read(sf->ctx, sf, slot, sp[-1]);
        if (JS_IsException(sp[-1])) goto exception;
        BREAK;
      }
      CASE(OP_apply_arguments) : {
        JSValue* slot = &sf->var_buf[bc_read_u16(pc)];
        pc += 2;
        ret_val = js_frame_arguments_apply(sf->ctx, sf, slot, sp - 3);
        if (JS_IsException(ret_val)) goto exception;
        JS_FreeValue(sf->ctx, sp[-3]);
        JS_FreeValue(sf->ctx, sp[-2]);
        JS_FreeValue(sf->ctx, sp[-1]);
        sp -= 2;
        sp[-1] = ret_val;
        BREAK;
      }
      CASE(OP_eval) : {
        call_argc = bc_read_u16(pc);
        int scope_idx = bc_read_u16(pc + 2) - 1;
        pc += 4;
        call_argv = sp - call_argc;
        ret_val = js_direct_eval(sf->ctx, call_argv[-1], call_argc, call_argv, scope_idx);
        if (JS_IsException(ret_val)) goto exception;
        for (JSValue* v = call_argv - 1; v < sp; v++) JS_FreeValue(sf->ctx, *v);
        sp = call_argv;
        sp[-1] = ret_val;
        BREAK;
      }
      CASE(OP_apply_eval) : {
        int scope_idx = bc_read_u16(pc) - 1;
        pc += 2;
        uint32_t len;
        JSValue* tab = build_arg_list(sf->ctx, &len, sp[-1]);
        if (!tab) goto exception;
        ret_val = js_direct_eval(sf->ctx, sp[-2], static_cast<int>(len), tab, scope_idx);
        free_arg_list(sf->ctx, tab, len);
        if (JS_IsException(ret_val)) goto exception;
        JS_FreeValue(sf->ctx, sp[-2]);
        JS_FreeValue(sf->ctx, sp[-1]);
        sp--;
        sp[-1] = ret_val;
        BREAK;
      }
      CASE(OP_import) : {
        JSValue val = js_dynamic_import(sf->ctx, sp[-1]);
        if (JS_IsException(val)) goto exception;
        JS_FreeValue(sf->ctx, sp[-1]);
        sp[-1] = val;
        BREAK;
      }

      // ---- returns and constructor checks --------------------------------------------------------------
      CASE(OP_return) : ret_val = *--sp;
      goto done;
      CASE(OP_return_undef) : ret_val = JS_UNDEFINED;
      goto done;
      CASE(OP_check_ctor_return)
          :  // a derived constructor may return an object or undefined
            if (JS_VALUE_GET_TAG(sp[-1]) == JS_TAG_OBJECT) {
        sp[0] = JS_FALSE;
      }
      else if (JS_IsUndefined(sp[-1])) {
        sp[0] = JS_TRUE;
      }
      else {
        JS_ThrowTypeError(sf->caller_ctx, "derived class constructor must return an object or undefined");
        goto exception;
      }
      sp++;
      BREAK;
      CASE(OP_check_ctor) : if (JS_IsUndefined(sf->new_target)) {
        JS_ThrowTypeError(sf->ctx, "class constructors must be invoked with 'new'");
        goto exception;
      }
      BREAK;
      CASE(OP_check_brand) : if (js_op_check_brand(sf->ctx, sp[-2], sp[-1]) < 0) goto exception;
      BREAK;
      CASE(OP_add_brand) : if (js_op_add_brand(sf->ctx, sp[-2], sp[-1]) < 0) goto exception;
      JS_FreeValue(sf->ctx, sp[-2]);
      JS_FreeValue(sf->ctx, sp[-1]);
      sp -= 2;
      BREAK;
      CASE(OP_throw) : JS_Throw(sf->ctx, *--sp);
      goto exception;
      CASE(OP_throw_error) : {
        JSAtom atom = bc_read_u32(pc);
        int type = pc[4];
        pc += 5;
        switch (type) {
          case JS_THROW_VAR_RO: JS_ThrowTypeErrorReadOnly(sf->ctx, JS_PROP_THROW, atom); break;
          case JS_THROW_VAR_REDECL: JS_ThrowSyntaxErrorVarRedeclaration(sf->ctx, atom); break;
          case JS_THROW_VAR_UNINITIALIZED: JS_ThrowReferenceErrorUninitialized(sf->ctx, atom); break;
          case JS_THROW_ERROR_DELETE_SUPER: JS_ThrowReferenceError(sf->ctx, "unsupported reference to 'super'"); break;
          case JS_THROW_ERROR_ITERATOR_THROW:
            JS_ThrowTypeError(sf->ctx, "iterator does not have a throw method");
            break;
          default: JS_ThrowInternalError(sf->ctx, "invalid throw var type %d", type); break;
        }
        goto exception;
      }

      // ---- global variables ----------------------------------------------------------------------------
      CASE(OP_check_var) : {
        int ret = js_op_global_exists(sf->ctx, bc_read_u32(pc));
        pc += 4;
        if (ret < 0) goto exception;
        *sp++ = JS_NewBool(sf->ctx, ret);
        BREAK;
      }
      CASE(OP_get_var_undef) : CASE(OP_get_var) : {
        JSAtom atom = bc_read_u32(pc);
        JSValue* pv = js_global_cache_slot(sf->ctx, atom, false);
        if (!pv) pv = js_global_cache_miss(sf->ctx, atom, false);
        if (__builtin_expect(pv != nullptr, 1)) {
          *sp++ = prop_cache_dup(*pv);
          pc += 4;
          BREAK;
        }
        SAVE_PC;
        JSValue val = js_op_global_get(sf->ctx, atom, ENTRY_OPCODE == OP_get_var);
        pc += 4;
        if (JS_IsException(val)) goto exception;
        *sp++ = val;
        BREAK;
      }
      CASE(OP_put_var) : {
        JSAtom atom = bc_read_u32(pc);
        JSValue* pv = js_global_cache_slot(sf->ctx, atom, true);
        if (!pv) pv = js_global_cache_miss(sf->ctx, atom, true);
        int ret = 0;
        if (pv) {
          slot_store(sf->ctx, pv, sp[-1]);
        } else {
          SAVE_PC;
          ret = JS_SetGlobalVar(sf->ctx, atom, sp[-1], 0);
        }
        pc += 4;
        sp--;
        if (ret < 0) goto exception;
        BREAK;
      }
      CASE(OP_put_var_init) : {
        int ret = JS_SetGlobalVar(sf->ctx, bc_read_u32(pc), sp[-1], 1);
        pc += 4;
        sp--;
        if (ret < 0) goto exception;
        BREAK;
      }
      CASE(OP_put_var_strict) : {
        JSAtom atom = bc_read_u32(pc);
        pc += 4;
        // the flag of an earlier existence test
        if (!JS_ToBool(sf->ctx, sp[-2])) {
          JS_ThrowReferenceErrorNotDefined(sf->ctx, atom);
          goto exception;
        }
        int ret = JS_SetGlobalVar(sf->ctx, atom, sp[-1], 0);
        JS_FreeValue(sf->ctx, sp[-2]);
        sp -= 2;
        if (ret < 0) goto exception;
        BREAK;
      }
      CASE(OP_get_ref_value) : if (js_op_get_ref_value(sf->ctx, sp) < 0) goto exception;
      sp++;
      BREAK;
      CASE(OP_put_ref_value) : if (js_op_put_ref_value(sf->ctx, sp) < 0) {
        sp -= 3;  // the routine released all three
        goto exception;
      }
      sp -= 3;
      BREAK;
      CASE(OP_define_var) : CASE(OP_check_define_var) : {
        opcode = ENTRY_OPCODE;
        JSAtom atom = bc_read_u32(pc);
        int flags1 = pc[4];
        pc += 5;
        int ret = opcode == OP_define_var ? js_op_global_declare(sf->ctx, atom, flags1)
                                          : js_op_global_check_declare(sf->ctx, atom, flags1);
        if (ret < 0) goto exception;
        BREAK;
      }
      CASE(OP_define_func) : {
        JSAtom atom = bc_read_u32(pc);
        int flags1 = pc[4];
        pc += 5;
        int ret = js_op_global_declare_function(sf->ctx, atom, *--sp, flags1);
        if (ret < 0) goto exception;
        BREAK;
      }
      CASE(OP_delete_var) : {
        int ret = JS_DeleteProperty(sf->ctx, sf->ctx->global_obj, bc_read_u32(pc), 0);
        pc += 4;
        if (ret < 0) goto exception;
        *sp++ = JS_NewBool(sf->ctx, ret);
        BREAK;
      }
      CASE(OP_make_var_ref) : if (js_op_make_global_ref(sf->ctx, sp, bc_read_u32(pc)) < 0) goto exception;
      pc += 4;
      sp += 2;
      BREAK;

      // ---- properties ---------------------------------------------------------------------------------------
      CASE(OP_get_field_site) : {
        JSValue val;
        if (const uint8_t* end = read_field_run(rt, sf->b->field_sites, pc - 1, sp[-1], &val)) {
          pc = end;
          JS_FreeValue(sf->ctx, sp[-1]);
          sp[-1] = val;
          BREAK;
        }
        JSAtom atom = bc_read_u32(pc);
        JSPropCacheEntry* site = prop_cache_site(sf->b->field_sites, pc);
        // a field of nodes of many kinds, kept in one slot, without a call
        if (!prop_cache_get_marked(site, sp[-1], atom, &val)) {
          // the miss answers through a value of its own: one whose address
          // a call takes lives in memory on every path, the hits' too
          JSValue missed;
          if (!js_prop_cache_get_miss(sf->ctx, site, pc, sp[-1], atom, &missed)) {
            SAVE_PC;
            missed = JS_GetPropertyInternal(sf->ctx, sp[-1], bc_read_u32(pc), sp[-1], false);
            if (JS_IsException(missed)) goto exception;
          }
          val = missed;
        }
        pc += 6;
        JS_FreeValue(sf->ctx, sp[-1]);
        sp[-1] = val;
        BREAK;
      }
      CASE(OP_get_field2_site) : {
        JSValue val;
        JSAtom atom = bc_read_u32(pc);
        JSPropCacheEntry* site = prop_cache_site(sf->b->field_sites, pc);
        if (!prop_cache_get(rt, site, pc, sp[-1], atom, &val)) {
          // the miss's own value, as get_field_site's
          JSValue missed;
          if ((prop_cache_is_object(sp[-1]) || !prop_cache_get_primitive(sf->ctx, site, sp[-1], atom, &missed)) &&
              !js_prop_cache_get_miss(sf->ctx, site, pc, sp[-1], atom, &missed)) {
            SAVE_PC;
            missed = JS_GetPropertyInternal(sf->ctx, sp[-1], bc_read_u32(pc), sp[-1], false);
            if (JS_IsException(missed)) goto exception;
          }
          val = missed;
        }
        pc += 6;
        *sp++ = val;
        BREAK;
      }
      CASE(OP_get_length) : {
        JSValue val;
        if (JS_VALUE_GET_TAG(sp[-1]) == JS_TAG_STRING) {
          val = JS_NewInt32(sf->ctx, JS_VALUE_GET_STRING(sp[-1])->len);
        } else if (prop_cache_is_object(sp[-1]) && JS_VALUE_GET_OBJ(sp[-1])->class_id == JS_CLASS_ARRAY &&
                   !JS_VALUE_GET_OBJ(sp[-1])->persistent) {
          // an Array's length is its first slot, a number, in every state
          // (fast or not) and under any prototype
          val = JS_VALUE_GET_OBJ(sp[-1])->prop[0].value;
          object_release(sf->ctx, sp[-1]);
          sp[-1] = val;
          BREAK;
        } else if (!fast_get_field(sp[-1], JS_ATOM_length, &val) && !fast_typed_length(sp[-1], &val)) {
          SAVE_PC;
          val = JS_GetPropertyInternal(sf->ctx, sp[-1], JS_ATOM_length, sp[-1], false);
          if (JS_IsException(val)) goto exception;
        }
        JS_FreeValue(sf->ctx, sp[-1]);
        sp[-1] = val;
        BREAK;
      }
      CASE(OP_put_field_site) : {
        int ret = 1;
        JSAtom atom = bc_read_u32(pc);
        JSPropCacheEntry* site = prop_cache_site(sf->b->field_sites, pc);
        if (!prop_cache_put(sf->ctx, site, pc, sp[-2], atom, sp[-1]) &&
            !js_prop_cache_put_miss(sf->ctx, site, pc, sp[-2], atom, sp[-1])) {
          SAVE_PC;
          ret = JS_SetPropertyInternal(sf->ctx, sp[-2], bc_read_u32(pc), sp[-1], sp[-2], JS_PROP_THROW_STRICT);
        }
        pc += 6;
        JS_FreeValue(sf->ctx, sp[-2]);
        sp -= 2;
        if (ret < 0) goto exception;
        BREAK;
      }
      CASE(OP_get_private_field) : {
        JSValue val = JS_GetPrivateField(sf->ctx, sp[-2], sp[-1]);
        if (JS_IsException(val)) goto exception;
        JS_FreeValue(sf->ctx, sp[-2]);
        JS_FreeValue(sf->ctx, sp[-1]);
        sp--;
        sp[-1] = val;
        BREAK;
      }
      CASE(OP_put_private_field) : {  // o v name
        int ret = JS_SetPrivateField(sf->ctx, sp[-3], sp[-1], sp[-2]);
        JS_FreeValue(sf->ctx, sp[-3]);
        JS_FreeValue(sf->ctx, sp[-1]);
        sp -= 3;
        if (ret < 0) goto exception;
        BREAK;
      }
      CASE(OP_define_private_field) : {  // o name v -> o
        int ret = JS_DefinePrivateField(sf->ctx, sp[-3], sp[-2], sp[-1]);
        JS_FreeValue(sf->ctx, sp[-2]);
        sp -= 2;
        if (ret < 0) goto exception;
        BREAK;
      }
      CASE(OP_get_array_el) : {
        if (JSValue* slot = fast_array_slot(sp[-2], sp[-1])) {
          JSValue val = JS_DupValue(sf->ctx, *slot);
          object_release(sf->ctx, sp[-2]);
          sp--;
          sp[-1] = val;
          BREAK;
        }
        // a value of its own for the typed read: the one whose address the
        // call below takes would keep it in memory
        JSValue elem;
        if (fast_typed_get(sp[-2], sp[-1], &elem)) {
          object_release(sf->ctx, sp[-2]);
          sp--;
          sp[-1] = elem;
          BREAK;
        }
        JSValue val;
        if (v_is_int(sp[-1]) && JS_VALUE_GET_INT(sp[-1]) >= 0 &&
            fast_get_index(sp[-2], JS_VALUE_GET_INT(sp[-1]), &val)) {
          object_release(sf->ctx, sp[-2]);
          sp--;
          sp[-1] = val;
          BREAK;
        }
        // a string's own unit below its length; the other keys of a
        // string are read from its prototypes by the general read
        if (JS_VALUE_GET_TAG(sp[-2]) == JS_TAG_STRING && v_is_int(sp[-1]) &&
            static_cast<uint32_t>(JS_VALUE_GET_INT(sp[-1])) < JS_VALUE_GET_STRING(sp[-2])->len) {
          JSString* str = JS_VALUE_GET_STRING(sp[-2]);
          SAVE_PC;  // a unit of 256 or more makes a string
          val = js_new_string_char(sf->ctx, static_cast<uint16_t>(string_get(str, JS_VALUE_GET_INT(sp[-1]))));
          JS_FreeValue(sf->ctx, sp[-2]);
          sp--;
          sp[-1] = val;
          if (JS_IsException(val)) goto exception;
          BREAK;
        }
        // the key passes to the read
        SAVE_PC;
        val = JS_GetPropertyValue(sf->ctx, sp[-2], sp[-1]);
        JS_FreeValue(sf->ctx, sp[-2]);
        sp--;
        sp[-1] = val;
        if (JS_IsException(val)) goto exception;
        BREAK;
      }
      CASE(OP_get_array_el2) : {
        if (JSValue* slot = fast_array_slot(sp[-2], sp[-1])) {
          sp[-1] = JS_DupValue(sf->ctx, *slot);
          BREAK;
        }
        JSValue val;
        if (v_is_int(sp[-1]) && JS_VALUE_GET_INT(sp[-1]) >= 0 &&
            fast_get_index(sp[-2], JS_VALUE_GET_INT(sp[-1]), &val)) {
          sp[-1] = val;
          BREAK;
        }
        SAVE_PC;
        val = JS_GetPropertyValue(sf->ctx, sp[-2], sp[-1]);
        sp[-1] = val;
        if (JS_IsException(val)) goto exception;
        BREAK;
      }
      CASE(OP_put_array_el) : {
        if (JSValue* slot = fast_array_put_slot(sp[-3], sp[-2])) {
          slot_store(sf->ctx, slot, sp[-1]);
          JS_FreeValue(sf->ctx, sp[-3]);
          sp -= 3;
          BREAK;
        }
        // an integer typed array, or an integer key that names an own
        // writable property of the shape
        if (fast_typed_put(sp[-3], sp[-2], sp[-1]) || fast_array_append(sf->ctx, sp[-3], sp[-2], sp[-1]) ||
            (v_is_int(sp[-2]) && JS_VALUE_GET_INT(sp[-2]) >= 0 &&
             fast_put_field(sf->ctx, sp[-3], __JS_AtomFromUInt32(JS_VALUE_GET_INT(sp[-2])), sp[-1]))) {
          object_release(sf->ctx, sp[-3]);
          sp -= 3;
          BREAK;
        }
        SAVE_PC;
        int ret = JS_SetPropertyValue(sf->ctx, sp[-3], sp[-2], sp[-1], JS_PROP_THROW_STRICT);
        JS_FreeValue(sf->ctx, sp[-3]);
        sp -= 3;
        if (ret < 0) goto exception;
        BREAK;
      }
      CASE(OP_get_super_value) : {  // this obj key -> value
        JSAtom atom = JS_ValueToAtom(sf->ctx, sp[-1]);
        if (atom == JS_ATOM_NULL) goto exception;
        JSValue val = JS_GetPropertyInternal(sf->ctx, sp[-2], atom, sp[-3], false);
        JS_FreeAtom(sf->ctx, atom);
        if (JS_IsException(val)) goto exception;
        JS_FreeValue(sf->ctx, sp[-1]);
        JS_FreeValue(sf->ctx, sp[-2]);
        JS_FreeValue(sf->ctx, sp[-3]);
        sp[-3] = val;
        sp -= 2;
        BREAK;
      }
      CASE(OP_put_super_value) : {  // this obj key value
        if (JS_VALUE_GET_TAG(sp[-3]) != JS_TAG_OBJECT) {
          JS_ThrowTypeErrorNotAnObject(sf->ctx);
          goto exception;
        }
        JSAtom atom = JS_ValueToAtom(sf->ctx, sp[-2]);
        if (atom == JS_ATOM_NULL) goto exception;
        int ret = JS_SetPropertyInternal(sf->ctx, sp[-3], atom, sp[-1], sp[-4], JS_PROP_THROW_STRICT);
        JS_FreeAtom(sf->ctx, atom);
        JS_FreeValue(sf->ctx, sp[-4]);
        JS_FreeValue(sf->ctx, sp[-3]);
        JS_FreeValue(sf->ctx, sp[-2]);
        sp -= 4;
        if (ret < 0) goto exception;
        BREAK;
      }
      CASE(OP_get_super) : {
        JSValue proto = JS_GetPrototype(sf->ctx, sp[-1]);
        if (JS_IsException(proto)) goto exception;
        JS_FreeValue(sf->ctx, sp[-1]);
        sp[-1] = proto;
        BREAK;
      }
      CASE(OP_to_object) : if (JS_VALUE_GET_TAG(sp[-1]) != JS_TAG_OBJECT) {
        JSValue obj = JS_ToObject(sf->ctx, sp[-1]);
        if (JS_IsException(obj)) goto exception;
        JS_FreeValue(sf->ctx, sp[-1]);
        sp[-1] = obj;
      }
      BREAK;
      CASE(OP_to_propkey2) : if (JS_IsUndefined(sp[-2]) || JS_IsNull(sp[-2])) {
        JS_ThrowTypeError(sf->ctx, "value has no property");
        goto exception;
      }
      [[fallthrough]];
      CASE(OP_to_propkey) : switch (JS_VALUE_GET_TAG(sp[-1])) {
        case JS_TAG_INT:
        case JS_TAG_STRING:
        case JS_TAG_SYMBOL: break;
        default: {
          JSValue key = JS_ToPropertyKey(sf->ctx, sp[-1]);
          if (JS_IsException(key)) goto exception;
          JS_FreeValue(sf->ctx, sp[-1]);
          sp[-1] = key;
          break;
        }
      }
      BREAK;

      // ---- object and array literals, functions, classes ------------------------------------------------
      CASE(OP_define_field) : {
        int ret = js_define_field(sf->ctx, sp[-2], bc_read_u32(pc), sp[-1]);
        pc += 4;
        sp--;
        if (ret < 0) goto exception;
        BREAK;
      }
      CASE(OP_define_array_el) : {
        int ret = JS_DefinePropertyValueValue(sf->ctx, sp[-3], JS_DupValue(sf->ctx, sp[-2]), sp[-1],
                                              JS_PROP_C_W_E | JS_PROP_THROW);
        sp--;
        if (ret < 0) goto exception;
        BREAK;
      }
      CASE(OP_append) : if (js_op_append(sf->ctx, sp) < 0) goto exception;
      sp--;
      BREAK;
      CASE(OP_copy_data_properties) : if (js_op_copy_data_properties(sf->ctx, sp, *pc++) < 0) goto exception;
      BREAK;
      CASE(OP_set_proto) : if (JS_IsObject(sp[-1]) || JS_IsNull(sp[-1])) {
        if (JS_SetPrototypeInternal(sf->ctx, sp[-2], sp[-1], true) < 0) goto exception;
      }
      JS_FreeValue(sf->ctx, sp[-1]);
      sp--;
      BREAK;
      CASE(OP_set_name) : {
        int ret = js_op_set_function_name(sf->ctx, sp[-1], bc_read_u32(pc));
        pc += 4;
        if (ret < 0) goto exception;
        BREAK;
      }
      CASE(OP_set_name_computed) : if (js_op_set_function_name_computed(sf->ctx, sp[-1], sp[-2]) < 0) goto exception;
      BREAK;
      CASE(OP_set_home_object) : js_op_set_home_object(sf->ctx, sp[-1], sp[-2]);
      BREAK;
      CASE(OP_define_method) : {
        JSAtom atom = bc_read_u32(pc);
        int op_flags = pc[4];
        pc += 5;
        int ret = js_op_define_method(sf->ctx, sp[-2], atom, sp[-1], op_flags);
        sp--;
        if (ret < 0) goto exception;
        BREAK;
      }
      CASE(OP_define_method_computed) : {
        int op_flags = *pc++;
        int ret = js_op_define_method_computed(sf->ctx, sp[-3], sp[-2], sp[-1], op_flags);
        sp -= 2;
        if (ret < 0) goto exception;
        BREAK;
      }
      CASE(OP_define_class) : CASE(OP_define_class_computed) : {
        opcode = ENTRY_OPCODE;
        JSAtom atom = bc_read_u32(pc);
        int class_flags = pc[4];
        pc += 5;
        if (js_op_define_class(sf->ctx, sp, atom, class_flags, sf->var_refs, sf, opcode == OP_define_class_computed) <
            0)
          goto exception;
        BREAK;
      }
      CASE(OP_regexp) : {
        JSValue val = js_op_regexp_literal(sf->ctx, sp[-2], sp[-1]);
        sp -= 2;
        if (JS_IsException(val)) goto exception;
        *sp++ = val;
        BREAK;
      }

      // ---- locals, arguments and closure variables -------------------------------------------------------
      CASE(OP_get_loc) : {
        int idx = bc_read_u16(pc);
        pc += 2;
        PUSH_VALUE_OR_FIELD_RUN(sf->var_buf[idx]);
        BREAK;
      }
      CASE(OP_get_loc8) : pc++;
      PUSH_VALUE_OR_FIELD_RUN(sf->var_buf[pc[-1]]);
      BREAK;
      CASES_0_TO_3(OP_get_loc, PUSH_VALUE_OR_FIELD_RUN(sf->var_buf[index]))
      CASE(OP_get_loc_loc) : * sp++ = JS_DupValue(sf->ctx, sf->var_buf[pc[0]]);
      pc += 2;
      PUSH_VALUE_OR_FIELD_RUN(sf->var_buf[pc[-1]]);
      BREAK;
      CASE(OP_put_loc) : {
        int idx = bc_read_u16(pc);
        pc += 2;
        slot_store(sf->ctx, &sf->var_buf[idx], *--sp);
        BREAK;
      }
      CASE(OP_put_loc8) : slot_store(sf->ctx, &sf->var_buf[*pc++], *--sp);
      BREAK;
      CASES_0_TO_3(OP_put_loc, slot_store(sf->ctx, &sf->var_buf[index], *--sp))
      CASE(OP_set_loc) : {
        int idx = bc_read_u16(pc);
        pc += 2;
        slot_store(sf->ctx, &sf->var_buf[idx], JS_DupValue(sf->ctx, sp[-1]));
        BREAK;
      }
      CASE(OP_set_loc8) : slot_store(sf->ctx, &sf->var_buf[*pc++], JS_DupValue(sf->ctx, sp[-1]));
      BREAK;
      CASES_0_TO_3(OP_set_loc, slot_store(sf->ctx, &sf->var_buf[index], JS_DupValue(sf->ctx, sp[-1])))
      CASE(OP_get_arg) : {
        int idx = bc_read_u16(pc);
        pc += 2;
        PUSH_VALUE_OR_FIELD_RUN(sf->arg_buf[idx]);
        BREAK;
      }
      CASES_0_TO_3(OP_get_arg, PUSH_VALUE_OR_FIELD_RUN(sf->arg_buf[index]))
      CASE(OP_put_arg) : {
        int idx = bc_read_u16(pc);
        pc += 2;
        slot_store(sf->ctx, &sf->arg_buf[idx], *--sp);
        BREAK;
      }
      CASES_0_TO_3(OP_put_arg, slot_store(sf->ctx, &sf->arg_buf[index], *--sp))
      CASE(OP_set_arg) : {
        int idx = bc_read_u16(pc);
        pc += 2;
        slot_store(sf->ctx, &sf->arg_buf[idx], JS_DupValue(sf->ctx, sp[-1]));
        BREAK;
      }
      CASES_0_TO_3(OP_set_arg, slot_store(sf->ctx, &sf->arg_buf[index], JS_DupValue(sf->ctx, sp[-1])))
      CASE(OP_get_var_ref) : {
        int idx = bc_read_u16(pc);
        pc += 2;
        PUSH_VALUE_OR_FIELD_RUN(*sf->var_refs[idx]->pvalue);
        BREAK;
      }
      CASES_0_TO_3(OP_get_var_ref, PUSH_VALUE_OR_FIELD_RUN(*sf->var_refs[index]->pvalue))
      CASE(OP_put_var_ref) : {
        int idx = bc_read_u16(pc);
        pc += 2;
        slot_store(sf->ctx, sf->var_refs[idx]->pvalue, *--sp);
        BREAK;
      }
      CASES_0_TO_3(OP_put_var_ref, slot_store(sf->ctx, sf->var_refs[index]->pvalue, *--sp))
      CASE(OP_set_var_ref) : {
        int idx = bc_read_u16(pc);
        pc += 2;
        slot_store(sf->ctx, sf->var_refs[idx]->pvalue, JS_DupValue(sf->ctx, sp[-1]));
        BREAK;
      }
      CASES_0_TO_3(OP_set_var_ref, slot_store(sf->ctx, sf->var_refs[index]->pvalue, JS_DupValue(sf->ctx, sp[-1])))
      CASE(OP_set_loc_uninitialized) : {
        int idx = bc_read_u16(pc);
        pc += 2;
        slot_store(sf->ctx, &sf->var_buf[idx], JS_UNINITIALIZED);
        BREAK;
      }
      CASE(OP_get_loc_check) : {
        int idx = bc_read_u16(pc);
        pc += 2;
        if (JS_IsUninitialized(sf->var_buf[idx])) {
          js_throw_uninitialized_var(sf->ctx, sf->b, idx, false);
          goto exception;
        }
        *sp++ = JS_DupValue(sf->ctx, sf->var_buf[idx]);
        BREAK;
      }
      CASE(OP_put_loc_check) : {
        int idx = bc_read_u16(pc);
        pc += 2;
        if (JS_IsUninitialized(sf->var_buf[idx])) {
          js_throw_uninitialized_var(sf->ctx, sf->b, idx, false);
          goto exception;
        }
        slot_store(sf->ctx, &sf->var_buf[idx], *--sp);
        BREAK;
      }
      CASE(OP_put_loc_check_init) : {
        int idx = bc_read_u16(pc);
        pc += 2;
        if (!JS_IsUninitialized(sf->var_buf[idx])) {
          JS_ThrowReferenceError(sf->ctx, "'this' can be initialized only once");
          goto exception;
        }
        slot_store(sf->ctx, &sf->var_buf[idx], *--sp);
        BREAK;
      }
      CASE(OP_get_var_ref_check) : {
        int idx = bc_read_u16(pc);
        pc += 2;
        JSValue val = *sf->var_refs[idx]->pvalue;
        if (JS_IsUninitialized(val)) {
          js_throw_uninitialized_var(sf->ctx, sf->b, idx, true);
          goto exception;
        }
        *sp++ = JS_DupValue(sf->ctx, val);
        BREAK;
      }
      CASE(OP_put_var_ref_check) : {
        int idx = bc_read_u16(pc);
        pc += 2;
        if (JS_IsUninitialized(*sf->var_refs[idx]->pvalue)) {
          js_throw_uninitialized_var(sf->ctx, sf->b, idx, true);
          goto exception;
        }
        slot_store(sf->ctx, sf->var_refs[idx]->pvalue, *--sp);
        BREAK;
      }
      CASE(OP_put_var_ref_check_init) : {
        int idx = bc_read_u16(pc);
        pc += 2;
        if (!JS_IsUninitialized(*sf->var_refs[idx]->pvalue)) {
          // the binding of a derived constructor's this, set twice
          JS_ThrowReferenceError(sf->ctx, "'this' can be initialized only once");
          goto exception;
        }
        slot_store(sf->ctx, sf->var_refs[idx]->pvalue, *--sp);
        BREAK;
      }
      CASE(OP_close_loc) : {
        int idx = bc_read_u16(pc);
        pc += 2;
        close_lexical_var(sf->ctx, sf, idx, false);
        BREAK;
      }
      CASE(OP_make_loc_ref) : CASE(OP_make_arg_ref) : CASE(OP_make_var_ref_ref) : {
        opcode = ENTRY_OPCODE;
        JSAtom atom = bc_read_u32(pc);
        int idx = bc_read_u16(pc + 4);
        pc += 6;
        JSVarRef* var_ref;
        if (opcode == OP_make_var_ref_ref) {
          var_ref = sf->var_refs[idx];
          var_ref->header.ref_count++;
        } else {
          var_ref = get_var_ref(sf->ctx, sf, idx, opcode == OP_make_arg_ref);
          if (!var_ref) goto exception;
        }
        JSValue obj = js_op_make_var_ref_object(sf->ctx, atom, var_ref);
        if (JS_IsException(obj)) goto exception;
        JSValue name = JS_AtomToString(sf->ctx, atom);
        if (JS_IsException(name)) {
          JS_FreeValue(sf->ctx, obj);
          goto exception;
        }
        *sp++ = obj;
        *sp++ = name;
        BREAK;
      }

      // ---- jumps, catch markers and finally blocks ------------------------------------------------------
      // A body for each of the four, so that the truth the jump takes is a
      // constant rather than a test of the opcode.
#define CONDITIONAL_JUMP_CASE(op, jumps_if, offset, size)                                          \
  CASE(op) : {                                                                                     \
    JSValue op1 = *--sp;                                                                           \
    bool res = v_has_simple_truth(op1) ? JS_VALUE_GET_INT(op1) != 0 : JS_ToBoolFree(sf->ctx, op1); \
    pc += res == (jumps_if) ? (offset) : (size);                                                   \
    POLL_INTERRUPTS();                                                                             \
    BREAK;                                                                                         \
  }
      CONDITIONAL_JUMP_CASE(OP_if_false, false, bc_read_i32(pc), 4)
      CONDITIONAL_JUMP_CASE(OP_if_true, true, bc_read_i32(pc), 4)
      CONDITIONAL_JUMP_CASE(OP_if_false8, false, static_cast<int8_t>(*pc), 1)
      CONDITIONAL_JUMP_CASE(OP_if_true8, true, static_cast<int8_t>(*pc), 1)
#undef CONDITIONAL_JUMP_CASE
      CASE(OP_goto) : pc += bc_read_i32(pc);
      POLL_INTERRUPTS();
      BREAK;
      CASE(OP_goto8) : pc += static_cast<int8_t>(*pc);
      POLL_INTERRUPTS();
      BREAK;
      CASE(OP_goto16) : pc += bc_read_i16(pc);
      POLL_INTERRUPTS();
      BREAK;
      CASE(OP_catch) : {
        int32_t diff = bc_read_i32(pc);
        *sp++ = JS_NewCatchOffset(sf->ctx, static_cast<int32_t>(pc + diff - sf->b->byte_code_buf));
        pc += 4;
        BREAK;
      }
      CASE(OP_gosub) : {
        int32_t diff = bc_read_i32(pc);
        // the finally block returns to the next instruction
        *sp++ = JS_NewInt32(sf->ctx, static_cast<int32_t>(pc + 4 - sf->b->byte_code_buf));
        pc += diff;
        BREAK;
      }
      CASE(OP_ret) : {
        JSValue op1 = sp[-1];
        if (!v_is_int(op1) ||
            static_cast<uint32_t>(JS_VALUE_GET_INT(op1)) >= static_cast<uint32_t>(sf->b->byte_code_len)) {
          JS_ThrowInternalError(sf->ctx, "invalid ret value");
          goto exception;
        }
        sp--;
        pc = sf->b->byte_code_buf + JS_VALUE_GET_INT(op1);
        BREAK;
      }

      // ---- with scopes -----------------------------------------------------------------------------------
      CASE(OP_with_get_var)
          : CASE(OP_with_put_var)
          : CASE(OP_with_delete_var) : CASE(OP_with_make_ref) : CASE(OP_with_get_ref) : CASE(OP_with_get_ref_undef) : {
        opcode = ENTRY_OPCODE;
        JSAtom atom = bc_read_u32(pc);
        int32_t diff = bc_read_i32(pc + 4);
        bool is_with = pc[8] != 0;
        bool found;
        if (js_op_with(sf->ctx, opcode, sp, atom, is_with, &found) < 0) goto exception;
        if (found) {
          switch (opcode) {
            case OP_with_put_var: sp -= 2; break;
            case OP_with_make_ref:
            case OP_with_get_ref:
            case OP_with_get_ref_undef: sp++; break;
            default: break;
          }
          pc += 4 + diff;
        } else {
          JS_FreeValue(sf->ctx, *--sp);
          pc += 9;
        }
        BREAK;
      }

      // ---- iteration -------------------------------------------------------------------------------------
      CASE(OP_for_in_start) : sp[-1] = js_build_for_in_iterator(sf->ctx, sp[-1]);
      if (JS_IsException(sp[-1])) goto exception;
      BREAK;
      CASE(OP_for_in_next) : if (js_for_in_next(sf->ctx, sp) < 0) goto exception;
      sp += 2;
      BREAK;
      CASE(OP_for_of_start)
          : CASE(OP_for_await_of_start)
          : if (js_for_of_start(sf->ctx, sp, ENTRY_OPCODE == OP_for_await_of_start) < 0) goto exception;
      sp += 2;
      BREAK;
      CASE(OP_for_of_next) : {
        int offset = -3 - static_cast<int>(*pc++);
        if (js_for_of_next(sf->ctx, sp, offset) < 0) goto exception;
        sp += 2;
        BREAK;
      }
      CASE(OP_iterator_check_object) : if (!JS_IsObject(sp[-1])) {
        JS_ThrowTypeError(sf->ctx, "iterator must return an object");
        goto exception;
      }
      BREAK;
      CASE(OP_iterator_get_value_done) : if (js_iterator_get_value_done(sf->ctx, sp) < 0) goto exception;
      sp++;
      BREAK;
      CASE(OP_iterator_close) : {
        sp--;                          // the catch marker
        JS_FreeValue(sf->ctx, *--sp);  // the next method
        JSValue it = *--sp;
        int ret = 0;
        if (!JS_IsUndefined(it)) ret = JS_IteratorClose(sf->ctx, it, false);
        JS_FreeValue(sf->ctx, it);
        if (ret < 0) goto exception;
        BREAK;
      }
      CASE(OP_iterator_close_return) : {
        bool failed;
        sp = js_iterator_close_return(sf->ctx, sp, interp_stack_bottom(sf), &failed);
        if (failed) goto exception;
        BREAK;
      }
      CASE(OP_iterator_next) : {
        JSValue ret = JS_CallInternal(sf->ctx, sp[-3], sp[-4], JS_UNDEFINED, 1, &sp[-1], 0);
        if (JS_IsException(ret)) goto exception;
        JS_FreeValue(sf->ctx, sp[-1]);
        sp[-1] = ret;
        BREAK;
      }
      CASE(OP_iterator_call) : {
        int call_flags = *pc++;
        if (js_iterator_call_method(sf->ctx, sp, call_flags) < 0) goto exception;
        sp++;
        BREAK;
      }

      // ---- suspension ----------------------------------------------------------------------------------------
      CASE(OP_initial_yield) : ret_val = JS_UNDEFINED;
      goto suspend;
      CASE(OP_yield) : ret_val = JS_NewInt32(sf->ctx, FUNC_RET_YIELD);
      goto suspend;
      CASE(OP_yield_star) : CASE(OP_async_yield_star) : ret_val = JS_NewInt32(sf->ctx, FUNC_RET_YIELD_STAR);
      goto suspend;
      CASE(OP_await) : ret_val = JS_NewInt32(sf->ctx, FUNC_RET_AWAIT);
      goto suspend;
      CASE(OP_return_async) : ret_val = JS_UNDEFINED;
      goto suspend;

      // ---- arithmetic --------------------------------------------------------------------------------------
      CASE(OP_add) : {
        JSValue op1 = sp[-2], op2 = sp[-1];
        if (v_both_int(op1, op2)) {
          int64_t r = static_cast<int64_t>(JS_VALUE_GET_INT(op1)) + JS_VALUE_GET_INT(op2);
          // beyond int32 the exact result is a float, in every mode
          sp[-2] = r == static_cast<int32_t>(r) ? JS_NewInt32(sf->ctx, static_cast<int32_t>(r))
                                                : __JS_NewFloat64(sf->ctx, static_cast<double>(r));
          sp--;
          BREAK;
        } else if (v_is_float(op1) && v_is_float(op2)) {
          sp[-2] = __JS_NewFloat64(sf->ctx, JS_VALUE_GET_FLOAT64(op1) + JS_VALUE_GET_FLOAT64(op2));
          sp--;
          BREAK;
        } else if (MIXED_NUMBERS(op1, op2)) {
          sp[-2] = __JS_NewFloat64(sf->ctx, v_number(op1) + v_number(op2));
          sp--;
          BREAK;
        } else if (JS_VALUE_GET_TAG(op1) == JS_TAG_STRING && JS_VALUE_GET_TAG(op2) == JS_TAG_STRING) {
          // the concatenation takes both operands
          JSString* p1 = JS_VALUE_GET_STRING(op1);
          if (p1->header.ref_count == 2 && p1->atom_type == 0)
            sp[-2] = concat_for_store(sf, pc, op1, op2);
          else
            sp[-2] = JS_ConcatStrings(sf->ctx, op1, op2);
          sp--;
          if (JS_IsException(sp[-1])) goto exception;
          BREAK;
        }
        SAVE_PC;
        if (js_operator_add(sf->ctx, sp) < 0) goto exception;
        sp--;
        BREAK;
      }
      CASE(OP_sub) : {
        JSValue op1 = sp[-2], op2 = sp[-1];
        if (v_both_int(op1, op2)) {
          int64_t r = static_cast<int64_t>(JS_VALUE_GET_INT(op1)) - JS_VALUE_GET_INT(op2);
          // beyond int32 the exact result is a float, in every mode
          sp[-2] = r == static_cast<int32_t>(r) ? JS_NewInt32(sf->ctx, static_cast<int32_t>(r))
                                                : __JS_NewFloat64(sf->ctx, static_cast<double>(r));
          sp--;
          BREAK;
        } else if (v_is_float(op1) && v_is_float(op2)) {
          sp[-2] = __JS_NewFloat64(sf->ctx, JS_VALUE_GET_FLOAT64(op1) - JS_VALUE_GET_FLOAT64(op2));
          sp--;
          BREAK;
        } else if (MIXED_NUMBERS(op1, op2)) {
          sp[-2] = __JS_NewFloat64(sf->ctx, v_number(op1) - v_number(op2));
          sp--;
          BREAK;
        }
        goto binary_arith_slow;
      }
      CASE(OP_mul) : {
        JSValue op1 = sp[-2], op2 = sp[-1];
        if (v_both_int(op1, op2)) {
          int32_t v1 = JS_VALUE_GET_INT(op1), v2 = JS_VALUE_GET_INT(op2);
          int64_t r = static_cast<int64_t>(v1) * v2;
          if (r == static_cast<int32_t>(r)) {
            if (r == 0 && (v1 | v2) < 0) {
              sp[-2] = __JS_NewFloat64(sf->ctx, -0.0);
            } else {
              sp[-2] = JS_NewInt32(sf->ctx, static_cast<int32_t>(r));
            }
            sp--;
            BREAK;
          }
          if ((sf->js_mode & JS_MODE_MATH) && (r < -MAX_SAFE_INTEGER || r > MAX_SAFE_INTEGER)) goto binary_arith_slow;
          sp[-2] = __JS_NewFloat64(sf->ctx, static_cast<double>(r));
          sp--;
          BREAK;
        } else if (v_is_float(op1) && v_is_float(op2)) {
          if (sf->js_mode & JS_MODE_MATH) goto binary_arith_slow;
          double r = JS_VALUE_GET_FLOAT64(op1) * JS_VALUE_GET_FLOAT64(op2);
          if (*pc == OP_add && v_is_number(sp[-3])) {
            // c + a * b on numbers: the sum is taken here, as the add's
            // float case would take it
            sp[-3] = __JS_NewFloat64(sf->ctx, v_number(sp[-3]) + r);
            sp -= 2;
            pc++;
            BREAK;
          }
          sp[-2] = __JS_NewFloat64(sf->ctx, r);
          sp--;
          BREAK;
        } else if (MIXED_NUMBERS(op1, op2)) {
          sp[-2] = __JS_NewFloat64(sf->ctx, v_number(op1) * v_number(op2));
          sp--;
          BREAK;
        }
        goto binary_arith_slow;
      }
      CASE(OP_div) : {
        JSValue op1 = sp[-2], op2 = sp[-1];
        if (v_both_int(op1, op2) && !(sf->js_mode & JS_MODE_MATH)) {
          sp[-2] = JS_NewFloat64(sf->ctx, static_cast<double>(JS_VALUE_GET_INT(op1)) / JS_VALUE_GET_INT(op2));
          sp--;
          BREAK;
        }
        if (MIXED_NUMBERS(op1, op2)) {
          sp[-2] = __JS_NewFloat64(sf->ctx, v_number(op1) / v_number(op2));
          sp--;
          BREAK;
        }
        goto binary_arith_slow;
      }
      CASE(OP_mod) : CASE(OP_math_mod) : {
        JSValue op1 = sp[-2], op2 = sp[-1];
        if (v_both_int(op1, op2)) {
          int32_t v1 = JS_VALUE_GET_INT(op1), v2 = JS_VALUE_GET_INT(op2);
          if (v1 >= 0 && v2 >= 1) {
            sp[-2] = JS_NewInt32(sf->ctx, v1 % v2);
            sp--;
            BREAK;
          }
        }
        goto binary_arith_slow;
      }
      CASE(OP_pow) : binary_arith_slow : SAVE_PC;
      if (js_operator_arith(sf->ctx, sp, ENTRY_OPCODE) < 0) goto exception;
      sp--;
      BREAK;
      // a body for each, so that the operation is no test of the opcode
#define BITWISE_CASE(op, bit_op)                                                         \
  CASE(op) : {                                                                           \
    JSValue op1 = sp[-2], op2 = sp[-1];                                                  \
    if (v_both_int(op1, op2)) {                                                          \
      sp[-2] = JS_NewInt32(sf->ctx, JS_VALUE_GET_INT(op1) bit_op JS_VALUE_GET_INT(op2)); \
      sp--;                                                                              \
      BREAK;                                                                             \
    }                                                                                    \
    goto binary_bitwise_slow;                                                            \
  }
      BITWISE_CASE(OP_and, &)
      BITWISE_CASE(OP_xor, ^)
      BITWISE_CASE(OP_or, |)
#undef BITWISE_CASE
      CASE(OP_shl) : {
        JSValue op1 = sp[-2], op2 = sp[-1];
        if (v_both_int(op1, op2)) {
          uint32_t v1 = static_cast<uint32_t>(JS_VALUE_GET_INT(op1));
          uint32_t v2 = static_cast<uint32_t>(JS_VALUE_GET_INT(op2));
          if (sf->js_mode & JS_MODE_MATH) {
            if (v2 >= 32) goto binary_bitwise_slow;
            int64_t r = static_cast<int64_t>(JS_VALUE_GET_INT(op1)) * (int64_t(1) << v2);
            if (r != static_cast<int32_t>(r)) goto binary_bitwise_slow;
            sp[-2] = JS_NewInt32(sf->ctx, static_cast<int32_t>(r));
          } else {
            sp[-2] = JS_NewInt32(sf->ctx, static_cast<int32_t>(v1 << (v2 & 31)));
          }
          sp--;
          BREAK;
        }
        goto binary_bitwise_slow;
      }
      CASE(OP_sar) : {
        JSValue op1 = sp[-2], op2 = sp[-1];
        if (v_both_int(op1, op2)) {
          uint32_t v2 = static_cast<uint32_t>(JS_VALUE_GET_INT(op2));
          if (v2 >= 32) {
            if (sf->js_mode & JS_MODE_MATH) goto binary_bitwise_slow;
            v2 &= 31;
          }
          sp[-2] = JS_NewInt32(sf->ctx, JS_VALUE_GET_INT(op1) >> v2);
          sp--;
          BREAK;
        }
        goto binary_bitwise_slow;
      }
    binary_bitwise_slow : {
      // float operands that convert cheaply; math mode keeps its own rules
      int32_t v1, v2;
      if (!(sf->js_mode & JS_MODE_MATH) && v_to_int32_fast(sp[-2], &v1) && v_to_int32_fast(sp[-1], &v2)) {
        sp[-2] = JS_NewInt32(sf->ctx, js_int32_bitwise(ENTRY_OPCODE, v1, v2));
        sp--;
        BREAK;
      }
      SAVE_PC;
      if (js_operator_bitwise(sf->ctx, sp, ENTRY_OPCODE) < 0) goto exception;
      sp--;
      BREAK;
    }
      CASE(OP_shr) : {
        JSValue op1 = sp[-2], op2 = sp[-1];
        if (v_both_int(op1, op2)) {
          uint32_t v2 = static_cast<uint32_t>(JS_VALUE_GET_INT(op2)) & 31;
          sp[-2] = JS_NewUint32(sf->ctx, static_cast<uint32_t>(JS_VALUE_GET_INT(op1)) >> v2);
          sp--;
          BREAK;
        }
        int32_t v1, v2;
        if (!(sf->js_mode & JS_MODE_MATH) && v_to_int32_fast(op1, &v1) && v_to_int32_fast(op2, &v2)) {
          sp[-2] = JS_NewUint32(sf->ctx, static_cast<uint32_t>(v1) >> (v2 & 31));
          sp--;
          BREAK;
        }
        SAVE_PC;
        if (js_operator_ushr(sf->ctx, sp) < 0) goto exception;
        sp--;
        BREAK;
      }
#define COMPARE_CASE(op, cmp)                                                    \
  CASE(op) : {                                                                   \
    JSValue op1 = sp[-2], op2 = sp[-1];                                          \
    bool r;                                                                      \
    if (v_both_int(op1, op2))                                                    \
      r = JS_VALUE_GET_INT(op1) cmp JS_VALUE_GET_INT(op2);                       \
    else if (v_is_number(op1) && v_is_number(op2))                               \
      r = v_number(op1) cmp v_number(op2); /* false whenever a NaN takes part */ \
    else                                                                         \
      goto compare_slow;                                                         \
    BRANCH_ON_RESULT(r);                                                         \
  }
      COMPARE_CASE(OP_lt, <)
      COMPARE_CASE(OP_lte, <=)
      COMPARE_CASE(OP_gt, >)
      COMPARE_CASE(OP_gte, >=)
#undef COMPARE_CASE
    compare_slow:
      SAVE_PC;
      if (js_operator_compare(sf->ctx, sp, ENTRY_OPCODE) < 0) goto exception;
      sp--;
      BREAK;
      CASE(OP_eq) : CASE(OP_neq) : {
        JSValue op1 = sp[-2], op2 = sp[-1];
        if (v_both_int(op1, op2))
          BRANCH_ON_RESULT((JS_VALUE_GET_INT(op1) == JS_VALUE_GET_INT(op2)) ^ (ENTRY_OPCODE == OP_neq));
        {
          // the cases that need no conversion: numbers by value; null and
          // undefined equal each other and otherwise only an object that
          // acts as undefined; booleans, symbols and (with no operator
          // sets) objects by identity
          int tag1 = JS_VALUE_GET_TAG(op1), tag2 = JS_VALUE_GET_TAG(op2);
          bool nullish1 = tag1 == JS_TAG_NULL || tag1 == JS_TAG_UNDEFINED;
          bool nullish2 = tag2 == JS_TAG_NULL || tag2 == JS_TAG_UNDEFINED;
          bool res;
          if (v_is_number(op1) && v_is_number(op2)) {
            res = v_number(op1) == v_number(op2);
          } else if (nullish1 || nullish2) {
            JSValue other = nullish1 ? op2 : op1;
            res = (nullish1 && nullish2) ||
                  (JS_VALUE_GET_TAG(other) == JS_TAG_OBJECT && JS_VALUE_GET_OBJ(other)->is_HTMLDDA);
          } else if (tag1 == JS_TAG_STRING && tag2 == JS_TAG_STRING) {
            res = js_string_equal(JS_VALUE_GET_STRING(op1), JS_VALUE_GET_STRING(op2));
          } else if (tag1 == tag2 && (tag1 == JS_TAG_BOOL || tag1 == JS_TAG_SYMBOL ||
                                      (tag1 == JS_TAG_OBJECT && !sf->ctx->allow_operator_overloading))) {
            res = op1 == op2;
          } else {
            goto loose_eq_slow;
          }
          JS_FreeValue(sf->ctx, op1);
          JS_FreeValue(sf->ctx, op2);
          BRANCH_ON_RESULT(res ^ (ENTRY_OPCODE == OP_neq));
        }
      loose_eq_slow:
        SAVE_PC;
        if (js_operator_loose_eq(sf->ctx, sp, ENTRY_OPCODE == OP_neq) < 0) goto exception;
        sp--;
        BREAK;
      }
      CASE(OP_strict_eq) : CASE(OP_strict_neq) : {
        JSValue op1 = sp[-2], op2 = sp[-1];
        if (v_both_int(op1, op2))
          BRANCH_ON_RESULT((JS_VALUE_GET_INT(op1) == JS_VALUE_GET_INT(op2)) ^ (ENTRY_OPCODE == OP_strict_neq));
        {
          // numbers compare by value, strings by their characters, and the
          // words of the same other tag by identity except big numbers;
          // words of different tags that are not both numbers never match
          int tag1 = JS_VALUE_GET_TAG(op1), tag2 = JS_VALUE_GET_TAG(op2);
          bool res;
          if (v_is_number(op1) && v_is_number(op2)) {
            res = v_number(op1) == v_number(op2);
          } else if (tag1 != tag2) {
            res = false;
          } else if (tag1 == JS_TAG_STRING) {
            res = js_string_equal(JS_VALUE_GET_STRING(op1), JS_VALUE_GET_STRING(op2));
          } else if (tag1 == JS_TAG_OBJECT || tag1 == JS_TAG_BOOL || tag1 == JS_TAG_NULL || tag1 == JS_TAG_UNDEFINED ||
                     tag1 == JS_TAG_SYMBOL) {
            res = op1 == op2;
          } else {
            goto strict_eq_slow;
          }
          JS_FreeValue(sf->ctx, op1);
          JS_FreeValue(sf->ctx, op2);
          BRANCH_ON_RESULT(res ^ (ENTRY_OPCODE == OP_strict_neq));
        }
      strict_eq_slow:
        SAVE_PC;
        js_strict_eq_slow(sf->ctx, sp, ENTRY_OPCODE == OP_strict_neq);
        sp--;
        BREAK;
      }
      CASE(OP_neg) : {
        JSValue op1 = sp[-1];
        if (v_is_int(op1)) {
          int32_t v = JS_VALUE_GET_INT(op1);
          if (v == 0)
            sp[-1] = __JS_NewFloat64(sf->ctx, -0.0);
          else if (v == INT32_MIN)
            sp[-1] = __JS_NewFloat64(sf->ctx, 2147483648.0);
          else
            sp[-1] = JS_NewInt32(sf->ctx, -v);
          BREAK;
        }
        if (v_is_float(op1)) {
          sp[-1] = __JS_NewFloat64(sf->ctx, -JS_VALUE_GET_FLOAT64(op1));
          BREAK;
        }
        goto unary_arith_slow;
      }
      CASE(OP_plus) : if (v_is_int(sp[-1]) || v_is_float(sp[-1])) BREAK;
      goto unary_arith_slow;
      CASE(OP_inc) : if (v_is_int(sp[-1]) && JS_VALUE_GET_INT(sp[-1]) != INT32_MAX) {
        sp[-1] = JS_NewInt32(sf->ctx, JS_VALUE_GET_INT(sp[-1]) + 1);
        BREAK;
      }
      if (v_is_float(sp[-1]) && !(sf->js_mode & JS_MODE_MATH)) {
        sp[-1] = __JS_NewFloat64(sf->ctx, JS_VALUE_GET_FLOAT64(sp[-1]) + 1);
        BREAK;
      }
      goto unary_arith_slow;
      CASE(OP_dec) : if (v_is_int(sp[-1]) && JS_VALUE_GET_INT(sp[-1]) != INT32_MIN) {
        sp[-1] = JS_NewInt32(sf->ctx, JS_VALUE_GET_INT(sp[-1]) - 1);
        BREAK;
      }
      if (v_is_float(sp[-1]) && !(sf->js_mode & JS_MODE_MATH)) {
        sp[-1] = __JS_NewFloat64(sf->ctx, JS_VALUE_GET_FLOAT64(sp[-1]) - 1);
        BREAK;
      }
    unary_arith_slow:
      SAVE_PC;
      if (js_operator_unary(sf->ctx, sp, ENTRY_OPCODE) < 0) goto exception;
      BREAK;
      CASE(OP_post_inc) : CASE(OP_post_dec) : {
        // the old number stays below the stepped one
        JSValue op1 = sp[-1];
        opcode = ENTRY_OPCODE;
        int32_t step = opcode == OP_post_inc ? 1 : -1;
        if (v_is_int(op1) && JS_VALUE_GET_INT(op1) != (step > 0 ? INT32_MAX : INT32_MIN)) {
          *sp++ = JS_NewInt32(sf->ctx, JS_VALUE_GET_INT(op1) + step);
          BREAK;
        }
        if (v_is_float(op1) && !(sf->js_mode & JS_MODE_MATH)) {
          *sp++ = __JS_NewFloat64(sf->ctx, JS_VALUE_GET_FLOAT64(op1) + step);
          BREAK;
        }
        SAVE_PC;
        if (js_operator_post_step(sf->ctx, sp, opcode) < 0) goto exception;
        sp++;
        BREAK;
      }
      CASE(OP_inc_loc) : CASE(OP_dec_loc) : {
        opcode = ENTRY_OPCODE;
        int idx = *pc++;
        JSValue op1 = sf->var_buf[idx];
        if (v_is_int(op1)) {
          int32_t v = JS_VALUE_GET_INT(op1);
          if (opcode == OP_inc_loc && v != INT32_MAX) {
            sf->var_buf[idx] = JS_NewInt32(sf->ctx, v + 1);
            if (*pc == OP_goto8) {
              // a loop's step: the jump back goes with it (and still polls)
              pc += 1 + static_cast<int8_t>(pc[1]);
              POLL_INTERRUPTS();
            }
            BREAK;
          }
          if (opcode == OP_dec_loc && v != INT32_MIN) {
            sf->var_buf[idx] = JS_NewInt32(sf->ctx, v - 1);
            BREAK;
          }
        }
        SAVE_PC;
        *sp++ = JS_DupValue(sf->ctx, op1);
        if (js_operator_unary(sf->ctx, sp, opcode == OP_inc_loc ? OP_inc : OP_dec) < 0) goto exception;
        slot_store(sf->ctx, &sf->var_buf[idx], *--sp);
        BREAK;
      }
      CASE(OP_add_loc) : {
        int idx = *pc++;
        JSValue* pv = &sf->var_buf[idx];
        JSValue op2 = sp[-1];
        if (v_both_int(*pv, op2)) {
          int64_t r = static_cast<int64_t>(JS_VALUE_GET_INT(*pv)) + JS_VALUE_GET_INT(op2);
          if (r == static_cast<int32_t>(r)) {
            *pv = JS_NewInt32(sf->ctx, static_cast<int32_t>(r));
            sp--;
            BREAK;
          }
        }
        if (MIXED_NUMBERS(*pv, op2)) {
          // numbers (an int32 sum that overflowed included): the float sum
          *pv = __JS_NewFloat64(sf->ctx, v_number(*pv) + v_number(op2));
          sp--;
          BREAK;
        }
        SAVE_PC;
        if (JS_VALUE_GET_TAG(*pv) == JS_TAG_STRING) {
          op2 = JS_ToPrimitiveFree(sf->ctx, op2, HINT_NONE);
          if (JS_IsException(op2)) {
            sp[-1] = JS_UNDEFINED;
            goto exception;
          }
          if (JS_VALUE_GET_TAG(op2) != JS_TAG_STRING) {
            op2 = JS_ToStringFree(sf->ctx, op2);
            if (JS_IsException(op2)) {
              sp[-1] = JS_UNDEFINED;
              goto exception;
            }
          }
          sp--;
          JSString* p1 = JS_VALUE_GET_STRING(*pv);
          JSString* p2 = JS_VALUE_GET_STRING(op2);
          if (static_cast<uint64_t>(p1->len) + p2->len > JS_STRING_LEN_MAX) {
            JS_FreeValue(sf->ctx, op2);
            JS_ThrowInternalError(sf->ctx, "string too long");
            goto exception;
          }
          // the local's own reference goes to the concatenation, which
          // appends in place when nothing else holds the string
          JSValue r = JS_ConcatStrings(sf->ctx, *pv, op2);
          *pv = JS_IsException(r) ? JS_UNDEFINED : r;
          if (JS_IsException(r)) goto exception;
          BREAK;
        }
        // the addition of a copy of the local and the value
        sp[0] = op2;
        sp[-1] = JS_DupValue(sf->ctx, *pv);
        sp++;
        if (js_operator_add(sf->ctx, sp) < 0) {
          sp--;
          goto exception;
        }
        sp -= 2;
        slot_store(sf->ctx, pv, sp[0]);
        BREAK;
      }
      CASE(OP_not) : {
        int32_t v;
        if (v_is_int(sp[-1])) {
          sp[-1] = JS_NewInt32(sf->ctx, ~JS_VALUE_GET_INT(sp[-1]));
          BREAK;
        }
        if (!(sf->js_mode & JS_MODE_MATH) && v_to_int32_fast(sp[-1], &v)) {
          sp[-1] = JS_NewInt32(sf->ctx, ~v);
          BREAK;
        }
        SAVE_PC;
        if (js_operator_not(sf->ctx, sp) < 0) goto exception;
        BREAK;
      }
      CASE(OP_lnot) : {
        JSValue op1 = sp[-1];
        int res = v_has_simple_truth(op1) ? JS_VALUE_GET_INT(op1) != 0 : JS_ToBoolFree(sf->ctx, op1);
        sp[-1] = JS_NewBool(sf->ctx, !res);
        BREAK;
      }
      CASE(OP_typeof) : {
        JSValue val = js_op_typeof(sf->ctx, sp[-1]);
        JS_FreeValue(sf->ctx, sp[-1]);
        sp[-1] = val;
        BREAK;
      }
      CASE(OP_typeof_is_undefined) : CASE(OP_typeof_is_function) : {
        JSAtom atom = js_typeof_atom(sf->ctx, sp[-1]);
        JS_FreeValue(sf->ctx, sp[-1]);
        sp[-1] = JS_NewBool(sf->ctx,
                            atom == (ENTRY_OPCODE == OP_typeof_is_undefined ? JS_ATOM_undefined : JS_ATOM_function));
        BREAK;
      }
      CASE(OP_is_undefined_or_null) : {
        int tag = JS_VALUE_GET_TAG(sp[-1]);
        bool r = tag == JS_TAG_UNDEFINED || tag == JS_TAG_NULL;
        JS_FreeValue(sf->ctx, sp[-1]);
        BRANCH_ON_TEST_OF(r, 1);
      }
      CASE(OP_is_undefined) : {
        bool r = JS_IsUndefined(sp[-1]);
        JS_FreeValue(sf->ctx, sp[-1]);
        BRANCH_ON_TEST_OF(r, 1);
      }
      CASE(OP_is_null) : {
        bool r = JS_IsNull(sp[-1]);
        JS_FreeValue(sf->ctx, sp[-1]);
        BRANCH_ON_TEST_OF(r, 1);
      }
    loose_test_of_null : {
      // `x == null` and `x != null` test the value below at the null's
      // push: no null is pushed and the general equality is skipped. Null
      // and undefined equal each other and otherwise only an object that
      // acts as undefined.
      JSValue op1 = sp[-1];
      uint64_t hi = op1 >> 48;
      bool r = hi - JS_TAG_NULL <= JS_TAG_UNDEFINED - JS_TAG_NULL ||
               (hi == JS_TAG_OBJECT && JS_VALUE_GET_OBJ(op1)->is_HTMLDDA);
      r ^= *pc++ == OP_neq;
      JS_FreeValue(sf->ctx, op1);
      BRANCH_ON_TEST_OF(r, 1);
    }
      CASE(OP_delete) : if (js_op_delete(sf->ctx, sp) < 0) goto exception;
      sp--;
      BREAK;
      CASE(OP_in) : if (js_op_in(sf->ctx, sp) < 0) goto exception;
      sp--;
      BREAK;
      CASE(OP_instanceof) : {
        int ret = instanceof_fast(sf->ctx, pc, sp[-2], sp[-1]);
        if (ret < 0) ret = js_instanceof(sf->ctx, sp[-2], sp[-1]);
        if (ret < 0) goto exception;
        JS_FreeValue(sf->ctx, sp[-2]);
        JS_FreeValue(sf->ctx, sp[-1]);
        BRANCH_ON_TEST_OF(ret, 2);
      }
      CASE(OP_mul_pow10) : if (rt->bigfloat_ops.mul_pow10(sf->ctx, sp) < 0) goto exception;
      sp--;
      BREAK;

      // ---- the engine's own instructions ----------------------------------------------------------------
      CASE(OP_line_num) : {
        uint32_t line = bc_read_u32(pc);
        pc += 4;
        if (sf->ctx == sf->caller_ctx && sf->ctx->debug_hook && sf->b->has_debug &&
            sf->b->debug.filename != JS_ATOM_NULL)
          sf->ctx->debug_hook(sf->ctx, sf->b->debug.filename, static_cast<int>(line),
                              static_cast<int>(pc - sf->b->byte_code_buf), 0);
        BREAK;
      }
      CASE(OP_debugger)
          : if (sf->ctx == sf->caller_ctx && sf->ctx->debug_hook && sf->b->has_debug &&
                sf->b->debug.filename != JS_ATOM_NULL) {
        // the compiler files the instruction under the line of the token
        // before the keyword; the statement normally starts the next one
        int line = find_line_num(sf->ctx, sf->b, static_cast<uint32_t>(pc - 1 - sf->b->byte_code_buf)) + 1;
        sf->ctx->debug_hook(sf->ctx, sf->b->debug.filename, line, static_cast<int>(pc - sf->b->byte_code_buf), 1);
      }
      BREAK;
      CASE(OP_push_jsx) : * sp++ = JS_DupValue(sf->ctx, rt->jsx_func);
      BREAK;
      CASE(OP_nop) : BREAK;

      // the compiler's own field forms, which final code never holds
      CASE(OP_get_field)
          : CASE(OP_get_field2)
          : CASE(OP_put_field)
          : CASE(OP_invalid)
          : default : invalid_opcode
          : JS_ThrowInternalError(sf->ctx, "invalid opcode: pc=%u opcode=0x%02x",
                                  static_cast<unsigned>(pc - sf->b->byte_code_buf - 1), ENTRY_OPCODE);
      goto exception;
    }
  }

exception:
  // The error is pending in the runtime. An Error object that leaves its
  // first script frame gets the backtrace of the frames running now.
  if (js_backtrace_needed(sf->ctx, rt->current_exception)) {
    sf->cur_pc = pc;
    build_backtrace(sf->ctx, rt->current_exception, nullptr, 0, 0);
  }
  if (!JS_IsUncatchableError(sf->ctx, rt->current_exception)) {
    while (sp > interp_stack_bottom(sf)) {
      JSValue val = *--sp;
      JS_FreeValue(sf->ctx, val);
      if (JS_VALUE_GET_TAG(val) == JS_TAG_CATCH_OFFSET) {
        int pos = JS_VALUE_GET_INT(val);
        if (pos == 0) {
          // a for-of loop: its next method is dropped and its iterator is
          // closed; the iterator itself goes with the next step
          JS_FreeValue(sf->ctx, *--sp);
          JS_IteratorClose(sf->ctx, sp[-1], true);
        } else {
          *sp++ = rt->current_exception;
          rt->current_exception = JS_NULL;
          pc = sf->b->byte_code_buf + pos;
          goto restart;
        }
      }
    }
  }
  ret_val = JS_EXCEPTION;
  // A generator or async frame keeps its slots for the state machine,
  // which frees them.
  if (sf->b->func_kind != JS_FUNC_NORMAL) goto suspend;

done:
  // A generator's or async function's frame, and one that copied its
  // arguments, always has its reference list (async_func_init and the
  // entry make it), so that the common return makes one test for all
  // three: no reference, no state machine, no copies, only its locals and
  // operand stack to release.
  if (js_frame_never_attached(sf)) [[likely]] {
#ifndef NDEBUG
    js_assert(sf->b->func_kind == JS_FUNC_NORMAL && sf->arg_buf == sf->argv);
#endif
    for (JSValue* pval = sf->var_buf; pval < sp; pval++) JS_FreeValueRT(rt, *pval);
  } else {
    if (sf->b->func_kind != JS_FUNC_NORMAL) goto suspend;
    // it releases the slots up to the stack's top, before it looks for the
    // cycles the frame leaves
    sf->cur_sp = sp;
    end_frame_var_refs(rt, sf);
  }
  rt->current_stack_frame = sf->prev_frame;
  return ret_val;

suspend:
  sf->cur_pc = pc;
  sf->cur_sp = sp;
  rt->current_stack_frame = sf->prev_frame;
  return ret_val;

resume_frame : {
  // Resume: the frame lives in the suspended-function state.
  JSAsyncFunctionState* s = static_cast<JSAsyncFunctionState*>(JS_VALUE_GET_PTR(new_target));
  sf = &s->frame;
  JSObject* p = JS_VALUE_GET_OBJ(sf->cur_func);
  JSFunctionBytecode* b = p->u.func.function_bytecode;
  sf->b = b;
  sf->ctx = b->realm;
  sf->var_refs = p->u.func.var_refs;
  sf->this_val = s->this_val;
  sf->new_target = JS_UNDEFINED;
  sf->argc = argc;
  sf->argv = const_cast<JSValue*>(argv);
  sf->caller_ctx = caller_ctx;
  sp = sf->cur_sp;
  sf->cur_sp = nullptr;  // running
  pc = sf->cur_pc;
  sf->prev_frame = rt->current_stack_frame;
  rt->current_stack_frame = sf;
  if (s->throw_flag) goto exception;
  goto restart;
}
}

// Every callee but a script function, its step counted: the native call or
// the class's call handler, which take `new.target` in the place of `this`
// when they construct.
static inline __attribute__((always_inline)) JSValue call_other_counted(JSContext* caller_ctx, JSValueConst func_obj,
                                                                        JSValueConst this_obj, JSValueConst new_target,
                                                                        int argc, JSValueConst* argv, int flags) {
  if (prop_cache_is_object(func_obj)) [[likely]] {
    JSObject* p = JS_VALUE_GET_OBJ(func_obj);
    JSValueConst this_or_target = (flags & JS_CALL_FLAG_CONSTRUCTOR) ? new_target : this_obj;
    if (p->class_id == JS_CLASS_C_FUNCTION)
      return js_call_c_function(caller_ctx, func_obj, this_or_target, argc, argv, flags);
    if (p->class_id == JS_CLASS_BYTECODE_FUNCTION)
      return interp_run(caller_ctx, func_obj, this_obj, new_target, interp_count_and_flags(argc, flags), argv);
    JSClassCall* call_func = caller_ctx->rt->class_array[p->class_id].call;
    if (!call_func) return JS_ThrowTypeError(caller_ctx, "not a function");
    return call_func(caller_ctx, func_obj, this_or_target, argc, argv, flags);
  }
  return JS_ThrowTypeError(caller_ctx, "not a function");
}

// The step whose count runs out: the interrupt handler's call keeps the
// arguments across it, so it has a function of its own and call_other's
// usual path saves no register.
static __attribute__((noinline, cold)) JSValue call_other_polled(JSContext* caller_ctx, JSValueConst func_obj,
                                                                 JSValueConst this_obj, JSValueConst new_target,
                                                                 int argc, JSValueConst* argv, int flags) {
  if (__js_poll_interrupts(caller_ctx)) return JS_EXCEPTION;
  return call_other_counted(caller_ctx, func_obj, this_obj, new_target, argc, argv, flags);
}

// Out of line with the entry's own arguments, so that the entry moves no
// register on its way to the loop; it hands on with tail jumps only.
static __attribute__((noinline)) JSValue call_other(JSContext* caller_ctx, JSValueConst func_obj, JSValueConst this_obj,
                                                    JSValueConst new_target, int argc, JSValueConst* argv, int flags) {
  if (js_interrupt_step_due(caller_ctx)) [[unlikely]]
    return call_other_polled(caller_ctx, func_obj, this_obj, new_target, argc, argv, flags);
  return call_other_counted(caller_ctx, func_obj, this_obj, new_target, argc, argv, flags);
}

// The entry of every call: a script function goes to the loop, which
// counts its step, anything else to call_other, both with a tail jump, so
// that the entry saves no register and a native function's call sets up no
// frame before its own.
JSValue JS_CallInternal(JSContext* caller_ctx, JSValueConst func_obj, JSValueConst this_obj, JSValueConst new_target,
                        int argc, JSValueConst* argv, int flags) {
  if (prop_cache_is_object(func_obj) && JS_VALUE_GET_OBJ(func_obj)->class_id == JS_CLASS_BYTECODE_FUNCTION) [[likely]]
    return interp_run(caller_ctx, func_obj, this_obj, new_target, interp_count_and_flags(argc, flags), argv);
  return call_other(caller_ctx, func_obj, this_obj, new_target, argc, argv, flags);
}
