// Constructors whose body only stores values into fields of this: `this.x =
// x; this.next = null;` and nothing else. `new` on such a function can give
// the object its final shape and fill its slots at once, without a frame,
// when every store's remembered addition still holds (js_object.cpp,
// js_construct_script): the object is new and unseen, no store can run
// code or fail, so nothing could tell the two apart.
//
// A recognised body is, in final code: `push_this`, the store of this into
// its local (`set_loc*`, which keeps it on the stack for the first store,
// or `put_loc*`), an optional `check_ctor`, then one to
// JS_OBJECT_INLINE_SLOTS stores, each a read of this's local (but for the
// first after `set_loc*`), a value and `put_field_site`, and `return_undef`.
// A value is a parameter (`get_arg*`) or a constant without a reference
// count (`undefined`, `null`, the booleans, the small integer pushes).
#pragma once

#include <stdint.h>
#include <string.h>

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/dvjs_engine.h"

// JSFunctionBytecode::ctor_stores before the first construction looked
#define JS_CTOR_STORES_UNKNOWN 0u
// ... and when the body is anything else
#define JS_CTOR_STORES_NONE 1u

// What the body of b is: JS_CTOR_STORES_NONE, or the count of its stores
// (bits 8 and up) and the position of the first one in the code (bits 0 to
// 7). Reads the code once; the caller keeps the answer in b->ctor_stores.
uint32_t js_ctor_stores_of(const JSFunctionBytecode* b);

static inline uint32_t js_ctor_stores_count(uint32_t stores) { return stores >> 8; }
static inline uint32_t js_ctor_stores_start(uint32_t stores) { return stores & 0xff; }

// The store of a recognised body that starts at pc: its key (*atom), the
// number of its field entry (*site) and the value it stores (*val, not
// counted: a parameter of the call, undefined past argc, or a constant).
// Returns the position of the next store (or of the final return).
static inline const uint8_t* js_ctor_store_read(const uint8_t* pc, int argc, JSValueConst* argv, JSAtom* atom,
                                                uint32_t* site, JSValue* val) {
  // the read of this's local, when the store has one
  if (*pc >= OP_get_loc0 && *pc <= OP_get_loc3)
    pc += 1;
  else if (*pc == OP_get_loc8)
    pc += 2;
  else if (*pc == OP_get_loc)
    pc += 3;
  int arg = -1;
  switch (*pc) {
    case OP_get_arg0:
    case OP_get_arg1:
    case OP_get_arg2:
    case OP_get_arg3:
      arg = *pc - OP_get_arg0;
      pc += 1;
      break;
    case OP_get_arg: {
      uint16_t k;
      memcpy(&k, pc + 1, sizeof(k));
      arg = k;
      pc += 3;
      break;
    }
    case OP_undefined: *val = JS_UNDEFINED, pc += 1; break;
    case OP_null: *val = JS_NULL, pc += 1; break;
    case OP_push_false: *val = JS_FALSE, pc += 1; break;
    case OP_push_true: *val = JS_TRUE, pc += 1; break;
    case OP_push_i8: *val = JS_MKVAL(JS_TAG_INT, static_cast<int8_t>(pc[1])), pc += 2; break;
    default: *val = JS_MKVAL(JS_TAG_INT, *pc - OP_push_0), pc += 1; break;  // push_minus1 to push_7
  }
  if (arg >= 0) *val = arg < argc ? argv[arg] : JS_UNDEFINED;
  uint16_t k;
  memcpy(atom, pc + 1, sizeof(*atom));
  memcpy(&k, pc + 5, sizeof(k));
  *site = k;
  return pc + 7;
}
