// Compiled code (js_bytecode.cpp): the opcode numbers and the opcode
// information table made from js_opcode.h, the variable and closure-variable
// records, and the compiled function record with its constant pool, field
// sites and debug information; its release and the atom walk over code.
#pragma once

#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/dvjs_engine.h"

struct JSPropCacheEntry;

enum OPCodeFormat {
#define FMT(f) OP_FMT_##f,
#include "engine/jsengine/compiler/js_opcode.h"
};

enum OPCodeEnum {
#define FMT(f)
#define DEF(id, size, n_pop, n_push, f) OP_##id,
#define def(id, size, n_pop, n_push, f)
#include "engine/jsengine/compiler/js_opcode.h"
  OP_COUNT,  // the run-time opcodes, short forms included
  // the compile-time opcodes overlap the short forms
  OP_TEMP_START = OP_nop + 1,
  OP___dummy = OP_TEMP_START - 1,
#define FMT(f)
#define DEF(id, size, n_pop, n_push, f)
#define def(id, size, n_pop, n_push, f) OP_##id,
#include "engine/jsengine/compiler/js_opcode.h"
  OP_TEMP_END,
};
static_assert(OP_nop == 182 && OP_COUNT == 256 && OP_TEMP_END - OP_TEMP_START == 14, "the opcode numbers are fixed");

struct JSOpCode {
  uint8_t size;  // in bytes, opcode included
  uint8_t n_pop;
  uint8_t n_push;
  uint8_t fmt;  // OPCodeFormat
};
// 270 entries: the run-time opcodes, the compile-time opcodes, the short forms
extern const JSOpCode opcode_info[OP_COUNT + (OP_TEMP_END - OP_TEMP_START)];
// The entry of an opcode of final code.
static inline const JSOpCode& short_opcode_info(int op) {
  return opcode_info[op >= OP_TEMP_START ? op + (OP_TEMP_END - OP_TEMP_START) : op];
}

struct JSVarDef {
  JSAtom var_name;
  int scope_level;
  int scope_next;
  uint8_t is_const : 1;
  uint8_t is_lexical : 1;
  uint8_t is_captured : 1;
  uint8_t is_static_private : 1;  // a private name of a static class member
  uint8_t var_kind : 4;
  int func_pool_idx : 24;
};

struct JSClosureVar {
  uint8_t is_local : 1;
  uint8_t is_arg : 1;
  uint8_t is_const : 1;
  uint8_t is_lexical : 1;
  uint8_t var_kind : 4;
  uint16_t var_idx;
  JSAtom var_name;
};

// The most entries of a function's table of remembered field lookups: the
// field instructions name theirs by a 16-bit operand.
#define JS_FIELD_SITES_MAX 65536

