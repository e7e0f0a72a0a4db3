// The recognition of constructors whose body only stores values into
// fields of this (js_ctor_stores.h).
#include "engine/jsengine/core/js_ctor_stores.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_object.h"

// The local an instruction reads or writes when it is one of the three forms
// (the short ones from first, the 8-bit and the 16-bit operand form), with
// its length; -1 otherwise.
static int local_of(const uint8_t* pc, int first, int op8, int op16, int* len) {
  if (*pc >= first && *pc <= first + 3) {
    *len = 1;
    return *pc - first;
  }
  if (*pc == op8) {
    *len = 2;
    return pc[1];
  }
  if (*pc == op16) {
    uint16_t k;
    memcpy(&k, pc + 1, sizeof(k));
    *len = 3;
    return k;
  }
  return -1;
}

// The length of a value the body may store (see js_ctor_stores.h), 0 for
// anything else.
static int value_length(const uint8_t* pc, const JSFunctionBytecode* b) {
  switch (*pc) {
    case OP_get_arg0:
    case OP_get_arg1:
    case OP_get_arg2:
    case OP_get_arg3: return *pc - OP_get_arg0 < b->arg_count ? 1 : 0;
    case OP_get_arg: {
      uint16_t k;
      memcpy(&k, pc + 1, sizeof(k));
      return k < b->arg_count ? 3 : 0;
    }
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
    case OP_push_7: return 1;
    case OP_push_i8: return 2;
    default: return 0;
  }
}

uint32_t js_ctor_stores_of(const JSFunctionBytecode* b) {
  const uint8_t* code = b->byte_code_buf;
  const uint8_t* end = code + b->byte_code_len;
  // Generators never construct; a frame's arguments object, closures and
  // anything else that reads the frame show as other instructions.
  if (b->func_kind != JS_FUNC_NORMAL || !b->field_sites || b->byte_code_len < 4) return JS_CTOR_STORES_NONE;
  const uint8_t* pc = code;
  if (*pc++ != OP_push_this) return JS_CTOR_STORES_NONE;
  int len;
  bool on_stack = true;
  int this_loc = local_of(pc, OP_set_loc0, OP_set_loc8, OP_set_loc, &len);
  if (this_loc < 0) {
    on_stack = false;
    this_loc = local_of(pc, OP_put_loc0, OP_put_loc8, OP_put_loc, &len);
    if (this_loc < 0) return JS_CTOR_STORES_NONE;
  }
  pc += len;
  if (pc < end && *pc == OP_check_ctor) pc++;
  const uint8_t* start = pc;
  uint32_t count = 0;
  while (pc < end && *pc != OP_return_undef) {
    if (count == JS_OBJECT_INLINE_SLOTS) return JS_CTOR_STORES_NONE;
    if (!(count == 0 && on_stack)) {
      // this, read from its local
      if (local_of(pc, OP_get_loc0, OP_get_loc8, OP_get_loc, &len) != this_loc) return JS_CTOR_STORES_NONE;
      pc += len;
    }
    if (pc >= end || !(len = value_length(pc, b))) return JS_CTOR_STORES_NONE;
    pc += len;
    if (end - pc < 7 || *pc != OP_put_field_site) return JS_CTOR_STORES_NONE;
    uint16_t site;
    memcpy(&site, pc + 5, sizeof(site));
    if (site >= b->field_site_count) return JS_CTOR_STORES_NONE;
    pc += 7;
    count++;
  }
  if (pc >= end || count == 0 || start - code > 0xff) return JS_CTOR_STORES_NONE;
  return count << 8 | static_cast<uint32_t>(start - code);
}
