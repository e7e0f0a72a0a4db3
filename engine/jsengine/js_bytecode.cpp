// The opcode table and the release of compiled functions.
#include "engine/jsengine/js_internal.h"

const JSOpCode opcode_info[OP_COUNT + (OP_TEMP_END - OP_TEMP_START)] = {
#define FMT(f)
#define DEF(id, size, n_pop, n_push, f) {size, n_pop, n_push, OP_FMT_##f},
#include "engine/jsengine/js_opcode.h"
};

static uint32_t get_u32(const uint8_t* ptr) {
  return static_cast<uint32_t>(ptr[0]) | (static_cast<uint32_t>(ptr[1]) << 8) |
         (static_cast<uint32_t>(ptr[2]) << 16) | (static_cast<uint32_t>(ptr[3]) << 24);
}

// Releases the atom operand of every instruction of final code whose format
// carries one.
static void free_bytecode_atoms(JSRuntime* rt, const uint8_t* bc_buf, int bc_len) {
  int pos = 0;
  while (pos < bc_len) {
    // an opcode outside the table (corrupted code) ends the walk
    if (bc_buf[pos] >= OP_COUNT) break;
    const JSOpCode& oi = short_opcode_info(bc_buf[pos]);
    int len = oi.size;
    if (len == 0 || pos + len > bc_len) break;  // never in code that passed the stack check
    switch (oi.fmt) {
      case OP_FMT_atom:
      case OP_FMT_atom_u8:
      case OP_FMT_atom_u16:
      case OP_FMT_atom_label_u8:
      case OP_FMT_atom_label_u16:
        JS_FreeAtomRT(rt, get_u32(bc_buf + pos + 1));
        break;
      default:
        break;
    }
    pos += len;
  }
}

void free_function_bytecode(JSRuntime* rt, JSFunctionBytecode* b) {
  free_bytecode_atoms(rt, b->byte_code_buf, b->byte_code_len);

  if (b->vardefs) {
    for (int i = 0; i < b->arg_count + b->var_count; i++) JS_FreeAtomRT(rt, b->vardefs[i].var_name);
  }
  for (int i = 0; i < b->cpool_count; i++) JS_FreeValueRT(rt, b->cpool[i]);
  for (int i = 0; i < b->closure_var_count; i++) JS_FreeAtomRT(rt, b->closure_var[i].var_name);
  if (b->realm) JS_FreeContext(b->realm);
  JS_FreeAtomRT(rt, b->func_name);
  if (b->has_debug) {
    JS_FreeAtomRT(rt, b->debug.filename);
    js_free_rt(rt, b->debug.pc2line_buf);
    js_free_rt(rt, b->debug.source);
  }

  remove_gc_object(&b->header);
  if (rt->gc_phase == JS_GC_PHASE_REMOVE_CYCLES && b->header.ref_count != 0)
    list_add_tail(&b->header.link, &rt->gc_zero_ref_count_list);
  else
    js_free_rt(rt, b);
}
