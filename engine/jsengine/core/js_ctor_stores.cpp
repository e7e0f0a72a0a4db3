// The recognition of constructors whose body only stores values into
// fields of this (js_ctor_stores.h).
#include "engine/jsengine/core/js_ctor_stores.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_prop_cache.h"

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

// The value a body may store at pc (see js_ctor_stores.h) into *st, with
// its length; 0 for anything else.
static int read_value(const uint8_t* pc, const JSFunctionBytecode* b, JSCtorStore* st) {
  st->arg = JS_CTOR_STORE_CONSTANT;
  st->constant = JS_UNDEFINED;
  int arg;
  switch (*pc) {
    case OP_get_arg0:
    case OP_get_arg1:
    case OP_get_arg2:
    case OP_get_arg3: arg = *pc - OP_get_arg0; break;
    case OP_get_arg: {
      uint16_t k;
      memcpy(&k, pc + 1, sizeof(k));
      arg = k;
      break;
    }
    case OP_undefined: return 1;
    case OP_null: st->constant = JS_NULL; return 1;
    case OP_push_false: st->constant = JS_FALSE; return 1;
    case OP_push_true: st->constant = JS_TRUE; return 1;
    case OP_push_i8: st->constant = JS_MKVAL(JS_TAG_INT, static_cast<int8_t>(pc[1])); return 2;
    default:
      static_assert(OP_push_0 == OP_push_minus1 + 1 && OP_push_7 == OP_push_0 + 7, "the small pushes are in order");
      if (*pc < OP_push_minus1 || *pc > OP_push_7) return 0;
      st->constant = JS_MKVAL(JS_TAG_INT, *pc - OP_push_0);
      return 1;
  }
  if (arg >= b->arg_count) return 0;
  st->arg = static_cast<uint16_t>(arg);
  return *pc == OP_get_arg ? 3 : 1;
}

// Reads the body of b: its stores into stores (room for
// JS_OBJECT_INLINE_SLOTS) and their count, or 0 when it is no such body.
static uint32_t read_body(const JSFunctionBytecode* b, JSCtorStore* stores) {
  const uint8_t* code = b->byte_code_buf;
  const uint8_t* end = code + b->byte_code_len;
  // Generators never construct; a frame's arguments object, closures and
  // anything else that reads the frame show as other instructions.
  if (b->func_kind != JS_FUNC_NORMAL || !b->field_sites || b->byte_code_len < 4) return 0;
  const uint8_t* pc = code;
  if (*pc++ != OP_push_this) return 0;
  int len;
  bool on_stack = true;
  int this_loc = local_of(pc, OP_set_loc0, OP_set_loc8, OP_set_loc, &len);
  if (this_loc < 0) {
    on_stack = false;
    this_loc = local_of(pc, OP_put_loc0, OP_put_loc8, OP_put_loc, &len);
    if (this_loc < 0) return 0;
  }
  pc += len;
  if (pc < end && *pc == OP_check_ctor) pc++;
  uint32_t count = 0;
  while (pc < end && *pc != OP_return_undef) {
    if (count == JS_OBJECT_INLINE_SLOTS) return 0;
    if (!(count == 0 && on_stack)) {
      // this, read from its local
      if (local_of(pc, OP_get_loc0, OP_get_loc8, OP_get_loc, &len) != this_loc) return 0;
      pc += len;
    }
    JSCtorStore* st = &stores[count];
    if (pc >= end || !(len = read_value(pc, b, st))) return 0;
    pc += len;
    if (end - pc < 7 || *pc != OP_put_field_site) return 0;
    uint16_t site;
    memcpy(&st->atom, pc + 1, sizeof(st->atom));
    memcpy(&site, pc + 5, sizeof(site));
    if (site >= b->field_site_count) return 0;
    st->site = site;
    pc += 7;
    count++;
  }
  return pc < end ? count : 0;
}

uint32_t js_ctor_stores_of(const JSFunctionBytecode* b) {
  JSCtorStore stores[JS_OBJECT_INLINE_SLOTS];
  uint32_t count = read_body(b, stores);
  return count ? count << 8 : JS_CTOR_STORES_NONE;
}

uint32_t js_ctor_stores_make(JSContext* ctx, JSFunctionBytecode* b) {
  if (b->waiting_code && js_bytecode_make_code(ctx, b)) {
    // the construction's call fails the same way and reports it
    JS_FreeValue(ctx, JS_GetException(ctx));
    return JS_CTOR_STORES_NONE;
  }
  JSCtorStore stores[JS_OBJECT_INLINE_SLOTS];
  uint32_t count = read_body(b, stores);
  b->ctor_stores = JS_CTOR_STORES_NONE;
  if (!count) return b->ctor_stores;
  size_t sites_bytes = sizeof(JSPropCacheEntry) * b->field_site_count;
  static_assert(sizeof(JSPropCacheEntry) % alignof(JSCtorStore) == 0, "the stores follow the entries aligned");
  static_assert(sizeof(JSCtorStore) % alignof(JSCtorMemo) == 0, "the memo follows the stores aligned");
  size_t stores_bytes = sizeof(JSCtorStore) * count;
  auto* block =
      static_cast<uint8_t*>(js_realloc_rt(ctx->rt, b->field_sites, sites_bytes + stores_bytes + sizeof(JSCtorMemo)));
  if (!block) return b->ctor_stores;
  b->field_sites = reinterpret_cast<JSPropCacheEntry*>(block);
  memcpy(block + sites_bytes, stores, stores_bytes);
  memset(block + sites_bytes + stores_bytes, 0, sizeof(JSCtorMemo));
  b->ctor_stores = count << 8;
  return b->ctor_stores;
}
