// The opcode table and the release of compiled functions.
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/dvjs_engine.h"

const JSOpCode opcode_info[OP_COUNT + (OP_TEMP_END - OP_TEMP_START)] = {
#define FMT(f)
#define DEF(id, size, n_pop, n_push, f) {size, n_pop, n_push, OP_FMT_##f},
#include "engine/jsengine/compiler/js_opcode.h"
};

static constexpr bool fmt_has_atom(int fmt) {
  return fmt == OP_FMT_atom || fmt == OP_FMT_atom_u8 || fmt == OP_FMT_atom_u16 || fmt == OP_FMT_atom_label_u8 ||
         fmt == OP_FMT_atom_label_u16;
}

// Final code's opcodes for the atom walk: the size, and FINAL_ATOM where
// the first operand is an atom.
constexpr uint8_t FINAL_ATOM = 0x80;
static constexpr uint8_t final_atom_walk[OP_COUNT] = {
#define FMT(f)
#define DEF(id, size, n_pop, n_push, f) static_cast<uint8_t>(size | (fmt_has_atom(OP_FMT_##f) ? FINAL_ATOM : 0)),
#define def(id, size, n_pop, n_push, f)
#include "engine/jsengine/compiler/js_opcode.h"
};
static_assert(
    [] {
      for (uint8_t e : final_atom_walk) {
        if ((e & ~FINAL_ATOM) == 0) return false;
      }
      return true;
    }(),
    "every opcode of final code has a size below FINAL_ATOM");

// The same for code under compilation, by opcode byte in the order of
// opcode_info (the run-time opcodes, the compile-time ones, then the short
// forms): the size, and FINAL_ATOM where the first operand is an atom.
static constexpr uint8_t compile_atom_walk[OP_COUNT + (OP_TEMP_END - OP_TEMP_START)] = {
#define FMT(f)
#define DEF(id, size, n_pop, n_push, f) static_cast<uint8_t>(size | (fmt_has_atom(OP_FMT_##f) ? FINAL_ATOM : 0)),
#define def(id, size, n_pop, n_push, f) static_cast<uint8_t>(size | (fmt_has_atom(OP_FMT_##f) ? FINAL_ATOM : 0)),
#include "engine/jsengine/compiler/js_opcode.h"
};
static_assert(
    [] {
      for (uint8_t e : compile_atom_walk) {
        if ((e & ~FINAL_ATOM) == 0) return false;
      }
      return true;
    }(),
    "every opcode has a size below FINAL_ATOM");

// An instruction cut short by a failed append: its atom, always the first
// operand, is released when it was written.
static void free_cut_instruction_atom(JSRuntime* rt, const uint8_t* bc_buf, size_t bc_len, size_t pos, bool has_atom) {
  if (has_atom && pos + 5 <= bc_len) JS_FreeAtomRT(rt, get_u32(bc_buf + pos + 1));
}

void js_free_code_atoms(JSRuntime* rt, const uint8_t* bc_buf, size_t bc_len, bool short_opcodes) {
  // every byte is an opcode of its numbering; each has a size of at least one
  const uint8_t* walk = short_opcodes ? final_atom_walk : compile_atom_walk;
  size_t pos = 0;
  // far from the end no instruction can be cut short
  for (size_t whole = bc_len > FINAL_ATOM ? bc_len - FINAL_ATOM : 0; pos < whole;) {
    uint8_t e = walk[bc_buf[pos]];
    if (e & FINAL_ATOM) js_drop_atom(rt, get_u32(bc_buf + pos + 1));
    pos += e & ~FINAL_ATOM;
  }
  while (pos < bc_len) {
    uint8_t e = walk[bc_buf[pos]];
    size_t len = e & ~FINAL_ATOM;
    if (pos + len > bc_len) {
      free_cut_instruction_atom(rt, bc_buf, bc_len, pos, (e & FINAL_ATOM) != 0);
      break;
    }
    if (e & FINAL_ATOM) js_drop_atom(rt, get_u32(bc_buf + pos + 1));
    pos += len;
  }
}

void js_dup_code_atoms(JSContext* ctx, const uint8_t* bc_buf, size_t bc_len) {
  for (size_t pos = 0; pos < bc_len;) {
    uint8_t e = compile_atom_walk[bc_buf[pos]];
    if (e & FINAL_ATOM) JS_DupAtom(ctx, get_u32(bc_buf + pos + 1));
    pos += e & ~FINAL_ATOM;
  }
}

void free_function_bytecode(JSRuntime* rt, JSFunctionBytecode* b) {
  js_free_code_atoms(rt, b->byte_code_buf, static_cast<size_t>(b->byte_code_len), true);
  void* code_block = b->code_apart ? (b->vardefs ? static_cast<void*>(b->vardefs) : b->byte_code_buf) : nullptr;

  if (b->vardefs) {
    for (int i = 0; i < b->arg_count + b->var_count; i++) js_drop_atom(rt, b->vardefs[i].var_name);
  }
  for (int i = 0; i < b->cpool_count; i++) JS_FreeValueRT(rt, b->cpool[i]);
  if (b->spare_closure) JS_FreeValueRT(rt, JS_MKPTR(JS_TAG_OBJECT, b->spare_closure));
  b->spare_closure = nullptr;
  for (int i = 0; i < b->closure_var_count; i++) js_drop_atom(rt, b->closure_var[i].var_name);
  js_free_rt(rt, b->field_sites);
  b->field_sites = nullptr;
  b->field_site_count = 0;
  if (b->ctor_shape) js_free_shape(rt, b->ctor_shape);
  b->ctor_shape = nullptr;
  if (b->waiting_code) js_waiting_code_free(rt, b->waiting_code);
  b->waiting_code = nullptr;
  js_free_rt(rt, code_block);
  b->code_apart = 0;
  if (b->realm) JS_FreeContext(b->realm);
  JS_FreeAtomRT(rt, b->func_name);
  if (b->has_debug) {
    JS_FreeAtomRT(rt, b->debug.filename);
    js_free_rt(rt, b->debug.pc2line_buf);
    js_free_rt(rt, b->debug.source);
  }

  remove_gc_object(&b->header);
  // A collection frees its garbage whatever the counts of their links to
  // each other (js_gc.cpp): the block stays until the collection ends, as
  // dying functions may still read it.
  if (rt->gc_phase == JS_GC_PHASE_REMOVE_CYCLES)
    list_add_tail(&b->header.link, &rt->gc_zero_ref_count_list);
  else
    js_free_rt(rt, b);
}
