// The recognition of methods whose body only reads a value
// (js_method_reads.h).
#include "engine/jsengine/interpreter/js_method_reads.h"

#include <string.h>

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"

// Whether the code from pc to end is a constant without a reference count
// and `return`, or `return_undef` alone.
static bool is_constant_return(const uint8_t* pc, const uint8_t* end) {
  static_assert(OP_push_0 == OP_push_minus1 + 1 && OP_push_7 == OP_push_0 + 7, "the small pushes are in order");
  if (end - pc == 1) return *pc == OP_return_undef;
  if (end - pc == 3 && *pc == OP_push_i8) return pc[2] == OP_return;
  if (end - pc != 2 || pc[1] != OP_return) return false;
  switch (*pc) {
    case OP_undefined:
    case OP_null:
    case OP_push_false:
    case OP_push_true: return true;
    default: return *pc >= OP_push_minus1 && *pc <= OP_push_7;
  }
}

// The position of the first read step of b's body (below 2^24), with bit
// 24 set for a body that ends in a method call, or -1 when it is no such
// body (js_method_reads.h).
static int read_body(const JSFunctionBytecode* b) {
  const uint8_t* code = b->byte_code_buf;
  const uint8_t* end = code + b->byte_code_len;
  // generators and async functions answer with objects of their own; a
  // frame's arguments object, closures and anything else that reads the
  // frame show as other instructions
  if (b->func_kind != JS_FUNC_NORMAL || b->byte_code_len < 1 || b->byte_code_len >= 1 << 24) return -1;
  if (is_constant_return(code, end)) return 0;
  const uint8_t* pc = code;
  if (*pc++ != OP_push_this) return -1;
  int len;
  int this_loc = js_code_local(pc, end, OP_put_loc0, OP_put_loc8, OP_put_loc, &len);
  if (this_loc < 0) return -1;
  pc += len;
  if (js_code_local(pc, end, OP_get_loc0, OP_get_loc8, OP_get_loc, &len) != this_loc) return -1;
  pc += len;
  const uint8_t* start = pc;
  while (end - pc >= 7 && *pc == OP_get_field_site) {
    uint16_t site;
    memcpy(&site, pc + 5, sizeof(site));
    if (!b->field_sites || site >= b->field_site_count) return -1;
    pc += 7;
  }
  if (pc == start) return -1;
  bool ends =
      (end - pc == 1 && pc[0] == OP_return) || (end - pc == 2 && pc[0] == OP_get_length && pc[1] == OP_return) ||
      (end - pc == 3 && pc[0] == OP_get_arg0 && pc[1] == OP_get_array_el && pc[2] == OP_return && b->arg_count >= 1);
  if (ends) return static_cast<int>(start - code);
  // the method of the value read, called on it with no argument or the
  // first parameter
  if (end - pc < 10 || *pc != OP_get_field2_site) return -1;
  uint16_t site;
  memcpy(&site, pc + 5, sizeof(site));
  if (site >= b->field_site_count) return -1;
  pc += 7;
  int argc = 0;
  if (*pc == OP_get_arg0 && b->arg_count >= 1) {
    argc = 1;
    pc++;
  }
  uint16_t call_argc;
  if (end - pc != 3 || *pc != OP_tail_call_method) return -1;
  memcpy(&call_argc, pc + 1, sizeof(call_argc));
  return call_argc == argc ? static_cast<int>(start - code) | 1 << 24 : -1;
}

uint32_t js_method_reads_make(JSFunctionBytecode* b) {
  int body = read_body(b);
  if (body < 0)
    b->method_reads = JS_METHOD_READS_NONE;
  else
    b->method_reads =
        static_cast<uint32_t>(body & 0xffffff) << 8 | (body >> 24 ? JS_METHOD_READS_FORWARD : JS_METHOD_READS_BODY);
  return b->method_reads;
}