struct JSFunctionBytecode {
  JSGCObjectHeader header;  // kind JS_GC_OBJ_TYPE_FUNCTION_BYTECODE
  uint8_t js_mode;
  uint8_t has_prototype : 1;
  uint8_t has_simple_parameter_list : 1;
  uint8_t is_derived_class_constructor : 1;
  uint8_t need_home_object : 1;
  uint8_t func_kind : 2;
  uint8_t new_target_allowed : 1;
  uint8_t super_call_allowed : 1;
  uint8_t super_allowed : 1;
  uint8_t arguments_allowed : 1;
  uint8_t has_debug : 1;
  uint8_t backtrace_barrier : 1;
  uint8_t read_only_bytecode : 1;
  // The code was made at the first run, in a block of its own apart from
  // the record: the variable definitions (when kept) then the code, freed
  // with the record from the first of the two it holds.
  uint8_t code_apart : 1;
  // What a call reads of the record (this, the code, whether it waits, the
  // counts that size the frame, the realm, and the field entries every
  // field instruction finds through it) comes first, in as few cache lines
  // as it fits: a method call that answers without a frame reads
  // method_reads alone, the others read the rest next.
  // Whether the body only reads a value without running code (made by
  // js_method_reads_make at the first method call: JS_METHOD_READS_UNKNOWN
  // until then), so that a method call can answer without a frame.
  uint32_t method_reads;
  uint8_t* byte_code_buf;
  // Code not yet made: a function nested in a script or function is first
  // compiled up to its variables (so that what it captures, and every early
  // error, is settled with its parent), and its label pass, stack depth and
  // final code wait for its first run (js_bytecode_make_code). Until then
  // waiting_code holds what those passes read (the arguments and locals,
  // the labels, the code of the variable pass) and the record has its
  // constant pool, closure variables, name, flags and debug part, but no
  // code, variable definitions, arguments or locals count, field sites or
  // line table.
  struct JSWaitingCode* waiting_code;
  uint16_t arg_count;
  uint16_t var_count;
  uint16_t defined_arg_count;
  uint16_t stack_size;
  JSContext* realm;
  // One remembered lookup per field instruction (get_field_site,
  // get_field2_site, put_field_site), named by its operand; the table is the
  // function's own, so a site finds its entry without a search. Null when
  // the code has no field instruction. A constructor whose body only stores
  // into fields of this keeps its stores after the entries (js_ctor_stores.h).
  struct JSPropCacheEntry* field_sites;
  int byte_code_len;
  JSAtom func_name;
  JSVarDef* vardefs;  // arguments then locals; null when stripped
  JSClosureVar* closure_var;
  JSValue* cpool;
  int cpool_count;
  int closure_var_count;
  uint32_t field_site_count;
  // What `new` on a function of this code found last (ctor_start_shape):
  // the slot of "prototype" in a function object of identity
  // ctor_fn_shape_id (0: none), the slot first tried for a function of
  // another identity, and, for a function with a home object
  // (the others hold their own), the empty shape, held, whose prototype
  // the object then got. Both are checked at every use: a closure with
  // another prototype or a changed function only refreshes them.
  uint32_t ctor_fn_shape_id;
  uint32_t ctor_proto_slot;
  // What `instanceof` found last against a function of this code
  // (js_instanceof_remember): a function of identity instanceof_fn_shape_id
  // (0: none) reads the built-in Symbol.hasInstance from its prototype, which
  // holds it as a fixed property, and its own "prototype" as a data
  // property at instanceof_proto_slot. The identity fixes both answers.
  uint32_t instanceof_fn_shape_id;
  uint32_t instanceof_proto_slot;
  // Whether the body only stores values into fields of this (made by
  // js_ctor_stores_make at the first construction: JS_CTOR_STORES_UNKNOWN
  // until then), so that `new` can fill the object without a frame.
  uint32_t ctor_stores;
  // Whether the body only hands its arguments to a method of this (made by
  // js_ctor_forward_make at the first construction: JS_CTOR_FORWARD_UNKNOWN
  // until then), so that `new` can run it without the dispatch loop.
  uint32_t ctor_forward;
  struct JSShape* ctor_shape;
  // The newest closure of this code that died with the frame that made it,
  // kept (held here, holding neither its code nor any variable reference,
  // the one kept before it in its home field) for the next closures of the
  // code to take instead of new objects; null for none (js_closure.cpp,
  // js_gc.cpp).
  struct JSObject* spare_closure;
  struct {
    JSAtom filename;
    int line_num;
    int source_len;
    int pc2line_len;
    uint8_t* pc2line_buf;
    char* source;
  } debug;  // valid when has_debug
};

// The most spare closures a code keeps: as many as a recursion that makes
// one at each level leaves between two of its makings, mostly.
#define JS_SPARE_CLOSURES_MAX 4

void free_function_bytecode(JSRuntime* rt, JSFunctionBytecode* b);
// Takes a reference more to every atom operand of code under compilation
// (the compile-time numbering, whole instructions).
void js_dup_code_atoms(JSContext* ctx, const uint8_t* bc_buf, size_t bc_len);
// Makes the code of a record whose code waits for its first run (see
// waiting_code), in the record's own realm; 0 at once when it has code. -1 with
// the error pending (on the runtime, so any context's caller sees it) when
// it cannot: the definition is left as it was, and the next run tries
// again.
int js_bytecode_make_code_slow(JSContext* ctx, JSFunctionBytecode* b);
// Frees a waiting code block with the references its names and code hold.
void js_waiting_code_free(JSRuntime* rt, struct JSWaitingCode* w);
static inline int js_bytecode_make_code(JSContext* ctx, JSFunctionBytecode* b) {
  return b->waiting_code ? js_bytecode_make_code_slow(ctx, b) : 0;
}
// Releases the atom operand of every instruction in a code buffer: final
// code (short opcodes) or code under compilation (the compile-time
// numbering). An instruction cut short by a failed append releases its atom,
// always the first operand, when that was written; a byte of no opcode of the
// compile-time numbering ends the walk. Final code is walked by a table of
// each opcode's size and atom bit (one load an instruction).
void js_free_code_atoms(JSRuntime* rt, const uint8_t* bc_buf, size_t bc_len, bool short_opcodes);
